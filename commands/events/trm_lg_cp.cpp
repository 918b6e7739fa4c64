/*
 * Prints the firmware's terminal log, shows or changes its battery-backup setting, or clears it.
 * process finds the controller's session, gathers the options and then takes one of two paths.
 * Showing the contents goes through printTTYLog, which reads piece after piece with readTTYLog and
 * writes straight to the console. The other operations make a single adapter request and turn its
 * status into one row, placed among the successes or the failures.
 */
#include "commands/events/trm_lg_cp.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/events/deq_lg_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/status.h"
#include "model/adapter.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_dumps.h"
#include "wire/vki/fw_status.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, TrmLgCP);

namespace {

constexpr uint32_t kMsgTermLogTitle = 0x36007;
constexpr uint32_t kMsgTermLogReadError = 0x36006;
// The request asks for the whole chunk record, its count field as well as its text.
constexpr uint16_t kPieceLength = sizeof(VX_TTY_LOG_CHUNK);

// toupper is undefined for negative values, so each character passes through unsigned char first.
std::string upperCased(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A setting without an entry in the word table reads "Unknown" rather than giving a null pointer
// to the message.
const char *settingText(uint8_t setting) { return vxWordOf(kVxTtyBbuWords, setting, "Unknown"); }

}  // namespace

TrmLgCP::TrmLgCP(uint16_t) {}

TrmLgCP::~TrmLgCP() {}

int32_t TrmLgCP::readTTYLog(uint16_t length, uint32_t offset, void *buffer,
                            CpController *controller) {
  appLog(AppLogLevel::INFO, "Entering TrmLgCP::readTTYLog");
  return DeqLgCp::sendTTYLogCmd(length, offset, kTtyReadLog, buffer, controller);
}

int32_t TrmLgCP::printTTYLog(CpController *controller) {
  // Four zero bytes beyond what the firmware may fill end the text of a full piece.
  std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPieceLength + 4]);
  if (piece == nullptr) {
    printCtMessage(kMsgTermLogReadError);
    return kStatusSignedFailure;
  }
  uint32_t offset = 0;
  for (;;) {
    // Clearing before each read keeps the end of a longer earlier piece from showing up behind a
    // shorter one.
    std::memset(piece.get(), 0, kPieceLength + 4);
    const int32_t status = readTTYLog(kPieceLength, offset, piece.get(), controller);
    // Pieces printed before the failure stay on the console; the error text follows them.
    if (status != 0) {
      printCtMessage(kMsgTermLogReadError);
      return status;
    }
    const VX_TTY_LOG_CHUNK *chunk = reinterpret_cast<const VX_TTY_LOG_CHUNK *>(piece.get());
    printCtMessage(CT_MSG_TEXT, chunk->text);
    // A full piece says more follows; the offset moves by what a piece can hold at most and
    // never wraps around to the start.
    if (chunk->count < kTtyPieceTextMax || offset > UINT32_MAX - kTtyPieceTextMax) return 0;
    // A log that ends exactly with a full piece costs one more read, whose smaller count then ends
    // the loop.
    offset += kTtyPieceTextMax;
  }
}

int32_t TrmLgCP::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering TrmLgCP::process");
  setCtrlIndex(controller);
  const uint8_t ctrl = getCtrlId();
  kit::Session session;
  if (!session.find(controller) || command == nullptr) {
    return handleOuput(-1, "Failed to get RAID Manager Instance");
  }

  const uint16_t operation = command->getTokenId();
  // These defaults make a show without a type report the setting, not the log.
  std::string type = "CONFIG";
  std::string termlog = "OFF";
  const KeyValueList options(*command);
  for (uint32_t i = 0; i < options.size(); ++i) {
    KeyValue *item = options.itemAt(i);
    if (item == nullptr) continue;
    appLog(AppLogLevel::EVERYTHING, "TrmLgCP::process subTokenId=%d", static_cast<int>(item->getKey()));
    // Values are compared in upper case from here on, and an option given twice keeps its last
    // value.
    if (item->getKey() == TOKEN_TERMLOG) termlog = upperCased(item->getValue());
    if (item->getKey() == TOKEN_RAID_TYPE) type = upperCased(item->getValue());
  }
  appLog(AppLogLevel::EVERYTHING, "TrmLgCP::process op=%d type=%s termlog=%s",
         static_cast<int>(operation), type.c_str(), termlog.c_str());

  std::string method;
  enum class Step { Show, Set, Delete } step = Step::Show;
  switch (operation) {
    case TOKEN_SHOW:
      if (type == "CONTENTS") {
        printCtMessage(kMsgTermLogTitle, static_cast<int32_t>(ctrl));
        // The text has already gone to the console, so this path returns without building a row or
        // a result.
        const int32_t status = printTTYLog(controller);
        printCtMessage(CT_MSG_NEWLINE);
        return status;
      }
      method = "Show";
      break;
    case TOKEN_SET:
      method = "Set";
      step = Step::Set;
      break;
    case TOKEN_DELETE:
      method = "Delete";
      step = Step::Delete;
      break;
    default:
      return handleOuput(-1, "Un-supported command");
  }

  // Filled by the show request alone; the other operations never read it.
  uint8_t setting = 0;
  Adapter *adapter = kit::adapterOf(session.manager);
  const TtyBbuHistory history = termlog == "ON"            ? TtyBbuHistory::On
                                : termlog == "OFFTHISBOOT" ? TtyBbuHistory::OffThisBoot
                                                           : TtyBbuHistory::Off;
  // Without an adapter the request counts as failed, so it ends in a failure row like one the
  // firmware refused.
  const int32_t status = static_cast<int32_t>(
      adapter == nullptr      ? kStatusFailure
      : step == Step::Show    ? adapter->getTtyBbuHistory(&setting)
      : step == Step::Set     ? adapter->setTtyBbuHistory(history)
                              : adapter->clearTtyLog());
  appLog(AppLogLevel::EVERYTHING, "TrmLgCP::process method=%s retCode=%d", method.c_str(),
         static_cast<int>(status));

  json::Array successes;
  json::Array failures;
  json::Object row;
  bool failed = false;
  if (status == 0 || status == kFwRebootRequired) {
    std::string message;
    if (operation == TOKEN_SHOW) {
      method = "Show Config";
      message = settingText(setting);
    } else if (operation == TOKEN_SET) {
      message = termlog == "ON"    ? "Battery, set to ON for TTY history"
                : termlog == "OFF" ? "Battery, set to OFF for TTY history"
                                   : "Battery, Set to temporarily off for this boot";
      if (status == kFwRebootRequired) message += ", Reboot required";
    } else {
      message = "Termlog deleted";
    }
    // A change that waits for a reboot has been made: its row is a success row.
    kit::methodRow(row, ctrl, 0, method, message);
    successes.Insert(json::UnknownElement(row));
  } else {
    kit::methodRow(row, ctrl, static_cast<uint32_t>(status), method, getfwerrordescription(status));
    failures.Insert(json::UnknownElement(row));
    failed = true;
  }
  *detailedStatus = failures;
  // Left out after a failure, so the response carries no empty property list.
  if (!successes.Empty()) (*responseData)["Controller Properties"] = successes;
  // The output gets a plain 1 or 0, while the caller gets the firmware status itself:
  // kFwRebootRequired is returned although its row is a success.
  handleOuput(failed ? 1 : 0, std::string());
  return status;
}
