// The terminal log (VX_DCMD_CTRL_TTY_READ, _CLEAR) with the debug-queue log, and its battery
// backing (VX_DCMD_CTRL_TTY_BBU_GET, _OFF, _ON, _OFF_THIS_BOOT), from the controller's "tty"
// (emu/vki/events/tty_log.h).
#include "emu/vki/events/tty_log.h"

#include <algorithm>
#include <cstring>

#include "emu/default_machine.h"
#include "emu/generated_data.h"
#include "emu/registry.h"
#include "wire/vki/ctrl_dumps.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr char kDeqSignature[] = "VXDEQLOG";
constexpr uint32_t kDeqVersion = 1;

constexpr uint8_t kBbuOff = 0;
constexpr uint8_t kBbuOn = 1;
constexpr uint8_t kBbuOffThisBoot = 2;

struct DebugQueue {
  uint32_t baseSize = 0;
  uint32_t unitSize = 0;
  uint8_t unitCount = 0;
  uint64_t seed = 0;
  // With a base of 64 and 16 units of 128 this is 2112. The product is widened first, since a
  // 32-bit unit size times up to 255 can pass 32 bits.
  uint64_t size() const { return uint64_t{unitSize} * unitCount + baseSize; }
};

bool debugQueueOf(const Json &controller, DebugQueue *queue) {
  const Json *tty = findObject(controller, "tty");
  const Json *q = tty != nullptr ? findObject(*tty, "debug_queue") : nullptr;
  if (q == nullptr) return false;
  queue->baseSize = static_cast<uint32_t>(getUnsigned(*q, "base_size", 0, UINT32_MAX));
  queue->unitSize = static_cast<uint32_t>(getUnsigned(*q, "unit_size", 0, UINT32_MAX));
  queue->unitCount = static_cast<uint8_t>(getUnsigned(*q, "unit_count", 0, 255));
  queue->seed = getUnsigned(*q, "seed", 0);
  return true;
}

// Mailbox {offset, kind, 0}: kind 0 a piece of the log text from the offset; kind 1 the
// debug-queue header; kind 2 its data, only for a length of exactly its size.
uint8_t ttyRead(DcmdExchange &x) {
  const uint32_t offset = x.mailbox.u32(0);
  const uint32_t kind = x.mailbox.u32(4);
  // Zeroed first, so what lies behind a short piece of text reads as zero.
  x.data.fill(0, x.data.size(), 0);
  if (kind == kTtyReadLog) {
    const size_t header = offsetof(VX_TTY_LOG_CHUNK, text);
    if (x.data.size() < header) return kFwInvalidArguments;
    const Json *tty = findObject(x.controller, "tty");
    const std::string text = tty != nullptr ? getString(*tty, "text") : std::string();
    // An offset at or past the end gives a count of 0 and still succeeds, which tells a caller
    // reading piece by piece that the log is finished. A log of 100 characters read from 90 gives
    // at most 10. The header check above keeps the room left from going below zero.
    size_t n = offset < text.size() ? text.size() - offset : 0;
    n = std::min<size_t>({n, kTtyPieceTextMax, x.data.size() - header});
    x.data.put32(offsetof(VX_TTY_LOG_CHUNK, count), static_cast<uint32_t>(n));
    if (n > 0) x.data.putBytes(header, text.data() + offset, n);
    return 0;
  }
  DebugQueue queue;
  // Asked before the kind is checked, so without a queue an unknown kind is answered as
  // unsupported, and with one as invalid arguments.
  if (!debugQueueOf(x.controller, &queue)) return kFwCommandUnsupported;
  if (kind == kTtyReadDeqHeader) {
    VX_DEQ_LOG_HEADER record = {};
    std::memcpy(record.reserved_0, kDeqSignature, sizeof kDeqSignature - 1);
    std::memcpy(record.reserved_0 + 8, &kDeqVersion, sizeof kDeqVersion);
    record.base_size = queue.baseSize;
    record.unit_size = queue.unitSize;
    record.unit_count = queue.unitCount;
    return x.reply(&record, sizeof record);
  }
  // The caller can work out the length from the header record as base + unit * count; a longer or
  // shorter buffer is refused rather than filled in part.
  if (kind != kTtyReadDeqData || x.data.size() != queue.size()) return kFwInvalidArguments;
  generatedBytes(queue.seed, false, 0, x.data.data(), x.data.size());
  return 0;
}

uint8_t ttyClear(DcmdExchange &x) {
  // Only the text goes; the battery setting and the debug queue in "tty" stay.
  objectMember(x.controller, "tty")["text"] = "";
  x.setChanged();
  return 0;
}

uint8_t bbuGet(DcmdExchange &x) {
  const Json *tty = findObject(x.controller, "tty");
  const uint8_t setting = static_cast<uint8_t>(tty != nullptr ? getUnsigned(*tty, "bbu", 0, 255) : 0);
  return x.reply(&setting, sizeof setting);
}

uint8_t storeBbu(DcmdExchange &x, uint8_t setting) {
  Json &tty = objectMember(x.controller, "tty");
  const uint8_t current = static_cast<uint8_t>(getUnsigned(tty, "bbu", 0, 255));
  if (setting == kBbuOffThisBoot) {
    // Remembers what ttyAfterRestart is to put back: from on, "bbu" becomes 2 and "bbu_next_boot"
    // 1. A repeated request must not save again, or the restart would restore 2 and the setting
    // for one boot would become lasting.
    if (current != kBbuOffThisBoot) tty["bbu_next_boot"] = current;
  } else {
    // A lasting choice cancels a pending restore; left in place, the old setting would come back
    // at the next restart.
    tty.erase("bbu_next_boot");
  }
  tty["bbu"] = setting;
  x.setChanged();
  // The setting is already stored and marked changed even when the answer is kFwRebootRequired.
  return getBool(tty, "reboot_required", false) ? kFwRebootRequired : 0;
}

uint8_t bbuOff(DcmdExchange &x) { return storeBbu(x, kBbuOff); }
uint8_t bbuOn(DcmdExchange &x) { return storeBbu(x, kBbuOn); }
uint8_t bbuOffThisBoot(DcmdExchange &x) { return storeBbu(x, kBbuOffThisBoot); }

void addTerminalLog(Json &machine) {
  Json &c = defaultRaidController(machine);
  c["tty"] = {{"text",
               "VX firmware 5.240.02-3957 starting\n"
               "ROC initialized, 8192 MB cache\n"
               "Cache-protection module VX-CPM2 present\n"
               "Ports 0-3 linked at 12.0 Gb/s\n"
               "Enclosure 252 discovered, 12 slots\n"
               "Configuration restored: 2 virtual drives\n"},
              {"bbu", kBbuOn},
              {"debug_queue", {{"base_size", 64}, {"unit_size", 128}, {"unit_count", 16}, {"seed", 5}}}};
}

const DcmdRegistration readRegistration(VX_DCMD_CTRL_TTY_READ, ttyRead);
const DcmdRegistration clearRegistration(VX_DCMD_CTRL_TTY_CLEAR, ttyClear);
const DcmdRegistration bbuGetRegistration(VX_DCMD_CTRL_TTY_BBU_GET, bbuGet);
const DcmdRegistration bbuOffRegistration(VX_DCMD_CTRL_TTY_BBU_OFF, bbuOff);
const DcmdRegistration bbuOnRegistration(VX_DCMD_CTRL_TTY_BBU_ON, bbuOn);
const DcmdRegistration bbuBootRegistration(VX_DCMD_CTRL_TTY_BBU_OFF_THIS_BOOT, bbuOffThisBoot);
const DefaultMachinePart part(20, addTerminalLog);

} // namespace

void ttyAppend(Json &controller, const std::string &line) {
  Json &tty = objectMember(controller, "tty");
  std::string text = getString(tty, "text");
  text += line;
  text += '\n';
  const uint64_t capacity = getUnsigned(tty, "capacity", kDefaultTtyCapacity);
  // Drops whole lines from the front. With capacity 10, the lines "abcd", "efgh" and "ij" take 13
  // characters: cut is 3, the line end at 4 moves it to 5, and 8 remain. If the last line alone is
  // too long, the text ends up empty.
  if (text.size() > capacity) {
    size_t cut = text.size() - static_cast<size_t>(capacity);
    const size_t lineEnd = text.find('\n', cut);
    cut = lineEnd != std::string::npos ? lineEnd + 1 : text.size();
    text.erase(0, cut);
  }
  tty["text"] = std::move(text);
}

void ttyAfterRestart(Json &controller) {
  Json *tty = findObject(controller, "tty");
  if (tty == nullptr || !tty->contains("bbu_next_boot")) return;
  (*tty)["bbu"] = getUnsigned(*tty, "bbu_next_boot", 0, 255);
  // Removed once used, so a later restart leaves the setting as it then stands.
  tty->erase("bbu_next_boot");
}

} // namespace emu
