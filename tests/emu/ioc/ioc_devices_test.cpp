// The devices behind the emulated MPI adapters, as the library meets them: the device,
// enclosure and expander pages of the walk, SCSI I/O with its status, transfer count and
// autosense, the SATA, NVMe, enclosure-processor and SMP requests, and the fixtures that
// shape the fabric (two paths, two SES devices, odd sectors, no drives, a drive held back).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/emu/ioc/ioc_exchange_support.h"
#include "emu/emulator.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/mpi/device_pages.h"
#include "wire/mpi/driver_request.h"
#include "wire/mpi/fw_image.h"
#include "wire/mpi/messages.h"
#include "wire/mpi/pages.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/sas_smp.h"

namespace ioc_devices_test {

using ioc_support::frameOf;
using ioc_support::OpenPort;
using ioc_support::recordAt;
using ioc_support::scsi;
using Scsi = ioc_support::ScsiAnswer;
using ioc_support::sendRequest;
using test_support::EmulatedMachine;
using namespace mpi_wire;

namespace {

using ioc_support::kIt;
using ioc_support::kIr3;
// Being the first enclosure handle, it also serves as the starting point of the enclosure walk:
// asking for the one after 1 yields the SES enclosure, 2.
constexpr uint16_t kOwnEnclosure = 1; // the adapter's: what is attached directly

// Folds the bytes in from the most significant down, so 0x12 0x34 gives 0x1234. Bytes past the end
// of the answer count as zero, which turns a short answer into a wrong number that the expectation
// reports, not a read out of bounds. A width above 8 would shift the leading bytes out.
uint64_t bigEndian(const std::vector<uint8_t> &b, size_t at, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v = v << 8 | (at + i < b.size() ? b[at + i] : 0);
  return v;
}

// Cuts the blank padding of fixed-width identification fields. A field of blanks only gives an
// empty string, because npos + 1 wraps to 0. There is no bounds check: at + size must lie within
// b.
std::string text(const std::vector<uint8_t> &b, size_t at, size_t size) {
  std::string t(reinterpret_cast<const char *>(b.data() + at), size);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

// Every page read in these tests goes through here with the "read current" action. Callers that
// expect a refusal pass status and look at it; the others use the returned bytes directly.
std::vector<uint8_t> page(const OpenPort &port, uint8_t type, uint8_t number, uint32_t address,
                          uint16_t *status = nullptr) {
  return ioc_support::readPage(port, kMpiConfigActionReadCurrent, type, number, address, status);
}

// The SAS device walk from 0xFFFF: each page's handle, until the adapter answers an invalid page.
std::vector<MPI_SAS_DEVICE_PAGE0> sasWalk(const OpenPort &port, uint16_t *end) {
  std::vector<MPI_SAS_DEVICE_PAGE0> pages;
  uint16_t handle = kMpiFirstHandle;
  // The bound stops a walk whose handles loop. It has to exceed the largest machine used here: the
  // bench has 240 + 10 + 10 = 260 devices, so 261 reads with the one that ends the walk. If the
  // bound is ever reached, *end keeps the caller's 0 and a test that compares it fails.
  for (int guard = 0; guard < 300; ++guard) {
    uint16_t status = 0;
    // The address word carries the form of the lookup and the handle together; "get next" means
    // the device after that handle, so the starting 0xFFFF yields the first one.
    const std::vector<uint8_t> p = page(port, kMpiExtPageTypeSasDevice, 0,
                                        kMpiPgadSasDeviceGetNextHandle | handle, &status);
    // The status is checked before the bytes are taken as a record, since a refused read brings no
    // device to add to the list.
    if (status != 0) {
      *end = status;
      return pages;
    }
    pages.push_back(recordAt<MPI_SAS_DEVICE_PAGE0>(p, 0));
    // The handle just received becomes the next question, which is why the pages come back in the
    // adapter's own order.
    handle = pages.back().devHandle;
  }
  return pages;
}

} // namespace

// The IT adapter's walk: the expander, the SES device and the drives by handle, then the
// invalid page; what each page says follows where the device sits.
TEST(IocDevices, SasWalkFollowsTheHandlesAndEndsWithAnInvalidPage) {
  // The machine is declared before the port in each test, so it exists when the port opens and
  // outlives it: locals are destroyed in reverse order.
  EmulatedMachine machine;
  OpenPort it(kIt);
  uint16_t end = 0;
  const std::vector<MPI_SAS_DEVICE_PAGE0> walk = sasWalk(it, &end);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, end);
  // The device info is compared as a whole word, so an extra flag fails as surely as a missing
  // one. Devices behind the expander name its handle, 9, as parent, while the two attached
  // directly name 1 and 5 and carry the direct-attach flag.
  struct Case {
    uint16_t handle;
    uint32_t info;
    uint16_t enclosure;
    uint16_t slot;
    uint16_t parent;
  } cases[] = {
      {9, kMpiSasDeviceInfoEdgeExpander | kMpiSasDeviceInfoSmpTarget | kMpiSasDeviceInfoDirectAttach, 0, 0, 1},
      {10, kMpiSasDeviceInfoEndDevice | kMpiSasDeviceInfoSspTarget | kMpiSasDeviceInfoSep, 2, 12, 9},
      {11, kMpiSasDeviceInfoEndDevice | kMpiSasDeviceInfoSspTarget, 2, 0, 9},
      {12, kMpiSasDeviceInfoEndDevice | kMpiSasDeviceInfoSspTarget, 2, 1, 9},
      {13, kMpiSasDeviceInfoEndDevice | kMpiSasDeviceInfoSataDevice, 2, 2, 9},
      {14, kMpiSasDeviceInfoEndDevice | kMpiSasDeviceInfoSspTarget, 2, 3, 9},
      {15, kMpiSasDeviceInfoEndDevice | kMpiSasDeviceInfoSspTarget, 2, 4, 9},
      {16, kMpiSasDeviceInfoEndDevice | kMpiSasDeviceInfoSataDevice | kMpiSasDeviceInfoDirectAttach,
       kOwnEnclosure, 4, 5},
  };
  // This must be an ASSERT: the loop runs over the walk and indexes the table, so a longer walk
  // would read past the table's end.
  ASSERT_EQ(std::size(cases), walk.size());
  for (size_t i = 0; i < walk.size(); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.handle);
    // The unary plus makes a promoted temporary of the field. The macro then binds to that value
    // and not to the wire record's member, and a one-byte field prints as a number instead of a
    // character.
    EXPECT_EQ(c.handle, +walk[i].devHandle);
    EXPECT_EQ(c.info, +walk[i].deviceInfo);
    EXPECT_EQ(c.enclosure, +walk[i].enclosureHandle);
    EXPECT_EQ(c.slot, +walk[i].slot);
    EXPECT_EQ(c.parent, +walk[i].parentDevHandle);
    // Reads the same device a second time through the other address form, so that the two lookups
    // cannot drift apart.
    const auto single = recordAt<MPI_SAS_DEVICE_PAGE0>(
        page(it, kMpiExtPageTypeSasDevice, 0, kMpiPgadSasDeviceHandle | c.handle), 0);
    EXPECT_EQ(+walk[i].sasAddress, +single.sasAddress) << "by handle and by the walk alike";
  }
  uint16_t status = 0;
  page(it, kMpiExtPageTypeSasDevice, 0, kMpiPgadSasDeviceHandle | 17, &status);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status) << "the NVMe drive is a PCIe device";

  // Handle 17 was just refused as a SAS device; the PCIe walk, started from 0xFFFF in the same
  // way, has to deliver it.
  const auto nvme = recordAt<MPI_PCIE_DEVICE_PAGE0>(
      page(it, kMpiExtPageTypePcieDevice, 0, kMpiPgadPcieDeviceGetNextHandle | kMpiFirstHandle), 0);
  EXPECT_EQ(17, +nvme.devHandle);
  EXPECT_EQ(kMpiPcieDeviceInfoNvme, +nvme.deviceInfo & kMpiPcieDeviceInfoTypeMask);
  EXPECT_EQ(kOwnEnclosure, +nvme.enclosureHandle);
  // Asking for the device after 17 ends the PCIe walk, so the NVMe drive is the only one on it.
  page(it, kMpiExtPageTypePcieDevice, 0, kMpiPgadPcieDeviceGetNextHandle | 17, &status);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status);
}

// The IR3 adapter has four drives on PHYs 0-3, each its own port.
TEST(IocDevices, Ir3AdapterHasFourDirectDrives) {
  EmulatedMachine machine;
  OpenPort ir3(kIr3);
  uint16_t end = 0;
  const std::vector<MPI_SAS_DEVICE_PAGE0> walk = sasWalk(ir3, &end);
  ASSERT_EQ(4u, walk.size());
  for (size_t i = 0; i < walk.size(); ++i) {
    // Handles start at 9 and follow the PHYs: PHY 0 is handle 9 and PHY 3 is handle 12. The RAID
    // pass-through test relies on this numbering.
    EXPECT_EQ(9 + i, +walk[i].devHandle);
    EXPECT_EQ(i, +walk[i].phyNum);
    EXPECT_EQ(i, +walk[i].physicalPort);
    EXPECT_NE(0u, walk[i].deviceInfo & kMpiSasDeviceInfoDirectAttach);
    EXPECT_EQ(kOwnEnclosure, +walk[i].enclosureHandle);
  }
}

// Enclosure pages by handle and by the walk: the adapter's own (unmanaged) and the SES one.
TEST(IocDevices, EnclosurePagesNameTheirSesDevice) {
  EmulatedMachine machine;
  OpenPort it(kIt);
  const auto own = recordAt<MPI_SAS_ENCLOSURE_PAGE0>(
      page(it, kMpiExtPageTypeEnclosure, 0, kMpiPgadEnclosureHandle | kOwnEnclosure), 0);
  EXPECT_EQ(kMpiEnclosureMgmtNone, own.flags & kMpiEnclosureMgmtMask);
  EXPECT_EQ(0x500605B0090A1C00u, +own.enclosureLogicalId);
  // Handle 0 stands for "no SES device", in line with the management type of none above.
  EXPECT_EQ(0, +own.sepDevHandle);
  // The walk form returns the enclosure after the given one, so starting at the adapter's own
  // handle leads to the SES enclosure.
  const auto ses = recordAt<MPI_SAS_ENCLOSURE_PAGE0>(
      page(it, kMpiExtPageTypeEnclosure, 0, kMpiPgadEnclosureGetNextHandle | kOwnEnclosure), 0);
  EXPECT_EQ(2, +ses.enclosureHandle);
  EXPECT_EQ(kMpiEnclosureMgmtSesScsi, ses.flags & kMpiEnclosureMgmtMask);
  // Twelve slots are numbered 0 to 11. The SES device reports slot 12 in the device walk, one past
  // the last drive slot.
  EXPECT_EQ(12, +ses.numSlots);
  // This is the device that carries the SEP flag in the device walk, so the two page types point
  // at each other: device 10 names enclosure 2, and enclosure 2 names device 10.
  EXPECT_EQ(10, +ses.sepDevHandle);
  EXPECT_EQ(0x500605B0090A1CFEu, +ses.enclosureLogicalId);
  uint16_t status = 0;
  // Two different refusals follow: the walk has nothing after the last enclosure, and handle 7
  // belongs to no enclosure.
  page(it, kMpiExtPageTypeEnclosure, 0, kMpiPgadEnclosureGetNextHandle | 2, &status);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status);
  page(it, kMpiExtPageTypeEnclosure, 0, kMpiPgadEnclosureHandle | 7, &status);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status);

  // In the machine's description, port 2 is the IT adapter and port 3 the IR3 one. The first entry
  // of its enclosure list is handle 2; the adapter's own enclosure is not in that list.
  machine.edit([](nlohmann::json &m) {
    m["ports"][2]["adapter"]["enclosures"][0]["chassis_slot"] = 3;
    m["ports"][2]["adapter"]["enclosures"][0]["level"] = 2;
  });
  // The changed description is read through a port opened after the edit, so the check does not
  // depend on what the earlier port already holds.
  OpenPort again(kIt);
  const auto placed = recordAt<MPI_SAS_ENCLOSURE_PAGE0>(
      page(again, kMpiExtPageTypeEnclosure, 0, kMpiPgadEnclosureHandle | 2), 0);
  // The flag tells the host that the chassis slot field means something; without it a slot number
  // would have to be ignored.
  EXPECT_EQ(kMpiEnclosureChassisSlotValid, placed.flags & kMpiEnclosureChassisSlotValid);
  EXPECT_EQ(3, +placed.chassisSlot);
  EXPECT_EQ(2, +placed.enclosureLevel);
}

// Expander page 1 of each PHY: what it links (the adapter, a drive, nothing) and at what rate.
TEST(IocDevices, ExpanderPhyPagesNameWhatEachPhyLinks) {
  EmulatedMachine machine;
  OpenPort it(kIt);
  // PHYs 0 and 3 lead up to the adapter, under the handles 1 and 4. PHY 8 holds the drive of slot
  // 0 and PHY 10 the SATA drive of slot 2, at the lower rate. PHY 13 is empty, with handle 0 and
  // rate 0, and PHY 23 links the SES device.
  struct Case {
    uint32_t phy;
    uint16_t attached;
    uint8_t rate;
  } cases[] = {{0, 1, kMpiSasRate12_0}, {3, 4, kMpiSasRate12_0}, {8, 11, kMpiSasRate12_0},
               {10, 13, kMpiSasRate6_0}, {13, 0, 0}, {23, 10, kMpiSasRate12_0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.phy);
    // The shift binds tighter than the OR, so the PHY number lands above the expander's handle:
    // PHY 8 of expander 9 is 8 << kMpiPgadPhyShift | 9.
    const auto p = recordAt<MPI_SAS_EXPANDER_PAGE1>(
        page(it, kMpiExtPageTypeSasExpander, 1, kMpiPgadSasExpanderHandlePhy | c.phy << kMpiPgadPhyShift | 9), 0);
    EXPECT_EQ(c.attached, +p.attachedDevHandle);
    // Both halves of the rate byte have to carry the same rate; for the empty PHY the whole byte
    // is 0.
    EXPECT_EQ(c.rate, p.negotiatedLinkRate & 0x0F);
    EXPECT_EQ(c.rate, p.negotiatedLinkRate >> 4);
    EXPECT_EQ(9, +p.expanderDevHandle);
    EXPECT_EQ(0, +p.physicalPort) << "the wide port of PHYs 0-3";
  }
  uint16_t status = 0;
  // The expander has 24 PHYs, 0 to 23, so 24 is the first number that must be refused.
  page(it, kMpiExtPageTypeSasExpander, 1, kMpiPgadSasExpanderHandlePhy | 24u << kMpiPgadPhyShift | 9, &status);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status) << "a PHY past the count";
  page(it, kMpiExtPageTypeSasExpander, 1, kMpiPgadSasExpanderHandlePhy | 11, &status);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status) << "a drive is no expander";
}

// INQUIRY of every kind of device, standard and VPD.
TEST(IocDevices, InquiryAnswersEachDeviceKind) {
  EmulatedMachine machine;
  OpenPort it(kIt);
  // In the page lists byte 3 is the page length, hence the number of page codes: 5, 3 and 4. In
  // the block device characteristics bytes 4 and 5 are the rotation rate: 1 means non-rotating,
  // and 7200 is 0x1C20, so byte 5 is 0x20. The ATA information page holds the identify data from
  // byte 60, so byte 212 is the low byte of its word 76.
  struct Case {
    const char *what;
    uint16_t handle;
    scsi::Cdb cdb;
    uint32_t length;
    uint8_t peripheral;
    size_t at;        // a byte of the answer to check
    uint8_t value;
  } cases[] = {
      {"SAS disk", 11, scsi::inquiry(96), 96, 0x00, 2, 0x06},
      {"tape", 15, scsi::inquiry(96), 96, 0x01, 0, 0x01},
      {"SES device", 10, scsi::inquiry(96), 96, 0x0D, 0, 0x0D},
      {"NVMe drive", 17, scsi::inquiry(96), 96, 0x00, 0, 0x00},
      {"pages of a SATA SSD", 13, scsi::inquiryVpd(scsi::kVpdSupportedPages, 64), 64, 0x00, 3, 5},
      {"pages of a tape", 15, scsi::inquiryVpd(scsi::kVpdSupportedPages, 64), 64, 0x01, 3, 3},
      {"pages of a SAS disk", 11, scsi::inquiryVpd(scsi::kVpdSupportedPages, 64), 64, 0x00, 3, 4},
      {"rotation of an SSD", 12, scsi::inquiryVpd(scsi::kVpdBlockDeviceCharacteristics, 64), 64, 0x00, 5, 1},
      {"rotation of a disk", 11, scsi::inquiryVpd(scsi::kVpdBlockDeviceCharacteristics, 64), 64, 0x00, 5, 7200 & 0xFF},
      {"ATA information of SATA", 13, scsi::inquiryVpd(scsi::kVpdAtaInformation, 255), 512, 0x00, 212, 0x0E},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Scsi s = scsi(it, c.handle, c.cdb, c.length);
    ASSERT_EQ(scsi::kStatusGood, +s.reply.scsiStatus);
    // An underrun is no failure here: most lengths asked for are larger than the answer. A list of
    // five page codes fills 4 + 5 = 9 bytes of the 64 requested, for example.
    EXPECT_TRUE(s.iocStatus == MPI_IOCSTATUS_SUCCESS || s.iocStatus == MPI_IOCSTATUS_SCSI_DATA_UNDERRUN);
    // The mask keeps the device type and drops the qualifier in the top three bits.
    EXPECT_EQ(c.peripheral, s.data[0] & 0x1F);
    EXPECT_EQ(c.value, s.data[c.at]);
  }
  // Standard INQUIRY data holds the product name in 16 blank-padded bytes from byte 16; the serial
  // number page has its text after a 4-byte header.
  EXPECT_EQ("VX-HD4T-12S", text(scsi(it, 11, scsi::inquiry(96), 96).data, 16, 16));
  EXPECT_EQ("VXH4D0E50001", text(scsi(it, 11, scsi::inquiryVpd(scsi::kVpdUnitSerial, 64), 64).data, 4, 12));
}

// The reply's status: a handle with no device, an underrun with its count, a CHECK CONDITION
// with autosense and no data.
TEST(IocDevices, ScsiRepliesCarryStatusCountAndSense) {
  EmulatedMachine machine;
  OpenPort it(kIt);
  // The first row group fails in the adapter, so the SCSI status stays 0. The count is the
  // smallest of what the device has, the CDB's allocation and the buffer: 96 bytes of 512 asked,
  // or 36 when the CDB allows only 36. In the CHECK CONDITION rows the adapter did its part, so
  // its own status is success and a count of 0 is not reported as an underrun.
  struct Case {
    const char *what;
    uint16_t handle;
    scsi::Cdb cdb;
    uint32_t length;
    uint16_t ioc;
    uint8_t status;
    uint32_t count;
    uint8_t key, asc;
  } cases[] = {
      {"a handle with nothing", 40, scsi::inquiry(96), 96, MPI_IOCSTATUS_SCSI_DEVICE_NOT_THERE, 0, 0, 0, 0},
      {"an expander", 9, scsi::inquiry(96), 96, MPI_IOCSTATUS_SCSI_DEVICE_NOT_THERE, 0, 0, 0, 0},
      {"whole", 11, scsi::inquiry(96), 96, MPI_IOCSTATUS_SUCCESS, 0, 96, 0, 0},
      {"less than asked", 11, scsi::inquiry(255), 512, MPI_IOCSTATUS_SCSI_DATA_UNDERRUN, 0, 96, 0, 0},
      {"cut by the allocation", 11, scsi::inquiry(36), 96, MPI_IOCSTATUS_SCSI_DATA_UNDERRUN, 0, 36, 0, 0},
      {"no data", 11, {{scsi::kTestUnitReady}, 6}, 0, MPI_IOCSTATUS_SUCCESS, 0, 0, 0, 0},
      {"unknown page", 11, scsi::inquiryVpd(0xC7, 64), 64, MPI_IOCSTATUS_SUCCESS, scsi::kStatusCheckCondition, 0,
       scsi::kSenseIllegalRequest, scsi::kAscInvalidField},
      {"ATA page of a SAS disk", 11, scsi::inquiryVpd(scsi::kVpdAtaInformation, 255), 512, MPI_IOCSTATUS_SUCCESS,
       scsi::kStatusCheckCondition, 0, scsi::kSenseIllegalRequest, scsi::kAscInvalidField},
      {"capacity of a tape", 15, scsi::readCapacity10(), 8, MPI_IOCSTATUS_SUCCESS, scsi::kStatusCheckCondition, 0,
       scsi::kSenseIllegalRequest, scsi::kAscInvalidOpcode},
      {"diagnostic of a drive", 11, scsi::receiveDiagnostic(1, 2048), 2048, MPI_IOCSTATUS_SUCCESS,
       scsi::kStatusCheckCondition, 0, scsi::kSenseIllegalRequest, scsi::kAscInvalidOpcode},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Scsi s = scsi(it, c.handle, c.cdb, c.length);
    EXPECT_EQ(c.ioc, s.iocStatus);
    EXPECT_EQ(c.status, +s.reply.scsiStatus);
    EXPECT_EQ(c.count, +s.reply.transferCount);
    // Sense bytes are compared only after a CHECK CONDITION; the zeros for key and asc in the
    // other rows are placeholders.
    if (c.status == scsi::kStatusCheckCondition) {
      EXPECT_EQ(kMpiScsiStateAutosenseValid, s.reply.scsiState & kMpiScsiStateAutosenseValid);
      EXPECT_EQ(scsi::kSenseFixedCurrent, s.sense[0]);
      EXPECT_EQ(c.key, s.sense[scsi::kSenseFixedKeyOffset]);
      EXPECT_EQ(c.asc, s.sense[scsi::kSenseFixedAscOffset]);
    }
  }
}

// An IR3 adapter's volume members and spares answer only the RAID pass-through, which
// reaches nothing else; an IT adapter knows no RAID pass-through at all.
TEST(IocDevices, RaidPassThroughReachesTheMembersAndOnlyThem) {
  EmulatedMachine machine;
  // Drive 12 becomes a spare before either port is opened. Of the four drives 9 to 12, handle 9
  // then serves as the member, 12 as the spare and 11 as the drive outside the RAID configuration.
  machine.edit([](nlohmann::json &m) { m["ports"][3]["adapter"]["hot_spares"] = {12}; });
  OpenPort ir3(kIr3), it(kIt);
  // Each kind of refusal has its own status: a member or spare addressed plainly looks absent, a
  // drive outside the RAID set is an invalid field of a known function, and the IT adapter does
  // not know the function at all. The rows hold references to the ports, which therefore have to
  // outlive the table.
  struct Case {
    const char *what;
    const OpenPort &port;
    uint16_t handle;
    uint8_t function;
    uint16_t ioc;
  } cases[] = {
      {"a member, plainly", ir3, 9, MPI_FUNCTION_SCSI_IO_REQUEST, MPI_IOCSTATUS_SCSI_DEVICE_NOT_THERE},
      {"a spare, plainly", ir3, 12, MPI_FUNCTION_SCSI_IO_REQUEST, MPI_IOCSTATUS_SCSI_DEVICE_NOT_THERE},
      {"a member", ir3, 9, MPI_FUNCTION_RAID_SCSI_IO_PASSTHROUGH, MPI_IOCSTATUS_SUCCESS},
      {"a spare", ir3, 12, MPI_FUNCTION_RAID_SCSI_IO_PASSTHROUGH, MPI_IOCSTATUS_SUCCESS},
      {"a drive outside", ir3, 11, MPI_FUNCTION_RAID_SCSI_IO_PASSTHROUGH, MPI_IOCSTATUS_INVALID_FIELD},
      {"a drive outside, plainly", ir3, 11, MPI_FUNCTION_SCSI_IO_REQUEST, MPI_IOCSTATUS_SUCCESS},
      {"an IT drive", it, 11, MPI_FUNCTION_RAID_SCSI_IO_PASSTHROUGH, MPI_IOCSTATUS_INVALID_FUNCTION},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.ioc, scsi(c.port, c.handle, scsi::inquiry(96), 96, c.function).iocStatus);
  }
}

// READ CAPACITY of large, 4Kn and 520-byte drives: the 10 form answers all ones past 2^32
// blocks, the 16 form the whole size; each reports its own block length.
TEST(IocDevices, ReadCapacityReportsTrueSizesAndBlockLengths) {
  EmulatedMachine machine("it_sector_520.json");
  OpenPort it(kIt);
  // Both forms return the address of the last block, not the number of blocks. The 4 TB disk has
  // 7814037168 blocks of 512 bytes; its last address, 7814037167, exceeds 0xFFFFFFFF, so the 10
  // form answers all ones, which tells the host to use the 16 form. The other drives fit in 32
  // bits and must give the same address in both.
  struct Case {
    const char *what;
    uint16_t handle;
    uint64_t last16;
    uint32_t last10;
    uint32_t block;
  } cases[] = {
      {"4 TB SAS disk", 11, 7814037167ull, 0xFFFFFFFFu, 512},
      {"4Kn disk", 14, 1953506645ull, 1953506645u, 4096},
      {"520-byte sectors", 19, 1172123567ull, 1172123567u, 520},
      {"NVMe drive", 17, 1953525167ull, 1953525167u, 512},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The 10 form's eight bytes are a 4-byte address and a 4-byte block length; the 16 form widens
    // the address to eight bytes, which moves the length to byte 8.
    const Scsi ten = scsi(it, c.handle, scsi::readCapacity10(), 8);
    ASSERT_EQ(MPI_IOCSTATUS_SUCCESS, ten.iocStatus);
    EXPECT_EQ(c.last10, bigEndian(ten.data, 0, 4));
    EXPECT_EQ(c.block, bigEndian(ten.data, 4, 4));
    const Scsi sixteen = scsi(it, c.handle, scsi::readCapacity16(32), 32);
    ASSERT_EQ(MPI_IOCSTATUS_SUCCESS, sixteen.iocStatus);
    EXPECT_EQ(c.last16, bigEndian(sixteen.data, 0, 8));
    EXPECT_EQ(c.block, bigEndian(sixteen.data, 8, 4));
  }
  // The first drive of the list is handle 11, the one too large for the 10 form. Once it refuses
  // the 16 form, the 10 form still answers all ones and not a made-up size.
  machine.edit([](nlohmann::json &m) { m["ports"][2]["adapter"]["drives"][0]["no_read_capacity16"] = true; });
  OpenPort again(kIt);
  const Scsi refused = scsi(again, 11, scsi::readCapacity16(32), 32);
  EXPECT_EQ(scsi::kStatusCheckCondition, +refused.reply.scsiStatus);
  EXPECT_EQ(0xFFFFFFFFu, bigEndian(scsi(again, 11, scsi::readCapacity10(), 8).data, 0, 4));
}

// A drive held NOT READY, or in unit attention, for N commands answers that N times (in the
// form its fixture asks), then its data; the count left is in the state file.
TEST(IocDevices, HeldBackDriveAnswersItsSenseForItsCount) {
  // The member is the JSON key that holds the count and the form the value of "sense_format"; the
  // two rows pair each kind of hold with a different sense layout.
  struct Case {
    const char *what;
    const char *member;
    const char *form;
    uint8_t key, asc, ascq;
  } cases[] = {
      {"not ready, fixed", "not_ready_commands", "fixed", scsi::kSenseNotReady, scsi::kAscNotReady,
       scsi::kAscqBecomingReady},
      {"unit attention, descriptor", "unit_attention_commands", "descriptor", scsi::kSenseUnitAttention,
       scsi::kAscPowerOnReset, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine for each row keeps the first row's hold and sense format out of the second.
    EmulatedMachine machine;
    machine.edit([&](nlohmann::json &m) {
      // Drive entry 1 is handle 12. With a count of 2, the first two commands are refused and the
      // third one goes through.
      m["ports"][2]["adapter"]["drives"][1][c.member] = 2;
      m["ports"][2]["adapter"]["drives"][1]["sense_format"] = c.form;
    });
    // The port is opened anew for each attempt, so the count has to survive the closing of a port;
    // it cannot live in the open handle.
    for (int attempt = 0; attempt < 2; ++attempt) {
      OpenPort it(kIt);
      const Scsi s = scsi(it, 12, scsi::inquiry(96), 96);
      // The adapter reports success although no data came: the refusal is the drive's and shows
      // only in the SCSI status and the sense.
      EXPECT_EQ(MPI_IOCSTATUS_SUCCESS, s.iocStatus);
      ASSERT_EQ(scsi::kStatusCheckCondition, +s.reply.scsiStatus) << attempt;
      EXPECT_EQ(0u, +s.reply.transferCount);
      // The two sense layouts put key, ASC and ASCQ at different offsets, so the form decides
      // where each of them is read.
      const bool descriptor = std::string(c.form) == "descriptor";
      EXPECT_EQ(descriptor ? scsi::kSenseDescriptorCurrent : scsi::kSenseFixedCurrent, s.sense[0]);
      EXPECT_EQ(c.key, s.sense[descriptor ? scsi::kSenseDescriptorKeyOffset : scsi::kSenseFixedKeyOffset]);
      EXPECT_EQ(c.asc, s.sense[descriptor ? scsi::kSenseDescriptorAscOffset : scsi::kSenseFixedAscOffset]);
      EXPECT_EQ(c.ascq, s.sense[descriptor ? scsi::kSenseDescriptorAscqOffset : scsi::kSenseFixedAscqOffset]);
    }
    OpenPort it(kIt);
    EXPECT_EQ(scsi::kStatusGood, +scsi(it, 12, scsi::inquiry(96), 96).reply.scsiStatus);
    // The count went from 2 to 1 to 0, and the command that succeeded did not take it below 0.
    EXPECT_EQ(0, machine.state()["ports"][2]["adapter"]["drives"][1][c.member]);
  }
}

// The SAS PHY mode page of a SAS drive carries one descriptor per port with its address; the
// SES device answers its three diagnostic pages.
TEST(IocDevices, ModePageAndSesPagesComeFromTheDevice) {
  EmulatedMachine machine("it_dual_path.json");
  OpenPort it(kIt);
  const Scsi mode = scsi(it, 11, scsi::modeSense6Subpage(scsi::kModeProtocolSpecificPort,
                                                        scsi::kModeSasPhyControlSubpage, 255, true), 512);
  ASSERT_EQ(scsi::kStatusGood, +mode.reply.scsiStatus);
  // The page starts right after the 4-byte mode header, with no block descriptor in between. Its
  // byte 7 is the number of PHY descriptors.
  EXPECT_EQ(2, mode.data[4 + 7]) << "two ports";
  // Descriptors start at 4 + 8 = 12 and are 48 bytes long, with the port's address at byte 8 of
  // each: bytes 20 and 68 of the answer. The low half of byte 33 is a link rate, which differs
  // between the two ports.
  EXPECT_EQ(0x5000C500D4E50001u, bigEndian(mode.data, 12 + 8, 8));
  EXPECT_EQ(0x5000C500D4E50002u, bigEndian(mode.data, 12 + 48 + 8, 8));
  EXPECT_EQ(11, mode.data[12 + 33] & 0x0F);
  EXPECT_EQ(10, mode.data[12 + 48 + 33] & 0x0F);
  // Handle 12 is a SAS SSD, whatever the variable is called; only its status is checked.
  const Scsi sata = scsi(it, 12, scsi::modeSense6Subpage(scsi::kModeProtocolSpecificPort,
                                                        scsi::kModeSasPhyControlSubpage, 255, true), 512);
  EXPECT_EQ(scsi::kStatusGood, +sata.reply.scsiStatus) << "an SSD of SAS has the page too";
  for (uint8_t code : {uint8_t{1}, uint8_t{2}, uint8_t{0x0A}}) {
    SCOPED_TRACE(+code);
    const Scsi ses = scsi(it, 10, scsi::receiveDiagnostic(code, 2048), 2048);
    ASSERT_EQ(scsi::kStatusGood, +ses.reply.scsiStatus);
    EXPECT_EQ(code, ses.data[0]);
    // The length field of a diagnostic page leaves out the page's first 4 bytes, so the transfer
    // count is that length plus 4.
    EXPECT_EQ(+ses.reply.transferCount, bigEndian(ses.data, 2, 2) + 4);
  }
}

// A dual-ported drive seen through two expanders is two SAS devices of one slot; an
// enclosure with two SES devices has two enclosure pages of one logical id.
TEST(IocDevices, TwoPathsAndTwoSesDevicesShareTheirSlotAndLogicalId) {
  EmulatedMachine machine("it_dual_sep.json");
  OpenPort it(kIt);
  // Handles 11 and 21 are the two ports of one drive. They have different addresses and different
  // expanders as parents, so the slot together with the enclosure's logical id is what ties them
  // to one place.
  const auto first = recordAt<MPI_SAS_DEVICE_PAGE0>(page(it, kMpiExtPageTypeSasDevice, 0, kMpiPgadSasDeviceHandle | 11), 0);
  const auto second = recordAt<MPI_SAS_DEVICE_PAGE0>(page(it, kMpiExtPageTypeSasDevice, 0, kMpiPgadSasDeviceHandle | 21), 0);
  EXPECT_EQ(0x5000C500D4E50002u, +second.sasAddress);
  EXPECT_EQ(+first.slot, +second.slot);
  EXPECT_EQ(9, +first.parentDevHandle);
  EXPECT_EQ(18, +second.parentDevHandle);
  // The enclosures are looked up by the handles that the device pages gave, following the route a
  // host takes from a device to its enclosure.
  const auto e1 = recordAt<MPI_SAS_ENCLOSURE_PAGE0>(page(it, kMpiExtPageTypeEnclosure, 0, kMpiPgadEnclosureHandle | first.enclosureHandle), 0);
  const auto e2 = recordAt<MPI_SAS_ENCLOSURE_PAGE0>(page(it, kMpiExtPageTypeEnclosure, 0, kMpiPgadEnclosureHandle | second.enclosureHandle), 0);
  // Handles tell the two enclosure pages apart, and the logical id shows that they describe one
  // enclosure; each page names its own SES device, 10 or 20.
  EXPECT_NE(+e1.enclosureHandle, +e2.enclosureHandle);
  EXPECT_EQ(+e1.enclosureLogicalId, +e2.enclosureLogicalId);
  EXPECT_EQ(10, +e1.sepDevHandle);
  EXPECT_EQ(20, +e2.sepDevHandle);
  const auto sep2 = recordAt<MPI_SAS_DEVICE_PAGE0>(page(it, kMpiExtPageTypeSasDevice, 0, kMpiPgadSasDeviceHandle | 20), 0);
  EXPECT_EQ(0x500605B0090A1DFEu, +sep2.sasAddress);
  EXPECT_NE(0u, sep2.deviceInfo & kMpiSasDeviceInfoSep);
  EXPECT_EQ(3, +sep2.enclosureHandle);
  // The one-ported SSD is on the first side only.
  uint16_t status = 0;
  page(it, kMpiExtPageTypeSasDevice, 0, kMpiPgadSasDeviceHandle | (12 + 0x400), &status);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status);
}

// An adapter without devices: its walks end at once.
TEST(IocDevices, AdapterWithoutDrivesHasAnEmptyWalk) {
  EmulatedMachine machine("it_no_drives.json");
  OpenPort it(kIt);
  uint16_t end = 0;
  // The very first "get next" is refused, so the walk returns no pages and still reports the
  // status that ended it.
  EXPECT_TRUE(sasWalk(it, &end).empty());
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, end);
  uint16_t status = 0;
  page(it, kMpiExtPageTypePcieDevice, 0, kMpiPgadPcieDeviceGetNextHandle | kMpiFirstHandle, &status);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status);
}

// SATA IDENTIFY with its status FIS; NVMe Identify Controller with its completion in the
// sense area.
TEST(IocDevices, SataAndNvmeIdentifyAnswerWithTheirStatus) {
  EmulatedMachine machine;
  OpenPort it(kIt);
  MPI_SATA_PASSTHROUGH_REQUEST q = {};
  q.function = MPI_FUNCTION_SATA_PASSTHROUGH;
  q.dataLength = 512;
  // A register FIS from host to device: 0x27 is its type, the 0x80 bit marks it as a command, and
  // byte 2 is the command code, which the loop sets again for each row.
  q.commandFis[0] = 0x27;
  q.commandFis[1] = 0x80;
  q.commandFis[2] = 0xEC;
  // Status 0x50 is a ready drive without error; 0x51 adds the error bit. A command that the SATA
  // drive rejects is still a success for the adapter, with the error in the FIS alone, while the
  // SAS disk 11 is no target for this function at all.
  struct Case {
    uint16_t handle;
    uint8_t command;
    uint16_t ioc;
    uint8_t status;
  } cases[] = {{13, 0xEC, MPI_IOCSTATUS_SUCCESS, 0x50}, {16, 0xEC, MPI_IOCSTATUS_SUCCESS, 0x50},
               {13, 0x25, MPI_IOCSTATUS_SUCCESS, 0x51}, {11, 0xEC, MPI_IOCSTATUS_SCSI_DEVICE_NOT_THERE, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.handle);
    q.devHandle = c.handle;
    q.commandFis[2] = c.command;
    std::vector<uint8_t> b = ioc_support::mpiRequest({frameOf(q), kMpiDirRead, {}, 512});
    ASSERT_EQ(0u, sendRequest(it, b));
    EXPECT_EQ(c.ioc, ioc_support::iocStatus(b));
    const auto r = recordAt<MPI_SATA_PASSTHROUGH_REPLY>(b, kMpiReplyOffset);
    EXPECT_EQ(c.status, r.statusFis[2]);
    // Only a command that succeeded has identify data to look at. 0x34 is the type of the FIS that
    // the device sends back.
    if (c.status == 0x50) {
      EXPECT_EQ(0x34, r.statusFis[0]);
      EXPECT_EQ(512u, +r.transferCount);
      EXPECT_EQ(0xA5, ioc_support::readData(b)[510]) << "the identify data's signature";
    }
  }

  // The frame is the request's head, the 64-byte NVMe command and a trailer. The struct is copied
  // in first and the command bytes are set afterwards, so the copy cannot overwrite them.
  std::vector<uint8_t> frame(kMpiNvmeRequestHead + 64 + kMpiNvmeRequestTrailer, 0);
  MPI_NVME_ENCAPSULATED_REQUEST n = {};
  n.devHandle = 17;
  n.function = MPI_FUNCTION_NVME_ENCAPSULATED;
  n.encapsulatedCommandLength = 64;
  n.dataLength = 4096;
  std::memcpy(frame.data(), &n, sizeof n);
  frame[kMpiNvmeRequestHead] = 0x06;      // Identify
  frame[kMpiNvmeRequestHead + 2] = 0x34;  // command id
  frame[kMpiNvmeRequestHead + 40] = 0x01; // the controller
  std::vector<uint8_t> b = ioc_support::mpiRequest({frame, static_cast<uint16_t>(kMpiDirRead | kMpiDirFlag2000), {}, 4096});
  ASSERT_EQ(0u, sendRequest(it, b));
  EXPECT_EQ(MPI_IOCSTATUS_SUCCESS, ioc_support::iocStatus(b));
  const uint8_t *data = ioc_support::readData(b);
  // Identify Controller data holds the model number in 40 blank-padded bytes from byte 24.
  EXPECT_EQ("VX-NV1T-G4", text(std::vector<uint8_t>(data, data + 4096), 24, 40));
  // The completion entry lies in the sense area, directly behind the 4096 data bytes. Its byte 12
  // returns the command id 0x34 given above; in byte 14 the lowest bit is the phase and the bits
  // over it belong to the status.
  const uint8_t *cqe = data + 4096;
  EXPECT_EQ(0x34, cqe[12]);
  EXPECT_EQ(0x01, cqe[14]) << "success, phase set";
  EXPECT_EQ(16, +recordAt<MPI_NVME_ENCAPSULATED_ERROR_REPLY>(b, kMpiReplyOffset).errorResponseCount);

  OpenPort ir3(kIr3);
  // The same NVMe frame on the IR3 adapter: the request itself goes through, and the refusal comes
  // in the reply's status.
  std::vector<uint8_t> onIr3 = ioc_support::mpiRequest({frame, kMpiDirRead, {}, 4096});
  ASSERT_EQ(0u, sendRequest(ir3, onIr3));
  EXPECT_EQ(MPI_IOCSTATUS_INVALID_FUNCTION, ioc_support::iocStatus(onIr3));
}

// The enclosure processor reads a slot's status and keeps what is written (the identify
// bit lasts in the state file); a request it refuses changes nothing.
TEST(IocDevices, SepKeepsTheSlotStatusWritten) {
  EmulatedMachine machine;
  // Builds a request that addresses either an enclosure and slot or a device handle, as the flags
  // say; the unused fields stay 0. Any action other than a read goes out in the write direction,
  // the unknown one included.
  auto sepRequest = [](uint8_t action, uint8_t flags, uint16_t enclosure, uint16_t slot, uint32_t status,
                       uint16_t device = 0) {
    MPI_SEP_REQUEST q = {};
    q.devHandle = device;
    q.function = MPI_FUNCTION_SCSI_ENCLOSURE_PROCESSOR;
    q.action = action;
    q.flags = flags;
    q.slotStatus = status;
    q.slot = slot;
    q.enclosureHandle = enclosure;
    return ioc_support::mpiRequest({frameOf(q), action == kMpiSepActionReadStatus ? kMpiDirRead : kMpiDirWrite});
  };
  // Opens a port for each request, so a status that is read back later must have been kept by the
  // machine and not by the port. The buffer is taken by value because the answer is written into
  // it; the requests in the table below stay unchanged.
  auto send = [&](std::vector<uint8_t> b, uint32_t *slotStatus = nullptr) {
    OpenPort it(kIt);
    EXPECT_EQ(0u, sendRequest(it, b));
    if (slotStatus != nullptr) *slotStatus = recordAt<MPI_SEP_REPLY>(b, kMpiReplyOffset).slotStatus;
    return ioc_support::iocStatus(b);
  };
  uint32_t status = 0;
  EXPECT_EQ(MPI_IOCSTATUS_SUCCESS, send(sepRequest(kMpiSepActionReadStatus, kMpiSepFlagsEnclosureSlot, 2, 3, 0), &status));
  EXPECT_EQ(kMpiSepSlotStatusNoError, status);
  // An empty slot reads 0, which differs from the "no error" of an occupied one.
  EXPECT_EQ(MPI_IOCSTATUS_SUCCESS, send(sepRequest(kMpiSepActionReadStatus, kMpiSepFlagsEnclosureSlot, 2, 9, 0), &status));
  EXPECT_EQ(0u, status) << "an empty slot";

  // The whole state file is kept as text, so that any change made by a refused request shows up in
  // the comparison after the loop.
  const std::string before = test_support::fileText(machine.path());
  // Slot 12 is refused because the enclosure's twelve slots end at 11. Enclosure 1 has no SES
  // device that could take the write.
  struct Refused {
    const char *what;
    std::vector<uint8_t> request;
  } refused[] = {
      {"the adapter's own enclosure", sepRequest(kMpiSepActionWriteStatus, kMpiSepFlagsEnclosureSlot, 1, 4, kMpiSepSlotStatusIdentify)},
      {"a slot past the enclosure", sepRequest(kMpiSepActionWriteStatus, kMpiSepFlagsEnclosureSlot, 2, 12, kMpiSepSlotStatusIdentify)},
      {"an unknown action", sepRequest(7, kMpiSepFlagsEnclosureSlot, 2, 3, kMpiSepSlotStatusIdentify)},
      {"a device handle of nothing", sepRequest(kMpiSepActionWriteStatus, kMpiSepFlagsDevHandle, 0, 0, kMpiSepSlotStatusIdentify, 40)},
  };
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(MPI_IOCSTATUS_INVALID_FIELD, send(r.request));
  }
  EXPECT_EQ(before, test_support::fileText(machine.path()));

  const uint32_t locate = kMpiSepSlotStatusNoError | kMpiSepSlotStatusIdentify;
  EXPECT_EQ(MPI_IOCSTATUS_SUCCESS, send(sepRequest(kMpiSepActionWriteStatus, kMpiSepFlagsEnclosureSlot, 2, 3, locate)));
  EXPECT_EQ(locate, machine.state()["ports"][2]["adapter"]["enclosures"][0]["slot_status"]["3"]);
  // Drive 14 sits in slot 3 of enclosure 2, so addressing it by handle has to reach the status
  // just written by slot.
  EXPECT_EQ(MPI_IOCSTATUS_SUCCESS, send(sepRequest(kMpiSepActionReadStatus, kMpiSepFlagsDevHandle, 0, 0, 0, 14), &status));
  EXPECT_EQ(locate, status) << "the drive in slot 3, by its handle";
  // A write replaces the whole status: sending "no error" without the identify bit turns the
  // identify light off again.
  EXPECT_EQ(MPI_IOCSTATUS_SUCCESS, send(sepRequest(kMpiSepActionWriteStatus, kMpiSepFlagsEnclosureSlot, 2, 3, kMpiSepSlotStatusNoError)));
  EXPECT_EQ(MPI_IOCSTATUS_SUCCESS, send(sepRequest(kMpiSepActionReadStatus, kMpiSepFlagsEnclosureSlot, 2, 3, 0), &status));
  EXPECT_EQ(kMpiSepSlotStatusNoError, status);
}

// SMP frames reach the expander at the request's address; another address answers a SAS
// status, not a response.
TEST(IocDevices, SmpPassThroughAnswersFromTheExpander) {
  EmulatedMachine machine;
  OpenPort it(kIt);
  // Sends one SMP request of 16 bytes and returns the response area, with the reply record in
  // *reply. The vector is as long as the room given, whatever the expander sent, so
  // responseDataLength decides how much of it is response.
  auto smp = [&](uint64_t address, uint8_t function, uint8_t phy, MPI_SMP_PASSTHROUGH_REPLY *reply,
                 uint32_t room = 64, uint16_t ioc = MPI_IOCSTATUS_SUCCESS) {
    MPI_SMP_PASSTHROUGH_REQUEST q = {};
    q.physicalPort = kMpiSmpAnyPort;
    q.function = MPI_FUNCTION_SMP_PASSTHROUGH;
    q.requestDataLength = 16;
    q.sasAddress = address;
    std::vector<uint8_t> request(16, 0);
    request[0] = kSmpRequestFrame;
    request[kSmpFunction] = function;
    request[kSmpRequestPhy] = phy;
    std::vector<uint8_t> b = ioc_support::mpiRequest({frameOf(q), kMpiDirBoth, request, room});
    EXPECT_EQ(0u, sendRequest(it, b));
    *reply = recordAt<MPI_SMP_PASSTHROUGH_REPLY>(b, kMpiReplyOffset);
    EXPECT_EQ(ioc, ioc_support::iocStatus(b));
    const uint8_t *data = ioc_support::readData(b);
    return std::vector<uint8_t>(data, data + room);
  };
  MPI_SMP_PASSTHROUGH_REPLY r{};
  const std::vector<uint8_t> general = smp(0x500605B0090A1CC0ull, kSmpReportGeneral, 0, &r);
  EXPECT_EQ(0, +r.sasStatus);
  EXPECT_EQ(kSmpResponseFrame, general[0]);
  // The count agrees with the expander pages, where PHY 23 is the last one that answers.
  EXPECT_EQ(24, general[kSmpGeneralPhyCount]);
  const std::vector<uint8_t> discover = smp(0x500605B0090A1CC0ull, kSmpDiscover, 8, &r);
  // PHY 8 links drive 11, so its attached address is the drive's own SAS address.
  EXPECT_EQ(0x5000C500D4E50001u, bigEndian(discover, kSmpDiscoverAttachedAddress, 8));
  EXPECT_NE(0, +r.responseDataLength);
  // The same question with room for 8 bytes only: the adapter reports the overrun and the cut
  // length, not the full one.
  smp(0x500605B0090A1CC0ull, kSmpDiscover, 8, &r, 8, MPI_IOCSTATUS_SAS_SMP_DATA_OVERRUN);
  EXPECT_EQ(8, +r.responseDataLength) << "cut to the room given";
  // No expander has this address. The adapter status is still success by the helper's default, so
  // a caller must look at sasStatus as well to see that nothing answered.
  smp(0x500605B0090A1C99ull, kSmpReportGeneral, 0, &r);
  EXPECT_NE(0, +r.sasStatus);
  EXPECT_EQ(0, +r.responseDataLength);
}

// The bench's machine: 240 drives in 10 enclosures behind ten cascaded expanders, every
// drive reached by the walk.
TEST(IocDevices, BenchMachineHolds240DrivesInTenEnclosures) {
  EmulatedMachine machine("it_bench_240.json");
  OpenPort it(kIt);
  uint16_t end = 0;
  const std::vector<MPI_SAS_DEVICE_PAGE0> walk = sasWalk(it, &end);
  size_t drives = 0, seps = 0, expanders = 0;
  for (const MPI_SAS_DEVICE_PAGE0 &p : walk) {
    // The order of the tests matters: an SES device is an end device too, so it has to be picked
    // out by its SEP flag before the rest count as drives.
    if ((p.deviceInfo & kMpiSasDeviceInfoTypeMask) != kMpiSasDeviceInfoEndDevice) ++expanders;
    else if ((p.deviceInfo & kMpiSasDeviceInfoSep) != 0) ++seps;
    else ++drives;
  }
  EXPECT_EQ(240u, drives);
  EXPECT_EQ(10u, seps);
  EXPECT_EQ(10u, expanders);
  // The 260 devices, numbered in sequence from 9, would end at 268. Likewise ten expanders from 9
  // end at 18, and ten enclosures after the adapter's own handle 1 end at 11.
  const auto last = recordAt<MPI_SAS_DEVICE_PAGE0>(page(it, kMpiExtPageTypeSasDevice, 0, kMpiPgadSasDeviceHandle | 268), 0);
  EXPECT_EQ(18, +last.parentDevHandle) << "the last expander of the cascade";
  EXPECT_EQ(11, +last.enclosureHandle);
}

// A machine whose adapter names one handle twice (a second port's and another drive's) is
// refused when it loads.
TEST(IocDevices, HandleUsedTwiceIsRefusedAtLoad) {
  EmulatedMachine machine("it_dual_path.json");
  // Handle 12 already belongs to another drive of this adapter, so giving it to the first drive's
  // second port makes the handle ambiguous.
  machine.edit([](nlohmann::json &m) { m["ports"][2]["adapter"]["drives"][0]["second_path"]["handle"] = 12; });
  std::vector<uint8_t> b = ioc_support::mpiRequest({ioc_support::configFrame(0, kMpiExtPageTypeSasDevice, 0)});
  OpenPort it(kIt);
  // The refusal may show when the port opens or only at the first request; either way it must be
  // the same error, and the request is sent only if the open succeeded.
  EXPECT_EQ(emu::kErrorStateUnusable, it.openError() != 0 ? it.openError() : sendRequest(it, b));
}

// BIOS page 2 names the requested boot device in the form the adapter holds it; manufacturing
// page 11 the host trace buffer's sizes (a maximum of 0: disabled).
TEST(IocDevices, BootDeviceAndTraceBufferPagesFollowTheAdapter) {
  // The WWID row names the SAS address of drive 11; the enclosure row names the logical id of the
  // SES enclosure and slot 1. Without a boot device both id and slot are 0.
  struct Case {
    const char *fixture;
    uint8_t form;
    uint64_t id;
    uint16_t slot;
    uint16_t maxKb;
  } cases[] = {
      {"", kMpiBiosPage2FormNoBootDevice, 0, 0, 4096},
      {"it_boot_form5.json", kMpiBiosPage2FormSasWwid, 0x5000C500D4E50001ull, 0, 4096},
      {"it_boot_form6.json", kMpiBiosPage2FormEnclosureSlot, 0x500605B0090A1CFEull, 1, 4096},
      {"it_htb_disabled.json", kMpiBiosPage2FormNoBootDevice, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixture);
    EmulatedMachine machine{std::string(c.fixture)}; // "": the built-in machine
    OpenPort it(kIt);
    const std::vector<uint8_t> bios = page(it, kMpiPageTypeBios, 2, 0);
    // The size is asserted before the bytes are read as a record, so a short page fails here and
    // not as odd field values.
    ASSERT_EQ(sizeof(MPI_BIOS_PAGE2), bios.size());
    const auto b = recordAt<MPI_BIOS_PAGE2>(bios, 0);
    EXPECT_EQ(c.form, b.reqBootDeviceForm & kMpiBiosPage2FormMask);
    EXPECT_EQ(c.id, +b.reqBootDeviceId);
    EXPECT_EQ(c.slot, +b.reqBootSlotNumber);
    const std::vector<uint8_t> mfg11 = page(it, kMpiPageTypeManufacturing, 11, 0);
    ASSERT_EQ(sizeof(MPI_MANUFACTURING_PAGE11), mfg11.size());
    const auto m = recordAt<MPI_MANUFACTURING_PAGE11>(mfg11, 0);
    EXPECT_EQ(c.maxKb, +m.hostTraceBufferMaxSizeKB);
    // The minimum stays 512 in every row, also where the maximum of 0 disables the buffer, so the
    // minimum alone does not tell whether it is enabled.
    EXPECT_EQ(512, +m.hostTraceBufferMinSizeKB);
  }
}

// The running firmware uploads as the flash's firmware does: its header names the product.
TEST(IocDevices, RunningFirmwareUploadsLikeTheFlashImage) {
  EmulatedMachine machine;
  OpenPort it(kIt);
  // Index 0 takes the running image and index 1 the flash's, filled by the loop below.
  std::vector<uint8_t> heads[2];
  for (uint8_t type : {kMpiFwImageRunning, kMpiFwImageFirmware}) {
    MPI_FW_UPLOAD_REQUEST u = {};
    u.imageType = type;
    u.function = MPI_FUNCTION_FW_UPLOAD;
    // Only the first 64 bytes are asked for, enough for the header that holds the product id; the
    // images are not compared beyond that.
    u.imageSize = 64;
    std::vector<uint8_t> b = ioc_support::mpiRequest({frameOf(u), kMpiDirRead, {}, 64});
    ASSERT_EQ(0u, sendRequest(it, b));
    ASSERT_EQ(MPI_IOCSTATUS_SUCCESS, ioc_support::iocStatus(b));
    heads[type == kMpiFwImageRunning ? 0 : 1].assign(ioc_support::readData(b), ioc_support::readData(b) + 64);
  }
  // Equal heads make the product id check below hold for both images, though it reads only the
  // running one.
  EXPECT_EQ(heads[1], heads[0]);
  EXPECT_EQ(0x2290u, recordAt<uint16_t>(heads[0], kFwHeaderProductId));
}

}  // namespace ioc_devices_test
