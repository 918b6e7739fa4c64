// RmDataVki: saving the configuration, the controller properties and the SSD cache's list to
// a file, and restoring them. The file is outside input: restore checks all of it (sizes,
// checksum, every record count and size, the drives it names) before it sends anything, so a
// refused file leaves the controller as it was.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "access/controller.h"
#include "access/exp_ld.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/file_io.h"
#include "core/status.h"
#include "data/config/cfg_file.h"
#include "data/config/cfg_view.h"
#include "data/config/rm_data_vki.h"
#include "data/config/rm_data_vki_support.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/list_views.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_ld_list.h"

using rm_data_vki::Trace;

namespace {

constexpr uint32_t kHeader = sizeof(VX_CONFIG_DATA);
constexpr uint32_t kSscSizeOverCount = 15;    // the list's size field: 15 + its count
constexpr uint32_t kAllTargets = 255;
// The controller counts its arrays, virtual drives and spares in bytes: a file stating more
// records than that was made by no controller (and would only cost time to walk).
constexpr uint16_t kMaxRecords = 256;

uint32_t loadU32(const uint8_t *p) {
  uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The array record at index i (standard or extended layout).
struct ArrayRecord {
  uint8_t *at = nullptr;
  bool extended = false;

  unsigned drives() const {
    return extended ? reinterpret_cast<const VX_ARRAY_EXT *>(at)->num_drives
                    : reinterpret_cast<const VX_ARRAY *>(at)->num_drives;
  }
  uint16_t ref() const {
    return extended ? reinterpret_cast<const VX_ARRAY_EXT *>(at)->array_ref
                    : reinterpret_cast<const VX_ARRAY *>(at)->array_ref;
  }
  // The device id and sequence number of row k.
  uint16_t *deviceId(unsigned k) const {
    return extended ? &reinterpret_cast<VX_ARRAY_EXT *>(at)->pd[k].device_id
                    : &reinterpret_cast<VX_ARRAY *>(at)->pd[k].device_id;
  }
  uint16_t *seqNum(unsigned k) const {
    return extended ? &reinterpret_cast<VX_ARRAY_EXT *>(at)->pd[k].seq_num
                    : &reinterpret_cast<VX_ARRAY *>(at)->pd[k].seq_num;
  }
};

// A checked configuration in a buffer of its own: its records can be walked and changed.
struct CfgRecords {
  uint8_t *base = nullptr;
  VX_CONFIG_DATA header = {};

  ArrayRecord array(uint16_t i) const {
    return ArrayRecord{base + kHeader + size_t{i} * header.array_size,
                       header.array_size == sizeof(VX_ARRAY_EXT)};
  }
  VX_LD_CONFIG *ld(uint16_t i) const {
    return reinterpret_cast<VX_LD_CONFIG *>(base + kHeader + size_t{header.array_count} * header.array_size +
                                            size_t{i} * header.ld_size);
  }
  VX_SPARE *spare(uint16_t i) const {
    return reinterpret_cast<VX_SPARE *>(base + kHeader + size_t{header.array_count} * header.array_size +
                                        size_t{header.ld_count} * header.ld_size +
                                        size_t{i} * header.spare_size);
  }
  // The index of the array record with that ref; -1 when none has it.
  int arrayIndex(uint16_t ref) const {
    for (uint16_t i = 0; i < header.array_count; ++i) {
      if (array(i).ref() == ref) return i;
    }
    return -1;
  }
};

// The configuration's own layout: sizes, counts, record sizes and every count inside a record.
bool checkLayout(const uint8_t *config, uint32_t size) {
  if (size < kHeader) return false;
  VX_CONFIG_DATA h;
  std::memcpy(&h, config, sizeof h);
  if (h.size != size) return false;
  if (h.array_size != sizeof(VX_ARRAY) && h.array_size != sizeof(VX_ARRAY_EXT)) return false;
  if (h.ld_size != sizeof(VX_LD_CONFIG) || h.spare_size != sizeof(VX_SPARE)) return false;
  const uint64_t stated = uint64_t{kHeader} + uint64_t{h.array_count} * h.array_size +
                          uint64_t{h.ld_count} * h.ld_size + uint64_t{h.spare_count} * h.spare_size;
  if (stated != size) return false;
  if (h.array_count > kMaxRecords || h.ld_count > kMaxRecords || h.spare_count > kMaxRecords) return false;
  CfgRecords r{const_cast<uint8_t *>(config), h};
  for (uint16_t i = 0; i < h.array_count; ++i) {
    const unsigned drives = r.array(i).drives();
    if (drives == 0 || drives > kVxArrayMaxDrives) return false;
  }
  for (uint16_t i = 0; i < h.ld_count; ++i) {
    const VX_LD_CONFIG *ld = r.ld(i);
    const uint8_t depth = ld->parameters.span_depth;
    if (depth == 0 || depth > kVxLdMaxSpans) return false;
    for (uint8_t k = 0; k < depth; ++k) {
      if (r.arrayIndex(ld->span[k].array_ref) < 0) return false;
    }
  }
  for (uint16_t i = 0; i < h.spare_count; ++i) {
    if (r.spare(i)->array_count > kVxSpareMaxArrays) return false;
  }
  return true;
}

} // namespace

uint32_t cfgFileChecksum(const uint8_t *config, uint32_t size) {
  uint32_t sum = 0;
  for (uint32_t at = 0; config != nullptr && at + 4 <= size; at += 4) sum += loadU32(config + at);
  return 0u - sum;
}

uint64_t cfgFileMaxSize() { return kVxCfgMaxSize + kCfgFileFixedSize; }

bool checkCfgFileImage(const uint8_t *file, uint64_t length, CfgFileParts *parts) {
  if (file == nullptr || parts == nullptr || length < sizeof(CfgFileHeader) || length > cfgFileMaxSize()) {
    return false;
  }
  CfgFileHeader h;
  std::memcpy(&h, file, sizeof h);
  if (h.total_size != length) return false;
  if (std::memcmp(h.signature, kCfgFileSignature, sizeof kCfgFileSignature) != 0) return false;
  if (h.cfg_size < kHeader || uint64_t{h.cfg_size} + kCfgFileFixedSize > length) return false;
  const uint8_t *config = file + sizeof(CfgFileHeader);
  if (cfgFileChecksum(config, h.cfg_size) != h.checksum) return false;
  if (!checkLayout(config, h.cfg_size)) return false;
  const uint64_t rest = length - kCfgFileFixedSize - h.cfg_size;
  const uint8_t *list = config + h.cfg_size + kCfgFilePropertiesSize;
  if (rest != 0) {
    if (rest < kVxTargetIdListHeaderSize) return false;
    const uint32_t sizeField = loadU32(list);
    const uint32_t count = loadU32(list + 4);
    if (sizeField != rest || count > 256 || sizeField < kSscSizeOverCount + count) return false;
  }
  parts->config = config;
  parts->configSize = h.cfg_size;
  parts->properties = config + h.cfg_size;
  parts->sscList = rest != 0 ? list : nullptr;
  parts->sscListSize = static_cast<uint32_t>(rest);
  return true;
}

namespace {

std::string lastRefusal;

// The bounded fields of the properties block, with the labels the setters' rows show.
struct BoundedProperty {
  size_t offset;
  uint8_t max;
  const char *label;
};
const BoundedProperty kBoundedProperties[] = {
    {offsetof(VX_CTLR_PROP, rebuild_rate), kVxCtlrPropRateMax, "Rebuildrate"},
    {offsetof(VX_CTLR_PROP, patrol_read_rate), kVxCtlrPropRateMax, "Patrol Read Rate"},
    {offsetof(VX_CTLR_PROP, bgi_rate), kVxCtlrPropRateMax, "BGI Rate"},
    {offsetof(VX_CTLR_PROP, cc_rate), kVxCtlrPropRateMax, "CC Rate"},
    {offsetof(VX_CTLR_PROP, recon_rate), kVxCtlrPropRateMax, "ReconRate"},
    {offsetof(VX_CTLR_PROP, coercion_mode), kVxCtlrPropCoercionMax, "Coercion Mode"},
    {offsetof(VX_CTLR_PROP, auto_detect_backplane), kVxCtlrPropBackplaneMax, "BackPlaneState"},
};
static_assert(sizeof(VX_CTLR_PROP) == kCfgFilePropertiesSize, "the file keeps the whole record");

} // namespace

std::string cfgFilePropertyRefusal(const uint8_t *properties) {
  if (properties == nullptr) return std::string();
  for (const BoundedProperty &field : kBoundedProperties) {
    const uint8_t value = properties[field.offset];
    if (value <= field.max) continue;
    return std::string("The file's ") + field.label + " is " + std::to_string(value) +
           ", the valid range is from 0 to " + std::to_string(field.max);
  }
  return std::string();
}

const std::string &lastCfgFileRefusal() { return lastRefusal; }

uint32_t RmDataVki::saveConfiguration(const char *fileName) {
  Trace t("saveConfiguration");
  Controller *controller = getController();
  if (fileName == nullptr || controller == nullptr || vkiData_ == nullptr) return kStatusFailure;
  // Read afresh: an earlier step of the run may have changed the configuration.
  uint8_t *config = nullptr;
  uint32_t held = 0;
  uint32_t status = vkiData_->getVxCfgData(&config, 1, &held);
  if (status != 0) return status;
  if (config == nullptr || held < kHeader) return kStatusFailure;
  const uint32_t size = loadU32(config);
  if (size < kHeader || size > held) return kStatusFailure;

  uint8_t properties[kCfgFilePropertiesSize] = {};
  DcmdVkiDpParams request(VX_DCMD_CTRL_GET_PROPERTIES, 0, 0, 0, DpBuffer(properties, sizeof properties),
                          0, 0, 0);
  status = static_cast<uint32_t>(controller->sendCommand(&request));
  if (status != 0) return status;

  // The list is kept only when its size field stays inside what was read.
  uint8_t *raw = nullptr;
  std::unique_ptr<uint8_t[]> list;
  uint32_t listSize = 0;
  if (getSscdTargetIdsList(&raw, kAllTargets) == 0 && raw != nullptr) {
    list.reset(raw);
    const uint32_t count = TargetIdListView(raw, kVxTargetIdListHeaderSize).statedCount();
    const uint32_t room = count == 0 ? kVxTargetIdListFirstReadSize : TargetIdListView::readSize(count);
    const uint32_t stated = loadU32(raw);
    if (stated >= kVxTargetIdListHeaderSize && stated <= room) listSize = stated;
  }

  CfgFileHeader header = {};
  std::memcpy(header.version, kCfgFileVersion, sizeof kCfgFileVersion);
  std::memcpy(header.signature, kCfgFileSignature, sizeof kCfgFileSignature);
  header.cfg_size = size;
  header.checksum = cfgFileChecksum(config, size);
  header.total_size = uint64_t{kCfgFileFixedSize} + size + listSize;

  FileIO *files = FileIO::getInstance();
  FileHandle *file = files->openOutputFileReplacing(fileName);
  if (file == nullptr) return kStatusFailure;
  bool written = files->write(&header, sizeof header, 1, file) == 1 &&
                 files->write(config, size, 1, file) == 1 &&
                 files->write(properties, sizeof properties, 1, file) == 1 &&
                 (listSize == 0 || files->write(list.get(), listSize, 1, file) == 1);
  // Kept only when all of it reached the file; else the file is as it was.
  if (!written) {
    files->discard(file);
    return kStatusFailure;
  }
  if (files->close(file) != 0) return kStatusFailure;
  return t.exit(0);
}

namespace {

// The whole file, bounded before anything is read: false when it cannot be read whole.
bool readCfgFile(const char *fileName, std::vector<uint8_t> *bytes) {
  FileIO *files = FileIO::getInstance();
  FileHandle *file = files->openInputFile(fileName, cfgFileMaxSize());
  if (file == nullptr) return false;
  bool ok = files->seek(file, 0, FILEIO_SEEK_END) == 0;
  const int32_t length = ok ? files->tell(file) : -1;
  ok = ok && length >= 0 && static_cast<uint64_t>(length) <= cfgFileMaxSize() &&
       files->seek(file, 0, FILEIO_SEEK_START) == 0;
  if (ok) {
    bytes->assign(static_cast<size_t>(length), 0);
    ok = length == 0 || files->read(bytes->data(), static_cast<uint32_t>(length), 1, file) == 1;
  }
  files->close(file);
  return ok;
}

// The drive of the list with that device id; null when none is present.
PhysicalDevice *presentDrive(ArrayList<PhysicalDevice *> &drives, uint16_t id) {
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    uint16_t deviceId = 0;
    PhysicalDevice *pd = drives.get(i);
    if (pd != nullptr && pd->getDeviceId(&deviceId) == 0 && deviceId == id) return pd;
  }
  return nullptr;
}

// Every drive the file names must be present (a missing position excepted): the records take
// the drives' current sequence numbers, and the arrays' drives are spun up once all are found,
// so that a file naming an absent drive changes nothing, not even a spin-up. 0 or the status.
uint32_t claimDrives(const CfgRecords &in, ArrayList<PhysicalDevice *> &drives) {
  std::vector<PhysicalDevice *> members;
  for (uint16_t a = 0; a < in.header.array_count; ++a) {
    const ArrayRecord array = in.array(a);
    for (unsigned k = 0; k < array.drives(); ++k) {
      const uint16_t id = *array.deviceId(k);
      if (id == kVxNoDevice) continue;
      PhysicalDevice *pd = presentDrive(drives, id);
      uint16_t seq = 0;
      if (pd == nullptr || pd->getSeqNum(&seq) != 0) return kStatusFailure;
      *array.seqNum(k) = seq;
      members.push_back(pd);
    }
  }
  for (uint16_t s = 0; s < in.header.spare_count; ++s) {
    VX_SPARE *spare = in.spare(s);
    PhysicalDevice *pd = presentDrive(drives, spare->device_id);
    uint16_t seq = 0;
    if (pd == nullptr || pd->getSeqNum(&seq) != 0) return kStatusFailure;
    spare->seq_num = seq;
  }
  for (PhysicalDevice *pd : members) {
    const uint32_t status = pd->spinUp();
    if (status != 0) return status;
  }
  return 0;
}

bool leftOut(const VX_LD_CONFIG *ld) { return (ld->parameters.volume_flags & VX_LD_VOLUME_EPD) != 0; }

// Every array goes back but one that only left-out virtual drives span: also one that only a
// later span of a virtual drive names or that carries none, so that spans and spare
// dedications find their arrays.
bool arrayKept(const CfgRecords &in, uint16_t ref) {
  bool spanned = false, kept = false;
  for (uint16_t l = 0; l < in.header.ld_count; ++l) {
    const VX_LD_CONFIG *ld = in.ld(l);
    for (uint8_t k = 0; k < ld->parameters.span_depth; ++k) {
      if (ld->span[k].array_ref != ref) continue;
      spanned = true;
      kept = kept || !leftOut(ld);
    }
  }
  return !spanned || kept;
}

// The write to send, in a buffer of the saved size: EPD volumes are not recreated, nor the
// arrays only they span; every LD record's sequence number is 0.
std::vector<uint8_t> restoredConfig(const CfgRecords &in, uint32_t size) {
  for (uint16_t l = 0; l < in.header.ld_count; ++l) in.ld(l)->properties.ld_ref.seq_num = 0;
  std::vector<uint8_t> out(size, 0);
  uint8_t *at = out.data() + kHeader;
  uint16_t arrays = 0, lds = 0;
  for (uint16_t a = 0; a < in.header.array_count; ++a) {
    if (!arrayKept(in, in.array(a).ref())) continue;
    std::memcpy(at, in.array(a).at, in.header.array_size);
    at += in.header.array_size;
    ++arrays;
  }
  for (uint16_t l = 0; l < in.header.ld_count; ++l) {
    if (leftOut(in.ld(l))) continue;
    std::memcpy(at, in.ld(l), sizeof(VX_LD_CONFIG));
    at += sizeof(VX_LD_CONFIG);
    ++lds;
  }
  for (uint16_t s = 0; s < in.header.spare_count; ++s) {
    std::memcpy(at, in.spare(s), sizeof(VX_SPARE));
    at += sizeof(VX_SPARE);
  }
  VX_CONFIG_DATA header = in.header;
  header.array_count = arrays;
  header.ld_count = lds;
  header.size = static_cast<uint32_t>(at - out.data());
  std::memcpy(out.data(), &header, sizeof header);
  return out;
}

// The saved controller properties, under the controller's own sequence number, then the SSD
// cache's list when it names any: the status of the last request.
uint32_t restoreSettings(Controller *controller, Adapter &adapter, const CfgFileParts &parts) {
  uint8_t properties[kCfgFilePropertiesSize];
  std::memcpy(properties, parts.properties, sizeof properties);
  uint16_t seq = 0;
  adapter.getseqNum(&seq);
  std::memcpy(properties, &seq, sizeof seq);
  DcmdVkiDpParams setProperties(VX_DCMD_CTRL_SET_PROPERTIES, 0, 0, 0,
                                DpBuffer(properties, sizeof properties), sizeof properties, 0, 0);
  uint32_t status = static_cast<uint32_t>(controller->sendCommand(&setProperties));
  if (parts.sscList != nullptr && loadU32(parts.sscList + 4) != 0) {
    std::vector<uint8_t> list(parts.sscList, parts.sscList + parts.sscListSize);
    DcmdVkiDpParams setList(VX_DCMD_LD_SSC_TARGET_IDS_SET, kAllTargets, 0, 0,
                            DpBuffer(list.data(), parts.sscListSize), parts.sscListSize, 0, 0);
    status = static_cast<uint32_t>(controller->sendCommand(&setList));
  }
  return status;
}

} // namespace

uint32_t RmDataVki::restoreConfiguration(const char *fileName) {
  Trace t("restoreConfiguration");
  Controller *controller = getController();
  if (fileName == nullptr || controller == nullptr) return kStatusFailure;
  std::vector<uint8_t> file;
  CfgFileParts parts;
  lastRefusal.clear();
  if (!readCfgFile(fileName, &file) || !checkCfgFileImage(file.data(), file.size(), &parts)) {
    appLog(AppLogLevel::WARNING, "RmDataVki::restoreConfiguration: the file is refused");
    return kStatusFailure;
  }
  // Refused before anything is sent, so the controller keeps what it has.
  lastRefusal = cfgFilePropertyRefusal(parts.properties);
  if (!lastRefusal.empty()) {
    appLog(AppLogLevel::WARNING, "RmDataVki::restoreConfiguration: %s", lastRefusal.c_str());
    return kStatusFailure;
  }
  std::vector<uint8_t> saved(parts.config, parts.config + parts.configSize);
  CfgRecords in{saved.data(), {}};
  std::memcpy(&in.header, saved.data(), sizeof in.header);

  RaidManager *manager = RaidManager::getInstance(controller);
  Adapter *adapter = nullptr;
  if (manager == nullptr || initialize() != 0 || manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusFailure;
  }
  ArrayList<PhysicalDevice *> *drives = nullptr;
  if (getPdList(&drives) != 0 || drives == nullptr) return kStatusFailure;
  std::unique_ptr<ArrayList<PhysicalDevice *>, void (*)(ArrayList<PhysicalDevice *> *)> owned(
      drives, &RmDataVki::deletePdList);
  uint32_t status = claimDrives(in, *drives);
  if (status != 0) return status;

  std::vector<uint8_t> out = restoredConfig(in, parts.configSize);
  DcmdVkiDpParams add(VX_DCMD_CFG_ADD, 0, 0, 0, DpBuffer(out.data(), parts.configSize), parts.configSize,
                      0, 0);
  status = static_cast<uint32_t>(controller->sendCommand(&add));
  if (status != 0) return status;
  if (WinExpLd::getInstance()->isInUseByOs(controller, 0, 0) != 0) return kStatusOsStillUses;
  return t.exit(restoreSettings(controller, *adapter, parts));
}
