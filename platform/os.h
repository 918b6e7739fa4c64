#pragma once

// Operating-system seam: time, version, names, paths, environment, libraries, files.
// Everything here is a thin call into the host or Win32; no system logic.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace platform {

// Local wall-clock time with milliseconds.
struct LocalTime {
  int year;        // four digits
  int month;       // 1..12
  int day;         // 1..31
  int weekday;     // 0 = Sunday
  int hour;
  int minute;
  int second;
  uint16_t millisecond;
};

// Fills the current local time; false when the clock cannot be read.
bool localTimeNow(LocalTime *out);

// The broken-down local time of a calendar time, in the zone the C library was last set to
// (tzset): the zone is not looked up again for each call. False when it cannot be converted.
bool localCalendar(time_t at, struct tm *out);

// Version record of the running operating system, in the terms of the Windows version query.
struct OsVersion {
  uint32_t major;
  uint32_t minor;
  uint32_t build;
  uint8_t productType;             // 1 = workstation
  uint16_t suiteMask;
  uint16_t processorArchitecture;  // 9 = AMD64
};

// 0 on success, else the system's error code (the record is then left as it was).
uint32_t queryOsVersion(OsVersion *out);

// The service-pack text of the running operating system (empty when it has none).
std::string osServicePack();

// The host's physical memory, as the Windows memory status query reports it.
struct MemoryStatus {
  uint64_t totalPhysical;  // bytes
};
// 0 on success, else the system's error code (the record is then left as it was).
uint32_t queryMemoryStatus(MemoryStatus *out);

// The host's processors, as the Windows system information query reports them: the
// processor level is the family, the revision's high byte the model.
struct ProcessorInfo {
  uint16_t level;
  uint16_t revision;
  uint32_t count;
};
void queryProcessorInfo(ProcessorInfo *out);

// Writes the computer name (zero-terminated) into buf of size bytes; 0 or the system's error code.
uint32_t computerName(char *buf, uint32_t size);

// Full path of a loaded module; an empty name means the program itself. Empty when unknown.
std::string modulePath(const std::string &moduleName);

// The value of an environment variable; false when it does not exist or cannot be read.
bool environmentValue(const std::string &name, std::string *value);

// Dynamic libraries, loaded only from the system's own library directory. The name is a
// bare file name with its extension; null when refused or not found.
void *loadSystemLibrary(const std::string &fileName);
int32_t freeLibrary(void *module);  // not 0 on success
void *libraryProcAddress(void *module, const char *procName);

// The platform's library file extension (".dll" on Windows).
const char *libraryExtension();

// Opens a stream in a mode that lets other processes read and write the file meanwhile.
FILE *openSharedFile(const char *name, const char *mode);

// Flushes a stream's buffer to the file; 0 or EOF, as fflush.
int flushFile(FILE *file);

// Renames a file, replacing a file that already has the new name, on every system (the
// Windows C library's rename refuses to replace one). 0, or -1 on failure.
int renameFile(const char *oldName, const char *newName);

// What a name stands for in the file system.
enum class FileKind { ABSENT, REGULAR, DIRECTORY, LINK, FIFO, DEVICE, SOCKET, OTHER };

struct FileFacts {
  FileKind kind = FileKind::ABSENT;
  uint64_t size = 0;  // of a regular file
};

// The facts of the name itself: a final symbolic link is not followed.
FileFacts fileFactsOf(const char *name);

// Opens an existing regular file for reading in binary mode, following links; *facts describe
// what the name stands for. Null with *error 0 when that is no regular file (a FIFO or a
// device is never waited on, and as a rule not even opened); null with *error the system's
// error code when it cannot be opened (a link to nothing then counts as ABSENT).
FILE *openForReading(const char *name, FileFacts *facts, int *error);

// Opens a regular file for appending (with readable, for reading too), creating it when
// absent. Without followLinks a symbolic link is never followed: it counts as no regular
// file; with it, what the link points at is opened (created when missing). Failures as above.
FILE *openForAppending(const char *name, bool followLinks, bool readable, FileFacts *facts,
                       int *error);

// Opens a regular file for writing from its start, in binary mode, creating it when absent;
// links are followed. What stood in it is cut away only once the open descriptor is known to
// be a regular file, so a FIFO or a device is neither waited on nor touched. Failures as above.
FILE *openForReplacing(const char *name, FileFacts *facts, int *error);

// The name a file written through `name` takes: a symbolic link is followed to what it names
// (a dangling one to the name it would create), as far as the system follows links; any
// other name stands for itself. False, with the system's error code, for a link loop.
bool followedName(const char *name, std::string *followed, int *error);

// Creates a new regular file of a name of its own that begins with prefix and opens it for
// writing in binary mode; never an existing file or a link. Null with the system's error code
// when none can be made.
FILE *createUniqueFile(const std::string &prefix, std::string *name, int *error);

// Removes a file; 0, or -1 on failure.
int removeFile(const char *name);

// Cuts a file (links followed) back to size bytes; 0, or -1 on failure.
int truncateFile(const char *name, uint64_t size);

// The system's error code of the file operation that failed last on this thread (a write, a
// flush, a close, a rename), for errorText.
int lastFileError();

// Whether an error code of the calls above says that nothing has the name.
bool isNoSuchFile(int error);

// The process's current directory; false when it cannot be had.
bool currentDirectory(std::string *out);

// The separator the file system joins a directory and a name with ('\\' on Windows).
char pathSeparator();

// The Windows directory; false when there is none (the host build has none).
bool windowsDirectory(std::string *out);

// COM on the calling thread, in the multithreaded apartment: 0 (S_OK), 1 (S_FALSE, already
// started on this thread) or the failing HRESULT. The host build has no COM: always 0.
int32_t comInitialize();
// The process's COM security (packet privacy, impersonation): 0 or the failing HRESULT
// (kComSecurityTooLate when it was set before).
int32_t comInitializeSecurity();
inline constexpr int32_t kComSecurityTooLate = static_cast<int32_t>(0x80010119);
void comUninitialize();

// The system's text of an error code of the calls above.
std::string errorText(int error);

// Readies the heap of a process that may touch megabytes of it (a large machine's command): the
// heap grows once by a large step, which costs nothing until touched, and the system may back
// it with huge pages, so that the first touch of each small page is not a fault of its own (on a
// virtual machine, several microseconds each). Called first thing in main; nothing on Windows.
void prepareHeap();

// The bytes a block of the C library's malloc holds (at least those asked for); 0 for null.
size_t heapBlockBytes(void *block);

}  // namespace platform
