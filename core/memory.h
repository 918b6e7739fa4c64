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

// free of the block (null does nothing), cleared first once clearFreedBlocks was called.
void releaseMemory(void *block);

// From now on every block is cleared as it goes back: a run whose command line may carry a
// security key or a pass phrase calls it before anything copies the line, so that no freed
// temporary of the parser or the command keeps one. Other runs free without the cost.
void clearFreedBlocks();
