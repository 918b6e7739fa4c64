// The acts on a drive that change no configuration still reach the controller's event log:
// locate, spin down and up, the pause and resume of its operations, task management.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/vki/events/event_log.h"
#include "tests/commands/command_run.h"

namespace drive_events_test {

namespace {

// Both helpers read the machine's state afresh on each call, from the controller at port index 1.
// A number taken from newest() before a command and handed to eventsAfter() once it has run
// therefore picks out just the entries logged in between.
class DriveEvents : public command_test::CommandRun {
 protected:
  std::vector<emu::EventEntry> eventsAfter(uint32_t seq) {
    std::vector<emu::EventEntry> after;
    for (const emu::EventEntry &e : emu::eventEntries(machine.state()["ports"][1]["controller"])) {
      // Strictly greater, so the entry that was newest at the mark is left out: with a mark of 41,
      // the first entry kept is 42.
      if (e.seq > seq) after.push_back(e);
    }
    return after;
  }
  uint32_t newest() { return emu::eventCounters(machine.state()["ports"][1]["controller"]).newest; }
};

TEST_F(DriveEvents, EachActLogsOneEventOfTheDrive) {
  // The pause and resume rows need a rebuild in progress on 252:2, which this fixture supplies.
  std::ifstream in(test_support::fixturePath("rebuild_at_40.json"));
  machine.setState(nlohmann::json::parse(in));
  struct Case {
    const char *command;
    uint32_t code;
    const char *text;
  };
  // The rows share one machine and run in order, so each inherits the state the last one left:
  // stop locate follows start, spinup follows spindown, resume follows pause. The resume also
  // leaves the rebuild running, which the refused command after the loop depends on.
  const Case cases[] = {
      {"/c0/e252/s7 start locate", emu::kEvtPdLocateStarted, "Locate started on drive 252:7 (device 15)"},
      {"/c0/e252/s7 stop locate", emu::kEvtPdLocateStopped, "Locate stopped on drive 252:7 (device 15)"},
      {"/c0/e252/s7 spindown", emu::kEvtPdSpunDown, "Drive 252:7 (device 15) spun down"},
      {"/c0/e252/s7 spinup", emu::kEvtPdSpunUp, "Drive 252:7 (device 15) spun up"},
      {"/c0/e252/s2 pause rebuild", 0x0514, "Rebuild paused on drive 252:2 (device 10)"},
      {"/c0/e252/s2 resume rebuild", 0x0515, "Rebuild resumed on drive 252:2 (device 10)"},
      {"/c0/e252/s6 set taskmgmt reset", emu::kEvtPdTaskManagement,
       "Task management (target reset) sent to drive 252:6 (device 14)"},
      {"/c0/e252/s6 set taskmgmt lunreset", emu::kEvtPdTaskManagement,
       "Task management (LUN reset) sent to drive 252:6 (device 14)"},
  };
  for (const Case &c : cases) {
    const uint32_t before = newest();
    ASSERT_EQ(0, run(c.command)) << c.command << printed;
    const std::vector<emu::EventEntry> events = eventsAfter(before);
    // Exactly one: a duplicate entry fails as well as a missing one, and stopping here keeps
    // events[0] from being read on an empty list.
    ASSERT_EQ(1u, events.size()) << c.command;
    EXPECT_EQ(c.code, events[0].code) << c.command;
    EXPECT_EQ(emu::kEvtClassInfo, events[0].eventClass) << c.command;
    EXPECT_EQ(emu::kEvtLocalePd, events[0].locale) << c.command;
    EXPECT_EQ(c.text, events[0].text);
  }
  // A refused act logs nothing: the rebuild runs, so there is nothing to resume.
  const uint32_t before = newest();
  EXPECT_NE(0, run("/c0/e252/s2 resume rebuild"));
  EXPECT_TRUE(eventsAfter(before).empty());
}

}  // namespace

}  // namespace drive_events_test
