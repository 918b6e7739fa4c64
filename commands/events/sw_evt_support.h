// What the event-log processor's files share: the file a listing writes, the record's
// little-endian fields by offset, and the count status that still counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/file_io.h"
#include "core/printable_text.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_evt.h"

namespace sw_evt {

inline bool countSucceeded(uint32_t status) { return status == 0 || status == kFwNoObject; }

// The file of a listing: what a listing appends is kept only once it is committed whole.
struct ListingFile : OutputFile {
  // Opens the path for appending and reading; false when it cannot be opened or is no
  // regular file.
  bool open(const std::string &path) { return openAppending(path.c_str(), true); }
  // The listing's result, with its file: a success keeps what was appended, and fails when
  // that did not reach the file; a failure leaves the file as it was.
  int32_t settle(int32_t status) {
    if (status != 0) {
      discard();
      return status;
    }
    return commit() ? 0 : -1;
  }
};

inline uint8_t u8At(const VX_EVT_DETAIL &r, size_t at) {
  return reinterpret_cast<const uint8_t *>(&r)[at];
}
inline uint16_t u16At(const VX_EVT_DETAIL &r, size_t at) {
  return static_cast<uint16_t>(u8At(r, at) | (u8At(r, at + 1) << 8));
}
inline uint32_t u32At(const VX_EVT_DETAIL &r, size_t at) {
  return static_cast<uint32_t>(u16At(r, at)) | (static_cast<uint32_t>(u16At(r, at + 2)) << 16);
}
inline uint64_t u64At(const VX_EVT_DETAIL &r, size_t at) {
  return static_cast<uint64_t>(u32At(r, at)) | (static_cast<uint64_t>(u32At(r, at + 4)) << 32);
}
// The text at `at` of the record, to its zero byte or the record's end, printable or blank:
// the firmware's bytes reach no terminal as commands.
inline std::string textAt(const VX_EVT_DETAIL &r, size_t at) {
  if (at >= sizeof r) return std::string();
  const char *text = reinterpret_cast<const char *>(&r) + at;
  return printableOrBlank(std::string(text, strnlen(text, sizeof r - at)));
}

} // namespace sw_evt
