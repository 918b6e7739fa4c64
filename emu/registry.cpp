#include "emu/registry.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "wire/vki/opcodes.h"

namespace emu {

namespace {

template <class Key, class Handler> class Table {
 public:
  explicit Table(const char *what, const char *(*nameOf)(uint32_t) = nullptr)
      : what_(what), nameOf_(nameOf) {}
  void add(Key key, Handler handler) {
    if (!map_.emplace(key, handler).second) {
      const char *name = nameOf_ != nullptr ? nameOf_(key) : nullptr;
      std::fprintf(stderr, "emulator: %s 0x%llX%s%s registered twice\n", what_,
                   static_cast<unsigned long long>(key), name != nullptr ? " " : "",
                   name != nullptr ? name : "");
      std::abort();
    }
  }
  Handler find(Key key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
  }

 private:
  const char *what_;
  const char *(*nameOf_)(uint32_t);
  std::unordered_map<Key, Handler> map_;
};

Table<uint32_t, IoctlHandler> &ioctls() {
  static Table<uint32_t, IoctlHandler> t("device-control code");
  return t;
}
Table<uint32_t, FrameHandler> &frames() {
  static Table<uint32_t, FrameHandler> t("frame command");
  return t;
}
Table<uint32_t, DcmdHandler> &dcmds() {
  static Table<uint32_t, DcmdHandler> t("DCMD opcode", opcodeName);
  return t;
}
Table<uint32_t, DcmdHandler> &driverCommands() {
  static Table<uint32_t, DcmdHandler> t("driver command", opcodeName);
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
