/*
 * Reads and writes the adapters' configuration pages through MPI requests and keeps answers for
 * reuse. A page read is served from the calling thread's open scope, from the held store that
 * outlives scopes, or by the adapter, which is asked for the length first unless the controller's
 * length cache has it. When a scope closes, the pages that only a change of the adapter alters
 * pass to the held store, tied to the change count taken at its opening. A write empties the open
 * scope first. The page emulation command and the named page readers are built on these same
 * calls.
 */
#include "tarnlib/config_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "tarnlib/held_reads.h"
#include "tarnlib/os_layer.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/phy_pages.h"
#include "wire/mpi/raid_action.h"
#include "wire/mpi/raid_pages.h"
#include "wire/vki/ctrl_sas.h"

namespace tarnlib {

namespace {

// Room for the reply frame; sendConfig copies only the leading MPI_CONFIG_REPLY out of it.
constexpr uint32_t kConfigReplySize = 256;
constexpr uint32_t kSenseSize = 256;
constexpr uint32_t kHeaderCopyLimit = 76; // what a request holds from its page header on

// The upper bits of a page type hold the page's attributes, which the adapter fills in with its
// header reply, so the type must be masked before it is compared.
bool isExtended(uint8_t pageType) {
  return (pageType & mpi_wire::kMpiPageTypeMask) == mpi_wire::kMpiPageTypeExtended;
}

// Extended pages share a single page type, so they are filed under their extended type instead.
uint8_t rowOf(const MPI_CONFIG_REQUEST &r) {
  return isExtended(r.pageType) ? r.extPageType : (r.pageType & mpi_wire::kMpiPageTypeMask);
}

// The controller's cell of the page-length cache; null outside its 31 x 16 cells.
template <typename Copy> uint16_t *cacheCell(uint32_t ctrlId, const MPI_CONFIG_REQUEST &r) {
  CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  const uint8_t row = rowOf(r);
  if (ctrl == nullptr || row >= mpi_wire::kMpiPageTypeRows ||
      r.pageNumber >= mpi_wire::kMpiPageLengthCacheNumbers) {
    return nullptr;
  }
  // A cell holds the page's length in bytes; 0 means that it has not been learnt yet.
  return &ctrl->pageLength[row][r.pageNumber];
}

// What a page read of the open scope answered: the request as it stood after the read, the
// status and, on success, the page.
struct ScopedPage {
  TL_STATUS status = TL_SUCCESS;
  MPI_CONFIG_REQUEST request = {};
  // Set for a kept header too, where page stays empty: a length here does not prove that the bytes
  // are present.
  uint32_t dataLen = 0;
  std::vector<uint8_t> page;
};

// A read: the controller, the page's type, number, extended type and address, the action.
using ScopedKey = std::tuple<uint32_t, uint8_t, uint8_t, uint8_t, uint32_t, uint8_t>;

// What one scope has gathered. It is reached only through the pointer of the thread that opened
// it, so its maps need no lock.
struct PageScopeData {
  // The copy's change count when the scope opened: what it read may outlive it while that
  // count stands.
  uint64_t changes = 0;
  std::map<ScopedKey, ScopedPage> pages;
  // The devices' answers to the queries of the scope (ScopedAnswer), by their readers' keys.
  std::map<std::vector<uint8_t>, std::vector<uint8_t>> answers;
};

// Hands out the pointer itself by reference, so the scope's constructor and destructor can set it.
// Each thread has its own, and so has each copy of the library.
template <typename Copy> PageScopeData *&openScope() {
  thread_local PageScopeData *scope = nullptr;
  return scope;
}

ScopedKey scopedKey(const TL_CONFIG_PAGE_REQ_S &req, uint8_t action) {
  const MPI_CONFIG_REQUEST &r = req.request;
  const bool extended = (r.pageType & mpi_wire::kMpiPageTypeMask) == mpi_wire::kMpiPageTypeExtended;
  // The attribute bits are dropped and the extended type of a plain page is set to 0, so requests
  // that differ only in these find the same entry.
  return ScopedKey(req.ctrlId, r.pageType & mpi_wire::kMpiPageTypeMask, r.pageNumber, extended ? r.extPageType : 0,
                   r.pageAddress, action);
}

// An answer the scope keeps: a page, or the adapter's word that it has no such page. A failed
// read is not kept: the next read asks again.
bool keptAnswer(TL_STATUS status) { return status == TL_SUCCESS || IsNoSuchPage(status); }

bool isRaidPage(const ScopedKey &k) {
  return std::get<1>(k) == kMpiPageTypeRaidVolume || std::get<1>(k) == kMpiPageTypeRaidPhysDisk;
}

// The pages a later entry that only reads takes from an earlier one: those that only a
// change of the adapter or of its devices (an event, a command) alters. Not the log, the
// counters and sensors (IO unit pages 3, 7 and 8, SAS phy page 1), nor SAS enclosure page 0,
// which is held with the drive cache (GetHeldSasEnclosurePage0). The RAID volumes' and
// physical disks' pages only while the adapter works on no volume (raidAtRest).
bool outlivesScope(const ScopedKey &k) {
  // The key's places are 0 controller, 1 type, 2 number, 3 extended type, 4 address and 5 action.
  const uint8_t type = std::get<1>(k), number = std::get<2>(k), ext = std::get<3>(k);
  switch (type) {
  case kMpiPageTypeIoUnit: return number <= 1;
  case kMpiPageTypeIoc: case kMpiPageTypeBios: case kMpiPageTypeManufacturing:
  case kMpiPageTypeRaidVolume: case kMpiPageTypeRaidPhysDisk:
    return true;
  case kMpiPageTypeExtended:
    switch (ext) {
    case kMpiExtPageTypeSasIoUnit: case kMpiExtPageTypeSasExpander: case kMpiExtPageTypeSasDevice:
    case kMpiExtPageTypeRaidConfig: case kMpiExtPageTypePcieIoUnit: case kMpiExtPageTypePcieDevice:
      return true;
    case kMpiExtPageTypeSasPhy: return number == 0;
    default: return false;
    }
  default:
    return false;
  }
}

// The held store's key of a page: its type, extended type, number and action, and its address.
uint64_t heldKey(const ScopedKey &k) {
  // Type 0x0F, extended type 0x12, number 0, action 1 and address 0x20000009 give
  // 0x0F12000120000009. The fields do not overlap; the controller is not part of the key because
  // the store takes it separately.
  return uint64_t{std::get<1>(k)} << 56 | uint64_t{std::get<3>(k)} << 48 | uint64_t{std::get<2>(k)} << 40 |
         uint64_t{std::get<5>(k)} << 32 | std::get<4>(k);
}

// A scope's page as the held store keeps it: status, request, length, then the page.
std::vector<uint8_t> heldBytes(const ScopedPage &a) {
  // The layout must stay the same as the one fromHeld reads; the fields are copied one by one, so
  // there is no padding between them.
  std::vector<uint8_t> bytes(sizeof a.status + sizeof a.request + sizeof a.dataLen + a.page.size());
  uint8_t *at = bytes.data();
  std::memcpy(at, &a.status, sizeof a.status);
  std::memcpy(at += sizeof a.status, &a.request, sizeof a.request);
  std::memcpy(at += sizeof a.request, &a.dataLen, sizeof a.dataLen);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!a.page.empty()) std::memcpy(at + sizeof a.dataLen, a.page.data(), a.page.size());
  return bytes;
}

// The key's action of a page's header as the scope keeps it (not a wire action, so that a
// header never stands for a page read).
constexpr uint8_t kHeaderAlone = 0xFF;

// Takes heldBytes' layout apart again. False means that the record cannot be used and the page has
// to be asked for anew.
bool fromHeld(const std::vector<uint8_t> &bytes, ScopedPage *a, bool headerAlone) {
  constexpr size_t head = sizeof a->status + sizeof a->request + sizeof a->dataLen;
  if (bytes.size() < head) return false;
  const uint8_t *at = bytes.data();
  std::memcpy(&a->status, at, sizeof a->status);
  std::memcpy(&a->request, at += sizeof a->status, sizeof a->request);
  std::memcpy(&a->dataLen, at += sizeof a->request, sizeof a->dataLen);
  a->page.assign(bytes.begin() + head, bytes.end());
  // GetConfigPage copies dataLen bytes out of a successful answer, so a page shorter than that is
  // refused here. Failures and kept headers carry no page bytes and pass without this test.
  return a->status != TL_SUCCESS || headerAlone || a->page.size() >= a->dataLen;
}

// The log page grows with the adapter's events: it is always asked.
bool scopeKeeps(const TL_CONFIG_PAGE_REQ_S &req) {
  return !(isExtended(req.request.pageType) && req.request.extPageType == kMpiExtPageTypeLog);
}

// The open scope's answer for the key, or an earlier entry's while nothing may have changed
// the adapter; null when neither has it.
template <typename Copy>
const ScopedPage *scopedPage(PageScopeData *scope, const ScopedKey &key, uint32_t ctrlId) {
  auto it = scope->pages.find(key);
  // The held store is not even asked for pages that change by themselves, such as counters and
  // sensors.
  if (it == scope->pages.end() && outlivesScope(key)) {
    HeldRead<Copy> earlier(ctrlId, HeldKind::ConfigPage, heldKey(key));
    ScopedPage a;
    if (earlier.found() && fromHeld(earlier.bytes(), &a, std::get<5>(key) == kHeaderAlone)) {
      // The earlier answer is copied into the scope: later reads find it there, and the returned
      // pointer stays good until the scope is cleared or closed.
      it = scope->pages.emplace(key, std::move(a)).first;
    }
  }
  return it == scope->pages.end() ? nullptr : &it->second;
}

// For a non-zero status only: its callers test for 0 first, as a masked 0 would come out as the
// bare base code and read as an error.
TL_STATUS iocStatusResult(uint16_t iocStatus) {
  return TL_ERR_IOC_STATUS_BASE | (iocStatus & mpi_wire::kIocStatusMask);
}

// Sends one configuration request. The result tells only whether the exchange worked; whether the
// adapter accepted the request stands in the reply's iocStatus, which the caller must test as
// well.
template <typename Copy>
TL_STATUS sendConfig(TL_CONFIG_PAGE_REQ_S *req, uint8_t action, const void *write,
                     uint32_t writeSize, void *read, uint32_t readSize, MPI_CONFIG_REPLY *reply) {
  // Works on a copy, so the action and function set here do not reach the caller's request, which
  // is kept and reused for the next step.
  MPI_CONFIG_REQUEST frame = req->request;
  frame.action = action;
  frame.function = MPI_FUNCTION_CONFIG;
  frame.vp_id = 0;
  frame.vf_id = 0;
  uint8_t replyBuffer[kConfigReplySize] = {};
  MpiOptions options;
  // Without write data the direction is read, also for a header request that moves no page data at
  // all.
  options.direction = write != nullptr ? mpi_wire::kMpiDirWrite : mpi_wire::kMpiDirRead;
  const TL_STATUS status = mpiExchange<Copy>(req->ctrlId, frame, &replyBuffer, {write, writeSize},
                                             {read, readSize}, options);
  // Copied on failure too; the buffer was zeroed, so a caller never sees stale stack bytes.
  std::memcpy(reply, replyBuffer, sizeof *reply);
  return status;
}

// How ReadPage asks for one page. firstLength is the smallest size the caller gets back, whatever
// length the adapter reports.
struct ReaderRow {
  Page page;
  uint8_t type;
  uint8_t number;
  uint8_t extType;
  uint32_t firstLength;
};

using namespace mpi_wire;

// A page must be listed here to be readable through ReadPage. The extended type is 0 for the plain
// pages, and firstLength is in bytes.
constexpr ReaderRow kReaders[] = {
    {Page::IOC0, kMpiPageTypeIoc, 0, 0, 28},
    {Page::IOC6, kMpiPageTypeIoc, 6, 0, 60},
    {Page::IOUnit0, kMpiPageTypeIoUnit, 0, 0, 20},
    {Page::IOUnit3, kMpiPageTypeIoUnit, 3, 0, 10},
    {Page::IOUnit7, kMpiPageTypeIoUnit, 7, 0, 40},
    {Page::IOUnit8, kMpiPageTypeIoUnit, 8, 0, 40},
    {Page::Man0, kMpiPageTypeManufacturing, 0, 0, 76},
    {Page::Man2, kMpiPageTypeManufacturing, 2, 0, 12},
    {Page::Man4, kMpiPageTypeManufacturing, 4, 0, 108},
    {Page::Man5, kMpiPageTypeManufacturing, 5, 0, 32},
    {Page::Man7, kMpiPageTypeManufacturing, 7, 0, 64},
    {Page::Man9, kMpiPageTypeManufacturing, 9, 0, 356},
    {Page::Man10, kMpiPageTypeManufacturing, 10, 0, 104},
    {Page::Man19, kMpiPageTypeManufacturing, 19, 0, 48},
    {Page::SasIOUnit0, kMpiPageTypeExtended, 0, kMpiExtPageTypeSasIoUnit, 36},
    {Page::SasIOUnit1, kMpiPageTypeExtended, 1, kMpiExtPageTypeSasIoUnit, 32},
    {Page::SasPhy0, kMpiPageTypeExtended, 0, kMpiExtPageTypeSasPhy, 32},
    {Page::SasPhy1, kMpiPageTypeExtended, 1, kMpiExtPageTypeSasPhy, 28},
    {Page::PcieIOUnit0, kMpiPageTypeExtended, 0, kMpiExtPageTypePcieIoUnit, 36},
};

} // namespace

// dataLen starts as the caller's guess and is replaced by the real length once the header or the
// length cache supplies it. Callers that ask for the header next pass 0.
TL_CONFIG_PAGE_REQ_S pageRequest(uint32_t ctrlId, uint8_t pageType, uint8_t pageNumber,
                                 uint8_t extPageType, uint32_t pageAddress, uint32_t firstLength) {
  TL_CONFIG_PAGE_REQ_S req;
  req.ctrlId = ctrlId;
  req.request.pageType = pageType;
  req.request.pageNumber = pageNumber;
  req.request.extPageType = extPageType;
  req.request.pageAddress = pageAddress;
  req.dataLen = firstLength;
  req.page.assign(firstLength, 0);
  return req;
}

namespace {

// Whether the adapter answers that its firmware is not ready. An adapter that is not ready may
// come back otherwise: nothing held stands.
template <typename Copy> bool notReadyAnswer(const MPI_CONFIG_REPLY &reply) {
  // An invalid-action status by itself is an ordinary refusal; only together with this log info
  // does it mean that the firmware is not ready.
  const bool notReady = (reply.iocStatus & kIocStatusMask) == MPI_IOCSTATUS_CONFIG_INVALID_ACTION &&
                        (reply.iocLogInfo & kLogInfoNotReadyMask) == kLogInfoNotReady;
  if (notReady) NoteAdaptersChanged<Copy>();
  return notReady;
}

// Asks for the page's header and writes it into the request, which the read or write that follows
// sends along. On failure the request stays as it was.
template <typename Copy> TL_STATUS askPageSize(TL_CONFIG_PAGE_REQ_S *req) {
  MPI_CONFIG_REPLY reply = {};
  const TL_STATUS status = sendConfig<Copy>(req, kMpiConfigActionHeader, nullptr, 0, nullptr, 0,
                                            &reply);
  if (status != TL_SUCCESS) return status;
  if ((reply.iocStatus & kIocStatusMask) != 0) {
    TLDebugLog<Copy>(kLogError, "%s: Error: maskedIOCStatus = 0x%x", "GetConfigPageSize",
                     reply.iocStatus & kIocStatusMask);
    // Called for its side effect: a not-ready answer makes the held pages void. The result is not
    // needed, as the status is returned either way.
    notReadyAnswer<Copy>(reply);
    return iocStatusResult(reply.iocStatus);
  }
  req->request.pageVersion = reply.pageVersion;
  req->request.pageLength = reply.pageLength;
  req->request.pageNumber = reply.pageNumber;
  // From here on the type carries the attribute bits, which SetIOUnitPage1 uses to decide whether
  // the page may be written.
  req->request.pageType = reply.pageType;
  // Lengths on the wire count 4-byte words: an extPageLength of 9 means 36 bytes. A plain page's
  // length stands in the other field.
  if (isExtended(reply.pageType)) {
    req->request.extPageLength = reply.extPageLength;
    req->dataLen = 4u * reply.extPageLength;
  } else {
    req->dataLen = 4u * reply.pageLength;
  }
  return TL_SUCCESS;
}

} // namespace

// Fills in the request's header fields and sets dataLen to the page's length in bytes. A kept "no
// such page" answer is returned like a fresh one, with its status.
template <typename Copy> TL_STATUS GetConfigPageSize(TL_CONFIG_PAGE_REQ_S *req) {
  // A page's header is asked once by the reads of a scope, as its page is.
  PageScopeData *scope = scopeKeeps(*req) ? openScope<Copy>() : nullptr;
  // Built before the adapter is asked, because its reply overwrites the type and number in the
  // request.
  const ScopedKey key = scopedKey(*req, kHeaderAlone);
  if (scope != nullptr) {
    if (const ScopedPage *a = scopedPage<Copy>(scope, key, req->ctrlId)) {
      req->request = a->request;
      req->dataLen = a->dataLen;
      return a->status;
    }
  }
  const TL_STATUS status = askPageSize<Copy>(req);
  if (!keptAnswer(status)) NoteFailedRead<Copy>();
  if (scope != nullptr && keptAnswer(status)) {
    // The page bytes stay empty; the header's own action in the key keeps this entry from being
    // served as a page.
    ScopedPage &a = scope->pages[key];
    a.status = status;
    a.request = req->request;
    a.dataLen = req->dataLen;
  }
  return status;
}

template <typename Copy> PageReadScope<Copy>::PageReadScope(bool open) {
  // A scope inside another opens nothing and so closes nothing: the outermost one owns the data
  // until it ends.
  if (!open || openScope<Copy>() != nullptr) return;
  // If there is no memory the scope stays closed, and reads go to the adapter one by one as they
  // would without it.
  openScope<Copy>() = new (std::nothrow) PageScopeData;
  opened_ = openScope<Copy>() != nullptr;
  // Taken before the first read, so that a change during the scope makes the count differ when the
  // pages are handed on.
  if (opened_) openScope<Copy>()->changes = HeldChangeCount<Copy>();
}

namespace {

// Whether the RAID pages the scope read of the controller may serve later entries: it read a
// volume's page 0, and no volume or physical disk it read is being initialised, resynchronised,
// expanded, checked or rebuilt (work whose states and progress move with no event, which only
// a command or an event starts).
bool raidAtRest(const PageScopeData &scope, uint32_t ctrlId) {
  constexpr uint32_t kWorking = kMpiRaidVolFlagResyncInProgress | kMpiRaidVolFlagBackgroundInit |
                                kMpiRaidVolFlagCapacityExpansion | kMpiRaidVolFlagConsistencyCheck;
  // Stays false if no volume page was read: nothing then shows that the adapter is idle, and the
  // RAID pages are not passed on.
  bool volumeRead = false;
  for (const auto &entry : scope.pages) {
    const ScopedKey &k = entry.first;
    const ScopedPage &a = entry.second;
    // Looks only at page 0 of this controller's volumes and disks, and only where the page itself
    // was read: a failed read or a header alone has no state to judge.
    if (std::get<0>(k) != ctrlId || !isRaidPage(k) || std::get<2>(k) != 0 || a.status != TL_SUCCESS ||
        std::get<5>(k) == kHeaderAlone) {
      continue;
    }
    if (std::get<1>(k) == kMpiPageTypeRaidVolume) {
      MPI_RAID_VOLUME_PAGE0 volume = {};
      // Too short to hold the state and the flags: the volume cannot be shown to be idle, so it
      // counts as working.
      if (a.page.size() < offsetof(MPI_RAID_VOLUME_PAGE0, volumeSettings)) return false;
      // The adapter's page may be shorter or longer than the structure; what is missing stays
      // zero.
      std::memcpy(&volume, a.page.data(), std::min(a.page.size(), sizeof volume));
      if ((volume.volumeStatusFlags & kWorking) != 0 || volume.volumeState == kMpiRaidVolStateInitializing) {
        return false;
      }
      volumeRead = true;
    } else {
      MPI_RAID_PHYS_DISK_PAGE0 disk = {};
      if (a.page.size() <= offsetof(MPI_RAID_PHYS_DISK_PAGE0, physDiskState)) return false;
      std::memcpy(&disk, a.page.data(), std::min(a.page.size(), sizeof disk));
      if (disk.physDiskState == kMpiRaidPdStateRebuilding) return false;
    }
  }
  return volumeRead;
}

} // namespace

// Closes the scope and offers its lasting pages to the held store. Only the object that opened the
// scope does so; an inner one returns at once.
template <typename Copy> PageReadScope<Copy>::~PageReadScope() {
  if (!opened_) return;
  PageScopeData *scope = openScope<Copy>();
  // The thread counts as having no scope before the hand-over starts, and the data is reached
  // through the local pointer alone.
  openScope<Copy>() = nullptr;
  // What the entry read serves the entries after it, unless an adapter may have changed
  // meanwhile (a page read during a change may hold either side of it).
  try {
    // One verdict per controller, since raidAtRest goes through all pages of the scope each time
    // it is called.
    std::map<uint32_t, bool> atRest;
    for (const auto &entry : scope->pages) {
      if (!outlivesScope(entry.first)) continue;
      if (isRaidPage(entry.first)) {
        const uint32_t ctrlId = std::get<0>(entry.first);
        auto rest = atRest.find(ctrlId);
        if (rest == atRest.end()) rest = atRest.emplace(ctrlId, raidAtRest(*scope, ctrlId)).first;
        if (!rest->second) continue;
      }
      const std::vector<uint8_t> bytes = heldBytes(entry.second);
      // Passes the count from the opening, not the present one, so the store can tell whether a
      // change came in between.
      HoldReadSince<Copy>(std::get<0>(entry.first), HeldKind::ConfigPage, heldKey(entry.first), bytes.data(),
                          bytes.size(), scope->changes);
    }
  } catch (const std::bad_alloc &) {
    // Not held: the next entry asks the adapter.
  }
  // Reached after a failed allocation too, as the exception ends above; leaving a destructor with
  // it would end the process.
  delete scope;
}

template <typename Copy> bool PageReadScopeOpen() { return openScope<Copy>() != nullptr; }

// Moves the scope's change count up to now and keeps its pages, which from then on count as read
// after that change. It suits a caller that knows its earlier reads still hold; without an open
// scope it does nothing.
template <typename Copy> void RestartPageReadScope() {
  if (PageScopeData *scope = openScope<Copy>()) scope->changes = HeldChangeCount<Copy>();
}

template <typename Copy> bool ScopedAnswer(const std::vector<uint8_t> &key, uint8_t *buffer, uint32_t length) {
  PageScopeData *scope = openScope<Copy>();
  if (scope == nullptr) return false;
  const auto it = scope->answers.find(key);
  // The length has to match exactly: an answer of 64 bytes does not serve a query for 32, which
  // goes to the device instead.
  if (it == scope->answers.end() || it->second.size() != length) return false;
  if (length > 0) std::memcpy(buffer, it->second.data(), length);
  return true;
}

template <typename Copy> void HoldScopedAnswer(const std::vector<uint8_t> &key, const uint8_t *buffer, uint32_t length) {
  PageScopeData *scope = openScope<Copy>();
  if (scope == nullptr) return;
  try {
    // A newer answer under the same key replaces the older one, also when its length differs.
    scope->answers[key].assign(buffer, buffer + length);
  } catch (const std::bad_alloc &) {
    // The lookup may already have added an empty entry before the copy failed; left in place, it
    // would answer a query of length 0.
    scope->answers.erase(key); // not held: the next query asks the device
  }
}

namespace {

template <typename Copy> TL_STATUS readConfigPage(TL_CONFIG_PAGE_REQ_S *req, uint8_t action);

} // namespace

// Reads a page into req->page, from the open scope if it can. On return req->dataLen is the page's
// length, while the vector may be longer than that.
template <typename Copy> TL_STATUS GetConfigPage(TL_CONFIG_PAGE_REQ_S *req, uint8_t action) {
  PageScopeData *scope = openScope<Copy>();
  // Taken before the read, which rewrites the request: an entry stored under the changed fields
  // would not be found by the next identical request.
  const ScopedKey key = scopedKey(*req, action);
  // The log page grows with the adapter's events: it is always asked.
  const bool held = scope != nullptr && scopeKeeps(*req);
  if (held) {
    if (const ScopedPage *found = scopedPage<Copy>(scope, key, req->ctrlId)) {
      const ScopedPage &a = *found;
      req->request = a.request;
      req->dataLen = a.dataLen;
      if (a.status == TL_SUCCESS) {
        // The caller's buffer is grown when needed but never cut, just as a read from the adapter
        // leaves it.
        if (req->page.size() < a.dataLen) req->page.resize(a.dataLen, 0);
        std::memcpy(req->page.data(), a.page.data(), a.dataLen);
      }
      // A kept "no such page" ends here too, with the caller's page bytes left alone.
      return a.status;
    }
  }
  const TL_STATUS status = readConfigPage<Copy>(req, action);
  if (!keptAnswer(status)) NoteFailedRead<Copy>();
  if (held && keptAnswer(status)) {
    // The request is stored as the read left it, with lengths filled in, so a caller served from
    // the scope sees the same fields as the first one.
    ScopedPage &a = scope->pages[key];
    a.status = status;
    a.request = req->request;
    a.dataLen = req->dataLen;
    // Stores only the page's own bytes: with a 28-byte buffer and a 20-byte page, 20 bytes are
    // kept.
    if (status == TL_SUCCESS) a.page.assign(req->page.begin(), req->page.begin() + std::min<size_t>(req->dataLen, req->page.size()));
  }
  return status;
}

namespace {

// The read that goes to the adapter: the length comes from the controller's cache or a header
// request, then the page is read. GetConfigPage puts the scope in front of it.
template <typename Copy> TL_STATUS readConfigPage(TL_CONFIG_PAGE_REQ_S *req, uint8_t action) {
  // Write actions are turned away before anything is sent; they belong to WriteConfigPage.
  if (action != kMpiConfigActionHeader && action != kMpiConfigActionReadCurrent &&
      action != kMpiConfigActionReadDefault && action != kMpiConfigActionReadNvram) {
    TLDebugLog<Copy>(kLogError, "GetConfigPage: Invalid Action requested (0x%x) \n", action);
    return TL_ERR_INVALID_PARAM;
  }
  // Given back only if the buffer cannot be allocated, when the page's real length would mislead
  // the caller.
  const uint32_t callerLen = req->dataLen;
  uint16_t *cell = cacheCell<Copy>(req->ctrlId, req->request);
  // The log page grows, so a length learnt earlier could cut off its newer entries; it is asked
  // for each time.
  const bool logPage = isExtended(req->request.pageType) &&
                       req->request.extPageType == kMpiExtPageTypeLog &&
                       req->request.pageNumber == 0;
  if (cell != nullptr && *cell != 0 && !logPage) {
    if (isExtended(req->request.pageType)) {
      // The cache holds bytes and the request wants 4-byte words: 36 becomes 9. This saves the
      // header request, so the other header fields keep the caller's values.
      req->request.extPageLength = static_cast<uint16_t>(*cell / 4);
    } else {
      req->request.pageLength = static_cast<uint8_t>(*cell / 4);
    }
    req->dataLen = *cell;
  } else {
    const TL_STATUS status = GetConfigPageSize<Copy>(req);
    if (status != TL_SUCCESS) return status;
    // An extended page can be up to 65535 words, 262140 bytes, which a 16-bit cell cannot hold.
    // Such a length is not cached and is asked for again next time.
    if (cell != nullptr && req->dataLen <= UINT16_MAX) *cell = static_cast<uint16_t>(req->dataLen);
  }
  // The page arrives in a buffer of its own, so the caller's bytes stay untouched unless the read
  // succeeds.
  std::vector<uint8_t> data;
  try {
    data.assign(req->dataLen, 0);
  } catch (const std::bad_alloc &) {
    req->dataLen = callerLen;
    TLDebugLog<Copy>(kLogError, "GetConfigPage: Memory alloc failed\n");
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  MPI_CONFIG_REPLY reply = {};
  TL_STATUS status = sendConfig<Copy>(req, action, nullptr, 0, data.data(), req->dataLen, &reply);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError,
                     "GetConfigPage: SendMpiIoctl failed with rval = %d and errno = %d\n", status,
                     0);
    return status;
  }
  const uint16_t iocStatus = reply.iocStatus & kIocStatusMask;
  if (iocStatus != 0) {
    status = iocStatusResult(iocStatus);
    // The answer is examined before the copy's switch: a not-ready adapter voids the held pages in
    // each copy, while only some of them report the status of its own.
    if (notReadyAnswer<Copy>(reply) && Copy::kNotReadyStatus) status = TL_STATUS_IOC_NOT_READY;
  } else {
    if (req->page.size() < req->dataLen) req->page.resize(req->dataLen, 0);
    if (req->dataLen > 0) std::memcpy(req->page.data(), data.data(), req->dataLen);
  }
  TLDebugLog<Copy>(status == TL_SUCCESS ? kLogDetail : kLogError,
                   status == TL_SUCCESS
                       ? "GetConfigPage: Successfully obtained configuration page: pageType %d, "
                         "pageNumber %d, dataLen %d, rval 0x%X\n"
                       : "GetConfigPage: Failed to get configuration page: pageType %d, "
                         "pageNumber %d, dataLen %d, rval 0x%X\n",
                   req->request.pageType, req->request.pageNumber, req->dataLen, status);
  return status;
}

} // namespace

// Writes the bytes of req->page, at most dataLen of them. Neither the exchange's nor the adapter's
// refusal brings the emptied scope back, so the following reads ask again.
template <typename Copy> TL_STATUS WriteConfigPage(TL_CONFIG_PAGE_REQ_S *req, uint8_t action) {
  // A write may change any page the entry read.
  if (PageScopeData *scope = openScope<Copy>()) {
    scope->pages.clear();
    scope->answers.clear();
  }
  // A dataLen beyond the vector's end is cut to what is there: 64 with 40 bytes in the page sends
  // 40.
  const uint32_t length = std::min<uint32_t>(req->dataLen, static_cast<uint32_t>(req->page.size()));
  if (Copy::kWriteConfigAsksHeader) {
    // The header request sets dataLen to the page's full length; the caller's own value is put
    // back after it.
    const uint32_t keep = req->dataLen;
    const TL_STATUS status = GetConfigPageSize<Copy>(req);
    if (status != TL_SUCCESS) return status;
    req->dataLen = keep;
  }
  MPI_CONFIG_REPLY reply = {};
  const TL_STATUS status =
      sendConfig<Copy>(req, action, req->page.data(), length, nullptr, 0, &reply);
  if (status != TL_SUCCESS) return status;
  if ((reply.iocStatus & kIocStatusMask) != 0) {
    const TL_STATUS result = iocStatusResult(reply.iocStatus);
    TLDebugLog<Copy>(kLogError, Copy::kWriteConfigFailedLog, "WriteConfigPage", req->request.pageType,
                     req->request.pageNumber, length, result);
    return result;
  }
  return TL_SUCCESS;
}

// Fills the table that legacyConfigPage takes its sizes from, so it has to run before that command
// is served. A size of 0 there marks a page that cannot be asked for.
template <typename Copy> void setConfigPageSize() {
  CTLLibrary &lib = library<Copy>();
  for (uint32_t type = 0; type < kMpiPageTypeRows; ++type) {
    for (uint32_t number = 0; number < kMpiPageSizeTableNumbers; ++number) {
      lib.pageSizeTable[type][number] = mpiKnownPageSize(type, number);
    }
  }
}

// If the exchange fails, facts is left alone; if the adapter refuses the request, facts holds its
// reply but the result is an error.
template <typename Copy> TL_STATUS GetIOCFacts(uint32_t ctrlId, MPI_IOC_FACTS_REPLY *facts) {
  MPI_IOC_FACTS_REQUEST request = {};
  request.function = MPI_FUNCTION_IOC_FACTS;
  MPI_IOC_FACTS_REPLY reply = {};
  uint8_t sense[kSenseSize] = {};
  MpiOptions options;
  // The sense buffer lives on this stack frame and is only lent for the exchange; its contents are
  // not looked at.
  if (Copy::kIocFactsTakeSense) options.sense = {sense, sizeof sense};
  const TL_STATUS status = mpiExchange<Copy>(ctrlId, request, &reply, {}, {}, options);
  if (status != TL_SUCCESS) return status;
  *facts = reply;
  // A refused request has no facts to offer.
  if ((reply.iocStatus & kIocStatusMask) != 0) return iocStatusResult(reply.iocStatus);
  if (Copy::kDumpsIocPages) {
    const char stars[] = "**********************************************************";
    TLDebugLog<Copy>(kLogMpiDump, "%s", stars);
    TLDebugLog<Copy>(kLogMpiDump, "*  IOC Facts Reply - MPI Adapter 0x%x", ctrlId);
    TLDebugLog<Copy>(kLogMpiDump, "%s", stars);
    TLDebugLog<Copy>(kLogMpiDump, "\tFW Version          - 0x%x", reply.fwVersion);
    TLDebugLog<Copy>(kLogMpiDump, "\tIOCRequestFrameSize - 0x%x", reply.iocRequestFrameSize);
    TLDebugLog<Copy>(kLogMpiDump, "\tIOCMaxChainSegmentSize - 0x%x",
                     reply.iocMaxChainSegmentSize);
    TLDebugLog<Copy>(kLogMpiDump, "\tMaxInitiators       - 0x%x", reply.maxInitiators);
    TLDebugLog<Copy>(kLogMpiDump, "\tMaxTargets          - 0x%x", reply.maxTargets);
    TLDebugLog<Copy>(kLogMpiDump, "\tMaxSasExpanders     - 0x%x", reply.maxSasExpanders);
    TLDebugLog<Copy>(kLogMpiDump, "\tMaxEnclosures       - 0x%x", reply.maxEnclosures);
    TLDebugLog<Copy>(kLogMpiDump, "\tHighPriorityCredit  - 0x%x", reply.highPriorityCredit);
    TLDebugLog<Copy>(kLogMpiDump, "\tReplyFrameSize      - 0x%x", reply.replyFrameSize);
    TLDebugLog<Copy>(kLogMpiDump, "\tMaxDevHandle        - 0x%x", reply.maxDevHandle);
    TLDebugLog<Copy>(kLogMpiDump, "\tMaxPersistentEntries - 0x%x", reply.maxPersistentEntries);
  }
  return TL_SUCCESS;
}

// The result covers the exchange alone. The adapter's own status stays in the reply for the caller
// to examine.
template <typename Copy> TL_STATUS GetPortFacts(uint32_t ctrlId, MPI_PORT_FACTS_REPLY *facts) {
  MPI_PORT_FACTS_REQUEST request = {};
  request.function = MPI_FUNCTION_PORT_FACTS;
  return mpiExchange<Copy>(ctrlId, request, facts);
}

// For an operation that names no PHY the phy argument is ignored and 0 is sent. The adapter's
// status is left in the reply, as with GetPortFacts.
template <typename Copy>
TL_STATUS DoIoUnitControlRequestResponse(uint8_t phy, uint32_t ctrlId, uint8_t operation,
                                         MPI_IO_UNIT_CONTROL_REPLY *reply) {
  MPI_IO_UNIT_CONTROL_REQUEST request = {};
  request.operation = operation;
  request.function = MPI_FUNCTION_IO_UNIT_CONTROL;
  // The PHY operations name their PHY: clear its error log, reset its link.
  if (operation == kMpiIoUnitOpClearPhyErrorLog || operation == kMpiIoUnitOpPhyLinkReset ||
      operation == kMpiIoUnitOpPhyHardReset) {
    request.phyNum = phy;
  }
  uint8_t sense[kSenseSize] = {};
  MpiOptions options;
  options.sense = {sense, sizeof sense};
  return mpiExchange<Copy>(ctrlId, request, reply, {}, {}, options);
}

// Completes the caller's page in place and writes it as the current page. A page whose attributes
// do not allow a change is not written, and the result is then still the header request's success.
template <typename Copy> TL_STATUS SetIOUnitPage1(uint32_t ctrlId, std::vector<uint8_t> *page) {
  // Must come before the two references below: growing the vector may move its bytes and leave
  // them dangling.
  if (page->size() < sizeof(MPI_SAS_IO_UNIT_PAGE1)) page->resize(sizeof(MPI_SAS_IO_UNIT_PAGE1), 0);
  uint8_t &reportDelay = (*page)[offsetof(MPI_SAS_IO_UNIT_PAGE1, reportDeviceMissingDelay)];
  uint8_t &ioDelay = (*page)[offsetof(MPI_SAS_IO_UNIT_PAGE1, ioDeviceMissingDelay)];
  // A delay of 0 stands for not set and gets a default, 60 for reporting and 8 for IO; other
  // values are kept.
  if (reportDelay == 0) reportDelay = 60;
  if (ioDelay == 0) ioDelay = 8;
  TLDebugLog<Copy>(kLogInfo, "SetIOUnitPage1: ReportDeviceMissingDelay: %d IODeviceMissingDelay: %d\n",
                   reportDelay, ioDelay);
  // The first length is 0 because only the header is wanted, for its attributes and the page's
  // present length.
  TL_CONFIG_PAGE_REQ_S req =
      pageRequest(ctrlId, kMpiPageTypeExtended, 1, kMpiExtPageTypeSasIoUnit, 0, 0);
  TL_STATUS status = GetConfigPageSize<Copy>(&req);
  if (status == TL_SUCCESS) {
    const uint8_t attributes = req.request.pageType & kMpiPageAttrMask;
    if (attributes == kMpiPageAttrChangeable || attributes == kMpiPageAttrPersistent) {
      const uint16_t extLength = req.request.extPageLength;
      // Copied as bytes, since a vector of bytes gives no promise of alignment for a 16-bit store.
      std::memcpy(&(*page)[offsetof(MPI_CONFIG_EXTENDED_PAGE_HEADER, extPageLength)], &extLength, 2);
      (*page)[offsetof(MPI_CONFIG_EXTENDED_PAGE_HEADER, extPageType)] = kMpiExtPageTypeSasIoUnit;
      req.page.assign(page->begin(), page->begin() + sizeof(MPI_SAS_IO_UNIT_PAGE1));
      req.dataLen = sizeof(MPI_SAS_IO_UNIT_PAGE1);
      status = WriteConfigPage<Copy>(&req, kMpiConfigActionWriteCurrent);
    }
  }
  TLDebugLog<Copy>(kLogInfo, "SetIOUnitPage1: rval: 0x%X\n", status);
  return status;
}

// Outside a scope this is a plain read that neither uses nor fills the held store. Inside one, the
// page is shared with later entries under its own kind of key.
template <typename Copy> TL_STATUS ReadDrivesPage(Page which, uint32_t ctrlId, std::vector<uint8_t> *page) {
  if (!PageReadScopeOpen<Copy>()) return ReadPage<Copy>(which, ctrlId, page);
  HeldRead<Copy> held(ctrlId, HeldKind::DrivesPage, static_cast<uint64_t>(which));
  if (held.found()) {
    *page = held.bytes();
    return TL_SUCCESS;
  }
  const TL_STATUS status = ReadPage<Copy>(which, ctrlId, page);
  // Only a good page is held; after a failure the next caller asks the adapter again.
  if (status == TL_SUCCESS) held.hold(page->data(), page->size());
  return status;
}

// Test the status before using the page: after a failure it is built from an empty read. With
// drives set, the page may come from the held store.
template <typename Copy> TL_STATUS ReadIocPage6(uint32_t ctrlId, MPI_IOC_PAGE6 *page, bool drives) {
  std::vector<uint8_t> raw;
  const TL_STATUS status = drives ? ReadDrivesPage<Copy>(Page::IOC6, ctrlId, &raw)
                                  : ReadPage<Copy>(Page::IOC6, ctrlId, &raw);
  *page = pageAs<MPI_IOC_PAGE6>(raw);
  return status;
}

// Reads the current values of a listed page. On failure the caller's vector is left unchanged; on
// success it has at least the table's firstLength bytes.
template <typename Copy>
TL_STATUS ReadPage(Page which, uint32_t ctrlId, std::vector<uint8_t> *page, uint32_t pageAddress) {
  const ReaderRow *row = nullptr;
  for (const ReaderRow &r : kReaders) {
    if (r.page == which) row = &r;
  }
  if (row == nullptr) return TL_ERR_INVALID_PARAM;
  // The adapter is not asked for this page unless its facts, read earlier into the controller, say
  // that it has it.
  if (which == Page::IOC6) {
    const CTLController *ctrl = GetCtrl<Copy>(ctrlId);
    if (ctrl == nullptr) {
      TLDebugLog<Copy>(kLogError, "GetIOCPage6: pCtrl is NULL, ctrlId %d\n", ctrlId);
      return TL_ERR_INVALID_CTRL;
    }
    if (!IsIOCPage6Supported(ctrl->iocFacts)) return TL_ERR_INVALID_CONFIG_PAGE;
  }
  TL_CONFIG_PAGE_REQ_S req =
      pageRequest(ctrlId, row->type, row->number, row->extType, pageAddress, row->firstLength);
  const TL_STATUS status = GetConfigPage<Copy>(&req, kMpiConfigActionReadCurrent);
  if (status != TL_SUCCESS) return status;
  // Pads with zeros so that callers may read the fixed fields without a length test: a 20-byte IOC
  // page 0 comes back as 28 bytes, a 40-byte one stays 40.
  req.page.resize(std::max<size_t>(req.dataLen, row->firstLength), 0);
  *page = std::move(req.page);
  if (Copy::kDumpsIocPages && which == Page::IOC0) {
    const MPI_IOC_PAGE0 p0 = pageAs<MPI_IOC_PAGE0>(*page);
    TLDebugLog<Copy>(kLogMpiDump,
                     "GetIOCPage0: VendorID 0x%x DeviceID 0x%x RevisionID 0x%x ClassCode 0x%x "
                     "SubsystemVendorID 0x%x SubsystemID 0x%x",
                     p0.vendorId, p0.deviceId, p0.revisionId, p0.classCode, p0.subsystemVendorId,
                     p0.subsystemId);
  }
  // Byte 12 exists in both pages, since their rows guarantee 36 bytes.
  if (Copy::kDumpsIocPages && (which == Page::SasIOUnit0 || which == Page::PcieIOUnit0)) {
    TLDebugLog<Copy>(kLogMpiDump, "%s: NumPhys %d",
                     which == Page::SasIOUnit0 ? "GetSasIOUnitPage0" : "GetPcieIOUnitPage0",
                     (*page)[12]);
  }
  return TL_SUCCESS;
}

// The page address selects the device. It is part of the scope's key, so the pages of different
// devices do not mix.
template <typename Copy>
TL_STATUS GetSASDevicePage0(uint32_t ctrlId, uint32_t pageAddress, std::vector<uint8_t> *page) {
  TL_CONFIG_PAGE_REQ_S req = pageRequest(ctrlId, kMpiPageTypeExtended, 0,
                                         kMpiExtPageTypeSasDevice, pageAddress,
                                         sizeof(MPI_SAS_DEVICE_PAGE0));
  const TL_STATUS status = GetConfigPage<Copy>(&req, kMpiConfigActionReadCurrent);
  if (status != TL_SUCCESS) return status;
  // As in ReadPage, a shorter page is filled with zeros up to the structure's size and a longer
  // one keeps its tail.
  req.page.resize(std::max<size_t>(req.dataLen, sizeof(MPI_SAS_DEVICE_PAGE0)), 0);
  *page = std::move(req.page);
  return TL_SUCCESS;
}

namespace {

// The record of the page emulation, and the room for page data behind its header.
struct EmulatedPage {
  VX_SAS_CONFIG_PAGE *record;
  uint8_t *data;
  // Bytes of the caller's buffer behind the record's header, the upper limit for what is copied in
  // or out.
  uint32_t room;
};

// The IR3 copy's older form: the page's size from the static table.
template <typename Copy>
TL_STATUS legacyConfigPage(uint32_t ctrlId, const TL_DCMD_INPUT_S &input) {
  // The older form reads the current page only; the record's action field is not consulted.
  if (input.pData == nullptr) {
    TLDebugLog<Copy>(kLogError, "GetSASConfigPageFunc: Input parameter to the command was invalid.");
    return TL_ERR_INVALID_PARAM;
  }
  // The record's fields may be read only after this test.
  if (input.dataTransferLength < 32) return TL_ERR_INCORRECT_DATA_SIZE;
  auto *record = static_cast<VX_SAS_CONFIG_PAGE *>(input.pData);
  const uint8_t type = record->page_type & kMpiPageTypeMask;
  const uint8_t row = type == kMpiPageTypeExtended ? record->ext_page_type : type;
  // Both indices are bounded before the table is used; a page outside it gets size 0 and is
  // refused just like one without a known size.
  const uint32_t size = row < kMpiPageTypeRows && record->page_number < kMpiPageSizeTableNumbers
                            ? library<Copy>().pageSizeTable[row][record->page_number]
                            : 0;
  if (size == 0) {
    TLDebugLog<Copy>(kLogError,
                     "GetSASConfigPageFunc: Invalid configuration page requested. Page type = %x, "
                     "Ext Page type = %x, Page number = %x",
                     record->page_type, record->ext_page_type, record->page_number);
    return TL_ERR_INVALID_CONFIG_PAGE;
  }
  // A first check with the size from the table, before the adapter is troubled.
  if (size > input.dataTransferLength) {
    TLDebugLog<Copy>(kLogError, "GetSASConfigPageFunc: Insufficient data size");
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  TL_CONFIG_PAGE_REQ_S req = pageRequest(ctrlId, record->page_type, record->page_number,
                                         record->ext_page_type, record->page_address, size);
  const TL_STATUS status = GetConfigPage<Copy>(&req, kMpiConfigActionReadCurrent);
  if (status != TL_SUCCESS) return status;
  const uint32_t room = input.dataTransferLength - VX_SAS_CONFIG_PAGE_DATA;
  // dataLen is now the adapter's own length, which may differ from the table's, so it is tested
  // once more, this time against the room behind the header.
  if (req.dataLen > room) {
    TLDebugLog<Copy>(kLogError, "GetSASConfigPageFunc: Buffer Size smaller than the actual page Size \n");
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  std::memcpy(static_cast<uint8_t *>(input.pData) + VX_SAS_CONFIG_PAGE_DATA, req.page.data(),
              req.dataLen);
  return TL_SUCCESS;
}

// Read the page (action 6 or 1), lay the caller's bytes over it and write it back.
template <typename Copy>
TL_STATUS writeEmulatedPage(TL_CONFIG_PAGE_REQ_S *req, const EmulatedPage &p, uint32_t wanted,
                            uint8_t readAction, uint8_t writeAction) {
  const uint32_t pageLen = req->dataLen;
  const TL_STATUS read = GetConfigPage<Copy>(req, readAction);
  // Writing over a page that could not be read would store the caller's bytes over zeros.
  if (read != TL_SUCCESS) return read;
  // The smallest of what the caller offers, the length from the header and the length just read:
  // 40 offered bytes for a 32-byte page write 32.
  const uint32_t n = std::min({wanted, pageLen, req->dataLen});
  std::memcpy(req->page.data(), p.data, n);
  // Shortens the write to the caller's bytes; WriteConfigPage takes its length from here.
  req->dataLen = n;
  return WriteConfigPage<Copy>(req, writeAction);
}

} // namespace

// Serves the page emulation: the caller's record names page and action, and the page data travels
// behind the record's header. The header is asked for first with each action, so an unknown page
// is refused before anything is read or written.
template <typename Copy> TL_STATUS GetSASConfigPageFunc(TL_LIB_CMD_PARAM_S *plcp) {
  const auto *input = static_cast<const TL_DCMD_INPUT_S *>(plcp->pData);
  // In a copy that has the older form, the caller picks the present one by a first parameter byte
  // of 1.
  if (Copy::kHasLegacyConfigPageForm && plcp->cmdParam_1b[0] != 1) return legacyConfigPage<Copy>(plcp->ctrlId, *input);
  if (input->dataTransferLength < 32) {
    TLDebugLog<Copy>(kLogError, "%s: dataTransferLength (%d) < VX_SAS_CONFIG_PAGE (%d)",
                     "GetSASConfigPageFunc", input->dataTransferLength, 32);
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  if (input->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  EmulatedPage p;
  p.record = static_cast<VX_SAS_CONFIG_PAGE *>(input->pData);
  p.data = static_cast<uint8_t *>(input->pData) + VX_SAS_CONFIG_PAGE_DATA;
  p.room = input->dataTransferLength - VX_SAS_CONFIG_PAGE_DATA;
  VX_SAS_CONFIG_PAGE &record = *p.record;
  const bool extended = isExtended(record.page_type);
  TL_CONFIG_PAGE_REQ_S req = pageRequest(plcp->ctrlId, record.page_type, record.page_number,
                                         record.ext_page_type, record.page_address, 0);
  // Here dataLen starts at 0, and a page of length 0 is treated as one that does not exist.
  if (GetConfigPageSize<Copy>(&req) != TL_SUCCESS || req.dataLen == 0) {
    if (req.dataLen == 0) {
      TLDebugLog<Copy>(kLogError,
                       "GetSASConfigPageFunc: Invalid configuration page requested. Page type = "
                       "%x, Ext Page type = %x, Page number = %x",
                       record.page_type, record.ext_page_type, record.page_number);
    } else {
      TLDebugLog<Copy>(kLogError,
                       "%s: Getting configuration page size failed. Page type = %x, Ext Page "
                       "type = %x, Page number = %x",
                       "GetSASConfigPageFunc", record.page_type, record.ext_page_type,
                       record.page_number);
    }
    return TL_ERR_INVALID_CONFIG_PAGE;
  }
  const uint32_t pageLen = req.dataLen;
  // The record states its length in words. If it says 0, the buffer decides, rounded down to whole
  // words: room for 103 bytes gives 25 words, 100 bytes.
  uint32_t wanted = 4u * (extended ? record.ext_page_length : record.page_length);
  if (wanted == 0) wanted = 4u * ((input->dataTransferLength - VX_SAS_CONFIG_PAGE_DATA) / 4);
  // Never past the caller's record.
  wanted = std::min(wanted, p.room);
  TL_STATUS status = TL_SUCCESS;
  switch (record.action) {
  case kMpiConfigActionHeader: {
    uint8_t image[kHeaderCopyLimit] = {};
    std::memcpy(image, &req.request.pageVersion, 8);
    // The header is answered from a zeroed 76-byte image, so the bytes behind it are defined: with
    // a page of 100 bytes and 80 wanted, 76 are copied.
    std::memcpy(p.data, image, std::min({pageLen, wanted, kHeaderCopyLimit}));
    // Tells the caller how long the page really is, even if the copy was shorter, so that it can
    // come back with a larger buffer.
    if (extended) record.ext_page_length = req.request.extPageLength;
    break;
  }
  case kMpiConfigActionReadCurrent:
  case kMpiConfigActionReadNvram:
    status = GetConfigPage<Copy>(&req, record.action);
    if (status != TL_SUCCESS) break;
    if (extended) record.ext_page_length = req.request.extPageLength;
    // Cut to the caller's wish without an error; a longer page shows only in the length handed
    // back.
    if (!req.page.empty()) std::memcpy(p.data, req.page.data(), std::min(req.dataLen, wanted));
    if (Copy::kDumpsEmulatedPageReads) {
      TLDebugHexDump<Copy>(kLogDetail, "The MPI2_CONFIG_ACTION_PAGE_READ_CURRENT HEX DUMP",
                           req.page.data(), req.dataLen);
    }
    break;
  // Each write starts from the same store that it goes to, so values of the current page do not
  // slip into NVRAM or the other way round.
  case kMpiConfigActionWriteNvram:
    status = writeEmulatedPage<Copy>(&req, p, wanted, kMpiConfigActionReadNvram,
                                     kMpiConfigActionWriteNvram);
    break;
  case kMpiConfigActionWriteCurrent:
    status = writeEmulatedPage<Copy>(&req, p, wanted, kMpiConfigActionReadCurrent,
                                     kMpiConfigActionWriteCurrent);
    break;
  default:
    break;
  }
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetSASConfigPageFunc: GetConfigPage failed. rval:0x%x", status);
  }
  return status;
}

const char *translateIOCStatus(uint32_t iocStatus) { return mpi_wire::iocStatusText(iocStatus); }

// The codes are put together just as iocStatusResult does it. Scopes keep these two answers, so a
// status added here would also be remembered and not asked for again.
bool IsNoSuchPage(TL_STATUS status) {
  return status == (TL_ERR_IOC_STATUS_BASE | MPI_IOCSTATUS_CONFIG_INVALID_TYPE) ||
         status == (TL_ERR_IOC_STATUS_BASE | MPI_IOCSTATUS_CONFIG_INVALID_PAGE);
}

bool IsIOCPage6Supported(const MPI_IOC_FACTS_REPLY &facts) {
  // Version 0x0105 needs a header version of at least 0x0D00, while a later one such as 0x0200
  // passes with whatever header version it has. In both cases the adapter must also report
  // integrated RAID.
  return ((facts.msgVersion == 0x0105 && facts.headerVersion >= 0x0D00) || facts.msgVersion > 0x0105) &&
         (facts.iocCapabilities & mpi_wire::kMpiIocCapIntegratedRaid) != 0;
}

// The adapters' metadata area is the same whatever the page's flags say.
uint16_t GetMetadataSize(uint32_t) { return 512; }

// A new template that other sources call needs its line here, or the program will not link.
#define TARNLIB_CONFIG_PAGES(Copy)                                                             \
  template TL_STATUS GetConfigPage<Copy>(TL_CONFIG_PAGE_REQ_S *, uint8_t);                     \
  template class PageReadScope<Copy>;                                                          \
  template bool PageReadScopeOpen<Copy>();                                                     \
  template void RestartPageReadScope<Copy>();                                                  \
  template bool ScopedAnswer<Copy>(const std::vector<uint8_t> &, uint8_t *, uint32_t);         \
  template void HoldScopedAnswer<Copy>(const std::vector<uint8_t> &, const uint8_t *, uint32_t); \
  template TL_STATUS GetConfigPageSize<Copy>(TL_CONFIG_PAGE_REQ_S *);                          \
  template TL_STATUS WriteConfigPage<Copy>(TL_CONFIG_PAGE_REQ_S *, uint8_t);                   \
  template void setConfigPageSize<Copy>();                                                     \
  template TL_STATUS GetIOCFacts<Copy>(uint32_t, MPI_IOC_FACTS_REPLY *);                       \
  template TL_STATUS GetPortFacts<Copy>(uint32_t, MPI_PORT_FACTS_REPLY *);                     \
  template TL_STATUS DoIoUnitControlRequestResponse<Copy>(uint8_t, uint32_t, uint8_t,          \
                                                          MPI_IO_UNIT_CONTROL_REPLY *);        \
  template TL_STATUS SetIOUnitPage1<Copy>(uint32_t, std::vector<uint8_t> *);                   \
  template TL_STATUS ReadPage<Copy>(Page, uint32_t, std::vector<uint8_t> *, uint32_t);         \
  template TL_STATUS ReadDrivesPage<Copy>(Page, uint32_t, std::vector<uint8_t> *);             \
  template TL_STATUS ReadIocPage6<Copy>(uint32_t, MPI_IOC_PAGE6 *, bool);                      \
  template TL_STATUS GetSASDevicePage0<Copy>(uint32_t, uint32_t, std::vector<uint8_t> *);      \
  template TL_STATUS GetSASConfigPageFunc<Copy>(TL_LIB_CMD_PARAM_S *);
// One set for each copy of the library; open scopes are separate too, as each set has its own
// thread-local pointer.
TARNLIB_CONFIG_PAGES(ItCopy)
TARNLIB_CONFIG_PAGES(Ir3Copy)
#undef TARNLIB_CONFIG_PAGES

} // namespace tarnlib
