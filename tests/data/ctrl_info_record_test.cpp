// The controller information as the emulator builds it from the state and as the system reads
// it: every field at its offset, distinct values so that a shifted field shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/data/ctrl_data_support.h"
#include "wire/vki/vx_ctrl_info.h"

namespace ctrl_info_record_test {

namespace {

// A value is written into the emulated controller's state under a JSON key, the record is read
// through the adapter data, and the bytes are compared at a fixed offset. Going by offset rather
// than by structure member means that a member moved within VX_CTRL_INFO, or a field the emulator
// writes elsewhere, fails the comparison. Texts, arrays and image lists are checked one by one
// after the table. Bits the emulator works out from other state are masked from the table check,
// and the remaining tests compare the held copy with a fresh one and follow the battery's bit.
struct Field {
  const char *key;
  size_t offset;
  size_t width;
};

// Offsets as the firmware documents them.
const Field kFields[] = {
    {"pci_vendor_id", 0, 2},          {"pci_device_id", 2, 2},
    {"pci_sub_vendor_id", 4, 2},      {"pci_sub_device_id", 6, 2},
    {"host_interface", 32, 1},        {"pcie_link_speed", 34, 1},
    {"front_end_port_count", 39, 1},  {"device_interface", 104, 1},
    {"back_end_port_count", 111, 1},  {"image_check_word", 176, 4},
    {"max_arms", 1340, 1},            {"max_spans", 1341, 1},
    {"max_arrays", 1342, 1},          {"max_lds", 1343, 1},
    {"hw_present", 1456, 4},          {"max_concurrent_cmds", 1464, 2},
    {"max_sge_count", 1466, 2},       {"max_data_transfer_size", 1468, 4},
    {"nvram_size", 1486, 2},          {"memory_size", 1488, 2},
    {"flash_size", 1490, 2},          {"mem_correctable_error_count", 1492, 2},
    {"mem_uncorrectable_error_count", 1494, 2}, {"max_ha_nodes", 1496, 1},
    {"cluster_active", 1497, 1},      {"max_strips_per_io", 1498, 2},
    {"raid_levels", 1500, 4},         {"adapter_operations", 1504, 4},
    {"ld_operations", 1508, 4},       {"stripe_size_min", 1512, 1},
    {"stripe_size_max", 1513, 1},     {"pd_operations", 1516, 4},
    {"pd_mix_support", 1520, 4},      {"ecc_bucket_count", 1524, 2},
    {"status_flags", 1528, 2},        {"fw_forward_compat_version", 1532, 2},
    {"fw_backward_compat_version", 1534, 2}, {"adapter_operations2", 1568, 4},
    {"capability_flags", 1572, 1},    {"auto_ld_power_saving", 1576, 1},
    {"perf_mode", 1583, 1},           {"max_array_drives", 1920, 2},
    {"ddf_size", 1926, 2},            {"max_lds_per_array", 1928, 1},
    {"partitions_in_ddf", 1929, 1},   {"key_mgmt_mode", 1930, 1},
    {"max_configurable_ssc_size", 1936, 2}, {"current_ssc_size", 1938, 2},
    {"fw_cache_size", 1954, 2},       {"adapter_operations3", 1956, 4},
    {"direct_spinup_per_min", 1992, 1}, {"roc_temperature", 1993, 1},
    {"ctrl_temperature", 1994, 1},    {"max_configurable_pds", 1996, 2},
    {"max_transportable_dgs", 1998, 1}, {"cluster_status", 2000, 4},
    {"num_vfs_enabled", 2021, 1},     {"adapter_operations4", 2024, 4},
    {"adapter_operations5", 2044, 2}, {"adapter_operations6", 2120, 4},
    {"shutdown_required", 2381, 1},   {"secure_boot_key_slots", 2382, 1},
    {"secure_boot_flags", 2383, 1},
};

// Bits that other state decides (the module bit, the extended array numbering, the SSD-cache
// size the SSD-cache LDs use).
const uint64_t kDerivedBits[][2] = {{1456, 0x1}, {2044, 0x1}, {2120, 0x1}, {1938, 0xFFFF}};

// Puts the number together low byte first, whatever the host's byte order or the field's
// alignment: bytes 03 02 give 0x203. The cast comes before the shift because a byte would
// otherwise be shifted as an int, too narrow for the upper half of an 8-byte field.
uint64_t readAt(const uint8_t *bytes, size_t offset, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(bytes[offset + i]) << (8 * i);
  return v;
}

// Gives the bits at this offset that the comparison must ignore, or 0 when the whole field counts.
// For offset 1938 the mask covers both bytes, so nothing of that field is compared.
uint64_t derivedMask(size_t offset) {
  for (const auto &d : kDerivedBits) {
    if (d[0] == offset) return d[1];
  }
  return 0;
}

class CtrlInfoRecord : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }
};

} // namespace

TEST_F(CtrlInfoRecord, EveryFieldAtItsOffset) {
  editController([](nlohmann::json &c) {
    uint64_t seed = 0x5A;
    for (const Field &f : kFields) {
      // An 8-byte width has its own branch because shifting a 64-bit one by 64 is undefined.
      uint64_t max = f.width == 8 ? ~0ull : (1ull << (8 * f.width)) - 1;
      // The product scatters the bits, the offset sets fields further apart, and the mask keeps
      // the value within the field. The first key, two bytes wide at offset 0, gets 0x5A *
      // 0x9E3779B1 cut to 16 bits, which is 0xC83A.
      c[f.key] = (seed * 0x9E3779B1ull + f.offset) & max;
      ++seed;
    }
    // With its terminating zero this fills the 80 bytes between offset 1344 and the serial number
    // at 1424.
    c["product_name"] = std::string(79, 'N');
    c["serial_no"] = "SERIAL-31-CHARACTERS-XXXXXXXXXX";
    c["package_version"] = "52.24.0-4872";
    c["cpld_version"] = "CPLD 1.2.3";
    c["chip_revision"] = "D1";
    c["images"] = {{{"name", "APP"}, {"version", "5.240.02-3957"}},
                   {{"name", "BIOS"}, {"version", "7.24.01.0"}}};
    c["pending_images"] = {{{"name", "APP"}, {"version", "5.250.00-4000"}}};
    c["raid_level_limits"] = {0x201, 0x22, 0x203, 0x204, 0x205, 0x106, 0x207, 0x208, 0x209, 0xF0A};
    c["perf_tuner_values"] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    c["domain_id"] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                      0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
  });
  // Taken after the edit, so the expected values are those the emulator holds and need not be
  // computed again.
  nlohmann::json state = controllerState();
  VX_CTRL_INFO info;
  ASSERT_EQ(0u, data().getControllerInfo(&info));
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&info);
  for (const Field &f : kFields) {
    // Applied to both sides below. For hw_present only bit 0 is left out and the other 31 bits
    // must still agree.
    uint64_t mask = ~derivedMask(f.offset);
    EXPECT_EQ(state[f.key].get<uint64_t>() & mask, readAt(bytes, f.offset, f.width) & mask)
        << f.key << " at " << f.offset;
  }
  EXPECT_EQ(std::string(79, 'N'), std::string(reinterpret_cast<const char *>(bytes + 1344)));
  EXPECT_EQ(std::string("SERIAL-31-CHARACTERS-XXXXXXXXXX"),
            std::string(reinterpret_cast<const char *>(bytes + 1424)));
  EXPECT_EQ(std::string("52.24.0-4872"), std::string(reinterpret_cast<const char *>(bytes + 1600)));
  EXPECT_EQ(std::string("CPLD 1.2.3"), std::string(reinterpret_cast<const char *>(bytes + 2032)));
  EXPECT_EQ('D', bytes[10]);
  EXPECT_EQ('1', bytes[11]);
  // The image list is a 4-byte count at 180 followed by entries of 72 bytes from 184, each with
  // its name first and its version 8 bytes in. The second entry, BIOS, therefore starts at 256.
  EXPECT_EQ(2u, readAt(bytes, 180, 4));
  EXPECT_EQ(std::string("BIOS"), std::string(reinterpret_cast<const char *>(bytes + 184 + 72)));
  EXPECT_EQ(std::string("7.24.01.0"), std::string(reinterpret_cast<const char *>(bytes + 184 + 72 + 8)));
  // The pending images repeat that layout, with the count at 760 and entries from 764. The 576
  // bytes from 184 to 760 leave room for eight entries in the first list.
  EXPECT_EQ(1u, readAt(bytes, 760, 4));
  EXPECT_EQ(std::string("5.250.00-4000"), std::string(reinterpret_cast<const char *>(bytes + 764 + 8)));
  // The limits are 2-byte numbers from 1888, so the third is at 1892 and the tenth at 1906.
  EXPECT_EQ(0x203u, readAt(bytes, 1892, 2));
  EXPECT_EQ(0xF0Au, readAt(bytes, 1906, 2));
  // The last of sixteen single-byte values that start at 1584, just before the package version at
  // 1600.
  EXPECT_EQ(16u, bytes[1599]);
  EXPECT_EQ(0xA0u, bytes[2004]);
  EXPECT_EQ(0xAFu, bytes[2019]);
}

TEST_F(CtrlInfoRecord, TheHeldCopyAndAFreshCopyAgree) {
  VX_CTRL_INFO fresh;
  ASSERT_EQ(0u, data().getControllerInfo(&fresh));
  ASSERT_EQ(0u, data().getCtlrInfo());
  // Compares the entire record, including bytes no field in the table covers.
  EXPECT_EQ(0, std::memcmp(&fresh, data().ctrlInfo(), sizeof fresh));
  // The fresh copy leaves nothing held behind.
  reopen();
  ASSERT_EQ(0u, data().getControllerInfo(&fresh));
  EXPECT_EQ(nullptr, data().ctrlInfo());
}

TEST_F(CtrlInfoRecord, TheModuleBitFollowsTheBattery) {
  ASSERT_EQ(0u, data().getCtlrInfo());
  // Bit 0 of hw_present is one of the bits masked in the field test, so it is checked here, with a
  // battery and without.
  EXPECT_EQ(1u, data().ctrlInfo()->hw_present & 1u);
  open("ctrl_no_battery.json");
  ASSERT_EQ(0u, data().getCtlrInfo());
  EXPECT_EQ(0u, data().ctrlInfo()->hw_present & 1u);
}

}  // namespace ctrl_info_record_test
