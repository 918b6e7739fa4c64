// The views of an emulated controller: read-only images of its virtual drives that it shows the
// host as disks of their own. The controller lists them in "views":
//
//   "views": [ {"id": 0, "created": 764081200, "host_visible": true} ]
//
// id 0-255, each once; "created" (seconds since 2000) enters the view's identification page.
// VX_DCMD_LD_VIEW_GET_LIST and VX_DCMD_LD_VIEW_GET_INFO answer them (emu/vki/ld/ld_views.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "emu/json_access.h"

namespace emu {

struct CfgView {
  const Json *json = nullptr;
  uint8_t id = 0;
};

// The controller's views in their order; throws StateError for a bad or repeated id.
std::vector<CfgView> controllerViews(const Json &controller);

// The device-identification page (VPD 0x83) of a view as the host sees it and as
// VX_VIEW_INFO.vpd_page83 carries it.
void viewIdentificationPage(const Json &port, const CfgView &view, uint8_t (&page)[64]);

} // namespace emu
