/*
 * Gathers printed text in one global buffer and passes it on in pieces to the console or the
 * output file. The print functions all end in textSinkWrite, which sends JSON straight to its own
 * string, counts lines when paging is on, and otherwise copies whole blocks. Text that fits stays
 * in the buffer until a later write overflows it or textSinkFlush is called, so the last output
 * needs a flush.
 */
#include "core/text_sink.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/ct_print.h"
#include "core/output_mode.h"

char textSinkBuffer[2048];
uint32_t textSinkFill = 0;
uint32_t pageLength = 0;
uint32_t pageLineCount = 0;
uint8_t outputToFile = 0;
std::string outputFileName;
FileHandle *outputFileHandle = nullptr;
uint8_t DriveFull = 0;

namespace {

// One byte less than the buffer, so that the text in it always ends in a zero.
const uint32_t kPiece = sizeof(textSinkBuffer) - 1;  // 2047 characters at a time

void writeToOutputFile() {
  // The first flush to need the file opens it and later ones reuse the handle. After a failed
  // opening the handle stays null, so the next flush tries again.
  FileIO *io = FileIO::getInstance();
  if (outputFileHandle == nullptr && io != nullptr)
    outputFileHandle = io->openOutputFile(outputFileName.c_str(), true);
  if (outputFileHandle == nullptr) {
    // The text cannot reach the file: say so instead of losing it unnoticed.
    OutputFileOpenFailed = 1;
    return;
  }
  if (DriveFull) return;  // an earlier piece is missing; never write past a gap
  // A failed flush counts like a short write, since the text may not have reached the disk.
  if (io->write(textSinkBuffer, 1, textSinkFill, outputFileHandle) != textSinkFill ||
      io->flush(outputFileHandle) < 0)
    DriveFull = 1;
}

}  // namespace

void textSinkFlush() {
  if (textSinkFill == 0) return;
  if (outputToFile == 1)
    writeToOutputFile();
  else
    fwrite(textSinkBuffer, 1, textSinkFill, stdout);
  // Emptied even when the output refused the text; otherwise a full buffer would leave the next
  // write no room.
  memset(textSinkBuffer, 0, sizeof(textSinkBuffer));
  textSinkFill = 0;
}

void textSinkWrite(const char *text, size_t length) {
  if (text == nullptr) return;
  if (OutputMode == OUTPUT_MODE_JSON) {
    // JSON is collected per document and never paged, so the wrapping stays intact.
    jsonOutput.append(text, length);
    return;
  }
  if (pageLength != 0) {
    for (size_t i = 0; i < length; ++i) {
      textSinkBuffer[textSinkFill++] = text[i];
      if (text[i] == '\n') ++pageLineCount;
      if (textSinkFill >= kPiece || pageLineCount >= pageLength) {
        // The page goes out before the wait, so the prompt follows its last line. A flush for a
        // full buffer alone leaves the line count running.
        textSinkFlush();
        if (pageLineCount >= pageLength) {
          waitAtPageEnd(true);
          pageLineCount = 0;
        }
      }
    }
    return;
  }
  if (textSinkFill + length <= kPiece) {
    memcpy(textSinkBuffer + textSinkFill, text, length);
    textSinkFill += static_cast<uint32_t>(length);
    return;
  }
  // Fills the buffer up first to keep the order. With 2000 characters held, a text of 5000 goes
  // out as 47, 2047, 2047 and 859, and nothing stays behind.
  size_t room = kPiece - textSinkFill;
  memcpy(textSinkBuffer + textSinkFill, text, room);
  textSinkFill = kPiece;
  textSinkFlush();
  for (size_t done = room; done < length;) {
    size_t piece = length - done < kPiece ? length - done : kPiece;
    memcpy(textSinkBuffer, text + done, piece);
    textSinkFill = static_cast<uint32_t>(piece);
    textSinkFlush();
    done += piece;
  }
}

void textSinkWrite(const char *text) {
  if (text != nullptr) textSinkWrite(text, strlen(text));
}

int32_t textSinkPrintf(json::Writer *, const char *format, ...) {
  if (format == nullptr) return 0;
  char area[4096];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass over a long text needs this copy.
  va_copy(again, args);
  int n = vsnprintf(area, sizeof(area), format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return -1;
  }
  if (static_cast<size_t>(n) < sizeof(area)) {
    textSinkWrite(area, static_cast<size_t>(n));
  } else {
    // Longer than the area: format it whole rather than cut it.
    std::vector<char> big(static_cast<size_t>(n) + 1);
    vsnprintf(big.data(), big.size(), format, again);
    textSinkWrite(big.data(), static_cast<size_t>(n));
  }
  va_end(again);
  return n;
}

int32_t textSinkPuts(json::Writer *, const char *text) {
  if (text == nullptr) return 0;
  size_t n = strlen(text);
  textSinkWrite(text, n);
  return static_cast<int32_t>(n);
}

void textSinkPutc(json::Writer *, char c) {
  if (c != '\0') textSinkWrite(&c, 1);
}

void textSinkRepeat(json::Writer *, char c, uint32_t count) {
  if (c == '\0') return;
  // Made once for the character asked last (the JSON writer's indent asks tabs alone).
  thread_local char run[256];
  // Zero never matches a requested character, as that returned above, so the first call fills the
  // run.
  thread_local char made = '\0';
  if (made != c) {
    memset(run, c, sizeof(run));
    made = c;
  }
  while (count > 0) {
    uint32_t n = count < sizeof(run) ? count : static_cast<uint32_t>(sizeof(run));
    textSinkWrite(run, n);
    count -= n;
  }
}

void resetTextSink() {
  // Text still in the buffer is dropped, not written to the file.
  if (outputFileHandle != nullptr) FileIO::getInstance()->close(outputFileHandle);
  outputFileHandle = nullptr;
  FileIO::getInstance()->forgetOutputFiles();
  memset(textSinkBuffer, 0, sizeof(textSinkBuffer));
  textSinkFill = 0;
  pageLength = 0;
  pageLineCount = 0;
  outputToFile = 0;
  outputFileName.clear();
  DriveFull = 0;
}
