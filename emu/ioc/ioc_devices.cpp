/*
 * Turns an adapter's JSON document into one list of devices and one of enclosures, both sorted by
 * handle, which the pages and requests then search. iocDevices() is the way in and hands
 * buildIocDevices() to a held store as the builder. The build makes the model first, then the
 * enclosures, whose handles the drives need, then drives, enclosure processors and expanders;
 * after that it drops what cannot be reached, sorts, and refuses handles that clash. The records
 * point into the model, which the view owns, so whoever uses a record has to keep the view.
 */
#include "emu/ioc/ioc_devices.h"

#include <algorithm>
#include <map>
#include <string>

#include "emu/device_validation.h"
#include "emu/held_model.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_phys.h"
#include "emu/topology/topology_change.h"
#include "wire/mpi/device_pages.h"

namespace emu {

namespace {

using namespace mpi_wire;

// Offsets for handles the document does not give. A drive with handle 0x10 has its second port at
// 0x410, the first expander gets 0x300, and the second side of enclosure 1 becomes 0x41.
constexpr uint16_t kSecondPortHandleOffset = 0x400;
constexpr uint16_t kExpanderHandleBase = 0x300;
constexpr uint16_t kSecondSideHandleOffset = 0x40;

uint16_t u16Of(const Json &o, const char *key, uint64_t fallback) {
  return static_cast<uint16_t>(getUnsigned(o, key, fallback, 0xFFFF));
}

const Json *secondPath(const Json &device) { return findObject(device, "second_path"); }

// A "handle" in the device's "second_path" wins; without one the handle is derived from the first
// port's. Drives and enclosure processors share this rule.
uint16_t secondHandle(const Json &device, uint16_t first) {
  const Json *second = secondPath(device);
  return second != nullptr ? u16Of(*second, "handle", first + kSecondPortHandleOffset)
                           : static_cast<uint16_t>(first + kSecondPortHandleOffset);
}

// A missing "management" counts as "ses". Any other word throws, and since the load check builds
// the view, it stops the machine from loading.
bool sgpio(const CfgEnclosure &e) {
  const std::string how = getString(*e.json, "management", "ses");
  if (how != "ses" && how != "sgpio") {
    throw StateError("enclosure " + std::to_string(e.deviceId) + ": management " + shownText(how) +
                     " is neither \"ses\" nor \"sgpio\"");
  }
  return how == "sgpio";
}

uint16_t enclosureHandle(const CfgEnclosure &e) {
  return u16Of(*e.json, "enclosure_handle", uint16_t{e.index} + 1u);
}

// Both sides share the first handle unless the enclosure has a "second_path"; with one, the second
// side takes the handle given there or the first plus 0x40.
uint16_t sideHandle(const CfgEnclosure &e, uint8_t side) {
  const uint16_t first = enclosureHandle(e);
  if (side == 0) return first;
  const Json *second = secondPath(*e.json);
  return second != nullptr ? u16Of(*second, "enclosure_handle", first + kSecondSideHandleOffset)
                           : first;
}

// Makes the record of one side. The two sides differ only in their handle and their processor's
// handle; logical id, slots and flags come from the same fields for both.
IocEnclosure enclosureRecord(const CfgEnclosure &e, uint8_t side) {
  const Json &j = *e.json;
  IocEnclosure r;
  r.enclosure = &e;
  r.side = side;
  r.handle = sideHandle(e, side);
  r.logicalId = getUnsigned(j, "logical_id", e.sasAddress);
  const uint16_t method = sgpio(e) ? kMpiEnclosureMgmtSgpioIoc : kMpiEnclosureMgmtSesScsi;
  // Giving a chassis slot marks it valid by default, but explicit "position_flags" replace that
  // default altogether. The management method is added in either case.
  const uint16_t position = j.contains("chassis_slot") ? kMpiEnclosureChassisSlotValid : 0;
  r.flags = static_cast<uint16_t>(method | u16Of(j, "position_flags", position));
  r.numSlots = e.slots;
  r.startSlot = u16Of(j, "start_slot", 0);
  r.chassisSlot = static_cast<uint8_t>(getUnsigned(j, "chassis_slot", 0, 255));
  r.level = e.level;
  r.oemPosition = static_cast<uint8_t>(getUnsigned(j, "oem_position", 0, 255));
  // Uses the same rule as addSepPorts(), so the handle in the record is the one that device is
  // listed under; change them together. An SGPIO enclosure has no processor device and so gets no
  // handle here.
  if (!sgpio(e)) r.sepHandle = side == 0 ? e.deviceId : secondHandle(j, e.deviceId);
  return r;
}

uint8_t defaultRate(const CfgDrive &d) {
  return d.protocol == DriveProtocol::Sata ? kMpiSasRate6_0 : kMpiSasRate12_0;
}

uint32_t driveInfo(const CfgDrive &d) {
  if (d.protocol == DriveProtocol::Sata) return kMpiSasDeviceInfoEndDevice | kMpiSasDeviceInfoSataDevice;
  return kMpiSasDeviceInfoEndDevice | kMpiSasDeviceInfoSspTarget;
}

// Where an end device's path sits: its parent and the parent's PHY.
void place(const TopologyModel &topology, const TopoAttachment &a, IocDevice &d) {
  // Call this after deviceInfo has been set, because the direct-attach bit is added to what is
  // there. The parent PHY is numbered on the adapter for a direct device and on the expander
  // otherwise.
  d.attached = true;
  d.direct = !a.viaExpander;
  d.parentPhy = a.phy;
  d.parentHandle = a.viaExpander ? topology.expanders[a.expander].deviceId : iocPhyHandle(a.phy);
  if (d.direct) d.deviceInfo |= kMpiSasDeviceInfoDirectAttach;
}

// The ports of the adapter's PHYs: PHYs that link the same device form one wide port,
// numbered by its first PHY.
std::vector<uint8_t> ownerPorts(const TopologyModel &topology) {
  // If PHYs 0 to 3 link one expander and 4 to 7 another, the result is 0 0 0 0 4 4 4 4. Copying
  // the entry of an earlier PHY is enough, as that one is already final.
  std::vector<uint8_t> ports(topology.ownerPhys.size());
  for (size_t i = 0; i < ports.size(); ++i) {
    ports[i] = static_cast<uint8_t>(i);
    const OwnerPhyLink &link = topology.ownerPhys[i];
    // Without this, unlinked PHYs could compare equal and be joined into one port; each keeps its
    // own number instead.
    if (link.type == TopoDeviceType::None) continue;
    for (size_t j = 0; j < i; ++j) {
      const OwnerPhyLink &other = topology.ownerPhys[j];
      if (other.type == link.type && other.address == link.address) {
        ports[i] = ports[j];
        break;
      }
    }
  }
  return ports;
}

// Adds one device for each path by which the drive is linked, so a dual-port drive appears twice
// with different handles and addresses. The slot reported is the drive's slot plus the enclosure's
// "start_slot".
void addDrivePorts(const ConfigModel &m, const CfgDrive &d, std::vector<IocDevice> &out,
                   const std::map<uint16_t, uint16_t> &handleOfEnclosure) {
  const TopologyModel &topology = *m.topology;
  const CfgEnclosure *e = m.enclosure(d.enclosure);
  auto base = [&](uint8_t path) {
    IocDevice dev;
    dev.kind = IocDeviceKind::Drive;
    dev.drive = &d;
    dev.path = path;
    dev.handle = path == 0 ? d.deviceId : secondHandle(*d.json, d.deviceId);
    dev.sasAddress = path == 0 ? d.sasAddress : d.secondSasAddress;
    dev.deviceInfo = driveInfo(d);
    dev.accessStatus = static_cast<uint8_t>(getUnsigned(*d.json, "access_status", 0, 255));
    dev.linkRate = static_cast<uint8_t>(getUnsigned(*d.json, "link_rate", defaultRate(d), 0x0F));
    if (e != nullptr) {
      // The key joins enclosure and side: device id 0x20 on path 1 is 0x41. If the enclosure has
      // no second side on record, the second port falls back to the first side's handle.
      const auto side = handleOfEnclosure.find(static_cast<uint16_t>(e->deviceId << 1 | path));
      dev.enclosureHandle = side != handleOfEnclosure.end() ? side->second : enclosureHandle(*e);
      dev.slot = static_cast<uint16_t>(d.slot + u16Of(*e->json, "start_slot", 0));
    } else {
      // Slot 0xFF means that none is set. It is shown as 0 here, and a linked drive without an
      // enclosure later takes its parent PHY's number instead.
      dev.slot = d.slot != 0xFF ? d.slot : 0;
    }
    return dev;
  };
  // An NVMe drive gets one entry whatever its attachments. It is not marked attached, so disabled
  // PHYs do not remove it.
  if (d.protocol == DriveProtocol::Nvme) {
    IocDevice dev = base(0);
    dev.nvme = true;
    dev.deviceInfo = kMpiPcieDeviceInfoNvme;
    out.push_back(dev);
    return;
  }
  bool placed[2] = {false, false};
  for (const TopoAttachment &a : d.attachments) {
    // Only the first attachment of a path counts, so several links on one path still give one
    // device. The test on the path number must come first, as it guards the two-element array.
    if (a.path > 1 || placed[a.path]) continue;
    placed[a.path] = true;
    IocDevice dev = base(a.path);
    place(topology, a, dev);
    if (e == nullptr && d.slot == 0xFF) dev.slot = a.phy;
    out.push_back(dev);
  }
  // A drive nothing links is still the adapter's: it answers where it is asked (the model's
  // old fixtures place drives without links).
  if (d.attachments.empty()) out.push_back(base(0));
}

// The processor follows the drives' rule of one device per path, with a single unattached entry
// when nothing links the enclosure. SGPIO enclosures add none.
void addSepPorts(const TopologyModel &topology, const CfgEnclosure &e, std::vector<IocDevice> &out) {
  if (sgpio(e)) return;
  bool placed[2] = {false, false};
  auto sep = [&](uint8_t path) {
    IocDevice dev;
    dev.kind = IocDeviceKind::Sep;
    dev.enclosure = &e;
    dev.path = path;
    dev.handle = path == 0 ? e.deviceId : secondHandle(*e.json, e.deviceId);
    dev.sasAddress = path == 0 ? e.sasAddress : e.secondSasAddress;
    dev.deviceInfo = kMpiSasDeviceInfoEndDevice | kMpiSasDeviceInfoSspTarget | kMpiSasDeviceInfoSep;
    dev.linkRate = kMpiSasRate12_0;
    dev.enclosureHandle = sideHandle(e, path);
    // Places the processor just past the drive slots: with 24 slots starting at 0 it is in slot
    // 24.
    dev.slot = static_cast<uint16_t>(e.slots + u16Of(*e.json, "start_slot", 0));
    return dev;
  };
  for (const TopoAttachment &a : e.attachments) {
    if (a.path > 1 || placed[a.path]) continue;
    placed[a.path] = true;
    IocDevice dev = sep(a.path);
    place(topology, a, dev);
    out.push_back(dev);
  }
  if (e.attachments.empty()) out.push_back(sep(0));
}

void addExpanders(const TopologyModel &topology, std::vector<IocDevice> &out) {
  for (size_t i = 0; i < topology.expanders.size(); ++i) {
    const TopoExpander &x = topology.expanders[i];
    IocDevice dev;
    dev.kind = IocDeviceKind::Expander;
    dev.expander = i;
    dev.handle = x.deviceId;
    dev.sasAddress = x.sasAddress;
    // The topology's type value goes straight into the device info word, so that enumeration has
    // to keep the numbers the word uses.
    dev.deviceInfo = static_cast<uint32_t>(x.type) | kMpiSasDeviceInfoSmpTarget;
    dev.linkRate = kMpiSasRate12_0;
    // Its way up: the adapter's PHY, or the PHY of another expander, that links it.
    for (size_t phy = 0; phy < x.phys.size(); ++phy) {
      const TopoPhy &p = x.phys[phy];
      // A direct link to the adapter wins over a parent expander found on an earlier PHY, and ends
      // the search.
      if (p.kind == TopoPhy::Kind::Owner) {
        dev.attached = true;
        dev.direct = true;
        dev.parentPhy = p.remotePhy;
        dev.parentHandle = iocPhyHandle(p.remotePhy);
        dev.deviceInfo |= kMpiSasDeviceInfoDirectAttach;
        break;
      }
      // Only an expander earlier in the list can be the parent. Two linked expanders therefore
      // cannot name each other, and the way up that portOf() follows does not circle.
      if (p.kind == TopoPhy::Kind::Expander && !dev.attached && p.expander < i) {
        dev.attached = true;
        dev.parentPhy = p.remotePhy;
        dev.parentHandle = topology.expanders[p.expander].deviceId;
      }
    }
    out.push_back(dev);
  }
}

// The expanders the adapter reaches through its enabled PHYs, directly or over other ones.
std::vector<bool> reachedExpanders(const std::vector<bool> &disabled, const TopologyModel &t) {
  // Repeats until a pass adds nothing, because an expander may be listed before the one it hangs
  // on. If expander 0 hangs on 1 and 1 on the adapter, the first pass reaches 1, the second 0, and
  // the third ends the loop.
  std::vector<bool> reached(t.expanders.size(), false);
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = 0; i < t.expanders.size(); ++i) {
      if (reached[i]) continue;
      for (const TopoPhy &p : t.expanders[i].phys) {
        const bool up = (p.kind == TopoPhy::Kind::Owner && p.remotePhy < disabled.size() && !disabled[p.remotePhy]) ||
                        (p.kind == TopoPhy::Kind::Expander && p.expander < reached.size() && reached[p.expander]);
        if (up) {
          reached[i] = grew = true;
          break;
        }
      }
    }
  }
  return reached;
}

// A device whose every way in runs through a disabled PHY is not the adapter's to report.
void dropUnreached(const Json &adapter, const TopologyModel &t, std::vector<IocDevice> &devices) {
  // Sized by the topology's PHYs; a PHY that the adapter's list does not cover counts as enabled.
  std::vector<bool> disabled(t.ownerPhys.size(), false);
  const std::vector<bool> phys = iocPhysDisabled(adapter);
  for (size_t i = 0; i < disabled.size() && i < phys.size(); ++i) disabled[i] = phys[i];
  const std::vector<bool> reached = reachedExpanders(disabled, t);
  // An expander is judged by every route to it, since the parent recorded for it may be only one
  // of several. An end device is judged by the one link recorded for its path. Devices that
  // nothing links, or whose parent handle matches no expander, are kept.
  auto gone = [&](const IocDevice &d) {
    if (d.kind == IocDeviceKind::Expander) return d.expander < reached.size() && !reached[d.expander];
    if (!d.attached) return false;
    if (d.direct) return d.parentPhy < disabled.size() && disabled[d.parentPhy];
    for (size_t i = 0; i < t.expanders.size(); ++i) {
      if (t.expanders[i].deviceId == d.parentHandle) return !reached[i];
    }
    return false;
  };
  devices.erase(std::remove_if(devices.begin(), devices.end(), gone), devices.end());
}

// The topology as the adapter holds it: expanders get a handle when they carry none.
TopologyModel adapterTopology(const ConfigModel &m) {
  // Works on a copy, so the topology held for others keeps its missing handles. The handle comes
  // from the position, so expander 2 gets 0x302; if another device already has it, the build
  // refuses the adapter.
  TopologyModel t = *m.topology;
  for (size_t i = 0; i < t.expanders.size(); ++i) {
    if (t.expanders[i].deviceId == kTopoNoDevice) {
      t.expanders[i].deviceId = static_cast<uint16_t>(kExpanderHandleBase + i);
    }
  }
  return t;
}

IocDevices buildIocDevices(const Json &adapter) {
  IocDevices v;
  // Over the topology held for the adapter: its document is read and copied once.
  auto model = std::make_shared<ConfigModel>(buildConfigModel(adapter, iocTopology(adapter)));
  // The handles have to be filled in before any record is made, because devices take their parent
  // handle from this topology.
  model->topology = std::make_shared<const TopologyModel>(adapterTopology(*model));
  model->pdInfos.hold();
  v.model = model;
  const ConfigModel &m = *v.model;
  const TopologyModel &topology = *m.topology;
  v.ownerPorts = ownerPorts(topology);

  // The adapter's own enclosure has one slot per PHY. Its record points to no configured
  // enclosure, so code that follows that pointer has to test it first.
  IocEnclosure own;
  own.handle = kIocOwnEnclosureHandle;
  own.logicalId = iocSasAddress(adapter);
  own.numSlots = static_cast<uint16_t>(topology.ownerPhys.size());
  v.enclosures.push_back(own);
  std::map<uint16_t, uint16_t> handleOfSide; // enclosure device id << 1 | side: its handle
  for (const CfgEnclosure &e : m.enclosures) {
    v.enclosures.push_back(enclosureRecord(e, 0));
    handleOfSide[static_cast<uint16_t>(e.deviceId << 1)] = v.enclosures.back().handle;
    if (e.secondSasAddress != 0) {
      v.enclosures.push_back(enclosureRecord(e, 1));
      handleOfSide[static_cast<uint16_t>(e.deviceId << 1 | 1)] = v.enclosures.back().handle;
    }
  }
  // The handle map must be complete by now, because each drive port looks up its side in it.
  for (const CfgDrive &d : m.drives) addDrivePorts(m, d, v.devices, handleOfSide);
  for (const CfgEnclosure &e : m.enclosures) addSepPorts(topology, e, v.devices);
  addExpanders(topology, v.devices);
  // Comes after every device has been added and before the handles are compared, so a device that
  // is dropped cannot cause a clash.
  dropUnreached(adapter, topology, v.devices);

  // The lookup by handle searches in halves and the "next" walks stop at the first larger handle,
  // so both need this order. It also puts equal handles side by side, so comparing neighbours
  // finds every duplicate.
  auto byHandle = [](const auto &a, const auto &b) { return a.handle < b.handle; };
  std::sort(v.devices.begin(), v.devices.end(), byHandle);
  std::sort(v.enclosures.begin(), v.enclosures.end(), byHandle);
  for (size_t i = 1; i < v.devices.size(); ++i) {
    if (v.devices[i].handle == v.devices[i - 1].handle) {
      throw StateError("adapter: handle " + std::to_string(v.devices[i].handle) +
                       " names two devices");
    }
  }
  for (size_t i = 1; i < v.enclosures.size(); ++i) {
    if (v.enclosures[i].handle == v.enclosures[i - 1].handle || v.enclosures[i].handle == 0) {
      throw StateError("adapter: enclosure handle " + std::to_string(v.enclosures[i].handle) +
                       " is not a free handle");
    }
  }
  // Both values have another use: 0 is the attached handle of a PHY that links nothing, and
  // kTopoNoDevice asks next() for the first device.
  for (const IocDevice &d : v.devices) {
    if (d.handle == 0 || d.handle == kTopoNoDevice) {
      throw StateError("adapter: a device has handle " + std::to_string(d.handle));
    }
  }
  return v;
}

// A damaged adapter is refused when the machine loads, not by the first request that reads it.
// The view is held for the command that loaded the machine.
void validateAdapter(const Json &, const Json &, const Json &adapter) { (void)iocDevices(adapter); }

const DeviceValidationRegistration validation(PortKind::Adapter, validateAdapter);

} // namespace

const IocDevice *IocDevices::byHandle(uint16_t handle) const {
  auto it = std::lower_bound(devices.begin(), devices.end(), handle,
                             [](const IocDevice &d, uint16_t h) { return d.handle < h; });
  return it != devices.end() && it->handle == handle ? &*it : nullptr;
}

// Climbs from parent to parent until a device sits directly on the adapter, then takes the port of
// that PHY: a drive behind an expander on PHY 4 gets ownerPorts[4]. A parent that is not in the
// view gives 0, and the hop count bounds the climb if handles should form a loop.
uint8_t IocDevices::portOf(const IocDevice &device) const {
  const IocDevice *up = &device;
  for (size_t hops = 0; up != nullptr && !up->direct && hops < devices.size(); ++hops) {
    up = byHandle(up->parentHandle);
  }
  if (up == nullptr || up->parentPhy >= ownerPorts.size()) return 0;
  return ownerPorts[up->parentPhy];
}

// The given handle need not exist: the walk goes on at the next larger one, so it survives the
// removal of a device between two requests.
const IocDevice *IocDevices::next(uint16_t handle, bool nvme) const {
  for (const IocDevice &d : devices) {
    if (d.nvme != nvme) continue;
    if (handle == kTopoNoDevice || d.handle > handle) return &d;
  }
  return nullptr;
}

const IocEnclosure *IocDevices::enclosure(uint16_t handle) const {
  for (const IocEnclosure &e : enclosures) {
    if (e.handle == handle) return &e;
  }
  return nullptr;
}

// Only drives occupy a slot. Each port of a dual-port drive is found under the enclosure handle of
// its own side.
const IocDevice *IocDevices::inSlot(uint16_t enclosureHandle, uint16_t slot) const {
  for (const IocDevice &d : devices) {
    if (d.kind == IocDeviceKind::Drive && d.enclosureHandle == enclosureHandle && d.slot == slot) {
      return &d;
    }
  }
  return nullptr;
}

// Null when the expander is in the topology but was dropped because only disabled PHYs lead to it.
const IocDevice *IocDevices::expanderDevice(size_t expander) const {
  for (const IocDevice &d : devices) {
    if (d.kind == IocDeviceKind::Expander && d.expander == expander) return &d;
  }
  return nullptr;
}

std::shared_ptr<const IocDevices> iocDevices(const Json &adapter) {
  // Created on first use and not destroyed, so it does not depend on the order in which static
  // objects are set up or torn down.
  static HeldModels<IocDevices> &held = *new HeldModels<IocDevices>;
  return held.get(adapter, [&adapter] { return buildIocDevices(adapter); });
}

} // namespace emu
