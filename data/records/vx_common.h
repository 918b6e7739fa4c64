// Values several firmware records share.
#pragma once

#include <cstdint>

// The device id of an entry that holds no device (array entries, partner and enclosure ids).
inline constexpr uint16_t kVxNoDevice = 0xFFFF;
