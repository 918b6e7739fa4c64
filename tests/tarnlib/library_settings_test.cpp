// The library's own settings: the keys of each copy's ini file and where the file is found,
// the debug log they set up (its entries, its directory, the old file kept or deleted, its
// rotation), and the parameters record read and replaced through 0/6 and 0/7.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "core/regular_file.h"
#include "platform/host/file_system_faults.h"
#include "tarnlib/library.h"
#include "tarnlib/tarnlib.h"
#include "tests/core/output_test_support.h"
#include "tests/tarnlib/fake_adapter_support.h"

namespace library_settings_test {

namespace {

using tarnlib_test::block;
using tarnlib_test::FakeMachine;
using testsupport::fileExists;
using testsupport::readFile;
using testsupport::writeFile;

struct Copy {
  const char *name;
  TL_ENTRY entry;
  const char *ini;
  const char *log;
  bool it;
};
const Copy kIt{"IT", ProcessLibCommandIT, "tarnlibconfit.ini", "tarnlibdebugit.txt", true};
const Copy kIr3{"IR3", ProcessLibCommandIR3, "tarnlibconf.ini", "tarnlibdebugir-3.txt", false};
const Copy kCopies[] = {kIt, kIr3};

// An environment variable set for the scope, and put back after it.
class ScopedVariable {
 public:
  ScopedVariable(const char *name, const std::string &value) : name_(name) {
    const char *old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char *name_;
  bool had_ = false;
  std::string old_;
};

// Each case runs in a folder of its own as the current directory, on a machine without
// adapters unless it adds one, and leaves both copies shut.
class LibrarySettings : public ::testing::Test {
 protected:
  void TearDown() override {
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
    tarnlib_test::exitLibrary(ProcessLibCommandIR3);
  }
  static TL_STATUS start(const Copy &c) {
    TL_CTRL_LIST_S list = {};
    return tarnlib_test::initLibrary(c.entry, &list);
  }
  static TL_LIB_PARAMS_S params(const Copy &c, TL_STATUS *status = nullptr) {
    TL_LIB_PARAMS_S p = {};
    TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_GET_LIB_PARAMS, 0, &p, sizeof p);
    const TL_STATUS s = c.entry(&b);
    if (status != nullptr) *status = s;
    return p;
  }
  static TL_STATUS setParams(const Copy &c, TL_LIB_PARAMS_S *p, uint32_t size = sizeof(TL_LIB_PARAMS_S)) {
    TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_SET_LIB_PARAMS, 0, p, size);
    return c.entry(&b);
  }
  void writeIni(const Copy &c, const std::string &text) { writeFile(dir.file(c.ini), text); }
  std::string logText(const Copy &c, const std::string &folder = "") {
    return readFile((folder.empty() ? dir.path() : folder) + "/" + c.log);
  }
  // A folder under the case's folder.
  std::string folder(const std::string &name) {
    const std::string path = dir.file(name);
    mkdir(path.c_str(), 0700);
    return path;
  }

  testsupport::TempDir dir;
  testsupport::ScopedCwd cwd{dir.path()};
  FakeMachine machine;
};

// A folder of exactly `length` characters under `base`, made with its parents.
std::string deepFolder(const std::string &base, size_t length) {
  std::string path = base;
  while (path.size() < length) {
    const size_t rest = length - path.size() - 1; // after the separator
    const size_t part = rest <= 200 ? rest : rest - 200 >= 2 ? 200 : 100;
    path += "/" + std::string(part, 'f');
    mkdir(path.c_str(), 0700);
  }
  return path;
}

const tarnlib::CTLDebug &itLog() { return tarnlib::debugLog<tarnlib::ItCopy>(); }
const tarnlib::CTLDebug &ir3Log() { return tarnlib::debugLog<tarnlib::Ir3Copy>(); }

}  // namespace

// Each key as each copy reads it: numbers with their base or in decimal, their low bits, the
// values that stand for an invalid or missing one, and the keys of the other copy ignored.
TEST_F(LibrarySettings, IniKeysAreReadAsEachCopyReadsThem) {
  using Read = uint32_t (*)(const TL_LIB_PARAMS_S &, const tarnlib::CTLDebug &);
  const Read level = [](const TL_LIB_PARAMS_S &p, const tarnlib::CTLDebug &) -> uint32_t { return p.debugLevel; };
  const Read overwrite = [](const TL_LIB_PARAMS_S &p, const tarnlib::CTLDebug &) -> uint32_t { return p.flags & 1u; };
  const Read bufSize = [](const TL_LIB_PARAMS_S &p, const tarnlib::CTLDebug &) -> uint32_t { return p.maxDrvrBufSize; };
  const Read vendor = [](const TL_LIB_PARAMS_S &p, const tarnlib::CTLDebug &) -> uint32_t { return p.vendorId; };
  const Read idCount = [](const TL_LIB_PARAMS_S &p, const tarnlib::CTLDebug &) -> uint32_t { return p.deviceIdCount; };
  const Read lastId = [](const TL_LIB_PARAMS_S &p, const tarnlib::CTLDebug &) -> uint32_t {
    return p.deviceIdCount > 0 && p.deviceIdCount <= 10 ? p.deviceIds[p.deviceIdCount - 1] : 0xDEAD;
  };
  const Read polling = [](const TL_LIB_PARAMS_S &p, const tarnlib::CTLDebug &) -> uint32_t { return p.enclosurePolling; };
  const Read upload = [](const TL_LIB_PARAMS_S &p, const tarnlib::CTLDebug &) -> uint32_t { return p.uploadSize; };
  const Read manPages = [](const TL_LIB_PARAMS_S &, const tarnlib::CTLDebug &l) -> uint32_t { return l.maxManPageCount; };
  const Read timeout = [](const TL_LIB_PARAMS_S &, const tarnlib::CTLDebug &l) -> uint32_t { return l.fwDownloadTimeout; };
  const Read downloadSize = [](const TL_LIB_PARAMS_S &, const tarnlib::CTLDebug &l) -> uint32_t { return l.fwDownloadSize; };
  const Read i2cRetries = [](const TL_LIB_PARAMS_S &, const tarnlib::CTLDebug &l) -> uint32_t { return l.i2cRetryCount; };
  const Read i2cDrive = [](const TL_LIB_PARAMS_S &, const tarnlib::CTLDebug &l) -> uint32_t { return l.i2cDelayForDrive; };
  const Read rotate = [](const TL_LIB_PARAMS_S &, const tarnlib::CTLDebug &l) -> uint32_t { return l.rotateLogSize; };
  const Read scsiRetries = [](const TL_LIB_PARAMS_S &, const tarnlib::CTLDebug &l) -> uint32_t { return l.scsiCommandRetryCount; };
  const Read mask = [](const TL_LIB_PARAMS_S &, const tarnlib::CTLDebug &l) -> uint32_t { return l.level2Mask; };
  const Read filter = [](const TL_LIB_PARAMS_S &, const tarnlib::CTLDebug &l) -> uint32_t { return l.scsiCommandFilter; };
  const Read simulation = [](const TL_LIB_PARAMS_S &, const tarnlib::CTLDebug &l) -> uint32_t { return l.simulation; };
  const std::string longComment = "#" + std::string(98, 'x');
  const struct {
    const Copy &copy;
    std::string ini;
    Read read;
    uint32_t expected;
  } cases[] = {
      {kIt, "DEBUGLEVEL=2\n", level, 2},
      {kIr3, "DEBUGLEVEL=2\n", level, 2},
      {kIt, "DEBUGLEVEL=0x1\n", level, 1},   // a number with its base
      {kIr3, "DEBUGLEVEL=0x1\n", level, 0},  // decimal: "0x1" reads as 0
      {kIt, "DEBUGLEVEL=3\n", level, 0},     // above 2: nothing is written
      {kIt, "DEBUGLEVEL=258\n", level, 2},   // its low 8 bits
      {kIt, "DEBUGLEVEL=   1   2\n", level, 1}, // the first token after the blanks
      {kIt, "debuglevel=2\n", level, 0},     // keys are compared exactly
      {kIt, "DEBUGLEVEL =2\n", level, 0},
      {kIt, "#DEBUGLEVEL=2\n", level, 0},
      {kIt, "DEBUGLEVEL=\n", level, 0},
      // A line is read 99 characters at a time: what follows a long comment is a line.
      {kIt, longComment + "DEBUGLEVEL=2\n", level, 2},
      {kIt, "OVERWRITE=1\n", overwrite, 1},
      {kIr3, "OVERWRITE=1\n", overwrite, 1},
      {kIt, "OVERWRITE=2\n", overwrite, 0},
      {kIt, "OVERWRITE=257\n", overwrite, 1},
      {kIt, "MAXDRVRBUFSIZE=0x400\n", bufSize, 1024},
      {kIt, "MAXDRVRBUFSIZE=zz\n", bufSize, 0},
      {kIt, "MAXDRVRBUFSIZE=4294967295\n", bufSize, 0}, // 0xFFFFFFFF counts as invalid
      {kIt, "VENDORID=0x1000\n", vendor, 0x1000},
      {kIt, "VENDORID=010\n", vendor, 8}, // octal
      {kIt, "VENDORID=zz\n", vendor, 0x1FC4}, // invalid: the family's vendor id
      {kIr3, "VENDORID=0x1000\n", vendor, 0}, // not a key of the IR3 copy
      {kIt, "DEVICEIDS=0x10 0x20 0x30\n", idCount, 3},
      {kIt, "DEVICEIDS=0x10 0x20 0x30\n", lastId, 0x30},
      {kIt, "DEVICEIDS=0x10 0x20 zz 0x30\n", idCount, 2}, // up to the first invalid one
      {kIt, "DEVICEIDS=0x10 0x20 zz 0x30\n", lastId, 0x20},
      {kIt, "DEVICEIDS=1 2 3 4 5 6 7 8 9 10 11 12\n", idCount, 10},
      {kIt, "DEVICEIDS=1 2 3 4 5 6 7 8 9 10 11 12\n", lastId, 10},
      {kIt, "ENCLOSUREPOLLING=0\n", polling, 0},
      {kIt, "ENCLOSUREPOLLING=5\n", polling, 10},
      {kIt, "ENCLOSUREPOLLING=25\n", polling, 25},
      {kIt, "ENCLOSUREPOLLING=zz\n", polling, 300},
      {kIt, "ENCLOSUREPOLLING=\n", polling, 300},
      {kIt, "SIMULATION=1\n", polling, 0}, // absent: the zero of the stored record
      {kIr3, "ENCLOSUREPOLLING=5\n", polling, 0},
      {kIt, "UPLOADSIZE=4096\n", upload, 4096},
      {kIt, "UPLOADSIZE=zz\n", upload, 0},
      {kIt, "MAXMANPAGECOUNT=100\n", manPages, 64},
      {kIr3, "MAXMANPAGECOUNT=12\n", manPages, 12},
      {kIt, "SIMULATION=1\n", manPages, 11},
      {kIt, "FWDOWNLOADTIMEOUT=300\n", timeout, 44},
      {kIt, "SIMULATION=1\n", timeout, 10},
      {kIt, "FWDOWNLOADSIZE=70000\n", downloadSize, 4464},
      {kIt, "I2C_RETRY_COUNT=70000\n", i2cRetries, 4464},
      {kIt, "I2C_DELAY_FOR_DRIVE=100\n", i2cDrive, 100},
      {kIt, "SIMULATION=1\n", i2cDrive, 250},
      {kIt, "ROTATELOGSIZE=2048\n", rotate, 2048},
      {kIr3, "ROTATELOGSIZE=2048\n", rotate, 0},
      {kIt, "SCSI_COMMAND_RETRY_COUNT=7\n", scsiRetries, 7},
      {kIr3, "SCSI_COMMAND_RETRY_COUNT=7\n", scsiRetries, 7},
      {kIt, "SIMULATION=1\n", scsiRetries, 20},
      {kIr3, "SIMULATION=1\n", scsiRetries, 0},
      {kIt, "DEBUGLEVEL2MASK=0x40000\n", mask, 0x40000},
      {kIt, "SCSICOMMANDFILTER=0x12\n", filter, 0x12},
      {kIr3, "SIMULATION=3\n", simulation, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.copy.name) + " " + c.ini.substr(0, 40));
    writeIni(c.copy, c.ini);
    ASSERT_EQ(TL_SUCCESS, start(c.copy));
    TL_STATUS status = 0;
    const TL_LIB_PARAMS_S p = params(c.copy, &status);
    ASSERT_EQ(TL_SUCCESS, status);
    EXPECT_EQ(c.expected, c.read(p, c.copy.it ? itLog() : ir3Log()));
    tarnlib_test::exitLibrary(c.copy.entry);
    std::remove(dir.file(c.copy.ini).c_str());
  }
}

// The stored-only keys of the IT copy, each into its own field and no other: one file sets
// them all to distinct values (decimal, the low 16 bits; texts up to their first blank).
TEST_F(LibrarySettings, EachStoredOnlyKeyLandsInItsOwnField) {
  writeIni(kIt,
           "I2CMAXWRITESIZE=101\nI2CMAXREADSIZE=102\nI2CMAXREADWRITESIZE=103\nI2C_RETRY_COUNT=104\n"
           "I2C_DELAY_BTWN_PACKET=105\nI2C_DELAY_FOR_CONFIG=106\nI2C_DELAY_FOR_DRIVE=107\n"
           "I2C_FW_EVENTS_POLL_INTERVAL=108\nI2CBMCI2CADDRESS=65645\nI2C_DRIVER_NAME=vxi2c two\n"
           "LIBPATH=/opt/vx/lib\nFWDOWNLOADSIZE=1024\n");
  ASSERT_EQ(TL_SUCCESS, start(kIt));
  const tarnlib::CTLDebug &l = itLog();
  const struct {
    const char *key;
    uint32_t value;
    uint32_t expected;
  } fields[] = {
      {"I2CMAXWRITESIZE", l.i2cMaxWriteSize, 101},
      {"I2CMAXREADSIZE", l.i2cMaxReadSize, 102},
      {"I2CMAXREADWRITESIZE", l.i2cMaxReadWriteSize, 103},
      {"I2C_RETRY_COUNT", l.i2cRetryCount, 104},
      {"I2C_DELAY_BTWN_PACKET", l.i2cDelayBetweenPackets, 105},
      {"I2C_DELAY_FOR_CONFIG", l.i2cDelayForConfig, 106},
      {"I2C_DELAY_FOR_DRIVE", l.i2cDelayForDrive, 107},
      {"I2C_FW_EVENTS_POLL_INTERVAL", l.i2cFwEventsPollInterval, 108},
      {"I2CBMCI2CADDRESS", l.i2cBmcAddress, 109},  // 65645: its low 16 bits
      {"FWDOWNLOADSIZE", l.fwDownloadSize, 1024},
      {"FWDOWNLOADTIMEOUT", l.fwDownloadTimeout, 10},  // not in the file: its default
  };
  for (const auto &f : fields) EXPECT_EQ(f.expected, f.value) << f.key;
  EXPECT_STREQ("vxi2c", l.i2cDriverName);
  EXPECT_STREQ("/opt/vx/lib", l.libPath);
  tarnlib_test::exitLibrary(kIt.entry);
  // The IR3 copy knows none of the I2C keys: the same file leaves its log's fields as they were.
  writeIni(kIr3, "I2C_RETRY_COUNT=104\nLIBPATH=/opt/vx/ir3\n");
  ASSERT_EQ(TL_SUCCESS, start(kIr3));
  EXPECT_EQ(5u, ir3Log().i2cRetryCount);
  EXPECT_STREQ("/opt/vx/ir3", ir3Log().libPath);
}

// The IT copy reads its file from the current directory only; the IR3 copy also from the
// folder its environment variable names, the current directory first.
TEST_F(LibrarySettings, IniFileIsFoundWhereEachCopyLooks) {
  const std::string other = folder("elsewhere");
  writeFile(other + "/" + kIt.ini, "DEBUGLEVEL=2\n");
  writeFile(other + "/" + kIr3.ini, "DEBUGLEVEL=2\n");
  ScopedVariable path("TARNLIB_INI_FILE_PATH", other);
  const struct {
    const Copy &copy;
    const char *inCurrent; // the current directory's file, or none
    uint8_t level;
  } cases[] = {
      {kIt, nullptr, 0},
      {kIr3, nullptr, 2},
      {kIt, "DEBUGLEVEL=1\n", 1},
      {kIr3, "DEBUGLEVEL=1\n", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.copy.name) + (c.inCurrent != nullptr ? " with" : " without"));
    std::remove(dir.file(c.copy.ini).c_str());
    if (c.inCurrent != nullptr) writeIni(c.copy, c.inCurrent);
    ASSERT_EQ(TL_SUCCESS, start(c.copy));
    EXPECT_EQ(c.level, params(c.copy).debugLevel);
    tarnlib_test::exitLibrary(c.copy.entry);
  }
}

// An ini file there that cannot be read (the rights, a FIFO) was passed by without a word: it
// is named, and the search goes on to the next place, as for a missing one.
TEST_F(LibrarySettings, AnIniFileThatCannotBeReadIsNamedAndTheSearchGoesOn) {
  const std::string other = folder("elsewhere");
  writeFile(other + "/" + kIr3.ini, "DEBUGLEVEL=2\n");
  ScopedVariable path("TARNLIB_INI_FILE_PATH", other);
  const struct {
    const Copy &copy;
    bool fifo;  // else a file the rights refuse
    const char *said;
    uint8_t level;  // what the search found after it
  } cases[] = {
      {kIt, false, "cannot be opened: Permission denied", 0},
      {kIt, true, "is a FIFO, not a regular file", 0},
      {kIr3, false, "cannot be opened: Permission denied", 2},
      {kIr3, true, "is a FIFO, not a regular file", 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.copy.name) + (c.fifo ? " fifo" : " denied"));
    forgetRefusedFileReports();
    const std::string ini = dir.file(c.copy.ini);
    std::remove(ini.c_str());
    if (c.fifo) {
      ASSERT_EQ(0, ::mkfifo(ini.c_str(), 0600));
    } else {
      writeIni(c.copy, "DEBUGLEVEL=1\n");
      platform::host::denyFiles(ini);
    }
    testing::internal::CaptureStderr();
    const TL_STATUS started = start(c.copy);
    platform::host::endFileSystemFaults();
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_EQ(TL_SUCCESS, started);
    EXPECT_EQ("\"" + std::string(c.copy.ini) + "\" " + c.said +
                  ": the library settings are not read from it\n",
              printed);
    EXPECT_EQ(c.level, params(c.copy).debugLevel);
    tarnlib_test::exitLibrary(c.copy.entry);
  }
}

// The log's directory: the one named, or the current directory; a directory that is not
// there, or level 0, writes nothing. Each copy writes its own file in its own form.
TEST_F(LibrarySettings, DebugLogGoesWhereTheIniFileSays) {
  const std::string logs = folder("logs");
  const struct {
    const Copy &copy;
    std::string ini;
    std::string where; // the folder that gets the file, or empty: none does
  } cases[] = {
      {kIt, "DEBUGLEVEL=1\nDEBUGDIR=" + logs + "\n", logs},
      {kIr3, "DEBUGLEVEL=1\nDEBUGDIR=" + logs + "\n", logs},
      {kIt, "DEBUGLEVEL=1\n", dir.path()},
      {kIr3, "DEBUGLEVEL=2\n", dir.path()},
      {kIt, "DEBUGLEVEL=1\nDEBUGDIR=" + dir.file("missing") + "\n", ""},
      {kIt, "DEBUGLEVEL=0\nDEBUGDIR=" + logs + "\n", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.copy.name) + " " + c.ini);
    writeIni(c.copy, c.ini);
    ASSERT_EQ(TL_SUCCESS, start(c.copy));
    tarnlib_test::exitLibrary(c.copy.entry);
    const std::string found = c.where.empty() ? "" : logText(c.copy, c.where);
    if (c.where.empty()) {
      EXPECT_FALSE(fileExists(logs + "/" + c.copy.log));
      EXPECT_FALSE(fileExists(dir.file(c.copy.log)));
      EXPECT_EQ(0, params(c.copy).debugLevel);
    } else {
      EXPECT_NE(std::string::npos, found.find("OSSpecificDiscoverCtrl: Controller count = 0"))
          << found;
    }
    std::remove((logs + "/" + c.copy.log).c_str());
    std::remove(dir.file(c.copy.log).c_str());
    std::remove(dir.file(c.copy.ini).c_str());
  }
}

// A link, a FIFO or a folder in the log's place is never written through, and standard error
// says so once, naming it.
TEST_F(LibrarySettings, ADebugLogThatIsNoRegularFileIsRefusedAndSaid) {
  writeFile(dir.file("elsewhere"), "");
  const struct {
    const char *folder;
    bool link;  // else a FIFO
    const char *said;
  } cases[] = {
      {"linked", true, "is a symbolic link, not a regular file: nothing is logged"},
      {"fifo", false, "is a FIFO, not a regular file: nothing is logged"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string logs = folder(c.folder);
    const std::string at = logs + "/" + kIt.log;
    ASSERT_EQ(0, c.link ? ::symlink(dir.file("elsewhere").c_str(), at.c_str()) : ::mkfifo(at.c_str(), 0600));
    writeIni(kIt, "DEBUGLEVEL=1\nDEBUGDIR=" + logs + "\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(TL_SUCCESS, start(kIt));
    tarnlib_test::exitLibrary(kIt.entry);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, printed.find("\"" + at + "\" " + c.said)) << printed;
    EXPECT_EQ(printed.find(at), printed.rfind(at)) << "said once: " << printed;
  }
  EXPECT_EQ("", testsupport::readFile(dir.file("elsewhere")));
}

// Entry forms: the IT copy a line of time stamp, thread and class; the IR3 copy the time
// stamp with its line end, then the text.
TEST_F(LibrarySettings, EachCopyWritesItsOwnEntryForm) {
  for (const Copy &c : kCopies) {
    writeIni(c, "DEBUGLEVEL=1\n");
    ASSERT_EQ(TL_SUCCESS, start(c)) << c.name;
  }
  const std::string it = logText(kIt);
  const std::string ir3 = logText(kIr3);
  EXPECT_TRUE(std::regex_search(
      it, std::regex("\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\d{4} : \\d+ : 00000001 : "
                     "OSSpecificDiscoverCtrl: Controller count = 0\n")))
      << it;
  EXPECT_TRUE(std::regex_search(
      ir3, std::regex("\\d\\d:\\d\\d:\\d\\d\\.\\d{1,3} \\d{4}\n :"
                      "OSSpecificDiscoverCtrl: Controller count = 0\n")))
      << ir3;
}

// At level 2 the IT copy leaves out the classes of its mask; at level 1 the mask does not
// act.
TEST_F(LibrarySettings, LevelTwoMaskLeavesOutItsClasses) {
  machine.addAdapter(0, 7);
  const struct {
    const char *ini;
    bool facts; // the class 0x4000 dump of the IOC facts
  } cases[] = {
      {"DEBUGLEVEL=2\nDEBUGLEVEL2MASK=0x4000\n", false},
      {"DEBUGLEVEL=2\nDEBUGLEVEL2MASK=0\n", true},
      {"DEBUGLEVEL=1\nDEBUGLEVEL2MASK=0x4000\n", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ini);
    writeIni(kIt, c.ini);
    ASSERT_EQ(TL_SUCCESS, start(kIt));
    tarnlib_test::exitLibrary(kIt.entry);
    const std::string text = logText(kIt);
    EXPECT_EQ(c.facts, text.find("IOC Facts Reply - MPI Adapter") != std::string::npos);
    EXPECT_NE(std::string::npos, text.find("Controller count = 1"));
    std::remove(dir.file(kIt.log).c_str());
  }
}

// OVERWRITE=1 deletes the old log when the library starts; otherwise it is appended to.
TEST_F(LibrarySettings, OldLogIsDeletedOnlyWhenAsked) {
  const struct {
    const Copy &copy;
    const char *overwrite;
    bool kept;
  } cases[] = {{kIt, "1", false}, {kIt, "0", true}, {kIr3, "1", false}, {kIr3, "5", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.copy.name) + " OVERWRITE=" + c.overwrite);
    writeFile(dir.file(c.copy.log), "OLD-ENTRY\n");
    writeIni(c.copy, std::string("DEBUGLEVEL=1\nOVERWRITE=") + c.overwrite + "\n");
    ASSERT_EQ(TL_SUCCESS, start(c.copy));
    tarnlib_test::exitLibrary(c.copy.entry);
    const std::string text = logText(c.copy);
    EXPECT_EQ(c.kept, text.rfind("OLD-ENTRY\n", 0) == 0) << text.substr(0, 80);
    EXPECT_NE(std::string::npos, text.find("Controller count = 0"));
  }
}

// The rotation shifts the numbered copies up, drops the last and moves the file to ".1".
TEST_F(LibrarySettings, RotationShiftsTheNumberedCopies) {
  const std::string base = dir.file("rotated.txt");
  const auto lay = [&](const std::vector<int> &numbers) {
    for (int i = 0; i <= 9; ++i) std::remove((base + (i == 0 ? "" : "." + std::to_string(i))).c_str());
    for (int n : numbers) writeFile(base + (n == 0 ? "" : "." + std::to_string(n)), "was " + std::to_string(n));
  };
  const auto content = [&](int n) {
    const std::string name = base + (n == 0 ? "" : "." + std::to_string(n));
    return fileExists(name) ? readFile(name) : std::string("-");
  };
  const struct {
    const char *name;
    std::vector<int> before;
    int count;
    int result;
    std::vector<std::string> after; // the file, then .1 to .8
  } cases[] = {
      {"all copies", {0, 1, 2, 3, 4, 5, 6, 7}, 8, 0,
       {"-", "was 0", "was 1", "was 2", "was 3", "was 4", "was 5", "was 6", "-"}},
      {"a gap", {0, 3}, 8, 0, {"-", "was 0", "-", "-", "was 3", "-", "-", "-", "-"}},
      {"count 1", {0, 1}, 1, 0, {"-", "was 0", "-", "-", "-", "-", "-", "-", "-"}},
      {"count 0: nothing", {0, 1}, 0, 0, {"was 0", "was 1", "-", "-", "-", "-", "-", "-", "-"}},
      {"count 100: nothing", {0}, 100, 0, {"was 0", "-", "-", "-", "-", "-", "-", "-", "-"}},
      {"no file", {1}, 8, 2, {"-", "-", "was 1", "-", "-", "-", "-", "-", "-"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    lay(c.before);
    EXPECT_EQ(c.result, tarnlib::RotateLogFiles(base.c_str(), c.count));
    std::vector<std::string> after;
    for (int n = 0; n <= 8; ++n) after.push_back(content(n));
    EXPECT_EQ(c.after, after);
  }
}

// A log above its limit is rotated before the next entry: the IT copy's limit is ROTATELOGSIZE
// KB, the IR3 copy's always 100 MiB. A limit of 4 GiB or more stays that large.
TEST_F(LibrarySettings, LogAboveItsLimitIsRotated) {
  const std::string old(70000, 'o');
  const struct {
    const Copy &copy;
    const char *size;
    bool rotated;
  } cases[] = {
      {kIt, "64", true},       {kIt, "100", false}, {kIt, "4194304", false},
      {kIt, "4194305", false}, {kIr3, "64", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.copy.name) + " ROTATELOGSIZE=" + c.size);
    writeFile(dir.file(c.copy.log), old);
    writeIni(c.copy, std::string("DEBUGLEVEL=1\nROTATELOGSIZE=") + c.size + "\n");
    ASSERT_EQ(TL_SUCCESS, start(c.copy));
    tarnlib_test::exitLibrary(c.copy.entry);
    const std::string first = dir.file(std::string(c.copy.log) + ".1");
    EXPECT_EQ(c.rotated, fileExists(first));
    if (c.rotated) {
      EXPECT_EQ(old, readFile(first));
      EXPECT_EQ(std::string::npos, logText(c.copy).find('o' + std::string(10, 'o')));
    } else {
      EXPECT_EQ(0u, logText(c.copy).rfind(old, 0));
    }
    std::remove(first.c_str());
    std::remove(dir.file(c.copy.log).c_str());
  }
}

// 0/7 replaces the record and moves the log; a level above 2 or a directory that is not
// there, or does not fit, is refused and changes nothing.
TEST_F(LibrarySettings, SetParametersReplacesTheRecordOrChangesNothing) {
  for (const Copy &c : kCopies) {
    SCOPED_TRACE(c.name);
    TL_LIB_PARAMS_S p = {};
    EXPECT_EQ(TL_ERR_LIB_NOT_INITIALIZED, setParams(c, &p));
    ASSERT_EQ(TL_SUCCESS, start(c));
    EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, setParams(c, &p, sizeof p - 1));
    TL_LIB_CMD_PARAM_S none = block(TL_SYSTEM_CMD_TYPE, TL_SET_LIB_PARAMS, 0, nullptr, sizeof p);
    EXPECT_EQ(TL_ERR_NULL_DATA_PTR, c.entry(&none));

    const std::string logs = folder(std::string("logs-") + c.name);
    p.debugLevel = 1;
    p.flags = 1;
    std::strcpy(p.debugDir, logs.c_str());
    p.uploadSize = 512;
    EXPECT_EQ(TL_SUCCESS, setParams(c, &p));
    TL_LIB_PARAMS_S read = params(c);
    EXPECT_EQ(0, std::memcmp(&p, &read, sizeof p));
    // The next command's entries go to the new directory.
    TL_CTRL_LIST_S list = {};
    TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_GET_CTRL_LIST, 0, &list, sizeof list);
    EXPECT_EQ(TL_SUCCESS, c.entry(&b));
    EXPECT_NE(std::string::npos, logText(c, logs).find("Entry: cmdType = 0x0, cmd = 0x3"));

    // Directories that are there but too long for the log's field.
    const std::string exact1024 = deepFolder(logs, 1024);
    const std::string tooLong = deepFolder(logs, 1100);
    const struct {
      const char *name;
      uint8_t level;
      std::string directory;
    } refused[] = {
        {"level 3", 3, logs},
        {"missing directory", 2, dir.file("missing")},
        {"empty directory", 2, ""},
        {"1024 characters", 2, exact1024},
        {"1100 characters", 2, tooLong},
    };
    for (const auto &r : refused) {
      SCOPED_TRACE(r.name);
      TL_LIB_PARAMS_S change = {};
      change.debugLevel = r.level;
      std::memset(change.debugDir, 0, sizeof change.debugDir);
      std::memcpy(change.debugDir, r.directory.data(), std::min(r.directory.size(), sizeof change.debugDir));
      change.uploadSize = 1;
      EXPECT_EQ(TL_ERR_INVALID_PARAM, setParams(c, &change));
      read = params(c);
      EXPECT_EQ(0, std::memcmp(&p, &read, sizeof p));
      EXPECT_EQ(1, (c.it ? itLog() : ir3Log()).level);
      EXPECT_EQ(0, (c.it ? itLog() : ir3Log()).keep);
    }
  }
}

// A directory is kept only while its log file's full path fits the log's 1024 bytes.
TEST_F(LibrarySettings, LongDirectoryIsTakenOnlyWhileTheLogPathFits) {
  for (const Copy &c : kCopies) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TL_SUCCESS, start(c));
    const size_t fits = 1023 - 1 - std::strlen(c.log); // the path and its zero in 1024 bytes
    const struct {
      size_t length;
      TL_STATUS status;
    } cases[] = {{fits, TL_SUCCESS}, {fits + 1, TL_ERR_INVALID_PARAM}};
    for (const auto &d : cases) {
      const std::string directory = deepFolder(dir.path(), d.length);
      ASSERT_EQ(d.length, directory.size());
      TL_LIB_PARAMS_S p = {};
      p.debugLevel = 1;
      std::strcpy(p.debugDir, directory.c_str());
      EXPECT_EQ(d.status, setParams(c, &p)) << d.length;
      if (d.status == TL_SUCCESS) {
        TL_CTRL_LIST_S list = {};
        TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_GET_CTRL_LIST, 0, &list, sizeof list);
        EXPECT_EQ(TL_SUCCESS, c.entry(&b));
        EXPECT_TRUE(fileExists(directory + "/" + c.log)) << d.length;
      }
    }
    tarnlib_test::exitLibrary(c.entry);
  }
}

// The setters of the level and of overwriting: a level above 2 is refused and changes nothing;
// only 1 overwrites the old log.
TEST_F(LibrarySettings, LevelAndOverwriteSetters) {
  tarnlib::CTLDebug &log = tarnlib::debugLog<tarnlib::ItCopy>();
  const uint8_t level = log.level;
  const uint8_t keep = log.keep;
  const uint8_t ir3Keep = tarnlib::debugLog<tarnlib::Ir3Copy>().keep;
  for (uint8_t l : {0, 1, 2}) {
    EXPECT_EQ(TL_SUCCESS, tarnlib::CTLDebug_SetDebugLevel<tarnlib::ItCopy>(l));
    EXPECT_EQ(l, log.level);
  }
  EXPECT_EQ(TL_ERR_INVALID_PARAM, tarnlib::CTLDebug_SetDebugLevel<tarnlib::ItCopy>(3));
  EXPECT_EQ(2, log.level);
  struct Case {
    uint8_t overwrite, keep;
  };
  for (const Case &c : {Case{1, 0}, Case{0, 1}, Case{7, 1}}) {
    EXPECT_EQ(TL_SUCCESS, tarnlib::CTLDebug_SetOverwrite<tarnlib::Ir3Copy>(c.overwrite));
    EXPECT_EQ(c.keep, tarnlib::debugLog<tarnlib::Ir3Copy>().keep) << int(c.overwrite);
  }
  log.level = level;
  log.keep = keep;
  tarnlib::debugLog<tarnlib::Ir3Copy>().keep = ir3Keep;
}

}  // namespace library_settings_test
