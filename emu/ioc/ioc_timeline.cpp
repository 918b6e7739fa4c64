/*
 * Applies the changes an adapter's "timeline" schedules once the clock reaches them.
 * advanceAdapterTimelines stamps the start time, hands the due changes to applyChange in time
 * order and erases them from the state. Changes go through a TopologyChange, and those to drives
 * are then reported as driver events: topology change lists first, device status after. The events
 * are built from Reported snapshots, taken after the commit of an insertion but before that of a
 * removal. A cached epoch and next due time let a call return without a walk.
 */
#include "emu/ioc/ioc_timeline.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "emu/clock.h"
#include "emu/device_validation.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_devices.h"
#include "emu/ioc/ioc_driver_events.h"
#include "emu/machine.h"
#include "emu/state.h"
#include "emu/topology/topology_change.h"
#include "emu/vki/encl/encl_ses.h"
#include "wire/mpi/event_messages.h"

namespace emu {

namespace {

using namespace mpi_wire;

// The names checkTimeline accepts. applyChange sends whatever is not an insertion or removal to
// changeEnclosure, so another enclosure action needs a row in kLists there too; without one it
// would pass the check and alter no element.
const char *const kActions[] = {"insert_drive", "remove_drive", "fail_power_supply", "remove_fan",
                                "raise_temperature"};

// One device of a change as the adapter reports it in its events.
struct Reported {
  // A copy, so that the handles, rate and address the events read outlast the view they came from
  // and, for a removal, the drive itself.
  IocDevice device;
  // The PHY count of the device's parent, be it the adapter or an expander, and not of the device.
  uint8_t numPhys = 0;
  uint8_t port = 0;
};

// Starts with the adapter's own PHY count and replaces it when the parent handle leads to an
// expander in the topology. If no such expander is found, the adapter's count stays.
Reported reportedOf(const IocDevices &v, const Json &adapter, const IocDevice &d) {
  Reported r{d, static_cast<uint8_t>(iocPhyCount(adapter)), v.portOf(d)};
  if (!d.direct) {
    const IocDevice *parent = v.byHandle(d.parentHandle);
    const TopologyModel &topology = *v.model->topology;
    if (parent != nullptr && parent->kind == IocDeviceKind::Expander && parent->expander < topology.expanders.size()) {
      // The event has one byte for the count, so a larger expander is reported with 255 instead of
      // a wrapped number.
      r.numPhys = static_cast<uint8_t>(std::min<size_t>(topology.expanders[parent->expander].phys.size(), 255));
    }
  }
  return r;
}

// Low byte first, as the event data wants it: 0x1234 is stored as 34 12. The caller's buffer must
// reach at least to at + 1.
void put16(std::vector<uint8_t> &b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The SAS topology change lists of devices that came (added) or went: one list per parent,
// its entries the parent's PHYs from the lowest to the highest one named.
void sasChangeLists(Json &adapter, const std::vector<Reported> &devices, bool added) {
  std::map<uint32_t, std::vector<const Reported *>> byParent;
  for (const Reported &r : devices) {
    // Key 0 is kept for devices on the adapter's own PHYs. The others use their parent handle plus
    // one, in 32 bits so that 0xFFFF does not wrap into that group. The map's order puts the
    // direct group's event first and the rest by rising handle.
    byParent[r.device.direct ? 0u : r.device.parentHandle + 1u].push_back(&r);
  }
  for (const auto &group : byParent) {
    const std::vector<const Reported *> &list = group.second;
    uint8_t low = 0xFF, high = 0;
    for (const Reported *r : list) {
      low = std::min(low, r->device.parentPhy);
      high = std::max(high, r->device.parentPhy);
    }
    // PHYs 2 and 5 give 4 entries, for PHYs 2 to 5, with the start PHY 2. The cap keeps the list
    // within the most entries an event may have.
    const uint32_t count = std::min<uint32_t>(high - low + 1u, kTclMostEntries);
    std::vector<uint8_t> data(kTclEntriesAt + count * kTclEntrySize, 0);
    // One device stands for the group in the header: enclosure handle, parent, PHY count and port
    // are taken from the first one listed.
    const Reported &first = *list.front();
    put16(data, kTclEnclosureHandleAt, first.device.enclosureHandle);
    put16(data, kTclExpanderHandleAt, first.device.direct ? 0 : first.device.parentHandle);
    data[kTclNumPhysAt] = first.numPhys;
    data[kTclEntryCountAt] = static_cast<uint8_t>(count);
    data[kTclStartPhyAt] = low;
    data[kTclPhysicalPortAt] = first.port;
    // Every entry starts as unchanged, so the PHYs in a gap, 3 and 4 when 2 and 5 are named, do
    // not look like arrivals or losses.
    for (uint32_t i = 0; i < count; ++i) data[kTclEntriesAt + i * kTclEntrySize + 3] = kTclPhyNoChange;
    for (const Reported *r : list) {
      const uint32_t i = r->device.parentPhy - low;
      // A PHY beyond the capped count has no entry to write to. Its device is missing from this
      // list but still gets its event from statusChanges.
      if (i >= count) continue;
      const size_t at = kTclEntriesAt + i * kTclEntrySize;
      put16(data, at, r->device.handle);
      const uint8_t rate = static_cast<uint8_t>(r->device.linkRate & 0x0F);
      // The rate goes into the high half of the byte for a device that came and into the low half
      // for one that went, with the other half 0: rate 0x0B becomes 0xB0 or 0x0B.
      data[at + 2] = added ? static_cast<uint8_t>(rate << 4) : rate;
      data[at + 3] = added ? kTclPhyTargetAdded : kTclPhyTargetNotResponding;
    }
    appendDriverEvent(adapter, kMpiEventSasTopologyChangeList, data);
  }
}

// Unlike the SAS lists, this is a single event with one entry per device in the order given,
// without grouping by parent or filling of gaps.
void pcieChangeList(Json &adapter, const std::vector<Reported> &devices, bool added) {
  // The header takes its port from the first device, and front() on an empty vector is undefined.
  if (devices.empty()) return;
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(devices.size()), kPcieTclMostEntries);
  std::vector<uint8_t> data(kPcieTclEntriesAt + count * kPcieTclEntrySize, 0);
  data[kPcieTclEntryCountAt] = static_cast<uint8_t>(count);
  data[kPcieTclStartPortAt] = devices.front().port;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = kPcieTclEntriesAt + i * kPcieTclEntrySize;
    put16(data, at, devices[i].device.handle);
    data[at + kPcieTclPortStatusAt] = added ? kPciePortDeviceAdded : kPciePortNotResponding;
    // The link information is current for a device that came and previous for one that went; the
    // field not chosen stays 0.
    data[at + (added ? kPcieTclCurrentInfoAt : kPcieTclPreviousInfoAt)] = devices[i].device.linkRate;
  }
  appendDriverEvent(adapter, kMpiEventPcieTopologyChangeList, data);
}

// The device status of each device that came or went, after its topology change list.
void statusChanges(Json &adapter, const std::vector<Reported> &devices, bool added) {
  for (const Reported &r : devices) {
    std::vector<uint8_t> data(28, 0);
    data[kDevStatusReasonAt] = added ? kDevStatusInternalResetDone : kDevStatusTaskAbortDone;
    data[3] = r.port;
    put16(data, kDevStatusHandleAt, r.device.handle);
    // The address fills bytes 12 to 19, lowest byte first.
    for (int b = 0; b < 8; ++b) data[12 + b] = static_cast<uint8_t>(r.device.sasAddress >> (8 * b));
    // SAS and NVMe devices share this data layout here; only the event code differs.
    appendDriverEvent(adapter, r.device.nvme ? kMpiEventPcieDeviceStatusChange : kMpiEventSasDeviceStatusChange,
                      data);
  }
}

// Splits the devices by protocol for the lists, then gives the unsplit vector to statusChanges, so
// the status events keep the order in which the change named the drives.
void reportChange(Json &adapter, const std::vector<Reported> &devices, bool added) {
  std::vector<Reported> sas, pcie;
  for (const Reported &r : devices) (r.device.nvme ? pcie : sas).push_back(r);
  if (!sas.empty()) sasChangeLists(adapter, sas, added);
  pcieChangeList(adapter, pcie, added);
  statusChanges(adapter, devices, added);
}

// The devices (first path) of the given drives in a view.
std::vector<Reported> reportedDrives(const Json &adapter, const std::vector<uint16_t> &ids) {
  std::vector<Reported> out;
  const std::shared_ptr<const IocDevices> v = iocDevices(adapter);
  for (uint16_t id : ids) {
    const IocDevice *d = v->byHandle(id);
    // An id that leads to no drive is passed over, so the result can be shorter than ids and no
    // event is made for it.
    if (d != nullptr && d->kind == IocDeviceKind::Drive) out.push_back(reportedOf(*v, adapter, *d));
  }
  return out;
}

// A change may use the single member, the array or both; the single one then comes first. With
// neither the result is empty.
std::vector<Json> listOf(const Json &change, const char *one, const char *many) {
  std::vector<Json> out;
  if (change.contains(one)) out.push_back(change[one]);
  if (const Json *list = findArray(change, many)) {
    for (const Json &j : *list) out.push_back(j);
  }
  return out;
}

void insertDrives(Json &adapter, const Json &change) {
  TopologyChange edit(adapter, topologyHost(adapter, iocSasAddress(adapter)));
  std::vector<uint16_t> ids;
  for (const Json &drive : listOf(change, "drive", "drives")) {
    if (!drive.is_object()) throw StateError("timeline: a drive to insert is an object");
    // A refusal throws before commit() is reached, so a change that names several drives does not
    // go through with only some of them.
    if (edit.addDrive(drive) != TopologyRefusal::None) {
      throw StateError("timeline: the drive cannot be inserted: " + edit.refusal());
    }
    ids.push_back(static_cast<uint16_t>(getUnsigned(drive, "device_id", 0, 0xFFFE)));
  }
  if (!edit.commit()) return;
  // The view is read again after the commit, since the new drives get their handles, ports and
  // parents only in the changed topology.
  reportChange(adapter, reportedDrives(adapter, ids), true);
}

void removeDrives(Json &adapter, const Json &change) {
  std::vector<uint16_t> ids;
  for (const Json &id : listOf(change, "device_id", "device_ids")) {
    ids.push_back(static_cast<uint16_t>(asUnsigned(id, "timeline device_id", 0xFFFE)));
  }
  // What the adapter reported of them while they were there.
  const std::vector<Reported> gone = reportedDrives(adapter, ids);
  TopologyChange edit(adapter, topologyHost(adapter, iocSasAddress(adapter)));
  for (uint16_t id : ids) {
    if (edit.removeDrive(id) != TopologyRefusal::None) {
      throw StateError("timeline: drive " + std::to_string(id) + " cannot be removed: " + edit.refusal());
    }
  }
  // No events go out when commit() reports false, so the snapshots in gone are then dropped.
  if (!edit.commit()) return;
  reportChange(adapter, gone, false);
}

// The enclosure's "ses" list of a kind, made whole (its default count of plain elements) when
// the state gives none.
Json &sesList(Json &ses, const Json &enclosure, const char *name, SesKind kind) {
  // The list is written out so that an element can be addressed by its index even when the state
  // never mentioned it. A list that is there is taken as it is, also when it is shorter than the
  // default count.
  if (!ses.contains(name)) {
    Json list = Json::array();
    for (uint8_t i = 0; i < sesElementCount(enclosure, kind); ++i) list.push_back(Json::object());
    ses[name] = list;
  }
  // A reference into ses, so the caller's edits of an element land in the object it later stores.
  return arrayMember(ses, name);
}

void changeEnclosure(Json &adapter, const Json &change, const std::string &action) {
  const uint16_t id = static_cast<uint16_t>(getUnsigned(change, "enclosure", 0, 0xFFFE));
  const size_t element = static_cast<size_t>(getUnsigned(change, "element", 0, 255));
  const Json *enclosures = findArray(adapter, "enclosures");
  const Json *enclosure = nullptr;
  for (size_t i = 0; enclosures != nullptr && i < enclosures->size(); ++i) {
    // An entry without "device_id" reads as 0xFFFF, which no change can name because the id is
    // limited to 0xFFFE.
    if (getUnsigned((*enclosures)[i], "device_id", 0xFFFF) == id) enclosure = &(*enclosures)[i];
  }
  if (enclosure == nullptr) throw StateError("timeline: no enclosure " + std::to_string(id));
  // The edits are made on this copy. The adapter's own enclosure changes only through
  // setEnclosureField and commit() below, so a throw in between leaves it as it was.
  Json ses = enclosure->value("ses", Json::object());
  const struct {
    const char *action, *list;
    SesKind kind;
  } kLists[] = {{"fail_power_supply", "power_supplies", SesKind::PowerSupply},
                {"remove_fan", "fans", SesKind::Fan},
                {"raise_temperature", "temperature_sensors", SesKind::Temperature}};
  for (const auto &k : kLists) {
    if (action != k.action) continue;
    Json &list = sesList(ses, *enclosure, k.list, k.kind);
    if (element >= list.size()) {
      throw StateError("timeline: enclosure " + std::to_string(id) + " has no " + k.list + " element " +
                       std::to_string(element));
    }
    Json &e = list[element];
    if (action == "fail_power_supply") {
      e["fail"] = true;
      e["status"] = 2; // critical
    } else if (action == "remove_fan") {
      // The later fans move down by one: after fan 1 of three is removed, the old fan 2 is element
      // 1, and a later change naming element 2 throws. The reference e must not be used after
      // this.
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(element));
    } else {
      const int64_t celsius = getSigned(change, "celsius", 25);
      const SesTemperatureFlags f = sesTemperatureFlags(ses, celsius);
      e["celsius"] = celsius;
      e["ot_warning"] = f.overWarning;
      e["ot_failure"] = f.overFailure;
      // The failure flag is tested first, so a temperature over both limits gets 2 and not 3.
      e["status"] = f.overFailure ? 2 : f.overWarning ? 3 : 1; // critical, noncritical, OK
    }
  }
  TopologyChange edit(adapter, topologyHost(adapter, iocSasAddress(adapter)));
  if (edit.setEnclosureField(id, "ses", ses) != TopologyRefusal::None) {
    throw StateError("timeline: enclosure " + std::to_string(id) + ": " + edit.refusal());
  }
  // No reportChange follows, since the topology lists and status events are built for drives only.
  edit.commit();
}

void applyChange(Json &adapter, const Json &change) {
  const std::string action = getString(change, "action");
  if (action == "insert_drive") {
    insertDrives(adapter, change);
  } else if (action == "remove_drive") {
    removeDrives(adapter, change);
  } else {
    changeEnclosure(adapter, change, action);
  }
}

// Checks the shape, times and action names at load. The drive, enclosure or element a change names
// is looked at only when it falls due, because earlier changes may have altered what is there; the
// appliers throw then.
void checkTimeline(const Json &, const Json &, const Json &adapter) {
  const Json *timeline = findObject(adapter, "timeline");
  if (timeline == nullptr) return;
  getUnsigned(*timeline, "start_ms", 0);
  const Json *changes = findArray(*timeline, "changes");
  for (size_t i = 0; changes != nullptr && i < changes->size(); ++i) {
    const Json &c = (*changes)[i];
    if (!c.is_object()) throw StateError("timeline: a change is an object");
    getUnsigned(c, "at_ms", 0);
    const std::string action = getString(c, "action");
    if (std::none_of(std::begin(kActions), std::end(kActions), [&](const char *a) { return action == a; })) {
      throw StateError("timeline: no action " + shownText(action));
    }
  }
}

const DeviceValidationRegistration timelineValidation(PortKind::Adapter, checkTimeline);

} // namespace

namespace {

// When the timelines have nothing due before a time and the machine has not changed since,
// an exchange does not walk them (they are looked at only when the clock has moved on to a
// change, or the machine changed).
struct TimelineDue {
  // With both values at 0 the first call finds no time below nextMs and walks the timelines.
  uint64_t epoch = 0;
  uint64_t nextMs = 0;
};

TimelineDue &timelineDue() {
  static TimelineDue due;
  return due;
}

} // namespace

// Returns true when it altered the machine, which includes the mere stamping of a start time.
bool advanceAdapterTimelines(Json &machine, uint64_t now) {
  TimelineDue &cache = timelineDue();
  if (cache.epoch == machineEpoch() && now < cache.nextMs) return false;
  Json *ports = findArray(machine, "ports");
  bool changed = false;
  uint64_t next = UINT64_MAX;
  for (size_t p = 0; ports != nullptr && p < ports->size(); ++p) {
    Json *adapter = (*ports)[p].is_object() ? portAdapter((*ports)[p]) : nullptr;
    Json *timeline = adapter != nullptr ? findObject(*adapter, "timeline") : nullptr;
    Json *changes = timeline != nullptr ? findArray(*timeline, "changes") : nullptr;
    // An empty list is passed over before the stamp, so a timeline without changes gets no start
    // time.
    if (changes == nullptr || changes->empty()) continue;
    // Times count from the first call that sees the timeline: stamped at 5000, a change with
    // "at_ms" 2000 falls due at 7000. The stamp is kept in the state, so later calls measure from
    // the same point.
    if (!timeline->contains("start_ms")) {
      (*timeline)["start_ms"] = now;
      changed = true;
    }
    const uint64_t start = getUnsigned(*timeline, "start_ms", now);
    // Due changes in the order of their times; those of one time in the order written.
    std::vector<size_t> due;
    for (size_t i = 0; i < changes->size(); ++i) {
      const uint64_t at = start + getUnsigned((*changes)[i], "at_ms", 0);
      if (at <= now) {
        due.push_back(i);
      } else {
        next = std::min(next, at);
      }
    }
    // With "at_ms" 300, 100 and 100 at indices 0, 1 and 2, the order becomes 1, 2, 0.
    std::stable_sort(due.begin(), due.end(), [&](size_t a, size_t b) {
      return getUnsigned((*changes)[a], "at_ms", 0) < getUnsigned((*changes)[b], "at_ms", 0);
    });
    if (due.empty()) continue;
    // The pointers changes and timeline lead into this same adapter, so applying a change must
    // leave its "timeline" in place.
    for (size_t i : due) applyChange(*adapter, (*changes)[i]);
    // Erased from the back, so that the indices before each one stay.
    std::vector<size_t> order(due);
    // due is sorted by time, but the erase needs the order of the indices, hence the second,
    // sorted copy.
    std::sort(order.begin(), order.end());
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      changes->erase(changes->begin() + static_cast<std::ptrdiff_t>(*it));
    }
    noteMachineChanged();
    changed = true;
  }
  // Stored only after a walk that altered nothing, so that next and the epoch describe the same
  // state.
  if (!changed) {
    cache.epoch = machineEpoch();
    cache.nextMs = next;
  }
  return changed;
}

// Looks without stamping or applying. The time returned may already have passed if the change is
// not applied yet, and UINT64_MAX means that nothing is scheduled.
uint64_t nextAdapterTimelineChange(const Json &machine) {
  const Json *ports = findArray(machine, "ports");
  uint64_t next = UINT64_MAX;
  for (size_t p = 0; ports != nullptr && p < ports->size(); ++p) {
    const Json *adapter = (*ports)[p].is_object() ? findObject((*ports)[p], portKindMember(PortKind::Adapter)) : nullptr;
    const Json *timeline = adapter != nullptr ? findObject(*adapter, "timeline") : nullptr;
    const Json *changes = timeline != nullptr ? findArray(*timeline, "changes") : nullptr;
    // Before the start is stamped, "at_ms" has no point to count from, so such a timeline is left
    // out.
    if (changes == nullptr || !timeline->contains("start_ms")) continue;
    const uint64_t start = getUnsigned(*timeline, "start_ms", 0);
    for (const Json &c : *changes) next = std::min(next, start + getUnsigned(c, "at_ms", 0));
  }
  return next;
}

} // namespace emu
