// The IR3 copy's RAID layer: the RAID page readers and the RAID action request, the volume
// commands (type 3 and TL_GET_LD_LIST, TL_GET_ALL_LDS_ALLOWED_OPERATION, TL_GET_LD_OF_PD), the configuration commands (type 4) with volume and
// hot-spare creation, and the drive side (offline, online, rebuild, spares, the questions the
// drive record asks). Volumes are known to callers by target id = MaxDevHandle - handle.
#pragma once

#include <cstdint>
#include <vector>

#include "tarnlib/library.h"
#include "tarnlib/tarnlib.h"
#include "wire/mpi/raid_action.h"
#include "wire/mpi/raid_pages.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_ld_list.h"
#include "wire/vki/vx_pd_info.h"

// The records of the volume commands beside the firmware layouts.
inline constexpr uint32_t TL_LD_INFO_SIZE = sizeof(VX_LD_INFO);        // TL_GET_LD_INFO
inline constexpr uint32_t TL_LD_PROP_SIZE = sizeof(VX_LD_PROP);        // TL_GET_LD_PROPERTIES, TL_SET_LD_PROPERTIES
inline constexpr uint32_t TL_LD_PROGRESS_SIZE = sizeof(VX_LD_PROGRESS); // TL_GET_LD_PROGRESS
inline constexpr uint32_t TL_LD_LIST_SIZE = sizeof(VX_LD_LIST);        // TL_GET_LD_LIST
inline constexpr uint32_t TL_ALL_LDS_ALLOWED_SIZE = 2052;              // TL_GET_ALL_LDS_ALLOWED_OPERATION: count, {id, bits} x 256
inline constexpr uint32_t TL_LD_OF_PD_SIZE = 260;                      // TL_GET_LD_OF_PD: count, 256 ids
inline constexpr uint32_t TL_PD_IN_LD_SIZE = 516;                      // TL_GET_PD_IN_LD: count, 256 u16 ids
inline constexpr uint32_t TL_RECON_PROGRESS_SIZE = sizeof(VX_LD_RECON); // TL_GET_RECON_PROGRESS
inline constexpr uint32_t TL_RECON_INPUT_SIZE = 5;                     // TL_START_RECON
inline constexpr uint32_t TL_LD_ALLOWED_SIZE = 4;                      // TL_GET_LD_ALLOWED_OPERATION, TL_GET_CONFIG_ALLOWED_OPERATION
inline constexpr uint32_t TL_CONFIG_MIN_SIZE = 16;                     // TL_READ_CONFIG, TL_ADD_CONFIG, TL_READ_FOREIGN_CONFIG, TL_READ_CONFIG_AFTER_IMPORT
inline constexpr uint32_t TL_ARRAY_INFO_SIZE = 6976;                   // TL_GET_ARRAY_INFO

// Offsets in VX_LD_INFO the library fills beyond the named fields.
inline constexpr size_t TL_LD_INFO_PI_OFFSET = 49;
inline constexpr size_t TL_LD_INFO_PROGRESS_OFFSET = 264;
inline constexpr size_t TL_LD_INFO_ALLOWED_OFFSET = 368;

// Allowed-operation bits of a volume.
inline constexpr uint32_t TL_LD_ALLOWED_CC = 1u << 2;
inline constexpr uint32_t TL_LD_ALLOWED_CC_RUNNING = 1u << 3;
inline constexpr uint32_t TL_LD_ALLOWED_RECON = 1u << 4;
inline constexpr uint32_t TL_LD_ALLOWED_PRESENT = 1u << 5;

// TL_GET_CONFIG_ALLOWED_OPERATION bits.
inline constexpr uint32_t TL_CONFIG_ALLOWED_CREATE = 1u << 0;
inline constexpr uint32_t TL_CONFIG_ALLOWED_HAS_VOLUME = 1u << 1;

// The foreign-configuration scan record (TL_SCAN_FOREIGN_CONFIG).
struct TL_FRN_CFG_ENTRY_S {
  uint16_t devHandle;
  uint8_t reserved_2[22];
};
struct TL_FRN_CFG_INFO_S {
  uint32_t count;
  TL_FRN_CFG_ENTRY_S entry[8];
};
static_assert(sizeof(TL_FRN_CFG_INFO_S) == 196, "foreign scan record is 196 bytes");

// The drive volume record of GetPDVolumeInfo (152 bytes).
#pragma pack(push, 1)
struct TL_PD_VOLUME_INFO_S {
  MPI_RAID_PHYS_DISK_PAGE0 page;  // 0
  uint64_t metadataMiB;           // 120
  uint32_t badBlockTableFull;     // 128
  uint32_t inVolume;              // 132: 0 none, 1 active, 2 inactive
  uint64_t volumeMaxLba;          // 136
  uint16_t volumeTargetId;        // 144: 0xFFFF none
  uint8_t volumeState;            // 146
  uint8_t volumeType;             // 147
  uint8_t reserved_148[4];
};
#pragma pack(pop)
static_assert(sizeof(TL_PD_VOLUME_INFO_S) == 152, "drive volume record is 152 bytes");

namespace tarnlib {

// The caller's block of one RAID action.
struct TL_RAID_ACTION_S {
  void *data = nullptr;
  uint32_t ctrlId = 0;
  uint32_t dataLength = 0;
  MPI_RAID_ACTION_REQUEST request = {};
  uint8_t direction = 0; // 0 the firmware returns data, 1 the data is sent
  MPI_RAID_ACTION_REPLY reply = {};
};

template <typename Copy> TL_STATUS RaidActionRequest(TL_RAID_ACTION_S *action);
// The compatibility check (RAID action 0x23) of a candidate drive by device handle against a
// volume (kMpiRaidCompatibilityCandidateVolume) or alone, its own handle the source
// (kMpiRaidCompatibilityCandidateAlone): the answer's attributes.
struct TL_RAID_COMPATIBILITY_S {
  uint32_t generic = 0; // kMpiRaidCompatibility4kBlocks
  uint8_t oem = 0;      // kMpiRaidCompatibilityPi...
};
template <typename Copy>
TL_STATUS RaidCompatibilityCheck(uint32_t ctrlId, uint16_t source, uint16_t candidate, uint32_t flags,
                                 TL_RAID_COMPATIBILITY_S *result);
// One action without data on a volume handle / physical disk.
template <typename Copy>
TL_STATUS SimpleRaidAction(uint32_t ctrlId, uint8_t code, uint16_t volHandle, uint8_t physDiskNum,
                           uint32_t dataWord, MPI_RAID_ACTION_REPLY *reply = nullptr);

// A volume's target id of its handle and the inverse (0xFFFF / 0 for an absent controller).
template <typename Copy> uint16_t volumeTargetOf(uint32_t ctrlId, uint16_t handle);
template <typename Copy> uint16_t volumeHandleOf(uint32_t ctrlId, uint16_t targetId);

// Page readers.
template <typename Copy>
TL_STATUS GetRaidConfigPage(uint32_t ctrlId, uint32_t address, std::vector<uint8_t> *page);
template <typename Copy>
TL_STATUS GetVolumePage0(uint32_t ctrlId, uint32_t address, std::vector<uint8_t> *page);
template <typename Copy>
TL_STATUS GetActiveRaidVolumePage0(uint32_t ctrlId, uint16_t handle, std::vector<uint8_t> *page);
template <typename Copy>
TL_STATUS GetInactiveRaidVolumePage0(uint32_t ctrlId, uint16_t handle, std::vector<uint8_t> *page);
template <typename Copy>
TL_STATUS GetVolumePage1(uint32_t ctrlId, uint16_t handle, MPI_RAID_VOLUME_PAGE1 *page);
template <typename Copy>
TL_STATUS GetPhysDiskPage0(uint32_t ctrlId, uint8_t number, uint16_t handle, MPI_RAID_PHYS_DISK_PAGE0 *page);
template <typename Copy>
TL_STATUS GetPhysDiskPage1(uint32_t ctrlId, uint8_t number, std::vector<uint8_t> *page);

// The elements of a configuration page, bounded by the page's size.
std::vector<MPI_RAIDCONFIG0_ELEMENT> configElements(const std::vector<uint8_t> &page);
// The member numbers of a volume page 0, bounded by the page's size.
std::vector<uint8_t> volumeMembers(const std::vector<uint8_t> &page);

void MapVolumeStateToLdState(uint8_t volumeState, uint8_t *ldState);
uint8_t MapPhysDiskStateToPdState(uint8_t physDiskState, uint8_t offlineReason, uint8_t current);
bool IsReconAllowed(const MPI_RAID_VOLUME_PAGE0 &page);
template <typename Copy> bool IsCcAllowed(const MPI_RAID_VOLUME_PAGE0 &page, uint32_t ctrlId);

template <typename Copy> TL_STATUS GetLDListFunc(uint32_t ctrlId, VX_LD_LIST *list);
// VX_LD_INFO of a volume by target id.
template <typename Copy> TL_STATUS GetLDInfo(uint32_t ctrlId, uint16_t targetId, VX_LD_INFO *info);
template <typename Copy>
TL_STATUS GetLDInfoFunc(uint32_t ctrlId, uint16_t targetId, uint16_t index,
                        const std::vector<uint8_t> &page0, VX_LD_INFO *info);
template <typename Copy> TL_STATUS GetLDofPD(uint32_t ctrlId, uint16_t deviceId, std::vector<uint16_t> *targets);
template <typename Copy> TL_STATUS GetPDInLDFunc(uint32_t ctrlId, uint16_t targetId, std::vector<uint16_t> *devices);

// The active configuration as the records of VX_CONFIG_DATA, and as the whole record (TL_READ_CONFIG).
struct TL_IR3_CONFIG_S {
  std::vector<VX_ARRAY> arrays;
  std::vector<VX_LD_CONFIG> volumes;
  std::vector<VX_SPARE> spares;
};
template <typename Copy> TL_STATUS ReadActiveConfig(uint32_t ctrlId, TL_IR3_CONFIG_S *config);
template <typename Copy> TL_STATUS GetConfig(uint32_t ctrlId, std::vector<uint8_t> *record);
template <typename Copy> TL_STATUS CreateHotSpare(uint32_t ctrlId, uint16_t deviceId);
template <typename Copy> TL_STATUS DeleteHotSpare(uint32_t ctrlId, uint8_t physDiskNum);
template <typename Copy> TL_STATUS DeleteRAIDVolume(uint32_t ctrlId, uint16_t targetId);
template <typename Copy> TL_STATUS DeleteLDFunc(TL_LIB_CMD_PARAM_S *plcp);

// The drive side.
template <typename Copy>
TL_STATUS GetPDVolumeInfo(uint32_t ctrlId, uint16_t targetId, TL_PD_VOLUME_INFO_S *record);
template <typename Copy> int IsPdHSP(uint32_t ctrlId, uint16_t deviceId, uint8_t *physDiskNum);
template <typename Copy> int IsPdHSPByTargetId(uint32_t ctrlId, uint16_t targetId, uint8_t *physDiskNum);
template <typename Copy>
int IsSpareAllowed(uint32_t ctrlId, const VX_PD_INFO &drive, uint32_t deviceInfo);
template <typename Copy> int IsDiskBootable(uint32_t ctrlId, uint16_t deviceId);
template <typename Copy>
TL_STATUS IsPdOutOfSync(uint32_t ctrlId, uint16_t volumeTargetId, uint16_t driveTargetId, bool *outOfSync);
template <typename Copy> TL_STATUS IsLdRebuildActive(uint32_t ctrlId, uint16_t volumeTargetId, bool *active);
template <typename Copy>
TL_STATUS GetCoercedSize(uint32_t ctrlId, uint16_t id, bool byNumber, uint64_t *coerced, uint64_t *host,
                         uint64_t *device);
// Kept for callers beyond the command set: whether any volume of the active configuration
// resyncs (TL_ERR_INVALID_CMD on an IT-personality controller); the dedicated spare record of
// a drive (TL_ERR_INVALID_PARAM when it is none); a drive's usable blocks after the metadata,
// rounded down as manufacturing page 4 says (32 MiB, 128 MiB, or decimal gigabytes then MiB).
template <typename Copy> TL_STATUS IsRebuildActiveInCtrl(uint32_t ctrlId, bool *active);
template <typename Copy> TL_STATUS GetDedicatedHotspareInfo(uint32_t ctrlId, uint16_t deviceId, VX_SPARE *spare);
template <typename Copy>
uint64_t CalculatePdSize(uint32_t ctrlId, uint64_t rawBlocks, uint64_t metadataBlocks, uint32_t blockSize);
// The progress of a RAID action 1 as a fraction of 65535 (64-bit arithmetic).
uint16_t indicatorProgress(const MPI_RAID_ACTION_REPLY &reply);

// Handlers of the command entry.
template <typename Copy> TL_STATUS GetLDListCmd(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetAllLDsAllowedOperation(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetLDofPDCmd(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS VolumeCommand(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS ConfigCommand(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS DriveRaidCommand(TL_LIB_CMD_PARAM_S *plcp);

} // namespace tarnlib
