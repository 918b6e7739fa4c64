// Fakes and a fixture for the command-dispatch tests: controllers whose firmware answers come
// from a table, a RAID model made of plain records, parsed commands built in code, and the
// reset of everything process-wide that dispatch keeps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/data_provider.h"
#include "access/vki_requests.h"
#include "cli/parsed_command.h"
#include "dispatch/command_processor.h"
#include "model/adapter.h"
#include "model/adapter_data.h"
#include "model/array.h"
#include "model/data_not_supported.h"
#include "model/disk_group.h"
#include "model/encl_slot_id.h"
#include "model/ext_encl_list.h"
#include "model/pd_data.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/vd_data.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"

namespace dispatch_test {

// ---- Controllers ---------------------------------------------------------------------------

class FakeCtrlId : public ControllerId {
 public:
  explicit FakeCtrlId(uint8_t type) : ControllerId(255) { setType(type); }
  ~FakeCtrlId() override {}
};

// Answers direct commands from a table by opcode: a status and the first reply bytes. An
// opcode without an entry answers 0 with a zero reply.
class FakeFirmware : public DataProvider {
 public:
  struct Answer {
    uint32_t status = 0;
    std::vector<uint8_t> reply;
  };
  uint32_t process(DpParams *request) override {
    DcmdVkiDpParams *dcmd = dynamic_cast<DcmdVkiDpParams *>(request);
    if (dcmd == nullptr) return 1;
    sent.push_back(dcmd->getOpcode());
    const Answer &answer = answers[dcmd->getOpcode()];
    const size_t room = request->getDataCapacity();
    if (request->getDataBuffer() != nullptr && !answer.reply.empty()) {
      std::memcpy(request->getDataBuffer(), answer.reply.data(),
                  answer.reply.size() < room ? answer.reply.size() : room);
    }
    return answer.status;
  }
  bool isSupported(uint32_t type) override { return type == DP_DCMD; }
  int count(uint32_t opcode) const {
    int n = 0;
    for (uint32_t sentOpcode : sent) n += sentOpcode == opcode ? 1 : 0;
    return n;
  }

  std::map<uint32_t, Answer> answers;
  std::vector<uint32_t> sent;
};

const uint32_t kCtrlInfo = 0x01010000;
const uint32_t kOemGet = 0x010E8481;

// A controller of the given class type id (7 the RAID controllers, 15 the IT adapters) over
// its own firmware table.
class FakeController : public Controller {
 public:
  FakeController(uint8_t idType, uint32_t classTypeId)
      : Controller(new FakeCtrlId(idType)), classTypeId_(classTypeId), ownedId_(getControllerId()) {
    addDataProvider(&firmware);
  }
  ~FakeController() override {}

  uint32_t getTypeId() const override { return classTypeId_; }
  const char *getDisplayName() const override { return "fake controller"; }
  bool getIndexOffset() const override { return false; }
  std::string &getVendorName(std::string &name) const override { return name = "fake"; }
  void setNumber(uint8_t number) { getControllerId()->setIndex(number); }

  FakeFirmware firmware;

 private:
  uint32_t classTypeId_;
  std::unique_ptr<ControllerId> ownedId_;
};

// ---- RAID model ----------------------------------------------------------------------------
// The model's own facades over data objects whose answers come from plain fields; every
// operation a test does not set answers "not supported".

#define DISPATCH_TEST_DEFAULT_OP(state, result, name, params, args) \
  result name params override {                                    \
    ignoreDataArgs args;                                           \
    return DataNotSupported<result>::value();                      \
  }

class DefaultAdapterData : public AdapterData {
 public:
  DefaultAdapterData() : AdapterData(nullptr) {}
  ADAPTER_DATA_OPERATIONS(DISPATCH_TEST_DEFAULT_OP)
};

class DefaultPdData : public PdData {
 public:
  explicit DefaultPdData(RaidOwnedObject *id) : PdData(nullptr, id) {}
  PD_DATA_OPERATIONS(DISPATCH_TEST_DEFAULT_OP)
};

class DefaultVdData : public VdData {
 public:
  explicit DefaultVdData(RaidOwnedObject *id) : VdData(nullptr, id) {}
  VD_DATA_OPERATIONS(DISPATCH_TEST_DEFAULT_OP)
};

#undef DISPATCH_TEST_DEFAULT_OP

struct FakeAdapterData : DefaultAdapterData {
  uint32_t oem = 2;
  uint32_t oemStatus = 0;
  uint8_t appNeeded = 0;
  uint8_t fwNeeded = 0;
  uint16_t fwVersion = 0;
  uint16_t appVersion = 0;
  uint32_t appStatus = 0;

  uint32_t getOem(uint32_t *oemType) override {
    if (oemStatus == 0) *oemType = oem;
    return oemStatus;
  }
  uint32_t doesAppNeedToBeUpdated(uint8_t *needed, uint16_t *fw, uint16_t *app) override {
    *needed = appNeeded;
    *fw = fwVersion;
    *app = appVersion;
    return appStatus;
  }
  uint32_t doesFwNeedToBeUpdated(uint8_t *needed, uint16_t *fw, uint16_t *app) override {
    *needed = fwNeeded;
    *fw = fwVersion;
    *app = appVersion;
    return 0;
  }
};

struct FakePdData : DefaultPdData {
  FakePdData(uint16_t deviceId, uint16_t encl, uint8_t slot)
      : DefaultPdData(nullptr), id(deviceId), encl(encl), slot(slot) {}
  uint16_t id;
  uint16_t encl;
  uint8_t slot;
  bool readable = true;
  uint32_t getDeviceId(uint16_t *out) override { return readable ? (*out = id, 0) : 1; }
  uint32_t getEnclDeviceId(uint16_t *out) override { return readable ? (*out = encl, 0) : 1; }
  uint32_t getSlotNumber(uint8_t *out) override { return readable ? (*out = slot, 0) : 1; }
};

struct FakeVdData : DefaultVdData {
  FakeVdData(uint16_t target, bool epd) : DefaultVdData(new VdIdVki(0, target, 0)), epd(epd) {}
  bool epd;
  bool isVolumeEPD() override { return epd; }
};

// What a fake RAID manager answers. The model owns the elements; the manager only points.
struct FakeModel {
  FakeModel();
  ~FakeModel();
  FakeModel(const FakeModel &) = delete;
  FakeModel &operator=(const FakeModel &) = delete;

  FakeAdapterData *adapterData;  // owned by the adapter element
  Adapter *adapter;
  bool hasAdapter = true;
  uint32_t adapterStatus = 0;
  uint32_t initStatus = 0;
  uint32_t singleEnclAnswer = 0;
  uint16_t singleEncl = 0xFFFF;
  int initializeCalls = 0;
  // Run when a manager is made for a controller.
  std::function<void(Controller *)> onManagerMade;

  std::vector<PhysicalDevice *> drives;
  std::vector<FakePdData *> driveData;
  std::vector<VirtualDisk *> vds;
  std::vector<Array *> arrays;
  std::vector<DiskGroup *> groups;

  PhysicalDevice *addDrive(uint16_t deviceId, uint16_t encl, uint8_t slot);
  VirtualDisk *addVd(uint16_t target, bool epd);
  // A drive group of one array holding the virtual drives and drives given.
  DiskGroup *addGroup(std::vector<VirtualDisk *> groupVds, std::vector<PhysicalDevice *> groupDrives);
  // A drive group whose array list cannot be read.
  DiskGroup *addEmptyGroup();
};

class FakeRaidManager : public RaidManager {
 public:
  FakeRaidManager(Controller *controller, FakeModel *model);
  uint32_t initialize() override;
  uint32_t getAdapter(Adapter **adapter) override;
  PhysicalDevice *getPd(uint16_t) override { return nullptr; }
  PhysicalDevice *getPd(EnclSlotId *slot) override;
  uint32_t getSingleEnclDevId(uint16_t *encl) override;
  uint32_t getDgList(ArrayList<DiskGroup *> **out) override { return *out = &groups_, 0; }
  uint32_t getVdList(ArrayList<VirtualDisk *> **out) override { return *out = &vds_, 0; }
  uint32_t getPdList(ArrayList<PhysicalDevice *> **out) override { return *out = &drives_, 0; }
  uint32_t sortVdList(ArrayList<VirtualDisk *> *) override { return 0; }
  uint32_t getPdListInLd(ArrayList<PhysicalDevice *> *, uint8_t) override { return 1; }
  RmData *getRmData() const override { return nullptr; }

 private:
  FakeModel *model_;
  ArrayList<PhysicalDevice *> drives_;
  ArrayList<VirtualDisk *> vds_;
  ArrayList<DiskGroup *> groups_;
};

// Every controller gets a manager over the same model (set by the fixture).
FakeModel *&installedModel();
RaidManager *createFakeManager(Controller *controller);
// A maker that makes no manager: the controller has no RAID model.
inline RaidManager *makeNoManager(Controller *) { return nullptr; }

// The enclosure address of a drive as "e:s".
std::string addressOf(PhysicalDevice *pd);

class FakeEnclList : public ExtEnclList {
 public:
  std::vector<uint16_t> ids;
  int32_t extractEnclosureList(Controller *, uint8_t) override { return 0; }
  uint8_t getExtEnclCount() override { return static_cast<uint8_t>(ids.size()); }
  int32_t getExtEnclDevId(uint8_t index, uint16_t *devId) override {
    *devId = ids[index];
    return 0;
  }
};

// ---- Commands ------------------------------------------------------------------------------

struct Option {
  uint16_t key;
  std::string value;
};

// A current-syntax command as the command manager hands it for one controller.
CmdObject *makeCommand(uint16_t token, uint16_t cpid, uint8_t ctrlId,
                       const std::vector<Option> &options = {});

// ---- Processors ----------------------------------------------------------------------------

// A test processor: serves the kinds given to serveKinds and runs the installed body.
class ScriptedCp : public CommandProcessor {
 public:
  static CommandProcessor *create(uint16_t kind);
  static ArrayList<unsigned short> *getSubTokenIdList();
  static std::vector<uint16_t> &ids();
  static std::vector<uint16_t> &kinds();
  static std::function<int32_t(CpController *, CmdObject *)> &body();
  static int &created();
  static int &destroyed();

  ~ScriptedCp() override { ++destroyed(); }
  int32_t process(CpController *controller, CmdObject *command) override {
    return body() ? body()(controller, command) : 0;
  }
};

// ---- Fixture -------------------------------------------------------------------------------

// Clears everything dispatch keeps between runs before and after each test: the per-command
// state and flags, both registries, the one-shot sets, the document counters, the output
// mode (JSON) and the console printer (console only), the RAID-manager table and its maker,
// the enclosure table and the syntax mode (current syntax).
class DispatchTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void useModel(FakeModel *model);
  // Everything printed to standard output by the call.
  std::string captured(const std::function<void()> &call);
  // The console's notes of the call: in JSON mode, which the fixture sets, they go to standard
  // error.
  std::string capturedNotes(const std::function<void()> &call);
};

}  // namespace dispatch_test
