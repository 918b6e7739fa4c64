// The SES diagnostic pages of an emulated enclosure device (RECEIVE DIAGNOSTIC RESULTS through
// DCDB frame command 4 to the enclosure's target): configuration (1), enclosure status (2) and
// additional element status (0x0A), built from the enclosure's elements in its state:
//
//   "ses": {
//     "slot_type": "array",              "array" (type 23, default), "device" (1) or "both"
//     "power_supplies": [{"status": 1, "ac_fail": true, "dc_over_voltage": true}],  also fail, off
//     "fans": [{"status": 1, "speed": 7}],            speed code 0-7 (default 4); fail, off
//     "temperature_sensors": [{"celsius": 25, "ot_warning": true}],   also ut_warning,
//                                        ut_failure, ot_failure
//     "comm_ports": [{"disabled": true}],  communication ports (none by default)
//     "voltage_sensors": [{"millivolts": 12000, "warn_over": true}],
//     "doors": [...], "alarms": [{"muted": true, "tone": 2}],
//     "ses_electronics": [{"report": true}], "scc_electronics": [...], "chassis": [...],
//                                        (the first module reports unless "report" is false)
//     "vendor_bytes": "56580001",         the enclosure descriptor's vendor bytes (hex)
//     "descriptor_length": 36,            page 1 byte 11 as sent (default 36 + vendor bytes)
//     "header_count": 9                   page 1 byte 10 as sent (default: the headers sent)
//   }
//
// Every element may carry "status" (the 4-bit element status code, default 1 OK). A list left
// out has the enclosure's own count of elements ("psu", "fans", "temp_sensors", "alarms",
// "sims"; two voltage sensors of 5 V and 12 V, one chassis, no doors or SCC electronics), all
// OK. The slot elements follow the drives in the slots: OK for a drive, Critical for a failed
// or unconfigured-bad one, Not installed for an empty slot, IDENT while the drive is located,
// and (array device slots) HOT SPARE, IN CRIT ARRAY, IN FAILED ARRAY and REBUILD/REMAP as the
// configuration has it. Page 2's byte 1 sums up the elements (UNRECOV, CRIT, NON-CRIT); page
// 0x0A holds one descriptor per slot element and one per enclosure services electronics
// module (the PHY of the SES device on its side, none past the enclosure's SES devices). The
// enclosure list reports the lengths of the lists that are given (sesElementCount), so both
// always agree.
#pragma once

#include <cstdint>
#include <vector>

#include "emu/vki/cfg/cfg_model.h"

namespace emu {

enum class SesKind { PowerSupply, Fan, Temperature, Alarm, ServicesElectronics };

// The number of elements of a kind the enclosure has: the length of its "ses" list, else the
// enclosure's own count member (default as the enclosure list reports it).
uint8_t sesElementCount(const Json &enclosure, SesKind kind);

// The pages as the enclosure serves them (whole, before an allocation length cuts them).
std::vector<uint8_t> sesConfigPage(const ConfigModel &m, const CfgEnclosure &e);
std::vector<uint8_t> sesStatusPage(const ConfigModel &m, const CfgEnclosure &e);
std::vector<uint8_t> sesAdditionalStatusPage(const ConfigModel &m, const CfgEnclosure &e);
// The over- and under-temperature flags a sensor at `celsius` shows against the enclosure's
// thresholds (its "ses" member's "thresholds").
struct SesTemperatureFlags {
  bool overWarning, overFailure, underWarning, underFailure;
};
SesTemperatureFlags sesTemperatureFlags(const Json &ses, int64_t celsius);

// Threshold In: the temperature sensors' thresholds ("thresholds": {"high_critical": 60,
// "high_warning": 50, "low_warning": 5, "low_critical": 0}, in degrees Celsius), every other
// element's descriptor zero.
std::vector<uint8_t> sesThresholdPage(const ConfigModel &m, const CfgEnclosure &e);

// A page sent to the enclosure (SEND DIAGNOSTIC): Enclosure Control (2) switches power supplies
// on or off by their RQST ON bit, for each selected element or for all when the overall
// element is selected; Threshold Out (5) keeps the overall temperature thresholds. *ses is the
// enclosure's "ses" member afterwards; false when the page is too short for its length.
bool sesApplyPage(const ConfigModel &m, const CfgEnclosure &e, const uint8_t *page, size_t size,
                  Json *ses);

} // namespace emu
