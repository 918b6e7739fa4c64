// The IR3 copy's volume layer: RAID pages, the RAID action request, the volume list and
// records, allowed operations, progress, consistency check and capacity expansion.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "tarnlib/config_pages.h"
#include "tarnlib/ctrl_info.h"
#include "tarnlib/drives.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/os_layer.h"
#include "tarnlib/passthru.h"
#include "tarnlib/pd_cache.h"
#include "wire/mpi/codes.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/vx_ctrl_info_lib.h"

namespace tarnlib {

using namespace mpi_wire;

namespace {

// Reads RAID configuration pages and issues RAID action requests to answer volume commands: list,
// info, properties, allowed operations, progress, drive location, consistency check and capacity
// expansion. VolumeCommand turns a target id into a device handle, reads the volume's pages
// through readRaidPage, and sends changes through SimpleRaidAction or RaidActionRequest. Volumes
// are found by walking the volume elements of the active configuration page, so list, index and
// consistency check rules share that walk. The controller's page length table is shared state,
// which readRaidPage clears around a read. Templates are instantiated at the end for both copies.
constexpr uint32_t kVolumePage0Length = 44;
// Serves both as the least size of a configuration page and as the size of the zeroed page that
// stands for "no configuration"; configElements finds no elements in such a page.
constexpr uint32_t kConfigPage0Length = 56;
// Tested in the 32-bit word that StartRecon copies from kCtrlInfoOpsOffset. Without this bit no
// expansion is started.
constexpr uint32_t kOceSupportedBit = 1u << 28;
// A byte offset from the start of VX_CTRL_INFO, not a field access, so it must change together
// with that structure's layout.
constexpr size_t kCtrlInfoOpsOffset = 1504;
// Reported as the strip size of a volume whatever its page says; GetLDInfoFunc does not derive it.
constexpr uint8_t kStripCode = 7;

// A RAID page, measured afresh: its length follows the volumes and members it lists, so the
// length of an earlier read is never reused.
template <typename Copy>
TL_STATUS readRaidPage(uint32_t ctrlId, uint8_t type, uint8_t number, uint8_t ext, uint32_t address,
                       uint32_t first, std::vector<uint8_t> *page) {
  // The controller object is needed here only for its length table, yet a missing one ends the
  // read before any request is built.
  CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  if (ctrl == nullptr) return TL_ERR_INVALID_CTRL;
  // The length table has one row per page type. Extended pages all carry the same type value, so
  // their extended type picks the row instead.
  const uint8_t row = type == kMpiPageTypeExtended ? ext : type;
  // Clearing the entry makes GetConfigPage find no remembered length. Types or numbers outside the
  // table have no entry, and the bounds test keeps the write inside it.
  if (row < kMpiPageTypeRows && number < kMpiPageLengthCacheNumbers) ctrl->pageLength[row][number] = 0;
  TL_CONFIG_PAGE_REQ_S req = pageRequest(ctrlId, type, number, ext, address, first);
  const TL_STATUS status = GetConfigPage<Copy>(&req, kMpiConfigActionReadCurrent);
  // Cleared again, before the status check, so that neither a good nor a failed read leaves a
  // length behind for a later reader of the same page.
  if (row < kMpiPageTypeRows && number < kMpiPageLengthCacheNumbers) ctrl->pageLength[row][number] = 0;
  if (status != TL_SUCCESS) return status;
  // Pads with zeros up to the size the caller asked for. A short page can then be viewed as its
  // fixed structure, with the fields that were not delivered reading as zero. The caller's vector
  // is replaced only on success.
  req.page.resize(std::max<size_t>(req.dataLen, first), 0);
  *page = std::move(req.page);
  return TL_SUCCESS;
}

// Copies out the fixed head only; the member list behind it is read by volumeMembers from the raw
// bytes.
MPI_RAID_VOLUME_PAGE0 volumeHead(const std::vector<uint8_t> &page) {
  return pageAs<MPI_RAID_VOLUME_PAGE0>(page);
}

// Looks on bus 0, where this layer expects its volumes. The handle is 0 unless the mapping sets
// it, so callers test status before they use it.
template <typename Copy> uint16_t handleOf(uint32_t ctrlId, uint16_t targetId, TL_STATUS *status) {
  uint16_t handle = 0;
  *status = mapBusTargetToDevHandle<Copy>(ctrlId, 0, targetId, &handle, true);
  return handle;
}

// The index of a volume among the volume elements of the active configuration; false when
// the configuration holds no such volume.
template <typename Copy> bool volumeIndex(uint32_t ctrlId, uint16_t handle, uint16_t *index) {
  // GetLDInfo passes the result on as the array reference of the volume's span.
  std::vector<uint8_t> config;
  if (GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigActive, &config) != TL_SUCCESS) return false;
  uint16_t n = 0;
  // The count moves only past volume elements. With the elements spare, volume A, volume B, handle
  // B yields index 1, not 2.
  for (const MPI_RAIDCONFIG0_ELEMENT &e : configElements(config)) {
    if ((e.elementFlags & kMpiRaidConfigElementTypeMask) != kMpiRaidConfigElementVolume) continue;
    if (e.volDevHandle == handle) {
      *index = n;
      return true;
    }
    ++n;
  }
  return false;
}

// Asks the firmware for the volume's indicator structure and sorts the running operation into one
// of three slots: consistency check, background init or reconstruction. An idle volume, or an
// operation not named here, leaves the whole result zero with success.
template <typename Copy> TL_STATUS FillLdProgressInfo(uint32_t ctrlId, uint16_t handle, VX_LD_PROGRESS *progress) {
  // Zeroed before the request because callers copy the structure out even when this function
  // fails.
  std::memset(progress, 0, sizeof *progress);
  MPI_RAID_ACTION_REPLY reply = {};
  const TL_STATUS status = SimpleRaidAction<Copy>(ctrlId, kMpiRaidActionIndicatorStruct, handle, 0, 0, &reply);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "FillLdProgressInfo: pRaidVolIndicator is NULL\n");
    return status;
  }
  const uint32_t op = reply.flags & kMpiRaidIndicatorOperationMask;
  const uint16_t done = indicatorProgress(reply);
  // Making data consistent is reported as a consistency check; the caller cannot tell the two
  // apart.
  if (op == kMpiRaidOpConsistencyCheck || op == kMpiRaidOpMakeDataConsistent) {
    progress->active = VX_LD_ACTIVE_CC;
    progress->cc.progress = done;
  } else if (op == kMpiRaidOpBackgroundInit) {
    progress->active = VX_LD_ACTIVE_BGI;
    progress->bgi.progress = done;
  } else if (op == kMpiRaidOpOce || op == kMpiRaidOpResync) {
    progress->active = VX_LD_ACTIVE_RECON;
    progress->recon.progress = done;
    // The elapsed time counts only when the firmware marks it valid. It is capped because the
    // field has 16 bits: 70000 seconds is stored as 65535, where a plain cast would give 4464.
    progress->recon.elapsed = (reply.flags & kMpiRaidIndicatorElapsedValid) != 0
                                  ? static_cast<uint16_t>(std::min<uint32_t>(reply.elapsedSeconds, 65535))
                                  : 0;
  }
  return TL_SUCCESS;
}

// Merges the two volume pages into one property record. It sets only the fields below, so callers
// pass a zeroed structure. wwidText needs room for 17 characters: 16 digits and the terminator.
template <typename Copy> void fillProperties(uint32_t ctrlId, uint16_t targetId, const MPI_RAID_VOLUME_PAGE0 &p0,
                                            const MPI_RAID_VOLUME_PAGE1 &p1, VX_LD_PROP *prop, char *wwidText) {
  (void)ctrlId;
  // The record has room for 8 bits of the target id; higher bits are dropped.
  prop->ld_ref.target_id = static_cast<uint8_t>(targetId);
  std::memcpy(prop->name, p1.name, sizeof prop->name);
  // Policy 1 means write cache enabled, 2 disabled, and 0 neither of the two settings.
  // SetLDPropertiesFunc reads 1 and 2 the same way.
  const uint8_t cache = p0.volumeSettings[0] & kMpiRaidVolSettingsWriteCacheMask;
  prop->disk_cache_policy = cache == kMpiRaidVolSettingsWriteCacheDisable ? 2
                            : cache == kMpiRaidVolSettingsWriteCacheEnable ? 1
                                                                          : 0;
  // RAID 0 has no redundancy to initialise, so background init is marked as not applicable.
  prop->no_bgi = p0.volumeType == kMpiRaidVolTypeRaid0 ? 1 : 0;
  uint8_t bytes[8];
  std::memcpy(bytes, &p1.wwid, sizeof bytes);
  // Prints the bytes in memory order, two digits at a time. Each call also writes a terminator,
  // which the next call overwrites; the last one, at index 16, ends the string.
  for (int i = 0; i < 8; ++i) std::snprintf(wwidText + 2 * i, 3, "%.2x", bytes[i]);
}

// Works on active volumes only: an inactive one ends with TL_ERR_WRONG_STATE from the page 0 read.
// The output is filled last, so a failure leaves it as the caller passed it.
template <typename Copy>
TL_STATUS GetLDProperties(uint32_t ctrlId, uint16_t targetId, VX_LD_PROP *prop, char *wwidText) {
  TL_STATUS status = TL_SUCCESS;
  const uint16_t handle = handleOf<Copy>(ctrlId, targetId, &status);
  if (status != TL_SUCCESS) return status;
  std::vector<uint8_t> page0;
  status = GetActiveRaidVolumePage0<Copy>(ctrlId, handle, &page0);
  if (status != TL_SUCCESS) return status;
  MPI_RAID_VOLUME_PAGE1 page1 = {};
  status = GetVolumePage1<Copy>(ctrlId, handle, &page1);
  if (status != TL_SUCCESS) return status;
  fillProperties<Copy>(ctrlId, targetId, volumeHead(page0), page1, prop, wwidText);
  return TL_SUCCESS;
}

// Returns 2 when protection information applies to the volume and 0 otherwise. A page, drive or
// check that fails counts as 0, so the volume's info is still delivered without this detail.
template <typename Copy> uint8_t protectionInformation(uint32_t ctrlId, const MPI_RAID_VOLUME_PAGE0 &p,
                                                     const std::vector<uint8_t> &page0) {
  std::vector<uint8_t> man10;
  if (ReadPage<Copy>(Page::Man10, ctrlId, &man10) != TL_SUCCESS) return 0;
  const MPI_MANUFACTURING_PAGE10 m = pageAs<MPI_MANUFACTURING_PAGE10>(man10);
  // The controller must offer the feature before the volume is looked at, which spares the
  // compatibility request on controllers without it.
  if (m.valid == 0 || (m.oemFlags & kMpiMan10PiCapable) == 0) return 0;
  // An enabled and active volume is required before its handle is used for the compatibility
  // request.
  if ((p.volumeStatusFlags & kMpiRaidVolFlagEnabled) == 0 || (p.volumeStatusFlags & kMpiRaidVolFlagInactive) != 0) {
    TLDebugLog<Copy>(kLogInfo, "GetLDInfoFunc: LD is Inactive Defaulting to Type None");
    return 0;
  }
  // The first member stands for the volume: it is checked as a candidate against the volume's own
  // handle.
  const std::vector<uint8_t> members = volumeMembers(page0);
  if (members.empty()) return 0;
  const PdEntry<Copy> *drive = GetPdInfoByPhysDiskNum<Copy>(pdCacheOf<Copy>(ctrlId), members[0], false);
  if (drive == nullptr) return 0;
  TL_RAID_COMPATIBILITY_S result;
  if (RaidCompatibilityCheck<Copy>(ctrlId, p.devHandle, drive->deviceHandle, kMpiRaidCompatibilityCandidateVolume,
                                   &result) != TL_SUCCESS) {
    return 0;
  }
  // The whole mask must be present; a reply with just some of its bits gives 0.
  return (result.oem & kMpiRaidCompatibilityPiBits) == kMpiRaidCompatibilityPiBits ? 2 : 0;
}

// Builds the operation mask from the volume list and page 0. A caller that already holds the list
// passes it in, and a null list makes the function read its own. The bits are written step by
// step, so a late failure can return an error with the present bit already set.
template <typename Copy>
TL_STATUS GetLDAllowedOperation(uint32_t ctrlId, uint16_t targetId, uint32_t *bits, const VX_LD_LIST *given) {
  *bits = 0;
  VX_LD_LIST own;
  const VX_LD_LIST *list = given;
  if (list == nullptr) {
    const TL_STATUS status = GetLDListFunc<Copy>(ctrlId, &own);
    if (status != TL_SUCCESS) return status;
    list = &own;
  }
  // The count is bounded by the table size because the list may come from the caller.
  for (uint32_t i = 0; i < std::min<uint32_t>(list->count, kVxLdListMaxEntries); ++i) {
    uint32_t id = 0;
    std::memcpy(&id, &list->ld[i].ld_ref, sizeof id);
    // Compares the full 32-bit reference, not just the target byte, with the requested id.
    if (id == targetId) *bits |= TL_LD_ALLOWED_PRESENT;
  }
  TL_STATUS status = TL_SUCCESS;
  const uint16_t handle = handleOf<Copy>(ctrlId, targetId, &status);
  if (status != TL_SUCCESS) return status;
  std::vector<uint8_t> page0;
  status = GetActiveRaidVolumePage0<Copy>(ctrlId, handle, &page0);
  if (status != TL_SUCCESS) return status;
  const MPI_RAID_VOLUME_PAGE0 p = volumeHead(page0);
  if (IsCcAllowed<Copy>(p, ctrlId)) *bits |= TL_LD_ALLOWED_CC;
  // Running and allowed exclude each other, since IsCcAllowed refuses a volume whose check is in
  // progress.
  if ((p.volumeStatusFlags & kMpiRaidVolFlagConsistencyCheck) != 0) *bits |= TL_LD_ALLOWED_CC_RUNNING;
  if (IsReconAllowed(p)) *bits |= TL_LD_ALLOWED_RECON;
  return TL_SUCCESS;
}

// Starts or stops the locate signal on the member drives one by one. A drive that fails is logged
// and the loop goes on, so one bad drive does not keep the others from being handled.
template <typename Copy> TL_STATUS locateVolume(uint32_t ctrlId, uint16_t targetId, bool stop) {
  std::vector<uint16_t> devices;
  TL_STATUS status = GetPDInLDFunc<Copy>(ctrlId, targetId, &devices);
  // GetPDInLDFunc reports an empty drive list as TL_ERR_INVALID_PARAM. That code is let through to
  // the check after the loop, where a start becomes TL_ERR_PD_NOT_IN_LD and a stop succeeds.
  if (status != TL_SUCCESS && status != TL_ERR_INVALID_PARAM) return status;
  bool any = false;
  status = TL_SUCCESS;
  for (uint16_t d : devices) {
    // Ids from TL_INVALID_DEVICE_ID upwards are placeholders for absent drives and do not count as
    // members.
    if (d >= TL_INVALID_DEVICE_ID) continue;
    any = true;
    const TL_STATUS one = LocatePD<Copy>(ctrlId, d, stop);
    if (one != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "%s: LocatePD failed for deviceId %d rval 0x%x\n",
                       stop ? "StopLocateLD" : "StartLocateLD", d, one);
    }
    if (!stop) status = one;
  }
  if (!any && !stop) {
    TLDebugLog<Copy>(kLogError, "StartLocateLD: Locate LD failed. No Pds in volume ");
    return TL_ERR_PD_NOT_IN_LD;
  }
  // Stopping is best effort: drive failures are logged but not returned.
  return stop ? TL_SUCCESS : status;
}

// Shared by the start and stop commands: code says start or stop, word says which function of the
// volume is meant.
template <typename Copy> TL_STATUS raidFunction(uint32_t ctrlId, uint16_t targetId, uint8_t code, uint32_t word) {
  TL_STATUS status = TL_SUCCESS;
  const uint16_t handle = handleOf<Copy>(ctrlId, targetId, &status);
  if (status != TL_SUCCESS) return status;
  return SimpleRaidAction<Copy>(ctrlId, code, handle, 0, word);
}

// Checks from the outside in: the controller must support expansion, the requested operation must
// be 0, and the volume itself must permit it. Byte 0 of the input is the target id and byte 4 the
// operation.
template <typename Copy> TL_STATUS StartRecon(uint32_t ctrlId, const uint8_t *input) {
  VX_CTRL_INFO *info = new (std::nothrow) VX_CTRL_INFO;
  if (info == nullptr) return TL_ERR_MEMORY_ALLOC_FAILED;
  TL_STATUS status = GetCtrlInfoFunc<Copy>(ctrlId, info);
  uint32_t ops = 0;
  std::memcpy(&ops, reinterpret_cast<const uint8_t *>(info) + kCtrlInfoOpsOffset, sizeof ops);
  // Freed before the status is examined so that both the failure and the normal path release it.
  // The word copied out is used only if the query succeeded.
  delete info;
  if (status != TL_SUCCESS) return status;
  if ((ops & kOceSupportedBit) == 0) {
    TLDebugLog<Copy>(kLogError, "OCE is not allowed on the controller\n");
    return TL_ERR_INVALID_PARAM;
  }
  if (input[4] != 0) {
    TLDebugLog<Copy>(kLogError, "StartRecon: operation specified is invalid %d\n", input[4]);
    return TL_ERR_INVALID_PARAM;
  }
  const uint16_t handle = handleOf<Copy>(ctrlId, input[0], &status);
  if (status != TL_SUCCESS) return status;
  std::vector<uint8_t> page0;
  status = GetActiveRaidVolumePage0<Copy>(ctrlId, handle, &page0);
  if (status != TL_SUCCESS) return status;
  if (!IsReconAllowed(volumeHead(page0))) return TL_ERR_INVALID_PARAM;
  return SimpleRaidAction<Copy>(ctrlId, kMpiRaidActionStartRaidFunction, handle, 0, kMpiRaidFunctionOce);
}

// Changes the write cache first and the name second, as two separate requests. If the cache
// request fails the name is not sent; if the name request fails the cache change is not taken
// back.
template <typename Copy> TL_STATUS SetLDPropertiesFunc(uint32_t ctrlId, uint16_t targetId, const VX_LD_PROP &prop) {
  TL_STATUS status = TL_SUCCESS;
  const uint16_t handle = handleOf<Copy>(ctrlId, targetId, &status);
  if (status != TL_SUCCESS) return status;
  // Other policy values, 0 among them, leave the write cache as it is.
  if (prop.disk_cache_policy == 1 || prop.disk_cache_policy == 2) {
    status = SimpleRaidAction<Copy>(ctrlId, kMpiRaidActionChangeVolWriteCache, handle, 0,
                                    prop.disk_cache_policy == 1 ? kMpiRaidWriteCacheEnable : kMpiRaidWriteCacheDisable);
    if (status != TL_SUCCESS) return status;
  }
  // The extra byte guarantees a terminator when the name fills its field. It relies on the name in
  // VX_LD_PROP being at most 16 bytes.
  char name[17] = {};
  std::memcpy(name, prop.name, sizeof prop.name);
  TL_RAID_ACTION_S action;
  action.ctrlId = ctrlId;
  action.data = name;
  // The terminator is sent too: "data" goes out as 5 bytes, and an empty name as 1.
  action.dataLength = static_cast<uint32_t>(std::strlen(name) + 1);
  action.direction = 1;
  action.request.action = kMpiRaidActionSetVolumeName;
  action.request.volDevHandle = handle;
  return RaidActionRequest<Copy>(&action);
}

// Tests the size before the pointer, so a request that fails both gets TL_ERR_INCORRECT_DATA_SIZE.
// GetLDListCmd and GetAllLDsAllowedOperation test in the opposite order; merging them would change
// the returned code.
bool wants(const TL_LIB_CMD_PARAM_S *plcp, uint32_t size, TL_STATUS *status) {
  if (plcp->dataSize < size) {
    *status = TL_ERR_INCORRECT_DATA_SIZE;
    return false;
  }
  if (plcp->pData == nullptr) {
    *status = TL_ERR_NULL_DATA_PTR;
    return false;
  }
  return true;
}

} // namespace

// The mapping's status is dropped. The target starts at 0xFFFF, so that value is the answer when
// the mapping stores nothing.
template <typename Copy> uint16_t volumeTargetOf(uint32_t ctrlId, uint16_t handle) {
  uint32_t bus = 0, target = 0xFFFF;
  mapDevHandleToBusTarget<Copy>(ctrlId, &bus, &target, handle, true);
  return static_cast<uint16_t>(target);
}

// The reverse of volumeTargetOf, on bus 0. A result of 0 is what remains when the mapping stores
// no handle.
template <typename Copy> uint16_t volumeHandleOf(uint32_t ctrlId, uint16_t targetId) {
  uint16_t handle = 0;
  mapBusTargetToDevHandle<Copy>(ctrlId, 0, targetId, &handle, true);
  return handle;
}

// Turns the raw configuration page into a list of elements of all types; callers filter by the
// type bits in elementFlags. A page too short for its header gives an empty list.
std::vector<MPI_RAIDCONFIG0_ELEMENT> configElements(const std::vector<uint8_t> &page) {
  std::vector<MPI_RAIDCONFIG0_ELEMENT> list;
  if (page.size() < offsetof(MPI_RAID_CONFIG_PAGE0, configElement)) return list;
  const size_t first = offsetof(MPI_RAID_CONFIG_PAGE0, configElement);
  // The element count comes from the page itself, so it is limited to what the bytes can hold. If
  // it says 5 but only 3 whole elements follow the header, 3 are returned.
  const size_t n = std::min<size_t>(page[offsetof(MPI_RAID_CONFIG_PAGE0, numElements)],
                                    (page.size() - first) / sizeof(MPI_RAIDCONFIG0_ELEMENT));
  for (size_t i = 0; i < n; ++i) {
    MPI_RAIDCONFIG0_ELEMENT e;
    // Copied rather than cast, as the byte buffer gives no alignment guarantee for the structure.
    std::memcpy(&e, &page[first + i * sizeof e], sizeof e);
    list.push_back(e);
  }
  return list;
}

// Lists the physical disk numbers of a volume's members in page order. These are not device
// handles; protectionInformation looks them up in the drive cache.
std::vector<uint8_t> volumeMembers(const std::vector<uint8_t> &page) {
  std::vector<uint8_t> list;
  const size_t first = offsetof(MPI_RAID_VOLUME_PAGE0, physDisk);
  if (page.size() < first) return list;
  // Limited in the same way as in configElements, so a count larger than the page never reads past
  // its end.
  const size_t n = std::min<size_t>(page[offsetof(MPI_RAID_VOLUME_PAGE0, numPhysDisks)],
                                    (page.size() - first) / sizeof(MPI_RAIDVOL0_PHYS_DISK));
  // The number sits at byte 2 of a member entry.
  for (size_t i = 0; i < n; ++i) list.push_back(page[first + i * sizeof(MPI_RAIDVOL0_PHYS_DISK) + 2]);
  return list;
}

// Missing and failed both become offline. Any state not listed leaves *ldState untouched, so
// callers must set it beforehand; here they do so by zeroing the whole record.
void MapVolumeStateToLdState(uint8_t volumeState, uint8_t *ldState) {
  switch (volumeState) {
  case kMpiRaidVolStateMissing:
  case kMpiRaidVolStateFailed: *ldState = VX_LD_STATE_OFFLINE; break;
  case kMpiRaidVolStateDegraded: *ldState = VX_LD_STATE_DEGRADED; break;
  case kMpiRaidVolStateOptimal: *ldState = VX_LD_STATE_OPTIMAL; break;
  default: break;
  }
}

// Combines the firmware state with the reason for being offline and the state known so far. An
// offline drive counts as failed if it is missing, failed, or was asked to fail; for other reasons
// it is just offline.
uint8_t MapPhysDiskStateToPdState(uint8_t physDiskState, uint8_t offlineReason, uint8_t current) {
  const bool failedReason = offlineReason == kMpiRaidPdOfflineMissing || offlineReason == kMpiRaidPdOfflineFailed ||
                            offlineReason == kMpiRaidPdOfflineRequestedFailed;
  switch (physDiskState) {
  case kMpiRaidPdStateNotCompatible: return VX_PD_STATE_FAILED;
  case kMpiRaidPdStateOffline: return failedReason ? VX_PD_STATE_FAILED : VX_PD_STATE_OFFLINE;
  case kMpiRaidPdStateOnline:
  case kMpiRaidPdStateOptimal: return VX_PD_STATE_ONLINE;
  case kMpiRaidPdStateHotSpare: return VX_PD_STATE_HOT_SPARE;
  // A degraded member is shown as rebuilding, the same as one whose rebuild is under way.
  case kMpiRaidPdStateDegraded:
  case kMpiRaidPdStateRebuilding: return VX_PD_STATE_REBUILD;
  // An unknown firmware state keeps the current one, except that an offline drive with a failure
  // reason is raised to failed.
  default: return current == VX_PD_STATE_OFFLINE && failedReason ? static_cast<uint8_t>(VX_PD_STATE_FAILED) : current;
  }
}

// Relies on the firmware's own flag in page 0 instead of working out the conditions for expansion
// here.
bool IsReconAllowed(const MPI_RAID_VOLUME_PAGE0 &page) {
  return (page.volumeStatusFlags & kMpiRaidVolFlagOceAllowed) != 0;
}

// Scales the finished share to 0..65535, rounding down. With 1000 blocks in total and 250
// remaining, 750 * 65535 / 1000 gives 49151; with none remaining the result is 65535.
uint16_t indicatorProgress(const MPI_RAID_ACTION_REPLY &reply) {
  // A total of zero would divide by zero, and a remainder above the total would wrap in the
  // unsigned subtraction. Both count as no progress.
  if (reply.totalBlocks == 0 || reply.blocksRemaining > reply.totalBlocks) return 0;
  // The product needs more than 64 bits once the finished blocks go beyond about 2^48, hence the
  // 128-bit type.
  const unsigned __int128 done = static_cast<unsigned __int128>(reply.totalBlocks - reply.blocksRemaining) * 65535u;
  return static_cast<uint16_t>(done / reply.totalBlocks);
}

// Asks the firmware whether the candidate drive fits the source volume or drive; flags tell it how
// to read the pair. The two handles travel as data, and the answer comes back inside the reply
// frame.
template <typename Copy>
TL_STATUS RaidCompatibilityCheck(uint32_t ctrlId, uint16_t source, uint16_t candidate, uint32_t flags,
                                 TL_RAID_COMPATIBILITY_S *result) {
  *result = TL_RAID_COMPATIBILITY_S();
  MPI_RAID_COMPATIBILITY_INPUT input = {};
  input.sourceDevHandle = source;
  input.candidateDevHandle = candidate;
  input.flags = flags;
  TL_RAID_ACTION_S action;
  action.ctrlId = ctrlId;
  action.data = &input;
  action.dataLength = sizeof input;
  action.direction = 1;
  action.request.action = kMpiRaidActionCompatibilityCheck;
  const TL_STATUS status = RaidActionRequest<Copy>(&action);
  if (status != TL_SUCCESS) return status;
  // The answer overlays the generic RAID action reply, so it is picked out by byte offsets.
  const auto *reply = reinterpret_cast<const uint8_t *>(&action.reply);
  std::memcpy(&result->generic, reply + kMpiRaidCompatibilityGenericAt, sizeof result->generic);
  result->oem = reply[kMpiRaidCompatibilityOemAt];
  return TL_SUCCESS;
}

// The single path by which this code sends RAID actions. It works on a copy of the request and on
// its own data buffer. A transport failure returns before action->reply or the caller's data is
// touched; a failure reported by the firmware returns after both have been filled in.
template <typename Copy> TL_STATUS RaidActionRequest(TL_RAID_ACTION_S *action) {
  MPI_RAID_ACTION_REQUEST request = action->request;
  request.function = MPI_FUNCTION_RAID_ACTION;
  request.vp_id = 0;
  request.vf_id = 0;
  std::vector<uint8_t> data;
  try {
    data.assign(action->dataLength, 0);
  } catch (const std::bad_alloc &) {
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  // With direction 1 the data goes to the controller. A null pointer with a nonzero length sends
  // zeros.
  if (action->direction == 1 && action->dataLength > 0 && action->data != nullptr) {
    std::memcpy(data.data(), action->data, action->dataLength);
  }
  // Larger than the reply structure, so a longer frame has room; only the structure's size is
  // copied out afterwards.
  uint8_t reply[256] = {};
  MpiBytes in;
  MpiRoom out;
  MpiOptions options;
  if (action->direction == 1) {
    options.direction = kMpiDirWrite;
    in = {data.empty() ? nullptr : data.data(), action->dataLength};
  } else {
    options.direction = kMpiDirRead;
    out = {data.empty() ? nullptr : data.data(), action->dataLength};
  }
  const TL_STATUS status = mpiExchange<Copy>(action->ctrlId, request, &reply, in, out, options);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "RaidActionRequest: SendMpiIoctl failed rval 0x%x\n", status);
    return status;
  }
  std::memcpy(&action->reply, reply, sizeof action->reply);
  if (action->direction == 0 && action->dataLength > 0 && action->data != nullptr) {
    std::memcpy(action->data, data.data(), action->dataLength);
  }
  // The mask removes the bits that are not part of the status code before the comparison.
  const uint16_t iocStatus = action->reply.iocStatus & kIocStatusMask;
  if (iocStatus != MPI_IOCSTATUS_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "RaidActionRequest: action 0x%x failed, IOCStatus 0x%x\n", request.action, iocStatus);
    // The firmware status is carried inside the returned code so that callers can recognise one.
    // GetRaidConfigPage compares with | where + is used here, which agrees as long as the base
    // shares no bits with the status.
    return TL_ERR_IOC_STATUS_BASE + iocStatus;
  }
  return TL_SUCCESS;
}

// For actions whose only argument is the data word. Data, length and direction stay at the
// defaults of TL_RAID_ACTION_S.
template <typename Copy>
TL_STATUS SimpleRaidAction(uint32_t ctrlId, uint8_t code, uint16_t volHandle, uint8_t physDiskNum, uint32_t dataWord,
                           MPI_RAID_ACTION_REPLY *reply) {
  TL_RAID_ACTION_S action;
  action.ctrlId = ctrlId;
  action.request.action = code;
  action.request.volDevHandle = volHandle;
  action.request.physDiskNum = physDiskNum;
  action.request.actionDataWord = dataWord;
  const TL_STATUS status = RaidActionRequest<Copy>(&action);
  // Copied even on failure, so the reply means something only together with the status.
  if (reply != nullptr) *reply = action.reply;
  return status;
}

// The address selects the configuration, such as the active one. "No configuration" is turned into
// success with an empty page, so callers need not treat a controller without volumes as an error.
template <typename Copy>
TL_STATUS GetRaidConfigPage(uint32_t ctrlId, uint32_t address, std::vector<uint8_t> *page) {
  // Filled before the first exit. As readRaidPage writes only on success, the caller holds a
  // zeroed page after any failure.
  page->assign(kConfigPage0Length, 0);
  if (IsCtrlIT<Copy>(ctrlId)) return TL_ERR_INVALID_CONFIG_PAGE;
  const TL_STATUS status =
      readRaidPage<Copy>(ctrlId, kMpiPageTypeExtended, 0, kMpiExtPageTypeRaidConfig, address, kConfigPage0Length, page);
  if (status == (TL_ERR_IOC_STATUS_BASE | MPI_IOCSTATUS_CONFIG_INVALID_PAGE)) {
    page->assign(kConfigPage0Length, 0); // no configuration: an empty page
    return TL_SUCCESS;
  }
  return status;
}

// Takes a complete page address and accepts volumes in any state. Callers that need an active or
// inactive one use the two functions below, which test the flag after this read.
template <typename Copy>
TL_STATUS GetVolumePage0(uint32_t ctrlId, uint32_t address, std::vector<uint8_t> *page) {
  if (IsCtrlIT<Copy>(ctrlId)) return TL_ERR_INVALID_CONFIG_PAGE;
  return readRaidPage<Copy>(ctrlId, kMpiPageTypeRaidVolume, 0, 0, address, kVolumePage0Length, page);
}

template <typename Copy>
TL_STATUS GetActiveRaidVolumePage0(uint32_t ctrlId, uint16_t handle, std::vector<uint8_t> *page) {
  const TL_STATUS status = GetVolumePage0<Copy>(ctrlId, kMpiPgadRaidVolumeHandle | handle, page);
  if (status != TL_SUCCESS) return status;
  // The page has already been stored by now, so *page is filled even though TL_ERR_WRONG_STATE is
  // returned.
  if ((volumeHead(*page).volumeStatusFlags & kMpiRaidVolFlagInactive) != 0) return TL_ERR_WRONG_STATE;
  return TL_SUCCESS;
}

// The counterpart of GetActiveRaidVolumePage0 with the test reversed: an active volume gives
// TL_ERR_WRONG_STATE.
template <typename Copy>
TL_STATUS GetInactiveRaidVolumePage0(uint32_t ctrlId, uint16_t handle, std::vector<uint8_t> *page) {
  const TL_STATUS status = GetVolumePage0<Copy>(ctrlId, kMpiPgadRaidVolumeHandle | handle, page);
  if (status != TL_SUCCESS) return status;
  if ((volumeHead(*page).volumeStatusFlags & kMpiRaidVolFlagInactive) == 0) return TL_ERR_WRONG_STATE;
  return TL_SUCCESS;
}

// Supplies the name and WWID that page 0 lacks. *page is written only on success, so a zeroed
// structure stays zeroed on failure.
template <typename Copy>
TL_STATUS GetVolumePage1(uint32_t ctrlId, uint16_t handle, MPI_RAID_VOLUME_PAGE1 *page) {
  if (IsCtrlIT<Copy>(ctrlId)) return TL_ERR_INVALID_CONFIG_PAGE;
  std::vector<uint8_t> raw;
  const TL_STATUS status = readRaidPage<Copy>(ctrlId, kMpiPageTypeRaidVolume, 1, 0, kMpiPgadRaidVolumeHandle | handle,
                                              sizeof(MPI_RAID_VOLUME_PAGE1), &raw);
  if (status != TL_SUCCESS) return status;
  *page = pageAs<MPI_RAID_VOLUME_PAGE1>(raw);
  return TL_SUCCESS;
}

template <typename Copy>
TL_STATUS GetPhysDiskPage0(uint32_t ctrlId, uint8_t number, uint16_t handle, MPI_RAID_PHYS_DISK_PAGE0 *page) {
  if (IsCtrlIT<Copy>(ctrlId)) return TL_ERR_INVALID_CONFIG_PAGE;
  // Number 255 means "not known by number", and the handle is used instead. For numbers 0 to 254
  // the handle is ignored.
  const uint32_t address = number < 255 ? kMpiPgadPhysDiskNumber | number : kMpiPgadPhysDiskHandle | handle;
  std::vector<uint8_t> raw;
  const TL_STATUS status = readRaidPage<Copy>(ctrlId, kMpiPageTypeRaidPhysDisk, 0, 0, address,
                                              sizeof(MPI_RAID_PHYS_DISK_PAGE0), &raw);
  if (status != TL_SUCCESS) return status;
  *page = pageAs<MPI_RAID_PHYS_DISK_PAGE0>(raw);
  return TL_SUCCESS;
}

// Hands back raw bytes instead of a structure, because the page can be longer than
// MPI_RAID_PHYS_DISK_PAGE1; it is never shorter, thanks to the padding in readRaidPage.
template <typename Copy>
TL_STATUS GetPhysDiskPage1(uint32_t ctrlId, uint8_t number, std::vector<uint8_t> *page) {
  if (IsCtrlIT<Copy>(ctrlId)) return TL_ERR_INVALID_CONFIG_PAGE;
  return readRaidPage<Copy>(ctrlId, kMpiPageTypeRaidPhysDisk, 1, 0, kMpiPgadPhysDiskNumber | number,
                            sizeof(MPI_RAID_PHYS_DISK_PAGE1), page);
}

// Only an optimal, redundant volume with no expansion or background init under way may be checked,
// and only while no other volume is being checked. It rereads the configuration and page 0 of the
// volumes in it, so calling it for every volume costs page reads that grow with the square of
// their number.
template <typename Copy> bool IsCcAllowed(const MPI_RAID_VOLUME_PAGE0 &page, uint32_t ctrlId) {
  if ((page.volumeStatusFlags & kMpiRaidVolFlagConsistencyCheck) != 0) {
    TLDebugLog<Copy>(kLogInfo, "GetLDAllowedOperation: CC already in progress\n");
    return false;
  }
  std::vector<uint8_t> config;
  // When in doubt the answer is no: an unreadable configuration refuses the check.
  if (GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigActive, &config) != TL_SUCCESS) return false;
  for (const MPI_RAIDCONFIG0_ELEMENT &e : configElements(config)) {
    if ((e.elementFlags & kMpiRaidConfigElementTypeMask) != kMpiRaidConfigElementVolume) continue;
    std::vector<uint8_t> other;
    // This read also fails for an inactive volume, so one inactive or unreadable volume in the
    // active configuration withholds the check from all the others.
    if (GetActiveRaidVolumePage0<Copy>(ctrlId, e.volDevHandle, &other) != TL_SUCCESS) return false;
    if ((volumeHead(other).volumeStatusFlags & kMpiRaidVolFlagConsistencyCheck) != 0) {
      TLDebugLog<Copy>(kLogInfo, "IsCcAllowed: CC already in progress\n");
      return false;
    }
  }
  if (page.volumeType == kMpiRaidVolTypeRaid0) {
    TLDebugLog<Copy>(kLogInfo, "GetLDAllowedOperation: PRL is raid 0\n");
    return false;
  }
  if (page.volumeState != kMpiRaidVolStateOptimal) return false;
  if ((page.volumeStatusFlags & kMpiRaidVolFlagCapacityExpansion) != 0) {
    TLDebugLog<Copy>(kLogInfo, "GetLDAllowedOperation: Recon in progress \n");
    return false;
  }
  if ((page.volumeStatusFlags & kMpiRaidVolFlagBackgroundInit) != 0) {
    TLDebugLog<Copy>(kLogInfo, "GetLDAllowedOperation: BGI in progress\n");
    return false;
  }
  return true;
}

// Builds the list from the active configuration. A volume whose page 0 cannot be read is logged
// and left out, so the list may hold fewer volumes than the configuration while the call succeeds.
template <typename Copy> TL_STATUS GetLDListFunc(uint32_t ctrlId, VX_LD_LIST *list) {
  std::memset(list, 0, sizeof *list);
  MPI_IOC_PAGE6 p6;
  TL_STATUS status = ReadIocPage6<Copy>(ctrlId, &p6);
  if (status != TL_SUCCESS) return status;
  // A controller that supports no volumes returns an empty list without asking for a configuration
  // page.
  if (p6.maxVolumes == 0) return TL_SUCCESS;
  std::vector<uint8_t> config;
  status = GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigActive, &config);
  if (status != TL_SUCCESS) {
    // A configuration that cannot be read is no empty list: the caller gets the failure.
    TLDebugLog<Copy>(kLogError, "GetLDListFunc: GetRaidConfigPage failed rval 0x%x\n", status);
    return status;
  }
  for (const MPI_RAIDCONFIG0_ELEMENT &e : configElements(config)) {
    if ((e.elementFlags & kMpiRaidConfigElementTypeMask) != kMpiRaidConfigElementVolume) continue;
    // Volumes beyond the table's capacity are dropped silently.
    if (list->count >= kVxLdListMaxEntries) break;
    std::vector<uint8_t> page0;
    status = GetVolumePage0<Copy>(ctrlId, kMpiPgadRaidVolumeHandle | e.volDevHandle, &page0);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "GetLDListFunc: GetVolumePage0 failed for handle 0x%x rval 0x%x\n",
                       e.volDevHandle, status);
      continue;
    }
    const MPI_RAID_VOLUME_PAGE0 p = volumeHead(page0);
    // The count rises only at the end of the loop body, so a skipped volume leaves no gap in the
    // table.
    VX_LD_LIST_ENTRY &entry = list->ld[list->count];
    const uint32_t target = volumeTargetOf<Copy>(ctrlId, e.volDevHandle);
    std::memcpy(&entry.ld_ref, &target, sizeof target);
    MapVolumeStateToLdState(p.volumeState, &entry.state);
    // maxLba is the last address, not a count: 999 means 1000 blocks. Zero is kept as "no size"
    // and not turned into 1.
    entry.size = p.maxLba == 0 ? 0 : p.maxLba + 1;
    ++list->count;
  }
  return TL_SUCCESS;
}

// Fills the record from a page 0 that the caller has already read, plus page 1, the protection
// check and the progress query. index becomes the array reference of the single span.
template <typename Copy>
TL_STATUS GetLDInfoFunc(uint32_t ctrlId, uint16_t targetId, uint16_t index, const std::vector<uint8_t> &page0,
                        VX_LD_INFO *info) {
  std::memset(info, 0, sizeof *info);
  const MPI_RAID_VOLUME_PAGE0 p = volumeHead(page0);
  char wwid[17] = {};
  MPI_RAID_VOLUME_PAGE1 page1 = {};
  TL_STATUS status = GetVolumePage1<Copy>(ctrlId, p.devHandle, &page1);
  if (status == TL_SUCCESS) {
    fillProperties<Copy>(ctrlId, targetId, p, page1, &info->properties, wwid);
    // The volume was found by its handle, so the present bit is set without consulting the list.
    // The other bits follow the same rules as in GetLDAllowedOperation.
    uint32_t allowed = TL_LD_ALLOWED_PRESENT;
    if (IsCcAllowed<Copy>(p, ctrlId)) allowed |= TL_LD_ALLOWED_CC;
    if ((p.volumeStatusFlags & kMpiRaidVolFlagConsistencyCheck) != 0) allowed |= TL_LD_ALLOWED_CC_RUNNING;
    if (IsReconAllowed(p)) allowed |= TL_LD_ALLOWED_RECON;
    // Written by byte offset into the record, as are the protection and progress values further
    // down.
    std::memcpy(reinterpret_cast<uint8_t *>(info) + TL_LD_INFO_ALLOWED_OFFSET, &allowed, sizeof allowed);
    const uint64_t size = p.maxLba == 0 ? 0 : p.maxLba + 1;
    // A volume without size or members gets no geometry, yet its protection and progress values
    // are still filled in.
    if (size != 0 && p.numPhysDisks != 0) {
      // An unsupported type ends the call here, after the properties and allowed bits but before
      // geometry, protection and progress.
      if (p.volumeType != kMpiRaidVolTypeRaid0 && p.volumeType != kMpiRaidVolTypeRaid1E &&
          p.volumeType != kMpiRaidVolTypeRaid1) {
        TLDebugLog<Copy>(kLogError, "GetLDInfoFunc: Invalid RAID Vol Type: %d", p.volumeType);
        return TL_ERR_RAID_LEVEL;
      }
      info->size = size;
      info->span[0].start_block = 0;
      uint64_t perDrive = 0;
      // RAID 1 and RAID 1E share the RAID 1 calculation. perDrive starts at 0, which remains if
      // the helper stores nothing.
      raid_geometry::perDriveBlocks(p.volumeType == kMpiRaidVolTypeRaid0 ? VX_PRL_RAID0 : VX_PRL_RAID1,
                                    p.numPhysDisks, size, &perDrive);
      info->span[0].num_blocks = perDrive;
      info->span[0].array_ref = index;
      // Takes the 16 digits without their terminator.
      std::memcpy(info->vpd_page83, wwid, 16);
      info->parameters.prl = p.volumeType == kMpiRaidVolTypeRaid0   ? VX_PRL_RAID0
                             : p.volumeType == kMpiRaidVolTypeRaid1 ? VX_PRL_RAID1
                                                                    : VX_PRL_RAID1E;
      // The qualifier is 1 only for RAID 1E without adjacent mirroring; it separates the two RAID
      // 1E layouts.
      info->parameters.rlq = p.volumeType == kMpiRaidVolTypeRaid1E &&
                                     (p.volumeStatusFlags & kMpiRaidVolFlagAdjacentMirror) == 0
                                 ? 1
                                 : 0;
      info->parameters.srl = 0;
      info->parameters.strip_size = kStripCode;
      info->parameters.num_drives = p.numPhysDisks;
      info->parameters.span_depth = 1;
      MapVolumeStateToLdState(p.volumeState, &info->parameters.state);
      info->parameters.init_state = 0;
    }
    reinterpret_cast<uint8_t *>(info)[TL_LD_INFO_PI_OFFSET] = protectionInformation<Copy>(ctrlId, p, page0);
  }
  VX_LD_PROGRESS progress;
  status = FillLdProgressInfo<Copy>(ctrlId, p.devHandle, &progress);
  // On failure the progress is all zero, so the copy stores a clean idle record before the status
  // is returned.
  std::memcpy(reinterpret_cast<uint8_t *>(info) + TL_LD_INFO_PROGRESS_OFFSET, &progress, sizeof progress);
  return status;
}

// Resolves target to handle to configuration index, then reads page 0 and leaves the rest to
// GetLDInfoFunc. The record is zeroed first, so it holds zeros after an early failure.
template <typename Copy> TL_STATUS GetLDInfo(uint32_t ctrlId, uint16_t targetId, VX_LD_INFO *info) {
  std::memset(info, 0, sizeof *info);
  TL_STATUS status = TL_SUCCESS;
  const uint16_t handle = handleOf<Copy>(ctrlId, targetId, &status);
  if (status != TL_SUCCESS) return status;
  uint16_t index = 0;
  if (!volumeIndex<Copy>(ctrlId, handle, &index)) {
    // A handle the configuration does not hold is no volume (not the last one's index).
    std::vector<uint8_t> page0;
    // This extra read only refines the error: an existing but inactive volume gives
    // TL_ERR_WRONG_STATE, anything else TL_ERR_INVALID_PARAM.
    status = GetVolumePage0<Copy>(ctrlId, kMpiPgadRaidVolumeHandle | handle, &page0);
    if (status == TL_SUCCESS && (volumeHead(page0).volumeStatusFlags & kMpiRaidVolFlagInactive) != 0) {
      return TL_ERR_WRONG_STATE;
    }
    return TL_ERR_INVALID_PARAM;
  }
  std::vector<uint8_t> page0;
  status = GetActiveRaidVolumePage0<Copy>(ctrlId, handle, &page0);
  if (status != TL_SUCCESS) return status;
  return GetLDInfoFunc<Copy>(ctrlId, targetId, index, page0, info);
}

// The target ids of the volumes whose spans use an array.
std::vector<uint16_t> volumesOfArray(const TL_IR3_CONFIG_S &config, uint16_t ref) {
  std::vector<uint16_t> targets;
  for (const VX_LD_CONFIG &ld : config.volumes) {
    // span_depth is bounded by the size of the span table before it is used as a limit.
    for (size_t s = 0; s < std::min<size_t>(ld.parameters.span_depth, kVxLdMaxSpans); ++s) {
      if (ld.span[s].array_ref == ref) {
        targets.push_back(ld.properties.ld_ref.target_id);
        // One matching span is enough; stopping here keeps a volume from being listed once per
        // span.
        break;
      }
    }
  }
  return targets;
}

// Finds the array that holds the drive and returns the volumes built on it. The first match
// decides. A drive in no array, such as an unused one, gives success with an empty list.
template <typename Copy> TL_STATUS GetLDofPD(uint32_t ctrlId, uint16_t deviceId, std::vector<uint16_t> *targets) {
  targets->clear();
  TL_IR3_CONFIG_S config;
  const TL_STATUS status = ReadActiveConfig<Copy>(ctrlId, &config);
  if (status != TL_SUCCESS) return status;
  for (const VX_ARRAY &array : config.arrays) {
    for (size_t d = 0; d < std::min<size_t>(array.num_drives, kVxArrayMaxDrives); ++d) {
      if (array.pd[d].device_id == deviceId) {
        *targets = volumesOfArray(config, array.array_ref);
        return TL_SUCCESS;
      }
    }
  }
  return TL_SUCCESS;
}

// Follows volume to spans to arrays to drives in the active configuration. An unknown volume and a
// volume without drives both end as TL_ERR_INVALID_PARAM, which locateVolume depends on.
template <typename Copy> TL_STATUS GetPDInLDFunc(uint32_t ctrlId, uint16_t targetId, std::vector<uint16_t> *devices) {
  devices->clear();
  TL_IR3_CONFIG_S config;
  const TL_STATUS status = ReadActiveConfig<Copy>(ctrlId, &config);
  if (status != TL_SUCCESS) return status;
  for (const VX_LD_CONFIG &ld : config.volumes) {
    // The stored id has 8 bits, so only the low byte of the request is compared: 0x0105 matches
    // target 5.
    if (ld.properties.ld_ref.target_id != (targetId & 0xFF)) continue;
    for (size_t s = 0; s < std::min<size_t>(ld.parameters.span_depth, kVxLdMaxSpans); ++s) {
      for (const VX_ARRAY &array : config.arrays) {
        if (array.array_ref != ld.span[s].array_ref) continue;
        // The limit of 256 also protects TL_GET_PD_IN_LD, which copies the whole list into a fixed
        // buffer without a bound of its own. Raising it means enlarging that buffer.
        for (size_t d = 0; d < std::min<size_t>(array.num_drives, kVxArrayMaxDrives) && devices->size() < 256; ++d) {
          devices->push_back(array.pd[d].device_id);
        }
      }
    }
  }
  return devices->empty() ? TL_ERR_INVALID_PARAM : TL_SUCCESS;
}

// --- Handlers ------------------------------------------------------------------------------

template <typename Copy> TL_STATUS GetLDListCmd(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  if (IsCtrlIT<Copy>(plcp->ctrlId)) return TL_ERR_INVALID_CMD;
  if (plcp->dataSize < TL_LD_LIST_SIZE) return TL_ERR_INCORRECT_DATA_SIZE;
  // The list is built directly in the caller's buffer, which is therefore cleared even if the read
  // fails later.
  return GetLDListFunc<Copy>(plcp->ctrlId, static_cast<VX_LD_LIST *>(plcp->pData));
}

// Answers for all volumes in one buffer of 32-bit words: the count in word 0, then pairs of id and
// bits. The first volume takes words 1 and 2, the second words 3 and 4.
template <typename Copy> TL_STATUS GetAllLDsAllowedOperation(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  if (IsCtrlIT<Copy>(plcp->ctrlId)) return TL_ERR_INVALID_CMD;
  if (plcp->dataSize < TL_ALL_LDS_ALLOWED_SIZE) return TL_ERR_INCORRECT_DATA_SIZE;
  std::vector<uint32_t> out(TL_ALL_LDS_ALLOWED_SIZE / 4, 0);
  VX_LD_LIST list;
  const TL_STATUS status = GetLDListFunc<Copy>(plcp->ctrlId, &list);
  if (status != TL_SUCCESS) return status;
  uint32_t count = 0;
  for (uint32_t i = 0; i < std::min<uint32_t>(list.count, kVxLdListMaxEntries); ++i) {
    uint32_t id = 0;
    std::memcpy(&id, &list.ld[i].ld_ref, sizeof id);
    uint32_t bits = 0;
    // The list read above is handed in so that it is not read again for each volume. A volume that
    // fails is skipped and the next one takes its pair.
    if (GetLDAllowedOperation<Copy>(plcp->ctrlId, static_cast<uint16_t>(id), &bits, &list) != TL_SUCCESS) continue;
    out[1 + 2 * count] = id;
    out[2 + 2 * count] = bits;
    ++count;
  }
  out[0] = count;
  // The full size is copied, so the pairs after the last volume are zero rather than old buffer
  // contents.
  std::memcpy(plcp->pData, out.data(), TL_ALL_LDS_ALLOWED_SIZE);
  return TL_SUCCESS;
}

// The reply is a 32-bit count followed by one byte per target id. A drive that belongs to no
// volume gets a count of 0 and success.
template <typename Copy> TL_STATUS GetLDofPDCmd(TL_LIB_CMD_PARAM_S *plcp) {
  TL_STATUS status = TL_SUCCESS;
  if (!wants(plcp, TL_LD_OF_PD_SIZE, &status)) return status;
  std::vector<uint16_t> targets;
  status = GetLDofPD<Copy>(plcp->ctrlId, plcp->devId, &targets);
  if (status != TL_SUCCESS) return status;
  uint8_t out[TL_LD_OF_PD_SIZE] = {};
  // At most 256 entries are reported, and the count is limited together with them so that it
  // matches the bytes that follow.
  const uint32_t count = static_cast<uint32_t>(std::min<size_t>(targets.size(), 256));
  std::memcpy(out, &count, sizeof count);
  for (uint32_t i = 0; i < count; ++i) out[4 + i] = static_cast<uint8_t>(targets[i]);
  std::memcpy(plcp->pData, out, sizeof out);
  return TL_SUCCESS;
}

// Dispatches the commands aimed at one volume. Commands that carry data check the buffer before
// contacting the controller. What the buffer holds after a failure differs from case to case, as
// noted below.
template <typename Copy> TL_STATUS VolumeCommand(TL_LIB_CMD_PARAM_S *plcp) {
  const uint32_t ctrlId = plcp->ctrlId;
  const uint16_t target = plcp->targetId;
  TL_STATUS status = TL_SUCCESS;
  switch (plcp->cmd) {
  case TL_GET_LD_INFO:
    if (!wants(plcp, TL_LD_INFO_SIZE, &status)) return status;
    return GetLDInfo<Copy>(ctrlId, target, static_cast<VX_LD_INFO *>(plcp->pData));
  case TL_GET_LD_PROPERTIES: {
    if (!wants(plcp, TL_LD_PROP_SIZE, &status)) return status;
    VX_LD_PROP prop = {};
    char wwid[17] = {};
    status = GetLDProperties<Copy>(ctrlId, target, &prop, wwid);
    // Uses a local record, so a failed call leaves the caller's buffer unchanged. The WWID text is
    // not part of this reply.
    if (status == TL_SUCCESS) std::memcpy(plcp->pData, &prop, sizeof prop);
    return status;
  }
  case TL_SET_LD_PROPERTIES: {
    if (!wants(plcp, TL_LD_PROP_SIZE, &status)) return status;
    VX_LD_PROP prop;
    std::memcpy(&prop, plcp->pData, sizeof prop);
    return SetLDPropertiesFunc<Copy>(ctrlId, target, prop);
  }
  case TL_DELETE_LD: return DeleteLDFunc<Copy>(plcp);
  case TL_START_LOCATE_LD: return locateVolume<Copy>(ctrlId, target, false);
  case TL_STOP_LOCATE_LD: return locateVolume<Copy>(ctrlId, target, true);
  case TL_START_CC:
    return raidFunction<Copy>(ctrlId, target, kMpiRaidActionStartRaidFunction, kMpiRaidFunctionConsistencyCheck);
  case TL_STOP_CC:
    return raidFunction<Copy>(ctrlId, target, kMpiRaidActionStopRaidFunction, kMpiRaidFunctionConsistencyCheck);
  case TL_GET_LD_PROGRESS: {
    if (!wants(plcp, TL_LD_PROGRESS_SIZE, &status)) return status;
    const uint16_t handle = handleOf<Copy>(ctrlId, target, &status);
    if (status != TL_SUCCESS) return status;
    VX_LD_PROGRESS progress;
    status = FillLdProgressInfo<Copy>(ctrlId, handle, &progress);
    // Copied whatever the status: after a failed query the caller receives zeros. If the handle
    // lookup fails, the buffer is not touched.
    std::memcpy(plcp->pData, &progress, sizeof progress);
    return status;
  }
  case TL_GET_PD_IN_LD: {
    if (!wants(plcp, TL_PD_IN_LD_SIZE, &status)) return status;
    std::vector<uint16_t> devices;
    status = GetPDInLDFunc<Copy>(ctrlId, target, &devices);
    if (status != TL_SUCCESS) return status;
    uint8_t out[TL_PD_IN_LD_SIZE] = {};
    const uint32_t count = static_cast<uint32_t>(devices.size());
    std::memcpy(out, &count, sizeof count);
    // The device ids follow the 4-byte count as 16-bit values, so the second one starts at byte 6.
    std::memcpy(out + 4, devices.data(), devices.size() * sizeof(uint16_t));
    std::memcpy(plcp->pData, out, sizeof out);
    return TL_SUCCESS;
  }
  case TL_START_RECON:
    if (!wants(plcp, TL_RECON_INPUT_SIZE, &status)) return status;
    return StartRecon<Copy>(ctrlId, static_cast<const uint8_t *>(plcp->pData));
  case TL_GET_RECON_PROGRESS: {
    if (!wants(plcp, TL_RECON_PROGRESS_SIZE, &status)) return status;
    // Cleared first, so TL_ERR_NO_RECON comes with a zeroed buffer.
    std::memset(plcp->pData, 0, TL_RECON_PROGRESS_SIZE);
    const uint16_t handle = handleOf<Copy>(ctrlId, target, &status);
    if (status != TL_SUCCESS) return status;
    std::vector<uint8_t> page0;
    // Background init counts here as well as expansion. A volume that cannot be read, or is
    // inactive, is reported as having no reconstruction.
    if (GetActiveRaidVolumePage0<Copy>(ctrlId, handle, &page0) != TL_SUCCESS ||
        (volumeHead(page0).volumeStatusFlags & (kMpiRaidVolFlagBackgroundInit | kMpiRaidVolFlagCapacityExpansion)) == 0) {
      return TL_ERR_NO_RECON;
    }
    VX_LD_INFO info;
    // Only the RAID level is needed from this record. GetLDInfo zeroes it on entry, so the level
    // reads 0 if the call ends early.
    GetLDInfo<Copy>(ctrlId, target, &info);
    auto *out = static_cast<uint8_t *>(plcp->pData);
    // Target id at byte 0 and operation at byte 4, the same places StartRecon reads them from.
    out[0] = static_cast<uint8_t>(target);
    out[4] = 0;
    out[5] = info.parameters.prl;
    return TL_SUCCESS;
  }
  case TL_GET_LD_ALLOWED_OPERATION: {
    if (plcp->dataSize < TL_LD_ALLOWED_SIZE) return TL_ERR_INCORRECT_DATA_SIZE;
    if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
    uint32_t bits = 0;
    status = GetLDAllowedOperation<Copy>(ctrlId, target, &bits, nullptr);
    // The bits are delivered along with the status, so a caller may see the present bit next to an
    // error.
    std::memcpy(plcp->pData, &bits, sizeof bits);
    return status;
  }
  default: return TL_ERR_INVALID_CMD;
  }
}

// The templates are defined in this source file, so other sources can link only against the
// instantiations listed here. A new public template, or a changed signature, has to be entered in
// this list as well.
#define TARNLIB_IR3_VOLUMES(Copy)                                                                  \
  template uint16_t volumeTargetOf<Copy>(uint32_t, uint16_t);                                      \
  template uint16_t volumeHandleOf<Copy>(uint32_t, uint16_t);                                      \
  template TL_STATUS RaidActionRequest<Copy>(TL_RAID_ACTION_S *);                                  \
  template TL_STATUS RaidCompatibilityCheck<Copy>(uint32_t, uint16_t, uint16_t, uint32_t,         \
                                                  TL_RAID_COMPATIBILITY_S *);              \
  template TL_STATUS SimpleRaidAction<Copy>(uint32_t, uint8_t, uint16_t, uint8_t, uint32_t,        \
                                            MPI_RAID_ACTION_REPLY *);                              \
  template TL_STATUS GetRaidConfigPage<Copy>(uint32_t, uint32_t, std::vector<uint8_t> *);          \
  template TL_STATUS GetVolumePage0<Copy>(uint32_t, uint32_t, std::vector<uint8_t> *);             \
  template TL_STATUS GetActiveRaidVolumePage0<Copy>(uint32_t, uint16_t, std::vector<uint8_t> *);   \
  template TL_STATUS GetInactiveRaidVolumePage0<Copy>(uint32_t, uint16_t, std::vector<uint8_t> *); \
  template TL_STATUS GetVolumePage1<Copy>(uint32_t, uint16_t, MPI_RAID_VOLUME_PAGE1 *);            \
  template TL_STATUS GetPhysDiskPage0<Copy>(uint32_t, uint8_t, uint16_t, MPI_RAID_PHYS_DISK_PAGE0 *); \
  template TL_STATUS GetPhysDiskPage1<Copy>(uint32_t, uint8_t, std::vector<uint8_t> *);            \
  template bool IsCcAllowed<Copy>(const MPI_RAID_VOLUME_PAGE0 &, uint32_t);                        \
  template TL_STATUS GetLDListFunc<Copy>(uint32_t, VX_LD_LIST *);                                  \
  template TL_STATUS GetLDInfo<Copy>(uint32_t, uint16_t, VX_LD_INFO *);                            \
  template TL_STATUS GetLDInfoFunc<Copy>(uint32_t, uint16_t, uint16_t, const std::vector<uint8_t> &, \
                                         VX_LD_INFO *);                                            \
  template TL_STATUS GetLDofPD<Copy>(uint32_t, uint16_t, std::vector<uint16_t> *);                 \
  template TL_STATUS GetPDInLDFunc<Copy>(uint32_t, uint16_t, std::vector<uint16_t> *);             \
  template TL_STATUS GetLDListCmd<Copy>(TL_LIB_CMD_PARAM_S *);                                     \
  template TL_STATUS GetAllLDsAllowedOperation<Copy>(TL_LIB_CMD_PARAM_S *);                        \
  template TL_STATUS GetLDofPDCmd<Copy>(TL_LIB_CMD_PARAM_S *);                                     \
  template TL_STATUS VolumeCommand<Copy>(TL_LIB_CMD_PARAM_S *);
TARNLIB_IR3_VOLUMES(ItCopy)
TARNLIB_IR3_VOLUMES(Ir3Copy)
#undef TARNLIB_IR3_VOLUMES

} // namespace tarnlib
