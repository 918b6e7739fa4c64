// Where the built-in machine's host bus adapters sit.
#pragma once

#include <cstdint>

namespace emu {

inline constexpr uint32_t kDefaultItPort = 2;
inline constexpr uint32_t kDefaultIr3Port = 3;

// Their chips.
inline constexpr uint16_t kDefaultItDeviceId = 0x00A2;
inline constexpr uint16_t kDefaultIr3DeviceId = 0x00AC;

} // namespace emu
