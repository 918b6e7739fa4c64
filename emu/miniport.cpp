#include "emu/miniport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "emu/emulator.h"
#include "emu/faults.h"
#include "emu/machine.h"
#include "emu/registry.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"

namespace emu {

using namespace vki_wire;

void peekMiniport(Bytes request, int *frameCmd, int64_t *opcode, uint8_t *mailbox,
                  uint32_t *dataLength) {
  if (request.has(kFrameAreaOffset + kFrameCmd, 1)) {
    *frameCmd = request.u8(kFrameAreaOffset + kFrameCmd);
  }
  if (*frameCmd == VKI_FRAME_DCMD && request.has(kFrameAreaOffset + kDcmdOpcode, 4)) {
    *opcode = request.u32(kFrameAreaOffset + kDcmdOpcode);
  }
  if (*frameCmd == VKI_FRAME_DCMD && mailbox != nullptr &&
      request.has(kFrameAreaOffset + kDcmdMailbox, kDcmdMailboxSize)) {
    request.getBytes(kFrameAreaOffset + kDcmdMailbox, mailbox, kDcmdMailboxSize);
  }
  if (*frameCmd == VKI_FRAME_DCMD && dataLength != nullptr &&
      request.has(kFrameAreaOffset + kFrameDataLength, 4)) {
    *dataLength = request.u32(kFrameAreaOffset + kFrameDataLength);
  }
}

void peekPassThrough(Bytes request, int *target, int *cdb) {
  if (!request.has(kFrameAreaOffset + kFrameCmd, 1)) {
    return;
  }
  const uint8_t frameCmd = request.u8(kFrameAreaOffset + kFrameCmd);
  if ((frameCmd == VKI_FRAME_LD_SCSI || frameCmd == VKI_FRAME_PD_SCSI) && request.has(kFrameAreaOffset + kDcdbCdb, 1)) {
    *target = request.u8(kFrameAreaOffset + kDcdbTarget);
    *cdb = request.u8(kFrameAreaOffset + kDcdbCdb);
  } else if (frameCmd == VKI_FRAME_STP && request.has(kFrameAreaOffset + kStpTarget, 1)) {
    *target = request.u8(kFrameAreaOffset + kStpTarget);
  }
}

void peekCdbPage(Bytes request, int *page) {
  const uint8_t frameCmd = request.u8(kFrameAreaOffset + kFrameCmd);
  if ((frameCmd == VKI_FRAME_LD_SCSI || frameCmd == VKI_FRAME_PD_SCSI) && request.has(kFrameAreaOffset + kDcdbCdb + 2, 1) &&
      request.u8(kFrameAreaOffset + kDcdbCdbLength) > 2) {
    *page = request.u8(kFrameAreaOffset + kDcdbCdb + 2);
  }
}

void peekSmp(Bytes request, int *function, int *phy) {
  if (!request.has(kFrameAreaOffset + kFrameCmd, 1) ||
      request.u8(kFrameAreaOffset + kFrameCmd) != VKI_FRAME_SMP ||
      !request.has(kFrameAreaOffset + kSmpResponseLength, 4)) {
    return;
  }
  // The request area follows the response area (emu/miniport.cpp, locateAreas).
  const uint64_t at = uint64_t(kDataAreaOffset) + request.u32(kFrameAreaOffset + kSmpResponseLength);
  const uint32_t length = request.u32(kFrameAreaOffset + kSmpRequestLength);
  if (length > 1 && request.has(at + 1, 1)) {
    *function = request.u8(at + 1);
  }
  if (length > 9 && request.has(at + 9, 1)) {
    *phy = request.u8(at + 9);
  }
}

void answerMiniport(Bytes request, uint8_t status) {
  request.put8(kFrameAreaOffset + kFrameStatus, status);
  request.putBytes(kSignatureOffset, kAnsweredSignature, kSignatureSize);
}

namespace {

std::vector<MiniportDecoder> &decoders() {
  static std::vector<MiniportDecoder> list;
  return list;
}

bool sameSignature(const char *a, const uint8_t *b) {
  return std::memcmp(a, b, kSignatureSize) == 0;
}

} // namespace

void registerMiniportDecoder(const MiniportDecoder &decoder) {
  for (const MiniportDecoder &d : decoders()) {
    if (std::memcmp(d.signature, decoder.signature, kSignatureSize) == 0 &&
        d.controlCode == decoder.controlCode && d.kind == decoder.kind) {
      std::fprintf(stderr, "emulator: miniport signature %.8s registered twice (%s, %s)\n",
                   decoder.signature, d.protocol, decoder.protocol);
      std::abort();
    }
  }
  decoders().push_back(decoder);
}

const MiniportDecoder *findMiniportDecoder(const uint8_t *signature, uint32_t controlCode,
                                           PortKind kind) {
  const MiniportDecoder *any = nullptr;
  for (const MiniportDecoder &d : decoders()) {
    if (d.kind != kind || !sameSignature(d.signature, signature)) continue;
    if (d.controlCode == controlCode) return &d;
    if (d.controlCode == kAnyMiniportCode) any = &d;
  }
  return any;
}

namespace {

// Locates the data areas of a frame from its scatter-gather entries. Each entry must point
// into the request's own data area at the place the layout gives it and stay inside the
// request; a request that does not is refused, as a driver refuses a bad SGL.
class AreaLocator {
 public:
  AreaLocator(IoctlExchange &io, Bytes frame, uint32_t end) : io_(io), frame_(frame), end_(end) {}

  // The area whose address is at addressField and whose length is lengthLength bytes at
  // lengthField; it must begin at offset `at` of the buffer.
  bool locate(uint32_t addressField, uint32_t lengthField, uint64_t at, Bytes *area,
              uint32_t lengthOverride = UINT32_MAX) {
    uint64_t address = frame_.u64(addressField);
    uint64_t length = lengthOverride != UINT32_MAX ? lengthOverride : frame_.u32(lengthField);
    if (address - io_.callerAddress != at || at > end_ || length > end_ - at) {
      return false;
    }
    *area = io_.buffer.sub(static_cast<size_t>(at), static_cast<size_t>(length));
    return true;
  }

  uint64_t offsetOf(uint32_t addressField) const {
    return frame_.u64(addressField) - io_.callerAddress;
  }

 private:
  IoctlExchange &io_;
  Bytes frame_;
  uint32_t end_;
};

bool locateAreas(FrameExchange &f, uint32_t end) {
  AreaLocator areas(f.io, f.frame, end);
  switch (f.frameCmd) {
  case VKI_FRAME_LD_SCSI:
  case VKI_FRAME_PD_SCSI:
    return areas.locate(kDcdbSgAddress, kDcdbSgLength, kDataAreaOffset, &f.data);
  case VKI_FRAME_DCMD:
    return areas.locate(kDcmdSgAddress, kDcmdSgLength, kDataAreaOffset, &f.data);
  case VKI_FRAME_SMP:
    return areas.locate(kSmpResponseAddress, kSmpResponseLength, kDataAreaOffset, &f.response) &&
           areas.locate(kSmpRequestAddress, kSmpRequestLength,
                        kDataAreaOffset + f.response.size(), &f.request);
  case VKI_FRAME_STP:
    return areas.locate(kStpReplyFisAddress, kStpReplyFisLength, kDataAreaOffset, &f.replyFis) &&
           areas.locate(kStpDataAddress, kStpDataLength, kDataAreaOffset + f.replyFis.size(),
                        &f.data);
  case 9: {
    // The command entry always says 212 bytes; the command block really runs up to the data.
    uint64_t dataAt = areas.offsetOf(kNvmeDataAddress);
    if (dataAt < kDataAreaOffset || dataAt > end) {
      return false;
    }
    return areas.locate(kNvmeCommandAddress, kNvmeCommandLength, kDataAreaOffset, &f.command,
                        static_cast<uint32_t>(dataAt - kDataAreaOffset)) &&
           areas.locate(kNvmeDataAddress, kNvmeDataLength, dataAt, &f.data);
  }
  default:
    return true; // no data areas known: the frame handler (if any) reads the frame alone
  }
}

void madeUpReply(FrameExchange &f, const Fault &reply) {
  Bytes area = f.frameCmd == VKI_FRAME_SMP ? f.response : f.data;
  if (reply.fill >= 0) {
    area.fill(0, area.size(), static_cast<uint8_t>(reply.fill));
  }
  area.putBytes(0, reply.data.data(), reply.data.size());
  for (const auto &word : reply.frameWords) {
    f.frame.put32(word.first, word.second);
  }
  f.status = reply.status;
}

// The VKI firmware's decoder: the frame area after the header, the data areas after it.
uint32_t vkiMiniport(IoctlExchange &io) {
  Bytes buf = io.buffer;
  const uint32_t size = io.inSize < io.outSize ? io.inSize : io.outSize;
  const uint32_t length = buf.u32(kLengthOffset);
  if (size < kDataAreaOffset || length < kFrameAreaSize) {
    return kErrorInvalidParameter;
  }
  io.bytesReturned = io.outSize;

  FrameExchange f{io, buf.u8(kFrameAreaOffset + kFrameCmd),
                  buf.sub(kFrameAreaOffset, kFrameAreaSize), Bytes(), Bytes(), Bytes(), Bytes(),
                  Bytes(), 0, 0};
  f.flags = f.frame.u16(kFrameFlags);
  if (!locateAreas(f, kHeaderSize + length)) {
    return kErrorInvalidParameter;
  }
  if (io.madeUpReply != nullptr) {
    madeUpReply(f, *io.madeUpReply);
  } else if (FrameHandler handler = findFrame(f.frameCmd)) {
    f.status = kFwCommandUnsupported;
    handler(f);
  } else {
    f.status = kFwCommandUnsupported;
  }
  answerMiniport(buf, f.status);
  return 0;
}

// The SRB_IO_CONTROL header every miniport request starts with, then the decoder its
// signature names on this kind of port.
uint32_t miniport(IoctlExchange &io) {
  Bytes buf = io.buffer;
  const uint32_t size = io.inSize < io.outSize ? io.inSize : io.outSize;
  if (size < kHeaderSize || buf.u32(kHeaderLengthOffset) != kHeaderSize ||
      buf.u32(kLengthOffset) > size - kHeaderSize) {
    return kErrorInvalidParameter;
  }
  const MiniportDecoder *decoder = findMiniportDecoder(
      buf.data() + kSignatureOffset, buf.u32(kControlCodeOffset), portKind(io.port));
  if (decoder == nullptr) {
    return kErrorInvalidFunction; // not a request of this port's driver
  }
  return decoder->decode(io);
}

// Frame command 5: a DCMD for the firmware, or a driver command (0xF0xxxxxx) for the driver.
void directCommand(FrameExchange &f) {
  Json &controller = *portController(f.io.port);
  uint32_t opcode = f.frame.u32(kDcmdOpcode);
  DcmdExchange x{f,      f.io.machine, f.io.port, controller, opcode,
                 f.frame.sub(kDcmdMailbox, kDcmdMailboxSize), f.data};
  bool driver = (opcode & 0xF0000000u) == 0xF0000000u;
  DcmdHandler handler = driver ? findDriverCommand(opcode) : findDcmd(opcode);
  f.status = handler != nullptr ? handler(x) : kFwCommandUnsupported;
}

const IoctlRegistration miniportRegistration(IOCTL_SCSI_MINIPORT, miniport);
const MiniportDecoderRegistration vkiDecoder({"VKI", kSignature, kAnyMiniportCode,
                                              PortKind::RaidController, vkiMiniport});
const FrameRegistration directCommandRegistration(VKI_FRAME_DCMD, directCommand);

} // namespace

} // namespace emu
