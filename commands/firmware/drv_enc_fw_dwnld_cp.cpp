#include "commands/firmware/drv_enc_fw_dwnld_cp.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/firmware/flash_hdr.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/file_io.h"
#include "core/output_mode.h"
#include "core/regular_file.h"
#include "core/status.h"
#include "core/system.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/pd_microcode.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_encl_list.h"
#include "wire/vki/vx_pd_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, DrvOrEncFWDwnldCp);

namespace {

constexpr uint8_t kSataInterface = 3;
constexpr uint16_t kNoEnclosure = 0xFFFF;
constexpr uint32_t kMaxTransfers = 255;          // the prepare record's count is one byte
constexpr uint32_t kMaxScsiField = 0xFFFFFF;     // WRITE BUFFER offsets and lengths: 24 bits
constexpr uint32_t kMaxAtaBlocks = 0xFFFF;       // ATA block counts and offsets: 16 bits
constexpr uint16_t kMaxTarget = 0xFF;            // the pass-through target is one byte
constexpr uint8_t kDefaultDelay = 15;

const char kStarting[] = "Starting microcode update .....please wait...\n";
const char kFlashing[] = "Flashing PD image .....please wait...\n";
const char kNotAllowed[] = "MicroCode Update Operation not allowed. Retrying...\n";

uint32_t roundUp(uint32_t size, uint32_t unit) {
  return static_cast<uint32_t>((uint64_t{size} + unit - 1) / unit * unit);
}

std::string format(const char *pattern, int a, int b = 0, int c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

// What a refused preparation of a download to several drives means, by firmware status.
constexpr VxCodeWord kPrepareMessages[] = {
    {kFwCommandUnsupported, "Firmware doesn't support microcode update to multiple drives"},
    {kFwInvalidArguments, "One or more input Parameters is invalid"},
    {kFwNoDevice, "Invalid device ID"},
    {kFwNoMemory, "Firmware can't allocate sufficient memory"},
    {kFwHardwareUnsupported, "Unsupported Hardware"},
    {kFwArrayBusy, "Only one Drive can be updated within an array at once"},
};

const char *prepareMessage(int32_t status) {
  return status < 0 ? nullptr : vxWordOf(kPrepareMessages, static_cast<uint32_t>(status), nullptr);
}

std::string textOf(const json::UnknownElement &element) {
  json::UnknownElement::const_toStringVisitor visitor;
  element.Accept(visitor);
  return visitor.text;
}

}  // namespace

// What the command asks for, read once.
struct DrvOrEncFWDwnldCp::Request {
  std::string path;
  uint8_t mode = 7;          // 5, 7, kModeE or kModeF
  bool defaultMode = false;  // no mode given: mode 7 that may fall back to mode 5
  uint32_t delay = kDefaultDelay;
  bool activateNow = false;
  bool forceActivate = false;
  bool force = false;
};

DrvOrEncFWDwnldCp::DrvOrEncFWDwnldCp() { *operationName = kOperationName; }

DrvOrEncFWDwnldCp::~DrvOrEncFWDwnldCp() { delete[] statusList_; }

// --- Encodings --------------------------------------------------------------------------

uint32_t DrvOrEncFWDwnldCp::transferCount(uint32_t size, uint8_t mode, bool forceActivate) {
  if (mode != 7) return 1;
  const uint32_t chunks = static_cast<uint32_t>((uint64_t{size} + kChunkBytes - 1) / kChunkBytes);
  return chunks + (forceActivate ? 1 : 0);
}

namespace {
const char kEmptyFileText[] = "Empty File provided.";
const char kShortFileText[] = "The file is shorter than a microcode header.";
}  // namespace

const char *DrvOrEncFWDwnldCp::microcodeProblem(const std::vector<uint8_t> &bytes) {
  if (bytes.empty()) return kEmptyFileText;
  if (bytes.size() < kVxMicrocodeHeaderBytes) return kShortFileText;
  VX_PD_MICROCODE_HEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.magic != kVxMicrocodeMagic) return "The file is not a drive microcode.";
  if (header.length < kVxMicrocodeHeaderBytes || header.length > bytes.size()) {
    return "The file is shorter than the microcode its header describes.";
  }
  // What lies past the microcode can only be the padding of its last block.
  if (bytes.size() - header.length >= kBlockBytes) {
    return "The file holds more than the microcode its header describes.";
  }
  uint32_t sum = 0;
  for (size_t i = kVxMicrocodeHeaderBytes; i < header.length; ++i) sum += bytes[i];
  if (sum != header.checksum) return "The microcode's checksum does not match its body.";
  if (header.revision[0] == '\0') return "The microcode names no revision.";
  return nullptr;
}

bool DrvOrEncFWDwnldCp::microcodeFitsProduct(const std::vector<uint8_t> &bytes,
                                             const uint8_t *product) {
  VX_PD_MICROCODE_HEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  // INQUIRY pads the product with blanks, the header with zeros.
  size_t length = sizeof header.model;
  while (length > 0 && (product[length - 1] == ' ' || product[length - 1] == '\0')) --length;
  return strnlen(header.model, sizeof header.model) == length &&
         std::memcmp(header.model, product, length) == 0;
}

std::string DrvOrEncFWDwnldCp::microcodeRevision(const std::vector<uint8_t> &bytes) {
  VX_PD_MICROCODE_HEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  std::string revision(header.revision, strnlen(header.revision, sizeof header.revision));
  revision.resize(kVxInquiryRevisionBytes, ' ');
  return revision;
}

const char *DrvOrEncFWDwnldCp::imageFitProblem(uint32_t size, uint8_t mode, bool sata,
                                               bool forceActivate) {
  // A device reads a microcode's header before anything else: a shorter file is no microcode.
  if (mode != kModeF && size < kVxMicrocodeHeaderBytes) return kShortFileText;
  const uint64_t padded = roundUp(size, kBlockBytes);
  switch (mode) {
    case 7:
      if (transferCount(size, 7, forceActivate) > kMaxTransfers) {
        return "The image needs more than 255 transfers; use mode=5";
      }
      if (sata ? padded / kBlockBytes > kMaxAtaBlocks : size > kMaxScsiField) {
        return "The image is too large for a mode 7 download";
      }
      return nullptr;
    case 5:
      if (sata ? padded / kBlockBytes > kMaxAtaBlocks : size > kMaxScsiField) {
        return "The image is too large for a mode 5 download";
      }
      return nullptr;
    case kModeE:
      if (size > kMaxScsiField) return "The image is too large for a mode E download";
      return nullptr;
    default: return nullptr;
  }
}

namespace {

// Copies a built CDB out and answers its length.
uint8_t takeCdb(const scsi::Cdb &built, uint8_t (&cdb)[16]) {
  std::memcpy(cdb, built.bytes, sizeof cdb);
  return built.length;
}

// DOWNLOAD MICROCODE in ATA PASS-THROUGH(12), PIO data-out counted in blocks; the block count
// is 16 bits across the count and LBA low fields.
scsi::Cdb downloadMicrocode(uint8_t subcommand, uint32_t blocks, uint32_t blockOffset) {
  return scsi::ataPassThrough12(
      scsi::kAtaPioDataOut, scsi::kAtaLengthInBlocks | scsi::kAtaLengthInCount,
      {subcommand, static_cast<uint8_t>(blocks), static_cast<uint8_t>(blocks >> 8),
       static_cast<uint8_t>(blockOffset), static_cast<uint8_t>(blockOffset >> 8),
       ata::kDeviceLegacy, ata::kDownloadMicrocode});
}

} // namespace

uint8_t DrvOrEncFWDwnldCp::chunkCdb(bool sata, uint8_t mode, uint32_t offset, uint32_t length,
                                    uint8_t (&cdb)[16]) {
  if (sata) {
    return takeCdb(downloadMicrocode(ata::kMicrocodeWithOffsets, length / kBlockBytes,
                                     offset / kBlockBytes),
                   cdb);
  }
  return takeCdb(scsi::writeBuffer10(mode, offset, length), cdb);
}

uint8_t DrvOrEncFWDwnldCp::mode5Cdb(bool sata, uint32_t size, uint32_t padded,
                                    uint8_t (&cdb)[16]) {
  if (sata) {
    return takeCdb(downloadMicrocode(ata::kMicrocodeSave, padded / kBlockBytes, 0), cdb);
  }
  takeCdb(scsi::writeBuffer10(scsi::kWriteBufferDownloadSave, 0, size), cdb);
  // The one-shot transfer goes out as a 16-byte CDB, its last six bytes zero.
  return 16;
}

uint8_t DrvOrEncFWDwnldCp::activationCdb(uint8_t (&cdb)[16]) {
  return takeCdb(scsi::writeBuffer10(kModeF, 0, 0), cdb);
}

uint8_t DrvOrEncFWDwnldCp::inquiryCdb(uint8_t (&cdb)[16]) {
  return takeCdb(scsi::inquiry(255), cdb);
}

// --- Requests ---------------------------------------------------------------------------

int32_t DrvOrEncFWDwnldCp::passThrough(CpController *controller, uint16_t deviceId,
                                       bool toDevice, const uint8_t (&cdb)[16], uint8_t cdbLength,
                                       uint8_t *data, uint32_t length) {
  Adapter *adapter = kit::adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  return static_cast<int32_t>(
      adapter->deviceFirmwareCommand(deviceId, toDevice, cdb, cdbLength, data, length));
}

int32_t DrvOrEncFWDwnldCp::fileSize(const std::string &path) const {
  return imageFileSize(path.c_str());
}

int32_t DrvOrEncFWDwnldCp::sendPrepare(CpController *controller, const Preparation &what,
                                       uint8_t *record, std::string *message) {
  Adapter *adapter = kit::adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  int32_t status = 0;
  for (uint32_t attempt = 0; attempt < kPrepareAttempts; ++attempt) {
    status = static_cast<int32_t>(
        what.parallel ? adapter->prepareParallelFwDownload(what.force, record, kPrepareRecordBytes)
                      : adapter->prepareDeviceFwDownload(what.deviceId, record, kPrepareRecordBytes));
    if (status != kFwWrongState) break;
    printConsoleNote("A MicroCode Update is already in progress. Retrying...\n");
    System::getInstance()->sleep(kRetrySeconds);
  }
  if (status == 0) return 0;
  if (status == kFwWrongState) {
    *message = "MicroCode Update failed due to another microcode update in progress. Try again "
               "later";
    return status;
  }
  const char *text = prepareMessage(status);
  if (text == nullptr) {
    *message = "Prepare for download failed";
    return kStatusSignedFailure;
  }
  *message = text;
  return status;
}

int32_t DrvOrEncFWDwnldCp::prepare(CpController *controller, uint16_t deviceId,
                                   const std::string &path, uint8_t mode, bool forceActivate,
                                   std::string *message) {
  const int32_t size = fileSize(path);
  if (size < 0) {
    *message = "File open failed.";
    return kStatusSignedFailure;
  }
  if (size == 0) {
    *message = "Empty File provided.";
    return kStatusSignedFailure;
  }
  uint8_t record[kPrepareRecordBytes] = {0};
  record[0] = static_cast<uint8_t>(transferCount(static_cast<uint32_t>(size), mode, forceActivate));
  const uint32_t announced = mode == 5 ? roundUp(static_cast<uint32_t>(size), kBlockBytes)
                                       : static_cast<uint32_t>(size);
  std::memcpy(record + 4, &announced, 4);
  Preparation what;
  what.deviceId = deviceId;
  return sendPrepare(controller, what, record, message);
}

int32_t DrvOrEncFWDwnldCp::readinessCheck(CpController *controller) {
  uint8_t info[sizeof(VX_CTRL_INFO)];
  const int32_t status = getCtrlInfo(controller, info);
  if (status != 0) {
    printCtMessage(0x36017, static_cast<int32_t>(getCtrlId()), "Get Controller Info command failed");
    std::fflush(stdout);
  }
  return status;
}

int32_t DrvOrEncFWDwnldCp::chunkedDownload(CpController *controller, uint16_t deviceId,
                                           const std::string &path, bool sata, bool deferred,
                                           uint8_t mode, std::string *message) {
  const int32_t size = fileSize(path);
  if (size < 0) {
    *message = mode == kModeE ? "File open failed." : "File open failed.";
    return kStatusSignedFailure;
  }
  FileIO *io = FileIO::getInstance();
  FileHandle *file = io->openInputFile(path.c_str(), kImageFileLimit);
  if (file == nullptr) {
    if (mode == kModeE) {
      *message = "Failed to open file.";
    } else {
      printCtMessage(0x30009, path.c_str());
      std::fflush(stdout);
    }
    return kStatusSignedFailure;
  }
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunkBytes]);
  if (!chunk) {
    io->close(file);
    return kStatusSignedFailure;
  }
  const uint32_t total = static_cast<uint32_t>(size);
  uint32_t offset = 0;
  int32_t status = 0;
  while (offset < total) {
    const uint32_t wanted = total - offset < kChunkBytes ? total - offset : kChunkBytes;
    if (io->read(chunk.get(), 1, wanted, file) != wanted) {
      *message = "File read failed.";
      status = -1;
      break;
    }
    // A SATA drive counts whole blocks: a last partial block is sent zero-filled.
    uint32_t length = wanted;
    if (sata && length % kBlockBytes != 0) {
      const uint32_t padded = roundUp(length, kBlockBytes);
      std::memset(chunk.get() + length, 0, padded - length);
      length = padded;
    }
    uint8_t cdb[16];
    const uint8_t cdbLength = chunkCdb(sata, deferred ? kModeE : mode, offset, length, cdb);
    status = passThrough(controller, deviceId, true, cdb, cdbLength, chunk.get(), length);
    if (status != 0) {
      *message = mode == kModeE ? "ModeE PD FW Download failed." : getfwerrordescription(status);
      break;
    }
    offset += wanted;
  }
  io->close(file);
  if (status == 0 && deferred && !sata) status = activate(controller, deviceId, message);
  return status;
}

int32_t DrvOrEncFWDwnldCp::mode5Download(CpController *controller, uint16_t deviceId,
                                         const std::string &path, bool sata,
                                         std::string *message) {
  const int32_t size = fileSize(path);
  if (size < 0) {
    *message = "File open failed.";
    return kStatusSignedFailure;
  }
  const uint32_t total = static_cast<uint32_t>(size);
  if (imageFitProblem(total, 5, sata, false) != nullptr) {
    *message = imageFitProblem(total, 5, sata, false);
    return kStatusSignedFailure;
  }
  FileIO *io = FileIO::getInstance();
  FileHandle *file = io->openInputFile(path.c_str(), kImageFileLimit);
  if (file == nullptr) {
    printCtMessage(0x30009, path.c_str());
    std::fflush(stdout);
    return kStatusSignedFailure;
  }
  const uint32_t padded = roundUp(total, kBlockBytes);
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[padded > 0 ? padded : 1]());
  const bool read = image && io->read(image.get(), 1, total, file) == total;
  io->close(file);
  if (!read) {
    *message = "File read failed.";
    return kStatusSignedFailure;
  }
  uint8_t cdb[16];
  const uint8_t cdbLength = mode5Cdb(sata, total, padded, cdb);
  const int32_t status = passThrough(controller, deviceId, true, cdb, cdbLength, image.get(), padded);
  *message = getfwerrordescription(status);
  return status;
}

int32_t DrvOrEncFWDwnldCp::activate(CpController *controller, uint16_t deviceId,
                                    std::string *message) {
  uint8_t cdb[16];
  const uint8_t cdbLength = activationCdb(cdb);
  const int32_t status = passThrough(controller, deviceId, true, cdb, cdbLength, nullptr, 0);
  if (status != 0) *message = getfwerrordescription(status);
  return status;
}

int32_t DrvOrEncFWDwnldCp::inquiry(CpController *controller, uint16_t deviceId) {
  uint8_t cdb[16];
  uint8_t data[256] = {0};
  const uint8_t cdbLength = inquiryCdb(cdb);
  return passThrough(controller, deviceId, false, cdb, cdbLength, data, sizeof data);
}

int32_t DrvOrEncFWDwnldCp::sendEnableOfflineCmd(CpController *controller, uint8_t flag) {
  Adapter *adapter = kit::adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  return static_cast<int32_t>(adapter->setDeviceFwOffline(flag));
}

int32_t DrvOrEncFWDwnldCp::ModeEPdFwDownload(CpController *controller, uint16_t deviceId,
                                             const std::string &path, uint8_t interfaceCode,
                                             std::string *message) {
  if (interfaceCode == kSataInterface) {
    *message = "ModeE PD FW Flash is not supported on SATA Drives.";
    return kStatusSignedFailure;
  }
  return chunkedDownload(controller, deviceId, path, false, false, kModeE, message);
}

int32_t DrvOrEncFWDwnldCp::ModeFPdFwdownLoad(CpController *controller, uint16_t deviceId,
                                             uint8_t interfaceCode, std::string *message) {
  (void)interfaceCode;
  const int32_t status = activate(controller, deviceId, message);
  if (status != 0) *message = "ModeF PD FW Download failed.";
  return status;
}

// --- Rows and output ------------------------------------------------------------------------

void DrvOrEncFWDwnldCp::row(const std::string &path, const std::string &message,
                            int32_t status) {
  buildDriveStatusRow(path, message, static_cast<uint32_t>(status));
}

// The per-device rows are the response data of the drive and enclosure forms.
int32_t DrvOrEncFWDwnldCp::report(int32_t result, const std::string &text) {
  if (responseData->Empty() && responseArray->Empty() && !detailedStatus->Empty()) {
    *responseArray = *detailedStatus;
    detailedStatus->Clear();
  }
  return handleOuput(result, text);
}

std::string DrvOrEncFWDwnldCp::drivePath(PhysicalDevice *drive) const {
  uint16_t encl = kNoEnclosure;
  uint8_t slot = 0;
  drive->getEnclDeviceId(&encl);
  drive->getSlotNumber(&slot);
  if (encl < kNoEnclosure) return format("/c%d/e%d/s%d", getCtrlId(), encl, slot);
  return format("/c%d/s%d", getCtrlId(), slot);
}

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

// --- The forms ------------------------------------------------------------------------------

int32_t DrvOrEncFWDwnldCp::staged(CpController *controller, const std::string &path,
                                  uint16_t deviceId, uint8_t interfaceCode, const Request &r,
                                  int32_t *result) {
  std::string message;
  if (r.mode == kModeE && interfaceCode == kSataInterface) {
    row(path, "ModeE PD FW Flash is not supported on SATA Drives.", -1);
    *result = 255;
    return kStatusSignedFailure;
  }
  int32_t status = sendEnableOfflineCmd(controller, 1);
  if (status != 0) {
    const std::string text = getfwerrordescription(status);
    row(path, text.empty() ? "Enable Offline failed." : text, status);
    *result = 255;
    return status;
  }
  bool activateNow = r.mode == kModeF;
  if (r.mode == kModeE) {
    status = ModeEPdFwDownload(controller, deviceId, r.path, interfaceCode, &message);
    if (status != 0) {
      row(path, message.empty() ? "Mode E download failed." : message, status);
      *result = 255;
      sendEnableOfflineCmd(controller, 0);
      return status;
    }
    activateNow = r.activateNow;
  }
  if (activateNow) {
    message.clear();
    status = ModeFPdFwdownLoad(controller, deviceId, interfaceCode, &message);
    if (status != 0) {
      row(path, message.empty() ? "Mode F activate failed." : message, status);
      *result = status;
      sendEnableOfflineCmd(controller, 0);
      return status;
    }
    System::getInstance()->sleep(r.delay);
    status = inquiry(controller, deviceId);
    if (status != 0) {
      // The drive is brought back whatever it answers: offline it serves nothing.
      row(path, "Failed in standard Inquiry.", status);
      *result = 255;
      sendEnableOfflineCmd(controller, 0);
      return status;
    }
  }
  status = sendEnableOfflineCmd(controller, 0);
  if (status != 0) {
    const std::string text = getfwerrordescription(status);
    row(path, text.empty() ? "Disable Offline failed." : text, status);
    *result = 255;
    return status;
  }
  return 0;
}

int32_t DrvOrEncFWDwnldCp::oneByOne(CpController *controller,
                                    ArrayList<PhysicalDevice *> *drives, const Request &r) {
  int32_t result = result_;
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    PhysicalDevice *drive = drives->get(i);
    const std::string path = drivePath(drive);
    printConsoleNote(kStarting);
    if (!waitUntilAllowed(drive)) {
      row(path, "Operation not allowed.", -1);
      result = 255;
      continue;
    }
    uint16_t deviceId = 0;
    uint32_t status = drive->getDeviceId(&deviceId);
    if (status != 0) {
      row(path, "Failed to get device ID.", static_cast<int32_t>(status));
      result = 255;
      continue;
    }
    uint8_t interfaceCode = 0;
    status = drive->getDeviceInterface(&interfaceCode);
    if (status != 0) {
      row(path, "Failed to get device type.", static_cast<int32_t>(status));
      result = 255;
      continue;
    }
    if (deviceId > kMaxTarget) {
      row(path, "The device ID does not fit the pass-through target.", -1);
      result = 255;
      continue;
    }
    const bool sata = interfaceCode == kSataInterface;
    uint8_t mode = r.mode;
    const int32_t size = r.mode == kModeF ? 0 : fileSize(r.path);
    // An empty image (or a file that tells no size, as /proc files do) is no microcode: refused
    // before the device is prepared.
    if (r.mode != kModeF && size == 0) {
      row(path, kEmptyFileText, -1);
      result = 255;
      continue;
    }
    if (size > 0) {
      const uint32_t bytes = static_cast<uint32_t>(size);
      // Without a mode asked for, an image mode 7 cannot carry goes the fall-back's way at once.
      if (mode == 7 && r.defaultMode && imageFitProblem(bytes, 7, sata, r.forceActivate) != nullptr &&
          imageFitProblem(bytes, 5, sata, false) == nullptr) {
        mode = 5;
      }
      const char *problem = imageFitProblem(bytes, mode, sata, r.forceActivate);
      if (problem != nullptr) {
        row(path, problem, -1);
        result = 255;
        continue;
      }
    }

    std::string message;
    if (mode == kModeE || mode == kModeF) {
      if (staged(controller, path, deviceId, interfaceCode, r, &result) == 0) row(path, "-", 0);
      continue;
    }
    int32_t prepared = prepare(controller, deviceId, r.path, mode, r.forceActivate, &message);
    if (prepared != 0) {
      row(path, message.empty() ? "Prepare for download failed." : message, prepared);
      result = 255;
      continue;
    }
    int32_t ready = readinessCheck(controller);
    if (ready != 0) {
      row(path, "Adapter not yet ready for download.", ready);
      result = 255;
      continue;
    }
    printConsoleNote(kFlashing);
    int32_t downloaded = 0;
    if (mode == 7) {
      downloaded = chunkedDownload(controller, deviceId, r.path, sata, r.forceActivate, 7, &message);
      if (downloaded != 0 && r.defaultMode && imageFitProblem(static_cast<uint32_t>(size), 5, sata, false) == nullptr) {
        message.clear();
        prepared = prepare(controller, deviceId, r.path, 5, r.forceActivate, &message);
        if (prepared != 0) {
          row(path, message.empty() ? "Prepare for download failed." : message, prepared);
          result = 255;
          continue;
        }
        ready = readinessCheck(controller);
        if (ready != 0) {
          row(path, "Controller not yet ready for download.", ready);
          result = 255;
          continue;
        }
        mode = 5;
      }
    }
    if (mode == 5) downloaded = mode5Download(controller, deviceId, r.path, sata, &message);
    if (downloaded == 0) {
      row(path, "-", 0);
    } else {
      if (downloaded == kFwHardwareUnsupported) message = "Unsupported Hardware";
      if (message.empty()) message = getfwerrordescription(downloaded);
      row(path, message, downloaded);
      result = downloaded;
    }
  }
  return result;
}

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
  const bool sata = reference == kSataInterface;
  uint8_t record[kPrepareRecordBytes] = {0};
  int32_t result = result_;
  int32_t lastAccepted = -1;
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    PhysicalDevice *drive = drives->get(i);
    const std::string path = drivePath(drive);
    if (!waitUntilAllowed(drive)) {
      row(path, "Operation not allowed.", 255);
      result = 255;
      continue;
    }
    uint16_t deviceId = 0;
    const uint32_t status = drive->getDeviceId(&deviceId);
    if (status != 0) {
      row(path, "Failed to get device ID.", static_cast<int32_t>(status));
      result = 255;
      continue;
    }
    if (deviceId > kMaxTarget) {
      row(path, "The device ID does not fit the pass-through target.", -1);
      result = 255;
      continue;
    }
    record[8 + deviceId / 8] |= static_cast<uint8_t>(1u << (deviceId % 8));
    if (result == 255) row(path, "-", 0);
    lastAccepted = deviceId;
  }
  // Nothing is prepared for an update no drive takes part in.
  if (lastAccepted < 0) return handleOuput(-1, "No drive can take part in the download");

  const int32_t size = fileSize(r.path);
  if (size < 0) return handleOuput(-1, "File open failed.");
  if (size == 0) return handleOuput(-1, kEmptyFileText);
  if (r.mode != 5 && r.mode != 7) return handleOuput(-1, "Invalid mode.");
  const char *problem = imageFitProblem(static_cast<uint32_t>(size), r.mode, sata, r.forceActivate);
  if (problem != nullptr) return handleOuput(-1, problem);
  record[0] = static_cast<uint8_t>(transferCount(static_cast<uint32_t>(size), r.mode, r.forceActivate));
  const uint32_t announced = r.mode == 5 ? roundUp(static_cast<uint32_t>(size), kBlockBytes)
                                         : static_cast<uint32_t>(size);
  std::memcpy(record + 4, &announced, 4);
  Preparation what;
  what.parallel = true;
  what.force = r.force ? 1 : 0;
  std::string message;
  int32_t status = sendPrepare(controller, what, record, &message);
  if (status != 0) {
    DisplayFWDwnloadStatus(controller, drives);
    return handleOuput(status, message.empty() ? "Prepare for download failed." : message);
  }
  status = readinessCheck(controller);
  if (status != 0) return handleOuput(status, "Controller not yet ready for download.");
  printConsoleNote(kFlashing);
  const uint16_t target = static_cast<uint16_t>(lastAccepted);
  status = r.mode == 5 ? mode5Download(controller, target, r.path, sata, &message)
                       : chunkedDownload(controller, target, r.path, sata, false, 7, &message);
  if (status != 0) {
    DisplayFWDwnloadStatus(controller, drives);
    if (status == kFwHardwareUnsupported) message = "Unsupported Hardware";
    if (message.empty()) message = getfwerrordescription(status);
    return handleOuput(status, message);
  }
  showDetailedStatus = true;
  return handleOuput(result, "Drive Firmware Download Initiated");
}

int32_t DrvOrEncFWDwnldCp::enclosures(CpController *controller, CmdObject *command,
                                      const Request &r) {
  const KeyValueList options(*command);
  VX_ENCL_LIST list;
  std::memset(&list, 0, sizeof list);
  if (currentRaidManager == nullptr || currentRaidManager->getEnclListInfo(&list) != 0) {
    list.count = 0;
  }
  const uint32_t known = list.count < kVxEnclListMaxEntries ? list.count : kVxEnclListMaxEntries;
  int32_t result = 0;
  for (int32_t i = 0; i < options.countKey(TOKEN_OBJ_ENCLOSURE); ++i) {
    const int32_t id = options.findKey(TOKEN_OBJ_ENCLOSURE, i)->getIntValue();
    const std::string path = format("/c%d/e%d", getCtrlId(), id);
    bool present = false;
    for (uint32_t e = 0; e < known; ++e) present = present || list.encl[e].device_id == id;
    if (!present) {
      row(path, "Invalid Enclosure Device ID.", -1);
      result = 255;
      continue;
    }
    const uint16_t deviceId = static_cast<uint16_t>(id);
    if (deviceId > kMaxTarget) {
      row(path, "The device ID does not fit the pass-through target.", -1);
      result = 255;
      continue;
    }
    const int32_t size = fileSize(r.path);
    if (size == 0) {
      row(path, kEmptyFileText, -1);
      result = 255;
      continue;
    }
    const char *problem =
        size > 0 ? imageFitProblem(static_cast<uint32_t>(size), 7, false, r.forceActivate) : nullptr;
    if (problem != nullptr) {
      row(path, problem, -1);
      result = 255;
      continue;
    }
    std::string message;
    int32_t status = prepare(controller, deviceId, r.path, 7, r.forceActivate, &message);
    if (status != 0) {
      row(path, message.empty() ? "Prepare for download failed." : message, status);
      result = 255;
      continue;
    }
    status = chunkedDownload(controller, deviceId, r.path, false, r.forceActivate, 7, &message);
    if (status != 0) {
      row(path, message.empty() ? getfwerrordescription(status) : message, status);
      result = status;
      continue;
    }
    report(0, "Expander FW update is in progress. It takes several minutes to complete");
  }
  return result;
}

int32_t DrvOrEncFWDwnldCp::DisplayFWDwnloadStatus(CpController *,
                                                  ArrayList<PhysicalDevice *> *drives) {
  *operationName = "Firmware Download Status";
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (adapter == nullptr) {
    return handleOuput(-1, "Failed to communicate with the controller.");
  }
  if (!adapter->isParallelPDFwUpdateSupported()) {
    return handleOuput(-1, "FW doesnot support Parallel Drive FW Update.");
  }
  std::unique_ptr<uint8_t[]> record(new (std::nothrow) uint8_t[kStatusRecordBytes]());
  if (!record) return handleOuput(-1, "Memory Allocation Failed");
  const int32_t status =
      static_cast<int32_t>(adapter->readDeviceFwDownloadStatus(record.get(), kStatusRecordBytes));
  if (status != 0) return handleOuput(status, getfwerrordescription(status));

  uint32_t taking = 0;
  for (uint32_t id = 0; id < 256; ++id) taking += (record[id / 8] >> (id % 8)) & 1;
  if (taking == 0) {
    return handleOuput(-1, statusRequest_ ? "Drive FW Update is not in progress" : "");
  }
  delete[] statusList_;
  statusList_ = new (std::nothrow) DeviceStatus[taking];
  if (statusList_ == nullptr) return handleOuput(-1, "Memory Allocation Failed");
  statusCount_ = 0;
  for (uint32_t id = 0; id < 256; ++id) {
    if (((record[id / 8] >> (id % 8)) & 1) == 0) continue;
    statusList_[statusCount_++] = {static_cast<uint16_t>(id), record[32 + id]};
  }

  json::Array rows;
  for (uint16_t i = 0; drives != nullptr && i < drives->getCount(); ++i) {
    PhysicalDevice *drive = drives->get(i);
    uint16_t deviceId = 0xFFFF;
    drive->getDeviceId(&deviceId);
    json::Object table;
    drive->PdInfo(table);
    json::Object::iterator where = table.Find("EID:Slt");
    json::Object entry;
    entry["EID:Slot"] = json::String(where != table.end() ? textOf(where->element) : "-");
    entry["DeviceID"] = json::Long(deviceId);
    const DeviceStatus *found = nullptr;
    for (uint32_t s = 0; s < statusCount_; ++s) {
      if (statusList_[s].deviceId == deviceId) found = &statusList_[s];
    }
    entry["RetCode"] = json::Long(found != nullptr ? found->status : -1);
    std::string text = "Firmware update not in progress";
    if (found != nullptr) text = found->status != 0 ? getfwerrordescription(found->status) : "Success";
    entry["Description"] = json::String(text);
    rows.Insert(entry);
    // The drive's own row joins the row array, which the status table wins over.
    if (statusRequest_) buildDriveStatusRow(drivePath(drive), "-", 0, *responseArray);
  }
  if (!rows.Empty()) {
    (*responseData)["Drive Firmware Download status"] = rows;
    (*responseData)[json::kLegacyMessage] = json::String(getLegend());
  }
  return 0;
}

int32_t DrvOrEncFWDwnldCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering DrvOrEncFWDwnldCp::process");
  statusRequest_ = false;
  result_ = 0;
  if (command == nullptr) return handleOuput(-1, "Un-supported command");
  kit::Session session;
  if (!session.open(*this, controller,
                    {"Memory Allocation Failed", "Failed to communicate with the Controller.", true})) {
    return session.ended();
  }
  Adapter *adapter = session.adapter;
  const KeyValueList options(*command);

  std::unique_ptr<ArrayList<PhysicalDevice *>> drives;
  if (options.countKey(TOKEN_OBJ_SLOT) > 0) {
    drives.reset(new (std::nothrow) ArrayList<PhysicalDevice *>(4));
    if (!drives) return handleOuput(-1, "getting PD list failed");
    const int32_t extracted = extractDriveList(controller, command, drives.get(), nullptr);
    if (extracted != 0 || drives->getCount() == 0) {
      handleOuput(-1, "No drive found!");
      return extracted != 0 ? extracted : -1;
    }
    if (!detailedStatus->Empty()) result_ = 255;
  }

  if (options.countKey(TOKEN_STATUS) > 0) {
    statusRequest_ = true;
    const int32_t status = DisplayFWDwnloadStatus(controller, drives.get());
    showDetailedStatus = true;
    return handleOuput(status != 0 ? status : result_, "None");
  }

  Request r;
  if (options.countKey(TOKEN_SOURCE_PATH) > 0) r.path = options.findKey(TOKEN_SOURCE_PATH, 0)->getValue();
  const size_t dot = r.path.find('.');
  if (dot != std::string::npos) {
    const std::string suffix = r.path.substr(dot, 4);
    if (suffix == ".dlp" || suffix == ".DLP") return handleOuput(-1, "This command is deprecated.");
  }
  if (options.countKey(TOKEN_DELAY) > 0) {
    const int32_t delay = options.findKey(TOKEN_DELAY, 0)->getIntValue();
    if (delay < 1 || delay > 300) {
      return handleOuput(-1, "Please enter a delay range between 1 and 300.");
    }
    r.delay = static_cast<uint32_t>(delay);
  }
  if (options.countKey(TOKEN_MODE) > 0) {
    const int32_t mode = options.findKey(TOKEN_MODE, 0)->getIntValue();
    if (mode == 5 || mode == 7) {
      r.mode = static_cast<uint8_t>(mode);
    } else if (mode == 0 && options.countKey(TOKEN_MODE_E) > 0) {
      r.mode = kModeE;
    } else if (mode == 0 && options.countKey(TOKEN_MODE_F) > 0) {
      r.mode = kModeF;
    } else {
      return handleOuput(-1, "Unsupported mode.");
    }
  } else {
    r.mode = 7;
    r.defaultMode = true;
  }
  r.activateNow = options.countKey(TOKEN_ACTIVATENOW) > 0;
  r.forceActivate = options.countKey(TOKEN_FORCEACTIVATE) > 0;
  r.force = options.countKey(TOKEN_FORCE) > 0;

  if (!drives) return report(enclosures(controller, command, r), std::string());
  if (options.countKey(TOKEN_PARALLEL) > 0) return parallel(controller, adapter, drives.get(), r);
  return report(oneByOne(controller, drives.get(), r), std::string());
}
