// The settings sections of the controller report: "Defaults" (the manufacturing defaults),
// "Capabilities" (drive kinds, RAID levels, limits) and "Policies" (rates, intervals and
// switches of the controller properties).
#include <cinttypes>
#include <cstdio>

#include "core/run_flags.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "data/controller/ctrl_report_rows.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_mfc_oem.h"

namespace {

using report::Word;

// A yes/no row of the manufacturing defaults: "Yes" only for a byte of exactly 1.
struct FlagRow {
  const char *label;     // may hold one "%s" for the object word
  const char *altLabel;  // the label under the alternate terminology, or null
  Word word;
  // A pointer to member, so one loop can read a different byte of the defaults record for each
  // row.
  uint8_t VX_MFC_DEFAULTS::*field;
};

// Written in table order. These rows are kept apart from kLedRows because getShowDefaults places
// the DisableHII, uncertified drive and SMART rows between the two groups.
const FlagRow kMappingRows[] = {
    {"Direct PD Mapping", "Direct Drive Mapping", Word::NONE, &VX_MFC_DEFAULTS::direct_pd_mapping},
    {"Restore %s on Insertion", nullptr, Word::SPARE, &VX_MFC_DEFAULTS::restore_hot_spare_on_insert},
    {"Expose Enclosure Devices", nullptr, Word::NONE, &VX_MFC_DEFAULTS::expose_encl_devices},
    {"Maintain PD Fail History", "Maintain Drive Fail History", Word::NONE,
     &VX_MFC_DEFAULTS::maintain_pd_fail_history},
    {"Zero Based Enclosure Enumeration", nullptr, Word::NONE, &VX_MFC_DEFAULTS::zero_based_encl_enum},
    {"Disable Puncturing", nullptr, Word::NONE, &VX_MFC_DEFAULTS::disable_puncturing},
    {"EnableLDBBM", nullptr, Word::NONE, &VX_MFC_DEFAULTS::enable_ld_bbm},
};

// The second group, written after the SMART mode row. No entry here has an alternate label or an
// object word, so the labels read the same under both vocabularies.
const FlagRow kLedRows[] = {
    {"Enable LED Header", nullptr, Word::NONE, &VX_MFC_DEFAULTS::enable_led_header},
    {"LED Show Drive Activity", nullptr, Word::NONE, &VX_MFC_DEFAULTS::led_show_drive_activity},
    {"Dirty LED Shows Drive Activity", nullptr, Word::NONE,
     &VX_MFC_DEFAULTS::dirty_led_shows_activity},
    {"EnableCrashDump", nullptr, Word::NONE, &VX_MFC_DEFAULTS::enable_crash_dump},
    {"Disable Online Controller Reset", nullptr, Word::NONE,
     &VX_MFC_DEFAULTS::disable_online_ctrl_reset},
    {"Treat Single span R1E as R10", nullptr, Word::NONE, &VX_MFC_DEFAULTS::treat_r1e_as_r10},
};

// The array size is deduced from the table, so a row added to a table is picked up without a count
// to update.
template <size_t N>
void addFlagRows(json::Object &section, const VX_MFC_DEFAULTS &mfc, const FlagRow (&rows)[N]) {
  for (const FlagRow &row : rows) {
    // The alternate label is used as written and skips the word replacement. Otherwise the object
    // word goes in: "Restore %s on Insertion" with the word "Hot Spare" becomes "Restore Hot Spare
    // on Insertion". For Word::NONE the word is empty, which leaves a label without "%s"
    // unchanged.
    std::string label = row.altLabel != nullptr && altTerminology != 0
                            ? std::string(row.altLabel)
                            : report::withWord(row.label, report::objectWord(row.word));
    // Compares with 1 rather than testing for non-zero, so a byte of 2 or 255 shows "No".
    section[label] = json::String(report::yesNo(mfc.*row.field == 1));
  }
}

// The defaults' strip size, in KB whatever its size.
std::string defaultStripText(uint8_t code) {
  // Code 0 stands for half a KB, which the whole-number format below could not show.
  if (code == 0) return "512Bytes";
  char text[100] = {0};
  // Does not switch to MB as report::stripSizeText does: a strip of 1024 KB reads "1024 KB" here
  // and "1.000 MB" there. PRIu64 matches the 64-bit size on every platform.
  std::snprintf(text, sizeof text, "%" PRIu64 " KB", raid_geometry::stripKB(code));
  return text;
}

// The no-cache maximum policy is shown with the plain maximum word when the caller says the
// controller lacks that variant. This test has to come before the table lookup, which does not
// know about the capability.
const char *powerSavePolicy(uint8_t policy, bool maxWithoutCaching) {
  if (policy == VX_LD_POWER_MAX_NO_CACHE && !maxWithoutCaching) return kVxPsPolicyMaxWord;
  return vxWordOf(kVxPsPolicyWords, kVxPsPolicyReportView, policy, "Controller Defined");
}

// Bit 14 of the logical drive operations decides first: when it is clear the answer is "No",
// whatever the options hold. Otherwise the option is a two-bit field, shifted down and masked with
// 3, so the lookup gets a value from 0 to 3.
const char *breakMirrorSupport(uint32_t ldOperations, uint32_t options) {
  if (bitOf(ldOperations, 14) == 0) return "No";
  return vxWordOf(kVxMfcBreakMirrorWords, (options >> VX_MFC_OPTION_BIT_BREAK_MIRROR) & 3, "N/A");
}

// ", "-separated words in the order they are appended.
class WordList {
 public:
  // The separator goes in front of a word only when the text already has one, so there is no
  // leading or trailing comma. An empty first word would leave the text empty and bring no comma
  // after it.
  void add(const std::string &word) {
    if (!text_.empty()) text_ += ", ";
    text_ += word;
  }
  const std::string &text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

// Depends on three records: the manufacturing defaults and the controller information are fetched
// before any row is written, the controller properties part way through. Each fetch must succeed
// before its accessor is dereferenced, since the pointers are used without a null test.
uint32_t AdapterDataVki::getShowDefaults(json::Object &section) {
  CTRL_ENTER("getShowDefaults");
  uint32_t status = getMFCdata();
  // Runs only when the first fetch succeeded, so the status returned is that of the first failure
  // and the section is still untouched.
  if (status == 0) status = getCtlrInfo();
  if (status != 0) return status;
  const VX_MFC_DEFAULTS &mfc = *mfcDefaults();
  section["Phy Polarity"] = json::Long(mfc.phy_polarity);
  section["Phy PolaritySplit"] = json::Long(mfc.phy_polarity_split);
  section["Strip Size"] = report::text(defaultStripText(mfc.default_strip_size));
  const uint8_t write = mfc.default_write_policy;
  section["Write Policy"] = json::String(vxWordOf(kVxMfcWritePolicyWords, write, "WB"));
  const uint8_t read = mfc.default_read_policy;
  section["Read Policy"] = json::String(vxWordOf(kVxMfcReadPolicyWords, read, "RA"));
  section["Cache When BBU Bad"] = json::String(report::onOff(mfc.cache_when_bbu_bad != 0));
  section["Cached IO"] = json::String(report::onOff(mfc.cached_io != 0));
  // A failure here returns with the rows above already in the section, so a caller that sees an
  // error may hold a partly filled object.
  status = getVxCtlrProp();
  if (status != 0) return status;
  const VX_CTLR_PROP &prop = *ctlrProp();
  const VX_CTRL_INFO &info = *ctrlInfo();

  // The policy comes from the controller properties, not from the manufacturing defaults. Bit 13
  // of the logical drive operations tells whether the no-cache maximum can be shown as such.
  section["VD PowerSave Policy"] = json::String(
      powerSavePolicy(prop.default_ld_ps_policy, bitOf(info.ld_operations, 13) != 0));
  section["Default spin down time (mins)"] = json::Long(prop.spin_down_time);
  const uint8_t coercion = mfc.coercion_mode;
  section["Coercion Mode"] = json::String(vxWordOf(kVxMfcCoercionWords, coercion, "None"));
  const uint8_t zcr = mfc.zcr_config;
  // The value 1 and the range 16 to 31 have names; anything else, 0 included, reads "Unknown".
  section["ZCR Config"] =
      json::String(zcr == 1 ? "RADIOS" : zcr >= 16 && zcr <= 31 ? "IDSEL" : "Unknown");
  section["Max Chained Enclosures"] = json::Long(mfc.max_chained_enclosures);
  addFlagRows(section, mfc, kMappingRows);
  section["DisableHII"] = json::String(report::yesNo(bitOf(mfc.mfc_options, 13) != 0));
  const uint8_t uncertified = mfc.uncertified_hdd_policy;
  section["Un-Certified Hard Disk Drives"] =
      json::String(vxWordOf(kVxMfcUncertifiedWords, uncertified, "Block"));
  const uint8_t smart = mfc.smart_mode;
  section["SMART Mode"] = json::String(vxWordOf(kVxMfcSmartModeWords, smart, "Mode 6"));
  addFlagRows(section, mfc, kLedRows);
  // Only 255 means disabled. A value of 0 still reads "Enabled".
  section["Power Saving option"] =
      json::String(mfc.power_saving_options == 255 ? "Disabled" : "Enabled");
  // Only the key changes with the terminology; the same bit 0 of the options supplies the value.
  // Code that looks this row up has to know both names.
  section[altTerminology != 0 ? "Serial Log In Flash" : "TTY Log In Flash"] =
      json::String(report::yesNo(bitOf(mfc.mfc_options, 0) != 0));
  section["Auto Enhanced Import"] = json::String(report::yesNo(bitOf(mfc.mfc_options, 1) != 0));
  section["BreakMirror RAID Support"] =
      json::String(breakMirrorSupport(info.ld_operations, mfc.mfc_options));
  section["Disable Join Mirror"] = json::String(report::yesNo(bitOf(mfc.mfc_options, 4) != 0));
  section["Enable Shield State"] = json::String(report::yesNo(bitOf(mfc.mfc_options, 7) != 0));
  // A stored 0 is shown as 60 seconds, while other values print as they are: 0 gives "60 sec" and
  // 90 gives "90 sec".
  section["Time taken to detect CME"] = report::text(
      mfc.cme_detect_time == 0 ? std::string("60 sec") : report::formatted("%d sec", mfc.cme_detect_time));
  CTRL_EXIT_RC("getShowDefaults", 0);
  return 0;
}

// Combines the controller information, the manufacturing defaults and the OEM record. The first
// two are required and their failure ends the call, while a missing OEM record is tolerated.
uint32_t AdapterDataVki::getShowCapabilities(json::Object &section) {
  CTRL_ENTER("getShowCapabilities");
  uint32_t status = getMFCdata();
  if (status == 0) status = getCtlrInfo();
  if (status != 0) return status;
  const VX_CTRL_INFO &info = *ctrlInfo();
  // Without the OEM record the OEM type and the SAS switch read 0.
  VX_MFC_OEM oem = {};
  // The record is cleared again on failure so that nothing the command may have written to the
  // buffer reaches the rows below.
  if (sendDcmd(VX_DCMD_CTRL_OEM_GET, DpBuffer(oem), 0) != 0) oem = VX_MFC_OEM();

  // Serial drive kinds come from the mix support word, NVMe from a different word. With bits 0 and
  // 1 set and no NVMe bit the row reads "SAS, SATA".
  WordList drives;
  if (bitOf(info.pd_mix_support, 0) != 0) drives.add("SAS");
  if (bitOf(info.pd_mix_support, 1) != 0) drives.add("SATA");
  if (bitOf(info.adapter_operations6, 4) != 0) drives.add("NVMe");
  // The list is empty when none of the three bits is set, and the row then shows "NONE" instead of
  // a blank.
  section["Supported Drives"] = report::text(drives.text().empty() ? "NONE" : drives.text());

  const uint32_t levels = info.raid_levels;
  // Any non-zero byte counts here, unlike the yes/no row of the same field in getShowDefaults,
  // which wants exactly 1.
  const bool r1eAsR10 = mfcDefaults()->treat_r1e_as_r10 != 0;
  WordList raid;
  if (bitOf(levels, 0) != 0) raid.add("RAID0");
  if (bitOf(levels, 1) != 0) {
    // The longer text needs both bit 10 and a controller that does not treat R1E as R10. With bits
    // 1 and 10 set it reads "RAID1(2 or more drives)", and drops to "RAID1" once treat_r1e_as_r10
    // is non-zero.
    raid.add(!r1eAsR10 && bitOf(levels, 10) != 0 ? "RAID1(2 or more drives)" : "RAID1");
  }
  if (bitOf(levels, 2) != 0) raid.add("RAID5");
  if (bitOf(levels, 3) != 0) raid.add("RAID1E");
  if (bitOf(levels, 4) != 0) raid.add("RAID6");
  if (bitOf(levels, 9) == 0) raid.add("RAID00");
  if (bitOf(levels, 5) != 0) {
    // Bit 11 only refines the wording and has no effect unless bit 5 is set. Levels of 0x820 have
    // both, which gives the longer text; 0x20 gives "RAID10".
    raid.add(bitOf(levels, 11) != 0 ? "RAID10(2 or more drives per span)" : "RAID10");
  }
  if (bitOf(levels, 6) != 0) raid.add("RAID50");
  if (bitOf(levels, 7) != 0) raid.add("RAID60");
  section["RAID Level Supported"] = report::text(raid.text());
  // The key depends on the OEM type, so when the OEM record could not be read the row is named
  // "Enable JBOD".
  section[oem.oem_type == 2 ? "Enable SystemPD" : "Enable JBOD"] =
      json::String(report::yesNo(bitOf(info.adapter_operations2, 13) != 0));

  // The defaults are requested again before the mix rows. If this fails, the drive, RAID level and
  // JBOD rows stay in the section and the error is returned.
  status = getMFCdata();
  if (status != 0) return status;
  const VX_MFC_DEFAULTS &mfc = *mfcDefaults();
  // Any non-zero byte means allowed, in contrast to the exact match on 1 in addFlagRows.
  const auto allowed = [](uint8_t value) { return value != 0 ? "Allowed" : "Not Allowed"; };
  section["Mix in Enclosure"] = json::String(allowed(mfc.allow_mix_in_encl));
  section["Mix of SAS/SATA of HDD type in VD"] = json::String(allowed(mfc.allow_hdd_sas_sata_mix));
  section["Mix of SAS/SATA of SSD type in VD"] = json::String(allowed(mfc.allow_ssd_sas_sata_mix));
  section["Mix of SSD/HDD in VD"] = json::String(allowed(mfc.allow_ssd_hdd_mix));
  section["SAS Disable"] = json::String(report::yesNo(oem.sas_disable != 0));
  section["Max Arms Per VD"] = json::Long(info.max_arms);
  section["Max Spans Per VD"] = json::Long(info.max_spans);
  section["Max Arrays"] = json::Long(info.max_arrays);
  section["Max VD per array"] = json::Long(info.max_lds_per_array);
  section["Max Number of VDs"] = json::Long(info.max_lds);
  section["Max Parallel Commands"] = json::Long(info.max_concurrent_cmds);
  section["Max SGE Count"] = json::Long(info.max_sge_count);
  char text[100] = {0};
  std::snprintf(text, sizeof text, "%d sectors", static_cast<int>(info.max_data_transfer_size));
  section["Max Data Transfer Size"] = json::String(text);
  section["Max Strips PerIO"] = json::Long(info.max_strips_per_io);
  section["Max Configurable SwiftKeep Size(GB)"] = json::Long(info.max_configurable_ssc_size);
  section["Max Transportable DGs"] = json::Long(info.max_transportable_dgs);
  section["Enable Snapdump"] = json::String(report::yesNo(bitOf(info.capability_flags, 4) != 0));
  section["Enable SCSI Unmap"] = json::String(report::yesNo(bitOf(info.capability_flags, 5) == 0));
  CTRL_EXIT_RC("getShowCapabilities", 0);
  section["FDE Drive Mix Support"] =
      json::String(report::yesNo(bitOf(info.adapter_operations6, 9) != 0));
  return 0;
}

// Sets the same three keys on each call, so one row object can be refilled for policy after policy
// with nothing left over from the one before.
void AdapterDataVki::addPolicyRow(const std::string &name, const std::string &current,
                                  const std::string &defaultValue, json::Object &row) {
  row["Policy"] = report::text(name);
  row["Current"] = report::text(current);
  row["Default"] = report::text(defaultValue);
}

// Writes the rates as a table and the switches as single rows. The properties are needed from the
// start, the controller information only for the security key row near the end.
uint32_t AdapterDataVki::getShowPolicies(json::Object &section) {
  CTRL_ENTER("getShowPolicies");
  json::Array table;
  json::Object row;
  uint32_t status = getVxCtlrProp();
  if (status != 0) return status;
  const VX_CTLR_PROP &prop = *ctlrProp();
  // Built on each call, since the values come from the properties just fetched and one name
  // depends on the current object word. Each format takes one int, as report::formatted requires,
  // and an empty default means that column stays blank.
  const struct {
    std::string name;
    const char *format;
    int value;
    const char *defaultValue;
  } kRates[] = {
      {"Predictive Fail Poll Interval", "%d sec", prop.pred_fail_poll_interval, ""},
      {"Interrupt Throttle Active Count", "%d", prop.intr_throttle_count, ""},
      {"Interrupt Throttle Completion", "%d us", prop.intr_throttle_time_us, ""},
      {"Rebuild Rate", "%d %%", prop.rebuild_rate, "30%"},
      {"PR Rate", "%d %%", prop.patrol_read_rate, "30%"},
      {"BGI Rate", "%d %%", prop.bgi_rate, "30%"},
      {"Check Consistency Rate", "%d %%", prop.cc_rate, "30%"},
      {report::withWord("%s Rate", report::objectWord(Word::RECON)), "%d %%", prop.recon_rate, "30%"},
      {"Cache Flush Interval", "%ds", prop.cache_flush_interval, ""},
  };
  for (const auto &rate : kRates) {
    // The current value and the default differ in spacing: a rebuild rate of 45 shows "45 %"
    // beside a default of "30%".
    addPolicyRow(rate.name, report::formatted(rate.format, rate.value), rate.defaultValue, row);
    table.Insert(row);
  }
  if (!table.Empty()) section["Policies Table"] = table;

  section["Flush Time(Default)"] = json::String("4s");
  const uint8_t coercion = prop.coercion_mode;
  section["Drive Coercion Mode"] = json::String(vxWordOf(kVxCoercionWords, kVxCoercionReportView, coercion, "none"));
  // The field works in reverse: 0 means the feature is on. The battery warning below follows the
  // same rule.
  section["Auto Rebuild"] = json::String(report::onOff(prop.auto_rebuild == 0));
  section["Battery Warning"] = json::String(report::onOff(prop.battery_warning == 0));
  section["ECC Bucket Size"] = json::Long(prop.ecc_bucket_size);
  // Whole-number division by 60, with the remainder dropped: 1440 shows as 24, 90 as 1 and
  // anything under 60 as 0.
  section["ECC Bucket Leak Rate (hrs)"] = json::Long(prop.ecc_bucket_leak_rate / 60);
  // The key is built from the current spare word, so it changes with the vocabulary.
  section[report::withWord("Restore %s on Insertion", report::objectWord(Word::SPARE))] =
      json::String(report::onOff(prop.restore_hot_spare_on_insert != 0));
  section["Expose Enclosure Devices"] = json::String(report::onOff(prop.expose_encl_devices != 0));
  section[altTerminology != 0 ? "Maintain Drive Fail History" : "Maintain PD Fail History"] =
      json::String(report::onOff(prop.maint_pd_fail_history != 0));
  // The field is a disable flag, so it is inverted to match a label that speaks of the feature
  // itself.
  section["Reorder Host Requests"] = json::String(report::onOff(prop.disable_host_req_reorder == 0));
  section["Auto detect BackPlane"] =
      json::String(vxWordOf(kVxBackplaneDetectWords, prop.auto_detect_backplane, "SGPIO/i2c SEP"));
  section["Load Balance Mode"] = json::String(prop.load_balance_mode == 0 ? "Auto" : "None");

  // Fetched late because only the row below needs it. On failure the table and the rows above
  // remain in the section although an error is returned.
  status = getCtlrInfo();
  if (status != 0) return status;
  section["Security Key Assigned"] =
      json::String(report::onOff(bitOf(ctrlInfo()->status_flags, 1) != 0));
  // Read from the live controller properties. getShowDefaults has a row with the same label, but
  // takes it from the manufacturing defaults and shows "Yes" or "No", so the two sections can
  // differ.
  section["Disable Online Controller Reset"] =
      json::String(report::onOff(bitOf(prop.on_off_properties, 10) != 0));
  section["Use drive activity for locate"] =
      json::String(report::onOff(bitOf(prop.on_off_properties, 15) != 0));
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::getShowPolicies retcode = %d", 0);
  return 0;
}
