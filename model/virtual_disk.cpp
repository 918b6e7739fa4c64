#include "model/virtual_disk.h"

#include <new>

RaidElement *VirtualDisk::create(RaidElementData *data, Controller *controller) {
  (void)controller;
  VdData *vd = dynamic_cast<VdData *>(data);
  return vd != nullptr ? new (std::nothrow) VirtualDisk(vd) : nullptr;
}
