// The library through both entries against the emulated machine's adapters (the IT adapter of
// port 2, the IR3 adapter of port 3): the initialisation gate, the order of the checks, the
// busy and absent driver, a port without rights, the adapter that is not ready, the controller
// record, the configuration pages and their length cache, and commands of one adapter taking
// turns while two adapters run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <set>
#include <tuple>
#include <vector>

#include "emu/emulator.h"
#include "emu/request_trace.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "tarnlib/config_pages.h"
#include "tarnlib/copy_trait.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/library.h"
#include "tarnlib/os_seam.h"
#include "tarnlib/tarnlib.h"
#include "tests/core/output_test_support.h"
#include "tests/support/emulated_machine.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/mpi/driver_request.h"
#include "wire/vki/vx_ctrl_info_lib.h"
#include "wire/mpi/pages.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_pd_list.h"

namespace library_emulated_test {

namespace {

using nlohmann::json;
using tarnlib_test::block;
using test_support::EmulatedMachine;

// One copy of the library and the built-in adapter it drives.
struct Copy {
  const char *name;
  TL_ENTRY entry;
  uint32_t first; // the id of its first adapter
  uint32_t port;
  uint8_t ownVersion;   // the version command it answers before initialisation
  uint8_t otherVersion; // the other copy's
};

const Copy kIt{"IT", ProcessLibCommandIT, 0x05000000, 2, TL_GET_LIB_VERSION_EXT, TL_GET_LIB_VERSION};
const Copy kIr3{"IR3", ProcessLibCommandIR3, 0x04000000, 3, TL_GET_LIB_VERSION, TL_GET_LIB_VERSION_EXT};
const Copy kCopies[] = {kIt, kIr3};

// The state file's bytes, to show that a refused request changed nothing.
std::string fileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Shuts both copies when it goes, before a machine declared ahead of it.
struct ShutBoth {
  ~ShutBoth() {
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
    tarnlib_test::exitLibrary(ProcessLibCommandIR3);
  }
};

class EmulatedLibrary : public ::testing::Test {
 protected:
  void TearDown() override {
    exitBoth();
    emu::stopRequestTrace();
  }
  static void exitBoth() {
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
    tarnlib_test::exitLibrary(ProcessLibCommandIR3);
  }
  TL_STATUS init(const Copy &c, TL_CTRL_LIST_S *list = nullptr) {
    TL_CTRL_LIST_S own = {};
    return tarnlib_test::initLibrary(c.entry, list != nullptr ? list : &own);
  }
  // A change of the adapter, which the library learns of by the change's event.
  void editAdapter(uint32_t port, const std::function<void(json &)> &change) {
    machine.edit([&](json &m) { change(m["ports"][port]["adapter"]); });
    tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();
    tarnlib::NoteAdaptersChanged<tarnlib::Ir3Copy>();
  }
  void clearFaults() {
    machine.edit([](json &m) { m["faults"] = json::array(); });
  }
  // A second IT adapter on port 4, beside the first.
  void addSecondItAdapter() {
    machine.edit([](json &m) {
      json port = m["ports"][2];
      port["port"] = 4;
      port["pci"]["bus"] = 0x3C;
      port["adapter"]["sas_address"] = "0x500605B0090A1D00";
      m["ports"].push_back(port);
    });
  }
  EmulatedMachine machine;
};

TL_STATUS run(const Copy &c, uint8_t type, uint8_t cmd, uint32_t ctrlId, void *data, uint32_t size) {
  TL_LIB_CMD_PARAM_S b = block(type, cmd, ctrlId, data, size);
  return c.entry(&b);
}

VX_CTRL_INFO controllerInfo(const Copy &c, TL_STATUS *status, uint32_t ctrlId = 0) {
  VX_CTRL_INFO info = {};
  *status = run(c, TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, ctrlId != 0 ? ctrlId : c.first, &info,
                sizeof info);
  return info;
}

// What the library holds for the command, dropped as a change of the adapter drops it: the next
// controller record reads every part again.
void dropHeldRecords() {
  tarnlib::DropHeldReads<tarnlib::ItCopy>();
  tarnlib::DropHeldReads<tarnlib::Ir3Copy>();
}

// The emulated firmware command of the page opcode, on a record with room for 64 data bytes.
struct PageRecord {
  uint8_t bytes[VX_SAS_CONFIG_PAGE_DATA + 80] = {};
  VX_SAS_CONFIG_PAGE &page() { return *reinterpret_cast<VX_SAS_CONFIG_PAGE *>(bytes); }
  uint8_t *data() { return bytes + VX_SAS_CONFIG_PAGE_DATA; }
  const uint8_t *data() const { return bytes + VX_SAS_CONFIG_PAGE_DATA; }
};

TL_STATUS emulatePage(const Copy &c, PageRecord *record, uint8_t action, uint8_t type,
                      uint8_t number, uint8_t form = 1, uint32_t length = sizeof(PageRecord)) {
  record->page().action = action;
  record->page().page_type = type;
  record->page().page_number = number;
  TL_DCMD_INPUT_S input = {};
  input.dataTransferLength = length;
  input.opcode = VX_DCMD_SAS_CONFIG_PAGE;
  input.pData = record;
  TL_LIB_CMD_PARAM_S b = block(TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, c.first, &input, sizeof input);
  b.cmdParam_1b[0] = form;
  return c.entry(&b);
}

// CONFIG requests of the trace on a port: by action, for one page.
int configRequests(uint32_t port, int action, int type, int number) {
  int n = 0;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    if (r.port == port && r.mpiFunction == MPI_FUNCTION_CONFIG && r.configAction == action &&
        r.pageType == type && r.pageNumber == number) {
      ++n;
    }
  }
  return n;
}

std::string text(const char *field, size_t size) {
  return std::string(field, strnlen(field, size));
}

std::vector<std::string> images(const VX_CTRL_INFO &info) {
  std::vector<std::string> list;
  for (uint32_t i = 0; i < info.image_component_count && i < 8; ++i) {
    // A version may run on past its 32 characters into the rest of the entry.
    const VX_IMAGE_COMPONENT &c = info.image_component[i];
    list.push_back(text(c.name, sizeof c.name) + "=" +
                   text(c.version, sizeof c.version + sizeof c.version_rest));
  }
  return list;
}

}  // namespace

TEST_F(EmulatedLibrary, EachCopyStartsOnlyThroughItsGateAndFindsItsOwnAdapter) {
  for (const Copy &c : kCopies) {
    SCOPED_TRACE(c.name);
    const uint64_t before = emu::emulatorStats().exchanges;
    TL_LIB_VERSION_S version = {};
    TL_LIB_VERSION_EXT_S ext = {};
    void *own = c.ownVersion == TL_GET_LIB_VERSION ? static_cast<void *>(&version) : &ext;
    void *other = c.ownVersion == TL_GET_LIB_VERSION ? static_cast<void *>(&ext) : &version;
    EXPECT_EQ(TL_SUCCESS, run(c, TL_SYSTEM_CMD_TYPE, c.ownVersion, 0, own, 64));
    EXPECT_EQ(TL_ERR_LIB_NOT_INITIALIZED, run(c, TL_SYSTEM_CMD_TYPE, c.otherVersion, 0, other, 64));
    TL_CTRL_LIST_S list = {};
    EXPECT_EQ(TL_ERR_LIB_NOT_INITIALIZED,
              run(c, TL_SYSTEM_CMD_TYPE, TL_GET_CTRL_LIST, 0, &list, sizeof list));
    VX_CTRL_INFO info = {};
    EXPECT_EQ(TL_ERR_LIB_NOT_INITIALIZED,
              run(c, TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, c.first, &info, sizeof info));
    EXPECT_EQ(before, emu::emulatorStats().exchanges); // nothing reached an adapter

    // The other ports (another driver's, the RAID controller's, the other family's) are
    // opened, tried and left: the adapter of the copy's family takes the first id.
    ASSERT_EQ(TL_SUCCESS, init(c, &list));
    ASSERT_EQ(1u, list.count);
    EXPECT_EQ(c.first, list.ctrlId[0]);

    const uint64_t started = emu::emulatorStats().exchanges;
    TL_CTRL_LIST_S again = {};
    EXPECT_EQ(TL_SUCCESS, init(c, &again));
    EXPECT_EQ(0, std::memcmp(&list, &again, sizeof list));
    EXPECT_EQ(started, emu::emulatorStats().exchanges); // the adapters were left alone

    // Shut down, the library answers "not initialised" again, and a second shut-down is 0.
    EXPECT_EQ(TL_SUCCESS, tarnlib_test::exitLibrary(c.entry));
    EXPECT_EQ(TL_ERR_LIB_NOT_INITIALIZED,
              run(c, TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, c.first, &info, sizeof info));
    EXPECT_EQ(TL_SUCCESS, tarnlib_test::exitLibrary(c.entry));
  }
}

TEST_F(EmulatedLibrary, ChecksComeInTheirOrderInBothCopies) {
  ASSERT_EQ(TL_SUCCESS, init(kIt));
  ASSERT_EQ(TL_SUCCESS, init(kIr3));
  VX_CTRL_INFO info = {};
  uint8_t reply[80] = {};
  TL_DCMD_INPUT_S mfc = {};
  mfc.opcode = VX_DCMD_CTRL_MFC_DEFAULTS_GET;
  mfc.pData = reply;
  TL_DCMD_INPUT_S regState = {};
  regState.opcode = VX_DCMD_CTRL_REG_STATE_GET;
  regState.dataTransferLength = 4;
  regState.pData = reply;
  const struct {
    const Copy &copy;
    uint8_t type, cmd;
    uint32_t idOffset; // added to the copy's first id
    void *data;
    uint32_t size;
    TL_STATUS status;
  } cases[] = {
      {kIt, TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, 7, &info, sizeof info, TL_ERR_INVALID_CTRL},
      {kIr3, TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, 7, &info, sizeof info, TL_ERR_INVALID_CTRL},
      // The controller is looked up before the type is.
      {kIt, 5, 0, 7, nullptr, 0, TL_ERR_INVALID_CTRL},
      {kIr3, 9, 0, 7, nullptr, 0, TL_ERR_INVALID_CTRL},
      {kIt, 5, 0, 0, nullptr, 0, TL_ERR_INVALID_CMD},
      {kIr3, 9, 0, 0, nullptr, 0, TL_ERR_INVALID_CMD},
      // Volume types: not the IT copy's; the IR3 copy takes them for its volume adapter and
      // checks the record's size first.
      {kIt, TL_LD_CMD_TYPE, TL_GET_LD_INFO, 0, nullptr, 0, TL_ERR_INVALID_CMD},
      {kIr3, TL_LD_CMD_TYPE, TL_GET_LD_INFO, 0, nullptr, 0, TL_ERR_INCORRECT_DATA_SIZE},
      {kIt, TL_CTRL_CMD_TYPE, TL_CTRL_UNSUPPORTED_46, 0, nullptr, 0, TL_ERR_CMD_NOT_SUPPORTED},
      {kIr3, TL_CTRL_CMD_TYPE, TL_CTRL_UNSUPPORTED_46, 0, nullptr, 0, TL_ERR_INVALID_CMD},
      {kIr3, TL_SYSTEM_CMD_TYPE, TL_GET_LIB_VERSION_EXT, 0, &info, 64, TL_ERR_INVALID_CMD},
      {kIt, TL_SYSTEM_CMD_TYPE, TL_GET_PARTITION_INFO_EXT, 0, &info, 64, TL_ERR_INVALID_CMD},
      {kIt, TL_CTRL_CMD_TYPE, TL_GET_CTRL_PROP, 0, &info, 63, TL_ERR_INCORRECT_DATA_SIZE},
      {kIr3, TL_CTRL_CMD_TYPE, TL_GET_CTRL_PROP, 0, &info, 63, TL_ERR_INCORRECT_DATA_SIZE},
      {kIt, TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, 0, nullptr, 0, TL_ERR_NULL_DATA_PTR},
      {kIr3, TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, 0, nullptr, 0, TL_ERR_NULL_DATA_PTR},
      {kIt, TL_SYSTEM_CMD_TYPE, TL_GET_CTRL_LIST, 0, &info, 259, TL_ERR_INCORRECT_DATA_SIZE},
      {kIr3, TL_SYSTEM_CMD_TYPE, TL_GET_CTRL_LIST, 0, nullptr, 260, TL_ERR_NULL_DATA_PTR},
      // The emulated firmware command: the IT copy asks for the pointer first, the IR3 copy
      // for the size.
      {kIt, TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, 0, nullptr, 35, TL_ERR_NULL_DATA_PTR},
      {kIr3, TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, 0, nullptr, 35, TL_ERR_INCORRECT_DATA_SIZE},
      {kIt, TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, 0, &regState, 35, TL_ERR_INCORRECT_DATA_SIZE},
      {kIr3, TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, 0, &regState, 36, TL_ERR_INVALID_CMD},
      {kIt, TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, 0, &regState, 36, TL_SUCCESS},
      {kIt, TL_ENCL_CMD_TYPE, TL_LOCATE_ENCL, 0, nullptr, 0, TL_ERR_INVALID_CMD},
      {kIr3, TL_ENCL_CMD_TYPE, TL_LOCATE_ENCL, 0, nullptr, 0, TL_ERR_INVALID_CMD},
      // The locate refusal gave the controller back: the next command gets it.
      {kIt, TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, 0, &info, sizeof info, TL_SUCCESS},
      {kIr3, TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, 0, &info, sizeof info, TL_SUCCESS},
  };
  for (const auto &c : cases) {
    const uint32_t ctrlId = c.type == TL_SYSTEM_CMD_TYPE ? 0 : c.copy.first + c.idOffset;
    EXPECT_EQ(c.status, run(c.copy, c.type, c.cmd, ctrlId, c.data, c.size))
        << c.copy.name << " " << int(c.type) << "/" << int(c.cmd) << " size " << c.size;
  }

  // The IT copy's manufacturing defaults: a reply of 76 bytes is zeroed and refused, a
  // shorter one is too small.
  const struct {
    uint32_t length;
    TL_STATUS status;
    bool zeroed;
  } defaults[] = {{76, TL_ERR_INVALID_CMD, true}, {75, TL_ERR_INCORRECT_DATA_SIZE, false}};
  for (const auto &d : defaults) {
    std::memset(reply, 0xA5, sizeof reply);
    mfc.dataTransferLength = d.length;
    EXPECT_EQ(d.status, run(kIt, TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, kIt.first, &mfc, sizeof mfc))
        << d.length;
    EXPECT_EQ(d.zeroed ? 0 : 0xA5, reply[0]) << d.length;
    EXPECT_EQ(d.zeroed ? 0 : 0xA5, reply[75]) << d.length;
    EXPECT_EQ(0xA5, reply[76]) << d.length;
  }
}

// A driver that stays busy is tried three times with a second's sleep after each failure;
// a device that is gone and another failure are answered at once. Nothing reaches the
// adapter's firmware: no reset is counted.
TEST_F(EmulatedLibrary, BusyDriverIsTriedThreeTimesAndOtherFailuresOnce) {
  const struct {
    uint32_t error;
    TL_STATUS status;
    uint64_t tries;
    uint64_t sleeps;
  } cases[] = {
      {170, TL_ERR_DEVICE_BUSY, 3, 3},
      {1450, TL_ERR_DEVICE_BUSY, 3, 3},
      {55, TL_ERR_INVALID_CTRL, 1, 0},
      {31, TL_ERR_IOCTL_FAILED, 1, 0},
  };
  for (const Copy &c : kCopies) {
    ASSERT_EQ(TL_SUCCESS, init(c)) << c.name;
    for (const auto &f : cases) {
      SCOPED_TRACE(std::string(c.name) + " error " + std::to_string(f.error));
      machine.addFault({{"port", c.port}, {"action", "os_error"}, {"error", f.error}});
      const emu::EmulatorStats before = emu::emulatorStats();
      EXPECT_EQ(f.status, run(c, TL_CTRL_CMD_TYPE, TL_RESET_CTRL, c.first, nullptr, 0));
      const emu::EmulatorStats after = emu::emulatorStats();
      EXPECT_EQ(f.tries, after.exchanges - before.exchanges);
      EXPECT_EQ(f.sleeps, after.sleeps - before.sleeps);
      EXPECT_EQ(f.sleeps * 1000, after.sleptMilliseconds - before.sleptMilliseconds);
      EXPECT_EQ(before.adapterResets, after.adapterResets);
      clearFaults();
    }
    // Busy twice, then through: the third try resets the adapter.
    machine.addFault({{"port", c.port}, {"action", "os_error"}, {"error", 170}, {"count", 2}});
    EXPECT_EQ(TL_SUCCESS, run(c, TL_CTRL_CMD_TYPE, TL_RESET_CTRL, c.first, nullptr, 0)) << c.name;
    EXPECT_EQ(1u, machine.state()["ports"][c.port]["adapter"].value("resets", 0u)) << c.name;
    clearFaults();
  }
}

// A port that cannot be opened for lack of rights ends discovery with TL_ERR_PORT_ACCESS_DENIED,
// even after an adapter was found on a port before it; the library stays shut. A port that is
// merely missing is passed over.
TEST_F(EmulatedLibrary, PortWithoutRightsStopsDiscoveryAndAMissingOneIsPassedOver) {
  for (const Copy &c : kCopies) {
    SCOPED_TRACE(c.name);
    machine.addFault({{"port", 3}, {"action", "open_error"}, {"error", 5}});
    TL_CTRL_LIST_S list = {};
    EXPECT_EQ(TL_ERR_PORT_ACCESS_DENIED, init(c, &list));
    EXPECT_EQ(TL_ERR_LIB_NOT_INITIALIZED,
              run(c, TL_SYSTEM_CMD_TYPE, TL_GET_CTRL_LIST, 0, &list, sizeof list));
    clearFaults();

    machine.addFault({{"port", c.port}, {"action", "open_error"}, {"error", 2}});
    EXPECT_EQ(TL_SUCCESS, init(c, &list));
    EXPECT_EQ(0u, list.count);
    EXPECT_EQ(TL_SUCCESS, tarnlib_test::exitLibrary(c.entry));
    clearFaults();

    EXPECT_EQ(TL_SUCCESS, init(c, &list));
    EXPECT_EQ(1u, list.count);
  }
}

// An adapter whose firmware is not ready answers its pages with 0x20 and log info 0xF0001:
// the IT copy names that state, the IR3 copy answers the IOC status.
TEST_F(EmulatedLibrary, AdapterNotReadyIsNamedByTheItCopyOnly) {
  ASSERT_EQ(TL_SUCCESS, init(kIt));
  ASSERT_EQ(TL_SUCCESS, init(kIr3));
  for (uint32_t port : {2u, 3u}) editAdapter(port, [](json &a) { a["not_ready"] = true; });
  const struct {
    const Copy &copy;
    TL_STATUS status;
  } cases[] = {{kIt, TL_STATUS_IOC_NOT_READY}, {kIr3, 0x4020}};
  for (const auto &c : cases) {
    TL_STATUS status = 0;
    controllerInfo(c.copy, &status);
    EXPECT_EQ(c.status, status) << c.copy.name;
  }
  uint32_t state = 99;
  TL_DCMD_INPUT_S input = {};
  input.dataTransferLength = 4;
  input.opcode = VX_DCMD_CTRL_REG_STATE_GET;
  input.pData = &state;
  EXPECT_EQ(TL_SUCCESS, run(kIt, TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, kIt.first, &input, 36));
  EXPECT_EQ(VKI_REG_STATE_NOT_READY, state);
  for (uint32_t port : {2u, 3u}) editAdapter(port, [](json &a) { a.erase("not_ready"); });
  EXPECT_EQ(TL_SUCCESS, run(kIt, TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, kIt.first, &input, 36));
  EXPECT_EQ(VKI_REG_STATE_OPERATIONAL, state);
  for (const auto &c : cases) {
    TL_STATUS status = 0;
    controllerInfo(c.copy, &status);
    EXPECT_EQ(TL_SUCCESS, status) << c.copy.name;
  }
}

// A start for a summary brings the adapters up and fills their drive caches, but registers for
// no events and takes no monitor baseline (the enclosures' status pages); the first command
// that needs them (a drive list, an event registration) finds them made, as a whole start
// leaves them. The commands a summary asks do not.
TEST_F(EmulatedLibrary, ASummaryStartLeavesTheEventsAndMonitorToTheCommandsThatNeedThem) {
  // The driver's event requests, and the enclosures' status pages read (RECEIVE DIAGNOSTIC).
  struct Counts {
    int events = 0, statusPages = 0;
  };
  const auto counted = [] {
    Counts n;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      if (r.driverFunction == mpi_wire::kDriverFunctionEvent10 ||
          r.driverFunction == mpi_wire::kDriverFunctionEventBuffer) {
        ++n.events;
      }
      if (r.mpiFunction == MPI_FUNCTION_SCSI_IO_REQUEST && r.sent.size() >= sizeof(MPI_SCSI_IO_REQUEST) &&
          r.sent[offsetof(MPI_SCSI_IO_REQUEST, cdb)] == 0x1C) {
        ++n.statusPages;
      }
    }
    emu::startRequestTrace();
    return n;
  };
  const auto start = [](const Copy &c, bool summary) {
    TL_CTRL_LIST_S list = {};
    TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_INIT_LIB, 0, &list, sizeof list);
    b.reserved = 1;
    if (summary) b.cmdParam_1b[0] = TL_INIT_FOR_SUMMARY;
    EXPECT_EQ(TL_SUCCESS, c.entry(&b));
    EXPECT_EQ(1u, list.count);
  };
  const auto driveList = [](const Copy &c) {
    std::vector<uint8_t> raw(8 + 64 * sizeof(VX_PD_ADDRESS), 0);
    return run(c, TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, c.first, raw.data(), static_cast<uint32_t>(raw.size()));
  };
  for (const Copy &c : kCopies) {
    SCOPED_TRACE(c.name);
    emu::startRequestTrace();
    start(c, false);
    const Counts whole = counted();
    EXPECT_LT(0, whole.events) << "a whole start registers";
    if (c.port == kIt.port) {
      EXPECT_LT(0, whole.statusPages) << "a whole start takes the enclosure's baseline";
    }
    EXPECT_EQ(TL_SUCCESS, driveList(c));
    EXPECT_EQ(0, counted().events) << "nothing left for the drive list";
    tarnlib_test::exitLibrary(c.entry);

    // The summary's commands, then a drive command.
    start(c, true);
    Counts n = counted();
    EXPECT_EQ(0, n.events);
    EXPECT_EQ(0, n.statusPages);
    TL_STATUS status = 0;
    controllerInfo(c, &status);
    EXPECT_EQ(TL_SUCCESS, status);
    uint8_t pci[112] = {};
    EXPECT_EQ(TL_SUCCESS, run(c, TL_CTRL_CMD_TYPE, TL_GET_PCI_INFO, c.first, pci, sizeof pci));
    n = counted();
    EXPECT_EQ(0, n.events) << "the summary's commands";
    EXPECT_EQ(0, n.statusPages) << "the summary's commands";
    EXPECT_EQ(TL_SUCCESS, driveList(c));
    n = counted();
    EXPECT_EQ(whole.events, n.events) << "the drive list completes the start";
    EXPECT_EQ(whole.statusPages, n.statusPages) << "the drive list completes the start";
    EXPECT_EQ(TL_SUCCESS, driveList(c));
    EXPECT_EQ(0, counted().events) << "once";
    tarnlib_test::exitLibrary(c.entry);

    // An event command, the first after the summary's start.
    start(c, true);
    counted();
    uint8_t sequence[256] = {};
    run(c, TL_EVENT_CMD_TYPE, TL_GET_EVENT_SEQUENCE_INFO, c.first, sequence, sizeof sequence);
    EXPECT_LE(whole.events, counted().events) << "the library's own registration first";
    tarnlib_test::exitLibrary(c.entry);
  }
}

// A start for a summary completed at once (a second start with TL_INIT_COMPLETE_START) sends
// what a whole start sends, each request as often, its drive caches kept; the completion a
// drive command makes later reads the drives again first. Either completes once.
// Each request as the trace describes it: where, which function, which page, what it carried;
// and the requests traced since the last call, the trace started again.
using Request = std::tuple<uint32_t, uint32_t, int64_t, int, int, int, int, std::vector<uint8_t>, std::vector<uint8_t>>;
using Sent = std::multiset<Request>;
Sent sentSinceLast() {
  Sent all;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    all.insert({r.port, r.controlCode, r.driverFunction, r.mpiFunction, r.configAction, r.pageType, r.pageNumber,
                r.cdb, r.sent});
  }
  emu::startRequestTrace();
  return all;
}

// The driver's event requests among them.
size_t eventRequests(const Sent &sent) {
  return static_cast<size_t>(std::count_if(sent.begin(), sent.end(), [](const Request &r) {
    const int64_t function = std::get<2>(r);
    return function == mpi_wire::kDriverFunctionEvent10 || function == mpi_wire::kDriverFunctionEventBuffer;
  }));
}

// The SCSI commands among them: what the drives are asked.
Sent drivesCommands(const Sent &sent) {
  Sent commands;
  for (const Request &r : sent) {
    if (std::get<3>(r) == MPI_FUNCTION_SCSI_IO_REQUEST) commands.insert(r);
  }
  return commands;
}

// A start with the given first parameter byte, of a copy listing its one adapter.
void startWith(const Copy &c, uint8_t flags) {
  TL_CTRL_LIST_S list = {};
  TL_LIB_CMD_PARAM_S b = block(TL_SYSTEM_CMD_TYPE, TL_INIT_LIB, 0, &list, sizeof list);
  b.reserved = 1;
  b.cmdParam_1b[0] = flags;
  EXPECT_EQ(TL_SUCCESS, c.entry(&b));
  EXPECT_EQ(1u, list.count);
}

TL_STATUS driveListOf(const Copy &c) {
  std::vector<uint8_t> raw(8 + 64 * sizeof(VX_PD_ADDRESS), 0);
  return run(c, TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, c.first, raw.data(), static_cast<uint32_t>(raw.size()));
}

TEST_F(EmulatedLibrary, AStartCompletedAtOnceSendsWhatAWholeStartSends) {
  const auto sent = sentSinceLast;
  const auto start = startWith;
  const auto driveList = driveListOf;
  for (const Copy &c : kCopies) {
    SCOPED_TRACE(c.name);
    emu::startRequestTrace();
    start(c, 0);
    const Sent whole = sent();
    tarnlib_test::exitLibrary(c.entry);
    sent();

    start(c, TL_INIT_FOR_SUMMARY);
    start(c, TL_INIT_COMPLETE_START);
    EXPECT_EQ(whole, sent());
    start(c, TL_INIT_COMPLETE_START);
    EXPECT_EQ(TL_SUCCESS, driveList(c));
    EXPECT_TRUE(sent().empty()) << "completed once, its drive list from the caches";
    tarnlib_test::exitLibrary(c.entry);
    sent();

    start(c, TL_INIT_FOR_SUMMARY);
    EXPECT_EQ(TL_SUCCESS, driveList(c));
    EXPECT_LT(whole.size(), sent().size()) << "a later completion reads the drives again";
    start(c, TL_INIT_COMPLETE_START);
    EXPECT_TRUE(sent().empty()) << "nothing left to complete";
    tarnlib_test::exitLibrary(c.entry);
  }
  emu::stopRequestTrace();
}

// A start for a summary taken on for a run of summaries (a second start with
// TL_INIT_SUMMARY_RUN) sends nothing a whole start does not, and asks the drives all that a
// whole start asks them, each command as often; but no event request, and no later command of
// the run completes the start, a drive list included. The next start is a start of its own.
TEST_F(EmulatedLibrary, ARunOfSummariesAsksTheDrivesAsAWholeStartButRegistersForNoEvents) {
  for (const Copy &c : kCopies) {
    SCOPED_TRACE(c.name);
    emu::startRequestTrace();
    startWith(c, 0);
    const Sent whole = sentSinceLast();
    tarnlib_test::exitLibrary(c.entry);
    sentSinceLast();
    ASSERT_LT(0u, eventRequests(whole)) << "a whole start registers";

    startWith(c, TL_INIT_FOR_SUMMARY);
    startWith(c, TL_INIT_SUMMARY_RUN);
    const Sent run = sentSinceLast();
    EXPECT_EQ(0u, eventRequests(run));
    EXPECT_TRUE(std::includes(whole.begin(), whole.end(), run.begin(), run.end()))
        << "nothing a whole start does not send";
    ASSERT_LT(0u, drivesCommands(whole).size());
    EXPECT_EQ(drivesCommands(whole), drivesCommands(run)) << "the drives asked as by a whole start";
    startWith(c, TL_INIT_SUMMARY_RUN);
    EXPECT_EQ(TL_SUCCESS, driveListOf(c));
    EXPECT_TRUE(sentSinceLast().empty()) << "taken once, its drive list from the caches";
    tarnlib_test::exitLibrary(c.entry);
    sentSinceLast();

    startWith(c, TL_INIT_FOR_SUMMARY);
    EXPECT_EQ(TL_SUCCESS, driveListOf(c));
    EXPECT_EQ(eventRequests(whole), eventRequests(sentSinceLast())) << "the drive list completes it";
    tarnlib_test::exitLibrary(c.entry);

    startWith(c, 0);
    startWith(c, TL_INIT_SUMMARY_RUN);
    EXPECT_EQ(whole, sentSinceLast()) << "nothing to take on for a whole start";
    tarnlib_test::exitLibrary(c.entry);
  }
  emu::stopRequestTrace();
}

TEST_F(EmulatedLibrary, ControllerRecordOfEachBuiltInAdapter) {
  const struct {
    const Copy &copy;
    uint16_t deviceId;
    const char *model;
    const char *serial;
    uint8_t ioc, board;
    std::vector<std::string> images;
  } cases[] = {
      {kIt, 0x00A2, "VX-9300-8i", "VXT93A0C0412", 52, 38,
       {"APP =16.00.03.00", "BIOS=08.18.01.00_14.02.00.00", "NVDATA=14.00.00.03"}},
      // The IR3 copy's serial is always the adapter's SAS address.
      {kIr3, 0x00AC, "VX-9341-8i", "500605b0091b2d00", 49, 35,
       {"APP =16.00.03.00", "BIOS=08.18.01.00_14.02.00.00", "NVDATA=14.00.00.01"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.copy.name);
    ASSERT_EQ(TL_SUCCESS, init(c.copy));
    TL_STATUS status = 0;
    const VX_CTRL_INFO info = controllerInfo(c.copy, &status);
    ASSERT_EQ(TL_SUCCESS, status);
    EXPECT_EQ(0x1FC4, info.pci_vendor_id);
    EXPECT_EQ(c.deviceId, info.pci_device_id);
    EXPECT_EQ(0x1FC5, info.pci_sub_vendor_id);
    EXPECT_EQ("B0", std::string(info.chip_revision, 2));
    EXPECT_EQ(c.model, text(info.product_name, sizeof info.product_name));
    EXPECT_EQ(c.serial, text(info.serial_no, sizeof info.serial_no));
    EXPECT_EQ(8, info.back_end_port_count);
    EXPECT_EQ(c.ioc, info.roc_temperature);
    EXPECT_EQ(c.board, info.ctrl_temperature);
    EXPECT_EQ(c.images, images(info));
    EXPECT_EQ("16.00.02.00", text(info.package_version, sizeof info.package_version));
    EXPECT_EQ(16, info.flash_size);
  }
}

// Temperatures in Fahrenheit are turned to Celsius and kept within their byte; Celsius
// passes as it is (its low byte); a sensor that is not there leaves 255 and its bit clear.
TEST_F(EmulatedLibrary, ControllerRecordTakesTemperaturesInCelsiusWithinTheirByte) {
  const struct {
    uint32_t value;
    uint32_t units;
    uint8_t expected;
    bool present;
  } cases[] = {
      {212, 1, 100, true}, {98, 1, 36, true},   {20, 1, 0, true},    {600, 1, 254, true},
      {45, 2, 45, true},   {0x1234, 2, 0x34, true}, {50, 0, 255, false},
  };
  for (const Copy &c : kCopies) {
    ASSERT_EQ(TL_SUCCESS, init(c)) << c.name;
    for (const auto &t : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(t.value) + " units " +
                   std::to_string(t.units));
      editAdapter(c.port, [&](json &a) {
        a["temperatures"] = {{"ioc", t.value}, {"ioc_units", t.units}, {"board", t.value},
                             {"board_units", t.units}};
      });
      TL_STATUS status = 0;
      const VX_CTRL_INFO info = controllerInfo(c, &status);
      ASSERT_EQ(TL_SUCCESS, status);
      EXPECT_EQ(t.expected, info.roc_temperature);
      EXPECT_EQ(t.expected, info.ctrl_temperature);
      EXPECT_EQ(t.present ? 0xC00u : 0u, info.hw_present & 0xC00u);
    }
  }
}

// What the adapter's model says, as each copy reads it into the record: the serial number,
// the chip revision by device-id group, the NVDATA versions and the PSoC version.
TEST_F(EmulatedLibrary, ControllerRecordFollowsTheAdapter) {
  struct Case {
    const char *name;
    const Copy &copy;
    json members;
    std::string serial;
    std::string revision;
    std::vector<std::string> images; // empty: not checked
  };
  const Case cases[] = {
      {"IT: no tracer number, the SAS address", kIt, {{"board_tracer", ""}}, "500605b0090a1c00", "B0", {}},
      {"IR3: the tracer number is not read", kIr3, {{"board_tracer", "VXT0001"}}, "500605b0091b2d00", "B0", {}},
      {"IT group A", kIt, {{"pci_device_id", "0x0091"}, {"pci_revision", 1}}, "VXT93A0C0412", "B0", {}},
      {"IT group B", kIt, {{"pci_device_id", "0x00A2"}, {"pci_revision", 1}}, "VXT93A0C0412", "A1", {}},
      {"IT group C, revision 1", kIt, {{"pci_device_id", "0x00B1"}, {"pci_revision", 1}}, "VXT93A0C0412", "A0", {}},
      {"IT group C, revision 3", kIt, {{"pci_device_id", "0x00B1"}, {"pci_revision", 3}}, "VXT93A0C0412", "C0", {}},
      {"IT group C, no label", kIt, {{"pci_device_id", "0x00B1"}, {"pci_revision", 4}}, "VXT93A0C0412", "X4", {}},
      {"IT outside the groups", kIt, {{"pci_device_id", "0x00E5"}, {"pci_revision", 0x1C}}, "VXT93A0C0412", "X1", {}},
      {"IR3 group D", kIr3, {{"pci_device_id", "0x00AC"}, {"pci_revision", 2}}, "500605b0091b2d00", "C0", {}},
      {"IR3 group B", kIr3, {{"pci_device_id", "0x00A2"}, {"pci_revision", 1}}, "500605b0091b2d00", "A1", {}},
      {"IR3 group B, no label", kIr3, {{"pci_device_id", "0x00A2"}, {"pci_revision", 2}}, "500605b0091b2d00", "X2", {}},
      {"IR3: group A is not the copy's", kIr3, {{"pci_device_id", "0x0090"}, {"pci_revision", 0}}, "500605b0091b2d00", "X0", {}},
      {"IT: NVDATA versions apart", kIt, {{"nvdata", {{"default", "0x0E000003"}, {"persistent", "0x0E000104"}}}},
       "VXT93A0C0412", "B0",
       {"APP =16.00.03.00", "BIOS=08.18.01.00_14.02.00.00", "NVDATA=14.00.00.03 (D) 14.00.01.04 (P)"}},
      {"IR3: NVDATA versions apart", kIr3, {{"nvdata", {{"default", "0x0E000001"}, {"persistent", "0x0E000002"}}}},
       "500605b0091b2d00", "B0",
       {"APP =16.00.03.00", "BIOS=08.18.01.00_14.02.00.00",
        "NVDATA=14.00.00.01 (default) 14.00.00.02 (persistent)"}},
      {"IT: a chip with a PSoC", kIt,
       {{"pci_device_id", "0x00B0"}, {"pci_revision", 0}, {"psoc_version", "0102000300040005"}}, "VXT93A0C0412", "A0",
       {"APP =16.00.03.00", "BIOS=08.18.01.00_14.02.00.00", "NVDATA=14.00.00.03", "PSOC=12030405"}},
      {"IT: no EFI BIOS", kIt, {{"bios", {{"x86", "0x08120100"}, {"efi", 0}}}}, "VXT93A0C0412", "B0",
       {"APP =16.00.03.00", "BIOS=08.18.01.00", "NVDATA=14.00.00.03"}},
      // Three images fill the 32 characters of the version field; its zero runs on.
      {"IR3: three BIOS images", kIr3, {{"bios", {{"x86", "0x08120100"}, {"fcode", "0x040A0307"}}}},
       "500605b0091b2d00", "B0",
       {"APP =16.00.03.00", "BIOS=08.18.01.00_14.02.00.00_040A0307", "NVDATA=14.00.00.01"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedMachine fresh;
    ShutBoth shut;
    fresh.edit([&](json &m) { m["ports"][c.copy.port]["adapter"].merge_patch(c.members); });
    ASSERT_EQ(TL_SUCCESS, init(c.copy));
    TL_STATUS status = 0;
    const VX_CTRL_INFO info = controllerInfo(c.copy, &status);
    ASSERT_EQ(TL_SUCCESS, status);
    EXPECT_EQ(c.serial, text(info.serial_no, sizeof info.serial_no));
    EXPECT_EQ(c.revision, std::string(info.chip_revision, 2));
    if (!c.images.empty()) {
      EXPECT_EQ(c.images, images(info));
    }
  }
}

// The PSoC version is read once and kept: later controller records show it and log no failure;
// an adapter without a PSoC logs it every time.
TEST_F(EmulatedLibrary, APsocVersionReadOnceIsKeptWithoutAFailureLine) {
  struct Case {
    const char *name;
    const char *deviceId;
    bool logged;
  };
  const Case cases[] = {{"a chip with a PSoC", "0x00B0", false}, {"a chip without one", "0x00A2", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedMachine fresh;
    ShutBoth shut;
    fresh.edit([&](json &m) {
      m["ports"][kIt.port]["adapter"].merge_patch(
          {{"pci_device_id", c.deviceId}, {"pci_revision", 0}, {"psoc_version", "0102000300040005"}});
    });
    ASSERT_EQ(TL_SUCCESS, init(kIt));
    TL_STATUS status = 0;
    const std::vector<std::string> first = images(controllerInfo(kIt, &status));
    ASSERT_EQ(TL_SUCCESS, status);
    testsupport::TempDir dir;
    ASSERT_EQ(TL_SUCCESS, tarnlib::CTLDebug_SetDebugDir<tarnlib::ItCopy>(dir.path().c_str()));
    tarnlib::CTLDebug_SetDebugLevel<tarnlib::ItCopy>(1);
    // The record made again, as after an event (the held one is not).
    tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();
    const std::vector<std::string> later = images(controllerInfo(kIt, &status));
    tarnlib::CTLDebug_SetDebugLevel<tarnlib::ItCopy>(0);
    EXPECT_EQ(TL_SUCCESS, status);
    EXPECT_EQ(first, later);
    EXPECT_EQ(!c.logged, std::find(later.begin(), later.end(), "PSOC=12030405") != later.end());
    const std::string log = testsupport::readFile(dir.file("tarnlibdebugit.txt"));
    EXPECT_EQ(c.logged, log.find("GetCtrlInfoFunc: psocReadVersion failed rval1") != std::string::npos) << log;
  }
}

namespace {

// A fault on the config reads of one page (type, number) of the controller record: the first
// `count` of them fail. A failure of this kind is not held for the command's later reads.
json recordFault(const Copy &c, int page, int number, int count = 1) {
  return {{"port", c.port}, {"mpi_function", "config"}, {"page", page}, {"page_number", number},
          {"config_action", 1}, {"action", "ioc_status"}, {"ioc_status", 0x23}, {"count", count}};
}

json uploadFault(const Copy &c, int imageType) {
  return {{"port", c.port}, {"mpi_function", "fw_upload"}, {"image_type", imageType},
          {"action", "ioc_status"}, {"ioc_status", 0x23}, {"count", 1}};
}

}  // namespace

// Each read of the controller record failing once. The reads it cannot do without end it with
// the read's status; every other failure leaves that part's fields as an adapter without the
// page has them, logs it or not, and the rest of the record is the sound one byte for byte.
TEST_F(EmulatedLibrary, ControllerRecordAfterEachFailedRead) {
  using mpi_wire::kMpiExtPageTypeSasIoUnit;
  using mpi_wire::kMpiPageTypeIoc;
  using mpi_wire::kMpiPageTypeIoUnit;
  using mpi_wire::kMpiPageTypeManufacturing;
  using mpi_wire::kMpiPageTypeRaidVolume;
  namespace at = vx_ctrl_info_lib;
  struct Case {
    const char *name;
    const Copy &copy;
    json fault;
    const char *logged; // the error line it logs (nullptr: none looked for)
    std::function<void(VX_CTRL_INFO &)> change; // the sound record's fields that differ
  };
  const auto noImage = [](const char *name) {
    return [name](VX_CTRL_INFO &r) {
      const uint32_t n = std::min<uint32_t>(r.image_component_count, 8);
      for (uint32_t i = 0; i < n; ++i) {
        if (std::strncmp(r.image_component[i].name, name, sizeof r.image_component[i].name) != 0) continue;
        std::memmove(&r.image_component[i], &r.image_component[i + 1], (7 - i) * sizeof r.image_component[i]);
        std::memset(&r.image_component[7], 0, sizeof r.image_component[7]);
        --r.image_component_count;
        return;
      }
      ADD_FAILURE() << "no " << name << " image";
    };
  };
  const auto noTemperatures = [](VX_CTRL_INFO &r) {
    r.roc_temperature = r.ctrl_temperature = 255;
    r.hw_present &= ~0xC00u;
  };
  // The rates and the automatic rebuild of the properties' copy.
  const auto noRates = [](VX_CTRL_INFO &r) {
    r.properties_copy[8] = r.properties_copy[10] = r.properties_copy[11] = 0;
    r.properties_copy[19] = 0;
  };
  const Case cases[] = {
      {"IT: manufacturing page 9", kIt, recordFault(kIt, kMpiPageTypeManufacturing, 9),
       "GetManufacturingPage9 failed rval", [](VX_CTRL_INFO &r) { r.adapter_operations6 = 0; }},
      {"IT: IO unit page 7", kIt, recordFault(kIt, kMpiPageTypeIoUnit, 7), "Get IOUnitPage7 failed rval",
       [&](VX_CTRL_INFO &r) {
         noTemperatures(r);
         vx_ctrl_info_lib::put<uint8_t>(&r, at::kPcieSpeed, 0);
       }},
      {"IT: IO unit page 0", kIt, recordFault(kIt, kMpiPageTypeIoUnit, 0), "IO Unite Page 0 failed rval",
       noImage("NVDATA")},
      {"IT: the firmware upload", kIt, uploadFault(kIt, 1), "Getfirmware version failed rval", noImage("APP ")},
      {"IT: the flash size", kIt, uploadFault(kIt, 10), nullptr, [](VX_CTRL_INFO &r) { r.flash_size = 0; }},
      {"IT: SAS IO unit page 1", kIt, recordFault(kIt, kMpiExtPageTypeSasIoUnit, 1), "GetSasIOUnitPage1 failed",
       [](VX_CTRL_INFO &r) { r.pd_mix_support &= ~0x3u; }},
      {"IT: manufacturing page 7", kIt, recordFault(kIt, kMpiPageTypeManufacturing, 7),
       "Error getting Man page 7", [](VX_CTRL_INFO &r) { r.adapter_operations &= ~0x200000u; }},
      {"IR3: IOC page 6", kIr3, recordFault(kIr3, kMpiPageTypeIoc, 6), "GetIOCPage6 failed rval",
       [](VX_CTRL_INFO &r) { r.max_lds = 0; r.partitions_in_ddf = 0; }},
      // A page read again within the record is read again only after a failure.
      {"IR3: IOC page 6, both reads", kIr3, recordFault(kIr3, kMpiPageTypeIoc, 6, 2), "GetIOCPage6 failed rval",
       [](VX_CTRL_INFO &r) {
         r.max_lds = r.partitions_in_ddf = 0;
         // The RAID limits an adapter without the page has: RAID 0 of 2..8 drives, RAID 1E
         // (and the levels counted as it) of 3..8, one hot spare.
         r.raid_level_limits[VX_RAID_LIMIT_RAID0] = 130;
         r.raid_level_limits[VX_RAID_LIMIT_RAID1E] = r.raid_level_limits[VX_RAID_LIMIT_LEVEL35] = 131;
         vx_ctrl_info_lib::put<uint16_t>(&r, at::kMaxGlobalHotSpares, 1);
         r.max_arms = 8;
       }},
      {"IR3: a volume page", kIr3, recordFault(kIr3, kMpiPageTypeRaidVolume, 0), "GetVolumePage0 failed rval",
       [](VX_CTRL_INFO &r) { r.ld_present_count = 0; }},
      {"IR3: IO unit page 7", kIr3, recordFault(kIr3, kMpiPageTypeIoUnit, 7), "Get IOUnitPage7 failed rval",
       noTemperatures},
      // The IR3 copy does not log a failed IO unit page 0.
      {"IR3: IO unit page 0", kIr3, recordFault(kIr3, kMpiPageTypeIoUnit, 0), nullptr, noImage("NVDATA")},
      {"IR3: SAS IO unit page 1", kIr3, recordFault(kIr3, kMpiExtPageTypeSasIoUnit, 1), "GetSasIOUnitPage1 failed",
       [](VX_CTRL_INFO &r) { r.pd_mix_support &= ~0x3u; }},
      {"IR3: manufacturing page 4 of the properties", kIr3, recordFault(kIr3, kMpiPageTypeManufacturing, 4),
       nullptr, noRates},
      {"IR3: manufacturing page 4, both reads", kIr3, recordFault(kIr3, kMpiPageTypeManufacturing, 4, 2),
       nullptr, noRates},
      {"IR3: manufacturing page 10 of the properties", kIr3,
       recordFault(kIr3, kMpiPageTypeManufacturing, 10), nullptr, [](VX_CTRL_INFO &) {}},
      {"IR3: manufacturing page 10, both reads", kIr3,
       recordFault(kIr3, kMpiPageTypeManufacturing, 10, 2), nullptr, [](VX_CTRL_INFO &) {}},
      {"IR3: manufacturing page 7", kIr3, recordFault(kIr3, kMpiPageTypeManufacturing, 7),
       "Error getting Man page 7", [](VX_CTRL_INFO &r) { r.adapter_operations &= ~0x200000u; }},
  };
  ASSERT_EQ(TL_SUCCESS, init(kIt));
  ASSERT_EQ(TL_SUCCESS, init(kIr3));
  TL_STATUS status = 0;
  const VX_CTRL_INFO soundIt = controllerInfo(kIt, &status);
  ASSERT_EQ(TL_SUCCESS, status);
  const VX_CTRL_INFO soundIr3 = controllerInfo(kIr3, &status);
  ASSERT_EQ(TL_SUCCESS, status);
  testsupport::TempDir dir;
  ASSERT_EQ(TL_SUCCESS, tarnlib::CTLDebug_SetDebugDir<tarnlib::ItCopy>(dir.path().c_str()));
  ASSERT_EQ(TL_SUCCESS, tarnlib::CTLDebug_SetDebugDir<tarnlib::Ir3Copy>(dir.path().c_str()));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool it = &c.copy == &kIt;
    const std::string logFile = dir.file(it ? "tarnlibdebugit.txt" : "tarnlibdebugir-3.txt");
    std::remove(logFile.c_str());
    VX_CTRL_INFO expected = it ? soundIt : soundIr3;
    c.change(expected);
    dropHeldRecords();
    machine.addFault(c.fault);
    tarnlib::CTLDebug_SetDebugLevel<tarnlib::ItCopy>(1);
    tarnlib::CTLDebug_SetDebugLevel<tarnlib::Ir3Copy>(1);
    const VX_CTRL_INFO info = controllerInfo(c.copy, &status);
    tarnlib::CTLDebug_SetDebugLevel<tarnlib::ItCopy>(0);
    tarnlib::CTLDebug_SetDebugLevel<tarnlib::Ir3Copy>(0);
    EXPECT_EQ(TL_SUCCESS, status);
    EXPECT_TRUE(machine.state()["faults"].empty()) << "the fault was not used";
    clearFaults();
    for (size_t i = 0; i < sizeof info; ++i) {
      const uint8_t got = reinterpret_cast<const uint8_t *>(&info)[i];
      const uint8_t want = reinterpret_cast<const uint8_t *>(&expected)[i];
      EXPECT_EQ(int(want), int(got)) << "byte " << i;
    }
    const std::string log = testsupport::readFile(logFile);
    if (c.logged != nullptr) {
      EXPECT_NE(std::string::npos, log.find(std::string("GetCtrlInfoFunc: ") + c.logged)) << log;
    }
  }
}

// The reads the record cannot do without: it ends with the read's status, the parts before
// it filled.
TEST_F(EmulatedLibrary, ControllerRecordEndsAtAFailedIdentityRead) {
  using mpi_wire::kMpiExtPageTypeRaidConfig;
  using mpi_wire::kMpiPageTypeIoc;
  using mpi_wire::kMpiPageTypeManufacturing;
  struct Case {
    const char *name;
    const Copy &copy;
    json fault;
    bool named, serial; // the product name, the serial number filled
  };
  const Case cases[] = {
      {"IT: IOC page 0", kIt, recordFault(kIt, kMpiPageTypeIoc, 0), false, false},
      {"IT: manufacturing page 0", kIt, recordFault(kIt, kMpiPageTypeManufacturing, 0), false, false},
      {"IT: manufacturing page 5", kIt, recordFault(kIt, kMpiPageTypeManufacturing, 5), true, false},
      {"IR3: IOC page 0", kIr3, recordFault(kIr3, kMpiPageTypeIoc, 0), false, false},
      {"IR3: manufacturing page 0", kIr3, recordFault(kIr3, kMpiPageTypeManufacturing, 0), false, false},
      {"IR3: manufacturing page 5", kIr3, recordFault(kIr3, kMpiPageTypeManufacturing, 5), true, false},
      {"IR3: the RAID configuration", kIr3, recordFault(kIr3, kMpiExtPageTypeRaidConfig, 0), true, true},
  };
  ASSERT_EQ(TL_SUCCESS, init(kIt));
  ASSERT_EQ(TL_SUCCESS, init(kIr3));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dropHeldRecords();
    machine.addFault(c.fault);
    TL_STATUS status = 0;
    const VX_CTRL_INFO info = controllerInfo(c.copy, &status);
    EXPECT_EQ(0x4023u, status);
    EXPECT_TRUE(machine.state()["faults"].empty()) << "the fault was not used";
    clearFaults();
    EXPECT_EQ(c.named, info.product_name[0] != 0);
    EXPECT_EQ(c.serial, info.serial_no[0] != 0);
    EXPECT_EQ(0u, info.image_component_count);
    EXPECT_EQ(0u, info.pd_mix_support);
    // A later record is whole again.
    controllerInfo(c.copy, &status);
    EXPECT_EQ(TL_SUCCESS, status);
  }
}

// Each adapter asks a page's length once and keeps it for itself; a page outside the cache's
// cells (a number of 16 or more) asks it every time.
TEST_F(EmulatedLibrary, PageLengthsAreKeptPerAdapterWithinTheCacheCells) {
  addSecondItAdapter();
  editAdapter(2, [](json &a) {
    a["pages"]["0x09/20"] = {{"current", "00000000" + std::string(32, 'a')}};
  });
  emu::startRequestTrace();
  ASSERT_EQ(TL_SUCCESS, init(kIt));
  const int ioc = mpi_wire::kMpiPageTypeIoc;
  // Discovery and the record of the initialisation need IOC page 0: the one entry reads it
  // once, asking its length once.
  for (uint32_t port : {2u, 4u}) {
    EXPECT_EQ(1, configRequests(port, 0, ioc, 0)) << port;
    EXPECT_EQ(1, configRequests(port, 1, ioc, 0)) << port;
  }
  TL_STATUS status = 0;
  for (int i = 0; i < 2; ++i) {
    controllerInfo(kIt, &status);
    EXPECT_EQ(TL_SUCCESS, status);
    controllerInfo(kIt, &status, kIt.first | 1);
    EXPECT_EQ(TL_SUCCESS, status);
  }
  // Each record after it is the one the start made, held: the page is not asked again.
  for (uint32_t port : {2u, 4u}) {
    EXPECT_EQ(1, configRequests(port, 0, ioc, 0)) << port;
    EXPECT_EQ(1, configRequests(port, 1, ioc, 0)) << port;
  }
  // Made again (the held record dropped, as by an event), each an entry of its own: the page
  // read again, its length kept.
  for (int i = 0; i < 2; ++i) {
    tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();
    controllerInfo(kIt, &status);
    EXPECT_EQ(TL_SUCCESS, status);
    controllerInfo(kIt, &status, kIt.first | 1);
    EXPECT_EQ(TL_SUCCESS, status);
  }
  for (uint32_t port : {2u, 4u}) {
    EXPECT_EQ(1, configRequests(port, 0, ioc, 0)) << port;
    EXPECT_EQ(3, configRequests(port, 1, ioc, 0)) << port;
  }

  // The emulation asks the header for itself; a cached page then goes straight to its read,
  // the page outside the cells asks again (within the entry, the header the emulation asked).
  // A page that outlives its entry (a manufacturing page) is not asked by the second entry.
  const struct {
    uint8_t type, number;
    bool outlives;
  } pages[] = {{mpi_wire::kMpiPageTypeIoUnit, 7, false}, {mpi_wire::kMpiPageTypeManufacturing, 20, true}};
  for (const auto &p : pages) {
    emu::startRequestTrace();
    for (int i = 0; i < 2; ++i) {
      PageRecord record;
      EXPECT_EQ(TL_SUCCESS, emulatePage(kIt, &record, 1, p.type, p.number)) << int(p.number);
    }
    const int entries = p.outlives ? 1 : 2;
    EXPECT_EQ(entries, configRequests(2, 0, p.type, p.number)) << int(p.number);
    EXPECT_EQ(entries, configRequests(2, 1, p.type, p.number)) << int(p.number);
  }
  PageRecord record;
  EXPECT_EQ(TL_SUCCESS, emulatePage(kIt, &record, 1, mpi_wire::kMpiPageTypeManufacturing, 20));
  EXPECT_EQ(0xAA, record.data()[4]);
}

// The page emulation writes the current copy (action 2) and the NVRAM copy (action 4) of a
// page through both copies; the reset brings the NVRAM copy back as the current one.
TEST_F(EmulatedLibrary, PageEmulationWritesCurrentAndNvramCopies) {
  const uint8_t man = mpi_wire::kMpiPageTypeManufacturing;
  const size_t boardName = 28; // manufacturing page 0: the board name
  for (const Copy &c : kCopies) {
    SCOPED_TRACE(c.name);
    EmulatedMachine fresh;
    ShutBoth shut;
    ASSERT_EQ(TL_SUCCESS, init(c));
    TL_STATUS status = 0;
    const std::string model = text(controllerInfo(c, &status).product_name, 80);

    PageRecord record;
    ASSERT_EQ(TL_SUCCESS, emulatePage(c, &record, 1, man, 0));
    ASSERT_EQ(model, text(reinterpret_cast<char *>(record.data() + boardName), 16));
    std::memcpy(record.data() + boardName, "VX-CURRENT\0\0\0\0\0", 16);
    EXPECT_EQ(TL_SUCCESS, emulatePage(c, &record, 2, man, 0));
    EXPECT_EQ("VX-CURRENT", text(controllerInfo(c, &status).product_name, 80));
    ASSERT_EQ(TL_SUCCESS, run(c, TL_CTRL_CMD_TYPE, TL_RESET_CTRL, c.first, nullptr, 0));
    EXPECT_EQ(model, text(controllerInfo(c, &status).product_name, 80));

    std::memcpy(record.data() + boardName, "VX-NVRAM\0\0\0\0\0\0\0", 16);
    EXPECT_EQ(TL_SUCCESS, emulatePage(c, &record, 4, man, 0));
    ASSERT_EQ(TL_SUCCESS, run(c, TL_CTRL_CMD_TYPE, TL_RESET_CTRL, c.first, nullptr, 0));
    EXPECT_EQ("VX-NVRAM", text(controllerInfo(c, &status).product_name, 80));
    EXPECT_EQ(TL_SUCCESS, emulatePage(c, &record, 6, man, 0));
    EXPECT_EQ("VX-NVRAM", text(reinterpret_cast<char *>(record.data() + boardName), 16));
  }
}

// A write of the NVRAM copy whose NVRAM read fails sends no write: the adapter and the state
// file stay as they were. Actions the emulation does not know transfer nothing.
TEST_F(EmulatedLibrary, RefusedPageWritesChangeNothing) {
  const uint8_t man = mpi_wire::kMpiPageTypeManufacturing;
  for (const Copy &c : kCopies) {
    SCOPED_TRACE(c.name);
    EmulatedMachine fresh;
    ShutBoth shut;
    fresh.addFault({{"port", c.port}, {"mpi_function", "config"}, {"config_action", 6},
                    {"action", "ioc_status"}, {"ioc_status", 0x23}});
    const std::string before = fileBytes(fresh.path());
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(TL_SUCCESS, init(c));
    emu::startRequestTrace();
    PageRecord record;
    ASSERT_EQ(TL_SUCCESS, emulatePage(c, &record, 1, man, 0));
    const PageRecord read = record;
    std::memcpy(record.data() + 28, "VX-LOST", 8);
    EXPECT_EQ(0x4023u, emulatePage(c, &record, 4, man, 0));
    EXPECT_EQ(0, configRequests(c.port, 4, man, 0));
    for (uint8_t action : {3, 5, 7}) {
      PageRecord other = read;
      EXPECT_EQ(TL_SUCCESS, emulatePage(c, &other, action, man, 0)) << int(action);
      EXPECT_EQ(0, std::memcmp(read.data(), other.data(), 64)) << int(action);
      EXPECT_EQ(0, configRequests(c.port, action, man, 0)) << int(action);
    }
    exitBoth();
    EXPECT_EQ(before, fileBytes(fresh.path()));
  }
}

// The header action copies the page header; the IR3 copy's older form sizes the page from
// its own table and refuses a record too small for it.
TEST_F(EmulatedLibrary, PageEmulationHeaderAndTheOlderForm) {
  const uint8_t unit = mpi_wire::kMpiPageTypeIoUnit;
  for (const Copy &c : kCopies) {
    ASSERT_EQ(TL_SUCCESS, init(c)) << c.name;
    PageRecord record;
    EXPECT_EQ(TL_SUCCESS, emulatePage(c, &record, 0, unit, 7)) << c.name;
    EXPECT_EQ(40 / 4, record.data()[1]) << c.name;  // the page length in dwords
    EXPECT_EQ(7, record.data()[2]) << c.name;       // its number
    EXPECT_EQ(unit, record.data()[3] & 0x0F) << c.name;
  }
  const struct {
    uint32_t length;
    TL_STATUS status;
  } legacy[] = {{VX_SAS_CONFIG_PAGE_DATA + 40, TL_SUCCESS},
                {39, TL_ERR_INCORRECT_DATA_SIZE},
                {31, TL_ERR_INCORRECT_DATA_SIZE}};
  for (const auto &l : legacy) {
    PageRecord record;
    EXPECT_EQ(l.status, emulatePage(kIr3, &record, 1, unit, 7, 0, l.length)) << l.length;
    if (l.status == TL_SUCCESS) {
      EXPECT_EQ(49, record.data()[16]) << l.length;
    }
  }
}

// The IR3 copy on its volume adapter: the volume counts of the record and the health, the
// limits of IOC page 6, and the PCI and driver records.
TEST_F(EmulatedLibrary, Ir3CopyReadsItsVolumeAdapter) {
  const struct {
    const char *volumeState;
    const char *memberState; // the second member's RAID state
    uint16_t optimal, degraded, offline, failedDrives;
  } cases[] = {
      {"optimal", "optimal", 1, 0, 0, 0},
      {"degraded", "offline", 0, 1, 0, 1},
      {"failed", "offline", 0, 0, 1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.volumeState);
    EmulatedMachine fresh;
    ShutBoth shut;
    fresh.edit([&](json &m) {
      json &a = m["ports"][3]["adapter"];
      a["volumes"][0]["state"] = c.volumeState;
      a["drives"][1]["raid_state"] = c.memberState;
    });
    ASSERT_EQ(TL_SUCCESS, init(kIr3));
    TL_STATUS status = 0;
    const VX_CTRL_INFO info = controllerInfo(kIr3, &status);
    ASSERT_EQ(TL_SUCCESS, status);
    EXPECT_EQ(2, info.max_lds);
    EXPECT_EQ(c.optimal + c.degraded + c.offline, info.ld_present_count);
    TL_CTRL_HEALTH_S health = {};
    EXPECT_EQ(TL_SUCCESS, run(kIr3, TL_CTRL_CMD_TYPE, TL_GET_CTRL_HEALTH, kIr3.first, &health,
                              sizeof health));
    EXPECT_EQ(c.optimal, health.optimalLds);
    EXPECT_EQ(c.degraded, health.degradedLds);
    EXPECT_EQ(c.offline, health.offlineLds);
    EXPECT_EQ(c.failedDrives, health.failedPds);
    exitBoth();
  }
  ASSERT_EQ(TL_SUCCESS, init(kIr3));
  uint8_t pci[112] = {};
  ASSERT_EQ(TL_SUCCESS, run(kIr3, TL_CTRL_CMD_TYPE, TL_GET_PCI_INFO, kIr3.first, pci, sizeof pci));
  EXPECT_EQ(0x5E, pci[0]);
  uint16_t vendor = 0, device = 0;
  std::memcpy(&vendor, pci + 8, 2);
  std::memcpy(&device, pci + 10, 2);
  EXPECT_EQ(0x1FC4, vendor);
  EXPECT_EQ(0x00AC, device);
  uint8_t driver[112] = {};
  ASSERT_EQ(TL_SUCCESS, run(kIr3, TL_CTRL_CMD_TYPE, TL_GET_DRIVER_INFO, kIr3.first, driver, sizeof driver));
  EXPECT_STREQ("vxsas3", reinterpret_cast<char *>(driver + 40));
  EXPECT_STREQ("2.51.25.02", reinterpret_cast<char *>(driver + 60));
}

// An adapter of the IR3 family without volume support is an IT controller to the IR3 copy:
// its volume commands are not supported and its drive commands are the IT ones.
TEST_F(EmulatedLibrary, Ir3CopyTreatsAnAdapterWithoutVolumesAsIt) {
  editAdapter(3, [](json &a) { a["facts"]["ioc_capabilities"] = "0x000022DC"; });
  ASSERT_EQ(TL_SUCCESS, init(kIr3));
  const struct {
    uint8_t type, cmd;
    TL_STATUS status;
  } cases[] = {
      {TL_LD_CMD_TYPE, TL_GET_LD_INFO, TL_ERR_CMD_NOT_SUPPORTED},
      {TL_CONFIG_CMD_TYPE, TL_READ_CONFIG, TL_ERR_CMD_NOT_SUPPORTED},
      {TL_PD_CMD_TYPE, TL_START_PD_REBUILD, TL_ERR_INVALID_CMD},
      {TL_PD_CMD_TYPE, TL_MAKE_HOT_SPARE, TL_ERR_INVALID_CMD},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.status, run(kIr3, c.type, c.cmd, kIr3.first, nullptr, 0)) << int(c.type) << "/" << int(c.cmd);
  }
  TL_STATUS status = 0;
  const VX_CTRL_INFO info = controllerInfo(kIr3, &status);
  EXPECT_EQ(TL_SUCCESS, status);
  EXPECT_EQ(0, info.ld_present_count);
}

// A seam over the emulator that holds each exchange a few milliseconds and counts how many
// run at once, on one port and in all.
struct Overlap {
  std::mutex lock;
  std::map<platform::DeviceHandle, int> onHandle;
  int active = 0;
  int most = 0;
  int mostOnOne = 0;
};
Overlap *overlap = nullptr;

uint32_t heldControl(platform::DeviceHandle device, uint32_t code, const void *in, uint32_t inSize,
                     void *out, uint32_t outSize, uint32_t *returned) {
  {
    std::lock_guard<std::mutex> guard(overlap->lock);
    overlap->most = std::max(overlap->most, ++overlap->active);
    overlap->mostOnOne = std::max(overlap->mostOnOne, ++overlap->onHandle[device]);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const uint32_t error = platform::deviceControl(device, code, in, inSize, out, outSize, returned);
  {
    std::lock_guard<std::mutex> guard(overlap->lock);
    --overlap->active;
    --overlap->onHandle[device];
  }
  return error;
}

TEST_F(EmulatedLibrary, CommandsOfOneAdapterTakeTurnsAndTwoAdaptersRunSideBySide) {
  addSecondItAdapter();
  ASSERT_EQ(TL_SUCCESS, init(kIt));
  Overlap counts;
  overlap = &counts;
  const tarnlib::DeviceSeam held = {platform::openDevice, platform::closeDevice, heldControl,
                                    platform::lastSystemError, platform::sleepMilliseconds};
  tarnlib::setDeviceSeam(&held);
  auto worker = [](uint32_t ctrlId) {
    for (int i = 0; i < 3; ++i) {
      // The record made again each time, as after an event, and not the one held.
      tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();
      VX_CTRL_INFO info = {};
      TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, ctrlId, &info, sizeof info);
      EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
    }
  };
  std::thread a(worker, kIt.first), b(worker, kIt.first), other(worker, kIt.first | 1);
  a.join();
  b.join();
  other.join();
  tarnlib::setDeviceSeam(nullptr);
  overlap = nullptr;
  EXPECT_EQ(1, counts.mostOnOne);
  EXPECT_EQ(2, counts.most);
}


namespace {

// The identify bit of a slot as the emulated enclosure keeps it in the state file.
constexpr uint32_t kSlotIdentify = 0x20000;

// The slot statuses the machine's enclosures keep on a port, by slot ("0", "1", ...).
json keptSlotStatus(const json &machine, uint32_t port) {
  json found = json::object();
  std::function<void(const json &)> walk = [&](const json &v) {
    if (v.is_object()) {
      if (v.contains("slot_status") && v["slot_status"].is_object()) found.update(v["slot_status"]);
      for (const auto &member : v) walk(member);
    } else if (v.is_array()) {
      for (const auto &member : v) walk(member);
    }
  };
  for (const json &p : machine["ports"]) {
    if (p.value("port", -1) == static_cast<int>(port)) walk(p);
  }
  return found;
}

}  // namespace

TEST_F(EmulatedLibrary, LocateSetsAndClearsTheSlotsIdentifyBitInTheStateFile) {
  ASSERT_EQ(TL_SUCCESS, init(kIt));
  // Device 1 is the drive of slot 0 of the adapter's enclosure.
  TL_LIB_CMD_PARAM_S start = block(TL_PD_CMD_TYPE, TL_START_LOCATE_PD, kIt.first, nullptr, 0);
  start.devId = 1;
  ASSERT_EQ(TL_SUCCESS, kIt.entry(&start));
  json kept = keptSlotStatus(machine.state(), kIt.port);
  ASSERT_TRUE(kept.contains("0")) << kept.dump();
  EXPECT_NE(0u, kept["0"].get<uint32_t>() & kSlotIdentify);
  EXPECT_FALSE(kept.contains("1") && (kept["1"].get<uint32_t>() & kSlotIdentify) != 0);

  TL_LIB_CMD_PARAM_S stop = block(TL_PD_CMD_TYPE, TL_STOP_LOCATE_PD, kIt.first, nullptr, 0);
  stop.devId = 1;
  ASSERT_EQ(TL_SUCCESS, kIt.entry(&stop));
  kept = keptSlotStatus(machine.state(), kIt.port);
  ASSERT_TRUE(kept.contains("0")) << kept.dump();
  EXPECT_EQ(0u, kept["0"].get<uint32_t>() & kSlotIdentify);
}

// The port facts each copy asks of its adapter, and the texts the flash paths log for IOC
// statuses.
TEST_F(EmulatedLibrary, PortFactsOfEachCopyAndTheIocStatusTexts) {
  for (const Copy &c : kCopies) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TL_SUCCESS, init(c));
    MPI_PORT_FACTS_REPLY facts = {};
    const TL_STATUS status = c.entry == ProcessLibCommandIT ? tarnlib::GetPortFacts<tarnlib::ItCopy>(c.first, &facts)
                                                             : tarnlib::GetPortFacts<tarnlib::Ir3Copy>(c.first, &facts);
    ASSERT_EQ(TL_SUCCESS, status);
    EXPECT_EQ(MPI_FUNCTION_PORT_FACTS, facts.function);
    EXPECT_EQ(0, facts.portNumber);
    EXPECT_EQ(0, facts.iocStatus);
    tarnlib_test::exitLibrary(c.entry);
  }
  struct Text {
    uint32_t status;
    const char *text;
  };
  const Text texts[] = {{0x00, "Success"},       {0x02, "IOC Busy"},     {0x05, ""},
                        {0x22, "Invalid Page"}, {0x4B, "IOC Terminated"}, {0xA0, "Diagnostic Buffer Released"},
                        {0x4022, ""}};
  for (const Text &t : texts) EXPECT_STREQ(t.text, tarnlib::translateIOCStatus(t.status)) << std::hex << t.status;
}

}  // namespace library_emulated_test
