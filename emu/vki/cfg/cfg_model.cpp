/*
 * Turns a controller's JSON into a checked ConfigModel and answers lookups and size sums over it.
 * Enclosures and drives come from the topology; arrays, virtual drives, spares and SSD-cache
 * targets then come from "config", and states are derived last. That order matters, because a step
 * resolves its references against what earlier steps stored. A contradiction throws StateError and
 * no model comes back. loadConfigModel shares a held model, while buildConfigModel makes a new
 * one. Array, virtual-drive and spare records point into the copy of "config" that the model
 * keeps.
 */
#include "emu/vki/cfg/cfg_model.h"
#include "emu/held_model.h"
#include "emu/device_validation.h"
#include "emu/topology/topology_change.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>

#include "emu/state.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

// Read both ways: explicitState turns a name into its code and driveStateName turns a code into
// its name. The first matching row wins in both, so a second name for a code would be accepted but
// not given back.
const DriveStateName kDriveStates[] = {
    {"unconfigured_good", VX_PD_STATE_UNCONFIGURED_GOOD},
    {"unconfigured_bad", VX_PD_STATE_UNCONFIGURED_BAD},
    {"hot_spare", VX_PD_STATE_HOT_SPARE},
    {"sanitize", VX_PD_STATE_SANITIZE},
    {"offline", VX_PD_STATE_OFFLINE},
    {"failed", VX_PD_STATE_FAILED},
    {"rebuild", VX_PD_STATE_REBUILD},
    {"online", VX_PD_STATE_ONLINE},
    {"copyback", VX_PD_STATE_COPYBACK},
    {"jbod", VX_PD_STATE_SYSTEM},
    {"unconfigured_shielded", VX_PD_STATE_UNCONFIGURED_SHIELDED},
    {"hot_spare_shielded", VX_PD_STATE_HOT_SPARE_SHIELDED},
    {"configured_shielded", VX_PD_STATE_CONFIGURED_SHIELDED},
};
const size_t kDriveStateCount = sizeof kDriveStates / sizeof kDriveStates[0];

namespace {

// Ends the build. The loaders rely on it not returning: they use a pointer right after the null
// check that calls this.
[[noreturn]] void fault(const std::string &what) { throw StateError(what); }

std::string deviceName(uint16_t id) { return "device " + std::to_string(id); }

// Reuses the const lookup; the cast is sound because m itself is not const here. The pointer holds
// only while m.drives does not grow, so callers run after loadDrives.
CfgDrive *findDrive(ConfigModel &m, uint16_t deviceId) {
  return const_cast<CfgDrive *>(static_cast<const ConfigModel &>(m).drive(deviceId));
}

// The upper bound handed to getUnsigned matches the width of the cast, here and in u16Of.
uint8_t u8Of(const Json &o, const char *key, uint64_t fallback) {
  return static_cast<uint8_t>(getUnsigned(o, key, fallback, 0xFF));
}
uint16_t u16Of(const Json &o, const char *key, uint64_t fallback) {
  return static_cast<uint16_t>(getUnsigned(o, key, fallback, 0xFFFF));
}

// "state": a name or a code; -1 when absent.
int explicitState(const Json &drive) {
  auto it = drive.find("state");
  if (it == drive.end()) {
    // A negative value cannot be mistaken for a code, so callers can tell "not given" from any
    // state.
    return -1;
  }
  if (it->is_string()) {
    const std::string name = it->get<std::string>();
    for (size_t i = 0; i < kDriveStateCount; ++i) {
      if (name == kDriveStates[i].name) {
        return kDriveStates[i].code;
      }
    }
    // Text that is no known name is still tried as a number. If that fails too, the error is
    // replaced by one that shows the text as written.
    uint64_t code = 0;
    try {
      code = asUnsigned(*it, "state", 0xFFFF);
    } catch (const StateError &) {
      fault("drive state " + shownText(name) + " is not known");
    }
    return static_cast<int>(code);
  }
  return static_cast<int>(asUnsigned(*it, "state", 0xFFFF));
}

uint8_t interfaceCode(DriveProtocol protocol) {
  switch (protocol) {
  case DriveProtocol::Sata: return VX_PD_INTERFACE_SATA;
  case DriveProtocol::Nvme: return VX_PD_INTERFACE_NVME;
  case DriveProtocol::Scsi: return VX_PD_INTERFACE_SCSI;
  // SAS leaves the switch for the shared return below, which also gives a value outside the
  // enumeration a defined result.
  case DriveProtocol::Sas: break;
  }
  return VX_PD_INTERFACE_SAS;
}

// The topology's enclosures, within what the controller reports.
void loadEnclosures(ConfigModel &m) {
  // The message spells the limit out, here and in the other loaders, so a changed constant needs
  // its text changed too.
  if (m.topology->enclosures.size() > kCfgMaxEnclosures) {
    fault("a controller holds at most 32 enclosures");
  }
  m.enclosures = m.topology->enclosures;
}

// The topology's drives as the controller sees them: their sizes once coerced.
void loadDrives(ConfigModel &m) {
  for (const TopoDrive &t : m.topology->drives) {
    CfgDrive c;
    // Fills the topology part of the record first; the sizes and the protocol used below come from
    // it.
    static_cast<TopoDrive &>(c) = t;
    const Json &d = *t.json;
    c.seqNum = u16Of(d, "seq", 1);
    c.interface = interfaceCode(t.protocol);
    // 1 MiB kept by the controller; the rest rounded down to 128 MiB.
    uint64_t reserve = (1u << 20) / c.blockSize;
    // With 512-byte blocks the reserve is 2048 and the unit 262144; with 4096-byte blocks they are
    // 256 and 32768. A raw size of 2344225968 blocks of 512 bytes gives 2344223920 non-coerced
    // and, as 8942 whole units, 2344091648 coerced.
    uint64_t unit = (128u << 20) / c.blockSize;
    uint64_t nonCoerced = c.rawBlocks > reserve ? c.rawBlocks - reserve : 0;
    c.nonCoercedBlocks = getUnsigned(d, "non_coerced_blocks", nonCoerced);
    // The default starts from the non-coerced size just read, so giving only "non_coerced_blocks"
    // moves the coerced size as well.
    c.coercedBlocks = getUnsigned(d, "coerced_blocks", c.nonCoercedBlocks / unit * unit);
    // Given sizes are not adjusted, only checked: coerced may not exceed non-coerced, nor
    // non-coerced raw.
    if (c.coercedBlocks > c.nonCoercedBlocks || c.nonCoercedBlocks > c.rawBlocks) {
      fault("drive " + deviceName(c.deviceId) + ": coerced, non-coerced and raw sizes disagree");
    }
    c.foreign = getBool(d, "foreign", false);
    m.drives.push_back(c);
  }
  // Drives and enclosures share one limit, so neither list can be checked alone.
  if (m.drives.size() + m.enclosures.size() > kCfgMaxDevices) {
    fault("a controller reports at most 256 devices");
  }
}

void loadArrays(const Json &config, ConfigModel &m) {
  const Json *list = findArray(config, "arrays");
  if (list == nullptr) {
    return;
  }
  if (list->size() > kCfgMaxArrays) {
    fault("a configuration holds at most 128 arrays");
  }
  for (const Json &a : *list) {
    CfgArray c;
    c.json = &a;
    // Without "ref" an array takes its position in the list. Mixing both forms can clash: if the
    // first array says 1 and the second says nothing, both are 1 and the build fails.
    c.ref = u16Of(a, "ref", m.arrays.size());
    if (m.array(c.ref) != nullptr) {
      fault("array " + std::to_string(c.ref) + " is listed twice");
    }
    const Json *drives = findArray(a, "drives");
    if (drives == nullptr || drives->empty()) {
      fault("array " + std::to_string(c.ref) + " has no drives");
    }
    if (drives->size() > kVxArrayMaxDrives) {
      fault("array " + std::to_string(c.ref) + " has more than 32 drives");
    }
    uint64_t smallest = UINT64_MAX;
    for (const Json &id : *drives) {
      uint16_t deviceId = static_cast<uint16_t>(asUnsigned(id, "drives", 0xFFFF));
      c.drives.push_back(deviceId);
      // A missing member keeps its row. It still counts towards the array's width and counts as
      // down in derivedLdState, but it sets no limit on the size.
      if (deviceId == kVxNoDevice) {
        continue; // missing
      }
      CfgDrive *d = findDrive(m, deviceId);
      if (d == nullptr) {
        fault("array " + std::to_string(c.ref) + " names " + deviceName(deviceId) +
              ", which is no drive");
      }
      // Also catches a drive named twice within this array, since the index is set as soon as the
      // drive is first met.
      if (d->arrayIndex >= 0) {
        fault(deviceName(deviceId) + " sits in two arrays");
      }
      // The index this array will have once it is pushed at the end of the pass. Nothing else may
      // be added to m.arrays in between.
      d->arrayIndex = static_cast<int>(m.arrays.size());
      if (d->coercedBlocks < smallest) {
        smallest = d->coercedBlocks;
      }
    }
    // UINT64_MAX still standing means that no member is present. The size is then what the record
    // says, or 0, and in an array of size 0 no span fits.
    c.size = getUnsigned(a, "size", smallest == UINT64_MAX ? 0 : smallest);
    if (smallest != UINT64_MAX && c.size > smallest) {
      fault("array " + std::to_string(c.ref) + " is larger than its smallest drive");
    }
    m.arrays.push_back(c);
  }
}


// Failed drives a level survives in one span, fully (degraded) or partly.
uint8_t derivedLdState(const ConfigModel &m, const CfgLd &ld) {
  uint8_t worst = VX_LD_STATE_OPTIMAL;
  for (const CfgSpan &s : ld.spans) {
    unsigned down = 0;
    for (uint16_t id : m.arrays[size_t(s.arrayIndex)].drives) {
      const CfgDrive *d = id == kVxNoDevice ? nullptr : m.drive(id);
      // Only online and copyback members count as working, so a member being rebuilt keeps its
      // virtual drive degraded.
      if (d == nullptr || (d->fwState != VX_PD_STATE_ONLINE && d->fwState != VX_PD_STATE_COPYBACK)) {
        ++down;
      }
    }
    uint8_t state = VX_LD_STATE_OPTIMAL;
    if (down > 0) {
      // With RAID 6, one drive down is partially degraded, two are degraded and three are offline.
      // RAID 5 bears one and RAID 0 none. The mirrored levels bear half the width, so 2 of 4,
      // judged by count alone.
      unsigned tolerated = ld.prl == VX_PRL_RAID6 ? 2 : (ld.prl == VX_PRL_RAID0 ? 0 : 1);
      if (ld.prl == VX_PRL_RAID1 || ld.prl == VX_PRL_RAID1E) {
        tolerated = static_cast<unsigned>(m.arrays[size_t(s.arrayIndex)].drives.size() / 2);
      }
      if (down > tolerated) {
        state = VX_LD_STATE_OFFLINE;
      } else if (ld.prl == VX_PRL_RAID6 && down == 1) {
        state = VX_LD_STATE_PARTIALLY_DEGRADED;
      } else {
        state = VX_LD_STATE_DEGRADED;
      }
    }
    // The lowest code among the spans wins, so this depends on the numeric order of the
    // VX_LD_STATE values.
    if (state < worst) {
      worst = state;
    }
  }
  return worst;
}

void loadLds(const Json &config, ConfigModel &m) {
  const Json *list = findArray(config, "lds");
  if (list == nullptr) {
    return;
  }
  if (list->size() > kCfgMaxLds) {
    fault("a configuration holds at most 255 virtual drives");
  }
  // Blocks of each array already given to spans, to place and check the next span.
  std::vector<std::vector<std::pair<uint64_t, uint64_t>>> used(m.arrays.size());
  for (const Json &l : *list) {
    CfgLd c;
    c.json = &l;
    // The default is the position in the list, so as with array refs a given id can clash with a
    // later default. The list limit of 255 matches the ids 0 to 254.
    c.targetId = static_cast<uint8_t>(getUnsigned(l, "target_id", m.lds.size(), 254));
    if (m.ld(c.targetId) != nullptr) {
      fault("virtual drive " + std::to_string(c.targetId) + " is listed twice");
    }
    c.seqNum = u16Of(l, "seq", 1);
    c.prl = u8Of(l, "raid", 0);
    if (c.prl != VX_PRL_RAID0 && c.prl != VX_PRL_RAID1 && c.prl != VX_PRL_RAID5 &&
        c.prl != VX_PRL_RAID6 && c.prl != VX_PRL_RAID1E) {
      fault("virtual drive " + std::to_string(c.targetId) + ": RAID level " +
            std::to_string(c.prl) + " is not 0, 1, 5, 6 or 17");
    }
    const Json *spans = findArray(l, "spans");
    if (spans == nullptr || spans->empty() || spans->size() > kVxLdMaxSpans) {
      fault("virtual drive " + std::to_string(c.targetId) + " needs 1 to 8 spans");
    }
    for (const Json &s : *spans) {
      CfgSpan span;
      span.arrayRef = u16Of(s, "array", 0);
      const CfgArray *a = m.array(span.arrayRef);
      if (a == nullptr) {
        fault("virtual drive " + std::to_string(c.targetId) + " spans array " +
              std::to_string(span.arrayRef) + ", which does not exist");
      }
      // An index, unlike a pointer, stays right when the model is copied or moved on return. The
      // subtraction works because m.array returns an element of m.arrays.
      span.arrayIndex = static_cast<int>(a - m.arrays.data());
      auto &taken = used[size_t(span.arrayIndex)];
      uint64_t next = 0;
      for (const auto &t : taken) {
        // Finds the end of the furthest extent, not the first gap. With blocks 0-99 and 200-299
        // taken, a span without "start" begins at 300.
        next = t.first + t.second > next ? t.first + t.second : next;
      }
      span.start = getUnsigned(s, "start", next);
      // Without "blocks" a span takes everything up to the end of the array. A second span left to
      // its defaults in the same array then gets 0 blocks and is refused below.
      uint64_t rest = a->size > span.start ? a->size - span.start : 0;
      span.blocks = getUnsigned(s, "blocks", rest);
      // The last test catches a sum that wraps: start 2^64-1 with 2 blocks ends at 1, which would
      // pass the size test.
      if (span.blocks == 0 || span.start + span.blocks > a->size || span.start + span.blocks < span.start) {
        fault("virtual drive " + std::to_string(c.targetId) + " does not fit in array " +
              std::to_string(span.arrayRef));
      }
      for (const auto &t : taken) {
        // Extents are half-open, so neighbours may touch. Beside an extent at 0 of 100 blocks, a
        // span may start at 100 but not at 99.
        if (span.start < t.first + t.second && t.first < span.start + span.blocks) {
          fault("virtual drive " + std::to_string(c.targetId) + " overlaps another in array " +
                std::to_string(span.arrayRef));
        }
      }
      taken.push_back({span.start, span.blocks});
      // Read by deriveDriveStates, which marks the members of such arrays as part of a virtual
      // drive.
      m.arrays[size_t(span.arrayIndex)].usedByLd = true;
      // Spans add up: two RAID 5 spans over three drives each, with 100 blocks per drive, give 200
      // + 200 = 400. Missing members count in the width.
      c.size += spanData(c.prl, a->drives.size(), span.blocks);
      c.spans.push_back(span);
    }
    // Drives per span: the first span's width; 0 for an enhanced RAID 1 of mixed widths.
    c.drivesPerSpan = static_cast<uint8_t>(m.arrays[size_t(c.spans[0].arrayIndex)].drives.size());
    for (const CfgSpan &s : c.spans) {
      // Once the width is set to 0 the remaining spans differ from it as well, since no array is
      // empty, so the 0 stays.
      if (m.arrays[size_t(s.arrayIndex)].drives.size() != c.drivesPerSpan) {
        if (c.prl != VX_PRL_RAID1E) {
          fault("virtual drive " + std::to_string(c.targetId) + " spans arrays of different widths");
        }
        c.drivesPerSpan = 0;
      }
    }
    m.lds.push_back(c);
  }
}

void loadSpares(const Json &config, ConfigModel &m) {
  const Json *list = findArray(config, "spares");
  if (list == nullptr) {
    return;
  }
  if (list->size() > kCfgMaxSpares) {
    fault("a configuration holds at most 64 hot spares");
  }
  for (const Json &s : *list) {
    CfgSpare c;
    c.json = &s;
    // A record without "device_id" falls back to the code for no device and is refused when no
    // drive carries it.
    c.deviceId = u16Of(s, "device_id", kVxNoDevice);
    CfgDrive *d = findDrive(m, c.deviceId);
    if (d == nullptr) {
      fault("a hot spare names " + deviceName(c.deviceId) + ", which is no drive");
    }
    // Needs loadArrays to have run. The second half refuses a drive listed as a spare twice.
    if (d->arrayIndex >= 0 || d->spareIndex >= 0) {
      fault(deviceName(c.deviceId) + " is already configured and cannot be a hot spare");
    }
    d->spareIndex = static_cast<int>(m.spares.size());
    const Json *arrays = findArray(s, "arrays");
    // No list, or an empty one, leaves the dedicated bit unset, and deriveDriveStates then treats
    // the spare as global.
    if (arrays != nullptr && !arrays->empty()) {
      if (arrays->size() > kVxSpareMaxArrays) {
        fault("a hot spare serves at most 16 arrays");
      }
      c.type |= VX_SPARE_DEDICATED;
      for (const Json &r : *arrays) {
        uint16_t ref = static_cast<uint16_t>(asUnsigned(r, "arrays", 0xFFFF));
        if (m.array(ref) == nullptr) {
          fault("a hot spare is dedicated to array " + std::to_string(ref) +
                ", which does not exist");
        }
        c.arrays.push_back(ref);
      }
    }
    if (getBool(s, "revertible", false)) {
      c.type |= VX_SPARE_REVERTIBLE;
    }
    if (getBool(s, "affinity", false)) {
      c.type |= VX_SPARE_ENCL_AFFINITY;
    }
    m.spares.push_back(c);
  }
}

void loadSscTargets(const Json &config, ConfigModel &m) {
  const Json *list = findArray(config, "ssc_targets");
  if (list == nullptr) {
    return;
  }
  for (const Json &t : *list) {
    // The ids are resolved through m.ld, so the virtual drives must be loaded already.
    const uint8_t id = static_cast<uint8_t>(asUnsigned(t, "ssc_targets", 254));
    const CfgLd *ld = m.ld(id);
    if (ld == nullptr) {
      fault("the SSD cache is associated with virtual drive " + std::to_string(id) +
            ", which does not exist");
    }
    if (getUnsigned(*ld->json, "sscd", 0, 0xFF) != 0) {
      fault("virtual drive " + std::to_string(id) + " is an SSD-cache drive and cannot be cached");
    }
    if (std::find(m.sscTargets.begin(), m.sscTargets.end(), id) != m.sscTargets.end()) {
      fault("virtual drive " + std::to_string(id) + " is associated with the SSD cache twice");
    }
    m.sscTargets.push_back(id);
  }
}

// Each drive's state and role bits from its place in the configuration.
void deriveDriveStates(ConfigModel &m) {
  static const uint16_t kMemberStates[] = {VX_PD_STATE_ONLINE, VX_PD_STATE_OFFLINE,
                                           VX_PD_STATE_FAILED, VX_PD_STATE_REBUILD,
                                           VX_PD_STATE_COPYBACK};
  // The targets of running copybacks.
  for (const CfgDrive &source : m.drives) {
    // Copybacks get a pass of their own before any state is set, because a target may stand
    // earlier in the list than its source.
    const Json *ops = findArray(*source.json, "operations");
    for (size_t i = 0; ops != nullptr && i < ops->size(); ++i) {
      const Json &op = (*ops)[i];
      // A copyback that names no target is passed over, so it claims no drive. Entries that are
      // not objects were already refused by checkOperations.
      if (!op.is_object() || !op.contains("target") || getString(op, "kind") != "copyback") continue;
      const uint16_t target = static_cast<uint16_t>(getUnsigned(op, "target", 0xFFFF, 0xFFFF));
      for (CfgDrive &d : m.drives) {
        if (d.deviceId != target) continue;
        // 0xFFFF in copybackSource means no source yet. The test comes before the assignment
        // below, so a second copyback onto the same drive is refused instead of replacing the
        // first.
        if (d.copybackSource != 0xFFFF) fault(deviceName(target) + " is the target of more than one copyback");
        // A target must be otherwise idle: in no array, no spare, not foreign, with no state given
        // and no operations of its own. A drive cannot be its own target either.
        if (target == source.deviceId || d.arrayIndex >= 0 || d.spareIndex >= 0 || explicitState(*d.json) >= 0 ||
            d.foreign || d.json->contains("operations")) {
          fault(deviceName(target) + " is the target of a copyback, so it is of no other use");
        }
        d.copybackSource = source.deviceId;
      }
    }
  }
  for (CfgDrive &d : m.drives) {
    int given = explicitState(*d.json);
    uint16_t state;
    // Must be tested first. A target belongs to no array and would otherwise fall through to the
    // last branch and become unconfigured good.
    if (d.copybackSource != 0xFFFF) {
      state = VX_PD_STATE_COPYBACK;
    } else if (d.arrayIndex >= 0) {
      // A given state is kept but must suit the drive's role; without one the role decides. Array
      // members default to online, spares to hot spare and the rest to unconfigured good.
      state = given < 0 ? uint16_t(VX_PD_STATE_ONLINE) : static_cast<uint16_t>(given);
      bool member = false;
      for (uint16_t s : kMemberStates) {
        member = member || s == state;
      }
      if (!member && state != VX_PD_STATE_CONFIGURED_SHIELDED) {
        fault(deviceName(d.deviceId) + " is an array member, so it cannot be in state " +
              std::to_string(state));
      }
      if (m.arrays[size_t(d.arrayIndex)].usedByLd) {
        d.ddfType |= VX_PD_DDF_PART_OF_VD;
      }
    } else if (d.spareIndex >= 0) {
      state = given < 0 ? uint16_t(VX_PD_STATE_HOT_SPARE) : static_cast<uint16_t>(given);
      if (state != VX_PD_STATE_HOT_SPARE && state != VX_PD_STATE_HOT_SPARE_SHIELDED) {
        fault(deviceName(d.deviceId) + " is a hot spare, so it cannot be in state " +
              std::to_string(state));
      }
      d.ddfType |= (m.spares[size_t(d.spareIndex)].type & VX_SPARE_DEDICATED)
                       ? VX_PD_DDF_DEDICATED_SPARE
                       : VX_PD_DDF_GLOBAL_SPARE;
    } else {
      state = given < 0 ? uint16_t(VX_PD_STATE_UNCONFIGURED_GOOD) : static_cast<uint16_t>(given);
      // The reverse of the member check: a drive outside the arrays cannot claim to be online,
      // offline, failed, rebuilding or in copyback.
      for (uint16_t s : kMemberStates) {
        if (s == state) {
          fault(deviceName(d.deviceId) + " is in no array, so it cannot be in state " +
                std::to_string(state));
        }
      }
      if (state == VX_PD_STATE_HOT_SPARE) {
        fault(deviceName(d.deviceId) + " is in state hot_spare but is no hot spare");
      }
    }
    d.fwState = state;
    if (d.foreign) {
      d.ddfType |= VX_PD_DDF_FOREIGN;
    }
    // The interface code goes into the same word above the role bits, so it is or-ed in and the
    // bits set before it survive.
    d.ddfType |= static_cast<uint16_t>(d.interface << kVxPdDdfInterfaceShift);
  }
}

} // namespace

namespace {

// Owner is separate from Item because a member inherited from a base class has a pointer type that
// names the base, as with a CfgDrive field declared in TopoDrive. The scan returns the first
// match, or null; the result points into the given vector and lives no longer than it.
template <class Item, class Owner, class Key>
const Item *firstWith(const std::vector<Item> &items, Key Owner::*field, Key key) {
  for (const Item &item : items) {
    if (item.*field == key) {
      return &item;
    }
  }
  return nullptr;
}

} // namespace

const CfgDrive *ConfigModel::drive(uint16_t deviceId) const {
  return firstWith(drives, &CfgDrive::deviceId, deviceId);
}

const CfgEnclosure *ConfigModel::enclosure(uint16_t deviceId) const {
  return firstWith(enclosures, &CfgEnclosure::deviceId, deviceId);
}

const CfgLd *ConfigModel::ld(uint8_t targetId) const {
  return firstWith(lds, &CfgLd::targetId, targetId);
}

// loadArrays calls this before adding each array to refuse a repeated ref, so at most one array
// can match in a loaded model. loadLds does the same with ld().
const CfgArray *ConfigModel::array(uint16_t ref) const { return firstWith(arrays, &CfgArray::ref, ref); }

namespace {

// A drive or virtual drive runs at most one operation of a kind: each keeps its own progress,
// and the firmware refuses to start a kind that runs already.
void checkOperations(const Json &owner, const std::string &name) {
  const Json *ops = findArray(owner, "operations");
  std::set<std::string> kinds;
  for (size_t i = 0; ops != nullptr && i < ops->size(); ++i) {
    const Json &op = (*ops)[i];
    if (!op.is_object()) fault(name + ": every entry of \"operations\" must be an object");
    const std::string kind = getString(op, "kind");
    if (kind.empty()) fault(name + ": an operation names no \"kind\"");
    // Only the kind is compared, so two operations of one kind clash even if one of them is
    // paused.
    if (!kinds.insert(kind).second) fault(name + " runs two operations of kind " + shownText(kind));
    // The members time and the progress records read (emu/vki/ops/bg_ops.h).
    (void)getUnsigned(op, "started_ms", 0);
    (void)getUnsigned(op, "duration_s", 0, UINT32_MAX);
    (void)getUnsigned(op, "paused_ms", 0);
    (void)getUnsigned(op, "progress", 0, 0xFFFF);
    (void)getUnsigned(op, "elapsed", 0, 0xFFFF);
    (void)getBool(op, "paused", false);
  }
}

void buildFrom(ConfigModel &m) {
  loadEnclosures(m);
  loadDrives(m);
  const Json *config = findObject(*m.source, "config");
  if (config != nullptr) {
    // A "config" without this member means the extended layout. With no "config" at all, the
    // model's initial value stays.
    m.extendedArrays = getBool(*config, "extended_arrays", true);
    loadArrays(*config, m);
    loadLds(*config, m);
    loadSpares(*config, m);
    loadSscTargets(*config, m);
  }
  // Runs before deriveDriveStates, which reads the same lists for copybacks, so a malformed entry
  // is reported here under its owner's name.
  for (const CfgDrive &d : m.drives) checkOperations(*d.json, "drive " + std::to_string(d.deviceId));
  for (const CfgLd &l : m.lds) checkOperations(*l.json, "virtual drive " + std::to_string(l.targetId));
  deriveDriveStates(m);
  // Comes last because derivedLdState reads each member's fwState. A "state" in the record
  // overrides the derived one, even if the drives say otherwise.
  for (CfgLd &l : m.lds) {
    int given = l.json->contains("state") ? static_cast<int>(getUnsigned(*l.json, "state", 3, 255)) : -1;
    l.state = given < 0 ? derivedLdState(m, l) : static_cast<uint8_t>(given);
  }
}

} // namespace

TopologyHost raidTopologyHost(const Json &controller) {
  // The address falls back to 0 when "mfc_defaults" or its "sas_address" is absent.
  const Json *defaults = findObject(controller, "mfc_defaults");
  return topologyHost(controller, defaults != nullptr ? getUnsigned(*defaults, "sas_address", 0) : 0);
}

std::shared_ptr<const ConfigModel> loadConfigModel(const Json &controller) {
  // Allocated once and not deleted, so no destructor runs at exit while other static objects might
  // still use it.
  static HeldModels<ConfigModel> &held = *new HeldModels<ConfigModel>;
  return held.get(controller, [&controller] {
    ConfigModel m = buildConfigModel(controller);
    // Done only for models that are held; those built directly through buildConfigModel go without
    // it. Callers must keep the returned pointer as long as they use records looked up in the
    // model.
    m.pdInfos.hold();
    return m;
  });
}

ConfigModel buildConfigModel(const Json &controller) {
  return buildConfigModel(controller, raidTopologyHost(controller));
}

namespace {

// A RAID controller's drives, enclosures, configuration and operations are read by nearly
// every request: a machine whose model cannot be built is damaged as a whole. The model is held
// for the command that loaded the machine.
void validateRaidController(const Json &, const Json &, const Json &controller) { (void)loadConfigModel(controller); }

const DeviceValidationRegistration validation(PortKind::RaidController, validateRaidController);

} // namespace

namespace {

// Atomic, so builds on several threads are all counted.
std::atomic<uint64_t> modelsBuilt{0};

} // namespace

uint64_t configModelsBuilt() { return modelsBuilt.load(); }

// Builds a topology for this one model; the overload below lets a caller share one that exists.
ConfigModel buildConfigModel(const Json &members, const TopologyHost &host) {
  return buildConfigModel(members, std::make_shared<const TopologyModel>(buildTopologyModel(members, host)));
}

ConfigModel buildConfigModel(const Json &members, std::shared_ptr<const TopologyModel> topology) {
  // The other overloads end here, so a build counts once. It is counted before the checks, which
  // means that failed builds are included.
  ++modelsBuilt;
  auto source = std::make_shared<Json>(Json::object());
  if (members.is_object()) {
    auto it = members.find("config");
    // Only "config" is copied, since drives and enclosures come through the topology. If members
    // is no object, the source stays empty and the configuration is treated as absent.
    if (it != members.end()) (*source)["config"] = *it;
  }
  ConfigModel m;
  m.topology = std::move(topology);
  noteCopyOf(source, members);
  m.source = source;
  try {
    buildFrom(m);
  } catch (const StateError &fault) {
    // The error refers to a place in the copy, which is about to go, so it is restated against the
    // caller's JSON.
    throw faultInOriginal(fault, *source, members);  // the copy goes with the model
  }
  return m;
}

std::string driveStateName(uint16_t code) {
  for (size_t i = 0; i < kDriveStateCount; ++i) {
    if (kDriveStates[i].code == code) return kDriveStates[i].name;
  }
  // A code outside the table comes back as its decimal digits rather than as an error.
  return std::to_string(code);
}

void putPadded(uint8_t *field, size_t size, const std::string &text, char pad) {
  std::memset(field, pad, size);
  // Adds no terminator and cuts longer text. In a 4-byte field padded with spaces, "AB" is
  // followed by two spaces and "ABCDE" becomes "ABCD".
  std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
}

namespace {

uint16_t ldBlockSize(const ConfigModel &m, const CfgLd &ld) {
  for (const CfgSpan &span : ld.spans) {
    const CfgArray *a = m.array(span.arrayRef);
    for (uint16_t id : a != nullptr ? a->drives : std::vector<uint16_t>()) {
      // The first member that is present decides for the whole virtual drive; rows marked missing
      // are skipped. If none is present, the result is 512.
      if (const CfgDrive *d = id != kVxNoDevice ? m.drive(id) : nullptr) return d->blockSize;
    }
  }
  return 512;
}

// A virtual drive without a JSON record counts as an ordinary one.
bool isSscLd(const CfgLd &ld) { return ld.json != nullptr && getUnsigned(*ld.json, "sscd", 0, 0xFF) != 0; }

} // namespace

uint64_t sscLdBlocks(const ConfigModel &m) {
  uint64_t blocks = 0;
  // Adds block counts as they stand, whatever the block size. When sizes may differ, sscLdBytes is
  // the sum to compare.
  for (const CfgLd &ld : m.lds) blocks += isSscLd(ld) ? ld.size : 0;
  return blocks;
}

uint64_t sscLdBytes(const ConfigModel &m) {
  uint64_t bytes = 0;
  // Each virtual drive is scaled by its own block size: 1000 blocks count 512000 bytes on 512-byte
  // drives and 4096000 on 4096-byte ones.
  for (const CfgLd &ld : m.lds) bytes += isSscLd(ld) ? ld.size * ldBlockSize(m, ld) : 0;
  return bytes;
}

// Data blocks of one span of n drives at a level.
uint64_t spanData(uint8_t prl, uint64_t n, uint64_t b) {
  switch (prl) {
  case VX_PRL_RAID0: return n * b;
  case VX_PRL_RAID1:
  // Multiplies before halving, so odd widths keep their half: 3 drives of 100 blocks give 150, not
  // 100.
  case VX_PRL_RAID1E: return n * b / 2;
  case VX_PRL_RAID5: return n > 1 ? (n - 1) * b : 0;
  // n is unsigned, so without the guard a width of 1 would wrap to a huge count. Four drives of
  // 100 blocks give 200.
  case VX_PRL_RAID6: return n > 2 ? (n - 2) * b : 0;
  // loadLds refuses other levels before it calls this, so the 0 matters only to other callers.
  default: return 0;
  }
}

} // namespace emu
