// The chips of the family's IT and IR3 host bus adapters, by PCI device id: the names the
// system overview shows and the ids the emulated adapters carry. Product data of this build;
// an id not listed is shown as "UNKNOWN".
#pragma once

#include <cstddef>
#include <cstdint>

namespace product {

struct ItChip {
  uint16_t deviceId;
  const char *name;
};

// In device-id order, each id once. Two chips answer to two ids each (a second stepping that
// kept its name).
inline constexpr ItChip kItChips[] = {
    {0x0090, "VXC2004"},  {0x0091, "VXC2008"},  {0x0092, "VXC2108"},  {0x0094, "VXC2116"},
    {0x0096, "VXC2208"},  {0x0097, "VXC2208"},  {0x0098, "VXC2216"},  {0x009A, "VXC2304"},
    {0x009C, "VXC2308"},  {0x009D, "VXC2308"},  {0x00A0, "VXC3004"},  {0x00A2, "VXC3008"},
    {0x00A4, "VXC3108"},  {0x00A6, "VXC3216"},  {0x00A8, "VXC3224"},  {0x00AA, "VXC3316"},
    {0x00AC, "VXC3324"},  {0x00B0, "VXC3408"},  {0x00B2, "VXC3416"},  {0x00B4, "VXC3508"},
    {0x00B6, "VXC3516"},  {0x00C0, "VXC3616"},  {0x00C2, "VXC3624"},  {0x00C4, "VXC3708"},
    {0x00C8, "VXC3716"},  {0x00D0, "VXC3808"},  {0x00D2, "VXC3816"},  {0x00E0, "VXC3908"},
    {0x00E6, "VXC3916"},
};

inline constexpr size_t kItChipCount = sizeof kItChips / sizeof kItChips[0];
static_assert(kItChipCount == 29, "29 chip ids");

constexpr bool itChipsOrdered() {
  for (size_t i = 1; i < kItChipCount; ++i) {
    if (kItChips[i - 1].deviceId >= kItChips[i].deviceId) return false;
  }
  return true;
}
static_assert(itChipsOrdered(), "chip ids in order, each once");
static_assert(kItChips[0].deviceId == 0x0090 && kItChips[kItChipCount - 1].deviceId == 0x00E6,
              "the family's IT chips lie between 0x0090 and 0x00E6");

// The chip's name, or null for an id not in the table.
inline const char *itChipName(uint16_t deviceId) {
  for (const ItChip &chip : kItChips) {
    if (chip.deviceId == deviceId) return chip.name;
  }
  return nullptr;
}

// The ids the default machine's adapters carry: an IT chip and an IR3 chip.
inline constexpr uint16_t kDefaultItDeviceId = 0x00A2;
inline constexpr uint16_t kDefaultIr3DeviceId = 0x00AC;

}  // namespace product
