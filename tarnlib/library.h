// The state of one library copy: the library object with its 64 controller slots, the debug
// log and the tuning values. Each copy has its own (Copy is tarnlib::ItCopy or
// tarnlib::Ir3Copy); nothing here is shared between the copies.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/device.h"
#include "platform/sync.h"
#include "tarnlib/copy_trait.h"
#include "tarnlib/tarnlib.h"
#include "wire/mpi/messages.h"
#include "wire/mpi/pages.h"

namespace tarnlib {

inline constexpr uint32_t kFreeSlot = 255;
inline constexpr uint32_t kMaxPhys = 24;

// Protocols of a controller slot.
inline constexpr uint8_t kProtocolUnset = 0;
inline constexpr uint8_t kProtocolIt = 2;
inline constexpr uint8_t kProtocolIr = 3;

struct CTLController {
  uint32_t ctrlId = kFreeSlot;
  uint32_t portNumber = 0;
  uint8_t protocol = kProtocolUnset;
  platform::DeviceHandle portHandle = platform::kInvalidDevice;
  uint8_t pciBus = 0;
  uint8_t pciDevice = 0;
  uint8_t pciFunction = 0;
  uint8_t adapterType = 0;
  platform::MutexHandle mutex = nullptr;
  uint8_t enabledPhys = 0;
  uint64_t phySasAddress[kMaxPhys] = {};
  uint32_t biosVersion[3] = {}; // x86, EFI, FCode
  char packageVersion[12] = {};
  MPI_IOC_FACTS_REPLY iocFacts = {};
  uint32_t ioc6Flags = 0; // IR3
  uint8_t maxVolumes = 0; // IR3
  uint8_t maxPhysDisks = 0; // IR3
  uint8_t foreignScan[196] = {}; // IR3: the last foreign scan (TL_FRN_CFG_INFO_S)
  uint32_t pciDeviceId = 0; // IT, from IOC page 0
  uint32_t pciRevision = 0; // IT
  uint16_t vendorId = 0, deviceId = 0, subVendorId = 0, subDeviceId = 0; // IT
  char boardName[16] = {};
  bool psocVersionRead = false;
  uint8_t psocVersion[8] = {};
  // Page lengths in bytes by page type (extended type) and number: each adapter has its own.
  uint16_t pageLength[mpi_wire::kMpiPageTypeRows][mpi_wire::kMpiPageLengthCacheNumbers] = {};
  // IT: a drive came or went while discovery ran (set and read under the controller mutex).
  bool topologyChanged = false;
  // Not 0: discovery could not bring the adapter up (its IOC facts failed, or name a reply
  // frame the library's exchanges cannot carry). It stays listed and answers this status to
  // every command but its PCI and driver records.
  TL_STATUS downStatus = 0;
};

struct CTLLibrary {
  platform::MutexHandle mutex = nullptr;
  platform::MutexHandle cacheUpdateMutex = nullptr;
  platform::MutexHandle eventMutex = nullptr;
  bool is64BitSystem = false;
  uint32_t count = 0;
  CTLController ctrl[TL_MAX_CONTROLLERS];
  uint32_t initialized = 0;
  TL_LIB_PARAMS_S params = {};
  bool comStarted = false;
  platform::ThreadHandle enclThread = nullptr; // the enclosure-fault monitor's
  // A start for a summary (TL_INIT_FOR_SUMMARY) left the drives' monitor records and the
  // event registration to the first command that needs them (CompleteStart).
  std::atomic<bool> startPending{false};
  // The monitor records of such a start are made (by the first of the two steps it left).
  std::atomic<bool> monitorRecordsMade{false};
  // The caller's commands ask only a summary (TL_INIT_SUMMARY_RUN): none completes the start.
  std::atomic<bool> summaryRun{false};
  uint32_t pageSizeTable[mpi_wire::kMpiPageTypeRows][mpi_wire::kMpiPageSizeTableNumbers] = {};
};

// The debug log and the tuning values read from the ini file.
struct CTLDebug {
  platform::MutexHandle mutex = nullptr;
  uint8_t level = 0;
  uint8_t keep = 1;
  uint8_t fwDownloadTimeout = 10;
  uint16_t fwDownloadSize = 512;
  uint32_t level2Mask = 0;
  uint32_t scsiCommandFilter = 0;
  uint32_t rotateLogSize = 0; // KB; 0 means 100 MiB
  char directory[1024] = {};
  char path[1024] = {};
  char timeStamp[128] = {};
  uint16_t i2cMaxWriteSize = 0, i2cMaxReadSize = 0, i2cMaxReadWriteSize = 0;
  uint16_t i2cRetryCount = 5;
  uint8_t scsiCommandRetryCount = 20;
  uint16_t i2cDelayBetweenPackets = 25, i2cDelayForConfig = 25, i2cDelayForDrive = 250;
  uint16_t i2cFwEventsPollInterval = 10, i2cBmcAddress = 6;
  char i2cDriverName[1024] = {};
  uint8_t simulation = 0;
  char libPath[1024] = {};
  uint8_t maxManPageCount = 11;
};

template <typename Copy> CTLLibrary &library();
template <typename Copy> CTLDebug &debugLog();

// Message classes of the debug log (the IR3 copy writes every class).
inline constexpr uint32_t kLogInfo = 0x1;
inline constexpr uint32_t kLogError = 0x2;
inline constexpr uint32_t kLogDriveCache = 0x4;
inline constexpr uint32_t kLogIni = 0x800;
inline constexpr uint32_t kLogMpiDump = 0x4000;
inline constexpr uint32_t kLogFirmware = 0x10000;
inline constexpr uint32_t kLogDetail = 0x40000;

// --- Debug log (debug_log.cpp) ---
template <typename Copy> TL_STATUS TLDebugLog(uint32_t cls, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
template <typename Copy>
void TLDebugHexDump(uint32_t cls, const char *name, const void *buffer, uint32_t length);
template <typename Copy> void ReadIniFile();
template <typename Copy> TL_STATUS CTLDebug_SetDebugLevel(uint8_t level);
template <typename Copy> TL_STATUS CTLDebug_SetOverwrite(uint8_t overwrite);
template <typename Copy> TL_STATUS CTLDebug_SetDebugDir(const char *directory);
template <typename Copy> void CTLDebug_Reset();
template <typename Copy> void CTLDebug_Destroy();
template <typename Copy> TL_STATUS GetLibParams(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS SetLibParams(TL_LIB_CMD_PARAM_S *plcp);
// Renames name to name.1 after shifting name.1 .. name.(count-2) up; drops name.(count-1).
// 0, 1 when a buffer cannot be had, 2 when the final rename fails.
int RotateLogFiles(const char *name, int count);

// --- Mutexes (os_layer.cpp) ---
template <typename Copy> TL_STATUS TLInitMutex(platform::MutexHandle *mutex);
template <typename Copy> TL_STATUS TLAcquireMutex(platform::MutexHandle *mutex);
template <typename Copy> TL_STATUS TLReleaseMutex(platform::MutexHandle *mutex);
template <typename Copy> TL_STATUS TLDestroyMutex(platform::MutexHandle *mutex);

// --- Controller table (library.cpp) ---
template <typename Copy> CTLController *GetCtrl(uint32_t ctrlId);
template <typename Copy> CTLController *GetCtrlByIndex(uint32_t index);
template <typename Copy> uint32_t GetCtrlIndex(uint32_t ctrlId);
template <typename Copy> TL_STATUS AddCtrl(const CTLController &slot);
template <typename Copy> void RemoveCtrl(uint32_t ctrlId);
template <typename Copy> void CtrlCleanUp(CTLController *slot);
template <typename Copy> bool IsCtrlIT(uint32_t ctrlId);
template <typename Copy> void FillCtrlList(TL_CTRL_LIST_S *list);
// Reads the SAS addresses of the adapter's PHYs into its slot (entries.cpp).
template <typename Copy> TL_STATUS SetSASAddresses(CTLController *ctrl);

} // namespace tarnlib
