/*
 * Reads and changes the PHYs of a library adapter by building request buffers and sending them
 * through the TarnlibItDp of the adapter's type. Page access goes through readWhole: a header
 * request first, then a read sized by the extended length that the header reply left in the same
 * buffer. setPhyState adds a third request that writes the page back with one bit changed, so the
 * order header, read, write has to hold. The PHY reset and the loop-back test use no page requests
 * of this kind and send their own command blocks. Nothing is kept between calls, so each call
 * reads the adapter afresh.
 */
#include "data/it/it_phy.h"

#include <algorithm>
#include <cstring>

#include "access/tarnlib_it_dp.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/controller/loopback_rows.h"
#include "data/it/it_utils.h"
#include "tarnlib/tarnlib.h"
#include "wire/mpi/pages.h"
#include "wire/mpi/phy_pages.h"
#include "wire/vki/ctrl_diag.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/opcodes.h"

namespace {

// The mailbox byte the page callers set (the library does not read it).
constexpr uint8_t kPageMailboxByte = 3;
constexpr size_t kHeaderRecordSize = VX_SAS_CONFIG_PAGE_DATA + 36;
constexpr size_t kIoUnit1HeaderRecordSize = VX_SAS_CONFIG_PAGE_DATA + 32;
constexpr size_t kPhy1RecordSize = VX_SAS_CONFIG_PAGE_DATA + VX_SAS_PHY_PAGE1_SIZE;
constexpr uint8_t kHeaderPageLength = 4;

// What tells one extended page from another in a request. record() copies all three values into
// the head.
struct PhyPage {
  uint8_t extType;
  uint8_t number;
  uint8_t version;
};
const PhyPage kSasIoUnit0 = {mpi_wire::kMpiExtPageTypeSasIoUnit, 0, 5};
const PhyPage kSasIoUnit1 = {mpi_wire::kMpiExtPageTypeSasIoUnit, 1, 9};
const PhyPage kSasPhy1 = {mpi_wire::kMpiExtPageTypeSasPhy, 1, 1};
const PhyPage kPcieIoUnit0 = {mpi_wire::kMpiExtPageTypePcieIoUnit, 0, 0};

// Builds one request: a zeroed buffer with the head at its start and the page area behind it left
// zero. `size` must be at least sizeof(VX_SAS_CONFIG_PAGE), because the head is copied in whole.
std::vector<uint8_t> record(const PhyPage &id, uint8_t action, size_t size, uint32_t address,
                            uint16_t extLength, bool mpi2) {
  std::vector<uint8_t> r(size, 0);
  VX_SAS_CONFIG_PAGE head;
  std::memset(&head, 0, sizeof head);
  head.action = action;
  head.mpi2_format = mpi2 ? 1 : 0;
  head.ext_page_length = extLength;
  head.ext_page_type = id.extType;
  // reserved_7 begins at byte 7 of the head, so index 13 is byte 20.
  head.reserved_7[20 - 7] = id.version;  // the page version at 20
  // Outside a header request this one-byte field gets just the low byte of the length, 0x23 for
  // 0x0123; ext_page_length carries the full value.
  head.page_length = action == mpi_wire::kMpiConfigActionHeader ? kHeaderPageLength
                                                                : static_cast<uint8_t>(extLength);
  head.page_number = id.number;
  head.page_type = mpi_wire::kMpiPageTypeExtended;
  head.page_address = address;
  std::memcpy(r.data(), &head, sizeof head);
  return r;
}

uint16_t extLengthOf(const std::vector<uint8_t> &r) {
  uint16_t length = 0;
  std::memcpy(&length, r.data() + offsetof(VX_SAS_CONFIG_PAGE, ext_page_length), sizeof length);
  return length;
}

// Header, then the read: the page's bytes and its extended length.
int32_t readWhole(uint32_t type, uint32_t ctrlId, const PhyPage &id, size_t headerSize,
                  uint32_t address, bool headerMpi2, std::vector<uint8_t> *page,
                  uint16_t *extLength, ITPhyData::Step *failed) {
  // The header request goes out with extended length 0, and the reply overwrites that field in the
  // same buffer.
  std::vector<uint8_t> header =
      record(id, mpi_wire::kMpiConfigActionHeader, headerSize, address, 0, headerMpi2);
  int32_t status = itConfigPageRequest(type, ctrlId, &header);
  if (status != 0) {
    *failed = ITPhyData::Step::Header;
    return status;
  }
  *extLength = extLengthOf(header);
  // The extended length counts 4-byte units: a value of 25 asks for 100 page bytes behind the
  // head. The read is marked as MPI2 even when the header request was not.
  std::vector<uint8_t> read = record(id, mpi_wire::kMpiConfigActionReadCurrent,
                                     VX_SAS_CONFIG_PAGE_DATA + 4u * *extLength, address,
                                     *extLength, true);
  status = itConfigPageRequest(type, ctrlId, &read);
  if (status != 0) {
    *failed = ITPhyData::Step::Read;
    return status;
  }
  // The head is cut off, so offsets into *page are offsets into the page itself. On a failed
  // request *page is left alone.
  page->assign(read.begin() + VX_SAS_CONFIG_PAGE_DATA, read.end());
  return 0;
}

}  // namespace

// The vector is request and reply in one: the library works on its bytes through pData, so it must
// already have the full size expected back.
int32_t itConfigPageRequest(uint32_t type, uint32_t ctrlId, std::vector<uint8_t> *rec) {
  TL_DCMD_INPUT_S input;
  std::memset(&input, 0, sizeof input);
  input.dataTransferLength = static_cast<uint32_t>(rec->size());
  input.opcode = VX_DCMD_SAS_CONFIG_PAGE;
  input.args[4] = kPageMailboxByte;
  input.pData = rec->data();
  TL_LIB_CMD_PARAM_S block =
      makeTlBlock(TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, ctrlId, &input, sizeof input);
  block.cmdParam_1b[0] = 1;
  TarnlibItDp *dp = TarnlibItDp::getInstance(type);
  if (dp == nullptr) return kStatusSignedFailure;
  return static_cast<int32_t>(dp->processLibCommand(&block));
}

int32_t ITPhyData::readIoUnitPage0(uint32_t type, uint32_t ctrlId, bool pcie,
                                   std::vector<uint8_t> *page, Step *failed) {
  *failed = Step::None;
  uint16_t extLength = 0;
  return readWhole(type, ctrlId, pcie ? kPcieIoUnit0 : kSasIoUnit0, kHeaderRecordSize, 0, false,
                   page, &extLength, failed);
}

// The write action carries the whole page, so one flag is changed by reading all of it, editing it
// and sending it back. A failed header or read ends the call before anything is written.
int32_t ITPhyData::setPhyState(uint32_t type, uint32_t ctrlId, uint8_t phy, bool enable,
                               Step *failed) {
  *failed = Step::None;
  std::vector<uint8_t> page;
  uint16_t extLength = 0;
  int32_t status = readWhole(type, ctrlId, kSasIoUnit1, kIoUnit1HeaderRecordSize, 0, true, &page,
                             &extLength, failed);
  if (status != 0) return status;
  // A byte index into the page: PHY 0 uses the first entry, PHY 2 lies two entry sizes further on.
  const size_t flags = offsetof(MPI_SAS_IO_UNIT_PAGE1, phyData) +
                       phy * sizeof(MPI_SAS_IO_UNIT1_PHY_DATA) +
                       offsetof(MPI_SAS_IO_UNIT1_PHY_DATA, phyFlags);
  // A PHY the page has no entry for is not written over another field.
  if (flags >= page.size()) {
    *failed = Step::Read;
    return kStatusSignedFailure;
  }
  if (enable) {
    // The flag means disabled, so enabling clears it. With the flag at bit 3, 0x18 becomes 0x10
    // here, and disabling turns 0x10 back into 0x18.
    page[flags] = static_cast<uint8_t>(page[flags] & ~mpi_wire::kMpiSasPhyFlagsPhyDisabled);
  } else {
    page[flags] = static_cast<uint8_t>(page[flags] | mpi_wire::kMpiSasPhyFlagsPhyDisabled);
  }
  // Uses the length the header gave, so the page area has the same size as the page that was read.
  std::vector<uint8_t> write = record(kSasIoUnit1, mpi_wire::kMpiConfigActionWriteCurrent,
                                      VX_SAS_CONFIG_PAGE_DATA + 4u * extLength, 0, extLength, true);
  std::memcpy(write.data() + VX_SAS_CONFIG_PAGE_DATA, page.data(),
              std::min(page.size(), write.size() - VX_SAS_CONFIG_PAGE_DATA));
  status = itConfigPageRequest(type, ctrlId, &write);
  if (status != 0) *failed = Step::Write;
  return status;
}

int32_t ITPhyData::readErrorCounters(uint32_t type, uint32_t ctrlId, uint8_t phy,
                                     uint32_t (&counters)[4]) {
  std::vector<uint8_t> page;
  uint16_t extLength = 0;
  Step failed = Step::None;
  // For this page the PHY number is the page address; the IO unit pages are asked with address 0.
  const int32_t status =
      readWhole(type, ctrlId, kSasPhy1, kPhy1RecordSize, phy, true, &page, &extLength, &failed);
  if (status != 0) return status;
  // Zeroed first, so counters beyond the end of a shorter page read as 0. A failed read returns
  // earlier and leaves `counters` untouched.
  MPI_SAS_PHY_PAGE1 p = {};
  std::memcpy(&p, page.data(), std::min(page.size(), sizeof p));
  counters[0] = p.invalidDwordCount;
  counters[1] = p.runningDisparityErrorCount;
  counters[2] = p.lossDwordSynchCount;
  counters[3] = p.phyResetProblemCount;
  return 0;
}

int32_t ITPhyData::resetPhy(uint32_t type, uint32_t ctrlId, uint8_t phy, bool hard) {
  appLog(AppLogLevel::EVERYTHING, "ITPhyData::resetPhy phy=%d hard=%d", phy, hard ? 1 : 0);
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_RESET_PHY, ctrlId);
  block.cmdParam_1b[0] = hard ? mpi_wire::kMpiIoUnitOpPhyHardReset : mpi_wire::kMpiIoUnitOpPhyLinkReset;
  block.cmdParam_1b[1] = phy;
  TarnlibItDp *dp = TarnlibItDp::getInstance(type);
  if (dp == nullptr) return kStatusSignedFailure;
  return static_cast<int32_t>(dp->processLibCommand(&block));
}

int32_t ITPhyData::phyLoopback(uint32_t type, uint32_t ctrlId, uint8_t duration, json::Array *rows,
                               uint8_t *all12Gbps, bool *noTransport) {
  *noTransport = false;
  // *noTransport separates this -1 from a status of the same value that the library itself
  // answered. *all12Gbps is not changed on this path.
  TarnlibItDp *dp = TarnlibItDp::getInstance(type);
  if (dp == nullptr) {
    *noTransport = true;
    return kStatusSignedFailure;
  }
  uint8_t phys = 0;
  // A failed PHY count does not stop the test. It runs with room for the header alone, and
  // *all12Gbps is cleared because no PHY can be shown to have passed.
  if (ITUtils::getNumPhys(type, ctrlId, &phys) != 0) {
    *all12Gbps = 0;
    phys = 0;
  }
  // Eight PHYs need the header plus eight entries. The same size goes into the buffer's own header
  // and into the transfer length, and the two must stay equal.
  const size_t size = sizeof(VX_PHY_LOOPBACK_HEADER) + size_t{phys} * sizeof(VX_PHY_LOOPBACK_ENTRY);
  std::vector<uint8_t> result(size, 0);
  VX_PHY_LOOPBACK_HEADER header = {};
  header.size = static_cast<uint32_t>(size);
  std::memcpy(result.data(), &header, sizeof header);
  TL_DCMD_INPUT_S input;
  std::memset(&input, 0, sizeof input);
  input.dataTransferLength = static_cast<uint32_t>(size);
  input.opcode = VX_DCMD_CTRL_PHY_LOOPBACK_TEST;
  input.args[4] = kPageMailboxByte;
  input.args[8] = duration;  // the first mailbox byte
  input.pData = result.data();
  TL_LIB_CMD_PARAM_S block =
      makeTlBlock(TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, ctrlId, &input, sizeof input);
  const int32_t status = static_cast<int32_t>(dp->processLibCommand(&block));
  if (status != 0) {
    *all12Gbps = 0;
    return status;
  }
  // The row builder is handed the rate words as a callback; a code the table does not know shows
  // as "N/A".
  appendLoopbackRows(result, phys, rows, all12Gbps, [](uint8_t code) {
    return vxWordOf(kVxLoopbackLinkRateWords, code, "N/A");
  });
  return 0;
}
