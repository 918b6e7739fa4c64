/*
 * Builds the setup shared by the controller-data tests: an emulated machine, the controller on its
 * port 1 and a data object over that controller. A test calls open first, then changes the
 * machine's state or adds faults and reads the results through the data object. Replies can be
 * held both by the controller and by the data object, so the helpers that change the machine drop
 * the controller's reads, and reopen also replaces the data object. ScopedTimeZone and the
 * section_rows functions stand apart from this setup.
 */
#include "tests/data/ctrl_data_support.h"

#include <cstdlib>
#include <ctime>

#include "access/controller_mgmt.h"
#include "access/windows_controller_mgmt.h"
#include "core/run_flags.h"
#include "emu/emulator.h"
#include "emu/json_access.h"

CtrlDataTest::~CtrlDataTest() {
  // The data object was built on the controller pointer, so it goes before the controller is
  // released; machine_ is declared first and therefore destroyed last.
  data_.reset();
  releaseController(controller_);
  resetRunFlags();
}

void CtrlDataTest::open(const std::string &fixture, uint8_t idType) {
  data_.reset();
  releaseController(controller_);
  controller_ = nullptr;
  machine_.reset();
  machine_ = fixture.empty() ? std::make_unique<test_support::EmulatedMachine>()
                             : std::make_unique<test_support::EmulatedMachine>(fixture);
  ControllerMgmt::getInstance();
  id_ = std::make_unique<WindowsCtrlId>(0x1FC4, 0x0016, 0x1FC5, 0x4240, "\\\\.\\scsi1:", idType);
  controller_ = WindowsControllerMgmt::getInstance()->getController(id_.get());
  ASSERT_NE(nullptr, controller_);
  data_ = std::make_unique<ProbeAdapterData>(controller_);
  // Requests made while getting the controller are not counted, so a test's count starts with its
  // own calls.
  resetExchanges();
}

// A fresh data object looks at the controller anew, as the next command would.
void CtrlDataTest::reopen() {
  // A new data object alone could still be answered from the controller's held reads.
  controller_->dropReads();
  data_ = std::make_unique<ProbeAdapterData>(controller_);
}

nlohmann::json CtrlDataTest::controllerState() const {
  nlohmann::json state = machine_->state();
  for (const nlohmann::json &port : state["ports"]) {
    if (port.value("port", 0) == 1) return port["controller"];
  }
  return nlohmann::json();
}

void CtrlDataTest::editController(const std::function<void(nlohmann::json &)> &change) {
  machine_->edit([&](nlohmann::json &m) {
    for (nlohmann::json &port : m["ports"]) {
      if (port.value("port", 0) == 1) change(port["controller"]);
    }
  });
  // What the controller answered before no longer holds.
  if (controller_ != nullptr) controller_->dropReads();
}

void CtrlDataTest::setController(const nlohmann::json &patch) {
  editController([&](nlohmann::json &c) { c.merge_patch(patch); });
  reopen();
}

void CtrlDataTest::failOpcode(uint32_t opcode, uint32_t status, int count) {
  nlohmann::json fault = {{"port", 1}, {"opcode", emu::hexText(opcode)}, {"action", "status"},
                          {"status", status}};
  // With the default of -1 the fault carries no count member, so it is not limited to a number of
  // requests.
  if (count >= 0) fault["count"] = count;
  machine_->addFault(fault);
  if (controller_ != nullptr) controller_->dropReads();
}

uint64_t CtrlDataTest::exchanges() const { return emu::emulatorStats().exchanges; }

void CtrlDataTest::resetExchanges() { emu::resetEmulatorStats(); }

ScopedTimeZone::ScopedTimeZone(const char *zone) {
  const char *old = std::getenv("TZ");
  had_ = old != nullptr;
  // Copied, because the setenv below may invalidate the pointer getenv returned.
  if (had_) old_ = old;
  ::setenv("TZ", zone, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (had_) {
    ::setenv("TZ", old_.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  tzset();
}

namespace section_rows {

std::vector<std::string> names(const json::Object &section) {
  std::vector<std::string> out;
  for (const json::Object::Member &m : section) out.push_back(m.name);
  return out;
}

bool has(const json::Object &section, const std::string &name) {
  return section.Find(name) != section.end();
}

std::string text(json::Object &section, const std::string &name) {
  // Checked first so that an absent member never reaches the unchecked cast; a present one must be
  // a string.
  if (!has(section, name)) return "<absent>";
  return static_cast<json::String &>(section[name]).Value();
}

int32_t number(json::Object &section, const std::string &name) {
  return section[name].ConvertTo<json::Long>().Value();
}

}  // namespace section_rows
