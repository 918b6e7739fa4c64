#pragma once

// The application log: one call, appLog, writes a time-stamped line to the log file when
// the level is at or below DEBUGLEVEL of "arvocliconf.ini" in the current directory. With
// no configuration the level is 0 and nothing is written, no file created.

#include <cstddef>
#include <cstdint>

#include "core/format_check.h"

struct AppLogLevel {
  enum : uint32_t { CRITICAL = 1, WARNING = 2, INFO = 3, EVERYTHING = 4 };
};

// Appends "<stamp>: <tag> <message>\n" to the log file; always returns 0. The log is written
// only when it is a regular file or absent (then created), never through a symbolic link; a
// refused log is reported once on standard error.
int32_t appLog(uint32_t level, const char *format, ...) KORB_PRINTF_LIKE(2, 3);

// Reads the configuration and rotates the log once; later calls do nothing. The entry
// point calls it before anything is logged.
void initAppLog();

struct AppLogSettings {
  int32_t level;           // DEBUGLEVEL
  char fileName[52];       // LOGFILENAME: a plain ".log" file name in the current directory
  uint32_t rotateSize;     // ROTATELOGSIZE, in bytes
  int32_t rotateCount;     // ROTATELOGCOUNT, at most kMaxRotateLogCount
};

// The most numbered logs a rotation keeps; a larger ROTATELOGCOUNT means this many.
const int32_t kMaxRotateLogCount = 100;

class AppLogConfig {
 public:
  static AppLogConfig *getInstance();

  // -1 when the configuration file cannot be used (settings unchanged, no rotation), else 0
  // after the settings were read and the log rotated. Only a regular file (links followed)
  // of at most kIniFileLimit bytes is read; any other is reported on standard error, naming
  // the rule that refused it.
  static int32_t readConfig();
  // Applies the settings of a configuration file's text.
  static void applyConfigText(const char *text, size_t size);
  // Renames an over-size log to name.1 and shifts the older ones up to name.count. Only
  // regular files are renamed or removed.
  static void rotateLog();
  // Strips trailing, then leading white space in place; null gives null.
  static char *trim(char *text);

  static const AppLogSettings &settings();
  // Back to the defaults (level 0, "arvocli.log", 1 MiB, 3); for tests.
  static void resetSettings();

 private:
  AppLogConfig();
};

// Whether a LOGFILENAME value is accepted: at most 51 characters, no directory part
// (no '/', '\\' or ':'), ending in ".log" (any case). Anything else keeps the log in
// the current directory under its previous name.
bool isAcceptedLogFileName(const char *name);
