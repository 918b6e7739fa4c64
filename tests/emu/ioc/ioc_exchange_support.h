// Requests to the emulated MPI adapters, built as the library builds them: the driver
// pass-through, the MPI pass-through with its frame and data areas, and the reset.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "emu/emulator.h"
#include "emu/ioc/ioc_defaults.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/mpi/driver_request.h"
#include "wire/mpi/messages.h"
#include "wire/mpi/pages.h"
#include "wire/scsi/cdb.h"

namespace ioc_support {

// The ports of the built-in machine's IT and IR3 adapters.
inline constexpr uint32_t kIt = emu::kDefaultItPort;
inline constexpr uint32_t kIr3 = emu::kDefaultIr3Port;

// An open port of the emulated machine, closed at the end.
class OpenPort {
 public:
  explicit OpenPort(uint32_t number);
  ~OpenPort();
  OpenPort(const OpenPort &) = delete;
  OpenPort &operator=(const OpenPort &) = delete;
  emu::Handle handle() const { return handle_; }
  uint32_t openError() const { return error_; }

 private:
  emu::Handle handle_ = emu::kNoHandle;
  uint32_t error_ = 0;
};

// One exchange with the buffer as input and output; answers the system error.
uint32_t sendRequest(const OpenPort &port, std::vector<uint8_t> &buffer, uint32_t *returned = nullptr);

std::vector<uint8_t> driverRequest(uint32_t function, size_t dataSize);
std::vector<uint8_t> resetRequest();

// An MPI pass-through of a frame, the data written after it and room to read, in a buffer of
// max(write, read) + 420 bytes.
struct MpiRequest {
  MpiRequest(std::vector<uint8_t> f, uint16_t d = mpi_wire::kMpiDirRead, std::vector<uint8_t> w = {},
             uint32_t r = 0)
      : frame(std::move(f)), direction(d), write(std::move(w)), readSize(r) {}
  std::vector<uint8_t> frame;
  uint16_t direction;
  std::vector<uint8_t> write;
  uint32_t readSize;
};
std::vector<uint8_t> mpiRequest(const MpiRequest &request);

// The reply frame and the data read of an answered MPI pass-through, for the reply-frame
// size of the built-in adapters (32 dwords).
inline constexpr uint32_t kReplyFrameBytes = 32 * 4;
uint16_t iocStatus(const std::vector<uint8_t> &answer);
uint32_t logInfo(const std::vector<uint8_t> &answer);
const uint8_t *readData(const std::vector<uint8_t> &answer);

template <class T> T recordAt(const std::vector<uint8_t> &bytes, size_t at) {
  T record{};
  if (at < bytes.size()) std::memcpy(&record, bytes.data() + at, std::min(sizeof record, bytes.size() - at));
  return record;
}

// A request record as its frame.
template <class T> std::vector<uint8_t> frameOf(const T &record) {
  std::vector<uint8_t> frame(sizeof record);
  std::memcpy(frame.data(), &record, sizeof record);
  return frame;
}

// One SCSI I/O as the library sends it (or, with the function, the IR3 RAID pass-through): a
// read of `length` bytes, or no data. The IOC status is 0xFFFF when the call itself failed.
struct ScsiAnswer {
  uint16_t iocStatus = 0xFFFF;
  MPI_SCSI_IO_REPLY reply{};
  std::vector<uint8_t> data;
  std::vector<uint8_t> sense;
};
ScsiAnswer scsi(const OpenPort &port, uint16_t handle, const scsi::Cdb &cdb, uint32_t length,
                uint8_t function = MPI_FUNCTION_SCSI_IO_REQUEST);

// A CONFIG request frame: action, page type (extended pages: 0x0F and the extended type),
// number and address.
std::vector<uint8_t> configFrame(uint8_t action, uint8_t type, uint8_t number, uint32_t address = 0);

// Reads a page: the header first (its length), then the copy; the page's bytes, empty when
// the header or the read is refused (*status then holds the IOC status).
std::vector<uint8_t> readPage(const OpenPort &port, uint8_t action, uint8_t type, uint8_t number,
                              uint32_t address = 0, uint16_t *status = nullptr);
// Writes a page with action 2 or 4; answers the IOC status.
uint16_t writePage(const OpenPort &port, uint8_t action, uint8_t type, uint8_t number,
                   const std::vector<uint8_t> &page, uint32_t address = 0);

} // namespace ioc_support
