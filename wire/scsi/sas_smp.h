// The Serial Attached SCSI management functions the system sends to expanders through the
// SMP pass-through (frame command 7): REPORT GENERAL, DISCOVER and REPORT PHY ERROR LOG.
// Requests and responses are byte frames, multi-byte fields most significant byte first;
// offsets are into the frame.
#pragma once

#include <cstdint>

inline constexpr uint8_t kSmpRequestFrame = 0x40;
inline constexpr uint8_t kSmpResponseFrame = 0x41;

inline constexpr uint8_t kSmpReportGeneral = 0x00;
inline constexpr uint8_t kSmpDiscover = 0x10;
inline constexpr uint8_t kSmpReportPhyErrorLog = 0x11;

// Functions from 0x80 on configure the expander; those below only report.
inline constexpr uint8_t kSmpFirstConfiguring = 0x80;
constexpr bool smpFunctionOnlyReports(uint8_t function) { return function < kSmpFirstConfiguring; }

// Requests: frame type at 0, function at 1; the PHY identifier of the per-PHY functions at 9.
inline constexpr uint32_t kSmpFunction = 1;
inline constexpr uint32_t kSmpRequestPhy = 9;
inline constexpr uint32_t kSmpReportGeneralRequestSize = 4;
inline constexpr uint32_t kSmpPhyRequestSize = 12;

// Responses: the room the system gives every response, and the function result at 2.
inline constexpr uint32_t kSmpResponseRoom = 1032;
inline constexpr uint32_t kSmpFunctionResult = 2;
inline constexpr uint8_t kSmpFunctionAccepted = 0x00;
inline constexpr uint8_t kSmpUnknownFunction = 0x01;
inline constexpr uint8_t kSmpPhyDoesNotExist = 0x10;

// REPORT GENERAL: the number of PHYs at 9.
inline constexpr uint32_t kSmpGeneralPhyCount = 9;
inline constexpr uint32_t kSmpReportGeneralResponseSize = 32;

// DISCOVER: the attached device type in bits 4-6 of byte 12 (0 none, 1 end device, 2 edge
// expander, 3 fanout expander), the attached device's initiator protocols at 14 and target
// protocols at 15, the attached SAS address at 24, the attached PHY identifier at 32, and
// bit 7 of byte 43 for a virtual PHY. The expander's own SAS address is at 16.
inline constexpr uint32_t kSmpDiscoverAttachedType = 12;
inline constexpr uint32_t kSmpDiscoverInitiators = 14;
inline constexpr uint32_t kSmpDiscoverTargets = 15;
inline constexpr uint32_t kSmpDiscoverSasAddress = 16;
inline constexpr uint32_t kSmpDiscoverAttachedAddress = 24;
inline constexpr uint32_t kSmpDiscoverAttachedPhy = 32;
inline constexpr uint32_t kSmpDiscoverFlags = 43;
inline constexpr uint8_t kSmpDiscoverVirtualPhy = 0x80;
inline constexpr uint32_t kSmpDiscoverResponseSize = 64;

// Protocol bits of bytes 14 and 15.
inline constexpr uint8_t kSmpProtocolSsp = 0x08;
inline constexpr uint8_t kSmpProtocolStp = 0x04;
inline constexpr uint8_t kSmpProtocolSmp = 0x02;
inline constexpr uint8_t kSmpProtocolSata = 0x01;

// REPORT PHY ERROR LOG: invalid dwords at 12, running disparity errors at 16, loss of dword
// synchronization at 20, PHY reset problems at 24, 32 bits each.
inline constexpr uint32_t kSmpErrorLogCounters = 12;
inline constexpr uint32_t kSmpErrorLogCounterCount = 4;
inline constexpr uint32_t kSmpErrorLogResponseSize = 32;
