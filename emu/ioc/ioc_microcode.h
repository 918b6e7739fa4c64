// Drive microcode through the adapter's SCSI I/O (emu/ioc/ioc_microcode.cpp).
#pragma once

#include "emu/bytes.h"
#include "emu/ioc/ioc_devices.h"
#include "emu/ioc/ioc_exchange.h"

namespace emu {

enum class IocMicrocodeAnswer {
  NotMicrocode,  // another command: answered elsewhere
  Taken,         // GOOD
  Refused,       // CHECK CONDITION, ILLEGAL REQUEST
};

// A WRITE BUFFER download (modes 05, 07, 0E, 0F) or, for a SATA drive, the ATA PASS-THROUGH(12)
// DOWNLOAD MICROCODE the adapter translates (features 03 and 07), with the data written.
IocMicrocodeAnswer iocMicrocodeCommand(MpiExchange &x, const IocDevices &view,
                                       const IocDevice &device, Bytes cdb);

} // namespace emu
