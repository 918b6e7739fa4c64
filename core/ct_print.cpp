/*
 * Prints each text to the console stream and, in file mode, collects it in a buffer for the output
 * file. The file is written and closed when the next text would fill the buffer or when the caller
 * marks the last text. A later print opens it again for appending. A failed write or close sets
 * DriveFull and a failed open sets OutputFileOpenFailed, while print itself returns nothing.
 */
#include "core/ct_print.h"

#include <cstdio>
#include <cstring>

#include "core/output_mode.h"
#include "core/text_sink.h"

uint8_t OutputFileOpenFailed = 0;

namespace {
// Fill of the file buffer and length of the text being printed.
uint32_t ctPrintBufferFill = 0;
uint32_t ctPrintTextLength = 0;
}  // namespace

CtPrint::~CtPrint() = default;

CtPrint *CtPrint::getInstance() { return OsCtPrint::getInstance(); }

OsCtPrint *OsCtPrint::getInstance() {
  static OsCtPrint instance;
  return &instance;
}

// Fetching the file service here completes its construction first, so it is destroyed after this
// object and the destructor can still write through io_.
OsCtPrint::OsCtPrint() : io_(*FileIO::getInstance()) { memset(buffer_, 0, sizeof(buffer_)); }

OsCtPrint::~OsCtPrint() {
  if (ctPrintBufferFill > 0 && (mode_ & CTPRINT_FILE) && !fileName_.empty()) writeOutBuffer();
  if (file_ != nullptr) io_.close(file_);
  file_ = nullptr;
}

void OsCtPrint::writeOutBuffer() {
  if (file_ == nullptr) file_ = io_.openOutputFile(fileName_.c_str(), false);
  if (file_ == nullptr ||
      io_.write(buffer_, 1, ctPrintBufferFill, file_) != ctPrintBufferFill ||
      io_.flush(file_) < 0)
    fprintf(stderr, "Could not write to the output file %s\n", fileName_.c_str());
  ctPrintBufferFill = 0;
  memset(buffer_, 0, sizeof(buffer_));
}

// Discarding undoes what this open wrote, where closing would keep it. Console-only mode then
// stops later prints from opening the file again.
void OsCtPrint::abandonFile() {
  if (file_ != nullptr) io_.discard(file_);
  file_ = nullptr;
  memset(buffer_, 0, sizeof(buffer_));
  ctPrintBufferFill = 0;
  mode_ = CTPRINT_CONSOLE;
}

void OsCtPrint::reset() {
  if (file_ != nullptr) io_.close(file_);
  file_ = nullptr;
  memset(buffer_, 0, sizeof(buffer_));
  ctPrintBufferFill = 0;
  ctPrintTextLength = 0;
  mode_ = CTPRINT_CONSOLE | CTPRINT_FILE;
  pageLength_ = 0;
  lineCount_ = 0;
  fileName_.clear();
  OutputFileOpenFailed = 0;
}

void OsCtPrint::printToConsole(const char *text, size_t length) {
  if (pageLength_ == 0) {
    fwrite(text, 1, length, consoleNoteStream());
    return;
  }
  size_t start = 0;
  while (start < length) {
    const void *found = memchr(text + start, '\n', length - start);
    const bool newline = found != nullptr;
    // end lies one past the newline: "ab\ncd" is printed as "ab\n" (end 3), then "cd" (end 5), and
    // only the first piece counts as a line.
    size_t end = newline ? static_cast<size_t>(static_cast<const char *>(found) - text) + 1 : length;
    if (newline) ++lineCount_;
    if (DriveFull) return;
    fwrite(text + start, 1, end - start, consoleNoteStream());
    if (lineCount_ == pageLength_) {
      waitAtPageEnd(false);
      lineCount_ = 0;
    }
    start = end;
  }
}

void OsCtPrint::print(const char *text, size_t length, bool last) {
  ctPrintTextLength = static_cast<uint32_t>(length);
  if (mode_ & CTPRINT_CONSOLE) printToConsole(text, length);
  if (!(mode_ & CTPRINT_FILE)) return;

  if (file_ == nullptr) file_ = io_.openOutputFile(fileName_.c_str(), false);
  // The sum must stay below 2048: with 2000 bytes held, a text of 47 is buffered, while one of 48
  // causes a write.
  if (ctPrintBufferFill + ctPrintTextLength < sizeof(buffer_) && !last) {
    memcpy(buffer_ + ctPrintBufferFill, text, ctPrintTextLength);
    ctPrintBufferFill += ctPrintTextLength;
    return;
  }

  // The text would fill the buffer, or the batch ends: write the buffer out.
  bool textWritten = false;
  if (file_ != nullptr) {
    if (io_.write(buffer_, 1, ctPrintBufferFill, file_) != ctPrintBufferFill ||
        io_.flush(file_) < 0) {
      DriveFull = 1;
      return;
    }
    // A text too long for the buffer goes straight to the file behind it.
    if ((last || ctPrintTextLength >= sizeof(buffer_)) && ctPrintTextLength > 0) {
      if (io_.write(text, 1, ctPrintTextLength, file_) != ctPrintTextLength ||
          io_.flush(file_) < 0)
        DriveFull = 1;
      textWritten = true;
    }
    // Closing is what commits the appended data, so a failure can still show up here after good
    // writes.
    if (io_.close(file_) != 0) DriveFull = 1;
    file_ = nullptr;
  } else {
    OutputFileOpenFailed = 1;
  }
  memset(buffer_, 0, sizeof(buffer_));
  ctPrintBufferFill = 0;
  // A text that only triggered the write starts the next buffer; one already written must not be
  // stored again.
  if (!textWritten && ctPrintTextLength < sizeof(buffer_)) {
    memcpy(buffer_, text, ctPrintTextLength);
    ctPrintBufferFill = ctPrintTextLength;
  }
}
