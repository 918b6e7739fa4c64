#pragma once

// The one file service through which every file of the system is read and written, and the
// keyboard service that waits for a key press.

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "core/format_check.h"

struct FileCheck;

// An open file; only the file service creates and destroys handles.
class FileHandle {
 public:
  virtual ~FileHandle();
};

class FileHandleLibStdC : public FileHandle {
 public:
  ~FileHandleLibStdC() override;  // does not close the stream
  FILE *getFile() const { return file_; }
  void setFile(FILE *file) { file_ = file; }

 private:
  FILE *file_ = nullptr;
};

// Seek origins of the service besides the standard library's 0 (start), 1 (current), 2 (end).
enum : int32_t { FILEIO_SEEK_START = -2, FILEIO_SEEK_END = -1 };

// Every handle operation first checks the handle: a null handle, or one the service did not
// create, does nothing and yields 0 (gets yields null, scanf -1).
class FileIO {
 public:
  static FileIO *getInstance();

  virtual FileHandle *open(const char *name, const char *mode) = 0;
  // Opens a log for appending as the regular-file rule allows (core/regular_file.h): only a
  // regular file, never through a link, created when absent. Null when refused, with *check
  // telling why.
  virtual FileHandle *openLogForAppend(const char *name, FileCheck *check) = 0;
  // Output files a command names (core/regular_file.h, OutputFileWriter): every write is
  // checked, and close keeps what was written only when all of it reached the file: else it
  // fails (-1), names the file and the system's reason on standard error (once per name), and
  // leaves the file as it was before the open; discard does that in any case. Every way out
  // of a command but its success discards them (OutputFile, below).
  //
  // Opens an output file a command names for appending (readable: for reading too), as the
  // regular-file rule allows: links followed, only a regular file, created when absent. A
  // refusal, of the rule or of the system (with its reason), is named on standard error,
  // once per name.
  virtual FileHandle *openOutputFile(const char *name, bool readable) = 0;
  // Opens an output file a command writes whole (binary, from its start), by the same rule:
  // the bytes go to a new file beside it, which takes its name once closed complete, so the
  // file keeps its old content until then. With a check given, a refusal is not named: *check
  // tells why, for a caller that says so in its own words.
  virtual FileHandle *openOutputFileReplacing(const char *name, FileCheck *check = nullptr) = 0;
  // The output file of that name (opened for appending in this run, a log of the output the
  // run prints) keeps what it holds now: restoreOutputFile goes back to this and no further.
  virtual void keepOutputFile(const char *name) = 0;
  // The output file of that name back to what it held before this run first opened it, or at
  // keepOutputFile: cut back, or removed when the run made it. Its handles must be closed.
  virtual void restoreOutputFile(const char *name) = 0;
  // Forgets what restoreOutputFile would go back to (tests, between runs).
  virtual void forgetOutputFiles() = 0;
  // Opens an input file a command names (an image, ...) for reading, binary, as the
  // regular-file rule allows: links followed, only a regular file of at most limit bytes,
  // never a FIFO or a device waited on. A refusal, of the rule or of the system (a missing
  // file, a dangling link, a link loop, with the system's reason), is named on standard
  // error, once per name; the caller still reports the failure in its own words. With a
  // check given, nothing is named: *check tells why, for a caller whose own words are all
  // it prints.
  virtual FileHandle *openInputFile(const char *name, uint64_t limit, FileCheck *check = nullptr) = 0;
  // An output file's handle: as said above. Any other: 0, or the system's failure to close.
  virtual int32_t close(FileHandle *handle) = 0;
  // Closes a handle; an output file is left as it was before the open.
  virtual void discard(FileHandle *handle) = 0;
  virtual uint64_t read(void *buffer, uint32_t itemSize, uint32_t itemCount,
                        FileHandle *handle) = 0;
  virtual uint64_t write(const void *buffer, uint32_t itemSize, uint32_t itemCount,
                         FileHandle *handle) = 0;
  virtual int32_t seek(FileHandle *handle, int32_t offset, int32_t origin) = 0;
  virtual int32_t tell(FileHandle *handle) = 0;
  // Number of characters written, negative on failure.
  int32_t printf(FileHandle *handle, const char *format, ...) KORB_PRINTF_LIKE(3, 4);
  virtual int32_t vprintf(FileHandle *handle, const char *format, va_list args) = 0;
  virtual char *gets(char *buffer, int32_t size, FileHandle *handle) = 0;
  virtual int32_t error(FileHandle *handle) = 0;
  // Reads piece by piece; the count includes the literal characters matched. Text
  // conversions must carry a width: "%s" or "%[" without one stops the read.
  int32_t scanf(FileHandle *handle, const char *format, ...);
  virtual int32_t vscanf(FileHandle *handle, const char *format, va_list args) = 0;
  virtual int32_t eof(FileHandle *handle) = 0;
  virtual int32_t remove(const char *name) = 0;
  // A file that already has the new name is replaced, on Windows too.
  virtual int32_t rename(const char *oldName, const char *newName) = 0;
  // Writes the stream's buffer out: 0, or -1 when the data did not reach the file.
  virtual int32_t flush(FileHandle *handle) = 0;
  virtual ~FileIO();
};

class FileIOLibStdC : public FileIO {
 public:
  FileIOLibStdC();
  static FileIOLibStdC *getInstance();

  FileHandle *open(const char *name, const char *mode) override;
  FileHandle *openLogForAppend(const char *name, FileCheck *check) override;
  FileHandle *openOutputFile(const char *name, bool readable) override;
  FileHandle *openOutputFileReplacing(const char *name, FileCheck *check) override;
  void keepOutputFile(const char *name) override;
  void restoreOutputFile(const char *name) override;
  void forgetOutputFiles() override;
  FileHandle *openInputFile(const char *name, uint64_t limit, FileCheck *check) override;
  int32_t close(FileHandle *handle) override;
  void discard(FileHandle *handle) override;
  uint64_t read(void *buffer, uint32_t itemSize, uint32_t itemCount,
                FileHandle *handle) override;
  uint64_t write(const void *buffer, uint32_t itemSize, uint32_t itemCount,
                 FileHandle *handle) override;
  int32_t seek(FileHandle *handle, int32_t offset, int32_t origin) override;
  int32_t tell(FileHandle *handle) override;
  int32_t vprintf(FileHandle *handle, const char *format, va_list args) override;
  char *gets(char *buffer, int32_t size, FileHandle *handle) override;
  int32_t error(FileHandle *handle) override;
  int32_t vscanf(FileHandle *handle, const char *format, va_list args) override;
  int32_t eof(FileHandle *handle) override;
  int32_t remove(const char *name) override;
  int32_t rename(const char *oldName, const char *newName) override;
  int32_t flush(FileHandle *handle) override;
};

// An output file a command names, through the file service: kept only when the command
// commits it, so that every other way out of a command (a failure, an early return) leaves
// the file as it was.
struct OutputFile {
  FileHandle *handle = nullptr;
  OutputFile() = default;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  ~OutputFile() { discard(); }
  // Opens an output file the command appends to (readable: reads as well).
  bool openAppending(const char *path, bool readable) {
    discard();
    handle = FileIO::getInstance()->openOutputFile(path, readable);
    return handle != nullptr;
  }
  // Opens an output file the command writes whole; with a check given, a refusal is told
  // there and not named on standard error.
  bool openReplacing(const char *path, FileCheck *check = nullptr) {
    discard();
    handle = FileIO::getInstance()->openOutputFileReplacing(path, check);
    return handle != nullptr;
  }
  // Keeps what was written: false when not all of it reached the file, which is then as it
  // was (the file service has said why). True with no file open.
  bool commit() {
    FileHandle *open = handle;
    handle = nullptr;
    return open == nullptr || FileIO::getInstance()->close(open) == 0;
  }
  void discard() {
    if (handle != nullptr) FileIO::getInstance()->discard(handle);
    handle = nullptr;
  }
};

// Waits for one key press on the console, without echo.
class Keyboard {
 public:
  static Keyboard *getInstance();
  // Replaces the service (tests); null restores the console one. Returns the previous one.
  static Keyboard *overrideInstance(Keyboard *keyboard);

  virtual int32_t getKey() = 0;
  // Whether standard input is a console that a key press can come from.
  virtual bool isConsole() = 0;
  virtual ~Keyboard();
};

class OsKeyboard : public Keyboard {
 public:
  static OsKeyboard *getInstance();
  int32_t getKey() override;
  bool isConsole() override;
};

// The end of a page: when standard input is a console, prints the prompt (and, with
// emptyLine, an empty line after it) on standard output and waits for one key. Without a
// console nothing is printed and nothing waited for, so redirected runs never hang.
void waitAtPageEnd(bool emptyLine);
