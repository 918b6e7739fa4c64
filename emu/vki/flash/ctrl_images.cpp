// VX_DCMD_CTRL_FLASH_IMAGE_INFO_GET: the controller's image lists, by the selector in mailbox
// byte 0 (0 active, 1 pending, 2 backup):
//
//   "image_lists": {"active": [{"name": "PACKAGE", "version": "52.24.0-4872"}, ...],
//                   "pending": [...], "backup": [...]}
//
// Without "active" the running components ("images") are the active list. The reply is the
// list header (size, count) and as many entries as the request's length holds.
#include <string>

#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/ctrl/ctrl_info.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"

namespace emu {

namespace {

const Json *listOf(const Json &controller, uint8_t selector) {
  const Json *lists = findObject(controller, "image_lists");
  switch (selector) {
    case 0: {
      const Json *active = lists != nullptr ? findArray(*lists, "active") : nullptr;
      return active != nullptr ? active : findArray(controller, "images");
    }
    case 1: return lists != nullptr ? findArray(*lists, "pending") : nullptr;
    case 2: return lists != nullptr ? findArray(*lists, "backup") : nullptr;
    default: return nullptr;
  }
}

uint8_t getImageList(DcmdExchange &x) {
  uint8_t selector = x.mailbox.u8(0);
  if (selector > 2) return kFwInvalidArguments;
  static const Json empty = Json::array();
  const Json *found = listOf(x.controller, selector);
  const Json &list = found != nullptr ? *found : empty;
  const uint32_t count = static_cast<uint32_t>(list.size());
  x.data.fill(0, x.data.size(), 0);
  x.data.put32(0, static_cast<uint32_t>(8 + sizeof(VX_IMAGE_COMPONENT) * count));
  x.data.put32(4, count);
  for (uint32_t i = 0; i < count; ++i) {
    VX_IMAGE_COMPONENT entry = {};
    putImageName(entry.name, getString(list[i], "name"));
    putImageVersion(entry, getString(list[i], "version"));
    x.data.putBytes(8 + sizeof entry * i, &entry, sizeof entry);
  }
  return 0;
}

const DcmdRegistration registration(VX_DCMD_CTRL_FLASH_IMAGE_INFO_GET, getImageList);

} // namespace

} // namespace emu
