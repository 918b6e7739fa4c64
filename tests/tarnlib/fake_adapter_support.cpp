/*
 * Answers the library's device calls from adapters held in memory, so that its code runs without
 * hardware. A living machine installs a table of free functions as the device seam, and these
 * reach it through one global pointer. Opening a port path gives a handle that encodes the port
 * number; a control call decodes it, finds the adapter and writes the answer over the request in
 * the caller's buffer. The answers come from the pages, images and callback set on the adapter,
 * and the requests are counted on the way for tests to check. Adapters should be in place before
 * the library opens their ports.
 */
#include "tests/tarnlib/fake_adapter_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tarnlib/os_seam.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/fw_image.h"
#include "wire/mpi/pages.h"

namespace tarnlib_test {

namespace {

// The seam functions use this without a null check, so a machine must be alive whenever the
// library makes a device call. A second machine would take the pointer over, so they must not
// overlap.
FakeMachine *current = nullptr;
// Kept per thread, as Windows keeps its last error, so an open that fails on one thread does not
// disturb what another reads.
thread_local uint32_t lastError = 0;

// The IOC facts report this size, and the position of the read data is worked out from it, so both
// must use the same 32 dwords (128 bytes).
constexpr uint32_t kReplyDwords = 32;

// These helpers copy bytes because the fields lie at offsets that need not be aligned; values are
// stored in the host's byte order.
void put16(uint8_t *p, uint16_t v) { std::memcpy(p, &v, 2); }
void put32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
void put64(uint8_t *p, uint64_t v) { std::memcpy(p, &v, 8); }
uint16_t get16(const uint8_t *p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint32_t get32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

platform::DeviceHandle seamOpen(const char *path, uint32_t) {
  uint32_t error = 0;
  void *h = current->open(path, &error);
  lastError = error;
  return h;
}
// Nothing to release: a handle is just a number and owns no resource.
void seamClose(platform::DeviceHandle) {}
uint32_t seamControl(platform::DeviceHandle device, uint32_t, const void *, uint32_t inSize,
                     void *out, uint32_t, uint32_t *returned) {
  // Undoes the +1 that open adds, so handle 3 is port 2.
  const uint32_t port = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(device)) - 1;
  // The request is read from the output buffer, and the separate input pointer is ignored, so the
  // caller must pass one buffer for both directions.
  return current->control(port, static_cast<uint8_t *>(out), inSize, returned);
}
uint32_t seamLastError() { return lastError; }
// Returns at once and just counts the wait, so the library's retry delays cost a test no time.
void seamSleep(uint32_t) { current->slept(); }

const tarnlib::DeviceSeam kFakeSeam = {seamOpen, seamClose, seamControl, seamLastError, seamSleep};

std::vector<uint8_t> sized(size_t n) { return std::vector<uint8_t>(n, 0); }

} // namespace

FakeMachine::FakeMachine() {
  // The pointer is set before the seam is installed, so no call can arrive through the seam and
  // find it null; the destructor undoes the two in the opposite order.
  current = this;
  tarnlib::setDeviceSeam(&kFakeSeam);
}

FakeMachine::~FakeMachine() {
  tarnlib::setDeviceSeam(nullptr);
  current = nullptr;
}

// Stores a page under its type, number and address, replacing any page there along with its
// attributes and error status. The header's number, type and length are filled in here, so callers
// need to set just the body.
void FakeMachine::setPage(FakeAdapter &a, uint8_t type, uint8_t number, std::vector<uint8_t> data,
                          uint32_t address, uint8_t extType) {
  const bool extended = type == mpi_wire::kMpiPageTypeExtended;
  const size_t header = extended ? 8 : 4;
  if (data.size() < header) data.resize(header, 0);
  // Header lengths count dwords, so the data is padded to a multiple of four: 30 bytes become 32,
  // a length of 8.
  data.resize((data.size() + 3) / 4 * 4, 0);
  data[2] = number;
  data[3] = type;
  if (extended) {
    put16(&data[4], static_cast<uint16_t>(data.size() / 4));
    data[6] = extType;
  } else {
    // A plain page has one byte for its length, so it can be at most 255 dwords, 1020 bytes; an
    // extended page has 16 bits.
    data[1] = static_cast<uint8_t>(data.size() / 4);
  }
  FakePage page;
  page.data = std::move(data);
  // Extended pages are keyed by their extended type; the config request handler builds its key in
  // the same way.
  a.pages[{extended ? extType : type, number, address}] = page;
}

FakeAdapter &FakeMachine::addAdapter(uint32_t port, uint32_t adapterType) {
  using namespace mpi_wire;
  // The reference stays valid when more ports are added, because a map does not move its elements.
  // Calling this again for the same port keeps the adapter's counters and sets its default pages
  // anew.
  FakeAdapter &a = ports_[port];
  a.adapterType = adapterType;
  const bool ir3 = adapterType == kMpiAdapterTypeIr3;
  const uint16_t deviceId = ir3 ? 0x00AC : 0x00A2;
  a.info.adapterType = adapterType;
  a.info.mpiPortNumber = port;
  a.info.pciDeviceHwId = deviceId;
  a.info.pciDeviceHwRevision = ir3 ? 1 : 2;
  a.info.subSystemVendorId = 0x1FC5;
  a.info.subSystemId = ir3 ? 0x30AC : 0x30A2;
  std::snprintf(a.info.driverVersion, sizeof a.info.driverVersion, "vxsas3-2.51.0.0");
  // For port 0 this is 0x122, and the bus differs on each port, so two adapters do not share a
  // location.
  a.info.pciLocation = (port + 1) << 8 | 1 << 5 | 2; // bus port+1, device 2, function 1
  // The capability list starts at 0x40 with another entry that links to 0x50, so the library has
  // to follow the chain to find PCI Express.
  a.configSpace[kPciCapabilitiesPointer] = 0x40;
  a.configSpace[0x40] = 0x05; // another capability first
  a.configSpace[0x41] = 0x50;
  a.configSpace[0x50] = kPciCapIdPciExpress;
  a.configSpace[kPciInterruptLine] = 11;
  a.facts.msgVersion = kMpiMsgVersion26;
  a.facts.headerVersion = 0x2000;
  a.facts.function = MPI_FUNCTION_IOC_FACTS;
  a.facts.replyFrameSize = kReplyDwords;
  a.facts.requestCredit = 600;
  a.facts.maxChainDepth = 128;
  a.facts.iocRequestFrameSize = 32;
  a.facts.iocCapabilities = ir3 ? kMpiIocCapIntegratedRaid : 0;

  // The vendor, device and revision here repeat those in the adapter information and the NVDATA
  // image, and must be changed together.
  std::vector<uint8_t> p = sized(28);
  put16(&p[12], 0x1FC4);
  put16(&p[14], deviceId);
  p[16] = ir3 ? 1 : 2;
  put16(&p[24], 0x1FC5);
  put16(&p[26], ir3 ? 0x30AC : 0x30A2);
  setPage(a, kMpiPageTypeIoc, 0, p);
  p = sized(20);
  put32(&p[12], 0x0E000100);
  put32(&p[16], 0x0E000100);
  setPage(a, kMpiPageTypeIoUnit, 0, p);
  p = sized(40);
  p[7] = 3;
  // Two readings, 45 and 40 degrees, each followed by its unit.
  put16(&p[16], 45);
  p[18] = kMpiTempUnitsCelsius;
  put16(&p[20], 40);
  p[22] = kMpiTempUnitsCelsius;
  setPage(a, kMpiPageTypeIoUnit, 7, p);
  p = sized(76);
  // The strings are copied without a terminator; the zeroed page supplies it.
  std::memcpy(&p[28], "VX-9400-8i", 10);
  std::memcpy(&p[60], "VXT12345678", 11);
  setPage(a, kMpiPageTypeManufacturing, 0, p);
  p = sized(32);
  p[4] = 8;
  // Adding the port gives each adapter an address of its own: port 2 gets 0x500605B0000A0002.
  put64(&p[16], 0x500605B0000A0000ull + port);
  setPage(a, kMpiPageTypeManufacturing, 5, p);
  p = sized(36 + 28);
  p[32] = 1;
  std::memcpy(&p[36 + 4], "SFF-8643 0", 10);
  p[36 + 20] = kMpiMan7LocationInternal;
  p[36 + 21] = 1;
  setPage(a, kMpiPageTypeManufacturing, 7, p);
  // Pages of zeros still matter: without them a read would be answered with the invalid-page
  // status.
  setPage(a, kMpiPageTypeManufacturing, 9, sized(356));
  setPage(a, kMpiPageTypeManufacturing, 10, sized(104));
  setPage(a, kMpiPageTypeManufacturing, 4, sized(108));
  p = sized(60);
  put32(&p[4], 0xE);
  p[8] = 2, p[9] = 2, p[10] = 10, p[12] = 2, p[13] = 2, p[14] = 3;
  p[20] = 2;
  p[22] = ir3 ? 2 : 0;
  put32(&p[28], 0x80);
  setPage(a, kMpiPageTypeIoc, 6, p);
  const uint8_t phys = 8;
  p = sized(16 + 20 * phys);
  p[12] = phys;
  // Phy i has device handle 9 + i, and the I/O unit entry, the phy page and the device page must
  // agree on it. For i = 2 that is handle 11 with the address 0x5000C50000001002.
  for (uint8_t i = 0; i < phys; ++i) {
    uint8_t *e = &p[16 + 20 * i];
    put32(e + 4, 0x70);
    put16(e + 8, static_cast<uint16_t>(9 + i));
    std::vector<uint8_t> phy0 = sized(32);
    put16(&phy0[12], static_cast<uint16_t>(9 + i));
    setPage(a, kMpiPageTypeExtended, 0, phy0, i, kMpiExtPageTypeSasPhy);
    std::vector<uint8_t> dev = sized(56);
    put64(&dev[12], 0x5000C50000001000ull + i);
    put16(&dev[24], static_cast<uint16_t>(9 + i));
    setPage(a, kMpiPageTypeExtended, 0, dev, kMpiPgadSasDeviceHandle | (9u + i),
            kMpiExtPageTypeSasDevice);
  }
  // Stored after the loop because setPage takes a copy, and the loop was still filling in the phy
  // entries.
  setPage(a, kMpiPageTypeExtended, 0, p, 0, kMpiExtPageTypeSasIoUnit);
  setPage(a, kMpiPageTypeExtended, 1, sized(32), 0, kMpiExtPageTypeSasIoUnit);
  // A walk that starts from the first handle gets a page whose device handle is 0, so the devices
  // set above are reached by handle and not by this walk.
  std::vector<uint8_t> first = sized(56);
  setPage(a, kMpiPageTypeExtended, 0, first, kMpiPgadSasDeviceGetNextHandle | kMpiFirstHandle,
          kMpiExtPageTypeSasDevice);

  std::vector<uint8_t> fw = sized(1024);
  put32(&fw[kFwHeaderSignature], kFwHeaderSignatureWord);
  // Version bytes are stored lowest part first, so this reads as 16.00.01.00.
  fw[kFwHeaderFwVersion + 3] = 16, fw[kFwHeaderFwVersion + 2] = 0, fw[kFwHeaderFwVersion + 1] = 1,
  fw[kFwHeaderFwVersion] = 0;
  fw[kFwHeaderPackageVersion + 3] = 16, fw[kFwHeaderPackageVersion + 2] = 17;
  // The plain header of an MPI 2.6 adapter: the header stands at the word at 44 and chains its
  // extended images from its next-image offset: the NVDATA image of this adapter at 512.
  put32(&fw[kFwHeaderOffsetWord], 0);
  put32(&fw[kFwHeaderNextImageOffset], 512);
  fw[512 + kExtImageType] = kExtImageNvdata;
  put32(&fw[512 + kExtImageSize], 160);
  put32(&fw[512 + kNvdataSignature], kNvdataSignatureWord);
  put16(&fw[512 + kNvdataIdentityWords], 0);
  put16(&fw[512 + kNvdataVendorId], 0x1FC4);
  put16(&fw[512 + kNvdataDeviceId], deviceId);
  fw[512 + kNvdataRevision] = ir3 ? 1 : 2;
  a.images[kMpiFwImageFirmware] = fw;
  // One ROM block with its PCIR structure at 0x40. The length of 1 counts blocks, and the
  // last-image mark ends a walk over the ROM's images here.
  std::vector<uint8_t> bios = sized(kRomBlock);
  put16(&bios[0], kRomSignature);
  put16(&bios[kRomPcirPointer], 0x40);
  std::memcpy(&bios[0x40], "PCIR", 4);
  put16(&bios[0x40 + kPcirImageLength], 1);
  put16(&bios[0x40 + kPcirCodeRevision], 0x0801);
  bios[0x40 + kPcirCodeType] = kRomCodeTypeX86;
  bios[0x40 + kPcirIndicator] = kPcirLastImage;
  bios[0x40 + kPcirSize] = 0x12, bios[0x40 + kPcirSize + 1] = 0x34;
  a.images[kMpiFwImageBiosRegion] = bios;
  return a;
}

void *FakeMachine::open(const char *path, uint32_t *error) {
  unsigned port = 0;
  char tail = 0;
  // Both fields must be read and the port must be followed by a colon: scsi2: opens port 2, while
  // scsi2 alone yields one field and fails as not found.
  if (std::sscanf(path, "\\\\.\\scsi%u%c", &port, &tail) != 2 || tail != ':') {
    *error = 2;
    return nullptr;
  }
  // Denial is looked up before the port itself, so a denied port answers access denied even when
  // it has no adapter.
  if (denied_.count(port) != 0) {
    *error = 5;
    return nullptr;
  }
  if (ports_.count(port) == 0) {
    *error = 2;
    return nullptr;
  }
  *error = 0;
  // The +1 keeps port 0 from looking like a null handle.
  return reinterpret_cast<void *>(static_cast<uintptr_t>(port) + 1);
}

// Returns 0 or a system error, and writes the answer into the same buffer as the request. The
// errors set on the adapter are returned before the concurrency counters go up, so those paths
// have nothing to undo.
uint32_t FakeMachine::control(uint32_t port, uint8_t *buffer, uint32_t size, uint32_t *returned) {
  using namespace mpi_wire;
  FakeAdapter *a = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = ports_.find(port);
    if (it == ports_.end()) return 6;
    // The pointer is used after the lock is released, which works because map elements stay in
    // place as long as they are not erased.
    a = &it->second;
    ++a->exchanges;
    // Busy answers come before the permanent failure and are used up one per call: with 2 set, the
    // first two calls return busyError and the third goes on.
    if (a->busyAnswers > 0) {
      --a->busyAnswers;
      return a->busyError;
    }
    if (a->failError != 0) return a->failError;
  }
  const int now = ++active_;
  int onPort = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    onPort = ++activeOnPort_[port];
    // The maximum is read and then stored in two steps; the lock keeps two threads from
    // overwriting a larger value with a smaller one.
    maxConcurrent_ = std::max(maxConcurrent_.load(), now);
    maxOnePort_ = std::max(maxOnePort_.load(), onPort);
  }
  // Waits outside the lock so that exchanges on other threads can overlap with this one, which is
  // what the maxima measure.
  if (a->delayMs != 0) std::this_thread::sleep_for(std::chrono::milliseconds(a->delayMs));
  // The code is read before any size check, so the buffer must hold at least 20 bytes.
  const uint32_t code = get32(buffer + 16);
  if (code == kDriverPassThruCode && size >= 36) {
    const uint32_t function = get32(buffer + kDriverFunctionOffset);
    if (function == kDriverFunctionAdapterInfo) {
      // Copies no more than the room after the 36-byte header, so a short buffer gets the front of
      // the record.
      std::memcpy(buffer + 36, &a->info, std::min<size_t>(sizeof a->info, size - 36));
    } else if (function == kDriverFunctionPciInfo && size >= 36 + 268) {
      std::memcpy(buffer + 36 + 12, a->configSpace, 256);
    }
  } else if (code == kResetCode) {
    ++a->resets;
  } else if (code == kMpiPassThruCode && size >= 36) {
    const uint32_t frameBytes = get16(buffer + kMpiFrameWordsOffset) * 4u;
    const uint32_t transfer = get32(buffer + kMpiTransferSizeOffset);
    // Taken before the reply, which shares the header's room, is written.
    const uint16_t sentDirection = get16(buffer + kMpiDirectionOffset);
    std::vector<uint8_t> frame(buffer + 36, buffer + 36 + std::min(frameBytes, size - 36));
    // A frame shorter than 48 bytes reads as zeros beyond its end, so the function byte can be
    // read from any frame.
    frame.resize(std::max<size_t>(frame.size(), 48), 0);
    uint8_t *reply = buffer + kMpiReplyOffset;
    uint8_t *data = buffer + mpiReadDataOffset(kReplyDwords);
    // The data written is taken before the reply area, which it shares, is written.
    const uint32_t writable = size > 36 + frameBytes ? size - 36 - frameBytes : 0;
    const std::vector<uint8_t> writtenCopy(buffer + 36 + frameBytes,
                                           buffer + 36 + frameBytes + writable);
    const uint8_t *written = writtenCopy.data();
    std::memset(reply, 0, kReplyDwords * 4);
    reply[3] = frame[3];
    uint16_t status = 0;
    uint32_t logInfo = 0;
    switch (frame[3]) {
    case MPI_FUNCTION_IOC_FACTS:
      std::memcpy(reply, &a->facts, sizeof a->facts);
      break;
    case MPI_FUNCTION_CONFIG: {
      MPI_CONFIG_REQUEST r;
      std::memcpy(&r, frame.data(), sizeof r);
      const bool extended = (r.pageType & 0x0F) == kMpiPageTypeExtended;
      const uint8_t key = extended ? r.extPageType : (r.pageType & 0x0F);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted before the lookup, so requests for pages that do not exist are included.
        ++a->configRequests[{key, r.pageNumber, r.action}];
      }
      auto it = a->pages.find({key, r.pageNumber, r.pageAddress});
      if (it == a->pages.end()) {
        status = MPI_IOCSTATUS_CONFIG_INVALID_PAGE;
        break;
      }
      FakePage &page = it->second;
      // The page's own error is answered in place of its contents, and a write then leaves the
      // page unchanged.
      if (page.iocStatus != 0) {
        status = page.iocStatus;
        logInfo = page.logInfo;
        break;
      }
      MPI_CONFIG_REPLY rep = {};
      rep.function = MPI_FUNCTION_CONFIG;
      rep.action = r.action;
      rep.pageVersion = page.data[0];
      rep.pageNumber = page.data[2];
      // The type is in the low four bits and the attributes above them, so type 9 with the default
      // 0x10 is reported as 0x19.
      rep.pageType = static_cast<uint8_t>((page.data[3] & 0x0F) | page.attributes);
      if (extended) {
        rep.extPageLength = get16(&page.data[4]);
        rep.extPageType = page.data[6];
      } else {
        rep.pageLength = page.data[1];
      }
      std::memcpy(reply, &rep, sizeof rep);
      // An action that neither reads nor writes ends with the header fields just placed in the
      // reply, which is how the library learns a page's length.
      if (r.action == kMpiConfigActionReadCurrent || r.action == kMpiConfigActionReadDefault ||
          r.action == kMpiConfigActionReadNvram) {
        const uint32_t n = std::min<uint32_t>(transfer, static_cast<uint32_t>(page.data.size()));
        // Data that would not fit in the buffer is left out altogether, and the reply still
        // reports success.
        if (mpiReadDataOffset(kReplyDwords) + n <= size) std::memcpy(data, page.data.data(), n);
      } else if (r.action == kMpiConfigActionWriteCurrent ||
                 r.action == kMpiConfigActionWriteNvram) {
        const uint32_t n = std::min<uint32_t>(transfer, writable);
        std::vector<uint8_t> w(written, written + n);
        std::lock_guard<std::mutex> lock(mutex_);
        a->writes.push_back(w);
        // A write replaces the stored bytes, header included, up to the page's present size and
        // does not lengthen it; later reads return the new contents.
        std::memcpy(page.data.data(), w.data(), std::min(w.size(), page.data.size()));
      }
      break;
    }
    case MPI_FUNCTION_FW_UPLOAD: {
      MPI_FW_UPLOAD_REQUEST r;
      std::memcpy(&r, frame.data(), sizeof r);
      auto it = a->images.find(r.imageType);
      MPI_FW_UPLOAD_REPLY rep = {};
      rep.function = MPI_FUNCTION_FW_UPLOAD;
      if (it == a->images.end()) {
        rep.iocStatus = MPI_IOCSTATUS_INVALID_FIELD;
      } else {
        const std::vector<uint8_t> &image = it->second;
        // The full size is reported whatever part was asked for. A request for 100 bytes at offset
        // 1000 of a 1024-byte image still says 1024 and copies the last 24.
        rep.actualImageSize = static_cast<uint32_t>(image.size());
        if (r.imageOffset < image.size() && r.imageSize > 0) {
          const uint32_t n = std::min<uint32_t>(r.imageSize,
                                                static_cast<uint32_t>(image.size()) - r.imageOffset);
          if (mpiReadDataOffset(kReplyDwords) + n <= size) {
            std::memcpy(data, image.data() + r.imageOffset, n);
          }
        }
      }
      std::memcpy(reply, &rep, sizeof rep);
      break;
    }
    case MPI_FUNCTION_TOOLBOX: {
      const uint8_t version[8] = {1, 0, 2, 0, 3, 0, 4, 5};
      if (frame[0] == kMpiToolboxIstwi && mpiReadDataOffset(kReplyDwords) + 8 <= size) {
        std::memcpy(data, version, 8);
      }
      // The status applies to every toolbox request, including those that get no version bytes.
      status = a->psocStatus;
      break;
    }
    default:
      // Without a callback, an unknown function gets a zeroed reply with status 0, which reads as
      // success with no data.
      if (a->onMessage) {
        // The read size of the exchange: the transfer size of a read form, the low half of
        // the both-ways form; the sense data follow the data read.
        const uint16_t direction = get16(buffer + kMpiDirectionOffset);
        // The two flag bits are removed before the comparison, so a read is recognised with or
        // without them.
        const uint16_t base = direction & static_cast<uint16_t>(~(kMpiDirFlag2000 | kMpiDirFlag4000));
        const uint32_t readSize = direction == kMpiDirBoth ? (transfer & 0xFFFF)
                                  : base == kMpiDirRead     ? transfer
                                                            : 0;
        const uint32_t dataAt = mpiReadDataOffset(kReplyDwords);
        const uint32_t room = size > dataAt ? size - dataAt : 0;
        const uint32_t dataSize = std::min(readSize, room);
        // The sense area starts right after the data and takes the room left: with 500 bytes of
        // room and 96 read, it has 404.
        const FakeAdapter::Message m{frame,         written, writable,
                                     reply,         data,    dataSize,
                                     data + dataSize, room - dataSize, sentDirection};
        status = a->onMessage(m);
      }
      break;
    }
    if (status != 0) {
      // The bit 0x8000 tells the reader that the log information is filled in, so status 0x22 with
      // log information becomes 0x8022. A zero status leaves the reply as the case above wrote it.
      put16(reply + kReplyIocStatusOffset, static_cast<uint16_t>(status | (logInfo ? 0x8000 : 0)));
      put32(reply + kReplyLogInfoOffset, logInfo);
    }
  }
  // Reports the whole buffer as returned unless the test asks for a short answer, which is capped
  // at the buffer's size.
  if (returned != nullptr) *returned = a->answerBytes != 0 ? std::min(a->answerBytes, size) : size;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --activeOnPort_[port];
  }
  --active_;
  return 0;
}

TL_LIB_CMD_PARAM_S block(uint8_t type, uint8_t cmd, uint32_t ctrlId, void *data, uint32_t size) {
  TL_LIB_CMD_PARAM_S b = {};
  b.cmdType = type;
  b.cmd = cmd;
  b.ctrlId = ctrlId;
  b.pData = data;
  b.dataSize = size;
  return b;
}

// The list is cleared first, so what the caller finds there afterwards was written by this call.
TL_STATUS initLibrary(TL_ENTRY entry, TL_CTRL_LIST_S *list) {
  *list = TL_CTRL_LIST_S();
  TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_INIT_LIB, 0, list, sizeof *list);
  b.reserved = 1;
  return entry(&b);
}

TL_STATUS exitLibrary(TL_ENTRY entry) {
  TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_EXIT_LIB);
  return entry(&b);
}

} // namespace tarnlib_test
