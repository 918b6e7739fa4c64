// A controller-data object over an emulated controller profile, for the controller-data tests.
//
//   CtrlDataTest: open("ctrl_plain.json"); data().getRebuildRate(&rate); exchanges() ...
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/controller.h"
#include "access/controller_id.h"
#include "data/controller/adapter_data_vki.h"
#include "tests/support/emulated_machine.h"

// The data object with its held records open to the tests, standing in for the setters that
// change them.
class ProbeAdapterData : public AdapterDataVki {
 public:
  using AdapterDataVki::AdapterDataVki;
  VX_CTLR_PROP *heldProperties() { return ctlrProp_.get(); }
  VX_BIOS_DATA *heldBios() { return biosData_.get(); }
  VX_SAS_MUX_INFO *heldMux() { return muxInfo_.get(); }
  void markProperties() { propertiesChanged_ = 1; }
  void markBios() { biosChanged_ = 1; }
  void markMux() { muxChanged_ = 1; }
};

class CtrlDataTest : public testing::Test {
 protected:
  ~CtrlDataTest() override;

  // The machine of a fixture (or the built-in one for ""), a controller on its port 1 and a
  // fresh data object; the exchange count starts at 0.
  // idType: the controller id's kind (1: found on a port with the marker device).
  void open(const std::string &fixture, uint8_t idType = 0);
  // A new data object on the same controller (nothing held, by it or the controller).
  void reopen();

  ProbeAdapterData &data() { return *data_; }
  // The same object through the interface the facade uses.
  AdapterData &iface() { return *data_; }
  Controller *controller() { return controller_; }
  test_support::EmulatedMachine &machine() { return *machine_; }
  // The controller object of port 1 as the emulator has it now.
  nlohmann::json controllerState() const;
  // Changes the controller object of port 1, as another program would between two commands
  // (the controller's read cache forgets what it held).
  void editController(const std::function<void(nlohmann::json &)> &change);
  // Merges the patch into the controller object of port 1 (objects merge, other values are
  // replaced) and starts a fresh data object, which reads everything anew.
  void setController(const nlohmann::json &patch);
  // A fault on port 1 for one opcode: the request answers `status` (count: how often).
  void failOpcode(uint32_t opcode, uint32_t status, int count = -1);

  // Device exchanges since open (or the last resetExchanges).
  uint64_t exchanges() const;
  void resetExchanges();

 private:
  std::unique_ptr<test_support::EmulatedMachine> machine_;
  std::unique_ptr<WindowsCtrlId> id_;
  Controller *controller_ = nullptr;
  std::unique_ptr<ProbeAdapterData> data_;
};

// Sets the local time zone for the life of the object.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char *zone);
  ~ScopedTimeZone();

 private:
  bool had_ = false;
  std::string old_;
};

// Reading a report section in the tests: its member names in order, whether it has one, and
// a member's text ("<absent>" when it has none) or number.
namespace section_rows {

std::vector<std::string> names(const json::Object &section);
bool has(const json::Object &section, const std::string &name);
std::string text(json::Object &section, const std::string &name);
int32_t number(json::Object &section, const std::string &name);

}  // namespace section_rows
