// ImageView: a read-only view of a whole image file in memory, shared by every reader of the
// image inspection. Offsets and lengths are 64-bit, so that sums of fields read from the file
// never wrap; every read answers false (and leaves its output as it was) unless all of its
// bytes lie inside the file.
//
//   ImageView view(buffer, size);
//   uint32_t next = 0;
//   if (!view.u32(start + 12, &next)) ...   // the field is not in the file
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

class ImageView {
 public:
  ImageView() = default;
  ImageView(const uint8_t *data, uint32_t size) : data_(data), size_(data != nullptr ? size : 0) {}

  uint32_t size() const { return size_; }
  const uint8_t *data() const { return data_; }

  // Whether [offset, offset + length) lies inside the file.
  bool has(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  // The bytes at offset when `length` of them lie inside the file, else null.
  const uint8_t *at(uint64_t offset, uint64_t length) const {
    return has(offset, length) ? data_ + offset : nullptr;
  }
  // Bytes from offset to the end of the file (0 past it).
  uint64_t roomFrom(uint64_t offset) const { return offset < size_ ? size_ - offset : 0; }

  bool u8(uint64_t offset, uint8_t *value) const {
    if (!has(offset, 1)) return false;
    *value = data_[offset];
    return true;
  }
  bool u16(uint64_t offset, uint16_t *value) const {
    if (!has(offset, 2)) return false;
    *value = static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
    return true;
  }
  bool u32(uint64_t offset, uint32_t *value) const {
    if (!has(offset, 4)) return false;
    const uint8_t *p = data_ + offset;
    *value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return true;
  }
  // The u32 at offset, or `fallback` when it does not lie inside the file.
  uint32_t u32Or(uint64_t offset, uint32_t fallback) const {
    uint32_t value = fallback;
    return u32(offset, &value) ? value : fallback;
  }
  // Whether the bytes at offset are those of `text` (without its terminator).
  bool equals(uint64_t offset, const char *text) const {
    const size_t length = std::strlen(text);
    const uint8_t *p = at(offset, length);
    return p != nullptr && std::memcmp(p, text, length) == 0;
  }
  // The text at offset up to its terminating zero or the end of the file, at most `limit`
  // characters; empty when the offset is outside the file.
  std::string text(uint64_t offset, size_t limit) const {
    const uint64_t room = roomFrom(offset);
    const size_t most = room < limit ? static_cast<size_t>(room) : limit;
    if (most == 0) return std::string();
    const char *start = reinterpret_cast<const char *>(data_ + offset);
    return std::string(start, strnlen(start, most));
  }

 private:
  const uint8_t *data_ = nullptr;
  uint32_t size_ = 0;
};
