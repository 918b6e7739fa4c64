// The request trace: what the system sent to the emulated ports and what came back, one entry
// per device-control exchange, so that tests can check mailboxes, lengths and data, and the
// order and number of the requests a command makes.
//
//   emu::startRequestTrace();
//   ... run the code under test ...
//   for (const emu::TracedRequest &r : emu::requestTrace())
//     if (r.opcode == VX_DCMD_CTRL_EVENT_GET) EXPECT_EQ(32776u, r.dataLength);
//   emu::stopRequestTrace();
//
// Tracing is off until started and costs nothing then; it holds the exchanges of this process
// (tests run the system in-process). Exchanges with the host's disks are not traced.
#pragma once

#include <cstdint>
#include <vector>

namespace emu {

struct MiniportProtocol;

struct TracedRequest {
  uint32_t port = 0;
  uint32_t controlCode = 0;
  // A miniport request whose signature names a protocol: that protocol's name ("VKI"); null
  // for other exchanges.
  const char *protocol = nullptr;
  // What the protocol describes of its requests (MiniportProtocol::describe); each protocol
  // has fields of its own and leaves the others as they are. VKI: -1 and empty for exchanges
  // that are not VKI requests.
  int frameCmd = -1;
  int64_t opcode = -1;           // frame 5: the DCMD opcode or driver command code
  std::vector<uint8_t> cdb;      // frames 3 and 4: the CDB, as long as its length byte says
  uint8_t target = 0;            // frames 3 and 4: the target id
  std::vector<uint8_t> mailbox;  // frame 5: the 12 bytes as sent
  uint16_t flags = 0;            // the frame's flags (0x08 to the device, 0x10 from it)
  uint32_t dataLength = 0;       // the data area's length the frame names
  std::vector<uint8_t> sent;     // the data area as sent, at most dataLength bytes
  std::vector<uint8_t> answered; // the data area as answered, at most dataLength bytes
  int status = -1;               // the frame's status byte as answered
  // MPI: the driver function of a driver pass-through, the MPI function of a message and its
  // IOC status as answered (without the log-info flag); a configuration request's action,
  // page type (the extended type of an extended page) and number. -1: not such a request.
  int64_t driverFunction = -1;
  int mpiFunction = -1;
  int iocStatus = -1;
  int configAction = -1;
  int pageType = -1;
  int pageNumber = -1;
  // Every exchange: 0, or the system error the device call failed with.
  uint32_t systemError = 0;
};

// Starts (or restarts) tracing with an empty trace.
void startRequestTrace();
void stopRequestTrace();
// The exchanges traced since the start, oldest first.
std::vector<TracedRequest> requestTrace();

// Called by the emulator after each exchange on a port; protocol: the one the request's
// signature names, or null.
void traceExchange(uint32_t port, uint32_t controlCode, const MiniportProtocol *protocol,
                   const uint8_t *request, uint32_t inSize, const uint8_t *answer,
                   uint32_t answerSize, uint32_t systemError);
bool requestTraceWanted();

} // namespace emu
