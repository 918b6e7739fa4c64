// The configuration pages of the library's adapters, through the library's emulation of the
// firmware's page command: a page header read where the page length is not fixed, then the
// page read (or written) with the length the header gave.
#include <algorithm>
#include <cstring>
#include <vector>

#include "access/tarnlib_it_dp.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/it/it_drive_ops.h"
#include "data/it/it_phy.h"
#include "data/it/it_utils.h"
#include "wire/mpi/pages.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/opcodes.h"

namespace {

// Room for the request's fixed part and 8 dwords of page data, the same size pageRecord gives for
// the header request in pageLength.
constexpr size_t kHeaderRecordSize = VX_SAS_CONFIG_PAGE_DATA + 32;

// What identifies a page in a request. The version is copied into the record as it stands, and
// extType counts only when the type is the extended one.
struct PageId {
  uint8_t type;
  uint8_t number;
  uint8_t version;
  uint8_t extType;  // for type 0x0F
};

const PageId kMan0 = {mpi_wire::kMpiPageTypeManufacturing, 0, 0, 0};
const PageId kMan5 = {mpi_wire::kMpiPageTypeManufacturing, 5, 0, 0};
const PageId kMan11 = {mpi_wire::kMpiPageTypeManufacturing, 11, 0, 0};
const PageId kBios2 = {mpi_wire::kMpiPageTypeBios, 2, 0, 0};
const PageId kIoc8 = {mpi_wire::kMpiPageTypeIoc, 8, 0, 0};
const PageId kSasIoUnit1 = {mpi_wire::kMpiPageTypeExtended, 1, 9, mpi_wire::kMpiExtPageTypeSasIoUnit};

bool extended(const PageId &id) { return id.type == mpi_wire::kMpiPageTypeExtended; }

// One page request: the record (31 bytes and the page) through the firmware-command
// emulation. The library's status, -1 without a provider.
int32_t pageRequest(uint32_t type, uint32_t ctrlId, std::vector<uint8_t> *record) {
  return itConfigPageRequest(type, ctrlId, record);
}

// Builds a zeroed request record: the fixed part of 31 bytes, then room for the page. A page of 19
// dwords gives 31 + 76 = 107 bytes. A read leaves the page area zero for the library to fill; a
// write must copy its page there before sending.
std::vector<uint8_t> pageRecord(const PageId &id, uint8_t action, uint32_t dwords) {
  std::vector<uint8_t> record(VX_SAS_CONFIG_PAGE_DATA + 4u * dwords, 0);
  VX_SAS_CONFIG_PAGE head;
  std::memset(&head, 0, sizeof head);
  head.action = action;
  head.mpi2_format = 1;
  head.ext_page_type = extended(id) ? id.extType : 0;
  // reserved_7 begins at byte 7 of the record, so index 13 is byte 20.
  head.reserved_7[20 - 7] = id.version;  // the page version at 20
  // This field is one byte, so an ordinary page can be at most 255 dwords long. Extended pages
  // have a separate 16-bit length field and leave this one 0.
  head.page_length = static_cast<uint8_t>(extended(id) ? 0 : dwords);
  head.page_number = id.number;
  head.page_type = id.type;
  std::memcpy(record.data(), &head, sizeof head);
  return record;
}

// The page's length in dwords from a header read: -1 when the header cannot be had.
int32_t pageLength(uint32_t type, uint32_t ctrlId, const PageId &id, uint32_t *dwords) {
  std::vector<uint8_t> record = pageRecord(id, mpi_wire::kMpiConfigActionHeader, 8);
  record.resize(kHeaderRecordSize);
  // pageRecord put 8 here for an ordinary page and 0 for an extended one; the header request sends
  // 4 for both.
  record[offsetof(VX_SAS_CONFIG_PAGE, page_length)] = 4;
  if (pageRequest(type, ctrlId, &record) != 0) return kStatusSignedFailure;
  VX_SAS_CONFIG_PAGE head;
  // The reply overwrites the request in the same record, so the header is taken from there after
  // the call.
  std::memcpy(&head, record.data(), sizeof head);
  // An extended page's length is the record's 16-bit word; an ordinary page's the header's byte.
  *dwords = extended(id) ? head.ext_page_length : record[VX_SAS_CONFIG_PAGE_DATA + 1];
  return 0;
}

// The page read with a known length: its bytes (4 x dwords) in *page.
int32_t readPage(uint32_t type, uint32_t ctrlId, const PageId &id, uint8_t action, uint32_t dwords,
                 std::vector<uint8_t> *page) {
  // The page is handed over without the record's fixed part. On failure *page keeps what it held
  // before, and a length of 0 gives an empty page with status 0.
  std::vector<uint8_t> record = pageRecord(id, action, dwords);
  const int32_t status = pageRequest(type, ctrlId, &record);
  if (status != 0) return status;
  page->assign(record.begin() + VX_SAS_CONFIG_PAGE_DATA, record.end());
  return 0;
}

// Header, then the page read from NVRAM.
int32_t readSizedPage(uint32_t type, uint32_t ctrlId, const PageId &id, std::vector<uint8_t> *page,
                      uint32_t *dwords) {
  // A failed header read is reported as -1, a failed page read with the library's own status.
  // *dwords is set as soon as the header is read, even if the page read then fails.
  if (pageLength(type, ctrlId, id, dwords) != 0) return kStatusSignedFailure;
  return readPage(type, ctrlId, id, mpi_wire::kMpiConfigActionReadNvram, *dwords, page);
}

// The first `room` bytes of a page into out, zero past the page's end.
void copyOut(const std::vector<uint8_t> &page, uint8_t *out, size_t room) {
  // Clearing first means a short page leaves no old bytes behind: a 20-byte page copied into 32
  // bytes ends with 12 zeros. A longer page is cut to the room given.
  std::memset(out, 0, room);
  if (!page.empty()) std::memcpy(out, page.data(), std::min(room, page.size()));
}

// Copies the value out bytewise, so the offset need not be aligned. It checks no bounds: the
// caller must first make sure that the page reaches past offset + sizeof(T).
template <typename T> T at(const std::vector<uint8_t> &page, size_t offset) {
  T value{};
  std::memcpy(&value, page.data() + offset, sizeof value);
  return value;
}

}  // namespace

// The length is fixed at 76 / 4 = 19 dwords, so no header read is needed. On failure `out` is left
// untouched.
int32_t ITUtils::GetManufacturingPage0(uint32_t type, uint32_t ctrlId, uint8_t (&out)[76]) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::GetManufacturingPage0");
  std::vector<uint8_t> page;
  const int32_t status =
      readPage(type, ctrlId, kMan0, mpi_wire::kMpiConfigActionReadNvram, sizeof out / 4, &page);
  if (status != 0) return status;
  copyOut(page, out, sizeof out);
  appLog(AppLogLevel::INFO, "Exiting ITUtils::GetManufacturingPage0");
  return 0;
}

// Asks the header for the length, then fits the page to 32 bytes, cut or padded with zeros.
// ITFlash::backupFileName takes the adapter's SAS address from this result.
int32_t ITUtils::GetManufacturingPage5(uint32_t type, uint32_t ctrlId, uint8_t (&out)[32]) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::GetManufacturingPage5");
  std::vector<uint8_t> page;
  uint32_t dwords = 0;
  const int32_t status = readSizedPage(type, ctrlId, kMan5, &page, &dwords);
  if (status != 0) return status;
  copyOut(page, out, sizeof out);
  appLog(AppLogLevel::INFO, "Exiting ITUtils::GetManufacturingPage5");
  return 0;
}

// Works on the page as read, not on the padded copy GetManufacturingPage5 returns, so a page too
// short to hold the count is a failure and not a count of 0. Every failure is reported as -1.
int32_t ITUtils::getNumPhys(uint32_t type, uint32_t ctrlId, uint8_t *count) {
  std::vector<uint8_t> page;
  uint32_t dwords = 0;
  if (readSizedPage(type, ctrlId, kMan5, &page, &dwords) != 0 ||
      page.size() <= offsetof(MPI_MANUFACTURING_PAGE5, numPhys)) {
    return kStatusSignedFailure;
  }
  *count = page[offsetof(MPI_MANUFACTURING_PAGE5, numPhys)];
  return 0;
}

int32_t ITUtils::GetSasIoUnit1(uint32_t type, uint32_t ctrlId, std::vector<uint8_t> *out) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::GetSasIoUnit1");
  uint32_t dwords = 0;
  // The whole page goes straight into the caller's vector, whatever its length, and a failure
  // leaves that vector as it was.
  const int32_t status = readSizedPage(type, ctrlId, kSasIoUnit1, out, &dwords);
  if (status != 0) return status;
  appLog(AppLogLevel::INFO, "Exiting ITUtils::GetSasIoUnit1");
  return 0;
}

// Reads the current copy of the page, 120 / 4 = 30 dwords, whereas ITDriveOps::setBiosPage2 writes
// the one in NVRAM.
int32_t ITUtils::getBiosPage2(uint32_t type, uint32_t ctrlId, uint8_t (&out)[120]) {
  std::vector<uint8_t> page;
  const int32_t status =
      readPage(type, ctrlId, kBios2, mpi_wire::kMpiConfigActionReadCurrent, sizeof out / 4, &page);
  if (status == 0) copyOut(page, out, sizeof out);
  return status;
}

// Sends all 120 bytes as given, page header included, so the caller must supply every field and
// not only the ones to change. It lives here because the request helpers are visible only in this
// file.
int32_t ITDriveOps::setBiosPage2(uint32_t type, uint32_t ctrlId, const uint8_t (&page)[120]) {
  std::vector<uint8_t> record = pageRecord(kBios2, mpi_wire::kMpiConfigActionWriteNvram, sizeof page / 4);
  std::memcpy(record.data() + VX_SAS_CONFIG_PAGE_DATA, page, sizeof page);
  return pageRequest(type, ctrlId, &record);
}

// Fixed at 24 / 4 = 6 dwords and read from the current copy; `out` is written only on success.
int32_t ITUtils::getIocPage8(uint32_t type, uint32_t ctrlId, uint8_t (&out)[24]) {
  std::vector<uint8_t> page;
  const int32_t status =
      readPage(type, ctrlId, kIoc8, mpi_wire::kMpiConfigActionReadCurrent, sizeof out / 4, &page);
  if (status == 0) copyOut(page, out, sizeof out);
  return status;
}

// Gives the length that readMfgPage expects for the same page number, in dwords and not bytes.
int32_t ITUtils::getMfgPageLength(uint32_t type, uint32_t ctrlId, uint8_t number,
                                  uint32_t *dwords) {
  const PageId id = {mpi_wire::kMpiPageTypeManufacturing, number, 0, 0};
  return pageLength(type, ctrlId, id, dwords);
}

// Does no header read of its own: the caller chooses both the length and the copy to read, through
// `action`.
int32_t ITUtils::readMfgPage(uint32_t type, uint32_t ctrlId, uint8_t number, uint8_t action,
                             uint32_t dwords, std::vector<uint8_t> *page) {
  const PageId id = {mpi_wire::kMpiPageTypeManufacturing, number, 0, 0};
  return readPage(type, ctrlId, id, action, dwords, page);
}

int32_t ITUtils::writeMfgPage(uint32_t type, uint32_t ctrlId, uint8_t number,
                              const std::vector<uint8_t> &page) {
  const PageId id = {mpi_wire::kMpiPageTypeManufacturing, number, 0, 0};
  // A page is a whole number of dwords, at most 255 of them.
  const uint32_t dwords = static_cast<uint32_t>(std::min<size_t>(page.size() / 4, 0xFF));
  // Fewer than 4 bytes make no whole dword, so nothing is sent. A 92-byte page goes out as 23
  // dwords.
  if (dwords == 0) return kStatusSignedFailure;
  std::vector<uint8_t> record = pageRecord(id, mpi_wire::kMpiConfigActionWriteNvram, dwords);
  std::memcpy(record.data() + VX_SAS_CONFIG_PAGE_DATA, page.data(), 4u * dwords);
  return pageRequest(type, ctrlId, &record);
}

namespace {

// The sizes lie in the page's bytes 78 to 83.
constexpr size_t kHtbEnd = offsetof(MPI_MANUFACTURING_PAGE11, hostTraceBufferMinSizeKB) + sizeof(uint16_t);
// The minimum lies last, at bytes 82 and 83, so its end, 84, is the one bound to check before any
// of the three sizes is touched.
constexpr size_t kHtbMax = offsetof(MPI_MANUFACTURING_PAGE11, hostTraceBufferMaxSizeKB);
constexpr size_t kHtbMin = offsetof(MPI_MANUFACTURING_PAGE11, hostTraceBufferMinSizeKB);
constexpr size_t kHtbDecrement = offsetof(MPI_MANUFACTURING_PAGE11, hostTraceBufferDecrementSizeKB);

}  // namespace

// Reads page 11 at the length its header gives and picks out the three sizes, in KB. The results
// are written only after all checks have passed, so on failure the caller's values are unchanged.
int32_t ITUtils::getHTBInfo(uint32_t type, uint32_t ctrlId, uint32_t *maxSize, uint32_t *minSize,
                            uint32_t *decrementSize) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::getHTBInfo");
  uint32_t dwords = 0;
  if (pageLength(type, ctrlId, kMan11, &dwords) != 0) {
    appLog(AppLogLevel::INFO,
           "ITUtils::getHTBInfo failed in reading the header information retCode=%d", -1);
    return kStatusSignedFailure;
  }
  std::vector<uint8_t> page;
  const int32_t status = readPage(type, ctrlId, kMan11, mpi_wire::kMpiConfigActionReadNvram, dwords, &page);
  if (status != 0) {
    appLog(AppLogLevel::INFO,
           "ITUtils::getHTBInfo failed in reading the HTB information retCode=%d", status);
    return status;
  }
  // A page too short to hold the sizes has none.
  if (page.size() < kHtbEnd) return kStatusSignedFailure;
  *maxSize = at<uint16_t>(page, kHtbMax);
  *minSize = at<uint16_t>(page, kHtbMin);
  *decrementSize = page[kHtbDecrement];
  appLog(AppLogLevel::INFO, "Exiting ITUtils::getHTBInfo maxSize=%d minSize=%d decSize=%d",
         *maxSize, *minSize, *decrementSize);
  return 0;
}

// Reads the page, changes the three sizes and writes it back whole, so that its other fields keep
// their NVRAM values. Nothing is written if the header or page cannot be read or the page is too
// short.
int32_t ITUtils::SetHTBInfo(uint32_t type, uint32_t ctrlId, uint32_t maxSize, uint32_t minSize,
                            uint32_t decrementSize) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::SetHTBInfo");
  uint32_t dwords = 0;
  if (pageLength(type, ctrlId, kMan11, &dwords) != 0) {
    appLog(AppLogLevel::INFO,
           "ITUtils::setHTBInfo failed in reading the header information retCode=%d", -1);
    return kStatusSignedFailure;
  }
  std::vector<uint8_t> page;
  const int32_t status = readPage(type, ctrlId, kMan11, mpi_wire::kMpiConfigActionReadNvram, dwords, &page);
  if (status != 0) {
    appLog(AppLogLevel::INFO,
           "ITUtils::setHTBInfo failed in setting the HTB information retCode=%d", status);
    return status;
  }
  // Writing sizes past the page's end would store nothing the adapter reads.
  if (page.size() < kHtbEnd) return kStatusSignedFailure;
  // The page holds 16 bits for the maximum and minimum and 8 for the decrement, and the casts keep
  // only the low bits. Callers must stay within 65535 and 255: a maximum of 65536 would be stored
  // as 0.
  const auto max16 = static_cast<uint16_t>(maxSize);
  const auto min16 = static_cast<uint16_t>(minSize);
  std::memcpy(page.data() + kHtbMax, &max16, sizeof max16);
  std::memcpy(page.data() + kHtbMin, &min16, sizeof min16);
  page[kHtbDecrement] = static_cast<uint8_t>(decrementSize);
  std::vector<uint8_t> record = pageRecord(kMan11, mpi_wire::kMpiConfigActionWriteNvram, dwords);
  // The record is sized from the same length as the read, so the full page goes back. The smaller
  // of the two sizes bounds the copy, which therefore stays inside both buffers.
  std::memcpy(record.data() + VX_SAS_CONFIG_PAGE_DATA, page.data(),
              std::min(page.size(), record.size() - VX_SAS_CONFIG_PAGE_DATA));
  return pageRequest(type, ctrlId, &record);
}
