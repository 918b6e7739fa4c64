// The second parsing layer of the legacy syntax: a factory of token-stream parsers keyed by
// the first token's id, and the parser base that hands each token of a legacy token list to
// the handler registered for its id. The version query is its only user.
#ifndef KORB_CLI_PARSER_FACTORY_H
#define KORB_CLI_PARSER_FACTORY_H

#include <cstdint>

#include "core/functor.h"
#include "core/list.h"

class ParsedObject;
class Parser;
class Token;

// A parser creator: the token id to a new parser, or null.
typedef CBFunctor1wRet<uint16_t, Parser *> ParserCreator;
// A token handler: the token list and the position of the token to handle; 0 handled, -1
// refused.
typedef CBFunctor2wRet<ArrayList<Token *> *, uint16_t, int32_t> ParserHandler;

class ParserFactory {
 public:
  // Slots for the token ids 0 to 254.
  static const uint16_t kSlotCount = 255;

  static ParserFactory *getInstance();

  // Stores the creator in the id's slot, replacing an earlier one; an id of 255 or more is
  // refused with coded message 0x20004 and nothing is stored.
  void registerCreator(uint16_t tokenId, const ParserCreator &creator);
  // A new parser for the id (the caller deletes it); null for an empty slot or an id out of
  // range.
  Parser *create(uint16_t tokenId);
  // Empties every slot (tests).
  void reset();

 private:
  ParserFactory() {}
  ParserCreator creators_[kSlotCount];
};

// Registers the parsers of class T with the factory: T::create under every id of
// T::getTokenIdList, whose list it then deletes.
template <class T>
class ParserFactoryRegistration {
 public:
  ParserFactoryRegistration() {
    ParserCreator creator = makeFunctor(static_cast<ParserCreator *>(nullptr), &T::create);
    ParserFactory *factory = ParserFactory::getInstance();
    if (factory == nullptr) return;
    ArrayList<unsigned short> *ids = T::getTokenIdList();
    for (uint16_t i = 0; ids != nullptr && i < ids->getCount(); ++i)
      factory->registerCreator(ids->get(i), creator);
    delete ids;
  }
  virtual ~ParserFactoryRegistration() {}
};

// Registers the legacy parsers once per process; later calls do nothing.
void registerParsers();
// Lets registerParsers run again (tests).
void resetParserRegistration();

class Parser {
 public:
  static const uint8_t kMaxHandlers = 40;

  explicit Parser(uint16_t tokenId);
  // Deletes the pattern's tokens and list.
  virtual ~Parser();
  Parser(const Parser &) = delete;
  Parser &operator=(const Parser &) = delete;

  // The parsed objects of the token list (the caller owns the list and its objects), or null.
  virtual ArrayList<ParsedObject *> *parse(ArrayList<Token *> *tokens) = 0;

  // Appends a handler; the most recent handler of an id serves it. Entries past
  // kMaxHandlers are not kept.
  void registerHandler(uint16_t tokenId, const ParserHandler &handler);
  ParserHandler findHandler(uint16_t tokenId) const;
  // Runs the handlers over the tokens not yet consumed, in list order: the first non-zero
  // status ends the walk and is the result; 0 after the last token.
  int32_t parseTokens(ArrayList<Token *> *tokens);
  // Always true: the list is not compared with the pattern.
  bool validate(ArrayList<Token *> *tokens);

  // The adapter numbers named so far: 0 to 250, or 252 for all adapters.
  const ArrayList<unsigned char> &getAdapters() const { return adapters; }
  uint16_t getParserTokenId() const { return tokenId; }

 protected:
  int32_t handleOwnToken(ArrayList<Token *> *tokens, uint16_t position);
  int32_t handleAdapter(ArrayList<Token *> *tokens, uint16_t position);
  int32_t handleAllAdapters(ArrayList<Token *> *tokens, uint16_t position);
  int32_t handleUnexpected(ArrayList<Token *> *tokens, uint16_t position);

  ArrayList<Token *> *pattern;

 private:
  struct HandlerEntry {
    uint16_t tokenId = 0;
    ParserHandler handler;
  };

  uint8_t handlerCount;
  HandlerEntry handlers[kMaxHandlers];
  ArrayList<unsigned char> adapters;
  uint16_t tokenId;
  ParserHandler defaultHandler;
};

#endif  // KORB_CLI_PARSER_FACTORY_H
