// How the emulated driver and firmware find their answers. Each area registers its handlers
// from its own file with a static registration object, so a new command is a new file:
//
//   namespace {
//   uint8_t getInfo(emu::DcmdExchange &x) { ...; return 0; }
//   const emu::DcmdRegistration reg(VX_DCMD_CTRL_GET_INFO, getInfo);  // wire/vki/opcodes.def
//   }
//
// Levels: a device-control code (IOCTL_SCSI_MINIPORT, IOCTL_SCSI_GET_INQUIRY_DATA, ...); within
// the miniport code a VKI frame command; within frame command 5 a DCMD opcode or a driver
// command code (0xF0xxxxxx). Registering one key twice is a programming error and stops the
// program at start-up with a message naming the key.
#pragma once

#include <cstdint>

#include "emu/bytes.h"
#include "emu/json_access.h"
#include "emu/state.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"

namespace emu {

struct Fault;
struct HostDisk;

// One device-control exchange on an open port.
struct IoctlExchange {
  Json &machine;
  Json &port;
  uint32_t portNumber;
  uint32_t controlCode;
  // The system buffer of the exchange: the caller's input copied in, the rest zero. What the
  // handler leaves in its first bytesReturned bytes goes back to the caller's output buffer.
  Bytes buffer;
  uint32_t inSize;
  uint32_t outSize;
  uint32_t bytesReturned = 0;
  // Where the caller's buffer lives, only to turn scatter-gather addresses into offsets;
  // addresses are never dereferenced.
  uint64_t callerAddress;
  bool changed = false; // set when the exchange changed the machine
  // A "reply" fault: the driver answers with it instead of asking the handlers.
  const Fault *madeUpReply = nullptr;
  // The host disk the exchange was sent to (emu/host/host_disks.h), or null for a port; port
  // and portNumber are then the disk's port (an empty object when the machine lists none).
  const HostDisk *disk = nullptr;
  // The machine and port are a scratch copy (the load check's): what the exchange changes is
  // the copy's alone, so the machine's models stay held.
  bool scratch = false;
};

// Answers 0 or a system error code (the device call then fails with it).
using IoctlHandler = uint32_t (*)(IoctlExchange &);

// One VKI frame of a miniport request; the data areas are located by the frame command's
// layout and bounded by the request's own length.
struct FrameExchange {
  IoctlExchange &io;
  uint8_t frameCmd;
  Bytes frame;    // the 160-byte frame area; the VKI frame is its first 64 bytes
  Bytes data;     // DCMD, driver command, DCDB and STP data; NVMe data
  Bytes request;  // SMP request
  Bytes response; // SMP response
  Bytes replyFis; // STP reply FIS
  Bytes command;  // NVMe command block
  uint16_t flags; // the frame's flags word
  uint8_t status = 0; // written at frame offset 2
};

using FrameHandler = void (*)(FrameExchange &);

// A direct command (DCMD) or a driver command, both frame command 5.
struct DcmdExchange {
  FrameExchange &frame;
  Json &machine;
  Json &port;
  Json &controller;
  uint32_t opcode;  // DCMD opcode or driver command code
  Bytes mailbox;    // the 12 mailbox bytes
  Bytes data;       // the data area, as long as the request's data length
  bool toDevice() const { return (frame.flags & vki_wire::kFlagToDevice) != 0; }
  bool fromDevice() const { return (frame.flags & vki_wire::kFlagFromDevice) != 0; }
  void setChanged() {
    frame.io.changed = true;
    if (frame.io.scratch) {
      forgetHeldModels({&machine, &port, &controller});
    } else {
      noteMachineChanged();
    }
  }
  // Copies a reply record into the data area (cut to the data length) and answers the status
  // to return, 0.
  uint8_t reply(const void *record, size_t size);
};

// Answers the firmware (or driver) status byte.
using DcmdHandler = uint8_t (*)(DcmdExchange &);

void registerIoctl(uint32_t controlCode, IoctlHandler handler);
void registerFrame(uint8_t frameCmd, FrameHandler handler);
void registerDcmd(uint32_t opcode, DcmdHandler handler);
void registerDriverCommand(uint32_t code, DcmdHandler handler);

IoctlHandler findIoctl(uint32_t controlCode);
FrameHandler findFrame(uint8_t frameCmd);
DcmdHandler findDcmd(uint32_t opcode);
DcmdHandler findDriverCommand(uint32_t code);

struct IoctlRegistration {
  IoctlRegistration(uint32_t controlCode, IoctlHandler h) { registerIoctl(controlCode, h); }
};
struct FrameRegistration {
  FrameRegistration(uint8_t frameCmd, FrameHandler h) { registerFrame(frameCmd, h); }
};
struct DcmdRegistration {
  DcmdRegistration(uint32_t opcode, DcmdHandler h) { registerDcmd(opcode, h); }
};
struct DriverCommandRegistration {
  DriverCommandRegistration(uint32_t code, DcmdHandler h) { registerDriverCommand(code, h); }
};

} // namespace emu
