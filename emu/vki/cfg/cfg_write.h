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

#include "emu/bytes.h"
#include "emu/vki/cfg/cfg_model.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_cfg_data.h"

namespace emu {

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
  bool holdsKey = false;             // encrypted LDs possible (controllerHoldsKey)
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
// 0, or kFwInvalidArguments with why.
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
