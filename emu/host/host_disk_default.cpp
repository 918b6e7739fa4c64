// The built-in machine's own disk: a SATA SSD on the chipset's port 0 that the host boots
// from. The RAID controller's virtual drives follow it as Disk 1 and Disk 2.
#include "emu/default_machine.h"

namespace emu {

namespace {

void addHostDisks(Json &machine) {
  const uint64_t kBlocks = 1000215216; // 512 GB
  const uint64_t kReserved = 1124352;  // the boot partition, 549 MB
  machine["host_disks"] = Json::array({
      {{"port", 0},
       {"path", 0},
       {"target", 0},
       {"lun", 0},
       {"vendor", "ATA"},
       {"product", "VX-M2-SATA512"},
       {"revision", "2B10"},
       {"serial", "VXM2S5120317"},
       {"naa", "0x50FC45A000031702"},
       {"blocks", kBlocks},
       {"block_size", 512},
       {"signature", "0x9C4E21A7"},
       {"partitions",
        Json::array({
            {{"type", 7}, {"boot", true}, {"start", 2048}, {"blocks", kReserved}},
            {{"type", 7}, {"start", 2048 + kReserved}, {"blocks", kBlocks - 2048 - kReserved - 2048}},
        })}},
  });
}

const DefaultMachinePart part(400, addHostDisks);

} // namespace

} // namespace emu
