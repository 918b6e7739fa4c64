#pragma once

// Size texts and typed sizes: sizes in KB in 1024 steps with three fraction digits cut off
// ("1.500 MB", "1023.999 MB"), drive capacities as printed on the drive ("146.00 GB"), and
// sizes typed as "1.5" MB/GB/TB turned into 512-byte blocks.
//
// Every text function writes at most size - 1 characters and a terminating zero; the array
// forms take the size from the array. The longest texts: 11 characters for sizeKBToString,
// 12 for sizeKBToStringIEC, 10 for uintToString.

#include <cstddef>
#include <cstdint>
#include <string>

int32_t sizeKBToString(uint64_t sizeKB, char *buffer, size_t size);
int32_t sizeKBToStringIEC(uint64_t sizeKB, char *buffer, size_t size);
// blockSize 0 (unknown) counts as 512 bytes.
int32_t capacityToString(uint64_t blocks, char *buffer, size_t size, int32_t blockSize);
int32_t uintToString(uint32_t value, char *buffer, size_t size);

template <size_t N>
int32_t sizeKBToString(uint64_t sizeKB, char (&buffer)[N]) {
  return sizeKBToString(sizeKB, buffer, N);
}
template <size_t N>
int32_t sizeKBToStringIEC(uint64_t sizeKB, char (&buffer)[N]) {
  return sizeKBToStringIEC(sizeKB, buffer, N);
}
template <size_t N>
int32_t capacityToString(uint64_t blocks, char (&buffer)[N], int32_t blockSize) {
  return capacityToString(blocks, buffer, N, blockSize);
}
template <size_t N>
int32_t uintToString(uint32_t value, char (&buffer)[N]) {
  return uintToString(value, buffer, N);
}

// KB of `blocks` blocks of blockSize bytes (0 means 512). Exact for every block size, so that
// a 520-byte or 4160-byte drive shows its true capacity.
inline uint64_t blocksToKB(uint64_t blocks, uint32_t blockSize) {
  if (blockSize == 0 || blockSize == 512) {
    return blocks >> 1;
  }
  return blocks / 1024 * blockSize + blocks % 1024 * blockSize / 1024;
}

// The size text of a KB value in 1024 steps: decimal units, or IEC ones ("GiB"), as the
// drive, virtual-drive and topology rows print it.
inline std::string kbText(uint64_t sizeKB, bool iec) {
  char text[24] = {};
  if (iec) {
    sizeKBToStringIEC(sizeKB, text);
  } else {
    sizeKBToString(sizeKB, text);
  }
  return text;
}

// Reads "10", "1.5", "1.25", "1.125": the whole part and the fraction in thousandths (one
// fraction digit counts tenths, two hundredths, three or more thousandths, digits after
// the third cut off). A negative whole part reads as 0.
int32_t parseDecimalThousandths(const char *text, uint64_t *whole, uint32_t *thousandths);

enum : uint16_t { SIZE_UNIT_MB = 0, SIZE_UNIT_GB = 1, SIZE_UNIT_TB = 2 };

// 512-byte blocks of whole.thousandths units (1 MB = 2048 blocks); the fraction counts only
// when fractionFlag is 1. Any other unit leaves blocks untouched.
int32_t convertSizeToBlocks(uint16_t unit, uint64_t whole, uint32_t thousandths,
                            uint8_t fractionFlag, uint64_t *blocks);

int32_t strLength(const char *text);
