// CpShowFreeSpc: /cx show freespace, the free stretches of the first array of every drive
// group with the capacity a new virtual drive of the group's level could use there. Its table
// builder also serves the drive-group view (/cx/dx show all) for the groups of that command.
// Nothing is sent to the controller; everything comes from the RAID model's snapshot.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;
class KeyValueList;
class RaidManager;

class CpShowFreeSpc : public kit::RaidProcessor<CpShowFreeSpc, TOKEN_CPID_SHOW_FREESPACE> {
 public:
  CpShowFreeSpc() {}
  ~CpShowFreeSpc() override {}

  int32_t process(CpController *controller, CmdObject *command) override;

  // The rows {"ID", "DG", "AftrVD", "Size"} of the free segments of the group at `index` of
  // the snapshot's list, whose number is index - epdGroupsBefore: the number of rows, or -1
  // when the group or its first array cannot be read.
  static int32_t getfreespace(RaidManager *manager, json::Array &rows, uint16_t index,
                              uint16_t epdGroupsBefore);
  // The rows of every drive group, "ID" counted from 1: their number.
  static int32_t getallfreespace(RaidManager *manager, json::Array &rows);
  // The rows of the drive groups the command's drive-group option names (all for dall):
  // their number.
  static int32_t getFreeSpaceForDgs(RaidManager *manager, json::Array &rows, KeyValueList &options);
  static std::string getLegend();
  // The status with its description (the firmware's text first): the status.
  int32_t setShowStatus(int32_t status, std::string text);
};
