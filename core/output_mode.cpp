/*
 * Keeps the process-wide output mode and picks the stream for each console note at the moment it
 * is written, so a mode change applies from the next note on.
 */
#include "core/output_mode.h"

uint32_t OutputMode = OUTPUT_MODE_TEXT;
std::string jsonOutput;

uint32_t getOutputMode() { return OutputMode; }
void setOutputMode(uint32_t mode) { OutputMode = mode; }

std::FILE *consoleNoteStream() { return OutputMode == OUTPUT_MODE_JSON ? stderr : stdout; }

void printConsoleNote(const char *text) {
  std::FILE *stream = consoleNoteStream();
  std::fputs(text, stream);
  std::fflush(stream);
}
