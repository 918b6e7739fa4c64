#include "commands/drive/drv_state_cp.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>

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

// What the command holds for every drive.
struct Run {
  Adapter *adapter;
  const KeyValueList &options;
  uint32_t jbodMode;
  bool force;
  bool has(uint16_t key) const { return options.countKey(key) > 0; }
};

// One selected drive: what it reports, and what its check and change answer.
struct Drive {
  PhysicalDevice *pd = nullptr;
  std::string name;
  uint16_t fwState = 0;
  uint32_t epd = 0;
  uint16_t wanted = kNothingWanted;  // the state the command asks for
  uint8_t valid = 1;
  uint32_t check = 0;   // the status of the check asked of the drive
  uint32_t status = 0;  // the change's
};

// A step of a drive's course: empty to go on, or the text of the drive's refusal.
using Refusal = std::optional<std::string>;
constexpr std::nullopt_t kGoOn = std::nullopt;

// One way of the command: the option that names it (not with the option `unless`), what it
// is called, the check or immediate action that chooses the state asked for, and the change.
struct Way {
  uint16_t option;
  uint16_t unless;
  const char *description;
  std::string (*describe)(const Run &);  // when the name depends on the command; else null
  Refusal (*check)(const Run &, Drive &);
  Refusal (*change)(const Run &, Drive &);
};
constexpr uint16_t kNoOption = 0xFFFF;

// The virtual drive of an EPD: null with the status of a volume that cannot be had.
VirtualDisk *volumeOf(Drive &d) {
  VirtualDisk *vd = nullptr;
  d.status = d.pd->getPdVd(&vd);
  if (d.status == 0 && vd == nullptr) d.status = kStatusFailure;
  return d.status == 0 ? vd : nullptr;
}

// --- Checks ---------------------------------------------------------------------------------

Refusal checkOnline(const Run &, Drive &d) {
  d.check = d.pd->isPdValidToMakeOnLine(&d.valid);
  d.wanted = VX_PD_STATE_ONLINE;
  return kGoOn;
}

Refusal checkOffline(const Run &, Drive &d) {
  d.check = d.pd->isPdValidToMakeOffLine(&d.valid);
  d.wanted = VX_PD_STATE_OFFLINE;
  return kGoOn;
}

// A JBOD in JBOD mode; without it the drive becomes an EPD, which needs no check.
Refusal checkJbod(const Run &run, Drive &d) {
  if (run.jbodMode != 0) d.check = d.pd->isMakesystemAllowed(&d.valid);
  d.wanted = run.jbodMode != 0 ? uint16_t{VX_PD_STATE_SYSTEM} : kMakeEpd;
  return kGoOn;
}

Refusal checkGood(const Run &run, Drive &d) {
  d.check = d.pd->isPdValidToMakeUnConigured(&d.valid);
  d.wanted = VX_PD_STATE_UNCONFIGURED_GOOD;
  if (d.fwState != VX_PD_STATE_SYSTEM || run.force) return kGoOn;
  // A drive that cannot be scanned counts as holding data.
  return Refusal(words()->getString(d.pd->scanPdPartitions() != 0 ? kMsgJbodWithFs : kMsgJbodNoForce));
}

Refusal checkBootDrive(const Run &, Drive &d) {
  if (d.fwState != VX_PD_STATE_SYSTEM && d.epd == 0) return Refusal(words()->getString(kMsgNotJbod));
  return kGoOn;
}

// The request goes out at once; its answer is the drive's status.
Refusal sendTaskManagement(const Run &run, Drive &d) {
  using Cp = SetDrvStateCp;
  const uint8_t type = run.has(TOKEN_LUNRESET) ? Cp::kTaskLunReset : run.has(TOKEN_RESET) ? Cp::kTaskReset : Cp::kTaskAbort;
  d.status = d.pd->sendTaskManagement(type);
  return kGoOn;
}

Refusal checkMissing(const Run &, Drive &d) {
  d.check = d.pd->isPdValidToMarkMising(&d.valid);
  return kGoOn;
}

// An EPD is always secured through its volume.
Refusal checkSecurity(const Run &, Drive &d) {
  if (d.epd == 0) d.check = d.pd->isenableSecurityOnJBODAllowed(&d.valid);
  return kGoOn;
}

Refusal checkDelete(const Run &, Drive &d) {
  d.valid = d.epd != 0 || d.fwState == VX_PD_STATE_SYSTEM ? 1 : 0;
  return kGoOn;
}

// --- Changes --------------------------------------------------------------------------------

Refusal setRequestedState(const Run &, Drive &d) {
  d.status = d.wanted == kMakeEpd ? d.pd->makeDriveAsEPD() : d.pd->setState(static_cast<uint8_t>(d.wanted));
  return kGoOn;
}

Refusal taskAnswered(const Run &, Drive &) { return kGoOn; }

Refusal markMissing(const Run &, Drive &d) {
  d.status = d.pd->markMissing();
  return kGoOn;
}

// The boot device is changed inside one BIOS data update; each step only after the last one
// succeeded. An EPD boots through its volume.
Refusal changeBootDrive(const Run &run, Drive &d) {
  Adapter *adapter = run.adapter;
  d.status = adapter->beginBIOSDataUpdate();
  if (d.status == 0 && run.has(TOKEN_ON)) {
    if (d.epd != 0) {
      VirtualDisk *vd = volumeOf(d);
      if (vd != nullptr) d.status = adapter->setBootVd(vd);
    } else {
      d.status = adapter->setBootVd(d.pd);
    }
  } else if (d.status == 0 && run.has(TOKEN_OFF)) {
    d.status = adapter->unsetBootVd();
  }
  if (d.status == 0) d.status = adapter->endBIOSDataUpdate();
  return kGoOn;
}

Refusal secureJbod(const Run &, Drive &d) {
  if (d.epd == 0) {
    d.status = d.pd->setJBODSecure();
  } else if (VirtualDisk *vd = volumeOf(d)) {
    d.status = vd->LdMakeSecure();
  }
  return kGoOn;
}

// An EPD's volume is deleted; a JBOD becomes unconfigured good. Without force neither may
// hold data, and a volume or drive whose partitions cannot be read counts as holding some.
Refusal deleteJbod(const Run &run, Drive &d) {
  if (d.epd == 0) {
    if (!run.force && d.pd->scanPdPartitions() != 0) return Refusal(words()->getString(kMsgJbodWithFs));
    d.status = d.pd->setState(VX_PD_STATE_UNCONFIGURED_GOOD);
    return kGoOn;
  }
  VirtualDisk *vd = volumeOf(d);
  if (vd == nullptr) return kGoOn;
  if (!run.force && vd->isPartitioned() != 0) return Refusal("JBOD has OS/FS, use force.");
  const int32_t target = vdNumber(vd);
  if (target < 0) {
    d.status = kStatusFailure;
    return kGoOn;
  }
  VdIdVki id(static_cast<uint8_t>(target), static_cast<uint8_t>(target), kNoSequence);
  d.status = currentRaidManager->deleteVd(&id, 0, run.force ? 1 : 0, 0);
  return kGoOn;
}

// --- The ways -------------------------------------------------------------------------------

std::string describeJbod(const Run &) { return words()->getString(kMsgSetJbod); }
std::string describeBootDrive(const Run &run) {
  return run.has(TOKEN_ON) ? "Set Drive Boot Drive" : "Unset Drive Boot Drive";
}

// The first way whose option the command holds is the command's.
const Way kWays[] = {
    {TOKEN_ONLINE, kNoOption, "Set Drive Online", nullptr, checkOnline, setRequestedState},
    {TOKEN_OFFLINE, kNoOption, "Set Drive Offline", nullptr, checkOffline, setRequestedState},
    {TOKEN_JBOD, TOKEN_DELETE, nullptr, describeJbod, checkJbod, setRequestedState},
    {TOKEN_GOOD, kNoOption, "Set Drive Good", nullptr, checkGood, setRequestedState},
    {TOKEN_BOOTDRIVE, kNoOption, nullptr, describeBootDrive, checkBootDrive, changeBootDrive},
    {TOKEN_TASKMGMT, kNoOption, "Drive Task MGMT", nullptr, sendTaskManagement, taskAnswered},
    {TOKEN_MISSING, kNoOption, "Set Drive Missing", nullptr, checkMissing, markMissing},
    {TOKEN_SECURITY, kNoOption, "Set JBOD Security On", nullptr, checkSecurity, secureJbod},
    {TOKEN_DELETE, kNoOption, "Delete JBOD Drive", nullptr, checkDelete, deleteJbod},
};

const Way *wayOf(const Run &run) {
  for (const Way &way : kWays) {
    if (run.has(way.option) && (way.unless == kNoOption || !run.has(way.unless))) return &way;
  }
  return nullptr;
}

Drive driveOf(PhysicalDevice *pd, uint8_t ctrl) {
  Drive d;
  d.pd = pd;
  uint16_t encl = 0xFFFF;
  uint8_t slot = 0;
  pd->getEnclDeviceId(&encl);
  pd->getSlotNumber(&slot);
  pd->getFwState(&d.fwState);
  pd->isPdEpd(&d.epd);
  d.name = VWCliRootCp::driveAddressText(ctrl, encl, slot);
  return d;
}

// The course of one drive: its check, the refusals every way shares, the change.
Refusal settle(const Run &run, const Way &way, Drive &d) {
  if (Refusal refused = way.check(run, d)) return refused;
  // A check that cannot be answered does not allow the change.
  if (d.check != 0) d.valid = 0;
  appLog(AppLogLevel::EVERYTHING, "SetDrvStateCp::process drvstr=%s isOpValid=%d fwState=%d usrDrvState=%d",
         d.name.c_str(), d.valid, d.fwState, d.wanted);
  if (d.valid == 0) return Refusal("Operation not allowed.");
  if (d.wanted != kNothingWanted && d.fwState == d.wanted) return Refusal("Already in requested state.");
  return way.change(run, d);
}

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
  if (!session.open(*this, controller, {"Memory Allocation Failed", "Memory Allocation Failed"})) {
    return session.ended();
  }
  uint32_t jbodMode = 0;
  session.adapter->getJBODState(&jbodMode);
  KeyValueList options(*command);
  Run run{session.adapter, options, jbodMode, options.countKey(TOKEN_FORCE) > 0};
  ArrayList<PhysicalDevice *> drives(4);
  const int32_t listed = extractDriveList(controller, command, &drives, nullptr);
  if (listed != 0) {
    handleOuput(-1, "No drive found!");
    return listed;
  }
  int32_t overall = detailedStatus->Empty() ? 0 : -1;
  if (run.has(TOKEN_BOOTDRIVE) && run.has(TOKEN_ON) && drives.getCount() > 1) {
    return handleOuput(-1, "Only one drive can be set as Boot Drive.");
  }
  const Way *way = wayOf(run);
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    if (drives.get(i) == nullptr) continue;
    Drive drive = driveOf(drives.get(i), getCtrlId());
    appLog(AppLogLevel::EVERYTHING, "SetDrvStateCp::process processing for drive=%s", drive.name.c_str());
    if (way == nullptr) return handleOuput(-1, "Un-supported command");
    *operationName = way->describe != nullptr ? way->describe(run) : std::string(way->description);
    const Refusal refused = settle(run, *way, drive);
    const uint32_t code = refused ? kStatusFailure : drive.status;
    if (code != 0) overall = static_cast<int32_t>(code);
    buildDriveStatusRow(drive.name, refused ? *refused : code != 0 ? fwErrorMessage(code) : std::string("-"), code);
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
