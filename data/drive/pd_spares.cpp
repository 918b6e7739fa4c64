// PdDataVki: the drive as a hot spare, made (one VX_SPARE record) and taken back.
#include <cstring>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/status.h"
#include "data/drive/pd_support.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/raid_manager.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_data.h"

// Makes the drive a hot spare with one request. All lookups come first, so a failing adapter,
// drive or array query returns its status with nothing sent. A null `arrays` leaves the dedicated
// bit clear and the record names no array.
uint32_t PdDataVki::makeSpare(List<Array *> *arrays, uint8_t isRevertible, uint8_t isEnclAffinity) {
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (manager == nullptr) return kStatusFailure;
  uint32_t status = manager->getAdapter(&adapter);
  if (status != 0 || adapter == nullptr) return status != 0 ? status : kStatusFailure;
  uint16_t revertibleSupported = 1;
  if ((status = adapter->getRevertibleHotSparesState(&revertibleSupported)) != 0) return status;
  if ((status = getVxPdInfo()) != 0) return status;
  // The record names at most 16 arrays: a longer list is refused before anything is sent.
  if (arrays != nullptr && arrays->getCount() > kVxSpareMaxArrays) return kStatusFailure;

  VX_SPARE record = {};
  record.device_id = pdInfo_->device_id;
  record.seq_num = pdInfo_->seq_num;
  if (arrays != nullptr) record.spare_type |= VX_SPARE_DEDICATED;
  // A revertible request on an adapter that reports no support is not refused: the spare is still
  // made, just without this bit.
  if (revertibleSupported != 0 && isRevertible != 0) record.spare_type |= VX_SPARE_REVERTIBLE;
  if (isEnclAffinity != 0) record.spare_type |= VX_SPARE_ENCL_AFFINITY;
  // The status is 0 on entry to each round, so a null array returns the general failure while a
  // failed lookup returns its own status. After the loop array_count equals the list's length, at
  // most 16, which fits its byte.
  for (uint16_t i = 0; arrays != nullptr && i < arrays->getCount(); ++i) {
    Array *array = arrays->get(i);
    if (array == nullptr || (status = array->getArrayRef(&record.array_ref[i])) != 0) {
      return status != 0 ? status : kStatusFailure;
    }
    record.array_count = static_cast<uint8_t>(i + 1);
  }
  appLog(AppLogLevel::EVERYTHING,
         "Making HSP on drive deviceID=%d (PdDataVki::makeSpare) with isRevertible=%d, "
         "isEnclAffinity=%d",
         record.device_id, isRevertible, isEnclAffinity);
  DcmdVkiDpParams request(VX_DCMD_CFG_MAKE_SPARE, 0, 0, 0, DpBuffer(record), 0, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}

// Fetches the drive information first, because the request names the drive by its device id and
// sequence number together.
uint32_t PdDataVki::removeHsp() {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  appLog(AppLogLevel::EVERYTHING, "Remove HSP on drive deviceID=%d (PdDataVki::removeHsp)",
         pdInfo_->device_id);
  // The device id fills the low 16 bits and the sequence number the high ones: device 0x0012 with
  // sequence 3 gives 0x00030012. Widening before the shift keeps a sequence number of 0x8000 or
  // more out of the sign bit.
  const uint32_t reference = uint32_t(pdInfo_->device_id) | uint32_t(pdInfo_->seq_num) << 16;
  DcmdVkiDpParams request(VX_DCMD_CFG_REMOVE_SPARE, reference, 0, 0, DpBuffer(), 0, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}

// The firmware makes the unconfigured drive a one-drive volume of its own.
uint32_t PdDataVki::makeDriveAsEPD() {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  appLog(AppLogLevel::EVERYTHING, "Make EPD on drive deviceID=%d (PdDataVki::makeDriveAsEPD)",
         pdInfo_->device_id);
  // Packed as in removeHsp, sequence number above device id; the request has no data buffer, so
  // this word alone names the drive.
  const uint32_t reference = uint32_t(pdInfo_->device_id) | uint32_t(pdInfo_->seq_num) << 16;
  DcmdVkiDpParams request(VX_DCMD_CFG_MAKE_EPD, reference, 0, 0, DpBuffer(), 0, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}
