#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/default_machine.h"
#include "emu/json_access.h"
#include "emu/emulator.h"
#include "emu/machine.h"
#include "emu/state.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"

namespace device_load_check_test {

using emu::Json;

// Every scalar below a member of the built-in machine, as a JSON pointer.
void leaves(const Json &value, const std::string &at, std::vector<std::string> *out) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) leaves(*it, at + "/" + it.key(), out);
  } else if (value.is_array()) {
    for (size_t i = 0; i < value.size(); ++i) leaves(value[i], at + "/" + std::to_string(i), out);
  } else {
    out->push_back(at);
  }
}

// The paths whose value, made an object no reader takes, the load check lets through.
std::vector<std::string> unchecked(const Json &machine, const std::string &under) {
  std::vector<std::string> paths;
  leaves(machine.at(Json::json_pointer(under)), under, &paths);
  std::vector<std::string> passed;
  for (const std::string &path : paths) {
    Json damaged = machine;
    damaged[Json::json_pointer(path)] = Json{{"damaged", true}};
    try {
      emu::validateMachine(damaged);
      passed.push_back(path);
    } catch (const emu::StateError &) {
    }
  }
  return passed;
}

std::string joined(const std::vector<std::string> &paths) {
  std::string text;
  for (const std::string &p : paths) text += p + "\n";
  return text;
}

// A member a request reads is checked when the machine loads: a value of the wrong type
// anywhere in the built-in adapters damages the machine, so that no command meets it half-way.
TEST(DeviceLoadCheck, EveryMemberOfTheBuiltInAdaptersIsChecked) {
  const Json machine = emu::defaultMachine();
  for (const char *port : {"/ports/2/adapter", "/ports/3/adapter"}) {
    SCOPED_TRACE(port);
    const std::vector<std::string> passed = unchecked(machine, port);
    EXPECT_TRUE(passed.empty()) << joined(passed);
  }
}

TEST(DeviceLoadCheck, EveryMemberOfTheBuiltInRaidControllerIsChecked) {
  const Json machine = emu::defaultMachine();
  const std::vector<std::string> passed = unchecked(machine, "/ports/1");
  EXPECT_TRUE(passed.empty()) << joined(passed);
}

// The first access stamps a timeline's start: never into a file that is damaged.
TEST(DeviceLoadCheck, ATimelineIsNotStampedIntoADamagedFile) {
  const std::string file =
      R"({"extends": "default", "patch": [)"
      R"({"op": "add", "path": "/ports/2/adapter/timeline", "value": {"changes": []}},)"
      R"({"op": "add", "path": "/ports/2/adapter/firmware_log", "value": {"entries": [{"data": "zz"}]}}]})";
  test_support::EmulatedMachine emulated;
  emulated.writeFile(file);
  testing::internal::CaptureStderr();
  EXPECT_EQ(emu::kErrorStateUnusable, test_support::tryOpenDevice("\\\\.\\scsi2:"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(file, test_support::fileText(emulated.path()));
}

}  // namespace device_load_check_test
