/*
 * Turns the rows of opcodes.def into constant lookup tables and answers queries about a code by
 * binary search. Each row lands once in kRows, and selectRows copies the matching ones, still in
 * code order, into the main, private and driver arrays. The find functions search those arrays,
 * while the name, cache class and private mailbox queries search kRows itself. Everything is built
 * as constants, so returned pointers stay valid for the whole program and no setup call is needed.
 */
#include "wire/vki/opcodes.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// A MainPrivate row is copied into both the main and the private table. A PrivateRule row enters
// none of the three and is reached only through findRow.
enum class Table : uint8_t { Main, Private, MainPrivate, Driver, PrivateRule };
enum class Rule : uint8_t { Fixed, Caller };

struct Row {
  uint32_t code;
  Table table;
  uint32_t length;
  Rule rule;
  uint8_t direction;
  int8_t mailbox;
  OpcodeCacheClass cache;
  const char *name;
};

constexpr Row kRows[] = {
#define VX_OPCODE(name, code, table, length, rule, direction, mailbox, cache)                   \
  {code, Table::table, length, Rule::rule, kDir##direction, mailbox, OpcodeCacheClass::cache, \
   #name},
#define VX_OPCODE_UNNAMED(code, table, length, rule, direction, mailbox, cache)                 \
  {code, Table::table, length, Rule::rule, kDir##direction, mailbox, OpcodeCacheClass::cache, \
   nullptr},
#include "wire/vki/opcodes.def"
#undef VX_OPCODE
#undef VX_OPCODE_UNNAMED
};

constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

constexpr bool rowsInCodeOrder() {
  for (size_t i = 1; i < kRowCount; ++i) {
    // Using >= rejects equal neighbours as well as descending ones, so a duplicated code stops the
    // build.
    if (kRows[i - 1].code >= kRows[i].code) return false;
  }
  return true;
}
// Lookups search the rows by halves, and one code has one row.
static_assert(rowsInCodeOrder(), "opcodes.def rows stand in code order, each code once");

constexpr bool mailboxBytesInTheMailbox() {
  for (const Row &row : kRows) {
    if (row.mailbox < -1 || row.mailbox >= 12) return false;
  }
  return true;
}
static_assert(mailboxBytesInTheMailbox(), "a forced mailbox byte is one of the 12, or -1");

constexpr bool inMain(Table t) { return t == Table::Main || t == Table::MainPrivate; }
constexpr bool inPrivate(Table t) { return t == Table::Private || t == Table::MainPrivate; }
constexpr bool inDriver(Table t) { return t == Table::Driver; }

// Counts first because the array size in selectRows must be a constant; both passes apply the same
// predicate, so the array is filled exactly.
template <bool (*In)(Table)> constexpr size_t countRows() {
  size_t n = 0;
  for (const Row &row : kRows) n += In(row.table) ? 1 : 0;
  return n;
}

// The private table carries no mailbox rule of its own.
template <bool (*In)(Table), bool kMailbox> constexpr auto selectRows() {
  std::array<DcmdOpcodeInfo, countRows<In>()> out{};
  size_t n = 0;
  for (const Row &row : kRows) {
    if (!In(row.table)) continue;
    // The initialiser is positional and must follow the field order of DcmdOpcodeInfo.
    out[n++] = {row.code, row.length, row.rule == Rule::Caller, row.direction,
                kMailbox ? row.mailbox : int8_t{-1}};
  }
  return out;
}

constexpr auto kMain = selectRows<inMain, true>();
constexpr auto kPrivate = selectRows<inPrivate, false>();
constexpr auto kDriver = selectRows<inDriver, true>();

template <size_t N>
const DcmdOpcodeInfo *find(const std::array<DcmdOpcodeInfo, N> &table, uint32_t opcode) {
  const DcmdOpcodeInfo *row = std::lower_bound(
      table.begin(), table.end(), opcode,
      [](const DcmdOpcodeInfo &r, uint32_t op) { return r.opcode < op; });
  // lower_bound gives the first row not below the opcode: the end for one above the last row, or
  // the next higher row for a gap, so both tests are needed.
  return row != table.end() && row->opcode == opcode ? row : nullptr;
}

const Row *findRow(uint32_t code) {
  const Row *row = std::lower_bound(std::begin(kRows), std::end(kRows), code,
                                    [](const Row &r, uint32_t c) { return r.code < c; });
  return row != std::end(kRows) && row->code == code ? row : nullptr;
}

template <size_t N> DcmdOpcodeTable tableOf(const std::array<DcmdOpcodeInfo, N> &rows) {
  return {rows.data(), static_cast<unsigned>(N)};
}

} // namespace

const DcmdOpcodeInfo *findDcmdOpcode(uint32_t opcode) { return find(kMain, opcode); }
const DcmdOpcodeInfo *findDcmdPrvOpcode(uint32_t opcode) { return find(kPrivate, opcode); }
const DcmdOpcodeInfo *findDriverCommand(uint32_t code) { return find(kDriver, code); }

int privateMailboxByte(uint32_t opcode) {
  const Row *row = findRow(opcode);
  // A MainPrivate row answers -1 here even when it forces a byte in the main table.
  return row != nullptr && row->table == Table::PrivateRule ? row->mailbox : -1;
}

DcmdOpcodeTable dcmdOpcodeTable() { return tableOf(kMain); }
DcmdOpcodeTable dcmdPrvOpcodeTable() { return tableOf(kPrivate); }
DcmdOpcodeTable driverCommandTable() { return tableOf(kDriver); }

OpcodeCacheClass opcodeCacheClass(uint32_t code, bool driverCommand) {
  const Row *row = findRow(code);
  // A code of the other kind is treated like an unknown one; PrivateRule rows count as DCMD
  // opcodes.
  if (row == nullptr || inDriver(row->table) != driverCommand) return OpcodeCacheClass::Change;
  return row->cache;
}

const char *opcodeName(uint32_t code) {
  const Row *row = findRow(code);
  return row != nullptr ? row->name : nullptr;
}
