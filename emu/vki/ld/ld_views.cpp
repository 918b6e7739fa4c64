// VX_DCMD_LD_VIEW_GET_LIST and VX_DCMD_LD_VIEW_GET_INFO.
#include "emu/vki/ld/ld_views.h"

#include <cstring>
#include <set>
#include <string>

#include "emu/registry.h"
#include "emu/vki/ld/ld_info.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_lists.h"

namespace emu {

namespace {

// Answers the two view commands from the controller's "views" array. Both handlers parse the array
// anew through controllerViews, then build each record with buildViewInfo, whose identification
// page uses the NAA form shared with virtual drives. This kind byte keeps a view's identifier
// apart from that of a virtual drive, which has kind 0.
constexpr uint8_t kViewKind = 0x56; // kind byte of a view's identifier

void buildViewInfo(const Json &port, const CfgView &view, VX_VIEW_INFO &info) {
  // Clears the whole record first, so no leftover stack bytes reach the caller.
  std::memset(&info, 0, sizeof info);
  info.view_id = view.id;
  viewIdentificationPage(port, view, info.vpd_page83);
}

uint8_t getViewList(DcmdExchange &x) {
  std::vector<CfgView> views = controllerViews(x.controller);
  Bytes out = x.data;
  out.fill(0, out.size(), 0);
  // Size and count come from the number of views, not from the room in the caller's buffer.
  out.put32(0, static_cast<uint32_t>(kVxViewListHeaderSize + views.size() * sizeof(VX_VIEW_INFO)));
  out.put32(4, static_cast<uint32_t>(views.size()));
  for (size_t i = 0; i < views.size(); ++i) {
    VX_VIEW_INFO info;
    buildViewInfo(x.port, views[i], info);
    out.putBytes(kVxViewListHeaderSize + i * sizeof info, &info, sizeof info);
  }
  return 0;
}

uint8_t getViewInfo(DcmdExchange &x) {
  uint32_t id = x.mailbox.u32(0);
  for (const CfgView &view : controllerViews(x.controller)) {
    if (view.id == id) {
      VX_VIEW_INFO info;
      buildViewInfo(x.port, view, info);
      return x.reply(&info, sizeof info);
    }
  }
  return kFwNoDevice;
}

const DcmdRegistration viewListRegistration(VX_DCMD_LD_VIEW_GET_LIST, getViewList);
const DcmdRegistration viewInfoRegistration(VX_DCMD_LD_VIEW_GET_INFO, getViewInfo);

} // namespace

std::vector<CfgView> controllerViews(const Json &controller) {
  std::vector<CfgView> views;
  const Json *list = findArray(controller, "views");
  if (list == nullptr) {
    return views;
  }
  std::set<uint8_t> seen;
  for (const Json &v : *list) {
    if (!v.is_object() || !v.contains("id")) {
      throw StateError("every entry of \"views\" must be an object with an \"id\"");
    }
    CfgView view;
    // Borrowed pointer into the controller's JSON, which must outlive the view and stay unchanged
    // meanwhile.
    view.json = &v;
    view.id = static_cast<uint8_t>(getUnsigned(v, "id", 0, 255));
    // Ids must be unique because getViewInfo answers with the first match.
    if (!seen.insert(view.id).second) {
      throw StateError("view " + std::to_string(view.id) + " is listed twice");
    }
    views.push_back(view);
  }
  return views;
}

void viewIdentificationPage(const Json &port, const CfgView &view, uint8_t (&page)[64]) {
  uint32_t created = static_cast<uint32_t>(getUnsigned(*view.json, "created", 0xFFFFFFFFu, 0xFFFFFFFFu));
  naaIdentificationPage(port, created, view.id, kViewKind, 0, page);
}

} // namespace emu
