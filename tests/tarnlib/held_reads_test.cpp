// What the library holds of an adapter and when it reads it again: the commands that only
// read (a table of blocks, pass-through records among them), and against the emulated IT
// adapter an enclosure's page read once for its drives until a command that may change the
// adapter, or the library's restart, has it read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "emu/emulator.h"
#include "emu/request_trace.h"
#include "tarnlib/config_pages.h"
#include "tarnlib/copy_trait.h"
#include "tarnlib/drive_queries.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/passthru.h"
#include "tarnlib/pd_cache.h"
#include "tarnlib/tarnlib.h"
#include "tests/support/emulated_machine.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/mpi/pages.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_pd_info.h"
#include "wire/vki/vx_pd_list.h"

namespace held_reads_test {

namespace {

using tarnlib_test::block;

constexpr uint32_t kItId = 0x05000000;

// A pass-through block over a record of `size` bytes, its head filled by `fill`.
struct Record {
  std::vector<uint8_t> bytes;
  TL_DCMD_INPUT_S input = {};
  VX_SAS_CONFIG_PAGE page = {};
};

TL_LIB_CMD_PARAM_S passThrough(uint8_t cmd, Record &r) {
  return block(TL_PASSTHRU_CMD_TYPE, cmd, kItId, r.bytes.data(), static_cast<uint32_t>(r.bytes.size()));
}

Record scsi(std::initializer_list<uint8_t> cdb) {
  Record r;
  r.bytes.assign(TL_SCSI_PASSTHRU_HDR_LEN, 0);
  r.bytes[offsetof(TL_SCSI_PASSTHRU_S, cdbLength)] = static_cast<uint8_t>(cdb.size());
  std::copy(cdb.begin(), cdb.end(), r.bytes.begin() + offsetof(TL_SCSI_PASSTHRU_S, cdb));
  return r;
}

// An SMP record with 8 bytes of response room, then the request frame (type, function).
Record smp(uint8_t function) {
  Record r;
  r.bytes.assign(TL_SMP_PASSTHRU_HDR_LEN + 8 + 4, 0);
  const uint32_t room = 8, request = 4;
  std::memcpy(&r.bytes[offsetof(TL_SMP_PASSTHRU_S, responseLength)], &room, 4);
  std::memcpy(&r.bytes[offsetof(TL_SMP_PASSTHRU_S, requestLength)], &request, 4);
  r.bytes[TL_SMP_PASSTHRU_HDR_LEN + room] = 0x40;
  r.bytes[TL_SMP_PASSTHRU_HDR_LEN + room + 1] = function;
  return r;
}

Record stp(uint8_t command) {
  Record r;
  r.bytes.assign(TL_STP_PASSTHRU_HDR_LEN, 0);
  r.bytes[offsetof(TL_STP_PASSTHRU_S, commandFis)] = 0x27;
  r.bytes[offsetof(TL_STP_PASSTHRU_S, commandFis) + 2] = command;
  return r;
}

Record nvmeCommand(uint8_t opcode) {
  Record r;
  r.bytes.assign(TL_NVME_PASSTHRU_HDR_LEN, 0);
  r.bytes[offsetof(TL_NVME_ENCAP_PASSTHRU_S, nvmeCmd)] = opcode;
  return r;
}

// The emulated firmware command: the opcode, and for the page opcode the page action.
Record firmware(uint32_t opcode, uint8_t action = 0) {
  Record r;
  r.page.action = action;
  r.input.opcode = opcode;
  r.input.dataTransferLength = sizeof r.page;
  r.input.pData = &r.page;
  r.bytes.assign(sizeof r.input, 0);
  return r;
}

TL_LIB_CMD_PARAM_S firmwareBlock(Record &r) {
  std::memcpy(r.bytes.data(), &r.input, sizeof r.input);
  return passThrough(TL_DCMD_PASSTHRU, r);
}

TEST(HeldReads, TheCommandsThatOnlyRead) {
  struct Case {
    const char *name;
    TL_LIB_CMD_PARAM_S block;
    bool reads;
  };
  Record inquiry = scsi({0x12, 0, 0, 0, 0x60, 0}), writeBuffer = scsi({0x3B, 5, 0, 0, 0, 0, 0, 0, 0, 0});
  Record identify = scsi({0xA1, 0x08, 0x0B, 0, 0, 0, 0, 0, 0, 0xEC, 0, 0});
  Record microcode = scsi({0xA1, 0x0A, 0x06, 0x07, 0, 0, 0, 0, 0, 0x92, 0, 0});
  Record noCdb = scsi({});
  Record discover = smp(0x10), phyControl = smp(0x91);
  Record ataIdentify = stp(0xEC), ataMicrocode = stp(0x92);
  Record nvmeIdentify = nvmeCommand(0x06), nvmeCommit = nvmeCommand(0x10);
  Record pageRead = firmware(VX_DCMD_SAS_CONFIG_PAGE, mpi_wire::kMpiConfigActionReadNvram);
  Record pageWrite = firmware(VX_DCMD_SAS_CONFIG_PAGE, mpi_wire::kMpiConfigActionWriteNvram);
  Record connectors = firmware(VX_DCMD_SAS_CONFIG_GET_CONNECTORS);
  Record prepare = firmware(VX_DCMD_CTRL_DEV_FW_DOWNLOAD);
  TL_LIB_CMD_PARAM_S shortScsi = passThrough(TL_SCSI_PASSTHRU, inquiry);
  shortScsi.dataSize = TL_SCSI_PASSTHRU_HDR_LEN - 1;
  const Case cases[] = {
      {"library-wide commands name no adapter", block(TL_SYSTEM_CMD_TYPE, TL_SET_LIB_PARAMS), true},
      {"the controller record", block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO), true},
      {"an image upload", block(TL_CTRL_CMD_TYPE, TL_UPLOAD_CTRL_IMAGE), true},
      {"a flash", block(TL_CTRL_CMD_TYPE, TL_FLASH_CTRL), false},
      {"a reset", block(TL_CTRL_CMD_TYPE, TL_RESET_CTRL), false},
      {"a drive record", block(TL_PD_CMD_TYPE, TL_GET_PD_INFO), true},
      {"a locate", block(TL_PD_CMD_TYPE, TL_START_LOCATE_PD), false},
      {"a hot spare", block(TL_PD_CMD_TYPE, TL_MAKE_HOT_SPARE), false},
      {"a volume's record", block(TL_LD_CMD_TYPE, TL_GET_LD_INFO), true},
      {"a volume deleted", block(TL_LD_CMD_TYPE, TL_DELETE_LD), false},
      {"the configuration read", block(TL_CONFIG_CMD_TYPE, TL_READ_CONFIG), true},
      {"a configuration added", block(TL_CONFIG_CMD_TYPE, TL_ADD_CONFIG), false},
      {"the event details", block(TL_EVENT_CMD_TYPE, TL_GET_EVENT_DETAILS), true},
      {"the event log cleared", block(TL_EVENT_CMD_TYPE, TL_CLEAR_EVENT_LOG), false},
      {"an enclosure's status", block(TL_ENCL_CMD_TYPE, TL_GET_ENCL_STATUS), true},
      {"an enclosure element set", block(TL_ENCL_CMD_TYPE, TL_SET_ENCL_ELEMENT), false},
      {"an unknown type", block(5, 0), false},
      {"INQUIRY", passThrough(TL_SCSI_PASSTHRU, inquiry), true},
      {"WRITE BUFFER", passThrough(TL_SCSI_PASSTHRU, writeBuffer), false},
      {"ATA IDENTIFY through SCSI", passThrough(TL_SCSI_PASSTHRU, identify), true},
      {"ATA DOWNLOAD MICROCODE through SCSI", passThrough(TL_SCSI_PASSTHRU, microcode), false},
      {"a CDB of no bytes", passThrough(TL_SCSI_PASSTHRU, noCdb), false},
      {"a SCSI record shorter than its head", shortScsi, false},
      {"SMP DISCOVER", passThrough(TL_SMP_PASSTHRU, discover), true},
      {"SMP PHY CONTROL", passThrough(TL_SMP_PASSTHRU, phyControl), false},
      {"SATA IDENTIFY DEVICE", passThrough(TL_STP_PASSTHRU, ataIdentify), true},
      {"SATA DOWNLOAD MICROCODE", passThrough(TL_STP_PASSTHRU, ataMicrocode), false},
      {"NVMe Identify", passThrough(TL_NVME_ENCAP_PASSTHRU, nvmeIdentify), true},
      {"NVMe firmware commit", passThrough(TL_NVME_ENCAP_PASSTHRU, nvmeCommit), false},
      {"a configuration page read", firmwareBlock(pageRead), true},
      {"a configuration page written", firmwareBlock(pageWrite), false},
      {"the connector list", firmwareBlock(connectors), true},
      {"a drive prepared for its microcode", firmwareBlock(prepare), false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.reads, tarnlib::CommandOnlyReads(c.block)) << c.name;
  }
}

class HeldReadsEmulated : public ::testing::Test {
 protected:
  void TearDown() override {
    emu::stopRequestTrace();
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
  }
  // The requests of the drive records of the IT adapter's drives that `counted` counts, the
  // records read one entry each.
  static int recordRequests(const std::vector<uint16_t> &drives, bool (*counted)(const emu::TracedRequest &),
                            uint32_t ctrlId = kItId, TL_ENTRY entry = ProcessLibCommandIT) {
    emu::startRequestTrace();
    for (uint16_t deviceId : drives) {
      VX_PD_INFO info = {};
      TL_LIB_CMD_PARAM_S b = block(TL_PD_CMD_TYPE, TL_GET_PD_INFO, ctrlId, &info, sizeof info);
      b.devId = deviceId;
      EXPECT_EQ(TL_SUCCESS, entry(&b)) << deviceId;
    }
    int n = 0;
    for (const emu::TracedRequest &r : emu::requestTrace()) n += counted(r);
    emu::stopRequestTrace();
    return n;
  }
  // The SAS enclosure page 0 reads of the drive records of an IT adapter's first two drives,
  // both in its one enclosure.
  static int enclosurePageReads(uint32_t ctrlId = kItId) {
    const auto counted = [](const emu::TracedRequest &r) {
      return r.configAction == mpi_wire::kMpiConfigActionReadCurrent &&
             r.pageType == mpi_wire::kMpiExtPageTypeEnclosure && r.pageNumber == 0;
    };
    return recordRequests({0, 1}, counted, ctrlId);
  }
  // The adapter's disks (not its enclosures' own devices), at most `most` of them.
  static std::vector<uint16_t> disksOf(TL_ENTRY entry, uint32_t ctrlId, size_t most) {
    std::vector<uint8_t> raw(kVxPdListHeaderSize + 64 * sizeof(VX_PD_ADDRESS), 0);
    TL_LIB_CMD_PARAM_S listed =
        block(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, ctrlId, raw.data(), static_cast<uint32_t>(raw.size()));
    EXPECT_EQ(TL_SUCCESS, entry(&listed));
    uint32_t count = 0;
    std::memcpy(&count, &raw[4], sizeof count);
    std::vector<uint16_t> disks;
    for (uint32_t i = 0; i < std::min<uint32_t>(count, 64) && disks.size() < most; ++i) {
      VX_PD_ADDRESS a = {};
      std::memcpy(&a, &raw[kVxPdListHeaderSize + i * sizeof a], sizeof a);
      if (a.scsi_dev_type == VX_PD_DEVICE_DISK && a.device_id != a.encl_device_id) disks.push_back(a.device_id);
    }
    return disks;
  }
  test_support::EmulatedMachine machine;
};

TEST_F(HeldReadsEmulated, AnEnclosurePageIsReadOnceUntilACommandMayChangeTheAdapter) {
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  struct Case {
    const char *name;
    TL_LIB_CMD_PARAM_S before;  // sent before the two records
    int reads;
  };
  uint8_t record[512] = {};
  const Case cases[] = {
      {"the drives' first records", block(TL_CTRL_CMD_TYPE, TL_GET_PCI_INFO, kItId, record, 112), 1},
      {"after a command that reads", block(TL_CTRL_CMD_TYPE, TL_GET_PCI_INFO, kItId, record, 112), 0},
      {"after a locate", block(TL_PD_CMD_TYPE, TL_START_LOCATE_PD, kItId), 1},
      {"after a locate, held again", block(TL_CTRL_CMD_TYPE, TL_GET_PCI_INFO, kItId, record, 112), 0},
  };
  for (const Case &c : cases) {
    TL_LIB_CMD_PARAM_S b = c.before;
    ProcessLibCommandIT(&b);
    EXPECT_EQ(c.reads, enclosurePageReads()) << c.name;
  }
  // A library that starts again reads its adapters afresh.
  tarnlib_test::exitLibrary(ProcessLibCommandIT);
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  EXPECT_EQ(1, enclosurePageReads()) << "after a restart";
}

// The library's start walks each adapter's devices and then records its disks' firmware
// revisions: each drive is asked its INQUIRY once, the walk's answer serving the record.
TEST(DeviceQueries, TheStartAsksEachDriveItsInquiryOnce) {
  struct Copy {
    const char *name;
    TL_ENTRY entry;
    uint32_t port;
    size_t drives;  // asked through the SCSI request (the IR3 volume's members are not)
  };
  const Copy copies[] = {{"IT", ProcessLibCommandIT, 2, 4}, {"IR3", ProcessLibCommandIR3, 3, 2}};
  for (const Copy &c : copies) {
    SCOPED_TRACE(c.name);
    test_support::EmulatedMachine machine;
    emu::startRequestTrace();
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(c.entry, &list));
    std::map<std::vector<uint8_t>, int> sent;  // the SCSI requests carrying an INQUIRY
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      if (r.port != c.port || r.mpiFunction != MPI_FUNCTION_SCSI_IO_REQUEST ||
          r.sent.size() < sizeof(MPI_SCSI_IO_REQUEST)) {
        continue;
      }
      if (r.sent[offsetof(MPI_SCSI_IO_REQUEST, cdb)] == 0x12) ++sent[r.sent];
    }
    emu::stopRequestTrace();
    tarnlib_test::exitLibrary(c.entry);
    EXPECT_GE(sent.size(), c.drives);
    for (const auto &s : sent) {
      uint16_t handle = 0;
      std::memcpy(&handle, s.first.data(), sizeof handle);
      EXPECT_EQ(1, s.second) << "device handle " << handle;
    }
  }
}

// A rebuild of one adapter's drive cache has what is held of that adapter read again, and
// leaves what is held of the others.
TEST_F(HeldReadsEmulated, ARebuildOfOneAdaptersDrivesLeavesTheOthersHeldReads) {
  machine.edit([](nlohmann::json &m) {
    nlohmann::json port = m["ports"][2];
    port["port"] = 4;
    port["pci"]["bus"] = 0x3C;
    port["adapter"]["sas_address"] = "0x500605B0090A1D00";
    m["ports"].push_back(port);
  });
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  ASSERT_EQ(2u, list.count & 0xFFFF);
  const uint32_t first = list.ctrlId[0], second = list.ctrlId[1];
  EXPECT_EQ(1, enclosurePageReads(first)) << "the first adapter's first records";
  EXPECT_EQ(1, enclosurePageReads(second)) << "the second adapter's first records";
  ASSERT_EQ(TL_SUCCESS, tarnlib::UpdateCtrlCache<tarnlib::ItCopy>(second));
  EXPECT_EQ(0, enclosurePageReads(first)) << "the adapter not rebuilt";
  EXPECT_EQ(1, enclosurePageReads(second)) << "the adapter rebuilt";
}

// A drive's standard INQUIRY is held with the drive cache: the drive records of the entries
// that only read take what the start read, until a command that may change the adapter, or
// the library's restart, has it asked again.
TEST_F(HeldReadsEmulated, ADrivesInquiryIsAskedOnceUntilACommandMayChangeTheAdapter) {
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  // The adapter's first two disks.
  const std::vector<uint16_t> disks = disksOf(ProcessLibCommandIT, kItId, 2);
  ASSERT_EQ(2u, disks.size());
  // The standard INQUIRYs the records of the two disks send.
  const auto inquiries = [&disks] {
    return recordRequests(disks, [](const emu::TracedRequest &r) {
      if (r.mpiFunction != MPI_FUNCTION_SCSI_IO_REQUEST || r.sent.size() < sizeof(MPI_SCSI_IO_REQUEST)) return false;
      const uint8_t *cdb = &r.sent[offsetof(MPI_SCSI_IO_REQUEST, cdb)];
      return cdb[0] == 0x12 && (cdb[1] & 1) == 0;
    });
  };
  EXPECT_EQ(0, inquiries()) << "after the start";
  TL_LIB_CMD_PARAM_S locate = block(TL_PD_CMD_TYPE, TL_START_LOCATE_PD, kItId);
  ProcessLibCommandIT(&locate);
  EXPECT_EQ(2, inquiries()) << "after a locate";
  EXPECT_EQ(0, inquiries()) << "after a locate, held again";
  tarnlib_test::exitLibrary(ProcessLibCommandIT);
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  EXPECT_EQ(0, inquiries()) << "after a restart, from the start's own";
}

// A drive's READ CAPACITY answer is held as its INQUIRY is: the entries that only read ask it
// once, until something may change the adapter; a failed answer is not held, nor is anything
// outside an entry that only reads.
TEST_F(HeldReadsEmulated, ADrivesCapacityIsAskedOnceUntilSomethingMayChangeTheAdapter) {
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  const std::vector<uint16_t> disks = disksOf(ProcessLibCommandIT, kItId, 1);
  ASSERT_EQ(1u, disks.size());
  const tarnlib::PdEntry<tarnlib::ItCopy> *drive = tarnlib::GetDeviceByTargetId<tarnlib::ItCopy>(
      kItId, tarnlib::GetTargetIdByDeviceId<tarnlib::ItCopy>(kItId, disks[0]));
  ASSERT_NE(nullptr, drive);
  const tarnlib::TL_DEVICE_ADDRESS_S address = tarnlib::addressOf<tarnlib::ItCopy>(kItId, *drive);
  // The READ CAPACITY requests of one entry's sizing of the drive.
  const auto asked = [&address](bool scope, TL_STATUS expected = TL_SUCCESS) {
    emu::startRequestTrace();
    {
      tarnlib::PageReadScope<tarnlib::ItCopy> pages(scope);
      uint64_t size = 0;
      EXPECT_EQ(expected, tarnlib::FireReadCapacity<tarnlib::ItCopy>(address, &size, nullptr, nullptr));
      if (expected == TL_SUCCESS) {
        EXPECT_LT(0u, size);
      }
    }
    int n = 0;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      if (r.mpiFunction != MPI_FUNCTION_SCSI_IO_REQUEST || r.sent.size() < sizeof(MPI_SCSI_IO_REQUEST)) continue;
      const uint8_t op = r.sent[offsetof(MPI_SCSI_IO_REQUEST, cdb)];
      n += op == 0x25 || op == 0x9E;
    }
    emu::stopRequestTrace();
    return n;
  };
  tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();
  const int first = asked(true);
  EXPECT_LT(0, first);
  EXPECT_EQ(0, asked(true)) << "held";
  EXPECT_EQ(first, asked(false)) << "outside an entry that only reads";
  tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();  // as an event, or a command, does
  EXPECT_EQ(first, asked(true)) << "after a change";
  tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();
  machine.addFault({{"port", 2}, {"mpi_function", "scsi_io"}, {"action", "os_error"}});
  EXPECT_LT(0, asked(true, TL_ERR_IOCTL_FAILED)) << "a failed answer";
  machine.edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
  EXPECT_EQ(first, asked(true)) << "asked again after a failed answer";
}

// Within one entry's scope a page is asked once, and the adapter's word that it lacks the page
// is kept as well; a read that fails is asked again, a write has every page asked again, and
// the log page is always asked.
TEST(PageReads, AnEntryAsksEachPageOnce) {
  tarnlib_test::FakeMachine fakes;
  tarnlib_test::FakeAdapter &a = fakes.addAdapter(0, 7);
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  using Read = std::tuple<uint8_t, uint8_t, uint8_t>;  // the page's type or extended type, number
  struct Case {
    const char *name;
    bool scope;
    uint8_t type, number, extType;
    bool writeBetween;
    int asked;  // requests of the page's type and number, headers included
    uint16_t iocStatus = 0;  // what the adapter answers the page's reads
  };
  const uint8_t ioc = mpi_wire::kMpiPageTypeIoc, extended = mpi_wire::kMpiPageTypeExtended;
  const Case cases[] = {
      // The page's length is kept from the library's start: only the page is asked.
      {"two reads outside a scope", false, ioc, 0, 0, false, 2},
      {"two reads within one", true, ioc, 0, 0, false, 1},
      {"a page the adapter lacks, within one", true, ioc, 9, 0, false, 1},
      {"a page the adapter lacks, outside one", false, ioc, 9, 0, false, 2},
      {"a write between the reads", true, ioc, 0, 0, true, 2},
      {"the log page (this adapter lacks it)", true, extended, 0, mpi_wire::kMpiExtPageTypeLog, false, 2},
      {"a read that fails, within one", true, ioc, 0, 0, false, 2, MPI_IOCSTATUS_INTERNAL_ERROR},
      {"a busy adapter's answer, within one", true, ioc, 0, 0, false, 2, MPI_IOCSTATUS_BUSY},
      {"SAS device page 0 whose read fails", true, extended, 0, mpi_wire::kMpiExtPageTypeSasDevice, false, 2,
       MPI_IOCSTATUS_INTERNAL_ERROR},
      {"SAS device page 0", true, extended, 0, mpi_wire::kMpiExtPageTypeSasDevice, false, 1},
      {"SAS enclosure page 0 whose read fails", true, extended, 0, mpi_wire::kMpiExtPageTypeEnclosure, false, 2,
       MPI_IOCSTATUS_INTERNAL_ERROR},
  };
  tarnlib_test::FakeMachine::setPage(a, extended, 0, std::vector<uint8_t>(56, 0), 0, mpi_wire::kMpiExtPageTypeSasDevice);
  tarnlib_test::FakeMachine::setPage(a, extended, 0, std::vector<uint8_t>(40, 0), 0, mpi_wire::kMpiExtPageTypeEnclosure);
  for (const Case &c : cases) {
    tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();  // nothing held from a case before
    a.configRequests.clear();
    const uint8_t row = c.type == extended ? c.extType : c.type;
    tarnlib_test::FakePage *faulted = c.iocStatus != 0 ? &a.pages.at({row, c.number, 0}) : nullptr;
    if (faulted != nullptr) faulted->iocStatus = c.iocStatus;
    {
      tarnlib::PageReadScope<tarnlib::ItCopy> scope(c.scope);
      for (int i = 0; i < 2; ++i) {
        tarnlib::TL_CONFIG_PAGE_REQ_S req = tarnlib::pageRequest(kItId, c.type, c.number, c.extType, 0, 28);
        tarnlib::GetConfigPage<tarnlib::ItCopy>(&req, mpi_wire::kMpiConfigActionReadCurrent);
        if (c.writeBetween && i == 0) {
          tarnlib::WriteConfigPage<tarnlib::ItCopy>(&req, mpi_wire::kMpiConfigActionWriteCurrent);
        }
      }
    }
    if (faulted != nullptr) faulted->iocStatus = 0;
    int asked = 0;
    for (const auto &entry : a.configRequests) {
      const Read &r = entry.first;
      if (std::get<0>(r) == row && std::get<1>(r) == c.number && std::get<2>(r) != mpi_wire::kMpiConfigActionWriteCurrent) {
        asked += entry.second;
      }
    }
    EXPECT_EQ(c.asked, asked) << c.name;
  }
  tarnlib_test::exitLibrary(ProcessLibCommandIT);
}

// What an entry that only read asked outlives it: a later such entry takes the page (or its
// header) while nothing may have changed the adapter. Something that may change it (an event,
// a command, during the entry or between), the library's restart, or a page that moves (the
// counters of IO unit page 3, the log) has the page asked again.
TEST(PageReads, APageOutlivesItsEntry) {
  tarnlib_test::FakeMachine fakes;
  tarnlib_test::FakeAdapter &a = fakes.addAdapter(0, 7);
  const uint8_t ioc = mpi_wire::kMpiPageTypeIoc, ioUnit = mpi_wire::kMpiPageTypeIoUnit;
  tarnlib_test::FakeMachine::setPage(a, ioUnit, 3, std::vector<uint8_t>(28, 0));
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  enum class Between { Nothing, Event, EventWithin, Restart };
  struct Case {
    const char *name;
    uint8_t type, number;
    bool headerAlone;  // the entries ask the page's header, not the page
    Between between;
    int asked;  // by the second entry (and the restart), headers included
  };
  const Case cases[] = {
      {"IOC page 0", ioc, 0, false, Between::Nothing, 0},
      {"IOC page 0's header", ioc, 0, true, Between::Nothing, 0},
      {"IOC page 0, an event between", ioc, 0, false, Between::Event, 1},
      {"IOC page 0's header, an event between", ioc, 0, true, Between::Event, 1},
      {"IOC page 0, an event during the first entry", ioc, 0, false, Between::EventWithin, 1},
      // The start after the restart asks the page (its length kept from before no more), and
      // the entry takes what the start read.
      {"IOC page 0, the library restarted between", ioc, 0, false, Between::Restart, 2},
      {"IO unit page 3 (counters)", ioUnit, 3, false, Between::Nothing, 1},
  };
  for (const Case &c : cases) {
    tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();  // nothing held from a case before
    for (int entry = 0; entry < 2; ++entry) {
      a.configRequests.clear();
      if (entry == 1 && c.between == Between::Event) tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();
      if (entry == 1 && c.between == Between::Restart) {
        tarnlib_test::exitLibrary(ProcessLibCommandIT);
        ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
      }
      tarnlib::PageReadScope<tarnlib::ItCopy> scope(true);
      tarnlib::TL_CONFIG_PAGE_REQ_S req = tarnlib::pageRequest(kItId, c.type, c.number, 0, 0, 28);
      const TL_STATUS status = c.headerAlone ? tarnlib::GetConfigPageSize<tarnlib::ItCopy>(&req)
                                             : tarnlib::GetConfigPage<tarnlib::ItCopy>(
                                                   &req, mpi_wire::kMpiConfigActionReadCurrent);
      EXPECT_EQ(TL_SUCCESS, status) << c.name;
      if (entry == 0 && c.between == Between::EventWithin) tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();
    }
    int asked = 0;
    for (const auto &entry : a.configRequests) {
      if (std::get<0>(entry.first) == c.type && std::get<1>(entry.first) == c.number) asked += entry.second;
    }
    EXPECT_EQ(c.asked, asked) << c.name;
  }
  tarnlib_test::exitLibrary(ProcessLibCommandIT);
}

// A page every drive's record reads (IOC page 6, manufacturing page 10) is asked once for the
// records of the entries that only read, and held as the drives' other shared reads are: a
// command that may change the adapter, a rebuild of its drive cache or the library's restart
// has it asked again; a failed read is not held, and the library's own threads (no scope)
// always ask.
TEST(PageReads, APageEveryDrivesRecordReadsIsAskedOnce) {
  tarnlib_test::FakeMachine fakes;
  tarnlib_test::FakeAdapter &a = fakes.addAdapter(0, 6);
  tarnlib_test::FakeMachine::setPage(a, mpi_wire::kMpiPageTypeIoc, 6, std::vector<uint8_t>(60, 0));
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
  using tarnlib::Page;
  enum class Between { Nothing, Change, Rebuild, Restart, Refused, Fails };
  struct Case {
    const char *name;
    Page page;
    uint8_t type, number;
    bool scopes;
    Between between;
    int asked;  // by the second of two records, each in an entry of its own (headers included)
  };
  const uint8_t ioc = mpi_wire::kMpiPageTypeIoc, manufacturing = mpi_wire::kMpiPageTypeManufacturing;
  const Case cases[] = {
      {"IOC page 6", Page::IOC6, ioc, 6, true, Between::Nothing, 0},
      {"IOC page 6, outside a scope", Page::IOC6, ioc, 6, false, Between::Nothing, 1},
      {"IOC page 6, the adapter changed between", Page::IOC6, ioc, 6, true, Between::Change, 1},
      {"IOC page 6, its drive cache rebuilt between", Page::IOC6, ioc, 6, true, Between::Rebuild, 1},
      // The start after the restart asks the page and its header; the record takes them.
      {"IOC page 6, the library restarted between", Page::IOC6, ioc, 6, true, Between::Restart, 2},
      {"manufacturing page 10", Page::Man10, manufacturing, 10, true, Between::Nothing, 0},
      // The adapter's word that it has no such page is held as the page would be.
      {"manufacturing page 10, which the adapter refuses", Page::Man10, manufacturing, 10, true, Between::Refused, 0},
      {"manufacturing page 10, whose read fails", Page::Man10, manufacturing, 10, true, Between::Fails, 1},
  };
  for (const Case &c : cases) {
    tarnlib::NoteAdaptersChanged<tarnlib::Ir3Copy>();  // nothing held from a case before
    a.pages[{c.type, c.number, 0}].iocStatus = c.between == Between::Refused ? MPI_IOCSTATUS_CONFIG_INVALID_PAGE
                                               : c.between == Between::Fails   ? MPI_IOCSTATUS_INTERNAL_ERROR
                                                                               : 0;
    for (int record = 0; record < 2; ++record) {
      // The second record's requests, and the restart's: the start that follows it may read
      // the page, which the record then takes.
      a.configRequests.clear();
      if (record == 1 && c.between == Between::Change) tarnlib::NoteAdaptersChanged<tarnlib::Ir3Copy>();
      if (record == 1 && c.between == Between::Rebuild) tarnlib::NoteAdapterChanged<tarnlib::Ir3Copy>(tarnlib_test::kIr3);
      if (record == 1 && c.between == Between::Restart) {
        tarnlib_test::exitLibrary(ProcessLibCommandIR3);
        ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
      }
      tarnlib::PageReadScope<tarnlib::Ir3Copy> scope(c.scopes);
      std::vector<uint8_t> page;
      tarnlib::ReadDrivesPage<tarnlib::Ir3Copy>(c.page, tarnlib_test::kIr3, &page);
    }
    int asked = 0;
    for (const auto &entry : a.configRequests) {
      if (std::get<0>(entry.first) == c.type && std::get<1>(entry.first) == c.number) asked += entry.second;
    }
    EXPECT_EQ(c.asked, asked) << c.name;
  }
  tarnlib_test::exitLibrary(ProcessLibCommandIR3);
}

// The hot-spare check of an IR3 drive's record takes the drive mix of the controller record the
// library made last, at its start: the records of the entries that only read have no controller
// record made again for it (its drive-mix page is not asked), until a command that may change
// the adapter.
TEST_F(HeldReadsEmulated, TheHotSpareCheckTakesTheDriveMixOfTheLastControllerRecord) {
  constexpr uint32_t kIr3Id = 0x04000000;
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
  const std::vector<uint16_t> disks = disksOf(ProcessLibCommandIR3, kIr3Id, 64);
  ASSERT_FALSE(disks.empty());
  // The drive-mix page reads of the records of every disk.
  const auto mixReads = [&disks] {
    const auto counted = [](const emu::TracedRequest &r) {
      return r.configAction == mpi_wire::kMpiConfigActionReadCurrent &&
             r.pageType == mpi_wire::kMpiExtPageTypeSasIoUnit && r.pageNumber == 1;
    };
    return recordRequests(disks, counted, kIr3Id, ProcessLibCommandIR3);
  };
  EXPECT_EQ(0, mixReads()) << "after the start";
  TL_LIB_CMD_PARAM_S locate = block(TL_PD_CMD_TYPE, TL_START_LOCATE_PD, kIr3Id);
  ProcessLibCommandIR3(&locate);
  EXPECT_EQ(1, mixReads()) << "after a locate";
  EXPECT_EQ(0, mixReads()) << "after a locate, held again";
  tarnlib_test::exitLibrary(ProcessLibCommandIR3);
}

// The controller record the start made serves every later reader, and no page of it is asked
// again, until something may change the adapter: an event, a command that may change it, or
// the adapter answering that it is not ready. A record made again is held again.
TEST_F(HeldReadsEmulated, TheControllerRecordIsTheStartsUntilSomethingMayChangeTheAdapter) {
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  const auto recordRequests = [] {
    emu::startRequestTrace();
    VX_CTRL_INFO info = {};
    TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, kItId, &info, sizeof info);
    EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
    EXPECT_NE(0, info.product_name[0]);
    return emu::requestTrace().size();
  };
  EXPECT_EQ(0u, recordRequests()) << "after the start";
  EXPECT_EQ(0u, recordRequests()) << "again";
  tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();  // as an event retrieved does
  EXPECT_LT(0u, recordRequests()) << "after an event";
  EXPECT_EQ(0u, recordRequests()) << "after an event, held again";
  TL_LIB_CMD_PARAM_S locate = block(TL_PD_CMD_TYPE, TL_START_LOCATE_PD, kItId);
  ProcessLibCommandIT(&locate);
  EXPECT_LT(0u, recordRequests()) << "after a locate";
  EXPECT_EQ(0u, recordRequests()) << "after a locate, held again";
  // The adapter answers a page read that it is not ready (no change noted by the test), then
  // comes back.
  machine.edit([](nlohmann::json &m) { m["ports"][2]["adapter"]["not_ready"] = true; });
  std::vector<uint8_t> sensors(sizeof(VX_SAS_CONFIG_PAGE) + 64, 0);
  VX_SAS_CONFIG_PAGE page = {};
  page.action = mpi_wire::kMpiConfigActionReadCurrent;
  page.page_type = mpi_wire::kMpiPageTypeIoUnit;
  page.page_number = 7;  // the sensors: asked by every entry
  std::memcpy(sensors.data(), &page, sizeof page);
  TL_DCMD_INPUT_S input = {};
  input.dataTransferLength = static_cast<uint32_t>(sensors.size());
  input.opcode = VX_DCMD_SAS_CONFIG_PAGE;
  input.pData = sensors.data();
  TL_LIB_CMD_PARAM_S read = block(TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, kItId, &input, sizeof input);
  read.cmdParam_1b[0] = 1;
  EXPECT_NE(TL_SUCCESS, ProcessLibCommandIT(&read));
  machine.edit([](nlohmann::json &m) { m["ports"][2]["adapter"].erase("not_ready"); });
  EXPECT_LT(0u, recordRequests()) << "after the adapter was not ready";
  EXPECT_EQ(0u, recordRequests()) << "held again";
  tarnlib_test::exitLibrary(ProcessLibCommandIT);
}

// A controller record one of whose reads failed (the sensors page, which the record goes on
// without) is not held: the next reader makes it again, with what the failed read lacked, and
// holds that one. A failed device call and an IOC status other than "no such page" alike.
TEST_F(HeldReadsEmulated, AControllerRecordMadeWithAFailedReadIsMadeAgain) {
  const nlohmann::json sensors = {{"port", 2}, {"mpi_function", "config"}, {"page", mpi_wire::kMpiPageTypeIoUnit},
                                  {"page_number", 7}};
  const struct {
    const char *name;
    nlohmann::json failure;
  } cases[] = {
      {"a failed device call", {{"action", "os_error"}}},
      {"an internal error", {{"action", "ioc_status"}, {"ioc_status", MPI_IOCSTATUS_INTERNAL_ERROR}}},
  };
  const auto record = [](VX_CTRL_INFO *info) {
    emu::startRequestTrace();
    TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, kItId, info, sizeof *info);
    EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
    const size_t sent = emu::requestTrace().size();
    emu::stopRequestTrace();
    return sent;
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json fault = sensors;
    fault.update(c.failure);
    machine.addFault(fault);  // every read of the start's
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
    machine.edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
    VX_CTRL_INFO info = {};
    EXPECT_LT(0u, record(&info)) << "the start's record lacked the sensors";
    EXPECT_NE(255, info.roc_temperature);
    EXPECT_EQ(0u, record(&info)) << "held";
    EXPECT_NE(255, info.roc_temperature);
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
  }
}

}  // namespace

}  // namespace held_reads_test
