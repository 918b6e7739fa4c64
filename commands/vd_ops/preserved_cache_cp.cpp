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
  const VdIdVki *id = vd != nullptr ? dynamic_cast<const VdIdVki *>(vd->getId()) : nullptr;
  return id != nullptr ? id->getTargetId() : 0xFF;
}

VirtualDisk *findVd(ArrayList<VirtualDisk *> *vds, int targetId) {
  for (uint16_t i = 0; vds != nullptr && i < vds->getCount(); ++i) {
    if (targetIdOf(vds->get(i)) == targetId) return vds->get(i);
  }
  return nullptr;
}

const char *stateText(uint8_t state) { return vxWordOf(kVxLdStateWords, kVxLdStateTextView, state, "Optimal"); }

}  // namespace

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
  if (isExtBitmap != 0) return targetId < 256 && (ldBitmapExt[targetId / 8] >> (targetId % 8) & 1) != 0;
  // The 8-byte map holds ids 0 to 63 only.
  return targetId < 64 && (ldBitmap >> targetId & 1) != 0;
}

void PreservedCacheCp::buildVdStatusRow(uint8_t ctrl, uint8_t targetId, int32_t code, const std::string &text,
                                        json::Object &row) {
  kit::ResultRow(row, kit::ResultRow::Continued{}).ctrl(ctrl).number("VD", targetId).result(code, text);
}

int32_t PreservedCacheCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering PreservedCacheCp::process");
  Resource *r = words();
  const std::string vdWord = r->strVdObj;
  const std::string longWord = r->strVdDetObj;
  kit::Session session;
  if (!session.find(controller) || command == nullptr) {
    handleOuput(-1, "Memory Allocation Failed.");
    return kStatusSignedFailure;
  }
  if (!session.openAdapter(*this, "Failed to communicate with the Controller.")) return session.ended();
  RaidManager *manager = session.manager;
  Adapter *adapter = session.adapter;
  if (getPrsrvdCacheBitmap(adapter) != 0) {
    handleOuput(-1, "Failed to get preserved cache info.");
    return kStatusSignedFailure;
  }
  if (isPrsrvdCacheEmpty()) {
    handleOuput(0, "No " + longWord + " has Preserved Cache Data.");
    return 0;
  }
  uint8_t personality = 0;
  VX_AUTO_CONFIG_PARAMS autoConfig;
  std::memset(&autoConfig, 0, sizeof autoConfig);
  const bool epd = adapter->getsupportPersonalityChange(&personality) == 0 && personality != 0 &&
                   adapter->getAutoConfigParam(&autoConfig, 0, 0) == 0 && autoConfig.auto_pd_cache == kEpdBehaviour;
  appLog(AppLogLevel::EVERYTHING, "PreservedCacheCp::process isEPD=%d subtoken=%d", epd ? 1 : 0,
         command->getTokenId());
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager->getVdList(&vds) != 0 || vds == nullptr) {
    handleOuput(-1, "Could not get list of " + vdWord + "'s.");
    return kStatusSignedFailure;
  }
  uint8_t maxVds = 0;
  adapter->getMaxAllowedVd(&maxVds);
  KeyValueList options(*command);
  const uint8_t ctrl = getCtrlId();
  bool failed = false;
  int32_t result = 0;
  std::string success;

  if (command->getTokenId() == TOKEN_SHOW) {
    uint8_t writeBack = 0;
    const bool sscWriteBack = adapter->isSSCWriteBackEnabled(&writeBack) == 0 && writeBack != 0;
    for (int id = 0; id < maxVds; ++id) {
      if (!isLDinBitMap(id)) continue;
      appLog(AppLogLevel::EVERYTHING, "PreservedCacheCp::process preserved cache present for ld=%d", id);
      json::Object row;
      const std::string key = epd ? std::string("VD/EPD") : vdWord;
      VirtualDisk *vd = findVd(vds, id);
      if (vd == nullptr) {
        row[key] = json::Long(id);
        row["Size"] = json::String("-");
        row["State"] = json::String("Missing");
      } else {
        uint64_t blocks = 0;
        uint16_t blockSize = 0;
        vd->getUsableSize(&blocks);
        vd->getBlockSizeOfVd(&blockSize);
        const uint64_t kb = blockSize != 0 && blockSize != 512 ? blocks * (blockSize / 1024) : blocks / 2;
        char size[32] = {};
        if (altTerminology != 0) {
          sizeKBToStringIEC(kb, size);
        } else {
          sizeKBToString(kb, size);
        }
        uint8_t state = 0;
        vd->getState(&state);
        appLog(AppLogLevel::EVERYTHING, "PreservedCacheCp::process ld=%d state=%d size=%s", id, state, size);
        row[key] = json::Long(targetIdOf(vd));
        row["Size"] = json::String(size);
        row["State"] = json::String(sscWriteBack ? stateText(state) : "Offline");
      }
      responseArray->Insert(row);
    }
    if (altTerminology != 0) {
      (*responseData)["VD Status"] = *responseArray;
      (*responseData)[json::kLegacyMessage] = json::String(getLegend());
    }
  } else if (command->getTokenId() == TOKEN_DELETE) {
    KeyValue *first = options.getValue(TOKEN_OBJ_VD, 0);
    const bool all = first != nullptr && first->getIntValue() == TOKEN_OBJ_ALL;
    std::vector<int32_t> ids;
    if (all) {
      for (int id = 0; id < maxVds; ++id) ids.push_back(id);
    } else {
      for (int32_t i = 0; i < options.getCount(TOKEN_OBJ_VD); ++i) {
        KeyValue *value = options.getValue(TOKEN_OBJ_VD, static_cast<uint32_t>(i));
        ids.push_back(value != nullptr ? value->getIntValue() : -1);
      }
    }
    if (manager->getVdList(&vds) != 0 || vds == nullptr) {
      handleOuput(-1, "Show Vd failed");
      return kStatusSignedFailure;
    }
    manager->sortVdList(vds);
    const bool force = options.getCount(TOKEN_FORCE) > 0;
    auto failRow = [&](int32_t id, int32_t code, const std::string &text) {
      json::Object row;
      buildVdStatusRow(ctrl, static_cast<uint8_t>(id), code, text, row);
      detailedStatus->Insert(row);
      failed = true;
    };
    for (int32_t id : ids) {
      if (!isLDinBitMap(id)) {
        if (!all) failRow(id, -1, longWord + " doesn't have Preserved Cache Data.");
        continue;
      }
      appLog(AppLogLevel::EVERYTHING, "PreservedCacheCp::process processing delete for ld=%d ", id);
      VirtualDisk *vd = findVd(vds, id);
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
          result = static_cast<int32_t>(s);
          failRow(id, -1, "Remove Blocked access failed");
          continue;
        }
      }
      // Unblocking writes the pinned data out; only the cache of a drive that stayed
      // unblocked is discarded.
      const bool discard = vd == nullptr || (access != kAccessBlocked && accessStatus != 1);
      if (discard) {
        const uint32_t s = adapter->clearPreservedCacheData(static_cast<uint8_t>(id));
        result = static_cast<int32_t>(s);
        if (s != 0) {
          failRow(id, -1, longWord + " preserved Cache Data Not Cleared.");
          continue;
        }
      }
      success = longWord + " preserved Cache Data Cleared.";
      if (vd != nullptr && force) {
        uint8_t state = 0xFF;
        vd->getState(&state);
        appLog(AppLogLevel::EVERYTHING, "PreservedCacheCp::process processing delete for clearPrsrvdCache=%d, VdState=%d",
               discard ? 1 : 0, state);
        if (discard && state == VX_LD_STATE_OFFLINE) {
          const uint32_t s = manager->deleteVd(dynamic_cast<VdId *>(vd->getId()), vd->isVdSSCD() ? 1 : 0, 0, 0);
          if (s != 0) {
            failRow(id, static_cast<int32_t>(s), "Deletion of offline " + vdWord + " failed.");
            continue;
          }
          success = "Preserved cache data cleared and offline " + vdWord + " deleted.";
        }
      }
    }
  }
  if (failed && altTerminology != 0) (*responseData)[json::kLegacyMessage] = json::String(getLegend());
  // One result for the command, after every drive: a discard never hides a later failure.
  handleOuput(failed ? 1 : 0, failed ? std::string() : success);
  if (failed && result == 0) return 1;
  return result;
}
