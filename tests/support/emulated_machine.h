// A private emulated machine for one test. The constructor makes a fresh temporary folder,
// copies a fixture from tests/fixtures/ into it (or leaves it empty, so that the built-in
// machine is created on first use), points ARVOCLI_EMULATOR at it and sets
// ARVOCLI_EMULATOR_FAST_CLOCK=1; the destructor restores both and removes the folder.
//
//   EmulatedMachine machine("two_controllers.json");
//   machine.addFault({{"port", 1}, {"action", "busy"}, {"count", 2}});
//   ... run the code under test ...
//   EXPECT_EQ(0u, machine.state()["faults"].size());
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace test_support {

class EmulatedMachine {
 public:
  EmulatedMachine();
  explicit EmulatedMachine(const std::string &fixture);
  ~EmulatedMachine();
  EmulatedMachine(const EmulatedMachine &) = delete;
  EmulatedMachine &operator=(const EmulatedMachine &) = delete;

  const std::string &path() const { return path_; }
  const std::string &folder() const { return folder_; }

  // The machine as the emulator sees it now.
  nlohmann::json state() const;
  // Changes the machine through the emulator, as another run would.
  void edit(const std::function<void(nlohmann::json &)> &change);
  void setState(const nlohmann::json &machine);
  void addFault(const nlohmann::json &fault);
  // Moves the machine's clock on, as a wait of the program does with the fast clock: the
  // waits of the library's threads that end by then end.
  void stepClock(uint64_t milliseconds);

  // The file's text, to write a damaged or hand-made state.
  void writeFile(const std::string &text);

 private:
  void setUp(const std::string &fixture);

  std::string folder_;
  std::string path_;
  bool hadPath_ = false;
  std::string oldPath_;
  bool hadFast_ = false;
  std::string oldFast_;
};

// Opens and closes a device path of the emulated machine: 0, or the open's system error.
uint32_t tryOpenDevice(const char *path);

// Runs body in two child processes at once; true when both answered 0.
bool inTwoProcesses(const std::function<int()> &body);

// The full path of a file of tests/fixtures/, and the machine it holds (unexpanded: an
// "extends" stays as written; EmulatedMachine::setState expands it).
std::string fixturePath(const std::string &name);
nlohmann::json fixtureJson(const std::string &name);

// A "reply" fault that answers every request of the opcode on the port with status 0 and
// the bytes as data (the rest of the data area zero).
nlohmann::json replyFault(uint32_t port, uint32_t opcode, const void *bytes, size_t size);

// The miniport driver's answer to its version query (VX_DRIVER_CTRL_VERSION_GET), made up by
// a reply fault, for tests that need the whole version section.
nlohmann::json driverVersionReply(uint32_t port = 1);

} // namespace test_support
