#include "model/physical_device.h"

#include <new>

RaidElement *PhysicalDevice::create(RaidElementData *data, Controller *controller) {
  (void)controller;
  PdData *pd = dynamic_cast<PdData *>(data);
  return pd != nullptr ? new (std::nothrow) PhysicalDevice(pd) : nullptr;
}
