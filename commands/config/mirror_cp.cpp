/*
 * Joins the split mirrors of the named drive groups and reports one row per group. process first
 * checks the controller, the adapter's support and the source option, then turns the options into
 * a list of group numbers and works through it, sending the join to each group's first virtual
 * drive. buildDgRow shapes each result, and the rows gather in detailedStatus. setMirrorStatus
 * settles the final status and text, and most paths end in it. A request to split takes the same
 * path but sends nothing to a virtual drive.
 */
#include "commands/config/mirror_cp.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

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
#include "model/array.h"
#include "model/dg_numbering.h"
#include "model/disk_group.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, MirrorCp);

namespace {

// The source that overwrites the virtual drive's own data, so process takes it only together with
// the force option.
constexpr int64_t kSrcToVd = 1;
// Upper end of the accepted sources, itself included: 0, 1 and 2 pass, 3 is refused.
constexpr int64_t kSrcHighest = 2;

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// The first virtual drive of the group's first array; null when the list is missing or empty.
VirtualDisk *mirrorVd(ArrayList<Array *> *arrays) {
  // The list pointer must not be null here; process tests it before calling.
  if (arrays->getCount() == 0 || arrays->get(0) == nullptr) return nullptr;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (arrays->get(0)->getVdList(&vds) != 0 || vds == nullptr || vds->getCount() == 0) return nullptr;
  return vds->get(0);
}

} // namespace

// Chooses the text by precedence: on a failure the firmware's description of the code replaces the
// given text, which stands only when the firmware has none; an empty text gets a default. The
// status comes back unchanged, so process can set it and return it in one statement.
int32_t MirrorCp::setMirrorStatus(int32_t status, std::string text) {
  const std::string firmware = status != 0 ? getfwerrordescription(status) : std::string();
  if (status != 0 && text.empty()) {
    text = firmware.empty() ? std::string("Split Mirror Failed") : firmware;
  } else if (status != 0 && !firmware.empty()) {
    text = firmware;
  } else if (status == 0 && text.empty()) {
    text = "Split mirror Succeeded";
  }
  setStatus(status, text);
  return status;
}

// Clears the row first, so an object used before carries no old fields over. Any code other than 0
// reads as Failed.
void MirrorCp::buildDgRow(uint8_t dg, int32_t code, const std::string &text, json::Object &row) {
  row.Clear();
  row["DG"] = json::Long(dg);
  row["Status"] = json::String(code != 0 ? "Failed" : "Success");
  row["Description"] = json::String(text);
}

// The checks that concern the whole command come before the loop, so a bad source or a missing
// force stops it before any group is changed. Inside the loop a failing group gets its row and the
// next one still runs, except when a group's array list cannot be read, which ends the command
// there.
int32_t MirrorCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering MirrorCp::process");
  kit::Session session;
  if (!session.find(controller) || command == nullptr) return setMirrorStatus(kStatusSignedFailure, "");
  RaidManager *manager = session.manager;
  currentCpController = controller;
  // Any token other than TOKEN_ADD counts as a split.
  const bool join = command->getTokenId() == TOKEN_ADD;
  Adapter *adapter = nullptr;
  uint8_t supported = 0;
  // The null test must precede the support query, which is made on the adapter itself. If either
  // call fails, the command is refused as unsupported.
  const bool answered = manager->getAdapter(&adapter) == 0 && adapter != nullptr &&
                        adapter->isBreakMirrorSupported(&supported) == 0;
  appLog(AppLogLevel::INFO, "MirrorCp::process isBreakMirrorSupported=%d tokenId=%d", supported,
         command->getTokenId());
  if (!answered || supported != 1) return setMirrorStatus(kStatusSignedFailure, "Break Mirror feature is not supported");
  std::unique_ptr<ArrayList<DiskGroup *>> groups = numberedDiskGroups(manager);
  // Without a list the count is 0, so every number named is reported as not found.
  const int32_t count = groups ? groups->getCount() : 0;
  KeyValueList options(*command);
  int64_t src = 0;
  if (join) {
    KeyValue *value = options.getValue(TOKEN_SOURCE_PATH, 0);
    // A missing source option becomes -1 and so falls to the range check below.
    src = value != nullptr ? value->getInt64Value() : -1;
    // The whole number counts: 256 or 257 is no source, not 0 or 1.
    if (src < 0 || src > kSrcHighest) return setMirrorStatus(kStatusSignedFailure, "Invalid SRC Value Specified");
    if (src == kSrcToVd && options.getCount(TOKEN_FORCE) == 0) {
      return setMirrorStatus(kStatusSignedFailure, "This will change Data on Source VD. Use Force.\n");
    }
  }
  std::vector<int32_t> wanted;
  KeyValue *first = options.getValue(TOKEN_OBJ_DG, 0);
  if (first != nullptr && first->getIntValue() == TOKEN_OBJ_ALL) {
    // With three groups this gives 0, 1 and 2; with none the list stays empty and the loop does
    // nothing.
    for (int32_t n = 0; n < count; ++n) wanted.push_back(n);
  } else {
    for (int32_t k = 0; k < options.getCount(TOKEN_OBJ_DG); ++k) {
      wanted.push_back(options.getValue(TOKEN_OBJ_DG, static_cast<uint32_t>(k))->getIntValue());
    }
  }
  bool failed = false;
  // Holds the status of the latest join sent, for the log line only; groups refused before a join
  // leave it as it was.
  int32_t firmwareStatus = 0;
  std::string last;
  for (int32_t number : wanted) {
    const uint8_t dg = static_cast<uint8_t>(number);
    json::Object row;
    // Starts as a failure, so the branches that only set a text still produce a Failed row. Only a
    // join that is really sent replaces it.
    int32_t code = kStatusSignedFailure;
    std::string text;
    if (number < 0 || number >= count) {
      char message[96] = {};
      std::snprintf(message, sizeof message, "%s not Found", words()->strDgObj);
      text = message;
    } else {
      ArrayList<Array *> *arrays = nullptr;
      if (groups->get(static_cast<uint16_t>(number))->getArrayList(&arrays) != 0 || arrays == nullptr) {
        handleOuput(kStatusSignedFailure, "");
        return kStatusSignedFailure;
      }
      VirtualDisk *vd = mirrorVd(arrays);
      if (!join) {
        text = "Invalid Operation. Break mirror is an offline operation.";
      } else if (vd == nullptr || vd->isJoinMirrorSet() == 0) {
        text = "DG does not have mirror or join mirror is not supported";
      } else {
        // The narrowing loses nothing, since src was checked to be 0 to 2.
        firmwareStatus = static_cast<int32_t>(vd->VdJoinMirror(static_cast<uint8_t>(src)));
        code = firmwareStatus;
        if (code != 0) {
          text = getfwerrordescription(code);
          if (text.empty()) text = "Failed to Join the mirror";
        } else {
          text = "Join mirror Succeeded";
        }
      }
    }
    buildDgRow(dg, code, text, row);
    detailedStatus->Insert(row);
    failed = failed || code != 0;
    last = text;
  }
  appLog(AppLogLevel::INFO, "MirrorCp::process FW return retcode=%d", firmwareStatus);
  if (failed && altTerminology) {
    (*responseData)[json::kLegacyMessage] =
        json::String("DG=Arrays|VD=Virtual Drive/Logical Drive|EID=Enclosure Device ID");
  }
  handleOuput(failed ? 1 : 0, last);
  // One failed row is enough to fail the command, even when other groups were joined; those joins
  // are not undone.
  if (failed) {
    return setMirrorStatus(kStatusSignedFailure, "Some of the mentioned drive groups doesn't support specified property");
  }
  return setMirrorStatus(0, "");
}
