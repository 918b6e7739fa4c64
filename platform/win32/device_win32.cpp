#include "platform/device.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {

namespace {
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

uint32_t lastSystemError() { return t_lastError; }

} // namespace platform
