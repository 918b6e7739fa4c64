// Records seed inputs of the replies target: runs command lines of the target's tables on
// their machines with the request trace on and, for each request the target can answer,
// writes the first reply the emulator gave as an input named
// <frame>-<opcode>-<hash>-<selector>, unless the folder holds one for that request and
// selector already, or an earlier selector of the run gave the same reply to it. Requests of
// the first controller's port that the target does not answer are listed on standard error,
// to be added to kAnswered when their readers matter.
//
//   fuzz_replies_seeds <folder> [selector ...]   (selector: byte 1 of an input; default all)
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "emu/request_trace.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/replies_input.h"

namespace {

namespace fs = std::filesystem;
using replies_input::kAnswered;
using replies_input::kAnsweredCount;

// The input's reply data is at most this long (the target's inputs are cut at 8 KiB).
const size_t kDataRoom = 8192 - 3;

uint32_t hashOf(const std::vector<uint8_t> &bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

bool seedExists(const fs::path &folder, const std::string &prefix, const std::string &suffix) {
  for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  }
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_replies_seeds <folder> [selector ...]\n");
    return 2;
  }
  const fs::path folder = fs::absolute(argv[1]);
  std::vector<int> selectors;
  for (int i = 2; i < argc; ++i) selectors.push_back(std::atoi(argv[i]));
  if (selectors.empty()) {
    for (int s = 0; s < 16 * replies_input::kTables; ++s) selectors.push_back(s);
  }
  fuzz_support::quietStandardOutput();
  fuzz_support::privateMachineFolder();
  const replies_input::Machines machines;

  std::error_code made;
  fs::create_directories(folder, made);
  std::set<std::string> unanswered;
  std::set<std::pair<size_t, std::vector<uint8_t>>> replies;
  int written = 0;
  for (int selector : selectors) {
    const uint8_t s = static_cast<uint8_t>(selector);
    const bool set = emu::withMachine([&](emu::Json &machine) {
      machine = machines.of(s);
      return true;
    });
    fuzz_support::expect(set, "the machine can be set up");
    emu::startRequestTrace();
    replies_input::runLine(replies_input::lineOf(s));
    const std::vector<emu::TracedRequest> trace = emu::requestTrace();
    emu::stopRequestTrace();

    std::set<size_t> done;
    for (const emu::TracedRequest &r : trace) {
      if (r.port != 1 || (r.frameCmd != 4 && r.frameCmd != 5 && r.frameCmd != 7)) continue;
      const uint32_t opcode = r.frameCmd == 5 ? static_cast<uint32_t>(r.opcode) : 0;
      const size_t index = replies_input::answeredIndex(r.frameCmd, opcode);
      if (index == kAnsweredCount) {
        char text[64];
        std::snprintf(text, sizeof text, "frame %d opcode 0x%08x", r.frameCmd, opcode);
        unanswered.insert(std::string(text) + " (" + replies_input::lineOf(s) + ")");
        continue;
      }
      if (!done.insert(index).second) continue;
      char prefix[32];
      std::snprintf(prefix, sizeof prefix, "%d-%08x-", kAnswered[index].frame, kAnswered[index].opcode);
      const std::string suffix = "-" + std::to_string(selector);
      if (seedExists(folder, prefix, suffix)) continue;
      // Zeros at the end come back from the fault's fill.
      std::vector<uint8_t> data = r.answered;
      while (!data.empty() && data.back() == 0) data.pop_back();
      if (data.size() > kDataRoom) data.resize(kDataRoom);
      if (!replies.insert({index, data}).second) continue;
      std::vector<uint8_t> input = {static_cast<uint8_t>(index), s,
                                    static_cast<uint8_t>(r.status >= 0 && r.status < 8 ? r.status : 0)};
      input.insert(input.end(), data.begin(), data.end());
      char hash[16];
      std::snprintf(hash, sizeof hash, "%08x", hashOf(input));
      std::ofstream out(folder / (prefix + std::string(hash) + suffix), std::ios::binary);
      out.write(reinterpret_cast<const char *>(input.data()), static_cast<std::streamsize>(input.size()));
      ++written;
    }
  }
  for (const std::string &text : unanswered) std::fprintf(stderr, "not answered: %s\n", text.c_str());
  std::fprintf(stderr, "%d seed inputs written\n", written);
  return 0;
}
