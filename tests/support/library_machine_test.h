// The fixture of the data-object tests on the emulated IT and IR3 adapters: the library's
// copies come up on a private machine (the built-in one unless the test sets another) at the
// first request a test makes, and go down at its end; what the system hands them is seen
// through the library's tap. Also the adapters' state as the emulator keeps it, which the
// command tests on the adapters share.
//
//   class ItUtils : public test_support::LibraryMachineTest {};
//   TEST_F(ItUtils, ...) {
//     machine.addFault({{"port", kItPort}, {"mpi_function", "config"}, {"action", "os_error"}});
//     EXPECT_EQ(TL_ERR_IOCTL_FAILED, ITUtils::getTlCtrlInfo(kIt, kItId, &info));
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "access/controller.h"
#include "access/tl_it_controller_mgmt.h"
#include "emu/ioc/ioc_defaults.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/library_tap.h"

namespace test_support {

// The adapter of the port as the emulator holds it now, and a change of it (as another
// program would make it, the library learning of it by the change's event).
nlohmann::json adapterState(const EmulatedMachine &machine, size_t port);
void editAdapterState(EmulatedMachine &machine, size_t port,
                      const std::function<void(nlohmann::json &)> &change);
// What the library's copies do on an event of their adapters: what they held is read again
// (before a fault placed for a read that would otherwise be answered from what is held).
void noteAdapterEvent();

// A copy ("nvram", "current") of a page of the adapter's store, by its key ("0x09/11"): the
// bytes kept (none when the store keeps no such copy), and a copy laid in.
std::vector<uint8_t> storedPage(const nlohmann::json &adapter, const std::string &key,
                                const std::string &copy);
void storePage(nlohmann::json &adapter, const std::string &key, const std::string &copy,
               const std::vector<uint8_t> &bytes);

// The built-in machine's library adapters: their ports, the copies' controller types and the
// ids the copies give their first adapter.
struct LibraryAdapterNames {
  static constexpr size_t kItPort = emu::kDefaultItPort;
  static constexpr size_t kIr3Port = emu::kDefaultIr3Port;
  static constexpr uint32_t kIt = 15;
  static constexpr uint32_t kIr3 = 16;
  static constexpr uint32_t kItId = 0x05000000;
  static constexpr uint32_t kIr3Id = 0x04000000;
};

// A library adapter's controller as discovery makes it (index 1), with its id, which the
// controller needs while it lives.
struct LibraryController {
  void open(uint8_t type, uint32_t ctrlId, uint32_t bus);

  std::unique_ptr<TlItCtrlId> id;
  std::unique_ptr<Controller> controller;
};

class LibraryMachineTest : public testing::Test, public LibraryAdapterNames {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Takes the copies down, so that the next request brings them up on the machine as it is
  // then (as the next run of the program would); the tap starts empty.
  void restartLibraries();

  nlohmann::json adapter(size_t port = kItPort) const { return adapterState(machine, port); }
  void editAdapter(size_t port, const std::function<void(nlohmann::json &)> &change) {
    editAdapterState(machine, port, change);
  }

  EmulatedMachine machine;
};

}  // namespace test_support
