/*
 * Keeps a fixed table of file names that an interrupt handler can walk without locks or
 * allocation. A slot goes from free through filling to held, and back on release.
 */
#include "platform/interrupt.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "platform/os.h"

namespace platform {

namespace {

constexpr int kSlots = 32;
constexpr size_t kNameRoom = 1024;

enum : int { kFree = 0, kFilling = 1, kHeld = 2 };

struct Slot {
  std::atomic<int> state;
  char name[kNameRoom];
};

// Constant-initialised: there before any constructor runs, and never destroyed.
Slot gSlots[kSlots];

}  // namespace

int holdTemporary(const char *name) {
  if (name == nullptr) return -1;
  const size_t length = std::strlen(name);
  // The terminator needs room too: 1023 characters fit, 1024 are refused.
  if (length >= kNameRoom) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    // Claimed before the copy, so no other thread takes the slot and removeHeldTemporaries skips a
    // half-written name.
    if (!gSlots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(gSlots[i].name, name, length + 1);
    gSlots[i].state.store(kHeld);
    return i;
  }
  return -1;
}

void releaseTemporary(int slot) {
  if (slot >= 0 && slot < kSlots) gSlots[slot].state.store(kFree);
}

void removeHeldTemporaries() {
  for (Slot &slot : gSlots) {
    if (slot.state.load() == kHeld) removeFile(slot.name);
  }
}

}  // namespace platform
