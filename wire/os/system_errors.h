// The system error codes that device and file calls answer, in their Windows values on every
// build: the code above the platform seam tests for them, the Windows seam hands the system's
// own through, and the emulator answers them in its place. All read them here.
#pragma once

#include <cstdint>

namespace system_errors {

inline constexpr uint32_t kErrorInvalidFunction = 1;      // ERROR_INVALID_FUNCTION
inline constexpr uint32_t kErrorFileNotFound = 2;         // ERROR_FILE_NOT_FOUND
inline constexpr uint32_t kErrorPathNotFound = 3;         // ERROR_PATH_NOT_FOUND
inline constexpr uint32_t kErrorAccessDenied = 5;         // ERROR_ACCESS_DENIED
inline constexpr uint32_t kErrorInvalidHandle = 6;        // ERROR_INVALID_HANDLE
inline constexpr uint32_t kErrorNotEnoughMemory = 8;      // ERROR_NOT_ENOUGH_MEMORY
inline constexpr uint32_t kErrorDeviceNotPresent = 55;    // ERROR_DEV_NOT_EXIST
inline constexpr uint32_t kErrorInvalidParameter = 87;    // ERROR_INVALID_PARAMETER
inline constexpr uint32_t kErrorInsufficientBuffer = 122; // ERROR_INSUFFICIENT_BUFFER
inline constexpr uint32_t kErrorBusy = 170;               // ERROR_BUSY
inline constexpr uint32_t kErrorIoDevice = 1117;          // ERROR_IO_DEVICE
inline constexpr uint32_t kErrorFileCorrupt = 1392;       // ERROR_FILE_CORRUPT
inline constexpr uint32_t kErrorNoSystemResources = 1450; // ERROR_NO_SYSTEM_RESOURCES
inline constexpr uint32_t kErrorDeviceRemoved = 1617;     // ERROR_DEVICE_REMOVED

} // namespace system_errors
