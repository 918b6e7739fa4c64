/*
 * Turns an owner's JSON topology into a checked model of enclosures, drives, expanders and PHY
 * links, throwing StateError at the first contradiction. The order of loading matters: drives look
 * up their enclosures, expander links look up both, and directly attached devices come last, on
 * owner PHYs the fabric has left free. One set of device ids runs through the three loaders, so an
 * id is unique across the kinds. Links are recorded from both sides: the PHY names what it faces,
 * and the device or owner PHY learns where it is attached. The model's JSON pointers lead into a
 * copy of the topology that the model itself owns.
 */
#include "emu/topology/topology_model.h"

#include <set>

#include "emu/held_model.h"
#include "wire/scsi/sas_smp.h"

namespace emu {

namespace {

// Never returns, which is why callers can use a looked-up pointer right after the null check that
// calls it.
[[noreturn]] void fault(const std::string &what) { throw StateError(what); }
[[noreturn]] void fabricFault(const std::string &what) { throw StateError("expanders: " + what); }

std::string deviceName(uint16_t id) { return "device " + std::to_string(id); }
std::string addressText(uint64_t address) { return hexText(address, 16); }

// The limit 0xFF goes to getUnsigned with the key, so the range is dealt with there and not by the
// cast, which would cut 256 down to 0.
uint8_t u8Of(const Json &o, const char *key, uint64_t fallback) {
  return static_cast<uint8_t>(getUnsigned(o, key, fallback, 0xFF));
}
uint16_t u16Of(const Json &o, const char *key, uint64_t fallback) {
  return static_cast<uint16_t>(getUnsigned(o, key, fallback, 0xFFFF));
}

// The power of two in a ratio of block sizes: 4096 / 512 = 8 is halved three times and gives 3;
// equal sizes give 0.
uint8_t shiftOf(uint32_t ratio) {
  uint8_t s = 0;
  while (ratio > 1) {
    ratio >>= 1;
    ++s;
  }
  return s;
}

struct ProtocolName {
  const char *name;
  DriveProtocol protocol;
};
// Serves both directions: protocolOf reads names by it and driveProtocolName writes them. Names
// are matched exactly, case included.
constexpr ProtocolName kProtocolNames[] = {{"SAS", DriveProtocol::Sas},
                                           {"SATA", DriveProtocol::Sata},
                                           {"NVMe", DriveProtocol::Nvme},
                                           {"SCSI", DriveProtocol::Scsi}};

DriveProtocol protocolOf(const Json &drive) {
  const std::string name = getString(drive, "interface", "SAS");
  for (const ProtocolName &p : kProtocolNames) {
    if (name == p.name) return p.protocol;
  }
  fault("drive interface " + shownText(name) + " is not SAS, SATA, NVMe or SCSI");
}

// A device's other port: "second_path" {"sas_address"}, by default the next address.
uint64_t secondAddress(const Json &device, uint64_t first) {
  // 0 stands for a device with one port; carryEnclosure tests for it before it uses the second
  // side.
  const Json *second = findObject(device, "second_path");
  return second != nullptr ? getUnsigned(*second, "sas_address", first + 1) : 0;
}

// insert() answers false in .second for an id already taken, by whatever kind of device. The value
// that stands for no device cannot be claimed.
void claimId(std::set<uint16_t> &ids, uint16_t id, const std::string &what) {
  if (id == kTopoNoDevice || !ids.insert(id).second) {
    fault(what + " " + deviceName(id) + " is not a free device id");
  }
}

void loadEnclosures(const Json &owner, TopologyModel &m, std::set<uint16_t> &ids) {
  const Json *list = findArray(owner, "enclosures");
  if (list == nullptr) return;
  if (list->size() > kTopoMaxDevices) fault("more than 1024 enclosures");
  // Index and position default to the entry's place in the list, counted from 1: the second
  // enclosure gets 2 unless it says otherwise.
  uint8_t index = 1;
  for (const Json &e : *list) {
    TopoEnclosure c;
    // Points into the model's own copy of the document, which must stay unchanged as long as the
    // model is used.
    c.json = &e;
    if (!asRecord(e).contains("device_id")) fault("an enclosure has no \"device_id\"");
    c.deviceId = u16Of(e, "device_id", 0);
    claimId(ids, c.deviceId, "enclosure");
    c.index = u8Of(e, "index", index);
    c.slots = static_cast<uint8_t>(getUnsigned(e, "slots", 8, kTopoMaxEnclosureSlots));
    c.position = u8Of(e, "position", index);
    c.connector = u8Of(e, "connector", 0);
    c.status = u8Of(e, "status", 0);
    c.type = u8Of(e, "type", 2);
    c.level = u8Of(e, "level", 0);
    c.partner = u16Of(e, "partner", kTopoNoDevice);
    // The default address carries the device id in its low bits: id 0x20 gives 0x500605B000000020.
    c.sasAddress = getUnsigned(e, "sas_address", 0x500605B000000000ull | c.deviceId);
    c.secondSasAddress = secondAddress(e, c.sasAddress);
    m.enclosures.push_back(c);
    ++index;
  }
}

void loadDrives(const Json &owner, TopologyModel &m, std::set<uint16_t> &ids) {
  const Json *list = findArray(owner, "drives");
  if (list == nullptr) return;
  if (list->size() > kTopoMaxDevices) fault("more than 1024 drives");
  // The (enclosure, slot) pairs taken so far. Since "slot" defaults to 0 inside an enclosure, two
  // drives of one enclosure that both leave it out collide here.
  std::set<std::pair<uint16_t, uint8_t>> slots;
  for (const Json &d : *list) {
    TopoDrive c;
    c.json = &d;
    if (!asRecord(d).contains("device_id")) fault("a drive has no \"device_id\"");
    c.deviceId = u16Of(d, "device_id", 0);
    claimId(ids, c.deviceId, "drive");
    c.enclosure = u16Of(d, "enclosure", kTopoNoDevice);
    if (c.enclosure != kTopoNoDevice) {
      // Needs the enclosures loaded already: the drive takes its enclosure's index from there and
      // is held to its slot count. With 8 slots, slot 7 is the last one accepted.
      const TopoEnclosure *e = m.enclosure(c.enclosure);
      if (e == nullptr) {
        fault("drive " + deviceName(c.deviceId) + " names enclosure " +
              std::to_string(c.enclosure) + ", which does not exist");
      }
      c.enclIndex = e->index;
      c.slot = u8Of(d, "slot", 0);
      if (c.slot >= e->slots) {
        fault("drive " + deviceName(c.deviceId) + ": slot " + std::to_string(c.slot) +
              " is beyond the enclosure's " + std::to_string(e->slots) + " slots");
      }
      if (!slots.insert({c.enclosure, c.slot}).second) {
        fault("two drives sit in slot " + std::to_string(c.slot) + " of enclosure " +
              std::to_string(c.enclosure));
      }
    } else {
      // A drive outside an enclosure is not checked for its slot, and several may share the
      // default 0xFF.
      c.slot = u8Of(d, "slot", 0xFF);
    }
    c.protocol = protocolOf(d);
    const std::string medium = getString(d, "medium", "HDD");
    if (medium != "HDD" && medium != "SSD") {
      fault("drive medium " + shownText(medium) + " is not HDD or SSD");
    }
    c.medium = medium == "SSD" ? 1 : 0;
    c.peripheralType = static_cast<uint8_t>(getUnsigned(d, "scsi_dev_type", 0, 0x1F));
    c.blockSize = u16Of(d, "block_size", 512);
    if (c.blockSize != 512 && c.blockSize != 4096) {
      fault("drive " + deviceName(c.deviceId) + ": block size must be 512 or 4096");
    }
    // The physical size defaults to the logical one, which gives shift 0. A 512-byte drive with
    // physical blocks of 4096 gets shift 3.
    const uint32_t physical =
        static_cast<uint32_t>(getUnsigned(d, "physical_block_size", c.blockSize, 65536));
    if (physical < c.blockSize || physical % c.blockSize != 0) {
      fault("drive " + deviceName(c.deviceId) + ": physical block size below the block size");
    }
    c.emulatedShift = shiftOf(physical / c.blockSize);
    c.rawBlocks = getUnsigned(d, "blocks", 0);
    // Shifting the id by four bits leaves room for the second port, whose default is the next
    // address: id 5 gives 0x5000C50000000050 and 0x5000C50000000051, clear of id 6 at ...60.
    c.sasAddress = getUnsigned(d, "sas_address", 0x5000C50000000000ull | (uint64_t(c.deviceId) << 4));
    c.secondSasAddress = secondAddress(d, c.sasAddress);
    c.targetProtocols = c.protocol == DriveProtocol::Sata ? kSmpProtocolSata : kSmpProtocolSsp;
    m.drives.push_back(c);
  }
}

// --- The fabric: expanders, their PHYs, the owner's PHYs --------------------------------------

// The PHYs [first, first + width) of an expander, checked against its count.
void checkRange(const TopoExpander &x, uint64_t first, uint64_t width) {
  // The end is exclusive: on 36 PHYs, first 32 with width 4 ends at 36 and fits, while first 33
  // does not. Callers limit first to 254 and width to 255, so the sum cannot overflow.
  if (width == 0 || first + width > x.phys.size()) {
    fabricFault("PHYs " + std::to_string(first) + "-" + std::to_string(first + width - 1) + " of " +
                addressText(x.sasAddress) + " are beyond its " + std::to_string(x.phys.size()) +
                " PHYs");
  }
}

// Puts a link on a PHY. The same link may be stated twice, as when two expanders each list the
// cable between them; a PHY that already faces something else is a fault.
void attach(TopoExpander &x, size_t phy, const TopoPhy &what) {
  TopoPhy &slot = x.phys[phy];
  if (slot.kind != TopoPhy::Kind::None) {
    const bool same = slot.kind == what.kind && slot.address == what.address &&
                      slot.remotePhy == what.remotePhy;
    if (!same) {
      fabricFault("PHY " + std::to_string(phy) + " of " + addressText(x.sasAddress) +
                  " is linked twice");
    }
    return;
  }
  // The counters were read before the links, so they are carried over when the PHY's record is
  // replaced.
  const std::array<uint32_t, 4> counters = slot.counters;
  slot = what;
  slot.counters = counters;
}

// Null for an unknown id and for kinds other than drive and enclosure. The pointer holds while the
// device lists do not grow.
std::vector<TopoAttachment> *attachmentsOf(TopologyModel &m, TopoPhy::Kind kind, uint16_t id) {
  for (TopoDrive &d : m.drives) {
    if (kind == TopoPhy::Kind::Drive && d.deviceId == id) return &d.attachments;
  }
  for (TopoEnclosure &e : m.enclosures) {
    if (kind == TopoPhy::Kind::Enclosure && e.deviceId == id) return &e.attachments;
  }
  return nullptr;
}

// An end device on a PHY of expander `index`; the device learns its parent.
void attachEndDevice(TopologyModel &m, size_t index, size_t phy, TopoPhy::Kind kind, uint16_t id,
                     uint64_t address, uint8_t targets, bool virtualPhy, uint8_t path) {
  TopoPhy p;
  p.kind = kind;
  p.device = id;
  p.address = address;
  p.targets = targets;
  p.virtualPhy = virtualPhy;
  // Must be looked at before attach() fills the PHY. Without it, a link stated twice would give
  // the device two attachments for one PHY.
  const bool fresh = m.expanders[index].phys[phy].kind == TopoPhy::Kind::None;
  attach(m.expanders[index], phy, p);
  std::vector<TopoAttachment> *list = attachmentsOf(m, kind, id);
  if (fresh && list != nullptr) {
    list->push_back(TopoAttachment{true, index, static_cast<uint8_t>(phy), path, address});
  }
}

// Reads one link, whose kind is told by the member it carries. They are tried in the order
// controller_phy, expander, drive, enclosure, and the first one present decides. Only the first
// two kinds can be wide.
void readLink(TopologyModel &m, size_t index, const Json &link, const TopologyHost &host) {
  TopoExpander &x = m.expanders[index];
  const uint64_t first = getUnsigned(link, "phy", 0, 254);
  if (link.contains("controller_phy") || link.contains("expander")) {
    const uint64_t width = getUnsigned(link, "width", 1, 255);
    checkRange(x, first, width);
    if (link.contains("controller_phy")) {
      const uint64_t own = getUnsigned(link, "controller_phy", 0, 255);
      // A wide link pairs PHYs in step: "phy" 4, "controller_phy" 0 and "width" 4 join expander
      // PHYs 4-7 to owner PHYs 0-3, so the owner needs at least four PHYs.
      if (own + width > m.ownerPhys.size()) {
        fabricFault("controller PHYs from " + std::to_string(own) + " are beyond its \"phys\"");
      }
      for (uint64_t i = 0; i < width; ++i) {
        TopoPhy p;
        p.kind = TopoPhy::Kind::Owner;
        p.remotePhy = static_cast<uint8_t>(own + i);
        p.address = host.sasAddress;
        attach(x, first + i, p);
        OwnerPhyLink &c = m.ownerPhys[own + i];
        // Stricter than attach(): an owner PHY takes one link, and repeating the very same one is
        // a fault.
        if (c.type != TopoDeviceType::None) {
          fabricFault("controller PHY " + std::to_string(own + i) + " is linked twice");
        }
        c = OwnerPhyLink{x.type, x.sasAddress, static_cast<uint8_t>(first + i), x.deviceId};
      }
      return;
    }
    const uint64_t other = getUnsigned(link, "expander", 0);
    size_t o = 0;
    while (o < m.expanders.size() && m.expanders[o].sasAddress != other) ++o;
    // The link may name an expander listed later, since all of them are in the model before links
    // are read. An expander cannot link to itself.
    if (o == m.expanders.size() || o == index) {
      fabricFault(addressText(x.sasAddress) + " links to " + addressText(other) +
                  ", which is no other expander");
    }
    const uint64_t remote = getUnsigned(link, "expander_phy", 0, 254);
    checkRange(m.expanders[o], remote, width);
    // Both ends are written from one statement. With "phy" 32 and "expander_phy" 0, PHY 33 here
    // faces PHY 1 there, and PHY 1 there faces 33 here. If the other expander states the link as
    // well, attach() finds it equal.
    for (uint64_t i = 0; i < width; ++i) {
      TopoPhy near;
      near.kind = TopoPhy::Kind::Expander;
      near.expander = o;
      near.remotePhy = static_cast<uint8_t>(remote + i);
      near.address = other;
      near.targets = kSmpProtocolSmp;
      attach(x, first + i, near);
      TopoPhy far = near;
      far.expander = index;
      far.remotePhy = static_cast<uint8_t>(first + i);
      far.address = x.sasAddress;
      attach(m.expanders[o], remote + i, far);
    }
    return;
  }
  checkRange(x, first, 1);
  if (link.contains("drive")) {
    const uint64_t id = getUnsigned(link, "drive", 0, 0xFFFF);
    const TopoDrive *d = m.drive(static_cast<uint16_t>(id));
    if (d == nullptr) fabricFault("a link names drive " + std::to_string(id) + ", which does not exist");
    const uint8_t path = static_cast<uint8_t>(getUnsigned(link, "path", 0, 1));
    attachEndDevice(m, index, first, TopoPhy::Kind::Drive, d->deviceId,
                    path == 1 ? d->secondSasAddress : d->sasAddress, d->targetProtocols,
                    getBool(link, "virtual", false), path);
    return;
  }
  if (link.contains("enclosure")) {
    const TopoEnclosure *e =
        m.enclosure(static_cast<uint16_t>(getUnsigned(link, "enclosure", 0, 0xFFFF)));
    if (e == nullptr) fabricFault("a link names an enclosure that does not exist");
    const uint8_t path = static_cast<uint8_t>(getUnsigned(link, "path", 0, 1));
    if (path == 1 && e->secondSasAddress == 0) {
      fabricFault("a link names the second SES device of enclosure " + std::to_string(e->deviceId) +
                  ", which has one");
    }
    // An enclosure's SES device sits on a virtual PHY unless the link says otherwise; for a drive
    // the default is the reverse.
    attachEndDevice(m, index, first, TopoPhy::Kind::Enclosure, e->deviceId,
                    path == 1 ? e->secondSasAddress : e->sasAddress, kSmpProtocolSsp,
                    getBool(link, "virtual", true), path);
    return;
  }
  fabricFault("a link of " + addressText(x.sasAddress) + " names nothing to attach");
}

// The PHY of slot 0 when "slot_phys" is absent, which leaves PHYs 0 to 7 for other links.
constexpr uint8_t kDefaultSlotPhys = 8;

// The drives of the carried enclosure by slot, its SES device on the last PHY. An expander
// of the enclosure's second side ("enclosure_path": 1) carries the drives' second ports and
// the second SES device, if the enclosure has one; a drive with one port is not on it.
void carryEnclosure(TopologyModel &m, size_t index, const Json &expander) {
  if (!expander.contains("enclosure")) return;
  const TopoExpander &x = m.expanders[index];
  const TopoEnclosure *e =
      m.enclosure(static_cast<uint16_t>(getUnsigned(expander, "enclosure", 0, 0xFFFF)));
  if (e == nullptr) fabricFault(addressText(x.sasAddress) + " carries an enclosure that does not exist");
  const uint8_t path = static_cast<uint8_t>(getUnsigned(expander, "enclosure_path", 0, 1));
  const size_t first = getUnsigned(expander, "slot_phys", kDefaultSlotPhys, 254);
  // Cannot wrap below zero, as loadExpanders refuses an expander without PHYs.
  const size_t last = x.phys.size() - 1;
  // attachEndDevice adds to the attachments of the drive at hand but never to m.drives, so the
  // loop and its references stay good.
  for (const TopoDrive &d : m.drives) {
    if (d.enclosure != e->deviceId) continue;
    if (path == 1 && d.secondSasAddress == 0) continue;
    // The last PHY is kept for the SES device. With 36 PHYs and slots from PHY 8, slot 26 lands on
    // PHY 34 and fits; slot 27 would need PHY 35 and is refused.
    if (first + d.slot >= last) {
      fabricFault("slot " + std::to_string(d.slot) + " of enclosure " + std::to_string(e->deviceId) +
                  " has no PHY on " + addressText(x.sasAddress));
    }
    attachEndDevice(m, index, first + d.slot, TopoPhy::Kind::Drive, d.deviceId,
                    path == 1 ? d.secondSasAddress : d.sasAddress, d.targetProtocols, false, path);
  }
  if (path == 1 && e->secondSasAddress == 0) return; // one SES device, on the first side
  attachEndDevice(m, index, last, TopoPhy::Kind::Enclosure, e->deviceId,
                  path == 1 ? e->secondSasAddress : e->sasAddress, kSmpProtocolSsp, true, path);
}

// At most four values are taken for a PHY and further ones are ignored; a shorter list leaves the
// remaining counters as they were.
void readCounters(TopoExpander &x, const Json &expander) {
  const Json *list = findArray(expander, "counters");
  if (list == nullptr) return;
  for (const Json &entry : *list) {
    const uint64_t phy = getUnsigned(entry, "phy", 0, 254);
    checkRange(x, phy, 1);
    const Json *values = findArray(entry, "values");
    for (size_t i = 0; values != nullptr && i < values->size() && i < 4; ++i) {
      x.phys[phy].counters[i] = static_cast<uint32_t>(asUnsigned((*values)[i], "values", UINT32_MAX));
    }
  }
}

// Works in passes: first the expanders, then their counters, then links and carried enclosures.
// Links need the full list, both to find expanders named further down and because readLink holds
// references that a growing vector would break.
void loadExpanders(const Json &owner, TopologyModel &m, std::set<uint16_t> &ids,
                   const TopologyHost &host) {
  const Json *list = findArray(owner, "expanders");
  if (list == nullptr) return;
  if (list->size() > kTopoMaxExpanders) fabricFault("more than 256 expanders");
  for (const Json &e : *list) {
    if (!e.is_object()) fabricFault("an entry is not an object");
    TopoExpander x;
    x.json = &e;
    x.sasAddress = getUnsigned(e, "sas_address", 0);
    // Links find expanders by SAS address, so each needs its own, and 0, which a missing member
    // yields, is refused.
    if (x.sasAddress == 0 || m.expander(x.sasAddress) != nullptr) {
      fabricFault("SAS address " + addressText(x.sasAddress) + " is not a free address");
    }
    // The device id is optional for an expander; only one that is given is claimed.
    if (e.contains("device_id")) {
      x.deviceId = u16Of(e, "device_id", kTopoNoDevice);
      claimId(ids, x.deviceId, "expander");
    }
    const std::string type = getString(e, "type", "edge");
    if (type != "edge" && type != "fanout") {
      fabricFault("type " + shownText(type) + " is not edge or fanout");
    }
    x.type = type == "edge" ? TopoDeviceType::EdgeExpander : TopoDeviceType::FanoutExpander;
    const uint64_t count = getUnsigned(e, "phys", 0, 255);
    if (count == 0) fabricFault(addressText(x.sasAddress) + " has no PHYs");
    x.phys.resize(count);
    m.expanders.push_back(std::move(x));
  }
  // Each entry either became one expander or threw, so index i means the same in the list and in
  // the model.
  for (size_t i = 0; i < list->size(); ++i) readCounters(m.expanders[i], (*list)[i]);
  for (size_t i = 0; i < list->size(); ++i) {
    if (const Json *links = findArray((*list)[i], "links")) {
      for (const Json &link : *links) readLink(m, i, link, host);
    }
    carryEnclosure(m, i, (*list)[i]);
  }
}

// Devices attached directly: "host_phy" names the owner's PHY.
template <class Device>
void attachToOwner(TopologyModel &m, Device &device) {
  if (!device.json->contains("host_phy")) return;
  const uint64_t phy = getUnsigned(*device.json, "host_phy", 0, 255);
  if (phy >= m.ownerPhys.size()) {
    fault(deviceName(device.deviceId) + " sits on PHY " + std::to_string(phy) +
          ", which the owner does not have");
  }
  OwnerPhyLink &link = m.ownerPhys[phy];
  if (link.type != TopoDeviceType::None) {
    fault("PHY " + std::to_string(phy) + " of the owner is linked twice");
  }
  link = OwnerPhyLink{TopoDeviceType::EndDevice, device.sasAddress, 0, device.deviceId};
  device.attachments.push_back(TopoAttachment{false, 0, static_cast<uint8_t>(phy), 0, device.sasAddress});
}

template <class Item, class Key>
const Item *firstWith(const std::vector<Item> &items, Key Item::*field, Key key) {
  for (const Item &item : items) {
    if (item.*field == key) return &item;
  }
  return nullptr;
}

} // namespace

const TopoDrive *TopologyModel::drive(uint16_t deviceId) const {
  return firstWith(drives, &TopoDrive::deviceId, deviceId);
}

const TopoEnclosure *TopologyModel::enclosure(uint16_t deviceId) const {
  return firstWith(enclosures, &TopoEnclosure::deviceId, deviceId);
}

const TopoExpander *TopologyModel::expander(uint64_t sasAddress) const {
  return firstWith(expanders, &TopoExpander::sasAddress, sasAddress);
}

const TopoExpander *TopologyModel::expanderWithId(uint16_t deviceId) const {
  // Expanders may have no device id, so asking for the value that means none must not find one of
  // them.
  return deviceId == kTopoNoDevice ? nullptr : firstWith(expanders, &TopoExpander::deviceId, deviceId);
}

// An owner that is not an object is read as one without topology members and gives a model with no
// devices.
TopologyModel buildTopologyModel(const Json &owner, const TopologyHost &host) {
  // Held by a shared pointer so that the copy stays at one address when the model is moved or
  // returned; the json pointers of its devices depend on that.
  auto source = std::make_shared<Json>(Json::object());
  if (owner.is_object()) {
    for (const char *key : kTopologyMembers) {
      auto it = owner.find(key);
      if (it != owner.end()) (*source)[key] = *it;
    }
  }
  noteCopyOf(source, owner);
  TopologyModel m;
  m.source = source;
  // Sized before anything is attached, since links are checked against this count.
  m.ownerPhys.resize(host.phyCount);
  m.hostSasAddress = host.sasAddress;
  std::set<uint16_t> ids;
  try {
    loadEnclosures(*source, m, ids);
    loadDrives(*source, m, ids);
    // Each list was limited by itself; this limits them together, so 1000 drives and 100
    // enclosures pass singly but are refused here.
    if (m.drives.size() + m.enclosures.size() > kTopoMaxDevices) fault("more than 1024 devices");
    loadExpanders(*source, m, ids, host);
    for (TopoEnclosure &e : m.enclosures) attachToOwner(m, e);
    for (TopoDrive &d : m.drives) attachToOwner(m, d);
  } catch (const StateError &fault) {
    throw faultInOriginal(fault, *source, owner);  // the copy goes with the model
  }
  return m;
}

// Use this for an owner in the machine document, whose model can be held between calls; a draft
// under edit goes straight to buildTopologyModel. A writer of the owner must report its change, as
// TopologyChange::commit does, or an outdated model may be answered.
std::shared_ptr<const TopologyModel> loadTopologyModel(const Json &owner, const TopologyHost &host) {
  // Allocated once and never destroyed, so it stays usable while the process shuts down and static
  // objects are being destroyed.
  static HeldModels<TopologyModel> &held = *new HeldModels<TopologyModel>;
  return held.get(owner, [&] { return buildTopologyModel(owner, host); });
}

const char *driveProtocolName(DriveProtocol protocol) {
  for (const ProtocolName &p : kProtocolNames) {
    if (p.protocol == protocol) return p.name;
  }
  // A value outside the table reads as SAS, the same default protocolOf takes for a drive without
  // "interface".
  return "SAS";
}

} // namespace emu
