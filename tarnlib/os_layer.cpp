/*
 * Carries the library's requests to Windows and wraps the mutexes, threads, COM start and version
 * query it needs. Adapter requests are built in a buffer behind an SRB_IO_CONTROL header and sent
 * by DoIoControl, which finds the port handle in the copy's controller table and retries while the
 * driver is busy. Discovery opens the ports and fills that table, so requests for a controller
 * fail until it is registered there. A disk inquiry goes around the table: it opens the disk, asks
 * once and closes it. The template parameter picks the library copy, and with it the controller
 * table, flags and thread handle used.
 */
#include "tarnlib/os_layer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/device.h"
#include "platform/os.h"
#include "tarnlib/config_pages.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/os_seam.h"
#include "wire/disk/os_disk.h"
#include "wire/product/mpi_product.h"
#include "wire/scsi/cdb.h"

namespace tarnlib {

namespace {

// Like put32, copies the bytes because a field in a byte buffer need not be aligned; the value
// goes out in host byte order.
void put16(uint8_t *at, uint16_t v) { std::memcpy(at, &v, 2); }
void put32(uint8_t *at, uint32_t v) { std::memcpy(at, &v, 4); }

// The SRB_IO_CONTROL header of a request of `total` bytes.
void putHeader(uint8_t *buffer, const char *signature, uint32_t timeout, uint32_t code,
               uint32_t total) {
  // The signature is a fixed number of bytes and needs no terminator. The length field counts only
  // what follows the header, so total must be at least kHeaderSize or the subtraction wraps.
  put32(buffer + vki_wire::kHeaderLengthOffset, vki_wire::kHeaderSize);
  std::memcpy(buffer + vki_wire::kSignatureOffset, signature, vki_wire::kSignatureSize);
  put32(buffer + vki_wire::kTimeoutOffset, timeout);
  put32(buffer + vki_wire::kControlCodeOffset, code);
  put32(buffer + vki_wire::kReturnCodeOffset, 0);
  put32(buffer + vki_wire::kLengthOffset, total - vki_wire::kHeaderSize);
}

// Counts tries, not repeats. The pause follows each busy answer, the third included, so a driver
// that stays busy holds the caller for about three seconds.
constexpr uint32_t kBusyAttempts = 3;
constexpr uint32_t kBusySleepMs = 1000;

} // namespace

// --- Mutexes ------------------------------------------------------------------------------

template <typename Copy> TL_STATUS TLInitMutex(platform::MutexHandle *mutex) {
  *mutex = platform::createMutex();
  // A mutex that cannot be had is reported here rather than at its first use.
  if (*mutex == nullptr) {
    TLDebugLog<Copy>(kLogError, "TLInitMutex: CreateMutex failed!!\n");
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  return TL_SUCCESS;
}

// Takes the address of the handle, as its sister functions do, and refuses a null address. A
// successful call must be paired with TLReleaseMutex.
template <typename Copy> TL_STATUS TLAcquireMutex(platform::MutexHandle *mutex) {
  if (mutex == nullptr || !platform::acquireMutex(*mutex)) {
    TLDebugLog<Copy>(kLogError, "TLAcquireMutex: WaitForSingleObject failed!! GetLastError() %d\n",
                     0);
    return TL_ERR_MUTEX_ACQUIRE_FAILED;
  }
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS TLReleaseMutex(platform::MutexHandle *mutex) {
  if (mutex == nullptr || !platform::releaseMutex(*mutex)) {
    TLDebugLog<Copy>(kLogError, "TLReleaseMutex: ReleaseMutex failed!! GetLastError() %d\n", 0);
    return TL_ERR_MUTEX_RELEASE_FAILED;
  }
  return TL_SUCCESS;
}

// The handle is cleared only once the close has succeeded; after a failure it keeps its value.
template <typename Copy> TL_STATUS TLDestroyMutex(platform::MutexHandle *mutex) {
  if (mutex == nullptr || !platform::closeMutex(*mutex)) {
    TLDebugLog<Copy>(kLogError, "TLDestroyMutex: CloseHandle failed!! GetLastError() %d\n", 0);
    return TL_ERR_MUTEX_DESTROY_FAILED;
  }
  *mutex = nullptr;
  return TL_SUCCESS;
}

// --- Driver requests ----------------------------------------------------------------------

template <typename Copy>
TL_STATUS DoIoControl(uint32_t ctrlId, void *buffer, uint32_t length, uint32_t *bytesReturned) {
  // The buffer serves as input and output, so on success the driver's answer lies over the
  // request. The call blocks for the whole exchange, including the pauses between tries.
  CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  // Either the id is not registered or its port is not open; nothing is sent, and bytesReturned is
  // left as it was.
  if (ctrl == nullptr || ctrl->portHandle == platform::kInvalidDevice) return TL_ERR_INVALID_CTRL;
  const DeviceSeam &seam = deviceSeam();
  uint32_t attempts = 0;
  for (;;) {
    uint32_t returned = 0;
    const uint32_t error = seam.control(ctrl->portHandle, mpi_wire::IOCTL_SCSI_MINIPORT, buffer,
                                        length, buffer, length, &returned);
    if (error == 0) {
      if (bytesReturned != nullptr) *bytesReturned = returned;
      return TL_SUCCESS;
    }
    // Only these two errors are taken as passing; any other ends the call at the first try.
    if (error == platform::kErrorNoSystemResources || error == platform::kErrorBusy) {
      ++attempts;
      TLDebugLog<Copy>(kLogError, "DoIoControl: Retrying command... retry cnt %d\n", attempts);
      seam.sleepMilliseconds(kBusySleepMs);
      if (attempts >= kBusyAttempts) {
        TLDebugLog<Copy>(kLogError, "DoIoControl: retVal 0x%X, GetLastError() %d\n",
                         TL_ERR_DEVICE_BUSY, error);
        // A failed request reports zero bytes, so a caller that goes by the count takes nothing
        // from the buffer.
        if (bytesReturned != nullptr) *bytesReturned = 0;
        NoteFailedRead<Copy>();
        return TL_ERR_DEVICE_BUSY;
      }
      continue;
    }
    if (bytesReturned != nullptr) *bytesReturned = 0;
    NoteFailedRead<Copy>();
    // An adapter that has gone away gets the same status as an id that was never registered, so
    // callers can handle both in one place.
    const TL_STATUS status =
        error == platform::kErrorDeviceNotPresent ? TL_ERR_INVALID_CTRL : TL_ERR_IOCTL_FAILED;
    TLDebugLog<Copy>(kLogError, "DoIoControl: retVal 0x%X, GetLastError() %d\n", status, error);
    return status;
  }
}

// Sends a driver function with data as both its argument and its answer: size bytes are copied in
// before the call and copied back after it. The copy back happens on failure too, so data is
// meaningful only when the status is a success.
template <typename Copy>
TL_STATUS DriverPassThru(uint32_t ctrlId, uint32_t function, void *data, uint32_t size,
                         uint32_t *bytesReturned) {
  const uint32_t total = size + mpi_wire::kDriverDataOffset;
  std::vector<uint8_t> request;
  try {
    // Zero-filled, so the bytes between the header and the data that nothing below sets go out as
    // zeros.
    request.assign(total, 0);
  } catch (const std::bad_alloc &) {
    TLDebugLog<Copy>(kLogError, "DriverPassThru: Memory Alloc failed\n");
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  // The size given here is not the buffer's total. After putHeader takes off the header, the
  // length field holds size + kDriverLengthExtra: for 100 bytes of data, 100 plus that constant.
  putHeader(request.data(), mpi_wire::kDriverPassThruSignature, mpi_wire::kDriverPassThruTimeout,
            mpi_wire::kDriverPassThruCode, vki_wire::kHeaderSize + size + mpi_wire::kDriverLengthExtra);
  put32(&request[mpi_wire::kDriverFunctionOffset], function);
  if (size > 0) std::memcpy(&request[mpi_wire::kDriverDataOffset], data, size);
  uint32_t returned = 0;
  const TL_STATUS status = DoIoControl<Copy>(ctrlId, request.data(), total, &returned);
  if (bytesReturned != nullptr) *bytesReturned = returned;
  if (size > 0) std::memcpy(data, &request[mpi_wire::kDriverDataOffset], size);
  return status;
}

namespace {

// A driver request that only reads what the driver knows of the port (its adapter and PCI
// records, which only a change of the adapter alters): within an entry that only reads, the
// start among them, asked once while nothing changes an adapter; a failed request is asked
// again.
template <typename Copy, typename T> TL_STATUS readPortRecord(uint32_t ctrlId, uint32_t function, T *record) {
  // The controller is needed for its port number, which forms the key of the held record. Without
  // a controller nothing is held, and the request below fails in DoIoControl.
  const CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  std::unique_ptr<HeldRead<Copy>> held;
  if (ctrl != nullptr && PageReadScopeOpen<Copy>()) {
    // The function sits in the upper half of the key and the port in the lower, so function 3 on
    // port 2 gives 0x300000002 and no two pairs collide. If the allocation fails, held stays null
    // and the driver is simply asked.
    held.reset(new (std::nothrow)
                   HeldRead<Copy>(kHeldForPorts, HeldKind::DriverPage, uint64_t{function} << 32 | ctrl->portNumber));
    if (held != nullptr && held->take(record)) return TL_SUCCESS;
  }
  const TL_STATUS status = DriverPassThru<Copy>(ctrlId, function, record, sizeof *record, nullptr);
  // Only a good answer is kept; holding a failed one would repeat it to later callers.
  if (status == TL_SUCCESS && held != nullptr) held->hold(*record);
  return status;
}

} // namespace

// The page is cleared first because readPortRecord may send it as the request's data, and because
// callers may look at its fields after a failure.
template <typename Copy> TL_STATUS GetAdapterInfo(uint32_t ctrlId, MPI_ADAPTER_INFO_PAGE *page) {
  std::memset(page, 0, sizeof *page);
  const TL_STATUS status = readPortRecord<Copy>(ctrlId, mpi_wire::kDriverFunctionAdapterInfo, page);
  if (Copy::kLogsAdapterInfo && status == TL_SUCCESS) {
    TLDebugLog<Copy>(kLogInfo, "*                       Adapter Information Page        \n");
    const char *type = page->adapterType == mpi_wire::kMpiAdapterTypeScsi
                           ? "\t\tAdapter Type is SCSI.\n"
                       : page->adapterType == mpi_wire::kMpiAdapterTypeScsiOverFc
                           ? "\t\tAdapter Type is SCSI OVER FC.\n"
                       : page->adapterType == mpi_wire::kMpiAdapterTypeSas3
                           ? "\t\tAdapter Type is SAS3.\n"
                           : "\t\tUnknown Adapter Type.\n";
    TLDebugLog<Copy>(kLogInfo, "%s", type);
    TLDebugLog<Copy>(kLogInfo, "\t\tMPI Port Number: %u\n", page->mpiPortNumber);
    TLDebugLog<Copy>(kLogInfo, "\t\tPCI Device HW Id: 0x%x\n", page->pciDeviceHwId);
    TLDebugLog<Copy>(kLogInfo, "\t\tPCI Device HW Revision: 0x%x\n", page->pciDeviceHwRevision);
    TLDebugLog<Copy>(kLogInfo, "\t\tSubSystem Id: 0x%x\n", page->subSystemId);
    TLDebugLog<Copy>(kLogInfo, "\t\tSubSystem Vendor Id: 0x%x\n", page->subSystemVendorId);
    // The precision limits the print to 36 characters, so the text needs no terminator within
    // them.
    TLDebugLog<Copy>(kLogInfo, "\t\tDriver Version: %.36s\n", page->driverVersion);
    TLDebugLog<Copy>(kLogInfo, "\t\tPCI Location: 0x%x\n", page->pciLocation);
  }
  return status;
}

// Copies at most the configuration space the driver record holds. A larger buffer keeps its old
// bytes beyond that, and after a failure the buffer is untouched.
template <typename Copy>
TL_STATUS GetPCIConfigSpace(uint32_t ctrlId, uint8_t *buffer, uint32_t size) {
  MPI_DRIVER_PCI_INFO info = {};
  const TL_STATUS status = readPortRecord<Copy>(ctrlId, mpi_wire::kDriverFunctionPciInfo, &info);
  if (status != TL_SUCCESS) return status;
  std::memcpy(buffer, info.configSpace, std::min<uint32_t>(size, sizeof info.configSpace));
  return TL_SUCCESS;
}

// Puts one MPI message in a single buffer: header, message frame, then the data to write straight
// after the frame. The driver answers in the same buffer with the reply frame, the data read and
// the sense bytes, in that order, and each part is copied to the caller's pointer for it.
template <typename Copy> TL_STATUS SendMpiIoctl(TL_MPI_IOCTL_S *mpi) {
  uint32_t transfer = 0;
  // Settled before anything is allocated or sent: a direction the copy does not know has no
  // transfer size.
  if (!mpi_wire::mpiTransferSize(mpi->direction, mpi->dataWriteSize, mpi->dataReadSize,
                                 Copy::kTakesDirectionFlag2000, &transfer)) {
    TLDebugLog<Copy>(kLogError, "SendMpiIoctl : unknown direction ; dir = %d\n", mpi->direction);
    return TL_ERR_INVALID_DIRECTION;
  }
  const uint32_t writeAt = mpi_wire::kMpiFrameOffset + mpi->messageFrameSize;
  // The buffer must hold the larger data direction plus the fixed extra, and also a long frame
  // with its write data. With a 64-byte frame, 512 bytes to write and 4096 to read, that is the
  // larger of 4096 + kMpiBufferExtra and kMpiFrameOffset + 576.
  const uint32_t total = std::max(std::max(mpi->dataWriteSize, mpi->dataReadSize) +
                                      mpi_wire::kMpiBufferExtra,
                                  writeAt + mpi->dataWriteSize);
  // The data written is copied in once; only the rest of the buffer is cleared (a download's
  // pieces are most of what the library sends).
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[total]);
  if (!buffer) {
    TLDebugLog<Copy>(kLogError, "SendMpiIoctl: Memory alloc failed\n");
    return TL_ERR_NULL_DATA_PTR;
  }
  // A write size without a pointer sends zeros: dataEnd then stays at writeAt and the clearing
  // below covers the data area too. The buffer comes uninitialized, so each byte must be either
  // cleared or copied over.
  const bool writes = mpi->dataWriteSize > 0 && mpi->pDataWrite != nullptr;
  const uint32_t dataEnd = writes ? writeAt + mpi->dataWriteSize : writeAt;
  std::memset(buffer.get(), 0, writeAt);
  std::memset(buffer.get() + dataEnd, 0, total - dataEnd);
  if (mpi->messageFrameSize > 0) {
    std::memcpy(&buffer[mpi_wire::kMpiFrameOffset], mpi->pMessageFrame, mpi->messageFrameSize);
  }
  if (writes) std::memcpy(&buffer[writeAt], mpi->pDataWrite, mpi->dataWriteSize);
  // Must come after the clearing, which covers the header as well. A shorter timeout from the
  // caller is raised to kMpiMinTimeout.
  putHeader(buffer.get(), mpi_wire::kMpiPassThruSignature,
            std::max(mpi->timeout, mpi_wire::kMpiMinTimeout), mpi_wire::kMpiPassThruCode, total);
  put16(&buffer[mpi_wire::kMpiDirectionOffset], mpi->direction);
  // The frame length goes to the driver in 32-bit words: 64 bytes are sent as 16.
  put16(&buffer[mpi_wire::kMpiFrameWordsOffset], static_cast<uint16_t>(mpi->messageFrameSize / 4));
  put32(&buffer[mpi_wire::kMpiTransferSizeOffset], transfer);

  uint32_t returned = 0;
  const TL_STATUS status = DoIoControl<Copy>(mpi->ctrlId, buffer.get(), total, &returned);
  // Set before the status is looked at, so after a failed request the caller finds 0 here.
  mpi->bytesReturned = returned;
  if (status != TL_SUCCESS) return status;

  // Only what the driver returned, and only from inside the buffer, is handed back.
  const uint32_t end = std::min(returned, total);
  // The adapter reports its reply frame size in 32-bit words, so 32 means 128 bytes. While its
  // facts have not been read the size is 0, and the caller's own reply size stands in.
  const CTLController *ctrl = GetCtrl<Copy>(mpi->ctrlId);
  const uint32_t adapterReply =
      ctrl != nullptr && ctrl->iocFacts.replyFrameSize != 0 ? ctrl->iocFacts.replyFrameSize * 4u
                                                            : mpi->replyFrameSize;
  // Skips a part that begins past the returned bytes and shortens one that runs over them: with
  // end at 200, 100 bytes wanted from 150 yield 50. What is not copied keeps the caller's old
  // contents, so callers should go by bytesReturned.
  auto copyOut = [&](void *to, uint32_t from, uint32_t want) {
    if (to == nullptr || want == 0 || from >= end) return;
    std::memcpy(to, &buffer[from], std::min(want, end - from));
  };
  copyOut(mpi->pReplyFrame, mpi_wire::kMpiReplyOffset, std::min(mpi->replyFrameSize, adapterReply));
  // The data follows the adapter's full reply frame, even when the caller took less of it; using
  // the caller's size here would shift the data and the sense bytes.
  const uint32_t dataAt = mpi_wire::kMpiReplyOffset + adapterReply;
  copyOut(mpi->pDataRead, dataAt, mpi->dataReadSize);
  // The sense bytes come after the whole room for read data, not after the bytes actually read.
  copyOut(mpi->pSenseData, dataAt + mpi->dataReadSize, mpi->senseDataSize);
  return TL_SUCCESS;
}

// Packs separate request, reply, data and sense buffers into the record SendMpiIoctl takes. The
// buffers stay the caller's and must last until the call returns, which is when the exchange is
// over.
template <typename Copy>
TL_STATUS mpiExchange(uint32_t ctrlId, MpiBytes request, MpiRoom reply, MpiBytes in, MpiRoom out,
                      const MpiOptions &options) {
  TL_MPI_IOCTL_S mpi;
  mpi.ctrlId = ctrlId;
  mpi.pMessageFrame = request.data;
  mpi.messageFrameSize = request.size;
  mpi.pReplyFrame = reply.data;
  mpi.replyFrameSize = reply.size;
  mpi.pDataWrite = in.data;
  mpi.dataWriteSize = in.size;
  mpi.pDataRead = out.data;
  mpi.dataReadSize = out.size;
  mpi.pSenseData = options.sense.data;
  mpi.senseDataSize = options.sense.size;
  mpi.timeout = options.timeout;
  // A negative direction means that it follows from the buffers: input and output give both, input
  // alone gives write, and no input gives read, even when there is no output either. Zero or more
  // is passed on as given.
  if (options.direction >= 0) {
    mpi.direction = static_cast<uint16_t>(options.direction);
  } else if (in.data != nullptr) {
    mpi.direction = out.data != nullptr ? mpi_wire::kMpiDirBoth : mpi_wire::kMpiDirWrite;
  } else {
    mpi.direction = mpi_wire::kMpiDirRead;
  }
  return SendMpiIoctl<Copy>(&mpi);
}

// The request is a header with its control code and zeros behind it, and no answer beyond the
// status is taken. It goes through DoIoControl, so a busy driver is asked again here too.
template <typename Copy> TL_STATUS ResetControllerFunc(uint32_t ctrlId) {
  TLDebugLog<Copy>(kLogInfo, "ResetControllerFunc Entry");
  uint8_t request[mpi_wire::kResetRequestSize] = {};
  putHeader(request, mpi_product::kMpiResetSignature, mpi_wire::kResetTimeout,
            mpi_wire::kResetCode, sizeof request);
  TLDebugLog<Copy>(kLogInfo, "ResetControllerFunc: Before DoIOControl");
  const TL_STATUS status = DoIoControl<Copy>(ctrlId, request, sizeof request, nullptr);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "ResetControllerFunc: DoIoControl failed with retVal = 0x%x",
                     status);
  }
  return status;
}

// --- Operating-system disks ---------------------------------------------------------------

// The request is the pass-through structure of a 64-bit process (56 bytes), the only one its
// driver stack takes from it; the sense bytes and the data follow it.
template <typename Copy>
TL_STATUS FireScsiInquiryByDevNum(uint32_t disk, uint8_t page, uint8_t length, uint8_t *buffer) {
  using os_disk_wire::SCSI_PASS_THROUGH;
  constexpr uint32_t kTimeoutSeconds = 10;
  char path[platform::kDevicePathRoom];
  platform::diskPath(disk, path);
  const DeviceSeam &seam = deviceSeam();
  const platform::DeviceHandle handle = seam.open(path, platform::kShareReadWrite);
  if (handle == platform::kInvalidDevice) return TL_ERR_IOCTL_FAILED;
  // Sized for the largest length a uint8_t can ask for, so no length can run past it.
  uint8_t request[os_disk_wire::kInquiryDataOffset + 255] = {};
  SCSI_PASS_THROUGH header = os_disk_wire::inquiryPassThrough(page, length, kTimeoutSeconds);
  std::memcpy(request, &header, sizeof header);
  uint32_t returned = 0;
  // Only the structure goes in, while the output length also covers the sense bytes and the data,
  // which the driver writes behind it.
  const uint32_t error = seam.control(handle, vki_wire::IOCTL_SCSI_PASS_THROUGH, request, sizeof header, request,
                                      os_disk_wire::kInquiryDataOffset + length, &returned);
  // Closed before the result is judged, so both outcomes leave no open handle.
  seam.close(handle);
  // The driver writes the SCSI status and the number of bytes transferred into the structure, so
  // it is read back before either is used.
  std::memcpy(&header, request, sizeof header);
  // A CHECK CONDITION carries sense bytes, not the page asked for.
  if (error != 0 || header.scsi_status != scsi::kStatusGood) {
    TLDebugLog<Copy>(kLogError,
                     "FireScsiInquiryByDevNum: IOCTL_SCSI_PASS_THROUGH failed!! osDriveNum %d, GetLastError %d\n", disk,
                     error);
    return TL_ERR_IOCTL_FAILED;
  }
  // A short answer is padded with zeros: 40 bytes for a length of 96 leave 56 zeros. The smaller
  // of the two lengths is copied, so a larger reported count cannot overrun the caller. On the
  // failures above the buffer is not touched.
  std::memset(buffer, 0, length);
  std::memcpy(buffer, request + os_disk_wire::kInquiryDataOffset, std::min<uint32_t>(header.data_length, length));
  return TL_SUCCESS;
}

// --- COM, discovery, operating system -----------------------------------------------------

template <typename Copy> TL_STATUS OSSpecificInitialize() {
  TLDebugLog<Copy>(kLogInfo, "OSSpecificInitialize: calling CoInitializeEx, mode: %s, thread: %lu",
                   "COINIT_MULTITHREADED", platform::currentThreadId());
  const int32_t hr = platform::comInitialize();
  // 0 is a fresh start and 1 means that COM was already started on this thread in the same mode;
  // both succeed. Any other value, such as a thread already set to another mode, is a failure.
  if (hr != 0 && hr != 1) {
    TLDebugLog<Copy>(kLogError,
                     "OSSpecificInitialize: CoInitializeEx returned: 0x%x, GetLastError() %d\n",
                     static_cast<uint32_t>(hr), 0);
    return TL_ERR_COM_INIT;
  }
  // Recorded before the security step, so the flag is also set when that step fails and COM has
  // nevertheless been started.
  library<Copy>().comStarted = true;
  const int32_t security = platform::comInitializeSecurity();
  // Security can be set only once per process. When the host program has already done so its
  // settings stay in force, which is no reason to fail.
  if (security == platform::kComSecurityTooLate) {
    TLDebugLog<Copy>(kLogInfo,
                     "OSSpecificInitialize: Security already Initialized in this thread. "
                     "Returning SUCCESS. CoInitializeSecurity returned 0x%x\n",
                     static_cast<uint32_t>(security));
  } else if (security != 0) {
    TLDebugLog<Copy>(kLogError,
                     "OSSpecificInitialize: CoInitializeSecurity returned 0x%x, GetLastError() %d\n",
                     static_cast<uint32_t>(security), 0);
    return TL_ERR_COM_INIT;
  }
  return TL_SUCCESS;
}

// Tries the ports in number order and registers each one that opens and holds an adapter of this
// copy's type. Ports without one are passed over, so finding no controller is still a success.
template <typename Copy> TL_STATUS OSSpecificDiscoverCtrl() {
  CTLLibrary &lib = library<Copy>();
  const DeviceSeam &seam = deviceSeam();
  for (uint32_t port = 0; port < Copy::kPortCount; ++port) {
    if (lib.count >= TL_MAX_CONTROLLERS) {
      TLDebugLog<Copy>(kLogInfo,
                       "OSSpecificDiscoverCtrl: controller count has reached TL_MAX_CONTROLLERS");
      break;
    }
    char path[platform::kDevicePathRoom];
    platform::portPath(port, path);
    platform::DeviceHandle handle = seam.open(path, platform::kShareNone);
    if (handle == platform::kInvalidDevice) {
      // Access denied ends the scan with its own status, so that a caller lacking rights is not
      // told that there are no controllers. Controllers registered before it stay. Any other
      // failure to open just means going on to the next port.
      if (seam.lastError() == platform::kErrorAccessDenied) return TL_ERR_PORT_ACCESS_DENIED;
      continue;
    }
    CTLController slot;
    slot.portHandle = handle;
    slot.portNumber = port;
    slot.ctrlId = controllerIdOf<Copy>(lib.count);
    // Made before the slot is registered, so that the library's entry has its mutex from the
    // start.
    const TL_STATUS mutexStatus = TLInitMutex<Copy>(&slot.mutex);
    if (mutexStatus != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "DiscoverCtrl: InitMutex Failed Return Value 0x%x!! \n",
                       mutexStatus);
      // The slot is not registered yet, so this is the only place that can close the port.
      seam.close(handle);
      return mutexStatus;
    }
    // Registration must precede the adapter request, because DoIoControl finds the port handle by
    // looking up the controller id.
    AddCtrl<Copy>(slot);
    // Needs no initial value: GetAdapterInfo clears it first, so the type can be read below even
    // when the request fails.
    MPI_ADAPTER_INFO_PAGE page;
    const TL_STATUS status = GetAdapterInfo<Copy>(slot.ctrlId, &page);
    // The type is stored in the library's entry, found by its id, and not in the local slot.
    CTLController *added = GetCtrl<Copy>(slot.ctrlId);
    if (added != nullptr) added->adapterType = static_cast<uint8_t>(page.adapterType);
    // Drops a port that did not answer and one whose adapter belongs to another copy. In the
    // second case the log line shows rval 0, since the request itself succeeded.
    if (status != TL_SUCCESS || page.adapterType != Copy::kAdapterType) {
      RemoveCtrl<Copy>(slot.ctrlId);
      TLDebugLog<Copy>(kLogError,
                       "OSSpecificDiscoverCtrl: GetAdapterInfo failed for scsi port %d. rval 0x%x\n",
                       port, status);
    }
  }
  TLDebugLog<Copy>(kLogInfo, "OSSpecificDiscoverCtrl: Controller count = %d", lib.count);
  platform::OsVersion version = {};
  if (platform::queryOsVersion(&version) == 0) {
    // The values are the Windows processor architecture numbers for Itanium (6) and x64 (9). If
    // the version query fails the flag keeps its value, and discovery still succeeds.
    lib.is64BitSystem = version.processorArchitecture == 6 || version.processorArchitecture == 9;
  }
  return TL_SUCCESS;
}

namespace {

// One Windows version number with its two names, since a workstation and a server release can
// share the number.
struct OsName {
  uint32_t major, minor;
  const char *workstation;
  const char *server;
};

// Searched by major and minor together: 6.1 is "Windows 7" on a workstation and "W2K8 R2" on a
// server. Names must fit in 15 characters, because GetOSVersion writes them into 16 bytes.
constexpr OsName kOsNames[] = {
    {5, 0, "Windows 2000", "Windows 2000"}, {5, 1, "XP", "XP"},
    {5, 2, "W2K3", "W2K3"},                 {6, 0, "Longhorn", "W2K8"},
    {6, 1, "Windows 7", "W2K8 R2"},         {6, 2, "Windows 8", "W2K12"},
    {6, 3, "Windows 8.1", "W2K12 R2"},
};

// Server releases of version 10.0 differ only by build, so this range, both ends included, picks
// out W2K19: build 17763 lies inside it, while 14393 does not and is named W2K16.
constexpr uint32_t kFirstW2K19Build = 17700;
constexpr uint32_t kLastW2K19Build = 18299;

} // namespace

// Returns 1 on success and 0 when the version cannot be had, unlike the TL_STATUS functions.
// osName needs 16 bytes and osVersion 12. An unlisted version leaves osName as it was, and the log
// line prints it, so the caller must pass in a terminated string.
template <typename Copy> int GetOSVersion(char *osName, char *osVersion) {
  platform::OsVersion v = {};
  if (platform::queryOsVersion(&v) != 0) return 0;
  // Product type 1 is a Windows workstation; domain controllers and other servers have different
  // values and get the server name.
  const bool workstation = v.productType == 1;
  const char *name = nullptr;
  for (const OsName &n : kOsNames) {
    if (n.major == v.major && n.minor == v.minor) name = workstation ? n.workstation : n.server;
  }
  if (Copy::kNamesWindows10 && v.major == 10 && v.minor == 0) {
    name = workstation ? "W2K10"
           : (v.build >= kFirstW2K19Build && v.build <= kLastW2K19Build) ? "W2K19"
                                                                          : "W2K16";
  }
  if (name != nullptr) std::snprintf(osName, 16, "%s", name);
  // The minor number has at least two digits: 6.1 becomes "6.01" and 10.0 becomes "10.00".
  std::snprintf(osVersion, 12, "%u.%.2u", v.major, v.minor);
  TLDebugLog<Copy>(kLogInfo, "GetOSVersion: osname %s, osver %s", osName, osVersion);
  return 1;
}

// A failed version query answers false, the same as any other release.
bool IsWindows2000() {
  platform::OsVersion v = {};
  return platform::queryOsVersion(&v) == 0 && v.major == 5 && v.minor == 0;
}

// --- Threads ------------------------------------------------------------------------------

template <typename Copy> TL_STATUS TLCreateEventThread(void (*fn)(void *), void *arg) {
  // No handle is kept, so this thread cannot be joined later, and whatever arg points to must live
  // as long as the thread uses it. The platform's error number is returned as the status, with 0
  // for success.
  const int error = platform::startThread(fn, arg);
  if (error != 0) TLDebugLog<Copy>(kLogError, "TLCreateEventThread:CreateThread failed, ret %d\n", error);
  return static_cast<TL_STATUS>(error);
}

// Starts a thread that can be waited for. Its handle goes into the single place the library copy
// has for it, so TLJoinEventThreadForEncl must run before another such thread is started.
template <typename Copy> TL_STATUS TLCreateEventThreadForEncl(void (*fn)(void *), void *arg) {
  int error = 0;
  platform::ThreadHandle thread = platform::startJoinableThread(fn, arg, &error);
  if (thread == nullptr) {
    TLDebugLog<Copy>(kLogError, "TLCreateEventThreadForEncl:CreateThread failed, ret %d\n", error);
    return static_cast<TL_STATUS>(error);
  }
  library<Copy>().enclThread = thread;
  return TL_SUCCESS;
}

// Blocks until the thread's function returns, so the thread must have been told to stop, or be
// about to end, and must not call this itself. Clearing the handle makes a second call return at
// once, as it does when no thread was started.
template <typename Copy> void TLJoinEventThreadForEncl() {
  CTLLibrary &lib = library<Copy>();
  if (lib.enclThread == nullptr) return;
  platform::joinThread(lib.enclThread);
  lib.enclThread = nullptr;
}

#define TARNLIB_OS_LAYER(Copy)                                                                 \
  template TL_STATUS TLInitMutex<Copy>(platform::MutexHandle *);                               \
  template TL_STATUS TLAcquireMutex<Copy>(platform::MutexHandle *);                            \
  template TL_STATUS TLReleaseMutex<Copy>(platform::MutexHandle *);                            \
  template TL_STATUS TLDestroyMutex<Copy>(platform::MutexHandle *);                            \
  template TL_STATUS DoIoControl<Copy>(uint32_t, void *, uint32_t, uint32_t *);                \
  template TL_STATUS DriverPassThru<Copy>(uint32_t, uint32_t, void *, uint32_t, uint32_t *);   \
  template TL_STATUS GetAdapterInfo<Copy>(uint32_t, MPI_ADAPTER_INFO_PAGE *);                  \
  template TL_STATUS GetPCIConfigSpace<Copy>(uint32_t, uint8_t *, uint32_t);                   \
  template TL_STATUS SendMpiIoctl<Copy>(TL_MPI_IOCTL_S *);                                     \
  template TL_STATUS mpiExchange<Copy>(uint32_t, MpiBytes, MpiRoom, MpiBytes, MpiRoom,           \
                                       const MpiOptions &);                                    \
  template TL_STATUS ResetControllerFunc<Copy>(uint32_t);                                      \
  template TL_STATUS FireScsiInquiryByDevNum<Copy>(uint32_t, uint8_t, uint8_t, uint8_t *);     \
  template TL_STATUS OSSpecificInitialize<Copy>();                                             \
  template TL_STATUS OSSpecificDiscoverCtrl<Copy>();                                           \
  template int GetOSVersion<Copy>(char *, char *);                                            \
  template TL_STATUS TLCreateEventThread<Copy>(void (*)(void *), void *);                      \
  template TL_STATUS TLCreateEventThreadForEncl<Copy>(void (*)(void *), void *);               \
  template void TLJoinEventThreadForEncl<Copy>();
// Callers elsewhere link against these instantiations, as the template bodies are only in this
// source. A function added above for use outside needs its line in the macro.
TARNLIB_OS_LAYER(ItCopy)
TARNLIB_OS_LAYER(Ir3Copy)
#undef TARNLIB_OS_LAYER

} // namespace tarnlib
