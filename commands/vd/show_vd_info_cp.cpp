#include "commands/vd/show_vd_info_cp.h"

#include <cmath>
#include <cstdio>
#include <cstring>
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

int32_t ShowVdInfoCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ShowVdInfoCp::process");
  vdTableFilled = false;
  bool failed = false;
  uint32_t lastStatus = 0;
  if (command == nullptr) return handleOuput(-1, "Memory allocation failed");
  KeyValueList options(*command);
  const bool epdFlag = !has(options, TOKEN_OBJ_JBOD);
  const bool report = has(options, TOKEN_ALL);

  kit::Session session;
  if (!session.open(*this, controller,
                    {"Memory allocation failed", nullptr})) {
    return session.ended();
  }
  RaidManager *manager = session.manager;
  uint8_t count = 0;
  if (uint32_t s = manager->getVdCount(&count)) {
    handleOuput(-1, fwOr(vdcp::codeOf(s), "Failed to get information"));
    return kStatusSignedFailure;
  }
  Adapter *adapter = kit::adapterOf(manager);
  if (adapter == nullptr) {
    handleOuput(-1, "Failed to Communicate with the Controller");
    return kStatusSignedFailure;
  }
  uint32_t oem = 0;
  if (adapter->getOem(&oem) != 0) oem = 0;
  appLog(AppLogLevel::EVERYTHING, "Entering ShowVdInfoCp::process oem=%d", static_cast<int>(oem));
  const bool pointInTime = adapter->isPointInTimeProgressSupported();

  bool vdFlag = false;
  bool all = false;
  if (validateVDorEPDList(controller, command, "Show", &vdFlag, &all) == -1) return 0;
  uint32_t wanted = static_cast<uint32_t>(options.getCount(vdFlag ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD));
  if (all) wanted = count;

  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager->getVdList(&vds) != 0 || vds == nullptr) {
    handleOuput(-1, vdcp::words()->getString(vdFlag ? kMsgNoCount : kMsgNoCount + 1));
    return kStatusSignedFailure;
  }
  manager->sortVdList(vds);
  appLog(AppLogLevel::EVERYTHING, "Entering ShowVdInfoCp::process sortVdList");

  const bool progressView = has(options, TOKEN_INIT) || has(options, TOKEN_ERASE) ||
                            has(options, TOKEN_CC) || has(options, TOKEN_BGI) ||
                            has(options, TOKEN_MIGRATE);
  const bool operationView =
      progressView || has(options, TOKEN_AUTOBGI) || has(options, TOKEN_UNMAP);
  json::Array table;
  VirtualDisk *legendVd = nullptr;

  auto statusRow = [&](uint8_t number, uint32_t code, const std::string &message) {
    json::Object row;
    fillStatusRow(number, code, message, row, vdFlag, epdFlag);
    detailedStatus->Insert(row);
    if (code != 0) failed = true;
  };

  // With all, the controller's count and the list agree in a sound snapshot; the list decides.
  if (all && wanted > vds->getCount()) wanted = vds->getCount();
  for (uint32_t i = 0; i < wanted; ++i) {
    appLog(AppLogLevel::EVERYTHING, "Entering ShowVdInfoCp::process ldId=%d", static_cast<int>(i));
    uint8_t number = 0;
    if (!all) {
      number = static_cast<uint8_t>(intValue(options, vdFlag ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD, i));
      if (!manager->isTargetIdUsed(number, 0)) {
        statusRow(number, kStatusFailure, byKind(kMsgInvalidNumber, vdFlag, epdFlag));
        continue;
      }
    } else {
      if (vds->get(static_cast<uint16_t>(i)) == nullptr) continue;
      number = static_cast<uint8_t>(vdNumber(vds->get(static_cast<uint16_t>(i))));
    }
    VirtualDisk *vd = vdcp::findVd(vds, number);
    if (vd == nullptr) continue;
    if (validateIsVDorEPD(vd, vdFlag, "", all, number, epdFlag) == -1) {
      if (!all) failed = true;
      continue;
    }
    appLog(AppLogLevel::EVERYTHING,
           "Entering ShowVdInfoCp::process processing the respective action on VD");
    if (progressView) {
      VX_LD_PROGRESS progress = {};
      lastStatus = vd->getProgress(&progress);
      if (lastStatus != 0) {
        statusRow(number, lastStatus, fwOr(vdcp::codeOf(lastStatus), "Could not get the progress"));
        continue;
      }
      const uint8_t op = has(options, TOKEN_INIT)  ? kOpInit
                         : has(options, TOKEN_CC)  ? kOpCc
                         : has(options, TOKEN_BGI) ? kOpBgi
                         : has(options, TOKEN_MIGRATE) ? kOpMigrate
                                                       : kOpErase;
      json::Object row;
      showVdOpProgress(number, progress, op, row, pointInTime, vdFlag, epdFlag);
      table.Insert(row);
      statusRow(number, 0, "");
    } else if (has(options, TOKEN_AUTOBGI)) {
      uint8_t noBgi = 0;
      lastStatus = vd->getNoBgi(&noBgi);
      if (lastStatus != 0) {
        statusRow(number, lastStatus,
                  fwOr(vdcp::codeOf(lastStatus), "Failed to get AutoBGI Information"));
        continue;
      }
      json::Object row;
      row["VD"] = json::Long(number);
      row["AutoBGI"] = json::String(noBgi == 0 ? "ON" : "OFF");
      table.Insert(row);
      statusRow(number, 0, "");
    } else if (has(options, TOKEN_UNMAP)) {
      uint8_t supported = 0;
      lastStatus = adapter->isUnmapVDSupported(&supported);
      if (lastStatus != 0) return static_cast<int32_t>(lastStatus);
      if (!supported) {
        statusRow(number, kStatusFailure, "SCSI Unmap not supported.");
        continue;
      }
      uint8_t controllerUnmap = 0;
      lastStatus = adapter->getScsiUnmap(&controllerUnmap);
      if (lastStatus != 0) {
        statusRow(number, lastStatus,
                  fwOr(vdcp::codeOf(lastStatus), "Failed to get controller Unmap Configuration."));
        continue;
      }
      uint8_t driveUnmap = 0;
      lastStatus = vd->getScsiUnmapConfig(&driveUnmap);
      if (lastStatus != 0) {
        statusRow(number, lastStatus,
                  fwOr(vdcp::codeOf(lastStatus), "Failed to get VD Unmap Configuration."));
        continue;
      }
      json::Object row;
      row["VD"] = json::Long(number);
      row["Unmap Enabled"] =
          json::String(controllerUnmap == 0 ? "N/A" : driveUnmap != 0 ? "Yes" : "No");
      table.Insert(row);
      statusRow(number, 0, "");
    } else if (report) {
      lastStatus = vd->getVdDetldInfo(*responseData);
      if (lastStatus != 0) {
        statusRow(number, lastStatus,
                  fwOr(vdcp::codeOf(lastStatus), vdcp::words()->getString(kMsgNoInfo)));
        continue;
      }
      statusRow(number, 0, "");
    } else if (vd->isVolumeEPD()) {
      if (!all) statusRow(number, kStatusFailure, vdcp::words()->getString(vdFlag ? kMsgNotVd : epdFlag ? kMsgNotVd + 2 : kMsgNotVd + 3));
    } else {
      json::Object row;
      lastStatus = vd->getVdInfo(row);
      if (lastStatus != 0) {
        statusRow(number, lastStatus, fwOr(vdcp::codeOf(lastStatus), byKind(kMsgNoInfo, vdFlag, epdFlag)));
        continue;
      }
      if (!row.Empty()) {
        statusRow(number, 0, "");
        table.Insert(row);
        legendVd = vd;
        vdTableFilled = true;
      }
    }
  }

  if (!report) {
    const bool empty = table.Empty();
    if (operationView && !empty) {
      (*responseData)[vdFlag ? "VD Operation Status"
                             : epdFlag ? "EPD Operation Status" : "JBOD Operation Status"] = table;
    } else if (!operationView && !empty) {
      (*responseData)["Virtual Drives"] = table;
      if (vdTableFilled && legendVd != nullptr) {
        const char *legend = nullptr;
        if (legendVd->getLegend(&legend, oem) == 0 && legend != nullptr) {
          (*responseData)["Legacy Message"] = json::String(legend);
        }
      }
    }
    if (!vdTableFilled && altTerminology != 0 && getOutputMode() == 2) {
      (*responseData)["Legacy Message"] = json::String(getLegend());
    }
  }
  handleOuput(failed ? 1 : 0, "");
  // A printed failure never ends in success, whatever the last read answered.
  return failed ? failureResult(static_cast<int32_t>(lastStatus)) : static_cast<int32_t>(lastStatus);
}
