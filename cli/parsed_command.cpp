/*
 * Implements the parsed command and the views that read its options. Each KeyValue is owned by a
 * store that a command shares with its per-controller copies, while every command keeps its own
 * list of plain pointers in option order. KeyValueList searches such a list without owning
 * anything, and a null list reads as empty.
 */
#include "cli/parsed_command.h"

#include <new>

#include "cli/token_ids.h"
#include "core/number_text.h"
#include "core/secret_wipe.h"

KeyValue::~KeyValue() { wipeSecret(text); }

int32_t KeyValue::getIntValue() const { return parseLeadingInt(text.c_str()); }

int64_t KeyValue::getInt64Value() const {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  // Takes one sign at most, so "+-5" stops at the minus and gives 0.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // The magnitude up to the limit of its sign: 2^63 - 1, or 2^63 below zero.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
    // Tests before multiplying, so the product cannot overflow. With limit 9223372036854775807 and
    // 922337203685477580 read so far, a 7 still fits exactly, while an 8 gives the limit. Further
    // digits keep it there.
    value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
  }
  if (!negative) return static_cast<int64_t>(value);
  // The magnitude 2^63 has no positive signed counterpart to negate, so it is returned directly.
  return value == uint64_t{1} << 63 ? INT64_MIN : -static_cast<int64_t>(value);
}

CmdObject::CmdObject()
    : ParsedObject(kNoRootToken, kNoControllerId), store(std::make_shared<OptionStore>()) {}

CmdObject::CmdObject(const CmdObject &source, uint8_t ctrlId)
    : ParsedObject(kNoRootToken, kNoControllerId),
      objectKind(source.objectKind),
      subTokenId(source.subTokenId),
      outputMode(source.outputMode),
      pageSize(0),
      store(source.store) {
  setNewSyntax(source.newSyntax);
  tokenId = source.tokenId;
  this->ctrlId = ctrlId;
  // Copies pointers only. Text rewritten through one copy shows in all, but an option added later
  // appears only in the list of the command it was added to.
  for (LinkedList<KeyValue *>::const_iterator at = source.keyValues.begin(); !at.atEnd(); ++at)
    keyValues.pushBack(*at);
}

ParsedObject *CmdObject::create() const { return new (std::nothrow) CmdObject(); }

bool CmdObject::addOption(uint16_t key, const std::string &text) {
  KeyValue *option = new (std::nothrow) KeyValue(key, text);
  if (option == nullptr) return false;
  // The store takes ownership; the list entry below is a plain pointer that relies on it.
  store->emplace_back(option);
  keyValues.pushBack(option);
  return true;
}

void CmdObject::clearParse() {
  tokenId = kNoRootToken;
  newSyntax = 0;
  objectKind = kNoObject;
  subTokenId = 0;
  outputMode = kTextOutput;
  pageSize = 0;
  keyValues.clear();
  // Replaces the store instead of emptying it, because copies may still point into the old one.
  // The list is cleared first, so it holds no pointer to an option freed here.
  store = std::make_shared<OptionStore>();
}

uint32_t KeyValueList::size() const { return options != nullptr ? options->getCount() : 0; }

bool namesOnlyControllers(const KeyValueList &options) {
  uint32_t n = options.size();
  // Discounts one log file option. Two controllers and a log file give 2 <= 2, true; one
  // controller, a drive group and a log file give 2 <= 1, false. No options at all also count as
  // true.
  if (n > 0 && options.countKey(TOKEN_LOG_FILE) > 0) --n;
  return n <= static_cast<uint32_t>(options.countKey(TOKEN_OBJ_CONTROLLER));
}

int32_t KeyValueList::countKey(uint32_t key) const {
  int32_t count = 0;
  if (options == nullptr) return 0;
  for (LinkedList<KeyValue *>::const_iterator at = options->begin(); !at.atEnd(); ++at)
    if (*at != nullptr && (*at)->getKey() == key) ++count;
  return count;
}

KeyValue *KeyValueList::findKey(uint32_t key, uint32_t n) const {
  if (options == nullptr) return nullptr;
  uint32_t seen = 0;
  for (LinkedList<KeyValue *>::const_iterator at = options->begin(); !at.atEnd(); ++at) {
    if (*at == nullptr || (*at)->getKey() != key) continue;
    // Counts matches as it passes them, so n = 0 returns the first.
    if (seen++ == n) return *at;
  }
  return nullptr;
}

KeyValue *KeyValueList::itemAt(uint32_t position) const {
  if (options == nullptr) return nullptr;
  return options->getConst(position);
}
