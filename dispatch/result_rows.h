// The rows of a command's status block ("Detailed Status" and its kin), for the root processor
// and every processor (through the kit, commands/kit/processor_kit.h):
//
//   ResultRow               one result row per target, its fields in the order they are put:
//                           the target ("Ctrl", "Drive", "VD", ...), "Status", the processor's
//                           own fields, "ErrMsg" and "ErrCd". A row is emptied when it starts.
//   driveRow, vdOperationRow, operationFailureRow, methodRow
//                           the standard rows of a drive, of a virtual drive's operation, of a
//                           failed controller operation and of a method or option.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"

namespace rows {

// The words of a row's "Status".
inline constexpr char kSuccess[] = "Success";
inline constexpr char kFailed[] = "Failed";
inline constexpr char kFailure[] = "Failure";

class ResultRow {
 public:
  explicit ResultRow(json::Object &row) : row_(row) { row_.Clear(); }
  // Goes on with a row its caller started: nothing is emptied.
  struct Continued {};
  ResultRow(json::Object &row, Continued) : row_(row) {}

  ResultRow &ctrl(uint8_t number) { return number_("Ctrl", number); }
  ResultRow &status(bool succeeded, const char *failedWord = kFailed) {
    return text("Status", succeeded ? kSuccess : failedWord);
  }
  ResultRow &text(const char *key, const std::string &value) {
    row_[key] = json::String(value);
    return *this;
  }
  ResultRow &number(const char *key, int32_t value) { return number_(key, value); }
  ResultRow &errMsg(const std::string &message) { return text("ErrMsg", message); }
  // The code as the firmware or the system answered it; the rows show it signed.
  ResultRow &errCd(uint32_t code) { return number_("ErrCd", static_cast<int32_t>(code)); }
  ResultRow &errCd(int32_t code) { return number_("ErrCd", code); }
  // The tail of a step's row: "Status" (Success for 0, else Failed), "ErrCd" and "ErrMsg"
  // (the message, "-" on success).
  ResultRow &result(uint32_t code, const std::string &message) {
    return status(code == 0).errCd(code).errMsg(code != 0 ? message : std::string("-"));
  }
  ResultRow &result(int32_t code, const std::string &message) {
    return result(static_cast<uint32_t>(code), message);
  }
  // The tail of a failed row: "ErrMsg", then "ErrCd".
  ResultRow &failure(const std::string &message, uint32_t code) { return errMsg(message).errCd(code); }
  ResultRow &failure(const std::string &message, int32_t code) { return errMsg(message).errCd(code); }

 private:
  ResultRow &number_(const char *key, int32_t value) {
    row_[key] = json::Long(value);
    return *this;
  }
  json::Object &row_;
};

// The failed operation's row of the controller commands: {"Ctrl", "Status" "Failed",
// "Ctrl_Oper", "ErrCd"}, into the (emptied) row.
inline void operationFailureRow(json::Object &row, uint8_t ctrl, uint32_t status,
                                const std::string &operation) {
  ResultRow(row).ctrl(ctrl).status(false).text("Ctrl_Oper", operation).errCd(status);
}

// The row of the commands that report one row per method or option: {"Ctrl", "Method",
// "Result" text} for status 0, else {"Ctrl", "Method", "Result" failedWord, "ErrMsg" text,
// "ErrCd"}.
inline void methodRow(json::Object &row, uint8_t ctrl, uint32_t status, const std::string &method,
                      const std::string &text, const char *failedWord = "-") {
  ResultRow r(row);
  r.ctrl(ctrl).text("Method", method);
  if (status == 0) {
    r.text("Result", text);
  } else {
    r.text("Result", failedWord).failure(text, status);
  }
}

// A drive's row: {"Drive", "Status" ("Success" for code 0, else "Failure"), "ErrCd",
// "ErrMsg"}.
void driveRow(json::Object &row, const std::string &drive, const std::string &message,
              uint32_t code);
// A virtual drive's operation row: {kind ("VD", "EPD" or "JBOD"), "Operation" ("-" when none),
// "Status" ("Success" for code 0, else "Failed"), "ErrCd", "ErrMsg" ("-" on success)}.
void vdOperationRow(json::Object &row, const char *kind, uint8_t number,
                    const std::string &operation, uint32_t code, const std::string &message);

} // namespace rows
