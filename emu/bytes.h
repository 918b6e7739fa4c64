// Bounded little-endian views of request and reply bytes. Every read outside the view answers
// 0 and every write outside it is dropped, so handlers never need their own bounds checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace emu {

class Bytes {
 public:
  Bytes() = default;
  Bytes(uint8_t *data, size_t size) : data_(data), size_(data != nullptr ? size : 0) {}

  uint8_t *data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The part [offset, offset + length), clipped to this view.
  Bytes sub(size_t offset, size_t length = SIZE_MAX) const {
    if (offset >= size_) {
      return Bytes();
    }
    size_t room = size_ - offset;
    return Bytes(data_ + offset, length < room ? length : room);
  }

  bool has(size_t offset, size_t width) const { return offset <= size_ && width <= size_ - offset; }

  uint8_t u8(size_t offset) const { return has(offset, 1) ? data_[offset] : 0; }
  uint16_t u16(size_t offset) const { return static_cast<uint16_t>(read(offset, 2)); }
  uint32_t u32(size_t offset) const { return static_cast<uint32_t>(read(offset, 4)); }
  uint64_t u64(size_t offset) const { return read(offset, 8); }

  void put8(size_t offset, uint8_t v) const { write(offset, v, 1); }
  void put16(size_t offset, uint16_t v) const { write(offset, v, 2); }
  void put32(size_t offset, uint32_t v) const { write(offset, v, 4); }
  void put64(size_t offset, uint64_t v) const { write(offset, v, 8); }

  // Copies up to length bytes of src to offset; what does not fit is dropped. Answers the count.
  size_t putBytes(size_t offset, const void *src, size_t length) const {
    if (offset >= size_ || src == nullptr) {
      return 0;
    }
    size_t n = length < size_ - offset ? length : size_ - offset;
    std::memmove(data_ + offset, src, n);
    return n;
  }

  // Copies up to length bytes from offset into dst; what lies outside the view reads as zero.
  void getBytes(size_t offset, void *dst, size_t length) const {
    std::memset(dst, 0, length);
    if (offset < size_) {
      size_t n = length < size_ - offset ? length : size_ - offset;
      std::memcpy(dst, data_ + offset, n);
    }
  }

  void fill(size_t offset, size_t length, uint8_t value) const {
    Bytes part = sub(offset, length);
    if (!part.empty()) {
      std::memset(part.data_, value, part.size_);
    }
  }

 private:
  uint64_t read(size_t offset, size_t width) const {
    if (!has(offset, width)) {
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) {
      v |= static_cast<uint64_t>(data_[offset + i]) << (8 * i);
    }
    return v;
  }
  void write(size_t offset, uint64_t v, size_t width) const {
    if (!has(offset, width)) {
      return;
    }
    for (size_t i = 0; i < width; ++i) {
      data_[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
  }

  uint8_t *data_ = nullptr;
  size_t size_ = 0;
};

} // namespace emu
