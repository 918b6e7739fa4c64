// The readable texts of firmware status codes, in the standard wording and in the alternate
// wording ("Logical drive", "Array", "Box") used once a controller reported OEM code 3. The
// root processor's getfwerrordescription and getFWErrorMsg read them.
#pragma once

#include <cstddef>
#include <cstdint>

struct FwStatusText {
  uint32_t code;
  const char *text;
};

// The longest text has 97 characters.
const size_t kFwStatusTextMax = 97;

// The text of the code's row in the selected table, or null when the table has no row for it.
const char *findFwStatusText(uint32_t code, bool alternate);
