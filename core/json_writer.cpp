#include "core/json_writer.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "core/text_sink.h"

uint32_t expectedDocuments = 0;
uint32_t remainingDocuments = 0;

const char *const kLinkConfigModeTexts[3] = {"Not Supported", "Homogeneous", "Heterogeneous"};

namespace json {

const char kBeginTable[] = "Begin Table";
const char kEndTable[] = "End Table";
const char kObjectInformation[] = "Object Information";
const char kCommandStatus[] = "Command Status";
const char kResponseData[] = "Response Data";

namespace {

// Length of the well-formed UTF-8 sequence at s[i], 0 when the bytes there are not one.
size_t utf8SequenceLength(const std::string &s, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  size_t n;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[i + k]);
    if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
  }
  return n;
}

// A JSON string body: the usual short escapes, other control characters as \u00XX, valid
// UTF-8 unchanged, and any byte that is not part of valid UTF-8 as the character of that
// code (\u00XX), so that the text is always valid JSON. Runs of plain characters go to the
// sink whole.
void writeJsonString(const std::string &s, size_t size) {
  textSinkWrite("\"", 1);
  size_t plain = 0;  // where the run not yet written starts
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') continue;
    size_t n = c >= 0x80 ? utf8SequenceLength(s, i) : 0;
    if (n > 0 && i + n <= size) {
      i += n - 1;
      continue;
    }
    textSinkWrite(s.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case 0x08: textSinkWrite("\\b", 2); continue;
      case 0x09: textSinkWrite("\\t", 2); continue;
      case 0x0A: textSinkWrite("\\n", 2); continue;
      case 0x0C: textSinkWrite("\\f", 2); continue;
      case 0x0D: textSinkWrite("\\r", 2); continue;
      case '"': textSinkWrite("\\\"", 2); continue;
      case '\\': textSinkWrite("\\\\", 2); continue;
      default: break;
    }
    char escape[8];
    snprintf(escape, sizeof(escape), "\\u%04X", c);
    textSinkWrite(escape, 6);
  }
  textSinkWrite(s.data() + plain, size - plain);
  textSinkWrite("\"", 1);
}

void writeJsonString(const std::string &s) { writeJsonString(s, s.size()); }

bool skippedInJson(const std::string &name) {
  static const std::string_view skipped[] = {kLegacyMessage, kBeginTable, kEndTable};
  for (std::string_view text : skipped) {
    if (name.size() == text.size() && name == text) return true;
  }
  return false;
}

}  // namespace

JWriter &JWriter::getInstance() {
  static JWriter instance;
  return instance;
}

void JWriter::writeTabs() { textSinkRepeat(this, '\t', depth); }

void JWriter::Write(const Null &) { textSinkPuts(this, "null"); }

void JWriter::Write(const Boolean &value) { textSinkPuts(this, value.Value() ? "true" : "false"); }

void JWriter::Write(const UInt64 &value) {
  textSinkPrintf(this, "%" PRId64, static_cast<int64_t>(value.Value()));
}

void JWriter::Write(const Long &value) {
  textSinkPrintf(this, "%" PRId32, value.Value() < 0 ? 255 : value.Value());
}

void JWriter::Write(const String &value) { writeJsonString(value.Value()); }

void JWriter::Write(const Array &value) {
  if (value.Empty()) {
    textSinkPuts(this, "[]");
    return;
  }
  textSinkPuts(this, "[\n");
  ++depth;
  for (Array::const_iterator it = value.begin(); it != value.end();) {
    writeTabs();
    Write(*it);
    if (++it != value.end()) textSinkPutc(this, ',');
    textSinkPutc(this, '\n');
  }
  --depth;
  writeTabs();
  textSinkPutc(this, ']');
}

void JWriter::Write(const Object &value) {
  if (value.Empty()) {
    textSinkPuts(this, "{}");
    return;
  }
  textSinkPuts(this, "{\n");
  ++depth;
  bool written = false;
  for (Object::const_iterator it = value.begin(); it != value.end(); ++it) {
    const std::string &name = it->name;
    if (skippedInJson(name)) continue;
    if (written) textSinkPuts(this, ",\n");
    writeTabs();
    // A trailing '&' only keeps a repeated name apart; it is not part of the name.
    const bool keeper = !name.empty() && name.back() == '&';
    writeJsonString(name, keeper ? name.size() - 1 : name.size());
    textSinkPuts(this, " : ");
    Write(it->element);
    written = true;
  }
  if (written) textSinkPutc(this, '\n');
  --depth;
  writeTabs();
  textSinkPutc(this, '}');
}

UnknowWriter &UnknowWriter::getInstance() {
  static UnknowWriter instance;
  return instance;
}

}  // namespace json

namespace {
// Made before main, as the writers and the shared parts are.
struct OutputStartUp {
  OutputStartUp() {
    json::JWriter::getInstance();
    json::LWriter::getInstance();
    json::UnknowWriter::getInstance();
    sharedResponseParts();
  }
} outputStartUp;
}  // namespace

SharedResponseParts &sharedResponseParts() {
  static SharedResponseParts &parts = *new SharedResponseParts; // the process's end frees it
  return parts;
}

json::Writer *currentWriter() {
  switch (OutputMode) {
    case OUTPUT_MODE_JSON: return &json::JWriter::getInstance();
    case OUTPUT_MODE_TEXT: return &json::LWriter::getInstance();
    default: return &json::UnknowWriter::getInstance();
  }
}

void printDocument(const json::Object &document) {
  currentWriter()->Write(document);
  flushOutput();
  jsonOutput.clear();
}

void flushOutput() {
  if (OutputMode != OUTPUT_MODE_JSON) {
    textSinkFlush();
    return;
  }
  if (remainingDocuments == expectedDocuments) fputs("{\n\"Controllers\":[\n", stdout);
  fwrite(jsonOutput.data(), 1, jsonOutput.size(), stdout);
  if (remainingDocuments == 0) {
    fputs("\n]\n}\n", stdout);
    return;
  }
  --remainingDocuments;
  fputs(remainingDocuments == 0 ? "\n]\n}\n" : ",\n", stdout);
}

void resetDocumentOutput() {
  OutputMode = OUTPUT_MODE_TEXT;
  expectedDocuments = 0;
  remainingDocuments = 0;
  jsonOutput.clear();
}
