/*
 * Copies one enclosure entry's id and part counts into a JSON row and turns its status into a
 * word: any non-zero value reads as Fault.
 */
#include "commands/enclosure/encl_summary_row.h"

#include "model/ext_encl_list.h"

void putEnclCounts(json::Object &row, const ExtEnclEntry &entry) {
  row["EID"] = json::Long(entry.deviceId);
  row["State"] = json::String(entry.status != 0 ? "Fault" : "OK");
  row["Slots"] = json::Long(entry.slotCount);
  row["PD"] = json::Long(entry.pdCount);
  row["PS"] = json::Long(entry.psuCount);
  row["Fans"] = json::Long(entry.fanCount);
  row["TSs"] = json::Long(entry.tempSensorCount);
  row["Alms"] = json::Long(entry.alarmCount);
  row["SIM"] = json::Long(entry.simCount);
}
