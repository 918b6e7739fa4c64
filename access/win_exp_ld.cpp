// The mapper: the identities the controller reports, the scan of the host's disks and the
// name lookups.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "access/controller.h"
#include "access/exp_ld.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/list_views.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_lists.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_ld_list.h"
#include "wire/vki/vx_pd_info.h"
#include "wire/vki/vx_pd_list.h"

namespace {

// Applied to drive ids both when the scan stores them and when getPdOsDriveName() looks them up,
// so both sides compare the same 16 bits.
constexpr uint32_t kDriveIdMask = 0xFFFF;
constexpr uint32_t kLastDriveId = 255;
constexpr uint8_t kDirectionFromDevice = 2;
constexpr uint8_t kSenseSize = 32;

// The instance while it exists: the controllers' destructors reach it through this, also
// during the process's exit.
WinExpLd *g_mapper = nullptr;

// Bytes 2 and 3 of a SCSI vital product data page hold the length of what follows its 4-byte
// header, high byte first. With 0x00 and 0x20 there, the result is 4 + 32 = 36. The cap keeps a
// page that states more than was kept from being compared past the end of the copy.
uint32_t copyLength(const OsPageCopy &page) {
  return std::min<uint32_t>(4 + (uint32_t(page[2]) << 8 | page[3]), kOsPageCopySize);
}

// Sends a direct command with one mailbox word and returns the status unchanged. A dataLength of 0
// asks for the opcode's default from the table, which suits the fixed structures; lists of
// variable size pass their own. The controller must not be null.
int32_t dcmd(Controller *controller, uint32_t opcode, uint32_t mbox0, DpBuffer data,
             uint32_t dataLength = 0) {
  DcmdVkiDpParams request(opcode, mbox0, 0, 0, data, dataLength, 0, 0);
  return controller->sendCommand(&request);
}

// The name is cut to fit if necessary and is terminated either way. A null entry means the lookup
// found nothing, and the stand-by text is written.
void setName(OsDriveName &name, const OsDiskMapEntry *entry, const char *none) {
  std::snprintf(name, sizeof name, "%s", entry != nullptr ? entry->name : none);
}

} // namespace

ExpLd::~ExpLd() = default;

// A full list is left unchanged and answers false, which lets collect() count what did not fit.
bool OsIdentList::append(uint32_t id, const OsPageCopy &page) {
  if (count >= kOsMaxIdents) {
    return false;
  }
  entries[count].id = id;
  std::memcpy(entries[count].page, page, sizeof page);
  ++count;
  return true;
}

// Returns the first entry whose masked id matches, or null. The mask is applied to both sides:
// under 0xFFFF, 0x10005 and 5 are the same id.
const OsDiskMapEntry *OsDiskMap::find(uint32_t id, uint32_t mask) const {
  for (uint32_t i = 0; i < count && i < kOsMaxIdents; ++i) {
    if ((entries[i].id & mask) == (id & mask)) {
      return &entries[i];
    }
  }
  return nullptr;
}

WinExpLd::WinExpLd() { g_mapper = this; }

// Clearing the pointer lets a controller destroyed after the mapper still call forgetController(),
// which then returns without touching the dead instance.
WinExpLd::~WinExpLd() { g_mapper = nullptr; }

// The instance is created on the first call and the argument plays no part. Until that call
// g_mapper is null, so forgetController() has nothing to do.
WinExpLd *WinExpLd::getInstance(uint8_t) {
  static WinExpLd instance;
  return &instance;
}

// Both caches recognise a controller by its address. Without this step, a new controller allocated
// at the address of a destroyed one would be given the old one's information and disks.
void WinExpLd::forgetController(const Controller *controller) {
  if (g_mapper == nullptr) {
    return;
  }
  std::vector<HeldInfo> &held = g_mapper->held_;
  held.erase(std::remove_if(held.begin(), held.end(),
                            [controller](const HeldInfo &h) { return h.controller == controller; }),
             held.end());
  if (g_mapper->disks_.controller == controller) g_mapper->disks_ = HeldDisks();
}

// Must run before a scan. Disks already probed are reused while both the controller and its read
// generation are unchanged; otherwise the list is emptied and diskSeen() fills it again on demand.
void WinExpLd::holdDisksFor(Controller *controller) {
  const uint64_t generation = controller != nullptr ? controller->readGeneration() : 0;
  if (controller != nullptr && disks_.kept && disks_.controller == controller &&
      disks_.generation == generation) {
    return;
  }
  disks_.disks.clear();
  // Without a controller there is no generation to tell when the answers go stale, so they are not
  // marked as kept.
  disks_.kept = controller != nullptr;
  disks_.controller = controller;
  disks_.generation = generation;
}

// Probes disks in ascending order until the one asked for is present, so the index in the vector
// is the disk number. The reference is good only until the next call, which may grow or clear the
// vector.
const WinExpLd::DiskSeen &WinExpLd::diskSeen(uint32_t disk) {
  std::vector<DiskSeen> &disks = disks_.disks;
  if (!disks_.kept) disks.clear();
  while (disks.size() <= disk) {
    DiskSeen seen;
    seen.status = getDiskPage83(static_cast<uint32_t>(disks.size()), seen.probe, seen.name);
    // A failed probe is stored too, along with its status. Leaving it out would shift the later
    // disks to wrong numbers, and the failing disk would be probed again on the next scan.
    disks.push_back(seen);
  }
  return disks[disk];
}

// Reads a controller's information once and serves it from held_ until forgetController() drops
// it. The status is set on every path, and null comes with a nonzero one. The pointer belongs to
// held_, so callers must not free it or keep it beyond the controller's life.
const VX_CTRL_INFO *WinExpLd::controllerInfo(Controller *controller, int32_t *status) {
  for (const HeldInfo &h : held_) {
    if (h.controller == controller) {
      *status = 0;
      return h.info.get();
    }
  }
  // Running out of memory becomes status -1 here and not an exception, as in the other lookups
  // that allocate a structure this way.
  std::unique_ptr<VX_CTRL_INFO> info(new (std::nothrow) VX_CTRL_INFO());
  if (!info) {
    *status = -1;
    return nullptr;
  }
  *status = dcmd(controller, VX_DCMD_CTRL_GET_INFO, 0, DpBuffer(*info));
  if (*status != 0) {
    return nullptr; // read again on the next lookup
  }
  // The vector holds owning pointers, so when it grows the structures stay where they are and
  // pointers handed out earlier remain good.
  held_.push_back(HeldInfo{controller, std::move(info)});
  return held_.back().info.get();
}

namespace {

// The answer the tests set, when they set one.
struct InUseAnswer {
  bool set = false;
  uint32_t value = 0;
};
// One answer is shared by the whole process; it stays in force until clearInUseAnswer() puts the
// default back.
InUseAnswer &inUseAnswer() {
  static InUseAnswer answer;
  return answer;
}

} // namespace

void ExpLd::setInUseAnswer(uint32_t answer) { inUseAnswer() = InUseAnswer{true, answer}; }
void ExpLd::clearInUseAnswer() { inUseAnswer() = InUseAnswer(); }

// The system keeps no hold on a controller's disks that this program could see: nothing is in
// use, and every new drive is taken.
uint32_t WinExpLd::isInUseByOs(Controller *, uint16_t, uint32_t) {
  return inUseAnswer().set ? inUseAnswer().value : 0;
}

// ---- identities ----

int32_t WinExpLd::getVdIdent(Controller *controller, uint32_t targetId, OsPageCopy &page) {
  int32_t status = 0;
  const VX_CTRL_INFO *info = controllerInfo(controller, &status);
  if (info == nullptr) {
    return status;
  }
  // Target ids run from 0 to max_lds - 1, so with max_lds at 64, 63 is asked for and 64 is refused
  // without a command being sent.
  if (targetId >= info->max_lds) {
    return -1;
  }
  VX_LD_INFO ld = {};
  status = dcmd(controller, VX_DCMD_LD_GET_INFO, targetId, DpBuffer(ld));
  // The page is written only on success, so on failure the caller's copy is as it was.
  if (status == 0) {
    std::memcpy(page, ld.vpd_page83, sizeof page);
  }
  return status;
}

int32_t WinExpLd::getPdIdent(Controller *controller, uint32_t deviceId, OsPageCopy &page) {
  if (deviceId > kLastDriveId) {
    return -1;
  }
  std::unique_ptr<VX_PD_INFO> pd(new (std::nothrow) VX_PD_INFO());
  if (!pd) {
    return -1;
  }
  int32_t status = dcmd(controller, VX_DCMD_PD_GET_INFO, deviceId, DpBuffer(*pd));
  if (status != 0) {
    return status;
  }
  // Only a spun-up disk is shown to the host; anything else gets a page no disk answers.
  if (pd->scsi_dev_type == 0 && pd->power_state == 0) {
    std::memcpy(page, pd->vpd_page83, sizeof page);
  } else {
    // This still returns 0, so the drive takes a place in the identity list. As its page matches
    // no disk, a scan with such a drive in the list cannot finish early and goes on to the last
    // disk number.
    std::memset(page, 0, sizeof page);
  }
  return 0;
}

int32_t WinExpLd::getViewIdent(Controller *controller, uint32_t viewId, OsPageCopy &page) {
  std::unique_ptr<VX_CTRL_INFO> scratch(new (std::nothrow) VX_CTRL_INFO());
  if (!scratch) {
    return -1;
  }
  int32_t status = dcmd(controller, VX_DCMD_CTRL_GET_INFO, 0, DpBuffer(*scratch));
  if (status != 0) {
    return status;
  }
  VX_VIEW_INFO view = {};
  status = dcmd(controller, VX_DCMD_LD_VIEW_GET_INFO, viewId, DpBuffer(view));
  if (status == 0) {
    std::memcpy(page, view.vpd_page83, sizeof page);
  }
  return status;
}

namespace {

// Looks each id up and appends those found; the status of the last lookup (0 for none).
template <class Lookup>
int32_t collect(OsIdentList &idents, uint32_t count, Lookup lookup, const char *what) {
  int32_t status = 0;
  uint32_t dropped = 0;
  // A failed lookup leaves its id out and the loop goes on: of three ids where the second fails,
  // two are appended and the result is 0.
  for (uint32_t i = 0; i < count; ++i) {
    OsIdent found;
    status = lookup(i, &found);
    if (status == 0 && !idents.append(found.id, found.page)) {
      ++dropped;
    }
  }
  if (dropped != 0) {
    appLog(AppLogLevel::WARNING, "WinExpLd: %u %s identities past %u not looked for", dropped,
           what, kOsMaxIdents);
  }
  return status;
}

} // namespace

int32_t WinExpLd::buildVdIdentList(Controller *controller, OsIdentList &idents) {
  std::unique_ptr<VX_LD_LIST> list(new (std::nothrow) VX_LD_LIST());
  if (!list) {
    return -1;
  }
  int32_t status = dcmd(controller, VX_DCMD_LD_GET_LIST, 0, DpBuffer(*list));
  if (status != 0) {
    return status;
  }
  // The list structure has a fixed size, so one read is enough, unlike the drive and view lists
  // below.
  LdListView view(list.get(), sizeof *list);
  return collect(idents, view.count(), [&](uint32_t i, OsIdent *found) {
    found->id = view.entry(i)->ld_ref.target_id;
    return getVdIdent(controller, found->id, found->page);
  }, "virtual-drive");
}

// Reads the list twice: a short first read tells how many drives there are, and the second goes
// into a buffer sized for that number.
int32_t WinExpLd::buildPdIdentList(Controller *controller, OsIdentList &idents) {
  uint8_t first[kVxPdListFirstReadSize] = {};
  int32_t status = dcmd(controller, VX_DCMD_PD_GET_LIST, 0, DpBuffer(first));
  if (status != 0) {
    return status;
  }
  std::vector<uint8_t> whole(PdListView::readSize(PdListView(first, sizeof first).statedCount()));
  uint32_t length = static_cast<uint32_t>(whole.size());
  // The length is passed explicitly because the buffer's size depends on the stated count and need
  // not equal the opcode's default.
  status = dcmd(controller, VX_DCMD_PD_GET_LIST, 0, DpBuffer(whole.data(), length), length);
  if (status != 0) {
    return status;
  }
  // The count comes from the second read, since drives may have come or gone after the first.
  PdListView view(whole.data(), length);
  return collect(idents, view.count(), [&](uint32_t i, OsIdent *found) {
    found->id = view.entry(i)->device_id;
    return getPdIdent(controller, found->id, found->page);
  }, "drive");
}

int32_t WinExpLd::buildViewIdentList(Controller *controller, OsIdentList &idents) {
  uint8_t first[kVxViewListFirstReadSize] = {};
  int32_t status = dcmd(controller, VX_DCMD_LD_VIEW_GET_LIST, 0, DpBuffer(first));
  if (status != 0) {
    return status;
  }
  uint32_t stated = ViewListView(first, sizeof first).statedCount();
  std::vector<uint8_t> whole(ViewListView::readSize(stated));
  uint32_t length = static_cast<uint32_t>(whole.size());
  status = dcmd(controller, VX_DCMD_LD_VIEW_GET_LIST, 0, DpBuffer(whole.data(), length), length);
  if (status != 0) {
    return status;
  }
  ViewListView view(whole.data(), length);
  // The list can state more views than the bytes read hold. Those beyond count() are logged and
  // left out, as reading their entries would run past the buffer.
  if (view.statedCount() > view.count()) {
    appLog(AppLogLevel::WARNING, "WinExpLd::buildViewIdentList: %u views stated, %u read",
           view.statedCount(), view.count());
  }
  return collect(idents, view.count(), [&](uint32_t i, OsIdent *found) {
    found->id = view.entry(i)->view_id;
    return getViewIdent(controller, found->id, found->page);
  }, "view");
}

// ---- the scan ----

int32_t WinExpLd::scan(const OsIdentList &idents, OsDiskMap &map, uint32_t idMask) {
  const uint32_t count = std::min(idents.count, kOsMaxIdents);
  // Marks identities that already have a disk. With identities A and B, and disks 0 and 1 both
  // showing A while disk 2 shows B, disk 0 takes A, disk 1 takes nothing and disk 2 takes B.
  bool mapped[kOsMaxIdents] = {};
  uint32_t found = 0;
  int32_t status = -1;
  for (uint32_t disk = 0; disk <= kOsLastDisk; ++disk) {
    const DiskSeen &seen = diskSeen(disk);
    status = seen.status;
    if (status != 0) {
      // Disk numbers can have gaps, so a disk that does not answer is passed over and does not end
      // the scan.
      continue;
    }
    const OsDiskProbe &probe = seen.probe;
    const OsDriveName &name = seen.name;
    // The first identity the disk shows that no earlier disk showed: a second path to an
    // object (multipath) names the object once, by its first disk.
    const uint32_t length = copyLength(probe.page);
    for (uint32_t i = 0; i < count; ++i) {
      // The length comes from the disk's own page, so bytes after the end of its descriptors do
      // not affect the match.
      if (mapped[i] || map.count >= kOsMaxIdents ||
          std::memcmp(idents.entries[i].page, probe.page, length) != 0) {
        continue;
      }
      mapped[i] = true;
      OsDiskMapEntry &e = map.entries[map.count++];
      e.id = idents.entries[i].id & idMask;
      e.diskNumber = disk;
      e.pathId = probe.address.path;
      e.targetId = probe.address.target;
      std::memcpy(e.name, name, sizeof name);
      ++found;
      break;
    }
    // Once all identities have a disk, the remaining numbers need no probing, which saves requests
    // to the host's disks.
    if (found == count) {
      return 0;
    }
  }
  // Reached when some identity found no disk. The status is that of the last disk number and says
  // nothing about matches, so the map may hold good entries even when it is not 0.
  return status;
}

// Starts from freshly probed disks, as no controller is given to tie kept ones to. Entries are
// added to the map without clearing it, so the caller passes an empty one.
int32_t WinExpLd::matchVdIdents(const OsIdentList &idents, OsDiskMap &map) {
  holdDisksFor(nullptr);
  return scan(idents, map, 0xFFFFFFFFu);
}

int32_t WinExpLd::matchPdIdents(const OsIdentList &idents, OsDiskMap &map) {
  holdDisksFor(nullptr);
  return scan(idents, map, kDriveIdMask);
}

// ---- mappings and names ----

namespace {

// The shared path of the three map functions: empty both outputs, collect one identity or all of
// them, then match them against the host's disks. A failed collection returns before any disk is
// probed.
template <class One, class All, class Match>
int32_t mapping(uint32_t id, OsIdentList &idents, OsDiskMap &map, One one, All all, Match match) {
  idents.clear();
  map.clear();
  if (id != kOsEveryObject) {
    OsPageCopy page = {};
    int32_t status = one(id, page);
    if (status != 0) {
      return status;
    }
    idents.append(id, page);
  } else {
    int32_t status = all(idents);
    if (status != 0) {
      return status;
    }
  }
  // With nothing to look for, the disks are not touched, and an empty map with status 0 is the
  // answer.
  if (idents.count == 0) {
    return 0;
  }
  return match(idents, map);
}

// The identity list and the map of one lookup, off the stack.
struct Lookup {
  OsIdentList idents;
  OsDiskMap map;
};

} // namespace

int32_t WinExpLd::mapVds(Controller *controller, uint32_t targetId, OsIdentList &idents,
                         OsDiskMap &map) {
  return mapping(
      targetId, idents, map,
      [&](uint32_t id, OsPageCopy &page) { return getVdIdent(controller, id, page); },
      [&](OsIdentList &list) { return buildVdIdentList(controller, list); },
      [&](const OsIdentList &list, OsDiskMap &m) {
        // Called after the identities have been read, so the generation compared is the one in
        // force when the scan begins.
        holdDisksFor(controller);
        return scan(list, m, 0xFFFFFFFFu);
      });
}

int32_t WinExpLd::mapPds(Controller *controller, uint32_t deviceId, OsIdentList &idents,
                         OsDiskMap &map) {
  return mapping(
      deviceId, idents, map,
      [&](uint32_t id, OsPageCopy &page) { return getPdIdent(controller, id, page); },
      [&](OsIdentList &list) { return buildPdIdentList(controller, list); },
      [&](const OsIdentList &list, OsDiskMap &m) {
        holdDisksFor(controller);
        return scan(list, m, kDriveIdMask);
      });
}

// Views are mapped together, so the single-object lookup passed here is not called; its -1 merely
// fills the parameter.
int32_t WinExpLd::mapViews(Controller *controller, OsIdentList &idents, OsDiskMap &map) {
  return mapping(
      kOsEveryObject, idents, map, [](uint32_t, OsPageCopy &) { return -1; },
      [&](OsIdentList &list) { return buildViewIdentList(controller, list); },
      [&](const OsIdentList &list, OsDiskMap &m) {
        holdDisksFor(controller);
        return scan(list, m, 0xFFFFFFFFu);
      });
}

int32_t WinExpLd::getVdOsDriveName(uint32_t targetId, OsDriveName &name, Controller *controller) {
  std::unique_ptr<Lookup> l(new (std::nothrow) Lookup());
  // The name is set even when this fails: out of memory or with no match it reads "N/A". A nonzero
  // status can come with a real name, because the scan reports its last disk's status.
  int32_t status = l ? mapVds(controller, targetId, l->idents, l->map) : -1;
  setName(name, l ? l->map.find(targetId) : nullptr, "N/A");
  return status;
}

int32_t WinExpLd::getPdOsDriveName(uint32_t deviceId, OsDriveName &name, Controller *controller) {
  std::unique_ptr<Lookup> l(new (std::nothrow) Lookup());
  int32_t status = l ? mapPds(controller, deviceId, l->idents, l->map) : -1;
  // The scan stored the ids under the same mask, so the lookup has to apply it as well.
  setName(name, l ? l->map.find(deviceId, kDriveIdMask) : nullptr, "N/A");
  return status;
}

int32_t WinExpLd::getViewOsDriveName(uint32_t viewId, OsDriveName &name, Controller *controller) {
  std::unique_ptr<Lookup> l(new (std::nothrow) Lookup());
  int32_t status = l ? mapViews(controller, l->idents, l->map) : -1;
  // The text for a view without a disk is "NULL", not the "N/A" used for virtual drives and
  // drives.
  setName(name, l ? l->map.find(viewId) : nullptr, "NULL");
  return status;
}

int32_t WinExpLd::inquiryThroughController(Controller *controller, uint16_t deviceId,
                                           uint8_t page, uint8_t *data, uint8_t length) {
  // The answer lands in a buffer of this function first, so the caller's data changes only when
  // the command succeeds.
  std::vector<uint8_t> reply(length, 0);
  uint8_t sense[kSenseSize] = {};
  const scsi::Cdb cdb = scsi::inquiryPage(page, length);
  // The frame's target field is one byte wide, hence the cast. The sense bytes go to a local array
  // and are dropped on return; the caller learns of a failure through the status.
  DcdbVkiDpParams request(VKI_FRAME_PD_SCSI, static_cast<uint8_t>(deviceId), 0, cdb.length, cdb.bytes,
                          length, DpBuffer(reply.data(), length), kDirectionFromDevice,
                          sizeof sense, sense, 0, 0);
  int32_t status = controller->sendCommand(&request);
  // A length of 0 skips the copy, since an empty vector's data() may be null and memcpy requires
  // valid pointers even for no bytes.
  if (status == 0 && length != 0) {
    std::memcpy(data, reply.data(), length);
  }
  return status;
}
