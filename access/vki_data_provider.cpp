#include "access/vki_data_provider.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "access/controller_id.h"
#include "access/dp_params.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/output_mode.h"
#include "core/secret_wipe.h"
#include "core/status.h"
#include "core/system.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

using namespace vki_wire;

DataProvider::~DataProvider() = default;

// --- VkiDpErrors, handler table ---------------------------------------------------------------

VkiDpErrors *VkiDpErrors::getInstance() {
  static VkiDpErrors instance;
  return &instance;
}

VkiDpErrors::~VkiDpErrors() = default;

void VkiDpHandlerTable::add(uint16_t type, const VkiDpHandler &handler) {
  if (count_ >= kCapacity) {
    return;
  }
  entries_[count_].type = type;
  entries_[count_].handler = handler;
  ++count_;
}

VkiDpHandler VkiDpHandlerTable::find(uint16_t type) const {
  for (int i = count_ - 1; i >= 0; --i) {
    if (entries_[i].type == type) {
      return entries_[i].handler;
    }
  }
  return VkiDpHandler();
}

// --- VkiDataProvider ---------------------------------------------------------------------------

VkiDataProvider *VkiDataProvider::getInstance(uint8_t) { return WindowsVkiDataProvider::getInstance(); }

VkiDataProvider::VkiDataProvider()
    : errors_(VkiDpErrors::getInstance()), handlers_(new VkiDpHandlerTable) {
  // Bound to the virtual operations, so that the platform's implementation runs.
  VkiDpHandler *kind = nullptr;
  handlers_->add(DP_SMP, makeFunctor(kind, *this, &VkiDataProvider::processSmp));
  handlers_->add(DP_NVME, makeFunctor(kind, *this, &VkiDataProvider::processNvme));
  handlers_->add(DP_DCMD, makeFunctor(kind, *this, &VkiDataProvider::processDcmd));
  handlers_->add(DP_DCDB, makeFunctor(kind, *this, &VkiDataProvider::processDcdb));
  handlers_->add(DP_DRIVER_CMD, makeFunctor(kind, *this, &VkiDataProvider::processDriverCmd));
  handlers_->add(DP_STP, makeFunctor(kind, *this, &VkiDataProvider::processStp));
}

VkiDataProvider::~VkiDataProvider() = default;

bool VkiDataProvider::isSupported(uint32_t type) {
  return handlers_->find(static_cast<uint16_t>(type)) != VkiDpHandler();
}

uint32_t VkiDataProvider::process(DpParams *request) {
  if (request == nullptr) {
    return kStatusFailure;
  }
  VkiDpHandler handler = handlers_->find(static_cast<uint16_t>(request->getType()));
  if (handler == VkiDpHandler()) {
    return kStatusFailure;
  }
  return handler(request) & 0xFFFFu;
}

void setLastFwStatus(uint32_t value) { setLastError(value); }

namespace {
VkiExchangeObserver exchangeObserver = nullptr;
}  // namespace

VkiExchangeObserver setVkiExchangeObserver(VkiExchangeObserver observer) {
  VkiExchangeObserver previous = exchangeObserver;
  exchangeObserver = observer;
  return previous;
}

// --- WindowsVkiDataProvider --------------------------------------------------------------------

WindowsVkiDataProvider *WindowsVkiDataProvider::getInstance() {
  static WindowsVkiDataProvider instance;
  return &instance;
}

uint32_t WindowsVkiDataProvider::forVki(DpParams *request) {
  VkiDpParams *vki = dynamic_cast<VkiDpParams *>(request);
  return vki != nullptr ? fireIoctl(vki) : kStatusFailure;
}

uint32_t WindowsVkiDataProvider::processDcmd(DpParams *request) {
  for (int attempt = 0; attempt < kBusyTries; ++attempt) {
    uint32_t status = forVki(request);
    if (status != kFwBusy) {
      return status;
    }
    waitMilliseconds(kBusyWaitMilliseconds);
  }
  return kStatusControllerBusy;
}

uint32_t WindowsVkiDataProvider::processDcdb(DpParams *request) { return forVki(request); }
uint32_t WindowsVkiDataProvider::processDriverCmd(DpParams *request) { return forVki(request); }
uint32_t WindowsVkiDataProvider::processStp(DpParams *request) { return forVki(request); }
uint32_t WindowsVkiDataProvider::processSmp(DpParams *request) { return forVki(request); }
uint32_t WindowsVkiDataProvider::processNvme(DpParams *request) { return forVki(request); }

namespace {

void put16(uint8_t *buf, size_t at, uint16_t v) {
  for (int i = 0; i < 2; ++i) buf[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put32(uint8_t *buf, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) buf[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put64(uint8_t *buf, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) buf[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get16(const uint8_t *buf, size_t at) {
  return static_cast<uint16_t>(buf[at] | buf[at + 1] << 8);
}
uint32_t get32(const uint8_t *buf, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | buf[at + i];
  return v;
}

// Where each part of one driver request lies (offsets in the driver request) and the caller's
// buffers it moves data between.
struct WireLayout {
  uint32_t areaLength = 0;   // bytes of the data area
  uint32_t tailByte = 0;     // 1 for the layouts that carry one byte past the data area
  uint32_t dataOffset = kDataAreaOffset;
  uint32_t dataLength = 0;
  DpBuffer data;             // caller's data buffer
  uint32_t extraLength = 0;  // SMP request / response, STP reply FIS, NVMe command block
  DpBuffer extra;
  DpBuffer smpResponse;
};

// The length that must fit into a caller's buffer, or the reason it does not.
bool fits(uint32_t length, const DpBuffer &buffer) {
  return length == 0 || (buffer.data != nullptr && length <= buffer.capacity);
}

} // namespace

uint32_t WindowsVkiDataProvider::fireIoctl(VkiDpParams *request) {
  const VkiFrame *frame = request->getFrame();
  const uint8_t frameCmd = frame->getU8(kFrameCmd);
  if (frameCmd == VKI_FRAME_DCMD) {
    appLog(AppLogLevel::CRITICAL,
           "WindowsVkiDataProvider::fireIoctl DCMD=%lx mbox.w[0]=%lx mbox.w[1]=%lx mbox.w[2]=%lx",
           static_cast<unsigned long>(frame->getU32(kDcmdOpcode)),
           static_cast<unsigned long>(frame->getU32(kDcmdMailbox)),
           static_cast<unsigned long>(frame->getU32(kDcmdMailbox + 4)),
           static_cast<unsigned long>(frame->getU32(kDcmdMailbox + 8)));
  }
  const uint32_t dataLength = request->getDataLength();
  const uint16_t flags = request->getFlags();
  const uint32_t controlCode = request->getControlCode();
  uint32_t timeout = request->getTimeout();
  const bool moves = (flags & (kFlagToDevice | kFlagFromDevice)) != 0;

  // Lay the request out and check that every length it moves fits the caller's buffer.
  WireLayout w;
  w.dataLength = dataLength;
  w.data = request->getData();
  bool fitsBuffers = true;
  switch (frameCmd) {
  case VKI_FRAME_LD_SCSI:
  case VKI_FRAME_PD_SCSI:
  case VKI_FRAME_DCMD:
    w.areaLength = dataLength;
    w.tailByte = 1;
    fitsBuffers = !moves || fits(dataLength, w.data);
    break;
  case VKI_FRAME_SMP: {
    SMPVkiDpParams *smp = static_cast<SMPVkiDpParams *>(request);
    w.smpResponse = smp->getResponseBuffer();
    w.extra = smp->getRequestBuffer();
    w.extraLength = smp->getRequestLength();
    w.dataLength = smp->getResponseLength();
    w.areaLength = w.dataLength + w.extraLength;
    fitsBuffers = fits(w.dataLength, w.smpResponse) && fits(w.extraLength, w.extra);
    if (timeout == 0) timeout = 180;
    break;
  }
  case VKI_FRAME_STP:
  case VKI_FRAME_NVME: {
    // The reply FIS, or the NVMe command block, lies before the data.
    if (frameCmd == VKI_FRAME_STP) {
      StpVkiDpParams *stp = static_cast<StpVkiDpParams *>(request);
      w.extra = stp->getFisReplyBuffer();
      w.extraLength = stp->getFisLength();
    } else {
      NvmeVkiDpParams *nvme = static_cast<NvmeVkiDpParams *>(request);
      w.extra = nvme->getCommand();
      w.extraLength = nvme->getCommandLength();
      w.tailByte = 1;
      if (timeout == 0) timeout = 180;
    }
    w.dataOffset = kDataAreaOffset + w.extraLength;
    w.areaLength = w.extraLength + dataLength;
    fitsBuffers = fits(w.extraLength, w.extra) && (!moves || fits(dataLength, w.data));
    break;
  }
  default:
    appLog(AppLogLevel::CRITICAL, "WindowsVkiDataProvider::fireIoctl frame command %u unknown",
           frameCmd);
    return platform::kErrorInvalidParameter;
  }
  if (!fitsBuffers) {
    // A length from the opcode table larger than the caller's buffer: refused before any byte
    // moves, instead of writing past the buffer's end.
    appLog(AppLogLevel::CRITICAL,
           "WindowsVkiDataProvider::fireIoctl length %lu does not fit buffer of %lu bytes",
           static_cast<unsigned long>(w.dataLength),
           static_cast<unsigned long>(w.data.capacity));
    setLastFwStatus(platform::kErrorInsufficientBuffer | 2);
    return platform::kErrorInsufficientBuffer;
  }
  const uint64_t total64 = uint64_t{kDataAreaOffset} + w.areaLength + w.tailByte;
  if (total64 > 0xFFFFFFFFu || uint64_t{kFrameAreaSize} + w.areaLength > 0xFFFFFFFFu) {
    return platform::kErrorInvalidParameter;
  }
  const uint32_t total = static_cast<uint32_t>(total64);
  std::unique_ptr<uint8_t[]> owned(new (std::nothrow) uint8_t[total]());
  if (!owned) {
    return platform::kErrorNotEnoughMemory;
  }
  uint8_t *buf = owned.get();
  // The data may carry a drive-security key: the buffer is zeroed before it is released.
  struct WipeOnRelease {
    uint8_t *bytes;
    uint32_t size;
    ~WipeOnRelease() { wipeSecret(bytes, size); }
  } wipeOnRelease{buf, total};
  const uint64_t base = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(buf));
  const size_t fa = kFrameAreaOffset;

  // Header, the frame, and its scatter-gather entries pointed into this buffer.
  put32(buf, kHeaderLengthOffset, kHeaderSize);
  std::memcpy(buf + kSignatureOffset, kSignature, kSignatureSize);
  put32(buf, kTimeoutOffset, timeout);
  put32(buf, kControlCodeOffset, controlCode);
  put32(buf, kReturnCodeOffset, 0);
  put32(buf, kLengthOffset, kFrameAreaSize + w.areaLength);
  std::memcpy(buf + fa, frame->getBuffer(), VkiFrame::kSize);
  // A scatter-gather entry: the address of a place in this buffer and its length.
  auto entry = [&](uint32_t addressField, uint32_t lengthField, uint32_t at, uint32_t length) {
    put64(buf, fa + addressField, base + at);
    put32(buf, fa + lengthField, length);
  };
  const uint32_t frameLength = frame->getU32(kFrameDataLength);
  switch (frameCmd) {
  case VKI_FRAME_DCMD:
    entry(kDcmdSgAddress, kDcmdSgLength, kDataAreaOffset, frameLength);
    break;
  case VKI_FRAME_LD_SCSI:
  case VKI_FRAME_PD_SCSI:
    entry(kDcdbSgAddress, kDcdbSgLength, kDataAreaOffset, frameLength);
    break;
  case VKI_FRAME_SMP:
    entry(kSmpResponseAddress, kSmpResponseLength, kDataAreaOffset, w.dataLength);
    entry(kSmpRequestAddress, kSmpRequestLength, kDataAreaOffset + w.dataLength, w.extraLength);
    if (w.extraLength != 0) {
      std::memcpy(buf + kDataAreaOffset + w.dataLength, w.extra.data, w.extraLength);
    }
    break;
  case VKI_FRAME_STP:
    entry(kStpReplyFisAddress, kStpReplyFisLength, kDataAreaOffset, w.extraLength);
    entry(kStpDataAddress, kStpDataLength, w.dataOffset, frameLength);
    break;
  case VKI_FRAME_NVME:
    entry(kNvmeCommandAddress, kNvmeCommandLength, kDataAreaOffset, kNvmeCommandBlockSize);
    entry(kNvmeDataAddress, kNvmeDataLength, w.dataOffset, dataLength);
    if (w.extraLength != 0) {
      std::memcpy(buf + kDataAreaOffset, w.extra.data, w.extraLength);
    }
    break;
  }
  bool oneEntry = frameCmd == VKI_FRAME_DCMD || frameCmd == VKI_FRAME_LD_SCSI ||
                  frameCmd == VKI_FRAME_PD_SCSI;
  buf[fa + kFrameSgCount] = oneEntry ? 1 : 2;
  if (frameCmd != VKI_FRAME_NVME) {
    put16(buf, fa + kFrameFlags, static_cast<uint16_t>(get16(buf, fa + kFrameFlags) & ~1u));
  }
  // Data to the device (the data area is zero otherwise).
  if ((flags & kFlagToDevice) != 0 && frameCmd != VKI_FRAME_SMP && dataLength != 0) {
    std::memcpy(buf + w.dataOffset, w.data.data, dataLength);
  }

  // The controller's id keeps its port open for the command.
  platform::DeviceHandle port = platform::kInvalidDevice;
  if (WindowsCtrlId *id = dynamic_cast<WindowsCtrlId *>(request->getCtrlId())) {
    port = id->portHandle();
  }
  if (port == platform::kInvalidDevice) {
    std::fputs("\n Invalid device handle. \n", consoleNoteStream());
    return 1;
  }

  bool answered = false;
  for (int send = 0; send < kUnansweredSends && !answered; ++send) {
    uint32_t returned = 0;
    uint32_t error = platform::deviceControl(port, IOCTL_SCSI_MINIPORT, buf, total, buf,
                                             total, &returned);
    if (error != 0) {
      setLastFwStatus(error | 2);
      appLog(AppLogLevel::CRITICAL, "WindowsVkiDataProvider::fireIoctl retcode=%d",
             static_cast<int>(error));
      return error;
    }
    answered = std::memcmp(buf + kSignatureOffset, kSignature, kSignatureSize) != 0;
  }
  if (!answered) {
    appLog(AppLogLevel::CRITICAL, "WindowsVkiDataProvider::fireIoctl 2 retcode=%d", 1);
    return 1;
  }

  const uint8_t status = buf[fa + kFrameStatus];
  if (auto *dcmd = dynamic_cast<DcmdVkiDpParams *>(request)) {
    dcmd->setAnsweredMbox(buf + fa + kDcmdMailbox);
  }
  const bool fromDevice = (flags & kFlagFromDevice) != 0;
  if (status == kFwOk || status == kFwResetNeeded) {
    if (fromDevice && oneEntry && dataLength != 0) {
      std::memcpy(w.data.data, buf + kDataAreaOffset, dataLength);
    } else if (frameCmd == VKI_FRAME_STP) {
      if (fromDevice && dataLength != 0) {
        std::memcpy(w.data.data, buf + w.dataOffset, dataLength);
      }
      if (w.extraLength != 0) {
        std::memcpy(w.extra.data, buf + kDataAreaOffset, w.extraLength);
      }
    } else if (fromDevice && frameCmd == VKI_FRAME_SMP) {
      uint32_t length = get32(buf, fa + kFrameDataLength);
      if (length == 0) {
        appLog(AppLogLevel::CRITICAL,
               "WindowsVkiDataProvider::fireIoctl SendSMP: SMP data transfer length was "
               "returned as zero!!! length returned pSMP->dataTransferlength %d, length sent "
               "psmp->responseLen %d\n",
               static_cast<int>(length), static_cast<int>(w.dataLength));
        length = w.dataLength;
      } else if (length > w.dataLength) {
        appLog(AppLogLevel::CRITICAL,
               "WindowsVkiDataProvider::fireIoctl SendSMP: SMP datatransferlength is greater "
               "than specified length. pSMP->dataTransferlength %d, psmp->responseLen %d\n",
               static_cast<int>(length), static_cast<int>(w.dataLength));
        length = w.dataLength;
      }
      if (length != 0) {
        std::memcpy(w.smpResponse.data, buf + kDataAreaOffset, length);
      }
    } else if (fromDevice && frameCmd == VKI_FRAME_NVME) {
      uint32_t length = get32(buf, fa + kNvmeReturnedLength);
      if (length > dataLength) {
        length = dataLength;
      }
      if (length != 0) {
        std::memcpy(w.data.data, buf + w.dataOffset, length);
      }
    }
  } else if (status == kFwPowerStateUpdate && moves) {
    if (oneEntry && dataLength != 0) {
      std::memcpy(w.data.data, buf + kDataAreaOffset, dataLength);
    }
  } else {
    bool listQueryEnd = frameCmd == VKI_FRAME_DCMD && status == kFwCommandInvalid &&
                        frame->getU32(kDcmdOpcode) == VX_DCMD_PD_LIST_QUERY;
    if (!listQueryEnd) {
      setLastFwStatus(kFwLastErrorWord | status);
    }
  }
  appLog(AppLogLevel::CRITICAL, "WindowsVkiDataProvider::fireIoctl 1 retcode=%d",
         static_cast<int>(status));
  if (exchangeObserver != nullptr) exchangeObserver(*request, status);
  return status;
}
