// CtModeMuxCp: "/cx/mx show", "/cx/mall show" and "/cx/mx|mall set mode=internal|external|auto"
// on the firmware-frame RAID controllers: the mode of the connector multiplexers 0 and 1.
// The rows go under "Connector Mode Info" ("Mux Info" for /mall show); the root processor
// prints them, except for the three refusals made before any mode is read.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class Adapter;
class KeyValueList;

class CtModeMuxCp : public kit::RaidProcessor<CtModeMuxCp, TOKEN_CPID_CTRL_CONNECTORMODE> {
 public:
  explicit CtModeMuxCp(uint16_t kind) : kind_(kind) {}
  ~CtModeMuxCp() override {}

  // 0 on success; the failing request's status, or -1.
  int32_t process(CpController *controller, CmdObject *command) override;

  // 1 "Internal", 2 "External", 3 "Auto"; any other mode "Unknown".
  static const char *getModeName(uint8_t mode);
  // {"Ctrl", "Status" "Failed", "Modecount_No", "ErrMsg", "ErrCd"} for a failure,
  // {"Ctrl", "Status" "Success ", "Modecount_No", "Value"} for status 0. Empties the row first.
  static void buildShowRow(uint32_t status, uint8_t ctrl, uint8_t connector,
                           const std::string &text, json::Object &row);
  // {"Ctrl", "Status" "Failed", "ErrMsg", "ErrCd"} or {"Ctrl", "Status" "Success ",
  // "Description"}. Empties the row first.
  static void buildSetRow(uint32_t status, uint8_t ctrl, const std::string &text,
                          json::Object &row);

 private:
  // The command's failure row (in the detail list): its status.
  int32_t fail(int32_t status, const json::Object &row);
  // A set's failure row with its message: the status.
  int32_t failSet(uint32_t status, uint8_t ctrl, const char *message);
  // The connector the command names, on a controller that has multiplexers; false when the
  // command ended (*result its result).
  bool findConnector(Adapter *adapter, KeyValueList &options, uint32_t *connector, int32_t *result);
  int32_t setModes(Adapter *adapter, uint8_t ctrl, uint32_t connector, bool all, KeyValueList &options);
  int32_t showModes(Adapter *adapter, uint8_t ctrl, uint32_t connector, bool all);

  uint16_t kind_;
  json::Object row_;
  json::Array failures_;
  json::Array successes_;
  std::string successMessage_;
  std::string failureMessage_;
};
