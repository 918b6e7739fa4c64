// The RAID pages of an IR3 adapter, from its "volumes":
//
//   "volumes": [{"handle": 288, "raid_level": 1, "state": "optimal", "members": [9, 10]}]
//
// members naming drives of the topology by device id. The members of all volumes, in order,
// are the physical disks 0, 1, ...; a drive's "raid_state" is its state as a member
// ("optimal" when absent). RAID configuration page 0 is the active configuration: each volume
// and each of its members an element.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/page_store.h"
#include "wire/mpi/raid_pages.h"

namespace emu {

namespace {

using namespace mpi_wire;

constexpr uint64_t kMetadataBlocks = 2048; // what each member keeps for the configuration

struct Volume {
  uint16_t handle = 0;
  uint8_t type = kMpiRaidVolTypeRaid1;
  uint8_t state = kMpiRaidVolStateOptimal;
  uint32_t stripeBlocks = 128;
  std::vector<uint16_t> members;
};

uint8_t named(const std::string &text, const std::vector<std::pair<const char *, uint8_t>> &names,
              const char *what) {
  for (const auto &n : names) {
    if (text == n.first) return n.second;
  }
  throw StateError(std::string(what) + " " + shownText(text) + " is not one an adapter knows");
}

uint8_t volumeType(uint64_t level) {
  switch (level) {
  case 0:
    return kMpiRaidVolTypeRaid0;
  case 1:
    return kMpiRaidVolTypeRaid1;
  case 10:
    return kMpiRaidVolTypeRaid10;
  default:
    throw StateError("a volume's \"raid_level\" is 0, 1 or 10");
  }
}

std::vector<Volume> volumesOf(const Json &adapter) {
  std::vector<Volume> list;
  if (iocFamily(adapter) != IocFamily::Ir3) return list;
  const Json *volumes = findArray(adapter, "volumes");
  for (size_t i = 0; volumes != nullptr && i < volumes->size(); ++i) {
    const Json &v = (*volumes)[i];
    if (!v.is_object()) throw StateError("every entry of \"volumes\" must be an object");
    Volume vol;
    vol.handle = static_cast<uint16_t>(getUnsigned(v, "handle", 0, 0xFFFF));
    vol.type = volumeType(getUnsigned(v, "raid_level", 1, 255));
    vol.state = named(getString(v, "state", "optimal"),
                      {{"missing", kMpiRaidVolStateMissing}, {"failed", kMpiRaidVolStateFailed},
                       {"initializing", kMpiRaidVolStateInitializing}, {"online", kMpiRaidVolStateOnline},
                       {"degraded", kMpiRaidVolStateDegraded}, {"optimal", kMpiRaidVolStateOptimal}},
                      "volume state");
    vol.stripeBlocks = static_cast<uint32_t>(getUnsigned(v, "stripe_blocks", 128, UINT32_MAX));
    const Json *members = findArray(v, "members");
    for (size_t m = 0; members != nullptr && m < members->size() && m < 255; ++m) {
      vol.members.push_back(static_cast<uint16_t>(asUnsigned((*members)[m], "volume member", 0xFFFF)));
    }
    list.push_back(vol);
  }
  return list;
}

// The physical disks: every member of every volume, numbered in order.
std::vector<uint16_t> physDisks(const std::vector<Volume> &volumes) {
  std::vector<uint16_t> disks;
  for (const Volume &v : volumes) {
    for (uint16_t m : v.members) {
      if (std::find(disks.begin(), disks.end(), m) == disks.end() && disks.size() < 255) disks.push_back(m);
    }
  }
  return disks;
}

uint8_t diskNumber(const std::vector<uint16_t> &disks, uint16_t handle) {
  return static_cast<uint8_t>(std::find(disks.begin(), disks.end(), handle) - disks.begin());
}

bool raidVolumePage0(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const std::vector<Volume> volumes = volumesOf(adapter);
  const uint32_t form = address & kMpiPgadFormMask;
  const uint16_t handle = static_cast<uint16_t>(address & kMpiPgadHandleMask);
  const Volume *found = nullptr;
  for (const Volume &v : volumes) {
    if (form == kMpiPgadRaidVolumeHandle) {
      if (v.handle == handle) found = &v;
    } else if (form == kMpiPgadRaidVolumeGetNextHandle) {
      const bool after = handle == kMpiFirstHandle || v.handle > handle;
      if (after && (found == nullptr || v.handle < found->handle)) found = &v;
    }
  }
  if (found == nullptr) return false;
  const auto topology = iocTopology(adapter);
  const std::vector<uint16_t> disks = physDisks(volumes);
  MPI_RAID_VOLUME_PAGE0 head = {};
  head.devHandle = found->handle;
  head.volumeState = found->state;
  head.volumeType = found->type;
  head.stripeSize = found->stripeBlocks;
  head.blockSize = 512;
  head.numPhysDisks = static_cast<uint8_t>(found->members.size());
  head.supportedPhysDisks = head.numPhysDisks;
  uint64_t smallest = UINT64_MAX;
  for (uint16_t m : found->members) {
    const TopoDrive *d = topology->drive(m);
    smallest = std::min<uint64_t>(smallest, d != nullptr ? d->rawBlocks : 0);
  }
  const uint64_t usable = smallest == UINT64_MAX || smallest <= kMetadataBlocks ? 0 : smallest - kMetadataBlocks;
  const uint64_t members = found->members.size();
  const uint64_t blocks = found->type == kMpiRaidVolTypeRaid0 ? usable * members
                          : found->type == kMpiRaidVolTypeRaid10 ? usable * (members / 2)
                                                                 : usable;
  head.maxLba = blocks == 0 ? 0 : blocks - 1;
  const size_t first = offsetof(MPI_RAID_VOLUME_PAGE0, physDisk);
  keepPage(page, head, kMpiPageAttrReadOnly, first + sizeof(MPI_RAIDVOL0_PHYS_DISK) * std::max<size_t>(found->members.size(), 1));
  for (size_t i = 0; i < found->members.size(); ++i) {
    MPI_RAIDVOL0_PHYS_DISK e = {};
    e.physDiskMap = static_cast<uint8_t>(found->type == kMpiRaidVolTypeRaid1 ? (i == 0 ? 0x01 : 0x02) : 0);
    e.physDiskNum = diskNumber(disks, found->members[i]);
    std::memcpy(page->bytes.data() + first + i * sizeof e, &e, sizeof e);
  }
  return true;
}

void text(char *field, size_t size, const std::string &value) {
  std::memset(field, ' ', size);
  std::memcpy(field, value.data(), std::min(size, value.size()));
}

bool raidPhysDiskPage0(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const std::vector<uint16_t> disks = physDisks(volumesOf(adapter));
  const uint32_t form = address & kMpiPgadFormMask;
  size_t index = disks.size();
  if (form == kMpiPgadPhysDiskNumber) {
    index = address & kMpiPgadPhysDiskNumberMask;
  } else if (form == kMpiPgadPhysDiskHandle) {
    index = diskNumber(disks, static_cast<uint16_t>(address & kMpiPgadHandleMask));
  } else if (form == kMpiPgadPhysDiskGetNextNumber) {
    const uint32_t after = address & kMpiPgadPhysDiskNumberMask;
    index = after == 0xFF ? 0 : after + 1;
  }
  if (index >= disks.size()) return false;
  const auto topology = iocTopology(adapter);
  const TopoDrive *d = topology->drive(disks[index]);
  MPI_RAID_PHYS_DISK_PAGE0 p = {};
  p.devHandle = disks[index];
  p.physDiskNum = static_cast<uint8_t>(index);
  std::string state = "optimal";
  if (d != nullptr) {
    text(p.vendorId, sizeof p.vendorId, getString(*d->json, "vendor", ""));
    text(p.productId, sizeof p.productId, getString(*d->json, "product", ""));
    text(p.productRevLevel, sizeof p.productRevLevel, getString(*d->json, "revision", ""));
    text(p.serialNum, sizeof p.serialNum, getString(*d->json, "serial_number", ""));
    state = getString(*d->json, "raid_state", state);
    p.deviceMaxLba = d->rawBlocks == 0 ? 0 : d->rawBlocks - 1;
    p.hostMaxLba = d->rawBlocks > kMetadataBlocks ? d->rawBlocks - kMetadataBlocks - 1 : 0;
    p.coercedMaxLba = p.hostMaxLba;
    p.blockSize = d->blockSize;
  } else {
    state = "offline"; // a member the adapter no longer finds
  }
  p.physDiskState = named(state,
                          {{"online", kMpiRaidPdStateOnline}, {"offline", kMpiRaidPdStateOffline},
                           {"hot_spare", kMpiRaidPdStateHotSpare}, {"degraded", kMpiRaidPdStateDegraded},
                           {"rebuilding", kMpiRaidPdStateRebuilding}, {"optimal", kMpiRaidPdStateOptimal}},
                          "member state");
  keepPage(page, p, kMpiPageAttrReadOnly);
  return true;
}

bool raidConfigPage0(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const std::vector<Volume> volumes = volumesOf(adapter);
  const uint32_t form = address & kMpiPgadFormMask;
  const uint32_t number = address & 0xFF;
  const bool active = form == kMpiPgadRaidConfigActive ||
                      (form == kMpiPgadRaidConfigNumber && number == 0) ||
                      (form == kMpiPgadRaidConfigGetNextNumber && number == 0xFF);
  if (volumes.empty() || !active) return false;
  const std::vector<uint16_t> disks = physDisks(volumes);
  std::vector<MPI_RAIDCONFIG0_ELEMENT> elements;
  for (const Volume &v : volumes) {
    MPI_RAIDCONFIG0_ELEMENT e = {};
    e.elementFlags = kMpiRaidConfigElementVolume;
    e.volDevHandle = v.handle;
    elements.push_back(e);
    for (uint16_t m : v.members) {
      MPI_RAIDCONFIG0_ELEMENT d = {};
      d.elementFlags = kMpiRaidConfigElementVolumePhysDisk;
      d.volDevHandle = v.handle;
      d.physDiskNum = diskNumber(disks, m);
      d.physDiskDevHandle = m;
      elements.push_back(d);
    }
  }
  if (elements.size() > 255) elements.resize(255);
  MPI_RAID_CONFIG_PAGE0 head = {};
  head.numPhysDisks = static_cast<uint8_t>(disks.size());
  head.numVolumes = static_cast<uint8_t>(std::min<size_t>(volumes.size(), 255));
  head.numElements = static_cast<uint8_t>(elements.size());
  const size_t first = offsetof(MPI_RAID_CONFIG_PAGE0, configElement);
  keepPage(page, head, kMpiPageAttrReadOnly, first + sizeof(MPI_RAIDCONFIG0_ELEMENT) * elements.size());
  std::memcpy(page->bytes.data() + first, elements.data(), sizeof(MPI_RAIDCONFIG0_ELEMENT) * elements.size());
  return true;
}

const PageBuilderRegistration volume0(kMpiPageTypeRaidVolume, 0, raidVolumePage0);
const PageBuilderRegistration physDisk0(kMpiPageTypeRaidPhysDisk, 0, raidPhysDiskPage0);
const PageBuilderRegistration config0(kMpiExtPageTypeRaidConfig, 0, raidConfigPage0);

} // namespace

} // namespace emu
