// The drives' identity data through the library's pass-through: INQUIRY pages, ATA IDENTIFY
// DEVICE inside ATA PASS-THROUGH(12), NVMe Identify Controller, and the texts made of them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "access/tarnlib_it_dp.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/it/it_utils.h"
#include "tarnlib/tarnlib.h"
#include "wire/nvme/admin.h"
#include "wire/scsi/cdb.h"

namespace {

constexpr uint16_t kInquiryTimeout = 6;
constexpr uint16_t kNvmeTimeout = 180;
constexpr uint16_t kNvmeFlags = 0x32;
constexpr uint16_t kNvmeSubmissionEntry = 64;
constexpr uint32_t kNvmeIdentifySize = 4096;
// The first 128 bytes are identify words 0 to 63. The last string that ataIdentifyStrings takes
// ends at byte 94, so the rest of the 512-byte ATA structure is not needed. The value must match
// the 128-byte array references of the methods it is passed to.
constexpr size_t kAtaIdentifyRead = 128;
constexpr uint8_t kSerialPageAllocation = 0x20;
constexpr size_t kSerialTextRoom = 20;

// A SCSI read through the library: the data the device sent (at most `room`) in *data.
// The library's status, the SCSI status when the device did not answer GOOD, -1 without a
// provider.
int32_t scsiRead(uint32_t type, uint32_t ctrlId, uint16_t deviceId, const scsi::Cdb &cdb,
                 uint32_t room, uint8_t flag, std::vector<uint8_t> *data) {
  // One buffer carries both directions: the header at the front, then room for the device's data.
  // The library's answer is read back from this same record, so it has to outlive the command.
  std::vector<uint8_t> record(TL_SCSI_PASSTHRU_HDR_LEN + room, 0);
  TL_SCSI_PASSTHRU_S head;
  std::memset(&head, 0, sizeof head);
  head.device = deviceId;
  head.readControl = flag;
  head.direction = TL_DIR_READ;
  head.timeout = kInquiryTimeout;
  head.cdbLength = cdb.length;
  std::memcpy(head.cdb, cdb.bytes, std::min<size_t>(cdb.length, sizeof head.cdb));
  head.dataSize = room;
  std::memcpy(record.data(), &head, TL_SCSI_PASSTHRU_HDR_LEN);
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_PASSTHRU_CMD_TYPE, TL_SCSI_PASSTHRU, ctrlId,
                                         record.data(), static_cast<uint32_t>(record.size()));
  TarnlibItDp *dp = TarnlibItDp::getInstance(type);
  if (dp == nullptr) return kStatusSignedFailure;
  const int32_t status = static_cast<int32_t>(dp->processLibCommand(&block));
  if (status != 0) return status;
  // The header is read again because the SCSI status and the data size checked below are those in
  // the record after the command, not the ones set above.
  std::memcpy(&head, record.data(), TL_SCSI_PASSTHRU_HDR_LEN);
  if (head.scsiStatus != scsi::kStatusGood) return head.scsiStatus;
  // The reported size is capped so that the copy stays inside the record: with a room of 128, a
  // reported 36 gives 36 bytes and a reported 255 gives 128.
  const uint32_t sent = std::min(head.dataSize, room);
  data->assign(record.begin() + TL_SCSI_PASSTHRU_HDR_LEN,
               record.begin() + TL_SCSI_PASSTHRU_HDR_LEN + sent);
  return 0;
}

// Fills the whole target whatever arrived: a short answer is followed by zeros, so callers can
// read fixed offsets without knowing the received length. The empty case is skipped because an
// empty vector's data pointer may be null.
void copyOut(const std::vector<uint8_t> &data, uint8_t *out, size_t room) {
  std::memset(out, 0, room);
  if (!data.empty()) std::memcpy(out, data.data(), std::min(room, data.size()));
}

// ATA IDENTIFY DEVICE through ATA PASS-THROUGH(12), PIO data-in.
constexpr scsi::Cdb kAtaIdentify = scsi::ataPassThrough12(
    scsi::kAtaPioDataIn, scsi::kAtaFromDevice | scsi::kAtaLengthInTpsiu, {0, 0, 0, 0, 0, 0, ata::kIdentifyDevice});

}  // namespace

int32_t ITUtils::readInquiryData(uint32_t type, uint32_t ctrlId, uint32_t interfaceType,
                                 uint16_t deviceId, uint8_t (&out)[128]) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::readInquiryData");
  scsi::Cdb cdb = {{}, 0};
  if (interfaceType == VX_PD_INTERFACE_SATA) {
    cdb = kAtaIdentify;
  } else if (interfaceType == VX_PD_INTERFACE_SAS || interfaceType == VX_PD_INTERFACE_NVME) {
    cdb = scsi::inquiry(sizeof out);
  }
  std::vector<uint8_t> data;
  // On failure `out` is left as the caller had it; it is zeroed and filled only after a good read.
  const int32_t status = scsiRead(type, ctrlId, deviceId, cdb, sizeof out, 1, &data);
  if (status != 0) {
    appLog(AppLogLevel::INFO, "Exiting ITUtils::readInquiryData");
    return status;
  }
  copyOut(data, out, sizeof out);
  return 0;
}

int32_t ITUtils::getAtaIdentifyStrings(uint32_t type, uint32_t ctrlId, uint16_t interfaceType,
                                       uint16_t deviceId, uint8_t (&out)[68]) {
  uint8_t identify[kAtaIdentifyRead] = {};
  // The interface type selects the command, so these bytes are ATA identify words only when the
  // caller passes the SATA code.
  const int32_t status = readInquiryData(type, ctrlId, interfaceType, deviceId, identify);
  if (status != 0) return status;
  ataIdentifyStrings(identify, out);
  return 0;
}

// ATA strings store two characters per 16-bit word with the first in the high byte, so each pair
// is swapped: out[0] comes from identify[21] and out[1] from identify[20]. The results are
// fixed-width fields without a terminator: serial number at 0, model at 20, firmware revision at
// 60, filling the 68 bytes exactly.
void ITUtils::ataIdentifyStrings(const uint8_t (&identify)[128], uint8_t (&out)[68]) {
  struct Field {
    size_t from;
    size_t length;
    size_t to;
  };
  static const Field kFields[] = {{20, 20, 0}, {54, 40, 20}, {46, 8, 60}};
  for (const Field &f : kFields) {
    for (size_t i = 0; i < f.length; i += 2) {
      out[f.to + i] = identify[f.from + i + 1];
      out[f.to + i + 1] = identify[f.from + i];
    }
  }
}

int32_t ITUtils::getNvmeIdentifyController(uint32_t type, uint32_t ctrlId, uint16_t deviceId,
                                           uint8_t (&out)[4096]) {
  std::vector<uint8_t> record(TL_NVME_PASSTHRU_HDR_LEN + kNvmeIdentifySize, 0);
  TL_NVME_ENCAP_PASSTHRU_S head;
  std::memset(&head, 0, sizeof head);
  head.device = deviceId;
  head.direction = TL_DIR_READ;
  head.timeout = kNvmeTimeout;
  head.cmdLength = kNvmeSubmissionEntry;
  head.nvmeCmd[0] = nvme::kIdentify;                            // dword 0: the opcode
  // Dword 10 starts at byte 10 * 4 = 40, and its low byte comes first. The other command bytes
  // stay zero from the memset.
  head.nvmeCmd[40] = static_cast<uint8_t>(nvme::kCnsController);  // dword 10: the CNS
  head.flags = kNvmeFlags;
  head.dataSize = kNvmeIdentifySize;
  std::memcpy(record.data(), &head, TL_NVME_PASSTHRU_HDR_LEN);
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_PASSTHRU_CMD_TYPE, TL_NVME_ENCAP_PASSTHRU, ctrlId,
                                         record.data(), static_cast<uint32_t>(record.size()));
  TarnlibItDp *dp = TarnlibItDp::getInstance(type);
  if (dp == nullptr) return kStatusSignedFailure;
  const int32_t status = static_cast<int32_t>(dp->processLibCommand(&block));
  if (status != 0) return status;
  std::memcpy(out, record.data() + TL_NVME_PASSTHRU_HDR_LEN, sizeof out);
  return 0;
}

int32_t ITUtils::FirePDInfo(uint32_t type, uint32_t ctrlId, uint16_t deviceId,
                            uint8_t (&out)[128]) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::FirePDInfo");
  std::vector<uint8_t> data;
  // The command asks for at most 128 bytes while the record has room for 255; copyOut then fits
  // the answer to the page array.
  const int32_t status = scsiRead(type, ctrlId, deviceId,
                                  scsi::inquiryVpd(scsi::kVpdDeviceIdentification, sizeof out),
                                  255, 0, &data);
  if (status != 0) return status;
  copyOut(data, out, sizeof out);
  return 0;
}

int32_t ITUtils::readUnitSerialNumber(uint32_t type, uint32_t ctrlId, uint16_t deviceId,
                                      std::string *serial) {
  serial->clear();
  std::vector<uint8_t> page;
  const int32_t status = scsiRead(type, ctrlId, deviceId,
                                  scsi::inquiryVpd(scsi::kVpdUnitSerial, kSerialPageAllocation),
                                  255, 0, &page);
  if (status != 0) return status;
  // Fewer than four bytes means there is no length byte to read. This case still returns 0, so
  // only the text tells the caller that no serial page came back.
  if (page.size() < 4 || page[1] != scsi::kVpdUnitSerial) {
    *serial = "N/A";
    return 0;
  }
  // The page's own length, never past what arrived, and at most the first 20 bytes.
  const size_t end = std::min<size_t>({page.size(), 4u + page[3], 4u + kSerialTextRoom});
  // Text starts after the 4-byte page header. With 32 bytes received and a page length of 8, `end`
  // is 12 and bytes 4 to 11 are taken.
  for (size_t i = 4; i < end; ++i) {
    if (std::isprint(page[i])) serial->push_back(static_cast<char>(page[i]));
  }
  // Padding blanks are trimmed at both ends; a serial of blanks alone becomes an empty string.
  const size_t first = serial->find_first_not_of(" \t\r\n");
  const size_t last = serial->find_last_not_of(" \t\r\n");
  *serial = first == std::string::npos ? std::string() : serial->substr(first, last - first + 1);
  return 0;
}

// On success the return value is a descriptor length, not 0, so a nonzero result does not by
// itself mean failure. An empty `text` is the sign that no name was found.
int32_t ITUtils::getDeviceWwnText(uint32_t type, uint32_t ctrlId, const VX_PD_INFO &drive,
                                  std::string *text) {
  text->clear();
  uint8_t page[128] = {};
  const int32_t status = FirePDInfo(type, ctrlId, drive.device_id, page);
  if (status != 0) return status & 0xFF;
  char hex[3];
  if (drive.interface_type == VX_PD_INTERFACE_SATA) {
    // The SATA name comes from the page 83 copy in the drive record, not from the page just read.
    // Bytes 8 to 15 follow the page header and the first descriptor's header, and give 16 hex
    // digits.
    for (size_t i = 8; i < 16; ++i) {
      std::snprintf(hex, sizeof hex, "%02X", drive.vpd_page83[i]);
      *text += hex;
    }
    return page[7];
  }
  if (drive.interface_type != VX_PD_INTERFACE_SAS && drive.interface_type != VX_PD_INTERFACE_NVME) {
    return page[7];
  }
  // The descriptors, each bounded by the page length and by the bytes read.
  const size_t end = std::min<size_t>(sizeof page, 4u + page[3]);
  uint8_t lastLength = 0;
  for (size_t at = 4; at + 4 <= end;) {
    // The low four bits are the designator type; the bits above them, which include the
    // association, are ignored.
    const uint8_t designatorType = page[at + 1] & 0x0F;
    const uint8_t length = page[at + 3];
    // Stored before the bounds check, so the length of a descriptor that runs past the end is
    // still the one returned.
    lastLength = length;
    if (at + 4 + length > end) break;
    const uint8_t *designator = page + at + 4;
    // Type 8 is a SCSI name string, which may be padded with NULs, hence strnlen. Type 3, used for
    // NVMe, is a binary NAA identifier and is written as hex. A later match replaces an earlier
    // one.
    if (drive.interface_type == VX_PD_INTERFACE_SAS && designatorType == 8) {
      *text = std::string(reinterpret_cast<const char *>(designator),
                          strnlen(reinterpret_cast<const char *>(designator), length));
    } else if (drive.interface_type == VX_PD_INTERFACE_NVME && designatorType == 3) {
      text->clear();
      for (size_t i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", designator[i]);
        *text += hex;
      }
    }
    // The step includes the 4-byte descriptor header, so the walk advances even on a length of 0.
    // A descriptor at 4 with length 8 puts the next one at 16.
    at += 4u + length;
  }
  return lastLength;
}
