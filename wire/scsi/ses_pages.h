// The SCSI Enclosure Services diagnostic pages an enclosure device answers to RECEIVE
// DIAGNOSTIC RESULTS (CDB 1C 01 pp LL LL 00): configuration (page 1), enclosure status (page
// 2) and additional element status (page 0x0A). All multi-byte fields are big-endian; the pages
// are read by offset, so only offsets and codes are named here. Offsets are into the page.
#pragma once

#include <cstdint>

#include "wire/vki/vx_common.h"

inline constexpr uint8_t kSesConfigPage = 0x01;
inline constexpr uint8_t kSesStatusPage = 0x02;
inline constexpr uint8_t kSesAdditionalStatusPage = 0x0A;
// Threshold In (read) and Threshold Out (sent): one 4-byte descriptor per element in the
// status page's order, {high critical, high warning, low warning, low critical}.
inline constexpr uint8_t kSesThresholdPage = 0x05;

// Every page: code at 0, the length of the rest (bytes after byte 3) at 2, a generation code
// at 4.
inline constexpr uint32_t kSesPageLength = 2;
inline constexpr uint32_t kSesPageHeaderSize = 4;
inline constexpr uint32_t kSesGeneration = 4;

// Configuration page: the primary subenclosure's descriptor from byte 8, whose byte 2 (page
// byte 10) counts the type descriptor headers and byte 3 (page byte 11) gives the length of
// the descriptor after its first four bytes (36 for the standard descriptor, more with vendor
// bytes). The 4-byte type descriptor headers follow the descriptor, then their texts.
inline constexpr uint32_t kSesEnclDescriptor = 8;
inline constexpr uint32_t kSesTypeHeaderCount = 10;
inline constexpr uint32_t kSesEnclDescriptorLength = 11;
inline constexpr uint32_t kSesTypeHeadersAfter = 12;        // + the descriptor length
inline constexpr uint32_t kSesStandardDescriptorLength = 36;
inline constexpr uint32_t kSesTypeHeaderSize = 4;           // type, possible elements,
                                                            // subenclosure id, text length

// Enclosure status page: byte 1 sums up the elements' conditions (an element of that status
// is present).
inline constexpr uint32_t kSesSummaryByte = 1;
inline constexpr uint8_t kSesSummaryUnrecoverable = 0x01;
inline constexpr uint8_t kSesSummaryCritical = 0x02;
inline constexpr uint8_t kSesSummaryNonCritical = 0x04;

// Enclosure status page: from byte 8, for each type header in order, an overall status
// element and one individual element per possible element, 4 bytes each; the element status
// code is the low 4 bits of an element's byte 0.
inline constexpr uint32_t kSesStatusElements = 8;
inline constexpr uint32_t kSesElementSize = 4;
inline constexpr uint8_t kSesElementStatusMask = 0x0F;

// Element type codes.
enum : uint8_t {
  kSesDeviceSlot = 1,
  kSesPowerSupply = 2,
  kSesCooling = 3,
  kSesTemperatureSensor = 4,
  kSesDoor = 5,
  kSesAudibleAlarm = 6,
  kSesServicesElectronics = 7,
  kSesSccElectronics = 8,
  kSesEnclosure = 14,
  kSesCommunicationPort = 17,
  kSesVoltageSensor = 18,
  kSesArrayDeviceSlot = 23,
};
inline constexpr uint8_t kSesLastCountedType = 25;

// Element status codes 0 to 8 have names; 9 and above are reserved.
enum : uint8_t {
  kSesStatusUnsupported = 0,
  kSesStatusOk = 1,
  kSesStatusCritical = 2,
  kSesStatusNonCritical = 3,
  kSesStatusUnrecoverable = 4,
  kSesStatusNotInstalled = 5,
  kSesStatusUnknown = 6,
  kSesStatusNotAvailable = 7,
  kSesStatusNoAccess = 8,
};

// The words of the element status codes; 9 and above read "INVALID STATUS VALUE".
inline constexpr VxCodeWord kSesElementStatusWords[] = {
    {kSesStatusUnsupported, "Unsupported"},     {kSesStatusOk, "OK"},
    {kSesStatusCritical, "Critical"},           {kSesStatusNonCritical, "Non Critical"},
    {kSesStatusUnrecoverable, "Unrecoverable"}, {kSesStatusNotInstalled, "Missing"},
    {kSesStatusUnknown, "Unknown"},             {kSesStatusNotAvailable, "Not Available"},
    {kSesStatusNoAccess, "No access allowed"}};

// Additional element status page: from byte 8 one descriptor per slot element, then one per
// enclosure services controller electronics element, each 2 + its byte 1 long: byte 0 INVALID
// (bit 7), EIP (bit 4, byte 3 then holds the element index) and the protocol (6 SAS); the SAS
// part from byte 4: PHY descriptor count, descriptor type (byte 5 bits 6-7). A slot's (type 0):
// the device slot number at 7, then 28-byte PHY descriptors (device type at 0 bits 4-6,
// initiator and target protocol bits at 2 and 3, attached SAS address at 4, SAS address at 12,
// PHY identifier at 20). An electronics module's (type 1): 12-byte PHY descriptors from byte 8
// (PHY identifier at 0, connector and other element index at 2 and 3, SAS address at 4).
inline constexpr uint8_t kSesAdditionalEip = 0x10;
inline constexpr uint8_t kSesAdditionalSas = 0x06;
inline constexpr uint32_t kSesAdditionalHeaderSize = 8;
inline constexpr uint32_t kSesAdditionalPhySize = 28;
inline constexpr uint32_t kSesAdditionalPhyCount = 4;
inline constexpr uint32_t kSesAdditionalDescriptorType = 5;
inline constexpr uint8_t kSesAdditionalElectronicsType = 0x40;
inline constexpr uint32_t kSesAdditionalElectronicsPhySize = 12;
inline constexpr uint8_t kSesNoElementIndex = 0xFF; // the PHY reaches no such element

// Bits of an element's byte 3 (status page) and byte 0 / byte 3 (control page).
inline constexpr uint8_t kSesFailBit = 0x40;        // power supply, cooling
inline constexpr uint8_t kSesOffBit = 0x10;         // power supply, cooling
inline constexpr uint8_t kSesAcFailBit = 0x02;      // power supply
inline constexpr uint8_t kSesSpeedCodeMask = 0x07;  // cooling
inline constexpr uint8_t kSesUnderWarningBit = 0x01;  // temperature sensor
inline constexpr uint8_t kSesUnderFailureBit = 0x02;
inline constexpr uint8_t kSesOverWarningBit = 0x04;
inline constexpr uint8_t kSesOverFailureBit = 0x08;
inline constexpr uint8_t kSesTemperatureBits = 0x0F;
inline constexpr uint8_t kSesDisabledBit = 0x01;    // communication port
inline constexpr uint8_t kSesSelectBit = 0x80;      // control byte 0
// A slot's byte 1 (array device slots: what the array makes of the device) and byte 2.
inline constexpr uint8_t kSesSlotHotSpare = 0x20;
inline constexpr uint8_t kSesSlotInCriticalArray = 0x08;
inline constexpr uint8_t kSesSlotInFailedArray = 0x04;
inline constexpr uint8_t kSesSlotRebuildRemap = 0x02;
inline constexpr uint8_t kSesSlotIdent = 0x02;      // byte 2: the slot is being located
inline constexpr uint8_t kSesRequestOnBit = 0x20;   // power-supply control byte 3

// Temperatures are reported plus 20 degrees Celsius; voltages in units of 10 mV.
inline constexpr int kSesTemperatureOffset = 20;
inline constexpr int kSesMillivoltsPerUnit = 10;

// Allocation lengths the system asks with.
inline constexpr uint16_t kSesConfigPageAllocation = 1008;
inline constexpr uint16_t kSesStatusPageAllocation = 2048;
inline constexpr uint8_t kSesAdditionalPageAllocation = 0xF2;
inline constexpr uint32_t kSesAdditionalPageBuffer = 255;
