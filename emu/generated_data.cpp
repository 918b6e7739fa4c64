/*
 * Makes reproducible bytes from a seed and an offset and keeps nothing between calls, so a stream
 * fetched in pieces of whatever size joins up exactly. generatedBytes finds the 64-byte line or
 * 8-byte word holding each position, recomputes it whole through mix and copies out the part asked
 * for.
 */
#include "emu/generated_data.h"

#include <cstdio>
#include <cstring>

namespace emu {

namespace {

constexpr uint64_t kLineLength = 64;

uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

void textLine(uint64_t seed, uint64_t line, char (&out)[kLineLength + 1]) {
  const uint64_t word = mix(seed ^ (line * 0x100000001B3ULL));
  std::snprintf(out, sizeof out, "%016llx %012llu %016llx", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(line), static_cast<unsigned long long>(word));
  // The usual text is 16 + 1 + 12 + 1 + 16 = 46 characters. Even a 20-digit line number gives 54,
  // so the dot count cannot wrap below zero.
  const size_t used = std::strlen(out);
  std::memset(out + used, '.', kLineLength - 1 - used);
  out[kLineLength - 1] = '\n';
  out[kLineLength] = '\0';
}

} // namespace

uint64_t itemSeed(uint64_t seed, uint64_t item) { return mix(seed + item * 0xD6E8FEB86659FD93ULL); }

void generatedBytes(uint64_t seed, bool text, uint64_t offset, uint8_t *out, size_t size) {
  size_t done = 0;
  if (text) {
    char line[kLineLength + 1];
    while (done < size) {
      const uint64_t at = offset + done;
      textLine(seed, at / kLineLength, line);
      const size_t from = static_cast<size_t>(at % kLineLength);
      size_t n = static_cast<size_t>(kLineLength) - from;
      if (n > size - done) n = size - done;
      std::memcpy(out + done, line + from, n);
      done += n;
    }
    return;
  }
  while (done < size) {
    const uint64_t at = offset + done;
    // Offset 13 with size 10 takes bytes 5 to 7 of word 1, then bytes 0 to 6 of word 2.
    const uint64_t word = mix(seed ^ ((at / 8) * 0xA0761D6478BD642FULL));
    const size_t from = static_cast<size_t>(at % 8);
    size_t n = 8 - from;
    if (n > size - done) n = size - done;
    for (size_t i = 0; i < n; ++i) out[done + i] = static_cast<uint8_t>(word >> (8 * (from + i)));
    done += n;
  }
}

} // namespace emu
