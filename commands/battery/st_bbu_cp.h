// StBbuCp: set and start on the battery (/cx/bbu) or the cache-protection module (/cx/cg) of
// a firmware-frame RAID controller: the learn delay, the battery mode, the auto-learn mode and
// the learn start time, sleep and seal, and a learn cycle started now.
//
//   korbcli /c0/bbu set learnDelayInterval=24 learnStartTime=MON 3
//   korbcli /c0/cg start learn
//
// Every option of a command is checked before anything is sent, so a refused command changes
// nothing; each accepted option then writes what it changes (the properties record whole, so
// a later option carries the earlier ones' changes) and reports a row.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class CpController;
class KeyValueList;

namespace bbu_set {
struct Module;
struct Option;
}  // namespace bbu_set

class StBbuCp : public kit::RaidProcessor<StBbuCp, TOKEN_CPID_CTRL_BBUSET> {
 public:
  explicit StBbuCp(uint16_t kind);
  ~StBbuCp() override {}

  // The status of the last request made for an option, the last failing one's when an option
  // failed (0 when no option was handled), -1 after a refusal, or the status of a failed
  // controller-clock read.
  int32_t process(CpController *controller, CmdObject *command) override;

  // The controller clock in seconds since 2000-01-01 00:00 local; on failure the response is
  // printed ("BBU Mode not supported ") and the request's status answered.
  uint32_t getControllerSeconds(Adapter *adapter, uint32_t *seconds);
  // Seconds of the local daylight-saving shift (3600 in a zone with a one-hour shift).
  static int64_t getDstBias();
  // The rows of one option: a failure fills statusRow {"Ctrl", "Status" "Failed",
  // "Cellguard-Prop"/"Bbu-Prop", "ErrMsg", "ErrCd"}; a success fills propertyRow
  // {"Cellguard-Prop"/"BBU-Prop", "Description"} and statusRow {"Ctrl", "Status" "Success",
  // "BBU-Prop", "ErrMsg" "-", "ErrCd" 0}. Both rows are emptied first.
  void fillResultRows(uint8_t controllerNumber, uint32_t status, const std::string &property,
                      const std::string &text, json::Object &statusRow, json::Object &propertyRow);

  // Seconds from the local time `now` to the next start on the weekday (0 Sunday) at the
  // hour (0-23): later today, or on a later day, or next week when the hour has begun today.
  static int32_t secondsToLearnStart(const struct tm &now, int weekday, int hour);
  // The next learn time (firmware time) for a start on the weekday at the hour, with the
  // controller clock at `controllerSeconds`; a start in summer time is moved one shift later.
  static uint32_t nextLearnTime(uint32_t controllerSeconds, int weekday, int hour);

 private:
  // The command's steps. readModule answers the refusal's text (null: none), which process
  // prints; planOptions prints its own and answers false, with ended_ what process returns.
  const char *readModule(Adapter *adapter, const KeyValueList &options, bbu_set::Module *module);
  bool planOptions(Adapter *adapter, const KeyValueList &options, const bbu_set::Module &module,
                   std::vector<bbu_set::Option> *planned);
  int32_t writeOptions(Adapter *adapter, uint8_t ctrlNumber, bbu_set::Module *module,
                       const std::vector<bbu_set::Option> &planned);

  bool isCG = false;
  int32_t ended_ = 0;  // what process answers once a step ended the command
};
