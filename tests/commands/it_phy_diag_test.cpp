// The PHY loop-back diagnostic of a library adapter ("/cx start diag type=1", with the build's
// switch on), through the library's emulated firmware command on the emulated IT adapter.
#include <string>

#include "commands/ctrlops/start_diag_cp.h"
#include "tests/commands/command_run.h"

namespace it_phy_diag_test {

namespace {

using nlohmann::json;

class ItPhyDiag : public command_test::CommandRun {
 protected:
  void SetUp() override {
    CommandRun::SetUp();
    phyLoopbackDiagEnabled = true;
  }
  void TearDown() override {
    phyLoopbackDiagEnabled = false;
    CommandRun::TearDown();
  }
  // Every PHY of the IT adapter at 12 Gbit/s without errors once the test has run.
  void allAt12() {
    machine.edit([](json &m) {
      json script = json::array();
      for (int i = 0; i < 8; ++i) script.push_back({{"link_rate", 11}});
      m["ports"][2]["adapter"]["loopback"] = {{"phys", script}};
    });
  }
};

}  // namespace

TEST_F(ItPhyDiag, EveryPhyAt12GbpsCompletesWithItsRows) {
  allAt12();
  int status = -1;
  const json doc = runJson("/c1 start diag type=1", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("PhyLoopBack Diagnostic test completed on controller", doc["Command Status"]["Description"]);
  const json rows = doc["Command Status"]["Detailed Status"];
  ASSERT_EQ(8u, rows.size()) << printed;
  EXPECT_EQ((json{{"Phy", 3}, {"PhysicalLinkRate", "12.0 Gbps"}, {"InvalidDword", 0},
                  {"DisparityErrors", 0}, {"LossDwordSync", 0}, {"PhyResetProblem", 0}}),
            rows[3]);
}

TEST_F(ItPhyDiag, ASlowPhyFailsTheOutcomeAndASkippedOneIsLeftOut) {
  struct Case {
    const char *name;
    bool disabled;  // skipped by the test: no row, no say in the outcome
    int status;
    const char *description;
    size_t rows;
  };
  const Case cases[] = {
      {"slow", false, 1, "One or more phy's did not connect at 12Gbps", 8},
      {"disabled", true, 0, "PhyLoopBack Diagnostic test completed on controller", 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    allAt12();
    machine.edit([&](json &m) {
      json &a = m["ports"][2]["adapter"];
      if (c.disabled) {
        a["phys"][5]["disabled"] = true;
      } else {
        a["loopback"]["phys"][5]["link_rate"] = 10;
      }
    });
    int status = -1;
    const json doc = runJson("/c1 start diag duration=3 type=1", &status);
    // A failed outcome prints "Failure" and never exits 0.
    EXPECT_EQ(c.status != 0, status != 0);
    EXPECT_EQ(c.status != 0 ? "Failure" : "Success", doc["Command Status"]["Status"]);
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
    EXPECT_EQ(c.rows, doc["Command Status"]["Detailed Status"].size());
    machine.edit([](json &m) { m["ports"][2]["adapter"]["phys"][5].erase("disabled"); });
  }
}

TEST_F(ItPhyDiag, TheIr3CopyHasNoLoopbackAndTheStandardBuildRefusesIt) {
  int status = 0;
  json doc = runJson("/c2 start diag type=1", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("PhyLoopBack diagnostic test failed on controller", doc["Command Status"]["Description"]);
  phyLoopbackDiagEnabled = false;
  doc = runJson("/c1 start diag type=1", &status);
  EXPECT_EQ("Utility doesn't support SAS Phy loopback diagnostic test",
            doc["Command Status"]["Description"]);
  doc = runJson("/c1 start diag", &status);
  EXPECT_EQ("This diagnostic test is unsupported for this controller",
            doc["Command Status"]["Description"]);
}

}  // namespace it_phy_diag_test
