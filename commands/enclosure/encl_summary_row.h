// The enclosure table's row as far as the enclosure's own record gives it, the same for the
// RAID controllers' enclosure views and the library adapters'.
#pragma once

#include "core/json.h"

struct ExtEnclEntry;

// {"EID", "State" ("OK", "Fault" for a critical status), "Slots", "PD", "PS", "Fans", "TSs",
// "Alms", "SIM"} into the row; the view puts its own fields after them.
void putEnclCounts(json::Object &row, const ExtEnclEntry &entry);
