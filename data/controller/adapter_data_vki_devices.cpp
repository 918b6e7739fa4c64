// The devices behind the controller, reached through the pass-through frames: the expanders'
// SMP functions and the SCSI commands the enclosure, log and firmware-download commands send
// to one device. Nothing here is held.
#include <cstring>

#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "data/drive/pd_support.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/sas_smp.h"

namespace {

// A pass-through frame names its target in one byte: a wider id would reach another device.
constexpr uint16_t kMaxTarget = 0xFF;
constexpr uint8_t kSenseRoom = 32;
// READ DEFECT DATA: the room of the reply and the allocation asked (the list header only).
constexpr uint32_t kDefectReplyRoom = 512;
constexpr uint16_t kDefectHeaderAllocation = 4;

} // namespace

uint32_t AdapterDataVki::discoverExpanderPhy(uint64_t sasAddress, uint8_t phy, uint8_t *response,
                                             uint32_t room) {
  Controller *controller = getController();
  if (controller == nullptr || response == nullptr || room == 0) return kStatusFailure;
  uint8_t request[kSmpPhyRequestSize] = {kSmpRequestFrame, kSmpDiscover};
  request[kSmpRequestPhy] = phy;
  return sendSmpRequest(controller, sasAddress, request, sizeof request, response, room);
}

uint32_t AdapterDataVki::readDiagnosticPage(uint16_t deviceId, uint8_t page, uint16_t allocation,
                                            uint8_t *data) {
  Controller *controller = getController();
  if (controller == nullptr || data == nullptr || deviceId > kMaxTarget) return kStatusFailure;
  const scsi::Cdb cdb = scsi::receiveDiagnostic(page, allocation);
  uint8_t sense[kSenseRoom] = {};
  return pdScsiCommand(controller, deviceId, cdb.bytes, cdb.length, data, allocation,
                       kPdDirectionRead, kSenseRoom, sense);
}

uint32_t AdapterDataVki::readDefectCount(uint16_t deviceId, bool grown, uint32_t *defects) {
  Controller *controller = getController();
  if (controller == nullptr || defects == nullptr || deviceId > kMaxTarget) return kStatusFailure;
  const scsi::Cdb cdb = scsi::readDefectData10(
      grown ? scsi::kDefectListGrown : scsi::kDefectListPrimary, kDefectHeaderAllocation);
  uint8_t data[kDefectReplyRoom] = {0};
  uint8_t sense[kSenseRoom] = {0};
  const uint32_t status = pdScsiCommand(controller, deviceId, cdb.bytes, cdb.length, data,
                                        sizeof data, kPdDirectionRead, sizeof sense, sense);
  if (status != 0) return status;
  *defects = (uint32_t{data[2]} << 8 | data[3]) / scsi::kDefectEntrySize;
  return 0;
}

uint32_t AdapterDataVki::deviceFirmwareCommand(uint16_t deviceId, bool toDevice, const uint8_t *cdb,
                                               uint8_t cdbLength, uint8_t *data, uint32_t length) {
  if (!haveVkiProvider()) {
    appLog(AppLogLevel::CRITICAL, "Failed to get VKI DataProvider Instance.");
    return kStatusFailure;
  }
  Controller *controller = getController();
  if (controller == nullptr || cdb == nullptr || deviceId > kMaxTarget) return kStatusFailure;
  uint8_t sense[kSenseRoom] = {0};
  return pdScsiCommand(controller, deviceId, cdb, cdbLength, data, length,
                       toDevice ? kPdDirectionWrite : kPdDirectionRead, toDevice ? kSenseRoom : 0,
                       toDevice ? sense : nullptr);
}
