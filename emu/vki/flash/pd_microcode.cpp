/*
 * Builds microcode images and checks them as they arrive. A download spans several commands, so a
 * reader is rebuilt with fromJson, given one piece through feed, and written back with store while
 * the image is incomplete. Only the byte count, the header bytes and the running sum are kept;
 * length, checksum and revision are read again from the header. A feed that returns false may
 * already have changed the reader, so its state must not be stored.
 */
#include "emu/vki/flash/pd_microcode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace emu {

namespace {

uint32_t le32(const uint8_t *at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void put32(uint8_t *at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A field filled to its full width has no terminating zero, so the scan must stop at size.
std::string fieldText(const uint8_t *at, size_t size) {
  return std::string(reinterpret_cast<const char *>(at), strnlen(reinterpret_cast<const char *>(at), size));
}

} // namespace

bool takesMicrocodeInPieces(const Json &device) { return getBool(device, "microcode_offsets", true); }

std::vector<uint8_t> buildMicrocode(const std::string &model, const std::string &revision,
                                    const std::vector<uint8_t> &body) {
  std::vector<uint8_t> image(kMicrocodeHeaderBytes + body.size(), 0);
  put32(image.data(), kVxMicrocodeMagic);
  put32(image.data() + offsetof(VX_PD_MICROCODE_HEADER, length),
        static_cast<uint32_t>(kMicrocodeHeaderBytes + body.size()));
  // The sum covers the body alone, modulo 2^32, just as feed adds it up: a body of 1, 2, 255 gives
  // 258.
  uint32_t sum = 0;
  for (uint8_t b : body) sum += b;
  put32(image.data() + offsetof(VX_PD_MICROCODE_HEADER, checksum), sum);
  std::memcpy(image.data() + offsetof(VX_PD_MICROCODE_HEADER, model), model.data(),
              std::min(model.size(), kMicrocodeModelBytes));
  std::memcpy(image.data() + offsetof(VX_PD_MICROCODE_HEADER, revision), revision.data(),
              std::min(revision.size(), kMicrocodeRevisionBytes));
  std::copy(body.begin(), body.end(), image.begin() + kMicrocodeHeaderBytes);
  return image;
}

MicrocodeReader MicrocodeReader::fromJson(const Json &session) {
  MicrocodeReader r;
  r.received_ = getUnsigned(session, "received", 0, UINT32_MAX);
  r.header_ = hexBytes(getString(session, "header"), "header");
  // With a longer header neither this function nor feed would set total_, and the download could
  // never complete.
  if (r.header_.size() > kMicrocodeHeaderBytes) throw StateError("\"header\" holds more than a header");
  r.sum_ = static_cast<uint32_t>(getUnsigned(session, "sum", 0, UINT32_MAX));
  if (r.header_.size() == kMicrocodeHeaderBytes) {
    r.total_ = le32(r.header_.data() + offsetof(VX_PD_MICROCODE_HEADER, length));
    r.expected_ = le32(r.header_.data() + offsetof(VX_PD_MICROCODE_HEADER, checksum));
    r.revision_ = fieldText(r.header_.data() + offsetof(VX_PD_MICROCODE_HEADER, revision),
                            kMicrocodeRevisionBytes);
  }
  return r;
}

void MicrocodeReader::store(Json &session) const {
  session["received"] = received_;
  session["header"] = hexOfBytes(header_.data(), header_.size());
  session["sum"] = sum_;
}

bool MicrocodeReader::feed(uint64_t offset, const uint8_t *data, size_t length,
                           const Transfer &transfer, std::string *why) {
  if (offset != received_) {
    *why = "a piece out of order";
    return false;
  }
  size_t i = 0;
  if (header_.size() < kMicrocodeHeaderBytes) {
    const size_t take = std::min(kMicrocodeHeaderBytes - header_.size(), length);
    header_.insert(header_.end(), data, data + take);
    i = take;
    if (header_.size() == kMicrocodeHeaderBytes) {
      if (le32(header_.data() + offsetof(VX_PD_MICROCODE_HEADER, magic)) != kVxMicrocodeMagic) {
        *why = "not microcode";
        return false;
      }
      total_ = le32(header_.data() + offsetof(VX_PD_MICROCODE_HEADER, length));
      expected_ = le32(header_.data() + offsetof(VX_PD_MICROCODE_HEADER, checksum));
      revision_ = fieldText(header_.data() + offsetof(VX_PD_MICROCODE_HEADER, revision),
                            kMicrocodeRevisionBytes);
      // This also refuses a length of 0, which complete() would take for a header not yet whole.
      if (total_ < kMicrocodeHeaderBytes) {
        *why = "a microcode length shorter than its header";
        return false;
      }
      if (total_ > transfer.limit) {
        *why = "a microcode length beyond the transfer";
        return false;
      }
      // fieldText cuts at a zero byte but keeps spaces, while the device's model comes trimmed: a
      // field padded with spaces does not match.
      if (fieldText(header_.data() + offsetof(VX_PD_MICROCODE_HEADER, model), kMicrocodeModelBytes) !=
          transfer.model) {
        *why = "microcode for another model";
        return false;
      }
      if (revision_.empty()) {
        *why = "microcode without a revision";
        return false;
      }
    }
  }
  // Body bytes up to the total length count; what lies beyond is transfer padding.
  for (; i < length; ++i) {
    // received_ still holds the count before this piece, so at is the position in the image. With
    // total_ 70000, 65536 received and a piece of 8192, the first 4464 bytes are summed.
    const uint64_t at = received_ + i;
    if (total_ != 0 && at >= total_) break;
    sum_ += data[i];
  }
  // Padding counts too, so received_ can pass total_.
  received_ += length;
  if (complete() && sum_ != expected_) {
    *why = "a microcode whose checksum does not match";
    return false;
  }
  if (transfer.ends && !complete()) {
    *why = "a transfer that ends before the microcode does";
    return false;
  }
  return true;
}

} // namespace emu
