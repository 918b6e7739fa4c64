// The requests of the MPI adapters' miniport driver: three SRB_IO_CONTROL forms sent with
// IOCTL_SCSI_MINIPORT, one buffer serving as input and output. The header is the one of
// wire/vki/frame.h (vki_wire::kHeaderSize, offsets of its fields); what follows it is laid out
// here. The library builds these buffers and the emulated driver decodes them by control code
// and signature. All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/frame.h"

namespace mpi_wire {

using vki_wire::IOCTL_SCSI_MINIPORT;

inline constexpr uint32_t kSignatureSize = vki_wire::kSignatureSize;

// --- Driver pass-through: a function of the driver itself ---------------------------------
// Header, u32 function at 28, u32 0 at 32, the function's data from 36. Length = data + 8.
inline constexpr uint32_t kDriverPassThruCode = 0x8043494D;
inline constexpr char kDriverPassThruSignature[kSignatureSize] = {'4', '.', '0', '0', 0, 0, 0, 0};
inline constexpr uint32_t kDriverPassThruTimeout = 10;
inline constexpr uint32_t kDriverFunctionOffset = 28;
inline constexpr uint32_t kDriverReservedOffset = 32;
inline constexpr uint32_t kDriverDataOffset = 36;
inline constexpr uint32_t kDriverLengthExtra = 8; // Length = data size + this

// Driver functions.
inline constexpr uint32_t kDriverFunctionAdapterInfo = 1; // MPI_ADAPTER_INFO_PAGE, 80 bytes
inline constexpr uint32_t kDriverFunctionPciInfo = 3;     // MPI_DRIVER_PCI_INFO, 268 bytes
inline constexpr uint32_t kDriverFunctionEvent10 = 10;    // event machinery
inline constexpr uint32_t kDriverFunctionEvent11 = 11;    // event machinery
inline constexpr uint32_t kDriverFunctionEventBuffer = 12; // the driver's event buffer

// --- MPI pass-through: one MPI message exchange -------------------------------------------
// Request: header, u16 direction at 28, u16 message-frame size in dwords at 30, u32 transfer
// size at 32, the message frame from 36 followed by the data written.
// Answer: the reply frame from 28, the adapter's reply-frame size (IOC facts ReplyFrameSize,
// dwords) long; the data read right after it, at 28 + ReplyFrameSize x 4; then the sense data.
inline constexpr uint32_t kMpiPassThruCode = 0x806D7069;
inline constexpr char kMpiPassThruSignature[kSignatureSize] = {'4', '.', '0', '0',
                                                               ' ', ' ', ' ', ' '};
inline constexpr uint32_t kMpiMinTimeout = 180; // a smaller timeout is raised to it
inline constexpr uint32_t kMpiDirectionOffset = 28;  // u16
inline constexpr uint32_t kMpiFrameWordsOffset = 30; // u16
inline constexpr uint32_t kMpiTransferSizeOffset = 32; // u32
inline constexpr uint32_t kMpiFrameOffset = 36;
inline constexpr uint32_t kMpiReplyOffset = 28;
// Room beside the larger data area: header, frame, reply and sense.
inline constexpr uint32_t kMpiBufferExtra = 420;
// The largest reply frame (IOC facts ReplyFrameSize, dwords) the data read still fits behind
// in a buffer of that room.
inline constexpr uint32_t kMpiLargestReplyFrameDwords = (kMpiBufferExtra - kMpiReplyOffset) / 4;

// Directions (u16 at 28). Read forms carry the read size as the transfer size, write forms
// the write size, both forms (write size << 16) | read size.
inline constexpr uint16_t kMpiDirRead = 0;
inline constexpr uint16_t kMpiDirWrite = 1;
inline constexpr uint16_t kMpiDirBoth = 0x8000;
inline constexpr uint16_t kMpiDirFlag2000 = 0x2000; // added to read or write (IT copy only)
inline constexpr uint16_t kMpiDirFlag4000 = 0x4000; // added to read or write

// Offset of the data read in the answer, for a reply-frame size in dwords.
constexpr uint32_t mpiReadDataOffset(uint32_t replyFrameDwords) {
  return kMpiReplyOffset + replyFrameDwords * 4;
}

// The transfer size of a direction (the flag 0x2000 taken when `takesFlag2000`, as the IT copy
// does); false for a direction no form has.
constexpr bool mpiTransferSize(uint16_t direction, uint32_t writeSize, uint32_t readSize,
                               bool takesFlag2000, uint32_t *transfer) {
  const uint16_t base = direction & static_cast<uint16_t>(~(takesFlag2000 ? (kMpiDirFlag2000 |
                                                                      kMpiDirFlag4000)
                                                                   : kMpiDirFlag4000));
  if (direction == kMpiDirBoth) {
    *transfer = (writeSize << 16) | readSize;
    return true;
  }
  if (base == kMpiDirRead) {
    *transfer = readSize;
    return true;
  }
  if (base == kMpiDirWrite) {
    *transfer = writeSize;
    return true;
  }
  return false;
}

// --- Controller reset ---------------------------------------------------------------------
// Header and 8 zero bytes; Length = 8. The signature is product data
// (wire/product/mpi_product.h, kMpiResetSignature).
inline constexpr uint32_t kResetCode = 0x80727374;
inline constexpr uint32_t kResetTimeout = 60;
inline constexpr uint32_t kResetLength = 8;
inline constexpr uint32_t kResetRequestSize = vki_wire::kHeaderSize + kResetLength; // 36

} // namespace mpi_wire

#pragma pack(push, 1)

// Adapter information page (driver function 1).
struct MPI_ADAPTER_INFO_PAGE {
  uint32_t adapterType;        // 0: kMpiAdapterType...
  uint32_t mpiPortNumber;      // 4
  uint32_t pciDeviceHwId;      // 8
  uint32_t pciDeviceHwRevision; // 12
  uint32_t subSystemId;        // 16
  uint32_t subSystemVendorId;  // 20
  uint32_t numDevicesAttached; // 24
  uint32_t mpiVersion;         // 28: one byte per part, most significant first
  uint32_t biosVersion;        // 32: one byte per part, most significant first
  char driverVersion[36];      // 36: zero-terminated unless it fills the field
  uint32_t pciLocation;        // 72: bits 0-4 device, 5-7 function, 8 and up bus
  uint8_t reserved_76[4];
};

// PCI information (driver function 3): 12 bytes, then the 256-byte configuration space.
struct MPI_DRIVER_PCI_INFO {
  uint8_t reserved_0[12];
  uint8_t configSpace[256]; // 12
};

#pragma pack(pop)

namespace mpi_wire {

// Adapter types of the information page; the IT copy keeps type 7, the IR3 copy type 6.
inline constexpr uint32_t kMpiAdapterTypeScsi = 0;
inline constexpr uint32_t kMpiAdapterTypeScsiOverFc = 1;
inline constexpr uint32_t kMpiAdapterTypeIr3 = 6;
inline constexpr uint32_t kMpiAdapterTypeSas3 = 7;

// PCI location word of the information page.
constexpr uint8_t pciLocationDevice(uint32_t location) { return location & 0x1F; }
constexpr uint8_t pciLocationFunction(uint32_t location) { return (location >> 5) & 0x7; }
constexpr uint32_t pciLocationBus(uint32_t location) { return location >> 8; }

// PCI configuration space: the capability list and the interrupt line.
inline constexpr uint32_t kPciConfigSpaceSize = 256;
inline constexpr uint32_t kPciConfigHeaderCopy = 64; // what the PCI information record keeps
inline constexpr uint32_t kPciStatus = 0x06;          // u16
inline constexpr uint16_t kPciStatusCapList = 0x10;   // a capability list is present
inline constexpr uint32_t kPciCapabilitiesPointer = 52;
inline constexpr uint32_t kPciInterruptLine = 60;
inline constexpr uint8_t kPciCapIdPciX = 0x07;
inline constexpr uint8_t kPciCapIdPciExpress = 0x10;
// A capability: id at +0, next pointer at +1; the PCI Express capability's link status at +0x12.
inline constexpr uint32_t kPciCapId = 0;
inline constexpr uint32_t kPciCapNext = 1;
inline constexpr uint32_t kPcieLinkStatus = 0x12;

} // namespace mpi_wire

static_assert(sizeof(MPI_ADAPTER_INFO_PAGE) == 80, "adapter information page is 80 bytes");
static_assert(offsetof(MPI_ADAPTER_INFO_PAGE, mpiPortNumber) == 4, "port number at 4");
static_assert(offsetof(MPI_ADAPTER_INFO_PAGE, pciDeviceHwId) == 8, "PCI device id at 8");
static_assert(offsetof(MPI_ADAPTER_INFO_PAGE, pciDeviceHwRevision) == 12, "revision at 12");
static_assert(offsetof(MPI_ADAPTER_INFO_PAGE, subSystemId) == 16, "subsystem id at 16");
static_assert(offsetof(MPI_ADAPTER_INFO_PAGE, subSystemVendorId) == 20, "subsystem vendor at 20");
static_assert(offsetof(MPI_ADAPTER_INFO_PAGE, mpiVersion) == 28, "MPI version at 28");
static_assert(offsetof(MPI_ADAPTER_INFO_PAGE, biosVersion) == 32, "BIOS version at 32");
static_assert(offsetof(MPI_ADAPTER_INFO_PAGE, driverVersion) == 36, "driver version at 36");
static_assert(offsetof(MPI_ADAPTER_INFO_PAGE, pciLocation) == 72, "PCI location at 72");
static_assert(sizeof(MPI_DRIVER_PCI_INFO) == 268, "PCI information is 268 bytes");
static_assert(offsetof(MPI_DRIVER_PCI_INFO, configSpace) == 12, "configuration space at 12");
