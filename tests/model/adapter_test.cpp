// The adapter's own answers on the emulated controller: the boot drive and boot virtual
// drive from the BIOS data, and the room left for SSD-cache virtual drives.
#include <gtest/gtest.h>

#include "tests/model/model_test_support.h"

namespace adapter_test {

using namespace model_test;

namespace {

class AdapterModel : public ModelTest {
 protected:
  Adapter *adapter(RaidManager *m) {
    Adapter *a = nullptr;
    EXPECT_EQ(0u, m->getAdapter(&a));
    return a;
  }
};

TEST_F(AdapterModel, BootDevice) {
  struct {
    uint16_t target;
    uint8_t isPd;
    int bootVd;  // target id found; -1: none (out pointer untouched)
    int bootPd;  // device id found; -1: none
  } cases[] = {
      {1, 0, 1, -1}, {0, 0, 0, -1}, {7, 0, -1, -1}, {0xFFFF, 0, -1, -1},
      {14, 1, -1, 14}, {3, 1, -1, -1}, {0xFFFF, 1, -1, -1},
  };
  for (const auto &c : cases) {
    patchController(machine, {{"bios", {{"boot_target_id", c.target}, {"boot_device_is_pd", c.isPd}}}});
    RaidManager::deleteInstances();
    RaidManager *m = built();
    VirtualDisk *vd = nullptr;
    PhysicalDevice *pd = nullptr;
    EXPECT_EQ(0u, adapter(m)->getBootVd(&vd)) << c.target;
    EXPECT_EQ(c.bootVd, vd != nullptr ? targetOf(vd) : -1) << c.target;
    if (c.isPd != 0) {
      EXPECT_EQ(0u, adapter(m)->getBootPd(&pd)) << c.target;
      EXPECT_EQ(c.bootPd, pd != nullptr ? deviceIdOf(pd) : -1) << c.target;
    }
  }
}

TEST_F(AdapterModel, SsdCacheRoom) {
  struct {
    uint16_t maximum, current;
    uint8_t available, limitReached;
  } cases[] = {{0, 0, 0, 0}, {4, 5, 0, 0}, {4, 3, 1, 0}, {4, 4, 1, 1}};
  for (const auto &c : cases) {
    // The size in use is that of the SSD-cache drives present: one of c.current GiB on the
    // 4 KB solid-state drive (262,144 blocks a GiB).
    machine.edit([&c](nlohmann::json &m) {
      nlohmann::json &ctrl = test_support::raidController(m);
      ctrl["max_configurable_ssc_size"] = c.maximum;
      nlohmann::json &config = ctrl["config"];
      if (config["arrays"].size() > 2) config["arrays"].erase(2);
      if (config["lds"].size() > 2) config["lds"].erase(2);
      if (c.current == 0) return;
      config["arrays"].push_back({{"ref", 2}, {"drives", {15}}, {"size", c.current * 262144}});
      config["lds"].push_back({{"target_id", 2}, {"raid", 0}, {"sscd", 1}, {"spans", {{{"array", 2}}}}});
    });
    RaidManager::deleteInstances();
    uint8_t available = 9, limit = 9;
    EXPECT_EQ(0u, adapter(built())->getSSCSizeStatus(&available, &limit));
    EXPECT_EQ(c.available, available) << c.maximum << "/" << c.current;
    EXPECT_EQ(c.limitReached, limit) << c.maximum << "/" << c.current;
  }
}

} // namespace

}  // namespace adapter_test
