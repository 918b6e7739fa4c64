/*
 * Lists or discards the cache data a controller still holds for virtual drives, working by target
 * id instead of by drive, since an id can have data after its drive is gone. process() runs
 * admit() first; it fills the bitmap, the drive list and the id limit that the show and delete
 * steps read. A delete takes its ids one after another through deleteCache(), which notes a
 * failure as a row and in outcome_ and lets the next id run. A step that ends the command early
 * returns false with the return value in ended_.
 */
#include "commands/vd_ops/preserved_cache_cp.h"

#include <cstring>
#include <new>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/vx_ld_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, PreservedCacheCp);

namespace {

constexpr uint8_t kAccessBlocked = 3;
constexpr uint16_t kEpdBehaviour = 5;

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

uint8_t targetIdOf(VirtualDisk *vd) {
  // The id is reached by a cast that can fail, so a null drive or another kind of id answers 0xFF.
  // Loops bounded by maxVds_ stop at 254 at the latest and never ask for that value.
  const VdIdVki *id = vd != nullptr ? dynamic_cast<const VdIdVki *>(vd->getId()) : nullptr;
  return id != nullptr ? id->getTargetId() : 0xFF;
}

VirtualDisk *findVd(ArrayList<VirtualDisk *> *vds, int targetId) {
  // A null list behaves like an empty one. Callers read the null result as an id whose drive the
  // configuration no longer holds.
  for (uint16_t i = 0; vds != nullptr && i < vds->getCount(); ++i) {
    if (targetIdOf(vds->get(i)) == targetId) return vds->get(i);
  }
  return nullptr;
}

const char *stateText(uint8_t state) { return vxWordOf(kVxLdStateWords, kVxLdStateTextView, state, "Optimal"); }

std::string vdWord() { return words()->strVdObj; }
std::string longVdWord() { return words()->strVdDetObj; }

// "Size": the usable blocks in KB, formatted in the terms in use.
std::string sizeText(VirtualDisk *vd) {
  uint64_t blocks = 0;
  uint16_t blockSize = 0;
  vd->getUsableSize(&blocks);
  vd->getBlockSizeOfVd(&blockSize);
  // Blocks become KB by block size: 2048 blocks of 4096 bytes give 2048 * 4 = 8192, and 2048
  // blocks of 512 bytes give 1024. A block size left at 0 is treated as 512, which also avoids
  // multiplying by 0.
  const uint64_t kb = blockSize != 0 && blockSize != 512 ? blocks * (blockSize / 1024) : blocks / 2;
  char size[32] = {};
  if (altTerminology != 0) {
    sizeKBToStringIEC(kb, size);
  } else {
    sizeKBToString(kb, size);
  }
  return size;
}

// The show row of a target id with preserved cache: its number, size and state, or "-" and
// "Missing" for a drive the configuration no longer holds.
json::Object showRow(int id, VirtualDisk *vd, const std::string &key, bool sscWriteBack) {
  json::Object row;
  if (vd == nullptr) {
    row[key] = json::Long(id);
    row["Size"] = json::String("-");
    row["State"] = json::String("Missing");
    return row;
  }
  const std::string size = sizeText(vd);
  uint8_t state = 0;
  vd->getState(&state);
  appLog(AppLogLevel::EVERYTHING, "PreservedCacheCp::process ld=%d state=%d size=%s", id, state, size.c_str());
  row[key] = json::Long(targetIdOf(vd));
  row["Size"] = json::String(size);
  // The state that was read is shown only when SSC write-back is on; otherwise the row says
  // "Offline" whatever the drive answered.
  row["State"] = json::String(sscWriteBack ? stateText(state) : "Offline");
  return row;
}

// The ids a delete names: every id the controller allows for all, else the numbers given.
std::vector<int32_t> idsToDelete(const KeyValueList &options, bool all, uint8_t maxVds) {
  std::vector<int32_t> ids;
  if (all) {
    // Ids without a drive are included on purpose, because their cache may be what has to go.
    // deleteCache() passes silently over those with no bit set.
    for (int id = 0; id < maxVds; ++id) ids.push_back(id);
    return ids;
  }
  for (int32_t i = 0; i < options.getCount(TOKEN_OBJ_VD); ++i) {
    KeyValue *value = options.getValue(TOKEN_OBJ_VD, static_cast<uint32_t>(i));
    // An entry without a value becomes -1, which isLDinBitMap() rejects, so it ends as a failure
    // row and never as a discard.
    ids.push_back(value != nullptr ? value->getIntValue() : -1);
  }
  return ids;
}

}  // namespace

// Must run before isPrsrvdCacheEmpty() and isLDinBitMap(): it sets isExtBitmap, which tells both
// of them which of the two maps to read.
uint32_t PreservedCacheCp::getPrsrvdCacheBitmap(Adapter *adapter) {
  appLog(AppLogLevel::INFO, "Entering PreservedCacheCp::getPrsrvdCacheBitmap");
  if (adapter->isLDExtensionSupported()) {
    appLog(AppLogLevel::INFO, " PreservedCacheCp::getPrsrvdCacheBitmap procesing the ld bitmap extension");
    isExtBitmap = 1;
    return adapter->getPreservedCacheVDBitsExt(ldBitmapExt);
  }
  isExtBitmap = 0;
  uint8_t map[8] = {};
  const uint32_t status = adapter->getPreservedCacheVDBits(map);
  ldBitmap = 0;
  // Byte 0 ends up lowest, so that bit n of ldBitmap is target id n. With map[0] = 0x01 and map[1]
  // = 0x02 the result is 0x0201, meaning ids 0 and 9.
  for (int i = 7; i >= 0; --i) ldBitmap = ldBitmap << 8 | map[i];
  return status;
}

bool PreservedCacheCp::isPrsrvdCacheEmpty() const {
  if (isExtBitmap == 0) return ldBitmap == 0;
  for (uint8_t byte : ldBitmapExt) {
    if (byte != 0) return false;
  }
  return true;
}

bool PreservedCacheCp::isLDinBitMap(int targetId) const {
  if (targetId < 0) return false;
  // Id 10 is bit 2 of byte 1. The bound of 256 matches the 32 bytes of the map and is tested
  // before the array is indexed.
  if (isExtBitmap != 0) return targetId < 256 && (ldBitmapExt[targetId / 8] >> (targetId % 8) & 1) != 0;
  // The 8-byte map holds ids 0 to 63 only.
  return targetId < 64 && (ldBitmap >> targetId & 1) != 0;
}

void PreservedCacheCp::buildVdStatusRow(uint8_t ctrl, uint8_t targetId, int32_t code, const std::string &text,
                                        json::Object &row) {
  kit::ResultRow(row, kit::ResultRow::Continued{}).ctrl(ctrl).number("VD", targetId).result(code, text);
}

// Prints the result and keeps the status for process(). The constant false lets a step stop with a
// single return statement.
bool PreservedCacheCp::end(int32_t status, const std::string &text) {
  handleOuput(status, text);
  ended_ = status;
  return false;
}

// The controller, its preserved-cache map, the EPD personality and the drive list.
bool PreservedCacheCp::admit(CpController *controller, CmdObject *command) {
  kit::Session session;
  if (!session.find(controller) || command == nullptr) return end(-1, "Memory Allocation Failed.");
  if (!session.openAdapter(*this, "Failed to communicate with the Controller.")) {
    // openAdapter() was handed the processor and the failure text, so just the status is taken
    // over here and end() is not called.
    ended_ = session.ended();
    return false;
  }
  manager_ = session.manager;
  adapter_ = session.adapter;
  if (getPrsrvdCacheBitmap(adapter_) != 0) return end(-1, "Failed to get preserved cache info.");
  // Having nothing pinned counts as success, with status 0, for a delete as well as for a show.
  if (isPrsrvdCacheEmpty()) return end(0, "No " + longVdWord() + " has Preserved Cache Data.");
  uint8_t personality = 0;
  VX_AUTO_CONFIG_PARAMS autoConfig;
  std::memset(&autoConfig, 0, sizeof autoConfig);
  // Any read that fails leaves epd_ false. Apart from the log, that changes nothing but the column
  // name chosen in showCaches().
  epd_ = adapter_->getsupportPersonalityChange(&personality) == 0 && personality != 0 &&
         adapter_->getAutoConfigParam(&autoConfig, 0, 0) == 0 && autoConfig.auto_pd_cache == kEpdBehaviour;
  appLog(AppLogLevel::EVERYTHING, "PreservedCacheCp::process isEPD=%d subtoken=%d", epd_ ? 1 : 0,
         command->getTokenId());
  if (manager_->getVdList(&vds_) != 0 || vds_ == nullptr) {
    return end(-1, "Could not get list of " + vdWord() + "'s.");
  }
  // This limit bounds the show loop and a delete of all. Ids named one by one are checked against
  // the bitmap alone.
  adapter_->getMaxAllowedVd(&maxVds_);
  return true;
}

// One row for each target id whose bit is set.
void PreservedCacheCp::showCaches() {
  uint8_t writeBack = 0;
  const bool sscWriteBack = adapter_->isSSCWriteBackEnabled(&writeBack) == 0 && writeBack != 0;
  const std::string key = epd_ ? std::string("VD/EPD") : vdWord();
  // Walks ids rather than the drive list, so that cache belonging to a drive that is gone still
  // gets its "Missing" row.
  for (int id = 0; id < maxVds_; ++id) {
    if (!isLDinBitMap(id)) continue;
    appLog(AppLogLevel::EVERYTHING, "PreservedCacheCp::process preserved cache present for ld=%d", id);
    responseArray->Insert(showRow(id, findVd(vds_, id), key, sscWriteBack));
  }
  if (altTerminology != 0) {
    (*responseData)["VD Status"] = *responseArray;
    (*responseData)[json::kLegacyMessage] = json::String(getLegend());
  }
}

// Adds the drive's row and marks the whole command as failed; process() then prints status 1 even
// if other drives were cleared.
void PreservedCacheCp::failRow(int32_t id, int32_t code, const std::string &text) {
  json::Object row;
  buildVdStatusRow(getCtrlId(), static_cast<uint8_t>(id), code, text, row);
  detailedStatus->Insert(row);
  outcome_.fail();
}

// The named drives' preserved cache discarded, each on its own; false when the sorted drive
// list cannot be had.
bool PreservedCacheCp::deleteCaches(const KeyValueList &options) {
  KeyValue *first = options.getValue(TOKEN_OBJ_VD, 0);
  // "All" arrives as a special number in the first drive value, so it has to be recognised before
  // the values are used as ids.
  const bool all = first != nullptr && first->getIntValue() == TOKEN_OBJ_ALL;
  const std::vector<int32_t> ids = idsToDelete(options, all, maxVds_);
  if (manager_->getVdList(&vds_) != 0 || vds_ == nullptr) return end(-1, "Show Vd failed");
  manager_->sortVdList(vds_);
  const bool force = options.getCount(TOKEN_FORCE) > 0;
  for (int32_t id : ids) deleteCache(id, all, force);
  return true;
}

// One id: a blocked drive unblocked (which writes its data out), else the cache discarded;
// with force an offline drive whose cache was discarded is then deleted.
void PreservedCacheCp::deleteCache(int32_t id, bool all, bool force) {
  // For all, an id without cache is the normal case and is skipped. A named id without cache is an
  // error the user should see.
  if (!isLDinBitMap(id)) {
    if (!all) failRow(id, -1, longVdWord() + " doesn't have Preserved Cache Data.");
    return;
  }
  appLog(AppLogLevel::EVERYTHING, "PreservedCacheCp::process processing delete for ld=%d ", id);
  VirtualDisk *vd = findVd(vds_, id);
  uint8_t access = 0, accessStatus = 0;
  if (vd != nullptr) {
    vd->getCurrentAccessPolicy(&access);
    vd->getAccessPolicyStatus(&accessStatus);
    appLog(AppLogLevel::EVERYTHING,
           "PreservedCacheCp::process processing delete for CurrentAccessPolicy=%d, AcessPolicyStatus=%d", access,
           accessStatus);
  }
  if (vd != nullptr && access == kAccessBlocked && accessStatus == 1) {
    const uint32_t s = vd->setRemoveBlockedAccess(all);
    if (s != 0) {
      outcome_.answered(s);
      return failRow(id, -1, "Remove Blocked access failed");
    }
  }
  // Only the cache of a drive that stayed unblocked is discarded.
  const bool discard = vd == nullptr || (access != kAccessBlocked && accessStatus != 1);
  // Both access values date from before the unblock, so a drive that was just unblocked (3 and 1)
  // does not have its cache discarded. An id with no drive always takes this path.
  if (discard) {
    const uint32_t s = adapter_->clearPreservedCacheData(static_cast<uint8_t>(id));
    outcome_.answered(s);
    if (s != 0) return failRow(id, -1, longVdWord() + " preserved Cache Data Not Cleared.");
  }
  // Reached only when nothing above failed. Each drive overwrites the text, so the last one
  // handled decides what is printed.
  success_ = longVdWord() + " preserved Cache Data Cleared.";
  if (vd != nullptr && force) deleteOffline(id, vd, discard);
}

void PreservedCacheCp::deleteOffline(int32_t id, VirtualDisk *vd, bool discarded) {
  uint8_t state = 0xFF;
  vd->getState(&state);
  appLog(AppLogLevel::EVERYTHING, "PreservedCacheCp::process processing delete for clearPrsrvdCache=%d, VdState=%d",
         discarded ? 1 : 0, state);
  // Deleting the drive needs a discard in this same run and a state read as offline. A drive that
  // was unblocked instead is kept, since its data was written out.
  if (!discarded || state != VX_LD_STATE_OFFLINE) return;
  const uint32_t s = manager_->deleteVd(dynamic_cast<VdId *>(vd->getId()), vd->isVdSSCD() ? 1 : 0, 0, 0);
  // The deletion's status goes into the row only; outcome_ gets the failure mark but keeps the
  // status of the discard.
  if (s != 0) return failRow(id, static_cast<int32_t>(s), "Deletion of offline " + vdWord() + " failed.");
  success_ = "Preserved cache data cleared and offline " + vdWord() + " deleted.";
}

int32_t PreservedCacheCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering PreservedCacheCp::process");
  if (!admit(controller, command)) return ended_;
  const KeyValueList options(*command);
  // Failures of single drives do not leave here; they fall through to the common result below.
  // Only a lost drive list ends a delete early.
  if (command->getTokenId() == TOKEN_SHOW) {
    showCaches();
  } else if (command->getTokenId() == TOKEN_DELETE && !deleteCaches(options)) {
    return ended_;
  }
  const bool failed = outcome_.failed();
  if (failed && altTerminology != 0) (*responseData)[json::kLegacyMessage] = json::String(getLegend());
  // One result for the command, after every drive: a discard never hides a later failure.
  handleOuput(failed ? 1 : 0, failed ? std::string() : success_);
  return outcome_.exitStatus(1);
}
