// The hardware sections of the controller report: "HwCfg" (chip, ports, fitted hardware,
// memory and cache sizes, temperatures), "Boot", "Secure Boot" and "High Availability".
#include <cstdio>
#include <cstring>

#include "access/controller_id.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "data/controller/ctrl_report_rows.h"
#include "wire/vki/ctrl_flash.h"
#include "wire/vki/opcodes.h"

namespace {

using report::InfoWord;
using report::Values;
using report::bitRow;

// Kept apart from kFittedHardware because its row belongs between the alarm and the memory sizes,
// and rows appear in the order they are added.
const report::BitRow kSerialDebugger[] = {
    bitRow(InfoWord::HW, 3, "Serial Debugger", Values::PRESENT_ABSENT),
};

// Bits 10 and 11 are tested again in getShowHwConfig, where they decide whether the two
// temperature readings are shown.
const report::BitRow kFittedHardware[] = {
    bitRow(InfoWord::HW, 6, "TPM", Values::PRESENT_ABSENT),
    bitRow(InfoWord::HW, 7, "On Board Expander", Values::PRESENT_ABSENT),
    bitRow(InfoWord::HW, 10, "Temperature Sensor for ROC", Values::PRESENT_ABSENT),
    bitRow(InfoWord::HW, 11, "Temperature Sensor for Controller", Values::PRESENT_ABSENT),
    bitRow(InfoWord::HW, 14, "Upgradable CPLD", Values::PRESENT_ABSENT),
    bitRow(InfoWord::HW, 15, "Upgradable PSOC", Values::PRESENT_ABSENT),
};

// The argument is in kilobytes, so callers holding megabytes or sectors must convert first.
std::string sizeText(uint64_t kilobytes) {
  char text[32] = {0};
  sizeKBToString(kilobytes, text);
  return text;
}

// The domain id as the report shows it: each byte in lower-case hexadecimal, bytes below 16
// with a leading zero, bytes of 255 left out.
std::string domainIdText(const uint8_t (&id)[16]) {
  std::string text;
  for (uint8_t byte : id) {
    // A skipped byte leaves no gap or mark: bytes 0x0a, 0xff, 0x10 give "0a10". The text has at
    // most 32 digits, and is empty when all 16 bytes are 255.
    if (byte == 255) continue;
    char digits[4] = {0};
    std::snprintf(digits, sizeof digits, byte < 16 ? "0%x" : "%x", byte);
    text += digits;
  }
  return text;
}

}  // namespace

// The bad block count pointer is required and null is refused before anything is sent; the size
// pointer may be null. Both outputs are written only on success, so callers should preset them.
uint32_t AdapterDataVki::queryCacheFlash(uint64_t *badBlocks, uint64_t *flashSize) {
  CTRL_ENTER("queryCacheFlash");
  if (badBlocks == nullptr) return kStatusFailure;
  VX_FLASH_ERASE_INFO reply = {};
  DcmdMailbox mailbox;
  // Byte 0 = 1 only asks; the request can never erase.
  mailbox.setByte(0, 1);
  // This opcode is also the erase command, so the mailbox byte must be set before the request goes
  // out.
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_FLASH_ERASE, &mailbox, DpBuffer(reply), 0);
  if (status == 0) {
    *badBlocks = reply.bad_block_count;
    if (flashSize != nullptr) *flashSize = reply.flash_size_kb;
  }
  CTRL_EXIT_RC("queryCacheFlash", status);
  return status;
}

// Only a failed controller information read ends this section. The later queries fall back to a
// preset text or another field, so one refused command costs a single row and the result is still
// 0.
uint32_t AdapterDataVki::getShowHwConfig(json::Object &section) {
  CTRL_ENTER("getShowHwConfig");
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  const VX_CTRL_INFO &info = *ctrlInfo();
  // The OEM value can stay 0 because neither table used here has a row whose label depends on it.
  const report::BitRowLabels labels{0, altTerminology != 0};
  const ControllerId *id = getControllerId();
  if (id != nullptr && id->getType() == CTRL_ID_DRIVER_MARKED) {
    section["ChipRevision"] = json::String("NA");
  } else {
    section["ChipRevision"] = json::deviceText(" " + report::fieldText(info.chip_revision));
  }

  // The preset survives when bit 7 is clear, when the command fails, or when the reply begins with
  // a zero byte.
  std::string fru = "N/A";
  if (bitOf(info.adapter_operations, 7) != 0) {
    char reply[32] = {0};
    if (sendDcmd(VX_DCMD_CTRL_MFC_MFG_GET_EXT, DpBuffer(reply, sizeof reply), 0) == 0 &&
        reply[0] != 0) {
      fru = report::fieldText(reply);
    }
  }
  section["BatteryFRU"] = report::text(fru);
  section["Front End Port Count"] = json::Long(info.front_end_port_count);
  section["Backend Port Count"] = json::Long(info.back_end_port_count);

  if (altTerminology == 0) {
    section["BBU"] = json::String(report::presentAbsent(bitOf(info.hw_present, 0) != 0));
  } else {
    // The order of the tests matters: the status is looked at only after the battery query
    // succeeded and the pointer proved non-null. Each failure counts as a missing pack, and so
    // does bit 0 of fw_status.
    const bool packMissing =
        getBatteryInfo() != 0 || bbuStatus() == nullptr || bitOf(bbuStatus()->fw_status, 0) != 0;
    section["Energy Pack"] = json::String(report::presentAbsent(!packMissing));
  }

  // A state the firmware reports outside 0-2 leaves the preset, which reads "On".
  uint8_t alarm = 1;
  // A failed query reads "Unknown", which keeps it apart from a state that was read but has no
  // word.
  section["Alarm"] = json::String(getalarmState(&alarm) == 0 ? vxWordOf(kVxAlarmWords, alarm, "On") : "Unknown");
  report::addBitRows(section, info, kSerialDebugger, labels);
  section["NVRAM Size"] = report::text(report::formatted("%dKB", info.nvram_size));
  section["Flash Size"] = report::text(report::formatted("%dMB", info.flash_size));
  section["On Board Memory Size"] = report::text(report::formatted("%dMB", info.memory_size));

  uint64_t badBlocks = 0;
  uint64_t flashMb = 0;
  std::string cacheFlash = "NA";
  // The query is sent whether or not the module is fitted, but its size is used only when it
  // succeeds and hardware bit 0 is set. The bad block count is not shown; it is passed because
  // queryCacheFlash insists on it.
  if (queryCacheFlash(&badBlocks, &flashMb) == 0 && bitOf(info.hw_present, 0) != 0) {
    // Sizes beyond what kilobytes can count are not a flash size.
    cacheFlash = flashMb <= UINT64_MAX / 1024 ? sizeText(flashMb * 1024) : "NA";
  }
  section["CellGuard Flash Size"] = report::text(cacheFlash);
  report::addBitRows(section, info, kFittedHardware, labels);

  uint64_t sectors = 0;
  getCurrentConfigSSCSize(&sectors);
  // The status of the size query is not looked at: zero sectors, whatever the cause, selects the
  // figure from the controller information. Halving turns 512-byte sectors into kilobytes, so
  // 2097152 sectors become 1048576 KB, which is 1 GB.
  if (sectors != 0) {
    section["Current Size of SwiftKeep (GB)"] = report::text(sizeText(sectors / 2));
  } else {
    section["Current Size of SwiftKeep (GB)"] = json::Long(info.current_ssc_size);
  }
  section["Current Size of FW Cache (MB)"] = json::Long(info.fw_cache_size);
  // Without the sensor the row is left out, so a meaningless reading is never shown as a
  // temperature.
  if (bitOf(info.hw_present, 10) != 0) {
    section["ROC temperature(Degree Celsius)"] = json::Long(info.roc_temperature);
  }
  if (bitOf(info.hw_present, 11) != 0) {
    section["Ctrl temperature(Degree Celsius)"] = json::Long(info.ctrl_temperature);
  }
  CTRL_EXIT("getShowHwConfig");
  return 0;
}

// The rows draw on the defaults, the controller information, the BIOS data and the controller
// properties. The last two are read midway, so a failure there returns an error with the rows
// above it already in the section.
uint32_t AdapterDataVki::getShowBoot(json::Object &section) {
  CTRL_ENTER("getShowBoot");
  uint32_t status = getMFCdata();
  // The controller information is needed here for one row only, the direct attached spin-up limit
  // further down.
  if (status == 0) status = getCtlrInfo();
  if (status != 0) return status;
  const VX_MFC_DEFAULTS &mfc = *mfcDefaults();
  section["BIOS Enumerate VDs"] = json::Long(mfc.bios_enumerate_vds);
  status = getBIOSData();
  if (status != 0) return status;
  const VX_BIOS_DATA &bios = *biosData();
  // The stored flag has the opposite sense: continue_on_error 0 means that the BIOS stops, which
  // reads as on.
  section["Stop BIOS on Error"] = json::String(report::onOff(bios.continue_on_error == 0));
  section["Delay during POST"] = json::Long(mfc.post_delay);
  section["Spin Down Mode"] = json::String(vxWordOf(kVxMfcSpinDownWords, mfc.spin_down_mode, "None"));
  // Ctrl-R, the preboot CLI and the BIOS are stored as disable flags, so zero reads as yes. The
  // deck ROM between them is an enable flag and is tested the other way round.
  section["Enable Ctrl-R"] = json::String(report::yesNo(mfc.disable_ctrl_r == 0));
  section["Enable Deck ROM"] = json::String(report::yesNo(mfc.deck_rom_enable != 0));
  section["Enable PreBoot CLI"] = json::String(report::yesNo(mfc.disable_preboot_cli == 0));
  section["Enable BIOS"] = json::String(report::yesNo(bios.bios_disable == 0));
  status = getVxCtlrProp();
  if (status != 0) return status;
  const VX_CTLR_PROP &prop = *ctlrProp();
  section["Max Drives to Spinup at One Time"] = json::Long(prop.spinup_drive_count);
  section["Maximum number of direct attached drives to spin up in 1 min"] =
      json::Long(ctrlInfo()->direct_spinup_per_min);
  section["Delay Among Spinup Groups (sec)"] = json::Long(prop.spinup_delay);
  section["Allow Boot with Preserved Cache"] =
      json::String(report::onOff(bitOf(prop.on_off_properties, 11) != 0));
  CTRL_EXIT_RC("getShowBoot", 0);
  return 0;
}

// Four rows each show one bit of the same flag byte or word. A value of 5 has bits 0 and 2 set,
// giving yes for enabled and soft mode, and no for hard mode and a pending key update.
uint32_t AdapterDataVki::getSecureBootDetails(json::Object &section) {
  CTRL_ENTER("getSecureBootDetails");
  const uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  const VX_CTRL_INFO &info = *ctrlInfo();
  section["Secure Boot Enabled"] = json::String(report::yesNo(bitOf(info.secure_boot_flags, 2)));
  section["Controller in Soft Secure Mode"] =
      json::String(report::yesNo(bitOf(info.secure_boot_flags, 0)));
  section["Controller in Hard Secure Mode"] =
      json::String(report::yesNo(bitOf(info.secure_boot_flags, 1)));
  section["Key Update Pending"] = json::String(report::yesNo(bitOf(info.secure_boot_flags, 3)));
  section["Remaining Secure Boot Key Slots"] = json::Long(info.secure_boot_key_slots);
  CTRL_EXIT_RC("getSecureBootDetails", 0);
  return 0;
}

// The section has two layouts. Below two nodes it holds the topology, permitted and active rows
// and ends there; from two nodes on it holds the domain, peer, balance and incompatibility rows
// instead of the last two.
uint32_t AdapterDataVki::getShowClusterInfo(json::Object &section) {
  CTRL_ENTER("getShowClusterInfo");
  const uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  const VX_CTRL_INFO &info = *ctrlInfo();
  const bool capable = info.max_ha_nodes >= 2;
  section["Topology Type"] = json::String(capable ? "Server Storage Cluster" : "None");
  if (!capable) {
    // Within this branch the node limit is 0 or 1, and 1 reads as permitted.
    section["Cluster Permitted"] = json::String(report::yesNo(info.max_ha_nodes == 1));
    section["Cluster Active"] = json::String(report::yesNo(info.cluster_active != 0));
    appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::getShowClusterInfo retcode = %d", 0);
    return 0;
  }
  section["Domain Id"] = report::text(domainIdText(info.domain_id));
  const uint32_t peer = info.cluster_status & 3;
  // The value 3 must be tested first because it also has bit 0 set and would otherwise read
  // "Active". A value of 1 is active, and 0 and 2 are inactive.
  section["Peer Controller Status"] =
      json::String(peer == 3 ? "Incompatible" : (peer & 1) != 0 ? "Active" : "Inactive");
  section["Maximum Controller Nodes"] = json::Long(info.max_ha_nodes);
  // With status bit 7 clear no balance row appears. Otherwise one bit tells whether balancing is
  // supported and another whether it is on. The supported and unsupported cases use different
  // keys, so a reader has to look for both.
  if (bitOf(info.cluster_status, 7) != 0) {
    if (bitOf(info.adapter_operations3, 24) != 0) {
      section["ConfigAutoBalance"] =
          json::String(bitOf(info.adapter_operations2, 22) != 0 ? "Enable" : "Disable");
    } else {
      section["Configuration Auto Balance"] = json::String("Not supported");
    }
  }
  // The bits are positions in cluster_status. A status of 0x108 has bits 3 and 8 set and lists the
  // firmware level and the security key reasons, in table order.
  static const struct {
    unsigned bit;
    const char *text;
  } kReasons[] = {{2, "Hardware Incompatible"},
                  {3, "FW Level Mismatch"},
                  {4, "Controller Property Mismatch"},
                  {6, "Cluster is Passive"},
                  {8, "Security key mismatch between controllers"}};
  json::Array reasons;
  json::Object reason;
  for (const auto &r : kReasons) {
    if (bitOf(info.cluster_status, r.bit) == 0) continue;
    reason["Details"] = json::String(r.text);
    reasons.Insert(reason);
  }
  // The same key holds an array of reasons or the plain string "None", so consumers must accept
  // both types.
  if (!reasons.Empty()) {
    section["Incompatible Details"] = reasons;
  } else {
    section["Incompatible Details"] = json::String("None");
  }
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::getShowClusterInfo retcode = %d", 0);
  return 0;
}
