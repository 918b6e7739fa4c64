// The writer of new virtual drives of VkiData (data/config/vki_data.h): addVd, CreateSvd,
// target ids, drive lookups and the spin-up request.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "access/controller.h"
#include "access/ctrl_records.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "core/system.h"
#include "data/config/cfg_image.h"
#include "data/config/vd_create_params.h"
#include "data/config/vki_data.h"
#include "model/encl_slot_id.h"
#include "model/physical_device.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/list_views.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_pd_info.h"

namespace {

constexpr uint32_t kSpinUpWaitSeconds = 5;
constexpr uint32_t kPinnedListKind = 1;
constexpr uint32_t kPeerListKind = 2;
constexpr uint32_t kSpinUpHeader = 10; // u32 size, u32 count, two reserved bytes

// A status other than 0 writes no exit line, and neither does a return that bypasses exit(), so an
// Entering line can stand without its Exiting.
struct Trace {
  explicit Trace(const char *member) : name(member) {
    appLog(AppLogLevel::INFO, "Entering VkiData::%s", name);
  }
  uint32_t exit(uint32_t status) const {
    if (status == 0) appLog(AppLogLevel::INFO, "Exiting VkiData::%s", name);
    return status;
  }
  const char *name;
};

// The record is zeroed first, so fields that a shorter reply does not reach read as 0.
uint32_t readCtrlInfo(Controller *controller, VX_CTRL_INFO *info) {
  std::memset(info, 0, sizeof *info);
  return static_cast<uint32_t>(ctrl_records::readInfo(controller, DpBuffer(*info)));
}

uint32_t readPdInfo(Controller *controller, uint16_t deviceId, VX_PD_INFO *info) {
  std::memset(info, 0, sizeof *info);
  DcmdVkiDpParams request(VX_DCMD_PD_GET_INFO, deviceId, 0, 0, DpBuffer(*info), 0, 0, 0);
  return static_cast<uint32_t>(controller->sendCommand(&request));
}

// The flags byte of an LD record: exclusive access in bit 2, force emulation 1 in bit 3, 2 in
// bit 5.
uint8_t ldFlags(uint8_t exclusive, uint8_t forceEmulation) {
  // Exclusive access with force emulation 2 gives bits 2 and 5, 0x24. Only bit 0 of exclusive
  // counts, and a forceEmulation other than 1 or 2 adds nothing.
  uint8_t flags = (exclusive & 1u) != 0 ? VX_LD_FLAG_NON_SHARED : 0;
  if (forceEmulation == 1) flags |= VX_LD_FLAG_EMULATION;
  if (forceEmulation == 2) flags |= VX_LD_FLAG_FORCE_EMULATION;
  return flags;
}

// The layout and cache policy a spanned drive takes from its template.
struct SpanTemplate {
  uint8_t strip = 0;
  uint8_t prl = 0;
  uint8_t encryption = 0;
  uint8_t defaultCache = 0;
};

uint32_t readSpanTemplate(VirtualDisk *vd, SpanTemplate *t) {
  uint32_t status = 0;
  if ((status = vd->getStripeSize(&t->strip)) != 0 || (status = vd->getPrl(&t->prl)) != 0 ||
      (status = vd->getEncryptionType(&t->encryption)) != 0 ||
      (status = vd->getDefaultCachePolicy(&t->defaultCache)) != 0) {
    return status;
  }
  return 0;
}

// The new arrays of a spanned drive, one per span: their refs, the widest span's drive count,
// every span's drives, and whether the spans differ in width.
struct SpanArrays {
  std::vector<uint16_t> refs;
  size_t widest = 0;
  size_t total = 0;
  bool mixed = false;
};

// Each span's drives as a new array of the given size on the smallest free ref.
uint32_t putSpanArrays(Controller *controller, const CfgView &config, List<ArrayList<PhysicalDevice *> *> *spans,
                       uint64_t size, CfgImage &image, SpanArrays *out) {
  // One set serves all spans: the arrays of this image are not in config yet, so config alone
  // could not keep two spans from getting the same ref.
  std::set<uint16_t> taken;
  for (uint16_t i = 0; i < spans->getCount(); ++i) {
    ArrayList<PhysicalDevice *> *span = spans->get(i);
    if (span == nullptr || span->getCount() == 0) return kStatusFailure;
    std::vector<CfgArrayDrive> rows;
    for (uint16_t k = 0; k < span->getCount(); ++k) {
      CfgArrayDrive row;
      VX_PD_INFO pdInfo;
      if (span->get(k) == nullptr) return kStatusFailure;
      uint32_t status = span->get(k)->getDeviceId(&row.deviceId);
      if (status == 0) status = readPdInfo(controller, row.deviceId, &pdInfo);
      if (status != 0) return status;
      row.seqNum = pdInfo.seq_num;
      row.fwState = VX_PD_STATE_ONLINE;
      rows.push_back(row);
    }
    out->refs.push_back(nextFreeArrayRef(config, taken));
    image.putArray(i, out->refs.back(), size, rows);
    out->widest = std::max<size_t>(out->widest, rows.size());
    out->total += rows.size();
    // Widths are compared with the first span's. Spans of 2, 2 and 3 drives give widest 3, total 7
    // and mixed true.
    out->mixed = out->mixed || rows.size() != spans->get(0)->getCount();
  }
  return 0;
}

// The LD record's layout. With the controller's shared RAID 1E layout a sized drive of
// uneven spans counts no drives per span; true when that layout divides the size.
bool fillSpanLdParameters(VX_LD_PARAMS &p, const VdCreateParams &params, const SpanTemplate &t, uint8_t firstSpan,
                          uint16_t spanCount, const SpanArrays &arrays, bool sized, const VX_CTRL_INFO &info) {
  p.sscd_type = params.create_mode;
  p.pi_state = params.ld_flags;
  p.state = VX_LD_STATE_OPTIMAL;
  p.num_drives = firstSpan;
  p.strip_size = t.strip;
  p.encryption_type = t.encryption;
  p.span_depth = static_cast<uint8_t>(spanCount);
  // A RAID 1 template becomes RAID 1E as soon as one span has three drives: spans of 2 and 3 do,
  // spans of 2 and 2 stay RAID 1.
  p.prl = t.prl == VX_PRL_RAID1 && arrays.widest > 2 ? uint8_t(VX_PRL_RAID1E) : t.prl;
  p.rlq = p.prl == VX_PRL_RAID5 || p.prl == VX_PRL_RAID6 ? 3 : 0;
  // The shift binds tighter than the mask, so this tests bit 20 of adapter_operations3. It reads
  // p.prl as adjusted above, so the level has to be set first.
  const bool enhancedShare =
      (info.adapter_operations3 >> 20 & 1u) != 0 && p.prl == VX_PRL_RAID1E && arrays.total >= 3;
  // Overwrites the first span's count set above; with even spans, or when the whole size is used,
  // that count stays.
  if (sized && enhancedShare && arrays.mixed) p.num_drives = 0;
  return enhancedShare;
}

// Each span's extent: the whole smallest drive, or the span's share of a sized drive; false
// for a level the share cannot be taken of.
bool fillSpanExtents(VX_LD_CONFIG *ld, List<ArrayList<PhysicalDevice *> *> *spans, const SpanArrays &arrays,
                     uint64_t whole, bool sized, bool enhancedShare, uint64_t size) {
  const uint16_t s = spans->getCount();
  const uint64_t perSpan = sized ? size / s : 0;
  const VX_LD_PARAMS &p = ld->parameters;
  for (uint16_t k = 0; k < s; ++k) {
    ld->span[k].array_ref = arrays.refs[k];
    ld->span[k].start_block = 0;
    uint64_t blocks = whole;
    if (sized) {
      // The share of a RAID 1E drive is worked out as for RAID 1; the record itself keeps RAID 1E.
      const uint8_t primary = p.prl == VX_PRL_RAID1E ? uint8_t(VX_PRL_RAID1) : p.prl;
      // With the shared layout the full size goes over the drives of all spans together, otherwise
      // each span's part goes over its own drives. For 1200 blocks on two spans of 3 drives, the
      // first way passes 6 drives and 1200 blocks, the second 3 drives and 600.
      const bool divided = enhancedShare
                               ? raid_geometry::perDriveBlocks(primary, arrays.total, size, &blocks)
                               : raid_geometry::perDriveBlocks(primary, spans->get(k)->getCount(), perSpan, &blocks);
      if (!divided) {
        appLog(AppLogLevel::WARNING, "Raid level not of span type");
        return false;
      }
    }
    ld->span[k].num_blocks = blocks;
  }
  return true;
}

} // namespace

uint32_t VkiData::getPdBlkSzMask(uint8_t code, uint64_t *mask) {
  // Code 7 clears the low 7 bits, so 1000 & mask is 896, the last multiple of 128 below it. The
  // modulo keeps the shift under 64, since a shift by the full width is undefined.
  if (mask != nullptr) *mask = ~uint64_t{0} << (code % 64);
  return 0;
}

int32_t VkiData::getDeviceIdFromEnclSlotId(uint16_t enclDeviceId, uint8_t slot) {
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  if (getVxPdList(&raw, &length) != 0) return -1;
  const PdListView list(raw, length);
  for (uint32_t i = 0; i < list.count(); ++i) {
    const VX_PD_ADDRESS *a = list.entry(i);
    // SCSI device type 0 is a direct-access device, so an enclosure or other entry with the same
    // position does not match.
    if (a->encl_device_id == enclDeviceId && a->slot_number == slot && a->scsi_dev_type == 0) {
      return a->device_id;
    }
  }
  return -1;
}

// Works on the held configuration and writes existingArrayIndex only when it returns true. The
// index is a position in that configuration, not an array ref.
bool VkiData::isDeviceAlreadyConfigured(uint16_t enclDeviceId, uint8_t slot) {
  const int32_t id = getDeviceIdFromEnclSlotId(enclDeviceId, slot);
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  if (id < 0 || getVxCfgData(&raw, 0, &length) != 0) return false;
  const CfgView config(raw, length);
  for (uint16_t i = 0; i < config.arrayCount(); ++i) {
    if (config.array(i).holdsDevice(static_cast<uint16_t>(id))) {
      existingArrayIndex = i;
      return true;
    }
  }
  return false;
}

uint32_t VkiData::fillPolicies(const VdCreateParams *params, uint8_t *cachePolicy,
                               uint8_t *stripCode) {
  uint8_t policy = 0;
  // Zero is the enabling value for write back, read ahead and cached I/O, so a block left at its
  // defaults sets these three bits. A read_policy of 2 or more sets neither read bit.
  if (params->write_policy == 0) policy |= VX_LD_CACHE_WRITE_BACK;
  if (params->read_policy == 0) policy |= VX_LD_CACHE_READ_AHEAD;
  if (params->read_policy == 1) policy |= VX_LD_CACHE_ADAPTIVE;
  if (params->io_policy == 0) policy |= VX_LD_CACHE_CACHED_IO;
  if (params->bad_bbu_cache == 1) policy |= VX_LD_CACHE_BAD_BBU;
  *cachePolicy = policy;
  *stripCode = params->strip_size;
  return 0;
}

// --- target ids ---------------------------------------------------------------------------

bool VkiData::isTargetIdAlreadyUsed(uint8_t targetId) {
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  // With refresh 0, the candidates of one getAvailableTargetId run are tested against the fresh
  // read made at its start, not against a new read each.
  if (getVxCfgData(&raw, 0, &length) != 0) return false;
  return CfgView(raw, length).findLd(targetId) != nullptr;
}

bool VkiData::isTargetIdAlreadyUsedOnAnotherNode(uint8_t targetId) {
  VX_CTRL_INFO info;
  if (readCtrlInfo(controller_, &info) != 0 || info.max_ha_nodes <= 1) return false;
  if (!otherNodeTargetIds.held()) {
    uint8_t *list = nullptr;
    if (fetchTargetIdList(controller_, VX_DCMD_LD_LIST_QUERY, kPeerListKind, &list) != 0) return false;
    // fetchTargetIdList hands back a bare pointer, so the length is worked out again from the
    // count in the list's header before the member takes the buffer over.
    const uint32_t size = TargetIdListView::readSize(TargetIdListView(list, kVxTargetIdListFirstReadSize).statedCount());
    otherNodeTargetIds.bytes.reset(list);
    otherNodeTargetIds.length = size;
  }
  return TargetIdListView(otherNodeTargetIds.data(), otherNodeTargetIds.length).contains(targetId);
}

uint32_t VkiData::getPinnedTargetIdsList(uint8_t **list) {
  Trace t("getPinnedTargetIdsList");
  return t.exit(fetchTargetIdList(controller_, VX_DCMD_LD_LIST_QUERY, kPinnedListKind, list));
}

bool VkiData::isTargetIdPinned(uint8_t targetId) {
  VX_CTRL_INFO info;
  // An unreadable answer counts as pinned, so getAvailableTargetId passes the id over rather than
  // hand out one that may be reserved.
  if (readCtrlInfo(controller_, &info) != 0) return true;
  if ((info.adapter_operations >> 30 & 1u) == 0) return false;
  uint8_t *list = nullptr;
  if (getPinnedTargetIdsList(&list) != 0) return true;
  std::unique_ptr<uint8_t[]> owned(list);
  return targetIdListHolds(list, targetId);
}

// The refresh inside replaces the held configuration, so a pointer or CfgView obtained from
// getVxCfgData earlier is dead afterwards. targetId is written only on success.
uint32_t VkiData::getAvailableTargetId(uint8_t *targetId) {
  Trace t("getAvailableTargetId");
  VX_CTRL_INFO info;
  uint32_t status = readCtrlInfo(controller_, &info);
  if (status != 0) return status;
  // Against the configuration as it is now, not as an earlier step of the run read it.
  uint8_t *raw = nullptr;
  if ((status = getVxCfgData(&raw, 1)) != 0) return status;
  // The 16-bit counter lets the loop end with a limit of 256, where an 8-bit one would wrap before
  // reaching it.
  for (uint16_t id = 0; id < info.max_lds; ++id) {
    const uint8_t candidate = static_cast<uint8_t>(id);
    // The tests stop at the first hit, so the pinned list, which is not cached, is asked for only
    // when the other two find the id free.
    if (!isTargetIdAlreadyUsed(candidate) && !isTargetIdAlreadyUsedOnAnotherNode(candidate) &&
        !isTargetIdPinned(candidate)) {
      *targetId = candidate;
      return t.exit(0);
    }
  }
  return kStatusFailure;
}

// --- one array ----------------------------------------------------------------------------

uint32_t VkiData::fillWrConfigStruct(VdCreateParams *params, uint8_t diskCachePolicy) {
  // Builds the image in writeBuffer for addVd to send. It relies on addVd having set
  // existingArrayFlag, existingArrayIndex and minDriveSize for this same block of drives.
  Trace t("fillWrConfigStruct");
  if (params == nullptr || params->drives == nullptr || params->drives->getCount() == 0) {
    return kStatusFailure;
  }
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  uint32_t status = getVxCfgData(&raw, 1, &length);
  if (status != 0) return status;
  const CfgView config(raw, length);
  VX_CONFIG_DATA header;
  if ((status = readCfgHeader(controller_, config.extendedArrays(), &header)) != 0) return status;
  const uint16_t n = params->drives->getCount();
  uint64_t mask = 0, perDrive = 0;
  getPdBlkSzMask(params->strip_size, &mask);
  if (!raid_geometry::perDriveBlocks(params->raid_level, n, params->size, &perDrive)) {
    return kStatusFailure;
  }
  // Rounded down to whole strips: with strip code 9, a share of 10000 blocks becomes 9728, which
  // is 19 strips of 512.
  const uint64_t spanLength = perDrive & mask;

  CfgImage image;
  if (!image.start(writeBuffer, 1, header.array_size, 1, 0)) return kStatusFailure;
  const CfgArrayView existing =
      existingArrayFlag != 0 ? config.array(existingArrayIndex) : CfgArrayView();
  std::set<uint16_t> taken;
  const uint16_t ref = existing.present() ? existing.arrayRef() : nextFreeArrayRef(config, taken);
  std::vector<CfgArrayDrive> rows;
  for (uint16_t i = 0; i < n; ++i) {
    EnclSlotId *slot = params->drives->get(i);
    const int32_t id = slot != nullptr ? getDeviceIdFromEnclSlotId(slot->getEnclId(), slot->getSlotId()) : -1;
    // A drive not found is no drive of the array: never another array's entry in its place.
    if (id < 0) return kStatusFailure;
    VX_PD_INFO info;
    if ((status = readPdInfo(controller_, static_cast<uint16_t>(id), &info)) != 0) return status;
    CfgArrayDrive row;
    row.deviceId = static_cast<uint16_t>(id);
    row.seqNum = info.seq_num;
    // Drives of an existing array keep the state the controller reports, so a failed or rebuilding
    // one is not declared online; drives of a new array start online.
    row.fwState = existingArrayFlag != 0 ? info.fw_state : uint16_t(VX_PD_STATE_ONLINE);
    rows.push_back(row);
  }
  image.putArray(0, ref, minDriveSize, rows);

  VX_LD_CONFIG *ld = image.ld(0);
  uint8_t targetId = 0;
  // The refresh in this call frees the reply that config and existing look into. What is needed
  // from them, ref and the rows, was copied before, and neither view may be used from here on.
  if (getAvailableTargetId(&targetId) != 0) return kStatusFailure;
  // A block used again drops its former id here, so vdId has to be null or a heap object. The new
  // id is stored before the controller has accepted anything and is null when memory runs out, so
  // callers should read it only after addVd returned 0, and check it.
  delete params->vdId;
  params->vdId = new (std::nothrow) VdIdVki(0, targetId, 0xFFFF);
  uint8_t policy = 0, strip = 0;
  fillPolicies(params, &policy, &strip);
  ld->properties.ld_ref.target_id = targetId;
  ld->properties.default_cache_policy = policy;
  ld->properties.current_cache_policy = policy;
  ld->properties.disk_cache_policy = diskCachePolicy;
  ld->properties.no_bgi = params->init_option;
  ld->properties.flags = ldFlags(params->prop_flag, params->force_emulation);
  ld->properties.power_policy = params->power_savings;
  ld->properties.current_power_savings = params->power_savings;
  VX_LD_PARAMS &p = ld->parameters;
  p.strip_size = strip;
  p.encryption_type = params->create_option;
  p.sscd_type = params->create_mode;
  p.pi_state = params->ld_flags;
  // RAID 1 on three or more drives is written as RAID 1E, on two as RAID 1; the size above was
  // worked out with the level as requested.
  p.prl = params->raid_level == VX_PRL_RAID1 && n >= 3 ? uint8_t(VX_PRL_RAID1E) : params->raid_level;
  p.rlq = params->raid_level == VX_PRL_RAID5 || params->raid_level == VX_PRL_RAID6 ? 3 : 0;
  p.num_drives = static_cast<uint8_t>(n);
  p.span_depth = 1;
  p.state = VX_LD_STATE_OPTIMAL;
  ld->span[0].start_block = params->start_block;
  ld->span[0].num_blocks = spanLength;
  ld->span[0].array_ref = ref;
  appLog(AppLogLevel::INFO, "vd PRL = %d, Target ID = %d", p.prl, targetId);
  return t.exit(0);
}

// Settles the array and its size, has fillWrConfigStruct build the image and sends it with
// sendCfgAdd. The fields it sets are shared by the whole instance, so two calls must not overlap.
uint32_t VkiData::addVd(VdCreateParams *params) {
  Trace t("addVd");
  if (params == nullptr || params->drives == nullptr) return kStatusFailure;
  existingArrayFlag = 0;
  minDriveSize = 0;
  bool first = true;
  for (uint16_t i = 0; i < params->drives->getCount(); ++i) {
    EnclSlotId *slot = params->drives->get(i);
    if (slot == nullptr) return kStatusFailure;
    // The first drive found in an array decides for the whole block, and the minimum gathered so
    // far is replaced by that array's size below.
    if (isDeviceAlreadyConfigured(slot->getEnclId(), slot->getSlotId())) {
      existingArrayFlag = 1;
      break;
    }
    const int32_t id = getDeviceIdFromEnclSlotId(slot->getEnclId(), slot->getSlotId());
    VX_PD_INFO info;
    // A drive that cannot be found or read is only left out of the minimum here;
    // fillWrConfigStruct looks it up again and refuses the block if that fails too.
    if (id < 0 || readPdInfo(controller_, static_cast<uint16_t>(id), &info) != 0) continue;
    // The flag is needed because minDriveSize starts at 0, which no size could undercut. Sizes of
    // 1000, 900 and 950 leave 900.
    if (first || info.coerced_size < minDriveSize) minDriveSize = info.coerced_size;
    first = false;
  }
  if (existingArrayFlag != 0) {
    uint8_t *raw = nullptr;
    uint32_t length = 0;
    // Refresh stays 0 because existingArrayIndex is a position in the configuration held now.
    if (getVxCfgData(&raw, 0, &length) != 0) return kStatusFailure;
    minDriveSize = CfgView(raw, length).array(existingArrayIndex).size();
  }
  uint32_t status = fillWrConfigStruct(params, params->disk_cache_policy);
  if (status == 0) status = sendCfgAdd(controller_, writeBuffer);
  writeBuffer.release();
  return t.exit(status);
}

// --- spans --------------------------------------------------------------------------------

uint32_t VkiData::fillWrConfigStructForSpan(VirtualDisk *templateVd,
                                            List<ArrayList<PhysicalDevice *> *> *spans,
                                            VdCreateParams *params, uint8_t diskCachePolicy) {
  // Order matters: CreateSvd has to fill spanMinSize first, putSpanArrays must be done with config
  // before getAvailableTargetId refreshes it, and the parameters are written before the extents,
  // which read the level from them. The image stays in writeBuffer for CreateSvd to send.
  Trace t("fillWrConfigStructForSpan");
  if (templateVd == nullptr || spans == nullptr || params == nullptr) return kStatusFailure;
  const uint16_t s = spans->getCount();
  // The upper bound keeps the indexes into ld->span in range; at least one span makes
  // spans->get(0) and the division by s valid.
  if (s == 0 || s > kVxLdMaxSpans) return kStatusFailure;
  VX_CTRL_INFO info;
  uint32_t status = readCtrlInfo(controller_, &info);
  if (status != 0) return status;
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  if ((status = getVxCfgData(&raw, 1, &length)) != 0) return status;
  const CfgView config(raw, length);
  VX_CONFIG_DATA header;
  if ((status = readCfgHeader(controller_, config.extendedArrays(), &header)) != 0) return status;
  CfgImage image;
  if (!image.start(writeBuffer, s, header.array_size, 1, 0)) return kStatusFailure;

  // Every array gets the size of the smallest drive of all spans: minimums of 1000 and 800 give
  // 800, before rounding down to strips.
  uint64_t smallest = spanMinSize[0];
  for (uint16_t i = 1; i < s; ++i) smallest = std::min(smallest, spanMinSize[i]);
  // Size 0, or a size at or above max_size, means the whole of the smallest drive; only a value in
  // between is shared out.
  const bool sized = params->size != 0 && params->size < params->max_size;
  SpanTemplate from;
  if ((status = readSpanTemplate(templateVd, &from)) != 0) return status;
  uint64_t mask = 0;
  getPdBlkSzMask(from.strip, &mask);
  SpanArrays arrays;
  if ((status = putSpanArrays(controller_, config, spans, smallest & mask, image, &arrays)) != 0) return status;

  VX_LD_CONFIG *ld = image.ld(0);
  uint8_t targetId = 0;
  if (getAvailableTargetId(&targetId) != 0) return kStatusFailure;
  // The template gets the id before the controller has accepted the drive, so it changes even when
  // the send fails. An id of another type is left alone.
  if (auto *id = dynamic_cast<VdIdVki *>(templateVd->getId())) id->setTargetId(targetId);
  uint8_t defaultCache = from.defaultCache;
  uint8_t currentCache = 0;
  // Cached I/O is added to the template's default policy, and the same byte serves as the current
  // one. Otherwise both policies stay as the template has them.
  if (params->io_policy == 0) {
    defaultCache |= VX_LD_CACHE_CACHED_IO;
    currentCache = defaultCache;
  } else if ((status = templateVd->getCurrentCachePolicy(&currentCache)) != 0) {
    return status;
  }
  ld->properties.ld_ref.target_id = targetId;
  ld->properties.default_cache_policy = defaultCache;
  ld->properties.current_cache_policy = currentCache;
  ld->properties.disk_cache_policy = diskCachePolicy;
  ld->properties.no_bgi = params->init_option;
  ld->properties.flags = ldFlags(params->prop_flag, params->force_emulation);
  const bool enhancedShare = fillSpanLdParameters(ld->parameters, *params, from,
                                                  static_cast<uint8_t>(spans->get(0)->getCount()), s, arrays, sized, info);
  if (!fillSpanExtents(ld, spans, arrays, smallest & mask, sized, enhancedShare, params->size)) return kStatusFailure;
  appLog(AppLogLevel::INFO, "vd PRL = %d, Target ID = %d", ld->parameters.prl, targetId);
  return t.exit(0);
}

uint32_t VkiData::CreateSvd(VirtualDisk *templateVd, List<ArrayList<PhysicalDevice *> *> *spans,
                            VdCreateParams *params) {
  Trace t("CreateSvd");
  if (spans == nullptr || params == nullptr || spans->getCount() > kVxLdMaxSpans) return kStatusFailure;
  for (uint16_t i = 0; i < spans->getCount(); ++i) {
    ArrayList<PhysicalDevice *> *span = spans->get(i);
    // A null or empty span keeps 0 here and is refused later by putSpanArrays, before anything is
    // sent.
    uint64_t smallest = 0;
    for (uint16_t k = 0; span != nullptr && k < span->getCount(); ++k) {
      uint64_t coerced = 0;
      if (span->get(k) == nullptr) return kStatusFailure;
      const uint32_t status = span->get(k)->getCoercedSize(&coerced);
      if (status != 0) return status;
      if (k == 0 || coerced < smallest) smallest = coerced;
    }
    spanMinSize[i] = smallest;
  }
  uint32_t status = fillWrConfigStructForSpan(templateVd, spans, params, params->disk_cache_policy);
  if (status == 0) status = sendCfgAdd(controller_, writeBuffer);
  writeBuffer.release();
  return t.exit(status);
}

// --- spin-up ------------------------------------------------------------------------------

uint32_t VkiData::SpinUpPds(uint32_t count, const uint16_t *deviceIds, uint32_t *answered) {
  Trace t("SpinUpPds");
  if (count == 0) return 0;
  if (deviceIds == nullptr || count > kMaxPendingSpinUp) return kStatusFailure;
  // Three drives make 10 + 2 * 3 = 16 bytes: the size at byte 0, the count at 4 and the 16-bit ids
  // from 10 on.
  const uint32_t size = kSpinUpHeader + 2 * count;
  std::vector<uint8_t> request(size, 0);
  std::memcpy(request.data(), &size, 4);
  std::memcpy(request.data() + 4, &count, 4);
  std::memcpy(request.data() + kSpinUpHeader, deviceIds, 2 * size_t{count});
  DcmdVkiDpParams dcmd(VX_DCMD_PD_SPINUP, 0, 0, 0, DpBuffer(request.data(), size), size, 0, 0);
  const uint32_t status = static_cast<uint32_t>(controller_->sendCommand(&dcmd));
  // The drives take their time to come up, whether the request was taken or not.
  System::getInstance()->sleep(kSpinUpWaitSeconds);
  // The reply comes back in the request's own buffer, so the count at byte 4 is now the
  // firmware's. On a failed status answered is not written.
  if (status == 0 && answered != nullptr) std::memcpy(answered, request.data() + 4, 4);
  return t.exit(status);
}
