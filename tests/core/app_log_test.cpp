/*
 * Runs the application log against real files in a temporary folder that is also the current
 * directory. Reading the configuration fills one set of settings shared by the whole process and
 * then rotates the log, so existing logs must be laid out before the configuration is read.
 * Messages logged afterwards are filtered by the configured level and appended to the configured
 * file. The tests look at the files left behind, the settings, and what goes to standard error
 * when a file is refused. Because the settings outlive a test, they are reset around each one and
 * between the cases of a loop.
 */
#include "core/app_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>

#include "platform/host/file_system_faults.h"
#include "platform/os.h"
#include "tests/core/output_test_support.h"

namespace app_log_test {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class AppLogTest : public ::testing::Test {
 protected:
  // Reset on both sides, so a test neither inherits settings from earlier code in the process nor
  // leaves its own behind.
  void SetUp() override { AppLogConfig::resetSettings(); }
  void TearDown() override { AppLogConfig::resetSettings(); }

  // Reading also rotates, so logs that are to be moved must exist before this call. The assertion
  // returns only from this helper: after a failure the test itself goes on.
  void configure(const std::string &ini) {
    writeFile(dir.file("arvocliconf.ini"), ini);
    ASSERT_EQ(0, AppLogConfig::readConfig());
  }
  // A log that does not exist reads as an empty string, so tests that care about the difference
  // also ask whether the file exists.
  std::string log(const char *name = "arvocli.log") { return readFile(dir.file(name)); }

  // Must stay above cwd, which is built from its path. Members are destroyed in reverse order, so
  // the old working directory is back before the folder goes.
  testsupport::TempDir dir;
  testsupport::ScopedCwd cwd{dir.path()};
};

TEST_F(AppLogTest, WithoutConfigurationNothingIsWrittenAndNothingRotated) {
  // 2 MiB is twice the default rotation size of 1 MiB, so the log would be moved if rotation ran
  // without a configuration.
  writeFile(dir.file("arvocli.log"), std::string(2 << 20, 'x'));
  EXPECT_EQ(-1, AppLogConfig::readConfig());
  appLog(AppLogLevel::CRITICAL, "Entering main");
  EXPECT_EQ(size_t(2 << 20), log().size());
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.1")));
}

TEST_F(AppLogTest, LineHasStampTagAndMessage) {
  configure("DEBUGLEVEL=9\n");
  appLog(AppLogLevel::INFO, "Entering %s::%s", "VWCliRootCp", "process");
  // 7 passes the filter of 9 but has no tag of its own.
  appLog(7, "odd level");
  std::string text = log();
  // The day is padded with a space, not a zero, and the seconds may start with 6 to allow for a
  // leap second.
  std::regex line(
      "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
      "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3} [0-9]{4} : ");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, line)) << text;
  EXPECT_EQ(0, m.position(0));
  EXPECT_EQ(m.str(0) + "INFO      : Entering VWCliRootCp::process\n",
            text.substr(0, text.find('\n') + 1));
  std::string second = text.substr(text.find('\n') + 1);
  // Without a tag, its padding and second colon are missing too: the separator is followed by one
  // more space and then the message.
  EXPECT_EQ(":  odd level\n", second.substr(second.find(" : ") + 1));
}

TEST_F(AppLogTest, LevelFilter) {
  // A message is written when its level is not above DEBUGLEVEL. Zero, negative values and text
  // that is no number turn logging off, and values above 4 add nothing further.
  struct {
    const char *level;
    std::string expectedTags;
  } cases[] = {
      {"0", ""},
      {"-2", ""},
      {"3", "CRITICAL  :WARNING   :INFO      :"},
      {"4", "CRITICAL  :WARNING   :INFO      :EVERYTHING:"},
      {"9", "CRITICAL  :WARNING   :INFO      :EVERYTHING:"},
      {"abc", ""},
  };
  for (const auto &c : cases) {
    AppLogConfig::resetSettings();
    // These logs are far too small to rotate, so lines of the previous case would remain in the
    // file and be counted again.
    unlink(dir.file("arvocli.log").c_str());
    configure(std::string("DEBUGLEVEL=") + c.level + "\n");
    for (uint32_t level = 1; level <= 4; ++level) appLog(level, "m");
    std::string text = log(), tags;
    std::istringstream lines(text);
    // Skips the three characters of the first " : " and takes 11: a tag padded to 10 and its
    // colon, as in "CRITICAL  :".
    for (std::string line; std::getline(lines, line);) tags += line.substr(line.find(" : ") + 3, 11);
    EXPECT_EQ(c.expectedTags, tags) << "DEBUGLEVEL=" << c.level;
    // With nothing to write, the log file is not even created.
    EXPECT_EQ(!c.expectedTags.empty(), fileExists(dir.file("arvocli.log")));
  }
}

TEST_F(AppLogTest, ConfigurationLinesTrimCommentsAndKeys) {
  configure(
      "# comment line\n"
      "\n"
      "  DEBUGLEVEL  =  2   # trailing comment\n"
      "debuglevel=4\n"
      "ROTATELOGCOUNT=5\n"
      "ROTATELOGCOUNT=7\n"
      "ROTATELOGSIZE=2048\n"
      "LOGFILENAME=\n"
      "LOGFILENAME\n"
      "UNKNOWN=1\n");
  // Keys are case sensitive, so "debuglevel=4" leaves the 2 alone. Of two equal keys the later
  // wins, and a key without a value keeps the default name. The rotation size is given in KiB:
  // 2048 becomes 2097152 bytes.
  const AppLogSettings &s = AppLogConfig::settings();
  EXPECT_EQ(2, s.level);
  EXPECT_EQ(7, s.rotateCount);
  EXPECT_EQ(2048u << 10, s.rotateSize);
  EXPECT_STREQ("arvocli.log", s.fileName);
}

TEST_F(AppLogTest, AValueEndsAtTheNextEqualsSign) {
  // Neighbouring equals signs count as one separator, so the value is not empty here, and "rest"
  // is dropped.
  configure("LOGFILENAME==trace.log=rest\n");
  EXPECT_STREQ("trace.log", AppLogConfig::settings().fileName);
}

// A name is accepted only if it has no slash or backslash, ends in ".log" in either case, and has
// something before that ending. Anything else leaves the default name.
TEST_F(AppLogTest, LogFileNameStaysAPlainLogFileInTheCurrentDirectory) {
  struct {
    const char *value;
    const char *result;
  } cases[] = {
      {"mine.log", "mine.log"},
      {"TRACE.LOG", "TRACE.LOG"},
      {"../elsewhere.log", "arvocli.log"},
      {"/etc/passwd", "arvocli.log"},
      {"C:\\Windows\\x.log", "arvocli.log"},
      {"sub\\x.log", "arvocli.log"},
      {"notes.txt", "arvocli.log"},
      {".log", "arvocli.log"},
  };
  for (const auto &c : cases) {
    AppLogConfig::resetSettings();
    configure(std::string("LOGFILENAME=") + c.value + "\n");
    EXPECT_STREQ(c.result, AppLogConfig::settings().fileName) << c.value;
  }
  // 47 characters and the 4 of ".log" make 51, the longest name accepted.
  std::string longest = std::string(47, 'n') + ".log";
  configure("LOGFILENAME=" + longest + "\n");
  EXPECT_EQ(longest, AppLogConfig::settings().fileName);
  configure("LOGFILENAME=n" + longest + "\n");  // 52 characters: refused
  // There was no reset in between, so this shows that a refused name keeps the one already set and
  // does not go back to the default.
  EXPECT_EQ(longest, AppLogConfig::settings().fileName);
}

TEST_F(AppLogTest, ConfiguredFileIsWrittenAndRotated) {
  writeFile(dir.file("mine.log"), "old");
  // Size 0 makes even the 3-byte log due for rotation. The rotation has to use the name from this
  // same configuration, not the default one.
  configure("DEBUGLEVEL=1\nLOGFILENAME=mine.log\nROTATELOGSIZE=0\n");
  EXPECT_EQ("old", readFile(dir.file("mine.log.1")));
  appLog(1, "new");
  EXPECT_NE(std::string::npos, log("mine.log").find("CRITICAL  : new\n"));
}

TEST_F(AppLogTest, RotationShiftsTheNumberedLogs) {
  // Reaching the size is enough; the next test stays one byte below it and nothing moves.
  writeFile(dir.file("arvocli.log"), std::string(1 << 20, 'c'));  // exactly the size
  writeFile(dir.file("arvocli.log.1"), "one");
  writeFile(dir.file("arvocli.log.2"), "two");
  writeFile(dir.file("arvocli.log.3"), "three");
  configure("DEBUGLEVEL=1\n");
  EXPECT_FALSE(fileExists(dir.file("arvocli.log")));
  EXPECT_EQ(size_t(1 << 20), readFile(dir.file("arvocli.log.1")).size());
  EXPECT_EQ("one", readFile(dir.file("arvocli.log.2")));
  // The default count is 3, so "two" takes the last place and "three" is lost. Moving has to go
  // from the highest number down, or each log would overwrite the next before that one was moved.
  EXPECT_EQ("two", readFile(dir.file("arvocli.log.3")));
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.4")));
}

TEST_F(AppLogTest, NoRotationBelowTheSizeAndOnlyARenameForCountsOfOneOrLess) {
  writeFile(dir.file("arvocli.log"), std::string((1 << 20) - 1, 'c'));
  configure("DEBUGLEVEL=1\n");
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.1")));

  // With these counts the log still moves to ".1", but the higher numbers are not touched.
  for (const char *count : {"1", "0", "-4"}) {
    AppLogConfig::resetSettings();
    writeFile(dir.file("arvocli.log"), "now");
    writeFile(dir.file("arvocli.log.2"), "kept");
    configure(std::string("ROTATELOGSIZE=0\nROTATELOGCOUNT=") + count + "\n");
    EXPECT_EQ("now", readFile(dir.file("arvocli.log.1"))) << count;
    EXPECT_EQ("kept", readFile(dir.file("arvocli.log.2"))) << count;
  }
}

TEST_F(AppLogTest, HugeRotationSizesMeanNeverInsteadOfWrappingAround) {
  // 4194304 KiB is 2^32 bytes, which would wrap to 0 in 32 bits and rotate at every start. The
  // second value does not fit 32 bits even before it is scaled.
  configure("ROTATELOGSIZE=4194304\n");
  EXPECT_EQ(UINT32_MAX, AppLogConfig::settings().rotateSize);
  configure("ROTATELOGSIZE=99999999999\n");
  EXPECT_EQ(UINT32_MAX, AppLogConfig::settings().rotateSize);
}

TEST_F(AppLogTest, LongMessagesAreCutAtTheBufferSize) {
  configure("DEBUGLEVEL=1\n");
  std::string big(5000, 'm');
  appLog(1, "%s", big.c_str());
  std::string text = log();
  // The prefix searched for is 12 characters long. The limit applies to the message alone: 2047
  // characters, which with a terminating zero fill 2048 bytes, and the newline is still added
  // after the cut.
  std::string message = text.substr(text.find("CRITICAL  : ") + 12);
  EXPECT_EQ(std::string(2047, 'm') + "\n", message);
}

// A configuration file that is no regular file is refused at once (a FIFO would block every
// command, /dev/zero never end) with a message naming the rule; the defaults stay.
TEST_F(AppLogTest, OnlyARegularConfigurationFileIsRead) {
  // Each refusal must return -1 and leave the level at 0, while the link case returns 0 and sets
  // level 3.
  const struct {
    const char *what;
    const char *message;
  } cases[] = {
      {"fifo", "\"arvocliconf.ini\" is a FIFO, not a regular file: the log settings are not read\n"},
      {"folder", "\"arvocliconf.ini\" is a directory, not a regular file: the log settings are not read\n"},
      {"zero", "\"arvocliconf.ini\" is a device, not a regular file: the log settings are not read\n"},
      {"large", "\"arvocliconf.ini\" is larger than the 65536 bytes allowed: the log settings are not read\n"},
      {"link", ""},  // a link to a regular file is read
  };
  const std::string ini = dir.file("arvocliconf.ini");
  for (const auto &c : cases) {
    AppLogConfig::resetSettings();
    // unlink removes files, FIFOs and links but not a directory, and rmdir only a directory. One
    // of the two is expected to fail, so neither result is checked.
    unlink(ini.c_str());
    rmdir(ini.c_str());
    std::string what = c.what;
    if (what == "fifo") {
      ASSERT_EQ(0, mkfifo(ini.c_str(), 0644));
    } else if (what == "folder") {
      ASSERT_EQ(0, mkdir(ini.c_str(), 0755));
    } else if (what == "zero") {
      // The message for this case says device, not link: for the configuration the target of a
      // link is what is judged, unlike for the log itself.
      ASSERT_EQ(0, symlink("/dev/zero", ini.c_str()));
    }
    // 13 bytes of setting and 65536 of filler give 65549, over the limit. The setting comes first,
    // so reading just the allowed part would show as level 3.
    if (what == "large") writeFile(ini, "DEBUGLEVEL=3\n" + std::string(64 << 10, '#'));
    if (what == "link") {
      writeFile(dir.file("real.ini"), "DEBUGLEVEL=3\n");
      // A relative target is resolved from the link's own folder, so this points to the file
      // written above.
      ASSERT_EQ(0, symlink("real.ini", ini.c_str()));
    }
    testing::internal::CaptureStderr();
    const int32_t result = AppLogConfig::readConfig();
    EXPECT_EQ(c.message, testing::internal::GetCapturedStderr()) << what;
    EXPECT_EQ(what == "link" ? 0 : -1, result) << what;
    EXPECT_EQ(what == "link" ? 3 : 0, AppLogConfig::settings().level) << what;
  }
}

// A configuration file there that cannot be read, and a log that cannot be written, were
// passed by without a word; a missing one still is.
TEST_F(AppLogTest, ConfigurationAndLogFilesThatCannotBeUsedAreNamed) {
  const std::string ini = dir.file("arvocliconf.ini");
  struct Case {
    const char *name;
    const char *message;
  };
  const Case cases[] = {
      {"missing", ""},
      {"denied", "\"arvocliconf.ini\" cannot be opened: Permission denied: the log settings are not read\n"},
      {"loop", "\"arvocliconf.ini\" cannot be opened: Too many levels of symbolic links: the log settings "
               "are not read\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AppLogConfig::resetSettings();
    unlink(ini.c_str());
    unlink(dir.file("other.ini").c_str());
    const std::string name = c.name;
    if (name == "denied") {
      writeFile(ini, "DEBUGLEVEL=3\n");
      // The denial is injected because permission bits would not stop a test run as root.
      platform::host::denyFiles(ini);
    } else if (name == "loop") {
      // Two links that point at each other can never be resolved, which the system reports as too
      // many levels.
      ASSERT_EQ(0, symlink("other.ini", ini.c_str()));
      ASSERT_EQ(0, symlink("arvocliconf.ini", dir.file("other.ini").c_str()));
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, AppLogConfig::readConfig());
    // The denial has to end before the next case sets up its files, and also when an expectation
    // has failed.
    platform::host::endFileSystemFaults();
    EXPECT_EQ(c.message, testing::internal::GetCapturedStderr());
    EXPECT_EQ(0, AppLogConfig::settings().level);
  }

  // The log, once for the run, whether it is there or not.
  for (bool there : {false, true}) {
    SCOPED_TRACE(there ? "there" : "not there");
    // The message is given once until the settings are reset, so this call is what lets the second
    // pass see it again.
    AppLogConfig::resetSettings();
    unlink(ini.c_str());
    unlink(dir.file("arvocli.log").c_str());
    configure("DEBUGLEVEL=1\n");
    if (there) writeFile(dir.file("arvocli.log"), "old\n");
    platform::host::denyFiles(dir.file("arvocli.log"));
    testing::internal::CaptureStderr();
    // Two messages, but one complaint expected: the failure is remembered after the first.
    appLog(1, "first");
    appLog(1, "second");
    platform::host::endFileSystemFaults();
    EXPECT_EQ("\"arvocli.log\" cannot be opened: Permission denied: nothing is logged\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(there ? "old\n" : "", readFile(dir.file("arvocli.log")));
  }
}

TEST_F(AppLogTest, TheConfigurationTextIsReadInLinesOfAtMost254Bytes) {
  // The tail of a long line counts as a line of its own.
  std::string text = std::string(250, ' ') + "#" + "xxx\nDEBUGLEVEL=2" + std::string(254 - 12, ' ') +
                     "ROTATELOGCOUNT=9\n";
  // The first 254 bytes are 250 spaces, the '#' and "xxx". After the newline, 12 bytes of setting
  // and 242 spaces fill another 254, so ROTATELOGCOUNT starts a line of its own although no
  // newline stands before it. Read as one line, it would be part of the level's value.
  AppLogConfig::applyConfigText(text.data(), text.size());
  EXPECT_EQ(2, AppLogConfig::settings().level);
  EXPECT_EQ(9, AppLogConfig::settings().rotateCount);
  // A zero byte ends what a line says.
  const char withZero[] = "DEBUGLEVEL=4\0junk\nLOGFILENAME=z.log";
  // sizeof less one drops only the final terminator and keeps the zero inside, where strlen would
  // stop. Reading resumes after the newline behind "junk", and the last line counts without a
  // newline.
  AppLogConfig::applyConfigText(withZero, sizeof withZero - 1);
  EXPECT_EQ(4, AppLogConfig::settings().level);
  EXPECT_STREQ("z.log", AppLogConfig::settings().fileName);
}

// One command appended 154 lines to what a linked log pointed at: the log is never written
// through a link, and says so once.
TEST_F(AppLogTest, ALinkedLogIsNotFollowed) {
  writeFile(dir.file("target"), "mine\n");
  ASSERT_EQ(0, symlink("target", dir.file("arvocli.log").c_str()));
  configure("DEBUGLEVEL=1\n");
  testing::internal::CaptureStderr();
  appLog(1, "first");
  appLog(1, "second");
  EXPECT_EQ("\"arvocli.log\" is a symbolic link, not a regular file: nothing is logged\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ("mine\n", readFile(dir.file("target")));
  ASSERT_EQ(0, unlink(dir.file("arvocli.log").c_str()));
  ASSERT_EQ(0, symlink("missing", dir.file("arvocli.log").c_str()));
  // Opening a dangling link for appending would normally create its target, so checking only links
  // that lead to an existing file would not be enough.
  appLog(1, "third");
  EXPECT_FALSE(fileExists(dir.file("missing")));
}

TEST_F(AppLogTest, RotationMovesOnlyRegularFiles) {
  // A directory of the log's name is never renamed, whatever the size limit.
  ASSERT_EQ(0, mkdir(dir.file("arvocli.log").c_str(), 0755));
  // With size 0 a directory would count as large enough, so only its kind keeps it in place.
  configure("DEBUGLEVEL=1\nROTATELOGSIZE=0\n");
  struct stat st;
  EXPECT_EQ(0, stat(dir.file("arvocli.log").c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.1")));
  ASSERT_EQ(0, rmdir(dir.file("arvocli.log").c_str()));

  // Numbered names that are no regular file stay: a directory at the end is not removed,
  // and nothing is moved onto it while nothing regular stands below it.
  AppLogConfig::resetSettings();
  writeFile(dir.file("arvocli.log"), "now");
  writeFile(dir.file("arvocli.log.1"), "one");
  ASSERT_EQ(0, mkdir(dir.file("arvocli.log.3").c_str(), 0755));
  // Number 2 is free, so "one" can move there and the directory at 3 is in nobody's way. The next
  // test has a log just below the odd name, and there the whole rotation is called off.
  configure("ROTATELOGSIZE=0\nROTATELOGCOUNT=3\n");
  EXPECT_EQ(0, stat(dir.file("arvocli.log.3").c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ("one", readFile(dir.file("arvocli.log.2")));
  EXPECT_EQ("now", readFile(dir.file("arvocli.log.1")));
}

// A FIFO, a socket or a link (to a file, to a device) where the rotation would rename a log
// was renamed over: now the rotation says so and leaves every name as it was.
TEST_F(AppLogTest, RotationNeverRenamesOntoAFileThatIsNotRegular) {
  struct Case {
    const char *name;
    const char *at;    // the numbered name that is no regular file
    const char *kind;  // as named on standard error
  };
  // In the last case the log could move only after ".1" had moved onto the FIFO. Every target must
  // therefore be checked before the first rename, or the set would be left half shifted.
  const Case cases[] = {
      {"fifo first", "arvocli.log.1", "a FIFO"},
      {"socket first", "arvocli.log.1", "a socket"},
      {"link to a file", "arvocli.log.1", "a symbolic link"},
      {"link to a device", "arvocli.log.1", "a symbolic link"},
      {"fifo above a log", "arvocli.log.2", "a FIFO"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AppLogConfig::resetSettings();
    // unlink is enough for each kind used here, as none of the cases makes a directory.
    for (const char *name : {"arvocli.log.1", "arvocli.log.2", "arvocli.log.3", "kept"}) {
      unlink(dir.file(name).c_str());
    }
    writeFile(dir.file("arvocli.log"), "now");
    const std::string at = dir.file(c.at);
    const std::string name = c.name;
    // A regular log at ".1" is needed so that the rotation has something to move onto ".2".
    if (c.at != std::string("arvocli.log.1")) writeFile(dir.file("arvocli.log.1"), "one");
    if (name.find("fifo") == 0) {
      ASSERT_EQ(0, mkfifo(at.c_str(), 0644));
    } else if (name == "socket first") {
      ASSERT_TRUE(testsupport::makeSocket(at));
    } else {
      writeFile(dir.file("kept"), "kept");
      ASSERT_EQ(0, symlink(name == "link to a file" ? "kept" : "/dev/null", at.c_str()));
    }
    const platform::FileKind before = platform::fileFactsOf(at.c_str()).kind;
    testing::internal::CaptureStderr();
    configure("ROTATELOGSIZE=0\nROTATELOGCOUNT=3\n");
    EXPECT_EQ("\"" + std::string(c.at) + "\" is " + c.kind + ", not a regular file: the log is not rotated\n",
              testing::internal::GetCapturedStderr());
    // The kind is compared, not mere existence: after a rename onto it the name would still exist,
    // but as a regular file.
    EXPECT_EQ(before, platform::fileFactsOf(at.c_str()).kind);
    EXPECT_EQ("now", readFile(dir.file("arvocli.log")));
    if (c.at != std::string("arvocli.log.1")) {
      EXPECT_EQ("one", readFile(dir.file("arvocli.log.1")));
    }
    if (name == "link to a file") {
      EXPECT_EQ("kept", readFile(dir.file("kept")));
    }
  }
}

TEST_F(AppLogTest, TheRotationCountHasACeiling) {
  writeFile(dir.file("arvocli.log"), "now");
  // 100 is the highest number kept, so this log is the one to be dropped, even though no ".99"
  // exists to replace it.
  writeFile(dir.file("arvocli.log.100"), "last");
  const auto start = std::chrono::steady_clock::now();
  configure("ROTATELOGSIZE=0\nROTATELOGCOUNT=2147483647\n");
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(kMaxRotateLogCount, AppLogConfig::settings().rotateCount);
  // Going through two thousand million names would take far longer, so the time shows that the
  // count is limited before the loop uses it.
  EXPECT_LT(spent, std::chrono::seconds(2));
  EXPECT_EQ("now", readFile(dir.file("arvocli.log.1")));
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.100")));  // the oldest one goes
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.101")));
}

TEST(AppLogTrim, StripsBothEnds) {
  // Trimming works on the caller's buffer, so these are writable arrays and not literals. Blank
  // text gives an empty string, and a null pointer is handed back as null.
  char a[] = " \t key \r\n";
  EXPECT_STREQ("key", AppLogConfig::trim(a));
  char b[] = "   ";
  EXPECT_STREQ("", AppLogConfig::trim(b));
  EXPECT_EQ(nullptr, AppLogConfig::trim(nullptr));
}

}  // namespace

}  // namespace app_log_test
