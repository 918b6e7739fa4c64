// The event catalogue rows the library emits for IT and IR3 adapters: code, locale, class,
// argument form and the description format. Product data of the family's event vocabulary.
#pragma once

#include <cstdint>

namespace event_catalogue {

// Maps a numeric event code to the fixed facts needed to report it: the locale bits, the class,
// the kind of arguments and a printf-style text. The rows are compile-time constants in one table,
// and eventRow searches it from the top and hands back a pointer into it, so nothing is allocated,
// freed or set up first. The named codes below the table let callers ask for a row without writing
// the number, and each of them has a row. A caller goes from code to row, then uses the row's
// argument form to supply what its text expects.
struct EventRow {
  uint32_t code;
  uint16_t locale;
  int8_t eventClass;
  uint8_t argType;
  const char *format;
};

// Codes are unique and ascending, though the search needs only uniqueness. Zero is a real code, so
// it cannot stand for no event. Locales are bits that combine: 0x0042 is 0x0040 | 0x0002. Class
// runs from -1, used by the four progress rows, to 3, so it must stay signed. Form 0 goes with
// texts that take no arguments, but one form can serve texts of different length: 23 covers both
// "%s" and "%s ... %d" rows. A literal percent sign is written %%, as in row 196. When adding a
// row, keep the conversions in step with its form.
inline constexpr EventRow kRows[] = {
    {0, 0x0020, 0, 16, "Firmware initialization started (PCI ID %04x/%04x/%04x/%04x)"},
    {20, 0x0020, 2, 0, "Flash error"},
    {21, 0x0020, 0, 18, "Flashing image: %s"},
    {22, 0x0020, 0, 0, "Flash of new firmware image(s)complete"},
    {47, 0x0001, 0, 6, "Background Initialization corrected medium error (%s at %lx, %s at %lx)"},
    {48, 0x0001, 0, 2, "Background Initialization completed on %s"},
    {50, 0x0001, 3, 13, "Background Initialization detected uncorrectable multiple medium errors (%s at %lx on %s)"},
    {52, 0x0001, -1, 7, "Background Initialization progress on %s is %s"},
    {53, 0x0001, 0, 2, "Background Initialization started on %s"},
    {56, 0x0001, 0, 2, "Consistency Check aborted on %s"},
    {58, 0x0001, 0, 2, "Consistency Check done on %s"},
    {60, 0x0001, 3, 13, "Consistency Check detected uncorrectable multiple medium errors (%s at %lx on %s)"},
    {61, 0x0001, 2, 2, "Consistency Check failed on %s"},
    {65, 0x0001, -1, 7, "Consistency Check progress on %s is %s"},
    {66, 0x0001, 0, 2, "Consistency Check started on %s"},
    {68, 0x0001, 2, 2, "Initialization failed on %s"},
    {70, 0x0001, 0, 2, "Fast initialization started on %s"},
    {72, 0x0001, 0, 2, "Initialization complete on %s"},
    {73, 0x0001, 0, 21, "%s Properties updated to %s"},
    {74, 0x0001, 0, 2, "Reconstruction complete on %s"},
    {77, 0x0001, -1, 7, "Reconstruction progress on %s is %s"},
    {80, 0x0001, 0, 2, "Reconstruction started on %s"},
    {81, 0x0001, 0, 8, "State change on %s from %s to %s"},
    {91, 0x0002, 0, 10, "Inserted: %s"},
    {92, 0x0002, 1, 10, "%s is not supported"},
    {96, 0x0002, 1, 10, "Predictive failure: %s"},
    {100, 0x0002, 0, 10, "Rebuild complete on %s"},
    {102, 0x0002, 2, 10, "Rebuild failed on %s due to target drive error"},
    {103, 0x0002, -1, 14, "Rebuild progress on %s is %s"},
    {105, 0x0002, 0, 10, "Rebuild started on %s"},
    {109, 0x0002, 3, 12, "Unrecoverable medium error during rebuild on %s at %lx"},
    {112, 0x0002, 1, 10, "Removed: %s"},
    {113, 0x0002, 0, 1, "Unexpected sense: %s, CDB:%s, Sense:%s"},
    {114, 0x0002, 0, 15, "State change on %s from %s to %s"},
    {119, 0x0010, 2, 0, "SAS topology error: Loop detected"},
    {120, 0x0010, 2, 0, "SAS topology error: Unaddressable device"},
    {121, 0x0010, 2, 0, "SAS topology error: Multiple ports to the same SAS address"},
    {123, 0x0010, 2, 0, "SAS topology error: SMP timeout"},
    {124, 0x0010, 2, 0, "SAS topology error: Out of route entries"},
    {125, 0x0010, 2, 0, "SAS topology error: Index not found"},
    {126, 0x0010, 2, 0, "SAS topology error: SMP function failed"},
    {127, 0x0010, 2, 0, "SAS topology error: SMP CRC error"},
    {128, 0x0010, 2, 0, "SAS topology error: Multiple subtractive"},
    {129, 0x0010, 2, 0, "SAS topology error: Table to table"},
    {130, 0x0010, 2, 0, "SAS topology error: Multiple paths"},
    {135, 0x0042, 0, 22, "Global Hot Spare created on %s (%s)"},
    {136, 0x0042, 0, 22, "Global Hot Spare %s (%s) disabled"},
    {137, 0x0042, 1, 10, "Global Hot Spare %s does not cover all arrays"},
    {138, 0x0041, 0, 2, "Created %s"},
    {139, 0x0041, 0, 2, "Deleted %s"},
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
    {193, 0x0002, 0, 10, "PD too small to be used for auto-rebuild on %s"},
    {196, 0x0002, 1, 10, "Bad block table on %s is 80%% full"},
    {197, 0x0002, 3, 12, "Bad block table on %s is full; unable to log block %lx"},
    {204, 0x0004, 1, 23, "Enclosure %s Power supply %d switched off"},
    {205, 0x0004, 0, 23, "Enclosure %s Power supply %d switched on"},
    {206, 0x0004, 1, 23, "Enclosure %s Power supply %d cable removed"},
    {207, 0x0004, 0, 23, "Enclosure %s Power supply %d cable inserted"},
    {208, 0x0004, 0, 23, "Enclosure %s Fan %d returned to normal"},
    {219, 0x0040, 0, 0, "Foreign Configuration Imported"},
    {220, 0x0040, 0, 0, "Foreign Configuration Cleared"},
    {222, 0x0020, 1, 0, "NVRAM mismatch occurred"},
    {223, 0x0010, 1, 27, "SAS wide port %d lost link on PHY %d"},
    {224, 0x0010, 0, 27, "SAS wide port %d restored link on PHY %d"},
    {226, 0x0002, 0, 26, "Bad block reassigned on %s at %lx to %lx"},
    {233, 0x0004, 0, 23, "Enclosure %s temperature sensor %d returned to normal"},
    {236, 0x0002, 1, 10, "%s is not a certified drive"},
    {243, 0x0004, 0, 23, "Enclosure %s fan %d speed changed"},
    {245, 0x0042, 0, 10, "%s rebuild not possible as SAS/SATA is not supported in an array"},
    {268, 0x0002, 1, 11, "%s reset (Type %02x)"},
    {288, 0x0012, 0, 34, "Redundant path restored for %s"},
    {289, 0x0012, 1, 34, "Redundant path broken for %s"},
    {299, 0x0002, 0, 10, "Microcode update started on %s"},
    {300, 0x0002, 0, 10, "Microcode update completed on %s"},
    // The adapter's diagnostic trigger, outside the family's numbering.
    {0xFFFF, 0x0020, 2, 0, "Diagnostic trigger fired"},
};

// The last row spells this number out instead of using the constant, so change both together;
// otherwise the lookup by this name returns null. It lies well above 300, the highest of the other
// codes.
inline constexpr uint32_t kDiagnosticTriggerCode = 0xFFFF;

// The row of a code; null when the catalogue has none.
// The codes the emulated IR3 firmware logs as its RAID engine works.
inline constexpr uint32_t kEventBgiCompleted = 48;
// Started is 53 while completed is 48, so the order of codes says nothing about the order of
// events.
inline constexpr uint32_t kEventBgiStarted = 53;
// A check that starts with 66 has separate codes for its ends: 56 when aborted and 58 when done.
// Both texts take just the volume, under form 2.
inline constexpr uint32_t kEventCcAborted = 56;
inline constexpr uint32_t kEventCcDone = 58;
inline constexpr uint32_t kEventCcStarted = 66;
inline constexpr uint32_t kEventReconComplete = 74;
inline constexpr uint32_t kEventReconStarted = 80;
// Its text is identical to that of kEventDriveStateChange, but the row has locale 0x0001 and form
// 8 where the drive's has 0x0002 and 15. The wrong one of the two would read the same and still
// carry the wrong locale and arguments.
inline constexpr uint32_t kEventVolumeStateChange = 81;
// The rebuild rows use form 10 and locale 0x0002, unlike the background initialization and
// consistency check codes above, which use form 2 and locale 0x0001.
inline constexpr uint32_t kEventRebuildComplete = 100;
inline constexpr uint32_t kEventRebuildStarted = 105;
inline constexpr uint32_t kEventDriveStateChange = 114;
// Form 22 fills two strings, as in "created on %s (%s)", so one argument is not enough for this
// code or the next.
inline constexpr uint32_t kEventSpareCreated = 135;
inline constexpr uint32_t kEventSpareDisabled = 136;
// Locale 0x0041 joins 0x0040 and 0x0001, so test it with an AND; an equality test against either
// bit alone misses it.
inline constexpr uint32_t kEventVolumeCreated = 138;
inline constexpr uint32_t kEventVolumeDeleted = 139;
// Form 0: the text is complete as it stands and names no volume or drive.
inline constexpr uint32_t kEventForeignImported = 219;
inline constexpr uint32_t kEventForeignCleared = 220;

// A linear scan, cheap for a table of this size; a code without a row, such as 49, costs a pass
// over the whole table. The returned pointer stays valid for the life of the program and must not
// be freed.
inline const EventRow *eventRow(uint32_t code) {
  // The loop variable must stay a reference. A copy would make the address returned below point to
  // a local that is gone once the function ends.
  for (const EventRow &r : kRows) {
    // The first match wins, so a second row with the same code would never be reached. Code 20
    // stops at the second row, "Flash error".
    if (r.code == code) return &r;
  }
  // Callers must test for this before reading the format or any other field, above all for codes
  // that come from outside the table's own constants.
  return nullptr;
}

} // namespace event_catalogue
