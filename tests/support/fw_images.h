// Firmware image files made from tables at test time (never committed as binaries): controller
// packages and their components (application, TMMC module, CPLD, boot records), gas-gauge
// images with their VPD, drive microcode, and IT images (unsigned MPI firmware images, signed
// images, complete flash images with their layout and option ROMs). The layouts are written
// here from their definitions, not with the system's readers, so a reader that goes wrong is
// caught rather than agreed with.
//
//   std::vector<fw_images::Component> parts = {{"APP ", "5.240.03-4000", "52.24.1-5000"},
//                                              {"BIOS", "7.24.02.0"}};
//   fw_images::writeFile(folder + "/pkg.rom", fw_images::package(parts));
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "emu/vki/flash/flash_image.h"
#include "emu/vki/flash/pd_microcode.h"
#include "wire/vki/flash_product.h"

namespace fw_images {

constexpr uint32_t kHeaderBytes = 1084;
constexpr uint32_t kBlock = 65536;
constexpr uint32_t kVersionAt = 0x100;
constexpr uint32_t kEnvAt = 0x200;
constexpr uint32_t kNoEnv = 0xFFFFFFFF;

inline void put32(std::vector<uint8_t> &bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t get32(const std::vector<uint8_t> &bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

inline void putText(std::vector<uint8_t> &bytes, size_t at, const std::string &text) {
  std::memcpy(bytes.data() + at, text.data(), text.size());
}

constexpr uint32_t kSound = 0xFFFFFFFF;

struct Component {
  Component(std::string type, std::string version, std::string package = "",
            uint32_t bodyBytes = 4096, uint32_t checkWord = flash_product::kEmulatedFamilyWord,
            uint32_t sizeField = kSound)
      : type(std::move(type)), version(std::move(version)), package(std::move(package)),
        bodyBytes(bodyBytes), checkWord(checkWord), sizeField(sizeField) {}

  std::string type;      // four characters: "APP ", "BIOS", "TMMC", "CPLD", ...
  std::string version;
  std::string package;   // the environment's PACKAGE entry; empty: no block
  uint32_t bodyBytes;    // bytes after the header
  uint32_t checkWord;
  // Garbling: fields written as given instead of their sound values (kSound: sound).
  uint32_t sizeField;
  uint32_t versionOffset = kSound;
  uint32_t envOffset = kSound;
  uint32_t envLength = kSound;
};

// A deterministic body that holds no check word.
inline void fillBody(std::vector<uint8_t> &bytes, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) bytes[i] = static_cast<uint8_t>((i * 13 + 5) % 251);
}

// The component's header and body.
inline std::vector<uint8_t> component(const Component &c) {
  const uint32_t size = kHeaderBytes + c.bodyBytes;
  std::vector<uint8_t> bytes(size, 0);
  put32(bytes, 0, c.checkWord);
  putText(bytes, 16, c.type.substr(0, 4));
  put32(bytes, 24, c.sizeField != kSound ? c.sizeField : size);
  put32(bytes, 28, c.versionOffset != kSound ? c.versionOffset : kVersionAt);
  putText(bytes, kVersionAt, c.version);
  if (c.package.empty() && c.envOffset == kSound) {
    put32(bytes, 40, kNoEnv);
  } else {
    const std::string entry = "PACKAGE=" + c.package;
    put32(bytes, 40, c.envOffset != kSound ? c.envOffset : kEnvAt);
    put32(bytes, kEnvAt,
          c.envLength != kSound ? c.envLength : static_cast<uint32_t>(entry.size() + 2));
    putText(bytes, kEnvAt + 4, entry);
  }
  fillBody(bytes, kHeaderBytes, size);
  return bytes;
}

// Components one after the other, padded with 0xFF to a multiple of padTo (0: no padding).
inline std::vector<uint8_t> package(const std::vector<Component> &parts, uint32_t padTo = kBlock) {
  std::vector<uint8_t> bytes;
  for (const Component &c : parts) {
    const std::vector<uint8_t> one = component(c);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  if (padTo != 0 && bytes.size() % padTo != 0) bytes.resize((bytes.size() / padTo + 1) * padTo, 0xFF);
  return bytes;
}

// A package of exactly `size` bytes (a multiple of 64 KiB): one application component that
// fills it.
inline std::vector<uint8_t> packageOfSize(uint32_t size, const std::string &appVersion,
                                          const std::string &packageVersion) {
  Component app{"APP ", appVersion, packageVersion, size - kHeaderBytes};
  return package({app}, 0);
}

struct GasGauge {
  std::string moduleVersion = "4410-B1";
  uint32_t firmwareBytes = 40000 - kHeaderBytes;  // after the header
  std::vector<uint8_t> vpd = std::vector<uint8_t>(96, 0x5A);
  bool extension = true;                           // "FEXP" and its fields
  uint32_t checkWord = flash_product::kEmulatedFamilyWord;
  // Garbling of the extension's lengths (0xFFFFFFFF: sound).
  uint32_t flashLengthField = 0xFFFFFFFF;
  uint32_t vpdLengthField = 0xFFFFFFFF;
};

// One BQMI component: header and firmware (the flash length), then the VPD.
inline std::vector<uint8_t> gasGauge(const GasGauge &g) {
  const uint32_t flashLength = kHeaderBytes + g.firmwareBytes;
  std::vector<uint8_t> bytes(flashLength + g.vpd.size(), 0);
  put32(bytes, 0, g.checkWord);
  putText(bytes, 16, "BQMI");
  put32(bytes, 24, static_cast<uint32_t>(bytes.size()));
  put32(bytes, 28, kVersionAt);
  putText(bytes, kVersionAt, "GG " + g.moduleVersion);
  put32(bytes, 40, kNoEnv);
  if (g.extension) {
    putText(bytes, 48, "FEXP");
    putText(bytes, 62, g.moduleVersion.substr(0, 8));
    put32(bytes, 78, g.flashLengthField != kSound ? g.flashLengthField : flashLength);
    put32(bytes, 82, g.vpdLengthField != kSound ? g.vpdLengthField
                                                     : static_cast<uint32_t>(g.vpd.size()));
  }
  fillBody(bytes, kHeaderBytes, flashLength);
  std::copy(g.vpd.begin(), g.vpd.end(), bytes.begin() + flashLength);
  return bytes;
}

// The component a sound gas-gauge flash sends: the firmware with its extension's lengths
// cleared, its size set and its CRC stamped.
inline std::vector<uint8_t> flashedGasGauge(const GasGauge &g) {
  std::vector<uint8_t> bytes = gasGauge(g);
  const uint32_t flashLength = get32(bytes, 78);
  bytes.resize(flashLength);
  std::memset(bytes.data() + 78, 0, 8);
  put32(bytes, 24, flashLength);
  uint32_t crc = emu::flashCrc32(0, bytes.data(), 56);
  crc = emu::flashCrc32(crc, bytes.data() + 60, bytes.size() - 60);
  put32(bytes, 56, crc);
  return bytes;
}

inline std::vector<uint8_t> microcode(const std::string &model, const std::string &revision,
                                      uint32_t bodyBytes) {
  std::vector<uint8_t> body(bodyBytes);
  fillBody(body, 0, body.size());
  return emu::buildMicrocode(model, revision, body);
}

// --- Boot records -----------------------------------------------------------------------

// An "SBR" component whose boot-record table (1024 bytes into the component) holds the entries
// given: {value, PCI configuration dword index}.
inline std::vector<uint8_t> bootRecord(const std::string &version,
                                       const std::vector<std::pair<uint32_t, uint16_t>> &entries,
                                       uint32_t tableAt = 64) {
  std::vector<uint8_t> bytes = component(Component("SBR", version, "", 4096));
  const size_t record = 1024;
  put32(bytes, record + 4, tableAt - 34);
  put32(bytes, record + 8, static_cast<uint32_t>(entries.size() * 6 + 34));
  size_t at = record + tableAt;
  for (const auto &entry : entries) {
    put32(bytes, at, entry.first);
    bytes[at + 4] = static_cast<uint8_t>(entry.second);
    bytes[at + 5] = static_cast<uint8_t>(entry.second >> 8);
    at += 6;
  }
  return bytes;
}

// --- IT images ---------------------------------------------------------------------------

constexpr uint32_t kSignedWord = 0xEB000042;
constexpr uint32_t kMpi2Words[3] = {0x5AFAA55A, 0xA55AFAA5, 0x5AA55AFA};
constexpr uint32_t kMpi26Words[3] = {0x5AEAA500, 0xA55AEAA5, 0x5AA55AEA};

inline void put16(std::vector<uint8_t> &bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Four version numbers as an image stores them: the last (development) first.
struct Version4 {
  uint8_t major = 0, minor = 0, unit = 0, development = 0;
};
inline void putVersion(std::vector<uint8_t> &bytes, size_t at, const Version4 &v) {
  bytes[at] = v.development;
  bytes[at + 1] = v.unit;
  bytes[at + 2] = v.minor;
  bytes[at + 3] = v.major;
}

// An MPI firmware image header at `at`: the signature words of MPI 2.6 (or MPI 2), the
// firmware and package versions, the image size and the first extended header.
struct MpiHeader {
  bool mpi26 = true;
  Version4 firmware;
  Version4 nvdata;
  Version4 package;
  uint16_t productId = 0;
  uint32_t imageSize = 0;
  uint32_t firstExt = 0;
  uint16_t flags = 0;
};
inline void putMpiHeader(std::vector<uint8_t> &bytes, size_t at, const MpiHeader &h) {
  put32(bytes, at, 0xEA000000);
  for (int i = 0; i < 3; ++i) put32(bytes, at + 4 + 4 * i, h.mpi26 ? kMpi26Words[i] : kMpi2Words[i]);
  putVersion(bytes, at + 20, h.firmware);
  putVersion(bytes, at + 24, h.nvdata);
  putVersion(bytes, at + 28, h.package);
  put16(bytes, at + 34, h.productId);
  put16(bytes, at + 36, h.flags);
  put32(bytes, at + 44, h.imageSize);
  put32(bytes, at + 48, h.firstExt);
  putText(bytes, at + 100, "@(#)");
  putText(bytes, at + 136, "@(#)");
}

// A signed component header (256 bytes) at `at`.
struct SignedHeader {
  std::string type = "CBB ";
  uint32_t size = 0;  // the next component starts this far on
  Version4 version;
  Version4 package;
  uint32_t firstExt = 0xFFFFFFFF;
};
inline void putSignedHeader(std::vector<uint8_t> &bytes, size_t at, const SignedHeader &h) {
  put32(bytes, at, kSignedWord);
  putText(bytes, at + 16, h.type.substr(0, 4));
  put32(bytes, at + 24, h.size);
  putVersion(bytes, at + 44, h.package);
  putText(bytes, at + 48, "FEXP");
  put32(bytes, at + 52, 256);
  putVersion(bytes, at + 84, h.version);
  put32(bytes, at + 124, h.firstExt);
}

// An extended image header (64 bytes) of the type with its next offset.
inline void putExtHeader(std::vector<uint8_t> &bytes, size_t at, uint8_t type, uint32_t next) {
  bytes[at] = type;
  put32(bytes, at + 12, next);
}

// The NVDATA image behind its extended header: version, header length in words, four ids.
// With identity, also the signature word and the revision bytes the adapter's checks read
// (the identity record is the four ids, then the revision and the highest revision, 2 apart).
struct Nvdata {
  uint32_t version = 0x0E010203;
  uint16_t headerWords = 6;
  uint16_t ids[4] = {0x1FC4, 0x00E1, 0x1FC5, 0x4810};
  bool identity = false;
  uint32_t signature = 0x4E69636B;
  uint8_t revision = 0;
  uint8_t highestRevision = 0;
};
inline void putNvdata(std::vector<uint8_t> &bytes, size_t at, const Nvdata &n) {
  put32(bytes, at + 8, n.version);
  put16(bytes, at + 28, n.headerWords);
  for (int i = 0; i < 4; ++i) put16(bytes, at + n.headerWords * 4u + 40 + 2 * i, n.ids[i]);
  if (n.identity) {
    put32(bytes, at, n.signature);
    bytes[at + n.headerWords * 4u + 48] = n.revision;
    bytes[at + n.headerWords * 4u + 50] = n.highestRevision;
  }
}

// A supported-devices image behind its extended header at `at`: a count at 66 and 16-byte
// entries from 72 {device id, id mask at 4, lowest and highest PCI revision at 8 and 9}.
struct SupportedDevice {
  uint16_t device;
  uint16_t mask;
  uint8_t lowRevision;
  uint8_t highRevision;
};
inline void putSupportedDevices(std::vector<uint8_t> &bytes, size_t at,
                                const std::vector<SupportedDevice> &devices) {
  bytes[at + 66] = static_cast<uint8_t>(devices.size());
  size_t entry = at + 72;
  for (const SupportedDevice &d : devices) {
    put16(bytes, entry, d.device);
    put16(bytes, entry + 4, d.mask);
    bytes[entry + 8] = d.lowRevision;
    bytes[entry + 9] = d.highRevision;
    entry += 16;
  }
}

struct Region {
  uint8_t type;  // 1 firmware, 2 BIOS
  uint32_t offset;
  uint32_t size;
};
struct Layout {
  uint32_t flashSize;
  std::vector<Region> regions;
};
// The flash layout behind its extended header; every layout must list as many regions.
inline void putFlashLayout(std::vector<uint8_t> &bytes, size_t at, const std::vector<Layout> &layouts,
                           uint8_t entryBytes = 16) {
  const uint16_t regions = layouts.empty() ? 0 : static_cast<uint16_t>(layouts[0].regions.size());
  bytes[at + 2] = entryBytes;
  put16(bytes, at + 4, static_cast<uint16_t>(layouts.size()));
  put16(bytes, at + 6, regions);
  size_t cursor = at + 16;
  for (const Layout &l : layouts) {
    put32(bytes, cursor, l.flashSize);
    cursor += 16;
    for (const Region &r : l.regions) {
      bytes[cursor] = r.type;
      put32(bytes, cursor + 4, r.offset);
      put32(bytes, cursor + 8, r.size);
      cursor += entryBytes;
    }
  }
}

// One PCI expansion-ROM image at `at`: its signature, the PCI data structure at 0x1C, its
// length in 512-byte units, code type and revision, its version bytes, whether it is the last.
struct OptionRom {
  uint8_t codeType = 0;  // 0 legacy, 1 FCode, 3 EFI
  uint16_t units = 1;
  uint16_t codeRevision = 0;
  uint8_t version[2] = {0, 0};  // legacy: the two version bytes; EFI: image bytes 27, 26
  uint8_t structureRevision = 3;
  bool last = false;
  std::string fcodeText;  // from image offset 0x40, for FCode images
  uint16_t signature = 0xAA55;
};
inline void putOptionRom(std::vector<uint8_t> &bytes, size_t at, const OptionRom &r) {
  const size_t pcir = at + 0x1C;
  put16(bytes, at, r.signature);
  put16(bytes, at + 24, 0x1C);
  putText(bytes, pcir, "PCIR");
  bytes[pcir + 12] = r.structureRevision;
  put16(bytes, pcir + 16, r.units);
  put16(bytes, pcir + 18, r.codeRevision);
  bytes[pcir + 20] = r.codeType;
  bytes[pcir + 21] = r.last ? 0x80 : 0;
  if (r.codeType == 0) {
    const size_t v = pcir + (r.structureRevision < 3 ? 24 : 28);
    bytes[v] = r.version[0];
    bytes[v + 1] = r.version[1];
  } else if (r.codeType == 3) {
    bytes[at + 27] = r.version[0];
    bytes[at + 26] = r.version[1];
  }
  if (!r.fcodeText.empty()) putText(bytes, at + 0x40, r.fcodeText);
}

// Sets the word at `at` so that the 32-bit sum of all the image's words is 0.
inline void balanceWordSum(std::vector<uint8_t> &bytes, size_t at) {
  put32(bytes, at, 0);
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) sum += get32(bytes, i);
  put32(bytes, at, 0u - sum);
}

// The parts of an unsigned IT firmware image: a boot image, then the firmware image whose
// extended headers hold the NVDATA image. Offsets from the start of the file.
struct ItImageParts {
  static constexpr uint32_t kFirmwareAt = 0x1000;
  static constexpr uint32_t kExtAt = 0x200;      // from the firmware header
  static constexpr uint32_t kSize = 0x4000;
  MpiHeader boot;
  MpiHeader firmware;
  bool nvdata = true;
  Nvdata nv;
  bool balanced = true;  // the words sum to 0
};

inline std::vector<uint8_t> itFirmwareImage(ItImageParts p) {
  std::vector<uint8_t> bytes(ItImageParts::kSize, 0);
  p.boot.imageSize = ItImageParts::kFirmwareAt;
  putMpiHeader(bytes, 0, p.boot);
  p.firmware.imageSize = ItImageParts::kSize - ItImageParts::kFirmwareAt;
  if (p.nvdata) p.firmware.firstExt = ItImageParts::kExtAt;
  putMpiHeader(bytes, ItImageParts::kFirmwareAt, p.firmware);
  if (p.nvdata) {
    const size_t ext = ItImageParts::kFirmwareAt + ItImageParts::kExtAt;
    putExtHeader(bytes, ext, 3, 0);
    putNvdata(bytes, ext + 64, p.nv);
  }
  balanceWordSum(bytes, bytes.size() - 4);
  if (!p.balanced) put32(bytes, bytes.size() - 8, get32(bytes, bytes.size() - 8) + 1);
  return bytes;
}

// A signed IT image: a boot block, then the application whose extended headers are a flash
// layout and the NVDATA image.
struct SignedImageParts {
  static constexpr uint32_t kAppAt = 0x1000;
  static constexpr uint32_t kSize = 0x3000;
  Version4 bootVersion;
  Version4 appVersion;
  Nvdata nv;
};

inline std::vector<uint8_t> signedItImage(const SignedImageParts &p) {
  std::vector<uint8_t> bytes(SignedImageParts::kSize, 0);
  SignedHeader boot;
  boot.size = SignedImageParts::kAppAt;
  boot.version = p.bootVersion;
  putSignedHeader(bytes, 0, boot);
  SignedHeader app;
  app.type = "APP ";
  app.size = SignedImageParts::kSize - SignedImageParts::kAppAt;
  app.version = p.appVersion;
  app.firstExt = 0x100;
  putSignedHeader(bytes, SignedImageParts::kAppAt, app);
  putExtHeader(bytes, SignedImageParts::kAppAt + 0x100, 6, 0x200);
  putFlashLayout(bytes, SignedImageParts::kAppAt + 0x140,
                 {{0x400000, {{1, 0, 0x200000}, {2, 0x200000, 0x200000}}}});
  putExtHeader(bytes, SignedImageParts::kAppAt + 0x200, 3, 0);
  putNvdata(bytes, SignedImageParts::kAppAt + 0x240, p.nv);
  return bytes;
}

// An unsigned complete flash image of `size` bytes (erased flash, 0xFF, where nothing is put):
// a boot image of 256 KiB, erased flash where its size points, the firmware image 256 KiB
// further on (the first place the layout is looked for) with a flash layout and the NVDATA
// image, and the option ROMs of the BIOS region. The firmware region's offset counts from the
// boot image's end, the BIOS region's from the start of the file.
struct CompleteFlashParts {
  static constexpr uint32_t kBootSize = 0x40000;
  static constexpr uint32_t kFirmwareAt = 0x80000;
  static constexpr uint32_t kBiosAt = 0x100000;
  static constexpr uint32_t kBiosSize = 0x10000;
  uint32_t size = 0x200000;
  MpiHeader firmware;
  Nvdata nv;
  bool biosRegion = true;
  std::vector<OptionRom> roms;
  // Layouts before the file's own (other flash sizes).
  std::vector<Layout> before;
};

inline std::vector<uint8_t> completeFlashImage(CompleteFlashParts p) {
  std::vector<uint8_t> bytes(p.size, 0xFF);
  std::fill(bytes.begin(), bytes.begin() + 0x1000, 0);
  MpiHeader boot;
  boot.imageSize = CompleteFlashParts::kBootSize;
  putMpiHeader(bytes, 0, boot);
  const size_t fw = CompleteFlashParts::kFirmwareAt;
  std::fill(bytes.begin() + fw, bytes.begin() + fw + 0x1000, 0);
  p.firmware.imageSize = 0x40000;
  p.firmware.firstExt = 0x200;
  putMpiHeader(bytes, fw, p.firmware);
  std::vector<Region> regions = {{1, CompleteFlashParts::kFirmwareAt - CompleteFlashParts::kBootSize, 0x40000}};
  if (p.biosRegion) regions.push_back({2, CompleteFlashParts::kBiosAt, CompleteFlashParts::kBiosSize});
  std::vector<Layout> layouts = p.before;
  layouts.push_back({p.size, regions});
  putExtHeader(bytes, fw + 0x200, 6, 0x400);
  putFlashLayout(bytes, fw + 0x240, layouts);
  putExtHeader(bytes, fw + 0x400, 3, 0);
  putNvdata(bytes, fw + 0x440, p.nv);
  size_t rom = CompleteFlashParts::kBiosAt;
  for (const OptionRom &r : p.roms) {
    std::fill(bytes.begin() + rom, bytes.begin() + rom + r.units * 512u, 0);
    putOptionRom(bytes, rom, r);
    rom += r.units * 512u;
  }
  return bytes;
}

// A complete flash image's parts with versions in every place: firmware 16.00.05.00, package
// 16.17.01.00, and a legacy BIOS (08.18.03.04), an EFI BIOS (23.00.02.01) and an FCode image
// (040A0307) in the BIOS region.
inline CompleteFlashParts sampleCompleteFlash() {
  CompleteFlashParts p;
  p.firmware.firmware = {16, 0, 5, 0};
  p.firmware.package = {16, 17, 1, 0};
  OptionRom legacy;
  legacy.units = 2;
  legacy.codeRevision = 0x0812;
  legacy.version[0] = 3;
  legacy.version[1] = 4;
  OptionRom efi;
  efi.codeType = 3;
  efi.codeRevision = 0x1700;
  efi.version[0] = 2;  // image byte 27
  efi.version[1] = 1;
  OptionRom fcode;
  fcode.codeType = 1;
  fcode.units = 2;
  fcode.fcodeText = "@(#) VX FCode Version 4.10.03.07 built\n";
  fcode.last = true;
  p.roms = {legacy, efi, fcode};
  return p;
}

// An unsigned IT firmware image's parts: firmware 16.00.01.00, package 16.17.00.00.
inline ItImageParts sampleItImage() {
  ItImageParts p;
  p.firmware.firmware = {16, 0, 1, 0};
  p.firmware.package = {16, 17, 0, 0};
  return p;
}

// --- Flash images for the emulated IT and IR3 adapters -------------------------------------

// A firmware image an adapter takes: IT, a boot header whose word at 44 points at the firmware
// header (0x1000); IR3, the firmware header at 0. The firmware header's extended images are a
// supported-devices image and the NVDATA image with the adapter's identity. The defaults fit the
// default machine's IT adapter (product 0x2290, chip 0x00A2 revision 2).
struct FlashImageParts {
  static constexpr uint32_t kItFirmwareAt = 0x1000;
  bool ir3 = false;
  uint32_t size = 0x4000;
  Version4 firmware = {17, 0, 0, 0};
  Version4 nvdata = {15, 0, 0, 0};
  Version4 package = {17, 0, 0, 0};
  uint16_t productId = 0x2290;
  std::vector<SupportedDevice> devices = {{0x00A2, 0, 0, 0xFF}};
  uint16_t vendor = 0x1FC4;
  uint16_t nvdataDevice = 0x00A2;
  uint8_t revision = 2;
  uint8_t highestRevision = 0;
  bool balanced = true;
  // Where the first extended header's next offset points (0: the NVDATA image).
  uint32_t chainTurn = 0;
};

// The extended images behind the firmware header at `fw` (offsets from it): the supported
// devices at 0x200, then the NVDATA image with the adapter's identity at 0x300.
inline void putFlashChain(std::vector<uint8_t> &bytes, size_t fw, const FlashImageParts &p) {
  putExtHeader(bytes, fw + 0x200, 7, p.chainTurn != 0 ? p.chainTurn : 0x300);
  put32(bytes, fw + 0x200 + 8, 0x100);
  putSupportedDevices(bytes, fw + 0x200, p.devices);
  putExtHeader(bytes, fw + 0x300, 3, 0);
  put32(bytes, fw + 0x300 + 8, 0x100);
  Nvdata nv;
  nv.identity = true;
  nv.ids[0] = p.vendor;
  nv.ids[1] = p.nvdataDevice;
  nv.revision = p.revision;
  nv.highestRevision = p.highestRevision;
  putNvdata(bytes, fw + 0x340, nv);
}

inline std::vector<uint8_t> flashImage(const FlashImageParts &p) {
  std::vector<uint8_t> bytes(p.size, 0);
  const size_t fw = p.ir3 ? 0 : FlashImageParts::kItFirmwareAt;
  if (!p.ir3) {
    // The boot header carries the package's version and product too.
    MpiHeader boot;
    boot.imageSize = FlashImageParts::kItFirmwareAt;
    boot.package = p.package;
    boot.productId = p.productId;
    putMpiHeader(bytes, 0, boot);
  }
  MpiHeader h;
  h.mpi26 = !p.ir3;
  h.firmware = p.firmware;
  h.nvdata = p.nvdata;
  h.package = p.package;
  h.productId = p.productId;
  h.imageSize = p.ir3 ? p.size : p.size - FlashImageParts::kItFirmwareAt;
  h.firstExt = 0x200;
  putMpiHeader(bytes, fw, h);
  putFlashChain(bytes, fw, p);
  balanceWordSum(bytes, bytes.size() - 4);
  if (!p.balanced) put32(bytes, bytes.size() - 8, get32(bytes, bytes.size() - 8) + 1);
  return bytes;
}

// The CRC-32 the component form carries at 56: reflected, from 0, not inverted, over the
// header area (its length in the word at 24) but the CRC word.
inline uint32_t componentCrc(const std::vector<uint8_t> &bytes) {
  const uint32_t area = get32(bytes, 24);
  uint32_t crc = 0;
  for (uint32_t i = 0; i < area && i < bytes.size(); ++i) {
    if (i >= 56 && i < 60) continue;
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

// The component form of a firmware image for the IT adapter: a 256-byte header area (the
// signature word, "CBB " at 16, its length at 24, the product id at 34, the package version at
// 44, the CRC at 56, the firmware and NVDATA versions at 84 and 88), then the firmware header, whose word at 124
// starts the chain of extended images (offsets from that header): the supported devices, then
// the NVDATA image. The versions stand again 84 bytes into the firmware header.
inline std::vector<uint8_t> componentFlashImage(const FlashImageParts &p) {
  constexpr uint32_t kArea = 0x100;
  std::vector<uint8_t> bytes(p.size, 0);
  put32(bytes, 0, kSignedWord);
  putText(bytes, 16, "CBB ");
  put32(bytes, 24, kArea);
  putVersion(bytes, 44, p.package);
  putVersion(bytes, 84, p.firmware);
  putVersion(bytes, 88, p.nvdata);
  put16(bytes, 34, p.productId);
  MpiHeader h;
  h.firmware = p.firmware;
  h.nvdata = p.nvdata;
  h.package = p.package;
  h.productId = p.productId;
  h.imageSize = p.size - kArea;
  putMpiHeader(bytes, kArea, h);
  putVersion(bytes, kArea + 84, p.firmware);
  putVersion(bytes, kArea + 88, p.nvdata);
  put32(bytes, kArea + 124, 0x200);
  putFlashChain(bytes, kArea, p);
  put32(bytes, 56, componentCrc(bytes));
  if (!p.balanced) bytes[100] ^= 1; // inside the area the CRC covers
  return bytes;
}

// A firmware package: its two words, type 1, version 17.0, and one 16-byte entry per component
// {type, offset, length}, the components after a 256-byte head; its bytes sum to 0.
inline std::vector<uint8_t> flashPackage(const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> &parts) {
  std::vector<uint8_t> bytes(256, 0);
  put32(bytes, 0, 0x5ABC1234);
  put32(bytes, 4, 0x5ADE5678);
  bytes[8] = 1;
  put32(bytes, 12, 0x11000000);
  bytes[52] = static_cast<uint8_t>(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    bytes[56 + 16 * i] = parts[i].first;
    put32(bytes, 56 + 16 * i + 4, static_cast<uint32_t>(bytes.size()));
    put32(bytes, 56 + 16 * i + 8, static_cast<uint32_t>(parts[i].second.size()));
    bytes.insert(bytes.end(), parts[i].second.begin(), parts[i].second.end());
  }
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  bytes[255] = static_cast<uint8_t>(0x100 - sum);
  return bytes;
}

// The default machine's IR3 adapter (product 0x2291, chip 0x00AC revision 1).
inline FlashImageParts ir3FlashParts() {
  FlashImageParts p;
  p.ir3 = true;
  p.productId = 0x2291;
  p.devices = {{0x00AC, 0, 0, 0xFF}};
  p.nvdataDevice = 0x00AC;
  p.revision = 1;
  return p;
}

// --- PSoC images ------------------------------------------------------------------------

// An application text: the header line (silicon id, revision, checksum type), then `rows`
// row lines of `rowBytes` bytes each, every line ended by "\r\n" (the last one by `lastEnd`).
inline std::string psocApplication(uint32_t siliconId, uint8_t revision, uint8_t checksumType,
                                   int rows, int rowBytes, const std::string &lastEnd = "\r\n") {
  char head[32];
  std::snprintf(head, sizeof head, "%08X%02X%02X\r\n", siliconId, revision, checksumType);
  std::string text = head;
  for (int r = 0; r < rows; ++r) {
    std::vector<uint8_t> bytes = {0, static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r),
                                  static_cast<uint8_t>(rowBytes >> 8), static_cast<uint8_t>(rowBytes)};
    for (int i = 0; i < rowBytes; ++i) bytes.push_back(static_cast<uint8_t>(r * 7 + i));
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    bytes.push_back(static_cast<uint8_t>(0x100 - sum));
    std::string line = ":";
    for (uint8_t b : bytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", b);
      line += hex;
    }
    text += line + (r + 1 == rows ? lastEnd : "\r\n");
  }
  return text;
}

// A two-application image: the component header named "PBLP" whose word at 124 points at the
// first extension block; each block holds its size at 8, the next block's offset at 12 and its
// application text from 64 on.
inline std::vector<uint8_t> psocPlimImage(const std::string &app0, const std::string &app1) {
  std::vector<uint8_t> bytes(256, 0);
  put32(bytes, 0, kSignedWord);
  putText(bytes, 16, "PBLP");
  put32(bytes, 124, 256);
  const uint32_t second = static_cast<uint32_t>(256 + 64 + app0.size());
  bytes.resize(second + 64 + app1.size(), 0);
  put32(bytes, 256 + 8, static_cast<uint32_t>(64 + app0.size()));
  put32(bytes, 256 + 12, second);
  putText(bytes, 256 + 64, app0);
  put32(bytes, second + 8, static_cast<uint32_t>(64 + app1.size()));
  putText(bytes, second + 64, app1);
  return bytes;
}

// A one-application image: the component header named "PSOC" with the text's size at 8 and
// its offset at 12, the text after the 256-byte header.
inline std::vector<uint8_t> psocQuorielImage(const std::string &app) {
  std::vector<uint8_t> bytes(256, 0);
  put32(bytes, 0, kSignedWord);
  putText(bytes, 16, "PSOC");
  put32(bytes, 8, static_cast<uint32_t>(app.size()));
  put32(bytes, 12, 256);
  bytes.resize(256 + app.size(), 0);
  putText(bytes, 256, app);
  return bytes;
}

inline void writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fw_images
