/*
 * Runs each command test over the scripted library, with adapters added to the IT and IR3 copies
 * as the test asks. SetUp puts the base fixture first, then fresh controller managers, then the
 * fake. TearDown removes the fake before it registers the managers again, and ends with the base.
 */
#include "tests/support/it_command_test.h"

#include <cstring>

#include "access/controller_mgmt.h"

namespace test_support {

namespace {

FakeAdapter &add(FakeCopy &copy, uint32_t type, uint32_t id, uint32_t bus,
                 it_support::Adapter *records) {
  FakeAdapter adapter{id};
  adapter.bus = bus;
  copy.adapters.push_back(adapter);
  if (records != nullptr) it_support::install(type, id, records);
  // The stored entry, not the local above, so that a test's changes reach the script.
  return copy.adapters.back();
}

}  // namespace

void ItCommandTest::SetUp() {
  CommandRun::SetUp();
  resetControllerMgmts();
  registerControllerMgmts();
  installFakeLibrary();
}

void ItCommandTest::TearDown() {
  removeFakeLibrary();
  resetControllerMgmts();
  registerControllerMgmts();
  CommandRun::TearDown();
}

FakeAdapter &ItCommandTest::addIt(it_support::Adapter *records) {
  return add(fakeIt(), 15, kItId, 0x41, records);
}

FakeAdapter &ItCommandTest::addIr3(it_support::Adapter *records) {
  return add(fakeIr3(), 16, kIr3Id, 0x42, records);
}

void ItCommandTest::ownRecord(it_support::Adapter &records) {
  records.ownInfo = true;
  std::strcpy(records.info.product_name, "VX-9300-8i");
  records.info.pci_vendor_id = 0x1FC4;
  records.info.pci_device_id = 0x00A2;
  records.info.pci_sub_vendor_id = 0x1FC5;
  records.info.pci_sub_device_id = 0x3090;
}

}  // namespace test_support
