// The drive a drive-group DCMD addresses with the device id in mailbox bytes 0-1.
#pragma once

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"

namespace emu {

// The drive, or null with the firmware's answer: an enclosure device is in the wrong state
// for a drive command (0x32), any other id names no device (0x0C).
inline const CfgDrive *addressedDrive(const ConfigModel &m, const DcmdExchange &x, uint8_t *status) {
  uint16_t id = x.mailbox.u16(0);
  const CfgDrive *d = m.drive(id);
  *status = d != nullptr ? 0 : m.enclosure(id) != nullptr ? 0x32 : 0x0C;
  return d;
}

} // namespace emu
