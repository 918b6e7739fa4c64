/*
 * Carries out a command that sets controller properties, one option after another, and reports a
 * result row for each outcome. The entry point opens a session, reads the controller's state,
 * begins a property update and then walks the options, handing each to a table-driven setter. A
 * shared run object carries the current option, the success and failure rows and the flag for an
 * unwritten batch. Batched changes reach the controller in one final write, so their success rows
 * stay provisional until that write returns. The remaining helpers parse hexadecimal text and
 * build rows for link configurations.
 */
#include "commands/controller/st_ct_pr_cp.h"

#include <cctype>
#include <cstring>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/controller/property_set.h"
#include "commands/controller/sw_ct_pr_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_ctrl_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, StCtPrCp);

namespace {

const char kWriteFailed[] = "Failed to set controller properties";

}  // namespace

namespace property {

// Keeps waitsForWrite parallel to successes: entry i tells whether row i still depends on the
// batch write. Both must grow together, because commitPending filters the rows by index.
void SetRun::success(const std::string &value, bool batched) {
  json::Object row;
  SwCtPrCp::buildPropertyRow(ctrl, 0, label, value, row);
  successes.Insert(row);
  waitsForWrite.push_back(batched);
}

void SetRun::failure(uint32_t code, const std::string &message) {
  json::Object row;
  SwCtPrCp::buildPropertyRow(ctrl, code, label, message, row);
  failures.Insert(row);
  // Nothing in this code clears the flag again, so one failed option marks the whole command as
  // failed even if later ones succeed.
  failed = true;
}

// For an option turned down before its setter is called; the status becomes -1 because there is no
// controller code to report.
void SetRun::refuse(const std::string &message) {
  status = -1;
  failure(kStatusFailure, message);
}

void SetRun::addFailureObject(const json::Object &row) {
  failures.Insert(row);
  failed = true;
}

void SetRun::addSuccessObject(const json::Object &row) {
  successes.Insert(row);
  // A ready-made row is never tied to the batch, so it survives a failed write.
  waitsForWrite.push_back(false);
}

// Writes the batch at most once per pending change and returns the write's code, or 0 when nothing
// was waiting. A reboot-required code counts as stored: the rows stay and only the description
// changes.
uint32_t SetRun::commitPending() {
  if (!pending) return 0;
  pending = false;
  const uint32_t written = adapter->endCtlrPropUpdate();
  appLog(AppLogLevel::INFO, "StCtPrCp::process endCtlrPropUpdate return with=%d",
         static_cast<int>(written));
  if (written != 0 && written != kFwRebootRequired) {
    // Nothing of the batch was stored: its rows go, the write's failure row stays.
    json::Array kept;
    std::vector<bool> keptFlags;
    for (size_t i = 0; i < waitsForWrite.size(); ++i) {
      // With flags {true, false, true} only row 1 is kept, since it did not depend on the failed
      // write.
      if (waitsForWrite[i]) continue;
      kept.Insert(successes[i]);
      keptFlags.push_back(false);
    }
    successes = kept;
    waitsForWrite = keptFlags;
    // failure() takes the row's name from label, so it is swapped for "-" while the row for the
    // whole batch is built, then put back.
    const std::string saved = label;
    label = "-";
    failure(written, kWriteFailed);
    label = saved;
    const std::string text = VWCliRootCp::getfwerrordescription(static_cast<int32_t>(written));
    cp.descriptionText() = text.empty() ? std::string(kWriteFailed) : text;
  } else {
    for (size_t i = 0; i < waitsForWrite.size(); ++i) waitsForWrite[i] = false;
    if (written == kFwRebootRequired) {
      cp.descriptionText() = "Please reboot the system for the changes to take effect";
    }
  }
  return written;
}

// Ends the command early from within an option. The commit has to come first, because it can drop
// success rows, add a failure row and change the description, all of which are copied out below.
void SetRun::endWithRows(int32_t code) {
  const uint32_t written = commitPending();
  // An error the option already reported takes precedence over the write's code.
  if (written != 0 && written != kFwRebootRequired && code == 0) {
    code = static_cast<int32_t>(written);
  }
  if (!failures.Empty()) cp.detailList() = failures;
  if (!successes.Empty()) cp.responseObject()["Controller Properties"] = successes;
  // Another option's failure keeps the command failed, whatever this option answered.
  if (code == 0 && failed) code = -1;
  endResult = cp.handleOuput(code, cp.descriptionText());
  ended = true;
}

// Answers with the text alone: unlike endWithRows, it neither commits the batch nor copies out the
// rows.
void SetRun::endBare(int32_t code, const std::string &text) {
  endResult = cp.handleOuput(code, text);
  ended = true;
}

const KeyValue *SetRun::find(uint16_t key, uint32_t n) const { return options.findKey(key, n); }

// The offset counts from the option being processed, so next(1) is the item right after it.
const KeyValue *SetRun::next(uint32_t offset) const { return options.itemAt(index + offset); }

namespace {

bool gateOpen(SetRun &run, const Gate &gate) {
  switch (gate.kind) {
    case GateKind::INFO:
    case GateKind::AFTER_READ: {
      const uint32_t word = report::infoWord(run.info, gate.word);
      // The bound keeps the shift defined; a bit number of 32 or more reads as closed. Bit 5 is
      // open for the word 0x20.
      return gate.bit < 32 && ((word >> gate.bit) & 1u) != 0;
    }
    case GateKind::CHECK: return (run.adapter->*gate.check)();
    case GateKind::FLAG: {
      uint8_t flag = 0;
      // A failed read counts as closed, so the option is refused rather than tried.
      return (run.adapter->*gate.flag)(&flag) == 0 && flag != 0;
    }
    case GateKind::NONE: break;
  }
  return true;
}

std::string shownValue(const SetRun &run, const Setting &setting) {
  // Without a format the row shows the option's word, which process has already put in upper case.
  if (setting.shown == nullptr) return run.word;
  char text[160] = {0};
  if (setting.shownNumber) {
    std::snprintf(text, sizeof text, setting.shown, run.number);
  } else {
    std::snprintf(text, sizeof text, setting.shown, run.word.c_str());
  }
  return text;
}

}  // namespace

// Returns false only when no value could be applied: the key has no setting, or its kind needs a
// step that is absent. A refused or failed option still returns true, its outcome being in the
// run's rows.
bool runSetting(SetRun &run, uint16_t key) {
  const Setting *found = settingOf(key);
  if (found == nullptr) return false;
  const Setting &setting = *found;
  run.previousLabel = run.label;
  // Set before the gate is tested, because the refusal row and its text both use the new label.
  run.label = setTextOf(setting.label, "", 0);
  if (!gateOpen(run, setting.gate)) {
    run.refuse(setTextOf(setting.gate.refusal, run.label, 0));
    return true;
  }
  // A step takes over the option entirely, including its rows and status.
  if (setting.step != nullptr) {
    setting.step(run, setting);
    return true;
  }
  uint32_t argument = 0;
  switch (setting.kind) {
    case SetValue::ON_OFF: argument = run.word == "ON" ? setting.on : setting.off; break;
    case SetValue::NUMBER:
      // The cast also catches negative input: -1 becomes 4294967295 and exceeds any smaller
      // maximum.
      if (static_cast<uint32_t>(run.number) > setting.max) {
        run.refuse(setTextOf(setting.range, run.label, 0));
        return true;
      }
      argument = static_cast<uint32_t>(run.number);
      break;
    case SetValue::WORDS:
      // A word that matches no entry falls back to the off code; if two entries match, the later
      // one wins.
      argument = setting.off;
      for (uint8_t i = 0; i < setting.wordCount; ++i) {
        if (run.word == setting.words[i].word) argument = setting.words[i].code;
      }
      break;
    case SetValue::NONE:
    case SetValue::STEP: return false;
  }
  uint32_t status = setting.apply(*run.adapter, argument);
  if (setting.way == SetWay::BIOS) {
    // This kind of change is finished at once, and only if the setter accepted it. The special
    // flag is set either way and decides which status process reports.
    if (status == 0) status = run.adapter->endBIOSDataUpdate();
    run.special = true;
  }
  // Only an accepted change makes the batch worth writing; a rejected one leaves pending as it
  // was.
  if (setting.way == SetWay::BATCHED && status == 0) run.pending = true;
  run.status = static_cast<int32_t>(status);
  if (status != 0) {
    run.failure(status, setTextOf(setting.failure, run.label, status));
  } else {
    run.success(shownValue(run, setting), setting.way == SetWay::BATCHED);
  }
  return true;
}

}  // namespace property

int32_t StCtPrCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering StCtPrCp::process");
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  uint8_t ctrl = 0;
  if (device != nullptr && device->getControllerId() != nullptr) {
    ctrl = device->getControllerId()->getIndex();
  }
  kit::Session session;
  if (!session.find(controller) || session.askAdapter() != 0) {
    handleOuput(-1, "Failed to Communicate with the Controller");
    return kStatusSignedFailure;
  }
  Adapter *adapter = session.adapter;

  // Stands in for the list when there is no command, so the loop simply finds no options.
  LinkedList<KeyValue *> noOptions;
  KeyValueList options(command != nullptr ? command->getKeyValueList() : &noOptions);

  VX_CTRL_INFO info = {};
  int32_t status = static_cast<int32_t>(adapter->getControllerInfo(&info));
  if (status != 0) return handleOuput(status, "CTRL_GET_INFO failed");
  VX_CTLR_PROP properties = {};
  status = static_cast<int32_t>(adapter->readCtrlProperties(&properties));
  if (status != 0) return handleOuput(status, "CTRL_PROPERTIES_GET failed");

  property::SetRun run(*this, options, info);
  run.ctrl = ctrl;
  run.controller = controller;
  run.device = device;
  run.manager = session.manager;
  run.adapter = adapter;
  status = static_cast<int32_t>(adapter->getOem(&run.oemType));
  if (status != 0) return handleOuput(status, "getOem failed");
  // Opened before any setter runs and after all the reads, so a failed read returns with no update
  // begun.
  status = static_cast<int32_t>(adapter->beginCtlrPropUpdate());
  if (status != 0) return handleOuput(status, "beginCtlrPropUpdate failed with error code ");
  appLog(AppLogLevel::INFO, "StCtPrCp::process OEM=%d attr_count=%d", static_cast<int>(run.oemType),
         static_cast<int>(options.size()));

  // An option that consumes following items raises skip: at index 3 with skip 2, the next index is
  // 6. It is reset on each pass so that it affects one step only.
  for (uint32_t i = 0; i < options.size() && !run.ended; i += 1 + run.skip) {
    run.index = i;
    run.skip = 0;
    run.item = options.itemAt(i);
    const uint16_t key = run.item != nullptr ? run.item->getKey() : 0;
    appLog(AppLogLevel::INFO, "StCtPrCp::process processing subTokenIDt=%d", key);
    if (key == TOKEN_OBJ_CONTROLLER || run.item == nullptr) continue;
    run.word = run.item->getValue();
    // Lets "on" match "ON" in the setters. The unsigned cast is needed because toupper is
    // undefined for negative char values.
    for (char &c : run.word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    run.number = run.item->getIntValue();
    // The items an option reads as its own (schedule sub-options and the like) come here
    // too: they have no setting of their own.
    if (!property::runSetting(run, key)) run.status = -1;
  }
  if (run.ended) return run.endResult;

  appLog(AppLogLevel::INFO, "StCtPrCp::process splFlagAlreadHandled=%d", run.special ? 1 : 0);
  // What is printed is what happened: the batch is written whenever a setter changed it,
  // also after options that wrote their own change at once.
  const bool hadPending = run.pending;
  const uint32_t written = run.commitPending();
  if (hadPending && written != 0 && written != kFwRebootRequired) {
    status = static_cast<int32_t>(written);
  } else if (!run.special) {
    // The write's status replaces the options' (116 has been told in the description).
    status = 0;
  } else {
    status = run.status;
  }
  if (!run.failures.Empty()) *detailedStatus = run.failures;
  if (!run.successes.Empty()) (*responseData)["Controller Properties"] = run.successes;
  if ((status == 0 || status == -1) && run.failed) status = -1;
  // The status counts only if a failure was recorded. With a failure and a last option status of
  // 5, the result is 5 when special is set and -1 otherwise, provided the batch write did not
  // fail; an item without a setting leaves -1 in the run but adds no failure, so alone it yields
  // 0.
  const int32_t result = run.failed ? status : 0;
  handleOuput(result, *description);
  return result;
}

// Returns 1 on success and 0 on bad input. Text of up to 8 characters fills only *low and leaves
// *high untouched, so callers should initialise it. Longer text fills *high first:
// "5000C50012345678" gives high 0x5000C500 and low 0x12345678.
uint32_t StCtPrCp::parseHex(const char *text, uint32_t *low, uint32_t *high) {
  if (text == nullptr || low == nullptr || high == nullptr) return 0;
  const size_t length = std::strlen(text);  // the prefix counts
  if (length > 16) return 0;
  const char *at = text;
  if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) at += 2;
  // Up to `count` digits into *half, most significant first: false at a character that is
  // no digit, the half then holding the digits before it.
  auto read = [&at](size_t count, uint32_t *half) {
    uint32_t value = 0;
    bool digits = true;
    for (size_t i = 0; i < count && *at != '\0'; ++i, ++at) {
      const uint8_t digit = hexDigitValue(*at, 16);
      if (digit == 255) {
        // For "12G4" the half ends as 0x12 and the read reports failure.
        digits = false;
        break;
      }
      value = value << 4 | digit;
    }
    *half = value;
    return digits;
  };
  if (length <= 8) return read(8, low) ? 1 : 0;
  if (!read(8, high)) {
    *low = 0;
    return 0;
  }
  return read(8, low) ? 1 : 0;
}

// Adds reporting to parseHex: a failed parse also answers the command with an error, while null
// text returns 0 without one.
uint32_t StCtPrCp::ConvertHex(const char *text, uint32_t *low, uint32_t *high) {
  appLog(AppLogLevel::INFO, "Entering StCtPrCp::ConvertHex str=%s", text != nullptr ? text : "");
  if (text == nullptr) return 0;
  if (parseHex(text, low, high) != 0) return 1;
  handleOuput(1, "Given String is not a valid number!");
  return 0;
}

// The message serves as the error text when status is nonzero and as the description otherwise,
// with "-" for an empty one. The connector name is left out of the row when it is empty.
void StCtPrCp::buildLinkConfigRow(uint8_t ctrl, uint32_t status, uint32_t configId,
                                  const std::string &connector, const std::string &message,
                                  json::Object &row) {
  kit::ResultRow r(row);
  r.ctrl(ctrl).status(status == 0);
  if (!connector.empty()) r.text("ConnName", connector);
  r.number("LinkCfgId", static_cast<int32_t>(configId));
  if (status != 0) {
    r.failure(message, status);
  } else {
    r.text("Description", message.empty() ? std::string("-") : message);
  }
}
