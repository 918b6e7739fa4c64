/*
 * Keeps a private copy of one array record in the standard or the extended layout and answers
 * queries about the array from it. The constructor or a later setter fills the copy, and
 * hasRecord_ and extended_ then tell the getters whether there is a record and which member to
 * read. The limit of virtual drives per array comes from the adapter instead, and resize sends a
 * modified copy to the controller.
 */
#include "data/config/array_data_vki.h"

#include <cstring>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/opcodes.h"

ArrayDataVki::ArrayDataVki(Controller *controller, ArrayIdVki *id)
    : ArrayData(controller, id), id_(id) {}

ArrayDataVki::ArrayDataVki(Controller *controller, ArrayIdVki *id, const uint8_t *record,
                           uint16_t size, bool extended)
    : ArrayData(controller, id), id_(id) {
  if (record == nullptr) return;
  // The flag picks the layout and the size must cover it: 288 bytes flagged as extended fall short
  // of 544, so neither setter runs and hasRecord_ stays false.
  if (extended && size >= sizeof(VX_ARRAY_EXT)) {
    setExtRecord(reinterpret_cast<const VX_ARRAY_EXT *>(record));
  } else if (!extended && size >= sizeof(VX_ARRAY)) {
    setRecord(reinterpret_cast<const VX_ARRAY *>(record));
  }
}

void ArrayDataVki::setRecord(const VX_ARRAY *record) {
  if (record == nullptr) return;
  // No length is passed, so the caller must supply a whole record of this layout.
  std::memcpy(&std_, record, sizeof std_);
  extended_ = false;
  hasRecord_ = true;
}

void ArrayDataVki::setExtRecord(const VX_ARRAY_EXT *record) {
  if (record == nullptr) return;
  std::memcpy(&ext_, record, sizeof ext_);
  // Switches the getters to ext_; whatever std_ held before stays there unread.
  extended_ = true;
  hasRecord_ = true;
}

uint32_t ArrayDataVki::getSize(uint64_t *size) {
  if (!hasRecord_ || size == nullptr) return kStatusFailure;
  *size = extended_ ? ext_.size : std_.size;
  return 0;
}

uint32_t ArrayDataVki::getArrayRef(uint16_t *arrayRef) {
  if (!hasRecord_ || arrayRef == nullptr) return kStatusFailure;
  *arrayRef = extended_ ? ext_.array_ref : std_.array_ref;
  return 0;
}

uint32_t ArrayDataVki::isRecordMissing(uint8_t *missing) {
  // The answer is in the flag, not in the status, which is 0 even without a record.
  if (missing != nullptr) *missing = hasRecord_ ? 0 : 1;
  return 0;
}

uint32_t ArrayDataVki::getMaxLdPerArray(uint8_t *count) {
  // Needs no record, so it also works for an array whose record is missing.
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusFailure;
  }
  return adapter->getMaxLdPerArray(count);
}

// The record goes out with the new size; the held record keeps its size until the
// controller has accepted the change, so the snapshot never shows a refused size.
uint32_t ArrayDataVki::resize(uint64_t newSize) {
  appLog(AppLogLevel::INFO, "Entering ArrayDataVki::resize size=%llu",
         static_cast<unsigned long long>(newSize));
  if (!hasRecord_ || getController() == nullptr) return kStatusFailure;
  VX_ARRAY_EXT extCopy = ext_;
  VX_ARRAY stdCopy = std_;
  DpBuffer data = extended_ ? DpBuffer(extCopy) : DpBuffer(stdCopy);
  if (extended_) {
    extCopy.size = newSize;
  } else {
    stdCopy.size = newSize;
  }
  DcmdVkiDpParams request(VX_DCMD_CFG_ARRAY_QUERY, 0, 0, 0, data, data.capacity, 0, 0);
  const uint32_t status = static_cast<uint32_t>(getController()->sendCommand(&request));
  if (status == 0) {
    if (extended_) {
      ext_.size = newSize;
    } else {
      std_.size = newSize;
    }
  }
  return status;
}
