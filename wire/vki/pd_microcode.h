// The header of the microcode that drives and enclosure devices behind the controller take
// (WRITE BUFFER, DOWNLOAD MICROCODE), 64 bytes, little-endian, followed by the body:
// "length" counts header and body; "checksum" is the sum of the body bytes modulo 2^32.
// Bytes past "length" (the padding of a transfer rounded up to whole blocks) are not part of
// the microcode.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct VX_PD_MICROCODE_HEADER {
  uint32_t magic;        // 0: kVxMicrocodeMagic, "VXMC"
  uint32_t length;       // 4: header and body, in bytes
  uint32_t checksum;     // 8
  uint32_t reserved_12;  // 12
  char model[16];        // 16: the device's INQUIRY product text, zero-padded
  char revision[8];      // 32: the revision it brings, zero-padded
  uint8_t reserved_40[24];
};

#pragma pack(pop)

inline constexpr uint32_t kVxMicrocodeMagic = 0x434D5856;  // "VXMC" as read little-endian
inline constexpr size_t kVxMicrocodeHeaderBytes = sizeof(VX_PD_MICROCODE_HEADER);

static_assert(sizeof(VX_PD_MICROCODE_HEADER) == 64, "VX_PD_MICROCODE_HEADER is 64 bytes");
static_assert(offsetof(VX_PD_MICROCODE_HEADER, model) == 16, "model at 16");
static_assert(offsetof(VX_PD_MICROCODE_HEADER, revision) == 32, "revision at 32");
