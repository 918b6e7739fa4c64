/*
 * Opens names that the operating system refuses and checks that standard error gives the file name
 * and the system's reason exactly once. The fixture lays out the obstacles, refusedTwice tries a
 * name two times through one of three openers, and expectNamedOnce searches the captured text.
 * Reports are remembered by name for the whole process and across the openers, so a name that was
 * already reported stays silent.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_io.h"
#include "core/regular_file.h"
#include "tests/core/output_test_support.h"

namespace file_refusal_reason_test {

// Names a command may give that the system itself refuses; each refusal must say why on
// standard error, once, whatever the command's own failure text is.
class FileRefusalReason : public ::testing::Test {
 protected:
  // Prepares one cause for each kind of refusal. A regular file used as a folder gives ENOTDIR,
  // two links that point at each other give ELOOP, and a link into a folder that does not exist
  // gives ENOENT even when the file could be created.
  void SetUp() override {
    testsupport::writeFile(dir.file("plain"), "1");
    ASSERT_EQ(0, symlink("loop-b", dir.file("loop-a").c_str()));
    ASSERT_EQ(0, symlink("loop-a", dir.file("loop-b").c_str()));
    ASSERT_EQ(0, symlink("nowhere/x", dir.file("dangling").c_str()));
  }
  testsupport::TempDir dir;
};

struct ReasonCase {
  std::string name;
  int error;
};

// Selects which FileIO call gets the name; the three must report a refusal alike.
enum class Opener { APPEND, REPLACE, INPUT };

// Opens the name twice and answers what standard error showed.
std::string refusedTwice(Opener opener, const std::string &name) {
  FileIO *io = FileIO::getInstance();
  testing::internal::CaptureStderr();
  // The second attempt must fail as well but add nothing to the output, which is what lets the
  // caller check for a single report.
  for (int i = 0; i < 2; ++i) {
    FileHandle *file = nullptr;
    if (opener == Opener::APPEND) file = io->openOutputFile(name.c_str(), false);
    if (opener == Opener::REPLACE) file = io->openOutputFileReplacing(name.c_str());
    if (opener == Opener::INPUT) file = io->openInputFile(name.c_str(), kImageFileLimit);
    EXPECT_EQ(nullptr, file) << name;
    if (file != nullptr) io->close(file);
  }
  return testing::internal::GetCapturedStderr();
}

void expectNamedOnce(const std::string &printed, const std::string &name, int error) {
  const std::string reason = std::strerror(error);
  EXPECT_NE(std::string::npos, printed.find(name)) << printed;
  EXPECT_NE(std::string::npos, printed.find(reason)) << name << ": " << printed;
  // The first and the last place of the reason are the same only when it occurs once.
  EXPECT_EQ(printed.find(reason), printed.rfind(reason)) << printed;
}

// The name of 300 characters is longer than the 255 that common file systems allow for one
// component. A trailing slash on a name that does not exist asks for a folder, which cannot be
// created by opening a file.
TEST_F(FileRefusalReason, OutputFilesNameTheSystemsReasonOnce) {
  const ReasonCase cases[] = {
      {dir.file("missing-folder/out.txt"), ENOENT},
      {dir.file("plain/out.txt"), ENOTDIR},
      {dir.file(std::string(300, 'n')), ENAMETOOLONG},
      {dir.file("new-name/"), EISDIR},
      {dir.file("loop-a"), ELOOP},
      {dir.file("dangling"), ENOENT},
  };
  for (const ReasonCase &c : cases)
    expectNamedOnce(refusedTwice(Opener::APPEND, c.name), c.name, c.error);
  // A name already reported is not named again by another writer of the run.
  EXPECT_EQ("", refusedTwice(Opener::REPLACE, cases[0].name));
  struct stat st;
  // lstat fails when the name does not exist, so a result other than 0 shows that the refused open
  // did not create the parent folder.
  EXPECT_NE(0, lstat(dir.file("missing-folder").c_str(), &st)) << "no folder is made";
}

TEST_F(FileRefusalReason, ReplacedOutputFilesNameTheSystemsReason) {
  const ReasonCase cases[] = {
      {dir.file("absent/dump.bin"), ENOENT},
      {dir.file("plain/dump.bin"), ENOTDIR},
      {dir.file("dangling"), ENOENT},
      {dir.file("loop-b"), ELOOP},
  };
  for (const ReasonCase &c : cases)
    expectNamedOnce(refusedTwice(Opener::REPLACE, c.name), c.name, c.error);
}

// Input files go through the same reporting as output files, although they are opened with a size
// limit and are never created.
TEST_F(FileRefusalReason, InputImagesNameTheSystemsReason) {
  const ReasonCase cases[] = {
      {dir.file("dangling"), ENOENT},
      {dir.file("loop-a"), ELOOP},
      {dir.file("plain/image.rom"), ENOTDIR},
  };
  for (const ReasonCase &c : cases)
    expectNamedOnce(refusedTwice(Opener::INPUT, c.name), c.name, c.error);
}

}  // namespace file_refusal_reason_test
