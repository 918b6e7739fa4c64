// An image as a download brings it to the adapter, piece by piece, read as the adapter's
// loader reads it: without a copy of the image. The loader keeps the first kHeadBytes bytes,
// the spans its checks ask for (each kept as the pieces pass it), the running sum of the
// image's whole words, the CRC of a component form's header area and, when asked for, the
// byte sums at each 256-byte boundary (the expansion-ROM images of a BIOS region).
//
// A check reads fields with u8, u16 and u32 (offsets from the image's start; a field not
// wholly inside the image reads 0). A field still to come throws Later with the offset the
// check waits for (its bytes are kept from then on, and the check runs again from its start
// once they came); one whose bytes passed unkept throws Unreadable (a check that points back
// at what it did not keep: the image is refused).
//
//   IocImageStream s(total, false);
//   s.take(piece, size);          // each piece in order; the piece is readable until the next
//   try { good = check(s); } catch (const IocImageStream::Later &l) { resumeAt = l.until; }
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

class IocImageStream {
 public:
  static constexpr uint32_t kHeadBytes = 256;
  // The spans a check may keep, and the bytes of each: an image whose checks ask for more is
  // unreadable.
  static constexpr size_t kMaxSpans = 256;
  static constexpr uint64_t kMaxSpanBytes = 8192;
  static constexpr uint32_t kSumStep = 256;

  struct Later {
    uint64_t until; // the check runs again once this many bytes came
  };
  struct Unreadable {};

  IocImageStream(uint32_t total, bool byteSums);

  uint32_t total() const { return total_; }
  uint64_t received() const { return received_; }
  bool complete() const { return received_ == total_; }

  // The next piece (at offset received()); its bytes stay readable until the next piece or
  // release(). Pieces beyond the image's end are cut to it.
  void take(const uint8_t *bytes, size_t size);
  void release() { piece_ = nullptr; }

  // Whether [at, at + length) lies wholly inside the image.
  bool inside(uint64_t at, uint64_t length) const { return at <= total_ && length <= total_ - at; }
  // Keeps the bytes of [at, at + length) (the part inside the image) as they pass; Unreadable
  // when some of them passed unkept.
  void want(uint64_t at, uint64_t length);
  // Drops the spans that end at or before `before`: a check that reads on from there only.
  void forget(uint64_t before);
  uint8_t u8(uint64_t at) { return static_cast<uint8_t>(field(at, 1)); }
  uint16_t u16(uint64_t at) { return static_cast<uint16_t>(field(at, 2)); }
  uint32_t u32(uint64_t at) { return static_cast<uint32_t>(field(at, 4)); }

  // The 32-bit sum of the image's whole words; Later until the image is complete.
  uint32_t wordSum() const;
  // The CRC of a component form (its first word 0xEB000042): over the header area (the length
  // in its word at 24, when that lies inside the image) but the CRC word, reflected, from 0,
  // not inverted. Later until the area came; 0 for another image.
  uint32_t componentCrc() const;
  // The 8-bit sum of the bytes [from, to), both on 256-byte boundaries (or `to` the image's
  // end); Later until `to` came. Only a stream made with byteSums keeps them (else 0).
  uint8_t byteSum(uint64_t from, uint64_t to) const;

 private:
  struct Span {
    uint64_t at = 0;
    std::vector<uint8_t> bytes; // as long as the span; `filled` of them came
    size_t filled = 0;
  };
  // The byte at `at` when it is at hand.
  bool byteAt(uint64_t at, uint8_t *value) const;
  uint32_t field(uint64_t at, uint32_t width);
  void feedSums(const uint8_t *bytes, size_t size);

  uint32_t total_;
  uint64_t received_ = 0;
  uint8_t head_[kHeadBytes] = {};
  std::vector<Span> spans_;
  const uint8_t *piece_ = nullptr;
  uint64_t pieceAt_ = 0;
  size_t pieceSize_ = 0;

  uint32_t words_ = 0;
  uint8_t carry_[4] = {};
  // The component form's CRC: over [0, crcArea_), crcAt_ bytes of it done (no area: 0).
  uint32_t crc_ = 0;
  uint64_t crcArea_ = 0;
  uint64_t crcAt_ = 0;
  bool crcKnown_ = false; // whether the form and its area are known yet
  // The byte sums: sums_[k] is the sum of the bytes before k x kSumStep.
  bool keepSums_;
  std::vector<uint8_t> sums_;
  uint8_t runningSum_ = 0;
};

} // namespace emu
