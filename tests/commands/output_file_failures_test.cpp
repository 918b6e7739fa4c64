// Every command that writes a file it is given, on a disk that fills up as it writes: the
// command fails and says why, and the file is as it was: one the command made is gone, one
// that stood there keeps its old content, and nothing is left beside it. Some of them printed
// Success over an empty file; the others failed but left an empty file behind.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/file_system_faults.h"
#include "tests/commands/command_run.h"
#include "tests/core/output_test_support.h"

namespace output_file_failures_test {

namespace {

using Json = nlohmann::json;
using test_support::fileText;

class OutputFileFailures : public command_test::CommandRun {
 protected:
  void TearDown() override {
    platform::host::endFileSystemFaults();
    CommandRun::TearDown();
  }
  std::vector<std::string> names() { return testsupport::namesIn(machine.folder()); }
  std::string out() const { return machine.folder() + "/out.txt"; }
  void writeOut(const std::string &text) { std::ofstream(out(), std::ios::binary) << text; }
};

struct Case {
  const char *command;  // writes out.txt
  const char *said;     // the status document's words for it
  std::function<void()> setUp;
  std::string old = "what the file held before\n";  // a file it may be written over
};

}  // namespace

TEST_F(OutputFileFailures, ACommandThatCannotWriteItsFileFailsAndLeavesItAsItWas) {
  const char *const kNoSpace = "Destination does not have enough space";
  const std::vector<Case> cases = {
      {"/c0 show events file=out.txt", "handleSuboption failed", nullptr},
      {"/c0 show events type=latest=5 file=out.txt", "Latest failed", nullptr},
      {"/c0 show pdfailevents file=out.txt", "GetEventLog failed",
       [this] { useFixture("events_media_errors.json"); },
       // The export goes on in a file of this controller's.
       "500605b00a1b2c30\nSeqNum,EventTime,Vendor,Model,SerialNo,Capacity,GB/TB,NumBadMedia,Region0,"
       "Err0,Region1,Err1,Region2,Err2,Region3,Err3,Region4,Err4,Region5,Err5,Region6,Err6,Region7,"
       "Err7,Region8,Err8,Region9,Err9,Region10,Err10,Region11,Err11,Region12,Err12,Region13,Err13,"
       "Region14,Err14,Region15,Err15,Device ID,Enclosure ID,Slot Number\n"},
      {"/c0 get vpd file=out.txt", "Get VPD Failed", nullptr},
      {"/c0 get config file=out.txt", "Failure", nullptr},
      {"/c0 get snapdump id=1 file=out.txt norttdump", "File write failed.",
       [this] {
         editController([](Json &c) {
           c["snapdump"]["entries"] = {{{"id", 1}, {"time", {2024, 3, 5, 7, 8, 1}}, {"trigger", 1},
                                        {"type", 2}, {"size", 70000}}};
           c["snapdump"]["seed"] = 77;
         });
       }},
      {"/c0 show dequeuelog file=out.txt", "File write failed.",
       [this] {
         editController([](Json &c) {
           c["tty"]["debug_queue"] = {{"base_size", 100}, {"unit_size", 300}, {"unit_count", 7}, {"seed", 3}};
         });
       }},
      {"/c0 show alilog logfile=out.txt", kNoSpace, nullptr},
      {"/c0 show termlog type=contents logfile=out.txt", kNoSpace,
       [this] { editController([](Json &c) { c["tty"]["text"] = std::string(3000, 't'); }); }},
      {"/c1 get flash file=out.txt", "Failed to write the image to 'out.txt'", nullptr},
  };
  const Json initial = machine.state();
  for (const Case &c : cases) {
    for (bool existed : {false, true}) {
      // Nothing fits, or a part of what is written.
      for (uint64_t room : {0u, 100u}) {
        SCOPED_TRACE(std::string(c.command) + (existed ? ", over a file" : ", a new file") +
                     ", room " + std::to_string(room));
        machine.setState(initial);
        if (c.setUp) c.setUp();
        std::filesystem::remove(out());
        if (existed) writeOut(c.old);
        const std::vector<std::string> before = names();
        platform::host::fillFileSystem(out(), room);
        const int status = run(c.command);
        platform::host::endFileSystemFaults();
        EXPECT_NE(0, status) << printed;
        EXPECT_NE(std::string::npos, printed.find("Failure")) << printed;
        EXPECT_NE(std::string::npos, printed.find(c.said)) << printed;
        if (std::string(c.said) != kNoSpace) {
          EXPECT_NE(std::string::npos, noted.find("\"out.txt\" cannot be written: No space left on device"))
              << noted;
        }
        if (existed) {
          EXPECT_EQ(c.old, fileText(out()));
        } else {
          EXPECT_FALSE(std::filesystem::exists(out()));
        }
        std::vector<std::string> after = names();
        EXPECT_EQ(before, after) << "nothing left beside it";
      }
    }
  }
}

// With room enough the same commands write their files (the table above fails for the
// disk's sake alone).
TEST_F(OutputFileFailures, WithRoomEnoughTheFilesAreWritten) {
  for (const char *command : {"/c0 show events file=out.txt", "/c0 get vpd file=out.txt",
                              "/c0 get config file=out.txt", "/c0 show alilog logfile=out.txt",
                              "/c1 get flash file=out.txt"}) {
    SCOPED_TRACE(command);
    std::filesystem::remove(out());
    platform::host::fillFileSystem(out(), 64u << 20);
    EXPECT_EQ(0, run(command)) << printed << noted;
    platform::host::endFileSystemFaults();
    EXPECT_FALSE(fileText(out()).empty());
  }
}

}  // namespace output_file_failures_test
