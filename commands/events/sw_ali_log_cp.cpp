// The full text report: the processor, the host lines and the controller, high-availability,
// property and battery sections, and the closing terminal log.
#include "commands/events/sw_ali_log_cp.h"

#include <cctype>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "access/controller.h"
#include "cli/token_ids.h"
#include "commands/battery/bbu_text.h"
#include "commands/events/sw_ali_log_text.h"
#include "commands/events/trm_lg_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/ct_print.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "platform/os.h"
#include "wire/vki/ctrl_prop.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SwAliLogCp);

using ali_log::printed;
using ali_log::put;
using ali_log::putLine;
using bbu_text::fieldText;

namespace {

constexpr uint32_t kMsgDecimal = 0x3;
constexpr uint32_t kMsgRule = 0xA;
constexpr uint32_t kMsgAdapter = 0x12;
constexpr uint32_t kMsgLeft10 = 0x32;
constexpr uint32_t kMsgLeft20 = 0x34;
constexpr uint32_t kMsgLeft25 = 0x35;
constexpr uint32_t kMsgLeft = 0x36;
constexpr uint32_t kMsgTermLogTitle = 0x36007;

// The boards whose subsystem vendor id names an OEM model of their own.
constexpr VxCodeWord kOemBoards[] = {{0x1001, "VX-OEM-A8"},  {0x1003, "VX-OEM-B8"},
                                     {0x3500, "VX-OEM-C16"}, {0x3501, "VX-OEM-C16"},
                                     {0x3504, "VX-OEM-C16"}};

// The nullptr default tells printControllerSection that the id is not in the table, and it then
// prints the product name instead.
const char *oemBoardName(uint16_t subVendor) { return vxWordOf(kOemBoards, subVendor, nullptr); }

// The first set bit in test order decides, so 0x3 shows PCIX although the PCIE bit is set too.
const char *hostInterfaceText(uint8_t bits) {
  if (bits & 0x1) return "PCIX";
  if (bits & 0x2) return "PCIE";
  if (bits & 0x4) return "iSCSI";
  if (bits & 0x8) return "SAS-3G";
  return "UNKNOWN";
}

// The tests do not follow the bit values: 0x4 and 0x8 come before 0x2, so 0x6 shows SATA-1-5G, not
// SAS-3G. Reordering them changes the text for a controller that sets several bits.
const char *deviceInterfaceText(uint8_t bits) {
  if (bits & 0x1) return "SPI";
  if (bits & 0x4) return "SATA-1-5G";
  if (bits & 0x8) return "SATA-3G";
  if (bits & 0x2) return "SAS-3G";
  if (bits & 0x10) return "SAS-6G";
  if (bits & 0x20) return "SAS-12G";
  return "UNKNOWN";
}

const char *trueFalse(uint8_t value) { return value != 0 ? "TRUE" : "FALSE"; }
const char *yesNoUpper(uint8_t value) { return value != 0 ? "YES" : "NO"; }

// The model name of a battery type (the battery summary's words).
const char *batteryModel(uint8_t type) { return vxWordOf(kVxBbuTypeWords, type, ""); }

// Used for the battery model in printBattery's labels. The inner cast keeps negative char values
// away from toupper, which is not defined for them.
std::string upperCased(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A byte of the controller properties the information record carries from offset 1536.
uint8_t propertyByte(const VX_CTRL_INFO &info, size_t offsetInProperties) {
  // An offset beyond the copied bytes reads as 0 instead of running past the array, so such a
  // property prints as 0, FALSE or NO.
  return offsetInProperties < sizeof info.properties_copy ? info.properties_copy[offsetInProperties]
                                                           : 0;
}

}  // namespace

namespace ali_log {

// Formats like printf into a string. vsnprintf cuts the text to the buffer, so at most 1023
// characters come back, and a negative result gives an empty string. The arguments must match the
// format, as with printf.
std::string printed(const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return n < 0 ? std::string() : std::string(text);
}

void put(const std::string &text) { printCtMessage(CT_MSG_TEXT, text.c_str()); }
void putLine() { printCtMessage(CT_MSG_NEWLINE); }

}  // namespace ali_log

SwAliLogCp::SwAliLogCp(uint16_t) {}

SwAliLogCp::~SwAliLogCp() {}

// Collects the records the report needs into members, then has print write them out. Missing
// driver or battery data is tolerated and shortens or empties its part of the report; a failed
// getCtrlInfo ends the command, because most sections are built from that record.
int32_t SwAliLogCp::process(CpController *controller, CmdObject *) {
  appLog(AppLogLevel::INFO, "Entering SwAliLogCp::process ");
  setCtrlIndex(controller);
  kit::Session session;
  const bool opened = session.open(*this, controller, {kit::kNoManagerText, kit::kNoAdapterText});
  raidManager = session.manager;
  if (!opened) return session.ended();

  // One flag covers both reads, so a failure of either one leaves out the operating version and
  // driver lines as well as the slot line.
  driverInfoMissing = 0;
  // Both records read as zeros when they cannot be had.
  if (session.adapter->getDriverVersion(&driverVersion) != 0) driverInfoMissing = 1;
  if (session.adapter->getDriverPciInfo(&pciInfo) != 0) driverInfoMissing = 1;

  // Cleared up front because the read is skipped with altTerminology, and cleared again after a
  // failed read so that no partly filled record stays. A zeroed record has battery type 0, which
  // printBattery shows as No Battery.
  std::memset(&bbuStatus, 0, sizeof bbuStatus);
  if (!altTerminology && session.adapter->getBbuStatus(&bbuStatus) != 0) {
    std::memset(&bbuStatus, 0, sizeof bbuStatus);
  }

  // The one read that stops the report. The status returned is getCtrlInfo's own, not the -1
  // handed to handleOuput.
  const int32_t infoStatus = getCtrlInfo(controller, reinterpret_cast<uint8_t *>(&ctrlInfo));
  if (infoStatus != 0) {
    std::memset(&ctrlInfo, 0, sizeof ctrlInfo);
    handleOuput(-1, "Failed to get ALILog Information.");
    return infoStatus;
  }

  // The record supplies the device name that printBattery shows for some battery types; zeroed, it
  // leaves that name empty.
  if (session.adapter->readBbuDesignInfo(&bbuDesign) != 0) std::memset(&bbuDesign, 0, sizeof bbuDesign);

  return print(controller, getCtrlId());
}

// Writes the sections in report order straight to the output, so text already printed stays when a
// later section fails. The members must have been filled by process beforehand.
int32_t SwAliLogCp::print(CpController *controller, uint8_t ctrlNumber) {
  appLog(AppLogLevel::INFO, "Entering SwAliLogCp::print ");
  ctrlNumber_ = ctrlNumber;
  CtPrint::getInstance()->print(
      "\n      SAS RAID Management Tool Command Line Utilities \n"
      "     ===================================================",
      false);
  putLine();
  putLine();
  printCtMessage(kMsgAdapter, static_cast<int32_t>(ctrlNumber));

  printDateTime();
  GetOSVersion();
  GetMemInfo();
  if (driverInfoMissing == 0) {
    put("Operating Version:  ");
    put(fieldText(driverVersion.os_name));
    put("  Ver:  ");
    put(fieldText(driverVersion.os_version));
    putLine();
    put("Driver Name:        ");
    put(fieldText(driverVersion.driver_name));
    putLine();
    put("Driver version:     ");
    put(fieldText(driverVersion.driver_version));
  }
  putLine();
  GetProcessorInfo();
  putLine();
  putLine();

  printControllerSection();
  printHighAvailability();
  putLine();
  printProperties();
  putLine();
  putLine();
  // process does not read the battery status with altTerminology set, so there is nothing to show
  // in that case.
  if (!altTerminology) printBattery();
  putLine();
  putLine();

  // The drive, volume and event sections can each end the report: the first nonzero status is
  // returned at once, and the terminal log and closing time are not printed.
  int32_t status = PrintPDInfo(controller, ctrlNumber);
  if (status != 0) return status;
  putLine();
  status = PrintLDInfo(controller, ctrlNumber);
  if (status != 0) return status;
  putLine();
  status = PrintEventDetails(controller);
  if (status != 0) return status;

  putLine();
  putLine();
  put("                              Online History");
  put("\n                            ===============");
  for (int i = 0; i < 4; ++i) putLine();
  printCtMessage(kMsgTermLogTitle, static_cast<int32_t>(ctrlNumber));
  putLine();
  // A log that cannot be read says so and leaves the report's result alone.
  TrmLgCP::printTTYLog(controller);

  putLine();
  putLine();
  // The clock is read again, so the report carries its start time at the top and its end time
  // here.
  printDateTime();
  putLine();
  putLine();
  return 0;
}

// Builds the line in 12-hour form. On Thursday 7 March 2024 at 14:05:09 the stamp is "Thu Mar  7
// 02:05:09 2024"; its first 19 characters stop before the year, and PM follows.
std::string SwAliLogCp::dateTimeLine(const std::tm &local) {
  std::tm shown = local;
  // Chosen before the hour is changed, since 14 and 2 can no longer be told apart afterwards.
  const char *suffix = shown.tm_hour >= 12 ? "PM" : "AM";
  // 13 to 23 become 1 to 11, 12 stays 12 with PM, and 0 becomes 12 with AM.
  if (shown.tm_hour > 12) shown.tm_hour -= 12;
  if (shown.tm_hour == 0) shown.tm_hour = 12;
  // The standard C time text, "Www Mmm dd hh:mm:ss yyyy" (the day padded with a space); the
  // first 19 characters are shown. Not %e: the Windows runtime does not know it.
  char day[16];
  char clock[24];
  std::strftime(day, sizeof day, "%a %b", &shown);
  std::strftime(clock, sizeof clock, "%H:%M:%S %Y", &shown);
  char stamp[48];
  // The day number is put in by %2d, which pads with a space, so the stamp keeps its fixed width
  // and the cut at 19 falls in the same place for days 1 to 31.
  std::snprintf(stamp, sizeof stamp, "%s %2d %s", day, shown.tm_mday, clock);
  return printed("%-20s%.19s %s\n", "Date/Time:", stamp, suffix);
}

void SwAliLogCp::printDateTime() {
  const time_t now = std::time(nullptr);
  std::tm local = {};
  // localtime returns a pointer to storage shared between calls, so the result is copied at once.
  // If it returns null, the zeroed structure is formatted instead.
  if (std::tm *converted = std::localtime(&now)) local = *converted;
  put(dateTimeLine(local));
}

void SwAliLogCp::GetOSVersion() {
  appLog(AppLogLevel::INFO, "Entering SwAliLogCp::GetOSVersion ");
  platform::OsVersion version = {};
  // A failed query may have filled some fields, so the structure is reset and the line shows
  // zeros.
  if (platform::queryOsVersion(&version) != 0) version = platform::OsVersion{};
  const std::string servicePack = platform::osServicePack();
  const std::string line =
      printed("%-20s%s %d.0 Rev %d Bld %d %s\n", "Operating system:", "Microsoft Windows Ver:",
              static_cast<int>(version.major), static_cast<int>(version.minor),
              static_cast<int>(version.build), servicePack.c_str());
  put(line);
  appLog(AppLogLevel::EVERYTHING, "SwAliLogCp::GetOSVersion =%s", line.c_str());
}

void SwAliLogCp::GetMemInfo() {
  appLog(AppLogLevel::INFO, "Entering SwAliLogCp::GetMemInfo ");
  platform::MemoryStatus memory = {};
  // A failed query shows as 0 MB, and the line is still printed.
  if (platform::queryMemoryStatus(&memory) != 0) memory.totalPhysical = 0;
  // The division drops the remainder: 17179869184 bytes print as 16384 MB.
  put(printed("%-20s%" PRIu64 " MB\n", "Physical Memory:", memory.totalPhysical / 1048576));
}

void SwAliLogCp::GetProcessorInfo() {
  appLog(AppLogLevel::INFO, "Entering SwAliLogCp::GetProcessorInfo ");
  // The query's result is not looked at; the structure starts zeroed, so a query that fills
  // nothing prints family 0 and model 0.
  platform::ProcessorInfo processor = {};
  platform::queryProcessorInfo(&processor);
  // The model is the part of the revision above its low byte: 0x9E0A gives 0x9E, printed as 158.
  put(printed("%-20sx86 Family %d Model %d\n", "Processor:", static_cast<int>(processor.level),
              static_cast<int>(processor.revision >> 8)));
}

// Joins the words of the supported levels with single spaces, in table order rather than bit
// order. Bit 0x200 works the other way round: 00 is listed when it is clear. So 0x23 gives "0 1 00
// 10", a value of 0 gives "00", and 0x200 alone gives "NONE".
std::string SwAliLogCp::raidLevelList(uint32_t levels) {
  struct Word {
    bool applies;
    const char *word;
  };
  const Word words[] = {
      {(levels & 0x1) != 0, "0"},      {(levels & 0x2) != 0, "1"},
      {(levels & 0x4) != 0, "5"},      {(levels & 0x8) != 0, "1E"},
      {(levels & 0x10) != 0, "6"},     {(levels & 0x200) == 0, "00"},
      {(levels & 0x20) != 0, "10"},    {(levels & 0x40) != 0, "50"},
      {(levels & 0x80) != 0, "60"},    {(levels & 0x400) != 0, "PRL 11"},
      {(levels & 0x800) != 0, "PRL 11 with spanning"}, {(levels & 0x100) != 0, "SRL 3 supported"},
  };
  std::string list;
  for (const Word &w : words) {
    if (!w.applies) continue;
    if (!list.empty()) list += ' ';
    list += w.word;
  }
  return list.empty() ? "NONE" : list;
}

void SwAliLogCp::printControllerSection() {
  const VX_CTRL_INFO &info = ctrlInfo;
  const std::string product = fieldText(info.product_name);
  put("     RAID Controller ");
  put(product);
  put(" Information \n");
  put("     =======================================================\n\n");

  printCtMessage(kMsgLeft20, "RAID Type:");
  // A known subsystem vendor id takes precedence over the product name the controller reports.
  const char *board = oemBoardName(info.pci_sub_vendor_id);
  put(printed("%-25s\n", board != nullptr ? board : product.c_str()));
  // Left out when either driver read failed, since pciInfo may then hold zeros instead of a real
  // address.
  if (driverInfoMissing == 0) {
    put(printed("%-20s%" PRIu32 "/%d", "Slot/Address:", pciInfo.bus, static_cast<int>(pciInfo.device)));
  }
  putLine();
  printCtMessage(kMsgLeft20, "Host Intr:");
  printCtMessage(kMsgLeft25, hostInterfaceText(info.host_interface));
  putLine();
  printCtMessage(kMsgLeft20, "Device Intr:");
  put(deviceInterfaceText(info.device_interface));
  putLine();
  printCtMessage(kMsgLeft20, "Port Count:");
  printCtMessage(kMsgLeft25, printed("%-25d", static_cast<int>(info.back_end_port_count)).c_str());
  putLine();
  printCtMessage(kMsgLeft20, "Serial #");
  printCtMessage(kMsgLeft, fieldText(info.serial_no).c_str());
  // The count comes from the controller's record, so it is capped before it is used as an index: a
  // stated 12 prints the first 8 components.
  const uint32_t components = info.image_component_count < 8 ? info.image_component_count : 8;
  for (uint32_t i = 0; i < components; ++i) {
    putLine();
    const VX_IMAGE_COMPONENT &c = info.image_component[i];
    printCtMessage(kMsgLeft25, printed("%-4s %-15s%-25s", fieldText(c.name).c_str(), "Version:",
                                       fieldText(c.version).c_str())
                                   .c_str());
  }
  putLine();
  printCtMessage(kMsgLeft20, "NVRAM Size:");
  printCtMessage(kMsgLeft25, printed("%d KB", static_cast<int>(info.nvram_size)).c_str());
  putLine();
  printCtMessage(kMsgLeft20, "RAID Level:");
  put(raidLevelList(info.raid_levels));
  putLine();
  printCtMessage(kMsgLeft20, "Cache Size:");
  printCtMessage(kMsgLeft25, printed("%d MB", static_cast<int>(info.memory_size)).c_str());
  putLine();
  printCtMessage(kMsgLeft20, "Flash Size:");
  printCtMessage(kMsgLeft20, printed("%d MB", static_cast<int>(info.flash_size)).c_str());
  putLine();
  printCtMessage(kMsgLeft25, printed("%-20s%-25d", "RCV Error:",
                                     static_cast<int>(info.mem_correctable_error_count))
                                 .c_str());
  putLine();
  printCtMessage(kMsgLeft20, printed("%-20s%d\n", "Un-RCV Error:",
                                     static_cast<int>(info.mem_uncorrectable_error_count))
                                 .c_str());
}

// Takes one of two shapes according to max_ha_nodes: up to one node gives the short cluster lines
// and returns, more than one gives the domain, the peer's state and the reasons for
// incompatibility.
void SwAliLogCp::printHighAvailability() {
  const VX_CTRL_INFO &info = ctrlInfo;
  const std::string indent(16, ' ');
  put(indent);
  put("High Availability Properties\n");
  put(indent);
  printCtMessage(kMsgRule);
  printCtMessage(kMsgLeft20, "Topology Type:");
  printCtMessage(kMsgLeft20, info.max_ha_nodes > 1 ? "Server Storage Cluster" : "None");
  putLine();
  if (info.max_ha_nodes <= 1) {
    printCtMessage(kMsgLeft20, "Support Cluster:");
    // Within this branch max_ha_nodes is 0 or 1, and 1 means that clustering is supported.
    printCtMessage(kMsgLeft25, info.max_ha_nodes == 1 ? "Yes" : "No");
    putLine();
    printCtMessage(kMsgLeft20, "Cluster Mode:");
    printCtMessage(kMsgLeft20, info.cluster_active != 0 ? "Active" : "Inactive");
    putLine();
    return;
  }
  std::string domain = "Domain Id                    : ";
  // Bytes of 0xFF are left out wherever they stand, so 12 FF AB prints as 12ab and the text can be
  // shorter than the field.
  for (uint8_t byte : info.domain_id) {
    if (byte != 0xFF) domain += printed("%02x", byte);
  }
  put(domain);
  putLine();
  const uint32_t peer = info.cluster_status;
  put("Peer Controller Status       : ");
  // Both low bits together must be tested first, or 3 would be shown as Active. 1 gives Active; 0
  // and 2 give Inactive.
  put((peer & 0x3) == 0x3 ? "Incompatible" : (peer & 0x1) != 0 ? "Active" : "Inactive");
  putLine();
  put("Mamimum Controller Nodes      : ");
  printCtMessage(kMsgDecimal, static_cast<int32_t>(info.max_ha_nodes));
  putLine();
  put("Incompatible Details          :\n");
  struct Detail {
    uint32_t bit;
    const char *text;
  };
  // The bits are independent, so several lines can appear: 0x14 prints the hardware and the
  // controller property lines. A set bit without an entry here, such as 0x20, prints nothing and
  // still counts as None.
  static const Detail kDetails[] = {
      {0x4, "Hardware Incompatibility.\n"},
      {0x8, "FW Level Mismatch.\n"},
      {0x10, "Controller Property Mismatch.\n"},
      {0x40, "Cluster is Passive.\n"},
      {0x100, "Security key mismatch between controllers.\n"},
  };
  bool any = false;
  for (const Detail &d : kDetails) {
    if ((peer & d.bit) == 0) continue;
    any = true;
    put(d.text);
    putLine();
  }
  if (!any) {
    put("None.\n");
    putLine();
  }
}

// Reads the settings from the copy inside the controller information record, so no further request
// is made to the controller. Each value is fetched as a single byte at its offset in VX_CTLR_PROP;
// a wider field would need another way of reading.
void SwAliLogCp::printProperties() {
  const VX_CTRL_INFO &info = ctrlInfo;
  auto byte = [&info](size_t offset) { return propertyByte(info, offset); };
  auto number = [](const char *label, uint8_t value) {
    put(label);
    printCtMessage(kMsgDecimal, static_cast<int32_t>(value));
  };
  put("Controller Properties\n");
  put("---------------------\n");
  number("Rebuild Rate                                  : ", byte(offsetof(VX_CTLR_PROP, rebuild_rate)));
  number("\nPatrol Read Rate                              : ",
         byte(offsetof(VX_CTLR_PROP, patrol_read_rate)));
  number("\nBack Ground Initialization(BGI) Rate          : ", byte(offsetof(VX_CTLR_PROP, bgi_rate)));
  number("\nConsistency Check(CC) Rate                    : ", byte(offsetof(VX_CTLR_PROP, cc_rate)));
  number("\nReconstruction Rate                           : ", byte(offsetof(VX_CTLR_PROP, recon_rate)));
  number("\nMaximum # of drives to spin up at one time    : ",
         byte(offsetof(VX_CTLR_PROP, spinup_drive_count)));
  number("\n# of seconds to delay among spinup groups     : ",
         byte(offsetof(VX_CTLR_PROP, spinup_delay)));
  // Uses the same limit as printHighAvailability, so this line appears together with that
  // section's short form.
  if (info.max_ha_nodes <= 1) {
    put("\nCluster Enable                                : ");
    put(trueFalse(byte(offsetof(VX_CTLR_PROP, cluster_enable))));
  }
  put("\nDrive capacity coercion mode                  : ");
  const uint8_t coercion = byte(offsetof(VX_CTLR_PROP, coercion_mode));
  // 128MB is passed as the word to use for a coercion value that the table does not list.
  put(vxWordOf(kVxCoercionWords, kVxCoercionTextReportView, coercion, "128MB"));
  put("\nAlarm Enable                                  : ");
  put(trueFalse(byte(offsetof(VX_CTLR_PROP, alarm_enable))));
  put("\nDisable AutoRebuild                           : ");
  put(trueFalse(byte(offsetof(VX_CTLR_PROP, auto_rebuild))));
  put("\nDisable Battery Warning                       : ");
  put(trueFalse(byte(offsetof(VX_CTLR_PROP, battery_warning))));
  put(printed("\nRestore %s on Insertion                 : ", Resource::getInstance()->strObjSpare));
  put(yesNoUpper(byte(offsetof(VX_CTLR_PROP, restore_hot_spare_on_insert))));
  put("\nExpose Enclosure Devices                      : ");
  put(yesNoUpper(byte(offsetof(VX_CTLR_PROP, expose_encl_devices))));
}

// Shows the status record read in process, with the name from the design record where the type
// calls for it. The measured values and the firmware flags are printed for any type other than 0.
void SwAliLogCp::printBattery() {
  const VX_BBU_STATUS &bbu = bbuStatus;
  put("BBU Properties\n");
  put("--------------");
  put("\nBBU Battery Type:                             ");
  const uint8_t type = bbu.battery_type;
  const std::string deviceName = fieldText(bbuDesign.device_name);
  // Ends the section here, so the zeros of a missing or unreadable battery are not printed as
  // measurements.
  if (type == 0) {
    put("No Battery");
    return;
  }
  // Type 2 has a fixed word, while 1, 3, 4 and 5 with subtype 0 take theirs from the type table.
  // Whatever remains, including type 5 with another subtype, shows the device name from the design
  // record.
  if (type == 2) {
    put("BBU");
  } else if (type == 1 || type == 3 || type == 4 || (type == 5 && bbu.battery_sub_type == 0)) {
    put(batteryModel(type));
  } else {
    put(deviceName);
  }
  // The gas-gauge words of types 1, 3, 4 and 5, read whatever the type.
  const uint8_t *gauge = reinterpret_cast<const uint8_t *>(&bbu);
  // Offsets count in bytes from the start of the status record, and the two bytes are taken in
  // host order. memcpy is used so that the read does not depend on alignment. The record must
  // reach at least two bytes past the largest offset used, 42.
  auto gaugeWord = [gauge](size_t offset) {
    uint16_t value = 0;
    std::memcpy(&value, gauge + offset, sizeof value);
    return static_cast<int>(value);
  };
  // The prefix of the three gauge labels is the name of type 1, whichever battery type was
  // reported above.
  const std::string model = upperCased(batteryModel(1));
  put("\nBBU Voltage:                                  ");
  put(printed("%d mV", static_cast<int>(bbu.voltage)));
  put("\nBBU Current:                                  ");
  put(printed("%d mA", static_cast<int>(bbu.current)));
  put("\nBBU Temperature:                              ");
  put(printed("%d C", static_cast<int>(bbu.temperature)));
  putLine();
  put(model + " Relative State Of Charge:                ");
  put(printed("%d ", gaugeWord(34)));
  putLine();
  put(model + " Charging Current:                        ");
  put(printed("%d mA", gaugeWord(40)));
  putLine();
  put(model + " Absolute State Of Charge:                ");
  put(printed("%d", gaugeWord(42)));
  putLine();
  putLine();
  put("BBU Firmware Status\n");
  put("-------------------");
  struct Flag {
    const char *label;
    uint32_t bit;
    const char *set;
    const char *clear;
  };
  // Each flag prints one of its two words, so all six lines appear whatever the status. For 0x42,
  // voltageLow shows Low, learnCycleActive shows Yes, and the other four show their clear words.
  static const Flag kFlags[] = {
      {"\nvoltageLow:                                   ", 0x2, "Low", "OK"},
      {"\ntemperatureHigh                               ", 0x4, "High", "OK"},
      {"\nlearnCycleRequested:                          ", 0x20, "Yes", "No"},
      {"\nlearnCycleActive:                             ", 0x40, "Yes", "No"},
      {"\nlearnCycleFailed                              ", 0x80, "Failed", "OK"},
      {"\nlearnCycleTimeout:                            ", 0x100, "Yes", "No"},
  };
  for (const Flag &f : kFlags) {
    put(f.label);
    printCtMessage(kMsgLeft10, (bbu.fw_status & f.bit) != 0 ? f.set : f.clear);
  }
}
