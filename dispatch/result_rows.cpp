/*
 * Builds the drive and virtual drive rows, each as one ResultRow chain that empties the caller's
 * row first; a drive's row keeps its message even for code 0.
 */
#include "dispatch/result_rows.h"

namespace rows {

void driveRow(json::Object &row, const std::string &drive, const std::string &message,
              uint32_t code) {
  ResultRow(row).text("Drive", drive).status(code == 0, kFailure).errCd(code).errMsg(message);
}

void vdOperationRow(json::Object &row, const char *kind, uint8_t number,
                    const std::string &operation, uint32_t code, const std::string &message) {
  ResultRow(row)
      .number(kind, number)
      .text("Operation", operation.empty() ? std::string("-") : operation)
      .result(code, message);
}

} // namespace rows
