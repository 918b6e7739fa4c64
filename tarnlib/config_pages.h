// MPI configuration pages and IOC requests: the page reader with its length cache, the page
// writer, IOC and port facts, IO-unit control and the fixed page readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tarnlib/library.h"
#include "wire/mpi/messages.h"
#include "wire/mpi/pages.h"

namespace tarnlib {

// One configuration-page request. `page` holds dataLen bytes on return (grown when the page
// is longer than the caller asked for).
struct TL_CONFIG_PAGE_REQ_S {
  std::vector<uint8_t> page;
  uint32_t ctrlId = 0;
  uint32_t dataLen = 0;
  MPI_CONFIG_REQUEST request = {};
};

// A request for a page (type, number; an extended type for type 0x0F) at an address.
TL_CONFIG_PAGE_REQ_S pageRequest(uint32_t ctrlId, uint8_t pageType, uint8_t pageNumber,
                                 uint8_t extPageType, uint32_t pageAddress, uint32_t firstLength);

template <typename Copy> TL_STATUS GetConfigPage(TL_CONFIG_PAGE_REQ_S *req, uint8_t action);

// The configuration pages one library entry reads: a command that only reads, the start's
// discovery and a rebuild of a drive cache each ask the adapter for a page (or learn that it
// has none) once, however often their steps read it; a read that fails otherwise is asked
// again by the next, and a page written during the entry has every page read again. It lives on the entry's thread; one opened inside another leaves the
// outer one in charge. `open` false opens none (an entry that may change the adapter).
template <typename Copy> class PageReadScope {
public:
  explicit PageReadScope(bool open = true);
  ~PageReadScope();
  PageReadScope(const PageReadScope &) = delete;
  PageReadScope &operator=(const PageReadScope &) = delete;

private:
  bool opened_ = false;
};
// The scope also holds what the devices answered to queries its entry makes more than once
// (a drive's INQUIRY, asked by the cache walk and again by the records made from it): a
// query's answer of `length` bytes by a key its reader makes, false when none is held or
// outside a scope. Only answers are held (a failed query is asked again); a page written
// has every query asked again.
// What the open scope reads from now on may outlive it (the library's start, having dropped
// everything held, reads anew).
template <typename Copy> void RestartPageReadScope();
// Whether a page-read scope is open on this thread (the thread runs an entry that only reads,
// or a rebuild of a drive cache).
template <typename Copy> bool PageReadScopeOpen();
template <typename Copy> bool ScopedAnswer(const std::vector<uint8_t> &key, uint8_t *buffer, uint32_t length);
template <typename Copy> void HoldScopedAnswer(const std::vector<uint8_t> &key, const uint8_t *buffer, uint32_t length);
template <typename Copy> TL_STATUS GetConfigPageSize(TL_CONFIG_PAGE_REQ_S *req);
template <typename Copy> TL_STATUS WriteConfigPage(TL_CONFIG_PAGE_REQ_S *req, uint8_t action);
template <typename Copy> void setConfigPageSize();
template <typename Copy> TL_STATUS GetIOCFacts(uint32_t ctrlId, MPI_IOC_FACTS_REPLY *facts);
template <typename Copy> TL_STATUS GetPortFacts(uint32_t ctrlId, MPI_PORT_FACTS_REPLY *facts);
template <typename Copy>
TL_STATUS DoIoUnitControlRequestResponse(uint8_t phy, uint32_t ctrlId, uint8_t operation,
                                         MPI_IO_UNIT_CONTROL_REPLY *reply);
template <typename Copy> TL_STATUS SetIOUnitPage1(uint32_t ctrlId, std::vector<uint8_t> *page);

// The fixed readers: the page into *page (read current). The IOC-status error of a failed
// read is 0x4000 | status.
enum class Page {
  IOC0, IOC6, IOUnit0, IOUnit3, IOUnit7, IOUnit8, Man0, Man2, Man4, Man5, Man7, Man9, Man10,
  Man19, SasIOUnit0, SasIOUnit1, SasPhy0, SasPhy1, PcieIOUnit0,
};
template <typename Copy>
TL_STATUS ReadPage(Page which, uint32_t ctrlId, std::vector<uint8_t> *page,
                   uint32_t pageAddress = 0);
// A fixed page that every drive's record reads again (IOC page 6, manufacturing page 10), or
// every enclosure list (manufacturing page 7, the connectors):
// within a scope held with the adapter's drive cache, as the other reads the drives' records
// share (tarnlib/held_reads.h); outside one (the library's own threads) read afresh. A failed
// read is not held.
template <typename Copy> TL_STATUS ReadDrivesPage(Page which, uint32_t ctrlId, std::vector<uint8_t> *page);
// IOC page 6, the adapter's RAID limits, as its record (zero where the page is shorter, all
// zero when the read failed): 0 or the read's status. `drives`: as a drive's record reads it
// (ReadDrivesPage).
template <typename Copy> TL_STATUS ReadIocPage6(uint32_t ctrlId, MPI_IOC_PAGE6 *page, bool drives = false);
template <typename Copy>
TL_STATUS GetSASDevicePage0(uint32_t ctrlId, uint32_t pageAddress, std::vector<uint8_t> *page);

// The configuration-page emulation of the firmware opcode VX_DCMD_SAS_CONFIG_PAGE.
template <typename Copy> TL_STATUS GetSASConfigPageFunc(TL_LIB_CMD_PARAM_S *plcp);

// Whether the IOC facts promise IOC page 6: the integrated-RAID capability with message version
// 0x0105 from header version 0x0D00 on, or any later message version.
bool IsIOCPage6Supported(const MPI_IOC_FACTS_REPLY &facts);
// The metadata (DDF) size of the IR3 copy's volumes, from manufacturing page 4's flags.
uint16_t GetMetadataSize(uint32_t man4Flags);

// Whether a read's status is the adapter's word that it has no such page: of that type, or at
// that address (which is how it ends a walk by next handle).
bool IsNoSuchPage(TL_STATUS status);

// The text of an IOC status (without the 0x4000 marker).
const char *translateIOCStatus(uint32_t iocStatus);

// A page of at least `size` bytes read into a record (the rest zero).
template <typename T> T pageAs(const std::vector<uint8_t> &page) {
  T record{};
  const size_t n = page.size() < sizeof record ? page.size() : sizeof record;
  if (n > 0) std::memcpy(&record, page.data(), n);
  return record;
}

} // namespace tarnlib
