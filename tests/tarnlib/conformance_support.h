// The library's interface as a client sees it: both entries on the emulated machine's adapters,
// 40-byte blocks in, statuses and records out. The machine is the built-in one with a third
// adapter, of the IR3 family but without volume support (an IT controller to the IR3 copy), so
// that every copy and controller kind a command meets is there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emu/ioc/ioc_defaults.h"
#include "tarnlib/tarnlib.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/library_machine_test.h"
#include "wire/vki/vx_pd_list.h"

namespace conformance {

// The adapters' ports and the ids the copies give them.
inline constexpr uint32_t kItPort = emu::kDefaultItPort;
inline constexpr uint32_t kIr3Port = emu::kDefaultIr3Port;
inline constexpr uint32_t kIr3ItPort = 4;
inline constexpr uint32_t kItCtrl = test_support::LibraryAdapterNames::kItId;
inline constexpr uint32_t kIr3Ctrl = test_support::LibraryAdapterNames::kIr3Id;
inline constexpr uint32_t kIr3ItCtrl = 0x04000001;
// An id of the copy's family that names no controller.
inline constexpr uint32_t kNoItCtrl = 0x05000033;
inline constexpr uint32_t kNoIr3Ctrl = 0x04000033;

// One copy and the controller of it a command addresses.
struct Target {
  const char *name;
  TL_ENTRY entry;
  uint32_t ctrlId;
  uint32_t port;
  bool itCopy;
  bool itController; // the IR3 copy's controller without volume support
};
extern const Target kIt;
extern const Target kIr3;
extern const Target kIr3It;

// A command block: the fields a client sets.
struct Command {
  uint8_t type;
  uint8_t cmd;
  uint16_t devId = 0;
  uint16_t targetId = 0;
  uint8_t param0 = 0;
  uint32_t param4 = 0; // the u32 at offset 16 (instead of param0 when not 0)
  uint32_t operation = 0;
};

TL_LIB_CMD_PARAM_S blockOf(const Command &c, uint32_t ctrlId, void *data, uint32_t size);
// Sends the command to the target's controller; the block as the library left it.
TL_STATUS send(const Target &t, const Command &c, void *data, uint32_t size, TL_LIB_CMD_PARAM_S *after = nullptr);

// The machine with both copies started on it, shut at the end.
class Library : public ::testing::Test {
 protected:
  Library();
  explicit Library(const std::string &fixture);
  void SetUp() override;
  void TearDown() override;

  // Changes the adapter of a port (before start(), or followed by restart()).
  void editAdapter(uint32_t port, const std::function<void(nlohmann::json &)> &change);
  nlohmann::json adapter(uint32_t port);
  void start();
  void stop();
  void restart();
  // The state file's bytes, to show that a refused request changed nothing.
  std::string stateBytes() const;

  test_support::EmulatedMachine machine;

 private:
  void addItPersonality();
};

// The drive list of a controller, and the device id of the drive at a SAS address (0xFFFF when
// none has it).
std::vector<VX_PD_ADDRESS> driveList(const Target &t);
uint16_t deviceWithAddress(const Target &t, uint64_t sasAddress);
// The first enclosure device of the list, 0xFFFF when there is none.
uint16_t firstEnclosure(const Target &t);

} // namespace conformance
