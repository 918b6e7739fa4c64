/*
 * Opens files through the platform layer and lets one function, judge, turn what the open found
 * into a FileCheck, which the callers test and the message functions put into words.
 * OutputFileWriter adds undo to this: an open records what is needed to restore the target, the
 * writes remember the first failure, and commit either makes the result final or rolls it back. A
 * whole file is built under a temporary name and renamed; an appended file is changed in place and
 * cut back. Each open must end in commit or discard, and the destructor discards what is left.
 */
#include "core/regular_file.h"

#include <mutex>
#include <set>
#include <vector>

#include "platform/interrupt.h"

using platform::FileFacts;
using platform::FileKind;

namespace {

// Fills the check from what the open found; true when the file may be used.
bool judge(FILE *file, const FileFacts &facts, int error, uint64_t limit, FileCheck *check) {
  *check = FileCheck();
  check->kind = facts.kind;
  check->size = facts.size;
  check->limit = limit;
  check->error = error;
  if (file != nullptr && facts.kind == FileKind::REGULAR) {
    // A file of exactly the limit is accepted.
    if (facts.size > limit) {
      check->rule = FileRule::TOO_LARGE;
      return false;
    }
    check->rule = FileRule::ACCEPTED;
    return true;
  }
  // An open without an error that found something other than a regular file is the rule's own
  // refusal. An absent kind gives ABSENT whatever the error, and the code stays in the check, so
  // describeFileCheck can still give the system's reason. What remains is an open the system
  // refused.
  if (error == 0 && facts.kind != FileKind::ABSENT) {
    check->rule = FileRule::NOT_REGULAR;
  } else if (facts.kind == FileKind::ABSENT) {
    check->rule = FileRule::ABSENT;
  } else {
    check->rule = FileRule::UNOPENABLE;
  }
  return false;
}

}  // namespace

FILE *openRegularFile(const char *name, uint64_t limit, FileCheck *check) {
  FileFacts facts;
  int error = 0;
  FILE *file = platform::openForReading(name, &facts, &error);
  // An accepted stream belongs to the caller, who closes it; a refused one is closed here.
  if (judge(file, facts, error, limit, check)) return file;
  if (file != nullptr) fclose(file);
  return nullptr;
}

FileRule readRegularFile(const char *name, uint64_t limit, std::string *contents,
                         FileCheck *check) {
  contents->clear();
  FILE *file = openRegularFile(name, limit, check);
  if (file == nullptr) return check->rule;
  std::vector<char> chunk(1 << 16);
  // The bytes gather here and reach contents only at the end, so a failure halfway leaves contents
  // empty.
  std::string text;
  bool failed = false;
  for (;;) {
    size_t n = fread(chunk.data(), 1, chunk.size(), file);
    // fread gives 0 at the end of the file and on an error alike; only ferror tells them apart.
    if (n == 0) {
      failed = ferror(file) != 0;
      break;
    }
    // One byte past the limit is enough to know.
    if (text.size() + n > limit) {
      // With a limit of 100 and 90 bytes held, a chunk of 20 ends the loop. The size is then
      // reported as 101, the least it must be, since the rest is not read.
      check->rule = FileRule::TOO_LARGE;
      check->size = limit + 1;
      break;
    }
    text.append(chunk.data(), n);
  }
  fclose(file);
  if (failed) {
    // Error 0 marks a failed read as against a refused open: describeFileCheck then says "cannot
    // be read" and refusedByRule answers true.
    check->rule = FileRule::UNOPENABLE;
    check->error = 0;  // opened, but a read failed
  }
  if (check->rule == FileRule::ACCEPTED) contents->swap(text);
  return check->rule;
}

namespace {

FILE *openAppended(const char *name, bool followLinks, bool readable, FileCheck *check) {
  FileFacts facts;
  int error = 0;
  FILE *file = platform::openForAppending(name, followLinks, readable, &facts, &error);
  // The largest limit there is, so an output file is never refused as TOO_LARGE.
  if (judge(file, facts, error, UINT64_MAX, check)) return file;
  if (file != nullptr) fclose(file);
  return nullptr;
}

}  // namespace

FILE *openRegularFileForAppend(const char *name, FileCheck *check) {
  return openAppended(name, false, false, check);
}

FILE *openRegularOutputFile(const char *name, bool readable, FileCheck *check) {
  return openAppended(name, true, readable, check);
}

FILE *openRegularOutputFileReplacing(const char *name, FileCheck *check) {
  FileFacts facts;
  int error = 0;
  FILE *file = platform::openForReplacing(name, &facts, &error);
  if (judge(file, facts, error, UINT64_MAX, check)) return file;
  if (file != nullptr) fclose(file);
  return nullptr;
}

OutputFileWriter::~OutputFileWriter() { discard(); }

// Call this right after the failing step, before another call can replace the system's error.
// Later failures keep the first code, which names the real cause.
void OutputFileWriter::failed() {
  if (!failed_) error_ = platform::lastFileError();
  failed_ = true;
}

void OutputFileWriter::begin(bool whole) {
  // An earlier file still pending is undone first, and this must come before whole_ changes,
  // because undo chooses its way of restoring by it.
  discard();
  failed_ = false;
  error_ = 0;
  wrote_ = false;
  whole_ = whole;
}

bool OutputFileWriter::openWhole(const char *name, FileCheck *check) {
  begin(true);
  *check = FileCheck();
  int error = 0;
  if (name == nullptr || !platform::followedName(name, &target_, &error)) {
    check->rule = FileRule::UNOPENABLE;
    check->error = error;
    return false;
  }
  // What stands at the target is looked at before anything is made: only a regular file is
  // ever replaced.
  const FileFacts facts = platform::fileFactsOf(target_.c_str());
  check->kind = facts.kind;
  if (facts.kind != FileKind::ABSENT && facts.kind != FileKind::REGULAR) {
    check->rule = FileRule::NOT_REGULAR;
    return false;
  }
  // The new file stands beside the target because a rename replaces a file in one step only within
  // one file system.
  file_ = platform::createUniqueFile(target_, &temp_, &error);
  if (file_ == nullptr) {
    check->rule = FileRule::UNOPENABLE;
    check->error = error;
    return false;
  }
  // From here an interrupt can remove the temporary file; the slot is given back once the file has
  // been renamed or removed.
  held_ = platform::holdTemporary(temp_.c_str());
  pending_ = true;
  check->rule = FileRule::ACCEPTED;
  return true;
}

bool OutputFileWriter::openAppended(const char *name, bool readable, FileCheck *check) {
  begin(false);
  int error = 0;
  // A name that cannot be followed is kept as given; the open below then decides about it and
  // fills the check.
  if (name == nullptr || !platform::followedName(name, &target_, &error)) target_ = name != nullptr ? name : "";
  // This must be asked before the open, which creates a missing file: afterwards undo could not
  // tell a file to remove from one to cut back.
  existed_ = platform::fileFactsOf(target_.c_str()).kind != FileKind::ABSENT;
  file_ = openRegularOutputFile(name, readable, check);
  if (file_ == nullptr) return false;
  // The length to return to: a file of 500 bytes that took 200 more is cut back to 500 when the
  // commit fails.
  size_ = existed_ ? check->size : 0;
  pending_ = true;
  return true;
}

bool OutputFileWriter::write(const void *bytes, size_t size) {
  // Without an open stream the write fails with no system error, so error_ is left as it was.
  if (file_ == nullptr) failed_ = true;
  if (failed_ || size == 0) return !failed_;
  wrote_ = true;
  if (fwrite(bytes, 1, size, file_) != size) failed();
  return !failed_;
}

int OutputFileWriter::vprintf(const char *format, va_list args) {
  if (file_ == nullptr) failed_ = true;
  if (failed_) return -1;
  wrote_ = true;
  const int n = vfprintf(file_, format, args);
  if (n < 0) failed();
  return failed_ ? -1 : n;
}

bool OutputFileWriter::flush() {
  // ferror also catches failures of writes made directly through stream(), which write and vprintf
  // never saw.
  if (!failed_ && file_ != nullptr && (platform::flushFile(file_) != 0 || ferror(file_) != 0)) {
    failed();
  }
  return file_ != nullptr && !failed_;
}

// The order matters: flush, close, then rename, so that the target is replaced only after every
// buffered byte was accepted. Without a pending file it answers false and leaves *why alone.
bool OutputFileWriter::commit(FileCheck *why) {
  if (!pending_) return false;
  bool good = flush();
  // fclose can still report a failed write. The stream is gone even then, so file_ becomes null
  // either way; an error from the flush is kept over this one.
  if (fclose(file_) != 0 && good) {
    failed();
    good = false;
  }
  file_ = nullptr;
  if (good && whole_ && platform::renameFile(temp_.c_str(), target_.c_str()) != 0) {
    failed();
    good = false;
  }
  if (good) {
    // The temporary name no longer exists after the rename, so there is nothing left to remove.
    if (whole_) temp_.clear();
    platform::releaseTemporary(held_);
    held_ = -1;
    pending_ = false;
    return true;
  }
  writeFailed(why);
  undo();
  return false;
}

bool OutputFileWriter::writeFailed(FileCheck *why) const {
  if (failed_ && why != nullptr) {
    *why = FileCheck();
    why->rule = FileRule::UNWRITABLE;
    why->kind = FileKind::REGULAR;
    why->error = error_;
  }
  return failed_;
}

void OutputFileWriter::discard() {
  // The stream is closed before undo, so that no buffered bytes are written after the file was cut
  // back.
  if (file_ != nullptr) fclose(file_);
  file_ = nullptr;
  if (pending_) undo();
}

// Restores the target by how it was opened: a whole file only loses its temporary file, as the
// target was not touched yet; an appended file the open created is removed; one that existed is
// cut back, and only if write or vprintf sent something.
void OutputFileWriter::undo() {
  pending_ = false;
  if (whole_) {
    if (!temp_.empty()) platform::removeFile(temp_.c_str());
    temp_.clear();
    platform::releaseTemporary(held_);
    held_ = -1;
  } else if (!existed_) {
    platform::removeFile(target_.c_str());
  } else if (wrote_) {
    platform::truncateFile(target_.c_str(), size_);
  }
}

bool isRegularFile(const char *name, uint64_t *size) {
  FileFacts facts = platform::fileFactsOf(name);
  if (size != nullptr) *size = facts.size;
  return facts.kind == FileKind::REGULAR;
}

const char *fileKindText(FileKind kind) {
  switch (kind) {
    case FileKind::ABSENT: return "absent";
    case FileKind::REGULAR: return "a regular file";
    case FileKind::DIRECTORY: return "a directory";
    case FileKind::LINK: return "a symbolic link";
    case FileKind::FIFO: return "a FIFO";
    case FileKind::DEVICE: return "a device";
    case FileKind::SOCKET: return "a socket";
    case FileKind::OTHER: break;
  }
  return "a special file";
}

std::string describeFileCheck(const char *name, const FileCheck &check) {
  std::string quoted = std::string("\"") + (name != nullptr ? name : "") + "\"";
  switch (check.rule) {
    case FileRule::ACCEPTED: return std::string();
    case FileRule::ABSENT:
      // A missing folder, a dangling link or a link loop: the system's reason says which.
      if (check.error != 0) return quoted + " cannot be opened: " + platform::errorText(check.error);
      return quoted + " does not exist";
    case FileRule::UNOPENABLE:
      if (check.error == 0) return quoted + " cannot be read";
      return quoted + " cannot be opened: " + platform::errorText(check.error);
    case FileRule::NOT_REGULAR:
      return quoted + " is " + fileKindText(check.kind) + ", not a regular file";
    case FileRule::TOO_LARGE:
      return quoted + " is larger than the " + std::to_string(check.limit) + " bytes allowed";
    case FileRule::UNWRITABLE:
      if (check.error == 0) return quoted + " cannot be written";
      return quoted + " cannot be written: " + platform::errorText(check.error);
  }
  return std::string();
}

bool refusedByRule(const FileCheck &check) {
  // Only a failed read has error 0 here; a refused open carries the system's code and is not
  // counted.
  return check.rule == FileRule::NOT_REGULAR || check.rule == FileRule::TOO_LARGE ||
         (check.rule == FileRule::UNOPENABLE && check.error == 0);
}

bool nothingThere(const FileCheck &check) {
  // A link loop is ABSENT too, but with another error code, so it does not pass for a missing
  // file.
  return check.rule == FileRule::ABSENT && (check.error == 0 || platform::isNoSuchFile(check.error));
}

namespace {

// The names reported in this run. Never destroyed: the library's exit handlers still log
// after static destruction began.
std::mutex &reportedGuard() {
  static std::mutex *guard = new std::mutex;
  return *guard;
}

std::set<std::string> &reportedNames() {
  static std::set<std::string> *reported = new std::set<std::string>;
  return *reported;
}

}  // namespace

void reportRefusedFile(const char *name, const FileCheck &check, const char *consequence) {
  // No name is no file a user named (an output left unset).
  if (check.rule == FileRule::ACCEPTED || name == nullptr || name[0] == '\0') return;
  {
    std::lock_guard<std::mutex> lock(reportedGuard());
    // The name alone is the key: a second refusal of the same name stays silent even for another
    // reason. The lock covers the set only, not the printing.
    if (!reportedNames().insert(name).second) return;
  }
  fprintf(stderr, "%s: %s\n", describeFileCheck(name, check).c_str(), consequence);
}

void forgetRefusedFileReports() {
  std::lock_guard<std::mutex> lock(reportedGuard());
  reportedNames().clear();
}
