// The library's flash command (1/3) and flash clean (1/45) against the emulated adapters: the
// pieces a download is sent in, the image checks that refuse before anything is sent, the
// reset that runs the new firmware, the downgrade road with its manufacturing-page backup
// (round trip, a download fault, a backup file already there), the IR3 rules and the clean.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "emu/ioc/ioc_defaults.h"
#include "emu/ioc/page_store.h"
#include "emu/request_trace.h"
#include "tarnlib/flash.h"
#include "tarnlib/tarnlib.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/fw_images.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/mpi/codes.h"

namespace flash_test {

namespace {

using nlohmann::json;
using test_support::EmulatedMachine;

using tarnlib_test::kIt;
using tarnlib_test::kIr3;
constexpr uint32_t kItPort = emu::kDefaultItPort;
constexpr uint32_t kIr3Port = emu::kDefaultIr3Port;
constexpr uint8_t kFwDownload = 0x09;
constexpr uint8_t kToolbox = 0x17;

// Reads in binary so that two snapshots compare byte for byte. A file that cannot be opened gives
// an empty string.
std::string fileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One FW_DOWNLOAD request as it went out.
struct Piece {
  uint8_t type;
  // Bit 0 marks the last piece of a download.
  uint8_t flags;
  uint32_t total;
  uint32_t offset;
  uint32_t size;
};

// A request too short to hold the word gives 0 instead of a read past its end.
uint32_t u32(const std::vector<uint8_t> &b, size_t at) {
  return at + 4 <= b.size() ? fw_images::get32(b, at) : 0;
}

// Picks the firmware downloads to one port out of the trace, in the order they were sent. The
// trace covers what ran since the last startRequestTrace(), so a test restarts it before the flash
// whose pieces it wants to see.
std::vector<Piece> pieces(uint32_t port) {
  std::vector<Piece> list;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    if (r.port != port || r.mpiFunction != kFwDownload) continue;
    list.push_back({r.sent[0], r.sent[7], u32(r.sent, 12), u32(r.sent, 24), u32(r.sent, 28)});
  }
  return list;
}

// Counts the traced requests of one MPI function on one port; each comparison adds 0 or 1.
int requests(uint32_t port, int function) {
  int n = 0;
  for (const emu::TracedRequest &r : emu::requestTrace()) n += r.port == port && r.mpiFunction == function;
  return n;
}

// Works in the machine's folder, where the backup file of a downgrade lands.
struct InFolder {
  // The working directory belongs to the whole process, so the old one is remembered here and
  // entered again by the destructor. Declared as a local in a test body, it leaves the folder
  // before the fixture and its machine go away.
  explicit InFolder(const std::string &folder) {
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr) old = here;
    EXPECT_EQ(0, chdir(folder.c_str()));
  }
  ~InFolder() { EXPECT_EQ(0, chdir(old.c_str())); }
  std::string old;
};

// An image made from its parts, its bytes changed after, and what the flash answers.
struct ImageCase {
  const char *name;
  // Changes the parts before the image is built, so checksums are computed over the change. Null
  // keeps the default parts.
  std::function<void(fw_images::FlashImageParts &)> parts;
  // Changes the finished image, so a checksum it covers goes stale unless the function or
  // `restamp` renews it. Null leaves the image alone.
  std::function<void(std::vector<uint8_t> &)> bytes;
  TL_STATUS expected;
};

// Runs the library's two entries, IT and IR3, against one emulated machine. Tests send commands
// through flash() and judge them in two ways: by the requests in the trace and by the adapter's
// state as the machine records it.
class LibraryFlash : public ::testing::Test {
 protected:
  void SetUp() override {
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
    // Started after both initialisations, so their own requests do not show up in what a test
    // counts.
    emu::startRequestTrace();
  }
  void TearDown() override {
    emu::stopRequestTrace();
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
    tarnlib_test::exitLibrary(ProcessLibCommandIR3);
  }
  // Builds the flash command's block and hands it to the given entry. In the tests below kind 0 is
  // firmware or a package, 1 an x86 BIOS, 2 an FCode image and 3 an EFI image. The block points
  // into `image`, which therefore has to stay unchanged in size during the call. By default the
  // adapter may be reset and no downgrade is asked for.
  TL_STATUS flash(TL_ENTRY entry, uint32_t ctrlId, std::vector<uint8_t> &image, uint8_t kind = 0,
                  uint8_t downgrade = 0, uint8_t noReset = 0) {
    TL_LIB_CMD_PARAM_S b = tarnlib_test::block(TL_CTRL_CMD_TYPE, TL_FLASH_CTRL, ctrlId,
                                               image.data(), static_cast<uint32_t>(image.size()));
    b.cmdParam_1b[0] = kind;
    b.cmdParam_1b[1] = downgrade;
    b.cmdParam_1b[2] = noReset;
    return entry(&b);
  }
  // Flashes each case's image, made from its parts and then changed by its bytes (and by
  // `restamp` after that): one the library refuses sends nothing and changes nothing; one it
  // passes on (success, or the adapter's own refusal) is sent.
  void runImageCases(const std::vector<ImageCase> &cases,
                     const std::function<std::vector<uint8_t>(const fw_images::FlashImageParts &)> &make,
                     const std::function<void(std::vector<uint8_t> &)> &restamp = nullptr) {
    for (const ImageCase &c : cases) {
      SCOPED_TRACE(c.name);
      fw_images::FlashImageParts parts;
      if (c.parts) c.parts(parts);
      std::vector<uint8_t> image = make(parts);
      // `restamp` runs only where the bytes were changed. A case that spoils the checksum through
      // its parts keeps the bad one.
      if (c.bytes) {
        c.bytes(image);
        if (restamp) restamp(image);
      }
      // Taken anew for each case, because an accepted image before it may have left staged
      // firmware in the machine's file.
      const std::string before = fileBytes(machine.path());
      emu::startRequestTrace();
      // The no-reset flag keeps an accepted image staged, so the cases after it still meet the
      // firmware that was running before.
      EXPECT_EQ(c.expected, flash(ProcessLibCommandIT, kIt, image, 0, 0, 1));
      // An IOC status means that the adapter itself refused, which it can do only after something
      // was sent. The other errors come from the library's own checks, and for those both the
      // trace and the machine's file must be untouched.
      if (c.expected == TL_SUCCESS || (c.expected & 0xF000) == TL_ERR_IOC_STATUS_BASE) {
        EXPECT_FALSE(pieces(kItPort).empty());
        continue;
      }
      EXPECT_TRUE(pieces(kItPort).empty());
      EXPECT_EQ(before, fileBytes(machine.path()));
    }
  }
  // Returns a copy, so a value kept from before a flash can be compared with the state after it.
  json adapter(uint32_t port) { return machine.state()["ports"][port]["adapter"]; }
  std::string firmwareVersion(uint32_t port) {
    // An adapter without a recorded version counts as running 0x10000300. Each version part is one
    // byte: 0x10 is major 16, and the parts {15, 0, 0, 0} read 0x0F000000.
    return adapter(port)["firmware"].value("version", std::string("0x10000300"));
  }
  EmulatedMachine machine;
};

}  // namespace

TEST_F(LibraryFlash, AnImageGoesOutInPiecesOfSixteenKibibytesAndRunsAfterTheReset) {
  fw_images::FlashImageParts parts;
  // 40000 bytes are two full pieces of 16384 and a rest of 7232, which shows that the last piece
  // is neither padded nor dropped.
  parts.size = 40000;
  std::vector<uint8_t> image = fw_images::flashImage(parts);
  const uint64_t resetsBefore = adapter(kItPort).value("resets", 0u);
  ASSERT_EQ(TL_SUCCESS, flash(ProcessLibCommandIT, kIt, image));
  const std::vector<Piece> sent = pieces(kItPort);
  ASSERT_EQ(3u, sent.size());
  const uint32_t offsets[] = {0, 16384, 32768};
  const uint32_t sizes[] = {16384, 16384, 7232};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(1, sent[i].type);
    EXPECT_EQ(40000u, sent[i].total);
    EXPECT_EQ(offsets[i], sent[i].offset);
    EXPECT_EQ(sizes[i], sent[i].size);
    // The last-piece flag must stand on the third piece alone.
    EXPECT_EQ(i == 2 ? 1 : 0, sent[i].flags & 1);
  }
  EXPECT_EQ("0x11000000", firmwareVersion(kItPort));
  // One reset, not more, and afterwards the image has moved from staged to running.
  EXPECT_EQ(resetsBefore + 1, adapter(kItPort).value("resets", 0u));
  EXPECT_FALSE(adapter(kItPort).contains("staged_firmware"));
}

TEST_F(LibraryFlash, WithoutTheResetTheOldFirmwareRunsUntilTheAdapterIsReset) {
  std::vector<uint8_t> image = fw_images::flashImage(fw_images::FlashImageParts());
  // The last argument is the no-reset flag: the download succeeds, but the image only waits in the
  // adapter.
  ASSERT_EQ(TL_SUCCESS, flash(ProcessLibCommandIT, kIt, image, 0, 0, 1));
  EXPECT_EQ("0x10000300", firmwareVersion(kItPort));
  EXPECT_TRUE(adapter(kItPort).contains("staged_firmware"));
  // A separate reset command is what puts the staged image to use.
  TL_LIB_CMD_PARAM_S reset = tarnlib_test::block(TL_CTRL_CMD_TYPE, TL_RESET_CTRL, kIt);
  ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIT(&reset));
  EXPECT_EQ("0x11000000", firmwareVersion(kItPort));
}

TEST_F(LibraryFlash, AnImageTheChecksRefuseSendsNothingAndChangesNothing) {
  using Parts = fw_images::FlashImageParts;
  using Bytes = std::vector<uint8_t>;
  // Refused cases and passed ones share the table; runImageCases tells them apart by the expected
  // status. The revision cases belong together: revision 3 alone is refused, while revision 9 with
  // a highest revision of 4 is accepted.
  const std::vector<ImageCase> cases = {
      {"words do not sum to 0", [](Parts &p) { p.balanced = false; }, nullptr, TL_ERR_IMAGE_CHECKSUM},
      {"another chip", [](Parts &p) { p.devices = {{0x00E0, 0, 0, 0xFF}}; }, nullptr,
       TL_ERR_IMAGE_NOT_FOR_CTRL},
      {"a revision above the range", [](Parts &p) { p.devices = {{0x00A2, 0, 0, 1}}; }, nullptr,
       TL_ERR_IMAGE_NOT_FOR_CTRL},
      {"integrated-RAID firmware", [](Parts &p) { p.productId = 0x2790; }, nullptr, TL_ERR_IR_FW_ON_IT},
      {"NVDATA of another vendor", [](Parts &p) { p.vendor = 0x1000; }, nullptr, TL_ERR_IMAGE_NVDATA},
      {"NVDATA of another revision", [](Parts &p) { p.revision = 3; }, nullptr, TL_ERR_IMAGE_NVDATA},
      {"NVDATA revision 0xFF", [](Parts &p) { p.revision = 0xFF; }, nullptr, TL_ERR_IMAGE_NVDATA},
      {"a chain that turns back", [](Parts &p) { p.chainTurn = 0x200; }, nullptr, TL_ERR_IMAGE_NVDATA},
      {"a header offset past the end", nullptr,
       [](Bytes &image) {
         fw_images::put32(image, 44, 0xFFFFFF00);
         // The word sum is made 0 again over the bad offset. Otherwise the image could be refused
         // for its checksum and the offset check would not be reached.
         fw_images::balanceWordSum(image, image.size() - 4);
       },
       TL_ERR_IMAGE_SIGNATURE},
      {"a component without its tag", nullptr, [](Bytes &image) { fw_images::put32(image, 0, 0xEB000042); },
       TL_ERR_IMAGE_SIGNATURE},
      {"four bytes", nullptr, [](Bytes &image) { image.resize(4); }, TL_ERR_IMAGE_SIGNATURE},
      // The library takes the family's chips for one another; the adapter's own check does not.
      {"a chip of the same family", [](Parts &p) { p.devices = {{0x00A6, 0, 0, 0xFF}}; }, nullptr,
       TL_ERR_IOC_STATUS_BASE | 7},
      {"NVDATA for any revision up to 4",
       [](Parts &p) {
         p.revision = 9;
         // With this bound set, the adapter's revision is compared with a range instead of with
         // the single number above, which does not match it.
         p.highestRevision = 4;
       },
       nullptr, TL_SUCCESS},
  };
  runImageCases(cases, fw_images::flashImage);
}

TEST_F(LibraryFlash, DamagedImagesEndWithAStatus) {
  // Every offset, length and chain word of the images set to values that point outside them,
  // and every image cut short: each command ends, with a status, inside the image.
  fw_images::FlashImageParts parts;
  const std::vector<uint8_t> plain = fw_images::flashImage(parts);
  const std::vector<uint8_t> component = fw_images::componentFlashImage(parts);
  const std::vector<uint8_t> package = fw_images::flashPackage({{0, plain}, {1, component}});
  // Where the firmware begins inside the plain image; the offsets below are counted from it.
  constexpr uint32_t fw = fw_images::FlashImageParts::kItFirmwareAt;
  struct Base {
    const char *name;
    // Refers to the vectors above, which must outlive the table.
    const std::vector<uint8_t> &bytes;
    // Byte offsets of the 32-bit words that are overwritten, one at a time.
    std::vector<size_t> words;
  };
  const Base bases[] = {
      {"plain", plain, {44, fw + 48, fw + 0x200 + 12, fw + 0x200 + 8, fw + 0x200 + 66, fw + 0x300 + 12,
                        fw + 0x340 + 92, fw + 0x340 + 64}},
      {"component", component, {24, 0x100 + 124, 0x100 + 0x200 + 12, 0x100 + 0x200 + 66, 0x100 + 0x300 + 12,
                                0x100 + 0x340 + 92}},
      {"package", package, {52, 60, 64, 76, 80}},
  };
  // Values that break arithmetic in different ways: the largest word, the sign bit alone,
  // 0xFFFFFFC0, which wraps to 0 when 0x40 is added in 32 bits, and smaller ones, both aligned and
  // odd.
  const uint32_t values[] = {0xFFFFFFFF, 0x80000000, 0xFFFFFFC0, 0x00004000, 0x00003FFF, 0x000000FF};
  int runs = 0;
  for (const Base &b : bases) {
    for (size_t at : b.words) {
      for (uint32_t v : values) {
        SCOPED_TRACE(std::string(b.name) + " word " + std::to_string(at) + " = " + std::to_string(v));
        std::vector<uint8_t> image = b.bytes;
        fw_images::put32(image, at, v);
        // The component form is covered by a CRC at byte 56. It is computed again so that the
        // damaged word itself is met, not just a CRC that no longer fits.
        if (b.name[0] == 'c') fw_images::put32(image, 56, fw_images::componentCrc(image));
        const TL_STATUS status = flash(ProcessLibCommandIT, kIt, image, 0, 0, 1);
        // A damaged word may be harmless, so success is allowed. Otherwise the status must come
        // from one of these two error groups.
        EXPECT_TRUE(status == TL_SUCCESS || (status & 0xF000) == 0x8000 || (status & 0xF000) == 0x4000) << status;
        ++runs;
      }
    }
    for (size_t length : {size_t{0}, size_t{3}, size_t{47}, size_t{56}, size_t{60}, size_t{128}, size_t{0x100},
                          size_t{0x400}, size_t{fw + 0x20}, size_t{fw + 0x230}, size_t{fw + 0x350}}) {
      SCOPED_TRACE(std::string(b.name) + " cut to " + std::to_string(length));
      // The length is capped at the image's own size, since the same list of cuts serves the three
      // images.
      std::vector<uint8_t> image(b.bytes.begin(), b.bytes.begin() + std::min(length, b.bytes.size()));
      image.shrink_to_fit(); // a read past the end is a sanitizer report
      // Unlike a damaged word, a cut image has to be refused.
      EXPECT_NE(TL_SUCCESS, flash(ProcessLibCommandIT, kIt, image, 0, 0, 1));
      ++runs;
    }
  }
  // Guards against a loop that silently runs over nothing. The tables give 19 words x 6 values + 3
  // images x 11 cuts = 147 runs.
  EXPECT_GT(runs, 100);
}

TEST_F(LibraryFlash, KindsWithoutAWriterAnswerZeroAndTouchNothing) {
  // Zeros are no valid image of a kind that has a writer, so a success here shows that the
  // contents were not even checked.
  std::vector<uint8_t> image(64, 0);
  for (uint8_t kind : {4, 7, 200}) {
    SCOPED_TRACE(static_cast<int>(kind));
    emu::startRequestTrace();
    EXPECT_EQ(TL_SUCCESS, flash(ProcessLibCommandIT, kIt, image, kind));
    EXPECT_TRUE(emu::requestTrace().empty());
  }
  emu::startRequestTrace();
  // The IR3 entry has a kind without a writer too, and treats it the same way.
  EXPECT_EQ(TL_SUCCESS, flash(ProcessLibCommandIR3, kIr3, image, 5));
  EXPECT_TRUE(emu::requestTrace().empty());
}

TEST_F(LibraryFlash, FaultsOfTheTransferEndItWithTheirStatus) {
  struct Case {
    const char *name;
    json fault;
    TL_STATUS expected;
    bool staged;
  };
  // In the power-cycle case the IOC status is 0, and the log info alone turns the answer into an
  // error. A transfer must therefore look at both.
  const std::vector<Case> cases = {
      {"busy", {{"port", kItPort}, {"mpi_function", "fw_download"}, {"action", "ioc_status"}, {"ioc_status", 2}},
       TL_ERR_IOC_STATUS_BASE | 2, false},
      {"internal error", {{"port", kItPort}, {"mpi_function", "fw_download"}, {"action", "ioc_status"}, {"ioc_status", 4}},
       TL_ERR_IOC_STATUS_BASE | 4, false},
      {"power cycle", {{"port", kItPort}, {"mpi_function", "fw_download"}, {"action", "ioc_status"},
                       {"ioc_status", 0}, {"log_info", "0x30010412"}, {"count", 1}},
       TL_ERR_POWER_CYCLE_REQUIRED, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the whole fault list, so a case does not inherit the fault of the one before.
    machine.edit([&](json &m) { m["faults"] = json::array({c.fault}); });
    std::vector<uint8_t> image = fw_images::flashImage(fw_images::FlashImageParts());
    emu::startRequestTrace();
    EXPECT_EQ(c.expected, flash(ProcessLibCommandIT, kIt, image, 0, 0, 1));
    EXPECT_EQ(1u, pieces(kItPort).size()); // the first answer ends the transfer
    // A transfer that was broken off must not leave a staged image behind.
    EXPECT_EQ(c.staged, adapter(kItPort).contains("staged_firmware"));
  }
}

TEST_F(LibraryFlash, AnOlderNvdataGoesTheDowngradeRoadAndKeepsTheManufacturingPages) {
  InFolder here(machine.folder());
  // Manufacturing page 10 carries a setting of its own in NVRAM.
  json page;
  machine.edit([&](json &m) {
    json &port = m["ports"][kItPort];
    emu::PageImage image;
    ASSERT_TRUE(emu::readPage(port, port["adapter"], emu::PageKey{0x09, 10, 0}, emu::PageCopy::Default, &image));
    // The NVRAM copy is the default page with one byte changed. The difference makes it a setting
    // that the erase would lose, so the downgrade has to save and restore it.
    image.bytes[8] ^= 0x5A;
    port["adapter"]["pages"]["0x09/10"]["nvram"] = emu::hexOfBytes(image.bytes.data(), image.bytes.size());
  });
  const json pagesBefore = adapter(kItPort)["pages"]["0x09/10"];
  fw_images::FlashImageParts parts;
  parts.firmware = {15, 0, 0, 0};
  // Older than the NVDATA version 15 that the flash holds. This, not the firmware version, sends
  // the IT copy down the downgrade road.
  parts.nvdata = {13, 0, 0, 0};
  std::vector<uint8_t> image = fw_images::flashImage(parts);
  ASSERT_EQ(TL_SUCCESS, flash(ProcessLibCommandIT, kIt, image));
  const json after = adapter(kItPort);
  // The clean wipes the flash, so an equal page afterwards means that it was written back from the
  // backup. The count of cleans shows that the erase really took place.
  EXPECT_EQ(pagesBefore, after["pages"]["0x09/10"]);
  EXPECT_EQ(1u, after.value("flash_cleans", 0u));
  EXPECT_EQ("0x0F000000", after["firmware"].value("version", std::string()));
  EXPECT_NE(0, access("500605b0090a1c00.dat", F_OK)); // the backup lived only during the run

  // With the no-reset flag the road is not taken: a reset is required.
  emu::startRequestTrace();
  // The flash now holds NVDATA 13 from the run above, so it takes 12 to be older again.
  parts.nvdata = {12, 0, 0, 0};
  image = fw_images::flashImage(parts);
  EXPECT_EQ(TL_ERR_FLASH_RESET_REQUIRED, flash(ProcessLibCommandIT, kIt, image, 0, 0, 1));
  EXPECT_TRUE(pieces(kItPort).empty());
}

TEST_F(LibraryFlash, ADowngradeWhoseDownloadFailsRestoresThePagesAndFails) {
  InFolder here(machine.folder());
  machine.edit([&](json &m) {
    json &port = m["ports"][kItPort];
    emu::PageImage image;
    ASSERT_TRUE(emu::readPage(port, port["adapter"], emu::PageKey{0x09, 10, 0}, emu::PageCopy::Default, &image));
    image.bytes[9] ^= 0x33;
    port["adapter"]["pages"]["0x09/10"]["nvram"] = emu::hexOfBytes(image.bytes.data(), image.bytes.size());
    // The fault hits the download, which comes after the backup and the erase. This is the point
    // where the pages exist only in the backup.
    m["faults"] = json::array({{{"port", kItPort}, {"mpi_function", "fw_download"},
                                {"action", "ioc_status"}, {"ioc_status", 4}}});
  });
  const json pagesBefore = adapter(kItPort)["pages"]["0x09/10"];
  fw_images::FlashImageParts parts;
  parts.firmware = {15, 0, 0, 0};
  parts.nvdata = {13, 0, 0, 0};
  std::vector<uint8_t> image = fw_images::flashImage(parts);
  // The caller gets the status of the failed download, although the restore after it went well.
  EXPECT_EQ(TL_ERR_IOC_STATUS_BASE | 4, flash(ProcessLibCommandIT, kIt, image));
  EXPECT_EQ(1u, adapter(kItPort).value("flash_cleans", 0u)); // erased, then put back
  EXPECT_EQ(pagesBefore, adapter(kItPort)["pages"]["0x09/10"]);
  EXPECT_EQ("0x10000300", firmwareVersion(kItPort));
}

// The image stands in the flash once it is downloaded: a reset that then fails is answered as
// after an upgrade, never as a failed download, in both copies.
TEST_F(LibraryFlash, ADowngradeWhoseResetFailsAnswersThatTheImageIsStaged) {
  InFolder here(machine.folder());
  struct Case {
    const char *name;
    TL_ENTRY entry;
    uint32_t ctrlId;
    uint32_t port;
    // Builds the image when the case runs, from the parts of that case's library copy.
    std::function<std::vector<uint8_t>()> image;
    // The IT copy finds the downgrade out from the NVDATA by itself; the IR3 copy has to be told
    // with this flag.
    uint8_t downgrade;
  };
  const Case cases[] = {
      {"IT, older NVDATA", ProcessLibCommandIT, kIt, kItPort,
       [] {
         fw_images::FlashImageParts parts;
         parts.firmware = {15, 0, 0, 0};
         parts.nvdata = {13, 0, 0, 0};
         return fw_images::flashImage(parts);
       },
       0},
      {"IR3, older firmware", ProcessLibCommandIR3, kIr3, kIr3Port,
       [] {
         fw_images::FlashImageParts parts = fw_images::ir3FlashParts();
         parts.firmware = {15, 0, 0, 0};
         return fw_images::flashImage(parts);
       },
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    machine.edit([&](json &m) {
      // Fails one control code on the case's port with an operating system error. Downloads do not
      // match it, so the command gets as far as the reset.
      m["faults"] = json::array({{{"port", c.port}, {"control_code", "0x80727374"},
                                  {"action", "os_error"}, {"error", 31}}});
    });
    std::vector<uint8_t> image = c.image();
    EXPECT_EQ(TL_ERR_CTRL_INVALID_STATE, flash(c.entry, c.ctrlId, image, 0, c.downgrade));
    EXPECT_EQ(1u, adapter(c.port).value("flash_cleans", 0u));
    // The new image waits as staged while the old version still runs, so a later reset can finish
    // the job. A status for a failed download would be wrong here.
    EXPECT_EQ("0x0F000000", adapter(c.port)["staged_firmware"].value("version", std::string()));
    EXPECT_EQ("0x10000300", firmwareVersion(c.port));
  }
}

TEST_F(LibraryFlash, ABackupFileAlreadyThereStopsTheDowngradeBeforeAnythingIsErased) {
  InFolder here(machine.folder());
  { std::ofstream("500605b0090a1c00.dat") << "someone's file"; }
  fw_images::FlashImageParts parts;
  // Older NVDATA alone is enough to need the backup; the firmware version keeps its default.
  parts.nvdata = {13, 0, 0, 0};
  std::vector<uint8_t> image = fw_images::flashImage(parts);
  EXPECT_EQ(TL_ERR_MAN_PAGES_SAVE, flash(ProcessLibCommandIT, kIt, image));
  // The clean travels as a toolbox request, so none of them means nothing was erased. The order
  // matters: the backup must be on disk before the flash is touched.
  EXPECT_EQ(0, requests(kItPort, kToolbox));
  EXPECT_TRUE(pieces(kItPort).empty());
  // The existing file may be someone's only copy of their pages, so it is neither overwritten nor
  // deleted.
  EXPECT_EQ("someone's file", fileBytes("500605b0090a1c00.dat"));
}

TEST_F(LibraryFlash, TheIr3CopyComparesMajorsAndLeavesTheResetToItsCaller) {
  struct Case {
    const char *name;
    uint8_t major;
    uint8_t downgradeFlag;
    TL_STATUS expected;
  };
  // The adapter runs major 16. The flag and the comparison must agree: with the flag the image's
  // major has to be lower, so an equal or higher one is refused too, and a lower one without the
  // flag is refused as well. The accepted case stands last because it leaves staged firmware,
  // which would upset the check of the cases before it.
  const Case cases[] = {
      {"a lower major without the flag", 15, 0, TL_ERR_FW_DOWNGRADE},
      {"an equal major with the flag", 16, 1, TL_ERR_FW_DOWNGRADE},
      {"a higher major with the flag", 17, 1, TL_ERR_FW_DOWNGRADE},
      {"a higher major", 17, 0, TL_SUCCESS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fw_images::FlashImageParts parts = fw_images::ir3FlashParts();
    parts.firmware = {c.major, 0, 0, 0};
    std::vector<uint8_t> image = fw_images::flashImage(parts);
    const uint64_t resets = adapter(kIr3Port).value("resets", 0u);
    EXPECT_EQ(c.expected, flash(ProcessLibCommandIR3, kIr3, image, 0, c.downgradeFlag));
    // The no-reset flag is not set, and still the reset count stays: on this copy the caller
    // resets the adapter.
    EXPECT_EQ(resets, adapter(kIr3Port).value("resets", 0u));
    EXPECT_EQ(c.expected == TL_SUCCESS, adapter(kIr3Port).contains("staged_firmware"));
  }
  fw_images::FlashImageParts other = fw_images::ir3FlashParts();
  // The product id is compared as well, with a status of its own.
  other.productId = 0x2290;
  std::vector<uint8_t> image = fw_images::flashImage(other);
  EXPECT_EQ(TL_ERR_IMAGE_PRODUCT_ID, flash(ProcessLibCommandIR3, kIr3, image));
}

TEST_F(LibraryFlash, InAPackageTheLastComponentIsWrittenAfterTheOthers) {
  fw_images::FlashImageParts small;
  small.size = 0x4000;
  fw_images::FlashImageParts large;
  large.size = 0x8000;
  const std::vector<uint8_t> a = fw_images::flashImage(large); // type 1: written last
  const std::vector<uint8_t> b = fw_images::flashImage(small);
  // The header is built by hand to control the order. Byte 52 holds the number of components, and
  // 16-byte entries follow from byte 56 with the type first, the offset 4 bytes on and the size 8
  // bytes on. The second entry thus starts at byte 72.
  std::vector<uint8_t> package(256, 0);
  fw_images::put32(package, 0, 0x5ABC1234);
  fw_images::put32(package, 4, 0x5ADE5678);
  package[8] = 1;
  package[52] = 2;
  package[56] = 1;
  fw_images::put32(package, 60, 256);
  fw_images::put32(package, 64, static_cast<uint32_t>(a.size()));
  package[72] = 0;
  fw_images::put32(package, 76, static_cast<uint32_t>(256 + a.size()));
  fw_images::put32(package, 80, static_cast<uint32_t>(b.size()));
  package.insert(package.end(), a.begin(), a.end());
  package.insert(package.end(), b.begin(), b.end());
  // Makes the byte sum of the whole package 0 through byte 255. That byte is cleared first, so an
  // earlier balance does not count. A sum of 0x3C gives 0xC4, and a sum of 0 gives 0x100, which
  // the cast turns back into 0.
  const auto balance = [&package] {
    package[255] = 0;
    uint8_t sum = 0;
    for (uint8_t x : package) sum = static_cast<uint8_t>(sum + x);
    package[255] = static_cast<uint8_t>(0x100 - sum);
  };
  balance();
  ASSERT_EQ(TL_SUCCESS, flash(ProcessLibCommandIT, kIt, package, 0, 0, 1));
  const std::vector<Piece> sent = pieces(kItPort);
  ASSERT_FALSE(sent.empty());
  // The two sizes differ, so the total in a piece tells which component it belongs to. The small
  // one goes first although it lies second in the package.
  EXPECT_EQ(0x4000u, sent.front().total);
  EXPECT_EQ(0x8000u, sent.back().total);

  // A component that runs past the package is refused before anything is sent.
  fw_images::put32(package, 80, 0x100000);
  // Balanced again, so the refusal comes from the size that reaches past the package and not from
  // a wrong byte sum, even though the status is the same.
  balance();
  emu::startRequestTrace();
  EXPECT_EQ(TL_ERR_IMAGE_CHECKSUM, flash(ProcessLibCommandIT, kIt, package, 0, 0, 1));
  EXPECT_TRUE(pieces(kItPort).empty());
}

TEST_F(LibraryFlash, AComponentImageIsCheckedByItsCrcAndTheFlashKeepsItsForm) {
  // The flash holds the plain form: the versions read where the component form keeps them
  // are 0, so the image is new.
  std::vector<uint8_t> image = fw_images::componentFlashImage(fw_images::FlashImageParts());
  ASSERT_EQ(TL_SUCCESS, flash(ProcessLibCommandIT, kIt, image));
  EXPECT_FALSE(pieces(kItPort).empty());
  EXPECT_EQ("0x11000000", firmwareVersion(kItPort));
  // From here on the flash holds the component form, and the rest of the test depends on that.
  EXPECT_EQ("component", adapter(kItPort)["firmware"].value("form", std::string()));
  EXPECT_FALSE(adapter(kItPort).contains("staged_firmware"));

  // Now the flash's own header area gives the NVDATA version 15: an older one needs the reset.
  fw_images::FlashImageParts older;
  older.nvdata = {13, 0, 0, 0};
  image = fw_images::componentFlashImage(older);
  emu::startRequestTrace();
  EXPECT_EQ(TL_ERR_FLASH_RESET_REQUIRED, flash(ProcessLibCommandIT, kIt, image, 0, 0, 1));
  EXPECT_TRUE(pieces(kItPort).empty());

  using Parts = fw_images::FlashImageParts;
  using Bytes = std::vector<uint8_t>;
  // Run against the component firmware flashed above. The statuses differ from the plain form in
  // places: a header area past the end is a checksum error here, not a signature error.
  const std::vector<ImageCase> cases = {
      {"a header area the CRC does not cover", [](Parts &p) { p.balanced = false; }, nullptr,
       TL_ERR_IMAGE_CHECKSUM},
      {"no tag", nullptr, [](Bytes &b) { b[16] = 'X'; }, TL_ERR_IMAGE_SIGNATURE},
      {"a header area past the end", nullptr, [](Bytes &b) { fw_images::put32(b, 24, 0x100000); },
       TL_ERR_IMAGE_CHECKSUM},
      // The component form has a chip family of its own: the plain form's family is no match.
      {"a chip of the plain form's family", [](Parts &p) { p.devices = {{0x00A0, 0, 0, 0xFF}}; }, nullptr,
       TL_ERR_IMAGE_NOT_FOR_CTRL},
      {"NVDATA without a device id", [](Parts &p) { p.nvdataDevice = 0; }, nullptr, TL_ERR_IMAGE_NVDATA},
      {"a chain that turns back", [](Parts &p) { p.chainTurn = 0x100; }, nullptr, TL_ERR_IMAGE_NVDATA},
  };
  runImageCases(cases, fw_images::componentFlashImage,
                [](Bytes &b) { fw_images::put32(b, 56, fw_images::componentCrc(b)); });

  // After a component firmware in a package, its BIOS-region images are refused.
  fw_images::FlashImageParts newer;
  // Both versions are above those now in the flash, so neither counts as a downgrade, which would
  // be refused because of the no-reset flag.
  newer.firmware = {18, 0, 0, 0};
  newer.nvdata = {16, 0, 0, 0};
  std::vector<uint8_t> package =
      fw_images::flashPackage({{0, fw_images::componentFlashImage(newer)}, {5, std::vector<uint8_t>(2048, 0)}});
  emu::startRequestTrace();
  // The firmware is sent before the error, so a failing status does not mean here that nothing was
  // written. The pieces below must be firmware (type 1) and nothing of the second component.
  EXPECT_EQ(TL_ERR_FLASH_KIND_NOT_ALLOWED, flash(ProcessLibCommandIT, kIt, package, 0, 0, 1));
  const std::vector<Piece> sent = pieces(kItPort);
  ASSERT_FALSE(sent.empty());
  for (const Piece &piece : sent) EXPECT_EQ(1, piece.type);
}

TEST_F(LibraryFlash, TheCleanSendsTheFlagsOfItsOptionOrRefusesWithoutARequest) {
  struct Case {
    uint8_t option;
    TL_STATUS expected;
    bool sent;
  };
  // Options 0 and 1 and options 10 and 11 lie on both sides of a border: outside it the option
  // itself is refused, inside it the flags it stands for. Both refusals come before a request is
  // sent.
  const Case cases[] = {{3, TL_SUCCESS, true}, {1, TL_ERR_CLEAN_FLAGS, false},
                        {10, TL_ERR_CLEAN_FLAGS, false}, {11, TL_ERR_ERASE_OPTION, false},
                        {0, TL_ERR_ERASE_OPTION, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.option));
    emu::startRequestTrace();
    TL_LIB_CMD_PARAM_S b = tarnlib_test::block(TL_CTRL_CMD_TYPE, TL_CLEAR_CTRL_FLASH, kIt);
    b.cmdParam_1b[0] = c.option;
    EXPECT_EQ(c.expected, ProcessLibCommandIT(&b));
    EXPECT_EQ(c.sent ? 1 : 0, requests(kItPort, kToolbox));
  }
  // An IOC status the clean does not expect is its failure, not a success over a region not
  // erased.
  machine.addFault({{"port", kItPort}, {"mpi_function", "toolbox"}, {"action", "ioc_status"},
                    {"ioc_status", 4}, {"count", 1}});
  TL_LIB_CMD_PARAM_S failed = tarnlib_test::block(TL_CTRL_CMD_TYPE, TL_CLEAR_CTRL_FLASH, kIt);
  failed.cmdParam_1b[0] = 3;
  EXPECT_EQ(TL_ERR_IOC_STATUS_BASE | 4, ProcessLibCommandIT(&failed));
  // The fault above had a count of 1 and is spent. This status comes from the adapter, which no
  // longer takes the clean.
  machine.edit([](json &m) { m["ports"][kItPort]["adapter"]["toolbox_clean"] = false; });
  TL_LIB_CMD_PARAM_S b = tarnlib_test::block(TL_CTRL_CMD_TYPE, TL_CLEAR_CTRL_FLASH, kIt);
  b.cmdParam_1b[0] = 3;
  EXPECT_EQ(TL_ERR_IOC_STATUS_BASE | 7, ProcessLibCommandIT(&b));
  TL_LIB_CMD_PARAM_S ir3 = tarnlib_test::block(TL_CTRL_CMD_TYPE, TL_CLEAR_CTRL_FLASH, kIr3);
  ir3.cmdParam_1b[0] = 3;
  // The IR3 entry does not know this command, whatever its option.
  EXPECT_EQ(TL_ERR_INVALID_CMD, ProcessLibCommandIR3(&ir3));
}

namespace {

// One ROM image of `units` x 512 bytes for the chip, its bytes summed to 0.
std::vector<uint8_t> romImage(uint8_t codeType, uint16_t revision, uint16_t device, uint16_t units = 4) {
  std::vector<uint8_t> rom(units * 512u, 0);
  fw_images::OptionRom r;
  r.codeType = codeType;
  r.units = units;
  r.codeRevision = revision;
  r.version[0] = 7;
  r.version[1] = 9;
  fw_images::putOptionRom(rom, 0, r);
  // The PCI data structure lies at 0x1C in these images, and the device id is 6 bytes into it.
  fw_images::put16(rom, 0x1C + 6, device);
  uint8_t sum = 0;
  for (uint8_t b : rom) sum = static_cast<uint8_t>(sum + b);
  // The last byte was still 0 while the sum was taken, so it can hold the balance: a sum of 0x01
  // gives 0xFF.
  rom.back() = static_cast<uint8_t>(0x100 - sum);
  return rom;
}

struct RomInRegion {
  uint8_t codeType;
  uint16_t revision;
  uint16_t device;
  bool last;
};

// The ROM images of a region, in order, as far as the chain goes.
std::vector<RomInRegion> romsOf(const std::vector<uint8_t> &region) {
  std::vector<RomInRegion> list;
  size_t pos = 0;
  while (pos + 0x40 <= region.size()) {
    // Bytes 24 and 25 of a ROM image hold the offset of its PCI data structure, low byte first,
    // counted from the image's start.
    const size_t pcir = pos + (region[pos + 24] | region[pos + 25] << 8);
    if (pcir + 24 > region.size() || std::memcmp(&region[pcir], "PCIR", 4) != 0) break;
    list.push_back({region[pcir + 20], static_cast<uint16_t>(region[pcir + 18] | region[pcir + 19] << 8),
                    static_cast<uint16_t>(region[pcir + 6] | region[pcir + 7] << 8),
                    (region[pcir + 21] & 0x80) != 0});
    // The length is kept in units of 512 bytes: 4 means 2048.
    const size_t bytes = size_t{static_cast<uint16_t>(region[pcir + 16] | region[pcir + 17] << 8)} * 512;
    // A length of 0 would keep the walk at the same place forever.
    if (bytes == 0) break;
    pos += bytes;
  }
  return list;
}

// Two digits make one byte; an odd digit at the end is dropped, and text that is not hexadecimal
// makes stoi throw. It undoes hexText().
std::vector<uint8_t> hexBytes(const std::string &hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string hexText(const std::vector<uint8_t> &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

// A vendor extension image: the tag at 4, the form byte at 52 and its owner in the high four
// bits of byte 59 (0x10 the x86 BIOS, 0x30 the EFI BIOS), its bytes summed to 0 again.
std::vector<uint8_t> extensionImage(uint8_t owner, bool tagged = true, uint8_t form = 2) {
  std::vector<uint8_t> rom = romImage(0xFF, 0x0100, 0x00A2, 1);
  if (tagged) std::memcpy(&rom[4], "QENL", 4);
  rom[52] = form;
  // The low four bits are set to 5, so code that compares the whole byte with the owner fails to
  // match. Owner 0x10 is stored as 0x15 and owner 0x30 as 0x35, the values looked for in the test
  // below.
  rom[59] = static_cast<uint8_t>(owner | 0x05);
  // romImage() has already put a balance here; it must be cleared before the new sum is taken.
  rom.back() = 0;
  uint8_t sum = 0;
  for (uint8_t b : rom) sum = static_cast<uint8_t>(sum + b);
  rom.back() = static_cast<uint8_t>(0x100 - sum);
  return rom;
}

}  // namespace

// The x86 and EFI images fetched from the flash bring the vendor extension images that belong
// to them (tagged, of the form, naming their owner), after the rebuilt chain; any other vendor
// image of the region is not kept.
TEST_F(LibraryFlash, TheExtensionsOfTheBiosImagesTravelWithThem) {
  std::vector<uint8_t> region;
  const std::vector<std::vector<uint8_t>> parts = {
      romImage(0, 0x0913, 0x00A2), extensionImage(0x10), extensionImage(0x10, false), romImage(3, 0x0E02, 0x00A2),
      extensionImage(0x30), extensionImage(0x20), extensionImage(0x30, true, 3), romImage(1, 0x0407, 0x00A2)};
  for (const std::vector<uint8_t> &p : parts) region.insert(region.end(), p.begin(), p.end());
  // The last image of the chain is flagged so, its sum made 0 again.
  const size_t fcode = region.size() - parts.back().size();
  region[fcode + 0x1C + 21] |= 0x80;
  // Setting the flag added 0x80 to the byte sum, so the same amount is taken from the last byte.
  region.back() = static_cast<uint8_t>(region.back() - 0x80);
  machine.edit([&](json &m) { m["ports"][kItPort]["adapter"]["bios_region"] = hexText(region); });

  std::vector<uint8_t> image = romImage(1, 0x0408, 0x00A2);
  ASSERT_EQ(TL_SUCCESS, flash(ProcessLibCommandIT, kIt, image, 2));
  const std::vector<uint8_t> written = hexBytes(adapter(kItPort).value("bios_region", std::string()));
  const std::vector<RomInRegion> roms = romsOf(written);
  // The x86, EFI and new FCode images and two extensions. The untagged image, the one with owner
  // 0x20 and the one of form 3 are gone.
  ASSERT_EQ(5u, roms.size());
  const uint8_t types[] = {0, 3, 1, 0xFF, 0xFF};
  for (size_t i = 0; i < roms.size(); ++i) {
    EXPECT_EQ(types[i], roms[i].codeType) << i;
    // The flag stays on the FCode image, so the extensions lie behind the end of the chain proper.
    EXPECT_EQ(i == 2, roms[i].last) << i;
  }
  EXPECT_EQ(0x0408, roms[2].revision) << "the new FCode image";
  // Three images of 4 x 512 bytes put the first extension at 6144, and two extensions of 512 bytes
  // make a region of 7168 bytes.
  const size_t firstExtension = 3 * 512 * 4;
  ASSERT_EQ(firstExtension + 2 * 512, written.size());
  EXPECT_EQ(0x15, written[firstExtension + 59]) << "the x86 BIOS's extension first";
  EXPECT_EQ(0x35, written[firstExtension + 512 + 59]) << "then the EFI BIOS's";

  // Standing after the image flagged last, they are fetched again by the next flash (and the
  // erased bytes after them end the walk), so no flash loses them.
  std::vector<uint8_t> padded = written;
  // Erased flash reads as 0xFF. These bytes hold no PCI data structure, and they must not be
  // carried into the rebuilt region, whose size is checked below.
  padded.insert(padded.end(), 512, 0xFF);
  machine.edit([&](json &m) { m["ports"][kItPort]["adapter"]["bios_region"] = hexText(padded); });
  image = romImage(1, 0x0409, 0x00A2);
  ASSERT_EQ(TL_SUCCESS, flash(ProcessLibCommandIT, kIt, image, 2));
  const std::vector<uint8_t> again = hexBytes(adapter(kItPort).value("bios_region", std::string()));
  ASSERT_EQ(written.size(), again.size());
  EXPECT_EQ(0x0409, romsOf(again)[2].revision);
  EXPECT_EQ(0x15, again[firstExtension + 59]);
  EXPECT_EQ(0x35, again[firstExtension + 512 + 59]);
}

TEST_F(LibraryFlash, ABiosImageRebuildsTheRegionWithTheImagesOfTheFlashKept) {
  // Gives the flash an FCode image as well, so the rebuild has an image of each kind to deal with.
  machine.edit([](json &m) { m["ports"][kItPort]["adapter"]["bios"]["fcode"] = "0x040A0307"; });
  // An x86 BIOS of a chip of the same family: written with the adapter's id, EFI and FCode kept.
  std::vector<uint8_t> x86 = romImage(0, 0x0913, 0x00A0);
  ASSERT_EQ(TL_SUCCESS, flash(ProcessLibCommandIT, kIt, x86, 1));
  std::vector<RomInRegion> roms = romsOf(hexBytes(adapter(kItPort).value("bios_region", std::string())));
  ASSERT_EQ(3u, roms.size());
  EXPECT_EQ(0, roms[0].codeType);
  EXPECT_EQ(0x0913, roms[0].revision);
  EXPECT_EQ(3, roms[1].codeType);
  EXPECT_EQ(0x0E02, roms[1].revision);
  EXPECT_EQ(1, roms[2].codeType);
  for (size_t i = 0; i < 3; ++i) {
    // The new image came with device 0x00A0. It must be written with the adapter's own 0x00A2,
    // like the images kept from the flash.
    EXPECT_EQ(0x00A2, roms[i].device);
    EXPECT_EQ(i == 2, roms[i].last);
  }

  // An EFI image goes between the x86 BIOS and the FCode image.
  std::vector<uint8_t> efi = romImage(3, 0x0F00, 0x1234);
  ASSERT_EQ(TL_SUCCESS, flash(ProcessLibCommandIT, kIt, efi, 3));
  roms = romsOf(hexBytes(adapter(kItPort).value("bios_region", std::string())));
  ASSERT_EQ(3u, roms.size());
  EXPECT_EQ(0x0913, roms[0].revision);
  EXPECT_EQ(0x0F00, roms[1].revision);
  EXPECT_TRUE(roms[2].last);

  struct Refusal {
    const char *name;
    std::vector<uint8_t> image;
    uint8_t kind;
    TL_STATUS expected;
  };
  std::vector<uint8_t> badSum = romImage(0, 0x0914, 0x00A2);
  // One flipped bit is enough to spoil the sum and leaves the headers whole.
  badSum[100] ^= 1;
  std::vector<uint8_t> noSignature = romImage(0, 0x0914, 0x00A2);
  // The byte sum is not made 0 again here or in the next image, yet the expected status is not the
  // checksum's. The signature and the PCI structure are therefore looked at before the sum.
  noSignature[0] = 0;
  std::vector<uint8_t> farPcir = romImage(0, 0x0914, 0x00A2);
  fw_images::put16(farPcir, 24, 0xFFF0);
  std::vector<Refusal> refusals = {
      {"a byte sum that is not 0", badSum, 1, TL_ERR_BIOS_CHECKSUM},
      {"no ROM signature", noSignature, 1, TL_ERR_BIOS_SIGNATURE},
      {"a PCI data structure past the end", farPcir, 1, TL_ERR_BIOS_IMAGE},
      {"another chip family", romImage(0, 0x0914, 0x00E0), 1, TL_ERR_BIOS_IMAGE},
      {"an x86 BIOS given as FCode", romImage(0, 0x0914, 0x00A2), 2, TL_ERR_BIOS_IMAGE},
  };
  // Neither the downgrade nor the no-reset flag is given, so an unchanged machine file also shows
  // that the refusal came before a reset.
  for (Refusal &r : refusals) {
    SCOPED_TRACE(r.name);
    const std::string before = fileBytes(machine.path());
    emu::startRequestTrace();
    EXPECT_EQ(r.expected, flash(ProcessLibCommandIT, kIt, r.image, r.kind));
    EXPECT_TRUE(pieces(kItPort).empty());
    EXPECT_EQ(before, fileBytes(machine.path()));
  }
}

TEST_F(LibraryFlash, ThePsocChannelTakesFourOperations) {
  uint8_t buffer[8] = {};
  struct Case {
    uint32_t operation;
    void *data;
    uint32_t size;
    TL_STATUS expected;
  };
  // Operations 0 and 1 need no buffer. For 2 and 3 both the pointer and the size must be given,
  // and lacking either one is the same error. From 4 on the operation itself is refused.
  const Case cases[] = {{0, nullptr, 0, TL_SUCCESS},       {1, nullptr, 0, TL_SUCCESS},
                        {2, buffer, sizeof buffer, TL_SUCCESS}, {3, buffer, sizeof buffer, TL_SUCCESS},
                        {2, nullptr, 8, TL_ERR_NULL_DATA_PTR},  {3, buffer, 0, TL_ERR_NULL_DATA_PTR},
                        {4, nullptr, 0, TL_ERR_PSOC_PARAM},     {9, nullptr, 0, TL_ERR_PSOC_PARAM}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operation);
    TL_LIB_CMD_PARAM_S b = tarnlib_test::block(TL_CTRL_CMD_TYPE, TL_PSOC_OPERATION, kIt, c.data, c.size);
    // The operation has a field of its own in the block and does not go through the cmdParam_1b
    // bytes that the flash and clean commands use.
    b.operation = c.operation;
    EXPECT_EQ(c.expected, ProcessLibCommandIT(&b));
  }
}

TEST_F(LibraryFlash, TheBackupHoldsEachChangedPageBetweenItsTagsAndIsRestoredOnce) {
  InFolder here(machine.folder());
  std::vector<uint8_t> page;
  machine.edit([&](json &m) {
    json &port = m["ports"][kItPort];
    emu::PageImage image;
    ASSERT_TRUE(emu::readPage(port, port["adapter"], emu::PageKey{0x09, 10, 0}, emu::PageCopy::Default, &image));
    image.bytes[12] ^= 0x11;
    // Kept for later: the same bytes must appear in the backup file and again in the restored
    // page.
    page = image.bytes;
    port["adapter"]["pages"]["0x09/10"]["nvram"] = emu::hexOfBytes(image.bytes.data(), image.bytes.size());
  });
  // The size is fixed here because it also appears in the text of the expected file.
  ASSERT_EQ(104u, page.size());
  // Begins with an empty backup, so the count of 1 below is this test's page and nothing left from
  // before.
  tarnlib::ClearManPageBackup<tarnlib::ItCopy>();
  // Mode 1 stores and mode 2 restores; the result is the number of pages handled. Only page 10
  // differs from its default, so one page is stored.
  ASSERT_EQ(1u, tarnlib::StoreOrRestoreConfigPage<tarnlib::ItCopy>(kIt, 1));
  EXPECT_EQ(0u, tarnlib::StoreOrRestoreConfigPage<tarnlib::ItCopy>(kIt, 1)); // stored already
  const std::string name = tarnlib::ManPageBackupName<tarnlib::ItCopy>();
  EXPECT_EQ("500605b0090a1c00.dat", name);
  // Start tag, page start tag, two numbers of eight decimal digits, the raw page bytes, page end
  // tag and end tag. The digits split into 00000010 for page 10 and 00000104 for its 104 bytes.
  const std::string expected = "<$#ST#$><$#PS#$>0000001000000104" +
                               std::string(page.begin(), page.end()) + "<$#PE#$><$#ED#$>";
  EXPECT_EQ(expected, fileBytes(name));

  // The page is erased, then written back from the copy; a second restore has nothing to do.
  machine.edit([](json &m) { m["ports"][kItPort]["adapter"]["pages"].erase("0x09/10"); });
  EXPECT_EQ(1u, tarnlib::StoreOrRestoreConfigPage<tarnlib::ItCopy>(kIt, 2));
  // Erasing removed the NVRAM copy from the state, so finding it here means that the restore wrote
  // it.
  EXPECT_EQ(emu::hexOfBytes(page.data(), page.size()),
            adapter(kItPort)["pages"]["0x09/10"].value("nvram", std::string()));
  emu::startRequestTrace();
  EXPECT_EQ(0u, tarnlib::StoreOrRestoreConfigPage<tarnlib::ItCopy>(kIt, 2));
  // The second restore does not even ask the adapter, so it cannot overwrite a page that was
  // changed after the first.
  EXPECT_TRUE(emu::requestTrace().empty());
  // A mode that is neither store nor restore handles no page.
  EXPECT_EQ(0u, tarnlib::StoreOrRestoreConfigPage<tarnlib::ItCopy>(kIt, 3));
  // Discarding the backup also deletes its file, so a later downgrade in this folder is not
  // stopped by it.
  tarnlib::DiscardManPageBackup<tarnlib::ItCopy>();
  EXPECT_NE(0, access(name.c_str(), F_OK));
}

}  // namespace flash_test
