// Microcode downloads to emulated drives and enclosure devices (emu/vki/flash/pd_fw_download.cpp).
#pragma once

#include <cstdint>

#include "emu/vki/pd/pd_scsi.h"

namespace emu {

// ATA PASS-THROUGH(12) DOWNLOAD MICROCODE (command 0x92) of a SATA drive: features 0x07 the
// whole microcode (block count in bytes 4-5), 0x03 a piece (block count in byte 4, block
// offset in bytes 6-7).
uint8_t ataDownloadMicrocode(ScsiExchange &s);

} // namespace emu
