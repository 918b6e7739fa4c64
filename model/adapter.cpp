/*
 * Creates the controller facade and works out the answers that need more than one call to the data
 * object. The two boot lookups share a pattern: ask the data object for the boot id, fetch the
 * RAID manager of the same controller, then search its list for the element with that id. The
 * element handed out is the list's own pointer, not a copy. The SSD-cache check needs no manager
 * and compares two sizes from the data object.
 */
#include "model/adapter.h"

#include <memory>
#include <new>

#include "core/status.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"

namespace {
} // namespace

// Null comes back for null data, for data of another type and when memory runs out, as the nothrow
// form of new does not throw. In those cases data is left as it was.
RaidElement *Adapter::create(RaidElementData *data, Controller *) {
  AdapterData *adapter = dynamic_cast<AdapterData *>(data);
  return adapter != nullptr ? new (std::nothrow) Adapter(adapter) : nullptr;
}

uint32_t Adapter::getBootPd(PhysicalDevice **pd) {
  uint16_t bootId = 0;
  const uint32_t status = data_->getBootPdDevId(&bootId);
  if (status != 0) return status;
  // 0xFFFF means that no boot drive is set. The test stands before the manager lookup, so a
  // controller without a boot drive answers 0 even when no manager can be had.
  if (bootId == 0xFFFF) return 0;
  RaidManager *manager = RaidManager::getInstance(getController());
  ArrayList<PhysicalDevice *> *drives = nullptr;
  // The order of the tests matters: the list is requested only from a manager that exists, and a
  // successful request that leaves the list null still counts as a failure.
  if (manager == nullptr || manager->getPdList(&drives) != 0 || drives == nullptr) {
    return kStatusFailure;
  }
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    // Declared inside the loop so that an id read from one drive cannot carry over to the next.
    uint16_t id = 0;
    // A drive whose id cannot be read is never taken for the boot drive.
    if (drives->get(i) != nullptr && drives->get(i)->getDeviceId(&id) == 0 && id == bootId) {
      if (pd != nullptr) *pd = drives->get(i);
      return 0;
    }
  }
  return 0;
}

uint32_t Adapter::getBootVd(VirtualDisk **vd) {
  VdId *raw = nullptr;
  const uint32_t status = data_->getBootVdId(&raw);
  // Takes ownership before the status is looked at, so the id is freed on every way out, including
  // the early returns below.
  std::unique_ptr<VdId> bootId(raw);
  if (status != 0) return status;
  if (bootId == nullptr) return 0;
  RaidManager *manager = RaidManager::getInstance(getController());
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager == nullptr || manager->getVdList(&vds) != 0 || vds == nullptr) return kStatusFailure;
  for (uint16_t i = 0; i < vds->getCount(); ++i) {
    RaidOwnedObject *id = vds->get(i) != nullptr ? vds->get(i)->getId() : nullptr;
    // Stricter than the drive search, which skips an entry it cannot identify: a null entry or one
    // without an id ends this search with a failure, unless an earlier entry has already matched.
    if (id == nullptr) return kStatusFailure;
    if (bootId->isEqual(id)) {
      if (vd != nullptr) *vd = vds->get(i);
      return 0;
    }
  }
  return 0;
}

uint32_t Adapter::getSSCSizeStatus(uint8_t *available, uint8_t *limitReached) {
  uint8_t room = 0, full = 0;
  uint16_t maximum = 0, current = 0;  // both stay 0 when the information cannot be read
  data_->getMaxConfigurableSSCSize(&maximum);
  data_->getCurrentSSCSize(&current);
  // A maximum of 0 covers both an unreadable limit and a limit of 0, and leaves both answers at 0.
  // With a maximum of 512 and a current size of 200, room becomes 1 and full stays 0.
  if (maximum != 0 && current <= maximum) {
    room = 1;
    full = current >= maximum ? 1 : 0;
  }
  // Either output may be null when the caller wants only the other answer.
  if (available != nullptr) *available = room;
  if (limitReached != nullptr) *limitReached = full;
  return 0;
}
