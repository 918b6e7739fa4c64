/*
 * Tests how a command-layer controller takes a command from construction to its processor, and
 * which checks stand in between. A test sets up a FakeController with a class type id, builds the
 * command-layer controller over it through a create call, the factory or the plain constructor,
 * and in most cases calls process(). The outcome is read from the returned status, the notes on
 * standard error, and counters: opcodes the fake firmware received, initialize calls on the
 * FakeModel and runs of RecordingRootCp. The registries and the run counter are process-wide, so
 * SetUp has to reset and refill them before a test body starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli/token_ids.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/cp_registry.h"
#include "tests/dispatch/dispatch_test_support.h"

namespace cp_controller_test {

using namespace dispatch_test;

namespace {

// A root-registry processor under TOKEN_SHOW that reports what it was given.
class RecordingRootCp : public CommandProcessor {
 public:
  // The count lives in a function-local static, so it outlasts the processor objects and carries
  // over between tests until SetUp zeroes it.
  static int &runs() {
    static int count = 0;
    return count;
  }
  static CommandProcessor *create(uint16_t) { return new RecordingRootCp(); }
  // TOKEN_SHOW is the one token listed, which is why the TOKEN_SET command further down finds no
  // processor.
  static ArrayList<unsigned short> *getTokenIdList() {
    ArrayList<unsigned short> *ids = new ArrayList<unsigned short>(1);
    ids->add(TOKEN_SHOW);
    return ids;
  }
  // The status tells the caller what arrived: 0 for a command, 77 for a null pointer. The pointer
  // is compared but not read through.
  int32_t process(CpController *, CmdObject *command) override {
    ++runs();
    return command != nullptr ? 0 : 77;
  }
  bool isComplete() override { return complete; }
  bool complete = true;
};

// The model is a member, so it is destroyed after TearDown has deleted the managers that point at
// it.
class CpControllers : public DispatchTest {
 protected:
  // The base SetUp clears the registries, so it must run before the registrations; the other way
  // round they would be wiped. The registration object dies at the end of its block, and the tests
  // rely on its entry staying behind.
  void SetUp() override {
    DispatchTest::SetUp();
    RecordingRootCp::runs() = 0;
    { CpRegistration<RecordingRootCp> r; }
    registerCpControllers();
    useModel(&model);
  }
  FakeModel model;
};

// The same leaf object is asked for its kind through each base pointer, and every route must give
// 7. A base controller built without a device controller answers 0.
TEST_F(CpControllers, KindsThroughEveryBase) {
  FakeController raid(0, 7);
  FakeController it(15, 15);
  std::unique_ptr<CpController> raidCp(QenSasHwrCpController::create(&raid, nullptr));
  std::unique_ptr<CpController> itCp(ITCpController::create(&it, nullptr));
  QenSasHwrCpController *leaf = dynamic_cast<QenSasHwrCpController *>(raidCp.get());
  ASSERT_NE(nullptr, leaf);
  EXPECT_EQ(7, static_cast<OemCpController *>(leaf)->getType());
  EXPECT_EQ(7, static_cast<ProtocolCpController *>(leaf)->getType());
  EXPECT_EQ(7, static_cast<RAIDCpController *>(leaf)->getType());
  EXPECT_EQ(7, static_cast<HwrCpController *>(leaf)->getType());
  EXPECT_EQ(7, raidCp->getType());
  EXPECT_EQ(15, itCp->getType());
  EXPECT_EQ(0, CpController(nullptr, nullptr).getType());
}

TEST_F(CpControllers, FactoryByControllerTypeId) {
  struct {
    uint32_t classTypeId;
    int kind;  // -1: no command-layer controller
  } cases[] = {{7, 7}, {15, 15}, {4, -1}, {0, -1}, {31, -1}, {32, -1}, {1000, -1}};
  for (const auto &c : cases) {
    FakeController controller(0, c.classTypeId);
    std::unique_ptr<CpController> cp(
        CpControllerFactory::getInstance()->create(&controller, nullptr));
    // A null result is mapped to -1 so that one comparison covers both outcomes: type id 4 yields
    // no controller, hence -1, while 15 yields a controller of kind 15.
    EXPECT_EQ(c.kind, cp ? cp->getType() : -1) << c.classTypeId;
    if (cp) {
      EXPECT_EQ(&controller, cp->getController());
    }
  }
  EXPECT_EQ(nullptr, CpControllerFactory::getInstance()->create(nullptr, nullptr));
}

// With a null device controller, initializeCalls staying at 0 shows that the RAID model is not
// touched. When the lookup fails, the status is -1 and the controller still reports itself
// complete.
TEST_F(CpControllers, WithoutControllerGoesStraightToTheLookup) {
  CpController help(nullptr, makeCommand(TOKEN_SHOW, 1, 255));
  EXPECT_EQ(0, help.process());
  EXPECT_EQ(1, RecordingRootCp::runs());
  EXPECT_EQ(0, model.initializeCalls);

  CpController unknown(nullptr, makeCommand(TOKEN_SET, 27, 255));
  int32_t status = 0;
  EXPECT_EQ("Un-supported command\n", capturedNotes([&] { status = unknown.process(); }));
  EXPECT_EQ(-1, status);
  EXPECT_TRUE(unknown.isComplete());
}

// The empty list of sent opcodes shows that the adapter's firmware was not even asked for its
// controller information.
TEST_F(CpControllers, LibraryAdapterSkipsTheControllerChecks) {
  FakeController it(15, 15);
  std::unique_ptr<CpController> cp(ITCpController::create(&it, makeCommand(TOKEN_SHOW, 12, 0)));
  EXPECT_EQ(0, cp->process());
  EXPECT_TRUE(it.firmware.sent.empty());
  EXPECT_EQ(0, model.initializeCalls);
}

// One row of the gate table: arrange breaks one thing, and the two counts show how far process()
// got before it stopped.
struct GateCase {
  const char *name;
  std::function<void(FakeModel &, FakeController &)> arrange;
  int32_t status;
  const char *printed;
  int initializeCalls;
  int processorRuns;
};

class ControllerGate : public CpControllers, public testing::WithParamInterface<GateCase> {};

// arrange runs after SetUp and before process(), so a row can replace the manager maker or alter
// the model in time. The number 2 set on the controller is the one expected in the "Adapter #2"
// messages.
TEST_P(ControllerGate, Checks) {
  const GateCase &c = GetParam();
  FakeController raid(0, 7);
  raid.setNumber(2);
  c.arrange(model, raid);
  std::unique_ptr<CpController> cp(
      QenSasHwrCpController::create(&raid, makeCommand(TOKEN_SHOW, 12, 2)));
  int32_t status = 0;
  // capturedNotes returns only the text, so the lambda stores the status through its reference;
  // the status check has to come after this line.
  EXPECT_EQ(c.printed, capturedNotes([&] { status = cp->process(); }));
  EXPECT_EQ(c.status, status);
  EXPECT_EQ(c.initializeCalls, model.initializeCalls);
  EXPECT_EQ(c.processorRuns, RecordingRootCp::runs());
}

// The rows follow the order of the checks. Without a manager or readable controller information,
// initialize is not reached (0, 0); later failures leave it at 1 with no processor run (1, 0);
// only the passing row gives (1, 1). Statuses 12, 4 and 9 come back unchanged, whereas a failed
// controller information request with status 3 comes back as 250.
INSTANTIATE_TEST_SUITE_P(
    Steps, ControllerGate,
    testing::Values(
        GateCase{"passes", [](FakeModel &, FakeController &) {}, 0, "", 1, 1},
        GateCase{"no RAID model",
                 [](FakeModel &, FakeController &) { RaidManager::setMaker(&makeNoManager); }, -1,
                 "\nAdapter #2: Failed to get RM instance\n", 0, 0},
        GateCase{"controller information unreadable",
                 [](FakeModel &, FakeController &c) { c.firmware.answers[kCtrlInfo].status = 3; },
                 250, "", 0, 0},
        GateCase{"snapshot fails", [](FakeModel &m, FakeController &) { m.initStatus = 12; }, 12,
                 "", 1, 0},
        GateCase{"adapter fails", [](FakeModel &m, FakeController &) { m.adapterStatus = 4; }, 4,
                 "Adapter #2: Failed communicating to adapter...", 1, 0},
        // No adapter with a success status is a failure, not a success.
        GateCase{"no adapter", [](FakeModel &m, FakeController &) { m.hasAdapter = false; }, -1,
                 "Adapter #2: Failed communicating to adapter...", 1, 0},
        GateCase{"application too old",
                 [](FakeModel &m, FakeController &) {
                   // The fake hands out fwVersion and appVersion together with the flag. Here
                   // fwVersion is 1 and appVersion keeps its default 0, giving the 1 and 0 in the
                   // expected text.
                   m.adapterData->appNeeded = 1;
                   m.adapterData->fwVersion = 1;
                 },
                 -1,
                 "Adapter #2: Please Update Application.\nFirmware Forward Compatibility "
                 "Version:1\nApplication Forward Compatibility Version:0\n",
                 1, 0},
        GateCase{"compatibility unreadable",
                 [](FakeModel &m, FakeController &) { m.adapterData->appStatus = 9; }, 9, "", 1, 0},
        GateCase{"firmware too old",
                 [](FakeModel &m, FakeController &) {
                   m.adapterData->fwNeeded = 1;
                   m.adapterData->fwVersion = 3;
                   m.adapterData->appVersion = 4;
                 },
                 -1,
                 "Adapter #2: Please Update Adapter Firmware.\nFirmware Backward Compatibility "
                 "Version:3\nApplication Backward Compatibility Version:4\n",
                 1, 0}),
    [](const testing::TestParamInfo<GateCase> &info) {
      std::string name = info.param.name;
      // GoogleTest accepts only letters, digits and underscores in these names, so "no RAID model"
      // becomes "no_RAID_model". The cast matters because isalnum is undefined for negative char
      // values.
      for (char &ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(CpControllers, OemCodeThreeSwitchesTheWords) {
  FakeController raid(0, 7);
  model.adapterData->oem = 3;
  std::unique_ptr<CpController> cp(
      QenSasHwrCpController::create(&raid, makeCommand(TOKEN_SHOW, 12, 0)));
  EXPECT_EQ(0, cp->process());
  EXPECT_TRUE(altTerminology);
  EXPECT_STREQ("LD", currentResource->strVdObj);

  // A later controller with the default code selects the default words again; the
  // terminology flag stays for the run.
  FakeController second(0, 7);
  // Both controllers share one model, so changing the code here affects only queries made from now
  // on, which means the second controller's.
  model.adapterData->oem = 2;
  std::unique_ptr<CpController> next(
      QenSasHwrCpController::create(&second, makeCommand(TOKEN_SHOW, 12, 1)));
  EXPECT_EQ(0, next->process());
  EXPECT_TRUE(altTerminology);
  EXPECT_STREQ("VD", currentResource->strVdObj);
}

// With a non-zero oemStatus the fake leaves the output untouched, so code 3 never reaches the
// caller. The command must still succeed, since a failed query is not a gate.
TEST_F(CpControllers, FailedOemQueryKeepsTheDefaultWords) {
  FakeController raid(0, 7);
  model.adapterData->oem = 3;
  model.adapterData->oemStatus = 5;
  std::unique_ptr<CpController> cp(
      QenSasHwrCpController::create(&raid, makeCommand(TOKEN_SHOW, 12, 0)));
  EXPECT_EQ(0, cp->process());
  EXPECT_FALSE(altTerminology);
  EXPECT_STREQ("VD", currentResource->strVdObj);
}

TEST_F(CpControllers, SecondRunRepeatsTheChecksButNotTheLookup) {
  FakeController raid(0, 7);
  std::unique_ptr<CpController> cp(
      QenSasHwrCpController::create(&raid, makeCommand(TOKEN_SHOW, 12, 0)));
  EXPECT_EQ(0, cp->process());
  EXPECT_EQ(0, cp->process());
  // Each process() call goes through the gate again: two runs give two initialize calls, two
  // controller information requests and two processor runs.
  EXPECT_EQ(2, model.initializeCalls);
  EXPECT_EQ(2, raid.firmware.count(kCtrlInfo));
  EXPECT_EQ(2, RecordingRootCp::runs());
}

// raid is a local declared outside the inner block, so it must survive the deletion of the first
// command-layer controller. The final count of 2 is one information request from each of the two.
TEST_F(CpControllers, DeletingKeepsTheDeviceController) {
  FakeController raid(0, 7);
  {
    std::unique_ptr<CpController> cp(
        QenSasHwrCpController::create(&raid, makeCommand(TOKEN_SHOW, 12, 0)));
    EXPECT_EQ(0, cp->process());
  }
  // The controller still answers after its command-layer controller (with the command and
  // the processor) is gone.
  std::unique_ptr<CpController> again(
      QenSasHwrCpController::create(&raid, makeCommand(TOKEN_SHOW, 12, 0)));
  EXPECT_EQ(0, again->process());
  EXPECT_EQ(2, raid.firmware.count(kCtrlInfo));
}

// A parsed object of the front end that is no command object, as the legacy version query's.
class PlainParsedObject : public ParsedObject {
 public:
  // The 3 is the controller number that getCommandCtrlId() must return later, although
  // getCommand() gives null for this object.
  PlainParsedObject() : ParsedObject(TOKEN_SHOW, 3) {}
  ParsedObject *create() const override { return nullptr; }
};

TEST_F(CpControllers, ParsedObjectsOfOtherClassesReachTheProcessor) {
  // RecordingRootCp answers 77 for a null command: the object must arrive as a command.
  CpController cp(nullptr, new PlainParsedObject());
  EXPECT_EQ(0, cp.process());
  EXPECT_EQ(nullptr, cp.getCommand());
  EXPECT_EQ(3, cp.getCommandCtrlId());
  EXPECT_EQ(1, RecordingRootCp::runs());
}

}  // namespace

}  // namespace cp_controller_test
