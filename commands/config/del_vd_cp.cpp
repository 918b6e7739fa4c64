#include "commands/config/del_vd_cp.h"

#include <cstdio>
#include <new>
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

constexpr int32_t kOsStillUses = -2;
constexpr int32_t kAllNumbers = TOKEN_OBJ_ALL;
constexpr uint16_t kNoSequence = 0xFFFF;

// Message rows of the resource, by kind (VD, EPD, JBOD).
enum : int32_t { kMsgDeleted = 7, kMsgFailed = 19, kMsgMissing = 48, kMsgHasOs = 54 };
enum : int32_t {
  kMsgNotSwiftKeep = 51,
  kMsgDiscardNotSupported = 52,
  kMsgDiscardOnSwiftKeep = 53,
};

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

int32_t byKind(int32_t vdRow, bool vd, bool epd) { return vdRow + (vd ? 0 : epd ? 1 : 2); }

bool has(const KeyValueList &options, uint16_t key) { return options.getCount(key) > 0; }

int32_t valueAt(const KeyValueList &options, uint16_t key, int32_t index) {
  KeyValue *value = options.getValue(key, index);
  return value != nullptr ? value->getIntValue() : 0;
}

uint16_t targetIdOf(VirtualDisk *vd, uint16_t fallback) {
  const VdIdVki *id = vd != nullptr ? dynamic_cast<const VdIdVki *>(vd->getId()) : nullptr;
  return id != nullptr ? id->getTargetId16() : fallback;
}

// After the SSD-cache rules: the drive is left (its row given) or deleted.
enum class Step { Next, Delete };

}  // namespace

std::string CpDelVD::getLegend() { return "VD=Virtual Drive/Logical Drive\n "; }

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
  bool isVD = has(options, TOKEN_OBJ_VD);
  const bool isEPD = !has(options, TOKEN_OBJ_JBOD);
  Resource *r = words();

  if (!GivenVdsValid(command, isVD)) {
    return setDeleteStatus(kStatusSignedFailure, r->getString(byKind(kMsgMissing, isVD, isEPD)), isVD, isEPD);
  }
  appLog(AppLogLevel::EVERYTHING, "Initializing RAID Manager");
  manager->initialize();
  if (session.askAdapter() != 0) return kStatusSignedFailure;
  Adapter *adapter = session.adapter;
  if (has(options, TOKEN_CONFIG)) return process_vall(&options);

  bool isAll = false;
  if (validateVDorEPDList(controller, command, "Delete", &isVD, &isAll) == -1) return kStatusSignedFailure;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager->getVdList(&vds) != 0 || vds == nullptr) return setDeleteStatus(kStatusSignedFailure, "", isVD, isEPD);
  manager->sortVdList(vds);
  const uint16_t numberKey = isVD ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD;
  const int32_t named = options.getCount(numberKey);
  const int32_t count = isAll ? vds->getCount() : named;
  appLog(AppLogLevel::EVERYTHING, "logDrvCnt is %d", count);
  const char *kind = isVD ? "VD" : isEPD ? "EPD" : "JBOD";
  const bool swiftkeep = has(options, TOKEN_SWIFTKEEP);
  const bool force = has(options, TOKEN_FORCE);
  const bool discard = has(options, TOKEN_DISCARDCACHE);
  // Only one drive is named: a refusal ends the command instead of giving a row.
  const bool single = named < 2 && valueAt(options, numberKey, 0) != kAllNumbers;
  bool anyFailed = false;
  std::vector<int32_t> seen;

  for (int32_t i = 0; i < count; ++i) {
    int32_t number = 0;
    if (isAll) {
      number = targetIdOf(vds->get(static_cast<uint16_t>(i)), 0xFFFF);
    } else {
      number = valueAt(options, numberKey, i);
      bool repeated = false;
      for (int32_t earlier : seen) repeated = repeated || earlier == number;
      seen.push_back(number);
      if (repeated) continue;
    }
    const uint8_t targetId = static_cast<uint8_t>(number & 0xFF);
    if (!manager->isTargetIdUsed(targetId, 0)) continue;
    VdIdVki id(targetId, targetId, kNoSequence);
    VirtualDisk *vd = nullptr;
    manager->getVd(&id, &vd);
    if (validateIsVDorEPD(vd, isVD, "Delete", isAll, static_cast<uint16_t>(number), isEPD) == -1) {
      if (!isAll) anyFailed = true;
      continue;
    }
    json::Object row;
    kit::ResultRow result(row);
    result.number(kind, number).errCd(0);
    auto fail = [&](int32_t code, const std::string &text) {
      result.errCd(code).text("Status", text);
      detailedStatus->Insert(json::UnknownElement(row));
      anyFailed = true;
    };

    const uint32_t snapshot = vd->isSnapshotEnabled();
    if (snapshot == kStatusControllerBusy) {
      fail(kStatusSignedFailure, "Command failed by OS");
      break;
    }
    if (snapshot == 1) {
      fail(kStatusSignedFailure, "Snapshot is Enabled");
      continue;
    }
    if (snapshot != 0) {
      fail(static_cast<int32_t>(snapshot), getfwerrordescription(static_cast<int32_t>(snapshot)));
      continue;
    }

    // SSD-cache drives.
    const bool isSSCD = vd->isVdSSCD();
    appLog(AppLogLevel::EVERYTHING, "isSSCDld is set to %d", isSSCD ? 1 : 0);
    uint8_t supported = 0;
    if (adapter->isSSCSupported(&supported) != 0) supported = 0;
    Step step = Step::Delete;
    if (swiftkeep && force) {
      return setDeleteStatus(kStatusSignedFailure, "Option Force is not supported", isVD, isEPD);
    }
    if (!swiftkeep) {
      if (supported != 0 && isSSCD) {
        if (single) return setDeleteStatus(kStatusSignedFailure, "option sk|swiftkeep missing", isVD, isEPD);
        fail(kStatusSignedFailure, "option sk|swiftkeep missing");
        step = Step::Next;
      }
    } else {
      uint8_t *list = nullptr;
      const uint32_t status = adapter->getSscdTargetIds(&list, targetId);
      appLog(AppLogLevel::EVERYTHING, "getSscdTargetIds returns %d", static_cast<int32_t>(status));
      delete[] list;
      // The list's own status, so that the reason reaches the user.
      if (status != 0) return setDeleteStatus(static_cast<int32_t>(status), "", isVD, isEPD);
      if (supported == 0) return setDeleteStatus(kStatusSignedFailure, "SwiftKeep is not supported", isVD, isEPD);
      if (isSSCD) {
        if (discard) return setDeleteStatus(kStatusSignedFailure, r->getString(kMsgDiscardOnSwiftKeep), isVD, isEPD);
      } else {
        if (single) return setDeleteStatus(kStatusSignedFailure, r->getString(kMsgNotSwiftKeep), isVD, isEPD);
        fail(kStatusSignedFailure, r->getString(kMsgNotSwiftKeep));
        step = Step::Next;
      }
    }
    if (step == Step::Next) continue;

    // The deletion.
    if (discard) {
      uint8_t discardSupported = 0;
      if (adapter->isDiscardcacheSupported(&discardSupported) != 0 || discardSupported == 0) {
        return setDeleteStatus(kStatusSignedFailure, r->getString(kMsgDiscardNotSupported), isVD, isEPD);
      }
    }
    bool hasOs = false;
    int32_t outcome = 0;
    if (force) {
      outcome = static_cast<int32_t>(manager->deleteVd(&id, isSSCD ? 1 : 0, 1, discard ? 1 : 0));
    } else if (vd->isPartitioned() != 0) {
      hasOs = true;
    } else {
      outcome = static_cast<int32_t>(manager->deleteVd(&id, isSSCD ? 1 : 0, 0, discard ? 1 : 0));
    }
    appLog(AppLogLevel::EVERYTHING, "deleteVd return value is %d", hasOs ? kStatusSignedFailure : outcome);
    if (hasOs) {
      fail(kStatusSignedFailure, r->getString(byKind(kMsgHasOs, isVD, isEPD)));
    } else if (outcome == 0) {
      const char *done = !isSSCD ? "Succeeded"
                         : altTerminology != 0
                             ? "Disassociation may take some time and SKLD will be deleted Later."
                             : "Disassociation may take some time and SKVD will be deleted Later.";
      result.text("Status", done);
      detailedStatus->Insert(json::UnknownElement(row));
    } else if (outcome == kOsStillUses) {
      char text[96];
      std::snprintf(text, sizeof text, "Failed disassociating %s from OS", r->strVdObj);
      fail(kOsStillUses, text);
    } else {
      const std::string firmware = getfwerrordescription(outcome);
      fail(outcome, !firmware.empty() ? firmware : r->getString(byKind(kMsgFailed, isVD, isEPD)));
    }
  }

  if (anyFailed && altTerminology != 0) (*responseData)["Legacy Message"] = json::String(getLegend());
  return setDeleteStatus(anyFailed ? kStatusSignedFailure : 0, "", isVD, isEPD);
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
    const uint32_t answer = currentRaidManager->isAnyVDhasOS();
    if (answer == kFwNoDevice) {
      return setDeleteStatus(static_cast<int32_t>(kFwNoDevice), r->getString(kMsgFailed), true, false);
    }
    if (answer != 0 && !force) return setDeleteStatus(kStatusSignedFailure, r->getString(kMsgHasOs), true, false);
  }
  const int32_t result = static_cast<int32_t>(currentRaidManager->clearConfiguration(force ? 1 : 0));
  appLog(AppLogLevel::EVERYTHING, "clearConfiguration return value is %d", result);
  if (result == kOsStillUses) {
    // Cleared, but the operating system still holds a drive of it: not a success.
    return setDeleteStatus(kOsStillUses,
                           "Configuration cleared, but the operating system still uses some of its drives",
                           true, false);
  }
  if (result == kFwSscCachedData) {
    (*responseData)["Legacy Message"] = json::String("Please use 'force' option");
    return setDeleteStatus(kFwSscCachedData, "", true, false);
  }
  if (result == 0) return setDeleteStatus(0, "Configuration cleared successfully", true, false);
  return setDeleteStatus(result, "", true, false);
}
