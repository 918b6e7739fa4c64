// The command DrvOrEncFWDwnldCp reads, its rows, the encodings of its frames and the status
// display; the forms are in drv_enc_fw_dwnld_drives.cpp and drv_enc_fw_dwnld_encl.cpp, the
// steps they share in drv_enc_fw_dwnld_steps.cpp.
#include "commands/firmware/drv_enc_fw_dwnld_cp.h"

#include <cstring>
#include <memory>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/firmware/flash_hdr.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/status.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/pd_microcode.h"

// Turns one download command into a status display, a refusal or a download to drives or
// enclosures. process opens the session and gathers the drives, then either shows the parallel
// update's progress or has readRequest fill a Request that the enclosure, parallel or one-by-one
// form works from. The static functions depend on nothing but their arguments, so sizes and
// microcode bytes can be judged and CDBs built before a device is involved. Rows gathered in
// detailedStatus pass through report, which makes them the response. For the status display,
// readStatusList must fill statusList_ before statusRow searches it.
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, DrvOrEncFWDwnldCp);

namespace {

constexpr uint32_t kMaxTransfers = 255;          // the prepare record's count is one byte
constexpr uint32_t kMaxScsiField = 0xFFFFFF;     // WRITE BUFFER offsets and lengths: 24 bits
constexpr uint32_t kMaxAtaBlocks = 0xFFFF;       // ATA block counts and offsets: 16 bits
constexpr uint32_t kMaxDelay = 300;
// Device ids run from 0 to 255 here, so the bitmap takes the first 32 bytes of the record and one
// status byte per id follows it.
constexpr uint32_t kStatusRecordDeviceCount = 256;         // the status record's bitmap
constexpr uint16_t kNoEnclosure = 0xFFFF;

// The visitor turns the element into text, so the caller need not know which JSON type it holds.
std::string textOf(const json::UnknownElement &element) {
  json::UnknownElement::const_toStringVisitor visitor;
  element.Accept(visitor);
  return visitor.text;
}

}  // namespace

DrvOrEncFWDwnldCp::DrvOrEncFWDwnldCp() { *operationName = kOperationName; }

// The object owns statusList_, which readStatusList allocates with new[]; a pointer from
// getStatusList dies with it.
DrvOrEncFWDwnldCp::~DrvOrEncFWDwnldCp() { delete[] statusList_; }

// --- Encodings --------------------------------------------------------------------------

uint32_t DrvOrEncFWDwnldCp::paddedToBlocks(uint32_t size) {
  // Rounds up to whole blocks: 1000 bytes become 1511 / 512 = 2 blocks, or 1024 bytes, while 1024
  // stays 1024 and 0 stays 0. The sum is made in 64 bits so that adding 511 cannot wrap.
  return static_cast<uint32_t>((uint64_t{size} + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
}

// Mode 7 counts its chunks, the last of which may be short, plus one transfer for a forced
// activation. An image of 100000 bytes takes 4 chunks, so 4 is announced, or 5 with forceActivate.
// Other modes announce a single transfer.
uint32_t DrvOrEncFWDwnldCp::transferCount(uint32_t size, uint8_t mode, bool forceActivate) {
  if (mode != 7) return 1;
  const uint32_t chunks = static_cast<uint32_t>((uint64_t{size} + kChunkBytes - 1) / kChunkBytes);
  return chunks + (forceActivate ? 1 : 0);
}

namespace {
const char kShortFileText[] = "The file is shorter than a microcode header.";
}  // namespace

// The checks build on each other: the size must cover a header before one is copied out, and the
// header's length must lie within the bytes before it bounds the checksum loop.
const char *DrvOrEncFWDwnldCp::microcodeProblem(const std::vector<uint8_t> &bytes) {
  if (bytes.empty()) return kEmptyFileText;
  if (bytes.size() < kVxMicrocodeHeaderBytes) return kShortFileText;
  VX_PD_MICROCODE_HEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.magic != kVxMicrocodeMagic) return "The file is not a drive microcode.";
  // Both bounds matter later: the lower one keeps the body from starting past its end, the upper
  // one keeps the subtraction and the loop below inside the buffer.
  if (header.length < kVxMicrocodeHeaderBytes || header.length > bytes.size()) {
    return "The file is shorter than the microcode its header describes.";
  }
  // What lies past the microcode can only be the padding of its last block.
  if (bytes.size() - header.length >= kBlockBytes) {
    // A header length of 1000 in a file of 1024 bytes leaves 24 bytes and passes; in a file of
    // 1512 bytes it leaves 512, a whole block, and is refused.
    return "The file holds more than the microcode its header describes.";
  }
  // The checksum is the plain sum of the body's bytes in 32 bits, leaving out the header, which
  // carries the expected value.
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
  // Comparing the lengths first stops a model that is merely the beginning of the product, or the
  // reverse, from matching. strnlen also copes with a model that fills its field without a
  // terminating zero.
  return strnlen(header.model, sizeof header.model) == length &&
         std::memcmp(header.model, product, length) == 0;
}

std::string DrvOrEncFWDwnldCp::microcodeRevision(const std::vector<uint8_t> &bytes) {
  VX_PD_MICROCODE_HEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  std::string revision(header.revision, strnlen(header.revision, sizeof header.revision));
  // Brings the text to the exact INQUIRY width, so the two can be compared directly: a shorter
  // revision gains blanks, a longer one is cut.
  revision.resize(kVxInquiryRevisionBytes, ' ');
  return revision;
}

// The limits keep later narrowing in the CDBs and the prepare record from losing bits. Mode F
// carries no image, so it passes whatever the size.
const char *DrvOrEncFWDwnldCp::imageFitProblem(uint32_t size, uint8_t mode, bool sata,
                                               bool forceActivate) {
  // A device reads a microcode's header before anything else: a shorter file is no microcode.
  if (mode != kModeF && size < kVxMicrocodeHeaderBytes) return kShortFileText;
  const uint64_t padded = paddedToBlocks(size);
  switch (mode) {
    case 7:
      // 255 chunks of 32768 bytes hold 8355840 bytes; a forced activation uses up one transfer and
      // leaves room for 254 chunks, or 8323072 bytes.
      if (transferCount(size, 7, forceActivate) > kMaxTransfers) {
        return "The image needs more than 255 transfers; use mode=5";
      }
      if (sata ? padded / kBlockBytes > kMaxAtaBlocks : size > kMaxScsiField) {
        return "The image is too large for a mode 7 download";
      }
      return nullptr;
    case 5:
      // SATA is measured in padded blocks, at most 65535 of them or 33553920 bytes. SCSI is
      // measured by the unpadded size, because that is the length mode5Cdb puts in the CDB.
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
  // All 16 bytes are copied whatever the CDB's length, so nothing from an earlier use of the
  // caller's buffer remains behind the command.
  std::memcpy(cdb, built.bytes, sizeof cdb);
  return built.length;
}

// DOWNLOAD MICROCODE in ATA PASS-THROUGH(12), PIO data-out counted in blocks; the block count
// is 16 bits across the count and LBA low fields.
scsi::Cdb downloadMicrocode(uint8_t subcommand, uint32_t blocks, uint32_t blockOffset) {
  // Count and offset are each split low byte first: a block offset of 300 (0x012C) gives 0x2C,
  // then 0x01. Higher bits are dropped by the casts, so callers must keep both values within 16
  // bits.
  return scsi::ataPassThrough12(
      scsi::kAtaPioDataOut, scsi::kAtaLengthInBlocks | scsi::kAtaLengthInCount,
      {subcommand, static_cast<uint8_t>(blocks), static_cast<uint8_t>(blocks >> 8),
       static_cast<uint8_t>(blockOffset), static_cast<uint8_t>(blockOffset >> 8),
       ata::kDeviceLegacy, ata::kDownloadMicrocode});
}

} // namespace

// SCSI takes the offset and length in bytes, SATA in blocks: the second chunk's offset of 32768
// becomes block 64. The division drops any remainder, so for SATA both must be multiples of 512.
// The mode has no effect on the SATA form.
uint8_t DrvOrEncFWDwnldCp::chunkCdb(bool sata, uint8_t mode, uint32_t offset, uint32_t length,
                                    uint8_t (&cdb)[16]) {
  if (sata) {
    return takeCdb(downloadMicrocode(ata::kMicrocodeWithOffsets, length / kBlockBytes,
                                     offset / kBlockBytes),
                   cdb);
  }
  return takeCdb(scsi::writeBuffer10(mode, offset, length), cdb);
}

// The two forms describe the same transfer differently: SATA counts the padded blocks, SCSI names
// the file's own size.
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
  // Offset and length are zero because activation sends no data; it acts on microcode the device
  // already holds.
  return takeCdb(scsi::writeBuffer10(kModeF, 0, 0), cdb);
}

uint8_t DrvOrEncFWDwnldCp::inquiryCdb(uint8_t (&cdb)[16]) {
  return takeCdb(scsi::inquiry(255), cdb);
}

// --- The command ----------------------------------------------------------------------------

// The options of a download: null, or the refusal.
const char *DrvOrEncFWDwnldCp::readRequest(const KeyValueList &options, Request *r) const {
  // Without a source the path stays empty, which is not refused here, since activating stored
  // microcode needs no file.
  if (options.countKey(TOKEN_SOURCE_PATH) > 0) {
    r->path = options.findKey(TOKEN_SOURCE_PATH, 0)->getValue();
  }
  const size_t dot = r->path.find('.');
  if (dot != std::string::npos) {
    const std::string suffix = r->path.substr(dot, 4);
    if (suffix == ".dlp" || suffix == ".DLP") return "This command is deprecated.";
  }
  if (options.countKey(TOKEN_DELAY) > 0) {
    const int32_t delay = options.findKey(TOKEN_DELAY, 0)->getIntValue();
    // The range is checked while the value is still signed; converted first, a negative delay
    // would become a huge unsigned one. With no delay option the Request keeps its default of 15.
    if (delay < 1 || delay > static_cast<int32_t>(kMaxDelay)) {
      return "Please enter a delay range between 1 and 300.";
    }
    r->delay = static_cast<uint32_t>(delay);
  }
  // Remembered apart from the mode, because a mode 7 the user asked for and a mode 7 taken by
  // default are treated differently when an image does not fit.
  r->defaultMode = options.countKey(TOKEN_MODE) == 0;
  if (!r->defaultMode) {
    const int32_t mode = options.findKey(TOKEN_MODE, 0)->getIntValue();
    if (mode == 5 || mode == 7) {
      r->mode = static_cast<uint8_t>(mode);
    } else if (mode == 0 && options.countKey(TOKEN_MODE_E) > 0) {
      r->mode = kModeE;
    } else if (mode == 0 && options.countKey(TOKEN_MODE_F) > 0) {
      r->mode = kModeF;
    } else {
      return "Unsupported mode.";
    }
  }
  r->activateNow = options.countKey(TOKEN_ACTIVATENOW) > 0;
  r->forceActivate = options.countKey(TOKEN_FORCEACTIVATE) > 0;
  r->force = options.countKey(TOKEN_FORCE) > 0;
  return nullptr;
}

int32_t DrvOrEncFWDwnldCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering DrvOrEncFWDwnldCp::process");
  // Both members outlive a call, so they are reset before anything can return.
  statusRequest_ = false;
  result_ = 0;
  if (command == nullptr) return handleOuput(-1, "Un-supported command");
  kit::Session session;
  const kit::Prologue prologue = {"Memory Allocation Failed",
                                   "Failed to communicate with the Controller.", true};
  if (!session.open(*this, controller, prologue)) {
    return session.ended();
  }
  const KeyValueList options(*command);
  std::unique_ptr<ArrayList<PhysicalDevice *>> drives;
  // The drive list is created just when slots were named; a null list is what later selects the
  // enclosure form.
  if (options.countKey(TOKEN_OBJ_SLOT) > 0) {
    drives.reset(new (std::nothrow) ArrayList<PhysicalDevice *>(4));
    if (!drives) return handleOuput(-1, "getting PD list failed");
    const int32_t extracted = extractDriveList(controller, command, drives.get(), nullptr);
    if (extracted != 0 || drives->getCount() == 0) {
      handleOuput(-1, "No drive found!");
      // An extraction that succeeds but yields no drive must still fail, hence the -1; otherwise
      // the extraction's own status is returned.
      return extracted != 0 ? extracted : -1;
    }
    // Rows present at this point, although drives were found, turn an otherwise successful status
    // display into 255.
    if (!detailedStatus->Empty()) result_ = 255;
  }
  // Handled before readRequest, so asking for progress is not subject to the checks on path, delay
  // and mode.
  if (options.countKey(TOKEN_STATUS) > 0) {
    statusRequest_ = true;
    const int32_t status = DisplayFWDwnloadStatus(controller, drives.get());
    showDetailedStatus = true;
    return handleOuput(status != 0 ? status : result_, "None");
  }
  Request r;
  const char *refusal = readRequest(options, &r);
  if (refusal != nullptr) return handleOuput(-1, refusal);
  if (!drives) return report(enclosures(controller, command, r), std::string());
  // The parallel form returns its result directly, without passing through report as the other two
  // forms do.
  if (options.countKey(TOKEN_PARALLEL) > 0) {
    return parallel(controller, session.adapter, drives.get(), r);
  }
  return report(oneByOne(controller, drives.get(), r), std::string());
}

// --- Rows and output ------------------------------------------------------------------------

void DrvOrEncFWDwnldCp::row(const std::string &path, const std::string &message,
                            int32_t status) {
  buildDriveStatusRow(path, message, static_cast<uint32_t>(status));
}

bool DrvOrEncFWDwnldCp::failTarget(const std::string &path, const std::string &message,
                                   int32_t status, int32_t *result, int32_t becomes) {
  row(path, message, status);
  *result = becomes;
  return false;
}

// The per-device rows are the response data of the drive and enclosure forms.
int32_t DrvOrEncFWDwnldCp::report(int32_t result, const std::string &text) {
  // Rows move only when no other response exists, so a response already built is not overwritten.
  // They are cleared from detailedStatus afterwards so that they do not remain in both places, and
  // this must precede handleOuput.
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
  return driveAddressText(getCtrlId(), encl, slot);
}

int32_t DrvOrEncFWDwnldCp::fileSize(const std::string &path) const {
  return imageFileSize(path.c_str());
}

// --- The status display ---------------------------------------------------------------------

// The drives taking part in the parallel update (the status record's bitmap) with their
// status bytes: 0, or the failure already printed.
int32_t DrvOrEncFWDwnldCp::readStatusList(Adapter *adapter, uint32_t *taking) {
  // The trailing parentheses zero the record, so bytes the read does not fill count as no device
  // and status 0.
  std::unique_ptr<uint8_t[]> record(new (std::nothrow) uint8_t[kStatusRecordBytes]());
  if (!record) return handleOuput(-1, "Memory Allocation Failed");
  const int32_t status =
      static_cast<int32_t>(adapter->readDeviceFwDownloadStatus(record.get(), kStatusRecordBytes));
  if (status != 0) return handleOuput(status, getfwerrordescription(status));
  // One bit per device id, lowest bit first: id 10 is bit 2 of byte 1.
  const auto takes = [&](uint32_t id) { return ((record[id / 8] >> (id % 8)) & 1) != 0; };
  *taking = 0;
  // A first pass counts the drives so that the list can be allocated at its exact size; the second
  // pass fills it using the same test.
  for (uint32_t id = 0; id < kStatusRecordDeviceCount; ++id) *taking += takes(id) ? 1 : 0;
  if (*taking == 0) return 0;
  delete[] statusList_;
  statusList_ = new (std::nothrow) DeviceStatus[*taking];
  if (statusList_ == nullptr) return handleOuput(-1, "Memory Allocation Failed");
  statusCount_ = 0;
  for (uint32_t id = 0; id < kStatusRecordDeviceCount; ++id) {
    // The status bytes start at 32, right behind the 256-bit bitmap, so the status of id 10 is
    // byte 42.
    if (takes(id)) statusList_[statusCount_++] = {static_cast<uint16_t>(id), record[32 + id]};
  }
  return 0;
}

// A drive's row of the status table.
json::Object DrvOrEncFWDwnldCp::statusRow(PhysicalDevice *drive) const {
  // This start value lies above the ids 0 to 255 in the list, so a drive whose id is not filled in
  // matches no entry.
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
  // A drive outside the update has no entry and shows -1, which stays distinct from the unsigned
  // status byte of a drive taking part, where 0 means success.
  entry["RetCode"] = json::Long(found != nullptr ? found->status : -1);
  std::string text = "Firmware update not in progress";
  if (found != nullptr) {
    text = found->status != 0 ? getfwerrordescription(found->status) : "Success";
  }
  entry["Description"] = json::String(text);
  return entry;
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
  uint32_t taking = 0;
  const int32_t status = readStatusList(adapter, &taking);
  if (status != 0) return status;
  if (taking == 0) {
    // Outside a status request the result is still -1, but the text is empty.
    return handleOuput(-1, statusRequest_ ? "Drive FW Update is not in progress" : "");
  }
  json::Array rows;
  // The list is null when no slots were named; the loop is then skipped, no table is added and the
  // answer is 0.
  for (uint16_t i = 0; drives != nullptr && i < drives->getCount(); ++i) {
    rows.Insert(statusRow(drives->get(i)));
    // The drive's own row joins the row array, which the status table wins over.
    if (statusRequest_) buildDriveStatusRow(drivePath(drives->get(i)), "-", 0, *responseArray);
  }
  if (!rows.Empty()) {
    (*responseData)["Drive Firmware Download status"] = rows;
    (*responseData)[json::kLegacyMessage] = json::String(getLegend());
  }
  return 0;
}
