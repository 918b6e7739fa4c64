/*
 * Stops, pauses and resumes background operations of virtual drives, with one processor class for
 * each verb. Each operate() handles one drive: it chooses the operation by token, asks the drive
 * whether the request makes sense, and only then sends it. passes() receives a query's status and
 * answer with one text for a failed query and one for a refusal, and its false ends the drive's
 * turn. Every path answers Turn::Next, so a refusal never ends the command from here. opName_ is
 * set before the first query, and successText() builds its sentence from it.
 */
#include "commands/vd_ops/stop_vd_op_cp.h"

#include <cstdio>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/resource.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/virtual_disk.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, StopVdOpCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SuspendVdOpCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ResumeVdOpCp);

namespace {

constexpr int32_t kMsgInvalidNumber = 88;
constexpr int32_t kMsgPauseFailed = 109;
constexpr int32_t kMsgPauseSuccess = 112;
// The creators of all three processors share this list, so a kind added here is accepted by stop,
// pause and resume together.
const uint16_t kKinds[] = {CP_KIND_QEN_SAS_HWR};

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// A text with the migrate word in its %s.
std::string migrateText(const char *format) {
  char text[160];
  // The format must hold exactly one %s; a result longer than 159 characters is cut off.
  std::snprintf(text, sizeof text, format, words()->strObjMigrate);
  return text;
}

// Any index other than 0 and 1 reads as "JBOD", so a new kind of volume would need its own case
// here.
const char *kindName(int32_t kind) { return kind == 0 ? "VD" : kind == 1 ? "EPD" : "JBOD"; }

}  // namespace

// --- Stop ------------------------------------------------------------------------------------

StopVdOpCp *StopVdOpCp::create(uint16_t kind) {
  // Null means either a kind that is not accepted or a failed allocation; the caller cannot tell
  // them apart.
  return isAcceptedKind(kKinds, kind) ? new (std::nothrow) StopVdOpCp() : nullptr;
}

ArrayList<unsigned short> *StopVdOpCp::getSubTokenIdList() {
  static const uint16_t kIds[] = {TOKEN_CPID_STOP_VD_OPERATION};
  return makeIdList(kIds, 1);
}

const VdOpFrame::Texts &StopVdOpCp::texts() const {
  static const Texts kTexts = {"StopVdOpCp", "Stop", "Memory allocation Failed", true, "Stop Operation failed",
                               false,        "",     false,                      true};
  return kTexts;
}

std::string StopVdOpCp::noListText() const { return "Stop Operation failed"; }
std::string StopVdOpCp::invalidNumberText() const { return words()->getString(kMsgInvalidNumber + kindIndex()); }

std::string StopVdOpCp::successText() const {
  // A stop that named no operation ran none.
  if (opName_.empty()) return std::string("Stop ") + kindName(kindIndex()) + " Operation Success";
  return "Stop " + opName_ + " Operation Success";
}

VdOpFrame::Turn StopVdOpCp::operate(VirtualDisk *vd, int32_t *) {
  uint8_t answer = 0;
  // There is no branch for a migration. Without one of these four tokens nothing is sent and
  // opName_ is left alone.
  if (has(TOKEN_INIT)) {
    opName_ = "INIT";
    // Asking whether it runs comes first, so an idle drive is told "not in progress" and not the
    // vaguer "not possible" of the second query.
    if (!passes(vd->isFGIInProgress(&answer), answer, "Failed to stop Init", "Init not in progress")) return Turn::Next;
    if (!passes(vd->isVdValidToStopInit(&answer), answer, "Failed to stop INIT", "Stop Init not possible")) {
      return Turn::Next;
    }
    // The abort is an argument, so the request has already been sent when finish() gets its status
    // and the text for a failure.
    finish(vd->abortInit(), "Failed to stop Init");
  } else if (has(TOKEN_CC)) {
    opName_ = "CC";
    if (!passes(vd->isCCInProgress(&answer), answer, "Failed to stop CC", "CC not in progress")) return Turn::Next;
    if (!passes(vd->isVdValidToStopCC(&answer), answer, "Failed to stop CC", "Stop CC not possible")) return Turn::Next;
    finish(vd->abortCC(), "Failed to stop CC");
  } else if (has(TOKEN_BGI)) {
    opName_ = "BGI";
    if (!passes(vd->isBGIInProgress(&answer), answer, "Failed to stop BGI", "BGI not in progress")) return Turn::Next;
    // A background initialisation is aborted with the same call as a consistency check. The
    // progress query above is thus what keeps this branch from sending that call when no such
    // initialisation is running.
    finish(vd->abortCC(), "Failed to stop BGI");
  } else if (has(TOKEN_ERASE)) {
    opName_ = "ERASE";
    if (!passes(vd->isERASEInProgress(&answer), answer, "Failed to stop ERASE", "ERASE not in progress")) {
      return Turn::Next;
    }
    // This query returns its answer directly, with no separate status, so it is tested here and
    // not through passes().
    if (vd->isStopSecureEraseAllowed() == 0) {
      refuse("Stop ERASE not possible");
      return Turn::Next;
    }
    finish(vd->stopSecureErase(), "Failed to stop ERASE");
  }
  return Turn::Next;
}

// --- Pause -----------------------------------------------------------------------------------

SuspendVdOpCp *SuspendVdOpCp::create(uint16_t kind) {
  return isAcceptedKind(kKinds, kind) ? new (std::nothrow) SuspendVdOpCp() : nullptr;
}

ArrayList<unsigned short> *SuspendVdOpCp::getSubTokenIdList() {
  static const uint16_t kIds[] = {TOKEN_CPID_SUSPEND_VD_OPERATION};
  return makeIdList(kIds, 1);
}

const VdOpFrame::Texts &SuspendVdOpCp::texts() const {
  static const Texts kTexts = {"SuspendVdOpCp", "Pause", "Memory Allocation Failed", false, "Pause Operation failed",
                               true, "Failed to Communicate with the Controller", false, false};
  return kTexts;
}

std::string SuspendVdOpCp::noListText() const { return words()->getString(kMsgPauseFailed + kindIndex()); }
std::string SuspendVdOpCp::invalidNumberText() const {
  return words()->getString(kMsgInvalidNumber + kindIndex());
}

std::string SuspendVdOpCp::successText() const {
  if (opName_.empty()) return words()->getString(kMsgPauseSuccess + kindIndex());
  // Matches only if operate() stored the resource's own migrate word. The other names, such as CC,
  // go into the plain sentence below.
  if (opName_ == words()->strObjMigrate) return migrateText("Pause %s Operation Success");
  return "Pause " + opName_ + " Operation Success";
}

VdOpFrame::Turn SuspendVdOpCp::operate(VirtualDisk *vd, int32_t *) {
  uint8_t answer = 0;
  // Both operations share one query and one suspend call, so the token changes nothing but the
  // wording. CC gives the name when both are typed.
  if (has(TOKEN_CC) || has(TOKEN_BGI)) {
    opName_ = has(TOKEN_CC) ? "CC" : "BGI";
    // One text serves two failures: the query that could not be answered and the suspend request
    // that was rejected.
    const std::string failure = "Failed to Pause " + opName_;
    if (!passes(vd->validToSuspendCCBGI(&answer), answer, failure, "Pause " + opName_ + " not possible")) {
      return Turn::Next;
    }
    finish(vd->suspendCCBGI(), failure);
  } else if (has(TOKEN_MIGRATE)) {
    // The word comes from the resource and not from a literal, because successText() compares
    // opName_ with that same string.
    opName_ = words()->strObjMigrate;
    const std::string failure = migrateText("Failed to Pause %s");
    if (!passes(vd->validToSuspendRecon(&answer), answer, failure, migrateText("Pause %s not possible"))) {
      return Turn::Next;
    }
    finish(vd->suspendRecon(), failure);
  }
  return Turn::Next;
}

// --- Resume ----------------------------------------------------------------------------------

ResumeVdOpCp *ResumeVdOpCp::create(uint16_t kind) {
  return isAcceptedKind(kKinds, kind) ? new (std::nothrow) ResumeVdOpCp() : nullptr;
}

ArrayList<unsigned short> *ResumeVdOpCp::getSubTokenIdList() {
  static const uint16_t kIds[] = {TOKEN_CPID_RESUME_VD_OPERATION};
  return makeIdList(kIds, 1);
}

const VdOpFrame::Texts &ResumeVdOpCp::texts() const {
  static const Texts kTexts = {"ResumeVdOpCp", "Resume", "Resume Operation failed", false, "Resume Operation failed",
                               true,           "Resume Operation failed", true, false};
  return kTexts;
}

std::string ResumeVdOpCp::noListText() const {
  // Index 0 is spelled "Vd" here, where kindName() would give "VD"; the other kinds use its
  // spelling, as in "Resume EPD Operation failed".
  return std::string("Resume ") + (kindIndex() == 0 ? "Vd" : kindName(kindIndex())) + " Operation failed";
}

std::string ResumeVdOpCp::invalidNumberText() const { return std::string("Invalid ") + kindName(kindIndex()) + " number"; }

std::string ResumeVdOpCp::successText() const {
  if (opName_.empty()) return std::string("Resume ") + kindName(kindIndex()) + " Operation Success";
  if (opName_ == words()->strObjMigrate) return migrateText("Resume %s Operation Success");
  return "Resume " + opName_ + " Operation Success";
}

VdOpFrame::Turn ResumeVdOpCp::operate(VirtualDisk *vd, int32_t *) {
  uint8_t answer = 0;
  // The CC and BGI branches make the same two calls and differ in their texts alone, so a change
  // to one sequence belongs in the other too. CC is taken if both tokens are present.
  if (has(TOKEN_CC)) {
    opName_ = "CC";
    if (!passes(vd->validToResumeCCBGI(&answer), answer, "Failed to Resume CC", "Resume CC not possible")) {
      return Turn::Next;
    }
    finish(vd->resumeCCBGI(), "Failed to Resume CC");
  } else if (has(TOKEN_BGI)) {
    opName_ = "BGI";
    if (!passes(vd->validToResumeCCBGI(&answer), answer, "Failed to resume BGI", "Resume BGI not possible")) {
      return Turn::Next;
    }
    finish(vd->resumeCCBGI(), "Failed to resume BGI");
  } else if (has(TOKEN_MIGRATE)) {
    opName_ = words()->strObjMigrate;
    const std::string failure = migrateText("Failed to resume %s");
    if (!passes(vd->validToResumeRecon(&answer), answer, failure, migrateText("Resume %s not possible"))) {
      return Turn::Next;
    }
    // Reached only after the drive has said that resuming is valid; a rejected request reuses the
    // text prepared for the failed query.
    finish(vd->resumeRecon(), failure);
  }
  return Turn::Next;
}
