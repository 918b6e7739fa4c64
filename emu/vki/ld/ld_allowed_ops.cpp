// VX_DCMD_LD_GET_ALLOWED_OPS (mailbox byte 0 the target id): the operations the
// firmware allows on a virtual drive now, from its state and running operations. With data
// length 8 the reply is the extended block: the word, then the extended bits 32-63. An LD's
// "allowed_ops" member replaces the computed word, "ext_allowed_ops" gives bits 32-63.
// Bit 14 (SSD caching) follows the SSD-cache LDs present; bit 16 (join mirror) a recorded
// split half ("split_half").
#include <cstring>

#include "emu/registry.h"
#include "emu/vki/ops/bg_ops.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_info.h"

namespace emu {

namespace {

uint32_t allowedWord(const Json &machine, const ConfigModel &m, const CfgLd &ld) {
  const Json &j = *ld.json;
  uint32_t word = 1u << 5 | 1u << 27; // delete, change host access
  bool cc = bgOperationRunning(machine, j, "cc");
  bool bgi = bgOperationRunning(machine, j, "bgi");
  bool fgi = bgOperationRunning(machine, j, "fgi");
  bool recon = bgOperationRunning(machine, j, "recon");
  bool erase = bgOperationRunning(machine, j, "erase");
  bool busy = cc || bgi || fgi || recon || erase;
  if (ld.state == VX_LD_STATE_OPTIMAL && !busy) {
    word |= 1u << 0 | 1u << 4 | 1u << 21; // start init, reconstruction, secure erase
    if (ld.prl != VX_PRL_RAID0) {
      word |= 1u << 2; // start consistency check
    }
    if (getUnsigned(j, "encryption", 0, 255) == 0) {
      word |= 1u << 6; // make secure
    }
    if (ld.prl == VX_PRL_RAID1 && ld.spans.size() == 1) {
      word |= 1u << 15; // break mirror
    }
  }
  if (cc || bgi) {
    word |= 1u << 3;
  }
  if (fgi) {
    word |= 1u << 1;
  }
  const Json *ops = findArray(j, "operations");
  if (ops != nullptr) {
    for (const Json &op : *ops) {
      if (!op.is_object()) {
        continue;
      }
      BgProgress p = bgOperationProgress(machine, op);
      std::string kind = getString(op, "kind");
      if (!p.active) {
        continue;
      }
      if (kind == "cc" || kind == "bgi") {
        word |= p.paused ? 1u << 18 : 1u << 17;
      } else if (kind == "recon") {
        word |= p.paused ? 1u << 20 : 1u << 19;
      }
    }
  }
  if (j.contains("split_half")) {
    word |= 1u << 16; // join the split mirror back
  }
  if (recon) {
    word &= ~(1u << 5); // no delete while the layout changes
  }
  if (erase) {
    word |= 1u << 22;
  }
  // An ordinary LD can be cached once the controller holds an SSD-cache LD.
  if (getUnsigned(j, "sscd", 0, 0xFF) == 0 && sscLdBlocks(m) != 0) {
    word |= 1u << 14;
  }
  return word;
}

uint8_t getAllowedOps(DcmdExchange &x) {
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  const CfgLd *ld = m.ld(x.mailbox.u8(0));
  if (ld == nullptr) {
    return kFwNoDevice;
  }
  uint64_t block = ldAllowedOps(x.machine, m, *ld);
  block |= getUnsigned(*ld->json, "ext_allowed_ops", 0, UINT32_MAX) << 32;
  uint8_t bytes[8];
  std::memcpy(bytes, &block, sizeof bytes);
  return x.reply(bytes, x.data.size() >= 8 ? 8 : 4);
}

const DcmdRegistration allowedOpsRegistration(VX_DCMD_LD_GET_ALLOWED_OPS, getAllowedOps);

} // namespace

uint32_t ldAllowedOps(const Json &machine, const ConfigModel &m, const CfgLd &ld) {
  return static_cast<uint32_t>(getUnsigned(*ld.json, "allowed_ops", allowedWord(machine, m, ld), UINT32_MAX));
}

} // namespace emu
