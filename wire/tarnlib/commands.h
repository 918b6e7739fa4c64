// The library's command types and commands by name (wire/tarnlib/commands.def).
#pragma once

#include <cstdint>

// Command types (TL_LIB_CMD_PARAM_S::cmdType).
enum TL_CMD_TYPE : uint8_t {
#define TL_COMMAND_TYPE(name, code) name = code,
#define TL_COMMAND(type, name, code, copies, handler)
#include "wire/tarnlib/commands.def"
#undef TL_COMMAND_TYPE
#undef TL_COMMAND
};

// Commands (TL_LIB_CMD_PARAM_S::cmd), each within its type.
#define TL_COMMAND_TYPE(name, code)
#define TL_COMMAND(type, name, code, copies, handler) inline constexpr uint8_t name = code;
#include "wire/tarnlib/commands.def"
#undef TL_COMMAND_TYPE
#undef TL_COMMAND

namespace tl_wire {

// Who serves a command (the copies column of commands.def).
enum class Copies : uint8_t { Both, It, Ir3, Ir };

// Whether the IT copy (it) or the IR3 copy serves a command of that column, for a controller
// that runs RAID volumes (raid) or not.
constexpr bool served(Copies copies, bool it, bool raid) {
  switch (copies) {
  case Copies::Both: return true;
  case Copies::It: return it;
  case Copies::Ir3: return !it;
  case Copies::Ir: return !it && raid;
  }
  return false;
}

// The name of a command type, or null for a code that names none.
const char *commandTypeName(uint32_t type);

// The name of a command of a type, or null for a pair the table does not list.
const char *commandName(uint32_t type, uint32_t cmd);

} // namespace tl_wire
