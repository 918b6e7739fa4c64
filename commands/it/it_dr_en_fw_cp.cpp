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

int32_t ITDrEnFwCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITDrEnFwCp::process");
  const KeyValueList options(*command);
  auto refuse = [&](const char *message) { return handleOuput(kStatusSignedFailure, message); };
  if (!has(options, TOKEN_OBJ_SLOT)) return refuse("Un-supported command");

  const bool modeE = has(options, TOKEN_MODE_E);
  const bool modeF = has(options, TOKEN_MODE_F);
  Microcode file;
  KeyValue *source = options.getValue(TOKEN_SOURCE_PATH, 0);
  if (source == nullptr) {
    if (!modeF) return refuse("File option is missing");
  } else {
    file.name = source->getValue();
    if (file.name.empty()) return refuse("source file name is missing");
    // The name is never cut: a longer one would name another file.
    if (file.name.size() > kFileNameRoom) return refuse("source file name is too long");
  }
  int32_t delay = kDefaultDelay;
  if (KeyValue *value = options.getValue(TOKEN_DELAY, 0)) {
    delay = value->getIntValue();
    if (delay < 1 || delay > kMaxDelay) return refuse("Please enter a delay range between 1 and 300.");
  }
  if (has(options, TOKEN_SATA_BRIDGE) || has(options, TOKEN_PARALLEL) || has(options, TOKEN_FORCE)) {
    return refuse("Unsupported command for IT controller");
  }
  uint8_t mode = kMode7;
  bool modeGiven = false;
  if (KeyValue *value = options.getValue(TOKEN_MODE, 0)) {
    modeGiven = true;
    const int32_t number = value->getIntValue();
    if (number == 0 && modeE) {
      mode = kModeE;
    } else if (number == 0 && modeF) {
      mode = kModeF;
    } else if (number == kMode5 || number == kMode7) {
      mode = static_cast<uint8_t>(number);
    } else {
      return refuse("Unsupported mode.");
    }
  }
  const bool activateNow = has(options, TOKEN_ACTIVATENOW);

  // The file is checked before the adapter is asked anything, and never read past what a
  // download carries: sizes and offsets travel in 24 bits and the chunk count in 8, so a larger
  // file would wrap. Drives take pieces without knowing where the microcode ends: a file that
  // cannot be a whole microcode is never sent.
  if (mode != kModeF) {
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
    if (mode != kMode5 && chunks > kMaxChunks) return refuse(kTooLarge);
    if (const char *problem = DrvOrEncFWDwnldCp::microcodeProblem(file.bytes)) return refuse(problem);
  }
  // What a drive shows once it took the microcode.
  const std::string brought = file.fileReadable ? DrvOrEncFWDwnldCp::microcodeRevision(file.bytes) : "";
  auto took = [&](uint32_t kind, uint32_t ctrlId, uint16_t id) {
    VX_PD_INFO now;
    return ITUtils::getPdInfo(kind, ctrlId, id, &now) == 0 &&
           std::memcmp(now.inquiry_data + kVxInquiryRevisionOffset, brought.data(), kVxInquiryRevisionBytes) == 0;
  };

  kit::LibrarySession session;
  if (!session.open(*this, controller, command, {"No drive found!"})) return session.ended();
  const uint32_t kind = session.type;
  const uint32_t ctrlId = session.ctrlId;
  setCtrlType(kind);
  ArrayList<unsigned short> ids(4);
  if (tlExtractDriveList(controller, command, &ids) != 0 && ids.getCount() == 0) {
    return refuse("No drive found!");
  }
  it_drive::DriveStatus overall;
  overall.start(!detailedStatus->Empty());
  printCtMessage(CT_MSG_TEXT, "Starting microcode update.please wait...\n");
  std::fflush(stdout);

  const uint8_t ctrl = getCtrlId();
  auto failRow = [&](const std::string &path, const char *message, int32_t code) {
    buildDriveStatusRow(path, message, static_cast<uint32_t>(code));
    overall.note(kStatusByteFailure);
  };
  uint16_t otherModel = 0;  // drives passed over for their model
  for (uint16_t i = 0; i < ids.getCount(); ++i) {
    const uint16_t id = ids.get(i);
    VX_PD_INFO info;
    if (ITUtils::getPdInfo(kind, ctrlId, id, &info) != 0) {
      failRow("", "Failed to get PD Info", kStatusSignedFailure);
      continue;
    }
    const std::string path = it_drive::drivePath(ctrl, info);
    const uint8_t interfaceType = static_cast<uint8_t>(info.ddf_type >> kVxPdDdfInterfaceShift);
    if (interfaceType != VX_PD_INTERFACE_SAS && interfaceType != VX_PD_INTERFACE_SATA &&
        interfaceType != VX_PD_INTERFACE_NVME) {
      failRow(path, "Device type should be either SAS or SATA or NVMe\n", kStatusSignedFailure);
      continue;
    }
    // A microcode is for one drive model: a drive of another would refuse it only once the
    // adapter has been prepared for it, so such a drive is passed over first. The staged
    // modes prepare nothing: there the drive's own refusal stands.
    if ((mode == kMode5 || mode == kMode7) &&
        !DrvOrEncFWDwnldCp::microcodeFitsProduct(file.bytes, info.inquiry_data + kVxInquiryProductOffset)) {
      failRow(path, kOtherModel, kStatusSignedFailure);
      ++otherModel;
      continue;
    }
    VX_DEV_FW_DOWNLOAD_INFO descriptor;
    std::memset(&descriptor, 0, sizeof descriptor);
    if (mode == kModeE || mode == kModeF) {
      const bool e = mode == kModeE;
      if (isSata(interfaceType)) {
        appLog(AppLogLevel::EVERYTHING,
               e ? "ModeE PD FW Flash is not supported on SATA Drives. type=%d"
                 : "ModeF PD FW Flash is not supported on SATA Drives. type=%d",
               interfaceType);
        failRow(path,
                e ? "ModeE PD FW Flash is not supported on SATA Drives."
                  : "ModeF PD FW Flash is not supported on SATA Drives.",
                kStatusSignedFailure);
        continue;
      }
      if (e) {
        const int32_t status = ModeEPdFwdownLoad(id, ctrlId, interfaceType, &descriptor, file);
        if (status != 0) {
          failRow(path, "Mode E download failed.", status);
          continue;
        }
        if (!activateNow) continue;
      }
      const int32_t status = ModeFPdFwdownLoad(id, ctrlId, interfaceType);
      if (status != 0) {
        failRow(path, "Mode F activate failed.", status);
      } else if (e && !took(kind, ctrlId, id)) {
        failRow(path, "Mode F activate failed.", kStatusSignedFailure);
      }
      continue;
    }

    int32_t status = PrepareForPDFirmwareDownload(kind, ctrlId, id, mode, &descriptor, file);
    if (status != 0) {
      failRow(path, "Prepare for download failed.", status);
      continue;
    }
    bool allowed = false;
    for (uint32_t check = 0; check < kAllowedChecks && !allowed; ++check) {
      auto ctrlInfo = std::make_unique<VX_CTRL_INFO>();
      if (ITUtils::getTlCtrlInfo(kind, ctrlId, ctrlInfo.get()) != 0) continue;
      allowed = (ctrlInfo->status_flags & kUpdateAllowedBit) != 0;
      if (!allowed) {
        printCtMessage(CT_MSG_TEXT, "MicroCode Update Operation not allowed. Retrying...\n");
        std::fflush(stdout);
        waitMilliseconds(static_cast<uint32_t>(delay) * 1000u);
      }
    }
    if (!allowed) {
      failRow(path, "Operation not allowed.", kStatusByteFailure);
      continue;
    }
    if (mode == kMode7) {
      status = DoPDFirmwareDownload(id, ctrlId, interfaceType, kMode7, descriptor, file);
    }
    if ((mode == kMode7 && status != 0 && !modeGiven) || mode == kMode5) {
      // From here on every drive of the command goes in mode 5.
      mode = kMode5;
      status = PrepareForPDFirmwareDownload(kind, ctrlId, id, mode, &descriptor, file);
      if (status != 0) {
        failRow(path, "Prepare for download failed.", status);
        continue;
      }
      status = DoPDFirmwareDownload(id, ctrlId, interfaceType, kMode5, descriptor, file);
    }
    if (status != 0) {
      failRow(path, "PD firmware download failed.", status);
    } else if (!took(kind, ctrlId, id)) {
      // Every piece was answered, yet the drive runs the revision it had.
      failRow(path, "PD firmware download failed.", kStatusSignedFailure);
    }
  }
  // A failed command says so, as the controllers' drive download does; when no drive could
  // take the microcode, why.
  if (otherModel > 0 && otherModel == ids.getCount()) return handleOuput(overall.get(), kOtherModel);
  if (overall.get() != 0) *operationName = DrvOrEncFWDwnldCp::kOperationName;
  return handleOuput(overall.get(), "");
}
