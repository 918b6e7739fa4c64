#include "tests/dispatch/dispatch_test_support.h"

#include <new>

#include "access/controller_mgmt.h"
#include "cli/parser_context.h"
#include "core/ct_print.h"
#include "core/json_writer.h"
#include "core/output_mode.h"
#include "core/text_sink.h"
#include "dispatch/cp_registration.h"
#include "dispatch/cp_registry.h"
#include "dispatch/processor_sets.h"
#include "dispatch/root_cp.h"

namespace dispatch_test {

FakeModel *&installedModel() {
  static FakeModel *model = nullptr;
  return model;
}

RaidManager *createFakeManager(Controller *controller) {
  if (installedModel() == nullptr) return nullptr;
  if (installedModel()->onManagerMade) installedModel()->onManagerMade(controller);
  return new (std::nothrow) FakeRaidManager(controller, installedModel());
}

CmdObject *makeCommand(uint16_t token, uint16_t cpid, uint8_t ctrlId,
                       const std::vector<Option> &options) {
  CmdObject *command = new CmdObject();
  command->setTokenId(token);
  command->setSubTokenId(cpid);
  command->setCtrlId(ctrlId);
  command->setNewSyntax(1);
  for (const Option &option : options) command->addOption(option.key, option.value);
  return command;
}

CommandProcessor *ScriptedCp::create(uint16_t kind) {
  for (uint16_t accepted : kinds()) {
    if (accepted == kind) {
      ++created();
      return new (std::nothrow) ScriptedCp();
    }
  }
  return nullptr;
}

ArrayList<unsigned short> *ScriptedCp::getSubTokenIdList() {
  ArrayList<unsigned short> *list = new ArrayList<unsigned short>(4);
  for (uint16_t id : ids()) list->add(id);
  return list;
}

std::vector<uint16_t> &ScriptedCp::ids() {
  static std::vector<uint16_t> list;
  return list;
}

std::vector<uint16_t> &ScriptedCp::kinds() {
  static std::vector<uint16_t> list;
  return list;
}

std::function<int32_t(CpController *, CmdObject *)> &ScriptedCp::body() {
  static std::function<int32_t(CpController *, CmdObject *)> run;
  return run;
}

int &ScriptedCp::created() {
  static int count = 0;
  return count;
}

int &ScriptedCp::destroyed() {
  static int count = 0;
  return count;
}

namespace {

void resetEverything() {
  resetDispatchState();
  CpRegistry::getInstance()->reset();
  CpSubRegistry::getInstance()->reset();
  resetProcessorSets();
  RaidManager::deleteInstances();
  RaidManager::setCreator(nullptr);
  ExtEnclList::overrideInstance(nullptr);
  installedModel() = nullptr;
  ScriptedCp::ids().clear();
  ScriptedCp::kinds().clear();
  ScriptedCp::body() = nullptr;
  ScriptedCp::created() = 0;
  ScriptedCp::destroyed() = 0;
  resetDocumentOutput();
  resetTextSink();
  OsCtPrint::getInstance()->reset();
  DriveFull = 0;
  OutputFileOpenFailed = 0;
  NewSyntaxMode = 0;
}

}  // namespace

void DispatchTest::SetUp() {
  resetEverything();
  NewSyntaxMode = 1;
  setOutputMode(OUTPUT_MODE_JSON);
  CtPrint::getInstance()->setMode(CTPRINT_CONSOLE);
}

void DispatchTest::TearDown() {
  resetEverything();
  setOutputMode(OUTPUT_MODE_TEXT);
}

void DispatchTest::useModel(FakeModel *model) {
  installedModel() = model;
  RaidManager::setCreator(&createFakeManager);
}

std::string DispatchTest::captured(const std::function<void()> &call) {
  fflush(stdout);
  testing::internal::CaptureStdout();
  call();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

}  // namespace dispatch_test
