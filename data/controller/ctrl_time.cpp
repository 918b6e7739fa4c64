// The controller's clock: seconds since 2000-01-01 00:00:00 local time, as wall-clock time
// without daylight saving. Converted to the host's calendar with the C runtime's local time.
#include <cstdlib>
#include <ctime>

#include "data/controller/adapter_data_vki_impl.h"

namespace {

// Seconds east of UTC of the local calendar at t.
long localOffset(time_t t) {
  std::tm local = *std::localtime(&t);
  std::tm utc = *std::gmtime(&t);
  long days = local.tm_yday - utc.tm_yday;
  if (local.tm_year != utc.tm_year) {
    days = local.tm_year > utc.tm_year ? 1 : -1;
  }
  return days * 86400 + (local.tm_hour - utc.tm_hour) * 3600L +
         (local.tm_min - utc.tm_min) * 60L + (local.tm_sec - utc.tm_sec);
}

// The daylight-saving bias of the zone over one year from start, or -1 when no day of it
// is in daylight saving time.
long biasOverYear(time_t start) {
  long standard = 0;
  long daylight = 0;
  bool haveStandard = false;
  bool haveDaylight = false;
  for (int week = 0; week < 53; ++week) {
    time_t t = start + static_cast<time_t>(week) * 7 * 86400;
    std::tm *local = std::localtime(&t);
    if (local == nullptr) continue;
    if (local->tm_isdst > 0) {
      if (!haveDaylight) daylight = localOffset(t);
      haveDaylight = true;
    } else if (!haveStandard) {
      standard = localOffset(t);
      haveStandard = true;
    }
  }
  if (!haveDaylight || !haveStandard) return -1;
  return std::labs(daylight - standard);
}

} // namespace

time_t AdapterDataVki::y2kTime() {
  std::tm base = {};
  base.tm_mday = 1;
  base.tm_mon = 0;
  base.tm_year = 100;
  base.tm_isdst = 0;
  return std::mktime(&base);
}

// The C runtime's conversion with the daylight-saving flag forced on and off does not tell a
// zone without daylight saving from one with it on every runtime, so the bias is read from
// the zone's own calendar: the year from 2000-01-01, else the current year.
int32_t AdapterDataVki::getdstInSec() {
  CTRL_ENTER("getdstInSec");
  long bias = biasOverYear(y2kTime());
  if (bias < 0) {
    bias = biasOverYear(std::time(nullptr) - 183L * 86400);
  }
  CTRL_EXIT("getdstInSec");
  return bias < 0 ? 0 : static_cast<int32_t>(bias);
}

std::tm AdapterDataVki::firmwareTimeToLocal(uint32_t seconds) {
  time_t base = y2kTime();
  time_t t = base + static_cast<time_t>(seconds);
  std::tm result = {};
  std::tm *local = std::localtime(&t);
  if (local != nullptr) result = *local;
  if (result.tm_isdst == 1) {
    t = base + (static_cast<time_t>(seconds) - getdstInSec());
    local = std::localtime(&t);
    if (local != nullptr) result = *local;
  }
  return result;
}
