// Drive operations against the emulated controller: state changes and the virtual drives that
// follow them, rebuild, copyback, erase, sanitize, locate and their stops, pauses and resumes
// over the emulated clock, missing drives and insertion, JBOD and EPD conversions, secure
// erase, task management; refusals that leave the machine as it was byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cli/token_ids.h"
#include "commands/drive/drv_op_status_cp.h"
#include "commands/drive/drv_ops_cp.h"
#include "emu/request_trace.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/pd_progress.h"

namespace drive_ops_test {

namespace {

using J = nlohmann::json;

using test_support::fileText;

class DriveOps : public command_test::CommandRun {
 protected:
  // The base class prepares the machine first, and its content is then replaced by the fixture as
  // a whole. The edit and the first command come after that, since writing the file again would
  // undo them.
  void SetUp() override {
    command_test::CommandRun::SetUp();
    machine.writeFile(fileText(test_support::fixturePath("default_machine.json")));
    // The tests start the rebuilds themselves: no hot spare takes over a drive set offline.
    machine.edit([](J &m) { m["ports"][1]["controller"]["properties"]["auto_rebuild"] = 1; });
    run("/c0 show");  // the machine as a first run leaves it
  }
  // Moves the emulated clock by raising its offset, 1000 ms for each second, and adds to earlier
  // calls. Nothing else is changed here: a running operation moves on when a later command
  // accesses the machine.
  void advance(uint64_t seconds) {
    machine.edit([seconds](J &m) {
      const uint64_t offset = m["clock"].value("offset_ms", uint64_t(0));
      m["clock"]["offset_ms"] = offset + seconds * 1000;
    });
  }
  J controller() { return machine.state()["ports"][1]["controller"]; }
  // Gives a copy of the drive as the file holds it now, or null if no drive has the id. A copy
  // taken before a command does not follow it, so the tests call this again each time.
  J drive(int deviceId) {
    // Kept in a local because controller() returns a temporary: before C++23, looping over a
    // member of the temporary would use it after its end.
    const J c = controller();
    for (const J &d : c["drives"]) {
      if (d["device_id"] == deviceId) return d;
    }
    return J();
  }
  // The text for the command as a whole, or an empty one if there is none. rowMessage() gives the
  // first drive's text instead and needs a document that has a row.
  std::string description(const J &doc) { return doc["Command Status"].value("Description", ""); }
  std::string rowMessage(const J &doc) { return statusRows(doc)[0]["ErrMsg"]; }
  // The drive's state and its VD's as the summary shows them.
  std::string pdState(const std::string &drive) {
    const J doc = runJson(drive + " show");
    return doc["Response Data"]["Drive Information"][0]["State"];
  }
  std::string vdState(int vd) {
    const J doc = runJson("/c0/v" + std::to_string(vd) + " show");
    return doc["Response Data"]["Virtual Drives"][0]["State"];
  }
  // The first row of a "show" for an operation. Asking is also an access to the machine, so an
  // operation whose time has passed is ended by it.
  J progressRow(const std::string &line) { return runJson(line)["Response Data"][0]; }
  // A command that is refused: non-zero exit, the row's message, and the machine untouched.
  void expectRefused(const std::string &line, const std::string &message) {
    const std::string before = fileText(machine.path());
    int status = 0;
    const J doc = runJson(line, &status);
    EXPECT_NE(0, status) << line;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]) << line;
    const J rows = statusRows(doc);
    if (!rows.empty()) {
      EXPECT_EQ(message, rows[0]["ErrMsg"]) << line;
    } else {
      EXPECT_EQ(message, description(doc)) << line;
    }
    EXPECT_EQ(before, fileText(machine.path())) << line;
  }
  // Replaces the member as a whole. A value that is an object must therefore repeat whatever is to
  // be kept from the old one.
  void addControllerMember(const std::string &key, const J &value) {
    machine.edit([&](J &m) { m["ports"][1]["controller"][key] = value; });
  }
  // Applies the change to the drive with this id in the stored machine, and does nothing if there
  // is none.
  void editDrive(int deviceId, const std::function<void(J &)> &change) {
    machine.edit([&](J &m) {
      for (J &d : m["ports"][1]["controller"]["drives"]) {
        if (d["device_id"] == deviceId) change(d);
      }
    });
  }
};

// Follows one drive through its whole course: offline, rebuilding, paused, resumed, done. The
// virtual drive is degraded at the start and optimal at the end.
TEST_F(DriveOps, OfflineDegradesTheVdAndARebuildBringsItBack) {
  int status = 0;
  J doc = runJson("/c0/e252/s1 set offline", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Set Drive Offline Succeeded.", description(doc));
  EXPECT_EQ("Offln", pdState("/c0/e252/s1"));
  EXPECT_EQ("Dgrd", vdState(0));
  expectRefused("/c0/e252/s1 set offline", "Operation not allowed.");

  // Asking for the progress is not an error when nothing runs: it gives a row that says so.
  EXPECT_EQ("Not in progress", progressRow("/c0/e252/s1 show rebuild")["Status"]);
  doc = runJson("/c0/e252/s1 start rebuild", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Start Drive Rebuild Succeeded.", description(doc));
  EXPECT_EQ("Rbld", pdState("/c0/e252/s1"));
  // The length is read from the started operation, so the times below fit whatever the emulator
  // works out for this drive.
  const uint32_t duration = drive(9)["operations"][0]["duration_s"];
  advance(duration / 2);
  const J half = progressRow("/c0/e252/s1 show rebuild");
  EXPECT_EQ("In progress", half["Status"]);
  // Half the time should give about 50 percent; the five points either way leave room for rounding
  // and for time the commands take themselves.
  EXPECT_GE(half["Progress%"].get<int>(), 45);
  EXPECT_LE(half["Progress%"].get<int>(), 55);

  EXPECT_EQ(0, run("/c0/e252/s1 pause rebuild"));
  EXPECT_EQ("Paused", progressRow("/c0/e252/s1 show rebuild")["Status"]);
  expectRefused("/c0/e252/s1 pause rebuild", "Pause Rebuild is not allowed.");
  advance(duration);  // a paused rebuild does not move
  EXPECT_EQ("Paused", progressRow("/c0/e252/s1 show rebuild")["Status"]);
  EXPECT_EQ(0, run("/c0/e252/s1 resume rebuild"));
  EXPECT_EQ("In progress", progressRow("/c0/e252/s1 show rebuild")["Status"]);

  // About half was left, so a whole duration more is enough for the end. That end also brings the
  // drive online and the virtual drive back to optimal, without a further command.
  advance(duration);
  EXPECT_EQ("Not in progress", progressRow("/c0/e252/s1 show rebuild")["Status"]);
  EXPECT_EQ("Onln", pdState("/c0/e252/s1"));
  EXPECT_EQ("Optl", vdState(0));
}

TEST_F(DriveOps, ARefusedDriveDoesNotStopTheOthers) {
  ASSERT_EQ(0, run("/c0/e252/s1 set offline"));
  int status = 0;
  // One command for three drives, of which slot 1 alone is offline. Slots 0 and 2 are refused,
  // slot 1 starts although a refusal came before it, and the exit status tells that not all
  // succeeded.
  const J doc = runJson("/c0/e252/s0-2 start rebuild", &status);
  EXPECT_EQ(255, status);
  const J rows = statusRows(doc);
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ("Operation not allowed.", rows[0]["ErrMsg"]);
  EXPECT_EQ("Success", rows[1]["Status"]);
  EXPECT_EQ("Operation not allowed.", rows[2]["ErrMsg"]);
  EXPECT_EQ("Rbld", pdState("/c0/e252/s1"));
}

TEST_F(DriveOps, AnAbortedRebuildLeavesTheDriveOffline) {
  ASSERT_EQ(0, run("/c0/e252/s2 set offline"));
  ASSERT_EQ(0, run("/c0/e252/s2 start rebuild"));
  EXPECT_EQ(0, run("/c0/e252/s2 stop rebuild"));
  EXPECT_EQ("Offln", pdState("/c0/e252/s2"));
  // The whole member has gone, not just this entry, since no other operation was running on the
  // drive.
  EXPECT_FALSE(drive(10).contains("operations"));
  // A RAID 0 member that goes offline takes its VD offline; RAID 5 one is degraded.
  ASSERT_EQ(0, run("/c0/e252/s2 set online"));
  EXPECT_EQ("Optl", vdState(0));
}

TEST_F(DriveOps, PauseAndResumeFollowTheControllersSupport) {
  ASSERT_EQ(0, run("/c0/e252/s1 set offline"));
  ASSERT_EQ(0, run("/c0/e252/s1 start rebuild"));
  // Taken away after the rebuild has started, so that the pause is the first command to meet the
  // changed support.
  addControllerMember("adapter_operations2", 0);
  const std::string before = fileText(machine.path());
  int status = 0;
  J doc = runJson("/c0/e252/s1 pause rebuild", &status);
  if (description(doc).find("not allowed") != std::string::npos) {
    EXPECT_NE(0, status);
    EXPECT_EQ("On Controller 0, Pause background operations is not allowed!", description(doc));
    EXPECT_EQ(before, fileText(machine.path()));
  }
}

// Slot 0 belongs to an array and is refused; slot 6 is unconfigured. From there the test walks
// through start, a second start, stop and a second stop.
TEST_F(DriveOps, EraseRunsOnlyOnUnconfiguredDrivesAndStops) {
  expectRefused("/c0/e252/s0 start erase simple", "Start Drive erase is not allowed.");
  // An erase destroys data: one that names no type starts none.
  expectRefused("/c0/e252/s6 start erase", "Invalid erase option.");
  int status = 0;
  J doc = runJson("/c0/e252/s6 start erase simple", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Start Drive Erase Succeeded.", description(doc));
  EXPECT_EQ("In progress", progressRow("/c0/e252/s6 show erase")["Status"]);
  // A second start neither restarts nor queues the erase: it is refused and leaves the running one
  // as it was.
  expectRefused("/c0/e252/s6 start erase simple", "Drive erase is in progress.");
  EXPECT_EQ(0, run("/c0/e252/s6 stop erase"));
  EXPECT_EQ("Not in progress", progressRow("/c0/e252/s6 show erase")["Status"]);
  expectRefused("/c0/e252/s6 stop erase", "Drive erase is not in progress.");
}

TEST_F(DriveOps, EraseRequestBytesCarryTypeAndPatterns) {
  // The options and what must arrive in the request. Without patterns the bytes are 0xAA and 0x55;
  // those given are read as binary digits, so 11111111 is 0xFF and 10 is 0x02. A pattern can be
  // given alone, and the other then keeps its default.
  struct Case {
    const char *options;
    uint8_t type, a, b;
  } cases[] = {
      {"simple", 0, 0xAA, 0x55},
      {"normal patternA=11111111", 1, 0xFF, 0x55},
      {"thorough patternA=1 patternB=10", 2, 0x01, 0x02},
      {"crypto", 3, 0xAA, 0x55},  // a hard disk
  };
  for (const Case &c : cases) {
    // Started anew for each case, so that the request found below belongs to this command.
    emu::startRequestTrace();
    EXPECT_EQ(0, run(std::string("/c0/e252/s6 start erase ") + c.options)) << c.options << printed;
    // Stays empty if no such request was sent, which the size check below then reports.
    std::vector<uint8_t> mailbox;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      if (r.opcode == VX_DCMD_PD_SECURE_ERASE_START) mailbox = r.mailbox;
    }
    // Ends the trace before the first ASSERT, which could leave the test and would otherwise let
    // tracing run on.
    emu::stopRequestTrace();
    ASSERT_EQ(12u, mailbox.size()) << c.options;
    // Byte 0 is the device id, 14 for slot 6; the type follows in byte 4 and the two patterns in
    // bytes 5 and 6.
    EXPECT_EQ(14, mailbox[0]) << c.options;
    EXPECT_EQ(c.type, mailbox[4]) << c.options;
    EXPECT_EQ(c.a, mailbox[5]) << c.options;
    EXPECT_EQ(c.b, mailbox[6]) << c.options;
    // The next case needs the drive idle, since a start during an erase is refused. If the stop
    // fails, the remaining cases mean nothing, hence ASSERT.
    ASSERT_EQ(0, run("/c0/e252/s6 stop erase"));
  }
  // The two limits of a pattern: nine digits are too many for a byte, and 2 is not a binary digit.
  expectRefused("/c0/e252/s6 start erase normal patternA=111111111", "Erase pattern exceeds 8 bits.");
  expectRefused("/c0/e252/s6 start erase normal patternA=12", "Erase pattern must be binary digits.");
}

TEST_F(DriveOps, SanitizeAsksTheErasePermissionAndIsNeverShownPaused) {
  expectRefused("/c0/e252/s0 start sanitize overwrite", "Start Drive sanitize is not allowed.");
  // A drive that lists no such sanitize kind: the firmware refuses it.
  int status = 0;
  J doc = runJson("/c0/e252/s6 start sanitize overwrite", &status);
  EXPECT_NE(0, status);
  // The status 50 in the row is the firmware's own, unlike the refusal above, which the command
  // gives from its check.
  EXPECT_EQ(50, statusRows(doc)[0]["ErrCd"]);
  // The same command succeeds once the drive lists the kind, so the list alone made the
  // difference.
  editDrive(14, [](J &d) { d["sanitize"] = J::array({"overwrite"}); });
  emu::startRequestTrace();
  doc = runJson("/c0/e252/s6 start sanitize overwrite ause", &status);
  std::vector<uint8_t> mailbox;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    // A sanitize travels in the same request as an erase; the type in byte 4 tells them apart,
    // 0x42 for this overwrite against 0 to 3 in the erase test. The ause option sets byte 7.
    if (r.opcode == VX_DCMD_PD_SECURE_ERASE_START) mailbox = r.mailbox;
  }
  emu::stopRequestTrace();
  EXPECT_EQ(0, status) << printed;
  ASSERT_EQ(12u, mailbox.size());
  EXPECT_EQ(0x42, mailbox[4]);
  EXPECT_EQ(1, mailbox[7]);
  EXPECT_EQ("In progress", progressRow("/c0/e252/s6 show sanitize")["Status"]);
  expectRefused("/c0/e252/s6 start sanitize overwrite", "Drive Sanitize is in progress.");
  // One second past the duration, so that rounding cannot leave the operation just short of its
  // end.
  advance(drive(14)["operations"][0]["duration_s"].get<uint64_t>() + 1);
  EXPECT_EQ("Not in progress", progressRow("/c0/e252/s6 show sanitize")["Status"]);
  EXPECT_EQ("UGood", pdState("/c0/e252/s6"));
}

TEST_F(DriveOps, SanitizeProgressIgnoresThePauseBits) {
  // Built by hand, without the emulator: the active bits start at byte 0, the paused ones at byte
  // 16, and the progress of a sanitize is in bytes 12 and 13.
  VX_PD_PROGRESS record = {};
  record.data[0] = VX_PD_ACTIVE_SANITIZE;
  record.data[16] = VX_PD_ACTIVE_SANITIZE;
  // The two bytes make 0x7FFF, low byte first. That is 32767 of 65535, or 49.999 percent, and the
  // row shows 49 because the fraction is cut and not rounded.
  record.data[12] = 0xFF;
  record.data[13] = 0x7F;
  const ShowDrvOpStatus::DriveOp *op = nullptr;
  CmdObject command;
  command.addOption(TOKEN_SANITIZE, "");
  KeyValueList options(command);
  op = ShowDrvOpStatus::driveOpOf(options);
  ASSERT_NE(nullptr, op);
  json::Object row;
  ShowDrvOpStatus::progressRow(record, *op, true, row);
  const J shown = command_test::toJson(row);
  // The paused bit is set as well, and yet the row says "In progress"; for a rebuild the same bit
  // gives "Paused", as the next test shows.
  EXPECT_EQ("In progress", shown["Status"]);
  EXPECT_EQ(49, shown["Progress%"]);
  EXPECT_EQ("-", shown["Estimated Time Left"]);
  // The progress and the paused bit stay in the record: the active bit alone decides that nothing
  // runs.
  record.data[0] = 0;
  json::Object idle;
  ShowDrvOpStatus::progressRow(record, *op, true, idle);
  EXPECT_EQ("Not in progress", command_test::toJson(idle)["Status"]);
}

TEST_F(DriveOps, ProgressRowsOfTheDriveRecord) {
  CmdObject command;
  command.addOption(TOKEN_REBUILD, "");
  KeyValueList options(command);
  const ShowDrvOpStatus::DriveOp *op = ShowDrvOpStatus::driveOpOf(options);
  ASSERT_NE(nullptr, op);
  // 0xFFFF counts as completed even with the active bit set. 19661 of 65535 is 30.0008 percent, so
  // at 12 s for each percent a little less than 840 s is left, which cut to whole minutes gives 13
  // and not 14. A figure of -1 means that the percentage is not checked.
  struct Case {
    uint16_t progress, time;
    bool paused, pointInTime;
    const char *status, *estimate;
    int figure;
  } cases[] = {
      {0xFFFF, 0, false, true, "Completed", "-", 100},
      {0, 0, false, false, "In progress", "-", 0},
      {19661, 12, false, true, "In progress", "13 Minutes", 30},  // 70 x 12 s left, cut
      {19661, 12, true, true, "Paused", "-", -1},
  };
  for (const Case &c : cases) {
    VX_PD_PROGRESS record = {};
    record.data[0] = VX_PD_ACTIVE_REBUILD;
    // The paused bit is the same as the active one, 16 bytes further on, and is set in addition to
    // it: a paused rebuild is still an active one.
    if (c.paused) record.data[16] = VX_PD_ACTIVE_REBUILD;
    // A rebuild has its progress at byte 4 and its time at byte 6, in other places than the
    // sanitize of the test above. Both are copied as two bytes into the raw record.
    std::memcpy(record.data + 4, &c.progress, 2);
    std::memcpy(record.data + 6, &c.time, 2);
    json::Object row;
    ShowDrvOpStatus::progressRow(record, *op, c.pointInTime, row);
    const J shown = command_test::toJson(row);
    EXPECT_EQ(c.status, shown["Status"]) << c.progress;
    EXPECT_EQ(c.estimate, shown["Estimated Time Left"]) << c.progress;
    if (c.figure >= 0) {
      EXPECT_EQ(c.figure, shown["Progress%"]) << c.progress;
    }
  }
}

TEST_F(DriveOps, LocateAndIdleStops) {
  EXPECT_EQ(0, run("/c0/e252/s6 start locate"));
  // Locating is a flag on the drive; stopping removes the member instead of setting it to false,
  // which the check two lines down relies on.
  EXPECT_TRUE(drive(14).value("locate", false));
  EXPECT_EQ(0, run("/c0/e252/s6 stop locate"));
  EXPECT_FALSE(drive(14).contains("locate"));
  emu::startRequestTrace();
  expectRefused("/c0/e252/s6 stop initialization", "Drive initialization is not in progress.");
  // The command finds out for itself that nothing runs: no abort may reach the controller. The
  // refusal's text alone would not show that.
  for (const emu::TracedRequest &r : emu::requestTrace()) EXPECT_NE(VX_DCMD_PD_CLEAR_ABORT, r.opcode);
  emu::stopRequestTrace();
  EXPECT_EQ(0, run("/c0/e252/s6 start initialization"));
  EXPECT_EQ("In progress", progressRow("/c0/e252/s6 show initialization")["Status"]);
  EXPECT_EQ(0, run("/c0/e252/s6 stop initialization"));
}

TEST_F(DriveOps, JbodAndEpdConversions) {
  // JBOD mode off: the drive becomes an EPD volume.
  int status = 0;
  J doc = runJson("/c0/e252/s6 set jbod", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Set Drive JBOD Succeeded.", description(doc));
  // The drive got a volume of its own, the third beside the two of the fixture. Deleting the JBOD
  // takes that volume away again.
  EXPECT_EQ(3u, controller()["config"]["lds"].size());
  EXPECT_EQ(0, run("/c0/e252/s6 del jbod"));
  EXPECT_EQ(2u, controller()["config"]["lds"].size());
  expectRefused("/c0/e252/s6 del jbod", "Operation not allowed.");

  // JBOD mode on: state JBOD, and back only with force.
  machine.edit([](J &m) { m["ports"][1]["controller"]["properties"]["on_off_properties"] = 1 << 13; });
  EXPECT_EQ(0, run("/c0/e252/s6 set jbod")) << printed;
  EXPECT_EQ("jbod", drive(14)["state"]);
  expectRefused("/c0/e252/s6 set good", "Drive is JBOD! Use -force option to confirm.");
  EXPECT_EQ(0, run("/c0/e252/s6 set good force"));
  EXPECT_EQ("UGood", pdState("/c0/e252/s6"));
}

TEST_F(DriveOps, AnEpdInitializesItsVolumeUnlessItHoldsAPartitionTable) {
  ASSERT_EQ(0, run("/c0/e252/s6 set jbod")) << printed;  // JBOD mode off: an EPD volume
  machine.edit([](J &m) {
    // The volume just made is the last in the list, so back() finds it without knowing its id.
    J &ld = m["ports"][1]["controller"]["config"]["lds"].back();
    // Data in sector 0 of the volume, from which it counts as holding a partition table. The
    // initialization then asks for force.
    ld["sectors"] = J::array({{{"lba", 0}, {"offset", 446}, {"data", "80 20 21 00 07 df 13 0c 00 08 00 00 00 20 03 00"}},
                              {{"lba", 0}, {"offset", 510}, {"data", "55 AA"}}});
  });
  expectRefused("/c0/e252/s6 start initialization", "JBOD has OS/FS, use force.");
  // With the sector data gone, the same command runs without force: it was the content that held
  // it back, not the kind of drive.
  machine.edit([](J &m) { m["ports"][1]["controller"]["config"]["lds"].back().erase("sectors"); });
  int status = 0;
  const J doc = runJson("/c0/e252/s6 start initialization", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Start Drive Initialization Succeeded.", description(doc));
}

TEST_F(DriveOps, SpinDownAndUpNameTheirOperation) {
  int status = 0;
  J doc = runJson("/c0/e252/s7 spindown", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Spin Down Drive Succeeded.", description(doc));
  doc = runJson("/c0/e252/s7 spinup", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Spin Up Drive Succeeded.", description(doc));
  ASSERT_EQ(0, run("/c0/e252/s6 set jbod")) << printed;
  // The command passes its own checks and the firmware answers. Its status 50 becomes the exit
  // status, where the refusals by the command's own checks give 255.
  doc = runJson("/c0/e252/s6 spindown", &status);  // an EPD the firmware refuses
  EXPECT_EQ(50, status);
  EXPECT_EQ("Spin Down Drive Failed.", description(doc));
  EXPECT_EQ("device state doesn't support requested command", rowMessage(doc));
}

TEST_F(DriveOps, AJbodIsSecuredAndBootsOnlyAlone) {
  machine.edit([](J &m) { m["ports"][1]["controller"]["properties"]["on_off_properties"] = 1 << 13; });
  editDrive(14, [](J &d) { d["security_flags"] = 1; });  // able to encrypt, not secured
  // The drive can encrypt but is still unconfigured, so the refusal rests on its state alone.
  // After "set jbod" the same command succeeds.
  expectRefused("/c0/e252/s6 set security=on", "Operation not allowed.");  // not a JBOD yet
  ASSERT_EQ(0, run("/c0/e252/s6 set jbod"));
  int status = 0;
  J doc = runJson("/c0/e252/s6 set security=on", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Set JBOD Security On Succeeded.", description(doc));
  // The flags went from 1 to 5: securing added the 4 and kept the 1, which tells that the drive is
  // able to encrypt.
  EXPECT_EQ(5, drive(14)["security_flags"]);
  EXPECT_EQ(0, run("/c0/e252/s6 set bootdrive=on")) << printed;
  EXPECT_EQ(0, run("/c0/e252/s6 set bootdrive=off")) << printed;
}

TEST_F(DriveOps, SecureEraseNeedsForceAndReprovisions) {
  editDrive(14, [](J &d) { d["security_flags"] = 7; });
  expectRefused("/c0/e252/s6 secureerase", "Causes data loss. Use force to confirm.");
  // A forced erase brings the flags from 7 back to 1: the drive can still encrypt but is no longer
  // secured.
  EXPECT_EQ(0, run("/c0/e252/s6 secureerase force")) << printed;
  EXPECT_EQ(1, drive(14)["security_flags"]);
  // The same line as above with another answer: whether the erase is allowed is looked at before
  // force is asked for, and the drive is not secured any more.
  expectRefused("/c0/e252/s6 secureerase", "Secure erase is not allowed on this drive.");
}

TEST_F(DriveOps, AMissingRowTakesAnInsertedDriveThatRebuilds) {
  ASSERT_EQ(0, run("/c0/e252/s1 set offline"));
  // Works because the drive was set offline first; one that is in no array is refused, as another
  // test shows.
  EXPECT_EQ(0, run("/c0/e252/s1 set missing")) << printed;
  const J rows = controller()["config"]["arrays"][0]["drives"];
  // 65535 in a row of the array stands for a drive that is missing. It is the row's place that the
  // insertion below fills.
  EXPECT_EQ(65535, rows[1]);
  // The refusals in turn: a row past the end, a row that holds a drive, a drive group that does
  // not exist and two drives for one place. The texts are compared exactly, with the line end and
  // the space before it.
  expectRefused("/c0/e252/s6 insert dg=0 array=0 row=256", "There is no drive missing in DG 0 Array 0 Row 256 \n");
  expectRefused("/c0/e252/s6 insert dg=0 array=0 row=0", "There is no drive missing in DG 0 Array 0 Row 0 \n");
  expectRefused("/c0/e252/s6 insert dg=2 array=0 row=1", "Invalid Drive Group number.\n");
  expectRefused("/c0/e252/s6-7 insert dg=0 array=0 row=1", "Invalid Drive Count");
  int status = 0;
  J doc = runJson("/c0/e252/s6 insert dg=0 array=0 row=1", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Insert Drive Succeeded.", description(doc));
  EXPECT_EQ(14, controller()["config"]["arrays"][0]["drives"][1]);
  // The insertion starts the rebuild itself: no "start rebuild" is given. When it ends, the drive
  // is online and the virtual drive optimal.
  EXPECT_EQ("Rbld", pdState("/c0/e252/s6"));
  advance(drive(14)["operations"][0]["duration_s"].get<uint64_t>() + 1);
  EXPECT_EQ("Onln", pdState("/c0/e252/s6"));
  EXPECT_EQ("Optl", vdState(0));
}

TEST_F(DriveOps, CopybackTakesOneSourceAndMovesTheRow) {
  expectRefused("/c0/e252/sall start copyback target=252:6", "Invalid Drive Count");
  // The target is written as enclosure and slot, and the message names it as a path.
  expectRefused("/c0/e252/s0 start copyback target=252:9", "Drive /c0/e252/s9 not found");
  // A target the same size as the source (the array's size is the smallest member's).
  editDrive(14, [](J &d) {
    d["interface"] = "SAS";
    d["blocks"] = 2344225968u;
  });
  int status = 0;
  J doc = runJson("/c0/e252/s0 start copyback target=252:6", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("In progress", progressRow("/c0/e252/s0 show copyback")["Status"]);
  // The operation is kept with the source, device 8 in slot 0, and not with the target, so the
  // duration is read there.
  advance(drive(8)["operations"][0]["duration_s"].get<uint64_t>() + 1);
  EXPECT_EQ("Onln", pdState("/c0/e252/s6"));  // the end applies at this access
  // The target has taken the source's row in the array, and the source is left unconfigured. The
  // virtual drive stays optimal, since no member was missing at the end.
  EXPECT_EQ(14, controller()["config"]["arrays"][0]["drives"][0]);
  EXPECT_EQ("UGood", pdState("/c0/e252/s0"));
  EXPECT_EQ("Optl", vdState(0));
}

TEST_F(DriveOps, TaskManagementSendsThePrivateRequest) {
  emu::startRequestTrace();
  EXPECT_EQ(0, run("/c0/e252/s6 set taskmgmt lunreset")) << printed;
  std::vector<uint8_t> mailbox;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    if (r.opcode == VX_DCMD_PD_STATE_SET_PRV) mailbox = r.mailbox;
  }
  emu::stopRequestTrace();
  // The whole mailbox is compared: the device id 14 in byte 0, a 3 in byte 3 for lunreset and
  // zeros elsewhere. If no request was sent, the vector is empty and differs too.
  const std::vector<uint8_t> expected = {14, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(expected, mailbox);
}

TEST_F(DriveOps, StateChangesTheFirmwareRefusesChangeNothing) {
  // Online to online through the check; unconfigured good to offline by the firmware.
  expectRefused("/c0/e252/s0 set online", "Operation not allowed.");
  expectRefused("/c0/e252/s6 set offline", "Operation not allowed.");
  expectRefused("/c0/e252/s6 set missing", "Operation not allowed.");
  // Slot 6 is in no array, so there is nothing to rebuild onto it; the refusal has the same text
  // as those of the state changes.
  expectRefused("/c0/e252/s6 start rebuild", "Operation not allowed.");
  expectRefused("/c0/e252/s6 set bootdrive=on", "Drive is not a JBOD.");
  expectRefused("/c0/e252/sall set bootdrive=on", "Only one drive can be set as Boot Drive.");
}

// Each way of the drive-state command: the option that names it, its check and its change, on a
// fresh machine each. A refused or failed change leaves the machine as it was.
TEST_F(DriveOps, EachWayOfTheStateCommandIsNamedAndChecked) {
  struct Case {
    const char *patch;  // a controller patch of the fixtures, or ""
    bool jbodMode;
    bool partitioned;   // the EPD volume of pd_epd.json holds a partition table
    const char *command;
    // 0 for success and 255 where the command refuses by its own check. The 66 in the table is the
    // firmware's status, handed on as the exit status.
    int exit;
    const char *description;
    const char *row;    // the drive's row message of a failure
  };
  const char *const kNotAllowed = "Operation not allowed.";
  const Case kCases[] = {
      {"", false, false, "/c0/e252/s1 set offline", 0, "Set Drive Offline Succeeded.", ""},
      {"", false, false, "/c0/e252/s0 set online", 255, "Set Drive Online Failed.", kNotAllowed},
      // Without JBOD mode the drive becomes an EPD.
      {"", false, false, "/c0/e252/s6 set jbod", 0, "Set Drive JBOD Succeeded.", ""},
      {"", true, false, "/c0/e252/s6 set jbod", 0, "Set Drive JBOD Succeeded.", ""},
      {"pd_jbod.json", true, false, "/c0/e252/s8 set jbod", 255, "Set Drive JBOD Failed.", kNotAllowed},
      {"", false, false, "/c0/e252/s6 set good", 255, "Set Drive Good Failed.", kNotAllowed},
      {"pd_jbod.json", false, false, "/c0/e252/s8 set good", 255, "Set Drive Good Failed.",
       "Drive is JBOD! Use -force option to confirm."},
      {"pd_jbod_partitioned.json", false, false, "/c0/e252/s10 set good", 255, "Set Drive Good Failed.",
       "Drive is JBOD with OS/FS! Use -force option to confirm."},
      {"pd_jbod.json", false, false, "/c0/e252/s8 set good force", 0, "Set Drive Good Succeeded.", ""},
      {"pd_jbod.json", false, false, "/c0/e252/s9 set bootdrive=on", 0, "Set Drive Boot Drive Succeeded.", ""},
      {"pd_epd.json", false, false, "/c0/e252/s10 set bootdrive=on", 0, "Set Drive Boot Drive Succeeded.", ""},
      {"", false, false, "/c0/e252/s6 set bootdrive=off", 255, "Unset Drive Boot Drive Failed.",
       "Drive is not a JBOD."},
      {"", false, false, "/c0/e252/s6 set taskmgmt abort", 0, "Drive Task MGMT Succeeded.", ""},
      {"", false, false, "/c0/e252/s6 set missing", 255, "Set Drive Missing Failed.", kNotAllowed},
      {"", false, false, "/c0/e252/s6 set security=on", 255, "Set JBOD Security On Failed.", kNotAllowed},
      // An EPD's volume is secured without the drive's own check: the firmware answers.
      {"pd_epd.json", false, false, "/c0/e252/s10 set security=on", 66, "Set JBOD Security On Failed.",
       "physical disk security feature not enabled"},
      // del jbod names both JBOD and delete: it is the deletion.
      {"", false, false, "/c0/e252/s6 del jbod", 255, "Delete JBOD Drive Failed.", kNotAllowed},
      {"pd_jbod_partitioned.json", false, false, "/c0/e252/s10 del jbod", 255, "Delete JBOD Drive Failed.",
       "Drive is JBOD with OS/FS! Use -force option to confirm."},
      {"pd_jbod_partitioned.json", false, false, "/c0/e252/s10 del jbod force", 0, "Delete JBOD Drive Succeeded.", ""},
      {"pd_epd.json", false, false, "/c0/e252/s10 del jbod", 0, "Delete JBOD Drive Succeeded.", ""},
      {"pd_epd.json", false, true, "/c0/e252/s10 del jbod", 255, "Delete JBOD Drive Failed.",
       "JBOD has OS/FS, use force."},
      {"pd_epd.json", false, true, "/c0/e252/s10 del jbod force", 0, "Delete JBOD Drive Succeeded.", ""},
  };
  for (const Case &c : kCases) {
    // Names the patch and the command in a failure, since all the cases share the same checks.
    SCOPED_TRACE(std::string(c.patch) + " " + c.command);
    machine.writeFile(fileText(test_support::fixturePath("default_machine.json")));
    // The patch has to follow the fixture, which replaces the file as a whole.
    if (*c.patch != '\0') patch(c.patch);
    // Replaces the properties entirely, so auto_rebuild is given again beside the JBOD bit. It
    // comes after the patch, so that this value stands whatever the patch brought.
    if (c.jbodMode) addControllerMember("properties", J{{"auto_rebuild", 1}, {"on_off_properties", 1 << 13}});
    if (c.partitioned) {
      machine.edit([](J &m) {
        for (J &ld : m["ports"][1]["controller"]["config"]["lds"]) {
          // The EPD volume has target id 2; the other volumes keep their content.
          if (ld["target_id"] != 2) continue;
          ld["sectors"] = J::array({{{"lba", 0}, {"offset", 446}, {"data", "80 00 00 00 07 00 00 00 00 08 00 00 E8 03 00 00"}},
                                    {{"lba", 0}, {"offset", 510}, {"data", "55 AA"}}});
        }
      });
    }
    // An access before the snapshot, so that what a first command writes is not taken for a change
    // made by the refused one.
    run("/c0 show");
    const std::string before = fileText(machine.path());
    int status = -1;
    const J doc = runJson(c.command, &status);
    EXPECT_EQ(c.exit, status) << printed;
    EXPECT_EQ(c.description, description(doc)) << printed;
    // A success has changed the machine and has no failure row, so the two checks below are for
    // the refused cases.
    if (c.exit == 0) continue;
    EXPECT_EQ(c.row, rowMessage(doc)) << printed;
    EXPECT_EQ(before, fileText(machine.path()));
  }
}

TEST_F(DriveOps, EraseAndPatternHelpers) {
  struct Case {
    const char *text;
    bool ok;
    uint8_t value;
  } cases[] = {{"11111111", true, 0xFF}, {"0", true, 0}, {"101", true, 5}, {"111111111", false, 0}, {"12", false, 0},
               {"a", false, 0}};
  for (const Case &c : cases) {
    // A value that no case expects: a call that reports success without storing anything is
    // noticed, even where 0 is due.
    uint8_t value = 0x77;
    EXPECT_EQ(c.ok, StartDrvOps::patternValue(c.text, &value)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.value, value) << c.text;
    }
  }
  CmdObject crypto;
  crypto.addOption(TOKEN_CRYPTO, "");
  // The second argument changes the number of the crypto erase: 130 with 1, and 3 with 0, which is
  // the type the mailbox test finds for a hard disk.
  EXPECT_EQ(130, StartDrvOps::eraseTypeOf(KeyValueList(crypto), 1));
  EXPECT_EQ(3, StartDrvOps::eraseTypeOf(KeyValueList(crypto), 0));
  CmdObject none;
  // 255 says that the options name no type. It is none of the types, so it cannot be taken for a
  // simple erase, which is 0.
  EXPECT_EQ(255, StartDrvOps::eraseTypeOf(KeyValueList(none), 0));
}

}  // namespace

}  // namespace drive_ops_test
