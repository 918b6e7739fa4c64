/*
 * Formats sizes as text and turns typed sizes into 512-byte blocks. The two KB forms share one
 * formatter and differ just in their unit table; drive capacities follow a rule of their own with
 * decimal steps. The whole part and thousandths that the parser reads are what the block
 * conversion takes. Results leave through the caller's pointers, and apart from the plain length
 * function the return value is 0 even when nothing was written.
 */
#include "core/size_format.h"

#include <cstdio>
#include <cstring>

#include "core/number_text.h"

namespace {

const char *const kUnits[8] = {"KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
const char *const kUnitsIEC[8] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "ZiB", "YiB"};

int32_t formatSizeKB(uint64_t size, char *buffer, size_t bufferSize, const char *const *units) {
  if (buffer == nullptr || bufferSize == 0) return 0;
  if (size < 1024) {
    snprintf(buffer, bufferSize, "%llu %s", static_cast<unsigned long long>(size), units[0]);
    return 0;
  }
  // The loop stops with v between 1024 and 1048575, so v >> 10 is the whole part in units[n] and
  // the low ten bits are the fraction. The largest 64-bit size stops at n = 6, inside the table.
  uint64_t v = size;
  int n = 0;
  for (;;) {
    ++n;
    if ((v >> 10) < 1024) break;
    v >>= 10;
  }
  uint32_t f = static_cast<uint32_t>(v & 1023);
  char digits[4];
  for (int i = 0; i < 3; ++i) {
    // Long division, one digit a turn: 1536 KB leaves f = 512, which gives 5, 0, 0 and "1.500 MB".
    f *= 10;
    digits[i] = static_cast<char>('0' + f / 1024);
    f %= 1024;
  }
  digits[3] = '\0';
  snprintf(buffer, bufferSize, "%llu.%s %s", static_cast<unsigned long long>(v >> 10), digits,
           units[n]);
  return 0;
}

const uint64_t kBaseBytes = 50020540416ull;  // the 50 GB of the capacity formula
const uint64_t kGbBytes = 1000194048ull;     // each further GB
const uint64_t kDecimalAbove = 15628053168ull;

}  // namespace

int32_t sizeKBToString(uint64_t sizeKB, char *buffer, size_t size) {
  return formatSizeKB(sizeKB, buffer, size, kUnits);
}

int32_t sizeKBToStringIEC(uint64_t sizeKB, char *buffer, size_t size) {
  return formatSizeKB(sizeKB, buffer, size, kUnitsIEC);
}

int32_t capacityToString(uint64_t blocks, char *buffer, size_t size, int32_t blockSize) {
  if (buffer == nullptr || size == 0) return 0;
  // A negative size counts as 512 too, so the divisions by bs never meet a zero.
  const uint64_t bs = blockSize > 0 ? static_cast<uint64_t>(blockSize) : 512;
  uint64_t gb;
  // Fixed labels for exact block counts: with 512-byte blocks the formula would turn 143374738
  // into 73 and 585937500 into 299.
  switch (blocks) {
    case 71132960ull: gb = 36; break;
    case 143374738ull: gb = 72; break;
    case 286749488ull: gb = 146; break;
    case 585937500ull: gb = 300; break;
    case 0: gb = 0; break;
    default:
      // The formula holds from 50 GB up to 8 TB; beyond, and below its base where it would
      // wrap around, decimal units tell the capacity.
      if (blocks > kDecimalAbove || blocks < kBaseBytes / bs || kGbBytes / bs == 0)
        gb = blocks * bs / 1000000000ull;
      else
        gb = (blocks - kBaseBytes / bs) / (kGbBytes / bs) + 50;
  }
  // Starts at the GB entry: 15628053168 blocks of 512 bytes give 7950 + 50 = 8000, printed as
  // "8.00 TB".
  int unit = 2;
  float value = static_cast<float>(gb);
  while (value >= 1000.0f && unit < 7) {
    value /= 1000.0f;
    ++unit;
  }
  snprintf(buffer, size, "%.2f %s", static_cast<double>(value), kUnits[unit]);
  return 0;
}

int32_t parseDecimalThousandths(const char *text, uint64_t *whole, uint32_t *thousandths) {
  if (text == nullptr) text = "";
  int32_t w = parseLeadingInt(text);
  if (whole != nullptr) *whole = w > 0 ? static_cast<uint64_t>(w) : 0;
  if (thousandths != nullptr) *thousandths = 0;
  const char *dot = strchr(text, '.');
  if (dot == nullptr || thousandths == nullptr) return 0;
  const char *fraction = dot + 1;
  size_t k = strlen(fraction);
  char firstThree[4] = {0};
  if (k > 3) {
    memcpy(firstThree, fraction, 3);
    fraction = firstThree;
    k = 3;
  }
  int32_t f = parseLeadingInt(fraction);
  if (f <= 0) return 0;
  uint32_t value = static_cast<uint32_t>(f);
  // The digit count sets the scale, so a leading zero keeps its weight: "1.05" gives 5 * 10 = 50.
  if (k == 1) value *= 100;
  else if (k == 2) value *= 10;
  *thousandths = value;
  return 0;
}

int32_t convertSizeToBlocks(uint16_t unit, uint64_t whole, uint32_t thousandths,
                            uint8_t fractionFlag, uint64_t *blocks) {
  unsigned shift;
  switch (unit) {
    case SIZE_UNIT_MB: shift = 11; break;
    case SIZE_UNIT_GB: shift = 21; break;
    case SIZE_UNIT_TB: shift = 31; break;
    default: return 0;
  }
  if (blocks == nullptr) return 0;
  uint64_t result = whole << shift;
  // Shifted before dividing, to keep the fraction: 1.5 GB is 2097152 + 1048576 = 3145728 blocks.
  if (fractionFlag == 1) result += (static_cast<uint64_t>(thousandths) << shift) / 1000;
  *blocks = result;
  return 0;
}

int32_t uintToString(uint32_t value, char *buffer, size_t size) {
  if (buffer != nullptr && size > 0) snprintf(buffer, size, "%u", value);
  return 0;
}

int32_t strLength(const char *text) {
  return text == nullptr ? 0 : static_cast<int32_t>(strlen(text));
}
