// What the library reads of the images it uploads from an adapter's flash (FW_UPLOAD,
// wire/mpi/messages.h): the image types and the offsets of the firmware image header and the
// component form. All fields are little-endian.
#pragma once

#include <cstdint>

namespace mpi_wire {

// FW_UPLOAD image types.
inline constexpr uint8_t kMpiFwImageRunning = 0;    // the firmware the adapter runs
inline constexpr uint8_t kMpiFwImageFirmware = 1;   // the firmware in flash
inline constexpr uint8_t kMpiFwImageBiosRegion = 2; // the chain of expansion-ROM images
inline constexpr uint8_t kMpiFwImageNvdata = 3;     // NVDATA inside the firmware (library only)
inline constexpr uint8_t kMpiFwImageBackup = 5;     // the firmware backup region
inline constexpr uint8_t kMpiFwImageManufacturing = 6; // the manufacturing block
inline constexpr uint8_t kMpiFwImageFlash = 10;     // the whole flash; its size only
// The largest region an upload reads: the largest flash of the family. An adapter that reports
// a larger one is not believed (nothing is allocated for it).
inline constexpr uint32_t kMpiLargestFlashBytes = 128u << 20;

// Firmware image header (offsets from the header start).
inline constexpr uint32_t kFwHeaderSignature = 0;       // u32 kFwHeaderSignatureWord
inline constexpr uint32_t kFwHeaderSignatureWord = 0xEA000000;
inline constexpr uint32_t kFwHeaderSignature0 = 4;      // u32 kFwHeaderSignature0Word
inline constexpr uint32_t kFwHeaderSignature1 = 8;      // u32 kFwHeaderSignature1Word
inline constexpr uint32_t kFwHeaderSignature2 = 12;     // u32 kFwHeaderSignature2Word
inline constexpr uint32_t kFwHeaderSignature0Word = 0x5AFAA55A;
inline constexpr uint32_t kFwHeaderSignature1Word = 0xA55AFAA5;
inline constexpr uint32_t kFwHeaderSignature2Word = 0x5AA55AFA;
// The words of an MPI 2.6 image (its Signature0 passes the mask of wire/mpi/fw_download.h).
inline constexpr uint32_t kFwHeaderSignature0Word26 = 0x5AEAA500;
inline constexpr uint32_t kFwHeaderSignature1Word26 = 0xA55AEAA5;
inline constexpr uint32_t kFwHeaderSignature2Word26 = 0x5AA55AEA;
inline constexpr uint32_t kFwHeaderFwVersion = 20;      // bytes dev, unit, minor, major
inline constexpr uint32_t kFwHeaderNvdataVersion = 24;  // same order
inline constexpr uint32_t kFwHeaderPackageVersion = 28; // same order
inline constexpr uint32_t kFwHeaderProductId = 34;      // u16
inline constexpr uint32_t kFwHeaderImageSize = 44;      // u32, bytes from the header on
inline constexpr uint32_t kFwHeaderNextImageOffset = 48; // u32
inline constexpr uint32_t kFwHeaderVersionText = 104;
inline constexpr uint32_t kFwHeaderExtendedImagesOffset = 124; // u32

// The component form: a header area before the embedded firmware image header.
inline constexpr uint32_t kComponentSignatureWord = 0xEB000042; // u32 at 0
inline constexpr uint32_t kComponentTag = 16;                    // u32 kComponentTagWord
inline constexpr uint32_t kComponentTagWord = 0x20424243;
inline constexpr uint32_t kComponentHeaderLength = 24;           // u32
inline constexpr uint32_t kComponentPackageVersion = 44;         // u32, high byte first
inline constexpr uint32_t kComponentCrc = 56;                    // u32 CRC-32
inline constexpr uint32_t kComponentFwVersion = 84;              // bytes dev, unit, minor, major
inline constexpr uint32_t kComponentNvdataVersion = 88;
inline constexpr uint32_t kComponentBiosHeaderSize = 256;        // before a BIOS region's ROM

// The word at 44 of an MPI 2.6 adapter's plain firmware: where its image header stands.
inline constexpr uint32_t kFwHeaderOffsetWord = 44;

// Sizes the library uploads to read versions.
inline constexpr uint32_t kFwVersionUploadSize = 256;     // IT copy
inline constexpr uint32_t kFwVersionUploadSizeIr3 = 512;  // IR3 copy
inline constexpr uint32_t kPackageUploadSize = 48;        // IT copy
inline constexpr uint32_t kPackageUploadSizeIr3 = 32;     // IR3 copy

// The BIOS region: a chain of PCI expansion-ROM images, each ImageLength x 512 bytes.
inline constexpr uint32_t kRomBlock = 512;
inline constexpr uint16_t kRomSignature = 0xAA55;      // u16 at 0
inline constexpr uint16_t kRomBlankSignature = 0xBB55; // the non-functional (blank) image
inline constexpr uint32_t kRomPcirPointer = 24;        // u16: offset of the PCI data structure
// The PCI data structure ("PCIR" at 0, kPcirSignatureWord read as a u32), offsets within it.
inline constexpr uint32_t kPcirSignatureWord = 0x52494350;
inline constexpr uint32_t kPcirDeviceId = 6;       // u16
inline constexpr uint32_t kPcirRevision = 12;      // structure revision
inline constexpr uint32_t kPcirImageLength = 16;   // u16, units of 512 bytes
inline constexpr uint32_t kPcirCodeRevision = 18;  // u16
inline constexpr uint32_t kPcirCodeType = 20;
inline constexpr uint32_t kPcirIndicator = 21;     // bit 7 last image
inline constexpr uint8_t kPcirLastImage = 0x80;
inline constexpr uint32_t kPcirSize = 24;          // the x86 version bytes follow it (rev < 3)
inline constexpr uint32_t kPcirSizeRev3 = 28;
inline constexpr uint8_t kRomCodeTypeX86 = 0;
inline constexpr uint8_t kRomCodeTypeFCode = 1;
inline constexpr uint8_t kRomCodeTypeEfi = 3;
inline constexpr uint8_t kRomCodeTypeVendor = 0xFF;
inline constexpr uint32_t kRomEfiVersion = 26; // two bytes, image offsets 26 and 27

} // namespace mpi_wire
