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

// Prints through the installed printer, else through the command manager; always 0.
int32_t printRunStatus(int32_t status, const std::string &description, uint8_t ctrlId);
// Installs a printer in the command manager's place; null restores it. Answers the previous
// one.
RunStatusPrinter setRunStatusPrinter(RunStatusPrinter printer);

// "CLI Version" and "Operating system", the first members of every status block.
void putStatusBlockHead(json::Object &status);
