/*
 * Drives the FileIO service against real files in a temporary folder, from plain open, read, seek
 * and scan calls up to output files that are undone when they cannot be completed. The service
 * knows the handles it has made and answers with neutral values for others. It also remembers the
 * output files of a run, so that restoreOutputFile can go back to an earlier content; that record
 * lives in the singleton and has to be cleared between uses. Disk failures come from /dev/full or
 * from injected file system faults. A last test covers the page-end prompt.
 */
#include "core/file_io.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "core/regular_file.h"
#include "platform/host/file_system_faults.h"
#include "tests/core/output_test_support.h"

namespace file_io_test {

using testsupport::TempDir;

namespace {

class FileIOTest : public ::testing::Test {
 protected:
  FileIO *io = FileIO::getInstance();
  TempDir dir;
};

// A failed open for reading must not leave an empty file behind, while "a+" creates the file as
// soon as it is opened.
TEST_F(FileIOTest, OpenForReadingAMissingFileFailsAndAppendCreatesIt) {
  std::string name = dir.file("new.txt");
  EXPECT_EQ(nullptr, io->open(name.c_str(), "r"));
  EXPECT_FALSE(testsupport::fileExists(name));
  FileHandle *h = io->open(name.c_str(), "a+");
  ASSERT_NE(nullptr, h);
  EXPECT_TRUE(testsupport::fileExists(name));
  EXPECT_EQ(0, io->close(h));
}

// A refused call gives the neutral value of its operation, mostly 0, so a caller cannot tell a
// refused close, seek or flush from a successful one. gets answers null and scanf -1, which stays
// distinct from 0 items read.
TEST_F(FileIOTest, NullAndForeignHandlesAreRefusedByEveryOperation) {
  // It has a handle class that belongs to the library-backed files, so the type alone is not
  // enough to be accepted; the service must have made the object.
  FileHandleLibStdC foreign;  // not made by the service
  for (FileHandle *h : {static_cast<FileHandle *>(nullptr), static_cast<FileHandle *>(&foreign)}) {
    char buf[8] = "abc";
    int value = 0;
    EXPECT_EQ(0, io->close(h));
    EXPECT_EQ(0u, io->read(buf, 1, 1, h));
    EXPECT_EQ(0u, io->write(buf, 1, 1, h));
    EXPECT_EQ(0, io->seek(h, 0, 0));
    EXPECT_EQ(0, io->tell(h));
    EXPECT_EQ(0, io->printf(h, "%s", "x"));
    EXPECT_EQ(nullptr, io->gets(buf, sizeof(buf), h));
    EXPECT_EQ(0, io->error(h));
    EXPECT_EQ(-1, io->scanf(h, "%d", &value));
    EXPECT_EQ(0, io->eof(h));
    EXPECT_EQ(0, io->flush(h));
  }
}

TEST_F(FileIOTest, ACloseIsFinalAndASecondCloseOfTheSameHandleIsHarmless) {
  std::string name = dir.file("f.txt");
  FileHandle *h = io->open(name.c_str(), "w");
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(0, io->close(h));
  // The service no longer knows the handle after the first close, so this one gets the same 0 as a
  // foreign handle.
  EXPECT_EQ(0, io->close(h));
}

// Named origins and the C library's numbers 0, 1 and 2 are both accepted. The rows build on each
// other: -1000 from the end of 3000 bytes gives 2000, and 10 from the current position then gives
// 2010, so their order matters.
TEST_F(FileIOTest, SeekOriginsOfTheServiceAndOfTheLibrary) {
  std::string name = dir.file("seek.bin");
  testsupport::writeFile(name, std::string(3000, 'z'));
  FileHandle *h = io->open(name.c_str(), "rb");
  ASSERT_NE(nullptr, h);
  struct {
    int32_t offset, origin, position;
  } cases[] = {{0, FILEIO_SEEK_END, 3000}, {0, FILEIO_SEEK_START, 0}, {-1000, 2, 2000},
               {10, 1, 2010}, {5, 0, 5}};
  for (const auto &c : cases) {
    EXPECT_EQ(0, io->seek(h, c.offset, c.origin));
    EXPECT_EQ(c.position, io->tell(h)) << c.offset << " from " << c.origin;
  }
  // A position before the start of the file is refused.
  EXPECT_EQ(-1, io->seek(h, -10, FILEIO_SEEK_START));
  io->close(h);
}

// The result counts items and not bytes. Of 100 bytes the first 88-byte item is complete; the 12
// that remain make no whole item, so the result is 0 and the end of the file is flagged.
TEST_F(FileIOTest, ReadCountsOnlyWholeItems) {
  std::string name = dir.file("items.bin");
  testsupport::writeFile(name, std::string(100, 'a'));
  FileHandle *h = io->open(name.c_str(), "rb");
  char buf[88];
  EXPECT_EQ(1u, io->read(buf, 88, 1, h));
  EXPECT_EQ(0u, io->read(buf, 88, 1, h));  // 12 bytes left
  EXPECT_NE(0, io->eof(h));
  io->close(h);
}

// The size includes the terminator, so a size of 255 gives 254 characters. A line of 300 therefore
// comes in two pieces, 254 and then 46 with the line end; a piece without a line end means that
// the line goes on.
TEST_F(FileIOTest, GetsSplitsALongLineAtTheGivenSize) {
  std::string name = dir.file("line.txt");
  testsupport::writeFile(name, std::string(300, 'q') + "\nnext\n");
  FileHandle *h = io->open(name.c_str(), "r");
  char buf[256];
  ASSERT_NE(nullptr, io->gets(buf, 255, h));
  EXPECT_EQ(254u, strlen(buf));
  ASSERT_NE(nullptr, io->gets(buf, 255, h));
  EXPECT_EQ(std::string(46, 'q') + "\n", buf);
  ASSERT_NE(nullptr, io->gets(buf, 255, h));
  EXPECT_STREQ("next\n", buf);
  EXPECT_EQ(nullptr, io->gets(buf, 255, h));
  io->close(h);
}

// The count differs from that of the C library: literal characters of the format are counted as
// well as conversions. For "x=%d" on "x=5" that makes 3: the x, the equals sign and the number.
// Callers that compare the result must count the same way.
TEST_F(FileIOTest, ScanfCountsLiteralsAndConversions) {
  struct {
    const char *text;
    const char *format;
    int32_t count;
    int value;
  } cases[] = {
      {"a12", "a%d", 2, 12},     // the literal and the number
      {"b12", "a%d", 1, -1},     // a literal that does not match is put back, still counted
      {"%7", "%%%d", 2, 7},      // a literal percent sign
      {"x=5", "x=%d", 3, 5},
      {"9", "%d%", 1, 9},        // a format that ends inside a conversion stops there
  };
  for (const auto &c : cases) {
    std::string name = dir.file("scan.txt");
    testsupport::writeFile(name, c.text);
    FileHandle *h = io->open(name.c_str(), "r");
    // Starts at -1 so that a conversion that never ran can be seen: in the "b12" row the value
    // must still be -1.
    int value = -1;
    EXPECT_EQ(c.count, io->scanf(h, c.format, &value)) << c.format << " on " << c.text;
    EXPECT_EQ(c.value, value) << c.format << " on " << c.text;
    io->close(h);
  }
}

TEST_F(FileIOTest, ScanfReadsBoundedTextAndRefusesUnboundedText) {
  std::string name = dir.file("words.txt");
  testsupport::writeFile(name, "hello world");
  FileHandle *h = io->open(name.c_str(), "r");
  // "%3s" stores three characters and a terminator, so four bytes are the least that will do.
  char word[4] = {0};
  EXPECT_EQ(1, io->scanf(h, "%3s", word));
  EXPECT_STREQ("hel", word);
  char unbounded[4] = {0};
  // A "%s" without a width could write past the buffer, so it is refused: nothing is stored and
  // nothing is counted, although more text is waiting in the file.
  EXPECT_EQ(0, io->scanf(h, "%s", unbounded));
  EXPECT_STREQ("", unbounded);
  io->close(h);
}

TEST_F(FileIOTest, PrintfRemoveAndRename) {
  std::string a = dir.file("a.txt"), b = dir.file("b.txt");
  FileHandle *h = io->open(a.c_str(), "w");
  // The result is the number of characters, 6 for "key=42".
  EXPECT_EQ(6, io->printf(h, "%s=%d", "key", 42));
  EXPECT_EQ(0, io->flush(h));
  io->close(h);
  EXPECT_EQ("key=42", testsupport::readFile(a));
  EXPECT_EQ(0, io->rename(a.c_str(), b.c_str()));
  EXPECT_EQ("key=42", testsupport::readFile(b));
  testsupport::writeFile(a, "newer");  // onto an existing file: replaced
  // The target exists and the rename takes its place without a remove first.
  EXPECT_EQ(0, io->rename(a.c_str(), b.c_str()));
  EXPECT_EQ("newer", testsupport::readFile(b));
  EXPECT_EQ(-1, io->rename(a.c_str(), b.c_str()));  // nothing left to rename
  EXPECT_EQ(0, io->remove(b.c_str()));
  EXPECT_EQ(-1, io->remove(b.c_str()));
}

// A successful printf says only that the buffer took the data. A caller that needs to know whether
// it reached the file has to look at the result of flush.
TEST_F(FileIOTest, FlushReportsAWriteThatCannotReachTheFile) {
  if (!testsupport::fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FileHandle *h = io->open("/dev/full", "w");
  ASSERT_NE(nullptr, h);
  io->printf(h, "%s", "data");  // buffered: accepted
  EXPECT_EQ(-1, io->flush(h));
  io->close(h);
}

// An output file whose data did not all reach the disk fails its close, says why once, and is
// left as it was; discard leaves it so in any case; another handle is closed as ever.
TEST_F(FileIOTest, OutputFilesAreKeptOnlyWhenAllOfThemReachedTheDisk) {
  const std::string name = dir.file("out.txt");
  // Both ways of opening an output file, replacing it whole and appending to it, have to keep the
  // same promise, so each goes through a failed close and a discard.
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "written whole" : "appended");
    // A refused name is reported once in a run. Without this call the second round, which uses the
    // same name, would print nothing and fail the comparison of standard error.
    forgetRefusedFileReports();
    testsupport::writeFile(name, "old\n");
    platform::host::fillFileSystem(name, 2);
    testing::internal::CaptureStderr();
    FileHandle *h = whole ? io->openOutputFileReplacing(name.c_str()) : io->openOutputFile(name.c_str(), false);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(4, io->printf(h, "%s", "new\n"));  // buffered: accepted
    // printf accepted the data, so close is where the caller learns that the file was not kept.
    EXPECT_EQ(-1, io->close(h));
    // The faults end here, so the discard below is tried on a disk that works and the old content
    // can only be due to the discard itself.
    platform::host::endFileSystemFaults();
    EXPECT_EQ("\"" + name + "\" cannot be written: No space left on device: it is left as it was\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("old\n", testsupport::readFile(name));

    h = whole ? io->openOutputFileReplacing(name.c_str()) : io->openOutputFile(name.c_str(), false);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(1u, io->write("x", 1, 1, h));
    io->discard(h);
    EXPECT_EQ("old\n", testsupport::readFile(name));
    EXPECT_EQ(0, io->close(h)) << "a handle discarded is gone";
  }
  // A handle from plain open has no earlier content to go back to; discard just closes it, and
  // nothing was written to it here.
  FileHandle *plain = io->open(name.c_str(), "a");
  ASSERT_NE(nullptr, plain);
  io->discard(plain);
  EXPECT_EQ("old\n", testsupport::readFile(name));
}

// The output of a run (logfile=) goes back to what it held before the run, or at the last
// document kept, and a file the run made goes; a file the run never opened is left alone.
TEST_F(FileIOTest, AnOutputFileGoesBackToWhatItHeldBeforeTheRun) {
  const std::string kept = dir.file("kept.txt");
  const std::string made = dir.file("made.txt");
  const std::string other = dir.file("other.txt");
  testsupport::writeFile(kept, "before\n");
  testsupport::writeFile(other, "other\n");
  // The service is shared, so files remembered from earlier tests have to be dropped before this
  // run begins.
  io->forgetOutputFiles();
  for (const std::string &name : {kept, made}) {
    FileHandle *h = io->openOutputFile(name.c_str(), false);
    ASSERT_NE(nullptr, h);
    io->printf(h, "%s", "first\n");
    EXPECT_EQ(0, io->close(h));
    // This moves the point that a restore goes back to: "first" is now part of the kept content,
    // and only "second", written after it, is taken away again. The file that existed before ends
    // as "before" and "first", the new one as "first" alone.
    io->keepOutputFile(name.c_str());
    h = io->openOutputFile(name.c_str(), false);
    ASSERT_NE(nullptr, h);
    io->printf(h, "%s", "second\n");
    EXPECT_EQ(0, io->close(h));
    io->restoreOutputFile(name.c_str());
  }
  EXPECT_EQ("before\nfirst\n", testsupport::readFile(kept));
  EXPECT_EQ("first\n", testsupport::readFile(made));
  // Without a keep, back to before the run; a file the run never opened is left alone.
  FileHandle *h = io->openOutputFile(made.c_str(), false);
  ASSERT_NE(nullptr, h);
  io->printf(h, "%s", "third\n");
  EXPECT_EQ(0, io->close(h));
  // Forgetting the record and removing the file starts a new run in which the name did not exist.
  // The restore below must then remove the file, not leave it empty.
  io->forgetOutputFiles();
  unlink(made.c_str());
  h = io->openOutputFile(made.c_str(), false);
  ASSERT_NE(nullptr, h);
  io->printf(h, "%s", "fourth\n");
  EXPECT_EQ(0, io->close(h));
  io->restoreOutputFile(made.c_str());
  io->restoreOutputFile(other.c_str());
  EXPECT_FALSE(testsupport::fileExists(made));
  EXPECT_EQ("other\n", testsupport::readFile(other));
  // Leaves no remembered names in the shared service for the tests that follow.
  io->forgetOutputFiles();
}

// With a console the two calls give two prompts with one blank line between them and take one key
// each. Without one, neither prints or waits, so redirected output stays free of prompts.
TEST(KeyboardTest, PageEndPromptsAndWaitsOnlyOnAConsole) {
  for (bool console : {true, false}) {
    testsupport::FakeKeyboard keyboard(console);
    testing::internal::CaptureStdout();
    waitAtPageEnd(true);
    waitAtPageEnd(false);
    std::string out = testing::internal::GetCapturedStdout();
    if (console) {
      EXPECT_EQ("Press any key to continue\n\nPress any key to continue\n", out);
      EXPECT_EQ(2, keyboard.keys);
    } else {
      EXPECT_EQ("", out);
      EXPECT_EQ(0, keyboard.keys);
    }
  }
}

}  // namespace

}  // namespace file_io_test
