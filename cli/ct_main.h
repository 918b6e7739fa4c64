// The entry point: one command per process. It joins the arguments into one command text,
// lets the command manager normalise and run it, and turns the manager's status into the
// exit status; a shut-down object on its stack releases the controller registry on every
// path out.
#ifndef KORB_CLI_CT_MAIN_H
#define KORB_CLI_CT_MAIN_H

#include <cstdint>
#include <string>

class CtMain {
 public:
  // The exit status: 1 when the command was refused or failed before command dispatch,
  // otherwise dispatch's status as exitStatusOf gives it; a failed write of standard output
  // fails the command too. Help options in argv are rewritten in place.
  static int main(int argc, char **argv);
};

// Shut-down of a run: deletes the supported-id registry of controller access.
class CmdToolCleaner {
 public:
  CmdToolCleaner() {}
  virtual ~CmdToolCleaner();
  CmdToolCleaner(const CmdToolCleaner &) = delete;
  CmdToolCleaner &operator=(const CmdToolCleaner &) = delete;
};

// Rewrites every argument that is -HELP, -h or -? (any case), the program path included, in
// place into the one-letter word h.
void rewriteHelpOptions(int argc, char **argv);

// The user arguments (argv[1] on), each followed by one blank. Sets helpWord when an argument
// after the first is HELP, H or ? (any case) and no argument after the first is LEGACY.
// False when memory runs out.
bool joinArguments(int argc, char **argv, std::string &joined, bool &helpWord);

// The text the log shows for the command: the arguments joined and normalised as the command
// is, with the values of secret options masked (maskedCommandText, cli/secret_mask.h).
std::string loggedCommandText(int argc, char **argv, int32_t lastMaskedDigitPos);

// The exit status of a command: -1 of a command that the current syntax did not accept
// becomes 1; everything else follows the status-byte rule (statusByte, core/status.h), so a failure
// never exits 0 nor with a wrapped value.
int exitStatusOf(uint32_t status, bool newSyntaxCommand);

// Flushes standard output at the end of a run. Output that did not reach it (a full disk, a
// closed stream) fails the run: a message on standard error, and the exit status is the
// given one, or 255 when that was success.
int finishStandardOutput(int exitStatus);

#endif  // KORB_CLI_CT_MAIN_H
