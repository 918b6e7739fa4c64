// The detailed report of a drive behind a library adapter, over a scripted library: titles,
// members and their conditions, the tape report, and the bounded enclosure-list walk.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "access/controller.h"
#include "access/tl_it_controller_mgmt.h"
#include "data/it/it_utils.h"
#include "tests/commands/command_run.h"
#include "tests/data/it_adapter_support.h"
#include "tests/support/fake_library.h"

namespace it_pd_detail_test {

namespace {

using it_support::Drive;
using Json = nlohmann::json;

constexpr uint32_t kId = 0x05000000;

class ItPdDetail : public testing::Test {
 protected:
  void SetUp() override {
    test_support::installFakeLibrary();
    test_support::fakeIt().adapters = {test_support::FakeAdapter{kId}};
    test_support::fakeIr3().adapters = {test_support::FakeAdapter{kId}};
    it_support::install(15, kId, &adapter);
    it_support::install(16, kId, &adapter);
    adapter.ownInfo = true;
    open(CTRL_ID_TARNLIB_IT);
  }
  void TearDown() override {
    controller.reset();
    test_support::removeFakeLibrary();
  }
  void open(uint8_t type) {
    controller.reset();
    id = std::make_unique<TlItCtrlId>(kId, 0x41, 0, 0, TlItCtrlId::kUsable, 1);
    id->setType(type);
    id->setIndex(1);
    controller.reset(TlItControllerMgmt::getInstance()->getController(id.get()));
    ASSERT_NE(nullptr, controller);
  }
  // The report of the drive as JSON (empty when nothing was added) and the status.
  Json report(const Drive &d, int32_t *status = nullptr) {
    adapter.drives = {d};
    json::Object response;
    const int32_t result = ITUtils::tlPdInfoDetail(controller.get(), response, d.info.device_id);
    if (status != nullptr) *status = result;
    return command_test::toJson(response);
  }

  it_support::Adapter adapter;
  std::unique_ptr<TlItCtrlId> id;
  std::unique_ptr<Controller> controller;
};

Drive sas(uint16_t deviceId, uint16_t encl, uint8_t slot) {
  Drive d = it_support::disk(deviceId, encl, slot, VX_PD_INTERFACE_SAS, "VX-HDD");
  d.info.path_count = 2;
  d.info.sas_address[1] = d.info.sas_address[0] + 1;
  d.info.connected_port_bitmap = 0x21;
  d.info.link_speed = 3;
  d.info.second_link_speed = 129;
  return d;
}

}  // namespace

TEST_F(ItPdDetail, TitlesAndMembers) {
  Drive d = sas(10, 0xFFFF, 3);
  d.info.bbm_error_count = (5 << 1) | 1;
  d.info.raw_size = 0x123456789ull;
  d.serialPage = {0, 0x80, 0, 6, 'S', 'N', '0', '0', '0', '1'};
  d.identificationPage = {0, 0x83, 0, 12, 3, 8, 0, 8, 'n', 'a', 'a', '.', '5', '0', 0, 0};
  int32_t status = -1;
  const Json r = report(d, &status);
  ASSERT_EQ(0, status);
  ASSERT_TRUE(r.contains("Drive /c1/s3")) << r.dump(1);
  EXPECT_EQ(" :3", r["Drive /c1/s3"][0]["EID:Slt"]);
  const Json detail = r["Drive /c1/s3 - Detailed Information"];
  EXPECT_EQ(5, detail["Drive /c1/s3 State"]["BBM Error Count"]);
  const Json attributes = detail["Drive /c1/s3 Device attributes"];
  EXPECT_EQ("SN0001", attributes["SN"]);
  EXPECT_EQ("naa.50", attributes["WWN"]);
  EXPECT_EQ(0x123456789ull, attributes["Number of Blocks"]) << "the block count whole";
  EXPECT_FALSE(attributes.contains("NCQ setting"));
  const Json policies = detail["Drive /c1/s3 Policies/Settings"];
  EXPECT_EQ("1(path0) 2(path1) ", policies["Connected Port Number"]);
  EXPECT_EQ("N/A", policies["Successful diagnostics completion on"]);
  const Json ports = policies["Port Information"];
  ASSERT_EQ(2u, ports.size());
  EXPECT_EQ("Active", ports[0]["Status"]);
  EXPECT_EQ("6.0Gb/s", ports[0]["Linkspeed"]);
  EXPECT_EQ("5.0GT/s", ports[1]["Link Speed"]);
  EXPECT_TRUE(detail.contains("Inquiry Data"));
}

TEST_F(ItPdDetail, Conditions) {
  // Broken paths: every path passive, on the second link speed.
  Drive broken = sas(11, 2, 0);
  broken.info.path_flags = 0x01;
  broken.info.diag_completion_time[0] = 0xEA;  // 2026
  broken.info.diag_completion_time[1] = 0x07;
  broken.info.diag_completion_time[2] = 12;
  broken.info.diag_completion_time[3] = 16;
  broken.info.diag_completion_time[4] = 9;
  broken.info.diag_completion_time[5] = 5;
  broken.info.diag_completion_time[6] = 7;
  Json r = report(broken);
  Json policies = r["Drive /c1/e2/s0 - Detailed Information"]["Drive /c1/e2/s0 Policies/Settings"];
  EXPECT_EQ("Passive", policies["Port Information"][0]["Status"]);
  EXPECT_EQ("5.0GT/s", policies["Port Information"][0]["Link Speed"]);
  EXPECT_EQ("12-16-2026  9:5:7\n", policies["Successful diagnostics completion on"]);

  // Interface 0: no model and no inquiry dump; media type 2: no "Med".
  Drive unknown = it_support::disk(12, 2, 1, 0, "X");
  unknown.info.phy_device_type = 2;
  r = report(unknown);
  const Json detail = r["Drive /c1/e2/s1 - Detailed Information"];
  EXPECT_FALSE(detail["Drive /c1/e2/s1 Device attributes"].contains("Model Number"));
  EXPECT_FALSE(detail.contains("Inquiry Data"));
  EXPECT_FALSE(r["Drive /c1/e2/s1"][0].contains("Med"));

  // An enclosure device adds nothing.
  int32_t status = -1;
  EXPECT_TRUE(report(it_support::disk(2, 2, 0, VX_PD_INTERFACE_SAS, "SES"), &status).empty());
  EXPECT_EQ(0, status);
}

TEST_F(ItPdDetail, TapeReport) {
  Drive tape = sas(14, 2, 6);
  tape.info.scsi_dev_type = VX_PD_DEVICE_TAPE;
  tape.info.fw_state = VX_PD_STATE_ONLINE;
  Json r = report(tape);
  ASSERT_TRUE(r.contains("Tape Drive /c1/e2/s6")) << r.dump(1);
  EXPECT_EQ("Tape", r["Tape Drive /c1/e2/s6"]["SCSI Device Type"]);
  EXPECT_EQ("-", r["Tape Drive /c1/e2/s6"]["State"]) << "the tape report names three states";
  EXPECT_EQ("6.0Gb/s", r["Tape Drive /c1/e2/s6"]["Link Speed"]);
  // The IR3 copy adds nothing for a tape.
  open(CTRL_ID_TARNLIB_IR3);
  int32_t status = -1;
  EXPECT_TRUE(report(tape, &status).empty());
  EXPECT_EQ(0, status);
}

TEST_F(ItPdDetail, EnclosureListWalkStaysInsideTheList) {
  adapter.info.adapter_operations3 = 1u << 28;
  adapter.info.adapter_operations = 1u << 21;
  struct Case {
    const char *name;
    uint32_t secondSize;  // the first entry's size field: where the second begins
    bool chassisSlot;
  };
  const Case cases[] = {
      {"two entries, the drive's second", 40, true},
      {"an entry of size 0 ends the walk", 0, false},
      {"an entry past the list ends the walk", 4000, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> list(8 + 2 * 40, 0);
    const uint32_t total = static_cast<uint32_t>(list.size());
    const uint32_t count = 2;
    std::memcpy(list.data(), &total, 4);
    std::memcpy(list.data() + 4, &count, 4);
    std::memcpy(list.data() + 8, &c.secondSize, 4);
    list[8 + 6] = 9;  // the first entry: enclosure 9
    const uint32_t size = 40;
    std::memcpy(list.data() + 48, &size, 4);
    list[48 + 6] = 2;   // the second: enclosure 2, chassis slot 7
    list[48 + 19] = 7;
    list[48 + 21] = 2;
    adapter.extEnclList = list;
    const Json r = report(sas(11, 2, 0));
    const Json policies =
        r["Drive /c1/e2/s0 - Detailed Information"]["Drive /c1/e2/s0 Policies/Settings"];
    EXPECT_EQ(c.chassisSlot, policies.contains("Chassis slot ID")) << policies.dump();
    if (c.chassisSlot) {
      EXPECT_EQ("7", policies["Chassis slot ID"]);
    }
  }
}

TEST_F(ItPdDetail, TheReportsOfOneCommandReadTheAdapterOnce) {
  adapter.info.adapter_operations3 = 1u << 28;
  std::vector<uint8_t> list(8 + 2 * 40, 0);
  const uint32_t total = static_cast<uint32_t>(list.size()), count = 2, size = 40;
  std::memcpy(list.data(), &total, 4);
  std::memcpy(list.data() + 4, &count, 4);
  std::memcpy(list.data() + 8, &size, 4);
  std::memcpy(list.data() + 48, &size, 4);
  list[8 + 6] = 2;
  list[48 + 6] = 3;
  adapter.extEnclList = list;
  const Drive first = sas(11, 2, 0), second = sas(12, 3, 1);
  adapter.drives = {first, second};
  struct Case {
    const char *name;
    uint32_t infoStatus;  // of every controller information read
    bool records;         // the caller hands each drive's record over
  };
  const Case cases[] = {
      {"the caller's records", 0, true},
      {"the reports read the records", 0, false},
      {"a failed controller information fails every report, read once", 0x800A, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    test_support::fakeIt().blocks.clear();
    adapter.infoStatus = c.infoStatus;
    adapter.infoFailFrom = c.infoStatus != 0 ? 0 : -1;
    ITUtils::DetailReads shared;
    json::Object response;
    for (const Drive &d : {first, second}) {
      const int32_t status = ITUtils::tlPdInfoDetail(controller.get(), response, d.info.device_id,
                                                     &shared, c.records ? &d.info : nullptr);
      EXPECT_EQ(static_cast<int32_t>(c.infoStatus), status);
    }
    const test_support::FakeCopy &it = test_support::fakeIt();
    EXPECT_EQ(1, it.count(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO));
    // The extended list whole: its head, then all of it; none when the reports failed first.
    EXPECT_EQ(c.infoStatus == 0 ? 2 : 0, it.count(TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST));
    // Each drive's record once, by the caller or by its report (whose row takes it too).
    EXPECT_EQ(c.records || c.infoStatus != 0 ? 0 : 2, it.count(TL_PD_CMD_TYPE, TL_GET_PD_INFO));
    if (c.infoStatus == 0) {
      const Json r = command_test::toJson(response);
      EXPECT_TRUE(r.contains("Drive /c1/e2/s0 - Detailed Information")) << r.dump();
      EXPECT_TRUE(r.contains("Drive /c1/e3/s1 - Detailed Information")) << r.dump();
    }
  }
}

}  // namespace it_pd_detail_test
