// The IR3 copy's host diagnostic buffer and diagnostic triggers (TL_DIAG_BUFFER_QUERY to
// TL_CLEAR_MPI_TRIGGER): requests to the adapter's miniport driver, answered in the header's
// ReturnCode.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "tarnlib/diag_buffers.h"
#include "tarnlib/os_layer.h"
#include "wire/mpi/diag_request.h"
#include "wire/vki/frame.h"

namespace tarnlib {

using namespace mpi_wire;

namespace {

// The register record holds the buffer type in byte 0, the trace level in byte 1, the size at 4,
// the flags at 8 and the product specific bytes from 12. The copy from 12 must end within these
// 104 bytes, so productSpecific may take at most 92.
constexpr uint32_t kRegisterInputSize = 104;
constexpr uint32_t kQueryRecordSize = 8;
// The type is in byte 0 and two caller addresses are at 8 and 16; with 8-byte pointers the second
// ends at 24.
constexpr uint32_t kReadRecordSize = 24;

// Writes the fields with memcpy, so the buffer needs no alignment, but it must already be large
// enough to hold the whole header. ReturnCode is preset before sending, so an answer that leaves
// the field alone reads back as the preset.
void header(std::vector<uint8_t> *buffer, const char *signature, uint32_t code, uint32_t length) {
  uint8_t *b = buffer->data();
  const uint32_t headerLength = vki_wire::kHeaderSize;
  std::memcpy(b + vki_wire::kHeaderLengthOffset, &headerLength, 4);
  std::memcpy(b + vki_wire::kSignatureOffset, signature, kSignatureSize);
  std::memcpy(b + vki_wire::kTimeoutOffset, &kDiagTimeout, 4);
  std::memcpy(b + vki_wire::kTimeoutOffset + 4, &code, 4);
  std::memcpy(b + vki_wire::kReturnCodeOffset, &kDiagReturnCodePreset, 4);
  std::memcpy(b + vki_wire::kLengthOffset, &length, 4);
}

uint32_t returnCode(const std::vector<uint8_t> &buffer) {
  uint32_t code = 0;
  std::memcpy(&code, buffer.data() + vki_wire::kReturnCodeOffset, 4);
  return code;
}

// One buffer request; on success the driver's answer comes back over `request`, at most the
// bytes the driver returned.
template <typename Copy>
TL_STATUS SendDiagnosticIoctl(uint32_t ctrlId, uint32_t operation, void *request, uint32_t size) {
  std::vector<uint8_t> buffer;
  try {
    // The same buffer carries the request out and the answer back; zeroing it sends the fields not
    // set below as 0.
    buffer.assign(size + kDiagRequestOffset, 0);
  } catch (const std::bad_alloc &) {
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  header(&buffer, kDiagBufferSignature, kDiagBufferCode, size + kDiagLengthExtra);
  std::memcpy(buffer.data() + kDiagOperationOffset, &operation, 4);
  std::memcpy(buffer.data() + kDiagRequestOffset, request, size);
  TLDebugLog<Copy>(kLogInfo, "SendDiagnosticIoctl: Before DoIOControl");
  uint32_t returned = 0;
  const TL_STATUS status = DoIoControl<Copy>(ctrlId, buffer.data(), static_cast<uint32_t>(buffer.size()), &returned);
  if (status != TL_SUCCESS) {
    // Only the log keeps the status of the OS layer: the caller gets TL_ERR_IOCTL_FAILED whether
    // the call or the driver failed.
    TLDebugLog<Copy>(kLogError, "SendDiagnosticIoctl: DoIoControl failed with retVal = 0x%x", status);
    return TL_ERR_IOCTL_FAILED;
  }
  const uint32_t code = returnCode(buffer);
  if (code != kDiagReturnSuccess) {
    // The driver refused: a failure, not a success with nothing read.
    TLDebugLog<Copy>(kLogError, "SendDiagnosticIoctl: srb.Sic.ReturnCode 0x%llX",
                     static_cast<unsigned long long>(code));
    return TL_ERR_IOCTL_FAILED;
  }
  TLDebugLog<Copy>(kLogInfo, "SendDiagnosticIoctl: Success\n");
  // The comparison comes first because the unsigned subtraction would wrap for an answer that ends
  // before the request part. With size 16, an answer reaching 10 bytes past the offset copies 10
  // and one reaching 100 past it copies 16; the rest of the request stays as sent.
  const uint32_t back = returned > kDiagRequestOffset ? std::min(returned - kDiagRequestOffset, size) : 0;
  if (back > 0) std::memcpy(request, buffer.data() + kDiagRequestOffset, back);
  return TL_SUCCESS;
}

template <typename Copy>
TL_STATUS SendDiagnosticTriggerIoctl(uint32_t ctrlId, uint32_t action, uint32_t type, void *data, uint32_t size) {
  // The request has a fixed size for every action. Set data goes in at one offset and get data
  // comes out at another, and both copies are cut to the room left in the buffer, so `size` may
  // exceed it without an overrun.
  TLDebugLog<Copy>(kLogInfo, "SendDiagnosticTriggerIoctl: Entry");
  std::vector<uint8_t> buffer;
  try {
    buffer.assign(kDiagTriggerRequestSize, 0);
  } catch (const std::bad_alloc &) {
    TLDebugLog<Copy>(kLogError, "ERROR: malloc() returned failure\n");
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  header(&buffer, kDiagTriggerSignature, kDiagTriggerCode, kDiagTriggerRequestSize - vki_wire::kHeaderSize);
  std::memcpy(buffer.data() + kDiagTriggerActionOffset, &action, 4);
  std::memcpy(buffer.data() + kDiagTriggerTypeOffset, &type, 4);
  if (action == kDiagTriggerSet && data != nullptr) {
    std::memcpy(buffer.data() + kDiagTriggerSetOffset, data,
                std::min<uint32_t>(size, kDiagTriggerRequestSize - kDiagTriggerSetOffset));
  }
  TLDebugLog<Copy>(kLogInfo, "EventTriggerFunc: Before DoIOControl");
  uint32_t returned = 0;
  const TL_STATUS status = DoIoControl<Copy>(ctrlId, buffer.data(), kDiagTriggerRequestSize, &returned);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "EventTriggerFunc: DoIoControl failed with retVal = 0x%x", status);
    return TL_ERR_IOCTL_FAILED;
  }
  const uint32_t code = returnCode(buffer);
  TLDebugLog<Copy>(kLogInfo, "EventTriggerFunc: DoIoControl Sucessfull ReturnCode = 0x%x", code);
  TL_STATUS result = TL_SUCCESS;
  // The call itself went through here; ReturnCode tells what became of the trigger request. Each
  // known refusal gets its own library status, and `data` is written only for code 0 on a get.
  switch (code) {
  case 0:
    if (action == kDiagTriggerGet && data != nullptr) {
      TLDebugLog<Copy>(kLogInfo, "EventTriggerFunc: It is GET_TRIGGERS\n");
      std::memcpy(data, buffer.data() + kDiagTriggerGetOffset,
                  std::min<uint32_t>(size, kDiagTriggerRequestSize - kDiagTriggerGetOffset));
    }
    break;
  case kDiagTriggerReturnInvalidType: result = TL_ERR_TRIGGER_TYPE; break;
  case kDiagTriggerReturnInvalidAction: result = TL_ERR_TRIGGER_ACTION; break;
  case kDiagTriggerReturnNotSet: result = TL_ERR_TRIGGER_NOT_SET; break;
  case kDiagTriggerReturnBadData: result = TL_ERR_TRIGGER_DATA; break;
  case kDiagTriggerReturnBusy: result = TL_ERR_TRIGGER_BUSY; break;
  default:
    // A code the library does not know is no success.
    TLDebugLog<Copy>(kLogError, "SCSITriggerFunc: DEFAULT: ReturnCode 0x%x", code);
    result = TL_ERR_IOCTL_FAILED;
    break;
  }
  TLDebugLog<Copy>(kLogInfo, "SendDiagnosticTriggerIoctl: Exit ");
  return result;
}

template <typename Copy> TL_STATUS registerBuffer(TL_LIB_CMD_PARAM_S *plcp) {
  // The size is checked before the pointer, so an empty command reports a data size error even
  // when pData is null too.
  if (plcp->dataSize < kRegisterInputSize) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  const auto *in = static_cast<const uint8_t *>(plcp->pData);
  if (in[0] != kDiagBufferTypeTrace) return TL_ERR_DIAG_BUFFER_TYPE;
  uint32_t size = 0;
  std::memcpy(&size, in + 4, 4);
  // The minimum itself is refused, and so is a size that is not a whole number of 4-byte words:
  // 65538 leaves 2 over.
  if (size <= kDiagMinBufferSize || size % 4 != 0) return TL_ERR_DIAG_BUFFER_SIZE;
  MPI_DIAG_REGISTER r = {};
  r.traceLevel = in[1];
  r.bufferType = kDiagBufferTypeTrace;
  std::memcpy(&r.diagnosticFlags, in + 8, 4);
  std::memcpy(r.productSpecific, in + 12, sizeof r.productSpecific);
  r.requestedBufferSize = size;
  r.uniqueId = kDiagUniqueId;
  // The driver's answer lands in the local r and is dropped; the caller learns only the status.
  return SendDiagnosticIoctl<Copy>(plcp->ctrlId, kDiagOpRegister, &r, sizeof r);
}

template <typename Copy> TL_STATUS queryBuffer(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < kQueryRecordSize) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) {
    TLDebugLog<Copy>(kLogError, "SendReceiveDiagBufferQueryFunc: Memory alloc failed for PtrDiagnosticBufferQuery\n");
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  auto *record = static_cast<uint8_t *>(plcp->pData);
  if (record[0] != kDiagBufferTypeTrace) return TL_ERR_DIAG_BUFFER_TYPE;
  MPI_DIAG_QUERY q = {};
  // registerBuffer sends this same id, which is how the later operations name the buffer it
  // registered.
  q.uniqueId = kDiagUniqueId;
  const TL_STATUS status = SendDiagnosticIoctl<Copy>(plcp->ctrlId, kDiagOpQuery, &q, sizeof q);
  if (status != TL_SUCCESS) return status;
  // Only bytes 2 to 7 of the caller's record change, and only on success: the flags at 2 and the
  // total size at 4.
  std::memcpy(record + 2, &q.applicationFlags, 2);
  std::memcpy(record + 4, &q.totalBufferSize, 4);
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS readBuffer(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < kReadRecordSize) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  const auto *record = static_cast<const uint8_t *>(plcp->pData);
  if (record[0] != kDiagBufferTypeTrace) return TL_ERR_DIAG_BUFFER_TYPE;
  uint8_t *destination = nullptr;
  const uint32_t *countPointer = nullptr;
  // The record carries addresses, not data. They are copied out bytewise since the record may not
  // be aligned for pointers.
  std::memcpy(&destination, record + 8, sizeof destination);
  std::memcpy(&countPointer, record + 16, sizeof countPointer);
  // Order matters: the count is dereferenced only after its address is known not to be null. A
  // zero count is an error, not an empty read.
  if (destination == nullptr || countPointer == nullptr || *countPointer == 0) return TL_ERR_DIAG_BUFFER_SIZE;
  const uint32_t count = *countPointer;
  std::vector<uint8_t> request;
  try {
    request.assign(sizeof(MPI_DIAG_READ) + kDiagReadPiece, 0);
  } catch (const std::bad_alloc &) {
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  // Reads in pieces of at most kDiagReadPiece. A count of two pieces plus 100 bytes gives offsets
  // 0, one piece and two pieces, the last with bytesToRead 100. If a later piece fails, the
  // earlier ones are already in the destination, and the caller's count is not updated.
  for (uint32_t at = 0; at < count;) {
    const uint32_t piece = std::min(kDiagReadPiece, count - at);
    // Cleared for each piece, so bytes that a short answer does not cover are zero and not left
    // over from the piece before.
    std::fill(request.begin(), request.end(), 0);
    MPI_DIAG_READ r = {};
    r.startingOffset = at;
    r.bytesToRead = piece;
    r.uniqueId = kDiagUniqueId;
    std::memcpy(request.data(), &r, sizeof r);
    const TL_STATUS status =
        SendDiagnosticIoctl<Copy>(plcp->ctrlId, kDiagOpRead, request.data(), piece + sizeof(MPI_DIAG_READ));
    if (status != TL_SUCCESS) return status;
    std::memcpy(destination + at, request.data() + sizeof(MPI_DIAG_READ), piece);
    at += piece;
  }
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS releaseBuffer(TL_LIB_CMD_PARAM_S *plcp, uint32_t operation) {
  // Only the type byte is read, so one byte of data is enough. Release and unregister differ in
  // the operation code alone; both send just the four-byte id.
  if (plcp->dataSize == 0) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  if (static_cast<const uint8_t *>(plcp->pData)[0] != kDiagBufferTypeTrace) return TL_ERR_DIAG_BUFFER_TYPE;
  uint32_t id = kDiagUniqueId;
  return SendDiagnosticIoctl<Copy>(plcp->ctrlId, operation, &id, sizeof id);
}

template <typename Copy> TL_STATUS trigger(TL_LIB_CMD_PARAM_S *plcp, uint32_t type, uint32_t action) {
  // The master trigger travels inside the command, in cmdParam_4b, so neither pData nor dataSize
  // is looked at.
  if (type == kDiagTriggerMaster) {
    TLDebugLog<Copy>(kLogInfo, "MasterTriggerFunc: CTRL ID 0x%x \n", plcp->ctrlId);
    const TL_STATUS status =
        SendDiagnosticTriggerIoctl<Copy>(plcp->ctrlId, action, type, &plcp->cmdParam_4b[0], kDiagTriggerMasterSize);
    TLDebugLog<Copy>(kLogInfo, "MasterTriggerFunc: Exit \n");
    return status;
  }
  // Set and get need the exact structure size, not merely enough room, and a null pData gives the
  // same error. Clear moves no data, so it passes with pData null.
  if (action != kDiagTriggerClear) {
    const uint32_t size = type == kDiagTriggerMpi ? kDiagTriggerMpiSize : kDiagTriggerEventSize;
    if (plcp->dataSize != size || plcp->pData == nullptr) return TL_ERR_INCORRECT_DATA_SIZE;
  }
  if (type == kDiagTriggerEvent) TLDebugLog<Copy>(kLogInfo, "EventTriggerFunc: CTRL ID 0x%x \n", plcp->ctrlId);
  return SendDiagnosticTriggerIoctl<Copy>(plcp->ctrlId, action, type, plcp->pData, plcp->dataSize);
}

} // namespace

template <typename Copy> TL_STATUS DiagnosticCommand(TL_LIB_CMD_PARAM_S *plcp) {
  switch (plcp->cmd) {
  case TL_DIAG_BUFFER_QUERY: return queryBuffer<Copy>(plcp);
  case TL_DIAG_BUFFER_REGISTER: return registerBuffer<Copy>(plcp);
  case TL_DIAG_BUFFER_READ: return readBuffer<Copy>(plcp);
  case TL_DIAG_BUFFER_RELEASE: return releaseBuffer<Copy>(plcp, kDiagOpRelease);
  case TL_DIAG_BUFFER_UNREGISTER: return releaseBuffer<Copy>(plcp, kDiagOpUnregister);
  default: break;
  }
  if (plcp->cmd < TL_SET_MASTER_TRIGGER || plcp->cmd > TL_CLEAR_MPI_TRIGGER) {
    return TL_ERR_INVALID_CMD;
  }
  // The trigger commands must stay consecutive, three to a type, with types and actions in the
  // order of their constants. Index 7 gives 7 / 3 = 2 and 7 % 3 = 1: the second type after master,
  // action 1.
  const uint32_t index = plcp->cmd - TL_SET_MASTER_TRIGGER;
  return trigger<Copy>(plcp, kDiagTriggerMaster + index / 3, index % 3);
}

#define TARNLIB_DIAG(Copy) template TL_STATUS DiagnosticCommand<Copy>(TL_LIB_CMD_PARAM_S *);
// The template body is visible only here, so each copy that calls it must be instantiated here to
// link.
TARNLIB_DIAG(ItCopy)
TARNLIB_DIAG(Ir3Copy)
#undef TARNLIB_DIAG

} // namespace tarnlib
