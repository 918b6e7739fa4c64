// PdDataVki: the error counters the firmware keeps for a drive and its slot, and the PHY
// counters the drive keeps itself (SAS: the protocol-specific port log page; SATA: the PHY
// event counters log, read through ATA PASS-THROUGH(16)).
#include <cstring>
#include <memory>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/tl_it_controller_mgmt.h"
#include "access/tl_stp_request.h"
#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "data/drive/pd_error_stats.h"
#include "data/drive/pd_support.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/opcodes.h"

namespace {

constexpr uint32_t kLogSize = 512;
constexpr uint32_t kStatsSize = 516;
// A reply is 4 leading bytes followed by 16-bit counters, so it holds (516 - 4) / 2 = 256 of them,
// indexed 0 to 255.
constexpr uint32_t kStatsCounters = (kStatsSize - 4) / 2;
constexpr uint8_t kStatsRead = 0;
constexpr uint8_t kStatsReset = 1;
constexpr uint8_t kStatsDrive = 1;
constexpr uint8_t kStatsSlot = 2;
constexpr uint8_t kDirectionToDevice = 1;

const uint8_t kReadSasPortPage[10] = {0x4D, 0x00, 0x58, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
const uint8_t kResetSasLogs[10] = {0x4C, 0x02, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const uint8_t kReadSataPhyEvents[16] = {0x85, 0x08, 0x0E, 0x00, 0x00, 0x00, 0x01, 0x00,
                                        0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2F, 0x00};
const uint8_t kReadResetSataPhyEvents[16] = {0x85, 0x08, 0x0E, 0x00, 0x01, 0x00, 0x01, 0x00,
                                             0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2F, 0x00};

// Packs the action into byte 0, the kind into byte 1 and the index into the upper half. Resetting
// the counter of slot 5 gives 1 | 2 << 8 | 5 << 16 = 0x00050201.
uint32_t statsMailbox0(uint8_t action, uint8_t kind, uint16_t index) {
  return uint32_t{action} | uint32_t{kind} << 8 | uint32_t{index} << 16;
}

// Counters are stored low byte first after the 4 leading bytes: index 3 is read from bytes 10 and
// 11. The index must stay below kStatsCounters, since index 255 already uses the last two bytes of
// the reply.
uint16_t counterAt(const uint8_t *reply, uint32_t index) {
  return static_cast<uint16_t>(reply[4 + 2 * index] | reply[5 + 2 * index] << 8);
}

}  // namespace

// Carries both reads and resets of the firmware's counters. A non-null reply must have room for
// kStatsSize bytes; a null one, as the resets pass, sends the command with an empty buffer and
// length 0.
uint32_t sendPdErrorStats(Controller *controller, uint8_t action, uint8_t kind, uint16_t index,
                          uint16_t enclosure, uint8_t *reply) {
  if (controller == nullptr) return kStatusFailure;
  DcmdVkiDpParams request(VX_DCMD_PD_ERROR_STATS, statsMailbox0(action, kind, index), enclosure, 0,
                          reply != nullptr ? DpBuffer(reply, kStatsSize) : DpBuffer(),
                          reply != nullptr ? kStatsSize : 0, 0, 0);
  return static_cast<uint32_t>(controller->sendCommand(&request));
}

uint32_t readSlotErrorCount(Controller *controller, uint16_t enclosure, uint16_t slot,
                            uint16_t *count) {
  // The slot is bounded before anything is sent because it later indexes the fixed-size reply.
  // *count is written only on success.
  if (count == nullptr || slot >= kStatsCounters) return kStatusFailure;
  uint8_t reply[kStatsSize] = {0};
  const uint32_t status = sendPdErrorStats(controller, kStatsRead, kStatsSlot, slot, enclosure, reply);
  if (status == 0) *count = counterAt(reply, slot);
  return status;
}

uint32_t resetSlotErrorCount(Controller *controller, uint16_t enclosure, uint16_t slot) {
  return sendPdErrorStats(controller, kStatsReset, kStatsSlot, slot, enclosure, nullptr);
}

// On success the caller owns a 512-byte new[] array and must release it with delete[]; on failure
// *counters is not written. What the bytes hold depends on the drive: the PHY event log for SATA,
// the port log page otherwise. NVMe drives are refused.
uint32_t PdDataVki::getDrvErrCounters(uint8_t **counters) {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  const VX_PD_INFO &info = *heldPdInfo();
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getDrvErrCounters) ", info.device_id);
  if (counters == nullptr) return kStatusFailure;
  const uint8_t interface = pdInterfaceCode(info);
  if (interface == VX_PD_INTERFACE_NVME) return kStatusFailure;
  uint8_t *log = new (std::nothrow) uint8_t[kLogSize]();
  if (log == nullptr) return kStatusFailure;
  if (interface == VX_PD_INTERFACE_SATA) {
    status = pdScsiCommand(getController(), info.device_id, kReadSataPhyEvents,
                           sizeof kReadSataPhyEvents, log, kLogSize);
    if (status != 0) status = kStatusFailure;
  } else {
    status = pdScsiCommand(getController(), info.device_id, kReadSasPortPage,
                           sizeof kReadSasPortPage, log, kLogSize);
  }
  if (status != 0) {
    delete[] log;
    return status;
  }
  *counters = log;
  return 0;
}

// For SATA the reset is part of reading the log, so the data that lands in scratch is simply
// dropped. The other branch sends its command with the to-device direction instead.
uint32_t PdDataVki::resetDrvErrCounters() {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  const VX_PD_INFO &info = *heldPdInfo();
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::resetDrvErrCounters) ", info.device_id);
  const uint8_t interface = pdInterfaceCode(info);
  if (interface == VX_PD_INTERFACE_NVME) return kStatusFailure;
  uint8_t scratch[kLogSize] = {0};
  if (interface == VX_PD_INTERFACE_SATA) {
    return pdScsiCommand(getController(), info.device_id, kReadResetSataPhyEvents,
                         sizeof kReadResetSataPhyEvents, scratch, kLogSize);
  }
  return pdScsiCommand(getController(), info.device_id, kResetSasLogs, sizeof kResetSasLogs,
                       scratch, kLogSize, kDirectionToDevice);
}

// Needs two requests, since one reply covers either drives, indexed by device id, or the slots of
// an enclosure, indexed by slot number. If the second request fails, *driveCount has already been
// written and *slotCount has not.
uint32_t PdDataVki::getPdErrStatCounts(uint32_t *driveCount, uint32_t *slotCount) {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  const VX_PD_INFO &info = *heldPdInfo();
  if (driveCount == nullptr || slotCount == nullptr) return kStatusFailure;
  // The reply holds 256 counters: a device id or slot beyond them has none to read.
  if (info.device_id >= kStatsCounters || info.slot_number >= kStatsCounters) return kStatusFailure;
  uint8_t reply[kStatsSize] = {0};
  status = sendPdErrorStats(getController(), kStatsRead, kStatsDrive, info.device_id, 0, reply);
  if (status != 0) return status;
  *driveCount = counterAt(reply, info.device_id);
  // Clearing the buffer keeps drive counters from the first reply from passing for slot counters
  // if the second reply fills less of it.
  std::memset(reply, 0, sizeof reply);
  status = sendPdErrorStats(getController(), kStatsRead, kStatsSlot, info.slot_number,
                            info.encl_device_id, reply);
  if (status != 0) return status;
  *slotCount = counterAt(reply, info.slot_number);
  return 0;
}

// Kind 1 resets the drive's counter and kind 2 that of its slot. Any other value sends nothing and
// still returns 0.
uint32_t PdDataVki::resetPdErrStats(uint32_t kind) {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  const VX_PD_INFO &info = *heldPdInfo();
  if (kind == kStatsDrive) {
    return sendPdErrorStats(getController(), kStatsReset, kStatsDrive, info.device_id, 0, nullptr);
  }
  if (kind == kStatsSlot) {
    return sendPdErrorStats(getController(), kStatsReset, kStatsSlot, info.slot_number,
                            info.encl_device_id, nullptr);
  }
  return 0;
}

// The raw SMART data: a SAS drive's informational-exceptions log page, a SATA drive's SMART
// READ DATA. A failed read is the answer: the buffer is not the drive's data then.
uint32_t PdDataVki::PdSmartInfo(uint8_t *buffer, uint32_t length, uint8_t kind) {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  const uint16_t id = heldPdInfo()->device_id;
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::PdSmartInfo) ", id);
  // The caller's kind picks the command, not the interface in the drive's record. Kinds other than
  // SAS and SATA return 0 with the buffer untouched.
  if (kind != VX_PD_INTERFACE_SAS && kind != VX_PD_INTERFACE_SATA) return 0;
  if (buffer == nullptr || length == 0 || getController() == nullptr) return kStatusFailure;
  if (kind == VX_PD_INTERFACE_SAS) {
    const scsi::Cdb cdb = scsi::logSense(scsi::kLogInformationalExceptions, 0x200);
    status = pdScsiCommand(getController(), id, cdb.bytes, cdb.length, buffer, length);
  } else {
    // Register FIS: SMART READ DATA, device 0x10, signature 4F C2.
    uint8_t fis[20] = {0x27, 0x80, ata::kSmart, ata::kSmartReadData, 0x00, 0x4F, 0xC2, 0x10};
    // The sector count of the FIS: 512 bytes give 1, and integer division turns a length under 512
    // into 0.
    fis[12] = static_cast<uint8_t>(length / 512);
    uint8_t replyFis[20] = {};
    StpVkiDpParams request(VKI_FRAME_STP, static_cast<uint8_t>(id), 0, fis, sizeof fis,
                           DpBuffer(replyFis), length, DpBuffer(buffer, length),
                           kPdDirectionRead, 17, 0, nullptr, 0, 0);
    status = static_cast<uint32_t>(getController()->sendCommand(&request));
  }
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::PdSmartInfo) firing SCSI for smart retCode=%d",
         id, static_cast<int32_t>(status));
  return status;
}

// The write-cache bit of the drive's caching mode page (MODE SENSE(6), no block descriptors).
uint32_t PdDataVki::getDiskCacheInfo(uint8_t *writeCacheEnabled) {
  if (VkiDataProvider::getInstance() == nullptr) return kStatusFailure;
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  const uint16_t id = heldPdInfo()->device_id;
  if (writeCacheEnabled == nullptr) return kStatusFailure;
  // 0x24 is 36, the size of page below, so the drive is not asked for more than fits.
  const scsi::Cdb cdb = scsi::modeSense6(scsi::kModeCaching, 0x24, true);
  uint8_t page[36] = {0};
  uint8_t sense[80] = {0};
  status = pdScsiCommand(getController(), id, cdb.bytes, cdb.length, page, sizeof page, kPdDirectionRead,
                         sizeof sense, sense);
  // The caching page follows the 4-byte mode parameter header; WCE is bit 2 of its byte 2.
  if (status == 0) *writeCacheEnabled = (page[4 + 2] & 0x04) != 0 ? 1 : 0;
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getDiskCacheInfo) retcode=%d", id,
         static_cast<int32_t>(status));
  return status;
}

namespace {

// These are the byte counts copied into the callers' records. The getDpm members take no length,
// so each caller must provide a record of at least the matching size.
constexpr uint32_t kDpmSumSize = 56;
constexpr uint32_t kDpmExSize = 40;
constexpr uint32_t kDpmExType2Size = 400;
constexpr uint32_t kDpmHistSize = 152;
constexpr uint32_t kDpmHistType = 3;

// One performance-monitoring record of the drive (mailbox: the drive reference, the type).
uint32_t readDpm(PdDataVki &pd, const char *member, uint32_t type, uint8_t *record, uint32_t size) {
  uint32_t status = pd.getVxPdInfo();
  if (status != 0) return status;
  const VX_PD_INFO &info = *pd.heldPdInfo();
  if (record == nullptr || pd.getController() == nullptr) return kStatusFailure;
  // The reply goes into a zeroed buffer of its own first, so a failed command leaves record as it
  // was.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]());
  if (!buffer) return kStatusFailure;
  // The device id fills the low half and the sequence number the upper one: id 10 with seq_num 3
  // gives 0x0003000A.
  const uint32_t reference = uint32_t{info.device_id} | uint32_t{info.seq_num} << 16;
  DcmdVkiDpParams request(VX_DCMD_DPM_GET_DATA, reference, type, 0, DpBuffer(buffer.get(), size), size,
                          0, 0);
  status = static_cast<uint32_t>(pd.getController()->sendCommand(&request));
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::%s) DCMD=VX_DCMD_DPM_GET_DATA retcode=%d",
         info.device_id, member, static_cast<int32_t>(status));
  if (status == 0) std::memcpy(record, buffer.get(), size);
  return status;
}

}  // namespace

uint32_t PdDataVki::getDpmDataSum(uint32_t type, uint8_t *record) {
  return readDpm(*this, "getDpmDataSum", type, record, kDpmSumSize);
}

// The record needs 400 bytes for type 2 and 40 bytes for any other type.
uint32_t PdDataVki::getDpmDataEx(uint32_t type, uint8_t *record) {
  return readDpm(*this, "getDpmDataEx", type, record, type == 2 ? kDpmExType2Size : kDpmExSize);
}

// Unlike the other two readers it clears the record first, so a failure leaves zeros and not old
// data. The null test is needed here because memset runs before readDpm checks the pointer.
uint32_t PdDataVki::getDpmHistDataSum(uint8_t *record) {
  if (record != nullptr) std::memset(record, 0, kDpmHistSize);
  return readDpm(*this, "getDpmHistDataSum", kDpmHistType, record, kDpmHistSize);
}

namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kTransferRead = 17;
constexpr uint32_t kTransferWrite = 18;
constexpr uint8_t kDirectionNone = 0;
constexpr uint8_t kDirectionWrite = 1;
constexpr uint16_t kSctIdentify = 0xC002;
constexpr uint16_t kSctBlockInfo = 0xC03B;
constexpr uint32_t kBlockTableSize = 1024;

// Action and function are stored low byte first: 0xC03B becomes 0x3B, 0xC0. Taking the array by
// reference keeps sizeof at 512; with a pointer parameter memset would clear only a pointer's
// size.
void sctCommand(uint8_t (&command)[kSectorSize], uint16_t action, uint16_t function, uint8_t p0,
                uint8_t p1) {
  std::memset(command, 0, sizeof command);
  command[0] = static_cast<uint8_t>(action);
  command[1] = static_cast<uint8_t>(action >> 8);
  command[2] = static_cast<uint8_t>(function);
  command[3] = static_cast<uint8_t>(function >> 8);
  command[4] = p0;
  command[5] = p1;
}

uint16_t word(const uint8_t *p, size_t at) { return static_cast<uint16_t>(p[at] | p[at + 1] << 8); }

}  // namespace

// Builds a library request for a CTRL_ID_TARNLIB_IT controller and a VKI STP frame for others,
// including a controller without an id. The caller owns the result and must test it for null,
// which stands for a missing FIS or controller, an id of the wrong class or a failed allocation. A
// non-null replyFis must hold 20 bytes.
DpParams *PdDataVki::createStpRequest(uint8_t target, uint32_t, const uint8_t *fis,
                                      uint32_t fisLength, uint8_t *replyFis, uint32_t dataLength,
                                      uint8_t *data, uint8_t direction, uint32_t transferWord) {
  if (fis == nullptr) return nullptr;
  Controller *controller = getController();
  if (controller == nullptr) return nullptr;
  const ControllerId *ctrlId = controller->getControllerId();
  if (ctrlId != nullptr && ctrlId->getType() == CTRL_ID_TARNLIB_IT) {
    const auto *library = dynamic_cast<const TlItCtrlId *>(ctrlId);
    if (library == nullptr) return nullptr;
    TlStpRequest *request = TlStpRequest::make(library->getCtrlId(), target, fis, fisLength,
                                               replyFis, dataLength, data, direction,
                                               transferWord);
    if (request != nullptr) request->setCtrlId(controller->getControllerId());
    return request;
  }
  const uint32_t length = fisLength < 20 ? fisLength : 20;
  return new (std::nothrow) StpVkiDpParams(
      VKI_FRAME_STP, target, 0, fis, length, replyFis != nullptr ? DpBuffer(replyFis, 20) : DpBuffer(),
      dataLength, data != nullptr ? DpBuffer(data, dataLength) : DpBuffer(), direction, transferWord,
      0, nullptr, 0, 0);
}

// Turns kind into a feature byte and a transfer: kinds 0, 1 and 2 read, kind 4 writes, others move
// no data. The selector matters for kinds 2 and 4, where 1 puts 0xE1 into byte 4 and any other
// value 0xE0. Kind 4 with selector 0 thus sends 0xD6 and 0xE0 in the write direction. A request
// that cannot be built or sent gives 1, whatever the underlying status.
uint32_t PdDataVki::HandleSmartCommand(uint8_t kind, uint8_t selector, uint8_t *data,
                                       uint32_t length) {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  const uint16_t id = heldPdInfo()->device_id;
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::HandleSmartCommand) ", id);
  uint8_t fis[20] = {0x27, 0x80, 0xB0, 0x00, 0x00, 0x4F, 0xC2};
  uint8_t direction = kDirectionNone;
  uint32_t transfer = 0;
  switch (kind) {
    case 0: fis[3] = 0xD0; direction = kPdDirectionRead; transfer = kTransferRead; break;
    case 1: fis[3] = 0xD1; direction = kPdDirectionRead; transfer = kTransferRead; break;
    case 2:
    case 4:
      fis[3] = kind == 2 ? 0xD5 : 0xD6;
      fis[4] = selector == 1 ? 0xE1 : 0xE0;
      direction = kind == 2 ? kPdDirectionRead : kDirectionWrite;
      transfer = kind == 2 ? kTransferRead : kTransferWrite;
      break;
    default: break;  // no feature, no data
  }
  fis[12] = static_cast<uint8_t>(length / kSectorSize);
  uint8_t replyFis[20] = {};
  // createStpRequest passes ownership, so the unique_ptr deletes the request on each way out.
  std::unique_ptr<DpParams> request(createStpRequest(static_cast<uint8_t>(id), 0, fis, sizeof fis,
                                                           replyFis, length, data, direction, transfer));
  if (!request) return 1;
  status = static_cast<uint32_t>(getController()->sendCommand(request.get()));
  return status == 0 ? 0 : 1;
}

// Reads 512 bytes with kind 2 and selector 0 and reports whether that read succeeded; the bytes
// are dropped. The two SSDSmart helpers finish with this call.
uint32_t PdDataVki::SmartGetCommandStatus(uint32_t) {
  if (getVxPdInfo() != 0) return 1;
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::SmartGetCommandStatus) ", heldPdInfo()->device_id);
  uint8_t scratch[kSectorSize] = {0};
  return HandleSmartCommand(2, 0, scratch, sizeof scratch) == 0 ? 0 : 1;
}

// Writes the command sector with kind 4 and selector 0, then does the status read. The result is 0
// only if both succeed.
uint32_t PdDataVki::SSDSmartSendCommand(uint8_t *data, uint32_t length) {
  if (getVxPdInfo() != 0) return 1;
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::SSDSmartSendCommand) ", heldPdInfo()->device_id);
  if (HandleSmartCommand(4, 0, data, length) != 0) return 1;
  return SmartGetCommandStatus(0);
}

// Fetches, with selector 1, the data for a command sent before by SSDSmartSendCommand, so that
// call has to come first. The buffer may already be filled when the status read fails and 1 is
// returned.
uint32_t PdDataVki::SSDSmartReadData(uint8_t *data, uint32_t length) {
  if (getVxPdInfo() != 0) return 1;
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::SSDSmartReadData) ", heldPdInfo()->device_id);
  if (HandleSmartCommand(2, 1, data, length) != 0) return 1;
  return SmartGetCommandStatus(0);
}

// Sends the command sector and then fetches the answer, so data must have room for 512 bytes.
uint32_t PdDataVki::DiagIdentify(uint8_t *data) {
  if (getVxPdInfo() != 0 || data == nullptr) return 1;
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::DiagIdentify) ", heldPdInfo()->device_id);
  uint8_t command[kSectorSize];
  sctCommand(command, kSctIdentify, 0, 0, 0);
  if (SSDSmartSendCommand(command, sizeof command) != 0) return 1;
  return SSDSmartReadData(data, kSectorSize);
}

// Asks the drive about the block named in bytes 16 and 17 of record and answers with a code in
// *result. Some replies need a second command that fetches a table, after which the block in
// record may be replaced. The record must be at least 22 bytes long, because the word at 20 is
// read. A return of 1 leaves both *result and record unchanged.
uint32_t PdDataVki::GetBlockInfo(uint32_t, uint8_t *record, uint16_t *result) {
  if (getVxPdInfo() != 0 || record == nullptr || result == nullptr) return 1;
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::GetBlockInfo) ", heldPdInfo()->device_id);
  const uint16_t block = word(record, 16);
  uint8_t command[kSectorSize];
  // The low byte and the next three bits are passed on: block 0x0A34 gives 0x34 and 0x02.
  sctCommand(command, kSctBlockInfo, 0, static_cast<uint8_t>(block), static_cast<uint8_t>((block >> 8) & 7));
  uint8_t reply[kSectorSize] = {0};
  if (SSDSmartSendCommand(command, sizeof command) != 0) return 1;
  if (SSDSmartReadData(reply, sizeof reply) != 0) return 1;
  // Reply byte 3 decides first: 0 gives 0xA000, and 1, 2 or 5 gives 0xA002. For other values byte
  // 2 decides: 0 gives 0xA000, 1 gives 0xA001, and anything else goes on to the table.
  if (reply[3] == 0) {
    *result = 0xA000;
    return 0;
  }
  if (reply[3] == 1 || reply[3] == 2 || reply[3] == 5) {
    *result = 0xA002;
    return 0;
  }
  if (reply[2] == 0 || reply[2] == 1) {
    *result = reply[2] == 0 ? 0xA000 : 0xA001;
    return 0;
  }
  // The same command goes out again with its function changed from 0 to 1, and the read after it
  // fetches the table.
  command[2] = 1;
  if (SSDSmartSendCommand(command, sizeof command) != 0) return 1;
  std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[kBlockTableSize]());
  if (!table) return 1;
  if (SSDSmartReadData(table.get(), kBlockTableSize) != 0) return 1;
  const uint16_t w8 = word(record, 8), w10 = word(record, 10), w12 = word(record, 12);
  const uint16_t w14 = word(record, 14), w20 = word(record, 20);
  // With w12 = 0, w10 = 2, w8 = 1, w20 = 1 and w14 = 1 the left part is ((2 * 2) | 1) * 8 = 40 and
  // the right part (1 * 2) | 1 = 3, so the index is 43 and the word lies at byte 86. The parts are
  // joined with OR, so overlapping bits merge and do not add up.
  const uint16_t index = static_cast<uint16_t>(
      ((((((w12 & 1) * 8) | (w10 & 15)) * 2) | (w8 & 31)) * 8) | (((w20 * 2) | w14) & 255));
  // The table holds 512 words: an index beyond it has no answer.
  if (2u * index + 1 >= kBlockTableSize) return 1;
  const uint16_t value = word(table.get(), 2u * index);
  // The record is rewritten, low byte first as word reads it, only when the table holds a
  // different block; the result is 0xA001 either way.
  if (value != block) {
    record[16] = static_cast<uint8_t>(value);
    record[17] = static_cast<uint8_t>(value >> 8);
  }
  *result = 0xA001;
  return 0;
}
