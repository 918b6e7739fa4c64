// The controller's health code as the configuration data works it out from the controller
// information, the module, the enclosures, the drives and the virtual drives.
#include <gtest/gtest.h>

#include <functional>

#include "core/run_flags.h"
#include "model/raid_manager.h"
#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_health_test {

namespace {

class CtrlHealth : public CtrlDataTest {
 protected:
  void TearDown() override { RaidManager::deleteInstances(); }

  // The health code of the built-in controller after the change.
  uint8_t healthAfter(const std::function<void(nlohmann::json &)> &change) {
    RaidManager::deleteInstances();
    open("");
    editController(change);
    RaidManager *manager = RaidManager::getInstance(controller());
    EXPECT_NE(nullptr, manager);
    return manager != nullptr ? manager->getControllerStatus() : 0xEE;
  }
};

}  // namespace

TEST_F(CtrlHealth, EachReasonGivesItsCode) {
  using Change = std::function<void(nlohmann::json &)>;
  const struct {
    const char *name;
    Change change;
    uint8_t code;
  } cases[] = {
      {"everything optimal", [](nlohmann::json &) {}, 0},
      // Safe mode wins over everything after it, even when all else is well.
      {"safe-mode boot", [](nlohmann::json &c) { c["status_flags"] = "0x0400"; }, 2},
      {"uncorrectable memory errors", [](nlohmann::json &c) { c["mem_uncorrectable_error_count"] = 1; }, 1},
      {"flash device degraded",
       [](nlohmann::json &c) {
         c["adapter_operations4"] = "0x5E5F3B0C";
         c["status_flags"] = "0x2000";
       },
       1},
      {"flash device failed",
       [](nlohmann::json &c) {
         c["adapter_operations4"] = "0x5E5F3B0C";
         c["status_flags"] = "0x4000";
       },
       3},
      {"flash device state without its support bit",
       [](nlohmann::json &c) { c["status_flags"] = "0x4000"; }, 0},
      {"module failing", [](nlohmann::json &c) { c["battery"]["fw_status"] = "0x00000400"; }, 1},
      {"no module at all", [](nlohmann::json &c) { c.erase("battery"); }, 0},
      {"enclosure fault", [](nlohmann::json &c) { c["enclosures"][0]["status"] = 1; }, 1},
      // The virtual drive is held optimal, so that only the drive tells.
      {"failed drive",
       [](nlohmann::json &c) {
         c["drives"][0]["state"] = "failed";
         c["config"]["lds"][0]["state"] = 3;
       },
       1},
      {"unconfigured bad drive", [](nlohmann::json &c) { c["drives"][6]["state"] = 0x01; }, 1},
      {"predictive failure", [](nlohmann::json &c) { c["drives"][7]["pred_fail"] = 2; }, 1},
      {"degraded virtual drive", [](nlohmann::json &c) { c["config"]["lds"][1]["state"] = 2; }, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.code, healthAfter(c.change)) << c.name;
  }
}

TEST_F(CtrlHealth, TheAlternateTermsReadTheModuleStatusWord) {
  // Bit 3 needs attention only in the alternate terms' list, which the controller's own OEM
  // type selects, whatever terminology the run has taken from another controller.
  altTerminology = 0;
  EXPECT_EQ(1, healthAfter([](nlohmann::json &c) {
              c["oem"] = 3;
              c["battery"]["fw_status"] = "0x00000008";
            }));
  altTerminology = 1;
  EXPECT_EQ(0, healthAfter([](nlohmann::json &c) { c["battery"]["fw_status"] = "0x00000008"; }));
  altTerminology = 0;
}

TEST_F(CtrlHealth, AnUnreadableControllerGivesTheStatusLowByte) {
  RaidManager::deleteInstances();
  open("");
  RaidManager *manager = RaidManager::getInstance(controller());
  ASSERT_NE(nullptr, manager);
  failOpcode(VX_DCMD_CTRL_GET_INFO, 0x2D);
  EXPECT_EQ(0x2D, manager->getControllerStatus());
}

TEST_F(CtrlHealth, TheHealthFixturesGiveTheirCodes) {
  const struct {
    const char *fixture;
    uint8_t code;
  } cases[] = {
      {"cfg_unconfigured.json", 0},     {"health_failed_drive.json", 1},
      {"health_degraded_vd.json", 1},   {"health_enclosure_fault.json", 1},
      {"health_predictive.json", 1},    {"health_flash_degraded.json", 1},
      {"health_safe_mode.json", 2},     {"health_flash_failed.json", 3},
  };
  for (const auto &c : cases) {
    RaidManager::deleteInstances();
    open(c.fixture);
    RaidManager *manager = RaidManager::getInstance(controller());
    ASSERT_NE(nullptr, manager) << c.fixture;
    EXPECT_EQ(c.code, manager->getControllerStatus()) << c.fixture;
  }
}

TEST_F(CtrlHealth, AnUnreadableEnclosureListReportsNoEnclosure) {
  RaidManager::deleteInstances();
  open("health_enclosure_fault.json");
  RaidManager *manager = RaidManager::getInstance(controller());
  ASSERT_NE(nullptr, manager);
  // A failed read leaves nothing of the faulty enclosure behind.
  failOpcode(VX_DCMD_ENCL_GET_LIST, 0x2D);
  EXPECT_EQ(0, manager->getControllerStatus());
}

}  // namespace ctrl_health_test
