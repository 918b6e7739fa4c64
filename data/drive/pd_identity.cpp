// Drive identity: serial numbers, models, firmware revisions, world-wide names and NAND
// vendors, asked of the drive itself through the controller's pass-through requests (SCSI
// INQUIRY pages, ATA IDENTIFY DEVICE inside ATA PASS-THROUGH, NVMe Identify, LOG SENSE) and the
// drive-security key id from the firmware. Every length a drive reports is bounded by the
// buffer that holds its reply before it is used.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "access/controller.h"
#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "core/size_format.h"
#include "core/status.h"
#include "data/drive/pd_support.h"
#include "data/it/it_utils.h"
#include "wire/nvme/admin.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/opcodes.h"

namespace {

constexpr uint8_t kDirectionRead = kPdDirectionRead;
// Size of the reply arrays that pageListed takes by reference and that inquiry clears and fills
// whole, so a buffer handed to inquiry must be at least this large.
constexpr size_t kInquiryBufferSize = kPdInquirySize;
constexpr size_t kSerialTextSize = 64;
constexpr size_t kInqInfoTextSize = 32;
constexpr size_t kTlSerialTextSize = 32;
constexpr size_t kIdentifySize = 512;
constexpr size_t kNvmeIdentifySize = 4096;
// The size travels to the request as a single byte in getNVMeIdentityData, so the command block
// must stay below 256 bytes.
constexpr size_t kNvmeCommandSize = 212;
// 158 is 0x9E, the allocation length written into the LOG SENSE command of
// getSasSataBridgeVersion. The two must change together.
constexpr size_t kBridgeLogSize = 158;
constexpr size_t kKeyIdSize = 256;

bool haveProvider() { return VkiDataProvider::getInstance() != nullptr; }

uint32_t driveScsi(Controller *controller, uint16_t deviceId, const uint8_t *cdb,
                   uint8_t cdbLength, uint8_t *data, uint32_t length, uint8_t senseLength = 0,
                   void *sense = nullptr) {
  return pdScsiCommand(controller, deviceId, cdb, cdbLength, data, length, kDirectionRead,
                       senseLength, sense);
}

// The page codes of a supported-pages reply: byte 3 the list length, codes from byte 4, never
// past the reply buffer.
bool pageListed(const uint8_t (&reply)[kInquiryBufferSize], uint8_t page) {
  // inquiry clears the buffer first, so a reply with nothing in it counts zero codes and lists no
  // page. A length byte of 3 makes the loop look at bytes 4, 5 and 6.
  size_t count = reply[3];
  if (count > kInquiryBufferSize - 4) {
    count = kInquiryBufferSize - 4;
  }
  for (size_t i = 0; i < count; ++i) {
    if (reply[4 + i] == page) {
      return true;
    }
  }
  return false;
}

// ATA text of the identify data: byte pairs swapped.
void swappedText(const uint8_t *identify, size_t offset, size_t length, char *out) {
  // The index with its lowest bit flipped picks the other byte of the pair: out[0] comes from
  // offset + 1 and out[1] from offset. The length must be even, or the last step reads one byte
  // past the field. No terminator is written.
  for (size_t i = 0; i < length; ++i) {
    out[i] = static_cast<char>(identify[offset + (i ^ 1)]);
  }
}

void putText(char *out, size_t size, const char *text) {
  if (out != nullptr && size > 0) {
    std::snprintf(out, size, "%s", text);
  }
}

// Writing starts at the front of the buffer, so a second call replaces the text of the first. The
// size must be at least 1 for the terminator. Bytes that do not fit are left off whole: 8 bytes
// need a size of 17 for their 16 digits, while a size of 16 yields 7 bytes as 14 digits.
void appendHex(char *out, size_t size, const uint8_t *bytes, size_t count) {
  size_t at = 0;
  for (size_t i = 0; i < count && at + 2 < size; ++i) {
    std::snprintf(out + at, size - at, "%02X", bytes[i]);
    at += 2;
  }
  out[at] = '\0';
}

} // namespace

// The SCSI pass-through shared by the drive classes' reads and the self-test. The length is both
// the transfer length and the size of the data buffer, so data must hold that many bytes. A
// missing controller is answered here, which lets callers pass getController() unchecked.
uint32_t pdScsiCommand(Controller *controller, uint16_t deviceId, const uint8_t *cdb,
                       uint8_t cdbLength, uint8_t *data, uint32_t length, uint8_t direction,
                       uint8_t senseLength, void *sense) {
  if (controller == nullptr) {
    return kStatusFailure;
  }
  DcdbVkiDpParams request(VKI_FRAME_PD_SCSI, static_cast<uint8_t>(deviceId), 0, cdbLength, cdb,
                          length, DpBuffer(data, length), direction, senseLength, sense, 0, 0);
  return static_cast<uint32_t>(controller->sendCommand(&request));
}

uint32_t PdDataVki::inquiry(uint16_t deviceId, bool vpd, uint8_t page, uint8_t allocation,
                            uint8_t *reply) {
  // The standard data carries no page code.
  const scsi::Cdb cdb = vpd ? scsi::inquiryVpd(page, allocation) : scsi::inquiry(allocation);
  // The transfer covers the whole buffer although the drive sends no more than the allocation.
  // Clearing it first makes the bytes after a short reply read as zero instead of leftovers from
  // the stack.
  std::memset(reply, 0, kPdInquirySize);
  return heldDriveRead(deviceId, cdb.bytes, cdb.length, reply, kPdInquirySize);
}

// Answers a repeated read from memory. An entry matches on device id, the exact command bytes and
// the length, so the same page asked with another allocation is a separate entry. The
// supported-pages list is asked with identical bytes by getSASDriveInqInfo and
// isDrivePageSupported, so within one generation the second of them sends nothing for the same
// drive.
uint32_t PdDataVki::heldDriveRead(uint16_t deviceId, const uint8_t *cdb, uint8_t cdbLength,
                                  uint8_t *data, uint32_t length) {
  Controller *controller = getController();
  if (controller == nullptr) return kStatusFailure;
  // The generation is taken before the drive is asked. If it moves on while the request runs, the
  // new entry still belongs to the old generation and the next call drops it with the others.
  const uint64_t generation = controller->readGeneration();
  if (generation != heldReadsGeneration_) {
    heldReads_.clear();
    heldReadsGeneration_ = generation;
  }
  const std::vector<uint8_t> key(cdb, cdb + cdbLength);
  for (const HeldRead &held : heldReads_) {
    // The length has to match as well, because the copy below takes that many bytes out of the
    // held reply.
    if (held.deviceId == deviceId && held.cdb == key && held.bytes.size() == length) {
      std::memcpy(data, held.bytes.data(), length);
      return 0;
    }
  }
  const uint32_t status = driveScsi(controller, deviceId, cdb, cdbLength, data, length);
  // A failed request is asked again by the next caller.
  if (status == 0) {
    // Reached only when no entry matched, so the list gains no duplicates. The full length is
    // copied, including the part the drive may have left unwritten, which is why callers clear the
    // buffer beforehand.
    heldReads_.push_back(HeldRead{deviceId, key, std::vector<uint8_t>(data, data + length)});
  }
  return status;
}

uint32_t PdDataVki::getSATAIdentifyData(uint8_t *identify) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getSATAIdentifyData) ",
         pdInfo_->device_id);
  if (!haveProvider() || identify == nullptr) {
    return kStatusFailure;
  }
  // The register bytes are zero except the last, the command. The transfer length is taken from
  // the transport, not from the count register, so the 512 bytes given to heldDriveRead decide how
  // much is moved.
  const scsi::Cdb cdb =
      scsi::ataPassThrough12(scsi::kAtaPioDataIn, scsi::kAtaFromDevice | scsi::kAtaLengthInTpsiu,
                             {0, 0, 0, 0, 0, 0, ata::kIdentifyDevice});
  return heldDriveRead(pdInfo_->device_id, cdb.bytes, cdb.length, identify, kIdentifySize);
}

// Fills 68 characters without a terminator: serial number at 0, model at 20, firmware revision at
// 60. The caller needs room for all 68 and must go by the length. The padding blanks of the ATA
// fields are kept, and on failure neither output is touched.
uint32_t PdDataVki::getSATAPDRevision(char *text, uint8_t *length) {
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getSATAPDRevision) ",
         pdLoggedId(*this));
  if (text == nullptr || length == nullptr) {
    return kStatusFailure;
  }
  uint8_t identify[kIdentifySize] = {};
  uint32_t status = getSATAIdentifyData(identify);
  if (status != 0) {
    return status;
  }
  // The identify data is defined in 16-bit words, so the offsets are doubled word numbers: word 10
  // is byte 20, word 27 is byte 54 and word 23 is byte 46.
  swappedText(identify, 20, 20, text);      // serial number
  swappedText(identify, 54, 40, text + 20); // model number
  swappedText(identify, 46, 8, text + 60);  // firmware revision
  *length = 68;
  return 0;
}

// There is no status to return: once the buffer of 64 bytes is cleared, every failure leaves an
// empty string, and the caller tells success by a non-empty one.
void PdDataVki::getVPDPage80SNo(char *serial) {
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getVPDPage80SNo) ", pdLoggedId(*this));
  if (serial == nullptr) {
    return;
  }
  std::memset(serial, 0, kSerialTextSize);
  if (!haveProvider() || getVxPdInfo() != 0) {
    return;
  }
  uint8_t reply[kInquiryBufferSize];
  uint16_t id = pdInfo_->device_id;
  // The page code is echoed in byte 1 of the reply. Checking it keeps data of another kind from
  // being read as a serial number.
  if (inquiry(id, true, 0x80, 64, reply) != 0 || reply[1] != 0x80) {
    return;
  }
  // The length is two bytes, high byte first, and does not count the 4-byte header: 0x00 0x14
  // means 20 characters from byte 4.
  size_t pageLength = size_t(reply[2]) << 8 | reply[3];
  if (pageLength > 64) {
    // Asked again for the whole page, as far as one allocation byte reaches.
    uint8_t allocation = static_cast<uint8_t>(pageLength < 255 ? pageLength : 255);
    if (inquiry(id, true, 0x80, allocation, reply) != 0 || reply[1] != 0x80) {
      return;
    }
  }
  // The page's own length, but never past the reply buffer.
  if (pageLength > sizeof reply - 4) {
    pageLength = sizeof reply - 4;
  }
  size_t n = 0;
  // Characters that cannot be printed are skipped, not treated as the end, so zero bytes inside or
  // after the serial vanish while blanks stay. At most 63 characters are taken, and the cleared
  // buffer supplies the terminator.
  for (size_t i = 0; i < pageLength && n < kSerialTextSize - 1; ++i) {
    if (std::isprint(reply[4 + i])) {
      serial[n++] = static_cast<char>(reply[4 + i]);
    }
  }
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getVPDPage80SNo) value=%s ", id,
         serial);
}

uint32_t PdDataVki::tlReadUnitSerialPage(char *serial) {
  appLog(AppLogLevel::INFO, "Entering (PdDataVki::tlReadUnitSerialPage) ");
  if (serial == nullptr) {
    return kStatusFailure;
  }
  std::memset(serial, 0, kTlSerialTextSize);
  uint32_t type = 0;
  uint32_t ctrlId = 0;
  // Without library ids the answer is success with an empty serial, so a caller has to look at the
  // text as well as the status.
  if (!ITUtils::libraryIds(getController(), &type, &ctrlId)) {
    return 0;
  }
  if (pdId_ == nullptr) {
    return kStatusFailure;
  }
  // The drive is named by its whole device id: the library maps it to the device's handle.
  std::string text;
  const int32_t status =
      ITUtils::readUnitSerialNumber(type, ctrlId, pdId_->getDeviceId(), &text);
  if (status != 0) {
    return static_cast<uint32_t>(status);
  }
  // At most 31 characters are copied into the 32 cleared bytes, so the last one remains the
  // terminator. A serial of 40 characters is cut to its first 31.
  std::memcpy(serial, text.data(), std::min(text.size(), kTlSerialTextSize - 1));
  return 0;
}

uint32_t PdDataVki::getSASDriveInqInfo(char *text) {
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getSASDriveInqInfo) ",
         pdLoggedId(*this));
  if (!haveProvider() || text == nullptr || pdId_ == nullptr) {
    return kStatusFailure;
  }
  uint16_t id = pdId_->getDeviceId();
  uint8_t reply[kInquiryBufferSize];
  uint32_t status = inquiry(id, true, 0x00, 0x20, reply);
  // A page that is not listed gives "N/A" with status 0, since the list itself was read. A failed
  // request also gives "N/A" but returns its status. Asking for the page only when it is listed
  // spares the drive a command it would reject.
  if (status == 0 && pageListed(reply, 0xC0)) {
    std::memset(text, 0, kInqInfoTextSize);
    status = inquiry(id, true, 0xC0, 0x20, reply);
    if (status == 0) {
      // The text is the 8 bytes after the 4-byte page header. The buffer must hold 32 bytes,
      // because all of them are cleared above.
      std::memcpy(text, reply + 4, 8);
      text[8] = '\0';
    } else {
      putText(text, kInqInfoTextSize, "N/A");
    }
  } else {
    putText(text, kInqInfoTextSize, "N/A");
  }
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getSASDriveInqInfo) value=%s",
         id, text);
  return status;
}

// A drive that cannot be asked answers 0, the same as a page that is not listed, so 0 does not
// prove the page is absent.
uint8_t PdDataVki::isDrivePageSupported(uint8_t page) {
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::isDrivePageSupported) ",
         pdLoggedId(*this));
  if (!haveProvider() || getVxPdInfo() != 0) {
    return 0;
  }
  uint8_t reply[kInquiryBufferSize];
  // The allocation of 0x20 leaves room for the 4-byte header and 28 page codes.
  if (inquiry(pdInfo_->device_id, true, 0x00, 0x20, reply) != 0) {
    return 0;
  }
  uint8_t supported = pageListed(reply, page) ? 1 : 0;
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::isDrivePageSupported)  pageSupported=%d ",
         pdInfo_->device_id, supported);
  return supported;
}

uint32_t PdDataVki::getWWN(char *text, size_t size) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  if (text == nullptr || size == 0) {
    return kStatusFailure;
  }
  // The device-identification page image, in its two halves.
  uint8_t image[128];
  // The halves are joined because a descriptor may start in the first 64 bytes and end in the
  // second.
  std::memcpy(image, pdInfo_->vpd_page83, 64);
  std::memcpy(image + 64, pdInfo_->vpd_page83_ext, 64);
  uint8_t interface = pdInfo_->interface_type;
  if (interface == VX_PD_INTERFACE_SATA) {
    // Skips the 4-byte page header and the 4-byte header of the first descriptor. The 8 bytes
    // after them become 16 hex digits.
    appendHex(text, size, image + 8, 8);
  } else if (interface == VX_PD_INTERFACE_SAS || interface == VX_PD_INTERFACE_NVME) {
    size_t remaining = image[3];
    size_t at = 4;
    // Each round uses up at least the 4 header bytes, so the walk ends even on descriptors of
    // length 0. With a page length of 24 and two descriptors of length 8, remaining goes 24, 12, 0
    // while at goes 4, 16, 28.
    while (remaining >= 4 && at + 4 <= sizeof image) {
      uint8_t type = image[at + 1] & 0x0F;
      size_t length = image[at + 3];
      if (length + 4 > remaining || at + 4 + length > sizeof image) {
        break; // a descriptor that runs past the page or the image
      }
      const uint8_t *designator = image + at + 4;
      // The walk does not stop at a match. If several descriptors fit, each overwrites the text
      // and the last one stands.
      if (interface == VX_PD_INTERFACE_SAS && type == 8) {
        // The name string without its "naa." prefix, up to its end or first NUL.
        size_t n = 0;
        for (size_t i = 4; i < length && designator[i] != 0 && n + 1 < size; ++i) {
          text[n++] = static_cast<char>(designator[i]);
        }
        text[n] = '\0';
      } else if (interface == VX_PD_INTERFACE_NVME && type == 3) {
        appendHex(text, size, designator, length);
      }
      remaining -= length + 4;
      at += length + 4;
    }
  }
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::getWWN) value=%s",
         pdInfo_->device_id, text);
  return 0;
}

// The result is a flag and not a status: 0 without a product or a hyphen, otherwise 1, even when
// the letter is unknown and vendor is left as it was. The caller should therefore set vendor
// beforehand.
uint32_t PdDataVki::getPdNandVendor(char *vendor, const char *product) {
  if (product == nullptr) {
    return 0;
  }
  const char *hyphen = std::strchr(product, '-');
  if (hyphen == nullptr) {
    return 0;
  }
  // The letter after the hyphen names the flash's maker.
  static constexpr VxCodeWord kNandVendors[] = {
      {'g', "Samsung"}, {'i', "Intel"}, {'m', "Micron"}, {'s', "Sandisk"}, {'t', "Toshiba"}};
  // Only the first hyphen counts, and case does not matter: "AB-M12" looks up 'm'. The cast to
  // unsigned char is needed because tolower is undefined for negative values.
  const char *name =
      vxWordOf(kNandVendors, static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(hyphen[1]))), nullptr);
  if (name != nullptr && vendor != nullptr) {
    // A name added to the table may have at most 7 letters, as the copy has no bound of its own.
    std::strcpy(vendor, name); // every name fits the 8 bytes the caller gives
  }
  appLog(AppLogLevel::EVERYTHING, "returning Drive deviceID=%d (PdDataVki::getPdNandVendor) ",
         pdLoggedId(*this));
  return 1;
}

// Unlike the SATA identify data this reply is not held, so every call that passes the checks asks
// the drive again. The buffer must hold 4096 bytes.
uint32_t PdDataVki::getNVMeIdentityData(uint8_t *identify) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  appLog(AppLogLevel::EVERYTHING, "PdDataVki::getNVMeIdentityData  Drive deviceID=%d ",
         pdInfo_->device_id);
  if (!haveProvider() || identify == nullptr) {
    return kStatusFailure;
  }
  // Identify of the controller data.
  uint8_t command[kNvmeCommandSize] = {};
  const uint32_t header = 0x30004001, opcode = nvme::kIdentify, cns = nvme::kCnsController;
  std::memcpy(command + nvme::kBlockHeader, &header, 4);
  std::memcpy(command + nvme::kBlockOpcode, &opcode, 4);
  std::memcpy(command + nvme::kBlockCns, &cns, 4);
  NvmeVkiDpParams request(VKI_FRAME_NVME, static_cast<uint8_t>(pdInfo_->device_id),
                          static_cast<uint8_t>(kNvmeCommandSize), DpBuffer(command),
                          kNvmeIdentifySize, DpBuffer(identify, kNvmeIdentifySize), kDirectionRead,
                          50, 0, nullptr, 0, 0);
  status = static_cast<uint32_t>(getController()->sendCommand(&request));
  appLog(AppLogLevel::EVERYTHING, "PdDataVki::getNVMeIdentityData  ret with %d ",
         static_cast<int>(status));
  return status;
}

// Works on the device id it is given, without fetching the held drive information. The sense bytes
// are collected but not passed on, and the status is reduced to one byte.
uint8_t PdDataVki::getSasSataBridgeVersion(uint8_t *buffer, uint16_t deviceId) {
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::getSasSataBridgeVersion) ", deviceId);
  if (buffer == nullptr || getController() == nullptr) {
    return kStatusByteFailure;
  }
  const scsi::Cdb cdb = scsi::logSense(scsi::kLogCumulative | scsi::kLogBridgeVersion, 0x9E);
  uint8_t sense[32] = {};
  uint32_t status = driveScsi(getController(), deviceId, cdb.bytes, cdb.length, buffer, kBridgeLogSize,
                              sizeof sense, sense);
  return statusByte(status);
}

uint32_t PdDataVki::getKeyID(char *keyId) {
  uint16_t deviceId = 0;
  uint32_t status = getDeviceId(&deviceId);
  if (status != 0) {
    return status;
  }
  if (keyId == nullptr) {
    return kStatusFailure;
  }
  uint8_t reply[kKeyIdSize] = {};
  DcmdVkiDpParams request(VX_DCMD_CTRL_LOCK_KEY_KEYID_GET, deviceId, 0, 0, DpBuffer(reply), 0, 0, 0);
  status = static_cast<uint32_t>(getController()->sendCommand(&request));
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::getKeyID) calling VX_DCMD_CTRL_LOCK_KEY_KEYID_GET returned "
         "with=%d",
         deviceId, static_cast<int>(status));
  if (status == 0) {
    // The search stops at 255, so a reply without a terminator still leaves room for one. keyId
    // must hold 256 bytes, and it is written only on success.
    size_t n = strnlen(reinterpret_cast<const char *>(reply), sizeof reply - 1);
    std::memcpy(keyId, reply, n);
    keyId[n] = '\0';
  }
  // The key id is a security text: nothing of it stays behind in this object's memory.
  volatile uint8_t *wipe = reply;
  // The writes go through a volatile pointer because the compiler may drop a plain clearing of an
  // array that is about to go out of scope. The loop runs after a failed request too.
  for (size_t i = 0; i < sizeof reply; ++i) {
    wipe[i] = 0;
  }
  return status;
}
