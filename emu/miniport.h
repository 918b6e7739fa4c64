// The emulated miniport driver's side of IOCTL_SCSI_MINIPORT: the SRB_IO_CONTROL header, the
// VKI frame area and the data areas of each frame command (wire/vki/frame.h).
//
// IOCTL_SCSI_MINIPORT is a dispatcher: each protocol registers a decoder for its
// SRB_IO_CONTROL signature (and, when it wants, one control code) on the kind of port whose
// driver speaks it. A request whose signature no decoder of the port's kind serves fails with
// kErrorInvalidFunction, as a driver fails a request that is not its own:
//
//   uint32_t decode(emu::IoctlExchange &x) { ...; return 0; }
//   const emu::MiniportDecoderRegistration reg({"VKI", "QENVOLTA", emu::kAnyMiniportCode,
//                                               emu::PortKind::RaidController, decode});
#pragma once

#include <cstdint>

#include "emu/bytes.h"
#include "emu/machine.h"

namespace emu {

struct IoctlExchange;

// A decoder registered for every control code of its signature.
inline constexpr uint32_t kAnyMiniportCode = UINT32_MAX;

struct MiniportDecoder {
  const char *protocol;  // a short name for messages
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

// What the driver writes over the signature of a request it has answered.
inline constexpr char kAnsweredSignature[9] = "VOLTAQEN";

// Reads the frame command and, for frame command 5, the opcode and, when asked, the 12
// mailbox bytes and the frame's data length of a miniport request; leaves -1 (the others as
// they were) where the request is too short to tell.
void peekMiniport(Bytes request, int *frameCmd, int64_t *opcode, uint8_t *mailbox = nullptr,
                  uint32_t *dataLength = nullptr);

// The addressed device of a pass-through request (frame commands 3, 4 and 8: the target byte)
// and, for a SCSI one (3, 4), the CDB's operation code; -1 where there is none.
void peekPassThrough(Bytes request, int *target, int *cdb);

// The page of a SCSI pass-through request (the CDB's byte 2: the page of INQUIRY, LOG SENSE,
// MODE SENSE and RECEIVE DIAGNOSTIC RESULTS); -1 where there is none.
void peekCdbPage(Bytes request, int *page);

// The function of an SMP request (frame command 7: request byte 1) and the PHY identifier it
// names (request byte 9); -1 where the request is too short to tell.
void peekSmp(Bytes request, int *function, int *phy);

// Marks a request answered with a status byte and no data.
void answerMiniport(Bytes request, uint8_t status);

} // namespace emu
