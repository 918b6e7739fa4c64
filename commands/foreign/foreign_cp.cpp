/*
 * Shows, previews, imports and deletes the foreign configurations of a RAID controller, always for
 * all of them at once. process first runs verifySettings, which fills the state the operations
 * rely on: the adapter, the security flags, the foreign count and the number of drives locked by a
 * foreign key. It then hands over to one operation. Show and preview read a snapshot of the
 * configurations as they would be after an import, turn it into rows in responseData and delete
 * the snapshot themselves. Import and delete act through the RaidManager, and setResult chooses
 * the text that goes with a status.
 */
#include "commands/foreign/foreign_cp.h"

#include <cstdio>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/json.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/rm_cfg.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ForeignCp);

namespace {

const char kSucceeded[] = "Operation on foreign configuration Succeeded";
const char kFailed[] = "Operation on foreign configuration failed";
// Index of "all foreign configurations" and the after-import view of a foreign read.
constexpr uint8_t kAllForeign = 255;
constexpr uint8_t kAfterImport = 1;

// Falls back to the shared Resource instance when no current one is set, so callers can use the
// result for object names without choosing between the two.
Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// Blocks of the given block size (0: 512) as the size text of the tables.
std::string sizeText(uint64_t blocks, uint16_t blockSize) {
  return kbText(blocksToKB(blocks, blockSize), altTerminology);
}

// True when the drive is locked, and locked by another controller's key.
bool isLockedForeign(PhysicalDevice *pd) {
  if (pd == nullptr) return false;
  uint8_t foreignKey = 0;
  uint8_t locked = 0;
  // Both reads must succeed and both flags must be set. A drive that cannot be queried counts as
  // not locked, and so appears in neither the count nor the tables.
  return pd->isLockedByForeignKey(&foreignKey) == 0 && foreignKey != 0 &&
         pd->isLocked(&locked) == 0 && locked != 0;
}

// The block size of a drive group's drives: the first non-zero one of the first array that
// has drives. False when no array has a drive.
bool groupBlockSize(ArrayList<Array *> *arrays, uint16_t *blockSize) {
  // A null list skips the loop and gives false, the same answer as a group without drives.
  for (uint16_t a = 0; arrays != nullptr && a < arrays->getCount(); ++a) {
    ArrayList<PhysicalDevice *> *drives = nullptr;
    Array *array = arrays->get(a);
    if (array == nullptr || array->getPdList(&drives) != 0 || drives == nullptr ||
        drives->getCount() == 0) {
      // An array that cannot be read or has no drives says nothing about the block size, so the
      // next one is tried.
      continue;
    }
    *blockSize = 0;
    // Suppose the first array is empty and the second has drives reporting 0 and 4096: the first
    // is passed over and the result is 4096.
    for (uint16_t i = 0; i < drives->getCount(); ++i) {
      uint16_t size = 0;
      PhysicalDevice *pd = drives->get(i);
      if (pd != nullptr && pd->getBlockSize(&size) == 0 && size != 0) {
        *blockSize = size;
        break;
      }
    }
    // The first array with drives settles the answer, even if none of them gave a size. The result
    // is then true with size 0, which sizeText takes as 512.
    return true;
  }
  return false;
}

// Gives every named column a "-" so that cells a row has no value for still appear in the table.
void setDashes(json::Object &row, const char *const *names, size_t count) {
  for (size_t i = 0; i < count; ++i) row[names[i]] = json::String("-");
}

}  // namespace

ForeignCp::ForeignCp() {}

// Chooses the text by status and message. Success uses the message, or the general success text. A
// failure with a message still prefers the firmware's description of the status, so the caller's
// message is only the fallback. The status is returned unchanged, which lets callers end with a
// single return.
int32_t ForeignCp::setResult(int32_t status, std::string message) {
  std::string text;
  if (status == 0) {
    text = message.empty() ? std::string(kSucceeded) : message;
  } else if (message.empty()) {
    // A failure without a message keeps the description already recorded for the command, so
    // process can pass on a status from verifySettings without overwriting its more exact text.
    // Only then come the firmware's description and the general failure text.
    if (commandResult != 0 && !description->empty()) {
      text = *description;
    } else {
      text = getfwerrordescription(status);
      if (text.empty()) text = kFailed;
    }
  } else {
    text = getfwerrordescription(status);
    if (text.empty()) text = message;
  }
  setStatus(status, text);
  return status;
}

// Checks the command, then runs the first operation whose token is present, in the order show,
// delete, preview, import. A command with none of these tokens ends in success with the general
// text.
int32_t ForeignCp::process(CpController *, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ForeignCp::process");
  // verifySettings clears its other fields itself but only adds to this one, so a count left from
  // an earlier command would otherwise be carried on.
  lockPDCnt = 0;
  if (command == nullptr) return setResult(-1, std::string());
  KeyValueList options(*command);
  const int32_t verified = verifySettings(&options);
  if (verified != 0) return setResult(verified, std::string());
  // Locked drives count as something to work on even when the scan finds no configuration. With
  // neither, the command ends as a success that carries a notice.
  if (frnCfgCount == 0 && lockPDCnt == 0) {
    return setResult(0, "Couldn't find any foreign Configuration");
  }
  if (options.countKey(TOKEN_SHOW) > 0) return process_show(&options, 1);
  if (options.countKey(TOKEN_DEL) > 0) return process_del(&options);
  // import preview only previews.
  if (options.countKey(TOKEN_PREVIEW) > 0) return process_preview(&options);
  // Must stay after the preview test: a command with both tokens would otherwise carry out the
  // import instead of only showing it.
  if (options.countKey(TOKEN_IMPORT) > 0) return process_import(&options);
  appLog(AppLogLevel::INFO, "Exiting ForeignCp::process");
  return setResult(0, std::string());
}

// Prepares the state for the operations and returns 0 only when a foreign operation on all
// configurations may go ahead. Fields are cleared first, so an early return leaves no values from
// an earlier command in them.
int32_t ForeignCp::verifySettings(KeyValueList *options) {
  appLog(AppLogLevel::INFO, "Entering ForeignCp::verifySettings");
  securityEnabled = 0;
  lockKeyFailed = 0;
  lockKeyAssigned = 0;
  frnCfgCount = 0;
  allForeignSelected = 0;
  adapter = nullptr;
  RaidManager *manager = currentRaidManager;
  if (manager == nullptr || options == nullptr) return setResult(-1, kFailed);
  manager->initialize();
  adapter = kit::adapterOf(manager);
  if (adapter == nullptr) {
    return setResult(-1, "Failed to Communicate with the Controller");
  }

  adapter->isSecurityEnabled(&securityEnabled);
  // The key flags are read only with security enabled and otherwise stay 0. process_import uses
  // them to explain a failed import.
  if (securityEnabled == 1) {
    adapter->isLockKeyAssigned(&lockKeyAssigned);
    adapter->isLockKeyFailed(&lockKeyFailed);
  }

  KeyValue *key = options->findKey(TOKEN_KEY, 0);
  if (key != nullptr && !key->getValue().empty()) {
    // A key is refused outright when the controller has security off, before anything is sent to
    // it.
    if (securityEnabled != 1) return setResult(-1, "Security is not enabled on Controller");
    // The key is handed over before the scan below, so the scan already runs with it in place.
    const uint32_t escrow = adapter->lockKeyFromEscrow(key->getValue());
    if (escrow != 0) return setResult(static_cast<int32_t>(escrow), "Could not set escrow key");
  }

  uint8_t readStatus = 0;
  const int32_t count = manager->getFrnCfgCount(&readStatus);
  // Only the low byte is kept, which loses the sign: a count of -1 is stored as 255. The failure
  // test below therefore looks at the full count.
  frnCfgCount = static_cast<uint8_t>(count & 0xFF);
  if (count < 0) {
    // The scan's own status, or a failure when the firmware gave none.
    return readStatus != 0 ? static_cast<int32_t>(readStatus) : -1;
  }
  appLog(AppLogLevel::EVERYTHING, "ForeignCp::verifySettings - Foreign count:%d", frnCfgCount);

  KeyValue *object = options->findKey(TOKEN_OBJ_FOREIGN, 0);
  // Anything but the "all" object, including a missing one, leaves this at 0 and is turned down
  // below, whichever operation was asked for.
  allForeignSelected = object != nullptr && object->getIntValue() == TOKEN_OBJ_ALL ? 1 : 0;
  if (allForeignSelected == 0) {
    return setResult(-1, "Individual foreign configuration display not supported. Use /fall");
  }

  ArrayList<PhysicalDevice *> *drives = nullptr;
  // An unreadable drive list is no failure here; the locked count simply stays 0.
  if (manager->getPdList(&drives) == 0 && drives != nullptr) {
    for (uint16_t i = 0; i < drives->getCount(); ++i) {
      // The count stops at 255, the largest byte value, so that it cannot wrap round to 0, which
      // process would take to mean no locked drives.
      if (isLockedForeign(drives->get(i)) && lockPDCnt < 0xFF) ++lockPDCnt;
    }
  }
  appLog(AppLogLevel::INFO, "Exiting ForeignCp::verifySettings lockPDCnt=%d", lockPDCnt);
  return 0;
}

// Builds one table from two sources: a row for each foreign drive group of the snapshot, then a
// row for each drive locked by a foreign key. The "all" option goes to process_show_all instead.
int32_t ForeignCp::process_show(KeyValueList *options, uint8_t) {
  appLog(AppLogLevel::INFO, "Entering ForeignCp::process_show");
  if (options != nullptr && options->countKey(TOKEN_ALL) > 0) return process_show_all(options);

  static const char *const kColumns[] = {"DG", "EID:Slot", "Type", "State", "Size", "NoVDs"};
  const size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];
  json::Object row;
  // The same row object serves all groups. "EID:Slot" is not set in the group loop and keeps its
  // dash there.
  setDashes(row, kColumns, kColumnCount);
  json::Array rows;
  std::string legend;
  int32_t groupCount = 0;
  int32_t lockedCount = 0;

  RaidManager *manager = currentRaidManager;
  if (manager == nullptr) return kStatusSignedFailure;
  uint8_t readStatus = 0;
  // The count is read afresh, so configurations that have gone since verifySettings end the
  // command here unless there are locked drives.
  frnCfgCount = static_cast<uint8_t>(manager->getFrnCfgCount(&readStatus) & 0xFF);
  if (frnCfgCount == 0 && lockPDCnt == 0) return 0;

  RmCfg *cfg = nullptr;
  const uint32_t read = manager->getFrnRmCfg(&cfg, kAllForeign, kAfterImport);
  if (read != 0) {
    // The snapshot belongs to this method, so every way out from here on has to delete it.
    // Deleting null does nothing.
    delete cfg;
    return setResult(statusByte(read), std::string());
  }
  ArrayList<DiskGroup *> *groups = cfg != nullptr ? cfg->getDgList() : nullptr;
  if (groups == nullptr) {
    delete cfg;
    return kStatusSignedFailure;
  }

  for (uint16_t g = 0; g < groups->getCount(); ++g) {
    DiskGroup *group = groups->get(g);
    uint8_t foreign = 0;
    // Groups without foreign drives are passed over, and a failed query is treated the same way.
    if (group == nullptr || group->doesPdContainFrnCfg(&foreign) != 0 || foreign != 1) continue;
    ArrayList<Array *> *arrays = nullptr;
    const uint32_t arrayStatus = group->getArrayList(&arrays);
    if (arrayStatus != 0 || arrays == nullptr) {
      delete cfg;
      return statusByte(arrayStatus != 0 ? arrayStatus : kStatusFailure);
    }
    ArrayList<VirtualDisk *> *vds = nullptr;
    Array *first = arrays->getCount() > 0 ? arrays->get(0) : nullptr;
    // Virtual drives are looked up in the first array alone. If they cannot be read, the null list
    // gives the row type "-" and a count of 0 rather than failing the command.
    if (first == nullptr || first->getVdList(&vds) != 0) vds = nullptr;
    uint16_t blockSize = 0;
    // A group without drives gets neither a row nor a number. With three foreign groups of which
    // the middle one has no drives, the rows are numbered 0 and 1 and the total is 2.
    if (!groupBlockSize(arrays, &blockSize)) continue;

    row["DG"] = json::Long(groupCount);
    // Reset for each group, as the reused row would otherwise show the previous group's type.
    row["Type"] = json::String("-");
    // A group whose first array carries no virtual drive shows no type.
    if (vds != nullptr && vds->getCount() > 0 && vds->get(0) != nullptr) {
      json::Object vdRow;
      vds->get(0)->getVdInfo(vdRow);
      json::Object::iterator type = vdRow.Find("TYPE");
      if (type != vdRow.end()) row["Type"] = type->element;
    }
    row["State"] = json::String("Frgn");
    row["Size"] = json::String(sizeText(group->getUsableSize(), blockSize));
    row["NoVDs"] = json::Long(vds != nullptr ? static_cast<int32_t>(vds->getCount()) : 0);
    rows.Insert(json::UnknownElement(row));
    ++groupCount;
  }
  legend = DiskGroup::getLegend();
  // The groups come from this snapshot, so it may only go once the loop has finished with them.
  delete cfg;

  // Locked drives are taken from the manager's own drive list, not from the snapshot.
  manager->initialize();
  ArrayList<PhysicalDevice *> *drives = nullptr;
  if (manager->getPdList(&drives) != 0) drives = nullptr;
  // Without this reset, the group number and virtual drive count of the last group would show up
  // in the drive rows.
  setDashes(row, kColumns, kColumnCount);
  for (uint16_t i = 0; drives != nullptr && i < drives->getCount(); ++i) {
    PhysicalDevice *pd = drives->get(i);
    if (!isLockedForeign(pd)) continue;
    json::Object pdRow;
    // A drive whose details cannot be read is neither shown nor counted, so the total here can be
    // lower than lockPDCnt.
    if (pd->PdInfo(pdRow) != 0) continue;
    json::Object::iterator slot = pdRow.Find("EID:Slt");
    json::Object::iterator size = pdRow.Find("Size");
    // The drive's own row names this cell "EID:Slt", while the table's column is "EID:Slot".
    row["EID:Slot"] = slot != pdRow.end() ? slot->element : json::UnknownElement(json::String("-"));
    row["Type"] = json::String("DRIVE");
    row["State"] = json::String("Locked");
    row["Size"] = size != pdRow.end() ? size->element : json::UnknownElement(json::String("-"));
    rows.Insert(json::UnknownElement(row));
    ++lockedCount;
  }

  Resource *objectWords = words();
  // With no rows, the table and its legend are left out, but the totals below are still written.
  if (!rows.Empty()) {
    (*responseData)["FOREIGN CONFIGURATION"] = rows;
    std::snprintf(legacyMessageText, sizeof legacyMessageText, "NoVDs - Number of %s in %s\n%s",
                  objectWords->strVdObj, objectWords->strDgObj, legend.c_str());
    (*responseData)["Legacy Message"] = json::String(legacyMessageText);
  }
  addForeignTotals(groupCount, lockedCount);
  appLog(AppLogLevel::INFO, "Exiting ForeignCp::process_show");
  return setResult(0, std::string());
}

namespace {

// The first drive of the list that is not missing: its block size, 0 when there is none.
uint16_t firstPresentBlockSize(ArrayList<PhysicalDevice *> *drives) {
  for (uint16_t i = 0; drives != nullptr && i < drives->getCount(); ++i) {
    PhysicalDevice *pd = drives->get(i);
    uint8_t missing = 1;
    if (pd == nullptr || pd->isPdMissing(&missing) != 0 || missing != 0) continue;
    uint16_t size = 0;
    // The first present drive decides, even when its size is 0 or unreadable; unlike
    // groupBlockSize, this does not go on to the next drive.
    return pd->getBlockSize(&size) == 0 ? size : 0;
  }
  return 0;
}

// Returns a dash for a cell the source row lacks, so that a reused target row never keeps the
// previous entry's value.
json::UnknownElement memberOr(json::Object &row, const char *name) {
  json::Object::iterator it = row.Find(name);
  return it != row.end() ? it->element : json::UnknownElement(json::String("-"));
}

// The foreign configurations as they will be after an import: 0 and the snapshot (the
// caller's), or the read's failure.
uint32_t readAfterImport(RaidManager *manager, RmCfg **cfg) {
  *cfg = nullptr;
  if (manager == nullptr) return kStatusFailure;
  const uint32_t status = manager->getFrnRmCfg(cfg, kAllForeign, kAfterImport);
  if (status != 0) {
    // After a failure the caller gets a null pointer, so it may delete the snapshot without
    // checking the status first.
    delete *cfg;
    *cfg = nullptr;
  }
  return status;
}

// A failed query counts as not foreign, so such a group is left out of the listing.
bool holdsForeign(DiskGroup *group) {
  uint8_t foreign = 0;
  return group != nullptr && group->doesPdContainFrnCfg(&foreign) == 0 && foreign == 1;
}

} // namespace

// The label of the group total is built from the resource's word for drive groups, so the key in
// the response follows the wording in use. The group total is written even when it is 0, the
// locked total only when there is one.
void ForeignCp::addForeignTotals(int32_t groupCount, int32_t lockedCount) {
  char total[200];
  std::snprintf(total, sizeof total, "Total foreign %s", words()->strDgsObj);
  (*responseData)[total] = json::Long(groupCount);
  if (lockedCount != 0) (*responseData)["Total Locked Foreign PDs"] = json::Long(lockedCount);
}

// On 0 the caller owns the snapshot in cfg and must delete it, but only after its last use of
// groups. On failure cfg is null, the message is already recorded and nothing is left to free. A
// snapshot without a group list counts as a failure.
int32_t ForeignCp::readForeignGroups(RmCfg **cfg, ArrayList<DiskGroup *> **groups) {
  static const char kReadFailed[] = "Failed to read foreign configuration";
  const uint32_t read = readAfterImport(currentRaidManager, cfg);
  if (read != 0) return setResult(static_cast<int32_t>(read), kReadFailed);
  *groups = *cfg != nullptr ? (*cfg)->getDgList() : nullptr;
  if (*groups == nullptr) {
    delete *cfg;
    *cfg = nullptr;
    return setResult(-1, kReadFailed);
  }
  return 0;
}

// Fills two tables from the snapshot, the topology and the virtual drives, and then adds the
// locked drives to the topology. It is stricter than process_show: a foreign group whose first
// array, virtual drives or drives cannot be read ends the whole command.
int32_t ForeignCp::process_show_all(KeyValueList *) {
  appLog(AppLogLevel::INFO, "Entering ForeignCp::process_show_all");
  json::Array topology;
  json::Array vdList;
  json::Object vdRow;
  int32_t groupCount = 0;
  RaidManager *manager = currentRaidManager;
  RmCfg *cfg = nullptr;
  ArrayList<DiskGroup *> *groups = nullptr;
  const int32_t read = readForeignGroups(&cfg, &groups);
  // This also covers a null manager, which readAfterImport reports as a failure, so the manager
  // can be used below without a further check.
  if (read != 0) return read;
  for (uint16_t g = 0; g < groups->getCount(); ++g) {
    DiskGroup *group = groups->get(g);
    if (!holdsForeign(group)) continue;
    ArrayList<Array *> *arrays = nullptr;
    const uint32_t arrayStatus = group->getArrayList(&arrays);
    if (arrayStatus != 0 || arrays == nullptr || arrays->getCount() == 0 || arrays->get(0) == nullptr) {
      delete cfg;
      return static_cast<int32_t>(arrayStatus != 0 ? arrayStatus : kStatusFailure);
    }
    Array *first = arrays->get(0);
    ArrayList<VirtualDisk *> *vds = nullptr;
    uint32_t status = first->getVdList(&vds);
    if (status != 0 || vds == nullptr) {
      delete cfg;
      return setResult(static_cast<int32_t>(status != 0 ? status : kStatusFailure), "Failed to get VdList");
    }
    ArrayList<PhysicalDevice *> *drives = nullptr;
    status = first->getPdList(&drives);
    if (status != 0 || drives == nullptr) {
      delete cfg;
      return setResult(static_cast<int32_t>(status != 0 ? status : kStatusFailure), "Failed to get PdList");
    }
    // One block size serves all virtual drives of the group. If no drive is present it is 0, which
    // sizeText takes as 512.
    const uint16_t blockSize = firstPresentBlockSize(drives);
    for (uint16_t v = 0; v < vds->getCount(); ++v) {
      VirtualDisk *vd = vds->get(v);
      if (vd == nullptr) continue;
      json::Object info;
      vd->getForeignVdInfo(info);
      // The cast gives null when the id is of another kind, and the drive is then listed with
      // number 0.
      const VdIdVki *id = dynamic_cast<const VdIdVki *>(vd->getId());
      uint64_t blocks = 0;
      if (vd->getUsableSize(&blocks) != 0) blocks = 0;
      // All five cells are written for each virtual drive, so nothing carries over in the reused
      // row.
      vdRow["DG"] = json::Long(groupCount);
      vdRow["VD"] = json::Long(id != nullptr ? id->getTargetId16() : 0);
      vdRow["Size"] = json::String(sizeText(blocks, blockSize));
      vdRow["Type"] = memberOr(info, "TYPE");
      vdRow["Name"] = memberOr(info, "Name");
      vdList.Insert(json::UnknownElement(vdRow));
    }
    group->getTopologyInfo(topology, static_cast<uint8_t>(groupCount), 0,
                           static_cast<uint8_t>(groupCount), 1);
    // Raised only after both tables have used it, so the virtual drive rows and the topology of a
    // group carry the same number.
    ++groupCount;
  }
  const std::string legend = DiskGroup::getLegend();
  delete cfg;

  manager->initialize();
  ArrayList<PhysicalDevice *> *pds = nullptr;
  if (manager->getPdList(&pds) != 0) pds = nullptr;
  static const char *const kColumns[] = {"DG",   "Arr", "Row",  "EID:Slot", "DID", "Type",
                                         "State", "BT", "Size", "PDC",      "PI",  "SED"};
  json::Object locked;
  // "DG", "Arr", "BT", "PDC", "PI" and "SED" are not set in the loop and keep their dashes for
  // locked drives.
  setDashes(locked, kColumns, sizeof kColumns / sizeof kColumns[0]);
  int32_t lockedCount = 0;
  for (uint16_t i = 0; pds != nullptr && i < pds->getCount(); ++i) {
    PhysicalDevice *pd = pds->get(i);
    if (!isLockedForeign(pd)) continue;
    json::Object pdRow;
    if (pd->PdInfo(pdRow) != 0) continue;
    locked["EID:Slot"] = memberOr(pdRow, "EID:Slt");
    locked["Type"] = json::String("DRIVE");
    locked["Row"] = json::String("-");
    locked["DID"] = memberOr(pdRow, "DID");
    locked["FSpace"] = json::String("-");
    locked["State"] = json::String("Locked");
    locked["Size"] = memberOr(pdRow, "Size");
    topology.Insert(json::UnknownElement(locked));
    ++lockedCount;
  }

  // Locked drives alone are enough to show the topology; the virtual drive list is then present
  // but empty.
  if (!topology.Empty()) {
    (*responseData)["Foreign Topology"] = topology;
    (*responseData)["Foreign VD List"] = vdList;
    (*responseData)["Legacy Message"] = json::String(legend);
  }
  addForeignTotals(groupCount, lockedCount);
  appLog(AppLogLevel::INFO, "Exiting ForeignCp::process_show_all");
  return setResult(0, std::string());
}

// Lists the topology of the foreign groups from the snapshot and changes nothing on the
// controller. Locked drives are not listed, and their total is passed as 0, which leaves that
// entry out of the response.
int32_t ForeignCp::process_preview(KeyValueList *) {
  appLog(AppLogLevel::INFO, "Entering ForeignCp::process_preview");
  json::Array topology;
  int32_t groupCount = 0;
  RmCfg *cfg = nullptr;
  ArrayList<DiskGroup *> *groups = nullptr;
  const int32_t read = readForeignGroups(&cfg, &groups);
  if (read != 0) return read;
  for (uint16_t g = 0; g < groups->getCount(); ++g) {
    DiskGroup *group = groups->get(g);
    if (!holdsForeign(group)) continue;
    // The rows show the states the groups will have once imported.
    group->getTopologyInfo(topology, static_cast<uint8_t>(groupCount), 0, 0, 0);
    ++groupCount;
  }
  const std::string legend = DiskGroup::getLegend();
  delete cfg;

  (*responseData)["FOREIGN PREVIEW"] = topology;
  (*responseData)["Legacy Message"] = json::String(legend);
  addForeignTotals(groupCount, 0);
  appLog(AppLogLevel::INFO, "Exiting ForeignCp::process_preview");
  return setResult(0, std::string());
}

// Reads the configurations first and imports only if that works. The snapshot itself is thrown
// away at once; only the status of the read matters.
int32_t ForeignCp::process_import(KeyValueList *) {
  appLog(AppLogLevel::INFO, "Entering ForeignCp::process_import");
  RaidManager *manager = currentRaidManager;
  RmCfg *cfg = nullptr;
  const uint32_t read = readAfterImport(manager, &cfg);
  delete cfg;
  if (read != 0) return setResult(static_cast<int32_t>(read), "Couldn't read foreign configuration");
  const int32_t status = static_cast<int32_t>(manager->importFrnCfg(kAllForeign));
  if (status == 0) return setResult(0, "Successfully imported foreign configuration");
  // The import itself has gone through here, but the nonzero status is still returned, so the
  // command does not count as a success.
  if (status == kStatusSignedOsStillUses) {
    return setResult(status, "Successfully imported, failed exposing to OS");
  }
  // The flags set by verifySettings narrow down the reason. A key that failed is reported ahead of
  // a key that was never assigned, and without security only the general message remains.
  if (securityEnabled == 1 && lockKeyFailed == 1) return setResult(status, "Failed to get lock key");
  if (securityEnabled == 1 && lockKeyAssigned == 0) {
    return setResult(status, "FW does not have Security key");
  }
  return setResult(status, "Foreign import failed");
}

// Clears all foreign configurations in one call, without reading them first. process gets here
// with locked drives alone as well, even if the scan found no configuration.
int32_t ForeignCp::process_del(KeyValueList *) {
  appLog(AppLogLevel::INFO, "Entering ForeignCp::process_del");
  RaidManager *manager = currentRaidManager;
  if (manager == nullptr) return setResult(-1, "Could not delete entire foreign configuration");
  const int32_t status = static_cast<int32_t>(manager->clearFrnCfg(kAllForeign));
  if (status == 0) return setResult(0, "Successfully deleted foreign configuration");
  return setResult(status, "Could not delete entire foreign configuration");
}
