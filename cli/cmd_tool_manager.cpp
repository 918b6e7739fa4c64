/*
 * Spaces out the raw command text for the tokenizer, applies the legacy print and log options to
 * the shared CtPrint service, and prints the status block. The text step reads HelpWordGiven and
 * keeps its digit state in LastMaskedDigitPos, both process-wide, and AllControllers decides
 * whether a block may name its controller. The option scan can switch output bits off, so file
 * output has to be enabled before it runs.
 */
#include "cli/cmd_tool_manager.h"

#include <cctype>
#include <cstring>

#include "cli/token.h"
#include "cli/token_ids.h"
#include "core/command_flags.h"
#include "core/ct_print.h"
#include "core/json.h"
#include "core/json_writer.h"
#include "core/run_status.h"

const char kDeprecatedCommandText[] = "Deprecated command. Please use the new syntax.";

namespace {

// The page length of the page option given without a number.
const uint8_t kDefaultPageLength = 24;

bool isObjectLetter(char c) {
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'C': case 'D': case 'E': case 'F': case 'P': case 'S': case 'V':
      return true;
    default:
      return false;
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void printStatusBlock(uint32_t status, const std::string &description, bool withController,
                      int32_t controller) {
  json::Object block;
  putStatusBlockHead(block);
  if (withController) block["Controller"] = json::Long(controller);
  block["Status"] = json::String(status != 0 ? "Failure" : "Success");
  block["Description"] = json::String(description.empty() ? std::string("None") : description);
  json::Object document;
  document[json::kCommandStatus] = block;
  printDocument(document);
}

// The token at the position, or null past the end.
Token *tokenAt(ArrayList<Token *> *tokens, uint32_t position) {
  return position < tokens->getCount() ? tokens->get(static_cast<uint16_t>(position)) : nullptr;
}

bool hasType(const Token *token, uint16_t type) {
  return token != nullptr && token->getType() == type;
}

// A value that is missing or not an integer gives 0, since dynamic_cast answers null for both; the
// token itself must not be null.
int32_t numberOf(const Token *token) {
  const TokenValueInt *value = dynamic_cast<const TokenValueInt *>(token->getValue());
  return value != nullptr ? value->getValue() : 0;
}

}  // namespace

// One pass, steered by three flags. Without a help word "/c0/v1 show" becomes "/ c 0/ v 1 show";
// with one, "/c12/v1 h" becomes "/ cx/ vx h". The first blank ends the object path, after which
// letters and digits pass unchanged.
void normalizeCommandText(const char *text, std::string &out, uint8_t helpWordGiven,
                          int32_t &lastMaskedDigitPos, std::vector<int32_t> *origins) {
  out.clear();
  if (origins != nullptr) origins->clear();
  if (text == nullptr) return;
  size_t length = std::strlen(text);
  // Each character written, with the position of the input character it comes from (-1 for
  // a blank the rules insert).
  auto put = [&out, origins](char c, int32_t origin) {
    out += c;
    if (origins != nullptr) origins->push_back(origin);
  };
  if (std::strstr(text, " -f ") != nullptr) {
    for (size_t i = 0; i < length; ++i) put(text[i], static_cast<int32_t>(i));
    return;
  }
  out.reserve(length * 2);
  bool blankSeen = false, slashSeen = false, equalsSeen = false;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    const int32_t at = static_cast<int32_t>(i);
    if (c == ' ') {
      put(c, at);
      blankSeen = true;
    } else if (c == '/' || c == '\\') {
      put(c, at);
      // After an equals sign slashes get no blank, so a path such as file=/tmp/a.rom stays in one
      // piece.
      if (!equalsSeen) put(' ', -1);
      slashSeen = true;
    } else if (isObjectLetter(c) && slashSeen && !blankSeen) {
      put(c, at);
      // At the last character text[i + 1] is the terminator, which is no digit, so the read stays
      // inside the string.
      if (isDigit(text[i + 1]) && helpWordGiven == 0) put(' ', -1);
    } else {
      if (c == '=') equalsSeen = true;
      if (isDigit(c) && helpWordGiven == 1 && slashSeen && !blankSeen) {
        // A run of digits becomes one x, as in the help grammar's object tags.
        if (at != lastMaskedDigitPos + 1) put('x', at);
        // Moved on for swallowed digits too: with 12 at positions 2 and 3, the second digit sits
        // at the stored position + 1 and writes nothing. The caller keeps the value between calls,
        // so repeating a result needs the same starting value.
        lastMaskedDigitPos = at;
      } else {
        put(c, at);
      }
    }
  }
}

CmdToolManager *CmdToolManager::getInstance() {
  static CmdToolManager manager;
  return &manager;
}

int CmdToolManager::normalizeCommand(const char *text, std::string &out) {
  normalizeCommandText(text, out, HelpWordGiven, LastMaskedDigitPos);
  return 0;
}

// Scans by index and steps past the values it takes, so a value is not read again as an option. A
// value of the wrong kind is consumed and sets the result to -1, but the scan goes on and later
// options still apply.
int CmdToolManager::applyGlobalOptions(ArrayList<Token *> *tokens) {
  if (tokens == nullptr) return 0;
  int result = 0;
  CtPrint *print = CtPrint::getInstance();
  for (uint32_t at = 0; at < tokens->getCount(); ++at) {
    Token *token = tokenAt(tokens, at);
    if (token == nullptr) continue;
    uint16_t type = token->getType();
    switch (type) {
      case TOKEN_PAGE:
      case TOKEN_PAGEBRK: {
        token->setConsumed(1);
        Token *value = tokenAt(tokens, at + 1);
        if (value == nullptr) {
          print->setPageLength(kDefaultPageLength);
          break;
        }
        value->setConsumed(1);
        ++at;
        if (hasType(value, TOKEN_EQUAL)) {
          value = tokenAt(tokens, at + 1);
          if (value != nullptr) {
            value->setConsumed(1);
            ++at;
          }
        }
        // A page option at the very end got the default of 24 above; one that ends in = has a null
        // value here and counts as an error.
        if (!hasType(value, TOKEN_NUMBER)) {
          result = -1;
          break;
        }
        print->setPageLength(static_cast<uint8_t>(numberOf(value)));
        break;
      }
      case TOKEN_SILENT:
        token->setConsumed(1);
        disableConsoleOutput();
        break;
      case TOKEN_SET_LOG_LEVEL: {
        token->setConsumed(1);
        Token *value = tokenAt(tokens, at + 1);
        if (value == nullptr) break;
        value->setConsumed(1);
        ++at;
        if (!hasType(value, TOKEN_NUMBER)) result = -1;
        break;
      }
      case TOKEN_SET_LOG_FILE_NAME:
      case TOKEN_APP_LOG_FILE_NAME: {
        token->setConsumed(1);
        Token *value = tokenAt(tokens, at + 1);
        if (value == nullptr) {
          disableConsoleOutput();
          break;
        }
        value->setConsumed(1);
        ++at;
        if (!hasType(value, TOKEN_ALPHANUM_CONSTANT) || value->getValue() == nullptr) {
          result = -1;
          break;
        }
        print->setFileName(value->getValue()->toString());
        disableConsoleOutput();
        break;
      }
      // For a legacy command processCommand enables file output before this scan, so the clearing
      // here is what remains.
      case TOKEN_NOLOG:
        token->setConsumed(1);
        disableFileOutput();
        break;
      case TOKEN_NEWLOGFILE:
        token->setConsumed(1);
        break;
      default:
        break;
    }
  }
  return result;
}

int CmdToolManager::printStatus(uint32_t status, std::string description, uint8_t controllerId) {
  printStatusBlock(status, description, AllControllers == 0 && controllerId != 255, controllerId);
  return 0;
}

// The number is a full int32_t with no special case for 255, so a typed 255 is shown, where
// printStatus would leave it out.
int CmdToolManager::printControllerStatus(uint32_t status, const std::string &description,
                                          int32_t number) {
  printStatusBlock(status, description, AllControllers == 0, number);
  return 0;
}

void CmdToolManager::disableFileOutput() {
  CtPrint *print = CtPrint::getInstance();
  print->setMode(static_cast<uint8_t>(print->getMode() & ~CTPRINT_FILE));
}

void CmdToolManager::disableConsoleOutput() {
  CtPrint *print = CtPrint::getInstance();
  print->setMode(static_cast<uint8_t>(print->getMode() & ~CTPRINT_CONSOLE));
}

void CmdToolManager::enableFileOutput() {
  CtPrint *print = CtPrint::getInstance();
  print->setMode(static_cast<uint8_t>(print->getMode() | CTPRINT_FILE));
}
