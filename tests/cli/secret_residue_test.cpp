// A run that is given a security key and a pass phrase leaves neither behind: not in its own
// command line (what ps shows other users), and not in the memory of the process when the
// command is done (the parser's tokens and texts, the command's options, the processor's
// copies). The command runs in a child process; the child then reads every writable
// mapping of its own memory and counts the places that hold either secret, for secrets long
// enough to lie in the heap and short enough to lie in a string itself. The secrets are made
// in the child from masked bytes, straight into the argument vector, so that the test holds
// no copy of its own besides the needles of its search, in a room the search leaves out.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/ct_main.h"
#include "tests/support/command_state.h"
#include "tests/support/emulated_machine.h"

namespace secret_residue_test {

namespace {

constexpr uint8_t kMask = 0x5A;
// The secrets' length, and where their search starts: a long secret lies in a block of the
// heap, which keeps its bytes once freed but the allocator's links over its first ones (the
// search looks for what follows them); a short one lies in the string itself.
struct Secrets {
  size_t bytes;
  size_t soughtFrom;
};
constexpr Secrets kLong = {64, 16};
constexpr Secrets kShort = {14, 0};
constexpr size_t kChunkBytes = 4 << 20;
constexpr uint64_t kLargestRegion = uint64_t{1} << 30;  // a sanitizer's shadow is no heap

// A secret, masked: tag tells the two apart, seed makes them this run's; strong ones hold a
// digit, both cases and a sign, as the controller asks of a key.
std::vector<uint8_t> maskedSecret(size_t bytes, char tag, uint32_t seed, bool strong) {
  std::vector<uint8_t> masked;
  const char head[] = {'Q', tag, '7', strong ? '#' : 'x'};
  for (char c : head) masked.push_back(static_cast<uint8_t>(c) ^ kMask);
  for (size_t i = masked.size(); i < bytes; ++i) {
    seed = seed * 1103515245u + 12345u;
    masked.push_back(static_cast<uint8_t>("abcdefghijkmnopqrstuvwxyz"[(seed >> 16) % 25]) ^ kMask);
  }
  return masked;
}

// The places in [bytes, bytes + size) that hold the needle.
size_t holding(const uint8_t *bytes, size_t size, const uint8_t *needle, size_t length) {
  size_t found = 0;
  for (const uint8_t *at = bytes, *end = bytes + size; static_cast<size_t>(end - at) >= length; ++at) {
    at = static_cast<const uint8_t *>(::memmem(at, static_cast<size_t>(end - at), needle, length));
    if (at == nullptr) break;
    ++found;
  }
  return found;
}

// Every writable private mapping of this process, read through /proc/self/mem a chunk at a
// time into a room of its own, which the search leaves out wherever the system lists it (a
// mapping may be merged with its neighbour). The room also holds the needles, the secrets
// unmasked from where their search starts; it is cleared before it goes. The C library's search keeps
// the scan of a sanitizer's build (whose shadow of low memory alone is 256 MiB) short.
size_t placesHolding(const Secrets &sizes, const std::vector<std::vector<uint8_t>> &secrets) {
  const size_t length = sizes.bytes - sizes.soughtFrom;
  const size_t roomBytes = kChunkBytes + secrets.size() * length;
  void *room = ::mmap(nullptr, roomBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return SIZE_MAX;
  auto *chunk = static_cast<uint8_t *>(room);
  uint8_t *needles = chunk + kChunkBytes;
  for (size_t s = 0; s < secrets.size(); ++s) {
    for (size_t i = 0; i < length; ++i) needles[s * length + i] = secrets[s][sizes.soughtFrom + i] ^ kMask;
  }
  const unsigned long long roomStart = reinterpret_cast<uintptr_t>(room);
  const unsigned long long roomEnd = roomStart + roomBytes;
  std::FILE *maps = std::fopen("/proc/self/maps", "r");
  const int mem = ::open("/proc/self/mem", O_RDONLY);
  size_t found = 0;
  // Chunks overlap by a secret's length, so that none is missed at a border.
  auto scan = [&](unsigned long long start, unsigned long long end) {
    for (unsigned long long at = start; at < end;) {
      const size_t want = static_cast<size_t>(std::min<unsigned long long>(kChunkBytes, end - at));
      const ssize_t got = ::pread(mem, chunk, want, static_cast<off_t>(at));
      if (got <= 0) return;
      for (size_t s = 0; s < secrets.size(); ++s) {
        found += holding(chunk, static_cast<size_t>(got), needles + s * length, length);
      }
      if (static_cast<size_t>(got) < want || at + want >= end) return;
      at += want - sizes.bytes;
    }
  };
  char line[512];
  while (maps != nullptr && mem >= 0 && std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long long start = 0, end = 0;
    char perms[5] = {};
    if (std::sscanf(line, "%llx-%llx %4s", &start, &end, perms) != 3) continue;
    if (perms[0] != 'r' || perms[1] != 'w' || end - start > kLargestRegion) continue;
    if (start < roomStart) scan(start, std::min(end, roomStart));
    if (end > roomEnd) scan(std::max(start, roomEnd), end);
  }
  if (maps != nullptr) std::fclose(maps);
  if (mem >= 0) ::close(mem);
  std::memset(room, 0, roomBytes);
  ::munmap(room, roomBytes);
  return found;
}

// Child's answers, as its exit status.
enum ChildAnswer : int { kClean = 0, kArgvHolds = 1, kMemoryHolds = 2, kCannotScan = 3 };

int runAndScan(const Secrets &sizes) {
  const uint32_t seed = static_cast<uint32_t>(::getpid()) * 2654435761u;
  // The pass phrase stands in for the key on this controller, and it is too weak: the
  // command is refused before any request is built, so what the run leaves is the front
  // end's and the processor's alone (the emulated driver and firmware run in this process
  // too, and keep copies of a request of their own).
  const std::vector<std::vector<uint8_t>> secrets = {maskedSecret(sizes.bytes, 'k', seed, true),
                                                     maskedSecret(sizes.bytes, 'p', seed + 7, false)};
  // The arguments, each secret unmasked only into its place in the vector.
  std::vector<std::string> texts = {"korbcli", "/c0", "set", "securitykey=", "passphrase=", "J"};
  for (size_t s = 0; s < 2; ++s) {
    // Room first: a string that grew would leave the part it held in a freed block.
    texts[3 + s].reserve(texts[3 + s].size() + sizes.bytes);
    for (uint8_t b : secrets[s]) texts[3 + s].push_back(static_cast<char>(b ^ kMask));
  }
  std::vector<char *> argv;
  for (std::string &text : texts) argv.push_back(&text[0]);
  argv.push_back(nullptr);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return kCannotScan;
  test_support::resetCommandState();
  CtMain::main(static_cast<int>(argv.size()) - 1, argv.data());
  std::fflush(stdout);
  for (size_t s = 0; s < 2; ++s) {
    const std::string expected = std::string(s == 0 ? "securitykey=" : "passphrase=") + std::string(sizes.bytes, '*');
    if (texts[3 + s] != expected) return kArgvHolds;
  }
  const size_t found = placesHolding(sizes, secrets);
  if (found == SIZE_MAX) return kCannotScan;
  if (found != 0) {
    std::fprintf(stderr, "the secrets are still held in %zu places\n", found);
    return kMemoryHolds;
  }
  return kClean;
}

TEST(SecretResidue, RefusedSecurityKeyLeavesNoCopy) {
  for (const Secrets &sizes : {kLong, kShort}) {
    SCOPED_TRACE(sizes.bytes);
    test_support::EmulatedMachine machine;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(runAndScan(sizes));
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(kClean, WEXITSTATUS(status)) << "1: the command line keeps a secret; 2: the memory does";
    // Nothing reached the controller.
    EXPECT_FALSE(machine.state()["ports"][1]["controller"].contains("security"));
  }
}

}  // namespace

}  // namespace secret_residue_test
