// The firmware statuses by name (wire/vki/fw_status.def) and their readable texts.
#pragma once

#include <cstddef>
#include <cstdint>

#define VX_FW_STATUS(name, code, text, alternate) inline constexpr uint8_t name = code;
#define VX_FW_STATUS_UNNAMED(code, text, alternate)
#include "wire/vki/fw_status.def"
#undef VX_FW_STATUS
#undef VX_FW_STATUS_UNNAMED

// A failed request leaves the process-wide last error as this word with the firmware status
// in its low byte.
inline constexpr uint32_t kFwLastErrorWord = 0x02010000u;

// The longest text has 97 characters.
inline constexpr size_t kFwStatusTextMax = 97;

// The text of the code in the standard or the alternate wording, or null when that wording
// has no text for it.
const char *findFwStatusText(uint32_t code, bool alternate);

// The name of a status, or null for one without a name.
const char *fwStatusName(uint32_t code);
