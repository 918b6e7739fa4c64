#include "core/memory.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/output_mode.h"
#include "core/sanitizer.h"
#include "core/secret_wipe.h"
#include "platform/os.h"

#if KORB_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

const char kOutOfMemoryText[] = "!!! SYSTEM IS OUT OF MEMORY !!!\n";

void *allocateMemory(uint64_t byteCount) {
  void *block = nullptr;
  if (byteCount <= SIZE_MAX) block = std::malloc(static_cast<size_t>(byteCount));
  if (block == nullptr) std::fputs(kOutOfMemoryText, consoleNoteStream());
  return block;
}

namespace {
bool clearingFreedBlocks = false;
}  // namespace

void clearFreedBlocks() { clearingFreedBlocks = true; }

void releaseMemory(void *block) {
  if (block == nullptr) return;
  if (!clearingFreedBlocks) {
    std::free(block);
    return;
  }
  // A freed block keeps its bytes until it is given out again, and any of them may have held
  // a security key or a pass phrase on its way through the parser and the command: each is
  // cleared as it goes back.
  const size_t bytes = platform::heapBlockBytes(block);
#if KORB_ADDRESS_SANITIZER
  // The sanitizer keeps the cookie before an array's elements poisoned until it is freed.
  ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
  wipeSecret(block, bytes);
  std::free(block);
}

namespace {

// A new-expression must get a distinct block even for 0 bytes.
void *allocateForNew(std::size_t size) { return allocateMemory(size == 0 ? 1 : size); }

void *allocateOrThrow(std::size_t size) {
  void *block = allocateForNew(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

// The replaceable global operators. The over-aligned forms stay the standard library's
// own: no type of the system needs them, and they pair with their own deallocation.
void *operator new(std::size_t size) { return allocateOrThrow(size); }
void *operator new[](std::size_t size) { return allocateOrThrow(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocateForNew(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocateForNew(size); }

void operator delete(void *block) noexcept { releaseMemory(block); }
void operator delete[](void *block) noexcept { releaseMemory(block); }
void operator delete(void *block, std::size_t) noexcept { releaseMemory(block); }
void operator delete[](void *block, std::size_t) noexcept { releaseMemory(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { releaseMemory(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { releaseMemory(block); }
