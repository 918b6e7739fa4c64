/*
 * Resets the error counters of the selected drives and, for the error-counter option, of slots
 * that hold no drive. The command's options and type choose the request, while the drive list
 * splits the selection into present drives and absent slots. Absent slots are handled first, and
 * only when the listing reports a nonzero result; the drives follow. Rows collect in the shared
 * detailed status, and one status byte carries failures to the final answer.
 */
#include "commands/drive/reset_phy_err_cp.h"

#include <new>
#include <string>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/drive/pd_error_stats.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/encl_slot_id.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ResetDrvPhyErrorCcounters);

namespace {

// These are the numbers the user types as the type; a drive's request passes the number on
// unchanged.
constexpr uint32_t kDriveCounters = 1;
constexpr uint32_t kSlotCounters = 2;
constexpr int32_t kNoType = -1;

const char kSlotOperation[] = "Reset Cable Error Counters";
const char kDriveOperation[] = "Reset Cable/Drive Error Counters";
const char kPhyOperation[] = "Reset Drive PhyErrorCounters";
const char kNotPresent[] = "Drive is not present. Please use type = 2";
const char kBadType[] = "Invalid type. Please use type = 1 or type = 2";

}  // namespace

int32_t ResetDrvPhyErrorCcounters::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ResetDrvPhyErrorCcounters::process");
  // This must come before the options are built, because that dereferences the command.
  if (command == nullptr) return handleOuput(-1, std::string());
  kit::Session session;
  if (!session.open(*this, controller,
                    {"Memory Allocation Failed", nullptr})) {
    return session.ended();
  }
  Controller *device = session.device;

  const KeyValueList options(*command);
  const bool phyCounters = options.countKey(TOKEN_PHY_ERROR_COUNTERS) > 0;
  const bool errorCounters = options.countKey(TOKEN_ERRORCOUNTERS) > 0;
  const KeyValue *typeOption = options.findKey(TOKEN_RAID_TYPE, 0);
  // A missing type is none of the two: it resets nothing.
  const int32_t type = typeOption != nullptr ? typeOption->getIntValue() : kNoType;
  uint8_t finalStatus = 0;

  ArrayList<PhysicalDevice *> drives(4);
  // The slot entries are heap objects that this method deletes on both paths of a nonzero listing.
  ArrayList<EnclSlotId *> absent(4);
  const int32_t listed = extractDriveList(controller, command, &drives, &absent);
  if (listed != 0) {
    // Without the error-counter option an absent slot has nothing to reset, so the listing's own
    // code ends the command.
    if (!errorCounters) {
      for (uint16_t i = 0; i < absent.getCount(); ++i) delete absent.get(i);
      handleOuput(-1, "No drive found!");
      return listed;
    }
    *operationName = kSlotOperation;
    for (uint16_t i = 0; i < absent.getCount(); ++i) {
      EnclSlotId *slot = absent.get(i);
      if (slot == nullptr) continue;
      const std::string name = driveAddressText(getCtrlId(), slot->getEnclId(), slot->getSlotId());
      // Only type 2 can work without a drive: type=2 sends the slot reset, while type=1 or no type
      // (-1) gives a failed row.
      if (type == static_cast<int32_t>(kSlotCounters)) {
        const uint32_t answer = resetSlotErrorCount(device, slot->getEnclId(), slot->getSlotId());
        buildDriveStatusRow(name, answer != 0 ? fwErrorMessage(answer) : "-", answer);
        if (answer != 0) finalStatus = statusByte(answer);
      } else {
        buildDriveStatusRow(name, kNotPresent, static_cast<uint32_t>(-1));
        finalStatus = kStatusByteFailure;
      }
      delete slot;
    }
  }
  if (!detailedStatus->Empty()) finalStatus = kStatusByteFailure;
  if (drives.getCount() == 0) return handleOuput(-1, "No drives found\n");

  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    PhysicalDevice *pd = drives.get(i);
    if (pd == nullptr) continue;
    uint16_t encl = 0xFFFF;
    uint8_t slot = 0;
    pd->getEnclDeviceId(&encl);
    pd->getSlotNumber(&slot);
    const std::string name = driveAddressText(getCtrlId(), encl, slot);
    *operationName = phyCounters ? kPhyOperation : kDriveOperation;
    // The type matters only for the cable and drive counters; a phy reset goes ahead without one.
    if (!phyCounters && type != static_cast<int32_t>(kDriveCounters) &&
        type != static_cast<int32_t>(kSlotCounters)) {
      // Nothing is sent for another type, nor for none.
      buildDriveStatusRow(name, kBadType, static_cast<uint32_t>(-1));
      finalStatus = kStatusByteFailure;
      continue;
    }
    // Here the type is 1 or 2 unless phy counters were asked for, so the cast never turns -1 into
    // a huge number.
    const uint32_t status = phyCounters ? pd->resetDrvErrCounters()
                                        : pd->resetPdErrStats(static_cast<uint32_t>(type));
    buildDriveStatusRow(name, status != 0 ? fwErrorMessage(status) : "-", status);
    // A later success does not clear an earlier failure; of several failures the last one's byte
    // is answered.
    if (status != 0) finalStatus = statusByte(status);
  }
  const int32_t result = handleOuput(finalStatus, std::string());
  appLog(AppLogLevel::INFO, "Exiting ResetDrvPhyErrorCcounters::process");
  return result;
}
