#include "tarnlib/drive_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tarnlib/config_pages.h"
#include "tarnlib/drive_queries.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/library.h"
#include "tarnlib/os_seam.h"
#include "tarnlib/pd_cache.h"
#include "tarnlib/phy_topology.h"
#include "wire/mpi/device_pages.h"
#include "wire/mpi/pages.h"
#include "wire/mpi/raid_action.h"
#include "wire/mpi/raid_pages.h"
#include "wire/scsi/cdb.h"

namespace tarnlib {

namespace {

using namespace mpi_wire;

constexpr uint32_t kVpd83Length = 64;
constexpr uint32_t kLevelSettleMs = 5000;
constexpr uint16_t kDirectAttachedEnclosure = 1; // the IR3 copy's test for a drive on a PHY
constexpr uint16_t kSmallBlock = 512;
constexpr uint16_t kLargeBlock = 4096;
// The protection-information bits of a drive record's properties (type, formatted, eligible),
// and the type the IR3 copy reports for a drive that carries it.
constexpr uint32_t kPdPiProperties = VX_PD_PROP_PI_TYPE_MASK | VX_PD_PROP_PI_FORMATTED | VX_PD_PROP_PI_ELIGIBLE;
constexpr uint32_t kPdPiType2 = 2;

uint8_t pcieLinkCode(uint8_t rate) {
  switch (rate & 0x0F) {
  case kMpiPcieRate2_5: return TL_SPEED_PCIE_2_5GT;
  case kMpiPcieRate5_0: return TL_SPEED_PCIE_5GT;
  case kMpiPcieRate8_0: return TL_SPEED_PCIE_8GT;
  case kMpiPcieRate16_0: return TL_SPEED_PCIE_16GT;
  default: return TL_SPEED_UNKNOWN;
  }
}

// The fastest supported PCIe rate from the bit set of SupportedLinkRates.
uint8_t pcieSupportedCode(uint8_t rates) {
  const uint8_t r = rates & 0x0F;
  if (r >= 8) return TL_SPEED_PCIE_16GT;
  if (r >= 4) return TL_SPEED_PCIE_8GT;
  if (r >= 2) return TL_SPEED_PCIE_5GT;
  if (r == 1) return TL_SPEED_PCIE_2_5GT;
  return TL_SPEED_UNKNOWN;
}

// The enclosure position byte of a drive from its enclosure's page 0.
template <typename Copy> void enclosurePosition(uint32_t ctrlId, uint16_t enclIndex, VX_PD_INFO *info) {
  TLDebugLog<Copy>(kLogInfo, "GetPDInfoFunc : pdi->enclIndex = %x \n", enclIndex);
  // Every drive of the enclosure asks for its page: it is read once while nothing changes
  // the adapter (a position still pending is asked again).
  std::vector<uint8_t> page;
  TL_STATUS status = GetHeldSasEnclosurePage0<Copy>(ctrlId, enclIndex, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetPDInfoFunc: GetSasEnclosurePage0 failed returned rval: %d\n", status);
    return;
  }
  MPI_SAS_ENCLOSURE_PAGE0 p = pageAs<MPI_SAS_ENCLOSURE_PAGE0>(page);
  if ((p.flags & kMpiEnclosureChassisSlotValid) != 0) {
    TLDebugLog<Copy>(kLogInfo, "GetPDInfoFunc: pSasEnclPg0->ChassisSlot = %d\n", p.chassisSlot);
    info->encl_position = p.chassisSlot;
  } else if ((p.flags & kMpiEnclosureLevelOem) == 0) {
    info->encl_position = p.enclosureLevel;
  } else if ((p.flags & kMpiEnclosureLevelPending) != 0) {
    deviceSeam().sleepMilliseconds(kLevelSettleMs);
    status = GetSasEnclosurePage0<Copy>(ctrlId, kMpiPgadEnclosureHandle | enclIndex, &page);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "GetPDInfoFunc: GetSasEnclosurePage0 failed returned rval: %d\n", status);
      return;
    }
    p = pageAs<MPI_SAS_ENCLOSURE_PAGE0>(page);
    info->encl_position =
        (p.flags & kMpiEnclosureLevelPending) != 0 ? p.enclosureLevel : p.oemPosition;
  } else {
    info->encl_position = p.oemPosition;
  }
}

// The interface bits of the DDF type word and the interface byte from a SAS DeviceInfo.
void fillInterface(uint32_t deviceInfo, bool disk, VX_PD_INFO *info) {
  uint8_t code = 0;
  if ((deviceInfo & (kMpiSasDeviceInfoSataDevice | kMpiSasDeviceInfoStpTarget)) != 0) {
    code = VX_PD_INTERFACE_SATA;
  } else if ((deviceInfo & kMpiSasDeviceInfoSspTarget) != 0) {
    code = VX_PD_INTERFACE_SAS;
  }
  if (disk) {
    info->interface_type = 0;
    info->ddf_type = static_cast<uint16_t>(info->ddf_type & ~(VX_PD_DDF_PART_OF_VD |
                                                              VX_PD_DDF_GLOBAL_SPARE |
                                                              TL_PD_DDF_INTERFACE_MASK));
  } else {
    info->ddf_type = static_cast<uint16_t>(info->ddf_type & ~TL_PD_DDF_INTERFACE_MASK);
  }
  if (code != 0) {
    info->ddf_type = static_cast<uint16_t>(info->ddf_type | code << kVxPdDdfInterfaceShift);
    if (disk || code == VX_PD_INTERFACE_SAS) info->interface_type = code;
  }
}

template <typename Copy>
void fillEnclosureFields(const PdEntry<Copy> &e, VX_PD_INFO *info) {
  info->encl_device_id = e.enclDeviceId;
  info->encl_index = static_cast<uint8_t>(e.enclIndex);
  info->slot_number = e.slotNumber;
  info->encl_partner_device_id = e.partnerEnclDeviceId;
  info->encl_logical_id = e.enclLogicalId;
  info->media_err_count = 0;
  info->scsi_dev_type = e.scsiDevType;
}

// Link speed, port and the enclosure fields from the drive's SAS device page (IT copy).
template <typename Copy> void fillSasDeviceInfo(uint32_t ctrlId, const PdEntry<Copy> &e, VX_PD_INFO *info) {
  std::vector<uint8_t> page;
  const TL_STATUS status =
      GetSASDevicePage0<Copy>(ctrlId, kMpiPgadSasDeviceHandle | e.deviceHandle, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "fillSasDeviceInfo: GetSASDevicePage0 failed, devSel.TargetID: %d, rval %x\n",
                     e.targetId, status);
    return;
  }
  const MPI_SAS_DEVICE_PAGE0 dev = pageAs<MPI_SAS_DEVICE_PAGE0>(page);
  if ((dev.deviceInfo & kMpiSasDeviceInfoDirectAttach) != 0) {
    std::vector<uint8_t> phy;
    const TL_STATUS s = ReadPage<Copy>(Page::SasPhy0, ctrlId, &phy, dev.phyNum);
    if (s == TL_SUCCESS) {
      info->link_speed = sasRateCode(pageAs<MPI_SAS_PHY_PAGE0>(phy).negotiatedLinkRate);
      TLDebugLog<Copy>(kLogInfo, "fillSasDeviceInfo: linkSpeed 0x%x\n", info->link_speed);
    } else {
      TLDebugLog<Copy>(kLogError, "fillSasDeviceInfo: GetSASPhyPage0 failed, rval %x\n", s);
    }
    info->device_speed = 0;
    info->connected_port_bitmap = static_cast<uint8_t>(dev.phyNum < 8 ? 1u << dev.phyNum : 0);
  } else {
    std::vector<uint8_t> exp;
    const TL_STATUS s = GetSASExpanderPage1<Copy>(ctrlId, dev.parentDevHandle, dev.phyNum, &exp);
    if (s == TL_SUCCESS) {
      const MPI_SAS_EXPANDER_PAGE1 p = pageAs<MPI_SAS_EXPANDER_PAGE1>(exp);
      if (p.attachedDevHandle == dev.devHandle) {
        info->link_speed = sasRateCode(p.negotiatedLinkRate);
        TLDebugLog<Copy>(kLogInfo, "fillSasDeviceInfo: EXP Page: linkSpeed 0x%x\n", info->link_speed);
        info->device_speed = 0;
      }
      info->connected_port_bitmap = p.physicalPort;
    } else {
      TLDebugLog<Copy>(kLogError, "fillSasDeviceInfo: GetSASExpanderPage1 failed, rval %x\n", s);
    }
  }
  fillEnclosureFields<Copy>(e, info);
  fillInterface(dev.deviceInfo, e.scsiDevType == VX_PD_DEVICE_DISK, info);
}

template <typename Copy> void fillPcieDeviceInfo(uint32_t ctrlId, const PdEntry<Copy> &e, VX_PD_INFO *info) {
  std::vector<uint8_t> page;
  const TL_STATUS status =
      GetPCIEDevicePage0<Copy>(ctrlId, kMpiPgadPcieDeviceHandle | e.deviceHandle, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "fillPcieDeviceInfo: GetPCIEDevicePage0 failed, rval %x\n", status);
    return;
  }
  const MPI_PCIE_DEVICE_PAGE0 dev = pageAs<MPI_PCIE_DEVICE_PAGE0>(page);
  info->link_speed = pcieLinkCode(dev.negotiatedLinkRate);
  info->device_speed = pcieSupportedCode(dev.supportedLinkRates);
  fillEnclosureFields<Copy>(e, info);
  if (e.scsiDevType == VX_PD_DEVICE_DISK &&
      (dev.deviceInfo & kMpiPcieDeviceInfoTypeMask) == kMpiPcieDeviceInfoNvme) {
    info->interface_type = VX_PD_INTERFACE_NVME;
    info->ddf_type = static_cast<uint16_t>((info->ddf_type & ~TL_PD_DDF_INTERFACE_MASK) |
                                           VX_PD_INTERFACE_NVME << kVxPdDdfInterfaceShift);
  }
  info->encl_position = dev.enclosureLevel;
}

// The locate bit of the allowed operations.
template <typename Copy> void setLocateBit(const PdEntry<Copy> &e, bool tape, VX_PD_INFO *info) {
  if (!tape && e.enclType != TL_ENCL_TYPE_NONE &&
      (info->encl_device_id < TL_INVALID_DEVICE_ID || e.enclType == TL_ENCL_TYPE_SGPIO)) {
    info->allowed_ops |= TL_PD_ALLOWED_LOCATE;
  } else {
    info->allowed_ops &= ~TL_PD_ALLOWED_LOCATE;
  }
}

// The path fields both copies fill alike: the count, the second link's speed (the first's), the
// broken paths and each path's SAS address.
template <typename Copy> void fillPaths(const PdEntry<Copy> &e, VX_PD_INFO *info) {
  info->path_count = e.pathCount;
  info->second_link_speed = info->link_speed;
  info->path_flags = static_cast<uint8_t>((info->path_flags & ~0x0F) | (e.brokenPathMask & 0x0F));
  info->sas_address[0] = e.sasAddr[0];
  info->sas_address[1] = e.sasAddr[1];
}

// The IT record's standard INQUIRY and device identification page. A failed INQUIRY ends the
// record; so does a drive gone by the time its page is asked.
template <typename Copy> TL_STATUS itInquiry(const TL_DEVICE_ADDRESS_S &address, uint16_t deviceId, VX_PD_INFO *info) {
  TL_STATUS status = FireSCSIInquiry<Copy>(address, TL_INQUIRY_LENGTH, info->inquiry_data, 0);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: FireSCSIInquiry failed!! pageCode 0, deviceId %d, rval 0x%x",
                     "GetPDInfoFunc", deviceId, status);
    return status;
  }
  status = FireSCSIInquiry<Copy>(address, kVpd83Length, info->vpd_page83,
                                 scsi::kVpdDeviceIdentification);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: FireSCSIInquiry failed!! pageCode:0x%x deviceId:%d rval:0x%x",
                     "GetPDInfoFunc", scsi::kVpdDeviceIdentification, deviceId, status);
    if (status == TL_ERR_NO_DEVICE) return status;
  }
  return TL_SUCCESS;
}

// The IT record's sizes of a disk: its capacity is read once per cache rebuild and kept in the
// live entry. A drive gone while it is read ends the record.
template <typename Copy>
TL_STATUS itSizes(const TL_DEVICE_ADDRESS_S &address, const PdEntry<Copy> &e, PdEntry<Copy> *live,
                  VX_PD_INFO *info) {
  if (e.scsiDevType != VX_PD_DEVICE_DISK) {
    TLDebugLog<Copy>(kLogDriveCache,
                     "GetPdInfoFunc: This is not a hard disk. Getting various sizes does not make sense");
    return TL_SUCCESS;
  }
  if (e.readCapDone != 0) {
    TLDebugLog<Copy>(kLogDriveCache, "%s: readCapDone 0x%x", "GetPDInfoFunc", e.readCapDone);
  } else {
    uint64_t size = 0;
    uint16_t blockSize = 0;
    uint8_t exponent = 0;
    const TL_STATUS status = FireReadCapacity<Copy>(address, &size, &blockSize, &exponent);
    if (status == TL_SUCCESS) {
      live->capacity = size;
      live->blockSize = blockSize;
      live->blockExponent = exponent;
      live->readCapDone = 1;
      TLDebugLog<Copy>(kLogDriveCache, "%s: FireReadCapacity successful", "GetPDInfoFunc");
      if (size == 0) info->fw_state = VX_PD_STATE_UNCONFIGURED_BAD;
    } else {
      TLDebugLog<Copy>(kLogError, "%s: Error: FireReadCapacity rval:0x%x.  Assume 0",
                       "GetPDInfoFunc", status);
      if (status == TL_ERR_NO_DEVICE) return status;
    }
  }
  info->raw_size = info->non_coerced_size = info->coerced_size = live->capacity;
  info->block_size = live->blockSize;
  info->emulated_block_size = live->blockExponent;
  return TL_SUCCESS;
}

// The IT record's device speed of a SAS or SATA drive, from its mode pages.
template <typename Copy>
void itDeviceSpeed(const TL_DEVICE_ADDRESS_S &address, const PdEntry<Copy> &e, VX_PD_INFO *info) {
  const uint8_t interfaceType = static_cast<uint8_t>(info->ddf_type >> kVxPdDdfInterfaceShift);
  uint8_t mode[kModeSenseBuffer];
  const TL_STATUS status = FireSCSIModesense<Copy>(address, sizeof mode, mode, interfaceType);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetPDInfoFunc: FireSCSIModesense failed!! deviceId %d, rval %x\n",
                     e.deviceId, status);
  } else {
    info->device_speed = GetDeviceSpeed(mode, sizeof mode, interfaceType, e.pathCount, e.sasAddr);
  }
  TLDebugLog<Copy>(kLogInfo, "pPdInfo->deviceSpeed = %d\n", info->device_speed);
}

// The IT record, part by part.
template <typename Copy> TL_STATUS pdInfoIt(uint32_t ctrlId, PdEntry<Copy> *live, VX_PD_INFO *info) {
  const PdEntry<Copy> e = *live;
  const TL_DEVICE_ADDRESS_S address = addressOf<Copy>(ctrlId, e);
  info->device_id = e.deviceId;
  info->slot_number = e.slotNumber;
  info->fw_state = VX_PD_STATE_SYSTEM;
  TL_STATUS status = itInquiry<Copy>(address, e.deviceId, info);
  if (status != TL_SUCCESS) return status;
  info->certified = 0;
  const bool nvme = e.deviceInfo == TL_DEVICE_INFO_NVME;
  if (nvme) {
    fillPcieDeviceInfo<Copy>(ctrlId, e, info);
  } else {
    fillSasDeviceInfo<Copy>(ctrlId, e, info);
  }
  status = itSizes<Copy>(address, e, live, info);
  if (status != TL_SUCCESS) return status;
  fillPaths<Copy>(e, info);
  if (!nvme) itDeviceSpeed<Copy>(address, e, info);
  info->allowed_ops = TL_PD_ALLOWED_BASE;
  const bool tape = e.scsiDevType == VX_PD_DEVICE_TAPE;
  setLocateBit<Copy>(e, tape, info);
  if (tape || e.scsiDevType == VX_PD_DEVICE_ENCLOSURE) {
    info->phy_device_type = e.mediaTypeHint;
  } else {
    GetPDMediaType<Copy>(address, &info->phy_device_type);
  }
  info->properties &= ~0x1Fu;
  if (!nvme) enclosurePosition<Copy>(ctrlId, e.enclIndex, info);
  TLDebugLog<Copy>(kLogInfo, "GetPDInfoFunc: End GetPDInfoFunc");
  return TL_SUCCESS;
}

} // namespace

// The rebuild progress of a drive (by target id) in the volume that holds it.
template <typename Copy>
TL_STATUS progressInVolume(uint32_t ctrlId, uint16_t targetId, uint16_t volumeTargetId, VX_PD_PROGRESS *progress,
                           bool *notOutOfSync) {
  bool rebuilding = false;
  TL_STATUS status = IsLdRebuildActive<Copy>(ctrlId, volumeTargetId, &rebuilding);
  if (status != TL_SUCCESS || !rebuilding) return status;
  bool outOfSync = false;
  status = IsPdOutOfSync<Copy>(ctrlId, volumeTargetId, targetId, &outOfSync);
  if (status != TL_SUCCESS) return status;
  if (!outOfSync) {
    if (notOutOfSync != nullptr) *notOutOfSync = true;
    return TL_SUCCESS;
  }
  MPI_RAID_ACTION_REPLY reply = {};
  status = SimpleRaidAction<Copy>(ctrlId, mpi_wire::kMpiRaidActionIndicatorStruct,
                                  volumeHandleOf<Copy>(ctrlId, volumeTargetId), 0, 0, &reply);
  if (status != TL_SUCCESS) return status;
  const uint32_t active = 1;
  const uint16_t done = indicatorProgress(reply);
  const uint16_t elapsed = (reply.flags & mpi_wire::kMpiRaidIndicatorElapsedValid) != 0
                               ? static_cast<uint16_t>(std::min<uint32_t>(reply.elapsedSeconds, 65535))
                               : 0;
  std::memcpy(progress->data, &active, sizeof active);
  std::memcpy(progress->data + 4, &done, sizeof done);
  std::memcpy(progress->data + 6, &elapsed, sizeof elapsed);
  return TL_SUCCESS;
}

namespace {

// Protection information, when the adapter's maker offers it (manufacturing page 10), as the
// drive's compatibility check answers it; else none.
template <typename Copy> void driveProtectionInformation(uint32_t ctrlId, const PdEntry<Copy> &e, VX_PD_INFO *info) {
  std::vector<uint8_t> raw;
  const bool read = ReadDrivesPage<Copy>(Page::Man10, ctrlId, &raw) == TL_SUCCESS;
  const MPI_MANUFACTURING_PAGE10 page = read ? pageAs<MPI_MANUFACTURING_PAGE10>(raw) : MPI_MANUFACTURING_PAGE10{};
  if (read && page.valid == 0) TLDebugLog<Copy>(kLogInfo, "GetPdInfoFunc: OEM identifier not found.\n");
  if (!read || page.valid == 0) {
    info->properties &= ~kPdPiProperties;
    return;
  }
  if ((page.oemFlags & kMpiMan10PiCapable) == 0) return;
  TL_RAID_COMPATIBILITY_S answer;
  if (RaidCompatibilityCheck<Copy>(ctrlId, e.deviceHandle, e.deviceHandle, kMpiRaidCompatibilityCandidateAlone,
                                   &answer) != TL_SUCCESS ||
      (answer.oem & kMpiRaidCompatibilityPiCapable) == 0) {
    info->properties &= ~kPdPiProperties;
    return;
  }
  info->properties = (info->properties & ~VX_PD_PROP_PI_TYPE_MASK) | kPdPiType2 | VX_PD_PROP_PI_FORMATTED |
                     VX_PD_PROP_PI_ELIGIBLE;
  TLDebugLog<Copy>(kLogInfo, (answer.oem & kMpiRaidCompatibilityPiEnabled) != 0 ? "GetPdInfoFunc: PD is PI Enabled, %d\n"
                                                                              : "GetPdInfoFunc: PD is PI Disabled, %d\n",
                   e.deviceId);
}

// The drive's part in the RAID setup: kind 1 a member of an active volume or a hot spare, kind
// 2 a member of an inactive (foreign) volume, 0 neither; with the member's physical disk page.
struct RaidRole {
  TL_PD_VOLUME_INFO_S volume = {};
  uint32_t kind = 0;
  bool spare = false;
  MPI_RAID_PHYS_DISK_PAGE0 member = {};
  // A member of a volume, not a spare.
  bool inVolume() const { return kind != 0 && !spare; }
};

template <typename Copy> RaidRole raidRole(uint32_t ctrlId, uint16_t targetId) {
  RaidRole role;
  if (GetPDVolumeInfo<Copy>(ctrlId, targetId, &role.volume) == TL_SUCCESS && role.volume.inVolume != 0) {
    role.kind = role.volume.inVolume;
    role.member = role.volume.page;
    return role;
  }
  uint8_t number = TL_INVALID_PHYS_DISK;
  if (IsPdHSPByTargetId<Copy>(ctrlId, targetId, &number) == 1 &&
      GetPhysDiskPage0<Copy>(ctrlId, number, 0, &role.member) == TL_SUCCESS) {
    role.spare = true;
    role.kind = (role.member.physDiskStatusFlags & kMpiRaidPdStatusInactiveVolume) != 0 ? 2 : 1;
  }
  return role;
}

// What the IR3 record's parts read of the drive and its adapter.
template <typename Copy> struct Ir3Drive {
  Ir3Drive(uint32_t id, const PdEntry<Copy> &entry)
      : ctrlId(id), e(entry), address(addressOf<Copy>(id, entry)), disk(entry.scsiDevType == VX_PD_DEVICE_DISK),
        ctrl(GetCtrl<Copy>(id)), irMode(ctrl != nullptr && ctrl->protocol == kProtocolIr) {}
  uint32_t ctrlId;
  PdEntry<Copy> e;
  TL_DEVICE_ADDRESS_S address;
  bool disk;
  const CTLController *ctrl;
  bool irMode;
  RaidRole role;
};

// A disk's block size: an IR adapter that takes drives of 4096-byte blocks names it itself.
template <typename Copy> void ir3BlockSize(const Ir3Drive<Copy> &d, VX_PD_INFO *info) {
  if (!d.irMode || (d.ctrl->ioc6Flags & kMpiIoc6Capability4kDrives) == 0) {
    uint16_t blockSize = 0;
    GetBlockSizeUsingReadCapacity<Copy>(d.address, &blockSize);
    info->block_size = blockSize;
    return;
  }
  TL_RAID_COMPATIBILITY_S answer;
  if (RaidCompatibilityCheck<Copy>(d.ctrlId, d.e.deviceHandle, d.e.deviceHandle, kMpiRaidCompatibilityCandidateAlone,
                                   &answer) != TL_SUCCESS) {
    return;
  }
  const bool large = (answer.generic & kMpiRaidCompatibility4kBlocks) != 0;
  info->block_size = large ? kLargeBlock : kSmallBlock;
  TLDebugLog<Copy>(kLogInfo, large ? "GetPdInfoFunc: PD is 4K Supported, %d\n" : "GetPdInfoFunc: PD is 512 Supported, %x\n",
                   large ? kLargeBlock : kSmallBlock);
}

// The firmware state by the drive's part: an active member's or spare's from its page.
template <typename Copy> void ir3FirmwareState(const Ir3Drive<Copy> &d, VX_PD_INFO *info) {
  info->fw_state = VX_PD_STATE_UNCONFIGURED_GOOD;
  if (d.role.kind != 1) return;
  const MPI_RAID_PHYS_DISK_PAGE0 &member = d.role.member;
  info->fw_state =
      d.role.spare && (member.physDiskState == kMpiRaidPdStateOnline || member.physDiskState == kMpiRaidPdStateOptimal)
          ? static_cast<uint16_t>(VX_PD_STATE_HOT_SPARE)
          : MapPhysDiskStateToPdState(member.physDiskState, member.offlineReason, 0);
  TLDebugLog<Copy>(kLogInfo, "GetPDInfoFunc: deviceId = %d, pRaidPhysPage0->PhysDiskState = 0x%X\n", d.e.deviceId,
                   member.physDiskState);
}

// The standard INQUIRY and the device identification page; failures leave them zero.
template <typename Copy> void ir3Inquiry(const Ir3Drive<Copy> &d, VX_PD_INFO *info) {
  if (FireSCSIInquiry<Copy>(d.address, TL_INQUIRY_LENGTH, info->inquiry_data, 0) != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetPDInfoFunc: FireSCSIInquiry failed for deviceId %d\n", d.e.deviceId);
  }
  if (FireSCSIInquiry<Copy>(d.address, kVpd83Length, info->vpd_page83, scsi::kVpdDeviceIdentification) !=
      TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetPDInfoFunc: FireSCSIInquiry VPD 0x83 failed for deviceId %d\n", d.e.deviceId);
  }
}

// The link speed from the drive's SAS device page (into *dev): its PHY's rate when it is
// attached directly, else the expander PHY's that links it. Without the page the record ends.
template <typename Copy> TL_STATUS ir3LinkSpeed(const Ir3Drive<Copy> &d, VX_PD_INFO *info, MPI_SAS_DEVICE_PAGE0 *dev) {
  std::vector<uint8_t> page;
  const TL_STATUS status = GetSASDevicePage0<Copy>(d.ctrlId, kMpiPgadSasDeviceHandle | d.e.deviceHandle, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetPDInfoFunc: GetSASDevicePage0 failed, devSel.TargetID: %d, rval %x\n",
                     d.e.targetId, status);
    return status;
  }
  *dev = pageAs<MPI_SAS_DEVICE_PAGE0>(page);
  if (dev->enclosureHandle == kDirectAttachedEnclosure) {
    std::vector<uint8_t> phy;
    if (ReadPage<Copy>(Page::SasPhy0, d.ctrlId, &phy, dev->phyNum) == TL_SUCCESS) {
      info->link_speed = sasRateCode(pageAs<MPI_SAS_PHY_PAGE0>(phy).negotiatedLinkRate);
    }
    return TL_SUCCESS;
  }
  std::vector<uint8_t> exp;
  if (GetSASExpanderPage1<Copy>(d.ctrlId, dev->parentDevHandle, dev->phyNum, &exp) == TL_SUCCESS) {
    const MPI_SAS_EXPANDER_PAGE1 p = pageAs<MPI_SAS_EXPANDER_PAGE1>(exp);
    // The PHY's own rate is the low four bits; the high four hold the previous one.
    if (p.attachedDevHandle == dev->devHandle) info->link_speed = sasRateCode(p.negotiatedLinkRate);
  }
  return TL_SUCCESS;
}

// Where the drive sits: the controller PHY it is reached through (from the fabric's topology),
// its enclosure and its device type as its INQUIRY names it.
template <typename Copy> void ir3Placement(const Ir3Drive<Copy> &d, VX_PD_INFO *info) {
  info->device_speed = 0;
  GetConnectedPortBitmap<Copy>(d.ctrlId, d.e.deviceId, &info->connected_port_bitmap);
  fillEnclosureFields<Copy>(d.e, info);
  const uint8_t type = info->inquiry_data[0] & 0x1F;
  info->scsi_dev_type = type == kZonedBlockDevice ? static_cast<uint8_t>(VX_PD_DEVICE_DISK) : type;
}

// A disk's part in the RAID setup, in the DDF type word.
void ir3RaidDdfBits(const RaidRole &role, VX_PD_INFO *info) {
  if (role.inVolume()) info->ddf_type = static_cast<uint16_t>(info->ddf_type | VX_PD_DDF_PART_OF_VD);
  if (role.spare) info->ddf_type = static_cast<uint16_t>(info->ddf_type | VX_PD_DDF_GLOBAL_SPARE);
  if (role.kind == 2 && !role.spare) info->ddf_type = static_cast<uint16_t>(info->ddf_type | VX_PD_DDF_FOREIGN);
}

// A disk's sizes: an adapter in IT mode has only the drive's own size; an IR one its coerced
// sizes, a volume member's by its disk number. A size of 0 marks the drive bad.
template <typename Copy> void ir3Sizes(const Ir3Drive<Copy> &d, VX_PD_INFO *info) {
  uint64_t raw = 0, nonCoerced = 0, coerced = 0;
  TL_STATUS sized;
  if (!d.irMode) {
    sized = FireReadCapacity<Copy>(d.address, &raw, nullptr, nullptr);
    nonCoerced = coerced = raw;
  } else {
    const bool byNumber = d.role.inVolume();
    sized = GetCoercedSize<Copy>(d.ctrlId, byNumber ? d.role.member.physDiskNum : d.e.deviceHandle, byNumber,
                                 &coerced, &nonCoerced, &raw);
  }
  if (sized != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetPdInfoFunc: GetSize : Failed to get size, rawSize = %d, rval = %d\n",
                     static_cast<int>(raw), sized);
  }
  info->raw_size = raw;
  info->non_coerced_size = nonCoerced;
  info->coerced_size = coerced;
  if (raw == 0) info->fw_state = VX_PD_STATE_UNCONFIGURED_BAD;
}

// The allowed operations a volume member's volume decides (its volume page 0); false for a
// member of an inactive volume, whose record ends with them.
template <typename Copy> bool volumeOperations(const Ir3Drive<Copy> &d, VX_PD_INFO *info) {
  std::vector<uint8_t> page;
  if (GetVolumePage0<Copy>(d.ctrlId, kMpiPgadRaidVolumeHandle | volumeHandleOf<Copy>(d.ctrlId, d.role.volume.volumeTargetId),
                           &page) != TL_SUCCESS) {
    return true;
  }
  const MPI_RAID_VOLUME_PAGE0 v = pageAs<MPI_RAID_VOLUME_PAGE0>(page);
  const bool steady = (v.volumeState == kMpiRaidVolStateDegraded || v.volumeState == kMpiRaidVolStateOptimal) &&
                      (v.volumeStatusFlags & (kMpiRaidVolFlagQuiesced | kMpiRaidVolFlagInactive)) == 0;
  if (!steady) info->allowed_ops |= TL_PD_ALLOWED_NOT_STEADY;
  if (d.role.kind == 2) {
    if ((v.reserved_37[2] & 0x05) != 0) info->allowed_ops |= TL_PD_ALLOWED_BASE;
    return false;
  }
  if (info->fw_state == VX_PD_STATE_OFFLINE && v.volumeState == kMpiRaidVolStateDegraded) {
    info->allowed_ops |= TL_PD_ALLOWED_REBUILD;
  }
  if (v.volumeType != kMpiRaidVolTypeRaid0 && v.volumeState == kMpiRaidVolStateOptimal) {
    info->allowed_ops |= TL_PD_ALLOWED_OFFLINE;
  }
  return true;
}

// The allowed operations, from none, with the media type read between their bits as the
// record has it; false when the record ends with them.
template <typename Copy> bool ir3AllowedOperations(const Ir3Drive<Copy> &d, uint32_t deviceInfo, VX_PD_INFO *info) {
  info->allowed_ops = 0;
  if (!d.irMode) info->allowed_ops |= TL_PD_ALLOWED_BASE;
  if (d.irMode && d.role.inVolume() && !volumeOperations<Copy>(d, info)) return false;
  setLocateBit<Copy>(d.e, false, info);
  GetPDMediaType<Copy>(d.address, &info->phy_device_type);
  if (d.irMode && d.role.kind == 0 && d.disk && IsSpareAllowed<Copy>(d.ctrlId, *info, deviceInfo) == 1) {
    info->allowed_ops |= TL_PD_ALLOWED_MAKE_SPARE;
  }
  if (d.irMode && d.role.spare) info->allowed_ops |= TL_PD_ALLOWED_REMOVE_SPARE;
  return true;
}

// The IR3 record, part by part.
template <typename Copy> TL_STATUS pdInfoIr3(uint32_t ctrlId, PdEntry<Copy> *live, VX_PD_INFO *info) {
  Ir3Drive<Copy> d(ctrlId, *live);
  const PdEntry<Copy> &e = d.e;
  info->device_id = e.deviceId;
  d.role = raidRole<Copy>(ctrlId, e.targetId);
  if (d.disk) ir3BlockSize<Copy>(d, info);
  ir3FirmwareState<Copy>(d, info);
  ir3Inquiry<Copy>(d, info);
  info->bad_block_table_full = d.role.volume.inVolume != 0 && d.role.volume.badBlockTableFull != 0 ? 1 : 0;
  info->certified = (d.role.member.physDiskStatusFlags & kMpiRaidPdStatusNotCertified) != 0 ? 1 : 0;
  MPI_SAS_DEVICE_PAGE0 dev = {};
  const TL_STATUS status = ir3LinkSpeed<Copy>(d, info, &dev);
  if (status != TL_SUCCESS) return status;
  ir3Placement<Copy>(d, info);
  fillInterface(dev.deviceInfo, d.disk, info);
  if (d.disk) {
    ir3RaidDdfBits(d.role, info);
    ir3Sizes<Copy>(d, info);
  }
  fillPaths<Copy>(e, info);
  // A drive being rebuilt carries the rebuild's progress, as its volume shows it: only a
  // member of an active volume has one, and the volume is the one found above.
  if (d.irMode && d.role.kind == 1 && !d.role.spare && info->fw_state != VX_PD_STATE_FAILED) {
    progressInVolume<Copy>(ctrlId, e.targetId, d.role.volume.volumeTargetId, &info->progress, nullptr);
  }
  if (!ir3AllowedOperations<Copy>(d, dev.deviceInfo, info)) return TL_SUCCESS;
  driveProtectionInformation<Copy>(ctrlId, e, info);
  if (d.disk) {
    uint8_t exponent = 0;
    GetEmulatedBlockSizeUsingReadCap16<Copy>(d.address, &exponent);
    info->emulated_block_size = exponent;
  }
  enclosurePosition<Copy>(ctrlId, e.enclIndex, info);
  TLDebugLog<Copy>(kLogInfo, "GetPDInfoFunc: End GetPDInfoFunc");
  return TL_SUCCESS;
}

} // namespace

template <typename Copy>
TL_STATUS GetPDInfoFunc(uint32_t ctrlId, uint16_t deviceId, VX_PD_INFO *info) {
  std::memset(info, 0, sizeof *info);
  if (Copy::kMarksConnectorsAbsent) {
    info->connector_index[0] = info->connector_index[1] = 0xFF;
    info->encl_partner_device_id = TL_INVALID_DEVICE_ID;
  }
  PdEntry<Copy> *e = GetPdInfoByDeviceId<Copy>(pdCacheOf<Copy>(ctrlId), deviceId, false);
  if (e == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: No PD found for deviceId %d", "GetPDInfoFunc", deviceId);
    return TL_ERR_NO_DEVICE;
  }
  if constexpr (Copy::kIt) {
    return pdInfoIt<Copy>(ctrlId, e, info);
  } else {
    return pdInfoIr3<Copy>(ctrlId, e, info);
  }
}

#define TARNLIB_DRIVE_RECORD(Copy)                                                             \
  template TL_STATUS GetPDInfoFunc<Copy>(uint32_t, uint16_t, VX_PD_INFO *);                    \
  template TL_STATUS progressInVolume<Copy>(uint32_t, uint16_t, uint16_t, VX_PD_PROGRESS *,     \
                                            bool *);
TARNLIB_DRIVE_RECORD(ItCopy)
TARNLIB_DRIVE_RECORD(Ir3Copy)
#undef TARNLIB_DRIVE_RECORD

} // namespace tarnlib
