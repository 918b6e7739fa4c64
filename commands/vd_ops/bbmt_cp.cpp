#include "commands/vd_ops/bbmt_cp.h"

#include <memory>
#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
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

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, BbmtCp);

namespace {

constexpr int32_t kMsgNoVds = 2;
constexpr int32_t kMsgInvalidNumber = 29;
constexpr int32_t kMsgNoAdapter = 44;
constexpr int32_t kMsgNoList = 45;
constexpr int32_t kMsgNotEnabled = 46;
constexpr int32_t kMsgListFailed = 47;
constexpr uint32_t kLogSize = 32;
constexpr uint32_t kListSize = 262152;
constexpr uint32_t kListEntries = (kListSize - 8) / kLogSize;

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

const VdIdVki *idOf(VirtualDisk *vd) {
  return vd != nullptr ? dynamic_cast<const VdIdVki *>(vd->getId()) : nullptr;
}

uint8_t targetIdOf(VirtualDisk *vd) {
  const VdIdVki *id = idOf(vd);
  return id != nullptr ? id->getTargetId() : 0xFF;
}

VirtualDisk *findVd(ArrayList<VirtualDisk *> *vds, uint8_t targetId) {
  for (uint16_t i = 0; i < vds->getCount(); ++i) {
    if (targetIdOf(vds->get(i)) == targetId) return vds->get(i);
  }
  return nullptr;
}

void showRow(VirtualDisk *vd, uint8_t targetId, const uint8_t *log, json::Array &rows) {
  const char *name = nullptr;
  json::Object row;
  row["VD"] = json::Long(targetId);
  row["Name"] = json::deviceText(vd->getName(&name) == 0 && name != nullptr ? name : "");
  row["Corrected entries"] = json::Long(static_cast<int32_t>(le32(log)));
  row["Un-Corrected entries"] = json::Long(static_cast<int32_t>(le32(log + 8)));
  rows.Insert(row);
}

}  // namespace

void BbmtCp::fillStatusRow(uint8_t ctrl, uint8_t targetId, uint32_t code, const std::string &message,
                           json::Object &row) {
  kit::ResultRow(row, kit::ResultRow::Continued{}).ctrl(ctrl).number("VD", targetId).result(code, message);
}

int32_t BbmtCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering BbmtCp::process");
  Resource *r = words();
  kit::Session session;
  if (!session.find(controller) || command == nullptr) {
    handleOuput(-1, "Memory allocation failed");
    return kStatusSignedFailure;
  }
  RaidManager *manager = session.manager;
  KeyValueList options(*command);
  uint8_t vdCount = 0;
  uint32_t s = manager->getVdCount(&vdCount);
  appLog(AppLogLevel::EVERYTHING, "getVdCount return value is %d and Vd count is %d", s, vdCount);
  if (s != 0) {
    const std::string text = getfwerrordescription(static_cast<int32_t>(s));
    handleOuput(-1, text.empty() ? "Show BBMT failed" : text);
    return kStatusSignedFailure;
  }
  if (!session.openAdapter(*this, r->getString(kMsgNoAdapter))) return session.ended();
  Adapter *adapter = session.adapter;
  KeyValue *first = options.getValue(TOKEN_OBJ_VD, 0);
  const bool all = first != nullptr && first->getIntValue() == TOKEN_OBJ_ALL;
  const int32_t targets = all ? vdCount : options.getCount(TOKEN_OBJ_VD);
  if (vdCount == 0) {
    handleOuput(0, r->getString(kMsgNoVds));
    return 0;
  }
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager->getVdList(&vds) != 0 || vds == nullptr) {
    handleOuput(-1, r->getString(kMsgNoList));
    return kStatusSignedFailure;
  }
  appLog(AppLogLevel::EVERYTHING, "Sorting Vd list");
  manager->sortVdList(vds);

  const uint8_t ctrl = getCtrlId();
  bool failed = false;
  bool invalidTarget = false;
  int32_t last = 0;
  auto statusRow = [&](uint8_t targetId, int32_t code, const std::string &message) {
    json::Object row;
    fillStatusRow(ctrl, targetId, static_cast<uint32_t>(code), message, row);
    detailedStatus->Insert(row);
    if (code != 0) failed = true;
  };

  if (command->getTokenId() == TOKEN_SHOW) {
    appLog(AppLogLevel::EVERYTHING, "Processing SHOW suboption");
    if (all) {
      std::unique_ptr<uint8_t[]> list(new (std::nothrow) uint8_t[kListSize]());
      if (!list) {
        handleOuput(-1, "Memory allocation failed");
        return kStatusSignedFailure;
      }
      s = adapter->readBbmLogList(list.get(), kListSize);
      appLog(AppLogLevel::EVERYTHING, "BBMLogGet returns %d", s);
      if (s == kFwCommandUnsupported) {
        handleOuput(-1, r->getString(kMsgNotEnabled));
        return static_cast<int32_t>(s);
      }
      if (s != 0) {
        statusRow(0, -1, r->getString(kMsgListFailed));
        return static_cast<int32_t>(s);
      }
      const uint32_t entries = le32(list.get());
      for (uint32_t i = 0; i < vds->getCount() && i < entries; ++i) {
        VirtualDisk *vd = vds->get(static_cast<uint16_t>(i));
        if (vd == nullptr || vd->isVolumeEPD()) continue;
        const uint8_t t = targetIdOf(vd);
        if (t >= kListEntries) continue;
        showRow(vd, t, list.get() + 8 + kLogSize * t, *responseArray);
      }
    } else {
      for (int32_t i = 0; i < targets; ++i) {
        KeyValue *value = options.getValue(TOKEN_OBJ_VD, static_cast<uint32_t>(i));
        const int32_t number = value != nullptr ? value->getIntValue() : -1;
        const uint8_t t = static_cast<uint8_t>(number);
        if (number < 0 || number > 0xFF || !manager->isTargetIdUsed(t, 0)) {
          statusRow(t, -1, r->getString(kMsgInvalidNumber));
          invalidTarget = true;
          continue;
        }
        VirtualDisk *vd = findVd(vds, t);
        const VdIdVki *id = idOf(vd);
        if (id == nullptr) continue;
        uint8_t log[kLogSize] = {};
        s = vd->readBbmLog(log, sizeof log);
        appLog(AppLogLevel::EVERYTHING, "BBMLogGet returns %d", s);
        if (s != 0) {
          if (s == kFwCommandUnsupported) {
            handleOuput(-1, r->getString(kMsgNotEnabled));
          } else {
            handleOuput(static_cast<int32_t>(s), r->getString(s == kFwNoDevice ? kMsgInvalidNumber : kMsgListFailed));
          }
          return static_cast<int32_t>(s);
        }
        showRow(vd, t, log, *responseArray);
      }
    }
    if (altTerminology != 0 && !invalidTarget && !responseArray->Empty()) {
      (*responseData)["VD Status"] = *responseArray;
      (*responseData)[json::kLegacyMessage] = json::String(getLegend());
    }
  } else if (command->getTokenId() == TOKEN_DELETE) {
    appLog(AppLogLevel::EVERYTHING, "Processing DELETE suboption");
    uint8_t bbm = 0;
    adapter->isBBMSupported(&bbm);
    bool cleared = false;
    for (int32_t i = 0; i < targets; ++i) {
      uint8_t t = 0;
      if (all) {
        if (i >= vds->getCount()) break;
        t = targetIdOf(vds->get(static_cast<uint16_t>(i)));
      } else {
        KeyValue *value = options.getValue(TOKEN_OBJ_VD, static_cast<uint32_t>(i));
        const int32_t number = value != nullptr ? value->getIntValue() : -1;
        t = static_cast<uint8_t>(number);
        if (number < 0 || number > 0xFF || !manager->isTargetIdUsed(t, 0)) {
          json::Object row;
          crtDtldStatusForLdOp(t, "", static_cast<uint32_t>(-1), r->getString(kMsgInvalidNumber), row, true, false);
          detailedStatus->Insert(row);
          failed = true;
          continue;
        }
      }
      VirtualDisk *vd = findVd(vds, t);
      if (vd == nullptr) continue;
      if (bbm == 0) {
        handleOuput(-1, r->getString(kMsgListFailed));
        return kStatusSignedFailure;
      }
      uint8_t entries = 0;
      last = static_cast<int32_t>(vd->getBadBlockStatus(&entries));
      if (last != 0) {
        statusRow(t, -1, "Failed to Clear BBM log.");
      } else if (entries != 0) {
        last = static_cast<int32_t>(vd->clearVdBadBlock());
        if (last != 0) {
          statusRow(t, -1, "Failed to Clear BBM log.");
        } else {
          statusRow(t, 0, "");
          cleared = true;
        }
      } else {
        statusRow(t, -1, "There is no Bad Block to clear.");
      }
    }
    // One result for the whole command, after every drive: a clear never hides a failure.
    if (!failed && cleared) {
      handleOuput(0, "Successfully cleared BBM Log.");
      return last;
    }
  }
  if (failed && altTerminology != 0) (*responseData)[json::kLegacyMessage] = json::String(getLegend());
  handleOuput(failed ? 1 : 0, "");
  if (failed && last == 0) return 1;
  return last;
}
