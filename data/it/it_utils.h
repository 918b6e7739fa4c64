// What the commands read of, and do to, the in-house library's adapters: the library's
// version texts, an adapter's controller information and PCI record, and the adapter reset.
// Every request goes to the data provider of the adapter's library copy (IT or IR3).
#pragma once

#include <cstdint>
#include <string>

#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_driver_info.h"

class Controller;

class ITUtils {
 public:
  // The IT copy's version ("07.1100.0200.0300"): 0, the library's status, or -1 when the
  // copy is not up.
  static int32_t getItLibraryVersion(std::string *version);
  // The IR3 copy's version ("16.07-0"), the same way.
  static int32_t getIr3LibraryVersion(std::string *version);

  // The adapter's controller information in the firmware's layout, read into a zeroed
  // record: 0, the library's status, or -1 for a controller that is no library adapter.
  static int32_t getTlCtrlInfo(Controller *controller, VX_CTRL_INFO *info);
  // The adapter's PCI record, the same way.
  static int32_t getTlPciInfo(Controller *controller, VX_DRV_PCI_INFO *pci);
  // The adapter reset: the library's status, -1 for a controller that is no library adapter
  // or whose copy is not up.
  static int32_t resetController(Controller *controller);

  // The text of a record's field: up to `room` bytes, ending at the first NUL.
  static std::string fieldText(const char *field, size_t room);
};
