// Identification texts and identify data of emulated drives.
#include "emu/vki/pd/pd_identity.h"

#include <cstring>

#include "emu/vki/pd/pd_info.h"

namespace emu {

namespace {

std::string fieldText(const uint8_t *field, size_t size) {
  std::string text(reinterpret_cast<const char *>(field), size);
  size_t end = text.find_last_not_of(" \0", std::string::npos, 2);
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// ATA text: two characters per 16-bit word, the first one in the high byte; blank-padded.
void putAtaText(uint8_t *at, size_t size, const std::string &text) {
  for (size_t i = 0; i < size; ++i) {
    char c = i < text.size() ? text[i] : ' ';
    at[i ^ 1] = static_cast<uint8_t>(c);
  }
}

void putWord(uint8_t *data, size_t word, uint16_t value) {
  data[2 * word] = static_cast<uint8_t>(value);
  data[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

DriveIdentity driveIdentity(const ConfigModel &m, const CfgDrive &d) {
  VX_PD_INFO info;
  buildPdInfo(m, d, info);
  const Json &j = *d.json;
  DriveIdentity id;
  id.vendor = fieldText(info.inquiry_data + kVxInquiryVendorOffset, 8);
  id.product = fieldText(info.inquiry_data + kVxInquiryProductOffset, 16);
  id.revision = fieldText(info.inquiry_data + kVxInquiryRevisionOffset, 4);
  id.serial = getString(j, "serial", fieldText(info.inquiry_data + kVxInquirySerialOffset, 20));
  id.serialPage = getString(j, "serial_page", id.serial);
  id.model = getString(j, "model", getString(j, "product", id.product));
  id.firmware = getString(j, "firmware", id.revision);
  id.release = getString(j, "release", "");
  return id;
}

void buildAtaIdentify(const ConfigModel &m, const CfgDrive &d, uint8_t (&out)[kAtaIdentifySize]) {
  std::memset(out, 0, sizeof out);
  DriveIdentity id = driveIdentity(m, d);
  putWord(out, 0, 0x0040);              // fixed device
  putAtaText(out + 20, 20, id.serial);  // words 10-19
  putAtaText(out + 46, 8, id.firmware); // words 23-26
  putAtaText(out + 54, 40, id.model);   // words 27-46
  putWord(out, 47, 0x8010);
  putWord(out, 49, 0x2F00);             // LBA, DMA, IORDY
  putWord(out, 53, 0x0007);
  uint64_t blocks = d.rawBlocks;
  uint32_t lba28 = blocks < 0x0FFFFFFF ? static_cast<uint32_t>(blocks) : 0x0FFFFFFF;
  putWord(out, 60, static_cast<uint16_t>(lba28));
  putWord(out, 61, static_cast<uint16_t>(lba28 >> 16));
  putWord(out, 75, 31);                 // queue depth 32
  putWord(out, 76, 0x850E);             // 1.5, 3.0 and 6.0 Gb/s, NCQ
  putWord(out, 80, 0x07F0);             // ATA8-ACS to ACS-3
  putWord(out, 82, 0x746B);
  putWord(out, 83, 0x7D69);             // 48-bit addresses
  putWord(out, 84, 0x4163);
  putWord(out, 85, static_cast<uint16_t>(0x7449 | (driveWriteCache(d) ? 0x0020 : 0))); // bit 5 write cache on
  putWord(out, 86, 0xBC49);
  putWord(out, 87, 0x4163);
  for (size_t w = 0; w < 4; ++w) {
    putWord(out, 100 + w, static_cast<uint16_t>(blocks >> (16 * w)));
  }
  uint16_t sectors = 0x4000 | (d.emulatedShift & 0x0F); // valid, log2 logical per physical
  if (d.emulatedShift != 0) {
    sectors |= 0x2000;
  }
  if (d.blockSize > 512) {
    sectors |= 0x1000; // logical sector longer than 256 words
    uint32_t words = d.blockSize / 2u;
    putWord(out, 117, static_cast<uint16_t>(words));
    putWord(out, 118, static_cast<uint16_t>(words >> 16));
  }
  putWord(out, 106, sectors);
  const uint64_t wwn = driveLogicalUnitName(d); // words 108-111, most significant first
  for (size_t w = 0; w < 4; ++w) putWord(out, 108 + w, static_cast<uint16_t>(wwn >> (48 - 16 * w)));
  putWord(out, 169, d.medium ? 0x0001 : 0x0000); // TRIM
  putWord(out, 217, d.medium ? 0x0001 : 7200);   // nominal media rotation rate
  // Integrity word: signature 0xA5 and the checksum that makes all 512 bytes sum to zero.
  out[510] = 0xA5;
  uint8_t sum = 0;
  for (size_t i = 0; i < 511; ++i) {
    sum = static_cast<uint8_t>(sum + out[i]);
  }
  out[511] = static_cast<uint8_t>(-sum);
}

void buildNvmeIdentifyController(const ConfigModel &m, const CfgDrive &d,
                                 uint8_t (&out)[kNvmeIdentifySize]) {
  std::memset(out, 0, sizeof out);
  DriveIdentity id = driveIdentity(m, d);
  static const Json kEmpty = Json::object();
  const Json *n = findObject(*d.json, "nvme");
  const Json &nvme = n != nullptr ? *n : kEmpty;
  uint16_t vid = static_cast<uint16_t>(getUnsigned(nvme, "vendor_id", 0x1FC4, 0xFFFF));
  uint16_t ssvid = static_cast<uint16_t>(getUnsigned(nvme, "subsystem_vendor_id", vid, 0xFFFF));
  std::memcpy(out + 0, &vid, 2);
  std::memcpy(out + 2, &ssvid, 2);
  putPadded(out + 4, 20, id.serial, ' ');
  putPadded(out + 24, 40, id.model, ' ');
  putPadded(out + 64, 8, id.firmware, ' ');
  out[72] = 6; // recommended arbitration burst
  out[73] = 0x00;
  out[74] = 0xC4;
  out[75] = 0x1F;
  out[77] = 5; // maximum transfer 128 KB
  uint16_t cntlid = static_cast<uint16_t>(getUnsigned(nvme, "controller_id", 1, 0xFFFF));
  std::memcpy(out + 78, &cntlid, 2);
  const uint32_t version = 0x00010400; // 1.4
  std::memcpy(out + 80, &version, 4);
  out[256] = 0x0E; // format, firmware commit and download
  out[258] = 3;
  out[259] = 3;
  out[260] = 0x16;
  out[262] = 63;
  out[263] = 4;
  out[512] = 0x66; // submission and completion entry sizes
  out[513] = 0x44;
  const uint32_t namespaces = 1;
  std::memcpy(out + 516, &namespaces, 4);
  std::string nqn = "nqn.2021-04.com.vantorix:nvme:" + id.serial;
  putPadded(out + 768, 256, nqn, '\0');
}

} // namespace emu
