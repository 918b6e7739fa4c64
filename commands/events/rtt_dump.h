// The driver's RTT log of one controller copied into a ".rtt" file: the 128-byte header as
// stamped with the collection time, then the payloads of the chunks in the order read. The
// two processors that copy it (SnapdumpCp after a snapdump download, SystemGetCp for every
// port) take the steps in their own order; this object holds what the steps share.
//
// Logging of the driver (byte 16 of the parameter block) is off while the log is read. Once
// stopLogging has turned it off, resumeLogging turns it on again; when the caller never gets
// there (a failed read, a file that cannot be created), the destructor does, so the driver is
// never left without its log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/file_io.h"
#include "data/controller/driver_rtt_log.h"
#include "platform/os.h"
#include "wire/vki/ctrl_dumps.h"

class RttDump {
 public:
  // The most characters of the driver's name text a file name takes.
  static constexpr size_t kMaxNameLength = 43;

  // The log is asked of the driver through `log`, which outlives the dump.
  explicit RttDump(DriverRttLog &log);
  ~RttDump();
  RttDump(const RttDump &) = delete;
  RttDump &operator=(const RttDump &) = delete;

  // The parameter block read into a zeroed copy: the request's status.
  int32_t readParams();
  // Byte 16 of the block to 0, written back: the request's status.
  int32_t stopLogging();
  // Byte 16 to 1, written back: the request's status (0 when logging was never stopped).
  int32_t resumeLogging();
  // The header read into a zeroed copy: the request's status.
  int32_t readHeader();
  // The collection time into the header's year, month, day, hour, minute and second words.
  void stamp(const platform::LocalTime &time);

  // "Rttdump_<name>_<number>_<yyyy>_<mm>_<dd>_<hh>_<mm>_<ss>.rtt": the name text of the header
  // (its field only), letters, digits, '-' and '_' kept and every other character made '_',
  // cut to kMaxNameLength characters, so that the file is always one in the current directory.
  std::string fileName(int number, const platform::LocalTime &time) const;
  static std::string safeName(const char *field, size_t fieldSize);

  enum class FileResult { Written, NotCreated, WriteFailed };
  // Creates the file (an existing one is replaced once the dump is committed) and writes the
  // header into it.
  FileResult createFile(const std::string &name);

  // Reads the chunks into the file until the header's total is used up or the driver marks
  // the last chunk (at least one chunk is read). 0, the failing read's status, or -1 when a
  // chunk's length is above 32760 or 0 on a chunk that is not the last ("RTT Log read
  // error"), when a write fails ("File write failed.") or memory runs out ("Mem allocation
  // failed"); *message holds the text of a failure.
  int32_t copyChunks(std::string *message);

  // Keeps the file once the chunks are in: false, with the file removed, when not all of it
  // reached the file. A dump never committed (a failure) leaves no file.
  bool commitFile();

  const RttLogHeader &header() const { return header_; }
  const VX_DRIVER_CTRL_RTT_PARAMS &params() const { return params_; }
  bool fileCreated() const { return created_; }

 private:
  int32_t writeParams(uint8_t logging);

  DriverRttLog &log_;
  VX_DRIVER_CTRL_RTT_PARAMS params_ = {};
  RttLogHeader header_ = {};
  OutputFile file_;
  bool created_ = false;
  bool loggingStopped_ = false;
};
