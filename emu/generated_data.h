// Bulk data the emulated machine makes up instead of storing: snapdump images, the driver's
// RTT log, the debug-queue log. The bytes at each offset follow from a seed alone, so a state
// names megabytes with one number and a test or benchmark knows what must arrive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

// The bytes [offset, offset + size) of the stream of a seed into out. A text stream is lines
// of 64 printable characters (the last a line feed) that name the seed and their line; a
// binary stream is pseudo-random.
void generatedBytes(uint64_t seed, bool text, uint64_t offset, uint8_t *out, size_t size);

// The seed of one item of a keeper's streams (a snapdump of a directory).
uint64_t itemSeed(uint64_t seed, uint64_t item);

} // namespace emu
