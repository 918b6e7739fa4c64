// The per-device records of the drive group: the drive information (VX_DCMD_PD_GET_INFO,
// 0x02020000), its secondary form, the SMART summary, the validation word, the error statistics
// and the operation progress. Every one is requested with the device id in mailbox bytes 0-1.
// Reserved bytes are named by their offset; the offset checks below keep the layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_common.h"

#pragma pack(push, 1)

// Reply of VX_DCMD_PD_GET_PROGRESS (0x02060000), passed whole to the drive commands: u32 active
// bits (bit 0 rebuild, 1 patrol read, 2 clear), then {u16 progress of 65535, u16 elapsed seconds}
// per operation in that order.
struct VX_PD_PROGRESS {
  uint8_t data[32];
};

struct VX_PD_INFO {
  uint16_t device_id;         // 0: with seq_num the u32 drive reference
  uint16_t seq_num;           // 2
  uint8_t inquiry_data[96];   // 4: standard INQUIRY data; vendor at record bytes 12-19
  uint8_t vpd_page83[64];     // 100: first half of the device-identification page image
  uint8_t not_supported;      // 164: non-zero = not supported by the controller
  uint8_t scsi_dev_type;      // 165: 0 disk, 1 tape, ...; 2 and above are no drives
  uint8_t connected_port_bitmap; // 166
  uint8_t device_speed;       // 167: 1 1.5Gb/s, 2 3Gb/s, 3 6Gb/s, 4 12Gb/s, 128-131 PCIe
  uint32_t media_err_count;   // 168
  uint32_t other_err_count;   // 172
  uint32_t pred_fail_count;   // 176
  uint32_t last_pred_fail_event_seq_num; // 180
  uint16_t fw_state;          // 184: VX_PD_STATE_*
  uint8_t disabled_for_removal; // 186
  uint8_t link_speed;         // 187
  uint16_t ddf_type;          // 188: VX_PD_DDF_* bits, interface code in bits 12-15
  uint8_t reserved_190[2];
  uint8_t path_count;         // 192
  uint8_t path_flags;         // 193: bits 0-3 path passive, bit 7 wide-port capable
  uint8_t connector_index[2]; // 194: 0xFF none
  uint8_t port_number[2];     // 196
  uint8_t reserved_198[2];
  uint64_t sas_address[2];    // 200: 0 = path absent
  uint64_t encl_logical_id;   // 216: the enclosure's logical id (library adapters)
  uint8_t reserved_224[8];
  uint64_t raw_size;          // 232: blocks
  uint64_t non_coerced_size;  // 240: blocks
  uint64_t coerced_size;      // 248: blocks
  uint16_t encl_device_id;    // 256: 0xFFFF none; == device_id for the enclosure itself
  uint8_t encl_index;         // 258
  uint8_t slot_number;        // 259
  VX_PD_PROGRESS progress;    // 260: the running operations, as the progress reply lays them out
  uint8_t bad_block_table_full; // 292: the drive's volume's bad-block table is full (library adapters)
  uint8_t reserved_293;
  uint8_t vpd_page83_ext[64]; // 294: second half of the page image
  uint8_t power_state;        // 358: VX_PD_POWER_*
  uint8_t encl_position;      // 359
  uint32_t allowed_ops;       // 360: VX_PD_ALLOWED_* bits
  uint16_t copyback_partner_id;    // 364: 0xFFFF none
  uint16_t encl_partner_device_id; // 366: 0xFFFF none
  uint16_t security_flags;    // 368
  uint8_t phy_device_type;    // 370: 0 rotating, 1 solid state
  uint8_t certified;          // 371: 0 certified
  char bridge_vendor_id[8];   // 372
  char bridge_product_id[16]; // 380
  char bridge_revision[4];    // 396
  uint8_t sat_bridge_exists;  // 400
  uint8_t interface_type;     // 401: 1 SCSI, 2 SAS, 3 SATA, 4 FC, 5 NVMe
  uint8_t temperature;        // 402: degrees Celsius, 255 not valid
  uint8_t emulated_block_size; // 403: log2(physical / logical block size)
  uint16_t block_size;        // 404: bytes per block; 0 means 512
  uint8_t reserved_406[2];
  uint32_t properties;        // 408: VX_PD_PROP_* bits, PI type in bits 0-2
  uint8_t diag_completion_time[8]; // 412: u16 year, month (0 none), day, hour, min, sec
  uint8_t shield_counter;     // 420
  uint8_t second_link_speed;  // 421
  uint8_t reserved_422[2];
  uint32_t bbm_error_count;   // 424: bit 0 valid, bits 1-31 the count
  uint8_t box_number;         // 428
  uint8_t ssd_percent_used;   // 429
  uint16_t ssd_life_remaining_days; // 430
  uint8_t reserved_432[80];
};

struct VX_PD_INFO_EXT {
  uint8_t record_version;      // 0
  uint8_t carrier_fw_version;  // 1
  uint8_t ctrl_type;           // 2
  uint8_t drive_status;        // 3: bit 0 failure, bit 1 predictive failure, bit 2 install
  uint16_t pci_revision_id;    // 4
  uint16_t pci_subsystem_id;   // 6
  uint16_t pci_subsystem_vendor_id; // 8
  uint8_t ctrl_fw_version[4];  // 10
  uint8_t nvdata_version[4];   // 14
  char board_name[16];         // 18
  char board_assembly[16];     // 34
  char board_trace_number[16]; // 50
  uint8_t sas_address[8];      // 66: most significant byte first
  uint8_t drive_failure_reason; // 74
  uint8_t discovery_status;    // 75
  uint8_t reserved_76[45];
  uint8_t encl_info_type;      // 121
  uint16_t backplane_id;       // 122
  uint8_t reserved_124[29];
  uint8_t target_info_type;    // 153
  char device_model[12];       // 154
  char device_fw_revision[4];  // 166
  char device_serial[36];      // 170: zero-terminated
  char ctrl_port_number[2];    // 206
  uint8_t box_number;          // 208
  uint8_t bay_number;          // 209
  uint8_t reserved_210[11];
  uint8_t power_on_minutes[4]; // 221
  uint8_t failure_time[5];     // 225
  uint8_t reserved_230;
  uint8_t smart_trip_ascq;     // 231
  uint8_t check_condition_sense_key; // 232
  uint8_t check_condition_asc;  // 233
  uint8_t check_condition_ascq; // 234
  uint8_t reserved_235[21];
};

struct VX_PD_SMART_INFO {
  uint8_t reserved_0[8];
  uint8_t flash_type;             // 8: 0 SLC, 1 cMLC, 2 eMLC
  uint8_t temp_warning_threshold; // 9
  uint8_t temp_error_threshold;   // 10
  uint8_t life_curve_status;      // 11
  uint8_t life_left;              // 12: per cent, whole part
  uint8_t life_left_warning_threshold; // 13
  uint8_t life_left_error_threshold;   // 14
  uint8_t life_left_fraction;     // 15: 1-254 digits after the point; 0 and 255 none
  uint16_t flags;                 // 16: bit 0 throttling, bit 1 locked, bit 2 serviceable
  uint8_t reserved_18[14];
};

// Reply of VX_DCMD_PD_ERROR_STATS (0x02020200): u16 counters indexed by device id or slot.
struct VX_PD_ERROR_STATS {
  uint32_t header;        // 0
  uint16_t counter[256];  // 4
};

#pragma pack(pop)

// Firmware drive states (VX_PD_INFO.fw_state).
enum : uint16_t {
  VX_PD_STATE_UNCONFIGURED_GOOD = 0x00,
  VX_PD_STATE_UNCONFIGURED_BAD = 0x01,
  VX_PD_STATE_HOT_SPARE = 0x02,
  VX_PD_STATE_SANITIZE = 0x04,
  VX_PD_STATE_OFFLINE = 0x10,
  VX_PD_STATE_FAILED = 0x11,
  VX_PD_STATE_REBUILD = 0x14,
  VX_PD_STATE_ONLINE = 0x18,
  VX_PD_STATE_COPYBACK = 0x20,
  VX_PD_STATE_SYSTEM = 0x40,
  VX_PD_STATE_UNCONFIGURED_SHIELDED = 0x80,
  VX_PD_STATE_HOT_SPARE_SHIELDED = 0x82,
  VX_PD_STATE_CONFIGURED_SHIELDED = 0x90,
};

// The firmware state's words in the drive rows ("-" for other values) and in the full text
// report ("Unknown"). In the rows, unconfigured drives the controller does not support and hot
// spares by their kind have words of their own; in the report an unconfigured good drive that
// is not spun up reads kVxPdStateSpunDownReportWord. The library adapters' drive rows and tape
// reports name fewer states ("-" for the others).
enum : unsigned { kVxPdStateRowView, kVxPdStateReportView, kVxPdStateItRowView, kVxPdStateTapeView };
inline constexpr VxCodeWords<4> kVxPdStateWords[] = {
    {VX_PD_STATE_UNCONFIGURED_GOOD, {"UGood", "Unconfigured(good), Spun Up", "UGood", "UGood"}},
    {VX_PD_STATE_UNCONFIGURED_BAD, {"UBad", "Unconfigured(bad)", "UBad", "UBad"}},
    {VX_PD_STATE_HOT_SPARE, {"HSP", "Hotspare"}},
    {VX_PD_STATE_SANITIZE, {"Sntze", nullptr}},
    {VX_PD_STATE_OFFLINE, {"Offln", "Offline", "Offln"}},
    {VX_PD_STATE_FAILED, {"Failed", "Failed", "Failed"}},
    {VX_PD_STATE_REBUILD, {"Rbld", "Rebuild", "Rbld"}},
    {VX_PD_STATE_ONLINE, {"Onln", "Online", "Onln"}},
    {VX_PD_STATE_COPYBACK, {"Cpybck", "Copyback", "Cpybck"}},
    {VX_PD_STATE_SYSTEM, {"JBOD", nullptr, "JBOD", "JBOD"}},
    {VX_PD_STATE_UNCONFIGURED_SHIELDED, {"UGShld", "UGShld"}},
    {VX_PD_STATE_HOT_SPARE_SHIELDED, {"HSPShld", "HSPShld"}},
    {VX_PD_STATE_CONFIGURED_SHIELDED, {"CFShld", "CFShld"}},
};
inline constexpr const char kVxPdStateSpunDownReportWord[] = "Unconfigured(good), Spun down";

// VX_PD_INFO.phy_device_type.
enum : uint8_t {
  VX_PD_MEDIA_ROTATING = 0,
  VX_PD_MEDIA_SOLID_STATE = 1,
};

// VX_PD_INFO.scsi_dev_type (the peripheral device type of the drive's INQUIRY data).
enum : uint8_t {
  VX_PD_DEVICE_DISK = 0,
  VX_PD_DEVICE_TAPE = 1,
  VX_PD_DEVICE_PROCESSOR = 3,
  VX_PD_DEVICE_CDROM = 5,
  VX_PD_DEVICE_ENCLOSURE = 13,
};

// The device type of a device that is no disk in the full text report ("UNKNOWN" otherwise).
inline constexpr VxCodeWord kVxPdDeviceTypeReportWords[] = {
    {VX_PD_DEVICE_TAPE, "TAPE"},
    {VX_PD_DEVICE_PROCESSOR, "PROCESSOR"},
    {VX_PD_DEVICE_CDROM, "CDROM"},
    {VX_PD_DEVICE_ENCLOSURE, "SES ENCLOSURE"},
};

// VX_PD_INFO.ddf_type.
enum : uint16_t {
  VX_PD_DDF_PART_OF_VD = 1u << 1,
  VX_PD_DDF_GLOBAL_SPARE = 1u << 2,
  VX_PD_DDF_DEDICATED_SPARE = 1u << 3,
  VX_PD_DDF_FOREIGN = 1u << 4,
};
inline constexpr unsigned kVxPdDdfInterfaceShift = 12; // 1 SCSI, 2 SAS, 3 SATA, 4 FC, 5 NVMe, 6 AHCI

// Interface codes (ddf_type bits 12-15 and interface_type).
enum : uint8_t {
  VX_PD_INTERFACE_SCSI = 1,
  VX_PD_INTERFACE_SAS = 2,
  VX_PD_INTERFACE_SATA = 3,
  VX_PD_INTERFACE_FC = 4,
  VX_PD_INTERFACE_NVME = 5,
  VX_PD_INTERFACE_AHCI = 6,
};

// The interface in the drive rows ("Unknown" for any other value). The tape report names the
// first kVxPdTapeInterfaceCodes of them, the full text report the first kVxPdDdfReportInterfaceCodes.
inline constexpr VxCodeWord kVxPdInterfaceWords[] = {
    {VX_PD_INTERFACE_SCSI, "Parallel SCSI"}, {VX_PD_INTERFACE_SAS, "SAS"},
    {VX_PD_INTERFACE_SATA, "SATA"},          {VX_PD_INTERFACE_FC, "FC"},
    {VX_PD_INTERFACE_NVME, "NVMe"},          {VX_PD_INTERFACE_AHCI, "AHCI"},
};
inline constexpr unsigned kVxPdTapeInterfaceCodes = 5;
inline constexpr unsigned kVxPdDdfReportInterfaceCodes = 4;

// VX_PD_INFO.power_state.
enum : uint8_t {
  VX_PD_POWER_SPUN_UP = 0,
  VX_PD_POWER_SPUN_DOWN = 1,
  VX_PD_POWER_TRANSITION = 255,
};

// The spin state in the drive rows ("-" for any other value).
inline constexpr VxCodeWord kVxPdPowerWords[] = {
    {VX_PD_POWER_SPUN_UP, "U"},
    {VX_PD_POWER_SPUN_DOWN, "D"},
    {VX_PD_POWER_TRANSITION, "T"},
};

// VX_PD_INFO.allowed_ops.
enum : uint32_t {
  VX_PD_ALLOWED_MAKE_GHS = 1u << 5,
  VX_PD_ALLOWED_COPYBACK_START = 1u << 14,
  VX_PD_ALLOWED_COPYBACK_STOP = 1u << 15,
  VX_PD_ALLOWED_REPROVISION = 1u << 17,
  VX_PD_ALLOWED_MAKE_SYSTEM = 1u << 18,
  VX_PD_ALLOWED_REBUILD_SUSPEND = 1u << 20,
  VX_PD_ALLOWED_REBUILD_RESUME = 1u << 21,
  VX_PD_ALLOWED_COPYBACK_SUSPEND = 1u << 22,
  VX_PD_ALLOWED_COPYBACK_RESUME = 1u << 23,
  VX_PD_ALLOWED_PREPARED_FOR_REMOVAL = 1u << 27,
  VX_PD_ALLOWED_SECURE_JBOD = 1u << 28,
};

// VX_PD_INFO.security_flags.
enum : uint16_t {
  VX_PD_SECURITY_FDE_CAPABLE = 1u << 0,
  VX_PD_SECURITY_SED_ENABLED = 1u << 1,
  VX_PD_SECURITY_SECURED = 1u << 2,
  VX_PD_SECURITY_LOCKED = 1u << 3,
  VX_PD_SECURITY_FOREIGN_KEY = 1u << 4,
  VX_PD_SECURITY_EKM_ATTENTION = 1u << 5,
};
inline constexpr unsigned kVxPdSecurityFdeTypeShift = 6; // bits 6-8: the drive's FDE type
inline constexpr unsigned kVxPdSecurityFdeTypeMask = 7;

// The FDE type in the drive's detail ("None" for any other value).
inline constexpr VxCodeWord kVxPdFdeTypeWords[] = {{1, "TCG Enterprise"}, {2, "TCG Opal"}};

// VX_PD_INFO.properties (bits 0-2: protection-information type).
enum : uint32_t {
  VX_PD_PROP_PI_TYPE_MASK = 0x7u,
  VX_PD_PROP_PI_FORMATTED = 1u << 3,
  VX_PD_PROP_PI_ELIGIBLE = 1u << 4,
  VX_PD_PROP_NCQ = 1u << 5,
  VX_PD_PROP_WRITE_CACHE = 1u << 6,
  VX_PD_PROP_COMMISSIONED_SPARE = 1u << 7,
  VX_PD_PROP_EMERGENCY_SPARE = 1u << 8,
  VX_PD_PROP_UNMAP = 1u << 13,
  VX_PD_PROP_EPD = 1u << 15,
  VX_PD_PROP_CRYPTO_ERASE = 1u << 16,
  VX_PD_PROP_SSD_WEAR_VALID = 1u << 23,
};

// VX_PD_VALIDATION (reply of VX_DCMD_PD_VALIDATION_CHECK, 0x020A0000): bit n = allowed now.
enum : uint32_t {
  VX_PD_VALID_MAKE_ONLINE = 1u << 0,
  VX_PD_VALID_MAKE_OFFLINE = 1u << 1,
  VX_PD_VALID_MAKE_FAILED = 1u << 2,
  VX_PD_VALID_MAKE_BAD = 1u << 3,
  VX_PD_VALID_MAKE_UNCONFIGURED = 1u << 4,
  VX_PD_VALID_MAKE_SPARE = 1u << 5,
  VX_PD_VALID_REMOVE_SPARE = 1u << 6,
  VX_PD_VALID_REPLACE_MISSING = 1u << 7,
  VX_PD_VALID_MARK_MISSING = 1u << 8,
  VX_PD_VALID_START_REBUILD = 1u << 9,
  VX_PD_VALID_STOP_REBUILD = 1u << 10,
  VX_PD_VALID_LOCATE = 1u << 11,
  VX_PD_VALID_CLEAR = 1u << 12,
  VX_PD_VALID_NO_FOREIGN_IMPORT = 1u << 13,
  VX_PD_VALID_NO_FW_DOWNLOAD = 1u << 16,
  VX_PD_VALID_START_SECURE_ERASE = 1u << 24,
  VX_PD_VALID_STOP_SECURE_ERASE = 1u << 25,
  VX_PD_VALID_SMART = 1u << 26,
};

static_assert(sizeof(VX_PD_INFO) == 512, "VX_PD_INFO is 512 bytes");
#define VX_PD_INFO_AT(field, offset)                                                               \
  static_assert(offsetof(VX_PD_INFO, field) == (offset), #field " at " #offset)
VX_PD_INFO_AT(seq_num, 2);
VX_PD_INFO_AT(inquiry_data, 4);
VX_PD_INFO_AT(vpd_page83, 100);
VX_PD_INFO_AT(not_supported, 164);
VX_PD_INFO_AT(scsi_dev_type, 165);
VX_PD_INFO_AT(connected_port_bitmap, 166);
VX_PD_INFO_AT(device_speed, 167);
VX_PD_INFO_AT(media_err_count, 168);
VX_PD_INFO_AT(other_err_count, 172);
VX_PD_INFO_AT(pred_fail_count, 176);
VX_PD_INFO_AT(last_pred_fail_event_seq_num, 180);
VX_PD_INFO_AT(fw_state, 184);
VX_PD_INFO_AT(disabled_for_removal, 186);
VX_PD_INFO_AT(link_speed, 187);
VX_PD_INFO_AT(ddf_type, 188);
VX_PD_INFO_AT(path_count, 192);
VX_PD_INFO_AT(path_flags, 193);
VX_PD_INFO_AT(connector_index, 194);
VX_PD_INFO_AT(port_number, 196);
VX_PD_INFO_AT(sas_address, 200);
VX_PD_INFO_AT(encl_logical_id, 216);
VX_PD_INFO_AT(raw_size, 232);
VX_PD_INFO_AT(non_coerced_size, 240);
VX_PD_INFO_AT(coerced_size, 248);
VX_PD_INFO_AT(encl_device_id, 256);
VX_PD_INFO_AT(encl_index, 258);
VX_PD_INFO_AT(slot_number, 259);
VX_PD_INFO_AT(progress, 260);
VX_PD_INFO_AT(bad_block_table_full, 292);
VX_PD_INFO_AT(vpd_page83_ext, 294);
VX_PD_INFO_AT(power_state, 358);
VX_PD_INFO_AT(encl_position, 359);
VX_PD_INFO_AT(allowed_ops, 360);
VX_PD_INFO_AT(copyback_partner_id, 364);
VX_PD_INFO_AT(encl_partner_device_id, 366);
VX_PD_INFO_AT(security_flags, 368);
VX_PD_INFO_AT(phy_device_type, 370);
VX_PD_INFO_AT(certified, 371);
VX_PD_INFO_AT(bridge_vendor_id, 372);
VX_PD_INFO_AT(bridge_product_id, 380);
VX_PD_INFO_AT(bridge_revision, 396);
VX_PD_INFO_AT(sat_bridge_exists, 400);
VX_PD_INFO_AT(interface_type, 401);
VX_PD_INFO_AT(temperature, 402);
VX_PD_INFO_AT(emulated_block_size, 403);
VX_PD_INFO_AT(block_size, 404);
VX_PD_INFO_AT(properties, 408);
VX_PD_INFO_AT(diag_completion_time, 412);
VX_PD_INFO_AT(shield_counter, 420);
VX_PD_INFO_AT(second_link_speed, 421);
VX_PD_INFO_AT(bbm_error_count, 424);
VX_PD_INFO_AT(box_number, 428);
VX_PD_INFO_AT(ssd_percent_used, 429);
VX_PD_INFO_AT(ssd_life_remaining_days, 430);
#undef VX_PD_INFO_AT

// The words of VX_PD_INFO.device_speed, link_speed and second_link_speed ("Unknown" otherwise);
// the tape report names the first kVxPdSasSpeedCodes (the SAS and SATA rates).
inline constexpr VxCodeWord kVxPdSpeedWords[] = {
    {1, "1.5Gb/s"},   {2, "3.0Gb/s"},   {3, "6.0Gb/s"},   {4, "12.0Gb/s"},
    {128, "2.5GT/s"}, {129, "5.0GT/s"}, {130, "8.0GT/s"}, {131, "16.0GT/s"}};
inline constexpr unsigned kVxPdSasSpeedCodes = 4;

// Offsets inside inquiry_data of the identification texts.
inline constexpr size_t kVxInquiryVendorOffset = 8;   // 8 bytes (record bytes 12-19)
inline constexpr size_t kVxInquiryProductOffset = 16; // 16 bytes (record bytes 20-35)
inline constexpr size_t kVxInquiryRevisionOffset = 32; // 4 bytes (record bytes 36-39)
inline constexpr size_t kVxInquiryRevisionBytes = 4;
inline constexpr size_t kVxInquirySerialOffset = 36;  // 20 bytes (record bytes 40-59)

static_assert(sizeof(VX_PD_INFO_EXT) == 256, "VX_PD_INFO_EXT is 256 bytes");
#define VX_PD_INFO_EXT_AT(field, offset)                                                           \
  static_assert(offsetof(VX_PD_INFO_EXT, field) == (offset), #field " at " #offset)
VX_PD_INFO_EXT_AT(drive_status, 3);
VX_PD_INFO_EXT_AT(pci_revision_id, 4);
VX_PD_INFO_EXT_AT(pci_subsystem_vendor_id, 8);
VX_PD_INFO_EXT_AT(ctrl_fw_version, 10);
VX_PD_INFO_EXT_AT(nvdata_version, 14);
VX_PD_INFO_EXT_AT(board_name, 18);
VX_PD_INFO_EXT_AT(board_assembly, 34);
VX_PD_INFO_EXT_AT(board_trace_number, 50);
VX_PD_INFO_EXT_AT(sas_address, 66);
VX_PD_INFO_EXT_AT(drive_failure_reason, 74);
VX_PD_INFO_EXT_AT(discovery_status, 75);
VX_PD_INFO_EXT_AT(encl_info_type, 121);
VX_PD_INFO_EXT_AT(backplane_id, 122);
VX_PD_INFO_EXT_AT(target_info_type, 153);
VX_PD_INFO_EXT_AT(device_model, 154);
VX_PD_INFO_EXT_AT(device_fw_revision, 166);
VX_PD_INFO_EXT_AT(device_serial, 170);
VX_PD_INFO_EXT_AT(ctrl_port_number, 206);
VX_PD_INFO_EXT_AT(box_number, 208);
VX_PD_INFO_EXT_AT(bay_number, 209);
VX_PD_INFO_EXT_AT(power_on_minutes, 221);
VX_PD_INFO_EXT_AT(failure_time, 225);
VX_PD_INFO_EXT_AT(smart_trip_ascq, 231);
VX_PD_INFO_EXT_AT(check_condition_sense_key, 232);
VX_PD_INFO_EXT_AT(check_condition_ascq, 234);
#undef VX_PD_INFO_EXT_AT

static_assert(sizeof(VX_PD_SMART_INFO) == 32, "VX_PD_SMART_INFO is 32 bytes");
static_assert(offsetof(VX_PD_SMART_INFO, flash_type) == 8, "flash_type at 8");

// VX_PD_SMART_INFO.flash_type (a drive report leaves out any other value).
inline constexpr VxCodeWord kVxPdFlashTypeWords[] = {{0, "SLC"}, {1, "cMLC"}, {2, "eMLC"}};
static_assert(offsetof(VX_PD_SMART_INFO, life_left) == 12, "life_left at 12");
static_assert(offsetof(VX_PD_SMART_INFO, life_left_fraction) == 15, "life_left_fraction at 15");
static_assert(offsetof(VX_PD_SMART_INFO, flags) == 16, "flags at 16");
static_assert(sizeof(VX_PD_ERROR_STATS) == 516, "VX_PD_ERROR_STATS is 516 bytes");
static_assert(sizeof(VX_PD_PROGRESS) == 32, "VX_PD_PROGRESS is 32 bytes");
