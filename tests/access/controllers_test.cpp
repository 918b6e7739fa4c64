/*
 * Checks the controller classes, the factory and type lists behind them, and the managers that
 * turn controller ids into controllers. The first fixture builds controllers directly from one id
 * and looks at their type ids, names and supported devices. The second sends requests through
 * controllers made by managers on an emulated machine, and reads the emulator's exchange count to
 * tell a refused request from one that reached the firmware. The managers, their registry and the
 * supported ids are shared static state, so tests that change them put them back or reset them
 * before they end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "access/controller.h"
#include "access/controller_classes.h"
#include "access/controller_id.h"
#include "access/controller_mgmt.h"
#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "access/windows_controller_mgmt.h"
#include "emu/emulator.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/opcodes.h"

namespace controllers_test {

using test_support::EmulatedMachine;

namespace {

std::vector<uint16_t> typeList(Controller *c) {
  std::vector<uint16_t> ids;
  for (uint16_t i = 0; i < c->getTypeList()->getCount(); ++i) {
    ids.push_back(c->getTypeList()->get(i));
  }
  return ids;
}

// Ids go in the order given; the caller must size the list, because a full one drops further ids.
void fill(ControllerTypeList &list, std::initializer_list<uint16_t> ids) {
  for (uint16_t id : ids) {
    list.add(id);
  }
}

class ControllerClasses : public testing::Test {
 protected:
  // Called for its side effect: the tests below count on the supported ids and the factory's
  // creators being in place afterwards.
  void SetUp() override { ControllerMgmt::getInstance(); }
  WindowsCtrlId id{0x1FC4, 0x0016, 0x1FC5, 0x4240, "\\\\.\\scsi1:", 0};
};

} // namespace

TEST_F(ControllerClasses, RaidControllerClass) {
  Controller *c = QenSasHwrController::create(&id);
  ASSERT_NE(nullptr, c);
  std::string vendor;
  EXPECT_EQ(7u, c->getTypeId());
  EXPECT_EQ("QEN", c->getVendorName(vendor));
  EXPECT_STREQ("QEN Sas Controller", c->getDisplayName());
  EXPECT_FALSE(c->getIndexOffset());
  EXPECT_EQ(&id, c->getControllerId());
  // The list keeps the order in which ids were added, not numeric order, and the class's own type
  // id comes last.
  EXPECT_EQ((std::vector<uint16_t>{0, 1, 4, 2, 5, 10, 11, 7}), typeList(c));
  QenSasHwrController *raid = dynamic_cast<QenSasHwrController *>(c);
  ControllerTypeList sasAndRaid(32), traits(32), none(32);
  fill(sasAndRaid, {5, 7});
  fill(traits, {1, 2});
  fill(none, {3});
  // When several ids are shared, the one standing later in the controller's own list is the
  // answer: 7 over 5, and 2 over 1. With nothing shared, as for 3, the answer is 255.
  EXPECT_EQ(7, raid->getCommonTypeId(&sasAndRaid));
  EXPECT_EQ(2, raid->getCommonTypeId(&traits));
  EXPECT_EQ(255, raid->getCommonTypeId(&none));
  c->release();
}

TEST_F(ControllerClasses, LibraryControllerClasses) {
  Controller *it = TlItController::create(&id);
  EXPECT_EQ(15u, it->getTypeId());
  EXPECT_STREQ("TarnLib IT Controller", it->getDisplayName());
  EXPECT_EQ((std::vector<uint16_t>{0, 1, 15}), typeList(it));
  EXPECT_FALSE(it->getIndexOffset());
  releaseController(it);
  Controller *sas = ITSasHwrController::create(&id);
  EXPECT_EQ(15u, sas->getTypeId());
  EXPECT_STREQ("Gd Sas Controller", sas->getDisplayName());
  std::string vendor;
  EXPECT_EQ("QEN", sas->getVendorName(vendor));
  // This list starts with the three ids of the plain IT controller and then adds its own, so 15
  // appears twice. Code that walks it must accept duplicates.
  EXPECT_EQ((std::vector<uint16_t>{0, 1, 15, 2, 5, 10, 11, 15}), typeList(sas));
  releaseController(sas);
  // Releasing null must be harmless, which spares callers a check after a failed creation.
  releaseController(nullptr);
}

TEST_F(ControllerClasses, EveryDriverFoundControllerIsDetectedAsTheRaidClass) {
  // Neither the vendor nor the device id influences the answer, so even the unknown 0xBEEF device
  // gives 7.
  for (uint16_t vendor : {0x1FC4, 0x1234, 0x0000}) {
    CddpData data(vendor, 0xBEEF, 0, 0);
    EXPECT_EQ(7, Controller::detect(&data));
  }
  CddpData data(0, 0, 0, 0);
  EXPECT_EQ(15, TlItController::detect(&data));
}

TEST_F(ControllerClasses, FactoryHoldsTheRegisteredCreators) {
  ControllerFactory *factory = ControllerFactory::getInstance();
  Controller *c = factory->create(7, &id);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(7u, c->getTypeId());
  c->release();
  // A slot without a creator answers null. Slots 7 and 15, the type ids of the two controller
  // families, are left out of this loop.
  for (uint16_t slot = 0; slot < 40; ++slot) {
    if (slot != 7 && slot != 15) {
      EXPECT_EQ(nullptr, factory->create(slot, &id)) << slot;
    }
  }
}

TEST_F(ControllerClasses, SupportedIdsOfTheClasses) {
  // Each call hands over a list whose entries and container the caller must delete.
  ArrayList<CtVendorDeviceId *> *raid = QenSasHwrController::getSupportedIds();
  ArrayList<CtVendorDeviceId *> *it = ITSasHwrController::getSupportedIds();
  EXPECT_EQ(15, raid->getCount());
  EXPECT_EQ(2, it->getCount());
  EXPECT_EQ(0x1FC5u, raid->get(0)->vendor);
  EXPECT_EQ(0x1FC4u, raid->get(14)->vendor);
  // Deleting the list does not delete the ids it points to, so they go first, one by one.
  for (ArrayList<CtVendorDeviceId *> *list : {raid, it}) {
    for (uint16_t i = 0; i < list->getCount(); ++i) {
      delete list->get(i);
    }
    delete list;
  }
  ASSERT_NE(nullptr, ControllerMgmt::getSupportedIds());
  // The manager holds the ids of both classes together: 15 + 2 = 17.
  EXPECT_EQ(17, ControllerMgmt::getSupportedIds()->getCount());
}

TEST(ControllerDetectMethodList, EmptyListAndFallback) {
  ControllerDetectMethodList list;
  CddpData data(0, 0, 0, 0);
  // 255 is the "no type" answer here too. Asking an empty list for a functor still fills in a
  // callable one, whose fallback answer is 6.
  EXPECT_EQ(255, list.detect(&data));
  ControllerDetectFunctor f;
  list.get(0, f);
  EXPECT_EQ(6u, f(&data));
}

// With room for two, adding 4, 5 and 6 drops the 6 silently. Reading index 2 then gives 255
// instead of going past the end.
TEST(ControllerTypeList, BoundsOfTheList) {
  ControllerTypeList list(2);
  list.add(4);
  list.add(5);
  list.add(6);
  EXPECT_EQ(2, list.getCount());
  EXPECT_EQ(5, list.get(1));
  EXPECT_EQ(255, list.get(2));
}

class SendCommand : public testing::Test {
 protected:
  void SetUp() override {
    ControllerMgmt::getInstance();
    // Clears the exchange count left by earlier tests, so the tests can compare it with absolute
    // numbers.
    emu::resetEmulatorStats();
  }
  // As a member it is constructed before SetUp runs, so the emulated machine exists by the time
  // the managers are asked for.
  EmulatedMachine machine{"default_machine.json"};
};

// The two ids name the same port and differ just in their type, so any difference in the answers
// comes from the marking.
TEST_F(SendCommand, MarkedPortRefusesFourDirectCommands) {
  WindowsCtrlId marked(0, 0, 0, 0, "\\\\.\\scsi1:", CTRL_ID_DRIVER_MARKED);
  WindowsCtrlId plain(0, 0, 0, 0, "\\\\.\\scsi1:", CTRL_ID_DRIVER);
  Controller *onMarked = WindowsControllerMgmt::getInstance()->getController(&marked);
  Controller *onPlain = WindowsControllerMgmt::getInstance()->getController(&plain);
  ASSERT_NE(nullptr, onMarked);
  ASSERT_NE(nullptr, onPlain);
  uint8_t log[1024];
  for (uint32_t opcode : {VX_DCMD_CTRL_TTY_CLEAR, VX_DCMD_CTRL_TTY_READ,
                          VX_DCMD_CTRL_CC_SCHED_STATUS_GET, VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET}) {
    DcmdVkiDpParams req(opcode, 0, 0, 0, DpBuffer(log), 0, 0, 0);
    EXPECT_EQ(2, onMarked->sendCommand(&req));
    // The request is tied to the controller's id even though it is refused with 2.
    EXPECT_EQ(&marked, req.getCtrlId());
  }
  // Zero exchanges shows that the refusals were decided before anything was sent.
  EXPECT_EQ(0u, emu::emulatorStats().exchanges);
  DcmdVkiDpParams read(VX_DCMD_CTRL_TTY_READ, 0, 0, 0, DpBuffer(log), 0, 0, 0);
  EXPECT_EQ(0, onPlain->sendCommand(&read)); // reaches the firmware, which answers it
  EXPECT_EQ(1u, emu::emulatorStats().exchanges);
  // A driver command is never refused, whatever its code.
  uint8_t reply[4];
  DriverVkiDPParams probe(VX_DRIVER_CTRL_PROBE, 0, 0, 0, DpBuffer(reply), 0, 0, 0);
  EXPECT_EQ(0, onMarked->sendCommand(&probe));
  onMarked->release();
  onPlain->release();
}

TEST_F(SendCommand, RequestWithoutATransportIsNotSent) {
  // Reports the library's request type, for which a controller made by the Windows manager has no
  // transport.
  class LibraryRequest : public DpParams {
   public:
    LibraryRequest() : DpParams(nullptr) {}
    DpType getType() const override { return DP_TARNLIB_CMD; }
  } library;
  WindowsCtrlId id(0, 0, 0, 0, "\\\\.\\scsi1:", 0);
  Controller *c = WindowsControllerMgmt::getInstance()->getController(&id);
  EXPECT_EQ(-1, c->sendCommand(&library));
  EXPECT_EQ(-1, c->sendCommand(nullptr));
  c->release();
  // Made straight from the class instead of through a manager, which is what would attach the
  // transport.
  Controller *bare = QenSasHwrController::create(&id); // no transport attached
  VX_DRV_PCI_INFO info;
  DriverVkiDPParams probe(VX_DRIVER_CTRL_INFO_GET, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  EXPECT_EQ(-1, bare->sendCommand(&probe));
  bare->release();
  EXPECT_EQ(0u, emu::emulatorStats().exchanges);
}

namespace {

// A stand-in for the in-house library's manager.
class LibraryMgmt : public ControllerMgmt {
 public:
  Controller *getController(ControllerId *id) override {
    asked.push_back(id);
    return nullptr;
  }
  ArrayList<ControllerId *> *getControllerIds() override { return nullptr; }
  std::vector<ControllerId *> asked;
};

class LibraryId : public ControllerId {
 public:
  explicit LibraryId(uint8_t type) : ControllerId(255) { setType(type); }
};

} // namespace

TEST_F(SendCommand, ControllersAreMadeByTheManagerOfTheirIdType) {
  // Every manager deletes the supported ids when it goes, so the stand-in stays to the end.
  static LibraryMgmt library;
  // The object is static and outlives the test, so ids from an earlier run in the same process
  // would otherwise still be listed.
  library.asked.clear();
  ControllerMgmt::setLibraryMgmt(&library);
  ControllerMgmt *mgmt = ControllerMgmt::getInstance();
  LibraryId ir3(CTRL_ID_TARNLIB_IR3), it(CTRL_ID_TARNLIB_IT);
  WindowsCtrlId marked(0, 0, 0, 0, "\\\\.\\scsi1:", CTRL_ID_DRIVER_MARKED);
  EXPECT_EQ(nullptr, mgmt->getController(&ir3));
  EXPECT_EQ(nullptr, mgmt->getController(&it));
  EXPECT_EQ((std::vector<ControllerId *>{&ir3, &it}), library.asked);
  Controller *c = mgmt->getController(&marked);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(7u, c->getTypeId());
  c->release();

  // A null or empty id list gives null, but a list whose ids all fail gives an empty list that the
  // caller still has to delete. Callers must handle both forms.
  EXPECT_EQ(nullptr, mgmt->getControllers(nullptr));
  ArrayList<ControllerId *> empty(4);
  EXPECT_EQ(nullptr, mgmt->getControllers(&empty));
  ArrayList<ControllerId *> failing(4);
  failing.add(&ir3);
  ArrayList<Controller *> *none = mgmt->getControllers(&failing);
  ASSERT_NE(nullptr, none);
  EXPECT_EQ(0, none->getCount());
  delete none;
  ControllerMgmt::setLibraryMgmt(nullptr);
}

TEST_F(SendCommand, ManagersThatFindNothingLeaveTheRegistry) {
  // One RAID controller and no library adapter: the library's manager finds nothing.
  machine.setState(test_support::fixtureJson("ctrl_plain.json"));
  // Searching removes managers from the registry, so it is emptied and filled again to start from
  // the full set.
  resetControllerMgmts();
  registerControllerMgmts();
  ControllerMgmt *mgmt = ControllerMgmt::getInstance();
  ArrayList<ControllerId *> *ids = mgmt->getControllerIds();
  ASSERT_NE(nullptr, ids);
  EXPECT_EQ(1, ids->getCount());
  EXPECT_EQ(1, ControllerMgmt::getRegistry()->getCount());
  ArrayList<Controller *> *controllers = mgmt->getControllers(ids);
  ASSERT_EQ(1, controllers->getCount());
  // A controller keeps the pointer to its id, so controllers are released before the ids are
  // deleted.
  controllers->get(0)->release();
  delete controllers;
  delete ids->get(0);
  delete ids;

  // With no ports left the remaining manager finds nothing either, and the registry shrinks from
  // one entry to none.
  machine.setState({{"ports", nlohmann::json::array()}});
  EXPECT_EQ(nullptr, mgmt->getControllerIds());
  EXPECT_EQ(0, ControllerMgmt::getRegistry()->getCount());
  resetControllerMgmts();
}

// The second delete must do nothing, which holds because the first one leaves the pointer null.
TEST_F(SendCommand, SupportedIdsAreDeletedOnce) {
  ASSERT_NE(nullptr, ControllerMgmt::getSupportedIds());
  ControllerMgmt::deleteSupportedIds();
  EXPECT_EQ(nullptr, ControllerMgmt::getSupportedIds());
  ControllerMgmt::deleteSupportedIds();
  // Discovery matches against the supported ids, so without them the Windows manager finds nothing
  // although the machine is still there.
  EXPECT_EQ(nullptr, WindowsControllerMgmt::getInstance()->getControllerIds());
  // Rebuilds the shared list for later tests. The manager takes over the entries, so just the
  // emptied-out container is deleted here, unlike in the test that deletes the ids itself.
  for (auto *list : {QenSasHwrController::getSupportedIds(), ITSasHwrController::getSupportedIds()}) {
    ControllerMgmt::addSupportedIds(list);
    delete list;
  }
  EXPECT_EQ(17, ControllerMgmt::getSupportedIds()->getCount());
  EXPECT_EQ(0, getCtrlIndexBase());
}

}  // namespace controllers_test
