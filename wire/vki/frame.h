// The driver request of the family's miniport driver: an SRB_IO_CONTROL header, a 160-byte
// frame area holding the 64-byte VKI frame, and the data area. The transport builds it and the
// emulated driver decodes it; both use these offsets. All fields are little-endian.
#pragma once

#include <cstdint>

// VKI frame commands (frame offset 0): what the frame carries, and so where its data areas
// lie.
enum VkiFrameCmd : uint32_t {
  VKI_FRAME_LD_SCSI = 3,
  VKI_FRAME_PD_SCSI = 4,
  VKI_FRAME_DCMD = 5,
  VKI_FRAME_SMP = 7,
  VKI_FRAME_STP = 8,
  VKI_FRAME_NVME = 9,
};

namespace vki_wire {

// Device-control codes of the SCSI port driver.
inline constexpr uint32_t IOCTL_SCSI_MINIPORT = 0x4D008;
inline constexpr uint32_t IOCTL_SCSI_PASS_THROUGH = 0x4D004;
inline constexpr uint32_t IOCTL_SCSI_GET_INQUIRY_DATA = 0x4100C;
inline constexpr uint32_t IOCTL_SCSI_GET_ADDRESS = 0x41018;

// SRB_IO_CONTROL header.
inline constexpr uint32_t kHeaderLengthOffset = 0;  // u32, always kHeaderSize
inline constexpr uint32_t kSignatureOffset = 4;     // 8 ASCII bytes, no terminator
inline constexpr uint32_t kSignatureSize = 8;
inline constexpr uint32_t kTimeoutOffset = 12;      // u32 seconds
inline constexpr uint32_t kControlCodeOffset = 16;  // u32
inline constexpr uint32_t kReturnCodeOffset = 20;   // u32
inline constexpr uint32_t kLengthOffset = 24;       // u32: bytes after the header
inline constexpr uint32_t kHeaderSize = 28;
inline constexpr char kSignature[kSignatureSize + 1] = "QENVOLTA";

// Frame area and data area.
inline constexpr uint32_t kFrameAreaOffset = 28;
inline constexpr uint32_t kFrameAreaSize = 160;
inline constexpr uint32_t kFrameSize = 64;
inline constexpr uint32_t kDataAreaOffset = kFrameAreaOffset + kFrameAreaSize; // 188

// Fields of the frame common to every frame command (offsets within the frame).
inline constexpr uint32_t kFrameCmd = 0;
inline constexpr uint32_t kFrameStatus = 2;
inline constexpr uint32_t kFrameSgCount = 7;
inline constexpr uint32_t kFrameContext = 8;
inline constexpr uint32_t kFrameFlags = 16;
inline constexpr uint32_t kFrameTimeout = 18;
inline constexpr uint32_t kFrameDataLength = 20;

// Flags word: the data direction.
inline constexpr uint16_t kFlagToDevice = 0x08;
inline constexpr uint16_t kFlagFromDevice = 0x10;

// DCMD and driver-command frames (frame command 5).
inline constexpr uint32_t kDcmdOpcode = 24;
inline constexpr uint32_t kDcmdMailbox = 28; // 12 bytes
inline constexpr uint32_t kDcmdMailboxSize = 12;
inline constexpr uint32_t kDcmdSgAddress = 40;
inline constexpr uint32_t kDcmdSgLength = 48;

// SCSI pass-through frames (frame commands 3 and 4).
inline constexpr uint32_t kDcdbSenseLength = 1;
inline constexpr uint32_t kDcdbScsiStatus = 3;
inline constexpr uint32_t kDcdbTarget = 4;
inline constexpr uint32_t kDcdbLun = 5;
inline constexpr uint32_t kDcdbCdbLength = 6;
inline constexpr uint32_t kDcdbSenseAddress = 24;
inline constexpr uint32_t kDcdbCdb = 32; // 16 bytes
inline constexpr uint32_t kDcdbSgAddress = 48;
inline constexpr uint32_t kDcdbSgLength = 56;

// SMP frames (frame command 7).
inline constexpr uint32_t kSmpSasAddress = 24;
inline constexpr uint32_t kSmpResponseAddress = 32;
inline constexpr uint32_t kSmpResponseLength = 40;
inline constexpr uint32_t kSmpRequestAddress = 44;
inline constexpr uint32_t kSmpRequestLength = 52;

// STP frames (frame command 8). The data entry at 60 runs past the 64-byte frame; the driver
// request carries it whole.
inline constexpr uint32_t kStpTarget = 4;
inline constexpr uint32_t kStpFis = 24; // 20 bytes
inline constexpr uint32_t kStpFisSize = 20;
inline constexpr uint32_t kStpParam = 44;
inline constexpr uint32_t kStpReplyFisAddress = 48;
inline constexpr uint32_t kStpReplyFisLength = 56;
inline constexpr uint32_t kStpDataAddress = 60;
inline constexpr uint32_t kStpDataLength = 68;

// NVMe frames (frame command 9).
inline constexpr uint32_t kNvmeTarget = 4; // u16
inline constexpr uint32_t kNvmeParam = 20;
inline constexpr uint32_t kNvmeReturnedLength = 24;
inline constexpr uint32_t kNvmeCommandAddress = 28;
inline constexpr uint32_t kNvmeCommandLength = 36;
inline constexpr uint32_t kNvmeCommandBlockSize = 212;
inline constexpr uint32_t kNvmeDataAddress = 40;
inline constexpr uint32_t kNvmeDataLength = 48;

} // namespace vki_wire
