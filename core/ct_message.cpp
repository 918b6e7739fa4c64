#include "core/ct_message.h"

#include <cstdarg>
#include <cstdio>

#include "core/ct_message_table.h"
#include "core/ct_print.h"

CtMessage::CtMessage(uint32_t id) : id_(id) {}

CtMessage::~CtMessage() = default;

const std::string &CtMessage::getText() {
  text_.clear();
  for (size_t i = 0; i < kCtMessageTableRows; ++i) {
    if (kCtMessageTable[i].id == id_) {
      text_ = kCtMessageTable[i].text;
      break;
    }
  }
  return text_;
}

namespace {
// The table's texts are the formats; the compiler cannot see them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void formatMessage(char *buffer, size_t size, const std::string &format, va_list args) {
  vsnprintf(buffer, size, format.c_str(), args);
}
#pragma GCC diagnostic pop
}  // namespace

void vprintCtMessage(uint32_t id, va_list args) {
  CtMessage message(id);
  const std::string &format = message.getText();
  if (format.empty()) return;
  char buffer[2048] = {0};
  formatMessage(buffer, sizeof(buffer), format, args);
  CtPrint::getInstance()->print(std::string(buffer), id == CT_MSG_EXIT_CODE);
}

void printCtMessage(uint32_t id, ...) {
  va_list args;
  va_start(args, id);
  vprintCtMessage(id, args);
  va_end(args);
}

int32_t vfprintCtMessage(FileHandle *file, uint32_t id, va_list args) {
  CtMessage message(id);
  FileIO *io = FileIO::getInstance();
  const std::string &format = message.getText();
  if (format.empty()) return 0;
  char buffer[1024] = {0};
  formatMessage(buffer, sizeof(buffer), format, args);
  // A buffered write fails only when the stream spills; its error flag tells.
  if (io->printf(file, "%s", buffer) < 0 || io->error(file) != 0) return -1;
  return 0;
}

int32_t fprintCtMessage(FileHandle *file, uint32_t id, ...) {
  va_list args;
  va_start(args, id);
  const int32_t result = vfprintCtMessage(file, id, args);
  va_end(args);
  return result;
}
