/*
 * Turns the grammar's reductions into options of ParseCmdObject, checking numbers, counts and
 * ranges on the way. parseBegin must run before the list actions, because it points
 * ParseKeyValueList at the command's options and the limits are counted from that list. The
 * option-adding functions go through one helper that appends a key and its text, while the setters
 * write command fields directly. A failed step reports through parseRefuse, whose false result
 * travels back to the caller. Options added before a refusal stay in the command until
 * resetCurrentParseState clears it.
 */
#include "cli/grammar_actions.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "cli/parsed_command.h"
#include "cli/scanner.h"
#include "cli/token_ids.h"
#include "core/number_text.h"
#include "core/size_format.h"

LinkedList<KeyValue *> *ParseKeyValueList = nullptr;
int32_t ParsedDriveCount = 0;
int32_t ParsedEnclosure = 65535;
int32_t ParsedGwPolicy = 0;

namespace {

const char *const kBadRange = "Invalid object range or count";       // E0
// Differs from kBadRange only by the trailing blank, so merging the two would change what is
// printed.
const char *const kBadCount = "Invalid object range or count ";      // E1
const char *const kDuplicate = "Duplicate objects not accepted ";    // E2
const char *const kBadType = "Invalid type";

// Highest object number a list takes, and the highest enclosure id of a drive item.
const int64_t kMaxObjectNumber = 255;
const int64_t kMaxEnclosureId = 65535;
// A list holds at most this many entries of one key.
const int32_t kMaxEntries = 255;

// The drive functions store their enclosures under the same key as kEnclosureList, so both kinds
// add to one count. A value outside the enumeration gives 0.
uint16_t keyOf(ParsedObjectList list) {
  switch (list) {
    case kControllerList: return TOKEN_OBJ_CONTROLLER;
    case kPhyList: return TOKEN_OBJ_PHY;
    case kLaneList: return TOKEN_OBJ_LANE;
    case kEnclosureList: return TOKEN_OBJ_ENCLOSURE;
    case kSlotList: return TOKEN_OBJ_SLOT;
    case kArrayList: return TOKEN_ARRAYS;
    case kVdList: return TOKEN_OBJ_VD;
    case kDgList: return TOKEN_OBJ_DG;
    case kConnectorList: return TOKEN_OBJ_CONNECTORMODE;
    case kForeignList: return TOKEN_OBJ_FOREIGN;
    case kJbodList: return TOKEN_OBJ_EPD;
  }
  return 0;
}

// Walks the whole option list on every call. While ParseKeyValueList is null the count is 0, and
// no count limit can take effect.
int32_t entries(uint16_t key) { return KeyValueList(ParseKeyValueList).countKey(key); }

std::string decimal(int64_t number) {
  // The longest 64-bit value needs a sign, 19 digits and the terminator, 21 bytes in all.
  char text[24];
  std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(number));
  return text;
}

bool add(ScannerInstance scanner, uint16_t key, const std::string &text) {
  // A missing command object is refused with the same message as a failed allocation.
  if (ParseCmdObject == nullptr || !ParseCmdObject->addOption(key, text))
    return parseRefuse(scanner, "memory exhausted");
  return true;
}

// The two ends of a range "a-b", in increasing order.
void rangeEnds(const char *range, int64_t *low, int64_t *high) {
  // A null range is read as empty text. "7-3" gives 3 and 7, and a plain "5" has no dash, so both
  // ends are 5.
  const char *text = range != nullptr ? range : "";
  const char *dash = std::strchr(text, '-');
  int64_t a = parseLeadingInt(text);
  int64_t b = dash != nullptr ? parseLeadingInt(dash + 1) : a;
  *low = a < b ? a : b;
  *high = a < b ? b : a;
}

}  // namespace

// Works without a command object too: the list pointer then becomes null and later counts see an
// empty list.
void resetCurrentParseState() {
  if (ParseCmdObject != nullptr) ParseCmdObject->clearParse();
  ParseKeyValueList = ParseCmdObject != nullptr ? ParseCmdObject->getKeyValueList() : nullptr;
  ParsedDriveCount = 0;
  ParsedEnclosure = 65535;
  ParsedGwPolicy = 0;
}

// Needs ParseCmdObject to be set, as do the setters below, which use it without a test.
void parseBegin() {
  ParseKeyValueList = ParseCmdObject->getKeyValueList();
  parseSetNewSyntax();
}

void parseSetNewSyntax() { ParseCmdObject->setNewSyntax(1); }
void parseSetRoot(uint16_t tokenId) { ParseCmdObject->setTokenId(tokenId); }
void parseSetCpid(uint16_t cpid) { ParseCmdObject->setSubTokenId(cpid); }
void parseSetObjectKind(uint32_t kind) { ParseCmdObject->setObjectKind(kind); }
void parseSetOutputMode(uint32_t mode) { ParseCmdObject->setOutputMode(mode); }

void parseSetPageSize(const char *number) {
  ParseCmdObject->setPageSize(static_cast<uint32_t>(parseLeadingInt(number)));
}

int32_t parseNumber(const char *text) { return parseLeadingInt(text); }

bool parseRefuse(ScannerInstance scanner, const char *message) {
  reportSyntaxError(scanner, message);
  return false;
}

bool parseAddOption(ScannerInstance scanner, uint16_t key, const char *text) {
  return add(scanner, key, text != nullptr ? text : "");
}

bool parseAddOptionNumber(ScannerInstance scanner, uint16_t key, int64_t number) {
  return add(scanner, key, decimal(number));
}

bool parseAddCommaParts(ScannerInstance scanner, uint16_t key, const char *text) {
  std::string rest = text != nullptr ? text : "";
  size_t start = 0;
  // For "a,,b" the parts start at 0, 2 and 3; the middle one is empty and is skipped, so two
  // options are added. Text of commas alone adds nothing and still succeeds.
  while (start <= rest.size()) {
    size_t comma = rest.find(',', start);
    if (comma == std::string::npos) comma = rest.size();
    if (comma > start && !add(scanner, key, rest.substr(start, comma - start))) return false;
    // Moves past the comma. After the last part this is size + 1, which ends the loop.
    start = comma + 1;
  }
  return true;
}

bool parseAddListNumber(ScannerInstance scanner, ParsedObjectList list, const char *number) {
  const uint16_t key = keyOf(list);
  const int64_t value = parseLeadingInt(number);
  // These kinds are checked before the option is added, so a refusal here leaves the list as it
  // was.
  switch (list) {
    case kPhyList:
    case kLaneList:
    case kArrayList:
      if (entries(key) > kMaxEntries) return parseRefuse(scanner, kBadCount);
      return add(scanner, key, number);
    case kSlotList:
      if (value > kMaxObjectNumber) return parseRefuse(scanner, kBadCount);
      return add(scanner, key, number);
    default:
      break;
  }
  // The remaining kinds are added first, so the counts below include the new entry: the 256th
  // controller is refused, the 255th is not.
  if (!add(scanner, key, number)) return false;
  switch (list) {
    case kControllerList:
      if (entries(key) > kMaxEntries) return parseRefuse(scanner, kBadCount);
      break;
    case kEnclosureList:
    case kForeignList:
      if (value > kMaxObjectNumber) return parseRefuse(scanner, kBadCount);
      break;
    case kVdList:
    case kJbodList:
      // The bound itself is refused here: 254 is the highest single number these two kinds take.
      if (value >= kMaxObjectNumber) return parseRefuse(scanner, kBadCount);
      break;
    default:  // drive groups, connectors
      if (entries(key) > kMaxEntries) return parseRefuse(scanner, kBadCount);
      break;
  }
  return true;
}

// Expands the range into one option per number, so "2-4" adds "2", "3" and "4". Limits are tested
// after each addition and count entries from earlier items too, so the numbers before a refused
// one remain in the list.
bool parseAddListRange(ScannerInstance scanner, ParsedObjectList list, const char *range) {
  const uint16_t key = keyOf(list);
  // The ends are 64-bit so that stepping past the largest 32-bit number cannot overflow the loop
  // variable.
  int64_t low, high;
  rangeEnds(range, &low, &high);
  // Every kind stops at its count limit, so a range of any length ends after 256 values.
  for (int64_t value = low; value <= high; ++value) {
    if (!add(scanner, key, decimal(value))) return false;
    const int32_t count = entries(key);
    switch (list) {
      case kControllerList:
      case kPhyList:
      case kLaneList:
        if (count > kMaxEntries) return parseRefuse(scanner, kBadRange);
        break;
      case kEnclosureList:
        // The value test comes first and decides the message: on an empty list "1-300" fails at
        // 256 with kBadRange, while "0-255" fails at its 256th entry with kBadCount.
        if (value > kMaxObjectNumber) return parseRefuse(scanner, kBadRange);
        if (count > kMaxEntries) return parseRefuse(scanner, kBadCount);
        break;
      case kSlotList:
        if (value > kMaxObjectNumber || count > kMaxEntries) return parseRefuse(scanner, kBadRange);
        break;
      case kVdList:
        // A virtual-drive number above 255 never reaches a processor.
        if (value > kMaxObjectNumber || count > kMaxEntries) return parseRefuse(scanner, kBadCount);
        break;
      case kJbodList:
        // Stricter by one than the other kinds: the 255th entry is already refused.
        if (count >= kMaxEntries) return parseRefuse(scanner, kBadCount);
        break;
      default:  // arrays, drive groups, connectors, foreign configurations
        if (count > kMaxEntries) return parseRefuse(scanner, kBadCount);
        break;
    }
  }
  return true;
}

// Checks the list as a whole once its items are in. It catches numbers that the item functions let
// through: an array range "250-260" has only 11 entries and passes there, but 256 is refused here.
bool parseCheckList(ScannerInstance scanner, ParsedObjectList list) {
  const uint16_t key = keyOf(list);
  KeyValueList options(ParseKeyValueList);
  const int32_t count = options.countKey(key);
  if (list == kJbodList) {
    // Compares numbers rather than text, so "7" and "07" are duplicates. Only this kind refuses
    // repeats.
    std::set<int32_t> seen;
    for (int32_t i = 0; i < count; ++i)
      if (!seen.insert(options.findKey(key, static_cast<uint32_t>(i))->getIntValue()).second)
        return parseRefuse(scanner, kDuplicate);
  }
  for (int32_t i = 0; i < count; ++i)
    if (options.findKey(key, static_cast<uint32_t>(i))->getIntValue() > kMaxObjectNumber)
      return parseRefuse(scanner, kBadCount);
  return true;
}

// Must run before the first item of each drive list; otherwise a slot without an enclosure would
// take the last one of the previous list.
void parseStartDriveList() {
  ParsedDriveCount = 0;
  ParsedEnclosure = 65535;
}

namespace {

// One drive of a list: its slot, then its enclosure. Slot and enclosure are checked first, so
// that a number too large never becomes another drive.
bool addDrive(ScannerInstance scanner, const std::string &enclosure, const std::string &slot) {
  if (parseLeadingInt(slot.c_str()) > kMaxObjectNumber) return parseRefuse(scanner, kBadCount);
  // The two options are added side by side for each drive, which keeps a slot next to its
  // enclosure in the list.
  if (!add(scanner, TOKEN_OBJ_PD, slot) || !add(scanner, TOKEN_OBJ_ENCLOSURE, enclosure))
    return false;
  ++ParsedDriveCount;
  return true;
}

// A null enclosure passes, since the item then uses the remembered one.
bool enclosureInRange(ScannerInstance scanner, const char *enclosure) {
  if (enclosure != nullptr && parseLeadingInt(enclosure) > kMaxEnclosureId)
    return parseRefuse(scanner, kBadCount);
  return true;
}

}  // namespace

bool parseAddDrive(ScannerInstance scanner, const char *enclosure, const char *slot) {
  // Tested before ParsedEnclosure is changed, so a refused enclosure is not carried over to later
  // items.
  if (!enclosureInRange(scanner, enclosure)) return false;
  if (enclosure != nullptr) ParsedEnclosure = parseLeadingInt(enclosure);
  // An enclosure that was given keeps its typed text; a missing one is taken from the last item
  // that had one. After enclosure 252 with slot 3, a lone slot 4 also gets 252; with none so far
  // it gets 65535.
  std::string ownEnclosure = enclosure != nullptr ? enclosure : decimal(ParsedEnclosure);
  if (!addDrive(scanner, ownEnclosure, slot != nullptr ? slot : "")) return false;
  if (entries(TOKEN_OBJ_PD) > kMaxEntries || entries(TOKEN_OBJ_ENCLOSURE) > kMaxEntries)
    return parseRefuse(scanner, kBadCount);
  return true;
}

bool parseAddDriveRange(ScannerInstance scanner, const char *enclosure, const char *range) {
  if (!enclosureInRange(scanner, enclosure)) return false;
  if (enclosure != nullptr) ParsedEnclosure = parseLeadingInt(enclosure);
  std::string ownEnclosure = enclosure != nullptr ? enclosure : decimal(ParsedEnclosure);
  int64_t low, high;
  rangeEnds(range, &low, &high);
  // Enclosure 252 with "1-3" adds three drives, six options. A huge range ends early, either at
  // slot 256 in addDrive or at the count limit below.
  for (int64_t slot = low; slot <= high; ++slot) {
    if (!addDrive(scanner, ownEnclosure, decimal(slot))) return false;
    if (entries(TOKEN_OBJ_PD) > kMaxEntries || entries(TOKEN_OBJ_ENCLOSURE) > kMaxEntries)
      return parseRefuse(scanner, kBadCount);
  }
  return true;
}

// Both numbers are checked before anything is added. The target has keys of its own and leaves
// ParsedEnclosure and ParsedDriveCount alone, so it does not disturb the drive list being read.
bool parseAddCopybackTarget(ScannerInstance scanner, const char *enclosure, const char *slot) {
  if (!enclosureInRange(scanner, enclosure)) return false;
  if (parseLeadingInt(slot) > kMaxObjectNumber) return parseRefuse(scanner, kBadCount);
  if (!add(scanner, TOKEN_ENCDEVID, enclosure != nullptr ? enclosure : "65535")) return false;
  return add(scanner, TOKEN_PD, slot != nullptr ? slot : "");
}

bool parseCheckAutoConfigType(ScannerInstance scanner, const char *number) {
  // Zero and negative numbers pass; the right side runs, and reports, only for a positive one.
  return parseLeadingInt(number) <= 0 || parseRefuse(scanner, kBadType);
}

bool parseCheckI2cAddress(ScannerInstance scanner, const char *number) {
  // The value 2 is the only one accepted.
  return parseLeadingInt(number) == 2 || parseRefuse(scanner, kBadCount);
}

const char *parseIdText(ScannerInstance scanner, uint16_t tokenId) {
  // The string made here dies with the statement, so the returned pointer has to come from the
  // scanner's kept text.
  return keepScanText(scanner, decimal(tokenId));
}

const char *parseSizeToBlocks(ScannerInstance scanner, const char *number, uint16_t unit) {
  uint64_t whole = 0, blocks = 0;
  uint32_t thousandths = 0;
  parseDecimalThousandths(number, &whole, &thousandths);
  // The fourth argument tells whether there is a fraction; "2.0" has zero thousandths and is
  // passed as a whole number.
  convertSizeToBlocks(unit, whole, thousandths, thousandths != 0 ? 1 : 0, &blocks);
  return keepScanText(scanner, decimal(static_cast<int64_t>(blocks)));
}
