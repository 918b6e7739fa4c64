// The command line: the normaliser, both grammars as the tokenizer runs them (the legacy one,
// then the current one over a second scan), the current grammar over a text the legacy one
// accepted, and the log's mask of secret values. Arguments are separated by zero bytes, as
// no argument can hold one.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cmd_tool_manager.h"
#include "cli/parsed_command.h"
#include "cli/parser_context.h"
#include "cli/secret_mask.h"
#include "cli/token_ids.h"
#include "cli/tokenizer.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/command_state.h"

namespace {

// Whether a word that can name a secret option appears at all.
bool mayNameASecret(const std::string &text) {
  std::string upper;
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("KEY") != std::string::npos || upper.find("PHRASE") != std::string::npos;
}

size_t occurrences(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The options the current grammar fills with a secret value (TOKEN_KEY: the security key of
// a foreign import).
const uint32_t kSecretOptions[] = {TOKEN_SECURITYKEY, TOKEN_OLDSECURITYKEY, TOKEN_PASSPHRASE,
                                   TOKEN_OLDPASSPHRASE, TOKEN_KEYID, TOKEN_KEY};

// Every secret value the parsed command holds is masked in the log: it shows there fewer
// times than in the command (the same text may stand elsewhere as well).
void expectSecretsMasked(const CmdObject &cmd, const std::string &command,
                         const std::string &logged) {
  const KeyValueList options(cmd);
  for (uint32_t key : kSecretOptions) {
    for (int32_t n = 0; n < options.countKey(key); ++n) {
      const KeyValue *option = options.findKey(key, static_cast<uint32_t>(n));
      const std::string value = option != nullptr ? option->getValue() : std::string();
      if (value.empty() || value.find('*') != std::string::npos) continue;
      const size_t shown = occurrences(command, value);
      if (shown == 0) continue;  // the grammar reworded it
      fuzz_support::expect(occurrences(logged, value) < shown, "a secret value is masked");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::quietStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  test_support::resetCommandState();
  std::string joined;
  for (const std::string &argument : arguments) joined += argument + " ";
  std::string command;
  CmdToolManager::getInstance()->normalizeCommand(joined.c_str(), command);

  // Nothing to hide: the log shows the command as it is tokenized. A text with a separator
  // or a quote may not parse, and then its values are hidden whatever their words.
  const std::string logged = maskedCommandText(arguments, 0, -1);
  if (!mayNameASecret(joined) && joined.find_first_of("=:\"") == std::string::npos) {
    fuzz_support::expect(logged == command, "a command without secrets is logged unchanged");
  }

  {
    CmdObject cmd;
    Tokenizer tokenizer;
    tokenizer.tokenize(command, &cmd);
    expectSecretsMasked(cmd, command, logged);
  }
  // A second command of the process: the current keyword table from the start.
  NewSyntaxMode = 1;
  {
    CmdObject cmd;
    Tokenizer tokenizer;
    tokenizer.tokenize(command, &cmd);
  }
  test_support::resetCommandState();
  return 0;
}
