/*
 * Carries out the show, set, get and delete operations on a controller's snapdumps. process stores
 * the controller number that addRow puts into result rows, makes sure an adapter can be had, and
 * branches on the command's token. The handlers report in two ways: they insert rows or response
 * data themselves and return a status, or they leave text in description, which process passes to
 * handleOuput. For a get, rttDumpWanted_ links the parts: process sets it, a refusal clears it,
 * and process reads it afterwards to decide on the driver's RTT log.
 */
#include "commands/events/snapdump_cp.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_dumps.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SnapdumpCp);

namespace {

// Both options end up as uint8_t, so a value within these limits survives the cast in
// handleSetSnapdump. The error texts there spell the same numbers out and have to change along
// with them.
constexpr int32_t kSaveCountMax = 255;
constexpr int32_t kDelayOcrMin = 15;
constexpr int32_t kDelayOcrMax = 60;

std::string upperCased(std::string text) {
  // toupper is defined for unsigned char values and EOF alone, so a char that may be negative is
  // converted first.
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The directory read into a buffer of its own: once with room for one entry, again with room
// for all when it holds more.
struct Directory {
  std::vector<uint8_t> bytes;
  uint8_t count() const { return bytes.empty() ? 0 : bytes[0]; }
  // index must be below held(); it is not checked here. The reference points into bytes, so
  // another read() invalidates it.
  const SnapDumpHdrEntry &entry(uint32_t index) const {
    return *reinterpret_cast<const SnapDumpHdrEntry *>(bytes.data() + kSnapDumpHdrListHeaderSize +
                                                       index * sizeof(SnapDumpHdrEntry));
  }
  // Entries the buffer holds (never more than the count).
  uint32_t held() const {
    // The count byte may state more entries than were asked for: with room for 3, a count of 5
    // gives 3 and a count of 2 gives 2.
    if (bytes.size() < kSnapDumpHdrListHeaderSize) return 0;
    const size_t room = (bytes.size() - kSnapDumpHdrListHeaderSize) / sizeof(SnapDumpHdrEntry);
    return count() < room ? count() : static_cast<uint32_t>(room);
  }
  uint32_t read(Adapter *adapter, uint32_t entries) {
    // The buffer is zeroed on each read, so a call that writes nothing leaves a count of 0.
    bytes.assign(kSnapDumpHdrListHeaderSize + size_t{entries} * sizeof(SnapDumpHdrEntry), 0);
    return adapter->getSnapDumpHDR(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
};

}  // namespace

SnapdumpCp::SnapdumpCp(uint16_t) {}

SnapdumpCp::~SnapdumpCp() {}

void SnapdumpCp::buildResultRow(uint8_t ctrl, int32_t status, const std::string &operation,
                                const std::string &message, json::Object &row) {
  kit::ResultRow(row, kit::ResultRow::Continued{})
      .ctrl(ctrl)
      .status(status == 0)
      .text("Ctrl_Prop", operation)
      .errCd(status)
      .errMsg(message);
}

// Uses ctrlNum_, so process must have stored the controller number before a row is added.
void SnapdumpCp::addRow(int32_t status, const std::string &operation, const std::string &message) {
  json::Object row;
  buildResultRow(ctrlNum_, status, operation, message, row);
  detailedStatus->Insert(json::UnknownElement(row));
}

// Callers decide by the returned pointer; *message is written on a failure and otherwise left as
// it was.
Adapter *SnapdumpCp::adapterOf(CpController *controller, std::string *message) {
  kit::Session session;
  if (!session.find(controller)) {
    *message = "Failed to get RAID Manager Instance";
    return nullptr;
  }
  if (session.askAdapter() != 0) *message = "Failed to communicate with the adapter";
  return session.adapter;
}

int32_t SnapdumpCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SnapdumpCp::process");
  description->clear();
  // Reset for each command, since an earlier get may have cleared it.
  rttDumpWanted_ = true;
  setCtrlIndex(controller);
  ctrlNum_ = getCtrlId();
  if (command == nullptr) return handleOuput(-1, std::string());
  const uint16_t operation = command->getTokenId();

  std::string message;
  if (adapterOf(controller, &message) == nullptr) return handleOuput(-1, message);
  appLog(AppLogLevel::EVERYTHING, "SnapdumpCp::process operation=%d", static_cast<int>(operation));
  // With altTerminology set, get is the one operation accepted, and handleGetSnapdump narrows it
  // further to a get without id, all or norttdump.
  if (altTerminology && operation != TOKEN_GET) return handleOuput(-1, "Unsupported Command");

  int32_t status = 0;
  switch (operation) {
    case TOKEN_SHOW:
      status = handleShowSnapdump(controller);
      break;
    case TOKEN_SET:
      status = handleSetSnapdump(controller, command);
      break;
    case TOKEN_GET: {
      status = handleGetSnapdump(controller, command);
      // The RTT log is taken even when the snapdump part failed, unless the handler cleared the
      // flag. A failure in either part makes the result -1, so a firmware status from the handler
      // is folded into -1 as well.
      if (rttDumpWanted_ && getDriverRTTDump(controller) != 0) status = -1;
      if (status != 0) status = -1;
      break;
    }
    case TOKEN_DELETE: {
      Adapter *adapter = adapterOf(controller, &message);
      if (adapter == nullptr || !adapter->isClearSnapDumpSupported()) {
        addRow(-1, "Snapdump delete", "Delete Snapdump is not supported.");
        return kStatusSignedFailure;
      }
      // Without force the command ends here, before handleClearSnapdump sends the deletion
      // request.
      if (KeyValueList(*command).countKey(TOKEN_FORCE) == 0) {
        return handleOuput(-1, "This command deletes snapdumps on controller, use force to confirm.");
      }
      status = handleClearSnapdump(controller);
      if (status != 0) {
        // This row is the whole answer, so the method returns without handleOuput. A successful
        // delete goes on to it with the text that handleClearSnapdump left in description.
        addRow(status, "Snapdump delete", getfwerrordescription(status));
        return status;
      }
      break;
    }
    default:
      break;
  }
  return handleOuput(status, *description);
}

int32_t SnapdumpCp::handleClearSnapdump(CpController *controller) {
  appLog(AppLogLevel::INFO, "Entering SnapdumpCp::handleClearSnapdump");
  *description = "Snapdump delete";
  Adapter *adapter = kit::adapterOf(controller);
  return adapter != nullptr ? static_cast<int32_t>(adapter->deleteSnapdumps()) : kStatusSignedFailure;
}

int32_t SnapdumpCp::handleShowSnapdump(CpController *controller) {
  appLog(AppLogLevel::INFO, "Entering SnapdumpCp::handleShowSnapdump");
  const std::string operation = "Show Snapdump";
  json::Array properties;
  json::Array details;
  // Exits that may have rows gathered go through finish, so what was read before a failure is
  // still shown. An empty array adds no key to the response.
  auto finish = [&](int32_t result) {
    if (!properties.Empty()) (*responseData)["SnapDump Properties"] = properties;
    if (!details.Empty()) (*responseData)["SnapDump Details"] = details;
    return result;
  };
  auto property = [&](const char *name, const json::UnknownElement &value) {
    json::Object row;
    row["Ctrl_Prop"] = json::String(name);
    row["Value"] = value;
    properties.Insert(json::UnknownElement(row));
  };

  Adapter *adapter = adapterOf(controller, description);
  if (adapter == nullptr) return kStatusSignedFailure;
  if (!adapter->isSnapDumpSupported()) {
    addRow(-1, operation, "Snapdump not supported");
    return kStatusSignedFailure;
  }
  uint8_t enabled = 0;
  uint32_t status = adapter->getEnableSnapDump(&enabled);
  appLog(AppLogLevel::EVERYTHING, "SnapdumpCp::handleShowSnapdump snapdump=%d retcode=%d",
         static_cast<int>(enabled), static_cast<int>(status));
  if (status != 0) {
    addRow(static_cast<int32_t>(status), "Show Snpadump",
           getfwerrordescription(static_cast<int32_t>(status)));
    return finish(1);
  }
  property("Snapdump", json::String(enabled != 0 ? "ON" : "OFF"));
  // With the feature off the answer is the single OFF row; neither the settings nor the directory
  // are read.
  if (enabled == 0) return finish(0);

  uint8_t saveCount = 0;
  uint8_t delayOcr = 0;
  adapter->getSnapDumpInfo(&saveCount, &delayOcr);  // a failure shows the zeros
  appLog(AppLogLevel::EVERYTHING,
         "showsnapdump snapDumpNum=%d, trigSnapdumpMinNumSecBforeOcr=%d, isSnapPropRO=%d",
         static_cast<int>(saveCount), static_cast<int>(delayOcr), 0);
  property("Snapdump Save Count", json::Long(saveCount));
  property("Snapdump Delay OCR", json::Long(delayOcr));
  property("Snapdump properties", json::String("Read-Write"));

  Directory directory;
  // Room for one entry is enough to learn the count, and a count of 0 or 1 is served from this
  // buffer without a second read.
  status = directory.read(adapter, 1);
  const uint8_t count = status == 0 ? directory.count() : 0;
  property("Snapdump Current Count", json::Long(count));
  appLog(AppLogLevel::EVERYTHING,
         "handleShowSnapdump retcode=%d of getSnapdumpHDR and coutOfHDRs=%d",
         static_cast<int>(status), static_cast<int>(count));
  if (status != 0) return finish(0);
  if (count > 1) {
    status = directory.read(adapter, count);
    if (status != 0) {
      addRow(static_cast<int32_t>(status), operation,
             getfwerrordescription(static_cast<int32_t>(status)));
      return finish(1);
    }
  }
  // Two bounds are needed because count dates from the first read and held() from the latest: if
  // the first said 3 and the second says 2, two entries are listed.
  for (uint32_t i = 0; i < count && i < directory.held(); ++i) {
    const SnapDumpHdrEntry &e = directory.entry(i);
    appLog(AppLogLevel::EVERYTHING, "handleShowSnapdump getSnapdumpHDR idx=%d num=%d size=%ld type=%d",
           static_cast<int>(i), static_cast<int>(e.id), static_cast<long>(e.size),
           static_cast<int>(e.content_type));
    // The month comes first: 7 March 2024, 14:05:09 becomes 03-07-2024 14:05:09.
    char time[32] = {};
    std::snprintf(time, sizeof time, "%02d-%02d-%04d %02d:%02d:%02d", e.month, e.day, e.year,
                  e.hour, e.minute, e.second);
    json::Object row;
    row["ID"] = json::Long(e.id);
    row["Snapdump Size"] = json::UInt64(e.size, json::FORMAT_INTEGER);
    row["Snapdump time"] = json::String(time);
    // A trigger of 0 leaves the field out; 2 shows Yes and other values show No.
    if (e.trigger != 0) row["OnDemand"] = json::String(e.trigger == 2 ? "Yes" : "No");
    details.Insert(json::UnknownElement(row));
  }
  return finish(0);
}

int32_t SnapdumpCp::handleSetSnapdump(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SnapdumpCp::handleSetSnapdump");
  const std::string operation = "Set Snapdump";
  Adapter *adapter = adapterOf(controller, description);
  if (adapter == nullptr) return kStatusSignedFailure;
  if (!adapter->isSnapDumpSupported()) {
    addRow(-1, operation, "Snapdump not supported");
    return kStatusSignedFailure;
  }
  const KeyValueList options(*command);
  json::Array changed;
  auto changedRow = [&](const char *name, const json::UnknownElement &value) {
    json::Object row;
    row["Ctrl_Prop"] = json::String(name);
    row["Value"] = value;
    changed.Insert(json::UnknownElement(row));
  };
  auto finish = [&](int32_t result) {
    if (!changed.Empty()) (*responseData)["Controller Properties"] = changed;
    return result;
  };

  // A state option is handled alone: the method returns from this branch, so savecount or delayocr
  // on the same command are not looked at.
  if (KeyValue *state = options.findKey(TOKEN_STATE, 0)) {
    const std::string value = state->getValue();
    const uint8_t enable = upperCased(value) == "ON" ? 1 : 0;
    // A failed read of the properties is a failure too, not a write of nothing.
    uint32_t status = adapter->beginCtlrPropUpdate();
    // Each step runs only if the one before returned 0, so endCtlrPropUpdate is not reached after
    // a failed begin or set, and status keeps the first failure.
    if (status == 0) status = adapter->setEnableSnapDump(enable);
    if (status == 0) status = adapter->endCtlrPropUpdate();
    if (status != 0) {
      addRow(static_cast<int32_t>(status), operation,
             getfwerrordescription(static_cast<int32_t>(status)));
      return finish(1);
    }
    changedRow("Set Snapdump", json::String(value));
    return finish(0);
  }

  bool failed = false;
  uint8_t saveCount = 0;
  uint8_t delayOcr = 0;
  // setSnapDumpInfo takes both values at once, so the current pair is read first and an option
  // left out keeps its value: with 2 and 15 stored, savecount=5 sends 5 and 15.
  const uint32_t read = adapter->getSnapDumpInfo(&saveCount, &delayOcr);
  if (read != 0) {
    addRow(static_cast<int32_t>(read), operation, getfwerrordescription(static_cast<int32_t>(read)));
    failed = true;
  }
  KeyValue *count = options.findKey(TOKEN_SAVECOUNT, 0);
  if (count != nullptr) {
    const int32_t value = count->getIntValue();
    // Range errors are collected instead of returned at once, so one command can report a bad
    // savecount and a bad delayocr together.
    if (value < 0 || value > kSaveCountMax) {
      addRow(-1, operation, "Valid range for savecount is from 0 to 255");
      failed = true;
    }
    // An out-of-range value is cut here (300 becomes 44), but failed is then set and the method
    // returns before anything is sent.
    saveCount = static_cast<uint8_t>(value);
  }
  KeyValue *delay = options.findKey(TOKEN_DELAYOCR, 0);
  if (delay != nullptr) {
    const int32_t value = delay->getIntValue();
    if (value < kDelayOcrMin || value > kDelayOcrMax) {
      addRow(-1, operation, "Valid range for delayocr is from 15 to 60");
      failed = true;
    }
    delayOcr = static_cast<uint8_t>(value);
  }
  if (failed) return kStatusSignedFailure;

  const uint32_t status = adapter->setSnapDumpInfo(saveCount, delayOcr);
  if (status != 0) {
    addRow(static_cast<int32_t>(status), operation,
           getfwerrordescription(static_cast<int32_t>(status)));
    return finish(1);
  }
  // Rows are for the options given; a value carried over from the controller is not listed as
  // changed.
  if (count != nullptr) changedRow("SaveCount", json::Long(saveCount));
  if (delay != nullptr) changedRow("DelayOCR", json::Long(delayOcr));
  return finish(0);
}
