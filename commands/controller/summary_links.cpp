// Stand-ins until the foreign-configuration view and the battery section are in the
// build: no foreign configuration, no battery.
#include "commands/controller/summary_links.h"

int32_t showForeignSummary(uint16_t, KeyValueList *) { return 0; }

int32_t showBatterySection(uint16_t, CpController *, json::Object &) { return 34; }
