// RmDataVki: drives and virtual drives of the controller's lists. A drive element is made
// only for a device the controller's drive list names, and kept in the object's own list.
#include <new>

#include "core/status.h"
#include "data/config/cfg_view.h"
#include "data/config/rm_data_vki.h"
#include "data/config/rm_data_vki_support.h"
#include "data/drive/pd_data_vki.h"
#include "data/vd/vd_data_vki.h"
#include "model/encl_slot_id.h"
#include "model/physical_device.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/vki/list_views.h"
#include "wire/vki/vx_pd_info.h"

using rm_data_vki::makeElement;
using rm_data_vki::Trace;

namespace {

// Tells a drive element that could not be had apart from kStatusFailure, which listOf returns when
// the list itself cannot be made or extended.
constexpr uint32_t kDriveNotBuilt = 3;

// A drive list (the caller's) of the elements `keep` accepts; kDriveNotBuilt when an element
// cannot be had.
template <class Keep>
uint32_t listOf(RmDataVki *rm, const PdListView &view, Keep keep,
                ArrayList<PhysicalDevice *> **out) {
  // The list belongs to this function until *out is set at the end; on failure it is deleted and
  // *out stays as it was.
  ArrayList<PhysicalDevice *> *list = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
  if (list == nullptr) return kStatusFailure;
  for (uint32_t i = 0; i < view.count(); ++i) {
    const VX_PD_ADDRESS *e = view.entry(i);
    if (e->scsi_dev_type > 1) continue;
    // getPd runs before keep because the filters read the drive's firmware state. Rejected drives
    // therefore also get an element, which stays in the object's own list.
    PhysicalDevice *pd = rm->getPd(e->device_id);
    if (pd == nullptr) {
      delete list;
      return kDriveNotBuilt;
    }
    if (!keep(*e, pd)) continue;
    const uint16_t before = list->getCount();
    list->add(pd);
    if (list->getCount() == before) {
      delete list;
      return kStatusFailure;
    }
  }
  *out = list;
  return 0;
}

bool shielded(uint16_t state) {
  return state == VX_PD_STATE_UNCONFIGURED_SHIELDED || state == VX_PD_STATE_HOT_SPARE_SHIELDED ||
         state == VX_PD_STATE_CONFIGURED_SHIELDED;
}

} // namespace

// The old list moves to retiredPdLists_ rather than being deleted, so drive pointers handed out
// earlier still point to live elements; it is deleted at once if it cannot be stored there. The
// device-id index is dropped with it, and the next getPd that has to build a drive starts a new
// list.
void RmDataVki::retirePdList() {
  if (pdListPtr_ == nullptr) return;
  const uint16_t before = retiredPdLists_.getCount();
  retiredPdLists_.add(pdListPtr_);
  if (retiredPdLists_.getCount() == before) deletePdList(pdListPtr_);
  pdListPtr_ = nullptr;
  indexedList_ = nullptr;
  byDeviceId_.clear();
}

// Looks among the drives already built, then in the held device list, and builds an element if the
// device is listed there. The element belongs to pdListPtr_, so callers must not delete it.
PhysicalDevice *RmDataVki::getPd(uint16_t deviceId) {
  appLog(AppLogLevel::INFO, "Entering RmDataVki::getPd using deviceId");
  PhysicalDevice *pd = searchPd(deviceId);
  if (pd != nullptr) return pd;
  PdListView view(nullptr, 0);
  // kVxNoDevice is the id createMissingPd gives its placeholder, so it must not be matched to a
  // listed device.
  if (deviceId == kVxNoDevice || heldPdList(&view) != 0) return nullptr;
  const VX_PD_ADDRESS *e = view.findDevice(deviceId);
  if (e == nullptr) {
    appLog(AppLogLevel::INFO, "RmDataVki::getPd: device %u is not listed", deviceId);
    return nullptr;
  }
  if (pdListPtr_ == nullptr) {
    pdListPtr_ = new (std::nothrow) ArrayList<PhysicalDevice *>(32);
    if (pdListPtr_ == nullptr) return nullptr;
  }
  pd = createPd(new (std::nothrow)
                    PdIdVki(e->encl_index, e->slot_number, e->device_id, e->encl_device_id));
  if (pd == nullptr) return nullptr;
  const uint16_t before = pdListPtr_->getCount();
  pdListPtr_->add(pd);
  // An unchanged count means that add did not store the element. It then has no owner, so it is
  // deleted instead of returned.
  if (pdListPtr_->getCount() == before) {
    delete pd;
    return nullptr;
  }
  appLog(AppLogLevel::INFO, "Exiting RmDataVki::getPd using deviceId");
  return pd;
}

// Compares enclosure device id and slot for device types 0 and 1. One drive whose type, enclosure
// or slot cannot be read ends the search with null; getPd then goes on to the device list.
PhysicalDevice *RmDataVki::searchPd(EnclSlotId *slot) {
  appLog(AppLogLevel::INFO, "Entering RmDataVki::searchPd using enclosure slot ID");
  for (uint16_t i = 0; slot != nullptr && pdListPtr_ != nullptr && i < pdListPtr_->getCount();
       ++i) {
    PhysicalDevice *pd = pdListPtr_->get(i);
    uint8_t type = 255, number = 0;
    uint16_t encl = 0;
    if (pd->getDeviceType(&type) != 0 || pd->getEnclDeviceId(&encl) != 0 ||
        pd->getSlotNumber(&number) != 0) {
      return nullptr;
    }
    if (type < 2 && encl == slot->getEnclId() && number == slot->getSlotId()) {
      appLog(AppLogLevel::INFO, "Exiting RmDataVki::searchPd using enclosure slot ID");
      return pd;
    }
  }
  return nullptr;
}

PhysicalDevice *RmDataVki::getPd(EnclSlotId *slot) {
  appLog(AppLogLevel::INFO, "Entering RmDataVki::getPd using enclosure slot ID");
  if (slot == nullptr) return nullptr;
  PhysicalDevice *pd = searchPd(slot);
  if (pd != nullptr) return pd;
  PdListView view(nullptr, 0);
  if (heldPdList(&view) != 0) return nullptr;
  for (uint32_t i = 0; i < view.count(); ++i) {
    const VX_PD_ADDRESS *e = view.entry(i);
    if (e->encl_device_id == slot->getEnclId() && e->slot_number == slot->getSlotId() &&
        e->scsi_dev_type < 2) {
      appLog(AppLogLevel::INFO, "Exiting RmDataVki::getPd using enclosure slot ID");
      // Going through the device id lets the other getPd find an element that already exists, so
      // the slot path does not build a second one for the same device.
      return getPd(e->device_id);
    }
  }
  return nullptr;
}

PhysicalDevice *RmDataVki::createMissingPd() {
  return createPd(new (std::nothrow) PdIdVki(0xFF, 0xFF, kVxNoDevice, kVxNoDevice));
}

uint32_t RmDataVki::getUncfgPdList(ArrayList<PhysicalDevice *> **list) {
  Trace t("getUncfgPdList");
  if (list == nullptr || vkiData_ == nullptr) return kStatusFailure;
  PdListView view(nullptr, 0);
  uint32_t status = heldPdList(&view);
  if (status != 0) return status;
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  status = vkiData_->getVxCfgData(&raw, 0, &length);
  if (status != 0) return status;
  CfgView config(raw, length);
  auto unconfigured = [&config](const VX_PD_ADDRESS &e, PhysicalDevice *pd) {
    uint16_t state = 0;
    // A drive is kept when no array holds it and its state is readable, not a system drive's and
    // not shielded. An unreadable state leaves the drive out rather than failing the call.
    return !config.deviceInAnyArray(e.device_id) && pd->getFwState(&state) == 0 &&
           state != VX_PD_STATE_SYSTEM && !shielded(state);
  };
  return t.exit(listOf(this, view, unconfigured, list));
}

// The controller's system list picks the candidates and the firmware state confirms them. Elements
// still come from getPd, so a device that it cannot find or build ends the call with
// kDriveNotBuilt.
uint32_t RmDataVki::getSystemPdList(ArrayList<PhysicalDevice *> **list) {
  Trace t("getSystemPdList");
  if (list == nullptr || vkiData_ == nullptr) return kStatusFailure;
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  const uint32_t status = vkiData_->getVxSystemPdList(&raw, &length);
  if (status != 0) return status;
  auto system = [](const VX_PD_ADDRESS &, PhysicalDevice *pd) {
    uint16_t state = 0;
    return pd->getFwState(&state) == 0 && state == VX_PD_STATE_SYSTEM;
  };
  return t.exit(listOf(this, PdListView(raw, length), system, list));
}

// Fills in a missing sequence number, where 0xFFFF means not yet known; no drive is built and the
// second parameter is ignored. An id that already has a number, or a target that is not on the
// list, returns 0 with the id unchanged.
uint32_t RmDataVki::getVd(VdId *id, VirtualDisk *, uint8_t flag) {
  Trace t("getVd");
  if (flag == 0 || id == nullptr || id->getTargetId() > 254 || vkiData_ == nullptr) {
    return kStatusFailure;
  }
  VdIdVki *vki = dynamic_cast<VdIdVki *>(id);
  if (vki == nullptr || vki->getSeqNum() != 0xFFFF) return t.exit(0);
  VX_LD_LIST *list = nullptr;
  const uint32_t status = vkiData_->getVxLdList(&list);
  if (status != 0) return status;
  const VX_LD_LIST_ENTRY *e = LdListView(list, sizeof *list).findTarget(id->getTargetId());
  if (e != nullptr) vki->setSeqNum(e->ld_ref.seq_num);
  return t.exit(0);
}

// Unlike the overload above, a target that is not listed is a failure here. *vd is written once
// the drive has been made.
uint32_t RmDataVki::getVd(VdId *id, VirtualDisk **vd) {
  Trace t("getVd");
  if (id == nullptr || vd == nullptr || id->getTargetId() == 255 || vkiData_ == nullptr) {
    return kStatusFailure;
  }
  VX_LD_LIST *list = nullptr;
  uint32_t status = vkiData_->getVxLdList(&list);
  if (status != 0) return status;
  const VX_LD_LIST_ENTRY *e = LdListView(list, sizeof *list).findTarget(id->getTargetId());
  if (e == nullptr) return kStatusFailure;
  VdIdVki *vki = dynamic_cast<VdIdVki *>(id);
  if (vki != nullptr && vki->getSeqNum() == 0xFFFF) vki->setSeqNum(e->ld_ref.seq_num);
  // The new drive gets an id object of its own, separate from the one the caller passed in.
  VdIdVki *own = new (std::nothrow) VdIdVki(0, e->ld_ref.target_id, e->ld_ref.seq_num);
  if (own == nullptr) return kStatusFailure;
  VirtualDisk *made = nullptr;
  status = createVd(own, nullptr, &made);
  if (status != 0) return status;
  *vd = made;
  return t.exit(0);
}

uint32_t RmDataVki::getEmptyVd(VirtualDisk **vd, uint8_t prl, uint8_t strip,
                               uint8_t currentCache, uint8_t defaultCache, uint8_t encryption) {
  Trace t("getEmptyVd");
  if (vd == nullptr) return kStatusFailure;
  // Both getVd overloads refuse target 255 and read 0xFFFF as no sequence number yet, so an empty
  // drive cannot be looked up by this id.
  VdIdVki *id = new (std::nothrow) VdIdVki(0, 255, 0xFFFF);
  if (id == nullptr) return kStatusFailure;
  VdDataVki *data = new (std::nothrow)
      VdDataVki(getController(), id, prl, strip, currentCache, defaultCache, encryption, 0);
  if (data == nullptr) {
    delete id;
    return kStatusFailure;
  }
  VirtualDisk *made = makeElement<VirtualDisk>(RAID_ELEMENT_VD, data, getController());
  if (made == nullptr) return kStatusFailure;
  *vd = made;
  return t.exit(0);
}

namespace {

// By target id; equal ids compare equal, so the order is a strict weak one.
int vdSortFunc(const void *a, const void *b) {
  VirtualDisk *first = *static_cast<VirtualDisk *const *>(a);
  VirtualDisk *second = *static_cast<VirtualDisk *const *>(b);
  const VdId *x = first != nullptr ? dynamic_cast<const VdId *>(first->getId()) : nullptr;
  const VdId *y = second != nullptr ? dynamic_cast<const VdId *>(second->getId()) : nullptr;
  // 0x10000 lies above every 16-bit id, so null drives and ids of another type sort last: 5
  // against null compares 5 with 65536 and gives -1.
  const uint32_t tx = x != nullptr ? x->getValue() : 0x10000u;
  const uint32_t ty = y != nullptr ? y->getValue() : 0x10000u;
  return tx < ty ? -1 : (tx > ty ? 1 : 0);
}

} // namespace

uint32_t RmDataVki::sortVdList(ArrayList<VirtualDisk *> *list) {
  Trace t("sortVdList");
  if (list == nullptr) return kStatusFailure;
  list->sort(&vdSortFunc);
  return t.exit(0);
}
