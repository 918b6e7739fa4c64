#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/regular_file.h"
#include "platform/os.h"
#include "platform/sync.h"
#include "tarnlib/library.h"
#include "wire/product/mpi_product.h"

namespace tarnlib {

namespace {

constexpr uint32_t kDefaultRotateLimit = 104857600; // 100 MiB
constexpr int kRotateCount = 8;
constexpr size_t kIniLineSize = 100;
constexpr size_t kTextRoom = 1024;
constexpr uint8_t kMaxManPageLimit = 64;
constexpr uint32_t kEnclosurePollingDefault = 300;
constexpr uint32_t kEnclosurePollingMinimum = 10;

// The time stamp of an entry: the C library's date text with milliseconds before the year.
template <typename Copy> void formTimeStamp(CTLDebug &log) {
  platform::LocalTime now = {};
  platform::localTimeNow(&now);
  const time_t t = std::time(nullptr);
  struct tm local = {};
  platform::localCalendar(t, &local);
  char date[64];
  std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y\n", &local);
  if (date[8] == '0') date[8] = ' '; // the day is padded with a blank
  std::snprintf(log.timeStamp, sizeof log.timeStamp, Copy::kTimeStampText, date, now.millisecond, date + 20);
}

template <typename Copy> FILE *openLogFile(CTLDebug &log) {
  FileCheck check;
  FILE *file = openRegularFileForAppend(log.path, &check);
  if (file == nullptr) {
    // Said once: a link, a FIFO or a folder where the log should be is never written through.
    reportRefusedFile(log.path, check, "nothing is logged");
    return nullptr;
  }
  // In 64 bits: a limit of 4 GiB or more must not wrap to a small one.
  const uint64_t limit = !Copy::kReadsTuningKeys || log.rotateLogSize == 0
                             ? kDefaultRotateLimit
                             : uint64_t{log.rotateLogSize} * 1024u;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  if (size > 0 && static_cast<unsigned long>(size) > limit) {
    std::fclose(file);
    RotateLogFiles(log.path, kRotateCount);
    file = openRegularFileForAppend(log.path, &check);
  }
  return file;
}

template <typename Copy> bool entryWanted(const CTLDebug &log, uint32_t cls, bool dump) {
  if (log.level == 0) return false;
  if (dump && log.level != 2) return false;
  if (Copy::kReadsTuningKeys && log.level == 2 && (cls & log.level2Mask) != 0) return false;
  return true;
}

bool directoryExists(const char *dir) {
  return platform::fileFactsOf(dir).kind == platform::FileKind::DIRECTORY;
}

// "number": unsigned with automatic base; false when not a number, overflowing or 0xFFFFFFFF.
bool parseNumber(const char *text, uint32_t *value) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char *end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 0);
  if (end == text || errno == ERANGE || v >= 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

// "decimal": signed decimal, 0 when not a number.
long parseDecimal(const char *text) { return text == nullptr ? 0 : std::strtol(text, nullptr, 10); }

void copyText(char *to, size_t room, const char *from) {
  std::snprintf(to, room, "%.*s", static_cast<int>(room - 1), from);
}

// What the ini file's keys set: the copy's log and library state, and whether a debug
// directory was named.
struct IniTarget {
  CTLDebug &log;
  CTLLibrary &lib;
  bool levelsAsNumbers;  // DEBUGLEVEL and OVERWRITE as numbers, else as decimals
  bool haveDir = false;
};

uint32_t levelValue(const IniTarget &t, const char *value) {
  uint32_t number = 0;
  if (t.levelsAsNumbers) return parseNumber(value, &number) ? number : 0;
  return static_cast<uint32_t>(parseDecimal(value));
}

void setEnclosurePolling(IniTarget &t, char *value) {
  uint32_t v = 0;
  uint32_t polling = kEnclosurePollingDefault;
  if (parseNumber(value, &v)) polling = v == 0 ? 0 : v < kEnclosurePollingMinimum ? kEnclosurePollingMinimum : v;
  t.lib.params.enclosurePolling = static_cast<uint16_t>(polling);
}
void setUploadSize(IniTarget &t, char *value) {
  uint32_t v = 0;
  t.lib.params.uploadSize = parseNumber(value, &v) ? static_cast<uint16_t>(v) : 0;
}
void setDebugLevel(IniTarget &t, char *value) {
  const uint8_t level = static_cast<uint8_t>(levelValue(t, value));
  t.log.level = level > 2 ? 0 : level;
}
void setOverwrite(IniTarget &t, char *value) {
  t.log.keep = static_cast<uint8_t>(levelValue(t, value)) == 1 ? 0 : 1;
}
void setSimulation(IniTarget &t, char *value) { t.log.simulation = static_cast<uint8_t>(parseDecimal(value)); }
void setDebugDir(IniTarget &t, char *value) {
  copyText(t.log.directory, sizeof t.log.directory, value);
  t.haveDir = true;
}
void setLibPath(IniTarget &t, char *value) { copyText(t.log.libPath, sizeof t.log.libPath, value); }
void setScsiRetryCount(IniTarget &t, char *value) {
  t.log.scsiCommandRetryCount = static_cast<uint8_t>(parseDecimal(value));
}
void setMaxManPageCount(IniTarget &t, char *value) {
  const uint8_t v = static_cast<uint8_t>(parseDecimal(value));
  t.log.maxManPageCount = v < kMaxManPageLimit ? v : kMaxManPageLimit;
}
void setLevel2Mask(IniTarget &t, char *value) {
  uint32_t number = 0;
  if (parseNumber(value, &number)) t.log.level2Mask = number;
}
void setScsiCommandFilter(IniTarget &t, char *value) {
  uint32_t number = 0;
  if (parseNumber(value, &number)) t.log.scsiCommandFilter = number;
}
void setMaxDrvrBufSize(IniTarget &t, char *value) {
  uint32_t number = 0;
  t.lib.params.maxDrvrBufSize = parseNumber(value, &number) ? static_cast<uint16_t>(number) : 0;
}
void setVendorId(IniTarget &t, char *value) {
  uint32_t number = 0;
  t.lib.params.vendorId = parseNumber(value, &number) ? static_cast<uint16_t>(number) : kFamilyPciVendorId;
}
// Up to ten numbers, the line's further tokens; the first that is none ends the list.
void setDeviceIds(IniTarget &t, char *value) {
  uint32_t n = 0;
  uint32_t number = 0;
  for (char *id = value; id != nullptr && n < 10; id = std::strtok(nullptr, " \t\r\n")) {
    if (!parseNumber(id, &number)) break;
    t.lib.params.deviceIds[n++] = static_cast<uint16_t>(number);
  }
  t.lib.params.deviceIdCount = n;
}
void setRotateLogSize(IniTarget &t, char *value) { t.log.rotateLogSize = static_cast<uint32_t>(parseDecimal(value)); }
void setFwDownloadSize(IniTarget &t, char *value) {
  t.log.fwDownloadSize = static_cast<uint16_t>(parseDecimal(value));
}
void setFwDownloadTimeout(IniTarget &t, char *value) {
  t.log.fwDownloadTimeout = static_cast<uint8_t>(parseDecimal(value));
}
void setI2cDriverName(IniTarget &t, char *value) {
  copyText(t.log.i2cDriverName, sizeof t.log.i2cDriverName, value);
}
// The stored-only I2C settings: decimal, the low 16 bits.
template <uint16_t CTLDebug::*Field> void setI2c(IniTarget &t, char *value) {
  t.log.*Field = static_cast<uint16_t>(parseDecimal(value));
}

// A key of the ini file: whether only a copy that reads the tuning keys (IT) knows it,
// whether it is read without a value too (such a key is not traced), and what it sets.
struct IniKey {
  const char *name;
  bool tuning;
  bool withoutValue;
  void (*apply)(IniTarget &t, char *value);
};
constexpr IniKey kIniKeys[] = {
    {"ENCLOSUREPOLLING", true, true, setEnclosurePolling},
    {"UPLOADSIZE", true, true, setUploadSize},
    {"DEBUGLEVEL", false, false, setDebugLevel},
    {"OVERWRITE", false, false, setOverwrite},
    {"SIMULATION", false, false, setSimulation},
    {"DEBUGDIR", false, false, setDebugDir},
    {"LIBPATH", false, false, setLibPath},
    {"SCSI_COMMAND_RETRY_COUNT", false, false, setScsiRetryCount},
    {"MAXMANPAGECOUNT", false, false, setMaxManPageCount},
    {"DEBUGLEVEL2MASK", true, false, setLevel2Mask},
    {"SCSICOMMANDFILTER", true, false, setScsiCommandFilter},
    {"MAXDRVRBUFSIZE", true, false, setMaxDrvrBufSize},
    {"VENDORID", true, false, setVendorId},
    {"DEVICEIDS", true, false, setDeviceIds},
    {"ROTATELOGSIZE", true, false, setRotateLogSize},
    {"FWDOWNLOADSIZE", true, false, setFwDownloadSize},
    {"FWDOWNLOADTIMEOUT", true, false, setFwDownloadTimeout},
    {"I2C_DRIVER_NAME", true, false, setI2cDriverName},
    {"I2CMAXWRITESIZE", true, false, setI2c<&CTLDebug::i2cMaxWriteSize>},
    {"I2CMAXREADSIZE", true, false, setI2c<&CTLDebug::i2cMaxReadSize>},
    {"I2CMAXREADWRITESIZE", true, false, setI2c<&CTLDebug::i2cMaxReadWriteSize>},
    {"I2C_RETRY_COUNT", true, false, setI2c<&CTLDebug::i2cRetryCount>},
    {"I2C_DELAY_BTWN_PACKET", true, false, setI2c<&CTLDebug::i2cDelayBetweenPackets>},
    {"I2C_DELAY_FOR_CONFIG", true, false, setI2c<&CTLDebug::i2cDelayForConfig>},
    {"I2C_DELAY_FOR_DRIVE", true, false, setI2c<&CTLDebug::i2cDelayForDrive>},
    {"I2C_FW_EVENTS_POLL_INTERVAL", true, false, setI2c<&CTLDebug::i2cFwEventsPollInterval>},
    {"I2CBMCI2CADDRESS", true, false, setI2c<&CTLDebug::i2cBmcAddress>},
};

// The key of that name a copy reads (keys compare exactly), or null.
const IniKey *findIniKey(const char *name, bool readsTuningKeys) {
  for (const IniKey &key : kIniKeys) {
    if ((readsTuningKeys || !key.tuning) && std::strcmp(key.name, name) == 0) return &key;
  }
  return nullptr;
}

// A place without the file is passed by in silence; one whose file cannot be read is named,
// and the search goes on.
FILE *openIniAt(const std::string &name) {
  FileCheck check;
  FILE *file = openRegularFile(name.c_str(), kIniFileLimit, &check);
  if (file == nullptr && !nothingThere(check)) {
    reportRefusedFile(name.c_str(), check, "the library settings are not read from it");
  }
  return file;
}

// The copy's ini file: in the current directory, then in the folder the copy's environment
// variable names (IR3), then in the Windows directory. Null when none opens.
template <typename Copy> FILE *openIniFile() {
  FILE *ini = openIniAt(Copy::kIniName);
  const std::string separator(1, platform::pathSeparator());
  std::string windowsDir;
  const bool haveWindowsDir = platform::windowsDirectory(&windowsDir);
  if (ini == nullptr && Copy::kIniPathVariable != nullptr) {
    std::string dir;
    if (platform::environmentValue(Copy::kIniPathVariable, &dir)) ini = openIniAt(dir + separator + Copy::kIniName);
  }
  if (ini == nullptr && haveWindowsDir) ini = openIniAt(windowsDir + separator + Copy::kIniName);
  return ini;
}

} // namespace

template <typename Copy> TL_STATUS TLDebugLog(uint32_t cls, const char *format, ...) {
  CTLDebug &log = debugLog<Copy>();
  if (!entryWanted<Copy>(log, cls, false)) return TL_SUCCESS;
  char message[kTextRoom];
  va_list args;
  va_start(args, format);
  static_assert(Copy::kLogMessageLength < kTextRoom, "a message fits its buffer");
  std::vsnprintf(message, Copy::kLogMessageLength + 1, format, args);
  va_end(args);
  if (log.mutex != nullptr && !platform::acquireMutex(log.mutex)) {
    return TL_ERR_MUTEX_ACQUIRE_FAILED;
  }
  if (FILE *file = openLogFile<Copy>(log)) {
    formTimeStamp<Copy>(log);
    if (Copy::kLogsThreadAndClass) {
      std::fprintf(file, "%30s: %lu : %08X : %s\n", log.timeStamp, platform::currentThreadId(),
                   cls, message);
    } else {
      std::fprintf(file, "%s:%s\n", log.timeStamp, message);
    }
    std::fclose(file);
  }
  if (log.mutex != nullptr) platform::releaseMutex(log.mutex);
  return TL_SUCCESS;
}

template <typename Copy>
void TLDebugHexDump(uint32_t cls, const char *name, const void *buffer, uint32_t length) {
  CTLDebug &log = debugLog<Copy>();
  if (!entryWanted<Copy>(log, cls, true) || buffer == nullptr) return;
  if (log.mutex != nullptr && !platform::acquireMutex(log.mutex)) return;
  if (FILE *file = openLogFile<Copy>(log)) {
    formTimeStamp<Copy>(log);
    std::fputc('\n', file);
    if (Copy::kLogsThreadAndClass) {
      std::fprintf(file, "%30s: %08X : %s : Length: 0x%x\n", log.timeStamp, cls, name, length);
    } else {
      std::fprintf(file, "%s: Name: %s; Length: %d\n", log.timeStamp, name, length);
    }
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    for (uint32_t i = 0; i < length; ++i) {
      if (i % 16 == 0) {
        std::fputc('\n', file);
        if (Copy::kDumpsOffsets) std::fprintf(file, "%.4X : ", i);
      }
      std::fprintf(file, "%.2X ", bytes[i]);
    }
    std::fputs("\n\n", file);
    std::fclose(file);
  }
  if (log.mutex != nullptr) platform::releaseMutex(log.mutex);
}

int RotateLogFiles(const char *name, int count) {
  if (count < 1 || count > 99) return 0;
  const std::string base(name);
  for (int i = count; i >= 2; --i) {
    const std::string from = base + "." + std::to_string(i - 1);
    if (platform::fileFactsOf(from.c_str()).kind == platform::FileKind::ABSENT) continue;
    if (i == count) {
      std::remove(from.c_str());
    } else {
      platform::renameFile(from.c_str(), (base + "." + std::to_string(i)).c_str());
    }
  }
  return platform::renameFile(name, (base + ".1").c_str()) == 0 ? 0 : 2;
}

template <typename Copy> TL_STATUS CTLDebug_SetDebugLevel(uint8_t level) {
  if (level > 2) return TL_ERR_INVALID_PARAM;
  debugLog<Copy>().level = level;
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS CTLDebug_SetOverwrite(uint8_t overwrite) {
  debugLog<Copy>().keep = overwrite == 1 ? 0 : 1;
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS CTLDebug_SetDebugDir(const char *directory) {
  CTLDebug &log = debugLog<Copy>();
  // A directory that does not fit its field, or whose joined path does not, is refused as
  // one that does not exist.
  const size_t n = directory == nullptr ? 0 : std::strlen(directory);
  if (n == 0 || n >= sizeof log.directory || !directoryExists(directory)) {
    return TL_ERR_INVALID_PARAM;
  }
  const char separator[2] = {platform::pathSeparator(), '\0'};
  const bool endsWithSeparator = directory[n - 1] == separator[0];
  char path[sizeof log.path];
  const int written = std::snprintf(path, sizeof path, "%s%s%s", directory,
                                    endsWithSeparator ? "" : separator, Copy::kLogName);
  if (written < 0 || static_cast<size_t>(written) >= sizeof path) return TL_ERR_INVALID_PARAM;
  copyText(log.directory, sizeof log.directory, directory);
  std::memcpy(log.path, path, sizeof path);
  return TL_SUCCESS;
}

template <typename Copy> void CTLDebug_Reset() {
  debugLog<Copy>() = CTLDebug();
  debugLog<Copy>().scsiCommandRetryCount = Copy::kScsiRetryDefault;
}

template <typename Copy> void CTLDebug_Destroy() {
  CTLDebug &log = debugLog<Copy>();
  if (log.mutex != nullptr) {
    platform::closeMutex(log.mutex);
    log.mutex = nullptr;
  }
}

namespace {

// One line of the ini file: "KEY=value", the value its first token; comments and lines
// without "=" are passed over. A key read with its value is traced (the IT copy traces every
// such key, known or not).
template <typename Copy> void readIniLine(char *line, IniTarget *target) {
  if (line[0] == '#') return;
  char *eq = std::strchr(line, '=');
  if (eq == nullptr) return;
  *eq = '\0';
  char *value = std::strtok(eq + 1, " \t\r\n");
  const IniKey *key = findIniKey(line, Copy::kReadsTuningKeys);
  if (key != nullptr && key->withoutValue) return key->apply(*target, value);
  if (value == nullptr) return;
  if (key != nullptr) {
    key->apply(*target, value);
  } else if (!Copy::kReadsTuningKeys) {
    return;
  }
  TLDebugLog<Copy>(kLogIni, "ReadIniFile: %s", line);
}

// After the last line: the debug directory (the current one when logging is on and none was
// named; one that does not exist turns logging off), and the old log deleted when asked.
template <typename Copy> void settleDebugLog(bool haveDir) {
  CTLDebug &log = debugLog<Copy>();
  if (log.level > 0 && !haveDir) {
    std::string cwd;
    if (platform::currentDirectory(&cwd)) copyText(log.directory, sizeof log.directory, cwd.c_str());
  }
  char dir[sizeof log.directory];
  std::memcpy(dir, log.directory, sizeof dir);
  if (CTLDebug_SetDebugDir<Copy>(dir) != TL_SUCCESS) log.level = 0;
  if (log.level > 0 && log.keep == 0) std::remove(log.path);
}

} // namespace

template <typename Copy> void ReadIniFile() {
  FILE *ini = openIniFile<Copy>();
  if (ini == nullptr) return;
  CTLDebug &log = debugLog<Copy>();
  log.level = 0;
  log.keep = 1;
  log.simulation = 0;
  IniTarget target{log, library<Copy>(), Copy::kIniLevelsAsNumbers};
  char line[kIniLineSize];
  while (std::fgets(line, sizeof line, ini) != nullptr) readIniLine<Copy>(line, &target);
  std::fclose(ini);
  settleDebugLog<Copy>(target.haveDir);
}

template <typename Copy> TL_STATUS GetLibParams(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < sizeof(TL_LIB_PARAMS_S)) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  CTLLibrary &lib = library<Copy>();
  if (lib.mutex != nullptr) platform::acquireMutex(lib.mutex);
  std::memcpy(plcp->pData, &lib.params, sizeof lib.params);
  if (lib.mutex != nullptr) platform::releaseMutex(lib.mutex);
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS SetLibParams(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < sizeof(TL_LIB_PARAMS_S)) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  TL_LIB_PARAMS_S params;
  std::memcpy(&params, plcp->pData, sizeof params);
  CTLDebug &log = debugLog<Copy>();
  const uint8_t level = log.level;
  const uint8_t keep = log.keep;
  if (CTLDebug_SetDebugLevel<Copy>(params.debugLevel) != TL_SUCCESS) return TL_ERR_INVALID_PARAM;
  CTLDebug_SetOverwrite<Copy>(params.flags & 1);
  // A directory of 1024 characters or more cannot be kept: refused like a missing one.
  params.debugDir[sizeof params.debugDir - 1] = '\0';
  if (CTLDebug_SetDebugDir<Copy>(params.debugDir) != TL_SUCCESS) {
    log.level = level;
    log.keep = keep;
    return TL_ERR_INVALID_PARAM;
  }
  CTLLibrary &lib = library<Copy>();
  if (lib.mutex != nullptr) platform::acquireMutex(lib.mutex);
  lib.params = params;
  if (lib.mutex != nullptr) platform::releaseMutex(lib.mutex);
  return TL_SUCCESS;
}

#define TARNLIB_DEBUG_LOG(Copy)                                                                \
  template TL_STATUS TLDebugLog<Copy>(uint32_t, const char *, ...);                            \
  template void TLDebugHexDump<Copy>(uint32_t, const char *, const void *, uint32_t);          \
  template void ReadIniFile<Copy>();                                                           \
  template TL_STATUS CTLDebug_SetDebugLevel<Copy>(uint8_t);                                    \
  template TL_STATUS CTLDebug_SetOverwrite<Copy>(uint8_t);                                     \
  template TL_STATUS CTLDebug_SetDebugDir<Copy>(const char *);                                 \
  template void CTLDebug_Reset<Copy>();                                                        \
  template void CTLDebug_Destroy<Copy>();                                                      \
  template TL_STATUS GetLibParams<Copy>(TL_LIB_CMD_PARAM_S *);                                 \
  template TL_STATUS SetLibParams<Copy>(TL_LIB_CMD_PARAM_S *);
TARNLIB_DEBUG_LOG(ItCopy)
TARNLIB_DEBUG_LOG(Ir3Copy)
#undef TARNLIB_DEBUG_LOG

} // namespace tarnlib
