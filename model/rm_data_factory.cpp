/*
 * Finds the configuration-data object for a controller by offering the controller to each creator
 * in a process-wide list until one accepts it. A separate one-time step gives the shared element
 * factory one static create function per element kind.
 */
#include "model/rm_data_factory.h"

#include "model/adapter.h"
#include "model/array.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_element_factory.h"
#include "model/span.h"
#include "model/spare.h"
#include "model/virtual_disk.h"

// The static is built on the first call, so a file-scope registration in another source file can
// add its creator whatever order static objects are initialised in.
RmDataFactory *RmDataFactory::getInstance() {
  static RmDataFactory factory;
  return &factory;
}

void RmDataFactory::registerCreator(const RmDataCreator &creator) { creators_.add(creator); }

RmData *RmDataFactory::create(Controller *controller) {
  for (uint16_t i = 0; i < creators_.getCount(); ++i) {
    RmData *data = creators_.get(i)(controller);
    if (data != nullptr) {
      return data;
    }
  }
  return nullptr;
}

RmDataRegistration::RmDataRegistration(RmData *(*create)(Controller *controller)) {
  // The null pointer is never followed; its type tells makeFunctor which functor to build around
  // the plain function.
  RmDataFactory::getInstance()->registerCreator(
      makeFunctor(static_cast<RmDataCreator *>(nullptr), create));
}

namespace {

void registerElement(RaidElementFactory *elements, uint8_t kind,
                     RaidElement *(*create)(RaidElementData *, Controller *)) {
  elements->registerCreator(kind, makeFunctor(static_cast<RaidElementCreator *>(nullptr), create));
}

} // namespace

void registerModelFactories() {
  static bool done = false;
  if (done) {
    return;
  }
  // Set before registering, so a repeated call returns at once and no kind is registered twice.
  done = true;
  RaidElementFactory *elements = RaidElementFactory::getInstance();
  if (elements == nullptr) {
    return;
  }
  registerElement(elements, RAID_ELEMENT_ADAPTER, &Adapter::create);
  registerElement(elements, RAID_ELEMENT_PD, &PhysicalDevice::create);
  registerElement(elements, RAID_ELEMENT_VD, &VirtualDisk::create);
  registerElement(elements, RAID_ELEMENT_ARRAY, &ArrayHmg::create);
  registerElement(elements, RAID_ELEMENT_DISK_GROUP, &DiskGroup::create);
  registerElement(elements, RAID_ELEMENT_SPARE, &Spare::create);
  registerElement(elements, RAID_ELEMENT_SPAN, &Span::create);
}
