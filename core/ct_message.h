#pragma once

// Coded messages: numbered printf-style texts printed by id. An id without a text prints
// nothing. Arguments: int32_t/uint32_t for %d/%u/%x, uint64_t/int64_t for %ll*, C strings
// for %s.

#include <cstdarg>
#include <cstdint>
#include <string>

#include "core/file_io.h"
#include "core/format_check.h"

enum : uint32_t {
  CT_MSG_SUCCESS = 0x0,
  CT_MSG_TEXT = 0x1,  // "%s"
  CT_MSG_NEWLINE = 0x2,
  CT_MSG_EXIT_CODE = 0x80002,
  CT_MSG_LAST = 0xFFFFFFFF,
};

class CtMessage {
 public:
  explicit CtMessage(uint32_t id);
  virtual ~CtMessage();
  // Looks the id up; the empty text when it has none. Valid until the next lookup.
  const std::string &getText();

 private:
  uint32_t id_;
  std::string text_;
};

// Formats the text (at most 2047 characters, cut beyond) and prints it through the console
// print service; the exit-code message ends the print batch.
void printCtMessage(uint32_t id, ...);
// A text of the system's own, printf-style (at most 2047 characters, cut beyond), printed as
// CT_MSG_TEXT prints it.
void printCtText(const char *format, ...) KORB_PRINTF_LIKE(1, 2);
// Formats the text (at most 1023 characters) into an open file: 0, or -1 when the write
// failed. An id without a text writes nothing and gives 0.
int32_t fprintCtMessage(FileHandle *file, uint32_t id, ...);
// The same with the arguments as a va_list, for printers that serve console and file alike.
void vprintCtMessage(uint32_t id, va_list args);
int32_t vfprintCtMessage(FileHandle *file, uint32_t id, va_list args);
