// The drive show and the locate commands of the library's adapters.
#include <cstdio>
#include <memory>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/it/it_drive_cps.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/drive/pd_data_vki.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/pd_id.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITShwDrvCp);
// Has to be found ahead of ITDrlocateCp, which lists the stop id as well but passes on = true
// whatever the id: a stop command that reached it would start the locate.
KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITStopDrCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITDrlocateCp);

namespace {

constexpr uint16_t kNoEnclosure = 0xFFFF;
const char kNoDrive[] = "No drive found!";
const char kPdInfoFailed[] = "Failed to get PD Info!";

// A missing command counts as one without the option.
bool hasOption(CmdObject *command, uint16_t key) {
  return command != nullptr && KeyValueList(*command).getCount(key) > 0;
}

// Looks at the first value of the key only; an "all" further along the list is not noticed.
bool firstIsAll(CmdObject *command, uint16_t key) {
  if (command == nullptr) return false;
  KeyValue *value = KeyValueList(*command).getValue(key, 0);
  return value != nullptr && value->getIntValue() == TOKEN_OBJ_ALL;
}

}  // namespace

std::string it_drive::drivePath(uint8_t ctrl, const VX_PD_INFO &info) {
  return VWCliRootCp::driveAddressText(ctrl, info.encl_device_id, info.slot_number);
}

// --- show ------------------------------------------------------------------------------

int32_t ITShwDrvCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITShwDrvCp::process");
  *operationName = "Show Drive Information";
  // Refused before the session is opened, so nothing is asked of the adapter for these options.
  if (hasOption(command, TOKEN_KEYID) || hasOption(command, TOKEN_POH)) {
    return handleOuput(kStatusSignedFailure, "Un-supported command");
  }
  kit::LibrarySession session;
  if (!session.open(*this, controller, command, {kNoDrive})) return session.ended();
  Controller *device = session.device;
  const uint32_t type = session.type;
  const uint32_t ctrlId = session.ctrlId;
  ArrayList<unsigned short> ids(4);
  const int32_t extracted = tlExtractDriveList(controller, command, &ids);
  const bool allEnclosures = firstIsAll(command, TOKEN_OBJ_ENCLOSURE);
  const bool allSlots = firstIsAll(command, TOKEN_OBJ_SLOT);
  // Ends the command only when no drive at all was found. A nonzero result with some ids goes on
  // with those ids.
  if (extracted != 0 && ids.getCount() == 0) {
    // A selection that found nothing has printed its own document.
    if (responsePrinted) return failureResult(extracted);
    // An adapter without drives has none to show: no failure.
    if (extracted == kStatusSignedFailure && detailedStatus->Empty()) return handleOuput(0, kNoDrive);
    // A list that could not be read, or named enclosures that are all missing (their rows
    // say so), is a failure, not an empty selection.
    handleOuput(extracted, kNoDrive);
    return failureResult(extracted);
  }
  const bool detailed = hasOption(command, TOKEN_ALL);
  it_drive::DriveStatus overall;
  // Rows present before the first drive is read already report a failure, so the status then
  // starts at 255. A later drive failing with 0x8103 changes it to 3, and drives that succeed
  // leave it alone.
  overall.start(!detailedStatus->Empty());
  appLog(AppLogLevel::EVERYTHING, "ITShwDrvCp::process - Drive count:%d", ids.getCount());

  const uint8_t ctrl = getCtrlId();
  // Counts the selected devices that are no disks. It is compared with the size of the whole
  // selection after the loop, so a device must not be counted twice.
  uint16_t nonDisks = 0;
  json::Array rows;
  // The adapter's records every drive's report reads, read once for the command.
  ITUtils::DetailReads shared;
  for (uint16_t i = 0; i < ids.getCount(); ++i) {
    const uint16_t id = ids.get(i);
    VX_PD_INFO info;
    const int32_t read = ITUtils::getPdInfo(type, ctrlId, id, &info);
    appLog(AppLogLevel::EVERYTHING,
           "Entering ITShwDrvCp::process  called getPdInfo with pdDeviceID=%d retCode=%d", id, read);
    if (read != 0) {
      handleOuput(1, kPdInfoFailed);
      return kStatusSignedFailure;
    }
    if (info.scsi_dev_type != VX_PD_DEVICE_DISK) ++nonDisks;
    const std::string path = it_drive::drivePath(ctrl, info);
    if (detailed) {
      appLog(AppLogLevel::EVERYTHING,
             "Entering ITShwDrvCp::process  processing show all for pdDeviceID=%d ", id);
      // The detail goes straight into the response, not into rows, and the record read above is
      // handed over with it. The drive's status row is added whether or not the detail succeeded.
      const int32_t status = ITUtils::tlPdInfoDetail(device, *responseData, id, &shared, &info);
      buildDriveStatusRow(path, "-", static_cast<uint32_t>(status));
      overall.note(static_cast<uint32_t>(status));
      continue;
    }
    appLog(AppLogLevel::EVERYTHING, "Entering ITShwDrvCp::process  processing show for pdDeviceID=%d ",
           id);
    // A tape gets no row in the short listing, but it has been counted above.
    if (info.scsi_dev_type == VX_PD_DEVICE_TAPE) continue;
    json::Object row;
    uint8_t isEnclosure = 0;
    uint64_t logicalId = 0;
    const int32_t status = ITUtils::tlGetPdInfo(type, ctrlId, id, row, &isEnclosure, &logicalId);
    // Only a device whose record says disk is added here, since the others were counted right
    // after their record was read. Two tapes and one enclosure device recorded as a disk give 2 +
    // 1 = 3, equal to a selection of 3.
    if (isEnclosure != 0) {
      // An enclosure device counts among the devices that are no disks.
      if (info.scsi_dev_type == VX_PD_DEVICE_DISK) ++nonDisks;
      continue;
    }
    // The row is kept even when the status is not 0; the status row beside it tells of the
    // failure.
    rows.Insert(json::UnknownElement(row));
    buildDriveStatusRow(path, "-", static_cast<uint32_t>(status));
    overall.note(static_cast<uint32_t>(status));
  }
  // The detailed listing never fills rows, so the table and its legend belong to the short
  // listing, and only when it has at least one row.
  if (!detailed && !rows.Empty()) {
    PdDataVki legend(device, new PdIdVki(0xFF, 0, 0, 0xFF));
    (*responseData)["Drive Information"] = rows;
    (*responseData)[json::kLegacyMessage] = json::String(legend.getLegend());
  }
  // Reached with an empty list only when the extraction itself answered 0, because an empty list
  // with an error has ended the command above.
  if (ids.getCount() == 0) {
    // Finding nothing under eall/sall is a success, while a narrower selection that matches
    // nothing is a failure.
    const int32_t status = allEnclosures && allSlots ? 0 : kStatusByteFailure;
    return handleOuput(status, kNoDrive);
  }
  // The list is not empty here, so equal counts mean that every selected device was something
  // other than a disk. The operation name then carries the hint, and the status is made a failure
  // although no drive failed.
  if (!detailed && overall.get() == 0 && nonDisks == ids.getCount()) {
    *operationName = "For tape drives use \"/cx/eall/sall show all\" . Show Drive Info";
    overall.note(kStatusByteFailure);
  }
  appLog(AppLogLevel::INFO, "Exiting ITShwDrvCp::process");
  return handleOuput(overall.get(), "");
}

// --- locate ----------------------------------------------------------------------------

int32_t ITLocateCp::locateDrives(CpController *controller, CmdObject *command, bool on) {
  // Start and stop both need the word locate; without it the command is refused before the session
  // is opened.
  if (!hasOption(command, TOKEN_LOCATE)) {
    return handleOuput(kStatusSignedFailure, "Unsupported command");
  }
  kit::LibrarySession session;
  if (!session.open(*this, controller, command, {kNoDrive})) return session.ended();
  const uint32_t type = session.type;
  const uint32_t ctrlId = session.ctrlId;
  ArrayList<unsigned short> ids(4);
  const int32_t extracted = tlExtractDriveList(controller, command, &ids);
  // As in the show, a partly found selection goes on with the drives it has.
  if (extracted != 0 && ids.getCount() == 0) {
    handleOuput(kStatusSignedFailure, kNoDrive);
    return kStatusSignedFailure;
  }
  it_drive::DriveStatus overall;
  overall.start(!detailedStatus->Empty());
  appLog(AppLogLevel::EVERYTHING, on ? "ITDrlocateCp::process - Drive count:%d"
                                     : "ITStopDrCp::process - Drive count:%d",
         ids.getCount());
  const uint8_t ctrl = getCtrlId();
  for (uint16_t i = 0; i < ids.getCount(); ++i) {
    VX_PD_INFO info;
    const int32_t read = ITUtils::getPdInfo(type, ctrlId, ids.get(i), &info);
    if (read != 0) {
      // The drives already changed keep their rows.
      handleOuput(kStatusSignedFailure, kPdInfoFailed);
      // A start answers -1 here, while a stop derives its result from the status of the failed
      // read.
      return on ? kStatusSignedFailure : failureResult(read);
    }
    if (info.scsi_dev_type != VX_PD_DEVICE_DISK) continue;
    // In this function the on flag picks only messages and the result of a failed read. The state
    // sent to the drive is set by the subclass's pdlocate, so the flag a subclass passes to
    // locateDrives must agree with its own pdlocate.
    const int32_t status = pdlocate(type, ctrlId, ids.get(i));
    buildDriveStatusRow(it_drive::drivePath(ctrl, info), "-", static_cast<uint32_t>(status));
    overall.note(static_cast<uint32_t>(status));
  }
  // No message is given on failure, as the row of each failing drive already carries its status.
  if (overall.get() != 0) return handleOuput(overall.get(), "");
  return handleOuput(0, on ? "Start Drive Locate Succeeded" : "Stop Drive Locate Succeeded");
}

int32_t ITStopDrCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITStopDrCp::process");
  return locateDrives(controller, command, false);
}

int32_t ITDrlocateCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITDrlocateCp::process");
  return locateDrives(controller, command, true);
}

int32_t ITStopDrCp::pdlocate(uint32_t kind, uint32_t ctrlId, uint16_t deviceId) {
  *operationName = "Stop Drive Locate";
  appLog(AppLogLevel::EVERYTHING, "ITStopDrCp::pdlocate - Issuing locate on device id:%d", deviceId);
  // The last argument is the locate state: false ends it, and ITDrlocateCp passes true.
  const int32_t status = ITDriveOps::locateDrive(kind, ctrlId, deviceId, false);
  appLog(AppLogLevel::INFO, "Exiting ITStopDrCp::pdlocate");
  return status;
}

int32_t ITDrlocateCp::pdlocate(uint32_t kind, uint32_t ctrlId, uint16_t deviceId) {
  appLog(AppLogLevel::INFO, "Entering ITDrlocateCp::pdlocate");
  *operationName = "Start Drive Locate";
  const int32_t status = ITDriveOps::locateDrive(kind, ctrlId, deviceId, true);
  appLog(AppLogLevel::INFO, "Exiting ITDrlocateCp::pdlocate");
  return status;
}
