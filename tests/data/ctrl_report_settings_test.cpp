// The report sections of the controller data that list what the controller supports and how
// it is set: the operation sections, key management, Defaults, Capabilities, Policies and
// Scheduled Tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/resource.h"
#include "core/run_flags.h"
#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_report_settings_test {

namespace {

using section_rows::has;
using section_rows::names;
using section_rows::number;
using section_rows::text;

// The values of all rows, by label.
std::vector<std::string> values(json::Object &section) {
  // The cast to json::String is unchecked, so this helper fits only sections whose rows all hold
  // strings. Rows with numbers go through number() instead. The result keeps the order of the
  // section, which lets a test compare a whole section with one expected vector.
  std::vector<std::string> out;
  for (json::Object::Member &m : section) out.push_back(static_cast<json::String &>(m.element).Value());
  return out;
}

// Zones given by rule: Central Europe with daylight saving in summer, and one without.
const char *const kEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
// POSIX zone strings count hours west of UTC, so "JST-9" lies nine hours ahead of UTC and "CET-1"
// one hour ahead. Naming no second zone after the offset is what leaves out daylight saving.
const char *const kNoDst = "JST-9";

// Fixture that opens the default controller data before each test and afterwards resets the
// vocabulary. That vocabulary lives in a global and in the Resource singleton, both of which
// outlive a test, so a missed reset would change the labels seen by later tests.
class CtrlSettings : public CtrlDataTest {
 protected:
  void SetUp() override { open(""); }
  // One test also calls this by hand between its cases, so it has to stay harmless when run more
  // than once in a test.
  void TearDown() override {
    Resource::getInstance()->setPersonality(0);
    altTerminology = 0;
  }
  // Sets both switches together. TearDown undoes exactly these two, so a further switch added here
  // needs its reset there as well.
  void alternateTerms() {
    altTerminology = 1;
    Resource::getInstance()->setPersonality(3);
  }
};

}  // namespace

// Baseline for the operation sections: with no operation bit set, rows read "No" or are missing,
// apart from the three that do not follow a plain "bit set means yes" rule.
TEST_F(CtrlSettings, AllOperationBitsClear) {
  open("ctrl_no_operations.json");
  json::Object adapter;
  EXPECT_EQ(0u, data().getShowSupportedAdpOperations(adapter));
  // These rows are left out altogether instead of reading "No", because they are shown only when
  // another bit allows them. The next test sets those bits.
  for (const char *absent : {"Support LDPI Type1", "Support LDPI Type2", "Support LDPI Type3",
                             "Support FW Triggered Snapdump"}) {
    EXPECT_FALSE(has(adapter, absent)) << absent;
  }
  EXPECT_EQ("Yes", text(adapter, "BBU"));                       // a module is fitted
  EXPECT_EQ("Yes", text(adapter, "Support Least Latency Mode")); // the bit says "not"
  // The extended-information bit follows the layout the configuration is kept in.
  EXPECT_EQ("Yes", text(adapter, "Support Ctrl Info Extended"));
  // Apart from the three rows checked above, whatever is in the section must read "No". A new row
  // that reads otherwise with clear bits has to join the exceptions.
  for (json::Object::Member &m : adapter) {
    if (m.name == "BBU" || m.name == "Support Least Latency Mode" ||
        m.name == "Support Ctrl Info Extended") {
      continue;
    }
    EXPECT_EQ("No", static_cast<json::String &>(m.element).Value()) << m.name;
  }
  // "Support Clear Snapdump" is set twice and stands once.
  std::vector<std::string> labels = names(adapter);
  EXPECT_EQ(1, std::count(labels.begin(), labels.end(), "Support Clear Snapdump"));
  // The section has 77 rows in all, with the label that is set twice counted once. Adding or
  // dropping a row in the section means changing this sum.
  EXPECT_EQ(31u + 46u, labels.size());

  json::Object drives;
  json::Object vds;
  EXPECT_EQ(0u, data().getShowSupportedPDOperations(drives));
  EXPECT_EQ(0u, data().getShowSupportedVDOperations(vds));
  // Comparing with a vector of equal strings checks the number of rows and each value in one step:
  // 18 drive rows and 21 virtual-drive rows.
  EXPECT_EQ(std::vector<std::string>(18, "No"), values(drives));
  EXPECT_EQ(std::vector<std::string>(21, "No"), values(vds));
}

TEST_F(CtrlSettings, OperationRowsThatDependOnOtherBits) {
  // Each patch goes on top of the cleared data. 0x0E sets bits 1 to 3 but not bit 0, so the type
  // rows stay away; 0x0F adds bit 0 and they appear. For the triggered snapdump, 0x100 alone gives
  // "Yes", adding 0x100000 turns it to "No", and with neither bit the row is absent. The text
  // "<absent>" is what text() yields for a missing label.
  const struct {
    const char *name;
    nlohmann::json patch;
    const char *row;
    const char *shown;
  } cases[] = {
      {"PI type bits without PI", {{"adapter_operations3", "0x0000000E"}}, "Support LDPI Type1",
       "<absent>"},
      {"PI type bits with PI", {{"adapter_operations3", "0x0000000F"}}, "Support LDPI Type2", "Yes"},
      {"triggered snapdump off", {{"adapter_operations6", "0x00100100"}},
       "Support FW Triggered Snapdump", "No"},
      {"triggered snapdump on", {{"adapter_operations6", "0x00000100"}},
       "Support FW Triggered Snapdump", "Yes"},
      {"two images without the second slot", {{"adapter_operations5", "0x0800"}},
       "Support Dual Fw Image", "No"},
      {"no module", {{"battery", nullptr}}, "BBU", "NA"},
  };
  // The data is opened again for each case so that a patch from one case cannot influence the
  // next.
  for (const auto &c : cases) {
    open("ctrl_no_operations.json");
    setController(c.patch);
    json::Object section;
    EXPECT_EQ(0u, data().getShowSupportedAdpOperations(section)) << c.name;
    EXPECT_EQ(c.shown, text(section, c.row)) << c.name;
  }
}

// Row labels depend on two independent things, the OEM identifier and the vocabulary. OEM 2 says
// "SystemPD" where 6 and 3 say "JBOD", while the alternate terms replace words such as
// "Reconstruction" and "Hot Spare".
TEST_F(CtrlSettings, OperationLabelsByOemAndVocabulary) {
  const struct {
    int oem;
    bool alternate;
    std::vector<std::string> labels;
  } cases[] = {
      {2, false, {"Reconstruction Rate", "BBU", "Dedicated Hot Spare", "Revertible Hot Spares",
                  "Global Hot Spares", "Support SystemPD", "Dedicated HotSpares Limited"}},
      {6, false, {"Support JBOD"}},
      {3, true, {"Transformation Rate", "Energy Pack", "Dedicated Spare", "Revertible Spares",
                 "Global Spares", "Dedicated Spares Limited", "Support JBOD"}},
  };
  for (const auto &c : cases) {
    setController({{"oem", c.oem}});
    if (c.alternate) alternateTerms();
    json::Object section;
    EXPECT_EQ(0u, data().getShowSupportedAdpOperations(section)) << c.oem;
    // Only the presence of the expected labels is checked; a label of the other vocabulary
    // standing beside them would not be noticed here.
    for (const std::string &label : c.labels) EXPECT_TRUE(has(section, label)) << label;
    json::Object vds;
    data().getShowSupportedVDOperations(vds);
    EXPECT_TRUE(has(vds, c.alternate ? "Transformation" : "Reconstruction")) << c.oem;
    // Puts the plain terms back before the next case; the framework calls it once more when the
    // test ends.
    TearDown();
  }
}

TEST_F(CtrlSettings, OperationSectionsFailEmpty) {
  // The adapter section needs the OEM record. When that request fails, its status comes back
  // unchanged and no row is written.
  failOpcode(VX_DCMD_CTRL_OEM_GET, 0x0C);
  json::Object adapter;
  EXPECT_EQ(0x0Cu, data().getShowSupportedAdpOperations(adapter));
  EXPECT_TRUE(adapter.Empty());
  // Starts the second half from fresh data, so that the failure set next is the one being tested.
  // Both the drive and the virtual-drive section depend on the controller information.
  open("");
  failOpcode(VX_DCMD_CTRL_GET_INFO, 0x0C);
  json::Object drives;
  json::Object vds;
  EXPECT_EQ(0x0Cu, data().getShowSupportedPDOperations(drives));
  EXPECT_EQ(0x0Cu, data().getShowSupportedVDOperations(vds));
  EXPECT_TRUE(drives.Empty());
  EXPECT_TRUE(vds.Empty());
}

TEST_F(CtrlSettings, KeyManagement) {
  // The two operation words differ only in bit 29 (0x20000000), which decides between "Not
  // Supported" as the sole row and the full three rows. Boot agents 1 and 16 count as available
  // and 2 does not; of the modes used here, 4 gives "Yes" while 0 and 3 give "No".
  const struct {
    const char *ops;
    int agent;
    int mode;
    std::vector<std::string> shown;
  } cases[] = {
      {"0x1FF7FFDF", 1, 4, {"Not Supported"}},
      {"0x3FF7FFDF", 1, 4, {"Supported", "Available", "Yes"}},
      {"0x3FF7FFDF", 16, 0, {"Supported", "Available", "No"}},
      {"0x3FF7FFDF", 2, 3, {"Supported", "Not Available", "No"}},
  };
  for (const auto &c : cases) {
    open("");
    editController([&](nlohmann::json &ctrl) {
      ctrl["adapter_operations"] = c.ops;
      ctrl["bios"]["ekm_boot_agent"] = c.agent;
      ctrl["key_mgmt_mode"] = c.mode;
    });
    // Clears the request count after the data has been prepared, so that the count below covers
    // the section call alone.
    resetExchanges();
    json::Object section;
    EXPECT_EQ(0u, data().getSecurityCapabilityInfo(section));
    EXPECT_EQ(c.shown, values(section)) << c.ops << " " << c.agent;
    // Without the capability the BIOS data is not read.
    EXPECT_EQ(c.shown.size() == 1 ? 1u : 2u, exchanges()) << c.ops;
  }
  failOpcode(VX_DCMD_CTRL_BIOS_DATA_GET, 0x0C);
  reopen();
  json::Object failed;
  EXPECT_EQ(0x0Cu, data().getSecurityCapabilityInfo(failed));
  // The capability row is written before the BIOS data is requested, so it stays in the section
  // even though the call reports the failure.
  EXPECT_EQ((std::vector<std::string>{"Capability"}), names(failed));
}

TEST_F(CtrlSettings, DefaultsRows) {
  json::Object section;
  EXPECT_EQ(0u, data().getShowDefaults(section));
  EXPECT_EQ(35u, names(section).size());
  EXPECT_EQ("64 KB", text(section, "Strip Size"));
  // Pins the row to the fourteenth place, since index 13 counts from zero. Moving rows about
  // before it breaks this check.
  EXPECT_EQ("Restore Hot Spare on Insertion", names(section)[13]);
  // Each case changes one field, either in the "mfc_defaults" or in the "properties" part, and
  // checks one row. Several probe the edge of a range: ZCR 16 and 31 both give "IDSEL" while 32 is
  // "Unknown". A flag of 2 reads "No", so being nonzero is not enough for "Yes".
  const struct {
    const char *name;
    nlohmann::json mfc;
    nlohmann::json properties;
    const char *row;
    const char *shown;
  } cases[] = {
      {"strip 0", {{"default_strip_size", 0}}, {}, "Strip Size", "512Bytes"},
      {"strip 1", {{"default_strip_size", 1}}, {}, "Strip Size", "1 KB"},
      {"flag of 2", {{"expose_encl_devices", 2}}, {}, "Expose Enclosure Devices", "No"},
      {"write 0", {{"default_write_policy", 0}}, {}, "Write Policy", "WT"},
      {"write 2", {{"default_write_policy", 2}}, {}, "Write Policy", "Adaptive"},
      {"read 0", {{"default_read_policy", 0}}, {}, "Read Policy", "No Read Ahead"},
      {"ZCR 16", {{"zcr_config", 16}}, {}, "ZCR Config", "IDSEL"},
      {"ZCR 31", {{"zcr_config", 31}}, {}, "ZCR Config", "IDSEL"},
      {"ZCR 32", {{"zcr_config", 32}}, {}, "ZCR Config", "Unknown"},
      {"ZCR 1", {{"zcr_config", 1}}, {}, "ZCR Config", "RADIOS"},
      {"CME 30", {{"cme_detect_time", 30}}, {}, "Time taken to detect CME", "30 sec"},
      {"uncertified 2", {{"uncertified_hdd_policy", 2}}, {}, "Un-Certified Hard Disk Drives",
       "Warn & Allow"},
      {"break mirror R1", {{"mfc_options", 4}}, {}, "BreakMirror RAID Support", "single span R1"},
      {"break mirror N/A", {{"mfc_options", 12}}, {}, "BreakMirror RAID Support", "N/A"},
      {"power saving on", {{"power_saving_options", 8}}, {}, "Power Saving option", "Enabled"},
      {"policy 5", {}, {{"default_ld_ps_policy", 5}}, "VD PowerSave Policy", "Automatic"},
      {"policy 2", {}, {{"default_ld_ps_policy", 2}}, "VD PowerSave Policy", "Maximum with caching"},
      {"policy 6", {}, {{"default_ld_ps_policy", 6}}, "VD PowerSave Policy", "Maximum without caching"},
      {"policy 3", {}, {{"default_ld_ps_policy", 3}}, "VD PowerSave Policy", "Controller Defined"},
  };
  for (const auto &c : cases) {
    open("");
    editController([&](nlohmann::json &ctrl) {
      // An unused part of a case is a null value, not an empty object. Merging a null patch would
      // replace the whole target with null, hence the test for an object before each merge.
      if (c.mfc.is_object()) ctrl["mfc_defaults"].merge_patch(c.mfc);
      if (c.properties.is_object()) ctrl["properties"].merge_patch(c.properties);
    });
    json::Object shown;
    EXPECT_EQ(0u, data().getShowDefaults(shown)) << c.name;
    EXPECT_EQ(c.shown, text(shown, c.row)) << c.name;
  }
  // Without bit 14 of the virtual-drive operations the break mirror says no, and power-save
  // code 6 is the plain maximum without bit 13.
  setController({{"ld_operations", 0}, {"mfc_defaults", {{"mfc_options", 4}}},
                 {"properties", {{"default_ld_ps_policy", 6}}}});
  // Clearing the whole operations word takes away bits 13 and 14 together, so one patch covers
  // both rows. The same codes gave "single span R1" and "Maximum without caching" in the table
  // above.
  json::Object plain;
  data().getShowDefaults(plain);
  EXPECT_EQ("No", text(plain, "BreakMirror RAID Support"));
  EXPECT_EQ("Maximum", text(plain, "VD PowerSave Policy"));
}

// Compares the labels by position: the alternate terms may rename a row but must neither move, add
// nor drop one.
TEST_F(CtrlSettings, DefaultsUnderTheAlternateTerms) {
  json::Object plain;
  data().getShowDefaults(plain);
  alternateTerms();
  reopen();
  json::Object alternate;
  data().getShowDefaults(alternate);
  std::vector<std::string> before = names(plain);
  std::vector<std::string> after = names(alternate);
  // Equal sizes are needed before going on, because positions found in the plain list are used as
  // indexes into the alternate one.
  ASSERT_EQ(before.size(), after.size());
  const struct {
    const char *plain;
    const char *alternate;
  } renamed[] = {{"Direct PD Mapping", "Direct Drive Mapping"},
                 {"Restore Hot Spare on Insertion", "Restore Spare on Insertion"},
                 {"Maintain PD Fail History", "Maintain Drive Fail History"},
                 {"TTY Log In Flash", "Serial Log In Flash"}};
  for (const auto &r : renamed) {
    // For a label that is not found, the distance equals the size of the list. The assertion below
    // then stops the test before the subscript could run past the end.
    const auto at = std::find(before.begin(), before.end(), r.plain) - before.begin();
    ASSERT_LT(static_cast<size_t>(at), after.size()) << r.plain;
    EXPECT_EQ(r.alternate, after[static_cast<size_t>(at)]);
  }
}

// Shows the order in which the section reads its data. Failing the defaults record leaves nothing,
// while failing the properties leaves the seven rows up to "Cached IO" that were written before
// that request.
TEST_F(CtrlSettings, DefaultsFailures) {
  failOpcode(VX_DCMD_CTRL_MFC_DEFAULTS_GET, 0x0C, 1);
  json::Object none;
  EXPECT_EQ(0x0Cu, data().getShowDefaults(none));
  EXPECT_TRUE(none.Empty());
  failOpcode(VX_DCMD_CTRL_GET_PROPERTIES, 0x0C, 1);
  reopen();
  json::Object partial;
  EXPECT_EQ(0x0Cu, data().getShowDefaults(partial));
  EXPECT_EQ(7u, names(partial).size());
  EXPECT_EQ("Cached IO", names(partial).back());
}

TEST_F(CtrlSettings, CapabilitiesDrivesAndLevels) {
  // The drive list is put together from two words: bit 0 of the mix gives SAS, bit 1 gives SATA,
  // and 0x10 in the sixth operations word adds NVMe at the end. With none of them the row reads
  // "NONE" instead of being empty.
  const struct {
    const char *mix;
    const char *ops6;
    const char *drives;
  } drives[] = {{"0x0", "0x0", "NONE"},
                {"0x2", "0x0", "SATA"},
                {"0x1", "0x10", "SAS, NVMe"},
                {"0x3", "0x10", "SAS, SATA, NVMe"}};
  for (const auto &d : drives) {
    // Both words are written in each case, so no value is carried over although the data is not
    // opened again.
    setController({{"pd_mix_support", d.mix}, {"adapter_operations6", d.ops6}});
    json::Object section;
    EXPECT_EQ(0u, data().getShowCapabilities(section));
    EXPECT_EQ(d.drives, text(section, "Supported Drives")) << d.mix;
  }
  // RAID00 works the other way round: it is listed unless bit 9 (0x200) is set, so 0x0 still shows
  // it and 0x200 alone gives an empty text. 0x402 sets bits 1 and 10 and shows RAID1 with a note
  // on the drive count, which treat_r1e_as_r10 removes. 0xAFF contains bit 9 and therefore lists
  // no RAID00.
  const struct {
    const char *levels;
    int treatR1eAsR10;
    const char *shown;
  } levels[] = {
      {"0x0", 0, "RAID00"},
      {"0x200", 0, ""},
      {"0x402", 0, "RAID1(2 or more drives), RAID00"},
      {"0x402", 1, "RAID1, RAID00"},
      {"0xAFF", 0, "RAID0, RAID1, RAID5, RAID1E, RAID6, RAID10(2 or more drives per span), "
                   "RAID50, RAID60"},
  };
  for (const auto &l : levels) {
    setController({{"raid_levels", l.levels}, {"mfc_defaults", {{"treat_r1e_as_r10", l.treatR1eAsR10}}}});
    json::Object section;
    data().getShowCapabilities(section);
    EXPECT_EQ(l.shown, text(section, "RAID Level Supported")) << l.levels;
  }
}

TEST_F(CtrlSettings, CapabilitiesLabelsLimitsAndFlags) {
  json::Object section;
  EXPECT_EQ(0u, data().getShowCapabilities(section));
  EXPECT_EQ("FDE Drive Mix Support", names(section).back());
  EXPECT_EQ("Yes", text(section, "Enable SystemPD"));
  EXPECT_EQ("2048 sectors", text(section, "Max Data Transfer Size"));
  EXPECT_EQ(64, number(section, "Max Number of VDs"));
  EXPECT_EQ("Yes", text(section, "Enable Snapdump"));
  // Changes the OEM identifier and clears the capability flags in one go. The first swaps the
  // label "Enable SystemPD" for "Enable JBOD"; the second turns "Enable Snapdump" to "No" but
  // leaves "Enable SCSI Unmap" at "Yes".
  setController({{"oem", 6}, {"capability_flags", 0}});
  json::Object other;
  data().getShowCapabilities(other);
  EXPECT_EQ("Yes", text(other, "Enable JBOD"));
  EXPECT_FALSE(has(other, "Enable SystemPD"));
  EXPECT_EQ("No", text(other, "Enable Snapdump"));
  EXPECT_EQ("Yes", text(other, "Enable SCSI Unmap"));
  // The OEM record is not needed: without it the JBOD row keeps its plain name.
  failOpcode(VX_DCMD_CTRL_OEM_GET, 0x0C);
  // With a readable OEM record, identifier 2 would give "Enable SystemPD". Seeing "Enable JBOD"
  // with status 0 shows that the failed request was tolerated and not reported.
  setController({{"oem", 2}});
  json::Object withoutOem;
  EXPECT_EQ(0u, data().getShowCapabilities(withoutOem));
  EXPECT_EQ("Yes", text(withoutOem, "Enable JBOD"));
  EXPECT_EQ("No", text(withoutOem, "SAS Disable"));
}

TEST_F(CtrlSettings, PoliciesTableAndRows) {
  json::Object section;
  EXPECT_EQ(0u, data().getShowPolicies(section));
  EXPECT_EQ("Policies Table", names(section).front());
  // The policies table counts as one of these 16 entries; its nine lines are checked separately.
  EXPECT_EQ(16u, names(section).size());
  json::Array &table = section["Policies Table"];
  // This has to stop the test on a mismatch, since fixed indexes into the table are used below.
  ASSERT_EQ(9u, table.Size());
  for (json::UnknownElement &e : table) {
    json::Object &row = e;
    EXPECT_EQ((std::vector<std::string>{"Policy", "Current", "Default"}), names(row));
  }
  json::Object &rebuild = table[3];
  EXPECT_EQ("Rebuild Rate", text(rebuild, "Policy"));
  // The texts are compared exactly: the current value has a space before the percent sign and the
  // default has none.
  EXPECT_EQ("30 %", text(rebuild, "Current"));
  EXPECT_EQ("30%", text(rebuild, "Default"));
  json::Object &poll = table[0];
  EXPECT_EQ("300 sec", text(poll, "Current"));
  // A policy without a default still has the "Default" column, with an empty text in it.
  EXPECT_EQ("", text(poll, "Default"));
  EXPECT_EQ(24, number(section, "ECC Bucket Leak Rate (hrs)"));

  // A null expected text marks the one numeric row: a leak rate of 59 must give 0 hours, so the
  // conversion cuts off and does not round up. Some flags read inverted, such as
  // disable_host_req_reorder, where 1 shows "Off". The value 0x8400 sets two bits, and the last
  // two cases check one row for each.
  const struct {
    nlohmann::json properties;
    const char *row;
    const char *shown;
  } cases[] = {
      {{{"ecc_bucket_leak_rate", 59}}, "ECC Bucket Leak Rate (hrs)", nullptr},
      {{{"coercion_mode", 3}}, "Drive Coercion Mode", "none"},
      {{{"coercion_mode", 1}}, "Drive Coercion Mode", "128MB"},
      {{{"auto_detect_backplane", 4}}, "Auto detect BackPlane", "SGPIO/i2c SEP"},
      {{{"auto_detect_backplane", 2}}, "Auto detect BackPlane", "disable i2c SEP auto detect"},
      {{{"auto_rebuild", 1}}, "Auto Rebuild", "Off"},
      {{{"disable_host_req_reorder", 1}}, "Reorder Host Requests", "Off"},
      {{{"restore_hot_spare_on_insert", 1}}, "Restore Hot Spare on Insertion", "On"},
      {{{"load_balance_mode", 1}}, "Load Balance Mode", "None"},
      {{{"on_off_properties", "0x00008400"}}, "Use drive activity for locate", "On"},
      {{{"on_off_properties", "0x00008400"}}, "Disable Online Controller Reset", "On"},
  };
  for (const auto &c : cases) {
    open("");
    editController([&](nlohmann::json &ctrl) { ctrl["properties"].merge_patch(c.properties); });
    json::Object shown;
    EXPECT_EQ(0u, data().getShowPolicies(shown)) << c.row;
    if (c.shown == nullptr) {
      // This row holds a number, so it is read with number() instead of being compared as text.
      EXPECT_EQ(0, number(shown, c.row));
    } else {
      EXPECT_EQ(c.shown, text(shown, c.row)) << c.row;
    }
  }
}

TEST_F(CtrlSettings, PoliciesUnderTheAlternateTermsAndOnFailure) {
  alternateTerms();
  json::Object section;
  data().getShowPolicies(section);
  json::Array &table = section["Policies Table"];
  // The rate is a line inside the table, not a row of the section, so the alternate wording has to
  // be checked in the nested object too.
  EXPECT_EQ("Transformation Rate", text(table[7], "Policy"));
  EXPECT_TRUE(has(section, "Restore Spare on Insertion"));
  EXPECT_TRUE(has(section, "Maintain Drive Fail History"));

  // The properties are needed before the first row, so their failure leaves the section empty. The
  // controller information is requested later: when it fails, the rows up to "Load Balance Mode"
  // are already in place and stay.
  failOpcode(VX_DCMD_CTRL_GET_PROPERTIES, 0x0C, 1);
  reopen();
  json::Object none;
  EXPECT_EQ(0x0Cu, data().getShowPolicies(none));
  EXPECT_TRUE(none.Empty());
  failOpcode(VX_DCMD_CTRL_GET_INFO, 0x0C, 1);
  reopen();
  json::Object partial;
  EXPECT_EQ(0x0Cu, data().getShowPolicies(partial));
  EXPECT_EQ("Load Balance Mode", names(partial).back());
}

TEST_F(CtrlSettings, ScheduledTasksPeriods) {
  // Periods are given in seconds and shown in whole hours, so 7200 reads "2 hrs". The largest
  // 32-bit value means continuous. Zero is where the two tasks differ: the consistency check shows
  // "0 hrs" and the patrol read "Unknown". The fields are 64 bits wide because 0xFFFFFFFF does not
  // fit a signed 32-bit integer.
  const struct {
    int64_t cc;
    int64_t pr;
    const char *ccText;
    const char *prText;
  } cases[] = {{0xFFFFFFFFLL, 0xFFFFFFFFLL, "Continuous", "Continuous"},
               {7200, 7200, "2 hrs", "2 hrs"},
               {0, 0, "0 hrs", "Unknown"}};
  for (const auto &c : cases) {
    open("");
    editController([&](nlohmann::json &ctrl) {
      ctrl["cc_schedule"]["exec_freq"] = c.cc;
      ctrl["patrol_read"]["exec_freq"] = c.pr;
    });
    json::Object section;
    EXPECT_EQ(0u, data().getShowNextSchdTask(section));
    EXPECT_EQ(c.ccText, text(section, "Consistency Check Reoccurrence")) << c.cc;
    EXPECT_EQ(c.prText, text(section, "Patrol Read Reoccurrence")) << c.pr;
  }
}

TEST_F(CtrlSettings, ScheduledTasksLaunchTimesInDaylightSavingTime) {
  // All three tasks at 2000-07-01 12:30 local wall-clock time: with and without daylight
  // saving the same hour shows, and the minutes always read 00.
  const uint32_t summer = 182 * 86400 + 45000;
  // The time is counted in seconds from the start of 2000. That leap year has 182 days before 1
  // July, and 45000 seconds are 12 hours 30 minutes. Both zones must show the same hour, so
  // neither the offset nor the summer shift may leak into the text.
  for (const char *zone : {kEurope, kNoDst}) {
    // Set before the data is opened and kept until the end of the pass, so that preparing the data
    // and building the section see the same zone.
    ScopedTimeZone pinned(zone);
    open("");
    editController([&](nlohmann::json &ctrl) {
      // OEM identifier 6 is needed here because the default one, 2, leaves out the row for the
      // next battery learn.
      ctrl["oem"] = 6;
      ctrl["cc_schedule"]["start_time"] = summer;
      ctrl["patrol_read"]["next_exec"] = summer;
      ctrl["battery"]["properties"]["next_learn_time"] = summer;
    });
    json::Object section;
    EXPECT_EQ(0u, data().getShowNextSchdTask(section)) << zone;
    // Compares the full list of labels, which fixes their order as well as their presence.
    EXPECT_EQ((std::vector<std::string>{"Consistency Check Reoccurrence",
                                        "Next Consistency check launch", "Patrol Read Reoccurrence",
                                        "Next Patrol Read launch", "Battery learn Reoccurrence",
                                        "Next Battery Learn", "OEMID"}),
              names(section));
    for (const char *row : {"Next Consistency check launch", "Next Patrol Read launch",
                            "Next Battery Learn"}) {
      EXPECT_EQ("07/01/2000, 12:00:00", text(section, row)) << zone << " " << row;
    }
    // 672 hours are 28 days; the learn period is shown in hours like the other two.
    EXPECT_EQ("672 hrs", text(section, "Battery learn Reoccurrence"));
    EXPECT_EQ("OEM6", text(section, "OEMID"));
  }
}

TEST_F(CtrlSettings, ScheduledTasksRowsThatDependOnTheController) {
  // OEM identifier 2 shows no next battery learn; a disabled schedule no next check.
  setController({{"cc_schedule", {{"mode", 0}}}});
  json::Object section;
  EXPECT_EQ(0u, data().getShowNextSchdTask(section));
  // The row is missing altogether here, whereas the disabled check keeps its row and reads "NA".
  EXPECT_FALSE(has(section, "Next Battery Learn"));
  EXPECT_EQ("NA", text(section, "Next Consistency check launch"));
  EXPECT_EQ("OEM2", text(section, "OEMID"));
  // Neither 0 nor 11 has a name of its own, unlike 2 and 6, which read "OEM2" and "OEM6". The row
  // is still written, with "Unknown" in it.
  for (int oem : {0, 11}) {
    setController({{"oem", oem}});
    json::Object unknown;
    data().getShowNextSchdTask(unknown);
    EXPECT_EQ("Unknown", text(unknown, "OEMID")) << oem;
  }
  // Without module both battery rows read "NA".
  open("ctrl_no_battery.json");
  // Identifier 6 keeps the row for the next battery learn in the section. With 2 it would be
  // absent, and the "NA" of a missing module could not be seen.
  setController({{"oem", 6}});
  json::Object noModule;
  EXPECT_EQ(0u, data().getShowNextSchdTask(noModule));
  EXPECT_EQ("NA", text(noModule, "Battery learn Reoccurrence"));
  EXPECT_EQ("NA", text(noModule, "Next Battery Learn"));
}

TEST_F(CtrlSettings, ScheduledTasksEarlyFailures) {
  // The number of rows tells how far the section got before the request failed. The OEM record and
  // the check schedule are both needed before the first row; the patrol read comes after the two
  // consistency check rows, which remain.
  const struct {
    uint32_t opcode;
    size_t rows;
  } cases[] = {{VX_DCMD_CTRL_OEM_GET, 0},
               {VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET, 0},
               {VX_DCMD_CTRL_PR_GET_PROPERTIES, 2}};
  for (const auto &c : cases) {
    // Opening the data again also drops the failure set by the case before. Otherwise the last
    // case would already stop at the OEM record, with no rows instead of two.
    open("");
    failOpcode(c.opcode, 0x0C);
    json::Object section;
    EXPECT_EQ(0x0Cu, data().getShowNextSchdTask(section)) << std::hex << c.opcode;
    EXPECT_EQ(c.rows, names(section).size()) << std::hex << c.opcode;
  }
  // A controller id of kind 1 reads no schedule: the request answers 2 without being sent.
  open("", 1);
  // The answer 2 differs from the 0x0C used for failed requests elsewhere in these tests, so the
  // two outcomes cannot be confused. The section stays empty here too.
  json::Object marked;
  EXPECT_EQ(2u, data().getShowNextSchdTask(marked));
  EXPECT_TRUE(marked.Empty());
}

}  // namespace ctrl_report_settings_test
