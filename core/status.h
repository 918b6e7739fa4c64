// The statuses the system makes itself. Members answer a status: 0 for success, a firmware or
// transport status passed on unchanged, or one of these. Members whose result is a byte fold
// their status with statusByte.
#pragma once

#include <cstdint>

#include "wire/vki/fw_status.h"

inline constexpr uint32_t kStatusSuccess = 0;

// The object's own failure (-1): an id, record, list, element, manager or data provider that
// is not there, memory that could not be had, an index or a value outside its table, a
// request refused before it was sent.
inline constexpr uint32_t kStatusFailure = 0xFFFFFFFFu;

// The byte form of kStatusFailure, answered by the members whose result is a byte.
inline constexpr uint8_t kStatusByteFailure = 0xFF;

// The signed form of kStatusFailure (-1), for the members and result rows that carry an
// int32_t.
inline constexpr int32_t kStatusSignedFailure = static_cast<int32_t>(kStatusFailure);

// A change the controller made while the operating system still uses (or could not take) the
// disks it touched: -2.
inline constexpr uint32_t kStatusOsStillUses = 0xFFFFFFFEu;

// The signed form of kStatusOsStillUses (-2): a virtual drive written that the operating system
// did not take, as the members and result rows that carry an int32_t answer it.
inline constexpr int32_t kStatusSignedOsStillUses = static_cast<int32_t>(kStatusOsStillUses);

// A direct command that found the controller busy (firmware status 170) on every try.
inline constexpr int32_t kStatusControllerBusy = 250;

// The result of the drive-failure event export that could not read or write its file.
inline constexpr int32_t kStatusEventExportFailed = 25;

// An OEM-code read that discovery takes as answered, beside success and the busy controller's
// status: 251.
inline constexpr int32_t kStatusBusyAccepted = 251;

// A command the processor does not support, which the run reports as "Un-supported command":
// -9.
inline constexpr int32_t kStatusUnsupported = -9;

// A virtual drive created while a later step of its command (the cache-pool association)
// failed: -3. The drive stays.
inline constexpr int32_t kStatusFollowUpFailed = -3;

// Codes of the RAID manager's own checks: the firmware's statuses, whose texts they print.
enum : uint32_t {
  kRmVdLimitReached = kFwLimitReached,           // "reached maximum supported virtual disks"
  kRmRebuildInProgress = kFwRebuildInProgress,   // "rebuild in progress"
};

// A status as a byte, the one rule of the members whose result is a byte and of the process
// exit status: 0 only for success, 1 to 255 as they are, anything else (kStatusFailure and
// the other negative statuses, an OS error such as 1392, 256) reads 255. The low byte alone
// would turn 1392 into another status (112) and 256 into success.
inline constexpr uint8_t statusByte(uint32_t status) {
  return status <= 0xFFu ? static_cast<uint8_t>(status) : kStatusByteFailure;
}

// The result of a command that printed "Failure": its own status, or kStatusByteFailure when
// the failure carried none, so that its exit status (statusByte) is never 0.
inline constexpr int32_t failureResult(int32_t status) {
  return status != 0 ? status : kStatusByteFailure;
}
