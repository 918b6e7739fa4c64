// The controller information record (reply of VX_DCMD_CTRL_GET_INFO, 0x01010000) and the
// firmware image records it holds. Reserved bytes are named by their offset; a field that a
// later reader needs is carved out of them, and the offset checks below keep the layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_common.h"

#pragma pack(push, 1)

// Records sit 72 bytes apart in both the information record and the image list, so a size change
// here moves every field behind them.
struct VX_IMAGE_COMPONENT {
  char name[8];      // "APP", "BIOS", "BTBL", ...; compared on its first characters
  // A text of 32 characters or more fills this field without a terminating zero, so readers must
  // bound the copy by the field size. The text continues directly in version_rest, giving 64 bytes
  // in a row from offset 8.
  char version[32];  // the version text from 8: its first 32 characters, the ones used
  char version_rest[32]; // where a longer text and the text's terminating zero run on
};

// Reply of VX_DCMD_CTRL_FLASH_IMAGE_INFO_GET: `count` components follow the header; this
// declaration holds the first.
struct VX_IMAGE_LIST {
  uint32_t size;
  uint32_t count;
  // Component i starts at 8 + i x 72, so a reply with three components takes 8 + 3 x 72 = 224
  // bytes. Entries past the first lie outside this declaration and must be checked against the
  // bytes actually received.
  VX_IMAGE_COMPONENT image[1];
};

// Packed so that the fields fall on the firmware's offsets without padding. To name a new field,
// split the reserved run that covers it and keep the total: reserved_1922[4] could become a
// two-byte field at 1922 and reserved_1924[2], leaving ddf_size at 1926.
struct VX_CTRL_INFO {
  uint16_t pci_vendor_id;     // 0
  uint16_t pci_device_id;     // 2
  uint16_t pci_sub_vendor_id; // 4
  uint16_t pci_sub_device_id; // 6
  uint8_t reserved_8[2];
  char chip_revision[2]; // 10
  uint8_t reserved_12[20];
  uint8_t host_interface; // 32: 0x01 PCI-X, 0x02 PCI-E, 0x04 iSCSI, 0x08 SAS-3G
  uint8_t reserved_33;
  uint8_t pcie_link_speed; // 34: kVxPcieLinkSpeedWords
  uint8_t reserved_35[4];
  uint8_t front_end_port_count; // 39
  uint8_t reserved_40[64];
  uint8_t device_interface; // 104: back-end interface bits
  uint8_t reserved_105[6];
  uint8_t back_end_port_count; // 111
  uint8_t reserved_112[64];
  uint32_t image_check_word;                       // 176
  // Bound this by 8 before looping: the array ends at 184 + 8 x 72 = 760, so a ninth record would
  // be read from the pending count and what follows it.
  uint32_t image_component_count;                  // 180: 0 to 8
  VX_IMAGE_COMPONENT image_component[8];           // 184
  // Counts the second array separately from the first; the same limit of 8 applies, since that
  // array ends at 764 + 8 x 72 = 1340, where max_arms begins.
  uint32_t pending_image_component_count;          // 760
  VX_IMAGE_COMPONENT pending_image_component[8];   // 764
  uint8_t max_arms;                                // 1340
  uint8_t max_spans;                               // 1341
  uint8_t max_arrays;                              // 1342
  uint8_t max_lds;                                 // 1343
  // The field runs right up to serial_no, so a name of 80 characters leaves no room for a
  // terminating zero; read it with a length limit.
  char product_name[80];                           // 1344
  char serial_no[32];                              // 1424
  uint32_t hw_present;                             // 1456
  // Counts from 2000, not 1970, and in local time, so it can't be used as a Unix time without
  // conversion. A value of 86400 is midnight at the start of 2000-01-02.
  uint32_t current_fw_time;                        // 1460: seconds since 2000-01-01 local
  uint16_t max_concurrent_cmds;                    // 1464
  uint16_t max_sge_count;                          // 1466
  // Given in sectors, so it must be scaled before it is compared with a byte length.
  uint32_t max_data_transfer_size;                 // 1468: sectors
  uint16_t ld_present_count;                       // 1472
  uint8_t reserved_1474[6];
  uint16_t pd_present_count; // 1480
  uint8_t reserved_1482[4];
  // This size is in KB while the two after it are in MB, so they can't share one formatting step.
  uint16_t nvram_size;                    // 1486: KB
  uint16_t memory_size;                   // 1488: MB
  uint16_t flash_size;                    // 1490: MB
  uint16_t mem_correctable_error_count;   // 1492
  uint16_t mem_uncorrectable_error_count; // 1494
  uint8_t max_ha_nodes;                   // 1496
  uint8_t cluster_active;                 // 1497
  uint16_t max_strips_per_io;             // 1498
  uint32_t raid_levels;                   // 1500
  uint32_t adapter_operations;            // 1504
  uint32_t ld_operations;                 // 1508
  uint8_t stripe_size_min;                // 1512
  uint8_t stripe_size_max;                // 1513
  uint8_t reserved_1514[2];
  uint32_t pd_operations;  // 1516
  uint32_t pd_mix_support; // 1520
  uint16_t ecc_bucket_count; // 1524
  uint8_t reserved_1526[2];
  uint16_t status_flags; // 1528
  uint8_t reserved_1530[2];
  uint16_t fw_forward_compat_version;  // 1532: non-zero = the application must be updated
  uint16_t fw_backward_compat_version; // 1534
  // Holds 32 bytes only; a property at a later offset of that record can't be read from here.
  uint8_t properties_copy[32]; // 1536: the first bytes of VX_CTLR_PROP
  uint32_t adapter_operations2; // 1568
  uint8_t capability_flags;     // 1572
  uint8_t reserved_1573[3];
  uint8_t auto_ld_power_saving; // 1576
  uint8_t reserved_1577[6];
  uint8_t perf_mode;              // 1583
  // Sixteen bytes make eight pairs; pair i is at indexes 2i and 2i + 1.
  uint8_t perf_tuner_values[16];  // 1584: pairs
  char package_version[96];       // 1600
  uint8_t reserved_1696[192];
  // For example, an entry of 0x0203 gives 0x0203 >> 4 = 32 drives at most and 0x0203 & 0xF = 3 at
  // least.
  uint16_t raid_level_limits[10]; // 1888: VX_RAID_LIMIT_* entries
  uint8_t reserved_1908[12];
  uint16_t max_array_drives; // 1920
  uint8_t reserved_1922[4];
  uint16_t ddf_size;          // 1926
  // Zero stands for a limit of 16, so replace it before comparing, or no virtual drive would seem
  // to fit.
  uint8_t max_lds_per_array;  // 1928: 0 = 16
  uint8_t partitions_in_ddf;  // 1929
  uint8_t key_mgmt_mode;      // 1930
  uint8_t reserved_1931[5];
  uint16_t max_configurable_ssc_size; // 1936: GB
  uint16_t current_ssc_size;          // 1938: GB
  uint8_t reserved_1940[14];
  // In MB, unlike the SSD-cache sizes above, which are in GB.
  uint16_t fw_cache_size;       // 1954: MB
  uint32_t adapter_operations3; // 1956
  uint8_t reserved_1960[32];
  uint8_t direct_spinup_per_min; // 1992
  uint8_t roc_temperature;       // 1993
  uint8_t ctrl_temperature;      // 1994
  uint8_t reserved_1995;
  // As with max_lds_per_array, zero must be turned into 16 before it serves as a limit.
  uint16_t max_configurable_pds; // 1996: 0 = 16
  uint8_t max_transportable_dgs; // 1998
  uint8_t reserved_1999;
  uint32_t cluster_status; // 2000
  uint8_t domain_id[16];   // 2004
  uint8_t reserved_2020;
  uint8_t num_vfs_enabled; // 2021
  uint8_t reserved_2022[2];
  uint32_t adapter_operations4; // 2024
  // The sense of bit 0 is negative: a zeroed byte means the test is required.
  uint8_t cpld_flags;           // 2028: bit 0 the CPLD version test is not required
  uint8_t reserved_2029[3];
  char cpld_version[12];        // 2032: base part number and revision joined by a hyphen
  // Only 16 bits wide, unlike the other adapter_operations words. These words are scattered
  // through the record, so a capability test needs the right word as well as the right bit.
  uint16_t adapter_operations5; // 2044
  uint8_t reserved_2046[74];
  uint32_t adapter_operations6; // 2120
  uint8_t reserved_2124[257];
  uint8_t shutdown_required;     // 2381
  uint8_t secure_boot_key_slots; // 2382
  uint8_t secure_boot_flags;     // 2383
};

#pragma pack(pop)

// Entries of VX_CTRL_INFO.raid_level_limits, one per level: the most drives in bits 4-15, the
// fewest in bits 0-3 (bits 1-3 for the spanned levels).
enum : unsigned {
  // These are subscripts, not RAID level numbers: RAID 5 is entry 2 and RAID 6 is entry 4, so a
  // level must be mapped before it indexes the array.
  VX_RAID_LIMIT_RAID0 = 0,
  VX_RAID_LIMIT_RAID1 = 1,
  VX_RAID_LIMIT_RAID5 = 2,
  VX_RAID_LIMIT_RAID1E = 3,
  VX_RAID_LIMIT_RAID6 = 4,
  VX_RAID_LIMIT_RAID10 = 5,
  VX_RAID_LIMIT_RAID50 = 6,
  VX_RAID_LIMIT_RAID60 = 7,
  // RAID 1 with PRL 11 takes its limits from here instead of from entry 1.
  VX_RAID_LIMIT_LEVEL35 = 8, // also RAID 1 with PRL 11
  // The last of the ten entries; a further value would index into reserved_1908.
  VX_RAID_LIMIT_RAID10_PRL11 = 9,
};

// VX_CTRL_INFO.pcie_link_speed in the bus rows ("Unrecognized Link Rate" for other values).
inline constexpr VxCodeWord kVxPcieLinkSpeedWords[] = {{1, "2.5GT/s"}, {2, "5GT/s"}, {3, "8GT/s"}};

static_assert(sizeof(VX_IMAGE_COMPONENT) == 72, "VX_IMAGE_COMPONENT is 72 bytes");
static_assert(offsetof(VX_IMAGE_COMPONENT, version) == 8, "component version at 8");
static_assert(offsetof(VX_IMAGE_COMPONENT, version_rest) == 40, "version text runs on at 40");
// This size already includes one component, so the header length is offsetof(image) = 8; adding
// count x 72 to sizeof would count the first one twice.
static_assert(sizeof(VX_IMAGE_LIST) == 80, "image list header and one entry");
static_assert(offsetof(VX_IMAGE_LIST, image) == 8, "image list entries at 8");

// The total catches a wrong length in the last fields, while the offset checks below show where an
// earlier shift begins.
static_assert(sizeof(VX_CTRL_INFO) == 2384, "VX_CTRL_INFO is 2384 bytes");
// The field name and offset are also turned into the message, so a failure reads like "memory_size
// at 1488". Each check stands alone, and their order doesn't matter.
#define VX_CTRL_INFO_AT(field, offset)                                                            \
  static_assert(offsetof(VX_CTRL_INFO, field) == (offset), #field " at " #offset)
VX_CTRL_INFO_AT(pci_vendor_id, 0);
VX_CTRL_INFO_AT(pci_device_id, 2);
VX_CTRL_INFO_AT(pci_sub_vendor_id, 4);
VX_CTRL_INFO_AT(pci_sub_device_id, 6);
VX_CTRL_INFO_AT(chip_revision, 10);
VX_CTRL_INFO_AT(host_interface, 32);
VX_CTRL_INFO_AT(pcie_link_speed, 34);
VX_CTRL_INFO_AT(front_end_port_count, 39);
VX_CTRL_INFO_AT(device_interface, 104);
VX_CTRL_INFO_AT(back_end_port_count, 111);
VX_CTRL_INFO_AT(image_check_word, 176);
VX_CTRL_INFO_AT(image_component_count, 180);
VX_CTRL_INFO_AT(image_component, 184);
VX_CTRL_INFO_AT(pending_image_component_count, 760);
VX_CTRL_INFO_AT(pending_image_component, 764);
VX_CTRL_INFO_AT(max_arms, 1340);
VX_CTRL_INFO_AT(max_spans, 1341);
VX_CTRL_INFO_AT(max_arrays, 1342);
VX_CTRL_INFO_AT(max_lds, 1343);
VX_CTRL_INFO_AT(product_name, 1344);
VX_CTRL_INFO_AT(serial_no, 1424);
VX_CTRL_INFO_AT(hw_present, 1456);
VX_CTRL_INFO_AT(current_fw_time, 1460);
VX_CTRL_INFO_AT(max_concurrent_cmds, 1464);
VX_CTRL_INFO_AT(max_sge_count, 1466);
VX_CTRL_INFO_AT(max_data_transfer_size, 1468);
VX_CTRL_INFO_AT(ld_present_count, 1472);
VX_CTRL_INFO_AT(pd_present_count, 1480);
VX_CTRL_INFO_AT(nvram_size, 1486);
VX_CTRL_INFO_AT(memory_size, 1488);
VX_CTRL_INFO_AT(flash_size, 1490);
VX_CTRL_INFO_AT(mem_correctable_error_count, 1492);
VX_CTRL_INFO_AT(mem_uncorrectable_error_count, 1494);
VX_CTRL_INFO_AT(max_ha_nodes, 1496);
VX_CTRL_INFO_AT(properties_copy, 1536);
VX_CTRL_INFO_AT(cluster_active, 1497);
VX_CTRL_INFO_AT(max_strips_per_io, 1498);
VX_CTRL_INFO_AT(raid_levels, 1500);
VX_CTRL_INFO_AT(adapter_operations, 1504);
VX_CTRL_INFO_AT(ld_operations, 1508);
VX_CTRL_INFO_AT(stripe_size_min, 1512);
VX_CTRL_INFO_AT(stripe_size_max, 1513);
VX_CTRL_INFO_AT(pd_operations, 1516);
VX_CTRL_INFO_AT(pd_mix_support, 1520);
VX_CTRL_INFO_AT(ecc_bucket_count, 1524);
VX_CTRL_INFO_AT(status_flags, 1528);
VX_CTRL_INFO_AT(fw_forward_compat_version, 1532);
VX_CTRL_INFO_AT(fw_backward_compat_version, 1534);
VX_CTRL_INFO_AT(adapter_operations2, 1568);
VX_CTRL_INFO_AT(capability_flags, 1572);
VX_CTRL_INFO_AT(auto_ld_power_saving, 1576);
VX_CTRL_INFO_AT(perf_mode, 1583);
VX_CTRL_INFO_AT(perf_tuner_values, 1584);
VX_CTRL_INFO_AT(package_version, 1600);
VX_CTRL_INFO_AT(raid_level_limits, 1888);
VX_CTRL_INFO_AT(max_array_drives, 1920);
VX_CTRL_INFO_AT(ddf_size, 1926);
VX_CTRL_INFO_AT(max_lds_per_array, 1928);
VX_CTRL_INFO_AT(partitions_in_ddf, 1929);
VX_CTRL_INFO_AT(key_mgmt_mode, 1930);
VX_CTRL_INFO_AT(max_configurable_ssc_size, 1936);
VX_CTRL_INFO_AT(current_ssc_size, 1938);
VX_CTRL_INFO_AT(fw_cache_size, 1954);
VX_CTRL_INFO_AT(adapter_operations3, 1956);
VX_CTRL_INFO_AT(direct_spinup_per_min, 1992);
VX_CTRL_INFO_AT(roc_temperature, 1993);
VX_CTRL_INFO_AT(ctrl_temperature, 1994);
VX_CTRL_INFO_AT(max_configurable_pds, 1996);
VX_CTRL_INFO_AT(max_transportable_dgs, 1998);
VX_CTRL_INFO_AT(cluster_status, 2000);
VX_CTRL_INFO_AT(domain_id, 2004);
VX_CTRL_INFO_AT(num_vfs_enabled, 2021);
VX_CTRL_INFO_AT(adapter_operations4, 2024);
VX_CTRL_INFO_AT(cpld_flags, 2028);
VX_CTRL_INFO_AT(cpld_version, 2032);
VX_CTRL_INFO_AT(adapter_operations5, 2044);
VX_CTRL_INFO_AT(adapter_operations6, 2120);
VX_CTRL_INFO_AT(shutdown_required, 2381);
VX_CTRL_INFO_AT(secure_boot_key_slots, 2382);
VX_CTRL_INFO_AT(secure_boot_flags, 2383);
#undef VX_CTRL_INFO_AT
