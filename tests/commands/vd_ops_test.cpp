// Virtual-drive operations against the emulated controller: starts, stops, pauses and resumes
// with their progress over the emulated clock and their end states, the refusals that leave
// the machine as it was byte for byte, the bytes the erase and migration requests carry, the
// bad-block tables and the preserved cache.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "emu/request_trace.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/opcodes.h"

namespace vd_ops_test {

namespace {

using J = nlohmann::json;

using test_support::fileText;

// Drives the virtual-drive commands end to end: a fixture is written as the machine file, a
// command runs, and its JSON or text, its exit status, the saved state and sometimes the traced
// requests are compared. Long operations do not run in real time; a test reads the duration stored
// with the operation, moves the emulated clock and runs another command that sees the new time.
// Edits, patches and faults must come after useFixture, which replaces the machine file. For
// refusals the state text is captured after that setup and must be identical once the command has
// failed.
class VdOps : public command_test::CommandRun {
 protected:
  // A null name selects the default machine. The show at the end lets a command save what it
  // changes on a fresh fixture, so that a later comparison of the state text sees only what the
  // command under test did.
  void useFixture(const char *name) {
    machine.writeFile(fileText(test_support::fixturePath(name != nullptr ? name : "default_machine.json")));
    run("/c0 show");  // the machine as a first run leaves it
  }
  // Moves the emulated clock on.
  void advance(uint64_t seconds) {
    // Adds to the offset instead of setting it, so calls accumulate: 5000 ms followed by
    // advance(10) gives 15000 ms. A missing offset counts as 0, but the "clock" object itself must
    // exist, since value() throws on null.
    machine.edit([seconds](J &m) {
      const uint64_t offset = m["clock"].value("offset_ms", uint64_t(0));
      m["clock"]["offset_ms"] = offset + seconds * 1000;
    });
  }
  // The index is a position in the configuration's list of drives. The result comes from the
  // machine's state, not from what a command printed.
  J ld(int index) { return machine.state()["ports"][1]["controller"]["config"]["lds"][index]; }
  // Takes the first row only, which is enough for commands that name a single drive.
  J progressRow(const std::string &line) {
    const J doc = runJson(line);
    return doc["Response Data"]["VD Operation Status"][0];
  }
  // A result without a description gives an empty string, so a comparison fails plainly instead of
  // throwing.
  std::string description(const J &doc) { return doc["Command Status"].value("Description", ""); }
};

TEST_F(VdOps, AConsistencyCheckRunsPausesResumesAndStopsAcrossCommands) {
  useFixture(nullptr);
  // The clock stands still between the commands, however slow the machine running the test.
  machine.edit([](J &m) { m["clock"] = {{"pinned_ms", 1709548215000}, {"offset_ms", 0}}; });
  int status = 0;
  J doc = runJson("/c0/v0 start cc", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Start CC Operation Success", description(doc));
  EXPECT_EQ("In progress", progressRow("/c0/v0 show cc")["Status"]);
  // The duration is read from the started operation rather than written into the test, so the
  // steps below hold for whatever length the emulator chose.
  const uint32_t duration = ld(0)["operations"][0]["duration_s"];
  advance(duration / 2);
  const int halfway = progressRow("/c0/v0 show cc")["Progress%"];
  // Half the duration should show about 50%; the margin absorbs rounding of the halved seconds and
  // of the percentage.
  EXPECT_GE(halfway, 45);
  EXPECT_LE(halfway, 55);

  // A check that is already running cannot be started again, and the attempt must not disturb it:
  // the pause below still finds it.
  doc = runJson("/c0/v0 start cc", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("Start CC not possible", statusRows(doc)[0]["ErrMsg"]);

  EXPECT_EQ(0, run("/c0/v0 pause cc"));
  EXPECT_EQ("Paused", progressRow("/c0/v0 show cc")["Status"]);
  advance(duration);  // a paused check does not move
  EXPECT_EQ("Paused", progressRow("/c0/v0 show cc")["Status"]);
  EXPECT_EQ(0, run("/c0/v0 resume cc"));
  const J resumed = progressRow("/c0/v0 show cc");
  EXPECT_EQ("In progress", resumed["Status"]);
  // Exact equality is possible because the clock is pinned. The full duration that passed during
  // the pause must not count, or the check would have finished by now.
  EXPECT_EQ(halfway, resumed["Progress%"]);

  doc = runJson("/c0/v0 stop cc", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Stop CC Operation Success", description(doc));
  // Stopping removes the operation's entry instead of marking it stopped, and so the second stop
  // finds nothing in progress.
  EXPECT_FALSE(ld(0).contains("operations"));
  doc = runJson("/c0/v0 stop cc", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ((J{{"VD", 0}, {"Operation", "CC"}, {"Status", "Failed"}, {"ErrCd", 255}, {"ErrMsg", "CC not in progress"}}),
            statusRows(doc)[0]);
}

// With /vall an EPD volume after the last virtual drive is passed over without a row and
// without a trace: the description names the operation that ran.
TEST_F(VdOps, AnEpdVolumeAfterTheLastDriveLeavesTheDescriptionAlone) {
  useFixture(nullptr);
  // The patch goes on top of the default machine, so it has to follow useFixture.
  patch("pd_epd.json");
  // The order matters, as each step needs the state left by the one before: a pause needs a
  // running check, a resume a paused one, and the stop an operation that is still there.
  const struct {
    const char *command, *description;
  } steps[] = {
      {"/c0/vall start cc", "Start CC Operation Success"},
      {"/c0/vall pause cc", "Pause CC Operation Success"},
      {"/c0/vall resume cc", "Resume CC Operation Success"},
      {"/c0/vall stop cc", "Stop CC Operation Success"},
  };
  for (const auto &step : steps) {
    int status = -1;
    const J doc = runJson(step.command, &status);
    EXPECT_EQ(0, status) << step.command << printed;
    EXPECT_EQ(step.description, description(doc)) << step.command;
  }
}

TEST_F(VdOps, FinishedOperationsLeaveTheirEndState) {
  // A full initialisation of the drive with a partition table zeroes it: the table is gone.
  useFixture("cfg_vd_mbr.json");
  // Marks the drive inconsistent first, so that the missing "consistent" key at the end is the
  // work of the initialisation and not of the fixture.
  machine.edit([](J &m) { m["ports"][1]["controller"]["config"]["lds"][0]["consistent"] = false; });
  // Force is needed here because the drive holds a partition table; the same command family
  // refuses it without force.
  EXPECT_EQ(0, run("/c0/v0 start init full force"));
  // One second past the duration puts the clock clearly beyond the end. The show that follows runs
  // at the new time before the saved state is examined.
  advance(ld(0)["operations"][0]["duration_s"].get<uint32_t>() + 1);
  EXPECT_EQ("Not in progress", progressRow("/c0/v0 show init")["Status"]);
  EXPECT_FALSE(ld(0).contains("sectors"));
  EXPECT_FALSE(ld(0).contains("consistent"));
  EXPECT_EQ(0, run("/c0/v0 start init")) << printed;  // nothing left to protect

  // A migration adding a drive: its level, drives and size; removing one gives it back.
  useFixture(nullptr);
  EXPECT_EQ(0, run("/c0/v0 start migrate type=raid5 option=add drives=252:6")) << printed;
  // Slot 252:6 is device id 14, the number under which the drive appears in the state.
  EXPECT_EQ(J::array({14}), ld(0)["operations"][0]["add_drives"]);
  advance(ld(0)["operations"][0]["duration_s"].get<uint32_t>() + 1);
  J doc = runJson("/c0 show");
  // RAID 5 spends one drive's worth of space on parity. Four drives hold three of data, 3.274 TB,
  // and the three left after the removal hold two, 2.182 TB.
  EXPECT_EQ("3.274 TB", doc["Response Data"]["VD LIST"][0]["Size"]);
  EXPECT_EQ(J::array({8, 9, 10, 14}), machine.state()["ports"][1]["controller"]["config"]["arrays"][0]["drives"]);

  EXPECT_EQ(0, run("/c0/v0 start migrate type=raid5 option=remove drives=252:6")) << printed;
  advance(ld(0)["operations"][0]["duration_s"].get<uint32_t>() + 1);
  doc = runJson("/c0 show");
  EXPECT_EQ("2.182 TB", doc["Response Data"]["VD LIST"][0]["Size"]);
  // The drive taken out of the array has to come back as an unconfigured good one, ready for use
  // again.
  for (const J &pd : doc["Response Data"]["PD LIST"]) {
    if (pd["EID:Slt"] == "252:6") {
      EXPECT_EQ("UGood", pd["State"]);
    }
  }
}

TEST_F(VdOps, RefusalsChangeNothing) {
  // Several cases sit just past a limit: 111111111 has nine digits where eight fit, and slots 0-32
  // are 33 drives where 32 are allowed. In "252:6,9" the first drive is usable and the second is
  // not, which must still refuse the whole request.
  struct Case {
    const char *fixture;
    const char *command;
    const char *message;  // the description, or the first row's message
  } cases[] = {
      {"cfg_vd_mbr.json", "/c0/v0 start init", "VD has OS/FS, use force"},
      {"cfg_vd_mbr.json", "/c0/v0 start erase simple", "VD has OS/FS, use force"},
      {nullptr, "/c0/v1 start erase", "Invalid Erase option"},
      {nullptr, "/c0/v1 start erase force", "Invalid Erase option"},
      {nullptr, "/c0/v1 start erase simple patternA=2", "Erase pattern must be binary digits (0 and 1)"},
      {nullptr, "/c0/v1 start erase normal patternA=1 patternB=111111111", "Erase pattern exceeds 8 bits"},
      {nullptr, "/c0/v0 stop init", "Init not in progress"},
      {nullptr, "/c0/v0 pause migrate", "Pause Migrate not possible"},
      {nullptr, "/c0/v0,1 start migrate type=raid5", "Multiple VD's specified"},
      {nullptr, "/c0/v0 start migrate type=raid256", "Conversion to this Raid level is not possible."},
      {nullptr, "/c0/v0 start migrate type=raid5 option=add drives=252:7",
       "Migrate operation failed due to block size mismatch."},
      {nullptr, "/c0/v0 start migrate type=raid5 option=add drives=252:6,9", "Failed to access Physical device."},
      {nullptr, "/c0/v0 start migrate type=raid5 option=add drives=252:0-32",
       "Migrate operation supports at most 32 drives."},
      {"vd_bad_blocks.json", "/c0/v1 delete bbmt", "There is no Bad Block to clear."},
      {"vd_pinned_cache.json", "/c0/v3 delete preservedcache", "Virtual Drive doesn't have Preserved Cache Data."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    useFixture(c.fixture);
    // Taken after useFixture, whose own show command may already have rewritten the file.
    const std::string before = stateText();
    int status = 0;
    const J doc = runJson(c.command, &status);
    EXPECT_NE(0, status);
    const J rows = statusRows(doc);
    // Some refusals come as a row for the drive and others only as the description of the command,
    // so the row is used when there is one. The description is wrapped as JSON to give both
    // branches the same type.
    EXPECT_EQ(c.message, rows.empty() ? J(description(doc)) : rows[0]["ErrMsg"]);
    EXPECT_EQ(before, stateText());
  }
}

TEST_F(VdOps, AMigrationOverASecuredDriveOrRefusedByTheFirmwareStartsNothing) {
  // A secured drive into a drive without encryption asks for force.
  useFixture(nullptr);
  editController([](J &c) {
    for (J &d : c["drives"]) {
      // Device 14 is the drive in slot 252:6 that the command adds. The edit is made before the
      // snapshot, so it is part of the expected state.
      if (d["device_id"] == 14) d["security_flags"] = 4;
    }
  });
  const std::string before = stateText();
  int status = 0;
  J doc = runJson("/c0/v0 start migrate type=raid5 option=add drives=252:6", &status);
  EXPECT_EQ(255, status) << printed;
  // This refusal stops the command before a drive gets a row, so the reason is found only in the
  // description.
  EXPECT_TRUE(statusRows(doc).empty()) << printed;
  EXPECT_EQ("At least one drive in DG selected is secured by FDE. Use force option to ignore.", description(doc));
  EXPECT_EQ(before, stateText());

  // The firmware refuses the start: its row, and the command ends with its status.
  useFixture(nullptr);
  // The fixture was loaded afresh above, so the drive is no longer secured and the request gets as
  // far as the firmware, which answers 3.
  machine.addFault({{"port", 1}, {"opcode", "0x03070100"}, {"action", "status"}, {"status", 3}});
  doc = runJson("/c0/v0 start migrate type=raid5 option=add drives=252:6", &status);
  EXPECT_EQ(3, status) << printed;
  // Here it is the other way round: the row carries the error and the description stays "None".
  EXPECT_EQ("None", description(doc));
  ASSERT_EQ(1u, statusRows(doc).size()) << printed;
  EXPECT_EQ(3, statusRows(doc)[0]["ErrCd"]);
  EXPECT_EQ("invalid arguments ", statusRows(doc)[0]["ErrMsg"]);
  EXPECT_FALSE(ld(0).contains("operations"));
}

TEST_F(VdOps, AnUnreadablePartitionTableCountsAsPartitioned) {
  useFixture(nullptr);
  // 0x28 is the SCSI READ(10) command, so it is the read of the drive's sectors that fails. Not
  // knowing what is on the drive must count as finding data: without force the initialisation is
  // refused.
  machine.addFault({{"port", 1}, {"frame", 3}, {"cdb", 0x28}, {"action", "status"}, {"status", 0x2D}});
  const std::string before = stateText();
  int status = 0;
  const J doc = runJson("/c0/v1 start init", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("VD has OS/FS, use force", statusRows(doc)[0]["ErrMsg"]);
  EXPECT_EQ(before, stateText());
}

TEST_F(VdOps, TheEraseAndMigrationRequestsCarryWhatWasAsked) {
  // The patterns are binary digits, so 00000001 is 0x01 and 10000000 is 0x80. A pattern left out
  // falls back to 0xAA for A and 0x55 for B, as the first and third cases show.
  struct Case {
    const char *command;
    uint8_t type, a, b;
  } cases[] = {
      {"/c0/v1 start erase simple patternA=11111111", 0, 0xFF, 0x55},
      {"/c0/v1 start erase normal patternA=00000001 patternB=10000000", 1, 0x01, 0x80},
      {"/c0/v1 start erase thorough", 2, 0xAA, 0x55},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    useFixture(nullptr);
    emu::startRequestTrace();
    EXPECT_EQ(0, run(c.command)) << printed;
    const auto trace = emu::requestTrace();
    emu::stopRequestTrace();
    int sent = 0;
    for (const emu::TracedRequest &r : trace) {
      if (r.opcode != VX_DCMD_LD_SECURE_ERASE_START) continue;
      // Counting the requests keeps the test from passing when the erase was never sent and the
      // checks in this loop did not run.
      ++sent;
      ASSERT_GE(r.mailbox.size(), 8u);
      EXPECT_EQ(1, r.mailbox[0]);
      // Bytes 4 to 7 carry the erase type, pattern A, pattern B and a zero. The size check above
      // has to come first, because the copy reaches up to byte 8.
      EXPECT_EQ((std::vector<uint8_t>{c.type, c.a, c.b, 0}), std::vector<uint8_t>(r.mailbox.begin() + 4, r.mailbox.begin() + 8));
    }
    EXPECT_EQ(1, sent);
  }
  // A refused pattern sends nothing.
  useFixture(nullptr);
  emu::startRequestTrace();
  // The two bad patterns differ: one contains a letter, the other a digit that is not binary.
  run("/c0/v1 start erase simple patternA=a1");
  run("/c0/v1 start erase simple patternA=2");
  const auto trace = emu::requestTrace();
  emu::stopRequestTrace();
  for (const emu::TracedRequest &r : trace) EXPECT_NE(VX_DCMD_LD_SECURE_ERASE_START, r.opcode);
}

TEST_F(VdOps, AMigrationRecordHoldsAtMost32Drives) {
  useFixture(nullptr);
  test_support::TestController controller;
  RaidManager *manager = RaidManager::getInstance(controller.get());
  ASSERT_NE(nullptr, manager);
  ASSERT_EQ(0u, manager->initialize());
  ArrayList<VirtualDisk *> *vds = nullptr;
  ASSERT_EQ(0u, manager->getVdList(&vds));
  // Sorted before the first entry is taken, so the test does not depend on the order in which the
  // list was filled.
  manager->sortVdList(vds);
  VirtualDisk *vd = vds->get(0);
  PhysicalDevice *pd = manager->getPd(static_cast<uint16_t>(14));
  ASSERT_NE(nullptr, pd);
  ArrayList<PhysicalDevice *> drives(40);
  // The same drive is listed 33 times, because only the length of the list matters for the limit.
  for (int i = 0; i < 33; ++i) drives.add(pd);
  emu::startRequestTrace();
  EXPECT_NE(0u, vd->startRecons(5, 1, &drives, 0));
  // Dropping one entry leaves exactly 32, the largest list that is still sent.
  drives.remove(0);
  const uint32_t status = vd->startRecons(5, 1, &drives, 0);
  const auto trace = emu::requestTrace();
  emu::stopRequestTrace();
  EXPECT_NE(0u, status);  // the firmware refuses one drive listed 32 times
  int sent = 0;
  for (const emu::TracedRequest &r : trace) {
    if (r.opcode != VX_DCMD_LD_RECON_START) continue;
    ++sent;
    ASSERT_EQ(136u, r.sent.size());
    // Byte 6 of the record is the number of drives.
    EXPECT_EQ(32, r.sent[6]);
    EXPECT_EQ(1, r.sent[4]);
  }
  // Both calls fail, but only the one with 32 drives reached the firmware; the one with 33 was
  // refused before a request was made.
  EXPECT_EQ(1, sent);
  // The manager is a shared instance built on this test's controller, so it is discarded before
  // another test can pick it up.
  RaidManager::deleteInstances();
}

TEST_F(VdOps, BadBlockTablesAreShownAndClearedWithOneResult) {
  useFixture("vd_bad_blocks.json");
  J doc = runJson("/c0/vall show bbmt");
  EXPECT_EQ((J{{{"VD", 0}, {"Name", "Data"}, {"Corrected entries", 3}, {"Un-Corrected entries", 1}},
               {{"VD", 1}, {"Name", "Fast"}, {"Corrected entries", 0}, {"Un-Corrected entries", 0}}}),
            doc["Response Data"]);
  // One drive cleared, one without entries: the command fails and shows both.
  int status = 0;
  // The drive without entries makes the whole command fail, yet the other drive is really cleared:
  // the show below finds its corrected count at 0.
  doc = runJson("/c0/vall delete bbmt", &status);
  EXPECT_NE(0, status);
  const J rows = statusRows(doc);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("Success", rows[0]["Status"]);
  EXPECT_EQ("There is no Bad Block to clear.", rows[1]["ErrMsg"]);
  doc = runJson("/c0/v0 show bbmt");
  EXPECT_EQ(0, doc["Response Data"][0]["Corrected entries"]);
  // Bad-block management off.
  useFixture("vd_bad_blocks.json");
  // The fixture is loaded again first because the delete above emptied a table; then only the
  // controller's operation word is changed.
  editController([](J &c) { c["ld_operations"] = "0x0011F03F"; });
  doc = runJson("/c0/v0 show bbmt", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("VD bad block management is not enabled.", description(doc));
}

TEST_F(VdOps, PreservedCacheIsListedDiscardedAndItsOfflineDriveDeleted) {
  useFixture(nullptr);
  J doc = runJson("/c0 show preservedcache");
  EXPECT_EQ("No Virtual Drive has Preserved Cache Data.", description(doc));

  useFixture("vd_pinned_cache.json");
  doc = runJson("/c0 show preservedcache");
  // Drive 5 has preserved cache but is no longer in the configuration, so it is listed as Missing
  // with no size. Drive 2 is still configured and shown as Offline.
  EXPECT_EQ((J{{{"VD", 2}, {"Size", "1.819 TB"}, {"State", "Offline"}}, {{"VD", 5}, {"Size", "-"}, {"State", "Missing"}}}),
            doc["Response Data"]);
  int status = 0;
  doc = runJson("/c0/v2 delete preservedcache", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Virtual Drive preserved Cache Data Cleared.", description(doc));
  // Only drive 2 leaves the list of preserved caches. Without force the drive itself stays, so the
  // configuration still has three drives; with force, below, it drops to two.
  EXPECT_EQ(J::array({5}), machine.state()["ports"][1]["controller"]["preserved_cache"]);
  EXPECT_EQ(3u, machine.state()["ports"][1]["controller"]["config"]["lds"].size());

  useFixture("vd_pinned_cache.json");
  doc = runJson("/c0/v2 delete preservedcache force", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Preserved cache data cleared and offline VD deleted.", description(doc));
  EXPECT_EQ(2u, machine.state()["ports"][1]["controller"]["config"]["lds"].size());

  // A blocked drive is unblocked, which writes its cache out.
  useFixture("vd_pinned_cache.json");
  machine.edit([](J &m) {
    // Entry 2 of the list is the drive /v2. It is set up as blocked by hand, on top of the cache
    // that the fixture already gives it.
    J &l = m["ports"][1]["controller"]["config"]["lds"][2];
    l["current_access"] = 3;
    l["access_status"] = 1;
  });
  EXPECT_EQ(0, run("/c0/v2 delete preservedcache")) << printed;
  EXPECT_EQ(J::array({5}), machine.state()["ports"][1]["controller"]["preserved_cache"]);
  // The same command without force takes another path here: the access override is gone from the
  // state, and the drive's cache is off the list as well.
  EXPECT_FALSE(ld(2).contains("current_access"));

}

}  // namespace

}  // namespace vd_ops_test
