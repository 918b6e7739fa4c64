// The IT adapters' report and settings commands, their pure parts: the VPD source compiler,
// the SAS address text and the per-PHY addresses of manufacturing page 5, the compare
// command's hexadecimal texts, and the show-all report's chip names and strip sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/it/it_st_ct_pr_cp.h"
#include "commands/it/it_st_vpd_cp.h"
#include "commands/it/it_sw_ct_al_cp.h"
#include "commands/it/it_test_cp.h"
#include "data/controller/ctrl_report_rows.h"

namespace it_report_settings_test {

namespace {

const char kExample[] =
    "LR_ID_STRING_TAG = 0x82\n"
    "LR_ID_STRING_LENGTH = 0x0005\n"
    "LR_ID_STRING = ABCDE\n"
    "LR_VPD_TAG = 0x90\n"
    "LR_VPD_LENGTH = 0x0009\n"
    "VPD_KEYWORD = PN\n"
    "VPD_LENGTH = 0x02\n"
    "VPD_DATA = XY\n"
    "VPD_KEYWORD = RV\n"
    "VPD_LENGTH = 0x01\n"
    "VPD_DATA = CHECKSUM\n"
    "SR_END_TAG\n";

// The expected bytes are built by hand, without the compiler, so that a mistake there cannot hide
// in both sides of a comparison.
std::vector<uint8_t> exampleImage() {
  // The two 16-bit lengths stand low byte first (0x05, 0x00 and 0x09, 0x00), while a keyword's
  // length is a single byte.
  std::vector<uint8_t> image = {0x82, 0x05, 0x00, 'A', 'B', 'C', 'D', 'E', 0x90, 0x09, 0x00,
                                'P',  'N',  0x02, 'X', 'Y', 'R', 'V', 0x01};
  uint8_t sum = 0;
  for (uint8_t b : image) sum = static_cast<uint8_t>(sum + b);
  // The bytes so far add up to 1129, which is 0x69 in eight bits, so the checksum is 256 - 105 =
  // 151, or 0x97. The cast also turns 256 into 0 when the sum is already zero. It must be pushed
  // before the end tag, which is not part of the sum.
  image.push_back(static_cast<uint8_t>(256 - sum));
  image.push_back(0x78);
  return image;
}

// Only the first occurrence changes, so a search text must be long enough to hit the intended
// line: "VPD_LENGTH = 0x02" passes over LR_VPD_LENGTH because its value begins with 0x00.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  // A search text that is missing is reported as a failure; otherwise a case would quietly test
  // the unedited source. EXPECT is used because ASSERT can only return from a void function.
  EXPECT_NE(std::string::npos, at) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Each call uses a fresh compiler, so no parse state passes from one case to the next.
bool compile(const std::string &text, std::vector<uint8_t> *image) {
  ITStVpdCp compiler;
  return compiler.parseVpd(text.c_str(), image);
}

// A text that must be refused: nothing compiled, and `said` among what was printed.
void expectRefusedSaying(const std::string &text, const std::string &said) {
  // The marker byte shows that a refused text leaves the caller's vector untouched, neither
  // cleared nor partly filled.
  std::vector<uint8_t> image = {0xEE};
  // The capture spans the compile call alone and is ended before the checks, since googletest
  // prints its own failures to standard output and they would otherwise be swallowed.
  testing::internal::CaptureStdout();
  const bool compiled = compile(text, &image);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(compiled);
  EXPECT_NE(std::string::npos, printed.find(said)) << printed;
  EXPECT_EQ(std::vector<uint8_t>{0xEE}, image);
}

}  // namespace

TEST(VpdCompiler, TheExampleCompilesToItsTwentyOneBytes) {
  std::vector<uint8_t> image;
  ASSERT_TRUE(compile(kExample, &image));
  EXPECT_EQ(exampleImage(), image);
  ASSERT_EQ(21u, image.size());
  uint8_t sum = 0;
  // The end tag at index 20 is left out: the first 20 bytes, with the RV checksum as the last of
  // them, add up to zero modulo 256.
  for (size_t i = 0; i < 20; ++i) sum = static_cast<uint8_t>(sum + image[i]);
  EXPECT_EQ(0, sum);
}

// Each variant must give the very bytes of exampleImage(). Together they fix that a semicolon
// starts a comment, even after a value, that keys and the word CHECKSUM ignore case, that reading
// stops at SR_END_TAG, and that an unknown token between two keyword blocks is skipped.
TEST(VpdCompiler, LayoutsThatReadAlike) {
  struct Case {
    const char *name;
    std::string text;
  };
  const Case cases[] = {
      {"comments and blank lines",
       "; the adapter's VPD\n\n" +
           replaced(replaced(kExample, "VPD_DATA = XY\n", "VPD_DATA = XY ; part number\n\n"),
                    "SR_END_TAG", "; last\nSR_END_TAG")},
      {"equals signs without spaces", replaced(replaced(kExample, "LR_VPD_TAG = 0x90", "LR_VPD_TAG=0x90"),
                                              "VPD_DATA = XY", "VPD_DATA=XY")},
      {"keys in lower case, tabs and carriage returns",
       replaced(replaced(kExample, "LR_ID_STRING = ABCDE\n", "\tlr_id_string = ABCDE\r\n"),
                "VPD_DATA = CHECKSUM", "vpd_data = checksum")},
      {"text after the end tag", std::string(kExample) + "SR_END_TAG\nVPD_KEYWORD = ZZ\n"},
      {"a stray token between the blocks", replaced(kExample, "VPD_KEYWORD = RV", "NOTE VPD_KEYWORD = RV")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image;
    // ASSERT ends the test at the first variant that does not compile, and the trace names it.
    ASSERT_TRUE(compile(c.text, &image));
    EXPECT_EQ(exampleImage(), image);
  }
}

// Quotes keep a blank or an equals sign inside one value and are not counted in its length. The
// section length becomes 0x000C, which is 3 + 5 bytes for PN and 4 for RV.
TEST(VpdCompiler, QuotedValuesKeepTheirBlanks) {
  std::vector<uint8_t> image;
  // Five characters where two were: the section's length grows by three.
  const std::string text =
      replaced(replaced(replaced(kExample, "VPD_LENGTH = 0x02", "VPD_LENGTH = 0x05"), "VPD_DATA = XY",
                        "VPD_DATA = \"AB CD\""),
               "LR_VPD_LENGTH = 0x0009", "LR_VPD_LENGTH = 0x000C");
  ASSERT_TRUE(compile(text, &image));
  // The identifier takes 8 bytes and the section header 3, so the PN block starts at index 11 and
  // its 3 + 5 bytes end before index 19.
  const std::vector<uint8_t> part(image.begin() + 11, image.begin() + 19);
  EXPECT_EQ((std::vector<uint8_t>{'P', 'N', 0x05, 'A', 'B', ' ', 'C', 'D'}), part);
  // A quoted "=" stays too.
  ASSERT_TRUE(compile(replaced(text, "\"AB CD\"", "\"A=B=C\""), &image));
  // Index 14 holds the A and index 15 the first equals sign. The same vector held a B there after
  // the previous compile, so this also shows that a successful compile replaces the old contents.
  EXPECT_EQ('=', image[15]);
}

// The end tag is optional in the text, and the compiler does not add one by itself. The checksum
// is unchanged because the tag never counts towards it.
TEST(VpdCompiler, WithoutTheEndTagTheImageHasNone) {
  std::vector<uint8_t> image;
  ASSERT_TRUE(compile(replaced(kExample, "SR_END_TAG\n", ""), &image));
  std::vector<uint8_t> expected = exampleImage();
  expected.pop_back();
  EXPECT_EQ(expected, image);
}

// Only the false result and the untouched vector are checked here, not the message, so a case does
// not show which rule refused it. The tests that follow check the wording.
TEST(VpdCompiler, BadSourcesFail) {
  struct Case {
    const char *name;
    std::string text;
  };
  // A token may have 99 characters at most, so 100 is the shortest that must fail.
  const std::string longToken(100, 'A');
  std::string tooLong = "LR_ID_STRING_TAG = 0x82\nLR_ID_STRING_LENGTH = 0x00F0\nLR_ID_STRING = " +
                        std::string(99, 'N') + "\nLR_VPD_TAG = 0x90\nLR_VPD_LENGTH = 0x0100\n";
  // Each pass adds 3 + 0x50 = 83 bytes, with RESERVED standing for as many bytes as the length
  // says. The keyword is V0, then V1; it must stay at two characters, so the counter must not
  // reach 10.
  for (int i = 0; i < 2; ++i) tooLong += "VPD_KEYWORD = V" + std::to_string(i) + " VPD_LENGTH = 0x50 VPD_DATA = RESERVED\n";
  tooLong += "SR_END_TAG\n";
  const Case cases[] = {
      {"no LR_ID_STRING", replaced(kExample, "LR_ID_STRING = ABCDE\n", "")},
      {"the identifier keys out of order",
       replaced(replaced(kExample, "LR_ID_STRING_TAG = 0x82\n", ""), "LR_ID_STRING = ABCDE",
                "LR_ID_STRING = ABCDE LR_ID_STRING_TAG = 0x82")},
      {"a data text one longer than its length", replaced(kExample, "VPD_DATA = XY", "VPD_DATA = XYZ")},
      {"a data text one shorter", replaced(kExample, "VPD_DATA = XY", "VPD_DATA = X")},
      {"a length without its prefix", replaced(kExample, "VPD_LENGTH = 0x02", "VPD_LENGTH = 5")},
      {"a tag without its prefix", replaced(kExample, "LR_VPD_TAG = 0x90", "LR_VPD_TAG = 90")},
      {"a one-character value", replaced(kExample, "LR_ID_STRING_TAG = 0x82", "LR_ID_STRING_TAG = 8")},
      {"an identifier tag wider than a byte", replaced(kExample, "0x82", "0x182")},
      {"a section length wider than 16 bits", replaced(kExample, "0x0009", "0x10009")},
      {"a keyword length wider than a byte", replaced(kExample, "VPD_LENGTH = 0x02", "VPD_LENGTH = 0x102")},
      {"a non-hexadecimal number", replaced(kExample, "0x0009", "0x00G9")},
      {"a token over 99 characters", replaced(kExample, "VPD_DATA = XY", "VPD_DATA = " + longToken)},
      {"a quoted token over 99 characters",
       replaced(kExample, "VPD_DATA = XY", "VPD_DATA = \"" + std::string(60, 'Q') + " " + std::string(60, 'R') + "\"")},
      {"an image over 256 bytes", tooLong},
      {"a keyword block cut short", replaced(kExample, "VPD_DATA = CHECKSUM\nSR_END_TAG\n", "")},
      {"an empty text", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image = {0xEE};
    EXPECT_FALSE(compile(c.text, &image));
    EXPECT_EQ(std::vector<uint8_t>{0xEE}, image);
  }
}

// The system's own reader walks the image by the lengths the text states: a text whose
// lengths disagree with their data, whose keyword is no pair of characters, or whose RV
// checksum does not hold, is refused naming the line at fault, and nothing is compiled.
TEST(VpdCompiler, LengthsThatDisagreeWithTheirDataAreRefusedNamingTheLine) {
  // The message gives the stated value in hexadecimal without leading zeros and the real size in
  // decimal. In the case that runs to the end of the text, the added V1 block makes the section 9
  // + 4 = 13 bytes. In the last case Q is 0x51 where 0x97 is needed, and the line named is that of
  // the RV keyword, not of its data.
  const struct {
    const char *name;
    std::string text;
    const char *said;
  } cases[] = {
      {"an identifier length one short", replaced(kExample, "0x0005", "0x0004"),
       "LR_ID_STRING_LENGTH 0x4 is not the 5 characters of LR_ID_STRING (line 2)"},
      {"an identifier length of nothing", replaced(kExample, "0x0005", "0x0000"),
       "LR_ID_STRING_LENGTH 0x0 is not the 5 characters of LR_ID_STRING (line 2)"},
      {"a section length one long", replaced(kExample, "0x0009", "0x000A"),
       "LR_VPD_LENGTH 0xA is not the 9 bytes of its section (line 5)"},
      {"a section that runs to the end of the text",
       replaced(kExample, "VPD_DATA = CHECKSUM\nSR_END_TAG\n", "VPD_DATA = CHECKSUM\nVPD_KEYWORD = V1 VPD_LENGTH = 0x01 VPD_DATA = Z\n"),
       "LR_VPD_LENGTH 0x9 is not the 13 bytes of its section (line 5)"},
      {"a keyword of three characters", replaced(kExample, "VPD_KEYWORD = PN", "VPD_KEYWORD = PNX"),
       "VPD_KEYWORD PNX is not two characters (line 6)"},
      {"a keyword of one", replaced(kExample, "VPD_KEYWORD = PN", "VPD_KEYWORD = P"),
       "VPD_KEYWORD P is not two characters (line 6)"},
      {"an RV byte given that does not sum", replaced(kExample, "VPD_DATA = CHECKSUM", "VPD_DATA = Q"),
       "The RV checksum of the LR_VPD_TAG 0x90 section does not hold (line 9)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    expectRefusedSaying(c.text, c.said);
  }
  // A read-write section needs no checksum of its own.
  std::vector<uint8_t> image;
  // The section is tagged 0x91 and has no RV, yet it compiles. Its length 0x0005 is two letters, a
  // length byte and two reserved bytes. Several keys may share one line.
  EXPECT_TRUE(compile("LR_ID_STRING_TAG = 0x82 LR_ID_STRING_LENGTH = 0x0001 LR_ID_STRING = A\n"
                      "LR_VPD_TAG = 0x91 LR_VPD_LENGTH = 0x0005\nVPD_KEYWORD = YA VPD_LENGTH = 0x02 VPD_DATA = RESERVED\n"
                      "SR_END_TAG\n",
                      &image));
}

// The text states every byte: a read-only section without RV compiles as it stands, and an
// image that show vpd would read otherwise than it was compiled is refused naming the line
// from which it would differ.
TEST(VpdCompiler, AnImageIsTakenAsWrittenWhenShowReadsItBack) {
  // Dropping the RV block takes 4 bytes from the section, so its length must fall from 9 to 5 as
  // well, or the length check would refuse the text first.
  const std::string noChecksum =
      replaced(replaced(kExample, "VPD_KEYWORD = RV\nVPD_LENGTH = 0x01\nVPD_DATA = CHECKSUM\n", ""),
               "0x0009", "0x0005");
  std::vector<uint8_t> image;
  ASSERT_TRUE(compile(noChecksum, &image));
  EXPECT_EQ((std::vector<uint8_t>{0x82, 0x05, 0x00, 'A', 'B', 'C', 'D', 'E', 0x90, 0x05, 0x00, 'P',
                                  'N', 0x02, 'X', 'Y', 0x78}),
            image);
  // These texts pass the length checks and fail only when the image is read back. In the last one
  // RV says two bytes but the compiler writes one checksum byte, so a reader would take the P of
  // PN as the second and lose its place. The section still measures 4 + 5 = 9 bytes, which is why
  // its stated length does not catch this.
  const struct {
    const char *name;
    std::string text;
    unsigned line;
  } unreadable[] = {
      {"an identifier tag show takes for no VPD", replaced(noChecksum, "0x82", "0x83"), 1},
      {"a section tag show takes for the end", replaced(noChecksum, "0x90", "0x10"), 4},
      {"a section tag that is the end tag", replaced(noChecksum, "0x90", "0x78"), 4},
      {"a keyword outside any section",
       replaced(noChecksum, "LR_VPD_TAG = 0x90\nLR_VPD_LENGTH = 0x0005\n", ""), 4},
      {"a checksum one byte long whose length says two",
       replaced(kExample,
                "VPD_KEYWORD = PN\nVPD_LENGTH = 0x02\nVPD_DATA = XY\nVPD_KEYWORD = RV\n"
                "VPD_LENGTH = 0x01\nVPD_DATA = CHECKSUM",
                "VPD_KEYWORD = RV\nVPD_LENGTH = 0x02\nVPD_DATA = CHECKSUM\nVPD_KEYWORD = PN\n"
                "VPD_LENGTH = 0x02\nVPD_DATA = XY"),
       6},
  };
  for (const auto &c : unreadable) {
    SCOPED_TRACE(c.name);
    expectRefusedSaying(c.text, "show vpd would not read the VPD as written from line " +
                                    std::to_string(c.line) + " on");
  }
}

TEST(VpdCompiler, AnImageOfExactlyTheAreaFits) {
  // 3 + 1 identifier bytes, 3 section bytes, 3 + 245 reserved bytes and the end tag: 256.
  const std::string text =
      "LR_ID_STRING_TAG = 0x82 LR_ID_STRING_LENGTH = 0x0001 LR_ID_STRING = A\n"
      "LR_VPD_TAG = 0x91 LR_VPD_LENGTH = 0x00F8\n"
      "VPD_KEYWORD = YA VPD_LENGTH = 0xF5 VPD_DATA = RESERVED\nSR_END_TAG\n";
  // The section length 0x00F8 is 248, the 3 bytes of the keyword header plus the 245 that 0xF5
  // reserves.
  std::vector<uint8_t> image;
  ASSERT_TRUE(compile(text, &image));
  EXPECT_EQ(256u, image.size());
  EXPECT_EQ(0x78, image.back());
  std::vector<uint8_t> longer;
  EXPECT_FALSE(compile(replaced(text, "0xF5", "0xF6"), &longer));
}

// The result is the value that brings the eight-bit sum to zero. For 0xFF and 0x02 the sum is
// 0x101, of which 0x01 remains, giving 0xFF. No bytes at all, or a sum of exactly 256, gives 0.
TEST(VpdCompiler, ChecksumMakesTheBytesAddUpToZero) {
  const struct {
    std::vector<uint8_t> bytes;
    uint8_t sum;
  } cases[] = {{{}, 0}, {{0x01}, 0xFF}, {{0x80, 0x80}, 0x00}, {{0xFF, 0x02}, 0xFF}};
  for (const auto &c : cases) {
    EXPECT_EQ(c.sum, ITStVpdCp::calcVPDChecksum(c.bytes.data(), c.bytes.size()));
  }
}

// The text ends at a blank or at its end, and may have 16 characters, prefix included. More than 8
// characters are split, the first 8 digits going to the high word and the rest to the low one; 8
// or fewer fill the low word alone.
TEST(SasAddressText, ConvertHex) {
  struct Case {
    const char *text;
    bool valid;
    uint32_t low;
    uint32_t high;
  };
  const Case cases[] = {
      {"500605b012345670", true, 0x12345670, 0x500605B0},
      // The prefix counts among the 16 characters: the high word is the first 8 digits.
      {"0x500605B0123456", true, 0x00123456, 0x500605B0},
      {"0X500605B0123456", true, 0x00123456, 0x500605B0},
      {"0x500605B012345670", false, 0, 0},
      // A split address of 12 characters: 8 digits high, the last 4 low.
      {"500605b12345", true, 0x2345, 0x500605B1},
      {"500605b1", true, 0x500605B1, 0xAAAAAAAA},  // 8 or fewer: the high word left as it was
      {"12345670", true, 0x12345670, 0xAAAAAAAA},
      {"123456789 trailing", true, 0x9, 0x12345678},
      {"0x1234567", true, 0x0, 0x1234567},  // 9 characters, 7 digits: all of them high
      {"500605b01234567g", false, 0, 0},
      {"500605b0123456701", false, 0, 0},  // 17 digits
      {"0x50060g", false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t low = 0;
    // The pattern makes an untouched high word visible. A caller that passes a short text must
    // therefore set the high word itself beforehand.
    uint32_t high = 0xAAAAAAAA;
    ASSERT_EQ(c.valid, ITStCtPrCp::ConvertHex(c.text, &low, &high));
    // What the two words hold after a refusal is not fixed by this test, so callers should not
    // rely on them.
    if (!c.valid) continue;
    EXPECT_EQ(c.low, low);
    EXPECT_EQ(c.high, high);
  }
  // A null text is refused before either output pointer is used.
  EXPECT_FALSE(ITStCtPrCp::ConvertHex(nullptr, nullptr, nullptr));
}

namespace {

// A manufacturing page 5 buffer as fillSasAddresses expects it: a 16-byte header with the PHY
// count in byte 4, then 16 bytes for each entry, the address in the first 8 and the device name in
// the last 8. The count and the number of entries are set apart so that they can disagree.
struct Man5 {
  std::vector<uint8_t> page;
  explicit Man5(uint8_t phys, size_t entries) : page(16 + 16 * entries, 0) { page[4] = phys; }
  uint64_t address(size_t i) const { return at(16 + 16 * i); }
  uint64_t name(size_t i) const { return at(24 + 16 * i); }
  uint64_t at(size_t offset) const {
    uint64_t v = 0;
    // Copying avoids an unaligned read and takes the bytes in the host's order. There is no bounds
    // check, so the offset must leave 8 bytes within the page.
    std::memcpy(&v, page.data() + offset, sizeof v);
    return v;
  }
};

}  // namespace

// Without a port list, PHY i gets the base plus i, counted in the low 36 bits only. The top seven
// hexadecimal digits stay fixed: after 0x500605BFFFFFFFFF comes 0x500605B000000000, not
// 0x500605C000000000.
TEST(SasAddressPhys, ByIndexTheLow36BitsCountOn) {
  struct Case {
    const char *name;
    uint64_t base;
    std::vector<uint64_t> addresses;
  };
  const Case cases[] = {
      {"plain", 0x500605B012345670ull,
       {0x500605B012345670ull, 0x500605B012345671ull, 0x500605B012345672ull, 0x500605B012345673ull}},
      {"the low word wraps into the high word", 0x500605B0FFFFFFFEull,
       {0x500605B0FFFFFFFEull, 0x500605B0FFFFFFFFull, 0x500605B100000000ull, 0x500605B100000001ull}},
      {"a high word ending in F wraps within its nibble", 0x500605BFFFFFFFFFull,
       {0x500605BFFFFFFFFFull, 0x500605B000000000ull, 0x500605B000000001ull, 0x500605B000000002ull}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Man5 m(4, 4);
    ITStCtPrCp::fillSasAddresses(m.page.data(), m.page.size(), c.base, false, nullptr, 0);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(c.addresses[i], m.address(i)) << i;
      // With the device name flag off, the name fields keep the zeros the page was made with.
      EXPECT_EQ(0u, m.name(i)) << i;
    }
  }
}

TEST(SasAddressPhys, PortsDeviceNamesAndThePagesEnd) {
  const uint64_t base = 0x500605B012345670ull;
  {
    SCOPED_TRACE("by port: the PHYs of one port share its address");
    Man5 m(4, 4);
    // With a port list the port number is added instead of the PHY index, so PHYs 2 and 3, both on
    // port 1, get the base plus 1.
    const uint8_t ports[] = {0, 0, 1, 1};
    ITStCtPrCp::fillSasAddresses(m.page.data(), m.page.size(), base, false, ports, 4);
    EXPECT_EQ(base, m.address(0));
    EXPECT_EQ(base, m.address(1));
    EXPECT_EQ(base + 1, m.address(2));
    EXPECT_EQ(base + 1, m.address(3));
  }
  {
    SCOPED_TRACE("device names carry the base under the high word reached");
    Man5 m(3, 3);
    ITStCtPrCp::fillSasAddresses(m.page.data(), m.page.size(), 0x500605B0FFFFFFFFull, true,
                                 nullptr, 0);
    EXPECT_EQ(0x500605B0FFFFFFFFull, m.name(0));
    // The name takes its high word from the address just reached and its low word from the base.
    // Here address 1 carries over to 0x500605B100000000, so the name is 0x500605B1 followed by the
    // base's FFFFFFFF.
    EXPECT_EQ(0x500605B1FFFFFFFFull, m.name(1));
    EXPECT_EQ(0x500605B100000000ull, m.address(1));
  }
  {
    SCOPED_TRACE("a PHY count past the page's entries writes none past its end");
    Man5 m(8, 2);
    const size_t size = m.page.size();
    // The guard is exactly one entry long, bytes 48 to 63, where a third entry would go. The call
    // is given the old size of 48, although the page's count byte says 8 PHYs.
    m.page.resize(size + 16, 0xCC);
    ITStCtPrCp::fillSasAddresses(m.page.data(), size, base, true, nullptr, 0);
    // The last entry that fits must still be filled, so stopping early fails as well as running
    // over.
    EXPECT_EQ(base + 1, m.address(1));
    for (size_t i = size; i < m.page.size(); ++i) EXPECT_EQ(0xCC, m.page[i]) << i;
  }
}

// The result is 0 when the whole text was read and 1 when reading stopped early, and the value
// keeps the digits read until then. An empty text counts as success with the value 0. In the last
// case the limit of 16 characters leaves 14 digits after the prefix.
TEST(CompareTexts, ParseHexValue) {
  struct Case {
    const char *text;
    int result;
    uint64_t value;
  };
  const Case cases[] = {
      {"12ab", 0, 0x12AB},        {"0x12AB", 0, 0x12AB},       {"0X0016", 0, 0x16},
      {"", 0, 0},                 {"12g4", 1, 0x12},            {"ffffffffffffffff", 0, ~0ull},
      {"0x123456789abcdef0", 1, 0x123456789ABCDEull},  // the x counts: a 17th character
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from 99 shows that the value is written in every case, even for an empty text.
    uint64_t value = 99;
    EXPECT_EQ(c.result, ITtestCp::parseHexValue(c.text, &value));
    EXPECT_EQ(c.value, value);
  }
}

// Colons only separate, so leading and repeated ones are skipped, and a part that is missing gives
// 0. A bad digit is not reported: "12ab:1g3a" yields device 0x1, since the function returns no
// result to check.
TEST(CompareTexts, SsidIsTwoHexadecimalNumbers) {
  struct Case {
    const char *text;
    uint64_t vendor;
    uint64_t device;
  };
  const Case cases[] = {
      {"12ab:1f3a", 0x12AB, 0x1F3A},
      {"0x12AB:0x1F3A", 0x12AB, 0x1F3A},
      {"::12ab::1f3a", 0x12AB, 0x1F3A},
      {"12ab", 0x12AB, 0},  // the device id compares with 0
      {"12ab:", 0x12AB, 0},
      {"1fc5:30a2z", 0x1FC5, 0x30A2},  // the digits before the first that is none
      {"12ab:1g3a", 0x12AB, 0x1},
      {"1:2:3", 0x1, 0x2},  // the first two
      {"", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    uint64_t vendor = 7;
    uint64_t device = 7;
    ITtestCp::parseSsid(c.text, &vendor, &device);
    EXPECT_EQ(c.vendor, vendor);
    EXPECT_EQ(c.device, device);
  }
}

TEST(ShowAllTexts, ChipNamesAndStripSizes) {
  EXPECT_EQ("VXC3008", ITSwCtAlCp::chipName(0x00A2));
  EXPECT_EQ("VXC2004", ITSwCtAlCp::chipName(0x0090));
  EXPECT_EQ("VXC3916", ITSwCtAlCp::chipName(0x00E6));
  // Two of these sit right beside known ids, 0x008F before 0x0090 and 0x00E7 after 0x00E6, so a
  // lookup by range instead of by exact id would fail.
  for (uint16_t id : {0x0093, 0x008F, 0x00E7, 0x1000, 0x0000}) {
    EXPECT_EQ("UNKNOWN", ITSwCtAlCp::chipName(id)) << id;
  }
  // The code is a power of two over 512 bytes: 7 gives 512 * 128, which is 64 KB, and 11 gives 512
  // * 2048, which is 1 MB. From there the text has three decimals.
  EXPECT_EQ("512Bytes", report::stripSizeText(0));
  EXPECT_EQ("1 KB", report::stripSizeText(1));
  EXPECT_EQ("64 KB", report::stripSizeText(7));
  EXPECT_EQ("1.000 MB", report::stripSizeText(11));
}

TEST(LibraryProcessors, AcceptTheLibraryKindsOnly) {
  // For a kind it does not serve, create returns null, and a caller has to check for that. 17 lies
  // just past the accepted 15 and 16.
  for (uint16_t kind : {0, 7, 10, 17}) {
    EXPECT_EQ(nullptr, ITSwCtAlCp::create(kind)) << kind;
    EXPECT_EQ(nullptr, ITStCtPrCp::create(kind)) << kind;
    EXPECT_EQ(nullptr, ITtestCp::create(kind)) << kind;
    EXPECT_EQ(nullptr, ITStVpdCp::create(kind)) << kind;
  }
  for (uint16_t kind : {15, 16}) {
    CommandProcessor *made[] = {ITSwCtAlCp::create(kind), ITStCtPrCp::create(kind),
                                ITtestCp::create(kind), ITStVpdCp::create(kind)};
    for (CommandProcessor *p : made) {
      // EXPECT lets the loop go on after a null, so the other processors are still deleted;
      // deleting a null pointer does nothing. The caller owns what create returns.
      EXPECT_NE(nullptr, p) << kind;
      delete p;
    }
  }
  struct Ids {
    ArrayList<unsigned short> *list;
    std::vector<uint16_t> expected;
  };
  Ids ids[] = {{ITSwCtAlCp::getSubTokenIdList(), {48}},
               {ITStCtPrCp::getSubTokenIdList(), {28}},
               {ITtestCp::getSubTokenIdList(), {155, 82}},
               {ITStVpdCp::getSubTokenIdList(), {87, 91}}};
  for (Ids &i : ids) {
    // ASSERT is needed here because the list is dereferenced next.
    ASSERT_NE(nullptr, i.list);
    std::vector<uint16_t> got;
    for (uint16_t n = 0; n < i.list->getCount(); ++n) got.push_back(i.list->get(n));
    // The vectors are compared element by element, so the order of the ids counts too, as with 155
    // before 82.
    EXPECT_EQ(i.expected, got);
    // The list belongs to the caller, and the ids are copied out before it goes.
    delete i.list;
  }
}

}  // namespace it_report_settings_test
