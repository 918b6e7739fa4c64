// One command line run in-process against a private emulated machine, as the program runs it:
// normalised, parsed, dispatched and printed. JSON output is parsed back for the checks.
// The fixture's members are compiled once, in tests/support/command_run.cpp.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cmd_tool_manager.h"
#include "cli/command_flags.h"
#include "cli/parsed_command.h"
#include "cli/parser_factory.h"
#include "cli/scanner.h"
#include "core/ct_print.h"
#include "core/json.h"
#include "core/json_writer.h"
#include "core/output_mode.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "core/text_sink.h"
#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"
#include "model/raid_manager.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"
#include "tests/support/command_state.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_mfc_oem.h"

namespace command_test {

// A result document as nlohmann JSON, "Legacy Message" members included (as an array of
// their texts under that name), to compare whole rows.
nlohmann::json toJson(const json::Object &object);

// An object's member names, in their order.
std::vector<std::string> keysOf(const nlohmann::ordered_json &object);

// Everything process-wide that one command leaves behind, back to its start.
using test_support::resetCommandState;

class CommandRun : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void resetAll() { resetCommandState(); }

  // The exit status; `printed` holds the standard output, `noted` the standard error.
  int run(const std::string &line);

  // The one controller's document of a JSON run.
  nlohmann::json runJson(const std::string &line, int *status = nullptr);

  // A processor run by itself on the controller of port 1, with the options given (key, value
  // text), as the command layer runs it once it has prepared the command: for what this build
  // serves no controller of (an OEM type other than 2). The JSON document printed, members in
  // the order printed; the processor's result in *result. rootToken is the command's first
  // word (0: none); alternateTerms runs it under the OEM terms.
  nlohmann::ordered_json runDirect(CommandProcessor &processor,
                                   const std::vector<std::pair<uint16_t, std::string>> &options,
                                   int32_t *result, uint16_t rootToken = 0,
                                   bool alternateTerms = false);

  // The one controller's document of a JSON run, members in the order printed.
  nlohmann::ordered_json runOrdered(const std::string &line, int *status = nullptr);
  // The same for a run that prints console lines too (a failed record's): under J they go to
  // standard error (`noted`), and standard output is the document alone.
  nlohmann::ordered_json runOrderedAfterConsole(const std::string &line, int *status);

  // Changes the RAID controller of the machine.
  void editController(const std::function<void(nlohmann::json &)> &change);
  // The machine of a fixture of tests/fixtures/, as its file stands (an "extends" merged).
  void useFixture(const std::string &name);
  // Applies a controller patch of tests/fixtures/ (as the end-to-end cases name them).
  void patch(const std::string &fixture) { test_support::patchRaidController(machine, fixture); }
  // The RAID controller reports `oem` to the command, while discovery, which keeps only the
  // controllers this build serves (OEM 2), is answered 2 once.
  void reportOem(uint8_t oem);
  // The state file's bytes.
  std::string stateText() { return test_support::fileText(machine.path()); }
  static nlohmann::json statusRows(const nlohmann::json &document);
  static size_t occurrences(const std::string &text, const std::string &what);

  test_support::EmulatedMachine machine;
  std::string oldDir;
  std::string printed;
  std::string noted;  // the console's notes under J, and the refusals of files
};

// A processor's creator serves the firmware-frame RAID controllers (kind 7) only, and its id
// list holds the one command-processor id.
template <class T>
void expectRaidProcessor(uint16_t cpid) {
  for (uint16_t kind : {0, 15, 10}) EXPECT_EQ(nullptr, T::create(kind)) << kind;
  CommandProcessor *made = T::create(7);
  EXPECT_NE(nullptr, dynamic_cast<T *>(made));
  delete made;
  ArrayList<unsigned short> *ids = T::getSubTokenIdList();
  ASSERT_NE(nullptr, ids);
  ASSERT_EQ(1, ids->getCount());
  EXPECT_EQ(cpid, ids->get(0));
  delete ids;
}

}  // namespace command_test
