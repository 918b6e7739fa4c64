// RmDataVki: the automatic configuration. It groups equal unconfigured drives into new arrays,
// puts one virtual drive on each and leaves the write (VX_CONFIG_DATA) in the caller's buffer,
// never past the size the caller gives; commitAutoConfig sends it.
//
// Only drives with device ids below 256 take part (the planner's tables are per device id).
// The cache policy follows the controller's defaults as the adapter maps them (0 write back,
// 1 write through; 0 read ahead, 2 no read ahead). New arrays take the smallest refs free in
// the configuration and the buffer, new virtual drives the lowest target ids free here, on a
// peer node and in the pinned list.
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "access/controller.h"
#include "access/ctrl_records.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/config/cfg_image.h"
#include "data/config/cfg_view.h"
#include "data/config/rm_data_vki.h"
#include "data/config/rm_data_vki_support.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

using rm_data_vki::Trace;

namespace {

constexpr uint8_t kCandidate = 0;
constexpr uint8_t kPlaced = 0x18;
constexpr uint8_t kUnusable = 0xFF;
constexpr uint8_t kAllSsdPowerSaving = 0xFE;
constexpr uint32_t kRaid5Bit = 1u << 2, kRaid6Bit = 1u << 4;     // VX_CTRL_INFO.raid_levels
constexpr uint32_t kMixHddInterfaces = 1u << 3;                  // pd_mix_support
constexpr uint32_t kMixSsdInterfaces = 1u << 5;
constexpr uint32_t kMixMedia = 1u << 6;
constexpr uint32_t kSecureOnlyCapable = 1u << 3;                 // adapter_operations2
constexpr uint32_t kPiOnlyCapable = 1u << 16;
constexpr uint32_t kBatteryPresent = 1u << 0;                    // hw_present
constexpr uint32_t kNoArgument = 0xFFFFFFFFu;
// The adapter's defaults in the virtual-drive codes it maps them to.
constexpr uint8_t kDefaultReadAhead = 0;
constexpr uint8_t kDefaultWriteBack = 0;
constexpr uint8_t kDiskCacheDefault = 2;

struct Candidate {
  uint16_t id = 0;
  uint64_t size = 0;
  uint8_t media = 0;
  uint8_t interface = 0;
  bool capable = false; // encryption-capable
  bool hasPi = false;
  bool foreign = false;
};

struct Group {
  uint64_t size = 0;
  uint8_t media = 0;
  uint8_t interface = 0;
  uint8_t secure = 0;
  uint8_t pi = 0;
  std::vector<uint16_t> ids;
};

// The media and interface rules of pd_mix_support for a drive joining a group.
bool mixFits(const Group &g, const Candidate &c, uint32_t mix) {
  if ((mix & kMixMedia) == 0 && c.media != g.media) return false;
  const uint32_t sameInterfaceUnless = c.media == VX_PD_MEDIA_SOLID_STATE ? kMixSsdInterfaces : kMixHddInterfaces;
  return c.interface == g.interface || (mix & sameInterfaceUnless) != 0;
}

bool joins(const Group &g, const Candidate &c, uint32_t mix, uint8_t secure, uint8_t pi) {
  if (c.size != g.size || !mixFits(g, c, mix)) return false;
  if (g.secure != 0 && !c.capable) return false;
  if (g.secure == 0 && secure == 1 && c.capable) return false;
  if (g.pi != 0 && !c.hasPi) return false;
  if (g.pi == 0 && pi != 0 && c.hasPi) return false;
  return true;
}

// The write in the caller's buffer: the header, the arrays, then the LD records.
struct AutoView {
  uint8_t *bytes;

  VX_CONFIG_DATA *header() const { return reinterpret_cast<VX_CONFIG_DATA *>(bytes); }
  bool extended() const { return header()->array_size == sizeof(VX_ARRAY_EXT); }
  uint8_t *array(uint16_t i) const {
    return bytes + sizeof(VX_CONFIG_DATA) + size_t{i} * header()->array_size;
  }
  VX_LD_CONFIG *ld(uint16_t i) const {
    return reinterpret_cast<VX_LD_CONFIG *>(array(header()->array_count) + size_t{i} * sizeof(VX_LD_CONFIG));
  }
  static bool fits(uint32_t room, uint16_t arraySize, uint16_t arrays, uint16_t lds) {
    return sizeof(VX_CONFIG_DATA) + uint64_t{arrays} * arraySize + uint64_t{lds} * sizeof(VX_LD_CONFIG) <= room;
  }
  unsigned drives(uint16_t i) const {
    return extended() ? reinterpret_cast<VX_ARRAY_EXT *>(array(i))->num_drives
                      : reinterpret_cast<VX_ARRAY *>(array(i))->num_drives;
  }
  uint64_t blocks(uint16_t i) const {
    uint64_t size = 0;
    std::memcpy(&size, array(i), sizeof size);
    return size;
  }
  uint16_t ref(uint16_t i) const {
    return extended() ? reinterpret_cast<VX_ARRAY_EXT *>(array(i))->array_ref
                      : reinterpret_cast<VX_ARRAY *>(array(i))->array_ref;
  }
};

// One planning: the buffer, the controller's facts, the tables and what the steps found.
struct AutoPlan {
  RmDataVki &rm;
  uint8_t *config;
  uint32_t size;
  const VX_CTRL_INFO &info;
  uint8_t redundant;
  uint8_t secure;
  uint8_t pi;
  AutoConfigTables tables;
  std::vector<Candidate> candidates;  // the unconfigured good drives, in list order
  std::vector<Group> groups;          // one per array in the buffer, in its order
};

// Every drive of the list in the tables: online drives are placed, unconfigured good ones
// candidates; enclosures and drives of other states take no part.
void classifyDrives(AutoPlan &plan, ArrayList<PhysicalDevice *> &list) {
  for (uint16_t i = 0; i < list.getCount(); ++i) {
    PhysicalDevice *pd = list.get(i);
    Candidate c;
    uint16_t encl = 0, state = 0, fde = 0, piType = 0;
    uint8_t foreign = 0;
    // Larger device ids have no place in the tables and take no part.
    if (pd == nullptr || pd->getDeviceId(&c.id) != 0 || c.id >= kAutoConfigDevices) continue;
    if (pd->getEnclDeviceId(&encl) == 0 && encl == c.id) continue; // an enclosure
    if (pd->getFwState(&state) != 0 || pd->getCoercedSize(&c.size) != 0) continue;
    plan.tables.size[c.id] = c.size;
    if (state == VX_PD_STATE_ONLINE) {
      plan.tables.state[c.id] = kPlaced;
      continue;
    }
    if (state != VX_PD_STATE_UNCONFIGURED_GOOD) continue;
    plan.tables.state[c.id] = kCandidate;
    pd->getPhyDeviceType(&c.media);
    pd->getDeviceInterface(&c.interface);
    c.capable = pd->getPDfdeState(&fde) == 0 && fde != 0;
    c.hasPi = pd->getPDPIType(&piType) == 0 && piType != 0;
    c.foreign = pd->doesPdContainFrnCfg(&foreign) != 0 || foreign != 0;
    plan.candidates.push_back(c);
  }
}

// A group opened by its first drive: a value the drive cannot give is not asked of the group.
Group openGroup(const AutoPlan &plan, const Candidate &c) {
  Group g;
  g.size = c.size;
  g.media = c.media;
  g.interface = c.interface;
  const bool secureOnlyCapable = (plan.info.adapter_operations2 & kSecureOnlyCapable) != 0;
  const uint8_t secure = plan.secure;
  g.secure = secure == 1 && !c.capable ? 0 : secureOnlyCapable ? (secure == 1 ? 1 : 0) : secure;
  const bool piOnlyCapable = (plan.info.adapter_operations2 & kPiOnlyCapable) != 0;
  const uint8_t pi = plan.pi;
  g.pi = piOnlyCapable ? (pi != 0 && c.hasPi ? pi : 0) : (pi == 0 || c.hasPi ? pi : 0);
  g.ids.push_back(c.id);
  return g;
}

// One pass over the candidates: the group it forms (empty when none is left) and whether it
// left a drive aside for a later pass.
Group nextGroup(const AutoPlan &plan, size_t limit, bool *leftAside) {
  Group g;
  for (const Candidate &c : plan.candidates) {
    if (plan.tables.state[c.id] != kCandidate || c.foreign) continue;
    if (g.ids.empty()) {
      g = openGroup(plan, c);
    } else if (g.ids.size() < limit && joins(g, c, plan.info.pd_mix_support, plan.secure, plan.pi)) {
      g.ids.push_back(c.id);
    } else {
      *leftAside = true;
    }
  }
  return g;
}

// The arrays, one group per pass while a pass left drives aside and arrays may be added.
void formArrays(AutoPlan &plan) {
  const VX_CONFIG_DATA *h = AutoView{plan.config}.header();
  const bool parity = (plan.info.raid_levels & (kRaid5Bit | kRaid6Bit)) != 0;
  const size_t limit = plan.redundant != 0 && !parity ? 2 : plan.info.max_arms;
  bool leftAside = true;
  while (leftAside && h->array_count < plan.info.max_arrays) {
    leftAside = false;
    const Group g = nextGroup(plan, limit, &leftAside);
    if (g.ids.empty()) break;
    if (plan.redundant != 0 && g.ids.size() < 2) {
      plan.tables.state[g.ids[0]] = kUnusable;
      continue;
    }
    uint8_t mismatch = 0;
    if (plan.rm.AddToArray(plan.config, plan.size, plan.info, plan.tables, g.ids, &mismatch) > 0) {
      plan.groups.push_back(g);
    } else {
      // A group that cannot become an array is not formed again.
      for (uint16_t id : g.ids) {
        if (plan.tables.state[id] == kCandidate) plan.tables.state[id] = kUnusable;
      }
    }
  }
}

// The strip and cache policy of the new virtual drives, from the adapter's defaults.
struct LdDefaults {
  uint8_t strip = 0;
  uint8_t cache = 0;
};

LdDefaults ldDefaults(Adapter &adapter, const VX_CTRL_INFO &info) {
  LdDefaults d;
  uint8_t readPolicy = 0, writePolicy = 0, badBbu = 0;
  adapter.getDefaultStrpSz(&d.strip);
  const bool readKnown = adapter.getDefaultRdPolicy(&readPolicy) == 0;
  const bool writeKnown = adapter.getDefaultWrPolicy(&writePolicy) == 0;
  if (adapter.getDefaultWriteCacheBadBBU(&badBbu) != 0) badBbu = 0;
  if (readKnown && readPolicy == kDefaultReadAhead) d.cache |= VX_LD_CACHE_READ_AHEAD;
  if (writeKnown && writePolicy == kDefaultWriteBack) {
    if ((info.hw_present & kBatteryPresent) != 0 || badBbu == 1) d.cache |= VX_LD_CACHE_WRITE_BACK;
    if (badBbu == 1) d.cache |= VX_LD_CACHE_BAD_BBU;
  }
  return d;
}

bool allSolidState(const AutoPlan &plan, const Group &g) {
  bool allSsd = true;
  for (const Candidate &c : plan.candidates) {
    for (uint16_t id : g.ids) allSsd = allSsd && (c.id != id || c.media == VX_PD_MEDIA_SOLID_STATE);
  }
  return allSsd;
}

// One virtual drive on each new array, in order, while the controller takes more.
void addVirtualDrives(AutoPlan &plan, const LdDefaults &defaults, uint8_t vdCount) {
  AutoView view{plan.config};
  const VX_CONFIG_DATA *h = view.header();
  const uint16_t arrays = h->array_count;
  uint16_t added = 0;
  for (uint16_t a = 0; a < arrays && added < plan.info.max_lds - vdCount; ++a) {
    const Group &g = plan.groups[a];
    const uint8_t powerSaving =
        allSolidState(plan, g) && !view.extended() ? kAllSsdPowerSaving : plan.info.auto_ld_power_saving;
    uint8_t level = 0;
    uint64_t rawSize = 0, ldSize = 0;
    const int32_t targetId = plan.rm.GetNextLdParams(plan.config, plan.info, &level, &rawSize, &ldSize);
    if (rawSize == 0) break;
    if (targetId < 0) continue;
    const bool redundant = plan.redundant != 0;
    if (redundant && level == 0) continue;
    const uint8_t drives = static_cast<uint8_t>(view.drives(h->ld_count));
    if (plan.rm.AddLogicalDrive(plan.config, plan.size, static_cast<uint8_t>(targetId), redundant ? level : 0,
                                drives, defaults.strip, 0, defaults.cache, kDiskCacheDefault, 0,
                                redundant ? ldSize : rawSize, g.secure, powerSaving, g.pi) != 0) {
      break;
    }
    ++added;
  }
}

} // namespace

uint32_t RmDataVki::createAutoConfig(uint8_t *config, uint32_t size, uint8_t redundant, uint8_t secure,
                                     uint8_t pi) {
  Trace t("createAutoConfig");
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (config == nullptr || size < sizeof(VX_CONFIG_DATA) || vkiData_ == nullptr || manager == nullptr ||
      manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusFailure;
  }
  VX_CONFIG_DATA current = {};
  uint32_t status = readCfgHeader(getController(), adapter->isSupportVxArrayExt(), &current);
  if (status != 0) return statusByte(status);
  if (current.array_size != sizeof(VX_ARRAY) && current.array_size != sizeof(VX_ARRAY_EXT)) {
    return kStatusFailure;
  }
  std::unique_ptr<VX_CTRL_INFO> info(new (std::nothrow) VX_CTRL_INFO());
  if (info == nullptr) return kStatusFailure;
  status = static_cast<uint32_t>(ctrl_records::readInfo(getController(), DpBuffer(*info)));
  if (status != 0) return statusByte(status);
  uint8_t vdCount = 0;
  if ((status = getVdCount(&vdCount)) != 0) return statusByte(status);
  if (vdCount >= info->max_lds) return kStatusFailure;
  ArrayList<PhysicalDevice *> *list = nullptr;
  if (getPdList(&list) != 0 || list == nullptr) return kStatusFailure;
  std::unique_ptr<ArrayList<PhysicalDevice *>, void (*)(ArrayList<PhysicalDevice *> *)> owned(
      list, &RmDataVki::deletePdList);
  // The configuration as it is now: the refs and target ids the plan must leave alone.
  uint8_t *held = nullptr;
  uint32_t heldLength = 0;
  if ((status = vkiData_->getVxCfgData(&held, 1, &heldLength)) != 0) return statusByte(status);

  AutoPlan plan{*this, config, size, *info, redundant, secure, pi, {}, {}, {}};
  classifyDrives(plan, *list);
  std::memset(config, 0, size);
  VX_CONFIG_DATA *h = AutoView{config}.header();
  h->array_size = current.array_size;
  h->ld_size = sizeof(VX_LD_CONFIG);
  h->spare_size = sizeof(VX_SPARE);
  formArrays(plan);
  addVirtualDrives(plan, ldDefaults(*adapter, *info), vdCount);
  h->size = static_cast<uint32_t>(sizeof(VX_CONFIG_DATA) + size_t{h->array_count} * h->array_size +
                                  size_t{h->ld_count} * h->ld_size);
  return t.exit(h->ld_count > 0 ? 0 : kStatusFailure);
}

uint32_t RmDataVki::commitAutoConfig(uint8_t *config) {
  Trace t("commitAutoConfig");
  if (config == nullptr || getController() == nullptr) return kStatusFailure;
  uint32_t size = 0;
  std::memcpy(&size, config, sizeof size);
  DcmdVkiDpParams request(VX_DCMD_CFG_ADD, 0, 0, 0, DpBuffer(config, size), size, 0, 0);
  const uint32_t status = static_cast<uint32_t>(getController()->sendCommand(&request));
  delete[] config;
  return t.exit(status);
}

namespace {

// Drive entry k of an array record, placed online.
void putArrayDrive(const AutoView &view, uint8_t *record, uint16_t k, uint16_t id, uint16_t seq) {
  if (view.extended()) {
    VX_ARRAY_EXT_PD &e = reinterpret_cast<VX_ARRAY_EXT *>(record)->pd[k];
    e.device_id = id;
    e.seq_num = seq;
    e.fw_state = VX_PD_STATE_ONLINE;
  } else {
    VX_ARRAY_PD &e = reinterpret_cast<VX_ARRAY *>(record)->pd[k];
    e.device_id = id;
    e.seq_num = seq;
    e.fw_state = VX_PD_STATE_ONLINE;
  }
}

void putArrayHead(const AutoView &view, uint8_t *record, uint64_t size, uint16_t count, uint16_t ref) {
  std::memcpy(record, &size, sizeof size);
  if (view.extended()) {
    reinterpret_cast<VX_ARRAY_EXT *>(record)->num_drives = count;
    reinterpret_cast<VX_ARRAY_EXT *>(record)->array_ref = ref;
  } else {
    reinterpret_cast<VX_ARRAY *>(record)->num_drives = static_cast<uint8_t>(count);
    reinterpret_cast<VX_ARRAY *>(record)->array_ref = ref;
  }
}

// The array record and the drives' table states back to before the array was tried.
void undoArray(const AutoView &view, uint8_t *record, AutoConfigTables &tables, const std::vector<uint16_t> &ids,
               size_t placed) {
  std::memset(record, 0, view.header()->array_size);
  for (size_t k = 0; k < placed; ++k) tables.state[ids[k]] = kCandidate;
}

} // namespace

uint16_t RmDataVki::AddToArray(uint8_t *config, uint32_t room, const VX_CTRL_INFO &info,
                               AutoConfigTables &tables, const std::vector<uint16_t> &ids,
                               uint8_t *mismatch) {
  AutoView view{config};
  VX_CONFIG_DATA *h = view.header();
  if (h->array_count >= info.max_arrays || ids.empty() || ids.size() > kVxArrayMaxDrives ||
      !AutoView::fits(room, h->array_size, static_cast<uint16_t>(h->array_count + 1), 0)) {
    return 0;
  }
  uint8_t *record = view.array(h->array_count);
  std::memset(record, 0, h->array_size);
  uint32_t total = static_cast<uint32_t>(ids.size());
  for (uint16_t i = 0; i < h->array_count; ++i) total += view.drives(i);
  if (total > info.max_array_drives) {
    for (uint16_t id : ids) {
      if (id < kAutoConfigDevices) tables.state[id] = kUnusable;
    }
    return 0;
  }
  uint64_t smallest = 0;
  uint16_t count = 0;
  for (uint16_t id : ids) {
    PhysicalDevice *pd = id < kAutoConfigDevices ? getPd(id) : nullptr;
    uint16_t state = 0, seq = 0;
    if (pd == nullptr || tables.state[id] != kCandidate || pd->getFwState(&state) != 0 ||
        state != VX_PD_STATE_UNCONFIGURED_GOOD || pd->getSeqNum(&seq) != 0) {
      undoArray(view, record, tables, ids, count);
      return 0;
    }
    putArrayDrive(view, record, count, id, seq);
    tables.state[id] = kPlaced;
    if (count != 0 && tables.size[id] != smallest && mismatch != nullptr) *mismatch = 1;
    if (count == 0 || tables.size[id] < smallest) smallest = tables.size[id];
    ++count;
  }
  // The smallest ref free in the configuration as it is now and in the buffer.
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  std::set<uint16_t> taken;
  for (uint16_t i = 0; i < h->array_count; ++i) taken.insert(view.ref(i));
  if (count > info.max_arms || vkiData_ == nullptr || vkiData_->getVxCfgData(&raw, 0, &length) != 0) {
    undoArray(view, record, tables, ids, ids.size());
    return 0;
  }
  putArrayHead(view, record, smallest, count, nextFreeArrayRef(CfgView(raw, length), taken));
  ++h->array_count;
  return count;
}

int32_t RmDataVki::GetNextLdParams(uint8_t *config, const VX_CTRL_INFO &info, uint8_t *level,
                                   uint64_t *rawSize, uint64_t *ldSize) {
  AutoView view{config};
  const VX_CONFIG_DATA *h = view.header();
  *level = 0;
  *rawSize = 0;
  *ldSize = 0;
  if (h->ld_count >= h->array_count) return -1;
  const unsigned n = view.drives(h->ld_count);
  const uint64_t size = view.blocks(h->ld_count);
  // Without redundancy the drive stripes the whole array.
  raid_geometry::spanDataBlocks(VX_PRL_RAID0, n, size, rawSize);
  if (n == 2) {
    *level = VX_PRL_RAID1;
  } else if (n > 2 && (info.raid_levels & kRaid6Bit) != 0) {
    *level = VX_PRL_RAID6;
  } else if (n > 2 && (info.raid_levels & kRaid5Bit) != 0) {
    *level = VX_PRL_RAID5;
  }
  // Still level 0: no redundant level fits, and there is no redundant size.
  if (*level != VX_PRL_RAID0) raid_geometry::spanDataBlocks(*level, n, size, ldSize);
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  if (vkiData_ == nullptr || vkiData_->getVxCfgData(&raw, 0, &length) != 0) return -1;
  const CfgView held(raw, length);
  for (uint16_t id = 0; id < info.max_lds && id < 255; ++id) {
    const uint8_t candidate = static_cast<uint8_t>(id);
    bool inBuffer = false;
    for (uint16_t l = 0; l < h->ld_count && !inBuffer; ++l) {
      inBuffer = view.ld(l)->properties.ld_ref.target_id == candidate;
    }
    if (!inBuffer && held.findLd(candidate) == nullptr &&
        !vkiData_->isTargetIdAlreadyUsedOnAnotherNode(candidate) && !isTargetIdPinned(candidate)) {
      return candidate;
    }
  }
  return -1;
}

uint32_t RmDataVki::AddLogicalDrive(uint8_t *config, uint32_t room, uint8_t targetId, uint8_t level,
                                    uint8_t drives, uint8_t strip, uint8_t access, uint8_t cache,
                                    uint8_t diskCache, uint8_t init, uint64_t size, uint32_t encryption,
                                    uint8_t powerSaving, uint32_t pi) {
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (config == nullptr || manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusFailure;
  }
  AutoView view{config};
  VX_CONFIG_DATA *h = view.header();
  if (h->ld_count >= h->array_count ||
      !AutoView::fits(room, h->array_size, h->array_count, static_cast<uint16_t>(h->ld_count + 1))) {
    return kStatusFailure;
  }
  // Each drive's share of the size; none for a span without a data drive.
  uint64_t perDrive = 0;
  if (!raid_geometry::perDriveBlocks(level, view.drives(h->ld_count), size, &perDrive) || strip >= 64) {
    return kStatusFailure;
  }
  VX_LD_CONFIG *ld = view.ld(h->ld_count);
  std::memset(ld, 0, sizeof *ld);
  ld->properties.ld_ref.target_id = targetId;
  ld->properties.default_cache_policy = cache;
  ld->properties.current_cache_policy = cache;
  ld->properties.access_policy = access;
  ld->properties.disk_cache_policy = diskCache;
  ld->properties.power_policy = powerSaving;
  VX_LD_PARAMS &q = ld->parameters;
  q.prl = level;
  q.rlq = level == VX_PRL_RAID5 || level == VX_PRL_RAID6 ? 3 : 0;
  q.num_drives = drives;
  q.strip_size = strip;
  q.state = VX_LD_STATE_OPTIMAL;
  q.init_state = init;
  q.span_depth = 1;
  if (encryption != kNoArgument) q.encryption_type = static_cast<uint8_t>(encryption);
  if (pi != kNoArgument) q.pi_state = static_cast<uint8_t>(pi);
  const uint64_t mask = raid_geometry::stripMask(strip);
  ld->span[0].array_ref = view.ref(h->ld_count);
  ld->span[0].start_block = 0;
  ld->span[0].num_blocks = perDrive & mask;
  ++h->ld_count;
  return 0;
}
