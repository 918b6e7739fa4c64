// The controller property views of "/cx show <keyword> ...": the keyword table and the row
// mechanism every keyword's step goes through.
//
// The table (property_table.cpp) holds one row per keyword and output row, in the order the
// keyword's step makes them: the token, the label, the gate, the source, the value words or
// format, the failure text and where the row's status comes from. A keyword with several
// rows has them one after another. A row that needs more than the mechanism names a step
// function (property_steps.cpp) that makes that row, or the keyword's rows, itself.
//
// The mechanism, for each row: the label; the gate (a refusal row in the failure list, and
// the keyword ends unless the row goes on after a refusal); the source's read, whose status
// becomes the status word; a failed read's row in the failure list (the keyword ends unless
// the row goes on after a failure); else the value text in a row of the success list.
//
// Row forms (SwCtPrCp::buildPropertyRow): status 0 gives {"Ctrl_Prop", "Value"}, any other
// {"Ctrl", "Status" "Failed", "Ctrl_Prop", "Value" "-", "ErrMsg", "ErrCd"}. A refusal made
// without a request carries the status word, so it may have the short form and still be a
// failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/json.h"
#include "data/controller/ctrl_report_rows.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/vx_common.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_driver_info.h"

class Adapter;
class Controller;
class CpController;
class RaidManager;
class SwCtPrCp;

namespace property {

struct Row;

// One run of the property loop: the context the show command's preparation hands to every
// step, and what the steps leave for the loop's end.
struct Run {
  Run(SwCtPrCp &processor, const VX_CTRL_INFO &controllerInfo)
      : cp(processor), info(controllerInfo) {}

  SwCtPrCp &cp;
  const VX_CTRL_INFO &info;
  uint8_t ctrl = 0;
  CpController *controller = nullptr;
  Controller *device = nullptr;
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  uint32_t oemType = 0;
  bool epdMode = false;

  json::Array successes;
  json::Array failures;
  bool failed = false;          // a failure or refusal row was made, or a step failed
  uint8_t statusWord = 0;       // the last request's status, as a byte
  std::string description;      // the command's description, cleared for each keyword
  bool printedFailure = false;  // an output of the loop printed "Failure"
  bool ended = false;           // a step ended the command; endResult is its result
  int32_t endResult = 0;

  // Scratch of the steps of one keyword.
  VX_DRV_PCI_INFO pci = {};
  VX_MFC_DEFAULTS mfcDefaults = {};  // zeroed once, before the loop
  uint32_t ccMode = 0xFF;            // the schedule mode as row 1 of CC read it
  uint8_t secondStatus = 0;          // the status rows 6 to 8 of PATROLREAD carry

  // A row in the given list (SwCtPrCp::buildPropertyRow).
  void addRow(json::Array &list, uint32_t status, const std::string &label,
              const std::string &value) const;
  // A success row with the status word.
  void success(const std::string &label, const std::string &value) {
    addRow(successes, statusWord, label, value);
  }
  // A failure or refusal row; sets the failure flag.
  void failure(uint32_t status, const std::string &label, const std::string &message) {
    addRow(failures, status, label, message);
    failed = true;
  }
  // Stores a request's status in the status word.
  void noteStatus(uint32_t status);
  // Prints the command's response now (it prints once per command); notes a printed failure.
  int32_t output(int32_t status, const std::string &text);
  // Ends the command at once with that status and text: the rows made so far are dropped.
  void endCommand(int32_t status, const std::string &text);
};

// What a source read, besides its status.
struct Reading {
  uint64_t value = 0;
  std::string text;  // the value text, for sources that make it themselves
  bool skip = false; // no row at all
};

// A source: the read of one row. Answers the read's status.
typedef uint32_t (*Source)(Run &run, Reading &reading);
// A step: makes the row (or the keyword's rows) itself. Answers whether the keyword's later
// rows are still made.
typedef bool (*Step)(Run &run, const Row &row);

// How a text of the table is made.
enum class TextKind : uint8_t {
  NONE,            // no text
  FIXED,           // text
  MESSAGE,         // the object-word message number `message`
  TERMS,           // text, or alt under the alternate terminology
  WORD,            // text with its "%s" replaced by `word`
  OF_LABEL,        // text with its "%s" replaced by the row's label
  FW_STATUS,       // the firmware's description of the status
  FW_STATUS_ELSE,  // the firmware's description, or text when there is none
};

struct Text {
  TextKind kind;
  const char *text;
  const char *alt;
  int16_t message;
  report::Word word;
};

constexpr Text noText() { return Text{TextKind::NONE, nullptr, nullptr, 0, report::Word::NONE}; }
constexpr Text fixed(const char *text) {
  return Text{TextKind::FIXED, text, nullptr, 0, report::Word::NONE};
}
constexpr Text message(int16_t number) {
  return Text{TextKind::MESSAGE, nullptr, nullptr, number, report::Word::NONE};
}
constexpr Text terms(const char *text, const char *alt) {
  return Text{TextKind::TERMS, text, alt, 0, report::Word::NONE};
}
constexpr Text withWord(const char *pattern, report::Word word) {
  return Text{TextKind::WORD, pattern, nullptr, 0, word};
}
constexpr Text ofLabel(const char *pattern) {
  return Text{TextKind::OF_LABEL, pattern, nullptr, 0, report::Word::NONE};
}
constexpr Text fwStatus() {
  return Text{TextKind::FW_STATUS, nullptr, nullptr, 0, report::Word::NONE};
}
constexpr Text fwStatusElse(const char *text) {
  return Text{TextKind::FW_STATUS_ELSE, text, nullptr, 0, report::Word::NONE};
}

// What closes a keyword before its read.
enum class GateKind : uint8_t {
  NONE,
  INFO,        // a bit of the controller information the show command holds
  CHECK,       // an Adapter check answering true or false
  FLAG,        // an Adapter query of a flag (status, flag); a failed query counts as clear
  AFTER_READ,  // a bit of the controller information, tested after the row's read
};
// The status a refusal row carries.
enum class RefusalStatus : uint8_t {
  STATUS_WORD,  // the status word as the previous request left it
  QUERY,        // the gate's query's status
  FAILURE,      // -1
  READ,         // the row's read (AFTER_READ)
};

struct Gate {
  GateKind kind;
  report::InfoWord word;
  uint8_t bit;
  bool (Adapter::*check)();
  uint32_t (Adapter::*flag)(uint8_t *);
  RefusalStatus status;
  Text refusal;
};

constexpr Gate ungated() {
  return Gate{GateKind::NONE, report::InfoWord::ADP_OPS, 0, nullptr, nullptr,
              RefusalStatus::STATUS_WORD, noText()};
}
constexpr Gate infoBit(report::InfoWord word, uint8_t bit, Text refusal) {
  return Gate{GateKind::INFO, word, bit, nullptr, nullptr, RefusalStatus::STATUS_WORD, refusal};
}
constexpr Gate infoBitAfterRead(report::InfoWord word, uint8_t bit, Text refusal) {
  return Gate{GateKind::AFTER_READ, word, bit, nullptr, nullptr, RefusalStatus::READ, refusal};
}
constexpr Gate check(bool (Adapter::*test)(), Text refusal) {
  return Gate{GateKind::CHECK, report::InfoWord::ADP_OPS, 0, test, nullptr,
              RefusalStatus::STATUS_WORD, refusal};
}
constexpr Gate flag(uint32_t (Adapter::*query)(uint8_t *), RefusalStatus status, Text refusal) {
  return Gate{GateKind::FLAG, report::InfoWord::ADP_OPS, 0, nullptr, query, status, refusal};
}

// How the value becomes the row's text.
enum class ValueKind : uint8_t {
  NONE,            // the row has no value of its own (a step makes it)
  WORDS,           // the word of the value; else the format of value / divisor; else otherwise
  WORDS_OR_FAILED, // as WORDS; a value without word gives a failed row (status 255, empty
                   // message) in the success list, the failure flag untouched
  NUMBER,          // the format of value / divisor (unsigned)
  NUMBER64,        // the whole 64-bit value as a decimal number
  TEXT,            // the source's text
};

struct Value {
  ValueKind kind;
  const VxCodeWord *words;
  uint8_t wordCount;
  const char *format;
  const char *otherwise;
  uint32_t divisor;
};

constexpr Value noValue() { return Value{ValueKind::NONE, nullptr, 0, nullptr, nullptr, 1}; }
template <unsigned N>
constexpr Value words(const VxCodeWord (&table)[N], const char *otherwise) {
  return Value{ValueKind::WORDS, table, N, nullptr, otherwise, 1};
}
template <unsigned N>
constexpr Value wordsOrNumber(const VxCodeWord (&table)[N], const char *format,
                              uint32_t divisor = 1) {
  return Value{ValueKind::WORDS, table, N, format, nullptr, divisor};
}
template <unsigned N>
constexpr Value wordsOrFailed(const VxCodeWord (&table)[N]) {
  return Value{ValueKind::WORDS_OR_FAILED, table, N, nullptr, "", 1};
}
constexpr Value number(const char *format, uint32_t divisor = 1) {
  return Value{ValueKind::NUMBER, nullptr, 0, format, nullptr, divisor};
}
constexpr Value number64() { return Value{ValueKind::NUMBER64, nullptr, 0, nullptr, nullptr, 1}; }
constexpr Value text() { return Value{ValueKind::TEXT, nullptr, 0, nullptr, nullptr, 1}; }

// Where the row's status comes from.
enum class StatusFrom : uint8_t {
  READ,   // the read: it becomes the status word, and the row carries it
  OWN,    // the read: the row carries it, the status word is left as it was
  NONE,   // the read answers a value only: the row carries the status word
};

// What a row does besides the mechanism.
enum RowFlags : uint8_t {
  GOES_ON_AFTER_FAILURE = 0x01,  // a failed read does not end the keyword
  GOES_ON_AFTER_REFUSAL = 0x02,  // a refusal does not end the keyword
  SETS_LEGEND = 0x04,            // the keyword asks for the legend of the OEM terms
  SET_ONLY = 0x08,               // a row of the set command only: no show keyword has it
};

struct SetRun;
struct Setting;
// A set step: carries the option out itself (after the gate).
typedef void (*SetStep)(SetRun &run, const Setting &setting);

// How "/cx set" reads an option's value.
enum class SetValue : uint8_t {
  NONE,    // not settable
  ON_OFF,  // the value word "ON" gives `on`, any other word `off`
  NUMBER,  // the number, 0 to `max` read as an unsigned 32-bit value, else the range text
  WORDS,   // the code of the value word in `words`; a word not listed gives `off`
  STEP,    // the step reads it
};
// How the change reaches the controller.
enum class SetWay : uint8_t {
  BATCHED,  // the held properties: written once, after the options
  BIOS,     // the held BIOS data, written at once
  AT_ONCE,  // a request of its own
};

// The set side of a row: what "/cx set <keyword>=<value>" does.
struct Setting {
  uint16_t key;      // the option's token
  Text label;
  SetValue kind;
  uint32_t on;       // ON_OFF: the setter's argument for "ON"
  uint32_t off;      // ON_OFF: for any other word; WORDS: for a word not listed
  uint32_t max;      // NUMBER
  Text range;        // NUMBER: the refusal of a value out of range
  const VxCodeWord *words;
  uint8_t wordCount;
  Gate gate;
  uint32_t (*apply)(Adapter &adapter, uint32_t value);
  SetWay way;
  Text failure;
  const char *shown;  // the success row's value: null the value word; else a format of the
  bool shownNumber;   // value word ("%s"), or of the number when shownNumber
  SetStep step;
};

constexpr Setting notSettable() {
  return Setting{0, noText(), SetValue::NONE, 0, 0, 0, noText(), nullptr, 0, ungated(),
                 nullptr, SetWay::BATCHED, noText(), nullptr, false, nullptr};
}

struct Row {
  uint16_t key;
  Text label;
  Gate gate;
  Source source;
  Value value;
  Text failure;
  StatusFrom status;
  uint8_t flags;
  const char *failureLabel;  // the label of the row's failure and refusal rows; null: label
  Step step;                 // makes the row itself, after the gate; null: the mechanism
  Setting set;               // what the set command does with the row's property

  constexpr Row gated(Gate g) const {
    Row r = *this;
    r.gate = g;
    return r;
  }
  constexpr Row with(uint8_t f) const {
    Row r = *this;
    r.flags = static_cast<uint8_t>(r.flags | f);
    return r;
  }
  constexpr Row statusFrom(StatusFrom s) const {
    Row r = *this;
    r.status = s;
    return r;
  }
  constexpr Row valued(Value v) const {
    Row r = *this;
    r.value = v;
    return r;
  }
  constexpr Row failingUnder(const char *text) const {
    Row r = *this;
    r.failureLabel = text;
    return r;
  }
  constexpr Row settable(Setting s) const {
    Row r = *this;
    r.set = s;
    return r;
  }
};

// A row of the mechanism.
constexpr Row row(uint16_t key, Text label, Source source, Value value, Text failure) {
  return Row{key,    label,   ungated(), source,  value,
             failure, StatusFrom::READ, 0, nullptr, nullptr, notSettable()};
}
constexpr Row row(uint16_t key, const char *label, Source source, Value value,
                  const char *failure) {
  return row(key, fixed(label), source, value, fixed(failure));
}
// A row that a step makes.
constexpr Row stepRow(uint16_t key, Text label, Step step, Text failure = noText()) {
  return Row{key,    label,   ungated(), nullptr, noValue(),
             failure, StatusFrom::READ, 0, nullptr, step, notSettable()};
}
// A row of the set command alone.
constexpr Row setOnly(Setting s) {
  return Row{s.key, s.label, ungated(), nullptr, noValue(), noText(), StatusFrom::NONE,
             SET_ONLY, nullptr, nullptr, s};
}

// The table, and the show rows of one key (count 0: the key has no step).
const Row *table(size_t *count);
const Row *rowsOf(uint16_t key, size_t *count);
// The set side of the option's token, or null when the set command has none.
const Setting *settingOf(uint16_t key);

// Runs the step of the key: false when the key has none.
bool runKey(Run &run, uint16_t key);
// Makes one row through the mechanism: whether the keyword goes on.
bool runRow(Run &run, const Row &row);

// Texts of the table.
std::string textOf(const Text &text, const std::string &label, uint32_t status);
// A text of the set command: its object words are those of the run's terminology
// (altTerminology), whatever the controller's own word set.
std::string setTextOf(const Text &text, const std::string &label, uint32_t status);
std::string textOf(const Run &run, const Text &text, const std::string &label, uint32_t status);
std::string labelOf(const Run &run, const Row &row);
std::string failureLabelOf(const Run &run, const Row &row);
// The value text of a reading (false for a WORDS_OR_FAILED value without word).
bool valueText(const Value &value, const Reading &reading, std::string *out);

// The special steps (property_steps.cpp).
bool showAutoConfig(Run &run, const Row &row);
bool showBootDrive(Run &run, const Row &row);
bool showGw(Run &run, const Row &row);
bool showLinkConfig(Run &run, const Row &row);
bool showPerfModeValues(Run &run, const Row &row);
bool showPersonality(Run &run, const Row &row);
bool showPowerMonitor(Run &run, const Row &row);
bool showPrMode(Run &run, const Row &row);
bool showPrCurrentState(Run &run, const Row &row);
bool showPrExcludedVds(Run &run, const Row &row);
bool showPrMaxConcurrentPd(Run &run, const Row &row);
bool showSbr(Run &run, const Row &row);
bool showWbSupport(Run &run, const Row &row);

// Sources with requests or computations of their own (property_steps.cpp).
uint32_t readTime(Run &run, Reading &reading);
uint32_t readDirectPdMapping(Run &run, Reading &reading);
uint32_t readPerfMode(Run &run, Reading &reading);
uint32_t readIov(Run &run, Reading &reading);
uint32_t readDpm(Run &run, Reading &reading);
uint32_t readBadBlocks(Run &run, Reading &reading);
uint32_t readKeyId(Run &run, Reading &reading);
uint32_t readPciBus(Run &run, Reading &reading);
uint32_t readPciDevice(Run &run, Reading &reading);
uint32_t readPciFunction(Run &run, Reading &reading);
uint32_t readCcMode(Run &run, Reading &reading);
uint32_t readCcStartTime(Run &run, Reading &reading);
uint32_t readCcExcludedVds(Run &run, Reading &reading);
uint32_t readPrStartTime(Run &run, Reading &reading);
uint32_t readPrOnSsd(Run &run, Reading &reading);

// The ids of a list joined by ",", or "None" for none.
std::string idListText(const uint16_t *ids, size_t count);
// "%02d/%02d/%02d, %02d:00:00" of a calendar time: month, day, four-digit year, hour.
std::string scheduleTimeText(int month0, int day, int year1900, int hour);

}  // namespace property
