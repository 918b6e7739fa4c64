#pragma once

// The rule for files the system reads from outside (its configuration file, and images,
// configuration and key files of commands), for the log it appends to and for the output
// files commands name: only a regular file is used, after links are followed for reading and
// for a named output; a log is never written through a link. An input file is bounded by
// the size its kind allows. A FIFO or a device is never waited on. Whatever refuses a file
// says which rule did, so the caller can name it.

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

// An output file a command writes whole and whose name it takes only once complete (an
// upload): the bytes go to a new file of a name of its own beside the target (the file a link
// names, followed as for every named output), which commit renames over the target; a write
// that fails, or one never committed, leaves whatever stood there as it was and removes the
// new file. The target must be a regular file or nothing.
class WholeOutputFile {
 public:
  WholeOutputFile() = default;
  ~WholeOutputFile();
  WholeOutputFile(const WholeOutputFile &) = delete;
  WholeOutputFile &operator=(const WholeOutputFile &) = delete;

  // False, with the check saying why: the target (after links) exists and is no regular file
  // (NOT_REGULAR), or no new file can be made beside it (UNOPENABLE, with the system's error).
  bool open(const char *name, FileCheck *check);
  // False once any bytes did not reach the file.
  bool write(const void *bytes, size_t size);
  // Flushes and closes the new file and renames it over the target; false, the new file
  // removed and the target as it was, when any of that failed.
  bool commit();

 private:
  void discard();
  FILE *file_ = nullptr;
  std::string target_;
  std::string temp_;
  bool failed_ = false;
};

// Whether the name itself (not a link's target) is a regular file; its size in *size.
bool isRegularFile(const char *name, uint64_t *size = nullptr);

// What a check refused, for a message: `"arvocliconf.ini" is a FIFO, not a regular file`,
// `"x.rom" is larger than the 16777216 bytes allowed`, `"x" cannot be opened: Permission
// denied`. Empty for ACCEPTED.
std::string describeFileCheck(const char *name, const FileCheck &check);

// Whether the rule itself refused a file the system would have let be used (no regular file,
// too large, a read that failed), as against a missing file or an open the system refused,
// which callers report in their own words.
bool refusedByRule(const FileCheck &check);

// When the file cannot be used, for whatever reason (the rule, a missing folder, a link loop, a
// name too long, the rights), prints `<describeFileCheck>: <consequence>` on standard error,
// once per name in a run (a file several writers open is named once). For the files a command
// names, whose own failure text never says why.
void reportRefusedFile(const char *name, const FileCheck &check, const char *consequence);

// "a directory", "a FIFO", "a symbolic link", ...
const char *fileKindText(platform::FileKind kind);
