/*
 * Offers operating-system services by handing each request to the platform layer, after checking
 * its arguments where a bad one must not get through. Callers share one instance behind the
 * abstract interface. Beside it stand two process-wide values: a count of waits, which the sleep
 * method raises through the common wait function, and a last-error word that is emptied by reading
 * it.
 */
#include "core/system.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/device.h"

System::~System() = default;
MvnError::~MvnError() = default;

// Built on the first call and kept until the process ends; the caller does not own it and must not
// delete it.
System *System::getInstance() {
  static SystemWindows instance;
  return &instance;
}

void *SystemWindows::loadLibrary(const std::string &name) {
  // The limit counts the bare name, before the extension is added.
  if (name.empty() || name.size() > 123) return nullptr;
  return platform::loadSystemLibrary(name + platform::libraryExtension());
}

int32_t SystemWindows::freeLibrary(void *module) { return platform::freeLibrary(module); }

void *SystemWindows::getProcAddress(void *module, const std::string &procName) {
  return platform::libraryProcAddress(module, procName.c_str());
}

void SystemWindows::log(int32_t, uint32_t, const char *, ...) {}

namespace {
uint64_t waits = 0;
}  // namespace

void waitMilliseconds(uint32_t milliseconds) {
  // Counted whatever the length, so even a wait of 0 changes the count that caches compare.
  ++waits;
  platform::sleepMilliseconds(milliseconds);
}

uint64_t waitCount() { return waits; }

void SystemWindows::sleep(uint32_t seconds) {
  // Whole seconds in one wait; a product past 32 bits waits as long as 32 bits allow.
  uint64_t ms = static_cast<uint64_t>(seconds) * 1000;
  // 4294967 seconds is the longest pause kept exactly; 4294968 would wrap to 704 ms without the
  // cap.
  waitMilliseconds(ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms));
}

std::string SystemWindows::getModulePath(const std::string &moduleName) {
  return platform::modulePath(moduleName);
}

std::string SystemWindows::getEnv(const std::string &name) {
  std::string value;
  if (!platform::environmentValue(name, &value)) return std::string();
  return value;
}

uint32_t SystemWindows::getComputerName(char *buffer) {
  if (buffer == nullptr) return platform::kErrorInvalidParameter;
  return platform::computerName(buffer, 255);
}

uint32_t SystemWindows::getOsName(char *buffer) {
  if (buffer == nullptr) return platform::kErrorInvalidParameter;
  platform::OsVersion version;
  uint32_t status = platform::queryOsVersion(&version);
  if (status != 0) return status;
  const char *name = osNameForVersion(version);
  snprintf(buffer, 256, "%s", name);
  return 0;
}

const char *osNameForVersion(const platform::OsVersion &v) {
  const bool workstation = v.productType == 1;
  if (v.major == 10) {
    if (v.minor != 0) return "Unknown";
    if (workstation) return "Windows 10";
    // The unsigned subtraction tests both ends at once: builds 17700 to 18299 pass (17763 gives
    // 63), while 14393 wraps to a huge number and fails.
    if (v.build - 17700u <= 599u) return "Windows Server 2019";
    return "Windows Server 2016";
  }
  if (v.major == 6) {
    switch (v.minor) {
      case 3: return workstation ? "Windows 8.1" : "Windows Server 2012 R2";
      case 2: return workstation ? "Windows 8" : "Windows Server 2012";
      case 1: return workstation ? "Windows 7" : "Windows Server 2008 R2";
      case 0: return workstation ? "Windows Vista" : "Windows Server 2008";
      default: return "Unknown";
    }
  }
  if (v.major == 5) {
    switch (v.minor) {
      case 2:
        // Tested first, since a Home Server would otherwise be named by one of the lines below.
        if (v.suiteMask & 0x8000) return "Windows Home Server";
        if (workstation && v.processorArchitecture == 9)
          return "Windows XP Professional x64 Edition";
        return "Windows Server 2003";
      case 1: return "Windows XP";
      case 0: return "Windows 2000";
      default: return "Unknown";
    }
  }
  return "Unknown";
}

namespace {
// Holds just the latest status: a new one replaces an unread one, and a second read in a row gives
// 0.
uint32_t lastErrorWord = 0;
}

void setLastError(uint32_t value) { lastErrorWord = value; }

uint32_t getLastError() {
  uint32_t value = lastErrorWord;
  lastErrorWord = 0;
  return value;
}

// The entry counts are written out here, not taken from the tables, so a table that grows needs
// its number changed too.
int32_t getFwErrorTableSize() { return 158 * 16; }
int32_t getFwErrorTableSizeAlt() { return 149 * 16; }
