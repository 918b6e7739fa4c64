// PdDataVki: where a drive sits in the configuration (drive group, span and arm, the virtual
// drive over it, the groups it is a dedicated spare for) and its copyback partner, from the
// RAID manager's snapshot and the configuration's spare records.
#include <memory>
#include <new>

#include "core/app_log.h"
#include "core/status.h"
#include "data/config/cfg_view.h"
#include "data/config/vki_data.h"
#include "data/drive/pd_data_vki.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/disk_group.h"
#include "model/pd_id.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/rm_cfg.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/vki/vx_ld_info.h"

namespace {

// Answers placement questions by walking the RAID manager's lists from disk groups to arrays to
// drives and comparing device ids. The group, span and arm of the drives come from one shared
// walk, whose index is kept with the manager's snapshot so that later lookups need no second walk.
// The virtual drive lookup walks the lists afresh and stops at its first hit. Dedicated spares are
// matched through the array references in the raw configuration's spare records, and the copyback
// partner comes from the drive's own info record. Group numbers are not plain list positions,
// because groups with EPD drives or volumes do not advance the count.
constexpr uint32_t kNotFound = 255;

bool sameDrive(PhysicalDevice *pd, uint16_t deviceId) {
  if (pd == nullptr) return false;
  // An id of type PdIdVki answers from memory; other ids need the getDeviceId query, and a drive
  // whose query fails matches nothing.
  if (const PdIdVki *id = dynamic_cast<const PdIdVki *>(pd->getId())) {
    return id->getDeviceId() == deviceId;
  }
  uint16_t other = 0;
  return pd->getDeviceId(&other) == 0 && other == deviceId;
}

bool isEpd(PhysicalDevice *pd) {
  uint32_t epd = 0;
  // A failed query counts as "not EPD", so the drive is placed like a regular one.
  return pd != nullptr && pd->isPdEpd(&epd) == 0 && epd != 0;
}

// The first virtual drive of an array; null when it has none.
VirtualDisk *firstVd(Array *array) {
  ArrayList<VirtualDisk *> *vds = nullptr;
  return array->getVdList(&vds) == 0 && vds->getCount() > 0 ? vds->get(0) : nullptr;
}

} // namespace

namespace {

// The device id a drive of an array answers to: its id's (no firmware request), else its
// data's; false for an absent drive or one whose id cannot be read.
bool deviceIdOf(PhysicalDevice *pd, uint16_t *deviceId) {
  if (pd == nullptr) return false;
  if (const PdIdVki *id = dynamic_cast<const PdIdVki *>(pd->getId())) {
    *deviceId = id->getDeviceId();
    return true;
  }
  return pd->getDeviceId(deviceId) == 0;
}

// One walk of the drive groups in list order, placing every drive it meets the way a drive's
// own search would find it: the group number counts the groups without EPD drives passed so
// far, an EPD drive ends its array's scan, and the regular flag falls at the first enhanced
// RAID 1 over three or more drives. The first failing query ends the walk.
void placeDrives(RaidManager *manager, ArrayList<DiskGroup *> *groups, uint8_t r1e,
                 PdPlacementIndex *index) {
  uint8_t regular = 1;
  // With three groups of which the second holds an EPD drive, the first is numbered 0 and the
  // third 1, because the second does not advance the count.
  uint16_t counted = 0;  // groups without EPD drives passed so far
  for (uint16_t g = 0; g < groups->getCount(); ++g) {
    ArrayList<Array *> *arrays = nullptr;
    if (groups->get(g) == nullptr) {
      index->failure = kNotFound;
      return;
    }
    uint32_t status = groups->get(g)->getArrayList(&arrays);
    if (status != 0) {
      index->failure = status;
      return;
    }
    bool epdGroup = false;
    for (uint16_t a = 0; a < arrays->getCount(); ++a) {
      Array *array = arrays->get(a);
      if (array == nullptr) {
        index->failure = kNotFound;
        return;
      }
      ArrayList<VirtualDisk *> *vds = nullptr;
      // An array whose virtual drive list cannot be read skips the RAID 1 test but still has its
      // drives placed, whereas a null first virtual drive ends the walk.
      if (array->getVdList(&vds) == 0) {
        VirtualDisk *vd = vds->get(0);
        if (vd == nullptr) {
          index->failure = kNotFound;
          return;
        }
        uint8_t prl = 0xFF;
        vd->getPrl(&prl);
        const VdId *id = dynamic_cast<const VdId *>(vd->getId());
        std::unique_ptr<ArrayList<PhysicalDevice *>> members(
            new (std::nothrow) ArrayList<PhysicalDevice *>(32));
        if (members == nullptr) {
          index->failure = kNotFound;
          return;
        }
        if (id != nullptr) manager->getPdListInLd(members.get(), id->getTargetId());
        // This runs before the array's own drives are placed, so they get the lowered flag too.
        // Nothing raises it again: after a RAID 1 over three drives, the drives placed from there
        // on, in later groups as well, carry regular 0.
        if (r1e != 0 && members->getCount() >= 3 && prl == VX_PRL_RAID1) regular = 0;
      }
      ArrayList<PhysicalDevice *> *drives = nullptr;
      status = array->getPdList(&drives);
      if (status != 0) {
        index->failure = status;
        return;
      }
      for (uint16_t d = 0; d < drives->getCount(); ++d) {
        if (isEpd(drives->get(d))) {
          epdGroup = true;
          break;
        }
        uint16_t deviceId = 0;
        // A drive without a readable id is left out, but d still advances, so the arms of the
        // drives behind it do not shift.
        if (!deviceIdOf(drives->get(d), &deviceId)) continue;
        PdPlacement place;
        place.group = static_cast<uint8_t>(counted);
        place.span = static_cast<uint8_t>(a);
        place.arm = static_cast<uint8_t>(d);
        place.regular = regular;
        // emplace does not overwrite, so a device id met twice keeps the place found first.
        index->found.emplace(deviceId, place);
      }
    }
    if (!epdGroup) ++counted;
  }
  // The final flag serves drives that were not found. It is reached when the walk ran to its end;
  // after a failure such drives get the failure status instead.
  index->regular = regular;
}

} // namespace

// Looks the drive up in the placement index and returns 0 when it has a place, kNotFound when it
// has none, or the status that ended the walk. Each output pointer may be null.
uint32_t PdDataVki::getPdConfigInfo(uint8_t *dg, uint8_t *span, uint8_t *arm, uint8_t *regular) {
  Adapter *adapter = nullptr;
  if (getAdapter(&adapter) != 0) return kNotFound;
  RaidManager *manager = RaidManager::getInstance(getController());
  uint8_t r1e = 0;
  // If the capability cannot be read, the controller is treated as not supporting it, and the
  // regular flag then stays 1.
  if (adapter->isEnhancedRaid1Esupported(&r1e) != 0) r1e = 0;
  ArrayList<DiskGroup *> *groups = nullptr;
  uint32_t status = manager->getDgList(&groups);
  if (status != 0) return status;
  const uint16_t self = loggedId();
  if (groups->getCount() == 0) {
    if (dg != nullptr) *dg = 0;
    if (span != nullptr) *span = 0;
    if (arm != nullptr) *arm = 0;
    if (regular != nullptr) *regular = 1;
    return kNotFound;
  }
  // The places of every drive, worked out once per snapshot and kept with it.
  RmCfg *snapshot = nullptr;
  PdPlacementIndex local;
  const PdPlacementIndex *index = nullptr;
  // The index may be kept with the snapshot just when the list being walked is the snapshot's own.
  // Otherwise it could describe other groups, so it is built in the local object for this call.
  if (manager->getRmCfg(&snapshot) == 0 && snapshot != nullptr &&
      snapshot->getDgList() == groups) {
    index = snapshot->getPlacementIndex();
    if (index == nullptr) {
      std::unique_ptr<PdPlacementIndex> made(new (std::nothrow) PdPlacementIndex());
      if (made != nullptr) {
        // A walk that ended early is kept too, with its failure code, so later calls on the same
        // snapshot get the same answer without a new walk.
        placeDrives(manager, groups, r1e, made.get());
        snapshot->setPlacementIndex(std::move(made));
        index = snapshot->getPlacementIndex();
      }
    }
  }
  // Reached when there is no matching snapshot or when memory for a kept index ran out.
  if (index == nullptr) {
    placeDrives(manager, groups, r1e, &local);
    index = &local;
  }
  const auto found = index->found.find(self);
  // Drives placed before the walk failed are still answered; the failure concerns the others.
  if (found == index->found.end() && index->failure != 0) return index->failure;
  PdPlacement place;  // not found: group, span and arm 0
  place.regular = index->regular;
  if (found != index->found.end()) place = found->second;
  if (dg != nullptr) *dg = place.group;
  // With regular 0 the caller's span and arm stay untouched, so callers should set them before the
  // call.
  if (place.regular != 0) {
    if (span != nullptr) *span = place.span;
    if (arm != nullptr) *arm = place.arm;
  }
  if (regular != nullptr) *regular = place.regular;
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::getPdConfigInfo) DG=%d span=%d arm=%d", self, place.group,
         place.span, place.arm);
  return found != index->found.end() ? 0 : kNotFound;
}

// Fills out with the numbers of the drive groups this drive is a dedicated spare for. A drive
// without a spare record yields status 0 and adds nothing.
uint8_t PdDataVki::getDedicatedDGList(ArrayList<uint8_t> *out) {
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getDedicatedDGList) ", loggedId());
  VkiData *data = VkiData::getInstance(getController());
  RaidManager *manager = RaidManager::getInstance(getController());
  if (out == nullptr || data == nullptr || manager == nullptr) return kStatusByteFailure;
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  uint32_t status = data->getVxCfgData(&raw, 0, &length);
  if (status != 0) return statusByte(status);
  ArrayList<DiskGroup *> *groups = nullptr;
  status = manager->getDgList(&groups);
  if (status != 0) return statusByte(status);
  const uint16_t self = loggedId();
  CfgView config(raw, length);
  const VX_SPARE *record = nullptr;
  for (uint16_t i = 0; record == nullptr && i < config.spareCount(); ++i) {
    // The first record with this device id is used, and the loop condition stops the search there.
    if (config.spare(i)->device_id == self) record = config.spare(i);
  }
  if (record == nullptr) return 0;
  uint8_t number = 0;  // candidates: groups whose first virtual drive is no EPD volume
  for (uint16_t g = 0; g < groups->getCount(); ++g) {
    ArrayList<Array *> *arrays = nullptr;
    // Groups that are skipped here, or as EPD volumes just below, take no number, which keeps the
    // numbers in step with the groups that can be reported.
    if (groups->get(g) == nullptr || groups->get(g)->getArrayList(&arrays) != 0) continue;
    VirtualDisk *vd = arrays->get(0) != nullptr ? firstVd(arrays->get(0)) : nullptr;
    if (vd != nullptr && vd->isVolumeEPD()) continue;
    // A group counts as served when it has arrays and the record lists the reference of each. With
    // references 1 and 2 in the record, a group over arrays 1 and 2 is served, one over 2 and 3 is
    // not.
    bool served = arrays->getCount() > 0;
    for (uint16_t a = 0; served && a < arrays->getCount(); ++a) {
      uint16_t ref = 0;
      served = arrays->get(a) != nullptr && arrays->get(a)->getArrayRef(&ref) == 0;
      bool listed = false;
      for (uint8_t k = 0; served && !listed && k < CfgView::spareArrayCount(*record); ++k) {
        listed = record->array_ref[k] == ref;
      }
      served = served && listed;
    }
    appLog(AppLogLevel::EVERYTHING,
           "Drive deviceID=%d (PdDataVki::getDedicatedDGList) found=%d in dg=%d", self,
           served ? 1 : 0, number);
    if (served) out->add(number);
    ++number;
  }
  return 0;
}

// Finds the array that holds this drive and hands out the first virtual drive of that array. On
// failure *vd is left as it was.
uint32_t PdDataVki::getPdVd(VirtualDisk **vd) {
  Adapter *adapter = nullptr;
  if (vd == nullptr || getAdapter(&adapter) != 0) return kStatusFailure;
  RaidManager *manager = RaidManager::getInstance(getController());
  ArrayList<DiskGroup *> *groups = nullptr;
  uint32_t status = manager->getDgList(&groups);
  if (status != 0) return status;
  if (groups->getCount() == 0) return kStatusFailure;
  const uint16_t self = loggedId();
  for (uint16_t g = 0; g < groups->getCount(); ++g) {
    ArrayList<Array *> *arrays = nullptr;
    if (groups->get(g) == nullptr) return kStatusFailure;
    status = groups->get(g)->getArrayList(&arrays);
    if (status != 0) return status;
    for (uint16_t a = 0; a < arrays->getCount(); ++a) {
      Array *array = arrays->get(a);
      if (array == nullptr) return kStatusFailure;
      ArrayList<VirtualDisk *> *vds = nullptr;
      VirtualDisk *over = nullptr;
      // If the list cannot be read, over stays null and the walk goes on, so a return of 0 can
      // come with a null *vd.
      if (array->getVdList(&vds) == 0) {
        over = vds->get(0);
        if (over == nullptr) return kStatusFailure;
      }
      ArrayList<PhysicalDevice *> *drives = nullptr;
      status = array->getPdList(&drives);
      if (status != 0) return status;
      for (uint16_t d = 0; d < drives->getCount(); ++d) {
        if (sameDrive(drives->get(d), self)) {
          *vd = over;
          return 0;
        }
      }
    }
  }
  return kStatusFailure;
}

uint32_t PdDataVki::getCpyBkPartnerPD(PhysicalDevice **partner) {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  RaidManager *manager = RaidManager::getInstance(getController());
  if (partner == nullptr || manager == nullptr) return kStatusFailure;
  const uint16_t id = heldPdInfo()->copyback_partner_id;
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getCpyBkPartnerPD) value=%d",
         loggedId(), id);
  // 0xFFFF in the record means that there is no partner.
  if (id == 0xFFFF) return kStatusFailure;
  *partner = manager->getPd(id);
  return 0;
}
