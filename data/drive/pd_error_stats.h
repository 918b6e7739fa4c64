// The firmware's error statistics of drives and enclosure slots (VX_DCMD_PD_ERROR_STATS): one
// request reads or resets the counter of a drive (by device id) or of a slot, empty or not.
#pragma once

#include <cstdint>

class Controller;

// The request itself: action 0 read, 1 reset; kind 1 the drive at index (its device id), 2 the
// slot at index of the enclosure. A read fills the 516-byte reply.
uint32_t sendPdErrorStats(Controller *controller, uint8_t action, uint8_t kind, uint16_t index,
                          uint16_t enclosure, uint8_t *reply);
// The counter of one slot (below 256).
uint32_t readSlotErrorCount(Controller *controller, uint16_t enclosure, uint16_t slot,
                            uint16_t *count);
uint32_t resetSlotErrorCount(Controller *controller, uint16_t enclosure, uint16_t slot);
