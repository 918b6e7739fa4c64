// The drive forms of the download: one drive after the other (modes 5 and 7, and the staged
// modes E and F), and the parallel update of all the drives named.
#include "commands/firmware/drv_enc_fw_dwnld_cp.h"

#include <string>

#include "core/output_mode.h"
#include "core/system.h"
#include "model/adapter.h"
#include "model/physical_device.h"

namespace {

const char kStarting[] = "Starting microcode update .....please wait...\n";
const char kFlashing[] = "Flashing PD image .....please wait...\n";
const char kNotAllowed[] = "MicroCode Update Operation not allowed. Retrying...\n";

}  // namespace

// --- What every drive is asked ---------------------------------------------------------------

bool DrvOrEncFWDwnldCp::waitUntilAllowed(PhysicalDevice *drive) {
  for (uint32_t answer = 0; answer < kNotAllowedAnswers; ++answer) {
    uint8_t notAllowed = 0;
    if (drive->isPdFwDownloadNotAllowed(&notAllowed) != 0) notAllowed = 0;
    if (notAllowed == 0) return true;
    printConsoleNote(kNotAllowed);
    System::getInstance()->sleep(kRetrySeconds);
  }
  return false;
}

// Whether the drive takes part: it allows the download (asked up to ten times), tells its
// device id (and its interface, when asked) and the id fits the pass-through target. Else its
// row, "not allowed" with the status given.
bool DrvOrEncFWDwnldCp::admit(PhysicalDevice *drive, int32_t notAllowed, bool askInterface,
                              Target *t, int32_t *result) {
  if (!waitUntilAllowed(drive)) {
    return failTarget(t->path, "Operation not allowed.", notAllowed, result);
  }
  int32_t status = static_cast<int32_t>(drive->getDeviceId(&t->deviceId));
  if (status != 0) return failTarget(t->path, "Failed to get device ID.", status, result);
  if (askInterface) {
    status = static_cast<int32_t>(drive->getDeviceInterface(&t->interfaceCode));
    if (status != 0) return failTarget(t->path, "Failed to get device type.", status, result);
  }
  if (t->deviceId > kMaxTarget) {
    return failTarget(t->path, "The device ID does not fit the pass-through target.", -1, result);
  }
  return true;
}

// --- One drive after the other -------------------------------------------------------------

int32_t DrvOrEncFWDwnldCp::oneByOne(CpController *controller,
                                    ArrayList<PhysicalDevice *> *drives, const Request &r) {
  int32_t result = result_;
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    downloadToDrive(controller, drives->get(i), r, &result);
  }
  return result;
}

void DrvOrEncFWDwnldCp::downloadToDrive(CpController *controller, PhysicalDevice *drive,
                                        const Request &r, int32_t *result) {
  Target t;
  t.path = drivePath(drive);
  printConsoleNote(kStarting);
  if (!admit(drive, -1, true, &t, result)) return;
  uint8_t mode = r.mode;
  const int32_t size = r.mode == kModeF ? 0 : fileSize(r.path);
  if (r.mode != kModeF) {
    // Without a mode asked for, an image mode 7 cannot carry goes the fall-back's way at once.
    const uint32_t bytes = static_cast<uint32_t>(size);
    if (size > 0 && mode == 7 && r.defaultMode &&
        imageFitProblem(bytes, 7, t.sata(), r.forceActivate) != nullptr &&
        imageFitProblem(bytes, 5, t.sata(), false) == nullptr) {
      mode = 5;
    }
    // An empty image (or a file that tells no size, as /proc files do) is no microcode:
    // refused before the device is prepared.
    const char *problem = imageRefusal(size, mode, t.sata(), r.forceActivate);
    if (problem != nullptr) {
      failTarget(t.path, problem, -1, result);
      return;
    }
  }
  if (mode == kModeE || mode == kModeF) {
    if (staged(controller, t, r, result) == 0) row(t.path, "-", 0);
    return;
  }
  flashDrive(controller, t, mode, size, r, result);
}

// Modes 5 and 7: prepared, checked, sent; a mode 7 of the default falls back to mode 5.
void DrvOrEncFWDwnldCp::flashDrive(CpController *controller, const Target &t, uint8_t mode,
                                   int32_t size, const Request &r, int32_t *result) {
  if (!prepareAndCheck(controller, t, mode, r, "Adapter not yet ready for download.", result)) {
    return;
  }
  printConsoleNote(kFlashing);
  std::string message;
  int32_t downloaded = 0;
  if (mode == 7) {
    downloaded = chunkedDownload(controller, t.deviceId, r.path, t.sata(), r.forceActivate, 7,
                                 &message);
    if (downloaded != 0 && r.defaultMode &&
        imageFitProblem(static_cast<uint32_t>(size), 5, t.sata(), false) == nullptr) {
      message.clear();
      if (!prepareAndCheck(controller, t, 5, r, "Controller not yet ready for download.", result)) {
        return;
      }
      mode = 5;
    }
  }
  if (mode == 5) downloaded = mode5Download(controller, t.deviceId, r.path, t.sata(), &message);
  if (downloaded == 0) {
    row(t.path, "-", 0);
  } else {
    failTarget(t.path, downloadFailureText(downloaded, message), downloaded, result, downloaded);
  }
}

bool DrvOrEncFWDwnldCp::prepareAndCheck(CpController *controller, const Target &t, uint8_t mode,
                                        const Request &r, const char *notReady,
                                        int32_t *result) {
  std::string message;
  const int32_t prepared = prepare(controller, t.deviceId, r.path, mode, r.forceActivate, &message);
  if (prepared != 0) {
    return failTarget(t.path, orText(message, "Prepare for download failed."), prepared, result);
  }
  const int32_t ready = readinessCheck(controller);
  if (ready != 0) return failTarget(t.path, notReady, ready, result);
  return true;
}

// --- The staged modes E and F --------------------------------------------------------------

// The drive goes offline for the steps and comes back after them, also after a failed one.
int32_t DrvOrEncFWDwnldCp::staged(CpController *controller, const Target &t, const Request &r,
                                  int32_t *result) {
  if (r.mode == kModeE && t.sata()) {
    failTarget(t.path, "ModeE PD FW Flash is not supported on SATA Drives.", -1, result);
    return kStatusSignedFailure;
  }
  int32_t status = offline(controller, 1, t, "Enable Offline failed.", result);
  if (status != 0) return status;
  status = stagedSteps(controller, t, r, result);
  if (status != 0) {
    // The drive is brought back whatever it answers: offline it serves nothing.
    sendEnableOfflineCmd(controller, 0);
    return status;
  }
  return offline(controller, 0, t, "Disable Offline failed.", result);
}

// Mode E stores the image (and activates it with activatenow); mode F activates what is
// stored. Each activation is followed by the delay and an INQUIRY.
int32_t DrvOrEncFWDwnldCp::stagedSteps(CpController *controller, const Target &t,
                                       const Request &r, int32_t *result) {
  std::string message;
  bool activateNow = r.mode == kModeF;
  if (r.mode == kModeE) {
    const int32_t status =
        ModeEPdFwDownload(controller, t.deviceId, r.path, t.interfaceCode, &message);
    if (status != 0) {
      failTarget(t.path, orText(message, "Mode E download failed."), status, result);
      return status;
    }
    activateNow = r.activateNow;
  }
  if (!activateNow) return 0;
  message.clear();
  int32_t status = ModeFPdFwdownLoad(controller, t.deviceId, t.interfaceCode, &message);
  if (status != 0) {
    failTarget(t.path, orText(message, "Mode F activate failed."), status, result, status);
    return status;
  }
  System::getInstance()->sleep(r.delay);
  status = inquiry(controller, t.deviceId);
  if (status != 0) failTarget(t.path, "Failed in standard Inquiry.", status, result);
  return status;
}

int32_t DrvOrEncFWDwnldCp::offline(CpController *controller, uint8_t flag, const Target &t,
                                   const char *failure, int32_t *result) {
  const int32_t status = sendEnableOfflineCmd(controller, flag);
  if (status != 0) {
    failTarget(t.path, orText(getfwerrordescription(status), failure), status, result);
  }
  return status;
}

// --- All the drives at once -----------------------------------------------------------------

int32_t DrvOrEncFWDwnldCp::parallel(CpController *controller, Adapter *adapter,
                                    ArrayList<PhysicalDevice *> *drives, const Request &r) {
  if (!adapter->isParallelPDFwUpdateSupported()) {
    return handleOuput(-1, "FW doesnot support Parallel Drive FW Update.");
  }
  printConsoleNote(kStarting);
  // One interface for all: checked before anything is asked of any drive.
  uint8_t reference = 0;
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    uint8_t interfaceCode = 0;
    drives->get(i)->getDeviceInterface(&interfaceCode);
    if (i == 0) reference = interfaceCode;
    if (interfaceCode != reference) {
      return handleOuput(-1, "Mix of SAS and SATA drives in FW download is not allowed");
    }
  }
  uint8_t record[kPrepareRecordBytes] = {0};
  int32_t result = result_;
  const int32_t lastAccepted = enlist(drives, record, &result);
  // Nothing is prepared for an update no drive takes part in.
  if (lastAccepted < 0) return handleOuput(-1, "No drive can take part in the download");
  const int32_t size = fileSize(r.path);
  if (sizeRefusal(size) != nullptr) return handleOuput(-1, sizeRefusal(size));
  if (r.mode != 5 && r.mode != 7) return handleOuput(-1, "Invalid mode.");
  const bool sata = reference == kSataInterface;
  const char *problem = imageFitProblem(static_cast<uint32_t>(size), r.mode, sata, r.forceActivate);
  if (problem != nullptr) return handleOuput(-1, problem);
  fillPrepareRecord(record, static_cast<uint32_t>(size), r.mode, r.forceActivate);
  return parallelDownload(controller, drives, record, static_cast<uint16_t>(lastAccepted), sata, r,
                          result);
}

// Each drive that takes part gets its bit in the prepare record (and, once an earlier drive
// failed, its own row): the device id of the last one, or -1.
int32_t DrvOrEncFWDwnldCp::enlist(ArrayList<PhysicalDevice *> *drives, uint8_t *record,
                                  int32_t *result) {
  int32_t lastAccepted = -1;
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    Target t;
    t.path = drivePath(drives->get(i));
    if (!admit(drives->get(i), 255, false, &t, result)) continue;
    record[8 + t.deviceId / 8] |= static_cast<uint8_t>(1u << (t.deviceId % 8));
    if (*result == 255) row(t.path, "-", 0);
    lastAccepted = t.deviceId;
  }
  return lastAccepted;
}

// The data go to the last drive taken; the controller applies the prepared update to every
// drive of the record.
int32_t DrvOrEncFWDwnldCp::parallelDownload(CpController *controller,
                                            ArrayList<PhysicalDevice *> *drives, uint8_t *record,
                                            uint16_t target, bool sata, const Request &r,
                                            int32_t result) {
  Preparation what;
  what.parallel = true;
  what.force = r.force ? 1 : 0;
  std::string message;
  int32_t status = sendPrepare(controller, what, record, &message);
  if (status != 0) {
    DisplayFWDwnloadStatus(controller, drives);
    return handleOuput(status, orText(message, "Prepare for download failed."));
  }
  status = readinessCheck(controller);
  if (status != 0) return handleOuput(status, "Controller not yet ready for download.");
  printConsoleNote(kFlashing);
  status = r.mode == 5 ? mode5Download(controller, target, r.path, sata, &message)
                       : chunkedDownload(controller, target, r.path, sata, false, 7, &message);
  if (status != 0) {
    DisplayFWDwnloadStatus(controller, drives);
    return handleOuput(status, downloadFailureText(status, message));
  }
  showDetailedStatus = true;
  return handleOuput(result, "Drive Firmware Download Initiated");
}
