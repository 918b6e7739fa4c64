/*
 * Prepares the command line and maps the final status to an exit status. rewriteHelpOptions must
 * run before joinArguments, whose help test knows the bare words only: -h or -? has to be h by
 * then. The log text is built separately from the command text, with secrets masked.
 */
#include "cli/ct_main.h"

#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "cli/cmd_tool_manager.h"
#include "cli/secret_mask.h"
#include "cli/tokenizer.h"
#include "core/command_flags.h"
#include "core/secret_wipe.h"
#include "core/status.h"

namespace {

bool equalsIgnoringCase(const char *a, const char *b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

}  // namespace

void rewriteHelpOptions(int argc, char **argv) {
  for (int i = 0; i < argc; ++i) {
    char *argument = argv[i];
    if (argument == nullptr) continue;
    if (equalsIgnoringCase(argument, "-HELP") || equalsIgnoringCase(argument, "-h") ||
        equalsIgnoringCase(argument, "-?")) {
      // Zeroed whole first, so nothing of the old word follows the h; the shortest match has two
      // characters, which leaves room for a terminator.
      std::memset(argument, 0, std::strlen(argument));
      argument[0] = 'h';
    }
  }
}

bool joinArguments(int argc, char **argv, std::string &joined, bool &helpWord) {
  helpWord = false;
  joined.clear();
  // The extra 1 keeps the buffer non-empty without arguments; /c0 and show give 1 + 4 + 5 = 10
  // bytes, of which fill counts 9.
  size_t size = 1;
  for (int i = 1; i < argc; ++i) size += std::strlen(argv[i]) + 1;
  char *buffer = new (std::nothrow) char[size]();
  if (buffer == nullptr) return false;
  bool helpNoted = false, legacyNoted = false;
  size_t fill = 0;
  for (int i = 1; i < argc; ++i) {
    size_t length = std::strlen(argv[i]);
    std::memcpy(buffer + fill, argv[i], length);
    buffer[fill + length] = ' ';
    fill += length + 1;
    if (i == 1) continue;  // the first argument is never tested
    if (equalsIgnoringCase(argv[i], "HELP") || equalsIgnoringCase(argv[i], "H") ||
        equalsIgnoringCase(argv[i], "?"))
      helpNoted = true;
    if (equalsIgnoringCase(argv[i], "LEGACY")) legacyNoted = true;
  }
  joined.assign(buffer, fill);
  // Wiped before it is freed, because the arguments may carry secrets.
  wipeSecret(buffer, size);
  delete[] buffer;
  helpWord = helpNoted && !legacyNoted;
  return true;
}

std::string loggedCommandText(int argc, char **argv, int32_t lastMaskedDigitPos) {
  std::vector<std::string> arguments;
  if (argc > 1) arguments.assign(argv + 1, argv + argc);
  std::string logged = maskedCommandText(arguments, HelpWordGiven, lastMaskedDigitPos);
  for (std::string &argument : arguments) wipeSecret(argument);
  return logged;
}

int exitStatusOf(uint32_t status, bool newSyntaxCommand) {
  // A refused legacy command arrives as -1 with the flag false and exits 1 instead of going
  // through statusByte.
  if (!newSyntaxCommand && status == kStatusFailure) return 1;
  return statusByte(status);
}
