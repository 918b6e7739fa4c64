// The controller's health code, worked out from the controller information, the battery or
// cache-protection module, the enclosures, the drives and the virtual drives.
#include <memory>
#include <new>

#include "core/app_log.h"
#include "core/status.h"
#include "data/config/ctrl_health.h"
#include "data/config/rm_data_vki.h"
#include "data/config/rm_data_vki_support.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace {

// Decides which backup module is judged: this OEM value leads to the module's status word, any
// other to the battery state.
constexpr uint32_t kOemAlternateTerms = 3;
// Module status bits that need the administrator's attention under the alternate terms.
constexpr uint32_t kModuleAttentionBits = 0x8060F;

bool bit(uint32_t word, unsigned n) { return ((word >> n) & 1u) != 0; }

}  // namespace

// The checks run in a fixed order and the first hit decides the code, so a failed flash device
// hides safe mode, and safe mode hides memory errors. kHealthOptimal is returned when no check has
// objected. The byte can also carry a failure instead of a health code, when the manager, adapter,
// controller information or battery state cannot be had.
uint8_t RmDataVki::getControllerStatus() {
  rm_data_vki::Trace t("getControllerStatus");
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusByteFailure;
  }
  // The drive list first: taking it builds the snapshot when there is none yet.
  ArrayList<PhysicalDevice *> *drives = nullptr;
  // A null here turns into kHealthNeedsAttention further down, whereas an unreadable virtual drive
  // list merely skips its check.
  if (manager->getPdList(&drives) != 0) drives = nullptr;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager->getVdList(&vds) != 0) vds = nullptr;
  std::unique_ptr<VX_ENCL_LIST> enclosures(new (std::nothrow) VX_ENCL_LIST());
  if (enclosures != nullptr && manager->getEnclListInfo(enclosures.get()) != 0) {
    // An unreadable enclosure list reports no enclosure.
    *enclosures = VX_ENCL_LIST();
  }
  std::unique_ptr<VX_CTRL_INFO> info(new (std::nothrow) VX_CTRL_INFO());
  if (info == nullptr) return kStatusByteFailure;
  uint32_t status = adapter->getControllerInfo(info.get());
  if (status != 0) return statusByte(status);

  // Bits 13 and 14 form a value from 0 to 3: status_flags 0x4000 gives 2. It counts when bit 25 of
  // adapter_operations4 is set; then 1 and 2 end the method, while 0 and 3 go on to the next
  // checks.
  const uint32_t flashDevice = (info->status_flags >> 13) & 3u;
  appLog(AppLogLevel::INFO, "\t getControllerStatus  fwFlashDeviceStatus=%d", static_cast<int>(flashDevice));
  if (bit(info->adapter_operations4, 25)) {
    if (flashDevice == 1) return kHealthNeedsAttention;
    if (flashDevice == 2) return kHealthFailed;
  }
  const bool safeMode = bit(info->status_flags, 10);
  appLog(AppLogLevel::INFO, "\t getControllerStatus  safeModeBoot=%d memUnCorrectableErrorCount =%ld",
         safeMode ? 1 : 0, static_cast<long>(info->mem_uncorrectable_error_count));
  if (safeMode) return kHealthSafeMode;
  if (info->mem_uncorrectable_error_count != 0) return kHealthNeedsAttention;

  // This controller's own OEM type: in a run over several controllers the process-wide
  // terminology follows whichever of them set it.
  uint32_t oem = 0;
  // A failed OEM read falls back to 0 and so to the battery branch.
  if (adapter->getOem(&oem) != 0) oem = 0;
  if (oem == kOemAlternateTerms) {
    VX_BBU_STATUS module;
    adapter->getBbuStatus(&module);
    appLog(AppLogLevel::INFO, "\t getControllerStatus  fwstatus=0x%lx",
           static_cast<unsigned long>(module.fw_status));
    // The mask covers bits 0 to 3, 9, 10 and 19, and one of them is enough: 0x200 needs attention,
    // 0x100 does not.
    if ((module.fw_status & kModuleAttentionBits) != 0) return kHealthNeedsAttention;
  } else {
    uint32_t state = 0;
    status = adapter->getBatteryState(&state);
    appLog(AppLogLevel::INFO, "\t getControllerStatus  batteryState=%ld", static_cast<long>(state));
    // An unreadable battery state ends the method here, before enclosures, drives and virtual
    // drives are judged.
    if (status != 0) return statusByte(status);
    if (state > 1) return kHealthNeedsAttention;
  }

  if (enclosures != nullptr) {
    // The reported count is capped at the entry limit so that the loop cannot index past encl.
    const uint32_t count = enclosures->count < kVxEnclListMaxEntries ? enclosures->count
                                                                      : kVxEnclListMaxEntries;
    for (uint32_t e = 0; e < count; ++e) {
      if (enclosures->encl[e].status != 0) return kHealthNeedsAttention;
    }
  }
  // Without the drive list nothing says the drives are well.
  if (drives == nullptr) return kHealthNeedsAttention;
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    PhysicalDevice *pd = drives->get(i);
    if (pd == nullptr) continue;
    uint16_t state = 0;
    uint32_t predictive = 0;
    // A drive whose state or failure count cannot be read is not held against the controller; the
    // matching test is skipped.
    if (pd->getFwState(&state) == 0 &&
        (state == VX_PD_STATE_UNCONFIGURED_BAD || state == VX_PD_STATE_OFFLINE ||
         state == VX_PD_STATE_FAILED)) {
      return kHealthNeedsAttention;
    }
    if (pd->getPredFailCount(&predictive) == 0 && predictive != 0) return kHealthNeedsAttention;
  }
  if (vds != nullptr) {
    for (uint16_t i = 0; i < vds->getCount(); ++i) {
      VirtualDisk *vd = vds->get(i);
      uint8_t state = VX_LD_STATE_OPTIMAL;
      // state starts as optimal and a failed read is passed over, so a virtual drive counts
      // against the controller when it has reported another state.
      if (vd == nullptr || vd->getState(&state) != 0 || state == VX_LD_STATE_OPTIMAL) continue;
      VdId *id = dynamic_cast<VdId *>(vd->getId());
      appLog(AppLogLevel::INFO, "\t getControllerStatus  ld=%d not optimal",
             id != nullptr ? id->getTargetId() : 0);
      return kHealthNeedsAttention;
    }
  }
  t.exit(0);
  return kHealthOptimal;
}
