/*
 * Maps token ids to functions that create parsers, and supplies the base parser's walk over a
 * token list. registerParsers has to run before create can return a parser. A parser hands each
 * unconsumed token to the handler registered for its type; handlers mark what they used as
 * consumed, so the walk passes over tokens that an earlier handler took. Adapter numbers met on
 * the way are collected in the parser.
 */
#include "cli/parser_factory.h"

#include "cli/app_version_parser.h"
#include "cli/token.h"
#include "cli/token_ids.h"
#include "core/ct_message.h"

namespace {

// Adapter numbers besides 0 to 250.
const unsigned char kAllAdapters = 252;
const int32_t kHighestAdapter = 250;

// Nonzero until registerParsers has run.
uint8_t ParserRegistrationPending = 1;

}  // namespace

ParserFactory *ParserFactory::getInstance() {
  static ParserFactory factory;
  return &factory;
}

// An id past the table is reported and dropped. Registering an id again replaces its creator.
void ParserFactory::registerCreator(uint16_t tokenId, const ParserCreator &creator) {
  if (tokenId >= kSlotCount) {
    printCtMessage(0x20004, static_cast<int32_t>(tokenId), static_cast<int32_t>(kSlotCount));
    return;
  }
  creators_[tokenId] = creator;
}

Parser *ParserFactory::create(uint16_t tokenId) {
  // A default-constructed creator marks an empty slot, so an unregistered id yields null.
  if (tokenId >= kSlotCount || creators_[tokenId] == ParserCreator()) return nullptr;
  return creators_[tokenId](tokenId);
}

// Empties the slots but leaves the pending flag alone; resetParserRegistration must be called as
// well before registerParsers will fill them again.
void ParserFactory::reset() {
  for (ParserCreator &creator : creators_) creator = ParserCreator();
}

void registerParsers() {
  if (ParserRegistrationPending == 0) return;
  ParserRegistrationPending = 0;
  // The object is needed only for what its construction does; nothing reads it afterwards.
  ParserFactoryRegistration<AppVersionParser> registration;
}

void resetParserRegistration() { ParserRegistrationPending = 1; }

Parser::Parser(uint16_t tokenId)
    : pattern(nullptr), handlerCount(0), adapters(4), tokenId(tokenId) {
  defaultHandler = makeFunctor(*this, &Parser::handleUnexpected);
  // These three entries take up part of the kMaxHandlers slots, leaving the rest to derived
  // parsers.
  registerHandler(tokenId, makeFunctor(*this, &Parser::handleOwnToken));
  registerHandler(TOKEN_ADAPTER, makeFunctor(*this, &Parser::handleAdapter));
  registerHandler(TOKEN_ALL_ADAPTER, makeFunctor(*this, &Parser::handleAllAdapters));
}

// The parser owns both the pattern list and the tokens in it.
Parser::~Parser() {
  if (pattern == nullptr) return;
  for (uint16_t i = 0; i < pattern->getCount(); ++i) delete pattern->get(i);
  delete pattern;
}

void Parser::registerHandler(uint16_t id, const ParserHandler &handler) {
  // Once the table is full, further handlers are ignored without a message.
  if (handlerCount >= kMaxHandlers) return;
  handlers[handlerCount].tokenId = id;
  handlers[handlerCount].handler = handler;
  ++handlerCount;
}

ParserHandler Parser::findHandler(uint16_t id) const {
  // Searches from the newest entry back, so a handler registered later overrides an earlier one
  // for the same token, including those set by the base constructor.
  for (uint8_t i = handlerCount; i > 0; --i)
    if (handlers[i - 1].tokenId == id) return handlers[i - 1].handler;
  return defaultHandler;
}

// Positions are 16-bit, as wide as the list's own count, so a long adapter list never
// wraps onto an earlier token.
int32_t Parser::parseTokens(ArrayList<Token *> *tokens) {
  if (tokens == nullptr) return 0;
  for (ArrayListIterator<Token *> at(tokens); !at.isDone(); at.next()) {
    Token *token = at.current();
    // Consumed tokens are skipped, which keeps adapter numbers already taken by handleAdapter from
    // being reported as unexpected.
    if (token == nullptr || token->isConsumed()) continue;
    int32_t status = findHandler(token->getType())(tokens, at.getIndex());
    // The first nonzero status ends the walk, leaving later tokens untouched.
    if (status != 0) return status;
  }
  return 0;
}

bool Parser::validate(ArrayList<Token *> *) { return true; }

int32_t Parser::handleOwnToken(ArrayList<Token *> *tokens, uint16_t position) {
  Token *token = tokens->get(position);
  if (token == nullptr || token->getType() != tokenId) return -1;
  token->setConsumed(1);
  return 0;
}

int32_t Parser::handleAdapter(ArrayList<Token *> *tokens, uint16_t position) {
  Token *token = tokens->get(position);
  if (token == nullptr || token->getType() != TOKEN_ADAPTER) return -1;
  token->setConsumed(1);
  // Takes the run of numbers after the adapter word: "0 1 1" consumes three tokens and records
  // adapters 0 and 1. The index is 32-bit, so adding 1 to position 65535 does not wrap to 0.
  for (uint32_t next = position + 1u; next < tokens->getCount(); ++next) {
    Token *number = tokens->get(static_cast<uint16_t>(next));
    TokenValueInt *value =
        number != nullptr && number->getType() == TOKEN_NUMBER
            ? dynamic_cast<TokenValueInt *>(number->getValue())
            : nullptr;
    // The first token that is not a number ends the run. Having no number at all is not an error
    // here.
    if (value == nullptr) break;
    // The number as typed: 300 is no adapter, not adapter 44.
    int32_t adapter = value->getValue();
    // Adapters accepted before a bad number stay recorded: "0 300" keeps 0 and returns -1.
    if (adapter < 0 || adapter > kHighestAdapter) {
      printCtMessage(CT_MSG_TEXT, "Invalid Adapter number.\n");
      return -1;
    }
    bool known = false;
    for (uint16_t i = 0; i < adapters.getCount(); ++i)
      if (adapters.get(i) == adapter) known = true;
    // The range test above makes this narrowing lossless.
    if (!known) adapters.add(static_cast<unsigned char>(adapter));
    number->setConsumed(1);
  }
  return 0;
}

int32_t Parser::handleAllAdapters(ArrayList<Token *> *tokens, uint16_t position) {
  Token *token = tokens->get(position);
  if (token == nullptr || token->getType() != TOKEN_ALL_ADAPTER) return -1;
  // Adds the single marker 252 rather than each adapter number.
  adapters.add(kAllAdapters);
  token->setConsumed(1);
  return 0;
}

// Reports the token but returns 0 and leaves it unconsumed, so the walk goes on and later
// unexpected tokens get their own messages.
int32_t Parser::handleUnexpected(ArrayList<Token *> *tokens, uint16_t position) {
  Token *token = tokens->get(position);
  if (token == nullptr) return 0;
  TokenValueInt *number = token->getType() == TOKEN_NUMBER
                              ? dynamic_cast<TokenValueInt *>(token->getValue())
                              : nullptr;
  if (number != nullptr) {
    printCtMessage(0x20002, number->getValue());
  } else {
    std::string text = token->getValue() != nullptr ? token->getValue()->toString() : "";
    printCtMessage(0x20003, text.c_str());
  }
  return 0;
}
