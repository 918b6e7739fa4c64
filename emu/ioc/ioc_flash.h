// The adapter's firmware download (FW_DOWNLOAD): pieces taken in order and read as they come,
// without a copy of the image (emu/ioc/ioc_image_stream.h: its head, the fields its checks ask
// for and its running sums; the firmware's compact text and the BIOS region's hex grow with the
// pieces), the image judged by the adapter's own rules when its last piece arrives, and a good
// firmware image staged in the adapter's model until the next reset runs it:
//
//   "staged_firmware": {"version": "0x11000000", "nvdata_version": "0x0F000000",
//                       "package_version": "0x11000000", "form": "component", "image": "<hex>"}
//   (the image as iocImageText writes it: hex, runs of equal bytes counted, emu/ioc/ioc_images.h)
//
// The IT firmware takes the plain form (a boot header whose word at 44 points at the firmware
// header) and the component form (a header area with its CRC before the firmware header);
// "form" is kept only for the component form. The flash keeps the image as it was written
// ("image"), and the firmware it replaced as its backup ("firmware_backup"); the reset runs
// what the flash holds ("firmware" takes the versions, form and bytes, emu/ioc/ioc_images.h).
// A BIOS region is a chain of expansion-ROM images, on an IT adapter also in the component
// form (a header area whose CRC holds, then the chain), kept as written ("bios_region"). The
// firmware region takes a quarter of the flash, the BIOS region a sixteenth: a larger image
// is refused at its first piece.
//
// A fixture may set "flash_refuses": true (every completed image is refused) and
// "toolbox_clean": false (the clean tool is missing: IOC status 7).
#pragma once

#include "emu/json_access.h"

namespace emu {

// The reset: a staged firmware becomes the running one (firmware versions, IOC facts, NVDATA
// versions). Answers whether anything changed.
bool runStagedFirmware(Json &adapter);

} // namespace emu
