// The built-in RAID controller's storage: one 12-slot backplane enclosure with SAS and SATA,
// hard and solid-state drives (512-byte, 512e and 4K-native), a RAID 5 and a RAID 1 virtual
// drive, a global hot spare and unconfigured drives.
#include "emu/default_machine.h"

namespace emu {

namespace {

// Every drive sits in enclosure 252, the device_id of the one enclosure addStorage lists. No
// "state" is written, so deriveDriveStates later works it out from the drive's place in the
// configuration. The block count is in the drive's own logical blocks.
Json drive(int id, int slot, const char *interface, const char *medium, uint64_t blocks,
           const char *vendor, const char *product, const char *serial) {
  return Json{{"device_id", id},   {"enclosure", 252},   {"slot", slot},
              {"interface", interface}, {"medium", medium}, {"blocks", blocks},
              {"vendor", vendor},  {"product", product}, {"revision", "0004"},
              {"serial", serial}};
}

// Assigns the three members whole, so any "enclosures", "drives" or "config" set on this
// controller earlier is replaced.
void addStorage(Json &machine) {
  Json &controller = defaultRaidController(machine);
  controller["enclosures"] = Json::array({
      {{"device_id", 252}, {"slots", 12}, {"connector", 0}, {"position", 1}, {"type", 2},
       {"vendor", "VANTORIX"}, {"product", "VXB-12G Backplane"}, {"revision", "0205"}},
  });
  const uint64_t kHdd12T = 2344225968;  // 1.2 TB, 512-byte blocks
  const uint64_t kSsd960 = 1875385008;  // 960 GB
  const uint64_t kHdd2T = 3907029168;   // 2 TB
  // A 4096-byte block count: 390703446 here equals 3125627568 blocks of 512 bytes.
  const uint64_t kSsd1T6k = 390703446;  // 1.6 TB in 4096-byte blocks
  Json drives = Json::array({
      drive(8, 0, "SAS", "HDD", kHdd12T, "VANTORIX", "VX-SAS-HDD1T2", "WFK0A1B2"),
      drive(9, 1, "SAS", "HDD", kHdd12T, "VANTORIX", "VX-SAS-HDD1T2", "WFK0A1C7"),
      drive(10, 2, "SAS", "HDD", kHdd12T, "VANTORIX", "VX-SAS-HDD1T2", "WFK0A1D3"),
      drive(11, 3, "SATA", "SSD", kSsd960, "ATA", "VX-SATA-SSD960", "S4NHNA0M51220"),
      drive(12, 4, "SATA", "SSD", kSsd960, "ATA", "VX-SATA-SSD960", "S4NHNA0M51231"),
      drive(13, 5, "SAS", "HDD", kHdd12T, "VANTORIX", "VX-SAS-HDD1T2", "WFK0A1E9"),
      drive(14, 6, "SATA", "HDD", kHdd2T, "ATA", "VX-SATA-HDD2T", "ZFL1K3QX"),
      drive(15, 7, "SAS", "SSD", kSsd1T6k, "VANTORIX", "VX-SAS-SSD1T6", "7RG0A00Q"),
  });
  // Positions in the list above, not device ids: 6 is device 14 and 7 is device 15. Reordering the
  // list would move these sizes to other drives.
  drives[6]["physical_block_size"] = 4096; // 512e
  drives[7]["block_size"] = 4096;          // 4K native
  controller["drives"] = drives;
  // No sizes are given, so the loader fills them in. Array 0 takes 2344091648 blocks, the coerced
  // size of its drives, and the RAID 5 over three of them offers twice that. Device 13 names no
  // arrays, which makes it a global spare.
  controller["config"] = {
      {"extended_arrays", true},
      {"arrays", Json::array({
                     {{"ref", 0}, {"drives", {8, 9, 10}}},
                     {{"ref", 1}, {"drives", {11, 12}}},
                 })},
      {"lds", Json::array({
                  {{"target_id", 0}, {"seq", 3}, {"name", "Data"}, {"raid", 5},
                   {"strip", 8}, {"default_cache", 0x05}, {"created", 764070087},
                   {"spans", Json::array({{{"array", 0}}})}},
                  {{"target_id", 1}, {"seq", 4}, {"name", "Fast"}, {"raid", 1},
                   {"strip", 7}, {"default_cache", 0x01}, {"created", 764071083},
                   {"spans", Json::array({{{"array", 1}}})}},
              })},
      {"spares", Json::array({{{"device_id", 13}}})},
  };
}

const DefaultMachinePart part(100, addStorage);

} // namespace

} // namespace emu
