// The help catalogue: one HelpEntry per syntax line or detailed description the help command
// can print. A row names the keyword ids under which it is found (token numbers of the current
// grammar; order and repeats carry no meaning), its text, and two gates that hide it where the
// build or the registered processors lack its command:
//
//   requiredSubTokenId  0, or the command-processor id that must have a processor registered
//   buildVendor         0, or the build vendor code (2, 3, 255) of the edition the row is for
//
// The rows themselves are plain data (HelpRow, in help_rows_*.cpp); HelpCp::getHelpTable
// builds the entries from them once per process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/list.h"

// A help text: a template in which every "%s" stands for the program name.
struct HelpEntry {
  HelpEntry(LinkedList<int> keywords, const char *text);
  HelpEntry(LinkedList<int> keywords, const char *text, uint32_t requiredSubTokenId);
  HelpEntry(LinkedList<int> keywords, const char *text, uint32_t requiredSubTokenId,
            uint32_t buildVendor);

  // Prints the text through the text sink, "%s" replaced by the program name.
  void print() const;

  LinkedList<int> keywordIds;
  const char *text;  // a constant of the program; never owned
  uint32_t requiredSubTokenId;
  uint32_t buildVendor;
};

// A list of the count ids, in their order. A list that could not be built whole (memory ran
// out) comes back empty.
LinkedList<int> buildKeywordList(int count, const uint16_t *ids);

// One row of the catalogue as the row sources hold it.
const size_t kHelpRowMaxKeywords = 8;
struct HelpRow {
  const char *text;
  uint16_t requiredSubTokenId;
  uint8_t buildVendor;
  uint8_t keywordCount;
  uint16_t keywordIds[kHelpRowMaxKeywords];
};

// A run of rows of one row source.
struct HelpRowBlock {
  const HelpRow *rows;
  size_t count;
};

// The row sources, in table order: the syntax rows, the detailed rows, the closing row.
extern const HelpRowBlock kHelpSyntaxRows;
extern const HelpRowBlock kHelpDetailedRows1;
extern const HelpRowBlock kHelpDetailedRows2;
extern const HelpRowBlock kHelpDetailedRows3;
extern const HelpRowBlock kHelpDetailedRows4;
extern const HelpRowBlock kHelpClosingRow;
