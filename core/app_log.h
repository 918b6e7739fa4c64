#pragma once

// The application log: one call, appLog, writes a time-stamped line to the log file when
// the level is at or below DEBUGLEVEL of "arvocliconf.ini" in the current directory. With
// no configuration the level is 0 and nothing is written, no file created.

#include <cstdint>

#include "core/format_check.h"

struct AppLogLevel {
  enum : uint32_t { CRITICAL = 1, WARNING = 2, INFO = 3, EVERYTHING = 4 };
};

// Appends "<stamp>: <tag> <message>\n" to the log file; always returns 0.
int32_t appLog(uint32_t level, const char *format, ...) KORB_PRINTF_LIKE(2, 3);

// Reads the configuration and rotates the log once; later calls do nothing. The entry
// point calls it before anything is logged.
void initAppLog();

struct AppLogSettings {
  int32_t level;           // DEBUGLEVEL
  char fileName[52];       // LOGFILENAME: a plain ".log" file name in the current directory
  uint32_t rotateSize;     // ROTATELOGSIZE, in bytes
  int32_t rotateCount;     // ROTATELOGCOUNT
};

class AppLogConfig {
 public:
  static AppLogConfig *getInstance();

  // -1 when the configuration file cannot be opened (settings unchanged, no rotation),
  // else 0 after the settings were read and the log rotated.
  static int32_t readConfig();
  // Renames an over-size log to name.1 and shifts the older ones up to name.count.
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
