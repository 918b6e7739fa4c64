/*
 * Follows texts through the shared printer to the console, where they may be paged or sent to
 * standard error, and to a file, where they are buffered. A file text stays in memory until the
 * buffer has no room for the next one or a print marked as last ends the batch, so file errors
 * show up late, in the globals OutputFileOpenFailed and DriveFull. These globals, the printer and
 * the output mode are shared by the whole process, and the fixture puts them back.
 */
#include "core/ct_print.h"

#include <gtest/gtest.h>

#include <string>

#include "core/output_mode.h"
#include "core/text_sink.h"
#include "tests/core/output_test_support.h"

namespace ct_print_test {

using testsupport::FakeKeyboard;
using testsupport::fileExists;
using testsupport::readFile;

namespace {

class CtPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OsCtPrint::getInstance()->reset();
    // DriveFull is a global that suppresses paged output while it is set, so a value left by an
    // earlier test would silence this one.
    DriveFull = 0;
  }
  void TearDown() override {
    OsCtPrint::getInstance()->reset();
    DriveFull = 0;
    // The JSON cases leave the output mode changed, which would send the console texts of later
    // tests to standard error.
    setOutputMode(OUTPUT_MODE_TEXT);
  }
  // Returns what the console showed for this one call. With last set the call also ends the batch
  // and writes the file buffer, even when the text is empty.
  std::string print(const std::string &text, bool last = false) {
    testing::internal::CaptureStdout();
    printer->print(text, last);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  void toFile(const std::string &name, uint8_t mode = CTPRINT_FILE) {
    printer->setFileName(dir.file(name));
    printer->setMode(mode);
  }
  CtPrint *printer = CtPrint::getInstance();
  // TearDown runs before the members are destroyed, so the printer lets go of its file name while
  // this folder object still exists.
  testsupport::TempDir dir;
};

TEST_F(CtPrintTest, StartsWithConsoleAndFileAndNoPaging) {
  EXPECT_EQ(3, printer->getMode());
  EXPECT_EQ(0, printer->getPageLength());
  EXPECT_EQ(0, printer->getLineCount());
  EXPECT_EQ("", printer->getFileName());
}

// The text is data and not a format: "% d" in it must not be read as a conversion.
TEST_F(CtPrintTest, ConsoleOnlyPrintsTheTextUnchanged) {
  printer->setMode(CTPRINT_CONSOLE);
  EXPECT_EQ("50% done\n\tx", print("50% done\n\tx"));
  EXPECT_EQ(0, OutputFileOpenFailed);
}

// Under J standard output holds the JSON document alone: the console's texts go to standard
// error there, paged or not, and stay on standard output in text mode.
TEST_F(CtPrintTest, ConsoleTextsGoToStandardErrorInJsonMode) {
  const std::string note = "Downloading image.Please wait...\n\n";
  const struct {
    uint32_t mode;
    uint8_t pageLength;
    bool toError;
  } cases[] = {
      {OUTPUT_MODE_TEXT, 0, false}, {OUTPUT_MODE_JSON, 0, true}, {OUTPUT_MODE_JSON, 24, true}};
  for (const auto &c : cases) {
    OsCtPrint::getInstance()->reset();
    printer->setMode(CTPRINT_CONSOLE);
    // The note holds two line ends, so a page of 24 lines is not filled and no prompt mixes with
    // the expected text.
    printer->setPageLength(c.pageLength);
    setOutputMode(c.mode);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    printer->print(note, false);
    fflush(stdout);
    fflush(stderr);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.toError ? "" : note, out) << c.mode << " " << int(c.pageLength);
    EXPECT_EQ(c.toError ? note : "", err) << c.mode << " " << int(c.pageLength);
  }
}

TEST_F(CtPrintTest, PagingCountsLinesAcrossTexts) {
  FakeKeyboard keyboard;
  printer->setMode(CTPRINT_CONSOLE);
  printer->setPageLength(3);
  EXPECT_EQ("1\n2\n3\nPress any key to continue\n4\n5\n", print("1\n2\n3\n4\n5\n"));
  EXPECT_EQ(2, printer->getLineCount());
  EXPECT_EQ("6\nPress any key to continue\n7\n", print("6\n7\n"));
  EXPECT_EQ("no newline", print("no newline"));
  EXPECT_EQ(1, printer->getLineCount());
  EXPECT_EQ(2, keyboard.keys);
}

TEST_F(CtPrintTest, PagingWithoutAConsoleNeverWaits) {
  FakeKeyboard keyboard(false);
  printer->setMode(CTPRINT_CONSOLE);
  printer->setPageLength(2);
  EXPECT_EQ("1\n2\n3\n", print("1\n2\n3\n"));
  EXPECT_EQ(0, keyboard.keys);
}

TEST_F(CtPrintTest, DriveFullStopsPagedConsoleOutput) {
  FakeKeyboard keyboard;
  printer->setMode(CTPRINT_CONSOLE);
  printer->setPageLength(10);
  DriveFull = 1;
  EXPECT_EQ("", print("a\nb\n"));
}

TEST_F(CtPrintTest, FileOnlyTextsCollectUntilTheBufferIsFullOrTheBatchEnds) {
  toFile("print.txt");
  EXPECT_EQ("", print("short one\n"));
  EXPECT_EQ("", print("short two\n"));
  EXPECT_EQ("", readFile(dir.file("print.txt")));
  // The size is chosen to fit alone but not behind the 20 bytes already held, 2060 together, so
  // only the older texts are written at this point.
  std::string big(2040, 'b');
  print(big);  // does not fit behind the 20 bytes: the buffer is written, the text kept
  EXPECT_EQ("short one\nshort two\n", readFile(dir.file("print.txt")));
  print("", true);
  EXPECT_EQ("short one\nshort two\n" + big, readFile(dir.file("print.txt")));
  EXPECT_EQ(0, OutputFileOpenFailed);
}

// Text that comes with the last flag must land behind what is already buffered, or the file would
// have the lines in the wrong order.
TEST_F(CtPrintTest, LastWithATextWritesBufferThenText) {
  toFile("last.txt", CTPRINT_CONSOLE | CTPRINT_FILE);
  EXPECT_EQ("head\n", print("head\n"));
  EXPECT_EQ("tail\n", print("tail\n", true));
  EXPECT_EQ("head\ntail\n", readFile(dir.file("last.txt")));
  print("", true);  // nothing buffered: nothing more written
  EXPECT_EQ("head\ntail\n", readFile(dir.file("last.txt")));
}

// Unlike a formatted message, a text handed to the printer directly is not cut at the buffer size,
// and it keeps its place between its neighbours.
TEST_F(CtPrintTest, ATextLongerThanTheBufferReachesTheFileWhole) {
  toFile("long.txt");
  std::string huge(5000, 'h');
  print("a");
  print(huge);
  print("z", true);
  EXPECT_EQ("a" + huge + "z", readFile(dir.file("long.txt")));
}

// Setting the name does not open the file. The failure is unknown while the text is only buffered,
// so the flag is still 0 after the first print and turns 1 when the batch ends; the console output
// is not affected.
TEST_F(CtPrintTest, AFileThatCannotBeCreatedIsReportedWhenTheBufferIsWritten) {
  printer->setFileName(dir.file("no/such/dir/out.txt"));
  printer->setMode(CTPRINT_CONSOLE | CTPRINT_FILE);
  EXPECT_EQ("visible\n", print("visible\n"));
  EXPECT_EQ(0, OutputFileOpenFailed);
  print("", true);
  EXPECT_EQ(1, OutputFileOpenFailed);
}

TEST_F(CtPrintTest, AFailedFileWriteSetsDriveFull) {
  testsupport::FullDisk full;
  printer->setFileName(full.path);
  printer->setMode(CTPRINT_FILE);
  // This print is only buffered; the one that ends the batch does the write that fails.
  print("text\n");
  print("", true);
  EXPECT_EQ(1, DriveFull);
}

}  // namespace

}  // namespace ct_print_test
