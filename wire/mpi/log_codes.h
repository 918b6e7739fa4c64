// The firmware log's codes: the u32 at the start of a log page 0 entry's log data, the family's
// event each one reports, and where the entry's log data holds what the event names (L+n below is
// byte n of the log data; a device address is {u16 firmware device handle, u8 enclosure index,
// u8 slot}). The emulated firmware writes its log by these rows and the library reads it by them;
// the last column says what the library does to its drive cache for an entry: rebuilt once per
// entry before or after the entry's text, or always after it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mpi_wire {

enum class LogArgs : uint8_t {
  None,          // the event's text alone
  PciIds,        // u16 at L+8, L+10, L+12, L+14
  ImageName,     // 20 characters from L+8
  DriveAt8,      // a device address at L+8
  VolumeAt8,     // the volume's device handle at L+8
  VolumeAt16,    // the volume's device handle at L+16
  BgiMedium,     // u64 LBA at L+8, the volume at L+24, the drive's enclosure index and slot at L+26, L+27
  CcMedium,      // u64 LBA at L+8, the drive's handle, enclosure index and slot at L+16, L+18, L+19, the volume at L+20
  Properties,    // the volume at L+8, byte 22 of the previous and of the new properties at L+12, L+13
  VolumeState,   // the volume at L+8, u32 previous and new volume states at L+12, L+16
  DriveState,    // a device address at L+8, u32 previous and new physical disk states at L+12, L+16
  Spare,         // a device address at L+8
  Reassigned,    // u64 LBAs at L+8 and L+16, a device address at L+24
  Sense,         // a device address at L+8, CDB byte 0 at L+12, sense key at L+13, ASC and ASCQ at L+14, L+15
  BadBlocksFull, // u64 LBA at L+8, a device address at L+24
  RebuildMedium, // u64 LBA at L+8, the drive's handle, enclosure index and slot at L+16, L+18, L+19
  Path,          // the drive's handle at L+8, its enclosure index and slot at L+10, L+11
  CcLba,         // u64 LBA at L+8, the volume at L+16
};

enum class LogCache : uint8_t { None, Before, After, Always };

struct LogCodeRow {
  uint32_t logCode;
  uint32_t event;
  LogArgs args;
  LogCache cache;
  bool itCopy; // the IT copy maps it too (the IR3 copy maps every row)
};

inline constexpr LogCodeRow kLogCodes[] = {
    {1, 0, LogArgs::PciIds, LogCache::None, true},
    {2, 20, LogArgs::None, LogCache::None, true},
    {3, 21, LogArgs::ImageName, LogCache::None, true},
    {4, 22, LogArgs::None, LogCache::None, true},
    {5, 47, LogArgs::BgiMedium, LogCache::None, false},
    {7, 50, LogArgs::CcMedium, LogCache::None, false},
    {8, 68, LogArgs::VolumeAt8, LogCache::None, false},
    {9, 70, LogArgs::VolumeAt8, LogCache::None, false},
    {10, 72, LogArgs::VolumeAt8, LogCache::None, false},
    {11, 73, LogArgs::Properties, LogCache::None, false},
    {12, 81, LogArgs::VolumeState, LogCache::None, false},
    {13, 92, LogArgs::DriveAt8, LogCache::None, false},
    {14, 96, LogArgs::DriveAt8, LogCache::None, false},
    {15, 100, LogArgs::DriveAt8, LogCache::None, false},
    {17, 102, LogArgs::DriveAt8, LogCache::None, false},
    {19, 105, LogArgs::DriveAt8, LogCache::None, false},
    {21, 114, LogArgs::DriveState, LogCache::Before, false},
    {22, 135, LogArgs::Spare, LogCache::Always, false},
    {23, 136, LogArgs::Spare, LogCache::Always, false},
    {24, 137, LogArgs::DriveAt8, LogCache::None, false},
    {25, 138, LogArgs::VolumeAt8, LogCache::Before, false},
    {26, 139, LogArgs::VolumeAt8, LogCache::After, false},
    {27, 189, LogArgs::DriveAt8, LogCache::None, true},
    {28, 196, LogArgs::DriveAt8, LogCache::None, false},
    {30, 222, LogArgs::None, LogCache::None, true},
    {31, 226, LogArgs::Reassigned, LogCache::None, false},
    {32, 193, LogArgs::DriveAt8, LogCache::None, false},
    {33, 245, LogArgs::DriveAt8, LogCache::None, false},
    {34, 113, LogArgs::Sense, LogCache::None, false},
    {35, 197, LogArgs::BadBlocksFull, LogCache::None, false},
    {36, 91, LogArgs::DriveAt8, LogCache::After, false},
    {37, 112, LogArgs::DriveAt8, LogCache::After, false},
    {39, 109, LogArgs::RebuildMedium, LogCache::None, false},
    {41, 219, LogArgs::None, LogCache::Always, false},
    {42, 220, LogArgs::None, LogCache::Always, false},
    {43, 289, LogArgs::Path, LogCache::Always, false},
    {44, 288, LogArgs::Path, LogCache::Always, false},
    {47, 53, LogArgs::VolumeAt16, LogCache::None, false},
    {48, 48, LogArgs::VolumeAt8, LogCache::None, false},
    {49, 66, LogArgs::VolumeAt16, LogCache::None, false},
    {50, 58, LogArgs::VolumeAt8, LogCache::None, false},
    {51, 60, LogArgs::CcLba, LogCache::None, false},
    {52, 66, LogArgs::VolumeAt16, LogCache::None, false},
    {53, 58, LogArgs::VolumeAt8, LogCache::None, false},
    {54, 60, LogArgs::CcLba, LogCache::None, false},
    {55, 56, LogArgs::VolumeAt16, LogCache::None, false},
    {57, 61, LogArgs::VolumeAt16, LogCache::None, false},
    {59, 236, LogArgs::DriveAt8, LogCache::None, false},
    {61, 80, LogArgs::VolumeAt8, LogCache::None, false},
    {62, 74, LogArgs::VolumeAt8, LogCache::None, false},
    {93, 299, LogArgs::DriveAt8, LogCache::None, true},
    {94, 300, LogArgs::DriveAt8, LogCache::None, true},
};

constexpr bool logCodesInOrder() {
  for (size_t i = 1; i < sizeof kLogCodes / sizeof kLogCodes[0]; ++i) {
    if (kLogCodes[i - 1].logCode >= kLogCodes[i].logCode) return false;
  }
  return true;
}
static_assert(logCodesInOrder(), "the log codes stand in code order, each once");
static_assert(sizeof kLogCodes / sizeof kLogCodes[0] == 52, "the IR3 firmware's 52 log codes");

// The row of a log code, or null.
constexpr const LogCodeRow *logCodeRow(uint32_t logCode) {
  for (const LogCodeRow &r : kLogCodes) {
    if (r.logCode == logCode) return &r;
  }
  return nullptr;
}

// The first log code that reports an event (the firmware's own choice where several do), 0 none.
constexpr uint32_t logCodeOfEvent(uint32_t event) {
  for (const LogCodeRow &r : kLogCodes) {
    if (r.event == event) return r.logCode;
  }
  return 0;
}

} // namespace mpi_wire
