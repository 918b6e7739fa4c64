// The VKI protocol of the RAID controllers' driver: after the SRB_IO_CONTROL header a frame
// area (the VKI frame and its scatter-gather entries), then the data areas of each frame
// command (wire/vki/frame.h). Its decoder hands a frame to the handler of its frame command;
// frame command 5 is itself a dispatcher of DCMD opcodes and driver command codes.
#include <cstring>
#include <iterator>

#include "emu/emulator.h"
#include "emu/faults.h"
#include "emu/miniport.h"
#include "emu/registry.h"
#include "emu/request_trace.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"

namespace emu {

namespace {

using namespace vki_wire;

// What the driver writes over the signature of a request it has answered.
constexpr char kAnsweredSignature[kSignatureSize + 1] = "VOLTAQEN";

// The fault keys of VKI requests, and where the peek leaves their values.
enum Slot : size_t { kSlotFrame, kSlotOpcode, kSlotTarget, kSlotCdb, kSlotPage, kSlotSmp, kSlotPhy };

const FaultKey kKeys[] = {
    {"frame", FaultKey::Equal, 255, kSlotFrame},
    {"opcode", FaultKey::Equal, UINT32_MAX, kSlotOpcode},
    {"target", FaultKey::Equal, 255, kSlotTarget},
    {"cdb", FaultKey::Equal, 255, kSlotCdb},
    {"page", FaultKey::Equal, 255, kSlotPage},
    {"smp", FaultKey::Equal, 255, kSlotSmp},
    {"phy", FaultKey::Equal, 255, kSlotPhy},
    {"phy_from", FaultKey::AtLeast, 255, kSlotPhy},
    {"mailbox", FaultKey::ByteMap, kDcmdMailboxSize - 1, 0},
};

// The frame command, and for frame command 5 the opcode, mailbox and data length; the
// addressed device and CDB of a pass-through; the function and PHY of an SMP request. A value
// the request is too short to tell stays -1.
void peek(Bytes request, FaultPoint &point) {
  if (!request.has(kFrameAreaOffset + kFrameCmd, 1)) return;
  Bytes frame = request.sub(kFrameAreaOffset, kFrameAreaSize);
  const uint8_t frameCmd = frame.u8(kFrameCmd);
  point.values[kSlotFrame] = frameCmd;
  if (frameCmd == VKI_FRAME_DCMD) {
    EmulatorStats::SeenDcmd seen;
    frame.getBytes(kDcmdMailbox, seen.mailbox.data(), kDcmdMailboxSize);
    seen.dataLength = frame.u32(kFrameDataLength);
    point.bytes.assign(seen.mailbox.begin(), seen.mailbox.end());
    if (frame.has(kDcmdOpcode, 4)) {
      point.values[kSlotOpcode] = frame.u32(kDcmdOpcode);
      countMiniportCommand(frame.u32(kDcmdOpcode), seen);
    }
  }
  if (frameCmd == VKI_FRAME_LD_SCSI || frameCmd == VKI_FRAME_PD_SCSI) {
    if (frame.has(kDcdbCdb, 1)) {
      point.values[kSlotTarget] = frame.u8(kDcdbTarget);
      point.values[kSlotCdb] = frame.u8(kDcdbCdb);
    }
    if (frame.has(kDcdbCdb + 2, 1) && frame.u8(kDcdbCdbLength) > 2) {
      point.values[kSlotPage] = frame.u8(kDcdbCdb + 2);
    }
  } else if (frameCmd == VKI_FRAME_STP && frame.has(kStpTarget, 1)) {
    point.values[kSlotTarget] = frame.u8(kStpTarget);
  } else if (frameCmd == VKI_FRAME_SMP && frame.has(kSmpResponseLength, 4)) {
    // The request area follows the response area (locateAreas).
    const uint64_t at = uint64_t(kDataAreaOffset) + frame.u32(kSmpResponseLength);
    const uint32_t length = frame.u32(kSmpRequestLength);
    if (length > 1 && request.has(at + 1, 1)) {
      point.values[kSlotSmp] = request.u8(at + 1);
      countSmpFunction(request.u8(at + 1));
    }
    if (length > 9 && request.has(at + 9, 1)) {
      point.values[kSlotPhy] = request.u8(at + 9);
    }
  }
}

// Marks a request answered with a status byte and no data.
void answerMiniport(Bytes request, uint8_t status) {
  request.put8(kFrameAreaOffset + kFrameStatus, status);
  request.putBytes(kSignatureOffset, kAnsweredSignature, kSignatureSize);
}

void answerStatus(IoctlExchange &x, const Fault &fault) {
  answerMiniport(x.buffer, fault.busy ? kFwBusy : static_cast<uint8_t>(fault.status));
}

// The data areas after the frame area, as far as the buffer goes.
void spoil(const Fault &fault, IoctlExchange &x) {
  Bytes data = x.buffer.sub(kDataAreaOffset, x.buffer.size());
  spoilBytes(fault, data.data(), data.size());
}

std::vector<uint8_t> bytesAt(Bytes from, uint64_t at, uint64_t length) {
  Bytes part = from.sub(static_cast<size_t>(at), static_cast<size_t>(length));
  return std::vector<uint8_t>(part.data(), part.data() + part.size());
}

void describe(TracedRequest &r, Bytes request, Bytes answer) {
  if (request.size() < kDataAreaOffset) return;
  Bytes frame = request.sub(kFrameAreaOffset, kFrameAreaSize);
  r.frameCmd = frame.u8(kFrameCmd);
  r.flags = frame.u16(kFrameFlags);
  uint32_t lengthField = kFrameDataLength;
  if (r.frameCmd == VKI_FRAME_DCMD) {
    r.opcode = frame.u32(kDcmdOpcode);
    r.mailbox = bytesAt(frame, kDcmdMailbox, kDcmdMailboxSize);
    lengthField = kDcmdSgLength;
  } else if (r.frameCmd == VKI_FRAME_LD_SCSI || r.frameCmd == VKI_FRAME_PD_SCSI) {
    r.target = frame.u8(kDcdbTarget);
    const uint8_t cdbLength = frame.u8(kDcdbCdbLength);
    r.cdb = bytesAt(frame, kDcdbCdb, cdbLength < 16 ? cdbLength : 16);
    lengthField = kDcdbSgLength;
  }
  r.dataLength = frame.u32(lengthField);
  r.sent = bytesAt(request, kDataAreaOffset, r.dataLength);
  if (answer.size() >= kDataAreaOffset) {
    r.status = answer.u8(kFrameAreaOffset + kFrameStatus);
    r.answered = bytesAt(answer, kDataAreaOffset, r.dataLength);
  }
}

// The controller keeps its configuration and settings in flash: a change it cannot store
// fails the command that made it.
void answerUnkept(IoctlExchange &x) { answerMiniport(x.buffer, kFwFlashError); }

const MiniportProtocol kVki{"VKI", kKeys,    std::size(kKeys), peek,        answerStatus,
                            spoil, true,     describe,         false,       answerUnkept};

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
  f.status = static_cast<uint8_t>(reply.status);
}

// The frame area after the header, the data areas after it.
uint32_t decode(IoctlExchange &io) {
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

const MiniportDecoderRegistration decoderRegistration({&kVki, kSignature, kAnyMiniportCode,
                                                       PortKind::RaidController, decode});
const FrameRegistration directCommandRegistration(VKI_FRAME_DCMD, directCommand);

} // namespace

} // namespace emu
