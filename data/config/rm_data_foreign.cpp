// RmDataVki: the foreign configurations the controller finds: their number and snapshot, their
// import and clear, and the drives that are foreign without a configuration or locked by
// another controller's key.
#include <new>

#include "access/controller.h"
#include "access/exp_ld.h"
#include "access/vki_requests.h"
#include "core/status.h"
#include "data/config/cfg_view.h"
#include "data/config/rm_data_vki.h"
#include "data/config/rm_data_vki_support.h"
#include "data/config/vki_data.h"
#include "model/array.h"
#include "model/physical_device.h"
#include "model/rm_cfg.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_cfg_lists.h"

using rm_data_vki::Trace;

int32_t RmDataVki::getFrnCfgCount(uint8_t *status) {
  Trace t("getFrnCfgCount");
  if (getController() == nullptr) return -1;
  VX_FRN_CFG_INFO info = {};
  DcmdVkiDpParams request(VX_DCMD_CFG_FOREIGN_SCAN, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  const uint32_t result = static_cast<uint32_t>(getController()->sendCommand(&request));
  if (status != nullptr) *status = statusByte(result);
  if (result != 0) return -1;
  // The count of a 196-byte record: never more than one byte can number.
  const uint32_t count = info.count < 255 ? info.count : 255;
  t.exit(0);
  return static_cast<int32_t>(count);
}

// Read twice: the head at the opcode's own length, then the whole image its counts give
// (bounded like the controller's own configuration).
uint32_t RmDataVki::getFrnRmCfg(RmCfg **cfg, uint8_t index, uint8_t mode) {
  Trace t("getFrnRmCfg");
  Controller *controller = getController();
  if (cfg == nullptr || controller == nullptr) return kStatusFailure;
  const uint32_t opcode =
      mode != 0 ? VX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT : VX_DCMD_CFG_FOREIGN_READ;
  uint8_t head[kVxCfgFirstReadSize] = {};
  DcmdVkiDpParams first(opcode, index, 0, 0, DpBuffer(head), 0, 0, 0);
  uint32_t status = static_cast<uint32_t>(controller->sendCommand(&first));
  if (status != 0) return status;
  const VX_CONFIG_DATA *h = reinterpret_cast<const VX_CONFIG_DATA *>(head);
  const uint64_t needed = CfgView::sizeFor(h->array_count, h->array_size, h->ld_count,
                                           h->ld_size, h->spare_count, h->spare_size);
  if (needed > kVxCfgMaxSize || needed < sizeof(VX_CONFIG_DATA)) {
    appLog(AppLogLevel::WARNING, "RmDataVki::getFrnRmCfg: configuration of %llu bytes refused",
           static_cast<unsigned long long>(needed));
    return kStatusFailure;
  }
  const uint32_t length = static_cast<uint32_t>(needed);
  uint8_t *buffer = new (std::nothrow) uint8_t[length]();
  if (buffer == nullptr) return kStatusFailure;
  DcmdVkiDpParams whole(opcode, index, 0, 0, DpBuffer(buffer, length), length, 0, 0);
  status = static_cast<uint32_t>(controller->sendCommand(&whole));
  if (status != 0) {
    delete[] buffer;
    return status;
  }
  return t.exit(createRmCfg(buffer, length, cfg, 1));
}

uint32_t RmDataVki::importFrnCfg(uint8_t index) {
  Trace t("importFrnCfg");
  Controller *controller = getController();
  if (controller == nullptr) return kStatusFailure;
  DcmdVkiDpParams request(VX_DCMD_CFG_FOREIGN_IMPORT, index, 0, 0, DpBuffer(), 0, 0, 0);
  const uint32_t status = static_cast<uint32_t>(controller->sendCommand(&request));
  if (status != 0) return status;
  // The new virtual drives are there; whether the operating system could take them is told
  // apart from the import itself.
  const uint32_t inUse = WinExpLd::getInstance()->isInUseByOs(controller, 0, 0);
  return t.exit(inUse != 0 ? kStatusOsStillUses : 0);
}

uint32_t RmDataVki::clearFrnCfg(uint8_t index) {
  Trace t("clearFrnCfg");
  Controller *controller = getController();
  if (controller == nullptr) return kStatusFailure;
  if (index != 255) {
    const int32_t count = getFrnCfgCount(nullptr);
    if (count < 0 || index >= count) return kStatusFailure;
  }
  DcmdVkiDpParams request(VX_DCMD_CFG_FOREIGN_CLEAR, index, 0, 0, DpBuffer(), 0, 0, 0);
  return t.exit(static_cast<uint32_t>(controller->sendCommand(&request)));
}

namespace {

// True when the foreign snapshot's arrays hold a drive of that device id.
bool snapshotHoldsDevice(RmCfg *cfg, uint16_t deviceId) {
  ArrayList<Array *> *arrays = cfg != nullptr ? cfg->getArrayList() : nullptr;
  for (uint16_t a = 0; arrays != nullptr && a < arrays->getCount(); ++a) {
    ArrayList<PhysicalDevice *> *drives = nullptr;
    Array *array = arrays->get(a);
    if (array == nullptr || array->getPdList(&drives) != 0 || drives == nullptr) continue;
    for (uint16_t i = 0; i < drives->getCount(); ++i) {
      uint16_t id = 0;
      PhysicalDevice *pd = drives->get(i);
      if (pd != nullptr && pd->getDeviceId(&id) == 0 && id == deviceId) return true;
    }
  }
  return false;
}

bool answersYes(uint32_t (PhysicalDevice::*question)(uint8_t *), PhysicalDevice *pd) {
  uint8_t answer = 0;
  return pd != nullptr && (pd->*question)(&answer) == 0 && answer != 0;
}

} // namespace

uint32_t RmDataVki::getOrphanPdList(ArrayList<PhysicalDevice *> *list) {
  appLog(AppLogLevel::INFO, "Entering RmDataVki::getOrphanPdList");
  if (list == nullptr) return kStatusFailure;
  if (pdListPtr_ == nullptr && (getPdList(&pdListPtr_) != 0 || pdListPtr_ == nullptr)) {
    return kStatusFailure;
  }
  RmCfg *foreign = nullptr;
  const uint32_t status = getFrnRmCfg(&foreign, 255, 1);
  if (status != 0) return status;
  for (uint16_t i = 0; i < pdListPtr_->getCount(); ++i) {
    PhysicalDevice *pd = pdListPtr_->get(i);
    if (pd == nullptr || !pd->isForeign()) continue;
    uint16_t id = 0;
    if (pd->isForeignSupported() && (pd->getDeviceId(&id) != 0 || snapshotHoldsDevice(foreign, id))) {
      continue;
    }
    list->add(pd);
  }
  delete foreign;
  appLog(AppLogLevel::INFO, "Exiting RmDataVki::getOrphanPdList");
  return 0;
}

// Counts the drives of a fresh list that are locked by another controller's key and locked,
// and (ekmOnly) locked by the key-management service.
uint32_t RmDataVki::countLockedForeign(uint16_t *count, bool ekmOnly) {
  if (count == nullptr) return kStatusFailure;
  ArrayList<PhysicalDevice *> *drives = nullptr;
  const uint32_t status = getPdList(&drives);
  if (status != 0 || drives == nullptr) return status != 0 ? status : kStatusFailure;
  uint16_t n = 0;
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    PhysicalDevice *pd = drives->get(i);
    if (answersYes(&PhysicalDevice::isLockedByForeignKey, pd) && answersYes(&PhysicalDevice::isLocked, pd) &&
        (!ekmOnly || answersYes(&PhysicalDevice::isLockedByEKM, pd))) {
      ++n;
    }
  }
  deletePdList(drives);
  *count = n;
  return 0;
}

uint32_t RmDataVki::getLockedForeignPDCount(uint16_t *count) {
  Trace t("getLockedForeignPDCount");
  return t.exit(countLockedForeign(count, false));
}

uint32_t RmDataVki::getEKMLockedFrgPDCnt(uint16_t *count) {
  Trace t("getEKMLockedFrgPDCnt");
  return t.exit(countLockedForeign(count, true));
}
