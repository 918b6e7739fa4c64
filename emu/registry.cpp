#include "emu/registry.h"

#include "emu/handler_table.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

HandlerTable<uint32_t, IoctlHandler> &ioctls() {
  static HandlerTable<uint32_t, IoctlHandler> t("device-control code");
  return t;
}
HandlerTable<uint32_t, FrameHandler> &frames() {
  static HandlerTable<uint32_t, FrameHandler> t("frame command");
  return t;
}
HandlerTable<uint32_t, DcmdHandler> &dcmds() {
  static HandlerTable<uint32_t, DcmdHandler> t("DCMD opcode", opcodeName);
  return t;
}
HandlerTable<uint32_t, DcmdHandler> &driverCommands() {
  static HandlerTable<uint32_t, DcmdHandler> t("driver command", opcodeName);
  return t;
}

} // namespace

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
