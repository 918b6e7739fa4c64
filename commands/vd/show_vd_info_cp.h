// ShowVdInfoCp: the show verb on virtual drives of the firmware-frame RAID controllers, and
// the init and erase progress of JBOD drives:
//
//   /cx/vx show                      the virtual-drive table and its legend
//   /cx/vx show all                  the full report of each drive
//   /cx/vx show init|cc|bgi|migrate|erase   one progress row per drive
//   /cx/vx show autobgi | unmap      the automatic background initialisation, the unmap setting
//
// Every drive handled or refused gets a row in "Detailed Status"; a refused or failed drive
// does not stop the others, and fails the command.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"
#include "wire/vki/vx_ld_info.h"

class CmdObject;
class CpController;
class VirtualDisk;

class ShowVdInfoCp : public kit::RaidProcessor<ShowVdInfoCp, TOKEN_CPID_SHOW_VD_INFO> {
 public:
  ShowVdInfoCp() {}
  ~ShowVdInfoCp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;

  // 0 when the drive is of the kind the command names, else -1 (with a row unless all).
  int32_t validateIsVDorEPD(VirtualDisk *vd, bool vdFlag, std::string operation, bool all,
                            uint16_t number, bool epdFlag);
  static void fillStatusRow(uint8_t number, uint32_t code, const std::string &message,
                            json::Object &row, bool vdFlag, bool epdFlag);

  // Operation codes of the progress row.
  enum : uint8_t { kOpInit = 0, kOpCc = 1, kOpBgi = 2, kOpMigrate = 4, kOpErase = 5 };
  // One progress row of the drive from its progress record.
  static void showVdOpProgress(uint8_t number, VX_LD_PROGRESS progress, uint8_t operation,
                               json::Object &row, bool pointInTime, bool vdFlag, bool epdFlag);
  // The estimate of the time left for a progress value (0-65535) and its time value: the
  // seconds run so far, or with point-in-time progress the seconds per per cent left. The
  // buffer holds at least 128 bytes.
  static void formatEstimatedTimeLeft(uint32_t progress, uint32_t time, char *buffer,
                                      uint16_t time16, bool pointInTime);
  // "%d Seconds", "%d Minutes", "%d Hours %d Minutes" or "%d Days %d Hours %d Minutes".
  static void formatSeconds(int32_t seconds, char *buffer);

 private:
  bool vdTableFilled = false;
};
