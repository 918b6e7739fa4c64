#include "core/regular_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/file_system_faults.h"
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

// A file written whole takes its target's name only once complete: links are followed as for
// every named output, and only a regular file or nothing is ever replaced.
TEST_F(RegularFileTest, FilesWrittenWholeReplaceTheirTargetOnlyWhenComplete) {
  writeFile(path("other"), "abcdef");
  ASSERT_EQ(0, symlink("other", path("to-other").c_str()));
  ASSERT_EQ(0, symlink("chain-end", path("chain").c_str()));
  ASSERT_EQ(0, symlink("plain", path("chain-end").c_str()));
  ASSERT_EQ(0, symlink("loop-b", path("loop-a").c_str()));
  ASSERT_EQ(0, symlink("loop-a", path("loop-b").c_str()));
  struct Case {
    const char *name;
    FileRule rule;
    FileKind kind;
    const char *written;  // the file that then holds "new"
  };
  const Case cases[] = {
      {"plain", FileRule::ACCEPTED, FileKind::REGULAR, "plain"},
      {"to-other", FileRule::ACCEPTED, FileKind::REGULAR, "other"},
      {"chain", FileRule::ACCEPTED, FileKind::REGULAR, "plain"},
      {"dangling", FileRule::ACCEPTED, FileKind::ABSENT, "missing"},
      {"fresh", FileRule::ACCEPTED, FileKind::ABSENT, "fresh"},
      {"to-zero", FileRule::NOT_REGULAR, FileKind::DEVICE, nullptr},
      {"folder", FileRule::NOT_REGULAR, FileKind::DIRECTORY, nullptr},
      {"fifo", FileRule::NOT_REGULAR, FileKind::FIFO, nullptr},
      {"loop-a", FileRule::UNOPENABLE, FileKind::ABSENT, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path("plain"), "12345678");
    WholeOutputFile out;
    FileCheck check;
    ASSERT_EQ(c.rule == FileRule::ACCEPTED, out.open(path(c.name).c_str(), &check));
    EXPECT_EQ(c.rule, check.rule);
    if (c.rule != FileRule::UNOPENABLE) {
      EXPECT_EQ(c.kind, check.kind);
    }
    if (c.written == nullptr) continue;
    ASSERT_TRUE(out.write("new", 3));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ("new", readFile(path(c.written)));
  }
  // Links stay links, the FIFO and the device untouched.
  EXPECT_EQ(FileKind::LINK, platform::fileFactsOf(path("to-other").c_str()).kind);
  EXPECT_EQ(FileKind::LINK, platform::fileFactsOf(path("chain").c_str()).kind);
  EXPECT_EQ(FileKind::FIFO, platform::fileFactsOf(path("fifo").c_str()).kind);
}

// What is never committed, or fails, leaves the target as it was and no new file beside it;
// a file left over from an earlier run, whatever its name, never blocks the next one.
TEST_F(RegularFileTest, AFileWrittenWholeThatIsNotCommittedLeavesNoTrace) {
  auto names = [this] {
    std::vector<std::string> all;
    for (const auto &e : std::filesystem::directory_iterator(dir.path())) all.push_back(e.path().filename());
    std::sort(all.begin(), all.end());
    return all;
  };
  writeFile(path("plain.part"), "left over");
  const std::vector<std::string> before = names();
  {
    WholeOutputFile out;
    FileCheck check;
    ASSERT_TRUE(out.open(path("plain").c_str(), &check));
    ASSERT_TRUE(out.write("half", 4));
  }
  EXPECT_EQ("12345678", readFile(path("plain")));
  EXPECT_EQ(before, names());
  WholeOutputFile twice[2];
  FileCheck check;
  ASSERT_TRUE(twice[0].open(path("plain").c_str(), &check));
  ASSERT_TRUE(twice[1].open(path("plain").c_str(), &check));
  ASSERT_TRUE(twice[0].write("first", 5) && twice[0].commit());
  ASSERT_TRUE(twice[1].write("second", 6) && twice[1].commit());
  EXPECT_EQ("second", readFile(path("plain")));
  EXPECT_EQ(before, names());
}

int printTo(OutputFileWriter &out, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = out.vprintf(format, args);
  va_end(args);
  return n;
}

// What a file on a disk that fills up, a writer never committed or one that fails leaves: a
// new file is gone, an old one keeps what it held (appended bytes cut away again, a whole file
// never replaced), and nothing stands beside it; with room enough everything is kept.
TEST_F(RegularFileTest, OutputFilesKeepOnlyWhatReachedThemWhole) {
  struct Case {
    const char *name;
    bool whole;      // else appended
    bool existed;
    bool full;       // the disk takes 5 bytes more, else all of it
    bool committed;  // else discarded
    const char *after;  // what the file then holds; null: no file
  };
  const Case cases[] = {
      {"appended, kept", false, true, false, true, "oldnew text"},
      {"appended anew, kept", false, false, false, true, "new text"},
      {"appended, discarded", false, true, false, false, "old"},
      {"appended anew, discarded", false, false, false, false, nullptr},
      {"appended, disk full", false, true, true, true, "old"},
      {"appended anew, disk full", false, false, true, true, nullptr},
      {"whole, kept", true, true, false, true, "new text"},
      {"whole anew, kept", true, false, false, true, "new text"},
      {"whole, discarded", true, true, false, false, "old"},
      {"whole anew, discarded", true, false, false, false, nullptr},
      {"whole, disk full", true, true, true, true, "old"},
      {"whole anew, disk full", true, false, true, true, nullptr},
  };
  auto names = [this] { return testsupport::namesIn(dir.path()); };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = path("out");
    unlink(target.c_str());
    if (c.existed) writeFile(target, "old");
    const std::vector<std::string> before = names();
    platform::host::fillFileSystem(target, c.full ? 5 : 1000);
    FileCheck check;
    WholeOutputFile whole;
    AppendedOutputFile appended;
    OutputFileWriter &out = c.whole ? static_cast<OutputFileWriter &>(whole) : appended;
    ASSERT_TRUE(c.whole ? whole.open(target.c_str(), &check) : appended.open(target.c_str(), false, &check));
    // The stream's buffer takes it all: the disk's refusal comes with the flush.
    EXPECT_TRUE(out.write("new", 3));
    EXPECT_EQ(5, printTo(out, " %s", "text"));
    FileCheck why;
    bool kept = false;
    if (c.committed) {
      kept = out.commit(&why);
    } else {
      out.discard();
    }
    platform::host::endFileSystemFaults();
    EXPECT_EQ(c.committed && !c.full, kept);
    if (c.committed && c.full) {
      EXPECT_EQ(FileRule::UNWRITABLE, why.rule);
      EXPECT_EQ("\"out\" cannot be written: No space left on device", describeFileCheck("out", why));
    }
    if (c.after == nullptr) {
      EXPECT_FALSE(testsupport::fileExists(target));
    } else {
      EXPECT_EQ(c.after, readFile(target));
    }
    std::vector<std::string> expected = before;
    if (kept && !c.existed) expected.push_back("out");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, names()) << "nothing beside it";
    // Nothing more happens to it once settled, nor when the writer goes.
    out.discard();
    if (c.after != nullptr) {
      EXPECT_EQ(c.after, readFile(target));
    }
  }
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
