// The controller operations: the frames the commands send, the kinds their creators accept,
// the PHY loop-back diagnostic with the build switch on, and the diagnostic's result rows.
#include <memory>
#include <string>
#include <vector>

#include "commands/ctrlops/ctrl_action_cp.h"
#include "commands/ctrlops/patrol_read_cp.h"
#include "commands/ctrlops/start_diag_cp.h"
#include "emu/emulator.h"
#include "tests/commands/command_run.h"
#include "wire/vki/ctrl_diag.h"
#include "wire/vki/opcodes.h"

namespace ctrl_ops_test {

namespace {

using nlohmann::json;

class CtrlOps : public command_test::CommandRun {
 protected:
  ~CtrlOps() override { phyLoopbackDiagEnabled = false; }

  static std::vector<uint8_t> mailbox(uint32_t opcode) {
    const auto stats = emu::emulatorStats();
    auto it = stats.lastDcmd.find(opcode);
    if (it == stats.lastDcmd.end()) return {};
    return std::vector<uint8_t>(it->second.mailbox.begin(), it->second.mailbox.end());
  }
  static uint64_t sent(uint32_t opcode) {
    const auto stats = emu::emulatorStats();
    auto it = stats.byOpcode.find(opcode);
    return it == stats.byOpcode.end() ? 0 : it->second;
  }
  static std::vector<uint8_t> bytes(std::vector<uint8_t> first) {
    first.resize(12, 0);
    return first;
  }
};

TEST_F(CtrlOps, EachCommandSendsItsFrame) {
  const struct {
    const char *line;
    uint32_t opcode;
    std::vector<uint8_t> mailbox;
  } cases[] = {
      {"/c0 restart", VX_DCMD_CTRL_SHUTDOWN, {0, 1}},
      {"/c0 shutdown", VX_DCMD_CTRL_SHUTDOWN, {1, 0}},
      {"/c0 flushcache", VX_DCMD_CTRL_CACHE_FLUSH, {3}},
      {"/c0 transform iVX", VX_DCMD_CTRL_DOWNGRADE, {}},
      {"/c0 set factory defaults", VX_DCMD_CTRL_FACTORY_DEFAULTS, {}},
      {"/c0 start patrolread", VX_DCMD_CTRL_PR_START, {}},
      {"/c0 pause patrolread", VX_DCMD_CTRL_PR_SUSPEND_RESUME, {0}},
      {"/c0 resume patrolread", VX_DCMD_CTRL_PR_SUSPEND_RESUME, {1}},
      {"/c0 stop patrolread", VX_DCMD_CTRL_PR_STOP, {}},
  };
  for (const auto &c : cases) {
    emu::resetEmulatorStats();
    EXPECT_EQ(0, run(c.line)) << c.line << printed;
    EXPECT_EQ(1u, sent(c.opcode)) << c.line;
    EXPECT_EQ(bytes(c.mailbox), mailbox(c.opcode)) << c.line;
  }
}

// Only /cx flasherase erases, and only where the controller offers the NV-cache erase.
TEST_F(CtrlOps, FlashEraseSendsTheEraseOnlyWhereOffered) {
  emu::resetEmulatorStats();
  EXPECT_EQ(255, run("/c0 flasherase")) << printed;
  EXPECT_EQ(0u, sent(VX_DCMD_CTRL_FLASH_ERASE));
  EXPECT_EQ(0, run("/c0 show all"));
  EXPECT_EQ(0u, emu::emulatorStats().flashErases);
  editController([](json &c) { c["adapter_operations4"] = "0x5C5F390C"; });  // bit 9 clear
  emu::resetEmulatorStats();
  EXPECT_EQ(0, run("/c0 flasherase")) << printed;
  EXPECT_EQ(1u, sent(VX_DCMD_CTRL_FLASH_ERASE));
  EXPECT_EQ(bytes({0}), mailbox(VX_DCMD_CTRL_FLASH_ERASE));
  EXPECT_EQ(1u, emu::emulatorStats().flashErases);
}

TEST_F(CtrlOps, CreatorsServeTheirKinds) {
  const struct {
    const char *name;
    CommandProcessor *(*create)(uint16_t);
    bool raid, it;
  } cases[] = {
      {"FlushCacheCp", [](uint16_t k) -> CommandProcessor * { return FlushCacheCp::create(k); }, true, false},
      {"RestartCp", [](uint16_t k) -> CommandProcessor * { return RestartCp::create(k); }, true, false},
      {"StrtCtrP", [](uint16_t k) -> CommandProcessor * { return StrtCtrP::create(k); }, true, false},
      // Pause serves kind 7 only, as its sisters.
      {"SusCtrP", [](uint16_t k) -> CommandProcessor * { return SusCtrP::create(k); }, true, false},
      {"StartDiagCp", [](uint16_t k) -> CommandProcessor * { return StartDiagCp::create(k); }, true, true},
  };
  for (const auto &c : cases) {
    for (uint16_t kind : {0, 7, 15, 16}) {
      std::unique_ptr<CommandProcessor> p(c.create(kind));
      const bool expected = kind == 7 ? c.raid : (kind == 15 || kind == 16) ? c.it : false;
      EXPECT_EQ(expected, p != nullptr) << c.name << " kind " << kind;
    }
  }
}

TEST_F(CtrlOps, LoopbackRowsForThePhysThatRan) {
  phyLoopbackDiagEnabled = true;
  // PHYs 0-3 are linked at 12 Gbps, the others have no link (skipped).
  int status = -1;
  json doc = runJson("/c0 start diag duration=2 type=1", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("PhyLoopBack Diagnostic test completed on controller",
            doc["Command Status"]["Description"]);
  json rows = doc["Command Status"]["Detailed Status"];
  ASSERT_EQ(4u, rows.size()) << rows.dump();
  EXPECT_EQ(json::parse(R"({"Phy": 0, "PhysicalLinkRate": "12.0 Gbps", "InvalidDword": 0,
                            "DisparityErrors": 0, "LossDwordSync": 0, "PhyResetProblem": 0})"),
            rows[0]);
  EXPECT_EQ(2u, mailbox(VX_DCMD_CTRL_PHY_LOOPBACK_TEST)[0]);
  // One PHY slower: the rows stay, the command fails.
  editController([](json &c) {
    c["phys"][2]["link_speed"] = 4;
    c["phys"][2]["counters"] = {5, 6, 7, 8};
  });
  doc = runJson("/c0 start diag type=1", &status);
  EXPECT_EQ(255, status) << printed;
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ("One or more phy's did not connect at 12Gbps", doc["Command Status"]["Description"]);
  rows = doc["Command Status"]["Detailed Status"];
  ASSERT_EQ(4u, rows.size());
  EXPECT_EQ(json::parse(R"({"Phy": 2, "PhysicalLinkRate": "6.0 Gbps", "InvalidDword": 5,
                            "DisparityErrors": 6, "LossDwordSync": 7, "PhyResetProblem": 8})"),
            rows[2]);
  // The loop-back's default duration is 2 seconds; its notice is text only.
  EXPECT_EQ(2u, mailbox(VX_DCMD_CTRL_PHY_LOOPBACK_TEST)[0]);
  EXPECT_EQ(255, run("/c0 start diag type=1"));
  EXPECT_NE(std::string::npos, printed.find("Performing PhyLoopback Diagnostic on Controller 0."));
  // The firmware refusing the test.
  editController([](json &c) { c["loopback"] = {{"status", 4}}; });
  doc = runJson("/c0 start diag type=1", &status);
  EXPECT_EQ(4, status);
  EXPECT_EQ("PhyLoopBack diagnostic test failed on controller", doc["Command Status"]["Description"]);
  EXPECT_EQ(json::parse(R"([{"Ctrl": 0, "Status": "Failed", "Ctrl_Oper": "Adapter PhyLoopBack Diagnostic", "ErrCd": 4}])"),
            doc["Command Status"]["Detailed Status"]);
}

// The extended results as the firmware lays them out: the type words, the result bytes, and
// never more entries than the record holds.
TEST_F(CtrlOps, DiagnosticRowsFromTheReply) {
  editController([](json &c) { c["adapter_operations3"] = "0x7133EBCF"; });  // bit 30 set
  const struct {
    uint16_t count;  // claimed
    size_t filled;
    size_t rows;
  } cases[] = {{0, 0, 0}, {3, 3, 3}, {300, 300, 300}, {65535, VX_DIAG_MAX_ENTRIES, VX_DIAG_MAX_ENTRIES}};
  for (const auto &c : cases) {
    std::unique_ptr<VX_DIAG_RESULTS> reply(new VX_DIAG_RESULTS());
    reply->header = VX_DIAG_EXTENDED_HEADER;
    reply->count = c.count;
    for (size_t i = 0; i < c.filled; ++i) {
      std::snprintf(reply->entries[i].name, sizeof reply->entries[i].name, "test %zu", i);
      reply->entries[i].type = static_cast<uint8_t>(i == 1 ? 9 : i % 6);
      reply->entries[i].result = static_cast<uint8_t>(i == 2 ? 2 : 0);
    }
    std::memset(reply->entries[0].name, 'N', sizeof reply->entries[0].name);  // no terminator
    machine.edit([&](json &m) {
      m["faults"] = json::array({test_support::replyFault(1, VX_DCMD_CTRL_DIAG_START, reply.get(), sizeof *reply)});
    });
    int status = -1;
    const json doc = runJson("/c0 start diag duration=1", &status);
    EXPECT_EQ(0, status) << c.count;
    const json rows = doc["Command Status"]["Detailed Status"];
    if (c.rows == 0) {
      // No test rows: the summary row.
      EXPECT_EQ(json::parse(R"([{"Ctrl": 0, "Property": "Adapter Diagnostic", "Value": 1}])"), rows);
      continue;
    }
    ASSERT_EQ(c.rows, rows.size()) << c.count;
    EXPECT_EQ(std::string(64, 'N'), rows[0]["Name"]);
    EXPECT_EQ(json::parse(R"({"Type": "Unknown", "Name": "test 1", "Status": "Success"})"), rows[1]);
    EXPECT_EQ(json::parse(R"({"Type": "DISK", "Name": "test 2", "Status": "Failed"})"), rows[2]);
  }
  // The header tells the controller the extended form is wanted.
  EXPECT_EQ(1u, mailbox(VX_DCMD_CTRL_DIAG_START)[4]);
}

// The test takes its duration on the controller: the machine's clock moves on by it, the host
// does not wait.
TEST_F(CtrlOps, DiagnosticTakesItsTimeOnTheMachineClock) {
  auto offset = [this]() {
    const json m = machine.state();
    return m.contains("clock") ? m["clock"].value("offset_ms", int64_t{0}) : int64_t{0};
  };
  const int64_t before = offset();
  emu::resetEmulatorStats();
  EXPECT_EQ(0, run("/c0 start diag duration=120")) << printed;
  EXPECT_EQ(before + 120000, offset());
  EXPECT_EQ(0u, emu::emulatorStats().sleeps);
  EXPECT_EQ(120u, mailbox(VX_DCMD_CTRL_DIAG_START)[0]);
  EXPECT_EQ(0u, mailbox(VX_DCMD_CTRL_DIAG_START)[4]);  // the built-in controller: not extended
}

} // namespace

}  // namespace ctrl_ops_test
