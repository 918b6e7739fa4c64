// READ(10) and READ CAPACITY(10) and (16) of a drive's blocks through the DCDB pass-through. A drive's (or a virtual drive's,
// emu/vki/ld/ld_scsi.cpp) contents are a sparse list of patches over zero blocks:
//
//   "sectors": [{"lba": 0, "offset": 446, "data": "80 00 00 00 07 ..."},
//               {"lba": 0, "offset": 510, "data": "55 AA"}]
//
// Each patch writes its bytes into one block at the offset (it must stay inside the block);
// every block no patch touches reads as zeros.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/device_validation.h"
#include "emu/vki/pd/pd_info.h"
#include "emu/vki/pd/pd_scsi.h"
#include "wire/scsi/cdb.h"

namespace emu {

std::vector<SectorPatch> sectorPatches(const Json &owner, size_t blockSize) {
  std::vector<SectorPatch> all;
  if (const Json *patches = findArray(owner, "sectors")) {
    for (const Json &patch : *patches) {
      SectorPatch p;
      p.lba = getUnsigned(patch, "lba", 0);
      p.offset = getUnsigned(patch, "offset", 0, blockSize);
      p.bytes = hexBytes(getString(patch, "data"), "data");
      if (p.offset + p.bytes.size() > blockSize) {
        throw StateError("a sector patch runs past its block of " + std::to_string(blockSize) +
                         " bytes");
      }
      all.push_back(std::move(p));
    }
  }
  return all;
}

uint8_t readPatchedBlocks(ScsiExchange &s, const Json &owner, uint64_t blockCount,
                          size_t blockSize) {
  const uint64_t first = uint64_t(s.cdb.u8(2)) << 24 | uint64_t(s.cdb.u8(3)) << 16 |
                         uint64_t(s.cdb.u8(4)) << 8 | s.cdb.u8(5);
  const uint64_t count = uint64_t(s.cdb.u8(7)) << 8 | s.cdb.u8(8);
  if (first + count > blockCount) {
    return s.checkCondition(scsi::kSenseIllegalRequest, scsi::kAscLbaOutOfRange, 0);
  }
  if (count * blockSize > s.data.size()) {
    return s.invalidField();
  }
  std::vector<uint8_t> blocks(static_cast<size_t>(count * blockSize), 0);
  for (const SectorPatch &p : sectorPatches(owner, blockSize)) {
    if (p.lba < first || p.lba >= first + count) continue;
    std::copy(p.bytes.begin(), p.bytes.end(),
              blocks.begin() + static_cast<std::ptrdiff_t>((p.lba - first) * blockSize + p.offset));
  }
  return s.reply(blocks.data(), blocks.size());
}

namespace {

uint8_t read10(ScsiExchange &s) {
  if (s.drive == nullptr) {
    return s.invalidField();
  }
  return readPatchedBlocks(s, *s.drive->json, s.drive->rawBlocks, s.drive->blockSize);
}

// READ CAPACITY(10) and (16) of a disk (a tape or another device has no blocks to count).
uint8_t readCapacity(ScsiExchange &s, bool sixteen, size_t allocation) {
  if (s.drive == nullptr || s.drive->peripheralType != 0) {
    return s.checkCondition(scsi::kSenseIllegalRequest, scsi::kAscInvalidOpcode, 0);
  }
  const std::vector<uint8_t> data = readCapacityData(*s.drive, sixteen);
  return s.reply(data.data(), data.size(), allocation);
}

uint8_t readCapacity10(ScsiExchange &s) { return readCapacity(s, false, SIZE_MAX); }

uint8_t serviceActionIn16(ScsiExchange &s) {
  if ((s.cdb.u8(1) & 0x1F) != scsi::kReadCapacity16Action) return s.invalidField();
  const size_t allocation = size_t{s.cdb.u8(10)} << 24 | size_t{s.cdb.u8(11)} << 16 |
                            size_t{s.cdb.u8(12)} << 8 | s.cdb.u8(13);
  return readCapacity(s, true, allocation);
}

// The load check: every drive's patches, as its reads take them.
void checkDrivePatches(const Json &, const Json &, const Json &controller) {
  const auto held = loadConfigModel(controller);
  for (const CfgDrive &d : held->drives) {
    if (d.json != nullptr) (void)sectorPatches(*d.json, d.blockSize);
  }
}

const DeviceValidationRegistration drivePatchesValidation(PortKind::RaidController, checkDrivePatches);

const ScsiCdbRegistration read10Registration(scsi::kRead10, kAnyScsiPage, read10);
const ScsiCdbRegistration readCapacity10Registration(scsi::kReadCapacity10, kAnyScsiPage, readCapacity10);
const ScsiCdbRegistration readCapacity16Registration(scsi::kServiceActionIn16, kAnyScsiPage, serviceActionIn16);

} // namespace

} // namespace emu
