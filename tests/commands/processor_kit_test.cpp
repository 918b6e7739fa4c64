#include <gtest/gtest.h>

#include <memory>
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

std::vector<std::string> namesOf(json::Object &row) {
  std::vector<std::string> names;
  for (json::Object::Member &m : row) names.push_back(m.name);
  return names;
}

std::string textOf(json::Object &row, const char *name) {
  return row[name].ConvertTo<json::String>().Value();
}

int32_t numberOf(json::Object &row, const char *name) {
  return row[name].ConvertTo<json::Long>().Value();
}

// Each target's step puts one row; the drives' failures answer their code as a status byte,
// the virtual drives' fail the command and leave the status to the step's call.
TEST(ProcessorKitTargets, EachStepPutsOneRowAndTheFailuresFailTheCommand) {
  json::Array rows;
  kit::Targets targets(rows);
  targets.drive("/c0/e252/s1", "-", 0);
  EXPECT_FALSE(targets.outcome.failed());
  targets.drive("/c0/e252/s2", "Operation not allowed.", 0xFFFFFFFFu);
  EXPECT_EQ(255, targets.outcome.status());
  targets.drive("/c0/s3", "busy", 0x0C);
  EXPECT_EQ(0x0C, targets.outcome.status());
  // A system status above a byte never reads as another status (1392 is not 112).
  targets.drive("/c0/s4", "system", 1392);
  EXPECT_EQ(255, targets.outcome.exitStatus());
  ASSERT_EQ(4u, rows.Size());
  json::Object &passed = rows[0];
  json::Object &refused = rows[1];
  EXPECT_EQ((std::vector<std::string>{"Drive", "Status", "ErrCd", "ErrMsg"}), namesOf(refused));
  EXPECT_EQ("Success", textOf(passed, "Status"));
  EXPECT_EQ("Failure", textOf(refused, "Status"));
  EXPECT_EQ(-1, numberOf(refused, "ErrCd"));

  json::Array vdRows;
  kit::Targets vds(vdRows);
  vds.outcome.answered(0x2D);
  vds.vdOperation("VD", 3, "", 0xFFFFFFFFu, "Invalid VD number");
  vds.outcome.answered(0);
  vds.vdOperation("EPD", 4, "Start BGI", 0, "ignored");
  EXPECT_TRUE(vds.outcome.failed());
  // The last call succeeded: the refusal alone still keeps the command from exiting 0.
  EXPECT_EQ(1, vds.outcome.exitStatus(1));
  ASSERT_EQ(2u, vdRows.Size());
  json::Object &invalid = vdRows[0];
  json::Object &started = vdRows[1];
  EXPECT_EQ((std::vector<std::string>{"VD", "Operation", "Status", "ErrCd", "ErrMsg"}),
            namesOf(invalid));
  EXPECT_EQ("-", textOf(invalid, "Operation"));
  EXPECT_EQ("Failed", textOf(invalid, "Status"));
  EXPECT_EQ(4, numberOf(started, "EPD"));
  EXPECT_EQ("-", textOf(started, "ErrMsg"));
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

// A processor that only names its ids: served on the RAID controllers alone, under exactly
// those ids, in their order.
class TwoIdProcessor
    : public kit::RaidProcessor<TwoIdProcessor, TOKEN_CPID_CTRL_INFO, TOKEN_CPID_CTRL_BBUINFO> {
 public:
  explicit TwoIdProcessor(uint16_t kind) : kind(kind) {}
  uint16_t kind;
};

TEST(ProcessorKitRegistration, OnlyTheRaidKindIsServedUnderTheNamedIds) {
  for (uint16_t kind : {CP_KIND_NO_CONTROLLER, CP_KIND_RAID, CP_KIND_HWR, CP_KIND_IT}) {
    EXPECT_EQ(nullptr, TwoIdProcessor::create(kind)) << "kind " << kind;
  }
  std::unique_ptr<TwoIdProcessor> made(TwoIdProcessor::create(CP_KIND_QEN_SAS_HWR));
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(CP_KIND_QEN_SAS_HWR, made->kind);
  std::unique_ptr<ArrayList<unsigned short>> ids(TwoIdProcessor::getSubTokenIdList());
  ASSERT_NE(nullptr, ids);
  ASSERT_EQ(2u, ids->getCount());
  EXPECT_EQ(TOKEN_CPID_CTRL_INFO, ids->get(0));
  EXPECT_EQ(TOKEN_CPID_CTRL_BBUINFO, ids->get(1));
}

}  // namespace

}  // namespace processor_kit_test
