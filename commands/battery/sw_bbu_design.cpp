// The battery design report: the pack's or the module's manufacturing and design data, its FRU
// text and module version and, for the cache-protection module, its flash size and the data
// of its two component pages.
#include <cstdint>
#include <cstring>

#include "commands/battery/bbu_text.h"
#include "commands/battery/sw_bbu_cp.h"
#include "core/app_log.h"
#include "core/size_format.h"
#include "model/adapter.h"

namespace {

using bbu_text::fieldText;
using bbu_text::printed;

constexpr uint8_t kCacheProtectionType = 6;

// A FRU text of the manufacturing page: "N/A" when empty.
template <size_t N>
std::string fruText(const char (&field)[N]) {
  // Only the first byte is tested, so a zeroed manufacturing page gives "N/A" for both FRU rows.
  return field[0] == '\0' ? std::string("N/A") : fieldText(field);
}

// Unpacks day (bits 0-4), month (bits 5-8) and the full year from bit 9 up, with no base year
// added: 1030255 is 2012 * 512 + 3 * 32 + 15 and prints "15/03/2012".
std::string designDateText(uint32_t word) {
  return printed("%02d/%02d/%d", static_cast<int>(word & 0x1F), static_cast<int>((word >> 5) & 0xF),
                 static_cast<int>((word >> 9) & 0xFFFF));
}

// Two characters of a page, "0x0" when both bytes are 0.
std::string pairText(const char (&pair)[2], const char *format) {
  // The zero case ignores the format, so a pair printed with "%c%c" still reads "0x0" when empty,
  // while the characters '0' and '1' give "01".
  if (pair[0] == '\0' && pair[1] == '\0') return "0x0";
  return printed(format, pair[0], pair[1]);
}

}  // namespace

// An unread design record is no failure here: the section is left out and the answer is still 0.
int32_t SwBbuCp::handleGetBbuDesignInfo(CpController *) {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::handleGetBbuDesignInfo");
  if (designRead) printBbuDesignInfo();
  return 0;
}

// Both pages land in the same section, so the prefix is what keeps their rows apart, as in
// "tmmSerialNo" and "scapSerialNo".
void SwBbuCp::addComponentPageRows(const VX_BBU_MODE_DATA &page, const char *prefix,
                                   bool prefixedPcb) {
  const std::string p(prefix);
  addRow(p + "BatversionNo", pairText(page.battery_version, "0x%c%c"));
  addRow(p + "SerialNo", printed("0x%02x%02x", page.serial_number[0], page.serial_number[1]));
  // Unlike the design record's date, the year here is 7 bits counted from 1980: 0x4A6F holds day
  // 15, month 3 and year 37, printed as "15/03/2017".
  addRow(p + " Date of Manufacture",
         printed("%02d/%02d/%d", page.mfg_date & 0x1F, (page.mfg_date >> 5) & 0xF,
                 ((page.mfg_date >> 9) & 0x7F) + 1980));
  addRow(p + "PcbAssmNo", fieldText(page.pcb_assembly_no));
  addRow(p + "PCBversionNo", pairText(page.pcb_version, prefixedPcb ? "0x%c%c" : "%c%c"));
  addRow(p + "BatPackAssmNo", fieldText(page.pack_assembly_no));
}

void SwBbuCp::printBbuDesignInfo() {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::printBbuDesignInfo");
  const std::string batteryFru = fruText(mfgPage.battery_fru);
  const std::string moduleFru = fruText(mfgPage.module_fru);
  const VX_BBU_DESIGN_INFO &d = designInfo;
  // The rows follow the battery type, while the section name at the end follows isCG, which is set
  // only when the command names the module.
  if (bbuStatus.battery_type == kCacheProtectionType) {
    addRow("Date of Manufacture", designDateText(d.mfg_date));
    addNumberRow("Serial Number", d.serial_number);
    addRow("Manufacture Name", fieldText(d.mfg_name));
    addRow("Design Capacity", printed("%d J", d.design_capacity));
    addRow("Device Name", fieldText(d.device_name));
    addRow("tmmFru", moduleFru);
    // The read-only query: this view never erases the flash.
    uint64_t badBlocks = 0;
    uint64_t flashMb = 0;
    std::string flash = "N/A";
    // The order of the tests matters: the query fills flashMb before the bound is checked, and the
    // bound keeps the multiplication by 1024 from overflowing. For example, 4096 MB is passed on
    // as 4194304 KB. A null adapter, a failed query or a larger size leaves "N/A" without failing
    // the view.
    if (adapter != nullptr && adapter->adpFlashErase(&badBlocks, 0, &flashMb) == 0 &&
        flashMb <= UINT64_MAX / 1024) {
      char text[32];
      sizeKBToString(flashMb * 1024, text);
      flash = text;
    }
    addRow("CellGuard Flash Size", flash);
    // Each page has its own flag, so one that could not be read drops only its own rows.
    if (page1Read) addComponentPageRows(componentPage1, "tmm", true);
    if (page2Read) addComponentPageRows(componentPage2, "scap", false);
  } else {
    addRow("Date of Manufacture", designDateText(d.mfg_date));
    addRow("Design Capacity", printed("%d mAh", d.design_capacity));
    addRow("Design Voltage", printed("%d mV", d.design_voltage));
    addNumberRow("Specification Info", d.spec_info);
    addNumberRow("Serial Number", d.serial_number);
    // Printed in upper-case hexadecimal without a prefix, so 42 shows as "2A".
    addRow("Pack Stat Configuration", printed("%0X", d.pack_stat_config));
    addRow("Manufacture Name", fieldText(d.mfg_name));
    addRow("Device Name", fieldText(d.device_name));
    addRow("Device Chemistry", fieldText(d.device_chemistry));
    addRow("Battery FRU", batteryFru);
    addNumberRow("Transparent Learn", d.transparent_learn_support);
    addNumberRow("App Data", d.app_data);
  }
  // An empty version drops the row instead of printing "N/A".
  if (d.module_version[0] != '\0') addRow("Module Version", fieldText(d.module_version));
  storeSection(*responseData, isCG ? "Design_Info" : "BBU_Design_Info");
}
