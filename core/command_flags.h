// Process-wide values that the command manager sets from the parsed command for the later
// stages of a run (controller discovery, the in-house library's data provider, the status
// block). All are 0 at start and keep what the command set until the process ends.
#pragma once

#include <cstdint>

// A help word followed the first argument (set by the entry point, read by the normaliser).
extern uint8_t HelpWordGiven;
// Input position of the last object-path digit the normaliser replaced by x; starts at -1.
extern int32_t LastMaskedDigitPos;
// The command names all controllers.
extern uint8_t AllControllers;
// The command word is download, erase, or set or get: discovery of the in-house library's
// adapters then also accepts adapters in an invalid but recoverable state.
extern uint8_t DownloadCommand;
extern uint8_t EraseCommand;
extern uint8_t SetGetCommand;
// The command carries VXONLY: the in-house library's data provider is not used.
extern uint8_t VxOnlyRequested;
// The command is the system summary (set by its processor before discovery): the in-house
// library's copies start for a summary (TL_INIT_FOR_SUMMARY).
extern uint8_t SummaryStart;

// Back to the start values (tests).
void resetCommandFlags();
