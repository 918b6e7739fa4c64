// The emulated controller's own reading of a firmware image that arrives through a flash
// transaction, chunk by chunk. It keeps no image bytes: it follows the components as they
// stream past and remembers only where it stands (a header cut by a chunk boundary is kept
// until it is whole), so a transaction of any size costs a few hundred bytes of state.
//
// What the firmware takes: components chained from offset 0, each opening with its 1084-byte
// header, the first with the controller's check word and every other with the same one; a
// known type; a size that holds the header and stays inside the image; a version text and an
// environment block inside the header; for a gas-gauge ("BQMI") component with its extension,
// the CRC of its bytes and a module model made for the fitted module; a CPLD component only
// where the controller supports and can upgrade its CPLD. After the last component
// only 0xFF padding may follow. Anything else makes the image unfit; the first fault is kept.
//
// The state lives in the controller's "flash_transaction" while a transaction is open:
//
//   "flash_transaction": {"size": 196608, "received": 65536, "reader": {...}}
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/json_access.h"

namespace emu {

// The reflected CRC-32 (polynomial 0xEDB88320) from the register value crc, without
// inversion, as gas-gauge components carry it.
uint32_t flashCrc32(uint32_t crc, const uint8_t *data, size_t size);

struct FlashComponent {
  std::string type;           // "APP", "BIOS", "BQMI", ... (trailing blanks dropped)
  std::string version;
  std::string package;        // the environment's PACKAGE entry, if any
  std::string moduleVersion;  // a gas-gauge component's module version
};

// What an image is checked against: taken from the controller as the image arrives.
struct FlashRules {
  uint32_t checkWord = 0;
  bool moduleFitted = false;
  std::string moduleModel;    // model part of the fitted module's version
  bool largeMemory = false;   // the controller takes the replacement module models
  bool cpldUpgradable = false; // it has a CPLD it supports and can upgrade
};

FlashRules flashRulesOf(const Json &controller);

class FlashImageReader {
 public:
  static constexpr size_t kHeaderBytes = 1084;
  static constexpr size_t kMaxComponents = 64;

  explicit FlashImageReader(uint64_t size) : size_(size) {}
  // The reader as the state holds it; StateError for a malformed one.
  static FlashImageReader fromJson(uint64_t size, const Json &state);
  Json toJson() const;

  void feed(const FlashRules &rules, const uint8_t *data, size_t length);
  // After the last byte: the first fault, or empty when the image is fit.
  std::string verdict(uint64_t received) const;

  const std::vector<FlashComponent> &components() const { return components_; }

 private:
  void readHeader(const FlashRules &rules);
  void endComponent();
  void fault(const std::string &why) {
    if (error_.empty()) error_ = why;
  }

  uint64_t size_;
  uint64_t pos_ = 0;
  uint64_t start_ = 0;          // where the current component starts
  uint64_t componentSize_ = 0;  // 0: its header is still being read
  std::vector<uint8_t> header_;
  bool crcOn_ = false;
  uint32_t crc_ = 0;
  uint32_t crcExpected_ = 0;
  bool padding_ = false;
  uint32_t checkWord_ = 0;
  std::string error_;
  std::vector<FlashComponent> components_;
};

}  // namespace emu
