// The device seam: ports and disks reached through device paths and device-control exchanges.
// Windows implements it over CreateFileA/DeviceIoControl; the host build over the emulator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/os/system_errors.h"

namespace platform {

// An open device; kInvalidDevice when an open fails.
using DeviceHandle = void *;
inline constexpr DeviceHandle kInvalidDevice = nullptr;

// Share modes of openDevice, as the Windows share bits (read 1, write 2).
inline constexpr uint32_t kShareNone = 0;
inline constexpr uint32_t kShareReadWrite = 3;

// System error codes that code above the seam tests for (wire/os/system_errors.h).
using system_errors::kErrorAccessDenied;
using system_errors::kErrorBusy;
using system_errors::kErrorDeviceNotPresent;
using system_errors::kErrorFileNotFound;
using system_errors::kErrorInsufficientBuffer;
using system_errors::kErrorInvalidParameter;
using system_errors::kErrorNoSystemResources;
using system_errors::kErrorNotEnoughMemory;
using system_errors::kErrorPathNotFound;

// An open failed because no such device is there (a free port number), not because an existing
// one could not be reached.
inline bool isNoSuchDevice(uint32_t error) {
  return error == kErrorFileNotFound || error == kErrorPathNotFound;
}

// Room for a device path of any port or disk number, its terminating zero included.
inline constexpr size_t kDevicePathRoom = 32;

namespace device_path {
// Writes the text, then the number in decimal, then the end, and the terminating zero.
inline void write(char *path, const char *text, uint32_t number, const char *end) {
  while (*text != '\0') *path++ = *text++;
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) *path++ = digits[--count];
  while (*end != '\0') *path++ = *end++;
  *path = '\0';
}
} // namespace device_path

// The device path of port N ("\\.\scsiN:") and of disk N ("\\.\PhysicalDriveN"). Written by
// hand: discovery forms some hundreds of them a command.
inline void portPath(uint32_t port, char (&path)[kDevicePathRoom]) {
  device_path::write(path, "\\\\.\\scsi", port, ":");
}
inline void diskPath(uint32_t disk, char (&path)[kDevicePathRoom]) {
  device_path::write(path, "\\\\.\\PhysicalDrive", disk, "");
}

// Opens a device path (a port "\\.\scsi2:", a disk "\\.\PhysicalDrive0") for reading and
// writing; an existing device only.
// On failure answers kInvalidDevice and leaves the reason in lastSystemError().
DeviceHandle openDevice(const char *path, uint32_t shareMode);

// Closes a handle from openDevice; kInvalidDevice is ignored.
void closeDevice(DeviceHandle device);

// One device-control exchange. The input and output buffers may be the same buffer.
// Answers 0 on success or the system error code; *bytesReturned (when given) receives the
// number of output bytes the device wrote.
uint32_t deviceControl(DeviceHandle device, uint32_t controlCode, const void *in, uint32_t inSize,
                       void *out, uint32_t outSize, uint32_t *bytesReturned);

// Reads size bytes from byte offset of a disk opened with openDevice ("\\.\PhysicalDriveN").
// Offset and size must be multiples of the disk's block size. Answers 0 or the system error
// code; *bytesRead (when given) receives the count read, less than size at the disk's end.
uint32_t readDevice(DeviceHandle device, uint64_t offset, void *buffer, uint32_t size,
                    uint32_t *bytesRead);

// The system error code of the last failed call of this seam on this thread.
uint32_t lastSystemError();

} // namespace platform
