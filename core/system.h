#pragma once

// Operating-system services (names, paths, environment, libraries, pauses) and the
// process-wide last-error word.

#include <cstdint>
#include <string>

#include "platform/os.h"

class System {
 public:
  static System *getInstance();

  // Loads "<name>.dll" (the platform's extension) from the system's library directory
  // only; names of more than 123 characters or with a directory part give null.
  virtual void *loadLibrary(const std::string &name) = 0;
  virtual int32_t freeLibrary(void *module) = 0;  // not 0 on success
  virtual void *getProcAddress(void *module, const std::string &procName) = 0;
  virtual void log(int32_t level, uint32_t eventId, const char *format, ...) = 0;  // no effect
  virtual void sleep(uint32_t seconds) = 0;
  // Full path of a loaded module, the program itself for an empty name; empty when unknown.
  virtual std::string getModulePath(const std::string &moduleName) = 0;
  virtual int32_t reserved6() = 0;
  // The variable's value; empty when it does not exist, is empty or cannot be read.
  virtual std::string getEnv(const std::string &name) = 0;
  // Buffer of at least 255 bytes; 0 or the system's error code.
  virtual uint32_t getComputerName(char *buffer) = 0;
  // Writes the operating-system name into a 256-byte buffer; 0, or the system's error code
  // of the version query (the buffer then keeps what the caller put there).
  virtual uint32_t getOsName(char *buffer) = 0;
  virtual int32_t reserved10() = 0;
  virtual int32_t reserved11() = 0;
  virtual ~System();
};

class SystemWindows : public System {
 public:
  void *loadLibrary(const std::string &name) override;
  int32_t freeLibrary(void *module) override;
  void *getProcAddress(void *module, const std::string &procName) override;
  void log(int32_t level, uint32_t eventId, const char *format, ...) override;
  void sleep(uint32_t seconds) override;
  std::string getModulePath(const std::string &moduleName) override;
  int32_t reserved6() override { return 0; }
  std::string getEnv(const std::string &name) override;
  uint32_t getComputerName(char *buffer) override;
  uint32_t getOsName(char *buffer) override;
  int32_t reserved10() override { return 0; }
  int32_t reserved11() override { return 0; }
};

// Waits and counts the wait. What a controller answered before a wait may have moved on, so
// the controllers' read caches drop what they hold after one; every wait of the system goes
// through here (System::sleep does).
void waitMilliseconds(uint32_t milliseconds);
// Waits of this process so far.
uint64_t waitCount();

// The operating-system name for a version record ("Windows Server 2019", ..., "Unknown").
const char *osNameForVersion(const platform::OsVersion &version);

// The last-error word: firmware transport and RAID model leave their last status here.
// getLastError returns it and clears it.
void setLastError(uint32_t value);
uint32_t getLastError();

// Byte sizes of the firmware status-text tables of the root command processor
// (entries of 16 bytes: a 32-bit code and a text pointer).
int32_t getFwErrorTableSize();     // 158 entries
int32_t getFwErrorTableSizeAlt();  // 149 entries

class MvnError {
 public:
  virtual ~MvnError();
};
