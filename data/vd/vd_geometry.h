// The derived values of a virtual drive: data and parity blocks from its RAID level and spans,
// and its creation date and time. Pure arithmetic, shared by VdDataVki and its tests.
#pragma once

#include <cstdint>

// What the size rules need of one span.
struct VdSpanShape {
  uint64_t blocksPerDrive = 0; // the span's blocks in each drive
  uint8_t arrayDrives = 0;     // drives of the span's array; 0 when the array is not known
};

// Data and parity blocks of spans[0..spanCount) for a RAID level (the level as getPrl reports
// it). drivesPerSpan is the LD's drives-per-span value. Answers 0, or -1 for a level other than
// 0, 1, 5 and 6 (the sums of the spans before it are kept).
uint32_t vdDataAndParityBlocks(uint8_t prl, uint8_t drivesPerSpan, const VdSpanShape *spans,
                               uint8_t spanCount, uint64_t *data, uint64_t *parity);

// Usable blocks. For RAID 1 written as 0x11 (rawPrl) over three or more drives each span
// counts the drives of its own array when known, else drivesPerSpan.
uint32_t vdUsableBlocks(uint8_t prl, uint8_t rawPrl, uint8_t drivesPerSpan,
                        const VdSpanShape *spans, uint8_t spanCount, uint64_t *usable);

struct VdDateTime {
  uint16_t year = 2000;
  uint8_t month = 1; // 1-12
  uint8_t day = 1;   // 1-31
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
};

// Seconds since 1 January 2000 00:00:00 into a Gregorian date and time (no time zone).
void vdSecondsToDateTime(uint32_t seconds, VdDateTime *out);

// "dd-mm-yyyy" into date (11 bytes) and "hh:mm:ss AM" / "PM" on a 12-hour clock into time
// (12 bytes).
void vdFormatDateTime(const VdDateTime &t, char date[11], char time[12]);
