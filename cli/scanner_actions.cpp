/*
 * Turns each piece of text matched by the lexer into a ScanStep: the token id for the parser, the
 * start state to continue in and a copy of the text kept by the pass. Recognised text is also
 * appended to ScanTokenList, so one scan feeds both the grammar and the token list; unknown text
 * reaches only the grammar. The actions steer one another through process-wide flags: a keyword
 * arms ScanValueFollows or ScanSeparatorOpensValue, and a later word, separator or raw value acts
 * on them. beginScan has to run before the first read, since it sets the input and makes the list.
 */
#include "cli/scanner_actions.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "cli/keyword_table.h"
#include "cli/scanner.h"
#include "cli/token.h"
#include "cli/token_ids.h"
#include "core/ct_message.h"
#include "core/list.h"
#include "core/secret_wipe.h"

const char *ScanInputStart = nullptr;
const char *ScanInputCursor = nullptr;
uint32_t ScanLookupContext = 0;
uint32_t ScanValueFollows = 0;
uint32_t ScanSeparatorOpensValue = 0;
uint32_t ScanValueBySeparator = 0;
uint32_t ScanMirrorSeen = 0;

namespace {

// "Invalid input at or near token %s": the scanner's message for a token without a text.
const uint32_t kInvalidInputMessage = 0x10001;

bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trimLeadingBlanks(const std::string &text) {
  size_t start = 0;
  while (start < text.size() && isWhiteSpace(text[start])) ++start;
  return text.substr(start);
}

std::string trimTrailingBlanks(const std::string &text) {
  size_t end = text.size();
  while (end > 0 && isWhiteSpace(text[end - 1])) --end;
  return text.substr(0, end);
}

std::string trimBlanks(const std::string &text) { return trimTrailingBlanks(trimLeadingBlanks(text)); }

// Takes off one dash at most, so "--x" becomes "-x", and only when it is the very first character.
std::string stripLeadingDash(const std::string &text) {
  return !text.empty() && text[0] == '-' ? text.substr(1) : text;
}

bool isOneOf(uint32_t token, std::initializer_list<uint32_t> tokens) {
  for (uint32_t t : tokens)
    if (t == token) return true;
  return false;
}

// Appends a token to ScanTokenList; the value is owned by the token, or freed when the token
// cannot be stored.
void appendToken(uint32_t code, TokenValue *value) {
  // A null value means the caller's allocation failed; the token is then missing from the list,
  // though the parser still receives its step.
  if (ScanTokenList == nullptr || value == nullptr) {
    delete value;
    return;
  }
  Token *token = new (std::nothrow) Token(static_cast<uint16_t>(code), value);
  if (token == nullptr) {
    delete value;
    return;
  }
  // Comparing the count before and after add shows whether the list took the token. From here on
  // the value belongs to the token, so a refused token is deleted and the value is not deleted
  // separately.
  uint16_t before = ScanTokenList->getCount();
  ScanTokenList->add(token);
  if (ScanTokenList->getCount() == before) delete token;  // the list is full
}

void appendTextToken(uint32_t code, const std::string &text) {
  appendToken(code, new (std::nothrow) TokenValueStr(text));
}

// The text goes through keep because the callers pass local strings: a pointer into those would
// dangle as soon as the action returned.
ScanStep step(ScanPass *pass, uint32_t code, int nextState, const std::string &text) {
  return ScanStep{static_cast<int>(code), nextState, pass->keep(text)};
}

// The start state named by a keyword row's second code; only the raw-value state occurs.
int stateOfSecondCode(uint32_t secondCode) {
  return secondCode == kKeywordRawValueState ? kScanRawValueState : kScanKeepState;
}

}  // namespace

// The delivered tokens hold their own copies of the texts, so wiping only one of the two
// containers would leave the values in memory.
ScanPass::~ScanPass() {
  for (std::string &text : texts) wipeSecret(text);
  for (ScannedToken &token : delivered) wipeSecret(token.text);
}

// Relies on texts being a deque: adding at its end leaves the existing strings in place, so
// pointers handed out earlier stay valid. In a vector, growth would move the strings and could
// invalidate them.
const char *ScanPass::keep(const std::string &text) {
  texts.push_back(text);
  return texts.back().c_str();
}

// ScanTokenList and NewSyntaxMode are not touched here; whoever resets the scanner has to deal
// with them separately.
void resetScannerState() {
  ScanInputStart = nullptr;
  ScanInputCursor = nullptr;
  ScanLookupContext = 0;
  ScanValueFollows = 0;
  ScanSeparatorOpensValue = 0;
  ScanValueBySeparator = 0;
  ScanMirrorSeen = 0;
}

// The command is not copied, so the caller must keep it alive until the scan has read it. An
// earlier ScanTokenList is not deleted: its owner must have freed it or kept another pointer to
// it. The lookup context and the flags keep their values.
void beginScan(const char *command) {
  ScanInputStart = command != nullptr ? command : "";
  ScanInputCursor = ScanInputStart;
  ScanTokenList = new (std::nothrow) ArrayList<Token *>(4);
}

// Each call moves the cursor on, and no terminating zero is written. With 8 bytes left and 5
// wanted, successive calls return 5, 3 and 0.
int readScanInput(char *buffer, int wanted) {
  if (ScanInputCursor == nullptr || buffer == nullptr || wanted <= 0) return 0;
  size_t left = std::strlen(ScanInputCursor);
  size_t count = left < static_cast<size_t>(wanted) ? left : static_cast<size_t>(wanted);
  std::memcpy(buffer, ScanInputCursor, count);
  ScanInputCursor += count;
  return static_cast<int>(count);
}

bool scanIsLegacyPass() { return NewSyntaxMode == 0; }

// Leading blanks go first because the dash is recognised only at the front: in the legacy pass "
// -x " becomes "-x ", then "x ", then "x".
ScanStep scanFirstWord(ScanPass *pass, const char *text, size_t length) {
  std::string word = trimLeadingBlanks(std::string(text, length));
  if (scanIsLegacyPass()) word = stripLeadingDash(word);
  word = trimBlanks(word);
  uint32_t token = TOKEN_UNKNOWN, secondCode = kKeywordNoSecondCode;
  // A word that is no keyword changes neither the context nor the flags, and the start state
  // stays, so the following word is still looked up in the same context.
  if (!lookupKeyword(ScanLookupContext, word.c_str(), &token, &secondCode))
    return step(pass, TOKEN_UNKNOWN, kScanKeepState, word);
  appendTextToken(token, word);
  // For a first word the second code is the context of the lookups that follow; scanWord reads the
  // same output as a start state instead.
  ScanLookupContext = secondCode;
  int next = kScanArgumentsState;
  // These two read a raw value next without setting ScanValueFollows, so unless the flag was
  // already set that value is taken literally.
  if (isOneOf(token, {TOKEN_ADPSETSASA, TOKEN_ADPSETSUBOEMID})) {
    next = kScanRawValueState;
  } else if (token == TOKEN_LEGACY) {
    ScanValueFollows = 1;
    next = kScanRawValueState;
  } else if (isOneOf(token, {TOKEN_SET_LDPROPERTY, TOKEN_ADPFRNCFG, TOKEN_CHANGESECURITYKEY,
                             TOKEN_CREATESECURITYKEY, TOKEN_SET_KEYID, TOKEN_VERIFYSECURITYKEY,
                             TOKEN_SNAPSHOT, TOKEN_CFGSWIFTKEEPADD, TOKEN_OFFSET,
                             TOKEN_SET_LOG_FILE_NAME, TOKEN_OLDSECURITYKEY, TOKEN_PASSPHRASE,
                             TOKEN_LEVEL, TOKEN_SASADDRESS, TOKEN_FIRMWARE, TOKEN_FWPRODID,
                             TOKEN_SSID, TOKEN_SASADD, TOKEN_SASADDHI, TOKEN_SASADDLOW,
                             TOKEN_TRACERNUMBER, TOKEN_BOARDNAME, TOKEN_ASSEMBLYNUMBER, TOKEN_VER,
                             TOKEN_SLAVEADDRESS, TOKEN_CONNECTOR_NAME, TOKEN_FILEPATHONE,
                             TOKEN_FILEPATHTWO})) {
    // The start state remains the one for arguments. The flag waits until scanWord meets an option
    // such as TOKEN_NAME, which then switches to raw-value reading without needing a separator;
    // scanRawValue clears it.
    ScanValueFollows = 1;
  }
  return step(pass, token, next, word);
}

ScanStep scanWord(ScanPass *pass, const char *text, size_t length) {
  std::string word(text, length);
  if (scanIsLegacyPass()) word = stripLeadingDash(word);
  word = trimBlanks(word);  // in the current pass a dash stays: "-x" is no keyword there
  uint32_t token = TOKEN_UNKNOWN, secondCode = kKeywordNoSecondCode;
  if (!lookupKeyword(ScanLookupContext, word.c_str(), &token, &secondCode))
    return step(pass, TOKEN_UNKNOWN, kScanKeepState, word);
  appendTextToken(token, word);
  int next = kScanKeepState;
  // Without ScanValueFollows, a name or file path gets its raw value only after a separator, in
  // the legacy pass too.
  if (isOneOf(token, {TOKEN_NAME, TOKEN_FILEPATH})) {
    if (ScanValueFollows == 1) next = kScanRawValueState;
    ScanSeparatorOpensValue = 1;
  } else if (isOneOf(token, {TOKEN_OFFSET, TOKEN_SET_LOG_FILE_NAME, TOKEN_KEYID,
                             TOKEN_OLDSECURITYKEY, TOKEN_PASSPHRASE, TOKEN_SECURITYKEY,
                             TOKEN_LEVEL, TOKEN_SASADDRESS, TOKEN_FIRMWARE, TOKEN_FWPRODID,
                             TOKEN_SSID, TOKEN_SASADD, TOKEN_SASADDHI, TOKEN_SASADDLOW,
                             TOKEN_TRACERNUMBER, TOKEN_ASSEMBLYNUMBER, TOKEN_VER,
                             TOKEN_SLAVEADDRESS, TOKEN_CONNECTOR_NAME, TOKEN_FILEPATHONE,
                             TOKEN_FILEPATHTWO})) {
    // Unlike the group above, these options take a value after a mere blank throughout the legacy
    // pass; in the current pass that needs ScanValueFollows, or else a separator.
    if (ScanValueFollows == 1 || scanIsLegacyPass()) next = kScanRawValueState;
    ScanSeparatorOpensValue = 1;
  } else if (token == TOKEN_SOURCE_PATH) {
    if (ScanValueFollows == 1) next = kScanRawValueState;
    if (ScanMirrorSeen == 0) ScanSeparatorOpensValue = 1;
  } else if (token == TOKEN_MIRROR) {
    ScanMirrorSeen = 1;
  } else if (isOneOf(token, {TOKEN_STARTOFFSET, TOKEN_ENDOFFSET, TOKEN_SNAPSHOT_NAME,
                             TOKEN_VIEW_NAME})) {
    // The switch happens in both passes and whatever the flags say, and no separator is armed.
    next = kScanRawValueState;
  } else if (token == TOKEN_LEGACY) {
    ScanValueFollows = 1;
    next = kScanRawValueState;
    int named = stateOfSecondCode(secondCode);
    if (named != kScanKeepState) next = named;
  } else {
    next = stateOfSecondCode(secondCode);
  }
  return step(pass, token, next, word);
}

ScanStep scanNumber(ScanPass *pass, const char *text, size_t length) {
  std::string digits = trimBlanks(std::string(text, length));
  // A signed 32-bit conversion that saturates: the largest value stands for "too large".
  const int64_t kLargest = 2147483647;
  int64_t number = 0;
  for (char c : digits) {
    number = number * 10 + (c - '0');
    // Stopping here also keeps the 64-bit number from overflowing on long digit strings.
    // 2147483646 is the largest accepted value: for 2147483647 the last step gives 214748364 * 10
    // + 7, which reaches the limit and is returned as TOKEN_UNKNOWN with nothing appended.
    if (number >= kLargest) {
      number = kLargest;
      break;
    }
  }
  if (number == kLargest) return step(pass, TOKEN_UNKNOWN, kScanKeepState, digits);
  appendToken(TOKEN_NUMBER, new (std::nothrow) TokenValueInt(static_cast<int32_t>(number)));
  return step(pass, TOKEN_NUMBER, kScanKeepState, digits);
}

ScanStep scanSeparator(ScanPass *pass, int code, const char *text, size_t length) {
  std::string separator = trimBlanks(std::string(text, length));
  appendTextToken(static_cast<uint32_t>(code), separator);
  int next = kScanKeepState;
  if (ScanSeparatorOpensValue == 1) {
    ScanValueBySeparator = 1;
    next = kScanRawValueState;
  }
  // Cleared whether or not it was set, so one option word arms one separator. For name=abc, the
  // word sets the flag, "=" uses it up and switches to raw-value reading, and a second "=" handled
  // here would be an ordinary separator.
  ScanSeparatorOpensValue = 0;
  return step(pass, static_cast<uint32_t>(code), next, separator);
}

ScanStep scanRawValue(ScanPass *pass, const char *text, size_t length) {
  std::string value = trimBlanks(std::string(text, length));
  // Without the flag the value is never looked up, so one that happens to spell a keyword remains
  // plain text.
  if (ScanValueFollows == 0) {
    appendTextToken(TOKEN_ALPHANUM_CONSTANT, value);
    return step(pass, TOKEN_ALPHANUM_CONSTANT, kScanArgumentsState, value);
  }
  // Cleared before the lookup, so that only this one value can turn into a keyword.
  ScanValueFollows = 0;
  // The stripped word serves the lookup alone; the token and the parser get the value with its
  // dash.
  std::string word = scanIsLegacyPass() ? stripLeadingDash(value) : value;
  uint32_t token = TOKEN_UNKNOWN;
  lookupKeyword(ScanLookupContext, word.c_str(), &token);
  uint32_t code = TOKEN_ALPHANUM_CONSTANT;
  int next = kScanArgumentsState;
  // The start state is kept here, while the other outcomes return to the arguments state. As
  // ScanValueFollows is now 0, a raw value that follows is taken literally.
  if (token == TOKEN_APP_LOG_FILE_NAME) {
    code = token;
    next = kScanKeepState;
  } else if (isOneOf(token, {TOKEN_NOLOG, TOKEN_JSON, TOKEN_PAGEBRK, TOKEN_SILENT, TOKEN_PAGE})) {
    // A separator marks the word as the option's value: a word found as TOKEN_JSON becomes a text
    // constant after "=", but the TOKEN_JSON option after a blank. The group below keeps its own
    // code in both cases.
    code = ScanValueBySeparator == 1 ? static_cast<uint32_t>(TOKEN_ALPHANUM_CONSTANT) : token;
  } else if (isOneOf(token, {TOKEN_KEYID, TOKEN_HELP, TOKEN_HELP_SHT, TOKEN_Q_MARK})) {
    code = token;
  }
  ScanValueBySeparator = 0;
  appendTextToken(code, value);
  return step(pass, code, next, value);
}

ScanStep scanStringValue(ScanPass *pass, int code, const char *text, size_t length) {
  std::string value = trimTrailingBlanks(std::string(text, length));
  appendTextToken(static_cast<uint32_t>(code), value);
  return step(pass, static_cast<uint32_t>(code), kScanKeepState, value);
}

ScanStep scanBracketList(ScanPass *pass, int code, const char *text, size_t length) {
  std::string inner = trimTrailingBlanks(std::string(text, length));
  // The pattern guarantees the opening and the closing bracket.
  inner = trimBlanks(inner.substr(1, inner.size() - 2));
  appendTextToken(static_cast<uint32_t>(code), inner);
  return step(pass, static_cast<uint32_t>(code), kScanKeepState, inner);
}

// Blanks inside the quotes are kept, unlike those inside brackets. The match must start with the
// opening quote and hold both quotes, because size() - 2 is unsigned and would wrap on a shorter
// text. Neither the flags nor the start state change.
ScanStep scanQuoted(ScanPass *pass, const char *text, size_t length) {
  std::string quoted = trimTrailingBlanks(std::string(text, length));
  std::string inner = quoted.substr(1, quoted.size() - 2);
  appendTextToken(TOKEN_ALPHANUM_CONSTANT, inner);
  return step(pass, TOKEN_ALPHANUM_CONSTANT, kScanKeepState, inner);
}

ScanStep scanUnknown(ScanPass *pass, const char *text, size_t length) {
  return step(pass, TOKEN_UNKNOWN, kScanKeepState, trimBlanks(std::string(text, length)));
}

// Only the lookup context is reset; ScanValueFollows and the other flags carry over to the next
// line.
ScanStep scanNewline() {
  ScanLookupContext = 0;
  return ScanStep{kScanSkip, kScanFirstWordState, nullptr};
}

// The pointer is stored as it is and read after the stack has unwound, so the message must not
// live in a frame that the throw leaves.
void throwScannerFault(const char *message) { throw ScannerFault{message}; }

// Only ScannerFault is caught; other exceptions pass through. The parse function must not destroy
// the scanner, whose pass is still asked for its silent flag after a fault.
int runGuardedParse(int (*parse)(ScannerInstance), ScannerInstance scanner) {
  try {
    return parse(scanner);
  } catch (const ScannerFault &fault) {
    if (scanner == nullptr || !scanPassOf(scanner)->silent)
      std::fprintf(stderr, "%s\n", fault.message != nullptr ? fault.message : "");
    return 1;
  }
}

const char *keepScanText(ScannerInstance scanner, const std::string &text) {
  return scanPassOf(scanner)->keep(text);
}

const std::vector<ScannedToken> &deliveredTokens(ScannerInstance scanner) {
  return scanPassOf(scanner)->delivered;
}

void silenceScanner(ScannerInstance scanner) { scanPassOf(scanner)->silent = true; }

const std::string &reportedSyntaxErrors(ScannerInstance scanner) {
  return scanPassOf(scanner)->reported;
}

// An empty message counts as none. A silent pass records the bare text, without the newlines that
// the printing branch adds around a message.
void reportSyntaxError(ScannerInstance scanner, const char *message) {
  ScanPass *pass = scanPassOf(scanner);
  if (pass->silent) {
    pass->reported += message != nullptr && message[0] != '\0' ? message : currentScanText(scanner);
    return;
  }
  if (message != nullptr && message[0] != '\0') {
    printCtMessage(CT_MSG_TEXT, "\n");
    printCtMessage(CT_MSG_TEXT, message);
    printCtMessage(CT_MSG_TEXT, "\n\n");
    pass->reported += std::string("\n") + message + "\n\n";
    return;
  }
  const char *current = currentScanText(scanner);
  printCtMessage(kInvalidInputMessage, current);
  pass->reported += current;
}
