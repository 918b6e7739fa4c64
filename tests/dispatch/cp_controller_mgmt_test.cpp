// The controller manager end to end below the front end: parsed commands built in code run on
// an emulated machine, with a RAID model that answers from plain records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/controller_mgmt.h"
#include "cli/command_flags.h"
#include "cli/parser_context.h"
#include "cli/token_ids.h"
#include "core/dispatch_output.h"
#include "core/output_mode.h"
#include "core/run_flags.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_controller_mgmt.h"
#include "dispatch/cp_registration.h"
#include "dispatch/root_cp.h"
#include "tests/dispatch/dispatch_test_support.h"
#include "tests/support/emulated_machine.h"

namespace cp_controller_mgmt_test {

using namespace dispatch_test;
using Json = nlohmann::json;
using test_support::EmulatedMachine;

namespace {

const uint16_t kCpid = TOKEN_CPID_CTRL_INFO;

// A root processor for the help words, as the version processor registers itself.
class HelpWordCp : public CommandProcessor {
 public:
  // The manager creates the processors itself through create(), so a test has no instance to ask.
  // The count is therefore static, and SetUp() has to zero it.
  static int &runs() {
    static int count = 0;
    return count;
  }
  static bool &sawController() {
    static bool saw = false;
    return saw;
  }
  static CommandProcessor *create(uint16_t) { return new HelpWordCp(); }
  static ArrayList<unsigned short> *getTokenIdList() {
    static const uint16_t kWords[] = {1, TOKEN_HELP, TOKEN_HELP_SHT, TOKEN_Q_MARK};
    return makeIdList(kWords, 4);
  }
  int32_t process(CpController *controller, CmdObject *) override {
    ++runs();
    // Each run overwrites this, so after several runs it tells about the last one only.
    sawController() = controller->getController() != nullptr;
    return 0;
  }
};

// A root processor under TOKEN_RESET whose first run reports itself unfinished.
class TwoPassCp : public CommandProcessor {
 public:
  static int &runs() {
    static int count = 0;
    return count;
  }
  static CommandProcessor *create(uint16_t) { return new TwoPassCp(); }
  static ArrayList<unsigned short> *getTokenIdList() {
    static const uint16_t kWords[] = {TOKEN_RESET};
    return makeIdList(kWords, 1);
  }
  int32_t process(CpController *, CmdObject *) override {
    ++runs();
    return 0;
  }
  // process() raises the count first, so the answer is false after run one and true after run two.
  // This holds only while the count starts at 0 for the test.
  bool isComplete() override { return runs() >= 2; }
};

class ControllerManager : public DispatchTest {
 protected:
  // The base fixture goes first; the counters, managers, model and scripted processor are then set
  // on top of it. The registration object at the end lives just for its own braces, but the
  // registration it makes stays in force.
  void SetUp() override {
    DispatchTest::SetUp();
    HelpWordCp::runs() = 0;
    TwoPassCp::runs() = 0;
    CpControllerMgmt::getInstance();
    resetControllerMgmts();
    registerControllerMgmts();
    useModel(&model);
    ScriptedCp::ids() = {kCpid};
    ScriptedCp::kinds() = {7};
    // The scripted body stands in for a real command. It captures the fixture, so it may run only
    // while the test object exists.
    ScriptedCp::body() = [this](CpController *cp, CmdObject *) {
      // 255 records a run without a controller; otherwise the number of the current controller is
      // kept, in the order of the runs.
      ranOn.push_back(cp->getController() != nullptr ? currentCtrlIndex : 255);
      // A result listed for this controller wins; numbers past the end of the list fall back to
      // processorResult.
      if (currentCtrlIndex < resultByController.size()) return resultByController[currentCtrlIndex];
      return processorResult;
    };
    { CpSubRegistration<ScriptedCp> r; }
  }
  // Managers are registered anew after the reset, so whatever runs next does not start with none.
  // The base fixture is taken down last, the reverse of SetUp().
  void TearDown() override {
    resetControllerMgmts();
    registerControllerMgmts();
    DispatchTest::TearDown();
  }

  // Runs the commands; the run status comes back in *status.
  std::string execute(std::vector<CmdObject *> commands, int32_t *status) {
    // The list is allocated on the heap and handed to execute(); nothing here deletes it or
    // touches it afterwards.
    ArrayList<ParsedObject *> *list = new ArrayList<ParsedObject *>(4);
    for (CmdObject *command : commands) list->add(command);
    return captured([&] { *status = CpControllerMgmt::getInstance()->execute(list); });
  }

  // The "Command Status" blocks of one JSON run, without the version and OS members.
  static Json blocks(const std::string &printed) {
    // Output that holds no document gives an empty array, so callers check the size before they
    // index a block.
    Json result = Json::array();
    size_t start = 0;
    // One document per command: each begins with {"Controllers".
    while ((start = printed.find("{\n\"Controllers\"", start)) != std::string::npos) {
      // The closing brackets at the start of a line mark the end of the document. The mark is five
      // characters long, hence end + 5 in the cut below.
      size_t end = printed.find("\n]\n}\n", start);
      Json document = Json::parse(printed.substr(start, end + 5 - start));
      for (Json &entry : document["Controllers"]) {
        Json block = entry["Command Status"];
        // These two members are removed so that the expected blocks need not name a version or a
        // host system.
        block.erase("CLI Version");
        block.erase("Operating system");
        result.push_back(block);
      }
      // The search resumes at the closing mark, which cannot match an opening, so a document is
      // not read twice.
      start = end;
    }
    return result;
  }

  FakeModel model;
  std::vector<uint8_t> ranOn;
  int32_t processorResult = 0;
  std::vector<int32_t> resultByController;  // by controller number, before processorResult
};

TEST_F(ControllerManager, AllControllersMakeOneJsonDocument) {
  EmulatedMachine machine("two_controllers.json");
  int32_t status = -5;
  const std::string printed = execute({makeCommand(TOKEN_SHOW, kCpid, kCtrlNumberAll)}, &status);
  EXPECT_EQ(0, status);
  // The whole output is one JSON document (and the run's closing line feed).
  const Json document = Json::parse(printed);
  // Parsing the whole text, rather than using blocks(), is what would expose a second document:
  // trailing content makes the parse fail.
  ASSERT_EQ(2u, document["Controllers"].size()) << printed;
  EXPECT_EQ(0, document["Controllers"][0]["Command Status"]["Controller"]);
  EXPECT_EQ(1, document["Controllers"][1]["Command Status"]["Controller"]);
  EXPECT_EQ((std::vector<uint8_t>{0, 1}), ranOn);
}

TEST_F(ControllerManager, ControllerChecksOnTheModelOfTheEmulatedController) {
  EmulatedMachine machine("default_machine.json");
  RaidManager::setMaker(nullptr);  // the model's own snapshot manager
  int32_t status = -5;
  const std::string printed = execute({makeCommand(TOKEN_SHOW, kCpid, 0)}, &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ((std::vector<uint8_t>{0}), ranOn);
  EXPECT_EQ(Json::parse(R"([{"Controller": 0, "Status": "Success", "Description": "None"}])"),
            blocks(printed));
}

TEST_F(ControllerManager, AbsentControllerNumber) {
  EmulatedMachine machine("default_machine.json");
  int32_t status = -5;
  const Json shown = blocks(execute({makeCommand(TOKEN_SHOW, kCpid, 7)}, &status));
  EXPECT_EQ(-1, status);  // the command ran nowhere: a failure, not a success
  EXPECT_EQ(Json::parse(R"([{"Controller": 7, "Status": "Failure",
                             "Description": "Controller 7 not found"}])"),
            shown);
  EXPECT_TRUE(ranOn.empty());
}

TEST_F(ControllerManager, UnservedOemCodeIsNotNumbered) {
  EmulatedMachine machine("two_controllers.json");
  // With its OEM code changed, the first controller is passed over and takes no number. The
  // remaining one becomes 0, so the command for 1 finds nothing, although the machine holds two
  // controllers.
  machine.edit([](Json &m) { m["ports"][1]["controller"]["oem"] = 1; });
  int32_t status = -5;
  const Json shown = blocks(execute(
      {makeCommand(TOKEN_SHOW, kCpid, 0), makeCommand(TOKEN_SHOW, kCpid, 1)}, &status));
  EXPECT_EQ(-1, status);  // one of the two found no controller
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ("Success", shown[0]["Status"]);  // the controller on port 3 is number 0
  EXPECT_EQ("Controller 1 not found", shown[1]["Description"]);
  EXPECT_EQ((std::vector<uint8_t>{0}), ranOn);
  EXPECT_FALSE(altTerminology);
}

TEST_F(ControllerManager, DroppedOemThreeControllerSetsTheAlternateTerms) {
  EmulatedMachine machine("two_controllers.json");
  machine.edit([](Json &m) { m["ports"][2]["controller"]["oem"] = 3; });
  int32_t status = -5;
  const Json shown = blocks(execute({makeCommand(TOKEN_SHOW, kCpid, kCtrlNumberAll)}, &status));
  // A controller dropped for its OEM code is not a failure: one block is shown and the run still
  // succeeds.
  EXPECT_EQ(0, status);
  EXPECT_EQ(1u, shown.size());
  EXPECT_TRUE(altTerminology);
}

// The alternate terminology is the run's: an OEM-3 controller sets it for a command that names
// one controller whether its port comes before or after that controller's.
TEST_F(ControllerManager, AnOemThreeControllerSetsTheTermsWhateverItsPort) {
  // The values index the machine's port array and pick the first or the second controller. Either
  // way the other one is left as number 0, which the command names.
  for (const size_t port : {size_t{1}, size_t{2}}) {
    SCOPED_TRACE(port);
    // The fixture is cycled by hand so that the second pass starts from fresh managers and not
    // from those of the first.
    TearDown();
    SetUp();
    EmulatedMachine machine("two_controllers.json");
    machine.edit([&](Json &m) { m["ports"][port]["controller"]["oem"] = 3; });
    int32_t status = -5;
    const Json shown = blocks(execute({makeCommand(TOKEN_SHOW, kCpid, 0)}, &status));
    EXPECT_EQ(0, status);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Success", shown[0]["Status"]);
    EXPECT_TRUE(altTerminology);
  }
}

TEST_F(ControllerManager, BusyControllerEndsTheRun) {
  for (uint8_t number : {uint8_t(0), kCtrlNumberAll}) {
    EmulatedMachine machine("default_machine.json");
    // This opcode is the OEM query sent while controllers are numbered, so the busy reply arrives
    // before any processor is chosen.
    machine.addFault({{"port", 1}, {"opcode", 0x010E8481}, {"action", "busy"}});
    int32_t status = -5;
    const Json shown = blocks(execute({makeCommand(TOKEN_SHOW, kCpid, number),
                                       makeCommand(TOKEN_SHOW, kCpid, 0)},
                                      &status));
    EXPECT_EQ(-1, status);
    // Two commands give a single block: the second is not tried once a controller is busy. The
    // block names no controller, even when the command asked for number 0.
    EXPECT_EQ(Json::parse(R"([{"Status": "Failure",
        "Description": "At least one controller is busy, try after sometime"}])"),
              shown);
    EXPECT_TRUE(ranOn.empty());
    EXPECT_TRUE(controllerBusy);
    // Both passes share one fixture, so a flag left set would let the second pass's check succeed
    // without the run setting it.
    controllerBusy = false;
  }
}

TEST_F(ControllerManager, NoProcessorForTheKind) {
  EmulatedMachine machine("default_machine.json");
  int32_t status = -5;
  const Json shown =
      blocks(execute({makeCommand(TOKEN_SHOW, TOKEN_CPID_CTRL_BBUMFG, 0)}, &status));
  // A missing processor ends in 255, the same run status a negative processor result gives,
  // whereas a controller that is not found gives -1.
  EXPECT_EQ(255, status);
  EXPECT_EQ(Json::parse(R"([{"Controller": 0, "Status": "Failure",
                             "Description": "Un-supported command"}])"),
            shown);
}

TEST_F(ControllerManager, ProcessorResultIsTheRunStatus) {
  // Zero and positive results pass through unchanged, while negative ones become 255: 3 stays 3,
  // and -1 and -9 both end as 255.
  struct {
    int32_t processor;
    int32_t run;
  } cases[] = {{0, 0}, {3, 3}, {-1, 255}, {-9, 255}};
  for (const auto &c : cases) {
    EmulatedMachine machine("default_machine.json");
    processorResult = c.processor;
    int32_t status = -5;
    execute({makeCommand(TOKEN_SHOW, kCpid, 0)}, &status);
    EXPECT_EQ(c.run, status) << c.processor;
  }
}

// Several selected controllers: the first failure is the run's, whichever came last, and in
// both forms of selection (all controllers; a list of numbers, one command each).
TEST_F(ControllerManager, AnyFailedControllerFailsTheRun) {
  // Results are listed by controller number. {3, 5} gives 3 because a later failure does not
  // replace an earlier one, and {0, -9} gives 255 because the success before it does not hide the
  // failure.
  const struct {
    std::vector<int32_t> results;
    int32_t run;
  } cases[] = {
      {{0, 0}, 0}, {{3, 0}, 3}, {{0, 3}, 3}, {{3, 5}, 3}, {{-1, 0}, 255}, {{0, -9}, 255},
  };
  for (const auto &c : cases) {
    for (const bool all : {true, false}) {
      EmulatedMachine machine("two_controllers.json");
      // The fixture lasts through all passes, so the command flags are cleared by hand to keep one
      // pass from affecting the next.
      resetCommandFlags();
      resultByController = c.results;
      int32_t status = -5;
      std::vector<CmdObject *> commands;
      if (all) {
        commands = {makeCommand(TOKEN_SHOW, kCpid, kCtrlNumberAll)};
      } else {
        // A list of numbers becomes one command for each controller, so here the status has to be
        // carried across commands, not just across the controllers of one command.
        commands = {makeCommand(TOKEN_SHOW, kCpid, 0), makeCommand(TOKEN_SHOW, kCpid, 1)};
      }
      const std::string printed = execute(commands, &status);
      EXPECT_EQ(c.run, status) << c.results[0] << "," << c.results[1] << (all ? " all" : " list")
                               << "\n" << printed;
    }
  }
}

TEST_F(ControllerManager, FailedControllerChecksAreReportedPerController) {
  EmulatedMachine machine("two_controllers.json");
  // Once discovered, controller 0 (port 1) no longer answers its controller information.
  bool first = true;
  // The hook runs when a RAID manager is made, which is after numbering. Adding the fault any
  // earlier would keep the controller from being discovered, and it could not fail its checks as
  // number 0.
  model.onManagerMade = [&](Controller *) {
    if (first) machine.addFault({{"port", 1}, {"opcode", 0x01010000}, {"action", "status"},
                                 {"status", 3}});
    // The fault is added once, at the first manager made; without this the second controller's
    // manager would add it again.
    first = false;
  };
  int32_t status = -5;
  const std::string printed = execute({makeCommand(TOKEN_SHOW, kCpid, kCtrlNumberAll)}, &status);
  const Json shown = blocks(printed);
  ASSERT_EQ(2u, shown.size()) << printed;
  EXPECT_EQ("At least one controller is busy, try after sometime", shown[0]["Description"]);
  // The busy block carries no controller number, so only its place in the list ties it to
  // controller 0.
  EXPECT_FALSE(shown[0].contains("Controller"));
  EXPECT_EQ("Success", shown[1]["Status"]);
  EXPECT_EQ(250, status);  // the busy controller's failure is the run's
  // Controller 0 failed its checks, so its processor never ran, yet the run went on to controller
  // 1.
  EXPECT_EQ((std::vector<uint8_t>{1}), ranOn);

  // Without a RAID model the controller's configuration data is incomplete (port 1, still
  // silent, is not discovered again: port 3 is now controller 0).
  RaidManager::setMaker(&makeNoManager);
  // The first run ended in failure; its flags are cleared so that this second run is judged by
  // itself.
  resetCommandFlags();
  const Json incomplete = blocks(execute({makeCommand(TOKEN_SHOW, kCpid, 0)}, &status));
  EXPECT_EQ(-1, status);
  ASSERT_EQ(1u, incomplete.size());
  EXPECT_EQ("Incomplete configuration data received", incomplete[0]["Description"]);
  EXPECT_EQ(0, incomplete[0]["Controller"]);
}

TEST_F(ControllerManager, NumberingGoesOnWhereItStopped) {
  EmulatedMachine machine("two_controllers.json");
  // Answers of the OEM query of the first controller, counted down as they are used.
  machine.addFault({{"port", 1}, {"opcode", 0x010E8481}, {"action", "reply"}, {"status", 0},
                    {"data", "02"}, {"count", 5}});
  int32_t status = -5;
  // Number 0 stops the numbering at the first controller. Number 2 takes it further, past the
  // second controller, and runs out of ports.
  const Json shown = blocks(execute(
      {makeCommand(TOKEN_SHOW, kCpid, 0), makeCommand(TOKEN_SHOW, kCpid, 2)}, &status));
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ("Controller 2 not found", shown[1]["Description"]);
  // Five answers were laid in and one was used, leaving 4. Starting over for the second command
  // would ask port 1 again and leave 3.
  EXPECT_EQ(4, machine.state()["faults"][0]["count"]);  // controller 0 was asked once
}

TEST_F(ControllerManager, MachineWithoutControllers) {
  EmulatedMachine machine;
  // The only port has a storage driver but no controller behind it, so discovery has something to
  // look at and still finds nothing.
  machine.setState({{"ports", Json::array({{{"port", 0}, {"driver", "storahci"}}})}});
  { CpRegistration<HelpWordCp> r; }
  int32_t status = -5;
  // The help words run without a controller; they print no result document of their own.
  execute({makeCommand(TOKEN_HELP, 1, 0), makeCommand(TOKEN_Q_MARK, 1, kCtrlNumberAll)}, &status);
  // Both words reach the processor, one given controller number 0 and the other all controllers,
  // though neither could be satisfied on this machine.
  EXPECT_EQ(2, HelpWordCp::runs());
  EXPECT_FALSE(HelpWordCp::sawController());
  EXPECT_EQ(0, status);
  // Other words find no controller.
  EXPECT_EQ(Json::parse(R"([{"Status": "Failure", "Description": "No Controller found"}])"),
            blocks(execute({makeCommand(TOKEN_SHOW, kCpid, kCtrlNumberAll)}, &status)));
  EXPECT_EQ(-1, status);
  resetCommandFlags();
  // A command for a given number names that number in its failure, while the one for all
  // controllers above reports that none was found and leaves the member out.
  EXPECT_EQ(Json::parse(R"([{"Controller": 0, "Status": "Failure",
                             "Description": "Controller 0 not found"}])"),
            blocks(execute({makeCommand(TOKEN_SHOW, kCpid, 0)}, &status)));
  EXPECT_EQ(-1, status);
}

TEST_F(ControllerManager, CommandWithoutControllerNeedsNoDiscovery) {
  EmulatedMachine machine("default_machine.json");
  // The processor is already registered; changing its kinds now is enough for it to be picked for
  // a command without a controller.
  ScriptedCp::kinds() = {0};
  int32_t status = -5;
  const Json shown = blocks(execute({makeCommand(TOKEN_SHOW, kCpid, kCtrlNumberNone)}, &status));
  EXPECT_EQ(0, status);
  // 255 is what the scripted body records when its wrapper holds no controller.
  EXPECT_EQ((std::vector<uint8_t>{255}), ranOn);
  ASSERT_EQ(1u, shown.size());
  EXPECT_FALSE(shown[0].contains("Controller"));
}

TEST_F(ControllerManager, UnfinishedProcessorRunsAgain) {
  EmulatedMachine machine("default_machine.json");
  { CpRegistration<TwoPassCp> r; }
  int32_t status = -5;
  // TOKEN_RESET is the word TwoPassCp registers under, so this command goes to it and not to the
  // scripted processor.
  execute({makeCommand(TOKEN_RESET, kCpid, 0)}, &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(2, TwoPassCp::runs());
  // One command leads to two initializations of the model, so a processor that asks for another
  // run must expect the controller checks to be repeated before it.
  EXPECT_EQ(2, model.initializeCalls);  // the controller checks run again with it
}

TEST_F(ControllerManager, LegacyModeFailures) {
  EmulatedMachine machine("default_machine.json");
  // Both settings matter: with the new syntax off and text output chosen, failures come out as
  // plain lines instead of a JSON document.
  NewSyntaxMode = 0;
  setOutputMode(OUTPUT_MODE_TEXT);
  int32_t status = 0;
  // The absent number 5 comes first on purpose: the valid command for 0 behind it would run if the
  // loop went on.
  const std::string printed = execute({makeCommand(TOKEN_SHOW, kCpid, 5),
                                       makeCommand(TOKEN_SHOW, kCpid, 0)},
                                      &status);
  EXPECT_EQ(-1, status);
  EXPECT_EQ("User specified controller is not present.\nFailed to get CpController object.\n",
            printed);
  EXPECT_TRUE(ranOn.empty());  // the loop ends at the first failure
}

TEST_F(ControllerManager, EmptyListRunsNothing) {
  EmulatedMachine machine("default_machine.json");
  int32_t status = -5;
  EXPECT_EQ("", execute({}, &status));
  // The status began at -5, so execute() reports success even when it is given nothing to do.
  EXPECT_EQ(0, status);
}

TEST_F(ControllerManager, PrintCtrlStatus) {
  // A status of -1 is shown as error code 1001, while 12 is shown unchanged and 0 has no code at
  // all. An empty text becomes "None", and the number for all controllers drops the "Controller"
  // member.
  struct {
    int32_t status;
    const char *text;
    uint8_t number;
    const char *expected;
  } cases[] = {
      {-1, "Un-supported command", 0,
       R"({"Controller": 0, "Status": "Failure", "ErrCd": 1001,
           "Description": "Un-supported command"})"},
      {12, "", 3, R"({"Controller": 3, "Status": "Failure", "ErrCd": 12, "Description": "None"})"},
      {0, "", kCtrlNumberAll, R"({"Status": "Success", "Description": "None"})"},
  };
  for (const auto &c : cases) {
    // Set again for each case, so that every call prints a complete document that can be parsed
    // alone.
    setDocumentCounts(1);
    const std::string printed = captured(
        [&] { CpControllerMgmt::getInstance()->printCtrlStatus(c.status, c.text, c.number); });
    // Nothing is erased before comparing, unlike in blocks(), so a direct call must print exactly
    // the expected members and no version or system entry.
    EXPECT_EQ(Json::parse(c.expected), Json::parse(printed)["Controllers"][0]["Command Status"]);
  }
}

}  // namespace

}  // namespace cp_controller_mgmt_test
