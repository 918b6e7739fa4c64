/*
 * Checks the views laid over raw controller replies: counts and records must come from the bytes
 * held, whatever the reply claims. Image builds a configuration by hand, the tests spoil its
 * counts or sizes or hand over fewer bytes, and CfgView reads the result. The ListViews tests do
 * the same for the drive, virtual drive, enclosure and target id lists. readSize() is the other
 * half, turning a stated count or size into the length of the next read within a fixed upper
 * bound.
 */
#include "data/config/cfg_view.h"
#include "wire/vki/list_views.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace cfg_view_test {

namespace {

// A configuration image laid out by hand: header, arrays, LDs, spares.
struct Image {
  std::vector<uint8_t> bytes;
  bool extended;
  Image(bool ext, uint16_t arrays, uint16_t lds, uint16_t spares) : extended(ext) {
    uint16_t arraySize = ext ? 544 : 288;
    // Zeroed bytes for exactly the stated records: two extended arrays, one virtual drive and one
    // spare take 32 + 2 * 544 + 256 + 40 = 1416.
    bytes.assign(CfgView::sizeFor(arrays, arraySize, lds, 256, spares, 40), 0);
    auto *h = reinterpret_cast<VX_CONFIG_DATA *>(bytes.data());
    h->size = uint32_t(bytes.size());
    h->array_count = arrays;
    h->array_size = arraySize;
    h->ld_count = lds;
    h->ld_size = 256;
    h->spare_count = spares;
    h->spare_size = 40;
  }
  VX_CONFIG_DATA *header() { return reinterpret_cast<VX_CONFIG_DATA *>(bytes.data()); }
  uint8_t *array(uint16_t i) { return bytes.data() + 32 + size_t(i) * header()->array_size; }
  // ld() and spare() work from the header's current counts, so fill the records before a test
  // falsifies array_count or ld_count; afterwards they could point past the bytes.
  VX_LD_CONFIG *ld(uint16_t i) {
    return reinterpret_cast<VX_LD_CONFIG *>(bytes.data() + 32 +
                                            size_t(header()->array_count) * header()->array_size +
                                            size_t(i) * 256);
  }
  VX_SPARE *spare(uint16_t i) {
    return reinterpret_cast<VX_SPARE *>(reinterpret_cast<uint8_t *>(ld(header()->ld_count)) +
                                        size_t(i) * 40);
  }
  // num_drives states the whole list, but only the 32 places of the record are written. Sequence
  // numbers start at 1, so drive(1) has 2.
  void setArray(uint16_t i, uint16_t ref, uint64_t size, std::vector<uint16_t> devices) {
    if (extended) {
      auto *a = reinterpret_cast<VX_ARRAY_EXT *>(array(i));
      a->array_ref = ref;
      a->size = size;
      a->num_drives = uint16_t(devices.size());
      for (size_t k = 0; k < devices.size() && k < 32; ++k) {
        a->pd[k].device_id = devices[k];
        a->pd[k].seq_num = uint16_t(k + 1);
        a->pd[k].fw_state = 0x18;
      }
    } else {
      auto *a = reinterpret_cast<VX_ARRAY *>(array(i));
      a->array_ref = ref;
      a->size = size;
      a->num_drives = uint8_t(devices.size());
      for (size_t k = 0; k < devices.size() && k < 32; ++k) {
        a->pd[k].device_id = devices[k];
        a->pd[k].seq_num = uint16_t(k + 1);
        a->pd[k].fw_state = 0x18;
      }
    }
  }
};

TEST(CfgView, ReadsBothArrayLayouts) {
  for (bool ext : {false, true}) {
    SCOPED_TRACE(ext ? "extended" : "standard");
    Image img(ext, 2, 1, 1);
    img.setArray(0, 7, 1000, {10, 11, 12});
    img.setArray(1, 9, 2000, {13, 0xFFFF});
    img.ld(0)->properties.ld_ref.target_id = 4;
    img.ld(0)->parameters.span_depth = 2;
    img.ld(0)->span[1].array_ref = 9;
    img.spare(0)->device_id = 20;

    CfgView v(img.bytes.data(), img.bytes.size());
    ASSERT_TRUE(v.valid());
    EXPECT_TRUE(v.complete());
    EXPECT_EQ(ext, v.extendedArrays());
    ASSERT_EQ(2, v.arrayCount());
    EXPECT_EQ(7, v.array(0).arrayRef());
    EXPECT_EQ(1000u, v.array(0).size());
    EXPECT_EQ(3, v.array(0).driveCount());
    EXPECT_EQ(11, v.array(0).drive(1).deviceId);
    EXPECT_EQ(2, v.array(0).drive(1).seqNum);
    EXPECT_EQ(0x18, v.array(0).drive(1).fwState);
    EXPECT_EQ(2000u, v.findArray(9).size());
    EXPECT_FALSE(v.findArray(8).present());
    // The first LD record follows the arrays at their own size.
    ASSERT_EQ(1, v.ldCount());
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(v.ld(0)),
              img.bytes.data() + 32 + 2 * (ext ? 544 : 288));
    // The same address, so findLd() returns a place in the held bytes and no copy; the bytes must
    // outlive the pointer.
    EXPECT_EQ(v.ld(0), v.findLd(4));
    EXPECT_EQ(nullptr, v.findLd(5));
    ASSERT_EQ(1, v.spareCount());
    EXPECT_EQ(20, v.spare(0)->device_id);
    // A missing drive never matches a device id, not even 0xFFFF.
    EXPECT_TRUE(v.array(1).drive(1).isMissing());
    EXPECT_FALSE(v.deviceInAnyArray(0xFFFF));
    EXPECT_TRUE(v.deviceInAnyArray(13));
    EXPECT_FALSE(v.deviceInAnyArray(20));
  }
}

TEST(CfgView, CountsNeverPassTheHeldBytes) {
  Image img(true, 2, 2, 2);
  img.setArray(0, 1, 10, {1});
  // Only the header, both arrays and the first LD are held.
  CfgView cut(img.bytes.data(), 32 + 2 * 544 + 256 + 100);
  EXPECT_EQ(2, cut.arrayCount());
  // After the arrays 356 bytes remain: one 256-byte record fits, and the 100 left over do not make
  // a second. Spares lie behind the whole virtual drive table, so none is reported although 100
  // bytes would hold two of 40.
  EXPECT_EQ(1, cut.ldCount());
  EXPECT_EQ(0, cut.spareCount());
  EXPECT_EQ(nullptr, cut.ld(1));
  EXPECT_EQ(nullptr, cut.spare(0));
  EXPECT_FALSE(cut.complete());

  // A header claiming far more than it holds.
  img.header()->array_count = 0xFFFF;
  img.header()->ld_count = 0xFFFF;
  CfgView lying(img.bytes.data(), img.bytes.size());
  EXPECT_EQ(0xFFFFu * 544 + 0xFFFFu * 256 + 2 * 40 + 32, lying.statedSize());
  // The 1680 bytes after the header hold three whole records of 544, so the limit of 6 leaves
  // slack; what matters is that 65535 is not believed.
  EXPECT_LE(lying.arrayCount(), 6);
  EXPECT_EQ(0, lying.ldCount());
  EXPECT_EQ(0, lying.spareCount());

  // Records smaller than their layout cannot be read.
  img.header()->array_count = 2;
  img.header()->array_size = 100;
  CfgView tiny(img.bytes.data(), img.bytes.size());
  EXPECT_EQ(0, tiny.arrayCount());

  CfgView none(img.bytes.data(), 31);
  EXPECT_FALSE(none.valid());
  EXPECT_EQ(0, none.arrayCount());
  CfgView null(nullptr, 100);
  EXPECT_FALSE(null.valid());
}

TEST(CfgView, RecordCountsAreCutToTheRecordsRoom) {
  for (bool ext : {false, true}) {
    Image img(ext, 1, 1, 1);
    img.setArray(0, 1, 10, std::vector<uint16_t>(32, 5));
    if (ext) {
      // 600 needs the 16-bit count of the extended record; the standard record's count is 8 bits
      // wide, hence 200 below.
      reinterpret_cast<VX_ARRAY_EXT *>(img.array(0))->num_drives = 600;
    } else {
      reinterpret_cast<VX_ARRAY *>(img.array(0))->num_drives = 200;
    }
    img.ld(0)->parameters.span_depth = 200;
    img.spare(0)->array_count = 99;
    CfgView v(img.bytes.data(), img.bytes.size());
    EXPECT_EQ(32, v.array(0).driveCount());
    EXPECT_EQ(ext ? 600 : 200, v.array(0).statedDriveCount());
    // Index 32 is one past the last place and answers as missing instead of reading on.
    EXPECT_TRUE(v.array(0).drive(32).isMissing());
    EXPECT_EQ(8, CfgView::spanCount(*v.ld(0)));
    EXPECT_EQ(16, CfgView::spareArrayCount(*v.spare(0)));
  }
}

TEST(ListViews, DriveListReadSizeNeverWraps) {
  // An 8-byte head plus 24 bytes an entry, with room for at least one and at most 256. Without the
  // cap, 0xFFFFFFFF entries would overflow a 32-bit length.
  EXPECT_EQ(32u, PdListView::readSize(0));
  EXPECT_EQ(32u, PdListView::readSize(1));
  EXPECT_EQ(8u + 2 * 24, PdListView::readSize(2));
  EXPECT_EQ(8u + 256 * 24, PdListView::readSize(256));
  EXPECT_EQ(8u + 256 * 24, PdListView::readSize(0xFFFFFFFF));

  std::vector<uint8_t> list(8 + 3 * 24, 0);
  auto *l = reinterpret_cast<VX_PD_LIST *>(list.data());
  l->count = 1000;
  l->addr[0].device_id = 3;
  PdListView v(list.data(), list.size());
  EXPECT_EQ(1000u, v.statedCount());
  // (80 - 8) / 24 = 3 entries are held, against 1000 stated.
  EXPECT_EQ(3u, v.count());
  EXPECT_EQ(3, v.findDevice(3)->device_id);
  EXPECT_EQ(nullptr, v.entry(3));
}

TEST(ListViews, LdAndEnclosureListsKeepToTheirTables) {
  VX_LD_LIST ld = {};
  ld.count = 9999;
  ld.ld[255].ld_ref.target_id = 77;
  LdListView lv(&ld, sizeof ld);
  EXPECT_EQ(256u, lv.count());
  EXPECT_EQ(77, lv.findTarget(77)->ld_ref.target_id);
  // A head of 8 bytes and two entries of 16, so two of the 9999 count.
  LdListView shortLd(&ld, 8 + 16 * 2);
  EXPECT_EQ(2u, shortLd.count());

  VX_ENCL_LIST el = {};
  el.count = 40;
  el.encl[31].device_id = 252;
  EnclListView ev(&el, sizeof el);
  EXPECT_EQ(32u, ev.count());
  EXPECT_EQ(252, ev.findDevice(252)->device_id);
}

TEST(ListViews, ExtendedEnclosureWalkStopsAtABadRecord) {
  std::vector<uint8_t> b(200, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
  put32(4, 5); // five stated
  // The record states its own length: two slot ids of 2 bytes from offset 30 end at 34, so the
  // next record starts at 8 + 34 = 42.
  put32(8, 34); // record 0: two slots
  put16(8 + 6, 252);
  put16(8 + 8, 2);
  put16(8 + 30, 10);
  put16(8 + 32, 11);
  put32(42, 32); // record 1: no slots
  put16(42 + 6, 253);
  put32(74, 3); // record 2: too small to hold its fields
  EnclExtListView v(b.data(), b.size());
  EXPECT_EQ(5u, v.statedCount());
  ASSERT_EQ(2u, v.count());
  EXPECT_EQ(252, v.entry(0)->device_id);
  EXPECT_EQ(11, v.slotDevice(0, 1));
  // Only two slots exist; the bytes behind them belong to record 1, so slot 2 answers 0xFFFF.
  EXPECT_EQ(0xFFFF, v.slotDevice(0, 2));
  EXPECT_EQ(253, v.entry(1)->device_id);
  EXPECT_EQ(nullptr, v.entry(2));
  // A record running past the held bytes ends the walk too.
  EnclExtListView cut(b.data(), 60);
  EXPECT_EQ(1u, cut.count());

  EXPECT_EQ(40u, EnclExtListView::readSize(0));
  EXPECT_EQ(108u, EnclExtListView::readSize(100));
  EXPECT_EQ(0xFFFFu, EnclExtListView::readSize(0xFFFFFFFF));
}

TEST(ListViews, TargetIdListWithoutIdsIsCompleteInSixteenBytes) {
  uint8_t b[16] = {16, 0, 0, 0, 0, 0, 0, 0};
  TargetIdListView none(b, sizeof b);
  EXPECT_EQ(0u, none.count());
  EXPECT_EQ(16u, TargetIdListView::readSize(0));
  // The count sits at offset 4 and the ids start at offset 11: here 4, 9 and 2.
  b[4] = 3;
  b[11] = 4;
  b[12] = 9;
  b[13] = 2;
  TargetIdListView three(b, sizeof b);
  EXPECT_EQ(3u, three.count());
  EXPECT_TRUE(three.contains(9));
  EXPECT_FALSE(three.contains(5));
  EXPECT_EQ(48u, TargetIdListView::readSize(3));
  // Sixteen bytes an id, never below 16 and capped at 256 ids.
  EXPECT_EQ(16u * 256, TargetIdListView::readSize(100000));
  b[4] = 200; // more than the 16 bytes hold
  TargetIdListView cut(b, sizeof b);
  // From offset 11 on, only 16 - 11 = 5 ids fit.
  EXPECT_EQ(5u, cut.count());
}

} // namespace

}  // namespace cfg_view_test
