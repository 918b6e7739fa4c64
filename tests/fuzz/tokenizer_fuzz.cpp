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

  // Nothing to hide: the log shows the command as it is tokenized.
  const std::string logged = maskedCommandText(arguments, 0, -1);
  if (!mayNameASecret(joined)) {
    fuzz_support::expect(logged == command, "a command without secrets is logged unchanged");
  }

  {
    CmdObject cmd;
    Tokenizer tokenizer;
    tokenizer.tokenize(command, &cmd);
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
