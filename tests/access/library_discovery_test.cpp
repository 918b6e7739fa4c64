// The system's side of the in-house library: the data providers of the two copies, the
// explorer, the detection data and the manager, through the library on the emulated adapters
// (what the system hands it seen through its tap); over a scripted library that stands in for
// both entries, what no adapter answers: copies that do not come up or fail to shut down, a
// list that claims more than it holds or lists nothing, recoverable and tampered adapters.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "access/controller.h"
#include "access/controller_classes.h"
#include "access/controller_id.h"
#include "access/controller_mgmt.h"
#include "access/tarnlib_it_dp.h"
#include "access/tl_it_controller_mgmt.h"
#include "access/vki_requests.h"
#include "core/command_flags.h"
#include "dispatch/library_link.h"
#include "emu/default_machine.h"
#include "emu/machine.h"
#include "tests/support/fake_library.h"
#include "tests/support/library_machine_test.h"
#include "wire/mpi/pages.h"
#include "wire/product/pci_ids.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_driver_info.h"

namespace library_discovery_test {

namespace {

using test_support::FakeAdapter;
using test_support::FakeCopy;

FakeCopy &itCopy() { return test_support::fakeIt(); }
FakeCopy &ir3Copy() { return test_support::fakeIr3(); }

struct Found {
  uint8_t type;
  uint32_t ctrlId;
  uint32_t bus;
  uint8_t device;
  uint8_t function;
  uint32_t adapterStatus;
  bool operator==(const Found &o) const {
    return type == o.type && ctrlId == o.ctrlId && bus == o.bus && device == o.device &&
           function == o.function && adapterStatus == o.adapterStatus;
  }
};

std::ostream &operator<<(std::ostream &out, const Found &f) {
  return out << "{type " << int(f.type) << " id 0x" << std::hex << f.ctrlId << std::dec << " "
             << f.bus << ":" << int(f.device) << ":" << int(f.function) << " status 0x"
             << std::hex << f.adapterStatus << std::dec << "}";
}

// What the explorer answers, the ids deleted; `none` when it answers null.
std::vector<Found> explore(bool *none = nullptr) {
  std::vector<Found> found;
  ArrayList<ControllerId *> *ids = TlItControllerExplorer::getInstance()->explore(nullptr);
  if (none != nullptr) *none = ids == nullptr;
  for (uint16_t i = 0; ids != nullptr && i < ids->getCount(); ++i) {
    TlItCtrlId *id = dynamic_cast<TlItCtrlId *>(ids->get(i));
    EXPECT_NE(nullptr, id);
    if (id == nullptr) continue;
    EXPECT_EQ(255, id->getIndex());
    found.push_back({id->getType(), id->getCtrlId(), id->getBus(), id->getDevice(),
                     id->getFunction(), id->getAdapterStatus()});
    delete id;
  }
  delete ids;
  return found;
}

class ScriptedLibraryDiscovery : public testing::Test {
 protected:
  void SetUp() override {
    resetCommandFlags();
    test_support::installFakeLibrary();
    ControllerMgmt::getInstance();
  }
  void TearDown() override {
    test_support::removeFakeLibrary();
    resetCommandFlags();
  }
};

// The library on the emulated machine: the built-in one's IT adapter (port 2, bus 0x3B) and
// IR3 adapter (port 3, bus 0x5E), and with twoIt() a second IT adapter without drives (port 4,
// at 0x41:1:2), which the IT copy lists after the first.
class LibraryDiscovery : public test_support::LibraryMachineTest {
 protected:
  static constexpr size_t kSecondItPort = 4;

  void SetUp() override {
    LibraryMachineTest::SetUp();
    resetCommandFlags();
    ControllerMgmt::getInstance();
  }
  void TearDown() override {
    resetCommandFlags();
    LibraryMachineTest::TearDown();
  }
  void twoIt() {
    nlohmann::json m = emu::defaultMachine();
    nlohmann::json port = *emu::findPort(m, kItPort);
    port["port"] = kSecondItPort;
    port["pci"] = {{"bus", 0x41}, {"device", 1}, {"function", 2}};
    nlohmann::json &a = port["adapter"];
    a["sas_address"] = "0x500605B0090A2C00";
    a["drives"] = nlohmann::json::array();
    a["enclosures"] = nlohmann::json::array();
    a["expanders"] = nlohmann::json::array();
    m["ports"].push_back(port);
    machine.setState(m);
  }
  // A fault on the port's IOC page 0 (the adapter's information) or its PCI record.
  static nlohmann::json infoFault(size_t port) {
    return {{"port", port}, {"mpi_function", "config"}, {"page", mpi_wire::kMpiPageTypeIoc},
            {"page_number", 0}, {"action", "os_error"}};
  }
  static nlohmann::json pciFault(size_t port) {
    return {{"port", port}, {"driver_function", 3}, {"action", "os_error"}};
  }
};

// What the manager makes of an IT id with a command's flag set (or none): whether it made a
// controller, and what it printed.
struct Made {
  uint32_t ctrlId;
  uint8_t *flag;
  bool made;
  const char *console;
};

void expectMade(const Made &c) {
  SCOPED_TRACE(c.ctrlId);
  resetCommandFlags();
  if (c.flag != nullptr) *c.flag = 1;
  TlItCtrlId id(c.ctrlId, 0, 0, 0, 1, 255);
  id.setType(CTRL_ID_TARNLIB_IT);
  testing::internal::CaptureStdout();
  Controller *made = TlItControllerMgmt::getInstance()->getController(&id);
  std::fflush(stdout);
  EXPECT_EQ(c.console, testing::internal::GetCapturedStdout());
  EXPECT_EQ(c.made, made != nullptr);
  releaseController(made);
}

const uint32_t kOk = 0;
const uint32_t kFail = 0x8017;
const uint32_t kRecoverable = TL_ERR_CTRL_INVALID_STATE;
const uint32_t kTampered = TL_ERR_CTRL_TAMPERED;

}  // namespace

// Which adapters the explorer lists, in which order and with what, from the answers of the
// two copies.
// Which adapters the explorer lists, in which order and with what, from what the adapters
// answer the two copies.
TEST_F(LibraryDiscovery, ExplorerListsAdaptersByTheirAnswers) {
  struct Case {
    const char *name;
    std::vector<nlohmann::json> faults;
    uint8_t *flag;  // a command's flag, or none
    std::vector<Found> expected;
  };
  const Case cases[] = {
      {"two IT, one IR3: IT first", {}, nullptr,
       {{15, kItId, 0x3B, 0, 0, 1}, {15, kItId + 1, 0x41, 1, 2, 1}, {16, kIr3Id, 0x5E, 0, 0, 1}}},
      {"IT: PCI record failed, information read: location 0, usable", {pciFault(kItPort)}, nullptr,
       {{15, kItId, 0, 0, 0, 1}, {15, kItId + 1, 0x41, 1, 2, 1}, {16, kIr3Id, 0x5E, 0, 0, 1}}},
      // An adapter the library cannot bring up keeps its place, with the status it answered.
      {"IT: information failed otherwise: listed down", {infoFault(kItPort)}, nullptr,
       {{15, kItId, 0x3B, 0, 0, kFail}, {15, kItId + 1, 0x41, 1, 2, 1}, {16, kIr3Id, 0x5E, 0, 0, 1}}},
      {"IR3: PCI record read but information failed: listed down", {infoFault(kIr3Port)}, nullptr,
       {{15, kItId, 0x3B, 0, 0, 1}, {15, kItId + 1, 0x41, 1, 2, 1}, {16, kIr3Id, 0x5E, 0, 0, kFail}}},
      {"IR3: PCI record failed otherwise: listed down, location 0", {pciFault(kIr3Port)}, &EraseCommand,
       {{15, kItId, 0x3B, 0, 0, 1}, {15, kItId + 1, 0x41, 1, 2, 1}, {16, kIr3Id, 0, 0, 0, kFail}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    restartLibraries();
    resetCommandFlags();
    twoIt();
    for (const nlohmann::json &f : c.faults) machine.addFault(f);
    if (c.flag != nullptr) *c.flag = 1;
    EXPECT_EQ(c.expected, explore());
  }
}

TEST_F(ScriptedLibraryDiscovery, ExplorerListsAdaptersByTheirAnswers) {
  struct Case {
    const char *name;
    uint32_t itInit, ir3Init;
    std::vector<FakeAdapter> it, ir3;
    uint8_t *flag;  // a first word that lets a recoverable adapter be used, or none
    std::vector<Found> expected;
  };
  const Case cases[] = {
      {"IR3 copy down: the IT adapters stay",
       kOk, 0x8006,
       {{0x05000000, kOk, kOk, 2, 0, 0, 0x1FC5}},
       {{0x04000000, kOk, kOk, 7, 0, 0, 0x1FC5}},
       nullptr,
       {{15, 0x05000000, 2, 0, 0, 1}}},
      {"IT copy down: the IR3 adapters stay",
       0x8006, kOk,
       {{0x05000000, kOk, kOk, 2, 0, 0, 0x1FC5}},
       {{0x04000000, kOk, kOk, 7, 0, 0, 0x1FC5}},
       nullptr,
       {{16, 0x04000000, 7, 0, 0, 1}}},
      {"IT: tampered adapter listed as such",
       kOk, kOk, {{0x05000000, kTampered, kOk, 2, 0, 0, 0x1FC5}}, {}, nullptr,
       {{15, 0x05000000, 2, 0, 0, kTampered}}},
      {"IT: recoverable adapter during show",
       kOk, kOk, {{0x05000000, kRecoverable, kOk, 2, 0, 0, 0x1FC5}}, {}, nullptr,
       {{15, 0x05000000, 2, 0, 0, kRecoverable}}},
      {"IT: recoverable adapter during download is usable",
       kOk, kOk, {{0x05000000, kRecoverable, kOk, 2, 0, 0, 0x1FC5}}, {}, &DownloadCommand,
       {{15, 0x05000000, 2, 0, 0, 1}}},
      {"IR3: recoverable PCI record during show: location 0",
       kOk, kOk, {}, {{0x04000000, kOk, kRecoverable, 7, 1, 1, 0x1FC5}}, nullptr,
       {{16, 0x04000000, 0, 0, 0, kRecoverable}}},
      {"IR3: recoverable PCI record during set: the reply's location, usable",
       kOk, kOk, {}, {{0x04000000, kOk, kRecoverable, 7, 1, 1, 0x1FC5}}, &SetGetCommand,
       {{16, 0x04000000, 7, 1, 1, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    itCopy().initStatus = c.itInit;
    ir3Copy().initStatus = c.ir3Init;
    itCopy().adapters = c.it;
    ir3Copy().adapters = c.ir3;
    if (c.flag != nullptr) *c.flag = 1;
    bool none = false;
    EXPECT_EQ(c.expected, explore(&none));
    TearDown();
  }
}

TEST_F(ScriptedLibraryDiscovery, NothingListedAnswersNull) {
  bool none = false;
  EXPECT_TRUE(explore(&none).empty());
  EXPECT_TRUE(none);
  itCopy().initStatus = 0x8006;
  ir3Copy().initStatus = 0x8006;
  EXPECT_TRUE(explore(&none).empty());
  EXPECT_TRUE(none);
}

// A count beyond the list's 64 entries is cut to them, never read past the record.
TEST_F(ScriptedLibraryDiscovery, ListCountBoundedByTheRecord) {
  for (uint32_t i = 0; i < TL_MAX_CONTROLLERS; ++i) {
    itCopy().adapters.push_back({0x05000000 + i, kOk, kOk, i, 0, 0, 0x1FC5});
  }
  itCopy().listedCount = 0xFFFF;
  EXPECT_EQ(TL_MAX_CONTROLLERS, explore().size());
  EXPECT_EQ(static_cast<int>(TL_MAX_CONTROLLERS), itCopy().count(TL_CTRL_CMD_TYPE, TL_GET_PCI_INFO));
}

TEST_F(LibraryDiscovery, ProviderBindsByNameAndInitialisesOnce) {
  TarnlibItDp *it = TarnlibItDp::getInstance(CTRL_ID_TARNLIB_IT);
  ASSERT_NE(nullptr, it);
  EXPECT_EQ(it, TarnlibItDp::getInstance(CTRL_ID_TARNLIB_IT));
  EXPECT_EQ(1, test_support::tappedIt().count(TL_SYSTEM_CMD_TYPE, TL_INIT_LIB));
  EXPECT_EQ(0, test_support::tappedIr3().count(TL_SYSTEM_CMD_TYPE, TL_INIT_LIB));
  // The initialisation block: 0/0, the byte at 2 set, a 260-byte list.
  const TL_LIB_CMD_PARAM_S &init = test_support::tappedIt().blocks.front().block;
  EXPECT_EQ(1, init.reserved);
  EXPECT_EQ(0u, init.ctrlId);
  EXPECT_EQ(260u, init.dataSize);
  EXPECT_NE(nullptr, init.pData);
  EXPECT_EQ(1, it->isLibReady());
  EXPECT_EQ(nullptr, TarnlibItDp::getInstance(0));
  EXPECT_EQ(nullptr, TarnlibItDp::getInstance(7));

  // Any other library name binds nothing: the initialisation answers 1 and it is not ready.
  TarnlibItDp other("tarnlib", "ProcessLibCommandIT");
  EXPECT_EQ(0, other.isLibReady());
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_SYSTEM_CMD_TYPE, TL_GET_CTRL_LIST);
  EXPECT_EQ(1u, other.processLibCommand(&block));
  TarnlibItDpParams request(&block);
  EXPECT_EQ(0xFFFFFFFFu, other.process(&request));
}

// A copy that does not come up is tried again at each request, and nothing of it is kept.
TEST_F(ScriptedLibraryDiscovery, FailedCopyIsTriedAgainEachTime) {
  itCopy().initStatus = 0x8006;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(nullptr, TarnlibItDp::getInstance(CTRL_ID_TARNLIB_IT));
  EXPECT_EQ(3, itCopy().count(TL_SYSTEM_CMD_TYPE, TL_INIT_LIB));
  EXPECT_EQ(nullptr, TarnlibItDp::existing(CTRL_ID_TARNLIB_IT));
  itCopy().initStatus = 0;
  EXPECT_NE(nullptr, TarnlibItDp::getInstance(CTRL_ID_TARNLIB_IT));
}

TEST_F(LibraryDiscovery, VxOnlyLeavesTheLibraryAlone) {
  VxOnlyRequested = 1;
  EXPECT_EQ(nullptr, TarnlibItDp::getInstance(CTRL_ID_TARNLIB_IT));
  EXPECT_EQ(nullptr, TarnlibItDp::getInstance(CTRL_ID_TARNLIB_IR3));
  EXPECT_TRUE(test_support::tappedIt().blocks.empty());
  EXPECT_TRUE(test_support::tappedIr3().blocks.empty());
}

// The detection data, the controller made from an id, and requests through sendCommand.
TEST_F(LibraryDiscovery, ManagerMakesLibraryControllers) {
  // The second IT adapter's information cannot be read.
  twoIt();
  machine.addFault(infoFault(kSecondItPort));
  TlItControllerMgmt *manager = TlItControllerMgmt::getInstance();
  TlItCtrlId good(kItId, 0x3B, 0, 0, 1, 255);
  good.setType(CTRL_ID_TARNLIB_IT);
  Controller *controller = manager->getController(&good);
  ASSERT_NE(nullptr, controller);
  EXPECT_EQ(15u, controller->getTypeId());
  EXPECT_EQ(&good, controller->getControllerId());

  // A library request goes to the copy's entry unchanged; a DCMD has no transport here.
  VX_CTRL_INFO info;
  std::memset(&info, 0, sizeof info);
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, kItId, &info,
                                         sizeof info);
  TarnlibItDpParams request(&block);
  EXPECT_EQ(0, controller->sendCommand(&request));
  EXPECT_EQ(0x00A2, info.pci_device_id);
  DcmdVkiDpParams dcmd(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  EXPECT_EQ(-1, controller->sendCommand(&dcmd));
  controller->release();

  const Made cases[] = {
      {kItId + 2, nullptr, false, "Invalid controller\n"},
      {kItId + 1, nullptr, false, "GetCtrlInfo : ProcessLibCommand failed; retCode = 0x8017\n"},
  };
  for (const Made &c : cases) expectMade(c);
}

// An adapter in a state no adapter of the machine answers.
TEST_F(ScriptedLibraryDiscovery, ARecoverableAdapterIsMadeOnlyForADownload) {
  itCopy().adapters = {{0x05000003, kRecoverable, kOk, 5, 0, 0, 0x1FC5}};
  expectMade({0x05000003, nullptr, false, ""});
  expectMade({0x05000003, &DownloadCommand, true, ""});
}

// The built-in IR3 adapter carries the build's OEM subsystem vendor id; the IT adapter is given
// another one.
TEST_F(LibraryDiscovery, OemCodeFromTheSubsystemVendor) {
  machine.setState(test_support::fixtureJson("it_foreign_subvendor.json"));
  struct Case {
    uint8_t type;
    uint32_t ctrlId;
    uint8_t oem;
  };
  for (const Case &c : {Case{CTRL_ID_TARNLIB_IR3, kIr3Id, 2}, Case{CTRL_ID_TARNLIB_IT, kItId, 0}}) {
    SCOPED_TRACE(c.ctrlId);
    TlItCtrlId id(c.ctrlId, 0, 0, 0, 1, 255);
    id.setType(c.type);
    Controller *controller = TlItController::create(&id);
    uint8_t oem = 0xFF;
    EXPECT_TRUE(getLibraryAdapterOem(controller, &oem));
    EXPECT_EQ(c.oem, oem);
    controller->release();
  }
}

// The library zeroes the information it could not read: the status alone must decide, as
// with a copy that fills the record and fails.
TEST_F(ScriptedLibraryDiscovery, NoOemCodeOfAnAdapterWhoseInformationFails) {
  ir3Copy().adapters = {{0x04000002, kFail, kOk, 9, 0, 0, kOemPciVendorId}};
  TlItCtrlId id(0x04000002, 0, 0, 0, 1, 255);
  id.setType(CTRL_ID_TARNLIB_IR3);
  Controller *controller = TlItController::create(&id);
  uint8_t oem = 0xFF;
  EXPECT_TRUE(getLibraryAdapterOem(controller, &oem));
  EXPECT_EQ(0, oem);
  controller->release();
}

// Without the copy's provider discovery cannot go on.
TEST_F(ScriptedLibraryDiscovery, NoOemCodeWithoutTheCopy) {
  ir3Copy().initStatus = 0x8006;
  TarnlibItDp::resetForTests();
  TlItCtrlId id(0x04000000, 0, 0, 0, 1, 255);
  id.setType(CTRL_ID_TARNLIB_IR3);
  Controller *controller = TlItController::create(&id);
  uint8_t oem = 0xFF;
  EXPECT_FALSE(getLibraryAdapterOem(controller, &oem));
  controller->release();
}

// The shut-down reaches the copies that are up, and never brings one up.
TEST_F(LibraryDiscovery, ShutDownOnlyReachesCopiesThatAreUp) {
  EXPECT_EQ(0u, exitLibraries());
  EXPECT_TRUE(test_support::tappedIt().blocks.empty());
  EXPECT_TRUE(test_support::tappedIr3().blocks.empty());

  ASSERT_NE(nullptr, TarnlibItDp::getInstance(CTRL_ID_TARNLIB_IR3));
  EXPECT_EQ(0u, exitLibraries());
  EXPECT_TRUE(test_support::tappedIt().blocks.empty());
  EXPECT_EQ(1, test_support::tappedIr3().count(TL_SYSTEM_CMD_TYPE, TL_EXIT_LIB));
}

// Copies that fail to shut down: both are asked, IT first, and the first status is the answer.
TEST_F(ScriptedLibraryDiscovery, ShutDownFailuresOfBothCopies) {
  ASSERT_NE(nullptr, TarnlibItDp::getInstance(CTRL_ID_TARNLIB_IR3));
  ASSERT_NE(nullptr, TarnlibItDp::getInstance(CTRL_ID_TARNLIB_IT));
  itCopy().exitStatus = 0x8025;
  ir3Copy().exitStatus = 0x8026;
  testing::internal::CaptureStdout();
  EXPECT_EQ(0x8025u, exitLibraries());
  std::fflush(stdout);
  EXPECT_EQ("Failed to Exit From TarnLib IT Library.\nFailed to Exit From TarnLib IR3 Library.\n",
            testing::internal::GetCapturedStdout());
  const TL_LIB_CMD_PARAM_S &exit = itCopy().blocks.back();
  EXPECT_EQ(TL_EXIT_LIB, exit.cmd);
  EXPECT_EQ(0u, exit.dataSize);
  EXPECT_EQ(nullptr, exit.pData);
}

}  // namespace library_discovery_test
