// The "Status" section of the controller report: the overall health the RAID manager works
// out, the memory error counters, the status flags and the module's status word, and the
// personality on controllers that can change it.
#include <string>

#include "core/resource.h"
#include "core/status.h"
#include "data/config/ctrl_health.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "data/controller/ctrl_report_rows.h"
#include "core/run_flags.h"
#include "model/raid_manager.h"

namespace {

using report::InfoWord;
using report::altRow;
using report::bitRow;

// The status flags after the module's row; bit 0 is shown twice.
const report::BitRow kStatusFlags[] = {
    bitRow(InfoWord::STATUS, 0, "PD Firmware Download in progress"),
    altRow(InfoWord::STATUS, 0, "Support PD Firmware Download", "Support Drive Firmware Download"),
    bitRow(InfoWord::STATUS, 1, "Lock Key Assigned"),
    bitRow(InfoWord::STATUS, 2, "Failed to get lock key on bootup"),
    bitRow(InfoWord::STATUS, 3, "Lock key has not been backed up"),
    bitRow(InfoWord::STATUS, 4, "Bios was not detected during boot"),
    bitRow(InfoWord::STATUS, 6, "Controller must be rebooted to complete security operation"),
    bitRow(InfoWord::STATUS, 7, "A rollback operation is in progress"),
    bitRow(InfoWord::STATUS, 9, "SSC Policy is WB"),
    bitRow(InfoWord::STATUS, 10, "Controller has booted into safe mode"),
};

// The words of the personality bits, lowest bit first.
std::string personalityText(uint8_t bits, uint32_t oem) {
  // The bits add up, so 0x5 gives "RAID-Mode SDS-Mode " with the trailing space kept. When none of
  // the low four bits is set the text is empty, and higher bits add nothing.
  std::string text;
  if ((bits & 0x1) != 0) text += "RAID-Mode ";
  if ((bits & 0x2) != 0) text += "HBA-Mode ";
  if ((bits & 0x4) != 0) text += "SDS-Mode ";
  // The fourth word depends on the OEM: 2 gets "eHBA-MODE", which ends without a space, and any
  // other value gets "JBOD-Mode ".
  if ((bits & 0x8) != 0) text += oem == 2 ? "eHBA-MODE" : "JBOD-Mode ";
  return text;
}

}  // namespace

// Rows are written as they are worked out. A failure before the first row leaves the section as it
// came, while a failed personality request returns its status with the earlier rows already in
// place, so a caller must look at the status and not only at the section.
uint32_t AdapterDataVki::getShowStatus(json::Object &section) {
  CTRL_ENTER("getShowStatus");
  RaidManager *manager = RaidManager::getInstance(getController());
  // Without its RAID manager the controller's health cannot be worked out.
  if (manager == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  uint32_t oem = 0;
  // A failed OEM query does not stop the report: 0 stands in and selects the wording for any OEM
  // other than 2 in the personality row.
  if (getOem(&oem) != 0) oem = 0;
  const VX_CTRL_INFO &info = *ctrlInfo();

  section["Controller Status"] = json::String(vxWordOf(kHealthWords, kHealthReportView, manager->getControllerStatus(), "Unknown"));
  section["Memory Correctable Errors"] = json::Long(info.mem_correctable_error_count);
  section["Memory Uncorrectable Errors"] = json::Long(info.mem_uncorrectable_error_count);
  section["ECC Bucket Count"] = json::Long(info.ecc_bucket_count);
  // Bit 5 is shown here under its own label, which is why kStatusFlags has no row for it.
  section["Any Offline VD Cache Preserved"] = json::String(report::yesNo(bitOf(info.status_flags, 5)));

  // The fetch has to run before bbuStatus() is looked at, and the short-circuit keeps that order.
  // A failed fetch turns into an "NA" row, not into an error.
  const bool haveModule = getBatteryInfo() == 0 && bbuStatus() != nullptr;
  const std::string moduleLabel = report::withWord("%s Status", Resource::getInstance()->strObjBbu);
  if (haveModule) {
    // The word is shown as a signed 32-bit number, so a 32-bit word with its top bit set prints as
    // negative.
    section[moduleLabel] = json::Long(static_cast<int32_t>(bbuStatus()->fw_status));
  } else {
    section[moduleLabel] = json::String("NA");
  }
  report::addBitRows(section, info, kStatusFlags, report::BitRowLabels{oem, altTerminology != 0});
  section["Controller shutdown required"] = json::String(report::yesNo(bitOf(info.shutdown_required, 0)));

  // Either of the two lowest bits is enough to go on to the personality row: a word of 2
  // continues, a word of 4 ends here with success.
  if ((info.adapter_operations4 & 3) == 0) {
    appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::getShowStatus retcode = %d", 0);
    return 0;
  }
  VX_PERSONALITY_INFO personality = {};
  status = getPersonality(&personality);
  if (status != 0) {
    appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::getShowStatus retcode = %d",
           static_cast<int>(status));
    return status;
  }
  section["Current Personality"] = json::String(personalityText(personality.personalities, oem));
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::getShowStatus retcode = %d", 0);
  return 0;
}
