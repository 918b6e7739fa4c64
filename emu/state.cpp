#include "emu/state.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <new>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "emu/default_machine.h"
#include "emu/emulator.h"
#include "emu/faults.h"
#include "emu/machine.h"
#include "emu/plain_json.h"

namespace emu {

namespace {

constexpr int kMaxLinkHops = 40;
constexpr size_t kMaxReasonLength = 300;
constexpr uint64_t kDefaultLockWaitMs = 20000;

struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  int64_t mtimeNs = 0;
  int64_t ctimeNs = 0;
  bool operator==(const FileIdentity &o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs &&
           ctimeNs == o.ctimeNs;
  }
};

FileIdentity identityOf(const struct stat &st) {
  FileIdentity id;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return id;
}

std::string errnoText(int err) { return std::strerror(err); }

// The process's id, asked of the kernel once and again only in a forked child: every access
// compares it with the owner of the open session and lock (a child must not take its parent's
// for its own), and a command makes a few hundred accesses, each a system call that costs
// microseconds on a virtual machine.
pid_t cachedPid = 0;

void refreshPid() { cachedPid = ::getpid(); }

pid_t processId() {
  static const bool registered = [] {
    refreshPid();
    ::pthread_atfork(nullptr, nullptr, refreshPid);
    return true;
  }();
  (void)registered;
  return cachedPid;
}

bool makeParents(const std::string &path) {
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    std::string dir = path.substr(0, pos);
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
      return false;
    }
  }
  return true;
}

// What a file that is not a regular file is, for the message that refuses it.
const char *kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Why a file cannot be a state file, or empty when it can.
std::string refusedFile(const struct stat &st) {
  if (S_ISREG(st.st_mode)) {
    if (static_cast<uint64_t>(st.st_size) > kMaxStateFileBytes) {
      return "is larger than the " + std::to_string(kMaxStateFileBytes >> 20) +
             " MiB a state file may have (" + std::to_string(st.st_size) + " bytes)";
    }
    return std::string();
  }
  if (S_ISDIR(st.st_mode)) return "is a directory, not a state file";
  return std::string("is not a regular file (it is ") + kindOf(st.st_mode) + ")";
}

// The file a path names once the symbolic links of its last part are followed; a dangling
// link names the file it points to, which is then created there.
bool followLinks(const std::string &path, std::string *file, std::string *why) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) {
        *file = current;
        return true;
      }
      *why = "cannot be examined: " + errnoText(errno);
      return false;
    }
    if (!S_ISLNK(st.st_mode)) {
      *file = current;
      return true;
    }
    char target[PATH_MAX];
    ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
    if (n <= 0) {
      *why = "is a symbolic link that cannot be read: " + errnoText(errno);
      return false;
    }
    std::string next(target, static_cast<size_t>(n));
    if (next[0] != '/') {
      size_t slash = current.rfind('/');
      next = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + next;
    }
    current = next;
  }
  *why = "is a chain of more than " + std::to_string(kMaxLinkHops) + " symbolic links";
  return false;
}

constexpr uint64_t kMaxLockWaitMs = 0xFFFFFFFFull;

// The setting's wait: a decimal number of milliseconds up to 2^32 - 1. Anything else is
// refused once on standard error, saying the wait used instead.
uint64_t lockWaitMilliseconds() {
  const char *v = std::getenv("ARVOCLI_EMULATOR_LOCK_WAIT_MS");
  if (v == nullptr || *v == '\0') return kDefaultLockWaitMs;
  uint64_t ms = 0;
  bool good = true;
  for (const char *c = v; *c != '\0' && good; ++c) {
    good = *c >= '0' && *c <= '9' && c - v < 12;
    if (good) ms = ms * 10 + static_cast<uint64_t>(*c - '0');
  }
  if (good && ms <= kMaxLockWaitMs) return ms;
  static std::string refused;
  if (refused != v) {
    refused = v;
    std::fprintf(stderr,
                 "ARVOCLI_EMULATOR_LOCK_WAIT_MS=%s is not a number of milliseconds from 0 to "
                 "%llu; waiting %llu ms\n",
                 shownText(refused).c_str(), static_cast<unsigned long long>(kMaxLockWaitMs),
                 static_cast<unsigned long long>(kDefaultLockWaitMs));
  }
  return kDefaultLockWaitMs;
}

// One deadline for all the waits of a process (one command): set by the first access that
// finds the lock held; once it has passed, an access that finds the lock held fails at once.
struct LockDeadline {
  bool armed = false;
  pid_t owner = 0;  // a forked child is a command of its own
  std::chrono::steady_clock::time_point at;
};
LockDeadline lockDeadline;

void pauseMilliseconds(uint64_t ms) {
  struct timespec left;
  left.tv_sec = static_cast<time_t>(ms / 1000);
  left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// Takes the exclusive lock by the process's deadline; false with errno (EWOULDBLOCK: still
// held).
bool lockWithin(int fd, uint64_t waitMs) {
  uint64_t pause = 1;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!lockDeadline.armed || lockDeadline.owner != processId()) {
      lockDeadline.armed = true;
      lockDeadline.owner = processId();
      lockDeadline.at = now + std::chrono::milliseconds(waitMs);
    }
    if (now >= lockDeadline.at) {
      errno = EWOULDBLOCK;
      return false;
    }
    const uint64_t left = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(lockDeadline.at - now).count());
    pauseMilliseconds(pause < left ? pause : (left > 0 ? left : 1));
    pause = pause < 20 ? pause * 2 : 20;
  }
}

// Calls `each(i)` for every byte of JSON text that stands outside its strings (their opening
// quotes included) until it answers false, and answers false then.
template <class Each>
bool eachOutsideStrings(const char *text, size_t size, Each each) {
  bool inString = false;
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    inString = c == '"';
    if (!each(i)) return false;
  }
  return true;
}

// Longest nesting of arrays and objects in JSON text, counted without parsing it, stopping as
// soon as the limit is passed.
bool nestingWithin(const char *text, size_t size, int limit) {
  int depth = 0;
  return eachOutsideStrings(text, size, [&](size_t i) {
    if (text[i] == '[' || text[i] == '{') return ++depth <= limit;
    if (text[i] == ']' || text[i] == '}') --depth;
    return true;
  });
}

std::string cutReason(const std::string &why) {
  if (why.size() <= kMaxReasonLength) return why;
  return why.substr(0, kMaxReasonLength - 3) + "...";
}

// The generation word at the start of the lock file counts the saves of the state file; a store
// that finds it changed parses the file again. File times alone are too coarse for that.
class Store {
 public:
  AccessOutcome access(const std::function<MachineChange(Json &, SaveFailure *)> &fn);
  bool peek(const std::function<bool(const Json &)> &fn);
  bool begin(uint64_t *session);
  bool end(uint64_t session);
  void endAtExit();
  uint64_t generationNow();
  const std::string &error() const { return error_; }
  StateStats stats() const { return stats_; }

 private:
  bool usableSession() const;
  void dropStaleSession();
  bool openSession();
  bool finishSession();
  bool keepNow(const SaveFailure &failure);
  void sweepTemporaries();
  bool fail(const std::string &why);
  bool switchTo(const std::string &path);
  bool load(bool *created);
  bool readFile(int fd, size_t expected, std::string *text);
  bool save(const SaveFailure &failure);
  uint64_t readGeneration() const;
  void writeGeneration(uint64_t generation) const;
  bool checkedBefore(const std::string &text) const;
  void noteChecked(const std::string &text) const;

  std::mutex mutex_;
  std::string path_;     // the path as given
  std::string file_;     // the file it names, links followed
  std::string lockPath_;
  int lockFd_ = -1;
  pid_t lockOwner_ = 0;
  bool cached_ = false;
  Json machine_;
  uint64_t generation_ = 0;
  FileIdentity identity_;
  std::string error_;
  StateStats stats_;

  // The open session.
  int depth_ = 0;
  uint64_t session_ = 0;
  uint64_t lastSession_ = 0;
  pid_t sessionOwner_ = 0;
  std::string sessionPath_;
  bool created_ = false; // the file does not exist yet
  bool dirty_ = false;   // changed since loaded
  bool failed_ = false;  // an access failed: the machine is damaged, nothing is saved
  bool suspect_ = false; // a failed access may have changed the document half-way

  // A file that failed to load, so that it is not read again until it changes.
  bool badFile_ = false;
  FileIdentity badIdentity_;
  uint64_t badGeneration_ = 0;
  std::string badWhy_;
  bool exitHook_ = false;
  std::string swept_; // the file whose stale temporaries this process removed
};

Store &store();
bool statePathIs(const std::string &path);

bool Store::fail(const std::string &why) {
  error_ = "emulator state file \"" + path_ + "\": " + cutReason(why);
  return false;
}

bool Store::switchTo(const std::string &path) {
  path_ = path;
  if (path_.empty()) {
    return fail("no path (set ARVOCLI_EMULATOR or HOME)");
  }
  std::string file, why;
  if (!followLinks(path_, &file, &why)) {
    return fail(why);
  }
  // A forked child shares its parent's lock file description, and flock does not keep the
  // two apart: a new process opens its own.
  if (file == file_ && lockFd_ >= 0 && lockOwner_ == processId()) {
    return true;
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
  file_ = file;
  cached_ = false;
  // A directory, FIFO or device is refused before its lock file would be made beside it.
  struct stat named;
  if (::stat(file_.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    return fail(refusedFile(named));
  }
  if (!makeParents(file_)) {
    return fail("cannot create its folder: " + errnoText(errno));
  }
  lockPath_ = file_ + ".lock";
  lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  lockOwner_ = processId();
  if (lockFd_ < 0) {
    return fail("cannot open the lock file \"" + lockPath_ + "\": " + errnoText(errno));
  }
  struct stat st;
  if (::fstat(lockFd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(lockFd_);
    lockFd_ = -1;
    return fail("its lock file \"" + lockPath_ + "\" is not a regular file");
  }
  return true;
}

uint64_t Store::readGeneration() const {
  unsigned char word[8] = {};
  if (::pread(lockFd_, word, sizeof word, 0) != static_cast<ssize_t>(sizeof word)) {
    return 0;
  }
  uint64_t g = 0;
  for (int i = 7; i >= 0; --i) {
    g = (g << 8) | word[i];
  }
  return g;
}

uint64_t Store::generationNow() {
  std::lock_guard<std::mutex> guard(mutex_);
  // An open session keeps its own file (whatever the path says now) and the lock with it.
  if (depth_ > 0) return usableSession() ? readGeneration() : 0;
  if (!switchTo(statePath())) return 0;
  return readGeneration();
}

void Store::writeGeneration(uint64_t generation) const {
  unsigned char word[8];
  for (int i = 0; i < 8; ++i) {
    word[i] = static_cast<unsigned char>(generation >> (8 * i));
  }
  if (::pwrite(lockFd_, word, sizeof word, 0) != static_cast<ssize_t>(sizeof word)) {
    // A lost generation only costs a later store one extra parse of an unchanged file
    // when the identity test misses too; nothing else depends on it.
  }
}

// After the generation word the lock file keeps the mark of the last text the load check
// passed: the check's version, the text's length and a hash of it. A text that bears the
// mark is the one checked, byte for byte, and is not checked again (the check only reads the
// document); any other text is. The version moves when the check does.
constexpr uint64_t kLoadCheckMark = 0x4b43484b00000001ull;
constexpr off_t kCheckMarkAt = 8;

std::array<uint64_t, 3> checkMark(const std::string &text) {
  return {kLoadCheckMark, text.size(), std::hash<std::string>()(text)};
}

bool Store::checkedBefore(const std::string &text) const {
  std::array<uint64_t, 3> mark = {};
  if (::pread(lockFd_, mark.data(), sizeof mark, kCheckMarkAt) != static_cast<ssize_t>(sizeof mark)) {
    return false;
  }
  return mark == checkMark(text);
}

void Store::noteChecked(const std::string &text) const {
  const std::array<uint64_t, 3> mark = checkMark(text);
  if (::pwrite(lockFd_, mark.data(), sizeof mark, kCheckMarkAt) != static_cast<ssize_t>(sizeof mark)) {
    // A lost mark only costs the next load one more check.
  }
}

// Reads straight into the text, sized by what fstat said (one byte more to meet the end): the
// file may still grow, up to the limit.
bool Store::readFile(int fd, size_t expected, std::string *text) {
  text->resize(std::min(expected, kMaxStateFileBytes) + 1);
  size_t have = 0;
  for (;;) {
    if (have == text->size()) {
      if (have > kMaxStateFileBytes) {
        return fail("is larger than the " + std::to_string(kMaxStateFileBytes >> 20) +
                    " MiB a state file may have");
      }
      text->resize(std::min(have * 2, kMaxStateFileBytes + 1));
    }
    ssize_t n = ::read(fd, &(*text)[have], text->size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot be read: " + errnoText(errno));
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  text->resize(have);
  return true;
}

bool Store::load(bool *created) {
  *created = false;
  const uint64_t generation = readGeneration();
  struct stat st;
  if (::stat(file_.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      return fail("cannot be examined: " + errnoText(errno));
    }
    try {
      machine_ = defaultMachine();
    } catch (const std::exception &e) {
      cached_ = false;
      return fail(std::string("the default machine cannot be built: ") + e.what());
    }
    *created = true;
    noteMachineChanged();
    cached_ = true;
    generation_ = generation;
    identity_ = FileIdentity();
    return true;
  }
  FileIdentity identity = identityOf(st);
  if (cached_ && generation == generation_ && identity == identity_) {
    return true;
  }
  cached_ = false;
  if (badFile_ && generation == badGeneration_ && identity == badIdentity_) {
    return fail(badWhy_);
  }
  std::string refused = refusedFile(st);
  if (!refused.empty()) {
    return fail(refused);
  }
  int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    return fail("cannot be read: " + errnoText(errno));
  }
  // The file may have been replaced between the look and the open.
  if (::fstat(fd, &st) != 0 || !(refused = refusedFile(st)).empty()) {
    ::close(fd);
    return fail(refused.empty() ? "cannot be examined: " + errnoText(errno) : refused);
  }
  identity = identityOf(st);
  ++stats_.reads;
  std::string text;
  bool read = readFile(fd, static_cast<size_t>(st.st_size), &text);
  ::close(fd);
  if (!read) {
    return false;
  }
  Json machine;
  std::string why;
  const bool checked = checkedBefore(text);
  if (!parseState(text.data(), text.size(), !checked, &machine, &why)) {
    badFile_ = true;
    badIdentity_ = identity;
    badGeneration_ = generation;
    badWhy_ = "is damaged: " + why;
    return fail(badWhy_);
  }
  badFile_ = false;
  if (!checked) {
    noteChecked(text);
    ++stats_.checks;
  }
  // The load check began a new epoch and built the models of this document's objects, which
  // keep their addresses as the document moves in: the command is served those.
  machine_ = std::move(machine);
  ++stats_.loads;
  cached_ = true;
  generation_ = generation;
  identity_ = identity;
  return true;
}

// A made failure (SaveStep) stands in for the system call of its step, which then fails with
// its error; the rest of the save runs as it would.
bool Store::save(const SaveFailure &failure) {
  const auto madeToFail = [&failure](SaveStep step) {
    if (failure.step != step) return false;
    errno = failure.error;
    return true;
  };
  std::string text;
  try {
    // Texts taken from requests may hold any bytes; they are kept as replacement characters.
    text = machine_.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  } catch (const std::exception &e) {
    return fail(std::string("cannot be written: ") + e.what());
  }
  std::string temp = file_ + ".tmp." + std::to_string(processId());
  int fd = madeToFail(SaveStep::Open)
               ? -1
               : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    return fail("cannot be written: " + errnoText(errno));
  }
  // A write made to fail lets half the text reach the temporary first, as a disk that fills.
  const size_t writable = failure.step == SaveStep::Write ? text.size() / 2 : text.size();
  size_t done = 0;
  while (done < text.size()) {
    const bool made = done >= writable && madeToFail(SaveStep::Write);
    ssize_t n = made ? -1 : ::write(fd, text.data() + done, writable - done);
    if (n < 0 && errno == EINTR && !made) {
      continue;
    }
    if (n <= 0) {
      int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return fail("cannot be written: " + errnoText(err));
    }
    done += static_cast<size_t>(n);
  }
  // A file system may report a failed write only when the file is closed.
  if (::close(fd) != 0 || madeToFail(SaveStep::Close)) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail("cannot be written: " + errnoText(err));
  }
  if (madeToFail(SaveStep::Rename) || ::rename(temp.c_str(), file_.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail("cannot be replaced: " + errnoText(err));
  }
  generation_ = readGeneration() + 1;
  writeGeneration(generation_);
  struct stat st;
  if (::stat(file_.c_str(), &st) == 0) {
    identity_ = identityOf(st);
  } else {
    cached_ = false;
  }
  ++stats_.saves;
  return true;
}

bool Store::usableSession() const {
  // Asked at every exchange: the path is compared without being made.
  return depth_ > 0 && sessionOwner_ == processId() && statePathIs(sessionPath_);
}

void Store::dropStaleSession() {
  if (depth_ == 0) return;
  if (sessionOwner_ != processId()) {
    // Inherited from the parent process: its lock and its unsaved document are not ours.
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    cached_ = false;
    depth_ = 0;
    session_ = 0;
    return;
  }
  // The state path changed under an open session (a test switched machines): end it.
  finishSession();
}

void exitHook() { store().endAtExit(); }

bool Store::openSession() {
  ++stats_.accesses;
  if (!switchTo(statePath())) {
    return false;
  }
  const uint64_t waitMs = lockWaitMilliseconds();
  if (!lockWithin(lockFd_, waitMs)) {
    if (errno == EWOULDBLOCK) {
      return fail("another process holds its lock file \"" + lockPath_ + "\"; gave up after " +
                  std::to_string(waitMs) + " ms");
    }
    return fail("cannot lock \"" + lockPath_ + "\": " + errnoText(errno));
  }
  sweepTemporaries();
  bool created = false;
  if (!load(&created)) {
    ::flock(lockFd_, LOCK_UN);
    return false;
  }
  created_ = created;
  dirty_ = failed_ = suspect_ = false;
  depth_ = 1;
  session_ = ++lastSession_;
  sessionOwner_ = processId();
  sessionPath_ = path_;
  if (!exitHook_) {
    exitHook_ = true;
    std::atexit(exitHook);
  }
  return true;
}

bool Store::finishSession() {
  bool ok = true;
  if (!failed_ && (dirty_ || created_)) {
    SaveFailure failure;
    try {
      failure = takeSaveFault(machine_, nullptr);
    } catch (const StateError &e) {
      ok = fail(std::string("is damaged: ") + e.what());
    } catch (const Json::exception &e) {
      ok = fail(std::string("is damaged: ") + e.what());
    }
    ok = ok && save(failure);
  }
  if (!ok || (failed_ && (dirty_ || suspect_ || created_))) {
    cached_ = false; // the document in memory is not the file's
  }
  created_ = dirty_ = failed_ = suspect_ = false;
  depth_ = 0;
  session_ = 0;
  if (lockFd_ >= 0) {
    ::flock(lockFd_, LOCK_UN);
  }
  return ok;
}

// A change answered only once kept: saved now. When the save fails the machine goes back to
// what the file holds, so that nothing answers from a change that was not kept.
bool Store::keepNow(const SaveFailure &failure) {
  if (save(failure)) {
    dirty_ = created_ = false;
    return true;
  }
  const std::string why = error_;
  cached_ = false;
  bool created = false;
  if (load(&created)) {
    created_ = created;
    dirty_ = suspect_ = false;
  } else {
    failed_ = suspect_ = true; // neither kept nor the file's: the session keeps nothing more
  }
  error_ = why;
  return false;
}

// A save's temporary is "<file>.tmp.<pid>". Under the lock no save runs, so one left by a
// process that is gone (killed during its save) is removed, once a process; the temporary of
// a process still there (of another namespace, say) is its own.
void Store::sweepTemporaries() {
  if (swept_ == file_) return;
  swept_ = file_;
  const size_t slash = file_.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : file_.substr(0, slash == 0 ? 1 : slash);
  const std::string prefix = file_.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp.";
  DIR *dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const struct dirent *entry = ::readdir(dir)) {
    const char *name = entry->d_name;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
    const char *digits = name + prefix.size();
    const size_t count = std::strlen(digits);
    if (count == 0 || count > 9 || std::strspn(digits, "0123456789") != count) continue;
    const pid_t pid = static_cast<pid_t>(std::strtol(digits, nullptr, 10));
    if (pid <= 0 || (pid != processId() && (::kill(pid, 0) == 0 || errno != ESRCH))) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(::dirfd(dir), name, 0);
    }
  }
  ::closedir(dir);
}

thread_local bool insideAccess = false;

struct Inside {
  Inside() {
    if (insideAccess) {
      std::fprintf(stderr, "emulator: nested access to the machine state\n");
      std::abort();
    }
    insideAccess = true;
  }
  ~Inside() { insideAccess = false; }
};

AccessOutcome Store::access(const std::function<MachineChange(Json &, SaveFailure *)> &fn) {
  Inside inside;
  std::lock_guard<std::mutex> guard(mutex_);
  const bool own = !usableSession();
  if (own) {
    dropStaleSession();
    if (!openSession()) {
      return AccessOutcome::Failed;
    }
  } else if (failed_) {
    // The session met damage: nothing of it will be saved, so no later request may answer as
    // though its change were kept.
    return AccessOutcome::Failed;
  }
  bool ok = true;
  MachineChange change = MachineChange::None;
  SaveFailure failure;
  std::string damage;
  try {
    change = fn(machine_, &failure);
  } catch (const StateError &e) {
    damage = std::string("is damaged: ") + e.what();
  } catch (const Json::exception &e) {
    damage = std::string("is damaged: ") + e.what();
  } catch (const std::bad_alloc &) {
    ok = fail("holds more than fits in memory");
  }
  if (!damage.empty()) {
    ok = fail(damage);
    // A member found damaged in the file's own document damages the file: it is not read
    // again until it changes, whichever access met the fault.
    if (!dirty_ && !created_ && cached_) {
      badFile_ = true;
      badIdentity_ = identity_;
      badGeneration_ = generation_;
      badWhy_ = damage;
    }
  }
  if (!ok) {
    failed_ = suspect_ = true;
  } else if (change != MachineChange::None) {
    dirty_ = true;
    noteMachineChanged();
  }
  const bool kept = !ok || change != MachineChange::Now || keepNow(failure);
  const bool finished = !own || finishSession();
  if (!ok) return AccessOutcome::Failed;
  if (!kept) return AccessOutcome::NotKept;
  return finished ? AccessOutcome::Done : AccessOutcome::Failed;
}

bool Store::peek(const std::function<bool(const Json &)> &fn) {
  Inside inside;
  std::lock_guard<std::mutex> guard(mutex_);
  // Within a session of this process the machine in memory is the one: the lock is held.
  const bool inSession = usableSession();
  if (!inSession && (depth_ > 0 || !cached_ || lockFd_ < 0 || lockOwner_ != processId())) return false;
  // The path as given, its links followed by stat itself: a link turned to another file
  // answers that file's identity, which is not the one loaded. (Discovery asks this a few
  // hundred times a command; each system call saved is one per probe.)
  struct stat st;
  if (!inSession && (!statePathIs(path_) || ::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                     !(identityOf(st) == identity_) || readGeneration() != generation_)) {
    return false;
  }
  bool settled = false;
  try {
    settled = fn(machine_);
  } catch (const std::exception &) {
    return false; // a damaged member: the locked access says so
  }
  if (settled) ++stats_.unlocked;
  return settled;
}

bool Store::begin(uint64_t *session) {
  Inside inside;
  std::lock_guard<std::mutex> guard(mutex_);
  if (usableSession()) {
    ++depth_;
    *session = session_;
    return true;
  }
  dropStaleSession();
  if (!openSession()) {
    return false;
  }
  *session = session_;
  return true;
}

bool Store::end(uint64_t session) {
  Inside inside;
  std::lock_guard<std::mutex> guard(mutex_);
  if (depth_ == 0 || session != session_ || sessionOwner_ != processId()) {
    return true; // ended already, with the path it belonged to
  }
  return --depth_ > 0 || finishSession();
}

void Store::endAtExit() {
  if (insideAccess || !mutex_.try_lock()) return;
  if (depth_ > 0 && sessionOwner_ == processId() && !finishSession()) reportStateError();
  mutex_.unlock();
}

std::atomic<uint64_t> epoch{1};

// Never destroyed: the process's end frees the document at once, and a thread still running at
// exit finds the store.
Store &store() {
  static Store *instance = new Store;
  return *instance;
}

} // namespace

namespace {

// Under $HOME when $ARVOCLI_EMULATOR names no file.
constexpr const char kHomeStateFile[] = "/.local/state/arvocli/emulator.json";

// An environment variable as getenv answers it, its entry kept for the thread and looked for
// again only once the environment changed where it stood (another entry in its slot, or the
// table moved): the state path is compared at every exchange and every probe of discovery. A
// variable not found is looked for each time.
struct KeptVariable {
  const char *name;
  size_t length;
  char **table = nullptr;
  char **slot = nullptr;
  const char *entry = nullptr;
};

const char *valueOf(KeptVariable &v) {
  if (v.table != nullptr && v.table == environ && *v.slot == v.entry) return v.entry + v.length + 1;
  v.table = nullptr;
  for (char **e = environ; e != nullptr && *e != nullptr; ++e) {
    if (std::strncmp(*e, v.name, v.length) == 0 && (*e)[v.length] == '=') {
      v.table = environ;
      v.slot = e;
      v.entry = *e;
      return v.entry + v.length + 1;
    }
  }
  return nullptr;
}

const char *keptEnvironmentValue(int which) {
  thread_local KeptVariable kept[] = {{"ARVOCLI_EMULATOR", sizeof "ARVOCLI_EMULATOR" - 1},
                                      {"HOME", sizeof "HOME" - 1}};
  return valueOf(kept[which]);
}

// Whether the state path in effect now is `path`, without making its text.
bool statePathIs(const std::string &path) {
  const char *env = keptEnvironmentValue(0);
  if (env != nullptr && env[0] != '\0') return path == env;
  const char *home = keptEnvironmentValue(1);
  if (home == nullptr || home[0] == '\0') return path.empty();
  const size_t length = std::strlen(home);
  return path.size() == length + sizeof kHomeStateFile - 1 && path.compare(0, length, home) == 0 &&
         path.compare(length, std::string::npos, kHomeStateFile) == 0;
}

} // namespace

std::string statePath() {
  const char *env = std::getenv("ARVOCLI_EMULATOR");
  if (env != nullptr && env[0] != '\0') {
    return env;
  }
  const char *home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    return std::string();
  }
  return std::string(home) + kHomeStateFile;
}

bool withMachine(const std::function<bool(Json &machine)> &fn) {
  return store().access([&fn](Json &machine, SaveFailure *) {
           return fn(machine) ? MachineChange::WithSession : MachineChange::None;
         }) == AccessOutcome::Done;
}

AccessOutcome changeMachine(
    const std::function<MachineChange(Json &machine, SaveFailure *failure)> &fn) {
  return store().access(fn);
}

bool withCurrentMachine(const std::function<bool(const Json &machine)> &fn) {
  return store().peek(fn);
}

uint64_t stateGeneration() { return store().generationNow(); }

bool beginMachineSession(uint64_t *session) { return store().begin(session); }

void endMachineSession(uint64_t session) {
  if (!store().end(session)) reportStateError();
}

const std::string &stateError() { return store().error(); }

StateStats stateStats() { return store().stats(); }

void resetLockDeadline() { lockDeadline = LockDeadline(); }

uint64_t machineEpoch() { return epoch.load(); }

void noteMachineChanged() { ++epoch; }

namespace {

// Counts the elements of a value (every array, object and scalar), without recursion, and
// stops once more than `stop` are counted. depth: the deepest nesting met.
uint64_t elementsOf(const Json &value, uint64_t stop, size_t *depth) {
  struct Level {
    const Json *value;
    size_t depth;
  };
  std::vector<Level> pending{{&value, 1}};
  uint64_t count = 0;
  *depth = 0;
  while (!pending.empty() && count <= stop) {
    const Level level = pending.back();
    pending.pop_back();
    ++count;
    if (level.depth > *depth) *depth = level.depth;
    if (level.value->is_structured()) {
      for (const Json &member : *level.value) pending.push_back({&member, level.depth + 1});
    }
  }
  return count;
}

// The nesting of arrays and objects a value gets at a path: one level for each of the path's
// tokens, and the value's own (elementsOf counts a scalar as one level, a bracket does not).
size_t depthAt(const std::string &path, size_t valueDepth) {
  return static_cast<size_t>(std::count(path.begin(), path.end(), '/')) + valueDepth - 1;
}

// Applies the JSON Patch operations one at a time, holding them to the file's bounds: what
// "copy" and "move" carry counts against one budget of elements (a few hundred bytes that
// double a list would otherwise grow the document without end), and no operation nests the
// document deeper than a file may. What "add" and "replace" bring is the file's own bytes.
void applyPatchBounded(Json &machine, const Json &operations) {
  uint64_t carried = 0;
  size_t index = 0;
  for (const Json &operation : operations) {
    const std::string where = "member \"patch\" operation " + std::to_string(index++);
    try {
      const std::string op = operation.is_object() ? operation.value("op", "") : "";
      const Json *value = nullptr;
      if (op == "copy" || op == "move") {
        value = &machine.at(Json::json_pointer(operation.at("from").get<std::string>()));
      } else if ((op == "add" || op == "replace") && operation.contains("value")) {
        value = &operation["value"];
      }
      if (value != nullptr) {
        size_t depth = 0;
        const uint64_t elements = elementsOf(*value, kMaxPatchCarriedElements, &depth);
        if (op == "copy" || op == "move") carried += elements;
        if (carried > kMaxPatchCarriedElements) {
          throw StateError(where + " takes the copies past " +
                           std::to_string(kMaxPatchCarriedElements) + " elements");
        }
        if (depthAt(operation.at("path").get<std::string>(), depth) >
            static_cast<size_t>(kMaxStateNesting)) {
          throw StateError(where + " nests arrays and objects deeper than " +
                           std::to_string(kMaxStateNesting) + " levels");
        }
      }
      // The patch library takes it for granted that the place a value goes under is an
      // array or an object, and asserts rather than throws when it is not.
      if (op == "add" || op == "copy" || op == "move") {
        const Json::json_pointer target(operation.at("path").get<std::string>());
        if (!target.empty()) {
          const Json::json_pointer parent = target.parent_pointer();
          if (machine.contains(parent) && !machine.at(parent).is_structured() &&
              !machine.at(parent).is_null()) {
            throw StateError(where + " puts a value under one that is no array or object");
          }
        }
      }
      machine.patch_inplace(Json::array({operation}));
    } catch (const Json::exception &e) {
      throw StateError(where + " does not apply: " + e.what());
    }
  }
}

// Every number of the machine is an integer: one that is not (a fraction, or an integer
// beyond 64 bits that the parser can only keep as floating point) would be written back
// changed. The first one met is named by its member.
void refuseFractions(const Json &machine) {
  struct Pending {
    const Json *value;
    const std::string *name;  // of the member, or of the array that holds the value
  };
  const std::string top;
  std::vector<Pending> pending{{&machine, &top}};
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    if (next.value->is_number_float()) {
      throw StateError("member " + shownText(*next.name) +
                       " holds a number that is not an integer within 64 bits");
    }
    if (next.value->is_object()) {
      for (auto it = next.value->begin(); it != next.value->end(); ++it)
        pending.push_back({&*it, &it.key()});
    } else if (next.value->is_array()) {
      for (const Json &member : *next.value) pending.push_back({&member, next.name});
    }
  }
}

} // namespace

namespace {

// The line and column (both from 1) of the byte at `offset`.
std::string placeIn(const char *text, size_t size, size_t offset) {
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset && i < size; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// Where the count-th number of the text (from 0) begins: numbers stand only outside texts.
size_t numberAt(const char *text, size_t size, uint64_t count) {
  size_t found = size;
  bool inNumber = false;
  eachOutsideStrings(text, size, [&](size_t i) {
    const char c = text[i];
    const bool starts = c == '-' || (c >= '0' && c <= '9');
    if (starts && !inNumber && count-- == 0) {
      found = i;
      return false;
    }
    inNumber = starts || (inNumber && (c == '+' || c == '.' || c == 'e' || c == 'E'));
    return true;
  });
  return found;
}

// Builds the document as the library's own reader does, keeping the member each value belongs
// to, so that a fault of the bytes is told in the file's terms: where it stands, the member,
// and what the member must be.
class DocumentReader {
  // The library's code for a number too large for a double.
  static constexpr int kNumberOverflow = 406;

 public:
  DocumentReader(const char *text, size_t size, Json &document)
      : text_(text), size_(size), dom_(document, false) {}

  bool null() { return scalar(dom_.null()); }
  bool boolean(bool value) { return scalar(dom_.boolean(value)); }
  bool number_integer(Json::number_integer_t value) { return number(dom_.number_integer(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return number(dom_.number_unsigned(value)); }
  bool number_float(Json::number_float_t value, const std::string &lexeme) {
    return number(dom_.number_float(value, lexeme));
  }
  bool string(std::string &value) { return scalar(dom_.string(value)); }
  bool binary(Json::binary_t &value) { return scalar(dom_.binary(value)); }
  bool start_object(std::size_t n) {
    levels_.push_back({true, member(), std::string(), true});
    return dom_.start_object(n);
  }
  bool key(std::string &name) {
    levels_.back().key = name;
    levels_.back().awaitingKey = false;
    return dom_.key(name);
  }
  bool end_object() { return close(dom_.end_object()); }
  bool start_array(std::size_t n) {
    levels_.push_back({false, member(), std::string(), false});
    return dom_.start_array(n);
  }
  bool end_array() { return close(dom_.end_array()); }
  bool parse_error(std::size_t position, const std::string &lastToken, const nlohmann::detail::exception &e) {
    if (e.id == kNumberOverflow) {
      why_ = placeIn(text_, size_, numberAt(text_, size_, numbers_)) + ": " + place() +
             " must be an integer within 64 bits";
      return false;
    }
    // The position counts the byte that failed from 1.
    const size_t at = position > 0 ? position - 1 : 0;
    const std::string where = placeIn(text_, size_, at);
    const bool inName = !levels_.empty() && levels_.back().awaitingKey;
    const std::string what = inName ? "a member name in " + (levels_.back().name.empty() ? std::string("the top level") : shownText(levels_.back().name))
                                    : place();
    if (at >= size_) {
      why_ = where + ": the text ends before its JSON does";
    } else if (!lastToken.empty() && lastToken[0] == '"') {
      // The reader stops at the byte that breaks the text: one of 128 or more, or the one after
      // such a byte, is no UTF-8. The token shows a control character as "<U+001F>".
      const size_t n = lastToken.size();
      const bool utf8 = (lastToken[n - 1] & 0x80) != 0 || (n >= 2 && (lastToken[n - 2] & 0x80) != 0);
      const bool control = lastToken.size() >= 8 && lastToken.compare(lastToken.size() - 8, 5, "<U+00") == 0 &&
                           lastToken.back() == '>';
      why_ = where + ": " + what +
             (utf8 ? " must be a text of UTF-8 characters"
              : control    ? " must be a text whose control characters are escaped"
                           : " must be a text of valid escapes");
    } else {
      why_ = where + ": the text is not JSON there" + (member().empty() ? "" : " (in member " + shownText(member()) + ")");
    }
    return false;
  }

  const std::string &why() const { return why_; }

 private:
  struct Level {
    bool object;
    std::string name;  // of the member that holds the object or array
    std::string key;   // an object's member being read
    bool awaitingKey;  // an object's next string is a member name
  };

  // The member the next value belongs to: an object's member, or the array that holds it.
  std::string member() const {
    if (levels_.empty()) return std::string();
    return levels_.back().object ? levels_.back().key : levels_.back().name;
  }
  std::string place() const {
    return member().empty() ? std::string("the top level") : "member " + shownText(member());
  }
  bool number(bool taken) {
    ++numbers_;
    return scalar(taken);
  }
  bool scalar(bool taken) {
    if (!levels_.empty() && levels_.back().object) levels_.back().awaitingKey = true;
    return taken;
  }
  bool close(bool taken) {
    levels_.pop_back();
    return scalar(taken);
  }

  const char *text_;
  size_t size_;
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::vector<Level> levels_;
  uint64_t numbers_ = 0;
  std::string why_;
};

// The document of a JSON text; StateError naming the fault of the bytes.
Json parseText(const char *text, size_t size) {
  Json document;
  DocumentReader reader(text, size, document);
  if (!Json::sax_parse(text, text + size, &reader)) {
    throw StateError(reader.why().empty() ? std::string("the text is not JSON") : reader.why());
  }
  return document;
}

// The document with its "extends" and "patch" applied; `check` false leaves out the load
// check of a text that passed it before (the held models are still of a new epoch).
Json expandDocument(Json document, bool check) {
  if (!document.is_object()) {
    throw StateError("the top level must be an object");
  }
  auto base = document.find("extends");
  if (base != document.end()) {
    if (!base->is_string() || base->get<std::string>() != "default") {
      throw StateError("member \"extends\" must be \"default\"");
    }
    document.erase(base);
    Json operations = Json::array();
    auto patch = document.find("patch");
    if (patch != document.end()) {
      if (!patch->is_array()) throw StateError("member \"patch\" must be an array");
      operations = std::move(*patch);
      document.erase(patch);
    }
    Json machine = defaultMachine();
    machine.merge_patch(document);
    applyPatchBounded(machine, operations);
    document = std::move(machine);
  }
  if (!check) {
    noteMachineChanged();
    return document;
  }
  validateMachine(document);
  refuseFractions(document);
  return document;
}

} // namespace

Json expandMachine(Json document) { return expandDocument(std::move(document), true); }

bool parseStateDocument(const void *data, size_t size, Json *machine, std::string *why) {
  return parseState(data, size, true, machine, why);
}

bool parseState(const void *data, size_t size, bool check, Json *machine, std::string *why) {
  const char *text = size != 0 ? static_cast<const char *>(data) : "";
  if (size > kMaxStateFileBytes) {
    *why = "it is larger than " + std::to_string(kMaxStateFileBytes >> 20) + " MiB";
    return false;
  }
  if (text == nullptr && size != 0) {
    *why = "no text";
    return false;
  }
  try {
    // The quick reader holds the nesting to the same limit; what it leaves is measured first.
    Json document;
    if (!readPlainJson(text, size, &document)) {
      if (!nestingWithin(text, size, kMaxStateNesting)) {
        *why = "arrays and objects nest deeper than " + std::to_string(kMaxStateNesting) + " levels";
        return false;
      }
      document = parseText(text, size);
    }
    *machine = expandDocument(std::move(document), check);
    return true;
  } catch (const StateError &e) {
    *why = e.what();
  } catch (const Json::exception &e) {
    *why = e.what();
  } catch (const std::bad_alloc &) {
    *why = "it holds more than fits in memory";
  } catch (const std::exception &e) {
    *why = e.what();
  }
  *why = cutReason(*why);
  return false;
}

} // namespace emu
