// Hides the secrets of a command line (drive-security keys, pass phrases, key ids) before the
// line is logged: the value of each such option becomes ***, the option word stays.
#ifndef KORB_CLI_SECRET_MASK_H
#define KORB_CLI_SECRET_MASK_H

#include <string>
#include <vector>

// The option words whose values are secret (compared without regard to case, with or without
// one leading dash).
bool isSecretOptionWord(const std::string &word);

// The arguments with every secret value replaced: securitykey=abc and -SecurityKey abc become
// securitykey=*** and -SecurityKey ***; a separator standing alone (securitykey = abc) or
// leading the value (securitykey =abc) is kept.
std::vector<std::string> maskSecretArguments(const std::vector<std::string> &arguments);

#endif  // KORB_CLI_SECRET_MASK_H
