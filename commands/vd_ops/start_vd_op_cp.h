// StartVdOpCp: starts background operations of virtual drives (and EPD or JBOD volumes) on
// the firmware-frame RAID controllers:
//
//   /cx/vx start init [full] [force]          fast or full initialisation
//   /cx/vx start cc [force]                   consistency check
//   /cx/vx start erase [simple|normal|thorough|standard] [patternA=<bits>] [patternB=<bits>] [force]
//   /cx/vx start migrate type=raidX [option=add|remove drives=...] [force]
//
// Initialisation and erase destroy data: a drive with an operating system or a file system,
// or whose partition table cannot be read, is refused unless `force` is given. A migration
// names one virtual drive; every listed drive must exist (at most 32), or nothing starts.
#pragma once

#include <cstdint>
#include <string>

#include "commands/vd_ops/vd_op_frame.h"

class PhysicalDevice;

// Its creator answers a new processor for the firmware-frame RAID controllers (kind 7), else
// null; its command-processor id is 38.
class StartVdOpCp : public VdOpFrame {
  VD_OP_FRAME_PROCESSOR(StartVdOpCp)

 public:
  // Spins up the listed drives that are not spinning: 0, -1 when not all of them came up, or
  // the model's status.
  int32_t SpinUpDrives(CpController *controller, List<ArrayList<PhysicalDevice *> *> *lists,
                       std::string message);

 private:
  void init(VirtualDisk *vd);
  void consistencyCheck(VirtualDisk *vd);
  void erase(VirtualDisk *vd);
  Turn migrate(VirtualDisk *vd, int32_t *result);

  // A migration as the command asks it: the level, the drives it adds or removes.
  struct Migration {
    int32_t level = 0;
    uint8_t newLevel = 0;
    bool adding = false;
    uint16_t blockSize = 0;  // the members' (asked only with a drive list)
    uint8_t total = 0;       // the members and the listed drives
    ArrayList<PhysicalDevice *> added{4};
    bool anyMissing = false;
  };
  // The migration's steps; a false or EndCommand ends the command (*result its result).
  Turn endMigration(int32_t status, const std::string &message, int32_t value, int32_t *result);
  uint16_t memberBlockSize(ArrayList<PhysicalDevice *> &current);
  bool listMigrationDrives(VirtualDisk *vd, Migration &m, int32_t *result);
  // Why a drive cannot join the drive (empty when it can); a RAID 1E drive may keep its level.
  std::string addedDriveRefusal(VirtualDisk *vd, PhysicalDevice *pd, Migration &m);
};
