// Enclosure status and control (commands TL_GET_ENCL_STATUS, TL_SET_ENCL_ELEMENT, TL_SHUTDOWN_ENCL, TL_GET_ENCL_STATUS_EX): the short and the extended
// element status records, the temperature thresholds and the shut-down of an enclosure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarnlib/tarnlib.h"

// One element of both status records: the 4 bytes of the element in page 0x02 (byte 0 in the
// low byte) and its element status code (byte 0 AND 0x0F).
struct TL_ENCL_ELEMENT_S {
  uint32_t rawElement;
  uint32_t status;
};
static_assert(sizeof(TL_ENCL_ELEMENT_S) == 8, "an element entry is 8 bytes");

// The short record (TL_GET_ENCL_STATUS): this header, then slots, supplies, fans, sensors, alarms, SIMs.
struct TL_ENCL_STATUS_HDR_S {
  uint32_t size; // 28 + 8 x the elements
  uint32_t slots;
  uint32_t powerSupplies;
  uint32_t fans;
  uint32_t tempSensors;
  uint32_t alarms;
  uint32_t sims;
};
static_assert(sizeof(TL_ENCL_STATUS_HDR_S) == 28, "the short status header is 28 bytes");
inline constexpr uint32_t TL_ENCL_STATUS_HDR_SIZE = 28;

// The extended record (TL_GET_ENCL_STATUS_EX): size at 0, the possible elements of SES type T (1 to 25) at
// 5 + T, the entries from 132; element i of type T is entry (counts of types 1 .. T-1) + i.
inline constexpr uint32_t TL_ENCL_STATUS_EX_HDR_SIZE = 132;
inline constexpr uint32_t TL_ENCL_STATUS_EX_COUNTS_AT = 5; // + the type
inline constexpr uint8_t TL_ENCL_STATUS_EX_TYPES = 25;
// The record the fault monitor keeps per enclosure.
inline constexpr uint32_t TL_ENCL_STATUS_EX_MONITOR_SIZE = 4096;

// TL_SET_ENCL_ELEMENT: the new high and low warning thresholds (SES encoding, degrees Celsius + 20).
struct TL_ENCL_SET_ELEM_DATA_S {
  uint8_t highWarning;
  uint8_t lowWarning;
  uint8_t reserved[30];
};
static_assert(sizeof(TL_ENCL_SET_ELEM_DATA_S) == 32, "the set-element input is 32 bytes");
inline constexpr uint8_t TL_ENCL_ELEMENT_TEMPERATURE = 4;

namespace tarnlib {

template <typename Copy>
TL_STATUS GetEnclStatusFunc(uint32_t ctrlId, uint16_t enclDeviceId, uint32_t dataSize,
                            uint8_t *record);
template <typename Copy>
TL_STATUS GetEnclStatusExFunc(uint32_t ctrlId, uint16_t enclDeviceId, uint32_t dataSize,
                              uint8_t *record);
template <typename Copy> TL_STATUS ShutdownEnclWithId(uint32_t ctrlId, uint16_t enclDeviceId);
// The enclosure records of the controller health: per enclosure of the enclosure list, its
// supplies, fans, sensors and SIMs counted by element status code.
template <typename Copy> void FillEnclHealth(uint32_t ctrlId, TL_CTRL_HEALTH_S *health);

// Handlers of the command entry.
template <typename Copy> TL_STATUS GetEnclStatus(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetEnclStatusEx(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS SetEnclElement(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS ShutdownEncl(TL_LIB_CMD_PARAM_S *plcp);

} // namespace tarnlib
