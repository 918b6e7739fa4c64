// Faults are part of the machine's state, so a fixture can make any request fail:
//
//   "faults": [
//     {"port": 1, "action": "busy", "count": 10},
//     {"port": 1, "opcode": "0x02020000", "action": "status", "status": 12},
//     {"port": 3, "action": "open_error", "error": 5}
//   ]
//
// Matching members (all optional; an absent one matches anything): "port"; "ioctl" (device-
// control code); "disk" (a host disk's number: its opens, device calls and reads; a fault
// without it never touches a disk, one with it nothing else); "protocol" (the protocol a
// miniport request's signature names, such as "VKI"). The other matching members are the
// protocols' own keys (MiniportProtocol, emu/miniport.h): a request matches one only when its
// protocol has that key and the request gives it. The VKI keys: "frame" (frame command) and
// "opcode" (DCMD opcode or driver command code); "cdb" (the CDB's operation code of a SCSI
// pass-through, such as 3 for REQUEST SENSE), "page" (its byte 2: the page of INQUIRY, LOG
// SENSE, MODE SENSE and RECEIVE DIAGNOSTIC RESULTS) and "target" (the addressed device's target
// byte); "smp" (the function of an SMP request, frame command 7) and "phy" (the PHY identifier
// it names, request byte 9), with "phy_from" matching that PHY and every higher one;
// "mailbox" ({"0": 2, "1": 3}: byte index to value) the mailbox bytes of a frame-command-5
// request. "count" limits how often the fault fires (absent: always); the entry is removed
// when it is used up. "after" lets that many matching requests pass before the fault fires.
// The first matching entry fires.
//
// Actions:
//   "open_error"  opening the port fails with system error "error" (default 2)
//   "os_error"    the device call fails with system error "error" (default 31)
//   "unanswered"  the driver leaves the request as it came (the signature stays)
//   "busy"        the request is answered with its protocol's busy status (VKI: 170) and no
//                 data
//   "status"      the request is answered with firmware status "status" and no data (both
//                 only for a miniport request of a protocol with a status form)
//   "ioc_status"  the request is answered with the IOC status "ioc_status" (at most 0x7FFF)
//                 and the log info "log_info" (default 0), only for a protocol whose status
//                 form has them (MPI)
//   "short"       the reply keeps only its first "length" data bytes, the rest zero (a disk's
//                 pass-through or read: the data it moved)
//   "garble"      the reply data are replaced by pseudo-random bytes (from "seed")
//   "reply"       the request is answered with status "status" (default 0) and made-up data
//                 in its data area (the SMP response area): every byte "fill", then the bytes
//                 of the hex text "data"; "frame_u32" {"20": 2000} sets u32 fields of the
//                 answered frame (such as a returned length)
//   "save_error"  the state file's save fails at the step "step" ("open" of the temporary,
//                 "write" (default: half the text is written), "close", "rename") with the
//                 system error "errno" (default 28, no space left); the file stays as it was.
//                 It acts on the save of an exchange that changed the machine, matched as that
//                 exchange; an entry with no matching member fails every save, the one that
//                 ends a session too. It takes no "count": the save it fails keeps nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "emu/json_access.h"
#include "emu/state.h"

namespace emu {

enum class FaultAction { OpenError, OsError, Unanswered, Status, Short, Garble, Reply, SaveError };

struct Fault {
  FaultAction action = FaultAction::OsError;
  uint32_t error = 0;
  uint16_t status = 0; // a firmware status byte, or an "ioc_status" fault's IOC status
  uint32_t logInfo = 0; // "ioc_status": the log info answered with it
  bool iocStatus = false; // "ioc_status"
  bool busy = false; // "busy": the protocol answers its own busy status
  uint32_t length = 0;
  uint64_t seed = 0;
  int fill = -1;                                          // reply: byte for the whole area
  std::vector<uint8_t> data;                              // reply: bytes from the area's start
  std::vector<std::pair<uint32_t, uint32_t>> frameWords; // reply: frame offset, u32 value
  SaveFailure save;                                       // save_error: its step and errno
};

// A match key of one protocol's requests: the fault member of its name matches what the
// protocol read from the request into a FaultPoint.
struct FaultKey {
  enum Compare { Equal, AtLeast, ByteMap };
  const char *name;
  Compare compare; // ByteMap: {"index": value, ...} over the point's bytes
  uint64_t max;    // the largest value a fault may name (ByteMap: the largest index)
  size_t slot;     // Equal, AtLeast: the value in FaultPoint::values
  // Equal: a value a fault may also give by name ("config"); -1 for a name it does not know.
  int (*valueOfName)(const char *name) = nullptr;
};

inline constexpr size_t kFaultValues = 8;

struct MiniportProtocol;

// Where a request stands when faults are looked up.
struct FaultPoint {
  uint32_t port = 0;
  bool atOpen = false;
  bool atSave = false;     // the save of what the exchange changed
  bool ownChanges = false; // atSave: a save of the machine's own changes, of no request
  uint32_t controlCode = 0;
  int64_t disk = -1; // a host disk's number; -1: a port (controlCode 0 on a disk: a read)
  // A miniport request whose signature names a protocol: that protocol, the values it read
  // for its keys (-1: the request does not tell) and the bytes of its ByteMap key (empty:
  // none).
  const MiniportProtocol *protocol = nullptr;
  std::array<int64_t, kFaultValues> values;
  std::vector<uint8_t> bytes;
  FaultPoint() { values.fill(-1); }
};

struct IoctlExchange;

// How a kind of device meets the faults that act on an exchange rather than instead of it.
struct FaultForms {
  // Answers a "status" (or "busy") fault in the device's own form; null: the device has none,
  // and the handler answers as if there were no such fault.
  void (*answerStatus)(IoctlExchange &x, const Fault &fault);
  // Cuts or scrambles what the handler answered for a "short" or "garble" fault; null: the
  // answer stays as it is.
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

// The failure the "save_error" faults make a save meet: the save of an exchange's change (the
// point is the exchange's), or with point null a save of the machine's own changes (only an
// entry without matching members acts on it). No step when none matches.
SaveFailure takeSaveFault(Json &machine, const FaultPoint *point);

// Fills bytes with the pseudo-random sequence of a seed.
void garbleBytes(uint8_t *data, size_t size, uint64_t seed);

// A "short" fault zeroes the data from its length on, a "garble" one scrambles them all.
void spoilBytes(const Fault &fault, uint8_t *data, size_t size);

} // namespace emu
