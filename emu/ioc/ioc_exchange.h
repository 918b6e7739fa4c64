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

// How a function's handler reads the data written. A copy by default: the reply, the read data
// and the sense it writes lie over the request's data in the buffer. In place for a handler that
// writes the reply frame alone (a download's pieces, which the firmware takes where they lie):
// its reply is built apart and laid over the request once the handler is done, and a request
// of it that also reads data gets the copy.
enum class MpiData : uint8_t { Copied, InPlace };

// One MPI message. The request's frame is a copy (the reply area of the buffer lies over it);
// the data written a copy or, for a handler that reads it in place, the request's own bytes;
// the reply and the read data are the buffer's own areas (the reply one built apart for a
// handler in place), bounded by the adapter's reply frame size and by the transfer size the
// request gives.
struct MpiExchange {
  IoctlExchange &io;
  Json &adapter;
  uint8_t function;
  std::vector<uint8_t> frameBytes;
  std::vector<uint8_t> writeBytes;
  Bytes reply; // the reply frame, zeroed; its common header is filled before the handler
  Bytes read;  // the data read, zeroed
  Bytes sense; // what follows the read data in the buffer
  Bytes inPlace; // the data written, where a handler in place reads it
  bool dataInPlace = false;

  Bytes frame() { return Bytes(frameBytes.data(), frameBytes.size()); }
  Bytes written() { return dataInPlace ? inPlace : Bytes(writeBytes.data(), writeBytes.size()); }
  // Sets the reply's IOC status (and log info; the status then carries the log-info flag).
  void status(uint16_t iocStatus, uint32_t logInfo = 0);
  void setChanged() {
    io.changed = true;
    noteMachineChanged();
  }
};

using MpiHandler = void (*)(MpiExchange &);

void registerDriverFunction(uint32_t function, DriverFunctionHandler handler);
void registerMpiFunction(uint8_t function, MpiHandler handler, MpiData data = MpiData::Copied);
DriverFunctionHandler findDriverFunction(uint32_t function);
MpiHandler findMpiFunction(uint8_t function);
// Whether the function's handler reads the data written in place.
bool mpiFunctionReadsInPlace(uint8_t function);

struct DriverFunctionRegistration {
  DriverFunctionRegistration(uint32_t function, DriverFunctionHandler h) {
    registerDriverFunction(function, h);
  }
};
struct MpiRegistration {
  MpiRegistration(uint8_t function, MpiHandler h, MpiData data = MpiData::Copied) {
    registerMpiFunction(function, h, data);
  }
};

} // namespace emu
