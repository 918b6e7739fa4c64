// CtProfileCp: the firmware profiles of a RAID controller (command-processor id 92):
//   /cx show profile                 the profile table and its legend
//   /cx set profile profileid=<id>   the profile for the next restart
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class CpController;

class CtProfileCp : public kit::RaidProcessor<CtProfileCp, TOKEN_CPID_CTRL_PRFL_INFO> {
 public:
  explicit CtProfileCp(uint16_t kind);
  ~CtProfileCp() override;

  // show: 0 (or 255 when the list cannot be read); set: the status printed, or -1.
  int32_t process(CpController *controller, CmdObject *command) override;

  // Reads the profile list and appends one row per profile to profileRows: 0, or 0xFF when
  // a read fails or the list does not fit its own header.
  uint8_t buildProfileTable(Adapter *adapter, json::Object &row);
  static void fillProfileRow(std::string mode, const char *profileId, uint32_t maxPhysicalDrives,
                             uint32_t maxLogicalDevices, uint32_t maxPcieDevices,
                             uint32_t maxAhciDevices, uint8_t optimal, int32_t compatible,
                             uint8_t isDefault, uint8_t current, uint8_t pending,
                             uint8_t writeBack, json::Object &row);
  static std::string getLegend();

 private:
  json::Object profileRow;
  json::Array profileRows;
};
