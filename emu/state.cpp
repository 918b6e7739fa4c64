#include <atomic>
#include "emu/state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "emu/default_machine.h"
#include "emu/machine.h"

namespace emu {

namespace {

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

bool makeParents(const std::string &path) {
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    std::string dir = path.substr(0, pos);
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
      return false;
    }
  }
  return true;
}

// The generation word at the start of the lock file counts the saves of the state file; a store
// that finds it changed parses the file again. File times alone are too coarse for that.
class Store {
 public:
  bool access(const std::function<bool(Json &)> &fn);
  const std::string &error() const { return error_; }
  StateStats stats() const { return stats_; }

 private:
  bool fail(const std::string &why);
  bool switchTo(const std::string &path);
  bool load(bool *created);
  bool save();
  uint64_t readGeneration() const;
  void writeGeneration(uint64_t generation) const;

  std::string path_;
  int lockFd_ = -1;
  pid_t lockOwner_ = 0;
  bool cached_ = false;
  Json machine_;
  uint64_t generation_ = 0;
  FileIdentity identity_;
  std::string error_;
  StateStats stats_;
};

class LockGuard {
 public:
  explicit LockGuard(int fd) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~LockGuard() { ::flock(fd_, LOCK_UN); }
  LockGuard(const LockGuard &) = delete;
  LockGuard &operator=(const LockGuard &) = delete;

 private:
  int fd_;
};

bool Store::fail(const std::string &why) {
  error_ = "emulator state file \"" + path_ + "\": " + why;
  cached_ = false;
  return false;
}

bool Store::switchTo(const std::string &path) {
  // A forked child shares its parent's lock file description, and flock does not keep the
  // two apart: a new process opens its own.
  if (path == path_ && lockFd_ >= 0 && lockOwner_ == ::getpid()) {
    return true;
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
  path_ = path;
  cached_ = false;
  if (path_.empty()) {
    return fail("no path (set ARVOCLI_EMULATOR or HOME)");
  }
  if (!makeParents(path_)) {
    return fail("cannot create its folder: " + errnoText(errno));
  }
  std::string lockPath = path_ + ".lock";
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  lockOwner_ = ::getpid();
  if (lockFd_ < 0) {
    return fail("cannot open the lock file " + lockPath + ": " + errnoText(errno));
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

bool Store::load(bool *created) {
  *created = false;
  uint64_t generation = readGeneration();
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      return fail("cannot be read: " + errnoText(errno));
    }
    try {
      machine_ = defaultMachine();
    } catch (const std::exception &e) {
      return fail(std::string("the default machine cannot be built: ") + e.what());
    }
    *created = true;
    noteMachineChanged();
    cached_ = true;
    generation_ = generation;
    return true;
  }
  FileIdentity identity = identityOf(st);
  if (cached_ && generation == generation_ && identity == identity_) {
    return true;
  }
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    return fail("cannot be read: " + errnoText(errno));
  }
  std::stringstream text;
  text << in.rdbuf();
  Json document;
  try {
    document = Json::parse(text.str());
  } catch (const Json::parse_error &e) {
    return fail(std::string("is damaged: ") + e.what());
  }
  try {
    machine_ = expandMachine(std::move(document));
  } catch (const StateError &e) {
    return fail(std::string("is damaged: ") + e.what());
  } catch (const Json::exception &e) {
    return fail(std::string("is damaged: ") + e.what());
  }
  ++stats_.loads;
  noteMachineChanged();
  cached_ = true;
  generation_ = generation;
  identity_ = identity;
  return true;
}

bool Store::save() {
  std::string text = machine_.dump(2) + "\n";
  std::string temp = path_ + ".tmp." + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return fail("cannot be written: " + errnoText(errno));
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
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
  if (::close(fd) != 0 || ::rename(temp.c_str(), path_.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail("cannot be replaced: " + errnoText(err));
  }
  generation_ = readGeneration() + 1;
  writeGeneration(generation_);
  struct stat st;
  if (::stat(path_.c_str(), &st) == 0) {
    identity_ = identityOf(st);
  } else {
    cached_ = false;
  }
  ++stats_.saves;
  return true;
}

bool Store::access(const std::function<bool(Json &)> &fn) {
  // Threads of one process share the lock file, so a process mutex keeps them apart.
  static std::mutex processLock;
  static thread_local bool inside = false;
  if (inside) {
    std::fprintf(stderr, "emulator: nested access to the machine state\n");
    std::abort();
  }
  std::lock_guard<std::mutex> guard(processLock);
  inside = true;
  struct Leave {
    ~Leave() { inside = false; }
  } leave;
  ++stats_.accesses;
  if (!switchTo(statePath())) {
    return false;
  }
  LockGuard lock(lockFd_);
  bool created = false;
  if (!load(&created)) {
    return false;
  }
  bool changed = false;
  try {
    changed = fn(machine_);
  } catch (const StateError &e) {
    return fail(std::string("is damaged: ") + e.what());
  } catch (const Json::exception &e) {
    return fail(std::string("is damaged: ") + e.what());
  }
  if (changed) noteMachineChanged();
  if (changed || created) {
    return save();
  }
  return true;
}

std::atomic<uint64_t> epoch{1};

Store &store() {
  static Store instance;
  return instance;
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
  return std::string(home) + "/.local/state/arvocli/emulator.json";
}

bool withMachine(const std::function<bool(Json &machine)> &fn) { return store().access(fn); }

const std::string &stateError() { return store().error(); }

StateStats stateStats() { return store().stats(); }

uint64_t machineEpoch() { return epoch.load(); }

void noteMachineChanged() { ++epoch; }

Json expandMachine(Json document) {
  if (!document.is_object()) {
    throw StateError("the top level must be an object");
  }
  auto base = document.find("extends");
  if (base != document.end()) {
    if (!base->is_string() || base->get<std::string>() != "default") {
      throw StateError("member \"extends\" must be \"default\"");
    }
    document.erase(base);
    Json machine = defaultMachine();
    machine.merge_patch(document);
    document = std::move(machine);
  }
  validateMachine(document);
  return document;
}

} // namespace emu
