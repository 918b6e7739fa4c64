#include "emu/ioc/ioc_image_stream.h"

#include <algorithm>
#include <cstring>

#include "emu/ioc/ioc_images.h"
#include "wire/mpi/fw_image.h"

namespace emu {

namespace {

using namespace mpi_wire;

uint32_t le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool inCrcWord(uint64_t at) { return at >= kComponentCrc && at < kComponentCrc + 4; }

} // namespace

IocImageStream::IocImageStream(uint32_t total, bool byteSums) : total_(total), keepSums_(byteSums) {
  if (keepSums_) {
    sums_.reserve(total / kSumStep + 1);
    sums_.push_back(0);
  }
}

void IocImageStream::take(const uint8_t *bytes, size_t size) {
  size = static_cast<size_t>(std::min<uint64_t>(size, total_ - received_));
  piece_ = bytes;
  pieceAt_ = received_;
  pieceSize_ = size;
  const uint64_t end = received_ + size;
  if (received_ < kHeadBytes) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(end, kHeadBytes) - received_);
    std::memcpy(head_ + received_, bytes, n);
  }
  // Each span fills from its start on, as its bytes come.
  for (Span &s : spans_) {
    const uint64_t from = std::max<uint64_t>(s.at + s.filled, received_);
    const uint64_t to = std::min<uint64_t>(s.at + s.bytes.size(), end);
    if (from >= to || from != s.at + s.filled) continue;
    std::memcpy(s.bytes.data() + s.filled, bytes + (from - received_), static_cast<size_t>(to - from));
    s.filled += static_cast<size_t>(to - from);
  }
  feedSums(bytes, size);
  received_ = end;
}

void IocImageStream::feedSums(const uint8_t *bytes, size_t size) {
  const uint64_t end = received_ + size;
  // The words: one cut by a piece's end is finished by the next piece.
  uint64_t at = received_;
  size_t i = 0;
  uint32_t words = words_;
  for (; i < size && at % 4 != 0; ++i) {
    carry_[at % 4] = bytes[i];
    if (++at % 4 == 0) words += le32(carry_);
  }
  for (; i + 4 <= size; i += 4, at += 4) words += le32(bytes + i);
  for (; i < size; ++i, ++at) carry_[at % 4] = bytes[i];
  words_ = words;

  // The component form's header area, once its first word and its length are in the head
  // (take() has put this piece's first bytes there already).
  if (!crcKnown_ && end >= kComponentHeaderLength + 4) {
    crcKnown_ = true;
    const uint32_t area = le32(head_ + kComponentHeaderLength);
    if (le32(head_) == kComponentSignatureWord && area <= total_) crcArea_ = area;
  }
  // What came before this piece is in the head: the area is known within the first piece
  // that reaches byte 28, and the CRC keeps up with the pieces from then on.
  for (const uint64_t stop = std::min(crcArea_, end); crcAt_ < stop; ++crcAt_) {
    if (inCrcWord(crcAt_)) continue;
    crc_ = iocComponentCrcByte(crc_, crcAt_ < kHeadBytes ? head_[crcAt_] : bytes[crcAt_ - received_]);
  }

  if (!keepSums_) return;
  uint64_t pos = received_;
  for (size_t j = 0; j < size;) {
    const uint64_t boundary = (pos / kSumStep + 1) * kSumStep;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(boundary - pos, size - j));
    for (size_t k = 0; k < n; ++k) runningSum_ = static_cast<uint8_t>(runningSum_ + bytes[j + k]);
    j += n;
    pos += n;
    if (pos == boundary) sums_.push_back(runningSum_);
  }
}

bool IocImageStream::byteAt(uint64_t at, uint8_t *value) const {
  if (at < kHeadBytes && at < received_) {
    *value = head_[at];
    return true;
  }
  if (piece_ != nullptr && at >= pieceAt_ && at < pieceAt_ + pieceSize_) {
    *value = piece_[at - pieceAt_];
    return true;
  }
  for (const Span &s : spans_) {
    if (at >= s.at && at < s.at + s.filled) {
      *value = s.bytes[static_cast<size_t>(at - s.at)];
      return true;
    }
  }
  return false;
}

void IocImageStream::want(uint64_t at, uint64_t length) {
  if (at >= total_) return;
  length = std::min<uint64_t>(length, total_ - at);
  // Kept already: inside the head, or inside a span (each fills as its bytes come).
  if (at + length <= kHeadBytes) return;
  for (const Span &s : spans_) {
    if (s.at <= at && at + length <= s.at + s.bytes.size()) return;
  }
  if (spans_.size() >= kMaxSpans || length > kMaxSpanBytes) throw Unreadable();
  Span span;
  span.at = at;
  span.bytes.assign(static_cast<size_t>(length), 0);
  // What came of it already is at hand in the head, the piece or another span, or lost.
  for (uint64_t i = at; i < at + length && i < received_; ++i) {
    if (!byteAt(i, &span.bytes[span.filled])) throw Unreadable();
    ++span.filled;
  }
  spans_.push_back(std::move(span));
}

void IocImageStream::forget(uint64_t before) {
  spans_.erase(std::remove_if(spans_.begin(), spans_.end(),
                              [before](const Span &s) { return s.at + s.bytes.size() <= before; }),
               spans_.end());
}

uint32_t IocImageStream::field(uint64_t at, uint32_t width) {
  if (!inside(at, width)) return 0;
  want(at, width);
  uint8_t b[4] = {};
  for (uint32_t i = 0; i < width; ++i) {
    if (!byteAt(at + i, &b[i])) throw Later{at + width};
  }
  return le32(b);
}

uint32_t IocImageStream::wordSum() const {
  if (!complete()) throw Later{total_};
  return words_;
}

uint32_t IocImageStream::componentCrc() const {
  if (!crcKnown_) throw Later{kComponentHeaderLength + 4};
  if (crcAt_ < crcArea_) throw Later{crcArea_};
  return crc_;
}

uint8_t IocImageStream::byteSum(uint64_t from, uint64_t to) const {
  if (to > received_) throw Later{to};
  if (!keepSums_) return 0;
  // The sum of the bytes before `at`: at a boundary, or the running one at the image's end.
  const auto before = [this](uint64_t at) -> uint8_t {
    const uint64_t k = at / kSumStep;
    if (at % kSumStep == 0 && k < sums_.size()) return sums_[static_cast<size_t>(k)];
    return at == received_ ? runningSum_ : 0;
  };
  return static_cast<uint8_t>(before(to) - before(from));
}

} // namespace emu
