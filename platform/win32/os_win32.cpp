/*
 * Answers the program's questions about the system (time, version, memory, modules, environment,
 * directories) and does its file work through Win32 calls. The open functions share one path: the
 * name is opened as a system handle, the handle is examined, and only a regular file becomes a C
 * stream. When they return null, *error holds a system code, or 0 if the name stands for something
 * other than a regular file, which *facts then describes. Error numbers for files are system
 * codes, not errno values, and errorText turns them into words.
 */
#include "platform/os.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <share.h>

#include <cstring>

#include "wire/os/system_errors.h"

// The codes the rest of the tree names are the system's own.
static_assert(system_errors::kErrorInvalidFunction == ERROR_INVALID_FUNCTION, "");
static_assert(system_errors::kErrorFileNotFound == ERROR_FILE_NOT_FOUND, "");
static_assert(system_errors::kErrorPathNotFound == ERROR_PATH_NOT_FOUND, "");
static_assert(system_errors::kErrorAccessDenied == ERROR_ACCESS_DENIED, "");
static_assert(system_errors::kErrorInvalidHandle == ERROR_INVALID_HANDLE, "");
static_assert(system_errors::kErrorNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY, "");
static_assert(system_errors::kErrorDeviceNotPresent == ERROR_DEV_NOT_EXIST, "");
static_assert(system_errors::kErrorInvalidParameter == ERROR_INVALID_PARAMETER, "");
static_assert(system_errors::kErrorInsufficientBuffer == ERROR_INSUFFICIENT_BUFFER, "");
static_assert(system_errors::kErrorBusy == ERROR_BUSY, "");
static_assert(system_errors::kErrorIoDevice == ERROR_IO_DEVICE, "");
static_assert(system_errors::kErrorFileCorrupt == ERROR_FILE_CORRUPT, "");
static_assert(system_errors::kErrorNoSystemResources == ERROR_NO_SYSTEM_RESOURCES, "");
static_assert(system_errors::kErrorDeviceRemoved == ERROR_DEVICE_REMOVED, "");

namespace platform {

// Month runs from 1 to 12 and weekday from 0 for Sunday, as the system gives them; localCalendar
// below fills a struct tm, whose months start at 0.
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

bool localCalendar(time_t at, struct tm *out) {
  // The Microsoft localtime_s takes the result first and returns 0 on success; a time it cannot
  // convert, such as a negative one, gives false.
  return out != nullptr && localtime_s(out, &at) == 0;
}

namespace {
typedef LONG(WINAPI *RtlGetVersionFn)(OSVERSIONINFOEXW *);

// The version query of the kernel itself reports the true version; the documented query
// reports 6.2 on every later system to programs without a compatibility manifest.
bool kernelVersion(OSVERSIONINFOEXW *info) {
  // ntdll is loaded in every process, so this only looks it up; the handle adds no reference and
  // must not be freed.
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) return false;
  FARPROC proc = GetProcAddress(ntdll, "RtlGetVersion");
  if (proc == nullptr) return false;
  RtlGetVersionFn fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void *>(proc));
  ZeroMemory(info, sizeof(*info));
  // The system reads the size to learn which structure it was given, so it is set after the
  // clearing and before the call.
  info->dwOSVersionInfoSize = sizeof(*info);
  return fn(info) == 0;
}
}  // namespace

// Returns 0 or a system error code. The documented query is only the fallback for when the
// kernel's cannot be reached.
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
  // The native query reports the machine's real processor even to a 32-bit program on a 64-bit
  // system, where GetSystemInfo describes the emulated one.
  GetNativeSystemInfo(&si);
  out->processorArchitecture = si.wProcessorArchitecture;
  return 0;
}

// Empty when no service pack is installed, when the version query fails, or when the text cannot
// be converted to the ANSI code page.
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

// size counts the terminating null. A name that does not fit fails with the system's code and is
// not cut short.
uint32_t computerName(char *buf, uint32_t size) {
  if (buf == nullptr || size == 0) return ERROR_INVALID_PARAMETER;
  DWORD length = size;
  if (!GetComputerNameA(buf, &length)) return GetLastError();
  return 0;
}

// An empty name means the program itself. Only modules already loaded are found; others give an
// empty string.
std::string modulePath(const std::string &moduleName) {
  HMODULE module = GetModuleHandleA(moduleName.empty() ? nullptr : moduleName.c_str());
  if (module == nullptr) return std::string();
  char path[2048];
  DWORD n = GetModuleFileNameA(module, path, sizeof(path));
  // A return equal to the buffer size means the path was cut, so it is refused rather than handed
  // on incomplete.
  if (n == 0 || n >= sizeof(path)) return std::string();
  return std::string(path, n);
}

bool environmentValue(const std::string &name, std::string *value) {
  // With no buffer the call returns the size needed, terminating null included; the second call
  // returns the length without it. For the value "abc" size is 4 and n is 3.
  DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (size == 0) return false;
  std::string text(size, '\0');
  DWORD n = GetEnvironmentVariableA(name.c_str(), &text[0], size);
  // An n of size or more means the value grew between the two calls. An n of 0 also covers a
  // variable set to nothing, which is reported as false.
  if (n == 0 || n >= size) return false;
  text.resize(n);
  if (value != nullptr) *value = text;
  return true;
}

void *loadSystemLibrary(const std::string &fileName) {
  // Only a bare file name is accepted, because a name with a path would be loaded from that path
  // instead of being searched for.
  if (fileName.empty() || fileName.find_first_of("\\/:") != std::string::npos) return nullptr;
  // Only the system directory: never the program's or the current directory.
  return reinterpret_cast<void *>(
      LoadLibraryExA(fileName.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

// 1 when the system released the module; 0 for a failure and also for null.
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

// Denies nothing to others: they can read and write the file while it is open here.
FILE *openSharedFile(const char *name, const char *mode) { return _fsopen(name, mode, _SH_DENYNO); }

int flushFile(FILE *file) { return fflush(file); }

namespace {

// The link test comes first because a link to a directory carries both attributes and would
// otherwise pass for a directory. The size is set for regular files only.
FileFacts factsOfAttributes(DWORD attributes, uint64_t size) {
  FileFacts facts;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    facts.kind = FileKind::LINK;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    facts.kind = FileKind::DIRECTORY;
  } else {
    facts.kind = FileKind::REGULAR;
    facts.size = size;
  }
  return facts;
}

// What an open handle stands for: consoles, printers and serial ports are character
// devices, named pipes FIFOs; only a disk file can be a regular file.
FileFacts factsOfHandle(HANDLE handle) {
  FileFacts facts;
  DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_CHAR) {
    facts.kind = FileKind::DEVICE;
    return facts;
  }
  if (type == FILE_TYPE_PIPE) {
    facts.kind = FileKind::FIFO;
    return facts;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
    facts.kind = FileKind::OTHER;
    return facts;
  }
  // The system gives the size in two halves: a high part of 1 and a low part of 5 make 4294967301
  // bytes.
  return factsOfAttributes(info.dwFileAttributes,
                           (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
}

// A C stream over an open handle of a regular file; the handle is closed on every failure.
FILE *streamOf(HANDLE handle, int flags, const char *mode, FileFacts *facts, int *error) {
  *facts = factsOfHandle(handle);
  // Leaves *error as it was; the callers set it to 0 beforehand, so a null stream with error 0
  // means the kind in *facts was refused.
  if (facts->kind != FileKind::REGULAR) {
    CloseHandle(handle);
    return nullptr;
  }
  // From here the descriptor owns the handle, and after _fdopen the stream owns the descriptor.
  // Each failure therefore closes just the outermost owner; closing the handle as well would close
  // it twice.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    *error = static_cast<int>(ERROR_INVALID_HANDLE);
    CloseHandle(handle);
    return nullptr;
  }
  FILE *file = _fdopen(fd, mode);
  if (file == nullptr) {
    *error = static_cast<int>(ERROR_NOT_ENOUGH_MEMORY);
    _close(fd);
  }
  return file;
}

}  // namespace

// Describes the name itself and does not follow a link. A missing file or path leaves the facts as
// constructed, while a name that exists but cannot be queried counts as OTHER.
FileFacts fileFactsOf(const char *name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (name == nullptr || !GetFileAttributesExA(name, GetFileExInfoStandard, &data)) {
    DWORD error = GetLastError();
    FileFacts facts;
    if (name != nullptr && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      facts.kind = FileKind::OTHER;
    return facts;
  }
  return factsOfAttributes(data.dwFileAttributes,
                           (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

FILE *openForReading(const char *name, FileFacts *facts, int *error) {
  *facts = FileFacts();
  *error = 0;
  if (name == nullptr) {
    *error = static_cast<int>(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Others may go on writing the file while it is read. A directory cannot be opened this way, so
  // it takes the failure branch, where its kind is looked up by name.
  HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    *error = static_cast<int>(code);
    // A link whose target is missing names nothing to read.
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) *facts = fileFactsOf(name);
    return nullptr;
  }
  return streamOf(handle, _O_RDONLY | _O_BINARY, "rb", facts, error);
}

FILE *openForAppending(const char *name, bool followLinks, bool readable, FileFacts *facts,
                       int *error) {
  *facts = FileFacts();
  *error = 0;
  if (name == nullptr) {
    *error = static_cast<int>(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  FileFacts named = fileFactsOf(name);
  // Looked at before opening, so that a device or pipe is refused without being touched. A missing
  // name passes because the open below creates it; a link passes only with followLinks.
  if (named.kind != FileKind::ABSENT && named.kind != FileKind::REGULAR &&
      !(followLinks && named.kind == FileKind::LINK)) {
    *facts = named;
    return nullptr;
  }
  // Without followLinks the link itself is opened, never its target, so a link put in place
  // meanwhile is seen.
  DWORD access = GENERIC_WRITE | (readable ? GENERIC_READ : 0);
  DWORD attributes = FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = static_cast<int>(GetLastError());
    *facts = fileFactsOf(name);
    return nullptr;
  }
  // The kind is checked again, now on the open handle, since the name may have changed after the
  // first look. Text mode writes each newline as CR LF.
  return streamOf(handle, (readable ? _O_RDWR : _O_WRONLY) | _O_APPEND | _O_TEXT,
                  readable ? "a+" : "a", facts, error);
}

FILE *openForReplacing(const char *name, FileFacts *facts, int *error) {
  *facts = FileFacts();
  *error = 0;
  if (name == nullptr) {
    *error = static_cast<int>(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  FileFacts named = fileFactsOf(name);
  // A link is accepted here in every case: the open follows it, so the target's content is
  // replaced and the link stays.
  if (named.kind != FileKind::ABSENT && named.kind != FileKind::REGULAR &&
      named.kind != FileKind::LINK) {
    *facts = named;
    return nullptr;
  }
  // OPEN_ALWAYS, not CREATE_ALWAYS: nothing is cut before the handle is known to be a file.
  HANDLE handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = static_cast<int>(GetLastError());
    *facts = fileFactsOf(name);
    return nullptr;
  }
  FILE *file = streamOf(handle, _O_WRONLY | _O_BINARY, "wb", facts, error);
  // The old content is cut only now, when the handle is known to be a regular file. If that fails,
  // fclose also releases the descriptor and the handle.
  if (file != nullptr && _chsize_s(_fileno(file), 0) != 0) {
    *error = static_cast<int>(ERROR_WRITE_FAULT);
    fclose(file);
    return nullptr;
  }
  // The facts were taken before the cut and still hold the old size.
  if (file != nullptr) facts->size = 0;
  return file;
}

// System messages end in a full stop and a line break, which are stripped so the text fits inside
// a sentence: "Access is denied." becomes "Access is denied". An unknown code gives "system error"
// and its number.
std::string errorText(int error) {
  char text[256] = {0};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(error), 0, text, sizeof(text), nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.')) --n;
  if (n == 0) return "system error " + std::to_string(error);
  return std::string(text, n);
}

bool followedName(const char *name, std::string *followed, int *error) {
  // The system follows a link as it opens the name; the name itself is the one to replace.
  *error = 0;
  *followed = name != nullptr ? name : "";
  return true;
}

// Creates a new file named after prefix and returns it open for writing. *name is set only on
// success, and the caller then has the file to remove or rename.
FILE *createUniqueFile(const std::string &prefix, std::string *name, int *error) {
  static LONG counter = 0;
  *error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    // Process id, counter and tick count keep names apart between processes, threads and runs.
    // Prefix "out", process 1234, first call and tick 0xabc give "out.1234.1.abc". The longest
    // suffix takes 33 bytes of the 40.
    std::snprintf(suffix, sizeof suffix, ".%lu.%ld.%lx", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<long>(InterlockedIncrement(&counter)), static_cast<unsigned long>(GetTickCount()));
    const std::string candidate = prefix + suffix;
    // Shared for deletion: an interrupt removes the file while it is still open.
    HANDLE handle = CreateFileA(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      *error = static_cast<int>(GetLastError());
      // CREATE_NEW makes test and creation one step, so a taken name shows up here and the next
      // counter value is tried. Other errors would recur and end the search; after 100 taken names
      // *error keeps the last code.
      if (*error == ERROR_FILE_EXISTS || *error == ERROR_ALREADY_EXISTS) continue;
      return nullptr;
    }
    FileFacts facts;
    FILE *file = streamOf(handle, _O_WRONLY | _O_BINARY, "wb", &facts, error);
    if (file == nullptr) {
      // streamOf has closed the handle by now, so the empty file can be deleted.
      DeleteFileA(candidate.c_str());
      return nullptr;
    }
    *name = candidate;
    return file;
  }
  return nullptr;
}

int removeFile(const char *name) { return name != nullptr && DeleteFileA(name) ? 0 : -1; }

// Returns 0 or -1. The size becomes a signed offset, hence the upper limit. A size beyond the
// present end lengthens the file instead of cutting it.
int truncateFile(const char *name, uint64_t size) {
  if (name == nullptr || size > static_cast<uint64_t>(INT64_MAX)) return -1;
  HANDLE handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  const bool cut = SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
  CloseHandle(handle);
  return cut ? 0 : -1;
}

// The calling thread's last code, which later system calls may overwrite, so it has to be read
// right after the failure.
int lastFileError() { return static_cast<int>(GetLastError()); }

bool isNoSuchFile(int error) {
  return error == static_cast<int>(ERROR_FILE_NOT_FOUND) || error == static_cast<int>(ERROR_PATH_NOT_FOUND);
}

// Replaces an existing newName. Across volumes the system copies and then deletes, so there the
// change is not a single step.
int renameFile(const char *oldName, const char *newName) {
  return MoveFileExA(oldName, newName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) ? 0 : -1;
}

}  // namespace platform

#include <objbase.h>

namespace platform {

bool currentDirectory(std::string *out) {
  char dir[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
  // A directory that does not fit makes the call return the size it needs, which is above
  // MAX_PATH; *out is then left untouched.
  if (n == 0 || n > MAX_PATH) return false;
  if (out != nullptr) out->assign(dir, n);
  return true;
}

char pathSeparator() { return '\\'; }

bool windowsDirectory(std::string *out) {
  char dir[MAX_PATH + 1];
  const UINT n = GetWindowsDirectoryA(dir, sizeof dir);
  if (n == 0 || n > MAX_PATH) return false;
  if (out != nullptr) out->assign(dir, n);
  return true;
}

// Besides 0, a result of 1 (S_FALSE) is a success too: the thread was already initialized. Each
// success needs its own comUninitialize on the same thread.
int32_t comInitialize() { return CoInitializeEx(nullptr, COINIT_MULTITHREADED); }

// Applies to the whole process and can be set only once, after comInitialize and before COM
// settles on defaults of its own, which happens when interfaces are first passed between
// processes.
int32_t comInitializeSecurity() {
  return CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                              RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_SECURE_REFS, nullptr);
}

void comUninitialize() { CoUninitialize(); }

void prepareHeap() {}

// The block must come from the C runtime's heap and still be allocated; _msize reads the heap's
// own record of it.
size_t heapBlockBytes(void *block) { return block != nullptr ? _msize(block) : 0; }

} // namespace platform
