// The controller's self-test and the loop-back test of its PHYs:
//
//   VX_DCMD_CTRL_DIAG_START        word 0 the duration in seconds, word 1 = 1 the extended
//                                  results: header 440, the count at 4 and one 72-byte entry
//                                  per test of "diag_tests" [{"type", "name", "result"}]
//                                  (the built-in set when absent). The machine's clock moves
//                                  on by the duration; a failed test answers 0x39.
//   VX_DCMD_CTRL_PHY_LOOPBACK_TEST the record of (n + 3) x 24 bytes: one entry per PHY of
//                                  "phys" that fits, a PHY without link skipped (flag bit
//                                  0), one whose link is not 12 Gbps (code 8) marked failed.
//                                  "loopback": {"status"} answers that status instead.
#include <algorithm>
#include <cstring>
#include <string>

#include "emu/clock.h"
#include "emu/device_validation.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "wire/vki/ctrl_diag.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr uint64_t kLinkRate12G = 8;

const Json &builtInTests() {
  static const Json tests = Json::array({
      {{"type", 0}, {"name", "DMA engine"}, {"result", 0}},
      {{"type", 1}, {"name", "XOR engine"}, {"result", 0}},
      {{"type", 3}, {"name", "Cache memory"}, {"result", 0}},
      {{"type", 4}, {"name", "NVRAM"}, {"result", 0}},
  });
  return tests;
}

uint8_t startDiag(DcmdExchange &x) {
  const uint32_t duration = x.mailbox.u32(0);
  const bool extended = x.mailbox.u32(4) == 1;
  const Json *listed = findArray(x.controller, "diag_tests");
  const Json &tests = listed != nullptr ? *listed : builtInTests();
  bool failed = false;
  const size_t room = std::min<size_t>(VX_DIAG_MAX_ENTRIES, x.data.size() < 8 ? 0 : (x.data.size() - 8) / 72);
  size_t written = 0;
  for (const Json &test : tests) {
    const uint64_t result = getUnsigned(test, "result", 0, 255);
    if (result != 0) failed = true;
    if (!extended || written >= room) continue;
    const size_t at = 8 + written * sizeof(VX_DIAG_RESULT_ENTRY);
    const std::string name = getString(test, "name");
    x.data.fill(at, sizeof(VX_DIAG_RESULT_ENTRY), 0);
    x.data.putBytes(at, name.data(), std::min<size_t>(name.size(), 63));
    x.data.put8(at + 64, static_cast<uint8_t>(getUnsigned(test, "type", 0, 255)));
    x.data.put8(at + 65, static_cast<uint8_t>(result));
    ++written;
  }
  if (extended) {
    x.data.put32(0, VX_DIAG_EXTENDED_HEADER);
    x.data.put16(4, static_cast<uint16_t>(written));
  }
  // The test takes its time on the controller; the machine's clock passes it.
  advanceClock(x.machine, uint64_t{duration} * 1000);
  x.setChanged();
  return failed ? kFwDiagFailed : 0;
}

uint8_t phyLoopback(DcmdExchange &x) {
  if (const Json *loopback = findObject(x.controller, "loopback")) {
    const uint64_t status = getUnsigned(*loopback, "status", 0, 255);
    if (status != 0) return static_cast<uint8_t>(status);
  }
  const size_t entrySize = sizeof(VX_PHY_LOOPBACK_ENTRY);
  const size_t header = sizeof(VX_PHY_LOOPBACK_HEADER);
  if (x.data.size() < header) return kFwInvalidArguments;
  const Json *phys = findArray(x.controller, "phys");
  const size_t room = (x.data.size() - header) / entrySize;
  const size_t count = std::min<size_t>({phys != nullptr ? phys->size() : 0, room, 255});
  x.data.fill(4, header - 4, 0);
  for (size_t i = 0; i < count; ++i) {
    const Json &phy = (*phys)[i];
    const size_t at = header + i * entrySize;
    x.data.fill(at, entrySize, 0);
    if (!getBool(phy, "port_valid", false)) {
      x.data.put8(at, 1);
      continue;
    }
    const uint64_t rate = getUnsigned(phy, "link_speed", 0, 255);
    x.data.put8(at + 1, rate == kLinkRate12G ? 0 : 1);
    x.data.put16(at + 2, static_cast<uint16_t>(rate));
    if (const Json *counters = findArray(phy, "counters")) {
      for (size_t c = 0; c < 4 && c < counters->size(); ++c) {
        x.data.put32(at + 4 + 4 * c, static_cast<uint32_t>(asUnsigned((*counters)[c], "counters", UINT32_MAX)));
      }
    }
  }
  x.data.put8(69, static_cast<uint8_t>(count));
  return 0;
}

const DcmdRegistration diagRegistration(VX_DCMD_CTRL_DIAG_START, startDiag);
const DcmdRegistration loopbackRegistration(VX_DCMD_CTRL_PHY_LOOPBACK_TEST, phyLoopback);

// The load check: every test a diagnostic reports.
void checkDiagTests(const Json &, const Json &, const Json &controller) {
  const Json *listed = findArray(controller, "diag_tests");
  for (size_t i = 0; listed != nullptr && i < listed->size(); ++i) {
    const Json &test = (*listed)[i];
    if (!test.is_object()) throw StateError("a \"diag_tests\" entry must be an object");
    (void)getUnsigned(test, "result", 0, 255);
    (void)getString(test, "name");
    (void)getUnsigned(test, "type", 0, 255);
  }
}

const DeviceValidationRegistration diagTestsValidation(PortKind::RaidController, checkDiagTests);

} // namespace

} // namespace emu
