// VX_DCMD_LD_GET_SPAN_LIST: how the firmware lays the drives of an enhanced RAID 1 into spans.
// The request names n drives in command order (u32 size 2n + 26, then from offset 16 the
// drive-id list: u32 size 2n + 10, u32 count n, two reserved bytes, the u16 device ids); the
// firmware answers in the same record: the span count at 4, the drives of each span at 8-15
// and the ids in span order. Here the drives pair off in command order; an odd count makes
// one span of all of them.
#include <vector>

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_info.h"

namespace emu {

namespace {

constexpr size_t kIdsOffset = 26;
constexpr size_t kListOffset = 16;

uint8_t spanList(DcmdExchange &x) {
  const Bytes &d = x.data;
  const uint32_t size = d.u32(0);
  const uint32_t count = d.u32(kListOffset + 4);
  if (count == 0 ||
      size != 2 * count + kIdsOffset || size > d.size() || d.u32(kListOffset) != 2 * count + 10) {
    return kFwInvalidArguments;
  }
  const auto held = loadConfigModel(x.controller);
  for (uint32_t i = 0; i < count; ++i) {
    if (held->drive(d.u16(kIdsOffset + 2 * i)) == nullptr) return kFwNoDevice;
  }
  const bool pairs = count % 2 == 0;
  const uint32_t spans = pairs ? count / 2 : 1;
  if (spans > kVxLdMaxSpans) return kFwInvalidArguments;
  d.put32(4, spans);
  d.fill(8, kVxLdMaxSpans, 0);
  for (uint32_t s = 0; s < spans; ++s) d.put8(8 + s, static_cast<uint8_t>(pairs ? 2 : count));
  return 0;
}

const DcmdRegistration spanListRegistration(VX_DCMD_LD_GET_SPAN_LIST, spanList);

} // namespace

} // namespace emu
