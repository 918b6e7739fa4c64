// The support-data transfers of a controller and its driver: the snapdump directory and its
// transfer buffer (VX_DCMD_CTRL_SNAPDUMP_GET_DATA 0x01200300), the driver's RTT log parameters,
// header and chunks (VX_DRIVER_CTRL_RTT_PARAMS_RW 0xF0020C00, VX_DRIVER_CTRL_RTT_LOG_READ
// 0xF0020B00), and the terminal-log piece and debug-queue header (VX_DCMD_CTRL_TTY_READ
// 0x01090200).
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_common.h"

#pragma pack(push, 1)

// One entry of the snapdump directory.
struct SnapDumpHdrEntry {
  uint8_t id;             // 0
  uint8_t reserved_1[7];
  uint16_t year;          // 8: creation time, the controller's calendar
  uint8_t month;          // 10
  uint8_t day;            // 11
  uint8_t hour;           // 12
  uint8_t minute;         // 13
  uint8_t second;         // 14
  uint8_t reserved_15;
  uint8_t trigger;        // 16: 2 taken on demand, 0 not stated, else not on demand
  uint8_t content_type;   // 17: 1 text, else a zip archive
  uint8_t reserved_18[10];
  uint32_t size;          // 28: bytes
};

// The directory: the count, then `count` entries (as many as the reply's length holds).
struct SnapDumpHdrList {
  uint8_t count;          // 0
  uint8_t reserved_1[7];
  SnapDumpHdrEntry entry[1]; // 8
};

// The transfer buffer of one snapdump data request.
struct SnapDumpDataChunk {
  uint32_t reserved_0;
  uint32_t reserved_4;
  uint32_t length;        // 8: payload room asked for; on return, the bytes delivered
  uint8_t payload[32756]; // 12
};

inline constexpr uint32_t kSnapDumpHdrListHeaderSize = 8;
inline constexpr uint32_t kSnapDumpChunkPayloadMax = 32756;

// The driver's RTT log parameters; byte 16 is 0 while the log is read, 1 otherwise.
struct VX_DRIVER_CTRL_RTT_PARAMS {
  uint8_t reserved_0[16];
  uint8_t logging;        // 16
  uint8_t reserved_17[3];
};

// The collection time as the driver lays it out (a calendar record of eight u16 words).
struct RttSystemTime {
  uint16_t year;          // 0
  uint16_t month;         // 2
  uint16_t day_of_week;   // 4
  uint16_t day;           // 6
  uint16_t hour;          // 8
  uint16_t minute;        // 10
  uint16_t second;        // 12
  uint16_t milliseconds;  // 14
};

// The RTT log header; the dump file begins with it as stamped.
struct RttLogHeader {
  char name[68];          // 0: the log's name, zero-terminated within the field
  int32_t total_size;     // 68: log bytes that follow the header
  uint8_t reserved_72[8];
  RttSystemTime time;     // 80
  uint8_t reserved_96[32];
};

// One chunk of the RTT log.
struct RttLogChunk {
  uint32_t length;        // 0: payload room asked for; on return, the bytes delivered
  uint32_t flag;          // 4: 1 before the first read; 2 from the driver with the last chunk
  uint8_t payload[32760]; // 8
};

inline constexpr uint32_t kRttChunkPayloadMax = 32760;
inline constexpr uint32_t kRttChunkFirst = 1;
inline constexpr uint32_t kRttChunkLast = 2;

// A piece of the terminal log (kind 0), read into 1024 bytes.
struct VX_TTY_LOG_CHUNK {
  uint32_t reserved_0;
  uint32_t count;         // 4: text bytes in this piece
  char text[1016];        // 8
};

inline constexpr uint32_t kTtyPieceTextMax = 1016;

// The byte of VX_DCMD_CTRL_TTY_BBU_GET: the terminal log kept over a battery-backed restart
// ("Unknown" for another value).
inline constexpr VxCodeWord kVxTtyBbuWords[] = {
    {0, "OFF"}, {1, "ON"}, {2, "temporarily off for this boot"}};

// The debug-queue log's header (kind 1); the dump file begins with it as read.
struct VX_DEQ_LOG_HEADER {
  uint8_t reserved_0[20];
  uint32_t base_size;     // 20
  uint32_t unit_size;     // 24
  uint8_t unit_count;     // 28
  uint8_t reserved_29[163];
};

// The kinds of VX_DCMD_CTRL_TTY_READ (mailbox word 1).
inline constexpr uint32_t kTtyReadLog = 0;
inline constexpr uint32_t kTtyReadDeqHeader = 1;
inline constexpr uint32_t kTtyReadDeqData = 2;

#pragma pack(pop)

static_assert(sizeof(SnapDumpHdrEntry) == 32, "SnapDumpHdrEntry is 32 bytes");
static_assert(offsetof(SnapDumpHdrEntry, year) == 8, "year at 8");
static_assert(offsetof(SnapDumpHdrEntry, second) == 14, "second at 14");
static_assert(offsetof(SnapDumpHdrEntry, trigger) == 16, "trigger at 16");
static_assert(offsetof(SnapDumpHdrEntry, content_type) == 17, "content type at 17");
static_assert(offsetof(SnapDumpHdrEntry, size) == 28, "size at 28");
static_assert(sizeof(SnapDumpHdrList) == 40, "a directory of one entry is 40 bytes");
static_assert(offsetof(SnapDumpHdrList, entry) == kSnapDumpHdrListHeaderSize, "entries at 8");
static_assert(sizeof(SnapDumpDataChunk) == 32768, "SnapDumpDataChunk is 32768 bytes");
static_assert(offsetof(SnapDumpDataChunk, length) == 8, "payload length at 8");
static_assert(offsetof(SnapDumpDataChunk, payload) == 12, "payload at 12");
static_assert(sizeof(VX_DRIVER_CTRL_RTT_PARAMS) == 20, "VX_DRIVER_CTRL_RTT_PARAMS is 20 bytes");
static_assert(offsetof(VX_DRIVER_CTRL_RTT_PARAMS, logging) == 16, "logging byte at 16");
static_assert(sizeof(RttSystemTime) == 16, "the collection time is 16 bytes");
static_assert(sizeof(RttLogHeader) == 128, "RttLogHeader is 128 bytes");
static_assert(offsetof(RttLogHeader, total_size) == 68, "total size at 68");
static_assert(offsetof(RttLogHeader, time) == 80, "collection time at 80");
static_assert(sizeof(RttLogChunk) == 32768, "RttLogChunk is 32768 bytes");
static_assert(offsetof(RttLogChunk, flag) == 4, "flag at 4");
static_assert(offsetof(RttLogChunk, payload) == 8, "payload at 8");
static_assert(sizeof(VX_TTY_LOG_CHUNK) == 1024, "VX_TTY_LOG_CHUNK is 1024 bytes");
static_assert(offsetof(VX_TTY_LOG_CHUNK, count) == 4, "count at 4");
static_assert(offsetof(VX_TTY_LOG_CHUNK, text) == 8, "text at 8");
static_assert(sizeof(VX_DEQ_LOG_HEADER) == 192, "VX_DEQ_LOG_HEADER is 192 bytes");
static_assert(offsetof(VX_DEQ_LOG_HEADER, base_size) == 20, "base size at 20");
static_assert(offsetof(VX_DEQ_LOG_HEADER, unit_size) == 24, "unit size at 24");
static_assert(offsetof(VX_DEQ_LOG_HEADER, unit_count) == 28, "unit count at 28");
