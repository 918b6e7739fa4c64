// What a firmware download sends and checks: the FW_DOWNLOAD image types, the layouts of the
// images the library recognises (firmware packages, extended images: supported devices and
// NVDATA identity), the toolbox clean flags and the log info that asks for a power cycle.
// All fields are little-endian; offsets of the firmware header and the component form are in
// wire/mpi/fw_image.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace mpi_wire {

// FW_DOWNLOAD image types.
inline constexpr uint8_t kMpiFwDownloadFirmware = 1;
inline constexpr uint8_t kMpiFwDownloadBiosRegion = 2;
inline constexpr uint8_t kMpiFwDownloadCpld = 21;
inline constexpr uint8_t kMpiFwDownloadLastSegment = 0x01; // MsgFlags bit 0
inline constexpr uint32_t kFwDownloadPiece = 16384;
// A piece answered with this log info was taken, but the adapter needs a power cycle.
inline constexpr uint32_t kLogInfoPowerCycleRequired = 0x30010412;

// Signature0 of the second firmware header form, compared under this mask (below 2).
inline constexpr uint32_t kFwHeaderSignature0Mask = 0xA5155AFF;
inline constexpr uint32_t kFwHeaderMajor = 23;      // byte: the firmware major number
inline constexpr uint32_t kFwHeaderNvdataMajorMinor = 26; // u16: NVDATA minor, major
inline constexpr uint32_t kComponentFwMajor = 87;
inline constexpr uint32_t kComponentNvdataMajorMinor = 90;
inline constexpr uint32_t kComponentHeaderArea = 256; // the component header the library reads

// Extended image headers, chained from the firmware header (offsets from the extended header).
inline constexpr uint32_t kExtImageType = 0;       // byte
inline constexpr uint32_t kExtImageSize = 8;       // u32
inline constexpr uint32_t kExtNextImageOffset = 12; // u32
inline constexpr uint32_t kExtHeaderBytes = 64;
inline constexpr uint8_t kExtImageNvdata = 3;
inline constexpr uint8_t kExtImageSupportedDevices = 7;
// The supported-devices image: a count and 16-byte entries.
inline constexpr uint32_t kSupportedDeviceCount = 66; // byte
inline constexpr uint32_t kSupportedDeviceList = 72;
inline constexpr uint32_t kSupportedDeviceBytes = 16;
inline constexpr uint32_t kSupportedDeviceId = 0;   // u16
inline constexpr uint32_t kSupportedDeviceMask = 4; // u16
inline constexpr uint32_t kSupportedLowRevision = 8;
inline constexpr uint32_t kSupportedHighRevision = 9;
// The NVDATA image: its signature word and the identity record (at 4n past its base, n the
// u16 at kNvdataIdentityWords).
inline constexpr uint32_t kNvdataSignature = 64;
inline constexpr uint32_t kNvdataSignatureWord = 0x4E69636B;
inline constexpr uint32_t kNvdataIdentityWords = 92; // u16
inline constexpr uint32_t kNvdataVendorId = 104;     // u16, + 4n
inline constexpr uint32_t kNvdataDeviceId = 106;     // u16, + 4n
inline constexpr uint32_t kNvdataRevision = 112;     // byte, + 4n
inline constexpr uint32_t kNvdataHighestRevision = 114; // byte, + 4n (IT)
inline constexpr uint8_t kNvdataNoRevision = 0xFF;

// Firmware packages: two words, a type, a count of 16-byte component entries.
inline constexpr uint32_t kPackageWord0 = 0x5ABC1234; // u32 at 0
inline constexpr uint32_t kPackageWord1 = 0x5ADE5678; // u32 at 4
inline constexpr uint32_t kPackageType = 8;           // byte: 1 or 2
inline constexpr uint32_t kPackageVersion = 12;       // u32: minor at 14, major at 15
inline constexpr uint32_t kPackageComponentCount = 52; // byte
inline constexpr uint32_t kPackageComponents = 56;
inline constexpr uint32_t kPackageComponentBytes = 16;
inline constexpr uint32_t kPackageComponentType = 0;   // byte
inline constexpr uint32_t kPackageComponentOffset = 4; // u32, from the package start
inline constexpr uint32_t kPackageComponentLength = 8; // u32
inline constexpr uint8_t kPackageTypeGen3 = 1;
inline constexpr uint8_t kPackageTypeGen35 = 2;
inline constexpr uint8_t kPackageComponentLast = 1; // the component written after the others

// Toolbox clean flags the library sends.
inline constexpr uint32_t kToolboxCleanPersistentRegion = 0x04000000;
inline constexpr uint32_t kToolboxCleanPersistentPages = 0x20000000;

// The backup file of the manufacturing pages a downgrade saves: named after the adapter's SAS
// address (manufacturing page 5), in the current directory.
inline constexpr const char kManPageBackupFallbackName[] = "DmyName_SaveCnfig.dat";
inline constexpr size_t kManPageBackupNameRoom = 24;
inline void manPageBackupName(uint64_t sasAddress, char (&name)[kManPageBackupNameRoom]) {
  std::snprintf(name, sizeof name, "%08x%08x.dat", static_cast<unsigned>(sasAddress >> 32),
                static_cast<unsigned>(sasAddress & 0x0FFFFFFF));
}
inline constexpr uint32_t kMan5SasAddress = 16; // u64 in manufacturing page 5

} // namespace mpi_wire
