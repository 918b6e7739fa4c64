#include "core/app_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>

#include "tests/core/output_test_support.h"

namespace app_log_test {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class AppLogTest : public ::testing::Test {
 protected:
  void SetUp() override { AppLogConfig::resetSettings(); }
  void TearDown() override { AppLogConfig::resetSettings(); }

  void configure(const std::string &ini) {
    writeFile(dir.file("arvocliconf.ini"), ini);
    ASSERT_EQ(0, AppLogConfig::readConfig());
  }
  std::string log(const char *name = "arvocli.log") { return readFile(dir.file(name)); }

  testsupport::TempDir dir;
  testsupport::ScopedCwd cwd{dir.path()};
};

TEST_F(AppLogTest, WithoutConfigurationNothingIsWrittenAndNothingRotated) {
  writeFile(dir.file("arvocli.log"), std::string(2 << 20, 'x'));
  EXPECT_EQ(-1, AppLogConfig::readConfig());
  appLog(AppLogLevel::CRITICAL, "Entering main");
  EXPECT_EQ(size_t(2 << 20), log().size());
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.1")));
}

TEST_F(AppLogTest, LineHasStampTagAndMessage) {
  configure("DEBUGLEVEL=9\n");
  appLog(AppLogLevel::INFO, "Entering %s::%s", "VWCliRootCp", "process");
  appLog(7, "odd level");
  std::string text = log();
  std::regex line(
      "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
      "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3} [0-9]{4} : ");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, line)) << text;
  EXPECT_EQ(0, m.position(0));
  EXPECT_EQ(m.str(0) + "INFO      : Entering VWCliRootCp::process\n",
            text.substr(0, text.find('\n') + 1));
  std::string second = text.substr(text.find('\n') + 1);
  EXPECT_EQ(":  odd level\n", second.substr(second.find(" : ") + 1));
}

TEST_F(AppLogTest, LevelFilter) {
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
    unlink(dir.file("arvocli.log").c_str());
    configure(std::string("DEBUGLEVEL=") + c.level + "\n");
    for (uint32_t level = 1; level <= 4; ++level) appLog(level, "m");
    std::string text = log(), tags;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) tags += line.substr(line.find(" : ") + 3, 11);
    EXPECT_EQ(c.expectedTags, tags) << "DEBUGLEVEL=" << c.level;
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
  const AppLogSettings &s = AppLogConfig::settings();
  EXPECT_EQ(2, s.level);
  EXPECT_EQ(7, s.rotateCount);
  EXPECT_EQ(2048u << 10, s.rotateSize);
  EXPECT_STREQ("arvocli.log", s.fileName);
}

TEST_F(AppLogTest, AValueEndsAtTheNextEqualsSign) {
  configure("LOGFILENAME==trace.log=rest\n");
  EXPECT_STREQ("trace.log", AppLogConfig::settings().fileName);
}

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
  std::string longest = std::string(47, 'n') + ".log";
  configure("LOGFILENAME=" + longest + "\n");
  EXPECT_EQ(longest, AppLogConfig::settings().fileName);
  configure("LOGFILENAME=n" + longest + "\n");  // 52 characters: refused
  EXPECT_EQ(longest, AppLogConfig::settings().fileName);
}

TEST_F(AppLogTest, ConfiguredFileIsWrittenAndRotated) {
  writeFile(dir.file("mine.log"), "old");
  configure("DEBUGLEVEL=1\nLOGFILENAME=mine.log\nROTATELOGSIZE=0\n");
  EXPECT_EQ("old", readFile(dir.file("mine.log.1")));
  appLog(1, "new");
  EXPECT_NE(std::string::npos, log("mine.log").find("CRITICAL  : new\n"));
}

TEST_F(AppLogTest, RotationShiftsTheNumberedLogs) {
  writeFile(dir.file("arvocli.log"), std::string(1 << 20, 'c'));  // exactly the size
  writeFile(dir.file("arvocli.log.1"), "one");
  writeFile(dir.file("arvocli.log.2"), "two");
  writeFile(dir.file("arvocli.log.3"), "three");
  configure("DEBUGLEVEL=1\n");
  EXPECT_FALSE(fileExists(dir.file("arvocli.log")));
  EXPECT_EQ(size_t(1 << 20), readFile(dir.file("arvocli.log.1")).size());
  EXPECT_EQ("one", readFile(dir.file("arvocli.log.2")));
  EXPECT_EQ("two", readFile(dir.file("arvocli.log.3")));
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.4")));
}

TEST_F(AppLogTest, NoRotationBelowTheSizeAndOnlyARenameForCountsOfOneOrLess) {
  writeFile(dir.file("arvocli.log"), std::string((1 << 20) - 1, 'c'));
  configure("DEBUGLEVEL=1\n");
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.1")));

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
  std::string message = text.substr(text.find("CRITICAL  : ") + 12);
  EXPECT_EQ(std::string(2047, 'm') + "\n", message);
}

// A configuration file that is no regular file is refused at once (a FIFO would block every
// command, /dev/zero never end) with a message naming the rule; the defaults stay.
TEST_F(AppLogTest, OnlyARegularConfigurationFileIsRead) {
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
    unlink(ini.c_str());
    rmdir(ini.c_str());
    std::string what = c.what;
    if (what == "fifo") {
      ASSERT_EQ(0, mkfifo(ini.c_str(), 0644));
    } else if (what == "folder") {
      ASSERT_EQ(0, mkdir(ini.c_str(), 0755));
    } else if (what == "zero") {
      ASSERT_EQ(0, symlink("/dev/zero", ini.c_str()));
    }
    if (what == "large") writeFile(ini, "DEBUGLEVEL=3\n" + std::string(64 << 10, '#'));
    if (what == "link") {
      writeFile(dir.file("real.ini"), "DEBUGLEVEL=3\n");
      ASSERT_EQ(0, symlink("real.ini", ini.c_str()));
    }
    testing::internal::CaptureStderr();
    const int32_t result = AppLogConfig::readConfig();
    EXPECT_EQ(c.message, testing::internal::GetCapturedStderr()) << what;
    EXPECT_EQ(what == "link" ? 0 : -1, result) << what;
    EXPECT_EQ(what == "link" ? 3 : 0, AppLogConfig::settings().level) << what;
  }
}

TEST_F(AppLogTest, TheConfigurationTextIsReadInLinesOfAtMost254Bytes) {
  // The tail of a long line counts as a line of its own.
  std::string text = std::string(250, ' ') + "#" + "xxx\nDEBUGLEVEL=2" + std::string(254 - 12, ' ') +
                     "ROTATELOGCOUNT=9\n";
  AppLogConfig::applyConfigText(text.data(), text.size());
  EXPECT_EQ(2, AppLogConfig::settings().level);
  EXPECT_EQ(9, AppLogConfig::settings().rotateCount);
  // A zero byte ends what a line says.
  const char withZero[] = "DEBUGLEVEL=4\0junk\nLOGFILENAME=z.log";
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
  appLog(1, "third");
  EXPECT_FALSE(fileExists(dir.file("missing")));
}

TEST_F(AppLogTest, RotationMovesOnlyRegularFiles) {
  // A directory of the log's name is never renamed, whatever the size limit.
  ASSERT_EQ(0, mkdir(dir.file("arvocli.log").c_str(), 0755));
  configure("DEBUGLEVEL=1\nROTATELOGSIZE=0\n");
  struct stat st;
  EXPECT_EQ(0, stat(dir.file("arvocli.log").c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.1")));
  ASSERT_EQ(0, rmdir(dir.file("arvocli.log").c_str()));

  // Numbered names that are no regular file stay: a directory at the end is not removed,
  // a link in between is not moved up, and its target is left alone.
  AppLogConfig::resetSettings();
  writeFile(dir.file("arvocli.log"), "now");
  writeFile(dir.file("kept"), "kept");
  ASSERT_EQ(0, symlink("kept", dir.file("arvocli.log.1").c_str()));
  ASSERT_EQ(0, mkdir(dir.file("arvocli.log.3").c_str(), 0755));
  configure("ROTATELOGSIZE=0\nROTATELOGCOUNT=3\n");
  EXPECT_EQ(0, stat(dir.file("arvocli.log.3").c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.2")));
  EXPECT_EQ("now", readFile(dir.file("arvocli.log.1")));  // the link's name is taken over
  EXPECT_EQ("kept", readFile(dir.file("kept")));
}

TEST_F(AppLogTest, TheRotationCountHasACeiling) {
  writeFile(dir.file("arvocli.log"), "now");
  writeFile(dir.file("arvocli.log.100"), "last");
  const auto start = std::chrono::steady_clock::now();
  configure("ROTATELOGSIZE=0\nROTATELOGCOUNT=2147483647\n");
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(kMaxRotateLogCount, AppLogConfig::settings().rotateCount);
  EXPECT_LT(spent, std::chrono::seconds(2));
  EXPECT_EQ("now", readFile(dir.file("arvocli.log.1")));
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.100")));  // the oldest one goes
  EXPECT_FALSE(fileExists(dir.file("arvocli.log.101")));
}

TEST(AppLogTrim, StripsBothEnds) {
  char a[] = " \t key \r\n";
  EXPECT_STREQ("key", AppLogConfig::trim(a));
  char b[] = "   ";
  EXPECT_STREQ("", AppLogConfig::trim(b));
  EXPECT_EQ(nullptr, AppLogConfig::trim(nullptr));
}

}  // namespace

}  // namespace app_log_test
