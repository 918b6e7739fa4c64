// What the drive, virtual-drive and topology rows share: sizes in KB from blocks and size
// texts. (Statuses cut to a byte: statusByte, core/status.h.)
#pragma once

#include <cstdint>
#include <string>

#include "core/size_format.h"
#include "core/status.h"

// KB of `blocks` blocks of blockSize bytes (0 means 512). Exact for every block size, so that
// a 520-byte or 4160-byte drive shows its true capacity.
inline uint64_t blocksToKB(uint64_t blocks, uint32_t blockSize) {
  if (blockSize == 0 || blockSize == 512) {
    return blocks >> 1;
  }
  return blocks / 1024 * blockSize + blocks % 1024 * blockSize / 1024;
}

// The size text of a KB value in 1024 steps: decimal units, or IEC ones ("GiB").
inline std::string kbText(uint64_t sizeKB, bool iec) {
  char text[24] = {};
  if (iec) {
    sizeKBToStringIEC(sizeKB, text);
  } else {
    sizeKBToString(sizeKB, text);
  }
  return text;
}
