// Where each configured drive of one configuration snapshot sits: its drive-group number, span
// and arm, worked out in one walk of the snapshot and kept with it (RmCfg), so that the drive
// rows do not walk every group once per drive. Made by the drive data (PdDataVki), which owns
// the rules of the walk.
#pragma once

#include <cstdint>
#include <unordered_map>

struct PdPlacement {
  uint8_t group = 0;
  uint8_t span = 0;
  uint8_t arm = 0;
  // 0 once an enhanced RAID 1 over three or more drives was met before the drive: only the
  // group number then describes the drive.
  uint8_t regular = 1;
};

struct PdPlacementIndex {
  // The first place of each device id in the walk.
  std::unordered_map<uint16_t, PdPlacement> found;
  // The status that ended the walk early (0: the walk saw every group); drives past that point
  // answer it.
  uint32_t failure = 0;
  // The regular flag at the end of the whole walk, for drives the walk did not find.
  uint8_t regular = 1;
};
