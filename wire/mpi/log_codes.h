// The firmware log's codes: the u32 at the start of a log page 0 entry's log data, the family's
// event each one reports, and the layout of the entry's log data (where it holds what the event
// names, L+n below being byte n of the log data; a device address is {u16 firmware device
// handle, u8 enclosure index, u8 slot}). The emulated firmware writes its log by these rows and
// the library reads it by them; the last column says what the library does to its drive cache
// for an entry: rebuilt once per entry before or after the entry's text, or always after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "wire/mpi/event_messages.h"
#include "wire/vki/vx_evt.h"

namespace mpi_wire {

// The layouts of the log data; kLogArgLayouts below says where each holds what.
enum class LogArgs : uint8_t {
  None,          // the event's text alone
  PciIds,        // the PCI ids
  ImageName,     // the name of the image flashed
  DriveAt8,      // a drive
  VolumeAt8,     // a volume
  VolumeAt16,    // a volume, further on
  BgiMedium,     // a volume's LBA and its drive, by enclosure index and slot
  CcMedium,      // an LBA, its drive and its volume
  Properties,    // a volume, its previous and new cache policy
  VolumeState,   // a volume, its previous and new state
  DriveState,    // a drive, its previous and new state
  Spare,         // a global spare
  Reassigned,    // a drive, the LBA reassigned and where to
  Sense,         // a drive, a CDB's first byte and the sense key, ASC and ASCQ it met
  BadBlocksFull, // a drive and the LBA its bad block table has no room for
  RebuildMedium, // a drive and an LBA
  Path,          // one path of a drive
  CcLba,         // a volume and an LBA
};

// --- Where each layout holds what its event names --------------------------------------------
//
// A row per layout: its pieces, in the order the library reads them, each where the log data
// holds it (L+n) and where the family's event record (VX_EVT_DETAIL: the argument area from
// byte 32) takes it; and which pieces the event's description is made of.

enum class LogPiece : uint8_t {
  End,           // no more pieces
  Word,          // a u16, as it stands
  Byte,          // a byte, as it stands
  LowNibble,     // the low four bits of a byte
  Lba,           // a u64
  Name,          // 20 characters
  Fixed,         // not of the log: the row's value, of the row's width
  Block,         // not of the log: the argument block from the record byte, for the text
  Volume,        // a volume's device handle, as its target id (u16)
  Drive,         // a device address, as the drive's reference (u32)
  DriveAsLogged, // a device address, its handle taken for the device id
  DriveOfTarget, // a device address: the device id of its handle's target, a known enclosure
  DriveInSlot,   // an enclosure index and slot: the device id of the drive there
  PathDrive,     // a drive's handle on either path: that drive's reference (u32)
  PathNumber,    // a drive's handle: the path it names (u32)
  PathAddress,   // a drive's handle: the SAS address of the path it names (u64)
  VolumeState,   // a u32 volume state, as the family's state (u32)
  DriveState,    // a u32 physical disk state, as the family's state (u32)
  MissingState,  // a u32 physical disk state: "missing" (no family state) gives no record
};

// The bytes a piece takes of the log data.
constexpr uint8_t logPieceBytes(LogPiece p) {
  switch (p) {
  case LogPiece::Byte: case LogPiece::LowNibble: return 1;
  case LogPiece::Word: case LogPiece::Volume: case LogPiece::DriveInSlot: return 2;
  case LogPiece::Lba: return 8;
  case LogPiece::Name: return 20;
  case LogPiece::End: case LogPiece::Fixed: case LogPiece::Block: return 0;
  default: return 4;
  }
}

struct LogPieceAt {
  LogPiece piece = LogPiece::End;
  uint8_t logAt = 0;    // L+n
  uint8_t recordAt = 0; // the record's byte
  uint8_t width = 0;    // Fixed: its bytes
  uint32_t value = 0;   // Fixed: its value
};
constexpr LogPieceAt logPiece(LogPiece p, uint8_t logAt, uint8_t recordAt) { return {p, logAt, recordAt, 0, 0}; }
constexpr LogPieceAt fixedPiece(uint8_t width, uint32_t value, uint8_t recordAt) {
  return {LogPiece::Fixed, 0, recordAt, width, value};
}
constexpr LogPieceAt blockPiece(uint8_t recordAt) { return {LogPiece::Block, 0, recordAt, 0, 0}; }

// The bytes a piece gives the record.
constexpr uint8_t recordPieceBytes(const LogPieceAt &p) {
  switch (p.piece) {
  case LogPiece::Fixed: return p.width;
  case LogPiece::Byte: case LogPiece::LowNibble: return 1;
  case LogPiece::Word: case LogPiece::Volume: return 2;
  case LogPiece::Lba: case LogPiece::PathAddress: return 8;
  case LogPiece::Name: return 20;
  case LogPiece::End: case LogPiece::Block: case LogPiece::MissingState: return 0;
  default: return 4;
  }
}

// How the description is made: by the event's argument form from the pieces named (in that
// order), by the event's format alone, or by the format applied to the pieces' numbers or to
// the text of the one named.
enum class LogText : uint8_t { Form, Format, Numbers, Name };

inline constexpr size_t kLogMostPieces = 9;
inline constexpr size_t kLogMostTextArgs = 4;

struct LogArgLayout {
  LogArgs args;
  LogPieceAt pieces[kLogMostPieces];
  LogText text;
  uint8_t argc; // the pieces the text is made of, by index
  uint8_t argv[kLogMostTextArgs];
};

inline constexpr LogArgLayout kLogArgLayouts[] = {
    {LogArgs::None, {}, LogText::Format, 0, {}},
    {LogArgs::PciIds,
     {logPiece(LogPiece::Word, 8, 32), logPiece(LogPiece::Word, 10, 34), logPiece(LogPiece::Word, 12, 36),
      logPiece(LogPiece::Word, 14, 38)},
     LogText::Numbers, 4, {1, 0, 3, 2}},
    {LogArgs::ImageName, {logPiece(LogPiece::Name, 8, 32)}, LogText::Name, 1, {0}},
    {LogArgs::DriveAt8, {logPiece(LogPiece::Drive, 8, 32)}, LogText::Form, 1, {0}},
    {LogArgs::VolumeAt8, {logPiece(LogPiece::Volume, 8, 32)}, LogText::Form, 1, {0}},
    {LogArgs::VolumeAt16, {logPiece(LogPiece::Volume, 16, 32)}, LogText::Form, 1, {0}},
    // The drive's LBA at 40 is not logged: it reads 0.
    {LogArgs::BgiMedium,
     {logPiece(LogPiece::Volume, 24, 48), logPiece(LogPiece::Lba, 8, 32), logPiece(LogPiece::DriveInSlot, 26, 52),
      fixedPiece(8, 0, 40)},
     LogText::Form, 4, {0, 2, 1, 3}},
    {LogArgs::CcMedium,
     {logPiece(LogPiece::Volume, 20, 44), logPiece(LogPiece::Lba, 8, 32), logPiece(LogPiece::DriveAsLogged, 16, 40)},
     LogText::Form, 3, {0, 2, 1}},
    // Byte 22 (the cache policy) of the previous and of the new properties.
    {LogArgs::Properties,
     {logPiece(LogPiece::Volume, 8, 32), logPiece(LogPiece::Byte, 12, 58), logPiece(LogPiece::Byte, 13, 90),
      blockPiece(36), blockPiece(68)},
     LogText::Form, 3, {0, 3, 4}},
    {LogArgs::VolumeState,
     {logPiece(LogPiece::Volume, 8, 32), logPiece(LogPiece::VolumeState, 12, 36),
      logPiece(LogPiece::VolumeState, 16, 40)},
     LogText::Form, 3, {0, 1, 2}},
    {LogArgs::DriveState,
     {logPiece(LogPiece::MissingState, 16, 0), logPiece(LogPiece::Drive, 8, 32),
      logPiece(LogPiece::DriveState, 12, 36), logPiece(LogPiece::DriveState, 16, 40)},
     LogText::Form, 3, {1, 2, 3}},
    // The spare-type byte at 40 names a global spare (its dedicated bit clear).
    {LogArgs::Spare, {logPiece(LogPiece::Drive, 8, 32), fixedPiece(1, 0, 40)}, LogText::Form, 1, {0}},
    {LogArgs::Reassigned,
     {logPiece(LogPiece::Drive, 24, 48), logPiece(LogPiece::Lba, 8, 32), logPiece(LogPiece::Lba, 16, 40)},
     LogText::Form, 3, {0, 1, 2}},
    // A 16-byte CDB at 40 and 64 bytes of fixed-format sense data at 56: its byte 2 the sense
    // key, 12 and 13 the ASC and ASCQ.
    {LogArgs::Sense,
     {logPiece(LogPiece::Drive, 8, 32), fixedPiece(1, 16, 36), fixedPiece(1, 64, 37),
      logPiece(LogPiece::Byte, 12, 40), fixedPiece(1, 0x70, 56), logPiece(LogPiece::LowNibble, 13, 58),
      logPiece(LogPiece::Byte, 14, 68), logPiece(LogPiece::Byte, 15, 69), blockPiece(32)},
     LogText::Form, 2, {0, 8}},
    {LogArgs::BadBlocksFull, {logPiece(LogPiece::Drive, 24, 40), logPiece(LogPiece::Lba, 8, 32)}, LogText::Form, 2,
     {0, 1}},
    {LogArgs::RebuildMedium, {logPiece(LogPiece::DriveOfTarget, 16, 40), logPiece(LogPiece::Lba, 8, 32)},
     LogText::Form, 2, {0, 1}},
    {LogArgs::Path,
     {logPiece(LogPiece::PathDrive, 8, 32), logPiece(LogPiece::PathNumber, 8, 36),
      logPiece(LogPiece::PathAddress, 8, 40)},
     LogText::Form, 3, {0, 1, 2}},
    // No drive at 40.
    {LogArgs::CcLba,
     {logPiece(LogPiece::Volume, 16, 44), fixedPiece(4, 0xFFFFFFFF, 40), logPiece(LogPiece::Lba, 8, 32)},
     LogText::Form, 3, {0, 1, 2}},
};

// Each layout once, in the order of its enumerator; its pieces within the log data and the
// record's argument area; its text made of pieces it has.
constexpr bool logArgLayoutsHold() {
  constexpr size_t kLogData = sizeof(MPI_LOG_PAGE0_ENTRY::logData);
  for (size_t i = 0; i < std::size(kLogArgLayouts); ++i) {
    const LogArgLayout &l = kLogArgLayouts[i];
    if (static_cast<size_t>(l.args) != i || l.argc > kLogMostTextArgs) return false;
    size_t count = 0;
    while (count < kLogMostPieces && l.pieces[count].piece != LogPiece::End) ++count;
    for (size_t k = 0; k < count; ++k) {
      const LogPieceAt &p = l.pieces[k];
      const size_t bytes = recordPieceBytes(p);
      if (p.logAt + logPieceBytes(p.piece) > kLogData) return false;
      if ((bytes != 0 || p.piece == LogPiece::Block) &&
          (p.recordAt < offsetof(VX_EVT_DETAIL, args) || p.recordAt + bytes > offsetof(VX_EVT_DETAIL, description))) {
        return false;
      }
    }
    for (size_t k = 0; k < l.argc; ++k) {
      if (l.argv[k] >= count) return false;
    }
  }
  return std::size(kLogArgLayouts) == static_cast<size_t>(LogArgs::CcLba) + 1;
}
static_assert(logArgLayoutsHold(), "each argument layout once, in order, within the log data and the record");

constexpr const LogArgLayout &logArgLayout(LogArgs args) { return kLogArgLayouts[static_cast<size_t>(args)]; }

enum class LogCache : uint8_t { None, Before, After, Always };

struct LogCodeRow {
  uint32_t logCode;
  uint32_t event;
  LogArgs args;
  LogCache cache;
  bool itCopy; // the IT copy maps it too (the IR3 copy maps every row)
};

inline constexpr LogCodeRow kLogCodes[] = {
    {1, 0, LogArgs::PciIds, LogCache::None, true},
    {2, 20, LogArgs::None, LogCache::None, true},
    {3, 21, LogArgs::ImageName, LogCache::None, true},
    {4, 22, LogArgs::None, LogCache::None, true},
    {5, 47, LogArgs::BgiMedium, LogCache::None, false},
    {7, 50, LogArgs::CcMedium, LogCache::None, false},
    {8, 68, LogArgs::VolumeAt8, LogCache::None, false},
    {9, 70, LogArgs::VolumeAt8, LogCache::None, false},
    {10, 72, LogArgs::VolumeAt8, LogCache::None, false},
    {11, 73, LogArgs::Properties, LogCache::None, false},
    {12, 81, LogArgs::VolumeState, LogCache::None, false},
    {13, 92, LogArgs::DriveAt8, LogCache::None, false},
    {14, 96, LogArgs::DriveAt8, LogCache::None, false},
    {15, 100, LogArgs::DriveAt8, LogCache::None, false},
    {17, 102, LogArgs::DriveAt8, LogCache::None, false},
    {19, 105, LogArgs::DriveAt8, LogCache::None, false},
    {21, 114, LogArgs::DriveState, LogCache::Before, false},
    {22, 135, LogArgs::Spare, LogCache::Always, false},
    {23, 136, LogArgs::Spare, LogCache::Always, false},
    {24, 137, LogArgs::DriveAt8, LogCache::None, false},
    {25, 138, LogArgs::VolumeAt8, LogCache::Before, false},
    {26, 139, LogArgs::VolumeAt8, LogCache::After, false},
    {27, 189, LogArgs::DriveAt8, LogCache::None, true},
    {28, 196, LogArgs::DriveAt8, LogCache::None, false},
    {30, 222, LogArgs::None, LogCache::None, true},
    {31, 226, LogArgs::Reassigned, LogCache::None, false},
    {32, 193, LogArgs::DriveAt8, LogCache::None, false},
    {33, 245, LogArgs::DriveAt8, LogCache::None, false},
    {34, 113, LogArgs::Sense, LogCache::None, false},
    {35, 197, LogArgs::BadBlocksFull, LogCache::None, false},
    {36, 91, LogArgs::DriveAt8, LogCache::After, false},
    {37, 112, LogArgs::DriveAt8, LogCache::After, false},
    {39, 109, LogArgs::RebuildMedium, LogCache::None, false},
    {41, 219, LogArgs::None, LogCache::Always, false},
    {42, 220, LogArgs::None, LogCache::Always, false},
    {43, 289, LogArgs::Path, LogCache::Always, false},
    {44, 288, LogArgs::Path, LogCache::Always, false},
    {47, 53, LogArgs::VolumeAt16, LogCache::None, false},
    {48, 48, LogArgs::VolumeAt8, LogCache::None, false},
    {49, 66, LogArgs::VolumeAt16, LogCache::None, false},
    {50, 58, LogArgs::VolumeAt8, LogCache::None, false},
    {51, 60, LogArgs::CcLba, LogCache::None, false},
    {52, 66, LogArgs::VolumeAt16, LogCache::None, false},
    {53, 58, LogArgs::VolumeAt8, LogCache::None, false},
    {54, 60, LogArgs::CcLba, LogCache::None, false},
    {55, 56, LogArgs::VolumeAt16, LogCache::None, false},
    {57, 61, LogArgs::VolumeAt16, LogCache::None, false},
    {59, 236, LogArgs::DriveAt8, LogCache::None, false},
    {61, 80, LogArgs::VolumeAt8, LogCache::None, false},
    {62, 74, LogArgs::VolumeAt8, LogCache::None, false},
    {93, 299, LogArgs::DriveAt8, LogCache::None, true},
    {94, 300, LogArgs::DriveAt8, LogCache::None, true},
};

constexpr bool logCodesInOrder() {
  for (size_t i = 1; i < sizeof kLogCodes / sizeof kLogCodes[0]; ++i) {
    if (kLogCodes[i - 1].logCode >= kLogCodes[i].logCode) return false;
  }
  return true;
}
static_assert(logCodesInOrder(), "the log codes stand in code order, each once");
static_assert(sizeof kLogCodes / sizeof kLogCodes[0] == 52, "the IR3 firmware's 52 log codes");

// The row of a log code, or null.
constexpr const LogCodeRow *logCodeRow(uint32_t logCode) {
  for (const LogCodeRow &r : kLogCodes) {
    if (r.logCode == logCode) return &r;
  }
  return nullptr;
}

// The first log code that reports an event (the firmware's own choice where several do), 0 none.
constexpr uint32_t logCodeOfEvent(uint32_t event) {
  for (const LogCodeRow &r : kLogCodes) {
    if (r.event == event) return r.logCode;
  }
  return 0;
}

} // namespace mpi_wire
