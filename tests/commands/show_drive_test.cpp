// Drive show over the emulated controller: the forms of the command, their rows and status
// rows, and what a failing drive, a tape, a hot spare or a JBOD changes.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/drive/show_drive_cp.h"
#include "dispatch/cp_controller.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"

namespace show_drive_test {

namespace {

using nlohmann::json;

// Runs whole command lines through the inherited runner and judges them by exit status, printed
// text and parsed JSON. A test first shapes the emulated machine with a fixture patch, a
// controller edit or an injected fault, then runs the line, since a change made later would not
// reach it. The fixture's `printed` holds the latest run's text, so it is checked before the next
// run. Drives that fail are looked for in the rows that statusRows takes from the document, shown
// ones in the response data.
const char kWaitMessage[] = "Starting self test and retrieving POH of the drive.Please wait..";

class ShowDrive : public command_test::CommandRun {};

TEST_F(ShowDrive, Registration) { command_test::expectRaidProcessor<ShowDriveCp>(15); }

TEST_F(ShowDrive, ReadingChangesNothingOnTheMachine) {
  patch("pd_jbod.json");
  run("/c0 show"); // the first run may settle the file
  const std::string before = stateText();
  for (const char *line : {"/c0/eall/sall show", "/c0/eall/sall show all J",
                           "/c0/eall/sall show poh ignoreselftest", "/c0/eall/sall show securitykey keyid",
                           "/c0/eall/sall show jbod", "/c0/eall/sall show jbod all"}) {
    run(line);
    EXPECT_EQ(before, stateText()) << line;
  }
}

TEST_F(ShowDrive, PowerOnHoursWaitMessage) {
  EXPECT_EQ(0, run("/c0/e252/s0,1 show poh")) << printed;
  EXPECT_EQ(2u, occurrences(printed, kWaitMessage)) << "once per drive";
  EXPECT_EQ(0, run("/c0/e252/s0,1 show poh ignoreselftest"));
  EXPECT_EQ(0u, occurrences(printed, kWaitMessage));
  // Starting from -1 keeps a status that was not filled in from passing as 0; where 255 is
  // expected below, the start value is 0 or -1 for the same reason.
  int status = -1;
  const json doc = runJson("/c0/e252/s0 show poh", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(0u, occurrences(printed, kWaitMessage)) << "no message in JSON output";
  // The extra braces matter: they make an array with one object in it, where one pair less would
  // build the object alone.
  EXPECT_EQ((json{{{"Drive-ID", "/c0/e252/s0"}, {"POH", 12296}}}), doc["Response Data"]);
}

TEST_F(ShowDrive, SecurityKeyIdIsRefusedBeforeAnyDriveIsLookedAt) {
  patch("pd_no_security.json");
  int status = 0;
  // Slot 11 has no drive, so a lookup made first would leave a "Drive not found" row. The empty
  // row list therefore proves the order of the two checks, which a present drive could not.
  const json doc = runJson("/c0/e252/s11 show securitykey keyid", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("On Controller 0, Security is disabled.", doc["Command Status"]["Description"]);
  EXPECT_TRUE(statusRows(doc).empty()) << "the missing drive was never looked for";
}

TEST_F(ShowDrive, ADrivesKeyIdIsShownPrintableOrBlank) {
  patch("pd_security.json");
  // Seven characters: K, escape, ], 0, ;, x and bell. Sent raw to a terminal, such a sequence
  // changes its window title.
  editController([](json &c) { c["drives"][1]["key_id"] = "K\x1b]0;x\x07"; });
  EXPECT_EQ(0, run("/c0/e252/s1 show securitykey keyid")) << printed;
  EXPECT_EQ(std::string::npos, printed.find('\x1b')) << printed;
  // The two control characters become one blank each and the rest stays, so seven characters still
  // print as seven; the document below keeps the stored bytes.
  EXPECT_NE(std::string::npos, printed.find("K ]0;x ")) << printed;
  int status = -1;
  const json doc = runJson("/c0/e252/s1 show securitykey keyid", &status);
  EXPECT_EQ("K\x1b]0;x\x07", doc["Response Data"][0]["Key-ID"]) << doc;
}

TEST_F(ShowDrive, JbodSelections) {
  patch("pd_jbod.json");
  int status = -1;
  json doc = runJson("/c0/eall/sall show jbod", &status);
  EXPECT_EQ(0, status);
  std::vector<std::string> listed;
  for (const json &row : doc["Response Data"]["JBOD List"]) listed.push_back(row["EID:Slt"]);
  EXPECT_EQ((std::vector<std::string>{"252:8", "252:9"}), listed) << "the other drives add no rows";

  doc = runJson("/c0/e252/s8 show jbod all", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(1u, doc["Response Data"]["JBOD List"].size()) << "a state-64 JBOD gets its table row";

  // Naming a drive is stricter than /sall: slot 0 is no JBOD and fails the command here, whereas
  // the /sall form above passes over such drives with status 0. Slot 8 still gets its row.
  doc = runJson("/c0/e252/s0,8 show jbod", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ(1u, doc["Response Data"]["JBOD List"].size());
  const json rows = statusRows(doc);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("Drive is not a JBOD", rows[0]["ErrMsg"]);
  EXPECT_EQ("Success", rows[1]["Status"]);
}

TEST_F(ShowDrive, NoJbodAtAll) {
  int status = -1;
  const json doc = runJson("/c0/eall/sall show jbod", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("No JBODs have been configured", doc["Command Status"]["Description"]);
}

TEST_F(ShowDrive, AnEpdDriveIsShownThroughItsVolume) {
  patch("pd_epd.json");
  const json doc = runJson("/c0/e252/s10 show jbod");
  const json rows = statusRows(doc);
  for (const json &row : rows) EXPECT_NE("Drive is not a JBOD", row["ErrMsg"]);
  EXPECT_EQ(1u, doc["Response Data"]["JBOD List"].size());
}

TEST_F(ShowDrive, TapesGetNoTableRow) {
  patch("pd_tape.json");
  int status = -1;
  json doc = runJson("/c0/e252/s7,8 show", &status);
  EXPECT_EQ(0, status);
  ASSERT_EQ(1u, doc["Response Data"]["Drive Information"].size()) << "the tape was last";
  EXPECT_EQ("252:7", doc["Response Data"]["Drive Information"][0]["EID:Slt"]);
  EXPECT_TRUE(statusRows(doc).empty());

  // Alone, the tape is an error with a hint; next to a disk, as above, it is left out with status
  // 0 and no status row.
  doc = runJson("/c0/e252/s8 show", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("For tape drives use \"/cx/eall/sall show all\" or \"/cx/sall show all\". Show Drive Info",
            doc["Command Status"]["Description"]);
  EXPECT_FALSE(doc.contains("Response Data"));
}

TEST_F(ShowDrive, HotSpareGetsItsReportAndItsSpareObject) {
  int status = -1;
  json doc = runJson("/c0/e252/s5 show all", &status);
  EXPECT_EQ(0, status);
  const json &data = doc["Response Data"];
  EXPECT_TRUE(data.contains("Drive /c0/e252/s5 - Detailed Information"));
  EXPECT_EQ((json{{"Type", "Global Hot Spare"}, {"Enclosure Affinity", "No"}, {"Revertible", "No"}}),
            data["Drive /c0/e252/s5 Hot Spare Information"]);
  EXPECT_FALSE(data.contains("Drive /c0/e252/s4 Hot Spare Information"));
}

TEST_F(ShowDrive, OneFailingDriveDoesNotHideTheOthers) {
  // The INQUIRYs of drive 9 fail: its report cannot be made.
  machine.addFault({{"port", 1}, {"frame", 4}, {"cdb", 0x12}, {"target", 9}, {"action", "status"},
                    {"status", 0x2D}});
  int status = -1;
  // Target 9 answers for slot 1, the middle of the range, so the test sees that the drive before
  // it and the one after it both still get their reports.
  const json doc = runJson("/c0/e252/s0-2 show all", &status);
  EXPECT_EQ(0x2D, status);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  const json rows = statusRows(doc);
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ("Success", rows[0]["Status"]);
  EXPECT_EQ("Failure", rows[1]["Status"]);
  EXPECT_EQ(0x2D, rows[1]["ErrCd"]);
  EXPECT_EQ("Success", rows[2]["Status"]);
  EXPECT_TRUE(doc["Response Data"].contains("Drive /c0/e252/s0 - Detailed Information"));
  EXPECT_FALSE(doc["Response Data"].contains("Drive /c0/e252/s1 - Detailed Information"));
  EXPECT_TRUE(doc["Response Data"].contains("Drive /c0/e252/s2 - Detailed Information"));
}

// A drive whose information read fails with a system error fails the command with the
// status as a byte: 256 must not read as success, 1392 not as another status (112).
TEST_F(ShowDrive, ASystemErrorOfADriveFailsTheCommand) {
  for (uint32_t error : {256u, 1392u}) {
    // The last round's fault is removed first; left in place, it would still hold error 256 when
    // 1392 is tried.
    machine.edit([](json &state) { state.erase("faults"); });
    // Discovery and the snapshot read the drive first; the report's own read fails.
    machine.addFault({{"port", 1}, {"opcode", "0x02020000"}, {"action", "os_error"},
                      {"error", error}, {"after", 3}});
    // The fault lets three reads pass, so it depends on how many the command makes before the
    // report; if that number changes, `after` has to follow.
    int status = -1;
    const json doc = runJson("/c0/e252/s0 show all", &status);
    EXPECT_EQ(255, status) << error;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]) << error;
    const json rows = statusRows(doc);
    ASSERT_EQ(1u, rows.size()) << error;
    // The row keeps the full number, 256 or 1392, although the exit status is 255 for both.
    EXPECT_EQ(error, rows[0]["ErrCd"]) << error;
  }
}

TEST_F(ShowDrive, ANamedDriveThatIsNotThereFailsTheCommand) {
  int status = -1;
  const json doc = runJson("/c0/e252/s0,11 show", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ(1u, doc["Response Data"]["Drive Information"].size());
  const json rows = statusRows(doc);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ("Drive not found", rows[0]["ErrMsg"]);
  // The text run exits 1 for the missing drive alone; with slot 0 beside it, the JSON run above
  // gives 255.
  EXPECT_EQ(1, run("/c0/e252/s11 show")) << "nothing left to show: the printed failure stands";
}

} // namespace

}  // namespace show_drive_test
