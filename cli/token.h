// Tokens of a scanned command line: a token id and a value, a number or a text.
#ifndef KORB_CLI_TOKEN_H
#define KORB_CLI_TOKEN_H

#include <cstdint>
#include <string>

class TokenValue {
 public:
  virtual ~TokenValue() {}
  virtual std::string toString() const = 0;
};

class TokenValueInt : public TokenValue {
 public:
  explicit TokenValueInt(int32_t v) : value(v) {}
  int32_t getValue() const { return value; }
  std::string toString() const override;

 private:
  int32_t value;
};

class TokenValueStr : public TokenValue {
 public:
  explicit TokenValueStr(const std::string &v) : value(v) {}
  // The text may be a security key or a pass phrase: it is wiped, not just freed.
  ~TokenValueStr() override;
  const std::string &getValue() const { return value; }
  std::string toString() const override { return value; }

 private:
  std::string value;
};

class Token {
 public:
  // Takes ownership of the value, which may be null.
  Token(uint16_t type, TokenValue *value) : type(type), value(value), consumed(0) {}
  virtual ~Token() { delete value; }
  Token(const Token &) = delete;
  Token &operator=(const Token &) = delete;

  uint16_t getType() const { return type; }
  TokenValue *getValue() const { return value; }
  // Set by the command manager on option tokens it has applied.
  uint8_t isConsumed() const { return consumed; }
  void setConsumed(uint8_t flag) { consumed = flag; }

 private:
  uint16_t type;
  TokenValue *value;
  uint8_t consumed;
};

#endif  // KORB_CLI_TOKEN_H
