// The steps the drive and enclosure downloads are made of: the preparation, the readiness
// check, the transfers in chunks or in one piece, the activation and the pass-through under
// them all.
#include "commands/firmware/drv_enc_fw_dwnld_cp.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "commands/kit/processor_kit.h"
#include "core/ct_message.h"
#include "core/file_io.h"
#include "core/output_mode.h"
#include "core/regular_file.h"
#include "core/status.h"
#include "core/system.h"
#include "model/adapter.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_common.h"
#include "wire/vki/vx_ctrl_info.h"

namespace {

// What a refused preparation of a download means, by firmware status.
constexpr VxCodeWord kPrepareMessages[] = {
    {kFwCommandUnsupported, "Firmware doesn't support microcode update to multiple drives"},
    {kFwInvalidArguments, "One or more input Parameters is invalid"},
    {kFwNoDevice, "Invalid device ID"},
    {kFwNoMemory, "Firmware can't allocate sufficient memory"},
    {kFwHardwareUnsupported, "Unsupported Hardware"},
    {kFwArrayBusy, "Only one Drive can be updated within an array at once"},
};

// The table is keyed by unsigned firmware codes, so a negative status is turned away before the
// cast; -1 would otherwise be looked up as 4294967295. A null answer makes sendPrepare use its
// general text.
const char *prepareMessage(int32_t status) {
  return status < 0 ? nullptr : vxWordOf(kPrepareMessages, static_cast<uint32_t>(status), nullptr);
}

}  // namespace

// --- What the steps share -------------------------------------------------------------------

const char *DrvOrEncFWDwnldCp::sizeRefusal(int32_t size) {
  // A negative size is how fileSize reports a file it could not measure.
  if (size < 0) return "File open failed.";
  if (size == 0) return kEmptyFileText;
  return nullptr;
}

// Unlike sizeRefusal, a negative size is no refusal here: the failure to open the file is left for
// the later step that measures it again, such as prepare.
const char *DrvOrEncFWDwnldCp::imageRefusal(int32_t size, uint8_t mode, bool sata,
                                            bool forceActivate) {
  if (size == 0) return kEmptyFileText;
  if (size < 0) return nullptr;
  return imageFitProblem(static_cast<uint32_t>(size), mode, sata, forceActivate);
}

// Writes byte 0 (the number of transfers) and bytes 4 to 7 (the size, in host byte order) and
// leaves the rest alone. The bytes from 8 on hold the drive bits set by enlist, so they must
// survive this call.
void DrvOrEncFWDwnldCp::fillPrepareRecord(uint8_t *record, uint32_t size, uint8_t mode,
                                          bool forceActivate) {
  record[0] = static_cast<uint8_t>(transferCount(size, mode, forceActivate));
  // Mode 5 sends the image padded to whole blocks, so the padded size is announced; the other
  // modes announce the file's own size.
  const uint32_t announced = mode == 5 ? paddedToBlocks(size) : size;
  std::memcpy(record + 4, &announced, 4);
}

std::string DrvOrEncFWDwnldCp::orText(const std::string &text, const char *fallback) {
  return text.empty() ? std::string(fallback) : text;
}

std::string DrvOrEncFWDwnldCp::downloadFailureText(int32_t status, const std::string &message) {
  // This status has a fixed text that wins over any message the transfer left.
  if (status == kFwHardwareUnsupported) return "Unsupported Hardware";
  return message.empty() ? getfwerrordescription(status) : message;
}

// --- The preparation ------------------------------------------------------------------------

int32_t DrvOrEncFWDwnldCp::sendPrepare(CpController *controller, const Preparation &what,
                                       uint8_t *record, std::string *message) {
  // Without an adapter the message stays empty, and callers fall back to their own text through
  // orText.
  Adapter *adapter = kit::adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  int32_t status = 0;
  // Only kFwWrongState, another update still running, is worth waiting for; any other answer, good
  // or bad, leaves the loop at once. The wait follows each refused attempt, the last one included.
  for (uint32_t attempt = 0; attempt < kPrepareAttempts; ++attempt) {
    status = static_cast<int32_t>(
        what.parallel
            ? adapter->prepareParallelFwDownload(what.force, record, kPrepareRecordBytes)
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
  // A status without an entry in the table is replaced by kStatusSignedFailure, so the caller does
  // not see the firmware's code; a status with an entry is returned unchanged.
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
  // The size is measured here rather than passed in, so the record announces the file as it is
  // now, and a missing or empty file is refused before the adapter is asked.
  const int32_t size = fileSize(path);
  const char *refusal = sizeRefusal(size);
  if (refusal != nullptr) {
    *message = refusal;
    return kStatusSignedFailure;
  }
  // Zeroed because fillPrepareRecord sets only some of the bytes. No drive bit is set for a single
  // device: it is named by what.deviceId instead.
  uint8_t record[kPrepareRecordBytes] = {0};
  fillPrepareRecord(record, static_cast<uint32_t>(size), mode, forceActivate);
  Preparation what;
  what.deviceId = deviceId;
  return sendPrepare(controller, what, record, message);
}

// The controller information, read afresh, says the controller is ready.
int32_t DrvOrEncFWDwnldCp::readinessCheck(CpController *controller) {
  // Only the success of the request counts; nothing in info is looked at. A missing adapter is
  // treated as a failed request.
  Adapter *adapter = kit::adapterOf(controller);
  VX_CTRL_INFO info;
  const int32_t status = adapter != nullptr
                             ? static_cast<int32_t>(adapter->getControllerInfo(&info))
                             : kStatusSignedFailure;
  if (status != 0) {
    // This prints the general failure only; the caller adds the row or the result for its own
    // target.
    printCtMessage(0x36017, static_cast<int32_t>(getCtrlId()),
                   "Get Controller Info command failed");
    std::fflush(stdout);
  }
  return status;
}

// --- The transfers --------------------------------------------------------------------------

// The image opened for reading; null once its failure is told (the staged download names it in
// its message, the others print it).
FileHandle *DrvOrEncFWDwnldCp::openImage(const std::string &path, bool inMessage,
                                         std::string *message) const {
  // The handle belongs to the caller, which must close it through FileIO.
  FileHandle *file = FileIO::getInstance()->openInputFile(path.c_str(), kImageFileLimit);
  if (file != nullptr) return file;
  if (inMessage) {
    *message = "Failed to open file.";
  } else {
    printCtMessage(0x30009, path.c_str());
    std::fflush(stdout);
  }
  return nullptr;
}

// Sends the file in pieces and, for a deferred download to a device that is not SATA, follows them
// with one activation. Mode E comes in with deferred false, so it ends with the image stored and
// stagedSteps decides on the activation.
int32_t DrvOrEncFWDwnldCp::chunkedDownload(CpController *controller, uint16_t deviceId,
                                           const std::string &path, bool sata, bool deferred,
                                           uint8_t mode, std::string *message) {
  const int32_t size = fileSize(path);
  if (size < 0) {
    *message = "File open failed.";
    return kStatusSignedFailure;
  }
  FileHandle *file = openImage(path, mode == kModeE, message);
  if (file == nullptr) return kStatusSignedFailure;
  const int32_t status = sendChunks(controller, deviceId, file, static_cast<uint32_t>(size), sata,
                                    deferred, mode, message);
  // Closed before the status is looked at, so a failed transfer releases the file too.
  FileIO::getInstance()->close(file);
  // The activation goes out only after all chunks were accepted; its status then becomes the
  // result of the whole download.
  if (status == 0 && deferred && !sata) return activate(controller, deviceId, message);
  return status;
}

// The file in chunks at increasing offsets, each in the CDB of the mode (a deferred activation
// stores them as mode E does); a SATA drive counts whole blocks, so a last partial block goes
// out zero-filled.
int32_t DrvOrEncFWDwnldCp::sendChunks(CpController *controller, uint16_t deviceId,
                                      FileHandle *file, uint32_t total, bool sata, bool deferred,
                                      uint8_t mode, std::string *message) {
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunkBytes]);
  if (!chunk) return kStatusSignedFailure;
  // A total of 0 sends nothing and returns success, so an empty image has to be refused before
  // this point.
  for (uint32_t offset = 0; offset < total;) {
    // A file of two and a half chunks gives a full chunk, a full chunk and then a half: the
    // remainder is taken once it is smaller than kChunkBytes.
    const uint32_t wanted = total - offset < kChunkBytes ? total - offset : kChunkBytes;
    // A short read, for instance of a file that shrank after it was measured, ends the download
    // before the incomplete chunk is sent. Chunks already sent are not taken back.
    if (FileIO::getInstance()->read(chunk.get(), 1, wanted, file) != wanted) {
      *message = "File read failed.";
      return -1;
    }
    // The padded length must still fit the buffer, so kChunkBytes has to be a whole number of
    // blocks; otherwise the zero fill of a full chunk would run past its end.
    const uint32_t length = sata ? paddedToBlocks(wanted) : wanted;
    // The buffer is reused, so without the fill the tail of the last block would carry bytes of
    // the previous chunk. For a device that is not SATA the length to fill is 0.
    std::memset(chunk.get() + wanted, 0, length - wanted);
    uint8_t cdb[16];
    const uint8_t cdbLength = chunkCdb(sata, deferred ? kModeE : mode, offset, length, cdb);
    const int32_t status =
        passThrough(controller, deviceId, true, cdb, cdbLength, chunk.get(), length);
    // The first refused chunk ends the transfer, and its status goes back unchanged.
    if (status != 0) {
      *message = mode == kModeE ? "ModeE PD FW Download failed." : getfwerrordescription(status);
      return status;
    }
    // Advances by the file bytes read, not by the padded length, so the offset ends exactly at
    // total.
    offset += wanted;
  }
  return 0;
}

// The whole image goes out in a single command, so it is held in memory at once, unlike the
// chunked form.
int32_t DrvOrEncFWDwnldCp::mode5Download(CpController *controller, uint16_t deviceId,
                                         const std::string &path, bool sata,
                                         std::string *message) {
  const int32_t size = fileSize(path);
  if (size < 0) {
    *message = "File open failed.";
    return kStatusSignedFailure;
  }
  const uint32_t total = static_cast<uint32_t>(size);
  // The fit is checked again on the size just measured, because this size decides the allocation
  // and the CDB below.
  if (imageFitProblem(total, 5, sata, false) != nullptr) {
    *message = imageFitProblem(total, 5, sata, false);
    return kStatusSignedFailure;
  }
  FileHandle *file = openImage(path, false, message);
  if (file == nullptr) return kStatusSignedFailure;
  const uint32_t padded = paddedToBlocks(total);
  // The trailing parentheses zero the buffer, which supplies the padding after the last file byte.
  // At least one byte is asked for, so the array is never of length zero.
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[padded > 0 ? padded : 1]());
  // A failed allocation skips the read and ends in the same "File read failed." as a short read.
  const bool read = image && FileIO::getInstance()->read(image.get(), 1, total, file) == total;
  FileIO::getInstance()->close(file);
  if (!read) {
    *message = "File read failed.";
    return kStatusSignedFailure;
  }
  uint8_t cdb[16];
  const uint8_t cdbLength = mode5Cdb(sata, total, padded, cdb);
  // The padded length is sent, matching the size fillPrepareRecord announced for mode 5. The
  // message is filled in on success as well, so callers must go by the status and not by whether
  // there is a text.
  const int32_t status =
      passThrough(controller, deviceId, true, cdb, cdbLength, image.get(), padded);
  *message = getfwerrordescription(status);
  return status;
}

// --- The device's own requests --------------------------------------------------------------

int32_t DrvOrEncFWDwnldCp::activate(CpController *controller, uint16_t deviceId,
                                    std::string *message) {
  // Makes the device switch to an image stored earlier, either by deferred chunks or by a mode E
  // download. The command carries no data, hence the null buffer and length 0.
  uint8_t cdb[16];
  const uint8_t cdbLength = activationCdb(cdb);
  const int32_t status = passThrough(controller, deviceId, true, cdb, cdbLength, nullptr, 0);
  if (status != 0) *message = getfwerrordescription(status);
  return status;
}

// Used after an activation to see that the device answers again. The reply is read into a local
// buffer and dropped; only the status is of use.
int32_t DrvOrEncFWDwnldCp::inquiry(CpController *controller, uint16_t deviceId) {
  uint8_t cdb[16];
  uint8_t data[256] = {0};
  const uint8_t cdbLength = inquiryCdb(cdb);
  return passThrough(controller, deviceId, false, cdb, cdbLength, data, sizeof data);
}

// All the commands to a device go through here. The CDB is taken as an array of exactly 16 bytes,
// so a shorter buffer does not compile, while cdbLength tells how many of them are in use.
int32_t DrvOrEncFWDwnldCp::passThrough(CpController *controller, uint16_t deviceId,
                                       bool toDevice, const uint8_t (&cdb)[16], uint8_t cdbLength,
                                       uint8_t *data, uint32_t length) {
  Adapter *adapter = kit::adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  return static_cast<int32_t>(
      adapter->deviceFirmwareCommand(deviceId, toDevice, cdb, cdbLength, data, length));
}

// Flag 1 starts the offline state and 0 ends it. staged sends the 0 after a failed step too, so
// the two calls must stay paired.
int32_t DrvOrEncFWDwnldCp::sendEnableOfflineCmd(CpController *controller, uint8_t flag) {
  Adapter *adapter = kit::adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  return static_cast<int32_t>(adapter->setDeviceFwOffline(flag));
}

int32_t DrvOrEncFWDwnldCp::ModeEPdFwDownload(CpController *controller, uint16_t deviceId,
                                             const std::string &path, uint8_t interfaceCode,
                                             std::string *message) {
  // staged refuses SATA before it takes the drive offline; the check here covers a call that does
  // not come through it.
  if (interfaceCode == kSataInterface) {
    *message = "ModeE PD FW Flash is not supported on SATA Drives.";
    return kStatusSignedFailure;
  }
  // Passing deferred as false keeps chunkedDownload from activating: mode E only stores the image.
  return chunkedDownload(controller, deviceId, path, false, false, kModeE, message);
}

int32_t DrvOrEncFWDwnldCp::ModeFPdFwdownLoad(CpController *controller, uint16_t deviceId,
                                             uint8_t interfaceCode, std::string *message) {
  (void)interfaceCode;
  const int32_t status = activate(controller, deviceId, message);
  // The fixed text replaces the description activate left, while the status still carries the
  // exact reason.
  if (status != 0) *message = "ModeF PD FW Download failed.";
  return status;
}
