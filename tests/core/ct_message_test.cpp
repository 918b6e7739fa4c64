/*
 * Sends message ids through printCtMessage and fprintCtMessage and compares the exact characters
 * that come out, then checks how Resource fills its text templates with the words of a
 * personality. The message table is also walked row by row, for unique ids and for conversions
 * that work on more than one platform. CtPrint and Resource are shared singletons, so state
 * outlives a test: the fixture resets the printer on both sides of a test, and the Resource tests
 * finish by setting personality 0.
 */
#include "core/ct_message.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "core/ct_message_table.h"
#include "core/ct_print.h"
#include "core/resource.h"
#include "tests/core/output_test_support.h"

namespace ct_message_test {

namespace {

class CtMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset has to come first: it brings back the default mode, console plus file, which would
    // undo the console-only mode set next.
    OsCtPrint::getInstance()->reset();
    CtPrint::getInstance()->setMode(CTPRINT_CONSOLE);
  }
  void TearDown() override { OsCtPrint::getInstance()->reset(); }
};

// Arguments are taken by value and passed on with the type the caller wrote, so a 64-bit
// conversion needs the uint64_t or int64_t cast at the call. A plain int there would not match the
// conversion.
template <typename... A>
std::string printed(uint32_t id, A... args) {
  testing::internal::CaptureStdout();
  printCtMessage(id, args...);
  // The capture works on the file descriptor, so text still in stdio's buffer has to be pushed out
  // before it is collected.
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST_F(CtMessageTest, MessagesWithArguments) {
  EXPECT_EQ("\n", printed(0x2));
  // The percent sign arrives in an argument, not in the template, so it must come out as it is and
  // not start a conversion.
  EXPECT_EQ("free text 50%", printed(0x1, "free text 50%"));
  EXPECT_EQ("\nAdapter #3: Failed to get RM instance\n", printed(0x30021, 3));
  EXPECT_EQ("Application Completed Successfully.\n", printed(0x0));
  EXPECT_EQ("Last Message String.", printed(0xFFFFFFFF));
  EXPECT_EQ("00000000deadbeef ", printed(0x6, uint64_t(0xDEADBEEF)));
  // A negative value is shown as a sign and its magnitude, padded to 16 digits, not as the two's
  // complement ffff...fb.
  EXPECT_EQ("-0000000000000005 ", printed(0x7, int64_t(-5)));
  EXPECT_EQ("SAS Address      : 5000c50012345678\n",
            printed(0x31109, uint64_t(0x5000C50012345678ull)));
  EXPECT_EQ("Vendor ID: 0x1000, Device ID: 0x00AB\n\n", printed(0x17, 0x1000u, 0xABu));
}

// An unknown id drops its arguments, and its text is an empty string that callers can use without
// a null check.
TEST_F(CtMessageTest, AnIdWithoutATextPrintsNothing) {
  EXPECT_EQ("", printed(0x12345, 1));
  EXPECT_EQ("", CtMessage(0x12345).getText());
}

TEST_F(CtMessageTest, IdsThatStoodMoreThanOnceHaveOneText) {
  for (uint32_t id : {0x31301u, 0x35055u, 0x36114u}) EXPECT_NE("", CtMessage(id).getText());
  std::set<uint32_t> seen;
  // insert() answers false in second when the id is already in the set, so a repeated row fails
  // here and prints its id in hex.
  for (size_t i = 0; i < kCtMessageTableRows; ++i)
    EXPECT_TRUE(seen.insert(kCtMessageTable[i].id).second) << std::hex << kCtMessageTable[i].id;
  EXPECT_EQ(0xFFFFFFFFu, kCtMessageTable[kCtMessageTableRows - 1].id);
}

TEST_F(CtMessageTest, TextsUsePortableConversionsOnly) {
  // 64-bit conversions as "ll", none with the Windows-only I64 or a 32-bit "l".
  std::regex conversion("%[-+ #0]*[0-9*]*(\\.[0-9*]*)?(I64|ll|l|hh|h)?[a-zA-Z]");
  for (size_t i = 0; i < kCtMessageTableRows; ++i) {
    std::string text = kCtMessageTable[i].text;
    // Escaped percent signs go first, or the text after one could pass for a conversion: in "5%%
    // left" the search would find "% le" and report the length "l".
    std::string stripped = std::regex_replace(text, std::regex("%%"), "");
    for (std::sregex_iterator it(stripped.begin(), stripped.end(), conversion), end; it != end;
         ++it) {
      // Group 2 is the length modifier; group 1 is the precision. An empty length is right for
      // int-sized values and strings, and "ll" is the one spelling accepted for 64-bit values.
      std::string length = (*it)[2];
      EXPECT_TRUE(length.empty() || length == "ll") << std::hex << kCtMessageTable[i].id << " "
                                                    << it->str();
    }
  }
}

// The exit code message goes out as the last text of a batch, so the file holds it at once. The
// ordinary message printed afterwards reaches the console but must not show up in the file yet,
// which is why the file is read a second time.
TEST_F(CtMessageTest, ExitCodeMessageEndsThePrintBatch) {
  testsupport::TempDir dir;
  CtPrint *printer = CtPrint::getInstance();
  printer->setFileName(dir.file("exit.txt"));
  printer->setMode(CTPRINT_CONSOLE | CTPRINT_FILE);
  EXPECT_EQ("\nExit Code: 0x00\n", printed(0x80002, 0));
  EXPECT_EQ("\nExit Code: 0x00\n", testsupport::readFile(dir.file("exit.txt")));
  printed(0x30021, 3);  // an ordinary message stays buffered
  EXPECT_EQ("\nExit Code: 0x00\n", testsupport::readFile(dir.file("exit.txt")));
}

TEST_F(CtMessageTest, LongFormattedTextsAreCutAtTheBuffer) {
  std::string token(5000, 't');
  // 2047 characters are left of 5000: a 2048-byte buffer less its terminator. The rest is dropped,
  // not printed in a second piece.
  EXPECT_EQ(std::string(2047, 't'), printed(0x1, token.c_str()));
}

// The file path has a smaller limit than the console path: 3000 characters are cut to 1023. An id
// without a text and a null handle both count as success and write nothing, so the file holds the
// 3 characters of "50%" followed directly by the 1023.
TEST_F(CtMessageTest, MessagesIntoAFile) {
  testsupport::TempDir dir;
  FileIO *io = FileIO::getInstance();
  FileHandle *f = io->open(dir.file("m.txt").c_str(), "w");
  EXPECT_EQ(0, fprintCtMessage(f, 0x1, "50%"));
  EXPECT_EQ(0, fprintCtMessage(f, 0x12345, 7));
  EXPECT_EQ(0, fprintCtMessage(f, 0x1, std::string(3000, 'f').c_str()));
  io->close(f);
  EXPECT_EQ("50%" + std::string(1023, 'f'), testsupport::readFile(dir.file("m.txt")));
  EXPECT_EQ(0, fprintCtMessage(nullptr, 0x1, "x"));
}

TEST_F(CtMessageTest, AFailedFileWriteGivesMinusOne) {
  if (!testsupport::fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FileIO *io = FileIO::getInstance();
  FileHandle *f = io->open("/dev/full", "w");
  int32_t result = 0;
  // The stream buffers, so the first calls can succeed although the device refuses all data. Up to
  // 100 texts of 1000 characters overrun the buffer, and the loop stops at the first call that
  // reports the failure.
  for (int i = 0; i < 100 && result == 0; ++i)
    result = fprintCtMessage(f, 0x1, std::string(1000, 'x').c_str());
  EXPECT_EQ(-1, result);
  io->close(f);
}

TEST(ResourceTest, TemplatesInBothWordSets) {
  Resource *r = Resource::getInstance();
  struct {
    int32_t row;
    const char *defaultWords;
    const char *oem3Words;
  } cases[] = {
      {0, "OK", "OK"},
      {1, "Controller %d not found.", "Adapter %d not found."},
      {2, "No VD's have been configured.", "No LD's have been configured."},
      {25, "Cannot set a PD in Shielded state as Hot Spare.",
       "Cannot set a Drive in Shielded state as Spare."},
      {52, "DiscardCache not supported on Virtual Drive",
       "DiscardCache not supported on Logical Drive"},
      {83, "Failed to get EPD count", "Failed to get EPD count"},
      {118, "Controller does not support JBOD", "Adapter does not support JBOD"},
      {120, "Controller does not support write cache for JBODs",
       "Adapter does not support write cache for JBODs"},
  };
  // Both personalities are set for each row in turn, so a text kept from the previous personality
  // would fail the comparison. Row 83 has no word that varies and must read the same under both.
  for (const auto &c : cases) {
    r->setPersonality(1);
    EXPECT_STREQ(c.defaultWords, r->getString(c.row)) << c.row;
    r->setPersonality(3);
    EXPECT_STREQ(c.oem3Words, r->getString(c.row)) << c.row;
  }
  r->setPersonality(0);
}

// The second personality is set over the first without a reset between them, so a word field left
// over from 3 would show up under 1.
TEST(ResourceTest, WordFieldsFollowTheLastPersonality) {
  Resource *r = Resource::getInstance();
  r->setPersonality(3);
  EXPECT_STREQ("LD", r->strVdObj);
  EXPECT_STREQ("Energy Pack", r->strObjBbu);
  EXPECT_STREQ("Data Integrity", r->strObjPi);
  EXPECT_EQ(3u, r->oemType);
  r->setPersonality(1);
  EXPECT_STREQ("VD", r->strVdObj);
  EXPECT_STREQ("Drive Groups", r->strDgsObj);
  EXPECT_STREQ("HotSpare", r->strObjSpare2);
  EXPECT_STREQ("Data Protection", r->strObjPi);
  r->setPersonality(0);
}

TEST(ResourceTest, RowsOutsideTheTableGiveTheEmptyText) {
  Resource *r = Resource::getInstance();
  EXPECT_EQ(124u, kResourceTemplateRows);
  EXPECT_STREQ("", r->getString(-1));
  // Valid rows run from 0 to 123, so 124 is the first one past the end.
  EXPECT_STREQ("", r->getString(124));
  for (size_t row = 0; row < kResourceTemplateRows; ++row) {
    std::string text = r->getString(static_cast<int32_t>(row));
    // "[STR_" opens a placeholder in a template; finding it in a finished text means that a word
    // was not filled in.
    EXPECT_EQ(std::string::npos, text.find("[STR_")) << row;
  }
}

}  // namespace

}  // namespace ct_message_test
