#include "platform/os.h"

#include <windows.h>

#include <share.h>

namespace platform {

bool localTimeNow(LocalTime *out) {
  if (out == nullptr) return false;
  SYSTEMTIME st;
  GetLocalTime(&st);
  out->year = st.wYear;
  out->month = st.wMonth;
  out->day = st.wDay;
  out->weekday = st.wDayOfWeek;
  out->hour = st.wHour;
  out->minute = st.wMinute;
  out->second = st.wSecond;
  out->millisecond = st.wMilliseconds;
  return true;
}

namespace {
typedef LONG(WINAPI *RtlGetVersionFn)(OSVERSIONINFOEXW *);

// The version query of the kernel itself reports the true version; the documented query
// reports 6.2 on every later system to programs without a compatibility manifest.
bool kernelVersion(OSVERSIONINFOEXW *info) {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) return false;
  FARPROC proc = GetProcAddress(ntdll, "RtlGetVersion");
  if (proc == nullptr) return false;
  RtlGetVersionFn fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void *>(proc));
  ZeroMemory(info, sizeof(*info));
  info->dwOSVersionInfoSize = sizeof(*info);
  return fn(info) == 0;
}
}  // namespace

uint32_t queryOsVersion(OsVersion *out) {
  if (out == nullptr) return ERROR_INVALID_PARAMETER;
  OSVERSIONINFOEXW kernel;
  if (kernelVersion(&kernel)) {
    out->major = kernel.dwMajorVersion;
    out->minor = kernel.dwMinorVersion;
    out->build = kernel.dwBuildNumber;
    out->productType = kernel.wProductType;
    out->suiteMask = kernel.wSuiteMask;
  } else {
    OSVERSIONINFOEXA info;
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&info))) return GetLastError();
    out->major = info.dwMajorVersion;
    out->minor = info.dwMinorVersion;
    out->build = info.dwBuildNumber;
    out->productType = info.wProductType;
    out->suiteMask = info.wSuiteMask;
  }
  SYSTEM_INFO si;
  GetNativeSystemInfo(&si);
  out->processorArchitecture = si.wProcessorArchitecture;
  return 0;
}

std::string osServicePack() {
  OSVERSIONINFOEXW kernel;
  if (!kernelVersion(&kernel) || kernel.szCSDVersion[0] == L'\0') return std::string();
  char text[256];
  const int n = WideCharToMultiByte(CP_ACP, 0, kernel.szCSDVersion, -1, text, sizeof text,
                                    nullptr, nullptr);
  return n > 0 ? std::string(text) : std::string();
}

uint32_t queryMemoryStatus(MemoryStatus *out) {
  if (out == nullptr) return ERROR_INVALID_PARAMETER;
  MEMORYSTATUSEX status;
  ZeroMemory(&status, sizeof status);
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return GetLastError();
  out->totalPhysical = status.ullTotalPhys;
  return 0;
}

void queryProcessorInfo(ProcessorInfo *out) {
  if (out == nullptr) return;
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  out->level = si.wProcessorLevel;
  out->revision = si.wProcessorRevision;
  out->count = si.dwNumberOfProcessors;
}

uint32_t computerName(char *buf, uint32_t size) {
  if (buf == nullptr || size == 0) return ERROR_INVALID_PARAMETER;
  DWORD length = size;
  if (!GetComputerNameA(buf, &length)) return GetLastError();
  return 0;
}

std::string modulePath(const std::string &moduleName) {
  HMODULE module = GetModuleHandleA(moduleName.empty() ? nullptr : moduleName.c_str());
  if (module == nullptr) return std::string();
  char path[2048];
  DWORD n = GetModuleFileNameA(module, path, sizeof(path));
  if (n == 0 || n >= sizeof(path)) return std::string();
  return std::string(path, n);
}

bool environmentValue(const std::string &name, std::string *value) {
  DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (size == 0) return false;
  std::string text(size, '\0');
  DWORD n = GetEnvironmentVariableA(name.c_str(), &text[0], size);
  if (n == 0 || n >= size) return false;
  text.resize(n);
  if (value != nullptr) *value = text;
  return true;
}

void *loadSystemLibrary(const std::string &fileName) {
  if (fileName.empty() || fileName.find_first_of("\\/:") != std::string::npos) return nullptr;
  // Only the system directory: never the program's or the current directory.
  return reinterpret_cast<void *>(
      LoadLibraryExA(fileName.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

int32_t freeLibrary(void *module) {
  if (module == nullptr) return 0;
  return FreeLibrary(reinterpret_cast<HMODULE>(module)) ? 1 : 0;
}

void *libraryProcAddress(void *module, const char *procName) {
  if (module == nullptr || procName == nullptr) return nullptr;
  FARPROC proc = GetProcAddress(reinterpret_cast<HMODULE>(module), procName);
  return reinterpret_cast<void *>(proc);
}

const char *libraryExtension() { return ".dll"; }

FILE *openSharedFile(const char *name, const char *mode) { return _fsopen(name, mode, _SH_DENYNO); }

int flushFile(FILE *file) { return fflush(file); }

int renameFile(const char *oldName, const char *newName) {
  return MoveFileExA(oldName, newName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) ? 0 : -1;
}

}  // namespace platform
