/*
 * Asks the emulator for the host's disks as a program would, through open, control, read and close
 * calls, and checks which objects of the machine appear as disks, under which number and SCSI
 * address, and what they answer. A test builds a machine from a fixture, may edit its state or
 * send controller requests, and then opens disks by number. Numbers follow from the objects
 * present, so hiding, removing or adding one moves the disks behind it, and the tests ask for
 * addresses anew after a change. Disk keeps a handle open for a scope, address looks up one disk,
 * and PassThrough carries a SCSI command and its answer in one buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emu/emulator.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "wire/disk/os_disk.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/frame.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_pd_info.h"

namespace host_disks_test {

namespace {

using os_disk_wire::SCSI_ADDRESS;
using os_disk_wire::SCSI_PASS_THROUGH;
using test_support::EmulatedMachine;

std::string diskPath(uint32_t n) { return "\\\\.\\PhysicalDrive" + std::to_string(n); }

// An open disk for the length of a test step.
class Disk {
 public:
  // The open runs in the body, when both members already have their defaults. In the initializer
  // list it would come before error_ is set to 0, and the error it wrote would be lost.
  explicit Disk(uint32_t n) { handle_ = emu::openDevice(diskPath(n).c_str(), 3, &error_); }
  // This also runs after a failed open, with the handle that open returned. A copy of a Disk would
  // close the same handle again, so it stays in the scope that opened it.
  ~Disk() { emu::closeDevice(handle_); }
  emu::Handle handle() const { return handle_; }
  uint32_t error() const { return error_; }

 private:
  emu::Handle handle_ = emu::kNoHandle;
  uint32_t error_ = 0;
};

// Opens the disk anew on each call, so the answer reflects the machine's present state. False
// means no such disk or an incomplete answer: both the returned count and the structure's own
// length must be 8. After a failed open, *a is all zeros.
bool address(uint32_t n, SCSI_ADDRESS *a) {
  Disk d(n);
  *a = {};
  uint32_t returned = 0;
  return d.handle() != emu::kNoHandle &&
         emu::deviceControl(d.handle(), vki_wire::IOCTL_SCSI_GET_ADDRESS, a, sizeof *a, a,
                            sizeof *a, &returned) == 0 &&
         returned == sizeof *a && a->length == sizeof *a;
}

// A pass-through request laid out as the mapper lays it: header, sense at 60, data at 92.
struct PassThrough {
  std::vector<uint8_t> buffer;
  // A test may change the header until send() copies it into the buffer; afterwards it holds what
  // the emulator wrote back, such as the SCSI status and the lengths.
  SCSI_PASS_THROUGH header = {};

  // The buffer ends exactly where the data does: 92 + 96 = 188 bytes for an allocation of 96. The
  // CDB must fit the header's 16 bytes, as it is copied without a check.
  PassThrough(std::vector<uint8_t> cdb, uint8_t allocation) {
    buffer.assign(os_disk_wire::kInquiryDataOffset + allocation, 0);
    header.length = sizeof header;
    header.cdb_length = static_cast<uint8_t>(cdb.size());
    header.sense_length = os_disk_wire::kInquirySenseSize;
    header.data_in = os_disk_wire::kDataIn;
    header.data_length = allocation;
    header.timeout_seconds = 2;
    header.data_offset = os_disk_wire::kInquiryDataOffset;
    header.sense_offset = os_disk_wire::kInquirySenseOffset;
    std::memcpy(header.cdb, cdb.data(), cdb.size());
  }
  // The input size covers the header alone unless a test passes less, while the output size is the
  // whole buffer. The same memory serves both ways, so the header is copied in before the call and
  // read back after it, even when the call fails.
  uint32_t send(emu::Handle h, uint32_t inSize = sizeof(SCSI_PASS_THROUGH)) {
    std::memcpy(buffer.data(), &header, sizeof header);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    uint32_t error = emu::deviceControl(h, vki_wire::IOCTL_SCSI_PASS_THROUGH, buffer.data(),
                                        inSize, buffer.data(), size, &returned);
    std::memcpy(&header, buffer.data(), sizeof header);
    return error;
  }
  const uint8_t *data() const { return buffer.data() + os_disk_wire::kInquiryDataOffset; }
  const uint8_t *sense() const { return buffer.data() + os_disk_wire::kInquirySenseOffset; }
  // Counts from the start of the buffer, so 10 bytes of data give 92 + 10 = 102.
  uint32_t returned = 0;
};

// An INQUIRY of six bytes: the flag in byte 1 asks for the page named in byte 2, and the
// allocation length stands in byte 4. Its high byte is fixed at 0, hence the limit of 255.
std::vector<uint8_t> inquiryCdb(uint8_t page, uint8_t allocation, bool vpd = true) {
  return {0x12, static_cast<uint8_t>(vpd ? 1 : 0), page, 0, allocation, 0};
}

// The default machine has disks 0 to 11. The letters' case does not matter, but the number must be
// written plainly: no leading zero, nothing behind it, and not left out.
TEST(HostDisks, DiskPaths) {
  EmulatedMachine machine("default_machine.json");
  struct Case {
    const char *path;
    uint32_t error;
  } cases[] = {
      {"\\\\.\\PhysicalDrive0", 0},
      {"\\\\.\\physicaldrive2", 0},
      {"\\\\.\\PHYSICALDRIVE1", 0},
      {"\\\\.\\PhysicalDrive11", 0},
      {"\\\\.\\PhysicalDrive12", emu::kErrorFileNotFound},
      {"\\\\.\\PhysicalDrive01", emu::kErrorFileNotFound},
      {"\\\\.\\PhysicalDrive1000", emu::kErrorFileNotFound},
      {"\\\\.\\PhysicalDrive", emu::kErrorFileNotFound},
      {"\\\\.\\PhysicalDrive0:", emu::kErrorFileNotFound},
      {"\\\\.\\PhysicalDisk0", emu::kErrorFileNotFound},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.error, test_support::tryOpenDevice(c.path)) << c.path;
  }
}

TEST(HostDisks, NumbersAndAddresses) {
  struct Case {
    const char *fixture;
    uint32_t disk;
    // The values are length, port, path, target and LUN. {8, 2, 0, 16, 0} expects target 16 on
    // path 0 of port 2; the LUN is not compared.
    SCSI_ADDRESS address; // length 0: no such disk
  } cases[] = {
      // The built-in machine: its own disk, then VDs 0 and 1 of the controller on port 1, the
      // IT adapter's disks (port 2: drives 11 to 14, 16 and 17; the tape is none), the IR3
      // adapter's volume (port 3, path 1, target id 1) and its drives outside the volume.
      {"default_machine.json", 0, {8, 0, 0, 0, 0}},
      {"default_machine.json", 1, {8, 1, 2, 0, 0}},
      {"default_machine.json", 2, {8, 1, 2, 1, 0}},
      {"default_machine.json", 3, {8, 2, 0, 11, 0}},
      {"default_machine.json", 7, {8, 2, 0, 16, 0}},
      {"default_machine.json", 8, {8, 2, 0, 17, 0}},
      {"default_machine.json", 9, {8, 3, 1, 1, 0}},
      {"default_machine.json", 10, {8, 3, 0, 11, 0}},
      {"default_machine.json", 11, {8, 3, 0, 12, 0}},
      {"default_machine.json", 12, {0, 0, 0, 0, 0}},
      // VDs (VD 1 hidden), JBOD drives, then views (view 1 hidden).
      {"os_disks.json", 1, {8, 1, 2, 0, 0}},
      {"os_disks.json", 2, {8, 1, 2, 2, 0}},
      {"os_disks.json", 3, {8, 1, 0, 12, 0}},
      {"os_disks.json", 4, {8, 1, 0, 13, 0}},
      {"os_disks.json", 5, {8, 1, 3, 0, 0}},
      {"os_disks.json", 6, {0, 0, 0, 0, 0}},
      // Numbered second paths; the others fill the numbers left.
      {"os_disk_multipath.json", 1, {8, 1, 2, 0, 0}},
      {"os_disk_multipath.json", 2, {8, 5, 0, 0, 0}},
      {"os_disk_multipath.json", 3, {8, 1, 2, 1, 0}},
      {"os_disk_multipath.json", 4, {8, 5, 0, 1, 0}},
      {"os_disk_multipath.json", 6, {8, 1, 3, 1, 0}},
      {"os_disk_two_controllers.json", 4, {8, 3, 2, 100, 0}},
  };
  for (const Case &c : cases) {
    // Each row gets its own machine, so rows can be added or reordered freely.
    EmulatedMachine machine(c.fixture);
    SCSI_ADDRESS a;
    bool found = address(c.disk, &a);
    EXPECT_EQ(c.address.length != 0, found) << c.fixture << " disk " << c.disk;
    if (found) {
      EXPECT_EQ(c.address.port, a.port) << c.fixture << " disk " << c.disk;
      EXPECT_EQ(c.address.path, a.path) << c.fixture << " disk " << c.disk;
      EXPECT_EQ(c.address.target, a.target) << c.fixture << " disk " << c.disk;
    }
  }
}

// A second path keeps its fixed number only while the object it shows exists. With VD 0 gone the
// rest close up: VD 1 takes disk 1, view 0 takes disk 2, and the second path to view 0 keeps
// number 4.
TEST(HostDisks, SecondPathToAGoneObjectIsNoDisk) {
  EmulatedMachine machine("os_disk_multipath.json");
  machine.edit([](nlohmann::json &m) {
    m["ports"][1]["controller"]["config"]["lds"].erase(0);
  });
  // Disk 2 was the second path to VD 0: view 0 of the controller takes the number now.
  SCSI_ADDRESS a;
  ASSERT_TRUE(address(2, &a));
  EXPECT_EQ(1, a.port);
  EXPECT_EQ(3, a.path);
  ASSERT_TRUE(address(1, &a)); // VD 1 moved up
  EXPECT_EQ(1, a.target);
  ASSERT_TRUE(address(4, &a)); // the second path to view 0 stays
  EXPECT_EQ(5, a.port);
}

// A virtual drive hidden by its request leaves the host's disks, and comes back when shown.
TEST(HostDisks, AHiddenVirtualDriveIsNoDisk) {
  EmulatedMachine machine("default_machine.json");
  const std::vector<uint8_t> vd0 = {0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(0, test_support::sendRawDcmd(VX_DCMD_LD_HIDE, vd0, 0).status);
  SCSI_ADDRESS a;
  ASSERT_TRUE(address(1, &a));
  EXPECT_EQ(1, a.target);  // VD 1 moved up, and the adapters' disks after it
  ASSERT_TRUE(address(2, &a));
  // Disk 2 was VD 1; now it is the first disk of the adapter on port 2.
  EXPECT_EQ(2, a.port);
  // Twelve disks have become eleven, so the highest number, 11, is free.
  EXPECT_FALSE(address(11, &a));
  ASSERT_EQ(0, test_support::sendRawDcmd(VX_DCMD_LD_UNHIDE, vd0, 0).status);
  ASSERT_TRUE(address(1, &a));
  EXPECT_EQ(0, a.target);
  EXPECT_TRUE(address(2, &a));
}

// An adapter's disks: its drives answer the page they answer through the adapter, a volume
// one NAA designator of its WWID; volume members and spares are no disks of the host.
TEST(HostDisks, AnAdaptersVolumeAndDrives) {
  EmulatedMachine machine("default_machine.json");
  {
    // The inner scope closes the volume's disk before the machine is edited below.
    Disk volume(9);
    PassThrough page83(inquiryCdb(0x83, 96), 96);
    ASSERT_EQ(0u, page83.send(volume.handle()));
    const uint8_t *p = page83.data();
    // 4 bytes of page header, 4 of designator header and 16 of designator make 24, well below the
    // 96 allowed, so the length is lowered to what was really sent.
    EXPECT_EQ(24u, page83.header.data_length);
    // The low half of byte 5 is the designator's type, 3 for NAA; byte 7 is its length, and the
    // top half of byte 8 the NAA format, 6.
    EXPECT_EQ(0x03, p[5] & 0x0F);
    EXPECT_EQ(16, p[7]);
    EXPECT_EQ(6, p[8] >> 4);
    // The second eight bytes are the first eight in reverse: p[8] equals p[23], and p[15] equals
    // p[16].
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[8 + i], p[23 - i]) << i; // the WWID, then as page 1 holds it
  }
  SCSI_ADDRESS a;
  // A spare is not shown to the host, so one disk fewer is left and number 11 no longer exists.
  machine.edit([](nlohmann::json &m) { m["ports"][3]["adapter"]["hot_spares"] = {12}; });
  EXPECT_FALSE(address(11, &a)); // drive 12 was disk 11
  machine.edit([](nlohmann::json &m) {
    m["ports"][3]["adapter"]["hot_spares"] = nlohmann::json::array();
    m["ports"][3]["adapter"]["volumes"] = nlohmann::json::array();
  });
  // No volume: its members are disks in its place.
  for (uint32_t disk = 9; disk <= 12; ++disk) {
    ASSERT_TRUE(address(disk, &a)) << disk;
    EXPECT_EQ(3, a.port);
    EXPECT_EQ(0, a.path);
    // The target can be compared with the disk number because they happen to coincide here: drives
    // 9 to 12 become disks 9 to 12.
    EXPECT_EQ(disk, a.target);
  }
}

// An EPD volume exposes its drive: its disk answers the drive's own identification page, the
// page the drive's mapping to the host's disks looks for.
TEST(HostDisks, AnExposedDriveShowsTheHostItsOwnIdentity) {
  EmulatedMachine machine("default_machine.json");
  const test_support::DcmdAnswer drive = test_support::sendRawDcmd(VX_DCMD_PD_GET_INFO, {14, 0}, sizeof(VX_PD_INFO));
  ASSERT_EQ(0, drive.status);
  VX_PD_INFO info;
  std::memcpy(&info, drive.data.data(), sizeof info);
  // The drive's id, then the sequence number just read from its record, both low byte first. That
  // is why the record is fetched before the volume is made.
  const std::vector<uint8_t> reference = {14, 0, static_cast<uint8_t>(info.seq_num), static_cast<uint8_t>(info.seq_num >> 8)};
  ASSERT_EQ(0, test_support::sendRawDcmd(VX_DCMD_CFG_MAKE_EPD, reference, 0).status);
  SCSI_ADDRESS a;
  // The new volume comes before the adapters' disks, so it takes number 3, which belonged to drive
  // 11 on port 2.
  ASSERT_TRUE(address(3, &a));  // after VDs 0 and 1, the EPD volume's target id 2
  EXPECT_EQ(2, a.path);
  EXPECT_EQ(2, a.target);
  Disk epd(3);
  PassThrough page83(inquiryCdb(0x83, 64), 64);
  ASSERT_EQ(0u, page83.send(epd.handle()));
  // Byte 3 of the page counts what follows its 4-byte header. The allocation of 64 has to hold the
  // whole page, or the lengths would differ.
  const size_t length = 4u + info.vpd_page83[3];
  ASSERT_EQ(length, page83.header.data_length);
  EXPECT_EQ(0, std::memcmp(info.vpd_page83, page83.data(), length));
  // VD 0 keeps the controller's own designator.
  Disk vd0(1);
  PassThrough other(inquiryCdb(0x83, 64), 64);
  ASSERT_EQ(0u, other.send(vd0.handle()));
  EXPECT_EQ(6, other.data()[8] >> 4);
}

TEST(HostDisks, InquiryAnswers) {
  EmulatedMachine machine("default_machine.json");
  Disk own(0);
  ASSERT_NE(emu::kNoHandle, own.handle());

  PassThrough standard(inquiryCdb(0, 96, false), 96);
  ASSERT_EQ(0u, standard.send(own.handle()));
  EXPECT_EQ(scsi::kStatusGood, standard.header.scsi_status);
  // 96 bytes were allowed but standard inquiry data has 36, and data_length is set to that.
  EXPECT_EQ(36u, standard.header.data_length);
  // The 28 bytes from offset 8 are vendor (8), product (16) and revision (4), padded with spaces.
  EXPECT_EQ("ATA     VX-M2-SATA512   2B10", std::string(reinterpret_cast<const char *>(standard.data()) + 8, 28));

  PassThrough pages(inquiryCdb(0x00, 96), 96);
  ASSERT_EQ(0u, pages.send(own.handle()));
  // Four bytes of header, the last giving 3, then the three pages the disk offers.
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 3, 0x00, 0x80, 0x83}),
            std::vector<uint8_t>(pages.data(), pages.data() + 7));

  PassThrough serial(inquiryCdb(0x80, 96), 96);
  ASSERT_EQ(0u, serial.send(own.handle()));
  EXPECT_EQ("VXM2S5120317", std::string(reinterpret_cast<const char *>(serial.data()) + 4,
                                        serial.data()[3]));

  // Page 0x83 cut to the allocation length; the page length still says the whole.
  PassThrough page83(inquiryCdb(0x83, 10), 10);
  // The whole page would be 4 + 12 = 16 bytes; 10 of them arrive, while byte 3 still says 0x0C.
  ASSERT_EQ(0u, page83.send(own.handle()));
  EXPECT_EQ(10u, page83.header.data_length);
  EXPECT_EQ(0x0C, page83.data()[3]);
  EXPECT_EQ(os_disk_wire::kInquiryDataOffset + 10, page83.returned);

  struct Refused {
    const char *what;
    std::vector<uint8_t> cdb;
    uint8_t asc;
  } refused[] = {
      {"unknown page", inquiryCdb(0xB0, 96), 0x24},
      {"page without the VPD bit", inquiryCdb(0x83, 96, false), 0x24},
      {"another command", {0x00, 0, 0, 0, 0, 0}, 0x20},
  };
  for (const Refused &r : refused) {
    PassThrough p(r.cdb, 96);
    // A refused command is not a failed call: the call returns 0, and the refusal shows in the
    // SCSI status and the sense data.
    ASSERT_EQ(0u, p.send(own.handle())) << r.what;
    EXPECT_EQ(scsi::kStatusCheckCondition, p.header.scsi_status) << r.what;
    EXPECT_EQ(0u, p.header.data_length) << r.what;
    EXPECT_EQ(18u, p.header.sense_length) << r.what;
    // Fixed-format sense: 0x70 in byte 0, the key in byte 2 (5, illegal request) and the
    // additional code in byte 12, 0x24 for a bad field in the CDB and 0x20 for an unknown command.
    EXPECT_EQ(0x70, p.sense()[0]) << r.what;
    EXPECT_EQ(0x05, p.sense()[2]) << r.what;
    EXPECT_EQ(r.asc, p.sense()[12]) << r.what;
  }
}

// Each row spoils one field of a sound request whose buffer is 188 bytes long. Data of 97 bytes
// from offset 92 would end at 189, one too far. The far offset is 2^64 - 9: adding 96 wraps round
// to 87, so a plain sum would seem to fit.
TEST(HostDisks, PassThroughHeadersAreChecked) {
  EmulatedMachine machine("default_machine.json");
  Disk disk(1);
  struct Case {
    const char *what;
    void (*spoil)(SCSI_PASS_THROUGH &);
    uint32_t error;
  } cases[] = {
      {"sound", [](SCSI_PASS_THROUGH &) {}, 0},
      {"header length", [](SCSI_PASS_THROUGH &h) { h.length = 44; }, emu::kErrorInvalidParameter},
      {"no CDB", [](SCSI_PASS_THROUGH &h) { h.cdb_length = 0; }, emu::kErrorInvalidParameter},
      {"CDB too long", [](SCSI_PASS_THROUGH &h) { h.cdb_length = 17; }, emu::kErrorInvalidParameter},
      {"direction", [](SCSI_PASS_THROUGH &h) { h.data_in = 3; }, emu::kErrorInvalidParameter},
      {"data past the buffer", [](SCSI_PASS_THROUGH &h) { h.data_length = 97; },
       emu::kErrorInvalidParameter},
      {"data offset far away", [](SCSI_PASS_THROUGH &h) { h.data_offset = ~uint64_t(0) - 8; },
       emu::kErrorInvalidParameter},
      {"data over the header", [](SCSI_PASS_THROUGH &h) { h.data_offset = 8; },
       emu::kErrorInvalidParameter},
      {"sense past the buffer", [](SCSI_PASS_THROUGH &h) { h.sense_offset = 180; },
       emu::kErrorInvalidParameter},
  };
  for (const Case &c : cases) {
    PassThrough p(inquiryCdb(0x83, 96), 96);
    c.spoil(p.header);
    EXPECT_EQ(c.error, p.send(disk.handle())) << c.what;
  }
  PassThrough headerOnly(inquiryCdb(0x83, 96), 96);
  // The header is sound, but only 40 bytes of it are declared as input, too few to hold it.
  EXPECT_EQ(emu::kErrorInvalidParameter, headerOnly.send(disk.handle(), 40));

  // The ports address no units: both codes are refused there.
  uint32_t error = 0;
  emu::Handle port = emu::openDevice("\\\\.\\scsi1:", 3, &error);
  PassThrough onPort(inquiryCdb(0x83, 96), 96);
  EXPECT_EQ(emu::kErrorInvalidFunction, onPort.send(port));
  SCSI_ADDRESS a = {};
  EXPECT_EQ(emu::kErrorInvalidFunction,
            emu::deviceControl(port, vki_wire::IOCTL_SCSI_GET_ADDRESS, &a, 8, &a, 8, nullptr));
  emu::closeDevice(port);
  // 4 bytes can't take the 8-byte address, and this has an error of its own, apart from the
  // invalid parameter of a spoiled header.
  EXPECT_EQ(122u, emu::deviceControl(disk.handle(), vki_wire::IOCTL_SCSI_GET_ADDRESS, &a, 4, &a,
                                     4, nullptr));
}

TEST(HostDisks, BlockReads) {
  EmulatedMachine machine("default_machine.json");
  Disk own(0);
  // Filled with 0xEE, so bytes the read did not write would show.
  std::vector<uint8_t> block(512, 0xEE);
  uint32_t read = 0;
  ASSERT_EQ(0u, emu::readDevice(own.handle(), 0, block.data(), 512, &read));
  EXPECT_EQ(512u, read);
  EXPECT_EQ(0x55, block[510]);
  EXPECT_EQ(0xAA, block[511]);
  // The partition table starts at byte 446 with 16 bytes for each entry. Byte 0 of an entry marks
  // the boot partition, byte 4 holds the type, and bytes 8 to 11 the first block.
  const uint8_t *first = &block[446];
  EXPECT_EQ(0x80, first[0]); // the boot partition
  EXPECT_EQ(0x07, first[4]);
  uint32_t start = 0;
  // Copied rather than read through a pointer, since byte 446 + 8 = 454 of the block is not a
  // multiple of 4.
  std::memcpy(&start, first + 8, 4);
  EXPECT_EQ(2048u, start);
  EXPECT_EQ(0x00, block[446 + 16]); // the second is no boot partition
  EXPECT_EQ(0x07, block[446 + 16 + 4]);

  struct Case {
    const char *what;
    uint32_t disk;
    uint64_t offset;
    uint32_t size;
    uint32_t error;
    // Compared only for reads that succeed. A read that crosses the disk's end succeeds with what
    // is there: 1024 bytes asked from the last block give 512, and starting past the end gives 0.
    uint32_t read;
  } cases[] = {
      {"later blocks are empty", 0, 512 * 2048, 1024, 0, 1024},
      {"unaligned offset", 0, 100, 512, emu::kErrorInvalidParameter, 0},
      {"unaligned size", 0, 0, 100, emu::kErrorInvalidParameter, 0},
      {"the last block", 0, 512ull * (1000215216 - 1), 1024, 0, 512},
      {"past the end", 0, 512ull * 1000215216, 512, 0, 0},
      {"a VD without partitions", 1, 0, 512, 0, 512},
  };
  for (const Case &c : cases) {
    Disk d(c.disk);
    std::vector<uint8_t> buffer(c.size, 0xEE);
    // A value no row expects, so a count left unwritten by a successful read is noticed.
    read = 7;
    EXPECT_EQ(c.error, emu::readDevice(d.handle(), c.offset, buffer.data(), c.size, &read)) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(c.read, read) << c.what;
      // The whole buffer is compared, not just the bytes counted as read: what lies past the
      // disk's end is cleared too, so no 0xEE remains.
      EXPECT_EQ(std::vector<uint8_t>(c.size, 0), buffer) << c.what;
    }
  }
  uint32_t error = 0;
  emu::Handle port = emu::openDevice("\\\\.\\scsi1:", 3, &error);
  EXPECT_EQ(emu::kErrorInvalidFunction, emu::readDevice(port, 0, block.data(), 512, &read));
  emu::closeDevice(port);
}

// The first two faults serve one read each, in the order they were added: first error 23, then a
// short read. The third names a control code, so reads neither meet it nor use it up, and it alone
// is left at the end.
TEST(HostDisks, ReadFaults) {
  EmulatedMachine machine("default_machine.json");
  machine.addFault({{"disk", 0}, {"action", "os_error"}, {"error", 23}, {"count", 1}});
  machine.addFault({{"disk", 0}, {"action", "short"}, {"length", 100}, {"count", 1}});
  machine.addFault({{"disk", 0}, {"ioctl", "0x4D004"}, {"action", "os_error"}});
  Disk own(0);
  std::vector<uint8_t> block(512);
  uint32_t read = 0;
  EXPECT_EQ(23u, emu::readDevice(own.handle(), 0, block.data(), 512, &read));
  ASSERT_EQ(0u, emu::readDevice(own.handle(), 0, block.data(), 512, &read));
  EXPECT_EQ(100u, read);
  // Byte 510 lies beyond the 100 bytes delivered, so the 0x55 a whole read puts there is missing.
  EXPECT_EQ(0, block[510]);
  // A fault for another code leaves reads alone.
  ASSERT_EQ(0u, emu::readDevice(own.handle(), 0, block.data(), 512, &read));
  EXPECT_EQ(512u, read);
  EXPECT_EQ(1u, machine.state()["faults"].size());
}

TEST(HostDisks, DiskRequestsChangeNothing) {
  EmulatedMachine machine("os_disks.json");
  auto text = [&] {
    std::ifstream in(machine.path());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // Create the file as the emulator writes it.
  ASSERT_EQ(0u, test_support::tryOpenDevice("\\\\.\\PhysicalDrive0"));
  const std::string before = text();
  // Disk 6 does not exist in this fixture, so failed opens and requests on their handles are
  // covered too. The answers are ignored; only the file matters.
  for (uint32_t n = 0; n < 7; ++n) {
    Disk d(n);
    SCSI_ADDRESS a;
    address(n, &a);
    PassThrough p(inquiryCdb(0x83, 96), 96);
    p.send(d.handle());
    PassThrough bad(inquiryCdb(0x83, 96), 96);
    // A header of length 1 is refused, and a refusal must leave the file alone as well.
    bad.header.length = 1;
    bad.send(d.handle());
    std::vector<uint8_t> block(512);
    emu::readDevice(d.handle(), 0, block.data(), 512, nullptr);
  }
  // The text is compared, not the parsed state, so even writing the same content back in another
  // form would fail.
  EXPECT_EQ(before, text());
}

// A description that can't be true makes the whole machine unusable, not just the disk it
// concerns: disk 0 is the one opened, even where the bad entry is for disk 1.
TEST(HostDisks, ImpossibleDisksAreReported) {
  struct Case {
    const char *what;
    nlohmann::json disks;
  } cases[] = {
      {"one number twice", {{{"disk", 1}}, {{"disk", 1}}}},
      {"a partition off the disk",
       {{{"blocks", 1000}, {"partitions", {{{"start", 2048}, {"blocks", 10}}}}}}},
      {"five partitions",
       {{{"blocks", 100000},
         {"partitions", nlohmann::json::array({{{"blocks", 1}}, {{"blocks", 1}}, {{"blocks", 1}},
                                              {{"blocks", 1}}, {{"blocks", 1}}})}}}},
      {"odd block size", {{{"block_size", 520}}}},
      {"page not hex", {{{"page83", "00830x"}}}},
      {"second path to nothing named", {{{"shows", {{"port", 1}}}}}},
  };
  for (const Case &c : cases) {
    EmulatedMachine machine("default_machine.json");
    machine.edit([&](nlohmann::json &m) { m["host_disks"] = c.disks; });
    EXPECT_EQ(emu::kErrorStateUnusable, test_support::tryOpenDevice("\\\\.\\PhysicalDrive0"))
        << c.what;
  }
}

} // namespace

}  // namespace host_disks_test
