#include "core/ct_message.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "core/ct_message_table.h"
#include "core/ct_print.h"

namespace {

// The table's texts by id, indexed once: a listing prints hundreds of thousands of messages.
// Of two rows with one id the first written counts.
const std::unordered_map<uint32_t, const char *> &textsById() {
  static const std::unordered_map<uint32_t, const char *> texts = [] {
    std::unordered_map<uint32_t, const char *> index(kCtMessageTableRows);
    for (size_t i = 0; i < kCtMessageTableRows; ++i) {
      index.emplace(kCtMessageTable[i].id, kCtMessageTable[i].text);
    }
    return index;
  }();
  return texts;
}

// The text of the id; null when it has none.
const char *messageText(uint32_t id) {
  const std::unordered_map<uint32_t, const char *> &texts = textsById();
  const auto found = texts.find(id);
  return found != texts.end() ? found->second : nullptr;
}

}  // namespace

CtMessage::CtMessage(uint32_t id) : id_(id) {}

CtMessage::~CtMessage() = default;

const std::string &CtMessage::getText() {
  const char *text = messageText(id_);
  if (text != nullptr) {
    text_ = text;
  } else {
    text_.clear();
  }
  return text_;
}

namespace {
// The table's texts are the formats; the compiler cannot see them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int formatMessage(char *buffer, size_t size, const char *format, va_list args) {
  return vsnprintf(buffer, size, format, args);
}
#pragma GCC diagnostic pop
}  // namespace

void vprintCtMessage(uint32_t id, va_list args) {
  const char *format = messageText(id);
  if (format == nullptr || *format == '\0') return;
  char buffer[2048];
  if (formatMessage(buffer, sizeof(buffer), format, args) < 0) buffer[0] = '\0';
  // The text ends at its first zero byte, as a C string does.
  CtPrint::getInstance()->print(buffer, std::strlen(buffer), id == CT_MSG_EXIT_CODE);
}

void printCtMessage(uint32_t id, ...) {
  va_list args;
  va_start(args, id);
  vprintCtMessage(id, args);
  va_end(args);
}

void printCtText(const char *format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = '\0';
  va_end(args);
  printCtMessage(CT_MSG_TEXT, buffer);
}

int32_t vfprintCtMessage(FileHandle *file, uint32_t id, va_list args) {
  FileIO *io = FileIO::getInstance();
  const char *format = messageText(id);
  if (format == nullptr || *format == '\0') return 0;
  char buffer[1024];
  if (formatMessage(buffer, sizeof(buffer), format, args) < 0) buffer[0] = '\0';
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
