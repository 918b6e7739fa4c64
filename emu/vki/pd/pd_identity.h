// What an emulated drive tells about itself when asked directly: its identification texts and
// the identify data of ATA and NVMe drives. The texts agree with the INQUIRY image of the
// drive information (emu/vki/pd/pd_info.cpp); drive members that refine them:
//
//   "model":       the ATA or NVMe model number (40 characters; default the product text)
//   "firmware":    the ATA or NVMe firmware revision (8; default the INQUIRY revision)
//   "serial":      the serial number (also the INQUIRY serial field)
//   "serial_page": the unit serial number page's text, when it differs from "serial"
//   "release":     the release number of vendor page 0xC0 (SAS drives; absent: no such page)
//   "nvme":        {"vendor_id", "subsystem_vendor_id", "controller_id"} of an NVMe drive
#pragma once

#include <cstdint>
#include <string>

#include "emu/vki/cfg/cfg_model.h"

namespace emu {

inline constexpr size_t kAtaIdentifySize = 512;
inline constexpr size_t kNvmeIdentifySize = 4096;

struct DriveIdentity {
  std::string vendor;   // INQUIRY vendor (8)
  std::string product;  // INQUIRY product (16)
  std::string revision; // INQUIRY revision (4)
  std::string serial;
  std::string serialPage;
  std::string model;
  std::string firmware;
  std::string release;  // empty: no vendor page 0xC0
};

DriveIdentity driveIdentity(const ConfigModel &m, const CfgDrive &d);

// ATA IDENTIFY DEVICE data of a SATA drive; the texts two characters per word, the first in
// the high byte.
void buildAtaIdentify(const ConfigModel &m, const CfgDrive &d, uint8_t (&out)[kAtaIdentifySize]);

// NVMe Identify Controller data of an NVMe drive.
void buildNvmeIdentifyController(const ConfigModel &m, const CfgDrive &d,
                                 uint8_t (&out)[kNvmeIdentifySize]);

} // namespace emu
