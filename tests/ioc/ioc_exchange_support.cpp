/*
 * Builds the raw request buffers that tests send to an emulated SCSI port, and picks the answers
 * apart. An MPI request starts as a frame, gets its header, sizes and write data in mpiRequest,
 * and goes out through sendRequest, which receives the answer in the same buffer. iocStatus,
 * logInfo and readData then read that buffer, so they mean something only after a successful send.
 * scsi, readPage and writePage run this whole path for one SCSI command or configuration page.
 */
#include "tests/ioc/ioc_exchange_support.h"

#include <algorithm>

#include "wire/mpi/codes.h"
#include "wire/product/mpi_product.h"

namespace ioc_support {

namespace {

// The length field comes from the vector's size, so the buffer must already have its final size
// and hold at least kHeaderSize bytes; a shorter one would wrap the unsigned subtraction.
void header(std::vector<uint8_t> &b, const char *signature, uint32_t timeout, uint32_t code) {
  const uint32_t length = static_cast<uint32_t>(b.size() - vki_wire::kHeaderSize);
  const uint32_t headerLength = vki_wire::kHeaderSize;
  std::memcpy(&b[vki_wire::kHeaderLengthOffset], &headerLength, 4);
  std::memcpy(&b[vki_wire::kSignatureOffset], signature, vki_wire::kSignatureSize);
  std::memcpy(&b[vki_wire::kTimeoutOffset], &timeout, 4);
  std::memcpy(&b[vki_wire::kControlCodeOffset], &code, 4);
  std::memcpy(&b[vki_wire::kLengthOffset], &length, 4);
}

template <class T> void put(std::vector<uint8_t> &b, size_t at, T v) { std::memcpy(&b[at], &v, sizeof v); }

} // namespace

// A failed open does not throw: the code goes to error_, and the destructor closes nothing when
// the handle is kNoHandle.
OpenPort::OpenPort(uint32_t number) {
  const std::string path = "\\\\.\\scsi" + std::to_string(number) + ":";
  handle_ = emu::openDevice(path.c_str(), 0, &error_);
}

OpenPort::~OpenPort() {
  if (handle_ != emu::kNoHandle) emu::closeDevice(handle_);
}

// The buffer is input and output at once, so the request is gone after the call and the answer has
// no more room than the request had.
uint32_t sendRequest(const OpenPort &port, std::vector<uint8_t> &buffer, uint32_t *returned) {
  uint32_t got = 0;
  const uint32_t size = static_cast<uint32_t>(buffer.size());
  const uint32_t error = emu::deviceControl(port.handle(), vki_wire::IOCTL_SCSI_MINIPORT,
                                            buffer.data(), size, buffer.data(), size, &got);
  if (returned != nullptr) *returned = got;
  return error;
}

std::vector<uint8_t> driverRequest(uint32_t function, size_t dataSize) {
  std::vector<uint8_t> b(mpi_wire::kDriverDataOffset + dataSize, 0);
  header(b, mpi_wire::kDriverPassThruSignature, mpi_wire::kDriverPassThruTimeout,
         mpi_wire::kDriverPassThruCode);
  put<uint32_t>(b, mpi_wire::kDriverFunctionOffset, function);
  return b;
}

std::vector<uint8_t> resetRequest() {
  std::vector<uint8_t> b(mpi_wire::kResetRequestSize, 0);
  header(b, mpi_product::kMpiResetSignature, mpi_wire::kResetTimeout, mpi_wire::kResetCode);
  return b;
}

std::vector<uint8_t> mpiRequest(const MpiRequest &r) {
  const uint32_t writeSize = static_cast<uint32_t>(r.write.size());
  // One data area serves both directions, so the larger size decides: nothing to write and 512 to
  // read gives 512 bytes plus kMpiBufferExtra.
  std::vector<uint8_t> b(std::max(writeSize, r.readSize) + mpi_wire::kMpiBufferExtra, 0);
  header(b, mpi_wire::kMpiPassThruSignature, mpi_wire::kMpiMinTimeout, mpi_wire::kMpiPassThruCode);
  uint32_t transfer = 0;
  mpi_wire::mpiTransferSize(r.direction, writeSize, r.readSize, true, &transfer);
  put<uint16_t>(b, mpi_wire::kMpiDirectionOffset, r.direction);
  // The frame is counted in 32-bit words, 7 for 28 bytes, so its size must be a multiple of 4.
  put<uint16_t>(b, mpi_wire::kMpiFrameWordsOffset, static_cast<uint16_t>(r.frame.size() / 4));
  put<uint32_t>(b, mpi_wire::kMpiTransferSizeOffset, transfer);
  std::copy(r.frame.begin(), r.frame.end(), b.begin() + mpi_wire::kMpiFrameOffset);
  std::copy(r.write.begin(), r.write.end(), b.begin() + mpi_wire::kMpiFrameOffset + r.frame.size());
  return b;
}

// Bits outside kIocStatusMask are dropped, so a status can be compared with 0 whatever else the
// field carries.
uint16_t iocStatus(const std::vector<uint8_t> &answer) {
  return recordAt<uint16_t>(answer, mpi_wire::kMpiReplyOffset + mpi_wire::kReplyIocStatusOffset) &
         mpi_wire::kIocStatusMask;
}

uint32_t logInfo(const std::vector<uint8_t> &answer) {
  return recordAt<uint32_t>(answer, mpi_wire::kMpiReplyOffset + mpi_wire::kReplyLogInfoOffset);
}

// Points into the answer, so it is valid only while that vector lives and is not resized.
const uint8_t *readData(const std::vector<uint8_t> &answer) {
  return answer.data() + mpi_wire::mpiReadDataOffset(kReplyFrameBytes / 4);
}

// When the send fails, the ScsiAnswer goes back as constructed, with no data or sense assigned.
ScsiAnswer scsi(const OpenPort &port, uint16_t handle, const scsi::Cdb &cdb, uint32_t length, uint8_t function) {
  MPI_SCSI_IO_REQUEST q = {};
  q.devHandle = handle;
  q.function = function;
  q.sglOffset0 = mpi_wire::kMpiScsiIoSglOffset;
  q.dataLength = length;
  q.ioFlags = cdb.length;
  q.control = length != 0 ? mpi_wire::kMpiScsiIoControlRead : mpi_wire::kMpiScsiIoControlNoData;
  std::memcpy(q.cdb, cdb.bytes, cdb.length);
  std::vector<uint8_t> b = mpiRequest(
      {frameOf(q), static_cast<uint16_t>(mpi_wire::kMpiDirRead | mpi_wire::kMpiDirFlag4000), {}, length});
  ScsiAnswer s;
  if (sendRequest(port, b) != 0) return s;
  s.iocStatus = iocStatus(b);
  s.reply = recordAt<MPI_SCSI_IO_REPLY>(b, mpi_wire::kMpiReplyOffset);
  const uint8_t *data = readData(b);
  s.data.assign(data, data + length);
  // The sense bytes lie directly behind the data: with a length of 96 they are bytes 96 to 127
  // from readData.
  s.sense.assign(data + length, data + length + 32);
  return s;
}

std::vector<uint8_t> configFrame(uint8_t action, uint8_t type, uint8_t number, uint32_t address) {
  MPI_CONFIG_REQUEST c = {};
  c.action = action;
  c.function = MPI_FUNCTION_CONFIG;
  // Types from 0x10 up travel in extPageType, with pageType saying so: 0x12 gives
  // kMpiPageTypeExtended and extPageType 0x12.
  if (type >= 0x10) {
    c.pageType = mpi_wire::kMpiPageTypeExtended;
    c.extPageType = type;
  } else {
    c.pageType = type;
  }
  c.pageNumber = number;
  c.pageAddress = address;
  std::vector<uint8_t> frame(sizeof c);
  std::memcpy(frame.data(), &c, sizeof c);
  return frame;
}

namespace {

// The page's length from the header of its reply.
uint32_t lengthOf(const std::vector<uint8_t> &answer) {
  const MPI_CONFIG_REPLY r = recordAt<MPI_CONFIG_REPLY>(answer, mpi_wire::kMpiReplyOffset);
  // Both length fields count 4-byte words, so 7 means 28 bytes; 0x0F in the low four bits selects
  // the extended one.
  return (r.pageType & 0x0F) == 0x0F ? r.extPageLength * 4u : r.pageLength * 4u;
}

} // namespace

// Asks for the header first (action 0) to learn the length, then for the page itself. Action 0
// stops after the header and returns an empty page with its status. A failed send reports 0xFFFF.
std::vector<uint8_t> readPage(const OpenPort &port, uint8_t action, uint8_t type, uint8_t number,
                              uint32_t address, uint16_t *status) {
  std::vector<uint8_t> head = mpiRequest({configFrame(0, type, number, address)});
  uint16_t s = 0xFFFF;
  std::vector<uint8_t> page;
  if (sendRequest(port, head) == 0) {
    s = iocStatus(head);
    if (s == 0 && action != 0) {
      const uint32_t length = lengthOf(head);
      std::vector<uint8_t> read = mpiRequest({configFrame(action, type, number, address),
                                              mpi_wire::kMpiDirRead, {}, length});
      s = sendRequest(port, read) == 0 ? iocStatus(read) : 0xFFFF;
      if (s == 0) page.assign(readData(read), readData(read) + length);
    }
  }
  if (status != nullptr) *status = s;
  return page;
}

// Sends the page as given in a single request, without asking for the header first; 0xFFFF means
// the send itself failed.
uint16_t writePage(const OpenPort &port, uint8_t action, uint8_t type, uint8_t number,
                   const std::vector<uint8_t> &page, uint32_t address) {
  std::vector<uint8_t> w = mpiRequest({configFrame(action, type, number, address),
                                       mpi_wire::kMpiDirWrite, page, 0});
  return sendRequest(port, w) == 0 ? iocStatus(w) : 0xFFFF;
}

} // namespace ioc_support
