/*
 * Works out block totals from a RAID level and its spans, and calendar dates from a count of
 * seconds. Both block functions pass each span through one helper that adds to running sums; at
 * the first span it rejects they stop, yet still write what was summed. The date conversion fills
 * the struct that the formatter prints, and no state is kept between calls.
 */
#include "data/vd/vd_geometry.h"

#include <cstdio>

#include "core/status.h"

#include "wire/raid/raid_geometry.h"
#include "wire/vki/vx_ld_info.h"

namespace {

bool isLeap(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Adds one span's data and parity shares; false for a level without a rule.
bool spanShares(uint8_t prl, uint64_t n, uint64_t b, uint64_t *data, uint64_t *parity) {
  // Both shares go to locals first, so a level with a data rule but no parity rule leaves the two
  // totals untouched.
  uint64_t spanData = 0;
  uint64_t spanParity = 0;
  if (!raid_geometry::spanDataBlocks(prl, n, b, &spanData) ||
      !raid_geometry::spanParityBlocks(prl, n, b, &spanParity)) {
    return false;
  }
  *data += spanData;
  *parity += spanParity;
  return true;
}

} // namespace

uint32_t vdDataAndParityBlocks(uint8_t prl, uint8_t drivesPerSpan, const VdSpanShape *spans,
                               uint8_t spanCount, uint64_t *data, uint64_t *parity) {
  uint64_t d = 0;
  uint64_t p = 0;
  uint32_t status = 0;
  for (uint8_t i = 0; i < spanCount; ++i) {
    if (!spanShares(prl, drivesPerSpan, spans[i].blocksPerDrive, &d, &p)) {
      status = kStatusFailure;
      break;
    }
  }
  *data = d;
  *parity = p;
  return status;
}

uint32_t vdUsableBlocks(uint8_t prl, uint8_t rawPrl, uint8_t drivesPerSpan,
                        const VdSpanShape *spans, uint8_t spanCount, uint64_t *usable) {
  uint64_t d = 0;
  uint64_t p = 0;
  uint32_t status = 0;
  bool enhanced = prl == VX_PRL_RAID1 && rawPrl == VX_PRL_RAID1E;
  for (uint8_t i = 0; i < spanCount; ++i) {
    // Each span of an enhanced RAID 1 counts its own array's drives.
    uint8_t n = enhanced && spans[i].arrayDrives != 0 ? spans[i].arrayDrives : drivesPerSpan;
    if (!spanShares(prl, n, spans[i].blocksPerDrive, &d, &p)) {
      status = kStatusFailure;
      break;
    }
  }
  *usable = d;
  return status;
}

void vdSecondsToDateTime(uint32_t seconds, VdDateTime *out) {
  static const uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  uint32_t days = seconds / 86400;
  uint32_t rest = seconds % 86400;
  out->hour = static_cast<uint8_t>(rest / 3600);
  out->minute = static_cast<uint8_t>(rest % 3600 / 60);
  out->second = static_cast<uint8_t>(rest % 60);
  uint32_t year = 2000;
  // Day numbers count from 0, so day 365 still belongs to a leap year: in 2000 it leaves 30 after
  // eleven months, 31 December. Without the break, 365 minus 366 would wrap around.
  while (days >= 365) {
    if (days == 365 && isLeap(year)) {
      break; // 31 December of a leap year
    }
    days -= isLeap(year) ? 366 : 365;
    ++year;
  }
  uint8_t month = 0;
  while (month < 11) {
    uint32_t length = kMonthDays[month] + (month == 1 && isLeap(year) ? 1 : 0);
    if (days < length) {
      break;
    }
    days -= length;
    ++month;
  }
  out->year = static_cast<uint16_t>(year);
  out->month = static_cast<uint8_t>(month + 1);
  out->day = static_cast<uint8_t>(days + 1);
}

void vdFormatDateTime(const VdDateTime &t, char date[11], char time[12]) {
  // The remainders cap each field's width, so the text and its terminator fit in 11 bytes whatever
  // the struct holds.
  std::snprintf(date, 11, "%02u-%02u-%02u", unsigned(t.day) % 100, unsigned(t.month) % 100,
                unsigned(t.year) % 10000);
  // Hours 0 and 12 both show as 12; hour 13 becomes 01 PM.
  unsigned hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  std::snprintf(time, 12, "%02u:%02u:%02u %s", hour12, unsigned(t.minute) % 100,
                unsigned(t.second) % 100, t.hour < 12 ? "AM" : "PM");
}
