// The emulated IT and IR3 adapters answer as their firmware and devices would: a SATA drive's
// identify data through the adapter's SCSI-to-ATA layer, identification pages that name each
// drive by a name of its own, capacity of a zoned disk, the flash that keeps the images it was
// given (firmware with its extended images, backup, manufacturing block, a component-form BIOS
// region), physical disk numbers that stay with their disks, a one-application PSoC checked as
// it is programmed, a download of no bytes that leaves the drive as it was, and built-in
// adapters whose data agree with themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/emu/ioc/ioc_exchange_support.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "tests/support/fw_images.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/fw_image.h"
#include "wire/mpi/messages.h"
#include "wire/mpi/pages.h"
#include "wire/mpi/raid_action.h"
#include "wire/mpi/raid_pages.h"
#include "wire/product/mpi_product.h"
#include "wire/psoc/bootloader.h"
#include "wire/scsi/cdb.h"

namespace adapter_fidelity_test {

namespace {

using nlohmann::json;
using ioc_support::frameOf;
using ioc_support::OpenPort;
using ioc_support::recordAt;
using ioc_support::scsi;
using ioc_support::sendRequest;
using test_support::EmulatedMachine;
using namespace mpi_wire;

using ioc_support::kIt;
using ioc_support::kIr3;

uint64_t be(const std::vector<uint8_t> &b, size_t at, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v = v << 8 | b.at(at + i);
  return v;
}
uint32_t le32(const std::vector<uint8_t> &b, size_t at) { return fw_images::get32(b, at); }
uint16_t le16(const std::vector<uint8_t> &b, size_t at) { return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8); }

constexpr scsi::Cdb kIdentify = scsi::ataPassThrough12(
    scsi::kAtaPioDataIn, scsi::kAtaFromDevice | scsi::kAtaLengthInTpsiu, {0, 0, 0, 0, 0, 0, ata::kIdentifyDevice});

// The NAA designator of a drive's identification page (the first designator).
uint64_t naaOf(const OpenPort &port, uint16_t handle) {
  const auto page = scsi(port, handle, scsi::inquiryVpd(scsi::kVpdDeviceIdentification, 255), 255);
  EXPECT_TRUE(page.iocStatus == 0 || page.iocStatus == MPI_IOCSTATUS_SCSI_DATA_UNDERRUN) << handle;
  EXPECT_EQ(0x03, page.data.at(5) & 0x0F) << "an NAA designator first, drive " << handle;
  return be(page.data, 8, 8);
}

// A SATA drive behind either adapter answers IDENTIFY DEVICE through the SCSI-to-ATA layer:
// its model, a sound integrity word and its world wide name, the name its identification
// page gives; commands the layer does not carry are refused.
TEST(AdapterFidelity, SataDrivesAnswerIdentifyThroughTheAdapter) {
  EmulatedMachine machine;
  const struct {
    uint32_t port;
    uint16_t handle;
    const char *model;
  } cases[] = {{kIt, 13, "VX-SD480-6G"}, {kIt, 16, "VX-HD1T-6G"}, {kIr3, 11, "VX-SD480-6G"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.handle);
    OpenPort port(c.port);
    const auto s = scsi(port, c.handle, kIdentify, 512);
    ASSERT_EQ(0, s.iocStatus);
    EXPECT_EQ(scsi::kStatusGood, s.reply.scsiStatus);
    EXPECT_EQ(512u, uint32_t{s.reply.transferCount});
    std::string model;
    for (size_t i = 54; i < 94; i += 2) model += {static_cast<char>(s.data[i + 1]), static_cast<char>(s.data[i])};
    EXPECT_EQ(c.model, model.substr(0, model.find_last_not_of(' ') + 1));
    uint8_t sum = 0;
    for (uint8_t b : s.data) sum = static_cast<uint8_t>(sum + b);
    EXPECT_EQ(0xA5, s.data[510]);
    EXPECT_EQ(0, sum);
    uint64_t wwn = 0;
    for (size_t w = 108; w < 112; ++w) wwn = wwn << 16 | le16(s.data, 2 * w);
    EXPECT_EQ(naaOf(port, c.handle), wwn);
  }
  OpenPort it(kIt);
  const struct {
    const char *name;
    uint16_t handle;
    scsi::Cdb cdb;
    uint8_t asc;
  } refused[] = {
      {"a SAS drive has no ATA layer", 11, kIdentify, scsi::kAscInvalidOpcode},
      {"another ATA command", 13,
       scsi::ataPassThrough12(3 << 1, 0, {0, 0, 0, 0, 0, 0, ata::kCheckPowerMode}), scsi::kAscInvalidField},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.name);
    const auto s = scsi(it, r.handle, r.cdb, 512);
    EXPECT_EQ(scsi::kStatusCheckCondition, s.reply.scsiStatus);
    EXPECT_EQ(scsi::kSenseIllegalRequest, s.sense[scsi::kSenseFixedKeyOffset] & 0x0F);
    EXPECT_EQ(r.asc, s.sense[scsi::kSenseFixedAscOffset]);
  }
}

// Every disk of the IT adapter is named by a valid NAA name of its own: none is the address
// of an expander or of the adapter, a SAS drive's is its port address without the port bits.
TEST(AdapterFidelity, EachDriveIsNamedByANameOfItsOwn) {
  EmulatedMachine machine;
  const json adapter = machine.state()["ports"][kIt]["adapter"];
  std::vector<uint64_t> others = {std::stoull(adapter["sas_address"].get<std::string>(), nullptr, 16)};
  for (const json &x : adapter["expanders"]) others.push_back(std::stoull(x["sas_address"].get<std::string>(), nullptr, 16));
  OpenPort it(kIt);
  std::vector<uint64_t> seen;
  for (const json &d : adapter["drives"]) {
    if (d.value("scsi_dev_type", 0) != 0) continue;
    const uint16_t handle = d["device_id"];
    SCOPED_TRACE(handle);
    const uint64_t naa = naaOf(it, handle);
    const uint64_t kind = naa >> 60;
    EXPECT_TRUE(kind == 2 || kind == 3 || kind == 5 || kind == 6) << std::hex << naa;
    EXPECT_EQ(others.end(), std::find(others.begin(), others.end(), naa)) << std::hex << naa;
    EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), naa)) << "named once";
    seen.push_back(naa);
    if (d["interface"] == "SAS") {
      EXPECT_EQ(std::stoull(d["sas_address"].get<std::string>(), nullptr, 16) & ~3ull, naa);
    }
  }
}

TEST(AdapterFidelity, AHostManagedZonedDiskReportsItsCapacity) {
  EmulatedMachine machine;
  machine.edit([](json &m) { m["ports"][kIt]["adapter"]["drives"][0]["scsi_dev_type"] = 0x14; });
  OpenPort it(kIt);
  const auto ten = scsi(it, 11, scsi::readCapacity10(), 8);
  ASSERT_EQ(scsi::kStatusGood, ten.reply.scsiStatus);
  EXPECT_EQ(0xFFFFFFFFu, be(ten.data, 0, 4)) << "past 2^32 blocks";
  const auto sixteen = scsi(it, 11, scsi::readCapacity16(32), 32);
  ASSERT_EQ(scsi::kStatusGood, sixteen.reply.scsiStatus);
  EXPECT_EQ(7814037168u - 1, be(sixteen.data, 0, 8));
  EXPECT_EQ(512u, be(sixteen.data, 8, 4));
  EXPECT_EQ(scsi::kStatusCheckCondition, scsi(it, 15, scsi::readCapacity10(), 8).reply.scsiStatus) << "a tape";
}

// --- The flash ---------------------------------------------------------------------------

struct Upload {
  uint16_t status = 0xFFFF;
  uint32_t size = 0;
  std::vector<uint8_t> bytes;
};

// An image read whole: its size asked first, then the pieces.
Upload upload(uint32_t portNumber, uint8_t type) {
  OpenPort port(portNumber);
  Upload u;
  auto piece = [&](uint32_t offset, uint32_t size, std::vector<uint8_t> *data) {
    MPI_FW_UPLOAD_REQUEST q = {};
    q.imageType = type;
    q.function = MPI_FUNCTION_FW_UPLOAD;
    q.imageOffset = offset;
    q.imageSize = size;
    std::vector<uint8_t> b = ioc_support::mpiRequest({frameOf(q), kMpiDirRead, {}, size});
    EXPECT_EQ(0u, sendRequest(port, b));
    u.status = ioc_support::iocStatus(b);
    u.size = recordAt<MPI_FW_UPLOAD_REPLY>(b, kMpiReplyOffset).actualImageSize;
    if (data != nullptr) data->insert(data->end(), ioc_support::readData(b), ioc_support::readData(b) + size);
  };
  piece(0, 0, nullptr);
  const uint32_t total = u.size;
  for (uint32_t at = 0; at < total && u.status == 0; at += 65536) piece(at, std::min(65536u, total - at), &u.bytes);
  return u;
}

// An image written whole, in the library's pieces; the IOC status of the last one.
uint16_t download(uint32_t portNumber, uint8_t type, const std::vector<uint8_t> &image, uint32_t total = 0) {
  OpenPort port(portNumber);
  const uint32_t size = total != 0 ? total : static_cast<uint32_t>(image.size());
  uint16_t status = 0;
  for (uint32_t at = 0; at < image.size() && status == 0; at += kFwDownloadPiece) {
    const uint32_t n = std::min<uint32_t>(kFwDownloadPiece, static_cast<uint32_t>(image.size()) - at);
    MPI_FW_DOWNLOAD_REQUEST q = {};
    q.imageType = type;
    q.function = MPI_FUNCTION_FW_DOWNLOAD;
    q.msgFlags = at + n == size ? kMpiFwDownloadLastSegment : 0;
    q.totalImageSize = size;
    q.imageOffset = at;
    q.imageSize = n;
    std::vector<uint8_t> b = ioc_support::mpiRequest(
        {frameOf(q), kMpiDirWrite, std::vector<uint8_t>(image.begin() + at, image.begin() + at + n), 0});
    EXPECT_EQ(0u, sendRequest(port, b));
    status = ioc_support::iocStatus(b);
  }
  return status;
}

// The extended images of a plain firmware image: the header where the word at 44 says, then
// the chain from its next-image offset, each offset from that header; type to its offset.
std::vector<std::pair<uint8_t, size_t>> extendedImages(const std::vector<uint8_t> &fw) {
  std::vector<std::pair<uint8_t, size_t>> found;
  const size_t base = le32(fw, 44);
  for (uint32_t next = le32(fw, base + 48); next != 0 && base + next + 64 <= fw.size() && found.size() < 8;
       next = le32(fw, base + next + 12)) {
    found.push_back({fw[base + next], base + next});
  }
  return found;
}

// The made-up firmware of each adapter carries its supported devices and its NVDATA image for
// the adapter's own vendor, chip and revision.
TEST(AdapterFidelity, TheFlashFirmwareCarriesItsExtendedImages) {
  EmulatedMachine machine;
  for (uint32_t port : {kIt, kIr3}) {
    SCOPED_TRACE(port);
    const json adapter = machine.state()["ports"][port]["adapter"];
    const uint16_t device = static_cast<uint16_t>(std::stoul(adapter["pci_device_id"].get<std::string>(), nullptr, 16));
    const uint8_t revision = adapter["pci_revision"];
    const Upload fw = upload(port, kMpiFwImageFirmware);
    ASSERT_EQ(0, fw.status);
    const auto images = extendedImages(fw.bytes);
    ASSERT_EQ(2u, images.size());
    EXPECT_EQ(kExtImageSupportedDevices, images[0].first);
    EXPECT_EQ(1, fw.bytes[images[0].second + kSupportedDeviceCount]);
    EXPECT_EQ(device, le16(fw.bytes, images[0].second + kSupportedDeviceList + kSupportedDeviceId));
    EXPECT_EQ(kExtImageNvdata, images[1].first);
    const size_t nv = images[1].second;
    EXPECT_EQ(kNvdataSignatureWord, le32(fw.bytes, nv + kNvdataSignature));
    const size_t identity = 4u * le16(fw.bytes, nv + kNvdataIdentityWords);
    EXPECT_EQ(kFamilyPciVendorId, le16(fw.bytes, nv + identity + kNvdataVendorId));
    EXPECT_EQ(device, le16(fw.bytes, nv + identity + kNvdataDeviceId));
    EXPECT_EQ(revision, fw.bytes[nv + identity + kNvdataRevision]);
  }
}

// A firmware download lands in the flash as written; what the flash held before becomes the
// backup; the running firmware is the written image only after the reset.
TEST(AdapterFidelity, TheFlashKeepsTheFirmwareItWasGivenAndItsBackup) {
  EmulatedMachine machine;
  const Upload before = upload(kIt, kMpiFwImageFirmware);
  const Upload backupBefore = upload(kIt, kMpiFwImageBackup);
  ASSERT_EQ(0, backupBefore.status);
  EXPECT_EQ(before.bytes, backupBefore.bytes) << "the backup holds the flash's firmware";
  const std::vector<uint8_t> image = fw_images::flashImage(fw_images::FlashImageParts());
  ASSERT_EQ(0, download(kIt, kMpiFwDownloadFirmware, image));
  EXPECT_EQ(image, upload(kIt, kMpiFwImageFirmware).bytes);
  EXPECT_EQ(before.bytes, upload(kIt, kMpiFwImageBackup).bytes);
  EXPECT_EQ(before.bytes, upload(kIt, kMpiFwImageRunning).bytes) << "until the reset";
  OpenPort port(kIt);
  std::vector<uint8_t> reset = ioc_support::resetRequest();
  ASSERT_EQ(0u, sendRequest(port, reset));
  EXPECT_EQ(image, upload(kIt, kMpiFwImageRunning).bytes);
  EXPECT_EQ(image, upload(kIt, kMpiFwImageFirmware).bytes);
}

// What does not fit its region is refused at its first piece, and changes nothing.
TEST(AdapterFidelity, AnImageLargerThanItsRegionIsRefused) {
  EmulatedMachine machine;
  machine.edit([](json &m) { m["ports"][kIt]["adapter"]["flash_size"] = 0x40000; });
  const std::string before = test_support::fileText(machine.path());
  const struct {
    uint8_t type;
    uint32_t total;  // one byte more than the region: a quarter, a sixteenth of the flash
  } cases[] = {{kMpiFwDownloadFirmware, 0x10001}, {kMpiFwDownloadBiosRegion, 0x4001}};
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.type));
    EXPECT_EQ(MPI_IOCSTATUS_INVALID_FIELD, download(kIt, c.type, std::vector<uint8_t>(512, 0), c.total));
  }
  EXPECT_EQ(before, test_support::fileText(machine.path()));
}

// A whole-flash upload holds each region's bytes at the region's place, as far as the region's
// room goes (the firmware and its backup a quarter of the flash each, from its start, the BIOS
// region the sixteenth after them, the manufacturing block the last sixteenth), and erased
// flash everywhere else.
TEST(AdapterFidelity, TheWholeFlashHoldsEachRegionAtItsPlace) {
  const struct {
    const char *name;
    uint32_t port;
    uint32_t flashSize;  // 0: the adapter's own (16 MiB)
    bool download;       // a firmware written first: flash and backup differ
  } cases[] = {{"IT", kIt, 0, false},
               {"IR3", kIr3, 0, false},
               {"IT with a written firmware and FCode", kIt, 2u << 20, true},
               {"a firmware larger than its room", kIt, 0x40000, false}};
  const struct {
    uint8_t type;
    uint32_t at, room;  // sixteenths of the flash
  } regions[] = {{kMpiFwImageFirmware, 0, 4},
                 {kMpiFwImageBackup, 4, 4},
                 {kMpiFwImageBiosRegion, 8, 1},
                 {kMpiFwImageManufacturing, 15, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedMachine machine;
    machine.edit([&](json &m) {
      json &a = m["ports"][c.port]["adapter"];
      if (c.flashSize != 0) a["flash_size"] = c.flashSize;
      if (c.download) a["bios"]["fcode"] = "0x040A0307";
    });
    if (c.download) {
      ASSERT_EQ(0, download(c.port, kMpiFwDownloadFirmware, fw_images::flashImage(fw_images::FlashImageParts())));
    }
    const Upload flash = upload(c.port, kMpiFwImageFlash);
    ASSERT_EQ(0, flash.status);
    const uint32_t size = c.flashSize != 0 ? c.flashSize : 16u << 20;
    ASSERT_EQ(size, flash.bytes.size());
    std::vector<uint8_t> expected(size, 0xFF);
    for (const auto &r : regions) {
      const Upload region = upload(c.port, r.type);
      ASSERT_EQ(0, region.status);
      ASSERT_FALSE(region.bytes.empty());
      const size_t length = std::min<size_t>(region.bytes.size(), size / 16 * r.room);
      std::copy(region.bytes.begin(), region.bytes.begin() + length, expected.begin() + size / 16 * r.at);
    }
    const auto differ = std::mismatch(expected.begin(), expected.end(), flash.bytes.begin());
    EXPECT_TRUE(differ.first == expected.end()) << "the flash differs first at 0x" << std::hex
                                                << differ.first - expected.begin();
    if (c.download) {
      EXPECT_NE(upload(c.port, kMpiFwImageFirmware).bytes, upload(c.port, kMpiFwImageBackup).bytes);
    }
  }
}

// The manufacturing block: the NVRAM copy of each manufacturing page, header included, in
// page order.
TEST(AdapterFidelity, TheManufacturingBlockHoldsTheManufacturingPages) {
  EmulatedMachine machine;
  const Upload block = upload(kIt, kMpiFwImageManufacturing);
  ASSERT_EQ(0, block.status);
  ASSERT_FALSE(block.bytes.empty());
  OpenPort it(kIt);
  std::vector<uint8_t> expected;
  for (uint8_t number = 0; number < 16; ++number) {
    uint16_t status = 0;
    const std::vector<uint8_t> page =
        ioc_support::readPage(it, kMpiConfigActionReadNvram, kMpiPageTypeManufacturing, number, 0, &status);
    expected.insert(expected.end(), page.begin(), page.end());
  }
  EXPECT_EQ(expected, block.bytes);
}

// An IT adapter takes a BIOS region in the component form (a header area whose CRC holds, then
// the ROM chain) and keeps it as written; a bad CRC, or the form on an IR3 adapter, is refused.
TEST(AdapterFidelity, ABiosRegionInTheComponentForm) {
  std::vector<uint8_t> region(kComponentBiosHeaderSize + 1024, 0);
  fw_images::put32(region, 0, kComponentSignatureWord);
  fw_images::putText(region, kComponentTag, "CBB ");
  fw_images::put32(region, kComponentHeaderLength, kComponentBiosHeaderSize);
  fw_images::OptionRom rom;
  rom.units = 2;
  rom.codeRevision = 0x0812;
  rom.last = true;
  fw_images::putOptionRom(region, kComponentBiosHeaderSize, rom);
  uint8_t sum = 0;
  for (size_t i = kComponentBiosHeaderSize; i + 1 < region.size(); ++i) sum = static_cast<uint8_t>(sum + region[i]);
  region.back() = static_cast<uint8_t>(-sum);
  fw_images::put32(region, kComponentCrc, fw_images::componentCrc(region));
  std::vector<uint8_t> badCrc = region;
  badCrc[100] ^= 1;
  const struct {
    const char *name;
    uint32_t port;
    const std::vector<uint8_t> &image;
    uint16_t status;
  } cases[] = {
      {"IT, a sound header area", kIt, region, MPI_IOCSTATUS_SUCCESS},
      {"IT, a bad CRC", kIt, badCrc, MPI_IOCSTATUS_INVALID_FIELD},
      {"IR3 knows no component form", kIr3, region, MPI_IOCSTATUS_INVALID_FIELD},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedMachine machine;
    const Upload before = upload(c.port, kMpiFwImageBiosRegion);
    const std::string state = test_support::fileText(machine.path());
    EXPECT_EQ(c.status, download(c.port, kMpiFwDownloadBiosRegion, c.image));
    if (c.status == MPI_IOCSTATUS_SUCCESS) {
      EXPECT_EQ(c.image, upload(c.port, kMpiFwImageBiosRegion).bytes);
    } else {
      EXPECT_EQ(before.bytes, upload(c.port, kMpiFwImageBiosRegion).bytes);
      EXPECT_EQ(state, test_support::fileText(machine.path()));
    }
  }
}

// --- The IR3 RAID engine -----------------------------------------------------------------

uint16_t raidAction(uint8_t action, uint16_t volume, uint8_t disk, uint32_t word, const std::vector<uint8_t> &data = {}) {
  OpenPort port(kIr3);
  MPI_RAID_ACTION_REQUEST q = {};
  q.action = action;
  q.function = MPI_FUNCTION_RAID_ACTION;
  q.volDevHandle = volume;
  q.physDiskNum = disk;
  q.actionDataWord = word;
  std::vector<uint8_t> b = ioc_support::mpiRequest({frameOf(q), data.empty() ? kMpiDirRead : kMpiDirWrite, data, 64});
  EXPECT_EQ(0u, sendRequest(port, b));
  return ioc_support::iocStatus(b);
}

// The number of a disk (physical disk page 0 by its handle), 0xFF when it is no disk.
uint8_t diskNumber(uint16_t handle) {
  OpenPort port(kIr3);
  uint16_t status = 0;
  const std::vector<uint8_t> page = ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiPageTypeRaidPhysDisk,
                                                          0, kMpiPgadPhysDiskHandle | handle, &status);
  return status == 0 ? recordAt<MPI_RAID_PHYS_DISK_PAGE0>(page, 0).physDiskNum : 0xFF;
}

std::vector<uint8_t> mirrorOf(uint16_t first, uint16_t second) {
  MPI_RAID_VOLUME_CREATION_STRUCT c = {};
  c.numPhysDisks = 2;
  c.volumeType = kMpiRaidVolTypeRaid1;
  c.volumeMaxLba = 1000000;
  std::vector<uint8_t> data = frameOf(c);
  data.resize(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, physDisk) + 8, 0);
  fw_images::put16(data, offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, physDisk) + 2, first);
  fw_images::put16(data, offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, physDisk) + 4 + 2, second);
  return data;
}

// Deleting the volume frees its members' numbers only: the spare keeps its number, so the
// clear that deletes every volume and then every spare by the numbers it read first goes
// through; a disk that joins later takes the lowest free number.
TEST(AdapterFidelity, PhysicalDiskNumbersStayWithTheirDisks) {
  EmulatedMachine machine;
  ASSERT_EQ(0, raidAction(kMpiRaidActionCreateHotSpare, 0, 0, 12u << 16));
  const uint8_t spare = diskNumber(12);
  EXPECT_EQ(2, spare);
  EXPECT_EQ(0, diskNumber(9));
  ASSERT_EQ(0, raidAction(kMpiRaidActionDeleteVolume, 0x0120, 0, 0));
  EXPECT_EQ(0xFF, diskNumber(9));
  EXPECT_EQ(spare, diskNumber(12));
  {
    OpenPort port(kIr3);
    uint16_t status = 0;
    ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiPageTypeRaidPhysDisk, 0, kMpiPgadPhysDiskNumber | 0,
                          &status);
    EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status) << "a freed number names no disk";
    const std::vector<uint8_t> first = ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiPageTypeRaidPhysDisk,
                                                             0, kMpiPgadPhysDiskGetNextNumber | 0xFF, &status);
    ASSERT_EQ(0, status);
    EXPECT_EQ(spare, recordAt<MPI_RAID_PHYS_DISK_PAGE0>(first, 0).physDiskNum) << "the walk skips free numbers";
  }
  ASSERT_EQ(0, raidAction(kMpiRaidActionCreateVolume, 0, 0, 0, mirrorOf(10, 11)));
  EXPECT_EQ(0, diskNumber(10));
  EXPECT_EQ(1, diskNumber(11));
  EXPECT_EQ(spare, diskNumber(12));
  ASSERT_EQ(0, raidAction(kMpiRaidActionDeleteHotSpare, 0, spare, 0));
  EXPECT_EQ(0xFF, diskNumber(12));
  EXPECT_EQ(1, diskNumber(11));
}

// Physical disk page 0 by a handle: a member's keeps the configuration's blocks at the end of
// the drive, a disk in no volume is not configured, has no number and is the host's whole; a
// handle of no disk has no page, and an IT adapter has none at all.
TEST(AdapterFidelity, EveryDiskTheAdapterSeesHasAPhysicalDiskPage) {
  EmulatedMachine machine;
  machine.edit([](json &m) {
    m["ports"][3]["adapter"]["drives"].push_back({{"device_id", 13}, {"interface", "SAS"}, {"medium", "HDD"},
                                                   {"host_phy", 4}, {"sas_address", "0x5000C500A1B2000D"},
                                                   {"blocks", 488378646}, {"block_size", 4096},
                                                   {"vendor", "VANTORIX"}, {"product", "VX-HD2T-4KN"},
                                                   {"serial", "VXH2A1B2000D"}});
  });
  struct Case {
    const char *what;
    uint32_t port;
    uint16_t handle;
    uint16_t status;
    uint8_t number;
    uint8_t state;
    uint64_t device, host;
    uint16_t blockSize;
    const char *serial;
  };
  const Case cases[] = {
      {"a member", kIr3, 9, 0, 0, kMpiRaidPdStateOptimal, 1953525168u - 1, 1953525168u - 2048 - 1, 512, "VXH2A1B20001"},
      {"a free SSD", kIr3, 11, 0, 0xFF, kMpiRaidPdStateNotConfigured, 937703088u - 1, 937703088u - 1, 512, "VXD48B2D02"},
      {"a free disk", kIr3, 12, 0, 0xFF, kMpiRaidPdStateNotConfigured, 3907029168u - 1, 3907029168u - 1, 512,
       "VXH2A1B20004"},
      {"a free 4Kn disk", kIr3, 13, 0, 0xFF, kMpiRaidPdStateNotConfigured, 488378646u - 1, 488378646u - 1, 4096,
       "VXH2A1B2000D"},
      {"no device", kIr3, 0x77, MPI_IOCSTATUS_CONFIG_INVALID_PAGE, 0, 0, 0, 0, 0, ""},
      {"an IT adapter's disk", kIt, 11, MPI_IOCSTATUS_CONFIG_INVALID_PAGE, 0, 0, 0, 0, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OpenPort port(c.port);
    uint16_t status = 0xFFFF;
    const std::vector<uint8_t> raw = ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiPageTypeRaidPhysDisk, 0,
                                                           kMpiPgadPhysDiskHandle | c.handle, &status);
    ASSERT_EQ(c.status, status);
    if (status != 0) continue;
    const auto page = recordAt<MPI_RAID_PHYS_DISK_PAGE0>(raw, 0);
    EXPECT_EQ(c.handle, page.devHandle);
    EXPECT_EQ(c.number, page.physDiskNum);
    EXPECT_EQ(c.state, page.physDiskState);
    EXPECT_EQ(c.device, page.deviceMaxLba);
    EXPECT_EQ(c.host, page.hostMaxLba);
    EXPECT_EQ(c.host, page.coercedMaxLba);
    EXPECT_EQ(c.blockSize, page.blockSize);
    EXPECT_EQ(c.serial, std::string(page.serialNum, sizeof page.serialNum).substr(0, std::strlen(c.serial)));
  }
  // The walk by number still meets the configuration's disks alone.
  OpenPort port(kIr3);
  uint16_t status = 0;
  const auto second = recordAt<MPI_RAID_PHYS_DISK_PAGE0>(
      ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiPageTypeRaidPhysDisk, 0,
                            kMpiPgadPhysDiskGetNextNumber | 0, &status),
      0);
  ASSERT_EQ(0, status);
  EXPECT_EQ(10, second.devHandle);
  ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiPageTypeRaidPhysDisk, 0,
                        kMpiPgadPhysDiskGetNextNumber | 1, &status);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status);
}

struct Compatibility {
  uint16_t status = 0xFFFF;
  uint32_t generic = 0;
  uint8_t oem = 0;
};

Compatibility compatibility(uint16_t source, uint16_t candidate, uint32_t flags) {
  OpenPort port(kIr3);
  MPI_RAID_ACTION_REQUEST q = {};
  q.action = kMpiRaidActionCompatibilityCheck;
  q.function = MPI_FUNCTION_RAID_ACTION;
  MPI_RAID_COMPATIBILITY_INPUT in = {};
  in.sourceDevHandle = source;
  in.candidateDevHandle = candidate;
  in.flags = flags;
  std::vector<uint8_t> b = ioc_support::mpiRequest({frameOf(q), kMpiDirWrite, frameOf(in), 64});
  EXPECT_EQ(0u, sendRequest(port, b));
  Compatibility c;
  c.status = ioc_support::iocStatus(b);
  c.generic = le32(b, kMpiReplyOffset + kMpiRaidCompatibilityGenericAt);
  c.oem = b.at(kMpiReplyOffset + kMpiRaidCompatibilityOemAt);
  return c;
}

// The compatibility check of a disk alone (its own handle the source) or against a volume:
// the disk's block size in the generic attributes, protection information in the OEM ones
// (capable, and on unless the drive was formatted without it); a source or candidate that is
// not what the flags say is refused. The check changes nothing.
TEST(AdapterFidelity, TheCompatibilityCheckNamesBlockSizeAndProtectionInformation) {
  EmulatedMachine machine;
  machine.edit([](json &m) {
    json &drives = m["ports"][3]["adapter"]["drives"];
    drives[0]["protection_information"] = true;
    drives[2]["protection_information"] = true;
    drives[2]["protection_enabled"] = false;
    drives.push_back({{"device_id", 13}, {"interface", "SAS"}, {"medium", "HDD"}, {"host_phy", 4},
                      {"sas_address", "0x5000C500A1B2000D"}, {"blocks", 488378646}, {"block_size", 4096},
                      {"vendor", "VANTORIX"}, {"product", "VX-HD2T-4KN"}});
  });
  const std::string state = test_support::fileText(machine.path());
  struct Case {
    const char *what;
    uint16_t source, candidate;
    uint32_t flags;
    uint16_t status;
    uint32_t generic;
    uint8_t oem;
  };
  const Case cases[] = {
      {"a member with protection information", 9, 9, kMpiRaidCompatibilityCandidateAlone, 0, 0,
       kMpiRaidCompatibilityPiCapable | kMpiRaidCompatibilityPiEnabled},
      {"the member against its volume", 0x0120, 9, kMpiRaidCompatibilityCandidateVolume, 0, 0,
       kMpiRaidCompatibilityPiCapable | kMpiRaidCompatibilityPiEnabled},
      {"a disk without", 10, 10, kMpiRaidCompatibilityCandidateAlone, 0, 0, 0},
      {"capable, formatted without", 11, 11, kMpiRaidCompatibilityCandidateAlone, 0, 0, kMpiRaidCompatibilityPiCapable},
      {"a 4Kn disk", 13, 13, kMpiRaidCompatibilityCandidateAlone, 0, kMpiRaidCompatibility4kBlocks, 0},
      {"a volume that is none", 0x0077, 9, kMpiRaidCompatibilityCandidateVolume, MPI_IOCSTATUS_INVALID_FIELD, 0, 0},
      {"alone with another source", 10, 9, kMpiRaidCompatibilityCandidateAlone, MPI_IOCSTATUS_INVALID_FIELD, 0, 0},
      {"no disk", 0x0077, 0x0077, kMpiRaidCompatibilityCandidateAlone, MPI_IOCSTATUS_INVALID_FIELD, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Compatibility got = compatibility(c.source, c.candidate, c.flags);
    EXPECT_EQ(c.status, got.status);
    if (c.status != 0) continue;
    EXPECT_EQ(c.generic, got.generic);
    EXPECT_EQ(c.oem, got.oem);
  }
  EXPECT_EQ(state, test_support::fileText(machine.path()));
}

// --- The PSoC, microcode, the built-in data -------------------------------------------------

std::vector<uint8_t> psoc(uint8_t code, const std::vector<uint8_t> &data) {
  OpenPort port(kIt);
  const std::vector<uint8_t> packet = psoc_wire::makePacket(code, data.data(), data.size(), 0);
  MPI_TOOLBOX_ISTWI_REQUEST t = {};
  t.tool = kMpiToolboxIstwi;
  t.function = MPI_FUNCTION_TOOLBOX;
  t.msgFlags = 1;
  t.action = kMpiIstwiWrite;
  t.txDataLength = static_cast<uint16_t>(packet.size());
  t.deviceAddress = kMpiIstwiAddressPsocChannel;
  std::vector<uint8_t> frame(kMpiToolboxIstwiSendSize);
  std::memcpy(frame.data(), &t, frame.size());
  std::vector<uint8_t> w = ioc_support::mpiRequest({frame, kMpiDirWrite, packet, 0});
  EXPECT_EQ(0u, sendRequest(port, w));
  t.action = kMpiIstwiRead;
  t.txDataLength = 0;
  t.rxDataLength = 64;
  std::memcpy(frame.data(), &t, frame.size());
  std::vector<uint8_t> r = ioc_support::mpiRequest({frame, kMpiDirRead, {}, 64});
  EXPECT_EQ(0u, sendRequest(port, r));
  return std::vector<uint8_t>(ioc_support::readData(r), ioc_support::readData(r) + 64);
}

// A one-application bootloader checks its application as it takes the rows; a two-application
// one leaves the written application unchecked until it is verified.
TEST(AdapterFidelity, AOneApplicationPsocIsValidOnceProgrammed) {
  const struct {
    const char *fixture;
    uint8_t app;
    uint8_t valid;
  } cases[] = {{"it_psoc_quoriel.json", 0, 1}, {"it_psoc.json", 1, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fixture);
    EmulatedMachine machine(c.fixture);
    ASSERT_EQ(psoc_wire::kPsocOk, psoc(psoc_wire::kCmdEnter, {})[1]);
    ASSERT_EQ(psoc_wire::kPsocOk, psoc(psoc_wire::kCmdProgramRow, {c.app, 0, 0, 0, 0x11, 0x22})[1]);
    const std::vector<uint8_t> status = psoc(psoc_wire::kCmdAppStatus, {c.app});
    ASSERT_EQ(psoc_wire::kPsocOk, status[1]);
    EXPECT_EQ(c.valid, status[4]);
  }
}

// WRITE BUFFER of no bytes moves nothing: no download begins; DOWNLOAD MICROCODE of no
// blocks is aborted; either way the drive stays as it was.
TEST(AdapterFidelity, AMicrocodePieceOfNoBytesLeavesTheDriveAsItWas) {
  EmulatedMachine machine;
  const struct {
    const char *name;
    uint16_t handle;
    std::vector<uint8_t> cdb;
    uint8_t scsiStatus;
  } cases[] = {
      {"WRITE BUFFER 0E, no bytes", 11, {scsi::kWriteBuffer, scsi::kWriteBufferOffsetsDefer, 0, 0, 0, 0, 0, 0, 0, 0},
       scsi::kStatusGood},
      {"WRITE BUFFER 07, no bytes", 11, {scsi::kWriteBuffer, scsi::kWriteBufferOffsetsSave, 0, 0, 0, 0, 0, 0, 0, 0},
       scsi::kStatusGood},
      {"DOWNLOAD MICROCODE 03, no blocks", 13,
       {scsi::kAtaPassThrough12, scsi::kAtaPioDataOut, 0, ata::kMicrocodeWithOffsets, 0, 0, 0, 0, 0,
        ata::kDownloadMicrocode, 0, 0},
       scsi::kStatusCheckCondition},
  };
  OpenPort it(kIt);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = test_support::fileText(machine.path());
    scsi::Cdb cdb = {{}, static_cast<uint8_t>(c.cdb.size())};
    std::copy(c.cdb.begin(), c.cdb.end(), cdb.bytes);
    EXPECT_EQ(c.scsiStatus, scsi(it, c.handle, cdb, 0).reply.scsiStatus);
    EXPECT_EQ(before, test_support::fileText(machine.path()));
  }
}

// The built-in adapters say one thing about themselves: an NVMe drive sits on PCIe lanes the
// adapter has, and a PSoC version belongs to a chip that carries one.
TEST(AdapterFidelity, TheBuiltInAdaptersAgreeWithThemselves) {
  EmulatedMachine machine;
  for (uint32_t port : {kIt, kIr3}) {
    SCOPED_TRACE(port);
    const json adapter = machine.state()["ports"][port]["adapter"];
    for (const json &d : adapter.value("drives", json::array())) {
      if (d["interface"] != "NVMe") continue;
      bool onALane = false;
      for (const json &lane : adapter.value("pcie_lanes", json::array())) onALane |= lane.value("drive", 0) == d["device_id"];
      EXPECT_TRUE(onALane) << "NVMe drive " << d["device_id"];
    }
    const uint16_t device = static_cast<uint16_t>(std::stoul(adapter["pci_device_id"].get<std::string>(), nullptr, 16));
    const bool carriesPsoc = std::find(std::begin(mpi_product::kPsocChipIds), std::end(mpi_product::kPsocChipIds),
                                       device) != std::end(mpi_product::kPsocChipIds);
    EXPECT_EQ(carriesPsoc, adapter.contains("psoc_version") || adapter.contains("psoc"));
  }
}

}  // namespace

}  // namespace adapter_fidelity_test
