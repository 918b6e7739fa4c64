// What the emulated firmware does on its own around the drive operations: a copyback keeps its
// target to itself until the target holds the source's row, a hot spare takes over a member
// that goes offline or fails, a running patrol read shows on the drives it reads, and the
// progress records carry the time as the controller's kind of progress reporting wants it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "emu/vki/events/event_log.h"
#include "tests/commands/command_run.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/files.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_pd_info.h"

namespace drive_takeover_test {

namespace {

using test_support::fileText;

using J = nlohmann::json;

constexpr uint64_t kPinnedMs = 1709548215000;  // Monday 2024-03-04 10:30:15 UTC

// The built-in machine: VD 0 (RAID 5) on drives 8-10 (252:0-2), VD 1 (RAID 1) on 11-12, the
// global hot spare 13 (252:5), unconfigured 14 (252:6, SATA) and 15 (252:7, 4096-byte blocks).
class DriveTakeover : public command_test::CommandRun {
 protected:
  void SetUp() override {
    command_test::CommandRun::SetUp();
    machine.edit([](J &m) { m["clock"] = {{"pinned_ms", kPinnedMs}, {"offset_ms", 0}}; });
    run("/c0 show");
  }
  void advance(uint64_t seconds) {
    machine.edit([seconds](J &m) {
      m["clock"]["offset_ms"] = m["clock"].value("offset_ms", uint64_t(0)) + seconds * 1000;
    });
  }
  void editController(const std::function<void(J &)> &change) {
    machine.edit([&change](J &m) { change(m["ports"][1]["controller"]); });
  }
  J controller() { return machine.state()["ports"][1]["controller"]; }
  std::string pdState(const std::string &drive) {
    return runJson(drive + " show")["Response Data"]["Drive Information"][0]["State"];
  }
  std::string vdState(int vd) {
    return runJson("/c0/v" + std::to_string(vd) + " show")["Response Data"]["Virtual Drives"][0]["State"];
  }
  J array0() { return controller()["config"]["arrays"][0]["drives"]; }
  std::vector<std::string> textsAfter(uint32_t seq) {
    std::vector<std::string> texts;
    for (const emu::EventEntry &e : emu::eventEntries(controller())) {
      if (e.seq > seq) texts.push_back(e.text);
    }
    return texts;
  }
  uint32_t newest() { return emu::eventCounters(controller()).newest; }
  static bool holds(const std::vector<std::string> &texts, const std::string &text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  J progressRow(const std::string &line) { return runJson(line)["Response Data"][0]; }
};

TEST_F(DriveTakeover, ACopybackKeepsItsTargetToItselfUntilTheTargetHoldsTheRow) {
  ASSERT_EQ(0, run("/c0/e252/s1 start copyback target=252:6")) << printed;
  EXPECT_EQ("Cpybck", pdState("/c0/e252/s6"));
  EXPECT_EQ("In progress", progressRow("/c0/e252/s6 show copyback")["Status"]);
  // Every other use of the target is refused and changes nothing.
  for (const char *use : {"/c0/e252/s6 start erase simple", "/c0/e252/s6 start initialization",
                          "/c0 add vd r0 drives=252:6", "/c0/e252/s6 add hotsparedrive",
                          "/c0/e252/s6 spindown", "/c0/e252/s0 start copyback target=252:6"}) {
    const std::string before = fileText(machine.path());
    EXPECT_NE(0, run(use)) << use << printed;
    EXPECT_EQ(before, fileText(machine.path())) << use;
  }
  const uint32_t seq = newest();
  advance(30 * 24 * 3600);
  EXPECT_EQ("Onln", pdState("/c0/e252/s6"));
  EXPECT_EQ("UGood", pdState("/c0/e252/s1"));
  EXPECT_EQ(J::array({8, 14, 10}), array0());
  EXPECT_TRUE(holds(textsAfter(seq), "Copyback complete on drive 252:1 (device 9)"));
  EXPECT_EQ("Optl", vdState(0));
}

TEST_F(DriveTakeover, AnAbortNamedByTheTargetFreesIt) {
  ASSERT_EQ(0, run("/c0/e252/s1 start copyback target=252:6")) << printed;
  ASSERT_EQ(0, run("/c0/e252/s6 stop copyback")) << printed;
  EXPECT_EQ("UGood", pdState("/c0/e252/s6"));
  EXPECT_EQ("Onln", pdState("/c0/e252/s1"));
  EXPECT_EQ(0, run("/c0/e252/s6 start erase simple")) << printed;
}

TEST_F(DriveTakeover, AHotSpareTakesOverAMemberThatGoesOfflineOrFails) {
  struct Case {
    const char *name;
    uint32_t state;                      // what drive 9 is set to
    std::function<void(J &)> edit;       // the controller before
    int spare;                           // the drive that takes row 1; -1: none
    const char *member;                  // drive 9 afterwards
  };
  const Case cases[] = {
      {"global spare, offline", VX_PD_STATE_OFFLINE, nullptr, 13, "UGood"},
      {"global spare, failed", VX_PD_STATE_FAILED, nullptr, 13, "UBad"},
      {"a dedicated spare first", VX_PD_STATE_OFFLINE,
       [](J &c) { c["config"]["spares"].push_back({{"device_id", 14}, {"arrays", {0}}}); }, 14, "UGood"},
      {"a spare dedicated elsewhere", VX_PD_STATE_OFFLINE,
       [](J &c) { c["config"]["spares"] = J::array({{{"device_id", 13}, {"arrays", {1}}}}); }, -1, "Offln"},
      {"a spare too small", VX_PD_STATE_OFFLINE,
       [](J &c) {
         for (J &d : c["drives"]) {
           if (d["device_id"] == 13) d["blocks"] = 2000000;
         }
       },
       -1, "Offln"},
      {"auto rebuild off", VX_PD_STATE_OFFLINE, [](J &c) { c["properties"]["auto_rebuild"] = 1; }, -1, "Offln"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    machine.writeFile(fileText(test_support::fixturePath("default_machine.json")));
    machine.edit([](J &m) { m["clock"] = {{"pinned_ms", kPinnedMs}, {"offset_ms", 0}}; });
    if (c.edit) editController(c.edit);
    const uint32_t seq = newest();
    const std::vector<uint8_t> mailbox = {9, 0, 1, 0, static_cast<uint8_t>(c.state), 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(0, test_support::sendRawDcmd(VX_DCMD_PD_STATE_SET, mailbox, 0).status);
    EXPECT_EQ(c.member, pdState("/c0/e252/s1"));
    if (c.spare < 0) {
      EXPECT_EQ(J::array({8, 9, 10}), array0());
      EXPECT_EQ("Dgrd", vdState(0));
      continue;
    }
    EXPECT_EQ(J::array({8, c.spare, 10}), array0());
    const std::string slot = "/c0/e252/s" + std::to_string(c.spare - 8);
    EXPECT_EQ("Rbld", pdState(slot));
    EXPECT_EQ("In progress", progressRow(slot + " show rebuild")["Status"]);
    const std::string label = "252:" + std::to_string(c.spare - 8) + " (device " + std::to_string(c.spare) + ")";
    EXPECT_TRUE(holds(textsAfter(seq), "Rebuild started on drive " + label));
    advance(30 * 24 * 3600);
    EXPECT_EQ("Onln", pdState(slot));
    EXPECT_EQ("Optl", vdState(0));
  }
}

// A controller that finds an array running on a failed member starts the rebuild on a hot
// spare by itself, as soon as it sees the state; without auto rebuild or a spare that fits,
// it leaves the state as it found it.
TEST_F(DriveTakeover, AControllerThatFindsAFailedMemberTakesItsSpare) {
  const struct {
    const char *name;
    std::function<void(J &)> edit;  // over health_failed_drive.json's controller
    bool takenOver;
  } cases[] = {
      {"a failed member and a global spare", nullptr, true},
      {"auto rebuild off", [](J &c) { c["properties"]["auto_rebuild"] = 1; }, false},
      {"no spare", [](J &c) { c["config"]["spares"] = J::array(); }, false},
      {"the VD offline",
       [](J &c) {
         c["drives"][1]["state"] = "failed";
         c["config"]["lds"][0]["state"] = 0;
       },
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    machine.writeFile(fileText(test_support::fixturePath("health_failed_drive.json")));
    if (c.edit) editController(c.edit);
    const std::string before = fileText(machine.path());
    const uint32_t seq = newest();
    ASSERT_EQ(0, run("/c0/e252/s5 show")) << printed;
    if (!c.takenOver) {
      EXPECT_EQ(before, fileText(machine.path())) << "nothing changed";
      continue;
    }
    EXPECT_EQ(13, array0()[0]);
    EXPECT_EQ("Rbld", pdState("/c0/e252/s5"));
    EXPECT_EQ("UBad", pdState("/c0/e252/s0"));
    EXPECT_TRUE(holds(textsAfter(seq), "Rebuild started on drive 252:5 (device 13)"));
    const J row = progressRow("/c0/e252/s5 show rebuild");
    EXPECT_EQ("In progress", row["Status"]);
  }
}

TEST_F(DriveTakeover, NoSpareTakesOverAMemberOfAnOfflineVd) {
  editController([](J &c) { c["config"]["lds"][1]["raid"] = 0; });  // VD 1: RAID 0 on 11-12
  ASSERT_EQ(0, run("/c0/e252/s3 set offline")) << printed;
  EXPECT_EQ("Offln", pdState("/c0/e252/s3"));
  EXPECT_EQ(13, controller()["config"]["spares"][0]["device_id"]);
}

TEST_F(DriveTakeover, ARunningPatrolReadShowsOnTheDrivesItReads) {
  ASSERT_EQ(0, run("/c0 start patrolread")) << printed;
  advance(1800);  // half of its hour
  J row = progressRow("/c0/e252/s0 show patrolread");
  EXPECT_EQ("In progress", row["Status"]);
  EXPECT_EQ(49, row["Progress%"]);
  EXPECT_EQ("30 Minutes", row["Estimated Time Left"]);
  EXPECT_EQ("Not in progress", progressRow("/c0/e252/s6 show patrolread")["Status"]);  // unconfigured
  ASSERT_EQ(0, run("/c0 pause patrolread")) << printed;
  EXPECT_EQ("Paused", progressRow("/c0/e252/s0 show patrolread")["Status"]);
  ASSERT_EQ(0, run("/c0 stop patrolread")) << printed;
  EXPECT_EQ("Not in progress", progressRow("/c0/e252/s0 show patrolread")["Status"]);
}

// A patrol read that has run its hour is over on its drives too, before anything stores that.
TEST_F(DriveTakeover, APatrolReadPastItsEndShowsOnNoDrive) {
  ASSERT_EQ(0, run("/c0 start patrolread")) << printed;
  advance(1800);
  ASSERT_EQ("In progress", progressRow("/c0/e252/s0 show patrolread")["Status"]);
  advance(1801);
  EXPECT_EQ(2, controller()["pr_status"]["state"]) << "stored as it was started";
  EXPECT_EQ("Not in progress", progressRow("/c0/e252/s0 show patrolread")["Status"]);
}

// A rebuild and a consistency check half done after 3000 s: 3000 s left, on a controller with
// point-in-time progress (the built-in one) and on one without.
TEST_F(DriveTakeover, TheTimeLeftOfAnOperationHalfDoneAfterThreeThousandSeconds) {
  for (const char *ops3 : {"0x3133EBCF", "0x3113EBCF"}) {
    SCOPED_TRACE(ops3);
    editController([ops3](J &c) {
      c["adapter_operations3"] = ops3;
      c["drives"][2]["state"] = "rebuild";
      c["drives"][2]["operations"] = {{{"kind", "rebuild"}, {"progress", 32767}, {"elapsed", 3000}}};
      c["config"]["lds"][0]["operations"] = {{{"kind", "cc"}, {"progress", 32767}, {"elapsed", 3000}}};
    });
    const bool pointInTime = std::string(ops3) == "0x3133EBCF";
    const J drive = progressRow("/c0/e252/s2 show rebuild");
    EXPECT_EQ(49, drive["Progress%"]);
    // The drive view estimates only with point-in-time progress.
    EXPECT_EQ(pointInTime ? "50 Minutes" : "-", drive["Estimated Time Left"]);
    const J vd = runJson("/c0/v0 show cc")["Response Data"]["VD Operation Status"][0];
    EXPECT_EQ("50 Minutes", vd["Estimated Time Left"]);
  }
}

}  // namespace

}  // namespace drive_takeover_test
