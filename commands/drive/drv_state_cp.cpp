#include "commands/drive/drv_state_cp.h"

#include <cstdio>
#include <memory>
#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/status.h"
#include "wire/vki/vx_pd_info.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/dg_numbering.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SetDrvStateCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, InsertDrvCp);

namespace {

const uint16_t kKinds[] = {CP_KIND_QEN_SAS_HWR};
// What the command may want of a drive besides a firmware state (VX_PD_STATE_*): nothing, or
// an EPD volume over it (65, as the log names that wish).
constexpr uint16_t kNothingWanted = 0xFFFF;
constexpr uint16_t kMakeEpd = 65;
constexpr uint16_t kNoSequence = 0xFFFF;
constexpr int32_t kMsgSetJbod = 62;
constexpr int32_t kMsgJbodWithFs = 63;
constexpr int32_t kMsgJbodNoForce = 64;
constexpr int32_t kMsgNotJbod = 65;

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

}  // namespace

SetDrvStateCp *SetDrvStateCp::create(uint16_t kind) {
  return isAcceptedKind(kKinds, kind) ? new (std::nothrow) SetDrvStateCp() : nullptr;
}

ArrayList<unsigned short> *SetDrvStateCp::getSubTokenIdList() {
  static const uint16_t kIds[] = {TOKEN_CPID_SET_DRV_STATE};
  return makeIdList(kIds, 1);
}

int32_t SetDrvStateCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SetDrvStateCp::process");
  if (command == nullptr) return handleOuput(-1, std::string());
  kit::Session session;
  if (!session.open(*this, controller,
                    {"Memory Allocation Failed", "Memory Allocation Failed"})) {
    return session.ended();
  }
  Adapter *adapter = session.adapter;
  uint32_t jbodMode = 0;
  adapter->getJBODState(&jbodMode);
  KeyValueList options(*command);
  auto has = [&](uint16_t key) { return options.countKey(key) > 0; };
  ArrayList<PhysicalDevice *> drives(4);
  const int32_t listed = extractDriveList(controller, command, &drives, nullptr);
  if (listed != 0) {
    handleOuput(-1, "No drive found!");
    return listed;
  }
  int32_t overall = detailedStatus->Empty() ? 0 : -1;
  const bool force = has(TOKEN_FORCE);
  if (has(TOKEN_BOOTDRIVE) && has(TOKEN_ON) && drives.getCount() > 1) {
    return handleOuput(-1, "Only one drive can be set as Boot Drive.");
  }
  auto refuse = [&](const std::string &name, const std::string &message) {
    buildDriveStatusRow(name, message, kStatusFailure);
    overall = -1;
  };

  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    PhysicalDevice *pd = drives.get(i);
    if (pd == nullptr) continue;
    uint16_t encl = 0xFFFF, fwState = 0;
    uint8_t slot = 0, valid = 1;
    uint32_t epd = 0, check = 0, status = 0;
    pd->getEnclDeviceId(&encl);
    pd->getSlotNumber(&slot);
    pd->getFwState(&fwState);
    pd->isPdEpd(&epd);
    const std::string name = driveAddressText(getCtrlId(), encl, slot);
    appLog(AppLogLevel::EVERYTHING, "SetDrvStateCp::process processing for drive=%s", name.c_str());
    uint16_t wanted = kNothingWanted;
    bool taskSent = false;
    if (has(TOKEN_ONLINE)) {
      check = pd->isPdValidToMakeOnLine(&valid);
      wanted = VX_PD_STATE_ONLINE;
      *operationName = "Set Drive Online";
    } else if (has(TOKEN_OFFLINE)) {
      check = pd->isPdValidToMakeOffLine(&valid);
      wanted = VX_PD_STATE_OFFLINE;
      *operationName = "Set Drive Offline";
    } else if (has(TOKEN_JBOD) && !has(TOKEN_DELETE)) {
      if (jbodMode != 0) check = pd->isMakesystemAllowed(&valid);
      wanted = jbodMode != 0 ? uint16_t{VX_PD_STATE_SYSTEM} : kMakeEpd;
      *operationName = words()->getString(kMsgSetJbod);
    } else if (has(TOKEN_GOOD)) {
      check = pd->isPdValidToMakeUnConigured(&valid);
      wanted = VX_PD_STATE_UNCONFIGURED_GOOD;
      *operationName = "Set Drive Good";
      if (fwState == VX_PD_STATE_SYSTEM && !force) {
        // A drive that cannot be scanned counts as holding data.
        refuse(name, words()->getString(pd->scanPdPartitions() != 0 ? kMsgJbodWithFs : kMsgJbodNoForce));
        continue;
      }
    } else if (has(TOKEN_BOOTDRIVE)) {
      *operationName = has(TOKEN_ON) ? "Set Drive Boot Drive" : "Unset Drive Boot Drive";
      if (fwState != VX_PD_STATE_SYSTEM && epd == 0) {
        refuse(name, words()->getString(kMsgNotJbod));
        continue;
      }
    } else if (has(TOKEN_TASKMGMT)) {
      *operationName = "Drive Task MGMT";
      const uint8_t type = has(TOKEN_LUNRESET) ? kTaskLunReset : has(TOKEN_RESET) ? kTaskReset : kTaskAbort;
      status = pd->sendTaskManagement(type);
      taskSent = true;
    } else if (has(TOKEN_MISSING)) {
      // Named before the checks, so that a refusal names what was refused.
      *operationName = "Set Drive Missing";
      check = pd->isPdValidToMarkMising(&valid);
    } else if (has(TOKEN_SECURITY)) {
      *operationName = "Set JBOD Security On";
      if (epd == 0) check = pd->isenableSecurityOnJBODAllowed(&valid);
    } else if (has(TOKEN_DELETE)) {
      *operationName = "Delete JBOD Drive";
      valid = epd != 0 || fwState == VX_PD_STATE_SYSTEM ? 1 : 0;
    } else {
      return handleOuput(-1, "Un-supported command");
    }
    // A check that cannot be answered does not allow the change.
    if (check != 0) valid = 0;
    appLog(AppLogLevel::EVERYTHING, "SetDrvStateCp::process drvstr=%s isOpValid=%d fwState=%d usrDrvState=%d",
           name.c_str(), valid, fwState, wanted);
    if (valid == 0) {
      refuse(name, "Operation not allowed.");
      continue;
    }
    if (wanted != kNothingWanted && fwState == wanted) {
      refuse(name, "Already in requested state.");
      continue;
    }
    if (taskSent) {
      // The request went out above.
    } else if (has(TOKEN_MISSING)) {
      status = pd->markMissing();
    } else if (has(TOKEN_BOOTDRIVE)) {
      status = adapter->beginBIOSDataUpdate();
      if (status == 0 && has(TOKEN_ON)) {
        VirtualDisk *vd = nullptr;
        if (epd != 0) {
          status = pd->getPdVd(&vd);
          if (status == 0) status = vd != nullptr ? adapter->setBootVd(vd) : kStatusFailure;
        } else {
          status = adapter->setBootVd(pd);
        }
      } else if (status == 0 && has(TOKEN_OFF)) {
        status = adapter->unsetBootVd();
      }
      if (status == 0) status = adapter->endBIOSDataUpdate();
    } else if (has(TOKEN_SECURITY)) {
      if (epd != 0) {
        VirtualDisk *vd = nullptr;
        status = pd->getPdVd(&vd);
        if (status == 0) status = vd != nullptr ? vd->LdMakeSecure() : kStatusFailure;
      } else {
        status = pd->setJBODSecure();
      }
    } else if (has(TOKEN_DELETE)) {
      if (epd != 0) {
        VirtualDisk *vd = nullptr;
        status = pd->getPdVd(&vd);
        if (status == 0 && vd == nullptr) status = kStatusFailure;
        if (status == 0) {
          // A volume whose partitions cannot be read counts as holding data.
          if (!force && vd->isPartitioned() != 0) {
            refuse(name, "JBOD has OS/FS, use force.");
            continue;
          }
          const int32_t target = vdNumber(vd);
          if (target < 0) {
            status = kStatusFailure;
          } else {
            VdIdVki id(static_cast<uint8_t>(target), static_cast<uint8_t>(target), kNoSequence);
            status = currentRaidManager->deleteVd(&id, 0, force ? 1 : 0, 0);
          }
        }
      } else {
        if (!force && pd->scanPdPartitions() != 0) {
          refuse(name, words()->getString(kMsgJbodWithFs));
          continue;
        }
        status = pd->setState(VX_PD_STATE_UNCONFIGURED_GOOD);
      }
    } else if (wanted == kMakeEpd) {
      status = pd->makeDriveAsEPD();
    } else {
      status = pd->setState(static_cast<uint8_t>(wanted));
    }
    if (status != 0) {
      overall = static_cast<int32_t>(status);
      buildDriveStatusRow(name, fwErrorMessage(status), status);
    } else {
      buildDriveStatusRow(name, "-", 0);
    }
  }
  return handleOuput(overall, std::string());
}

// --- Insert --------------------------------------------------------------------------------

InsertDrvCp *InsertDrvCp::create(uint16_t kind) {
  return isAcceptedKind(kKinds, kind) ? new (std::nothrow) InsertDrvCp() : nullptr;
}

ArrayList<unsigned short> *InsertDrvCp::getSubTokenIdList() {
  static const uint16_t kIds[] = {TOKEN_CPID_REPLACE_MISSING_DRV};
  return makeIdList(kIds, 1);
}

int32_t InsertDrvCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering InsertDrvCp::process");
  if (command == nullptr) return handleOuput(-1, std::string());
  kit::Session session;
  if (!session.open(*this, controller,
                    {"Memory Allocation Failed", nullptr})) {
    return session.ended();
  }
  KeyValueList options(*command);
  if (options.countKey(TOKEN_OBJ_SLOT) > 1) return handleOuput(-1, "Invalid Drive Count");
  KeyValue *dgKey = options.findKey(TOKEN_DG, 0);
  KeyValue *arrayKey = options.findKey(TOKEN_ARRAY, 0);
  KeyValue *rowKey = options.findKey(TOKEN_ROWNUM, 0);
  const int64_t dg = dgKey != nullptr ? dgKey->getInt64Value() : -1;
  const int64_t arrayIndex = arrayKey != nullptr ? arrayKey->getInt64Value() : -1;
  const int64_t row = rowKey != nullptr ? rowKey->getInt64Value() : -1;
  char text[128];
  // The numbers are checked whole: a value past its field would name another group, array
  // or row.
  std::unique_ptr<ArrayList<DiskGroup *>> groups = numberedDiskGroups(currentRaidManager);
  if (groups == nullptr || dg < 0 || dg >= groups->getCount()) {
    std::snprintf(text, sizeof text, "Invalid %s number.\n", words()->strDgObj);
    return handleOuput(-1, text);
  }
  ArrayList<Array *> *arrays = nullptr;
  DiskGroup *group = groups->get(static_cast<uint16_t>(dg));
  uint32_t status = group != nullptr ? group->getArrayList(&arrays) : kStatusFailure;
  if (status != 0 || arrays == nullptr) return handleOuput(status != 0 ? static_cast<int32_t>(status) : -1, std::string());
  if (arrayIndex < 0 || arrayIndex >= arrays->getCount()) return handleOuput(-1, "Invalid Array number.\n");
  uint16_t arrayRef = 0;
  Array *array = arrays->get(static_cast<uint16_t>(arrayIndex));
  if (array == nullptr || array->getArrayRef(&arrayRef) != 0 || row < 0 || row > 0xFF ||
      !currentRaidManager->isDriveMissing(arrayRef, static_cast<uint8_t>(row))) {
    std::snprintf(text, sizeof text, "There is no drive missing in DG %lld Array %lld Row %lld \n",
                  static_cast<long long>(dg), static_cast<long long>(arrayIndex), static_cast<long long>(row));
    return handleOuput(-1, text);
  }
  ArrayList<PhysicalDevice *> drives(4);
  const int32_t listed = extractDriveList(controller, command, &drives, nullptr);
  if (listed != 0) {
    handleOuput(-1, "No drive found!");
    return listed;
  }
  if (!detailedStatus->Empty()) return handleOuput(-1, std::string());
  // One drive takes the row: a selection of several is refused, not cut to its first.
  if (drives.getCount() != 1) return handleOuput(-1, "Invalid Drive Count");
  PhysicalDevice *pd = drives.get(0);
  uint16_t encl = 0xFFFF;
  uint8_t slot = 0, valid = 0;
  pd->getEnclDeviceId(&encl);
  pd->getSlotNumber(&slot);
  const std::string name = driveAddressText(getCtrlId(), encl, slot);
  int32_t result = -1;
  if (pd->isPdValidToReplaceMissing(&valid) == 0 && valid != 0) {
    status = pd->replaceMissingDrive(arrayRef, static_cast<uint8_t>(row));
    result = static_cast<int32_t>(status);
    buildDriveStatusRow(name, status != 0 ? fwErrorMessage(status) : std::string("-"), status);
  } else {
    buildDriveStatusRow(name, "Operation not allowed.", kStatusFailure);
  }
  return handleOuput(result, std::string());
}
