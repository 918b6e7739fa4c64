#include "commands/vd/show_vd_info_cp.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "commands/vd/vd_cp_common.h"
#include "core/app_log.h"
#include "core/output_mode.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ShowVdInfoCp);

using vdcp::byKind;
using vdcp::fwOr;
using vdcp::has;
using vdcp::intValue;

namespace {

constexpr uint32_t kComplete = 65535;
constexpr size_t kEstimateSize = 128;

enum : int32_t { kMsgNoCount = 82, kMsgNoInfo = 84, kMsgNotVd = 87, kMsgInvalidNumber = 88 };

const char *idMember(bool vdFlag, bool epdFlag) { return vdFlag ? "VD" : epdFlag ? "EPD" : "JBOD"; }

struct OpShape {
  uint8_t code;
  const char *word;  // null: the terminology's migration word
  uint32_t running;
  uint32_t paused;  // 0: never shown as paused
  VX_LD_OP_PROGRESS VX_LD_PROGRESS::*pair;
};

const OpShape kOps[] = {
    {ShowVdInfoCp::kOpInit, "INIT", VX_LD_ACTIVE_FGI, 0, &VX_LD_PROGRESS::fgi},
    {ShowVdInfoCp::kOpCc, "CC", VX_LD_ACTIVE_CC, VX_LD_ACTIVE_CC, &VX_LD_PROGRESS::cc},
    {ShowVdInfoCp::kOpBgi, "BGI", VX_LD_ACTIVE_BGI, VX_LD_ACTIVE_BGI, &VX_LD_PROGRESS::bgi},
    {ShowVdInfoCp::kOpMigrate, nullptr, VX_LD_ACTIVE_RECON, VX_LD_ACTIVE_RECON, &VX_LD_PROGRESS::recon},
    {ShowVdInfoCp::kOpErase, "ERASE", VX_LD_ACTIVE_ERASE, 0, &VX_LD_PROGRESS::cc},
};

}  // namespace

void ShowVdInfoCp::fillStatusRow(uint8_t number, uint32_t code, const std::string &message,
                                 json::Object &row, bool vdFlag, bool epdFlag) {
  kit::ResultRow(row, kit::ResultRow::Continued{}).number(idMember(vdFlag, epdFlag), number).result(code, message);
}

void ShowVdInfoCp::formatEstimatedTimeLeft(uint32_t progress, uint32_t time, char *buffer,
                                           uint16_t time16, bool pointInTime) {
  appLog(AppLogLevel::INFO, "Entering ShowVdInfoCp::formatEstimatedTimeLeft progVal=%d",
         static_cast<int>(progress));
  const float done = static_cast<float>(progress) * 100.0f / 65535.0f;
  const float remaining = 100.0f - done;
  float seconds = 0.0f;
  if (pointInTime) {
    seconds = remaining * static_cast<float>(time);
  } else if (done > 0.0f) {
    seconds = remaining * (static_cast<float>(time16) / done);
  }
  // Nothing done yet has no estimate; one beyond the count's range shows its largest value.
  int32_t s = 0;
  if (std::isfinite(seconds) && seconds > 0.0f) {
    s = seconds >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(seconds);
  }
  formatSeconds(s, buffer);
}

void ShowVdInfoCp::formatSeconds(int32_t s, char *buffer) {
  if (s < 60) {
    std::snprintf(buffer, kEstimateSize, "%d Seconds", s);
    return;
  }
  const int32_t m = s / 60;
  if (m < 60) {
    std::snprintf(buffer, kEstimateSize, "%d Minutes", m);
  } else if (m < 1440) {
    std::snprintf(buffer, kEstimateSize, "%d Hours %d Minutes", m / 60, m % 60);
  } else {
    std::snprintf(buffer, kEstimateSize, "%d Days %d Hours %d Minutes", m / 1440,
                  (m % 1440) / 60, (m % 1440) % 60);
  }
}

void ShowVdInfoCp::showVdOpProgress(uint8_t number, VX_LD_PROGRESS progress, uint8_t operation,
                                    json::Object &row, bool pointInTime, bool vdFlag,
                                    bool epdFlag) {
  appLog(AppLogLevel::INFO, "Entering ShowVdInfoCp::showVdOpProgress ldNumber=%d VdOp=%d", number,
         operation);
  char estimate[kEstimateSize] = {};
  row[idMember(vdFlag, epdFlag)] = json::Long(number);
  const OpShape *shape = nullptr;
  for (const OpShape &op : kOps) {
    if (op.code == operation) shape = &op;
  }
  if (shape == nullptr) return;
  row["Operation"] = json::String(shape->word != nullptr ? shape->word : vdcp::words()->strObjMigrate);
  const VX_LD_OP_PROGRESS pair = progress.*(shape->pair);
  // A paused operation may still carry its running bit: paused decides first.
  const bool paused = shape->paused != 0 && (progress.paused & shape->paused) != 0;
  if ((progress.active & shape->running) != 0 && !paused) {
    const uint32_t p = pair.progress;
    row["Progress%"] = json::Long(static_cast<int32_t>(p * 100 / kComplete));
    if (p == kComplete) {
      row["Status"] = json::String("Completed");
      row["Estimated Time Left"] = json::String("-");
    } else {
      row["Status"] = json::String("In progress");
      formatEstimatedTimeLeft(p, pair.elapsed, estimate, pair.elapsed, pointInTime);
      row["Estimated Time Left"] = json::String(estimate);
    }
    return;
  }
  row["Progress%"] = json::String("-");
  row["Status"] = json::String(paused ? "Paused" : "Not in progress");
  row["Estimated Time Left"] = json::String("-");
}

int32_t ShowVdInfoCp::validateIsVDorEPD(VirtualDisk *vd, bool vdFlag, std::string operation,
                                        bool all, uint16_t number, bool epdFlag) {
  (void)operation;
  appLog(AppLogLevel::INFO, "Entering ShowVdInfoCp::validateIsVDorEPD ldNumber=%d", number);
  const bool epd = vd == nullptr || vd->isVolumeEPD();
  if (!epd == vdFlag) return 0;
  if (all) return kStatusSignedFailure;
  json::Object row;
  const std::string message =
      epd ? vdcp::words()->getString(kMsgInvalidNumber) : byKind(kMsgInvalidNumber, false, epdFlag);
  fillStatusRow(static_cast<uint8_t>(number), kStatusFailure, message, row, epd, epdFlag);
  detailedStatus->Insert(row);
  return kStatusSignedFailure;
}

namespace {

// One run of the command, with what the views of this processor add: the terms, the drive
// the summary's legend comes from and the status the command answers.
struct VdRun : vdcp::ShowRun {
  ShowVdInfoCp &cp;
  bool &tableFilled;  // a row of the summary table was added
  uint32_t oem = 0;
  bool pointInTime = false;
  VirtualDisk *legendVd = nullptr;
  uint32_t lastStatus = 0;

  void statusRow(uint8_t number, uint32_t code, const std::string &message) {
    json::Object row;
    ShowVdInfoCp::fillStatusRow(number, code, message, row, vdFlag, epdFlag);
    details.Insert(row);
    if (code != 0) failed = true;
  }
  // The row of the read that failed last: the firmware's text for its status, else the own.
  void failureRow(uint8_t number, const std::string &own) {
    statusRow(number, lastStatus, fwOr(vdcp::codeOf(lastStatus), own));
  }
};

// The progress keywords and their operations, the first present deciding.
struct ProgressKey {
  uint16_t key;
  uint8_t operation;
};
const ProgressKey kProgressKeys[] = {
    {TOKEN_INIT, ShowVdInfoCp::kOpInit},
    {TOKEN_CC, ShowVdInfoCp::kOpCc},
    {TOKEN_BGI, ShowVdInfoCp::kOpBgi},
    {TOKEN_MIGRATE, ShowVdInfoCp::kOpMigrate},
    {TOKEN_ERASE, ShowVdInfoCp::kOpErase},
};

// The views: each shows one drive, and answers false when the command ends at once (with the
// last status).
bool progressView(VdRun &run, VirtualDisk &vd, uint8_t number) {
  VX_LD_PROGRESS progress = {};
  run.lastStatus = vd.getProgress(&progress);
  if (run.lastStatus != 0) {
    run.failureRow(number, "Could not get the progress");
    return true;
  }
  uint8_t operation = ShowVdInfoCp::kOpErase;
  for (const ProgressKey &k : kProgressKeys) {
    if (has(run.options, k.key)) {
      operation = k.operation;
      break;
    }
  }
  json::Object row;
  ShowVdInfoCp::showVdOpProgress(number, progress, operation, row, run.pointInTime, run.vdFlag,
                                 run.epdFlag);
  run.table.Insert(row);
  run.statusRow(number, 0, "");
  return true;
}

bool autoBgiView(VdRun &run, VirtualDisk &vd, uint8_t number) {
  uint8_t noBgi = 0;
  run.lastStatus = vd.getNoBgi(&noBgi);
  if (run.lastStatus != 0) {
    run.failureRow(number, "Failed to get AutoBGI Information");
    return true;
  }
  json::Object row;
  row["VD"] = json::Long(number);
  row["AutoBGI"] = json::String(noBgi == 0 ? "ON" : "OFF");
  run.table.Insert(row);
  run.statusRow(number, 0, "");
  return true;
}

// A capability that cannot be read ends the command.
bool unmapView(VdRun &run, VirtualDisk &vd, uint8_t number) {
  const vdcp::UnmapSetting unmap = vdcp::readUnmap(*run.adapter, vd);
  run.lastStatus = unmap.status;
  if (unmap.endedAt == vdcp::UnmapSetting::kCapability) return false;
  if (unmap.endedAt != vdcp::UnmapSetting::kRead) {
    const vdcp::UnmapFailure failure =
        vdcp::unmapFailure(unmap, "Failed to get VD Unmap Configuration.");
    run.statusRow(number, failure.code, failure.text);
  } else {
    run.table.Insert(vdcp::unmapRow("VD", number, unmap));
    run.statusRow(number, 0, "");
  }
  return true;
}

// The drive's full report goes straight into the response.
bool reportView(VdRun &run, VirtualDisk &vd, uint8_t number) {
  run.lastStatus = vd.getVdDetldInfo(run.response);
  if (run.lastStatus != 0) {
    run.failureRow(number, vdcp::words()->getString(kMsgNoInfo));
    return true;
  }
  run.statusRow(number, 0, "");
  return true;
}

// An EPD volume has no summary row: passed over in all, refused when named.
bool summaryView(VdRun &run, VirtualDisk &vd, uint8_t number) {
  if (vd.isVolumeEPD()) {
    if (!run.all) {
      const int32_t message = run.vdFlag ? kMsgNotVd : run.epdFlag ? kMsgNotVd + 2 : kMsgNotVd + 3;
      run.statusRow(number, kStatusFailure, vdcp::words()->getString(message));
    }
    return true;
  }
  json::Object row;
  run.lastStatus = vd.getVdInfo(row);
  if (run.lastStatus != 0) {
    run.failureRow(number, byKind(kMsgNoInfo, run.vdFlag, run.epdFlag));
    return true;
  }
  if (!row.Empty()) {
    run.statusRow(number, 0, "");
    run.table.Insert(row);
    run.legendVd = &vd;
    run.tableFilled = true;
  }
  return true;
}

// The views in the order they are chosen: the first whose keyword the command carries (the
// summary takes every command). An operation view's table is an operation-status table.
struct View {
  uint16_t keys[5];  // the first 0 ends them; none: every command
  bool operation;
  bool (*show)(VdRun &, VirtualDisk &, uint8_t number);
};
const View kViews[] = {
    {{TOKEN_INIT, TOKEN_ERASE, TOKEN_CC, TOKEN_BGI, TOKEN_MIGRATE}, true, progressView},
    {{TOKEN_AUTOBGI}, true, autoBgiView},
    {{TOKEN_UNMAP}, true, unmapView},
    {{TOKEN_ALL}, false, reportView},
    {{}, false, summaryView},
};

const View &viewOf(const KeyValueList &options) {
  for (const View &view : kViews) {
    if (view.keys[0] == 0) return view;
    for (uint16_t key : view.keys) {
      if (key != 0 && has(options, key)) return view;
    }
  }
  return kViews[std::size(kViews) - 1];
}

// The prologue's first half: the manager, the drive count, the adapter and its terms. False
// when the command ends there (*ended: what it answers).
bool openController(VdRun &run, CpController *controller, uint8_t *count, int32_t *ended) {
  kit::Session session;
  if (!session.open(run.cp, controller, {"Memory allocation failed", nullptr})) {
    *ended = session.ended();
    return false;
  }
  run.manager = session.manager;
  *ended = kStatusSignedFailure;
  if (uint32_t s = run.manager->getVdCount(count)) {
    run.cp.handleOuput(-1, fwOr(vdcp::codeOf(s), "Failed to get information"));
    return false;
  }
  run.adapter = kit::adapterOf(run.manager);
  if (run.adapter == nullptr) {
    run.cp.handleOuput(-1, "Failed to Communicate with the Controller");
    return false;
  }
  if (run.adapter->getOem(&run.oem) != 0) run.oem = 0;
  appLog(AppLogLevel::EVERYTHING, "Entering ShowVdInfoCp::process oem=%d",
         static_cast<int>(run.oem));
  run.pointInTime = run.adapter->isPointInTimeProgressSupported();
  return true;
}

// The second half: the drives the command names and the sorted list. A refused list has
// printed its answer, and the command answers 0.
bool openList(VdRun &run, CpController *controller, CmdObject *command, uint8_t count,
              int32_t *ended) {
  *ended = 0;
  if (run.cp.validateVDorEPDList(controller, command, "Show", &run.vdFlag, &run.all) == -1) {
    return false;
  }
  const uint16_t key = run.vdFlag ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD;
  run.wanted = run.all ? count : static_cast<uint32_t>(run.options.getCount(key));
  if (run.manager->getVdList(&run.vds) != 0 || run.vds == nullptr) {
    run.cp.handleOuput(-1, vdcp::words()->getString(run.vdFlag ? kMsgNoCount : kMsgNoCount + 1));
    *ended = kStatusSignedFailure;
    return false;
  }
  run.manager->sortVdList(run.vds);
  appLog(AppLogLevel::EVERYTHING, "Entering ShowVdInfoCp::process sortVdList");
  // With all, the controller's count and the list agree in a sound snapshot; the list decides.
  if (run.all && run.wanted > run.vds->getCount()) run.wanted = run.vds->getCount();
  return true;
}

// The drive of turn i and its number; null when the turn shows none (a number the
// configuration does not hold, or a drive of the other kind, gets its row).
VirtualDisk *driveOf(VdRun &run, uint32_t i, uint8_t *number) {
  appLog(AppLogLevel::EVERYTHING, "Entering ShowVdInfoCp::process ldId=%d", static_cast<int>(i));
  if (!run.all) {
    const uint16_t key = run.vdFlag ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD;
    *number = static_cast<uint8_t>(intValue(run.options, key, i));
    if (!run.manager->isTargetIdUsed(*number, 0)) {
      run.statusRow(*number, kStatusFailure, byKind(kMsgInvalidNumber, run.vdFlag, run.epdFlag));
      return nullptr;
    }
  } else {
    VirtualDisk *listed = run.vds->get(static_cast<uint16_t>(i));
    if (listed == nullptr) return nullptr;
    *number = static_cast<uint8_t>(vdNumber(listed));
  }
  VirtualDisk *vd = vdcp::findVd(run.vds, *number);
  if (vd == nullptr) return nullptr;
  if (run.cp.validateIsVDorEPD(vd, run.vdFlag, "", run.all, *number, run.epdFlag) == -1) {
    if (!run.all) run.failed = true;
    return nullptr;
  }
  return vd;
}

// The view's table under its title, and the legend that goes with it.
void writeTables(VdRun &run, const View &view) {
  if (!run.table.Empty() && view.operation) {
    run.response[run.vdFlag    ? "VD Operation Status"
                 : run.epdFlag ? "EPD Operation Status"
                               : "JBOD Operation Status"] = run.table;
  } else if (!run.table.Empty()) {
    run.response["Virtual Drives"] = run.table;
    const char *legend = nullptr;
    if (run.tableFilled && run.legendVd != nullptr &&
        run.legendVd->getLegend(&legend, run.oem) == 0 && legend != nullptr) {
      run.response["Legacy Message"] = json::String(legend);
    }
  }
  if (!run.tableFilled && altTerminology != 0 && getOutputMode() == 2) {
    run.response["Legacy Message"] = json::String(VWCliRootCp::getLegend());
  }
}

}  // namespace

int32_t ShowVdInfoCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ShowVdInfoCp::process");
  vdTableFilled = false;
  if (command == nullptr) return handleOuput(-1, "Memory allocation failed");
  KeyValueList options(*command);
  const bool epdFlag = !has(options, TOKEN_OBJ_JBOD);
  VdRun run{{options, *detailedStatus, *responseData, epdFlag, has(options, TOKEN_ALL)}, *this, vdTableFilled};
  uint8_t count = 0;
  int32_t ended = 0;
  if (!openController(run, controller, &count, &ended) ||
      !openList(run, controller, command, count, &ended)) {
    return ended;
  }
  const View &view = viewOf(options);
  for (uint32_t i = 0; i < run.wanted; ++i) {
    uint8_t number = 0;
    VirtualDisk *vd = driveOf(run, i, &number);
    if (vd == nullptr) continue;
    appLog(AppLogLevel::EVERYTHING,
           "Entering ShowVdInfoCp::process processing the respective action on VD");
    if (!view.show(run, *vd, number)) return static_cast<int32_t>(run.lastStatus);
  }
  if (!run.report) writeTables(run, view);
  handleOuput(run.failed ? 1 : 0, "");
  // A printed failure never ends in success, whatever the last read answered.
  const int32_t last = static_cast<int32_t>(run.lastStatus);
  return run.failed ? failureResult(last) : last;
}
