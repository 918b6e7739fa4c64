// The command manager's run of one command: tokenizing, the legacy road and the hand-off of
// a current-syntax command to command dispatch.
#include <cstdio>
#include <memory>
#include <new>

#include "cli/cmd_tool_manager.h"
#include "cli/parsed_command.h"
#include "cli/parser_factory.h"
#include "cli/token.h"
#include "cli/token_ids.h"
#include "cli/tokenizer.h"
#include "core/command_flags.h"
#include "core/ct_message.h"
#include "core/ct_print.h"
#include "core/output_mode.h"
#include "core/run_status.h"
#include "core/status.h"
#include "core/text_sink.h"

namespace {

const uint8_t kHighestControllerNumber = 250;

// Command dispatch's own failures go out as the manager's status block.
int32_t printRunStatusBlock(int32_t status, const std::string &description, uint8_t ctrlId) {
  return CmdToolManager::getInstance()->printStatus(static_cast<uint32_t>(status), description,
                                                    ctrlId);
}

const RunStatusPrinterInstall kManagerPrintsRunStatus(&printRunStatusBlock);

// A function-local static is ready at first use, so file-scope objects can install a runner before
// main in whatever order the files are initialised.
CommandRunner &installedRunner() {
  static CommandRunner runner = nullptr;
  return runner;
}

// Takes over the list and its commands on both roads: the runner gets them, or without one they
// are deleted here, elements before the list that holds their pointers.
uint32_t dispatch(ArrayList<ParsedObject *> *commands) {
  if (installedRunner() == nullptr) {
    for (uint16_t i = 0; i < commands->getCount(); ++i) delete commands->get(i);
    delete commands;
    return kStatusFailure;
  }
  return static_cast<uint32_t>(installedRunner()(commands));
}

}  // namespace

CommandRunner setCommandRunner(CommandRunner runner) {
  CommandRunner previous = installedRunner();
  installedRunner() = runner;
  return previous;
}

uint32_t CmdToolManager::processCommand(const std::string &command, CmdObject *given) {
  std::unique_ptr<CmdObject> cmd(given);
  // The manager and the print service outlive a call, so the file bit and the syntax flag are
  // reset first. A failure before parsing thus leaves the flag 0, and exitStatusOf turns its -1
  // into 1.
  disableFileOutput();
  newSyntaxCommand = 0;
  std::unique_ptr<Tokenizer> tokenizer(new (std::nothrow) Tokenizer());
  if (tokenizer == nullptr) return kStatusFailure;
  if (cmd == nullptr) cmd.reset(new (std::nothrow) CmdObject());
  if (cmd == nullptr) return kStatusFailure;

  ArrayList<Token *> *tokens = tokenizer->tokenize(command, cmd.get());
  // Comes before applyGlobalOptions, whose NOLOG option must be able to switch the file off again.
  if (!cmd->isNewSyntax()) enableFileOutput();
  if (tokens == nullptr) return kStatusFailure;
  applyGlobalOptions(tokens);

  if (!cmd->isNewSyntax()) return runLegacyCommand(tokens);

  newSyntaxCommand = 1;
  bool helpRequested = tokenizer->isHelpRequested() != 0;
  tokenizer.reset();  // the parsed command lives on in cmd
  const uint32_t status = runCurrentCommand(cmd.release(), helpRequested);
  if (!helpRequested) return status;
  // Neither grammar took the text: the help shown in its place does not make the command a
  // success. It ends as a refused one.
  newSyntaxCommand = 0;
  return kStatusFailure;
}

// Only a list led by TOKEN_APPVERSION gets a parser; other commands print the deprecation text,
// with 255 so that no controller is named. The parsers are registered before the factory is asked
// for one.
uint32_t CmdToolManager::runLegacyCommand(ArrayList<Token *> *tokens) {
  registerParsers();
  Token *first = tokens->get(0);
  if (first == nullptr || first->getType() != TOKEN_APPVERSION) {
    printStatus(kStatusFailure, kDeprecatedCommandText, 255);
    return kStatusFailure;
  }
  std::unique_ptr<Parser> parser(ParserFactory::getInstance()->create(TOKEN_APPVERSION));
  if (parser == nullptr) return kStatusFailure;
  ArrayList<ParsedObject *> *parsed = parser->parse(tokens);
  if (parsed == nullptr) {
    printCtMessage(0x80001);
    return kStatusFailure;
  }
  return dispatch(parsed);
}

// Takes cmd over and builds the list that dispatch will own. For controllers 0, 300 and 1 it
// copies the command for 0 and 1, prints a failure block for 300, still dispatches the two copies
// and then returns kStatusFailure whatever they answered. Without a controller value, or for the
// help fallback, cmd itself goes into the list.
uint32_t CmdToolManager::runCurrentCommand(CmdObject *cmd, bool helpRequested) {
  std::unique_ptr<CmdObject> source(cmd);
  setOutputMode(source->getOutputMode());
  pageLineCount = 0;
  pageLength = source->getPageSize();

  ArrayList<ParsedObject *> *commands = new (std::nothrow) ArrayList<ParsedObject *>(4);
  if (commands == nullptr) return kStatusFailure;

  KeyValueList options(*source);
  // processCommand has cleared the file bit, so it is set again here; with the console bit cleared
  // below, output goes to the file alone.
  if (options.countKey(TOKEN_LOG_FILE) >= 1) {
    enableFileOutput();
    KeyValue *name = options.findKey(TOKEN_LOG_FILE, 0);
    if (name != nullptr) outputFileName = name->getValue();
    CtPrint::getInstance()->setFileName(outputFileName);
    outputToFile = 1;
    disableConsoleOutput();
  }

  int32_t controllerValues = options.countKey(TOKEN_OBJ_CONTROLLER);
  bool someNumberMissing = false;
  if (controllerValues > 0 && !helpRequested) {
    KeyValue *first = options.findKey(TOKEN_OBJ_CONTROLLER, 0);
    // Only the first value is tested for all. When it matches, a single copy carries
    // kAllControllersId, further values are ignored, and AllControllers keeps the controller entry
    // out of the manager's status blocks.
    if (first != nullptr && first->getIntValue() == TOKEN_OBJ_ALL) {
      AllControllers = 1;
      CmdObject *copy = new (std::nothrow) CmdObject(*source, kAllControllersId);
      if (copy != nullptr) commands->add(copy);
    } else {
      for (int32_t i = 0; i < controllerValues; ++i) {
        KeyValue *value = options.findKey(TOKEN_OBJ_CONTROLLER, static_cast<uint32_t>(i));
        if (value == nullptr) continue;
        int32_t number = value->getIntValue();
        if (number < 0 || number > kHighestControllerNumber) {
          // Reported as typed: /c300 is no controller 44.
          char text[64];
          std::snprintf(text, sizeof text, "Controller %d not found ", number);
          printControllerStatus(kStatusFailure, text, number);
          someNumberMissing = true;
          continue;
        }
        CmdObject *copy = new (std::nothrow) CmdObject(*source, static_cast<uint8_t>(number));
        if (copy != nullptr) commands->add(copy);
      }
    }
  } else {
    commands->add(source.release());
  }

  // Stops at the first matching word, so this loop sets at most one of the three flags. It has to
  // run before dispatch, which takes the commands over.
  for (uint16_t i = 0; i < commands->getCount(); ++i) {
    uint16_t word = commands->get(i)->getTokenId();
    if (word == TOKEN_DOWNLOAD) {
      DownloadCommand = 1;
      break;
    }
    if (word == TOKEN_ERASE) {
      EraseCommand = 1;
      break;
    }
    if (word == TOKEN_SET || word == TOKEN_GET) {
      SetGetCommand = 1;
      break;
    }
  }
  for (uint16_t i = 0; i < commands->getCount(); ++i) {
    KeyValueList objectOptions(*static_cast<CmdObject *>(commands->get(i)));
    // Starts past as many items as there are controller values, taking those to stand first: with
    // two controllers the scan begins at item 2.
    for (uint32_t at = static_cast<uint32_t>(objectOptions.countKey(TOKEN_OBJ_CONTROLLER));
         at < objectOptions.size(); ++at) {
      KeyValue *option = objectOptions.itemAt(at);
      if (option != nullptr && option->getKey() == TOKEN_VXONLY) VxOnlyRequested = 1;
    }
  }

  // The list can be empty here when every number was refused; after this call neither it nor its
  // commands may be touched.
  uint32_t status = dispatch(commands);
  // A controller named is absent: the command did not run on it, so it failed. Its report
  // came before the others', so its failure is the first.
  if (someNumberMissing) return kStatusFailure;
  return status;
}
