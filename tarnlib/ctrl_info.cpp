/*
 * Gathers what the library reports about one controller, chiefly the VX_CTRL_INFO record, from the
 * adapter's configuration pages, its IOC facts, the drive cache and the library's own controller
 * entry. GetCtrlInfoFunc hands a zeroed record to a table of part builders that run in order; one
 * that returns an error ends the record, while parts that can do without their page still return
 * success. A record built without a failed read is held and served to later callers, GetCtrlInfo
 * and GetCtrlHealth among them. BIOS and PSoC versions and the board name are also kept in the
 * controller entry. The Copy parameter picks which behaviour is built in, and the instantiations
 * at the end cover ItCopy and Ir3Copy.
 */
#include "tarnlib/ctrl_info.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "tarnlib/config_pages.h"
#include "tarnlib/encl_status.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/os_layer.h"
#include "tarnlib/pd_cache.h"
#include "tarnlib/upload.h"
#include "wire/mpi/driver_request.h"
#include "wire/mpi/fw_image.h"
#include "wire/mpi/raid_pages.h"
#include "wire/product/mpi_product.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/vx_ctrl_info_lib.h"
#include "wire/vki/vx_driver_info.h"

namespace tarnlib {

namespace {

using namespace mpi_wire;
using vx_ctrl_info_lib::get;
using vx_ctrl_info_lib::put;
namespace at = vx_ctrl_info_lib;

// A Fahrenheit reading stops one below kNoTemperature, so that a very hot sensor cannot be taken
// for an absent one.
constexpr uint32_t kMaxTemperature = 254;
constexpr uint32_t kNoTemperature = 255;
// Both the split between the two port address arrays and the threshold above which
// kAdapterOpsManyPorts is set.
constexpr uint32_t kPortsInFirstArray = 8;
// A capability chain longer than the configuration space can hold capabilities loops.
constexpr uint32_t kMaxCapabilities = 48;
constexpr uint32_t kOneMiB = 1048576;

// VX_CTRL_INFO bits the library sets.
constexpr uint8_t kHostInterfacePciX = 0x01;
constexpr uint8_t kHostInterfacePcie = 0x02;
constexpr uint32_t kHwPresentRaid = 0x04;
constexpr uint32_t kHwPresentAlways = 0x20;
constexpr uint32_t kHwPresentIocTemperature = 0x400;
constexpr uint32_t kHwPresentBoardTemperature = 0x800;
constexpr uint32_t kAdapterOpsManyPorts = 0x40000;
constexpr uint32_t kAdapterOpsConnectors = 0x200000;
constexpr uint32_t kPdMixSas = 0x1, kPdMixSata = 0x2;

// The length comes from the array's type, so a chip group can grow without a change at the call.
// The ids in the group are 16 bits wide, so a wider id simply does not match.
template <size_t N> bool inGroup(const uint16_t (&group)[N], uint32_t id) {
  return std::find(group, group + N, id) != group + N;
}

// Fahrenheit to the Celsius byte of the record: truncated, clamped to 0..254.
uint8_t temperatureByte(uint16_t value, uint8_t units) {
  // A value in other units is taken as it stands, by its low byte; the conversion and the clamp
  // below apply to Fahrenheit alone.
  if (units != kMpiTempUnitsFahrenheit) return static_cast<uint8_t>(value & 0xFF);
  // 100 F gives 37.8 and is stored as 37; 31 F gives a value below zero and is stored as 0; 600 F
  // gives 315.6 and is stored as 254. Both limits must come before the cast, because converting a
  // double outside the byte's range is undefined.
  const double celsius = (static_cast<double>(value) - 32.0) / 1.8;
  if (celsius < 0) return 0;
  return static_cast<uint8_t>(std::min<double>(celsius, kMaxTemperature));
}

// Most significant byte first, each byte in decimal with at least two digits: 0x10000B00 becomes
// 16.00.11.00. The longest text, four times 255, needs 16 bytes with its terminating zero, which
// is just what the NVDATA buffers offer.
void versionText(char *text, size_t room, uint32_t word) {
  std::snprintf(text, room, "%.2d.%.2d.%.2d.%.2d", (word >> 24) & 0xFF, (word >> 16) & 0xFF,
                (word >> 8) & 0xFF, word & 0xFF);
}

// Takes the next of eight image entries and clears it. The count goes up here, so a caller asks
// for an entry only once it has something to put in it; a full table gives nullptr, and the
// component is then left out.
VX_IMAGE_COMPONENT *nextComponent(VX_CTRL_INFO *info, const char *name) {
  if (info->image_component_count >= 8) return nullptr;
  VX_IMAGE_COMPONENT *c = &info->image_component[info->image_component_count++];
  std::memset(c, 0, sizeof *c);
  // strncpy pads a short name with zeros but adds no terminator to one that fills the field.
  std::strncpy(c->name, name, sizeof c->name);
  return c;
}

// A version text into the entry: its first 32 characters are the version field, a longer
// text and its terminating zero run on into the rest of the entry, within it.
void putVersion(VX_IMAGE_COMPONENT *c, const char *text) {
  // Addressed from the start of the entry and not through c->version, because the copy may go past
  // the end of that field.
  char *to = reinterpret_cast<char *>(c) + offsetof(VX_IMAGE_COMPONENT, version);
  const size_t room = sizeof *c - offsetof(VX_IMAGE_COMPONENT, version);
  // One byte is held back for the terminating zero, so a text of any length ends inside this entry
  // and cannot reach the next one.
  const size_t n = strnlen(text, room - 1);
  std::memcpy(to, text, n);
  to[n] = 0;
}

// Manufacturing page 7's connector entries, one per PHY it names, within the page read.
std::vector<MPI_MANUFACTURING7_CONNECTOR> man7Connectors(const std::vector<uint8_t> &page) {
  const size_t base = offsetof(MPI_MANUFACTURING_PAGE7, connectorInfo);
  // Whole entries that the bytes after the header can hold. The size test comes first because the
  // subtraction is unsigned and would wrap to a huge count for a page shorter than its header.
  const size_t room = page.size() > base ? (page.size() - base) / sizeof(MPI_MANUFACTURING7_CONNECTOR) : 0;
  // The smaller of the two counts wins: a page that claims 16 PHYs but has bytes for 8 entries
  // yields 8. An entry's position in the list is its PHY number, which both callers rely on.
  std::vector<MPI_MANUFACTURING7_CONNECTOR> list(std::min<size_t>(pageAs<MPI_MANUFACTURING_PAGE7>(page).numPhys, room));
  // Copied out byte by byte, so the entries need no particular alignment within the page.
  for (size_t i = 0; i < list.size(); ++i) std::memcpy(&list[i], &page[base + i * sizeof list[i]], sizeof list[i]);
  return list;
}

template <typename Copy> void appComponent(const CTLController *ctrl, VX_CTRL_INFO *info) {
  char text[80] = {};
  bool found = false;
  const TL_STATUS status = GetFirmwareVersion<Copy>(ctrl->ctrlId, text, &found);
  // A failed read costs the record its APP entry and nothing more. A successful read that found no
  // version adds no entry and logs nothing.
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: Getfirmware version failed rval 0x%x", status);
  } else if (found) {
    if (VX_IMAGE_COMPONENT *c = nextComponent(info, "APP ")) putVersion(c, text);
  }
}

// The BIOS images' versions, read once and kept with the controller: false when the read failed.
template <typename Copy> bool biosVersionsKnown(CTLController *ctrl) {
  // The first word doubles as the mark that the versions were read, so while it is zero the
  // adapter is asked again for each new record.
  if (ctrl->biosVersion[0] != 0) return true;
  uint32_t words[3] = {};
  const TL_STATUS status = GetAllBiosVersions<Copy>(ctrl->ctrlId, words);
  if (status == TL_SUCCESS) {
    std::memcpy(ctrl->biosVersion, words, sizeof words);
    return true;
  }
  // The copy decides whether this failure is logged; either way the record goes on without a BIOS
  // entry.
  if (Copy::kLogsComponentFailures) {
    TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: Get BIOS version failed rval1 0x%x", status);
  }
  return false;
}

template <typename Copy> void biosComponent(CTLController *ctrl, VX_CTRL_INFO *info) {
  if (!biosVersionsKnown<Copy>(ctrl)) return;
  const uint32_t *v = ctrl->biosVersion;
  // No version at all: leave before nextComponent, so that no entry is used up.
  if (v[0] == 0 && v[1] == 0 && v[2] == 0) return;
  VX_IMAGE_COMPONENT *c = nextComponent(info, "BIOS");
  if (c == nullptr) return;
  char bios[64] = {};
  versionText(bios, sizeof bios, v[0]);
  if (v[1] != 0) {
    std::strcat(bios, "_");
    // The second version is written over the terminating zero after the underscore, with the room
    // reduced by what is already there.
    versionText(bios + std::strlen(bios), sizeof bios - std::strlen(bios), v[1]);
  }
  if (v[2] != 0) {
    std::snprintf(bios + std::strlen(bios), sizeof bios - std::strlen(bios), "_%08X", v[2]);
  }
  putVersion(c, bios);
}

template <typename Copy> void nvdataComponent(const CTLController *ctrl, VX_CTRL_INFO *info) {
  std::vector<uint8_t> page;
  // IO unit page 0 carries both NVDATA versions, the default and the persistent one. The page is
  // read before an entry is taken, so a failed read leaves no empty entry behind.
  const TL_STATUS status = ReadPage<Copy>(Page::IOUnit0, ctrl->ctrlId, &page);
  if (status != TL_SUCCESS) {
    if (Copy::kLogsComponentFailures) {
      TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: IO Unite Page 0 failed rval 0x%x", status);
    }
    return;
  }
  VX_IMAGE_COMPONENT *c = nextComponent(info, "NVDATA");
  if (c == nullptr) return;
  const MPI_IO_UNIT_PAGE0 p0 = pageAs<MPI_IO_UNIT_PAGE0>(page);
  char d[16], p[16];
  versionText(d, sizeof d, p0.nvdataVersionDefault);
  versionText(p, sizeof p, p0.nvdataVersionPersistent);
  char text[80];
  // Equal versions are shown once. Otherwise the copy's own format joins them; it must take
  // exactly two strings, the default version first.
  if (p0.nvdataVersionDefault == p0.nvdataVersionPersistent) {
    std::snprintf(text, sizeof text, "%s", d);
  } else {
    std::snprintf(text, sizeof text, Copy::kNvdataVersionsText, d, p);
  }
  putVersion(c, text);
}

// The PSoC version is read once and kept; a chip without one logs its absence every time.
template <typename Copy> void psocComponent(CTLController *ctrl, VX_CTRL_INFO *info) {
  const bool hasPsoc = inGroup(mpi_product::kPsocChipIds, ctrl->pciDeviceId);
  // The status that gets logged when no read is tried, as for a chip outside the PSoC group.
  TL_STATUS status = TL_ERR_CMD_NOT_SUPPORTED;
  if (hasPsoc && !ctrl->psocVersionRead) {
    status = psocReadVersion<Copy>(ctrl->ctrlId, ctrl->psocVersion);
    // Only a success sets the mark, so a failed read is tried again when the next record is built.
    ctrl->psocVersionRead = status == TL_SUCCESS;
  }
  if (!hasPsoc || !ctrl->psocVersionRead) {
    TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: psocReadVersion failed rval1 0x%x", status);
    return;
  }
  if (VX_IMAGE_COMPONENT *c = nextComponent(info, "PSOC")) {
    const uint8_t *v = ctrl->psocVersion;
    // The eight bytes follow each other in decimal without separators: 1, 2 and six zeros read
    // 12000000. A byte above 9 takes more than one digit.
    std::snprintf(c->version, sizeof c->version, "%d%d%d%d%d%d%d%d", v[0], v[1], v[2], v[3],
                  v[4], v[5], v[6], v[7]);
  }
}

// The number of the lowest bit set in the map is the stripe code: 0x10 gives 4, and 0x180 gives 7.
// An empty map gives 7, the same code raidLimits starts from.
uint8_t codedStripeSize(uint32_t map) {
  for (uint8_t i = 0; i < 32; ++i) {
    if ((map & (1u << i)) != 0) return i;
  }
  return 7;
}

// Manufacturing page 4 as the RAID part reads it: its metadata size and drive-mix bits.
template <typename Copy> bool raidManufacturing(uint32_t ctrlId, VX_CTRL_INFO *info, MPI_MANUFACTURING_PAGE4 *m4) {
  std::vector<uint8_t> page4;
  // The page is unpacked into m4 whether or not the read worked; the return value tells the caller
  // if m4 may be relied on, and raidLevels ignores its disable bits when it may not.
  const bool have4 = ReadPage<Copy>(Page::Man4, ctrlId, &page4) == TL_SUCCESS;
  *m4 = pageAs<MPI_MANUFACTURING_PAGE4>(page4);
  // The default metadata size, which stands when the page's flags give zero.
  info->ddf_size = 64;
  if (const uint16_t metadata = GetMetadataSize(m4->flags); metadata != 0) info->ddf_size = metadata;
  // Without the page the drive-mix bits stay as driveMixPart left them.
  if (have4) {
    info->pd_mix_support &= ~0x08u;
    if ((m4->flags & (1u << 22)) != 0) info->pd_mix_support |= 0x40;
    if ((m4->flags & (1u << 23)) != 0) info->pd_mix_support |= 0x20;
  }
  return have4;
}

// The levels IOC page 6's flags offer, less those manufacturing page 4 disables.
void raidLevels(const CTLController *ctrl, bool have4, const MPI_MANUFACTURING_PAGE4 &m4, VX_CTRL_INFO *info) {
  // Zero when the page was not read, so nothing is withheld. With ioc6Flags 0x6 and a disable byte
  // of 0x20, the first test adds 0x1 and the last one withholds 0x408.
  const uint8_t disabled = have4 ? static_cast<uint8_t>(m4.flags & 0xFF) : 0;
  if ((ctrl->ioc6Flags & 0x2) != 0 && (disabled & 0x08) == 0) info->raid_levels |= 0x1;
  if ((ctrl->ioc6Flags & 0x8) != 0 && (disabled & 0x10) == 0) info->raid_levels |= 0x2;
  if ((ctrl->ioc6Flags & 0x4) != 0 && (disabled & 0x20) == 0) info->raid_levels |= 0x408;
}

// Manufacturing page 10's OEM flags, when the page is valid.
template <typename Copy> void oemOperations(uint32_t ctrlId, VX_CTRL_INFO *info) {
  std::vector<uint8_t> page10;
  if (ReadPage<Copy>(Page::Man10, ctrlId, &page10) != TL_SUCCESS) return;
  const MPI_MANUFACTURING_PAGE10 m10 = pageAs<MPI_MANUFACTURING_PAGE10>(page10);
  // An invalid page changes nothing, so bits 25 and 28 keep the values addRaidCapabilities gave
  // them.
  if (m10.valid == 0) return;
  // These two flags work in reverse: a clear OEM bit grants the operation, a set one takes it
  // away. OEM flags 0x1 leave bit 25 set and clear bit 28.
  if ((m10.oemFlags & 0x2) == 0) info->adapter_operations |= 1u << 25;
  else info->adapter_operations &= ~(1u << 25);
  if ((m10.oemFlags & 0x1) == 0) info->adapter_operations |= 1u << 28;
  else info->adapter_operations &= ~(1u << 28);
  // Only bit 0 of adapter_operations3 is touched, because interfacesPart has already set another
  // bit in the same word.
  if ((m10.oemFlags & kMpiMan10PiCapable) != 0) {
    info->adapter_operations3 |= 0x1;
    TLDebugLog<Copy>(kLogInfo, "GetCtrlInfoFunc: Controller is PI Supported, %d\n", 1);
  } else {
    info->adapter_operations3 &= ~0x1u;
    TLDebugLog<Copy>(kLogInfo, "GetCtrlInfoFunc: Controller is not PI Supported, %d\n", 0);
  }
}

// The drive counts, spares and stripe sizes of IOC page 6; an adapter without the page gets
// RAID 0 of 2..8 drives, RAID 1 of 2, RAID 1E of 3..8, one spare and the 64 KiB stripe.
template <typename Copy> void raidLimits(const CTLController *ctrl, VX_CTRL_INFO *info) {
  // A limit packs the largest drive count times 16 with the smallest: 130 is 8 * 16 + 2, 34 is 2 *
  // 16 + 2 and 131 is 8 * 16 + 3.
  uint16_t r0 = 130, r1 = 34, r1e = 131;
  uint8_t spares = 1, stripeMin = 7, stripeMax = 7;
  const bool page6 = IsIOCPage6Supported(ctrl->iocFacts);
  MPI_IOC_PAGE6 p6;
  // The defaults above also hold when the adapter has the page but the read fails.
  if (page6 && ReadIocPage6<Copy>(ctrl->ctrlId, &p6) == TL_SUCCESS) {
    r0 = static_cast<uint16_t>(p6.maxDrivesRaid0 * 16 + p6.minDrivesRaid0);
    r1 = static_cast<uint16_t>(p6.maxDrivesRaid1 * 16 + p6.minDrivesRaid1);
    r1e = static_cast<uint16_t>(p6.maxDrivesRaid1E * 16 + p6.minDrivesRaid1E);
    spares = p6.maxGlobalHotSpares;
    // Smallest and largest stripe are the same code, taken from the RAID 0 map; the RAID 1E map is
    // only logged.
    stripeMin = stripeMax = codedStripeSize(p6.supportedStripeSizeMapRaid0);
    TLDebugLog<Copy>(kLogInfo,
                     "GetCtrlInfoFunc: SupportedStripeSizeMapRAID0 = 0x%x, "
                     "SupportedStripeSizeMapRAID1E = 0x%x\n",
                     p6.supportedStripeSizeMapRaid0, p6.supportedStripeSizeMapRaid1E);
    TLDebugLog<Copy>(kLogInfo, "GetCtrlInfoFunc: codedStripeIS = 0x%x, codedStripeIME = 0x%x\n",
                     stripeMin, codedStripeSize(p6.supportedStripeSizeMapRaid1E));
  }
  info->raid_level_limits[VX_RAID_LIMIT_RAID0] = r0;
  info->raid_level_limits[VX_RAID_LIMIT_RAID1] = r1;
  info->raid_level_limits[VX_RAID_LIMIT_RAID1E] = r1e;
  // This level has no values of its own in the page and takes the RAID 1E limit.
  info->raid_level_limits[VX_RAID_LIMIT_LEVEL35] = r1e;
  put<uint16_t>(info, at::kMaxGlobalHotSpares, spares);
  info->stripe_size_min = stripeMin;
  info->stripe_size_max = stripeMax;
  // Unpacks the largest RAID 0 drive count again: 130 >> 4 is 8.
  info->max_arms = static_cast<uint8_t>(r0 >> 4);
  info->max_spans = 1;
  info->max_arrays = 2;
}

// The IR3 copy's RAID part of the record.
template <typename Copy> void addRaidCapabilities(const CTLController *ctrl, VX_CTRL_INFO *info) {
  MPI_MANUFACTURING_PAGE4 m4;
  // Done for an adapter without volumes too, because the metadata size and the drive-mix bits
  // belong in either record.
  const bool have4 = raidManufacturing<Copy>(ctrl->ctrlId, info, &m4);
  if (ctrl->maxVolumes != 0) {
    raidLevels(ctrl, have4, m4, info);
    // The constant includes bits 24, 25 and 28. oemOperations has to come after it, since it may
    // clear bits 25 and 28 again.
    info->adapter_operations |= 0x13004800;
    oemOperations<Copy>(ctrl->ctrlId, info);
    // Of the low five bits just 0x10 remains; the higher bits are kept.
    info->ld_operations = (info->ld_operations & ~0x1Fu) | 0x10;
    info->adapter_operations &= ~0x7u;
    info->pd_operations |= 0x7;
    raidLimits<Copy>(ctrl, info);
  } else {
    info->adapter_operations |= 0x1000000;
  }
  info->adapter_operations |= 0x400000;
  // Relies on volumeCountPart having filled max_lds earlier; run before it, this would store zero.
  info->partitions_in_ddf = info->max_lds;
}

} // namespace

// Fills exactly two characters and adds no terminating zero, so a caller must treat the name as a
// fixed field.
template <typename Copy> void GetChipName(uint32_t deviceId, uint32_t revision, char name[2]) {
  const char *label = nullptr;
  // A later group that holds the chip too names it.
  for (const ChipRevisionLabels &group : Copy::kChipRevisionLabels) {
    // The revision is checked against the table's length before it is used as an index. An empty
    // label does not count, so a name found in an earlier group survives it.
    if (group.chips.holds(deviceId) && revision < std::size(group.labels) && group.labels[revision] != nullptr) {
      label = group.labels[revision];
    }
  }
  if (label != nullptr) {
    std::memcpy(name, label, 2);
    return;
  }
  char text[8];
  // For a chip without a label. Two characters are kept: revision 0x5 gives X5, and 0x1a gives X1.
  std::snprintf(text, sizeof text, "X%x", revision & 0xFF);
  std::memcpy(name, text, 2);
}

// Walks the PCI capability list and reports 2 for PCI Express, 3 for PCI-X and 1 when neither is
// found. The 1 is stored before anything is read, so a failed read leaves a usable answer next to
// its error status.
template <typename Copy> TL_STATUS GetPCIBusType(uint32_t ctrlId, uint8_t *busType) {
  *busType = 1;
  uint8_t config[kPciConfigSpaceSize] = {};
  const TL_STATUS status = GetPCIConfigSpace<Copy>(ctrlId, config, sizeof config);
  if (status != TL_SUCCESS) return status;
  uint32_t at = config[kPciCapabilitiesPointer];
  // The walk ends at a zero link, after kMaxCapabilities steps when the links form a circle, or at
  // an offset where the id and link bytes would not both lie within the bytes read.
  for (uint32_t n = 0; at != 0 && n < kMaxCapabilities && at + 1 < sizeof config; ++n) {
    const uint8_t id = config[at + kPciCapId];
    // The walk goes on after a match, so when both kinds are listed the later one in the chain
    // decides.
    if (id == kPciCapIdPciX) {
      *busType = 3;
      TLDebugLog<Copy>(kLogInfo, "GetPCIBusType: PCI X bus type detected!! cap Id %d", id);
    } else if (id == kPciCapIdPciExpress) {
      *busType = 2;
      TLDebugLog<Copy>(kLogInfo, "GetPCIBusType: PCI Express bus type detected!! cap Id %d", id);
    } else {
      TLDebugLog<Copy>(kLogInfo, "GetPCIBusType: PCI cap Id %d", id);
    }
    at = config[at + kPciCapNext];
  }
  return TL_SUCCESS;
}

namespace {

// The IR3 record's volume and failed-drive counts from the active configuration: each volume
// element's volume page, each member's physical-disk page, read as the volume layer reads them
// (an adapter without a configuration, the factory state, answers an empty page).
template <typename Copy> TL_STATUS countVolumes(uint32_t ctrlId, VX_CTRL_INFO *info) {
  std::vector<uint8_t> config;
  const TL_STATUS status = GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigActive, &config);
  // Passed up through countsPart, where it ends the whole record.
  if (status != TL_SUCCESS) return status;
  uint16_t present = 0, degraded = 0, offline = 0, failedDrives = 0;
  for (const MPI_RAIDCONFIG0_ELEMENT &element : configElements(config)) {
    // The configuration lists other kinds of element as well; only a volume element has a volume
    // page to read.
    if ((element.elementFlags & kMpiRaidConfigElementTypeMask) != kMpiRaidConfigElementVolume) {
      continue;
    }
    std::vector<uint8_t> volume;
    const TL_STATUS read =
        GetVolumePage0<Copy>(ctrlId, kMpiPgadRaidVolumeHandle | element.volDevHandle, &volume);
    // A volume whose page cannot be read is left out of the counts, its members too, and the next
    // one is tried.
    if (read != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: GetVolumePage0 failed rval %d\n", read);
      continue;
    }
    const MPI_RAID_VOLUME_PAGE0 v = pageAs<MPI_RAID_VOLUME_PAGE0>(volume);
    // Present covers all three known states: one optimal, one degraded and one failed volume give
    // present 3, degraded 1 and offline 1. GetCtrlHealth works out the optimal count from these. A
    // volume in another state is not counted, but its members still are looked at.
    if (v.volumeState == kMpiRaidVolStateOptimal) {
      ++present;
    } else if (v.volumeState == kMpiRaidVolStateDegraded) {
      ++present;
      ++degraded;
    } else if (v.volumeState == kMpiRaidVolStateFailed) {
      ++present;
      ++offline;
    }
    for (const uint8_t number : volumeMembers(volume)) {
      MPI_RAID_PHYS_DISK_PAGE0 disk;
      // A member whose page cannot be read does not count as failed.
      if (GetPhysDiskPage0<Copy>(ctrlId, number, 0, &disk) != TL_SUCCESS) continue;
      // Any state other than online or optimal counts as failed. The count is per membership, so a
      // drive listed by two volumes would add two.
      if (disk.physDiskState != kMpiRaidPdStateOnline && disk.physDiskState != kMpiRaidPdStateOptimal) {
        ++failedDrives;
      }
    }
  }
  info->ld_present_count = present;
  put<uint16_t>(info, at::kLdDegraded, degraded);
  put<uint16_t>(info, at::kLdOffline, offline);
  put<uint16_t>(info, at::kPdFailed, failedDrives);
  return TL_SUCCESS;
}

// What the part builders of the controller record work on.
template <typename Copy> struct CtrlRecord {
  uint32_t ctrlId;
  CTLController *ctrl;
  // The caller's record. Parts share its flag words, so they set and clear single bits and do not
  // assign a whole word that another part also writes to.
  VX_CTRL_INFO *info;
};

// IOC page 0: the PCI ids and the chip's revision. The record cannot do without it.
template <typename Copy> TL_STATUS iocIdentityPart(const CtrlRecord<Copy> &r) {
  std::vector<uint8_t> page;
  const TL_STATUS status = ReadPage<Copy>(Page::IOC0, r.ctrlId, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: GetIOCPage0 failed rval %d\n", status);
    return status;
  }
  const MPI_IOC_PAGE0 p0 = pageAs<MPI_IOC_PAGE0>(page);
  r.info->pci_vendor_id = p0.vendorId;
  r.info->pci_device_id = p0.deviceId;
  r.info->pci_sub_vendor_id = p0.subsystemVendorId;
  r.info->pci_sub_device_id = p0.subsystemId;
  // The name is looked up by the ids of the page just read, not by those kept in the controller
  // entry.
  GetChipName<Copy>(p0.deviceId, p0.revisionId, r.info->chip_revision);
  return TL_SUCCESS;
}

// The host bus, the device interfaces and NVMe support (manufacturing page 9).
template <typename Copy> TL_STATUS interfacesPart(const CtrlRecord<Copy> &r) {
  VX_CTRL_INFO *info = r.info;
  if (Copy::kReadsHostBusType) {
    uint8_t bus = 1;
    // The status is not needed: after a failure the bus type is still 1, and neither interface bit
    // is set.
    GetPCIBusType<Copy>(r.ctrlId, &bus);
    if (bus == 3) info->host_interface |= kHostInterfacePciX;
    if (bus == 2) info->host_interface |= kHostInterfacePcie;
  } else {
    info->host_interface |= kHostInterfacePcie;
  }
  // Clearing comes before setting, so a bit that is in both of the copy's masks ends up set.
  info->device_interface =
      static_cast<uint8_t>((info->device_interface & ~Copy::kDeviceInterfaceCleared) | Copy::kDeviceInterfaceSet);
  if (Copy::kReportsNvmeSupport) {
    put<uint8_t>(info, at::kDeviceInterface106, 3);
    std::vector<uint8_t> page9;
    // A failed read costs only the NVMe bit; the record goes on.
    const TL_STATUS status = ReadPage<Copy>(Page::Man9, r.ctrlId, &page9);
    if (status == TL_SUCCESS) {
      info->adapter_operations6 |= pageAs<MPI_MANUFACTURING_PAGE9>(page9).word14 & kMpiMan9NvmeSupported;
    } else {
      TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: GetManufacturingPage9 failed rval %d\n", status);
    }
  }
  info->adapter_operations3 |= 0x10000000;
  info->front_end_port_count = 1;
  return TL_SUCCESS;
}

// The enabled PHYs and their SAS addresses, the first eight in the first array.
template <typename Copy> TL_STATUS portsPart(const CtrlRecord<Copy> &r) {
  // The cap keeps the loop below within kMaxPhys addresses, whatever count the controller entry
  // holds.
  const uint8_t phys = std::min<uint8_t>(r.ctrl->enabledPhys, kMaxPhys);
  r.info->back_end_port_count = phys;
  if (phys > kPortsInFirstArray) r.info->adapter_operations |= kAdapterOpsManyPorts;
  for (uint32_t i = 0; i < phys; ++i) {
    // Each address takes 8 bytes: PHY 3 goes 24 bytes into the first array, PHY 10 goes 16 bytes
    // into the second.
    const size_t where = i < kPortsInFirstArray ? at::kPortSasAddress + 8 * i
                                                : at::kPortSasAddressHi + 8 * (i - kPortsInFirstArray);
    put<uint64_t>(r.info, where, r.ctrl->phySasAddress[i]);
  }
  return TL_SUCCESS;
}

// IOC page 6's volume count, for the copy that reports RAID.
template <typename Copy> TL_STATUS volumeCountPart(const CtrlRecord<Copy> &r) {
  if (!Copy::kReportsRaid) return TL_SUCCESS;
  MPI_IOC_PAGE6 p6;
  const TL_STATUS status = ReadIocPage6<Copy>(r.ctrlId, &p6);
  // When the page cannot be read max_lds keeps the zero from clearing the record, and
  // partitions_in_ddf later takes over that zero.
  if (status == TL_SUCCESS) {
    r.info->max_lds = p6.maxVolumes;
  } else {
    TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: GetIOCPage6 failed rval %d\n", status);
  }
  r.info->max_lds_per_array = 1;
  return TL_SUCCESS;
}

// Manufacturing pages 0 and 5: the board's name, SAS address and serial number. The record
// cannot do without them.
template <typename Copy> TL_STATUS boardPart(const CtrlRecord<Copy> &r) {
  std::vector<uint8_t> page;
  TL_STATUS status = ReadPage<Copy>(Page::Man0, r.ctrlId, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: GetManufacturingPage0 failed rval %d\n", status);
    return status;
  }
  const MPI_MANUFACTURING_PAGE0 m0 = pageAs<MPI_MANUFACTURING_PAGE0>(page);
  std::memcpy(r.info->product_name, m0.boardName, sizeof m0.boardName);
  // The board name is also kept in the controller entry, where it outlives this record.
  std::memcpy(r.ctrl->boardName, m0.boardName, sizeof m0.boardName);
  status = ReadPage<Copy>(Page::Man5, r.ctrlId, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: GetManufacturingPage5 failed rval %d\n", status);
    return status;
  }
  const MPI_MANUFACTURING_PAGE5 m5 = pageAs<MPI_MANUFACTURING_PAGE5>(page);
  put<uint64_t>(r.info, at::kSasAddress, m5.sasAddress);
  char sasText[17];
  // Written as two halves of eight padded hex digits, so the text is 16 characters long even when
  // a half starts with zeros.
  std::snprintf(sasText, sizeof sasText, "%.8x%.8x", static_cast<uint32_t>(m5.sasAddress >> 32),
                static_cast<uint32_t>(m5.sasAddress));
  // The SAS address text stands in as the serial number when the copy does not use tracer numbers
  // or the board has an empty one.
  if (Copy::kSerialFromTracerNumber && m0.boardTracerNumber[0] != '\0') {
    std::memcpy(r.info->serial_no, m0.boardTracerNumber, sizeof m0.boardTracerNumber);
  } else {
    std::memcpy(r.info->serial_no, sasText, 16);
  }
  return TL_SUCCESS;
}

// The IOC facts' limits, the drive counts and, on a RAID adapter, the volume counts; a failed
// read of the RAID configuration ends the record.
template <typename Copy> TL_STATUS countsPart(const CtrlRecord<Copy> &r) {
  VX_CTRL_INFO *info = r.info;
  const MPI_IOC_FACTS_REPLY &facts = r.ctrl->iocFacts;
  // Both must hold: the copy reports RAID and the adapter can have volumes. Otherwise the RAID
  // configuration is not read, and so cannot end the record.
  const bool raid = Copy::kReportsRaid && r.ctrl->maxVolumes != 0;
  info->hw_present = (info->hw_present & ~0xFu) | kHwPresentAlways;
  if (raid) info->hw_present |= kHwPresentRaid;
  info->max_concurrent_cmds = facts.requestCredit;
  info->max_sge_count = facts.maxChainDepth;
  info->max_data_transfer_size = facts.iocRequestFrameSize;
  info->max_array_drives = 256;
  // The drive cache's entries, and those that hold a device.
  PdCache<Copy> *cache = pdCacheOf<Copy>(r.ctrlId);
  put<uint16_t>(info, at::kPdCount, static_cast<uint16_t>(GetPdInfoCount<Copy>(cache)));
  info->pd_present_count = static_cast<uint16_t>(GetPDCount<Copy>(cache));
  return raid ? countVolumes<Copy>(r.ctrlId, info) : TL_SUCCESS;
}

// The firmware, BIOS, NVDATA and PSoC images and the package version.
template <typename Copy> TL_STATUS imagesPart(const CtrlRecord<Copy> &r) {
  // The order of these calls is the order of the entries. A component that is missing leaves no
  // gap; the next one takes its place.
  appComponent<Copy>(r.ctrl, r.info);
  biosComponent<Copy>(r.ctrl, r.info);
  nvdataComponent<Copy>(r.ctrl, r.info);
  if (Copy::kReportsPsocVersion) psocComponent<Copy>(r.ctrl, r.info);
  // At most eleven characters of the package version are taken.
  std::snprintf(r.info->package_version, sizeof r.info->package_version, "%.11s",
                r.ctrl->packageVersion);
  return TL_SUCCESS;
}

// IO unit page 7: the PCIe speed and the temperatures, 255 for a sensor not there.
template <typename Copy> TL_STATUS temperaturesPart(const CtrlRecord<Copy> &r) {
  VX_CTRL_INFO *info = r.info;
  // Set before the page is read, because the cleared record would otherwise report 0 degrees for a
  // sensor that could not be read.
  info->roc_temperature = kNoTemperature;
  info->ctrl_temperature = kNoTemperature;
  info->hw_present &= ~(kHwPresentIocTemperature | kHwPresentBoardTemperature);
  std::vector<uint8_t> page;
  const TL_STATUS status = ReadPage<Copy>(Page::IOUnit7, r.ctrlId, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: Get IOUnitPage7 failed rval 0x%x", status);
    return TL_SUCCESS;
  }
  const MPI_IO_UNIT_PAGE7 p7 = pageAs<MPI_IO_UNIT_PAGE7>(page);
  if (Copy::kReportsPcieSpeed) put<uint8_t>(info, at::kPcieSpeed, p7.pcieSpeed);
  // Each sensor is judged by its own units field, so a board with just one of them reports that
  // one and leaves the other at 255.
  if (p7.iocTemperatureUnits != kMpiTempUnitsNotPresent) {
    info->hw_present |= kHwPresentIocTemperature;
    info->roc_temperature = temperatureByte(p7.iocTemperature, p7.iocTemperatureUnits);
  }
  if (p7.boardTemperatureUnits != kMpiTempUnitsNotPresent) {
    info->hw_present |= kHwPresentBoardTemperature;
    info->ctrl_temperature = temperatureByte(p7.boardTemperature, p7.boardTemperatureUnits);
  }
  TLDebugLog<Copy>(kLogInfo, "%s: IOCTemperature = 0x%x Board Temperature = 0x%x",
                   "GetCtrlInfoFunc", info->roc_temperature, info->ctrl_temperature);
  return TL_SUCCESS;
}

// The memories: no NVRAM or cache memory, the flash's size in MiB.
template <typename Copy> TL_STATUS memoryPart(const CtrlRecord<Copy> &r) {
  r.info->nvram_size = 0;
  r.info->memory_size = 0;
  uint32_t flash = 0;
  // Called without a buffer, for the image size alone: 16777216 bytes are stored as 16 MiB. The
  // result is capped at 65535 to fit its field, and a failure leaves the size at zero.
  if (UploadImage<Copy>(r.ctrlId, kMpiFwImageFlash, nullptr, 0, 0, &flash) == TL_SUCCESS) {
    r.info->flash_size = static_cast<uint16_t>(std::min<uint32_t>(flash / kOneMiB, UINT16_MAX));
  }
  return TL_SUCCESS;
}

// SAS IO unit page 1: which drives (SAS, SATA or both) the adapter takes.
template <typename Copy> TL_STATUS driveMixPart(const CtrlRecord<Copy> &r) {
  std::vector<uint8_t> page;
  const TL_STATUS status = ReadPage<Copy>(Page::SasIOUnit1, r.ctrlId, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: GetSasIOUnitPage1 failed rval %d\n", status);
    return TL_SUCCESS;
  }
  uint32_t &support = r.info->pd_mix_support;
  // Two bits starting at bit 9. Flags 0 allow both kinds of drive, 0x200 gives 1 and so SAS only,
  // 0x400 gives 2 and so SATA only. With both bits set the low one decides, which means SAS only.
  const uint32_t mix = (pageAs<MPI_SAS_IO_UNIT_PAGE1>(page).controlFlags >> 9) & 0x3;
  if (mix == 0) support |= kPdMixSas | kPdMixSata;
  else if ((mix & 1) != 0) support = (support & ~kPdMixSata) | kPdMixSas;
  else support = (support & ~kPdMixSas) | kPdMixSata;
  return TL_SUCCESS;
}

// The properties: fixed ones on an IT adapter, the adapter's own and its RAID part on the
// copy that reports RAID.
template <typename Copy> TL_STATUS propertiesPart(const CtrlRecord<Copy> &r) {
  VX_CTRL_INFO *info = r.info;
  if (Copy::kIt && IsCtrlIT<Copy>(r.ctrlId)) {
    info->adapter_operations2 = 0x12001;
    const uint16_t rebuildWord = 257;
    // 257 is 0x0101, so bytes 19 and 20 both become 1 in either byte order. It is copied because
    // the target starts at an odd byte.
    std::memcpy(&info->properties_copy[19], &rebuildWord, 2); // 1555
    std::memset(&info->properties_copy[8], 0, 4);             // 1544, 1546
    info->properties_copy[17] = 0;                            // 1553
    info->properties_copy[29] = 1;                            // 1565
    info->pd_mix_support &= ~0x68u;
    info->ddf_size = 0;
  }
  info->status_flags |= 0x1;
  info->raid_levels |= 0x200;
  info->pd_mix_support &= ~0x10u;
  if (!Copy::kReportsRaid) {
    // The same two bits, 0x1000000 and 0x400000, that addRaidCapabilities gives an adapter without
    // volumes.
    info->adapter_operations |= 0x1400000;
    info->partitions_in_ddf = 0;
    return TL_SUCCESS;
  }
  VX_CTLR_PROP prop = {};
  TL_LIB_CMD_PARAM_S block = {};
  block.ctrlId = r.ctrlId;
  block.dataSize = sizeof prop;
  block.pData = &prop;
  // The status may be dropped here: past its argument checks GetCtrlProp fills the block even when
  // its page read fails, and FailedReads tells GetCtrlInfoFunc about the read.
  GetCtrlProp<Copy>(&block);
  // The length is that of the record's field, so VX_CTLR_PROP must be at least as large.
  std::memcpy(info->properties_copy, &prop, sizeof info->properties_copy);
  std::memcpy(&info->adapter_operations2, &prop.on_off_properties, 4);
  addRaidCapabilities<Copy>(r.ctrl, info);
  return TL_SUCCESS;
}

// Manufacturing page 7: whether the adapter names its connectors (each PHY's receptacle).
template <typename Copy> TL_STATUS connectorsPart(const CtrlRecord<Copy> &r) {
  std::vector<uint8_t> page;
  const TL_STATUS status = ReadPage<Copy>(Page::Man7, r.ctrlId, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetCtrlInfoFunc: Error getting Man page 7 0x%x", status);
    return TL_SUCCESS;
  }
  const std::vector<MPI_MANUFACTURING7_CONNECTOR> connectors = man7Connectors(page);
  for (size_t i = 0; i < connectors.size(); ++i) {
    const MPI_MANUFACTURING7_CONNECTOR &c = connectors[i];
    // Receptacles are numbered from 1, so 0 is out of range. One valid entry is enough to set the
    // bit; the loop still runs to the end so that each bad entry is logged.
    if (c.receptacleId >= 1 && c.receptacleId <= kMpiMan7MaxReceptacleId) {
      r.info->adapter_operations |= kAdapterOpsConnectors;
    } else {
      TLDebugLog<Copy>(kLogError,
                       "GetCtrlInfoFunc: Error Invalid ReceptacleID 0x%x for Ph 0x%x in Man "
                       "Page 7 must be between (1..%x)",
                       c.receptacleId, static_cast<uint32_t>(i), kMpiMan7MaxReceptacleId);
    }
  }
  return TL_SUCCESS;
}

// The record's parts in the order they are read; a part that fails ends the record.
template <typename Copy> using CtrlRecordPart = TL_STATUS (*)(const CtrlRecord<Copy> &);
// A new part must come after those whose fields it uses. propertiesPart, for one, has to follow
// volumeCountPart because it copies max_lds.
template <typename Copy>
constexpr CtrlRecordPart<Copy> kCtrlRecordParts[] = {
    iocIdentityPart<Copy>, interfacesPart<Copy>, portsPart<Copy>,        volumeCountPart<Copy>,
    boardPart<Copy>,       countsPart<Copy>,     imagesPart<Copy>,       temperaturesPart<Copy>,
    memoryPart<Copy>,      driveMixPart<Copy>,   propertiesPart<Copy>,   connectorsPart<Copy>,
};

} // namespace

// Either copies the held record into info or builds a new one there. The caller owns info and need
// not clear it first, since a new build does that.
template <typename Copy> TL_STATUS GetCtrlInfoFunc(uint32_t ctrlId, VX_CTRL_INFO *info) {
  CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  if (ctrl == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: pCtrl is NULL, ctrlId %d", "GetCtrlInfoFunc", ctrlId);
    return TL_ERR_INVALID_CTRL;
  }
  // The record the start made (or the last one made) serves every later reader until
  // something may have changed the adapter: the processors' reads ask again none of its pages.
  HeldRead<Copy> held(ctrlId, HeldKind::CtrlInfo, 0);
  if (held.take(info)) return TL_SUCCESS;
  // Taken before the parts run. Many of them return success after a failed read, so their status
  // alone would not show that the record is incomplete.
  const uint64_t failedBefore = FailedReads<Copy>();
  std::memset(info, 0, sizeof *info);
  const CtrlRecord<Copy> record{ctrlId, ctrl, info};
  for (const CtrlRecordPart<Copy> part : kCtrlRecordParts<Copy>) {
    const TL_STATUS status = part(record);
    // What earlier parts wrote stays in info, but nothing is held, so the next call builds the
    // record from the beginning.
    if (status != TL_SUCCESS) return status;
  }
  // A part the record lacks for a failed read is read again by the next reader.
  if (FailedReads<Copy>() == failedBefore) held.hold(*info);
  TLDebugLog<Copy>(kLogInfo, "GetCtrlInfoFunc: Exit \n");
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS GetCtrlInfo(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  // The whole buffer is cleared, so any bytes beyond the record's size read as zero.
  std::memset(plcp->pData, 0, plcp->dataSize);
  VX_CTRL_INFO *info = new (std::nothrow) VX_CTRL_INFO;
  if (info == nullptr) {
    TLDebugLog<Copy>(kLogError, "GetCtrlInfo: Memory alloc failed\n");
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  const TL_STATUS status = GetCtrlInfoFunc<Copy>(plcp->ctrlId, info);
  // A caller's buffer may be shorter than the record and then gets only its front part.
  std::memcpy(plcp->pData, info, std::min<uint32_t>(plcp->dataSize, sizeof *info));
  delete info;
  return status;
}

// Gathers the properties in a local block and copies them out once at the end. propertiesPart
// calls it too, to fill the RAID copy's record.
template <typename Copy> TL_STATUS GetCtrlProp(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < sizeof(VX_CTLR_PROP)) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  VX_CTLR_PROP prop = {};
  TL_STATUS status = TL_SUCCESS;
  if (!Copy::kReportsRaid) {
    // The same value propertiesPart stores in adapter_operations2 for an IT adapter; the two have
    // to agree.
    prop.on_off_properties = 0x12001;
    prop.auto_rebuild = 1;
    prop.battery_warning = 1;
    prop.load_balance_mode = 1;
  } else {
    if (IsCtrlIT<Copy>(plcp->ctrlId)) {
      prop.auto_rebuild = 1;
    } else {
      std::vector<uint8_t> page4;
      // A failed read here leaves the rates and modes at zero and does not change the returned
      // status.
      if (ReadPage<Copy>(Page::Man4, plcp->ctrlId, &page4) == TL_SUCCESS) {
        const MPI_MANUFACTURING_PAGE4 m4 = pageAs<MPI_MANUFACTURING_PAGE4>(page4);
        prop.rebuild_rate = prop.bgi_rate = prop.cc_rate = m4.rebuildRate;
        // Bits 10 to 12 of the flags: 0x0800 gives mode 2.
        prop.coercion_mode = static_cast<uint8_t>((m4.flags >> 10) & 0x7);
        prop.auto_rebuild = ((m4.byte80 & 0x4) != 0 || (m4.byte76 & 0x4) != 0) ? 1 : 0;
      }
      std::vector<uint8_t> page10;
      // Of the two pages only this one decides the returned status.
      status = ReadPage<Copy>(Page::Man10, plcp->ctrlId, &page10);
      if (status == TL_SUCCESS &&
          (pageAs<MPI_MANUFACTURING_PAGE10>(page10).oemFlags & kMpiMan10PiCapable) != 0) {
        prop.on_off_properties |= 1u << 16;
      }
    }
    prop.on_off_properties |= 0x1;
    prop.load_balance_mode = 1;
    prop.battery_warning = 1;
  }
  // Reached after a failed page 10 read as well, so the caller gets what could be gathered
  // together with the error.
  std::memcpy(plcp->pData, &prop, sizeof prop);
  return status;
}

// Nothing is written to the caller's buffer until the controller is found and its configuration
// space has been read.
template <typename Copy> TL_STATUS GetPciInfo(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < sizeof(VX_DRV_PCI_INFO)) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  const CTLController *ctrl = GetCtrl<Copy>(plcp->ctrlId);
  if (ctrl == nullptr) return TL_ERR_INVALID_CTRL;
  uint8_t config[kPciConfigSpaceSize] = {};
  const TL_STATUS status = GetPCIConfigSpace<Copy>(plcp->ctrlId, config, sizeof config);
  if (status != TL_SUCCESS) return status;
  // Filled by byte offset: the bus number in the first four bytes, then device, function and
  // interrupt line, and the configuration header from byte 8 on.
  auto *out = static_cast<uint8_t *>(plcp->pData);
  const uint32_t bus = ctrl->pciBus;
  std::memcpy(out, &bus, 4);
  out[4] = ctrl->pciDevice;
  out[5] = ctrl->pciFunction;
  out[6] = config[kPciInterruptLine];
  std::memcpy(out + 8, config, kPciConfigHeaderCopy);
  return TL_SUCCESS;
}

// Answers with the driver's name and version and those of the operating system. The system's part
// is filled even when the adapter query fails, and the status returned is that of the adapter
// query.
template <typename Copy> TL_STATUS GetDriverInfo(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < sizeof(VX_DRV_VERSION_INFO)) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  VX_DRV_VERSION_INFO record = {};
  MPI_ADAPTER_INFO_PAGE page;
  const TL_STATUS status = GetAdapterInfo<Copy>(plcp->ctrlId, &page);
  if (status == TL_SUCCESS) {
    // The text ends at its first zero byte or at the end of its field.
    char text[sizeof page.driverVersion + 1] = {};
    std::memcpy(text, page.driverVersion, sizeof page.driverVersion);
    // The driver text is split at dashes, with runs of them skipped: --abc-12.00-x gives the name
    // abc and the version 12.00.
    const char *p = text;
    while (*p == '-') ++p;
    const char *end = std::strchr(p, '-');
    const size_t first = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    // At most one byte less than the field is copied into a zeroed record, so the name keeps its
    // terminating zero however long the text is. The version below works the same way.
    std::memcpy(record.driver_name, p, std::min(first, sizeof record.driver_name - 1));
    // A text without a further dash is all name, and the version stays empty.
    if (end != nullptr) {
      p = end;
      while (*p == '-') ++p;
      const char *end2 = std::strchr(p, '-');
      const size_t second = end2 != nullptr ? static_cast<size_t>(end2 - p) : std::strlen(p);
      std::memcpy(record.driver_version, p, std::min(second, sizeof record.driver_version - 1));
    }
  }
  GetOSVersion<Copy>(record.os_name, record.os_version);
  std::memcpy(plcp->pData, &record, sizeof record);
  return status;
}

// Condenses the controller record, the drive cache and the enclosures into a set of counts. The
// output is cleared before the controller is looked up, so an unknown id leaves zeros.
template <typename Copy> TL_STATUS GetCtrlHealth(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < sizeof(TL_CTRL_HEALTH_S)) {
    TLDebugLog<Copy>(kLogError, "%s: Error: dataSize (%d) < TL_CTRL_HEALTH_S (%d)",
                     "GetCtrlHealth", plcp->dataSize, static_cast<int>(sizeof(TL_CTRL_HEALTH_S)));
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  if (plcp->pData == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: Error: pData NULL ", "GetCtrlHealth");
    return TL_ERR_NULL_DATA_PTR;
  }
  auto *health = static_cast<TL_CTRL_HEALTH_S *>(plcp->pData);
  std::memset(health, 0, sizeof *health);
  if (GetCtrl<Copy>(plcp->ctrlId) == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: ERROR: Invalid ctrlId 0x%x", "GetCtrlHealth", plcp->ctrlId);
    return TL_ERR_INVALID_CTRL;
  }
  VX_CTRL_INFO *info = new (std::nothrow) VX_CTRL_INFO;
  if (info == nullptr) return TL_ERR_MEMORY_ALLOC_FAILED;
  const TL_STATUS status = GetCtrlInfoFunc<Copy>(plcp->ctrlId, info);
  // When the record cannot be built the volume and failed-drive counts stay zero. The disk count
  // and the enclosure part are still filled, and the call returns success.
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: ERROR: GetCtrlInfoFunc failed, rval 0x%x", "GetCtrlHealth",
                     status);
  } else {
    health->degradedLds = get<uint16_t>(*info, at::kLdDegraded);
    health->offlineLds = get<uint16_t>(*info, at::kLdOffline);
    const uint32_t present = info->ld_present_count;
    // Added in 32 bits so that two 16-bit counts cannot wrap. With 3 present, 1 degraded and 1
    // offline the optimal count is 1; the comparison below keeps it from going under zero.
    const uint32_t notOptimal = static_cast<uint32_t>(health->degradedLds) + health->offlineLds;
    health->optimalLds = static_cast<uint16_t>(present > notOptimal ? present - notOptimal : 0);
    health->predFailPds = get<uint16_t>(*info, at::kPdPredFail);
    health->failedPds = get<uint16_t>(*info, at::kPdFailed);
    health->uncorrectableMemErrors = info->mem_uncorrectable_error_count;
  }
  delete info;
  // The disks of the drive cache that no volume holds failed or offline.
  health->pdCount = static_cast<uint16_t>(GetPdDiskCount<Copy>(pdCacheOf<Copy>(plcp->ctrlId), true));
  FillEnclHealth<Copy>(plcp->ctrlId, health);
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS GetSystemHealth(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < sizeof(TL_SYSTEM_HEALTH_S)) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  auto *system = static_cast<TL_SYSTEM_HEALTH_S *>(plcp->pData);
  std::memset(system, 0, sizeof *system);
  TL_STATUS first = TL_SUCCESS;
  // The cap bounds how many entries of system->ctrl can be written, whatever count the library
  // holds.
  const uint32_t count = std::min(library<Copy>().count, TL_MAX_CONTROLLERS);
  for (uint32_t i = 0; i < count; ++i) {
    const CTLController *ctrl = GetCtrlByIndex<Copy>(i);
    if (ctrl == nullptr) continue;
    TL_LIB_CMD_PARAM_S block = {};
    block.ctrlId = ctrl->ctrlId;
    block.dataSize = sizeof(TL_CTRL_HEALTH_S);
    // The slot follows the count of answers and not the index, so a skipped controller leaves no
    // gap in the array.
    block.pData = &system->ctrl[system->count];
    const TL_STATUS status = GetCtrlHealth<Copy>(&block);
    // Counted whether or not the query worked, so a controller that failed keeps its slot.
    ++system->count;
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "%s: GetCtrlHealth failed, rval:0x%x", "GetSystemHealth", status);
      // The first failure is the answer: a later success must not hide it.
      if (first == TL_SUCCESS) first = status;
    }
  }
  return first;
}

// Passes on the controller id alone; the block's data pointer and size are not looked at.
template <typename Copy> TL_STATUS ResetController(TL_LIB_CMD_PARAM_S *plcp) {
  TLDebugLog<Copy>(kLogInfo, "ResetController: Entry");
  const TL_STATUS status = ResetControllerFunc<Copy>(plcp->ctrlId);
  if (status != TL_SUCCESS) TLDebugLog<Copy>(kLogError, "ResetController: retVal = 0x%x ", status);
  return status;
}

template <typename Copy>
TL_STATUS GetControllerConnectorInfo(uint32_t ctrlId, uint32_t length, void *buffer) {
  if (length < sizeof(VX_SAS_CONNECTORS)) {
    TLDebugLog<Copy>(kLogError, "%s: dataTransferLength (%d) < VX_SAS_CONNECTORS (%d)",
                     "GetControllerConnectorInfo", length,
                     static_cast<int>(sizeof(VX_SAS_CONNECTORS)));
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  if (buffer == nullptr) return TL_ERR_NULL_DATA_PTR;
  VX_SAS_CONNECTORS list = {};
  // Cleared before the page is read, so a failure leaves the caller with an empty list and not
  // with old bytes.
  std::memset(buffer, 0, sizeof list);
  std::vector<uint8_t> page;
  const TL_STATUS status = ReadPage<Copy>(Page::Man7, ctrlId, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: Error getting Man page 7", "GetControllerConnectorInfo");
    return status;
  }
  const std::vector<MPI_MANUFACTURING7_CONNECTOR> connectors = man7Connectors(page);
  for (size_t i = 0; i < connectors.size(); ++i) {
    const MPI_MANUFACTURING7_CONNECTOR &c = connectors[i];
    if (c.receptacleId < 1 || c.receptacleId > kMpiMan7MaxReceptacleId) {
      TLDebugLog<Copy>(kLogError, "%s: Invalid ReceptacleID 0x%x for Ph 0x%x",
                       "GetControllerConnectorInfo", c.receptacleId, static_cast<uint32_t>(i));
      continue;
    }
    // Turns the list by PHY into one by receptacle, whose numbers start at 1. PHYs that share a
    // receptacle write the same slot: location and name come from the last of them, while the
    // bitmap gathers a bit for each of PHYs 0 to 7.
    VX_SAS_CONNECTOR &to = list.connector[c.receptacleId - 1];
    to.location = c.location == kMpiMan7LocationInternal ? 2
                  : c.location == kMpiMan7LocationExternal ? 3
                                                             : 0;
    std::memcpy(to.name, c.connector, sizeof to.name);
    uint8_t &bitmap = reinterpret_cast<uint8_t *>(&to)[at::kConnectorPhyBitmap];
    // The bitmap is a single byte: PHYs 0 to 3 on one receptacle give 0x0F.
    if (i < 8) bitmap = static_cast<uint8_t>(bitmap | (1u << i));
  }
  VX_SAS_CONNECTORS packed = {};
  uint8_t used = 0;
  for (const VX_SAS_CONNECTOR &c : list.connector) {
    // An empty bitmap marks a receptacle that no PHY claimed. Leaving those out moves the used
    // ones to the front, in receptacle order, and their number becomes the count.
    if (reinterpret_cast<const uint8_t *>(&c)[at::kConnectorPhyBitmap] != 0) {
      packed.connector[used++] = c;
    }
  }
  packed.count = used;
  std::memcpy(buffer, &packed, sizeof packed);
  return TL_SUCCESS;
}

// Judges the controller's state by whether a device page can be read: success means operational,
// and the IOC's own not-ready answer means not ready.
template <typename Copy>
TL_STATUS GetControllerState(uint32_t ctrlId, uint32_t length, void *buffer) {
  if (length < 4) {
    TLDebugLog<Copy>(kLogError, "%s: dataTransferLength (%d) < VKI_REG_STATE (%d)",
                     "GetControllerState", length, 4);
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  if (buffer == nullptr) return TL_ERR_NULL_DATA_PTR;
  // Zero is stored first, so after any other failure the caller finds state 0 beside the error
  // status.
  uint32_t state = 0;
  std::memcpy(buffer, &state, 4);
  std::vector<uint8_t> page;
  // Asking for the device after kMpiFirstHandle fetches the first one. Only the status matters;
  // the page itself is not used.
  const TL_STATUS status = GetSASDevicePage0<Copy>(
      ctrlId, kMpiPgadSasDeviceGetNextHandle | kMpiFirstHandle, &page);
  // Not ready is a valid answer here, so the call reports it in the state and returns success.
  if (status == TL_STATUS_IOC_NOT_READY) {
    state = VKI_REG_STATE_NOT_READY;
    TLDebugLog<Copy>(kLogInfo, "%s: Controller is not ready,controller state: 0x%x",
                     "GetControllerState", state);
  } else if (status == TL_SUCCESS) {
    state = VKI_REG_STATE_OPERATIONAL;
    TLDebugLog<Copy>(kLogInfo, "%s: Controller is operational, controller state: 0x%x",
                     "GetControllerState", state);
  } else {
    TLDebugLog<Copy>(kLogError, "%s: Controller might have reset,controller state: 0x%x",
                     "GetControllerState", state);
    return status;
  }
  std::memcpy(buffer, &state, 4);
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS GetMFCDefaults(uint32_t ctrlId, uint32_t length, void *buffer) {
  // The least the caller must provide. The clearing below covers the full length it passed, which
  // may be more.
  constexpr uint32_t kNeeded = 76;
  if (length < kNeeded) return TL_ERR_INCORRECT_DATA_SIZE;
  if (buffer == nullptr) return TL_ERR_NULL_DATA_PTR;
  if (!Copy::kReportsRaid) {
    std::memset(buffer, 0, length);
    return TL_ERR_INVALID_CMD;
  }
  // An IT adapter has no RAID defaults to report, so zeros with success are its answer, while the
  // copy without RAID refuses the command.
  if (IsCtrlIT<Copy>(ctrlId)) {
    std::memset(buffer, 0, length);
    return TL_SUCCESS;
  }
  std::vector<uint8_t> page;
  const TL_STATUS status = ReadPage<Copy>(Page::Man10, ctrlId, &page);
  if (status == TL_SUCCESS) {
    const MPI_MANUFACTURING_PAGE10 m10 = pageAs<MPI_MANUFACTURING_PAGE10>(page);
    if (m10.valid != 0) {
      // Bit 2 of the OEM flags: 0x4 gives 1, 0x3 gives 0.
      const uint8_t r1e = (m10.oemFlags >> 2) & 1;
      // On this path this is the single byte written; the rest of the buffer keeps what the caller
      // had in it.
      static_cast<uint8_t *>(buffer)[offsetof(VX_MFC_DEFAULTS, treat_r1e_as_r10)] = r1e;
      TLDebugLog<Copy>(kLogInfo, "GetMFCDefaults: ctrlID:%d treatR1EAsR10:%d\n", ctrlId, r1e);
    }
  }
  return status;
}

// The template bodies are visible only here, so other sources link against these explicit
// instantiations. A new function they call needs a line in the list, and a new copy needs its own
// use of the macro, or linking fails.
#define TARNLIB_CTRL_INFO(Copy)                                                                \
  template TL_STATUS GetCtrlInfoFunc<Copy>(uint32_t, VX_CTRL_INFO *);                          \
  template void GetChipName<Copy>(uint32_t, uint32_t, char *);                                 \
  template TL_STATUS GetPCIBusType<Copy>(uint32_t, uint8_t *);                                 \
  template TL_STATUS GetCtrlInfo<Copy>(TL_LIB_CMD_PARAM_S *);                                  \
  template TL_STATUS GetCtrlProp<Copy>(TL_LIB_CMD_PARAM_S *);                                  \
  template TL_STATUS GetPciInfo<Copy>(TL_LIB_CMD_PARAM_S *);                                   \
  template TL_STATUS GetDriverInfo<Copy>(TL_LIB_CMD_PARAM_S *);                                \
  template TL_STATUS GetCtrlHealth<Copy>(TL_LIB_CMD_PARAM_S *);                                \
  template TL_STATUS GetSystemHealth<Copy>(TL_LIB_CMD_PARAM_S *);                              \
  template TL_STATUS ResetController<Copy>(TL_LIB_CMD_PARAM_S *);                              \
  template TL_STATUS GetControllerConnectorInfo<Copy>(uint32_t, uint32_t, void *);             \
  template TL_STATUS GetControllerState<Copy>(uint32_t, uint32_t, void *);                     \
  template TL_STATUS GetMFCDefaults<Copy>(uint32_t, uint32_t, void *);
TARNLIB_CTRL_INFO(ItCopy)
TARNLIB_CTRL_INFO(Ir3Copy)
#undef TARNLIB_CTRL_INFO

} // namespace tarnlib
