// What the fuzz targets share: quiet standard output (the program prints its results there,
// which only slows the fuzzer), a private emulated machine and working folder, and a check
// that stops the run with a message when an expectation of a target fails.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_support {

// KORB_FUZZ_OUTPUT=1 keeps the output, to look at what an input does.
inline void quietStandardOutput() {
  const char *keep = std::getenv("KORB_FUZZ_OUTPUT");
  if (keep != nullptr && keep[0] == '1') return;
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

// A fresh temporary folder as the working directory, with the emulator's state file in it
// and the emulated clock: no run touches the shared machine or the caller's folder.
// The folder is removed when the process ends.
inline std::string privateMachineFolder() {
  static char pattern[] = "/tmp/korb-fuzz-XXXXXX";
  const char *folder = mkdtemp(pattern);
  if (folder == nullptr || chdir(folder) != 0) std::abort();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
  });
  const std::string state = std::string(folder) + "/emulator.json";
  setenv("ARVOCLI_EMULATOR", state.c_str(), 1);
  setenv("ARVOCLI_EMULATOR_FAST_CLOCK", "1", 1);
  return folder;
}

inline void expect(bool holds, const char *what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz expectation failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz_support
