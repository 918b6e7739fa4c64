#include "cli/ct_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "access/controller_mgmt.h"
#include "cli/cmd_tool_manager.h"
#include "cli/secret_mask.h"
#include "cli/tokenizer.h"
#include "core/app_log.h"
#include "core/command_flags.h"
#include "core/ct_message.h"
#include "core/memory.h"
#include "core/secret_wipe.h"
#include "core/status.h"

namespace {

const char kMemoryFailedText[] = "\nMemory Allocation Failed.\n";

int runCommand(int argc, char **argv);

}  // namespace

int finishStandardOutput(int exitStatus) {
  errno = 0;
  const bool flushFailed = std::fflush(stdout) != 0;
  const int error = errno;
  if (!flushFailed && std::ferror(stdout) == 0) return exitStatus;
  if (error != 0) {
    std::fprintf(stderr, "Standard output could not be written: %s\n", std::strerror(error));
  } else {
    std::fprintf(stderr, "Standard output could not be written\n");
  }
  return exitStatus != 0 ? exitStatus : kStatusByteFailure;
}

CmdToolCleaner::~CmdToolCleaner() {
  ControllerMgmt::getInstance(255);
  ControllerMgmt::deleteSupportedIds();
}

int CtMain::main(int argc, char **argv) { return finishStandardOutput(runCommand(argc, argv)); }

namespace {

int runCommand(int argc, char **argv) {
  // Before anything copies the command line: its secrets must not outlive their blocks.
  if (mayHoldSecretOption(argc, argv)) clearFreedBlocks();
  CmdToolCleaner cleaner;
  try {
    std::string command;
    CmdToolManager *manager = CmdToolManager::getInstance();
    if (manager == nullptr) {
      printCtMessage(CT_MSG_EXIT_CODE, 1);
      return 1;
    }
    rewriteHelpOptions(argc, argv);
    initAppLog();

    int32_t maskedDigitPosBefore = LastMaskedDigitPos;
    if (argc <= 1) {
      manager->normalizeCommand(kInternalHelpCommand, command);
    } else {
      std::string joined;
      bool helpWord = false;
      if (!joinArguments(argc, argv, joined, helpWord)) {
        printCtMessage(CT_MSG_TEXT, kMemoryFailedText);
        return 1;
      }
      if (helpWord) HelpWordGiven = 1;
      manager->normalizeCommand(joined.c_str(), command);
      wipeSecret(joined);
    }
    // The command line may carry security keys and pass phrases: the log shows them masked,
    // and the process's own command line no longer holds them once the text is taken.
    appLog(AppLogLevel::CRITICAL, "CtMain::main processed for command=%s",
           loggedCommandText(argc, argv, maskedDigitPosBefore).c_str());
    hideSecretArguments(argc, argv, HelpWordGiven, maskedDigitPosBefore);

    uint32_t status = manager->processCommand(command, nullptr);
    wipeSecret(command);
    return exitStatusOf(status, manager->isNewSyntaxCommand());
  } catch (const std::bad_alloc &) {
    // The allocator has printed its out-of-memory line.
    return 1;
  }
}

}  // namespace
