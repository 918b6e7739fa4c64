/*
 * Builds the frames for direct commands, driver commands, SCSI, SATA and NVMe pass-through and
 * SMP. Constructors store their arguments, copy mailbox, CDB or FIS bytes into fixed fields, then
 * fill the frame, so an object can be sent as soon as it exists. Direct and driver commands take
 * length and direction from an opcode table row looked up at every call, while the other kinds
 * keep what the caller gave. Data, sense and reply buffers enter the frame as addresses and must
 * therefore stay valid until the request completes.
 */
#include "access/vki_requests.h"

#include <cstring>

#include "access/controller.h"
#include "wire/vki/frame.h"
#include "wire/vki/opcodes.h"

using namespace vki_wire;

namespace {

// Flags word of a request: its class's low bits and the direction in bits 3 and 4.
uint16_t flagsFor(uint16_t classBits, uint8_t direction) {
  // The mask keeps a direction to two bits, so it cannot spill past bit 4. Direction 2 with class
  // bits 7 gives 0x17, and direction 3 with class bits 6 gives 0x1E.
  return static_cast<uint16_t>(classBits | ((direction & 3u) << 3));
}

constexpr uint16_t kDcmdBits = 7;
constexpr uint16_t kPrivateBits = 1;
constexpr uint16_t kPassThroughBits = 7; // DCDB, STP
constexpr uint16_t kSmpNvmeBits = 6;

// Written into the frame of SCSI, SATA and NVMe requests whatever timeout the caller gave; the
// caller's value is reported by getTimeout() instead.
constexpr uint16_t kPassThroughFrameTimeout = 30;
constexpr uint16_t kSmpTimeout = 180;

// The caller's length counts only when the row permits it and it is not zero. A caller asking for
// 512 on a row without callerLength still gets the row's dataLength, and an opcode without a row
// gets kUnlistedDataLength whatever was asked.
uint32_t tableLength(const DcmdOpcodeInfo *row, uint32_t callerLength) {
  if (row == nullptr) {
    return kUnlistedDataLength;
  }
  return row->callerLength && callerLength != 0 ? callerLength : row->dataLength;
}

// The three mailbox words as the 12 mailbox bytes.
struct MailboxBytes {
  uint8_t bytes[12];
  MailboxBytes(uint32_t w0, uint32_t w1, uint32_t w2) {
    const uint32_t words[3] = {w0, w1, w2};
    for (int w = 0; w < 3; ++w) {
      for (int b = 0; b < 4; ++b) {
        // Least significant byte first, independent of the host's byte order: 0x11223344 becomes
        // 44 33 22 11. mboxWord() reads the words back in the same order.
        bytes[4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
      }
    }
  }
};

// Keeps the first `length` bytes of `from` (none when it is null) in a zeroed field.
void keepBytes(uint8_t *field, size_t room, const uint8_t *from, size_t length) {
  // Clearing the whole field first means that a short or null source leaves zeros in the tail, not
  // indeterminate bytes that would then go into the frame.
  std::memset(field, 0, room);
  if (from != nullptr) {
    std::memcpy(field, from, length < room ? length : room);
  }
}

// The offset is narrowed to a byte for setU8, so offset plus length must stay inside the frame;
// the callers pass fixed field sizes for that reason.
void putFrameBytes(VkiFrame *frame, uint32_t offset, const uint8_t *bytes, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    frame->setU8(static_cast<uint8_t>(offset + i), bytes[i]);
  }
}

// The direct-command and driver-command frame: opcode, mailbox and one data entry.
void buildCommandFrame(VkiFrame *frame, const void *data, uint32_t opcode, const uint8_t *mbox,
                       uint32_t dataLength) {
  // Fills only the part after the common header. The caller writes the header first with
  // buildCommonFields(), giving it the same length as the data entry.
  frame->setU32(kDcmdOpcode, opcode);
  putFrameBytes(frame, kDcmdMailbox, mbox, kDcmdMailboxSize);
  frame->setAddress(kDcmdSgAddress, data);
  frame->setU32(kDcmdSgLength, dataLength);
}

} // namespace

// --- DcmdVkiDpParams -----------------------------------------------------------------------

DcmdVkiDpParams::DcmdVkiDpParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1, uint32_t mbox2,
                                 DpBuffer data, uint32_t dataLength, uint16_t timeout,
                                 uint32_t controlCode)
    : DcmdVkiDpParams(opcode, MailboxBytes(mbox0, mbox1, mbox2).bytes, data, dataLength, timeout,
                      controlCode) {}

DcmdVkiDpParams::DcmdVkiDpParams(uint32_t opcode, const uint8_t *mailbox, DpBuffer data,
                                 uint32_t dataLength, uint16_t timeout, uint32_t controlCode)
    : VkiDpParams(VKI_FRAME_DCMD, data), opcode_(opcode), dataLength_(dataLength),
      timeout_(timeout), controlCode_(controlCode) {
  // The mailbox may point into the temporary MailboxBytes of the word constructor, which is gone
  // once construction ends, so the bytes are copied here and the pointer is not kept.
  keepBytes(mbox_, sizeof mbox_, mailbox, sizeof mbox_);
  construct();
}

// Runs in this class's constructor, so the main table's rule and lengths apply here also for
// the private variant.
void DcmdVkiDpParams::construct() {
  // The order matters: the forced mailbox byte has to be in mbox_ before buildFrame() copies it
  // into the frame, and the answered mailbox is taken last so that it starts out equal to what is
  // sent.
  applyMboxRules();
  buildFrame();
  std::memcpy(answeredMbox_, mbox_, sizeof answeredMbox_);
}

// Reads 12 bytes. mbox_ and the frame stay as they were, so getMboxWord0() and its siblings still
// tell what was sent after an answer has arrived.
void DcmdVkiDpParams::setAnsweredMbox(const uint8_t *bytes) {
  std::memcpy(answeredMbox_, bytes, sizeof answeredMbox_);
}

// Word i covers bytes 4i to 4i+3, with i from 0 to 2. The widening casts come before the shifts
// because a byte of 0x80 or more shifted left by 24 would not fit a signed int.
uint32_t DcmdVkiDpParams::mboxWord(int i) const {
  return static_cast<uint32_t>(mbox_[4 * i]) | static_cast<uint32_t>(mbox_[4 * i + 1]) << 8 |
         static_cast<uint32_t>(mbox_[4 * i + 2]) << 16 |
         static_cast<uint32_t>(mbox_[4 * i + 3]) << 24;
}

uint32_t DcmdVkiDpParams::getDataLength() const {
  return tableLength(findDcmdOpcode(opcode_), dataLength_);
}

// An opcode without a row is treated as a read from the device, in line with the default length
// that tableLength() gives it.
uint16_t DcmdVkiDpParams::getFlags() const {
  const DcmdOpcodeInfo *row = findDcmdOpcode(opcode_);
  return flagsFor(kDcmdBits, row != nullptr ? row->direction : kDirFromDevice);
}

// Overwrites whatever the caller put in that byte. A negative mailboxByte marks a row without such
// a rule.
void DcmdVkiDpParams::applyMboxRules() {
  const DcmdOpcodeInfo *row = findDcmdOpcode(opcode_);
  if (row != nullptr && row->mailboxByte >= 0) {
    mbox_[row->mailboxByte] = 1;
  }
}

// One length serves both the common header and the data entry, so the two cannot disagree. The
// entry count is 1.
void DcmdVkiDpParams::buildFrame() {
  uint32_t length = getDataLength();
  buildCommonFields(1, getFrameTimeout(), length);
  buildCommandFrame(getFrame(), getDataBuffer(), opcode_, mbox_, length);
}

// --- DcmdVkiDpPrvParams --------------------------------------------------------------------

DcmdVkiDpPrvParams::DcmdVkiDpPrvParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1,
                                       uint32_t mbox2, DpBuffer data, uint32_t dataLength,
                                       uint16_t timeout, uint32_t controlCode)
    : DcmdVkiDpPrvParams(opcode, MailboxBytes(mbox0, mbox1, mbox2).bytes, data, dataLength,
                         timeout, controlCode) {}

DcmdVkiDpPrvParams::DcmdVkiDpPrvParams(uint32_t opcode, const uint8_t *mailbox, DpBuffer data,
                                       uint32_t dataLength, uint16_t timeout,
                                       uint32_t controlCode)
    : DcmdVkiDpParams(opcode, mailbox, data, dataLength, timeout, controlCode) {
  // The base constructor has already built the frame, but during it virtual calls reach the base
  // versions, so the lengths written came from the main table. They can be corrected only now,
  // when this class's getDataLength() is in force.
  rewriteLengths();
}

// The length stands in two places, the common header and the data entry, and both must change
// together.
void DcmdVkiDpPrvParams::rewriteLengths() {
  uint32_t length = getDataLength();
  getFrame()->setU32(kFrameDataLength, length);
  getFrame()->setU32(kDcmdSgLength, length);
}

// Only the private table is asked: an opcode listed solely in the main table gets
// kUnlistedDataLength here.
uint32_t DcmdVkiDpPrvParams::getDataLength() const {
  return tableLength(findDcmdPrvOpcode(getOpcode()), callerDataLength());
}

uint16_t DcmdVkiDpPrvParams::getFlags() const {
  const DcmdOpcodeInfo *row = findDcmdPrvOpcode(getOpcode());
  return flagsFor(kPrivateBits, row != nullptr ? row->direction : kDirFromDevice);
}

// The private class's own rule, for later use of its applyMboxRules.
void DcmdVkiDpPrvParams::applyMboxRules() {
  // Changes mbox_ alone. The frame keeps the earlier mailbox until buildFrame() runs again, and
  // that would also copy this byte.
  const int byte = privateMailboxByte(getOpcode());
  if (byte >= 0) {
    mbox_[byte] = 1;
  }
}

// --- DcdbVkiDpParams -----------------------------------------------------------------------

DcdbVkiDpParams::DcdbVkiDpParams(uint32_t frameCmd, uint8_t targetId, uint8_t lun,
                                 uint8_t cdbLength, const uint8_t *cdb, uint32_t dataLength,
                                 DpBuffer data, uint8_t direction, uint8_t senseLength,
                                 void *senseBuffer, uint16_t timeout, uint32_t controlCode)
    : VkiDpParams(frameCmd, data), targetId_(targetId), lun_(lun), senseLength_(senseLength),
      senseBuffer_(senseBuffer), dataLength_(dataLength),
      flags_(flagsFor(kPassThroughBits, direction)),
      cdbLength_(cdbLength > 16 ? 16 : cdbLength), timeout_(timeout), controlCode_(controlCode) {
  // cdbLength_ is already limited to 16 here, so neither the copy nor the length stated in the
  // frame can pass the field. A 10-byte CDB leaves six zero bytes behind it.
  keepBytes(cdb_, sizeof cdb_, cdb, cdbLength_);
  buildFrame();
}

void DcdbVkiDpParams::buildFrame() {
  VkiFrame *f = getFrame();
  buildCommonFields(1, kPassThroughFrameTimeout, dataLength_);
  f->setU8(kDcdbSenseLength, senseLength_);
  f->setU8(kDcdbScsiStatus, 0);
  f->setU8(kDcdbTarget, targetId_);
  f->setU8(kDcdbLun, lun_);
  f->setU8(kDcdbCdbLength, cdbLength_);
  f->setAddress(kDcdbSenseAddress, senseBuffer_);
  // The full 16-byte field goes in, padding included; kDcdbCdbLength tells how many of the bytes
  // count.
  putFrameBytes(f, kDcdbCdb, cdb_, sizeof cdb_);
  f->setAddress(kDcdbSgAddress, getDataBuffer());
  f->setU32(kDcdbSgLength, dataLength_);
}

// --- DriverVkiDPParams ---------------------------------------------------------------------

DriverVkiDPParams::DriverVkiDPParams(uint32_t code, uint32_t mbox0, uint32_t mbox1,
                                     uint32_t mbox2, DpBuffer data, uint32_t dataLength,
                                     uint16_t timeout, uint32_t controlCode)
    : DriverVkiDPParams(code, MailboxBytes(mbox0, mbox1, mbox2).bytes, data, dataLength, timeout,
                        controlCode) {}

DriverVkiDPParams::DriverVkiDPParams(uint32_t code, const uint8_t *mailbox, DpBuffer data,
                                     uint32_t dataLength, uint16_t timeout, uint32_t controlCode)
    : VkiDpParams(VKI_FRAME_DCMD, data), code_(code), dataLength_(dataLength), timeout_(timeout),
      controlCode_(controlCode) {
  keepBytes(mbox_, sizeof mbox_, mailbox, sizeof mbox_);
  buildFrame();
}

// Differs from a direct command for an unlisted code: a nonzero caller length is honoured, and
// kUnlistedDataLength is only the fallback for 0. Listed codes follow the usual row rule.
uint32_t DriverVkiDPParams::getDataLength() const {
  const DcmdOpcodeInfo *row = findDriverCommand(code_);
  if (row == nullptr) {
    return dataLength_ != 0 ? dataLength_ : kUnlistedDataLength;
  }
  return tableLength(row, dataLength_);
}

// An unlisted code gets no direction, whereas an unlisted direct command defaults to reading from
// the device.
uint16_t DriverVkiDPParams::getFlags() const {
  const DcmdOpcodeInfo *row = findDriverCommand(code_);
  return flagsFor(kDcmdBits, row != nullptr ? row->direction : kDirNone);
}

void DriverVkiDPParams::buildFrame() {
  uint32_t length = getDataLength();
  // The transport sets the entry count of a driver command.
  buildCommonFields(0, 0, length);
  buildCommandFrame(getFrame(), getDataBuffer(), code_, mbox_, length);
}

// --- StpVkiDpParams ------------------------------------------------------------------------

StpVkiDpParams::StpVkiDpParams(uint32_t frameCmd, uint8_t targetId, uint8_t secondByte,
                               const uint8_t *fis, uint32_t fisLength, DpBuffer replyFis,
                               uint32_t dataLength, DpBuffer data, uint8_t direction,
                               uint32_t stpParam, uint8_t senseLength, void *senseBuffer,
                               uint16_t timeout, uint32_t controlCode)
    : VkiDpParams(frameCmd, data), targetId_(targetId), secondByte_(secondByte),
      senseLength_(senseLength), senseBuffer_(senseBuffer), dataLength_(dataLength),
      flags_(flagsFor(kPassThroughBits, direction)),
      fisLength_(fisLength > kStpFisSize ? kStpFisSize : fisLength), replyFis_(replyFis),
      timeout_(timeout), controlCode_(controlCode), stpParam_(stpParam) {
  // fisLength_ is already cut to kStpFisSize, so a longer FIS loses its tail, and a shorter one is
  // padded with zeros because the frame takes the full field.
  keepBytes(fis_, sizeof fis_, fis, fisLength_);
  buildFrame();
}

void StpVkiDpParams::buildFrame() {
  VkiFrame *f = getFrame();
  buildCommonFields(2, kPassThroughFrameTimeout, dataLength_);
  f->setU8(kStpTarget, targetId_);
  putFrameBytes(f, kStpFis, fis_, kStpFisSize);
  f->setU32(kStpParam, stpParam_);
  f->setAddress(kStpReplyFisAddress, replyFis_.data);
  // The length of the FIS sent is also stated for the reply, so the reply buffer needs room for
  // that many bytes.
  f->setU32(kStpReplyFisLength, fisLength_);
  // Only the low half of the data address fits in the 64-byte frame.
  f->setAddress(kStpDataAddress, getDataBuffer());
}

// --- SMPVkiDpParams ------------------------------------------------------------------------

SMPVkiDpParams::SMPVkiDpParams(uint32_t frameCmd, uint64_t sasAddress, uint8_t direction,
                               DpBuffer request, DpBuffer response, uint32_t requestLength,
                               uint32_t responseLength, uint8_t smpFunction, uint8_t smpFrameType,
                               uint8_t thirdByte, uint16_t timeout, uint32_t controlCode)
    : VkiDpParams(frameCmd, request), timeout_(timeout), sasAddress_(sasAddress),
      requestLength_(requestLength), responseLength_(responseLength), response_(response),
      controlCode_(controlCode), smpFunction_(smpFunction), smpFrameType_(smpFrameType),
      thirdByte_(thirdByte), flags_(flagsFor(kSmpNvmeBits, direction)) {
  buildFrame();
}

// Replaces the timeout given to the constructor, so the value returned agrees with the one
// buildFrame() writes into the frame.
uint16_t SMPVkiDpParams::getTimeout() {
  timeout_ = kSmpTimeout;
  return timeout_;
}

void SMPVkiDpParams::buildFrame() {
  VkiFrame *f = getFrame();
  // The header states the response length although the base class's data buffer is the request.
  // The two entries below carry their own lengths.
  buildCommonFields(2, kSmpTimeout, responseLength_);
  f->setU64(kSmpSasAddress, sasAddress_);
  f->setAddress(kSmpResponseAddress, response_.data);
  f->setU32(kSmpResponseLength, responseLength_);
  f->setAddress(kSmpRequestAddress, getDataBuffer());
  f->setU32(kSmpRequestLength, requestLength_);
}

uint32_t sendSmpRequest(Controller *controller, uint64_t sasAddress, uint8_t *request,
                        uint32_t requestLength, uint8_t *response, uint32_t responseLength) {
  // At least two bytes are needed because request[0] and request[1] are read below. A response
  // length of 0 is accepted.
  if (controller == nullptr || request == nullptr || response == nullptr || requestLength < 2) {
    return 0xFFFFFFFFu;
  }
  // If the command fails or the expander answers with fewer bytes, the rest of the response reads
  // as zeros and not as the caller's old data.
  std::memset(response, 0, responseLength);
  SMPVkiDpParams smp(VKI_FRAME_SMP, sasAddress, 3, DpBuffer(request, requestLength),
                     DpBuffer(response, responseLength), requestLength, responseLength, request[1],
                     request[0], 0, 0, 0);
  return static_cast<uint32_t>(controller->sendCommand(&smp));
}

// --- NvmeVkiDpParams -----------------------------------------------------------------------

NvmeVkiDpParams::NvmeVkiDpParams(uint32_t frameCmd, uint8_t targetId, uint8_t commandLength,
                                 DpBuffer command, uint32_t dataLength, DpBuffer data,
                                 uint8_t direction, uint16_t nvmeParam, uint8_t byte,
                                 void *pointer, uint16_t timeout, uint32_t controlCode)
    : VkiDpParams(frameCmd, data), targetId_(targetId), byte_(byte), pointer_(pointer),
      commandLength_(commandLength), dataLength_(dataLength), nvmeParam_(nvmeParam),
      flags_(flagsFor(kSmpNvmeBits, direction)), command_(command), timeout_(timeout),
      controlCode_(controlCode) {
  buildFrame();
}

void NvmeVkiDpParams::buildFrame() {
  VkiFrame *f = getFrame();
  // Unlike the other kinds, the third argument here is nvmeParam_ and not the data length, which
  // goes into the returned-length field and the data entry instead.
  buildCommonFields(2, kPassThroughFrameTimeout, nvmeParam_, 0);
  f->setU16(kNvmeTarget, targetId_);
  f->setU32(kNvmeReturnedLength, dataLength_);
  f->setAddress(kNvmeCommandAddress, command_.data);
  // The stated size is fixed; commandLength_ does not enter the frame and can be read only through
  // getCommandLength().
  f->setU32(kNvmeCommandLength, kNvmeCommandBlockSize);
  f->setAddress(kNvmeDataAddress, getDataBuffer());
  f->setU32(kNvmeDataLength, dataLength_);
}
