// Token lists as the scanner makes them, for the tests of the code that reads them.
#ifndef KORB_TESTS_CLI_TOKEN_LIST_SUPPORT_H
#define KORB_TESTS_CLI_TOKEN_LIST_SUPPORT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/token.h"
#include "cli/token_ids.h"
#include "core/list.h"

namespace token_test {

// One word: its token id and its text; a number's text is its value.
typedef std::pair<uint16_t, std::string> Word;

inline Word number(int n) { return {TOKEN_NUMBER, std::to_string(n)}; }

// Numbers get integer values, every other word its text; the list owns its tokens.
class TokenList {
 public:
  explicit TokenList(const std::vector<Word> &words) {
    for (const Word &word : words) {
      TokenValue *value = word.first == TOKEN_NUMBER
                              ? static_cast<TokenValue *>(new TokenValueInt(std::stoi(word.second)))
                              : new TokenValueStr(word.second);
      list.add(new Token(word.first, value));
    }
  }
  TokenList(std::initializer_list<Word> words) : TokenList(std::vector<Word>(words)) {}
  ~TokenList() {
    for (uint16_t i = 0; i < list.getCount(); ++i) delete list.get(i);
  }
  TokenList(const TokenList &) = delete;
  TokenList &operator=(const TokenList &) = delete;

  ArrayList<Token *> *get() { return &list; }
  // "1" for each consumed token, "0" for the others.
  std::string consumed() const {
    std::string marks;
    for (uint16_t i = 0; i < list.getCount(); ++i) marks += list.get(i)->isConsumed() ? '1' : '0';
    return marks;
  }

 private:
  ArrayList<Token *> list;
};

}  // namespace token_test

#endif  // KORB_TESTS_CLI_TOKEN_LIST_SUPPORT_H
