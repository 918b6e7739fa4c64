// The arithmetic of the RAID levels, one rule per level, for everything that sizes a drive
// group, an array, a free segment or a virtual drive: the data and parity a span holds, the
// share of each drive a virtual drive takes, and the strip size of a strip code. Spanned
// levels (RAID 10, 50, 60, 00) are their primary level on each span.
//
// Levels (primary RAID level codes): RAID 0 stripes, RAID 1 mirrors (over three or more
// drives as RAID 1E: every strip kept twice, so n drives hold n/2 drives' worth, odd n
// included), RAID 5 keeps one drive's worth of parity per span, RAID 6 two.
//
// Header only, with no state, for both wings: the system's RAID model and data objects and the
// library's RAID volumes. The emulated firmware keeps a span rule of its own (emu::spanData) as
// an independent check of this one; tests compare the two.
#pragma once

#include <cstdint>

#include "wire/vki/vx_ld_info.h"

namespace raid_geometry {

// n x b / 2, rounded down, for any n and b without overflowing: the half of a mirrored span.
inline uint64_t halfOf(uint64_t drives, uint64_t blocks) {
  return drives / 2 * blocks + (drives % 2) * (blocks / 2);
}

// true for the primary levels this arithmetic knows: 0, 1, 5 and 6.
inline bool knownLevel(uint8_t prl) {
  return prl == VX_PRL_RAID0 || prl == VX_PRL_RAID1 || prl == VX_PRL_RAID5 ||
         prl == VX_PRL_RAID6;
}

// Drives of a span's parity: RAID 5 one, RAID 6 two, the others none (a mirror's copy is
// half of every drive, not whole drives).
inline uint64_t parityDrives(uint8_t prl) {
  return prl == VX_PRL_RAID5 ? 1 : prl == VX_PRL_RAID6 ? 2 : 0;
}

// Data blocks of one span of `drives` drives with `blocks` blocks on each: RAID 0 n x b,
// RAID 1 n x b / 2, RAID 5 (n - 1) x b, RAID 6 (n - 2) x b, and 0 for a span with no more
// drives than its parity. false (data untouched) for another level.
inline bool spanDataBlocks(uint8_t prl, uint64_t drives, uint64_t blocks, uint64_t *data) {
  if (!knownLevel(prl)) return false;
  if (prl == VX_PRL_RAID1) {
    *data = halfOf(drives, blocks);
  } else {
    const uint64_t parity = parityDrives(prl);
    *data = drives > parity ? (drives - parity) * blocks : 0;
  }
  return true;
}

// Parity (mirror) blocks of that span: RAID 1 n x b / 2, RAID 5 b, RAID 6 2 x b, RAID 0 none.
// false (parity untouched) for another level.
inline bool spanParityBlocks(uint8_t prl, uint64_t drives, uint64_t blocks, uint64_t *parity) {
  if (!knownLevel(prl)) return false;
  *parity = prl == VX_PRL_RAID1 ? halfOf(drives, blocks) : parityDrives(prl) * blocks;
  return true;
}

// The blocks each drive of a span of `drives` drives gives to `data` blocks of a virtual
// drive, the inverse of spanDataBlocks (integer division): RAID 0 data / n, RAID 1
// 2 x data / n, RAID 5 data / (n - 1), RAID 6 data / (n - 2). false for another level and for
// a span without a data drive (nothing to divide by).
inline bool perDriveBlocks(uint8_t prl, uint64_t drives, uint64_t data, uint64_t *perDrive) {
  if (!knownLevel(prl)) return false;
  const uint64_t parity = parityDrives(prl);
  if (drives <= parity) return false;
  const uint64_t divisor = drives - parity;
  if (prl == VX_PRL_RAID1) {
    // 2 x data / n without overflowing 2 x data.
    *perDrive = data / divisor * 2 + (data % divisor) * 2 / divisor;
  } else {
    *perDrive = data / divisor;
  }
  return true;
}

// The redundant blocks the full text report states for a virtual drive of `size` blocks over
// `spans` spans of `drives` drives: for RAID 1 and 1E the size (the mirror's copy), for RAID 5
// and 6 each parity drive's share of the size, both counted once per span as the report has
// always counted them; 0 for RAID 0, another level and a span without a data drive.
inline uint64_t reportedRedundantBlocks(uint8_t prl, uint64_t drives, uint64_t spans,
                                        uint64_t size) {
  if (prl == VX_PRL_RAID1 || prl == VX_PRL_RAID1E) return size * spans;
  uint64_t share = 0;
  if (parityDrives(prl) == 0 || !perDriveBlocks(prl, drives, size, &share)) return 0;
  return share * parityDrives(prl) * spans;
}

// The strip size of a strip code in KB: code c from 1 is 2^(c - 1) KB (code 7 is 64 KB).
// Code 0 is a 512-byte strip, which has no whole KB: 0. Codes past 64 read as 64.
inline uint64_t stripKB(uint8_t code) {
  if (code == 0) return 0;
  const unsigned shift = code - 1u < 63u ? code - 1u : 63u;
  return uint64_t{1} << shift;
}

// The strip code of a strip of `kb` KB (below 2^63), the inverse of stripKB: the times its
// kb x 2 blocks halve before an odd count. True when they halve down to one block, a strip
// size (1 KB code 1, 64 KB code 7); false for any other size, whose code is still that count.
inline bool stripCodeOfKB(uint64_t kb, uint8_t *code) {
  uint64_t blocks = kb * 2;
  uint8_t halvings = 0;
  while (blocks > 1 && blocks % 2 == 0) {
    blocks /= 2;
    ++halvings;
  }
  *code = halvings;
  return blocks == 1;
}

// The blocks of 512 bytes of a strip code, 2^code; 0 for a code past what 64 bits hold.
inline uint64_t stripBlocks(uint8_t code) { return code < 64 ? uint64_t{1} << code : 0; }

// The mask that cuts a block count down to whole strips of the code; for a code past what 64
// bits hold no block is a whole strip (0).
inline uint64_t stripMask(uint8_t code) { return code < 64 ? ~uint64_t{0} << code : 0; }

// The blocks each drive gives to `data` blocks of a mirror laid over several spans of
// `drives` drives in all: 2 x data / drives cut to whole strips of the code, and one strip
// more when the rest passes half a strip. false for no drives.
inline bool mirroredSpansPerDriveBlocks(uint64_t drives, uint64_t data, uint8_t stripCode, uint64_t *perDrive) {
  uint64_t share = 0;
  if (!perDriveBlocks(VX_PRL_RAID1, drives, data, &share)) return false;
  const uint64_t aligned = share & stripMask(stripCode);
  const uint64_t strip = stripBlocks(stripCode);
  *perDrive = share - aligned > strip / 2 ? aligned + strip : aligned;
  return true;
}

} // namespace raid_geometry
