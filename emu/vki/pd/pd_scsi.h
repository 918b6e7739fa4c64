// SCSI commands to the drives and enclosure devices of an emulated RAID controller (DCDB frame
// command 4: target = the low byte of the device id, the CDB at frame offset 32). The frame
// handler finds the addressed device and hands the command to the handler registered for its
// operation code and, for commands that carry one, its page:
//
//   uint8_t unitSerialPage(emu::ScsiExchange &s) { ...; return s.reply(page, length); }
//   const emu::ScsiCdbRegistration reg(scsi::kInquiry, scsi::kVpdUnitSerial, unitSerialPage);
//   const emu::ScsiCdbRegistration all(scsi::kRead10, emu::kAnyScsiPage, read10);
//
// The page of a CDB: INQUIRY with the EVPD bit: byte 2; LOG SENSE, MODE SENSE(6): byte 2 bits
// 0-5; RECEIVE DIAGNOSTIC RESULTS with PCV: byte 2; any other command has none. A handler for
// the page is asked first, then the handler for the whole operation code. A command no handler
// takes ends with CHECK CONDITION, ILLEGAL REQUEST / INVALID COMMAND OPERATION CODE.
#pragma once

#include <cstdint>
#include <vector>

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/fw_status.h"

namespace emu {

struct ScsiExchange {
  FrameExchange &frame;
  Json &controller;
  const ConfigModel &model;
  const CfgDrive *drive;         // the addressed drive, or null for an enclosure device
  const CfgEnclosure *enclosure; // the addressed enclosure device, or null for a drive
  Bytes cdb;                     // the CDB, as long as the frame states (at most 16)
  Bytes data;                    // the data area, as long as the request's data length
  uint8_t senseKey = 0, asc = 0, ascq = 0;

  // Copies the reply into the data area, cut to the data length and to the CDB's allocation
  // length (given by the handler); answers status 0.
  uint8_t reply(const void *bytes, size_t size, size_t allocation = SIZE_MAX);
  // Ends the command with CHECK CONDITION (the SCSI status byte of the frame); the sense key,
  // code and qualifier are kept for the handlers' callers. Answers kFwDeviceError.
  uint8_t checkCondition(uint8_t key, uint8_t asc, uint8_t ascq);
  uint8_t invalidField() {
    return checkCondition(scsi::kSenseIllegalRequest, scsi::kAscInvalidField, 0);
  }
};

using ScsiCdbHandler = uint8_t (*)(ScsiExchange &);

inline constexpr uint16_t kAnyScsiPage = 0xFFFF;

void registerScsiCdb(uint8_t opcode, uint16_t page, ScsiCdbHandler handler);

struct ScsiCdbRegistration {
  ScsiCdbRegistration(uint8_t opcode, uint16_t page, ScsiCdbHandler h) {
    registerScsiCdb(opcode, page, h);
  }
};

// The drive a pass-through frame addresses: frames carry only the low byte of the device id,
// and the first drive with that low byte answers. Null when there is none.
const CfgDrive *driveByTarget(const ConfigModel &m, uint8_t target);

// The "sectors" patches of a drive or virtual drive object, each inside its block of
// `blockSize` bytes; StateError for one that is damaged.
struct SectorPatch {
  uint64_t lba = 0;
  uint64_t offset = 0;
  std::vector<uint8_t> bytes;
};
std::vector<SectorPatch> sectorPatches(const Json &owner, size_t blockSize);

// READ(10) (the CDB of the exchange) of an owner's blocks: the "sectors" patches of the
// drive or virtual drive object over zero blocks, of `blockCount` blocks of `blockSize` bytes.
// A read past the end ends with ILLEGAL REQUEST / LBA OUT OF RANGE.
uint8_t readPatchedBlocks(ScsiExchange &s, const Json &owner, uint64_t blockCount, size_t blockSize);

// Big-endian writes of the SCSI, ATA and NVMe data, bounded by the view.
void putBigEndian(Bytes at, size_t offset, uint64_t value, size_t width);

} // namespace emu
