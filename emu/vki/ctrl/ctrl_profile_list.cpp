// The firmware profiles of an emulated controller (support level in "adapter_operations6"
// bits 1-2):
//
//   "profile": 1, "requested_profile": 2     the running profile, and the one chosen for the
//                                            next restart (absent: none), which the restart
//                                            makes current (emu/vki/ctrl/ctrl_actions.cpp)
//   "profiles": {"record_size": 64,
//                "list": [{"profile_id": 1, "mode": 1, "max_physical_drives": 240,
//                          "max_logical_devices": 64, "max_ahci_devices": 0,
//                          "max_pcie_devices": 0, "flags": 3}]}
//
// VX_DCMD_CTRL_PROFILE_GET answers the header and the records "record_size" bytes apart (the
// stride a fixture may set to anything, 64 by default), cut to the request's length.
#include "emu/vki/ctrl/ctrl_profile_list.h"

#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

const RecordField kProfileFields[] = {
    EMU_FIELD(VX_PROFILE_INFO, profile_id),          EMU_FIELD(VX_PROFILE_INFO, mode),
    EMU_FIELD(VX_PROFILE_INFO, max_physical_drives), EMU_FIELD(VX_PROFILE_INFO, max_logical_devices),
    EMU_FIELD(VX_PROFILE_INFO, max_ahci_devices),    EMU_FIELD(VX_PROFILE_INFO, max_pcie_devices),
    EMU_FIELD(VX_PROFILE_INFO, flags),
};

uint8_t getProfiles(DcmdExchange &x) {
  const Json *profiles = findObject(x.controller, "profiles");
  if (profiles == nullptr) return kFwCommandUnsupported;
  const Json *list = findArray(*profiles, "list");
  VX_PROFILE_LIST_HEADER header = {};
  header.current_profile_id = static_cast<uint16_t>(getUnsigned(x.controller, "profile", 0, 0xFFFF));
  header.pending_profile_id = static_cast<uint16_t>(
      getUnsigned(x.controller, "requested_profile", VX_PROFILE_NONE_PENDING, 0xFFFF));
  header.record_size = static_cast<uint16_t>(getUnsigned(*profiles, "record_size", 64, 0xFFFF));
  header.profile_count = static_cast<uint16_t>(
      getUnsigned(*profiles, "count", list != nullptr ? list->size() : 0, 0xFFFF));
  x.data.fill(0, x.data.size(), 0);
  x.data.putBytes(0, &header, sizeof header);
  for (size_t i = 0; list != nullptr && i < list->size(); ++i) {
    VX_PROFILE_INFO record = {};
    fillRecord(&(*list)[i], kProfileFields, record);
    const size_t at = sizeof header + i * header.record_size;
    if (at >= x.data.size()) break;
    x.data.putBytes(at, &record, sizeof record);
  }
  return 0;
}

const DcmdRegistration profileRegistration(VX_DCMD_CTRL_PROFILE_GET, getProfiles);

} // namespace

uint8_t selectProfile(DcmdExchange &x, uint16_t profileId) {
  const Json *profiles = findObject(x.controller, "profiles");
  const Json *list = profiles != nullptr ? findArray(*profiles, "list") : nullptr;
  bool listed = false;
  for (size_t i = 0; list != nullptr && i < list->size(); ++i) {
    if (getUnsigned((*list)[i], "profile_id", 0, 0xFFFF) == profileId) listed = true;
  }
  if (!listed) return kFwInvalidArguments;
  // Choosing the running profile again withdraws the pending one.
  if (profileId == getUnsigned(x.controller, "profile", 0, 0xFFFF)) {
    x.controller.erase("requested_profile");
  } else {
    x.controller["requested_profile"] = profileId;
  }
  logSettingChange(x, "Profile change requested");
  return kFwRebootRequired;
}

} // namespace emu
