// Clearing of secrets (drive-security keys, pass phrases) before their memory is given back
// or left behind: the stores go through a pointer the compiler cannot see through, so that
// they are never dropped as dead.
#pragma once

#include <cstddef>
#include <string>

// Zeroes size bytes at bytes (null or 0: nothing).
void wipeSecret(void *bytes, size_t size);

// Zeroes the whole of the text's buffer, its spare capacity included, and empties it.
void wipeSecret(std::string &text);
