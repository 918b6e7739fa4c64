/*
 * Turns a version command's tokens into query objects, one for each adapter named, or a single one
 * carrying kNoControllerId when none is. Parsing comes first because the results are built from
 * state it leaves behind: the payload text set by the token handler and the adapter list.
 */
#include "cli/app_version_parser.h"

#include <new>

#include "cli/token.h"
#include "cli/token_ids.h"

AppVersionParser::AppVersionParser(uint16_t tokenId) : Parser(tokenId) {
  pattern = new (std::nothrow) ArrayList<Token *>(4);
  TokenValue *text = pattern != nullptr ? new (std::nothrow) TokenValueStr("v") : nullptr;
  Token *version = text != nullptr ? new (std::nothrow) Token(TOKEN_APPVERSION, text) : nullptr;
  if (version != nullptr) {
    pattern->add(version);
  } else {
    // Reached with a non-null text only when the Token allocation failed, so no token holds the
    // value yet.
    delete text;
  }
  ParserHandler handler = makeFunctor(*this, &AppVersionParser::handleVersion);
  for (uint16_t id : {TOKEN_APPVERSION, TOKEN_HELP, TOKEN_HELP_SHT, TOKEN_Q_MARK})
    registerHandler(id, handler);
}

Parser *AppVersionParser::create(uint16_t tokenId) {
  return new (std::nothrow) AppVersionParser(tokenId);
}

// TOKEN_LEGACY is listed here but has no registered handler: handleVersion consumes it as a
// follower.
ArrayList<unsigned short> *AppVersionParser::getTokenIdList() {
  ArrayList<unsigned short> *ids = new (std::nothrow) ArrayList<unsigned short>(4);
  if (ids == nullptr) return nullptr;
  for (uint16_t id : {TOKEN_APPVERSION, TOKEN_HELP, TOKEN_HELP_SHT, TOKEN_Q_MARK, TOKEN_LEGACY})
    ids->add(id);
  return ids;
}

// Needs at least one token after its own, otherwise answers -1. Legacy tokens are skipped until an
// adapter or a text ends the scan: for version, legacy, text at positions 0, 1, 2 all three are
// consumed and the third becomes the payload.
int32_t AppVersionParser::handleVersion(ArrayList<Token *> *tokens, uint16_t position) {
  Token *token = tokens->get(position);
  if (token == nullptr) return -1;
  uint16_t type = token->getType();
  if (type != TOKEN_APPVERSION && type != TOKEN_HELP && type != TOKEN_HELP_SHT &&
      type != TOKEN_Q_MARK)
    return -1;
  token->setConsumed(1);
  // Held in 32 bits, so position 65535 gives 65536 instead of wrapping to 0.
  uint32_t next = position + 1u;
  if (next >= tokens->getCount()) return -1;
  for (; next < tokens->getCount(); ++next) {
    Token *following = tokens->get(static_cast<uint16_t>(next));
    if (following == nullptr) return -1;
    switch (following->getType()) {
      case TOKEN_ADAPTER:
        following->setConsumed(0);  // the adapter handler takes it
        return 0;
      case TOKEN_LEGACY:
        following->setConsumed(1);
        break;
      case TOKEN_ALPHANUM_CONSTANT:
        payload = following->getValue() != nullptr ? following->getValue()->toString() : "";
        following->setConsumed(1);
        return 0;
      default:
        return -1;
    }
  }
  return 0;
}

ArrayList<ParsedObject *> *AppVersionParser::parse(ArrayList<Token *> *tokens) {
  validate(tokens);
  parseTokens(tokens);
  const ArrayList<unsigned char> &named = getAdapters();
  uint16_t count = named.getCount();
  ArrayList<ParsedObject *> *parsed = new (std::nothrow) ArrayList<ParsedObject *>(count > 0 ? count : 1);
  if (parsed == nullptr) return nullptr;
  if (count == 0) {
    ParsedObject *query = new (std::nothrow) AppVersionParsedObject(TOKEN_APPVERSION, payload, kNoControllerId);
    if (query == nullptr) {
      delete parsed;
      return nullptr;
    }
    parsed->add(query);
    return parsed;
  }
  for (uint16_t i = 0; i < count; ++i) {
    ParsedObject *query = new (std::nothrow) AppVersionParsedObject(TOKEN_APPVERSION, payload, named.get(i));
    if (query == nullptr) {
      // All or nothing: if the third of four allocations fails, the two objects already built are
      // freed before the list.
      for (uint16_t j = 0; j < parsed->getCount(); ++j) delete parsed->get(j);
      delete parsed;
      return nullptr;
    }
    parsed->add(query);
  }
  return parsed;
}
