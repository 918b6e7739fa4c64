#include "core/secret_wipe.h"

#include <cstring>

void wipeSecret(void *bytes, size_t size) {
  if (bytes == nullptr || size == 0) return;
  static void *(*const volatile clear)(void *, int, size_t) = std::memset;
  clear(bytes, 0, size);
}

void wipeSecret(std::string &text) {
  // Bytes past the size may still hold an earlier, longer value.
  text.resize(text.capacity());
  wipeSecret(&text[0], text.size());
  text.clear();
}
