/*
 * Runs commands inside the test process, in the emulated machine's folder, and hands back their
 * status, output and first controller's JSON document. `run` sends a line through the normal
 * command manager, and the JSON variants add the J option and parse what it printed. `runDirect`
 * skips the parser and calls one processor with hand-made options. Both reset the process-wide
 * state first, so runs in one test do not depend on each other. The remaining helpers prepare the
 * machine or pick values out of the results.
 */
#include "tests/commands/command_run.h"

#include <unistd.h>

#include <cstdio>

namespace command_test {

namespace {

// Turns the program's own JSON tree into an nlohmann value. Every `Visit` replaces `out`, so each
// member or element gets a visitor of its own and its result is copied into the parent.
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
      // This name can occur several times in one object, so its values are gathered in an array,
      // even when there is just one. With other repeated names the last value wins.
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

// The first controller's document of a JSON output; an empty object (and a failure) when the
// output is no JSON.
template <class Document>
Document firstController(const std::string &printed) {
  // With exceptions off, bad input gives a discarded value, which is reported as a test failure
  // together with the printed text. A parsed object without "Controllers" yields null, because
  // indexing a mutable document inserts what is absent.
  Document document = Document::parse(printed, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << printed;
  if (document.is_discarded()) return Document::object();
  return document["Controllers"][0];
}

} // namespace

// Takes the ordered type because plain `nlohmann::json` sorts its keys and would lose the order in
// which the command printed them.
std::vector<std::string> keysOf(const nlohmann::ordered_json &object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

nlohmann::json toJson(const json::Object &object) {
  ToJson visitor;
  visitor.Visit(object);
  return visitor.out;
}

// The old folder is remembered before the change, since `TearDown` must leave the machine's folder
// again. Files a command names by relative path therefore land in the private folder.
void CommandRun::SetUp() {
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  oldDir = cwd;
  ASSERT_EQ(0, chdir(machine.folder().c_str()));
  resetAll();
}

void CommandRun::TearDown() {
  resetAll();
  EXPECT_EQ(0, chdir(oldDir.c_str()));
}

int CommandRun::run(const std::string &line) {
  resetAll();
  std::string command;
  CmdToolManager::getInstance()->normalizeCommand(line.c_str(), command);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const uint32_t status = CmdToolManager::getInstance()->processCommand(command, nullptr);
  fflush(stdout);
  fflush(stderr);
  printed = testing::internal::GetCapturedStdout();
  noted = testing::internal::GetCapturedStderr();
  return statusByte(status);
}

nlohmann::json CommandRun::runJson(const std::string &line, int *status) {
  // "/c0 show" is run as "/c0 show J"; `status` may be null when the caller wants just the
  // document.
  const int exit = run(line + " J");
  if (status != nullptr) *status = exit;
  return firstController<nlohmann::json>(printed);
}

// Needs a non-null `result`, which receives the processor's own return value. A `rootToken` of 0
// leaves the command's token as constructed.
nlohmann::ordered_json CommandRun::runDirect(
    CommandProcessor &processor, const std::vector<std::pair<uint16_t, std::string>> &options,
    int32_t *result, uint16_t rootToken, bool alternateTerms) {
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
  // The manager was obtained for the local controller, so it is deleted before that controller
  // goes out of scope.
  RaidManager::deleteInstances();
  return firstController<nlohmann::ordered_json>(printed);
}

nlohmann::ordered_json CommandRun::runOrdered(const std::string &line, int *status) {
  const int exit = run(line + " J");
  if (status != nullptr) *status = exit;
  return firstController<nlohmann::ordered_json>(printed);
}

nlohmann::ordered_json CommandRun::runOrderedAfterConsole(const std::string &line, int *status) {
  *status = run(line + " J");
  return firstController<nlohmann::ordered_json>(printed);
}

void CommandRun::editController(const std::function<void(nlohmann::json &)> &change) {
  machine.edit([&change](nlohmann::json &m) { change(m["ports"][1]["controller"]); });
}

void CommandRun::useFixture(const std::string &name) {
  machine.writeFile(test_support::fileText(test_support::fixturePath(name)));
}

// Sets up two differing answers: the fault serves type 2 to one query, while the machine itself
// holds `oem` for the queries that reach it.
void CommandRun::reportOem(uint8_t oem) {
  editController([oem](nlohmann::json &c) { c["oem"] = oem; });
  VX_MFC_OEM served = {};
  served.oem_type = 2;
  nlohmann::json fault = test_support::replyFault(1, VX_DCMD_CTRL_OEM_GET, &served, sizeof served);
  fault["count"] = 1;
  machine.addFault(fault);
}

// A document without detailed rows gives an empty array, but "Command Status" itself must be
// present, as a const lookup cannot add it.
nlohmann::json CommandRun::statusRows(const nlohmann::json &document) {
  return document["Command Status"].value("Detailed Status", nlohmann::json::array());
}

// Overlapping matches count, because the search resumes one character further on: "aa" occurs
// twice in "aaa".
size_t CommandRun::occurrences(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

} // namespace command_test
