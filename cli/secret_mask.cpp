#include "cli/secret_mask.h"

#include <cctype>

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

// The position just after the separator of word=value or word:value, when the word is a
// secret option word; npos otherwise.
size_t secretValueStart(const std::string &argument) {
  for (size_t i = 0; i < argument.size(); ++i) {
    if (!isSeparator(argument[i])) continue;
    return isSecretOptionWord(argument.substr(0, i)) ? i + 1 : std::string::npos;
  }
  return std::string::npos;
}

}  // namespace

bool isSecretOptionWord(const std::string &word) {
  std::string upper = upperCased(!word.empty() && word[0] == '-' ? word.substr(1) : word);
  for (const char *secret : kSecretWords)
    if (upper == secret) return true;
  return false;
}

std::vector<std::string> maskSecretArguments(const std::vector<std::string> &arguments) {
  std::vector<std::string> masked;
  masked.reserve(arguments.size());
  bool valueFollows = false;  // the previous argument was a secret word waiting for its value
  for (const std::string &argument : arguments) {
    if (valueFollows) {
      if (argument.size() == 1 && isSeparator(argument[0])) {
        masked.push_back(argument);  // securitykey = abc: the value is the next argument
        continue;
      }
      valueFollows = false;
      size_t start = !argument.empty() && isSeparator(argument[0]) ? 1 : 0;
      masked.push_back(argument.substr(0, start) + kMask);
      continue;
    }
    if (isSecretOptionWord(argument)) {
      valueFollows = true;
      masked.push_back(argument);
      continue;
    }
    size_t start = secretValueStart(argument);
    if (start == std::string::npos) {
      masked.push_back(argument);
    } else if (start == argument.size()) {
      valueFollows = true;  // securitykey= abc
      masked.push_back(argument);
    } else {
      masked.push_back(argument.substr(0, start) + kMask);
    }
  }
  return masked;
}
