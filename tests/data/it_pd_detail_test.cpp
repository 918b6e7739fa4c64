// The detailed report of a drive behind a library adapter: the tape report and what the
// reports of one command read, through the library on the emulated adapters; over a scripted
// library, the titles and members of records no adapter holds (serial and identification
// pages, error counts, paths and diagnostics), a tape state the report does not name and an
// enclosure list that walks out of itself.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "access/controller.h"
#include "access/tl_it_controller_mgmt.h"
#include "data/it/it_utils.h"
#include "tarnlib/copy_trait.h"
#include "tarnlib/held_reads.h"
#include "wire/mpi/pages.h"
#include "tests/commands/command_run.h"
#include "tests/data/it_adapter_support.h"
#include "tests/support/fake_library.h"
#include "tests/support/library_machine_test.h"

namespace it_pd_detail_test {

namespace {

using it_support::Drive;
using Json = nlohmann::json;

constexpr uint32_t kId = 0x05000000;

// A library adapter's controller, and a drive's report through it.
struct OpenAdapter : test_support::LibraryController {
  // The report of the drive as JSON (empty when nothing was added) and the status.
  Json report(uint16_t device, int32_t *status) {
    json::Object response;
    const int32_t result = ITUtils::tlPdInfoDetail(controller.get(), response, device);
    if (status != nullptr) *status = result;
    return command_test::toJson(response);
  }
};

class ScriptedItPdDetail : public testing::Test {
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
    opened.controller.reset();
    test_support::removeFakeLibrary();
  }
  void open(uint8_t type) { opened.open(type, kId, 0x41); }
  Json report(const Drive &d, int32_t *status = nullptr) {
    adapter.drives = {d};
    return opened.report(d.info.device_id, status);
  }

  it_support::Adapter adapter;
  OpenAdapter opened;
};

// The library on the emulated machine.
class ItPdDetail : public test_support::LibraryMachineTest {
 protected:
  void TearDown() override {
    opened.controller.reset();
    LibraryMachineTest::TearDown();
  }
  void open(uint8_t type, uint32_t ctrlId) { opened.open(type, ctrlId, 0x3B); }
  Json report(uint16_t device, int32_t *status = nullptr) { return opened.report(device, status); }

  OpenAdapter opened;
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

TEST_F(ScriptedItPdDetail, TitlesAndMembers) {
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

TEST_F(ScriptedItPdDetail, Conditions) {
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

// The built-in IT adapter's tape in slot 4 of enclosure 0; the IR3 adapter given one on PHY 4.
TEST_F(ItPdDetail, TapeReport) {
  editAdapter(kIr3Port, [](nlohmann::json &a) {
    a["drives"].push_back({{"device_id", 13}, {"host_phy", 4}, {"interface", "SAS"}, {"scsi_dev_type", 1},
                           {"sas_address", "0x5000C500D4F80001"}, {"blocks", 0}, {"vendor", "VANTORIX"},
                           {"product", "VX-LT8-TAPE"}, {"serial", "VXT8D0F80001"}});
  });
  open(CTRL_ID_TARNLIB_IT, kItId);
  Json r = report(5);
  ASSERT_TRUE(r.contains("Tape Drive /c1/e0/s4")) << r.dump(1);
  const Json tape = r["Tape Drive /c1/e0/s4"];
  EXPECT_EQ("Tape", tape["SCSI Device Type"]);
  EXPECT_EQ("JBOD", tape["State"]);
  EXPECT_EQ("12.0Gb/s", tape["Link Speed"]);
  EXPECT_EQ("VX-LT8-TAPE     ", tape["Model Number"]);
  EXPECT_EQ(4, tape["Slot No"]);
  EXPECT_FALSE(r.contains("Drive /c1/e0/s4")) << "no drive report beside it";
  // The IR3 copy adds nothing for a tape.
  open(CTRL_ID_TARNLIB_IR3, kIr3Id);
  std::vector<uint8_t> out(kItPdListSize, 0);
  ASSERT_EQ(0, ITUtils::GetPdList(kIr3, kIr3Id, reinterpret_cast<VX_PD_LIST *>(out.data()), out.size()));
  uint16_t tapeId = 0xFFFF;
  for (uint32_t i = 0; i < reinterpret_cast<VX_PD_LIST *>(out.data())->count; ++i) {
    VX_PD_ADDRESS entry;
    std::memcpy(&entry, out.data() + 8 + i * sizeof entry, sizeof entry);
    if (entry.scsi_dev_type == VX_PD_DEVICE_TAPE) tapeId = entry.device_id;
  }
  ASSERT_NE(0xFFFF, tapeId) << "the IR3 adapter lists its tape";
  int32_t status = -1;
  EXPECT_TRUE(report(tapeId, &status).empty());
  EXPECT_EQ(0, status);
}

// A state the tape report does not name (it names three).
TEST_F(ScriptedItPdDetail, ATapeInAStateItsReportDoesNotNameShowsADash) {
  Drive tape = sas(14, 2, 6);
  tape.info.scsi_dev_type = VX_PD_DEVICE_TAPE;
  tape.info.fw_state = VX_PD_STATE_ONLINE;
  Json r = report(tape);
  ASSERT_TRUE(r.contains("Tape Drive /c1/e2/s6")) << r.dump(1);
  EXPECT_EQ("Tape", r["Tape Drive /c1/e2/s6"]["SCSI Device Type"]);
  EXPECT_EQ("-", r["Tape Drive /c1/e2/s6"]["State"]);
  EXPECT_EQ("6.0Gb/s", r["Tape Drive /c1/e2/s6"]["Link Speed"]);
}

TEST_F(ScriptedItPdDetail, EnclosureListWalkStaysInsideTheList) {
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

// Two drives of two enclosures: /c1/e0/s0 (device 1) and /c1/e7/s0 (device 8).
TEST_F(ItPdDetail, TheReportsOfOneCommandReadTheAdapterOnce) {
  machine.setState(test_support::fixtureJson("it_two_enclosures.json"));
  open(CTRL_ID_TARNLIB_IT, kItId);
  const uint16_t drives[] = {1, 8};
  VX_PD_INFO records[2];
  for (size_t i = 0; i < 2; ++i) ASSERT_EQ(0, ITUtils::getPdInfo(kIt, kItId, drives[i], &records[i]));
  struct Case {
    const char *name;
    int failures;  // IOC page 0 reads that fail, and with them the controller information: -1 all
    bool records;  // the caller hands each drive's record over
  };
  const Case cases[] = {
      {"the caller's records", 0, true},
      {"the reports read the records", 0, false},
      {"one failed controller information fails one report; the next asks again", 1, false},
      {"a controller information that always fails fails every report, each asking", -1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.failures != 0) {
      nlohmann::json fault = {{"port", kItPort}, {"mpi_function", "config"}, {"page", mpi_wire::kMpiPageTypeIoc},
                              {"page_number", 0}, {"action", "os_error"}};
      if (c.failures > 0) fault["count"] = c.failures;
      machine.addFault(fault);
      // The library holds the controller information the start read until something may
      // change the adapter: an event, as here, drops it and the reports ask the adapter.
      tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();
    }
    test_support::tappedIt().blocks.clear();
    ITUtils::DetailReads shared;
    json::Object response;
    int failed = 0;
    for (size_t i = 0; i < 2; ++i) {
      const int32_t status = ITUtils::tlPdInfoDetail(opened.controller.get(), response, drives[i], &shared,
                                                     c.records ? &records[i] : nullptr);
      const bool fails = c.failures < 0 || static_cast<int>(i) < c.failures;
      EXPECT_EQ(fails ? static_cast<int32_t>(TL_ERR_IOCTL_FAILED) : 0, status) << i;
      if (fails) ++failed;
    }
    const test_support::TappedCopy &it = test_support::tappedIt();
    // Read once when it succeeds, and by each report until it does.
    EXPECT_EQ(failed == 2 ? 2 : 1 + failed, it.count(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO));
    // The extended list whole: its head, then all of it; none when every report failed first.
    EXPECT_EQ(failed == 2 ? 0 : 2, it.count(TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST));
    // Each drive's record once, by the caller or by its report (whose row takes it too).
    EXPECT_EQ(c.records ? 0 : 2 - failed, it.count(TL_PD_CMD_TYPE, TL_GET_PD_INFO));
    const Json r = command_test::toJson(response);
    EXPECT_EQ(failed == 0, r.contains("Drive /c1/e0/s0 - Detailed Information")) << r.dump();
    EXPECT_EQ(failed < 2, r.contains("Drive /c1/e7/s0 - Detailed Information")) << r.dump();
  }
}

}  // namespace it_pd_detail_test
