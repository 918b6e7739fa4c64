/*
 * Checks how the request classes lay out their 64-byte frame and what their getters report,
 * without sending anything. Each test builds a request from plain arguments, takes the frame with
 * getFrame and compares fields at fixed byte offsets, so the offsets here are a second record of
 * the layout and must change together with it. The tests also pin where arguments are cut,
 * replaced or split to fit the frame. DpBuffer, which pairs a caller's pointer with the room
 * behind it, is tested last.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "access/vki_requests.h"

namespace vki_requests_test {

namespace {

uint64_t address(const void *p) { return reinterpret_cast<uintptr_t>(p); }

} // namespace

// A setter given a bad offset stores nothing at all, not even the part that would fit: 5 is odd,
// 62 is no multiple of 4, 64 lies just past the end, and 60 is no multiple of 8. The loop also
// relies on a new frame being all zero.
TEST(VkiFrame, SettersStoreOnlyAlignedFieldsInside) {
  VkiFrame f;
  f.setU16(5, 0xFFFF);
  f.setU32(62, 0xFFFFFFFF);
  f.setU8(64, 0xFF);
  f.setU64(60, ~0ull);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(0, f.getBuffer()[i]) << i;
  }
  f.setU8(63, 0x5A);
  EXPECT_EQ(0x5A, f.getBuffer()[63]);
  // The lowest byte goes first, so byte 60 gets 1 and byte 63 gets 4, replacing the 0x5A stored
  // above.
  f.setU32(60, 0x04030201);
  EXPECT_EQ(1, f.getBuffer()[60]);
  EXPECT_EQ(4, f.getBuffer()[63]);
  f.setU64(8, 0x1122334455667788ull);
  EXPECT_EQ(0x88, f.getBuffer()[8]);
  EXPECT_EQ(0x11, f.getBuffer()[15]);
}

TEST(DcmdRequest, FrameHoldsTheCommonFields) {
  uint8_t info[2384];
  DcmdVkiDpParams req(0x01010000, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  const VkiFrame *f = req.getFrame();
  EXPECT_EQ(DP_DCMD, req.getType());
  EXPECT_EQ(5u, req.getFrameCmd());
  EXPECT_EQ(5, f->getU8(0));
  EXPECT_EQ(0xFF, f->getU8(2));
  EXPECT_EQ(1, f->getU8(7));
  // The frame carries the address of its own buffer, so its contents are tied to where this object
  // lives in memory.
  EXPECT_EQ(address(f->getBuffer()), f->getU64(8));
  EXPECT_EQ(0, f->getU16(18));
  EXPECT_EQ(0x01010000u, f->getU32(24));
  EXPECT_EQ(address(info), f->getU64(40));
  EXPECT_EQ(1u, req.getMboxWord0()); // the opcode's mailbox rule
  EXPECT_EQ(sizeof info, req.getDataCapacity());
}

TEST(DcmdRequest, MailboxWordsAreLittleEndian) {
  DcmdVkiDpParams req(0x02020000, 0x11223344, 5, 0xA0B0C0D0, nullptr, 0, 0, 0);
  EXPECT_EQ(0x11223344u, req.getMboxWord0());
  EXPECT_EQ(5u, req.getMboxWord1());
  EXPECT_EQ(0xA0B0C0D0u, req.getMboxWord2());
  // The three words fill bytes 28 to 39. Word 0 starts with its low byte, 0x44, at 28, and word 2
  // ends with its high byte, 0xA0, at 39.
  EXPECT_EQ(0x44, req.getFrame()->getU8(28));
  EXPECT_EQ(0xA0, req.getFrame()->getU8(39));
  EXPECT_EQ(0u, req.getDataCapacity());
}

TEST(DriverRequest, ControlCodeTimeoutAndEntryCount) {
  uint8_t reply[4];
  DriverVkiDPParams req(0xF0020300, 0, 0, 0, DpBuffer(reply), 0, 5, 77);
  EXPECT_EQ(DP_DRIVER_CMD, req.getType());
  // The control code drops the 0x300 from the low half of the code, while getCode returns the code
  // unchanged. Neither the 5 nor the 77 passed above changes the timeout of 180.
  EXPECT_EQ(0xF0020000u, req.getControlCode());
  EXPECT_EQ(180, req.getTimeout());
  EXPECT_EQ(0, req.getFrame()->getU8(7));
  EXPECT_EQ(0xF0020300u, req.getCode());
}

TEST(DcdbRequest, CdbIsCutAndFlagsFollowTheDirection) {
  uint8_t cdb[20];
  for (int i = 0; i < 20; ++i) {
    cdb[i] = static_cast<uint8_t>(i + 1);
  }
  uint8_t data[512];
  uint8_t sense[32];
  DcdbVkiDpParams req(4, 9, 0, 20, cdb, 512, DpBuffer(data), 2, 32, sense, 0, 0);
  const VkiFrame *f = req.getFrame();
  EXPECT_EQ(DP_DCDB, req.getType());
  // The 20-byte CDB is cut to 16 bytes, placed at 32 to 47. Byte 47 therefore holds cdb[15], which
  // is 16, and the data address at 48 is not overrun.
  EXPECT_EQ(16, req.getCdbLength());
  EXPECT_EQ(16, f->getU8(6));
  EXPECT_EQ(23, req.getFlags());
  EXPECT_EQ(32, f->getU8(1));
  EXPECT_EQ(9, f->getU8(4));
  EXPECT_EQ(1, f->getU8(7));
  EXPECT_EQ(30, f->getU16(18));
  EXPECT_EQ(512u, f->getU32(20));
  EXPECT_EQ(address(sense), f->getU64(24));
  EXPECT_EQ(16, f->getU8(47));
  EXPECT_EQ(address(data), f->getU64(48));
  EXPECT_EQ(512u, f->getU32(56));
  DcdbVkiDpParams both(3, 0, 0, 6, cdb, 0, nullptr, 3, 0, nullptr, 0, 0);
  // Direction 3 gives 31 where direction 2 gave 23 above, a difference of the one bit with value
  // 8.
  EXPECT_EQ(31, both.getFlags());
  EXPECT_EQ(0, both.getFrame()->getU8(38)); // bytes past a 6-byte CDB stay zero
}

TEST(SmpRequest, TimeoutIsAlways180) {
  uint8_t request[12] = {0x40, 0x10};
  uint8_t response[1032];
  SMPVkiDpParams req(7, 0x5000ABCD00112233ull, 3, DpBuffer(request), DpBuffer(response), 12,
                     1032, 0x10, 0x40, 0, 60, 0);
  const VkiFrame *f = req.getFrame();
  EXPECT_EQ(DP_SMP, req.getType());
  EXPECT_EQ(30, req.getFlags());
  // The 60 handed to the constructor reaches neither the frame nor the getter.
  EXPECT_EQ(180, f->getU16(18));
  EXPECT_EQ(180, req.getTimeout());
  EXPECT_EQ(1032u, req.getDataLength());
  EXPECT_EQ(2, f->getU8(7));
  EXPECT_EQ(0x5000ABCD00112233ull, f->getU64(24));
  EXPECT_EQ(address(response), f->getU64(32));
  EXPECT_EQ(1032u, f->getU32(40));
  // The request address is stored as two 32-bit halves because offset 44 is no multiple of 8,
  // where a 64-bit setter stores nothing.
  EXPECT_EQ(static_cast<uint32_t>(address(request)), f->getU32(44));
  EXPECT_EQ(static_cast<uint32_t>(address(request) >> 32), f->getU32(48));
  EXPECT_EQ(12u, f->getU32(52));
  EXPECT_EQ(request, req.getRequestBuffer().data);
  for (int i : {1, 3, 4, 5, 6}) {
    EXPECT_EQ(0, f->getU8(static_cast<uint8_t>(i)));
  }
}

TEST(StpRequest, FisIsCutAndTheDataEntryKeepsItsLowHalf) {
  uint8_t fis[24];
  std::memset(fis, 0xEE, sizeof fis);
  uint8_t replyFis[20];
  uint8_t data[512];
  StpVkiDpParams req(8, 6, 0, fis, 24, DpBuffer(replyFis), 512, DpBuffer(data), 2, 17, 0,
                     nullptr, 0, 0);
  const VkiFrame *f = req.getFrame();
  EXPECT_EQ(DP_STP, req.getType());
  // A 24-byte FIS is cut to 20. Its last byte lands at 43, directly before the 17 stored at 44.
  EXPECT_EQ(20u, req.getFisLength());
  EXPECT_EQ(23, req.getFlags());
  EXPECT_EQ(6, f->getU8(4));
  EXPECT_EQ(2, f->getU8(7));
  EXPECT_EQ(0xEE, f->getU8(43));
  EXPECT_EQ(17u, f->getU32(44));
  EXPECT_EQ(address(replyFis), f->getU64(48));
  EXPECT_EQ(20u, f->getU32(56));
  // Four bytes remain at offset 60, so the frame has room for the low half of the data address and
  // no more.
  EXPECT_EQ(static_cast<uint32_t>(address(data)), f->getU32(60));
}

TEST(NvmeRequest, CommandBlockLengthIsAlways212) {
  uint8_t command[100] = {};
  uint8_t data[4096];
  NvmeVkiDpParams req(9, 3, 100, DpBuffer(command), 4096, DpBuffer(data), 2, 50, 0, nullptr, 0,
                      0);
  const VkiFrame *f = req.getFrame();
  EXPECT_EQ(DP_NVME, req.getType());
  EXPECT_EQ(22, req.getFlags());
  EXPECT_EQ(0, f->getU8(2));
  EXPECT_EQ(3, f->getU16(4));
  EXPECT_EQ(50u, f->getU32(20));
  EXPECT_EQ(4096u, f->getU32(24));
  EXPECT_EQ(address(command), f->getU32(28) | uint64_t{f->getU32(32)} << 32);
  // The frame states 212 although the caller said 100. The caller's own figure survives in
  // getCommandLength.
  EXPECT_EQ(212u, f->getU32(36));
  EXPECT_EQ(address(data), f->getU64(40));
  EXPECT_EQ(4096u, f->getU32(48));
  EXPECT_EQ(100u, req.getCommandLength());
}

TEST(DpBuffer, CapacityComesWithTheBuffer) {
  struct Record {
    uint32_t a;
    uint8_t b[30];
  } record;
  uint8_t bytes[77];
  // The capacity is sizeof, padding included: 4 + 30 bytes are rounded up to 36 where uint32_t is
  // aligned to 4.
  EXPECT_EQ(sizeof record, DpBuffer(record).capacity);
  EXPECT_EQ(77u, DpBuffer(bytes).capacity);
  EXPECT_EQ(10u, DpBuffer(bytes, 10).capacity);
  // A null pointer has no room behind it, whatever size is claimed for it.
  EXPECT_EQ(0u, DpBuffer(nullptr, 10).capacity);
  EXPECT_EQ(nullptr, DpBuffer(nullptr).data);
  DpBuffer copy(bytes);
  // Since DpBuffer also accepts whole objects, copying one must carry over pointer and capacity,
  // not describe the DpBuffer itself as the target.
  DpBuffer again(copy);
  EXPECT_EQ(77u, again.capacity);
  EXPECT_EQ(bytes, again.data);
  static_assert(!std::is_constructible<DpBuffer, uint8_t *>::value,
                "a bare pointer must state its room");
}

}  // namespace vki_requests_test
