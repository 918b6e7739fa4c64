/*
 * Checks how a request is laid out in the single buffer handed to the driver, and how the driver's
 * answer gets back to the caller. A maker function builds a request over the caller's Buffers,
 * layOut() copies its frame and outgoing data into the driver buffer, and the tests read that
 * buffer by offset. No driver runs: the tests write the answer into the same bytes themselves,
 * after which settle() returns the status and fills the caller's buffers. layOut() has to return 0
 * before bytes() may be used, and the Buffers have to outlive the request that points into them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "access/vki_driver_request.h"
#include "access/vki_requests.h"
#include "core/system.h"
#include "wire/vki/frame.h"
#include "wire/vki/opcodes.h"

namespace vki_driver_request_test {

using namespace vki_wire;

namespace {

// Reads a little-endian value byte by byte, so the address needs no alignment: 50 09 00 00 gives
// 0x950, which is 2384.
uint32_t get32(const uint8_t *at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | at[i];
  return v;
}
// The low half lies first, so the upper 32 bits are read from four bytes further on.
uint64_t get64(const uint8_t *at) { return uint64_t{get32(at + 4)} << 32 | get32(at); }

// The caller's buffers the requests of the cases name.
struct Buffers {
  // Sized for the largest transfer of the makers, the 4096 bytes of NVMe. It starts as zeros, as
  // the reply buffers do, so a non-zero byte later on shows that something was copied in.
  uint8_t data[4096] = {};
  uint8_t replyFis[20] = {};
  uint8_t fis[20] = {0x27, 0x80, 0xEC};
  uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
  uint8_t smpRequest[12] = {0x40, 0x10};
  uint8_t smpResponse[1032] = {};
  uint8_t nvmeCommand[212] = {0x06};
};

// The request kinds, with the data direction given (1 to the device, 2 from it, 0 none).
std::unique_ptr<VkiDpParams> dcmd(Buffers &b, uint8_t) {
  // The direction is ignored, since this request class takes none in its constructor.
  return std::make_unique<DcmdVkiDpParams>(VX_DCMD_CTRL_GET_INFO, 0, 0, 0,
                                           DpBuffer(b.data, 2384), 0, 0, 0);
}
std::unique_ptr<VkiDpParams> ldScsi(Buffers &b, uint8_t direction) {
  // Differs from pdScsi in the frame command, 3 instead of 4, and in the target; the layout
  // expected of both is the same.
  return std::make_unique<DcdbVkiDpParams>(3, 1, 0, 6, b.cdb, 36, DpBuffer(b.data, 36),
                                           direction, 0, nullptr, 0, 0);
}
std::unique_ptr<VkiDpParams> pdScsi(Buffers &b, uint8_t direction) {
  return std::make_unique<DcdbVkiDpParams>(4, 5, 0, 6, b.cdb, 36, DpBuffer(b.data, 36),
                                           direction, 0, nullptr, 0, 0);
}
std::unique_ptr<VkiDpParams> smp(Buffers &b, uint8_t direction) {
  // The response of 1032 bytes is laid out ahead of the request of 12, although the request comes
  // first among the arguments.
  return std::make_unique<SMPVkiDpParams>(7, 0x500605B0000272BFull, direction,
                                          DpBuffer(b.smpRequest), DpBuffer(b.smpResponse), 12,
                                          1032, 0x10, 0x40, 0, 0, 0);
}
std::unique_ptr<VkiDpParams> stp(Buffers &b, uint8_t direction) {
  return std::make_unique<StpVkiDpParams>(8, 5, 0, b.fis, 20, DpBuffer(b.replyFis), 512,
                                          DpBuffer(b.data, 512), direction, 0, 0, nullptr, 0, 0);
}
std::unique_ptr<VkiDpParams> nvme(Buffers &b, uint8_t direction) {
  return std::make_unique<NvmeVkiDpParams>(9, 2, 212, DpBuffer(b.nvmeCommand), 4096,
                                           DpBuffer(b.data, 4096), direction, 50, 0, nullptr, 0,
                                           0);
}

// A plain function pointer, so that a case can be compared with a maker, as in c.make == smp; a
// std::function could not be.
typedef std::unique_ptr<VkiDpParams> (*Make)(Buffers &, uint8_t);

// A scatter-gather entry: the frame offsets of its address and length, the buffer offset it
// points at and the length it tells.
struct Entry {
  // The two field offsets count from the start of the frame area, while the buffer offset counts
  // from the start of the whole driver buffer. The address takes 8 bytes and the length 4.
  uint32_t addressField;
  uint32_t at;
  uint32_t lengthField;
  uint32_t length;
};

// One row for each frame kind, holding what layOut() has to produce for it when the data comes
// from the device.
struct LayoutCase {
  const char *kind;
  Make make;
  uint32_t area;  // bytes of the data area
  uint32_t size;  // of the driver request
  uint32_t timeout;
  std::vector<Entry> entries;
  bool keepsFlagBit0;
};

// The data area starts at offset 188 and its parts follow each other without gaps: the SMP request
// at 188 + 1032 = 1220, the STP data at 188 + 20 = 208, the NVMe data at 188 + 212 = 400. DCMD,
// SCSI and NVMe requests are one byte longer than their parts, hence 189 in their sizes; SMP and
// STP end exactly with their last part.
const LayoutCase kLayouts[] = {
    {"DCMD", dcmd, 2384, 189 + 2384, 0, {{40, 188, 48, 2384}}, false},
    {"LD SCSI", ldScsi, 36, 189 + 36, 0, {{48, 188, 56, 36}}, false},
    {"PD SCSI", pdScsi, 36, 189 + 36, 0, {{48, 188, 56, 36}}, false},
    {"SMP", smp, 1032 + 12, 188 + 1044, 180, {{32, 188, 40, 1032}, {44, 1220, 52, 12}}, false},
    {"STP", stp, 20 + 512, 188 + 532, 0, {{48, 188, 56, 20}, {60, 208, 68, 512}}, false},
    {"NVMe", nvme, 212 + 4096, 189 + 4308, 180, {{28, 188, 36, 212}, {40, 400, 48, 4096}}, true},
};

// Tells which bytes of the frame area may differ from the caller's frame: the address and length
// of each entry, the entry count and both bytes of the flags. A field that layOut() newly changes
// has to be added here, or the comparison byte by byte fails.
bool isEntryField(const LayoutCase &c, uint32_t offset) {
  for (const Entry &e : c.entries) {
    if ((offset >= e.addressField && offset < e.addressField + 8) ||
        (offset >= e.lengthField && offset < e.lengthField + 4)) {
      return true;
    }
  }
  return offset == kFrameSgCount || offset == kFrameFlags || offset == kFrameFlags + 1;
}

// The driver's answer: the status byte and the signature it leaves.
void answer(VkiDriverRequest &driver, uint8_t status) {
  // Writes into the driver buffer in place. The changed signature is what makes answered() true;
  // it is false while the signature from layOut() still stands.
  driver.bytes()[kFrameAreaOffset + kFrameStatus] = status;
  std::memcpy(driver.bytes() + kSignatureOffset, "ANSWERED", kSignatureSize);
}

}  // namespace

TEST(VkiDriverRequest, EachFrameKindLiesAsItsRowSays) {
  for (const LayoutCase &c : kLayouts) {
    SCOPED_TRACE(c.kind);
    Buffers b;
    std::unique_ptr<VkiDpParams> request = c.make(b, 2);
    // The flags' bit 0 goes to the driver only for NVMe.
    request->getFrame()->setU16(kFrameFlags, request->getFrame()->getU16(kFrameFlags) | 1);
    VkiDriverRequest driver;
    // Has to stop the test on failure, because a refused request leaves bytes() null and the
    // checks below read through it.
    ASSERT_EQ(0u, driver.layOut(*request));
    const uint8_t *buf = driver.bytes();
    const uint8_t *fa = buf + kFrameAreaOffset;
    EXPECT_EQ(c.size, driver.size());
    EXPECT_EQ(kHeaderSize, get32(buf + kHeaderLengthOffset));
    EXPECT_EQ(0, std::memcmp(buf + kSignatureOffset, "QENVOLTA", 8));
    EXPECT_FALSE(driver.answered());
    EXPECT_EQ(c.timeout, get32(buf + kTimeoutOffset));
    EXPECT_EQ(request->getControlCode(), get32(buf + kControlCodeOffset));
    EXPECT_EQ(0u, get32(buf + kReturnCodeOffset));
    EXPECT_EQ(kFrameAreaSize + c.area, get32(buf + kLengthOffset));
    // The entries hold absolute addresses inside the driver buffer, so the buffer must stay where
    // it is between layOut() and the driver's use of it.
    const uint64_t base = reinterpret_cast<uintptr_t>(buf);
    for (const Entry &e : c.entries) {
      EXPECT_EQ(base + e.at, get64(fa + e.addressField)) << e.addressField;
      EXPECT_EQ(e.length, get32(fa + e.lengthField)) << e.lengthField;
    }
    EXPECT_EQ(c.entries.size(), fa[kFrameSgCount]);
    EXPECT_EQ(c.keepsFlagBit0, (fa[kFrameFlags] & 1) != 0);
    // Outside the entry fields the caller's frame must arrive unchanged, and the rest of the frame
    // area behind it must be zero.
    const uint8_t *frame = request->getFrame()->getBuffer();
    for (uint32_t i = 0; i < kFrameSize; ++i) {
      if (!isEntryField(c, i)) {
        EXPECT_EQ(frame[i], fa[i]) << i;
      }
    }
    for (uint32_t i = kFrameSize; i < kFrameAreaSize; ++i) {
      if (!isEntryField(c, i)) {
        ASSERT_EQ(0, fa[i]) << i;
      }
    }
  }
}

TEST(VkiDriverRequest, WhatGoesToTheDeviceIsCopiedIn) {
  struct Case {
    const char *kind;
    Make make;
    uint8_t direction;
    uint32_t dataAt;      // where the caller's data lies; 0: it is not copied
    uint32_t fixedAt;     // where the request or command block lies; 0: none
    uint32_t fixedLength;
  } cases[] = {
      {"DCMD from the device", dcmd, 2, 0, 0, 0},
      {"SCSI to the device", pdScsi, 1, 188, 0, 0},
      {"SCSI without data", pdScsi, 0, 0, 0, 0},
      {"SMP", smp, 3, 0, 188 + 1032, 12},
      {"STP to the device", stp, 1, 208, 0, 0},
      {"NVMe to the device", nvme, 1, 400, 188, 212},
      {"NVMe from the device", nvme, 2, 0, 188, 212},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    Buffers b;
    // Filled before layOut(), so caller data that is copied shows as 0xAB, while a part that
    // should not be copied has to read as 0.
    std::memset(b.data, 0xAB, sizeof b.data);
    std::unique_ptr<VkiDpParams> request = c.make(b, c.direction);
    VkiDriverRequest driver;
    ASSERT_EQ(0u, driver.layOut(*request));
    const std::vector<uint8_t> bytes(driver.bytes(), driver.bytes() + driver.size());
    const uint32_t dataLength = request->getDataLength();
    // Checks every byte from the data area to the end, including the extra last byte of some
    // kinds. For STP to the device, bytes 188 to 207 are kept for the reply FIS and stay 0, and
    // 0xAB runs from 208 to 719.
    for (uint32_t i = kDataAreaOffset; i < bytes.size(); ++i) {
      uint8_t expected = 0;
      if (c.dataAt != 0 && i >= c.dataAt && i < c.dataAt + dataLength) expected = 0xAB;
      if (c.fixedAt != 0 && i >= c.fixedAt && i < c.fixedAt + c.fixedLength) {
        // Only the SMP and NVMe rows give a fixed part, so anything that is not SMP is the NVMe
        // command.
        expected = (c.make == smp ? b.smpRequest : b.nvmeCommand)[i - c.fixedAt];
      }
      ASSERT_EQ(expected, bytes[i]) << i;
    }
  }
}

// Nothing is allocated or sent for a request the table cannot lay out or whose lengths pass
// its buffers; a length of data that does not move needs no buffer.
TEST(VkiDriverRequest, RefusalsBeforeAnythingIsSent) {
  uint8_t small[100];
  uint8_t cdb[6] = {};
  uint8_t response[16];
  uint8_t request[12] = {};
  uint8_t data[512];
  uint8_t fis[20] = {};
  DcdbVkiDpParams unknownFrame(6, 0, 0, 6, cdb, 0, nullptr, 0, 0, nullptr, 0, 0);
  // An SMP frame command on a SCSI request: its buffers are not the SMP parts.
  DcdbVkiDpParams otherClass(VKI_FRAME_SMP, 0, 0, 6, cdb, 0, nullptr, 0, 0, nullptr, 0, 0);
  // The 100 bytes are far short of the 2384 that the dcmd maker gives for the same opcode.
  DcmdVkiDpParams shortData(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(small), 0, 0, 0);
  // States a response of 1032 bytes over a buffer of 16. The direction of 0 does not excuse it:
  // the SMP parts are checked whatever the direction is.
  SMPVkiDpParams shortResponse(7, 1, 0, DpBuffer(request), DpBuffer(response), 12, 1032, 0, 0, 0,
                               0, 0);
  // The reply FIS needs its 20 bytes even without a data direction, whereas the data buffer here
  // is large enough.
  StpVkiDpParams noFisBuffer(8, 5, 0, fis, 20, nullptr, 512, DpBuffer(data), 0, 0, 0, nullptr, 0,
                             0);
  // States 4096 bytes over a buffer of 512, yet is accepted, because with direction 0 none of them
  // are copied either way.
  NvmeVkiDpParams dataThatStays(9, 2, 0, nullptr, 4096, DpBuffer(data), 0, 50, 0, nullptr, 0, 0);
  struct Case {
    const char *what;
    VkiDpParams *request;
    // Windows error codes: 87 is an invalid parameter and 122 a buffer that is too small; 0 means
    // that the request was laid out.
    uint32_t refusal;
  } cases[] = {
      {"unknown frame command", &unknownFrame, 87},
      {"frame command of another class", &otherClass, 87},
      {"data past its buffer", &shortData, 122},
      {"SMP response past its buffer, without a direction", &shortResponse, 122},
      {"reply FIS without a buffer", &noFisBuffer, 122},
      {"data without a direction", &dataThatStays, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    (void)getLastError();
    VkiDriverRequest driver;
    EXPECT_EQ(c.refusal, driver.layOut(*c.request));
    EXPECT_EQ(c.refusal == 0, driver.bytes() != nullptr);
    // Only the refusal for a short buffer is also left as the last error; 87 is just returned. The
    // read ahead of layOut() discards an older value, which relies on getLastError() clearing what
    // it returns: the last case expects 0 right after three that set 122.
    EXPECT_EQ(c.refusal == 122 ? 122u : 0u, getLastError());
  }
}

// The category depends on all four inputs. Status 0x55 means a power state only if data moves, and
// 0x02 ends a list only for the drive list query sent as frame command 5; the same opcode and
// status under frame command 4 is a failure.
TEST(VkiDriverRequest, TheStatusCategory) {
  struct Case {
    uint8_t frameCmd;
    uint32_t opcode;
    uint8_t status;
    bool moves;
    VkiAnswer answer;
  } cases[] = {
      {5, VX_DCMD_CTRL_GET_INFO, 0x00, true, VkiAnswer::kReplied},
      {8, 0, 0x59, false, VkiAnswer::kReplied},
      {5, VX_DCMD_CTRL_GET_INFO, 0x55, true, VkiAnswer::kPowerState},
      {7, 0, 0x55, true, VkiAnswer::kPowerState},
      {5, VX_DCMD_CTRL_GET_INFO, 0x55, false, VkiAnswer::kFailed},
      {5, VX_DCMD_PD_LIST_QUERY, 0x02, true, VkiAnswer::kListEnd},
      {5, VX_DCMD_PD_LIST_QUERY, 0x03, true, VkiAnswer::kFailed},
      {5, VX_DCMD_PD_GET_INFO, 0x02, true, VkiAnswer::kFailed},
      {4, VX_DCMD_PD_LIST_QUERY, 0x02, true, VkiAnswer::kFailed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.frameCmd) << " " << int(c.status));
    EXPECT_EQ(c.answer, vkiAnswerOf(c.frameCmd, c.opcode, c.status, c.moves));
  }
}

// What the caller's buffers take of an answer, by its category and the kind's parts.
TEST(VkiDriverRequest, TheAnswerReachesTheBuffersItsCategoryMoves) {
  struct Case {
    const char *what;
    Make make;
    uint8_t direction;
    uint8_t status;
    bool dataBack;
    bool fisBack;
    // A failure leaves 0x02010000 plus the status, so 0x0C gives 0x0201000C. The power state 0x55
    // and status 0x59 leave 0.
    uint32_t lastError;
  } cases[] = {
      {"DCMD success", dcmd, 2, 0x00, true, false, 0},
      {"DCMD power state", dcmd, 2, 0x55, true, false, 0},
      {"DCMD failure", dcmd, 2, 0x03, false, false, 0x02010003},
      {"SCSI to the device: nothing back", pdScsi, 1, 0x00, false, false, 0},
      {"SCSI power state with data to the device", pdScsi, 1, 0x55, true, false, 0},
      {"STP from the device", stp, 2, 0x00, true, true, 0},
      {"STP to the device: the reply FIS still", stp, 1, 0x59, false, true, 0},
      {"STP power state: nothing", stp, 2, 0x55, false, false, 0},
      {"STP failure: nothing", stp, 2, 0x0C, false, false, 0x0201000C},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Buffers b;
    std::unique_ptr<VkiDpParams> request = c.make(b, c.direction);
    VkiDriverRequest driver;
    ASSERT_EQ(0u, driver.layOut(*request));
    // STP is the one kind among these cases with a part ahead of its data, the reply FIS of 20
    // bytes, so its data starts at 208 instead of 188.
    const bool twoParts = request->getFrame()->getU8(kFrameCmd) == VKI_FRAME_STP;
    const uint32_t dataAt = twoParts ? kDataAreaOffset + 20 : kDataAreaOffset;
    // The two parts get different fill bytes, so a mix-up between them would show. For the other
    // kinds the length is 0 and nothing is written.
    std::memset(driver.bytes() + kDataAreaOffset, 0x11, dataAt - kDataAreaOffset);
    std::memset(driver.bytes() + dataAt, 0x22, request->getDataLength());
    answer(driver, c.status);
    (void)getLastError();
    EXPECT_EQ(c.status, driver.settle());
    // Looks at the last byte, which is reached only if the whole length was copied; the buffer
    // began as zeros, so 0 means that nothing came back.
    EXPECT_EQ(c.dataBack ? 0x22 : 0, b.data[request->getDataLength() - 1]);
    EXPECT_EQ(c.fisBack ? 0x11 : 0, b.replyFis[19]);
    EXPECT_EQ(c.lastError, getLastError());
  }
}

TEST(VkiDriverRequest, TheDirectCommandKeepsTheAnsweredMailbox) {
  Buffers b;
  DcmdVkiDpParams request(VX_DCMD_CTRL_GET_INFO, 1, 2, 3, DpBuffer(b.data, 2384), 0, 0, 0);
  VkiDriverRequest driver;
  ASSERT_EQ(0u, driver.layOut(request));
  // The mailbox words 1, 2 and 3 start at bytes 0, 4 and 8. Changing byte 0 alone shows that
  // settle() takes the mailbox from the driver buffer, while byte 4 still holds the 2 that was
  // sent.
  driver.bytes()[kFrameAreaOffset + kDcmdMailbox] = 0x77;
  answer(driver, 0);
  EXPECT_TRUE(driver.answered());
  driver.settle();
  EXPECT_EQ(0x77, request.getAnsweredMbox()[0]);
  EXPECT_EQ(2, request.getAnsweredMbox()[4]);
}

}  // namespace vki_driver_request_test
