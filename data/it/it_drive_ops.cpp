/*
 * Turns drive and enclosure operations into command blocks for the adapter's library, and sorts a
 * raw drive list into a table. Each command fills a block, sets the device it is meant for, and
 * goes through send(), which finds the data provider for the adapter type. The two pass-through
 * commands add a second record, which the block refers to: one for a firmware request, one for a
 * SCSI command with its data. No state is kept between calls.
 */
#include "data/it/it_drive_ops.h"

#include <algorithm>
#include <cstring>

#include "access/tarnlib_it_dp.h"
#include "core/app_log.h"
#include "core/status.h"
#include "tarnlib/tarnlib.h"
#include "wire/vki/opcodes.h"

namespace {

constexpr uint32_t kEnclConfigPageSize = 2048;
// The prepare request's mailbox byte 0.
constexpr uint8_t kPrepareMailboxByte = 1;
constexpr size_t kPrepareDeviceIdAt = 8;  // of the mailbox (input offset 16)
constexpr uint8_t kSendFlag = 1;

// The provider is looked up again for each command, so a missing one shows up as -1 here and the
// callers need no check of their own.
int32_t send(uint32_t type, TL_LIB_CMD_PARAM_S *block) {
  TarnlibItDp *dp = TarnlibItDp::getInstance(type);
  if (dp == nullptr) return kStatusSignedFailure;
  return static_cast<int32_t>(dp->processLibCommand(block));
}

}  // namespace

std::vector<TlDriveRecord> ITDriveOps::sortedDriveTable(const VX_PD_LIST &list) {
  std::vector<TlDriveRecord> table;
  // The entries are reached as bytes behind the list's header and copied out one by one, so an
  // entry's alignment in the list does not matter.
  const auto *entries = reinterpret_cast<const uint8_t *>(&list) + kVxPdListHeaderSize;
  for (uint32_t i = 0; i < list.count && i < kVxPdListMaxEntries; ++i) {
    VX_PD_ADDRESS entry;
    std::memcpy(&entry, entries + i * sizeof entry, sizeof entry);
    // The enclosure id is stored twice, and the logical id stays 0 until a caller fills it.
    table.push_back({entry.encl_device_id, entry.slot_number, entry.device_id, entry.sas_address,
                     entry.encl_device_id, 0});
  }
  // Stable: drives equal in both keys keep the library's order; 0xFFFF (no enclosure) last.
  std::stable_sort(table.begin(), table.end(), [](const TlDriveRecord &a, const TlDriveRecord &b) {
    // Enclosure and slot pairs (0xFFFF, 2), (10, 4), (10, 1) come out as (10, 1), (10, 4),
    // (0xFFFF, 2).
    if (a.enclDeviceId != b.enclDeviceId) return a.enclDeviceId < b.enclDeviceId;
    return a.slotNumber < b.slotNumber;
  });
  return table;
}

int32_t ITDriveOps::locateDrive(uint32_t type, uint32_t ctrlId, uint16_t deviceId, bool on) {
  TL_LIB_CMD_PARAM_S block =
      makeTlBlock(TL_PD_CMD_TYPE, on ? TL_START_LOCATE_PD : TL_STOP_LOCATE_PD, ctrlId);
  block.devId = deviceId;
  return send(type, &block);
}

int32_t ITDriveOps::readEnclConfig(uint32_t type, uint32_t ctrlId, uint16_t enclDeviceId) {
  std::vector<uint8_t> page(kEnclConfigPageSize, 0);
  TL_LIB_CMD_PARAM_S block =
      makeTlBlock(TL_ENCL_CMD_TYPE, TL_GET_ENCL_CONFIG, ctrlId, page.data(), kEnclConfigPageSize);
  block.devId = enclDeviceId;
  return send(type, &block);
}

int32_t ITDriveOps::prepareDeviceDownload(uint32_t type, uint32_t ctrlId, uint16_t deviceId,
                                          VX_DEV_FW_DOWNLOAD_INFO *descriptor) {
  TL_DCMD_INPUT_S input;
  std::memset(&input, 0, sizeof input);
  // The length is that of the descriptor, 1032 bytes, since `input` carries only its address.
  input.dataTransferLength = static_cast<uint32_t>(sizeof *descriptor);
  input.opcode = VX_DCMD_CTRL_DEV_FW_DOWNLOAD;
  input.args[4] = kPrepareMailboxByte;
  std::memcpy(input.args + kPrepareDeviceIdAt, &deviceId, sizeof deviceId);
  input.pData = descriptor;
  TL_LIB_CMD_PARAM_S block =
      makeTlBlock(TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, ctrlId, &input, sizeof input);
  return send(type, &block);
}

int32_t ITDriveOps::sendToDevice(uint32_t type, uint32_t ctrlId, uint16_t deviceId,
                                 const uint8_t *cdb, uint8_t cdbLength, uint16_t timeout,
                                 const std::vector<uint8_t> &data, uint32_t dataLength) {
  TL_SCSI_PASSTHRU_S head;
  std::memset(&head, 0, sizeof head);
  // Must come before the copy into head.cdb, which has a fixed size and would be overrun by a
  // longer command.
  if (cdbLength > sizeof head.cdb) return kStatusSignedFailure;
  // The data area holds what is sent, at least the length the record names.
  const size_t room = std::max<size_t>(data.size(), dataLength);
  // Zero-filled, so an empty `data` with a dataLength of 32 sends 32 zero bytes after the header.
  std::vector<uint8_t> record(TL_SCSI_PASSTHRU_HDR_LEN + room, 0);
  head.device = deviceId;
  head.readControl = kSendFlag;
  head.direction = TL_DIR_WRITE;
  head.timeout = timeout;
  head.cdbLength = cdbLength;
  std::memcpy(head.cdb, cdb, cdbLength);
  head.dataSize = dataLength;
  std::memcpy(record.data(), &head, TL_SCSI_PASSTHRU_HDR_LEN);
  if (!data.empty()) std::memcpy(record.data() + TL_SCSI_PASSTHRU_HDR_LEN, data.data(), data.size());
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_PASSTHRU_CMD_TYPE, TL_SCSI_PASSTHRU, ctrlId,
                                         record.data(), static_cast<uint32_t>(record.size()));
  block.devId = deviceId;
  const int32_t status = send(type, &block);
  if (status != 0) return status;
  // The library answers inside the record, not in the local header, so the header has to be copied
  // back before its SCSI status is read. A check condition then reaches the caller as 2.
  std::memcpy(&head, record.data(), TL_SCSI_PASSTHRU_HDR_LEN);
  return head.scsiStatus;
}
