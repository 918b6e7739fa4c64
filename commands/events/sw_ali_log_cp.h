// SwAliLogCp: the full text report of a firmware-frame RAID controller (command-processor id
// 93), /cx show alilog [logfile=<file>]: the host, the controller's identity, interfaces,
// memory and capabilities, its high-availability state, properties and battery, every drive
// and virtual drive, the whole event history and the firmware terminal log, printed straight
// to the console in text (the front end copies it into the log file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_driver_info.h"

class Adapter;
class CmdObject;
class CpController;
class RaidManager;
struct VX_EVT_DETAIL;
struct VX_LD_INFO;
struct VX_LD_LIST_ENTRY;
struct VX_PD_INFO;

class SwAliLogCp : public kit::RaidProcessor<SwAliLogCp, TOKEN_CPID_CTRL_VW_ALILOG> {
 public:
  explicit SwAliLogCp(uint16_t kind);
  ~SwAliLogCp() override;

  // The status of the report: 0, the status of the section that ended it, or -1.
  int32_t process(CpController *controller, CmdObject *command) override;
  int32_t print(CpController *controller, uint8_t ctrlNumber);

  // The host lines.
  void printDateTime();
  void GetOSVersion();
  void GetMemInfo();
  void GetProcessorInfo();

  // The sections; each answers 0 or the status that ends the report.
  int32_t PrintPDInfo(CpController *controller, uint8_t ctrlNumber);
  int32_t SCSIReadDefect(CpController *controller, uint16_t deviceId);
  int32_t PrintLDInfo(CpController *controller, uint8_t ctrlNumber);
  int32_t PrintLDDataReduSpaceInfo(CpController *controller, const VX_LD_INFO *ld);
  int32_t PrintPdInLdInfo(CpController *controller, uint8_t targetId);
  int32_t PrintEventDetails(CpController *controller);

  // The time of an event in the report's own calendar (no time zone): "yy-mm-dd,hh:mm:ss "
  // from 2000-01-01, or "days:hours:minutes " after power-on, into kEventTimeTextSize bytes.
  static constexpr size_t kEventTimeTextSize = 100;
  static int32_t formatEventTime(uint32_t timeStamp, char *text);
  static bool isLeapYear(int32_t year);

  // Pieces of the report, whole texts for the tests.
  // "Date/Time:" line of a local time, hours on the 12-hour clock.
  static std::string dateTimeLine(const std::tm &local);
  // The RAID levels a controller supports, "NONE" when none applies.
  static std::string raidLevelList(uint32_t levels);
  // A count of blocks in MB: blocks x size / 1024 KB (a size of 0 counts as 512).
  static uint64_t sizeInMb(uint64_t blocks, uint16_t blockSize);
  // The redundant blocks of a virtual drive by its primary RAID level (0 where the level
  // keeps no copy or the drives per span leave no data drive).
  static uint64_t redundantBlocks(const VX_LD_INFO &ld);
  // One line of the event history.
  static std::string eventLine(const VX_EVT_DETAIL &event);
  // Drive words.
  static const char *firmwareStateText(uint16_t state, uint8_t powerState);
  static const char *speedText(uint8_t speed);

 private:
  void printHighAvailability();
  void printControllerSection();
  void printProperties();
  void printBattery();
  void printDrive(CpController *controller, const VX_PD_INFO &pd);
  // One virtual drive of the list: 0, or the status that ends the report.
  int32_t printLd(CpController *controller, Adapter *adapter, uint32_t index, const VX_LD_LIST_ENTRY &entry);
  uint16_t firstDriveBlockSize(uint8_t targetId);

  RaidManager *raidManager = nullptr;
  VX_CTRL_INFO ctrlInfo = {};
  VX_DRV_PCI_INFO pciInfo = {};
  VX_DRV_VERSION_INFO driverVersion = {};
  VX_BBU_STATUS bbuStatus = {};
  VX_BBU_DESIGN_INFO bbuDesign = {};
  uint8_t driverInfoMissing = 1;
  uint8_t ctrlNumber_ = 0;
};
