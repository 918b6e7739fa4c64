// The summary's calls into neighbouring areas: the foreign-configuration view, the battery
// section and the drive-group topology rows. Kept in one place so that the summary tables
// read the same whoever provides these.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"

class CpController;
class DiskGroup;
class KeyValueList;

// The foreign-configuration summary of the controller, written into the shared response
// object (mode 1); its status.
int32_t showForeignSummary(uint16_t kind, KeyValueList *options);
// The battery or cache-protection module section, written into the response object; the
// battery query's status (34 or 1 when there is no battery).
int32_t showBatterySection(uint16_t kind, CpController *controller, json::Object &response);
// Appends the group's topology rows, with `number` as its "DG".
void appendTopologyRows(DiskGroup *group, json::Array *rows, uint8_t number);
// The legend of the topology table.
std::string topologyLegend(DiskGroup *group);
