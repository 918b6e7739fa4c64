// The foreign configurations of an emulated controller ("foreign_configs"): each entry has the
// shape of "config" (arrays, lds, spares) over drives of the controller's "drives" that are
// marked "foreign" and belong to no array of the controller's own configuration.
#pragma once

#include <cstdint>
#include <vector>

#include "emu/json_access.h"

namespace emu {

// Index of every foreign configuration together.
inline constexpr uint8_t kForeignAllConfigs = 255;

// The configuration image of one foreign configuration (index) or of all of them (255), with
// 288-byte arrays. afterImport: the virtual drives take the lowest target ids the controller
// does not use, as an import gives them. 0, or 0x03 for an index not below the count; all of
// them while nothing is foreign is an empty configuration.
uint8_t foreignConfigImage(const Json &controller, uint8_t index, bool afterImport,
                           std::vector<uint8_t> *image);

// The drives the selected foreign configurations name (array rows and spares), each once.
std::vector<uint16_t> foreignConfigDrives(const Json &controller, uint8_t index);

// Removes the selected entries from "foreign_configs".
void dropForeignConfigs(Json &controller, uint8_t index);

} // namespace emu
