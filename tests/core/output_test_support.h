#pragma once

// Temporary directories, working-directory switches and file helpers for the core tests.

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_io.h"

namespace testsupport {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/korb-core-XXXXXX";
    const char *made = mkdtemp(pattern);
    path_ = made != nullptr ? made : "";
  }
  ~TempDir() { removeTree(path_); }
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  static void removeTree(const std::string &dir) {
    if (dir.empty()) return;
    if (DIR *d = opendir(dir.c_str())) {
      while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string full = dir + "/" + name;
        struct stat st;
        if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
          removeTree(full);
        else
          unlink(full.c_str());
      }
      closedir(d);
    }
    rmdir(dir.c_str());
  }
  std::string path_;
};

// Runs the scope with the given directory as the current directory.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string &dir) {
    char buf[4096];
    old_ = getcwd(buf, sizeof(buf)) != nullptr ? buf : "/";
    if (chdir(dir.c_str()) != 0) old_.clear();
  }
  ~ScopedCwd() {
    if (!old_.empty() && chdir(old_.c_str()) != 0) {
    }
  }

 private:
  std::string old_;
};

inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeFile(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline bool fileExists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The names a folder holds, sorted.
inline std::vector<std::string> namesIn(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *d = opendir(folder.c_str())) {
    while (struct dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A socket bound at the path (and closed: the name stays); false when none can be made.
inline bool makeSocket(const std::string &path) {
  struct sockaddr_un address = {};
  if (path.size() >= sizeof address.sun_path) return false;
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  if (s < 0) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool bound = bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
  close(s);
  return bound;
}

// A full disk for the scope: `path` names a regular file that already holds the most bytes
// a file may have, so every write to it fails (EFBIG, as a full disk fails with ENOSPC);
// other files (captured output, ...) may still grow to that size.
class FullDisk {
 public:
  explicit FullDisk(size_t limit = 1 << 20) : path(dir_.file("full.out")) {
    writeFile(path, std::string(limit, '.'));
    previousSignal_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    struct rlimit full = previous_;
    full.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &full);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previousSignal_);
  }
  FullDisk(const FullDisk &) = delete;
  FullDisk &operator=(const FullDisk &) = delete;

 private:
  TempDir dir_;

 public:
  const std::string path;

 private:
  struct rlimit previous_ = {};
  void (*previousSignal_)(int) = SIG_DFL;
};

// A keyboard that counts key reads and claims a console (or not).
class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(bool console = true) : console_(console) {
    previous_ = Keyboard::overrideInstance(this);
  }
  ~FakeKeyboard() override { Keyboard::overrideInstance(previous_); }
  int32_t getKey() override {
    ++keys;
    return 'x';
  }
  bool isConsole() override { return console_; }
  int keys = 0;

 private:
  bool console_;
  Keyboard *previous_;
};

}  // namespace testsupport
