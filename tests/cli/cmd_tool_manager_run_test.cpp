#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "cli/cmd_tool_manager.h"
#include "cli/parsed_command.h"
#include "cli/parser_factory.h"
#include "cli/scanner.h"
#include "core/command_flags.h"
#include "core/ct_print.h"
#include "core/json_writer.h"
#include "core/run_status.h"
#include "core/text_sink.h"
#include "tests/support/case_name.h"
#include "tests/support/command_state.h"
#include "tests/support/emulated_machine.h"

namespace cmd_tool_manager_run_test {

namespace {

const uint32_t kFailure = 0xFFFFFFFFu;

// One command run on a fresh front end, in the machine's folder (output files land there).
class ProcessCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    oldDir = cwd;
    ASSERT_EQ(0, chdir(machine.folder().c_str()));
    resetAll();
  }
  void TearDown() override {
    resetAll();
    EXPECT_EQ(0, chdir(oldDir.c_str()));
  }
  static void resetAll() { test_support::resetCommandState(); }
  uint32_t run(const std::string &command) {
    testing::internal::CaptureStdout();
    uint32_t status = CmdToolManager::getInstance()->processCommand(command, nullptr);
    fflush(stdout);
    printed = testing::internal::GetCapturedStdout();
    return status;
  }
  bool newSyntax() { return CmdToolManager::getInstance()->isNewSyntaxCommand(); }

  test_support::EmulatedMachine machine;
  std::string oldDir;
  std::string printed;
};

struct StatusCase {
  const char *command;  // as the normaliser leaves it
  uint32_t status;
  bool newSyntax;
  const char *printedPart;
};

class ProcessCommandStatusTest : public ProcessCommandTest,
                                 public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ProcessCommandStatusTest, EndsWithTheStatusOfItsRoad) {
  const StatusCase &c = GetParam();
  EXPECT_EQ(c.status, run(c.command)) << c.command;
  EXPECT_EQ(c.newSyntax, newSyntax()) << c.command;
  EXPECT_NE(std::string::npos, printed.find(c.printedPart)) << c.command << "\n" << printed;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ProcessCommandStatusTest,
    ::testing::Values(
        StatusCase{"-v ", 0, false, "      KorbCli Controller Management Utility Ver "},
        StatusCase{"-AdpAllInfo -aALL ", kFailure, false,
                   "Description = Deprecated command. Please use the new syntax."},
        StatusCase{"help legacy ", kFailure, false, "Deprecated command."},
        // Every controller named is absent: nothing runs and the command fails.
        StatusCase{"/ c 251 show ", kFailure, true, "Description = Controller 251 not found \n"},
        StatusCase{"/ c 251 show J", kFailure, true, "\"Controller\" : 251,"},
        // A text no grammar accepts runs the help command, and is still refused.
        StatusCase{"/ c 251 frobnicate ", kFailure, false, "syntax error"},
        StatusCase{"/ c 0/ v 256 show ", kFailure, false, "Invalid object range or count"},
        // The help asked for is no refusal.
        StatusCase{"pleh ? ", 0, true, "List of commands:"}),
    [](const ::testing::TestParamInfo<StatusCase> &info) {
      return test_support::caseName(info.index, info.param.command);
    });

TEST_F(ProcessCommandTest, AbsentControllerNumbersAreReportedAsTyped) {
  run("/ c 251 show ");
  EXPECT_NE(std::string::npos, printed.find("Controller = 251\n")) << printed;
  EXPECT_EQ(0, AllControllers);
}

TEST_F(ProcessCommandTest, HelpIsNotFannedOutOverControllers) {
  run("/ c 251 frobnicate ");
  // The refused text's controller value is gone: no "not found" block for it.
  EXPECT_EQ(std::string::npos, printed.find("Controller 251 not found")) << printed;
}

TEST_F(ProcessCommandTest, CommandWordsAndOptionsSetTheProcessFlags) {
  run("/ c 0 set rebuildrate=30 ");
  EXPECT_EQ(1, SetGetCommand);
  EXPECT_EQ(0, DownloadCommand);
  resetAll();
  run("/ call show ");
  EXPECT_EQ(1, AllControllers);
  resetAll();
  run("/ c 0 show vxonly ");
  EXPECT_EQ(1, VxOnlyRequested);
}

TEST_F(ProcessCommandTest, LogFileSendsTheOutputToTheFile) {
  run("/ c 251 show logfile=out.txt ");
  EXPECT_EQ(1, outputToFile);
  EXPECT_EQ("out.txt", outputFileName);
  EXPECT_EQ("out.txt", CtPrint::getInstance()->getFileName());
  EXPECT_EQ(CTPRINT_FILE, CtPrint::getInstance()->getMode());
}

TEST_F(ProcessCommandTest, OutputOptionsOfTheCommandReachTheWriters) {
  run("/ c 251 show page=30 ");
  EXPECT_EQ(30u, pageLength);
  resetAll();
  run("/ c 251 show J");
  EXPECT_EQ(static_cast<uint32_t>(OUTPUT_MODE_JSON), OutputMode);
}

// The runner's view of a run: how many commands it was handed.
uint16_t g_handedCommands = 0;

int32_t countingRunner(ArrayList<ParsedObject *> *commands) {
  g_handedCommands = commands->getCount();
  for (uint16_t i = 0; i < commands->getCount(); ++i) delete commands->get(i);
  delete commands;
  return 7;
}

// Command dispatch installs the runner before main runs: the manager hands it one command per
// named controller and ends with its status; with none installed the run fails (and frees its
// commands). The manager's printer of a run's own failures is installed alike.
TEST_F(ProcessCommandTest, ParsedCommandsGoToTheInstalledRunner) {
  const CommandRunner dispatchRunner = setCommandRunner(&countingRunner);
  ASSERT_NE(nullptr, dispatchRunner);
  g_handedCommands = 0;
  const uint32_t counted = run("/ c 0,1 show ");
  setCommandRunner(nullptr);
  const uint32_t unrun = run("/ c 0 show ");
  setCommandRunner(dispatchRunner);
  EXPECT_EQ(7u, counted);
  EXPECT_EQ(2u, g_handedCommands);
  EXPECT_EQ(kFailure, unrun);
  const RunStatusPrinter managerPrinter = setRunStatusPrinter(nullptr);
  setRunStatusPrinter(managerPrinter);
  EXPECT_NE(nullptr, managerPrinter);
}

}  // namespace

}  // namespace cmd_tool_manager_run_test
