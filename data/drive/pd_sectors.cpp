// PdDataVki: the drive's own sectors and sense data through the SCSI pass-through, and the
// partition scan that asks, before a drive is released, reconfigured or erased, whether it
// holds an operating system or user data.
//
// The scan decides whether data may be destroyed without "force", so it leans to "holds
// partitions" whenever it cannot tell: a drive whose information, block size or sectors
// cannot be read counts as partitioned. A readable disk that simply has no valid table is
// empty.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "data/drive/pd_support.h"
#include "wire/disk/partition_table.h"
#include "wire/scsi/cdb.h"

namespace {

constexpr size_t kSectorBufferSize = 4096;
constexpr size_t kSenseBufferSize = 512;
constexpr uint32_t kSenseDataLength = 256;
constexpr size_t kReadSenseSize = 32;

using namespace partition_table;

struct ScanResult {
  bool boot = false;
  bool user = false;
  bool gpt = false;
};

// The four MBR entries in order: a protective entry means a GPT, an active one a boot
// partition; either ends the walk.
void walkMbr(const uint8_t *sector, uint64_t coerced, ScanResult &r) {
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t *entry = sector + kMbrEntries + i * kMbrEntrySize;
    if (entry[0] == 0 && entry[4] == kGptProtective) {
      r.gpt = true;
      return;
    }
    if (le32(entry + 8) < coerced && le32(entry + 12) != 0) {
      r.user = true;
    }
    if (entry[0] == kBootIndicator) {
      r.boot = true;
      return;
    }
  }
}

void walkGpt(const uint8_t *entries, uint32_t count, uint64_t coerced, ScanResult &r) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t *entry = entries + size_t(i) * kGptEntrySize;
    if (std::memcmp(entry, kEfiSystemPartition, sizeof kEfiSystemPartition) == 0) {
      r.boot = true;
      return;
    }
    const uint64_t first = le64(entry + 32);
    const uint64_t last = le64(entry + 40);
    if (last > first && first < coerced && last < coerced) {
      r.user = true;
    }
  }
}

} // namespace

uint32_t PdDataVki::readSector(uint8_t *buffer, size_t size, uint32_t firstBlock, int32_t count) {
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::readSector) first=%u count=%d",
         pdLoggedId(*this), firstBlock, count);
  uint16_t blockSize = 512;
  uint32_t status = getBlockSize(&blockSize);
  if (status != 0) {
    // Nothing read is a failure, never an empty disk.
    return status;
  }
  if (count < 1) {
    return 0;
  }
  if (buffer == nullptr || uint64_t(count) * blockSize > size) {
    return kStatusFailure;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t lba = firstBlock + static_cast<uint32_t>(i);
    const scsi::Cdb cdb = scsi::read10(lba, 1);
    uint8_t sense[kReadSenseSize] = {};
    status = pdScsiCommand(getController(), pdInfo_->device_id, cdb.bytes, cdb.length,
                           buffer + size_t(i) * blockSize, blockSize, kPdDirectionRead,
                           sizeof sense, sense);
    if (status != 0) {
      return status;
    }
  }
  return 0;
}

uint32_t PdDataVki::requestSenseData(uint8_t target, uint8_t *key, uint8_t *asc, uint8_t *ascq,
                                     char *message) {
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::requestSenseData) target=%d",
         pdLoggedId(*this), target);
  uint8_t reply[kSenseBufferSize] = {};
  const scsi::Cdb cdb = scsi::requestSense(0x14);
  const uint32_t status =
      pdScsiCommand(getController(), target, cdb.bytes, cdb.length, reply, kSenseDataLength);
  if (status != 0) {
    if (message != nullptr) {
      std::snprintf(message, kPdMessageSize, "%s", "Unable to retrieve the sense data from the drive");
    }
    return status;
  }
  if (key != nullptr) *key = reply[2];
  if (asc != nullptr) *asc = reply[12];
  if (ascq != nullptr) *ascq = reply[13];
  return 0;
}

uint8_t PdDataVki::scanPdPartitions() {
  const uint16_t self = pdLoggedId(*this);
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::scanPdPartitions) ", self);
  uint16_t blockSize = 0;
  uint64_t coerced = 0;
  if (getBlockSize(&blockSize) != 0 || getCoercedSize(&coerced) != 0) {
    return 1;
  }
  if (blockSize == 0) {
    blockSize = 512;
  }
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::scanPdPartitions) coercedSize=%llu",
         self, static_cast<unsigned long long>(coerced));
  // Sector 0 must fit the buffer, or nothing can be said about the disk.
  if (blockSize > kSectorBufferSize) {
    return 1;
  }
  uint8_t sector[kSectorBufferSize] = {};
  if (readSector(sector, sizeof sector, 0, 1) != 0) {
    return 1;
  }
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::scanPdPartitions) sector0[508]=0x%02X sector0[509]=0x%02X",
         self, sector[508], sector[509]);
  ScanResult r;
  if (sector[510] == 0x55 && sector[511] == 0xAA) {
    walkMbr(sector, coerced, r);
    appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::scanPdPartitions) gpt=%d", self,
           r.gpt ? 1 : 0);
  }
  if (r.gpt) {
    std::memset(sector, 0, sizeof sector);
    if (readSector(sector, sizeof sector, 1, 1) != 0) {
      return 1;
    }
    if (std::memcmp(sector, "EFI PART", 8) != 0) {
      return 0;
    }
    const uint32_t entryLba = le32(sector + 72);
    uint64_t entryBytes = uint64_t(le32(sector + 80)) * kGptEntrySize;
    if (entryBytes > kGptMaxEntryBytes) {
      entryBytes = kGptMaxEntryBytes;
    }
    const uint32_t sectors = static_cast<uint32_t>((entryBytes + blockSize - 1) / blockSize);
    const size_t size = size_t(sectors) * blockSize;
    std::unique_ptr<uint8_t[]> entries(new (std::nothrow) uint8_t[size > 0 ? size : 1]());
    if (entries == nullptr) {
      return 1;
    }
    if (sectors > 0 && readSector(entries.get(), size, entryLba, static_cast<int32_t>(sectors)) != 0) {
      return 1;
    }
    walkGpt(entries.get(), static_cast<uint32_t>(entryBytes / kGptEntrySize), coerced, r);
  }
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::scanPdPartitions) _hasBootPartition=%d, "
         "_hasUserPartition=%d ",
         self, r.boot ? 1 : 0, r.user ? 1 : 0);
  return r.boot || r.user ? 1 : 0;
}
