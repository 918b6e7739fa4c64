// Faults are part of the machine's state, so a fixture can make any request fail:
//
//   "faults": [
//     {"port": 1, "action": "busy", "count": 10},
//     {"port": 1, "opcode": "0x02020000", "action": "status", "status": 12},
//     {"port": 3, "action": "open_error", "error": 5}
//   ]
//
// Matching members (all optional; an absent one matches anything): "port"; "ioctl" (device-
// control code); "frame" (VKI frame command) and "opcode" (DCMD opcode or driver command code),
// both read from a miniport request; "cdb" (the CDB's operation code of a SCSI pass-through,
// such as 3 for REQUEST SENSE), "page" (its byte 2: the page of INQUIRY, LOG SENSE, MODE SENSE
// and RECEIVE DIAGNOSTIC RESULTS) and "target" (the addressed device's target byte); "smp"
// (the function of an SMP request, frame command 7) and "phy" (the PHY identifier it names,
// request byte 9), with "phy_from" matching that PHY and every higher one; "disk" (a
// host disk's number: its opens, device calls and reads; a fault without it never touches a
// disk, one with it nothing else); "mailbox" ({"0": 2, "1": 3}: byte index to value) the
// mailbox bytes of a frame-command-5 request. "count" limits how often the fault fires (absent: always);
// the entry is removed when it is used up. "after" lets that many matching requests pass
// before the fault fires. The first matching entry fires.
//
// Actions:
//   "open_error"  opening the port fails with system error "error" (default 2)
//   "os_error"    the device call fails with system error "error" (default 31)
//   "unanswered"  the driver leaves the request as it came (the signature stays)
//   "busy"        the request is answered with status 170 and no data
//   "status"      the request is answered with firmware status "status" and no data
//   "short"       the reply keeps only its first "length" data bytes, the rest zero (a disk's
//                 pass-through or read: the data it moved)
//   "garble"      the reply data are replaced by pseudo-random bytes (from "seed")
//   "reply"       the request is answered with status "status" (default 0) and made-up data
//                 in its data area (the SMP response area): every byte "fill", then the bytes
//                 of the hex text "data"; "frame_u32" {"20": 2000} sets u32 fields of the
//                 answered frame (such as a returned length)
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "emu/json_access.h"

namespace emu {

enum class FaultAction { OpenError, OsError, Unanswered, Status, Short, Garble, Reply };

struct Fault {
  FaultAction action = FaultAction::OsError;
  uint32_t error = 0;
  uint8_t status = 0;
  uint32_t length = 0;
  uint64_t seed = 0;
  int fill = -1;                                          // reply: byte for the whole area
  std::vector<uint8_t> data;                              // reply: bytes from the area's start
  std::vector<std::pair<uint32_t, uint32_t>> frameWords; // reply: frame offset, u32 value
};

// Where a request stands when faults are looked up.
struct FaultPoint {
  uint32_t port = 0;
  bool atOpen = false;
  uint32_t controlCode = 0;
  int frameCmd = -1;  // -1: not a miniport request
  int64_t opcode = -1; // -1: not a frame-command-5 request
  int target = -1;     // the target byte of a pass-through request (frames 3, 4, 8)
  int cdb = -1;        // the CDB operation code of a SCSI pass-through request (frames 3, 4)
  int page = -1;       // its byte 2
  int smp = -1;        // the function of an SMP request (frame 7)
  int phy = -1;        // the PHY identifier the SMP request names
  int64_t disk = -1;   // a host disk's number; -1: a port (controlCode 0 on a disk: a read)
  bool hasMailbox = false; // a frame-command-5 request: its 12 mailbox bytes
  uint8_t mailbox[12] = {};
};

struct IoctlExchange;

// How a kind of device meets the faults that act on an exchange rather than instead of it.
struct FaultForms {
  // Answers a "status" fault in the device's own form; null: the device has none, and the
  // handler answers as if there were no such fault.
  void (*answerStatus)(IoctlExchange &x, uint8_t status);
  // Cuts or scrambles what the handler answered for a "short" or "garble" fault.
  void (*spoil)(const Fault &fault, IoctlExchange &x);
  bool madeUpReplies; // whether the handler answers a "reply" fault with its made-up data
};

// The one tail of an exchange under a fault (null: none fired): "os_error" fails it,
// "unanswered" leaves the request as it came, a "status" fault is answered in the device's
// form, else the handler of the control code answers and the fault spoils its reply. Answers
// 0 or the system error; x.bytesReturned holds what goes back.
uint32_t answerUnderFault(IoctlExchange &x, const Fault *fault, const FaultForms &forms);

// Looks for the first fault that matches the point; when one does, uses it up once (which
// changes the machine when it has a count) and answers true with it in *fault.
bool takeFault(Json &machine, const FaultPoint &point, Fault *fault, bool *changed);

// Fills bytes with the pseudo-random sequence of a seed.
void garbleBytes(uint8_t *data, size_t size, uint64_t seed);

} // namespace emu
