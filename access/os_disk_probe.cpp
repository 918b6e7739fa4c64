// The mapper's side of the host: the SCSI address and the identification page of disk N.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "access/exp_ld.h"
#include "core/app_log.h"
#include "platform/device.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/frame.h"

namespace {

using os_disk_wire::SCSI_ADDRESS;
using os_disk_wire::SCSI_PASS_THROUGH;

constexpr uint8_t kPage83 = 0x83;
constexpr uint8_t kPage83Allocation = 96;
constexpr uint32_t kInquiryTimeoutSeconds = 2;
constexpr uint8_t kDesignatorNaa = 3;

// Opens disk N as the mapper does: read and write, shared, an existing disk only.
platform::DeviceHandle openDisk(uint32_t disk) {
  char path[platform::kDevicePathRoom];
  platform::diskPath(disk, path);
  return platform::openDevice(path, platform::kShareReadWrite);
}

uint32_t pageEnd(const uint8_t *page) { return 4 + (uint32_t(page[2]) << 8 | page[3]); }

// Whether the first `received` bytes of a page 0x83 can be matched on: the compared part (up to
// kOsPageCopySize bytes) and the first designator were received, and no designator runs past
// the page. Designators past what was received (a long page cut by the allocation length) are
// not looked at.
bool soundPage83(const uint8_t *page, uint32_t received) {
  if (received < 8) {
    return false;
  }
  const uint32_t end = pageEnd(page);
  if (end < 8 || std::min(end, kOsPageCopySize) > received || 8u + page[7] > received) {
    return false;
  }
  const uint32_t held = std::min(end, received);
  for (uint32_t at = 4; at < held;) {
    if (at + 4 > end) {
      return false;
    }
    if (at + 4 > held) {
      break;
    }
    uint32_t next = at + 4 + page[at + 3];
    if (next > end) {
      return false;
    }
    at = next;
  }
  return true;
}

} // namespace

int32_t WinExpLd::getScsiAddress(uint32_t disk, SCSI_ADDRESS &address, OsDriveName &name) {
  platform::DeviceHandle h = openDisk(disk);
  if (h == platform::kInvalidDevice) {
    return -1;
  }
  std::snprintf(name, sizeof name, "%s %d", "Disk", static_cast<int>(disk));
  SCSI_ADDRESS reply = {};
  uint32_t returned = 0;
  uint32_t error = platform::deviceControl(h, vki_wire::IOCTL_SCSI_GET_ADDRESS, &reply,
                                           sizeof reply, &reply, sizeof reply, &returned);
  platform::closeDevice(h);
  if (error != 0 || returned < sizeof reply) {
    return -1;
  }
  address = reply;
  return 0;
}

int32_t WinExpLd::inquiryOsDisk(uint32_t disk, uint8_t page, uint8_t *data, uint8_t allocation,
                                uint32_t *received) {
  if (received != nullptr) {
    *received = 0;
  }
  platform::DeviceHandle h = openDisk(disk);
  if (h == platform::kInvalidDevice) {
    return -1;
  }
  uint8_t request[os_disk_wire::kInquiryDataOffset + 255] = {};
  SCSI_PASS_THROUGH header = os_disk_wire::inquiryPassThrough(page, allocation, kInquiryTimeoutSeconds);
  std::memcpy(request, &header, sizeof header);
  const uint32_t size = os_disk_wire::kInquiryDataOffset + allocation;
  uint32_t returned = 0;
  uint32_t error = platform::deviceControl(h, vki_wire::IOCTL_SCSI_PASS_THROUGH, request,
                                           sizeof header, request, size, &returned);
  platform::closeDevice(h);
  if (error != 0) {
    return -1;
  }
  std::memcpy(&header, request, sizeof header);
  if (header.scsi_status != scsi::kStatusGood) {
    return -1;
  }
  std::memcpy(data, request + os_disk_wire::kInquiryDataOffset, allocation);
  if (received != nullptr) {
    uint32_t moved = returned > os_disk_wire::kInquiryDataOffset
                         ? returned - os_disk_wire::kInquiryDataOffset
                         : 0;
    *received = std::min<uint32_t>({header.data_length, allocation, moved});
  }
  return 0;
}

int32_t WinExpLd::getDiskPage83(uint32_t disk, OsDiskProbe &probe, OsDriveName &name) {
  if (getScsiAddress(disk, probe.address, name) != 0) {
    return -1;
  }
  uint8_t reply[kPage83Allocation] = {};
  uint32_t received = 0;
  if (inquiryOsDisk(disk, kPage83, reply, sizeof reply, &received) != 0) {
    return -1;
  }
  if (reply[1] != kPage83) {
    return -1;
  }
  if (!soundPage83(reply, received)) {
    appLog(AppLogLevel::WARNING, "WinExpLd::getDiskPage83: disk %u answered a page 0x83 that is "
           "cut or garbled (%u bytes received); not matched", disk, received);
    return -1;
  }
  if ((reply[5] & 0x0F) != kDesignatorNaa) {
    return -1;
  }
  std::memset(probe.page, 0, sizeof probe.page);
  std::memcpy(probe.page, reply, std::min(pageEnd(reply), kOsPageCopySize));
  return 0;
}
