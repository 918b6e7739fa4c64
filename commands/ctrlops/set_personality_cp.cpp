/*
 * Changes a RAID controller's auto-configuration record by reading it, editing the copy in memory
 * and writing it back once. The behaviour word is handled before the other options, because a
 * change of mode reads the record again and would replace bits set earlier. Options that are not
 * given keep the values that were read. Result rows gather along the way, and the last status
 * decides where they are placed, so it has to be set before the closing step runs.
 */
#include "commands/ctrlops/set_personality_cp.h"

#include <cctype>
#include <cstdlib>
#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/fw_status.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SetPersonalityCp);

namespace {

std::string upperCase(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Replaces the bits under the mask and keeps the rest of the word, so one option cannot disturb
// another. Value bits outside the mask are dropped.
void setBits(uint16_t &word, uint16_t mask, uint32_t value) {
  word = static_cast<uint16_t>((word & ~mask) | (value & mask));
}

}  // namespace

SetPersonalityCp::SetPersonalityCp(uint16_t) {}

SetPersonalityCp::~SetPersonalityCp() {}

void SetPersonalityCp::fillResultRow(uint8_t controllerNumber, uint32_t status, std::string method,
                            std::string text, json::Object &row) {
  kit::methodRow(row, controllerNumber, status, method, text);
}

// Words other than the four named ones are read as a decimal number cut to 8 bits: "7" gives 7,
// and a word without leading digits gives 0, the same mode as NONE.
uint16_t SetPersonalityCp::behaviourMode(const std::string &upperValue, std::string *shown) {
  *shown = upperValue;
  if (upperValue == "JBOD") return 6;
  if (upperValue == "SINGLEPDR") {
    *shown = "SINGLEPDR0";
    return 2;
  }
  if (upperValue == "EPD") return 5;
  if (upperValue == "NONE") return 0;
  return static_cast<uint8_t>(std::atoi(upperValue.c_str()));
}

// Comparisons are against upper-case words, so the caller has to convert the value first. For the
// on/off options, a value other than "ON" counts as off. Error recovery, SES management, fail on
// error and pinned cache are stored inverted: their bit is set to switch the feature off.
const char *SetPersonalityCp::applyOption(uint16_t key, const std::string &upperValue,
                                          int32_t intValue, uint32_t oem,
                                          VX_AUTO_CONFIG_PARAMS &params) {
  const bool on = upperValue == "ON";
  const bool low = upperValue == "LOW";
  uint16_t &options = params.auto_cfg_options;
  uint16_t &ext = params.auto_cfg_options2;
  switch (key) {
    case TOKEN_LOW_LATENCY: setBits(options, 0x0003, low ? 1 : 0); return "Low Latency";
    case TOKEN_BADBBU_LATENCY: setBits(options, 0x0004, low ? 0x0004 : 0); return "BadBBU Latency";
    case TOKEN_ERROR_RECOVERY: setBits(options, 0x0008, on ? 0 : 0x0008); return "Error Recovery";
    case TOKEN_SESMGMT: setBits(ext, 0x0004, on ? 0 : 0x0004); return "SES Management";
    case TOKEN_SECURE_SED:
      setBits(ext, 0x0002, on ? 0x0002 : 0);
      return oem == 2 ? "Auto Secure JBOD SED" : "Secure SED";
    case TOKEN_FAIL_PDON_ERROR: setBits(options, 0x0010, on ? 0 : 0x0010); return "Fail PD On Error";
    case TOKEN_VXIE_MODE:
      // The mode fills bits 5 and 6: a value of 2 becomes 2 << 5 = 0x0040, inside the mask 0x0060.
      // The "& 3" limits the input to 0 to 3.
      setBits(options, 0x0060, (static_cast<uint32_t>(static_cast<uint8_t>(intValue)) & 3u) << 5);
      return "SMART Mode";
    case TOKEN_PINNED_CACHE: setBits(options, 0x0080, on ? 0 : 0x0080); return "Pinned Cache";
    case TOKEN_MULTI_INIT: setBits(options, 0x0400, on ? 0x0400 : 0); return "Multi Init";
    case TOKEN_MULTIPATH: setBits(options, 0x0100, on ? 0x0100 : 0); return "Multipath";
    case TOKEN_XCOPY: setBits(options, 0x0200, on ? 0x0200 : 0); return "Extended Copy";
    case TOKEN_AUTOPINNEDCACHEDISCARD:
      // Two bits at 12 and 13: a value of 3 gives 0x3000, and a value of 4 wraps to 0.
      setBits(options, 0x3000, (static_cast<uint32_t>(intValue) & 3u) << 12);
      return "Discard PinnedCache ";
    case TOKEN_FAILPDONREADME:
      setBits(options, 0x0800, on ? 0x0800 : 0);
      return "Fail Pd On Read Error";
    default: return nullptr;
  }
}

int32_t SetPersonalityCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SetPersonalityCp::process");
  setCtrlIndex(controller);
  const uint8_t ctrl = getCtrlId();
  // Has to come before the option list is built, which dereferences the command.
  if (command == nullptr) return handleOuput(-1, kit::kNoManagerText);
  kit::Session session;
  if (!session.open(*this, controller,
                    {kit::kNoManagerText, kit::kNoAdapterText})) {
    return session.ended();
  }
  Adapter *adapter = session.adapter;
  uint32_t oem = 0;
  // The value only selects a row label in applyOption, so a failed query falls back to 0 instead
  // of ending the command.
  if (adapter->getOem(&oem) != 0) oem = 0;

  KeyValueList options(*command);
  json::Object row;
  json::Array rows;
  std::string message;
  int32_t lastStatus = 0;
  bool failed = false;
  auto addRow = [&](uint32_t status, const std::string &method, const std::string &text) {
    fillResultRow(ctrl, status, method, text, row);
    rows.Insert(json::UnknownElement(row));
  };
  // Rows go to "Detailed Status" after a failure, else under "Controller Properties".
  auto finish = [&]() {
    if (!rows.Empty()) {
      if (lastStatus != 0) {
        *detailedStatus = rows;
      } else {
        (*responseData)["Controller Properties"] = rows;
      }
    }
    handleOuput(failed ? 1 : 0, message);
    return lastStatus;
  };

  VX_AUTO_CONFIG_PARAMS params = {};
  const uint32_t readStatus = adapter->getAutoConfigParam(&params, 0, 0);
  appLog(AppLogLevel::EVERYTHING,
         "SetPersonalityCp::process called getAutoConfigParam and autoCfgParam=%d",
         params.auto_pd_cache);
  if (readStatus != 0) {
    addRow(readStatus, "Personality Options", getfwerrordescription(static_cast<int32_t>(readStatus)));
    failed = true;
    lastStatus = static_cast<int32_t>(readStatus);
    return finish();
  }

  const bool immediate = options.countKey(TOKEN_IMMEDIATE) > 0;
  // Bit 0 of the second option word, as just read from the controller, tells whether the immediate
  // form is accepted. The refusal comes before the write, so the controller keeps its settings.
  if ((params.auto_cfg_options2 & 0x0001) == 0 && immediate) {
    return handleOuput(-1, "Option Immediate is not supported in this behavior mode.");
  }

  if (KeyValue *behaviour = options.findKey(TOKEN_BEHAVIOR, 0)) {
    appLog(AppLogLevel::EVERYTHING, "SetPersonalityCp::process processing-behavior subToken=%d",
           behaviour->getKey());
    std::string shown;
    const uint16_t mode = behaviourMode(upperCase(behaviour->getValue()), &shown);
    if (mode != params.auto_pd_cache) {
      // Fetches the record for the requested mode, so that the options below are applied on top of
      // that mode's settings and not those of the current one.
      lastStatus = static_cast<int32_t>(adapter->getAutoConfigParam(&params, 0, static_cast<uint8_t>(mode)));
    }
    // Set after the re-read, since that call fills the same record and could overwrite the mode.
    params.auto_pd_cache = mode;
    if (lastStatus != 0) {
      // The re-read zeroed the record: nothing is written over the mode's settings.
      addRow(static_cast<uint32_t>(lastStatus), "Behavior Mode", getfwerrordescription(lastStatus));
      failed = true;
      return finish();
    }
    addRow(0, "Behavior Mode", shown);
  }

  // Options are applied in the order given; if one is repeated, the last value stays in the record
  // but each occurrence adds a row.
  for (uint32_t i = 0; i < options.size(); ++i) {
    KeyValue *item = options.itemAt(i);
    if (item == nullptr) continue;
    const std::string value = upperCase(item->getValue());
    appLog(AppLogLevel::EVERYTHING, "SetPersonalityCp::process processing subTokenId=%d value=%s",
           item->getKey(), value.c_str());
    const char *label = applyOption(item->getKey(), value, item->getIntValue(), oem, params);
    // The behaviour and immediate keys also pass through this loop; applyOption returns null for
    // them, so they get no second row.
    if (label != nullptr) addRow(0, label, value);
  }

  // The single write of all changes. The rows added so far already carry status 0, which is why
  // they are shown only when this call succeeds.
  const uint32_t status = adapter->setAutoConfigParam(&params, immediate ? 1 : 0);
  if (status == 0) {
    message = "Set personality property success";
    return finish();
  }
  std::string text = getfwerrordescription(static_cast<int32_t>(status));
  if (text.empty()) text = "Set personality property failed";
  // A pending reboot counts as success, but the firmware's text is printed in place of the success
  // message and the rows are left out.
  if (status == kFwRebootRequired) {
    lastStatus = 0;
  } else {
    lastStatus = static_cast<int32_t>(status);
    failed = true;
  }
  handleOuput(failed ? 1 : 0, text);
  return lastStatus;
}
