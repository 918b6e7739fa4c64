// The configuration engine of the emulated firmware: a configuration write (the VX_CONFIG_DATA
// of VX_DCMD_CFG_ADD) is decoded whole, checked whole against the controller's model and
// limits, and only then applied through ConfigChange, so a refused write changes nothing.
//
//   CfgWrite write;
//   std::string why;
//   if (uint8_t s = decodeCfgWrite(x.data, model, limits, &write, &why)) return s;
//   if (uint8_t s = checkCfgWrite(model, limits, write, &why)) return s;
//   ConfigChange change(x);
//   if (uint8_t s = applyCfgWrite(change, write, &why)) return s;
//   change.commit();
//
// The three steps are separate so that the other configuration writes (free space, foreign
// import, a restored configuration) can decode or build a CfgWrite of their own and share the
// checks and the apply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wire/vki/vx_cfg_data.h"
#include "emu/bytes.h"
#include "emu/fw/cfg_model.h"

namespace emu {

// Firmware statuses of refused configuration writes, beyond ConfigChange's own.
inline constexpr uint8_t kCfgStatusBadArrayRef = 0x09;     // array index not valid
inline constexpr uint8_t kCfgStatusInUse = 0x0B;           // resources already in use
inline constexpr uint8_t kCfgStatusNoCapacity = 0x0D;      // not enough capacity
inline constexpr uint8_t kCfgStatusBeyondCapacity = 0x19;  // block beyond the capacity
inline constexpr uint8_t kCfgStatusRaidLevel = 0x1E;       // not possible for the RAID level
inline constexpr uint8_t kCfgStatusDriveAttributes = 0x26; // drive attributes do not fit
inline constexpr uint8_t kCfgStatusSecureMix = 0x51;       // secure and plain in one group
inline constexpr uint8_t kCfgStatusPowerState = 0x57;      // drives not in the power state
inline constexpr uint8_t kCfgStatusMaxDrives = 0x5F;       // no more drives in arrays
inline constexpr uint8_t kCfgStatusBlockSizes = 0x65;      // drives of different block sizes
inline constexpr uint8_t kCfgStatusSeqMismatch = 0x67;     // sequence number mismatch
inline constexpr uint8_t kCfgStatusSscLimit = 0x6B;        // beyond the SSD-cache size limit

// The controller's limits a write is checked against, from its controller information.
struct CfgLimits {
  uint8_t maxLds = 0;
  uint8_t maxSpans = 0;
  uint8_t maxArrays = 0;
  uint16_t maxArrayDrives = 0;  // drives in all arrays together
  uint8_t stripMin = 0;
  uint8_t stripMax = 0;
  uint32_t raidLevels = 0;      // VX_CTRL_INFO.raid_levels
  uint16_t levelLimits[10] = {};
  uint32_t pdOperations = 0;
  uint32_t pdMixSupport = 0;
  bool extendedArrays = true;
  uint8_t maxLdsPerArray = 16;
  bool slicingWithSpanning = true;   // the controller's "slicing_with_spanning"
  uint16_t maxSscGb = 0;             // 0: no SSD caching
  bool sscWriteBack = false;         // SSD-cache LDs of RAID 1
  bool sscRaid5 = false;             // SSD-cache LDs of RAID 5
};
CfgLimits cfgLimits(const Json &machine, const Json &controller, const ConfigModel &model);

struct CfgWriteRow {
  uint16_t deviceId = kVxNoDevice; // kVxNoDevice: a missing row
  uint16_t seqNum = 0;
};

struct CfgWriteArray {
  uint16_t ref = 0;
  uint64_t size = 0;
  std::vector<CfgWriteRow> rows;
  bool existing = false; // restates an array the controller holds (set by the check)
};

struct CfgWriteSpare {
  uint16_t deviceId = 0;
  uint16_t seqNum = 0;
  uint8_t type = 0; // VX_SPARE_* bits
  std::vector<uint16_t> arrays;
};

struct CfgWrite {
  std::vector<CfgWriteArray> arrays;
  std::vector<VX_LD_CONFIG> lds;
  std::vector<CfgWriteSpare> spares;
};

// The records of the data, bounded by its size and the header's counts and record sizes:
// 0, or kCfgStatusInvalid with why.
uint8_t decodeCfgWrite(const Bytes &data, const CfgLimits &limits, CfgWrite *write,
                       std::string *why);

// Every rule of the drives, arrays, virtual drives and spares of the write against the model:
// 0, or the status of the first broken rule with why. Marks the arrays that restate an
// existing one.
uint8_t checkCfgWrite(const ConfigModel &model, const CfgLimits &limits, CfgWrite &write,
                      std::string *why);

// The LD record's members as the model keeps them (name and target id apart).
Json ldMembersOf(const VX_LD_CONFIG &record);

// The checked write into the change: its new arrays, its virtual drives, its spares.
uint8_t applyCfgWrite(ConfigChange &change, const CfgWrite &write, std::string *why);

} // namespace emu
