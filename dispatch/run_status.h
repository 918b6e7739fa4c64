// The status block of a run's own failures ("No Controller found", "Controller %d not found",
// "At least one controller is busy, try after sometime", ...): the command manager's status
// document, {"Command Status": {"CLI Version", "Operating system", "Controller" (not for all
// controllers, 252, or no controller, 255), "Status", "Description"}}.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"

typedef int32_t (*RunStatusPrinter)(int32_t status, const std::string &description,
                                    uint8_t ctrlId);

// Prints through the installed printer (the command manager's, once it is in place); always 0.
int32_t printRunStatus(int32_t status, const std::string &description, uint8_t ctrlId);
// Installs the printer; null restores the built-in one. Answers the previous one.
RunStatusPrinter setRunStatusPrinter(RunStatusPrinter printer);

// "CLI Version" and "Operating system", the first members of every status block.
void putStatusBlockHead(json::Object &status);
