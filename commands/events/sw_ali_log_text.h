// The printing helpers of the full text report's files.
#pragma once

#include <string>

#include "core/format_check.h"

namespace ali_log {

// The formatted text (at most 1023 characters).
std::string printed(const char *format, ...) KORB_PRINTF_LIKE(1, 2);
// Prints a text as it stands, or a line feed, through the coded-message printer.
void put(const std::string &text);
void putLine();

}  // namespace ali_log
