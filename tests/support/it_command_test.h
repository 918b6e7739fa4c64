// The fixture of the command tests on the library's adapters over the scripted library
// (fake_library.h): each test starts with the controller managers registered afresh and the
// scripted copies empty, scripts the adapters it needs, and ends with the library's own
// entries back.
//
//   class ItShow : public test_support::ItCommandTest {
//     void SetUp() override {
//       ItCommandTest::SetUp();
//       addIt(&adapter);  // the IT copy's adapter, its records answered by `adapter`
//     }
//     it_support::Adapter adapter;
//   };
#pragma once

#include <cstdint>

#include "tests/commands/command_run.h"
#include "tests/data/it_adapter_support.h"
#include "tests/support/fake_library.h"

namespace test_support {

class ItCommandTest : public command_test::CommandRun {
 protected:
  // The copies' ids for their first adapter.
  static constexpr uint32_t kItId = 0x05000000;
  static constexpr uint32_t kIr3Id = 0x04000000;

  void SetUp() override;
  void TearDown() override;

  // The IT copy's adapter (bus 0x41), whose other commands `records` answers when given; the
  // script's entry, to change before the first run.
  FakeAdapter &addIt(it_support::Adapter *records = nullptr);
  // The IR3 copy's adapter (bus 0x42), the same way.
  FakeAdapter &addIr3(it_support::Adapter *records = nullptr);
  // Has `records` answer the adapter's own controller record, as discovery wants it: the
  // VX-9300-8i's name and PCI ids, the rest zero until the test fills it.
  static void ownRecord(it_support::Adapter &records);
};

}  // namespace test_support
