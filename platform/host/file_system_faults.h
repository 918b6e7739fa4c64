// The tests' stand-ins for a file system that fills up and for rights that refuse a file, on
// the host: no root needed (nor of any use: root's rights refuse nothing), no small disk.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
namespace host {

// Files opened for writing from now on whose names begin with prefix (a relative name is
// taken from the current directory) share room bytes more: past them a write fails as on a
// full disk (ENOSPC). The failure comes where the system's would, once the stream's buffer
// is written out, so a flush or the close is what reports a short text. Other files, and
// streams opened before, are as ever.
void fillFileSystem(const std::string &prefix, uint64_t room);
// Files whose names begin with prefix are not opened from now on, for reading, appending or
// making, as rights that refuse them would (EACCES).
void denyFiles(const std::string &prefix);
// Back to the plain file system (for streams opened from now on).
void endFileSystemFaults();

}  // namespace host
}  // namespace platform
