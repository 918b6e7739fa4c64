// Rows of the controller report sections: texts read within their fields, the fixed value
// words, and the bit rows, one row per capability, presence or status bit of the controller
// information, written from tables.
//
//   const report::BitRow kRows[] = {
//       report::bitRow(report::InfoWord::PD_OPS, 0, "Force Online"),
//       report::wordRow(report::InfoWord::ADP_OPS, 3, "%s Rate", report::Word::RECON),
//       report::gatedRow(report::InfoWord::OPS3, 1, "Support LDPI Type1", report::InfoWord::OPS3, 0),
//   };
//   report::addBitRows(section, info, kRows, report::BitRowLabels{oemId, altTerms});
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "core/json.h"
#include "wire/vki/vx_ctrl_info.h"

class Resource;

namespace report {

// A text field of a record up to its first zero, never past the field.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
template <size_t N>
std::string fieldText(const char (&field)[N], size_t most) {
  return std::string(field, strnlen(field, N < most ? N : most));
}

inline json::String text(const std::string &value) { return json::String(value); }
inline const char *yesNo(bool set) { return set ? "Yes" : "No"; }
inline const char *onOff(bool set) { return set ? "On" : "Off"; }
inline const char *presentAbsent(bool set) { return set ? "Present" : "Absent"; }

// The pattern with its first "%s" replaced by the word.
std::string withWord(const char *pattern, const char *word);

// "%02d/%02d/%02d, %02d:%02d:%02d" (month, day, four-digit year, time) of a calendar time.
std::string dateTimeText(const std::tm &time);

// One integer formatted by a fixed format ("%d sec", "%dKB").
std::string formatted(const char *format, int value);

// A strip-size code as the controller views show it, the RAID controllers' and the library
// adapters' alike: "512Bytes" for 0, else its size (raid_geometry::stripKB) as sizeKBToString
// writes it ("64 KB", "1.000 MB").
std::string stripSizeText(uint8_t code);

// A firmware image component's row label, found by the first `compared` characters of the
// component's name.
struct ImageLabel {
  const char *name;
  size_t compared;
  const char *label;
};
// The label of the first entry that matches, or null.
template <size_t N>
const char *imageLabelOf(const ImageLabel (&table)[N], const char (&name)[8]) {
  for (const ImageLabel &entry : table) {
    if (std::strncmp(name, entry.name, entry.compared < 8 ? entry.compared : 8) == 0) {
      return entry.label;
    }
  }
  return nullptr;
}

// The words of the controller information the bit rows read.
enum class InfoWord : uint8_t {
  ADP_OPS,  // adapter_operations
  OPS2,     // adapter_operations2
  OPS3,     // adapter_operations3
  OPS4,     // adapter_operations4
  OPS5,     // adapter_operations5
  OPS6,     // adapter_operations6
  PD_OPS,   // pd_operations
  LD_OPS,   // ld_operations
  HW,       // hw_present
  STATUS,   // status_flags
};
uint32_t infoWord(const VX_CTRL_INFO &info, InfoWord word);

// The object word a label takes in place of its "%s" (default / alternate vocabulary).
enum class Word : uint8_t {
  NONE,
  RECON,   // "Reconstruction" / "Transformation"
  SPARE,   // "Hot Spare" / "Spare"
  SPARE2,  // "HotSpare" / "Spare"
  BBU,     // "BBU" / "Energy Pack"
  PI,      // "Data Protection" / "Data Integrity"
};
// The word in the current controller's set, or in the given set.
const char *objectWord(Word word);
const char *objectWord(Word word, const Resource &words);

// What a row shows for its bit.
enum class Values : uint8_t {
  YES_NO,          // "Yes" set, "No" clear
  NO_YES,          // "No" set, "Yes" clear
  PRESENT_ABSENT,  // "Present" set, "Absent" clear
  YES_NA,          // "Yes" set, "NA" clear
};

struct BitRow {
  InfoWord word;
  uint8_t bit;
  const char *label;        // holds one "%s" when labelWord is not NONE
  Word labelWord;
  const char *oemTwoLabel;  // the label on controllers of OEM identifier 2, or null
  const char *altLabel;     // the label under the alternate terminology, or null
  Values values;
  InfoWord gateWord;        // the row is shown only when this bit is set
  int8_t gateBit;           // -1: always shown
};

constexpr BitRow bitRow(InfoWord word, uint8_t bit, const char *label,
                        Values values = Values::YES_NO) {
  return BitRow{word, bit, label, Word::NONE, nullptr, nullptr, values, word, -1};
}
constexpr BitRow wordRow(InfoWord word, uint8_t bit, const char *label, Word labelWord,
                         Values values = Values::YES_NO) {
  return BitRow{word, bit, label, labelWord, nullptr, nullptr, values, word, -1};
}
constexpr BitRow oemTwoRow(InfoWord word, uint8_t bit, const char *label, const char *oemTwoLabel) {
  return BitRow{word, bit, label, Word::NONE, oemTwoLabel, nullptr, Values::YES_NO, word, -1};
}
constexpr BitRow altRow(InfoWord word, uint8_t bit, const char *label, const char *altLabel) {
  return BitRow{word, bit, label, Word::NONE, nullptr, altLabel, Values::YES_NO, word, -1};
}
constexpr BitRow gatedRow(InfoWord word, uint8_t bit, const char *label, InfoWord gateWord,
                          int8_t gateBit, Values values = Values::YES_NO) {
  return BitRow{word, bit, label, Word::NONE, nullptr, nullptr, values, gateWord, gateBit};
}

// What decides the labels that vary between controllers.
struct BitRowLabels {
  uint32_t oemId;  // the controller's OEM identifier
  bool altTerms;   // the alternate-terminology flag
};

// The label a row has on this controller.
std::string bitRowLabel(const BitRow &row, const BitRowLabels &labels);

// Sets one member per row whose gate is open, in table order; a label met again keeps its
// first place and takes the later value.
void addBitRows(json::Object &section, const VX_CTRL_INFO &info, const BitRow *rows,
                size_t count, const BitRowLabels &labels);
template <size_t N>
void addBitRows(json::Object &section, const VX_CTRL_INFO &info, const BitRow (&rows)[N],
                const BitRowLabels &labels) {
  addBitRows(section, info, rows, N, labels);
}

}  // namespace report
