// What whole commands ask, counted through the emulator's request trace: each record once per
// command, one pass over the host's disks, no RAID snapshot where the command reads none, and
// discovery's reads of a controller not asked again.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "emu/host/disk_device.h"
#include "emu/request_trace.h"
#include "tests/commands/command_run.h"
#include "wire/vki/frame.h"
#include "wire/vki/opcodes.h"

namespace request_economy_test {

namespace {

using command_test::CommandRun;

// A request as the controller is asked it: port, frame command, opcode and mailbox (DCMD) or
// target and CDB (SCSI), and the data length.
using RequestKey = std::tuple<uint32_t, int, int64_t, std::vector<uint8_t>, uint8_t,
                              std::vector<uint8_t>, uint32_t>;

class RequestEconomy : public CommandRun {
 protected:
  void SetUp() override {
    CommandRun::SetUp();
    emu::startRequestTrace();
    emu::resetHostDiskStats();
  }
  void TearDown() override {
    emu::stopRequestTrace();
    CommandRun::TearDown();
  }

  // Runs the command with a fresh trace and fresh disk counts.
  void traced(const std::string &line, int expectedStatus = 0) {
    emu::startRequestTrace();
    emu::resetHostDiskStats();
    ASSERT_EQ(expectedStatus, run(line)) << line << "\n" << printed;
    trace = emu::requestTrace();
  }

  int timesSent(uint32_t opcode) const {
    return static_cast<int>(std::count_if(trace.begin(), trace.end(), [opcode](const auto &r) {
      return r.frameCmd == 5 && r.opcode == opcode;
    }));
  }
  // Drive SCSI commands (frame 4) whose CDB starts with these bytes.
  int scsiSent(const std::vector<uint8_t> &cdbStart) const {
    return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const auto &r) {
      return r.frameCmd == 4 && r.cdb.size() >= cdbStart.size() &&
             std::equal(cdbStart.begin(), cdbStart.end(), r.cdb.begin());
    }));
  }
  // Each miniport request of the trace and how often it was sent.
  std::map<RequestKey, int> sentTimes() const {
    std::map<RequestKey, int> seen;
    for (const emu::TracedRequest &r : trace) {
      if (r.controlCode != vki_wire::IOCTL_SCSI_MINIPORT) continue;
      ++seen[RequestKey(r.port, r.frameCmd, r.opcode, r.mailbox, r.target, r.cdb, r.dataLength)];
    }
    return seen;
  }
  // The requests sent more than once, as text for the failure message.
  std::string repeated() const {
    const std::map<RequestKey, int> seen = sentTimes();
    std::string text;
    char line[96];
    for (const auto &entry : seen) {
      if (entry.second < 2) continue;
      const std::vector<uint8_t> &cdb = std::get<5>(entry.first);
      std::snprintf(line, sizeof line, "%dx port %u frame %d opcode 0x%08llX cdb %02X %02X\n",
                    entry.second, std::get<0>(entry.first), std::get<1>(entry.first),
                    static_cast<unsigned long long>(std::get<2>(entry.first)),
                    cdb.size() > 0 ? cdb[0] : 0, cdb.size() > 2 ? cdb[2] : 0);
      text += line;
    }
    return text;
  }

  std::vector<emu::TracedRequest> trace;
};

TEST_F(RequestEconomy, OneScanOfTheHostDisksForEveryVirtualDriveOfAReport) {
  // Eight virtual drives: disks 1 to 8 of the host, behind its own disk 0.
  editController([](nlohmann::json &c) {
    c["config"]["arrays"].push_back({{"ref", 2}, {"drives", {14}}});
    for (int target = 2; target < 8; ++target) {
      c["config"]["lds"].push_back(
          {{"target_id", target}, {"raid", 0},
           {"spans", nlohmann::json::array({{{"array", 2}, {"blocks", 1 << 20}}})}});
    }
  });
  traced("/c0/vall show all");
  EXPECT_EQ(8u, occurrences(printed, "OS Drive Name = Disk ")) << printed;
  EXPECT_NE(std::string::npos, printed.find("OS Drive Name = Disk 8"));
  // Each disk up to the last virtual drive's opened twice (address, page), once per command;
  // probing from disk 0 for each drive would open 2 x (2 + 3 + ... + 9).
  EXPECT_EQ(2u * 9, emu::hostDiskStats().opens);

  // A later command looks at the disks anew.
  traced("/c0/v7 show all");
  EXPECT_NE(std::string::npos, printed.find("OS Drive Name = Disk 8"));
  EXPECT_EQ(2u * 9, emu::hostDiskStats().opens);
}

// The full controller report asks for the flash's size (an erase request that only asks): no
// reason to read the drives again for its tables.
TEST_F(RequestEconomy, TheControllerReportReadsEachDriveOnce) {
  traced("/c0 show all J");
  const int drives = timesSent(VX_DCMD_PD_GET_INFO);
  EXPECT_EQ(8, drives) << repeated();
  for (const auto &entry : sentTimes()) {
    const int64_t opcode = std::get<2>(entry.first);
    if (opcode == VX_DCMD_PD_GET_INFO || opcode == VX_DCMD_CFG_READ) {
      EXPECT_EQ(1, entry.second) << repeated();
    }
  }
}

// The drive report reads the standard INQUIRY (or a SATA drive's IDENTIFY data) for the
// partner check, the serial number and the raw data, and the supported pages for two sections:
// each once per drive.
TEST_F(RequestEconomy, TheDriveReportAsksEachDriveOnce) {
  traced("/c0/eall/sall show all J");
  EXPECT_LT(0, scsiSent({0x12, 0x00, 0x00}));
  EXPECT_LT(0, scsiSent({0xA1, 0x08, 0x0B}));
  for (const auto &entry : sentTimes()) {
    if (std::get<1>(entry.first) == 4) {
      EXPECT_EQ(1, entry.second) << repeated();
    }
  }
}

// Commands that ask the adapter alone build no RAID snapshot: neither the configuration nor
// the drive list nor any drive is read. The consistency-check listing reads the virtual
// drives, so it still builds one.
TEST_F(RequestEconomy, CommandsThatReadNoSnapshotBuildNone) {
  struct Case {
    const char *line;
    bool snapshot;
  } cases[] = {
      {"/c0 show events", false},
      {"/c0 show events type=latest=5 filter=fatal", false},
      {"/c0 show eventloginfo J", false},
      {"/c0 show termlog", false},
      {"/c0 show snapdump J", false},
      {"/c0 show dequeuelog file=deq.bin", false},
      {"/c0 show events type=ccincon vd=0,1", true},
      {"/c0 show", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    traced(c.line);
    for (uint32_t opcode : {VX_DCMD_CFG_READ, VX_DCMD_PD_GET_LIST, VX_DCMD_PD_GET_INFO}) {
      EXPECT_EQ(c.snapshot, timesSent(opcode) > 0) << std::hex << opcode;
    }
  }
}

// Discovery reads each controller's information; the command's checks of the same controller
// take that reply instead of asking again.
TEST_F(RequestEconomy, DiscoverysControllerInformationServesTheCommand) {
  traced("/c0 show eventloginfo J");
  EXPECT_EQ(1, timesSent(VX_DCMD_CTRL_GET_INFO)) << repeated();
  for (const auto &entry : sentTimes()) {
    // The OEM record: the controller manager's and the checks' (fixtures answer them apart).
    if (std::get<2>(entry.first) == VX_DCMD_CTRL_OEM_GET) continue;
    // The library adapters' driver and MPI requests (no frame) are not told apart by this key.
    if (std::get<1>(entry.first) == -1) continue;
    EXPECT_EQ(1, entry.second) << repeated();
  }
}

}  // namespace

}  // namespace request_economy_test
