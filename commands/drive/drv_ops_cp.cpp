/*
 * Starts, stops, pauses and resumes background work and other operations on drives, with one
 * processor for each verb on top of a shared frame. The order is fixed: begin keeps the controller
 * and command and opens the session, options_ is then pointed at the parsed options so that has
 * can answer, and resolveDrives fills drives_. Each verb then walks that list, asks whether the
 * operation is allowed and issues it. refuse and noteStatus write the drive rows to targets_,
 * whose outcome becomes the final status, so one refused drive does not normally stop the rest.
 */
#include "commands/drive/drv_ops_cp.h"

#include <cstdio>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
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
#include "wire/vki/vx_pd_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, StartDrvOps);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, StopDrvOps);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, PauseDrvOps);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ResumeDrvOps);

namespace {

// The controller kinds these processors accept; for a kind that is not listed, createFor builds
// nothing.
const uint16_t kKinds[] = {CP_KIND_QEN_SAS_HWR};
// Lies outside the codes eraseTypeOf can return for a real choice, which are 0 to 3 and 128 to
// 130.
constexpr uint8_t kNoType = 255;

// Null has two meanings here: the kind is not accepted, or the allocation failed, since the
// nothrow form does not raise an exception.
template <class T>
T *createFor(uint16_t kind) {
  return isAcceptedKind(kKinds, kind) ? new (std::nothrow) T() : nullptr;
}

ArrayList<unsigned short> *idList(uint16_t id) {
  const uint16_t ids[] = {id};
  return makeIdList(ids, 1);
}

}  // namespace

// --- The shared course ---------------------------------------------------------------------

bool DrvOpsFrame::has(uint16_t key) const { return options_ != nullptr && options_->countKey(key) > 0; }

// Builds the drive's address text, and reports through epd whether it is an EPD when the caller
// wants to know. The flag is cleared first, so a query that writes nothing leaves an ordinary
// drive. The enclosure starts at 0xFFFF, the value for a drive without one.
std::string DrvOpsFrame::nameOf(PhysicalDevice *pd, uint32_t *epd) {
  uint16_t encl = 0xFFFF;
  uint8_t slot = 0;
  pd->getEnclDeviceId(&encl);
  pd->getSlotNumber(&slot);
  if (epd != nullptr) {
    *epd = 0;
    pd->isPdEpd(epd);
  }
  return driveAddressText(getCtrlId(), encl, slot);
}

// Records what an issued command answered: a dash for success, otherwise the firmware's text for
// the code.
void DrvOpsFrame::noteStatus(const std::string &name, uint32_t status) {
  targets_.drive(name, status == 0 ? std::string("-") : fwErrorMessage(status), status);
}

// Records a drive on which the operation was not carried out. The code goes into the row only; the
// command as a whole fails with kStatusByteFailure whatever the code is.
void DrvOpsFrame::refuse(const std::string &name, const std::string &message, uint32_t code) {
  targets_.drive(name, message, code);
  targets_.outcome.fail(kStatusByteFailure);
}

// When this returns false, *result is already the final answer and the caller must return it at
// once. The command is tested here because the callers dereference it right afterwards to build
// their options.
bool DrvOpsFrame::begin(CpController *controller, CmdObject *command, const char *className, int32_t *result) {
  appLog(AppLogLevel::INFO, "Entering %s::process", className);
  controller_ = controller;
  command_ = command;
  if (command == nullptr) {
    *result = handleOuput(-1, std::string());
    return false;
  }
  // The session is local to this method, so later steps reach the adapter through
  // currentRaidManager and not through this object.
  kit::Session session;
  if (!session.open(*this, controller, {"Memory Allocation Failed", nullptr})) {
    *result = session.ended();
    return false;
  }
  return true;
}

// False means the message is already out and *result holds the listing's code. True does not
// promise a drive: the list may be empty, and start and stop test the count themselves.
bool DrvOpsFrame::resolveDrives(int32_t *result) {
  const int32_t listed = extractDriveList(controller_, command_, &drives_, nullptr);
  if (listed != 0) {
    handleOuput(-1, "No drive found!");
    *result = listed;
    return false;
  }
  // A named drive that was not found already has its row: the command fails.
  if (!detailedStatus->Empty()) targets_.outcome.fail(kStatusByteFailure);
  return true;
}

// --- Start ---------------------------------------------------------------------------------

StartDrvOps *StartDrvOps::create(uint16_t kind) { return createFor<StartDrvOps>(kind); }
ArrayList<unsigned short> *StartDrvOps::getSubTokenIdList() { return idList(TOKEN_CPID_START_DRV_OPERATION); }

// Maps the erase option to the type code handed to the firmware call. The table is searched in
// order and comes before crypto, so with both simple and crypto given the answer is 0. Crypto
// alone depends on the medium: 130 for solid state, 3 for anything else. Without a known option
// the result is kNoType, which erase refuses.
uint8_t StartDrvOps::eraseTypeOf(const KeyValueList &options, uint8_t phyDeviceType) {
  static const struct {
    uint16_t token;
    uint8_t code;
  } kTypes[] = {{TOKEN_SIMPLE, 0}, {TOKEN_NORMAL, 1}, {TOKEN_THOROUGH, 2}, {TOKEN_STANDARD, 128}, {TOKEN_THREE_PASS, 129}};
  for (const auto &t : kTypes) {
    if (options.countKey(t.token) > 0) return t.code;
  }
  if (options.countKey(TOKEN_CRYPTO) > 0) return phyDeviceType == VX_PD_MEDIA_SOLID_STATE ? 130 : 3;
  return kNoType;
}

// Reads binary text with the highest digit first: "101" gives 5 and "10100101" gives 165. Eight
// digits at most keep the sum within one byte. *value is written only on success, so a rejected
// pattern leaves the caller's preset in place.
bool StartDrvOps::patternValue(const std::string &text, uint8_t *value) {
  if (text.size() > 8) return false;
  uint8_t v = 0;
  for (char c : text) {
    // Only binary digits: any other character would make an arbitrary byte.
    if (c != '0' && c != '1') return false;
    v = static_cast<uint8_t>(v * 2 + (c - '0'));
  }
  *value = v;
  return true;
}

// There are two ways to do this. A drive that may be reprovisioned is reprovisioned; otherwise one
// locked by a foreign key is recovered. Both lose the data and therefore need the force option.
// Each refusal sets op.refused, which keeps operate from adding a second row for the 0 returned
// here.
uint32_t StartDrvOps::secureErase(Op &op) {
  PhysicalDevice *pd = op.pd;
  const bool force = has(TOKEN_FORCE);
  uint8_t allowed = 0;
  // A query that fails answers "not allowed".
  if (pd->isReprovisionAllowed(&allowed) != 0) allowed = 0;
  appLog(AppLogLevel::EVERYTHING, "StartDrvOps::process reprovisionAllowed=%d", allowed);
  if (allowed != 0) {
    if (!force) {
      refuse(op.name, "Causes data loss. Use force to confirm.");
      op.refused = true;
      return 0;
    }
    return pd->pdReprovision();
  }
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  uint8_t security = 0, locked = 0, foreign = 0;
  // Every link must hold: security is enabled on the controller, the drive is locked, and the lock
  // belongs to a foreign key. A query that fails breaks the chain and leads to the refusal below.
  // The order also saves asking about the key of a drive that is not locked.
  if (adapter != nullptr && adapter->isSecurityEnabled(&security) == 0 &&
      security != 0 && pd->isLocked(&locked) == 0 && locked != 0 && pd->isLockedByForeignKey(&foreign) == 0 &&
      foreign != 0) {
    if (!force) {
      refuse(op.name, "Causes data loss. Use force to confirm.");
      op.refused = true;
      return 0;
    }
    return pd->RecoverLocked();
  }
  refuse(op.name, "Secure erase is not allowed on this drive.");
  op.refused = true;
  return 0;
}

// Runs the checks from the drive's state to the command's options and issues the erase last. On an
// EPD both the permission and the erase itself belong to the virtual drive.
uint32_t StartDrvOps::erase(Op &op) {
  PhysicalDevice *pd = op.pd;
  const std::string &name = op.name;
  // Set in advance so that each early return below counts as refused; it is cleared only once the
  // checks have passed. A new check must stay above that point.
  op.refused = true;
  VX_PD_PROGRESS progress = {};
  pd->getProgress(&progress);
  uint8_t deviceType = 0;
  pd->getPhyDeviceType(&deviceType);
  if ((vxPdProgressActive(progress) & VX_PD_ACTIVE_ERASE) != 0) {
    refuse(name, "Drive erase is in progress.");
    return 0;
  }
  VirtualDisk *vd = nullptr;
  // The permission test below relies on this: for an EPD, vd is not null from here on.
  if (op.epd && (pd->getPdVd(&vd) != 0 || vd == nullptr)) {
    refuse(name, "Failed to get the drive's virtual drive.");
    return 0;
  }
  if (!(op.epd ? vd->isStartSecureEraseAllowed() != 0 : pd->isStartSecureEraseAllowed())) {
    refuse(name, "Start Drive erase is not allowed.");
    return 0;
  }
  const uint8_t type = eraseTypeOf(*options_, deviceType);
  appLog(AppLogLevel::EVERYTHING, "StartDrvOps::process eraseType=%d", type);
  if (type == kNoType) {
    refuse(name, "Invalid erase option.");
    return 0;
  }
  // A pattern that is not given stays 0.
  uint8_t patternA = 0, patternB = 0;
  KeyValue *a = options_->findKey(TOKEN_ERASEPATTERN_A, 0);
  KeyValue *b = options_->findKey(TOKEN_ERASEPATTERN_B, 0);
  // Length is tested apart from the digits so that the user learns which rule was broken: nine
  // digits get this message, while "12" gets the one about binary digits.
  if (a != nullptr && a->getValue().size() > 8) {
    refuse(name, "Erase pattern exceeds 8 bits.");
    return 0;
  }
  if (b != nullptr && b->getValue().size() > 8) {
    refuse(name, "Erase pattern exceeds 8 bits.");
    return 0;
  }
  if ((a != nullptr && !patternValue(a->getValue(), &patternA)) ||
      (b != nullptr && !patternValue(b->getValue(), &patternB))) {
    refuse(name, "Erase pattern must be binary digits.");
    return 0;
  }
  appLog(AppLogLevel::EVERYTHING, "StartDrvOps::process erasePatternA=%x erasePatternB=%x", patternA, patternB);
  // From here on the firmware's answer counts, and operate turns the returned status into the
  // drive's row.
  op.refused = false;
  *operationName = "Start Drive Erase";
  if (op.epd) return vd->startSecureErase(type, 0, patternA, patternB);
  return pd->startSecureErase(type, patternA, patternB);
}

// Follows the same scheme as erase, with refused set until the checks are through. It works on the
// physical drive even for an EPD. Whether the controller supports sanitize at all was settled in
// process.
uint32_t StartDrvOps::sanitize(Op &op) {
  PhysicalDevice *pd = op.pd;
  op.refused = true;
  VX_PD_PROGRESS progress = {};
  pd->getProgress(&progress);
  if ((vxPdProgressActive(progress) & VX_PD_ACTIVE_SANITIZE) != 0) {
    refuse(op.name, "Drive Sanitize is in progress.");
    return 0;
  }
  // A sanitize destroys the data as an erase does: it asks the same permission.
  if (!pd->isStartSecureEraseAllowed()) {
    refuse(op.name, "Start Drive sanitize is not allowed.");
    return 0;
  }
  // When several methods are named, overwrite goes before crypto erase and crypto erase before
  // block erase.
  uint8_t type = kNoType;
  if (has(TOKEN_OVERWRITE)) {
    type = 66;
  } else if (has(TOKEN_CRYPTOERASE)) {
    type = 65;
  } else if (has(TOKEN_BLOCKERASE)) {
    type = 68;
  }
  uint8_t ause = has(TOKEN_AUSE) ? 1 : 0;
  op.refused = false;
  *operationName = "Start Drive Sanitize";
  return pd->startSanitize(type, &ause);
}

// In each check the return value says whether the question could be answered and *valid holds the
// answer; operate needs both to be good.
uint32_t StartDrvOps::checkRebuild(Op &op, uint8_t *valid) { return op.pd->isPdValidToStartRebuild(valid); }

// For an EPD this also looks up the virtual drive and leaves it in op.vd, where initialization
// picks it up. The check therefore has to run first on the same Op.
uint32_t StartDrvOps::checkInitialization(Op &op, uint8_t *valid) {
  if (!op.epd) return op.pd->isPdValidToClear(valid);
  if (op.pd->getPdVd(&op.vd) != 0 || op.vd == nullptr) {
    // The EPD's volume could not be found: a row, not a crash.
    refuse(op.name, "Failed to get the drive's virtual drive.");
    op.refused = true;
    return 0;
  }
  return op.vd->isVdValidToStartInit(valid);
}

uint32_t StartDrvOps::checkLocate(Op &op, uint8_t *valid) { return op.pd->isPdValidToLocate(valid); }
uint32_t StartDrvOps::checkCopyback(Op &op, uint8_t *valid) { return op.pd->isCopyBackAllowedToStart(valid); }

uint32_t StartDrvOps::rebuild(Op &op) { return op.pd->startRebuild(); }

// An ordinary drive is cleared, while an EPD gets a full initialization of its virtual drive.
// op.vd is not null here, because checkInitialization refuses the drive otherwise.
uint32_t StartDrvOps::initialization(Op &op) {
  if (!op.epd) return op.pd->startClear();
  // A volume whose partitions cannot be read counts as holding data.
  if (!has(TOKEN_FORCE) && op.vd->isPartitioned() != 0) {
    refuse(op.name, "JBOD has OS/FS, use force.");
    op.refused = true;
    return 0;
  }
  return op.vd->startFullInit();
}

uint32_t StartDrvOps::locate(Op &op) { return op.pd->startLocate(0); }

// Copies the one selected drive to the target named by the enclosure and slot keys. A bad target
// would be bad for the whole command, so these failures go through endCommand instead of moving on
// to another drive.
uint32_t StartDrvOps::copyback(Op &op) {
  // There is a single target, so two source drives cannot share the command.
  if (drives_.getCount() > 1) return endCommand(op, handleOuput(-1, "Invalid Drive Count"));
  KeyValue *enclKey = options_->findKey(TOKEN_ENCDEVID, 0);
  KeyValue *slotKey = options_->findKey(TOKEN_PD, 0);
  // A command without an enclosure key gets 0xFFFF, the value that also selects the message
  // without an enclosure further down.
  uint16_t encl = static_cast<uint16_t>(enclKey != nullptr ? enclKey->getIntValue() : 0xFFFF);
  const uint8_t slot = static_cast<uint8_t>(slotKey != nullptr ? slotKey->getIntValue() : 0);
  appLog(AppLogLevel::EVERYTHING, "StartDrvOps::process copyback with encl=%d slot=%d", encl, slot);
  char text[96];
  // encl is passed by address, so the lookup below works with whatever value this call leaves
  // there.
  if (validateEnclId(controller_, &encl) != 0) {
    std::snprintf(text, sizeof text, "Enclosure /c%d/e%d not found", getCtrlId(), encl);
    refuse(op.name, text);
    // The status is read after refuse has marked the outcome as failed, so the output carries that
    // failure.
    return endCommand(op, handleOuput(targets_.outcome.status(), std::string()));
  }
  EnclSlotId where(encl, slot);
  PhysicalDevice *target = currentRaidManager->getPd(&where);
  if (target == nullptr) {
    if (encl == 0xFFFF) {
      std::snprintf(text, sizeof text, "Drive /c%d/s%d not found!", getCtrlId(), slot);
    } else {
      std::snprintf(text, sizeof text, "Drive /c%d/e%d/s%d not found", getCtrlId(), encl, slot);
    }
    refuse(op.name, text);
    return endCommand(op, handleOuput(targets_.outcome.status(), std::string()));
  }
  return op.pd->startCopyBack(target);
}

uint32_t StartDrvOps::spinDown(Op &op) { return op.pd->prepareForRemoval(); }
uint32_t StartDrvOps::spinUp(Op &op) { return op.pd->undoPrepareForRemoval(); }

// Called once the output has been written. It keeps that result for operate, which then stops the
// drive loop, so process does not write a second closing output. The 0 returned is not looked at,
// because operate tests ended before it uses the status.
uint32_t StartDrvOps::endCommand(Op &op, int32_t result) {
  op.ended = true;
  op.result = result;
  return 0;
}

// The operations in the order their keys are looked for; the first one the command names
// runs. A row without a check is always allowed; a spin runs before the check is logged.
const StartDrvOps::Row StartDrvOps::kRows[] = {
    {TOKEN_REBUILD, "rebuild", "Start Drive Rebuild", &StartDrvOps::checkRebuild, &StartDrvOps::rebuild, false},
    {TOKEN_INITIALIZATION, "initialization", "Start Drive Initialization", &StartDrvOps::checkInitialization,
     &StartDrvOps::initialization, false},
    {TOKEN_LOCATE, "locate", "Start Drive Locate", &StartDrvOps::checkLocate, &StartDrvOps::locate, false},
    {TOKEN_COPYBACK, "copyback", "Start Drive Copyback", &StartDrvOps::checkCopyback, &StartDrvOps::copyback, false},
    {TOKEN_SECUREERASE, "secureerase", "Drive Secure Erase", nullptr, &StartDrvOps::secureErase, false},
    {TOKEN_ERASE, "erase", "Drive Erase", nullptr, &StartDrvOps::erase, false},
    {TOKEN_SANITIZE, "sanitize", "Drive Sanitize", nullptr, &StartDrvOps::sanitize, false},
    {TOKEN_SPINDOWN, "spindown", "Spin Down Drive", nullptr, &StartDrvOps::spinDown, true},
    {TOKEN_SPINUP, "spinup", "Spin Up Drive", nullptr, &StartDrvOps::spinUp, true},
};

// Runs the named operation on one drive. True means go on with the next drive, even if this one
// was refused; false means the whole command is over and *result is its answer.
bool StartDrvOps::operate(PhysicalDevice *pd, const std::string &name, bool epd, int32_t *result) {
  const Row *row = nullptr;
  for (const Row &r : kRows) {
    if (has(r.token)) {
      row = &r;
      break;
    }
  }
  // The options do not change between drives, so an unknown operation ends the command at the
  // first one.
  if (row == nullptr) {
    *result = handleOuput(-1, "Un-supported command");
    return false;
  }
  *operationName = row->operation;
  Op op{pd, name, epd};
  // An operation without a check keeps these values and passes as allowed.
  uint8_t valid = 1;
  uint32_t check = 0;
  uint32_t status = 0;
  if (row->check != nullptr) check = (this->*row->check)(op, &valid);
  // The check has already written the row, as it does when an EPD's virtual drive cannot be found.
  if (op.refused) return true;
  // Early operations start before valid is looked at. This works because the two spin rows have no
  // check; an early row with one would run even when its check said no.
  if (row->early) status = (this->*row->start)(op);
  // A check that cannot be answered does not allow the operation.
  if (check != 0) valid = 0;
  appLog(AppLogLevel::EVERYTHING, "StartDrvOps::process operation=%s isopValid=%d", row->what, valid);
  if (valid == 0) {
    refuse(name, "Operation not allowed.");
    return true;
  }
  if (!row->early) status = (this->*row->start)(op);
  // Tested before noteStatus, since the closing output is already written by then.
  if (op.ended) {
    *result = op.result;
    return false;
  }
  // A refused drive has its row already, and its status of 0 would otherwise be noted as a
  // success.
  if (!op.refused) noteStatus(name, status);
  return true;
}

int32_t StartDrvOps::process(CpController *controller, CmdObject *command) {
  int32_t result = 0;
  if (!begin(controller, command, "StartDrvOps", &result)) return result;
  KeyValueList options(*command);
  // Points at a local, so options_ is good only while this call runs. Until it is set, has answers
  // false for every key.
  options_ = &options;
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (adapter == nullptr) {
    return handleOuput(-1, "Memory Allocation Failed");
  }
  // A property of the controller, so it is asked once here and ends the command before a single
  // drive is listed.
  if (has(TOKEN_SANITIZE)) {
    uint32_t supported = 0;
    if (adapter->isSanitizeSupported(&supported) != 0 || supported == 0) {
      handleOuput(-1, "Sanitize is not supported on this controller.");
      return kStatusSignedFailure;
    }
  }
  if (!resolveDrives(&result)) return result;
  if (drives_.getCount() == 0) return handleOuput(-1, "No drives found\n");
  appLog(AppLogLevel::EVERYTHING, "StartDrvOps::process total drives requested=%d", drives_.getCount());
  for (uint16_t i = 0; i < drives_.getCount(); ++i) {
    PhysicalDevice *pd = drives_.get(i);
    if (pd == nullptr) continue;
    uint32_t epd = 0;
    const std::string name = nameOf(pd, &epd);
    appLog(AppLogLevel::EVERYTHING, "StartDrvOps::process processing the drive=%s", name.c_str());
    // operate has filled in result when it answers false.
    if (!operate(pd, name, epd != 0, &result)) return result;
  }
  return handleOuput(targets_.outcome.status(), std::string());
}

// --- Stop ----------------------------------------------------------------------------------

StopDrvOps *StopDrvOps::create(uint16_t kind) { return createFor<StopDrvOps>(kind); }
ArrayList<unsigned short> *StopDrvOps::getSubTokenIdList() { return idList(TOKEN_CPID_STOP_DRV_OPERATION); }

// Works through each drive in two steps. The first part picks the name and, for rebuild, locate
// and copyback, asks whether a stop is possible. The second part issues the stop. Initialization
// and erase have no such question, so they are checked in the second part against the progress
// actually reported.
int32_t StopDrvOps::process(CpController *controller, CmdObject *command) {
  int32_t result = 0;
  if (!begin(controller, command, "StopDrvOps", &result)) return result;
  KeyValueList options(*command);
  options_ = &options;
  if (!resolveDrives(&result)) return result;
  if (drives_.getCount() == 0) return handleOuput(-1, "No drives found\n");
  for (uint16_t i = 0; i < drives_.getCount(); ++i) {
    PhysicalDevice *pd = drives_.get(i);
    if (pd == nullptr) continue;
    uint32_t epd = 0;
    const std::string name = nameOf(pd, &epd);
    appLog(AppLogLevel::EVERYTHING, "StopDrvOps::process processing drv=%s", name.c_str());
    // Initialization and erase keep this value, which lets them through to their own test further
    // down.
    uint8_t valid = 1;
    uint32_t check = 0;
    const char *what = nullptr;
    if (has(TOKEN_REBUILD)) {
      what = "rebuild";
      *operationName = "Stop Drive Rebuild";
      check = pd->isPdValidToStopRebuild(&valid);
    } else if (has(TOKEN_INITIALIZATION)) {
      what = "initialization";
      *operationName = "Stop Drive Initialization";
    } else if (has(TOKEN_LOCATE)) {
      what = "locate";
      *operationName = "Stop Drive Locate";
      check = pd->isPdValidToLocate(&valid);
    } else if (has(TOKEN_COPYBACK)) {
      what = "copyback";
      *operationName = "Stop Drive Copyback";
      check = pd->isCopyBackAllowedToStop(&valid);
    } else if (has(TOKEN_ERASE)) {
      what = "erase";
      *operationName = "Stop Drive Erase";
    } else {
      return handleOuput(-1, "Un-supported command");
    }
    // An unanswered question counts as a no.
    if (check != 0) valid = 0;
    appLog(AppLogLevel::EVERYTHING, "StopDrvOps::process OprStr=%s isOpValid=%d", what, valid);
    if (valid == 0) {
      refuse(name, "Operation not allowed.");
      continue;
    }
    uint32_t status = 0;
    if (has(TOKEN_REBUILD)) {
      status = pd->abortRebuild();
    } else if (has(TOKEN_LOCATE)) {
      status = pd->stopLocate();
    } else if (has(TOKEN_COPYBACK)) {
      status = pd->abortCopyBack();
    } else {
      // Only initialization and erase get here; they share the path and differ in the bit, the
      // calls and the text.
      const bool init = has(TOKEN_INITIALIZATION);
      const char *idle = init ? "Drive initialization is not in progress." : "Drive erase is not in progress.";
      // On an EPD both operations run on the virtual drive, so it is the one to be asked and
      // stopped. A failed query is reported as not running.
      if (epd != 0) {
        VirtualDisk *vd = nullptr;
        uint8_t running = 0;
        if (pd->getPdVd(&vd) != 0 || vd == nullptr) {
          refuse(name, "Failed to get the drive's virtual drive.");
          continue;
        }
        if (init) {
          if (vd->isFGIInProgress(&running) != 0 || running == 0) {
            refuse(name, idle);
            continue;
          }
          status = vd->abortInit();
        } else {
          if (vd->isERASEInProgress(&running) != 0 || running == 0) {
            refuse(name, idle);
            continue;
          }
          status = vd->stopSecureErase();
        }
      } else {
        // Starts as zeros, so a query that fills in nothing makes the drive count as idle and no
        // stop is sent.
        VX_PD_PROGRESS progress = {};
        pd->getProgress(&progress);
        const uint32_t bit = init ? VX_PD_ACTIVE_CLEAR : VX_PD_ACTIVE_ERASE;
        if ((vxPdProgressActive(progress) & bit) == 0) {
          refuse(name, idle);
          continue;
        }
        // Erase has its own permission to stop; for a clear, being in progress is enough.
        if (!init && !pd->isStopSecureEraseAllowed()) {
          refuse(name, "Stop Drive erase is not allowed.");
          continue;
        }
        status = init ? pd->abortClear() : pd->stopSecureErase();
      }
    }
    appLog(AppLogLevel::EVERYTHING, "StopDrvOps::process cmd_status=%d", status);
    noteStatus(name, status);
  }
  return handleOuput(targets_.outcome.status(), std::string());
}

// --- Pause and resume ----------------------------------------------------------------------

PauseDrvOps *PauseDrvOps::create(uint16_t kind) { return createFor<PauseDrvOps>(kind); }
ArrayList<unsigned short> *PauseDrvOps::getSubTokenIdList() { return idList(TOKEN_CPID_PAUSE_DRV_OPERATION); }
ResumeDrvOps *ResumeDrvOps::create(uint16_t kind) { return createFor<ResumeDrvOps>(kind); }
ArrayList<unsigned short> *ResumeDrvOps::getSubTokenIdList() { return idList(TOKEN_CPID_RESUME_DRV_OPERATION); }

// Serves both verbs, with resume choosing the query, the call and the wording. The controller's
// support is asked before the drives are listed, and each drive is then asked again for its own
// permission.
int32_t PauseResumeDrvOps::run(CpController *controller, CmdObject *command, bool resume) {
  int32_t result = 0;
  if (!begin(controller, command, resume ? "ResumeDrvOps" : "PauseDrvOps", &result)) return result;
  KeyValueList options(*command);
  options_ = &options;
  // begin's session is gone by now. This one is not opened; it is given the current manager and
  // used only to fetch the adapter.
  kit::Session session;
  session.manager = currentRaidManager;
  uint32_t status = session.askAdapter();
  Adapter *adapter = session.adapter;
  uint8_t supported = 0;
  char text[96];
  if (status == 0) status = adapter->isSuspendResumeBGOpsSupported(&supported);
  if (status != 0 || adapter == nullptr) {
    std::snprintf(text, sizeof text, "On Controller %d, Failed to get allowed operations!", getCtrlId());
    // Resume answers -1 in each case, while pause passes a failing status on as the result.
    return handleOuput(resume || status == 0 ? -1 : static_cast<int32_t>(status), text);
  }
  if (supported == 0) {
    std::snprintf(text, sizeof text,
                  resume ? "On Controller %d, Resume background operations is not allowed"
                         : "On Controller %d, Pause background operations is not allowed!",
                  getCtrlId());
    return handleOuput(-1, text);
  }
  if (!resolveDrives(&result)) return result;
  for (uint16_t i = 0; i < drives_.getCount(); ++i) {
    PhysicalDevice *pd = drives_.get(i);
    if (pd == nullptr) continue;
    const std::string name = nameOf(pd);
    appLog(AppLogLevel::EVERYTHING, "%s::process processing the drive=%s", resume ? "ResumeDrvOps" : "PauseDrvOps",
           name.c_str());
    const bool rebuild = has(TOKEN_REBUILD);
    // Rebuild is taken when both are named. A drive is passed over without a row when neither is.
    if (!rebuild && !has(TOKEN_COPYBACK)) continue;
    const char *noun = rebuild ? "Rebuild" : "Copyback";
    *operationName = std::string(resume ? "Resume Drive " : "Pause Drive ") + noun;
    uint8_t allowed = 0;
    // Picks one of four queries: the operation selects the pair and the direction selects the
    // member, for example isCopyBackSuspendAllowed for pausing a copyback.
    const uint32_t check = rebuild ? (resume ? pd->isRebuildResumeAllowed(&allowed) : pd->isRebuildSuspendAllowed(&allowed))
                                   : (resume ? pd->isCopyBackResumeAllowed(&allowed) : pd->isCopyBackSuspendAllowed(&allowed));
    if (check != 0) {
      // A query that failed is told apart from a plain no: this row carries the firmware's code
      // and text, the one below a fixed message with 255.
      refuse(name, resume ? getfwerrordescription(static_cast<int32_t>(check)) : fwErrorMessage(check), check);
      continue;
    }
    if (allowed == 0) {
      refuse(name, std::string(resume ? "Resume " : "Pause ") + noun + " is not allowed.", 255);
      continue;
    }
    // The command goes out only after a clear yes, and its status becomes the drive's row.
    noteStatus(name, rebuild ? (resume ? pd->resumeRebuild() : pd->suspendRebuild())
                             : (resume ? pd->resumeCopyBack() : pd->suspendCopyBack()));
  }
  return handleOuput(targets_.outcome.status(), std::string());
}
