// The controller's event records: one 256-byte record per event, a list of them as the event
// request answers it (VX_DCMD_CTRL_EVENT_GET 0x01040300), the request's filter word, and the
// argument forms of the 96-byte area at 32 that the system decodes.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// A drive or a virtual drive named inside the argument area.
struct VX_EVT_ARGS_PD {
  uint16_t device_id; // 0
  uint8_t encl_index; // 2
  uint8_t slot;       // 3
};
struct VX_EVT_ARGS_LD {
  uint16_t target_id; // 0
  uint16_t reserved;  // 2
};

inline constexpr size_t VX_EVT_ARGS_SIZE = 96;
inline constexpr size_t VX_EVT_DESCRIPTION_SIZE = 128;

struct VX_EVT_DETAIL {
  uint32_t seqNum;    // 0
  uint32_t timeStamp; // 4: seconds since 2000-01-01 local; top byte 0xFF: seconds since boot
  uint32_t code;      // 8
  uint16_t locale;    // 12: VX_EVT_LOCALE_* bits
  uint8_t reserved_14;
  int8_t eventClass;  // 15: -2 debug ... 4 dead
  uint8_t argType;    // 16: VX_EVT_ARGS_* form of args
  uint8_t reserved_17[15];
  uint8_t args[VX_EVT_ARGS_SIZE];                // 32
  char description[VX_EVT_DESCRIPTION_SIZE];     // 128: zero-terminated when shorter
};

// The list header; `count` records follow at 8, ascending by sequence number.
struct VX_EVT_LIST_HEADER {
  uint32_t count;    // 0
  uint32_t reserved; // 4
};

#pragma pack(pop)

inline constexpr uint32_t VX_EVT_DETAIL_SIZE = 256;
inline constexpr uint32_t VX_EVT_LIST_HEADER_SIZE = 8;
// The smallest list a request may ask for: the header and one record.
inline constexpr uint32_t VX_EVT_LIST_MIN_SIZE = VX_EVT_LIST_HEADER_SIZE + VX_EVT_DETAIL_SIZE;
// The batch the listings fetch at a time.
inline constexpr uint32_t VX_EVT_BATCH = 128;
inline constexpr uint32_t VX_EVT_BATCH_SIZE = VX_EVT_LIST_HEADER_SIZE + VX_EVT_BATCH * VX_EVT_DETAIL_SIZE;

// A time stamp whose top byte is all ones counts the seconds since the last boot in its low
// 24 bits.
inline constexpr uint32_t VX_EVT_TIME_SINCE_BOOT = 0xFF000000u;
inline bool isEventTimeSinceBoot(uint32_t stamp) {
  return (stamp & VX_EVT_TIME_SINCE_BOOT) == VX_EVT_TIME_SINCE_BOOT;
}

// Locale bits.
inline constexpr uint16_t VX_EVT_LOCALE_LD = 0x0001;
inline constexpr uint16_t VX_EVT_LOCALE_PD = 0x0002;
inline constexpr uint16_t VX_EVT_LOCALE_ALL = 0xFFFF;

// Classes.
inline constexpr int8_t VX_EVT_CLASS_DEBUG = -2;
inline constexpr int8_t VX_EVT_CLASS_PROGRESS = -1;
inline constexpr int8_t VX_EVT_CLASS_INFO = 0;
inline constexpr int8_t VX_EVT_CLASS_WARNING = 1;
inline constexpr int8_t VX_EVT_CLASS_CRITICAL = 2;
inline constexpr int8_t VX_EVT_CLASS_FATAL = 3;
inline constexpr int8_t VX_EVT_CLASS_DEAD = 4;

// The filter word of the count and list requests (mailbox word 1): the locale mask in the low
// 16 bits, the class floor (signed) in the top byte. A record is selected when its locale
// shares a bit with the mask and its class is at least the floor.
inline constexpr uint32_t vxEventFilter(uint16_t localeMask, int8_t classFloor) {
  return static_cast<uint32_t>(localeMask) |
         (static_cast<uint32_t>(static_cast<uint8_t>(classFloor)) << 24);
}
inline bool vxEventSelected(uint16_t locale, int8_t eventClass, uint32_t filter) {
  const uint16_t mask = static_cast<uint16_t>(filter & 0xFFFF);
  const int8_t floor = static_cast<int8_t>(static_cast<uint8_t>(filter >> 24));
  return (locale & mask) != 0 && eventClass >= floor;
}

// Event codes the system looks for.
inline constexpr uint32_t VX_EVT_CODE_CC_INCONSISTENCY = 63;
inline constexpr uint32_t VX_EVT_CODE_PD_MEDIA_ERRORS = 543;

// Argument forms (VX_EVT_DETAIL.argType); in a namespace of their own, as two of them share
// their names with the reference records above.
namespace vx_evt_args {
enum : uint8_t {
  VX_EVT_ARGS_NONE = 0,
  VX_EVT_ARGS_CDB_SENSE = 1,
  VX_EVT_ARGS_LD = 2,
  VX_EVT_ARGS_LD_COUNT = 3,
  VX_EVT_ARGS_LD_LBA = 4,
  VX_EVT_ARGS_LD_OWNER = 5,
  VX_EVT_ARGS_LD_LBA_PD_LBA = 6,
  VX_EVT_ARGS_LD_PROGRESS = 7,
  VX_EVT_ARGS_LD_STATE = 8,
  VX_EVT_ARGS_LD_STRIP = 9,
  VX_EVT_ARGS_PD = 10,
  VX_EVT_ARGS_PD_ERR = 11,
  VX_EVT_ARGS_PD_LBA = 12,
  VX_EVT_ARGS_PD_LBA_LD = 13,
  VX_EVT_ARGS_PD_PROGRESS = 14,
  VX_EVT_ARGS_PD_STATE = 15,
  VX_EVT_ARGS_PCI = 16,
  VX_EVT_ARGS_RATE = 17,
  VX_EVT_ARGS_STR = 18,
  VX_EVT_ARGS_TIME = 19,
  VX_EVT_ARGS_ECC = 20,
  VX_EVT_ARGS_LD_PROP = 21,
  VX_EVT_ARGS_PD_SPARE = 22,
  VX_EVT_ARGS_PD_INDEX = 23,
  VX_EVT_ARGS_DIAG_PASS = 24,
  VX_EVT_ARGS_DIAG_FAIL = 25,
  VX_EVT_ARGS_PD_LBA_LBA = 26,
  VX_EVT_ARGS_PORT_PHY = 27,
  VX_EVT_ARGS_PD_MISSING = 28,
  VX_EVT_ARGS_PD_ADDRESS = 29,
  VX_EVT_ARGS_PD_PATHINFO = 34,
  VX_EVT_ARGS_PD_MEDIA_ERRORS = 51,
};
} // namespace vx_evt_args

// Record offsets of the argument forms' fields (the area starts at 32).
namespace vx_evt {
inline constexpr size_t kArgs = 32;
// Form 9: the strip, then the virtual drive.
inline constexpr size_t kStripLba = 32;
inline constexpr size_t kStripLd = 40;
// Form 21: the virtual drive, then two whole 32-byte property blocks (each beginning with its
// own drive reference), before and after.
inline constexpr size_t kLdPropPrevious = 36;
inline constexpr size_t kLdPropNew = 68;
inline constexpr size_t kLdPropBlockSize = 32;
// Offsets inside one property block.
inline constexpr size_t kPropName = 4;
inline constexpr size_t kPropDefaultCache = 20;
inline constexpr size_t kPropAccess = 21;
inline constexpr size_t kPropDiskCache = 22;
inline constexpr size_t kPropCurrentCache = 23;
inline constexpr size_t kPropNoBgi = 24;
// Form 22: the drive, then the spare block.
inline constexpr size_t kSpareType = 40;
inline constexpr size_t kSpareArrayCount = 43;
inline constexpr size_t kSpareArrays = 44;
// The array numbers the area holds after kSpareArrays.
inline constexpr size_t kSpareArraysHeld = (kArgs + VX_EVT_ARGS_SIZE - kSpareArrays) / 2;
// Form 51, the drive media-error report.
inline constexpr size_t kMediaDeviceId = 32;
inline constexpr size_t kMediaEnclosure = 34;
inline constexpr size_t kMediaSlot = 35;
inline constexpr size_t kMediaVendor = 36;
inline constexpr size_t kMediaVendorSize = 4;
inline constexpr size_t kMediaModel = 40;
inline constexpr size_t kMediaModelSize = 16;
inline constexpr size_t kMediaSerial = 56;
inline constexpr size_t kMediaSerialSize = 10;
inline constexpr size_t kMediaCapacity = 66;  // bit 0: TB (else GB); bits 1-15: the size
inline constexpr size_t kMediaFlags = 68;     // bit 0: a time-period report
inline constexpr size_t kMediaBadCount = 70;
inline constexpr size_t kMediaPeriod = 72;    // minutes, in a time-period report
inline constexpr size_t kMediaRegions = 72;   // 16 counts, in a region report
inline constexpr size_t kMediaRegionCount = 16;
} // namespace vx_evt

static_assert(sizeof(VX_EVT_DETAIL) == VX_EVT_DETAIL_SIZE, "VX_EVT_DETAIL is 256 bytes");
static_assert(offsetof(VX_EVT_DETAIL, timeStamp) == 4, "timeStamp at 4");
static_assert(offsetof(VX_EVT_DETAIL, code) == 8, "code at 8");
static_assert(offsetof(VX_EVT_DETAIL, locale) == 12, "locale at 12");
static_assert(offsetof(VX_EVT_DETAIL, eventClass) == 15, "class at 15");
static_assert(offsetof(VX_EVT_DETAIL, argType) == 16, "argType at 16");
static_assert(offsetof(VX_EVT_DETAIL, args) == vx_evt::kArgs, "args at 32");
static_assert(offsetof(VX_EVT_DETAIL, description) == 128, "description at 128");
static_assert(sizeof(VX_EVT_LIST_HEADER) == VX_EVT_LIST_HEADER_SIZE, "list header is 8 bytes");
static_assert(sizeof(VX_EVT_ARGS_PD) == 4 && sizeof(VX_EVT_ARGS_LD) == 4, "references are 4 bytes");
static_assert(VX_EVT_BATCH_SIZE == 32776, "a batch of 128 records is 32776 bytes");
static_assert(vx_evt::kSpareArraysHeld == 42, "the area holds 42 array numbers after 44");
static_assert(vx_evt::kLdPropNew + vx_evt::kLdPropBlockSize <= vx_evt::kArgs + VX_EVT_ARGS_SIZE,
              "both property blocks lie in the area");
static_assert(vx_evt::kMediaRegions + vx_evt::kMediaRegionCount <= vx_evt::kArgs + VX_EVT_ARGS_SIZE,
              "the region counts lie in the area");
