// The enclosure-fault monitor: a baseline of each enclosure's extended status, compared at each
// scan with the status just read; every change becomes a library event of the controller, kept
// in its library event buffer for the event delivery.
#pragma once

#include <cstdint>
#include <vector>

#include "tarnlib/tarnlib.h"
#include "wire/vki/vx_evt.h"
#include "wire/vki/vx_pd_list.h"

namespace tarnlib {

inline constexpr uint32_t TL_LIB_EVENTS_PER_CTRL = 128;
inline constexpr uint32_t TL_ENCL_BASELINES = 32;

// Creates (or replaces) the baseline of one enclosure; the status of the read.
template <typename Copy> TL_STATUS initEnclosureStatus(uint32_t ctrlId, uint16_t enclDeviceId, uint16_t enclIndex);
// One comparison of one enclosure with its baseline, its events and the new baseline.
template <typename Copy> TL_STATUS getEnclosureFault(uint32_t ctrlId, uint16_t enclDeviceId, uint16_t enclIndex);
// One scan of every controller's enclosures (the monitor thread's pass).
template <typename Copy> void scanEnclosureFaults();
// The baselines of every enclosure of a controller, as discovery makes them.
template <typename Copy> void initEnclosureBaselines(uint32_t ctrlId);

// The library events of a controller: the records of the last scan and the next sequence
// number. Copies under the buffer's lock; the count copied.
template <typename Copy>
uint32_t copyLibraryEvents(uint32_t ctrlIndex, VX_EVT_DETAIL *records, uint32_t capacity, uint32_t *nextSeqNum);
// Adds one record (fixed fields and sequence number filled) to a controller's buffer; false
// when the buffer is full.
template <typename Copy> bool addLibraryEvent(uint32_t ctrlIndex, const VX_EVT_DETAIL &record);
// Fills the fixed fields of an enclosure event and takes the next sequence number.
template <typename Copy>
void fillEnclEvent(uint32_t ctrlIndex, VX_EVT_DETAIL *record, uint32_t code, int8_t eventClass, uint8_t enclIndex,
                   uint16_t enclDeviceId);
// Compares each disk's firmware revision with the one last seen and raises "Microcode update
// completed" for a change; a disk not seen before is recorded without an event.
template <typename Copy> TL_STATUS monitorPdFwRev(uint32_t ctrlId, const std::vector<VX_PD_ADDRESS> &drives);
// Drops every baseline and library event (the library exits).
template <typename Copy> void resetEnclosureMonitor();

} // namespace tarnlib
