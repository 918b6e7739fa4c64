// The controller information record (VX_CTRL_INFO) of an emulated controller.
//
// The controller object's members named like the record's fields fill them: numbers
// ("max_lds": 64, "pci_vendor_id": "0x1FC4"), texts ("product_name"), and the image lists
// "images" / "pending_images" ([{"name": "APP", "version": "5.240.02-3957"}, ...]).
// Values an area derives from its own state (the drive count, the battery bit) come from
// contributions registered in that area's file:
//
//   void drivesInInfo(const emu::Json &machine, const emu::Json &ctrl, VX_CTRL_INFO &info) {...}
//   const emu::CtrlInfoContribution contribution(drivesInInfo);
#pragma once

#include "emu/json_access.h"
#include "wire/vki/vx_ctrl_info.h"

namespace emu {

using CtrlInfoPart = void (*)(const Json &machine, const Json &controller, VX_CTRL_INFO &info);

struct CtrlInfoContribution {
  explicit CtrlInfoContribution(CtrlInfoPart part);
};

void buildCtrlInfo(const Json &machine, const Json &controller, VX_CTRL_INFO &info);

// One number field of the record as the controller object fills it (named like the field,
// "ld_operations"), without building the rest: only for a field no contribution derives.
// Throws StateError for a field the record does not fill from a number.
uint64_t ctrlInfoNumber(const Json &controller, const char *field);

// An image component's name as firmware lays it out: padded with blanks to four characters
// ("APP " for "APP"), zero bytes after; a longer name is cut to the field.
void putImageName(char (&name)[sizeof(VX_IMAGE_COMPONENT::name)], const std::string &text);
// Its version text from offset 8, zero-terminated within the entry: a full 32-character
// version leaves room for its terminating zero; a longer text is cut to the entry.
void putImageVersion(VX_IMAGE_COMPONENT &component, const std::string &text);

} // namespace emu
