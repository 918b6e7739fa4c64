// The driver's RTT log of the controller a snapdump was downloaded from.
#include "commands/events/rtt_dump.h"
#include "commands/events/snapdump_cp.h"
#include "core/app_log.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"

namespace {

const char kOperation[] = "Get RTTdump";

}  // namespace

// Runs in a fixed order: read the parameters, stop logging, read the header, create and fill the
// file, commit it, resume logging. Each exit adds one row, and process turns a nonzero status into
// -1.
int32_t SnapdumpCp::getDriverRTTDump(CpController *controller) {
  appLog(AppLogLevel::INFO, "Entering SnapdumpCp::getDriverRTTDump");
  DriverRttLog log(controller != nullptr ? controller->getController() : nullptr);
  RttDump dump(log);
  // Taken once, so the stamp and the file name carry the same time.
  platform::LocalTime now = {};
  platform::localTimeNow(&now);

  int32_t status = dump.readParams();
  appLog(AppLogLevel::EVERYTHING, "SnapdumpCp::getDriverRTTDump params read status=%d",
         static_cast<int>(status));
  // Nothing has been stopped yet, so this exit has no logging to restore.
  if (status != 0) {
    addRow(status, kOperation, "RTTdump Feature not supported");
    return status;
  }
  status = dump.stopLogging();
  if (status != 0) {
    addRow(status, kOperation, "RTT Log params write error");
    return status;
  }
  // From here on every way out turns the driver's logging on again (the dump's destructor
  // does it on the failures).
  status = dump.readHeader();
  if (status != 0) {
    addRow(status, kOperation, "RTT Log read error");
    return status;
  }
  dump.stamp(now);
  switch (dump.createFile(dump.fileName(ctrlNum_, now))) {
    case RttDump::FileResult::NotCreated:
      addRow(-1, kOperation, "Unable to create temporary file");
      return kStatusSignedFailure;
    case RttDump::FileResult::WriteFailed:
      addRow(-1, kOperation, "File write failed.");
      return kStatusSignedFailure;
    case RttDump::FileResult::Written:
      break;
  }
  std::string message;
  status = dump.copyChunks(&message);
  // The commit is tried only after every chunk was copied, so a partial log is not committed.
  if (status == 0 && !dump.commitFile()) {
    status = kStatusSignedFailure;
    message = "File write failed.";
  }
  if (status != 0) {
    addRow(status, kOperation, message);
    return status;
  }
  // Called here rather than left to the destructor so that its status can be reported. The file is
  // already committed, so a failure shows in the row although the log was copied.
  status = dump.resumeLogging();
  appLog(AppLogLevel::EVERYTHING, "SnapdumpCp::getDriverRTTDump params write status=%d",
         static_cast<int>(status));
  addRow(status, kOperation, status != 0 ? "RTT Log params write error" : "");
  return status;
}
