// Background operations of an emulated controller's drives and virtual drives, and the
// progress records computed from them (VX_DCMD_PD_GET_PROGRESS,
// VX_DCMD_LD_GET_SPECIFIC_INFO). A drive or LD object of the configuration model
// lists its running operations:
//
//   "operations": [
//     {"kind": "rebuild", "progress": 16384, "elapsed": 600},         fixed where it stands
//     {"kind": "cc", "started_ms": 1700000000000, "duration_s": 3600}, moves with the clock
//     {"kind": "cc", "started_ms": ..., "duration_s": ..., "paused_ms": ...}  paused there
//   ]
//
// Drive kinds: rebuild, patrol_read, clear, copyback, erase, sanitize. LD kinds: cc, bgi, fgi,
// recon, erase. "paused": true pauses a fixed operation. An operation that moves with the
// clock is over once its duration has passed: it is no longer reported. A drive in the
// rebuild, copyback or sanitize state that lists no such operation reports it at 0 %.
// A command that starts an operation appends an entry with "started_ms" =
// clockMilliseconds(machine); one that stops it removes the entry.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "emu/vki/cfg/cfg_model.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

struct BgProgress {
  bool active = false;
  bool paused = false;
  uint16_t progress = 0; // 0-65535
  uint16_t elapsed = 0;  // seconds, at most 65535
  uint32_t seconds = 0;  // seconds run, whole
  uint32_t durationS = 0; // of an operation that moves with the clock
};

// The state of one entry of "operations" at the machine's time; throws StateError for a
// malformed entry.
BgProgress bgOperationProgress(const Json &machine, const Json &operation);

// The records of a drive or LD of the controller. The time word of each pair is the seconds
// run, or where the controller reports point-in-time progress (adapter_operations3 bit 21) the
// seconds one hundredth of the work takes at the pace so far. A drive that the controller's
// running patrol read covers (an online array member) reports it unless it lists its own; the
// target of a copyback reports the copyback of its source.
void buildPdProgress(const Json &machine, const Json &controller, const ConfigModel &m, const CfgDrive &d,
                     VX_PD_PROGRESS &record);
void buildLdProgress(const Json &machine, const Json &controller, const CfgLd &ld, VX_LD_PROGRESS &record);

// The allowed-operations word of a virtual drive (VX_DCMD_LD_GET_ALLOWED_OPS): its
// "allowed_ops", else computed from its state and running operations.
uint32_t ldAllowedOps(const Json &machine, const ConfigModel &m, const CfgLd &ld);

// The entry a pause (resume false) or a resume would change: the first running operation of
// one of the kinds that is not paused (that is paused); -1 for none. *members are what to merge
// into it: "paused_ms" (or "paused" for a fixed entry) set, or cleared with "started_ms" moved
// on by the pause.
int pausableOperation(const Json &machine, const Json &owner, std::initializer_list<const char *> kinds,
                      bool resume, Json *members);

// Whether a running (not finished) operation of that kind is listed.
bool bgOperationRunning(const Json &machine, const Json &owner, const char *kind);

} // namespace emu
