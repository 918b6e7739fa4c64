// The event catalogue rows the library emits for IT and IR3 adapters: code, locale, class,
// argument form and the description format. Product data of the family's event vocabulary.
#pragma once

#include <cstdint>

namespace event_catalogue {

struct EventRow {
  uint32_t code;
  uint16_t locale;
  int8_t eventClass;
  uint8_t argType;
  const char *format;
};

inline constexpr EventRow kRows[] = {
    {0, 0x0020, 0, 16, "Firmware initialization started (PCI ID %04x/%04x/%04x/%04x)"},
    {20, 0x0020, 2, 0, "Flash error"},
    {21, 0x0020, 0, 18, "Flashing image: %s"},
    {22, 0x0020, 0, 0, "Flash of new firmware image(s)complete"},
    {91, 0x0002, 0, 10, "Inserted: %s"},
    {92, 0x0002, 1, 10, "%s is not supported"},
    {96, 0x0002, 1, 10, "Predictive failure: %s"},
    {112, 0x0002, 1, 10, "Removed: %s"},
    {164, 0x0004, 0, 10, "Enclosure (SES) discovered on %s"},
    {166, 0x0004, 2, 23, "Enclosure %s communication lost"},
    {167, 0x0004, 0, 23, "Enclosure %s communication restored"},
    {168, 0x0004, 2, 23, "Enclosure %s fan %d failed"},
    {169, 0x0004, 0, 23, "Enclosure %s fan %d inserted"},
    {170, 0x0004, 1, 23, "Enclosure %s fan %d removed"},
    {171, 0x0004, 2, 23, "Enclosure %s power supply %d failed"},
    {172, 0x0004, 0, 23, "Enclosure %s power supply %d inserted"},
    {173, 0x0004, 1, 23, "Enclosure %s power supply %d removed"},
    {177, 0x0004, 1, 23, "Enclosure %s temperature sensor %d below warning threshold"},
    {178, 0x0004, 2, 23, "Enclosure %s temperature sensor %d below error threshold"},
    {179, 0x0004, 1, 23, "Enclosure %s temperature sensor %d above warning threshold"},
    {180, 0x0004, 2, 23, "Enclosure %s temperature sensor %d above error threshold"},
    {189, 0x0006, 1, 10, "SAS/SATA mixing not supported in enclosure; %s disabled"},
    {204, 0x0004, 1, 23, "Enclosure %s Power supply %d switched off"},
    {205, 0x0004, 0, 23, "Enclosure %s Power supply %d switched on"},
    {206, 0x0004, 1, 23, "Enclosure %s Power supply %d cable removed"},
    {207, 0x0004, 0, 23, "Enclosure %s Power supply %d cable inserted"},
    {208, 0x0004, 0, 23, "Enclosure %s Fan %d returned to normal"},
    {222, 0x0020, 1, 0, "NVRAM mismatch occurred"},
    {223, 0x0010, 1, 27, "SAS wide port %d lost link on PHY %d"},
    {224, 0x0010, 0, 27, "SAS wide port %d restored link on PHY %d"},
    {233, 0x0004, 0, 23, "Enclosure %s temperature sensor %d returned to normal"},
    {243, 0x0004, 0, 23, "Enclosure %s fan %d speed changed"},
    {268, 0x0002, 1, 11, "%s reset (Type %02x)"},
    {299, 0x0002, 0, 10, "Microcode update started on %s"},
    {300, 0x0002, 0, 10, "Microcode update completed on %s"},
};

// The row of a code; null when the catalogue has none.
inline const EventRow *eventRow(uint32_t code) {
  for (const EventRow &r : kRows) {
    if (r.code == code) return &r;
  }
  return nullptr;
}

} // namespace event_catalogue
