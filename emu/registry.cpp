/*
 * Maps numeric keys to handler functions in four separate tables, so one number may stand in
 * several of them without a clash. Registration objects elsewhere fill the tables through the
 * register functions, and the find functions look a handler up by the same key.
 */
#include "emu/registry.h"

#include "emu/handler_table.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

// The tables are never destroyed: the process's end frees them.
using IoctlTable = HandlerTable<uint32_t, IoctlHandler>;
using FrameTable = HandlerTable<uint32_t, FrameHandler>;
using DcmdTable = HandlerTable<uint32_t, DcmdHandler>;

// Made on first call, because a registration object in another file may be constructed before this
// file's own statics.
IoctlTable &ioctls() {
  static IoctlTable &t = *new IoctlTable("device-control code");
  return t;
}
FrameTable &frames() {
  static FrameTable &t = *new FrameTable("frame command");
  return t;
}
DcmdTable &dcmds() {
  static DcmdTable &t = *new DcmdTable("DCMD opcode", opcodeName);
  return t;
}
DcmdTable &driverCommands() {
  static DcmdTable &t = *new DcmdTable("driver command", opcodeName);
  return t;
}

} // namespace

// Answers 0 whatever the size, so a handler can return this call's result directly.
uint8_t DcmdExchange::reply(const void *record, size_t size) {
  data.putBytes(0, record, size);
  return 0;
}

void registerIoctl(uint32_t code, IoctlHandler h) { ioctls().add(code, h); }
void registerFrame(uint8_t cmd, FrameHandler h) { frames().add(cmd, h); }
void registerDcmd(uint32_t opcode, DcmdHandler h) { dcmds().add(opcode, h); }
void registerDriverCommand(uint32_t code, DcmdHandler h) { driverCommands().add(code, h); }

IoctlHandler findIoctl(uint32_t code) { return ioctls().find(code); }
FrameHandler findFrame(uint8_t cmd) { return frames().find(cmd); }
DcmdHandler findDcmd(uint32_t opcode) { return dcmds().find(opcode); }
DcmdHandler findDriverCommand(uint32_t code) { return driverCommands().find(code); }

} // namespace emu
