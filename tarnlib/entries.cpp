// The two entries of the library and the library's life: initialisation with discovery,
// the controller list, the versions, the firmware-command emulation and the shut-down.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>
#include <cstring>
#include <vector>

#include "tarnlib/aen.h"
#include "tarnlib/config_pages.h"
#include "tarnlib/copy_trait.h"
#include "tarnlib/ctrl_info.h"
#include "tarnlib/diag_buffers.h"
#include "tarnlib/drives.h"
#include "tarnlib/encl_monitor.h"
#include "tarnlib/encl_status.h"
#include "tarnlib/enclosures.h"
#include "tarnlib/events.h"
#include "tarnlib/flash.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/library.h"
#include "tarnlib/os_disks.h"
#include "tarnlib/os_layer.h"
#include "wire/mpi/driver_request.h"
#include "tarnlib/passthru.h"
#include "tarnlib/phy_topology.h"
#include "tarnlib/pd_cache.h"
#include "tarnlib/tarnlib.h"
#include "tarnlib/upload.h"
#include "platform/os.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info_lib.h"
#include "wire/vki/vx_driver_info.h"

namespace tarnlib {

template <typename Copy> TL_STATUS SetSASAddresses(CTLController *ctrl) {
  std::vector<uint8_t> page;
  TL_STATUS status = ReadPage<Copy>(Page::SasIOUnit0, ctrl->ctrlId, &page);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: GetSasIOUnitPage0 failed  retVal 0x%x", "SetSASAddresses",
                     status);
    return status;
  }
  const size_t base = offsetof(MPI_SAS_IO_UNIT_PAGE0, phyData);
  const size_t room =
      page.size() > base ? (page.size() - base) / sizeof(MPI_SAS_IO_UNIT0_PHY_DATA) : 0;
  // The count is the page's, not added to what an earlier read left, and a slot holds 24.
  const size_t phys = std::min<size_t>({pageAs<MPI_SAS_IO_UNIT_PAGE0>(page).numPhys, room,
                                        static_cast<size_t>(kMaxPhys)});
  uint8_t enabled = 0;
  for (size_t i = 0; i < phys; ++i) {
    MPI_SAS_IO_UNIT0_PHY_DATA phy;
    std::memcpy(&phy, &page[base + i * sizeof phy], sizeof phy);
    if ((phy.phyFlags & mpi_wire::kMpiSasPhyFlagsPhyDisabled) != 0) continue;
    ++enabled;
    if ((phy.controllerPhyDeviceInfo & mpi_wire::kMpiSasDeviceInfoInitiators) == 0) continue;
    std::vector<uint8_t> phy0;
    if (ReadPage<Copy>(Page::SasPhy0, ctrl->ctrlId, &phy0, static_cast<uint32_t>(i)) !=
        TL_SUCCESS) {
      continue;
    }
    const uint16_t handle = pageAs<MPI_SAS_PHY_PAGE0>(phy0).attachedDevHandle;
    std::vector<uint8_t> dev;
    status = GetSASDevicePage0<Copy>(ctrl->ctrlId, mpi_wire::kMpiPgadSasDeviceHandle | handle, &dev);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError,
                       "SetSASAddresses :  failed to get GetSASDevicePage0, retVal = %d\n", status);
      continue;
    }
    ctrl->phySasAddress[i] = pageAs<MPI_SAS_DEVICE_PAGE0>(dev).sasAddress;
  }
  ctrl->enabledPhys = enabled;
  return TL_SUCCESS;
}
template TL_STATUS SetSASAddresses<ItCopy>(CTLController *);
template TL_STATUS SetSASAddresses<Ir3Copy>(CTLController *);

namespace {

template <typename Copy> TL_STATUS DiscoverCtrl(TL_CTRL_LIST_S *list, bool summary) {
  TL_STATUS status = OSSpecificDiscoverCtrl<Copy>();
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: OSSpecificDiscoverCtrl failed with rval:0x%x",
                     "DiscoverCtrl", status);
    return status;
  }
  CTLLibrary &lib = library<Copy>();
  for (uint32_t i = 0; i < lib.count && i < TL_MAX_CONTROLLERS; ++i) {
    CTLController *ctrl = GetCtrlByIndex<Copy>(i);
    if (ctrl == nullptr) continue;
    MPI_ADAPTER_INFO_PAGE info;
    status = GetAdapterInfo<Copy>(ctrl->ctrlId, &info);
    if (status == TL_SUCCESS && info.adapterType == Copy::kAdapterType) {
      ctrl->pciBus = static_cast<uint8_t>(mpi_wire::pciLocationBus(info.pciLocation));
      ctrl->pciDevice = mpi_wire::pciLocationDevice(info.pciLocation);
      ctrl->pciFunction = mpi_wire::pciLocationFunction(info.pciLocation);
      if (Copy::kRecordsPciIds) {
        ctrl->pciDeviceId = info.pciDeviceHwId;
        ctrl->pciRevision = info.pciDeviceHwRevision;
      }
    } else {
      TLDebugLog<Copy>(kLogError, "DiscoverCtrl: GetAdapterInfo failed rval 0x%x; pCtrl %d\n",
                       status, i);
    }
    ctrl->iocFacts = MPI_IOC_FACTS_REPLY();
    MPI_IOC_FACTS_REPLY facts = {};
    status = GetIOCFacts<Copy>(ctrl->ctrlId, &facts);
    // Facts cut short, or a reply frame the exchanges cannot carry: no request to the adapter
    // could be read right, so none is sent.
    if (status == TL_SUCCESS && (facts.replyFrameSize < sizeof(MPI_IOC_FACTS_REPLY) / 4 ||
                                 facts.replyFrameSize > mpi_wire::kMpiLargestReplyFrameDwords)) {
      TLDebugLog<Copy>(kLogError, "%s: ReplyFrameSize %u dwords cannot be taken; ctrlId %d",
                       "DiscoverCtrl", facts.replyFrameSize, ctrl->ctrlId);
      status = TL_ERR_INCORRECT_DATA_SIZE;
    }
    ctrl->downStatus = status;
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "%s: GetIOCFacts failed rval 0x%x  ctrlId %d", "DiscoverCtrl",
                       status, ctrl->ctrlId);
      continue;
    }
    ctrl->iocFacts = facts;
    if ((facts.iocCapabilities & mpi_wire::kMpiIocCapIntegratedRaid) != 0) {
      if (Copy::kIt) {
        TLDebugLog<Copy>(kLogInfo, "DiscoverCtrl: IR is not supported by this library\n");
        continue;
      }
      ctrl->protocol = kProtocolIt;
      MPI_IOC_PAGE6 p6;
      status = ReadIocPage6<Copy>(ctrl->ctrlId, &p6);
      if (status == TL_SUCCESS) {
        ctrl->ioc6Flags = p6.capabilitiesFlags;
        ctrl->maxVolumes = p6.maxVolumes;
        ctrl->maxPhysDisks = p6.maxPhysDisks;
        ctrl->protocol = p6.maxVolumes != 0 ? kProtocolIr : kProtocolIt;
      } else {
        TLDebugLog<Copy>(kLogError, "DiscoverCtrl: GetIOCPage6 failed rval 0x%x; pCtrl %d\n",
                         status, i);
      }
    } else {
      TLDebugLog<Copy>(kLogInfo, "%s", Copy::kControllerKindLog);
      ctrl->ioc6Flags = 0;
      ctrl->maxVolumes = 0;
      ctrl->maxPhysDisks = 0;
      ctrl->protocol = kProtocolIt;
    }
    const TL_STATUS cached = UpdateCtrlCache<Copy>(ctrl->ctrlId);
    if (cached != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "DiscoverCtrl: UpdateCtrlCache failed rval 0x%x; pCtrl %d\n",
                       cached, i);
    }
    SetSASAddresses<Copy>(ctrl);
    GetPackageVersion<Copy>(ctrl->ctrlId, ctrl->packageVersion);
    if (Copy::kRecordsPciIds) {
      std::vector<uint8_t> page0;
      if (ReadPage<Copy>(Page::IOC0, ctrl->ctrlId, &page0) == TL_SUCCESS) {
        const MPI_IOC_PAGE0 p0 = pageAs<MPI_IOC_PAGE0>(page0);
        ctrl->pciDeviceId = p0.deviceId;
        ctrl->pciRevision = p0.revisionId;
      }
    }
    if (!summary) initMonitorRecords<Copy>(ctrl->ctrlId);
  }
  FillCtrlList<Copy>(list);
  return TL_SUCCESS;
}

template <typename Copy> void PrintVersions() {
  CTLLibrary &lib = library<Copy>();
  if (Copy::kLogsExtendedVersion) {
    TLDebugLog<Copy>(kLogInfo, "Library version :%.2s.%.2s%.2s.%.2s%.2s.%.2s%.2s\n",
                     kItVersionExt[0], kItVersionExt[1], kItVersionExt[2], kItVersionExt[3],
                     kItVersionExt[4], kItVersionExt[5], kItVersionExt[6]);
  } else {
    TLDebugLog<Copy>(kLogInfo, "Library version : %s.%s\n", Copy::kVersionMajor,
                     Copy::kVersionMinor);
  }
  if (lib.count > 0) {
    const CTLController *first = GetCtrlByIndex<Copy>(0);
    VX_DRV_VERSION_INFO driver = {};
    if (first != nullptr) {
      TL_LIB_CMD_PARAM_S block = {};
      block.ctrlId = first->ctrlId;
      block.dataSize = sizeof driver;
      block.pData = &driver;
      GetDriverInfo<Copy>(&block);
    }
    TLDebugLog<Copy>(kLogInfo, "OS Name : %s   OS Version : %s\n", driver.os_name,
                     driver.os_version);
    TLDebugLog<Copy>(kLogInfo, "Driver Name : %s   Driver Version : %s\n", driver.driver_name,
                     driver.driver_version);
  }
  for (uint32_t i = 0; i < lib.count && i < TL_MAX_CONTROLLERS; ++i) {
    CTLController *ctrl = GetCtrlByIndex<Copy>(i);
    if (ctrl == nullptr) {
      TLDebugLog<Copy>(kLogError, "PrintVersions: pCtrl is NULL for ctrlIndex = %d\n", i);
      continue;
    }
    VX_CTRL_INFO *info = new (std::nothrow) VX_CTRL_INFO;
    if (info == nullptr) continue;
    if (GetCtrlInfoFunc<Copy>(ctrl->ctrlId, info) == TL_SUCCESS) {
      for (uint32_t c = 0; c < info->image_component_count && c < 8; ++c) {
        TLDebugLog<Copy>(kLogInfo, Copy::kImageComponentLog, "PrintVersions", c,
                         info->image_component[c].name, info->image_component[c].version);
      }
      if (Copy::kRecordsPciIds) {
        ctrl->vendorId = info->pci_vendor_id;
        ctrl->deviceId = info->pci_device_id;
        ctrl->subVendorId = info->pci_sub_vendor_id;
        ctrl->subDeviceId = info->pci_sub_device_id;
      }
    }
    delete info;
  }
}

// Everything TL_INIT_LIB made, undone, so that the library can start again.
template <typename Copy> void ReleaseLibrary() {
  CTLLibrary &lib = library<Copy>();
  for (uint32_t i = 0; i < TL_MAX_CONTROLLERS; ++i) {
    if (lib.ctrl[i].ctrlId != kFreeSlot) CtrlCleanUp<Copy>(&lib.ctrl[i]);
    dropPdCache<Copy>(i);
  }
  lib.count = 0;
  DropHeldReads<Copy>();
  resetEnclosureMonitor<Copy>();
  for (platform::MutexHandle *m : {&lib.mutex, &lib.cacheUpdateMutex, &lib.eventMutex}) {
    if (*m != nullptr) TLDestroyMutex<Copy>(m);
  }
  CTLDebug_Destroy<Copy>();
  if (lib.comStarted) {
    platform::comUninitialize();
    lib.comStarted = false;
  }
}

// The library's own event registration for the listed controllers (the end of TL_INIT_LIB).
template <typename Copy> void RegisterLibraryForAEN(const TL_CTRL_LIST_S &list) {
  if (list.count == 0 || IsWindows2000()) {
    TLDebugLog<Copy>(kLogInfo, "%s: Skipping Internal AEN reg, pCtrlList->count=%d", "InitLib",
                     list.count);
  } else if (const TL_STATUS aen = InternalRegisterForAEN<Copy>(list); aen != TL_SUCCESS) {
    // Logged, never returned: the adapters stay usable without their events.
    TLDebugLog<Copy>(kLogError, "InitLib: Failed to internally register for AEN! rval=0x%x. Internal cache may not be updated!!", aen);
  }
}

// Each controller's drives' monitor records, as the start makes them. Only reads, as the
// start's discovery: each drive's INQUIRY the cache walk read serves.
template <typename Copy> void MakeMonitorRecords() {
  CTLLibrary &lib = library<Copy>();
  PageReadScope<Copy> pages;
  for (uint32_t i = 0; i < lib.count && i < TL_MAX_CONTROLLERS; ++i) {
    CTLController *ctrl = GetCtrlByIndex<Copy>(i);
    if (ctrl == nullptr || ctrl->downStatus != TL_SUCCESS) continue;
    if (TLAcquireMutex<Copy>(&ctrl->mutex) != TL_SUCCESS) continue;
    initMonitorRecords<Copy>(ctrl->ctrlId);
    TLReleaseMutex<Copy>(&ctrl->mutex);
  }
}

// What a start for a summary left: each controller's drives' monitor records, then the event
// registration, as the start makes them; once, before the first command that needs them. No
// event was watched since the start: the drive caches are made again first (and nothing held
// stands), so that the records and the events follow on from the adapters as they are now;
// unless the caller completes the start at once (TL_INIT_COMPLETE_START), when the caches the
// start made still stand. A run of summaries (TL_INIT_SUMMARY_RUN, `events` false) takes the
// records alone, so that the drives answer its reads as they answer them after a whole start;
// the events stay left to a command that needs them, and the start pending.
template <typename Copy> void CompleteStart(bool remake, bool events = true) {
  CTLLibrary &lib = library<Copy>();
  static std::mutex once;
  std::lock_guard<std::mutex> guard(once);
  if (!lib.startPending.load()) return;
  if (remake) {
    NoteAdaptersChanged<Copy>();
    for (uint32_t i = 0; i < lib.count && i < TL_MAX_CONTROLLERS; ++i) {
      const CTLController *ctrl = GetCtrlByIndex<Copy>(i);
      if (ctrl != nullptr && ctrl->downStatus == TL_SUCCESS) RebuildCacheAndWait<Copy>(ctrl->ctrlId);
    }
  }
  if (remake || !lib.monitorRecordsMade.load()) MakeMonitorRecords<Copy>();
  lib.monitorRecordsMade.store(true);
  if (!events) return;
  TL_CTRL_LIST_S list = {};
  FillCtrlList<Copy>(&list);
  RegisterLibraryForAEN<Copy>(list);
  lib.startPending.store(false);
}

// The commands a summary asks, which need neither the drives' monitor records nor the events.
bool servesSummary(const TL_LIB_CMD_PARAM_S &b) {
  if (b.cmdType == TL_SYSTEM_CMD_TYPE) {
    return b.cmd == TL_INIT_LIB || b.cmd == TL_GET_CTRL_LIST || b.cmd == TL_GET_LIB_VERSION ||
           b.cmd == TL_GET_LIB_VERSION_EXT || b.cmd == TL_EXIT_LIB;
  }
  return b.cmdType == TL_CTRL_CMD_TYPE &&
         (b.cmd == TL_GET_CTRL_INFO || b.cmd == TL_GET_PCI_INFO || b.cmd == TL_GET_DRIVER_INFO);
}

template <typename Copy> TL_STATUS InitLib(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  auto *list = static_cast<TL_CTRL_LIST_S *>(plcp->pData);
  CTLLibrary &lib = library<Copy>();
  const bool summary = (plcp->cmdParam_1b[0] & TL_INIT_FOR_SUMMARY) != 0;
  if (lib.initialized != 0) {
    if ((plcp->cmdParam_1b[0] & TL_INIT_COMPLETE_START) != 0) CompleteStart<Copy>(false);
    if ((plcp->cmdParam_1b[0] & TL_INIT_SUMMARY_RUN) != 0 && lib.startPending.load()) {
      CompleteStart<Copy>(false, false);
      lib.summaryRun.store(true);
    }
    FillCtrlList<Copy>(list);
    return TL_SUCCESS;
  }
  CTLDebug_Reset<Copy>();
  DropHeldReads<Copy>();
  RestartPageReadScope<Copy>();
  ClearAenRegistrations<Copy>();
  ReadIniFile<Copy>();
  TL_STATUS status = TLInitMutex<Copy>(&debugLog<Copy>().mutex);
  if (status == TL_SUCCESS) status = TLInitMutex<Copy>(&lib.eventMutex);
  if (status == TL_SUCCESS) status = TLInitMutex<Copy>(&lib.mutex);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "InitLib: TLInitMutex failed retVal=0x%x\n", status);
    ReleaseLibrary<Copy>();
    return status;
  }
  status = TLInitMutex<Copy>(&lib.cacheUpdateMutex);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "InitLib: TLInitMutex Failed for m_CacheUpdateMutex, retVal=0x%x",
                     status);
    ReleaseLibrary<Copy>();
    return status;
  }
  lib.params.debugLevel = debugLog<Copy>().level;
  lib.params.flags = static_cast<uint8_t>((lib.params.flags & ~1u) |
                                          (debugLog<Copy>().keep == 0 ? 1u : 0u));
  status = OSSpecificInitialize<Copy>();
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "InitLib: OSSpecificInitialize failed, retVal=0x%x", status);
    ReleaseLibrary<Copy>();
    return status;
  }
  if (Copy::kSizesConfigPagesBeforeDiscovery) setConfigPageSize<Copy>();
  status = DiscoverCtrl<Copy>(list, summary);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "InitLib: DiscoveryCtrl failed, retVal=0x%x", status);
    ReleaseLibrary<Copy>();
    return status;
  }
  lib.initialized = 1;
  PrintVersions<Copy>();
  if (!Copy::kSizesConfigPagesBeforeDiscovery) setConfigPageSize<Copy>();
  lib.summaryRun.store(false);
  lib.monitorRecordsMade.store(false);
  if (summary) {
    lib.startPending.store(true);
  } else {
    RegisterLibraryForAEN<Copy>(*list);
  }
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS ExitLib(TL_LIB_CMD_PARAM_S *) {
  CTLLibrary &lib = library<Copy>();
  // The library's threads end in order before the handles close, each wait of theirs cut short
  // from here on: the enclosure monitor first (it retrieves events itself), then the event
  // threads and the notifications.
  SetLibraryExiting<Copy>();
  stopEnclosureFaultMonitor<Copy>();
  CleanUpAenRegistrations<Copy>();
  ReleaseLibrary<Copy>();
  // The table's mutexes, the ports and the log are gone: later commands find the library shut
  // (they answer "not initialised") instead of using what was freed, and a new TL_INIT_LIB
  // brings it up again.
  lib.initialized = 0;
  lib.startPending.store(false);
  lib.summaryRun.store(false);
  lib.monitorRecordsMade.store(false);
  lib.params = TL_LIB_PARAMS_S();
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS GetCtrlList(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < sizeof(TL_CTRL_LIST_S)) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  FillCtrlList<Copy>(static_cast<TL_CTRL_LIST_S *>(plcp->pData));
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS GetLibVersion(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < sizeof(TL_LIB_VERSION_S)) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  TL_LIB_VERSION_S v = {};
  std::snprintf(v.major, sizeof v.major, "%s", Copy::kVersionMajor);
  std::snprintf(v.minor, sizeof v.minor, "%s", Copy::kVersionMinor);
  std::memcpy(plcp->pData, &v, sizeof v);
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS GetLibVersionExt(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->pData == nullptr) return TL_SUCCESS;
  if (plcp->dataSize < sizeof(TL_LIB_VERSION_EXT_S)) return TL_ERR_INCORRECT_DATA_SIZE;
  TL_LIB_VERSION_EXT_S v = {};
  for (int i = 0; i < 7; ++i) std::snprintf(v.part[i], sizeof v.part[i], "%s", kItVersionExt[i]);
  std::memcpy(plcp->pData, &v, sizeof v);
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS SendDCMDPassthru(TL_LIB_CMD_PARAM_S *plcp) {
  constexpr uint32_t kInputSize = sizeof(TL_DCMD_INPUT_S);
  if (Copy::kDcmdChecksPointerFirst) {
    if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
    if (plcp->dataSize < kInputSize) return TL_ERR_INCORRECT_DATA_SIZE;
  } else {
    TLDebugLog<Copy>(kLogInfo, "plcp->dataSize:%d TL_DCMD_INPUT_S :%d", plcp->dataSize,
                     kInputSize);
    if (plcp->dataSize < kInputSize) return TL_ERR_INCORRECT_DATA_SIZE;
    if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  }
  const auto *input = static_cast<const TL_DCMD_INPUT_S *>(plcp->pData);
  if (Copy::kDcmdLogsOpcodeInDetail) {
    TLDebugLog<Copy>(kLogDetail, "%s Opcode: 0x%x", "SendDCMDPassthru", input->opcode);
  } else {
    TLDebugLog<Copy>(kLogInfo, "SendDCMDPassthru Opcode: %x\n", input->opcode);
  }
  switch (input->opcode) {
  case VX_DCMD_CTRL_MFC_DEFAULTS_GET:
    return GetMFCDefaults<Copy>(plcp->ctrlId, input->dataTransferLength, input->pData);
  case VX_DCMD_SAS_CONFIG_GET_CONNECTORS:
    return GetControllerConnectorInfo<Copy>(plcp->ctrlId, input->dataTransferLength, input->pData);
  case VX_DCMD_SAS_CONFIG_PAGE:
    return GetSASConfigPageFunc<Copy>(plcp);
  case VX_DCMD_CTRL_DEV_FW_DOWNLOAD:
    return PrepareForPDFirmwareDownload<Copy>(plcp);
  case VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS:
    return GetPhyConnections<Copy>(plcp);
  case VX_DCMD_PCIE_GET_LANE_CONNECTIONS:
    if (Copy::kEmulatesLaneConnections) return GetCtrlPcieConfigLaneConnectionInfo<Copy>(plcp);
    break;
  case VX_DCMD_CTRL_PHY_LOOPBACK_TEST:
    if (Copy::kEmulatesPhyLoopback) return StartPhyLoopbackTest<Copy>(plcp);
    break;
  case VX_DCMD_CTRL_REG_STATE_GET:
    if (Copy::kEmulatesControllerState) {
      return GetControllerState<Copy>(plcp->ctrlId, input->dataTransferLength, input->pData);
    }
    break;
  default:
    break;
  }
  if (Copy::kDcmdNamesUnknownOpcode) {
    TLDebugLog<Copy>(kLogError, "%s Invalid Opcode (0x%x)", "SendDCMDPassthru", input->opcode);
  } else {
    TLDebugLog<Copy>(kLogError, "SendDCMDPassthru Default case.\n");
  }
  return TL_ERR_INVALID_CMD;
}

// The handlers the table names that have no function of their own elsewhere.
template <typename Copy> TL_STATUS NotSupported(TL_LIB_CMD_PARAM_S *) {
  return TL_ERR_CMD_NOT_SUPPORTED;
}
template <typename Copy> TL_STATUS LocateEnclosure(TL_LIB_CMD_PARAM_S *) {
  TLDebugLog<Copy>(kLogError, "Locate Encl: Command not supported\n");
  return TL_ERR_INVALID_CMD;
}

using Handler = TL_STATUS (*)(TL_LIB_CMD_PARAM_S *);

// A row of wire/tarnlib/commands.def as the copy serves it: the handler is null for a row the
// copy does not serve (its function may not even be built for that copy).
struct Command {
  uint8_t type;
  uint8_t cmd;
  tl_wire::Copies copies;
  Handler handler;
};

template <typename Copy> constexpr bool copyServes(tl_wire::Copies copies) {
  return tl_wire::served(copies, Copy::kIt, true);
}

template <typename Copy> const std::vector<Command> &commandsOf() {
  using tl_wire::Copies;
  static const std::vector<Command> rows = {
#define TL_COMMAND_TYPE(name, code)
#define TL_COMMAND(type, name, code, copies, handler)                                             \
  {TL_##type##_CMD_TYPE, name, Copies::copies, [] {                                               \
     if constexpr (copyServes<Copy>(Copies::copies)) {                                            \
       return static_cast<Handler>(handler<Copy>);                                                \
     } else {                                                                                     \
       return static_cast<Handler>(nullptr);                                                      \
     }                                                                                            \
   }()},
#include "wire/tarnlib/commands.def"
#undef TL_COMMAND_TYPE
#undef TL_COMMAND
  };
  return rows;
}

// The handler of a command for this copy and controller, or null when it serves none.
template <typename Copy> Handler handlerOf(uint8_t type, uint8_t cmd, bool itController) {
  for (const Command &row : commandsOf<Copy>()) {
    if (row.type != type || row.cmd != cmd) continue;
    return tl_wire::served(row.copies, Copy::kIt, !itController) ? row.handler : nullptr;
  }
  return nullptr;
}

// Whether the copy serves any command of the type.
template <typename Copy> bool knownType(uint8_t type) {
  for (const Command &row : commandsOf<Copy>()) {
    if (row.type == type && row.handler != nullptr) return true;
  }
  return false;
}

template <typename Copy> TL_STATUS ProcessLibCommand(TL_LIB_CMD_PARAM_S *plcp) {
  const char *entry = Copy::kEntryName;
  if (plcp == nullptr) return TL_ERR_NULL_DATA_PTR;
  CTLLibrary &lib = library<Copy>();
  if (lib.initialized == 0) {
    // A shut-down of a library that is not running has nothing to do, and answers 0 as always.
    if (plcp->cmdType == TL_SYSTEM_CMD_TYPE && plcp->cmd == TL_EXIT_LIB) return TL_SUCCESS;
    const bool passes = plcp->cmdType == TL_SYSTEM_CMD_TYPE &&
                        (plcp->cmd == TL_INIT_LIB || plcp->cmd == Copy::kPreInitVersionCmd);
    if (!passes) {
      if (Copy::kLogsNotInitialised) TLDebugLog<Copy>(kLogError, "%s: Library Init has not been done yet", entry);
      return TL_ERR_LIB_NOT_INITIALIZED;
    }
  } else {
    TLDebugLog<Copy>(kLogInfo, Copy::kEntryLog, entry, plcp->cmdType, plcp->cmd);
  }
  // A command a summary does not ask finds the library as a whole start leaves it (in a run of
  // summaries every command asks one).
  const bool summaryAsked = lib.summaryRun.load() || servesSummary(*plcp);
  if (lib.initialized != 0 && lib.startPending.load() && !summaryAsked) {
    CompleteStart<Copy>(true);
  }
  CTLController *ctrl = nullptr;
  bool itController = false;
  if (plcp->cmdType != TL_SYSTEM_CMD_TYPE) {
    if (Copy::kLogsValidation) {
      TLDebugLog<Copy>(kLogError, "%s: commnad type %d", "ValidateInput", plcp->cmdType);
      TLDebugLog<Copy>(kLogError, "%s: ctrlId 0x%x", "ValidateInput", plcp->ctrlId);
    }
    if (GetCtrl<Copy>(plcp->ctrlId) == nullptr) {
      if (Copy::kLogsValidation) {
        TLDebugLog<Copy>(kLogError, "%s: Error: Invalid ctrlId 0x%x", "ValidateInput",
                         plcp->ctrlId);
      }
      TLDebugLog<Copy>(kLogError, "%s: Input not validated: retVal 0x%x", entry,
                       TL_ERR_INVALID_CTRL);
      return TL_ERR_INVALID_CTRL;
    }
    itController = !Copy::kIt && IsCtrlIT<Copy>(plcp->ctrlId);
    if (itController &&
        (plcp->cmdType == TL_LD_CMD_TYPE || plcp->cmdType == TL_CONFIG_CMD_TYPE)) {
      return TL_ERR_CMD_NOT_SUPPORTED;
    }
    ctrl = GetCtrl<Copy>(plcp->ctrlId);
    if (ctrl == nullptr) return Copy::kVanishedCtrlStatus;
    if (Copy::kLogsMutexWait) TLDebugLog<Copy>(kLogInfo, "%s: Trying to get ctrl Mutex\n", entry);
    const TL_STATUS locked = TLAcquireMutex<Copy>(&ctrl->mutex);
    if (locked != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "%s: TLAcquireMutex Failed %d\n", entry, locked);
      return locked;
    }
    TLDebugLog<Copy>(kLogDetail, "%s: Ctrl Mutex Acquired\n", entry);
  }
  const uint8_t type = plcp->cmdType;
  const uint8_t cmd = plcp->cmd;
  const bool known = knownType<Copy>(type);
  const Handler handler = known ? handlerOf<Copy>(type, cmd, itController) : nullptr;
  TL_STATUS status = TL_ERR_INVALID_CMD;
  // An adapter discovery could not bring up answers why, but for the records of its port.
  const bool down = ctrl != nullptr && ctrl->downStatus != TL_SUCCESS &&
                    !(type == TL_CTRL_CMD_TYPE && (cmd == TL_GET_PCI_INFO || cmd == TL_GET_DRIVER_INFO));
  // What is held of the adapters is read again after a command that may change one, and
  // during it.
  const bool changes = !down && handler != nullptr && !CommandOnlyReads(*plcp);
  if (changes) NoteAdaptersChanged<Copy>();
  // An entry that only reads (the start's discovery among them) asks each page once.
  const bool readsOnly = type == TL_SYSTEM_CMD_TYPE ? cmd == TL_INIT_LIB || cmd == TL_GET_SYSTEM_HEALTH : !changes;
  PageReadScope<Copy> pages(!down && handler != nullptr && readsOnly);
  if (down) {
    status = ctrl->downStatus;
  } else if (handler != nullptr) {
    status = handler(plcp);
    if (changes) NoteAdaptersChanged<Copy>();
  } else if (known) {
    if (type == TL_ENCL_CMD_TYPE) {
      TLDebugLog<Copy>(kLogError, "%s->TL_ENCL_CMD_TYPE: default hit!! cmdType 0x%X, cmd 0x%X\n",
                       entry, type, cmd);
    } else if (type == TL_PD_CMD_TYPE && itController) {
      TLDebugLog<Copy>(kLogError, "%s->TL_PD_CMD_TYPE: default hit (IT path)!! cmd 0x%X\n", entry,
                       cmd);
    } else {
      TLDebugLog<Copy>(kLogError, "%s->%s: default hit!! cmd 0x%X\n", entry,
                       tl_wire::commandTypeName(type), cmd);
    }
  }
  // The command may have shut the library: its slots are gone.
  if (ctrl != nullptr && lib.initialized != 0) {
    // One release for the one acquisition, whatever the handler answered.
    TLReleaseMutex<Copy>(&ctrl->mutex);
  }
  if (type == TL_EVENT_CMD_TYPE && cmd == TL_CLEAR_EVENT_LOG) RestartClearedLogReaders<Copy>();
  if (type == TL_SYSTEM_CMD_TYPE && cmd == TL_EXIT_LIB) return TL_SUCCESS;
  TLDebugLog<Copy>(kLogDetail, "%s Exit: cmdType = 0x%X, cmd = 0x%X, retVal = 0x%X", entry, type,
                   cmd, status);
  return status;
}

} // namespace

} // namespace tarnlib

TL_STATUS ProcessLibCommandIT(TL_LIB_CMD_PARAM_S *plcp) {
  return tarnlib::ProcessLibCommand<tarnlib::ItCopy>(plcp);
}

TL_STATUS ProcessLibCommandIR3(TL_LIB_CMD_PARAM_S *plcp) {
  return tarnlib::ProcessLibCommand<tarnlib::Ir3Copy>(plcp);
}

TL_ENTRY tarnlibEntryByName(const char *libraryName) {
  if (libraryName == nullptr) return nullptr;
  if (std::strcmp(libraryName, tarnlib::ItCopy::kLibraryName) == 0) return ProcessLibCommandIT;
  if (std::strcmp(libraryName, tarnlib::Ir3Copy::kLibraryName) == 0) return ProcessLibCommandIR3;
  return nullptr;
}
