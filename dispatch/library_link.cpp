#include "dispatch/library_link.h"

// The library's data providers are not in the build yet: no adapter of id type 15 or 16 is
// discovered, and no copy is ever ready to be shut down.

bool getLibraryAdapterOem(Controller *, uint8_t *) { return false; }

uint32_t exitLibraries() { return 0; }
