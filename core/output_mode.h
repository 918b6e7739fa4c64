#pragma once

// The process-wide output mode and the JSON text of the document being printed.

#include <cstdint>
#include <cstdio>
#include <string>

enum : uint32_t { OUTPUT_MODE_JSON = 1, OUTPUT_MODE_TEXT = 2 };

// 1 = JSON, 2 = text (the start value), any other value = nothing is printed.
extern uint32_t OutputMode;
// JSON text of the document being printed; the text sink fills it in JSON mode.
extern std::string jsonOutput;

uint32_t getOutputMode();
void setOutputMode(uint32_t mode);

// Where the console's notes go, the texts printed beside the result document (progress notes,
// coded messages): standard error in JSON mode, where standard output holds the one document
// a script parses; standard output otherwise.
std::FILE *consoleNoteStream();
// Writes one note there whole, flushed, so that it stands in order with the other streams.
void printConsoleNote(const char *text);
