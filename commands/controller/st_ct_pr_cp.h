// StCtPrCp: "/cx set <property>=<value> ..." on the firmware-frame RAID controllers. One run
// per controller: the start reads, one Setting per option (commands/controller/property_set.h),
// the batched write, the rows under "Controller Properties" and "Detailed Status".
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
namespace property {
struct SetRun;
}

// The drive power-saving settings a GW option assembles (-1: not given).
struct GwCmdFull {
  int32_t gw_on = -1;  // 1 on, 0 off
  int32_t type = 0;    // 1 unconfigured drives, 2 hot spares, 3 virtual drives, 4 all
  std::string ldpsPolicy;
  int32_t disableLdpsHour = -1;
  int32_t disableLdpsMinute = -1;
  int32_t disableLdpsInterval = -1;
  int32_t spinDownTime = -1;
  int32_t spinUpEncDrvCnt = -1;
  int32_t spinUpEncDelay = -1;
};

class StCtPrCp : public kit::RaidProcessor<StCtPrCp, TOKEN_CPID_SET_CTRL_PROPS> {
 public:
  explicit StCtPrCp(uint16_t kind) : kind_(kind) {}
  ~StCtPrCp() override {}

  // The command's result: 0 when every option was carried out; the failing status of a start
  // read or of the batched write; -1 when an option was refused or failed otherwise.
  int32_t process(CpController *controller, CmdObject *command) override;

  // A hexadecimal text of at most 16 characters (an "0x" prefix counts) into two 32-bit
  // halves: up to 8 characters are read into low alone (high untouched); a longer text gives
  // its first eight digits after the prefix to high and the rest to low. Answers 1; 0 for a
  // null or too long text (nothing written) and at a character that is no digit (the half
  // being read keeps the digits before it, a half not reached in the long form reads 0).
  static uint32_t parseHex(const char *text, uint32_t *low, uint32_t *high);
  // parseHex, and on refusal the command's response "Given String is not a valid number!"
  // (status 1).
  uint32_t ConvertHex(const char *text, uint32_t *low, uint32_t *high);

  // The link-configuration row: {"Ctrl", "Status" "Failed", ["ConnName",] "LinkCfgId",
  // "ErrMsg", "ErrCd"} for a failure, {"Ctrl", "Status" "Success", ["ConnName",] "LinkCfgId",
  // "Description" (message or "-")} for status 0. Empties the row first.
  static void buildLinkConfigRow(uint8_t ctrl, uint32_t status, uint32_t configId,
                                 const std::string &connector, const std::string &message,
                                 json::Object &row);

  // GW: the drive power-saving request gathered from the command's items, then applied by
  // processSetGWCmd.
  int32_t handleSetGWCommand(property::SetRun &run);
  // One row per setting (batched changes of the held properties). 0 when every setting was
  // taken; -1 when one was refused, or its setter failed while the last status was 0; else
  // the last failing status. An early end (no drive power states, a policy level the
  // controller lacks) prints the bare failure, applies nothing and answers -1.
  int32_t processSetGWCmd(property::SetRun &run, const GwCmdFull &request);
  // The link-configuration write for every lane switch: 0, 116 (in force after a reboot; the
  // message holds the firmware's text of 116) or the failing status, with the reason in the
  // message where there is one.
  int32_t processLinkConfig(CpController *controller, uint16_t configId, std::string *message);

  // For the set steps: the shared detail list, response object and description.
  json::Array &detailList() { return *detailedStatus; }
  json::Object &responseObject() { return *responseData; }
  std::string &descriptionText() { return *description; }

 private:
  uint16_t kind_;
};
