// The SCSI commands the system sends to drives, enclosures and virtual drives (through the
// controller's pass-through frames or to the operating system's disks), the sense codes the
// devices answer, and the ATA commands carried in ATA PASS-THROUGH. The builders make the CDBs
// byte for byte as the system sends them; the emulated devices register their answers by the
// same operation codes and pages. Multi-byte CDB fields are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scsi {

// Operation codes (CDB byte 0).
inline constexpr uint8_t kTestUnitReady = 0x00;
inline constexpr uint8_t kRequestSense = 0x03;
inline constexpr uint8_t kInquiry = 0x12;
inline constexpr uint8_t kModeSense6 = 0x1A;
inline constexpr uint8_t kReceiveDiagnostic = 0x1C;
inline constexpr uint8_t kSendDiagnostic = 0x1D;
inline constexpr uint8_t kReadCapacity10 = 0x25;
inline constexpr uint8_t kRead10 = 0x28;
inline constexpr uint8_t kReadDefectData10 = 0x37;
inline constexpr uint8_t kWriteBuffer = 0x3B;
inline constexpr uint8_t kLogSelect = 0x4C;
inline constexpr uint8_t kLogSense = 0x4D;
inline constexpr uint8_t kModeSense10 = 0x5A;
inline constexpr uint8_t kAtaPassThrough16 = 0x85;
inline constexpr uint8_t kRead16 = 0x88;
inline constexpr uint8_t kServiceActionIn16 = 0x9E; // READ CAPACITY(16) is one of its actions
inline constexpr uint8_t kReportLuns = 0xA0;
inline constexpr uint8_t kAtaPassThrough12 = 0xA1;

// INQUIRY vital product data pages.
inline constexpr uint8_t kVpdSupportedPages = 0x00;
inline constexpr uint8_t kVpdUnitSerial = 0x80;
inline constexpr uint8_t kVpdDeviceIdentification = 0x83;
inline constexpr uint8_t kVpdAtaInformation = 0x89;
inline constexpr uint8_t kVpdBlockDeviceCharacteristics = 0xB1;

// LOG SENSE pages, and the page-control bits of CDB byte 2 (01: cumulative values).
inline constexpr uint8_t kLogSupportedPages = 0x00;
inline constexpr uint8_t kLogTemperature = 0x0D;
inline constexpr uint8_t kLogSelfTestResults = 0x10;
inline constexpr uint8_t kLogProtocolPort = 0x18;
inline constexpr uint8_t kLogInformationalExceptions = 0x2F;
inline constexpr uint8_t kLogBridgeVersion = 0x35; // vendor page of SAS-SATA bridges
inline constexpr uint8_t kLogCumulative = 0x40;

// MODE SENSE pages.
inline constexpr uint8_t kModeCaching = 0x08;
// Protocol-specific port page; its subpage 1 holds the SAS PHY descriptors.
inline constexpr uint8_t kModeProtocolSpecificPort = 0x19;
inline constexpr uint8_t kModeSasPhyControlSubpage = 0x01;

// WRITE BUFFER modes: microcode download and save at once, in pieces at offsets and saved,
// in pieces and deferred, and the activation of deferred microcode.
inline constexpr uint8_t kWriteBufferDownloadSave = 0x05;
inline constexpr uint8_t kWriteBufferOffsetsSave = 0x07;
inline constexpr uint8_t kWriteBufferOffsetsDefer = 0x0E;
inline constexpr uint8_t kWriteBufferActivate = 0x0F;

// SEND DIAGNOSTIC self-test codes (CDB byte 1, bits 5-7).
inline constexpr uint8_t kSelfTestBackgroundShort = 1;

// Status bytes of a SCSI command.
inline constexpr uint8_t kStatusGood = 0x00;
inline constexpr uint8_t kStatusCheckCondition = 0x02;
// The status bytes by name, as the pass-through traces print them.
struct StatusName {
  uint8_t code;
  const char *name;
};
inline constexpr StatusName kStatusNames[] = {
    {0x00, "Success"},           {0x02, "Check condition"},      {0x04, "Condition met"},
    {0x08, "Busy"},              {0x10, "Intermediate"},         {0x14, "Intermediate condition met"},
    {0x18, "Reservation conflict"}, {0x22, "Command terminated"}, {0x28, "Task set full"},
    {0x30, "ACA active"},
};

// Sense keys, additional sense codes and qualifiers.
inline constexpr uint8_t kSenseNotReady = 0x02;
inline constexpr uint8_t kSenseMediumError = 0x03;
inline constexpr uint8_t kSenseIllegalRequest = 0x05;
inline constexpr uint8_t kSenseUnitAttention = 0x06;
inline constexpr uint8_t kAscNotReady = 0x04;
inline constexpr uint8_t kAscqSelfTestInProgress = 0x09; // with kAscNotReady
inline constexpr uint8_t kAscDefectListError = 0x19;
inline constexpr uint8_t kAscInvalidOpcode = 0x20;
inline constexpr uint8_t kAscLbaOutOfRange = 0x21;
inline constexpr uint8_t kAscInvalidField = 0x24;
inline constexpr uint8_t kAscCommandSequenceError = 0x2C;
inline constexpr uint8_t kAscNoAdditionalSense = 0x00;
inline constexpr uint8_t kAscqBecomingReady = 0x01;      // with kAscNotReady
inline constexpr uint8_t kAscPowerOnReset = 0x29;
inline constexpr uint8_t kAscParametersChanged = 0x2A;
inline constexpr uint8_t kAscqPriorityChanged = 0x10;    // with kAscParametersChanged

// Sense data forms (response code, byte 0 without the valid bit): fixed and descriptor, each
// current or deferred; where the key, ASC and ASCQ stand in each.
inline constexpr uint8_t kSenseResponseCodeMask = 0x7F;
inline constexpr uint8_t kSenseFixedCurrent = 0x70;
inline constexpr uint8_t kSenseFixedDeferred = 0x71;
inline constexpr uint8_t kSenseDescriptorCurrent = 0x72;
inline constexpr uint8_t kSenseDescriptorDeferred = 0x73;
inline constexpr uint8_t kSenseKeyMask = 0x0F;
inline constexpr unsigned kSenseFixedKeyOffset = 2;
inline constexpr unsigned kSenseFixedAscOffset = 12;
inline constexpr unsigned kSenseFixedAscqOffset = 13;
inline constexpr unsigned kSenseDescriptorKeyOffset = 1;
inline constexpr unsigned kSenseDescriptorAscOffset = 2;
inline constexpr unsigned kSenseDescriptorAscqOffset = 3;

// A CDB and its length; the bytes past the length are zero.
struct Cdb {
  uint8_t bytes[16];
  uint8_t length;
};

// Standard INQUIRY data.
constexpr Cdb inquiry(uint8_t allocation) { return {{kInquiry, 0, 0, 0, allocation}, 6}; }

// A vital product data page (the EVPD bit set).
constexpr Cdb inquiryVpd(uint8_t page, uint8_t allocation) {
  return {{kInquiry, 0x01, page, 0, allocation}, 6};
}

// INQUIRY with a 16-bit allocation length (bytes 3-4): the standard data, or a VPD page.
constexpr Cdb inquiryLong(bool vpd, uint8_t page, uint16_t allocation) {
  return {{kInquiry, static_cast<uint8_t>(vpd ? 0x01 : 0), page,
           static_cast<uint8_t>(allocation >> 8), static_cast<uint8_t>(allocation)},
          6};
}

// Page 0 as the standard data, any other page as a VPD page.
constexpr Cdb inquiryPage(uint8_t page, uint8_t allocation) {
  return page != 0 ? inquiryVpd(page, allocation) : inquiry(allocation);
}

constexpr Cdb requestSense(uint8_t allocation) {
  return {{kRequestSense, 0, 0, 0, allocation}, 6};
}

// MODE SENSE(6) of one page, without block descriptors when asked (the DBD bit).
constexpr Cdb modeSense6(uint8_t page, uint8_t allocation, bool noBlockDescriptors) {
  return {{kModeSense6, static_cast<uint8_t>(noBlockDescriptors ? 0x08 : 0), page, 0, allocation},
          6};
}

// MODE SENSE(6) of a subpage.
constexpr Cdb modeSense6Subpage(uint8_t page, uint8_t subpage, uint8_t allocation,
                                bool noBlockDescriptors) {
  return {{kModeSense6, static_cast<uint8_t>(noBlockDescriptors ? 0x08 : 0), page, subpage,
           allocation},
          6};
}

// LOG SENSE of a page; pageByte is CDB byte 2, the page-control bits included.
constexpr Cdb logSense(uint8_t pageByte, uint16_t allocation) {
  return {{kLogSense, 0, pageByte, 0, 0, 0, 0, static_cast<uint8_t>(allocation >> 8),
           static_cast<uint8_t>(allocation)},
          10};
}

// READ CAPACITY(10): the last block address and the block size, 8 bytes.
constexpr Cdb readCapacity10() { return {{kReadCapacity10}, 10}; }

// READ CAPACITY(16), the service action of SERVICE ACTION IN(16): the 64-bit last block
// address, the block size and the blocks-per-physical-block exponent.
inline constexpr uint8_t kReadCapacity16Action = 0x10;
constexpr Cdb readCapacity16(uint32_t allocation) {
  return {{kServiceActionIn16, kReadCapacity16Action, 0, 0, 0, 0, 0, 0, 0, 0,
           static_cast<uint8_t>(allocation >> 24), static_cast<uint8_t>(allocation >> 16),
           static_cast<uint8_t>(allocation >> 8), static_cast<uint8_t>(allocation)},
          16};
}

constexpr Cdb read10(uint32_t lba, uint16_t blocks) {
  return {{kRead10, 0, static_cast<uint8_t>(lba >> 24), static_cast<uint8_t>(lba >> 16),
           static_cast<uint8_t>(lba >> 8), static_cast<uint8_t>(lba), 0,
           static_cast<uint8_t>(blocks >> 8), static_cast<uint8_t>(blocks)},
          10};
}

// RECEIVE DIAGNOSTIC RESULTS of a page (the PCV bit set for any page but 0).
constexpr Cdb receiveDiagnostic(uint8_t page, uint16_t allocation) {
  return {{kReceiveDiagnostic, static_cast<uint8_t>(page != 0 ? 1 : 0), page,
           static_cast<uint8_t>(allocation >> 8), static_cast<uint8_t>(allocation)},
          6};
}

// SEND DIAGNOSTIC of a page (the PF bit set) with its parameter list length.
constexpr Cdb sendDiagnosticPage(uint16_t length) {
  return {{kSendDiagnostic, 0x10, 0, static_cast<uint8_t>(length >> 8),
           static_cast<uint8_t>(length)},
          6};
}

// SEND DIAGNOSTIC starting a self-test (kSelfTest...), no parameter list.
constexpr Cdb sendDiagnosticSelfTest(uint8_t selfTest) {
  return {{kSendDiagnostic, static_cast<uint8_t>(selfTest << 5)}, 6};
}

// READ DEFECT DATA(10); byte2 selects the lists and their format: the primary list or the
// grown list, in the physical-sector format; the list header counts 8 bytes an entry.
inline constexpr uint8_t kDefectListPrimary = 0x15;
inline constexpr uint8_t kDefectListGrown = 0x0D;
inline constexpr uint32_t kDefectEntrySize = 8;
// READ DEFECT DATA(10); byte2 selects the lists and their format.
constexpr Cdb readDefectData10(uint8_t byte2, uint16_t allocation) {
  return {{kReadDefectData10, 0, byte2, 0, 0, 0, 0, static_cast<uint8_t>(allocation >> 8),
           static_cast<uint8_t>(allocation)},
          10};
}

// WRITE BUFFER(10) to buffer 0: the mode, a 24-bit buffer offset and a 24-bit length.
constexpr Cdb writeBuffer10(uint8_t mode, uint32_t offset, uint32_t length) {
  return {{kWriteBuffer, mode, 0, static_cast<uint8_t>(offset >> 16),
           static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset),
           static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
           static_cast<uint8_t>(length)},
          10};
}

// ATA PASS-THROUGH: the protocol (CDB byte 1) and the transfer fields (byte 2), then the
// ATA registers of the command.
inline constexpr uint8_t kAtaPioDataIn = 4 << 1;
inline constexpr uint8_t kAtaPioDataOut = 5 << 1;
inline constexpr uint8_t kAtaFromDevice = 0x08;      // T_DIR
inline constexpr uint8_t kAtaLengthInBlocks = 0x04;  // BYT_BLOK
inline constexpr uint8_t kAtaLengthInCount = 0x02;   // T_LENGTH: the sector count field
inline constexpr uint8_t kAtaLengthInTpsiu = 0x03;   // T_LENGTH: the transport's own length

struct AtaRegisters {
  uint8_t features;
  uint8_t count;
  uint8_t lbaLow;
  uint8_t lbaMid;
  uint8_t lbaHigh;
  uint8_t device;
  uint8_t command;
};

constexpr Cdb ataPassThrough12(uint8_t protocol, uint8_t transfer, const AtaRegisters &r) {
  return {{kAtaPassThrough12, protocol, transfer, r.features, r.count, r.lbaLow, r.lbaMid,
           r.lbaHigh, r.device, r.command},
          12};
}

} // namespace scsi

namespace ata {

// ATA commands, and the features of those with subcommands.
inline constexpr uint8_t kReadLogExt = 0x2F;
inline constexpr uint8_t kReadLogDmaExt = 0x47;
inline constexpr uint8_t kDownloadMicrocode = 0x92;
inline constexpr uint8_t kIdentifyPacketDevice = 0xA1;
inline constexpr uint8_t kSmart = 0xB0;
inline constexpr uint8_t kCheckPowerMode = 0xE5;
inline constexpr uint8_t kIdentifyDevice = 0xEC;

inline constexpr uint8_t kSmartReadData = 0xD0;
inline constexpr uint8_t kSmartReadThresholds = 0xD1;
inline constexpr uint8_t kSmartReadLog = 0xD5;
inline constexpr uint8_t kSmartWriteLog = 0xD6;
inline constexpr uint8_t kSmartReturnStatus = 0xDA;

inline constexpr uint8_t kMicrocodeWithOffsets = 0x03;
inline constexpr uint8_t kMicrocodeSave = 0x07;

// The device register with its two obsolete bits set, as older commands expect it.
inline constexpr uint8_t kDeviceLegacy = 0xA0;

// Register FISes: a command's (host to device, the command at byte 2) and the status a device
// answers (device to host: the status at byte 2, the error at byte 3), with their bits.
inline constexpr uint8_t kFisRegisterHostToDevice = 0x27;
inline constexpr uint8_t kFisRegisterDeviceToHost = 0x34;
inline constexpr unsigned kFisCommandAt = 2;
inline constexpr unsigned kFisStatusAt = 2;
inline constexpr unsigned kFisErrorAt = 3;
inline constexpr uint8_t kRegisterReady = 0x50; // status register: DRDY and DSC
inline constexpr uint8_t kRegisterError = 0x01; // status register: ERR
inline constexpr uint8_t kErrorAbort = 0x04;  // ABRT

} // namespace ata

// --- Commands that only read ---------------------------------------------------------------
// What the read caches may hold an answer of: a command that leaves the device as it was.

namespace ata {

// ATA commands that only read, and the SMART subcommands (features) that read.
inline constexpr uint8_t kReadingCommands[] = {kIdentifyDevice, kIdentifyPacketDevice, kReadLogExt,
                                               kReadLogDmaExt, kCheckPowerMode};
inline constexpr uint8_t kReadingSmartFeatures[] = {kSmartReadData, kSmartReadThresholds,
                                                    kSmartReadLog, kSmartReturnStatus};

template <size_t N>
constexpr bool listedIn(const uint8_t (&list)[N], uint8_t value) {
  for (uint8_t v : list) {
    if (v == value) return true;
  }
  return false;
}

constexpr bool commandOnlyReads(uint8_t command, uint8_t features) {
  return listedIn(kReadingCommands, command) ||
         (command == kSmart && listedIn(kReadingSmartFeatures, features));
}

} // namespace ata

namespace scsi {

// SCSI commands that only read what a drive or virtual drive holds.
inline constexpr uint8_t kReadingCdbs[] = {
    kTestUnitReady,    kRequestSense,      kInquiry,          kModeSense6,
    kReceiveDiagnostic, kReadCapacity10,   kRead10,           kReadDefectData10,
    kLogSense,         kModeSense10,       kRead16,           kServiceActionIn16,
    kReportLuns,
};

// A CDB of `length` bytes that only reads: a reading command, or an ATA PASS-THROUGH of a
// reading ATA command.
constexpr bool cdbOnlyReads(const uint8_t *cdb, size_t length) {
  if (length == 0) return false;
  if (cdb[0] == kAtaPassThrough12) return length >= 12 && ata::commandOnlyReads(cdb[9], cdb[3]);
  if (cdb[0] == kAtaPassThrough16) return length >= 16 && ata::commandOnlyReads(cdb[14], cdb[4]);
  return ata::listedIn(kReadingCdbs, cdb[0]);
}

} // namespace scsi
