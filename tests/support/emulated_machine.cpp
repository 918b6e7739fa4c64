/*
 * Gives a test its own emulator state file and points the emulator at it through environment
 * variables, which are put back on destruction. State is read and changed through the emulator,
 * except in `writeFile`, which replaces the file directly so that it can hold damaged text. Both
 * ways of changing it drop the read caches, or later code could see answers from before the
 * change. The free functions open devices, run code in two processes, load fixtures and build
 * reply faults.
 */
#include "tests/support/emulated_machine.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "access/read_cache.h"
#include "emu/clock.h"
#include "emu/emulator.h"
#include "emu/json_access.h"
#include "emu/state.h"
#include "emu/vki/ops/machine_time.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_driver_info.h"

namespace test_support {

namespace {

// The result tells an unset variable from an empty one, so that `restoreEnv` can unset it again
// instead of leaving it empty.
bool saveEnv(const char *name, std::string *value) {
  const char *v = std::getenv(name);
  if (v == nullptr) {
    return false;
  }
  *value = v;
  return true;
}

void restoreEnv(const char *name, bool had, const std::string &value) {
  if (had) {
    ::setenv(name, value.c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

} // namespace

uint32_t tryOpenDevice(const char *path) {
  uint32_t error = 0;
  emu::Handle h = emu::openDevice(path, 3, &error);
  if (h != emu::kNoHandle) {
    emu::closeDevice(h);
  }
  return error;
}

// Both children are forked before either is waited for, so their bodies can overlap. `_exit` keeps
// a child from running the exit handlers and flushing the stdio buffers it inherited from the test
// process.
bool inTwoProcesses(const std::function<int()> &body) {
  pid_t children[2];
  for (pid_t &child : children) {
    child = ::fork();
    if (child == 0) {
      ::_exit(body());
    }
  }
  bool ok = true;
  for (pid_t child : children) {
    int status = 0;
    // `ok` stands last so that `waitpid` still runs for the second child when the first has
    // failed; put first, it would skip the call and leave a zombie.
    ok = ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0 && ok;
  }
  return ok;
}

std::string fixturePath(const std::string &name) { return std::string(KORB_FIXTURES_DIR) + "/" + name; }

// A fixture that cannot be opened reads as empty input, on which `parse` throws.
nlohmann::json fixtureJson(const std::string &name) {
  std::ifstream in(fixturePath(name));
  return nlohmann::json::parse(in);
}

EmulatedMachine::EmulatedMachine() { setUp(""); }

EmulatedMachine::EmulatedMachine(const std::string &fixture) { setUp(fixture); }

void EmulatedMachine::setUp(const std::string &fixture) {
  std::string base = std::filesystem::temp_directory_path().string() + "/korb-emu-XXXXXX";
  // `mkdtemp` overwrites the X characters in place, so `base` holds the real folder name
  // afterwards.
  if (::mkdtemp(base.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder");
  }
  folder_ = base;
  path_ = folder_ + "/emulator.json";
  if (!fixture.empty()) {
    std::filesystem::copy_file(fixturePath(fixture), path_);
  }
  // The environment is touched after the steps above that can throw, because no destructor runs to
  // restore it when the constructor fails.
  hadPath_ = saveEnv("ARVOCLI_EMULATOR", &oldPath_);
  hadFast_ = saveEnv("ARVOCLI_EMULATOR_FAST_CLOCK", &oldFast_);
  ::setenv("ARVOCLI_EMULATOR", path_.c_str(), 1);
  ::setenv("ARVOCLI_EMULATOR_FAST_CLOCK", "1", 1);
}

EmulatedMachine::~EmulatedMachine() {
  restoreEnv("ARVOCLI_EMULATOR", hadPath_, oldPath_);
  restoreEnv("ARVOCLI_EMULATOR_FAST_CLOCK", hadFast_, oldFast_);
  // The error code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

nlohmann::json EmulatedMachine::state() const {
  nlohmann::json copy;
  // The callback answers false because it only takes a copy; `edit` answers true to have its
  // change kept.
  if (!emu::withMachine([&](nlohmann::json &machine) {
        copy = machine;
        return false;
      })) {
    throw std::runtime_error(emu::stateError());
  }
  return copy;
}

void EmulatedMachine::edit(const std::function<void(nlohmann::json &)> &change) {
  if (!emu::withMachine([&](nlohmann::json &machine) {
        change(machine);
        return true;
      })) {
    throw std::runtime_error(emu::stateError());
  }
  // Another program changed the machine: nothing a controller answered before holds.
  ReadCache::dropEverywhere();
}

void EmulatedMachine::setState(const nlohmann::json &machine) {
  edit([&](nlohmann::json &m) { m = emu::expandMachine(machine); });
}

void EmulatedMachine::addFault(const nlohmann::json &fault) {
  edit([&](nlohmann::json &m) { m["faults"].push_back(fault); });
}

void EmulatedMachine::stepClock(uint64_t milliseconds) {
  if (!emu::runMachineClock(milliseconds)) throw std::runtime_error(emu::stateError());
}

void EmulatedMachine::writeFile(const std::string &text) {
  // A new file, as an editor or another program would leave it.
  std::string temp = path_ + ".new";
  {
    // The inner scope closes the stream before the rename, so the whole text is written by the
    // time the file takes its final name. The temporary name lies in the same folder, which lets
    // the rename replace the old file in one step.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::filesystem::rename(temp, path_);
  ReadCache::dropEverywhere();
}

nlohmann::json replyFault(uint32_t port, uint32_t opcode, const void *bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  const uint8_t *p = static_cast<const uint8_t *>(bytes);
  // Two lowercase digits per byte, high half first: 0x3C becomes "3c". The bytes are copied into
  // the text, so the caller's buffer may go away afterwards.
  for (size_t i = 0; i < size; ++i) {
    hex += kDigits[p[i] >> 4];
    hex += kDigits[p[i] & 15];
  }
  return {{"port", port},   {"opcode", emu::hexText(opcode)}, {"action", "reply"},
          {"status", 0},    {"fill", 0},                      {"data", hex}};
}

nlohmann::json driverVersionReply(uint32_t port) {
  // Zeroing the record and copying at most size minus one keeps both strings terminated.
  VX_DRV_VERSION_INFO version = {};
  std::strncpy(version.driver_name, "vxraid", sizeof version.driver_name - 1);
  std::strncpy(version.driver_version, "7.724.03.0", sizeof version.driver_version - 1);
  return replyFault(port, VX_DRIVER_CTRL_VERSION_GET, &version, sizeof version);
}

} // namespace test_support
