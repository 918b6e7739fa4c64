/*
 * Brings the library's two copies up and down around tests on an emulated machine, and reads or
 * changes the adapter state that machine keeps. An edit changes the machine's JSON, then tells
 * both copies that their adapters changed. The fixture shuts the copies down, clears the command
 * state and installs the tap, in that order.
 */
#include "tests/support/library_machine_test.h"

#include "access/tarnlib_it_dp.h"
#include "dispatch/library_link.h"
#include "emu/json_access.h"
#include "tarnlib/copy_trait.h"
#include "tarnlib/held_reads.h"
#include "tests/support/command_state.h"

namespace test_support {

nlohmann::json adapterState(const EmulatedMachine &machine, size_t port) {
  return machine.state()["ports"][port]["adapter"];
}

void editAdapterState(EmulatedMachine &machine, size_t port,
                      const std::function<void(nlohmann::json &)> &change) {
  // The note must follow the edit: given earlier, a read in between could leave the old state
  // held.
  machine.edit([&](nlohmann::json &m) { change(m["ports"][port]["adapter"]); });
  noteAdapterEvent();
}

void noteAdapterEvent() {
  tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();
  tarnlib::NoteAdaptersChanged<tarnlib::Ir3Copy>();
}

std::vector<uint8_t> storedPage(const nlohmann::json &adapter, const std::string &key,
                                const std::string &copy) {
  // A missing page or copy falls back to an empty object or string, so the lookup does not throw.
  const nlohmann::json pages = adapter.value("pages", nlohmann::json::object());
  const nlohmann::json page = pages.value(key, nlohmann::json::object());
  return emu::hexBytes(page.value(copy, std::string()), copy.c_str());
}

void storePage(nlohmann::json &adapter, const std::string &key, const std::string &copy,
               const std::vector<uint8_t> &bytes) {
  adapter["pages"][key][copy] = emu::hexOfBytes(bytes.data(), bytes.size());
}

void LibraryController::open(uint8_t type, uint32_t ctrlId, uint32_t bus) {
  // The old controller goes first, since it still uses the id replaced below.
  controller.reset();
  id = std::make_unique<TlItCtrlId>(ctrlId, bus, 0, 0, TlItCtrlId::kUsable, 1);
  id->setType(type);
  id->setIndex(1);
  controller.reset(TlItControllerMgmt::getInstance()->getController(id.get()));
  // A fatal failure leaves only this function; the caller runs on with a null controller unless it
  // checks.
  ASSERT_NE(nullptr, controller);
}

void LibraryMachineTest::SetUp() {
  // An earlier test of the process may have left a copy up on its own machine, with providers
  // dropped: shut both down, so that each comes up on this test's machine.
  for (TL_ENTRY entry : {&ProcessLibCommandIT, &ProcessLibCommandIR3}) {
    TL_LIB_CMD_PARAM_S exit = makeTlBlock(TL_SYSTEM_CMD_TYPE, TL_EXIT_LIB);
    (void)entry(&exit);
  }
  resetCommandState();
  installLibraryTap();
}

void LibraryMachineTest::TearDown() {
  // The copies go down while the tap is still in place.
  exitLibraries();
  removeLibraryTap();
  resetCommandState();
}

void LibraryMachineTest::restartLibraries() {
  exitLibraries();
  resetCommandState();
  installLibraryTap();
}

}  // namespace test_support
