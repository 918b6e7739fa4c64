// The tokenizer: turns one normalised command text into its token list and has it parsed on
// the way, first by the legacy grammar, then by the current one; a text that neither accepts
// is replaced by the internal help command.
#ifndef KORB_CLI_TOKENIZER_H
#define KORB_CLI_TOKENIZER_H

#include <cstdint>
#include <string>

#include "core/list.h"

class CmdObject;
class Token;

// The internal help command: the keyword PLEH and a question mark, which the current grammar
// turns into a help command.
extern const char kInternalHelpCommand[];

class Tokenizer {
 public:
  Tokenizer() : helpRequested(0), tokens(nullptr) {}
  // Deletes the tokens (with their values) and the list.
  virtual ~Tokenizer();
  Tokenizer(const Tokenizer &) = delete;
  Tokenizer &operator=(const Tokenizer &) = delete;

  // The token list of the accepted text, or of the internal help command when neither grammar
  // accepts the text; owned by the tokenizer. Null only when the help command is refused too.
  // The current grammar fills cmd.
  ArrayList<Token *> *tokenize(const std::string &text, CmdObject *cmd);

  // 1 when the text was refused by both grammars and the help command was parsed instead.
  uint8_t isHelpRequested() const { return helpRequested; }

 private:
  uint8_t helpRequested;
  ArrayList<Token *> *tokens;
};

// One tokenizing pass: the legacy grammar, and when it refuses the text the current grammar
// over a second scan (NewSyntaxMode becomes 1 for good). The token list of the accepting
// pass, which the caller then owns, or null when both refuse.
ArrayList<Token *> *scanAndParse(const char *text, CmdObject *cmd);

// Deletes every token of the list (null entries are skipped), then the list.
void deleteTokenList(ArrayList<Token *> *tokens);

#endif  // KORB_CLI_TOKENIZER_H
