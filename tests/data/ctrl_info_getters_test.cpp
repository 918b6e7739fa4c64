// Getters over the controller information: fields, texts and versions, RAID geometry by level,
// supported levels and the policy lists.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"

namespace ctrl_info_getters_test {

namespace {

// The tests set members of the emulated controller's state, call one getter and compare its answer
// with a value worked out by hand. Simple fields go through a table that also checks each answer
// against the raw bytes of the held record; geometry, levels, policies and texts have tests of
// their own. Getters that return a list hand it over to the caller: codes() copies the elements
// out and deletes the list, so the pointer is dead afterwards until another getter fills it.
// Several tests also count exchanges or reopen the adapter, because the controller information is
// held after its first read.
std::vector<int> codes(ArrayList<unsigned char> *list) {
  std::vector<int> out;
  for (uint16_t i = 0; i < list->getCount(); ++i) out.push_back(list->get(i));
  delete list;
  return out;
}

class CtrlInfoGetters : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }

  void set(const nlohmann::json &members) { setController(members); }
};

} // namespace

namespace {

// A getter of one VX_CTRL_INFO field: the field's offset and width, the bits it answers
// (shift, mask) and the value the fixture holds there.
struct FieldRow {
  const char *getter;
  // Points at an instantiation of readAs, so that getters with different output types fit in one
  // table.
  uint32_t (*read)(AdapterDataVki &, uint64_t *);
  size_t offset, width;
  unsigned shift;
  uint64_t mask, value;
};

// Calls the getter with a variable of its own type and widens the result to 64 bits. The member
// pointer is a template argument, so each getter yields an ordinary function with the signature
// FieldRow needs.
template <class T, uint32_t (AdapterDataVki::*Get)(T *)>
uint32_t readAs(AdapterDataVki &data, uint64_t *out) {
  T value = 0;
  const uint32_t status = (data.*Get)(&value);
  *out = value;
  return status;
}

}  // namespace

// Builds a row from the names alone, so that offset and width come from the same field. The type
// must be exactly the getter's output type, or the member pointer does not match readAs. It may be
// narrower than the field, since only the selected bits are answered.
#define INFO_FIELD(getter, type, field, shift, mask, value)                                   \
  FieldRow {                                                                                  \
    #getter, &readAs<type, &AdapterDataVki::getter>, offsetof(VX_CTRL_INFO, field),          \
        sizeof(VX_CTRL_INFO::field), shift, mask, value                                      \
  }

TEST_F(CtrlInfoGetters, Fields) {
  // With shift 0 this mask means that the getter answers the whole field. Other rows pick bits:
  // shift 10 and mask 1 take bit 10 alone, and shift 0 and mask 3 take the two lowest bits.
  constexpr uint64_t kAll = ~uint64_t{0};
  const FieldRow rows[] = {
      INFO_FIELD(getEccBucketCount, uint16_t, ecc_bucket_count, 0, kAll, 3),
      INFO_FIELD(getddfSize, uint16_t, ddf_size, 0, kAll, 8192),
      INFO_FIELD(getRevertibleHotSparesState, uint16_t, adapter_operations, 10, 1, 1),
      INFO_FIELD(getMinStrpSz, uint8_t, stripe_size_min, 0, kAll, 3),
      INFO_FIELD(getMaxStrpSz, uint8_t, stripe_size_max, 0, kAll, 7),
      INFO_FIELD(getMaxLdPerArray, uint8_t, max_lds_per_array, 0, kAll, 16),
      INFO_FIELD(getPerfMode, uint8_t, perf_mode, 0, 3, 1),
      INFO_FIELD(getMaxConfigurableSSCSize, uint16_t, max_configurable_ssc_size, 0, kAll, 512),
      INFO_FIELD(getMaxConfigurablePDs, uint16_t, max_configurable_pds, 0, kAll, 240),
      INFO_FIELD(getmemUnCorrectableErrorCount, uint16_t, mem_uncorrectable_error_count, 0, kAll, 1),
      INFO_FIELD(getPortCount, uint8_t, back_end_port_count, 0, kAll, 16),
      INFO_FIELD(getCtrlMemorySize, uint16_t, memory_size, 0, kAll, 8192),
      INFO_FIELD(isSanitizeSupported, uint32_t, pd_operations, 19, 1, 1),
      INFO_FIELD(getSnapshotState, uint32_t, adapter_operations, 30, 1, 0),
  };
  for (const FieldRow &row : rows) {
    SCOPED_TRACE(row.getter);
    uint64_t value = 0xEEEE;
    EXPECT_EQ(0u, row.read(data(), &value));
    EXPECT_EQ(row.value, value);
    // The getter answers the bits of its own field, not a neighbour's.
    ASSERT_NE(nullptr, data().ctrlInfo());
    // Zeroed first because only the field's width is copied in. The bytes land at the low end of
    // the number, which holds on a little-endian host.
    uint64_t field = 0;
    std::memcpy(&field, reinterpret_cast<const uint8_t *>(data().ctrlInfo()) + row.offset, row.width);
    EXPECT_EQ((field >> row.shift) & row.mask, value);
  }
  // The size in use is that of the SSD-cache drives present (none), not a stated one.
  uint16_t v16 = 0;
  EXPECT_EQ(0u, data().getCurrentSSCSize(&v16));
  EXPECT_EQ(0, v16);
  uint8_t first = 0, second = 0;
  // One index gives two values at once, here 5 and 6. Index 8 is refused with the all-ones status.
  EXPECT_EQ(0u, data().getPerfTunerValue(2, &first, &second));
  EXPECT_EQ(5, first);
  EXPECT_EQ(6, second);
  EXPECT_EQ(0xFFFFFFFFu, data().getPerfTunerValue(8, &first, &second));
  // A single exchange for the whole test shows that the getters share the held controller
  // information instead of each sending a command.
  EXPECT_EQ(1u, exchanges());
}

TEST_F(CtrlInfoGetters, FieldsWithAStandInForZero) {
  // Zero in max_lds_per_array or max_configurable_pds is answered as 16. Zero partitions fall back
  // on max_lds_per_array as the record states it, not on its default: with 8 per array the answer
  // is 8, but with both zero it is 0 and not 16.
  const struct {
    unsigned perArray, partitions, pds;
    uint8_t maxLdPerArray, ddfPartitions;
    uint16_t maxPds;
  } cases[] = {{0, 0, 0, 16, 0, 16}, {0, 5, 24, 16, 5, 24}, {8, 0, 1, 8, 8, 1}};
  for (const auto &c : cases) {
    set({{"max_lds_per_array", c.perArray}, {"partitions_in_ddf", c.partitions},
         {"max_configurable_pds", c.pds}});
    uint8_t perArray = 0, partitions = 0;
    uint16_t pds = 0;
    EXPECT_EQ(0u, data().getMaxLdPerArray(&perArray));
    EXPECT_EQ(0u, data().getPartitionsInDDF(&partitions));
    EXPECT_EQ(0u, data().getMaxConfigurablePDs(&pds));
    EXPECT_EQ(c.maxLdPerArray, perArray);
    EXPECT_EQ(c.ddfPartitions, partitions);
    EXPECT_EQ(c.maxPds, pds);
  }
}

TEST_F(CtrlInfoGetters, BitFields) {
  set({{"adapter_operations6", 0x4}, {"status_flags", 0x1800}, {"adapter_operations4", 0x3},
       {"cluster_status", 0x3}, {"adapter_operations5", 0x200}});
  // 9 is not expected from any getter below, so the first one to use each variable has to write
  // it.
  uint8_t v8 = 9;
  uint32_t v32 = 9;
  EXPECT_EQ(0u, data().getProfileMgmtSupport(&v8));
  EXPECT_EQ(2, v8);
  EXPECT_EQ(0u, data().getMaintenanceMode(&v8));
  EXPECT_EQ(3, v8);
  EXPECT_EQ(0u, data().getsupportPersonalityChange(&v8));
  EXPECT_EQ(3, v8);
  EXPECT_EQ(0u, data().getPeerIsPresent(&v32));
  EXPECT_EQ(1u, v32);
  EXPECT_EQ(0u, data().getPeerIsIncompatible(&v32));
  EXPECT_EQ(1u, v32);
  EXPECT_EQ(0u, data().isDualFwImageSupported(&v8));
  EXPECT_EQ(1, v8);
}

TEST_F(CtrlInfoGetters, TextsAndVersions) {
  std::string text;
  EXPECT_EQ(0u, data().getProductName(&text));
  EXPECT_EQ("Vantorix VX-4240-16i", text);
  EXPECT_EQ(0u, data().getPackageVersion(&text));
  EXPECT_EQ("52.24.0-4872", text);
  EXPECT_EQ(0u, data().getFwVersion(&text));
  EXPECT_EQ("5.240.02-3957", text);
  EXPECT_EQ(0u, data().getBIOSVersion(&text));
  EXPECT_EQ("7.24.01.0_0x07180100", text);
  EXPECT_EQ(0u, data().getBootBlkVersion(&text));
  EXPECT_EQ("7.10.00.00-0019", text);
  EXPECT_EQ(0u, data().getDomainId(&text));
  // Sixteen bytes become 32 lowercase hex digits, with the leading zero of small bytes kept, as in
  // 00010203.
  EXPECT_EQ("5a1102ff00010203040506070809abcd", text);
  // No components: every lookup fails and leaves the text; the package is still read.
  set({{"images", nlohmann::json::array()}, {"package_version", std::string(96, 'P')}});
  text = "kept";
  EXPECT_EQ(0xFFFFFFFFu, data().getFwVersion(&text));
  EXPECT_EQ(0xFFFFFFFFu, data().getBIOSVersion(&text));
  EXPECT_EQ("kept", text);
  EXPECT_EQ(0u, data().getPackageVersion(&text));
  // Of the 96 characters given 95 come back, the last place being needed for the terminating zero.
  EXPECT_EQ(std::string(95, 'P'), text);
}

TEST_F(CtrlInfoGetters, AComponentCountBeyondTheRecordIsCut) {
  // A reply whose component count says 1000 and whose bytes are all 'A'.
  machine().addFault({{"port", 1}, {"opcode", "0x01010000"}, {"action", "reply"},
                      {"count", 1}, {"fill", 0x41}});
  std::string text = "kept";
  EXPECT_EQ(0xFFFFFFFFu, data().getFwVersion(&text));
  EXPECT_EQ("kept", text);
  EXPECT_EQ(0u, data().getProductName(&text));
  // No zero byte ends the name in this reply, so the getter has to stop at the field's width. That
  // is 80 bytes, from offset 1344 to the serial number at 1424.
  EXPECT_EQ(std::string(80, 'A'), text);
}

TEST_F(CtrlInfoGetters, GeometryByRaidLevel) {
  struct Case {
    uint8_t level;
    // Chooses raid_levels 0xCF7 instead of 0x0F7 below, a difference of bits 10 and 11.
    bool prl11;
    uint32_t oem;
    int minPd, maxPd, minSpans, maxSpans; // -1: refused
  };
  // Rows for the same level show what else decides. Level 6 needs 3 drives with OEM 3 but 4 with
  // OEM 2, and level 1 goes from 2 drives at most to 32 with the PRL11 bits. Level 32 with those
  // bits drops to 30 for OEM 2 and stays at 32 for OEM 3; 30 drives in each of 8 spans make 240.
  const Case cases[] = {
      {0, false, 2, 1, 32, 1, 1},     {36, false, 2, 1, 32, 2, 8},   {1, false, 2, 2, 2, 1, 8},
      {1, true, 2, 2, 32, 1, 8},      {5, false, 3, 3, 32, 1, 1},    {6, false, 3, 3, 32, 1, 1},
      {6, false, 2, 4, 32, 1, 1},     {17, false, 2, 3, 32, 1, 1},   {32, false, 2, 2, 32, 2, 8},
      {32, true, 3, 2, 32, 2, 8},     {32, true, 2, 2, 30, 2, 8},    {33, false, 2, 3, 32, 2, 8},
      {34, false, 3, 3, 32, 2, 8},    {34, false, 2, 4, 32, 2, 8},   {35, true, 2, 2, 32, 1, 1},
      {2, false, 2, -1, -1, 1, 1},    {37, false, 2, -1, -1, 1, 1},
  };
  for (const Case &c : cases) {
    set({{"raid_levels", c.prl11 ? 0xCF7 : 0x0F7}, {"oem", c.oem}});
    uint8_t minPd = 0, maxPd = 0, minSpans = 0, maxSpans = 0;
    uint32_t minStatus = data().getMinPdPerSpan(&minPd, c.level);
    uint32_t maxStatus = data().getMaxPdPerSpan(&maxPd, c.level);
    // The span counts succeed even for levels whose drive counts are refused: levels 2 and 37
    // answer one span.
    EXPECT_EQ(0u, data().getMinSpanCount(&minSpans, c.level));
    EXPECT_EQ(0u, data().getMaxSpanCount(&maxSpans, c.level));
    std::string what = "level " + std::to_string(c.level) + (c.prl11 ? " PRL11" : "") +
                       " OEM " + std::to_string(c.oem);
    if (c.minPd < 0) {
      EXPECT_EQ(0xFFFFFFFFu, minStatus) << what;
      EXPECT_EQ(0xFFFFFFFFu, maxStatus) << what;
    } else {
      EXPECT_EQ(0u, minStatus) << what;
      EXPECT_EQ(0u, maxStatus) << what;
      EXPECT_EQ(c.minPd, minPd) << what;
      EXPECT_EQ(c.maxPd, maxPd) << what;
    }
    EXPECT_EQ(c.minSpans, minSpans) << what;
    EXPECT_EQ(c.maxSpans, maxSpans) << what;
  }
}

TEST_F(CtrlInfoGetters, RaidOneSpansOnlyWithUnevenSpans) {
  uint8_t spans = 0;
  set({{"adapter_operations3", 0}});
  EXPECT_EQ(0u, data().getMaxSpanCount(&spans, 1));
  EXPECT_EQ(1, spans);
  set({{"adapter_operations3", 1u << 20}});
  EXPECT_EQ(0u, data().getMaxSpanCount(&spans, 1));
  EXPECT_EQ(8, spans);
  // Bit 20 is still set here, so it raises the span limit of level 1 without touching level 5.
  EXPECT_EQ(0u, data().getMaxSpanCount(&spans, 5));
  EXPECT_EQ(1, spans);
}

TEST_F(CtrlInfoGetters, ATotalLimitWithoutSpansHasNoAnswer) {
  set({{"raid_levels", 0xCF7}, {"oem", 2}, {"max_spans", 0}});
  uint8_t count = 9;
  // These are the level, OEM and raid_levels that give 30 in the geometry table. That limit is a
  // total shared out over the spans, so with max_spans at zero there is no share to give: the call
  // fails and count keeps its 9.
  EXPECT_EQ(0xFFFFFFFFu, data().getMaxPdPerSpan(&count, 32));
  EXPECT_EQ(9, count);
}

TEST_F(CtrlInfoGetters, SupportedLevelsAndStripSizes) {
  set({{"raid_levels", 0x27}});
  ArrayList<unsigned char> *list = nullptr;
  ASSERT_EQ(0u, data().getSupportedRaidLevels(&list));
  // 0x27 has bits 0, 1, 2 and 5 set, yet five codes come back, with 36 placed before 32. In the
  // next case 0x2FF sets more bits and 36 is gone, so the list is not one code for each set bit.
  EXPECT_EQ((std::vector<int>{0, 1, 5, 36, 32}), codes(list));
  set({{"raid_levels", 0x2FF}});
  ASSERT_EQ(0u, data().getSupportedRaidLevels(&list));
  EXPECT_EQ((std::vector<int>{0, 1, 5, 6, 32, 33, 34}), codes(list));
  ASSERT_EQ(0u, data().getValidStrpSzLst(&list));
  EXPECT_EQ((std::vector<int>{3, 4, 5, 6, 7}), codes(list));
  set({{"stripe_size_min", 9}, {"stripe_size_max", 8}});
  ASSERT_EQ(0u, data().getValidStrpSzLst(&list));
  // A minimum above the maximum is not an error: the status is 0 and the list is empty, still to
  // be deleted by the caller.
  EXPECT_EQ(std::vector<int>{}, codes(list));
  set({{"stripe_size_min", 254}, {"stripe_size_max", 255}});
  ASSERT_EQ(0u, data().getValidStrpSzLst(&list));
  // 255 is the largest value an unsigned char holds. A loop counting in that type up to and
  // including the maximum would wrap to 0 and not end.
  EXPECT_EQ((std::vector<int>{254, 255}), codes(list));
}

TEST_F(CtrlInfoGetters, FixedPolicyLists) {
  ArrayList<unsigned char> *list = nullptr;
  ASSERT_EQ(0u, data().getValidWrPolicyLst(&list));
  EXPECT_EQ((std::vector<int>{1, 0}), codes(list));
  ASSERT_EQ(0u, data().getValidRdPolicyLst(&list));
  EXPECT_EQ((std::vector<int>{2, 0}), codes(list));
  ASSERT_EQ(0u, data().getValidCachePolicy(&list));
  EXPECT_EQ((std::vector<int>{1, 0}), codes(list));
  // These three lists come without any command being sent, so they do not depend on the
  // controller's state.
  EXPECT_EQ(0u, exchanges());
}

TEST_F(CtrlInfoGetters, WritePoliciesToChangeTo) {
  ArrayList<unsigned char> *list = nullptr;
  ASSERT_EQ(0u, data().getValidWrPolicyLstChng(&list));
  // With the plain fixture three policies are offered. Without a battery, or with ld_operations
  // cleared, only policy 1 is left, and the call still succeeds.
  EXPECT_EQ((std::vector<int>{1, 0, 3}), codes(list));
  open("ctrl_no_battery.json");
  ASSERT_EQ(0u, data().getValidWrPolicyLstChng(&list));
  EXPECT_EQ((std::vector<int>{1}), codes(list));
  // Write policy not changeable.
  open("ctrl_plain.json");
  set({{"ld_operations", 0}});
  ASSERT_EQ(0u, data().getValidWrPolicyLstChng(&list));
  EXPECT_EQ((std::vector<int>{1}), codes(list));
  // A default outside its table fails the list.
  editController([](nlohmann::json &c) { c["mfc_defaults"]["default_write_policy"] = 9; });
  // Drops the held controller data, so that the edited default is what the next call reads.
  reopen();
  // codes() has deleted the previous list, so the pointer is cleared to let the check below tell
  // that the failed call stored nothing.
  list = nullptr;
  EXPECT_EQ(0xFFFFFFFFu, data().getValidWrPolicyLstChng(&list));
  EXPECT_EQ(nullptr, list);
}

TEST_F(CtrlInfoGetters, LevelsForSsdCaching) {
  // The high bits work in two directions. Bit 12 forbids level 0, which is otherwise allowed by
  // bit 0: 0x0001 passes and 0x1001 does not. Bits 13, 14 and 15 permit levels 1, 5 and 35, which
  // their low bits alone do not: 0x0002 fails and 0x2002 passes. Level 6 is refused even with all
  // sixteen bits set.
  const struct {
    uint32_t bits;
    uint8_t level;
    bool allowed;
  } cases[] = {{0x0001, 0, true},  {0x1001, 0, false}, {0x0002, 1, false}, {0x2002, 1, true},
               {0x4004, 5, true},  {0x0004, 5, false}, {0x8008, 35, true}, {0xFFFF, 6, false}};
  for (const auto &c : cases) {
    set({{"raid_levels", c.bits}});
    EXPECT_EQ(c.allowed, data().getSupportedRaidLevelsForBV(c.level)) << std::hex << c.bits;
  }
  failOpcode(VX_DCMD_CTRL_GET_INFO, 0x0C);
  // Without this the getter could answer from the copy already held and the failing command would
  // not be sent. A failed read counts as not allowed.
  reopen();
  EXPECT_FALSE(data().getSupportedRaidLevelsForBV(0));
}

TEST_F(CtrlInfoGetters, BackupPackageVersion) {
  char buffer[40];
  // Filled with a non-zero character so that a version copied without its terminating zero would
  // run on into the x's and fail the comparison.
  std::memset(buffer, 'x', sizeof buffer);
  // No backup list on a controller without dual images.
  EXPECT_EQ(0xFFFFFFFFu, data().getImagePackageVersion(buffer, sizeof buffer));
  open("ctrl_dual_image.json");
  EXPECT_EQ(0u, data().getImagePackageVersion(buffer, sizeof buffer));
  // The later PACKAGE entry wins; its 31 characters fit.
  EXPECT_STREQ("52.22.0-4544-ABCDEFGHIJKLMNOPQR", buffer);
  // A buffer too small for the version still ends in a zero.
  char small[8];
  // Cutting is not reported: seven characters and the zero fill the eight bytes, and the status is
  // still 0.
  EXPECT_EQ(0u, data().getImagePackageVersion(small, sizeof small));
  EXPECT_STREQ("52.22.0", small);
}

}  // namespace ctrl_info_getters_test
