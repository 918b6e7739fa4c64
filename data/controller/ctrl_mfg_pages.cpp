// Page 8 of the MPI configuration pages through VX_DCMD_SAS_CONFIG_PAGE: a 31-byte header,
// then the page, whose body is 28 fixed bytes (entry count at 24) and 20-byte entries.
#include <cstring>
#include <new>
#include <vector>

#include "data/controller/adapter_data_vki.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/opcodes.h"

namespace {

constexpr uint32_t kPage8 = 8;
constexpr uint32_t kMfgPageType = 9;
constexpr uint32_t kPage8Fixed = 28;
constexpr uint32_t kPage8Entry = 20;
constexpr uint32_t kPage8CountAt = VX_SAS_CONFIG_PAGE_DATA + 24;
// A first read has room for one entry: 48 bytes of page.
constexpr uint32_t kFirstReadBody = kPage8Fixed + kPage8Entry;
// The most a page of a one-byte entry count holds.
constexpr uint32_t kMaxPage8Body = kPage8Fixed + 255 * kPage8Entry;

constexpr uint8_t kActionCurrent = 1;
constexpr uint8_t kActionNonVolatile = 6;

// A zeroed record of header and room for `body` bytes of page.
std::vector<uint8_t> pageRecord(uint8_t nonVolatile, uint32_t pageType, uint32_t extPageType,
                                uint32_t pageNumber, uint32_t pageAddress, uint32_t body) {
  std::vector<uint8_t> record(VX_SAS_CONFIG_PAGE_DATA + body, 0);
  VX_SAS_CONFIG_PAGE header = {};
  header.action = nonVolatile != 0 ? kActionNonVolatile : kActionCurrent;
  header.mpi2_format = 1;
  header.ext_page_type = static_cast<uint8_t>(extPageType);
  // Only the low byte of the length has a place in the header.
  header.page_length = static_cast<uint8_t>(body);
  header.page_number = static_cast<uint8_t>(pageNumber);
  header.page_type = static_cast<uint8_t>(pageType);
  header.page_address = pageAddress;
  std::memcpy(record.data(), &header, sizeof header);
  return record;
}

// A new copy of the body for the caller, who releases it with delete[].
uint8_t *copyOut(const std::vector<uint8_t> &record, uint32_t length) {
  uint8_t *copy = new (std::nothrow) uint8_t[length];
  if (copy != nullptr) std::memcpy(copy, record.data() + VX_SAS_CONFIG_PAGE_DATA, length);
  return copy;
}

}  // namespace

uint32_t AdapterDataVki::readManufacturingPage(uint32_t pageType, uint64_t, uint32_t pageNumber,
                                               uint32_t pageAddress, uint8_t nonVolatile,
                                               uint8_t **body, int32_t *length) {
  CTRL_ENTER("readManufacturingPage");
  if (body == nullptr || length == nullptr) return kStatusFailure;
  // The record is laid out for page 8 only: another page would have no room.
  if (pageNumber != kPage8) return kStatusFailure;
  std::vector<uint8_t> record;
  try {
    record = pageRecord(nonVolatile, pageType, 0, pageNumber, pageAddress, kFirstReadBody);
  } catch (const std::bad_alloc &) {
    return kStatusFailure;
  }
  if (!haveVkiProvider()) return kStatusFailure;
  uint32_t status = sendDcmd(VX_DCMD_SAS_CONFIG_PAGE, DpBuffer(record.data(), static_cast<uint32_t>(record.size())),
                             static_cast<uint32_t>(record.size()));
  if (status != 0) return status;
  const uint32_t count = record[kPage8CountAt];
  uint32_t size = kFirstReadBody;
  if (count > 1) {
    size = count * kPage8Entry + kPage8Fixed;
    try {
      record = pageRecord(nonVolatile, pageType, 0, pageNumber, pageAddress, size);
    } catch (const std::bad_alloc &) {
      return kStatusFailure;
    }
    if (!haveVkiProvider()) return kStatusFailure;
    status = sendDcmd(VX_DCMD_SAS_CONFIG_PAGE, DpBuffer(record.data(), static_cast<uint32_t>(record.size())),
                      static_cast<uint32_t>(record.size()));
    if (status != 0) return status;
  }
  uint8_t *copy = copyOut(record, size);
  if (copy == nullptr) return kStatusFailure;
  *body = copy;
  *length = static_cast<int32_t>(size);
  CTRL_EXIT("readManufacturingPage");
  return 0;
}

uint32_t AdapterDataVki::writeManufacturingPage(uint32_t pageType, uint64_t extPageType,
                                                uint32_t pageNumber, uint32_t pageAddress,
                                                uint8_t nonVolatile, uint8_t **body,
                                                uint32_t *length) {
  CTRL_ENTER("writeManufacturingPage");
  if (body == nullptr || *body == nullptr || length == nullptr) return kStatusFailure;
  // Only the manufacturing page 8 has its record laid out, and no page 8 is larger.
  if (pageType != kMfgPageType || pageNumber != kPage8 || *length > kMaxPage8Body) {
    return kStatusFailure;
  }
  std::vector<uint8_t> record;
  try {
    record = pageRecord(nonVolatile, pageType, static_cast<uint32_t>(extPageType), pageNumber,
                        pageAddress, *length);
  } catch (const std::bad_alloc &) {
    return kStatusFailure;
  }
  if (*length != 0) std::memcpy(record.data() + VX_SAS_CONFIG_PAGE_DATA, *body, *length);
  if (!haveVkiProvider()) return kStatusFailure;
  const uint32_t status =
      sendDcmd(VX_DCMD_SAS_CONFIG_PAGE, DpBuffer(record.data(), static_cast<uint32_t>(record.size())),
               static_cast<uint32_t>(record.size()));
  CTRL_EXIT("writeManufacturingPage");
  return status;
}
