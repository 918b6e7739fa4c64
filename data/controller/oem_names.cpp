/*
 * Turns an OEM number into a report name through a one-based lookup in a fixed table.
 */
#include "data/controller/oem_names.h"

const char *oemIdName(uint32_t oemId) {
  static const char *const kNames[] = {"OEM1", "OEM2", "OEM3", "OEM4", "OEM5",
                                       "OEM6", "OEM7", "OEM8", "OEM9", "OEM10"};
  // Rejecting 0 here keeps oemId - 1 from wrapping round to a huge index.
  if (oemId < 1 || oemId > sizeof kNames / sizeof kNames[0]) return "Unknown";
  return kNames[oemId - 1];
}
