// Values several firmware records share.
#pragma once

#include <cstdint>

// The device id of an entry that holds no device (array entries, partner and enclosure ids).
inline constexpr uint16_t kVxNoDevice = 0xFFFF;

// A firmware code and the word a view prints for it. Each table lies beside the record that
// carries the code; decoders look the code up instead of switching on numbers.
struct VxCodeWord {
  uint32_t code;
  const char *word;
};

// The word of `code` in `table`; `otherwise` for a code the table does not list.
template <unsigned N>
constexpr const char *vxWordOf(const VxCodeWord (&table)[N], uint32_t code,
                               const char *otherwise) {
  for (const VxCodeWord &entry : table) {
    if (entry.code == code) return entry.word;
  }
  return otherwise;
}

// A firmware code and its word in each of several views, one row per code, so that the words
// of one code stand together; a view without a word for the code holds null. The views of a
// table are named beside it.
template <unsigned Views>
struct VxCodeWords {
  uint32_t code;
  const char *word[Views];
};

// The word of `code` in view `view` of `table`; `otherwise` for a code the view has no word for.
template <unsigned Views, unsigned N>
constexpr const char *vxWordOf(const VxCodeWords<Views> (&table)[N], unsigned view, uint32_t code,
                               const char *otherwise) {
  for (const VxCodeWords<Views> &entry : table) {
    if (entry.code == code) return view < Views && entry.word[view] != nullptr ? entry.word[view] : otherwise;
  }
  return otherwise;
}

// The same over the table's first `known` entries: a view that names fewer of the codes (the
// later ones came after it was written) reads the beginning of the one table.
template <unsigned N>
constexpr const char *vxWordOfFirst(const VxCodeWord (&table)[N], unsigned known, uint32_t code,
                                    const char *otherwise) {
  for (unsigned i = 0; i < N && i < known; ++i) {
    if (table[i].code == code) return table[i].word;
  }
  return otherwise;
}
