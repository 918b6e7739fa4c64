// CmdToolManager: between the entry point and command dispatch. It normalises the command
// text, has it tokenized and parsed, applies the legacy print and log options, refuses the
// legacy syntax (the version query excepted), copies the output options of the parsed command
// into the process-wide output settings, makes one command object per selected controller and
// hands them to command dispatch. It also prints the status block of a run's own failures.
#ifndef KORB_CLI_CMD_TOOL_MANAGER_H
#define KORB_CLI_CMD_TOOL_MANAGER_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/list.h"

class CmdObject;
class ParsedObject;
class Token;

// Carries out a run's parsed commands, taking the list and its commands, and answers the
// run's status: command dispatch installs its own before main runs
// (dispatch/cp_controller_mgmt.cpp). Without one a run fails.
typedef int32_t (*CommandRunner)(ArrayList<ParsedObject *> *commands);
// Installs the runner; answers the previous one.
CommandRunner setCommandRunner(CommandRunner runner);
// A file-scope object that installs its runner before main runs.
struct CommandRunnerInstall {
  explicit CommandRunnerInstall(CommandRunner runner) { setCommandRunner(runner); }
};

// The description of a refused legacy command.
extern const char kDeprecatedCommandText[];  // "Deprecated command. Please use the new syntax."

// The normaliser's rules, with its two inputs and its one piece of state given: blanks are
// inserted after the slashes of the object path and between an object letter and its number;
// with a help word, every digit run of the object path becomes one x. A text holding " -f "
// is left as it is. With origins, each character of out gets the position in text of the
// character it comes from, or -1 for an inserted blank.
void normalizeCommandText(const char *text, std::string &out, uint8_t helpWordGiven,
                          int32_t &lastMaskedDigitPos, std::vector<int32_t> *origins = nullptr);

class CmdToolManager {
 public:
  static CmdToolManager *getInstance();

  // Runs one command; the manager takes cmd over (null: it makes a default one). -1 for a
  // failure before command dispatch (also for a refused command, and for a text neither
  // grammar accepts, whose help fallback has run), else dispatch's status.
  uint32_t processCommand(const std::string &command, CmdObject *cmd);

  // normalizeCommandText with HelpWordGiven and LastMaskedDigitPos; always 0.
  int normalizeCommand(const char *text, std::string &out);

  // Applies the print and log options found among the tokens and marks the tokens it used
  // consumed: 0, or -1 when an option had a value of the wrong kind.
  int applyGlobalOptions(ArrayList<Token *> *tokens);

  // Prints {"Command Status": {"CLI Version", "Operating system", "Controller" (unless all
  // controllers or 255), "Status", "Description" (or "None")}}; always 0.
  int printStatus(uint32_t status, std::string description, uint8_t controllerId);
  // The same block naming a controller number as the user typed it.
  int printControllerStatus(uint32_t status, const std::string &description, int32_t number);

  // True when the last command was accepted in the current syntax (false after the help
  // fallback of a text neither grammar accepts).
  bool isNewSyntaxCommand() const { return newSyntaxCommand != 0; }

  // Switch one bit of the console print service's mode: bit 0 console, bit 1 output file.
  void disableFileOutput();
  void disableConsoleOutput();
  void enableFileOutput();

  virtual ~CmdToolManager() {}

 private:
  CmdToolManager() = default;
  CmdToolManager(const CmdToolManager &) = delete;
  CmdToolManager &operator=(const CmdToolManager &) = delete;

  uint32_t runLegacyCommand(ArrayList<Token *> *tokens);
  uint32_t runCurrentCommand(CmdObject *cmd, bool helpRequested);

  uint8_t newSyntaxCommand = 0;
};

#endif  // KORB_CLI_CMD_TOOL_MANAGER_H
