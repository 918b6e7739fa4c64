// The emulated drivers' side of IOCTL_SCSI_MINIPORT: the SRB_IO_CONTROL header every request
// starts with, then the decoder of the protocol its signature names.
//
// IOCTL_SCSI_MINIPORT is a dispatcher: each protocol registers a decoder for its
// SRB_IO_CONTROL signature (and, when it wants, one control code) on the kind of port whose
// driver speaks it. A request whose signature no decoder of the port's kind serves fails with
// kErrorInvalidFunction, as a driver fails a request that is not its own:
//
//   const emu::MiniportProtocol kProtocol{"VKI", kKeys, std::size(kKeys), peek, answerStatus,
//                                         spoil, true, describe};
//   uint32_t decode(emu::IoctlExchange &x) { ...; return 0; }
//   const emu::MiniportDecoderRegistration reg({&kProtocol, "QENVOLTA", emu::kAnyMiniportCode,
//                                               emu::PortKind::RaidController, decode});
//
// The protocol tells the rest of the emulator what it needs beside the answer: the fault keys
// its requests are matched by (emu/faults.h), how a fault acts on its answer and how the
// request trace describes it (emu/request_trace.h). The VKI protocol is emu/vki/decoder.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "emu/bytes.h"
#include "emu/machine.h"

namespace emu {

struct Fault;
struct FaultKey;
struct FaultPoint;
struct IoctlExchange;
struct TracedRequest;

// Every member but the name may be left out (null, 0, false): the protocol then has no fault
// keys, no status form, keeps its answers under "short" and "garble", takes no "reply" fault
// and is traced by its name alone.
struct MiniportProtocol {
  const char *name; // a fault's "protocol", TracedRequest::protocol
  // The fault members its requests are matched by, beside the common ones.
  const FaultKey *keys = nullptr;
  size_t keyCount = 0;
  // Reads a request (as long as the caller sent it, its header not yet checked) for the values
  // of the keys; called for every request of the protocol, before faults are looked up.
  void (*peek)(Bytes request, FaultPoint &point) = nullptr;
  // Answers a "status" or "busy" fault in the protocol's own form, without its decoder.
  void (*answerStatus)(IoctlExchange &x, const Fault &fault) = nullptr;
  // Cuts or scrambles what its decoder answered, for a "short" or "garble" fault.
  void (*spoil)(const Fault &fault, IoctlExchange &x) = nullptr;
  // Whether its decoder answers a "reply" fault (IoctlExchange::madeUpReply) with made-up data.
  bool madeUpReplies = false;
  // Fills the protocol's fields of a traced request from the request and what was answered
  // (answer empty when the device call failed).
  void (*describe)(TracedRequest &r, Bytes request, Bytes answer) = nullptr;
  // Whether its status form answers an "ioc_status" fault (a wide status with log info).
  bool iocStatuses = false;
  // Answers, in the protocol's own form, a request (as it came) whose change the machine could
  // not keep: its state file could not be saved. Null: the device call fails with
  // kErrorIoDevice.
  void (*answerUnkept)(IoctlExchange &x) = nullptr;
};

// A decoder registered for every control code of its signature.
inline constexpr uint32_t kAnyMiniportCode = UINT32_MAX;

struct MiniportDecoder {
  const MiniportProtocol *protocol;
  const char *signature; // the 8 signature bytes (no terminator is compared)
  uint32_t controlCode;  // SRB_IO_CONTROL.ControlCode, or kAnyMiniportCode
  PortKind kind;         // the kind of port whose driver decodes it
  // Gets the whole exchange, the header checked for its length fields; answers 0 or a
  // system error and sets bytesReturned.
  uint32_t (*decode)(IoctlExchange &);
};

// Registering the same signature, control code and kind twice stops the program at start-up.
void registerMiniportDecoder(const MiniportDecoder &decoder);

// The decoder of a request's signature and control code on a port of that kind: one for
// the exact code first, then one for any code; null when none serves it.
const MiniportDecoder *findMiniportDecoder(const uint8_t *signature, uint32_t controlCode,
                                           PortKind kind);

struct MiniportDecoderRegistration {
  explicit MiniportDecoderRegistration(const MiniportDecoder &d) { registerMiniportDecoder(d); }
};

// The protocol a request's signature and control code name on any kind of port (a fault
// matches a request by what it is, not by whether the port serves it); null when the request
// is too short for a header or no decoder has its signature.
const MiniportProtocol *miniportProtocolOf(Bytes request);

// The registered protocol of that name, or null.
const MiniportProtocol *findMiniportProtocol(const std::string &name);

// Whether a fault member is a key of some registered protocol.
bool isMiniportFaultKey(const std::string &name);

} // namespace emu
