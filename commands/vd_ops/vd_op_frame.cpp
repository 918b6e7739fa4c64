/*
 * Runs one background-operation command over its chosen drives. runCourse makes the set-up checks,
 * each of which can end the command, then sets targetId_ for each turn and hands the drive to
 * operate, whose refusals and failures become rows through addRow. The outcome gathered in
 * targets_ decides the closing status and the exit code. options_ points at a list local to
 * runCourse, so has and options are usable only while it runs.
 */
#include "commands/vd_ops/vd_op_frame.h"

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/app_log.h"
#include "core/json.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"

namespace {

// 0xFF stands for a null drive or an id that is not a VdIdVki.
uint8_t targetIdOf(VirtualDisk *vd) {
  const VdIdVki *id = vd != nullptr ? dynamic_cast<const VdIdVki *>(vd->getId()) : nullptr;
  return id != nullptr ? id->getTargetId() : 0xFF;
}

}  // namespace

bool VdOpFrame::has(uint16_t key) const { return options_ != nullptr && options_->getCount(key) > 0; }

std::string VdOpFrame::firmwareText(int32_t status, const std::string &fallback) {
  const std::string text = getfwerrordescription(status);
  return text.empty() ? fallback : text;
}

// The kind decides the key only where texts().rowKeyByKind is set: an EPD volume's row is keyed
// "EPD" then, and "JBOD" otherwise.
void VdOpFrame::addRow(int32_t code, const std::string &message) {
  const char *key = vdFlag_ ? "VD" : (texts().rowKeyByKind && epdFlag_ ? "EPD" : "JBOD");
  targets_.vdOperation(key, targetId_, opName_, static_cast<uint32_t>(code), message);
}

// The row's code and text are chosen apart: with rowCodeIsStatus off the code is -1, yet the text
// still comes from the status.
void VdOpFrame::failCall(uint32_t status, const std::string &fallback) {
  addRow(texts().rowCodeIsStatus ? static_cast<int32_t>(status) : -1,
         firmwareText(static_cast<int32_t>(status), fallback));
}

void VdOpFrame::legacyMessage() {
  if (targets_.outcome.failed() && altTerminology != 0) (*responseData)[json::kLegacyMessage] = json::String(getLegend());
}

int32_t VdOpFrame::runCourse(CpController *controller, CmdObject *command) {
  const Texts &t = texts();
  appLog(AppLogLevel::INFO, "Entering %s::process", t.className);
  controller_ = controller;
  kit::Session session;
  if (!session.find(controller) || command == nullptr) {
    handleOuput(-1, t.noManager);
    return kStatusSignedFailure;
  }
  RaidManager *manager = session.manager;
  KeyValueList options(*command);
  options_ = &options;

  auto early = [&](uint32_t s, const char *fallback) {
    handleOuput(t.earlyStatusIsFirmware ? static_cast<int32_t>(s) : -1,
                firmwareText(static_cast<int32_t>(s), fallback));
    return kStatusSignedFailure;
  };
  uint32_t s = session.askAdapter();
  adapter_ = session.adapter;
  if (s != 0) return early(s, t.earlyFailure);
  if (t.checksSuspendSupport) {
    uint8_t supported = 0;
    s = adapter_->isSuspendResumeBGOpsSupported(&supported);
    // Unlike early, the code is -1 here whatever earlyStatusIsFirmware says.
    if (s != 0) {
      handleOuput(-1, firmwareText(static_cast<int32_t>(s), t.supportCheckFailure));
      return kStatusSignedFailure;
    }
    if (supported == 0) {
      handleOuput(-1, "Not supported by FW");
      return kStatusSignedFailure;
    }
  }
  uint8_t vdCount = 0;
  s = manager->getVdCount(&vdCount);
  if (s != 0) return early(s, t.earlyFailure);

  epdFlag_ = !has(TOKEN_OBJ_JBOD);
  if (validateVDorEPDList(controller, command, t.word, &vdFlag_, &allFlag_) == -1) return kStatusSignedFailure;
  const uint16_t numberKey = vdFlag_ ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD;
  const int32_t turns = allFlag_ ? vdCount : options.getCount(numberKey);

  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager->getVdList(&vds) != 0 || vds == nullptr) {
    handleOuput(-1, noListText());
    return kStatusSignedFailure;
  }
  manager->sortVdList(vds);

  // A turn that adds no row leaves the operation name of the last turn that did: the
  // description follows what was run.
  for (int32_t i = 0; i < turns; ++i) {
    VirtualDisk *vd = nullptr;
    if (allFlag_) {
      // The count and the list come from separate calls, so a list shorter than vdCount ends the
      // turns here.
      if (i >= vds->getCount()) break;
      targetId_ = targetIdOf(vds->get(static_cast<uint16_t>(i)));
    } else {
      KeyValue *value = options.getValue(numberKey, static_cast<uint32_t>(i));
      const int32_t number = value != nullptr ? value->getIntValue() : -1;
      targetId_ = static_cast<uint8_t>(number);
      // The range is tested on number, not on targetId_: the cast turns 256 into 0, which could
      // pass as a drive in use.
      if (number < 0 || number > 0xFF || !manager->isTargetIdUsed(targetId_, 0)) {
        // Without this the row would carry the operation name of an earlier drive.
        opName_.clear();
        addRow(-1, invalidNumberText());
        continue;
      }
    }
    for (uint16_t j = 0; j < vds->getCount() && vd == nullptr; ++j) {
      if (targetIdOf(vds->get(j)) == targetId_) vd = vds->get(j);
    }
    if (vd == nullptr) continue;
    if (validateIsVDorEPD(vd, vdFlag_, "", allFlag_, targetId_, epdFlag_) != 0) {
      // A named drive that this check rejects fails the command, while under /vall it is just
      // passed over.
      if (!allFlag_) targets_.outcome.fail();
      continue;
    }
    int32_t result = 0;
    // EndCommand skips the legacy message and the closing status below, so operate's result is
    // returned as it is.
    if (operate(vd, &result) == Turn::EndCommand) return result;
  }

  const bool failed = targets_.outcome.failed();
  const std::string description = failed ? std::string() : successText();
  legacyMessage();
  handleOuput(failed ? 1 : 0, description);
  // A command that printed Failure never exits 0, also when its only failures were refusals.
  return targets_.outcome.exitStatus(1);
}
