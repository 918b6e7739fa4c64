// The method row of the controller commands that report one row per method or option:
// {"Ctrl", "Method", "Result"} for status 0, else {"Ctrl", "Method", "Result" "-", "ErrMsg",
// "ErrCd"}. The row is emptied first.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"

inline void fillMethodRow(uint8_t controllerNumber, uint32_t status, const std::string &method,
                          const std::string &text, json::Object &row) {
  row.Clear();
  row["Ctrl"] = json::Long(controllerNumber);
  row["Method"] = json::String(method);
  if (status != 0) {
    row["Result"] = json::String("-");
    row["ErrMsg"] = json::String(text);
    row["ErrCd"] = json::Long(static_cast<int32_t>(status));
  } else {
    row["Result"] = json::String(text);
  }
}
