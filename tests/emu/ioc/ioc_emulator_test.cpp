// The emulated MPI adapters as the library meets them through the driver: which forms each
// kind of port serves, the driver's functions, the MPI messages in their buffer layout, the
// configuration pages with their three copies, the reset, and the faults in their form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emu/emulator.h"
#include "emu/request_trace.h"
#include "tests/emu/ioc/ioc_exchange_support.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/driver_request.h"
#include "wire/mpi/fw_image.h"
#include "wire/mpi/messages.h"
#include "wire/mpi/pages.h"
#include "wire/mpi/raid_pages.h"
#include "wire/vki/fw_status.h"

namespace ioc_emulator_test {

using ioc_support::OpenPort;
using ioc_support::sendRequest;
using ioc_support::recordAt;
using test_support::EmulatedMachine;
using namespace mpi_wire;

namespace {

using ioc_support::kIt;
using ioc_support::kIr3;
// Port numbers of the built-in machine that carry no emulated MPI adapter. In the JSON state
// edited below, the IT adapter is ports[2] and the IR3 adapter is ports[3], so those indexes must
// move together with the port constants.
constexpr uint32_t kRaid = 1;
constexpr uint32_t kOther = 0;

// Only the function code is set; every other field of the frame stays zero. The request names no
// data transfer, because the facts come back wholly in the reply frame.
std::vector<uint8_t> factsRequest() {
  MPI_IOC_FACTS_REQUEST f = {};
  f.function = MPI_FUNCTION_IOC_FACTS;
  std::vector<uint8_t> frame(sizeof f);
  std::memcpy(frame.data(), &f, sizeof f);
  return ioc_support::mpiRequest({frame});
}

// The reply is written over the request, so the same buffer is sent and then read at the reply
// offset. The check is an EXPECT because gtest's ASSERT macros return without a value and cannot
// stand in a function that returns one.
MPI_IOC_FACTS_REPLY facts(const OpenPort &port) {
  std::vector<uint8_t> b = factsRequest();
  EXPECT_EQ(0u, sendRequest(port, b));
  return recordAt<MPI_IOC_FACTS_REPLY>(b, kMpiReplyOffset);
}

// Builds the smallest VKI frame: header and an all-zero frame area, with no data area behind it.
// The signature is what marks the form, and the length field counts only the bytes after the
// header, so it is the frame area's size and not the buffer's.
std::vector<uint8_t> vkiRequest() {
  std::vector<uint8_t> b(vki_wire::kDataAreaOffset, 0);
  b[0] = vki_wire::kHeaderSize;
  std::memcpy(&b[vki_wire::kSignatureOffset], vki_wire::kSignature, vki_wire::kSignatureSize);
  const uint32_t length = vki_wire::kFrameAreaSize;
  std::memcpy(&b[vki_wire::kLengthOffset], &length, 4);
  return b;
}

// Reads a fixed-size text field. With no zero byte inside it, find returns npos and substr keeps
// all `size` characters, so a completely filled field is returned whole. The caller must know that
// at + size lies within the buffer; nothing here checks it.
std::string textAt(const std::vector<uint8_t> &b, size_t at, size_t size) {
  std::string t(reinterpret_cast<const char *>(b.data() + at), size);
  return t.substr(0, t.find('\0'));
}

} // namespace

// Each driver serves its own requests: the MPI forms on the adapters' ports only, the VKI
// frames on the RAID controller's only.
TEST(IocEmulator, EachFormIsServedOnItsKindOfPortOnly) {
  // The machine is declared before any port is opened and so outlives the ports, since locals are
  // destroyed in reverse order. The other tests keep this order too.
  EmulatedMachine machine;
  struct Case {
    const char *what;
    uint32_t port;
    std::vector<uint8_t> request;
    uint32_t error;
  } cases[] = {
      {"facts on the IT adapter", kIt, factsRequest(), 0},
      {"facts on the IR3 adapter", kIr3, factsRequest(), 0},
      {"facts on the RAID controller", kRaid, factsRequest(), emu::kErrorInvalidFunction},
      {"facts on another driver's port", kOther, factsRequest(), emu::kErrorInvalidFunction},
      {"adapter page on the RAID controller", kRaid,
       ioc_support::driverRequest(kDriverFunctionAdapterInfo, 80), emu::kErrorInvalidFunction},
      {"reset on the RAID controller", kRaid, ioc_support::resetRequest(), emu::kErrorInvalidFunction},
      {"VKI frame on the IT adapter", kIt, vkiRequest(), emu::kErrorInvalidFunction},
      {"VKI frame on the IR3 adapter", kIr3, vkiRequest(), emu::kErrorInvalidFunction},
  };
  // Taken before the first port is opened, so the comparison at the end covers the opens and the
  // answered facts requests as well as the refusals.
  const std::string before = machine.state().dump();
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    OpenPort port(c.port);
    // Opening works on all four ports, even those that refuse the request. The form is judged per
    // request, not at open.
    ASSERT_EQ(0u, port.openError());
    // sendRequest answers in the buffer it is given, so a copy is needed to show that a refused
    // request comes back with its bytes untouched and no returned length.
    const std::vector<uint8_t> sent = c.request;
    uint32_t returned = 0;
    EXPECT_EQ(c.error, sendRequest(port, c.request, &returned));
    if (c.error != 0) {
      EXPECT_EQ(sent, c.request);
      EXPECT_EQ(0u, returned);
    }
  }
  EXPECT_EQ(before, machine.state().dump()) << "a refused request changes nothing";
}

TEST(IocEmulator, AdapterPageNamesTheFamilyTypeIdsDriverAndPlace) {
  EmulatedMachine machine;
  struct Case {
    uint32_t port;
    uint32_t type;
    uint32_t device;
    uint32_t location;
  } cases[] = {
      {kIt, kMpiAdapterTypeSas3, 0x00A2, 0x3B00},
      {kIr3, kMpiAdapterTypeIr3, 0x00AC, 0x5E00},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.port);
    OpenPort port(c.port);
    std::vector<uint8_t> b = ioc_support::driverRequest(kDriverFunctionAdapterInfo, 80);
    ASSERT_EQ(0u, sendRequest(port, b));
    const MPI_ADAPTER_INFO_PAGE page = recordAt<MPI_ADAPTER_INFO_PAGE>(b, kDriverDataOffset);
    // The unary plus makes a temporary value of each field, so the macros' reference parameters do
    // not bind to a member of the wire structure. It also promotes narrow integers to int, so a
    // failure prints a number and not a character.
    EXPECT_EQ(c.type, +page.adapterType);
    EXPECT_EQ(c.device, +page.pciDeviceHwId);
    EXPECT_EQ(0x1FC5u, +page.subSystemVendorId);
    EXPECT_EQ(c.location, +page.pciLocation);
    // Here the plus turns the array into a pointer. The length is bounded by the field's 36 bytes
    // because the version need not end in a zero.
    EXPECT_EQ("vxsas3-2.51.25.02", std::string(+page.driverVersion, strnlen(+page.driverVersion, 36)));
  }
}

// A driver version of 36 characters or more fills the field without its terminating zero;
// a data area shorter than the page gets what fits and nothing past it.
TEST(IocEmulator, AdapterPageStaysInsideItsFieldsAndTheRequest) {
  EmulatedMachine machine;
  machine.edit([](nlohmann::json &m) {
    // 40 characters are four more than the field holds, so the adapter page has to cut the text.
    m["ports"][2]["adapter"]["driver_version"] = std::string(40, 'v');
  });
  OpenPort port(kIt);
  std::vector<uint8_t> b = ioc_support::driverRequest(kDriverFunctionAdapterInfo, 80);
  ASSERT_EQ(0u, sendRequest(port, b));
  EXPECT_EQ(std::string(36, 'v'), textAt(b, kDriverDataOffset + 36, 36));
  // The version starts at 36 and is 36 bytes long, so 72 is the first byte after it. A copy of all
  // 40 characters would reach into this location value.
  EXPECT_EQ(0x3B00u, recordAt<uint32_t>(b, kDriverDataOffset + 72)) << "the field after it";

  std::vector<uint8_t> shortArea = ioc_support::driverRequest(kDriverFunctionAdapterInfo, 8);
  shortArea.resize(shortArea.size() + 16, 0xEE); // past the request's length
  // The length field counts from the end of the header, so this value ends the request 8 bytes
  // into the data area. The 16 bytes of 0xEE lie in the caller's buffer but outside the request,
  // and any change to them shows a write past its end.
  uint32_t length = static_cast<uint32_t>(kDriverDataOffset + 8 - vki_wire::kHeaderSize);
  std::memcpy(&shortArea[vki_wire::kLengthOffset], &length, 4);
  ASSERT_EQ(0u, sendRequest(port, shortArea));
  // A short area is not an error: the call succeeds and the page's leading bytes, here the adapter
  // type, are delivered.
  EXPECT_EQ(kMpiAdapterTypeSas3, recordAt<uint32_t>(shortArea, kDriverDataOffset));
  for (size_t i = kDriverDataOffset + 8; i < shortArea.size(); ++i) EXPECT_EQ(0xEE, shortArea[i]) << i;

  // A driver function number that is not served gets the same error as a form sent to the wrong
  // kind of port.
  std::vector<uint8_t> unknown = ioc_support::driverRequest(77, 16);
  EXPECT_EQ(emu::kErrorInvalidFunction, sendRequest(port, unknown));
}

// The configuration space's capability list can be walked to its end, which is the PCI
// Express capability with the port's link.
TEST(IocEmulator, PciInformationEndsItsCapabilityListWithPciExpress) {
  EmulatedMachine machine;
  OpenPort port(kIt);
  // 268 bytes are the 12 that precede the configuration space plus its 256 bytes.
  std::vector<uint8_t> b = ioc_support::driverRequest(kDriverFunctionPciInfo, 268);
  ASSERT_EQ(0u, sendRequest(port, b));
  const uint8_t *config = b.data() + kDriverDataOffset + 12;
  // Configuration space is little-endian: the vendor is at 0, the device at 2 and the subsystem
  // device at 0x2E, each put together from its low and high byte.
  EXPECT_EQ(0x1FC4, config[0] | config[1] << 8);
  EXPECT_EQ(0x00A2, config[2] | config[3] << 8);
  EXPECT_EQ(0x30A2, config[0x2E] | config[0x2F] << 8);
  EXPECT_NE(0, config[kPciInterruptLine]);
  uint8_t at = config[kPciCapabilitiesPointer];
  uint8_t last = 0;
  // Each capability begins with its ID, followed by the offset of the next one, where 0 ends the
  // list. The 256 bytes less the 64-byte standard header leave room for 48 dword-aligned entries,
  // so the limit stops a list that loops back on itself.
  for (int steps = 0; at != 0 && steps < 48; ++steps) {
    last = config[at];
    // Leaves before `at` is advanced, so that `at` still points to the last capability when its
    // link status is read below.
    if (config[at + 1] == 0) break;
    at = config[at + 1];
  }
  EXPECT_EQ(kPciCapIdPciExpress, last);
  // The link status word is at 0x12 of the PCI Express capability, with the speed code in its low
  // four bits and the lane count from bit 4 up: 8 << 4 | 3 is 0x83.
  EXPECT_EQ(8 << 4 | 3, config[at + 0x12] | config[at + 0x13] << 8) << "x8, 8 GT/s";
}

// The reply lies over the request from 28 for the adapter's reply-frame size, the data read
// after it; the IR3 adapter says it is one.
TEST(IocEmulator, IocFactsTellTheFamilyAndTheReplyLayout) {
  EmulatedMachine machine;
  OpenPort it(kIt);
  OpenPort ir3(kIr3);
  const MPI_IOC_FACTS_REPLY a = facts(it);
  const MPI_IOC_FACTS_REPLY b = facts(ir3);
  EXPECT_EQ(MPI_FUNCTION_IOC_FACTS, +a.function);
  // The unary plus binds tighter than &, so the field is copied first and then masked.
  EXPECT_EQ(0u, +a.iocCapabilities & kMpiIocCapIntegratedRaid);
  EXPECT_EQ(kMpiIocCapIntegratedRaid, +b.iocCapabilities & kMpiIocCapIntegratedRaid);
  // The facts give the reply frame's size in dwords, while the support constant is in bytes, hence
  // the division by 4.
  EXPECT_EQ(ioc_support::kReplyFrameBytes / 4, +a.replyFrameSize);
  EXPECT_EQ(kMpiMsgVersion26, +a.msgVersion);
  EXPECT_NE(0, +a.maxDevHandle);
  EXPECT_EQ(0, +a.iocStatus);
}

TEST(IocEmulator, MessageAreasOutsideTheRequestAreRefused) {
  EmulatedMachine machine;
  OpenPort port(kIt);
  // A valid read of manufacturing page 0. Each case below patches the direction, frame length and
  // transfer size around this frame, so the frame itself is never the reason for a refusal.
  const std::vector<uint8_t> frame = ioc_support::configFrame(kMpiConfigActionReadCurrent,
                                                              kMpiPageTypeManufacturing, 0);
  // The first case writes back fitting values and must succeed, which shows that the patching does
  // no harm by itself. The frame length is in dwords: 7 is 28 bytes, while 200 would be 800. In a
  // two-way transfer the size field holds two sizes, the write in the upper 16 bits and the read
  // in the lower, so (76 << 16) | 4096 overruns with its read half only.
  struct Case {
    const char *what;
    uint16_t direction;
    uint32_t transfer;
    uint16_t frameWords;
    uint32_t error;
  } cases[] = {
      {"the page's bytes", kMpiDirRead, 76, 7, 0},
      {"a read past the buffer", kMpiDirRead, 4096, 7, emu::kErrorInvalidParameter},
      {"a write past the buffer", kMpiDirWrite, 4096, 7, emu::kErrorInvalidParameter},
      {"both, the read past", kMpiDirBoth, (76u << 16) | 4096u, 7, emu::kErrorInvalidParameter},
      {"a frame past the buffer", kMpiDirRead, 76, 200, emu::kErrorInvalidParameter},
      {"no frame", kMpiDirRead, 76, 0, emu::kErrorInvalidParameter},
      {"a direction no form has", 7, 76, 7, emu::kErrorInvalidParameter},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, since the reply of an accepted request overwrites the buffer.
    std::vector<uint8_t> b = ioc_support::mpiRequest({frame, kMpiDirRead, {}, 76});
    std::memcpy(&b[kMpiDirectionOffset], &c.direction, 2);
    std::memcpy(&b[kMpiFrameWordsOffset], &c.frameWords, 2);
    std::memcpy(&b[kMpiTransferSizeOffset], &c.transfer, 4);
    EXPECT_EQ(c.error, sendRequest(port, b));
  }
}

TEST(IocEmulator, PagesAnswerTheAdapterModel) {
  EmulatedMachine machine;
  OpenPort it(kIt);
  OpenPort ir3(kIr3);
  const std::vector<uint8_t> mfg0 = ioc_support::readPage(it, kMpiConfigActionReadCurrent,
                                                          kMpiPageTypeManufacturing, 0);
  // The size has to be settled with an ASSERT, because textAt below reads at fixed offsets without
  // looking at the vector's size.
  ASSERT_EQ(sizeof(MPI_MANUFACTURING_PAGE0), mfg0.size());
  EXPECT_EQ("VX-9300-8i", textAt(mfg0, offsetof(MPI_MANUFACTURING_PAGE0, boardName), 16));
  EXPECT_EQ("VXT93A0C0412", textAt(mfg0, offsetof(MPI_MANUFACTURING_PAGE0, boardTracerNumber), 16));

  const auto ioc0 = recordAt<MPI_IOC_PAGE0>(
      ioc_support::readPage(it, kMpiConfigActionReadCurrent, kMpiPageTypeIoc, 0), 0);
  EXPECT_EQ(0x1FC4, +ioc0.vendorId);
  EXPECT_EQ(0x00A2, +ioc0.deviceId);
  EXPECT_EQ(0x1FC5, +ioc0.subsystemVendorId);
  // The type byte of a page header also has room for attribute bits, so only the bits under the
  // mask are compared.
  EXPECT_EQ(kMpiPageTypeIoc, +ioc0.header.pageType & kMpiPageTypeMask);
  // Page lengths in the header are in dwords, so the structure's byte size is divided by 4.
  EXPECT_EQ(sizeof ioc0 / 4, +ioc0.header.pageLength);

  const auto mfg5 = recordAt<MPI_MANUFACTURING_PAGE5>(
      ioc_support::readPage(ir3, kMpiConfigActionReadCurrent, kMpiPageTypeManufacturing, 5), 0);
  EXPECT_EQ(0x500605B0091B2D00u, +mfg5.sasAddress);
  EXPECT_EQ(8, +mfg5.numPhys);

  const std::vector<uint8_t> unit0 = ioc_support::readPage(it, kMpiConfigActionReadCurrent,
                                                           kMpiExtPageTypeSasIoUnit, 0);
  // The page is a 16-byte head followed by one entry for each of the adapter's 8 PHYs.
  ASSERT_EQ(16u + 8 * sizeof(MPI_SAS_IO_UNIT0_PHY_DATA), unit0.size());
  const auto ext = recordAt<MPI_CONFIG_EXTENDED_PAGE_HEADER>(unit0, 0);
  // An extended page says so in the ordinary type field and carries its real type and a separate
  // length in the extended fields. The support functions take both kinds of type in the same
  // argument.
  EXPECT_EQ(kMpiPageTypeExtended, +ext.pageType & kMpiPageTypeMask);
  EXPECT_EQ(kMpiExtPageTypeSasIoUnit, +ext.extPageType);
  EXPECT_EQ(unit0.size() / 4, +ext.extPageLength);
  for (size_t phy = 0; phy < 8; ++phy) {
    const auto d = recordAt<MPI_SAS_IO_UNIT0_PHY_DATA>(unit0, 16 + phy * sizeof(MPI_SAS_IO_UNIT0_PHY_DATA));
    EXPECT_NE(0u, +d.controllerPhyDeviceInfo & kMpiSasDeviceInfoInitiators) << phy;
  }

  uint16_t status = 0;
  // The last argument receives the IOC status. A page that is missing is told there and not as an
  // error of the driver call, so the returned bytes are of no interest here.
  ioc_support::readPage(it, kMpiConfigActionReadCurrent, kMpiPageTypeIoc, 6, 0, &status);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status) << "IOC page 6 is the IR3 adapter's";
  const auto ioc6 = recordAt<MPI_IOC_PAGE6>(
      ioc_support::readPage(ir3, kMpiConfigActionReadCurrent, kMpiPageTypeIoc, 6), 0);
  EXPECT_NE(0, +ioc6.maxVolumes);
}

// A PHY's page and the device it reports lead to the device's SAS address, as the library
// finds the addresses of what each PHY links.
TEST(IocEmulator, PhyPageLeadsToTheAttachedDevice) {
  EmulatedMachine machine;
  OpenPort ir3(kIr3);
  // PHYs 0 and 1 have a device attached. PHY 5 has none and reports handle 0, which then leads to
  // no device page: the lookup answers "invalid page" and the record read from it holds address 0.
  struct Case {
    uint32_t phy;
    uint16_t handle;
    uint64_t address;
  } cases[] = {{0, 9, 0x5000C500A1B20001ull}, {1, 10, 0x5000C500A1B20009ull}, {5, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.phy);
    const auto phy = recordAt<MPI_SAS_PHY_PAGE0>(
        ioc_support::readPage(ir3, kMpiConfigActionReadCurrent, kMpiExtPageTypeSasPhy, 0, c.phy), 0);
    EXPECT_EQ(c.handle, +phy.attachedDevHandle);
    uint16_t status = 0;
    // The page address combines the form of lookup with its operand: here "by handle" joined with
    // the handle the PHY page has just given. This link from one page to the next is what the test
    // is about.
    const auto device = recordAt<MPI_SAS_DEVICE_PAGE0>(
        ioc_support::readPage(ir3, kMpiConfigActionReadCurrent, kMpiExtPageTypeSasDevice, 0,
                              kMpiPgadSasDeviceHandle | phy.attachedDevHandle, &status),
        0);
    EXPECT_EQ(c.handle == 0 ? MPI_IOCSTATUS_CONFIG_INVALID_PAGE : 0, status);
    EXPECT_EQ(c.address, +device.sasAddress);
  }
  uint16_t status = 0;
  // The adapter has 8 PHYs numbered 0 to 7, so 8 is the first number outside the range.
  ioc_support::readPage(ir3, kMpiConfigActionReadCurrent, kMpiExtPageTypeSasPhy, 0, 8, &status);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status) << "a PHY past the count";
  // The "get next" form returns the device after the given handle. Starting from kMpiFirstHandle
  // it gives handle 9, the same device that PHY 0 reports above.
  const auto first = recordAt<MPI_SAS_DEVICE_PAGE0>(
      ioc_support::readPage(ir3, kMpiConfigActionReadCurrent, kMpiExtPageTypeSasDevice, 0,
                            kMpiPgadSasDeviceGetNextHandle | kMpiFirstHandle),
      0);
  EXPECT_EQ(9, +first.devHandle) << "handle 0xFFFF asks the first device";
}

// Current, NVRAM and default copies: a write of the current copy shows at once and lasts to
// the next run, a write of NVRAM only after the reset, which makes NVRAM current; the
// default copy stays the model's.
TEST(IocEmulator, PageCopiesFollowWritesAndTheReset) {
  EmulatedMachine machine;
  // A constexpr local can be read inside the lambdas below without being captured, so they need no
  // capture list.
  constexpr size_t kDelay = offsetof(MPI_SAS_IO_UNIT_PAGE1, reportDeviceMissingDelay);
  // Opens a port of its own on every call, so each value is what a new run would see and not what
  // an open port remembers. A page too short to hold the delay gives -1, which equals none of the
  // expected values.
  auto delayOf = [](uint8_t action) {
    OpenPort port(kIt);
    const std::vector<uint8_t> page = ioc_support::readPage(port, action, kMpiExtPageTypeSasIoUnit, 1);
    return page.size() > kDelay ? int{page[kDelay]} : -1;
  };
  // Starts from the current copy and changes one byte, so the other bytes written are those the
  // adapter already has. The base is the current copy even for an NVRAM write. The result is the
  // IOC status, 0 for success.
  auto write = [](uint8_t action, uint8_t delay) {
    OpenPort port(kIt);
    std::vector<uint8_t> page = ioc_support::readPage(port, kMpiConfigActionReadCurrent,
                                                      kMpiExtPageTypeSasIoUnit, 1);
    page[kDelay] = delay;
    page.resize(32); // the library writes the first 32 bytes
    return ioc_support::writePage(port, action, kMpiExtPageTypeSasIoUnit, 1, page);
  };
  auto reset = [] {
    OpenPort port(kIt);
    std::vector<uint8_t> b = ioc_support::resetRequest();
    return sendRequest(port, b);
  };
  // The delay starts at 0, so the 60 and 90 seen later can come only from the writes.
  EXPECT_EQ(0, delayOf(kMpiConfigActionReadCurrent));
  ASSERT_EQ(0, write(kMpiConfigActionWriteCurrent, 60));
  // The two writes use different values so that the copies can be told apart: the NVRAM write must
  // leave the 60 in the current copy alone, and neither may reach the default copy.
  ASSERT_EQ(0, write(kMpiConfigActionWriteNvram, 90));
  struct Step {
    const char *when;
    int current, nvram, defaults;
  } before{"after the writes", 60, 90, 0};
  for (const Step &s : {before}) {
    SCOPED_TRACE(s.when);
    EXPECT_EQ(s.current, delayOf(kMpiConfigActionReadCurrent));
    EXPECT_EQ(s.nvram, delayOf(kMpiConfigActionReadNvram));
    EXPECT_EQ(s.defaults, delayOf(kMpiConfigActionReadDefault));
  }
  // Pages are stored as hex text, two characters to a byte, under a "type/number" key. The
  // expected size is a 20-byte head and 8 PHY entries of 12 bytes, 116 in all, so the 32 bytes
  // written must have been merged into the full page.
  EXPECT_EQ(8u * 12 + 20, machine.state()["ports"][2]["adapter"]["pages"]["0x10/1"]["current"]
                                  .get<std::string>().size() / 2)
      << "the whole page is kept, not the 32 bytes written";
  // This count does not come from the machine object, so only its increase is checked. The state's
  // own "resets" below belongs to this test's fresh machine and can be compared with 1.
  const uint64_t resets = emu::emulatorStats().adapterResets;
  ASSERT_EQ(0u, reset());
  EXPECT_EQ(resets + 1, emu::emulatorStats().adapterResets);
  EXPECT_EQ(1u, machine.state()["ports"][2]["adapter"]["resets"].get<uint64_t>());
  // The 60 is gone from here on: the reset replaces the current copy with the 90 from NVRAM, and
  // the other two copies keep their values.
  EXPECT_EQ(90, delayOf(kMpiConfigActionReadCurrent)) << "the reset makes NVRAM current";
  EXPECT_EQ(90, delayOf(kMpiConfigActionReadNvram));
  EXPECT_EQ(0, delayOf(kMpiConfigActionReadDefault));
  // value() supplies an empty object when the key is missing, so an adapter that never stored a
  // page passes as well as one with an empty list.
  EXPECT_TRUE(machine.state()["ports"][3]["adapter"].value("pages", nlohmann::json::object()).empty())
      << "the other adapter keeps its own pages";
}

// A page read again is the page as it stands: within one open port after a write of it, and
// in the next run after another program's edit of the stored copy; each address is its own.
TEST(IocEmulator, APageReadAgainIsThePageAsItStandsNow) {
  EmulatedMachine machine;
  constexpr size_t kDelay = offsetof(MPI_SAS_IO_UNIT_PAGE1, reportDeviceMissingDelay);
  std::vector<uint8_t> first;
  {
    OpenPort port(kIt);
    // This read before the write matters: if the port remembered pages, the read after the write
    // would return this old one.
    first = ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiExtPageTypeSasIoUnit, 1);
    ASSERT_GT(first.size(), kDelay);
    EXPECT_EQ(first, ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiExtPageTypeSasIoUnit, 1));
    std::vector<uint8_t> written = first;
    written[kDelay] = 60;
    // Only the first 32 bytes are sent; they include the delay.
    written.resize(32);
    ASSERT_EQ(0, ioc_support::writePage(port, kMpiConfigActionWriteCurrent, kMpiExtPageTypeSasIoUnit, 1, written));
    const std::vector<uint8_t> after =
        ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiExtPageTypeSasIoUnit, 1);
    ASSERT_GT(after.size(), kDelay);
    EXPECT_EQ(60, after[kDelay]) << "the write is read back within the same open port";
    // The two requests differ in the page address alone, with type and number equal, so a page
    // remembered without its address would make them the same.
    const std::vector<uint8_t> phy0 = ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiExtPageTypeSasPhy, 0);
    const std::vector<uint8_t> phy1 = ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiExtPageTypeSasPhy, 0, 1);
    ASSERT_FALSE(phy0.empty());
    ASSERT_FALSE(phy1.empty());
    EXPECT_NE(phy0, phy1) << "each PHY's page is its own";
  }
  // The port above is closed at the end of its block, so this edit falls between two runs. It
  // relies on the write made there: that is what put the "0x10/1" entry with its "current" text
  // into the state.
  machine.edit([](nlohmann::json &m) {
    nlohmann::json &entry = m["ports"][2]["adapter"]["pages"]["0x10/1"];
    std::string current = entry["current"].get<std::string>();
    // Byte n of the page is characters 2n and 2n + 1 of the hex text. Two characters replace two,
    // so the page keeps its length.
    current.replace(2 * kDelay, 2, "5A");
    entry["current"] = current;
  });
  OpenPort port(kIt);
  const std::vector<uint8_t> edited =
      ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiExtPageTypeSasIoUnit, 1);
  ASSERT_GT(edited.size(), kDelay);
  EXPECT_EQ(0x5A, edited[kDelay]) << "another program's edit is read in the next run";
}

// An adapter whose change cannot be kept (its state file cannot be saved) answers as an
// adapter that failed: a page write it cannot commit, a reset with an internal error in the
// return code. The file keeps its bytes.
TEST(IocEmulator, AChangeTheAdapterCannotKeepIsAnsweredAsItsFailure) {
  EmulatedMachine machine;
  // The whole state file is replaced by one that builds on the default machine and adds a fault on
  // saving for the IT adapter. Its text is read back only afterwards, so the final comparison is
  // with exactly these bytes.
  machine.writeFile(R"({"extends": "default", "faults": [{"port": 2, "action": "save_error"}]})");
  const std::string before = test_support::fileText(machine.path());
  constexpr size_t kDelay = offsetof(MPI_SAS_IO_UNIT_PAGE1, reportDeviceMissingDelay);
  OpenPort port(kIt);
  std::vector<uint8_t> page =
      ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiExtPageTypeSasIoUnit, 1);
  ASSERT_GT(page.size(), kDelay);
  page[kDelay] = 90;
  page.resize(32);
  // Reading still works under this fault; only the commit fails. The failure comes as an IOC
  // status in the reply.
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_CANT_COMMIT,
            ioc_support::writePage(port, kMpiConfigActionWriteNvram, kMpiExtPageTypeSasIoUnit, 1,
                                   page));
  // The delay is still 0 within the same open port, so the failed write has left nothing behind in
  // memory either.
  EXPECT_EQ(0, ioc_support::readPage(port, kMpiConfigActionReadNvram, kMpiExtPageTypeSasIoUnit,
                                     1)[kDelay]);
  std::vector<uint8_t> reset = ioc_support::resetRequest();
  // The driver call itself succeeds. The reset has no reply frame to carry a status, so the
  // failure is in the header's return code.
  ASSERT_EQ(0u, sendRequest(port, reset));
  EXPECT_EQ(MPI_IOCSTATUS_INTERNAL_ERROR, recordAt<uint32_t>(reset, vki_wire::kReturnCodeOffset));
  EXPECT_EQ(before, test_support::fileText(machine.path()));
}

TEST(IocEmulator, RefusedPageRequestsChangeNothing) {
  EmulatedMachine machine;
  machine.edit([](nlohmann::json &m) {
    // "absent" hides a page that the model would otherwise answer. The edit is made before the
    // state is dumped, so it is part of the state that must stay the same.
    m["ports"][2]["adapter"]["pages"] = {{"0x09/7", {{"absent", true}}}};
  });
  OpenPort port(kIt);
  const std::string before = machine.state().dump();
  // A write of a page that does not exist answers "invalid page" and not "invalid action", so a
  // missing page takes precedence over what may be done with it. An unknown action on an existing
  // page gives "invalid action".
  struct Case {
    const char *what;
    uint8_t action;
    uint8_t type;
    uint8_t number;
    uint16_t status;
  } cases[] = {
      {"a page the adapter lacks", kMpiConfigActionReadCurrent, kMpiPageTypeIoUnit, 42,
       MPI_IOCSTATUS_CONFIG_INVALID_PAGE},
      {"a page the fixture took away", kMpiConfigActionReadCurrent, kMpiPageTypeManufacturing, 7,
       MPI_IOCSTATUS_CONFIG_INVALID_PAGE},
      {"its header", kMpiConfigActionHeader, kMpiPageTypeManufacturing, 7, MPI_IOCSTATUS_CONFIG_INVALID_PAGE},
      {"a write of a read-only page", kMpiConfigActionWriteCurrent, kMpiPageTypeIoc, 0,
       MPI_IOCSTATUS_CONFIG_INVALID_ACTION},
      {"NVRAM of a read-only page", kMpiConfigActionWriteNvram, kMpiExtPageTypeSasIoUnit, 0,
       MPI_IOCSTATUS_CONFIG_INVALID_ACTION},
      {"a write of an absent page", kMpiConfigActionWriteCurrent, kMpiPageTypeIoUnit, 42,
       MPI_IOCSTATUS_CONFIG_INVALID_PAGE},
      {"an action there is not", 9, kMpiPageTypeIoc, 0, MPI_IOCSTATUS_CONFIG_INVALID_ACTION},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Every case, even a read or a header request, is sent with 40 bytes to write, so data is at
    // hand in each one that could wrongly reach the state.
    std::vector<uint8_t> b = ioc_support::mpiRequest(
        {ioc_support::configFrame(c.action, c.type, c.number), kMpiDirWrite, std::vector<uint8_t>(40, 1), 0});
    // The driver accepts all of these requests. The refusal is the adapter's and is found in the
    // reply's IOC status.
    ASSERT_EQ(0u, sendRequest(port, b));
    EXPECT_EQ(c.status, ioc_support::iocStatus(b));
  }
  EXPECT_EQ(before, machine.state().dump());
}

// A fixture names a page by type, number and address, in decimal or hex; any other key is a
// damaged state, not a page nobody asks for.
TEST(IocEmulator, FixturePageKeysAreCheckedWhenRead) {
  // The three accepted keys name the same page: type 9, number 10, address 0, with the address 0
  // when left out. The others have too few or too many parts, an empty part, a type that does not
  // fit a byte, or a word in place of a number.
  struct Case {
    const char *key;
    uint32_t error;
  } cases[] = {{"9/10", 0}, {"0x09/0x0A", 0}, {"0x09/10/0", 0}, {"0x09", emu::kErrorStateUnusable},
               {"0x09/10/0/1", emu::kErrorStateUnusable}, {"0x109/10", emu::kErrorStateUnusable},
               {"0x09//10", emu::kErrorStateUnusable}, {"mfg/10", emu::kErrorStateUnusable}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    // A new machine for each key, because a damaged state would spoil the cases after it.
    EmulatedMachine machine;
    machine.edit([&](nlohmann::json &m) {
      // The two literals join into 16 hex digits, a page of 8 bytes: a 4-byte header and a first
      // data byte of 7.
      m["ports"][2]["adapter"]["pages"] = {{c.key, {{"current", "00000000" "07000000"}}}};
    });
    OpenPort port(kIt);
    std::vector<uint8_t> b = ioc_support::mpiRequest(
        {ioc_support::configFrame(kMpiConfigActionReadCurrent, kMpiPageTypeManufacturing, 10), kMpiDirRead, {}, 8});
    // The key is judged when a request needs the state, so the error comes from the request and
    // the open is not checked.
    EXPECT_EQ(c.error, sendRequest(port, b));
    if (c.error == 0) {
      // Index 4 is the first byte after the header, the 7 of the fixture.
      EXPECT_EQ(7, ioc_support::readData(b)[4]);
    }
  }
}

TEST(IocEmulator, AdapterNotReadyRefusesPagesWithItsLogInfo) {
  EmulatedMachine machine;
  machine.edit([](nlohmann::json &m) { m["ports"][3]["adapter"]["not_ready"] = true; });
  OpenPort port(kIr3);
  // Asks only for the page's header, so no data transfer is given. Even that is refused while the
  // adapter is not ready.
  std::vector<uint8_t> b = ioc_support::mpiRequest(
      {ioc_support::configFrame(kMpiConfigActionHeader, kMpiPageTypeIoc, 0)});
  ASSERT_EQ(0u, sendRequest(port, b));
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_ACTION, ioc_support::iocStatus(b));
  // Only the bits under the mask identify the condition, so the rest of the log info is left out
  // of the comparison.
  EXPECT_EQ(kLogInfoNotReady, ioc_support::logInfo(b) & kLogInfoNotReadyMask);
  EXPECT_EQ(0, facts(port).iocStatus) << "the facts still answer";
}

// A fixture's own copy of a page replaces the model's; the store's header says its length.
TEST(IocEmulator, FixtureCopyOfAPageReplacesTheModel) {
  EmulatedMachine machine;
  machine.edit([](nlohmann::json &m) {
    // Each group of 8 digits is 4 bytes, so the page is 16 bytes long. Only the default copy is
    // given, and a read of the current copy must fall back to it. The header is all zero here, yet
    // the answer has to carry the right length and number, so those are filled in by the adapter.
    m["ports"][2]["adapter"]["pages"] = {{"0x09/10", {{"default", "00000000" "01000000" "00000000" "02000000"}}}};
  });
  OpenPort port(kIt);
  const std::vector<uint8_t> page = ioc_support::readPage(port, kMpiConfigActionReadCurrent,
                                                          kMpiPageTypeManufacturing, 10);
  ASSERT_EQ(16u, +page.size());
  EXPECT_EQ(4, page[1]) << "four dwords";
  EXPECT_EQ(10, page[2]);
  // The two data fields come from the fixture's second and fourth groups.
  EXPECT_EQ(1, page[offsetof(MPI_MANUFACTURING_PAGE10, valid)]);
  EXPECT_EQ(2, page[offsetof(MPI_MANUFACTURING_PAGE10, oemFlags)]);
}

TEST(IocEmulator, UploadsReadTheFlashImages) {
  EmulatedMachine machine;
  OpenPort port(kIt);
  // Reads `size` bytes of an image from `offset` and hands back the IOC status and the image's
  // whole size through the pointers. The data is returned whatever the status, so callers that use
  // it check the status or the contents themselves.
  auto upload = [&](uint8_t type, uint32_t offset, uint32_t size, uint16_t *status, uint32_t *actual) {
    MPI_FW_UPLOAD_REQUEST u = {};
    u.imageType = type;
    u.function = MPI_FUNCTION_FW_UPLOAD;
    u.imageOffset = offset;
    u.imageSize = size;
    std::vector<uint8_t> frame(sizeof u);
    std::memcpy(frame.data(), &u, sizeof u);
    std::vector<uint8_t> b = ioc_support::mpiRequest({frame, kMpiDirRead, {}, size});
    EXPECT_EQ(0u, sendRequest(port, b));
    *status = ioc_support::iocStatus(b);
    *actual = recordAt<MPI_FW_UPLOAD_REPLY>(b, kMpiReplyOffset).actualImageSize;
    return std::vector<uint8_t>(ioc_support::readData(b), ioc_support::readData(b) + size);
  };
  uint16_t status = 0;
  uint32_t size = 0;
  // A request for 0 bytes transfers nothing and serves to learn the image's size, here 16 << 20,
  // or 16 MiB.
  upload(kMpiFwImageFlash, 0, 0, &status, &size);
  EXPECT_EQ(0, status);
  EXPECT_EQ(16u << 20, size);
  // 256 bytes are enough for the header fields read below. After the call `size` holds the full
  // size of the firmware image, not the 256 that were asked for.
  const std::vector<uint8_t> fw = upload(kMpiFwImageFirmware, 0, 256, &status, &size);
  EXPECT_EQ(0, status);
  EXPECT_EQ(0x2290, recordAt<uint16_t>(fw, kFwHeaderProductId));
  EXPECT_EQ(0x10000300u, recordAt<uint32_t>(fw, kFwHeaderFwVersion));
  // The first header holds the offset of a second one. Uploading from there must show the same
  // firmware version, which also proves that the image offset is honoured.
  const uint32_t second = recordAt<uint32_t>(fw, kFwHeaderOffsetWord);
  const std::vector<uint8_t> again = upload(kMpiFwImageFirmware, second, 256, &status, &size);
  EXPECT_EQ(0x10000300u, recordAt<uint32_t>(again, kFwHeaderFwVersion));
  // The piece starts 16 bytes before the end and asks for 32, so it runs 16 bytes over. `size` is
  // passed by value and thus read before the call writes the new one.
  upload(kMpiFwImageFirmware, size - 16, 32, &status, &size);
  EXPECT_EQ(MPI_IOCSTATUS_INVALID_FIELD, status) << "a piece past the image's end";
  // First asks the region's size with an empty upload, then reads the region in one piece of that
  // size.
  upload(kMpiFwImageBiosRegion, 0, 0, &status, &size);
  const std::vector<uint8_t> bios = upload(kMpiFwImageBiosRegion, 0, size, &status, &size);
  // The region's images: x86 BIOS then EFI, the last one marked, each summing to 0.
  size_t at = 0;
  std::vector<int> types;
  // Each image starts with the 0xAA55 signature. The word at 24 is the offset of its PCIR
  // structure, counted from the image's own start and not from the region's.
  while (at + 512 <= bios.size()) {
    // An ASSERT, because the offsets taken from this image below would mean nothing without the
    // signature.
    ASSERT_EQ(0xAA55, recordAt<uint16_t>(bios, at));
    const size_t pcir = at + recordAt<uint16_t>(bios, at + 24);
    ASSERT_EQ("PCIR", std::string(reinterpret_cast<const char *>(&bios[pcir]), 4));
    // PCIR gives the image length at 16 in units of 512 bytes, the code type at 20, and at 21 a
    // byte whose top bit marks the last image.
    const size_t length = recordAt<uint16_t>(bios, pcir + 16) * 512u;
    uint8_t sum = 0;
    // The cast keeps the sum to one byte, so it is the checksum modulo 256, taken over the image's
    // whole length.
    for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + bios[at + i]);
    EXPECT_EQ(0, sum);
    types.push_back(bios[pcir + 20]);
    at += length;
    // Checked after `at` has moved on, so `at` ends up just past the last image and can be
    // compared with the region's size below.
    if (bios[pcir + 21] & 0x80) break;
  }
  EXPECT_EQ((std::vector<int>{0, 3}), types);
  EXPECT_EQ(bios.size(), at);
  // An unknown image type is not an error: the status is success and the size is 0.
  upload(13, 0, 0, &status, &size);
  EXPECT_EQ(0, status);
  EXPECT_EQ(0u, size) << "an image type this adapter does not hold";
}

TEST(IocEmulator, ToolboxReadsThePsocVersionWhereTheBoardHasOne) {
  EmulatedMachine machine("it_psoc.json");
  // Sends the same toolbox read to whichever port is given, opening it just for this request. The
  // IOC status goes out through the pointer, and the 8 data bytes are returned even if the request
  // failed.
  auto version = [](uint32_t portNumber, uint16_t *status) {
    OpenPort port(portNumber);
    MPI_TOOLBOX_ISTWI_REQUEST t = {};
    t.tool = kMpiToolboxIstwi;
    t.function = MPI_FUNCTION_TOOLBOX;
    t.msgFlags = 1;
    t.action = kMpiIstwiRead;
    t.rxDataLength = kMpiPsocVersionSize;
    t.deviceAddress = kMpiIstwiAddressPsocVersion;
    std::vector<uint8_t> frame(kMpiToolboxIstwiSendSize);
    // Copies only as many bytes of the structure as the frame holds, which is the part of it that
    // is sent.
    std::memcpy(frame.data(), &t, frame.size());
    std::vector<uint8_t> b = ioc_support::mpiRequest({frame, kMpiDirRead, {}, kMpiPsocVersionSize});
    EXPECT_EQ(0u, sendRequest(port, b));
    *status = ioc_support::iocStatus(b);
    return std::vector<uint8_t>(ioc_support::readData(b), ioc_support::readData(b) + 8);
  };
  uint16_t status = 0;
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 0, 3, 0, 4, 0, 5}), version(kIt, &status));
  EXPECT_EQ(0, status);
  // The IR3 adapter of this fixture has no such device. Its driver call still succeeds, and the
  // refusal is in the IOC status.
  version(kIr3, &status);
  EXPECT_EQ(MPI_IOCSTATUS_INVALID_FIELD, status);
}

// Faults by the adapter's own keys, and the OS errors of its driver call.
TEST(IocEmulator, FaultsMatchTheAdaptersKeysAndAnswerInItsForm) {
  // The requests are built once and each case copies the one it needs, because sending overwrites
  // the buffer.
  const std::vector<uint8_t> mfg0Read = ioc_support::mpiRequest(
      {ioc_support::configFrame(kMpiConfigActionReadCurrent, kMpiPageTypeManufacturing, 0), kMpiDirRead, {}, 76});
  const std::vector<uint8_t> mfg5Read = ioc_support::mpiRequest(
      {ioc_support::configFrame(kMpiConfigActionReadCurrent, kMpiPageTypeManufacturing, 5), kMpiDirRead, {}, 144});
  const std::vector<uint8_t> adapterPage = ioc_support::driverRequest(kDriverFunctionAdapterInfo, 80);
  // `error` is the result of the driver call, while `status` and `logInfo` come from the reply
  // frame. All keys of a fault have to match: page 9 with number 0 hits the read of manufacturing
  // page 0 and lets page 5 pass. A function name that does not exist is no mere mismatch but makes
  // the state unusable for the request.
  struct Case {
    const char *what;
    nlohmann::json fault;
    std::vector<uint8_t> request;
    uint32_t error;
    // Used when the call fails, or when a driver function is asked, whose answer has no reply
    // frame.
    int status; // -1: not looked at
    uint32_t logInfo;
  } cases[] = {
      {"ioc_status by page and number", {{"page", 9}, {"page_number", 0}, {"action", "ioc_status"}, {"ioc_status", 0x22}},
       mfg0Read, 0, 0x22, 0},
      {"another page number passes", {{"page", 9}, {"page_number", 0}, {"action", "ioc_status"}, {"ioc_status", 0x22}},
       mfg5Read, 0, 0, 0},
      {"ioc_status with log info", {{"mpi_function", MPI_FUNCTION_CONFIG}, {"action", "ioc_status"},
                                    {"ioc_status", 0x20}, {"log_info", "0xF0001"}},
       mfg0Read, 0, 0x20, 0xF0001},
      {"busy: the IOC's busy status", {{"mpi_function", MPI_FUNCTION_CONFIG}, {"action", "busy"}}, mfg0Read, 0, MPI_IOCSTATUS_BUSY, 0},
      {"the function by its name", {{"mpi_function", "config"}, {"action", "busy"}}, mfg0Read, 0, MPI_IOCSTATUS_BUSY, 0},
      {"another function by its name", {{"mpi_function", "fw_upload"}, {"action", "busy"}}, mfg0Read, 0, 0, 0},
      {"a name no function has: the state is damaged", {{"mpi_function", "nonsense"}, {"action", "busy"}},
       mfg0Read, emu::kErrorStateUnusable, -1, 0},
      {"driver function", {{"driver_function", 1}, {"action", "os_error"}, {"error", 170}}, adapterPage, 170, -1, 0},
      {"driver function of another number", {{"driver_function", 3}, {"action", "os_error"}, {"error", 170}}, adapterPage, 0, -1, 0},
      {"no resources", {{"action", "os_error"}, {"error", 1450}}, mfg0Read, 1450, -1, 0},
      {"device gone", {{"protocol", "MPI"}, {"action", "os_error"}, {"error", 55}}, adapterPage, 55, -1, 0},
      {"a VKI key never matches", {{"opcode", "0x01010000"}, {"action", "os_error"}, {"error", 31}}, mfg0Read, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedMachine machine;
    // The table is const, so the fault is copied before the port is added that ties it to the IT
    // adapter.
    nlohmann::json fault = c.fault;
    fault["port"] = kIt;
    machine.addFault(fault);
    OpenPort port(kIt);
    std::vector<uint8_t> b = c.request;
    EXPECT_EQ(c.error, sendRequest(port, b));
    if (c.status >= 0) {
      EXPECT_EQ(c.status, ioc_support::iocStatus(b));
      EXPECT_EQ(c.logInfo, ioc_support::logInfo(b));
    }
  }
}

// An IOC status has no place in a VKI frame: the fault leaves the RAID controller's requests
// to its firmware.
TEST(IocEmulator, IocStatusFaultsActOnMpiRequestsOnly) {
  EmulatedMachine machine;
  // One fault names the RAID controller's port, the other no port at all, so both could apply to
  // the VKI frame below. Only the second can reach the IT adapter.
  machine.addFault({{"port", kRaid}, {"action", "ioc_status"}});
  machine.addFault({{"action", "ioc_status"}, {"ioc_status", 4}});
  OpenPort raid(kRaid);
  std::vector<uint8_t> frame = vkiRequest();
  ASSERT_EQ(0u, sendRequest(raid, frame));
  // The frame's command is all zero, and "unsupported" is the firmware's own answer to it. Its
  // presence shows that the request passed both faults and was handled as usual.
  EXPECT_EQ(kFwCommandUnsupported, frame[vki_wire::kFrameAreaOffset + vki_wire::kFrameStatus]);
  OpenPort it(kIt);
  std::vector<uint8_t> b = factsRequest();
  ASSERT_EQ(0u, sendRequest(it, b));
  EXPECT_EQ(4, ioc_support::iocStatus(b));
}

TEST(IocEmulator, OpenFaultsAndShortOrGarbledAnswers) {
  EmulatedMachine machine;
  // A count of 1 uses the fault up at its first match. The first open fails with error 5 and the
  // next one, of the same port, succeeds.
  machine.addFault({{"port", kIr3}, {"action", "open_error"}, {"error", 5}, {"count", 1}});
  EXPECT_EQ(5u, OpenPort(kIr3).openError());
  EXPECT_EQ(0u, OpenPort(kIr3).openError());

  const std::vector<uint8_t> read = ioc_support::mpiRequest(
      {ioc_support::configFrame(kMpiConfigActionReadCurrent, kMpiPageTypeManufacturing, 0), kMpiDirRead, {}, 76});
  machine.addFault({{"port", kIt}, {"page", 9}, {"action", "short"}, {"length", 24}, {"count", 1}});
  OpenPort port(kIt);
  std::vector<uint8_t> b = read;
  uint32_t returned = 0;
  ASSERT_EQ(0u, sendRequest(port, b, &returned));
  // The returned length counts from the start of the buffer, so a cut to 24 bytes is the reply
  // offset plus 24.
  EXPECT_EQ(kMpiReplyOffset + 24u, returned) << "the answer ends inside the reply frame";

  // Added while the port is open, and it still takes effect on the next request. With a count of 1
  // it is spent there, so the same request sent again gives the true data to compare with.
  machine.addFault({{"port", kIt}, {"page", 9}, {"action", "garble"}, {"seed", 7}, {"count", 1}});
  std::vector<uint8_t> garbled = read;
  ASSERT_EQ(0u, sendRequest(port, garbled, &returned));
  std::vector<uint8_t> clean = read;
  ASSERT_EQ(0u, sendRequest(port, clean));
  EXPECT_EQ(0, ioc_support::iocStatus(garbled)) << "the reply frame is kept";
  // Only the 76 bytes of page data are compared, since the garbling must show there and nowhere in
  // the status checked above.
  EXPECT_NE(std::vector<uint8_t>(ioc_support::readData(clean), ioc_support::readData(clean) + 76),
            std::vector<uint8_t>(ioc_support::readData(garbled), ioc_support::readData(garbled) + 76));
}

TEST(IocEmulator, TraceDescribesMessagesAndDriverFunctions) {
  EmulatedMachine machine;
  OpenPort port(kIt);
  // Started after the port is open, so that the trace holds just the two requests sent below.
  // Their results are not looked at, as the test is about what was recorded.
  emu::startRequestTrace();
  std::vector<uint8_t> page = ioc_support::driverRequest(kDriverFunctionAdapterInfo, 80);
  sendRequest(port, page);
  std::vector<uint8_t> config = ioc_support::mpiRequest(
      {ioc_support::configFrame(kMpiConfigActionHeader, kMpiExtPageTypeSasPhy, 0, 3)});
  sendRequest(port, config);
  // The records are copied out before the trace is stopped, and the checks then work on the copy.
  const std::vector<emu::TracedRequest> trace = emu::requestTrace();
  emu::stopRequestTrace();
  ASSERT_EQ(2u, trace.size());
  EXPECT_STREQ("MPI", trace[0].protocol);
  EXPECT_EQ(1, trace[0].driverFunction);
  // -1 marks a field that does not apply: a driver function carries no MPI message.
  EXPECT_EQ(-1, trace[0].mpiFunction);
  EXPECT_EQ(MPI_FUNCTION_CONFIG, trace[1].mpiFunction);
  // The traced type is the extended one that was asked for, not the general "extended" marker of
  // the page header.
  EXPECT_EQ(kMpiExtPageTypeSasPhy, trace[1].pageType);
  EXPECT_EQ(0, trace[1].configAction);
  EXPECT_EQ(0, trace[1].iocStatus);
}

namespace {

// Physical disk page 0 of the RAID physical disk `number`.
MPI_RAID_PHYS_DISK_PAGE0 physDiskPage(const OpenPort &port, uint8_t number) {
  return recordAt<MPI_RAID_PHYS_DISK_PAGE0>(
      ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiPageTypeRaidPhysDisk, 0,
                            kMpiPgadPhysDiskNumber | number),
      0);
}

}  // namespace

// The IR3 adapter's active configuration leads to its RAID 1 volume and the volume to its
// members' pages, whose states follow the drives'; an IT adapter has none of these pages.
TEST(IocEmulator, RaidPagesDescribeTheIr3Volume) {
  EmulatedMachine machine;
  // A null state leaves the machine as it was built. The cases share one machine, so the edits of
  // the second stay in force after it.
  struct Case {
    const char *what;
    const char *volumeState;
    const char *memberState;
    uint8_t volume;
    uint8_t member;
  } cases[] = {
      {"the built-in volume", nullptr, nullptr, kMpiRaidVolStateOptimal, kMpiRaidPdStateOptimal},
      {"a member gone offline", "degraded", "offline", kMpiRaidVolStateDegraded, kMpiRaidPdStateOffline},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.volumeState != nullptr) {
      machine.edit([&](nlohmann::json &m) {
        // The volume's state and the drive's are set separately, and each page must report its
        // own. The index 1 picks the second member, whose page is read at the end of the loop.
        m["ports"][3]["adapter"]["volumes"][0]["state"] = c.volumeState;
        m["ports"][3]["adapter"]["drives"][1]["raid_state"] = c.memberState;
      });
    }
    // Opened after the edit, so the pages are read from the changed state.
    OpenPort port(kIr3);
    const std::vector<uint8_t> config = ioc_support::readPage(
        port, kMpiConfigActionReadCurrent, kMpiExtPageTypeRaidConfig, 0, kMpiPgadRaidConfigActive);
    const auto head = recordAt<MPI_RAID_CONFIG_PAGE0>(config, 0);
    // Three elements: the volume and its two members. The elements start at byte 48, after the
    // page's fixed head.
    ASSERT_EQ(3, +head.numElements);
    ASSERT_EQ(48u + 3 * sizeof(MPI_RAIDCONFIG0_ELEMENT), config.size());
    const auto volumeElement = recordAt<MPI_RAIDCONFIG0_ELEMENT>(config, 48);
    EXPECT_EQ(kMpiRaidConfigElementVolume, +volumeElement.elementFlags & kMpiRaidConfigElementTypeMask);
    // The handle comes from the configuration's volume element, so this read fails if the two
    // pages do not agree about the volume.
    const auto volume = recordAt<MPI_RAID_VOLUME_PAGE0>(
        ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiPageTypeRaidVolume, 0,
                              kMpiPgadRaidVolumeHandle | volumeElement.volDevHandle),
        0);
    EXPECT_EQ(+volumeElement.volDevHandle, +volume.devHandle);
    EXPECT_EQ(kMpiRaidVolTypeRaid1, +volume.volumeType);
    EXPECT_EQ(c.volume, +volume.volumeState);
    EXPECT_EQ(2, +volume.numPhysDisks);
    // maxLba is the number of the last block, one less than the count: 1953525168 - 2048 is
    // 1953523120 blocks, the last of which is 1953523119.
    EXPECT_EQ(1953525168u - 2048 - 1, +volume.maxLba) << "a mirror holds one member's blocks";
    // Element 0 is the volume, so index 2 is the second member. Its disk number, not its device
    // handle, is what addresses the physical disk page.
    const auto second = recordAt<MPI_RAIDCONFIG0_ELEMENT>(config, 48 + 2 * sizeof(MPI_RAIDCONFIG0_ELEMENT));
    EXPECT_EQ(10, +second.physDiskDevHandle);
    const auto disk = physDiskPage(port, second.physDiskNum);
    EXPECT_EQ(10, +disk.devHandle);
    EXPECT_EQ(c.member, +disk.physDiskState);
  }
  OpenPort it(kIt);
  uint16_t status = 0;
  ioc_support::readPage(it, kMpiConfigActionReadCurrent, kMpiExtPageTypeRaidConfig, 0,
                        kMpiPgadRaidConfigActive, &status);
  EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status);
}

// The IR3 adapter as it leaves the factory, and without drives, answers every RAID page with
// "invalid page" (there is no configuration); with spares alone its active configuration holds
// the spares and no volume, and the spare is physical disk 0.
TEST(IocEmulator, RaidPagesOfAnAdapterWithoutVolumes) {
  struct Case {
    const char *fixture;
    bool spare;
  };
  const Case cases[] = {{"ir3_factory.json", false}, {"adapters_no_drives.json", false}, {"ir3_spares_only.json", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixture);
    EmulatedMachine machine(c.fixture);
    OpenPort port(kIr3);
    // Starts with a value that is neither of the expected results, so a read that left the status
    // alone would not pass.
    uint16_t status = 0xFFFF;
    const std::vector<uint8_t> config = ioc_support::readPage(
        port, kMpiConfigActionReadCurrent, kMpiExtPageTypeRaidConfig, 0, kMpiPgadRaidConfigActive, &status);
    if (c.spare) {
      ASSERT_EQ(MPI_IOCSTATUS_SUCCESS, status);
      const auto head = recordAt<MPI_RAID_CONFIG_PAGE0>(config, 0);
      EXPECT_EQ(0, +head.numVolumes);
      EXPECT_EQ(0, +head.numPhysDisks);
      EXPECT_EQ(1, +head.numHotSpares);
      ASSERT_EQ(1, +head.numElements);
      // With no volume the spare is the first and only element, directly after the 48-byte head.
      const auto element = recordAt<MPI_RAIDCONFIG0_ELEMENT>(config, 48);
      EXPECT_EQ(kMpiRaidConfigElementHotSpare, +element.elementFlags & kMpiRaidConfigElementTypeMask);
      EXPECT_EQ(12, +element.physDiskDevHandle);
      const auto disk = physDiskPage(port, element.physDiskNum);
      EXPECT_EQ(0, +element.physDiskNum);
      EXPECT_EQ(12, +disk.devHandle);
      EXPECT_EQ(kMpiRaidPdStateHotSpare, +disk.physDiskState);
    } else {
      EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status);
      // Besides asking for the active configuration, the pages can be walked with "get next". 0xFF
      // starts the walk where numbers are a byte, as 0xFFFF does for the volume handles below.
      ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiExtPageTypeRaidConfig, 0,
                            kMpiPgadRaidConfigGetNextNumber | 0xFF, &status);
      EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status) << "no configuration to walk";
      ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiPageTypeRaidPhysDisk, 0,
                            kMpiPgadPhysDiskGetNextNumber | 0xFF, &status);
      EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status) << "no physical disk";
    }
    // Asked for all three fixtures: spares alone make a configuration but still no volume.
    ioc_support::readPage(port, kMpiConfigActionReadCurrent, kMpiPageTypeRaidVolume, 0,
                          kMpiPgadRaidVolumeGetNextHandle | 0xFFFF, &status);
    EXPECT_EQ(MPI_IOCSTATUS_CONFIG_INVALID_PAGE, status) << "no volume";
  }
}

}  // namespace ioc_emulator_test
