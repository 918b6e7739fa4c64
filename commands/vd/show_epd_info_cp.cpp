#include "commands/vd/show_epd_info_cp.h"

#include <cstdio>
#include <iterator>
#include <new>
#include <string>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "commands/vd/vd_cp_common.h"
#include "core/app_log.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ShowEpdInfoCp);

using vdcp::fwOr;
using vdcp::has;
using vdcp::intValue;

namespace {

// One run of the command, with what the views of this processor add: the object word, the
// drive last found (its legend ends the table), the description and what a view that ends
// the command answers.
struct EpdRun : vdcp::ShowRun {
  ShowEpdInfoCp &cp;
  const char *kind;  // "EPD" or "JBOD"
  VirtualDisk *lastFound = nullptr;
  std::string description = {};
  int32_t ended = 0;

  void resultRow(uint8_t number, const char *operation, uint32_t code, const std::string &text) {
    json::Object row;
    cp.crtDtldStatusForLdOp(number, operation, code, text, row, vdFlag, epdFlag);
    details.Insert(row);
    if (code != 0) failed = true;
  }
};

// The views: each shows one drive, and answers false when the command ends at once (with
// ended).
bool reportView(EpdRun &run, VirtualDisk &vd, uint8_t number) {
  if (uint32_t s = vd.getJbodDetldInfo(run.response)) {
    run.resultRow(number, "show", s, fwOr(vdcp::codeOf(s), "Failed to get Jbod information"));
  }
  return true;
}

// A capability that cannot be read ends the command with its status. The row's id member is
// "JBOD" for both kinds.
bool unmapView(EpdRun &run, VirtualDisk &vd, uint8_t number) {
  const vdcp::UnmapSetting unmap = vdcp::readUnmap(*run.adapter, vd);
  if (unmap.endedAt == vdcp::UnmapSetting::kCapability) {
    run.ended = vdcp::codeOf(unmap.status);
    return false;
  }
  if (unmap.endedAt != vdcp::UnmapSetting::kRead) {
    const vdcp::UnmapFailure failure =
        vdcp::unmapFailure(unmap, "Failed to set SCSI Unmap Information.");
    run.resultRow(number, "Show", failure.code, failure.text);
  } else {
    run.table.Insert(vdcp::unmapRow("JBOD", number, unmap));
    run.resultRow(number, "Show", 0, "");
  }
  return true;
}

// A failed read's text stays the command's description unless a later failure replaces it.
bool tableView(EpdRun &run, VirtualDisk &vd, uint8_t number) {
  json::Object row;
  const uint32_t s = vd.getVdEPDInfo(row);
  appLog(AppLogLevel::EVERYTHING, "ShowEpdInfoCp::process getting EPD info data ret=%d",
         static_cast<int>(s));
  if (s != 0) {
    run.description = fwOr(vdcp::codeOf(s), run.epdFlag ? "Failed to get EPD information"
                                                         : "Failed to get JBOD information");
    run.resultRow(number, "show", s, run.description);
    return true;
  }
  run.resultRow(number, "Show", 0, "");
  run.table.Insert(row);
  return true;
}

// The views in the order they are chosen: the first whose keyword the command carries (the
// drive table takes every command).
struct View {
  uint16_t key;  // 0: every command
  bool (*show)(EpdRun &, VirtualDisk &, uint8_t number);
};
const View kViews[] = {{TOKEN_ALL, reportView}, {TOKEN_UNMAP, unmapView}, {0, tableView}};

const View &viewOf(const KeyValueList &options) {
  for (const View &view : kViews) {
    if (view.key == 0 || has(options, view.key)) return view;
  }
  return kViews[std::size(kViews) - 1];
}

// The prologue after the session: the drive count, the drives the command names and the
// sorted list. False when the command ends there, having printed its answer.
bool openList(EpdRun &run, CpController *controller, CmdObject *command) {
  uint8_t count = 0;
  if (uint32_t s = run.manager->getVdCount(&count)) {
    run.cp.handleOuput(vdcp::codeOf(s), fwOr(vdcp::codeOf(s), "Show Operation failed"));
    return false;
  }
  if (run.cp.validateVDorEPDList(controller, command, "Show", &run.vdFlag, &run.all) == -1) {
    return false;
  }
  run.wanted = static_cast<uint32_t>(run.options.getCount(TOKEN_OBJ_EPD));
  appLog(AppLogLevel::EVERYTHING, "ShowEpdInfoCp::process userldCount=%d allLDorEPD=%d",
         static_cast<int>(run.wanted), run.all);
  if (run.all) run.wanted = count;
  if (run.manager->getVdList(&run.vds) != 0 || run.vds == nullptr) {
    char message[160];
    std::snprintf(message, sizeof message, "Show %s Operation failed", run.kind);
    run.cp.handleOuput(-1, message);
    return false;
  }
  run.manager->sortVdList(run.vds);
  // With all, the controller's count and the list agree in a sound snapshot; the list decides.
  if (run.all && run.wanted > run.vds->getCount()) run.wanted = run.vds->getCount();
  return true;
}

// What turn i does: show its drive, pass (a refused number has its row), or end the command
// (a number the configuration holds but the snapshot does not: the snapshot is not sound).
enum class Turn : uint8_t { kShow, kPass, kEnd };

Turn turnOf(EpdRun &run, uint32_t i, uint8_t *number, VirtualDisk **vd) {
  if (!run.all) {
    *number = static_cast<uint8_t>(intValue(run.options, TOKEN_OBJ_EPD, i));
    if (!run.manager->isTargetIdUsed(*number, 0)) {
      char message[160];
      std::snprintf(message, sizeof message, "Invalid %s number", run.kind);
      run.resultRow(*number, "", kStatusFailure, message);
      return Turn::kPass;
    }
  } else {
    VirtualDisk *listed = run.vds->get(static_cast<uint16_t>(i));
    if (listed == nullptr) return Turn::kPass;
    *number = static_cast<uint8_t>(vdNumber(listed));
  }
  appLog(AppLogLevel::EVERYTHING, "ShowEpdInfoCp::process processing ldnumber=%d", *number);
  *vd = vdcp::findVd(run.vds, *number);
  if (*vd == nullptr) return Turn::kEnd;
  run.lastFound = *vd;
  if (run.cp.validateIsVDorEPD(*vd, run.vdFlag, "", run.all, *number, run.epdFlag) == -1) {
    if (!run.all) run.failed = true;
    return Turn::kPass;
  }
  return Turn::kShow;
}

// The drive table under its title: the list with the legend of the last drive found, or the
// unmap settings.
void writeTable(EpdRun &run) {
  if (run.report || run.table.Empty()) return;
  if (has(run.options, TOKEN_UNMAP)) {
    run.response[run.epdFlag ? "EPD Operation Status" : "JBOD Operation Status"] = run.table;
    return;
  }
  run.response[run.epdFlag ? "Emulated Physical Drives" : "JBOD List"] = run.table;
  const char *legend = nullptr;
  if (run.lastFound != nullptr && run.lastFound->getEPDLegend(&legend, run.epdFlag) == 0 &&
      legend != nullptr) {
    run.response["Legacy Message"] = json::String(legend);
  }
}

}  // namespace

int32_t ShowEpdInfoCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ShowEpdInfoCp::process");
  kit::Session session;
  if (!session.open(*this, controller,
                    {"Failed to get Raid Manager instance.", "Failed communicating with adapter."})) {
    return session.ended();
  }
  if (command == nullptr) {
    handleOuput(-1, "Dynamic Cast failed.");
    return kStatusSignedFailure;
  }
  KeyValueList options(*command);
  const bool epdFlag = !has(options, TOKEN_OBJ_JBOD);
  EpdRun run{{options, *detailedStatus, *responseData, epdFlag, has(options, TOKEN_ALL)},
             *this,
             epdFlag ? vdcp::words()->strEpdObj : vdcp::words()->strJbodObj};
  run.manager = session.manager;
  run.adapter = session.adapter;
  if (!openList(run, controller, command)) return kStatusSignedFailure;
  const View &view = viewOf(options);
  for (uint32_t i = 0; i < run.wanted; ++i) {
    uint8_t number = 0;
    VirtualDisk *vd = nullptr;
    const Turn turn = turnOf(run, i, &number, &vd);
    if (turn == Turn::kEnd) return kStatusSignedFailure;
    if (turn == Turn::kShow && !view.show(run, *vd, number)) return run.ended;
  }
  writeTable(run);
  handleOuput(run.failed ? 1 : 0, run.description);
  // A printed failure never ends in success.
  return run.failed ? failureResult(0) : 0;
}
