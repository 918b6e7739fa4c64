// Firmware replies as the system reads them: a whole command runs in-process against the
// emulated machine while one firmware command (controller information, configuration, drive
// and virtual-drive information, lists, battery, event records, ...) is answered with the input's bytes
// through the emulator's "reply" fault, so the real readers above the device seam parse them.
//
// Input: byte 0 picks the answered request, byte 1 the command line (bits 0-2) and the
// machine (bit 3: one with a foreign configuration), byte 2 the status (values 0 to 7 as
// they are, anything else 0); the rest is the reply data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/cmd_tool_manager.h"
#include "emu/default_machine.h"
#include "emu/state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/command_state.h"

namespace {

// What the commands below and discovery ask for: firmware commands (frame 5) by opcode, and
// the drives' own answers (frame 4: INQUIRY and its pages, ATA identify, log pages) whatever
// their command.
struct Answered {
  int frame;
  uint32_t opcode;  // frame 5 only
};
const Answered kAnswered[] = {
    {5, 0x01010000}, {5, 0x01020100}, {5, 0x01030100}, {5, 0x01070200}, {5, 0x01080101},
    {5, 0x010C0100}, {5, 0x010C0700}, {5, 0x010E0201}, {5, 0x010E0301}, {5, 0x010E0302},
    {5, 0x01040100}, {5, 0x01040300}, {5, 0x01040400},
    {5, 0x010E8481}, {5, 0x01140200}, {5, 0x02010000}, {5, 0x02010100}, {5, 0x02020000},
    {5, 0x02020100}, {5, 0x02060000}, {5, 0x020A0000}, {5, 0x03020000}, {5, 0x03080000},
    {5, 0x04010000}, {5, 0x04060100}, {5, 0x04060300}, {5, 0x05010000}, {5, 0x05030000},
    {5, 0x05050100}, {5, 0x05070100}, {5, 0x07010000}, {5, 0x07030000}, {5, 0x09010000},
    {5, 0xF0010100}, {5, 0xF0010200}, {5, 0xF0020300}, {4, 0},
};
const size_t kAnsweredCount = sizeof kAnswered / sizeof kAnswered[0];

// The controller summary and report, the foreign-configuration view, every drive's detailed
// report, the event log and its information, and discovery of all controllers.
const char *const kCommands[] = {"/c0 show ",          "/c0 show all J ",
                                 "/c0/fall show ",     "/c0/eall/sall show all J ",
                                 "/c0 show events ",   "/c0 show eventloginfo ",
                                 "/c0 show events J ", "/call show J "};

emu::Json gDefault;
emu::Json gForeign;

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
  gDefault = emu::defaultMachine();
  std::ifstream in(std::string(KORB_FIXTURES_DIR) + "/ctrl_foreign.json");
  std::stringstream text;
  text << in.rdbuf();
  gForeign = emu::expandMachine(emu::Json::parse(text.str()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const Answered &answered = kAnswered[data[0] % kAnsweredCount];
  const char *line = kCommands[data[1] & 7];
  const bool foreign = (data[1] & 8) != 0;
  const uint32_t status = data[2] < 8 ? data[2] : 0;

  emu::Json fault = {{"port", 1},          {"frame", answered.frame},
                     {"action", "reply"},  {"status", status},
                     {"fill", 0},          {"data", hexText(data + 3, size - 3)}};
  if (answered.frame == 5) fault["opcode"] = answered.opcode;
  const bool set = emu::withMachine([&](emu::Json &machine) {
    machine = foreign ? gForeign : gDefault;
    machine["faults"] = emu::Json::array({fault});
    return true;
  });
  fuzz_support::expect(set, "the machine can be set up");

  test_support::resetCommandState();
  std::string command;
  CmdToolManager *manager = CmdToolManager::getInstance();
  manager->normalizeCommand(line, command);
  manager->processCommand(command, nullptr);
  std::fflush(stdout);
  test_support::resetCommandState();
  return 0;
}
