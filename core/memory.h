#pragma once

#include <cstdint>

// Every heap block of the system comes from allocateMemory and goes back through
// releaseMemory; the global allocation operators (memory.cpp) are built on them.
//
// A failed allocation prints kOutOfMemoryText on standard output once and yields null.
// The system's own code allocates with the non-throwing form and tests the result:
//
//     Foo *foo = new (std::nothrow) Foo(...);
//     if (foo == nullptr) return failure;      // the constructor did not run
//
// The throwing form (used by the standard library's strings and containers, and by a
// plain new-expression) prints the same line and then throws std::bad_alloc, since a
// throwing allocation function may not return null.

extern const char kOutOfMemoryText[];   // "!!! SYSTEM IS OUT OF MEMORY !!!\n"

// malloc of byteCount bytes (0 passed unchanged); null after printing kOutOfMemoryText.
void *allocateMemory(uint64_t byteCount);

// free of the block, cleared first (it may have held a secret); null does nothing.
void releaseMemory(void *block);
