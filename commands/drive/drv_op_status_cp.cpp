/*
 * Shows how far one kind of drive operation has got. process opens a session, collects the drives
 * and picks one entry of kDriveOps, then fetches a progress record for each drive found and has
 * progressRow turn its bits and 16-bit figures into a row of responseArray. Initialization and
 * erase of an EPD take their figures from showEpdProgress instead. Forms that name no such
 * operation go through showOtherForm, and finishCounterForms has to follow the loop. overallStatus
 * carries failures from the drive listing and from noteDrive to the final output.
 */
#include "commands/drive/drv_op_status_cp.h"

#include <cstring>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "commands/vd/show_vd_info_cp.h"
#include "core/app_log.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/encl_slot_id.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"
#include "wire/vki/pd_progress.h"
#include "wire/vki/vx_ld_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ShowDrvOpStatus);

namespace {

// Progress counts from 0 to 65535, so this value means finished.
constexpr uint16_t kDone = 0xFFFF;
constexpr size_t kEstimateRoom = 128;

// The order decides which operation is taken when a command names several. Operations may share an
// offset, as erase and sanitize do, so the figures there say nothing about an operation until its
// own bit is seen in the active mask.
const ShowDrvOpStatus::DriveOp kDriveOps[] = {
    {TOKEN_REBUILD, "Show Drive Rebuild Status", VX_PD_ACTIVE_REBUILD, kVxPdProgressRebuildOffset, true},
    {TOKEN_COPYBACK, "Show Drive Copyback Status", VX_PD_ACTIVE_COPYBACK, kVxPdProgressRebuildOffset, true},
    {TOKEN_INITIALIZATION, "Show Drive Initialization Status", VX_PD_ACTIVE_CLEAR, kVxPdProgressClearOffset,
     true},
    {TOKEN_ERASE, "Show Drive Erase Status", VX_PD_ACTIVE_ERASE, kVxPdProgressClearOffset, true},
    // A sanitize cannot be paused: its pause bits are not read.
    {TOKEN_SANITIZE, "Show Drive Sanitize Status", VX_PD_ACTIVE_SANITIZE, kVxPdProgressClearOffset, false},
    {TOKEN_PATROLREAD, "Show Drive Patrolread Status", VX_PD_ACTIVE_PATROL_READ, kVxPdProgressPatrolOffset,
     true},
};

// Builds the value low byte first, whatever the host's byte order or the field's alignment: bytes
// 0x34 0x12 give 0x1234. The caller must keep offset + 1 inside the record.
uint16_t u16At(const uint8_t *bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// Rounds down, so 100 appears only at the very end: 32768 gives 50 and 65534 still gives 99. The
// product fits 32 bits for a 16-bit progress.
uint32_t doneFigure(uint32_t progress) { return progress * 100 / 65535; }

// Serves the paused state as well: the row keeps its three columns, but with no figure and no
// estimate.
void notInProgress(json::Object &row, const char *status) {
  row["Progress%"] = json::String("-");
  row["Status"] = json::String(status);
  row["Estimated Time Left"] = json::String("-");
}

}  // namespace

// Returns the first table entry whose token is among the options. Null tells process to look for a
// counter form or to reject the command. The pointer refers to static data and needs no release.
const ShowDrvOpStatus::DriveOp *ShowDrvOpStatus::driveOpOf(const KeyValueList &options) {
  for (const DriveOp &op : kDriveOps) {
    if (options.countKey(op.token) > 0) return &op;
  }
  return nullptr;
}

void ShowDrvOpStatus::progressRow(const VX_PD_PROGRESS &record, const DriveOp &op, bool pointInTime,
                                  json::Object &row) {
  // Both masks are cut down to this operation's bit, so a patrol read running beside a rebuild
  // does not show up in the rebuild's row.
  const uint32_t active = vxPdProgressActive(record) & op.bit;
  const uint32_t paused = op.pausable ? vxPdProgressPaused(record) & op.bit : 0;
  if (active == 0 && paused == 0) {
    notInProgress(row, "Not in progress");
    return;
  }
  // Pause is tested ahead of the figures, so a drive with both bits set shows as paused.
  if (paused != 0) {
    notInProgress(row, "Paused");
    return;
  }
  const uint16_t progress = u16At(record.data, op.offset);
  // The time sits in the two bytes right after the progress.
  const uint16_t time = u16At(record.data, op.offset + 2);
  row["Progress%"] = json::Long(static_cast<int32_t>(doneFigure(progress)));
  // Full progress counts as completed even while the active bit is still set.
  if (progress >= kDone) {
    row["Status"] = json::String("Completed");
    row["Estimated Time Left"] = json::String("-");
    return;
  }
  row["Status"] = json::String("In progress");
  // A sanitize gets no estimate, nor does an operation on an adapter without point-in-time
  // progress. That is why the call below can pass a plain true as its last argument.
  if (op.bit == VX_PD_ACTIVE_SANITIZE || !pointInTime) {
    row["Estimated Time Left"] = json::String("-");
    return;
  }
  char estimate[kEstimateRoom] = {};
  ShowVdInfoCp::formatEstimatedTimeLeft(progress, time, estimate, time, true);
  row["Estimated Time Left"] = json::String(estimate);
}

// A zero code leaves overallStatus alone, so a good drive cannot wipe out an earlier failure; of
// several failures the last one stays.
void ShowDrvOpStatus::noteDrive(const std::string &name, const std::string &message, uint32_t code) {
  buildDriveStatusRow(name, message, code);
  if (code != 0) overallStatus = statusByte(code);
}

// An EPD's initialization and erase run on its virtual drive; their estimate comes from the
// time run so far.
void ShowDrvOpStatus::showEpdProgress(PhysicalDevice *pd, const std::string &name, const DriveOp &op,
                                      bool pointInTime, json::Object &row) {
  VirtualDisk *vd = nullptr;
  uint32_t status = pd->getPdVd(&vd);
  if (status != 0 || vd == nullptr) {
    buildDriveStatusRow(name, "failed reading drive config info ", status != 0 ? status : kStatusFailure);
    return;
  }
  VX_LD_PROGRESS progress = {};
  if ((status = vd->getProgress(&progress)) != 0) {
    buildDriveStatusRow(name, fwErrorMessage(status), status);
    return;
  }
  const bool erase = op.token == TOKEN_ERASE;
  // Both operations live in the same record: erase joins the cc figures with the erase bit,
  // initialization the fgi figures with the FGI bit.
  const VX_LD_OP_PROGRESS &pair = erase ? progress.cc : progress.fgi;
  if ((progress.active & (erase ? VX_LD_ACTIVE_ERASE : VX_LD_ACTIVE_FGI)) == 0) {
    notInProgress(row, "Not in progress");
  } else {
    row["Progress%"] = json::Long(static_cast<int32_t>(doneFigure(pair.progress)));
    if (pair.progress >= kDone) {
      row["Status"] = json::String("Completed");
      row["Estimated Time Left"] = json::String("-");
    } else {
      char estimate[kEstimateRoom] = {};
      ShowVdInfoCp::formatEstimatedTimeLeft(pair.progress, pair.elapsed, estimate, pair.elapsed, pointInTime);
      row["Status"] = json::String("In progress");
      row["Estimated Time Left"] = json::String(estimate);
    }
  }
  // An idle operation gets its row here too; only a failed query returns earlier.
  responseArray->Insert(json::UnknownElement(row));
}

int32_t ShowDrvOpStatus::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "ShowDrvOpStatus::process");
  if (command == nullptr) return handleOuput(-1, std::string());
  kit::Session session;
  if (!session.open(*this, controller,
                    {"Memory Allocation Failed", "Failed to communicate with the Controller"})) {
    return session.ended();
  }
  Adapter *adapter = session.adapter;
  KeyValueList options(*command);
  // Asked once, before the drives are listed, so an unsupported controller ends the command
  // without touching a drive.
  if (options.countKey(TOKEN_SANITIZE) > 0) {
    uint32_t supported = 0;
    // A support query that fails answers "not supported".
    if (adapter->isSanitizeSupported(&supported) != 0 || supported == 0) {
      handleOuput(-1, "Sanitize is not supported on this controller.");
      return kStatusSignedFailure;
    }
  }
  const bool pointInTime = adapter->isPointInTimeProgressSupported();
  if (!detailedStatus->Empty()) overallStatus = 255;
  ArrayList<PhysicalDevice *> drives(4);
  ArrayList<EnclSlotId *> absent(4);
  const bool errorCounters = options.countKey(TOKEN_ERRORCOUNTERS) > 0;
  // Only the errorcounters form collects slots without a drive. For that form a failed listing is
  // not the end: the loop below still runs over the drives that were found.
  const int32_t listed = extractDriveList(controller, command, &drives, errorCounters ? &absent : nullptr);
  if (!detailedStatus->Empty()) overallStatus = 255;
  if (listed != 0) {
    appLog(AppLogLevel::EVERYTHING, "ShowDrvOpStatus::process extractDriveList failed with %d", listed);
    if (!errorCounters) return handleOuput(-1, "No drive found!");
    *operationName = "Show Drive/Cable Error Counters";
    showMissingSlots(controller, absent);
  }
  const DriveOp *op = driveOpOf(options);
  if (op != nullptr) *operationName = op->description;
  const char *counterForm = op == nullptr ? counterFormDescription(options) : nullptr;
  if (counterForm != nullptr) *operationName = counterForm;

  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    PhysicalDevice *pd = drives.get(i);
    if (pd == nullptr) continue;
    // These presets hold if a query writes nothing; 0xFFFF stands for a drive without an
    // enclosure.
    uint16_t encl = 0xFFFF;
    uint8_t slot = 0;
    uint32_t epd = 0;
    pd->getEnclDeviceId(&encl);
    pd->getSlotNumber(&slot);
    pd->isPdEpd(&epd);
    const std::string name = driveAddressText(getCtrlId(), encl, slot);
    appLog(AppLogLevel::EVERYTHING, "ShowDrvOpStatus::process processing the drive %s", name.c_str());
    if (showOtherForm(options, pd, name)) continue;
    // Neither a progress query nor another form. The options are the same for all drives, so the
    // command ends here instead of repeating the message.
    if (op == nullptr) {
      return handleOuput(-1, "Un-supported command");
    }
    VX_PD_PROGRESS record = {};
    const uint32_t status = pd->getProgress(&record);
    appLog(AppLogLevel::EVERYTHING, "ShowDrvOpStatus::process calling getProgress with active=0x%lx pause=0x%lx",
           static_cast<unsigned long>(vxPdProgressActive(record)),
           static_cast<unsigned long>(vxPdProgressPaused(record)));
    if (status != 0) {
      noteDrive(name, fwErrorMessage(status), status);
      continue;
    }
    noteDrive(name, "-", 0);
    json::Object row;
    row["Drive-ID"] = json::String(name);
    if (epd != 0 && (op->token == TOKEN_INITIALIZATION || op->token == TOKEN_ERASE)) {
      showEpdProgress(pd, name, *op, pointInTime, row);
      continue;
    }
    progressRow(record, *op, pointInTime, row);
    responseArray->Insert(json::UnknownElement(row));
  }
  finishCounterForms();
  return handleOuput(overallStatus, std::string());
}
