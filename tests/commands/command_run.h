// One command line run in-process against a private emulated machine, as the program runs it:
// normalised, parsed, dispatched and printed. JSON output is parsed back for the checks.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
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
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_mfc_oem.h"

namespace command_test {

// A result document as nlohmann JSON, "Legacy Message" members included (as an array of
// their texts under that name), to compare whole rows.
class ToJson : public json::ConstVisitor {
 public:
  nlohmann::json out;
  void Visit(const json::Null &) override { out = nullptr; }
  void Visit(const json::Boolean &v) override { out = v.Value(); }
  void Visit(const json::String &v) override { out = v.Value(); }
  void Visit(const json::UInt64 &v) override { out = v.Value(); }
  void Visit(const json::Long &v) override { out = v.Value(); }
  void Visit(const json::Object &v) override {
    nlohmann::json object = nlohmann::json::object();
    for (json::Object::const_iterator it = v.begin(); it != v.end(); ++it) {
      ToJson member;
      it->element.Accept(member);
      if (it->name == "Legacy Message") {
        object[it->name].push_back(member.out);
      } else {
        object[it->name] = member.out;
      }
    }
    out = object;
  }
  void Visit(const json::Array &v) override {
    nlohmann::json array = nlohmann::json::array();
    for (json::Array::const_iterator it = v.begin(); it != v.end(); ++it) {
      ToJson element;
      it->Accept(element);
      array.push_back(element.out);
    }
    out = array;
  }
};

inline nlohmann::json toJson(const json::Object &object) {
  ToJson visitor;
  visitor.Visit(object);
  return visitor.out;
}

// Everything process-wide that one command leaves behind, back to its start.
using test_support::resetCommandState;

class CommandRun : public ::testing::Test {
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
  static void resetAll() { resetCommandState(); }

  // The exit status; `printed` holds the output.
  int run(const std::string &line) {
    resetAll();
    std::string command;
    CmdToolManager::getInstance()->normalizeCommand(line.c_str(), command);
    testing::internal::CaptureStdout();
    const uint32_t status = CmdToolManager::getInstance()->processCommand(command, nullptr);
    fflush(stdout);
    printed = testing::internal::GetCapturedStdout();
    return statusByte(status);
  }

  // The one controller's document of a JSON run.
  nlohmann::json runJson(const std::string &line, int *status = nullptr) {
    const int exit = run(line + " J");
    if (status != nullptr) *status = exit;
    nlohmann::json document = nlohmann::json::parse(printed, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << printed;
    if (document.is_discarded()) return nlohmann::json::object();
    return document["Controllers"][0];
  }

  // A processor run by itself on the controller of port 1, with the options given (key, value
  // text), as the command layer runs it once it has prepared the command: for what this build
  // serves no controller of (an OEM type other than 2). The JSON document printed, members in
  // the order printed; the processor's result in *result. rootToken is the command's first
  // word (0: none); alternateTerms runs it under the OEM terms.
  nlohmann::ordered_json runDirect(CommandProcessor &processor,
                                   const std::vector<std::pair<uint16_t, std::string>> &options,
                                   int32_t *result, uint16_t rootToken = 0,
                                   bool alternateTerms = false) {
    resetAll();
    test_support::TestController controller;
    QenSasHwrCpController cp(controller.get(), nullptr);
    currentRaidManager = RaidManager::getInstance(controller.get());
    currentCpController = &cp;
    CmdObject command;
    if (rootToken != 0) command.setTokenId(rootToken);
    altTerminology = alternateTerms;
    for (const auto &option : options) command.addOption(option.first, option.second);
    setOutputMode(OUTPUT_MODE_JSON);
    CtPrint::getInstance()->setMode(CTPRINT_CONSOLE);
    testing::internal::CaptureStdout();
    *result = processor.process(&cp, &command);
    fflush(stdout);
    printed = testing::internal::GetCapturedStdout();
    setOutputMode(OUTPUT_MODE_TEXT);
    altTerminology = false;
    RaidManager::deleteInstances();
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(printed, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << printed;
    return document.is_discarded() ? nlohmann::ordered_json::object() : document["Controllers"][0];
  }

  // The one controller's document of a JSON run, members in the order printed.
  nlohmann::ordered_json runOrdered(const std::string &line, int *status = nullptr) {
    const int exit = run(line + " J");
    if (status != nullptr) *status = exit;
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(printed, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << printed;
    if (document.is_discarded()) return nlohmann::ordered_json::object();
    return document["Controllers"][0];
  }

  // Changes the RAID controller of the machine.
  void editController(const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&change](nlohmann::json &m) { change(m["ports"][1]["controller"]); });
  }
  // The machine of a fixture of tests/fixtures/, as its file stands (an "extends" merged).
  void useFixture(const std::string &name) {
    std::ifstream in(test_support::fixturePath(name));
    std::stringstream text;
    text << in.rdbuf();
    machine.writeFile(text.str());
  }
  // Applies a controller patch of tests/fixtures/ (as the end-to-end cases name them).
  void patch(const std::string &fixture) { test_support::patchRaidController(machine, fixture); }
  // The RAID controller reports `oem` to the command, while discovery, which keeps only the
  // controllers this build serves (OEM 2), is answered 2 once.
  void reportOem(uint8_t oem) {
    editController([oem](nlohmann::json &c) { c["oem"] = oem; });
    VX_MFC_OEM served = {};
    served.oem_type = 2;
    nlohmann::json fault =
        test_support::replyFault(1, VX_DCMD_CTRL_OEM_GET, &served, sizeof served);
    fault["count"] = 1;
    machine.addFault(fault);
  }
  // The state file's bytes.
  std::string stateText() {
    std::ifstream in(machine.path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static nlohmann::json statusRows(const nlohmann::json &document) {
    return document["Command Status"].value("Detailed Status", nlohmann::json::array());
  }
  static size_t occurrences(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  test_support::EmulatedMachine machine;
  std::string oldDir;
  std::string printed;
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
