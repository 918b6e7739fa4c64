/*
 * Deletes volumes one by one, or clears a controller's whole configuration. CpDelVD::process
 * validates the command, sorts the drive list and sends each drive through the functions in
 * kSteps; the Verdict of each decides whether the drive goes on, the next drive follows, the loop
 * stops or the command ends. Deletion holds what is shared by the drives of one command, Target
 * what belongs to a single drive, and a handled drive leaves one row. process_vall takes over when
 * TOKEN_CONFIG is given. Final statuses mostly pass through setDeleteStatus, which picks the text.
 */
#include "commands/config/del_vd_cp.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/json.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/vki/fw_status.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, CpDelVD);

namespace {

// Given as the drive number when the command means all drives.
constexpr int32_t kAllNumbers = TOKEN_OBJ_ALL;
constexpr uint16_t kNoSequence = 0xFFFF;

// Message rows of the resource, by kind (VD, EPD, JBOD).
enum : int32_t { kMsgDeleted = 7, kMsgFailed = 19, kMsgMissing = 48, kMsgHasOs = 54 };
// These rows are the same for the three kinds and are used without byKind. They fit between the
// kind rows 48 to 50 and 54 to 56, so a new number must not fall into either group.
enum : int32_t {
  kMsgNotSwiftKeep = 51,
  kMsgDiscardNotSupported = 52,
  kMsgDiscardOnSwiftKeep = 53,
};

// Where a drive's step leaves the command: at the drive's next step, at the next drive (its
// row given, or none wanted), with the loop stopped, or with the command ended.
enum class Next { Step, Drive, Stop, End };

// A default Verdict means go on; status and text are read for Next::End alone.
struct Verdict {
  Next next = Next::Step;
  int32_t status = 0;  // End: the command's status and text
  std::string text;
};

const Verdict kGoOn{};
Verdict nextDrive() { return {Next::Drive, 0, std::string()}; }
Verdict ended(int32_t status, std::string text) { return {Next::End, status, std::move(text)}; }

// What the command holds for every drive.
struct Deletion {
  // The pointers and the rows reference are borrowed from the session and the processor, so a
  // Deletion must not outlive the process call that builds it.
  RaidManager *manager;
  Adapter *adapter;
  json::Array &rows;
  // isEPD is also true for a VD command, because it says no more than that JBOD was not asked for.
  // Test isVD first, as byKind does; both false means JBOD.
  bool isVD, isEPD;
  bool swiftkeep, force, discard;
  bool single;  // one drive is named: a refusal ends the command instead of giving a row
  const char *kind;  // the drives' word in the rows
  // Set by failRow, or for a named drive of the wrong kind; it turns the final status into a
  // failure even when other drives were deleted.
  bool anyFailed = false;
};

// One drive: its id, its volume and its row ({kind: number, "ErrCd", "Status"}).
struct Target {
  // The row starts with the number and error code 0, so a success needs no more than its status
  // text, while failRow writes its code over the 0.
  Target(uint8_t target, int32_t number, const char *kind) : targetId(target), id(target, target, kNoSequence) {
    kit::ResultRow(row).number(kind, number).errCd(0);
  }
  uint8_t targetId;
  VdIdVki id;
  VirtualDisk *vd = nullptr;
  json::Object row;
  // Filled in by sscdRules and read by deleteDrive and deletionRow.
  bool isSSCD = false;
};

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// Each message has three rows in a run: for kMsgFailed, 19 is VD, 20 is EPD and 21 is JBOD.
int32_t byKind(int32_t vdRow, bool vd, bool epd) { return vdRow + (vd ? 0 : epd ? 1 : 2); }
int32_t byKind(int32_t vdRow, const Deletion &run) { return byKind(vdRow, run.isVD, run.isEPD); }

bool has(const KeyValueList &options, uint16_t key) { return options.getCount(key) > 0; }

// A missing value reads as 0, the same as a typed 0.
int32_t valueAt(const KeyValueList &options, uint16_t key, int32_t index) {
  KeyValue *value = options.getValue(key, index);
  return value != nullptr ? value->getIntValue() : 0;
}

// The fallback also covers an id that is not a VdIdVki.
uint16_t targetIdOf(VirtualDisk *vd, uint16_t fallback) {
  const VdIdVki *id = vd != nullptr ? dynamic_cast<const VdIdVki *>(vd->getId()) : nullptr;
  return id != nullptr ? id->getTargetId16() : fallback;
}

// Called once the outcome is known: a drive's row enters the list a single time, with its final
// status.
void putRow(Deletion &run, Target &t, const std::string &status) {
  kit::ResultRow(t.row, kit::ResultRow::Continued{}).text("Status", status);
  run.rows.Insert(json::UnknownElement(t.row));
}

void failRow(Deletion &run, Target &t, int32_t code, const std::string &text) {
  kit::ResultRow(t.row, kit::ResultRow::Continued{}).errCd(code);
  putRow(run, t, text);
  run.anyFailed = true;
}

// A refusal of one drive: it ends a command that names one drive, else gives the drive's row.
Verdict refuse(Deletion &run, Target &t, const std::string &text) {
  if (run.single) return ended(kStatusSignedFailure, text);
  failRow(run, t, kStatusSignedFailure, text);
  return nextDrive();
}

// --- The steps of one drive -----------------------------------------------------------------

// A volume with a snapshot is kept; an operating system that cannot be asked stops the loop.
Verdict snapshotTest(Deletion &run, Target &t) {
  // 0 lets the drive go on and 1 means a snapshot exists. Other values are statuses of a failed
  // query, so they become the row's error code and firmware text; the busy status is singled out
  // because it stops the loop.
  const uint32_t snapshot = t.vd->isSnapshotEnabled();
  if (snapshot == 0) return kGoOn;
  if (snapshot == kStatusControllerBusy) {
    failRow(run, t, kStatusSignedFailure, "Command failed by OS");
    // Drives handled earlier keep their results. failRow has set anyFailed, so the command still
    // ends as a failure.
    return {Next::Stop, 0, std::string()};
  }
  if (snapshot == 1) {
    failRow(run, t, kStatusSignedFailure, "Snapshot is Enabled");
  } else {
    failRow(run, t, static_cast<int32_t>(snapshot), VWCliRootCp::getfwerrordescription(static_cast<int32_t>(snapshot)));
  }
  return nextDrive();
}

// An SSD-cache drive is deleted only with swiftkeep, and swiftkeep deletes SSD-cache drives
// only.
Verdict sscdRules(Deletion &run, Target &t) {
  Resource *r = words();
  // Set before the first return, because a drive that passes without swiftkeep also needs it in
  // deleteDrive.
  t.isSSCD = t.vd->isVdSSCD();
  appLog(AppLogLevel::EVERYTHING, "isSSCDld is set to %d", t.isSSCD ? 1 : 0);
  uint8_t supported = 0;
  // A failed query counts as no support, so without swiftkeep the drive then passes as an ordinary
  // one.
  if (run.adapter->isSSCSupported(&supported) != 0) supported = 0;
  // This ends the command even when several drives are named, since the clash lies in the options
  // and not in the drive.
  if (run.swiftkeep && run.force) return ended(kStatusSignedFailure, "Option Force is not supported");
  if (!run.swiftkeep) {
    return supported != 0 && t.isSSCD ? refuse(run, t, "option sk|swiftkeep missing") : kGoOn;
  }
  // The ids themselves are not used; the call is made for its status. The array is freed before
  // that status is tested, so the returns below cannot leak it.
  uint8_t *list = nullptr;
  const uint32_t status = run.adapter->getSscdTargetIds(&list, t.targetId);
  appLog(AppLogLevel::EVERYTHING, "getSscdTargetIds returns %d", static_cast<int32_t>(status));
  delete[] list;
  // The list's own status, so that the reason reaches the user.
  if (status != 0) return ended(static_cast<int32_t>(status), "");
  if (supported == 0) return ended(kStatusSignedFailure, "SwiftKeep is not supported");
  if (!t.isSSCD) return refuse(run, t, r->getString(kMsgNotSwiftKeep));
  return run.discard ? ended(kStatusSignedFailure, r->getString(kMsgDiscardOnSwiftKeep)) : kGoOn;
}

// The drive's row after its deletion was asked.
void deletionRow(Deletion &run, Target &t, int32_t outcome) {
  Resource *r = words();
  // An SSD-cache drive is reported as still being disassociated, because for it a 0 outcome does
  // not mean that the drive is gone.
  if (outcome == 0) {
    const char *done = !t.isSSCD ? "Succeeded"
                       : altTerminology != 0
                           ? "Disassociation may take some time and SKLD will be deleted Later."
                           : "Disassociation may take some time and SKVD will be deleted Later.";
    putRow(run, t, done);
  } else if (outcome == kStatusSignedOsStillUses) {
    char text[96];
    std::snprintf(text, sizeof text, "Failed disassociating %s from OS", r->strVdObj);
    failRow(run, t, kStatusSignedOsStillUses, text);
  } else {
    // The firmware's own text comes first; the kind's general failure message fills in when there
    // is none.
    const std::string firmware = VWCliRootCp::getfwerrordescription(outcome);
    failRow(run, t, outcome, !firmware.empty() ? firmware : r->getString(byKind(kMsgFailed, run)));
  }
}

// Without force a volume that holds a partition (an operating system or a file system), or
// whose scan fails, is kept.
Verdict deleteDrive(Deletion &run, Target &t) {
  // Tested before deleteVd, so a controller without the feature ends the command with this drive
  // untouched.
  if (run.discard) {
    uint8_t discardSupported = 0;
    if (run.adapter->isDiscardcacheSupported(&discardSupported) != 0 || discardSupported == 0) {
      return ended(kStatusSignedFailure, words()->getString(kMsgDiscardNotSupported));
    }
  }
  // With force the partition scan is not run at all.
  const bool hasOs = !run.force && t.vd->isPartitioned() != 0;
  // The 0 for a kept drive is a filler: hasOs is tested again below before outcome is read,
  // otherwise the kept drive would be reported as deleted.
  const int32_t outcome =
      hasOs ? 0
            : static_cast<int32_t>(run.manager->deleteVd(&t.id, t.isSSCD ? 1 : 0, run.force ? 1 : 0, run.discard ? 1 : 0));
  appLog(AppLogLevel::EVERYTHING, "deleteVd return value is %d", hasOs ? kStatusSignedFailure : outcome);
  if (hasOs) {
    failRow(run, t, kStatusSignedFailure, words()->getString(byKind(kMsgHasOs, run)));
  } else {
    deletionRow(run, t, outcome);
  }
  return nextDrive();
}

using Step = Verdict (*)(Deletion &, Target &);
// The order matters: sscdRules sets isSSCD, which deleteDrive passes on, and the deletion comes
// last, after the steps that can still refuse the drive.
const Step kSteps[] = {snapshotTest, sscdRules, deleteDrive};

// The number of the index-th drive to handle: the target id of the sorted list's drive for
// the all form, else the command's number; false for a number named before.
bool numberAt(bool isAll, ArrayList<VirtualDisk *> *vds, const KeyValueList &options, uint16_t key, int32_t index,
              std::vector<int32_t> *seen, int32_t *number) {
  // In the all form the numbers come from the drive list, so repeats are not looked for. For typed
  // numbers such as 3, 3 the second returns false and is passed over, rather than being tried
  // again after its deletion.
  if (isAll) {
    *number = targetIdOf(vds->get(static_cast<uint16_t>(index)), 0xFFFF);
    return true;
  }
  *number = valueAt(options, key, index);
  const bool repeated = std::find(seen->begin(), seen->end(), *number) != seen->end();
  seen->push_back(*number);
  return !repeated;
}

}  // namespace

std::string CpDelVD::getLegend() { return "VD=Virtual Drive/Logical Drive\n "; }

// For a failure the firmware's text outranks the caller's, and the kind's message is used when
// both are empty. For status 0 the caller's text stands, with the kind's success message as its
// fallback.
int32_t CpDelVD::setDeleteStatus(int32_t status, std::string text, bool vdKind, bool epdKind) {
  if (status != 0) {
    const std::string firmware = getfwerrordescription(status);
    if (text.empty()) {
      text = !firmware.empty() ? firmware : words()->getString(byKind(kMsgFailed, vdKind, epdKind));
    } else if (!firmware.empty()) {
      text = firmware;
    }
  } else if (text.empty()) {
    text = words()->getString(byKind(kMsgDeleted, vdKind, epdKind));
  }
  setStatus(status, text);
  return status;
}

int32_t CpDelVD::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering CpDelVD::process");
  if (command == nullptr) return setDeleteStatus(kStatusSignedFailure, "", true, false);
  kit::Session session;
  if (!session.find(controller)) return setDeleteStatus(kStatusSignedFailure, "Memory allocation failed", true, false);
  RaidManager *manager = session.manager;
  KeyValueList options(*command);
  // Not const: validateVDorEPDList below gets its address and may change it, so the kind is final
  // after that call.
  bool isVD = has(options, TOKEN_OBJ_VD);
  const bool isEPD = !has(options, TOKEN_OBJ_JBOD);
  // The drive numbers are checked before the manager is initialized.
  if (!GivenVdsValid(command, isVD)) {
    return setDeleteStatus(kStatusSignedFailure, words()->getString(byKind(kMsgMissing, isVD, isEPD)), isVD, isEPD);
  }
  appLog(AppLogLevel::EVERYTHING, "Initializing RAID Manager");
  manager->initialize();
  if (session.askAdapter() != 0) return kStatusSignedFailure;
  if (has(options, TOKEN_CONFIG)) return process_vall(&options);

  bool isAll = false;
  if (validateVDorEPDList(controller, command, "Delete", &isVD, &isAll) == -1) return kStatusSignedFailure;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager->getVdList(&vds) != 0 || vds == nullptr) return setDeleteStatus(kStatusSignedFailure, "", isVD, isEPD);
  // The all form takes its drives by position in this list, so sorting sets the order of deletion
  // and of the rows.
  manager->sortVdList(vds);
  const uint16_t numberKey = isVD ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD;
  const int32_t named = options.getCount(numberKey);
  const int32_t count = isAll ? vds->getCount() : named;
  appLog(AppLogLevel::EVERYTHING, "logDrvCnt is %d", count);
  // The initializers follow the field order of Deletion. The single flag is set for one number
  // such as 5, and cleared for 5 and 6 or for the number that means all.
  Deletion run{manager, session.adapter, *detailedStatus, isVD, isEPD,
               has(options, TOKEN_SWIFTKEEP), has(options, TOKEN_FORCE), has(options, TOKEN_DISCARDCACHE),
               named < 2 && valueAt(options, numberKey, 0) != kAllNumbers,
               isVD ? "VD" : isEPD ? "EPD" : "JBOD"};
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < count; ++i) {
    int32_t number = 0;
    if (!numberAt(isAll, vds, options, numberKey, i, &seen, &number)) continue;
    // Later calls take an 8-bit id; the list's fallback 0xFFFF becomes 255 here.
    const uint8_t targetId = static_cast<uint8_t>(number & 0xFF);
    // An id no longer in use is passed over with no row and no failure.
    if (!manager->isTargetIdUsed(targetId, 0)) continue;
    Target target(targetId, number, run.kind);
    manager->getVd(&target.id, &target.vd);
    // The steps use target.vd with no null test of their own, so a drive reaches them through this
    // check alone. In the all form a drive of another kind is simply passed over; a named one
    // makes the command fail.
    if (validateIsVDorEPD(target.vd, isVD, "Delete", isAll, static_cast<uint16_t>(number), isEPD) == -1) {
      if (!isAll) run.anyFailed = true;
      continue;
    }
    Verdict verdict;
    for (Step step : kSteps) {
      verdict = step(run, target);
      if (verdict.next != Next::Step) break;
    }
    // Drives deleted before this point stay deleted, and their rows stay in the list.
    if (verdict.next == Next::End) return setDeleteStatus(verdict.status, verdict.text, isVD, isEPD);
    if (verdict.next == Next::Stop) break;
  }

  if (run.anyFailed && altTerminology != 0) (*responseData)["Legacy Message"] = json::String(getLegend());
  // The empty text leaves the wording to setDeleteStatus.
  return setDeleteStatus(run.anyFailed ? kStatusSignedFailure : 0, "", isVD, isEPD);
}

int32_t CpDelVD::process_vall(KeyValueList *options) {
  appLog(AppLogLevel::INFO, "Entering CpDelVD::process_vall");
  Resource *r = words();
  uint8_t vdCount = 0;
  if (currentRaidManager == nullptr || currentRaidManager->getVdCount(&vdCount) != 0) {
    appLog(AppLogLevel::EVERYTHING, "getVdCount failed");
    return setDeleteStatus(kStatusSignedFailure, "", true, false);
  }
  appLog(AppLogLevel::EVERYTHING, "logDrvCnt is %d", vdCount);
  const bool force = options != nullptr && has(*options, TOKEN_FORCE);
  if (vdCount > 0) {
    // Asked even with force, because kFwNoDevice ends the command either way. Any other nonzero
    // answer, be it a system found or a failed scan, stops the command unless force is given. With
    // no drives there is nothing to scan.
    const uint32_t answer = currentRaidManager->isAnyVDhasOS();
    if (answer == kFwNoDevice) {
      return setDeleteStatus(static_cast<int32_t>(kFwNoDevice), r->getString(kMsgFailed), true, false);
    }
    if (answer != 0 && !force) return setDeleteStatus(kStatusSignedFailure, r->getString(kMsgHasOs), true, false);
  }
  const int32_t result = static_cast<int32_t>(currentRaidManager->clearConfiguration(force ? 1 : 0));
  appLog(AppLogLevel::EVERYTHING, "clearConfiguration return value is %d", result);
  if (result == kStatusSignedOsStillUses) {
    // Cleared, but the operating system still holds a drive of it: not a success.
    return setDeleteStatus(kStatusSignedOsStillUses,
                           "Configuration cleared, but the operating system still uses some of its drives",
                           true, false);
  }
  if (result == kFwSscCachedData) {
    (*responseData)["Legacy Message"] = json::String("Please use 'force' option");
    return setDeleteStatus(kFwSscCachedData, "", true, false);
  }
  if (result == 0) return setDeleteStatus(0, "Configuration cleared successfully", true, false);
  // The empty text lets setDeleteStatus use the firmware's words for this status, or the general
  // failure message.
  return setDeleteStatus(result, "", true, false);
}
