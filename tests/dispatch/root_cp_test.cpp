/*
 * Drives the root command processor and checks the result documents it prints. Most tests script a
 * processor body, run a command through process(), capture the printed text and compare its parsed
 * status blocks; others call handleOuput(), printError() or the row builders directly. The pieces
 * communicate through globals (the response parts, the printed flag, the controller index, the
 * output file flags), so a test puts these in place before it prints. The number of controllers in
 * a document must be announced with setDocumentCounts() beforehand, and anew for a further JSON
 * document. The last group covers output files that cannot be opened or written.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/token_ids.h"
#include "core/ct_print.h"
#include "core/dispatch_output.h"
#include "core/file_io.h"
#include "core/json_writer.h"
#include "core/text_sink.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/root_cp.h"
#include "tests/core/output_test_support.h"
#include "tests/dispatch/dispatch_test_support.h"

namespace root_cp_test {

using namespace dispatch_test;
using Json = nlohmann::json;

namespace {

// SetUp registers the scripted processor for this id alone, so a run with another id finds none.
const uint16_t kCpid = TOKEN_CPID_CTRL_INFO;

// The "Command Status" blocks of the documents printed, without "CLI Version" and
// "Operating system" (checked once on their own).
Json statusBlocks(const std::string &printed) {
  // An explicit array, because a default Json is null and would not compare equal to an expected
  // [].
  Json blocks = Json::array();
  // Throws unless the text is exactly one JSON document, so two documents in a row or a stray
  // console line fail the test here.
  Json document = Json::parse(printed);
  for (Json &entry : document["Controllers"]) {
    // A missing block would be inserted as null by this lookup, and the erase() after it throws on
    // null, so an entry without a status block cannot pass unnoticed.
    Json block = entry["Command Status"];
    block.erase("CLI Version");
    block.erase("Operating system");
    // A braced list of pairs that begin with strings becomes an object, here {"Command Status":
    // {...}}.
    Json shown = {{"Command Status", block}};
    // Copied when present and never added as null, so an expected text without "Response Data"
    // also asserts that none was printed.
    if (entry.contains("Response Data")) shown["Response Data"] = entry["Response Data"];
    blocks.push_back(shown);
  }
  return blocks;
}

// Fixture with one scripted processor registered and one controller announced. A test assigns
// ScriptedCp::body() and calls run(), which returns the printed text and hands the exit status
// back through the pointer.
class RootCp : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    // Ids and kinds are filled in before the registration object below is made. That object ends
    // with its block, yet the runs of the tests still find the processor.
    ScriptedCp::ids() = {kCpid};
    ScriptedCp::kinds() = {0, 7};
    { CpSubRegistration<ScriptedCp> r; }
    // Enough for one document. Tests that loop or run twice under JSON call it again before the
    // next document, and a test with two controllers in one document passes 2.
    setDocumentCounts(1);
  }
  // Runs the root processor for the command on a controller-less command-layer controller.
  std::string run(int32_t *result, uint16_t cpid = kCpid) {
    // The null controller is the case without an adapter: process() has to work from the command
    // alone.
    CpController cp(nullptr, makeCommand(TOKEN_SHOW, cpid, 255));
    VWCliRootCp root;
    return captured([&] { *result = root.process(&cp, cp.getCommand()); });
  }
};

// Zero and positive results pass through unchanged, while negative ones become 255 whatever their
// value: -9 gives 255, not its low byte 247. Anything but 0 prints "Failure".
TEST_F(RootCp, ResultBecomesTheExitStatus) {
  struct {
    int32_t processor;
    int32_t result;
    const char *status;
  } cases[] = {{0, 0, "Success"}, {3, 3, "Failure"}, {-1, 255, "Failure"}, {-9, 255, "Failure"}};
  for (const auto &c : cases) {
    // The body refers to the loop's own c, so it is assigned anew in each turn before run() calls
    // it.
    ScriptedCp::body() = [&](CpController *, CmdObject *) { return c.processor; };
    setDocumentCounts(1);
    int32_t result = 0;
    const Json blocks = statusBlocks(run(&result));
    EXPECT_EQ(c.result, result);
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(c.status, blocks[0]["Command Status"]["Status"]);
  }
  EXPECT_EQ(ScriptedCp::created(), ScriptedCp::destroyed());  // each processor serves one call
}

TEST_F(RootCp, NoProcessorForTheKind) {
  // Starts at a value that is neither success nor the expected 255, so the check proves that
  // process() wrote the result.
  int32_t result = 7;
  const Json blocks = statusBlocks(run(&result, TOKEN_CPID_CTRL_BBUMFG));
  EXPECT_EQ(255, result);  // the status block says Failure
  EXPECT_EQ(Json::parse(R"([{"Command Status":
      {"Status": "Failure", "Description": "Un-supported command"}}])"),
            blocks);
}

TEST_F(RootCp, NoControllerMeansNoControllerMemberAndNoRaidModel) {
  // Starts as true so that the test also fails when the body is never called.
  bool sawModel = true;
  ScriptedCp::body() = [&](CpController *, CmdObject *) {
    // Read inside the body because the globals matter while a processor runs; after process()
    // returns they would say nothing about what it saw.
    sawModel = currentRaidManager != nullptr || currentCpController != nullptr;
    return 0;
  };
  int32_t result = 0;
  const std::string printed = run(&result);
  EXPECT_FALSE(sawModel);
  const Json document = Json::parse(printed)["Controllers"][0]["Command Status"];
  EXPECT_FALSE(document.contains("Controller"));
  EXPECT_EQ("001.0100.0000.0000 December 15, 2026", document["CLI Version"]);
  EXPECT_TRUE(document["Operating system"].is_string());
}

TEST_F(RootCp, ControllerNumberAndRaidModelOfTheController) {
  // Declared before the controller and the CpController that refer to it: locals are destroyed in
  // reverse order, so the model outlives both.
  FakeModel model;
  useModel(&model);
  FakeController raid(0, 7);
  // A number other than 0, so that a printed default of 0 could not be mistaken for the
  // controller's own.
  raid.setNumber(4);
  std::unique_ptr<CpController> cp(
      QenSasHwrCpController::create(&raid, makeCommand(TOKEN_SHOW, kCpid, 4)));
  RaidManager *seen = nullptr;
  ScriptedCp::body() = [&](CpController *, CmdObject *) {
    seen = currentRaidManager;
    return 0;
  };
  VWCliRootCp root;
  int32_t result = -5;
  const Json blocks = statusBlocks(captured([&] { result = root.process(cp.get(), cp->getCommand()); }));
  EXPECT_EQ(0, result);
  EXPECT_EQ(RaidManager::getInstance(&raid), seen);
  EXPECT_EQ(4, blocks[0]["Command Status"]["Controller"]);
}

// The body prints through a second VWCliRootCp, and the outer one must then stay silent. The
// "already printed" mark therefore has to be shared between objects; kept as a member, it would
// let a second block through.
TEST_F(RootCp, AProcessorThatPrintsItselfGivesOneDocument) {
  setDocumentCounts(1);
  ScriptedCp::body() = [](CpController *, CmdObject *) {
    VWCliRootCp printer;
    return printer.handleOuput(2, "printed by the processor");
  };
  int32_t result = 0;
  const Json blocks = statusBlocks(run(&result));
  EXPECT_EQ(2, result);
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ("printed by the processor", blocks[0]["Command Status"]["Description"]);
}

// The first run leaves behind a drive row, a status with its text and the request for details. The
// second body does nothing but succeed, so anything beyond "Success" and "None" in its document is
// a leftover.
TEST_F(RootCp, EachRunStartsWithEmptySharedParts) {
  ScriptedCp::body() = [](CpController *, CmdObject *) {
    VWCliRootCp parts;
    parts.buildDriveStatusRow("/c0/e252/s1", "Drive not found", static_cast<uint32_t>(-1));
    parts.setStatus(1, "first");
    // A success hides its rows unless this is set. Left over together with the row, it would add a
    // "Detailed Status" to the second document.
    showDetailedStatus = true;
    return 1;
  };
  int32_t result = 0;
  run(&result);
  ScriptedCp::body() = [](CpController *, CmdObject *) { return 0; };
  setDocumentCounts(1);
  const Json blocks = statusBlocks(run(&result));
  EXPECT_EQ(Json::parse(R"([{"Command Status": {"Status": "Success", "Description": "None"}}])"),
            blocks);
}

// ---- The result document ------------------------------------------------------------------

struct DocumentCase {
  // Becomes the last part of the test's name, for which GoogleTest accepts letters, digits and
  // underscores.
  const char *name;
  int32_t status;
  // Wins when not empty. Otherwise the text comes from the operation, as in "Start Locate
  // Succeeded.", and a success with neither reads "None".
  const char *description;
  const char *operation;
  // Number of drive rows added before printing. They appear when the status is not 0 or when
  // showDetailed asks for them.
  int rows;
  bool showDetailed;
  // Whether an object is put into the response. It takes precedence: with responseArray set as
  // well, the array is not printed.
  bool responseObject;
  bool responseArray;
  const char *expected;  // the document without the version and OS members
};

// WithParamInterface rather than TestWithParam, since RootCp already brings the testing::Test base
// and a second one would be ambiguous.
class ResultDocument : public RootCp, public testing::WithParamInterface<DocumentCase> {};

TEST_P(ResultDocument, StatusBlock) {
  const DocumentCase &c = GetParam();
  VWCliRootCp root;
  // handleOuput() is called without process() here, so the test itself sets what makes
  // "Controller": 0 appear in the block.
  noController = false;
  currentCtrlIndex = 0;
  *&sharedResponseParts().operationName = c.operation;
  for (int i = 0; i < c.rows; ++i) {
    // The code -1 is 0xFFFFFFFF as a uint32_t and is expected in the row as "ErrCd": 255.
    root.buildDriveStatusRow("/c0/e252/s" + std::to_string(i), "Drive not found",
                             static_cast<uint32_t>(-1));
  }
  showDetailedStatus = c.showDetailed;
  if (c.responseObject) sharedResponseParts().response["Basics"] = json::String("object");
  if (c.responseArray) sharedResponseParts().responses.Insert(json::String("array"));
  int32_t returned = 0;
  const Json blocks = statusBlocks(captured([&] { returned = root.handleOuput(c.status, c.description); }));
  EXPECT_EQ(c.status, returned);
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ(Json::parse(c.expected), blocks[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultDocument,
    testing::Values(
        DocumentCase{"rows_hidden_on_success", 0, "", "", 2, false, false, false,
                     R"({"Command Status": {"Controller": 0, "Status": "Success",
                         "Description": "None"}})"},
        DocumentCase{"rows_shown_on_request", 0, "", "", 2, true, false, false,
                     R"({"Command Status": {"Controller": 0, "Status": "Success",
                         "Description": "None", "Detailed Status": [
                         {"Drive": "/c0/e252/s0", "Status": "Failure", "ErrCd": 255,
                          "ErrMsg": "Drive not found"},
                         {"Drive": "/c0/e252/s1", "Status": "Failure", "ErrCd": 255,
                          "ErrMsg": "Drive not found"}]}})"},
        DocumentCase{"operation_failed", 2, "", "Show Drive/Cable Error Counters", 0, false,
                     false, false,
                     R"({"Command Status": {"Controller": 0, "Status": "Failure",
                         "Description": "Show Drive/Cable Error Counters Failed."}})"},
        DocumentCase{"operation_succeeded", 0, "", "Start Locate", 0, false, false, false,
                     R"({"Command Status": {"Controller": 0, "Status": "Success",
                         "Description": "Start Locate Succeeded."}})"},
        DocumentCase{"description_wins", 1, "Drive not found", "Start Locate", 1, false, false,
                     false,
                     R"({"Command Status": {"Controller": 0, "Status": "Failure",
                         "Description": "Drive not found", "Detailed Status": [
                         {"Drive": "/c0/e252/s0", "Status": "Failure", "ErrCd": 255,
                          "ErrMsg": "Drive not found"}]}})"},
        DocumentCase{"object_over_array", 0, "", "", 0, false, true, true,
                     R"({"Command Status": {"Controller": 0, "Status": "Success",
                         "Description": "None"}, "Response Data": {"Basics": "object"}})"},
        DocumentCase{"array_alone", 0, "", "", 0, false, false, true,
                     R"({"Command Status": {"Controller": 0, "Status": "Success",
                         "Description": "None"}, "Response Data": ["array"]})"}),
    [](const testing::TestParamInfo<DocumentCase> &info) { return info.param.name; });

TEST_F(RootCp, PrintedOncePerCommand) {
  VWCliRootCp root;
  const std::string printed = captured([&] {
    EXPECT_EQ(5, root.handleOuput(5, "first"));
    // The second call still returns its own status, 0, though it prints nothing.
    EXPECT_EQ(0, root.handleOuput(0, "second"));
  });
  const Json blocks = statusBlocks(printed);
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ("first", blocks[0]["Command Status"]["Description"]);
}

TEST_F(RootCp, TwoControllersMakeOneJsonDocument) {
  setDocumentCounts(2);
  VWCliRootCp root;
  const std::string printed = captured([&] {
    currentCtrlIndex = 0;
    root.handleOuput(0, "");
    // Stands for the move to the next controller. Without it the second call would print nothing,
    // as in PrintedOncePerCommand.
    responsePrinted = false;
    currentCtrlIndex = 1;
    root.handleOuput(0, "");
  });
  const Json document = Json::parse(printed);
  ASSERT_EQ(2u, document["Controllers"].size());
  EXPECT_EQ(1, document["Controllers"][1]["Command Status"]["Controller"]);
}

// The flags choose the key that holds the number 3: "VD", "EPD", or "JBOD" when neither is set.
// Code 0 replaces the message "oops" with "-", and an empty operation also shows as "-". A failing
// row says "Failed", unlike the "Failure" of the status block.
TEST_F(RootCp, VirtualDriveOperationRows) {
  VWCliRootCp root;
  struct {
    bool isVd;
    bool isEpd;
    uint32_t code;
    const char *operation;
    const char *expected;
  } cases[] = {
      {true, false, 0, "Start INIT",
       R"({"VD": 3, "Operation": "Start INIT", "Status": "Success", "ErrCd": 0, "ErrMsg": "-"})"},
      {false, true, 12, "",
       R"({"EPD": 3, "Operation": "-", "Status": "Failed", "ErrCd": 12, "ErrMsg": "oops"})"},
      {false, false, 12, "Delete",
       R"({"JBOD": 3, "Operation": "Delete", "Status": "Failed", "ErrCd": 12, "ErrMsg": "oops"})"},
  };
  for (const auto &c : cases) {
    json::Object row;
    root.crtDtldStatusForLdOp(3, c.operation, c.code, "oops", row, c.isVd, c.isEpd);
    json::Object document;
    document["Controllers"] = row;  // any wrapper: only the row is compared
    // Emptied so that the document holds nothing but the row handed to printDocument().
    sharedResponseParts().response.Clear();
    setDocumentCounts(1);
    const Json printed = Json::parse(captured([&] { printDocument(row); }));
    EXPECT_EQ(Json::parse(c.expected), printed["Controllers"][0]);
  }
}

TEST_F(RootCp, PlainStatusResponses) {
  VWCliRootCp root;
  json::Object info;
  json::Object output;
  // The return value is -1 whatever the status code, here 3, and a null message selects the
  // default text with the controller number.
  const std::string printed = captured([&] { EXPECT_EQ(-1, root.printError(3, 2, nullptr)); });
  EXPECT_EQ(Json::parse(R"({"Status Code": 3, "Status": "Failure",
                           "Description": "On Controller 2, Operation failed!"})"),
            Json::parse(printed)["Controllers"][0]);
  // A message beyond the 100-byte buffer is cut, never overrun.
  const std::string longText(150, 'x');
  setDocumentCounts(1);
  const Json cut = Json::parse(captured([&] { root.printError(1, 0, longText.c_str()); }));
  // 99 characters and the terminating zero fill the 100 bytes.
  EXPECT_EQ(std::string(99, 'x'), cut["Controllers"][0]["Description"]);
  EXPECT_EQ("DG=Arrays | Slot=Drive Bay No|VD=Virtual Drive/Logical Drive|EID=Enclosure Device ID",
            VWCliRootCp::getLegend());
}

// ---- Output destinations ------------------------------------------------------------------

class OutputDestinations : public RootCp {
 protected:
  // These globals outlive the test. They are reset even after a failed assertion, so that later
  // tests print to the console again.
  void TearDown() override {
    outputToFile = 0;
    outputFileName.clear();
    RootCp::TearDown();
  }
};

TEST_F(OutputDestinations, FailureFoundBeforeTheDocument) {
  struct {
    bool driveFull;
    const char *description;
  } cases[] = {{true, "Destination does not have enough space"},
               {false, "Could not generate log file"}};
  for (const auto &c : cases) {
    ScriptedCp::body() = [&](CpController *, CmdObject *) {
      (c.driveFull ? DriveFull : OutputFileOpenFailed) = 1;
      outputToFile = 1;
      // The processor itself reports success; the flag it raised is what turns the exit status
      // into 255 and the block into a failure.
      return 0;
    };
    setDocumentCounts(1);
    int32_t result = 0;
    const Json blocks = statusBlocks(run(&result));
    EXPECT_EQ(Json::parse(std::string(R"([{"Command Status": {"Status": "Failure", "Description": ")") +
                          c.description + "\"}}]"),
              blocks);
    // Nothing reached the destination: the command failed.
    EXPECT_EQ(255, result);
    EXPECT_EQ(0, DriveFull);
    EXPECT_EQ(0, OutputFileOpenFailed);
    EXPECT_EQ(0, outputToFile);
  }
}

TEST_F(OutputDestinations, FailureWhilePrintingIsReportedOnTheConsole) {
  // Text output, so the checks below search the printed text for phrases instead of parsing it.
  setOutputMode(OUTPUT_MODE_TEXT);
  struct {
    bool full;  // a full disk, else a folder that does not exist
    // Searched for literally, so the spelling must equal the printed one.
    const char *report;
  } cases[] = {{true, "Destination does not have enough space"},
               {false, "Destination Path given is worng"}};
  for (const auto &c : cases) {
    // Holds the full disk for the length of one run and stays null in the other case, where the
    // reset() below has no effect.
    std::unique_ptr<testsupport::FullDisk> full;
    if (c.full) full.reset(new testsupport::FullDisk);
    const std::string file = c.full ? full->path : "/nonexistent-korb-dir/out.txt";
    ScriptedCp::body() = [&](CpController *, CmdObject *) {
      outputFileName = file;
      outputToFile = 1;
      return 0;
    };
    int32_t result = 0;
    const std::string printed = run(&result);
    full.reset();
    EXPECT_NE(std::string::npos, printed.find(c.report)) << printed;
    EXPECT_EQ(255, result);
    // The flags are cleared with the report, so the next controller prints its own result,
    // on the console.
    EXPECT_EQ(0, DriveFull);
    EXPECT_EQ(0, OutputFileOpenFailed);
    EXPECT_EQ(0, outputToFile);
    ScriptedCp::body() = [](CpController *, CmdObject *) { return 0; };
    const std::string next = run(&result);
    EXPECT_EQ(std::string::npos, next.find(c.report)) << next;
    EXPECT_NE(std::string::npos, next.find("Success")) << next;
    EXPECT_EQ(0, result);
  }
}

TEST_F(OutputDestinations, ConsoleReportKeepsTheJsonWhole) {
  setDocumentCounts(2);
  VWCliRootCp root;
  const std::string printed = captured([&] {
    // The output file of an earlier text document is still open and cannot take its last
    // data: closing it after this document fails.
    FileIO *io = FileIO::getInstance();
    // Linux lets /dev/full be opened, but data that reaches it is refused with ENOSPC.
    outputFileHandle = io->open("/dev/full", "a");
    const std::string pending(64, 'x');
    io->write(pending.data(), 1, static_cast<uint32_t>(pending.size()), outputFileHandle);
    root.handleOuput(0, "first");
    // Lets the second controller print, as in TwoControllersMakeOneJsonDocument.
    responsePrinted = false;
    currentCtrlIndex = 1;
    root.handleOuput(0, "second");
  });
  const Json blocks = statusBlocks(printed);  // parses: one valid document
  // Two controllers were announced but three entries arrive: the report of the failed close goes
  // in as an entry of its own between the two results, instead of as loose text that would break
  // the JSON.
  ASSERT_EQ(3u, blocks.size()) << printed;
  EXPECT_EQ("first", blocks[0]["Command Status"]["Description"]);
  EXPECT_EQ("Destination does not have enough space", blocks[1]["Command Status"]["Description"]);
  EXPECT_EQ("second", blocks[2]["Command Status"]["Description"]);
}

}  // namespace

}  // namespace root_cp_test
