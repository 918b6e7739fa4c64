// A controller of the emulated machine's RAID port for the data-object tests, and edits of
// its configuration model.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/controller_mgmt.h"
#include "access/windows_controller_mgmt.h"
#include "emu/emulator.h"
#include "model/raid_manager.h"
#include "tests/support/emulated_machine.h"

namespace test_support {

// The controller on "\\.\scsi1:"; at the end the RAID managers are deleted and the
// controller released.
class TestController {
 public:
  TestController() : id_(0, 0, 0, 0, "\\\\.\\scsi1:", 0) {
    ControllerMgmt::getInstance();
    controller_ = WindowsControllerMgmt::getInstance()->getController(&id_);
    emu::resetEmulatorStats();
  }
  ~TestController() {
    RaidManager::deleteInstances();
    releaseController(controller_);
  }
  TestController(const TestController &) = delete;
  TestController &operator=(const TestController &) = delete;

  Controller *get() const { return controller_; }

 private:
  WindowsCtrlId id_;
  Controller *controller_ = nullptr;
};

inline uint64_t exchanges() { return emu::emulatorStats().exchanges; }

// The RAID controller of the machine, to change its model.
inline nlohmann::json &raidController(nlohmann::json &machine) {
  return machine["ports"][1]["controller"];
}

} // namespace test_support
