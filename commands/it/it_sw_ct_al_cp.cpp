/*
 * Builds the full report of one adapter, section by section, into a single response object. Each
 * section builder fills an object of its own; process runs the builders in table order, places
 * each object under its title even after a failure, and then adds capabilities, enclosures and
 * drives. The builders share one held copy of the controller information, which lives only while
 * process runs. Failures do not stop the report: the latest one fills the status row and becomes
 * the return code, and the output is sent once at the end.
 */
#include "commands/it/it_sw_ct_al_cp.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "access/controller.h"
#include "cli/token_ids.h"
#include "commands/it/it_shw_enc_cp.h"
#include "commands/it/it_sw_ct_pr_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/size_format.h"
#include "core/status.h"
#include "data/controller/ctrl_report_rows.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "platform/os.h"
#include "wire/product/it_chips.h"
#include "wire/vki/vx_ctrl_info_lib.h"
#include "wire/vki/vx_driver_info.h"
#include "wire/vki/vx_encl_list.h"
#include "wire/vki/vx_pd_list.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITSwCtAlCp);

namespace {

// The component counts come from the adapter, so both loops over image components are held to this
// many entries.
constexpr uint32_t kImageComponents = 8;
constexpr uint16_t kChipIdBase = 0x90;
constexpr uint16_t kChipKeys = 87;  // device ids 0x90 to 0xE6
constexpr size_t kPendingNamesRoom = 49;
constexpr uint32_t kMsgHexWord = 4;  // "%.4x "
// Selects the message that prints the status as a hexadecimal word in reportDriverFailure.
constexpr size_t kMfcDefaultsSize = 80;

// These three wrappers give a cell its JSON type: a string, a plain number, or a number marked to
// be written in hexadecimal.
json::UnknownElement text(const std::string &value) { return json::String(value); }
json::UnknownElement number(int32_t value) { return json::Long(value); }
json::UnknownElement hex(int32_t value) { return json::Long(value, json::FORMAT_HEX); }

// Bits are counted from 0 at the low end, so bit(0x10, 4) is true. n must stay below 32, the width
// of the word.
bool bit(uint32_t word, unsigned n) { return ((word >> n) & 1u) != 0; }
const char *yesNo(bool value) { return value ? "Yes" : "No"; }
const char *onOff(bool value) { return value ? "On" : "Off"; }
const char *presence(bool value) { return value ? "Present" : "Absent"; }

// The pattern must take exactly one int. A result longer than 63 characters would be cut; the
// patterns used here stay far below that.
std::string format(const char *pattern, int32_t value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

std::string field(const char *from, size_t room) { return ITUtils::fieldText(from, room); }

// The first set bit of a table, tested in the table's order.
struct BitName {
  uint8_t mask;
  const char *name;
};
// Gives one name even when several bits are set, so the table's order decides: a device interface
// byte of 0x12 has the bits 0x10 and 0x02 and gives SAS-6G, because that entry stands before
// SAS-3G. A value with no listed bit gives UNKNOWN.
template <size_t N> const char *firstBit(uint8_t value, const BitName (&table)[N]) {
  for (const BitName &b : table) {
    if ((value & b.mask) != 0) return b.name;
  }
  return "UNKNOWN";
}

const BitName kHostInterfaces[] = {{0x01, "PCIX"}, {0x02, "PCIE"}, {0x04, "iSCSI"}, {0x08, "SAS-3G"}};
// Not in the order of the bits: the faster SAS rates come first, so they win over a slower one set
// beside them. Sorting the table by mask would change the report.
const BitName kDeviceInterfaces[] = {{0x20, "SAS-12G"}, {0x10, "SAS-6G"},  {0x02, "SAS-3G"},
                                     {0x40, "SATA-6G"}, {0x08, "SATA-3G"}, {0x04, "SATA-1-5G"},
                                     {0x01, "SPI"}};

struct ComponentRow {
  const char *keyword;
  const char *row;
};
// Keywords are matched as prefixes of a component's name, in this order; a component that starts
// with none of them gets no row.
const ComponentRow kComponentRows[] = {
    {"APP", "Firmware Version"},   {"BIOS", "Bios Version"},        {"BTBL", "Boot Block Version"},
    {"NVDATA", "NVDATA Version"},  {"BOOT", "Bootloader Version"},  {"PSOC", "PSOC Version"},
};

struct OperationRow {
  const char *row;
  unsigned bit;
};
// The number is the bit position in adapter_operations, not a mask: 5 tests 0x20.
const OperationRow kAdapterOperations[] = {
    {"Alarm Control", 5},
    {"Cluster Support", 6},
    {"Self Diagnostic", 12},
    {"Deny SCSI Passthrough", 15},
    {"Deny SMP Passthrough", 16},
    {"Deny STP Passthrough", 17},
    {"Support more than 8 Phys", 18},
    {"FW and Event Time in GMT", 19},
    {"Support Enclosure Enumeration", 21},
    {"Support Allowed Operations", 22},
    {"Support Multipath", 24},
    {"Support Security", 26},
    {"Support Config Page Model", 27},
    {"Support the OCE without adding drives", 28},
    {"support EKM", 29},
    {"Snapshot Enabled", 30},
};
// After "Support PI" (bit 0) and its three LDPI rows.
const OperationRow kAdapterOperations3[] = {
    {"Support Shield State", 5},  {"Support Set Link Speed", 9}, {"Support JBOD", 11},
    {"Real Time Scheduler", 15},  {"Support Reset Now", 16},     {"Support Emulated Drives", 17},
};

// Puts a blank before the percent sign, so 30 becomes "30 %"; the default texts in the policy
// table are written without one.
std::string rateText(uint8_t rate) { return format("%d %%", rate); }

// Printed as soon as the driver read fails, unlike a PCI failure, which waits in pciFailed_ for
// the final output.
void reportDriverFailure(int32_t status) {
  printCtMessage(CT_MSG_TEXT, "\nError executing command _GET_DRIVER_VER.\n");
  printCtMessage(CT_MSG_TEXT, "Return Code: 0x");
  printCtMessage(kMsgHexWord, static_cast<uint32_t>(status));
  printCtMessage(CT_MSG_NEWLINE);
}

// The description found for the status is preferred; the caller's text serves only when that
// description is empty.
std::string statusText(int32_t status, const char *fallback) {
  std::string message = VWCliRootCp::getfwerrordescription(status);
  return message.empty() ? std::string(fallback) : message;
}

}  // namespace

// The lower bound needs its own test: the difference is an int, so an id below 0x90 would be
// negative and pass the second one. 0xE7 gives 87 and is refused. An id in range that has no name
// also answers UNKNOWN.
std::string ITSwCtAlCp::chipName(uint16_t deviceId) {
  if (deviceId < kChipIdBase || deviceId - kChipIdBase >= kChipKeys) return "UNKNOWN";
  const char *name = product::itChipName(deviceId);
  return name != nullptr ? name : "UNKNOWN";
}

void ITSwCtAlCp::buildStatusRow(uint8_t ctrl, int32_t status, const std::string &message) {
  json::Object row;
  kit::ResultRow(row).ctrl(ctrl).result(status, message);
  // The array holds the latest failure only.
  detailedStatus->Clear();
  detailedStatus->Insert(json::UnknownElement(row));
}

// Sets all three keys each time, so one row object can be refilled for policy after policy without
// a value left over from the last.
void ITSwCtAlCp::addPolicyRow(const std::string &label, const std::string &current,
                              const std::string &defaultValue, json::Object &row) {
  row["Policy"] = text(label);
  row["Current"] = text(current);
  row["Default"] = text(defaultValue);
}

// On failure the structure is zeroed, so getShowVersion can still fill its driver rows from
// defined bytes, and the status comes back to be noted by process.
int32_t ITSwCtAlCp::getDriverInfo(uint32_t type, uint32_t ctrlId, VX_DRV_VERSION_INFO *driver) {
  const int32_t status = ITUtils::getDriverInfo(type, ctrlId, driver);
  if (status != 0) {
    std::memset(driver, 0, sizeof *driver);
    reportDriverFailure(status);
  }
  return status;
}

// Serves both the basics and the bus section. A failure zeroes the record, so the callers can go
// on to show it, and sets pciFailed_; a later success does not clear that flag, only the start of
// process does.
int32_t ITSwCtAlCp::getPciInfo(uint32_t type, uint32_t ctrlId, VX_DRV_PCI_INFO *pci) {
  const int32_t status = ITUtils::getCtrlPciIds(type, ctrlId, pci);
  if (status != 0) {
    std::memset(pci, 0, sizeof *pci);
    // Printed with the whole report at the end, so the later sections are not lost.
    pciFailed_ = true;
  }
  return status;
}

// Answers from the held copy when there is one, else reads the adapter and keeps the result. A
// failed read is not kept, so the next section tries again. While heldInfo_ is null, each call
// reads the adapter.
int32_t ITSwCtAlCp::ctrlInfo(uint32_t type, uint32_t ctrlId, VX_CTRL_INFO *info) {
  if (heldInfo_ != nullptr && heldInfo_->read) {
    *info = heldInfo_->info;
    return 0;
  }
  const int32_t status = ITUtils::getTlCtrlInfo(type, ctrlId, info);
  if (status == 0 && heldInfo_ != nullptr) {
    heldInfo_->info = *info;
    heldInfo_->read = true;
  }
  return status;
}

// Skips the property read when the information read failed, and returns the first failure. The
// properties are not held: the policies, boot and defaults sections each read them anew.
int32_t ITSwCtAlCp::infoAndProperties(uint32_t type, uint32_t ctrlId, VX_CTRL_INFO *info,
                                      VX_CTLR_PROP *prop) {
  const int32_t status = ctrlInfo(type, ctrlId, info);
  return status != 0 ? status : ITUtils::getTlCtrlProp(type, ctrlId, prop);
}

// A failed PCI read does not end the section: the address row then shows 00:00:00:00 from the
// zeroed record, and the failure is returned once the other rows are in place.
int32_t ITSwCtAlCp::getShowBasic(uint32_t type, uint32_t ctrlId, json::Object &section) {
  VX_CTRL_INFO info;
  const int32_t status = ctrlInfo(type, ctrlId, &info);
  if (status != 0) return status;
  char revision[4];
  // The precision stops the read after two characters, so chip_revision needs no terminator.
  std::snprintf(revision, sizeof revision, "%.2s", info.chip_revision);
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, " %s(%.3s)", chipName(info.pci_device_id).c_str(), revision);
  section["Adapter Type"] = text(buffer);
  section["Model"] = json::deviceText(field(info.product_name, sizeof info.product_name));
  section["Serial Number"] = json::deviceText(field(info.serial_no, sizeof info.serial_no));
  platform::LocalTime now = {};
  platform::localTimeNow(&now);
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d %02d:%02d:%02d", now.month, now.day,
                now.year, now.hour, now.minute, now.second);
  section["Current System Date/time"] = text(buffer);
  section["Concurrent commands supported"] = number(info.max_concurrent_cmds);
  std::snprintf(buffer, sizeof buffer, " %" PRIx64,
                vx_ctrl_info_lib::get<uint64_t>(info, vx_ctrl_info_lib::kSasAddress));
  section["SAS Address"] = text(buffer);
  VX_DRV_PCI_INFO pci;
  const int32_t pciStatus = getPciInfo(type, ctrlId, &pci);
  // The first part is fixed, and only the low byte of the bus is shown: bus 0x03, device 0 and
  // function 0 give 00:03:00:00.
  std::snprintf(buffer, sizeof buffer, "00:%02x:%02x:%02x", pci.bus & 0xFFu, pci.device,
                pci.function);
  section["PCI Address"] = text(buffer);
  section["Mfg Date"] = text("00/00/00");
  section["Rework Date"] = text("00/00/00");
  section["Revision No"] = text("N/A");
  return pciStatus;
}

int32_t ITSwCtAlCp::getShowVersion(uint32_t type, uint32_t ctrlId, json::Object &section) {
  VX_CTRL_INFO info;
  const int32_t status = ctrlInfo(type, ctrlId, &info);
  if (status != 0) return status;
  const std::string package = field(info.package_version, sizeof info.package_version);
  section["Firmware Package Build"] = json::deviceText(package);
  // A first value from the package version. An APP component found in the loop below replaces it
  // with its own version, so an adapter that lists no such component still gets the row.
  section["Firmware Version"] = json::deviceText(package);
  const uint32_t components = std::min(info.image_component_count, kImageComponents);
  for (uint32_t i = 0; i < components; ++i) {
    const VX_IMAGE_COMPONENT &component = info.image_component[i];
    for (const ComponentRow &r : kComponentRows) {
      // Compares no more than the keyword's length, so what follows it in the component's name
      // does not matter.
      if (std::strncmp(component.name, r.keyword, std::strlen(r.keyword)) == 0) {
        section[r.row] = json::deviceText(field(component.version, sizeof component.version));
        break;
      }
    }
  }
  // The driver is read last: its failure is returned, but by then the firmware rows are in the
  // section and stay there.
  VX_DRV_VERSION_INFO driver;
  const int32_t driverStatus = getDriverInfo(type, ctrlId, &driver);
  section["Driver Name"] = json::deviceText(field(driver.driver_name, sizeof driver.driver_name));
  section["Driver Version"] = json::deviceText(field(driver.driver_version, sizeof driver.driver_version));
  return driverStatus;
}

// The ids and interfaces come from the controller information, the bus position from a separate
// PCI read. When only the second fails, the position rows show 0 and its status is returned.
int32_t ITSwCtAlCp::getShowBus(uint32_t type, uint32_t ctrlId, json::Object &section) {
  VX_CTRL_INFO info;
  const int32_t status = ctrlInfo(type, ctrlId, &info);
  if (status != 0) return status;
  section["Vendor Id"] = hex(info.pci_vendor_id);
  section["Device Id"] = hex(info.pci_device_id);
  section["SubVendor Id"] = hex(info.pci_sub_vendor_id);
  section["SubDevice Id"] = hex(info.pci_sub_device_id);
  section["Host Interface"] = text(firstBit(info.host_interface, kHostInterfaces));
  section["Device Interface"] = text(firstBit(info.device_interface, kDeviceInterfaces));
  VX_DRV_PCI_INFO pci;
  const int32_t pciStatus = getPciInfo(type, ctrlId, &pci);
  section["Bus Number"] = number(static_cast<int32_t>(pci.bus));
  section["Device Number"] = number(pci.device);
  section["Function Number"] = number(pci.function);
  return pciStatus;
}

int32_t ITSwCtAlCp::getShowPendingImages(uint32_t type, uint32_t ctrlId, json::Object &section) {
  VX_CTRL_INFO info;
  const int32_t status = ctrlInfo(type, ctrlId, &info);
  if (status != 0) return status;
  // Having nothing pending is a regular answer: the row says so and the status is 0.
  if (info.pending_image_component_count == 0) {
    section["Image name"] = text("No pending images");
    return 0;
  }
  // Each name read within its field, the whole cut to the working text's room.
  std::string names;
  const uint32_t count = std::min(info.pending_image_component_count, kImageComponents);
  // The names are joined without a separator, in the adapter's order.
  for (uint32_t i = 0; i < count; ++i) {
    const VX_IMAGE_COMPONENT &c = info.pending_image_component[i];
    names += field(c.name, sizeof c.name);
  }
  // With eight names the joined text can pass 49 characters; the cut then falls on the last ones,
  // possibly inside a name.
  if (names.size() > kPendingNamesRoom) names.resize(kPendingNamesRoom);
  section["Image name"] = json::deviceText(names);
  return 0;
}

int32_t ITSwCtAlCp::getShowStatus(uint32_t type, uint32_t ctrlId, json::Object &section) {
  VX_CTRL_INFO info;
  const int32_t status = ctrlInfo(type, ctrlId, &info);
  if (status != 0) return status;
  // A fixed text that reads no field: it says no more than that the controller information could
  // be read. The rows below come from real counters and flags.
  section["Controller Status"] = text("OK");
  section["Memory Correctable Errors"] = number(info.mem_correctable_error_count);
  section["Memory Uncorrectable Errors"] = number(info.mem_uncorrectable_error_count);
  section["Bios was not detected during boot"] = text(yesNo(bit(info.status_flags, 4)));
  section["Controller has booted into safe mode"] = text(yesNo(bit(info.status_flags, 10)));
  return 0;
}

// Answers Yes for a set bit and No for a clear one, from two separate words: adapter_operations
// for the first table and adapter_operations3 for the PI rows and the second table.
int32_t ITSwCtAlCp::getShowSupportedAdpOperations(uint32_t type, uint32_t ctrlId,
                                                  json::Object &section) {
  VX_CTRL_INFO info;
  const int32_t status = ctrlInfo(type, ctrlId, &info);
  if (status != 0) return status;
  for (const OperationRow &r : kAdapterOperations) {
    section[r.row] = text(yesNo(bit(info.adapter_operations, r.bit)));
  }
  const uint32_t ops3 = info.adapter_operations3;
  section["Support PI"] = text(yesNo(bit(ops3, 0)));
  // The type rows appear only with PI support; without it they are absent and not answered with
  // No.
  if (bit(ops3, 0)) {
    section["Support LDPI Type1"] = text(yesNo(bit(ops3, 1)));
    section["Support LDPI Type2"] = text(yesNo(bit(ops3, 2)));
    section["Support LDPI Type3"] = text(yesNo(bit(ops3, 3)));
  }
  for (const OperationRow &r : kAdapterOperations3) section[r.row] = text(yesNo(bit(ops3, r.bit)));
  return 0;
}

// Sizes carry the unit of their row without conversion: a flash_size of 16 is shown as 16MB. The
// presence rows are single bits of hw_present, and BatteryFRU is a fixed text.
int32_t ITSwCtAlCp::getShowHwConfig(uint32_t type, uint32_t ctrlId, json::Object &section) {
  VX_CTRL_INFO info;
  const int32_t status = ctrlInfo(type, ctrlId, &info);
  if (status != 0) return status;
  char revision[8];
  std::snprintf(revision, sizeof revision, " %.2s", info.chip_revision);
  section["ChipRevision"] = text(revision);
  section["BatteryFRU"] = text("N/A");
  section["Front End Port Count"] = number(info.front_end_port_count);
  section["Backend Port Count"] = number(info.back_end_port_count);
  section["Serial Debugger"] = text(presence(bit(info.hw_present, 3)));
  section["NVRAM Size"] = text(format("%dKB", info.nvram_size));
  section["Flash Size"] = text(format("%dMB", info.flash_size));
  section["On Board Memory Size"] = text(format("%dMB", info.memory_size));
  section["On Board Expander"] = text(presence(bit(info.hw_present, 7)));
  section["Temperature Sensor for ROC"] = text(presence(bit(info.hw_present, 10)));
  section["Temperature Sensor for Controller"] = text(presence(bit(info.hw_present, 11)));
  section["Current Size of SwiftKeep (GB)"] = number(info.current_ssc_size);
  section["Current Size of FW Cache (MB)"] = number(info.fw_cache_size);
  section["ROC temperature(Degree Celcius)"] = number(info.roc_temperature);
  return 0;
}

// Current values come from the controller properties, while the defaults are fixed texts, blank
// where a policy has none. Both reads must succeed before a row is set, so a failed section stays
// empty.
int32_t ITSwCtAlCp::getShowPolicies(uint32_t type, uint32_t ctrlId, json::Object &section) {
  VX_CTRL_INFO info;
  VX_CTLR_PROP prop;
  const int32_t status = infoAndProperties(type, ctrlId, &info, &prop);
  if (status != 0) return status;
  struct Policy {
    const char *label;
    std::string current;
    const char *defaultValue;
  };
  const Policy policies[] = {
      {"Predictive Fail Poll Interval", format("%d sec", prop.pred_fail_poll_interval), ""},
      {"Interrupt Throttle Active Count", format("%d", prop.intr_throttle_count), ""},
      {"Interrupt Throttle Completion", format("%d us", prop.intr_throttle_time_us), ""},
      {"Rebuild Rate", rateText(prop.rebuild_rate), "30%"},
      {"PR Rate", rateText(prop.patrol_read_rate), "30%"},
      {"BGI Rate", rateText(prop.bgi_rate), "30%"},
      {"Check Consistency Rate", rateText(prop.cc_rate), "30%"},
      {"Reconstruction Rate", rateText(prop.recon_rate), "30%"},
      {"Cache Flush Interval", format("%ds", prop.cache_flush_interval), ""},
  };
  json::Array table;
  json::Object row;
  for (const Policy &p : policies) {
    addPolicyRow(p.label, p.current, p.defaultValue, row);
    table.Insert(json::UnknownElement(row));
  }
  if (!table.Empty()) section["Policies Table"] = table;
  section["Flush Time(Default)"] = text("4s");
  section["Drive Coercion Mode"] =
      text(prop.coercion_mode == 1 ? "128MB" : prop.coercion_mode == 2 ? "1GB" : "none");
  // Here 0 reads as On, as it does for the battery warning and for reordering host requests. The
  // hot spare, enclosure and fail history rows read the other way round, so the comparisons must
  // not be made alike.
  section["Auto Rebuild"] = text(onOff(prop.auto_rebuild == 0));
  section["Battery Warning"] = text(onOff(prop.battery_warning == 0));
  section["ECC Bucket Size"] = number(prop.ecc_bucket_size);
  // Divided by 60 for a row in hours, with the remainder dropped: 1440 gives 24 and 90 gives 1.
  section["ECC Bucket Leak Rate (hrs)"] = number(prop.ecc_bucket_leak_rate / 60);
  section["Restore HotSpare on Insertion"] = text(onOff(prop.restore_hot_spare_on_insert != 0));
  section["Expose Enclosure Devices"] = text(onOff(prop.expose_encl_devices != 0));
  section["Maintain PD Fail History"] = text(onOff(prop.maint_pd_fail_history != 0));
  section["Reorder Host Requests"] = text(onOff(prop.disable_host_req_reorder == 0));
  // Values other than 1, 2 and 3, with 0 among them, give the last text.
  const char *backplane = prop.auto_detect_backplane == 1   ? "disable auto detect SGPIO"
                          : prop.auto_detect_backplane == 2 ? "disable i2c SEP auto detect"
                          : prop.auto_detect_backplane == 3 ? "disable both auto detect"
                                                            : "SGPIO/i2c SEP";
  section["Auto detect BackPlane"] = text(backplane);
  section["Load Balance Mode"] = text(prop.load_balance_mode == 0 ? "Auto" : "None");
  // This flag stands in the controller information, while the two rows after it are bits of the
  // properties.
  section["Security Key Assigned"] = text(onOff(bit(info.status_flags, 1)));
  section["Disable Online Controller Reset"] = text(onOff(bit(prop.on_off_properties, 10)));
  section["Use drive activity for locate"] = text(onOff(bit(prop.on_off_properties, 15)));
  return 0;
}

// Needs both records: the number of drives spun up per minute is in the controller information,
// the other rows are in the properties.
int32_t ITSwCtAlCp::getShowBoot(uint32_t type, uint32_t ctrlId, json::Object &section) {
  VX_CTRL_INFO info;
  VX_CTLR_PROP prop;
  const int32_t status = infoAndProperties(type, ctrlId, &info, &prop);
  if (status != 0) return status;
  section["Max Drives to Spinup at One Time"] = number(prop.spinup_drive_count);
  section["Maximum number of direct attached drives to spin up in 1 min"] =
      number(info.direct_spinup_per_min);
  section["Delay Among Spinup Groups (sec)"] = number(prop.spinup_delay);
  // A set bit 11 forbids booting with preserved cache, so the bit is inverted for the row.
  section["Allow Boot with Preserved Cache"] = text(onOff(!bit(prop.on_off_properties, 11)));
  return 0;
}

// Mixes live and fixed values: spin down time and coercion mode come from the properties just
// read, the other rows from the zeroed record. Those two rows are why a failed property read must
// end the section.
int32_t ITSwCtAlCp::getShowDefaults(uint32_t type, uint32_t ctrlId, json::Object &section) {
  VX_CTRL_INFO info;
  VX_CTLR_PROP prop;
  const int32_t status = infoAndProperties(type, ctrlId, &info, &prop);
  if (status != 0) return status;
  // The adapters keep no manufacturing defaults record: every row reads a zeroed one.
  uint8_t defaults[kMfcDefaultsSize] = {};
  // Takes an offset into the record; a byte other than 1 reads as No.
  auto yes = [&](size_t at) { return text(yesNo(defaults[at] == 1)); };
  uint32_t mfcOptions = 0;
  // Copied out because a byte array may not be read through a uint32_t pointer. The bytes 64 to 67
  // lie within the 80, as does the highest offset used below, 68.
  std::memcpy(&mfcOptions, defaults + 64, sizeof mfcOptions);
  section["Phy Polarity"] = number(defaults[8]);
  section["Phy PolaritySplit"] = number(defaults[30]);
  section["Cached IO"] = text(defaults[15] == 0 ? "Off" : "On");
  section["Default spin down time (mins)"] = number(prop.spin_down_time);
  section["Coercion Mode"] =
      text(prop.coercion_mode == 1 ? "128 MB" : prop.coercion_mode == 2 ? "1 GB" : "None");
  const uint8_t zcr = defaults[19];
  // A zeroed byte gives Unknown; 1 and the range 16 to 31 have names of their own.
  section["ZCR Config"] = text(zcr == 1 ? "RADIOS" : zcr >= 16 && zcr <= 31 ? "IDSEL" : "Unknown");
  section["Max Chained Enclosures"] = number(defaults[27]);
  section["Direct PD Mapping"] = yes(31);
  section["Restore Hot Spare on Insertion"] = yes(33);
  section["Expose Enclosure Devices"] = yes(34);
  section["Maintain PD Fail History"] = yes(35);
  section["Zero Based Enclosure Enumeration"] = yes(37);
  section["Disable Puncturing"] = yes(36);
  const uint8_t uncertified = defaults[49];
  section["Un-Certified Hard Disk Drives"] =
      text(uncertified == 1 ? "Allow" : uncertified == 2 ? "Warn & Allow" : "Block");
  const uint8_t smart = defaults[16];
  // 0 falls to the last text, Mode 6. In the same way the zeroed record gives Block for
  // uncertified drives and Enable for power saving.
  section["SMART Mode"] = text(smart == 1 ? "Disable" : smart == 2 ? "Mode 2" : "Mode 6");
  section["Enable LED Header"] = yes(43);
  section["LED Show Drive Activity"] = yes(40);
  section["Dirty LED Shows Drive Activity"] = yes(20);
  section["EnableCrashDump"] = yes(47);
  section["Disable Online Controller Reset"] = yes(54);
  section["Treat Single span R1E as R10"] = yes(50);
  section["Power Saving option"] = text(defaults[55] == 1 ? "Disable" : "Enable");
  section["TTY Log In Flash"] = text(yesNo(bit(mfcOptions, 0)));
  section["Auto Enhanced Import"] = text(yesNo(bit(mfcOptions, 1)));
  section["Enable Shield State"] = text(yesNo(bit(mfcOptions, 7)));
  // A 0 is shown as 60 sec and not as 0 sec.
  section["Time taken to detect CME"] =
      text(defaults[68] == 0 ? std::string("60 sec") : format("%d sec", defaults[68]));
  return 0;
}

// The strip size rows are missing here because process adds them to the same object after this
// returns.
int32_t ITSwCtAlCp::getShowCapabilities(uint32_t type, uint32_t ctrlId, json::Object &section) {
  VX_CTRL_INFO info;
  const int32_t status = ctrlInfo(type, ctrlId, &info);
  if (status != 0) return status;
  std::string drives;
  // Sets a comma only between names: bits 0 and 1 of pd_mix_support together with bit 4 of
  // adapter_operations6 give "SAS, SATA, NVMe". With none of them set the row reads NONE.
  auto add = [&drives](const char *name) {
    if (!drives.empty()) drives += ", ";
    drives += name;
  };
  if (bit(info.pd_mix_support, 0)) add("SAS");
  if (bit(info.pd_mix_support, 1)) add("SATA");
  if (bit(info.adapter_operations6, 4)) add("NVMe");
  section["Supported Drives"] = text(drives.empty() ? std::string("NONE") : drives);
  section["Enable JBOD"] = text(bit(info.adapter_operations2, 13) ? "Yes" : "Not Allowed");
  section["Max Parallel Commands"] = number(info.max_concurrent_cmds);
  section["Max SGE Count"] = number(info.max_sge_count);
  section["Max Data Transfer Size"] =
      text(format("%d sectors", static_cast<int32_t>(info.max_data_transfer_size)));
  section["Max Strips PerIO"] = number(info.max_strips_per_io);
  section["Max Configurable SwiftKeep Size"] = number(info.max_configurable_ssc_size);
  return 0;
}

// Writes straight into the response and not into a section of its own. The table is added only
// when it has rows, so an adapter without enclosures shows no such key, and a failed list read
// leaves the response untouched.
int32_t ITSwCtAlCp::getEncInfoTable(uint32_t type, uint32_t ctrlId, json::Object &response) {
  VX_ENCL_LIST list;
  std::memset(&list, 0, sizeof list);
  const int32_t status = ITUtils::GetEnclListFunc(type, &list, ctrlId);
  if (status != 0) return status;
  json::Array rows;
  // The count is the adapter's; the bound keeps the loop within the entries of the list.
  const uint32_t count = std::min<uint32_t>(list.count, kVxEnclListMaxEntries);
  for (uint32_t i = 0; i < count; ++i) {
    const VX_ENCL_INFO &e = list.encl[i];
    json::Object row;
    ITShwEncCp::buildEnclRow(type, ctrlId, e, row);
    rows.Insert(json::UnknownElement(row));
  }
  if (!rows.Empty()) response["Enclosure Information"] = rows;
  return 0;
}

// Collects the reports of the drives in the order createSortedPdData gives. drivesAdded_ tells
// process whether there is anything to place; it is cleared first, so that a failed list read does
// not leave an old true behind.
int32_t ITSwCtAlCp::getPDInfoTable(uint32_t type, uint32_t ctrlId, json::Object &drives,
                                   Controller *controller) {
  drivesAdded_ = false;
  // list only points into this buffer, so the buffer must live until the last drive was handled.
  // Its size goes along with the call as the bound for the answer.
  std::vector<uint8_t> buffer(kItPdListSize, 0);
  auto *list = reinterpret_cast<VX_PD_LIST *>(buffer.data());
  const int32_t status = ITUtils::GetPdList(type, ctrlId, list, buffer.size());
  if (status != 0) return status;
  if (list->count != 0) {
    // The adapter's records every drive's report reads, read once for the command.
    ITUtils::DetailReads shared;
    // Hands on the controller information the sections have read and marks it as read. When no
    // section could read it, shared starts out without it.
    if (heldInfo_ != nullptr && heldInfo_->read) {
      shared.info = heldInfo_->info;
      shared.infoRead = true;
    }
    for (const ITSwCtPrCp::SortedPdData &entry : ITSwCtPrCp::createSortedPdData(*list)) {
      // A drive whose report fails leaves the others theirs.
      ITUtils::tlPdInfoDetail(controller, drives, entry.deviceId, &shared);
    }
  }
  if (!drives.Empty()) drivesAdded_ = true;
  return 0;
}

// Runs the sections whatever fails on the way. Only a controller that cannot be found ends the
// report early, with a status row and no sections.
int32_t ITSwCtAlCp::process(CpController *controller, CmdObject *) {
  appLog(AppLogLevel::INFO, "Entering ITSwCtAlCp::process");
  const uint8_t ctrl = getCtrlId();
  kit::LibrarySession session;
  if (!session.find(controller)) {
    buildStatusRow(ctrl, kStatusSignedFailure, "Failed to get Basic Info");
    return handleOuput(kStatusSignedFailure, "");
  }
  Controller *device = session.device;
  const uint32_t type = session.type;
  const uint32_t ctrlId = session.ctrlId;
  // The report only reads: the controller information a section read serves the later ones.
  HeldInfo held;
  heldInfo_ = &held;
  // held is a local of this call. The destructor clears heldInfo_ on the way out, so no later call
  // follows a pointer to an object that is gone.
  struct Release {
    HeldInfo *&at;
    ~Release() { at = nullptr; }
  } release{heldInfo_};
  pciFailed_ = false;
  bool failed = false;
  int32_t lastFailure = 0;
  // Success leaves an earlier failure in place, and a further failure replaces both the row and
  // lastFailure, so the status row and the return code speak of the same one.
  auto note = [&](int32_t status, const char *failureText) {
    if (status == 0) return;
    buildStatusRow(ctrl, status, statusText(status, failureText));
    failed = true;
    lastFailure = status;
  };
  using Builder = int32_t (ITSwCtAlCp::*)(uint32_t, uint32_t, json::Object &);
  struct Step {
    const char *log;
    Builder builder;
    const char *title;
    const char *failure;
  };
  // The order is also the order of the reads: the first builder that gets the controller
  // information supplies it to those after it. A further section needs an entry here and a builder
  // with the common signature.
  const Step sections[] = {
      {"ITSwCtAlCp::process - Retreiving basic controller info", &ITSwCtAlCp::getShowBasic,
       "Basics", "Failed to get Basic Info"},
      {"ITSwCtAlCp::process - Retreiving version info", &ITSwCtAlCp::getShowVersion, "Version",
       "Failed to get Version Info"},
      {"ITSwCtAlCp::process - Retreiving controller BUS info", &ITSwCtAlCp::getShowBus,
       "PCI Version", "Failed to get BUS Info"},
      {"ITSwCtAlCp::process - Retreiving pending images info", &ITSwCtAlCp::getShowPendingImages,
       "Pending Images in Flash", "Failed to get Pending Images Info"},
      {"ITSwCtAlCp::process - Retreiving status of the contrller", &ITSwCtAlCp::getShowStatus,
       "Status", "Failed to get Status Info"},
      {"ITSwCtAlCp::process - Retreiving supported adapter operations",
       &ITSwCtAlCp::getShowSupportedAdpOperations, "Supported Adapter Operations",
       "Failed to get Adapter operations Info"},
      {"ITSwCtAlCp::process - Retreiving hardware configuration", &ITSwCtAlCp::getShowHwConfig,
       "HwCfg", "Failed to get Hwconfig"},
      {"ITSwCtAlCp::process - Retreiving controller policies", &ITSwCtAlCp::getShowPolicies,
       "Policies", "Failed to get Policies"},
      {"ITSwCtAlCp::process - Retreiving Boot information", &ITSwCtAlCp::getShowBoot, "Boot",
       "Failed to get Boot Info"},
      {"ITSwCtAlCp::process - Retreiving controller defaults", &ITSwCtAlCp::getShowDefaults,
       "Defaults", "Failed to get Defaults Info"},
  };
  for (const Step &step : sections) {
    appLog(AppLogLevel::EVERYTHING, "%s", step.log);
    json::Object section;
    // The builders do not receive the controller's number, so this row is set here, before
    // getShowBasic adds its own.
    if (step.builder == &ITSwCtAlCp::getShowBasic) section["Controller"] = number(ctrl);
    note((this->*step.builder)(type, ctrlId, section), step.failure);
    // Placed also when it failed or stayed empty.
    (*responseData)[step.title] = section;
  }

  VX_CTRL_INFO info;
  // Needed for the strip sizes below. It is answered from the held copy when a section could read
  // it, and is one more attempt when none could.
  note(ctrlInfo(type, ctrlId, &info), "Failed to get TlCtrlInfo");
  appLog(AppLogLevel::EVERYTHING, "ITSwCtAlCp::process - Retreiving controller capabilities");
  json::Object capabilities;
  note(getShowCapabilities(type, ctrlId, capabilities), "Failed to get Capabilities");
  capabilities["Min Strip Size"] = text(report::stripSizeText(info.stripe_size_min));
  capabilities["Max Strip Size"] = text(report::stripSizeText(info.stripe_size_max));
  (*responseData)["Capabilities"] = capabilities;
  (*responseData)["Scheduled Tasks"] = text("NA");

  note(getEncInfoTable(type, ctrlId, *responseData), "Failed to get Enclosure Info");

  appLog(AppLogLevel::EVERYTHING, "ITSwCtAlCp::process - Retreiving drive information");
  json::Object drives;
  const int32_t driveStatus = getPDInfoTable(type, ctrlId, drives, device);
  // Noted last, so a failed drive list takes the status row from an earlier failure.
  note(driveStatus, "Failed to get Physical Drive Information");
  if (drivesAdded_) (*responseData)["Physical Device Information"] = drives;

  // One report at the end: every section, with the latest failure's row.
  handleOuput(failed ? 1 : 0, pciFailed_ ? "GetPciInfo Failed" : "");
  // A drive failure was also the last one noted, so the code returned matches the status row; it
  // is 0 when nothing failed.
  const int32_t result = driveStatus != 0 ? driveStatus : lastFailure;
  appLog(AppLogLevel::INFO, "Exiting ITSwCtAlCp::process - retCode:%d", result);
  return result;
}
