// The emulated controller's flash: the transaction's rules, its own reading of the images it
// receives (sound and garbled, in pieces of any size), the gas gauge's VPD request, and the
// fault that lets requests pass before it fires.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emu/vki/flash/flash_image.h"
#include "emu/vki/flash/pd_microcode.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/fw_images.h"
#include "wire/vki/opcodes.h"

namespace flash_transaction_test {

using fw_images::Component;
using test_support::EmulatedMachine;
using test_support::sendRawDcmd;

namespace {

// The four bytes go lowest first, whatever the host's own order: 65536 (0x00010000) becomes {0, 0,
// 1, 0}.
std::vector<uint8_t> word(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// The image's size travels in the mailbox and no data follows; the answer is the request's status,
// 0 when the transaction is open.
uint8_t open(uint32_t size) { return sendRawDcmd(VX_DCMD_CTRL_FLASH_FW_OPEN, word(size), 0).status; }
uint8_t close() { return sendRawDcmd(VX_DCMD_CTRL_FLASH_FW_CLOSE, {}, 0).status; }
uint8_t flash(uint8_t resetNow = 0) {
  return sendRawDcmd(VX_DCMD_CTRL_FLASH_FW_FLASH, {resetNow, 0, 0, 0}, 0).status;
}
// The offset goes in the mailbox and the piece itself as data. The caller keeps offset + length
// within the image, since the range is cut out without a check.
uint8_t chunk(const std::vector<uint8_t> &image, size_t offset, size_t length) {
  std::vector<uint8_t> part(image.begin() + offset, image.begin() + offset + length);
  return sendRawDcmd(VX_DCMD_CTRL_FLASH_FW_DOWNLOAD, word(static_cast<uint32_t>(offset)),
                     static_cast<uint32_t>(length), true, part)
      .status;
}

// Sends the whole image in pieces of `piece` bytes and flashes it: the flash's status.
uint8_t sendImage(const std::vector<uint8_t> &image, size_t piece = 32768) {
  // A transaction left open by an earlier image on the same machine would make the open answer 15,
  // so it is closed first. The status is dropped: a close with nothing open answers 0 as well.
  close();
  // The first status that is not 0 ends the sending, so a caller can't tell from a 104 whether a
  // piece or the final flash was refused.
  if (uint8_t s = open(static_cast<uint32_t>(image.size()))) return s;
  for (size_t at = 0; at < image.size(); at += piece) {
    // The last piece is what remains: 65536 bytes in pieces of 1000 make 65 whole ones and a last
    // one of 536.
    const size_t n = image.size() - at < piece ? image.size() - at : piece;
    if (uint8_t s = chunk(image, at, n)) return s;
  }
  return flash();
}

// Returned by value, so what a test keeps from before a command can be compared with the state
// after it.
nlohmann::json controllerOf(const EmulatedMachine &machine) {
  return machine.state()["ports"][1]["controller"];
}

}  // namespace

// The steps build on one another on a single machine. A refused request leaves the transaction as
// it was: after the second open and the piece out of order, the piece at offset 0 is still taken.
TEST(EmulatedFlash, TheTransactionKeepsItsOrder) {
  EmulatedMachine machine;
  const std::vector<uint8_t> image = fw_images::package({Component("APP ", "9.1", "99.1")});
  EXPECT_EQ(0x03, chunk(image, 0, 32768));        // nothing open
  EXPECT_EQ(0x03, flash());
  EXPECT_EQ(14, open(17u << 20));                  // beyond the 16 MB flash
  EXPECT_EQ(0, open(65536));
  EXPECT_EQ(15, open(65536));                      // one transaction at a time
  EXPECT_EQ(0x03, chunk(image, 32768, 32768));     // not contiguous
  EXPECT_EQ(0, chunk(image, 0, 32768));
  // Only 32768 of the 65536 announced bytes have arrived. The refusal does not end the
  // transaction, which is why the second half can still follow.
  EXPECT_EQ(104, flash());                         // not all bytes yet
  EXPECT_TRUE(controllerOf(machine).contains("flash_transaction"));
  EXPECT_EQ(0, chunk(image, 32768, 32768));
  EXPECT_EQ(0x03, chunk(image, 0, 1));             // past the size
  EXPECT_EQ(0, flash());
  EXPECT_FALSE(controllerOf(machine).contains("flash_transaction"));
  // Flashed with resetNow 0, the controller names the old package as the running one beside the
  // new package it now holds.
  EXPECT_EQ("52.24.0-4872", controllerOf(machine)["running_package_version"]);
  EXPECT_EQ("99.1", controllerOf(machine)["package_version"]);
}

// The same size is opened without complaint in the test above, so the 84 comes from the preserved
// cache alone, before a single byte is sent.
TEST(EmulatedFlash, PreservedCacheKeepsTheFlashClosed) {
  EmulatedMachine machine;
  machine.edit([](nlohmann::json &m) { m["ports"][1]["controller"]["preserved_cache"] = {2}; });
  EXPECT_EQ(84, open(65536));
}

struct ImageCase {
  const char *name;
  std::vector<uint8_t> image;
  bool fit;
};

// The image is taken by value, so one sound image can serve as the base of many spoiled ones.
std::vector<uint8_t> withWord(std::vector<uint8_t> image, size_t at, uint32_t value) {
  fw_images::put32(image, at, value);
  return image;
}

std::vector<uint8_t> withByte(std::vector<uint8_t> image, size_t at, uint8_t value) {
  image[at] = value;
  return image;
}

// Nearly every refused image is a sound one with a single thing spoiled, so a refusal points to
// that one check. gtest calls this while it registers the tests, before a machine exists, so it
// builds from the image helpers alone.
std::vector<ImageCase> imageCases() {
  const std::vector<uint8_t> two = fw_images::package({Component("APP ", "9.1", "99.1"), Component("BIOS", "9.2")});
  // Without padding the image ends with its last component, so cutting 100 bytes off the end cuts
  // into that component and not into filler.
  const std::vector<uint8_t> second = fw_images::package({Component("APP ", "9.1", "99.1"), Component("BIOS", "9.2")}, 0);
  // The second component starts behind the first one's header and its 4096 bytes of content.
  const size_t secondAt = fw_images::kHeaderBytes + 4096;
  fw_images::GasGauge g;
  g.moduleVersion = "6635-03A";  // the built-in module is 6635-02A
  const std::vector<uint8_t> gg = fw_images::flashedGasGauge(g);
  // Well formed, but made for another module: 7777 against the built-in 6635. A difference behind
  // the dash is no obstacle, as 6635-03A is taken over 6635-02A.
  fw_images::GasGauge other;
  other.moduleVersion = "7777-01";
  return {
      {"Sound", two, true},
      {"NoPadding", second, true},
      {"SoundGasGauge", gg, true},
      {"GasGaugeCrcWrong", withByte(gg, 2000, gg[2000] ^ 0x01), false},
      {"GasGaugeOtherModel", fw_images::flashedGasGauge(other), false},
      {"ForeignFirst", withWord(two, 0, flash_product::kForeignFamilyWord), false},
      {"ForeignSecond", withWord(two, secondAt, flash_product::kForeignFamilyWord), false},
      {"SizeZero", withWord(two, 24, 0), false},
      {"SizeBelowHeader", withWord(two, 24, 1000), false},
      {"SizePastTheImage", withWord(two, 24, 0x10000000), false},
      {"VersionOutsideTheHeader", withWord(two, 28, 2000), false},
      {"EnvironmentOutsideTheHeader", withWord(two, 0x200, 5000), false},
      {"UnknownType", withByte(two, 16, 0x01), false},
      {"BytesAfterTheLastComponent", withByte(two, two.size() - 10, 0x00), false},
      {"EndsInsideAComponent", std::vector<uint8_t>(second.begin(), second.end() - 100), false},
      {"NoComponent", std::vector<uint8_t>(65536, 0xFF), false},
      // The built-in controller neither supports nor can upgrade a CPLD.
      {"CpldWithoutCpld", fw_images::package({Component("CPLD", "CP2201-08")}), false},
  };
}

// The fixture holds nothing; the test makes a new machine for each piece size, so one flash can't
// influence the next.
class EmulatedFlashReading : public ::testing::TestWithParam<ImageCase> {};

// The verdict does not depend on where the pieces are cut.
TEST_P(EmulatedFlashReading, RefusesWhatItCannotTakeInPiecesOfAnySize) {
  const ImageCase &c = GetParam();
  // 333 and 1000 are no divisors of the component layout, so headers and contents get split
  // between pieces; 333, being odd, also cuts through four-byte words.
  for (size_t piece : {size_t{32768}, size_t{1000}, size_t{333}}) {
    EmulatedMachine machine;
    const nlohmann::json before = controllerOf(machine);
    const uint8_t status = sendImage(c.image, piece);
    EXPECT_EQ(c.fit ? 0 : 104, status) << piece;
    if (!c.fit) {
      // Refused: the images stay, the transaction is still open for the system to close.
      nlohmann::json after = controllerOf(machine);
      EXPECT_TRUE(after.contains("flash_transaction"));
      // The open transaction is the one difference allowed. With it taken out, comparing the whole
      // controller shows that a refused image changed nothing else, versions and battery included.
      after.erase("flash_transaction");
      EXPECT_EQ(before, after) << piece;
    }
  }
}

// The case's name becomes the end of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, EmulatedFlashReading, ::testing::ValuesIn(imageCases()),
                         [](const ::testing::TestParamInfo<ImageCase> &info) { return info.param.name; });

// A CPLD image goes only to a controller that supports its CPLD and can upgrade it.
TEST(EmulatedFlash, ACpldImageNeedsAnUpgradableCpld) {
  const std::vector<uint8_t> image = fw_images::package({Component("CPLD", "CP2201-08")});
  struct Case {
    const char *ops4, *hw;
    uint8_t status;
  };
  // Each refused row lacks one bit that the last row has: 0x4000 of hw_present in the first,
  // 0x00200000 of adapter_operations4 in the second. Both are needed.
  for (const Case &c : {Case{"0x5C7F3B0C", "0x00000C12", 104}, Case{"0x5C5F3B0C", "0x00004C12", 104},
                        Case{"0x5C7F3B0C", "0x00004C12", 0}}) {
    EmulatedMachine machine;
    machine.edit([&c](nlohmann::json &m) {
      m["ports"][1]["controller"]["adapter_operations4"] = c.ops4;
      m["ports"][1]["controller"]["hw_present"] = c.hw;
    });
    EXPECT_EQ(c.status, sendImage(image)) << c.ops4 << " " << c.hw;
    // The version must change exactly when the image is taken. value() answers its default for a
    // controller without the field, where a plain lookup would fail.
    EXPECT_EQ(c.status == 0, controllerOf(machine).value("cpld_version", "") == "CP2201-08");
  }
}

// An image flashed without the version tests has no extension block and names no module:
// the module keeps its version, so a proper image for it is still taken afterwards.
TEST(EmulatedFlash, AGasGaugeImageWithoutItsExtensionKeepsTheModuleVersion) {
  EmulatedMachine machine;
  fw_images::GasGauge bare;
  bare.extension = false;
  EXPECT_EQ(0, sendImage(fw_images::gasGauge(bare)));
  EXPECT_EQ("6635-02A", controllerOf(machine)["battery"]["design"]["module_version"]);
  fw_images::GasGauge proper;
  proper.moduleVersion = "6635-03A";
  // Sent to the same machine, this image is matched against the version the bare one left in
  // place; 02A then becomes 03A.
  EXPECT_EQ(0, sendImage(fw_images::flashedGasGauge(proper)));
  EXPECT_EQ("6635-03A", controllerOf(machine)["battery"]["design"]["module_version"]);
}

TEST(EmulatedFlash, TheVpdMustAgreeWithItsLength) {
  EmulatedMachine machine;
  // Byte 8 of the mailbox gives 4, the number of VPD bytes. They stand at the end of the data
  // behind 7 other bytes, and the data's first byte gives the total, 7 + 4 = 11.
  const std::vector<uint8_t> mailbox = {5, 0x52, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0};
  std::vector<uint8_t> data = {11, 0, 0, 0, 0, 0, 0, 0xA1, 0xA2, 0xA3, 0xA4};
  // Each refusal breaks one agreement: here the transfer is 10 bytes long, next the total says 12,
  // then byte 2 of the mailbox is 0.
  EXPECT_EQ(0x03, sendRawDcmd(VX_DCMD_CTRL_GG_EEPROM_SET, mailbox, 10, true, data).status);
  std::vector<uint8_t> badTotal = data;
  badTotal[0] = 12;
  EXPECT_EQ(0x03, sendRawDcmd(VX_DCMD_CTRL_GG_EEPROM_SET, mailbox, 11, true, badTotal).status);
  std::vector<uint8_t> badMailbox = mailbox;
  badMailbox[2] = 0;
  EXPECT_EQ(0x03, sendRawDcmd(VX_DCMD_CTRL_GG_EEPROM_SET, badMailbox, 11, true, data).status);
  EXPECT_FALSE(controllerOf(machine)["battery"].contains("vpd"));
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_GG_EEPROM_SET, mailbox, 11, true, data).status);
  // Only the four bytes behind the first 7 are kept, as lower-case hex.
  EXPECT_EQ("a1a2a3a4", controllerOf(machine)["battery"]["vpd"]);
}

// With "after" 2 and "count" 1 the closes answer 0, 0, 9, 0. Once its count is used up the fault
// leaves the list, so the list ends empty.
TEST(EmulatedFlash, AnAfterFaultLetsItsRequestsPassFirst) {
  EmulatedMachine machine;
  machine.addFault({{"opcode", "0x010F0400"}, {"action", "status"}, {"status", 9}, {"after", 2},
                    {"count", 1}});
  EXPECT_EQ(0, close());
  EXPECT_EQ(0, close());
  EXPECT_EQ(9, close());
  EXPECT_EQ(0, close());
  EXPECT_TRUE(machine.state()["faults"].empty());
}

TEST(EmulatedMicrocode, TheReaderChecksModelOrderAndChecksum) {
  const std::vector<uint8_t> code = fw_images::microcode("VX-MODEL", "0202", 1000);
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *model;
    bool fit;
  };
  std::vector<uint8_t> summed = code;
  summed[500] ^= 1;
  std::vector<uint8_t> magic = code;
  magic[0] = 'X';
  std::vector<uint8_t> padded = code;
  // Zeros behind the length the header gives are accepted, although the transfer is then longer
  // than the microcode.
  padded.resize(2048, 0);
  // A transfer that ends before the length the header gives, or one whose header gives more
  // than the transfer holds, is never whole: refused when it ends.
  std::vector<uint8_t> cut = code;
  cut.pop_back();
  std::vector<uint8_t> endless = code;
  fw_images::put32(endless, 4, 0xFFFFFFFF);
  // The header is 64 bytes long: this one lacks its last byte, the next is whole but has nothing
  // behind it.
  const std::vector<uint8_t> headerCut(code.begin(), code.begin() + 63);
  const std::vector<uint8_t> headerOnly(code.begin(), code.begin() + 64);
  const std::vector<Case> cases = {{"Sound", code, "VX-MODEL", true},
                                   {"Padded", padded, "VX-MODEL", true},
                                   {"OtherModel", code, "VX-OTHER", false},
                                   {"Checksum", summed, "VX-MODEL", false},
                                   {"NotMicrocode", magic, "VX-MODEL", false},
                                   {"CutByAByte", cut, "VX-MODEL", false},
                                   {"LengthBeyondTheTransfer", endless, "VX-MODEL", false},
                                   {"HeaderCut", headerCut, "VX-MODEL", false},
                                   {"HeaderWithoutItsBody", headerOnly, "VX-MODEL", false},
                                   {"OneByte", {0x56}, "VX-MODEL", false}};
  for (const Case &c : cases) {
    // Pieces of 10 cut the header itself, 64 puts the first cut right behind it, and 4096 takes
    // even the padded 2048 bytes at once.
    for (size_t piece : {size_t{10}, size_t{64}, size_t{4096}}) {
      nlohmann::json session = nlohmann::json::object();
      bool fit = true;
      std::string why;
      for (size_t at = 0; at < c.bytes.size() && fit; at += piece) {
        // The reader is made anew from the session for each piece and stored back after it, so
        // whatever it must remember between pieces has to survive the trip through JSON.
        emu::MicrocodeReader reader = emu::MicrocodeReader::fromJson(session);
        const size_t n = c.bytes.size() - at < piece ? c.bytes.size() - at : piece;
        // The last piece is marked so the reader can refuse a transfer that stops short; a piece
        // accepted with this mark must leave it complete.
        const bool ends = at + n == c.bytes.size();
        fit = reader.feed(at, c.bytes.data() + at, n, {c.model, c.bytes.size(), ends}, &why);
        reader.store(session);
        if (fit && at + n == c.bytes.size()) {
          EXPECT_TRUE(reader.complete()) << c.name;
        }
      }
      EXPECT_EQ(c.fit, fit) << c.name << " " << piece << " " << why;
    }
  }
  // A new reader expects offset 0, so a first piece at 64 is refused, and the reason is compared
  // word for word.
  emu::MicrocodeReader reader;
  std::string why;
  EXPECT_FALSE(reader.feed(64, code.data(), 10, {"VX-MODEL", code.size(), false}, &why));
  EXPECT_EQ("a piece out of order", why);
}

TEST(EmulatedMicrocode, APreparedDriveHoldsItsArrayForAWhile) {
  EmulatedMachine machine;
  std::vector<uint8_t> record(1032, 0);
  record[0] = 1;
  record[4] = 100;
  auto prepare = [&record](uint16_t id) {
    return sendRawDcmd(VX_DCMD_CTRL_DEV_FW_DOWNLOAD, {static_cast<uint8_t>(id), 0}, 1032, true, record)
        .status;
  };
  EXPECT_EQ(0, prepare(8));   // drives 8, 9 and 10 make one array
  EXPECT_EQ(64, prepare(9));
  EXPECT_EQ(0, prepare(13));  // in no array
  EXPECT_EQ(12, prepare(99));
  // The clock is moved on by 11 minutes (660000 ms) instead of waiting. By then the hold taken for
  // drive 8 has run out and drive 9 is accepted.
  machine.edit([](nlohmann::json &m) {
    m["clock"]["offset_ms"] = m["clock"]["offset_ms"].get<int64_t>() + 11 * 60 * 1000;
  });
  EXPECT_EQ(0, prepare(9));
}

}  // namespace flash_transaction_test
