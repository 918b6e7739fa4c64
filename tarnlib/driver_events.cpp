// The driver's event ring: its capacity and recorded types (driver functions 10 and 11), the
// ring itself (12), and the mapping of its MPI events to event records, which keeps the drive
// cache current when drives, enclosures and the topology change.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tarnlib/aen.h"
#include "tarnlib/events.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/library.h"
#include "tarnlib/os_layer.h"
#include "tarnlib/passthru.h"
#include "tarnlib/pd_cache.h"
#include "tarnlib/phy_topology.h"
#include "wire/mpi/raid_pages.h"
#include "wire/product/event_catalogue.h"

namespace tarnlib {

using namespace mpi_wire;

namespace {

// It goes into a record as it stands when no drive was found: the SAS and PCIe drive events are
// still reported with it, while enclosureStatus uses it to drop the event.
constexpr uint32_t kNoDrive = 0xFFFFFFFF;
// The first lookup counts too, so arrivedDrive makes at most two extra cache rebuilds.
constexpr int kMostInsertLookups = 3;

// Per copy: the ring's capacity and, per controller table index, the driver event that last
// rebuilt the cache (changed under that controller's mutex).
template <typename Copy> struct DriverEventState {
  // One value serves all controllers of a copy. It is atomic because its accessors take no lock.
  std::atomic<uint16_t> maxEvents{0};
  // Tells whether rebuiltSeq holds a real number: without it an event with sequence number 0 would
  // look already served.
  bool rebuilt[TL_MAX_CONTROLLERS] = {};
  uint32_t rebuiltSeq[TL_MAX_CONTROLLERS] = {};
};

template <typename Copy> DriverEventState<Copy> &driverState() {
  static DriverEventState<Copy> state;
  return state;
}


// Device id in bits 0 to 15, enclosure index in 16 to 23, slot in 24 to 31: device 0x0012 in
// enclosure 2, slot 5 gives 0x05020012.
uint32_t driveRef(uint16_t deviceId, uint8_t enclIndex, uint8_t slot) {
  return uint32_t{deviceId} | uint32_t{enclIndex} << 16 | uint32_t{slot} << 24;
}

// The event records of one mapping, and the controller's state it works on.
template <typename Copy> struct Mapping {
  TL_EVT_MAP_CONTEXT_S *context;
  VX_EVT_DETAIL *records;
  uint32_t ctrlId;
  // May lie outside the controller table, so both users of the per-controller state test it
  // against TL_MAX_CONTROLLERS first.
  uint32_t index;
  CTLController *ctrl;
  uint32_t capacity;
  // Counts the kept records and is at the same time the index of the slot being filled.
  uint32_t produced = 0;
  // Set by targetOf alone. It stops the entry loops and the walk in MapDriverEvents, but records
  // kept before it still count.
  bool ended = false;
  // Scratch text of the current slot: slot clears it, describe or plainText fills it, keep copies
  // it. The calls must come in that order.
  char text[TL_DESC_TEXT_SIZE] = {};

  bool full() const { return produced >= capacity; }

  // The next record slot, zeroed, with the entry's sequence number and the time.
  VX_EVT_DETAIL &slot(uint32_t seq) {
    // The count does not move here, so a slot that is never kept is zeroed and used again by the
    // next event. There is no bounds test: full() must be false before the call.
    VX_EVT_DETAIL &r = records[produced];
    std::memset(&r, 0, sizeof r);
    std::memset(text, 0, sizeof text);
    r.seqNum = seq;
    r.timeStamp = GetCurrentFwTimeStamp();
    return r;
  }

  // Keeps the slot as a record of the code when the reader's mask wants it.
  void keep(uint32_t code) {
    VX_EVT_DETAIL &r = records[produced];
    const event_catalogue::EventRow *row = event_catalogue::eventRow(code);
    // A code without a catalogue row leaves the count as it is, which drops the record.
    if (row == nullptr) return;
    // The reader's class is a lower limit, and the locales need only one bit in common: a row of
    // locale 0x2 is dropped for a reader asking for 0x1, but kept for 0x3.
    if (row->eventClass < context->eventClass || (row->locale & context->locale) == 0) return;
    r.code = code;
    r.locale = row->locale;
    r.eventClass = row->eventClass;
    r.argType = row->argType;
    // The slot was zeroed, so copying at most one byte less than the field leaves the text
    // terminated.
    std::memcpy(r.description, text, std::min<size_t>(std::strlen(text), VX_EVT_DESCRIPTION_SIZE - 1));
    // From here on records[produced] is the next slot, so everything the record needs must be
    // written before this step.
    ++produced;
  }

  // The record's text from the catalogue format of a code.
  void describe(uint32_t code, uint8_t form, int argc, uint32_t arg1, uint64_t arg2 = 0) {
    const event_catalogue::EventRow *row = event_catalogue::eventRow(code);
    if (row != nullptr) GenerateDescStr<Copy>(text, form, row->format, argc, arg1, arg2, 0, 0);
  }
  void plainText(uint32_t code) {
    const event_catalogue::EventRow *row = event_catalogue::eventRow(code);
    // The row's format is passed as an argument and not as the format, so any conversion signs in
    // it are copied and not interpreted.
    if (row != nullptr) std::snprintf(text, sizeof text, "%s", row->format);
  }

  // The drive cache rebuilt once per event sequence number.
  void rebuildOnce(uint32_t seq) {
    DriverEventState<Copy> &s = driverState<Copy>();
    // Only the latest sequence number is remembered. A topology change with four departed drives
    // calls this four times under one number and rebuilds at the first.
    if (index >= TL_MAX_CONTROLLERS || (s.rebuilt[index] && s.rebuiltSeq[index] == seq)) return;
    s.rebuilt[index] = true;
    s.rebuiltSeq[index] = seq;
    RebuildCacheAndWait<Copy>(ctrlId);
  }
  // Marks a sequence number as served without rebuilding, so that a later rebuildOnce with the
  // same number does nothing.
  void noteSeq(uint32_t seq) {
    DriverEventState<Copy> &s = driverState<Copy>();
    if (index >= TL_MAX_CONTROLLERS) return;
    s.rebuilt[index] = true;
    s.rebuiltSeq[index] = seq;
  }

  // A handle's target id; false (and the mapping ends) when the controller is unknown.
  bool targetOf(uint16_t handle, uint16_t *target) {
    uint32_t bus = 0, t = 0;
    // Only the target id is passed on; the bus is dropped. On failure *target stays unwritten, so
    // callers must look at the result first.
    if (mapDevHandleToBusTarget<Copy>(ctrlId, &bus, &t, handle, false) != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "MapDriverEvents: Invalid Ctrl Id %d\n", ctrlId);
      ended = true;
      return false;
    }
    *target = static_cast<uint16_t>(t);
    return true;
  }

  // The drive of a handle: device id, enclosure index and slot; kNoDrive when unknown.
  uint32_t driveOf(uint16_t handle) {
    uint16_t target = 0;
    if (!targetOf(handle, &target)) return kNoDrive;
    PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId);
    if (cache == nullptr) return kNoDrive;
    // The drive's own target id is tried first, and the partner's only when that finds nothing, so
    // a drive reached through its other port is still named.
    const PdEntry<Copy> *e = GetPdInfoByTargetId<Copy>(cache, target, false);
    if (e == nullptr) {
      e = Copy::kEventLookupsSearchBothLists ? GetPdInfoForEventByPartnerTargetId<Copy>(cache, target)
                                             : GetPdInfoByPartnerTargetId<Copy>(cache, target, false);
    }
    // The enclosure index is cut to eight bits to fit the reference: 0x0102 becomes 0x02.
    return e == nullptr ? kNoDrive
                        : driveRef(e->deviceId, static_cast<uint8_t>(e->enclIndex), e->slotNumber);
  }
  // A drive gone: its enclosure index and slot (the device id stays unknown).
  uint32_t removedDriveOf(uint16_t handle) {
    uint16_t target = 0;
    if (!targetOf(handle, &target)) return kNoDrive;
    PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId);
    if (cache == nullptr) return kNoDrive;
    const PdEntry<Copy> *e = nullptr;
    if constexpr (Copy::kEventLookupsSearchBothLists) {
      e = GetPdInfoForEventByTargetId<Copy>(cache, target);
      if (e == nullptr) e = GetPdInfoForEventByPartnerTargetId<Copy>(cache, target);
    } else {
      e = GetRemovedPdInfoByTargetId<Copy>(cache, target);
      if (e == nullptr) e = GetRemovedPdInfoByPartnerTargetId<Copy>(cache, target);
    }
    // Even when the entry is found its device id is not reported, so a reader has only the
    // enclosure and slot to tell which drive left.
    return e == nullptr ? kNoDrive : driveRef(TL_INVALID_DEVICE_ID, static_cast<uint8_t>(e->enclIndex), e->slotNumber);
  }
  // A PCIe device by its handle (IT).
  uint32_t pcieDriveOf(uint16_t handle) {
    PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId);
    if (cache == nullptr) return kNoDrive;
    // The handle is matched directly, then as the alternative handle. No target id is mapped, so
    // this lookup cannot end the mapping, unlike driveOf.
    const PdEntry<Copy> *e = GetPdInfoByDeviceHandle<Copy>(cache, handle, false);
    if (e == nullptr) e = GetPdInfoByAltDeviceHandle<Copy>(cache, handle, false);
    return e == nullptr ? kNoDrive : driveRef(e->deviceId, static_cast<uint8_t>(e->enclIndex), e->slotNumber);
  }

  // Takes the first four bytes of the arguments; a progress word, where there is one, follows at
  // byte 4.
  void putDrive(VX_EVT_DETAIL &r, uint32_t ref) { std::memcpy(r.args, &ref, sizeof ref); }
};

// The enclosure handle of a topology change replaces a drive's enclosure index when it names
// an enclosure of the adapter's own.
template <typename Copy> uint32_t withEnclosure(uint32_t ref, uint16_t enclosureHandle) {
  // Only the low byte of the handle counts. If 9 is above the copy's limit, handle 0x0009 turns
  // 0x05020012 into 0x05090012. An unknown drive is changed as well, to 0xFF09FFFF, so the result
  // can no longer be compared with kNoDrive.
  const uint8_t low = static_cast<uint8_t>(enclosureHandle);
  if (low > Copy::kEventEnclosureHandleAbove) ref = (ref & 0xFF00FFFFu) | uint32_t{low} << 16;
  return ref;
}

template <typename Copy> void sasDeviceStatus(Mapping<Copy> &m, uint32_t seq, const uint8_t *data) {
  const uint8_t reason = data[kDevStatusReasonAt];
  if (reason != kDevStatusSmartData) {
    TLDebugLog<Copy>(kLogInfo, "MapDriverEvents: IOPI_EVENT_SAS_DEVICE_STATUS_CHANGE -> Unknown reasonCode %d\n",
                     reason);
    return;
  }
  // Must come before driveOf, so that the lookup works on the rebuilt cache.
  if (Copy::kRebuildsCacheOncePerEvent) m.rebuildOnce(seq);
  VX_EVT_DETAIL &r = m.slot(seq);
  const uint32_t ref = m.driveOf(eventU16(data + kDevStatusHandleAt));
  // The slot was prepared but not kept, so leaving here reports nothing for this event.
  if (m.ended) return;
  m.putDrive(r, ref);
  m.describe(96, vx_evt_args::VX_EVT_ARGS_PD, 1, ref);
  m.keep(96);
}

// The first set bit of a discovery status, as its topology error.
uint32_t discoveryErrorCode(uint32_t status) {
  // The table's order is the priority, and one event reports one error: status 0x12 has bits 0x2
  // and 0x10 set and gives 120, not 123. Bits that are not listed, such as 0x8, give 0 and no
  // record.
  static const struct {
    uint32_t bit, code;
  } kErrors[] = {{0x1, 119},  {0x2, 120},  {0x4, 121},   {0x10, 123},   {0x20, 124},  {0x40, 125},
                 {0x80, 126}, {0x100, 127}, {0x200, 128}, {0x1000, 129}, {0x2000, 130}};
  for (const auto &e : kErrors) {
    if ((status & e.bit) != 0) return e.code;
  }
  return 0;
}

template <typename Copy> void sasDiscovery(Mapping<Copy> &m, uint32_t seq, const uint8_t *data) {
  // The flag gathers arrivals and departures between the start and the end of a discovery, so that
  // its completion rebuilds the cache once for them. Should one event carry both reason bits, the
  // start clears the flag first and no rebuild follows.
  if (Copy::kKeepsTopologyFlag && m.ctrl != nullptr) {
    const uint8_t reason = data[kDiscoveryReasonAt];
    if ((reason & kDiscoveryStarted) != 0) m.ctrl->topologyChanged = false;
    if ((reason & kDiscoveryCompleted) != 0 && m.ctrl->topologyChanged) {
      RebuildCacheAndWait<Copy>(m.ctrlId);
      SetSASAddresses<Copy>(m.ctrl);
      m.ctrl->topologyChanged = false;
    }
  }
  const uint32_t code = discoveryErrorCode(eventU32(data + kDiscoveryStatusAt));
  // A discovery without a listed error only serves the flag above and leaves no record.
  if (code == 0) return;
  m.slot(seq);
  m.plainText(code);
  m.keep(code);
}

// A device that arrived: the cache rebuilt, and looked up again while it is not there yet.
template <typename Copy>
uint32_t arrivedDrive(Mapping<Copy> &m, uint32_t seq, uint16_t handle, bool pcie) {
  if (Copy::kKeepsTopologyFlag) {
    // Only the first arrival after the flag was cleared rebuilds here. Later ones find the flag
    // set and leave the refresh to the lookups below or to the completed discovery.
    if (m.ctrl != nullptr && !m.ctrl->topologyChanged) {
      m.rebuildOnce(seq);
      SetSASAddresses<Copy>(m.ctrl);
    }
    if (m.ctrl != nullptr) m.ctrl->topologyChanged = true;
  } else {
    m.rebuildOnce(seq);
    VX_SAS_PHY_CONNECTIONS connections;
    GetSASPhyConnection<Copy>(m.ctrlId, &connections);
  }
  uint32_t ref = kNoDrive;
  // Lookups 1 and 2 are each followed by a rebuild if the device id is still invalid; the result
  // of lookup 3 is returned whatever it is.
  for (int lookup = 1; lookup <= kMostInsertLookups && !m.ended; ++lookup) {
    ref = pcie ? m.pcieDriveOf(handle) : m.driveOf(handle);
    if ((ref & 0xFFFF) != TL_INVALID_DEVICE_ID || lookup == kMostInsertLookups) break;
    TLDebugLog<Copy>(kLogError, "Invalid device id!!! Retry count = %d", lookup);
    // Called directly, because rebuildOnce may already have served this sequence number and would
    // then do nothing.
    RebuildCacheAndWait<Copy>(m.ctrlId);
  }
  return ref;
}

template <typename Copy> uint32_t departedDrive(Mapping<Copy> &m, uint32_t seq, uint16_t handle) {
  // The rebuild comes before the lookup, so removedDriveOf reads the cache as it stands after the
  // drive left.
  m.rebuildOnce(seq);
  if (Copy::kKeepsTopologyFlag && m.ctrl != nullptr) m.ctrl->topologyChanged = true;
  return m.removedDriveOf(handle);
}

template <typename Copy> void driveRecord(Mapping<Copy> &m, uint32_t code, uint32_t ref) {
  // Continues the slot the caller has just prepared. It needs a call of slot before it with no
  // keep in between, or it would write over a record that was never zeroed.
  VX_EVT_DETAIL &r = m.records[m.produced];
  m.putDrive(r, ref);
  m.describe(code, vx_evt_args::VX_EVT_ARGS_PD, 1, ref);
  m.keep(code);
}

template <typename Copy> void sasTopologyChange(Mapping<Copy> &m, uint32_t seq, const uint8_t *data) {
  const uint16_t enclosure = eventU16(data + kTclEnclosureHandleAt);
  // The count comes from the event itself; the cap bounds how far the loop reads into the event
  // data.
  const uint8_t entries = std::min<uint8_t>(data[kTclEntryCountAt], kTclMostEntries);
  const uint8_t startPhy = data[kTclStartPhyAt];
  const uint8_t port = data[kTclPhysicalPortAt];
  for (uint8_t i = 0; i < entries && !m.full() && !m.ended; ++i) {
    const uint8_t *e = data + kTclEntriesAt + i * kTclEntrySize;
    const uint16_t handle = eventU16(e);
    // One byte holds both link rates, the current one in the high half and the previous one in the
    // low half: 0xA0 means 10 now and 0 before.
    const uint8_t current = e[2] >> 4, previous = e[2] & 0x0F;
    // Each entry starts a slot of its own under the same sequence number; an entry that reports
    // nothing hands it on to the next.
    VX_EVT_DETAIL &r = m.slot(seq);
    switch (e[3] & kTclPhyReasonMask) {
    case kTclPhyChanged: {
      // Only crossing the running limit counts. A change from one running rate to another is
      // neither lost nor restored and gives no record.
      const bool lost = current < kLinkRateRunning && previous >= kLinkRateRunning;
      const bool restored = current >= kLinkRateRunning && previous < kLinkRateRunning;
      if (!lost && !restored) break;
      const uint32_t code = lost ? 223 : 224;
      // Entries stand for consecutive phys: with a start phy of 4, the entry at i = 2 is phy 6.
      const uint32_t phyNumber = uint32_t{startPhy} + i;
      const uint32_t portNumber = port;
      std::memcpy(r.args, &portNumber, sizeof portNumber);
      std::memcpy(r.args + 4, &phyNumber, sizeof phyNumber);
      std::snprintf(m.text, sizeof m.text, event_catalogue::eventRow(code)->format, portNumber, phyNumber);
      m.keep(code);
      break;
    }
    case kTclPhyTargetAdded: {
      // The enclosure is put in after the lookup and overrides the cached one. The test for an
      // ended mapping must follow, because the lookup itself can end it.
      const uint32_t ref = withEnclosure<Copy>(arrivedDrive(m, seq, handle, false), enclosure);
      if (!m.ended) driveRecord(m, 91, ref);
      break;
    }
    case kTclPhyTargetNotResponding: {
      const uint32_t ref = withEnclosure<Copy>(departedDrive(m, seq, handle), enclosure);
      if (!m.ended) driveRecord(m, 112, ref);
      break;
    }
    default: break;
    }
  }
  // Set even when no entry needed a rebuild, so this sequence number causes none afterwards.
  m.noteSeq(seq);
}

template <typename Copy> void enclosureStatus(Mapping<Copy> &m, uint32_t seq, const uint8_t *data) {
  const uint16_t handle = eventU16(data + kEnclStatusHandleAt);
  // Tested before the rebuild, so events of handles up to the limit cost no cache walk.
  if (handle <= Copy::kEventEnclosureHandleAbove) return;
  // Comes before read access is taken, and before the reason is looked at: an unknown reason still
  // refreshes the cache.
  m.rebuildOnce(seq);
  const uint8_t reason = data[kEnclStatusReasonAt];
  if (reason != kEnclStatusAdded && reason != kEnclStatusNotResponding) {
    TLDebugLog<Copy>(kLogInfo, "MapDriverEvents: IOPI_EVENT_SAS_ENCL_DEVICE_STATUS_CHANGE -> Unknown reasonCode %d\n",
                     reason);
    return;
  }
  PdCache<Copy> *cache = pdCacheOf<Copy>(m.ctrlId);
  // The loop below leaves only by break, so the one release after it is always reached. A return
  // added inside the loop would keep read access held.
  if (cache == nullptr || !WaitAndGetReadAccess<Copy>(false)) return;
  const bool added = reason == kEnclStatusAdded;
  // An enclosure that arrived is looked for among the live entries, one that left among the
  // removed ones, each with its own count.
  const PdEntry<Copy> *list = added ? liveEntries(cache) : cache->m_removed_pdInfo;
  const uint32_t n = std::min<uint32_t>(added ? cache->m_count : cache->m_pdRmvdCount, TL_MAX_PDS);
  const auto wanted = static_cast<decltype(PdEntry<Copy>::enclIndex)>(handle); // as the entry keeps it
  uint32_t ref = kNoDrive;
  for (uint32_t i = 0; i < n; ++i) {
    const PdEntry<Copy> &e = list[i];
    // Passes over unused entries and ordinary drives: an enclosure's own device is the one whose
    // device id equals its enclosure device id.
    if (e.deviceHandle == TL_INVALID_HANDLE || e.deviceId != e.enclDeviceId) continue;
    bool same = e.enclIndex == wanted;
    if constexpr (Copy::kEnclosureEventTakesPartner) same = same || (!added && e.partnerEnclIndex == wanted);
    if (!same) continue;
    if (e.enclType == TL_ENCL_TYPE_SES) {
      const uint8_t index =
          Copy::kEnclosureEventTakesPartner && !added ? static_cast<uint8_t>(handle) : static_cast<uint8_t>(e.enclIndex);
      ref = driveRef(e.deviceId, index, e.slotNumber);
      break;
    }
    // Reached when the index matched but the type is not SES. Copies with this setting then stop
    // without a record, the others search on.
    if (Copy::kEnclosureEventFirstMatchDecides) break;
  }
  StopReadAccess<Copy>();
  // Unlike the drive events, an enclosure that was not found is not reported at all.
  if (ref == kNoDrive) return;
  const uint32_t code = added ? 164 : 166;
  VX_EVT_DETAIL &r = m.slot(seq);
  m.putDrive(r, ref);
  // Both texts name the enclosure's own device as a drive reference.
  m.describe(code, vx_evt_args::VX_EVT_ARGS_PD, 1, ref);
  m.keep(code);
}

template <typename Copy> void pcieDeviceStatus(Mapping<Copy> &m, uint32_t seq, const uint8_t *data) {
  // Done before the reason is tested, so this sequence number counts as served even when the event
  // is only logged.
  m.noteSeq(seq);
  const uint8_t reason = data[kDevStatusReasonAt];
  if (reason != kDevStatusSmartData && reason != kDevStatusInternalReset) {
    TLDebugLog<Copy>(kLogInfo, "MapDriverEvents: IOPI_EVENT_PCIE_DEVICE_STATUS_CHANGE -> Unknown reasonCode %d\n",
                     reason);
    return;
  }
  VX_EVT_DETAIL &r = m.slot(seq);
  // No test for an ended mapping is needed, since the lookup by handle never ends it. An unknown
  // drive is reported as kNoDrive.
  const uint32_t ref = m.pcieDriveOf(eventU16(data + kDevStatusHandleAt));
  m.putDrive(r, ref);
  if (reason == kDevStatusSmartData) {
    m.describe(96, vx_evt_args::VX_EVT_ARGS_PD, 1, ref);
    m.keep(96);
  } else {
    // The reset's type is the reason the firmware gave.
    m.describe(268, vx_evt_args::VX_EVT_ARGS_PD_ERR, 2, ref, reason);
    m.keep(268);
  }
}

template <typename Copy> void pcieTopologyChange(Mapping<Copy> &m, uint32_t seq, const uint8_t *data) {
  const uint8_t entries = std::min<uint8_t>(data[kPcieTclEntryCountAt], kPcieTclMostEntries);
  for (uint8_t i = 0; i < entries && !m.full() && !m.ended; ++i) {
    const uint8_t *e = data + kPcieTclEntriesAt + i * kPcieTclEntrySize;
    const uint16_t handle = eventU16(e);
    const uint8_t status = e[kPcieTclPortStatusAt];
    // Prepared before the status is known, because driveRecord fills the slot that is already
    // open.
    m.slot(seq);
    if (status == kPciePortDeviceAdded) {
      const uint32_t ref = arrivedDrive(m, seq, handle, true);
      if (!m.ended) driveRecord(m, 91, ref);
    } else if (status == kPciePortNotResponding) {
      // Departures go through the target id, not the handle lookup used for arrivals, so this
      // branch can end the mapping.
      const uint32_t ref = departedDrive(m, seq, handle);
      if (!m.ended) driveRecord(m, 112, ref);
    } else {
      TLDebugLog<Copy>(kLogInfo, "MapDriverEvents: PCIe topology change, port status %d\n", status);
    }
  }
  m.noteSeq(seq);
}

template <typename Copy> void diagnosticTrigger(Mapping<Copy> &m, uint32_t seq, const uint8_t *data) {
  VX_EVT_DETAIL &r = m.slot(seq);
  // The two copies together move bytes 0 to 11 of the event data unchanged to the start of the
  // arguments.
  std::memcpy(r.args, data, 8);
  std::memcpy(r.args + 8, data + 8, 4);
  m.plainText(event_catalogue::kDiagnosticTriggerCode);
  m.keep(event_catalogue::kDiagnosticTriggerCode);
}

// The member being rebuilt of an IR3 volume: the one the cache holds rebuilding, else the first
// whose physical disk the adapter reports rebuilding.
template <typename Copy> const PdEntry<Copy> *GetPhysDiskNumOfRbldDrive(uint32_t ctrlId, uint16_t volumeHandle) {
  // Returns the cache entry, not a disk number. The cache is asked first because the other way
  // reads a configuration page for the volume and one for each member until a rebuilding one turns
  // up.
  PdEntry<Copy> *cached =
      GetRebuildingPdFromCache<Copy>(pdCacheOf<Copy>(ctrlId), volumeTargetOf<Copy>(ctrlId, volumeHandle));
  if (cached != nullptr) return cached;
  std::vector<uint8_t> page;
  if (GetActiveRaidVolumePage0<Copy>(ctrlId, volumeHandle, &page) != TL_SUCCESS) return nullptr;
  for (uint8_t number : volumeMembers(page)) {
    MPI_RAID_PHYS_DISK_PAGE0 disk = {};
    // A member whose page cannot be read is passed over, so that one failure does not hide the
    // rebuilding disk behind it.
    if (GetPhysDiskPage0<Copy>(ctrlId, number, 0, &disk) != TL_SUCCESS) continue;
    if (disk.physDiskState != kMpiRaidPdStateRebuilding) continue;
    PdEntry<Copy> *e = GetPdInfoByPhysDiskNum<Copy>(pdCacheOf<Copy>(ctrlId), number, false);
    // Stores the state the adapter reported, so the cache entry agrees with it from now on.
    if (e != nullptr) e->physDiskState = kMpiRaidPdStateRebuilding;
    // Ends the search at the first rebuilding disk, even when the cache has no entry for it; the
    // caller then gets null.
    return e;
  }
  return nullptr;
}

template <typename Copy> void irOperationStatus(Mapping<Copy> &m, uint32_t seq, const uint8_t *data) {
  const uint16_t volumeHandle = eventU16(data + kIrOpVolumeHandleAt);
  // Scales percent to the full 16-bit range: 50 becomes 32767 and 100 becomes 65535. Without the
  // cap, a value above 100 would wrap to a small progress.
  const uint16_t progress = static_cast<uint16_t>(std::min<uint32_t>(data[kIrOpPercentAt], 100) * 65535u / 100u);
  // Held at the top of its 16 bits: 70000 becomes 65535, where a plain cast would give 4464.
  const uint16_t elapsed = static_cast<uint16_t>(std::min<uint32_t>(eventU32(data + kIrOpElapsedAt), 65535));
  // Progress in the low half, elapsed time in the high half: 50 percent with an elapsed value of
  // 10 gives 0x000A7FFF.
  const uint32_t progressWord = uint32_t{progress} | uint32_t{elapsed} << 16;
  uint32_t code = 0;
  switch (data[kIrOpOperationAt]) {
  case kIrOpOnlineCapacityExpansion: code = 77; break;
  case kIrOpConsistencyCheck: code = 65; break;
  case kIrOpBackgroundInit: code = 52; break;
  case kIrOpMakeDataConsistent: code = 65; break;
  // A resync is reported for the drive being rebuilt, not for the volume, so it builds its own
  // record and returns. Without such a drive there is no record.
  case kIrOpResync: {
    const PdEntry<Copy> *drive = GetPhysDiskNumOfRbldDrive<Copy>(m.ctrlId, volumeHandle);
    if (drive == nullptr) return;
    VX_EVT_DETAIL &r = m.slot(seq);
    const uint32_t ref = driveRef(drive->deviceId, static_cast<uint8_t>(drive->enclIndex), drive->slotNumber);
    m.putDrive(r, ref);
    std::memcpy(r.args + 4, &progressWord, sizeof progressWord);
    m.describe(103, vx_evt_args::VX_EVT_ARGS_PD_PROGRESS, 2, ref, progressWord);
    m.keep(103);
    return;
  }
  default: return;
  }
  VX_EVT_DETAIL &r = m.slot(seq);
  // The volume is named by its target id, not by the handle in the event, and takes the place a
  // drive reference has in drive records.
  const uint32_t volume = volumeTargetOf<Copy>(m.ctrlId, volumeHandle);
  std::memcpy(r.args, &volume, sizeof volume);
  std::memcpy(r.args + 4, &progressWord, sizeof progressWord);
  m.describe(code, vx_evt_args::VX_EVT_ARGS_LD_PROGRESS, 2, volume, progressWord);
  m.keep(code);
}

// Whether the copy maps an MPI event.
template <typename Copy> bool mapsEvent(uint32_t code) {
  switch (code) {
  case kMpiEventSasDeviceStatusChange:
  case kMpiEventSasDiscovery:
  case kMpiEventSasTopologyChangeList:
  case kMpiEventSasEnclDeviceStatusChange:
  case kMpiEventDiagnosticTrigger: return true;
  // The answer depends on the copy here and for the PCIe events. mapOne does not ask again, so
  // this test must come before it.
  case kMpiEventIrOperationStatus: return Copy::kMapsIrOperationStatus;
  case kMpiEventPcieDeviceStatusChange:
  case kMpiEventPcieEnumeration:
  case kMpiEventPcieTopologyChangeList: return Copy::kMapsPcieEvents;
  default: return false;
  }
}

template <typename Copy> void mapOne(Mapping<Copy> &m, uint32_t code, uint32_t seq, const uint8_t *data) {
  switch (code) {
  case kMpiEventSasDeviceStatusChange: sasDeviceStatus(m, seq, data); break;
  case kMpiEventIrOperationStatus: irOperationStatus(m, seq, data); break;
  case kMpiEventSasDiscovery: sasDiscovery(m, seq, data); break;
  case kMpiEventSasTopologyChangeList: sasTopologyChange(m, seq, data); break;
  case kMpiEventSasEnclDeviceStatusChange: enclosureStatus(m, seq, data); break;
  case kMpiEventPcieDeviceStatusChange: pcieDeviceStatus(m, seq, data); break;
  case kMpiEventPcieEnumeration: TLDebugLog<Copy>(kLogInfo, "MapDriverEvents: PCIe enumeration event\n"); break;
  case kMpiEventPcieTopologyChangeList: pcieTopologyChange(m, seq, data); break;
  case kMpiEventDiagnosticTrigger: diagnosticTrigger(m, seq, data); break;
  default: break;
  }
}

} // namespace

template <typename Copy> void LibraryEventTypes(uint32_t types[kDriverEventTypeWords]) {
  // Cleared first, because the bits are then added one by one with OR.
  std::fill(types, types + kDriverEventTypeWords, 0u);
  for (uint32_t code : Copy::kEnabledDriverEvents) types[eventTypeWord(code)] |= eventTypeBit(code);
}

template <typename Copy> uint16_t maxDriverEvents() { return driverState<Copy>().maxEvents.load(); }
template <typename Copy> void setMaxDriverEvents(uint16_t entries) {
  // A larger request is cut down silently; read the value back to learn the capacity in force.
  driverState<Copy>().maxEvents.store(std::min(entries, TL_MOST_DRIVER_EVENTS));
}

template <typename Copy> TL_STATUS GetEventQuery(uint32_t ctrlId, MPI_DRIVER_EVENT_QUERY *query) {
  std::memset(query, 0, sizeof *query);
  return DriverPassThru<Copy>(ctrlId, kDriverFunctionEvent10, query, sizeof *query, nullptr);
}

template <typename Copy> TL_STATUS EnableEvent(uint32_t ctrlId, const uint32_t types[4]) {
  MPI_DRIVER_EVENT_ENABLE request = {};
  std::memcpy(request.types, types, sizeof request.types);
  return DriverPassThru<Copy>(ctrlId, kDriverFunctionEvent11, &request, sizeof request, nullptr);
}

template <typename Copy> TL_STATUS GetEventsPage(uint32_t ctrlId, uint8_t *buffer, uint32_t size) {
  if (size > 0) std::memset(buffer, 0, size);
  // Only whole events are asked for: a buffer for two and a half events requests two, and the rest
  // stays zero. A buffer smaller than one event gives success with nothing but zeros.
  const uint32_t whole = size / kDriverEventSize * kDriverEventSize;
  if (whole == 0) return TL_SUCCESS;
  return DriverPassThru<Copy>(ctrlId, kDriverFunctionEventBuffer, buffer, whole, nullptr);
}

template <typename Copy> TL_STATUS GetDriverEventsWithMutex(uint32_t ctrlId, uint8_t *buffer, uint32_t size) {
  return withCtrlMutex<Copy>(ctrlId, [&] { return GetEventsPage<Copy>(ctrlId, buffer, size); });
}

// Gives an upper bound for the records that n events can map to, since filters and unmapped codes
// only lower the number.
uint32_t driverRecordCount(const CCircularQueue &queue, uint32_t seqNum, uint16_t n) {
  if (queue.count() == 0) return 0;
  int16_t idx = queue.GetElementIndex(seqNum);
  // When the wanted sequence number is not in the ring, the count starts at the oldest event.
  if (idx < 0) idx = queue.GetOldestElementIndex();
  if (idx < 0) return 0;
  uint32_t records = 0;
  for (uint16_t i = 0; i < n; ++i) {
    const uint8_t *e = queue.element(idx);
    // The walk stays within the snapshot's valid events.
    idx = static_cast<int16_t>((idx + 1) % queue.count());
    if (e == nullptr) break;
    ++records;
    const uint32_t code = eventU32(e);
    const uint8_t *data = e + kDriverEventDataAt;
    if (code == kMpiEventSasTopologyChangeList) {
      // The event itself is already counted as one, so only further entries are added: 5 entries
      // add 4, and 0 or 1 add nothing.
      records += std::max<uint32_t>(std::min<uint8_t>(data[kTclEntryCountAt], kTclMostEntries), 1) - 1;
    } else if (code == kMpiEventPcieTopologyChangeList) {
      records += std::max<uint32_t>(std::min<uint8_t>(data[kPcieTclEntryCountAt], kPcieTclMostEntries), 1) - 1;
    }
  }
  return records;
}

template <typename Copy> void MapDriverEvents(TL_EVT_MAP_CONTEXT_S *context, VX_EVT_DETAIL *records) {
  const CCircularQueue &queue = *context->queue;
  TL_EVT_MAP_START_S start;
  CTLController *ctrl = beginMapping<Copy>(context, &start);
  if (ctrl == nullptr) return;
  const uint32_t capacity = start.capacity;
  const uint16_t n = start.n;
  int16_t idx = start.idx;
  // Only the low 24 bits of the controller index are kept, as the index into the per-controller
  // state.
  Mapping<Copy> m{context, records, context->ctrlId, GetCtrlIndex<Copy>(context->ctrlId) & 0xFFFFFF, ctrl, capacity};
  // Events that are skipped use up n as well; full() is tested before each event because slot does
  // not test it.
  for (uint16_t i = 0; i < n && idx >= 0 && !m.full() && !m.ended; ++i) {
    if (IsLibraryExiting<Copy>()) {
      TLDebugLog<Copy>(kLogInfo, "MapDriverEvents: Library Exit is called %d\n", 1);
      break;
    }
    const uint8_t *e = queue.element(idx);
    // The walk stays within the snapshot's valid events.
    idx = static_cast<int16_t>((idx + 1) % queue.count());
    if (e == nullptr) break;
    MPI_DRIVER_EVENT event;
    // Copied into a local structure, because the ring hands out plain bytes.
    std::memcpy(&event, e, sizeof event);
    if (event.eventCode < kMpiEventSasDeviceStatusChange || event.eventCode > kMpiEventDiagnosticTrigger ||
        !mapsEvent<Copy>(event.eventCode)) {
      TLDebugLog<Copy>(kLogInfo, "MapDriverEvents : Event not mapped; pInfo->EventType = 0x%x\n", event.eventCode);
      continue;
    }
    // The event's context field serves as the sequence number, both in the records and for the one
    // rebuild per event.
    mapOne(m, event.eventCode, event.context, event.data);
  }
  // Also reached when the walk stops early, so the caller gets the records finished up to then.
  context->count = m.produced;
}

template <typename Copy>
TL_STATUS MapDriverEventsWithMutex(uint32_t ctrlId, TL_EVT_MAP_CONTEXT_S *context, VX_EVT_DETAIL *records) {
  return withCtrlMutex<Copy>(ctrlId, [&] {
    MapDriverEvents<Copy>(context, records);
    // The mapping itself reports no failure; what came of it shows only in the context's count.
    return TL_SUCCESS;
  });
}

template <typename Copy> void ResetDriverEventMapping() {
  DriverEventState<Copy> &s = driverState<Copy>();
  s.maxEvents.store(0);
  // The sequence numbers may stay, since they are read only where rebuilt is set.
  std::fill(std::begin(s.rebuilt), std::end(s.rebuilt), false);
}

// The template bodies are in this source file, so a new function used elsewhere must be added to
// this list for both copies or it will not link.
#define TARNLIB_DRIVER_EVENTS(Copy)                                                            \
  template uint16_t maxDriverEvents<Copy>();                                                   \
  template void setMaxDriverEvents<Copy>(uint16_t);                                            \
  template TL_STATUS GetEventQuery<Copy>(uint32_t, MPI_DRIVER_EVENT_QUERY *);                  \
  template TL_STATUS EnableEvent<Copy>(uint32_t, const uint32_t *);                            \
  template TL_STATUS GetEventsPage<Copy>(uint32_t, uint8_t *, uint32_t);                       \
  template TL_STATUS GetDriverEventsWithMutex<Copy>(uint32_t, uint8_t *, uint32_t);            \
  template void MapDriverEvents<Copy>(TL_EVT_MAP_CONTEXT_S *, VX_EVT_DETAIL *);                \
  template TL_STATUS MapDriverEventsWithMutex<Copy>(uint32_t, TL_EVT_MAP_CONTEXT_S *, VX_EVT_DETAIL *); \
  template void ResetDriverEventMapping<Copy>();                                               \
  template void LibraryEventTypes<Copy>(uint32_t *);
TARNLIB_DRIVER_EVENTS(ItCopy)
TARNLIB_DRIVER_EVENTS(Ir3Copy)
#undef TARNLIB_DRIVER_EVENTS

} // namespace tarnlib
