/*
 * Turns controller data into the labels and values of report rows. For the bit tables, addBitRows
 * tests a row's gate through infoWord and bitSet, reads the row's own bit the same way, then
 * stores valueWord's text under the key that bitRowLabel picks. bitRowLabel may call objectWord
 * and withWord to fill in a label. The remaining functions are formatters that keep no state
 * between calls.
 */
#include "data/controller/ctrl_report_rows.h"

#include <cstdio>

#include "core/resource.h"
#include "core/size_format.h"
#include "wire/raid/raid_geometry.h"

namespace report {

// Plain text replacement, not printf: other percent signs stay as they are. A null pattern gives
// an empty label, and a null word just removes the "%s".
std::string withWord(const char *pattern, const char *word) {
  std::string label = pattern != nullptr ? pattern : "";
  const size_t at = label.find("%s");
  if (at != std::string::npos) label.replace(at, 2, word != nullptr ? word : "");
  return label;
}

std::string dateTimeText(const std::tm &time) {
  char text[100] = {0};
  // std::tm counts months from 0 and years from 1900, so tm_mon 0 and tm_year 124 print as 01 and
  // 2024.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d, %02d:%02d:%02d", time.tm_mon + 1,
                time.tm_mday, time.tm_year + 1900, time.tm_hour, time.tm_min, time.tm_sec);
  return text;
}

// The format must take exactly one int. Output beyond 99 characters is cut off.
std::string formatted(const char *format, int value) {
  char text[100] = {0};
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string stripSizeText(uint8_t code) {
  // Handled before stripKB because 512 bytes is not a whole number of KB.
  if (code == 0) return "512Bytes";
  char text[32] = {0};
  sizeKBToString(raid_geometry::stripKB(code), text);
  return text;
}

uint32_t infoWord(const VX_CTRL_INFO &info, InfoWord word) {
  switch (word) {
    case InfoWord::ADP_OPS: return info.adapter_operations;
    case InfoWord::OPS2: return info.adapter_operations2;
    case InfoWord::OPS3: return info.adapter_operations3;
    case InfoWord::OPS4: return info.adapter_operations4;
    case InfoWord::OPS5: return info.adapter_operations5;
    case InfoWord::OPS6: return info.adapter_operations6;
    case InfoWord::PD_OPS: return info.pd_operations;
    case InfoWord::LD_OPS: return info.ld_operations;
    case InfoWord::HW: return info.hw_present;
    case InfoWord::STATUS: return info.status_flags;
  }
  // A value outside the enum reads as 0, so its bits count as clear.
  return 0;
}

const char *objectWord(Word word) { return objectWord(word, *Resource::getInstance()); }

const char *objectWord(Word word, const Resource &words) {
  switch (word) {
    case Word::NONE: return "";
    case Word::RECON: return words.strReconObj;
    case Word::SPARE: return words.strObjSpare;
    case Word::SPARE2: return words.strObjSpare2;
    case Word::BBU: return words.strObjBbu;
    case Word::PI: return words.strObjPi;
  }
  return "";
}

std::string bitRowLabel(const BitRow &row, const BitRowLabels &labels) {
  // The OEM label wins over the alternate one. Both are returned as written, with no "%s"
  // replaced.
  if (row.oemTwoLabel != nullptr && labels.oemId == 2) return row.oemTwoLabel;
  if (row.altLabel != nullptr && labels.altTerms) return row.altLabel;
  if (row.labelWord != Word::NONE) return withWord(row.label, objectWord(row.labelWord));
  return row.label;
}

namespace {

// The range test comes first because shifting a 32-bit value by 32 or more is undefined.
bool bitSet(uint32_t value, uint8_t bit) { return bit < 32 && ((value >> bit) & 1u) != 0; }

const char *valueWord(Values values, bool set) {
  switch (values) {
    case Values::YES_NO: return yesNo(set);
    case Values::NO_YES: return yesNo(!set);
    case Values::PRESENT_ABSENT: return presentAbsent(set);
    case Values::YES_NA: return set ? "Yes" : "NA";
  }
  return "";
}

}  // namespace

void addBitRows(json::Object &section, const VX_CTRL_INFO &info, const BitRow *rows,
                size_t count, const BitRowLabels &labels) {
  for (size_t i = 0; i < count; ++i) {
    const BitRow &row = rows[i];
    // A negative gateBit skips the test, so the cast only sees real bit numbers.
    if (row.gateBit >= 0 &&
        !bitSet(infoWord(info, row.gateWord), static_cast<uint8_t>(row.gateBit))) {
      continue;
    }
    const bool set = bitSet(infoWord(info, row.word), row.bit);
    section[bitRowLabel(row, labels)] = json::String(valueWord(row.values, set));
  }
}

}  // namespace report
