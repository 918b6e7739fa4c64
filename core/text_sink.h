#pragma once

// The text sink through which every writer prints: a 2048-byte buffer written in pieces of
// at most 2047 characters to the console or, with outputToFile, appended to the output
// file; in JSON mode the text is collected in jsonOutput instead. With pageLength set the
// console waits for a key after every page.

#include <cstdint>
#include <string>

#include "core/file_io.h"
#include "core/format_check.h"

namespace json {
class Writer;
}

extern char textSinkBuffer[2048];
extern uint32_t textSinkFill;
extern uint32_t pageLength;      // lines per page; 0 = no paging
extern uint32_t pageLineCount;   // newlines since the last page prompt
extern uint8_t outputToFile;     // 1 = text goes to outputFileName
extern std::string outputFileName;
extern FileHandle *outputFileHandle;  // open while a response is being written, else null
// Set when writing to the output file failed (also by the console print service). While it
// is set the sink writes nothing more to the file, so the file never holds a gap.
extern uint8_t DriveFull;

// The writer argument names on whose behalf the text is written; the sink does not use it.
// Characters formatted, -1 on a formatting error, 0 for a null format.
int32_t textSinkPrintf(json::Writer *writer, const char *format, ...) KORB_PRINTF_LIKE(2, 3);
// Length of the text; 0 for null.
int32_t textSinkPuts(json::Writer *writer, const char *text);
// The zero character writes nothing.
void textSinkPutc(json::Writer *writer, char c);
void textSinkRepeat(json::Writer *writer, char c, uint32_t count);

void textSinkWrite(const char *text);
void textSinkWrite(const char *text, size_t length);
// Writes the buffer out and empties it.
void textSinkFlush();

// Back to the start-up state: empty buffer, no paging, console output, no file; for tests.
void resetTextSink();
