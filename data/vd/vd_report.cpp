// VdDataVki: the full report of one virtual drive (its row, its drives and its properties),
// and the EPD and JBOD views (the legend and the full JBOD report).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/exp_ld.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "core/status.h"
#include "data/vd/vd_data_vki.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/list_views.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_info.h"

namespace {

constexpr uint32_t kComplete = 65535;
constexpr size_t kMaxGuidReply = 1u << 20;

json::UnknownElement text(const std::string &value) { return json::String(value); }

// The object words of the controller processed last (its command set the resource's personality).
Resource *words() { return Resource::getInstance(); }

uint32_t percentOf(uint16_t progress) { return uint32_t(progress) * 100 / kComplete; }

std::string activeOperations(const VX_LD_PROGRESS &p) {
  char line[96];
  auto show = [&](const char *name, uint32_t pausedBit, uint16_t progress) {
    if (pausedBit != 0 && (p.paused & pausedBit) != 0) {
      std::snprintf(line, sizeof line, "%s (paused)", name);
    } else {
      std::snprintf(line, sizeof line, "%s (%u%%)", name, static_cast<unsigned>(percentOf(progress)));
    }
    return std::string(line);
  };
  if (p.active & VX_LD_ACTIVE_CC) return show("Consistency Check", VX_LD_ACTIVE_CC, p.cc.progress);
  if (p.active & VX_LD_ACTIVE_FGI) return show("Initialization", 0, p.fgi.progress);
  if (p.active & VX_LD_ACTIVE_BGI) return show("Background Initialization", VX_LD_ACTIVE_BGI, p.bgi.progress);
  if (p.active & VX_LD_ACTIVE_RECON) return show(words()->strReconObj, VX_LD_ACTIVE_RECON, p.recon.progress);
  if (p.active & VX_LD_ACTIVE_ERASE) return show("Erase", VX_LD_ACTIVE_ERASE, p.cc.progress);
  return "None";
}

const char *encryptionWord(uint8_t type) { return vxWordOf(kVxLdEncryptionWords, type, ""); }

// The 24 GUID bytes as the report writes them: two digits below 0x10 too, 0xFF left out.
std::string guidText(const uint8_t *guid) {
  std::string out;
  char part[4];
  for (int i = 0; i < 24; ++i) {
    if (guid[i] < 0x10) out += "0";
    if (guid[i] != 0xFF) {
      std::snprintf(part, sizeof part, "%x", guid[i]);
      out += part;
    }
  }
  return out;
}

const char *const kEpdLegends[2][2] = {
    {"ID=JBOD ID|EID=Enclosure Device ID|Slt=Slot No.|DID=Device ID|Onln=Online|\n"
     "Offln=Offline|Intf=Interface|Med=Media Type|SeSz=Sector Size\n",
     "ID=EPD ID|EID=Enclosure Device ID|Slt=Slot No.|DID=Device ID|Onln=Online|\n"
     "Offln=Offline|Intf=Interface|Med=Media Type|SeSz=Sector Size\n"},
    {"ID=JBOD ID|EID=Enclosure Device ID|Slt=Drive Bay No.|DID=Device ID|Onln=Online|\n"
     "Offln=Offline|Intf=Interface|Med=Media Type|SeSz=Sector Size\n",
     "ID=EPD ID|EID=Enclosure Device ID|Slt=Drive Bay No.|DID=Device ID|Onln=Online|\n"
     "Offln-Offline|Intf-Interface|Med-Media Type|SeSz-Sector Size\n"},
};

uint8_t controllerIndex(Controller *controller) {
  ControllerId *id = controller != nullptr ? controller->getControllerId() : nullptr;
  return id != nullptr ? id->getIndex() : 0;
}

}  // namespace

uint32_t VdDataVki::getEPDLegend(const char **legend, bool epd) {
  if (legend == nullptr) return kStatusFailure;
  *legend = kEpdLegends[altTerminology != 0 ? 1 : 0][epd ? 1 : 0];
  return 0;
}

// The GUID of the drive from the controller's GUID list; empty when it cannot be read or the
// drive is not listed.
std::string VdDataVki::guidOfDrive() {
  uint8_t head[40] = {};
  DcmdVkiDpParams first(VX_DCMD_LD_LIST_QUERY_EXT, 0, 0, 0, DpBuffer(head, sizeof head), 0, 0, 0);
  if (getController()->sendCommand(&first) != 0) return "";
  uint32_t size = 0;
  std::memcpy(&size, head, sizeof size);
  if (size < offsetof(VX_LD_GUID_LIST, entry) || size > kMaxGuidReply) return "";
  std::vector<uint8_t> list(size, 0);
  DcmdVkiDpParams whole(VX_DCMD_LD_LIST_QUERY_EXT, 0, 0, 0, DpBuffer(list.data(), size), size, 0, 0);
  if (getController()->sendCommand(&whole) != 0) return "";
  uint32_t count = 0;
  std::memcpy(&count, list.data() + 4, sizeof count);
  // The count is bounded by the bytes received.
  const uint32_t room = (size - offsetof(VX_LD_GUID_LIST, entry)) / sizeof(VX_LD_GUID_ENTRY);
  if (count > room) count = room;
  for (uint32_t i = 0; i < count; ++i) {
    VX_LD_GUID_ENTRY e;
    std::memcpy(&e, list.data() + offsetof(VX_LD_GUID_LIST, entry) + i * sizeof e, sizeof e);
    if (e.target_id == targetId()) return guidText(e.guid);
  }
  return "";
}

namespace {

// The reads the property rows need, made before the first row.
struct Fetched {
  uint8_t strip = 0, depth = 0, perSpan = 0, prl = 0, diskCache = 0, encryption = 0, pi = 0;
  VX_LD_PROGRESS progress = {};
};

// A failure of any ends the report.
uint32_t fetchValues(VdDataVki &vd, Adapter &adapter, Fetched &f) {
  uint32_t status = 0;
  if ((status = vd.getStripeSize(&f.strip)) != 0 || (status = vd.getSpanDepth(&f.depth)) != 0 ||
      (status = vd.getNumDrivesPerSpan(&f.perSpan)) != 0 || (status = vd.getPrl(&f.prl)) != 0 ||
      (status = vd.getDiskCachePolicy(&f.diskCache)) != 0 ||
      (status = vd.getEncryptionType(&f.encryption)) != 0 || (status = adapter.isPISupported(&f.pi)) != 0 ||
      (status = vd.getProgress(&f.progress)) != 0) {
    return status;
  }
  return 0;
}

// What the property rows of the report read: the values fetched first, the drive's blocks as
// the report found them, what an earlier row asked for a later one, and the status the report
// answers.
struct ReportRun : Fetched {
  VdDataVki &vd;
  Adapter &adapter;
  Controller *controller;
  const VX_LD_PROP &props;
  const VX_LD_PARAMS &params;
  bool sscd;
  bool iec;
  uint8_t emulatedDrives = 0;  // the adapter's answer, asked at the emulated-drive row
  bool mfcRead = false;        // the manufacturing defaults were read
  VX_MFC_DEFAULTS mfc = {};
  uint32_t result = 0;  // a read that failed without ending the report
};

// The target ids of the SSD-cache association list; false when it cannot be read (*status:
// the read's answer).
bool sscdTargets(VdDataVki &vd, std::vector<uint8_t> &ids, uint32_t *status) {
  uint8_t *list = nullptr;
  *status = vd.getSscdTargetIdsList(&list);
  const bool read = *status == 0 && list != nullptr;
  if (read) {
    // The list's count is bounded to the buffer by getSscdTargetIdsList.
    uint32_t n = TargetIdListView(list, kVxTargetIdListHeaderSize).statedCount();
    TargetIdListView view(list, uint64_t(kVxTargetIdListHeaderSize) + n);
    for (uint32_t i = 0; i < view.count(); ++i) ids.push_back(view.targetId(i));
  }
  delete[] list;
  return read;
}

// The property rows, in the report's order. A row adds its members (none where its condition
// fails); a status other than 0 ends the report without the properties.
using PropertyRow = uint32_t (*)(ReportRun &, json::Object &);

uint32_t stripSizeRow(ReportRun &r, json::Object &p) {
  if (!r.sscd) {
    p["Strip Size"] = text(r.strip == 0 ? "512Bytes" : kbText(raid_geometry::stripKB(r.strip), r.iec));
  }
  return 0;
}

uint32_t blocksRow(ReportRun &r, json::Object &p) {
  if (const VX_LD_INFO *info = r.vd.heldLdInfo()) {
    p["Number of Blocks"] = json::UInt64(info->size, json::FORMAT_INTEGER);
  }
  return 0;
}

uint32_t emulatedDriveRow(ReportRun &r, json::Object &p) {
  r.adapter.isSupportEmulatedDrives(&r.emulatedDrives);
  if (r.emulatedDrives) {
    uint16_t emulated = 0;
    r.vd.isVdEmulated(&emulated);
    p[r.iec ? "VD has Emulated Drive" : "VD has Emulated PD"] = text(emulated != 0 ? "Yes" : "No");
  }
  return 0;
}

// An enhanced RAID 1E drive of three or more drives has no span shape to show.
uint32_t spanRows(ReportRun &r, json::Object &p) {
  uint8_t flag = 0;
  uint8_t drivesInVd = 0;
  const bool enhanced1e = r.adapter.isEnhancedRaid1Esupported(&flag) == 0 && flag != 0 &&
                          r.prl == VX_PRL_RAID1 && r.vd.getNumberOfDrives(&drivesInVd) == 0 &&
                          drivesInVd >= 3;
  p["Span Depth"] = enhanced1e ? text("N/A") : json::UnknownElement(json::Long(r.depth));
  p["Number of Drives Per Span"] = enhanced1e ? text("N/A") : json::UnknownElement(json::Long(r.perSpan));
  return 0;
}

uint32_t cacheRows(ReportRun &r, json::Object &p) {
  p["Write Cache(initial setting)"] =
      text((r.props.default_cache_policy & 1) != 0 ? "WriteBack" : "WriteThrough");
  p["Disk Cache Policy"] =
      text(vxWordOf(kVxLdDiskCacheWords, kVxLdDiskCachePropertyView, r.diskCache, "Disabled"));
  if (r.iec) {
    const uint8_t d = r.props.default_cache_policy, c = r.props.current_cache_policy;
    p["Write Cache Status"] = text((d & 0x11) != 0 && (c & 1) == 0 ? "Temp-disabled"
                                   : (c & 0x11) != 0              ? "Enabled"
                                                                  : "Disabled");
  }
  return 0;
}

uint32_t protectionRows(ReportRun &r, json::Object &p) {
  p["Encryption"] = text(encryptionWord(r.encryption));
  p[words()->strObjPi] = text(!r.pi ? "None" : r.params.pi_state != 0 ? "Enabled" : "Disabled");
  p["Active Operations"] = text(activeOperations(r.progress));
  return 0;
}

uint32_t exposureRows(ReportRun &r, json::Object &p) {
  const uint8_t access = r.props.access_policy;
  const bool hidden = r.sscd || access == VX_LD_ACCESS_TRANSPORT_READY || access == VX_LD_ACCESS_HIDDEN;
  p["Exposed to OS"] = text(hidden ? "No" : "Yes");
  OsDriveName osName = {};
  WinExpLd::getInstance()->getVdOsDriveName(r.vd.targetId(), osName, r.controller);
  p["OS Drive Name"] = text(osName);
  return 0;
}

uint32_t associatedRow(ReportRun &r, json::Object &p) {
  if (!r.sscd) return 0;
  std::vector<uint8_t> targets;
  uint32_t s = 0;
  std::string ids = "None";
  if (sscdTargets(r.vd, targets, &s)) {
    if (!targets.empty()) ids.clear();
    for (size_t i = 0; i < targets.size(); ++i) {
      ids += std::to_string(targets[i]) + (i + 1 < targets.size() ? "," : "");
    }
  } else {
    // An association list that cannot be read is not shown as empty.
    ids = "N/A";
    r.result = s;
  }
  p["Target ID of associated VDs"] = text(ids);
  return 0;
}

uint32_t creationRows(ReportRun &r, json::Object &p) {
  char date[16] = {}, time[16] = {};
  ControllerId *id = r.controller->getControllerId();
  const bool dated = (id == nullptr || id->getType() != 1) && r.vd.getVdCreatedDateTime(date, time) == 0;
  p["Creation Date"] = text(dated ? date : "N/A");
  p["Creation Time"] = text(dated ? time : "N/A");
  return 0;
}

// The rows of a controller of more than one HA node.
uint32_t hostAccessRows(ReportRun &r, json::Object &p) {
  uint8_t nodes = 0;
  if (r.adapter.getMaxHANodes(&nodes) != 0) nodes = 0;
  if (nodes <= 1) return 0;
  const VX_LD_INFO *info = r.vd.heldLdInfo();
  const uint32_t ldFlags = info != nullptr ? info->ld_flags : 0;
  if ((r.props.flags & VX_LD_FLAG_NON_SHARED) == 0) {
    p["Host Access Policy"] = text("Shared");
    p["Peer Has Access"] = text((ldFlags & VX_LD_INFO_FLAG_PEER_NO_ACCESS) != 0 ? "NO" : "YES");
  } else {
    p["Host Access Policy"] =
        text((ldFlags & VX_LD_INFO_FLAG_PEER_EXCLUSIVE) != 0 ? "Exclusive to peer Controller" : "Exclusive");
  }
  const std::string guid = r.vd.guidOfDrive();
  if (!guid.empty()) p["VD GUID"] = text(guid);
  return 0;
}

// Without the manufacturing defaults the emulation and cache-bypass rows are left out.
uint32_t readDefaults(ReportRun &r, json::Object &) {
  DcmdVkiDpParams read(VX_DCMD_CTRL_MFC_DEFAULTS_GET, 0, 0, 0, DpBuffer(&r.mfc, sizeof r.mfc), 0, 0, 0);
  const uint32_t status = static_cast<uint32_t>(r.controller->sendCommand(&read));
  if (status != 0) r.result = status;
  r.mfcRead = status == 0;
  return 0;
}

uint32_t emulationRow(ReportRun &r, json::Object &p) {
  if (!r.mfcRead) return 0;
  uint8_t force = 0, forced = 0, type = 0;
  if (r.adapter.isForceEmulationSupported(&force) == 0 && force && r.vd.getForceEmulation(&forced) == 0 &&
      forced == 1) {
    if (r.emulatedDrives && (r.props.flags & VX_LD_FLAG_FORCE_EMULATION) != 0) {
      p["Emulation type"] = text("512E-force");
    }
    return 0;
  }
  const bool none = r.emulatedDrives &&
                    (r.mfc.mfc_options & (1u << VX_MFC_OPTION_BIT_NO_512E_EMULATION)) != 0 &&
                    r.vd.getEmulationType(&type) == 0 && type == 1;
  p["Emulation type"] = text(none ? "None" : "default");
  return 0;
}

// A drive of the SSD cache, or one it caches, bypasses nothing. The SSD-cache size that
// cannot be read ends the report.
uint32_t cacheBypassRows(ReportRun &r, json::Object &p) {
  if (!r.mfcRead) return 0;
  uint8_t cb = 0;
  uint16_t sscSize = 0;
  r.adapter.isCbsupported(&cb);
  if (uint32_t status = r.adapter.getCurrentSSCSize(&sscSize)) return status;
  bool sscRelated = r.params.sscd_type != 0;
  if (!sscRelated && sscSize != 0) {
    std::vector<uint8_t> targets;
    uint32_t ignored = 0;
    sscdTargets(r.vd, targets, &ignored);
    for (uint8_t target : targets) {
      if (target == r.vd.targetId()) sscRelated = true;
    }
  }
  uint8_t size = 0, mode = 0;
  if (cb && !sscRelated && r.vd.getCachebypassType(&size, &mode) == 0 &&
      mode != kVxLdCacheBypassModeDisabled) {
    if (const char *w = vxWordOf(kVxLdCacheBypassSizeWords, size, nullptr)) p["Cachebypass size"] = text(w);
    if (const char *w = vxWordOf(kVxLdCacheBypassModeWords, mode, nullptr)) p["Cachebypass Mode"] = text(w);
  }
  return 0;
}

uint32_t readyRow(ReportRun &r, json::Object &p) {
  p["Is LD Ready for OS Requests"] = text(r.params.os_not_ready != 0 ? "No" : "Yes");
  return 0;
}

uint32_t naaRow(ReportRun &r, json::Object &p) {
  const VX_LD_INFO *info = r.vd.heldLdInfo();
  if (info == nullptr) return 0;
  std::string naa;
  char hex[4];
  const uint8_t *at = reinterpret_cast<const uint8_t *>(info) + kVxLdInfoNaaIdOffset;
  for (int i = 0; i < 16; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", at[i]);
    naa += hex;
  }
  p["SCSI NAA Id"] = text(naa);
  return 0;
}

uint32_t unmapRow(ReportRun &r, json::Object &p) {
  uint8_t unmapVd = 0, unmapCtrl = 0;
  const bool unmap = r.adapter.isUnmapVDSupported(&unmapVd) == 0 && unmapVd &&
                     r.adapter.getScsiUnmap(&unmapCtrl) == 0 && unmapCtrl;
  p["Unmap Enabled"] = text(!unmap ? "N/A" : (r.props.flags & VX_LD_FLAG_UNMAP) != 0 ? "Yes" : "No");
  return 0;
}

const PropertyRow kPropertyRows[] = {
    stripSizeRow,   blocksRow,      emulatedDriveRow, spanRows,     cacheRows,
    protectionRows, exposureRows,   associatedRow,    creationRows, hostAccessRows,
    readDefaults,   emulationRow,   cacheBypassRows,  readyRow,     naaRow,
    unmapRow,
};

// The table of the drive's present drives under "PDs for VD %d", then the drive legend of the
// last of them (none when every drive is missing).
uint32_t drivesSection(RaidManager &manager, uint8_t target, json::Object &report) {
  ArrayList<PhysicalDevice *> drives(32);
  uint32_t status = manager.getPdListInLd(&drives, target);
  if (status != 0) return status;
  json::Array driveRows;
  PhysicalDevice *lastPresent = nullptr;
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    PhysicalDevice *pd = drives.get(i);
    if (pd == nullptr) continue;
    uint8_t missing = 0;
    if ((status = pd->isPdMissing(&missing)) != 0) return status;
    if (missing) continue;
    json::Object driveRow;
    if ((status = pd->PdInfo(driveRow)) != 0) return status;
    if (!driveRow.Empty()) driveRows.Insert(driveRow);
    lastPresent = pd;
  }
  char title[48];
  std::snprintf(title, sizeof title, "PDs for VD %d", target);
  report[title] = driveRows;
  if (lastPresent != nullptr) report[json::kLegacyMessage] = json::String(lastPresent->getLegend());
  return 0;
}

}  // namespace

// The sections in their order: the drive's row and its legend, its drives and theirs, then
// its properties.
uint32_t VdDataVki::getVdDetldInfo(json::Object &report) {
  json::Object row;
  uint32_t status = getVdInfo(row);
  if (status != 0) return status;
  appLog(AppLogLevel::INFO, "VdDataVki::getVdDetldInfo displaying ID=%d ", targetId());
  Controller *controller = getController();
  char title[48];
  std::snprintf(title, sizeof title, "/c%d/v%d", controllerIndex(controller), targetId());
  json::Array rows;
  rows.Insert(row);
  report[title] = rows;

  RaidManager *manager = RaidManager::getInstance(controller);
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusFailure;
  }
  uint32_t oem = 0;
  adapter->getOem(&oem);
  const char *legend = nullptr;
  getLegend(&legend, oem);
  report[json::kLegacyMessage] = json::String(legend != nullptr ? legend : "");
  if ((status = drivesSection(*manager, targetId(), report)) != 0) return statusByte(status);

  Fetched fetched;
  if ((status = fetchValues(*this, *adapter, fetched)) != 0 || (status = needProperties()) != 0 ||
      (status = needParameters()) != 0) {
    return statusByte(status);
  }
  ReportRun run{fetched, *this, *adapter, controller, *ldProperties_, *ldParameters_,
                isVdSSCD(), altTerminology != 0};
  json::Object properties;
  for (PropertyRow add : kPropertyRows) {
    if ((status = add(run, properties)) != 0) return statusByte(status);
  }
  std::snprintf(title, sizeof title, "VD%d Properties", targetId());
  report[title] = properties;
  // Non-zero stays non-zero in the byte the caller reads.
  return statusByte(run.result);
}

uint32_t VdDataVki::getJbodDetldInfo(json::Object &report) {
  json::Object row;
  uint32_t status = getVdEPDInfo(row);
  if (status != 0) return status;
  appLog(AppLogLevel::INFO, "VdDataVki::getJbodDetldInfo displaying JBOD ");
  ArrayList<PhysicalDevice *> drives(32);
  RaidManager *manager = RaidManager::getInstance(getController());
  if (manager == nullptr || manager->getPdListInLd(&drives, targetId()) != 0 ||
      drives.getCount() == 0 || drives.get(0) == nullptr) {
    return kStatusFailure;
  }
  PhysicalDevice *pd = drives.get(0);
  uint16_t deviceId = 0, enclosure = 0xFFFF;
  uint8_t slot = 0;
  pd->getDeviceId(&deviceId);
  pd->getSlotNumber(&slot);
  if (pd->getEnclDeviceId(&enclosure) != 0) enclosure = 0xFFFF;

  json::Object p;
  const char *name = nullptr;
  p["JBOD Name"] = json::deviceText(getName(&name) == 0 && name != nullptr ? name : "");
  uint8_t encryption = 0;
  getEncryptionType(&encryption);
  p["Encryption"] = text(encryptionWord(encryption));
  OsDriveName osName = {};
  WinExpLd::getInstance()->getPdOsDriveName(deviceId, osName, getController());
  p["OS Drive Name"] = text(osName);

  const uint8_t ctrl = controllerIndex(getController());
  char title[48];
  if (enclosure == 0xFFFF) {
    std::snprintf(title, sizeof title, "JBOD /c%d/s%d", ctrl, slot);
  } else {
    std::snprintf(title, sizeof title, "JBOD /c%d/e%d/s%d", ctrl, enclosure, slot);
  }
  json::Array rows;
  rows.Insert(row);
  report[title] = rows;
  const char *legend = nullptr;
  getEPDLegend(&legend, false);
  report[json::kLegacyMessage] = json::String(legend);
  report[std::string(title) + " Properties"] = p;
  return 0;
}
