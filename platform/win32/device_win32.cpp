/*
 * Opens devices by path and runs control requests and positioned reads on them, each blocking
 * until done. Control and read return 0 or the system's error code, and a failed open, control or
 * read also leaves its code, per thread, for lastSystemError.
 */
#include "platform/device.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {

namespace {
// Success does not clear it, so it has meaning only after a failure on the same thread.
thread_local uint32_t t_lastError = 0;
}

DeviceHandle openDevice(const char *path, uint32_t shareMode) {
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, shareMode, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    t_lastError = GetLastError();
    return kInvalidDevice;
  }
  return h;
}

void closeDevice(DeviceHandle device) {
  if (device != kInvalidDevice) {
    CloseHandle(static_cast<HANDLE>(device));
  }
}

uint32_t deviceControl(DeviceHandle device, uint32_t controlCode, const void *in, uint32_t inSize,
                       void *out, uint32_t outSize, uint32_t *bytesReturned) {
  DWORD returned = 0;
  BOOL ok = DeviceIoControl(static_cast<HANDLE>(device), controlCode, const_cast<void *>(in),
                            inSize, out, outSize, &returned, nullptr);
  if (bytesReturned != nullptr) {
    *bytesReturned = returned;
  }
  if (!ok) {
    t_lastError = GetLastError();
    return t_lastError;
  }
  return 0;
}

// Seek and read are two steps on the handle's one file pointer, so threads sharing a handle must
// take turns. A short read still returns 0; *bytesRead tells how much arrived.
uint32_t readDevice(DeviceHandle device, uint64_t offset, void *buffer, uint32_t size,
                    uint32_t *bytesRead) {
  if (bytesRead != nullptr) {
    *bytesRead = 0;
  }
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  HANDLE h = static_cast<HANDLE>(device);
  DWORD read = 0;
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !ReadFile(h, buffer, size, &read, nullptr)) {
    t_lastError = GetLastError();
    return t_lastError;
  }
  if (bytesRead != nullptr) {
    *bytesRead = read;
  }
  return 0;
}

uint32_t lastSystemError() { return t_lastError; }

} // namespace platform
