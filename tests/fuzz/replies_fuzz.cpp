// Firmware replies as the system reads them: a whole command runs in-process against the
// emulated machine while one firmware command (controller information, configuration, drive
// and virtual-drive information, lists, battery, event records, ...), the drives' and
// enclosures' own answers or an expander's SMP response are answered with the input's bytes
// through the emulator's "reply" fault, so the real readers above the device seam parse them. The input's layout: replies_input.h.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/replies_input.h"

namespace {

const replies_input::Machines *gMachines = nullptr;

std::string hexText(const uint8_t *data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::quietStandardOutput();
  fuzz_support::privateMachineFolder();
  gMachines = new replies_input::Machines;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const replies_input::Answered &answered =
      replies_input::kAnswered[data[0] % replies_input::kAnsweredCount];
  const uint32_t status = data[2] < 8 ? data[2] : 0;

  emu::Json fault = {{"port", 1},          {"frame", answered.frame},
                     {"action", "reply"},  {"status", status},
                     {"fill", 0},          {"data", hexText(data + 3, size - 3)}};
  if (answered.frame == 5) fault["opcode"] = answered.opcode;
  const bool set = emu::withMachine([&](emu::Json &machine) {
    machine = gMachines->of(data[1]);
    machine["faults"] = emu::Json::array({fault});
    return true;
  });
  fuzz_support::expect(set, "the machine can be set up");
  replies_input::runLine(replies_input::lineOf(data[1]));
  return 0;
}
