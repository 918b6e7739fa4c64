// Microcode for a drive or the enclosure: a whole download command runs in-process against
// the built-in machine with the input's bytes (after the first) as its file, in the form the
// first byte picks (modes 5, 7 and E, SAS or SATA drive, the enclosure, parallel).
// Whatever the bytes, nothing may crash, a device takes a new revision only from microcode
// that is whole, for its model, with its checksum, and no download session stays behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "cli/cmd_tool_manager.h"
#include "emu/default_machine.h"
#include "emu/state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/command_state.h"
#include "wire/vki/pd_microcode.h"

namespace {

struct Form {
  const char *line;    // the file is mc.bin
  const char *device;  // "drive" or "enclosure"
  uint16_t id;         // its device id in the built-in machine
  const char *model;    // as the microcode's 16-byte model field holds its INQUIRY product
};

const Form kForms[] = {
    {"/c0/e252/s7 download src=mc.bin", "drive", 15, "VX-SAS-SSD1T6"},
    {"/c0/e252/s7 download src=mc.bin mode=5", "drive", 15, "VX-SAS-SSD1T6"},
    {"/c0/e252/s7 download src=mc.bin mode=7", "drive", 15, "VX-SAS-SSD1T6"},
    {"/c0/e252/s7 download src=mc.bin mode=e offline", "drive", 15, "VX-SAS-SSD1T6"},
    {"/c0/e252/s7 download src=mc.bin mode=e offline activatenow delay=1", "drive", 15, "VX-SAS-SSD1T6"},
    {"/c0/e252/s6 download src=mc.bin mode=5", "drive", 14, "VX-SATA-HDD2T"},
    {"/c0/e252/s6 download src=mc.bin mode=7", "drive", 14, "VX-SATA-HDD2T"},
    {"/c0/e252 download src=mc.bin", "enclosure", 252, "VXB-12G Backplan"},
    {"/c0/e252 download src=mc.bin forceactivate", "enclosure", 252, "VXB-12G Backplan"},
    {"/c0/e252/s5,7 download src=mc.bin parallel", "drive", 15, "VX-SAS-SSD1T6"},
};

uint32_t le32(const uint8_t *at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

std::string field(const char *at, size_t size) { return std::string(at, strnlen(at, size)); }

// The revision the image brings when it is microcode the device must take, else empty.
std::string soundRevision(const uint8_t *image, size_t size, const std::string &model) {
  VX_PD_MICROCODE_HEADER header;
  if (size < sizeof header) return std::string();
  std::memcpy(&header, image, sizeof header);
  const uint32_t length = le32(image + offsetof(VX_PD_MICROCODE_HEADER, length));
  if (le32(image) != kVxMicrocodeMagic || length < sizeof header || length > size) return std::string();
  if (field(header.model, sizeof header.model) != model) return std::string();
  uint32_t sum = 0;
  for (size_t i = sizeof header; i < length; ++i) sum += image[i];
  if (sum != le32(image + offsetof(VX_PD_MICROCODE_HEADER, checksum))) return std::string();
  return field(header.revision, sizeof header.revision);
}

const emu::Json *device(const emu::Json &machine, const Form &form) {
  for (const emu::Json &port : machine["ports"]) {
    if (!port.contains("controller")) continue;
    const emu::Json &list = port["controller"][form.device == std::string("drive") ? "drives" : "enclosures"];
    for (const emu::Json &d : list) {
      if (d.value("device_id", 0xFFFF) == form.id) return &d;
    }
  }
  return nullptr;
}

emu::Json gMachine;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::quietStandardOutput();
  fuzz_support::privateMachineFolder();
  gMachine = emu::defaultMachine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const Form &form = kForms[data[0] % (sizeof kForms / sizeof kForms[0])];
  {
    std::ofstream file("mc.bin", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const bool set = emu::withMachine([](emu::Json &machine) {
    machine = gMachine;
    return true;
  });
  fuzz_support::expect(set, "the machine can be set up");
  const emu::Json *before = device(gMachine, form);
  fuzz_support::expect(before != nullptr, "the form's device is in the machine");
  const std::string old = before->value("revision", "");

  test_support::resetCommandState();
  std::string command;
  CmdToolManager *manager = CmdToolManager::getInstance();
  manager->normalizeCommand(form.line, command);
  manager->processCommand(command, nullptr);
  std::fflush(stdout);
  test_support::resetCommandState();

  emu::Json after;
  fuzz_support::expect(emu::withMachine([&after](emu::Json &machine) {
                         after = machine;
                         return false;
                       }),
                       "the machine can be read back");
  const emu::Json *now = device(after, form);
  fuzz_support::expect(now != nullptr, "the device is still there");
  const std::string revision = now->value("revision", "");
  const std::string sound = soundRevision(data + 1, size - 1, form.model);
  if (revision != old) {
    fuzz_support::expect(!sound.empty() && revision == sound,
                         "a new revision comes only from whole microcode for the device");
  }
  for (const emu::Json &port : after["ports"]) {
    if (!port.contains("controller")) continue;
    fuzz_support::expect(!port["controller"].contains("device_downloads"),
                         "no download session stays behind");
  }
  return 0;
}
