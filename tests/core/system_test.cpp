/*
 * Checks the platform queries reached through the System singleton, along with free functions for
 * OS names, the last error and the firmware status tables. Most tests stand alone and use the real
 * process, so the environment test changes variables of the test program itself. The sleep test is
 * the exception: it needs an emulated machine alive while it runs, since that supplies the fast
 * clock.
 */
#include "core/system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/emulated_machine.h"

namespace system_test {

namespace {

TEST(SystemTest, OsNameTable) {
  // For 5.2 the suite bit 0x8000 wins over product type and arch: both Home Server rows differ in
  // those two fields. Without the bit, type 1 with arch 9 gives the XP x64 name, while type 1 with
  // arch 0 or type 3 with arch 9 gives Server 2003.
  struct {
    uint32_t major, minor, build;
    uint8_t productType;
    uint16_t suite, arch;
    const char *name;
  } cases[] = {
      {10, 0, 19045, 1, 0, 9, "Windows 10"},
      {10, 0, 17763, 3, 0, 9, "Windows Server 2019"},
      {10, 0, 17700, 2, 0, 9, "Windows Server 2019"},
      {10, 0, 18299, 3, 0, 9, "Windows Server 2019"},
      {10, 0, 18300, 3, 0, 9, "Windows Server 2016"},
      {10, 0, 20348, 3, 0, 9, "Windows Server 2016"},
      {10, 0, 14393, 3, 0, 9, "Windows Server 2016"},
      {10, 1, 0, 1, 0, 9, "Unknown"},
      {6, 4, 0, 1, 0, 9, "Unknown"},
      {6, 3, 0, 1, 0, 9, "Windows 8.1"},
      {6, 3, 0, 3, 0, 9, "Windows Server 2012 R2"},
      {6, 2, 0, 1, 0, 9, "Windows 8"},
      {6, 2, 0, 2, 0, 9, "Windows Server 2012"},
      {6, 1, 0, 1, 0, 9, "Windows 7"},
      {6, 1, 0, 3, 0, 9, "Windows Server 2008 R2"},
      {6, 0, 0, 1, 0, 9, "Windows Vista"},
      {6, 0, 0, 3, 0, 9, "Windows Server 2008"},
      {5, 2, 0, 1, 0x8000, 9, "Windows Home Server"},
      {5, 2, 0, 3, 0x8000, 0, "Windows Home Server"},
      {5, 2, 0, 1, 0, 9, "Windows XP Professional x64 Edition"},
      {5, 2, 0, 1, 0, 0, "Windows Server 2003"},
      {5, 2, 0, 3, 0, 9, "Windows Server 2003"},
      {5, 1, 0, 1, 0, 0, "Windows XP"},
      {5, 0, 0, 1, 0, 0, "Windows 2000"},
      {5, 3, 0, 1, 0, 0, "Unknown"},
      {4, 0, 0, 1, 0, 0, "Unknown"},
  };
  for (const auto &c : cases) {
    platform::OsVersion v{c.major, c.minor, c.build, c.productType, c.suite, c.arch};
    // Compares characters, since two equal literals need not share one address.
    EXPECT_STREQ(c.name, osNameForVersion(v)) << c.major << "." << c.minor << " build " << c.build;
  }
}

TEST(SystemTest, OsNameIsWrittenIntoTheCallersBuffer) {
  char buf[256] = "Unknown";
  EXPECT_EQ(0u, System::getInstance()->getOsName(buf));
  EXPECT_STRNE("", buf);
}

TEST(SystemTest, EnvironmentValues) {
  System *sys = System::getInstance();
  setenv("KORB_TEST_VALUE", "abc def", 1);
  setenv("KORB_TEST_EMPTY", "", 1);
  // Removes a value the process may have inherited, so the variable is really missing. A missing
  // variable and an empty one both read as "", so callers can't tell them apart through getEnv.
  unsetenv("KORB_TEST_MISSING");
  EXPECT_EQ("abc def", sys->getEnv("KORB_TEST_VALUE"));
  EXPECT_EQ("", sys->getEnv("KORB_TEST_EMPTY"));
  EXPECT_EQ("", sys->getEnv("KORB_TEST_MISSING"));
}

TEST(SystemTest, ModulePathOfTheProgramAndOfAModuleNotLoaded) {
  System *sys = System::getInstance();
  // An empty name asks for the running program, so the expected text is tied to the name of the
  // test binary.
  std::string self = sys->getModulePath("");
  EXPECT_NE(std::string::npos, self.find("korb_unit_tests")) << self;
  EXPECT_EQ("", sys->getModulePath("no-such-module-here"));
}

TEST(SystemTest, ComputerNameFitsItsBuffer) {
  char buf[255];
  EXPECT_EQ(0u, System::getInstance()->getComputerName(buf));
  EXPECT_LT(std::string(buf).size(), sizeof(buf));
}

TEST(SystemTest, LibrariesLoadOnlyByBareNames) {
  System *sys = System::getInstance();
  EXPECT_EQ(nullptr, sys->loadLibrary("../evil"));
  EXPECT_EQ(nullptr, sys->loadLibrary("/tmp/evil"));
  EXPECT_EQ(nullptr, sys->loadLibrary(std::string(124, 'a')));
  EXPECT_EQ(nullptr, sys->loadLibrary(""));
  EXPECT_EQ(nullptr, sys->getProcAddress(nullptr, "f"));
  EXPECT_EQ(0, sys->freeLibrary(nullptr));
}

TEST(SystemTest, SleepGoesThroughThePlatformClock) {
  // On the emulated machine's fast clock thirty seconds pass at once.
  test_support::EmulatedMachine machine;
  // Started after the machine is built, so its setup time doesn't count. The five-second bound
  // leaves room for a slow host, yet a real thirty-second sleep would exceed it.
  auto start = std::chrono::steady_clock::now();
  System::getInstance()->sleep(30);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(SystemTest, LastErrorIsReadAndCleared) {
  setLastError(33619994);
  EXPECT_EQ(33619994u, getLastError());
  // The first read reset the value to 0, so a caller that needs the code twice has to keep it.
  EXPECT_EQ(0u, getLastError());
  setLastError(1);
  // A second error replaces the first; the errors are not queued.
  setLastError(0x2010003);
  EXPECT_EQ(0x2010003u, getLastError());
}

TEST(SystemTest, FirmwareStatusTableSizes) {
  // The sizes differ by 144, so swapping the two functions fails here just as a changed table
  // does.
  EXPECT_EQ(2528, getFwErrorTableSize());
  EXPECT_EQ(2384, getFwErrorTableSizeAlt());
}

}  // namespace

}  // namespace system_test
