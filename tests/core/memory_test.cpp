#include "core/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "core/sanitizer.h"

#if KORB_ADDRESS_SANITIZER
// The sanitizer's allocator aborts on an impossible request unless told to fail it as
// malloc does; the system handles that failure itself.
extern "C" __attribute__((used, visibility("default"))) const char *__asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace memory_test {

namespace {

// Far beyond any address space, yet a valid object size.
const uint64_t kImpossibleBytes = uint64_t(1) << 62;

int constructorRuns = 0;

struct Huge {
  Huge() { ++constructorRuns; }
  char bytes[uint64_t(1) << 56];  // far beyond any address space; the compilers take no larger type
};

struct Small {
  Small() { ++constructorRuns; }
  int value = 0;
};

TEST(Memory, FailedAllocationPrintsTheWarningAndYieldsNull) {
  testing::internal::CaptureStdout();
  void *block = allocateMemory(kImpossibleBytes);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(nullptr, block);
  EXPECT_EQ("!!! SYSTEM IS OUT OF MEMORY !!!\n", out);
}

TEST(Memory, EachFailurePrintsItsOwnLine) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(nullptr, allocateMemory(kImpossibleBytes));
  EXPECT_EQ(nullptr, allocateMemory(UINT64_MAX));
  EXPECT_EQ(std::string(kOutOfMemoryText) + kOutOfMemoryText, testing::internal::GetCapturedStdout());
}

TEST(Memory, NonThrowingNewYieldsNullWithoutConstructing) {
  constructorRuns = 0;
  volatile size_t count = size_t(1) << 58;
  testing::internal::CaptureStdout();
  Huge *one = new (std::nothrow) Huge;
  Small *many = new (std::nothrow) Small[count];
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(nullptr, one);
  EXPECT_EQ(nullptr, many);
  EXPECT_EQ(0, constructorRuns);
  EXPECT_EQ(std::string(kOutOfMemoryText) + kOutOfMemoryText, out);
}

TEST(Memory, ThrowingNewPrintsTheWarningThenThrows) {
  constructorRuns = 0;
  testing::internal::CaptureStdout();
  Huge *volatile escaped = nullptr;  // keeps the compiler from eliding the allocation
  EXPECT_THROW(escaped = new Huge, std::bad_alloc);
  EXPECT_EQ(kOutOfMemoryText, testing::internal::GetCapturedStdout());
  EXPECT_EQ(0, constructorRuns);
  EXPECT_EQ(nullptr, escaped);
}

TEST(Memory, BlocksAreUsableAndReleased) {
  char *block = static_cast<char *>(allocateMemory(64));
  ASSERT_NE(nullptr, block);
  std::memset(block, 'x', 64);
  releaseMemory(block);
  releaseMemory(nullptr);

  releaseMemory(allocateMemory(0));

  constructorRuns = 0;
  Small *small = new (std::nothrow) Small;
  ASSERT_NE(nullptr, small);
  EXPECT_EQ(1, constructorRuns);
  delete small;
  Small *none = nullptr;
  delete none;
  delete[] none;
}

}  // namespace

}  // namespace memory_test
