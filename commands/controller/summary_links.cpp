// Stand-ins until the foreign-configuration view, the battery section and the topology rows
// are in the build: no foreign configuration, no battery, no topology rows.
#include "commands/controller/summary_links.h"

int32_t showForeignSummary(uint16_t, KeyValueList *) { return 0; }

int32_t showBatterySection(uint16_t, CpController *, json::Object &) { return 34; }

void appendTopologyRows(DiskGroup *, json::Array *, uint8_t) {}

std::string topologyLegend(DiskGroup *) { return std::string(); }
