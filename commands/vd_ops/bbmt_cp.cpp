/*
 * Shows or clears the bad-block tables of virtual drives, either all of them or those a command
 * names. process runs admit first, which sets up the manager, adapter, sorted drive list and
 * target count that the show and delete paths depend on. Those steps return false once the command
 * has ended, leaving its exit status in ended_. Otherwise process prints the closing result from
 * outcome_, where status rows with a nonzero code have recorded their failures.
 */
#include "commands/vd_ops/bbmt_cp.h"

#include <memory>
#include <new>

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
// The list is an 8-byte header followed by 32-byte entries: (262152 - 8) / 32 = 8192 entries.
constexpr uint32_t kListEntries = (kListSize - 8) / kLogSize;

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// Built byte by byte, so the result depends on neither the host's byte order nor the buffer's
// alignment.
uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

const VdIdVki *idOf(VirtualDisk *vd) {
  return vd != nullptr ? dynamic_cast<const VdIdVki *>(vd->getId()) : nullptr;
}

uint8_t targetIdOf(VirtualDisk *vd) {
  const VdIdVki *id = idOf(vd);
  // 0xFF stands for a missing drive or an id of another kind. It is also a possible target id, so
  // callers that need a real id must check idOf as well.
  return id != nullptr ? id->getTargetId() : 0xFF;
}

VirtualDisk *findVd(ArrayList<VirtualDisk *> *vds, uint8_t targetId) {
  for (uint16_t i = 0; i < vds->getCount(); ++i) {
    if (targetIdOf(vds->get(i)) == targetId) return vds->get(i);
  }
  return nullptr;
}

// log must point at one drive's entry: the corrected count is read at byte 0 and the uncorrected
// count at byte 8, both little-endian. A name that cannot be read becomes an empty string and the
// row is still added.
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

// The constant false lets a step record its exit status and stop its caller in one return
// statement.
bool BbmtCp::end(int32_t status) {
  ended_ = status;
  return false;
}

bool BbmtCp::refuse(int32_t status, const std::string &text) {
  handleOuput(status, text);
  return end(status);
}

void BbmtCp::statusRow(uint8_t targetId, int32_t code, const std::string &message) {
  json::Object row;
  fillStatusRow(getCtrlId(), targetId, static_cast<uint32_t>(code), message, row);
  detailedStatus->Insert(row);
  // A nonzero code fails the whole command, yet the caller's loop can go on to the next drive.
  if (code != 0) outcome_.fail();
}

// The controller, its drive count and adapter, the drives the command names and the sorted
// drive list.
bool BbmtCp::admit(CpController *controller, CmdObject *command) {
  Resource *r = words();
  kit::Session session;
  if (!session.find(controller) || command == nullptr) return refuse(-1, "Memory allocation failed");
  manager_ = session.manager;
  const KeyValueList options(*command);
  uint8_t vdCount = 0;
  const uint32_t s = manager_->getVdCount(&vdCount);
  appLog(AppLogLevel::EVERYTHING, "getVdCount return value is %d and Vd count is %d", s, vdCount);
  if (s != 0) {
    const std::string text = getfwerrordescription(static_cast<int32_t>(s));
    return refuse(-1, text.empty() ? "Show BBMT failed" : text);
  }
  if (!session.openAdapter(*this, r->getString(kMsgNoAdapter))) return end(session.ended());
  adapter_ = session.adapter;
  KeyValue *first = options.getValue(TOKEN_OBJ_VD, 0);
  // Only the first value is tested for "all". The target count is then the controller's drive
  // count instead of the number of values given.
  all_ = first != nullptr && first->getIntValue() == TOKEN_OBJ_ALL;
  targets_ = all_ ? vdCount : options.getCount(TOKEN_OBJ_VD);
  // Having no drives ends the command with status 0, before the drive list is requested.
  if (vdCount == 0) return refuse(0, r->getString(kMsgNoVds));
  if (manager_->getVdList(&vds_) != 0 || vds_ == nullptr) return refuse(-1, r->getString(kMsgNoList));
  appLog(AppLogLevel::EVERYTHING, "Sorting Vd list");
  manager_->sortVdList(vds_);
  return true;
}

// The i-th drive number of the command as a target id: false (with the id as it is cut to a
// byte) when no drive has it.
bool BbmtCp::namedTarget(const KeyValueList &options, int32_t i, uint8_t *targetId) {
  KeyValue *value = options.getValue(TOKEN_OBJ_VD, static_cast<uint32_t>(i));
  const int32_t number = value != nullptr ? value->getIntValue() : -1;
  *targetId = static_cast<uint8_t>(number);
  // The range is tested on the uncut number. For example, 300 is cut to 44, and without this test
  // the command would act on drive 44. An absent value arrives as -1 and fails here too.
  return number >= 0 && number <= 0xFF && manager_->isTargetIdUsed(*targetId, 0);
}

// Every virtual drive's counts from the one list the controller answers.
bool BbmtCp::showAll() {
  Resource *r = words();
  // The trailing parentheses zero the buffer, and nothrow turns a failed allocation into the null
  // tested below.
  std::unique_ptr<uint8_t[]> list(new (std::nothrow) uint8_t[kListSize]());
  if (!list) return refuse(-1, "Memory allocation failed");
  const uint32_t s = adapter_->readBbmLogList(list.get(), kListSize);
  appLog(AppLogLevel::EVERYTHING, "BBMLogGet returns %d", s);
  if (s == kFwCommandUnsupported) {
    handleOuput(-1, r->getString(kMsgNotEnabled));
    return end(static_cast<int32_t>(s));
  }
  if (s != 0) {
    statusRow(0, -1, r->getString(kMsgListFailed));
    return end(static_cast<int32_t>(s));
  }
  const uint32_t entries = le32(list.get());
  // The loop is bounded by both the drive list and the entry count in the header's first four
  // bytes.
  for (uint32_t i = 0; i < vds_->getCount() && i < entries; ++i) {
    VirtualDisk *vd = vds_->get(static_cast<uint16_t>(i));
    if (vd == nullptr || vd->isVolumeEPD()) continue;
    const uint8_t t = targetIdOf(vd);
    if (t >= kListEntries) continue;
    // Entries are found by target id, not by position in the drive list: target 3 is read at byte
    // 8 + 32 * 3 = 104.
    showRow(vd, t, list.get() + 8 + kLogSize * t, *responseArray);
  }
  return true;
}

// The named drives' counts, one request a drive; the first failed request ends the command.
bool BbmtCp::showListed(const KeyValueList &options, bool *invalidTarget) {
  Resource *r = words();
  for (int32_t i = 0; i < targets_; ++i) {
    uint8_t t = 0;
    // A number no drive has costs only its own row, and the remaining numbers are still read. A
    // failed firmware request further down ends the loop instead.
    if (!namedTarget(options, i, &t)) {
      statusRow(t, -1, r->getString(kMsgInvalidNumber));
      *invalidTarget = true;
      continue;
    }
    VirtualDisk *vd = findVd(vds_, t);
    // Covers both a number missing from the list and a drive without a readable id, which findVd
    // would return for 0xFF.
    if (idOf(vd) == nullptr) continue;
    uint8_t log[kLogSize] = {};
    const uint32_t s = vd->readBbmLog(log, sizeof log);
    appLog(AppLogLevel::EVERYTHING, "BBMLogGet returns %d", s);
    if (s == kFwCommandUnsupported) {
      handleOuput(-1, r->getString(kMsgNotEnabled));
      return end(static_cast<int32_t>(s));
    }
    if (s != 0) {
      return refuse(static_cast<int32_t>(s),
                    r->getString(s == kFwNoDevice ? kMsgInvalidNumber : kMsgListFailed));
    }
    showRow(vd, t, log, *responseArray);
  }
  return true;
}

bool BbmtCp::showTables(const KeyValueList &options) {
  appLog(AppLogLevel::EVERYTHING, "Processing SHOW suboption");
  bool invalidTarget = false;
  if (!(all_ ? showAll() : showListed(options, &invalidTarget))) return false;
  // A single invalid number holds back both the table and the legend here, even when other drives
  // were read.
  if (altTerminology != 0 && !invalidTarget && !responseArray->Empty()) {
    (*responseData)["VD Status"] = *responseArray;
    (*responseData)[json::kLegacyMessage] = json::String(getLegend());
  }
  return true;
}

// Each named drive's table cleared on its own. False once the command ended: on a controller
// without bad-block management, or with its one result when every drive was cleared.
bool BbmtCp::clearTables(const KeyValueList &options) {
  appLog(AppLogLevel::EVERYTHING, "Processing DELETE suboption");
  Resource *r = words();
  // Starts at 0, so a query that leaves it unset is treated as no support.
  uint8_t bbm = 0;
  adapter_->isBBMSupported(&bbm);
  bool cleared = false;
  for (int32_t i = 0; i < targets_; ++i) {
    uint8_t t = 0;
    if (all_) {
      // The target count and the list come from separate requests, so the list's own length is the
      // limit.
      if (i >= vds_->getCount()) break;
      t = targetIdOf(vds_->get(static_cast<uint16_t>(i)));
    } else if (!namedTarget(options, i, &t)) {
      json::Object row;
      crtDtldStatusForLdOp(t, "", static_cast<uint32_t>(-1), r->getString(kMsgInvalidNumber), row, true, false);
      detailedStatus->Insert(row);
      // This row does not go through statusRow, so the failure has to be recorded by hand.
      outcome_.fail();
      continue;
    }
    VirtualDisk *vd = findVd(vds_, t);
    if (vd == nullptr) continue;
    // Tested only once a drive is found, so invalid numbers ahead of it already have their rows.
    if (bbm == 0) return refuse(-1, r->getString(kMsgListFailed));
    // clearTable must stay on the left: with the operands swapped, the short circuit would skip
    // every drive after the first one cleared.
    cleared = clearTable(vd, t) || cleared;
  }
  // One result for the whole command, after every drive: a clear never hides a failure.
  if (!outcome_.failed() && cleared) {
    handleOuput(0, "Successfully cleared BBM Log.");
    return end(outcome_.status());
  }
  return true;
}

// A drive's table cleared when it has entries: whether it was.
bool BbmtCp::clearTable(VirtualDisk *vd, uint8_t targetId) {
  uint8_t entries = 0;
  uint32_t s = vd->getBadBlockStatus(&entries);
  outcome_.answered(s);
  if (s != 0) {
    statusRow(targetId, -1, "Failed to Clear BBM log.");
    return false;
  }
  // An empty table counts as a failure. If one of three drives has no entries, the other two are
  // still cleared, but the success message is not printed and process closes with result 1.
  if (entries == 0) {
    statusRow(targetId, -1, "There is no Bad Block to clear.");
    return false;
  }
  s = vd->clearVdBadBlock();
  outcome_.answered(s);
  if (s != 0) {
    statusRow(targetId, -1, "Failed to Clear BBM log.");
    return false;
  }
  statusRow(targetId, 0, "");
  return true;
}

int32_t BbmtCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering BbmtCp::process");
  // Must come before the options are built, because admit is what turns away a null command.
  if (!admit(controller, command)) return ended_;
  const KeyValueList options(*command);
  if (command->getTokenId() == TOKEN_SHOW) {
    if (!showTables(options)) return ended_;
  } else if (command->getTokenId() == TOKEN_DELETE) {
    if (!clearTables(options)) return ended_;
  }
  const bool failed = outcome_.failed();
  if (failed && altTerminology != 0) (*responseData)[json::kLegacyMessage] = json::String(getLegend());
  handleOuput(failed ? 1 : 0, "");
  return outcome_.exitStatus(1);
}
