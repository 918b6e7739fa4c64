// The enclosure status and control commands of the IT copy against the emulated machine's
// 12-slot enclosure behind the IT adapter: the size probe of both status records, the
// elements they report, the temperature thresholds and the shut-down, and that a refused
// request sends nothing and changes nothing in the state file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emu/request_trace.h"
#include "tarnlib/encl_status.h"
#include "tarnlib/tarnlib.h"
#include "tests/support/emulated_machine.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/ses_pages.h"
#include "wire/vki/vx_pd_list.h"

namespace encl_status_test {

namespace {

using nlohmann::json;
using tarnlib_test::block;

using tarnlib_test::kIt;

std::string stateBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

uint32_t u32At(const std::vector<uint8_t> &v, size_t at) {
  uint32_t x;
  std::memcpy(&x, &v[at], sizeof x);
  return x;
}

class EnclosureStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
    enclosure = findEnclosure();
  }
  void TearDown() override { tarnlib_test::exitLibrary(ProcessLibCommandIT); }

  // The library device id of the adapter's enclosure: the drive-list entry that is its own
  // enclosure device.
  uint16_t findEnclosure() {
    std::vector<uint8_t> raw(8 + 64 * sizeof(VX_PD_ADDRESS), 0);
    TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, kIt, raw.data(),
                                 static_cast<uint32_t>(raw.size()));
    EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
    const uint32_t count = u32At(raw, 4);
    for (uint32_t i = 0; i < count && i < 64; ++i) {
      VX_PD_ADDRESS a;
      std::memcpy(&a, &raw[8 + i * sizeof a], sizeof a);
      if (a.device_id == a.encl_device_id) return a.device_id;
    }
    ADD_FAILURE() << "no enclosure in the drive list";
    return 0xFFFF;
  }

  TL_STATUS run(uint8_t cmd, std::vector<uint8_t> *data, uint32_t *size, uint8_t param = 0) {
    TL_LIB_CMD_PARAM_S b = block(TL_ENCL_CMD_TYPE, cmd, kIt, data->data(), *size);
    b.devId = enclosure;
    b.cmdParam_1b[0] = param;
    const TL_STATUS status = ProcessLibCommandIT(&b);
    *size = b.dataSize;
    return status;
  }

  // The enclosure's "ses" member as the emulator keeps it.
  json ses() {
    const json state = machine.state();
    for (const json &p : state["ports"]) {
      if (p.value("port", -1) != 2) continue;
      for (const json &e : p["adapter"]["enclosures"]) return e.value("ses", json::object());
    }
    return json::object();
  }
  void editSes(const std::function<void(json &)> &change) {
    machine.edit([&](json &m) {
      for (json &p : m["ports"]) {
        if (p.value("port", -1) == 2) change(p["adapter"]["enclosures"][0]["ses"]);
      }
    });
  }

  test_support::EmulatedMachine machine;
  uint16_t enclosure = 0xFFFF;
};

}  // namespace

TEST_F(EnclosureStatus, ShortStatusAnswersItsSizeFirstThenEveryElement) {
  // 12 slots, 2 supplies, 3 fans, 2 sensors, 1 alarm, 1 SIM.
  std::vector<uint8_t> data(512, 0xEE);
  uint32_t size = TL_ENCL_STATUS_HDR_SIZE;
  ASSERT_EQ(TL_SUCCESS, run(TL_GET_ENCL_STATUS, &data, &size));
  EXPECT_EQ(196u, size);
  const uint32_t counts[] = {12, 2, 3, 2, 1, 1};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(counts[i], u32At(data, 4 + 4 * i)) << i;
  EXPECT_EQ(0xEE, data[TL_ENCL_STATUS_HDR_SIZE]) << "the entries are not written on a probe";

  ASSERT_EQ(TL_SUCCESS, run(TL_GET_ENCL_STATUS, &data, &size));
  EXPECT_EQ(196u, size);
  // Slots 0-4 hold devices (OK), 5-11 are empty (not installed); then supplies and fans OK.
  for (uint32_t slot = 0; slot < 12; ++slot) {
    EXPECT_EQ(slot < 5 ? 1u : 5u, u32At(data, 28 + 8 * slot + 4)) << "slot " << slot;
  }
  for (uint32_t e = 12; e < 21; ++e) EXPECT_EQ(1u, u32At(data, 28 + 8 * e + 4)) << "entry " << e;
  // The first fan's raw element carries its speed code in byte 3.
  EXPECT_EQ(4u, u32At(data, 28 + 8 * 14) >> 24);
}

TEST_F(EnclosureStatus, ShortStatusFindsDeviceSlotElementsToo) {
  editSes([](json &s) { s["slot_type"] = "device"; });
  std::vector<uint8_t> data(512, 0);
  uint32_t size = static_cast<uint32_t>(data.size());
  ASSERT_EQ(TL_SUCCESS, run(TL_GET_ENCL_STATUS, &data, &size));
  EXPECT_EQ(12u, u32At(data, 4));
  EXPECT_EQ(1u, u32At(data, 28 + 4)) << "slot 0 reads its own element, not the page's first bytes";
  EXPECT_EQ(5u, u32At(data, 28 + 8 * 11 + 4));
}

TEST_F(EnclosureStatus, ExtendedStatusRefusesTooSmallABufferAndProbesWithTheHeader) {
  std::vector<uint8_t> data(4096, 0xEE);
  uint32_t size = 100;
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, run(TL_GET_ENCL_STATUS_EX, &data, &size));
  size = TL_ENCL_STATUS_EX_HDR_SIZE;
  ASSERT_EQ(TL_SUCCESS, run(TL_GET_ENCL_STATUS_EX, &data, &size));
  // Types: 23 array slots (12), 2 supplies (2), 3 fans (3), 4 sensors (2), 18 voltage (2),
  // 6 alarm (1), 7 SES electronics (1), 14 enclosure (1).
  EXPECT_EQ(132u + 8 * 24, size);
  EXPECT_EQ(2, data[7]);
  EXPECT_EQ(3, data[8]);
  EXPECT_EQ(2, data[9]);
  EXPECT_EQ(12, data[5 + 23]);
  EXPECT_EQ(0, data[6]) << "no device-slot elements";
  EXPECT_EQ(0xEE, data[132]);

  ASSERT_EQ(TL_SUCCESS, run(TL_GET_ENCL_STATUS_EX, &data, &size));
  // Entries: supplies from 0, fans from 2, sensors from 5; the enclosure element (type 14)
  // and the array slots are not read and come back zero, never stale.
  EXPECT_EQ(1u, u32At(data, 132 + 4));
  EXPECT_EQ(4u, u32At(data, 132 + 8 * 2) >> 24);
  const uint32_t firstSlot = 2 + 3 + 2 + 1 + 1 + 1 + 2; // types 2-18 before 23
  EXPECT_EQ(0u, u32At(data, 132 + 8 * firstSlot));
  EXPECT_EQ(0u, u32At(data, 132 + 8 * firstSlot + 4));
}

TEST_F(EnclosureStatus, ExtendedStatusReportsFaultBits) {
  editSes([](json &s) {
    s["power_supplies"] = json::array({json{{"fail", true}}, json{{"off", true}, {"ac_fail", true}}});
    s["temperature_sensors"] = json::array({json{{"celsius", 70}, {"ot_warning", true}}, json::object()});
  });
  std::vector<uint8_t> data(4096, 0);
  uint32_t size = static_cast<uint32_t>(data.size());
  ASSERT_EQ(TL_SUCCESS, run(TL_GET_ENCL_STATUS_EX, &data, &size));
  EXPECT_EQ(0x40u, u32At(data, 132) >> 24);
  EXPECT_EQ(0x12u, u32At(data, 132 + 8) >> 24);
  EXPECT_EQ(0x04u, u32At(data, 132 + 8 * 5) >> 24);
  EXPECT_EQ(90u, (u32At(data, 132 + 8 * 5) >> 16) & 0xFF) << "70 degrees read as 90";
}

TEST_F(EnclosureStatus, ThresholdsWithinTheCriticalLimitsAreKept) {
  std::vector<uint8_t> data(32, 0);
  uint32_t size = 32;
  data[0] = 45 + 20; // high warning
  data[1] = 10 + 20; // low warning
  ASSERT_EQ(TL_SUCCESS, run(TL_SET_ENCL_ELEMENT, &data, &size, TL_ENCL_ELEMENT_TEMPERATURE));
  const json t = ses()["thresholds"];
  EXPECT_EQ(60, t.value("high_critical", -1));
  EXPECT_EQ(45, t.value("high_warning", -1));
  EXPECT_EQ(10, t.value("low_warning", -1));
  EXPECT_EQ(0, t.value("low_critical", -1));
}

TEST_F(EnclosureStatus, RefusedSetElementAndShutdownChangeNothing) {
  struct Case {
    const char *what;
    uint8_t cmd;
    uint32_t size;
    uint8_t type;
    uint8_t highWarning, lowWarning;
    bool noSupplies;
    TL_STATUS expected;
  };
  const Case cases[] = {
      {"short input", TL_SET_ENCL_ELEMENT, 31, 4, 65, 30, false, TL_ERR_INCORRECT_DATA_SIZE},
      {"a fan element", TL_SET_ENCL_ELEMENT, 32, 3, 65, 30, false, TL_ERR_INVALID_PARAM},
      {"high warning at the critical limit", TL_SET_ENCL_ELEMENT, 32, 4, 80, 30, false, TL_ERR_INVALID_PARAM},
      {"low warning at the critical limit", TL_SET_ENCL_ELEMENT, 32, 4, 65, 20, false, TL_ERR_INVALID_PARAM},
      {"shutdown without supplies", TL_SHUTDOWN_ENCL, 0, 0, 0, 0, true, TL_ERR_INVALID_PARAM},
  };
  for (const Case &c : cases) {
    if (c.noSupplies) editSes([](json &s) { s["power_supplies"] = json::array(); });
    const std::string before = stateBytes(machine.path());
    std::vector<uint8_t> data(32, 0);
    data[0] = c.highWarning;
    data[1] = c.lowWarning;
    uint32_t size = c.size;
    EXPECT_EQ(c.expected, run(c.cmd, &data, &size, c.type)) << c.what;
    EXPECT_EQ(before, stateBytes(machine.path())) << c.what;
  }
}

// A RECEIVE DIAGNOSTIC the adapter fails, the configuration page's (the first SCSI request) or
// the page read after it: the command answers the read's status, sends nothing more and the
// adapter is left as it was.
TEST_F(EnclosureStatus, AFailedPageReadIsAnsweredAndChangesNothing) {
  struct Case {
    const char *what;
    uint8_t cmd;
    uint32_t size;
    uint32_t after; // SCSI requests let through before the one that fails
    uint8_t page;   // the page of the read that fails
  };
  const Case cases[] = {
      {"short status, configuration page", TL_GET_ENCL_STATUS, 512, 0, kSesConfigPage},
      {"short status, status page", TL_GET_ENCL_STATUS, 512, 1, kSesStatusPage},
      {"extended status, configuration page", TL_GET_ENCL_STATUS_EX, 4096, 0, kSesConfigPage},
      {"extended status, status page", TL_GET_ENCL_STATUS_EX, 4096, 1, kSesStatusPage},
      {"thresholds, configuration page", TL_SET_ENCL_ELEMENT, 32, 0, kSesConfigPage},
      {"thresholds, threshold page", TL_SET_ENCL_ELEMENT, 32, 1, kSesThresholdPage},
      {"shutdown, configuration page", TL_SHUTDOWN_ENCL, 0, 0, kSesConfigPage},
      {"shutdown, status page", TL_SHUTDOWN_ENCL, 0, 1, kSesStatusPage},
  };
  const TL_STATUS failed = TL_ERR_IOC_STATUS_BASE | MPI_IOCSTATUS_SCSI_IO_DATA_ERROR;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = stateBytes(machine.path());
    machine.edit([&](json &m) {
      m["faults"] = json::array({{{"port", 2}, {"mpi_function", "scsi_io"}, {"action", "ioc_status"},
                                  {"ioc_status", MPI_IOCSTATUS_SCSI_IO_DATA_ERROR}, {"after", c.after},
                                  {"count", 1}}});
    });
    std::vector<uint8_t> data(std::max<uint32_t>(c.size, 1), 0);
    data[0] = 45 + 20; // thresholds within the limits
    if (c.size > 1) data[1] = 10 + 20;
    uint32_t size = c.size;
    emu::startRequestTrace();
    EXPECT_EQ(failed, run(c.cmd, &data, &size, TL_ENCL_ELEMENT_TEMPERATURE));
    std::vector<emu::TracedRequest> scsi;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      if (r.mpiFunction == MPI_FUNCTION_SCSI_IO_REQUEST && r.sent.size() >= sizeof(MPI_SCSI_IO_REQUEST)) scsi.push_back(r);
    }
    emu::stopRequestTrace();
    ASSERT_EQ(c.after + 1, scsi.size()) << "nothing is sent after the failed read";
    const uint8_t *cdb = &scsi.back().sent[offsetof(MPI_SCSI_IO_REQUEST, cdb)];
    EXPECT_EQ(scsi::kReceiveDiagnostic, cdb[0]);
    EXPECT_EQ(c.page, cdb[2]);
    EXPECT_EQ(MPI_IOCSTATUS_SCSI_IO_DATA_ERROR, scsi.back().iocStatus);
    EXPECT_EQ(c.size, size) << "the block keeps its size";
    EXPECT_TRUE(machine.state()["faults"].empty()) << "the read failed";
    EXPECT_EQ(before, stateBytes(machine.path())) << "the fault used up, the state is as it was";
  }
}

TEST_F(EnclosureStatus, ShutdownSwitchesEverySupplyOff) {
  std::vector<uint8_t> none;
  uint32_t size = 0;
  ASSERT_EQ(TL_SUCCESS, run(TL_SHUTDOWN_ENCL, &none, &size));
  std::vector<uint8_t> data(4096, 0);
  size = static_cast<uint32_t>(data.size());
  ASSERT_EQ(TL_SUCCESS, run(TL_GET_ENCL_STATUS_EX, &data, &size));
  for (uint32_t psu = 0; psu < 2; ++psu) {
    EXPECT_EQ(0x10u, (u32At(data, 132 + 8 * psu) >> 24) & 0x10) << "supply " << psu << " is off";
  }
  EXPECT_EQ(0u, (u32At(data, 132 + 8 * 2) >> 24) & 0x10) << "the fans run on";
}

TEST_F(EnclosureStatus, ControllerHealthCountsTheEnclosuresElementsByStatus) {
  editSes([](json &s) {
    s["power_supplies"] = json::array({json{{"status", 2}}, json::object()});
    s["fans"] = json::array({json::object(), json{{"status", 3}}, json{{"status", 5}}});
  });
  TL_CTRL_HEALTH_S health = {};
  TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_CTRL_HEALTH, kIt, &health, sizeof health);
  ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
  ASSERT_EQ(1, health.enclCount);
  const TL_ENCL_HEALTH_S &e = health.encl[0];
  // Counter k-1 counts the elements of status code k.
  const uint16_t expected[4][8] = {{1, 1, 0, 0, 0, 0, 0, 0},   // supplies: one OK, one critical
                                   {1, 0, 1, 0, 1, 0, 0, 0},   // fans: OK, noncritical, not installed
                                   {2, 0, 0, 0, 0, 0, 0, 0},   // sensors
                                   {1, 0, 0, 0, 0, 0, 0, 0}};  // SIMs
  for (int g = 0; g < 4; ++g) {
    for (int k = 0; k < 8; ++k) EXPECT_EQ(expected[g][k], e.counter[g][k]) << g << "/" << k;
  }
}

}  // namespace encl_status_test
