// The MPI adapters' driver: three SRB_IO_CONTROL forms on a port whose "adapter" it drives.
// The driver pass-through carries a driver function and its data; the MPI pass-through a
// message frame (and the data written after it) for the adapter's firmware, whose reply frame
// the driver lays over the request's start, the data read after it and the sense data after
// those; the reset restarts the adapter. Requests of another driver fail on these ports, and
// these forms on other ports (emu/miniport.cpp).
#include <algorithm>
#include <bitset>
#include <cstring>
#include <iterator>

#include "emu/device_validation.h"
#include "emu/emulator.h"
#include "emu/faults.h"
#include "emu/handler_table.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_exchange.h"
#include "emu/ioc/ioc_flash.h"
#include "emu/ioc/ioc_raid_model.h"
#include "emu/ioc/page_store.h"
#include "emu/machine.h"
#include "emu/miniport.h"
#include "emu/request_trace.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/driver_request.h"
#include "wire/mpi/messages.h"
#include "wire/mpi/pages.h"
#include "wire/product/mpi_product.h"

namespace emu {

using namespace mpi_wire;
using vki_wire::kControlCodeOffset;
using vki_wire::kHeaderSize;
using vki_wire::kLengthOffset;
using vki_wire::kReturnCodeOffset;

namespace {

HandlerTable<uint32_t, DriverFunctionHandler> &driverFunctions() {
  static HandlerTable<uint32_t, DriverFunctionHandler> t("driver function");
  return t;
}
HandlerTable<uint32_t, MpiHandler> &mpiFunctions() {
  static HandlerTable<uint32_t, MpiHandler> t("MPI function");
  return t;
}
std::bitset<256> &mpiInPlaceFunctions() {
  static std::bitset<256> inPlace;
  return inPlace;
}

} // namespace

void registerDriverFunction(uint32_t function, DriverFunctionHandler h) {
  driverFunctions().add(function, h);
}
void registerMpiFunction(uint8_t function, MpiHandler h, MpiData data) {
  mpiFunctions().add(function, h);
  mpiInPlaceFunctions()[function] = data == MpiData::InPlace;
}
bool mpiFunctionReadsInPlace(uint8_t function) { return mpiInPlaceFunctions()[function]; }
DriverFunctionHandler findDriverFunction(uint32_t function) { return driverFunctions().find(function); }
MpiHandler findMpiFunction(uint8_t function) { return mpiFunctions().find(function); }

void MpiExchange::status(uint16_t iocStatus, uint32_t logInfo) {
  const uint16_t flag = logInfo != 0 ? kIocStatusLogInfoAvailable : 0;
  reply.put16(kReplyIocStatusOffset, static_cast<uint16_t>(iocStatus | flag));
  reply.put32(kReplyLogInfoOffset, logInfo);
}

namespace {

constexpr size_t kMsgFunction = offsetof(MPI_DEFAULT_REPLY, function); // requests and replies
constexpr size_t kCfgAction = offsetof(MPI_CONFIG_REQUEST, action);
constexpr size_t kCfgExtPageType = offsetof(MPI_CONFIG_REQUEST, extPageType);
constexpr size_t kCfgPageNumber = offsetof(MPI_CONFIG_REQUEST, pageNumber);
constexpr size_t kCfgPageType = offsetof(MPI_CONFIG_REQUEST, pageType);

// The fault keys of MPI requests.
enum Slot : size_t {
  kSlotControlCode,
  kSlotDriverFunction,
  kSlotMpiFunction,
  kSlotPage,
  kSlotPageNumber,
  kSlotConfigAction,
  kSlotImageType,
};

const FaultKey kKeys[] = {
    {"control_code", FaultKey::Equal, UINT32_MAX, kSlotControlCode},
    {"driver_function", FaultKey::Equal, UINT32_MAX, kSlotDriverFunction},
    {"mpi_function", FaultKey::Equal, 255, kSlotMpiFunction, functionOfTraceName},
    {"page", FaultKey::Equal, 255, kSlotPage},
    {"page_number", FaultKey::Equal, 255, kSlotPageNumber},
    {"config_action", FaultKey::Equal, 255, kSlotConfigAction},
    {"image_type", FaultKey::Equal, 255, kSlotImageType},
};

bool isMpiMessage(Bytes request) { return request.u32(kControlCodeOffset) == kMpiPassThruCode; }
bool isDriverFunction(Bytes request) {
  return request.u32(kControlCodeOffset) == kDriverPassThruCode;
}

// A configuration request's page type: the extended type of an extended page.
int pageTypeOf(Bytes frame) {
  const uint8_t type = frame.u8(kCfgPageType) & kMpiPageTypeMask;
  return type == kMpiPageTypeExtended ? frame.u8(kCfgExtPageType) : type;
}

void peek(Bytes request, FaultPoint &point) {
  if (!request.has(kControlCodeOffset, 4)) return;
  point.values[kSlotControlCode] = request.u32(kControlCodeOffset);
  if (isDriverFunction(request) && request.has(kDriverFunctionOffset, 4)) {
    point.values[kSlotDriverFunction] = request.u32(kDriverFunctionOffset);
  }
  if (!isMpiMessage(request) || !request.has(kMpiFrameOffset + kMsgFunction, 1)) return;
  Bytes frame = request.sub(kMpiFrameOffset);
  const uint8_t function = frame.u8(kMsgFunction);
  point.values[kSlotMpiFunction] = function;
  countMpiFunction(function);
  if (function == MPI_FUNCTION_CONFIG && frame.has(kCfgPageType, 1)) {
    point.values[kSlotConfigAction] = frame.u8(kCfgAction);
    point.values[kSlotPage] = pageTypeOf(frame);
    point.values[kSlotPageNumber] = frame.u8(kCfgPageNumber);
  }
  if (function == MPI_FUNCTION_FW_UPLOAD || function == MPI_FUNCTION_FW_DOWNLOAD) {
    point.values[kSlotImageType] = frame.u8(offsetof(MPI_FW_UPLOAD_REQUEST, imageType));
  }
}

// The reply frame's length, in dwords, from the adapter's facts.
uint32_t replyFrameBytes(const Json &adapter) {
  return static_cast<uint32_t>(getUnsigned(adapter, "reply_frame_size", 32, 0xFF)) * 4;
}

// A status or busy fault: an MPI message is answered with that IOC status (busy: the IOC's
// own) in an otherwise empty reply; the other forms with that return code.
void answerStatus(IoctlExchange &x, const Fault &fault) {
  const uint16_t status = fault.busy ? MPI_IOCSTATUS_BUSY : fault.status;
  if (isMpiMessage(x.buffer)) {
    const Json *adapter = portAdapter(x.port);
    const uint8_t function = x.buffer.u8(kMpiFrameOffset + kMsgFunction);
    const uint32_t replyBytes = adapter != nullptr ? replyFrameBytes(*adapter) : 0;
    Bytes reply = x.buffer.sub(kMpiReplyOffset, replyBytes);
    reply.fill(0, reply.size(), 0);
    reply.put8(kMsgFunction, function);
    const uint16_t flag = fault.logInfo != 0 ? kIocStatusLogInfoAvailable : 0;
    reply.put16(kReplyIocStatusOffset, static_cast<uint16_t>(status | flag));
    reply.put32(kReplyLogInfoOffset, fault.logInfo);
  }
  x.buffer.put32(kReturnCodeOffset, status);
}

// Where a form's answered data begin: the function data, or the reply and what follows.
size_t answerStart(Bytes request) {
  return isDriverFunction(request) ? kDriverDataOffset : kMpiReplyOffset;
}

// "short" keeps the first length bytes of the answer after the header (and returns no more);
// "garble" scrambles the data read (the function data; after the reply frame of a message).
void spoil(const Fault &fault, IoctlExchange &x) {
  const size_t start = answerStart(x.buffer);
  size_t from = start;
  if (fault.action == FaultAction::Garble && isMpiMessage(x.buffer)) {
    const Json *adapter = portAdapter(x.port);
    from += adapter != nullptr ? replyFrameBytes(*adapter) : 0;
  }
  const size_t end = std::min<size_t>(x.bytesReturned, x.buffer.size());
  if (from < end) spoilBytes(fault, x.buffer.data() + from, end - from);
  if (fault.action == FaultAction::Short) {
    x.bytesReturned = static_cast<uint32_t>(std::min<uint64_t>(x.bytesReturned, start + uint64_t{fault.length}));
  }
}

std::vector<uint8_t> bytesOf(Bytes from, size_t at, size_t length) {
  Bytes part = from.sub(at, length);
  return std::vector<uint8_t>(part.data(), part.data() + part.size());
}

void describe(TracedRequest &r, Bytes request, Bytes answer) {
  if (isDriverFunction(request)) {
    r.driverFunction = request.u32(kDriverFunctionOffset);
    r.dataLength = static_cast<uint32_t>(request.size() > kDriverDataOffset ? request.size() - kDriverDataOffset : 0);
    r.sent = bytesOf(request, kDriverDataOffset, r.dataLength);
    r.answered = bytesOf(answer, kDriverDataOffset, r.dataLength);
    return;
  }
  if (!isMpiMessage(request) || !request.has(kMpiFrameOffset + kMsgFunction, 1)) return;
  Bytes frame = request.sub(kMpiFrameOffset, size_t{request.u16(kMpiFrameWordsOffset)} * 4);
  r.mpiFunction = frame.u8(kMsgFunction);
  r.dataLength = request.u32(kMpiTransferSizeOffset);
  r.sent = bytesOf(frame, 0, frame.size());
  if (r.mpiFunction == MPI_FUNCTION_CONFIG) {
    r.configAction = frame.u8(kCfgAction);
    r.pageType = pageTypeOf(frame);
    r.pageNumber = frame.u8(kCfgPageNumber);
  }
  if (answer.has(kMpiReplyOffset + kReplyIocStatusOffset, 2)) {
    r.iocStatus = answer.u16(kMpiReplyOffset + kReplyIocStatusOffset) & kIocStatusMask;
    r.answered = bytesOf(answer, kMpiReplyOffset, answer.size() - kMpiReplyOffset);
  }
}

// A change the adapter could not keep: a configuration page it cannot commit, any other
// message an internal error of the IOC; a driver function answers the same in its return code.
void answerUnkept(IoctlExchange &x) {
  Fault fault;
  const bool config = isMpiMessage(x.buffer) &&
                      x.buffer.u8(kMpiFrameOffset + kMsgFunction) == MPI_FUNCTION_CONFIG;
  fault.status = config ? MPI_IOCSTATUS_CONFIG_CANT_COMMIT : MPI_IOCSTATUS_INTERNAL_ERROR;
  answerStatus(x, fault);
}

const MiniportProtocol kMpi{"MPI", kKeys,    std::size(kKeys), peek, answerStatus,
                            spoil, false,    describe,         true, answerUnkept};

// The bytes the header says follow it (the dispatcher has bounded them by the buffer).
uint32_t requestEnd(const IoctlExchange &io) { return kHeaderSize + io.buffer.u32(kLengthOffset); }

uint32_t driverPassThrough(IoctlExchange &io) {
  const uint32_t end = requestEnd(io);
  if (end < kDriverDataOffset) return kErrorInvalidParameter;
  const uint32_t function = io.buffer.u32(kDriverFunctionOffset);
  DriverFunctionHandler handler = findDriverFunction(function);
  if (handler == nullptr) return kErrorInvalidFunction; // a function this driver lacks
  DriverFunctionExchange x{io, *portAdapter(io.port), function,
                           io.buffer.sub(kDriverDataOffset, end - kDriverDataOffset)};
  const uint32_t result = handler(x);
  if (result != 0) return result;
  io.buffer.put32(kReturnCodeOffset, 0);
  io.bytesReturned = io.outSize;
  return 0;
}

// The data sizes a transfer size gives for a direction; false for a direction there is not.
bool transferSizes(uint16_t direction, uint32_t transfer, uint32_t *write, uint32_t *read) {
  *write = 0;
  *read = 0;
  if (direction == kMpiDirBoth) {
    *write = transfer >> 16;
    *read = transfer & 0xFFFF;
    return true;
  }
  // The library marks some requests with flags beside read or write.
  switch (direction & static_cast<uint16_t>(~(kMpiDirFlag2000 | kMpiDirFlag4000))) {
  case kMpiDirRead:
    *read = transfer;
    return true;
  case kMpiDirWrite:
    *write = transfer;
    return true;
  default:
    return false;
  }
}

uint32_t mpiPassThrough(IoctlExchange &io) {
  Json &adapter = *portAdapter(io.port);
  Bytes buf = io.buffer;
  const uint64_t end = requestEnd(io);
  if (end < kMpiFrameOffset) return kErrorInvalidParameter;
  const uint64_t frameBytes = uint64_t{buf.u16(kMpiFrameWordsOffset)} * 4;
  uint32_t writeSize = 0;
  uint32_t readSize = 0;
  if (frameBytes < 4 || kMpiFrameOffset + frameBytes > end ||
      !transferSizes(buf.u16(kMpiDirectionOffset), buf.u32(kMpiTransferSizeOffset), &writeSize,
                     &readSize)) {
    return kErrorInvalidParameter;
  }
  const uint64_t writeAt = kMpiFrameOffset + frameBytes;
  const uint64_t replyBytes = replyFrameBytes(adapter);
  const uint64_t readAt = kMpiReplyOffset + replyBytes;
  if (writeAt + writeSize > end || readAt + readSize > end) return kErrorInvalidParameter;

  const uint8_t function = buf.u8(kMpiFrameOffset + kMsgFunction);
  const MpiHandler handler = findMpiFunction(function);
  // A handler that reads the data written in place writes its reply apart, laid over the
  // request once the handler is done; the data read would lie over the data written.
  const bool inPlace = handler != nullptr && mpiFunctionReadsInPlace(function) && readSize == 0;
  std::vector<uint8_t> replyApart(inPlace ? static_cast<size_t>(replyBytes) : 0);
  Bytes replyArea = buf.sub(kMpiReplyOffset, static_cast<size_t>(replyBytes));
  MpiExchange x{io, adapter, function,
                bytesOf(buf, kMpiFrameOffset, static_cast<size_t>(frameBytes)),
                inPlace ? std::vector<uint8_t>() : bytesOf(buf, static_cast<size_t>(writeAt), writeSize),
                inPlace ? Bytes(replyApart.data(), replyArea.size()) : replyArea,
                buf.sub(static_cast<size_t>(readAt), readSize),
                buf.sub(static_cast<size_t>(readAt + readSize),
                        static_cast<size_t>(end - readAt - readSize)),
                inPlace ? buf.sub(static_cast<size_t>(writeAt), writeSize) : Bytes(),
                inPlace};
  x.reply.fill(0, x.reply.size(), 0);
  x.read.fill(0, x.read.size(), 0);
  x.reply.put8(kMsgFunction, x.function);
  raidEngineTick(x);
  if (handler != nullptr) {
    handler(x);
  } else {
    x.status(MPI_IOCSTATUS_INVALID_FUNCTION);
  }
  if (inPlace) replyArea.putBytes(0, x.reply.data(), x.reply.size());
  buf.put32(kReturnCodeOffset, 0);
  io.bytesReturned = io.outSize;
  return 0;
}

const char kResets[] = "resets";

void checkResets(const Json &, const Json &, const Json &adapter) { (void)getUnsigned(adapter, kResets, 0); }

const DeviceValidationRegistration resetsValidation(PortKind::Adapter, checkResets);

// The adapter restarts: what its NVRAM holds is current again.
uint32_t reset(IoctlExchange &io) {
  Json &adapter = *portAdapter(io.port);
  pagesAfterReset(adapter);
  runStagedFirmware(adapter);
  adapter[kResets] = getUnsigned(adapter, kResets, 0) + 1;
  io.changed = true;
  noteMachineChanged();
  countAdapterReset();
  io.buffer.put32(kReturnCodeOffset, 0);
  io.bytesReturned = io.outSize;
  return 0;
}

const MiniportDecoderRegistration driverRegistration({&kMpi, kDriverPassThruSignature,
                                                      kDriverPassThruCode, PortKind::Adapter,
                                                      driverPassThrough});
const MiniportDecoderRegistration mpiRegistration({&kMpi, kMpiPassThruSignature, kMpiPassThruCode,
                                                   PortKind::Adapter, mpiPassThrough});
const MiniportDecoderRegistration resetRegistration({&kMpi, mpi_product::kMpiResetSignature, kResetCode,
                                                     PortKind::Adapter, reset});

} // namespace

} // namespace emu
