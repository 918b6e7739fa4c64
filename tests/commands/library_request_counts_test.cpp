// What the host bus adapters' commands ask of an adapter as its drives grow: each command
// runs on an adapter of 4, 8 and 12 drives (one more enclosure behind one more expander for
// every 4 drives), and the exchanges of the whole run must grow by no more for the second
// added group of drives than for the first (a cost at most linear in the drives), each added
// drive within the bound of the case. A drive's report that reads again what the command read
// for the drives before it, the enclosures of the adapter, its fabric or the host's disks,
// grows faster.
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "emu/default_machine.h"
#include "emu/emulator.h"
#include "emu/ioc/ioc_defaults.h"
#include "emu/request_trace.h"
#include "tests/commands/command_run.h"
#include "tests/support/adapter_command_test.h"
#include "tests/support/adapter_machines.h"
#include "tests/support/host_disk_requests.h"
#include "tests/support/library_tap.h"
#include "wire/mpi/pages.h"

namespace library_request_counts_test {

namespace {

using adapter_machines::Kind;

constexpr int kSlots = 4;
constexpr int kSizes[] = {4, 8, 12};

struct Case {
  Kind kind;
  const char *command;
  // The most one added drive may cost (its enclosure's and expander's share included).
  double perDrive;
  // The drive's records the command asks of each drive (a row read again after the list's).
  int records = 1;
};

const Case kCases[] = {
    {Kind::It, "/c1/eall/sall show all J", 21},
    {Kind::It, "/c1/eall/sall show J", 21},
    {Kind::It, "/c1 show all J", 24},
    {Kind::It, "/c1 show J", 15},
    // An IR3 drive's record asks the drive's coerced sizes (a RAID page, measured afresh);
    // the RAID limits and the protection-information page it reads, and who belongs to the
    // volumes and spares, are held for the drives.
    {Kind::Ir3, "/c1/eall/sall show all J", 29},
    {Kind::Ir3, "/c1/eall/sall show J", 29.5, 2},
    {Kind::Ir3, "/c1 show all J", 30.75},
    {Kind::Ir3, "/c1 show J", 23.5},
};

class LibraryRequestCounts : public command_test::CommandRun,
                             public ::testing::WithParamInterface<Case> {
 protected:
  // The exchanges of one run of the command on an adapter of `drives` drives.
  uint64_t exchanges(const Case &c, int drives) {
    machine.setState(adapter_machines::machine(c.kind, 1, drives, kSlots));
    emu::resetEmulatorStats();
    const int status = run(c.command);
    EXPECT_EQ(0, status) << c.command << " on " << drives << " drives: " << printed;
    return emu::emulatorStats().exchanges;
  }
};

TEST_P(LibraryRequestCounts, GrowLinearlyWithTheDrives) {
  const Case &c = GetParam();
  uint64_t counts[3] = {};
  for (int i = 0; i < 3; ++i) counts[i] = exchanges(c, kSizes[i]);
  const int64_t first = static_cast<int64_t>(counts[1] - counts[0]);
  const int64_t second = static_cast<int64_t>(counts[2] - counts[1]);
  EXPECT_LE(second, first) << c.command << ": " << counts[0] << ", " << counts[1] << ", "
                           << counts[2] << " exchanges";
  EXPECT_LE(static_cast<double>(second) / (kSizes[2] - kSizes[1]), c.perDrive)
      << c.command << ": " << counts[0] << ", " << counts[1] << ", " << counts[2] << " exchanges";
}

std::string caseName(const ::testing::TestParamInfo<Case> &info) {
  std::string name = std::string(adapter_machines::kindName(info.param.kind)) + "_";
  for (const char *p = info.param.command; *p != '\0'; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Commands, LibraryRequestCounts, ::testing::ValuesIn(kCases), caseName);

// The adapter's RAID limits (IOC page 6) and its protection-information page (manufacturing
// page 10), which every drive's record reads, are read as often for 12 drives as for 4; so are
// the RAID setup's pages each IR3 drive's record asks who belongs to a volume or is a spare
// (the volumes' page 0, the members' physical disk pages, the configuration): the added drives
// belong to none, and each record of a drive asks only the drive's own physical disk page, for
// its sizes (a header and the page).
class DrivesPages : public command_test::CommandRun,
                    public ::testing::WithParamInterface<Case> {
 protected:
  // The reads of the page (headers included) by one run of the command on `drives` drives.
  int reads(const Case &c, int drives, int type, int number) {
    machine.setState(adapter_machines::machine(c.kind, 1, drives, kSlots));
    emu::startRequestTrace();
    const int status = run(c.command);
    EXPECT_EQ(0, status) << c.command << " on " << drives << " drives: " << printed;
    int n = 0;
    for (const emu::TracedRequest &r : emu::requestTrace()) n += r.pageType == type && r.pageNumber == number;
    emu::stopRequestTrace();
    return n;
  }
};

TEST_P(DrivesPages, AreReadAsOftenForMoreDrives) {
  const Case &c = GetParam();
  struct Page {
    int type;
    int number;
    const char *name;
    int perDrive; // the reads each added drive may cost
  };
  const int ownSizes = c.kind == Kind::Ir3 ? 2 * c.records : 0;
  const Page pages[] = {{mpi_wire::kMpiPageTypeIoc, 6, "IOC page 6", 0},
                        {mpi_wire::kMpiPageTypeManufacturing, 10, "manufacturing page 10", 0},
                        {mpi_wire::kMpiPageTypeRaidVolume, 0, "RAID volume page 0", 0},
                        {mpi_wire::kMpiPageTypeRaidPhysDisk, 0, "RAID physical disk page 0", ownSizes},
                        {mpi_wire::kMpiExtPageTypeRaidConfig, 0, "RAID configuration page 0", 0}};
  for (const Page &p : pages) {
    const int few = reads(c, kSizes[0], p.type, p.number);
    EXPECT_EQ(few + p.perDrive * (kSizes[2] - kSizes[0]), reads(c, kSizes[2], p.type, p.number))
        << c.command << ": " << p.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, DrivesPages, ::testing::ValuesIn(kCases), caseName);

// The host's disks are the same for every adapter whose drives or volumes a command maps to
// them: each disk is asked its address and its identification page once.
class HostDisksOfTheAdapters : public command_test::CommandRun {};

TEST_F(HostDisksOfTheAdapters, AreAskedOnceForAllOfThem) {
  for (const char *command : {"/call show J", "/call show all J"}) {
    machine.setState(adapter_machines::machine(Kind::Ir3, 4, 4, kSlots));
    test_support::HostDiskRequests r;
    const int status = run(command);
    ASSERT_EQ(0, status) << command << ": " << printed;
    ASSERT_FALSE(r.asked.empty()) << command;
    for (const auto &a : r.asked) EXPECT_EQ(2, a.second) << command << ": " << a.first;
  }
}

// The adapter's controller information is read once by discovery, whose later steps (the
// controller's detection, its OEM code) take the PCI ids it read, and once more by the command
// itself: twice for every adapter a command shows, whatever the command.
class ControllerRecords : public test_support::AdapterCommandTest {
 protected:
  // The reads of each adapter's controller information by the copy.
  static std::map<uint32_t, int> reads(const test_support::TappedCopy &copy) {
    std::map<uint32_t, int> n;
    for (const test_support::TappedBlock &b : copy.of(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO)) ++n[b.block.ctrlId];
    return n;
  }
};

TEST_F(ControllerRecords, AreReadByDiscoveryAndByTheCommand) {
  struct Case {
    Kind kind;
    int adapters;
    const char *command;
  };
  const Case cases[] = {
      {Kind::It, 1, "/c1 show J"},     {Kind::It, 1, "/c1 show all J"}, {Kind::It, 4, "/call show J"},
      {Kind::Ir3, 1, "/c1 show J"},    {Kind::Ir3, 1, "/c1 show all J"}, {Kind::Ir3, 4, "/call show J"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(adapter_machines::kindName(c.kind)) + " " + c.command);
    machine.setState(adapter_machines::machine(c.kind, c.adapters, 4, kSlots));
    test_support::installLibraryTap();
    ASSERT_EQ(0, run(c.command)) << printed;
    const std::map<uint32_t, int> n =
        reads(c.kind == Kind::It ? test_support::tappedIt() : test_support::tappedIr3());
    ASSERT_EQ(static_cast<size_t>(c.adapters), n.size());
    for (const auto &adapter : n) EXPECT_EQ(2, adapter.second) << std::hex << adapter.first;
  }
}

class AdapterShare : public command_test::CommandRun {
 protected:
  // The library's exchanges of one run (MPI requests, to whichever port) and the others.
  struct Split {
    uint64_t library = 0;
    uint64_t others = 0;
  };
  Split exchanges(const std::string &command) {
    emu::startRequestTrace();
    const int status = run(command);
    EXPECT_EQ(0, status) << command << ": " << printed;
    Split split;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      const bool mpi = r.protocol != nullptr && std::string(r.protocol) == "MPI";
      (mpi ? split.library : split.others) += 1;
    }
    emu::stopRequestTrace();
    return split;
  }
};

// The adapters are numbered after the RAID controller: a command for the RAID controller never
// starts the library (its copies would probe and read every adapter), and the adapters keep
// their numbers.
TEST_F(AdapterShare, ARaidCommandLeavesTheAdaptersAlone) {
  machine.setState(emu::defaultMachine());
  const Split raid = exchanges("/c0 show");
  EXPECT_EQ(0u, raid.library);
  EXPECT_GT(raid.others, 20u);
  for (const char *adapter : {"/c1 show", "/c2 show"}) {
    EXPECT_GT(exchanges(adapter).library, 20u) << adapter;
    const nlohmann::json doc = runJson(adapter);
    EXPECT_EQ(adapter[2] - '0', doc["Command Status"]["Controller"].get<int>()) << adapter;
  }
}

// The adapters are numbered the IT copy's first, then the IR3 copy's: a command starts the
// copies only up to the one whose adapter it addresses (a command for the IT adapter leaves the
// IR3 copy unstarted), and every adapter keeps its number.
class LibraryCopies : public test_support::AdapterCommandTest {};

TEST_F(LibraryCopies, ACommandStartsOnlyTheCopiesUpToItsAdapter) {
  struct Case {
    const char *command;
    bool it, ir3;  // the copies the command hands a block
    int controller;  // the number of the adapter shown (0: every adapter)
  };
  const Case cases[] = {
      {"/c0 show", false, false, 0}, {"/c1 show", true, false, 1}, {"/c1 show all", true, false, 1},
      {"/c1/eall/sall show", true, false, 1}, {"/c2 show", true, true, 2}, {"/call show", true, true, 0},
      {"show", true, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    test_support::installLibraryTap();
    int status = -1;
    const nlohmann::json doc = runJson(c.command, &status);
    EXPECT_EQ(0, status) << printed;
    EXPECT_EQ(c.it, !test_support::tappedIt().blocks.empty());
    EXPECT_EQ(c.ir3, !test_support::tappedIr3().blocks.empty());
    if (c.controller != 0) {
      EXPECT_EQ(c.controller, doc["Command Status"]["Controller"].get<int>()) << printed;
    }
  }
}

// The system view asks each copy a start for a summary (its rows print no drive): the copies
// then leave their event registration and drive monitor until a command needs them. A command
// for one adapter starts each copy it numbers past for a summary too, and completes the start of
// its adapter's copy at once (a second start, its drive caches kept); but for the events when
// the command is the adapter's summary. The commands for every adapter ask whole starts. The
// driver's event requests go only to the adapters of a copy whose start is whole or completed.
TEST_F(LibraryCopies, TheSystemViewAndTheCopiesNumberedPastStartForASummary) {
  constexpr uint8_t kSummary = TL_INIT_FOR_SUMMARY;
  constexpr uint8_t kComplete = TL_INIT_COMPLETE_START;
  constexpr uint8_t kSummaryRun = TL_INIT_SUMMARY_RUN;
  constexpr uint32_t kItPort = emu::kDefaultItPort;
  constexpr uint32_t kIr3Port = emu::kDefaultIr3Port;
  struct Case {
    const char *command;
    std::vector<uint8_t> it, ir3;  // the first parameter byte of each start the copy is asked
    std::vector<uint32_t> eventPorts;
  };
  const Case cases[] = {{"show", {kSummary}, {kSummary}, {}},
                        {"show all", {0}, {0}, {kItPort, kIr3Port}},
                        {"/c1 show", {kSummary, kSummaryRun}, {}, {}},
                        {"/c2 show", {kSummary}, {kSummary, kSummaryRun}, {}},
                        {"/c1 show all", {kSummary, kComplete}, {}, {kItPort}},
                        {"/c1 show boardname", {kSummary, kComplete}, {}, {kItPort}},
                        {"/c2/sall show", {kSummary}, {kSummary, kComplete}, {kIr3Port}},
                        {"/call show", {0}, {0}, {kItPort, kIr3Port}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    test_support::installLibraryTap();
    int status = -1;
    runJson(c.command, &status);
    EXPECT_EQ(0, status) << printed;
    const auto startsOf = [](const test_support::TappedCopy &copy) {
      std::vector<uint8_t> flags;
      for (const test_support::TappedBlock &start : copy.of(TL_SYSTEM_CMD_TYPE, TL_INIT_LIB)) {
        flags.push_back(start.block.cmdParam_1b[0]);
      }
      return flags;
    };
    EXPECT_EQ(c.it, startsOf(test_support::tappedIt()));
    EXPECT_EQ(c.ir3, startsOf(test_support::tappedIr3()));
    // The driver's event requests, which the registration sends.
    emu::startRequestTrace();
    runJson(c.command, &status);
    std::set<uint32_t> ports;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      if (r.driverFunction == 10 || r.driverFunction == 12) ports.insert(r.port);
    }
    emu::stopRequestTrace();
    EXPECT_EQ(std::set<uint32_t>(c.eventPorts.begin(), c.eventPorts.end()), ports);
  }
}

// A machine of IR3 adapters alone numbers them from /c1: a command for one starts the IT copy,
// which lists none, and then the IR3 copy.
TEST_F(LibraryCopies, AMachineOfIr3AdaptersAloneNumbersThemFromTheFirst) {
  machine.setState(adapter_machines::machine(Kind::Ir3, 2, 4, kSlots));
  for (const char *command : {"/c1 show", "/c2 show"}) {
    SCOPED_TRACE(command);
    test_support::installLibraryTap();
    int status = -1;
    const nlohmann::json doc = runJson(command, &status);
    EXPECT_EQ(0, status) << printed;
    EXPECT_FALSE(test_support::tappedIr3().blocks.empty());
    EXPECT_EQ(command[2] - '0', doc["Command Status"]["Controller"].get<int>()) << printed;
  }
}

}  // namespace

}  // namespace library_request_counts_test
