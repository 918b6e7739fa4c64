// Small helpers shared by the virtual-drive show and set processors: options, object words
// and failure texts; the run state of the show views and their unmap reading.
#pragma once

#include <cstdint>
#include <string>

#include "cli/parsed_command.h"
#include "core/json.h"
#include "core/resource.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"
#include "model/adapter.h"
#include "model/virtual_disk.h"

class RaidManager;

namespace vdcp {

inline Resource *words() {
  return currentResource != nullptr ? currentResource : Resource::getInstance();
}

inline bool has(const KeyValueList &options, uint16_t key) { return options.getCount(key) > 0; }

// The index-th value of the key as a number, 0 when it is absent.
inline int32_t intValue(const KeyValueList &options, uint16_t key, uint32_t index = 0) {
  KeyValue *value = options.getValue(key, index);
  return value != nullptr ? value->getIntValue() : 0;
}

// The firmware's text for the status, else the given text.
inline std::string fwOr(int32_t status, const std::string &fallback) {
  std::string text = VWCliRootCp::getfwerrordescription(status);
  return text.empty() ? fallback : text;
}

// A message row of the resource chosen by kind: the VD row, the EPD row after it, then the
// JBOD row.
inline std::string byKind(int32_t vdRow, bool vd, bool epd) {
  return words()->getString(vdRow + (vd ? 0 : epd ? 1 : 2));
}

// The firmware status folded into the signed code of a row.
inline int32_t codeOf(uint32_t status) { return static_cast<int32_t>(status); }

// The drive of the list with the number (target id), searched afresh; null when none has it.
inline VirtualDisk *findVd(ArrayList<VirtualDisk *> *vds, int32_t number) {
  for (uint16_t k = 0; vds != nullptr && k < vds->getCount(); ++k) {
    if (vds->get(k) != nullptr && vdNumber(vds->get(k)) == number) return vds->get(k);
  }
  return nullptr;
}

// A run of a show command over virtual drives or JBODs: its options and kind, what its
// prologue found, the table its views fill and whether a drive failed.
struct ShowRun {
  const KeyValueList &options;
  json::Array &details;  // the command's "Detailed Status"
  json::Object &response;
  const bool epdFlag;  // the command names no JBOD
  const bool report;   // the full report ("all")
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  bool vdFlag = false;  // the command names virtual drives
  bool all = false;
  uint32_t wanted = 0;  // the turns: the drives named, or the list's
  ArrayList<VirtualDisk *> *vds = nullptr;  // sorted by target id
  json::Array table = {};
  bool failed = false;
};

// A drive's unmap setting as the unmap views read it: the controller's capability, then its
// setting, then the drive's, each read only after the one before answered.
struct UnmapSetting {
  enum Read : uint8_t { kCapability, kUnsupported, kController, kDrive, kRead };
  Read endedAt = kCapability;  // the read that failed (kUnsupported: none), or kRead
  uint32_t status = 0;         // the last read's answer
  const char *word = nullptr;  // kRead: "N/A" while the controller's is off, else "Yes" or "No"
};

inline UnmapSetting readUnmap(Adapter &adapter, VirtualDisk &vd) {
  UnmapSetting u;
  uint8_t supported = 0, controllerUnmap = 0, driveUnmap = 0;
  if ((u.status = adapter.isUnmapVDSupported(&supported)) != 0) return u;
  u.endedAt = UnmapSetting::kUnsupported;
  if (!supported) return u;
  u.endedAt = UnmapSetting::kController;
  if ((u.status = adapter.getScsiUnmap(&controllerUnmap)) != 0) return u;
  u.endedAt = UnmapSetting::kDrive;
  if ((u.status = vd.getScsiUnmapConfig(&driveUnmap)) != 0) return u;
  u.endedAt = UnmapSetting::kRead;
  u.word = controllerUnmap == 0 ? "N/A" : driveUnmap != 0 ? "Yes" : "No";
  return u;
}

// Where the reading ended short of the setting: the status row's code and text, the firmware's
// text for a read that failed, else the view's own (driveText: the drive's setting unread).
struct UnmapFailure {
  uint32_t code;
  std::string text;
};
inline UnmapFailure unmapFailure(const UnmapSetting &u, const char *driveText) {
  if (u.endedAt == UnmapSetting::kUnsupported) return {kStatusFailure, "SCSI Unmap not supported."};
  const char *own =
      u.endedAt == UnmapSetting::kController ? "Failed to get controller Unmap Configuration." : driveText;
  return {u.status, fwOr(codeOf(u.status), own)};
}

// The view's row of a setting read: the drive's number under the view's id member.
inline json::Object unmapRow(const char *idMember, uint8_t number, const UnmapSetting &u) {
  json::Object row;
  row[idMember] = json::Long(number);
  row["Unmap Enabled"] = json::String(u.word);
  return row;
}

}  // namespace vdcp
