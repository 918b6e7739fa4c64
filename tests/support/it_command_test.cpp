#include "tests/support/it_command_test.h"

#include "access/controller_mgmt.h"

namespace test_support {

namespace {

FakeAdapter &add(FakeCopy &copy, uint32_t type, uint32_t id, uint32_t bus,
                 it_support::Adapter *records) {
  FakeAdapter adapter{id};
  adapter.bus = bus;
  copy.adapters.push_back(adapter);
  if (records != nullptr) it_support::install(type, id, records);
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

}  // namespace test_support
