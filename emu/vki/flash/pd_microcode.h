// The microcode format emulated drives and enclosure devices take (the emulator's own):
//
//   offset  size  field
//   0       4     magic "VXMC"
//   4       4     total length in bytes, this header included (little-endian)
//   8       4     checksum: the sum of the body bytes, modulo 2^32
//   12      4     reserved (0)
//   16      16    model: the device's INQUIRY product text, zero-padded
//   32      8     revision the microcode brings, zero-padded (INQUIRY shows its first four)
//   40      24    reserved (0)
//   64      ...   body
//
// Bytes after the total length (the zero padding of a transfer rounded up to whole blocks)
// are not part of the microcode. A device checks the header as soon as it has it (magic,
// length, its own model) and the checksum when the last byte arrives; a refused microcode
// changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/json_access.h"

namespace emu {

inline constexpr size_t kMicrocodeHeaderBytes = 64;
inline constexpr uint32_t kMicrocodeMagic = 0x434D5856; // "VXMC"
inline constexpr size_t kMicrocodeModelBytes = 16;
inline constexpr size_t kMicrocodeRevisionBytes = 8;

// Microcode for the model with the given revision and body.
std::vector<uint8_t> buildMicrocode(const std::string &model, const std::string &revision,
                                    const std::vector<uint8_t> &body);

// A microcode arriving in pieces, its state kept in a session object of the state.
class MicrocodeReader {
 public:
  static MicrocodeReader fromJson(const Json &session);
  void store(Json &session) const;

  // Takes the bytes at offset (which must be where the last piece ended); false with the
  // reason when they break the order or the microcode.
  bool feed(uint64_t offset, const uint8_t *data, size_t length, const std::string &model,
            std::string *why);
  uint64_t received() const { return received_; }
  // The whole microcode has arrived (and its checksum holds).
  bool complete() const { return total_ != 0 && received_ >= total_; }
  const std::string &revision() const { return revision_; }

 private:
  uint64_t received_ = 0;
  uint32_t total_ = 0;  // 0 until the header is whole
  uint32_t expected_ = 0;
  uint32_t sum_ = 0;
  std::vector<uint8_t> header_;
  std::string revision_;
};

} // namespace emu
