// Firmware image files made from tables at test time (never committed as binaries): controller
// packages and their components (application, TMMC module, CPLD), gas-gauge images with their
// VPD, and drive microcode. The layouts are written here from their definitions, not with the
// system's readers, so a reader that goes wrong is caught rather than agreed with.
//
//   std::vector<fw_images::Component> parts = {{"APP ", "5.240.03-4000", "52.24.1-5000"},
//                                              {"BIOS", "7.24.02.0"}};
//   fw_images::writeFile(folder + "/pkg.rom", fw_images::package(parts));
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "data/records/flash_product.h"
#include "emu/fw/flash_image.h"
#include "emu/fw/pd_microcode.h"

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

inline void writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fw_images
