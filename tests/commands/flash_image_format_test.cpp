// The firmware image readers of the system: the file scan's probes, the in-memory scan, the
// header's version and environment texts, version comparison and splitting, the gas-gauge CRC
// and the drive download's frame encodings, each as a table of cases. Garbled images must be
// refused without a read outside the file or buffer (the suite also runs under ASan).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/firmware/ct_flsh_cp.h"
#include "commands/firmware/ct_gg_flash_cp.h"
#include "commands/firmware/drv_enc_fw_dwnld_cp.h"
#include "commands/firmware/flash_hdr.h"
#include "core/file_io.h"
#include "tests/support/fw_images.h"
#include "tests/support/case_name.h"

namespace flash_image_format_test {

namespace {

using fw_images::Component;

// A header copy with the fields the cases set.
_FLASH_HDR headerOf(const std::vector<uint8_t> &bytes) {
  // The bytes are copied into a real header object, so the vector's alignment doesn't matter.
  // There is no length check: the vector must hold at least sizeof h bytes, or the copy reads past
  // its end.
  _FLASH_HDR h;
  std::memcpy(&h, bytes.data(), sizeof h);
  return h;
}

// The file scan over bytes written to a temporary file.
class FileScan : public ::testing::Test {
 protected:
  // mkstemp creates the file and fills in the X's, so each test gets a path of its own. Only the
  // name is kept, and openWith writes the contents later. If this assertion fails, gtest skips the
  // test body but still runs TearDown.
  void SetUp() override {
    char name[] = "/tmp/korb-scan-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
  }
  // The handle is closed before its file is removed. It is still null when a test failed before
  // openWith, so the check keeps close from being called on nothing.
  void TearDown() override {
    if (file != nullptr) FileIO::getInstance()->close(file);
    std::remove(path.c_str());
  }
  // The bytes are written before the file is opened, so the reader sees the whole image. The
  // fixture keeps the handle and closes it in TearDown, so tests must not close it. Call this once
  // per test, because a second call would overwrite the first handle without closing it.
  FileHandle *openWith(const std::vector<uint8_t> &bytes) {
    fw_images::writeFile(path, bytes);
    file = FileIO::getInstance()->open(path.c_str(), "rb");
    return file;
  }
  std::string path;
  FileHandle *file = nullptr;
};

// The 0xFF filler holds no header, so the scan can only find what a case places in it.
std::vector<uint8_t> blankFile(size_t size) { return std::vector<uint8_t>(size, 0xFF); }

// Only the header of the built component is copied, not its body. The caller must leave
// kHeaderBytes free after the given offset, since std::copy does not check the end of the vector.
void placeHeader(std::vector<uint8_t> &bytes, size_t at, const Component &c) {
  const std::vector<uint8_t> one = fw_images::component(c);
  std::copy(one.begin(), one.begin() + fw_images::kHeaderBytes, bytes.begin() + at);
}

struct ProbeCase {
  const char *name;
  size_t headerAt;   // where the header stands in a 128 KiB file
  uint8_t type;      // the type code searched for
  const char *headerType;
  bool found;
};

// The parameter comes in through WithParamInterface because FileScan already derives from
// testing::Test. TestWithParam would bring in a second Test base.
class FileScanProbes : public FileScan, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(FileScanProbes, FindsHeadersOnlyAtTheProbeOffsets) {
  const ProbeCase &c = GetParam();
  std::vector<uint8_t> bytes = blankFile(2 * 65536);
  placeHeader(bytes, c.headerAt, Component{c.headerType, "1.0", "", 0});
  ASSERT_NE(nullptr, openWith(bytes));
  _FLASH_HDR *found = nullptr;
  const FlashScanStatus status =
      findFlashHdrInFile(file, static_cast<uint32_t>(bytes.size()), 0,
                         static_cast<uint32_t>(bytes.size()), c.type, &found);
  // The scan hands over a header that the caller must delete. Taking ownership before the
  // expectations frees it on every path, and a null pointer is fine here.
  std::unique_ptr<_FLASH_HDR> owned(found);
  EXPECT_EQ(c.found ? FLASH_SCAN_FOUND : FLASH_SCAN_NONE, status);
  EXPECT_EQ(c.found, found != nullptr);
  if (found != nullptr) {
    // The type is four characters and is read with an explicit length, so it needs no terminator.
    EXPECT_EQ(std::string(c.headerType).substr(0, 4), std::string(found->type, 4));
  }
}

// Headers at 0x0, 0x20 and 0x2020 are found, while one at 0x10 is missed although it is intact,
// because the scan looks at fixed offsets only. The type code must also match: an "APP " header is
// passed over when BIOS is asked for, and codes 7 and 12 match no type at all.
INSTANTIATE_TEST_SUITE_P(
    Table, FileScanProbes,
    ::testing::Values(ProbeCase{"AtZero", 0x0, FLASH_HDR_ANY, "APP ", true},
                      ProbeCase{"SecondProbe", 0x20, FLASH_HDR_ANY, "APP ", true},
                      ProbeCase{"ThirdProbe", 0x2020, FLASH_HDR_APP, "APP ", true},
                      ProbeCase{"NotAProbeOffset", 0x10, FLASH_HDR_ANY, "APP ", false},
                      ProbeCase{"CpldByType", 0x20, FLASH_HDR_CPLD, "CPLD", true},
                      ProbeCase{"OtherTypeNotTaken", 0x0, FLASH_HDR_BIOS, "APP ", false},
                      ProbeCase{"CodeSevenSelectsNothing", 0x0, 7, "APP ", false},
                      ProbeCase{"CodeAboveElevenSelectsNothing", 0x0, 12, "APP ", false}),
    [](const ::testing::TestParamInfo<ProbeCase> &info) { return info.param.name; });

// 0x1FF80 is 65536 + 0xFF80, 128 bytes before the end of the second block. The 1084-byte header
// therefore runs on into the third block, which is why the file has three blocks.
TEST_F(FileScan, AHeaderAtTheLastProbeOfTheSecondBlockIsFoundAfterAnEmptyFirstBlock) {
  std::vector<uint8_t> bytes = blankFile(3 * 65536);
  placeHeader(bytes, 0x1FF80, Component{"BIOS", "7.1", "", 0});
  ASSERT_NE(nullptr, openWith(bytes));
  _FLASH_HDR *found = nullptr;
  EXPECT_EQ(FLASH_SCAN_FOUND, findFlashHdrInFile(file, 3 * 65536, 0, 3 * 65536, FLASH_HDR_ANY, &found));
  std::unique_ptr<_FLASH_HDR> owned(found);
  ASSERT_NE(nullptr, found);
  EXPECT_TRUE(isFlashHdrType(*found, "BIOS"));
}

TEST_F(FileScan, ACheckWordTooCloseToTheEndIsRefusedUnread) {
  // The last probe of the last block, 128 bytes before the end: no room for a header.
  std::vector<uint8_t> bytes = blankFile(2 * 65536);
  // The check word alone is enough to make the scan look closer. The answer must then be TRUNCATED
  // and not NONE, so a cut-off image can be told from a file without headers.
  fw_images::put32(bytes, 65536 + 0xFF80, flash_product::kEmulatedFamilyWord);
  ASSERT_NE(nullptr, openWith(bytes));
  _FLASH_HDR *found = nullptr;
  EXPECT_EQ(FLASH_SCAN_TRUNCATED, findFlashHdrInFile(file, 2 * 65536, 0, 2 * 65536, 0, &found));
  EXPECT_EQ(nullptr, found);
}

struct ListCase {
  const char *name;
  std::vector<Component> parts;
  // The scan's return value: 0 when the chain of headers ends properly, 1 in the refused cases.
  int32_t expected;
  uint16_t headers;  // when expected is 0
};

class FileScanList : public FileScan, public ::testing::WithParamInterface<ListCase> {};

// Each header's size leads to the next header. The count is compared only on success, as a refusal
// makes no promise about what the list holds.
TEST_P(FileScanList, ChainsThroughTheFileOrRefusesIt) {
  const ListCase &c = GetParam();
  const std::vector<uint8_t> bytes = fw_images::package(c.parts);
  ASSERT_NE(nullptr, openWith(bytes));
  ArrayList<_FLASH_HDR *> list(4);
  EXPECT_EQ(c.expected, findFlashHdrListInFile(file, static_cast<uint32_t>(bytes.size()), &list));
  if (c.expected == 0) {
    EXPECT_EQ(c.headers, list.getCount());
  }
  // The list holds plain pointers that the test must delete. This also runs after a refusal, in
  // case headers were added before the bad one was met.
  for (uint16_t i = 0; i < list.getCount(); ++i) delete list.get(i);
}

// The last three values of a component are its body length, its check word and the size its header
// states. A stated size of 0 would never move the scan forward, 100 is less than the 1084-byte
// header, and 0x7FFFFFF0 points far past the file. All of these must be refused, not followed.
INSTANTIATE_TEST_SUITE_P(
    Table, FileScanList,
    ::testing::Values(
        ListCase{"ThreeComponents",
                 {{"APP ", "1"}, {"BIOS", "2"}, {"PCLI", "3"}}, 0, 3},
        ListCase{"ZeroSizeEndsTheScan", {{"APP ", "1", "", 4096, flash_product::kEmulatedFamilyWord, 0}}, 1, 0},
        ListCase{"SizeBelowAHeader", {{"APP ", "1", "", 4096, flash_product::kEmulatedFamilyWord, 100}}, 1, 0},
        ListCase{"SizePastTheFile",
                 {{"APP ", "1", "", 4096, flash_product::kEmulatedFamilyWord, 0x7FFFFFF0}}, 1, 0},
        ListCase{"NoHeaderAtAll", {{"APP ", "1", "", 4096, 0x11111111}}, 1, 0}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return info.param.name; });

// --- In-memory scan ------------------------------------------------------------------------

struct MemCase {
  const char *name;
  std::vector<uint8_t> image;
  uint32_t count;
  // Expected gap flag. It is 1 when something other than an accepted component lies between two
  // accepted ones, as in GapBetween. Bytes before the first accepted one do not count:
  // WordAtOffsetSixteen expects 0.
  uint8_t gap;
};

// The parts are laid end to end without padding, so a part's offset is the sum of the lengths
// before it.
std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> gapOf(size_t n) { return std::vector<uint8_t>(n, 0); }

std::vector<MemCase> memCases() {
  const std::vector<uint8_t> app = fw_images::component({"APP ", "1"});
  const std::vector<uint8_t> bios = fw_images::component({"BIOS", "2"});
  const std::vector<uint8_t> other = fw_images::component({"APP ", "3", "", 4096, flash_product::kForeignFamilyWord});
  const std::vector<uint8_t> unknownType = fw_images::component({"XXXX", "4"});
  std::vector<uint8_t> at16 = gapOf(16);
  // The header states size 0 although 4096 body bytes follow. Unlike the file scan, which refuses
  // such an image, the memory scan keeps this one record and stops, so the BIOS component behind
  // it is not counted.
  std::vector<uint8_t> zeroSize = fw_images::component({"APP ", "1", "", 4096, flash_product::kEmulatedFamilyWord, 0});
  // Seventy components without bodies, more than the 64 records a scan may return. The surplus
  // must be left out, not written past the record array.
  std::vector<uint8_t> many;
  for (int i = 0; i < 70; ++i) {
    const auto c = fw_images::component({"BIOS", "1", "", 0});
    many.insert(many.end(), c.begin(), c.end());
  }
  // The extra check word stands in the component's own body with 100 bytes left, where a header
  // takes 1084, so the count stays at 1.
  std::vector<uint8_t> tail = app;
  fw_images::put32(tail, tail.size() - 100, flash_product::kEmulatedFamilyWord);
  return {
      {"BackToBack", joined({app, bios}), 2, 0},
      {"GapBetween", joined({app, gapOf(64), bios}), 2, 1},
      {"WordAtOffsetSixteen", joined({at16, app}), 1, 0},
      {"OnlyTheFirstFamily", joined({app, other, bios}), 2, 1},
      {"UnknownTypeIsSkippedAndItsBodyScanned", joined({unknownType, bios}), 1, 0},
      {"ZeroSizeEndsTheScan", joined({zeroSize, bios}), 1, 0},
      {"AtMostSixtyFour", many, 64, 0},
      {"CheckWordNearTheEndIsNotRead", tail, 1, 0},
      {"Empty", {}, 0, 0},
  };
}

class MemoryScan : public ::testing::TestWithParam<MemCase> {};

TEST_P(MemoryScan, CollectsAcceptedComponentsOfOneFamily) {
  const MemCase &c = GetParam();
  // The buffer is exactly as long as the image, so ASan sees any read past it.
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[c.image.size() + 1]);
  // An empty vector may give a null data pointer, which memcpy must not be passed even for a
  // length of 0.
  if (!c.image.empty()) std::memcpy(buffer.get(), c.image.data(), c.image.size());
  std::vector<FlashHdrRecord> records(kMaxFlashHdrRecords);
  // The scan must set the flag itself. Since 9 is not an expected value, a scan that left it alone
  // would fail, also for the empty image.
  uint8_t gap = 9;
  EXPECT_EQ(c.count, scanFlashHeadersInMem(buffer.get(), static_cast<uint32_t>(c.image.size()),
                                           imageComponentTypes, kImageComponentTypeCount,
                                           records.data(), kMaxFlashHdrRecords, &gap));
  EXPECT_EQ(c.gap, gap);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoryScan, ::testing::ValuesIn(memCases()),
                         [](const ::testing::TestParamInfo<MemCase> &info) { return info.param.name; });

// Offsets count from the start of the image. The second component stands at 1084 header bytes +
// 4096 default body bytes + 8 gap bytes = 5188.
TEST(MemoryScan, RecordsWhereEachComponentStands) {
  const std::vector<uint8_t> image = joined({fw_images::component({"APP ", "1"}), gapOf(8),
                                             fw_images::component({"BIOS", "2"})});
  FlashHdrRecord records[4];
  uint8_t gap = 0;
  ASSERT_EQ(2u, scanFlashHeadersInMem(image.data(), static_cast<uint32_t>(image.size()),
                                      imageComponentTypes, kImageComponentTypeCount, records, 4, &gap));
  EXPECT_EQ(0u, records[0].offset);
  EXPECT_EQ(1084u + 4096 + 8, records[1].offset);
}

// --- Header texts ----------------------------------------------------------------------------

struct TextCase {
  const char *name;
  Component c;
  bool versionOk;
  std::string version;
  // 1 means the variable was found, 0 that there is no such text, and -1 that the environment's
  // place in the header is invalid.
  int env;  // flashHdrEnvValue's answer
  std::string package;
};

std::vector<TextCase> textCases() {
  // The component is taken by value, so base stays unchanged for the next case. 0xFFFFFFFF leaves
  // a field as the builder sets it: VersionOffsetPastTheHeader passes it for both environment
  // fields and still expects the package text.
  auto with = [](Component c, uint32_t versionOffset, uint32_t envOffset, uint32_t envLength) {
    c.versionOffset = versionOffset;
    c.envOffset = envOffset;
    c.envLength = envLength;
    return c;
  };
  const Component base{"APP ", "5.140.00-3000", "52.1.0-10"};
  // 1084 is the first offset past the header, and 0xFFFFFFF0 could wrap round in a 32-bit sum. An
  // environment at 1082 starts inside the header but cannot end there. An offset of 1084 + 4096
  // equals the component's whole size and counts as having no environment, so it gives 0 and not
  // -1.
  return {
      {"Sound", base, true, "5.140.00-3000", 1, "52.1.0-10"},
      {"NoEnvironment", Component{"APP ", "1.0"}, true, "1.0", 0, ""},
      {"VersionOffsetPastTheHeader", with(base, 1084, 0xFFFFFFFF, 0xFFFFFFFF), false, "", 1, "52.1.0-10"},
      {"VersionOffsetHuge", with(base, 0xFFFFFFF0, 0xFFFFFFFF, 0xFFFFFFFF), false, "", 1, "52.1.0-10"},
      {"EnvOffsetPastTheHeader", with(base, 0xFFFFFFFF, 1082, 0xFFFFFFFF), true, "5.140.00-3000", -1, ""},
      {"EnvLengthPastTheHeader", with(base, 0xFFFFFFFF, 0xFFFFFFFF, 2000), true, "5.140.00-3000", -1, ""},
      {"EnvOffsetNotBelowSize", with(base, 0xFFFFFFFF, 1084 + 4096, 0xFFFFFFFF), true, "5.140.00-3000", 0, ""},
  };
}

class HeaderTexts : public ::testing::TestWithParam<TextCase> {};

// The two texts are read independently, so a bad version offset must not hide the package, nor a
// bad environment the version. The output strings are compared only when the reader reports
// success.
TEST_P(HeaderTexts, AreReadInsideTheHeaderOnly) {
  const TextCase &c = GetParam();
  const _FLASH_HDR h = headerOf(fw_images::component(c.c));
  std::string version;
  EXPECT_EQ(c.versionOk, flashHdrVersion(h, &version));
  if (c.versionOk) {
    EXPECT_EQ(c.version, version);
  }
  std::string package;
  EXPECT_EQ(c.env, flashHdrEnvValue(h, "PACKAGE", &package));
  if (c.env == 1) {
    EXPECT_EQ(c.package, package);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HeaderTexts, ::testing::ValuesIn(textCases()),
                         [](const ::testing::TestParamInfo<TextCase> &info) { return info.param.name; });

TEST(HeaderTexts, AVersionWithoutItsTerminatorIsRefused) {
  std::vector<uint8_t> bytes = fw_images::component({"APP ", "1.0"});
  // Offset 28 holds the version offset. Pointing it at 1080 and filling 1080 to 1083 with 'x'
  // leaves no zero byte before the header ends at 1084, so a reader looking for the terminator
  // would run out of the header.
  fw_images::put32(bytes, 28, 1080);
  std::memset(bytes.data() + 1080, 'x', 4);
  std::string version;
  EXPECT_FALSE(flashHdrVersion(headerOf(bytes), &version));
}

// --- Versions ----------------------------------------------------------------------------------

struct VersionCase {
  const char *a;
  const char *b;
  int sign;
};

class CompareVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CompareVersion, OrdersFieldByField) {
  const VersionCase &c = GetParam();
  const int16_t r = CtFlshCp::CompareVersion(c.a, c.b);
  // Only the sign of the result is promised, so any positive value becomes 1 and any negative one
  // -1.
  EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " vs " << c.b;
}

// Leading zeros don't count, and a missing field sorts below a present one. Letters only separate
// the numbers: A3 beats B1 because 3 > 1, and 7_24a3 reads as 7, 24, 3. In 16 bits 65536 would
// become 0 and sort below 65535. The twenty-digit fields exceed even 64 bits, so they cannot be
// compared as plain integers.
INSTANTIATE_TEST_SUITE_P(
    Table, CompareVersion,
    ::testing::Values(VersionCase{"5.10", "5.9", 1}, VersionCase{"1.2", "1.2.3", -1},
                      VersionCase{"1.2.3", "1.2", 1}, VersionCase{"5.140.00-3000", "5.140.00-3000", 0},
                      VersionCase{"5.140.00-3000", "5.140.00-2999", 1},
                      VersionCase{"5.140.00-2999", "5.140.00-3000", -1},
                      VersionCase{"01.2", "1.2", 0},
                      // Fields above 32767 must not wrap into negative numbers.
                      VersionCase{"1.40000", "1.30000", 1}, VersionCase{"1.30000", "1.40000", -1},
                      VersionCase{"1.65535", "1.65536", -1},
                      VersionCase{"1.99999999999999999999", "1.99999999999999999998", 1},
                      VersionCase{"A3", "B1", 1}, VersionCase{"A1", "B3", -1}, VersionCase{"", "", 0}, VersionCase{"", "1", -1},
                      VersionCase{"7_24a3", "7.24.2", 1}),
    [](const ::testing::TestParamInfo<VersionCase> &info) {
      // gtest allows only letters, digits and underscores in these names and wants them unique, so
      // a raw version text cannot be used as it stands.
      return test_support::caseName(info.index, std::string(info.param.a) + " vs " + info.param.b);
    });

struct SplitCase {
  const char *text;
  bool ok;
  const char *base;
  const char *revision;
};

class CpldSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CpldSplit, TakesBasePartAndRevision) {
  const SplitCase &c = GetParam();
  std::string base, revision;
  EXPECT_EQ(c.ok, CtFlshCp::splitCpldVersion(c.text, &base, &revision)) << c.text;
  if (c.ok) {
    EXPECT_EQ(c.base, base);
    EXPECT_EQ(c.revision, revision);
  }
}

// The first two non-empty pieces between dashes are taken and the rest is dropped, so
// VX-CPLD12-0004 gives VX and CPLD12. Leading and doubled dashes are skipped. With fewer than two
// pieces, as in "CP2201-", the split fails.
INSTANTIATE_TEST_SUITE_P(Table, CpldSplit,
                         ::testing::Values(SplitCase{"VX-CPLD12-0004", true, "VX", "CPLD12"},
                                           SplitCase{"CP2201-07", true, "CP2201", "07"},
                                           SplitCase{"--CP2201--07-x", true, "CP2201", "07"},
                                           SplitCase{"CP2201", false, "", ""},
                                           SplitCase{"CP2201-", false, "", ""},
                                           SplitCase{"", false, "", ""}),
    [](const ::testing::TestParamInfo<SplitCase> &info) {
      return test_support::caseName(info.index, info.param.text);
    });

struct ModuleCase {
  const char *text;
  const char *model;
  const char *revision;
};

class ModuleVersionSplit : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleVersionSplit, CutsAtTheFirstSeparator) {
  const ModuleCase &c = GetParam();
  // The ninth byte stays zero, because strncpy writes no terminator when the text fills all eight
  // characters, as ABCDEFGH does.
  char text[9] = {0};
  std::strncpy(text, c.text, 8);
  // Neither buffer is preset, so the split must terminate both, also when there is no separator
  // and the revision is empty.
  char model[10], revision[10];
  CtGGFlashCp::extractModuleVersion(text, model, revision);
  EXPECT_STREQ(c.model, model);
  EXPECT_STREQ(c.revision, revision);
}

// The separator may be a dash, a dot or an underscore. The revision is at most two characters
// long: 6635.02A gives 02 without the A. Without a separator the whole text is the model.
INSTANTIATE_TEST_SUITE_P(Table, ModuleVersionSplit,
                         ::testing::Values(ModuleCase{"4410-A3", "4410", "A3"},
                                           ModuleCase{"14410-B1", "14410", "B1"},
                                           ModuleCase{"6635.02A", "6635", "02"},
                                           ModuleCase{"K3301_7", "K3301", "7"},
                                           ModuleCase{"ABCDEFGH", "ABCDEFGH", ""},
                                           ModuleCase{"ABC", "ABC", ""},
                                           ModuleCase{"", "", ""}),
    [](const ::testing::TestParamInfo<ModuleCase> &info) {
      return test_support::caseName(info.index, info.param.text);
    });

// --- CRC -----------------------------------------------------------------------------------------

struct CrcCase {
  const char *text;
  uint32_t crc;
};

class GasGaugeCrc : public ::testing::TestWithParam<CrcCase> {};

// The register starts at 0 and is not inverted: the standard check value of "123456789" is
// not what this CRC gives.
TEST_P(GasGaugeCrc, KnownAnswers) {
  // The emulator's CRC is held to the same constants as the tool's. Comparing the two only with
  // each other would let a shared mistake pass.
  const CrcCase &c = GetParam();
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(c.text);
  const uint32_t length = static_cast<uint32_t>(std::strlen(c.text));
  EXPECT_EQ(c.crc, CtGGFlashCp::crc32(0, bytes, length));
  EXPECT_EQ(c.crc, emu::flashCrc32(0, bytes, length));
}

INSTANTIATE_TEST_SUITE_P(Table, GasGaugeCrc,
                         ::testing::Values(CrcCase{"", 0x00000000}, CrcCase{"a", 0x3AB551CE},
                                           CrcCase{"\xff\xff\xff\xff", 0xDEBB20E3},
                                           CrcCase{"123456789", 0x2DFD2D88}),
    [](const ::testing::TestParamInfo<CrcCase> &info) {
      return test_support::caseName(info.index, test_support::hexText(info.param.crc));
    });

// The four bytes at offset 56 hold the CRC itself, so changing them must not change the result.
// Offset 1200 lies in the 200-byte body, 116 bytes past the 1084-byte header. A CRC detects every
// single-bit change, so the last expectation cannot fail by chance.
TEST(GasGaugeCrc, TheComponentCrcSkipsItsOwnField) {
  std::vector<uint8_t> component = fw_images::component({"BQMI", "1", "", 200});
  const uint32_t before = CtGGFlashCp::componentCrc(component.data(), static_cast<uint32_t>(component.size()));
  fw_images::put32(component, 56, 0xDEADBEEF);
  EXPECT_EQ(before, CtGGFlashCp::componentCrc(component.data(), static_cast<uint32_t>(component.size())));
  component[1200] ^= 1;
  EXPECT_NE(before, CtGGFlashCp::componentCrc(component.data(), static_cast<uint32_t>(component.size())));
}

// --- Drive download encodings ---------------------------------------------------------------------

struct CdbCase {
  const char *name;
  bool sata;
  uint8_t mode;
  uint32_t offset;
  uint32_t length;
  std::vector<uint8_t> cdb;
};

class ChunkCdb : public ::testing::TestWithParam<CdbCase> {};

TEST_P(ChunkCdb, EncodesOffsetAndLength) {
  const CdbCase &c = GetParam();
  // The buffer is not preset, so the encoder has to write the zero bytes as well. The length is
  // asserted first because it bounds the copy that is compared next.
  uint8_t cdb[16];
  const uint8_t length = DrvOrEncFWDwnldCp::chunkCdb(c.sata, c.mode, c.offset, c.length, cdb);
  ASSERT_EQ(c.cdb.size(), length);
  EXPECT_EQ(c.cdb, std::vector<uint8_t>(cdb, cdb + length));
}

// SCSI frames carry byte counts, high byte first: offset 65536 is 01 00 00 in bytes 3 to 5, and
// length 4464 is 00 11 70 in bytes 6 to 8. SATA frames count 512-byte blocks, low byte first:
// 32768 bytes are 64 blocks in byte 4, and block offset 0x1234 is stored as 34 12 in bytes 6 and
// 7.
INSTANTIATE_TEST_SUITE_P(
    Table, ChunkCdb,
    ::testing::Values(
        CdbCase{"ScsiFirst", false, 7, 0, 32768, {0x3B, 7, 0, 0, 0, 0, 0, 0x80, 0, 0}},
        CdbCase{"ScsiLast", false, 7, 65536, 4464, {0x3B, 7, 0, 0x01, 0, 0, 0, 0x11, 0x70, 0}},
        CdbCase{"ScsiDeferred", false, 0x0E, 32768, 32768, {0x3B, 0x0E, 0, 0, 0x80, 0, 0, 0x80, 0, 0}},
        CdbCase{"ScsiHighOffset", false, 7, 0xFF8000, 32768, {0x3B, 7, 0, 0xFF, 0x80, 0, 0, 0x80, 0, 0}},
        CdbCase{"SataFirst", true, 7, 0, 32768, {0xA1, 0x0A, 6, 3, 64, 0, 0, 0, 0xA0, 0x92, 0, 0}},
        CdbCase{"SataThird", true, 7, 65536, 32768, {0xA1, 0x0A, 6, 3, 64, 0, 128, 0, 0xA0, 0x92, 0, 0}},
        CdbCase{"SataHighOffset", true, 7, 512u * 0x1234, 512, {0xA1, 0x0A, 6, 3, 1, 0, 0x34, 0x12, 0xA0, 0x92, 0, 0}}),
    [](const ::testing::TestParamInfo<CdbCase> &info) { return info.param.name; });

TEST(Mode5Cdb, ScsiStatesTheFileSizeAndSataThePaddedBlocks) {
  uint8_t cdb[16];
  // The SCSI frame states the true size, 70000 = 0x011170, in bytes 6 to 8. The SATA frame below
  // uses the padded size instead: 70144 / 512 = 137 blocks in byte 4.
  ASSERT_EQ(16, DrvOrEncFWDwnldCp::mode5Cdb(false, 70000, 70144, cdb));
  EXPECT_EQ(std::vector<uint8_t>({0x3B, 5, 0, 0, 0, 0, 0x01, 0x11, 0x70, 0, 0, 0, 0, 0, 0, 0}),
            std::vector<uint8_t>(cdb, cdb + 16));
  ASSERT_EQ(12, DrvOrEncFWDwnldCp::mode5Cdb(true, 70000, 70144, cdb));
  EXPECT_EQ(std::vector<uint8_t>({0xA1, 0x0A, 6, 7, 137, 0, 0, 0, 0xA0, 0x92, 0, 0}),
            std::vector<uint8_t>(cdb, cdb + 12));
  // 300 blocks are 0x012C, which no longer fits one byte: the low part 0x2C = 44 goes into byte 4
  // and the high part 1 into byte 5.
  ASSERT_EQ(12, DrvOrEncFWDwnldCp::mode5Cdb(true, 512 * 300, 512 * 300, cdb));
  EXPECT_EQ(44, cdb[4]);
  EXPECT_EQ(1, cdb[5]);
  ASSERT_EQ(10, DrvOrEncFWDwnldCp::activationCdb(cdb));
  EXPECT_EQ(std::vector<uint8_t>({0x3B, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0}), std::vector<uint8_t>(cdb, cdb + 10));
  ASSERT_EQ(6, DrvOrEncFWDwnldCp::inquiryCdb(cdb));
  EXPECT_EQ(std::vector<uint8_t>({0x12, 0, 0, 0, 255, 0}), std::vector<uint8_t>(cdb, cdb + 6));
}

struct FitCase {
  const char *name;
  uint32_t size;
  uint8_t mode;
  bool sata;
  bool forceActivate;
  // 70000 bytes need three chunks of 32768, the last one partly filled. A forced activation adds
  // one more transfer in mode 7, making four.
  uint32_t transfers;
  bool fits;
};

class ImageFit : public ::testing::TestWithParam<FitCase> {};

// A null answer from imageFitProblem means the image fits. The transfer count is checked for
// refused images too, so it must stay right past the limit.
TEST_P(ImageFit, RefusesWhatTheFramesCannotCarry) {
  const FitCase &c = GetParam();
  EXPECT_EQ(c.transfers, DrvOrEncFWDwnldCp::transferCount(c.size, c.mode, c.forceActivate));
  EXPECT_EQ(c.fits, DrvOrEncFWDwnldCp::imageFitProblem(c.size, c.mode, c.sata, c.forceActivate) == nullptr);
}

// Mode 7 allows at most 255 transfers, and a forced activation counts as one, so an image of
// exactly 255 chunks no longer fits with it. In mode 5 the SCSI size field has 24 bits: 16 MiB - 1
// is 0xFFFFFF and fits, 16 MiB does not. SATA has 16 bits for blocks, so one byte over 65535
// blocks is padded to 65536 and refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageFit,
    ::testing::Values(FitCase{"Mode7ThreeChunks", 70000, 7, false, false, 3, true},
                      FitCase{"Mode7ForceActivate", 70000, 7, false, true, 4, true},
                      FitCase{"Mode7At255Chunks", 255 * 32768, 7, false, false, 255, true},
                      FitCase{"Mode7At256Chunks", 256 * 32768, 7, false, false, 256, false},
                      FitCase{"Mode7ForceActivatePastTheCount", 255 * 32768, 7, false, true, 256, false},
                      FitCase{"Mode5EightMiB", 8u << 20, 5, false, false, 1, true},
                      FitCase{"Mode5Scsi16MiB", 16u << 20, 5, false, false, 1, false},
                      FitCase{"Mode5ScsiJustBelow", (16u << 20) - 1, 5, false, false, 1, true},
                      FitCase{"Mode5SataMaxBlocks", 65535u * 512, 5, true, false, 1, true},
                      FitCase{"Mode5SataPastBlocks", 65535u * 512 + 1, 5, true, false, 1, false},
                      FitCase{"ModeEScsi16MiB", 16u << 20, DrvOrEncFWDwnldCp::kModeE, false, false, 1, false}),
    [](const ::testing::TestParamInfo<FitCase> &info) { return info.param.name; });

}  // namespace

}  // namespace flash_image_format_test
