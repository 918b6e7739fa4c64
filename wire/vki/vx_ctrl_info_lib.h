// Fields of the firmware records that only the in-house library fills for its adapters, where
// the records keep them among their reserved bytes: offsets in VX_CTRL_INFO and
// VX_SAS_CONNECTOR, each checked to lie in a reserved range of its record. The opcode of the
// controller state register, which only the library's firmware-command emulation answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "wire/vki/ctrl_sas.h"
#include "wire/vki/vx_ctrl_info.h"

// Reads the controller state register (VKI_REG_STATE, a u32: 12 operational, 11 not ready).
inline constexpr uint32_t VX_DCMD_CTRL_REG_STATE_GET = 0x0B010000;
inline constexpr uint32_t VKI_REG_STATE_OPERATIONAL = 12;
inline constexpr uint32_t VKI_REG_STATE_NOT_READY = 11;

namespace vx_ctrl_info_lib {

inline constexpr size_t kSasAddress = 40;          // u64: the controller's own
inline constexpr size_t kDeviceInterface106 = 106; // u8 (the IT library writes 3)
inline constexpr size_t kPcieSpeed = 107;          // u8 (IT library)
inline constexpr size_t kPortSasAddress = 112;     // u64[8]: ports 0 to 7
inline constexpr size_t kLdDegraded = 1474;        // u16
inline constexpr size_t kLdOffline = 1476;         // u16
inline constexpr size_t kPdCount = 1478;           // u16
inline constexpr size_t kPdPredFail = 1482;        // u16
inline constexpr size_t kPdFailed = 1484;          // u16
inline constexpr size_t kPortSasAddressHi = 1696;  // u64[16]: ports 8 to 23
inline constexpr size_t kMaxGlobalHotSpares = 1924; // u16 as the IR3 library writes it

// VX_SAS_CONNECTOR: the bitmap of the controller PHYs wired to the connector.
inline constexpr size_t kConnectorPhyBitmap = 1; // u8

template <typename T> constexpr bool within(size_t at, size_t from, size_t length) {
  return at >= from && at + sizeof(T) <= from + length;
}

static_assert(within<uint64_t>(kSasAddress, offsetof(VX_CTRL_INFO, reserved_40), 64), "40");
static_assert(within<uint16_t>(kDeviceInterface106, offsetof(VX_CTRL_INFO, reserved_105), 6),
              "106 and 107");
static_assert(within<uint64_t[8]>(kPortSasAddress, offsetof(VX_CTRL_INFO, reserved_112), 64),
              "112");
static_assert(within<uint16_t[3]>(kLdDegraded, offsetof(VX_CTRL_INFO, reserved_1474), 6), "1474");
static_assert(within<uint16_t[2]>(kPdPredFail, offsetof(VX_CTRL_INFO, reserved_1482), 4), "1482");
static_assert(within<uint64_t[16]>(kPortSasAddressHi, offsetof(VX_CTRL_INFO, reserved_1696), 192),
              "1696");
static_assert(within<uint16_t>(kMaxGlobalHotSpares, offsetof(VX_CTRL_INFO, reserved_1922), 4),
              "1924");
static_assert(within<uint8_t>(kConnectorPhyBitmap, offsetof(VX_SAS_CONNECTOR, reserved_1), 3),
              "connector bitmap at +1");

// Stores a value at an offset of a record.
template <typename T, typename Record> void put(Record *record, size_t at, T value) {
  static_assert(sizeof(T) <= sizeof(Record), "the value fits the record");
  std::memcpy(reinterpret_cast<uint8_t *>(record) + at, &value, sizeof value);
}

template <typename T, typename Record> T get(const Record &record, size_t at) {
  T value;
  std::memcpy(&value, reinterpret_cast<const uint8_t *>(&record) + at, sizeof value);
  return value;
}

} // namespace vx_ctrl_info_lib
