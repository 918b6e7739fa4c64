// The configuration model of an emulated RAID controller: its enclosures and drives, and its
// RAID configuration (drive groups as arrays, virtual drives with spans, hot spares). It lives
// in the controller's object of the state file:
//
//   "enclosures": [ {"device_id": 252, "slots": 12, "connector": 0, ...} ],
//   "drives": [ {"device_id": 8, "enclosure": 252, "slot": 0, "interface": "SAS",
//                "medium": "HDD", "blocks": 1953525168, "block_size": 512, ...} ],
//   "config": {
//     "arrays": [ {"ref": 0, "drives": [8, 9, 10]} ],            (65535 = a missing drive)
//     "lds":    [ {"target_id": 0, "name": "Data", "raid": 5,
//                  "spans": [ {"array": 0, "start": 0, "blocks": 4194304} ]} ],
//     "spares": [ {"device_id": 15}, {"device_id": 16, "arrays": [0]} ]
//   }
//
// The firmware's replies (drive list and information, virtual-drive list and information, the
// configuration, the enclosure lists) are all computed from this one model, so they agree with
// one another. Values a drive's role implies are derived: an array member is online, a spare is
// a hot spare, everything else unconfigured good, unless "state" says otherwise; a virtual
// drive's state follows its drives unless "state" says otherwise. loadConfigModel checks the
// model and throws StateError, naming the fault, for one that no controller could hold.
//
// Drive members: device_id, enclosure (device id; absent = attached directly), slot, seq,
// interface ("SAS", "SATA", "NVMe"), medium ("HDD", "SSD"), blocks (raw capacity),
// block_size (512 or 4096), physical_block_size, coerced_blocks, non_coerced_blocks,
// state (a name of kDriveStates or a number), foreign, jbod (a system drive: state "jbod"),
// vendor, product, revision, serial, sas_address, speed, link_speed, temperature,
// media_errors, other_errors, pred_fail, power_state, security_flags, properties,
// allowed_ops, smart ({life_left, flash_type, flags, ...}), carrier ({...}).
// Enclosure members: device_id, index, slots, position, connector, status, type, level,
// vendor, product, revision, psu, fans, temp_sensors, alarms, sims, partner.
// Array members: ref, drives, size (usable blocks per drive; default: the smallest member).
// LD members: target_id, seq, name, raid (0, 1, 5, 6, 17 = 0x11), rlq, srl, strip, spans,
// state, default_cache, current_cache, access, disk_cache, no_bgi, flags, power_policy,
// cache_bypass, consistent, init_state, encryption, pi, sscd, os_not_ready, volume_flags,
// ld_flags, created (seconds since 2000; absent = not recorded), snapshot.
// Span members: array, start, blocks (per drive; default: the rest of the array).
// Spare members: device_id, arrays (dedicated to these array refs), revertible, affinity.
// "config.extended_arrays" (default true) says whether the controller keeps 544-byte arrays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emu/json_access.h"

namespace emu {

struct CfgEnclosure {
  const Json *json = nullptr;
  uint16_t deviceId = 0;
  uint8_t index = 0;
  uint8_t slots = 0;
  uint8_t position = 0;
  uint8_t connector = 0;
  uint8_t status = 0;
  uint8_t type = 0;
  uint8_t level = 0;
  uint16_t partner = 0xFFFF;
};

struct CfgDrive {
  const Json *json = nullptr;
  uint16_t deviceId = 0;
  uint16_t seqNum = 0;
  uint16_t enclosure = 0xFFFF; // device id of the enclosure
  uint8_t enclIndex = 0xFF;
  uint8_t slot = 0xFF;
  uint8_t interface = 2;       // 2 SAS, 3 SATA, 5 NVMe
  uint8_t medium = 0;          // 0 rotating, 1 solid state
  uint64_t rawBlocks = 0;
  uint64_t nonCoercedBlocks = 0;
  uint64_t coercedBlocks = 0;
  uint16_t blockSize = 512;
  uint8_t emulatedShift = 0;   // log2(physical / logical block size)
  uint16_t fwState = 0;
  uint16_t ddfType = 0;        // role bits and the interface code
  bool foreign = false;
  int arrayIndex = -1;         // the array holding the drive
  int spareIndex = -1;
};

struct CfgArray {
  const Json *json = nullptr;
  uint16_t ref = 0;
  std::vector<uint16_t> drives; // 0xFFFF = missing
  uint64_t size = 0;            // usable blocks per drive
  bool usedByLd = false;
};

struct CfgSpan {
  uint16_t arrayRef = 0;
  int arrayIndex = -1;
  uint64_t start = 0;
  uint64_t blocks = 0;
};

struct CfgLd {
  const Json *json = nullptr;
  uint8_t targetId = 0;
  uint16_t seqNum = 0;
  uint8_t prl = 0;
  uint8_t state = 3;
  std::vector<CfgSpan> spans;
  uint8_t drivesPerSpan = 0;
  uint64_t size = 0; // blocks
};

struct CfgSpare {
  const Json *json = nullptr;
  uint16_t deviceId = 0;
  uint8_t type = 0; // VX_SPARE_* bits
  std::vector<uint16_t> arrays;
};

struct ConfigModel {
  std::vector<CfgEnclosure> enclosures;
  std::vector<CfgDrive> drives;
  std::vector<CfgArray> arrays;
  std::vector<CfgLd> lds;
  std::vector<CfgSpare> spares;
  bool extendedArrays = true;

  const CfgDrive *drive(uint16_t deviceId) const;
  const CfgEnclosure *enclosure(uint16_t deviceId) const;
  const CfgLd *ld(uint8_t targetId) const;
  const CfgArray *array(uint16_t ref) const;
};

// Limits the firmware keeps to.
inline constexpr size_t kCfgMaxEnclosures = 32;
inline constexpr size_t kCfgMaxDevices = 256; // drives and enclosures of the drive list
inline constexpr size_t kCfgMaxLds = 255;     // target ids 0-254
inline constexpr size_t kCfgMaxArrays = 128;
inline constexpr size_t kCfgMaxSpares = 64;

// Reads and checks the model of a controller object of the machine state; throws StateError.
// The model is held while the machine is unchanged, keyed by the object's address, so it is
// only for objects that live in the state.
ConfigModel loadConfigModel(const Json &controller);

// The same, built afresh every time: for a temporary controller object.
ConfigModel buildConfigModel(const Json &controller);

// The configuration image of VX_DCMD_CFG_READ for a model: the header, the arrays (544-byte
// records when extended), the LD records and the spares.
std::vector<uint8_t> configImage(const ConfigModel &m, bool extended, uint64_t sscSize);

// Drive-state names of the "state" member.
struct DriveStateName {
  const char *name;
  uint16_t code;
};
extern const DriveStateName kDriveStates[];
extern const size_t kDriveStateCount;

// The JSON object of a virtual drive, for the handlers that change it.
Json *findLdJson(Json &controller, uint8_t targetId);

// Text member of a JSON object copied into a fixed field, space-padded (INQUIRY style) or
// zero-padded; what does not fit is cut.
void putPadded(uint8_t *field, size_t size, const std::string &text, char pad);

} // namespace emu
