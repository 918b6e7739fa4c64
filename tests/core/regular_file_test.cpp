#include "core/regular_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/core/output_test_support.h"

namespace regular_file_test {

using platform::FileKind;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// A folder with one of each kind of name the rule must tell apart.
class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(path("plain"), "12345678");
    ASSERT_EQ(0, mkdir(path("folder").c_str(), 0755));
    ASSERT_EQ(0, mkfifo(path("fifo").c_str(), 0644));
    ASSERT_EQ(0, symlink("plain", path("to-plain").c_str()));
    ASSERT_EQ(0, symlink("/dev/zero", path("to-zero").c_str()));
    ASSERT_EQ(0, symlink("missing", path("dangling").c_str()));
  }
  std::string path(const char *name) const { return dir.file(name); }

  testsupport::TempDir dir;
};

struct ReadCase {
  const char *name;
  uint64_t limit;
  FileRule rule;
  FileKind kind;
};

TEST_F(RegularFileTest, ReadsOnlyRegularFilesWithinTheirLimit) {
  const ReadCase cases[] = {
      {"plain", 8, FileRule::ACCEPTED, FileKind::REGULAR},
      {"plain", 7, FileRule::TOO_LARGE, FileKind::REGULAR},
      {"to-plain", 8, FileRule::ACCEPTED, FileKind::REGULAR},  // a link to read is followed
      {"folder", 100, FileRule::NOT_REGULAR, FileKind::DIRECTORY},
      {"fifo", 100, FileRule::NOT_REGULAR, FileKind::FIFO},  // never waited on
      {"to-zero", 100, FileRule::NOT_REGULAR, FileKind::DEVICE},
      {"dangling", 100, FileRule::ABSENT, FileKind::ABSENT},
      {"missing", 100, FileRule::ABSENT, FileKind::ABSENT},
  };
  for (const ReadCase &c : cases) {
    std::string contents = "left";
    FileCheck check;
    EXPECT_EQ(c.rule, readRegularFile(path(c.name).c_str(), c.limit, &contents, &check)) << c.name;
    EXPECT_EQ(c.kind, check.kind) << c.name;
    EXPECT_EQ(c.rule == FileRule::ACCEPTED ? "12345678" : "", contents) << c.name;
  }
}

// What an open of a name decides.
struct OpenCase {
  const char *name;
  FileRule rule;
  FileKind kind;
};

TEST_F(RegularFileTest, AppendsOnlyToRegularFilesAndNeverThroughALink) {
  const OpenCase cases[] = {
      {"plain", FileRule::ACCEPTED, FileKind::REGULAR},
      {"new.log", FileRule::ACCEPTED, FileKind::REGULAR},  // created
      {"to-plain", FileRule::NOT_REGULAR, FileKind::LINK},
      {"to-zero", FileRule::NOT_REGULAR, FileKind::LINK},
      {"dangling", FileRule::NOT_REGULAR, FileKind::LINK},  // the target is not created
      {"folder", FileRule::NOT_REGULAR, FileKind::DIRECTORY},
      {"fifo", FileRule::NOT_REGULAR, FileKind::FIFO},
  };
  for (const OpenCase &c : cases) {
    FileCheck check;
    FILE *file = openRegularFileForAppend(path(c.name).c_str(), &check);
    EXPECT_EQ(c.rule, check.rule) << c.name;
    EXPECT_EQ(c.kind, check.kind) << c.name;
    EXPECT_EQ(c.rule == FileRule::ACCEPTED, file != nullptr) << c.name;
    if (file != nullptr) {
      fputs("+", file);
      fclose(file);
    }
  }
  EXPECT_EQ("12345678+", readFile(path("plain")));
  EXPECT_EQ("+", readFile(path("new.log")));
  EXPECT_FALSE(testsupport::fileExists(path("missing")));
}

// A command's output file (file=, logfile=) is the user's own choice of name: links lead
// to it, but only a regular file is written, and one that is read as well keeps its text.
TEST_F(RegularFileTest, OutputFilesFollowLinksToRegularFilesOnly) {
  const OpenCase cases[] = {
      {"plain", FileRule::ACCEPTED, FileKind::REGULAR},
      {"to-plain", FileRule::ACCEPTED, FileKind::REGULAR},
      {"dangling", FileRule::ACCEPTED, FileKind::REGULAR},  // the target is created
      {"new.csv", FileRule::ACCEPTED, FileKind::REGULAR},
      {"to-zero", FileRule::NOT_REGULAR, FileKind::DEVICE},
      {"folder", FileRule::NOT_REGULAR, FileKind::DIRECTORY},
      {"fifo", FileRule::NOT_REGULAR, FileKind::FIFO},  // never waited on for a reader
  };
  for (bool readable : {false, true}) {
    for (const OpenCase &c : cases) {
      FileCheck check;
      FILE *file = openRegularOutputFile(path(c.name).c_str(), readable, &check);
      EXPECT_EQ(c.rule, check.rule) << c.name << " " << readable;
      EXPECT_EQ(c.kind, check.kind) << c.name << " " << readable;
      EXPECT_EQ(c.rule == FileRule::ACCEPTED, file != nullptr) << c.name;
      if (file == nullptr) continue;
      if (readable) {  // read from the start: what the first pass left
        const std::string name = c.name;
        const int first = name == "plain" || name == "to-plain" ? '1' : '+';
        EXPECT_EQ(first, fgetc(file)) << c.name;
      }
      fputs("+", file);
      fclose(file);
    }
  }
  EXPECT_EQ("12345678++++", readFile(path("plain")));
  EXPECT_EQ("++", readFile(path("missing")));
  EXPECT_EQ("++", readFile(path("new.csv")));
}

// A dump or a saved configuration is written whole: what the file held goes, but only once the
// name is known to lead to a regular file; a FIFO, even one with a reader, is never written.
TEST_F(RegularFileTest, FilesWrittenWholeAreCutOnlyWhenRegular) {
  writeFile(path("other"), "abcdef");
  ASSERT_EQ(0, symlink("other", path("to-other").c_str()));
  const int reader = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const OpenCase cases[] = {
      {"plain", FileRule::ACCEPTED, FileKind::REGULAR},
      {"to-other", FileRule::ACCEPTED, FileKind::REGULAR},
      {"dangling", FileRule::ACCEPTED, FileKind::REGULAR},  // the target is created
      {"to-zero", FileRule::NOT_REGULAR, FileKind::DEVICE},
      {"folder", FileRule::NOT_REGULAR, FileKind::DIRECTORY},
      {"fifo", FileRule::NOT_REGULAR, FileKind::FIFO},
  };
  for (const OpenCase &c : cases) {
    FileCheck check;
    FILE *file = openRegularOutputFileReplacing(path(c.name).c_str(), &check);
    EXPECT_EQ(c.rule, check.rule) << c.name;
    EXPECT_EQ(c.kind, check.kind) << c.name;
    EXPECT_EQ(c.rule == FileRule::ACCEPTED, file != nullptr) << c.name;
    if (file == nullptr) continue;
    fputs("new", file);
    fclose(file);
  }
  char byte = 0;
  EXPECT_LE(read(reader, &byte, 1), 0);  // nothing reached the FIFO
  close(reader);
  EXPECT_EQ("new", readFile(path("plain")));
  EXPECT_EQ("new", readFile(path("other")));
  EXPECT_EQ("new", readFile(path("missing")));
}

TEST_F(RegularFileTest, TheLimitHoldsForWhatIsReadNotOnlyForTheSizeShown) {
  writeFile(path("big"), std::string(200000, 'b'));
  std::string contents;
  FileCheck check;
  EXPECT_EQ(FileRule::ACCEPTED, readRegularFile(path("big").c_str(), 200000, &contents, &check));
  EXPECT_EQ(200000u, contents.size());
  // A regular file that shows a size of 0 and holds more (as files of /proc do).
  EXPECT_EQ(FileRule::TOO_LARGE, readRegularFile("/proc/self/status", 16, &contents, &check));
  EXPECT_EQ("", contents);
}

TEST_F(RegularFileTest, OnlyARegularNameItselfCountsForRotation) {
  uint64_t size = 0;
  EXPECT_TRUE(isRegularFile(path("plain").c_str(), &size));
  EXPECT_EQ(8u, size);
  for (const char *name : {"to-plain", "folder", "fifo", "dangling", "missing"})
    EXPECT_FALSE(isRegularFile(path(name).c_str())) << name;
}

TEST(RegularFileMessages, NameTheRuleThatRefused) {
  FileCheck check;
  check.rule = FileRule::NOT_REGULAR;
  check.kind = FileKind::FIFO;
  EXPECT_EQ("\"arvocliconf.ini\" is a FIFO, not a regular file",
            describeFileCheck("arvocliconf.ini", check));
  check.kind = FileKind::LINK;
  EXPECT_EQ("\"arvocli.log\" is a symbolic link, not a regular file",
            describeFileCheck("arvocli.log", check));
  check.rule = FileRule::TOO_LARGE;
  check.limit = 65536;
  EXPECT_EQ("\"arvocliconf.ini\" is larger than the 65536 bytes allowed",
            describeFileCheck("arvocliconf.ini", check));
  check.rule = FileRule::ACCEPTED;
  EXPECT_EQ("", describeFileCheck("x", check));
}

}  // namespace

}  // namespace regular_file_test
