/*
 * Filters the manager's groups through firstVdIsEpd, which tells both whether a group's array list
 * can be read and whether it opens with an EPD volume; only readable groups that do not are
 * numbered.
 */
#include "model/dg_numbering.h"

#include <new>

#include "model/array.h"
#include "model/disk_group.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"

bool firstVdIsEpd(DiskGroup *group, bool *readable) {
  ArrayList<Array *> *arrays = nullptr;
  *readable = group != nullptr && group->getArrayList(&arrays) == 0 && arrays != nullptr;
  if (!*readable || arrays->getCount() == 0 || arrays->get(0) == nullptr) return false;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (arrays->get(0)->getVdList(&vds) != 0 || vds == nullptr || vds->getCount() == 0) return false;
  return vds->get(0) != nullptr && vds->get(0)->isVolumeEPD();
}

std::unique_ptr<ArrayList<DiskGroup *>> numberedDiskGroups(RaidManager *manager) {
  ArrayList<DiskGroup *> *groups = nullptr;
  if (manager == nullptr || manager->getDgList(&groups) != 0 || groups == nullptr) return nullptr;
  std::unique_ptr<ArrayList<DiskGroup *>> numbered(new (std::nothrow) ArrayList<DiskGroup *>(4));
  if (!numbered) return nullptr;
  for (uint16_t i = 0; i < groups->getCount(); ++i) {
    bool readable = false;
    const bool epd = firstVdIsEpd(groups->get(i), &readable);
    // Skipped groups leave no gap: with groups A, B and C and an EPD volume first in B, A is
    // number 0 and C is number 1.
    if (readable && !epd) numbered->add(groups->get(i));
  }
  return numbered;
}
