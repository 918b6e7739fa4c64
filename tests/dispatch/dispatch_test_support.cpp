/*
 * Implements the fakes and the fixture behind the dispatch tests. A test fills a FakeModel with
 * drives, virtual drives and groups, and useModel installs it together with the maker that builds
 * a FakeRaidManager for a controller. The managers answer from that model and own none of its
 * elements. The installed model and ScriptedCp's settings are process-wide statics, so the fixture
 * clears them before and after each test, and the model must stay alive until TearDown has removed
 * the managers.
 */
#include "tests/dispatch/dispatch_test_support.h"

#include <new>

#include "access/controller_mgmt.h"
#include "cli/parser_context.h"
#include "core/command_flags.h"
#include "core/ct_print.h"
#include "core/json_writer.h"
#include "core/output_mode.h"
#include "core/text_sink.h"
#include "data/config/array_data_vki.h"
#include "dispatch/cp_registration.h"
#include "dispatch/cp_registry.h"
#include "dispatch/processor_sets.h"
#include "dispatch/root_cp.h"

namespace dispatch_test {

// Returns a reference to the pointer so that callers can assign through it. It does not own the
// model.
FakeModel *&installedModel() {
  static FakeModel *model = nullptr;
  return model;
}

FakeModel::FakeModel()
    : adapterData(new FakeAdapterData()),
      adapter(static_cast<Adapter *>(Adapter::create(adapterData, nullptr))) {}

// Containers go before the elements they refer to: groups, then arrays, then virtual drives and
// drives. adapterData is not deleted here because the adapter owns it; a second delete would free
// it twice.
FakeModel::~FakeModel() {
  for (DiskGroup *group : groups) delete group;
  for (Array *array : arrays) delete array;
  for (VirtualDisk *vd : vds) delete vd;
  for (PhysicalDevice *pd : drives) delete pd;
  delete adapter;
}

// drives and driveData must grow in step, because getPd(EnclSlotId *) uses the same index into
// both.
PhysicalDevice *FakeModel::addDrive(uint16_t deviceId, uint16_t encl, uint8_t slot) {
  FakePdData *data = new FakePdData(deviceId, encl, slot);
  driveData.push_back(data);
  drives.push_back(static_cast<PhysicalDevice *>(PhysicalDevice::create(data, nullptr)));
  return drives.back();
}

VirtualDisk *FakeModel::addVd(uint16_t target, bool epd) {
  vds.push_back(static_cast<VirtualDisk *>(VirtualDisk::create(new FakeVdData(target, epd), nullptr)));
  return vds.back();
}

DiskGroup *FakeModel::addGroup(std::vector<VirtualDisk *> groupVds,
                               std::vector<PhysicalDevice *> groupDrives) {
  DiskGroup *group = addEmptyGroup();
  // Taken before the push, so the first array gets 0. Arrays and groups are numbered separately:
  // after one addEmptyGroup, the next addGroup makes group 1 holding array 0.
  const uint16_t ref = static_cast<uint16_t>(arrays.size());
  static const VX_ARRAY kRecord = {};  // arrays answer for their drives only with a record
  arrays.push_back(static_cast<Array *>(Array::create(
      new ArrayDataVki(nullptr, new ArrayIdVki(ref), reinterpret_cast<const uint8_t *>(&kRecord),
                       sizeof kRecord, false),
      nullptr)));
  for (VirtualDisk *vd : groupVds) arrays.back()->addVd(vd);
  for (PhysicalDevice *pd : groupDrives) arrays.back()->addPd(pd);
  group->addArray(arrays.back());
  return group;
}

DiskGroup *FakeModel::addEmptyGroup() {
  // The index is the group's position in the list, narrowed to eight bits, so a 257th group would
  // get 0 again.
  const uint8_t index = static_cast<uint8_t>(groups.size());
  groups.push_back(static_cast<DiskGroup *>(
      DiskGroup::create(new DgData(nullptr, new DiskGroupId(index)), nullptr)));
  return groups.back();
}

// The lists are filled once, here. Elements added to the model later do not appear in this
// manager's lists, though getPd by slot reads the model directly and does find them.
FakeRaidManager::FakeRaidManager(Controller *controller, FakeModel *model)
    : RaidManager(controller), model_(model) {
  for (PhysicalDevice *pd : model->drives) drives_.add(pd);
  for (VirtualDisk *vd : model->vds) vds_.add(vd);
  for (DiskGroup *dg : model->groups) groups_.add(dg);
}

uint32_t FakeRaidManager::initialize() {
  // The count is kept in the model, so it adds up over every manager made for it and survives
  // their deletion.
  ++model_->initializeCalls;
  return model_->initStatus;
}

// Two different failures can be arranged: a non-zero status that leaves the output untouched, or
// status 0 with a null adapter.
uint32_t FakeRaidManager::getAdapter(Adapter **adapter) {
  if (model_->adapterStatus != 0) return model_->adapterStatus;
  *adapter = model_->hasAdapter ? model_->adapter : nullptr;
  return 0;
}

// Compares the plain fields, so a drive marked unreadable is still found. If two drives share an
// address, the one added first wins.
PhysicalDevice *FakeRaidManager::getPd(EnclSlotId *slot) {
  for (size_t i = 0; i < model_->drives.size(); ++i) {
    const FakePdData *data = model_->driveData[i];
    if (data->encl == slot->getEnclId() && data->slot == slot->getSlotId()) return model_->drives[i];
  }
  return nullptr;
}

uint32_t FakeRaidManager::getSingleEnclDevId(uint16_t *encl) {
  if (model_->singleEnclAnswer == 0) *encl = model_->singleEncl;
  return model_->singleEnclAnswer;
}

// Gives for example "252:3" for slot 3 of enclosure 252, and "?" for a null drive or when either
// query fails.
std::string addressOf(PhysicalDevice *pd) {
  uint16_t encl = 0;
  uint8_t slot = 0;
  if (pd == nullptr || pd->getEnclDeviceId(&encl) != 0 || pd->getSlotNumber(&slot) != 0) return "?";
  return std::to_string(encl) + ":" + std::to_string(slot);
}

RaidManager *createFakeManager(Controller *controller) {
  if (installedModel() == nullptr) return nullptr;
  // The callback runs before the manager copies the model's lists, so elements it adds are
  // included.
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
  // As the command manager marks a command for all controllers.
  if (ctrlId == 252) AllControllers = 1;
  for (const Option &option : options) command->addOption(option.key, option.value);
  return command;
}

// Returns null for a kind not in kinds(), so with an empty list it serves nothing. created() goes
// up only on a match.
CommandProcessor *ScriptedCp::create(uint16_t kind) {
  for (uint16_t accepted : kinds()) {
    if (accepted == kind) {
      ++created();
      return new (std::nothrow) ScriptedCp();
    }
  }
  return nullptr;
}

// Builds a new list from ids() on each call, so a test has to fill ids() before the list is asked
// for.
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

// While no body is installed the function is empty, and process() then answers 0.
std::function<int32_t(CpController *, CmdObject *)> &ScriptedCp::body() {
  static std::function<int32_t(CpController *, CmdObject *)> run;
  return run;
}

int &ScriptedCp::created() {
  static int count = 0;
  return count;
}

// Incremented by the destructor; comparing it with created() shows whether processors were
// released.
int &ScriptedCp::destroyed() {
  static int count = 0;
  return count;
}

namespace {

// Shared by SetUp and TearDown. The processor counters are zeroed after the registries and
// managers are reset, so a destructor run by those steps would not show up in the next test.
void resetEverything() {
  resetDispatchState();
  CpRegistry::getInstance()->reset();
  CpSubRegistry::getInstance()->reset();
  resetProcessorSets();
  // Fake managers keep a pointer to the model, so they are deleted while the test's model still
  // exists.
  RaidManager::deleteInstances();
  RaidManager::setMaker(nullptr);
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
  resetCommandFlags();
}

}  // namespace

// The reset sets NewSyntaxMode to 0, so the test settings have to follow it.
void DispatchTest::SetUp() {
  resetEverything();
  NewSyntaxMode = 1;
  setOutputMode(OUTPUT_MODE_JSON);
  CtPrint::getInstance()->setMode(CTPRINT_CONSOLE);
}

// The output mode is not part of resetEverything, so it is put back to text separately.
void DispatchTest::TearDown() {
  resetEverything();
  setOutputMode(OUTPUT_MODE_TEXT);
}

// Both halves are needed: the maker returns null while no model is installed.
void DispatchTest::useModel(FakeModel *model) {
  installedModel() = model;
  RaidManager::setMaker(&createFakeManager);
}

// The first flush keeps earlier buffered text out of the capture; the second makes sure the call's
// own text is in it.
std::string DispatchTest::captured(const std::function<void()> &call) {
  fflush(stdout);
  testing::internal::CaptureStdout();
  call();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

std::string DispatchTest::capturedNotes(const std::function<void()> &call) {
  fflush(stderr);
  testing::internal::CaptureStderr();
  call();
  fflush(stderr);
  return testing::internal::GetCapturedStderr();
}

}  // namespace dispatch_test
