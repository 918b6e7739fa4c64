/*
 * Turns numeric command types, commands and statuses into their names or texts for messages. The
 * .def lists are expanded into constant tables at compile time, a static_assert checks their
 * order, and the lookup functions scan them from the front, returning null when no row matches.
 * The returned strings are literals, so callers never free them.
 */
#include <cstddef>
#include <iterator>

#include "wire/tarnlib/commands.h"
#include "wire/tarnlib/statuses.h"

namespace tl_wire {

namespace {

struct TypeRow {
  uint32_t code;
  const char *name;
};

constexpr TypeRow kTypes[] = {
#define TL_COMMAND_TYPE(name, code) {code, #name},
#define TL_COMMAND(type, name, code, copies, handler)
#include "wire/tarnlib/commands.def"
#undef TL_COMMAND_TYPE
#undef TL_COMMAND
};

struct CommandRow {
  uint32_t type;
  uint32_t code;
  const char *name;
};

// The bare type word of a row is pasted into its enumerator, so X becomes TL_X_CMD_TYPE; a type
// without that enumerator fails to compile.
constexpr CommandRow kCommands[] = {
#define TL_COMMAND_TYPE(name, code)
#define TL_COMMAND(type, name, code, copies, handler) {TL_##type##_CMD_TYPE, code, #name},
#include "wire/tarnlib/commands.def"
#undef TL_COMMAND_TYPE
#undef TL_COMMAND
};

struct StatusRow {
  TL_STATUS code;
  const char *name;
  const char *text;
};

constexpr const char *NoText = nullptr;

// Aliases expand to nothing here; a row for them would repeat a code and fail inOrder().
constexpr StatusRow kStatuses[] = {
#define TL_STATUS_ROW(name, code, text) {code, #name, text},
#define TL_STATUS_ALIAS(name, of)
#include "wire/tarnlib/statuses.def"
#undef TL_STATUS_ROW
#undef TL_STATUS_ALIAS
};

// Strict comparison also rules out duplicates. Commands compare by type, then code: (1,5) before
// (2,0) passes, (1,5) twice fails.
constexpr bool inOrder() {
  for (size_t i = 1; i < std::size(kTypes); ++i) {
    if (kTypes[i - 1].code >= kTypes[i].code) return false;
  }
  for (size_t i = 1; i < std::size(kCommands); ++i) {
    const CommandRow &a = kCommands[i - 1];
    const CommandRow &b = kCommands[i];
    if (a.type > b.type || (a.type == b.type && a.code >= b.code)) return false;
  }
  for (size_t i = 1; i < std::size(kStatuses); ++i) {
    if (kStatuses[i - 1].code >= kStatuses[i].code) return false;
  }
  return true;
}
static_assert(inOrder(), "commands.def and statuses.def rows stand in code order, each code once");

const StatusRow *statusRow(TL_STATUS status) {
  for (const StatusRow &row : kStatuses) {
    if (row.code == status) return &row;
  }
  return nullptr;
}

} // namespace

const char *commandTypeName(uint32_t type) {
  for (const TypeRow &row : kTypes) {
    if (row.code == type) return row.name;
  }
  return nullptr;
}

const char *commandName(uint32_t type, uint32_t cmd) {
  for (const CommandRow &row : kCommands) {
    if (row.type == type && row.code == cmd) return row.name;
  }
  return nullptr;
}

const char *statusName(TL_STATUS status) {
  const StatusRow *row = statusRow(status);
  return row != nullptr ? row->name : nullptr;
}

// Null means either no row for the status or a row whose text is null.
const char *statusText(TL_STATUS status) {
  const StatusRow *row = statusRow(status);
  return row != nullptr ? row->text : nullptr;
}

} // namespace tl_wire
