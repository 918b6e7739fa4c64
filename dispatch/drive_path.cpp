/*
 * Turns the enclosure and slot values of a command into lookups against a DriveSource.
 * DrivePath::of reads the values once; the walk then offers each slot to the source and writes a
 * row through the root processor for a slot the source neither takes nor notes. The walk holds
 * references to the root processor, the path and the source, so all three must outlive it.
 */
#include "dispatch/drive_path.h"

#include <cstdio>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "dispatch/root_cp.h"

namespace drive_path {

namespace {

constexpr int32_t kAllObjects = TOKEN_OBJ_ALL;  // "all" arrives as the number 704
constexpr int32_t kNotFound = -1;

std::vector<int32_t> valuesOf(const KeyValueList &options, uint16_t key) {
  std::vector<int32_t> values;
  for (int32_t i = 0; i < options.getCount(key); ++i) {
    KeyValue *value = options.getValue(key, static_cast<uint32_t>(i));
    values.push_back(value != nullptr ? value->getIntValue() : 0);
  }
  return values;
}

}  // namespace

DrivePath DrivePath::of(CmdObject *command) {
  const KeyValueList options(*command);
  DrivePath path;
  path.enclosures = valuesOf(options, TOKEN_OBJ_ENCLOSURE);
  path.slots = valuesOf(options, TOKEN_OBJ_SLOT);
  // Only the first value can mean "all": in the list 3, 704 the 704 is walked as a slot, falls
  // outside 0 to 255 and gets a "Drive not found" row.
  path.allSlots = !path.slots.empty() && path.slots[0] == kAllObjects;
  path.allEnclosures = !path.enclosures.empty() && path.enclosures[0] == kAllObjects;
  return path;
}

bool isSlotNumber(int32_t value) { return value >= 0 && value <= 255; }

DrivePathWalk::DrivePathWalk(VWCliRootCp &cp, const DrivePath &path, DriveSource &source)
    : cp_(cp), path_(path), source_(source) {}

void DrivePathWalk::enclosure(uint16_t encl, bool named) {
  if (path_.allSlots) {
    source_.takeAll(encl);
    return;
  }
  for (int32_t slot : path_.slots) {
    if (isSlotNumber(slot) && source_.takeSlot(encl, slot)) continue;
    if (isSlotNumber(slot) && source_.noteAbsent(encl, slot)) {
      noted_ = true;
      continue;
    }
    row(named ? name("/c%d/e%d/s%d", encl, slot) : name("/c%d/s%d", slot), "Drive not found");
  }
}

int32_t DrivePathWalk::direct(const char *allName) {
  enclosure(kNoEnclosure, false);
  // noted_ is not cleared between calls, so a slot noted by an earlier enclosure() also ends here
  // with -1 and without "No drive found!".
  if (noted_) return -1;
  return source_.anyTaken() ? 0 : nothingFound(allName);
}

int32_t DrivePathWalk::nothingFound(const char *allName) {
  if (path_.allSlots && allName != nullptr) row(name(allName), "Drives not found");
  cp_.handleOuput(1, "No drive found!");
  return -1;
}

void DrivePathWalk::row(const std::string &name, const std::string &message) {
  cp_.buildDriveStatusRow(name, message, static_cast<uint32_t>(kNotFound));
}

std::string DrivePathWalk::name(const char *pattern, int32_t a, int32_t b) const {
  char text[128];
  std::snprintf(text, sizeof text, pattern, cp_.getCtrlId(), a, b);
  return text;
}

}  // namespace drive_path
