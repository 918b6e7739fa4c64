// Virtual-drive validity checks and progress states over the emulated controller.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "data/vd/vd_data_vki.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"

namespace vd_checks_test {

using test_support::EmulatedMachine;
using test_support::exchanges;
using test_support::ldJson;
using test_support::raidController;
using test_support::TestController;

namespace {

// Wall-clock time since the epoch in milliseconds, the form in which the operations' started_ms is
// written below.
uint64_t hostMilliseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

struct VdChecksTest : testing::Test {
  EmulatedMachine machine{"default_machine.json"};
  TestController controller;
  // Only the target ID varies between the tests. A target that does not exist can be wrapped too;
  // the error then appears on the first query.
  std::unique_ptr<VdDataVki> vd(uint8_t targetId) {
    return std::make_unique<VdDataVki>(controller.get(), new VdIdVki(0, targetId, 0xFFFF));
  }
  // Edits the machine underneath an existing VdDataVki. The tests can reuse one object across
  // edits because each check asks the controller again.
  void editLd(uint8_t targetId, const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) { change(ldJson(m, targetId)); });
  }
  // Replaces the controller's whole operations word with one that no longer announces validation.
  // Call it before the first vd(), because the adapter keeps the controller information it has
  // read.
  void withoutValidation() {
    machine.edit([](nlohmann::json &m) { raidController(m)["adapter_operations"] = "0x3FB7FFDF"; });
  }
};

using StatusCheck = uint32_t (VdDataVki::*)(uint8_t *);
// A check that returns a status and writes its answer through a pointer. bit is its position in
// the allowed operations word; inverted marks a check that answers 1 while the bit is clear.
struct StatusCase {
  const char *name;
  StatusCheck check;
  unsigned bit;
  bool inverted;
};
const StatusCase kStatusChecks[] = {
    {"isVdValidToStartInit", &VdDataVki::isVdValidToStartInit, 0, false},
    {"isVdValidToStopInit", &VdDataVki::isVdValidToStopInit, 1, false},
    {"isVdValidToStartCC", &VdDataVki::isVdValidToStartCC, 2, false},
    {"isVdValidToStopCC", &VdDataVki::isVdValidToStopCC, 3, false},
    {"isVdValidToStartRecon", &VdDataVki::isVdValidToStartRecon, 4, false},
    {"isVdValidToDelete", &VdDataVki::isVdValidToDelete, 5, false},
    {"isVdValidToMakeSecure", &VdDataVki::isVdValidToMakeSecure, 6, false},
    {"isVdValidToFullFGInit", &VdDataVki::isVdValidToFullFGInit, 24, true},
    {"isDisassociatedSSC", &VdDataVki::isDisassociatedSSC, 25, false},
    {"validToSuspendCCBGI", &VdDataVki::validToSuspendCCBGI, 17, false},
    {"validToResumeCCBGI", &VdDataVki::validToResumeCCBGI, 18, false},
    {"validToSuspendRecon", &VdDataVki::validToSuspendRecon, 19, false},
    {"validToResumeRecon", &VdDataVki::validToResumeRecon, 20, false},
};

using AnswerCheck = uint8_t (VdDataVki::*)();
// A check that returns only the answer and so has no way to report an error. onFailure and
// whenNotValidated are the fixed answers it gives when the query fails and when the controller
// does not validate.
struct AnswerCase {
  const char *name;
  AnswerCheck check;
  unsigned bit;
  uint8_t onFailure, whenNotValidated;
};
// The two fixed answers are independent of each other: the secure erase checks say 0 on failure
// and 1 without validation, while isDisablePIAllowed does the reverse.
const AnswerCase kAnswerChecks[] = {
    {"isBreakMirrorSet", &VdDataVki::isBreakMirrorSet, 15, 1, 1},
    {"isJoinMirrorSet", &VdDataVki::isJoinMirrorSet, 16, 1, 1},
    {"isStartSecureEraseAllowed", &VdDataVki::isStartSecureEraseAllowed, 21, 0, 1},
    {"isStopSecureEraseAllowed", &VdDataVki::isStopSecureEraseAllowed, 22, 0, 1},
    {"isDisablePIAllowed", &VdDataVki::isDisablePIAllowed, 26, 1, 0},
    {"isAllowedOp29", &VdDataVki::isAllowedOp29, 29, 1, 1},
    {"isAllowedOp30", &VdDataVki::isAllowedOp30, 30, 1, 1},
};

TEST_F(VdChecksTest, EachCheckReadsItsOwnBit) {
  auto v = vd(0);
  for (const StatusCase &c : kStatusChecks) {
    editLd(0, [&](nlohmann::json &l) { l["allowed_ops"] = 1u << c.bit; });
    for (const StatusCase &other : kStatusChecks) {
      // 9 is neither of the possible answers, so a check that left the value unwritten would be
      // noticed.
      uint8_t valid = 9;
      ASSERT_EQ(0u, ((*v).*other.check)(&valid)) << other.name;
      bool set = &other == &c;
      // Example: with bit 0 set, isVdValidToStartInit gives 1, and so does the inverted
      // isVdValidToFullFGInit, whose bit 24 is clear. With bit 24 set the inverted check gives 0,
      // as do all the others.
      EXPECT_EQ(set != other.inverted ? 1 : 0, valid) << other.name << " with bit " << c.bit;
    }
    uint32_t ops = 0;
    ASSERT_EQ(0u, v->getVdAllowedOps(&ops));
    EXPECT_EQ(1u << c.bit, ops);
  }
  for (const AnswerCase &c : kAnswerChecks) {
    // Bit 14 accompanies every round for canBeAsstdToSSC, which is tested after the loop. No check
    // in the table uses it, so it must not change their answers.
    editLd(0, [&](nlohmann::json &l) { l["allowed_ops"] = (1u << c.bit) | (1u << 14); });
    for (const AnswerCase &other : kAnswerChecks) {
      EXPECT_EQ(&other == &c ? 1 : 0, ((*v).*other.check)()) << other.name << " with bit " << c.bit;
    }
    uint8_t associate = 0;
    ASSERT_EQ(0u, v->canBeAsstdToSSC(&associate));
    EXPECT_EQ(1, associate);
  }
}

TEST_F(VdChecksTest, WithoutValidationEverythingIsAllowedAndNothingAsked) {
  withoutValidation();
  // Any query for the allowed operations would now fail with 77, so the zero statuses below show
  // that none was sent.
  machine.addFault({{"port", 1}, {"opcode", "0x030B0000"}, {"action", "status"}, {"status", 77}});
  auto v = vd(0);
  for (const StatusCase &c : kStatusChecks) {
    uint8_t valid = 9;
    EXPECT_EQ(0u, ((*v).*c.check)(&valid)) << c.name;
    // The inverted check also answers 1 here: without validation the bit is not looked at, and
    // everything counts as allowed.
    EXPECT_EQ(1, valid) << c.name;
  }
  for (const AnswerCase &c : kAnswerChecks) {
    EXPECT_EQ(c.whenNotValidated, ((*v).*c.check)()) << c.name;
  }
  uint32_t ops = 0x1234;
  EXPECT_EQ(0u, v->getVdAllowedOps(&ops));
  EXPECT_EQ(0x1234u, ops) << "left untouched";
  uint8_t associate = 9;
  EXPECT_EQ(0u, v->canBeAsstdToSSC(&associate));
  EXPECT_EQ(0, associate) << "no word was ever fetched";
}

TEST_F(VdChecksTest, AFailedQuery) {
  machine.addFault({{"port", 1}, {"opcode", "0x030B0000"}, {"action", "status"}, {"status", 45}});
  auto v = vd(0);
  for (const StatusCase &c : kStatusChecks) {
    uint8_t valid = 9;
    EXPECT_EQ(45u, ((*v).*c.check)(&valid)) << c.name;
    // On failure the output keeps its old value, so callers must look at the status before using
    // it.
    EXPECT_EQ(9, valid) << c.name;
  }
  for (const AnswerCase &c : kAnswerChecks) {
    // Having no status to return, these checks turn the error 45 into their fixed failure answer.
    EXPECT_EQ(c.onFailure, ((*v).*c.check)()) << c.name;
  }
  uint32_t ops = 0x1234;
  EXPECT_EQ(45u, v->getVdAllowedOps(&ops));
  EXPECT_EQ(0x1234u, ops);
}

TEST_F(VdChecksTest, ExtendedBlockOnlyWhereTheControllerHasIt) {
  // 0x5 sets bits 0 and 2 of the extended word, which continues the numbering after bit 31: they
  // stand for operations 32 and 34.
  editLd(0, [](nlohmann::json &l) { l["ext_allowed_ops"] = 0x5; });
  {
    // The inner scope ends this object's life before the manager instances are deleted below.
    auto v = vd(0);
    EXPECT_EQ(0, v->isExtAllowedOp32());
    EXPECT_EQ(0, v->isExtAllowedOp34());
    uint8_t valid = 0;
    // This first call takes any one-time requests out of the way, so the counted call after it
    // shows the cost of a single check.
    v->isVdValidToDelete(&valid);
    uint64_t one = exchanges();
    v->isVdValidToDelete(&valid);
    EXPECT_EQ(1u, exchanges() - one) << "one request per check, nothing kept";
  }
  machine.edit([](nlohmann::json &m) { raidController(m)["ld_operations"] = "0x0211F23F"; });
  RaidManager::deleteInstances(); // the adapter read the controller information already
  // A new object is needed so that the controller information is read again, this time with the
  // extended block announced.
  auto v = vd(0);
  EXPECT_EQ(1, v->isExtAllowedOp32());
  EXPECT_EQ(1, v->isExtAllowedOp34());
}

TEST_F(VdChecksTest, TheFirmwareWordFollowsTheOperations) {
  auto v = vd(0);
  // startCc, stopCc and resume begin as the opposite of the first answer expected for them, so a
  // call that wrote nothing would fail the test.
  uint8_t startCc = 0, stopCc = 1, suspend = 1, resume = 1;
  ASSERT_EQ(0u, v->isVdValidToStartCC(&startCc));
  ASSERT_EQ(0u, v->isVdValidToStopCC(&stopCc));
  EXPECT_EQ(1, startCc);
  EXPECT_EQ(0, stopCc);
  // No allowed_ops is set in this test, so the emulator derives the word from the operations. A
  // running check bars another start and can be stopped or suspended, but not resumed.
  editLd(0, [](nlohmann::json &l) { l["operations"] = {{{"kind", "cc"}, {"progress", 100}}}; });
  ASSERT_EQ(0u, v->isVdValidToStartCC(&startCc));
  ASSERT_EQ(0u, v->isVdValidToStopCC(&stopCc));
  ASSERT_EQ(0u, v->validToSuspendCCBGI(&suspend));
  ASSERT_EQ(0u, v->validToResumeCCBGI(&resume));
  EXPECT_EQ(0, startCc);
  EXPECT_EQ(1, stopCc);
  EXPECT_EQ(1, suspend);
  EXPECT_EQ(0, resume);
  // Pausing swaps the last two answers: a paused check can be resumed but not suspended again.
  editLd(0, [](nlohmann::json &l) { l["operations"][0]["paused"] = true; });
  ASSERT_EQ(0u, v->validToSuspendCCBGI(&suspend));
  ASSERT_EQ(0u, v->validToResumeCCBGI(&resume));
  EXPECT_EQ(0, suspend);
  EXPECT_EQ(1, resume);
}

TEST_F(VdChecksTest, ProgressStates) {
  using Check = uint32_t (VdDataVki::*)(uint8_t *);
  struct Case {
    const char *kind;
    Check check;
  } cases[] = {
      {"cc", &VdDataVki::isCCInProgress},      {"bgi", &VdDataVki::isBGIInProgress},
      {"fgi", &VdDataVki::isFGIInProgress},    {"recon", &VdDataVki::isReconInProgress},
      {"erase", &VdDataVki::isERASEInProgress},
  };
  auto v = vd(1);
  for (const Case &running : cases) {
    // Each kind runs alone in turn and all five checks are asked, so a check that read a
    // neighbour's flag would answer 1 in the wrong round.
    editLd(1, [&](nlohmann::json &l) { l["operations"] = {{{"kind", running.kind}}}; });
    for (const Case &c : cases) {
      uint8_t answer = 9;
      ASSERT_EQ(0u, ((*v).*c.check)(&answer)) << c.kind;
      EXPECT_EQ(&c == &running ? 1 : 0, answer) << c.kind << " while " << running.kind << " runs";
    }
  }
  // A consistency check and an erase at once.
  editLd(1, [](nlohmann::json &l) {
    l["operations"] = {{{"kind", "cc"}, {"progress", 32768}}, {{"kind", "erase"}, {"progress", 10}}};
  });
  uint8_t cc = 0, erase = 0;
  // The flags are independent: one operation in progress must not hide another.
  ASSERT_EQ(0u, v->isCCInProgress(&cc));
  ASSERT_EQ(0u, v->isERASEInProgress(&erase));
  EXPECT_EQ(1, cc);
  EXPECT_EQ(1, erase);
  uint8_t answer = 9;
  // Target 9 does not exist in the machine. The query returns status 12 and leaves the answer as
  // it was.
  auto missing = vd(9);
  EXPECT_EQ(12u, missing->isCCInProgress(&answer));
  EXPECT_EQ(9, answer);
}

TEST_F(VdChecksTest, ProgressMovesWithTheClock) {
  // The start times are computed back from the present, so the expected progress does not depend
  // on when the test runs.
  uint64_t now = hostMilliseconds();
  editLd(0, [&](nlohmann::json &l) {
    // The consistency check is 1800 s into its 3600 s, so it is half done. The background
    // initialisation began 7200 s ago with the same duration and ended an hour ago.
    l["operations"] = {{{"kind", "cc"}, {"started_ms", now - 1800 * 1000}, {"duration_s", 3600}},
                       {{"kind", "bgi"}, {"started_ms", now - 7200 * 1000}, {"duration_s", 3600}}};
  });
  auto v = vd(0);
  VX_LD_PROGRESS p = {};
  ASSERT_EQ(0u, v->getProgress(&p));
  EXPECT_EQ(VX_LD_ACTIVE_CC, p.active) << "the background initialisation is over";
  // Full progress is 65535, so half is about 32767. The tolerance of 100 corresponds to roughly
  // 5.5 s of the 3600 s, which leaves room for a slow test run.
  EXPECT_NEAR(32767, p.cc.progress, 100);
  // Point-in-time progress: half the work in 1800 s is 36 s per hundredth.
  EXPECT_NEAR(36, p.cc.elapsed, 1);
  // An hour later (the fast clock moves the machine's time) the check is over too.
  machine.edit([](nlohmann::json &m) { m["clock"]["offset_ms"] = 3600 * 1000; });
  // The same object is asked again without being rebuilt. With the offset the check is 5400 s into
  // a 3600 s run, so no operation is left active.
  ASSERT_EQ(0u, v->getProgress(&p));
  EXPECT_EQ(0u, p.active);
}

} // namespace

}  // namespace vd_checks_test
