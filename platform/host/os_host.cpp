// Host side of the operating-system seam. The host stands in for a Windows machine, so the
// version record is that of the emulated machine; everything else is the host's own.

#include "platform/os.h"

#include "emu/emulator.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>

#include "platform/host/file_system_faults.h"

namespace platform {

bool localTimeNow(LocalTime *out) {
  struct timeval tv;
  if (out == nullptr || gettimeofday(&tv, nullptr) != 0) return false;
  time_t seconds = tv.tv_sec;
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return false;
  out->year = local.tm_year + 1900;
  out->month = local.tm_mon + 1;
  out->day = local.tm_mday;
  out->weekday = local.tm_wday;
  out->hour = local.tm_hour;
  out->minute = local.tm_min;
  out->second = local.tm_sec;
  out->millisecond = static_cast<uint16_t>(tv.tv_usec / 1000);
  return true;
}

bool localCalendar(time_t at, struct tm *out) {
  return out != nullptr && localtime_r(&at, out) != nullptr;
}

uint32_t queryOsVersion(OsVersion *out) {
  if (out == nullptr) return EINVAL;
  // The emulated machine: a 64-bit Windows Server 2019.
  out->major = 10;
  out->minor = 0;
  out->build = 17763;
  out->productType = 3;
  out->suiteMask = 0x0110;
  out->processorArchitecture = 9;
  return 0;
}

std::string osServicePack() { return std::string(); }

uint32_t queryMemoryStatus(MemoryStatus *out) {
  if (out == nullptr) return EINVAL;
  emu::HostInfo host;
  if (!emu::hostInfo(&host)) return EIO;
  out->totalPhysical = host.totalMemory;
  return 0;
}

void queryProcessorInfo(ProcessorInfo *out) {
  if (out == nullptr) return;
  emu::HostInfo host;
  emu::hostInfo(&host);
  out->level = host.processorLevel;
  out->revision = host.processorRevision;
  out->count = host.processorCount;
}

uint32_t computerName(char *buf, uint32_t size) {
  if (buf == nullptr || size == 0) return EINVAL;
  if (gethostname(buf, size) != 0) return static_cast<uint32_t>(errno);
  buf[size - 1] = '\0';
  return 0;
}

std::string modulePath(const std::string &moduleName) {
  if (moduleName.empty()) {
    char path[2048];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(path) - 1) return std::string();
    return std::string(path, static_cast<size_t>(n));
  }
  void *module = dlopen(moduleName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (module == nullptr) return std::string();
  std::string result;
  struct link_map *map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr)
    result = map->l_name;
  dlclose(module);
  return result;
}

bool environmentValue(const std::string &name, std::string *value) {
  const char *text = getenv(name.c_str());
  if (text == nullptr) return false;
  if (value != nullptr) *value = text;
  return true;
}

void *loadSystemLibrary(const std::string &fileName) {
  // A bare name keeps the loader on its standard search path, never the current directory.
  if (fileName.empty() || fileName.find('/') != std::string::npos) return nullptr;
  return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

int32_t freeLibrary(void *module) {
  if (module == nullptr) return 0;
  return dlclose(module) == 0 ? 1 : 0;
}

void *libraryProcAddress(void *module, const char *procName) {
  if (module == nullptr || procName == nullptr) return nullptr;
  return dlsym(module, procName);
}

const char *libraryExtension() { return ".so"; }

FILE *openSharedFile(const char *name, const char *mode) { return fopen(name, mode); }

int flushFile(FILE *file) { return fflush(file); }

namespace {

// The tests' faults of the file system (platform/host/file_system_faults.h).
struct FileSystemFaults {
  std::mutex mutex;
  bool filling = false;
  std::string fullPrefix;  // absolute
  uint64_t room = 0;
  bool denying = false;
  std::string deniedPrefix;  // absolute
};

FileSystemFaults &faults() {
  // Never destroyed: streams may still write while the program ends.
  static FileSystemFaults *instance = new FileSystemFaults;
  return *instance;
}

std::string absoluteName(const std::string &name) {
  if (!name.empty() && name[0] == '/') return name;
  char dir[4096];
  if (getcwd(dir, sizeof dir) == nullptr) return name;
  return std::string(dir) + "/" + name;
}

bool beginsWith(const std::string &text, const std::string &prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// open(2), unless the tests deny the name as missing rights would.
int openFile(const char *name, int flags, mode_t mode = 0) {
  FileSystemFaults &f = faults();
  {
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.denying && beginsWith(absoluteName(name), f.deniedPrefix)) {
      errno = EACCES;
      return -1;
    }
  }
  return open(name, flags, mode);
}

// A stream of the full file system: its writes take what room is left and no more.
ssize_t fillingWrite(void *cookie, const char *bytes, size_t size) {
  const int fd = *static_cast<int *>(cookie);
  FileSystemFaults &f = faults();
  size_t allowed = 0;
  {
    std::lock_guard<std::mutex> lock(f.mutex);
    allowed = f.room < size ? static_cast<size_t>(f.room) : size;
    f.room -= allowed;
  }
  const ssize_t n = allowed > 0 ? write(fd, bytes, allowed) : 0;
  if (n < 0) return 0;
  if (static_cast<size_t>(n) < size) errno = ENOSPC;
  return n;
}

ssize_t fillingRead(void *cookie, char *bytes, size_t size) {
  return read(*static_cast<int *>(cookie), bytes, size);
}

int fillingSeek(void *cookie, off64_t *offset, int whence) {
  const off_t at = lseek(*static_cast<int *>(cookie), *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int fillingClose(void *cookie) {
  int *fd = static_cast<int *>(cookie);
  const int result = close(*fd);
  delete fd;
  return result;
}

// The stream over an open descriptor of a file written to; on the full file system, one that
// fills it.
FILE *streamOverDescriptor(int fd, const char *name, const char *mode) {
  FileSystemFaults &f = faults();
  bool filling = false;
  {
    std::lock_guard<std::mutex> lock(f.mutex);
    filling = f.filling && beginsWith(absoluteName(name), f.fullPrefix);
  }
  if (!filling) return fdopen(fd, mode);
  int *cookie = new (std::nothrow) int(fd);
  if (cookie == nullptr) return nullptr;
  FILE *file = fopencookie(cookie, mode, {fillingRead, fillingWrite, fillingSeek, fillingClose});
  if (file == nullptr) delete cookie;
  return file;
}

FileFacts factsOf(const struct stat &st) {
  FileFacts facts;
  if (S_ISREG(st.st_mode)) {
    facts.kind = FileKind::REGULAR;
    facts.size = static_cast<uint64_t>(st.st_size);
  } else if (S_ISDIR(st.st_mode)) {
    facts.kind = FileKind::DIRECTORY;
  } else if (S_ISLNK(st.st_mode)) {
    facts.kind = FileKind::LINK;
  } else if (S_ISFIFO(st.st_mode)) {
    facts.kind = FileKind::FIFO;
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    facts.kind = FileKind::DEVICE;
  } else if (S_ISSOCK(st.st_mode)) {
    facts.kind = FileKind::SOCKET;
  } else {
    facts.kind = FileKind::OTHER;
  }
  return facts;
}

// A stream over a descriptor opened without waiting: the facts are taken from the open
// descriptor itself, so nothing can be swapped in between the look and the use.
// When the open failed, the facts are those of the name (a directory, a link, ...); with
// followLinks, of what a link points at (nothing, for a dangling one).
FILE *streamOf(int fd, const char *name, bool followLinks, const char *mode, FileFacts *facts,
               int *error, bool cut = false) {
  if (fd < 0) {
    *error = errno;
    struct stat st;
    if (!followLinks) {
      *facts = fileFactsOf(name);
    } else if (stat(name, &st) == 0) {
      *facts = factsOf(st);
    }
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *error = errno;
    close(fd);
    return nullptr;
  }
  *facts = factsOf(st);
  if (facts->kind != FileKind::REGULAR) {
    close(fd);
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // Cut only now that the descriptor is known to be a regular file's.
  if (cut && ftruncate(fd, 0) != 0) {
    *error = errno;
    close(fd);
    return nullptr;
  }
  FILE *file = streamOverDescriptor(fd, name, mode);
  if (file == nullptr) {
    *error = errno;
    close(fd);
  }
  return file;
}

}  // namespace

FileFacts fileFactsOf(const char *name) {
  struct stat st;
  if (name == nullptr || lstat(name, &st) != 0) return FileFacts();
  return factsOf(st);
}

FILE *openForReading(const char *name, FileFacts *facts, int *error) {
  *facts = FileFacts();
  *error = 0;
  if (name == nullptr) {
    *error = EINVAL;
    return nullptr;
  }
  // Only a regular file is opened at all: opening a device can have effects of its own.
  struct stat st;
  if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
    *facts = factsOf(st);
    return nullptr;
  }
  return streamOf(openFile(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY), name, true, "rb",
                  facts, error);
}

FILE *openForAppending(const char *name, bool followLinks, bool readable, FileFacts *facts,
                       int *error) {
  *facts = FileFacts();
  *error = 0;
  if (name == nullptr) {
    *error = EINVAL;
    return nullptr;
  }
  FileFacts named;
  struct stat st;
  if (!followLinks) {
    named = fileFactsOf(name);
  } else if (stat(name, &st) == 0) {
    named = factsOf(st);
  }
  if (named.kind != FileKind::ABSENT && named.kind != FileKind::REGULAR) {
    *facts = named;
    return nullptr;
  }
  int flags = (readable ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC |
              O_NOCTTY;
  if (!followLinks) flags |= O_NOFOLLOW;
  return streamOf(openFile(name, flags, 0666), name, followLinks, readable ? "a+" : "a", facts,
                  error);
}

FILE *openForReplacing(const char *name, FileFacts *facts, int *error) {
  *facts = FileFacts();
  *error = 0;
  if (name == nullptr) {
    *error = EINVAL;
    return nullptr;
  }
  struct stat st;
  if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
    *facts = factsOf(st);
    return nullptr;
  }
  // No O_TRUNC: the open itself must not cut anything before the descriptor is judged.
  const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  FILE *file = streamOf(openFile(name, flags, 0666), name, true, "wb", facts, error, true);
  if (file != nullptr) facts->size = 0;
  return file;
}

std::string errorText(int error) { return std::strerror(error); }

bool followedName(const char *name, std::string *followed, int *error) {
  *error = 0;
  std::string at = name != nullptr ? name : "";
  // As the system does: a chain of more links than it follows is a loop.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *followed = at;
      return true;
    }
    char target[4096];
    const ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
    if (n < 0) {
      *error = errno;
      return false;
    }
    target[n] = '\0';
    const size_t slash = at.rfind('/');
    at = target[0] == '/' || slash == std::string::npos ? std::string(target)
                                                        : at.substr(0, slash + 1) + target;
  }
  *error = ELOOP;
  return false;
}

FILE *createUniqueFile(const std::string &prefix, std::string *name, int *error) {
  static std::atomic<unsigned> counter{0};
  *error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.%lx", static_cast<long>(getpid()), ++counter,
                  static_cast<unsigned long>(std::time(nullptr)));
    const std::string candidate = prefix + suffix;
    const int fd = openFile(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      *error = errno;
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE *file = streamOverDescriptor(fd, candidate.c_str(), "wb");
    if (file == nullptr) {
      *error = errno;
      close(fd);
      unlink(candidate.c_str());
      return nullptr;
    }
    *name = candidate;
    return file;
  }
  return nullptr;
}

int removeFile(const char *name) { return name != nullptr && unlink(name) == 0 ? 0 : -1; }

int truncateFile(const char *name, uint64_t size) {
  if (name == nullptr || size > static_cast<uint64_t>(INT64_MAX)) return -1;
  return truncate(name, static_cast<off_t>(size)) == 0 ? 0 : -1;
}

int lastFileError() { return errno; }

bool isNoSuchFile(int error) { return error == ENOENT; }

int renameFile(const char *oldName, const char *newName) {
  return rename(oldName, newName) == 0 ? 0 : -1;
}

}  // namespace platform

namespace platform {

bool currentDirectory(std::string *out) {
  char dir[4096];
  if (::getcwd(dir, sizeof dir) == nullptr) return false;
  if (out != nullptr) *out = dir;
  return true;
}

char pathSeparator() { return '/'; }

bool windowsDirectory(std::string *) { return false; }

int32_t comInitialize() { return 0; }

int32_t comInitializeSecurity() { return 0; }

void comUninitialize() {}

void prepareHeap() {
  constexpr int kStep = 32 << 20;
  constexpr int kUsualStep = 128 << 10;  // the C library's own
  constexpr size_t kBlock = 64 << 10;    // below the size it maps apart from the heap
  constexpr int kMostBlocks = 8;         // more than the heap's first free top holds
  constexpr uintptr_t kPage = 4096;
  // Under a heap of another's (a sanitizer's, a profiler's) blocks lie elsewhere than below the
  // break: nothing is asked of it.
  const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
  void *probe = std::malloc(64);
  const bool ours = probe != nullptr && reinterpret_cast<uintptr_t>(probe) < before;
  std::free(probe);
  if (!ours || mallopt(M_TOP_PAD, kStep) != 1) return;
  // The heap grows by the step once its free top no longer holds a block.
  void *blocks[kMostBlocks];
  int count = 0;
  while (count < kMostBlocks && reinterpret_cast<uintptr_t>(sbrk(0)) == before) {
    blocks[count] = std::malloc(kBlock);
    if (blocks[count] == nullptr) break;
    ++count;
  }
  const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
  const uintptr_t from = (before + kPage - 1) & ~(kPage - 1);
  if (after > from) {
    // Refused where the system has no huge pages on request: the step alone does no harm.
    (void)madvise(reinterpret_cast<void *>(from), after - from, MADV_HUGEPAGE);
    // The step stays the heap's (it is not given back while it lies free), and the heap grows
    // by the usual step past it, as do the heaps of other threads.
    (void)mallopt(M_TRIM_THRESHOLD, 2 * kStep);
  }
  (void)mallopt(M_TOP_PAD, kUsualStep);
  while (count > 0) std::free(blocks[--count]);
}

size_t heapBlockBytes(void *block) { return block != nullptr ? malloc_usable_size(block) : 0; }

} // namespace platform

namespace platform {
namespace host {

void fillFileSystem(const std::string &prefix, uint64_t room) {
  FileSystemFaults &f = faults();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.filling = true;
  f.fullPrefix = absoluteName(prefix);
  f.room = room;
}

void denyFiles(const std::string &prefix) {
  FileSystemFaults &f = faults();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.denying = true;
  f.deniedPrefix = absoluteName(prefix);
}

void endFileSystemFaults() {
  FileSystemFaults &f = faults();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.filling = false;
  f.fullPrefix.clear();
  f.room = 0;
  f.denying = false;
  f.deniedPrefix.clear();
}

}  // namespace host
}  // namespace platform
