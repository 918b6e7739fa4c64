// The MPI adapter's side of the miniport: the exchanges its driver decodes from the
// SRB_IO_CONTROL forms of its port (emu/ioc/ioc_decoder.cpp) and the handlers they reach.
// Each area registers its handlers from its own file, as the RAID firmware's areas do:
//
//   namespace {
//   void iocFacts(emu::MpiExchange &x) { x.reply.put16(..., ...); }
//   const emu::MpiRegistration reg(kMpiFunctionIocFacts, iocFacts);
//   }
//
// Levels: the driver pass-through (a driver function: its data area), the MPI pass-through
// (an MPI function: its message frame, the data written, the reply frame and the data read)
// and the reset. Registering one key twice stops the program at start-up.
#pragma once

#include <cstdint>
#include <vector>

#include "emu/bytes.h"
#include "emu/json_access.h"
#include "emu/registry.h"

namespace emu {

// One driver pass-through: the function and its data area (the request's bytes after the
// function words, exactly as long as the request says).
struct DriverFunctionExchange {
  IoctlExchange &io;
  Json &adapter;
  uint32_t function;
  Bytes data;
};

// Answers 0 or a system error (the device call then fails with it).
using DriverFunctionHandler = uint32_t (*)(DriverFunctionExchange &);

// One MPI message. The request's frame and the data written are copies (the reply area of the
// buffer lies over them); the reply and the read data are the buffer's own areas, bounded by
// the adapter's reply frame size and by the transfer size the request gives.
struct MpiExchange {
  IoctlExchange &io;
  Json &adapter;
  uint8_t function;
  std::vector<uint8_t> frameBytes;
  std::vector<uint8_t> writeBytes;
  Bytes reply; // the reply frame, zeroed; its common header is filled before the handler
  Bytes read;  // the data read, zeroed
  Bytes sense; // what follows the read data in the buffer

  Bytes frame() { return Bytes(frameBytes.data(), frameBytes.size()); }
  Bytes written() { return Bytes(writeBytes.data(), writeBytes.size()); }
  // Sets the reply's IOC status (and log info; the status then carries the log-info flag).
  void status(uint16_t iocStatus, uint32_t logInfo = 0);
  void setChanged() {
    io.changed = true;
    noteMachineChanged();
  }
};

using MpiHandler = void (*)(MpiExchange &);

void registerDriverFunction(uint32_t function, DriverFunctionHandler handler);
void registerMpiFunction(uint8_t function, MpiHandler handler);
DriverFunctionHandler findDriverFunction(uint32_t function);
MpiHandler findMpiFunction(uint8_t function);

struct DriverFunctionRegistration {
  DriverFunctionRegistration(uint32_t function, DriverFunctionHandler h) {
    registerDriverFunction(function, h);
  }
};
struct MpiRegistration {
  MpiRegistration(uint8_t function, MpiHandler h) { registerMpiFunction(function, h); }
};

} // namespace emu
