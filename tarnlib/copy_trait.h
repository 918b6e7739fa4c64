// The two copies of the library: one source built twice, each copy a set of its own (globals,
// tables, mutexes, ini file, debug log). Everything that differs between the copies is a
// member of its trait; code that differs reads the trait, never a copy's name.
//
// The members stand in groups by concern, in the same order in both traits; the IT trait says
// what each one means. kIt alone still names the copy itself: the kind of controller it drives
// (how a controller is known as an IT one, whether an integrated-RAID controller is taken, the
// IT controller's part of the controller record, the copies a command row serves) and the two
// routines written whole for each copy, the drive record and the controller-firmware flash.
//
// A log text that names its function through "%s" in one copy and writes the name itself in
// the other takes the name as its argument in both: the other copy's text skips it ("%.0s").
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tarnlib/tarnlib.h"
#include "wire/mpi/driver_request.h"
#include "wire/mpi/event_messages.h"
#include "wire/mpi/fw_image.h"
#include "wire/product/mpi_product.h"
#include "wire/scsi/sas_smp.h"

namespace tarnlib {

// A list of chip ids of the product data (wire/product/), or none.
struct ChipIdList {
  const uint16_t *ids = nullptr;
  size_t count = 0;
  constexpr ChipIdList() = default;
  template <size_t N> constexpr ChipIdList(const uint16_t (&list)[N]) : ids(list), count(N) {}
  bool holds(uint32_t id) const { return std::find(ids, ids + count, id) != ids + count; }
};

// The revision labels of a group of chips, by revision id (none past the last).
struct ChipRevisionLabels {
  ChipIdList chips;
  const char *labels[4];
};

struct ItCopy {
  // --- The copy ---------------------------------------------------------------------------
  static constexpr bool kIt = true;
  static constexpr const char *kEntryName = "ProcessLibCommandIT";
  static constexpr const char *kLibraryName = "tarnlibit";
  static constexpr uint32_t kFamilyByte = 5; // bits 24-31 of a controller id
  static constexpr uint32_t kAdapterType = mpi_wire::kMpiAdapterTypeSas3;

  // --- The command entry ------------------------------------------------------------------
  static constexpr uint8_t kPreInitVersionCmd = TL_GET_LIB_VERSION_EXT;
  // The library version texts (TL_GET_LIB_VERSION): "00" with "-" appended, and "07".
  static constexpr const char *kVersionMajor = "00-";
  static constexpr const char *kVersionMinor = "07";
  // A controller gone between the validation and the lookup.
  static constexpr TL_STATUS kVanishedCtrlStatus = TL_ERR_INVALID_CTRL;
  // A command before TL_INIT_LIB is logged.
  static constexpr bool kLogsNotInitialised = true;
  // The validation logs the command type and controller id of every non-system command.
  static constexpr bool kLogsValidation = true;
  // The wait for a controller's mutex is logged.
  static constexpr bool kLogsMutexWait = false;
  static constexpr const char *kEntryLog = "%s: ---- Entry: cmdType = 0x%X, cmd = 0x%X";
  // A handler's line for a controller id not in the table.
  static constexpr const char *kNoCtrlLog = "%s: Error: Invalid ctrlId %d";

  // --- The firmware-command emulation (6/3) -----------------------------------------------
  // The data pointer is tested before the size (else the sizes are logged and the size comes
  // first).
  static constexpr bool kDcmdChecksPointerFirst = true;
  // The opcode is logged at the detail level with the function's name (else at info level).
  static constexpr bool kDcmdLogsOpcodeInDetail = true;
  // An opcode not emulated is named in its log line.
  static constexpr bool kDcmdNamesUnknownOpcode = true;
  // The opcodes that only one copy emulates: the PHY loop-back test, the controller state
  // register and the PCIe lane connections.
  static constexpr bool kEmulatesPhyLoopback = true;
  static constexpr bool kEmulatesControllerState = true;
  static constexpr bool kEmulatesLaneConnections = true;

  // --- Controller discovery and the library's start ---------------------------------------
  static constexpr uint32_t kPortCount = 128; // ports 0 to 127 are tried
  // The slot records the adapter's PCI device id and revision (adapter page, IOC page 0) and
  // the controller information's vendor and device ids.
  static constexpr bool kRecordsPciIds = true;
  // The configuration-page size table is filled before discovery (else after it).
  static constexpr bool kSizesConfigPagesBeforeDiscovery = true;
  // The start logs the extended library version (else the short one).
  static constexpr bool kLogsExtendedVersion = true;
  static constexpr const char *kControllerKindLog = "I am an IT controller\n";
  static constexpr const char *kImageComponentLog = "%s: ImageComponent[%d] => Name : %.8s    Version : %.32s";

  // --- Controller information -------------------------------------------------------------
  // The chip revision labels of the adapters the copy drives.
  static constexpr ChipRevisionLabels kChipRevisionLabels[] = {
      {mpi_product::kChipGroupA, {"A0", "B0", "C0"}},
      {mpi_product::kChipGroupB, {"A0", "A1", "B0", "C0"}},
      {mpi_product::kChipGroupC, {"A0", "A0", "B0", "C0"}}};
  // The record reports RAID: IOC page 6's volume limits, the volume counts, the RAID
  // capabilities and the controller properties from the manufacturing pages (else fixed
  // properties, and no manufacturing defaults: TL_ERR_INVALID_CMD).
  static constexpr bool kReportsRaid = false;
  // The host interface comes from the PCI bus type (else PCI Express).
  static constexpr bool kReadsHostBusType = false;
  // The back-end device interface bits cleared and set.
  static constexpr uint8_t kDeviceInterfaceCleared = 0x05;
  static constexpr uint8_t kDeviceInterfaceSet = 0x7A;
  // NVMe: the device interface byte 106 and manufacturing page 9's NVMe support bit.
  static constexpr bool kReportsNvmeSupport = true;
  static constexpr bool kReportsPcieSpeed = true; // IO unit page 7's PCIe speed byte
  // The serial number is the board tracer number when there is one (else the SAS address).
  static constexpr bool kSerialFromTracerNumber = true;
  // The PSoC version of a board that carries one is an image component.
  static constexpr bool kReportsPsocVersion = true;
  // A failed BIOS version or IO unit page 0 read of the image components is logged.
  static constexpr bool kLogsComponentFailures = true;
  // The NVDATA component's text when the default and persistent versions differ.
  static constexpr const char *kNvdataVersionsText = "%s (D) %s (P)";

  // --- Operating-system layer -------------------------------------------------------------
  // An MPI request's direction may carry the flag 0x2000 besides 0x4000.
  static constexpr bool kTakesDirectionFlag2000 = true;
  // The adapter information page is written to the log as it is read.
  static constexpr bool kLogsAdapterInfo = true;
  // Windows 10.0 has its names (W2K10, W2K16, W2K19).
  static constexpr bool kNamesWindows10 = true;

  // --- Debug log and ini file -------------------------------------------------------------
  static constexpr const char *kIniName = "tarnlibconfit.ini";
  static constexpr const char *kIniPathVariable = nullptr; // no environment path
  static constexpr const char *kLogName = "tarnlibdebugit.txt";
  static constexpr uint8_t kScsiRetryDefault = 20; // SCSI_COMMAND_RETRY_COUNT without the ini
  // The ini file's tuning keys are read and used: ENCLOSUREPOLLING, UPLOADSIZE,
  // DEBUGLEVEL2MASK, ROTATELOGSIZE and the rest of the IT copy's list.
  static constexpr bool kReadsTuningKeys = true;
  // DEBUGLEVEL and OVERWRITE are numbers of any base (else decimals).
  static constexpr bool kIniLevelsAsNumbers = true;
  // The characters of a log message kept.
  static constexpr uint32_t kLogMessageLength = 1022;
  // An entry's time stamp: the date text, the milliseconds and the year (or the date text's
  // year with its line end, so that the entry's text starts on the next line).
  static constexpr const char *kTimeStampText = "%.19s.%03hu %.4s ";
  // Entries and dumps carry the thread id and the class; dumps the offset of each row.
  static constexpr bool kLogsThreadAndClass = true;
  static constexpr bool kDumpsOffsets = true;

  // --- Configuration pages ----------------------------------------------------------------
  static constexpr bool kNotReadyStatus = true; // config 0x20 with log info 0xF0001 answered so
  static constexpr bool kWriteConfigAsksHeader = false;
  // IOC FACTS is sent with room for sense data.
  static constexpr bool kIocFactsTakeSense = false;
  // The page dumps of the MPI class: the IOC facts, IOC page 0 and the SAS and PCIe IO unit
  // pages 0 (their PHY counts).
  static constexpr bool kDumpsIocPages = true;
  // The emulated page request (VX_DCMD_SAS_CONFIG_PAGE) has a second, older form
  // (cmdParam_1b[0] not 1).
  static constexpr bool kHasLegacyConfigPageForm = false;
  // A page the emulated request reads is dumped into the log.
  static constexpr bool kDumpsEmulatedPageReads = true;
  static constexpr const char *kWriteConfigFailedLog =
      "%s: Failed to write configuration page: pageType %d, pageNumber %d, dataLen %d, rval 0x%X";

  // --- Pass-through -----------------------------------------------------------------------
  static constexpr uint32_t kStpMinSize = 40;
  // A RAID member's SCSI commands go through the RAID pass-through (its disk number, its
  // handle), another drive's to the handle mapped from its target id (else the handle is the
  // target id).
  static constexpr bool kHasRaidPath = false;
  // A busy drive is asked again after a second while the retries last, and answers
  // TL_ERR_SCSI_BUSY (else the answer follows the IOC status alone).
  static constexpr bool kRetriesBusyDrives = true;
  // A busy drive's reply the IOC took reads as GOOD (else its CHECK CONDITION stays).
  static constexpr bool kReadsBusyAsGood = false;
  // A device not there (IOC status 0x43) answers TL_ERR_NO_DEVICE (else
  // TL_ERR_IOC_STATUS_BASE with the IOC status).
  static constexpr bool kAnswersGoneDeviceAsNoDevice = true;
  // A failed attempt is logged with the busy state and the retries.
  static constexpr bool kLogsFailedAttempts = true;

  // --- Event registration and the event thread --------------------------------------------
  // TL_REGISTER_AEN without a callback is refused (TL_ERR_NULL_DATA_PTR), else it maps events
  // and calls nothing.
  static constexpr bool kRefusesNullCallback = true;
  // A failed registration mutex is answered with its status (else
  // TL_ERR_MEMORY_ALLOC_FAILED).
  static constexpr bool kAnswersRegistrationMutexStatus = true;
  // The driver's event count takes its default of 200 also when the mask was enabled already.
  static constexpr bool kDefaultsEnabledDriverEvents = true;
  // The library's own registration stops at a controller whose event-log information cannot be
  // read (else it logs it and starts that controller from sequence 0).
  static constexpr bool kInternalRegistrationNeedsLogInfo = false;
  // A failed driver or firmware-log read of the event thread reaches the callback (status).
  static constexpr bool kReportsReadFailures = true;
  // The event subscription is cancelled with the table marked exiting, and a failed cancel is
  // logged.
  static constexpr bool kCancelsAsExiting = true;
  static constexpr bool kLogsCancelFailure = true;
  // The driver events a registration enables.
  static constexpr uint32_t kEnabledDriverEvents[] = {
      mpi_wire::kMpiEventSasDeviceStatusChange,   mpi_wire::kMpiEventSasDiscovery,
      mpi_wire::kMpiEventSasTopologyChangeList,   mpi_wire::kMpiEventSasEnclDeviceStatusChange,
      mpi_wire::kMpiEventPcieDeviceStatusChange,  mpi_wire::kMpiEventPcieEnumeration,
      mpi_wire::kMpiEventPcieTopologyChangeList,  mpi_wire::kMpiEventPcieLinkCounter,
      mpi_wire::kMpiEventDiagnosticTrigger};

  // --- Driver and firmware event mapping --------------------------------------------------
  // The events only one copy maps: the IR operation status and the PCIe events.
  static constexpr bool kMapsIrOperationStatus = false;
  static constexpr bool kMapsPcieEvents = true;
  // A SAS device status change rebuilds the drive cache once per sequence number.
  static constexpr bool kRebuildsCacheOncePerEvent = true;
  // The controller's topology flag is kept around a discovery: an arrival rebuilds the cache
  // only while none is flagged, and the discovery's end rebuilds it once more.
  static constexpr bool kKeepsTopologyFlag = true;
  // The event's lookups of a drive search the live list and then the removed one (else the
  // live list for an arrival, the removed list for a departure).
  static constexpr bool kEventLookupsSearchBothLists = true;
  // An enclosure handle names an enclosure of the adapter's own above this low byte: a
  // topology change's replaces the drive's enclosure index, an enclosure status change of one
  // not above it is skipped.
  static constexpr uint8_t kEventEnclosureHandleAbove = 0;
  // An enclosure status change: the first SEP that matches decides (else the first SES one),
  // and a removed SEP matches by its partner's enclosure index too, recorded under the
  // event's handle.
  static constexpr bool kEnclosureEventFirstMatchDecides = false;
  static constexpr bool kEnclosureEventTakesPartner = false;
  // Every code of the firmware-log table is mapped (else only the rows marked for the IT copy).
  static constexpr bool kMapsEveryLogCode = false;
  // A firmware-start entry lets the entries after it rebuild the drive cache again.
  static constexpr bool kFirmwareStartRearmsRebuild = false;
  // A firmware-log drive address: the enclosure index is checked against the known
  // enclosures (else 0; else taken as given), and a target id not in the cache is tried as a
  // second path's.
  static constexpr bool kChecksEventEnclosureIndex = true;
  static constexpr bool kEventAddressTriesPartner = false;

  // --- Event texts and the event-log commands ---------------------------------------------
  // Drive states are named with the RAID ones (else the two unconfigured states alone).
  static constexpr bool kNamesRaidDriveStates = false;
  // The description forms of volumes are written.
  static constexpr bool kWritesVolumeForms = false;
  // TL_GET_EVENT_SEQUENCE_INFO tests the size before the data pointer.
  static constexpr bool kEventInfoChecksSizeFirst = false;

  // --- Drive cache ------------------------------------------------------------------------
  // The cache record's name in the log texts.
  static constexpr const char *kPdInfoUnit = "CTLITPDInfo";
  // A second path is recorded by its device handle (altDeviceHandle), else by its enclosure
  // index (partnerEnclIndex).
  static constexpr bool kSecondPathByHandle = true;
  // An entry keeps the DeviceInfo word of its SAS device page (3 for NVMe).
  static constexpr bool kEntryKeepsDeviceInfo = true;
  // The removed-list position of a drive that lost one of two paths (or a SEP whose address is
  // a removed entry's second) is "keep": the dual-path entry stays as it was.
  static constexpr bool kKeepsMultipathRemoved = false;
  // The rebuild answers a failed cache-update mutex with its status (else 0).
  static constexpr bool kRebuildAnswersMutexFailure = true;
  // The rebuild answers the SAS walk's status, and a walk whose first page failed or that met
  // enclosure handle 0 ends it (else the rebuild goes on and answers 0).
  static constexpr bool kRebuildFollowsWalk = false;
  // Readers log the reader count as they come and go.
  static constexpr bool kLogsReaderCount = false;
  static constexpr const char *kReadWaitLog = "%s: Waiting for Read Access ... ";
  static constexpr const char *kRebuildWaitLog =
      "%s: %d instances reading m_pdInfo. Waiting 1 seconds to get access to update....";
  static constexpr const char *kRebuildCompletedLog = nullptr; // a line of its own before the exit
  static constexpr const char *kRebuildExitLog =
      "%s: Update completed, access to read is available: Exit rval 0x%x\n";

  // --- Drive discovery and SCSI queries ---------------------------------------------------
  // ATAPI devices pass the walk's selection mask (0x6680 with them, 0x4680 without).
  static constexpr bool kSelectsAtapiDevices = true;
  // NVMe devices are collected (the PCIe walk and AddPciePd).
  static constexpr bool kCollectsNvmeDevices = true;
  // A drive's volume, physical disk number, state and broken paths are collected.
  static constexpr bool kCollectsRaidMembership = false;
  // The SAS walk maps each device handle to its target id (a failure skips the device) rather
  // than taking the handle as it is.
  static constexpr bool kMapsWalkTargetIds = false;
  static constexpr uint16_t kInquiryTimeoutSeconds = TL_SCSI_DEFAULT_TIMEOUT; // READ CAPACITY's too
  static constexpr bool kLogsInquiryCdb = true;
  // READ CAPACITY(16) first, with size, block length and exponent at once; else (10) first and
  // (16) only for a large drive, the size alone.
  static constexpr bool kReadsCapacityLongFirst = true;
  // The media type reads VPD page 0xB1 only when the supported-pages list names it.
  static constexpr bool kListsVpdPagesForMedia = false;
  static constexpr const char *kAddPdMappedLog = "Inside AddPd SUCCESS target=%d pDevPage0->handle=%d\n";

  // --- Drive record and drive commands ----------------------------------------------------
  // The record starts with both connector indexes 0xFF and no enclosure partner (0xFFFF).
  static constexpr bool kMarksConnectorsAbsent = true;
  // The firmware-download prepare puts a RAID member into the firmware-update mode.
  static constexpr bool kHoldsMembersForFwUpdate = false;
  static constexpr const char *kUnconfigNullLog = "%s: pdList NULL";
  static constexpr const char *kEnclosureRefusedLog = "%s: Device is an Enclosure enclId %d";

  // --- Operating-system drives ------------------------------------------------------------
  // TL_GET_PARTITION_INFO reads the disk's partitions (else an empty record and
  // TL_ERR_INVALID_CMD).
  static constexpr bool kReadsPartitions = false;

  // --- Enclosures -------------------------------------------------------------------------
  // The slot count of the list entries is the valid one of diagnostic page 0x0A.
  static constexpr bool kCountsValidSlots = true;
  // The extended list's position: chassis slot (Flags bit 5), else the enclosure level unless
  // bit 7 says otherwise, with a 5-second wait while bit 6 holds it pending (else chassis slot
  // or the enclosure level).
  static constexpr bool kPositionFollowsLevelFlags = true;
  // The enclosure list logs a controller id not in the table.
  static constexpr bool kLogsUnknownListCtrl = true;
  static constexpr uint16_t kEnclStatusExPage = 2048; // page 0x02 bytes of the extended status
  // An enclosure status buffer too small for the elements is logged.
  static constexpr bool kLogsShortStatusBuffer = true;

  // --- Enclosure-fault and drive firmware-revision monitors -------------------------------
  // The enclosure-fault monitor starts only with ENCLOSUREPOLLING set (else always).
  static constexpr bool kMonitorNeedsPolling = true;
  // The monitor's lines: a scan's failed enclosure, the call of the revision check; a
  // revision record started and a drive skipped by its type; the stored and the read revision
  // in one line (else two).
  static constexpr bool kLogsEnclosureFaultFailures = true;
  static constexpr bool kLogsFwRevCall = false;
  static constexpr bool kLogsFwRevDetails = true;
  static constexpr bool kLogsRevisionsInOneLine = true;
  static constexpr const char *kMonitorNoCtrlLog =
      "monitorEnclosureFault: Following controller not found : ctrlInd %d\n";

  // --- PHYs and the topology --------------------------------------------------------------
  // The room a REPORT GENERAL asks for its response.
  static constexpr uint32_t kReportGeneralRoom = kSmpReportGeneralResponseSize;
  // A SAS address the topology walk finds in no drive of the list is logged.
  static constexpr bool kLogsUnknownSasAddress = true;
  // An expander's PHYs are learned from SAS Expander pages 0 (its handle, by enumeration) and
  // 1 (each PHY), else from an SMP DISCOVER to the expander.
  static constexpr bool kLearnsExpanderPhysFromPages = true;
  // A PHY the walk's marks do not know (an expander not listed, or past the marks) ends the
  // walk with TL_ERR_INVALID_PARAM (else it counts as visited).
  static constexpr bool kRefusesUnknownExpanderPhys = true;
  // The walk reads manufacturing page 9 and attaches the PCIe lanes of an adapter that
  // supports NVMe; the page's read is the status of a walk that visits no expander.
  static constexpr bool kAttachesPcieLanes = true;
  // The topology record's buffer.
  static constexpr uint32_t kTopologyBuffer = TL_TOPO_BUFFER_IT;
  // A TL_GET_TOPOLOGY_INFO buffer too small for the record: the function's name, the size the
  // record needs and the buffer's.
  static constexpr const char *kTopologyShortBufferLog =
      "%s: Error: Data buffer not large enough: Need:%d  Got:%d";

  // --- Firmware images ---------------------------------------------------------------------
  // Component images (word 0xEB000042 first) are known: as firmware and BIOS-region images,
  // their NVDATA, their versions and the header area before a BIOS region's images.
  static constexpr bool kKnowsComponentImages = true;

  // --- Firmware download ------------------------------------------------------------------
  // The command parameter bytes DecideFlashCommand logs.
  static constexpr uint32_t kFlashParamsLogged = 4;
  // A CPLD image (kind 5) is flashed.
  static constexpr bool kFlashesCpld = true;
  // A download piece: the time-out is FWDOWNLOADTIMEOUT's, a busy IOC ends the download
  // (TL_ERR_IOC_BUSY), and log info 0x30010412 asks for a power cycle
  // (TL_ERR_POWER_CYCLE_REQUIRED, a success for the rest of the downgrade road).
  static constexpr bool kDownloadTimedByIni = true;
  static constexpr bool kDownloadStopsWhenBusy = true;
  static constexpr bool kDownloadAsksPowerCycle = true;
  // An image's NVDATA fits an adapter whose revision is at most its highest-revision byte
  // when that is set (else only its own revision).
  static constexpr bool kNvdataTakesHighestRevision = true;
  // A plain image whose word at 44 names no firmware header chains its extended images from
  // the header at its start, as the IR3 flash check reads them (the IT check takes no such
  // image).
  static constexpr bool kChainsFromImageStart = false;

  // --- Image upload -----------------------------------------------------------------------
  static constexpr uint32_t kUploadPiece = 65536;
  // Upload image types of TL_UPLOAD_CTRL_IMAGE.
  static constexpr uint8_t kUploadTypes[] = {0, 1, 2, 3, 5, 6, 9, 10, 11, 13, 14, 15};
  static constexpr const char *kUploadTypeRefusedLog = "UploadCtrlImage: imagetype entered is not Supported\n";
  // The version uploads: the firmware header's bytes, an MPI 2.6 controller's header at the
  // offset the word at 44 holds; the package version's bytes, after a controller check.
  static constexpr uint32_t kFwVersionUpload = mpi_wire::kFwVersionUploadSize;
  static constexpr bool kFollowsFwHeaderOffset = true;
  static constexpr uint32_t kPackageVersionUpload = mpi_wire::kPackageUploadSize;
  static constexpr bool kPackageVersionChecksCtrl = true;

  // --- BIOS-region images -----------------------------------------------------------------
  // A BIOS-region image of code type 6 (kind 6) is written, unchecked.
  static constexpr bool kWritesBiosRegionImages = true;
  // The byte sum is checked before the PCI data structure (else after it).
  static constexpr bool kSumsBiosImageFirst = false;
  // The chips whose BIOS images fit one another, and those that only fit themselves.
  static constexpr ChipIdList kBiosFamily{mpi_product::kBiosFamilyIt};
  static constexpr ChipIdList kBiosSingles{mpi_product::kBiosSinglesIt};

  // --- Manufacturing-page backup ----------------------------------------------------------
  // The wait before the adapter's reset after a restore (0: none).
  static constexpr uint32_t kRestoreResetWaitMs = 20000;

  // --- Toolbox ----------------------------------------------------------------------------
  // The flash clean checks the controller and waits this long (0: the pass-through's own
  // minimum).
  static constexpr bool kCleanChecksCtrl = true;
  static constexpr uint32_t kCleanTimeoutSeconds = 180;
  // TL_CLEAR_CTRL_FLASH's erase options run from 1 to this one.
  static constexpr uint8_t kLastEraseOption = 10;
  static constexpr const char *kEraseOptionRefusedLog = "\tERROR: Invalid Erase Option!";
};

struct Ir3Copy {
  // --- The copy ---------------------------------------------------------------------------
  static constexpr bool kIt = false;
  static constexpr const char *kEntryName = "ProcessLibCommandIR3";
  static constexpr const char *kLibraryName = "tarnlibir-3";
  static constexpr uint32_t kFamilyByte = 4;
  static constexpr uint32_t kAdapterType = mpi_wire::kMpiAdapterTypeIr3;

  // --- The command entry ------------------------------------------------------------------
  static constexpr uint8_t kPreInitVersionCmd = TL_GET_LIB_VERSION;
  // "07" with "-" and "0" appended, and "16".
  static constexpr const char *kVersionMajor = "07-0";
  static constexpr const char *kVersionMinor = "16";
  static constexpr TL_STATUS kVanishedCtrlStatus = TL_ERR_LIB_NOT_INITIALIZED;
  static constexpr bool kLogsNotInitialised = false;
  static constexpr bool kLogsValidation = false;
  static constexpr bool kLogsMutexWait = true;
  static constexpr const char *kEntryLog = "%s Entry: cmdType = 0x%X, cmd = 0x%X\n";
  static constexpr const char *kNoCtrlLog = "%s: pCtrl is NULL, ctrlId %d\n";

  // --- The firmware-command emulation (6/3) -----------------------------------------------
  static constexpr bool kDcmdChecksPointerFirst = false;
  static constexpr bool kDcmdLogsOpcodeInDetail = false;
  static constexpr bool kDcmdNamesUnknownOpcode = false;
  static constexpr bool kEmulatesPhyLoopback = false;
  static constexpr bool kEmulatesControllerState = false;
  static constexpr bool kEmulatesLaneConnections = false;

  // --- Controller discovery and the library's start ---------------------------------------
  static constexpr uint32_t kPortCount = 255; // ports 0 to 254
  static constexpr bool kRecordsPciIds = false;
  static constexpr bool kSizesConfigPagesBeforeDiscovery = false;
  static constexpr bool kLogsExtendedVersion = false;
  static constexpr const char *kControllerKindLog = "DiscoverCtrl: I am an IT controller\n";
  static constexpr const char *kImageComponentLog = "%.0sImageComponent[%d] => Name : %.8s   Version : %.32s\n";

  // --- Controller information -------------------------------------------------------------
  static constexpr ChipRevisionLabels kChipRevisionLabels[] = {
      {mpi_product::kChipGroupD, {"A0", "B0", "C0"}},
      {mpi_product::kChipGroupB, {"A0", "A1"}}};
  static constexpr bool kReportsRaid = true;
  static constexpr bool kReadsHostBusType = true;
  static constexpr uint8_t kDeviceInterfaceCleared = 0x01;
  static constexpr uint8_t kDeviceInterfaceSet = 0x3E;
  static constexpr bool kReportsNvmeSupport = false;
  static constexpr bool kReportsPcieSpeed = false;
  static constexpr bool kSerialFromTracerNumber = false;
  static constexpr bool kReportsPsocVersion = false;
  static constexpr bool kLogsComponentFailures = false;
  static constexpr const char *kNvdataVersionsText = "%s (default) %s (persistent)";

  // --- Operating-system layer -------------------------------------------------------------
  static constexpr bool kTakesDirectionFlag2000 = false;
  static constexpr bool kLogsAdapterInfo = false;
  static constexpr bool kNamesWindows10 = false;

  // --- Debug log and ini file -------------------------------------------------------------
  static constexpr const char *kIniName = "tarnlibconf.ini";
  static constexpr const char *kIniPathVariable = "TARNLIB_INI_FILE_PATH";
  static constexpr const char *kLogName = "tarnlibdebugir-3.txt";
  static constexpr uint8_t kScsiRetryDefault = 0;
  static constexpr bool kReadsTuningKeys = false;
  static constexpr bool kIniLevelsAsNumbers = false;
  static constexpr uint32_t kLogMessageLength = 1023;
  static constexpr const char *kTimeStampText = "%.19s.%hu %s ";
  static constexpr bool kLogsThreadAndClass = false;
  static constexpr bool kDumpsOffsets = false;

  // --- Configuration pages ----------------------------------------------------------------
  static constexpr bool kNotReadyStatus = false;
  static constexpr bool kWriteConfigAsksHeader = true;
  static constexpr bool kIocFactsTakeSense = true;
  static constexpr bool kDumpsIocPages = false;
  static constexpr bool kHasLegacyConfigPageForm = true;
  static constexpr bool kDumpsEmulatedPageReads = false;
  static constexpr const char *kWriteConfigFailedLog =
      "%s: Failed to get configuration page: pageType %d, pageNumber %d, dataLen %d, rval 0x%X\n";

  // --- Pass-through -----------------------------------------------------------------------
  static constexpr uint32_t kStpMinSize = 24;
  static constexpr bool kHasRaidPath = true;
  static constexpr bool kRetriesBusyDrives = false;
  static constexpr bool kReadsBusyAsGood = true;
  static constexpr bool kAnswersGoneDeviceAsNoDevice = false;
  static constexpr bool kLogsFailedAttempts = false;

  // --- Event registration and the event thread --------------------------------------------
  static constexpr bool kRefusesNullCallback = false;
  static constexpr bool kAnswersRegistrationMutexStatus = false;
  static constexpr bool kDefaultsEnabledDriverEvents = false;
  static constexpr bool kInternalRegistrationNeedsLogInfo = true;
  static constexpr bool kReportsReadFailures = false;
  static constexpr bool kCancelsAsExiting = false;
  static constexpr bool kLogsCancelFailure = false;
  static constexpr uint32_t kEnabledDriverEvents[] = {
      mpi_wire::kMpiEventIrOperationStatus, mpi_wire::kMpiEventSasDiscovery,
      mpi_wire::kMpiEventSasTopologyChangeList, mpi_wire::kMpiEventSasEnclDeviceStatusChange,
      mpi_wire::kMpiEventDiagnosticTrigger};

  // --- Driver and firmware event mapping --------------------------------------------------
  static constexpr bool kMapsIrOperationStatus = true;
  static constexpr bool kMapsPcieEvents = false;
  static constexpr bool kRebuildsCacheOncePerEvent = false;
  static constexpr bool kKeepsTopologyFlag = false;
  static constexpr bool kEventLookupsSearchBothLists = false;
  static constexpr uint8_t kEventEnclosureHandleAbove = 1;
  static constexpr bool kEnclosureEventFirstMatchDecides = true;
  static constexpr bool kEnclosureEventTakesPartner = true;
  static constexpr bool kMapsEveryLogCode = true;
  static constexpr bool kFirmwareStartRearmsRebuild = true;
  static constexpr bool kChecksEventEnclosureIndex = false;
  static constexpr bool kEventAddressTriesPartner = true;

  // --- Event texts and the event-log commands ---------------------------------------------
  static constexpr bool kNamesRaidDriveStates = true;
  static constexpr bool kWritesVolumeForms = true;
  static constexpr bool kEventInfoChecksSizeFirst = true;

  // --- Drive cache ------------------------------------------------------------------------
  static constexpr const char *kPdInfoUnit = "CTLIRPDInfo";
  static constexpr bool kSecondPathByHandle = false;
  static constexpr bool kEntryKeepsDeviceInfo = false;
  static constexpr bool kKeepsMultipathRemoved = true;
  static constexpr bool kRebuildAnswersMutexFailure = false;
  static constexpr bool kRebuildFollowsWalk = true;
  static constexpr bool kLogsReaderCount = true;
  static constexpr const char *kReadWaitLog = "%.0sWaiting for Read Access ... ";
  static constexpr const char *kRebuildWaitLog =
      "%.0s%d instances reading m_pdInfo. Waiting to get access to update....";
  static constexpr const char *kRebuildCompletedLog = "Updation completed, access to read is available";
  static constexpr const char *kRebuildExitLog = "%.0sUpdateCtrlCache Exit rval 0x%x\n";

  // --- Drive discovery and SCSI queries ---------------------------------------------------
  static constexpr bool kSelectsAtapiDevices = false;
  static constexpr bool kCollectsNvmeDevices = false;
  static constexpr bool kCollectsRaidMembership = true;
  static constexpr bool kMapsWalkTargetIds = true;
  static constexpr uint16_t kInquiryTimeoutSeconds = 10;
  static constexpr bool kLogsInquiryCdb = false;
  static constexpr bool kReadsCapacityLongFirst = false;
  static constexpr bool kListsVpdPagesForMedia = true;
  static constexpr const char *kAddPdMappedLog = "Inside AddPd SUCCESS bus=0 target=%d pDevPage0->handle=%d\n";

  // --- Drive record and drive commands ----------------------------------------------------
  static constexpr bool kMarksConnectorsAbsent = false;
  static constexpr bool kHoldsMembersForFwUpdate = true;
  static constexpr const char *kUnconfigNullLog = "%.0sGetUnconfigPds: NULL data passed.";
  static constexpr const char *kEnclosureRefusedLog = "%.0sGetPDAllowedOperation: Device is an Enclosure enclId %d\n";

  // --- Operating-system drives ------------------------------------------------------------
  static constexpr bool kReadsPartitions = true;

  // --- Enclosures -------------------------------------------------------------------------
  static constexpr bool kCountsValidSlots = false;
  static constexpr bool kPositionFollowsLevelFlags = false;
  static constexpr bool kLogsUnknownListCtrl = false;
  static constexpr uint16_t kEnclStatusExPage = 4096;
  static constexpr bool kLogsShortStatusBuffer = false;

  // --- Enclosure-fault and drive firmware-revision monitors -------------------------------
  static constexpr bool kMonitorNeedsPolling = false;
  static constexpr bool kLogsEnclosureFaultFailures = false;
  static constexpr bool kLogsFwRevCall = true;
  static constexpr bool kLogsFwRevDetails = false;
  static constexpr bool kLogsRevisionsInOneLine = false;
  static constexpr const char *kMonitorNoCtrlLog = "monitorEnclosureFault: ptrCtrl for ctrlId %d is NULL\n";

  // --- PHYs and the topology --------------------------------------------------------------
  static constexpr uint32_t kReportGeneralRoom = kSmpResponseRoom;
  static constexpr bool kLogsUnknownSasAddress = false;
  static constexpr bool kLearnsExpanderPhysFromPages = false;
  static constexpr bool kRefusesUnknownExpanderPhys = false;
  static constexpr bool kAttachesPcieLanes = false;
  static constexpr uint32_t kTopologyBuffer = TL_TOPO_BUFFER_IR3;
  static constexpr const char *kTopologyShortBufferLog = "%.0sINSUFFICIENT DATA buffer length %d %d\n";

  // --- Firmware images ---------------------------------------------------------------------
  static constexpr bool kKnowsComponentImages = false;

  // --- Firmware download ------------------------------------------------------------------
  static constexpr uint32_t kFlashParamsLogged = 3;
  static constexpr bool kFlashesCpld = false;
  static constexpr bool kDownloadTimedByIni = false;
  static constexpr bool kDownloadStopsWhenBusy = false;
  static constexpr bool kDownloadAsksPowerCycle = false;
  static constexpr bool kNvdataTakesHighestRevision = false;
  static constexpr bool kChainsFromImageStart = true;

  // --- Image upload -----------------------------------------------------------------------
  static constexpr uint32_t kUploadPiece = 16384;
  static constexpr uint8_t kUploadTypes[] = {0, 1, 2, 3, 5, 6, 10};
  static constexpr const char *kUploadTypeRefusedLog = "UploadCtrlImage: ImageType entered is not Supported\n";
  static constexpr uint32_t kFwVersionUpload = mpi_wire::kFwVersionUploadSizeIr3;
  static constexpr bool kFollowsFwHeaderOffset = false;
  static constexpr uint32_t kPackageVersionUpload = mpi_wire::kPackageUploadSizeIr3;
  static constexpr bool kPackageVersionChecksCtrl = false;

  // --- BIOS-region images -----------------------------------------------------------------
  static constexpr bool kWritesBiosRegionImages = false;
  static constexpr bool kSumsBiosImageFirst = true;
  static constexpr ChipIdList kBiosFamily{mpi_product::kBiosFamilyIr3};
  static constexpr ChipIdList kBiosSingles{};

  // --- Manufacturing-page backup ----------------------------------------------------------
  static constexpr uint32_t kRestoreResetWaitMs = 0;

  // --- Toolbox ----------------------------------------------------------------------------
  static constexpr bool kCleanChecksCtrl = false;
  static constexpr uint32_t kCleanTimeoutSeconds = 0;
  static constexpr uint8_t kLastEraseOption = 8;
  static constexpr const char *kEraseOptionRefusedLog = "ClearCtrlFlash: Invalid Erase Option!";
};

// The extended version texts of the IT copy (TL_GET_LIB_VERSION_EXT).
inline constexpr const char *kItVersionExt[7] = {"07.", "11", "00.", "02", "00.", "03", "00"};

// A controller id of a copy: the slot number with the family byte on top.
template <typename Copy>
constexpr uint32_t controllerIdOf(uint32_t slot) {
  return slot | (Copy::kFamilyByte << 24);
}

} // namespace tarnlib
