// The drive-path walk over a scripted drive source: what it asks of the source, in which
// order, the rows of the slots that find nothing, and the "No drive found!" ending.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/token_ids.h"
#include "core/dispatch_output.h"
#include "core/json_writer.h"
#include "dispatch/drive_path.h"
#include "dispatch/root_cp.h"
#include "tests/dispatch/dispatch_test_support.h"

namespace drive_path_test {

using namespace dispatch_test;
using drive_path::DrivePath;
using drive_path::DrivePathWalk;
using drive_path::kNoEnclosure;

namespace {

// Drives at "encl:slot"; every question is written down. Absent slots are noted when asked to.
class ScriptedDrives : public drive_path::DriveSource {
 public:
  std::set<std::string> present;
  // This is the answer noteAbsent gives. False leaves the missing slot to the walk, which adds a
  // "Drive not found" row. True means the source has dealt with it, so no row appears.
  bool notes = false;
  std::vector<std::string> asked;
  // Counts drives over the source's whole life, so a source reused for a second walk would still
  // report the drives of the first through anyTaken.
  int taken = 0;

  bool takeAll(uint16_t encl) override {
    asked.push_back("all " + std::to_string(encl));
    // The colon belongs to the prefix: without it, asking for enclosure 25 would also match drives
    // such as "252:4".
    const std::string prefix = std::to_string(encl) + ":";
    const int before = taken;
    for (const std::string &at : present) taken += at.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    // Compares with the count before the call, so drives taken by earlier questions do not make an
    // empty enclosure look filled.
    return taken != before;
  }
  bool takeSlot(uint16_t encl, int32_t slot) override {
    const std::string at = std::to_string(encl) + ":" + std::to_string(slot);
    asked.push_back("slot " + at);
    if (present.count(at) == 0) return false;
    ++taken;
    return true;
  }
  bool noteAbsent(uint16_t encl, int32_t slot) override {
    asked.push_back("absent " + std::to_string(encl) + ":" + std::to_string(slot));
    return notes;
  }
  bool anyTaken() const override { return taken != 0; }
};

class DrivePathWalkTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    freshCommand();
  }
  // The per-command state of a new command on controller 3, which prints one document.
  static void freshCommand() {
    // The reset comes first, because the controller index and the document count are set on top of
    // it. Index 3 is what puts "/c3" at the front of the expected rows.
    resetDispatchState();
    currentCtrlIndex = 3;
    setDocumentCounts(1);
  }
  static DrivePath pathOf(std::vector<int32_t> enclosures, std::vector<int32_t> slots) {
    DrivePath path;
    path.enclosures = std::move(enclosures);
    path.slots = std::move(slots);
    // Sets the flags by the rule PathOfTheCommand checks for DrivePath::of: a list means all when
    // its first value is TOKEN_OBJ_ALL. The empty test guards the access to element 0.
    path.allSlots = !path.slots.empty() && path.slots[0] == TOKEN_OBJ_ALL;
    path.allEnclosures = !path.enclosures.empty() && path.enclosures[0] == TOKEN_OBJ_ALL;
    return path;
  }
  // The rows, "drive=message" joined by "; ".
  static std::string rows() {
    std::string text;
    for (auto it = sharedResponseParts().detailedStatus.begin(); !it.atEnd(); ++it) {
      json::Object &row = *it;
      text += std::string(text.empty() ? "" : "; ") + row["Drive"].ConvertTo<json::String>().Value() + "=" +
              row["ErrMsg"].ConvertTo<json::String>().Value();
      // Checked while the text is collected, so each test that compares rows also proves the error
      // code of each row.
      EXPECT_EQ(-1, row["ErrCd"].ConvertTo<json::Long>().Value());
    }
    return text;
  }
  static std::string joined(const std::vector<std::string> &asked) {
    std::string text;
    for (const std::string &a : asked) text += (text.empty() ? "" : ", ") + a;
    return text;
  }

  VWCliRootCp root;
  ScriptedDrives drives;
};

TEST_F(DrivePathWalkTest, PathOfTheCommand) {
  std::unique_ptr<CmdObject> command(makeCommand(
      TOKEN_SHOW, 15, 0,
      {{TOKEN_OBJ_ENCLOSURE, "704"}, {TOKEN_OBJ_SLOT, "3"}, {TOKEN_OBJ_SLOT, "704"}, {TOKEN_OBJ_ENCLOSURE, "9"}}));
  const DrivePath path = DrivePath::of(command.get());
  // Enclosures and slots alternate in the command, yet each list gathers its own kind in command
  // order. 704 leads the enclosures but comes second among the slots, hence the differing flags
  // below.
  EXPECT_EQ((std::vector<int32_t>{704, 9}), path.enclosures);
  EXPECT_EQ((std::vector<int32_t>{3, 704}), path.slots);
  EXPECT_TRUE(path.allEnclosures);
  EXPECT_FALSE(path.allSlots);  // only a first value of "all" means all
  std::unique_ptr<CmdObject> bare(makeCommand(TOKEN_SHOW, 15, 0));
  const DrivePath none = DrivePath::of(bare.get());
  EXPECT_TRUE(none.enclosures.empty() && none.slots.empty());
  EXPECT_FALSE(none.allEnclosures || none.allSlots);
}

TEST_F(DrivePathWalkTest, OneEnclosureAsksItsSlotsInOrder) {
  struct Case {
    std::set<std::string> present;
    uint16_t encl;
    std::vector<int32_t> slots;
    bool named;
    const char *asked;
    const char *rows;
  };
  // In the first case slot 4 is taken, slot 2 is asked for and then noted absent, and slot 0 is
  // taken; 300 and -1 yield rows without a question. In the second, the leading "all" leads to one
  // takeAll and the 5 is not looked up.
  const Case kCases[] = {
      // A slot beyond 0 to 255 is neither asked for nor noted: it names no slot.
      {{"252:4", "252:0"}, 252, {4, 2, 0, 300, -1}, true,
       "slot 252:4, slot 252:2, absent 252:2, slot 252:0",
       "/c3/e252/s2=Drive not found; /c3/e252/s300=Drive not found; /c3/e252/s-1=Drive not found"},
      {{"252:1"}, 252, {TOKEN_OBJ_ALL, 5}, true, "all 252", ""},
      {{"65535:6"}, kNoEnclosure, {6, 7}, false, "slot 65535:6, slot 65535:7, absent 65535:7",
       "/c3/s7=Drive not found"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.asked);
    // Rows gather in shared response parts, so without a fresh command the second case would still
    // see the rows of the first.
    freshCommand();
    ScriptedDrives source;
    source.present = c.present;
    const DrivePath path = pathOf({c.encl}, c.slots);
    // The second argument decides whether the row names the enclosure: true gives "/c3/e252/s2",
    // false gives "/c3/s7".
    DrivePathWalk(root, path, source).enclosure(c.encl, c.named);
    EXPECT_EQ(c.asked, joined(source.asked));
    EXPECT_EQ(c.rows, rows());
  }
}

TEST_F(DrivePathWalkTest, DirectDrivesFoundPrintNothing) {
  drives.present = {"65535:6"};
  const DrivePath path = pathOf({kNoEnclosure}, {6, 7});
  DrivePathWalk walk(root, path, drives);
  // Starts at a value the walk should not return, so a result that is never assigned fails the
  // check below.
  int32_t result = 1;
  EXPECT_EQ("", captured([&] { result = walk.direct("/c%d/sALL"); }));
  EXPECT_EQ(0, result);
  // One drive found is enough for success. The row for slot 7 is still kept in the shared parts,
  // although the walk itself prints nothing.
  EXPECT_EQ("/c3/s7=Drive not found", rows());
}

TEST_F(DrivePathWalkTest, ANotedAbsentDriveFailsTheDirectWalkSilently) {
  drives.present = {"65535:6"};
  drives.notes = true;
  const DrivePath path = pathOf({kNoEnclosure}, {6, 7});
  DrivePathWalk walk(root, path, drives);
  int32_t result = 0;
  EXPECT_EQ("", captured([&] { result = walk.direct("/c%d/sALL"); }));
  // Slot 6 was taken, but a source that noted slot 7 turns the result into -1. As the note
  // replaces the row, neither a row nor a printed document reports it.
  EXPECT_EQ(-1, result);
  EXPECT_EQ("", rows());
}

TEST_F(DrivePathWalkTest, NothingFoundPrintsOnceWithTheAllSlotsRow) {
  struct Case {
    std::vector<int32_t> slots;
    const char *allName;
    const char *rows;
  };
  // With "all", the name passed in is a format that takes the controller index, so "/c%d/sall"
  // becomes "/c3/sall". A null name adds no row. With slot 2 the row comes from the slot itself,
  // and the name for all slots stays unused.
  const Case kCases[] = {
      {{TOKEN_OBJ_ALL}, "/c%d/sall", "/c3/sall=Drives not found"},
      {{TOKEN_OBJ_ALL}, nullptr, ""},
      {{2}, "/c%d/sALL", "/c3/s2=Drive not found"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.rows);
    freshCommand();
    ScriptedDrives none;
    const DrivePath path = pathOf({kNoEnclosure}, c.slots);
    DrivePathWalk walk(root, path, none);
    int32_t result = 0;
    const std::string printed = captured([&] { result = c.allName ? walk.direct(c.allName) : walk.nothingFound(nullptr); });
    EXPECT_EQ(-1, result);
    EXPECT_EQ(c.rows, rows());
    // The parser accepts a single document and throws on trailing text, so this line also proves
    // that the failure was printed just once.
    const nlohmann::json block = nlohmann::json::parse(printed)["Controllers"][0]["Command Status"];
    EXPECT_EQ("No drive found!", block["Description"]);
  }
}

}  // namespace

}  // namespace drive_path_test
