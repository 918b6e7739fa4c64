#pragma once

// The rule for files the system reads from outside (its configuration file, and images,
// configuration and key files of commands), for the log it appends to and for the output
// files commands name: only a regular file is used, after links are followed for reading and
// for a named output; a log is never written through a link. An input file is bounded by
// the size its kind allows. A FIFO or a device is never waited on. Whatever refuses a file
// says which rule did, so the caller can name it.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/os.h"

// The rule that decided about a file.
enum class FileRule {
  ACCEPTED,
  ABSENT,       // nothing has the name
  UNOPENABLE,   // the system refused the open (rights, ...): error holds its code; or,
                // with error 0, a read failed
  NOT_REGULAR,  // a directory, a FIFO, a device, a link where none is followed, ...
  TOO_LARGE,    // more bytes than the kind of file allows
  UNWRITABLE,   // written to, the file did not take it all (a full disk, ...): error holds
                // the system's code
};

struct FileCheck {
  FileRule rule = FileRule::ABSENT;
  platform::FileKind kind = platform::FileKind::ABSENT;
  uint64_t size = 0;   // bytes found (TOO_LARGE: at least limit + 1)
  uint64_t limit = 0;  // the size allowed
  int error = 0;       // UNOPENABLE: the system's error code
};

// Size limits of the kinds of input file.
const uint64_t kIniFileLimit = 64u << 10;  // arvocliconf.ini
// Controller packages and drive or enclosure microcode: far above any image, and within the
// 32-bit sizes and offsets the download steps use.
const uint64_t kImageFileLimit = 512u << 20;

// Opens an input file for reading (binary). Null unless the check says ACCEPTED; the caller
// still reads at most `limit` bytes, the file may grow after the check.
FILE *openRegularFile(const char *name, uint64_t limit, FileCheck *check);

// Reads a whole input file into contents (left empty unless ACCEPTED). A file that grows past
// the limit while it is read is TOO_LARGE as well.
FileRule readRegularFile(const char *name, uint64_t limit, std::string *contents,
                         FileCheck *check);

// Opens a log file for appending, creating it when absent. Null unless ACCEPTED; a symbolic
// link is NOT_REGULAR, whatever it points at.
FILE *openRegularFileForAppend(const char *name, FileCheck *check);

// Opens an output file a command names (file=, logfile=) for appending, creating it when
// absent; with readable, for reading too (a file that a later run continues). Links are
// followed, as the name is the user's own choice; what they lead to must be a regular file
// or nothing. Null unless ACCEPTED: a FIFO or a device is never written, nor waited on.
FILE *openRegularOutputFile(const char *name, bool readable, FileCheck *check);

// Opens an output file a command names that it writes whole (a dump, a saved configuration):
// binary, from the start, created when absent; links followed. What the file held is cut
// away only once it is known to be a regular file. Null unless ACCEPTED.
FILE *openRegularOutputFileReplacing(const char *name, FileCheck *check);

// An output file a command names whose new content is kept only once complete. Every write
// is checked, and once one failed no more bytes go to the file (it never holds a gap). commit
// flushes and closes it and says whether all of it reached the file; a failure there, or a
// file never committed (discard, or the object going), leaves what the name stood for as it
// was before the open: bytes appended are cut away again, a file the open made is removed.
class OutputFileWriter {
 public:
  virtual ~OutputFileWriter();
  OutputFileWriter(const OutputFileWriter &) = delete;
  OutputFileWriter &operator=(const OutputFileWriter &) = delete;

  // The open stream (an appended file is read back and sought through it); null once closed.
  FILE *stream() const { return file_; }
  // False once any bytes did not reach the stream.
  bool write(const void *bytes, size_t size);
  // Formats into the stream: the characters written, or -1 (a failed write).
  int vprintf(const char *format, va_list args);
  // The stream's buffer written out: false once anything did not reach the file.
  bool flush();
  // Flushes and closes the file, and a file written whole takes its target's name: true when
  // all of it reached the file; else the target is as it was and *why (when given) tells why
  // (UNWRITABLE, with the system's error).
  bool commit(FileCheck *why = nullptr);
  // Closes the file and leaves the target as it was before the open.
  void discard();
  // Whether a write failed already; *why tells why, as commit does.
  bool writeFailed(FileCheck *why) const;

 protected:
  OutputFileWriter() = default;
  // A new file of a name of its own beside the target (links followed), renamed over it once
  // complete.
  bool openWhole(const char *name, FileCheck *check);
  bool openAppended(const char *name, bool readable, FileCheck *check);

 private:
  void begin(bool whole);
  void failed();
  void undo();
  FILE *file_ = nullptr;
  bool pending_ = false;  // opened, not yet committed or discarded
  bool failed_ = false;
  int error_ = 0;         // the system's, of the first failure
  bool whole_ = false;
  std::string target_;    // the name after links
  std::string temp_;      // whole: the new file
  int held_ = -1;         // whole: the slot that has an interrupt remove the new file
  bool existed_ = false;  // appended: the target was there before
  uint64_t size_ = 0;     // appended: its length then
  bool wrote_ = false;
};

// A file written whole: the bytes go to a new file of a name of its own beside the target,
// which commit renames over it, so the target is replaced only once the file is complete. An
// interrupted run removes the new file (platform/interrupt.h, once main has it done).
class WholeOutputFile : public OutputFileWriter {
 public:
  // False, with the check saying why: the target (after links) exists and is no regular file
  // (NOT_REGULAR), or no new file can be made beside it (UNOPENABLE, with the system's error).
  bool open(const char *name, FileCheck *check) { return openWhole(name, check); }
};

// A file appended to (with readable, read as well), by the rule of openRegularOutputFile; a
// failure cuts it back to the length it had, and removes it when the open made it.
class AppendedOutputFile : public OutputFileWriter {
 public:
  bool open(const char *name, bool readable, FileCheck *check) {
    return openAppended(name, readable, check);
  }
};

// Whether the name itself (not a link's target) is a regular file; its size in *size.
bool isRegularFile(const char *name, uint64_t *size = nullptr);

// What a check refused, for a message: `"arvocliconf.ini" is a FIFO, not a regular file`,
// `"x.rom" is larger than the 16777216 bytes allowed`, `"x" cannot be opened: Permission
// denied`, `"x" cannot be written: No space left on device`. Empty for ACCEPTED.
std::string describeFileCheck(const char *name, const FileCheck &check);

// Whether the rule itself refused a file the system would have let be used (no regular file,
// too large, a read that failed), as against a missing file or an open the system refused,
// which callers report in their own words.
bool refusedByRule(const FileCheck &check);

// Whether nothing has the name (a missing file, which an optional file may well be), as against
// one there that cannot be used: refused by the rule, the rights, a link loop, ...
bool nothingThere(const FileCheck &check);

// When the file cannot be used, for whatever reason (the rule, a missing folder, a link loop, a
// name too long, the rights), prints `<describeFileCheck>: <consequence>` on standard error,
// once per name in a run (a file several writers open is named once). For the files a command
// names, whose own failure text never says why.
void reportRefusedFile(const char *name, const FileCheck &check, const char *consequence);
// The names reported so far are forgotten: a new run (tests) names them again.
void forgetRefusedFileReports();

// "a directory", "a FIFO", "a symbolic link", ...
const char *fileKindText(platform::FileKind kind);
