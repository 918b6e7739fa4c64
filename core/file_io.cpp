/*
 * Implements the file service on standard C streams, and the keyboard service used for paging.
 * Each open wraps a stream in a handle and registers it, and later calls look the handle up before
 * touching it. Writes, flushes and closes of command output files go to their writer, which
 * decides whether the data is kept; other handles use the stream directly. Closing or discarding
 * unregisters the handle and deletes it. Separately, a map guarded by a mutex remembers the
 * earlier state of appended output files, so that a failed run can be rolled back.
 */
#include "core/file_io.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "core/regular_file.h"
#include "platform/console.h"
#include "platform/os.h"

FileHandle::~FileHandle() = default;
FileHandleLibStdC::~FileHandleLibStdC() = default;
FileIO::~FileIO() = default;
Keyboard::~Keyboard() = default;

FileIO *FileIO::getInstance() { return FileIOLibStdC::getInstance(); }

FileIOLibStdC *FileIOLibStdC::getInstance() {
  static FileIOLibStdC instance;
  return &instance;
}

// The variadic forms only forward to the virtual va_list forms, so an implementation overrides
// those alone.
int32_t FileIO::printf(FileHandle *handle, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int32_t n = vprintf(handle, format, args);
  va_end(args);
  return n;
}

int32_t FileIO::scanf(FileHandle *handle, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int32_t n = vscanf(handle, format, args);
  va_end(args);
  return n;
}

namespace {

// The handles this service created and has not closed yet; anything else is refused, so a
// stale or foreign handle never reaches the standard library.
class HandleRegistry {
 public:
  void add(FileHandle *h) {
    std::lock_guard<std::mutex> lock(mutex_);
    handles_.insert(h);
  }
  // Checks and removes in one locked step, so of two closes of a plain handle only one gets to
  // delete it.
  bool take(FileHandle *h) {
    std::lock_guard<std::mutex> lock(mutex_);
    return handles_.erase(h) == 1;
  }
  bool contains(FileHandle *h) {
    std::lock_guard<std::mutex> lock(mutex_);
    return handles_.count(h) == 1;
  }

 private:
  std::mutex mutex_;
  std::unordered_set<FileHandle *> handles_;
};

HandleRegistry &registry() {
  static HandleRegistry instance;
  return instance;
}

// The lookup uses only the pointer's value, so a stale handle is not dereferenced. The cast holds
// because every handle registered here derives from FileHandleLibStdC.
FILE *streamOf(FileHandle *handle) {
  if (handle == nullptr || !registry().contains(handle)) return nullptr;
  return static_cast<FileHandleLibStdC *>(handle)->getFile();
}

// strchr also finds the terminating zero of its string, so the zero character has to be excluded
// first.
bool isConversionLetter(char c) { return c != '\0' && strchr("EGefgXcdiouxps", c) != nullptr; }

}  // namespace

// The registry is made first so that it outlives the service and every user of it.
FileIOLibStdC::FileIOLibStdC() { registry(); }

namespace {

// Takes over the stream: when no handle can be allocated it is closed here, as the caller has no
// other way to reach it. A null stream gives a null handle, so the open functions can pass their
// result straight in.
FileHandle *handleOf(FILE *file) {
  if (file == nullptr) return nullptr;
  FileHandleLibStdC *handle = new (std::nothrow) FileHandleLibStdC;
  if (handle == nullptr) {
    fclose(file);
    return nullptr;
  }
  handle->setFile(file);
  registry().add(handle);
  return handle;
}

// The handle of an output file a command names: its stream is the writer's.
struct OutputFileHandle : FileHandleLibStdC {
  // Owns the stream that getFile returns, so such a handle is ended through commit or discard and
  // not with fclose.
  std::unique_ptr<OutputFileWriter> writer;
  std::string name;  // as the command named it
};

// Null for a plain handle as well as for an unknown one; callers then take the ordinary stream
// path.
OutputFileHandle *outputOf(FileHandle *handle) {
  if (handle == nullptr || !registry().contains(handle)) return nullptr;
  return dynamic_cast<OutputFileHandle *>(handle);
}

FileHandle *outputHandleOf(std::unique_ptr<OutputFileWriter> writer, const char *name) {
  std::unique_ptr<OutputFileHandle> handle(new (std::nothrow) OutputFileHandle);
  if (handle == nullptr) return nullptr;  // the writer goes, and leaves the file as it was
  handle->setFile(writer->stream());
  handle->writer = std::move(writer);
  handle->name = name;
  registry().add(handle.get());
  // The registry holds plain pointers and owns nothing; from here close or discard deletes the
  // handle.
  return handle.release();
}

// What an appended output file held before the run first opened it (or at keepOutputFile).
struct KeptOutput {
  std::string target;  // the name after links
  bool existed = false;
  uint64_t size = 0;
};

// Never destroyed: the console print service writes out what it still holds at exit.
std::mutex &keptMutex() {
  static std::mutex *instance = new std::mutex;
  return *instance;
}

std::map<std::string, KeptOutput> &keptOutputs() {
  static auto *instance = new std::map<std::string, KeptOutput>;
  return *instance;
}

KeptOutput outputFileNow(const char *name) {
  KeptOutput kept;
  int error = 0;
  // When the links cannot be followed, the name itself serves as the target.
  if (!platform::followedName(name, &kept.target, &error)) kept.target = name;
  const platform::FileFacts facts = platform::fileFactsOf(kept.target.c_str());
  kept.existed = facts.kind != platform::FileKind::ABSENT;
  kept.size = facts.size;
  return kept;
}

}  // namespace

FileHandle *FileIOLibStdC::open(const char *name, const char *mode) {
  if (name == nullptr || mode == nullptr) return nullptr;
  return handleOf(platform::openSharedFile(name, mode));
}

FileHandle *FileIOLibStdC::openLogForAppend(const char *name, FileCheck *check) {
  FileCheck ignored;
  return handleOf(openRegularFileForAppend(name, check != nullptr ? check : &ignored));
}

FileHandle *FileIOLibStdC::openOutputFile(const char *name, bool readable) {
  if (name == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> lock(keptMutex());
    // Only the first open records the state. If a file of 100 bytes grows to 150 and is opened
    // again, the record still says 100, and a restore cuts it back to that. The key is the name as
    // given, so two spellings of one path have separate records.
    if (keptOutputs().count(name) == 0) keptOutputs()[name] = outputFileNow(name);
  }
  FileCheck check;
  std::unique_ptr<AppendedOutputFile> writer(new (std::nothrow) AppendedOutputFile);
  if (writer == nullptr) return nullptr;
  if (!writer->open(name, readable, &check)) {
    reportRefusedFile(name, check, "nothing is written to it");
    return nullptr;
  }
  return outputHandleOf(std::move(writer), name);
}

FileHandle *FileIOLibStdC::openOutputFileReplacing(const char *name, FileCheck *check) {
  if (name == nullptr) return nullptr;
  FileCheck own;
  std::unique_ptr<WholeOutputFile> writer(new (std::nothrow) WholeOutputFile);
  if (writer == nullptr) return nullptr;
  if (!writer->open(name, check != nullptr ? check : &own)) {
    if (check == nullptr) reportRefusedFile(name, own, "nothing is written to it");
    return nullptr;
  }
  return outputHandleOf(std::move(writer), name);
}

void FileIOLibStdC::keepOutputFile(const char *name) {
  if (name == nullptr) return;
  std::lock_guard<std::mutex> lock(keptMutex());
  auto kept = keptOutputs().find(name);
  // Replaces an existing record only; a name that was not opened for appending has nothing to go
  // back to and is ignored.
  if (kept != keptOutputs().end()) kept->second = outputFileNow(name);
}

void FileIOLibStdC::restoreOutputFile(const char *name) {
  if (name == nullptr) return;
  KeptOutput kept;
  {
    std::lock_guard<std::mutex> lock(keptMutex());
    auto found = keptOutputs().find(name);
    if (found == keptOutputs().end()) return;
    // Copied under the lock, so that the file work below runs without holding it.
    kept = found->second;
  }
  // Only a regular file is cut or removed; what came to stand there meanwhile is left.
  const KeptOutput now = outputFileNow(name);
  if (platform::fileFactsOf(now.target.c_str()).kind != platform::FileKind::REGULAR) return;
  if (!kept.existed) {
    // The file did not exist before the run, so going back means removing it, not leaving it
    // empty.
    platform::removeFile(now.target.c_str());
  } else if (now.size > kept.size) {
    // Reached only when the file has grown; one at or below the recorded size is left alone, since
    // truncating to a larger size could not bring lost bytes back.
    platform::truncateFile(now.target.c_str(), kept.size);
  }
}

void FileIOLibStdC::forgetOutputFiles() {
  std::lock_guard<std::mutex> lock(keptMutex());
  keptOutputs().clear();
}

FileHandle *FileIOLibStdC::openInputFile(const char *name, uint64_t limit, FileCheck *check) {
  if (name == nullptr) return nullptr;
  FileCheck own;
  FILE *file = openRegularFile(name, limit, check != nullptr ? check : &own);
  // With a check given the caller does the telling, so the refusal is not printed as well.
  if (file == nullptr && check == nullptr) reportRefusedFile(name, own, "it is not read");
  return handleOf(file);
}

// Output files are committed, others just closed. The handle is unregistered and deleted even when
// this fails, so a failed close cannot be retried, and a second close finds no registration and
// returns 0.
int32_t FileIOLibStdC::close(FileHandle *handle) {
  if (OutputFileHandle *output = outputOf(handle)) {
    registry().take(handle);
    FileCheck why;
    const bool kept = output->writer->commit(&why);
    if (!kept) reportRefusedFile(output->name.c_str(), why, "it is left as it was");
    delete output;
    return kept ? 0 : -1;
  }
  if (handle == nullptr || !registry().take(handle)) return 0;
  FileHandleLibStdC *h = static_cast<FileHandleLibStdC *>(handle);
  int32_t result = h->getFile() != nullptr ? fclose(h->getFile()) : 0;
  delete h;
  return result;
}

void FileIOLibStdC::discard(FileHandle *handle) {
  OutputFileHandle *output = outputOf(handle);
  // A plain handle has nothing to roll back, so discarding it is an ordinary close.
  if (output == nullptr) {
    close(handle);
    return;
  }
  registry().take(handle);
  // A command that gives up after a write failed says so in its own words; why is said here.
  FileCheck why;
  // The failure has to be asked for before the writer is discarded and deleted.
  if (output->writer->writeFailed(&why)) reportRefusedFile(output->name.c_str(), why, "it is left as it was");
  output->writer->discard();
  delete output;
}

uint64_t FileIOLibStdC::read(void *buffer, uint32_t itemSize, uint32_t itemCount,
                             FileHandle *handle) {
  FILE *file = streamOf(handle);
  if (file == nullptr || buffer == nullptr) return 0;
  return fread(buffer, itemSize, itemCount, file);
}

uint64_t FileIOLibStdC::write(const void *buffer, uint32_t itemSize, uint32_t itemCount,
                              FileHandle *handle) {
  if (OutputFileHandle *output = outputOf(handle)) {
    if (buffer == nullptr) return 0;
    // Multiplied in 64 bits: 65536 items of 65536 bytes are 4294967296, which would wrap to 0 in
    // 32 bits.
    const uint64_t size = uint64_t{itemSize} * itemCount;
    // An output file reports all items or none, never a partial count, so callers compare the
    // result with the count they passed.
    return output->writer->write(buffer, static_cast<size_t>(size)) ? itemCount : 0;
  }
  FILE *file = streamOf(handle);
  if (file == nullptr || buffer == nullptr) return 0;
  return fwrite(buffer, itemSize, itemCount, file);
}

int32_t FileIOLibStdC::seek(FileHandle *handle, int32_t offset, int32_t origin) {
  FILE *file = streamOf(handle);
  if (file == nullptr) return 0;
  // The service's own origins -2 and -1 become SEEK_SET and SEEK_END; other values go to fseek
  // unchanged.
  int whence = origin == FILEIO_SEEK_START ? SEEK_SET : origin == FILEIO_SEEK_END ? SEEK_END
                                                                                  : origin;
  return fseek(file, static_cast<long>(offset), whence) == 0 ? 0 : -1;
}

int32_t FileIOLibStdC::tell(FileHandle *handle) {
  FILE *file = streamOf(handle);
  if (file == nullptr) return 0;
  long pos = ftell(file);
  // The result has 32 bits, so a position beyond INT32_MAX is reported as -1, just like a failed
  // ftell.
  if (pos < 0 || pos > INT32_MAX) return -1;
  return static_cast<int32_t>(pos);
}

int32_t FileIOLibStdC::vprintf(FileHandle *handle, const char *format, va_list args) {
  if (OutputFileHandle *output = outputOf(handle)) {
    return format == nullptr ? 0 : output->writer->vprintf(format, args);
  }
  FILE *file = streamOf(handle);
  if (file == nullptr || format == nullptr) return 0;
  return vfprintf(file, format, args);
}

char *FileIOLibStdC::gets(char *buffer, int32_t size, FileHandle *handle) {
  FILE *file = streamOf(handle);
  if (file == nullptr || buffer == nullptr || size <= 0) return nullptr;
  return fgets(buffer, size, file);
}

int32_t FileIOLibStdC::error(FileHandle *handle) {
  FILE *file = streamOf(handle);
  return file == nullptr ? 0 : ferror(file);
}

int32_t FileIOLibStdC::eof(FileHandle *handle) {
  FILE *file = streamOf(handle);
  return file == nullptr ? 0 : feof(file);
}

// Walks the format and hands fscanf one conversion at a time, adding up the results. For "%d,%5s"
// on the input "12,ab" the number, the comma and the text add one each, giving 3.
int32_t FileIOLibStdC::vscanf(FileHandle *handle, const char *format, va_list args) {
  FILE *file = streamOf(handle);
  if (file == nullptr || format == nullptr) return -1;
  int32_t count = 0;
  const char *p = format;
  while (*p != '\0') {
    if (*p != '%' || p[1] == '%') {
      char expected = *p;
      int c = fgetc(file);
      if (c != EOF) {
        count += 1;
        if (static_cast<char>(c) != expected) fseek(file, -1, SEEK_CUR);
      }
      // "%%" takes two characters of the format but stands for one percent sign in the input.
      p += (*p == '%') ? 2 : 1;
      continue;
    }
    // One conversion: from the % up to and including its conversion letter.
    const char *q = p + 1;
    while (*q != '\0' && !isConversionLetter(*q) && *q != '[') ++q;
    if (*q == '\0') break;
    std::string piece(p, static_cast<size_t>(q - p));
    if (*q == '[') {
      const char *end = q + 1;
      // A closing bracket right after "[" or "[^" belongs to the set: in "%5[^]]" the first one is
      // a member and the second ends the set.
      if (*end == '^') ++end;
      if (*end == ']') ++end;
      while (*end != '\0' && *end != ']') ++end;
      if (*end == '\0') break;
      q = end;
    }
    // The piece so far stops just before the letter or "[", so its size is the offset from which
    // the rest is copied; "%" becomes "%d", for instance.
    piece.append(p + piece.size(), q + 1);
    bool suppressed = piece.find('*') != std::string::npos;
    bool text = *q == 's' || *q == ']';
    if (text && !suppressed && strpbrk(piece.c_str(), "123456789") == nullptr)
      break;  // a text without a width could overrun the caller's buffer
    // The piece is one conversion cut from the caller's format, checked above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (suppressed) {
      // A conversion with "*" stores nothing, so no argument is taken; taking one would shift the
      // targets of all later conversions.
      count += fscanf(file, piece.c_str());
    } else {
      void *target = va_arg(args, void *);
      count += fscanf(file, piece.c_str(), target);
    }
#pragma GCC diagnostic pop
    p = q + 1;
  }
  return count;
}

int32_t FileIOLibStdC::remove(const char *name) {
  if (name == nullptr) return -1;
  return ::remove(name) == 0 ? 0 : -1;
}

int32_t FileIOLibStdC::rename(const char *oldName, const char *newName) {
  if (oldName == nullptr || newName == nullptr) return -1;
  return platform::renameFile(oldName, newName);
}

int32_t FileIOLibStdC::flush(FileHandle *handle) {
  if (OutputFileHandle *output = outputOf(handle)) return output->writer->flush() ? 0 : -1;
  FILE *file = streamOf(handle);
  if (file == nullptr) return 0;
  // The error flag is checked too, because an earlier write may have failed even though this flush
  // succeeds.
  return platform::flushFile(file) == 0 && ferror(file) == 0 ? 0 : -1;
}

namespace {
// Set by overrideInstance and not owned: it is never deleted here, so it must outlive its use.
Keyboard *keyboardOverride = nullptr;
}

Keyboard *Keyboard::getInstance() {
  if (keyboardOverride != nullptr) return keyboardOverride;
  return OsKeyboard::getInstance();
}

// Returning the previous keyboard lets a caller put it back afterwards.
Keyboard *Keyboard::overrideInstance(Keyboard *keyboard) {
  Keyboard *previous = keyboardOverride;
  keyboardOverride = keyboard;
  return previous;
}

OsKeyboard *OsKeyboard::getInstance() {
  static OsKeyboard instance;
  return &instance;
}

int32_t OsKeyboard::getKey() {
  // Output written so far must be visible before the wait.
  fflush(stdout);
  return platform::readKeyNoEcho();
}

bool OsKeyboard::isConsole() { return platform::stdinIsConsole(); }

void waitAtPageEnd(bool emptyLine) {
  Keyboard *keyboard = Keyboard::getInstance();
  if (!keyboard->isConsole()) return;
  fputs(emptyLine ? "Press any key to continue\n\n" : "Press any key to continue\n", stdout);
  // The prompt may still sit in the buffer of standard output; the console keyboard flushes it
  // before waiting.
  keyboard->getKey();
}
