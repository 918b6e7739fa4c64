/*
 * Holds the process-wide command flags and puts them back to their start values; a new flag needs
 * a line in both places.
 */
#include "core/command_flags.h"

uint8_t HelpWordGiven = 0;
int32_t LastMaskedDigitPos = -1;
uint8_t AllControllers = 0;
uint8_t DownloadCommand = 0;
uint8_t EraseCommand = 0;
uint8_t SetGetCommand = 0;
uint8_t VxOnlyRequested = 0;
uint8_t SummaryStart = 0;

void resetCommandFlags() {
  HelpWordGiven = 0;
  LastMaskedDigitPos = -1;
  AllControllers = 0;
  DownloadCommand = 0;
  EraseCommand = 0;
  SetGetCommand = 0;
  VxOnlyRequested = 0;
  SummaryStart = 0;
}
