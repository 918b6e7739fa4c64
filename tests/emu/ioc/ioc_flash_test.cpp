// The emulated IT adapter's loader checks a firmware image or a BIOS region as its pieces come
// and answers on the last one: tables of images (sound, or spoilt in each way a check finds,
// or with their headers and extended images far into the image) sent in pieces of several
// sizes, each taken or refused on its last piece whatever the pieces, a refused one leaving
// the state file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "emu/ioc/ioc_images.h"
#include "emu/json_access.h"
#include "tests/emu/ioc/ioc_exchange_support.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "tests/support/fw_images.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/fw_image.h"
#include "wire/mpi/messages.h"

namespace ioc_flash_test {

using ioc_support::OpenPort;

namespace {

using ioc_support::kIt;

// The request of the piece of `size` bytes at `at` of the image.
std::vector<uint8_t> pieceRequest(const std::vector<uint8_t> &image, uint32_t at, uint32_t size,
                                  uint8_t type = mpi_wire::kMpiFwDownloadFirmware) {
  const uint32_t total = static_cast<uint32_t>(image.size());
  MPI_FW_DOWNLOAD_REQUEST r = {};
  r.imageType = type;
  r.function = MPI_FUNCTION_FW_DOWNLOAD;
  r.msgFlags = at + size == total ? mpi_wire::kMpiFwDownloadLastSegment : 0;
  r.totalImageSize = total;
  r.imageOffset = at;
  r.imageSize = size;
  std::vector<uint8_t> frame(sizeof r);
  std::memcpy(frame.data(), &r, sizeof r);
  return ioc_support::mpiRequest(
      {frame, mpi_wire::kMpiDirWrite, std::vector<uint8_t>(image.begin() + at, image.begin() + at + size)});
}

// Sends the image in pieces of `piece` bytes; answers the IOC status of the last one (or of the
// first that was refused).
uint16_t download(const OpenPort &port, const std::vector<uint8_t> &image, uint32_t piece,
                  uint8_t type = mpi_wire::kMpiFwDownloadFirmware) {
  const uint32_t total = static_cast<uint32_t>(image.size());
  for (uint32_t at = 0; at < total; at += piece) {
    const uint32_t size = std::min(piece, total - at);
    std::vector<uint8_t> buffer = pieceRequest(image, at, size, type);
    EXPECT_EQ(0u, ioc_support::sendRequest(port, buffer));
    const uint16_t status = ioc_support::iocStatus(buffer);
    if (status != MPI_IOCSTATUS_SUCCESS || at + size == total) return status;
  }
  return MPI_IOCSTATUS_INVALID_STATE;
}

// The firmware header and its extended images moved from where the image builder puts them to
// `to`, the boot header's word at 44 pointing there and the word sum made whole again.
std::vector<uint8_t> firmwareMovedTo(fw_images::FlashImageParts p, uint32_t to) {
  const uint32_t from = fw_images::FlashImageParts::kItFirmwareAt;
  const uint32_t span = 0x400;
  std::vector<uint8_t> image = fw_images::flashImage(p);
  std::vector<uint8_t> firmware(image.begin() + from, image.begin() + from + span);
  std::fill(image.begin() + from, image.begin() + from + span, 0);
  std::copy(firmware.begin(), firmware.end(), image.begin() + to);
  fw_images::put32(image, 44, to);
  fw_images::put32(image, image.size() - 4, 0);
  fw_images::balanceWordSum(image, image.size() - 4);
  return image;
}

}  // namespace

// The firmware takes a piece where the request holds it: what comes back is the request as it
// was sent with the reply frame laid over its start, the piece's first bytes under the reply
// read before the reply was written (the image under it is taken on its last piece).
TEST(IocFlash, APieceComesBackAsSentUnderItsReply) {
  const std::vector<uint8_t> image = fw_images::flashImage(fw_images::FlashImageParts());
  const uint32_t total = static_cast<uint32_t>(image.size());
  test_support::EmulatedMachine machine;
  OpenPort port(kIt);
  for (uint32_t at = 0; at < total; at += 16384) {
    const std::vector<uint8_t> sent = pieceRequest(image, at, std::min(16384u, total - at));
    std::vector<uint8_t> buffer = sent;
    uint32_t returned = 0;
    ASSERT_EQ(0u, ioc_support::sendRequest(port, buffer, &returned));
    ASSERT_EQ(sent.size(), returned) << "piece at " << at;
    EXPECT_EQ(MPI_IOCSTATUS_SUCCESS, ioc_support::iocStatus(buffer)) << "piece at " << at;
    const uint32_t replyEnd = mpi_wire::kMpiReplyOffset + ioc_support::kReplyFrameBytes;
    EXPECT_EQ(MPI_FUNCTION_FW_DOWNLOAD, buffer[mpi_wire::kMpiReplyOffset + 3]) << "piece at " << at;
    EXPECT_TRUE(std::equal(sent.begin() + replyEnd, sent.end(), buffer.begin() + replyEnd))
        << "piece at " << at;
  }
  EXPECT_TRUE(machine.state()["ports"][kIt]["adapter"].contains("staged_firmware"));
}

TEST(IocFlash, TheLoaderChecksAnImageWhateverItsPieces) {
  fw_images::FlashImageParts sound;
  fw_images::FlashImageParts badSum = sound;
  badSum.balanced = false;
  fw_images::FlashImageParts otherProduct = sound;
  otherProduct.productId = 0x2291;
  fw_images::FlashImageParts otherChip = sound;
  otherChip.devices = {{0x00B0, 0, 0, 0xFF}};
  fw_images::FlashImageParts large = sound;
  large.size = 1u << 20;
  fw_images::FlashImageParts largeOtherChip = large;
  largeOtherChip.devices = {{0x00B0, 0, 0, 0xFF}};
  struct Case {
    const char *name;
    std::vector<uint8_t> image;
    bool taken;
  };
  const Case cases[] = {
      {"a sound image", fw_images::flashImage(sound), true},
      {"a word sum that is not 0", fw_images::flashImage(badSum), false},
      {"another product", fw_images::flashImage(otherProduct), false},
      {"a chip the image does not name", fw_images::flashImage(otherChip), false},
      {"the component form", fw_images::componentFlashImage(sound), true},
      {"the component form with a CRC that does not hold", fw_images::componentFlashImage(badSum), false},
      {"headers far past the image's start", firmwareMovedTo(large, 0xC0000), true},
      {"headers far past the start naming another chip", firmwareMovedTo(largeOtherChip, 0xC0000), false},
  };
  for (const Case &c : cases) {
    for (uint32_t piece : {16384u, 1000u, 4099u}) {
      test_support::EmulatedMachine machine;
      machine.state();  // the state file as the built-in machine writes it
      const std::string before = test_support::fileText(machine.path());
      uint16_t status = 0;
      {
        OpenPort port(kIt);
        status = download(port, c.image, piece);
      }
      EXPECT_EQ(c.taken ? MPI_IOCSTATUS_SUCCESS : MPI_IOCSTATUS_INVALID_FIELD, status)
          << c.name << ", pieces of " << piece;
      EXPECT_EQ(c.taken, machine.state()["ports"][kIt]["adapter"].contains("staged_firmware"))
          << c.name << ", pieces of " << piece;
      if (!c.taken) {
        EXPECT_EQ(before, test_support::fileText(machine.path())) << c.name << ", pieces of " << piece;
      }
    }
  }
}

namespace {

// A BIOS region: `lead` bytes, then the ROM images one after the other, each of its units of
// 512 bytes with a body of mixed bytes and (unless `balanced` is false) a last byte that makes
// its bytes sum to 0.
struct Rom {
  fw_images::OptionRom rom;
  bool balanced = true;
};
std::vector<uint8_t> biosRegion(size_t lead, const std::vector<Rom> &roms) {
  std::vector<uint8_t> b(lead, 0);
  for (const Rom &r : roms) {
    const size_t at = b.size();
    b.resize(at + size_t{r.rom.units} * mpi_wire::kRomBlock, 0);
    for (size_t i = at + 0x80; i + 1 < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    fw_images::putOptionRom(b, at, r.rom);
    uint8_t sum = 0;
    for (size_t i = at; i + 1 < b.size(); ++i) sum = static_cast<uint8_t>(sum + b[i]);
    b.back() = static_cast<uint8_t>(r.balanced ? 0x100 - sum : 0x101 - sum);
  }
  return b;
}

fw_images::OptionRom rom(uint8_t codeType, uint16_t units, bool last, uint16_t signature = 0xAA55) {
  fw_images::OptionRom r;
  r.codeType = codeType;
  r.units = units;
  r.last = last;
  r.signature = signature;
  return r;
}

// The component form: a 256-byte header, a CRC over its header area (unless spoilt; the area
// may run on into the chain), then the chain.
std::vector<uint8_t> componentRegion(const std::vector<Rom> &roms, bool crcHolds,
                                     uint32_t area = mpi_wire::kComponentBiosHeaderSize) {
  std::vector<uint8_t> b = biosRegion(mpi_wire::kComponentBiosHeaderSize, roms);
  fw_images::put32(b, 0, mpi_wire::kComponentSignatureWord);
  fw_images::putText(b, mpi_wire::kComponentTag, "CBB ");
  fw_images::put32(b, mpi_wire::kComponentHeaderLength, area);
  fw_images::put32(b, mpi_wire::kComponentCrc, fw_images::componentCrc(b) + (crcHolds ? 0 : 1));
  return b;
}

}  // namespace

TEST(IocFlash, TheLoaderChecksABiosRegionWhateverItsPieces) {
  const std::vector<Rom> sound = {{rom(0, 3, false)}, {rom(3, 5, false)}, {rom(1, 2, true)}};
  std::vector<Rom> badSum = sound;
  badSum[1].balanced = false;
  std::vector<Rom> noLast = sound;
  noLast[2].rom.last = false;
  std::vector<Rom> blank = {{rom(0, 2, false)}, {rom(0, 1, true, 0xBB55), false}};
  std::vector<Rom> badSignature = sound;
  badSignature[2].rom.signature = 0x55AA;
  std::vector<Rom> many(300, Rom{rom(0, 1, false)});
  many.back().rom.last = true;
  struct Case {
    const char *name;
    std::vector<uint8_t> region;
    bool taken;
  };
  const Case cases[] = {
      {"three images, the last one flagged", biosRegion(0, sound), true},
      {"the second image's bytes do not sum to 0", biosRegion(0, badSum), false},
      {"no image flagged the last", biosRegion(0, noLast), false},
      {"a blank image, whose bytes need not sum to 0", biosRegion(0, blank), true},
      {"an image without its signature", biosRegion(0, badSignature), false},
      {"the component form", componentRegion(sound, true), true},
      {"the component form with a CRC that does not hold", componentRegion(sound, false), false},
      {"the component form of a spoilt chain", componentRegion(badSum, true), false},
      {"the component form whose header area runs into the chain", componentRegion(sound, true, 0x900), true},
      {"three hundred images", biosRegion(0, many), true},
  };
  for (const Case &c : cases) {
    for (uint32_t piece : {16384u, 1000u, 4099u, 100u}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      test_support::EmulatedMachine machine;
      machine.state();  // the state file as the built-in machine writes it
      const std::string before = test_support::fileText(machine.path());
      uint16_t status = 0;
      {
        OpenPort port(kIt);
        status = download(port, c.region, piece, mpi_wire::kMpiFwDownloadBiosRegion);
      }
      EXPECT_EQ(c.taken ? MPI_IOCSTATUS_SUCCESS : MPI_IOCSTATUS_INVALID_FIELD, status);
      const nlohmann::json adapter = machine.state()["ports"][kIt]["adapter"];
      if (c.taken) {
        EXPECT_EQ(emu::hexOfBytes(c.region.data(), c.region.size()), adapter.value("bios_region", std::string()));
      } else {
        EXPECT_EQ(before, test_support::fileText(machine.path()));
      }
    }
  }
}

namespace {

std::string repeated(const char *text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace

TEST(IocFlash, AWrittenImageKeepsItsRunsCountedAndReadsBackAsWritten) {
  std::vector<uint8_t> mixed = {1, 2, 3};
  mixed.insert(mixed.end(), emu::kImageRunBytes, 0xFF);
  mixed.insert(mixed.end(), emu::kImageRunBytes - 1, 0);
  mixed.push_back(7);
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    std::string text;
  };
  const Case cases[] = {
      {"no bytes", {}, ""},
      {"a shorter run stays hex", std::vector<uint8_t>(emu::kImageRunBytes - 1, 0xAB), repeated("ab", emu::kImageRunBytes - 1)},
      {"a run of the least length", std::vector<uint8_t>(emu::kImageRunBytes, 0), "(40x00)"},
      {"runs among hex", mixed, "010203(40xff)" + repeated("00", emu::kImageRunBytes - 1) + "07"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.text, emu::iocImageText(c.bytes)) << c.name;
    EXPECT_EQ(c.bytes, emu::iocImageBytes(emu::iocImageText(c.bytes), "image", 1u << 20)) << c.name;
  }
  // Plain hex reads as it is; a run that is not of the form, or more bytes than the flash, is
  // no image.
  EXPECT_EQ((std::vector<uint8_t>{0xAB, 0xCD}), emu::iocImageBytes("abcd", "image", 2));
  for (const char *bad : {"(x00)", "(10x0)", "(10x000)", "(0x00)", "(10y00", "(1gx00)", "(11x00)", "ab(10x00)"}) {
    EXPECT_THROW(emu::iocImageBytes(bad, "image", 16), emu::StateError) << bad;
  }
}

TEST(IocFlash, ALargeImageOfZeroedFlashKeepsTheStateSmall) {
  fw_images::FlashImageParts big;
  big.size = 8u << 20;
  const std::vector<uint8_t> image = fw_images::flashImage(big);
  test_support::EmulatedMachine machine;
  machine.edit([](nlohmann::json &m) { m["ports"][kIt]["adapter"]["flash_size"] = 32u << 20; });
  {
    OpenPort port(kIt);
    EXPECT_EQ(MPI_IOCSTATUS_SUCCESS, download(port, image, 1u << 16));
  }
  const nlohmann::json adapter = machine.state()["ports"][kIt]["adapter"];
  EXPECT_LT(adapter["staged_firmware"]["image"].get<std::string>().size(), 4096u);
  // The flash reads back what was written, whatever the window a request asks for.
  const emu::IocImage flashed = emu::iocImage(adapter, mpi_wire::kMpiFwImageFirmware);
  ASSERT_EQ(image.size(), flashed.size);
  for (const uint32_t piece : {4096u, 1000u, 65537u}) {
    std::vector<uint8_t> back(image.size());
    for (uint32_t at = 0; at < back.size(); at += piece) {
      const uint32_t size = std::min<uint32_t>(piece, static_cast<uint32_t>(back.size()) - at);
      EXPECT_EQ(size, emu::readIocImage(flashed, at, emu::Bytes(back.data() + at, size)));
    }
    EXPECT_TRUE(back == image) << "pieces of " << piece;
  }
}

}  // namespace ioc_flash_test
