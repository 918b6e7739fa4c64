// VdDataVki: the virtual drive's first sectors through the logical-drive SCSI pass-through, and
// the partition scan that asks, before a virtual drive is deleted or changed, whether it holds
// an operating system or a file system.
//
// The answer decides whether data may be destroyed without "force", so a scan that cannot
// tell (the block size, the LD information or a sector that cannot be read) answers that
// status, which reads as partitioned. A readable drive without a valid table is empty.
#include <cstring>
#include <memory>
#include <new>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/vd/vd_data_vki.h"
#include "wire/disk/partition_table.h"
#include "wire/scsi/cdb.h"

namespace {

constexpr uint32_t kSectorBufferSize = 4096;
constexpr uint8_t kReadSenseSize = 32;
constexpr uint8_t kDirectionRead = 2;

using namespace partition_table;

} // namespace

uint32_t VdDataVki::readSector(uint8_t *buffer, int32_t firstBlock, int32_t count) {
  uint16_t blockSize = 0;
  getBlockSizeOfVd(&blockSize);
  if (blockSize == 0) blockSize = 512;
  if (buffer == nullptr || getController() == nullptr) return kStatusFailure;
  if (ldInfo_ == nullptr) {
    const uint32_t status = getVxLdInfo();
    if (status != 0 || ldInfo_ == nullptr) return status != 0 ? status : kStatusFailure;
  }
  const uint64_t size = ldInfo_->size;
  if (count < 1) return 0;
  if (firstBlock < 0 || size == 0 || uint64_t(firstBlock) > size - 1 ||
      uint64_t(firstBlock) + uint64_t(count) > size || blockSize % 512 != 0) {
    return kStatusFailure;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t lba = static_cast<uint32_t>(firstBlock + i);
    const scsi::Cdb cdb = scsi::read10(lba, 1);
    uint8_t sense[kReadSenseSize] = {};
    uint8_t *at = buffer + size_t(blockSize) * size_t(i);
    DcdbVkiDpParams request(VKI_FRAME_LD_SCSI, targetId(), 0, cdb.length, cdb.bytes, blockSize,
                            DpBuffer(at, blockSize), kDirectionRead, sizeof sense, sense, 0, 0);
    const uint32_t status = static_cast<uint32_t>(getController()->sendCommand(&request));
    if (status != 0) return status;
  }
  return 0;
}

uint32_t VdDataVki::scanPartitions() {
  hasBootPartition_ = 0;
  hasUserPartition_ = 0;
  uint16_t blockSize = 0;
  uint32_t status = getBlockSizeOfVd(&blockSize);
  if (status != 0) return status;
  if (blockSize == 0) blockSize = 512;
  status = getVxLdInfo();
  if (status != 0 && ldInfo_ == nullptr) return status;
  const uint64_t vdSize = ldInfo_ != nullptr ? ldInfo_->size : 0;
  // Sector 0 must fit the buffer, or nothing can be said about the drive.
  if (blockSize > kSectorBufferSize) return kStatusFailure;

  std::unique_ptr<uint8_t[]> sector(new (std::nothrow) uint8_t[kSectorBufferSize]());
  if (!sector) return kStatusFailure;
  if ((status = readSector(sector.get(), 0, 1)) != 0) return status;
  appLog(AppLogLevel::EVERYTHING, "VdDataVki::scanPartitions ID=%d Sec0[508]=%d, Sec0[509]=%d",
         targetId(), sector[508], sector[509]);
  if (sector[510] != 0x55 || sector[511] != 0xAA) return 0;

  bool gpt = false;
  for (size_t i = 0; i < 4 && !gpt; ++i) {
    const uint8_t *entry = sector.get() + kMbrEntries + i * kMbrEntrySize;
    if (entry[4] == kGptProtective) {
      gpt = true;
    } else if (le32(entry + 8) < vdSize && le32(entry + 12) != 0) {
      hasUserPartition_ = 1;
      if (entry[0] == kBootIndicator) hasBootPartition_ = 1;
    }
  }
  appLog(AppLogLevel::EVERYTHING,
         "VdDataVki::scanPartitions _hasUserPartition=%d, _hasBootPartition=%d hasGPT=%d\n",
         hasUserPartition_, hasBootPartition_, gpt ? 1 : 0);
  if (!gpt) return 0;

  std::memset(sector.get(), 0, kSectorBufferSize);
  if ((status = readSector(sector.get(), 1, 1)) != 0) return status;
  if (std::memcmp(sector.get(), "EFI PART", 8) != 0) return 0;
  const uint32_t entryLba = le32(sector.get() + 72);
  const uint64_t wanted = uint64_t(le32(sector.get() + 80)) * kGptEntrySize;
  const uint32_t bytes = static_cast<uint32_t>(wanted < kGptMaxEntryBytes ? wanted : kGptMaxEntryBytes);
  if (bytes == 0) return 0;
  const uint32_t blocks = (bytes + blockSize - 1) / blockSize;
  const size_t held = size_t(blocks) * blockSize;
  std::unique_ptr<uint8_t[]> entries(new (std::nothrow) uint8_t[held]());
  if (!entries) return kStatusFailure;
  if (entryLba > 0x7FFFFFFFu) return kStatusFailure;
  if ((status = readSector(entries.get(), static_cast<int32_t>(entryLba), static_cast<int32_t>(blocks))) != 0) {
    return status;
  }
  for (uint32_t i = 0; i < bytes / kGptEntrySize; ++i) {
    const uint8_t *entry = entries.get() + size_t(i) * kGptEntrySize;
    if (std::memcmp(entry, kMicrosoftReserved, sizeof kMicrosoftReserved) == 0) continue;
    if (std::memcmp(entry, kEfiSystemPartition, sizeof kEfiSystemPartition) == 0) {
      hasBootPartition_ = 1;
      appLog(AppLogLevel::EVERYTHING, "VdDataVki::scanPartitions GPTPartArr[i].TypeGUID=%d boot matched \n",
             static_cast<int>(i));
      continue;
    }
    const uint64_t first = le64(entry + 32);
    const uint64_t last = le64(entry + 40);
    if (last > first && first < vdSize && last < vdSize) {
      hasUserPartition_ = 1;
      appLog(AppLogLevel::EVERYTHING,
             "VdDataVki::scanPartitions vdsz=%ld GPTPartArr[i].lastLBA=%ld GPTPartArr[i].FirstLBA =%ld "
             "user matched \n",
             static_cast<long>(vdSize), static_cast<long>(last), static_cast<long>(first));
    }
  }
  return 0;
}

// The status and the answer share the result: a scan that failed reads as partitioned.
uint32_t VdDataVki::hasBootPartition() {
  const uint32_t status = scanPartitions();
  return status != 0 ? status : hasBootPartition_;
}

uint32_t VdDataVki::hasUserPartition() {
  const uint32_t status = scanPartitions();
  return status != 0 ? status : hasUserPartition_;
}

uint32_t VdDataVki::isPartitioned() { return hasUserPartition(); }
