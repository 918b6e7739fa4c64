#include "core/app_log.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <string>

#include "core/file_io.h"
#include "core/number_text.h"
#include "core/regular_file.h"
#include "platform/os.h"

namespace {

const char kConfigFileName[] = "arvocliconf.ini";

AppLogSettings defaultSettings() {
  AppLogSettings s;
  s.level = 0;
  memset(s.fileName, 0, sizeof(s.fileName));
  strcpy(s.fileName, "arvocli.log");
  s.rotateSize = 1024u << 10;
  s.rotateCount = 3;
  return s;
}

AppLogSettings gSettings = defaultSettings();

// A log refused by the regular-file rule is reported once per run.
bool gLogRefusalReported = false;

const char *levelTag(uint32_t level) {
  switch (level) {
    case AppLogLevel::CRITICAL: return "CRITICAL  :";
    case AppLogLevel::WARNING: return "WARNING   :";
    case AppLogLevel::INFO: return "INFO      :";
    case AppLogLevel::EVERYTHING: return "EVERYTHING:";
    default: return "";
  }
}

// The local time in the C library's ctime form, without its newline:
// "Fri Dec  4 04:28:09 2020". Names are English whatever the locale.
void ctimeText(const platform::LocalTime &t, char *out, size_t size) {
  static const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char *day = (t.weekday >= 0 && t.weekday < 7) ? kDays[t.weekday] : "???";
  const char *month = (t.month >= 1 && t.month <= 12) ? kMonths[t.month - 1] : "???";
  snprintf(out, size, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", day, month, t.day, t.hour, t.minute,
           t.second, t.year);
}

// Splits "key=value" as strtok with the delimiter "=" does: leading '=' skipped, each token
// ending at the next '='. Writes zero bytes into the line.
bool splitKeyValue(char *line, char **key, char **value) {
  char *p = line;
  while (*p == '=') ++p;
  if (*p == '\0') return false;
  *key = p;
  while (*p != '\0' && *p != '=') ++p;
  if (*p == '\0') return false;
  *p++ = '\0';
  while (*p == '=') ++p;
  if (*p == '\0') return false;
  *value = p;
  while (*p != '\0' && *p != '=') ++p;
  *p = '\0';
  return true;
}

void applySetting(const char *key, const char *value) {
  if (strcmp(key, "DEBUGLEVEL") == 0) {
    gSettings.level = parseLeadingInt(value);
  } else if (strcmp(key, "LOGFILENAME") == 0) {
    if (isAcceptedLogFileName(value)) {
      memset(gSettings.fileName, 0, sizeof(gSettings.fileName));
      strcpy(gSettings.fileName, value);
    }
  } else if (strcmp(key, "ROTATELOGSIZE") == 0) {
    int32_t kib = parseLeadingInt(value);
    // Sizes of 4 GiB and more would wrap around to small ones; they mean "never".
    gSettings.rotateSize =
        kib >= (1 << 22) ? UINT32_MAX : static_cast<uint32_t>(kib) << 10;
  } else if (strcmp(key, "ROTATELOGCOUNT") == 0) {
    // Every rotation walks the whole count of names.
    gSettings.rotateCount = std::min(parseLeadingInt(value), kMaxRotateLogCount);
  }
}

// One configuration line: comment cut, white space trimmed, then key=value.
void applyLine(char *line) {
  if (line[0] == '\0') return;
  char *comment = strchr(line, '#');
  if (comment != nullptr) *comment = '\0';
  if (line[0] == '\0' || line[0] == '\n') return;
  AppLogConfig::trim(line);
  char *key = nullptr;
  char *value = nullptr;
  if (!splitKeyValue(line, &key, &value)) return;
  AppLogConfig::trim(key);
  AppLogConfig::trim(value);
  if (*key == '\0' || *value == '\0') return;
  applySetting(key, value);
}

}  // namespace

bool isAcceptedLogFileName(const char *name) {
  if (name == nullptr) return false;
  size_t n = strlen(name);
  if (n <= 4 || n >= sizeof(gSettings.fileName)) return false;
  if (strpbrk(name, "/\\:") != nullptr) return false;
  const char *ext = name + n - 4;
  return ext[0] == '.' && tolower(static_cast<unsigned char>(ext[1])) == 'l' &&
         tolower(static_cast<unsigned char>(ext[2])) == 'o' &&
         tolower(static_cast<unsigned char>(ext[3])) == 'g';
}

AppLogConfig::AppLogConfig() { readConfig(); }

AppLogConfig *AppLogConfig::getInstance() {
  // Created once and kept for the whole run.
  static AppLogConfig *instance = new AppLogConfig;
  return instance;
}

void initAppLog() { AppLogConfig::getInstance(); }

const AppLogSettings &AppLogConfig::settings() { return gSettings; }

void AppLogConfig::resetSettings() {
  gSettings = defaultSettings();
  gLogRefusalReported = false;
}

char *AppLogConfig::trim(char *text) {
  if (text == nullptr) return nullptr;
  size_t n = strlen(text);
  while (n > 0 && isspace(static_cast<unsigned char>(text[n - 1]))) text[--n] = '\0';
  size_t lead = 0;
  while (lead < n && isspace(static_cast<unsigned char>(text[lead]))) ++lead;
  if (lead > 0) memmove(text, text + lead, n - lead + 1);
  return text;
}

void AppLogConfig::applyConfigText(const char *text, size_t size) {
  if (text == nullptr) return;
  // Lines as a 255-byte line reader delivers them: at most 254 bytes, the newline included;
  // a longer line goes on as the next one.
  const size_t kLineRoom = 254;
  char line[256];
  size_t at = 0;
  while (at < size) {
    size_t n = 0;
    while (n < kLineRoom && at < size) {
      char c = text[at++];
      line[n++] = c;
      if (c == '\n') break;
    }
    line[n] = '\0';
    applyLine(line);
  }
}

int32_t AppLogConfig::readConfig() {
  std::string text;
  FileCheck check;
  readRegularFile(kConfigFileName, kIniFileLimit, &text, &check);
  // No file is the usual case; one there that cannot be read is named.
  if (check.rule != FileRule::ACCEPTED && !nothingThere(check)) {
    fprintf(stderr, "%s: the log settings are not read\n",
            describeFileCheck(kConfigFileName, check).c_str());
  }
  if (check.rule != FileRule::ACCEPTED) return -1;
  applyConfigText(text.data(), text.size());
  rotateLog();
  return 0;
}

void AppLogConfig::rotateLog() {
  FileIO *io = FileIO::getInstance();
  const char *name = gSettings.fileName;
  // Only regular files take part: a directory, a link or a device of a log's name is left
  // where it is, and so is what a link points at.
  uint64_t size = 0;
  if (!isRegularFile(name, &size) || size < gSettings.rotateSize) return;

  const int32_t count = std::min(gSettings.rotateCount, kMaxRotateLogCount);
  char newer[100];
  char older[100];
  // Nothing is renamed onto a name that something other than a regular file has (a FIFO, a
  // device, a link...): such a name stops the whole rotation before anything moved. The log
  // goes to name.1, and name.i is renamed onto where name.(i-1) is a regular file.
  for (int32_t i = 1; i <= std::max(count, 1); ++i) {
    snprintf(newer, sizeof(newer), "%s.%d", name, static_cast<int>(i));
    snprintf(older, sizeof(older), "%s.%d", name, static_cast<int>(i - 1));
    if (i > 1 && !isRegularFile(older)) continue;
    const platform::FileKind kind = platform::fileFactsOf(newer).kind;
    if (kind == platform::FileKind::ABSENT || kind == platform::FileKind::REGULAR) continue;
    fprintf(stderr, "\"%s\" is %s, not a regular file: the log is not rotated\n", newer,
            fileKindText(kind));
    return;
  }
  for (int32_t i = count; i >= 2; --i) {
    snprintf(newer, sizeof(newer), "%s.%d", name, static_cast<int>(i));
    snprintf(older, sizeof(older), "%s.%d", name, static_cast<int>(i - 1));
    if (i == count && isRegularFile(newer)) io->remove(newer);
    if (isRegularFile(older)) io->rename(older, newer);
  }
  snprintf(newer, sizeof(newer), "%s.1", name);
  io->rename(name, newer);
}

int32_t appLog(uint32_t level, const char *format, ...) {
  if (static_cast<int32_t>(level) > gSettings.level) return 0;

  char message[2048] = {0};
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
  }

  FileIO *io = FileIO::getInstance();
  FileCheck check;
  FileHandle *file = io->openLogForAppend(gSettings.fileName, &check);
  if (file == nullptr && !gLogRefusalReported) {
    gLogRefusalReported = true;
    fprintf(stderr, "%s: nothing is logged\n", describeFileCheck(gSettings.fileName, check).c_str());
  }

  platform::LocalTime now;
  if (!platform::localTimeNow(&now)) memset(&now, 0, sizeof(now));
  char timeText[64];
  ctimeText(now, timeText, sizeof(timeText));
  char stamp[128];
  snprintf(stamp, sizeof(stamp), "%.19s.%03hu %s ", timeText,
           static_cast<unsigned short>(now.millisecond % 1000),
           strlen(timeText) > 20 ? timeText + 20 : "");

  if (file == nullptr) return 0;
  io->printf(file, "%s: %s %s\n", stamp, levelTag(level), message);
  io->close(file);
  return 0;
}
