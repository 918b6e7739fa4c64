// VX_DCMD_LD_LIST_QUERY: the controller's target-id lists. Mailbox byte 0 names the list:
// 1 the target ids the controller keeps back (pinned), 2 those a peer controller uses. Both
// are empty unless the controller object lists them:
//
//   "pinned_target_ids": [3], "peer_target_ids": [5, 6]
//
// The reply is VX_LD_TARGETID_LIST: u32 size, u32 count, three pad bytes, the ids from 11.
#include <algorithm>
#include <vector>

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_list.h"

namespace emu {

namespace {

uint8_t targetIdList(DcmdExchange &x) {
  const char *member = nullptr;
  switch (x.mailbox.u8(0)) {
  case 1: member = "pinned_target_ids"; break;
  case 2: member = "peer_target_ids"; break;
  default: return kFwInvalidArguments;
  }
  std::vector<uint8_t> ids;
  if (const Json *list = findArray(x.controller, member)) {
    for (const Json &id : *list) ids.push_back(static_cast<uint8_t>(asUnsigned(id, member, 254)));
  }
  const size_t size = std::max<size_t>(kVxTargetIdListFirstReadSize, kVxTargetIdListHeaderSize + ids.size());
  std::vector<uint8_t> reply(size, 0);
  Bytes out(reply.data(), reply.size());
  out.put32(0, static_cast<uint32_t>(size));
  out.put32(4, static_cast<uint32_t>(ids.size()));
  out.putBytes(kVxTargetIdListHeaderSize, ids.data(), ids.size());
  return x.reply(reply.data(), reply.size());
}

const DcmdRegistration targetIdListRegistration(VX_DCMD_LD_LIST_QUERY, targetIdList);

} // namespace

} // namespace emu
