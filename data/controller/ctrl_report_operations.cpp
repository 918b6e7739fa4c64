// The operation sections of the controller report: what the adapter, its drives and its
// virtual drives support, one row per bit of the operation words, and the enterprise
// key-management section.
#include "data/controller/adapter_data_vki_impl.h"
#include "data/controller/ctrl_report_rows.h"
#include "core/run_flags.h"

namespace {

using report::InfoWord;
using report::Values;
using report::Word;
using report::bitRow;
using report::gatedRow;
using report::oemTwoRow;
using report::wordRow;

constexpr InfoWord OPS = InfoWord::ADP_OPS;
constexpr InfoWord OPS3 = InfoWord::OPS3;
constexpr InfoWord OPS4 = InfoWord::OPS4;
constexpr InfoWord OPS5 = InfoWord::OPS5;
constexpr InfoWord OPS6 = InfoWord::OPS6;

// Rows appear in table order, not bit order; OPS4 bit 5, for example, stands between OPS3 bits 21
// and 20. The labels become the keys of the section, so even the trailing spaces in "BGI Rate "
// and "Support Uneven span " are part of the output, and tidying them renames a key. Labels with
// %s take a word that follows the terminology in use, and "%ss" adds a plural s to it. The last
// two arguments of the LDPI rows name their gate, OPS3 bit 0, the general PI support bit.
const report::BitRow kAdapterOperations[] = {
    bitRow(OPS, 0, "Rebuild Rate"),
    bitRow(OPS, 1, "CC Rate"),
    bitRow(OPS, 2, "BGI Rate "),
    wordRow(OPS, 3, "%s Rate", Word::RECON),
    bitRow(OPS, 4, "Patrol Read Rate"),
    bitRow(OPS, 5, "Alarm Control"),
    bitRow(OPS, 6, "Cluster Support"),
    // The battery row stands in the place of bit 7 and tells whether a module is fitted.
    wordRow(InfoWord::HW, 0, "%s", Word::BBU, Values::YES_NA),
    bitRow(OPS, 8, "Spanning"),
    wordRow(OPS, 9, "Dedicated %s", Word::SPARE),
    wordRow(OPS, 10, "Revertible %ss", Word::SPARE),
    bitRow(OPS, 11, "Foreign Config Import"),
    bitRow(OPS, 12, "Self Diagnostic"),
    bitRow(OPS, 13, "Allow Mixed Redundancy on Array"),
    wordRow(OPS, 14, "Global %ss", Word::SPARE),
    bitRow(OPS, 15, "Deny SCSI Passthrough"),
    bitRow(OPS, 16, "Deny SMP Passthrough"),
    bitRow(OPS, 17, "Deny STP Passthrough"),
    bitRow(OPS, 18, "Support more than 8 Phys"),
    bitRow(OPS, 19, "FW and Event Time in GMT"),
    bitRow(OPS, 20, "Support Enhanced Foreign Import"),
    bitRow(OPS, 21, "Support Enclosure Enumeration"),
    bitRow(OPS, 22, "Support Allowed Operations"),
    bitRow(OPS, 23, "Abort CC on Error"),
    bitRow(OPS, 24, "Support Multipath"),
    bitRow(OPS, 25, "Support Odd & Even Drive count in RAID1E"),
    bitRow(OPS, 26, "Support Security"),
    bitRow(OPS, 27, "Support Config Page Model"),
    bitRow(OPS, 28, "Support the OCE without adding drives"),
    bitRow(OPS, 29, "Support EKM"),
    bitRow(OPS, 30, "Snapshot Enabled"),
    bitRow(OPS3, 0, "Support PI"),
    gatedRow(OPS3, 1, "Support LDPI Type1", OPS3, 0),
    gatedRow(OPS3, 2, "Support LDPI Type2", OPS3, 0),
    gatedRow(OPS3, 3, "Support LDPI Type3", OPS3, 0),
    bitRow(OPS3, 4, "Support Ld BBM Info"),
    bitRow(OPS3, 5, "Support Shield State"),
    bitRow(OPS3, 6, "Block SSD Write Disk Cache Change"),
    bitRow(OPS3, 7, "Support Suspend Resume BG ops"),
    bitRow(OPS3, 8, "Support Emergency Spares"),
    bitRow(OPS3, 9, "Support Set Link Speed"),
    oemTwoRow(OPS3, 11, "Support JBOD", "Support SystemPD"),
    bitRow(OPS3, 13, "Support Perf Tuning"),
    bitRow(OPS3, 14, "Support SSD PatrolRead"),
    bitRow(OPS3, 15, "Real Time Scheduler"),
    bitRow(OPS3, 16, "Support Reset Now"),
    bitRow(OPS3, 17, "Support Emulated Drives"),
    bitRow(OPS3, 18, "Headless Mode"),
    wordRow(OPS3, 19, "Dedicated %ss Limited", Word::SPARE2),
    bitRow(OPS3, 21, "Point In Time Progress"),
    bitRow(OPS4, 5, "Extended LD"),
    bitRow(OPS3, 20, "Support Uneven span "),
    bitRow(OPS3, 24, "Support Config Auto Balance"),
    bitRow(OPS3, 29, "Support Maintenance Mode"),
    bitRow(OPS3, 30, "Support Diagnostic results"),
    bitRow(OPS3, 28, "Support Ext Enclosure"),
    bitRow(OPS4, 16, "Support Sesmonitoring"),
    bitRow(OPS4, 18, "Support SecurityonJBOD"),
    bitRow(OPS4, 15, "Support ForceFlash"),
    bitRow(OPS4, 3, "Support DisableImmediateIO"),
    bitRow(OPS4, 30, "Support LargeIOSupport"),
    bitRow(OPS4, 13, "Support DrvActivityLEDSetting"),
    bitRow(OPS4, 27, "Support FlushWriteVerify"),
    bitRow(OPS4, 21, "Support CPLDUpdate"),
    bitRow(OPS4, 10, "Support ForceTo512e"),
    bitRow(OPS4, 19, "Support discardCacheDuringLDDelete"),
    bitRow(OPS4, 22, "Support JBOD Write cache"),
    bitRow(OPS4, 28, "Support Large QD Support"),
    bitRow(OPS5, 0, "Support Ctrl Info Extended"),
    bitRow(OPS5, 2, "Support AES Encryption Algorithm"),
    bitRow(OPS5, 3, "Support Encrypted MFC"),
    bitRow(OPS6, 8, "Support Snapdump"),
    bitRow(OPS6, 10, "Support Force Personality Change"),
    // Bit 9: the controller can hold a second image (two images present is bit 11).
    bitRow(OPS5, 9, "Support Dual Fw Image"),
    bitRow(OPS6, 11, "Support PSOC Update"),
    bitRow(OPS6, 12, "Support Secure Boot"),
    bitRow(OPS6, 14, "Support Clear Snapdump"),
    bitRow(OPS4, 8, "Support Debug Queue"),
    bitRow(OPS6, 15, "Support Least Latency Mode", Values::NO_YES),
    bitRow(OPS6, 13, "Support OnDemand Snapdump"),
    // Set a second time with the same value: the row keeps its first place.
    bitRow(OPS6, 14, "Support Clear Snapdump"),
    gatedRow(OPS6, 20, "Support FW Triggered Snapdump", OPS6, 8, Values::NO_YES),
};

// Bits 12, 13 and 19 have no row, so the table skips numbers and a row's position must not be
// taken for its bit. The labels are all fixed: none depends on the OEM or on the terminology. The
// "Deny" rows state a restriction, so a set bit there means the action is refused rather than
// offered.
const report::BitRow kDriveOperations[] = {
    bitRow(InfoWord::PD_OPS, 0, "Force Online"),
    bitRow(InfoWord::PD_OPS, 1, "Force Offline"),
    bitRow(InfoWord::PD_OPS, 2, "Force Rebuild"),
    bitRow(InfoWord::PD_OPS, 3, "Deny Force Failed"),
    bitRow(InfoWord::PD_OPS, 4, "Deny Force Good/Bad"),
    bitRow(InfoWord::PD_OPS, 5, "Deny Missing Replace"),
    bitRow(InfoWord::PD_OPS, 6, "Deny Clear"),
    bitRow(InfoWord::PD_OPS, 7, "Deny Locate"),
    bitRow(InfoWord::PD_OPS, 8, "Support Power State"),
    bitRow(InfoWord::PD_OPS, 9, "Set Power State For Cfg"),
    bitRow(InfoWord::PD_OPS, 10, "Support T10 Power State"),
    bitRow(InfoWord::PD_OPS, 11, "Support Temperature"),
    bitRow(InfoWord::PD_OPS, 14, "NCQ"),
    bitRow(InfoWord::PD_OPS, 15, "Support Max Rate SATA"),
    bitRow(InfoWord::PD_OPS, 16, "Support Degraded Media"),
    bitRow(InfoWord::PD_OPS, 17, "Support Parallel FW Update"),
    bitRow(InfoWord::PD_OPS, 18, "Support Drive Crypto Erase"),
    bitRow(InfoWord::PD_OPS, 20, "Support SSD Wear Gauge"),
};

// Two rows read the OPS4 word instead of LD_OPS, because those virtual drive abilities are
// reported there. OPS4 bit 19 also feeds a row of the adapter table under a slightly different
// label, so the two sections agree on it. LD_OPS bits 17 to 19 have no row, and bit 21 comes
// before bit 20.
const report::BitRow kVirtualDriveOperations[] = {
    bitRow(InfoWord::LD_OPS, 0, "Read Policy"),
    bitRow(InfoWord::LD_OPS, 1, "Write Policy"),
    bitRow(InfoWord::LD_OPS, 2, "IO Policy"),
    bitRow(InfoWord::LD_OPS, 3, "Access Policy"),
    bitRow(InfoWord::LD_OPS, 4, "Disk Cache Policy"),
    wordRow(InfoWord::LD_OPS, 5, "%s", Word::RECON),
    bitRow(InfoWord::LD_OPS, 6, "Deny Locate"),
    bitRow(InfoWord::LD_OPS, 7, "Deny CC"),
    bitRow(InfoWord::LD_OPS, 8, "Allow Ctrl Encryption"),
    bitRow(InfoWord::LD_OPS, 9, "Enable LDBBM"),
    bitRow(InfoWord::LD_OPS, 10, "Support Quickline"),
    bitRow(InfoWord::LD_OPS, 11, "Performance Metrics"),
    bitRow(InfoWord::LD_OPS, 12, "Power Savings"),
    bitRow(InfoWord::LD_OPS, 13, "Support Powersave Max With Cache"),
    bitRow(InfoWord::LD_OPS, 14, "Support Breakmirror"),
    bitRow(InfoWord::LD_OPS, 15, "Support SSC WriteBack"),
    bitRow(InfoWord::LD_OPS, 16, "Support SSC Association"),
    bitRow(InfoWord::LD_OPS, 21, "Support VD Hide"),
    bitRow(OPS4, 17, "Support VD Cachebypass"),
    bitRow(OPS4, 19, "Support VD discardCacheDuringLDDelete"),
    bitRow(InfoWord::LD_OPS, 20, "Support VD Scsi Unmap"),
};

const uint8_t kEkmConfigured = 4;  // key management mode: enterprise key management

}  // namespace

namespace {

// One operations section: the controller information (and, for the labels that follow the
// OEM, the OEM identifier) read first, then one row per table entry.
template <size_t N>
uint32_t operationRows(AdapterDataVki &data, const char *name, bool oemLabels,
                       json::Object &section, const report::BitRow (&rows)[N]) {
  // The name passed in serves the entry and exit log lines, so each caller hands over its own
  // method name and the log reads as if the method had done the work itself.
  CTRL_ENTER(name);
  // Both reads come before the first row is added, so a failure returns with the section
  // unchanged. The pointer from ctrlInfo() is used further down only after this read has
  // succeeded.
  uint32_t status = data.getCtlrInfo();
  if (status != 0) return status;
  uint32_t oem = 0;
  // The OEM identifier is fetched only for a table that has labels depending on it. The other
  // sections therefore avoid that query and cannot fail because of it; they pass 0.
  if (oemLabels) {
    status = data.getOem(&oem);
    if (status != 0) return status;
  }
  // The terminology switch is passed for each table, whatever oemLabels says, since word rows
  // occur in tables without OEM labels too.
  report::addBitRows(section, *data.ctrlInfo(), rows,
                     report::BitRowLabels{oem, altTerminology != 0});
  // Written only on success, so an entry line without this one points to a failed read.
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::%s retcode = %d", name, 0);
  return 0;
}

}  // namespace

uint32_t AdapterDataVki::getShowSupportedAdpOperations(json::Object &section) {
  // The flag is true because of the row that reads "Support JBOD" or "Support SystemPD" depending
  // on the OEM. With false the label would be picked for OEM 0 whatever the controller is.
  return operationRows(*this, "getShowSupportedAdpOperations", true, section, kAdapterOperations);
}

uint32_t AdapterDataVki::getShowSupportedPDOperations(json::Object &section) {
  // No drive row depends on the OEM. If an oemTwoRow entry is ever added to the table, this flag
  // must become true.
  return operationRows(*this, "getShowSupportedPDOperations", false, section, kDriveOperations);
}

uint32_t AdapterDataVki::getShowSupportedVDOperations(json::Object &section) {
  // The table has a word row for reconstruction, but that label needs only the terminology switch,
  // so the OEM query is left out here as well.
  return operationRows(*this, "getShowSupportedVDOperations", false, section,
                       kVirtualDriveOperations);
}

// The capability row is written first and decides the rest. Without support the section ends after
// that one row with status 0, so a missing Boot Agent or Configured row is a normal result and not
// an error.
uint32_t AdapterDataVki::getSecurityCapabilityInfo(json::Object &section) {
  CTRL_ENTER("getSecurityCapabilityInfo");
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  // Bit 29 is the one the adapter table shows as "Support EKM", so the two sections have to change
  // together if its meaning moves.
  const bool supported = bitOf(ctrlInfo()->adapter_operations, 29) != 0;
  section["Capability"] = json::String(supported ? "Supported" : "Not Supported");
  if (!supported) {
    CTRL_EXIT_RC("getSecurityCapabilityInfo", 0);
    return 0;
  }
  status = getBIOSData();
  // The capability row is already in the section when this read fails, so a caller that sees an
  // error may hold a partly filled object.
  if (status != 0) return status;
  const uint8_t agent = biosData()->ekm_boot_agent;
  // Two agent values, 1 and 16, count as available; zero and the remaining values read "Not
  // Available".
  section["Boot Agent"] = json::String(agent == 1 || agent == 16 ? "Available" : "Not Available");
  // Support and configuration are separate facts: a controller with the capability still reads no
  // here while its key management mode is anything but 4.
  section["Configured"] = json::String(report::yesNo(ctrlInfo()->key_mgmt_mode == kEkmConfigured));
  CTRL_EXIT_RC("getSecurityCapabilityInfo", 0);
  return 0;
}
