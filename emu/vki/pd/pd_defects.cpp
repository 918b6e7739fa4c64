// READ DEFECT DATA(10) of a drive through the DCDB pass-through: the 4-byte header of the
// primary (byte 2 bit 4) or grown (bit 3) defect list, whose big-endian list length counts 8
// bytes per defect, then as many zero entries as the allocation length holds:
//
//   "defects": {"primary": 12, "grown": 3}
//   "defects": {"fails": true}        // the drive answers CHECK CONDITION
#include <algorithm>
#include <vector>

#include "emu/vki/pd/pd_scsi.h"
#include "wire/scsi/cdb.h"

namespace emu {

namespace {

constexpr uint8_t kPrimaryList = 0x10;
constexpr uint8_t kGrownList = 0x08;
// The list length is 16 bits: the most 8-byte entries it can count.
constexpr uint64_t kMaxDefects = 0xFFFF / 8;

uint8_t readDefectData10(ScsiExchange &s) {
  if (s.drive == nullptr) return s.invalidField();
  const uint8_t lists = s.cdb.u8(2);
  const Json *defects = findObject(*s.drive->json, "defects");
  if (defects != nullptr && getBool(*defects, "fails", false)) {
    return s.checkCondition(scsi::kSenseMediumError, scsi::kAscDefectListError, 0);
  }
  uint64_t count = 0;
  if (defects != nullptr) {
    if (lists & kPrimaryList) count += getUnsigned(*defects, "primary", 0, kMaxDefects);
    if (lists & kGrownList) count += getUnsigned(*defects, "grown", 0, kMaxDefects);
  }
  count = std::min(count, kMaxDefects);
  const size_t allocation = size_t(s.cdb.u8(7)) << 8 | s.cdb.u8(8);
  std::vector<uint8_t> reply(4 + static_cast<size_t>(count) * 8, 0);
  reply[1] = static_cast<uint8_t>(lists & (kPrimaryList | kGrownList | 0x07));
  putBigEndian(Bytes(reply.data(), reply.size()), 2, count * 8, 2);
  return s.reply(reply.data(), reply.size(), allocation);
}

const ScsiCdbRegistration readDefectRegistration(scsi::kReadDefectData10, kAnyScsiPage, readDefectData10);

} // namespace

} // namespace emu
