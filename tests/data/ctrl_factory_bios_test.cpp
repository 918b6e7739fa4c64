// Manufacturing defaults and page, the OEM record, the BIOS settings and the controller clock.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "data/controller/oem_names.h"
#include "model/vd_id.h"
#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_factory_bios_test {

namespace {

class CtrlFactoryBios : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }

  // Both helpers merge into the stored record, so members a test does not name keep their earlier
  // values. They also start a new data object but leave the exchange count running.
  void setDefaults(const nlohmann::json &members) { setController({{"mfc_defaults", members}}); }
  void setBios(const nlohmann::json &members) { setController({{"bios", members}}); }
};

} // namespace

// Each stored value is used for both policies. Stored 0 reads back as write code 1 and read code
// 2, while stored 1 gives 0 for both. Stored 3 has no mapping: the status is 0xFFFFFFFF and the
// output keeps its 0x77.
TEST_F(CtrlFactoryBios, DefaultPoliciesMapToTheVirtualDriveCodes) {
  struct Case {
    uint8_t stored;
    uint32_t writeStatus;
    uint8_t write;
    uint32_t readStatus;
    uint8_t read;
  } const cases[] = {
      {0, 0, 1, 0, 2}, {1, 0, 0, 0, 0}, {2, 0, 2, 0, 0}, {3, 0xFFFFFFFF, 0x77, 0xFFFFFFFF, 0x77},
  };
  for (const Case &c : cases) {
    setDefaults({{"default_write_policy", c.stored}, {"default_read_policy", c.stored}});
    uint8_t write = 0x77, read = 0x77;
    EXPECT_EQ(c.writeStatus, data().getDefaultWrPolicy(&write)) << int(c.stored);
    EXPECT_EQ(c.write, write) << int(c.stored);
    EXPECT_EQ(c.readStatus, data().getDefaultRdPolicy(&read)) << int(c.stored);
    EXPECT_EQ(c.read, read) << int(c.stored);
  }
}

TEST_F(CtrlFactoryBios, FactoryDefaults) {
  setDefaults({{"cache_when_bbu_bad", 1}, {"cached_io", 1}, {"default_strip_size", 8},
               {"uncertified_hdd_policy", 2}});
  uint8_t v = 9;
  uint64_t address = 0;
  EXPECT_EQ(0u, data().getDefaultWriteCacheBadBBU(&v));
  EXPECT_EQ(1, v);
  EXPECT_EQ(0u, data().getDefaultCachePolicy(&v));
  // The answer is the stored cached_io less one here: 1 gives 0, and 2 gives 1 further down.
  EXPECT_EQ(0, v);
  EXPECT_EQ(0u, data().getDefaultStrpSz(&v));
  EXPECT_EQ(8, v);
  EXPECT_EQ(0u, data().getDiskCertificationPolicy(&v));
  EXPECT_EQ(2, v);
  EXPECT_EQ(0u, data().getAdpSASAddress(&address));
  EXPECT_EQ(0x500605B00A1B2C30u, address);
  setDefaults({{"cache_when_bbu_bad", 2}, {"cached_io", 2}});
  v = 9;
  // A stored 2 is refused and the output stays at 9.
  EXPECT_EQ(0xFFFFFFFFu, data().getDefaultWriteCacheBadBBU(&v));
  EXPECT_EQ(9, v);
  EXPECT_EQ(0u, data().getDefaultCachePolicy(&v));
  EXPECT_EQ(1, v);
  // The five getters before the second setDefaults share one read of the defaults record, and the
  // two after it share another on the new object.
  EXPECT_EQ(2u, exchanges()); // one read for each of the two objects
}

// A stored write policy of 0 gives 1 whatever the other inputs are. With 1 stored, a nonzero
// cache_when_bbu_bad gives 3; with that at 0 the battery decides, 0 when present and 1 when not.
// Stored values above 1 give 3.
TEST_F(CtrlFactoryBios, WritePolicyToApplyByDefault) {
  struct Case {
    uint8_t w;
    uint8_t c;
    bool battery;
    uint8_t expected;
  } const cases[] = {
      {0, 0, true, 1}, {0, 1, false, 1}, {1, 0, false, 1}, {1, 0, true, 0},
      {1, 1, false, 3}, {1, 2, true, 3}, {2, 0, true, 3}, {7, 0, false, 3},
  };
  for (const Case &c : cases) {
    editController([&](nlohmann::json &s) {
      s["mfc_defaults"]["default_write_policy"] = c.w;
      s["mfc_defaults"]["cache_when_bbu_bad"] = c.c;
      // Bit 0x80 of adapter_operations is what tells the getter that a battery is present.
      s["adapter_operations"] = c.battery ? 0x80 : 0;
    });
    reopen();
    uint8_t policy = 9;
    EXPECT_EQ(0u, data().getWrPolicyDefaultChng(&policy));
    EXPECT_EQ(c.expected, policy) << int(c.w) << "/" << int(c.c) << "/" << c.battery;
  }
}

// OEM types 6, 7 and 9 give policy 2, the other listed types give 0.
TEST_F(CtrlFactoryBios, DiskCachePolicyByOemType) {
  const struct {
    uint32_t oem;
    uint8_t policy;
  } cases[] = {{6, 2}, {7, 2}, {9, 2}, {8, 0}, {2, 0}, {3, 0}};
  for (const auto &c : cases) {
    // No reopen is needed: the data object asks for the OEM record on every call, and
    // editController has dropped the controller's copy.
    editController([&](nlohmann::json &s) { s["oem"] = c.oem; });
    uint8_t policy = 9;
    EXPECT_EQ(0u, data().getDefaultDiskCachePolicy(&policy));
    EXPECT_EQ(c.policy, policy) << c.oem;
  }
  // Without a count the fault lasts for both calls below; each returns the status and leaves its
  // output alone.
  failOpcode(VX_DCMD_CTRL_OEM_GET, 0x0C);
  uint8_t policy = 9;
  uint32_t oem = 99;
  EXPECT_EQ(0x0Cu, data().getDefaultDiskCachePolicy(&policy));
  EXPECT_EQ(9, policy);
  EXPECT_EQ(0x0Cu, data().getOem(&oem));
  EXPECT_EQ(99u, oem);
}

TEST_F(CtrlFactoryBios, SerialNumberOfTheManufacturingPage) {
  char *serial = nullptr;
  EXPECT_EQ(0u, data().getCtrlManfactureSno(&serial, 0));
  ASSERT_NE(nullptr, serial);
  EXPECT_STREQ("SKC4012345", serial);
  // The getter hands over an array made with new[], so the caller frees it after each success.
  delete[] serial;
  // A serial that fills its 16 bytes ends there, not in the revision behind it.
  open("ctrl_oem3.json");
  EXPECT_EQ(0u, data().getCtrlManfactureSno(&serial, 0));
  ASSERT_NE(nullptr, serial);
  EXPECT_STREQ("BOARD0123456789Z", serial);
  delete[] serial;
  // A page the board does not have: null and the status.
  serial = reinterpret_cast<char *>(1);
  // The pointer starts non-null so that the null afterwards must have been stored by the failing
  // call.
  EXPECT_NE(0u, data().getCtrlManfactureSno(&serial, 3));
  EXPECT_EQ(nullptr, serial);
}

TEST_F(CtrlFactoryBios, BiosSettings) {
  struct Case {
    nlohmann::json bios;
    uint8_t enabled, continues, stopOnError, headless, safeMode, autoSelect, mode;
  };
  // bios_disable is inverted, and any nonzero auto_select_boot_disabled, such as 5, reads as 1.
  // continue_on_error is returned unchanged as the boot mode and also drives four flags: 0 sets
  // only stop-on-error, 1 to 3 set continue, and the headless and safe-mode getters answer 2 and 3
  // for exactly those values and 0 otherwise.
  const Case cases[] = {
      {{{"bios_disable", 0}, {"continue_on_error", 0}, {"auto_select_boot_disabled", 0}},
       1, 0, 1, 0, 0, 0, 0},
      {{{"bios_disable", 1}, {"continue_on_error", 1}, {"auto_select_boot_disabled", 5}},
       0, 1, 0, 0, 0, 1, 1},
      {{{"bios_disable", 0}, {"continue_on_error", 2}, {"auto_select_boot_disabled", 0}},
       1, 1, 0, 2, 0, 0, 2},
      {{{"bios_disable", 0}, {"continue_on_error", 3}, {"auto_select_boot_disabled", 0}},
       1, 1, 0, 0, 3, 0, 3},
  };
  for (const Case &c : cases) {
    setBios(c.bios);
    uint8_t v[7] = {};
    EXPECT_EQ(0u, data().getbiosStatus(&v[0]));
    EXPECT_EQ(0u, data().getbiosBEStatus(&v[1]));
    EXPECT_EQ(0u, data().getbiosSOEStatus(&v[2]));
    EXPECT_EQ(0u, data().getbiosHCOEStatus(&v[3]));
    EXPECT_EQ(0u, data().getbiosHSMStatus(&v[4]));
    EXPECT_EQ(0u, data().getbiosABS(&v[5]));
    EXPECT_EQ(0u, data().getBIOSBootMode(&v[6]));
    // Same order as the getter calls above, since the loop compares by index.
    const uint8_t expected[7] = {c.enabled,  c.continues,  c.stopOnError, c.headless,
                                 c.safeMode, c.autoSelect, c.mode};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(expected[i], v[i]) << c.bios.dump() << " value " << i;
  }
  // These two come back as stored, not reduced to a flag.
  setBios({{"device_exposure", 4}, {"ekm_boot_agent", 16}});
  uint8_t exposure = 0, agent = 0;
  EXPECT_EQ(0u, data().getbiosDeviceExposure(&exposure));
  EXPECT_EQ(0u, data().getbiosEKMStatus(&agent));
  EXPECT_EQ(4, exposure);
  EXPECT_EQ(16, agent);
}

// One target id serves both kinds of device, and boot_device_is_pd decides which getter reports
// it. Target 5 with the flag at 0 is virtual drive 5 and physical id 0xFFFF; 0x1A with the flag at
// 1 is physical id 0x1A and a null virtual drive. Target 0xFFFF means neither, and both getters
// still return 0.
TEST_F(CtrlFactoryBios, BootDevice) {
  struct Case {
    uint16_t target;
    uint8_t isPd;
    uint16_t pd;
    int vd; // -1: none
  } const cases[] = {{5, 0, 0xFFFF, 5}, {0x1A, 1, 0x1A, -1}, {0xFFFF, 0, 0xFFFF, -1}};
  for (const Case &c : cases) {
    setBios({{"boot_target_id", c.target}, {"boot_device_is_pd", c.isPd}});
    uint16_t pd = 0;
    EXPECT_EQ(0u, data().getBootPdDevId(&pd));
    EXPECT_EQ(c.pd, pd);
    VdId *vd = reinterpret_cast<VdId *>(1);
    EXPECT_EQ(0u, data().getBootVdId(&vd));
    // The caller owns the returned id; holding it here frees it even when an ASSERT leaves the
    // test early.
    std::unique_ptr<VdId> owned(vd);
    if (c.vd < 0) {
      EXPECT_EQ(nullptr, vd);
    } else {
      ASSERT_NE(nullptr, vd);
      EXPECT_EQ(c.vd, vd->getTargetId());
      // The boot record supplies only a target id, so the sequence number is 0xFFFF.
      EXPECT_EQ(0xFFFF, static_cast<VdIdVki *>(vd)->getSeqNum());
    }
  }
  failOpcode(VX_DCMD_CTRL_BIOS_DATA_GET, 0x0C);
  // failOpcode drops only the controller's reads; the data object still holds the BIOS record from
  // the last case and would answer from it.
  reopen();
  VdId *vd = reinterpret_cast<VdId *>(1);
  uint16_t pd = 7;
  EXPECT_EQ(0x0Cu, data().getBootVdId(&vd));
  // The two getters differ on failure: the virtual drive pointer is set to null, while the
  // physical id keeps its 7.
  EXPECT_EQ(nullptr, vd);
  EXPECT_EQ(0x0Cu, data().getBootPdDevId(&pd));
  EXPECT_EQ(7, pd);
}

TEST_F(CtrlFactoryBios, PciSlotAndClock) {
  uint8_t slot = 0;
  EXPECT_EQ(0u, data().getPCISlotNumber(&slot));
  EXPECT_EQ(3, slot);
  // mktime below reads the fields as local time, so a fixed zone keeps the host's own zone out of
  // the comparison.
  ScopedTimeZone zone("UTC0");
  // The machine's clock ten days ahead of the host's.
  machine().edit([](nlohmann::json &m) { m["clock"]["offset_ms"] = 10LL * 86400 * 1000; });
  time_t expected = std::time(nullptr) + 10 * 86400;
  VX_CTRL_TIME clock = {};
  ASSERT_EQ(0u, data().getCtrlTime(&clock));
  std::tm read = {};
  // std::tm counts years from 1900 and months from 0, while the controller's record holds the full
  // year and months from 1.
  read.tm_year = clock.year - 1900;
  read.tm_mon = clock.month - 1;
  read.tm_mday = clock.day;
  read.tm_hour = clock.hour;
  read.tm_min = clock.minute;
  read.tm_sec = clock.second;
  // Two seconds of slack cover the time between reading the host's clock and the controller's.
  EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(std::mktime(&read)), 2.0);
}

// Checks both ends of the range and the values just outside it, 0 and 11, which get the fallback
// text and not a null pointer.
TEST(OemIdNames, NeutralNamesForOneToTen) {
  EXPECT_STREQ("OEM1", oemIdName(1));
  EXPECT_STREQ("OEM10", oemIdName(10));
  EXPECT_STREQ("Unknown", oemIdName(0));
  EXPECT_STREQ("Unknown", oemIdName(11));
  EXPECT_STREQ("Unknown", oemIdName(0xFFFFFFFF));
}

}  // namespace ctrl_factory_bios_test
