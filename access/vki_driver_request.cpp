#include "access/vki_driver_request.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/secret_wipe.h"
#include "platform/device.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

using namespace vki_wire;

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

// What one part of the data area carries, and so when its bytes move.
enum class Carries : uint8_t {
  kNothing,  // no such part
  kData,     // the caller's data: in when the flags say to the device, back when from it
  kIn,       // always copied in: the SMP request, the NVMe command block
  kReply,    // back when the flags say from the device: the SMP response
  kFis,      // always back after success: the STP reply FIS
};

// The length a part's scatter-gather entry tells the driver.
enum class EntryLength : uint8_t {
  kPart,          // the part's own length
  kFrame,         // the frame's data length (frame offset 20)
  kCommandBlock,  // the NVMe command block's fixed size
};

// How much of the part that comes back under the from-device flag the caller gets.
enum class Returned : uint8_t {
  kAsked,         // the length asked for
  kSmpReported,   // what the frame reports at offset 20: the response length when that is 0
                  // or more than it (logged)
  kNvmeReported,  // what the frame reports at offset 24, at most the length asked for
};

struct PartRow {
  Carries carries;
  uint32_t addressField;  // frame offsets of the part's entry
  uint32_t lengthField;
  EntryLength entryLength;
};

using Part = VkiDriverRequest::Part;

// The caller's buffers of the kind's parts, in data-area order; false for a request of
// another class than the frame command needs.
bool dataParts(VkiDpParams &request, Part (&parts)[2]) {
  parts[0] = {request.getData(), request.getDataLength()};
  return true;
}

bool smpParts(VkiDpParams &request, Part (&parts)[2]) {
  SMPVkiDpParams *smp = dynamic_cast<SMPVkiDpParams *>(&request);
  if (smp == nullptr) return false;
  parts[0] = {smp->getResponseBuffer(), smp->getResponseLength()};
  parts[1] = {smp->getRequestBuffer(), smp->getRequestLength()};
  return true;
}

// A kind whose data follows a part of its own class's: the STP reply FIS, the NVMe command
// block.
template <class Request, DpBuffer (Request::*buffer)() const, uint32_t (Request::*length)() const>
bool leadingParts(VkiDpParams &request, Part (&parts)[2]) {
  Request *own = dynamic_cast<Request *>(&request);
  if (own == nullptr) return false;
  parts[0] = {(own->*buffer)(), (own->*length)()};
  parts[1] = {request.getData(), request.getDataLength()};
  return true;
}
constexpr auto stpParts = leadingParts<StpVkiDpParams, &StpVkiDpParams::getFisReplyBuffer,
                                       &StpVkiDpParams::getFisLength>;
constexpr auto nvmeParts = leadingParts<NvmeVkiDpParams, &NvmeVkiDpParams::getCommand,
                                        &NvmeVkiDpParams::getCommandLength>;

constexpr uint32_t kLongTimeoutSeconds = 180;

// A length that fits the caller's buffer.
bool fits(const Part &part) {
  return part.length == 0 ||
         (part.buffer.data != nullptr && part.length <= part.buffer.capacity);
}

// The caller's bytes of a part into its place in the data area.
void copyIn(uint8_t *to, const Part &part) {
  if (part.length != 0) std::memcpy(to, part.buffer.data, part.length);
}

// One frame kind's layout.
struct FrameKind {
  uint8_t frameCmd;
  bool (*parts)(VkiDpParams &request, Part (&parts)[2]);
  PartRow part[2];        // in data-area order
  bool tailByte;          // the request carries one byte past the data area
  bool longTimeout;       // kLongTimeoutSeconds when the request gives none
  bool clearsFlagBit0;
  Returned returned;

  bool oneEntry() const { return part[1].carries == Carries::kNothing; }
};

constexpr PartRow kNoPart = {Carries::kNothing, 0, 0, EntryLength::kPart};
constexpr PartRow kDcdbData = {Carries::kData, kDcdbSgAddress, kDcdbSgLength,
                               EntryLength::kFrame};

constexpr FrameKind kFrameKinds[] = {
    {VKI_FRAME_LD_SCSI, dataParts, {kDcdbData, kNoPart}, true, false, true, Returned::kAsked},
    {VKI_FRAME_PD_SCSI, dataParts, {kDcdbData, kNoPart}, true, false, true, Returned::kAsked},
    {VKI_FRAME_DCMD,
     dataParts,
     {{Carries::kData, kDcmdSgAddress, kDcmdSgLength, EntryLength::kFrame}, kNoPart},
     true, false, true, Returned::kAsked},
    {VKI_FRAME_SMP,
     smpParts,
     {{Carries::kReply, kSmpResponseAddress, kSmpResponseLength, EntryLength::kPart},
      {Carries::kIn, kSmpRequestAddress, kSmpRequestLength, EntryLength::kPart}},
     false, true, true, Returned::kSmpReported},
    {VKI_FRAME_STP,
     stpParts,
     {{Carries::kFis, kStpReplyFisAddress, kStpReplyFisLength, EntryLength::kPart},
      {Carries::kData, kStpDataAddress, kStpDataLength, EntryLength::kFrame}},
     false, false, true, Returned::kAsked},
    {VKI_FRAME_NVME,
     nvmeParts,
     {{Carries::kIn, kNvmeCommandAddress, kNvmeCommandLength, EntryLength::kCommandBlock},
      {Carries::kData, kNvmeDataAddress, kNvmeDataLength, EntryLength::kPart}},
     true, true, false, Returned::kNvmeReported},
};

constexpr int kNoKind = -1;

int kindOf(uint8_t frameCmd) {
  for (int i = 0; i < static_cast<int>(sizeof kFrameKinds / sizeof kFrameKinds[0]); ++i) {
    if (kFrameKinds[i].frameCmd == frameCmd) return i;
  }
  return kNoKind;
}

}  // namespace

VkiAnswer vkiAnswerOf(uint8_t frameCmd, uint32_t opcode, uint8_t status, bool moves) {
  if (status == kFwOk || status == kFwResetNeeded) return VkiAnswer::kReplied;
  if (status == kFwPowerStateUpdate && moves) return VkiAnswer::kPowerState;
  if (frameCmd == VKI_FRAME_DCMD && status == kFwCommandInvalid &&
      opcode == VX_DCMD_PD_LIST_QUERY) {
    return VkiAnswer::kListEnd;
  }
  return VkiAnswer::kFailed;
}

VkiDriverRequest::~VkiDriverRequest() {
  if (!bytes_) return;
  // The data may carry a drive-security key.
  wipeSecret(bytes_.get(), size_);
}

uint32_t VkiDriverRequest::layOut(VkiDpParams &request) {
  request_ = &request;
  const uint8_t frameCmd = request.getFrame()->getU8(kFrameCmd);
  const uint32_t dataLength = request.getDataLength();
  flags_ = request.getFlags();
  timeout_ = request.getTimeout();
  kind_ = kindOf(frameCmd);
  if (kind_ == kNoKind || !kFrameKinds[kind_].parts(request, parts_)) {
    appLog(AppLogLevel::CRITICAL, "WindowsVkiDataProvider::fireIoctl frame command %u unknown",
           frameCmd);
    return platform::kErrorInvalidParameter;
  }
  const FrameKind &kind = kFrameKinds[kind_];
  if (kind.longTimeout && timeout_ == 0) timeout_ = kLongTimeoutSeconds;
  // The caller's data is checked only where it moves; every other part always moves.
  for (int i = 0; i < 2; ++i) {
    if (kind.part[i].carries == Carries::kData && !moves()) continue;
    if (fits(parts_[i])) continue;
    // A length from the opcode table larger than the caller's buffer: refused before any
    // byte moves, instead of writing past the buffer's end.
    appLog(AppLogLevel::CRITICAL,
           "WindowsVkiDataProvider::fireIoctl length %lu does not fit buffer of %lu bytes",
           static_cast<unsigned long>(dataLength),
           static_cast<unsigned long>(request.getData().capacity));
    setLastFwStatus(platform::kErrorInsufficientBuffer | 2);
    return platform::kErrorInsufficientBuffer;
  }
  const uint64_t area = uint64_t{parts_[0].length} + parts_[1].length;
  const uint64_t total = kDataAreaOffset + area + (kind.tailByte ? 1 : 0);
  if (total > 0xFFFFFFFFu || kFrameAreaSize + area > 0xFFFFFFFFu) {
    return platform::kErrorInvalidParameter;
  }
  size_ = static_cast<uint32_t>(total);
  bytes_.reset(new (std::nothrow) uint8_t[size_]());
  if (!bytes_) return platform::kErrorNotEnoughMemory;
  fill();
  return 0;
}

// The header, the frame with its entries pointed into this buffer, and what goes in.
void VkiDriverRequest::fill() {
  const FrameKind &kind = kFrameKinds[kind_];
  uint8_t *buf = bytes_.get();
  const VkiFrame *frame = request_->getFrame();
  const uint32_t areaLength = parts_[0].length + parts_[1].length;
  put32(buf, kHeaderLengthOffset, kHeaderSize);
  std::memcpy(buf + kSignatureOffset, kSignature, kSignatureSize);
  put32(buf, kTimeoutOffset, timeout_);
  put32(buf, kControlCodeOffset, request_->getControlCode());
  put32(buf, kReturnCodeOffset, 0);
  put32(buf, kLengthOffset, kFrameAreaSize + areaLength);
  std::memcpy(buf + kFrameAreaOffset, frame->getBuffer(), VkiFrame::kSize);
  const uint64_t base = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(buf));
  const uint8_t *fa = buf + kFrameAreaOffset;
  uint32_t at = kDataAreaOffset;
  for (int i = 0; i < 2; ++i) {
    const PartRow &part = kind.part[i];
    if (part.carries == Carries::kNothing) continue;
    const uint32_t entryLength = part.entryLength == EntryLength::kFrame
                                     ? frame->getU32(kFrameDataLength)
                                 : part.entryLength == EntryLength::kCommandBlock
                                     ? kNvmeCommandBlockSize
                                     : parts_[i].length;
    put64(buf, kFrameAreaOffset + part.addressField, base + at);
    put32(buf, kFrameAreaOffset + part.lengthField, entryLength);
    // Data to the device (the data area is zero otherwise).
    const bool toDevice = part.carries == Carries::kData && (flags_ & kFlagToDevice) != 0;
    if (part.carries == Carries::kIn || toDevice) copyIn(buf + at, parts_[i]);
    at += parts_[i].length;
  }
  buf[kFrameAreaOffset + kFrameSgCount] = kind.oneEntry() ? 1 : 2;
  if (kind.clearsFlagBit0) {
    const uint16_t flags = get16(fa, kFrameFlags);
    put16(buf, kFrameAreaOffset + kFrameFlags, static_cast<uint16_t>(flags & ~1u));
  }
}

bool VkiDriverRequest::moves() const {
  return (flags_ & (kFlagToDevice | kFlagFromDevice)) != 0;
}

bool VkiDriverRequest::answered() const {
  return std::memcmp(bytes_.get() + kSignatureOffset, kSignature, kSignatureSize) != 0;
}

uint8_t VkiDriverRequest::settle() {
  const FrameKind &kind = kFrameKinds[kind_];
  const uint8_t *fa = bytes_.get() + kFrameAreaOffset;
  const uint8_t status = fa[kFrameStatus];
  if (auto *dcmd = dynamic_cast<DcmdVkiDpParams *>(request_)) {
    dcmd->setAnsweredMbox(fa + kDcmdMailbox);
  }
  const VkiAnswer answer =
      vkiAnswerOf(kind.frameCmd, request_->getFrame()->getU32(kDcmdOpcode), status, moves());
  if (answer == VkiAnswer::kFailed) setLastFwStatus(kFwLastErrorWord | status);
  copyReply(answer);
  return status;
}

void VkiDriverRequest::copyBack(const Part &part, uint32_t at, uint32_t length) const {
  if (length != 0) std::memcpy(part.buffer.data, bytes_.get() + at, length);
}

// What the caller's buffers take of the answer: after success each part as it carries, after
// 0x55 the single data area of a one-entry kind.
void VkiDriverRequest::copyReply(VkiAnswer answer) const {
  const FrameKind &kind = kFrameKinds[kind_];
  if (answer == VkiAnswer::kPowerState && kind.oneEntry()) {
    copyBack(parts_[0], kDataAreaOffset, parts_[0].length);
  }
  if (answer != VkiAnswer::kReplied) return;
  const bool fromDevice = (flags_ & kFlagFromDevice) != 0;
  uint32_t at = kDataAreaOffset;
  for (int i = 0; i < 2; ++i) {
    const Carries carries = kind.part[i].carries;
    if (carries == Carries::kFis) copyBack(parts_[i], at, parts_[i].length);
    if ((carries == Carries::kData || carries == Carries::kReply) && fromDevice) {
      copyBack(parts_[i], at, replyLength(parts_[i].length));
    }
    at += parts_[i].length;
  }
}

// The bytes of the returned part the caller gets, by the kind's rule.
uint32_t VkiDriverRequest::replyLength(uint32_t asked) const {
  const FrameKind &kind = kFrameKinds[kind_];
  const uint8_t *fa = bytes_.get() + kFrameAreaOffset;
  if (kind.returned == Returned::kNvmeReported) {
    const uint32_t reported = get32(fa, kNvmeReturnedLength);
    return reported < asked ? reported : asked;
  }
  if (kind.returned != Returned::kSmpReported) return asked;
  const uint32_t reported = get32(fa, kFrameDataLength);
  if (reported == 0) {
    appLog(AppLogLevel::CRITICAL,
           "WindowsVkiDataProvider::fireIoctl SendSMP: SMP data transfer length was "
           "returned as zero!!! length returned pSMP->dataTransferlength %d, length sent "
           "psmp->responseLen %d\n",
           static_cast<int>(reported), static_cast<int>(asked));
    return asked;
  }
  if (reported > asked) {
    appLog(AppLogLevel::CRITICAL,
           "WindowsVkiDataProvider::fireIoctl SendSMP: SMP datatransferlength is greater "
           "than specified length. pSMP->dataTransferlength %d, psmp->responseLen %d\n",
           static_cast<int>(reported), static_cast<int>(asked));
    return asked;
  }
  return reported;
}
