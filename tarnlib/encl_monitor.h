// The enclosure-fault monitor: a baseline of each enclosure's extended status, compared at each
// scan with the status just read; every change becomes a library event of the controller, kept
// in its library event buffer for the event delivery. The scans run on a thread of their own,
// started at initialisation and stopped and joined at exit; the same pass compares the disks'
// firmware revisions with those last seen.
#pragma once

#include <cstdint>
#include <vector>

#include "tarnlib/tarnlib.h"
#include "wire/vki/vx_evt.h"
#include "wire/vki/vx_pd_list.h"

namespace tarnlib {

inline constexpr uint32_t TL_LIB_EVENTS_PER_CTRL = 128;
inline constexpr uint32_t TL_ENCL_BASELINES = 32;
// The monitor's first scan comes this long after its start, each later one this long after the
// one before (its waits are 3 seconds each, and the scan's own turn takes one more).
inline constexpr uint64_t TL_ENCL_MONITOR_FIRST_SCAN_MS = 300000;
inline constexpr uint64_t TL_ENCL_MONITOR_SCAN_EVERY_MS = 303000;

// Creates (or replaces) the baseline of one enclosure; the status of the read.
template <typename Copy> TL_STATUS initEnclosureStatus(uint32_t ctrlId, uint16_t enclDeviceId, uint16_t enclIndex);
// Records a disk's firmware revision as discovery finds it; the status of its INQUIRY (0 when
// the device is not in the cache).
template <typename Copy> TL_STATUS initPdFwRevList(uint32_t ctrlId, uint16_t deviceId);
// One comparison of one enclosure with its baseline, its events and the new baseline.
template <typename Copy> TL_STATUS getEnclosureFault(uint32_t ctrlId, uint16_t enclDeviceId, uint16_t enclIndex);
// One scan of every controller's enclosures (the monitor thread's pass).
template <typename Copy> void scanEnclosureFaults();
// The firmware records of a controller's disks and the baselines of its enclosures, as
// discovery makes them.
template <typename Copy> void initMonitorRecords(uint32_t ctrlId);

// Starts the monitor thread when the copy's settings want one (the IT copy only when
// ENCLOSUREPOLLING is not 0); a failure is logged and returned.
template <typename Copy> TL_STATUS startEnclosureFaultMonitor();
// Starts the monitor thread; a failure is logged and returned.
template <typename Copy> TL_STATUS setupEnclosureFaultMonitor();
// Sets the stop flag and wakes the thread's wait; the thread ends by itself (the event clean-up).
template <typename Copy> void requestEnclosureFaultMonitorStop();
// Sets the stop flag, wakes the thread's wait and joins it (none running: at once).
template <typename Copy> void stopEnclosureFaultMonitor();
template <typename Copy> bool enclosureFaultMonitorRunning();

// Called on the monitor thread after each controller's scan, with its controller id, so that
// the event delivery hands the controller's new events to the registered clients. Null: none.
using EnclosureScanListener = void (*)(uint32_t ctrlId);
template <typename Copy> void setEnclosureScanListener(EnclosureScanListener listener);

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
// Drops every baseline and library event (the library exits; the thread is stopped first).
template <typename Copy> void resetEnclosureMonitor();

} // namespace tarnlib
