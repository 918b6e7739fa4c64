// Reading a firmware image held in memory, for the flash command and the library alike: its
// fields read only inside it (a field past the end reads 0, has() tells beforehand), the sums
// its checks take and the tests of its leading words. All fields are little-endian; the offsets
// are those of wire/mpi/fw_image.h and wire/mpi/fw_download.h.
//
//   const mpi_wire::FwImageBytes image(buffer, size);
//   if (mpi_wire::isComponentImage(image)) ...
//   if (mpi_wire::fwImageWordSum(image) != 0) ...   // the checksum does not hold
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/mpi/fw_download.h"
#include "wire/mpi/fw_image.h"

namespace mpi_wire {

struct FwImageBytes {
  const uint8_t *data = nullptr;
  uint32_t size = 0;

  FwImageBytes() = default;
  FwImageBytes(const uint8_t *bytes, uint32_t length)
      : data(bytes), size(bytes != nullptr ? length : 0) {}

  // Whether [at, at + bytes) lies inside the image.
  bool has(uint64_t at, uint64_t bytes) const { return at <= size && bytes <= size - at; }
  uint8_t u8(uint64_t at) const { return has(at, 1) ? data[at] : 0; }
  uint16_t u16(uint64_t at) const { return has(at, 2) ? half(data + at) : 0; }
  uint32_t u32(uint64_t at) const { return has(at, 4) ? word(data + at) : 0; }
  // The image from `at` on (empty past its end).
  FwImageBytes from(uint64_t at) const {
    return at < size ? FwImageBytes(data + at, static_cast<uint32_t>(size - at)) : FwImageBytes();
  }

  // The field at p, which the caller has bounded.
  static uint16_t half(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
  static uint32_t word(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
};

// The 32-bit sum (modulo 2^32) of the image's whole words; bytes after the last whole word are
// not summed. A firmware image's words sum to 0.
inline uint32_t fwImageWordSum(const FwImageBytes &image) {
  uint32_t sum = 0;
  const size_t words = image.size / 4;
  for (size_t i = 0; i < words; ++i) sum += FwImageBytes::word(image.data + 4 * i);
  return sum;
}

// The 8-bit sum of every byte: a package's, and an expansion-ROM image's, is 0.
inline uint8_t fwImageByteSum(const uint8_t *bytes, size_t size) {
  uint8_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return sum;
}
inline uint8_t fwImageByteSum(const FwImageBytes &image) { return fwImageByteSum(image.data, image.size); }

// The image begins with a component header (the word at 0), and that header carries its tag.
inline bool isComponentImage(const FwImageBytes &image) {
  return image.u32(0) == kComponentSignatureWord;
}
inline bool componentTagged(const FwImageBytes &image) {
  return image.u32(kComponentTag) == kComponentTagWord;
}

// The image is a firmware package (its two words).
inline bool isPackageImage(const FwImageBytes &image) {
  return image.u32(0) == kPackageWord0 && image.u32(4) == kPackageWord1;
}

// The firmware header at `at` carries the published signature words at 4, 8 and 12 (the word
// at 0 is not looked at).
inline bool fwHeaderWords(const FwImageBytes &image, uint64_t at) {
  return image.has(at, kFwHeaderSignature2 + 4) &&
         image.u32(at + kFwHeaderSignature0) == kFwHeaderSignature0Word &&
         image.u32(at + kFwHeaderSignature1) == kFwHeaderSignature1Word &&
         image.u32(at + kFwHeaderSignature2) == kFwHeaderSignature2Word;
}

// The firmware header at `at` carries the second signature form: its Signature0 under
// kFwHeaderSignature0Mask is 0 or 1 (the boot block of an IT image, an MPI 2.6 header).
inline bool fwHeaderMasked(const FwImageBytes &image, uint64_t at) {
  return image.has(at, kFwHeaderSignature0 + 4) &&
         (image.u32(at + kFwHeaderSignature0) & kFwHeaderSignature0Mask) < 2;
}

} // namespace mpi_wire
