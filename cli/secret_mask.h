// Hides the secrets of a command line (drive-security keys, pass phrases, key ids) before the
// line is logged: the value of each such option becomes ***, the option word stays.
#ifndef KORB_CLI_SECRET_MASK_H
#define KORB_CLI_SECRET_MASK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The option words whose values are secret (compared without regard to case, with or without
// one leading dash).
bool isSecretOptionWord(const std::string &word);

// Whether an argument may hold a secret option word (any of them, in any case, anywhere in
// it): a cheap look before the line is copied, erring towards yes.
bool mayHoldSecretOption(int argc, char **argv);

// The arguments with every secret value replaced: securitykey=abc and -SecurityKey abc become
// securitykey=*** and -SecurityKey ***; a separator standing alone (securitykey = abc) or
// leading the value (securitykey =abc) is kept.
std::vector<std::string> maskSecretArguments(const std::vector<std::string> &arguments);

// The places [first, second) in a command text, as the program tokenizes it, that hold the
// value of a secret option. The text is scanned as the tokenizer scans it: by the legacy
// grammar's pass, and when that grammar refuses the text, by the current one's, whichever
// way the words were split or quoted on the command line. A value runs from its token to
// the next blank of the text; a quoted one to its closing quote.
std::vector<std::pair<size_t, size_t>> secretValueSpans(const std::string &command);

// The text the log shows for a command line: the arguments joined (each followed by one
// blank) and normalised as the command is, every secret value replaced by ***. A value is
// secret when the tokenized command gives it to a secret option (secretValueSpans), and also
// when one argument holds it with its option word (maskSecretArguments).
std::string maskedCommandText(const std::vector<std::string> &arguments, uint8_t helpWordGiven,
                              int32_t lastMaskedDigitPos);

// Overwrites in place, with '*', every character of argv[1] on that maskedCommandText would
// hide, so that the process's command line (what other users' ps shows) no longer holds the
// secrets; the option words and the lengths stay.
void hideSecretArguments(int argc, char **argv, uint8_t helpWordGiven, int32_t lastMaskedDigitPos);

#endif  // KORB_CLI_SECRET_MASK_H
