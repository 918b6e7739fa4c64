#include "cli/secret_mask.h"

#include <algorithm>
#include <cctype>

#include "cli/cmd_tool_manager.h"
#include "cli/current_grammar.h"
#include "cli/grammar_actions.h"
#include "cli/legacy_grammar.h"
#include "cli/parsed_command.h"
#include "cli/parser_context.h"
#include "cli/scanner.h"
#include "cli/token_ids.h"
#include "cli/tokenizer.h"
#include "core/secret_wipe.h"

namespace {

const char kMask[] = "***";
const char *const kSecretWords[] = {"SECURITYKEY", "OLDSECURITYKEY", "PASSPHRASE",
                                    "OLDPASSPHRASE", "KEYID", "SECKEY"};

std::string upperCased(const std::string &text) {
  std::string upper(text);
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool isSeparator(char c) { return c == '=' || c == ':'; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The position just after the separator of word=value or word:value, when the word is a
// secret option word; npos otherwise.
size_t secretValueStart(const std::string &argument) {
  for (size_t i = 0; i < argument.size(); ++i) {
    if (!isSeparator(argument[i])) continue;
    return isSecretOptionWord(argument.substr(0, i)) ? i + 1 : std::string::npos;
  }
  return std::string::npos;
}

// For each argument, where its secret part starts (npos: none); the part runs to its end.
std::vector<size_t> secretArgumentParts(const std::vector<std::string> &arguments) {
  std::vector<size_t> parts;
  parts.reserve(arguments.size());
  bool valueFollows = false;  // the previous argument was a secret word waiting for its value
  for (const std::string &argument : arguments) {
    if (valueFollows) {
      if (argument.size() == 1 && isSeparator(argument[0])) {
        parts.push_back(std::string::npos);  // securitykey = abc: the value is the next argument
        continue;
      }
      valueFollows = false;
      parts.push_back(!argument.empty() && isSeparator(argument[0]) ? 1 : 0);
      continue;
    }
    if (isSecretOptionWord(argument)) {
      valueFollows = true;
      parts.push_back(std::string::npos);
      continue;
    }
    size_t start = secretValueStart(argument);
    if (start != std::string::npos && start == argument.size()) {
      valueFollows = true;  // securitykey= abc
      start = std::string::npos;
    }
    parts.push_back(start);
  }
  return parts;
}

// The tokens of the option words with secret values, in both grammars.
bool isSecretWordToken(int code) {
  switch (code) {
    case TOKEN_SECURITYKEY:
    case TOKEN_OLDSECURITYKEY:
    case TOKEN_PASSPHRASE:
    case TOKEN_OLDPASSPHRASE:
    case TOKEN_KEYID:
    case TOKEN_SECKEY:
      return true;
    default:
      return false;
  }
}

// Tokens that are no keyword: what stands after an option word without a separator is its
// value only then.
bool isValueToken(int code) {
  switch (code) {
    case TOKEN_ALPHANUM_CONSTANT:
    case TOKEN_UNKNOWN:
    case TOKEN_NUMBER:
    case TOKEN_DEC_NUMBER:
    case TOKEN_NEGATIVE_NUMBER:
    case TOKEN_RANGE_OF_NUMBERS:
    case TOKEN_CHANNEL_TARGET_LIST:
    case TOKEN_ENCDEVID_LIST:
      return true;
    default:
      return false;
  }
}

bool isSeparatorToken(int code) { return code == TOKEN_EQUAL || code == TOKEN_COLON; }

// The process-wide state of a tokenizing pass, kept aside while the mask scans the text.
struct ScanState {
  const char *inputStart = ScanInputStart;
  const char *inputCursor = ScanInputCursor;
  uint32_t lookupContext = ScanLookupContext;
  uint32_t valueFollows = ScanValueFollows;
  uint32_t separatorOpensValue = ScanSeparatorOpensValue;
  uint32_t valueBySeparator = ScanValueBySeparator;
  uint32_t mirrorSeen = ScanMirrorSeen;
  uint8_t newSyntaxMode = NewSyntaxMode;
  CmdObject *cmd = ParseCmdObject;
  ArrayList<Token *> *tokens = ScanTokenList;
  ScannerInstance handle = ScannerHandle;
  LinkedList<KeyValue *> *keyValues = ParseKeyValueList;
  int32_t driveCount = ParsedDriveCount;
  int32_t enclosure = ParsedEnclosure;
  int32_t gwPolicy = ParsedGwPolicy;

  void restore() const {
    ScanInputStart = inputStart;
    ScanInputCursor = inputCursor;
    ScanLookupContext = lookupContext;
    ScanValueFollows = valueFollows;
    ScanSeparatorOpensValue = separatorOpensValue;
    ScanValueBySeparator = valueBySeparator;
    ScanMirrorSeen = mirrorSeen;
    NewSyntaxMode = newSyntaxMode;
    ParseCmdObject = cmd;
    ScanTokenList = tokens;
    ScannerHandle = handle;
    ParseKeyValueList = keyValues;
    ParsedDriveCount = driveCount;
    ParsedEnclosure = enclosure;
    ParsedGwPolicy = gwPolicy;
  }
};

// Hands out the rest of the text's tokens; a lexer fault ends the scan.
void scanToEnd(ScannerInstance scanner) {
  try {
    const char *value = nullptr;
    while (scanToken(&value, scanner) > 0) {
    }
  } catch (const ScannerFault &) {
  }
}

// One pass over the text, as the tokenizer's pass runs it (the legacy grammar's parse, or the
// current one's with its messages silenced and into a command object of its own). The tokens
// of the whole text; *verdict is the parse's result.
std::vector<ScannedToken> scanPass(const std::string &text, bool legacy, int *verdict) {
  beginScan(text.c_str());
  ScannerInstance scanner = createScanner();
  ScannerHandle = scanner;
  std::vector<ScannedToken> tokens;
  *verdict = 1;
  if (scanner != nullptr) {
    if (legacy) {
      *verdict = parseLegacy(scanner);
    } else {
      silenceScanner(scanner);
      CmdObject trial;
      CmdObject *given = ParseCmdObject;
      ParseCmdObject = &trial;
      *verdict = parseCurrentGrammar(scanner);
      ParseCmdObject = given;
    }
    // The current pass starts from what the legacy parse left, not from the drained rest.
    ScanState afterParse;
    scanToEnd(scanner);
    tokens = deliveredTokens(scanner);
    destroyScanner(scanner);
    afterParse.restore();
  }
  ScannerHandle = nullptr;
  deleteTokenList(ScanTokenList);
  ScanTokenList = nullptr;
  return tokens;
}

// Where the value of a token begins and ends in the text: from its first non-blank to the
// next blank of the text that is not inserted (the normaliser splits "a/b" as "a/ b"), or
// to the closing quote of a quoted value.
std::pair<size_t, size_t> valueSpan(const std::string &text, const ScannedToken &token,
                                    const std::vector<bool> &inserted) {
  size_t start = token.start;
  size_t tokenEnd = std::min(token.end, text.size());
  while (start < tokenEnd && isBlank(text[start])) ++start;
  while (tokenEnd > start && isBlank(text[tokenEnd - 1])) --tokenEnd;
  size_t end = start;
  if (start < text.size() && text[start] == '"') {
    size_t close = text.find('"', start + 1);
    if (close != std::string::npos) end = close + 1;
  }
  while (end < text.size() && (!isBlank(text[end]) || (end < inserted.size() && inserted[end])))
    ++end;
  return {start, std::max(end, tokenEnd)};
}

std::vector<std::pair<size_t, size_t>> secretSpansOf(const std::string &text,
                                                     const std::vector<ScannedToken> &tokens,
                                                     const std::vector<bool> &inserted) {
  std::vector<std::pair<size_t, size_t>> spans;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!isSecretWordToken(tokens[i].code)) continue;
    size_t j = i + 1;
    bool separated = false;
    while (j < tokens.size() && isSeparatorToken(tokens[j].code)) {
      separated = true;
      ++j;
    }
    if (j >= tokens.size()) break;
    // securitykey keyid=...: the second word names the value.
    if (!separated && isSecretWordToken(tokens[j].code)) continue;
    if (!separated && !isValueToken(tokens[j].code)) continue;
    std::pair<size_t, size_t> span = valueSpan(text, tokens[j], inserted);
    if (span.second > span.first) spans.push_back(span);
    i = j;
  }
  return spans;
}

// The command runs as the legacy grammar's when that grammar accepts it, else as the
// current one's; a text that starts as a legacy command but is refused may be meant either
// way, so both readings count then.
// *parsed tells whether either grammar accepts the text.
std::vector<std::pair<size_t, size_t>> secretValueSpansWith(const std::string &command,
                                                            const std::vector<bool> &inserted,
                                                            bool *parsed) {
  const ScanState before;
  int verdict = 1;
  std::vector<ScannedToken> legacy = scanPass(command, true, &verdict);
  std::vector<std::pair<size_t, size_t>> spans;
  if (verdict != kLegacyNotACommand) spans = secretSpansOf(command, legacy, inserted);
  *parsed = verdict == 0;
  if (verdict != 0) {
    NewSyntaxMode = 1;
    std::vector<ScannedToken> current = scanPass(command, false, &verdict);
    for (const auto &span : secretSpansOf(command, current, inserted)) spans.push_back(span);
    *parsed = verdict == 0;
  }
  before.restore();
  std::sort(spans.begin(), spans.end());
  return spans;
}

// The values of a text no grammar accepts: what follows each "=" or ":" (after a word) up to
// the next blank that is not inserted (or, quoted, to its closing quote), and every quoted
// text.
std::vector<std::pair<size_t, size_t>> unparsedValueSpans(const std::string &text,
                                                          const std::vector<bool> &inserted) {
  std::vector<std::pair<size_t, size_t>> spans;
  size_t p = 0;
  while (p < text.size()) {
    if (text[p] == '"') {
      size_t close = text.find('"', p + 1);
      size_t end = close == std::string::npos ? text.size() : close + 1;
      spans.emplace_back(p, end);
      p = end;
      continue;
    }
    // A colon separates a value only after a word: in 252:0 it joins an address.
    const bool separates =
        text[p] == '=' ||
        (text[p] == ':' && (p == 0 || std::isalpha(static_cast<unsigned char>(text[p - 1])) ||
                            isBlank(text[p - 1])));
    if (!separates) {
      ++p;
      continue;
    }
    size_t start = p + 1;
    while (start < text.size() && isBlank(text[start])) ++start;
    if (start < text.size() && text[start] == '"') {
      p = start;  // the quoted text is hidden by the rule above
      continue;
    }
    size_t end = start;
    while (end < text.size() && (!isBlank(text[end]) || (end < inserted.size() && inserted[end])))
      ++end;
    if (end > start) spans.emplace_back(start, end);
    p = end;
  }
  return spans;
}

}  // namespace

bool isSecretOptionWord(const std::string &word) {
  std::string upper = upperCased(!word.empty() && word[0] == '-' ? word.substr(1) : word);
  for (const char *secret : kSecretWords)
    if (upper == secret) return true;
  return false;
}

bool mayHoldSecretOption(int argc, char **argv) {
  // Compared in place: a copy of the argument would itself be a freed secret.
  const auto holdsAt = [](const char *text, const char *word) {
    for (; *word != '\0'; ++text, ++word)
      if (std::toupper(static_cast<unsigned char>(*text)) != *word) return false;
    return true;
  };
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    for (const char *at = argv[i]; at != nullptr && *at != '\0'; ++at)
      for (const char *secret : kSecretWords)
        if (holdsAt(at, secret)) return true;
  }
  return false;
}

std::vector<std::string> maskSecretArguments(const std::vector<std::string> &arguments) {
  std::vector<size_t> parts = secretArgumentParts(arguments);
  std::vector<std::string> masked;
  masked.reserve(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    masked.push_back(parts[i] == std::string::npos
                         ? arguments[i]
                         : arguments[i].substr(0, parts[i]) + kMask);
  }
  return masked;
}

std::vector<std::pair<size_t, size_t>> secretValueSpans(const std::string &command) {
  bool parsed = false;
  return secretValueSpansWith(command, std::vector<bool>(), &parsed);
}

namespace {

// Wipes the texts of a scope on every way out of it.
struct WipedTexts {
  std::vector<std::string *> texts;
  ~WipedTexts() {
    for (std::string *text : texts) wipeSecret(*text);
  }
};

// The joined text of maskedCommandText, and which of its characters are secret.
std::vector<bool> secretCharactersOf(const std::vector<std::string> &arguments, uint8_t helpWordGiven,
                                     int32_t lastMaskedDigitPos, std::string &joined,
                                     std::string &command, std::vector<int32_t> &origins) {
  if (arguments.empty()) {
    joined = kInternalHelpCommand;
  } else {
    for (const std::string &argument : arguments) {
      joined += argument;
      joined += ' ';
    }
  }
  // Secret characters of the joined text, first those of whole arguments.
  std::vector<bool> secret(joined.size(), false);
  std::vector<size_t> parts = secretArgumentParts(arguments);
  size_t at = 0;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (parts[i] != std::string::npos) {
      std::fill(secret.begin() + static_cast<std::ptrdiff_t>(at + parts[i]),
                secret.begin() + static_cast<std::ptrdiff_t>(at + arguments[i].size()), true);
    }
    at += arguments[i].size() + 1;
  }

  // Then those the tokenized command gives to secret options.
  normalizeCommandText(joined.c_str(), command, helpWordGiven, lastMaskedDigitPos, &origins);
  std::vector<bool> inserted(command.size(), false);
  for (size_t p = 0; p < command.size(); ++p) inserted[p] = origins[p] < 0;
  bool parsed = false;
  std::vector<std::pair<size_t, size_t>> spans = secretValueSpansWith(command, inserted, &parsed);
  // A command that does not parse may hold a secret under a mistyped word
  // (securitykye=...): every value given by a separator and every quoted text is hidden.
  if (!parsed) {
    for (const std::pair<size_t, size_t> &span : unparsedValueSpans(command, inserted))
      spans.push_back(span);
  }
  for (const std::pair<size_t, size_t> &span : spans) {
    for (size_t p = span.first; p < span.second && p < command.size(); ++p)
      if (origins[p] >= 0) secret[static_cast<size_t>(origins[p])] = true;
  }
  return secret;
}

}  // namespace

std::string maskedCommandText(const std::vector<std::string> &arguments, uint8_t helpWordGiven,
                              int32_t lastMaskedDigitPos) {
  std::string joined, command;
  WipedTexts wiped{{&joined, &command}};
  std::vector<int32_t> origins;
  const std::vector<bool> secret =
      secretCharactersOf(arguments, helpWordGiven, lastMaskedDigitPos, joined, command, origins);

  // Each run of secret characters becomes one mask; an inserted blank goes with the one
  // before it.
  std::string logged;
  bool inSecret = false;
  for (size_t p = 0; p < command.size(); ++p) {
    const bool hidden = origins[p] >= 0 ? secret[static_cast<size_t>(origins[p])] : inSecret;
    if (hidden && !inSecret) logged += kMask;
    if (!hidden) logged += command[p];
    inSecret = hidden;
  }
  return logged;
}

void hideSecretArguments(int argc, char **argv, uint8_t helpWordGiven, int32_t lastMaskedDigitPos) {
  if (argc <= 1 || argv == nullptr) return;
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(argc - 1));
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  std::string joined, command;
  std::vector<int32_t> origins;
  WipedTexts wiped{{&joined, &command}};
  for (std::string &argument : arguments) wiped.texts.push_back(&argument);
  const std::vector<bool> secret =
      secretCharactersOf(arguments, helpWordGiven, lastMaskedDigitPos, joined, command, origins);
  // The joined text is the arguments, each followed by one blank.
  size_t at = 0;
  for (int i = 1; i < argc; ++i) {
    const size_t length = arguments[static_cast<size_t>(i - 1)].size();
    for (size_t c = 0; c < length; ++c) {
      if (secret[at + c]) argv[i][c] = '*';
    }
    at += length + 1;
  }
}
