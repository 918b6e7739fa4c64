// The smart-carrier report from the secondary drive information, over records made up for
// each case (answered by a "reply" fault).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/drive/pd_data_vki.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"

namespace pd_carrier_test {

using test_support::EmulatedMachine;
using test_support::exchanges;
using test_support::TestController;

namespace {

// The machine is declared before the controller, so it is there when the controller is made and
// outlives it when the members are destroyed in reverse order.
struct PdCarrierTest : testing::Test {
  // The report of drive 8 over the record; the status in *status.
  nlohmann::json reportOf(const VX_PD_INFO_EXT &record, uint32_t *status = nullptr) {
    // The fault list is replaced as a whole, not added to, so a second call in the same test is
    // answered from its own record and not from the earlier one.
    machine.edit([&](nlohmann::json &m) {
      m["faults"] = nlohmann::json::array({{{"port", 1}, {"opcode", "0x02020300"}, {"action", "reply"},
                                            {"data", test_support::hexOf(&record, sizeof record)}}});
    });
    PdDataVki pd(controller.get(), new PdIdVki(0xFF, 0xFF, 8, 0xFFFF));
    json::Object report;
    const uint32_t result = pd.getSmartCarrierInfo(report);
    if (status != nullptr) *status = result;
    return command_test::toJson(report);
  }
  EmulatedMachine machine;
  TestController controller;
};

TEST_F(PdCarrierTest, Members) {
  VX_PD_INFO_EXT x = {};
  // The version is printed byte by byte in hexadecimal: 26 comes out as 1a, giving 4.1a.0.3.
  const uint8_t version[4] = {4, 26, 0, 3};
  std::memcpy(x.ctrl_fw_version, version, 4);
  std::memcpy(x.board_trace_number, "VXT0123456789ABC", 16); // no zero byte: the field's end
  const uint8_t sas[8] = {0x50, 0x06, 0x05, 0xB0, 0x0A, 0x1B, 0x2C, 0x3D};
  std::memcpy(x.sas_address, sas, 8);
  // 0x06 is binary 110: the lowest bit is clear and the next two are set, in line with the 0, 1
  // and 1 expected below.
  x.drive_status = 0x06;
  // Unlike the firmware version, these bytes are printed in decimal, so 13 stays 13.
  const uint8_t failed[5] = {2, 13, 5, 0, 9};
  std::memcpy(x.failure_time, failed, 5);
  std::memcpy(x.power_on_minutes, "1234", 4);
  std::memcpy(x.ctrl_port_number, "3", 1);
  uint32_t status = 1;
  const nlohmann::json r = reportOf(x, &status);
  ASSERT_EQ(0u, status);
  const nlohmann::json &ctrl = r["Controller Info:"];
  EXPECT_EQ("4.1a.0.3", ctrl["Controller Firmware Version"]);
  EXPECT_EQ("N/A", ctrl["Board Name"]) << "all zero bytes";
  EXPECT_EQ("VXT0123456789ABC", ctrl["Board Trace Number"]);
  EXPECT_EQ("500605B00A1B2C3D", ctrl["SASAddress"]);
  EXPECT_EQ(0, ctrl["Drive Failure"]);
  EXPECT_EQ(1, ctrl["Drive Predictive Failure"]);
  EXPECT_EQ(1, ctrl["Drive Install"]);
  const nlohmann::json &target = r["Target Info:"];
  EXPECT_EQ("2:13:5:0:9", target["Time of Device Failure"]);
  EXPECT_EQ("1234", target["Device Power On Minutes"]);
  EXPECT_EQ("3", target["Controller Port Number"]);
  EXPECT_EQ("N/A", target["Device Model Number"]);
  EXPECT_TRUE(r.contains("Smart Carrier Basic Info:"));
  EXPECT_TRUE(r.contains("Enclosure Info:"));

  // Cleared fields are not reported alike: zero minutes become 0x0, while a zero port number
  // becomes N/A, as the cleared board name does.
  std::memset(x.power_on_minutes, 0, 4);
  std::memset(x.ctrl_port_number, 0, 2);
  const nlohmann::json zero = reportOf(x);
  EXPECT_EQ("0x0", zero["Target Info:"]["Device Power On Minutes"]);
  EXPECT_EQ("N/A", zero["Target Info:"]["Controller Port Number"]);
}

TEST_F(PdCarrierTest, EveryReportReadsTheRecordAfresh) {
  PdDataVki pd(controller.get(), new PdIdVki(0xFF, 0xFF, 8, 0xFFFF));
  json::Object first, second;
  ASSERT_EQ(0u, pd.getSmartCarrierInfo(first));
  machine.edit([](nlohmann::json &m) {
    test_support::driveJson(m, 8)["carrier"] = {{"fw_version", 0x21}};
  });
  // Counted after the edit, so that the difference covers the second report alone. One exchange
  // shows that it reads the record again and asks for nothing else.
  const uint64_t before = exchanges();
  ASSERT_EQ(0u, pd.getSmartCarrierInfo(second));
  EXPECT_EQ(1u, exchanges() - before);
  EXPECT_EQ(0x21, command_test::toJson(second)["Smart Carrier Basic Info:"]["Smart Carrier FW version"]);
}

TEST_F(PdCarrierTest, AFailedReadAddsNothing) {
  // Status 12 has to come back as the return value itself, with no half-filled groups left in the
  // report.
  machine.addFault({{"port", 1}, {"opcode", "0x02020300"}, {"action", "status"}, {"status", 12}});
  PdDataVki pd(controller.get(), new PdIdVki(0xFF, 0xFF, 8, 0xFFFF));
  json::Object report;
  EXPECT_EQ(12u, pd.getSmartCarrierInfo(report));
  EXPECT_TRUE(report.Empty());
}

} // namespace

}  // namespace pd_carrier_test
