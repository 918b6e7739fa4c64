// The snapdumps an emulated controller keeps, in its "snapdump":
//
//   "snapdump": {"save_count": 2, "delay_ocr": 15, "seed": 20240305,
//                "on_demand": {"type": 2, "size": 70000},
//                "entries": [{"id": 1, "time": [2024, 3, 5, 7, 8, 9], "trigger": 1,
//                             "type": 2, "size": 70000}]}
//
// save_count, delay_ocr (and "reserved_1", "reserved_4", byte lists) are the settings record
// as last written; entries is the directory, oldest first: id, creation time on the
// controller's calendar, trigger (2 on demand), content type (1 text, else a zip archive) and
// size in bytes. The bytes of a snapdump follow from the seed and the id (emu/generated_data.h).
// on_demand gives the type and size of the snapdumps the trigger takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emu/json_access.h"

namespace emu {

inline constexpr uint8_t kSnapdumpOnDemand = 2;
inline constexpr uint8_t kSnapdumpText = 1;

struct SnapdumpEntry {
  uint8_t id = 0;
  uint16_t year = 0;
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  uint8_t trigger = 0;
  uint8_t contentType = 0;
  uint32_t size = 0;
};

// The directory, oldest first; StateError for a malformed entry.
std::vector<SnapdumpEntry> snapdumpEntries(const Json &controller);
void storeSnapdumpEntries(Json &controller, const std::vector<SnapdumpEntry> &entries);

// The bytes [offset, offset + size) of an entry of a directory with the seed.
void snapdumpBytes(uint64_t seed, const SnapdumpEntry &entry, uint64_t offset, uint8_t *out,
                   size_t size);

} // namespace emu
