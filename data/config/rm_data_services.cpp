// The configuration services of RmDataVki: deleting a virtual drive or the whole configuration,
// the SSD cache's association list and its drives, the LD / virtual-function maps, snapshots and
// views, and the health questions about virtual drives, enclosures and missing drives.
//
// Every count a reply states is cut to what the reply's bytes hold before it is used or handed
// on, so a caller walking a list never reads past its buffer.
#include <cstring>
#include <memory>
#include <new>

#include "access/controller.h"
#include "access/exp_ld.h"
#include "access/vki_requests.h"
#include "core/status.h"
#include "data/config/cfg_image.h"
#include "data/config/cfg_view.h"
#include "data/config/rm_data_vki.h"
#include "data/config/rm_data_vki_support.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/vki/list_views.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_lists.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_ld_list.h"

namespace {

using rm_data_vki::Trace;

// ExpLd::isInUseByOs modes: one virtual drive, every disk of the controller.
constexpr uint32_t kOsOneVd = 1;
constexpr uint32_t kOsWholeController = 3;
constexpr uint32_t kSscListSizeOverCount = 15;
constexpr uint8_t kCacheWriteBack = 1u << 0; // VX_LD_PROP.current_cache_policy

uint32_t dcmd(Controller *controller, uint32_t opcode, const uint8_t *mailbox, DpBuffer data,
              uint32_t length) {
  if (controller == nullptr) return kStatusFailure;
  DcmdVkiDpParams request(opcode, mailbox, data, length, 0, 0);
  return static_cast<uint32_t>(controller->sendCommand(&request));
}

uint32_t dcmdWord(Controller *controller, uint32_t opcode, uint32_t mbox0, DpBuffer data,
                  uint32_t length) {
  uint8_t mailbox[12] = {};
  // Bytes 0 to 3 take the word in the machine's byte order and the other eight stay zero; on a
  // little-endian machine a target id of 5 lands in byte 0.
  std::memcpy(mailbox, &mbox0, sizeof mbox0);
  return dcmd(controller, opcode, mailbox, data, length);
}

bool isSscdType(uint8_t type) { return type == 1 || type == 2; }

} // namespace

// ---- deleting ----

uint32_t RmDataVki::deleteVd(VdId *id, uint8_t skipOsCheck, uint8_t option4, uint8_t option6) {
  // Deletes in three steps: read a fresh list for the current sequence number, ask whether the
  // operating system uses the drive, then send the delete. The second step does not hold back the
  // third. kStatusOsStillUses therefore means that the delete succeeded and that the drive was
  // reported in use beforehand.
  Trace t("deleteVd");
  if (id == nullptr || getController() == nullptr) return kStatusFailure;
  // The list as the controller holds it now: an earlier step of the run (an add) may have
  // given the target id a new sequence number, which the delete must name.
  std::unique_ptr<VX_LD_LIST> list(new (std::nothrow) VX_LD_LIST());
  if (!list) return kStatusFailure;
  uint32_t status = dcmdWord(getController(), VX_DCMD_LD_GET_LIST, 0, DpBuffer(*list), 0);
  if (status != 0) return status;
  const VX_LD_LIST_ENTRY *entry = LdListView(list.get(), sizeof *list).findTarget(id->getTargetId());
  if (entry == nullptr) return kStatusFailure;
  uint32_t inUse = 0;
  if (skipOsCheck == 0) {
    inUse = WinExpLd::getInstance()->isInUseByOs(getController(), entry->ld_ref.target_id, kOsOneVd);
  }
  uint8_t mailbox[12] = {};
  // The whole reference from the list goes in first, target id and sequence number together; the
  // option bytes are set after the copy so that it cannot overwrite them.
  std::memcpy(mailbox, &entry->ld_ref, sizeof entry->ld_ref);
  mailbox[4] = option4;
  mailbox[6] = option6;
  appLog(AppLogLevel::EVERYTHING, "RmDataVki::deleteVd targetId=%d seqNum=%d force=%d discard=%d",
         entry->ld_ref.target_id, entry->ld_ref.seq_num, option4, option6);
  status = dcmd(getController(), VX_DCMD_LD_DELETE, mailbox, DpBuffer(), 0);
  if (status != 0) return status;
  return t.exit(inUse != 0 ? kStatusOsStillUses : 0);
}

// Clears the configuration whether or not the operating system uses a drive; as in deleteVd, a use
// found beforehand shows up as kStatusOsStillUses once the clear has succeeded.
uint32_t RmDataVki::clearConfiguration(uint8_t force) {
  Trace t("clearConfiguration");
  if (getController() == nullptr) return kStatusFailure;
  uint8_t *list = nullptr;
  uint32_t count = 0;
  const bool listed = getSscdTargetIdsList(&list, 0) == 0 && list != nullptr;
  if (listed) count = TargetIdListView(list, kVxTargetIdListHeaderSize).statedCount();
  delete[] list;
  uint32_t inUse = 0;
  // The check over the whole controller is left out in one case: the association list was read,
  // states at least one id and force is 0. With 2 ids and force 0, inUse stays 0 and a successful
  // clear returns 0.
  if (!listed || count == 0 || force != 0) {
    inUse = WinExpLd::getInstance()->isInUseByOs(getController(), 0, kOsWholeController);
  }
  uint8_t mailbox[12] = {};
  mailbox[0] = force == 1 ? 1 : 0;
  const uint32_t status = dcmd(getController(), VX_DCMD_CFG_CLEAR, mailbox, DpBuffer(), 0);
  if (status != 0) return status;
  return t.exit(inUse != 0 ? kStatusOsStillUses : 0);
}

// ---- the SSD cache ----

uint32_t RmDataVki::getSscdTargetIdsList(uint8_t **list, uint8_t targetId) {
  // On success the caller owns *list and releases it with delete[], as clearConfiguration and
  // setSscdTargetIdsList do.
  Trace t("getSscdTargetIdsList");
  return t.exit(fetchTargetIdList(getController(), VX_DCMD_LD_SSC_TARGET_IDS_GET, targetId, list));
}

// Reads the association list, changes it by one id and writes the whole list back. operation 1
// adds the target; any other value removes it.
uint32_t RmDataVki::setSscdTargetIdsList(uint8_t targetId, uint8_t operation) {
  Trace t("setSscdTargetIdsList");
  uint8_t *raw = nullptr;
  uint32_t status = getSscdTargetIdsList(&raw, targetId);
  if (status != 0) return status;
  std::unique_ptr<uint8_t[]> owned(raw);
  const uint32_t stated = TargetIdListView(raw, kVxTargetIdListHeaderSize).statedCount();
  const TargetIdListView view(raw, TargetIdListView::readSize(stated));
  const bool present = view.contains(targetId);
  // Adding an id that is present or removing one that is absent changes nothing and returns 0
  // without a set command. The test also protects the subtraction below: a removal gets past this
  // line with at least one id in the list, so count cannot wrap below zero.
  if ((operation == 1) == present) return t.exit(0);
  // The ids after the header, one more or one less; the list's size and count follow them.
  const uint32_t count = operation == 1 ? view.count() + 1 : view.count() - 1;
  // With 3 ids held, adding gives count 4, size 19 and a 19-byte buffer; removing gives count 2,
  // size 17 and an 18-byte buffer. The zeroed allocation leaves bytes that are not written at 0.
  const uint32_t length = operation == 1 ? view.count() + 16 : view.count() + 15;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[length]());
  if (!out) return kStatusFailure;
  const uint32_t size = count + kSscListSizeOverCount;
  std::memcpy(out.get(), &size, sizeof size);
  std::memcpy(out.get() + 4, &count, sizeof count);
  uint32_t at = kVxTargetIdListHeaderSize;
  for (uint32_t i = 0; i < view.count(); ++i) {
    // On a removal this drops the target; on an addition the target is not in the list, so all ids
    // are copied and the new one is appended after the loop.
    if (view.targetId(i) != targetId) out[at++] = view.targetId(i);
  }
  if (operation == 1) out[at] = targetId;
  status = dcmdWord(getController(), VX_DCMD_LD_SSC_TARGET_IDS_SET, targetId,
                    DpBuffer(out.get(), length), length);
  return t.exit(status);
}

// A target has caching when the list fetched for it contains its own id. *cachingStatus is left
// unchanged if the list cannot be read.
uint32_t RmDataVki::getSSDCachingStatus(uint8_t targetId, uint8_t *cachingStatus) {
  Trace t("getSSDCachingStatus");
  if (cachingStatus == nullptr) return kStatusFailure;
  uint8_t *raw = nullptr;
  const uint32_t status = getSscdTargetIdsList(&raw, targetId);
  if (status != 0) return status;
  std::unique_ptr<uint8_t[]> owned(raw);
  *cachingStatus = targetIdListHolds(raw, targetId) ? 1 : 0;
  return t.exit(0);
}

namespace {

// Walks the SSD-cache drives of the virtual-drive list: visit answers false to stop. 0 or the
// first failing information read.
template <class Visit>
uint32_t forEachSscd(Controller *controller, VkiData *cache, Visit visit) {
  // The targets come from the list vkiData_ supplies, but each one's details are requested from
  // the controller, so a full walk costs one command per virtual drive, whatever its type.
  if (cache == nullptr) return kStatusFailure;
  VX_LD_LIST *list = nullptr;
  uint32_t status = cache->getVxLdList(&list);
  if (status != 0) return status;
  const LdListView view(list, sizeof *list);
  std::unique_ptr<VX_LD_INFO> info(new (std::nothrow) VX_LD_INFO());
  if (!info) return kStatusFailure;
  for (uint32_t i = 0; i < view.count(); ++i) {
    // One buffer serves every drive; clearing it keeps a short reply from showing fields of the
    // previous drive.
    std::memset(info.get(), 0, sizeof *info);
    status = dcmdWord(controller, VX_DCMD_LD_GET_INFO, view.entry(i)->ld_ref.target_id,
                      DpBuffer(*info), 0);
    if (status != 0) return status;
    if (isSscdType(info->parameters.sscd_type) && !visit(*info)) break;
  }
  return 0;
}

} // namespace

uint32_t RmDataVki::getSKVdCount(uint8_t *count) {
  Trace t("getSKVdCount");
  if (count == nullptr) return kStatusFailure;
  uint8_t n = 0;
  const uint32_t status = forEachSscd(getController(), vkiData_, [&](const VX_LD_INFO &) {
    // Stops at 255, since the 8-bit counter would otherwise wrap to 0.
    if (n < 255) ++n;
    return true;
  });
  if (status != 0) return status;
  *count = n;
  return t.exit(0);
}

// Answers 0 when there is no SSD cache drive, 1 when there are some but none is in write-back, and
// 2 when at least one is.
uint32_t RmDataVki::getSwiftkeepState(uint8_t *state) {
  Trace t("getSwiftkeepState");
  if (state == nullptr) return kStatusFailure;
  uint8_t answer = 0;
  const uint32_t status = forEachSscd(getController(), vkiData_, [&](const VX_LD_INFO &info) {
    answer = (info.properties.current_cache_policy & kCacheWriteBack) != 0 ? 2 : 1;
    // The walk ends at the first write-back drive; going on would let a later drive overwrite the
    // 2 with a 1.
    return answer != 2;
  });
  if (status != 0) return status;
  *state = answer;
  return t.exit(0);
}

// ---- LD to virtual-function maps ----

uint32_t RmDataVki::getVxLDVFMapAffiliationList(uint8_t **list, uint8_t count) {
  Trace t("getVxLDVFMapAffiliationList");
  if (list == nullptr) return kStatusFailure;
  // Room for one entry more than count, so a count of 255 gives 256 entries. On success the buffer
  // passes to the caller, who frees it with delete[].
  const uint32_t length = (uint32_t(count) + 1) * kVxLdVfAffiliationEntrySize;
  uint8_t *buffer = new (std::nothrow) uint8_t[length]();
  if (buffer == nullptr) return kStatusFailure;
  const uint32_t status =
      dcmdWord(getController(), VX_DCMD_LD_VF_AFFILIATION_GET, 0, DpBuffer(buffer, length), length);
  if (status != 0) {
    delete[] buffer;
    return status;
  }
  *list = buffer;
  return t.exit(0);
}

namespace {

// A caller's buffer whose first u32 is its own length.
uint32_t selfSizedLength(const uint8_t *buffer) {
  uint32_t length = 0;
  std::memcpy(&length, buffer, sizeof length);
  return length;
}

} // namespace

// The first four bytes must hold the size of the list in bytes, as that number becomes the
// transfer length.
uint32_t RmDataVki::setVxLDVFMapAffiliationList(uint8_t *list) {
  Trace t("setVxLDVFMapAffiliationList");
  if (list == nullptr) return kStatusFailure;
  const uint32_t length = selfSizedLength(list);
  return t.exit(dcmdWord(getController(), VX_DCMD_LD_VF_AFFILIATION_SET, 0, DpBuffer(list, length),
                         length));
}

// map receives the reply, yet its first four bytes must already state its size when the call is
// made, since the length is taken from there.
uint32_t RmDataVki::getLdVfMap(uint8_t *map, uint8_t option) {
  Trace t("getLdVfMap");
  if (map == nullptr) return kStatusFailure;
  const uint32_t length = selfSizedLength(map);
  return t.exit(dcmdWord(getController(), VX_DCMD_LD_VF_MAP_GET, option, DpBuffer(map, length), length));
}

uint32_t RmDataVki::setLdVfMap(uint8_t *map, uint8_t option, uint16_t value) {
  Trace t("setLdVfMap");
  if (map == nullptr) return kStatusFailure;
  const uint32_t length = selfSizedLength(map);
  uint8_t mailbox[12] = {};
  mailbox[0] = option;
  // value fills bytes 2 and 3 and byte 1 stays 0: option 1 with value 0x0203 is sent as 01 00 03
  // 02 on a little-endian machine.
  std::memcpy(mailbox + 2, &value, sizeof value);
  return t.exit(dcmd(getController(), VX_DCMD_LD_VF_MAP_SET, mailbox, DpBuffer(map, length), length));
}

// ---- snapshots and views ----

uint32_t RmDataVki::snapshotQuery(uint32_t word, uint8_t *buffer, uint32_t length) {
  Trace t("snapshotQuery");
  if (buffer == nullptr) return kStatusFailure;
  return t.exit(dcmdWord(getController(), VX_DCMD_LD_SNAPSHOT_QUERY, word, DpBuffer(buffer, length), length));
}

// Two reads: the first fetches the head for its counts, the second the whole reply into a buffer
// of the size they call for. *info is set after both succeed, and the caller frees it with
// delete[].
uint32_t RmDataVki::getSnapshotInfo(uint8_t targetId, uint8_t **info) {
  Trace t("getSnapshotInfo");
  if (info == nullptr) return kStatusFailure;
  VX_SNAPSHOT_INFO_HEAD head = {};
  uint32_t status = dcmdWord(getController(), VX_DCMD_LD_SNAPSHOT_GET_INFO, targetId, DpBuffer(head),
                             kVxSnapshotInfoFirstReadSize);
  if (status != 0) return status;
  // Both counts are bytes, so the whole reply stays below 60 KB.
  const uint32_t length = (uint32_t(head.point_count) + 2) * 144 + uint32_t(head.view_count) * 88;
  // Two points and three views need (2 + 2) * 144 + 3 * 88 = 840 bytes.
  uint8_t *whole = new (std::nothrow) uint8_t[length]();
  if (whole == nullptr) return kStatusFailure;
  status = dcmdWord(getController(), VX_DCMD_LD_SNAPSHOT_GET_INFO, targetId, DpBuffer(whole, length), length);
  if (status != 0) {
    delete[] whole;
    return status;
  }
  // The counts of the whole reply are those its length was made for.
  whole[offsetof(VX_SNAPSHOT_INFO_HEAD, view_count)] = head.view_count;
  whole[offsetof(VX_SNAPSHOT_INFO_HEAD, point_count)] = head.point_count;
  *info = whole;
  return t.exit(0);
}

uint32_t RmDataVki::getViewInfo(uint8_t viewId, VX_VIEW_INFO *info) {
  Trace t("getViewInfo");
  if (info == nullptr) return kStatusFailure;
  return t.exit(dcmdWord(getController(), VX_DCMD_LD_VIEW_GET_INFO, viewId, DpBuffer(*info), 0));
}

// The same two-step read as getSnapshotInfo, with the buffer sized from the count stated in the
// first reply; the caller frees the list with delete[].
uint32_t RmDataVki::getViewList(uint8_t **list) {
  Trace t("getViewList");
  if (list == nullptr) return kStatusFailure;
  uint8_t first[kVxViewListFirstReadSize] = {};
  uint32_t status = dcmdWord(getController(), VX_DCMD_LD_VIEW_GET_LIST, 0, DpBuffer(first), 0);
  if (status != 0) return status;
  const uint32_t length = ViewListView::readSize(ViewListView(first, sizeof first).statedCount());
  uint8_t *whole = new (std::nothrow) uint8_t[length]();
  if (whole == nullptr) return kStatusFailure;
  status = dcmdWord(getController(), VX_DCMD_LD_VIEW_GET_LIST, 0, DpBuffer(whole, length), length);
  if (status != 0) {
    delete[] whole;
    return status;
  }
  // The list can grow between the two reads, and the second reply may then state more views than
  // the buffer holds. The count that fits is written back, so callers can walk the list by it.
  const uint32_t held = ViewListView(whole, length).count();
  std::memcpy(whole + offsetof(VX_VIEW_LIST, count), &held, sizeof held);
  *list = whole;
  return t.exit(0);
}

// ---- health ----

uint32_t RmDataVki::isAnyVDhasOS() {
  Trace t("isAnyVDhasOS");
  RaidManager *manager = RaidManager::getInstance(getController());
  ArrayList<PhysicalDevice *> *drives = nullptr;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager == nullptr) return kStatusFailure;
  // The drive list first: taking it builds the snapshot when there is none yet.
  manager->getPdList(&drives);
  if (manager->getVdList(&vds) != 0 || vds == nullptr) return kStatusFailure;
  // Sorting by target id fixes the order in which the drives are asked, and so whose non-zero
  // answer is returned.
  manager->sortVdList(vds);
  for (uint16_t i = 0; i < vds->getCount(); ++i) {
    VirtualDisk *vd = vds->get(i);
    if (vd == nullptr) continue;
    const uint32_t answer = vd->isPartitioned();
    if (answer != 0) return answer;
  }
  return t.exit(0);
}

// Writes 0 when a virtual drive is not optimal and otherwise leaves *optimal alone, so the caller
// must set it to a non-zero value beforehand.
uint32_t RmDataVki::isVdOptimal(uint8_t *optimal) {
  uint16_t degraded = 0;
  if (optimal == nullptr) return kStatusFailure;
  const uint32_t status = getNonOptVdCount(&degraded);
  if (status != 0) return status;
  if (degraded != 0) *optimal = 0;
  return 0;
}

uint32_t RmDataVki::getNonOptVdCount(uint16_t *count) {
  Trace t("getNonOptVdCount");
  if (count == nullptr || vkiData_ == nullptr) return kStatusFailure;
  VX_LD_LIST *list = nullptr;
  const uint32_t status = vkiData_->getVxLdList(&list);
  if (status != 0) return status;
  const LdListView view(list, sizeof *list);
  uint16_t n = 0;
  for (uint32_t i = 0; i < view.count(); ++i) {
    if (view.entry(i)->state != VX_LD_STATE_OPTIMAL) ++n;
  }
  *count = n;
  return t.exit(0);
}

uint32_t RmDataVki::isEnclFaulty(uint8_t *faulty) {
  Trace t("isEnclFaulty");
  if (faulty == nullptr) return kStatusFailure;
  std::unique_ptr<VX_ENCL_LIST> list(new (std::nothrow) VX_ENCL_LIST());
  if (!list) return kStatusFailure;
  const uint32_t status = getEnclListInfo(list.get());
  if (status != 0) return status;
  const EnclListView view(list.get(), sizeof *list);
  uint8_t answer = 0;
  for (uint32_t i = 0; i < view.count(); ++i) {
    if (view.entry(i)->status != 0) answer = 1;
  }
  *faulty = answer;
  return t.exit(0);
}

uint32_t RmDataVki::isPdOptimal() {
  Trace t("isPdOptimal");
  if (pdListPtr_ == nullptr) return t.exit(0);
  for (uint16_t i = 0; i < pdListPtr_->getCount(); ++i) {
    uint16_t state = 0;
    if (PhysicalDevice *pd = pdListPtr_->get(i)) pd->getFwState(&state);
  }
  return t.exit(0);
}

// Answers true when the adapter or the configuration cannot be had, but false when the array is
// not found or has no such row.
bool RmDataVki::isDriveMissing(uint16_t array, uint8_t row) {
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr ||
      vkiData_ == nullptr) {
    return true;
  }
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  if (vkiData_->getVxCfgData(&raw, 0, &length) != 0) return true;
  // The array is the one whose record carries the reference.
  const CfgArrayView record = CfgView(raw, length).findArray(array);
  // Rows count from 0: with 4 drives, rows 0 to 3 are looked up and row 4 gives false.
  if (!record.present() || row >= record.driveCount()) return false;
  return record.drive(row).isMissing();
}
