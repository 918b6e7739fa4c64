/*
 * Runs SCSI, SATA, SMP and NVMe commands that a caller packs into a variable-length record, and
 * writes the answers back into that record. The Send handlers check the parameter block and,
 * except for SMP, find the device in the cache and rewrite the record's device field before they
 * call the matching Fire function. A Fire function checks the record's lengths, builds the MPI
 * request, reads into a buffer of its own and goes through mpiExchange. A failed exchange is
 * returned as it is, while a bad IOC status in the reply is returned on top of a base code.
 */
#include "tarnlib/passthru.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "tarnlib/library.h"
#include "tarnlib/os_layer.h"
#include "tarnlib/os_seam.h"
#include "tarnlib/pd_cache.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/scsi/cdb.h"

namespace tarnlib {

namespace {

constexpr uint32_t kReplySize = 256;
constexpr uint32_t kSenseSize = 256;
constexpr uint32_t kBusyWaitMs = 1000;

// Callers pass a status already masked with kIocStatusMask, so bits outside the mask do not reach
// the result.
TL_STATUS iocResult(uint16_t status) { return TL_ERR_IOC_STATUS_BASE | status; }

// A buffer of n bytes, or false when it cannot be had.
bool allocate(std::vector<uint8_t> *buffer, size_t n) {
  try {
    // The zero fill means that bytes the exchange does not write read as zero. A size of 0
    // succeeds with an empty buffer.
    buffer->assign(n, 0);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// Whether `head` bytes and then `parts` more fit in a record of `recordSize` bytes.
bool fits(uint32_t recordSize, uint32_t head, uint64_t parts) {
  // The first test must come first, or the subtraction would wrap for a record shorter than its
  // head. With a 100-byte record and a 60-byte head, 40 more bytes fit and 41 do not. The parts
  // are 64 bits wide so that two 32-bit lengths can be added without wrapping: 0xFFFFFFFF + 2
  // would be 1 in 32 bits and would pass.
  return recordSize >= head && parts <= static_cast<uint64_t>(recordSize - head);
}

struct SenseCodes {
  uint8_t format, key, asc, ascq;
};

// The response code in the first byte tells which of two layouts holds the key, ASC and ASCQ. An
// unknown code yields an illegal request, which senseIsBusy does not count as busy, so unreadable
// sense does not by itself cause a retry. The raw bytes in the caller's record stay as they came.
template <typename Copy> SenseCodes decodeSense(const uint8_t *sense) {
  using namespace scsi;
  SenseCodes c = {static_cast<uint8_t>(sense[0] & kSenseResponseCodeMask), 0, 0, 0};
  if (c.format == kSenseFixedCurrent || c.format == kSenseFixedDeferred) {
    c.key = sense[kSenseFixedKeyOffset] & kSenseKeyMask;
    c.asc = sense[kSenseFixedAscOffset];
    c.ascq = sense[kSenseFixedAscqOffset];
  } else if (c.format == kSenseDescriptorCurrent || c.format == kSenseDescriptorDeferred) {
    c.key = sense[kSenseDescriptorKeyOffset] & kSenseKeyMask;
    c.asc = sense[kSenseDescriptorAscOffset];
    c.ascq = sense[kSenseDescriptorAscqOffset];
  } else {
    TLDebugLog<Copy>(kLogError,
                     "FireScsiCmd: Sense data does not have valid response format, "
                     "SenseData[0]:x%x set to 0x05/0x20/0x00",
                     sense[0]);
    c.key = kSenseIllegalRequest;
    c.asc = kAscInvalidOpcode;
    c.ascq = 0;
  }
  TLDebugLog<Copy>(kLogError, "FireScsiCmd: SenseFormat:0x%x SenseKey:0x%x ASC:0x%x ASCQ:0x%x",
                   c.format, c.key, c.asc, c.ascq);
  return c;
}

// A device that is becoming ready or reports a reset or changed priority is asked again.
bool senseIsBusy(const SenseCodes &c) {
  using namespace scsi;
  // A not-ready key with one of these two ASCs is settled inside this block; other combinations
  // fall through to the tests below.
  if (c.key == kSenseNotReady && (c.asc == kAscNoAdditionalSense || c.asc == kAscNotReady)) {
    if (c.asc == kAscNoAdditionalSense) return c.ascq == 0;
    // These qualifiers count as busy under kAscNotReady alone. ASCQ 0x01 is asked again, while
    // 0x03 is not in the list and goes back to the caller at once.
    static constexpr uint8_t kBusyQualifiers[] = {0x00, 0x01, 0x02, 0x07, 0x09, 0x11, 0x1A, 0xF2};
    return std::find(std::begin(kBusyQualifiers), std::end(kBusyQualifiers), c.ascq) !=
           std::end(kBusyQualifiers);
  }
  // The key is not looked at here, so this ASC means busy whichever key comes with it. The
  // changed-priority case below needs key, ASC and ASCQ to match.
  if (c.asc == kAscPowerOnReset) return true;
  return c.key == kSenseUnitAttention && c.asc == kAscParametersChanged &&
         c.ascq == kAscqPriorityChanged;
}

// The data of one exchange: its buffer, the bytes written from it and the room read into it.
struct Transfer {
  // Once set, in and out point into this buffer. It must not be resized afterwards, and a copy of
  // the struct would still point at the first one's bytes. Left untouched, the struct describes an
  // exchange without data.
  std::vector<uint8_t> data;
  MpiBytes in;
  MpiRoom out;
};

// A buffer of `length` bytes that the exchange reads into; false (logged under the builder's
// name) when it cannot be had.
template <typename Copy> bool readInto(const char *builder, uint32_t length, Transfer *t) {
  if (!allocate(&t->data, length)) {
    TLDebugLog<Copy>(kLogError, "%s: Memory alloc failed\n", builder);
    return false;
  }
  t->out = {t->data.data(), length};
  return true;
}

// A copy of the record's `length` bytes at `source` that the exchange writes.
template <typename Copy>
bool writeFrom(const char *builder, const uint8_t *source, uint32_t length, Transfer *t) {
  if (!allocate(&t->data, length)) {
    TLDebugLog<Copy>(kLogError, "%s: Memory alloc failed\n", builder);
    return false;
  }
  // An empty vector may give a null data pointer, which memcpy must not be handed even for zero
  // bytes.
  if (length > 0) std::memcpy(t->data.data(), source, length);
  t->in = {t->data.data(), length};
  return true;
}

// Shared by the direction switches of the SCSI, SATA and NVMe paths, which return its status
// before anything is sent.
template <typename Copy> TL_STATUS invalidDirection(const char *builder, uint8_t direction) {
  TLDebugLog<Copy>(kLogError, "%s: Invalid direction. Must be either read or write. dir %d\n", builder,
                   direction);
  return TL_ERR_INVALID_DIRECTION;
}

// The SCSI I/O request of a record (a RAID pass-through to a volume member where the copy has
// one).
template <typename Copy>
MPI_SCSI_IO_REQUEST scsiRequest(uint16_t devHandle, const TL_SCSI_PASSTHRU_S &record, bool raidPath) {
  MPI_SCSI_IO_REQUEST request = {};
  request.devHandle = devHandle;
  request.function = Copy::kHasRaidPath && raidPath ? MPI_FUNCTION_RAID_SCSI_IO_PASSTHROUGH
                                                     : MPI_FUNCTION_SCSI_IO_REQUEST;
  // The CDB's length travels in the I/O flags. It also sizes the copy into request.cdb below, so
  // the caller must have bounded it first, as FireScsiCmd does.
  request.ioFlags = record.cdbLength;
  request.dataLength = record.dataSize;
  // The LUN goes into the second byte of the field; the other bytes stay zero from the
  // initialiser.
  request.lun[1] = record.lun;
  std::memcpy(request.cdb, record.cdb, record.cdbLength);
  request.sglOffset0 = mpi_wire::kMpiScsiIoSglOffset;
  return request;
}

// The request's control and the exchange's direction and data, by the record's direction.
template <typename Copy>
TL_STATUS scsiTransfer(const TL_SCSI_PASSTHRU_S &record, MPI_SCSI_IO_REQUEST *request, Transfer *t,
                       MpiOptions *options) {
  switch (record.direction) {
  case TL_DIR_READ:
    // A readControl of 0 or 1 asks for an ordinary read. A value of 2 or more sends the no-data
    // control instead, though the buffer, the data length and the read direction stay those of a
    // read.
    request->control = record.readControl <= 1 ? mpi_wire::kMpiScsiIoControlRead
                                               : mpi_wire::kMpiScsiIoControlNoData;
    if (!readInto<Copy>("FireScsiCmd", record.dataSize, t)) return TL_ERR_MEMORY_ALLOC_FAILED;
    options->direction = mpi_wire::kMpiDirRead | mpi_wire::kMpiDirFlag4000;
    return TL_SUCCESS;
  case TL_DIR_WRITE:
    request->control = mpi_wire::kMpiScsiIoControlWrite;
    // The data is copied once, before the first attempt, and each retry sends this same copy.
    if (!writeFrom<Copy>("FireScsiCmd", record.data, record.dataSize, t)) return TL_ERR_MEMORY_ALLOC_FAILED;
    options->direction = mpi_wire::kMpiDirWrite | mpi_wire::kMpiDirFlag4000;
    return TL_SUCCESS;
  case TL_DIR_NONE:
    request->control = mpi_wire::kMpiScsiIoControlNoData;
    // The record's dataSize may be nonzero here, so the length set by scsiRequest is cleared to
    // agree with the transfer, which stays empty.
    request->dataLength = 0;
    options->direction = mpi_wire::kMpiDirRead | mpi_wire::kMpiDirFlag4000;
    return TL_SUCCESS;
  default: return invalidDirection<Copy>("FireScsiCmd", record.direction);
  }
}

// How one answered attempt of a SCSI command ended: its result, whether the drive was busy,
// and whether the result is final whatever the retries left.
struct ScsiAttempt {
  TL_STATUS result = TL_SUCCESS;
  bool busy = false;
  bool final = false;
};

// The autosense of a CHECK CONDITION: kept in the record, decoded, and whether it says busy.
template <typename Copy>
void takeSense(TL_SCSI_PASSTHRU_S *record, const uint8_t *sense, uint16_t iocStatus, uint32_t retries,
               ScsiAttempt *attempt) {
  std::memcpy(record->senseData, sense, TL_SCSI_SENSE_LENGTH);
  TLDebugHexDump<Copy>(kLogError, "SCSI CMD: psp->pRequestSenseData", sense, TL_SCSI_SENSE_LENGTH);
  const SenseCodes codes = decodeSense<Copy>(sense);
  // Sense that is not busy leaves the attempt's result alone. With a good IOC status the call then
  // returns TL_SUCCESS, and the drive's refusal shows only in the record's scsiStatus and
  // senseData, which callers must look at.
  if (!senseIsBusy(codes)) return;
  // A copy whose answer follows the IOC status alone reads a busy drive whose reply the IOC
  // took as GOOD (the drive stays listed); a drive's refusal is never read so.
  if (Copy::kReadsBusyAsGood && iocStatus == MPI_IOCSTATUS_SUCCESS) record->scsiStatus = scsi::kStatusGood;
  attempt->busy = true;
  TLDebugLog<Copy>(kLogError,
                   "FireScsiCmd: SenseFormat:0x%x SenseKey:0x%x ASC:0x%x ASCQ:0x%x, "
                   "Retry:%d set busy_state\n",
                   codes.format, codes.key, codes.asc, codes.ascq, retries);
  // Only such a copy waits and turns the busy answer into an error. Elsewhere busy is merely
  // noted, and the result is left to the IOC status.
  if (Copy::kRetriesBusyDrives) {
    TLDebugLog<Copy>(kLogError, "FireScsiCmd: Retry:0x%x set busy_state", retries);
    deviceSeam().sleepMilliseconds(kBusyWaitMs);
    attempt->result = TL_ERR_SCSI_BUSY;
  }
}

// An attempt's reply: the SCSI status and the data read into the record, the sense, and the
// IOC status's answer (a short transfer is success with its count).
template <typename Copy>
ScsiAttempt takeScsiReply(TL_SCSI_PASSTHRU_S *record, const uint8_t *reply, const uint8_t *sense,
                          const std::vector<uint8_t> &data, uint32_t retries) {
  ScsiAttempt attempt;
  MPI_SCSI_IO_REPLY rep;
  std::memcpy(&rep, reply, sizeof rep);
  // Bits outside the mask would make the comparisons below miss, so they are dropped first.
  const uint16_t iocStatus = rep.iocStatus & mpi_wire::kIocStatusMask;
  record->scsiStatus = rep.scsiStatus;
  // The data is copied before the IOC status is judged, so a command that ends in an error still
  // hands back what the buffer holds. It also has to come before dataSize is shrunk for a short
  // transfer.
  if (record->direction == TL_DIR_READ && record->dataSize > 0) {
    std::memcpy(record->data, data.data(), record->dataSize);
  }
  // The sense buffer is used only when the reply marks it valid. Otherwise it may hold nothing but
  // the zeros put there before the attempt, and the record's senseData keeps what the caller left
  // in it.
  if (rep.scsiStatus == scsi::kStatusCheckCondition &&
      (rep.scsiState & mpi_wire::kMpiScsiStateAutosenseValid) != 0) {
    takeSense<Copy>(record, sense, iocStatus, retries, &attempt);
  }
  // The result may already be TL_ERR_SCSI_BUSY from takeSense, and a good IOC status does not
  // clear it.
  if (iocStatus == MPI_IOCSTATUS_SUCCESS) return attempt;
  if (iocStatus == MPI_IOCSTATUS_SCSI_DEVICE_NOT_THERE && Copy::kAnswersGoneDeviceAsNoDevice) {
    TLDebugLog<Copy>(0x80, "%s: device is not present, it might be removed", "FireScsiCmd");
    attempt.result = TL_ERR_NO_DEVICE;
    // This ends the loop in FireScsiCmd even when the sense has just marked the drive as busy.
    attempt.final = true;
  } else if (iocStatus == MPI_IOCSTATUS_SCSI_DATA_UNDERRUN && rep.transferCount != 0) {
    TLDebugLog<Copy>(kLogError, "FireScsiCmd : psp->dataSize 0x%x pScsiIoRply->TransferCount 0x%x \n",
                     record->dataSize, rep.transferCount);
    // The count can only shrink the data length the record holds room for.
    record->dataSize = std::min(record->dataSize, rep.transferCount);
    // A read of 512 bytes that brought 36 ends here with dataSize 36. Success also replaces a busy
    // error, which stops the retries, so no further attempt runs with a dataSize smaller than the
    // length in the request. An underrun with a count of 0 takes the branch below and is an error.
    attempt.result = TL_SUCCESS;
  } else {
    // This replaces a busy error from takeSense, but the busy flag stays set, so the command can
    // still be retried.
    attempt.result = iocResult(iocStatus);
  }
  return attempt;
}

} // namespace

// A disk's target id is its device handle, while volumes are numbered down from the highest
// handle: with maxDevHandle 500, volume target 3 is handle 497. The bus plays no part. An unknown
// controller is refused for disks too, and devHandle is then left unwritten.
template <typename Copy>
TL_STATUS mapBusTargetToDevHandle(uint32_t ctrlId, uint32_t bus, uint32_t target,
                                  uint16_t *devHandle, bool volume) {
  (void)bus;
  const CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  if (ctrl == nullptr) return TL_ERR_INVALID_CTRL;
  *devHandle = static_cast<uint16_t>(volume ? ctrl->iocFacts.maxDevHandle - target : target);
  return TL_SUCCESS;
}

// The inverse of mapBusTargetToDevHandle: with maxDevHandle 500, volume handle 497 gives target 3.
// The bus is 0 on success. Both outputs are set to all ones first, so a refused controller does
// not leave old values in them.
template <typename Copy>
TL_STATUS mapDevHandleToBusTarget(uint32_t ctrlId, uint32_t *bus, uint32_t *target,
                                  uint16_t devHandle, bool volume) {
  *bus = 0xFFFFFFFF;
  *target = 0xFFFFFFFF;
  const CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  if (ctrl == nullptr) return TL_ERR_INVALID_CTRL;
  *bus = 0;
  *target = volume ? static_cast<uint32_t>(ctrl->iocFacts.maxDevHandle - devHandle) : devHandle;
  return TL_SUCCESS;
}

// The record must hold its whole header before the call, because dataSize is read from it for the
// first check. SendSCSIPassthru makes sure of that.
template <typename Copy>
TL_STATUS FireScsiCmd(uint32_t ctrlId, uint16_t devHandle, TL_SCSI_PASSTHRU_S *record,
                      uint32_t recordSize, bool raidPath) {
  if (!fits(recordSize, TL_SCSI_PASSTHRU_HDR_LEN, record->dataSize)) {
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  // This has to stand before scsiRequest, which copies cdbLength bytes into the request.
  if (record->cdbLength > TL_SCSI_MAX_CDB_LENGTH) return TL_ERR_INVALID_PARAM;
  MPI_SCSI_IO_REQUEST request = scsiRequest<Copy>(devHandle, *record, raidPath);
  Transfer t;
  MpiOptions options;
  const TL_STATUS prepared = scsiTransfer<Copy>(*record, &request, &t, &options);
  if (prepared != TL_SUCCESS) return prepared;
  uint8_t reply[kReplySize];
  uint8_t sense[kSenseSize];
  options.sense = {sense, sizeof sense};
  options.timeout = record->timeout;

  // A busy drive is asked again, up to the ini file's count of retries.
  const uint32_t retryLimit = debugLog<Copy>().scsiCommandRetryCount;
  ScsiAttempt attempt;
  for (uint32_t retries = 0;; ++retries) {
    // Both buffers are cleared for each attempt, so an earlier attempt's status or sense cannot be
    // taken for this one's.
    std::memset(reply, 0, sizeof reply);
    std::memset(sense, 0, sizeof sense);
    // The address of the array is passed on purpose: the template takes the room from sizeof
    // *reply, which is then 256. The plain name would decay to a byte pointer and give a room of
    // 1.
    const TL_STATUS sent = mpiExchange<Copy>(ctrlId, request, &reply, t.in, t.out, options);
    if (sent != TL_SUCCESS) {
      if (Copy::kLogsFailedAttempts) {
        TLDebugLog<Copy>(kLogError, "busy_state = %d, retry=%d, rval=%d\n", attempt.busy ? 1 : 0, retries, sent);
      }
      attempt.result = sent;
      // The busy flag here is still the previous attempt's. An exchange that fails on the first
      // attempt ends the loop, while one that fails after a busy answer is tried again within the
      // limit.
      if (!attempt.busy) break;
    } else {
      attempt = takeScsiReply<Copy>(record, reply, sense, t.data, retries);
      if (attempt.final) break;
    }
    // A retry needs both a busy drive and an error result. A limit of 3 allows four attempts,
    // retries 0 to 3, and a limit of 0 allows one. The wait in takeSense comes before this test,
    // so the last busy attempt waits as well.
    if (!attempt.busy || attempt.result == TL_SUCCESS || retries >= retryLimit) break;
  }
  return attempt.result;
}

// The record's data area holds statusLength bytes for the status FIS and then the payload. With a
// statusLength of 20 and a dataSize of 512, the payload takes bytes 20 to 531.
template <typename Copy>
TL_STATUS FireSATACmd(uint32_t ctrlId, TL_STP_PASSTHRU_S *record, uint32_t recordSize) {
  // The bound on statusLength limits the later copy out of the reply, and the 64-bit sum keeps
  // both areas inside the record.
  if (record->statusLength > TL_STP_MAX_STATUS_LENGTH ||
      !fits(recordSize, TL_STP_PASSTHRU_HDR_LEN,
            static_cast<uint64_t>(record->statusLength) + record->dataSize)) {
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  uint16_t handle = 0;
  TL_STATUS status = mapBusTargetToDevHandle<Copy>(ctrlId, 0, record->device, &handle, false);
  if (status != TL_SUCCESS) return status;
  MPI_SATA_PASSTHROUGH_REQUEST request = {};
  request.devHandle = handle;
  request.function = MPI_FUNCTION_SATA_PASSTHROUGH;
  request.passthroughFlags = record->flags;
  request.dataLength = record->dataSize;
  std::memcpy(request.commandFis, record->commandFis, sizeof request.commandFis);
  uint8_t *payload = record->data + record->statusLength;

  Transfer t;
  MpiOptions options;
  switch (record->direction) {
  case TL_DIR_READ:
  case TL_DIR_NONE:
    // Clearing the length first makes readInto below allocate an empty buffer, so the exchange is
    // offered no room for data.
    if (record->direction == TL_DIR_NONE) request.dataLength = 0;
    if (!readInto<Copy>("FireSATACmd", request.dataLength, &t)) return TL_ERR_MEMORY_ALLOC_FAILED;
    options.direction = mpi_wire::kMpiDirRead;
    break;
  case TL_DIR_WRITE:
    if (!writeFrom<Copy>("FireSATACmd", payload, record->dataSize, &t)) return TL_ERR_MEMORY_ALLOC_FAILED;
    options.direction = mpi_wire::kMpiDirWrite;
    break;
  default: return invalidDirection<Copy>("FireSATACmd", record->direction);
  }
  MPI_SATA_PASSTHROUGH_REPLY reply = {};
  options.timeout = record->timeout;
  status = mpiExchange<Copy>(ctrlId, request, &reply, t.in, t.out, options);
  if (status != TL_SUCCESS) return status;
  // Stored before the IOC status is judged, so the caller can read it after a failure too. The
  // status FIS and the payload are written to the record only on success.
  record->sasStatus = reply.sasStatus;
  const uint16_t iocStatus = reply.iocStatus & mpi_wire::kIocStatusMask;
  if (iocStatus != MPI_IOCSTATUS_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "FireSATACmd: STP Passthru failed!! maskedIOCStatus %x\n",
                     iocStatus);
    return iocResult(iocStatus);
  }
  const uint8_t *statusBytes = reinterpret_cast<const uint8_t *>(&reply) +
                               offsetof(MPI_SATA_PASSTHROUGH_REPLY, statusFis);
  std::memcpy(record->data, statusBytes, record->statusLength);
  if (record->direction == TL_DIR_READ && record->dataSize > 0) {
    std::memcpy(payload, t.data.data(), record->dataSize);
  }
  return TL_SUCCESS;
}

// In this record the room for the response comes first and the request frame follows it: with a
// responseLength of 32 and a requestLength of 16, the request takes bytes 32 to 47 of the data
// area.
template <typename Copy>
TL_STATUS FireSMPCmd(uint32_t ctrlId, TL_SMP_PASSTHRU_S *record, uint32_t recordSize) {
  // The request's length field has 16 bits; without this limit a length of 0x10000 would be sent
  // as 0.
  if (record->requestLength > 0xFFFF ||
      !fits(recordSize, TL_SMP_PASSTHRU_HDR_LEN,
            static_cast<uint64_t>(record->responseLength) + record->requestLength)) {
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  MPI_SMP_PASSTHROUGH_REQUEST request = {};
  request.passthroughFlags = 0;
  request.physicalPort = mpi_wire::kMpiSmpAnyPort;
  request.function = MPI_FUNCTION_SMP_PASSTHROUGH;
  request.requestDataLength = static_cast<uint16_t>(record->requestLength);
  request.sasAddress = record->sasAddress;
  std::vector<uint8_t> response;
  if (!allocate(&response, record->responseLength)) {
    TLDebugLog<Copy>(kLogError, "FireSMPCmd: Memory alloc failed\n");
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  // The request is sent straight from the record, while the response lands in its own buffer and
  // is copied to the front of the record at the end.
  const uint8_t *frame = record->data + record->responseLength;
  TLDebugHexDump<Copy>(kLogFirmware, "MSG_SMP_PASSTHROUGH_REQUEST", frame, record->requestLength);
  TLDebugHexDump<Copy>(kLogFirmware, "MSG_SMP_PASSTHROUGH_REQUEST", &request, sizeof request);
  MPI_SMP_PASSTHROUGH_REPLY reply = {};
  MpiBytes in;
  MpiRoom out;
  MpiOptions options;
  options.direction = mpi_wire::kMpiDirBoth;
  in = {frame, record->requestLength};
  out = {response.data(), record->responseLength};
  options.timeout = record->timeout;
  const TL_STATUS status = mpiExchange<Copy>(ctrlId, request, &reply, in, out, options);
  if (status != TL_SUCCESS) return status;
  TLDebugHexDump<Copy>(kLogFirmware, "MPI2_SMP_PASSTHROUGH_REPLY", &reply, sizeof reply);
  const uint16_t iocStatus = reply.iocStatus & mpi_wire::kIocStatusMask;
  record->sasStatus = reply.sasStatus;
  // An overrun is let through at this point: the part of the response that fitted is still copied
  // to the caller, and the last line then returns the overrun as an error.
  if (iocStatus != MPI_IOCSTATUS_SUCCESS && iocStatus != MPI_IOCSTATUS_SAS_SMP_DATA_OVERRUN) {
    // An internal error or an invalid field is a failure whatever the reply frame's size.
    TLDebugLog<Copy>(kLogError, "FireSMPCmd: SMP Passthru failed!! maskedIOCStatus %x\n",
                     iocStatus);
    return iocResult(iocStatus);
  }
  // A good IOC status is not enough: a nonzero SAS status fails the command, and the response is
  // not copied. The caller finds the code in the record's sasStatus.
  if (reply.sasStatus != 0) {
    TLDebugLog<Copy>(kLogError,
                     "FireSMPCmd: Non zero SASStatus. SASStatus from reply frame = 0x%X\n",
                     reply.sasStatus);
    return TL_ERR_IOCTL_FAILED;
  }
  if (record->responseLength > 0) {
    std::memcpy(record->data, response.data(), record->responseLength);
  }
  return iocStatus == MPI_IOCSTATUS_SUCCESS ? TL_SUCCESS : iocResult(iocStatus);
}

namespace {

// The lengths of an NVMe record: its data inside the record, the command and the error
// response within their bounds.
template <typename Copy> TL_STATUS nvmeLengths(const TL_NVME_ENCAP_PASSTHRU_S &record, uint32_t recordSize) {
  // FireNVMECmd calls this before it builds anything, because the command length sizes the copy
  // into the frame and the error response length sizes both the sense room and a copy out of a
  // fixed buffer.
  if (!fits(recordSize, TL_NVME_PASSTHRU_HDR_LEN, record.dataSize)) return TL_ERR_INCORRECT_DATA_SIZE;
  if (record.cmdLength > TL_NVME_MAX_CMD_LENGTH) {
    TLDebugLog<Copy>(kLogError,
                     "FireNVMECmd: pnvme->encapsulatedCmdLength 0x%X should be less than equal "
                     "to TL_NVME_MAX_CMD_LENGTH 0x%x\n",
                     record.cmdLength, TL_NVME_MAX_CMD_LENGTH);
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  if (record.errorResponseLength > TL_NVME_MAX_ERR_RSP_LENGTH) {
    TLDebugLog<Copy>(kLogError,
                     "FireNVMECmd: pnvme->errorResponseAllocationLength 0x%X should be less "
                     "than equal to TL_NVME_MAX_ERR_RSP_LENGTH 0x%x\n",
                     record.errorResponseLength, TL_NVME_MAX_ERR_RSP_LENGTH);
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  return TL_SUCCESS;
}

// The request frame of an NVMe record: the encapsulated request's head, then the command.
template <typename Copy>
bool nvmeFrame(uint16_t handle, const TL_NVME_ENCAP_PASSTHRU_S &record, std::vector<uint8_t> *frame) {
  // The frame grows with the command: a 64-byte command needs the head, 64 bytes and the trailer.
  // The trailer is not written afterwards and keeps its zeros.
  if (!allocate(frame, mpi_wire::kMpiNvmeRequestHead + record.cmdLength + mpi_wire::kMpiNvmeRequestTrailer)) {
    TLDebugLog<Copy>(kLogError, "FireNVMECmd: pMessageFrame Memory alloc failed\n");
    return false;
  }
  MPI_NVME_ENCAPSULATED_REQUEST request = {};
  request.devHandle = handle;
  request.function = MPI_FUNCTION_NVME_ENCAPSULATED;
  request.encapsulatedCommandLength = record.cmdLength;
  request.flags = record.flags;
  request.dataLength = record.dataSize;
  std::memcpy(frame->data(), &request, sizeof request);
  std::memcpy(frame->data() + mpi_wire::kMpiNvmeRequestHead, record.nvmeCmd, record.cmdLength);
  return true;
}

} // namespace

// Sends the frame made by nvmeFrame with the record's data, then stores the reply, the error
// response and, for a good read, the data in the record.
template <typename Copy>
TL_STATUS FireNVMECmd(uint32_t ctrlId, TL_NVME_ENCAP_PASSTHRU_S *record, uint32_t recordSize) {
  const TL_STATUS lengths = nvmeLengths<Copy>(*record, recordSize);
  if (lengths != TL_SUCCESS) return lengths;
  uint16_t handle = 0;
  if (mapBusTargetToDevHandle<Copy>(ctrlId, 0, record->device, &handle, false) != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "FireNVMECmd: mapBusTargetToDevHandle failed targetId: 0x%x \n",
                     record->device);
    return TL_ERR_INVALID_CTRL;
  }
  std::vector<uint8_t> frame;
  if (!nvmeFrame<Copy>(handle, *record, &frame)) return TL_ERR_MEMORY_ALLOC_FAILED;

  Transfer t;
  MpiOptions options;
  switch (record->direction) {
  case TL_DIR_READ:
  case TL_DIR_NONE:
    // Without a direction the record's dataSize is still sent and given room, but only TL_DIR_READ
    // copies the data back at the end.
    if (!readInto<Copy>("FireNVMECmd", record->dataSize, &t)) return TL_ERR_MEMORY_ALLOC_FAILED;
    options.direction = record->direction == TL_DIR_READ
                        ? mpi_wire::kMpiDirRead | mpi_wire::kMpiDirFlag2000
                        : mpi_wire::kMpiDirRead;
    break;
  case TL_DIR_WRITE:
    if (!writeFrom<Copy>("FireNVMECmd", record->data, record->dataSize, &t)) return TL_ERR_MEMORY_ALLOC_FAILED;
    options.direction = mpi_wire::kMpiDirWrite | mpi_wire::kMpiDirFlag2000;
    break;
  default: return invalidDirection<Copy>("FireNVMECmd", record->direction);
  }
  MPI_NVME_ENCAPSULATED_ERROR_REPLY reply = {};
  uint8_t errorResponse[TL_NVME_MAX_ERR_RSP_LENGTH] = {};
  // The buffer has the largest size allowed, while the room offered is what the caller asked for;
  // nvmeLengths has checked that it is no larger.
  options.sense = {errorResponse, record->errorResponseLength};
  options.timeout = record->timeout;
  // The frame's length varies, so it goes through the form of mpiExchange that takes bytes and a
  // size instead of a whole request record.
  const MpiBytes message = {frame.data(), static_cast<uint32_t>(frame.size())};
  const TL_STATUS status =
      mpiExchange<Copy>(ctrlId, message, MpiRoom{&reply, sizeof reply}, t.in, t.out, options);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "FireNVMECmd : NVME Encapsulated passthru failed\n");
    return status;
  }
  // The reply and the error response are stored before the IOC status is judged, so that a caller
  // can see why a command failed. A failed exchange returns above and leaves both fields as they
  // were.
  std::memcpy(record->mpiReply, &reply, sizeof reply);
  std::memcpy(record->errorResponse, errorResponse, record->errorResponseLength);
  TLDebugHexDump<Copy>(kLogError, "PTR_MPI26_NVME_ENCAPSULATED_ERROR_REPLY Dump", &reply,
                       sizeof reply);
  TLDebugHexDump<Copy>(kLogError, "NVME_COMPLETION_QUEUE_ENTRY_GENERIC Dump", errorResponse,
                       record->errorResponseLength);
  const uint16_t iocStatus = reply.iocStatus & mpi_wire::kIocStatusMask;
  if (iocStatus != MPI_IOCSTATUS_SUCCESS) {
    TLDebugLog<Copy>(kLogError,
                     "FireNVMECmd: NVME Encapsulated Passthru failed!! maskedIOCStatus %x\n",
                     iocStatus);
    return iocResult(iocStatus);
  }
  if (record->direction == TL_DIR_READ && record->dataSize > 0) {
    std::memcpy(record->data, t.data.data(), record->dataSize);
  }
  return TL_SUCCESS;
}

// --- The command entry's handlers ----------------------------------------------------------

namespace {

// The controller and the cache entry of a pass-through's device, or the status that refuses.
template <typename Copy>
TL_STATUS findDevice(const char *name, TL_LIB_CMD_PARAM_S *plcp, uint16_t deviceId,
                     PdEntry<Copy> *found) {
  // The controller is tested on its own so that a bad controller id and an unknown device give
  // different errors. A controller without a cache counts as having no such device.
  if (GetCtrl<Copy>(plcp->ctrlId) == nullptr) {
    TLDebugLog<Copy>(kLogError, Copy::kNoCtrlLog, name, plcp->ctrlId);
    return TL_ERR_INVALID_CTRL;
  }
  PdCache<Copy> *cache = pdCacheOf<Copy>(plcp->ctrlId);
  const PdEntry<Copy> *entry =
      cache != nullptr ? GetPdInfoByDeviceId<Copy>(cache, deviceId, false) : nullptr;
  if (entry == nullptr) return TL_ERR_NO_DEVICE;
  *found = *entry; // the entry may be rewritten by a later rebuild: keep a copy
  return TL_SUCCESS;
}

} // namespace

template <typename Copy> TL_STATUS SendSCSIPassthru(TL_LIB_CMD_PARAM_S *plcp) {
  // The header must be whole before record->device is read. The data behind it is checked against
  // the same size in FireScsiCmd.
  if (plcp->dataSize < TL_SCSI_PASSTHRU_HDR_LEN) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  auto *record = static_cast<TL_SCSI_PASSTHRU_S *>(plcp->pData);
  PdEntry<Copy> entry;
  const TL_STATUS status = findDevice<Copy>("SendSCSIPassthru", plcp, record->device, &entry);
  if (status != TL_SUCCESS) return status;
  uint16_t handle = entry.targetId;
  bool raidPath = false;
  if constexpr (Copy::kHasRaidPath) {
    // A disk number below the invalid mark is sent through the RAID path by its device handle;
    // other disks are addressed by target id. Either way the caller's device id is overwritten, so
    // it must be set again before the record is reused.
    if (entry.physDiskNum < TL_INVALID_PHYS_DISK) {
      record->device = entry.physDiskNum;
      handle = entry.deviceHandle;
      raidPath = true;
    } else {
      record->device = entry.targetId;
      // The status can be dropped: findDevice has just found the controller, and for a disk the
      // mapping yields the target id that handle already holds.
      mapBusTargetToDevHandle<Copy>(plcp->ctrlId, 0, entry.targetId, &handle, false);
    }
  } else {
    record->device = entry.targetId;
  }
  return FireScsiCmd<Copy>(plcp->ctrlId, handle, record, plcp->dataSize, raidPath);
}

// No device is looked up here, since the record itself carries the SAS address that the request
// goes to.
template <typename Copy> TL_STATUS SendSMPPassthru(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < TL_SMP_PASSTHRU_HDR_LEN) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  return FireSMPCmd<Copy>(plcp->ctrlId, static_cast<TL_SMP_PASSTHRU_S *>(plcp->pData),
                          plcp->dataSize);
}

template <typename Copy> TL_STATUS SendSTPPassthru(TL_LIB_CMD_PARAM_S *plcp) {
  // The smallest size accepted differs by copy; FireSATACmd then checks the header and both data
  // areas against the real size.
  if (plcp->dataSize < Copy::kStpMinSize) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  auto *record = static_cast<TL_STP_PASSTHRU_S *>(plcp->pData);
  PdEntry<Copy> entry;
  const TL_STATUS status = findDevice<Copy>("SendSTPPassthru", plcp, record->device, &entry);
  if (status != TL_SUCCESS) return status;
  // The record holds the target id in one byte: a larger one would address another device.
  if (entry.targetId > 0xFF) return TL_ERR_INVALID_PARAM;
  record->device = static_cast<uint8_t>(entry.targetId);
  return FireSATACmd<Copy>(plcp->ctrlId, record, plcp->dataSize);
}

template <typename Copy> TL_STATUS SendNVMEEncapPassthru(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < TL_NVME_PASSTHRU_HDR_LEN) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  auto *record = static_cast<TL_NVME_ENCAP_PASSTHRU_S *>(plcp->pData);
  PdEntry<Copy> entry;
  const TL_STATUS status =
      findDevice<Copy>("SendNVMEEncapPassthru", plcp, record->device, &entry);
  if (status != TL_SUCCESS) return status;
  // From here on the field holds the target id, which FireNVMECmd maps to a device handle.
  record->device = entry.targetId;
  return FireNVMECmd<Copy>(plcp->ctrlId, record, plcp->dataSize);
}

// The templates are defined in this source file, so other units can link only to the copies
// instantiated here. A new copy or a new function needs its own line.
#define TARNLIB_PASSTHRU(Copy)                                                                 \
  template TL_STATUS FireScsiCmd<Copy>(uint32_t, uint16_t, TL_SCSI_PASSTHRU_S *, uint32_t,     \
                                       bool);                                                  \
  template TL_STATUS FireSATACmd<Copy>(uint32_t, TL_STP_PASSTHRU_S *, uint32_t);               \
  template TL_STATUS FireSMPCmd<Copy>(uint32_t, TL_SMP_PASSTHRU_S *, uint32_t);                \
  template TL_STATUS mapBusTargetToDevHandle<Copy>(uint32_t, uint32_t, uint32_t, uint16_t *,   \
                                                   bool);                                      \
  template TL_STATUS mapDevHandleToBusTarget<Copy>(uint32_t, uint32_t *, uint32_t *, uint16_t, \
                                                   bool);                                      \
  template TL_STATUS SendSCSIPassthru<Copy>(TL_LIB_CMD_PARAM_S *);                             \
  template TL_STATUS SendSMPPassthru<Copy>(TL_LIB_CMD_PARAM_S *);                              \
  template TL_STATUS SendSTPPassthru<Copy>(TL_LIB_CMD_PARAM_S *);
TARNLIB_PASSTHRU(ItCopy)
TARNLIB_PASSTHRU(Ir3Copy)
#undef TARNLIB_PASSTHRU
template TL_STATUS FireNVMECmd<ItCopy>(uint32_t, TL_NVME_ENCAP_PASSTHRU_S *, uint32_t);
// The NVMe pair is instantiated for ItCopy alone, so a use with Ir3Copy elsewhere would not link.
template TL_STATUS SendNVMEEncapPassthru<ItCopy>(TL_LIB_CMD_PARAM_S *);

} // namespace tarnlib
