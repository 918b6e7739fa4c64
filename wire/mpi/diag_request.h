// The diagnostic requests of an IR3 adapter's miniport driver: the host trace buffer (register,
// query, read, release, unregister) and the firmware's diagnostic triggers. Both are
// SRB_IO_CONTROL requests of their own signature and control code; the driver answers in the
// header's ReturnCode. All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/mpi/driver_request.h"

namespace mpi_wire {

// Buffer requests: "FwDiag  ", the operation at 28, 0 at 32, the operation's request from 36.
inline constexpr uint32_t kDiagBufferCode = 0x80646961;
inline constexpr char kDiagBufferSignature[kSignatureSize] = {'F', 'w', 'D', 'i', 'a', 'g', ' ', ' '};
inline constexpr uint32_t kDiagTimeout = 180;
inline constexpr uint32_t kDiagReturnCodePreset = 0x806E6577; // what the driver overwrites
inline constexpr uint32_t kDiagOperationOffset = 28;
inline constexpr uint32_t kDiagRequestOffset = 36;
inline constexpr uint32_t kDiagLengthExtra = 8; // Length = request size + this

inline constexpr uint32_t kDiagOpRegister = 1;
inline constexpr uint32_t kDiagOpRelease = 2;
inline constexpr uint32_t kDiagOpQuery = 3;
inline constexpr uint32_t kDiagOpRead = 4;
inline constexpr uint32_t kDiagOpUnregister = 5;

inline constexpr uint8_t kDiagBufferTypeTrace = 0;
inline constexpr uint32_t kDiagUniqueId = 0x07075900; // the library's one buffer
inline constexpr uint32_t kDiagMinBufferSize = 16384;  // a buffer must be larger
inline constexpr uint32_t kDiagReadPiece = 32768;      // bytes per read request

// Driver return codes of the buffer requests.
inline constexpr uint32_t kDiagReturnSuccess = 0;
inline constexpr uint32_t kDiagReturnBusy = 1;       // another buffer is registered
inline constexpr uint32_t kDiagReturnNoBuffer = 2;   // no buffer of that id
inline constexpr uint32_t kDiagReturnOutOfRange = 3; // a read beyond the buffer
inline constexpr uint32_t kDiagReturnInvalid = 4;    // a request the driver does not know

// Trigger requests: "AFWDiag" and a zero byte, 204 bytes in all.
inline constexpr uint32_t kDiagTriggerCode = 0x80727574;
inline constexpr char kDiagTriggerSignature[kSignatureSize] = {'A', 'F', 'W', 'D', 'i', 'a', 'g', 0};
inline constexpr uint32_t kDiagTriggerRequestSize = 204;
inline constexpr uint32_t kDiagTriggerActionOffset = 32;
inline constexpr uint32_t kDiagTriggerTypeOffset = 36;
inline constexpr uint32_t kDiagTriggerSetOffset = 40; // a set's data
inline constexpr uint32_t kDiagTriggerGetOffset = 52; // a get's answer

inline constexpr uint32_t kDiagTriggerSet = 0;
inline constexpr uint32_t kDiagTriggerGet = 1;
inline constexpr uint32_t kDiagTriggerClear = 2;

inline constexpr uint32_t kDiagTriggerMaster = 1;
inline constexpr uint32_t kDiagTriggerEvent = 2;
inline constexpr uint32_t kDiagTriggerScsi = 3;
inline constexpr uint32_t kDiagTriggerMpi = 4;

inline constexpr uint32_t kDiagTriggerMasterSize = 4;
inline constexpr uint32_t kDiagTriggerEventSize = 84; // and SCSI
inline constexpr uint32_t kDiagTriggerMpiSize = 164;

// Driver return codes of the trigger requests (0 success).
inline constexpr uint32_t kDiagTriggerReturnInvalidType = 1;
inline constexpr uint32_t kDiagTriggerReturnInvalidAction = 2;
inline constexpr uint32_t kDiagTriggerReturnNotSet = 3;
inline constexpr uint32_t kDiagTriggerReturnBadData = 4;
inline constexpr uint32_t kDiagTriggerReturnBusy = 5;

} // namespace mpi_wire

#pragma pack(push, 1)

struct MPI_DIAG_REGISTER {
  uint8_t traceLevel;          // 0
  uint8_t bufferType;          // 1
  uint16_t applicationFlags;   // 2
  uint32_t diagnosticFlags;    // 4
  uint32_t productSpecific[23]; // 8
  uint32_t requestedBufferSize; // 100
  uint32_t uniqueId;           // 104
};

struct MPI_DIAG_QUERY {
  uint8_t reserved_0;
  uint8_t bufferType;          // 1
  uint16_t applicationFlags;   // 2
  uint32_t diagnosticFlags;    // 4
  uint32_t productSpecific[23]; // 8
  uint32_t totalBufferSize;    // 100
  uint32_t driverAddedBufferSize; // 104
  uint32_t uniqueId;           // 108
};

struct MPI_DIAG_READ {
  uint8_t status;              // 0
  uint8_t reserved_1;
  uint16_t flags;              // 2
  uint32_t startingOffset;     // 4
  uint32_t bytesToRead;        // 8
  uint32_t uniqueId;           // 12
  // the data follow from 16
};

#pragma pack(pop)

static_assert(sizeof(MPI_DIAG_REGISTER) == 108, "register request is 108 bytes");
static_assert(offsetof(MPI_DIAG_REGISTER, requestedBufferSize) == 100, "size at 100");
static_assert(sizeof(MPI_DIAG_QUERY) == 112, "query request is 112 bytes");
static_assert(offsetof(MPI_DIAG_QUERY, uniqueId) == 108, "query id at 108");
static_assert(sizeof(MPI_DIAG_READ) == 16, "read request head is 16 bytes");
