// The enclosure-fault monitor's scans against the emulated IT adapter's enclosure: each change
// of a supply, fan or temperature sensor between two scans becomes its library event, once
// (temperature conditions at every scan while they last), and a failed read keeps the baseline.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tarnlib/copy_trait.h"
#include "tarnlib/encl_monitor.h"
#include "tarnlib/tarnlib.h"
#include "tests/support/emulated_machine.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/vki/vx_evt.h"

namespace encl_monitor_test {

namespace {

using nlohmann::json;
using tarnlib::ItCopy;

constexpr uint32_t kIt = 0x05000000;

struct Seen {
  uint32_t code;
  uint32_t element;
};

class EnclosureMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
    tarnlib::resetEnclosureMonitor<ItCopy>();
    tarnlib::initEnclosureBaselines<ItCopy>(kIt);
  }
  void TearDown() override {
    tarnlib::resetEnclosureMonitor<ItCopy>();
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
  }
  void editSes(const std::function<void(json &)> &change) {
    machine.edit([&](json &m) {
      for (json &p : m["ports"]) {
        if (p.value("port", -1) == 2) change(p["adapter"]["enclosures"][0]["ses"]);
      }
    });
  }
  // One scan; the events it raised.
  std::vector<VX_EVT_DETAIL> scan() {
    tarnlib::scanEnclosureFaults<ItCopy>();
    std::vector<VX_EVT_DETAIL> records(tarnlib::TL_LIB_EVENTS_PER_CTRL);
    const uint32_t n = tarnlib::copyLibraryEvents<ItCopy>(0, records.data(), tarnlib::TL_LIB_EVENTS_PER_CTRL, nullptr);
    records.resize(n);
    return records;
  }
  static std::vector<Seen> seen(const std::vector<VX_EVT_DETAIL> &records) {
    std::vector<Seen> out;
    for (const VX_EVT_DETAIL &r : records) {
      uint32_t element;
      std::memcpy(&element, r.args + 4, sizeof element);
      out.push_back({r.code, element});
    }
    return out;
  }
  static void expectSeen(const std::vector<Seen> &expected, const std::vector<VX_EVT_DETAIL> &records,
                         const char *what) {
    const std::vector<Seen> got = seen(records);
    ASSERT_EQ(expected.size(), got.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(expected[i].code, got[i].code) << what << " #" << i;
      EXPECT_EQ(expected[i].element, got[i].element) << what << " #" << i;
    }
  }

  test_support::EmulatedMachine machine;
};

}  // namespace

TEST_F(EnclosureMonitor, AnUnchangedEnclosureRaisesNothing) {
  EXPECT_TRUE(scan().empty());
  EXPECT_TRUE(scan().empty());
}

TEST_F(EnclosureMonitor, ASupplyFailureRaisesOneCriticalEvent) {
  editSes([](json &s) { s["power_supplies"] = json::array({json{{"fail", true}}, json::object()}); });
  const std::vector<VX_EVT_DETAIL> first = scan();
  expectSeen({{171, 0}}, first, "failed");
  ASSERT_EQ(1u, first.size());
  const VX_EVT_DETAIL &r = first[0];
  EXPECT_EQ(2, r.eventClass);
  EXPECT_EQ(0x0004, r.locale);
  EXPECT_EQ(23, r.argType);
  char expected[64];
  std::snprintf(expected, sizeof expected, "Enclosure %x power supply 0 failed", r.args[2]);
  EXPECT_STREQ(expected, r.description);
  uint16_t enclDeviceId;
  std::memcpy(&enclDeviceId, r.args, sizeof enclDeviceId);
  EXPECT_NE(0xFFFF, enclDeviceId);
  EXPECT_TRUE(scan().empty()) << "a lasting failure is reported once";
}

TEST_F(EnclosureMonitor, EachChangeRaisesItsEvent) {
  struct Case {
    const char *what;
    std::function<void(json &)> change;
    std::vector<Seen> expected;
  };
  const Case cases[] = {
      {"a fan pulled out", [](json &s) { s["fans"] = json::array({json::object(), json::object()}); }, {{170, 2}}},
      {"the fan back, switched off", [](json &s) {
         s["fans"] = json::array({json::object(), json::object(), json{{"off", true}}});
       }, {{169, 2}}},
      {"the fan on again at another speed", [](json &s) {
         s["fans"] = json::array({json::object(), json::object(), json{{"speed", 6}}});
       }, {{208, 2}, {243, 2}}},
      {"a supply switched off and its cable pulled", [](json &s) {
         s["power_supplies"] = json::array({json::object(), json{{"off", true}, {"ac_fail", true}}});
       }, {{204, 1}, {206, 1}}},
      {"the supply back", [](json &s) { s["power_supplies"] = json::array({json::object(), json::object()}); },
       {{205, 1}, {207, 1}}},
      {"a third supply", [](json &s) {
         s["power_supplies"] = json::array({json::object(), json::object(), json::object()});
       }, {{172, 2}}},
  };
  for (const Case &c : cases) {
    editSes(c.change);
    expectSeen(c.expected, scan(), c.what);
  }
}

TEST_F(EnclosureMonitor, ALastingTemperatureConditionRepeatsUntilItEnds) {
  editSes([](json &s) {
    s["temperature_sensors"] = json::array({json::object(), json{{"celsius", 55}, {"ot_warning", true}}});
  });
  expectSeen({{179, 1}}, scan(), "first scan");
  expectSeen({{179, 1}}, scan(), "second scan");
  editSes([](json &s) { s["temperature_sensors"] = json::array({json::object(), json::object()}); });
  expectSeen({{233, 1}}, scan(), "back to normal");
  EXPECT_TRUE(scan().empty());
}

TEST_F(EnclosureMonitor, SequenceNumbersRiseByOnePerEventAcrossScans) {
  uint32_t next = 0;
  VX_EVT_DETAIL none[1];
  tarnlib::copyLibraryEvents<ItCopy>(0, none, 0, &next);
  editSes([](json &s) { s["power_supplies"] = json::array({json{{"fail", true}}, json{{"fail", true}}}); });
  const std::vector<VX_EVT_DETAIL> a = scan();
  editSes([](json &s) { s["fans"] = json::array({json::object()}); });
  const std::vector<VX_EVT_DETAIL> b = scan();
  ASSERT_EQ(2u, a.size());
  ASSERT_EQ(2u, b.size());
  EXPECT_EQ(next, a[0].seqNum);
  EXPECT_EQ(next + 1, a[1].seqNum);
  EXPECT_EQ(next + 2, b[0].seqNum);
  EXPECT_EQ(next + 3, b[1].seqNum);
}

TEST_F(EnclosureMonitor, AFailedReadKeepsTheBaseline) {
  // The first request of the scan, the enclosure's configuration page, fails.
  machine.addFault({{"port", 2}, {"action", "os_error"}, {"count", 1}});
  EXPECT_TRUE(scan().empty());
  EXPECT_EQ(0u, machine.state()["faults"].size()) << "the read failed";
  EXPECT_TRUE(scan().empty()) << "nothing is reported inserted once the enclosure answers again";
}

TEST_F(EnclosureMonitor, ABaselineIndexBeyondTheTableIsRefused) {
  EXPECT_EQ(TL_ERR_INVALID_PARAM, tarnlib::initEnclosureStatus<ItCopy>(kIt, 0, 32));
  EXPECT_EQ(TL_ERR_NULL_DATA_PTR, tarnlib::getEnclosureFault<ItCopy>(kIt, 0, 32));
}

TEST_F(EnclosureMonitor, ADriveFirmwareChangeRaisesOneMicrocodeEvent) {
  EXPECT_TRUE(scan().empty()) << "the first scan records the revisions";
  machine.edit([](json &m) {
    for (json &p : m["ports"]) {
      if (p.value("port", -1) != 2) continue;
      for (json &d : p["adapter"]["drives"]) {
        if (d.value("device_id", 0) == 11) d["revision"] = "V200";
      }
    }
  });
  const std::vector<VX_EVT_DETAIL> changed = scan();
  ASSERT_EQ(1u, changed.size());
  const VX_EVT_DETAIL &r = changed[0];
  EXPECT_EQ(300u, r.code);
  EXPECT_EQ(2, r.locale);
  EXPECT_EQ(0, r.eventClass);
  EXPECT_EQ(10, r.argType);
  VX_EVT_ARGS_PD pd;
  std::memcpy(&pd, r.args, sizeof pd);
  EXPECT_EQ(0, pd.slot);
  char expected[64];
  std::snprintf(expected, sizeof expected, "Microcode update completed on PD %02x(e%d/s0)", pd.device_id,
                pd.encl_index);
  EXPECT_STREQ(expected, r.description);
  EXPECT_TRUE(scan().empty()) << "the next pass finds the revision it stored";
}

}  // namespace encl_monitor_test
