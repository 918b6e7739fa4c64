// The status form against an independent SES decoder: the pages the emulator serves, written
// by its debug command (korbemu ses-pages) and decoded by sg_ses (Debian's sg3-utils), must
// give the element kinds, counts, statuses and temperatures that "show status" shows, and a
// descriptor of additional status for every element whose kind has one. Where sg_ses is not
// installed the tests are skipped, but in CI (CI set in the environment) they fail: CI
// installs it with the tests' packages.
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/commands/command_run.h"
#include "tests/data/pd_test_support.h"
#include "wire/scsi/ses_pages.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_mfc_oem.h"

namespace encl_ses_crosscheck_test {

namespace {

using nlohmann::json;

// The command's standard output; its wait status in *status.
std::string output(const std::string &command, int *status = nullptr) {
  std::string out;
  FILE *pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int waited = ::pclose(pipe);
  if (status != nullptr) *status = waited;
  return out;
}

// One element as the decoder shows it.
struct Decoded {
  std::string status;
  int temperature = -1000;
};

// sg_ses's element type names -> the element lists it printed, individual elements only.
std::map<std::string, std::vector<Decoded>> decode(const std::string &text) {
  std::map<std::string, std::vector<Decoded>> types;
  std::istringstream in(text);
  std::string line, type;
  bool individual = false;
  while (std::getline(in, line)) {
    const size_t t = line.find("Element type: ");
    if (t != std::string::npos) {
      type = line.substr(t + 14, line.find(',', t) - t - 14);
      continue;
    }
    if (line.find("descriptor:") != std::string::npos) {
      individual = line.find("Element ") != std::string::npos;
      if (individual) types[type].push_back(Decoded());
      continue;
    }
    if (!individual || types[type].empty()) continue;
    const size_t s = line.find("status: ");
    if (s != std::string::npos) types[type].back().status = line.substr(s + 8);
    const size_t temp = line.find("Temperature=");
    if (temp != std::string::npos) types[type].back().temperature = std::atoi(line.c_str() + temp + 12);
  }
  return types;
}

// The system's word for what sg_ses calls a status.
std::string systemWord(const std::string &decoded) {
  static const std::map<std::string, uint8_t> kCodes = {
      {"Unsupported", 0}, {"OK", 1}, {"Critical", 2}, {"Noncritical", 3}, {"Unrecoverable", 4},
      {"Not installed", 5}, {"Unknown", 6}, {"Not available", 7}, {"No access allowed", 8}};
  const auto it = kCodes.find(decoded);
  return vxWordOf(kSesElementStatusWords, it != kCodes.end() ? it->second : 0xFF,
                  "INVALID STATUS VALUE");
}

// A run under CI: CI names a value other than "", "0" or "false".
bool inCi() {
  const char *ci = std::getenv("CI");
  const std::string value = ci != nullptr ? ci : "";
  return !value.empty() && value != "0" && value != "false";
}

class EnclSesCrossCheck : public command_test::CommandRun {
 protected:
  void SetUp() override {
    CommandRun::SetUp();
    if (!output("command -v sg_ses").empty()) return;
    if (inCi()) FAIL() << "sg_ses (sg3-utils) is not installed; scripts/install-deps tests installs it";
    GTEST_SKIP() << "sg_ses (sg3-utils) is not installed";
  }

  // The pages of an enclosure of the RAID controller, as korbemu writes them; their file.
  std::string pages(uint16_t eid) {
    const std::string file = machine.folder() + "/pages.hex";
    const std::string command = std::string(KORB_EMU_TOOL) + " ses-pages 1 " + std::to_string(eid) + " > " + file;
    EXPECT_EQ(0, std::system(command.c_str()));
    return file;
  }
};

TEST_F(EnclSesCrossCheck, StatusAgreesWithAnIndependentDecoder) {
  patch("encl_status_cases.json");
  machine.edit([](json &m) { m["ports"][1]["controller"]["enclosures"][0]["ses"]["slot_type"] = "array"; });
  const auto decoded = decode(output("sg_ses --inhex=" + pages(252) + " --status --page=es"));
  ASSERT_FALSE(decoded.empty());

  reportOem(1);
  const json shown = runJson("/c0/e252 show status")["Response Data"]["Enclosure /c0/e252 "];
  ASSERT_TRUE(shown.is_object()) << printed;

  const struct {
    const char *type, *section;
  } kinds[] = {{"Array device slot", "Slot Info"},
               {"Power supply", "Power Supply Info"},
               {"Cooling", "Fan Info"},
               {"Temperature sensor", "Temperature Sensor Info"},
               {"Audible alarm", "Alarm Info"},
               {"Enclosure services controller electronics", "SIM Info"}};
  for (const auto &k : kinds) {
    ASSERT_TRUE(decoded.count(k.type)) << k.type;
    const std::vector<Decoded> &elements = decoded.at(k.type);
    const json &rows = shown[k.section];
    ASSERT_EQ(elements.size(), rows.size()) << k.section;
    for (size_t i = 0; i < elements.size(); ++i) {
      EXPECT_EQ(systemWord(elements[i].status), rows[i]["Status"]) << k.section << " " << i;
      if (elements[i].temperature != -1000) {
        EXPECT_EQ(elements[i].temperature, rows[i]["Temperature"]) << k.section << " " << i;
      }
    }
  }
}

// sg_ses's additional element status: element type name -> per descriptor, its lines.
std::map<std::string, std::vector<std::vector<std::string>>> decodeAdditional(const std::string &text) {
  std::map<std::string, std::vector<std::vector<std::string>>> types;
  std::istringstream in(text);
  std::string line, type;
  while (std::getline(in, line)) {
    const size_t t = line.find("Element type: ");
    if (t != std::string::npos) {
      type = line.substr(t + 14, line.find(',', t) - t - 14);
      continue;
    }
    const size_t begin = line.find_first_not_of(' ');
    if (begin == std::string::npos || type.empty()) continue;
    if (line.compare(begin, 14, "Element index:") == 0) types[type].emplace_back();
    if (!types[type].empty()) types[type].back().push_back(line.substr(begin));
  }
  return types;
}

bool holds(const std::vector<std::string> &lines, const std::string &line) {
  for (const std::string &l : lines) {
    if (l == line) return true;
  }
  return false;
}

// Page 0x0A holds a descriptor for each slot element and each enclosure services electronics
// module, in the decoder's order, complete: the module's PHY is the SES device's, on the last
// PHY of the expander that carries the enclosure (a virtual one).
TEST_F(EnclSesCrossCheck, AdditionalStatusAgreesWithAnIndependentDecoder) {
  patch("encl_cascade.json");
  const std::string file = pages(252);
  const std::string text = output("sg_ses --inhex=" + file + " --status --page=aes 2>&1");
  EXPECT_EQ(std::string::npos, text.find("too short")) << text;
  const auto decoded = decodeAdditional(text);
  ASSERT_TRUE(decoded.count("Array device slot")) << text;
  EXPECT_EQ(12u, decoded.at("Array device slot").size());
  ASSERT_TRUE(decoded.count("Enclosure services controller electronics")) << text;
  const auto &modules = decoded.at("Enclosure services controller electronics");
  ASSERT_EQ(1u, modules.size()) << text;
  // After 12 slots, 2 power supplies, 3 fans, 2 temperature and 2 voltage sensors, 1 alarm.
  EXPECT_TRUE(holds(modules[0], "Element index: 22  eiioe=0")) << text;
  EXPECT_TRUE(holds(modules[0], "number of phys: 1")) << text;
  EXPECT_TRUE(holds(modules[0], "phy_id: 0x17")) << "PHY 23 of the 24-PHY expander\n" << text;
  EXPECT_TRUE(holds(modules[0], "SAS address: 0x500605b0000000fc")) << "the SES device of 252\n" << text;
}

// Without the decoder the tests are skipped, except in CI, where they fail.
TEST(EnclSesDecoder, MissingFailsInCiAndIsSkippedElsewhere) {
  char self[PATH_MAX] = {};
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  // No folder of this PATH holds sg_ses.
  const std::string run = std::string("PATH=/nonexistent ") + self +
                          " --gtest_filter=EnclSesCrossCheck.StatusAgreesWithAnIndependentDecoder 2>&1";
  const struct {
    const char *env;
    bool passes;
    const char *says;
  } cases[] = {{"env CI=true ", false, "sg_ses (sg3-utils) is not installed;"},
               {"env -u CI ", true, "[  SKIPPED ]"},
               {"env CI=false ", true, "[  SKIPPED ]"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.env);
    int status = -1;
    const std::string text = output(c.env + run, &status);
    EXPECT_EQ(c.passes, WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(std::string::npos, text.find(c.says)) << text;
  }
}

}  // namespace

}  // namespace encl_ses_crosscheck_test
