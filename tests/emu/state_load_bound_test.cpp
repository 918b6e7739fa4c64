#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/sanitizer.h"
#include "emu/emulator.h"
#include "emu/state.h"
#include "tests/fuzz/state_patch_input.h"
#include "tests/support/emulated_machine.h"

namespace state_load_bound_test {

// A machine file of the given patch operations over the built-in machine.
std::string patched(const std::string &operations) {
  return R"({"extends": "default", "patch": [)" + operations + "]}";
}

// The text repeated, joined by the separator.
std::string repeated(const std::string &text, int times, const char *separator = ",") {
  std::string joined;
  for (int i = 0; i < times; ++i) joined += (i == 0 ? "" : separator) + text;
  return joined;
}

const std::string kSeed = R"({"op": "add", "path": "/x", "value": [1]},)";

// A state file of at most 64 KiB is refused in well under a second as the program is built
// (a patch that grew without bound would take hours); the bound leaves room for a CI machine
// under a load of 20, and the sanitizers slow every step down several times.
#if KORB_ADDRESS_SANITIZER
constexpr std::chrono::seconds kRefusalTime(20);
#else
constexpr std::chrono::seconds kRefusalTime(5);
#endif

// A few hundred bytes of patch must not grow the document without end, nor nest it past the
// file's limit; each is the damaged-file error, answered at once, never an exception.
TEST(StatePatchBound, GrowingPatchesAreRefusedAtOnce) {
  const struct {
    const char *name;
    std::string file;
    const char *why;
  } cases[] = {
      {"a list that doubles", patched(kSeed + repeated(R"({"op": "copy", "from": "/x", "path": "/x/-"})", 40)),
       "elements"},
      {"the ports copied again and again",
       patched(R"({"op": "add", "path": "/y", "value": []},)" +
               repeated(R"({"op": "copy", "from": "/ports", "path": "/y/-"})", 1000)),
       "elements"},
      {"a value added under a deep path",
       patched(R"({"op": "add", "path": "/z", "value": )" + std::string(95, '[') +
               std::string(95, ']') + R"(}, {"op": "add", "path": "/z)" + repeated("/0", 94, "") +
               R"(", "value": [[[[[[1]]]]]]})"),
       "deeper than 100 levels"},
      {"an operation that is no object", patched(R"(7)"), "does not apply"},
      {"a copy from nowhere", patched(R"({"op": "copy", "from": "/nowhere", "path": "/a"})"),
       "does not apply"},
      {"a value added under a number",
       patched(R"({"op": "add", "path": "/n", "value": 0}, {"op": "add", "path": "/n/a", "value": 1})"),
       "no array or object"},
      {"a copy put under a text",
       patched(R"({"op": "add", "path": "/t", "value": "a"}, {"op": "copy", "from": "/ports", "path": "/t/x"})"),
       "no array or object"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.file.size(), 64u << 10);
    nlohmann::json machine;
    std::string why;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(emu::parseStateDocument(c.file.data(), c.file.size(), &machine, &why));
    EXPECT_LT(std::chrono::steady_clock::now() - start, kRefusalTime);
    EXPECT_NE(std::string::npos, why.find(c.why)) << why;
  }
}

TEST(StatePatchBound, OrdinaryPatchesStillApply) {
  const std::string file = patched(
      R"({"op": "copy", "from": "/ports/1/controller/drives/0", "path": "/ports/0/copied"},)"
      R"({"op": "move", "from": "/faults", "path": "/ports/0/moved"}, {"op": "add", "path": "/faults", "value": []},)"
      R"({"op": "test", "path": "/ports/0/moved", "value": []})");
  nlohmann::json machine;
  std::string why;
  ASSERT_TRUE(emu::parseStateDocument(file.data(), file.size(), &machine, &why)) << why;
  EXPECT_EQ(machine["ports"][1]["controller"]["drives"][0], machine["ports"][0]["copied"]);
}

// Numbers beyond 64 bits, or with a fraction, would come back as floating point at the next
// save: the file is refused instead, naming the member; the 64-bit limits themselves load.
TEST(StateLoadBound, NumbersAreIntegersWithin64Bits) {
  const struct {
    const char *number;
    bool loads;
  } cases[] = {
      {"-9223372036854775809", false}, {"18446744073709551616", false}, {"1.5", false},
      {"2e3", false},                  {"-0.0", false},
      {"-9223372036854775808", true},  {"18446744073709551615", true},  {"0", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.number);
    const std::string file = std::string(R"({"ports": [{"port": 0, "extra": {"deep": [1, )") + c.number + "]}}]}";
    nlohmann::json machine;
    std::string why;
    EXPECT_EQ(c.loads, emu::parseStateDocument(file.data(), file.size(), &machine, &why)) << why;
    if (!c.loads) {
      EXPECT_NE(std::string::npos, why.find("\"deep\"")) << why;
    }
  }
}

// A member of the wrong type is the damaged-file error whichever access meets it, at load or
// in a handler, and the file is read once until it changes: a command's hundreds of accesses
// must not parse a large file again each time.
TEST(StateLoadBound, ADamagedMemberIsReadOnceUntilTheFileChanges) {
  const char *const kFiles[] = {
      R"({"extends": "default", "clock": {"offset_ms": "soon"}})",
      R"({"extends": "default", "clock": {"pinned_ms": -5}})",
      R"({"extends": "default", "faults": [{"action": "explode"}]})",
      R"({"extends": "default", "faults": [{"port": "one", "action": "open_error"}]})",
  };
  for (const char *file : kFiles) {
    SCOPED_TRACE(file);
    test_support::EmulatedMachine machine;
    machine.writeFile(file);
    const emu::StateStats before = emu::stateStats();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 250; ++i)
      EXPECT_EQ(emu::kErrorStateUnusable, test_support::tryOpenDevice("\\\\.\\scsi1:"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(before.reads + 1, emu::stateStats().reads);
    machine.writeFile(R"({"extends": "default"})");
    EXPECT_EQ(0u, test_support::tryOpenDevice("\\\\.\\scsi1:"));
  }
}

// The whole machine is checked when it loads, the members of its devices too (their models,
// their operations): a member only some requests read would otherwise fail those, let the
// others succeed over it, and let a write keep it for the next command to refuse.
TEST(StateLoadBound, DamageInAnyDeviceIsRefusedAtLoad) {
  const std::string drive0 = "/ports/1/controller/drives/0";
  const struct {
    const char *name;
    std::string operations;
    const char *why;
  } cases[] = {
      {"operation time of the wrong type",
       R"({"op": "add", "path": ")" + drive0 + R"(/operations", "value": [{"kind": "rebuild", "started_ms": "x"}]})",
       "member \"started_ms\" must be an unsigned number"},
      {"operation progress out of range",
       R"({"op": "add", "path": "/ports/1/controller/config/lds/0/operations",)"
       R"( "value": [{"kind": "cc", "progress": 70000}]})",
       "member \"progress\""},
      {"operation without a kind",
       R"({"op": "add", "path": ")" + drive0 + R"(/operations", "value": [{"progress": 1}]})",
       "names no \"kind\""},
      {"a device id twice",
       R"({"op": "copy", "from": ")" + drive0 + R"(", "path": "/ports/1/controller/drives/-"})",
       "device 8"},
      {"a drive interface no drive has",
       R"({"op": "add", "path": ")" + drive0 + R"(/interface", "value": "FC"})", "interface"},
      // Members the built-in machine leaves out, which only some requests read.
      {"an NVRAM page copy a good current one shadows",
       R"({"op": "add", "path": "/ports/2/adapter/pages", "value": {"0x10/1": {"current": "00", "nvram": "zz"}}})",
       "\"nvram\" must be hex digits"},
      {"page attributes past the attribute bits",
       R"({"op": "add", "path": "/ports/2/adapter/pages", "value": {"0x09/0": {"attributes": 300}}})",
       "\"attributes\""},
      {"a page's absence that is no truth value",
       R"({"op": "add", "path": "/ports/2/adapter/pages", "value": {"0x09/0": {"absent": "yes"}}})",
       "\"absent\""},
      {"a page key that names no page",
       R"({"op": "add", "path": "/ports/2/adapter/pages", "value": {"nine": {}}})",
       "names no page"},
      {"the staged firmware's version",
       R"({"op": "add", "path": "/ports/2/adapter/staged_firmware", "value": {"version": [1]}})",
       "\"version\""},
      {"the flash's size",
       R"({"op": "add", "path": "/ports/2/adapter/flash_size", "value": "large"})",
       "\"flash_size\""},
      {"a firmware log entry's code",
       R"({"op": "add", "path": "/ports/2/adapter/firmware_log", "value": {"entries": [{"code": "x"}]}})",
       "\"code\""},
      {"an enclosure's slot type",
       R"({"op": "add", "path": "/ports/2/adapter/enclosures/0/ses", "value": {"slot_type": 5}})",
       "\"slot_type\""},
      {"a drive's reported block size",
       R"({"op": "add", "path": "/ports/2/adapter/drives/0/reported_block_size", "value": "big"})",
       "\"reported_block_size\""},
      {"a drive's download under way",
       R"({"op": "add", "path": "/ports/2/adapter/drives/0/microcode_download", "value": {"header": "zz"}})",
       "\"header\""},
      {"a loop-back that scripts a rate no PHY has",
       R"({"op": "add", "path": "/ports/2/adapter/loopback", "value": {"phys": [{"link_rate": 99}]}})",
       "\"link_rate\""},
      {"the reply frame's size",
       R"({"op": "add", "path": "/ports/2/adapter/reply_frame_size", "value": 300})",
       "\"reply_frame_size\""},
      {"a volume's RAID level",
       R"({"op": "add", "path": "/ports/3/adapter/volumes/0/raid_level", "value": 5})",
       "\"raid_level\""},
      {"a volume's member",
       R"({"op": "add", "path": "/ports/3/adapter/volumes/0/members", "value": ["nine"]})",
       "volume member"},
      {"a diagnostic buffer's size",
       R"({"op": "add", "path": "/ports/3/adapter/diag_buffer", "value": {"size": "x"}})",
       "\"size\""},
      {"the VPD of a RAID controller",
       R"({"op": "add", "path": "/ports/1/controller/vpd/region0", "value": "zz"})",
       "\"region0\""},
      {"a snapdump's size",
       R"({"op": "add", "path": "/ports/1/controller/snapdump/entries/0/size", "value": "x"})",
       "\"size\""},
      {"the RTT log's name",
       R"({"op": "add", "path": "/ports/1/rtt/name", "value": 7})",
       "\"name\""},
      {"a lane switch configuration",
       R"({"op": "add", "path": "/ports/1/controller/pcie_link_config", "value": {"current": ["x"]}})",
       "pcie_link_config"},
      {"a stored event",
       R"({"op": "add", "path": "/ports/1/controller/event_log/entries", "value": [{"seq": "x"}]})",
       "\"seq\""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = patched(c.operations);
    nlohmann::json machine;
    std::string why;
    EXPECT_FALSE(emu::parseStateDocument(file.data(), file.size(), &machine, &why));
    EXPECT_NE(std::string::npos, why.find(c.why)) << why;

    // Every request fails, and none writes the file.
    test_support::EmulatedMachine emulated;
    emulated.writeFile(file);
    testing::internal::CaptureStderr();
    for (const char *port : {"\\\\.\\scsi0:", "\\\\.\\scsi1:", "\\\\.\\scsi2:", "\\\\.\\scsi3:"}) {
      EXPECT_EQ(emu::kErrorStateUnusable, test_support::tryOpenDevice(port)) << port;
    }
    testing::internal::GetCapturedStderr();
    std::ifstream in(emulated.path(), std::ios::binary);
    EXPECT_EQ(file, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
}

// The peak resident memory of the process since it was last reset, and its reset (Linux's
// clear_refs); -1 where the system offers neither.
long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

bool resetPeakResident() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  return static_cast<bool>(refs);
}

// Every input of the state targets (their seeds and the inputs of crashes once found) is a
// state file of at most 64 KiB: each is refused or served within a second and 256 MB.
TEST(StateLoadBound, TheStateFuzzInputsAreRefusedOrServedWithinTheBounds) {
  namespace fs = std::filesystem;
  const fs::path fuzz = fs::path(test_support::fixturePath("")).parent_path().parent_path() / "fuzz";
  size_t inputs = 0;
  for (const char *target : {"state", "state_patch"}) {
    for (const char *kind : {"seeds", "regressions"}) {
      const fs::path folder = fuzz / target / kind;
      if (!fs::is_directory(folder)) continue;
      for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.file_size() > (64u << 10)) continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (std::string(target) == "state_patch") {
          file = state_patch_input::stateFile(reinterpret_cast<const uint8_t *>(file.data()), file.size());
        }
        ASSERT_LE(file.size(), 64u << 10);
        const bool measured = resetPeakResident();
        const long base = peakResidentKb();
        nlohmann::json machine;
        std::string why;
        const auto start = std::chrono::steady_clock::now();
        const bool parsed = emu::parseStateDocument(file.data(), file.size(), &machine, &why);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kRefusalTime);
        EXPECT_EQ(parsed, why.empty()) << why;
#if !KORB_ADDRESS_SANITIZER
        if (measured && base > 0) {
          EXPECT_LT(peakResidentKb() - base, 256L << 10);
        }
#else
        (void)measured;
        (void)base;
#endif
        ++inputs;
      }
    }
  }
  EXPECT_GT(inputs, 5u);
}

}  // namespace state_load_bound_test
