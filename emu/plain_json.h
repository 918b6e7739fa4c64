// A quick reader of the plain JSON the state file is written in: objects, arrays, strings of
// printable ASCII with the short escapes (\" \\ \/ \b \f \n \r \t), unsigned integers of up to
// 19 digits, true, false and null, between blanks. Every load reads the whole file, and the
// general parser spends most of its time on what such a text never holds.
#pragma once

#include <cstddef>

#include "emu/json_access.h"

namespace emu {

// The document the text holds, as the general parser would make it (each number unsigned,
// members in key order), when the whole text is of the plain form, its top an object or an
// array, its members named once each and its nesting within kMaxStateNesting. Anything else
// answers false and leaves *out unspecified: the general parser then reads the text, and
// judges it.
bool readPlainJson(const char *text, size_t size, Json *out);

} // namespace emu
