// The microcode format emulated drives and enclosure devices take (the emulator's own): the
// header of wire/vki/pd_microcode.h, then the body.
//
// A device checks the header as soon as it has it (magic, a length within what it takes and
// what the transfer was prepared for, its own model) and the length and checksum when the
// transfer ends: a transfer that ends short of the header's length, or whose body does not
// sum to the checksum, is refused; a refused microcode changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/json_access.h"
#include "wire/vki/pd_microcode.h"

namespace emu {

inline constexpr size_t kMicrocodeHeaderBytes = kVxMicrocodeHeaderBytes;
inline constexpr size_t kMicrocodeModelBytes = sizeof(VX_PD_MICROCODE_HEADER::model);
inline constexpr size_t kMicrocodeRevisionBytes = sizeof(VX_PD_MICROCODE_HEADER::revision);

// Whether a device takes microcode in pieces with offsets (WRITE BUFFER 07 and 0E, ATA
// DOWNLOAD MICROCODE feature 03): its "microcode_offsets", true by default. A device without
// takes it only whole (WRITE BUFFER 05, ATA feature 07) and answers a piece as a command field
// it does not know, CHECK CONDITION, ILLEGAL REQUEST, changing nothing.
bool takesMicrocodeInPieces(const Json &device);

// Microcode for the model with the given revision and body.
std::vector<uint8_t> buildMicrocode(const std::string &model, const std::string &revision,
                                    const std::vector<uint8_t> &body);

// A microcode arriving in pieces, its state kept in a session object of the state.
class MicrocodeReader {
 public:
  static MicrocodeReader fromJson(const Json &session);
  void store(Json &session) const;

  // What a device takes of one transfer: its own model, the most bytes the transfer was
  // prepared for (or the most the device takes), and whether these bytes end it.
  struct Transfer {
    std::string model;
    uint64_t limit = 0;
    bool ends = false;
  };
  // Takes the bytes at offset (which must be where the last piece ended); false with the
  // reason when they break the order or the microcode, or end the transfer short of it.
  bool feed(uint64_t offset, const uint8_t *data, size_t length, const Transfer &transfer,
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
