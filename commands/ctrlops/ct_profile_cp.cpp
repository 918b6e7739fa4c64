/*
 * Shows a controller's firmware profiles or selects one of them. process() first asks whether the
 * adapter supports profile management, then branches on the command word. Show lets
 * buildProfileTable() read the list in two steps and turn each record into a row through
 * fillProfileRow(); the rows gather in profileRows and are published with the legend. Set checks
 * the typed id, compares it with the list header, and sends it together with the personality value
 * read just before.
 */
#include "commands/ctrlops/ct_profile_cp.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/fw_status.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, CtProfileCp);

namespace {

// The list is read in one request, whose length is 16 bits.
constexpr size_t kMaxListBytes = 0xFFFF;

const char *yesNo(bool value) { return value ? "Yes" : "No"; }

// The JBOD mode has its own word for OEM type 2. Other combinations use the common word table,
// where an unlisted mode reads "Undefined".
std::string modeText(uint8_t mode, uint32_t oem) {
  if (mode == VX_PROFILE_MODE_JBOD && oem == 2) return kVxProfileModeOem2Word;
  return vxWordOf(kVxProfileModeWords, mode, "Undefined");
}

}  // namespace

CtProfileCp::CtProfileCp(uint16_t) {}

CtProfileCp::~CtProfileCp() {}

// The abbreviations are the row keys set in fillProfileRow(). A key renamed there has to be
// renamed here too.
std::string CtProfileCp::getLegend() {
  return "ProfID=Profile ID|MaxPhyDrv=Maximum Physical Drives|MaxLD=Maximum Logical Devices\n"
         "MaxPCIeDev=Maximum PCIe Devices|MaxAHCIDev=Maximum AHCI Devices\n"
         "Dflt=Default Profile|WBSup=Write Back Support|Curr=Current Profile\n"
         "Optm=Optimal Profile|Pend=Pending Profile|Cmp=Compatible";
}

// The row is emptied first, so one object can serve for profile after profile. Watch the argument
// order: optimal and compatible come before default, current and pending, and the compiler will
// not notice two swapped flags.
void CtProfileCp::fillProfileRow(std::string mode, const char *profileId,
                                 uint32_t maxPhysicalDrives, uint32_t maxLogicalDevices,
                                 uint32_t maxPcieDevices, uint32_t maxAhciDevices, uint8_t optimal,
                                 int32_t compatible, uint8_t isDefault, uint8_t current,
                                 uint8_t pending, uint8_t writeBack, json::Object &row) {
  row.Clear();
  row["Mode"] = json::String(mode);
  row["ProfID"] = json::String(profileId);
  row["MaxPhyDrv"] = json::Long(static_cast<int64_t>(maxPhysicalDrives));
  row["MaxLD"] = json::Long(static_cast<int64_t>(maxLogicalDevices));
  row["MaxPCIeDev"] = json::Long(static_cast<int64_t>(maxPcieDevices));
  row["MaxAHCIDev"] = json::Long(static_cast<int64_t>(maxAhciDevices));
  row["Dflt"] = json::String(yesNo(isDefault != 0));
  row["Curr"] = json::String(yesNo(current != 0));
  row["Optm"] = json::String(yesNo(optimal != 0));
  row["Pend"] = json::String(yesNo(pending != 0));
  row["WBSup"] = json::String(yesNo(writeBack != 0));
  row["Cmp"] = json::String(yesNo(compatible != 0));
}

// The list length is not known in advance, so a short first read fetches the header, and the count
// and stride in it give the size of the second, full read. The row parameter is only working
// space; the results go to profileRows.
uint8_t CtProfileCp::buildProfileTable(Adapter *adapter, json::Object &row) {
  if (adapter == nullptr) return 0xFF;
  uint32_t oem = 0;
  // The OEM type affects only the wording of the mode, so a failed read falls back to 0 and does
  // not fail the table.
  if (adapter->getOem(&oem) != 0) oem = 0;
  uint8_t first[80] = {};
  if (adapter->getProfileList(first, sizeof first) != 0) return 0xFF;
  VX_PROFILE_LIST_HEADER header;
  std::memcpy(&header, first, sizeof header);
  const uint16_t count = header.profile_count;
  const uint16_t current = header.current_profile_id;
  const uint16_t pending = header.pending_profile_id;

  // The buffer holds count records of the larger of 64 bytes and the stride the list states.
  const size_t stride = header.record_size > sizeof(VX_PROFILE_INFO) ? header.record_size
                                                                     : sizeof(VX_PROFILE_INFO);
  // For example, three profiles with a stated record size of 48 use a stride of 64, which makes
  // 192 bytes after the header.
  const size_t size = sizeof header + size_t{count} * stride;
  // Without this limit the cast to 16 bits in the second read would wrap, and the request would
  // state a smaller length than the buffer has.
  if (size > kMaxListBytes) return 0xFF;
  // The allocation returns null on failure instead of throwing, which the next line turns into
  // 0xFF. The buffer starts zeroed, so bytes the reply does not fill read as 0.
  std::unique_ptr<uint8_t[]> list(new (std::nothrow) uint8_t[size]());
  if (list == nullptr) return 0xFF;
  if (adapter->getProfileList(list.get(), static_cast<uint16_t>(size)) != 0) return 0xFF;
  std::memcpy(&header, list.get(), sizeof header);
  // The stride now comes from the second reply, while count and size still come from the first, so
  // the two have to be checked against each other. With three profiles and 192 bytes of records, a
  // stride of 64 puts the last record at 128 to 192, which fits. A stride of 100 would put it at
  // 200 to 264, and the table fails.
  const size_t recordSize = header.record_size;
  // A stride that cuts into the fields read, or that walks past the buffer, fails the show.
  if (count != 0 && (recordSize < offsetof(VX_PROFILE_INFO, flags) + sizeof(uint32_t) ||
                     sizeof header + (count - 1) * recordSize + sizeof(VX_PROFILE_INFO) > size)) {
    return 0xFF;
  }
  for (uint16_t i = 0; i < count; ++i) {
    VX_PROFILE_INFO info;
    // Copied out rather than read in place, since the stated stride need not keep the records
    // aligned for the structure.
    std::memcpy(&info, list.get() + sizeof header + i * recordSize, sizeof info);
    char id[8];
    std::snprintf(id, sizeof id, "%d", info.profile_id);
    fillProfileRow(modeText(info.mode, oem), id, info.max_physical_drives,
                   info.max_logical_devices, info.max_pcie_devices, info.max_ahci_devices,
                   (info.flags & VX_PROFILE_FLAG_OPTIMAL) != 0,
                   (info.flags & VX_PROFILE_FLAG_COMPATIBLE) != 0,
                   (info.flags & VX_PROFILE_FLAG_DEFAULT) != 0, info.profile_id == current,
                   info.profile_id == pending, (info.flags & VX_PROFILE_FLAG_WRITE_BACK) != 0,
                   row);
    profileRows.Insert(json::UnknownElement(row));
  }
  return 0;
}

int32_t CtProfileCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering CtProfileCp::process");
  setCtrlIndex(controller);
  // Rows of an earlier run are dropped; buildProfileTable() only appends and would otherwise add
  // to them.
  profileRows.Clear();
  if (command == nullptr) return kStatusSignedFailure;
  const uint16_t word = command->getTokenId();
  Adapter *adapter = kit::adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;

  uint8_t support = 0;
  // The status is not used: support starts at 0, so a query that does not set it ends in the
  // refusal below.
  adapter->getProfileMgmtSupport(&support);
  if (support == 0) return handleOuput(-1, "Profile management operations are not supported");

  if (word == TOKEN_SHOW) {
    profileRow.Clear();
    if (buildProfileTable(adapter, profileRow) != 0) {
      return handleOuput(255, getfwerrordescription(255));
    }
  } else if (word == TOKEN_SET) {
    // Show accepts any non-zero support value, but set needs exactly 1. A value of 2 gives a table
    // and refuses the change.
    if (support != 1) return handleOuput(-1, "Set profile not supported");
    // The typed number is checked whole: a value past 16 bits must not wrap to a small id.
    KeyValue *item = KeyValueList(*command).findKey(TOKEN_PROFILE_ID, 0);
    const int64_t typed = item != nullptr ? item->getInt64Value() : 0;
    if (kit::adapterOf(controller) == nullptr) return kStatusSignedFailure;
    // Checked before the cast below: 65537 cut to 16 bits would be 1, a different profile.
    if (typed < 0 || typed > 255) return handleOuput(-1, "Invalid profile id");
    const uint16_t id = static_cast<uint16_t>(typed);

    uint8_t first[80] = {};
    const uint32_t readStatus = adapter->getProfileList(first, sizeof first);
    VX_PROFILE_LIST_HEADER header;
    std::memcpy(&header, first, sizeof header);
    // Nothing is sent only when the id is already current and no other profile is pending.
    // Choosing the current profile while another one is pending still goes to the controller.
    if (id == header.current_profile_id && header.pending_profile_id == VX_PROFILE_NONE_PENDING) {
      return handleOuput(static_cast<int32_t>(readStatus), "No change in profile settings");
    }
    // setPersonality() takes the personality value and the profile id together, so the present
    // value is read first and handed back unchanged.
    VX_PERSONALITY_INFO personality = {};
    const uint32_t personalityStatus = adapter->getPersonality(&personality);
    if (personalityStatus != 0) {
      return handleOuput(static_cast<int32_t>(personalityStatus), "Failed to get personality settings");
    }
    const uint32_t status = adapter->setPersonality(personality.personalities, id);
    char text[128];
    // A pending reboot counts as success: the command prints status 0, and only the text differs.
    if (status == 0 || status == kFwRebootRequired) {
      std::snprintf(text, sizeof text, "ProfileID %d %s", id,
                    status == 0 ? "has been set"
                                : "has been set. Please reboot the system for the changes to take effect");
      return handleOuput(0, text);
    }
    return handleOuput(static_cast<int32_t>(status), getfwerrordescription(static_cast<int32_t>(status)));
  }
  // The set branch has returned on every path by now, so only show or another word gets here. An
  // empty profile list publishes neither table nor legend, and the result is still 0.
  if (!profileRows.Empty()) {
    (*responseData)["Controller Properties"] = profileRows;
    if (word == TOKEN_SHOW) (*responseData)["Legacy Message"] = json::String(getLegend());
  }
  return 0;
}
