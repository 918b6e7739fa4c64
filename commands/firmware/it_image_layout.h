// The words and tests of IT firmware images that the image inspection shares between its
// package reading and its IT reading. Offsets are from the start of the header named.
#pragma once

#include <cstdint>

#include "commands/firmware/image_view.h"
#include "wire/mpi/fw_image_words.h"

namespace it_image {

// The first word of a signed component header (42 00 00 EB) and its fields.
constexpr uint32_t kSignedWord = 0xEB000042u;
constexpr uint32_t kSignedHeaderBytes = 256;
constexpr uint32_t kSignedSizeAt = 24;       // the next component starts this far on
constexpr uint32_t kSignedPackageAt = 44;    // four version bytes
constexpr uint32_t kSignedMarkerAt = 48;     // "FEXP" (kFlashHdrExtMarker)
constexpr uint32_t kSignedLengthAt = 52;     // 256
constexpr uint32_t kSignedVersionAt = 84;    // four version bytes
constexpr uint32_t kSignedExtAt = 124;       // first extended header; 0xFFFFFFFF none

// The MPI firmware image header of unsigned images.
constexpr uint32_t kMpi2FirstWord = 0xEA000000u;
constexpr uint32_t kMpi2Words[3] = {0x5AFAA55Au, 0xA55AFAA5u, 0x5AA55AFAu};
constexpr uint32_t kMpi26Words[3] = {0x5AEAA500u, 0xA55AEAA5u, 0x5AA55AEAu};
constexpr uint32_t kMpi26Mask = 0xA5155AFFu;
constexpr uint32_t kFwVersionAt = 20;
constexpr uint32_t kFwPackageAt = 28;
constexpr uint32_t kFwFlagsAt = 36;
constexpr uint32_t kFwImageSizeAt = 44;  // the next image starts this far on
constexpr uint32_t kFwExtAt = 48;        // first extended header; 0 none
constexpr uint32_t kWhatMark = 0x29232840u;  // "@(#)"

// Extended image headers (64 bytes, then the image).
constexpr uint32_t kExtHeaderBytes = 64;
constexpr uint32_t kExtNextAt = 12;
constexpr uint8_t kExtNvdata = 3;
constexpr uint8_t kExtFlashLayout = 6;
// A chain longer than this is no image's: the walk ends there.
constexpr uint32_t kMaxChainHeaders = 64;

// The 32-bit sum of the file's whole words.
inline uint32_t wordSum(const ImageView &image) {
  return mpi_wire::fwImageWordSum(mpi_wire::FwImageBytes(image.data(), image.size()));
}

// The header at `at` carries the MPI 2.6 signature.
inline bool carriesMpi26(const ImageView &image, uint64_t at) {
  uint32_t word = 0;
  return image.u32(at + 4, &word) && (word & kMpi26Mask) <= 1;
}

// The three words at 4, 8 and 12 are exactly `words`.
inline bool hasWords(const ImageView &image, uint64_t at, const uint32_t (&words)[3]) {
  for (int i = 0; i < 3; ++i) {
    uint32_t word = 0;
    if (!image.u32(at + 4 + 4 * i, &word) || word != words[i]) return false;
  }
  return true;
}

// Walks the extended headers that start `first` bytes after `anchor` (each next offset also
// counts from the anchor) up to one of `type`: true with its position. The walk ends without a
// find at a next offset of 0, a header outside the file, a header met before or after
// kMaxChainHeaders headers.
inline bool findExtHeader(const ImageView &image, uint64_t anchor, uint32_t first, uint8_t type,
                          uint64_t *found) {
  if (first == 0) return false;
  uint64_t visited[kMaxChainHeaders];
  uint32_t count = 0;
  uint64_t at = anchor + first;
  while (count < kMaxChainHeaders && image.has(at, kExtHeaderBytes)) {
    for (uint32_t i = 0; i < count; ++i) {
      if (visited[i] == at) return false;
    }
    visited[count++] = at;
    uint8_t kind = 0;
    image.u8(at, &kind);
    if (kind == type) {
      *found = at;
      return true;
    }
    const uint32_t next = image.u32Or(at + kExtNextAt, 0);
    if (next == 0) return false;
    at = anchor + next;
  }
  return false;
}

}  // namespace it_image
