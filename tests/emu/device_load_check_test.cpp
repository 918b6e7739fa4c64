#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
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

// A member's name as a JSON pointer holds it (page keys hold a "/").
std::string escaped(const std::string &name) {
  std::string out;
  for (char c : name) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
  return out;
}

// Every scalar below a member of the built-in machine, as a JSON pointer.
void leaves(const Json &value, const std::string &at, std::vector<std::string> *out) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) leaves(*it, at + "/" + escaped(it.key()), out);
  } else if (value.is_array()) {
    for (size_t i = 0; i < value.size(); ++i) leaves(value[i], at + "/" + std::to_string(i), out);
  } else {
    out->push_back(at);
  }
}

// The paths whose value, made an object no reader takes, the load check lets through.
std::vector<std::string> passing(const Json &machine, const std::vector<std::string> &paths) {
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

std::vector<std::string> unchecked(const Json &machine, const std::string &under) {
  std::vector<std::string> paths;
  leaves(machine.at(Json::json_pointer(under)), under, &paths);
  return passing(machine, paths);
}

// Where `now` holds a member `base` lacks or holds otherwise, as JSON pointers.
void addedMembers(const Json &base, const Json &now, const std::string &at, std::vector<std::string> *out) {
  if (base.is_object() && now.is_object()) {
    for (auto it = now.begin(); it != now.end(); ++it) {
      const std::string path = at + "/" + escaped(it.key());
      if (base.contains(it.key())) {
        addedMembers(base.at(it.key()), *it, path, out);
      } else {
        out->push_back(path);
      }
    }
  } else if (base.is_array() && now.is_array()) {
    for (size_t i = 0; i < now.size(); ++i) {
      const std::string path = at + "/" + std::to_string(i);
      if (i < base.size()) {
        addedMembers(base[i], now[i], path, out);
      } else {
        out->push_back(path);
      }
    }
  } else if (base != now) {
    out->push_back(at);
  }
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

// The members the load check leaves to their readers: the host's view of its disks (their
// partitions and whether the host sees them) is made when a command maps its disks, the scrub
// patterns take any value (one that is no text reads as none), and an SGPIO enclosure has no
// device that answers with its identity.
bool readLater(const Json &machine, const std::string &path) {
  for (const char *part : {"/partitions/", "/partition_style", "/host_visible", "/scrub_patterns/"}) {
    if (path.find(part) != std::string::npos) return true;
  }
  const size_t identity = path.find_last_of('/');
  const Json &owner = machine.at(Json::json_pointer(path.substr(0, identity)));
  return path.find("/adapter/enclosures/") != std::string::npos && owner.is_object() &&
         owner.value("management", "") == "sgpio";
}

// Every member a machine of the tests holds beyond the built-in machine's (or holds otherwise)
// is checked the same way: the fixtures show the members the commands and the devices read.
TEST(DeviceLoadCheck, EveryMemberTheFixturesAddIsChecked) {
  const Json base = emu::defaultMachine();
  std::vector<std::filesystem::path> files;
  for (const auto &entry : std::filesystem::directory_iterator(KORB_FIXTURES_DIR)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  const std::filesystem::path cases = std::filesystem::path(KORB_FIXTURES_DIR) / ".." / "e2e" / "cases";
  for (const auto &entry : std::filesystem::directory_iterator(cases)) {
    if (std::filesystem::exists(entry.path() / "fixture.json")) files.push_back(entry.path() / "fixture.json");
  }
  std::sort(files.begin(), files.end());
  for (const auto &file : files) {
    Json machine;
    try {
      machine = emu::expandMachine(Json::parse(test_support::fileText(file.string())));
      emu::validateMachine(machine);
      if (!machine.contains("ports")) continue;
    } catch (const std::exception &) {
      continue; // not a machine, or one damaged on purpose
    }
    SCOPED_TRACE(file.string());
    std::vector<std::string> added;
    addedMembers(base.at("ports"), machine.at("ports"), "/ports", &added);
    // One member of each shape: the elements of a list are read alike.
    std::vector<std::string> paths;
    std::set<std::string> shapes;
    for (const std::string &at : added) {
      std::vector<std::string> under;
      leaves(machine.at(Json::json_pointer(at)), at, &under);
      for (const std::string &path : under) {
        if (!readLater(machine, path) && shapes.insert(std::regex_replace(path, std::regex("/[0-9]+"), "/#")).second) {
          paths.push_back(path);
        }
      }
    }
    const std::vector<std::string> passed = passing(machine, paths);
    EXPECT_TRUE(passed.empty()) << joined(passed);
  }
}

// The machines the tests load: the built-in one whole (but for the host's view of its disks),
// and of each fixture the members it adds, one of each shape.
struct Loaded {
  std::string name;
  Json machine;
  std::vector<std::string> under;  // the paths whose members are damaged in turn
};

std::vector<Loaded> loadedMachines() {
  const Json base = emu::defaultMachine();
  std::vector<Loaded> machines = {{"built-in", base, {"/clock", "/faults", "/ports"}}};
  std::vector<std::filesystem::path> files;
  for (const auto &entry : std::filesystem::directory_iterator(KORB_FIXTURES_DIR)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto &file : files) {
    Json machine;
    try {
      machine = emu::expandMachine(Json::parse(test_support::fileText(file.string())));
      if (!machine.contains("ports")) continue;
    } catch (const std::exception &) {
      continue; // not a machine, or one damaged on purpose
    }
    std::vector<std::string> added;
    addedMembers(base.at("ports"), machine.at("ports"), "/ports", &added);
    std::set<std::string> shapes;
    std::vector<std::string> under;
    for (const std::string &at : added) {
      if (shapes.insert(std::regex_replace(at, std::regex("/[0-9]+"), "/#")).second) under.push_back(at);
    }
    machines.push_back({file.filename().string(), machine, under});
  }
  return machines;
}

// Every member at or below a path (objects and lists as well as scalars), as JSON pointers;
// with `records`, the first element of every list of objects instead.
void places(const Json &value, const std::string &at, bool records, std::vector<std::string> *out) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      const std::string path = at + "/" + escaped(it.key());
      if (!records) out->push_back(path);
      places(*it, path, records, out);
    }
  } else if (value.is_array()) {
    if (records && !value.empty() && value[0].is_object()) out->push_back(at + "/0");
    for (size_t i = 0; i < value.size(); ++i) places(value[i], at + "/" + std::to_string(i), records, out);
  }
}

// The last name of a path that is no list index.
std::string memberNamed(const std::string &path) {
  std::string rest = path;
  for (;;) {
    const size_t slash = rest.find_last_of('/');
    std::string last = rest.substr(slash + 1);
    if (last.empty() || last.find_first_not_of("0123456789") != std::string::npos) {
      last = std::regex_replace(std::regex_replace(last, std::regex("~1"), "/"), std::regex("~0"), "~");
      return last;
    }
    rest = rest.substr(0, slash);
  }
}

// The places where `value`, put there, loads, or is refused by a message that does not name
// the member (the list, for a record of it).
std::vector<std::string> unrefused(const Loaded &loaded, bool records, const Json &value) {
  std::vector<std::string> failed;
  std::set<std::string> shapes;
  for (const std::string &under : loaded.under) {
    std::vector<std::string> paths;
    if (!records) paths.push_back(under);
    places(loaded.machine.at(Json::json_pointer(under)), under, records, &paths);
    for (const std::string &path : paths) {
      if (readLater(loaded.machine, path) || readLater(loaded.machine, path + "/")) continue;
      if (!shapes.insert(std::regex_replace(path, std::regex("/[0-9]+"), "/#")).second) continue;
      Json damaged = loaded.machine;
      damaged[Json::json_pointer(path)] = value;
      try {
        emu::validateMachine(damaged);
        failed.push_back(path + " loads");
      } catch (const emu::StateError &e) {
        const std::string name = memberNamed(path);
        if (std::string(e.what()).find(name) == std::string::npos) failed.push_back(path + ": " + e.what());
      }
    }
  }
  return failed;
}

// A member that holds null is present, and of the wrong type for whatever reads it: it is
// damage, named by the message, wherever it stands (null is not "absent").
TEST(DeviceLoadCheck, ANullMemberIsDamageNamedByItsMember) {
  for (const Loaded &loaded : loadedMachines()) {
    SCOPED_TRACE(loaded.name);
    const std::vector<std::string> failed = unrefused(loaded, false, nullptr);
    EXPECT_TRUE(failed.empty()) << joined(failed);
  }
}

// A list of records that holds a text or a number in place of a record is damage, named by
// the list: such an element is no empty record.
TEST(DeviceLoadCheck, AScalarInAListOfRecordsIsDamageNamedByTheList) {
  for (const Loaded &loaded : loadedMachines()) {
    SCOPED_TRACE(loaded.name);
    const std::vector<std::string> failed = unrefused(loaded, true, "x");
    EXPECT_TRUE(failed.empty()) << joined(failed);
  }
}

// The load check names a record of a list that is no object by its place in the file.
TEST(DeviceLoadCheck, ARecordThatIsNoObjectIsNamedByItsPlace) {
  Json machine = emu::defaultMachine();
  machine[Json::json_pointer("/ports/1/controller/config/lds/0/spans/0")] = "x";
  try {
    emu::validateMachine(machine);
    ADD_FAILURE() << "loads";
  } catch (const emu::StateError &e) {
    EXPECT_EQ(std::string("member \"/ports/1/controller/config/lds/0/spans/0\" must be an object (found \"x\")"),
              e.what());
  }
}

// The machine's top holds its own members only: a typo there is reported, not ignored; the
// members it may hold load (a file that extends the built-in machine included).
TEST(DeviceLoadCheck, AnUnknownMemberAtTheTopIsRefused) {
  const struct {
    const char *file;
    const char *why;  // empty: loads
  } cases[] = {
      {R"({"ports": [], "fault": []})", "member \"fault\" is not one a machine holds"},
      {R"({"extends": "default", "clocks": {"offset_ms": 5}})", "member \"clocks\" is not one a machine holds"},
      {R"({"patch": []})", "member \"patch\" is not one a machine holds"},
      {R"({"extends": "default", "host": {"memory_mb": 1024}, "faults": [], "clock": {}, "host_disks": []})", ""},
      {R"({"ports": [], "host": {"memory_mb": "lots"}})", "member \"memory_mb\" must be an unsigned number"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    Json machine;
    std::string why;
    EXPECT_EQ(*c.why == '\0', emu::parseStateDocument(c.file, std::strlen(c.file), &machine, &why)) << why;
    EXPECT_NE(std::string::npos, why.find(c.why)) << why;
  }
}

// A virtual drive's strip is one the controller makes (its stripe bounds, 7 to 11 on the
// built-in controller): a code past them, which would show as zettabytes, is refused at load.
TEST(DeviceLoadCheck, AStripPastTheControllersBoundsIsRefused) {
  const struct {
    uint64_t strip;
    bool loads;
  } cases[] = {{255, false}, {12, false}, {6, false}, {0, false}, {7, true}, {11, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.strip);
    Json machine = emu::defaultMachine();
    machine[Json::json_pointer("/ports/1/controller/config/lds/0/strip")] = c.strip;
    if (c.loads) {
      EXPECT_NO_THROW(emu::validateMachine(machine));
      continue;
    }
    try {
      emu::validateMachine(machine);
      ADD_FAILURE() << "loads";
    } catch (const emu::StateError &e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("member \"strip\" must be a code from 7 to 11")) << e.what();
    }
  }
}

// Every controller of the family has patrol read, and its reports read the properties first:
// a controller without them is refused at load (the damaged-file error), not served half-way.
TEST(DeviceLoadCheck, AControllerWithoutPatrolReadIsRefused) {
  expectRefusedAtLoad(R"({"extends": "default", "patch": [{"op": "remove", "path": "/ports/1/controller/patrol_read"}]})");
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
