/*
 * Each public method turns one log operation into a driver command: it picks the command code and
 * action byte and takes the length from the caller's record. All of them end in send, which
 * chooses the route and passes the request's status back unchanged.
 */
#include "data/controller/driver_rtt_log.h"

#include "core/status.h"
#include "data/controller/ctrl_request.h"
#include "wire/vki/opcodes.h"

namespace {

constexpr uint8_t kRead = 0;
constexpr uint8_t kWrite = 1;
// Header and chunk reads share one command code, so this action byte alone tells them apart.
constexpr uint8_t kReadHeader = 0;
constexpr uint8_t kReadChunk = 1;

}  // namespace

int32_t DriverRttLog::send(uint32_t code, uint8_t action, void *buffer, uint16_t length) {
  if (buffer == nullptr) return kStatusSignedFailure;
  const DpBuffer data(buffer, length);
  // The id wins when set; the constructors set one pointer each and leave the other null.
  if (id_ != nullptr) return ctrl_request::driverCommandTo(id_, code, action, data, length);
  return ctrl_request::driverCommand(controller_, code, action, data, length);
}

int32_t DriverRttLog::probe(uint32_t *location) {
  return send(VX_DRIVER_CTRL_PROBE, 0, location, sizeof *location);
}

int32_t DriverRttLog::readParams(VX_DRIVER_CTRL_RTT_PARAMS *params) {
  return send(VX_DRIVER_CTRL_RTT_PARAMS_RW, kRead, params, sizeof *params);
}

int32_t DriverRttLog::writeParams(VX_DRIVER_CTRL_RTT_PARAMS *params) {
  return send(VX_DRIVER_CTRL_RTT_PARAMS_RW, kWrite, params, sizeof *params);
}

int32_t DriverRttLog::readHeader(RttLogHeader *header) {
  return send(VX_DRIVER_CTRL_RTT_LOG_READ, kReadHeader, header, sizeof *header);
}

int32_t DriverRttLog::readChunk(RttLogChunk *chunk) {
  return send(VX_DRIVER_CTRL_RTT_LOG_READ, kReadChunk, chunk, static_cast<uint16_t>(sizeof *chunk));
}
