/*
 * Reads the drive, virtual drive and enclosure lists of one controller and turns them into model
 * elements, counts and lookups. Most methods work on replies obtained through the shared VkiData,
 * while a few send their own command and fill a buffer for the caller. initialize drops the held
 * replies, retires the old drive list and builds a new one, which searchPd then serves through an
 * index by device id. The enclosure queries share one list that needEnclList loads on first use.
 * Results are handed out through pointers that are written after the checks have passed, with 0 as
 * the success status.
 */
#include "data/config/rm_data_vki.h"

#include <cstring>
#include <new>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/config/cfg_view.h"
#include "data/config/rm_data_vki_support.h"
#include "data/controller/adapter_data_vki.h"
#include "data/drive/pd_data_vki.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_element_factory.h"
#include "model/rm_data_factory.h"
#include "wire/vki/list_views.h"
#include "wire/vki/opcodes.h"

namespace {

using rm_data_vki::makeElement;
using rm_data_vki::Trace;

} // namespace

RmData *RmDataVki::create(Controller *controller) {
  return new (std::nothrow) RmDataVki(controller);
}

// Every RAID manager's configuration data is made here (the model asks its registry).
const RmDataRegistration kRmDataVkiRegistration(&RmDataVki::create);

// getInstance is paired with the release in the destructor. The result can be null, and methods
// that use vkiData_ test it first.
RmDataVki::RmDataVki(Controller *controller)
    : RmData(controller), vkiData_(VkiData::getInstance(controller)) {}

RmDataVki::~RmDataVki() {
  VkiData::release(getController());
  if (pdListPtr_ != nullptr) {
    appLog(AppLogLevel::INFO, "Entering RmDataVki::~RmDataVki pdListPtr_=%lx count=%d",
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pdListPtr_)),
           pdListPtr_->getCount());
    deletePdList(pdListPtr_);
  }
  // Retired lists still own their drives, so this is where those are finally freed. A snapshot
  // that points at drives of this object must not use them after this.
  for (uint16_t i = 0; i < retiredPdLists_.getCount(); ++i) {
    deletePdList(retiredPdLists_.get(i));
  }
}

// Frees the drives as well as the list, so it suits only lists that own their drives. A list
// filled by getPdListInLd borrows them and must not be passed here.
void RmDataVki::deletePdList(ArrayList<PhysicalDevice *> *list) {
  if (list == nullptr) {
    return;
  }
  for (uint16_t i = 0; i < list->getCount(); ++i) {
    delete list->get(i);
  }
  delete list;
}

uint32_t RmDataVki::initialize() {
  Trace t("initialize");
  if (vkiData_ == nullptr) {
    return kStatusFailure;
  }
  // The held replies go first, so that the list built below does not come from a reply read before
  // this call.
  vkiData_->clearCache();
  // The drives of the old list stay until the object goes: snapshots of the RAID manager
  // and callers may still hold them.
  retirePdList();
  return t.exit(getPdList(&pdListPtr_));
}

PhysicalDevice *RmDataVki::createPd(PdIdVki *id) {
  if (id == nullptr) {
    return nullptr;
  }
  PdDataVki *data = new (std::nothrow) PdDataVki(getController(), id);
  if (data == nullptr) {
    delete id;
    return nullptr;
  }
  return makeElement<PhysicalDevice>(RAID_ELEMENT_PD, data, getController());
}

// The view lies over the bytes VkiData handed out. They are neither copied nor freed here, so use
// the view at once and do not store it. On failure *view keeps its old value.
uint32_t RmDataVki::heldPdList(PdListView *view) {
  if (vkiData_ == nullptr) {
    return kStatusFailure;
  }
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  uint32_t status = vkiData_->getVxPdList(&raw, &length);
  if (status == 0) {
    *view = PdListView(raw, length);
  }
  return status;
}

// Makes new drive elements on each call and gives the list with its drives to the caller. Entries
// of all device types are included, unlike in getPdCount.
uint32_t RmDataVki::getPdList(ArrayList<PhysicalDevice *> **list) {
  Trace t("getPdList");
  if (list == nullptr) {
    return kStatusFailure;
  }
  PdListView view(nullptr, 0);
  uint32_t status = heldPdList(&view);
  if (status != 0) {
    return status;
  }
  auto *drives = new (std::nothrow) ArrayList<PhysicalDevice *>(32);
  if (drives == nullptr) {
    return kStatusFailure;
  }
  for (uint32_t i = 0; i < view.count(); ++i) {
    const VX_PD_ADDRESS *e = view.entry(i);
    PhysicalDevice *pd = createPd(new (std::nothrow)
                                      PdIdVki(e->encl_index, e->slot_number, e->device_id,
                                              e->encl_device_id));
    // The count before and after tells whether the entry was stored, which covers both a drive
    // that was not made and a list that could not grow. One failure gives up the whole list, so a
    // partial one is not handed out.
    uint16_t before = drives->getCount();
    if (pd != nullptr) {
      drives->add(pd);
    }
    if (drives->getCount() == before) {
      delete pd;
      deletePdList(drives);
      return kStatusFailure;
    }
  }
  *list = drives;
  return t.exit(0);
}

// Does not build the list itself: without one the answer is null, which is why getPdListInLd makes
// sure of the list first.
PhysicalDevice *RmDataVki::searchPd(uint16_t deviceId) {
  appLog(AppLogLevel::INFO, "Entering RmDataVki::searchPd using deviceId");
  if (pdListPtr_ == nullptr) {
    return nullptr;
  }
  // The index is made again when the list's address or its count differs from the last time.
  // Exchanging a drive in place changes neither, so replace the whole list or add to it instead.
  if (indexedList_ != pdListPtr_ || indexedCount_ != pdListPtr_->getCount()) {
    byDeviceId_.clear();
    for (uint16_t i = 0; i < pdListPtr_->getCount(); ++i) {
      PhysicalDevice *pd = pdListPtr_->get(i);
      // The cast is unchecked and relies on the drives of the own list being made by createPd,
      // which gives each a PdIdVki.
      auto *id = pd != nullptr ? static_cast<PdIdVki *>(pd->getId()) : nullptr;
      // emplace does not overwrite an existing key, so with a repeated device id the first drive
      // in list order is the one found.
      if (id != nullptr) byDeviceId_.emplace(id->getDeviceId(), pd);
    }
    indexedList_ = pdListPtr_;
    indexedCount_ = pdListPtr_->getCount();
  }
  const auto found = byDeviceId_.find(deviceId);
  if (found == byDeviceId_.end()) {
    return nullptr;
  }
  appLog(AppLogLevel::INFO, "Exiting RmDataVki::searchPd using deviceId");
  return found->second;
}

uint32_t RmDataVki::getPdCount(uint16_t *count) {
  Trace t("getPdCount");
  if (count == nullptr) {
    return kStatusFailure;
  }
  PdListView view(nullptr, 0);
  uint32_t status = heldPdList(&view);
  if (status != 0) {
    return status;
  }
  uint16_t drives = 0;
  for (uint32_t i = 0; i < view.count(); ++i) {
    // SCSI device types 0 and 1 are disks and tapes, and other devices such as enclosures are not
    // counted. Entries of types 0, 1 and 13 give 2.
    if (view.entry(i)->scsi_dev_type < 2) {
      ++drives;
    }
  }
  *count = drives;
  return t.exit(0);
}

uint32_t RmDataVki::getVdCount(uint8_t *count) {
  Trace t("getVdCount");
  if (count == nullptr || vkiData_ == nullptr) {
    return kStatusFailure;
  }
  VX_LD_LIST *list = nullptr;
  uint32_t status = vkiData_->getVxLdList(&list);
  if (status != 0) {
    return status;
  }
  uint32_t n = LdListView(list, sizeof *list).count();
  *count = static_cast<uint8_t>(n < 255 ? n : 255);
  return t.exit(0);
}

// The list is kept after the first successful read and later calls answer from it. After a failed
// read enclList_ stays null, so the next call tries again.
uint32_t RmDataVki::needEnclList() {
  if (enclList_ != nullptr) {
    return 0;
  }
  if (vkiData_ == nullptr) {
    return kStatusFailure;
  }
  VX_ENCL_LIST *list = nullptr;
  uint32_t status = vkiData_->getVxEnclList(&list);
  if (status == 0) {
    // The reply becomes this object's own here and is deleted with it, unlike the drive list bytes
    // that stay with VkiData.
    enclList_.reset(list);
  }
  return status;
}

uint32_t RmDataVki::getEnclCount(uint32_t *count) {
  Trace t("getEnclCount");
  uint32_t status = needEnclList();
  if (status != 0) {
    return status;
  }
  if (count == nullptr) {
    return kStatusFailure;
  }
  *count = EnclListView(enclList_.get(), sizeof(VX_ENCL_LIST)).count();
  return t.exit(0);
}

uint32_t RmDataVki::getEnclDevId(uint32_t position, uint16_t *deviceId) {
  Trace t("getEnclDevId");
  uint32_t status = needEnclList();
  if (status != 0) {
    return status;
  }
  const VX_ENCL_INFO *e = EnclListView(enclList_.get(), sizeof(VX_ENCL_LIST)).entry(position);
  // A position for which the view gives no entry is a failure, and *deviceId is then left alone.
  if (e == nullptr || deviceId == nullptr) {
    return kStatusFailure;
  }
  *deviceId = e->device_id;
  return t.exit(0);
}

uint32_t RmDataVki::getEnclConnId(uint16_t enclDeviceId, uint8_t *connector) {
  Trace t("getEnclConnId");
  uint32_t status = needEnclList();
  if (status != 0) {
    return status;
  }
  const VX_ENCL_INFO *e =
      EnclListView(enclList_.get(), sizeof(VX_ENCL_LIST)).findDevice(enclDeviceId);
  // An enclosure that is not in the list still gives status 0 and leaves *connector as it was, so
  // the caller should set a starting value.
  if (e != nullptr && connector != nullptr) {
    *connector = e->connector;
  }
  return t.exit(0);
}

// Sends the command itself and does not use or update enclList_. The caller's structure is zeroed
// first, so fields the reply does not fill read as 0.
uint32_t RmDataVki::getEnclListInfo(VX_ENCL_LIST *list) {
  Trace t("getEnclListInfo");
  if (list == nullptr || getController() == nullptr) {
    return kStatusFailure;
  }
  std::memset(list, 0, sizeof *list);
  DcmdVkiDpParams request(VX_DCMD_ENCL_GET_LIST, 0, 0, 0, DpBuffer(*list), 0, 0, 0);
  return t.exit(static_cast<uint32_t>(getController()->sendCommand(&request)));
}

uint32_t RmDataVki::getEnclPDInfo(uint16_t deviceId, VX_PD_INFO *info) {
  Trace t("getEnclPDInfo");
  if (info == nullptr || getController() == nullptr) {
    return kStatusFailure;
  }
  std::memset(info, 0, sizeof *info);
  DcmdVkiDpParams request(VX_DCMD_PD_GET_INFO, deviceId, 0, 0, DpBuffer(*info), 0, 0, 0);
  return t.exit(static_cast<uint32_t>(getController()->sendCommand(&request)));
}

// Reads in two steps because the size is not known beforehand: a short first read gives the stated
// value, and a second one fetches the list into a buffer of matching size. The caller receives
// that buffer and frees it with delete[].
uint32_t RmDataVki::getVxExtEnclList(uint8_t **list) {
  Trace t("getVxExtEnclList");
  if (list == nullptr || getController() == nullptr) {
    return kStatusFailure;
  }
  uint8_t first[kVxEnclExtListFirstReadSize] = {};
  DcmdVkiDpParams head(VX_DCMD_ENCL_GET_LIST, 1, 0, 0, DpBuffer(first), sizeof first, 0, 0);
  uint32_t status = static_cast<uint32_t>(getController()->sendCommand(&head));
  if (status != 0) {
    return status;
  }
  uint32_t stated;
  std::memcpy(&stated, first, sizeof stated);
  // The stated value is turned into a byte count by readSize. The same size bounds both the buffer
  // and the second command, so they have to stay equal.
  uint32_t size = EnclExtListView::readSize(stated);
  uint8_t *whole = new (std::nothrow) uint8_t[size]();
  if (whole == nullptr) {
    return kStatusFailure;
  }
  DcmdVkiDpParams all(VX_DCMD_ENCL_GET_LIST, 1, 0, 0, DpBuffer(whole, size), size, 0, 0);
  status = static_cast<uint32_t>(getController()->sendCommand(&all));
  if (status != 0) {
    delete[] whole;
    return status;
  }
  *list = whole;
  return t.exit(0);
}

uint32_t RmDataVki::getVxCfgData(uint8_t **config) {
  Trace t("getVxCfgData");
  if (vkiData_ == nullptr) {
    return kStatusFailure;
  }
  return t.exit(vkiData_->getVxCfgData(config, 0));
}

// Appends to the caller's list without emptying it. The drives still belong to this object's own
// list, so the caller must not delete them.
uint32_t RmDataVki::getPdListInLd(ArrayList<PhysicalDevice *> *list, uint8_t targetId) {
  Trace t("getPdListInLd");
  if (list == nullptr || vkiData_ == nullptr) {
    return kStatusFailure;
  }
  if (pdListPtr_ == nullptr && getPdList(&pdListPtr_) != 0) {
    return kStatusFailure;
  }
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  uint32_t status = vkiData_->getVxCfgData(&raw, 0, &length);
  if (status != 0) {
    return status;
  }
  CfgView cfg(raw, length);
  const VX_LD_CONFIG *ld = cfg.findLd(targetId);
  if (ld == nullptr) {
    return kStatusFailure;
  }
  for (uint8_t s = 0; s < CfgView::spanCount(*ld); ++s) {
    CfgArrayView array = cfg.findArray(ld->span[s].array_ref);
    for (uint8_t k = 0; k < array.driveCount(); ++k) {
      CfgArrayDrive entry = array.drive(k);
      // Missing and unlisted positions are left out, so the result can be shorter than the arrays.
      // Spans over devices 8 and 9, and over 10 and a missing one, add three drives.
      PhysicalDevice *pd = entry.isMissing() ? nullptr : searchPd(entry.deviceId);
      if (pd != nullptr) {
        list->add(pd);
      }
    }
  }
  return t.exit(0);
}

uint32_t RmDataVki::createAdapter(Adapter **adapter) {
  Trace t("createAdapter");
  if (adapter == nullptr) {
    return kStatusFailure;
  }
  AdapterDataVki *data = new (std::nothrow) AdapterDataVki(getController());
  if (data == nullptr) {
    return kStatusFailure;
  }
  Adapter *created = makeElement<Adapter>(RAID_ELEMENT_ADAPTER, data, getController());
  if (created == nullptr) {
    return kStatusFailure;
  }
  *adapter = created;
  return t.exit(0);
}

// The answer is 1 without asking the controller, and the free-space question below gives the same
// answer whatever the disk group.
uint32_t RmDataVki::isConfigOnFreshPdAllowed(uint8_t *allowed) {
  if (allowed == nullptr) {
    return kStatusFailure;
  }
  *allowed = 1;
  return 0;
}

uint32_t RmDataVki::isConfigOnFreeSpaceAllowed(DiskGroup *, uint8_t *allowed) {
  return isConfigOnFreshPdAllowed(allowed);
}

// The list of operations that declares the overrides in the class also produces these definitions.
// The state token of each row is pasted into a macro name and so selects the body.
#define RM_DATA_PENDING_BODY(state, result, name, params, args)                                   \
  DATA_PENDING_BODY_##state(RmDataVki, result, name, params, args)
RM_DATA_OPERATIONS(RM_DATA_PENDING_BODY)
#undef RM_DATA_PENDING_BODY
