// "korbcli /cx[/ex]/sx download src=<file> [mode=5|7]" and the staged forms "mode=E" (store
// without activating) and "mode=F" (activate what is stored) on the library's adapters: the
// microcode goes to each drive the path names in WRITE BUFFER commands (SAS, NVMe) or in ATA
// DOWNLOAD MICROCODE through ATA PASS-THROUGH(12) (SATA), carried by the library's SCSI
// pass-through. Modes 5 and 7 first have the library prepare the drive and wait until the
// adapter allows a microcode update; a mode 7 failure without mode= falls back to mode 5 for
// the rest of the command. A file that cannot be a whole microcode is refused before anything
// is sent, a drive of another model than the microcode's before it is prepared, and a
// download every piece of which was answered still fails the drive unless the drive then
// shows the revision the microcode brings.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/firmware/drv_enc_fw_dwnld_cp.h"
#include "commands/it/it_drive_cps.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/regular_file.h"
#include "core/status.h"
#include "core/system.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_pd_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITDrEnFwCp);

namespace {

constexpr uint32_t kChunkBytes = DrvOrEncFWDwnldCp::kChunkBytes;
constexpr uint32_t kBlockBytes = DrvOrEncFWDwnldCp::kBlockBytes;
constexpr uint8_t kModeE = DrvOrEncFWDwnldCp::kModeE;
constexpr uint8_t kModeF = DrvOrEncFWDwnldCp::kModeF;
constexpr uint8_t kMode5 = scsi::kWriteBufferDownloadSave;
constexpr uint8_t kMode7 = scsi::kWriteBufferOffsetsSave;
constexpr uint32_t kMaxChunks = 255;        // the descriptor's count is one byte
constexpr uint32_t kMaxCdbField = 0xFFFFFF; // WRITE BUFFER offsets and lengths: 24 bits
constexpr size_t kFileNameRoom = 49;
constexpr int32_t kDefaultDelay = 15;
constexpr int32_t kMaxDelay = 300;
constexpr uint32_t kPrepareAttempts = 11;
constexpr uint32_t kPrepareRetryMs = 30000;
constexpr int32_t kPrepareBusy = 50;  // the library's answer while the drive is not ready
constexpr uint32_t kAllowedChecks = 10;
constexpr uint16_t kUpdateAllowedBit = 0x1;  // VX_CTRL_INFO.status_flags
constexpr uint32_t kMsgFileOpenFailed = 0x30009;
constexpr uint32_t kActivationData = 32;
const char kTooLarge[] = "The microcode file is too large for a drive download.";
const char kOtherModel[] = "The microcode is for another drive model.";

uint32_t roundUp(uint32_t value, uint32_t unit) { return (value + unit - 1) / unit * unit; }

bool has(const KeyValueList &options, uint16_t key) { return options.getCount(key) > 0; }

bool isSata(uint8_t interfaceType) { return interfaceType == VX_PD_INTERFACE_SATA; }

}  // namespace

int32_t ITDrEnFwCp::IssueSCSIPassthroughCmd(uint32_t ctrlId, uint16_t deviceId,
                                            const uint8_t (&cdb)[16], uint8_t cdbLength,
                                            uint16_t timeout, const std::vector<uint8_t> &data,
                                            uint32_t dataLength) {
  const int32_t status = ITDriveOps::sendToDevice(getCtrlType(), ctrlId, deviceId, cdb, cdbLength,
                                                  timeout, data, dataLength);
  if (status >= 0 && status <= 0xFF) {
    const char *name = nullptr;
    for (const scsi::StatusName &s : scsi::kStatusNames) {
      if (s.code == status) name = s.name;
    }
    if (name != nullptr) {
      appLog(AppLogLevel::EVERYTHING, "Returned SCSI status for the command : %s\n", name);
    } else {
      appLog(AppLogLevel::EVERYTHING, "Returned SCSI status for the command : 0x%X (Not Defined)\n",
             status);
    }
  }
  return status;
}

int32_t ITDrEnFwCp::PrepareForPDFirmwareDownload(uint32_t kind, uint32_t ctrlId, uint16_t deviceId,
                                                 uint8_t mode, VX_DEV_FW_DOWNLOAD_INFO *descriptor,
                                                 const Microcode &file) {
  appLog(AppLogLevel::INFO, "Entering ITDrEnFwCp::PrepareForPDFirmwareDownload");
  std::memset(descriptor, 0, sizeof *descriptor);
  if (!file.fileReadable) return kStatusSignedFailure;
  const uint32_t size = static_cast<uint32_t>(file.bytes.size());
  descriptor->file_size = size;
  descriptor->chunk_count =
      static_cast<uint8_t>(mode == kMode5 ? 1 : (size + kChunkBytes - 1) / kChunkBytes);
  int32_t status = 0;
  for (uint32_t attempt = 0; attempt < kPrepareAttempts; ++attempt) {
    status = ITDriveOps::prepareDeviceDownload(kind, ctrlId, deviceId, descriptor);
    if (status != kPrepareBusy) break;
    waitMilliseconds(kPrepareRetryMs);
  }
  return status;
}

int32_t ITDrEnFwCp::DoPDFirmwareDownloadMode7(uint16_t deviceId, uint32_t ctrlId,
                                              uint8_t interfaceType,
                                              const VX_DEV_FW_DOWNLOAD_INFO &descriptor,
                                              const Microcode &file, uint32_t offset,
                                              uint32_t length) {
  appLog(AppLogLevel::INFO,
         "Entering ITDrEnFwCp::DoPDFirmwareDownloadMode7 dataOffset=%lX dataLength=%ld",
         static_cast<unsigned long>(offset), static_cast<long>(length));
  const uint32_t available =
      offset < file.bytes.size() ? static_cast<uint32_t>(file.bytes.size()) - offset : 0;
  const uint32_t read = std::min(length, available);
  std::vector<uint8_t> data(file.bytes.begin() + offset, file.bytes.begin() + offset + read);
  uint32_t sent = read;
  // A SATA drive counts whole blocks: the last one goes zero-filled, so that the count covers
  // every byte.
  if (isSata(interfaceType)) {
    sent = roundUp(read, kBlockBytes);
    data.resize(sent, 0);
  }
  uint8_t cdb[16] = {};
  const uint8_t cdbLength =
      DrvOrEncFWDwnldCp::chunkCdb(isSata(interfaceType), kMode7, offset, sent, cdb);
  appLog(AppLogLevel::EVERYTHING,
         "DoPDFirmwareDownloadMode7 cdb %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X "
         "datalength=%lX",
         cdb[0], cdb[1], cdb[2], cdb[3], cdb[4], cdb[5], cdb[6], cdb[7], cdb[8], cdb[9],
         static_cast<unsigned long>(sent));
  return IssueSCSIPassthroughCmd(ctrlId, deviceId, cdb, cdbLength, descriptor.timeout, data, sent);
}

int32_t ITDrEnFwCp::DoPDFirmwareDownloadMode5(uint16_t deviceId, uint32_t ctrlId,
                                              uint8_t interfaceType, const Microcode &file) {
  const uint32_t size = static_cast<uint32_t>(file.bytes.size());
  const uint32_t raised = roundUp(size, kBlockBytes);
  std::vector<uint8_t> data(file.bytes);
  data.resize(raised, 0);
  uint8_t cdb[16] = {};
  const uint8_t cdbLength = DrvOrEncFWDwnldCp::mode5Cdb(isSata(interfaceType), size, raised, cdb);
  return IssueSCSIPassthroughCmd(ctrlId, deviceId, cdb, cdbLength, 0, data, raised);
}

int32_t ITDrEnFwCp::DoPDFirmwareDownload(uint16_t deviceId, uint32_t ctrlId, uint8_t interfaceType,
                                         uint8_t mode, VX_DEV_FW_DOWNLOAD_INFO descriptor,
                                         const Microcode &file) {
  if (!file.fileReadable) {
    printCtMessage(kMsgFileOpenFailed, file.name.c_str());
    return kStatusSignedFailure;
  }
  if (mode != kMode7) return DoPDFirmwareDownloadMode5(deviceId, ctrlId, interfaceType, file);
  const uint32_t size = descriptor.file_size;
  uint32_t offset = 0;
  uint32_t length = std::min(kChunkBytes, size);
  int32_t status = 0;
  // An empty file is one command of length 0.
  do {
    status = DoPDFirmwareDownloadMode7(deviceId, ctrlId, interfaceType, descriptor, file, offset,
                                       length);
    if (status != 0) break;
    offset += length;
    length = std::min(length, size - std::min(size, offset));
  } while (offset < size);
  return status;
}

int32_t ITDrEnFwCp::ModeEPdFwdownLoad(uint16_t deviceId, uint32_t ctrlId, uint8_t interfaceType,
                                      VX_DEV_FW_DOWNLOAD_INFO *descriptor, const Microcode &file) {
  (void)interfaceType;
  if (!file.fileReadable) {
    printCtMessage(kMsgFileOpenFailed, file.name.c_str());
    return kStatusSignedFailure;
  }
  const uint32_t size = static_cast<uint32_t>(file.bytes.size());
  descriptor->file_size = size;
  uint32_t offset = 0;
  uint32_t length = std::min(kChunkBytes, size);
  do {
    std::vector<uint8_t> data(file.bytes.begin() + offset, file.bytes.begin() + offset + length);
    uint8_t cdb[16] = {};
    const uint8_t cdbLength = DrvOrEncFWDwnldCp::chunkCdb(false, kModeE, offset, length, cdb);
    const int32_t status = IssueSCSIPassthroughCmd(ctrlId, deviceId, cdb, cdbLength,
                                                   descriptor->timeout, data, length);
    if (status != 0) {
      appLog(AppLogLevel::INFO, "Exiting ITDrEnFwCp::ModeEPdFwdownLoad rval=%d scsistat=%d", status,
             status);
      return status;
    }
    offset += length;
    length = std::min(length, size - offset);
  } while (offset < size);
  return 0;
}

int32_t ITDrEnFwCp::ModeFPdFwdownLoad(uint16_t deviceId, uint32_t ctrlId, uint8_t interfaceType) {
  (void)interfaceType;
  uint8_t cdb[16] = {};
  const uint8_t cdbLength = DrvOrEncFWDwnldCp::activationCdb(cdb);
  const std::vector<uint8_t> data(kActivationData, 0);
  return IssueSCSIPassthroughCmd(ctrlId, deviceId, cdb, cdbLength, 0, data, 0);
}

// What one command carries from step to step.
struct ITDrEnFwCp::Run {
  Run() : ids(4) {}
  kit::LibrarySession session;
  // The options.
  Microcode file;
  uint8_t mode = kMode7;  // mode 5 for every later drive once a mode 7 download fell back
  bool modeGiven = false; // a mode given turns the fallback off
  bool modeE = false;
  bool modeF = false;
  bool activateNow = false;
  int32_t delay = kDefaultDelay;
  std::string brought;  // the revision a drive shows once it took the microcode
  // The drives and how they fared.
  ArrayList<unsigned short> ids;
  uint8_t ctrl = 0;
  it_drive::DriveStatus overall;
  uint16_t otherModel = 0;  // drives passed over for their model
  bool staged() const { return mode == kModeE || mode == kModeF; }
};

// One drive of the command.
struct ITDrEnFwCp::Drive {
  uint16_t id = 0;
  std::string path;
  uint8_t interfaceType = 0;
};

namespace {

// The staged modes a SATA drive does not take: the trace line and the drive's row.
struct StagedRefusal {
  uint8_t mode;
  const char *logged;
  const char *row;
};
constexpr StagedRefusal kSataRefusals[] = {
    {kModeE, "ModeE PD FW Flash is not supported on SATA Drives. type=%d",
     "ModeE PD FW Flash is not supported on SATA Drives."},
    {kModeF, "ModeF PD FW Flash is not supported on SATA Drives. type=%d",
     "ModeF PD FW Flash is not supported on SATA Drives."},
};

constexpr char kPrepareFailed[] = "Prepare for download failed.";
constexpr char kDownloadFailed[] = "PD firmware download failed.";
constexpr char kActivateFailed[] = "Mode F activate failed.";

}  // namespace

bool ITDrEnFwCp::refuse(const char *message) {
  ended_ = handleOuput(kStatusSignedFailure, message);
  return false;
}

// The options, in the order they are checked: the drive path, the file, the delay, the
// options the adapters refuse, the mode.
bool ITDrEnFwCp::readOptions(CmdObject *command, Run *run) {
  const KeyValueList options(*command);
  if (!has(options, TOKEN_OBJ_SLOT)) return refuse("Un-supported command");
  run->modeE = has(options, TOKEN_MODE_E);
  run->modeF = has(options, TOKEN_MODE_F);
  KeyValue *source = options.getValue(TOKEN_SOURCE_PATH, 0);
  if (source == nullptr) {
    if (!run->modeF) return refuse("File option is missing");
  } else {
    run->file.name = source->getValue();
    if (run->file.name.empty()) return refuse("source file name is missing");
    // The name is never cut: a longer one would name another file.
    if (run->file.name.size() > kFileNameRoom) return refuse("source file name is too long");
  }
  if (KeyValue *value = options.getValue(TOKEN_DELAY, 0)) {
    run->delay = value->getIntValue();
    if (run->delay < 1 || run->delay > kMaxDelay) return refuse("Please enter a delay range between 1 and 300.");
  }
  if (has(options, TOKEN_SATA_BRIDGE) || has(options, TOKEN_PARALLEL) || has(options, TOKEN_FORCE)) {
    return refuse("Unsupported command for IT controller");
  }
  if (!readMode(options, run)) return false;
  run->activateNow = has(options, TOKEN_ACTIVATENOW);
  return true;
}

// mode=5 or 7, or the empty value of mode=E and mode=F.
bool ITDrEnFwCp::readMode(const KeyValueList &options, Run *run) {
  KeyValue *value = options.getValue(TOKEN_MODE, 0);
  if (value == nullptr) return true;
  run->modeGiven = true;
  const int32_t number = value->getIntValue();
  if (number == 0 && run->modeE) {
    run->mode = kModeE;
  } else if (number == 0 && run->modeF) {
    run->mode = kModeF;
  } else if (number == kMode5 || number == kMode7) {
    run->mode = static_cast<uint8_t>(number);
  } else {
    return refuse("Unsupported mode.");
  }
  return true;
}

// The file is checked before the adapter is asked anything, and never read past what a
// download carries: sizes and offsets travel in 24 bits and the chunk count in 8, so a larger
// file would wrap. Drives take pieces without knowing where the microcode ends: a file that
// cannot be a whole microcode is never sent.
bool ITDrEnFwCp::readMicrocode(Run *run) {
  Microcode &file = run->file;
  if (run->mode != kModeF) {
    std::string contents;
    FileCheck check;
    const FileRule read = readRegularFile(file.name.c_str(), kMaxCdbField, &contents, &check);
    if (read == FileRule::TOO_LARGE) return refuse(kTooLarge);
    if (read != FileRule::ACCEPTED) {
      reportRefusedFile(file.name.c_str(), check, "nothing is sent");
      return refuse("File open failed.");
    }
    file.fileReadable = true;
    file.bytes.assign(contents.begin(), contents.end());
    const uint64_t chunks = (file.bytes.size() + kChunkBytes - 1) / kChunkBytes;
    if (run->mode != kMode5 && chunks > kMaxChunks) return refuse(kTooLarge);
    if (const char *problem = DrvOrEncFWDwnldCp::microcodeProblem(file.bytes)) return refuse(problem);
  }
  run->brought = file.fileReadable ? DrvOrEncFWDwnldCp::microcodeRevision(file.bytes) : "";
  return true;
}

// The library's session and the drives the path names; then the update begins.
bool ITDrEnFwCp::listDrives(CpController *controller, CmdObject *command, Run *run) {
  if (!run->session.open(*this, controller, command, {"No drive found!"})) {
    ended_ = run->session.ended();
    return false;
  }
  setCtrlType(run->session.type);
  if (tlExtractDriveList(controller, command, &run->ids) != 0 && run->ids.getCount() == 0) {
    return refuse("No drive found!");
  }
  run->overall.start(!detailedStatus->Empty());
  printCtMessage(CT_MSG_TEXT, "Starting microcode update.please wait...\n");
  std::fflush(stdout);
  run->ctrl = getCtrlId();
  return true;
}

void ITDrEnFwCp::failDrive(Run *run, const std::string &path, const char *message, int32_t code) {
  buildDriveStatusRow(path, message, static_cast<uint32_t>(code));
  run->overall.note(kStatusByteFailure);
}

bool ITDrEnFwCp::tookMicrocode(const Run &run, uint16_t id) {
  VX_PD_INFO now;
  return ITUtils::getPdInfo(run.session.type, run.session.ctrlId, id, &now) == 0 &&
         std::memcmp(now.inquiry_data + kVxInquiryRevisionOffset, run.brought.data(), kVxInquiryRevisionBytes) == 0;
}

// The drive's record, its path and its interface (SAS, SATA or NVMe).
bool ITDrEnFwCp::readDrive(Run *run, uint16_t id, Drive *drive) {
  VX_PD_INFO info;
  if (ITUtils::getPdInfo(run->session.type, run->session.ctrlId, id, &info) != 0) {
    failDrive(run, "", "Failed to get PD Info", kStatusSignedFailure);
    return false;
  }
  drive->id = id;
  drive->path = it_drive::drivePath(run->ctrl, info);
  drive->interfaceType = static_cast<uint8_t>(info.ddf_type >> kVxPdDdfInterfaceShift);
  const uint8_t type = drive->interfaceType;
  if (type != VX_PD_INTERFACE_SAS && type != VX_PD_INTERFACE_SATA && type != VX_PD_INTERFACE_NVME) {
    failDrive(run, drive->path, "Device type should be either SAS or SATA or NVMe\n", kStatusSignedFailure);
    return false;
  }
  // A microcode is for one drive model: a drive of another would refuse it only once the
  // adapter has been prepared for it, so such a drive is passed over first. The staged
  // modes prepare nothing: there the drive's own refusal stands.
  if (!run->staged() &&
      !DrvOrEncFWDwnldCp::microcodeFitsProduct(run->file.bytes, info.inquiry_data + kVxInquiryProductOffset)) {
    failDrive(run, drive->path, kOtherModel, kStatusSignedFailure);
    ++run->otherModel;
    return false;
  }
  return true;
}

// Mode E stores the microcode (and, with activatenow, activates it at once); mode F activates
// what is stored. Neither is for SATA drives.
void ITDrEnFwCp::stagedDownload(Run *run, const Drive &drive) {
  if (isSata(drive.interfaceType)) {
    for (const StagedRefusal &r : kSataRefusals) {
      if (r.mode != run->mode) continue;
      appLog(AppLogLevel::EVERYTHING, r.logged, drive.interfaceType);
      failDrive(run, drive.path, r.row, kStatusSignedFailure);
    }
    return;
  }
  const uint32_t ctrlId = run->session.ctrlId;
  const bool e = run->mode == kModeE;
  if (e) {
    VX_DEV_FW_DOWNLOAD_INFO descriptor;
    std::memset(&descriptor, 0, sizeof descriptor);
    const int32_t status = ModeEPdFwdownLoad(drive.id, ctrlId, drive.interfaceType, &descriptor, run->file);
    if (status != 0) return failDrive(run, drive.path, "Mode E download failed.", status);
    if (!run->activateNow) return;
  }
  const int32_t status = ModeFPdFwdownLoad(drive.id, ctrlId, drive.interfaceType);
  if (status != 0) {
    failDrive(run, drive.path, kActivateFailed, status);
  } else if (e && !tookMicrocode(*run, drive.id)) {
    failDrive(run, drive.path, kActivateFailed, kStatusSignedFailure);
  }
}

// Whether the adapter allows a microcode update now: up to ten checks, the delay apart (an
// unread controller information is asked again at once).
bool ITDrEnFwCp::updateAllowed(const Run &run) {
  for (uint32_t check = 0; check < kAllowedChecks; ++check) {
    auto ctrlInfo = std::make_unique<VX_CTRL_INFO>();
    if (ITUtils::getTlCtrlInfo(run.session.type, run.session.ctrlId, ctrlInfo.get()) != 0) continue;
    if ((ctrlInfo->status_flags & kUpdateAllowedBit) != 0) return true;
    printCtMessage(CT_MSG_TEXT, "MicroCode Update Operation not allowed. Retrying...\n");
    std::fflush(stdout);
    waitMilliseconds(static_cast<uint32_t>(run.delay) * 1000u);
  }
  return false;
}

// Modes 5 and 7: the drive prepared, the update allowed, the microcode sent; a mode 7
// download that fails without mode= is prepared again and sent in mode 5, and so is every
// later drive.
void ITDrEnFwCp::preparedDownload(Run *run, const Drive &drive) {
  const uint32_t kind = run->session.type;
  const uint32_t ctrlId = run->session.ctrlId;
  VX_DEV_FW_DOWNLOAD_INFO descriptor;
  int32_t status = PrepareForPDFirmwareDownload(kind, ctrlId, drive.id, run->mode, &descriptor, run->file);
  if (status != 0) return failDrive(run, drive.path, kPrepareFailed, status);
  if (!updateAllowed(*run)) return failDrive(run, drive.path, "Operation not allowed.", kStatusByteFailure);
  if (run->mode == kMode7) {
    status = DoPDFirmwareDownload(drive.id, ctrlId, drive.interfaceType, kMode7, descriptor, run->file);
  }
  if ((run->mode == kMode7 && status != 0 && !run->modeGiven) || run->mode == kMode5) {
    run->mode = kMode5;
    status = PrepareForPDFirmwareDownload(kind, ctrlId, drive.id, kMode5, &descriptor, run->file);
    if (status != 0) return failDrive(run, drive.path, kPrepareFailed, status);
    status = DoPDFirmwareDownload(drive.id, ctrlId, drive.interfaceType, kMode5, descriptor, run->file);
  }
  if (status != 0) {
    failDrive(run, drive.path, kDownloadFailed, status);
  } else if (!tookMicrocode(*run, drive.id)) {
    // Every piece was answered, yet the drive runs the revision it had.
    failDrive(run, drive.path, kDownloadFailed, kStatusSignedFailure);
  }
}

// A failed command says so, as the controllers' drive download does; when no drive could
// take the microcode, why.
int32_t ITDrEnFwCp::finish(const Run &run) {
  if (run.otherModel > 0 && run.otherModel == run.ids.getCount()) {
    return handleOuput(run.overall.get(), kOtherModel);
  }
  if (run.overall.get() != 0) *operationName = DrvOrEncFWDwnldCp::kOperationName;
  return handleOuput(run.overall.get(), "");
}

int32_t ITDrEnFwCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITDrEnFwCp::process");
  ended_ = 0;
  Run run;
  if (!readOptions(command, &run) || !readMicrocode(&run) || !listDrives(controller, command, &run)) {
    return ended_;
  }
  for (uint16_t i = 0; i < run.ids.getCount(); ++i) {
    Drive drive;
    if (!readDrive(&run, run.ids.get(i), &drive)) continue;
    if (run.staged()) {
      stagedDownload(&run, drive);
    } else {
      preparedDownload(&run, drive);
    }
  }
  return finish(run);
}
