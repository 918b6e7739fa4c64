// The library's operating-system layer: driver requests and MPI exchanges on a controller's
// port, the reset, COM, discovery of the ports and the operating system's name.
#pragma once

#include <cstdint>

#include "tarnlib/library.h"
#include "wire/mpi/driver_request.h"

namespace tarnlib {

// One MPI message exchange as the driver request carries it; the pointers are the caller's.
// The library fills it in one place, mpiExchange.
struct TL_MPI_IOCTL_S {
  const void *pDataWrite = nullptr;
  const void *pMessageFrame = nullptr;
  void *pReplyFrame = nullptr;
  void *pDataRead = nullptr;
  void *pSenseData = nullptr;
  uint32_t ctrlId = 0;
  uint16_t direction = mpi_wire::kMpiDirRead;
  uint32_t timeout = 0;
  uint32_t bytesReturned = 0; // written by SendMpiIoctl
  uint32_t dataWriteSize = 0;
  uint32_t messageFrameSize = 0;
  uint32_t replyFrameSize = 0;
  uint32_t dataReadSize = 0;
  uint32_t senseDataSize = 0;
};

template <typename Copy>
TL_STATUS DoIoControl(uint32_t ctrlId, void *buffer, uint32_t length, uint32_t *bytesReturned);
template <typename Copy>
TL_STATUS DriverPassThru(uint32_t ctrlId, uint32_t function, void *data, uint32_t size,
                         uint32_t *bytesReturned);
template <typename Copy> TL_STATUS GetAdapterInfo(uint32_t ctrlId, MPI_ADAPTER_INFO_PAGE *page);
template <typename Copy>
TL_STATUS GetPCIConfigSpace(uint32_t ctrlId, uint8_t *buffer, uint32_t size);
template <typename Copy> TL_STATUS SendMpiIoctl(TL_MPI_IOCTL_S *mpi);

// The caller's bytes an exchange sends, and the caller's room for bytes it brings back.
struct MpiBytes {
  const void *data = nullptr;
  uint32_t size = 0;
};
struct MpiRoom {
  void *data = nullptr;
  uint32_t size = 0;
};

// What some exchanges add to their frames and data.
struct MpiOptions {
  uint32_t timeout = 0;   // seconds; the driver's minimum when shorter
  MpiRoom sense;          // the sense data or error response that follows the data read
  int32_t direction = -1; // the data's when -1: both ways, a write, else a read
};

// The one road of an MPI exchange on a controller's port: the request frame, the room for its
// reply frame, the data written with the request (in) and the room for the data read (out).
template <typename Copy>
TL_STATUS mpiExchange(uint32_t ctrlId, MpiBytes request, MpiRoom reply, MpiBytes in = {},
                      MpiRoom out = {}, const MpiOptions &options = {});

// The same with the request record and the reply record whole.
template <typename Copy, typename Request, typename Reply>
TL_STATUS mpiExchange(uint32_t ctrlId, const Request &request, Reply *reply, MpiBytes in = {},
                      MpiRoom out = {}, const MpiOptions &options = {}) {
  return mpiExchange<Copy>(ctrlId, MpiBytes{&request, sizeof request},
                           MpiRoom{reply, sizeof *reply}, in, out, options);
}
template <typename Copy> TL_STATUS ResetControllerFunc(uint32_t ctrlId);
// SCSI INQUIRY (page 0: the standard data; another page: that VPD page) of length bytes to
// the operating system's disk "\\.\PhysicalDrive<disk>", through the disk's own device.
template <typename Copy>
TL_STATUS FireScsiInquiryByDevNum(uint32_t disk, uint8_t page, uint8_t length, uint8_t *buffer);
template <typename Copy> TL_STATUS OSSpecificInitialize();
template <typename Copy> TL_STATUS OSSpecificDiscoverCtrl();
// Fills the OS name (16 bytes) and version text (12 bytes); 1, or 0 when the version could
// not be read.
template <typename Copy> int GetOSVersion(char *osName, char *osVersion);
bool IsWindows2000();
// Starts an event thread running fn(arg), which ends by itself: 0, or the C runtime's error
// number.
template <typename Copy> TL_STATUS TLCreateEventThread(void (*fn)(void *), void *arg);
// Starts the enclosure-fault monitor's thread and keeps its handle in the library state: 0, or
// the C runtime's error number.
template <typename Copy> TL_STATUS TLCreateEventThreadForEncl(void (*fn)(void *), void *arg);
// Waits until that thread has ended (none started: at once).
template <typename Copy> void TLJoinEventThreadForEncl();

} // namespace tarnlib
