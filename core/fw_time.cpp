#include "core/fw_time.h"

namespace {

bool toLocal(time_t at, struct tm &out) {
  const struct tm *converted = std::localtime(&at);
  if (converted == nullptr) return false;
  out = *converted;
  return true;
}

}  // namespace

time_t firmwareEpoch(int isDst) {
  struct tm base = {};
  base.tm_year = 100;
  base.tm_mon = 0;
  base.tm_mday = 1;
  base.tm_isdst = isDst;
  return std::mktime(&base);
}

int32_t localDaylightOffset() {
  // A zone that keeps no summer time has no shift, whatever the C library makes of a summer
  // time flag asked for in it.
  struct tm local = {};
  const time_t january = firmwareEpoch(0);
  const time_t july = january + 182 * 86400;
  if (!(toLocal(january, local) && local.tm_isdst > 0) &&
      !(toLocal(july, local) && local.tm_isdst > 0)) {
    return 0;
  }
  const double difference = std::difftime(firmwareEpoch(0), firmwareEpoch(1));
  return static_cast<int32_t>(difference < 0 ? -difference : difference);
}

bool firmwareStampToLocal(uint32_t stamp, bool dstCorrection, struct tm &out) {
  const time_t at = firmwareEpoch(0) + static_cast<time_t>(stamp);
  if (!toLocal(at, out)) return false;
  if (dstCorrection && out.tm_isdst > 0) return toLocal(at - localDaylightOffset(), out);
  return true;
}
