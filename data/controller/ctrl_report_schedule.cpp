// The "Scheduled Tasks" section of the controller report: how often consistency check,
// patrol read and the battery learn cycle run and when each runs next, and the OEM name.
#include <cstdio>

#include "data/controller/adapter_data_vki_impl.h"
#include "data/controller/ctrl_report_rows.h"
#include "data/controller/oem_names.h"
#include "wire/vki/ctrl_sched.h"

namespace {

// "%d hrs" of a period in seconds; "Continuous" for a period without end; for patrol read a
// period of 0 is not known.
std::string periodText(uint32_t seconds, bool zeroUnknown) {
  if (seconds == VX_SCHEDULE_CONTINUOUS) return "Continuous";
  if (zeroUnknown && seconds == 0) return "Unknown";
  return report::formatted("%d hrs", static_cast<int>(seconds / 3600));
}

// A launch time to the hour: minutes and seconds always read 00.
std::string launchText(const std::tm &time) {
  char text[100] = {0};
  std::snprintf(text, sizeof text, "%02d/%02d/%02d, %02d:00:00", time.tm_mon + 1, time.tm_mday,
                time.tm_year + 1900, time.tm_hour);
  return text;
}

}  // namespace

uint32_t AdapterDataVki::getShowNextSchdTask(json::Object &section) {
  CTRL_ENTER("getShowNextSchdTask");
  uint32_t oem = 0;
  uint32_t status = getOem(&oem);
  if (status != 0) return status;
  std::tm ccStart = {};
  status = getCcSchedStartTime(&ccStart);
  if (status != 0) return status;
  ScheduleFields cc = {};
  ccView(&cc);
  section["Consistency Check Reoccurrence"] = report::text(periodText(cc.period, false));
  uint8_t mode = 0xFF;
  status = getCcSchedMode(&mode);
  if (status != 0) return status;
  section["Next Consistency check launch"] =
      report::text(mode != 0 ? launchText(ccStart) : std::string("NA"));

  status = getPrProperties();
  if (status != 0) return status;
  ScheduleFields pr = {};
  prView(&pr);
  section["Patrol Read Reoccurrence"] = report::text(periodText(pr.period, true));
  section["Next Patrol Read launch"] = report::text(launchText(firmwareTimeToLocal(pr.start)));

  std::string learn = "NA";
  if (getBBUProperties() == 0) {
    learn = report::formatted("%d hrs", static_cast<int>(bbuProperties()->auto_learn_period / 3600));
  }
  section["Battery learn Reoccurrence"] = report::text(learn);
  if (getBBUProperties() == 0) learn = launchText(firmwareTimeToLocal(bbuProperties()->next_learn_time));
  if (oem != 2) section["Next Battery Learn"] = report::text(learn);
  section["OEMID"] = json::String(oemIdName(oem));
  CTRL_EXIT_RC("getShowNextSchdTask", 0);
  return 0;
}
