// The drive-group numbers of the commands: every command that takes a drive-group number
// (DGs= of the hot-spare command, /cx/dx, the drive-group views and settings, mirror join)
// counts the groups the same way, so that a number names the same group everywhere:
//
//   the snapshot's drive groups, in order, whose array list can be read and whose first
//   array's first virtual drive is not an EPD volume (a first array without a virtual drive,
//   or a group without arrays, counts).
//
//   std::unique_ptr<ArrayList<DiskGroup *>> groups = numberedDiskGroups(manager);
//   DiskGroup *dg2 = groups && 2 < groups->getCount() ? groups->get(2) : nullptr;
#pragma once

#include <memory>

#include "core/list.h"

class DiskGroup;
class RaidManager;

// A new list (the caller's; the groups stay the manager's) of the numbered groups, position =
// number; null without a manager, its group list or memory.
std::unique_ptr<ArrayList<DiskGroup *>> numberedDiskGroups(RaidManager *manager);

// Whether the first virtual drive of the group's first array is an EPD volume; false without
// such a drive. *readable is false when the group's array list cannot be read.
bool firstVdIsEpd(DiskGroup *group, bool *readable);
