/*
 * Looks up firmware status codes in a constant table built from fw_status.def: both lookups share
 * one linear scan, and a code without a row gives null.
 */
#include "wire/vki/fw_status.h"

#include <iterator>

namespace {

struct Row {
  uint32_t code;
  const char *name;
  const char *text;
  const char *alternate;
};

// The two words of the rows' text columns: no text, and the standard wording's text (told
// apart by its address, never printed).
constexpr const char *NoText = nullptr;
constexpr char Same[] = "";

constexpr Row kRows[] = {
#define VX_FW_STATUS(name, code, text, alternate) {code, #name, text, alternate},
#define VX_FW_STATUS_UNNAMED(code, text, alternate) {code, nullptr, text, alternate},
#include "wire/vki/fw_status.def"
#undef VX_FW_STATUS
#undef VX_FW_STATUS_UNNAMED
};

// Strictly ascending codes also rule out duplicates, so the first match in findRow is the only
// one.
constexpr bool rowsInCodeOrder() {
  for (size_t i = 1; i < std::size(kRows); ++i) {
    if (kRows[i - 1].code >= kRows[i].code) return false;
  }
  return true;
}
static_assert(rowsInCodeOrder(), "fw_status.def rows stand in code order, each code once");

const Row *findRow(uint32_t code) {
  for (const Row &row : kRows) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

} // namespace

const char *findFwStatusText(uint32_t code, bool alternate) {
  const Row *row = findRow(code);
  if (row == nullptr) return nullptr;
  // Compares addresses, not characters: Same falls through to the standard text, while a null
  // alternate is returned as null.
  if (alternate && row->alternate != Same) return row->alternate;
  return row->text;
}

const char *fwStatusName(uint32_t code) {
  const Row *row = findRow(code);
  return row != nullptr ? row->name : nullptr;
}
