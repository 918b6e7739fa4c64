// The SSD cache's association list (VX_SSCD_TARGETID_LIST), one per controller in
// "config.ssc_targets", whatever target id the mailbox names:
//
//   u32 size (15 + count) at 0, u32 count at 4, three pad bytes, the target ids from 11.
//
// VX_DCMD_LD_SSC_TARGET_IDS_GET answers as much of it as the data length holds (the system
// reads 16 bytes, then 16 x count). VX_DCMD_LD_SSC_TARGET_IDS_SET takes the whole list: a size
// that is not 15 + count or runs past the data, an id that is no virtual drive or is an
// SSD-cache drive, or an id listed twice is refused with 0x03; a controller without an
// SSD-cache drive refuses any list with 0x0C.
#include <set>
#include <vector>

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_list.h"

namespace emu {

namespace {

constexpr uint32_t kSizeOverCount = 15;

bool isSscd(const CfgLd &ld) { return getUnsigned(*ld.json, "sscd", 0, 0xFF) != 0; }

uint8_t getSscTargets(DcmdExchange &x) {
  const auto held = loadConfigModel(x.controller);
  const std::vector<uint8_t> &ids = held->sscTargets;
  x.data.fill(0, x.data.size(), 0);
  x.data.put32(0, static_cast<uint32_t>(kSizeOverCount + ids.size()));
  x.data.put32(4, static_cast<uint32_t>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) x.data.put8(kVxTargetIdListHeaderSize + i, ids[i]);
  return 0;
}

uint8_t setSscTargets(DcmdExchange &x) {
  if (!x.toDevice() || x.data.size() < kVxTargetIdListHeaderSize) return kFwInvalidArguments;
  const uint64_t size = x.data.u32(0);
  const uint64_t count = x.data.u32(4);
  if (size != kSizeOverCount + count || size > x.data.size()) return kFwInvalidArguments;
  const auto held = loadConfigModel(x.controller);
  bool anySscd = false;
  for (const CfgLd &ld : held->lds) anySscd = anySscd || isSscd(ld);
  if (!anySscd) return kFwNoDevice;
  std::vector<uint8_t> ids;
  std::set<uint8_t> seen;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t id = x.data.u8(kVxTargetIdListHeaderSize + i);
    const CfgLd *ld = held->ld(id);
    if (ld == nullptr || isSscd(*ld) || !seen.insert(id).second) return kFwInvalidArguments;
    ids.push_back(id);
  }
  ConfigChange change(x);
  if (uint8_t s = change.setSscTargets(ids)) return s;
  change.commit();
  return 0;
}

const DcmdRegistration getRegistration(VX_DCMD_LD_SSC_TARGET_IDS_GET, getSscTargets);
const DcmdRegistration setRegistration(VX_DCMD_LD_SSC_TARGET_IDS_SET, setSscTargets);

} // namespace

} // namespace emu
