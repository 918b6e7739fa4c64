// Background operations and the progress records of drives and virtual drives.
#include "emu/vki/ops/bg_ops.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "emu/clock.h"
#include "emu/registry.h"
#include "emu/vki/ops/patrol_read.h"
#include "emu/vki/pd/pd_address.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/pd_progress.h"

namespace emu {

namespace {

// Turns the "operations" entries of a drive or virtual drive into the fixed binary progress
// records that two DCMD handlers send back. bgOperationProgress reduces one entry to a BgProgress
// at the machine's time, forEachRunning pairs each running one with its table row, and putPair
// writes its progress and time at the row's offset. The build functions collect the active and
// paused bits on the way. Nothing here writes to the machine: pausableOperation only hands its
// caller the members to merge.
struct KindSlot {
  const char *kind;
  uint32_t bit;
  size_t offset; // of the {progress, time} pair
};

// Copyback shares the pair of rebuild, and erase and sanitize share that of clear. If two kinds
// with one offset run together, both bits are set but the entry listed later overwrites the pair.
const KindSlot kDriveKinds[] = {
    {"rebuild", VX_PD_ACTIVE_REBUILD, kVxPdProgressRebuildOffset},
    {"patrol_read", VX_PD_ACTIVE_PATROL_READ, kVxPdProgressPatrolOffset},
    {"clear", VX_PD_ACTIVE_CLEAR, kVxPdProgressClearOffset},
    {"copyback", VX_PD_ACTIVE_COPYBACK, kVxPdProgressRebuildOffset},
    {"erase", VX_PD_ACTIVE_ERASE, kVxPdProgressClearOffset},
    {"sanitize", VX_PD_ACTIVE_SANITIZE, kVxPdProgressClearOffset},
};

const KindSlot kLdKinds[] = {
    {"cc", VX_LD_ACTIVE_CC, offsetof(VX_LD_PROGRESS, cc)},
    {"bgi", VX_LD_ACTIVE_BGI, offsetof(VX_LD_PROGRESS, bgi)},
    {"fgi", VX_LD_ACTIVE_FGI, offsetof(VX_LD_PROGRESS, fgi)},
    {"recon", VX_LD_ACTIVE_RECON, offsetof(VX_LD_PROGRESS, recon)},
    {"erase", VX_LD_ACTIVE_ERASE, offsetof(VX_LD_PROGRESS, cc)},
};

// The reference returned points into the static table, so it stays valid after the call.
template <size_t N>
const KindSlot &slotOf(const KindSlot (&kinds)[N], const Json &operation) {
  std::string kind = getString(operation, "kind");
  for (const KindSlot &k : kinds) {
    if (kind == k.kind) {
      return k;
    }
  }
  throw StateError("background operation " + shownText(kind) + " is not known here");
}

// Walks the running operations of an owner ("operations" of a drive or LD object).
template <size_t N, class Visit>
void forEachRunning(const Json &machine, const Json &owner, const KindSlot (&kinds)[N],
                    Visit visit) {
  const Json *list = findArray(owner, "operations");
  if (list == nullptr) {
    return;
  }
  for (const Json &operation : *list) {
    asRecord(operation);
    // The kind is looked up before the entry is known to be running, so an unknown kind throws
    // even when that operation is long over.
    const KindSlot &slot = slotOf(kinds, operation);
    BgProgress p = bgOperationProgress(machine, operation);
    if (p.active) {
      visit(slot, p);
    }
  }
}

constexpr uint32_t kPointInTimeProgress = 1u << 21; // VX_CTRL_INFO.adapter_operations3

bool pointInTime(const Json &controller) {
  return (getUnsigned(controller, "adapter_operations3", 0, UINT32_MAX) & kPointInTimeProgress) != 0;
}

// With point-in-time progress the system multiplies the time word by the hundredths left, so
// it carries the seconds per hundredth done: at the pace so far, before the first step at the
// pace the operation's rate gives.
uint16_t timeWord(const BgProgress &p, bool perHundredth) {
  if (!perHundredth) return p.elapsed;
  // Avoids dividing by zero below. A duration of 3600 s gives 36; a fixed entry has durationS 0
  // and gives 0.
  if (p.progress == 0) return static_cast<uint16_t>(std::min<uint32_t>(p.durationS / 100, 0xFFFF));
  // Widened to 64 bits because the product passes 32 bits once seconds exceeds 65537.
  const uint64_t scaled = uint64_t{p.seconds} * 65535;
  // Adding half the divisor rounds to nearest. For 600 s at progress 16384, 39321000 / 1638400 is
  // just under 24 and would truncate to 23; with the half added it gives 24.
  const uint64_t per = (scaled + uint64_t{p.progress} * 50) / (uint64_t{p.progress} * 100);
  return static_cast<uint16_t>(std::min<uint64_t>(per, 0xFFFF));
}

void putPair(uint8_t *record, size_t offset, const BgProgress &p, bool perHundredth) {
  const uint16_t time = timeWord(p, perHundredth);
  std::memcpy(record + offset, &p.progress, 2);
  std::memcpy(record + offset + 2, &time, 2);
}

// The controller's patrol read as one of its drives reports it.
BgProgress patrolReadProgress(const Json &machine, const Json &controller) {
  const PatrolReadRun run = patrolReadRun(machine, controller);
  BgProgress p;
  // Guards the division below and keeps progress under 65535. A patrol read paused with no time
  // remaining has ranMs equal to durationMs, so it is not reported either.
  if (!run.running || run.durationMs == 0 || run.ranMs >= run.durationMs) return p;
  p.active = true;
  p.paused = run.paused;
  p.durationS = static_cast<uint32_t>(run.durationMs / 1000);
  p.progress = static_cast<uint16_t>(run.ranMs * 65535 / run.durationMs);
  p.seconds = static_cast<uint32_t>(run.ranMs / 1000);
  p.elapsed = static_cast<uint16_t>(std::min<uint64_t>(p.seconds, 0xFFFF));
  return p;
}

void putWord(uint8_t *record, size_t offset, uint32_t word) { std::memcpy(record + offset, &word, 4); }

uint8_t getPdProgress(DcmdExchange &x) {
  // Held until the reply is built, since m and the drive found through it refer into this model.
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  uint8_t status = 0;
  const CfgDrive *d = addressedDrive(m, x, &status);
  if (d == nullptr) {
    return status;
  }
  VX_PD_PROGRESS record;
  buildPdProgress(x.machine, x.controller, m, *d, record);
  return x.reply(&record, sizeof record);
}

uint8_t getLdProgress(DcmdExchange &x) {
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  const CfgLd *ld = m.ld(x.mailbox.u8(0));
  if (ld == nullptr) {
    return kFwNoDevice;
  }
  VX_LD_PROGRESS record;
  buildLdProgress(x.machine, x.controller, *ld, record);
  return x.reply(&record, sizeof record);
}

// No code here calls the handlers; these objects pass them on with their opcodes when the file's
// statics are initialised.
const DcmdRegistration pdProgressRegistration(VX_DCMD_PD_GET_PROGRESS, getPdProgress);
const DcmdRegistration ldProgressRegistration(VX_DCMD_LD_GET_SPECIFIC_INFO, getLdProgress);

} // namespace

BgProgress bgOperationProgress(const Json &machine, const Json &operation) {
  BgProgress p;
  // A fixed entry is active at whatever progress it states, even 65535: it ends only by being
  // removed. Its durationS stays 0.
  if (!operation.contains("started_ms")) {
    p.active = true;
    p.paused = getBool(operation, "paused", false);
    p.progress = static_cast<uint16_t>(getUnsigned(operation, "progress", 0, 0xFFFF));
    p.elapsed = static_cast<uint16_t>(getUnsigned(operation, "elapsed", 0, 0xFFFF));
    p.seconds = p.elapsed;
    return p;
  }
  uint64_t started = getUnsigned(operation, "started_ms", 0);
  uint64_t durationMs = getUnsigned(operation, "duration_s", 3600, UINT32_MAX) * 1000;
  uint64_t now = clockMilliseconds(machine);
  // The pause time replaces the clock, so the figures freeze and the operation cannot run out
  // while paused. Started at 1000000 and paused at 1900000 with 3600 s to run, it stays at 900000
  // * 65535 / 3600000 = 16383.
  if (operation.contains("paused_ms")) {
    now = getUnsigned(operation, "paused_ms", 0);
    p.paused = true;
  }
  // A start later than now counts as no time run, where the unsigned subtraction would wrap.
  uint64_t ran = now > started ? now - started : 0;
  // Also keeps a zero duration out of the division. paused may already be set here, so callers
  // must test active first.
  if (durationMs == 0 || ran >= durationMs) {
    return p; // over
  }
  p.active = true;
  p.durationS = static_cast<uint32_t>(durationMs / 1000);
  p.progress = static_cast<uint16_t>(ran * 65535 / durationMs);
  uint64_t seconds = ran / 1000;
  p.elapsed = static_cast<uint16_t>(seconds < 0xFFFF ? seconds : 0xFFFF);
  p.seconds = static_cast<uint32_t>(std::min<uint64_t>(seconds, UINT32_MAX));
  return p;
}

// More lenient than forEachRunning: entries that are not objects are skipped and unknown kinds
// simply do not match.
bool bgOperationRunning(const Json &machine, const Json &owner, const char *kind) {
  const Json *list = findArray(owner, "operations");
  if (list == nullptr) {
    return false;
  }
  for (const Json &operation : *list) {
    if (operation.is_object() && getString(operation, "kind") == kind &&
        bgOperationProgress(machine, operation).active) {
      return true;
    }
  }
  return false;
}

void buildPdProgress(const Json &machine, const Json &controller, const ConfigModel &m, const CfgDrive &d,
                     VX_PD_PROGRESS &record) {
  // The state fallbacks further down set only a bit and rely on these zeros for their 0 % pair.
  std::memset(&record, 0, sizeof record);
  const bool perHundredth = pointInTime(controller);
  uint32_t active = 0, paused = 0;
  auto report = [&](const KindSlot &slot, const BgProgress &p) {
    active |= slot.bit;
    if (p.paused) {
      paused |= slot.bit;
    }
    putPair(record.data, slot.offset, p, perHundredth);
  };
  forEachRunning(machine, *d.json, kDriveKinds, report);
  // Of the source's operations only the copyback is passed on; the rest belong to the source's own
  // record.
  if (const CfgDrive *source = d.copybackSource != kVxNoDevice ? m.drive(d.copybackSource) : nullptr) {
    forEachRunning(machine, *source->json, kDriveKinds, [&](const KindSlot &slot, const BgProgress &p) {
      if (slot.bit == VX_PD_ACTIVE_COPYBACK) report(slot, p);
    });
  }
  // Runs after the drive's own list so that a listed patrol read wins. One that is already over
  // set no bit, so the controller's is still reported.
  if (d.arrayIndex >= 0 && d.fwState == VX_PD_STATE_ONLINE && (active & VX_PD_ACTIVE_PATROL_READ) == 0) {
    const BgProgress p = patrolReadProgress(machine, controller);
    // The result is used without comparing it to the end of the table, so kDriveKinds must keep
    // its patrol_read row.
    const KindSlot *slot = std::find_if(std::begin(kDriveKinds), std::end(kDriveKinds),
                                        [](const KindSlot &k) { return std::strcmp(k.kind, "patrol_read") == 0; });
    if (p.active) report(*slot, p);
  }
  // The states that are an operation report it even when none is listed.
  if (d.fwState == VX_PD_STATE_REBUILD && (active & VX_PD_ACTIVE_REBUILD) == 0) {
    active |= VX_PD_ACTIVE_REBUILD;
  }
  if (d.fwState == VX_PD_STATE_COPYBACK && (active & VX_PD_ACTIVE_COPYBACK) == 0) {
    active |= VX_PD_ACTIVE_COPYBACK;
  }
  if (d.fwState == VX_PD_STATE_SANITIZE && (active & VX_PD_ACTIVE_SANITIZE) == 0) {
    active |= VX_PD_ACTIVE_SANITIZE;
  }
  // Written last, once every source above has added its bits.
  putWord(record.data, kVxPdProgressActiveOffset, active);
  putWord(record.data, kVxPdProgressPausedOffset, paused);
}

void buildLdProgress(const Json &machine, const Json &controller, const CfgLd &ld, VX_LD_PROGRESS &record) {
  std::memset(&record, 0, sizeof record);
  const bool perHundredth = pointInTime(controller);
  // The table offsets count bytes from the start of the record.
  uint8_t *bytes = reinterpret_cast<uint8_t *>(&record);
  forEachRunning(machine, *ld.json, kLdKinds, [&](const KindSlot &slot, const BgProgress &p) {
    record.active |= slot.bit;
    if (p.paused) {
      record.paused = static_cast<uint8_t>(record.paused | slot.bit);
    }
    putPair(bytes, slot.offset, p, perHundredth);
  });
}

int pausableOperation(const Json &machine, const Json &owner, std::initializer_list<const char *> kinds,
                      bool resume, Json *members) {
  const Json *ops = findArray(owner, "operations");
  const uint64_t now = clockMilliseconds(machine);
  for (size_t i = 0; ops != nullptr && i < ops->size(); ++i) {
    const Json &op = (*ops)[i];
    if (!op.is_object()) continue;
    const std::string kind = getString(op, "kind");
    if (std::none_of(kinds.begin(), kinds.end(), [&](const char *k) { return kind == k; })) continue;
    const BgProgress p = bgOperationProgress(machine, op);
    // A pause passes over entries already paused, a resume over those still running, and both over
    // finished ones.
    if (!p.active || p.paused == !resume) continue;
    if (!op.contains("started_ms")) {
      *members = {{"paused", !resume}};
    } else if (!resume) {
      *members = {{"paused_ms", now}};
    } else {
      // Moving the start on by the length of the pause keeps the time run. Started at 1000, paused
      // at 5000 and resumed at 9000, it gets start 5000 and has still run 4000 ms.
      const uint64_t pausedAt = getUnsigned(op, "paused_ms", now);
      const uint64_t started = getUnsigned(op, "started_ms", 0);
      *members = {{"started_ms", started + (now > pausedAt ? now - pausedAt : 0)}, {"paused_ms", nullptr}};
    }
    // The index counts skipped entries too, so it addresses the "operations" list directly.
    return static_cast<int>(i);
  }
  // *members is left untouched in this case.
  return -1;
}

} // namespace emu
