#pragma once

// The console print service: texts that are not result documents (coded messages, the
// version banner) go to the console, optionally paged, and to the output file through a
// 2048-byte buffer.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/file_io.h"

// Set when text buffered for the output file found no open file.
extern uint8_t OutputFileOpenFailed;

enum : uint8_t { CTPRINT_CONSOLE = 1, CTPRINT_FILE = 2 };

class CtPrint {
 public:
  static CtPrint *getInstance();

  // Prints one text; last writes out what is buffered for the file and closes it.
  virtual void print(const char *text, size_t length, bool last) = 0;
  void print(const std::string &text, bool last) { print(text.data(), text.size(), last); }
  virtual uint8_t getMode() { return mode_; }
  virtual void setMode(uint8_t mode) { mode_ = mode; }
  virtual uint8_t getPageLength() { return pageLength_; }
  virtual void setPageLength(uint8_t length) { pageLength_ = length; }
  virtual std::string getFileName() { return fileName_; }
  virtual void setFileName(const std::string &name) {
    if (&name != &fileName_) fileName_ = name;
  }
  // After a failure of the output file: the open file and what is buffered for it are let go
  // (the file left as it was before the open), and texts go to the console from now on.
  virtual void abandonFile() { mode_ = CTPRINT_CONSOLE; }
  virtual uint16_t getLineCount() { return lineCount_; }
  virtual void setLineCount(uint16_t count) { lineCount_ = count; }
  virtual ~CtPrint();

 protected:
  uint8_t mode_ = CTPRINT_CONSOLE | CTPRINT_FILE;
  uint8_t pageLength_ = 0;
  uint16_t lineCount_ = 0;
  std::string fileName_;
};

class OsCtPrint : public CtPrint {
 public:
  static OsCtPrint *getInstance();

  using CtPrint::print;
  void print(const char *text, size_t length, bool last) override;
  void abandonFile() override;
  // Text still buffered at exit is written to the file, not lost.
  ~OsCtPrint() override;

  // Back to the start-up state (mode 3, no paging, no file, empty buffer); for tests.
  void reset();

 private:
  OsCtPrint();
  void printToConsole(const char *text, size_t length);
  void writeOutBuffer();

  char buffer_[2048];
  FileHandle *file_ = nullptr;
  FileIO &io_;
};
