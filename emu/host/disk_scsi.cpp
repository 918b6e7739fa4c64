// IOCTL_SCSI_GET_ADDRESS and IOCTL_SCSI_PASS_THROUGH on a host disk (emu/host/host_disks.h).
// The pass-through answers INQUIRY: standard data and the VPD pages 0x00, 0x80 and 0x83; any
// other command ends in CHECK CONDITION with fixed-format sense data. Sent to a port, both
// codes are refused: the emulated ports address no units by path and target.
#include <algorithm>
#include <cstring>
#include <vector>

#include "emu/emulator.h"
#include "emu/host/host_disks.h"
#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "wire/disk/os_disk.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/frame.h"

namespace emu {

namespace {

using os_disk_wire::SCSI_ADDRESS;
using os_disk_wire::SCSI_PASS_THROUGH;

constexpr size_t kFixedSenseSize = 18;

uint32_t getAddress(IoctlExchange &x) {
  if (x.disk == nullptr) {
    return kErrorInvalidFunction;
  }
  // Checked against outSize, not the buffer's size, because the shared system buffer may be larger
  // than what the caller can receive.
  if (x.outSize < sizeof(SCSI_ADDRESS)) {
    return kErrorInsufficientBuffer;
  }
  SCSI_ADDRESS a = {};
  a.length = sizeof a;
  a.port = x.disk->port;
  a.path = x.disk->path;
  a.target = x.disk->target;
  a.lun = x.disk->lun;
  x.buffer.putBytes(0, &a, sizeof a);
  x.bytesReturned = sizeof a;
  return 0;
}

// Either data or a refusal: key and asc count only when checkCondition is set.
struct ScsiAnswer {
  std::vector<uint8_t> data;
  bool checkCondition = false;
  uint8_t key = 0;
  uint8_t asc = 0;
};

ScsiAnswer refuse(uint8_t asc) {
  ScsiAnswer a;
  a.checkCondition = true;
  a.key = scsi::kSenseIllegalRequest;
  a.asc = asc;
  return a;
}

// Builds the full answer without regard to the room the caller gave; passThrough cuts it. Bit 0 of
// CDB byte 1 selects the VPD pages, and without it a nonzero page code is refused.
ScsiAnswer inquiry(const HostDisk &disk, const uint8_t *cdb) {
  ScsiAnswer a;
  bool vpd = (cdb[1] & 0x01) != 0;
  uint8_t page = cdb[2];
  if (!vpd) {
    if (page != 0) {
      return refuse(scsi::kAscInvalidField);
    }
    a.data.assign(36, 0);
    a.data[2] = 0x06; // SPC-4
    a.data[3] = 0x02;
    // Additional length, the bytes after this one: 36 - 5 = 31.
    a.data[4] = 31;
    putPadded(&a.data[8], 8, disk.vendor, ' ');
    putPadded(&a.data[16], 16, disk.product, ' ');
    putPadded(&a.data[32], 4, disk.revision, ' ');
  } else if (page == 0x00) {
    a.data = {0x00, 0x00, 0x00, 0x03, 0x00, 0x80, 0x83};
  } else if (page == 0x80) {
    // The page length is stored in a single byte here; the cut at 251 keeps it in range and the
    // whole page at 255 bytes at most.
    size_t n = std::min<size_t>(disk.serial.size(), 251);
    a.data = {0x00, 0x80, 0x00, static_cast<uint8_t>(n)};
    a.data.insert(a.data.end(), disk.serial.begin(), disk.serial.begin() + n);
  } else if (page == 0x83) {
    a.data = disk.page83;
  } else {
    return refuse(scsi::kAscInvalidField);
  }
  return a;
}

uint32_t passThrough(IoctlExchange &x) {
  if (x.disk == nullptr) {
    return kErrorInvalidFunction;
  }
  SCSI_PASS_THROUGH h;
  if (x.inSize < sizeof h || x.outSize < sizeof h) {
    return kErrorInvalidParameter;
  }
  x.buffer.getBytes(0, &h, sizeof h);
  // Every area the header names must lie in the caller's buffers, after the header.
  uint64_t dataRoom = h.data_in == os_disk_wire::kDataIn ? x.outSize : x.inSize;
  // The offset is compared first so that the subtraction cannot wrap. With room 100, offset 60 and
  // length 50, the last test is 50 <= 40 and the request is rejected.
  bool dataFits = h.data_length == 0 ||
                  (h.data_offset >= sizeof h && h.data_offset <= dataRoom &&
                   h.data_length <= dataRoom - h.data_offset);
  bool senseFits = h.sense_length == 0 ||
                   (h.sense_offset >= sizeof h && h.sense_offset + h.sense_length <= x.outSize);
  if (h.length != sizeof h || h.cdb_length == 0 || h.cdb_length > sizeof h.cdb ||
      h.data_in > os_disk_wire::kDataUnspecified || !dataFits || !senseFits) {
    return kErrorInvalidParameter;
  }
  // inquiry and the allocation length below read CDB bytes 1 to 4, so an INQUIRY shorter than 6
  // bytes is refused like an unknown opcode.
  ScsiAnswer answer = h.cdb[0] == scsi::kInquiry && h.cdb_length >= 6
                          ? inquiry(*x.disk, h.cdb)
                          : refuse(scsi::kAscInvalidOpcode);
  // Tracks the end of the furthest area written, which becomes bytesReturned, so data and sense
  // may lie in either order.
  uint32_t end = sizeof h;
  uint32_t moved = 0;
  if (!answer.checkCondition && h.data_in == os_disk_wire::kDataIn) {
    // Big-endian: bytes 0x00 0x24 allow 36. An answer longer than the allocation or the data area
    // is cut without an error.
    uint32_t allocation = uint32_t(h.cdb[3]) << 8 | h.cdb[4];
    moved = static_cast<uint32_t>(
        std::min<uint64_t>({answer.data.size(), allocation, h.data_length}));
    x.buffer.putBytes(static_cast<size_t>(h.data_offset), answer.data.data(), moved);
    end = std::max<uint32_t>(end, static_cast<uint32_t>(h.data_offset) + moved);
  }
  uint8_t senseGiven = 0;
  if (answer.checkCondition) {
    uint8_t sense[kFixedSenseSize] = {};
    sense[0] = 0x70;
    sense[2] = answer.key;
    // Additional sense length, the bytes after byte 7: 18 - 8 = 10. It keeps that value even when
    // the caller's sense area takes fewer bytes.
    sense[7] = kFixedSenseSize - 8;
    sense[12] = answer.asc;
    senseGiven = static_cast<uint8_t>(std::min<size_t>(h.sense_length, sizeof sense));
    x.buffer.putBytes(h.sense_offset, sense, senseGiven);
    if (senseGiven != 0) {
      end = std::max<uint32_t>(end, h.sense_offset + senseGiven);
    }
  }
  // A refused command still returns 0 from the handler; the caller learns of it from scsi_status
  // and the sense data.
  h.scsi_status = answer.checkCondition ? scsi::kStatusCheckCondition : scsi::kStatusGood;
  // The header goes back with the lengths really delivered in place of those requested.
  // spoilDiskReply relies on this data_length to find the data.
  h.data_length = moved;
  h.sense_length = senseGiven;
  x.buffer.putBytes(0, &h, sizeof h);
  x.bytesReturned = end;
  return 0;
}

const IoctlRegistration addressRegistration(vki_wire::IOCTL_SCSI_GET_ADDRESS, getAddress);
const IoctlRegistration passThroughRegistration(vki_wire::IOCTL_SCSI_PASS_THROUGH, passThrough);

} // namespace

} // namespace emu
