// SHA-256, for the digests the emulated controller keeps of lock keys instead of their texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace emu {

std::array<uint8_t, 32> sha256(const void *data, size_t size);

} // namespace emu
