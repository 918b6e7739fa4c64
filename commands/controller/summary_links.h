// The summary's calls into neighbouring areas: the foreign-configuration view and the battery
// section, kept in one place.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"

class CpController;
class KeyValueList;

// The foreign-configuration summary of the controller, written into the shared response
// object (mode 1); its status.
int32_t showForeignSummary(uint16_t kind, KeyValueList *options);
// The battery or cache-protection module section, written into the response object; the
// battery query's status (34 or 1 when there is no battery).
int32_t showBatterySection(uint16_t kind, CpController *controller, json::Object &response);
