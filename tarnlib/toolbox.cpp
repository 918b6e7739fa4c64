// The toolbox clean: the erase of flash regions (command TL_CLEAR_CTRL_FLASH and the firmware downgrade).
#include <iterator>

#include "tarnlib/flash.h"
#include "tarnlib/os_layer.h"
#include "tarnlib/os_seam.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/messages.h"

namespace tarnlib {

namespace {

using namespace mpi_wire;

// One row ties the option byte a caller sends to the flags word of the clean request.
// ClearCtrlFlash compares the option value itself and does not use it as an index.
struct EraseOption {
  uint8_t option;
  uint32_t flags;
};

// In option order: a copy offers the options up to its last.
constexpr EraseOption kEraseOptions[] = {
    {1, 0x00000001}, {2, 0x08000000}, {3, kToolboxCleanPersistentPages}, {4, 0x40000000},
    {5, 0x80000000}, {6, 0x00000004}, {7, 0xC0000004},                   {8, 0x02000000},
    {9, 0x00000010}, {10, 0x00000008},
};

} // namespace

// Sends a single clean request with no data in either direction. Success takes two answers:
// mpiExchange must report that the exchange went through, and the status in the reply must be
// zero.
template <typename Copy> TL_STATUS UseToolBoxToClean(uint32_t ctrlId, uint32_t flags) {
  TLDebugLog<Copy>(kLogInfo, "UseToolBoxToClean : flags = %x\n", flags);
  if (flags != kToolboxCleanPersistentPages && flags != kToolboxCleanPersistentRegion) {
    return TL_ERR_CLEAN_FLAGS;
  }
  // The lookup runs only for a copy that sets kCleanChecksCtrl; for the other copies ctrlId goes
  // to the exchange without being looked up here.
  if (Copy::kCleanChecksCtrl && GetCtrl<Copy>(ctrlId) == nullptr) return TL_ERR_INVALID_CTRL;
  MPI_TOOLBOX_CLEAN_REQUEST request = {};
  request.tool = kMpiToolboxClean;
  request.function = MPI_FUNCTION_TOOLBOX;
  request.flags = flags;
  MPI_DEFAULT_REPLY reply = {};
  MpiOptions options;
  options.direction = kMpiDirWrite;
  options.timeout = Copy::kCleanTimeoutSeconds;
  const TL_STATUS status = mpiExchange<Copy>(ctrlId, request, &reply, {}, {}, options);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "UseToolBoxToClean : Failed to erase man pages in persistent region\n");
    return status;
  }
  // The bits outside the mask must go before the comparisons below, or a set one would make a good
  // status look like a failure.
  const uint16_t iocStatus = reply.iocStatus & kIocStatusMask;
  // This status differs from the others only in its log text: the return code is built in the same
  // way, so callers can treat both alike.
  if (iocStatus == MPI_IOCSTATUS_INVALID_FIELD) {
    TLDebugLog<Copy>(kLogError, "UseToolBoxToClean : Existing firmware does not support this operation\n");
    return TL_ERR_IOC_STATUS_BASE | iocStatus;
  }
  if (iocStatus != 0) {
    // A region that was not erased is a failure: the downgrade must not go on over it.
    TLDebugLog<Copy>(kLogError, "UseToolBoxToClean : IOCStatus = %d\n", iocStatus);
    return TL_ERR_IOC_STATUS_BASE | iocStatus;
  }
  return TL_SUCCESS;
}

// The option is taken from cmdParam_1b[0]; pData and dataSize play no part. The status of the
// clean is returned unchanged after it is logged.
template <typename Copy> TL_STATUS ClearCtrlFlash(TL_LIB_CMD_PARAM_S *plcp) {
  if (GetCtrl<Copy>(plcp->ctrlId) == nullptr) return TL_ERR_INVALID_CTRL;
  const uint8_t option = plcp->cmdParam_1b[0];
  const EraseOption *found = nullptr;
  // An option must both have a row and lie within the copy's limit. With a limit of 8, option 9
  // finds its row but is still refused, and option 0 has no row at all. The option numbers are
  // distinct, so at most one row can match.
  for (const EraseOption &o : kEraseOptions) {
    if (o.option == option && o.option <= Copy::kLastEraseOption) found = &o;
  }
  // The refusal comes before any request is built, so an unknown option erases nothing.
  if (found == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s", Copy::kEraseOptionRefusedLog);
    return TL_ERR_ERASE_OPTION;
  }
  TLDebugLog<Copy>(kLogInfo, "%s: Erase option %d", "ClearCtrlFlash", found->flags);
  const TL_STATUS status = UseToolBoxToClean<Copy>(plcp->ctrlId, found->flags);
  if (status == TL_SUCCESS) {
    TLDebugLog<Copy>(kLogInfo, "%s: Clear Flash Successful", "ClearCtrlFlash");
  } else {
    TLDebugLog<Copy>(kLogError, "%s: Clear Flash Failed 0x%x", "ClearCtrlFlash", status);
  }
  return status;
}

namespace {

// Slept before each PSoC read request is sent; the other actions do not wait.
constexpr uint32_t kPsocReadWaitMs = 50;
// The length fields of the request are filled through a cast to uint16_t, so this is the longest
// transfer they can state.
constexpr uint32_t kMaxPsocTransfer = 65535;

// One ISTWI request on the PSoC channel: reserve, release, write (data sent) or read (data
// into the caller's buffer).
template <typename Copy>
TL_STATUS psocChannel(const char *name, TL_LIB_CMD_PARAM_S *plcp, uint8_t action) {
  // Reserve and release carry no data, so they skip the buffer check and may come with a null
  // pData.
  const bool data = action == kMpiIstwiRead || action == kMpiIstwiWrite;
  // The upper bound protects the casts below: a dataSize of 70000 would otherwise be sent as 4464.
  if (data && (plcp->pData == nullptr || plcp->dataSize == 0 || plcp->dataSize > kMaxPsocTransfer)) {
    TLDebugLog<Copy>(kLogError, "%s: Either plcp or pData/dataSize was NULL", name);
    return TL_ERR_NULL_DATA_PTR;
  }
  if (GetCtrl<Copy>(plcp->ctrlId) == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: pCtrl is NULL, ctrlId %d", name, plcp->ctrlId);
    return TL_ERR_INVALID_CTRL;
  }
  // Zeroing matters because at most one of the two length fields is set below; the other must read
  // as 0.
  MPI_TOOLBOX_ISTWI_REQUEST request = {};
  request.tool = kMpiToolboxIstwi;
  request.function = MPI_FUNCTION_TOOLBOX;
  request.msgFlags = 1;
  request.action = action;
  request.deviceAddress = kMpiIstwiAddressPsocChannel;
  if (action == kMpiIstwiWrite) request.txDataLength = static_cast<uint16_t>(plcp->dataSize);
  if (action == kMpiIstwiRead) request.rxDataLength = static_cast<uint16_t>(plcp->dataSize);
  MPI_TOOLBOX_ISTWI_REPLY reply = {};
  MpiBytes in;
  MpiRoom out;
  MpiOptions options;
  // The buffer is attached to one side only: out for a read, in for a write. Reserve and release
  // leave both empty and still use the write direction.
  if (action == kMpiIstwiRead) {
    options.direction = kMpiDirRead;
    out = {plcp->pData, plcp->dataSize};
    // This blocks the calling thread, so a read takes at least this long.
    deviceSeam().sleepMilliseconds(kPsocReadWaitMs);
  } else {
    options.direction = kMpiDirWrite;
    if (action == kMpiIstwiWrite) in = {plcp->pData, plcp->dataSize};
  }
  // The frame length is given explicitly and depends on the action: reserve and release use the
  // bus request size, read and write the send size.
  const MpiBytes frame = {&request,
                          data ? kMpiToolboxIstwiSendSize : kMpiToolboxIstwiBusRequestSize};
  const TL_STATUS status =
      mpiExchange<Copy>(plcp->ctrlId, frame, MpiRoom{&reply, sizeof reply}, in, out, options);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: failed while programming PSOC\n", name);
    return status;
  }
  const uint16_t iocStatus = reply.iocStatus & kIocStatusMask;
  if (iocStatus != 0) {
    TLDebugLog<Copy>(kLogError, "%s: reqStatus == 1 : PSOC Programming failed, maskedIOCStatus=%d\n",
                     name, iocStatus);
    return TL_ERR_IOC_STATUS_BASE | iocStatus;
  }
  return TL_SUCCESS;
}

} // namespace

// Maps the operation number to one channel action. Each call does one step only, so a caller that
// needs the channel reserved around a transfer must issue operations 0 and 1 itself.
template <typename Copy> TL_STATUS PsocOperation(TL_LIB_CMD_PARAM_S *plcp) {
  switch (plcp->operation) {
  case 0: return psocChannel<Copy>("psocReserveChannel", plcp, kMpiIstwiReserveBus);
  case 1: return psocChannel<Copy>("psocReleaseChannel", plcp, kMpiIstwiReleaseBus);
  case 2: return psocChannel<Copy>("psocIstwiRead", plcp, kMpiIstwiRead);
  case 3: return psocChannel<Copy>("psocIstwiWrite", plcp, kMpiIstwiWrite);
  // Operation 4 returns the same error as an unknown number; only the log tells them apart.
  case 4:
    TLDebugLog<Copy>(kLogError, "PsocOperation: Unsupported PSOC operation %d", plcp->operation);
    return TL_ERR_PSOC_PARAM;
  default:
    TLDebugLog<Copy>(kLogError, "PsocOperation: Invalid PSOC operation %d", plcp->operation);
    return TL_ERR_PSOC_PARAM;
  }
}

// The template bodies live in this source file, so other files can link only to the instantiations
// listed here. A further copy needs its own line below.
#define TARNLIB_TOOLBOX(Copy)                                                                  \
  template TL_STATUS UseToolBoxToClean<Copy>(uint32_t, uint32_t);                              \
  template TL_STATUS ClearCtrlFlash<Copy>(TL_LIB_CMD_PARAM_S *);                              \
  template TL_STATUS PsocOperation<Copy>(TL_LIB_CMD_PARAM_S *);
TARNLIB_TOOLBOX(ItCopy)
TARNLIB_TOOLBOX(Ir3Copy)
#undef TARNLIB_TOOLBOX

} // namespace tarnlib
