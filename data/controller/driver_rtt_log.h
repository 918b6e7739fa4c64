// The miniport driver's RTT log of one controller, asked of the driver: the parameter block,
// the header and the chunks. A controller is reached through its Controller object, or, for a
// port that has none yet, through its id (the requests then go through the id's transport).
// Each answers the request's status (0 success), or -1 without a controller or transport.
#pragma once

#include <cstdint>

#include "wire/vki/ctrl_dumps.h"

class Controller;
class ControllerId;

class DriverRttLog {
 public:
  explicit DriverRttLog(Controller *controller) : controller_(controller) {}
  explicit DriverRttLog(ControllerId *id) : id_(id) {}

  // The driver's answer that the port is one of its controllers (its location word).
  int32_t probe(uint32_t *location);
  int32_t readParams(VX_DRIVER_CTRL_RTT_PARAMS *params);
  int32_t writeParams(VX_DRIVER_CTRL_RTT_PARAMS *params);
  int32_t readHeader(RttLogHeader *header);
  // The next chunk of the log into the chunk record (its length and flag set by the caller).
  int32_t readChunk(RttLogChunk *chunk);

 private:
  int32_t send(uint32_t code, uint8_t action, void *buffer, uint16_t length);

  Controller *controller_ = nullptr;
  ControllerId *id_ = nullptr;
};
