#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/dispatch_output.h"
#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"
#include "tests/dispatch/dispatch_test_support.h"

namespace processor_kit_test {

using namespace dispatch_test;

namespace {

TEST(ProcessorKitOutcome, ACommandThatFailedNeverExitsZero) {
  struct Case {
    const char *name;
    std::vector<int32_t> failures;  // 0: a refusal without a status
    std::vector<uint32_t> notes;    // the steps' answers
    bool failed;
    int32_t exitStatus;
  };
  const Case kCases[] = {
      {"every step succeeded", {}, {0, 0}, false, 0},
      {"a firmware status is the answer", {}, {0, 0x0C, 0}, true, 0x0C},
      {"the last failure's status stands", {}, {0x03, 0x0C}, true, 0x0C},
      {"a refusal alone answers the statusless code", {0}, {0}, true, 255},
      {"a refusal keeps the status already noted", {0}, {0x2D}, true, 0x2D},
      {"the system's own failure", {-1}, {}, true, -1},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    kit::Outcome outcome;
    for (uint32_t s : c.notes) outcome.note(s);
    for (int32_t s : c.failures) outcome.fail(s);
    EXPECT_EQ(c.failed, outcome.failed());
    EXPECT_EQ(c.exitStatus, outcome.exitStatus());
  }
  kit::Outcome refused;
  refused.fail();
  EXPECT_EQ(1, refused.exitStatus(1));
}

class ProcessorKit : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    setDocumentCounts(1);
  }
};

// Without a controller nothing can be asked: the processor's own text is printed once and the
// command ends with -1, leaving the session empty.
TEST_F(ProcessorKit, APrologueWithoutAControllerPrintsItsTextAndEnds) {
  CpController withoutDevice(nullptr, makeCommand(TOKEN_SHOW, TOKEN_CPID_CTRL_INFO, 255));
  for (CpController *controller : {static_cast<CpController *>(nullptr), &withoutDevice}) {
    SCOPED_TRACE(controller == nullptr ? "no command-layer controller" : "no device");
    resetDispatchState();
    setDocumentCounts(1);
    VWCliRootCp cp;
    kit::Session session;
    bool opened = true;
    const std::string printed = captured(
        [&] { opened = session.open(cp, controller, {"No manager here", "No adapter here"}); });
    EXPECT_FALSE(opened);
    EXPECT_EQ(-1, session.ended());
    EXPECT_EQ(nullptr, session.manager);
    EXPECT_EQ(nullptr, session.adapter);
    const nlohmann::json document = nlohmann::json::parse(printed);
    const nlohmann::json &status = document["Controllers"][0]["Command Status"];
    EXPECT_EQ("Failure", status["Status"]);
    EXPECT_EQ("No manager here", status["Description"]);
  }
}

}  // namespace

}  // namespace processor_kit_test
