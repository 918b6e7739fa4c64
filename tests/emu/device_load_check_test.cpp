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

// The file's machine is refused when the IT adapter's port opens, and the file stays as it is.
void expectRefusedAtLoad(const std::string &file) {
  test_support::EmulatedMachine emulated;
  emulated.writeFile(file);
  testing::internal::CaptureStderr();
  EXPECT_EQ(emu::kErrorStateUnusable, test_support::tryOpenDevice("\\\\.\\scsi2:"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(file, test_support::fileText(emulated.path()));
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

// The members the commands write that the built-in machine does not hold yet, as they write
// them: a download's staged firmware and backup with their bytes (and, after the reset, the
// running firmware's), a locate's slot status, the IR3 engine's physical disk numbers.
TEST(DeviceLoadCheck, EveryMemberACommandWritesIsChecked) {
  Json machine = emu::defaultMachine();
  Json &it = machine.at(Json::json_pointer("/ports/2/adapter"));
  const Json written = {{"version", "0x11000000"}, {"nvdata_version", "0x0F000000"},
                        {"package_version", "0x11000000"}, {"product_id", "0x2290"},
                        {"form", "component"}, {"image", "00a5"}};
  it["staged_firmware"] = written;
  it["firmware_backup"] = written;
  it["firmware"] = written;
  it["enclosures"][0]["slot_status"] = {{"0", 131073}, {"1", 0}};
  machine.at(Json::json_pointer("/ports/3/adapter"))["phys_disk_numbers"] = Json::array({10, nullptr, 9});
  ASSERT_NO_THROW(emu::validateMachine(machine));
  for (const char *under : {"/ports/2/adapter/staged_firmware", "/ports/2/adapter/firmware_backup",
                            "/ports/2/adapter/firmware", "/ports/2/adapter/enclosures/0/slot_status",
                            "/ports/3/adapter/phys_disk_numbers"}) {
    SCOPED_TRACE(under);
    const std::vector<std::string> passed = unchecked(machine, under);
    EXPECT_TRUE(passed.empty()) << joined(passed);
  }
  // A product the firmware header cannot carry is refused where a download would meet it.
  it["firmware"]["product_id"] = 0x12290;
  EXPECT_THROW(emu::validateMachine(machine), emu::StateError);
}

// A reset makes the staged firmware's versions the adapter's: a damaged one is refused at load,
// before a restart could answer as done and save a file that no longer loads.
TEST(DeviceLoadCheck, ADamagedStagedFirmwareIsRefusedBeforeARestart) {
  const std::string file =
      R"({"extends": "default", "patch": [)"
      R"({"op": "add", "path": "/ports/2/adapter/staged_firmware", "value": )"
      R"({"version": [1], "image": "00a5"}}]})";
  expectRefusedAtLoad(file);
}

// The first access stamps a timeline's start: never into a file that is damaged.
TEST(DeviceLoadCheck, ATimelineIsNotStampedIntoADamagedFile) {
  const std::string file =
      R"({"extends": "default", "patch": [)"
      R"({"op": "add", "path": "/ports/2/adapter/timeline", "value": {"changes": []}},)"
      R"({"op": "add", "path": "/ports/2/adapter/firmware_log", "value": {"entries": [{"data": "zz"}]}}]})";
  expectRefusedAtLoad(file);
}

}  // namespace device_load_check_test
