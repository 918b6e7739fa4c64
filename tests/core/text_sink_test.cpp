/*
 * Drives the buffered text sink through its global settings and checks what reaches standard
 * output, a file or the JSON text. Writes gather in a buffer counted by textSinkFill, and a full
 * buffer, a page end or a flush sends them on. Each test sets the output mode, file or page length
 * before its first write. None of them restores outputToFile or pageLength itself, so they depend
 * on the fixture's resets between tests.
 */
#include "core/text_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ct_print.h"
#include "core/output_mode.h"
#include "tests/core/output_test_support.h"

namespace text_sink_test {

using testsupport::FakeKeyboard;
using testsupport::readFile;

namespace {

// Resets on both sides of a test: SetUp clears what other suites left in the globals, and TearDown
// keeps this test's settings from reaching the next.
class TextSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetTextSink();
    OutputMode = OUTPUT_MODE_TEXT;
    jsonOutput.clear();
    OutputFileOpenFailed = 0;
  }
  void TearDown() override {
    resetTextSink();
    OutputMode = OUTPUT_MODE_TEXT;
    jsonOutput.clear();
    OutputFileOpenFailed = 0;
  }
  // Runs the writes with standard output captured; returns what reached it.
  template <typename F>
  std::string captured(F f) {
    testing::internal::CaptureStdout();
    f();
    // Empties stdio's buffer, not the sink's. Text still held by the sink is missing from the
    // result unless f calls textSinkFlush.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  // Destroyed with the fixture, after TearDown has reset the sink that was writing into it.
  testsupport::TempDir dir;
};

std::string lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

TEST_F(TextSinkTest, ConsoleTextArrivesInPiecesOfAtMost2047Characters) {
  // The chunking shows on a file, where every flush is one append.
  outputToFile = 1;
  outputFileName = dir.file("out.txt");
  // 5000 characters take three pieces, 2047 + 2047 + 906, and the short last piece is written out
  // too, so the fill ends at 0.
  std::string text(5000, 'a');
  textSinkWrite(text.c_str());
  EXPECT_EQ(0u, textSinkFill);
  EXPECT_EQ(text, readFile(outputFileName));

  std::string exact(2047, 'b');
  textSinkWrite(exact.c_str());
  EXPECT_EQ(2047u, textSinkFill);  // still buffered
  EXPECT_EQ(text, readFile(outputFileName));
  // One character more than fits sends out everything, itself included, so nothing stays behind.
  textSinkPutc(nullptr, 'c');
  EXPECT_EQ(0u, textSinkFill);
  EXPECT_EQ(text + exact + "c", readFile(outputFileName));
}

TEST_F(TextSinkTest, ConsoleOutputIsUnchanged) {
  std::string out = captured([] {
    textSinkPrintf(nullptr, "%s=%d|", "a", 5);
    textSinkPuts(nullptr, "puts|");
    textSinkRepeat(nullptr, '-', 3);
    textSinkRepeat(nullptr, '-', 0);
    // A NUL character and a repeat count of 0 add nothing: the newline follows "---" directly in
    // the expected text.
    textSinkPutc(nullptr, '\0');
    textSinkPutc(nullptr, '\n');
    textSinkWrite(std::string(3000, 'x').c_str());
    textSinkFlush();
  });
  EXPECT_EQ("a=5|puts|---\n" + std::string(3000, 'x'), out);
}

TEST_F(TextSinkTest, FormattingResults) {
  // A null format or text counts as zero characters and leaves the buffer untouched.
  EXPECT_EQ(0, textSinkPrintf(nullptr, nullptr));
  EXPECT_EQ(0, textSinkPuts(nullptr, nullptr));
  textSinkWrite(nullptr);
  EXPECT_EQ(0u, textSinkFill);
  std::string big(9000, 'z');
  outputToFile = 1;
  outputFileName = dir.file("big.txt");
  EXPECT_EQ(9000, textSinkPrintf(nullptr, "%s", big.c_str()));  // longer than the area: kept whole
  textSinkFlush();
  EXPECT_EQ(big, readFile(outputFileName));
}

TEST_F(TextSinkTest, PagesOfTwentyLinesWithPromptAndEmptyLine) {
  FakeKeyboard keyboard;
  pageLength = 20;
  std::string out = captured([] { textSinkWrite(lines(1, 45).c_str()); });
  EXPECT_EQ(lines(1, 20) + "Press any key to continue\n\n" + lines(21, 40) +
                "Press any key to continue\n\n",
            out);
  EXPECT_EQ(2, keyboard.keys);
  EXPECT_EQ(5u, pageLineCount);
  EXPECT_EQ(lines(41, 45), captured([] { textSinkFlush(); }));
}

TEST_F(TextSinkTest, PagingWithoutAConsoleNeitherPromptsNorWaits) {
  // Built with false, the fake reports no console. Waiting for a key there would hang a run with
  // no one to press it.
  FakeKeyboard keyboard(false);
  pageLength = 20;
  std::string out = captured([] {
    textSinkWrite(lines(1, 45).c_str());
    textSinkFlush();
  });
  EXPECT_EQ(lines(1, 45), out);
  EXPECT_EQ(0, keyboard.keys);
}

TEST_F(TextSinkTest, APageEndAtAFullBufferGivesOneFlushAndOnePrompt) {
  FakeKeyboard keyboard;
  pageLength = 1;
  // With the newline, a full buffer and a page end fall on the same character. Handling them
  // separately could flush or prompt twice.
  std::string text(2046, 'p');
  text += "\n";  // the 2047th character ends the page
  std::string out = captured([&] { textSinkWrite(text.c_str()); });
  EXPECT_EQ(text + "Press any key to continue\n\n", out);
  EXPECT_EQ(1, keyboard.keys);
}

TEST_F(TextSinkTest, PagedTextToAFilePromptsOnTheConsole) {
  FakeKeyboard keyboard;
  pageLength = 2;
  outputToFile = 1;
  outputFileName = dir.file("paged.txt");
  std::string out = captured([] {
    // The page ends after "b", so there is one prompt. It goes to the console and stays out of the
    // file.
    textSinkWrite("a\nb\nc\n");
    textSinkFlush();
  });
  EXPECT_EQ("Press any key to continue\n\n", out);
  EXPECT_EQ("a\nb\nc\n", readFile(outputFileName));
}

TEST_F(TextSinkTest, JsonModeCollectsTextAndLeavesTheBufferAlone) {
  OutputMode = OUTPUT_MODE_JSON;
  pageLength = 1;  // JSON is never paged
  std::string out = captured([] {
    // The text goes straight into jsonOutput, so the flush has nothing to print.
    textSinkWrite("{\n}\n");
    textSinkFlush();
  });
  EXPECT_EQ("", out);
  EXPECT_EQ("{\n}\n", jsonOutput);
  EXPECT_EQ(0u, textSinkFill);
}

TEST_F(TextSinkTest, FileOutputAppendsThroughOneHandleUntilItIsClosed) {
  outputToFile = 1;
  outputFileName = dir.file("log.txt");
  testsupport::writeFile(outputFileName, "before\n");
  textSinkWrite("one\n");
  textSinkFlush();
  // Stops the test on a null handle; otherwise two nulls would pass the comparison below as one
  // handle.
  ASSERT_NE(nullptr, outputFileHandle);
  FileHandle *first = outputFileHandle;
  textSinkWrite("two\n");
  textSinkFlush();
  EXPECT_EQ(first, outputFileHandle);
  EXPECT_EQ("before\none\ntwo\n", readFile(outputFileName));
}

TEST_F(TextSinkTest, AnOutputFileThatCannotBeOpenedIsReported) {
  outputToFile = 1;
  // The parent directories are not created, so the open fails. The text is dropped instead of
  // going to the console, and the buffer is emptied.
  outputFileName = dir.file("missing/dir/out.txt");
  std::string out = captured([] {
    textSinkWrite("result\n");
    textSinkFlush();
  });
  EXPECT_EQ("", out);
  EXPECT_EQ(1, OutputFileOpenFailed);
  EXPECT_EQ(0u, textSinkFill);
}

TEST_F(TextSinkTest, AFailedWriteSetsDriveFullAndNothingIsWrittenPastTheGap) {
  testsupport::FullDisk full;
  outputToFile = 1;
  outputFileName = full.path;
  textSinkWrite("first\n");
  textSinkFlush();
  EXPECT_EQ(1, DriveFull);
  // Text written after a loss would leave a hole in the file, so this round must keep DriveFull
  // set and still empty the buffer.
  textSinkWrite("second\n");
  textSinkFlush();
  EXPECT_EQ(1, DriveFull);
  EXPECT_EQ(0u, textSinkFill);
}

}  // namespace

}  // namespace text_sink_test
