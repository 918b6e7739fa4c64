// ShowDriveCp: show on the drives of a firmware-frame RAID controller (/cx[/ex]/sx show ...):
// the drive table, the detailed report of each drive (with the hot-spare properties of hot
// spares, or the short report of a tape), the accumulated power-on hours (after a short
// self-test unless told not to), the security key id, and the JBOD table or the JBOD reports.
// Each drive gets its status row; a drive that fails does not stop the others, and the
// command then ends with the last failing code.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;
class KeyValueList;
class PhysicalDevice;

class ShowDriveCp : public kit::RaidProcessor<ShowDriveCp, TOKEN_CPID_SHOW_DRIVE_INFO> {
 public:
  ShowDriveCp();
  ~ShowDriveCp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;

 private:
  // One drive of the list, by the form of the command.
  void showDetails(PhysicalDevice *pd, const std::string &name);
  void showPowerOnHours(PhysicalDevice *pd, const std::string &name, bool skipSelfTest);
  void showKeyId(PhysicalDevice *pd, const std::string &name);
  void showJbod(PhysicalDevice *pd, const std::string &name, uint16_t state, bool epd,
                bool jbodAll);
  void showRow(PhysicalDevice *pd, const std::string &name, uint8_t deviceType);
  // The status row of a drive; a failing code becomes the overall status.
  void noteDrive(const std::string &name, const std::string &message, uint32_t code);

  uint8_t overallStatus = 0;
  uint8_t nonDiskCount = 0;
  bool allSlots = false;
  bool jbodReported = false;
  std::string jbodLegend;
};
