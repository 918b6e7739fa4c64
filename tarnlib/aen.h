// Event registration and delivery: the registration table, one registration per client (and
// the library's own), the driver's event notification that wakes the retrieval of new events,
// and the event thread of a registration that maps them into event records for its callback.
#pragma once

#include <cstdint>

#include "tarnlib/tarnlib.h"

namespace tarnlib {

// The registrations a table holds.
inline constexpr uint32_t TL_MAX_AEN_REGISTRATIONS = 128;

// Whether an entry's mask (locale in bits 0-15, the lowest class in bits 24-31) can be served.
bool IsEventMaskValid(uint32_t mask);

// The command handlers of TL_REGISTER_AEN and TL_UNREGISTER_AEN.
template <typename Copy> TL_STATUS RegisterForAEN(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS UnRegisterForAEN(TL_LIB_CMD_PARAM_S *plcp);

// The library's own registration for every listed controller (TL_INIT_LIB); once it holds, the
// enclosure-fault monitor starts and hands each controller's new events on after its scan.
template <typename Copy> TL_STATUS InternalRegisterForAEN(const TL_CTRL_LIST_S &list);
// Empties the table at TL_INIT_LIB (nothing may be left from an earlier life).
template <typename Copy> void ClearAenRegistrations();
// Removes every registration and ends the notifications and event threads (TL_EXIT_LIB).
template <typename Copy> void CleanUpAenRegistrations();

// Counts the new events of every registration and starts the event threads that have work:
// run by the driver's notification and by the enclosure-fault monitor after its passes.
template <typename Copy> void RetrieveNewAens();

// Sets every registration's next firmware-log sequence number of a controller to 0 (its log was
// cleared). Takes the table and registration mutexes: never call it under a controller mutex.
template <typename Copy> void ResetFirmwareLogSequence(uint32_t ctrlId);
// A controller's firmware log was cleared (noted under its mutex); its readers restart from 0
// once RestartClearedLogReaders runs, after that mutex is released.
template <typename Copy> void NoteFirmwareLogCleared(uint32_t ctrlId);
template <typename Copy> void RestartClearedLogReaders();

// True while the library is shutting down: long loops stop.
template <typename Copy> bool IsLibraryExiting();
// The library shuts down (TL_EXIT_LIB): long loops stop and the waits of its threads end at once.
template <typename Copy> void SetLibraryExiting();

} // namespace tarnlib
