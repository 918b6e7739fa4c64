// The status block of a run's own failures ("No Controller found", "Controller %d not found",
// "At least one controller is busy, try after sometime", ...): the command manager's status
// document (CmdToolManager::printStatus), {"Command Status": {"CLI Version", "Operating
// system", "Controller" (not when the command names all controllers, nor for 255), "Status",
// "Description"}}.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"

typedef int32_t (*RunStatusPrinter)(int32_t status, const std::string &description,
                                    uint8_t ctrlId);

// Prints through the installed printer (nothing without one); always 0.
int32_t printRunStatus(int32_t status, const std::string &description, uint8_t ctrlId);
// Installs the printer: the command manager installs its own before main runs
// (cli/cmd_tool_manager_run.cpp). Answers the previous one.
RunStatusPrinter setRunStatusPrinter(RunStatusPrinter printer);
// A file-scope object that installs its printer before main runs.
struct RunStatusPrinterInstall {
  explicit RunStatusPrinterInstall(RunStatusPrinter printer) { setRunStatusPrinter(printer); }
};

// "CLI Version" and "Operating system", the first members of every status block.
void putStatusBlockHead(json::Object &status);
