#include "emu/clock.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace emu {

bool fastClock() {
  const char *v = std::getenv("ARVOCLI_EMULATOR_FAST_CLOCK");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

uint64_t clockMilliseconds(const Json &machine) {
  uint64_t offset = 0;
  const Json *clock = findObject(machine, "clock");
  if (clock != nullptr) {
    offset = getUnsigned(*clock, "offset_ms", 0);
    if (clock->contains("pinned_ms")) return getUnsigned(*clock, "pinned_ms", 0) + offset;
  }
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) +
         offset;
}

int64_t localOffsetSeconds(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<int64_t>(timegm(&local)) - unixSeconds;
}

void advanceClock(Json &machine, uint64_t milliseconds) {
  Json &clock = objectMember(machine, "clock");
  clock["offset_ms"] = getUnsigned(clock, "offset_ms", 0) + milliseconds;
}

} // namespace emu
