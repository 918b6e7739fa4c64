#include "core/fw_time.h"

#include <cstdlib>
#include <string>

#include "platform/os.h"

namespace {

// 2000-01-01 00:00:00 local time with the daylight-saving flag given, asked of the C library.
time_t epochOf(int isDst) {
  struct tm base = {};
  base.tm_year = 100;
  base.tm_mon = 0;
  base.tm_mday = 1;
  base.tm_isdst = isDst;
  return std::mktime(&base);
}

// The conversion setting of the run: the zone TZ named when it was set, the two epochs and the
// summer-time shift in it. Asking the C library's own local-time functions for each time
// stamp makes it look at the zone's file again each time; the setting is made once, and again
// only when TZ names another zone (tests change it).
struct ZoneSetting {
  bool made = false;
  bool named = false;  // TZ was set
  std::string zone;
  time_t epochs[2] = {0, 0};
  int32_t daylightOffset = 0;
};

int32_t daylightOffsetOf(const time_t (&epochs)[2]) {
  // A zone that keeps no summer time has no shift, whatever the C library makes of a summer
  // time flag asked for in it.
  struct tm local = {};
  const time_t january = epochs[0];
  const time_t july = january + 182 * 86400;
  if (!(platform::localCalendar(january, &local) && local.tm_isdst > 0) &&
      !(platform::localCalendar(july, &local) && local.tm_isdst > 0)) {
    return 0;
  }
  const double difference = std::difftime(epochs[0], epochs[1]);
  return static_cast<int32_t>(difference < 0 ? -difference : difference);
}

const ZoneSetting &zoneSetting() {
  static ZoneSetting setting;
  const char *zone = std::getenv("TZ");
  const bool named = zone != nullptr;
  if (setting.made && setting.named == named && (!named || setting.zone == zone)) return setting;
  tzset();
  setting.made = true;
  setting.named = named;
  setting.zone = named ? zone : "";
  setting.epochs[0] = epochOf(0);
  setting.epochs[1] = epochOf(1);
  setting.daylightOffset = daylightOffsetOf(setting.epochs);
  return setting;
}

}  // namespace

time_t firmwareEpoch(int isDst) { return zoneSetting().epochs[isDst > 0 ? 1 : 0]; }

int32_t localDaylightOffset() { return zoneSetting().daylightOffset; }

bool firmwareStampToLocal(uint32_t stamp, bool dstCorrection, struct tm &out) {
  const ZoneSetting &setting = zoneSetting();
  const time_t at = setting.epochs[0] + static_cast<time_t>(stamp);
  if (!platform::localCalendar(at, &out)) return false;
  if (dstCorrection && out.tm_isdst > 0) {
    return platform::localCalendar(at - setting.daylightOffset, &out);
  }
  return true;
}
