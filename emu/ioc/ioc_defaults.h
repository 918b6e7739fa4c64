// Where the built-in machine's host bus adapters sit, and their chips (the product data's).
#pragma once

#include <cstdint>

#include "wire/product/it_chips.h"

namespace emu {

inline constexpr uint32_t kDefaultItPort = 2;
inline constexpr uint32_t kDefaultIr3Port = 3;

using product::kDefaultItDeviceId;
using product::kDefaultIr3DeviceId;

} // namespace emu
