// Hot spares added and removed: global and dedicated spares with their flags as the controller
// receives them, the drive-group numbers of DGs=, and each refusal with its rows, its exit
// status and nothing sent to the controller where the command refuses by itself.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "cli/token_ids.h"
#include "commands/config/hsp_cp.h"
#include "emu/request_trace.h"
#include "tests/commands/command_run.h"
#include "wire/vki/vx_cfg_data.h"

namespace hsp_test {

namespace {

using J = nlohmann::json;

// The opcode by which sentSpares() picks the add requests out of the trace; deleting a spare sends
// none of these, hence the 0 in the table.
constexpr uint32_t kMakeSpare = 0x04040000;

using test_support::fileText;

// Each test runs the command with the request trace on, takes the spare records out of it, and
// checks them beside the exit status, the JSON result and the drive's state.
class HotSpare : public command_test::CommandRun {
 protected:
  void SetUp() override {
    CommandRun::SetUp();
    run("/c0 show");  // the machine as a first run leaves it
  }
  // The spare records the command sent.
  static std::vector<VX_SPARE> sentSpares() {
    std::vector<VX_SPARE> sent;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      // Requests shorter than a record are passed over, so the copy below cannot read past the end
      // of the bytes sent.
      if (r.opcode != kMakeSpare || r.sent.size() < sizeof(VX_SPARE)) continue;
      VX_SPARE s;
      std::memcpy(&s, r.sent.data(), sizeof s);
      sent.push_back(s);
    }
    return sent;
  }
  // The PD LIST state of a drive.
  std::string stateOf(const std::string &drive) {
    // This is a run of its own, so the tests call it after the trace is stopped. A drive that is
    // not listed gives an empty text, which equals none of the expected states.
    const J doc = runJson("/c0 show");
    for (const J &row : doc["Response Data"]["PD LIST"]) {
      if (row["EID:Slt"] == drive) return row["State"];
    }
    return "";
  }
};

struct Case {
  const char *name;
  const char *command;
  int exit;
  const char *description;
  J rows;                 // "Detailed Status" when it is printed
  // Counts what was sent, not what was accepted: the case the controller refuses with 31 still has
  // 1.
  int spares;             // spare records sent
  // Changes the machine before the run; null leaves it as the first run left it.
  std::function<void(J &)> controller = nullptr;
};

// With slots 6 and 9 the absent drive does not stop the other: 6 is sent and succeeds, its row
// comes second, and the exit status is still 255. The case of more than 16 arrays repeats group 0,
// so the limit counts the numbers as given, before duplicates are dropped.
const Case kCases[] = {
    {"a global spare", "/c0/e252/s6 add hotsparedrive", 0, "Add Hot Spare Succeeded.", nullptr, 1},
    {"a drive group that does not exist", "/c0/e252/s6 add hotsparedrive DGs=5", 255,
     "Drive Group 5 not found.", nullptr, 0},
    {"an online drive", "/c0/e252/s0 add hotsparedrive", 255, "Add Hot Spare Failed.",
     J::parse(R"([{"Drive": "/c0/e252/s0", "Status": "Failure", "ErrCd": 255, "ErrMsg": "Device state invalid."}])"),
     0},
    {"a present and an absent drive", "/c0/e252/s6,9 add hotsparedrive", 255, "Add Hot Spare Failed.",
     J::parse(R"([{"Drive": "/c0/e252/s9", "Status": "Failure", "ErrCd": 255, "ErrMsg": "Drive not found"},
                  {"Drive": "/c0/e252/s6", "Status": "Success", "ErrCd": 0, "ErrMsg": "-"}])"),
     1},
    {"more than 16 arrays", "/c0/e252/s6 add hotsparedrive DGs=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", 255,
     "A hot spare can be dedicated to at most 16 arrays.", nullptr, 0},
    {"the controller refuses", "/c0/e252/s6 add hotsparedrive", 31, "Add Hot Spare Failed.",
     J::parse(R"([{"Drive": "/c0/e252/s6", "Status": "Failure", "ErrCd": 31,
                   "ErrMsg": "cannot support additional hot spares"}])"),
     1,
     [](J &c) {
       J spares = J::array();
       // Fills the controller with 64 spares, ids 100 to 163, each with a drive record behind it,
       // so that one more is refused by the controller and not by the command.
       for (int id = 100; id < 164; ++id) {
         c["drives"].push_back({{"device_id", id}, {"blocks", 1000000}});
         spares.push_back({{"device_id", id}});
       }
       c["config"]["spares"] = spares;
     }},
    {"remove a spare", "/c0/e252/s5 delete hotsparedrive", 0, "Delete Hot Spare Succeeded.", nullptr, 0},
    {"remove what is no spare", "/c0/e252/s6 delete hotsparedrive", 255, "Delete Hot Spare Failed.",
     J::parse(R"([{"Drive": "/c0/e252/s6", "Status": "Failure", "ErrCd": 255, "ErrMsg": "Device state invalid"}])"),
     0},
};

}  // namespace

TEST(HotSpareCreate, ServeOnlyTheFirmwareFrameControllers) {
  command_test::expectRaidProcessor<AddHSPCp>(TOKEN_CPID_ADD_HSP_DRIVE);
  command_test::expectRaidProcessor<DeleteHSPCp>(TOKEN_CPID_DELETE_HSP_DRIVE);
}

TEST_F(HotSpare, EachFormEndsAsItShould) {
  const std::string fresh = fileText(machine.path());
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    // Cases add and remove spares on the same drives, so each starts from the same saved state.
    machine.writeFile(fresh);
    if (c.controller) editController(c.controller);
    // Taken after the case's own edit, so that the edit does not count as a change made by the
    // command.
    const std::string before = fileText(machine.path());
    emu::startRequestTrace();
    int status = -1;
    const J doc = runJson(c.command, &status);
    const size_t sent = sentSpares().size();
    emu::stopRequestTrace();
    EXPECT_EQ(c.exit, status);
    EXPECT_EQ(c.description, doc["Command Status"]["Description"].get<std::string>());
    if (!c.rows.is_null()) {
      EXPECT_EQ(c.rows, doc["Command Status"]["Detailed Status"]);
    }
    EXPECT_EQ(static_cast<size_t>(c.spares), sent);
    // Only a refusal by the command itself must leave the file untouched. Once a record was sent,
    // as for slots 6 and 9, the state may rightly differ.
    if (c.exit != 0 && c.spares == 0) {
      EXPECT_EQ(before, fileText(machine.path()));
    }
  }
}

TEST_F(HotSpare, DedicatedSparesNameTheArraysOfTheNumberedGroups) {
  // The mirror's array as the first group's, so that the numbers, not the refs, decide.
  editController([](J &c) {
    // The array's ref and the span that points to it change together, or the logical drive would
    // name an array that is gone.
    c["config"]["arrays"][0]["ref"] = 3;
    c["config"]["lds"][0]["spans"][0]["array"] = 3;
  });
  emu::startRequestTrace();
  ASSERT_EQ(0, run("/c0/e252/s6 add hotsparedrive DGs=0,1 enclaffinity nonrevertible")) << printed;
  const std::vector<VX_SPARE> sent = sentSpares();
  emu::stopRequestTrace();
  ASSERT_EQ(1u, sent.size());
  // The exact comparison also shows that nonrevertible keeps VX_SPARE_REVERTIBLE out.
  EXPECT_EQ(VX_SPARE_DEDICATED | VX_SPARE_ENCL_AFFINITY, sent[0].spare_type);
  ASSERT_EQ(2, sent[0].array_count);
  // Group 0 becomes ref 3 and group 1 ref 1, in the order of DGs=; sending the numbers themselves
  // would give 0 and 1.
  EXPECT_EQ(3, sent[0].array_ref[0]);
  EXPECT_EQ(1, sent[0].array_ref[1]);
  EXPECT_EQ("DHS", stateOf("252:6"));
}

TEST_F(HotSpare, RevertibleOnlyWhereTheControllerKeepsIt) {
  // The two masks differ in one bit, 0x400. With it set the spare goes out as revertible, without
  // it the type is 0.
  for (const char *ops : {"0x3FF7FFDF", "0x3FF7FBDF"}) {
    SCOPED_TRACE(ops);
    editController([&](J &c) {
      c["adapter_operations"] = ops;
      c["config"]["spares"] = J::array();
    });
    emu::startRequestTrace();
    ASSERT_EQ(0, run("/c0/e252/s6 add hotsparedrive")) << printed;
    const std::vector<VX_SPARE> sent = sentSpares();
    emu::stopRequestTrace();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(std::string(ops) == "0x3FF7FFDF" ? VX_SPARE_REVERTIBLE : 0, sent[0].spare_type);
    EXPECT_EQ(0, sent[0].array_count);
    EXPECT_EQ("GHS", stateOf("252:6"));
    // Deleting the spare returns the drive to UGood, so the second pass can add it again.
    ASSERT_EQ(0, run("/c0/e252/s6 delete hotsparedrive")) << printed;
    EXPECT_EQ("UGood", stateOf("252:6"));
  }
}

}  // namespace hsp_test
