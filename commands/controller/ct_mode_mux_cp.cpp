/*
 * Runs one connector-mode command from start to end: it finds the adapter, works out which
 * multiplexer is meant, then sets or reads the mode. process leads; findConnector can end the
 * command early by returning false with the result already filled in, and otherwise setModes or
 * showModes finishes it. Both gather rows in the object's own success and failure lists, which go
 * out through responseData and detailedStatus. A set changes a held copy first, so its begin,
 * change and end calls must keep that order.
 */
#include "commands/controller/ct_mode_mux_cp.h"

#include <cstdlib>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, CtModeMuxCp);

namespace {

const uint8_t kConnectors = 2;  // the multiplexers the command reaches: 0 and 1
const char kExit[] = "Exiting  CtModeMuxCp::process - retCode=%d";

// The connector the command names: its number, or kAll for /mall; false for a number above
// the last connector (every digit counts: 256 is no connector 0).
const uint32_t kAll = 0xFFFFFFFF;
bool connectorOf(const KeyValue *item, uint32_t *connector) {
  *connector = 0;
  // A command without the item means connector 0.
  if (item == nullptr) return true;
  const std::string text = item->getValue();
  // "All" arrives as the decimal text of its token, so it must be tested before the digits are
  // read as a connector number.
  if (text == std::to_string(TOKEN_OBJ_ALL)) {
    *connector = kAll;
    return true;
  }
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // On overflow strtoull gives its largest value, so an overlong digit string is still refused
  // below and the narrowing cast only sees 0 or 1.
  const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
  if (number >= kConnectors) return false;
  *connector = static_cast<uint32_t>(number);
  return true;
}

// Gives the code setMuxMode takes, in the numbering getModeName reads back: external is sent as 2,
// and 2 is shown as "External".
uint8_t modeOf(const KeyValue *item) {
  const int32_t token = item != nullptr ? item->getIntValue() : 0;
  switch (token) {
    case TOKEN_MUXINTERNAL: return 1;
    case TOKEN_MUXEXTERNAL: return 2;
    case TOKEN_MUXAUTO: return 3;
    default: return 0;
  }
}

}  // namespace

const char *CtModeMuxCp::getModeName(uint8_t mode) {
  return vxWordOf(kVxSasMuxModeWords, mode, "Unknown");
}

namespace {

// The mux rows' head: {"Ctrl", "Status"}, whose success word carries a trailing blank.
kit::ResultRow muxRow(uint32_t status, uint8_t ctrl, json::Object &row) {
  kit::ResultRow r(row);
  r.ctrl(ctrl).text("Status", status != 0 ? kit::kFailed : "Success ");
  return r;
}

}  // namespace

// The text has two uses: the error message when the status is not 0, else the mode's name.
void CtModeMuxCp::buildShowRow(uint32_t status, uint8_t ctrl, uint8_t connector,
                               const std::string &text, json::Object &row) {
  kit::ResultRow r = muxRow(status, ctrl, row);
  r.number("Modecount_No", connector);
  if (status != 0) {
    r.failure(text, status);
  } else {
    r.text("Value", text);
  }
}

void CtModeMuxCp::buildSetRow(uint32_t status, uint8_t ctrl, const std::string &text,
                              json::Object &row) {
  kit::ResultRow r = muxRow(status, ctrl, row);
  if (status != 0) {
    r.failure(text, status);
  } else {
    r.text("Description", text);
  }
}

// Hands the status back unchanged, so a caller can record the row and return in one step.
int32_t CtModeMuxCp::fail(int32_t status, const json::Object &row) {
  failures_.Insert(row);
  *detailedStatus = failures_;
  return status;
}

int32_t CtModeMuxCp::failSet(uint32_t status, uint8_t ctrl, const char *message) {
  failureMessage_ = message;
  buildSetRow(status, ctrl, failureMessage_, row_);
  return fail(static_cast<int32_t>(status), row_);
}

int32_t CtModeMuxCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering CtModeMuxCp::process");
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  const uint8_t ctrl = device != nullptr && device->getControllerId() != nullptr
                           ? device->getControllerId()->getIndex()
                           : 0;
  const uint16_t verb = command != nullptr ? command->getTokenId() : 0;
  // Stands in for the options of an absent command, so later lookups have a list to search.
  LinkedList<KeyValue *> noOptions;
  KeyValueList options(command != nullptr ? command->getKeyValueList() : &noOptions);

  // Without the RAID model the command cannot run: say so, never "Success".
  kit::Session session;
  // The order matters: the manager is used only once find has succeeded, and the adapter is asked
  // for only after initialize returned 0.
  uint32_t status = session.find(controller) ? session.manager->initialize() : kStatusFailure;
  if (status == 0) status = session.askAdapter();
  Adapter *adapter = session.adapter;
  if (status != 0) {
    // The text and the -1 are the same whichever of the three steps failed.
    return handleOuput(-1, "Failed to Communicate with the Controller");
  }
  uint32_t connector = 0;
  int32_t result = 0;
  if (!findConnector(adapter, options, &connector, &result)) return result;
  const bool all = connector == kAll;
  if (verb == TOKEN_SET) return setModes(adapter, ctrl, connector, all, options);
  if (verb == TOKEN_SHOW) return showModes(adapter, ctrl, connector, all);
  // Any other verb ends with 0 and no rows; only the multiplexer count was read.
  appLog(AppLogLevel::INFO, kExit, 0);
  return 0;
}

bool CtModeMuxCp::findConnector(Adapter *adapter, KeyValueList &options, uint32_t *connector, int32_t *result) {
  // The outcome is held back until the count is known, so connector 5 on a controller without
  // multiplexers is reported as "Not Found", not as an invalid number.
  const bool named = connectorOf(options.findKey(TOKEN_OBJ_CONNECTORMODE, 0), connector);
  uint8_t count = 0;
  const uint32_t status = adapter->getMuxCount(&count);
  appLog(AppLogLevel::INFO, "CtModeMuxCp::process - getMuxCount retCode:%d", static_cast<int>(status));
  if (status != 0) {
    *result = handleOuput(static_cast<int32_t>(status), "Connector Mode Count Operation Failed.");
    return false;
  }
  if (count == 0) {
    appLog(AppLogLevel::INFO, "CtModeMuxCp::process - Mux count is zero");
    *result = handleOuput(-1, "Connector Mode Not Found on the Controller.");
    return false;
  }
  if (!named) {
    *result = handleOuput(-1, "Invalid  Connector Mode Number.");
    return false;
  }
  return true;
}

// Makes one success row for the whole command, even when both connectors were changed.
int32_t CtModeMuxCp::setModes(Adapter *adapter, uint8_t ctrl, uint32_t connector, bool all, KeyValueList &options) {
  appLog(AppLogLevel::INFO, "CtModeMuxCp::process - Starting mux mode update");
  // Must come before any setMuxMode, which changes the copy this call begins.
  uint32_t status = adapter->beginMuxInfoUpdate();
  if (status != 0) return failSet(status, ctrl, "Connector Mode Count Operation Failed.");
  const uint8_t mode = modeOf(options.findKey(TOKEN_MODE, 0));
  appLog(AppLogLevel::INFO, "CtModeMuxCp::process - User provided MUX Mode : %d", mode);
  if (!all) {
    appLog(AppLogLevel::INFO, "CtModeMuxCp::process - Setting Mux mode with value : %d", mode);
    status = adapter->setMuxMode(mode, static_cast<uint8_t>(connector));
    if (status != 0) return failSet(status, ctrl, "Set Connector Mode Failed.");
  } else {
    appLog(AppLogLevel::INFO, "CtModeMuxCp::process - Request to set values for all Multipliers");
    for (uint8_t c = 0; c < kConnectors; ++c) {
      appLog(AppLogLevel::INFO, "CtModeMuxCp::process - Setting Mux mode with value : %d", mode);
      status = adapter->setMuxMode(mode, c);
      // Nothing is written: the held copy alone has the first change.
      if (status != 0) return failSet(status, ctrl, "Set Connector Mode Failed");
    }
  }
  // This writes the held copy, so with /mall both connectors change by one request, or neither is
  // sent when a step before it failed.
  status = adapter->endMuxInfoUpdate();
  appLog(AppLogLevel::INFO, "CtModeMuxCp::process - Mux mode update end - retCode : %d",
         static_cast<int>(status));
  if (status != 0) return failSet(status, ctrl, "Connector Mode Operation Failed.");
  successMessage_ = "MUX Mode Set Successfully.";
  buildSetRow(0, ctrl, successMessage_, row_);
  successes_.Insert(row_);
  (*responseData)["Connector Mode Info"] = successes_;
  appLog(AppLogLevel::INFO, kExit, 0);
  return 0;
}

int32_t CtModeMuxCp::showModes(Adapter *adapter, uint8_t ctrl, uint32_t connector, bool all) {
  const uint8_t first = all ? 0 : static_cast<uint8_t>(connector);
  // A single connector gives first == last and one pass; /mall gives 0 to 1.
  const uint8_t last = all ? kConnectors - 1 : first;
  for (uint8_t c = first; c <= last; ++c) {
    uint8_t mode = 0;
    const uint32_t status = adapter->getMuxMode(&mode, c);
    appLog(AppLogLevel::INFO, "CtModeMuxCp::process - getMuxMode retCode:%d", static_cast<int>(status));
    // The first failed read ends the command. The response is filled only after the loop, so if
    // connector 1 fails, the row already built for connector 0 is not shown.
    if (status != 0) {
      failureMessage_ = "Show MUXCount Operation Failed.";
      buildShowRow(status, ctrl, c, failureMessage_, row_);
      return fail(static_cast<int32_t>(status), row_);
    }
    appLog(AppLogLevel::INFO, "CtModeMuxCp::process - Current mux mode : %d", mode);
    buildShowRow(0, ctrl, c, getModeName(mode), row_);
    successes_.Insert(row_);
  }
  (*responseData)[all ? "Mux Info" : "Connector Mode Info"] = successes_;
  return 0;
}
