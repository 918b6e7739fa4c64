/*
 * Answers the library's drive commands from the drive cache: listing drives, their records and
 * allowed operations, rebuild progress, the locate indicator of a slot, and the preparations for a
 * drive firmware download. Command handlers take a parameter block and pass its controller and
 * device ids to functions with plain arguments. The list of unconfigured drives is built on two
 * others: GetPDList supplies the device ids and GetPDInfoFunc the state of each. GetPDList works
 * under the cache's read access and must give it back on every way out.
 */
#include "tarnlib/drives.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "tarnlib/config_pages.h"
#include "tarnlib/drive_record.h"
#include "tarnlib/enclosures.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/library.h"
#include "tarnlib/pd_cache.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/mpi/pages.h"
#include "wire/mpi/raid_action.h"

namespace tarnlib {

using namespace mpi_wire;

template <typename Copy> TL_STATUS GetPDList(uint32_t ctrlId, void *buffer, uint32_t dataSize) {
  PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId);
  if (cache == nullptr) return TL_ERR_INVALID_CTRL;
  // Read access covers the walk result, the count and the entries alike, so it is taken before any
  // of them is read.
  if (!WaitAndGetReadAccess<Copy>(false)) return TL_ERR_DEVICE_BUSY;
  if (cache->m_walkCut != TL_SUCCESS) {
    // Some of the drives would be missing from the list without a word.
    const TL_STATUS cut = cache->m_walkCut;
    StopReadAccess<Copy>();
    TLDebugLog<Copy>(kLogError, "%s: the device walk of the drive cache was cut short rval 0x%x",
                     "GetPDList", cut);
    return cut;
  }
  const PdEntry<Copy> *entries = liveEntries(cache);
  const uint32_t n = std::min(cache->m_count, TL_MAX_PDS);
  uint32_t count = 0;
  // Unused entries are left out here exactly as in the second loop. Both tests must stay the same,
  // since this count fixes the size of the buffer that loop writes into.
  for (uint32_t i = 0; i < n; ++i) count += entries[i].deviceHandle != TL_INVALID_HANDLE;
  std::vector<uint8_t> list;
  // The exception is caught here because read access is held: if it left the function, the access
  // would never be given back.
  try {
    list.assign(tlPdListSize(count), 0);
  } catch (const std::bad_alloc &) {
    StopReadAccess<Copy>();
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  // Without drives the header still says so (count 0), in both copies.
  VX_PD_LIST head = {};
  // Size and count describe the whole list even if the caller's buffer is shorter, so a caller
  // that gets at least the header can tell how much room is needed.
  head.size = tlPdListSize(count);
  head.count = count;
  std::memcpy(list.data(), &head, kVxPdListHeaderSize);
  uint32_t at = kVxPdListHeaderSize;
  for (uint32_t i = 0; i < n; ++i) {
    const PdEntry<Copy> &e = entries[i];
    if (e.deviceHandle == TL_INVALID_HANDLE) continue;
    VX_PD_ADDRESS a = {};
    a.device_id = e.deviceId;
    a.encl_device_id = e.enclDeviceId;
    a.encl_index = static_cast<uint8_t>(e.enclIndex);
    a.slot_number = e.slotNumber;
    a.scsi_dev_type = e.scsiDevType;
    a.sas_address = e.sasAddr[0];
    a.sas_address2 = e.sasAddr[1];
    std::memcpy(&list[at], &a, sizeof a);
    at += sizeof a;
  }
  // The list is now a copy of its own, so the cache is released before the caller's memory is
  // written.
  StopReadAccess<Copy>();
  // A short buffer gets the beginning of the list and still success; a longer one keeps its old
  // bytes behind the list.
  std::memcpy(buffer, list.data(), std::min<size_t>(list.size(), dataSize));
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS GetUnconfigPds(uint32_t ctrlId, TL_UNCONFIG_PD_LIST_S *list) {
  if (list == nullptr) {
    TLDebugLog<Copy>(kLogError, Copy::kUnconfigNullLog, "GetUnconfigPds");
    return TL_ERR_NULL_DATA_PTR;
  }
  std::memset(list, 0, sizeof *list);
  // Has room for the largest list, so GetPDList does not cut it and each address read below lies
  // within the buffer.
  std::vector<uint8_t> raw(TL_PD_LIST_MAX_SIZE, 0);
  TL_STATUS status = GetPDList<Copy>(ctrlId, raw.data(), static_cast<uint32_t>(raw.size()));
  if (status != TL_SUCCESS) return status;
  VX_PD_LIST head;
  std::memcpy(&head, raw.data(), kVxPdListHeaderSize);
  const uint32_t n = std::min(head.count, TL_MAX_PDS);
  VX_PD_INFO info;
  for (uint32_t i = 0; i < n; ++i) {
    VX_PD_ADDRESS a;
    std::memcpy(&a, &raw[kVxPdListHeaderSize + i * sizeof a], sizeof a);
    status = GetPDInfoFunc<Copy>(ctrlId, a.device_id, &info);
    // Enclosure devices and drives in any other state are passed over, as are drives whose record
    // cannot be read.
    if (status == TL_SUCCESS && info.scsi_dev_type == VX_PD_DEVICE_DISK &&
        info.fw_state == VX_PD_STATE_UNCONFIGURED_GOOD && list->count < TL_MAX_PDS) {
      list->deviceId[list->count++] = a.device_id;
    }
  }
  return status;
}

template <typename Copy> TL_STATUS GetPDAllowedOperation(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < sizeof(uint32_t)) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  uint32_t allowed = 0;
  // The answer is set to 0 before anything can fail, so a caller who overlooks the status finds no
  // operation allowed instead of old data.
  std::memcpy(plcp->pData, &allowed, sizeof allowed);
  VX_PD_INFO info;
  const TL_STATUS status = GetPDInfoFunc<Copy>(plcp->ctrlId, plcp->devId, &info);
  if (status != TL_SUCCESS) return status;
  // A device that is its own enclosure device is the enclosure, not a drive in it, and is refused.
  if (info.encl_device_id == info.device_id) {
    TLDebugLog<Copy>(kLogError, Copy::kEnclosureRefusedLog, "GetPDAllowedOperation", info.encl_device_id);
    return TL_ERR_INVALID_PARAM;
  }
  allowed = info.allowed_ops;
  std::memcpy(plcp->pData, &allowed, sizeof allowed);
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS LocatePD(uint32_t ctrlId, uint16_t deviceId, bool stop) {
  const PdEntry<Copy> *found = GetPdInfoByDeviceId<Copy>(pdCacheOf<Copy>(ctrlId), deviceId, false);
  if (found == nullptr) return TL_ERR_NO_DEVICE;
  // Works on a copy, so the slow adapter requests below do not depend on the cache entry staying
  // as it is.
  const PdEntry<Copy> e = *found;
  // With SGPIO a drive can be located without an enclosure device id, because the request then
  // uses the SGPIO index instead.
  if (e.enclDeviceId == TL_INVALID_DEVICE_ID && e.enclType != TL_ENCL_TYPE_SGPIO) {
    TLDebugLog<Copy>(kLogError, "LocatePD: Device Not Within Enclosure\n");
    return TL_ERR_CANNOT_LOCATE;
  }
  if (e.enclType == TL_ENCL_TYPE_NONE) {
    TLDebugLog<Copy>(kLogError, "LocatePD: Device within Enclosure, but Enclosure management type "
                                "is UNKNOWN, can not locate\n");
    return TL_ERR_CANNOT_LOCATE;
  }
  MPI_SEP_REQUEST request = {};
  // The slot status is written as a whole, so it is first read and then written back with only the
  // identify bit changed. The other indicators of the slot survive that way.
  request.action = kMpiSepActionReadStatus;
  request.flags = kMpiSepFlagsEnclosureSlot;
  request.slot = e.slotNumber;
  request.enclosureHandle = e.enclType == TL_ENCL_TYPE_SGPIO ? e.sgpioEnclIndex : e.enclIndex;
  uint32_t slotStatus = 0;
  TL_STATUS status = FireSEPRequest<Copy>(ctrlId, &request);
  if (status == TL_SUCCESS) {
    slotStatus = request.slotStatus;
    TLDebugLog<Copy>(kLogInfo, "LocatePD: Read FireSEPRequest Success slotStatus = 0x%x\n", slotStatus);
  } else {
    TLDebugLog<Copy>(kLogError, "LocatePD: Read FireSEPRequest Failed rval = 0x%x\n", status);
    // Writing a guessed status would clear the slot's other indicators: the locate ends here.
    return status;
  }
  request.action = kMpiSepActionWriteStatus;
  request.slotStatus = stop ? slotStatus & ~kMpiSepSlotStatusIdentify
                            : slotStatus | kMpiSepSlotStatusIdentify;
  TLDebugLog<Copy>(kLogInfo, "LocatePD: stopLocate = %d, sepReq.SlotStatus = 0x%x\n", stop ? 1 : 0,
                   request.slotStatus);
  // The same request is sent again, so the flags, slot and enclosure handle set for the read also
  // address the write.
  status = FireSEPRequest<Copy>(ctrlId, &request);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "LocatePD: FireSEPRequest Failed rval = 0x%x\n", status);
  } else {
    TLDebugLog<Copy>(kLogInfo, "LocatePD: FireSEPRequest Success\n");
  }
  return status;
}

template <typename Copy>
TL_STATUS GetPdProgress(uint32_t ctrlId, uint16_t deviceId, VX_PD_PROGRESS *progress,
                        bool *notOutOfSync) {
  const PdEntry<Copy> *e = GetPdInfoByDeviceId<Copy>(pdCacheOf<Copy>(ctrlId), deviceId, false);
  if (e == nullptr) return TL_ERR_NO_DEVICE;
  // Taken out of the entry now, because the volume lookup comes next and the entry is not needed
  // after it.
  const uint16_t targetId = e->targetId;
  std::vector<uint16_t> volumes;
  TL_STATUS status = GetLDofPD<Copy>(ctrlId, deviceId, &volumes);
  // A drive in no volume gives success, and *progress is not written here.
  if (status != TL_SUCCESS || volumes.empty()) return status;
  // Only the first volume found is asked for the progress.
  return progressInVolume<Copy>(ctrlId, targetId, volumes[0], progress, notOutOfSync);
}

template <typename Copy> TL_STATUS PrepareForPDFirmwareDownload(TL_LIB_CMD_PARAM_S *plcp) {
  constexpr uint8_t kReportDelay = 60;
  constexpr uint8_t kIoDelay = 8;
  const auto *input = static_cast<const TL_DCMD_INPUT_S *>(plcp->pData);
  if (input == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: Error: pData is NULL", "PrepareForPDFirmwareDownload");
    return TL_ERR_NULL_DATA_PTR;
  }
  if (GetCtrl<Copy>(plcp->ctrlId) == nullptr) {
    TLDebugLog<Copy>(kLogError, Copy::kNoCtrlLog, "PrepareForPDFirmwareDownload", plcp->ctrlId);
    return TL_ERR_INVALID_CTRL;
  }
  uint16_t deviceId = 0;
  // The device id stands at byte 16 of the whole input structure; subtracting the offset of args
  // turns that into an index into args.
  std::memcpy(&deviceId, input->args + (16 - offsetof(TL_DCMD_INPUT_S, args)), sizeof deviceId);
  const PdEntry<Copy> *e = GetPdInfoByDeviceId<Copy>(pdCacheOf<Copy>(plcp->ctrlId), deviceId, false);
  if (e == nullptr) return TL_ERR_NO_DEVICE;
  TLDebugLog<Copy>(kLogInfo, "%s: physDiskNum: %d", "PrepareForPDFirmwareDownload", e->physDiskNum);
  std::vector<uint8_t> page;
  TL_STATUS status = ReadPage<Copy>(Page::SasIOUnit1, plcp->ctrlId, &page);
  if (status != TL_SUCCESS) return status;
  // A shorter page is filled up with zeros, so that both delay fields exist. A missing field then
  // reads as 0 and gets the default below.
  if (page.size() < sizeof(MPI_SAS_IO_UNIT_PAGE1)) page.resize(sizeof(MPI_SAS_IO_UNIT_PAGE1), 0);
  MPI_SAS_IO_UNIT_PAGE1 p1 = pageAs<MPI_SAS_IO_UNIT_PAGE1>(page);
  if (p1.reportDeviceMissingDelay != 0 && p1.ioDeviceMissingDelay != 0) {
    TLDebugLog<Copy>(kLogInfo, "%s: ReportDeviceMissingDelay: %d IODeviceMissingDelay: %d",
                     "PrepareForPDFirmwareDownload", p1.reportDeviceMissingDelay,
                     p1.ioDeviceMissingDelay);
  } else {
    // Only a delay of 0 is replaced: 0 and 20 become 60 and 20, so a value already set is kept.
    if (p1.reportDeviceMissingDelay == 0) p1.reportDeviceMissingDelay = kReportDelay;
    if (p1.ioDeviceMissingDelay == 0) p1.ioDeviceMissingDelay = kIoDelay;
    // The two bytes are changed in the raw page, so everything else goes back as it was read,
    // including what lies behind the known structure.
    page[offsetof(MPI_SAS_IO_UNIT_PAGE1, reportDeviceMissingDelay)] = p1.reportDeviceMissingDelay;
    page[offsetof(MPI_SAS_IO_UNIT_PAGE1, ioDeviceMissingDelay)] = p1.ioDeviceMissingDelay;
    status = SetIOUnitPage1<Copy>(plcp->ctrlId, &page);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "%s: SetIOUnitPage1 failed rval 0x%x", "PrepareForPDFirmwareDownload",
                       status);
      return status;
    }
  }
  // Disk number 0xFF marks a drive that is no RAID member. For it, and for copies without this
  // step, the preparation ends here.
  if (!Copy::kHoldsMembersForFwUpdate || e->physDiskNum == 0xFF) return TL_SUCCESS;
  // A RAID member is held in firmware-update mode for the time-out the caller's buffer names.
  constexpr uint32_t kDefaultTimeout = 10;
  uint32_t timeout = 0;
  // The time-out is the second 32-bit word of the caller's buffer, so at least 8 bytes are needed.
  // A shorter or absent buffer leaves it at 0.
  if (input->pData != nullptr && input->dataTransferLength >= 2 * sizeof(uint32_t)) {
    std::memcpy(&timeout, static_cast<const uint8_t *>(input->pData) + sizeof(uint32_t), sizeof timeout);
  }
  if (timeout == 0) timeout = kDefaultTimeout;
  // 0 has become 10 by now. The upper limit must be applied before the shift, which packs the
  // time-out into one word with the enable value.
  timeout = std::min(timeout, mpi_wire::kMpiRaidFwUpdateModeTimeoutMax);
  status = SimpleRaidAction<Copy>(plcp->ctrlId, mpi_wire::kMpiRaidActionDeviceFwUpdateMode, 0, e->physDiskNum,
                                  mpi_wire::kMpiRaidFwUpdateModeEnable |
                                      timeout << mpi_wire::kMpiRaidFwUpdateModeTimeoutShift);
  TLDebugLog<Copy>(kLogInfo, "PrepareForPDFirmwareDownload: rval from RaidActionRequest : %d\n", status);
  // Three adapter answers are turned into fixed return codes for the caller; any other status,
  // success included, passes through unchanged.
  switch (status) {
  case TL_ERR_IOC_STATUS_BASE + MPI_IOCSTATUS_BUSY: return 7;
  case TL_ERR_IOC_STATUS_BASE + MPI_IOCSTATUS_INVALID_FIELD: return 3;
  case TL_ERR_IOC_STATUS_BASE + MPI_IOCSTATUS_INVALID_STATE: return 50;
  default: return status;
  }
}

// --- Handlers ------------------------------------------------------------------------------

template <typename Copy> TL_STATUS GetPDInfo(TL_LIB_CMD_PARAM_S *plcp) {
  // The record is written straight into the caller's buffer and zeroed first, so a smaller buffer
  // has to be refused before the call.
  if (plcp->dataSize < TL_PD_INFO_SIZE) {
    TLDebugLog<Copy>(kLogError, "%s: dataSize (%d) < VX_D_INFO (%d)", "GetPDInfo", plcp->dataSize,
                     TL_PD_INFO_SIZE);
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  if (plcp->pData == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: pclp OR pData NULL", "GetPDInfo");
    return TL_ERR_NULL_DATA_PTR;
  }
  return GetPDInfoFunc<Copy>(plcp->ctrlId, plcp->devId, static_cast<VX_PD_INFO *>(plcp->pData));
}

template <typename Copy> TL_STATUS GetPDListCmd(TL_LIB_CMD_PARAM_S *plcp) {
  // Four bytes are enough to be accepted, because GetPDList cuts its answer to the size given.
  if (plcp->dataSize < sizeof(uint32_t)) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  if (GetCtrl<Copy>(plcp->ctrlId) == nullptr) return TL_ERR_INVALID_CTRL;
  return GetPDList<Copy>(plcp->ctrlId, plcp->pData, plcp->dataSize);
}

template <typename Copy> TL_STATUS GetPDProgressCmd(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < TL_PD_PROGRESS_SIZE) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  // The null pointer says that this caller does not ask whether the drive is out of sync.
  return GetPdProgress<Copy>(plcp->ctrlId, plcp->devId, static_cast<VX_PD_PROGRESS *>(plcp->pData),
                             nullptr);
}

template <typename Copy> TL_STATUS LocatePDCmd(TL_LIB_CMD_PARAM_S *plcp) {
  // Any command other than the stop command switches the indicator on.
  return LocatePD<Copy>(plcp->ctrlId, plcp->devId, plcp->cmd == TL_STOP_LOCATE_PD);
}

#define TARNLIB_DRIVES(Copy)                                                                   \
  template TL_STATUS GetPDList<Copy>(uint32_t, void *, uint32_t);                              \
  template TL_STATUS GetUnconfigPds<Copy>(uint32_t, TL_UNCONFIG_PD_LIST_S *);                  \
  template TL_STATUS GetPDAllowedOperation<Copy>(TL_LIB_CMD_PARAM_S *);                        \
  template TL_STATUS LocatePD<Copy>(uint32_t, uint16_t, bool);                                 \
  template TL_STATUS GetPdProgress<Copy>(uint32_t, uint16_t, VX_PD_PROGRESS *, bool *);        \
  template TL_STATUS PrepareForPDFirmwareDownload<Copy>(TL_LIB_CMD_PARAM_S *);                 \
  template TL_STATUS GetPDInfo<Copy>(TL_LIB_CMD_PARAM_S *);                                    \
  template TL_STATUS GetPDListCmd<Copy>(TL_LIB_CMD_PARAM_S *);                                 \
  template TL_STATUS GetPDProgressCmd<Copy>(TL_LIB_CMD_PARAM_S *);                             \
  template TL_STATUS LocatePDCmd<Copy>(TL_LIB_CMD_PARAM_S *);
TARNLIB_DRIVES(ItCopy)
TARNLIB_DRIVES(Ir3Copy)
#undef TARNLIB_DRIVES

} // namespace tarnlib
