/*
 * Makes drives hot spares, or removes that role, one drive at a time with a status row for each.
 * Both process methods open a session, let extractDriveList collect the drives, check that each
 * drive's state allows the change, and only then issue it. A drive that fails does not stop the
 * ones after it, but the command as a whole then ends with a failure status. Adding first resolves
 * the requested groups or arrays through getDedicatedArrayList, so a bad number ends the command
 * before any drive is changed.
 */
#include "commands/config/hsp_cp.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/array.h"
#include "model/dg_numbering.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, AddHSPCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, DeleteHSPCp);

namespace {

constexpr uint16_t kNoEnclosure = 0xFFFF;
// Counted after groups are expanded to their arrays: three groups of 6 arrays make 18 and are
// refused. An array named twice counts twice.
constexpr uint16_t kMaxDedicatedArrays = 16;
// Ids of texts in the Resource table. The last three are passed through formatted with the number
// that was not found, the first two are shown as they are.
enum : int32_t {
  kMsgDeviceStateInvalid = 10,
  kMsgNoArray = 11,
  kMsgArrayNotFound = 13,
  kMsgDgNotFound = 14,
  kMsgDgArraysNotFound = 15,
};

// The constructors below already need words for the operation name, so the shared instance stands
// in while no current resource is set.
Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

bool has(const KeyValueList &options, uint16_t key) { return options.getCount(key) > 0; }

// The pattern comes from the resource table and must hold exactly one integer conversion for
// value. Results longer than 255 characters are cut.
std::string formatted(const char *pattern, int32_t value) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// The drive's address text.
std::string driveName(uint8_t ctrl, PhysicalDevice *pd) {
  // The results of the two getters are not checked, so these starting values are what the address
  // text is built from when a getter leaves them unset.
  uint16_t encl = kNoEnclosure;
  uint8_t slot = 0;
  pd->getEnclDeviceId(&encl);
  pd->getSlotNumber(&slot);
  appLog(AppLogLevel::EVERYTHING, "EnclDevId is %d and slot number is %d", encl, slot);
  return VWCliRootCp::driveAddressText(ctrl, encl, slot);
}

}  // namespace

// ---- add ----

AddHSPCp::AddHSPCp() {
  *operationName = std::string("Add ") + words()->strObjSpare;
}

// Fills *arrays with a new list the caller must delete; the Array objects in it still belong to
// the model. On any failure *arrays stays null and the message is already set through handleOuput,
// so callers test the pointer.
uint8_t AddHSPCp::getDedicatedArrayList(CmdObject *command, ArrayList<Array *> **arrays) {
  appLog(AppLogLevel::INFO, "Entering AddHSPCp::getDedicatedArrayList");
  *arrays = nullptr;
  KeyValueList options(*command);
  Resource *r = words();
  // TOKEN_DG changes the meaning of the TOKEN_ARRAYS values: with it they are drive-group numbers,
  // without it array references.
  const bool byGroup = has(options, TOKEN_DG);
  ArrayList<Array *> *snapshotArrays = nullptr;
  std::unique_ptr<ArrayList<DiskGroup *>> groups;
  if (!byGroup) {
    if (currentRaidManager->getArrayList(&snapshotArrays) != 0 || snapshotArrays == nullptr ||
        snapshotArrays->getCount() == 0) {
      return static_cast<uint8_t>(handleOuput(kStatusSignedFailure, r->getString(kMsgNoArray)));
    }
  } else {
    ArrayList<DiskGroup *> *all = nullptr;
    if (currentRaidManager->getDgList(&all) != 0 || all == nullptr || all->getCount() == 0 ||
        !(groups = numberedDiskGroups(currentRaidManager))) {
      char text[64];
      std::snprintf(text, sizeof text, "No %s found.", r->strDgObj);
      return static_cast<uint8_t>(handleOuput(kStatusSignedFailure, text));
    }
  }
  std::unique_ptr<ArrayList<Array *>> result(new (std::nothrow) ArrayList<Array *>(4));
  if (!result) return static_cast<uint8_t>(handleOuput(kStatusSignedFailure, "Memory allocation failed"));

  const int32_t values = options.getCount(TOKEN_ARRAYS);
  for (int32_t i = 0; i < values; ++i) {
    KeyValue *value = options.getValue(TOKEN_ARRAYS, i);
    const uint16_t v = static_cast<uint16_t>(value != nullptr ? value->getIntValue() : 0);
    // An array reference is an identifier rather than a position, so each value is searched for in
    // the list. One unknown value fails the whole request, and the partly filled list is freed on
    // return.
    if (!byGroup) {
      Array *match = nullptr;
      for (uint16_t a = 0; a < snapshotArrays->getCount() && match == nullptr; ++a) {
        uint16_t ref = 0;
        Array *array = snapshotArrays->get(a);
        if (array != nullptr && array->getArrayRef(&ref) == 0 && ref == v) match = array;
      }
      if (match == nullptr) {
        return static_cast<uint8_t>(handleOuput(kStatusSignedFailure, formatted(r->getString(kMsgArrayNotFound), v)));
      }
      result->add(match);
      continue;
    }
    // A group number, by contrast, is a position in the numbered list: with 3 groups, 0 to 2 are
    // accepted and 3 is reported as not found.
    if (v >= groups->getCount()) {
      return static_cast<uint8_t>(handleOuput(kStatusSignedFailure, formatted(r->getString(kMsgDgNotFound), v)));
    }
    ArrayList<Array *> *groupArrays = nullptr;
    DiskGroup *group = groups->get(v);
    if (group == nullptr || group->getArrayList(&groupArrays) != 0 || groupArrays == nullptr) {
      return static_cast<uint8_t>(
          handleOuput(kStatusSignedFailure, formatted(r->getString(kMsgDgArraysNotFound), v)));
    }
    // Every array of a spanned group is added, so one group number can yield several entries.
    for (uint16_t a = 0; a < groupArrays->getCount(); ++a) result->add(groupArrays->get(a));
  }
  *arrays = result.release();
  return 0;
}

int32_t AddHSPCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddHSPCp::process");
  uint8_t status = 0;
  if (command == nullptr) return handleOuput(kStatusSignedFailure, "");
  kit::Session session;
  if (!session.open(*this, controller, {"Memory allocation failed", nullptr})) return session.ended();
  KeyValueList options(*command);

  std::unique_ptr<ArrayList<Array *>> dedicated;
  // With neither option given, dedicated stays null, and makeSpare receives null instead of a
  // list.
  if (has(options, TOKEN_DG) || has(options, TOKEN_ARRAYS)) {
    ArrayList<Array *> *arrays = nullptr;
    getDedicatedArrayList(command, &arrays);
    // The message was set inside getDedicatedArrayList, so only the status is returned here.
    if (arrays == nullptr) {
      appLog(AppLogLevel::EVERYTHING, "Array list is empty");
      return kStatusSignedFailure;
    }
    dedicated.reset(arrays);
    // The spare record names at most 16 arrays; a longer list is refused before anything is
    // sent, so no drive becomes a spare of only some of them.
    if (dedicated->getCount() > kMaxDedicatedArrays) {
      return handleOuput(kStatusSignedFailure, "A hot spare can be dedicated to at most 16 arrays.");
    }
  }
  ArrayList<PhysicalDevice *> drives(4);
  const int32_t extracted = extractDriveList(controller, command, &drives, nullptr);
  appLog(AppLogLevel::EVERYTHING, "extractDriveList return value is %d", static_cast<uint8_t>(extracted));
  if (extracted != 0) {
    handleOuput(kStatusSignedFailure, "No drive found!");
    return static_cast<uint8_t>(extracted);
  }
  // Rows already present at this point come from collecting the drives. They make the command fail
  // overall even if every drive found becomes a spare.
  if (!detailedStatus->Empty()) status = kStatusByteFailure;

  // Spares are revertible unless the option says otherwise, while enclosure affinity has to be
  // asked for.
  const uint8_t revertible = has(options, TOKEN_NONREVERTIBLE) ? 0 : 1;
  const uint8_t affinity = has(options, TOKEN_ENCL_AFFINITY) ? 1 : 0;
  const std::string invalid = words()->getString(kMsgDeviceStateInvalid);
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    PhysicalDevice *pd = drives.get(i);
    if (pd == nullptr) continue;
    const std::string name = driveName(getCtrlId(), pd);
    uint8_t valid = 0, configurable = 0;
    // Both checks have to succeed and answer nonzero. The flags start at 0, and a query that fails
    // counts as a refusal, so makeSpare is not called on a drive of unknown state.
    if (pd->isPdValidToMakeSpare(&valid) != 0 || valid == 0 || pd->isConfigurable(&configurable) != 0 ||
        configurable == 0) {
      buildDriveStatusRow(name, invalid, kStatusFailure);
      status = kStatusByteFailure;
      continue;
    }
    const uint32_t result = pd->makeSpare(dedicated.get(), revertible, affinity);
    if (result == 0) {
      buildDriveStatusRow(name, "-", 0);
    } else {
      // A later success does not clear this, and a later failure overwrites it: the command ends
      // with the status of the last drive that failed, while the rows keep each drive's own
      // result.
      status = statusByte(result);
      buildDriveStatusRow(name, fwErrorMessage(result), result);
    }
  }
  return handleOuput(status, "");
}

// ---- delete ----

DeleteHSPCp::DeleteHSPCp() { *operationName = std::string("Delete ") + words()->strObjSpare; }

// Follows the same course as adding, without options: it takes the drives named and removes the
// spare role from each one whose state allows it.
int32_t DeleteHSPCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering DeleteHSPCp::process");
  uint8_t status = 0;
  if (command == nullptr) return handleOuput(kStatusSignedFailure, "");
  kit::Session session;
  if (!session.open(*this, controller, {"Memory allocation failed", nullptr})) return session.ended();
  ArrayList<PhysicalDevice *> drives(4);
  if (extractDriveList(controller, command, &drives, nullptr) != 0) {
    return handleOuput(kStatusSignedFailure, "No drive found!");
  }
  // As when adding, rows left by the drive collection already count as a failure.
  if (!detailedStatus->Empty()) status = kStatusByteFailure;
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    PhysicalDevice *pd = drives.get(i);
    if (pd == nullptr) continue;
    const std::string name = driveName(getCtrlId(), pd);
    uint8_t valid = 0;
    // A failed query is treated like a drive that is no removable spare: it gets a failure row and
    // removeHsp is skipped.
    if (pd->isPdValidToRemoveSpare(&valid) != 0 || valid == 0) {
      appLog(AppLogLevel::EVERYTHING, "DeleteHSPCp::process - isPdValidToRemoveSpare returned error");
      buildDriveStatusRow(name, "Device state invalid", kStatusFailure);
      status = kStatusByteFailure;
      continue;
    }
    appLog(AppLogLevel::EVERYTHING, "DeleteHSPCp::process - Issuing spare removal");
    const uint32_t result = pd->removeHsp();
    if (result == 0) {
      appLog(AppLogLevel::EVERYTHING, "DeleteHSPCp::process - Spare removal - retCode:%d", 0);
      buildDriveStatusRow(name, "-", 0);
    } else {
      appLog(AppLogLevel::EVERYTHING,
             "DeleteHSPCp::process - Spare removal returned error - retCode:%d",
             static_cast<int32_t>(result));
      // The firmware's result goes in full into the row and its message, but is reduced to a byte
      // for the command's status.
      status = statusByte(result);
      buildDriveStatusRow(name, fwErrorMessage(result), result);
    }
  }
  appLog(AppLogLevel::INFO, "Exiting DeleteHSPCp::process");
  // The text is empty because the outcome of each drive is already told by its row.
  return handleOuput(status, "");
}
