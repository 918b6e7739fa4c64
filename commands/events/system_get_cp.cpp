/*
 * Walks the system's SCSI ports and copies the driver's RTT log behind those that answer into
 * files. process clears the status and starts the walk; dumpAllPorts opens a port and lends its
 * handle to dumpPort, which probes the driver and passes the log to getDriverRTTDump. That method
 * reads, stops, copies and resumes the log in a fixed order and adds a row to the detailed status
 * when a step fails. A port's failure does not end the walk: it is kept in status, from which
 * process forms the command's result.
 */
#include "commands/events/system_get_cp.h"

#include <cstdio>
#include <memory>
#include <new>

#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/events/rtt_dump.h"
#include "commands/kit/processor_kit.h"
#include "data/controller/driver_rtt_log.h"
#include "core/app_log.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "platform/device.h"
#include "wire/vki/fw_status.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SystemGetCp);

namespace {

}  // namespace

SystemGetCp::SystemGetCp(uint16_t) {}

SystemGetCp::~SystemGetCp() {}

// A failure of -1, such as a file that could not be written, has no firmware description, so its
// row carries an empty message.
void SystemGetCp::buildResultRow(int32_t failure, json::Object &row) const {
  std::string message;
  if (failure == kFwCommandInvalid) {
    message = "RTTdump Feature not supported";
  } else if (failure != -1) {
    message = getfwerrordescription(failure);
    if (message.empty()) message = "get RTTdump failed";
  }
  kit::ResultRow(row, kit::ResultRow::Continued{})
      .number("Ctrl ID", static_cast<int32_t>(dumpedCount))
      .number("ErrCode", failure)
      .text("Status", kit::kFailure)
      .errMsg(message);
}

int32_t SystemGetCp::process(CpController *, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SystemGetCp::process");
  status = 0;
  if (command == nullptr || KeyValueList(*command).countKey(TOKEN_RTTDUMP) == 0) return status;
  dumpAllPorts();
  return handleOuput(status, status != 0 ? "Getting rttdump at least from one controller is failed"
                                         : std::string());
}

void SystemGetCp::dumpAllPorts() {
  dumpedCount = 0;
  fileNumber = 0;
  for (int n = 0; n < WindowsCtrlId::kPortCount; ++n) {
    char path[platform::kDevicePathRoom];
    platform::portPath(static_cast<uint32_t>(n), path);
    // Shared for reading and writing: the transport and other programs use the port too.
    platform::DeviceHandle handle = platform::openDevice(path, platform::kShareReadWrite);
    if (handle == platform::kInvalidDevice) {
      // A port that is there but cannot be reached is a dump not taken.
      if (!platform::isNoSuchDevice(platform::lastSystemError())) status = -1;
      continue;
    }
    const int32_t result = dumpPort(path, handle);
    // The handle is owned here and only borrowed by dumpPort, so it is closed once, after the
    // objects that used it are gone.
    platform::closeDevice(handle);
    if (result == 0) ++dumpedCount;
  }
}

int32_t SystemGetCp::dumpPort(const std::string &path, void *handle) {
  std::unique_ptr<WindowsCtrlId> id(new (std::nothrow) WindowsCtrlId(0, 0, 0, 0, path, CTRL_ID_DRIVER));
  if (id == nullptr) return kStatusSignedFailure;
  // The requests go through the handle opened for the port, not a second one.
  id->borrowPortHandle(handle);
  DriverRttLog log(id.get());
  uint32_t location = 0;
  const int32_t probe = log.probe(&location);
  // A port whose driver does not answer is passed over: no row is added and status stays as it
  // was, so other adapters do not fail the command.
  if (probe != 0) return probe;
  const int32_t result = getDriverRTTDump(log);
  if (result != 0) status = -1;
  return result;
}

int32_t SystemGetCp::getDriverRTTDump(DriverRttLog &log) {
  appLog(AppLogLevel::INFO, "Entering SystemGetCp::getDriverRTTDump");
  auto fail = [this](int32_t failure) {
    json::Object row;
    buildResultRow(failure, row);
    detailedStatus->Insert(json::UnknownElement(row));
    return failure;
  };
  RttDump dump(log);
  // Taken once, so that the stamp and the file name carry the same time.
  platform::LocalTime now = {};
  platform::localTimeNow(&now);

  int32_t result = dump.readHeader();
  if (result != 0) return fail(result);
  dump.stamp(now);
  result = dump.readParams();
  if (result != 0) return fail(result);
  result = dump.stopLogging();
  if (result != 0) return fail(result);
  // A file once created keeps its number, whatever becomes of this port's dump.
  const RttDump::FileResult file = dump.createFile(dump.fileName(fileNumber, now));
  if (dump.fileCreated()) ++fileNumber;
  if (file != RttDump::FileResult::Written) return fail(-1);
  std::string message;
  result = dump.copyChunks(&message);
  // The copy counts only once the file is committed; a failed commit goes the same way as a failed
  // chunk.
  if (result == 0 && !dump.commitFile()) {
    result = kStatusSignedFailure;
    message = "File write failed.";
  }
  if (result != 0) {
    appLog(AppLogLevel::WARNING, "SystemGetCp::getDriverRTTDump %s", message.c_str());
    return fail(result);
  }
  result = dump.resumeLogging();
  // The file is already committed at this point and stays, yet the port reports a failure and is
  // not counted in dumpedCount.
  if (result != 0) fail(result);
  return result;
}
