// The legacy version query, V with an optional adapter list: its parser and parsed object.
// The command manager hands the legacy token list to the parser; command dispatch runs the
// version processor (dispatch/app_version_cp.h) once per parsed object.
#ifndef KORB_CLI_APP_VERSION_PARSER_H
#define KORB_CLI_APP_VERSION_PARSER_H

#include <cstdint>
#include <string>

#include "cli/parsed_command.h"
#include "cli/parser_factory.h"

class AppVersionParsedObject : public ParsedObject {
 public:
  AppVersionParsedObject(uint16_t tokenId, const std::string &payload, uint8_t ctrlId)
      : ParsedObject(tokenId, ctrlId), payload(payload) {}
  ~AppVersionParsedObject() override {}
  // The version query makes no default objects: always null.
  ParsedObject *create() const override { return nullptr; }
  std::string getPayload() const { return payload; }

 private:
  std::string payload;
};

class AppVersionParser : public Parser {
 public:
  explicit AppVersionParser(uint16_t tokenId);
  ~AppVersionParser() override {}

  static Parser *create(uint16_t tokenId);
  // V, HELP, H, ? and LEGACY; the caller deletes the list.
  static ArrayList<unsigned short> *getTokenIdList();

  // One object per adapter named (252 for all adapters), or one without a controller (255)
  // when none is; null only when memory runs out. The handlers' messages are the only report
  // of tokens they refuse.
  ArrayList<ParsedObject *> *parse(ArrayList<Token *> *tokens) override;

  const std::string &getPayload() const { return payload; }

 private:
  int32_t handleVersion(ArrayList<Token *> *tokens, uint16_t position);

  std::string payload;
};

#endif  // KORB_CLI_APP_VERSION_PARSER_H
