#include "commands/vd/show_epd_info_cp.h"

#include <cstdio>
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

}  // namespace

int32_t ShowEpdInfoCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ShowEpdInfoCp::process");
  kit::Session session;
  if (!session.open(*this, controller,
                    {"Failed to get Raid Manager instance.", "Failed communicating with adapter."})) {
    return session.ended();
  }
  RaidManager *manager = session.manager;
  Adapter *adapter = session.adapter;
  if (command == nullptr) {
    handleOuput(-1, "Dynamic Cast failed.");
    return kStatusSignedFailure;
  }
  KeyValueList options(*command);
  const bool epdFlag = !has(options, TOKEN_OBJ_JBOD);
  const bool report = has(options, TOKEN_ALL);
  const char *kind = epdFlag ? vdcp::words()->strEpdObj : vdcp::words()->strJbodObj;

  uint8_t count = 0;
  if (uint32_t s = manager->getVdCount(&count)) {
    handleOuput(vdcp::codeOf(s), fwOr(vdcp::codeOf(s), "Show Operation failed"));
    return kStatusSignedFailure;
  }
  bool vdFlag = true;
  bool all = true;
  if (validateVDorEPDList(controller, command, "Show", &vdFlag, &all) == -1) return kStatusSignedFailure;
  uint32_t wanted = static_cast<uint32_t>(options.getCount(TOKEN_OBJ_EPD));
  appLog(AppLogLevel::EVERYTHING, "ShowEpdInfoCp::process userldCount=%d allLDorEPD=%d",
         static_cast<int>(wanted), all);
  if (all) wanted = count;

  char message[160];
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager->getVdList(&vds) != 0 || vds == nullptr) {
    std::snprintf(message, sizeof message, "Show %s Operation failed", kind);
    handleOuput(-1, message);
    return kStatusSignedFailure;
  }
  manager->sortVdList(vds);

  bool failed = false;
  std::string description;
  json::Array table;
  VirtualDisk *lastFound = nullptr;
  auto resultRow = [&](uint8_t number, const char *operation, uint32_t code, const std::string &text) {
    json::Object row;
    crtDtldStatusForLdOp(number, operation, code, text, row, vdFlag, epdFlag);
    detailedStatus->Insert(row);
    if (code != 0) failed = true;
  };

  // With all, the controller's count and the list agree in a sound snapshot; the list decides.
  if (all && wanted > vds->getCount()) wanted = vds->getCount();
  for (uint32_t i = 0; i < wanted; ++i) {
    uint8_t number = 0;
    if (!all) {
      number = static_cast<uint8_t>(intValue(options, TOKEN_OBJ_EPD, i));
      if (!manager->isTargetIdUsed(number, 0)) {
        std::snprintf(message, sizeof message, "Invalid %s number", kind);
        resultRow(number, "", kStatusFailure, message);
        continue;
      }
    } else {
      if (vds->get(static_cast<uint16_t>(i)) == nullptr) continue;
      number = static_cast<uint8_t>(vdNumber(vds->get(static_cast<uint16_t>(i))));
    }
    appLog(AppLogLevel::EVERYTHING, "ShowEpdInfoCp::process processing ldnumber=%d", number);
    VirtualDisk *vd = vdcp::findVd(vds, number);
    // A number the configuration holds but the snapshot does not: the snapshot is not sound.
    if (vd == nullptr) return kStatusSignedFailure;
    lastFound = vd;
    if (validateIsVDorEPD(vd, vdFlag, "", all, number, epdFlag) == -1) {
      if (!all) failed = true;
      continue;
    }
    if (report) {
      if (uint32_t s = vd->getJbodDetldInfo(*responseData)) {
        resultRow(number, "show", s, fwOr(vdcp::codeOf(s), "Failed to get Jbod information"));
      }
      continue;
    }
    if (has(options, TOKEN_UNMAP)) {
      uint8_t supported = 0;
      if (uint32_t s = adapter->isUnmapVDSupported(&supported)) return vdcp::codeOf(s);
      if (!supported) {
        resultRow(number, "Show", kStatusFailure, "SCSI Unmap not supported.");
        continue;
      }
      uint8_t controllerUnmap = 0;
      if (uint32_t s = adapter->getScsiUnmap(&controllerUnmap)) {
        resultRow(number, "Show", s, fwOr(vdcp::codeOf(s), "Failed to get controller Unmap Configuration."));
        continue;
      }
      uint8_t driveUnmap = 0;
      if (uint32_t s = vd->getScsiUnmapConfig(&driveUnmap)) {
        resultRow(number, "Show", s, fwOr(vdcp::codeOf(s), "Failed to get SCSI Unmap Information."));
        continue;
      }
      json::Object row;
      row["JBOD"] = json::Long(number);
      row["Unmap Enabled"] =
          json::String(controllerUnmap == 0 ? "N/A" : driveUnmap != 0 ? "Yes" : "No");
      table.Insert(row);
      resultRow(number, "Show", 0, "");
      continue;
    }
    json::Object row;
    const uint32_t s = vd->getVdEPDInfo(row);
    appLog(AppLogLevel::EVERYTHING, "ShowEpdInfoCp::process getting EPD info data ret=%d",
           static_cast<int>(s));
    if (s != 0) {
      description = fwOr(vdcp::codeOf(s), epdFlag ? "Failed to get EPD information"
                                                  : "Failed to get JBOD information");
      resultRow(number, "show", s, description);
      continue;
    }
    resultRow(number, "Show", 0, "");
    table.Insert(row);
  }

  if (!report && !table.Empty()) {
    if (!has(options, TOKEN_UNMAP)) {
      (*responseData)[epdFlag ? "Emulated Physical Drives" : "JBOD List"] = table;
      const char *legend = nullptr;
      if (lastFound != nullptr && lastFound->getEPDLegend(&legend, epdFlag) == 0 && legend != nullptr) {
        (*responseData)["Legacy Message"] = json::String(legend);
      }
    } else {
      (*responseData)[epdFlag ? "EPD Operation Status" : "JBOD Operation Status"] = table;
    }
  }
  handleOuput(failed ? 1 : 0, description);
  // A printed failure never ends in success.
  return failed ? failureResult(0) : 0;
}
