// The DCMD opcodes and driver command codes by name, and what each request of one carries:
// how many data bytes it moves, in which direction, which mailbox byte is forced to 1 and how
// the read cache treats it. All of it comes from the rows of wire/vki/opcodes.def. A wrong row
// sends the wrong byte count or loses the reply.
#pragma once

#include <cstdint>

// Opcodes: the top byte names the object group (0x01 controller, 0x02 drives, 0x03 virtual
// drives, 0x04 configuration, 0x05 battery, 0x07 SAS connectors and PHYs, 0x09 enclosures,
// 0x0A-0x0C further controller services). Driver commands are 0xF00xxxxx.
#define VX_OPCODE(name, code, table, length, rule, direction, mailbox, cache) \
  inline constexpr uint32_t name = code;
#define VX_OPCODE_UNNAMED(code, table, length, rule, direction, mailbox, cache)
#include "wire/vki/opcodes.def"
#undef VX_OPCODE
#undef VX_OPCODE_UNNAMED

// What 0x01080201 does, whatever the table's name.
inline constexpr uint32_t VX_DCMD_CTRL_TIME_SECS_GET = VX_DCMD_CTRL_BBU_MODE_SET;

// Data direction of a request, as two bits (placed in bits 3 and 4 of the flags word).
inline constexpr uint8_t kDirNone = 0;
inline constexpr uint8_t kDirToDevice = 1;
inline constexpr uint8_t kDirFromDevice = 2;
inline constexpr uint8_t kDirBoth = 3;

// Data length answered for an opcode that no table lists.
inline constexpr uint32_t kUnlistedDataLength = 65535;

struct DcmdOpcodeInfo {
  uint32_t opcode;
  uint32_t dataLength;   // answered when the caller gave 0, or always unless callerLength
  bool callerLength;     // a non-zero length from the caller replaces dataLength
  uint8_t direction;     // kDir...
  int8_t mailboxByte;    // byte forced to 1, or -1
};

// Row of the main table (DcmdVkiDpParams), the private table (DcmdVkiDpPrvParams) or the
// driver-command table (DriverVkiDPParams); null for an opcode the table does not list.
const DcmdOpcodeInfo *findDcmdOpcode(uint32_t opcode);
const DcmdOpcodeInfo *findDcmdPrvOpcode(uint32_t opcode);
const DcmdOpcodeInfo *findDriverCommand(uint32_t code);

// The mailbox byte the private class's own rule forces to 1 for the opcode, or -1.
int privateMailboxByte(uint32_t opcode);

// The rows of each table, in opcode order (for checks of the tables themselves).
struct DcmdOpcodeTable {
  const DcmdOpcodeInfo *rows;
  unsigned count;
};
DcmdOpcodeTable dcmdOpcodeTable();
DcmdOpcodeTable dcmdPrvOpcodeTable();
DcmdOpcodeTable driverCommandTable();

// How the read cache treats a request (ReadCache::Kind, access/read_cache.h).
enum class OpcodeCacheClass : uint8_t { Held, Fresh, Change };

// The class of a DCMD opcode (driverCommand false) or a driver command code; Change for a code
// without a row of that kind.
OpcodeCacheClass opcodeCacheClass(uint32_t code, bool driverCommand);

// The name of a DCMD opcode or driver command code, or null for one without a name.
const char *opcodeName(uint32_t code);
