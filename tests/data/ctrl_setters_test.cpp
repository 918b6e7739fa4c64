// The controller data's setters: batched changes reach the held record only, the end member
// writes them once; setters with requests of their own; the schedule setters in both forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/list.h"
#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_setters_test {

namespace {

class CtrlSetters : public CtrlDataTest {
 protected:
  static uint64_t number(const nlohmann::json &value) {
    return value.is_string() ? std::stoull(value.get<std::string>(), nullptr, 0)
                             : value.get<uint64_t>();
  }
  uint64_t state(const char *object, const char *field) {
    return number(controllerState()[object][field]);
  }
  uint64_t state(const char *field) { return number(controllerState()[field]); }
  // Writes the exclusion lists {1, 0}, then one naming a virtual drive the controller lacks.
  void checkExclusions() {
    auto sorted = [](nlohmann::json list) {
      std::sort(list.begin(), list.end());
      return list;
    };
    ArrayList<uint16_t> ids(8);
    ids.add(1);
    ids.add(0);
    EXPECT_EQ(0u, data().setPRSchedExcludedLdList(&ids));
    EXPECT_EQ((nlohmann::json{0, 1}), sorted(controllerState()["patrol_read"]["excluded_lds"]));
    EXPECT_EQ(0u, data().setCcSchedMode(2, &ids, nullptr, -1));
    EXPECT_EQ((nlohmann::json{0, 1}), sorted(controllerState()["cc_schedule"]["lds"]));
    // Virtual drive 9 does not exist: the firmware refuses, nothing changes.
    ids.add(9);
    EXPECT_EQ(12u, data().setPRSchedExcludedLdList(&ids));
    EXPECT_EQ((nlohmann::json{0, 1}), sorted(controllerState()["patrol_read"]["excluded_lds"]));
  }

};

TEST_F(CtrlSetters, BitSettersTakeTheLowestBitAndLeaveTheOthers) {
  open("");
  ASSERT_EQ(0u, data().beginCtlrPropUpdate());
  const uint32_t before = data().heldProperties()->on_off_properties;
  resetExchanges();
  EXPECT_EQ(0u, data().setNCQState(2));  // only the lowest bit counts: NCQ on (bit clear)
  EXPECT_EQ(0u, data().setLDRestriction(0));
  uint32_t all = 3;
  EXPECT_EQ(0u, data().setAllCopyback(&all));
  EXPECT_EQ(0u, exchanges());  // nothing is sent before the end member
  const uint32_t after = data().heldProperties()->on_off_properties;
  EXPECT_EQ(0u, after & (1u << 4));
  EXPECT_NE(0u, after & (1u << 27));
  EXPECT_EQ(0u, after & 1u);
  EXPECT_NE(0u, after & (1u << 1));
  EXPECT_NE(0u, after & (1u << 5));
  EXPECT_EQ(before & ~((1u << 4) | (1u << 27) | 0x23u), after & ~((1u << 4) | (1u << 27) | 0x23u));
  EXPECT_EQ(0u, data().setLDRestriction(1));
  EXPECT_EQ(0u, data().heldProperties()->on_off_properties & (1u << 27));
  EXPECT_EQ(0u, data().endCtlrPropUpdate());
  EXPECT_EQ(1u, exchanges());
  EXPECT_EQ(0u, data().endCtlrPropUpdate());  // nothing changed since
  EXPECT_EQ(1u, exchanges());
}

TEST_F(CtrlSetters, LoadBalanceMarksTheRecordEvenForAnUnknownValue) {
  open("");
  ASSERT_EQ(0u, data().beginCtlrPropUpdate());
  const uint8_t held = data().heldProperties()->load_balance_mode;
  uint32_t other = 2;
  ASSERT_EQ(0u, data().setLoadBalanceState(&other));
  EXPECT_EQ(held, data().heldProperties()->load_balance_mode);
  resetExchanges();
  EXPECT_EQ(0u, data().endCtlrPropUpdate());
  EXPECT_EQ(1u, exchanges());
}

TEST_F(CtrlSetters, PerfTunerModesBeyondTheRecordAreRefused) {
  open("");
  EXPECT_EQ(0u, data().setPerfTunerValue(3, 7, 9));
  EXPECT_EQ(7, data().heldProperties()->perf_tuner_value[6]);
  EXPECT_EQ(9, data().heldProperties()->perf_tuner_value[7]);
  EXPECT_EQ(0xFFFFFFFFu, data().setPerfTunerValue(4, 1, 1));
}

// Both snapshot spaces take byte 36 whole, the low byte of on_off_properties2 (switch bits
// 0-7 with it, the high byte kept); the two support members mark the held record without a
// change, so the end member writes it. The firmware keeps what was written.
TEST_F(CtrlSetters, SnapshotSettersTakeByte36OrOnlyMarkTheRecord) {
  open("");
  ASSERT_EQ(0u, data().beginCtlrPropUpdate());
  const uint16_t high = data().heldProperties()->on_off_properties2 & 0xFF00u;
  ASSERT_EQ(0u, data().setLargeIOSupport(1));
  resetExchanges();
  EXPECT_EQ(0u, data().setAutoSnapshotSpace(0x40));
  EXPECT_EQ(high | 0x40u, data().heldProperties()->on_off_properties2);
  EXPECT_EQ(0u, data().setDefaultViewSpace(0x22));
  EXPECT_EQ(0u, exchanges());
  EXPECT_EQ(0u, data().endCtlrPropUpdate());
  EXPECT_EQ(high | 0x22u, state("properties", "on_off_properties2"));
  reopen();
  uint8_t space = 0;
  EXPECT_EQ(0u, data().getAutoSnapshotSpace(&space));
  EXPECT_EQ(0x22, space);

  for (uint32_t (AdapterDataVki::*mark)() : {&AdapterDataVki::setAutoSnapshotSupport,
                                             &AdapterDataVki::setAutoDeleteLastSnapshotSupport}) {
    reopen();
    ASSERT_EQ(0u, data().beginCtlrPropUpdate());
    VX_CTLR_PROP before = *data().heldProperties();
    resetExchanges();
    EXPECT_EQ(0u, (data().*mark)());
    EXPECT_EQ(0, std::memcmp(&before, data().heldProperties(), sizeof before));
    EXPECT_EQ(0u, exchanges());
    EXPECT_EQ(0u, data().endCtlrPropUpdate());
    EXPECT_EQ(1u, exchanges());
  }
  // Without a record to hold, the fetch's status and no mark.
  reopen();
  failOpcode(VX_DCMD_CTRL_GET_PROPERTIES, 0x0C);
  EXPECT_EQ(0x0Cu, data().setAutoSnapshotSupport());
  EXPECT_EQ(0x0Cu, data().setAutoSnapshotSpace(1));
}

// The two drive-security switches send nothing of their own: they make sure the properties
// are held and answer the fetch.
TEST_F(CtrlSetters, SecuritySwitchesOnlyHoldTheProperties) {
  open("");
  resetExchanges();
  EXPECT_EQ(0u, data().setSecureAllPDs());
  EXPECT_EQ(1u, exchanges());
  EXPECT_EQ(0u, data().setSecurityKeyPerPD());
  EXPECT_EQ(1u, exchanges());
  EXPECT_NE(nullptr, data().heldProperties());
  EXPECT_EQ(0u, data().endCtlrPropUpdate());
  EXPECT_EQ(1u, exchanges());
  reopen();
  failOpcode(VX_DCMD_CTRL_GET_PROPERTIES, 0x0C);
  EXPECT_EQ(0x0Cu, data().setSecureAllPDs());
  EXPECT_EQ(0x0Cu, data().setSecurityKeyPerPD());
}

TEST_F(CtrlSetters, UnsetBootVdWritesNoBootDevice) {
  open("");
  ASSERT_EQ(0u, data().unsetBootVd());
  ASSERT_EQ(0u, data().endBIOSDataUpdate());
  EXPECT_EQ(0xFFFFu, state("bios", "boot_target_id"));
  EXPECT_EQ(0u, state("bios", "boot_device_is_pd"));
}

TEST_F(CtrlSetters, RequestsOfTheirOwn) {
  open("");
  resetExchanges();
  EXPECT_EQ(0xFFFFFFFFu, data().setalarmState(3));
  EXPECT_EQ(0u, data().setDPMState(3, 0));
  EXPECT_EQ(0u, exchanges());
  EXPECT_EQ(0u, data().setalarmState(2));
  EXPECT_EQ(2u, state("alarm"));
  EXPECT_EQ(0u, data().setMaintenanceMode(1));
  EXPECT_EQ(1u, (state("status_flags") >> 11) & 3u);
  EXPECT_EQ(0u, data().setFirmwareDebug(5, 4, 0x1122334455667788ull));
  EXPECT_EQ(0x1122334455667788ull, controllerState()["fw_debug"]["level"].get<uint64_t>());
  EXPECT_EQ(4u, controllerState()["fw_debug"]["option"].get<uint64_t>());
}

TEST_F(CtrlSetters, ExclusionListsInTheLongForm) {
  open("");
  checkExclusions();
}

// Controllers with the extended virtual-drive count list the virtual drives as a map.
TEST_F(CtrlSetters, ExclusionListsInTheShortForm) {
  open("");
  setController({{"adapter_operations4", "0x5C5F3B2C"}});
  checkExclusions();
}

TEST_F(CtrlSetters, LongListsBeyondTheRecordsRoomAreRefusedWhole) {
  open("");
  ArrayList<uint16_t> ids(128);
  for (uint16_t i = 0; i < 97; ++i) ids.add(0);
  resetExchanges();
  EXPECT_EQ(0xFFFFFFFFu, data().setPRSchedExcludedLdList(&ids));
  ArrayList<uint16_t> cc(128);
  for (uint16_t i = 0; i < 75; ++i) cc.add(0);
  EXPECT_EQ(0xFFFFFFFFu, data().setCcSchedMode(1, &cc, nullptr, -1));
  EXPECT_EQ(nlohmann::json::array(), controllerState()["patrol_read"]["excluded_lds"]);
}

TEST_F(CtrlSetters, ScheduleTimesAndDelays) {
  open("");
  EXPECT_EQ(0u, data().setCcScExecDelay(0));
  EXPECT_EQ(0xFFFFFFFFu, state("cc_schedule", "exec_freq"));
  EXPECT_EQ(0u, data().setCcScExecDelay(3600));
  EXPECT_EQ(3600u, state("cc_schedule", "exec_freq"));
  std::tm base = {};
  base.tm_year = 100;
  base.tm_mday = 1;
  EXPECT_EQ(0u, data().setPrStartTime(&base));
  EXPECT_EQ(0u, state("patrol_read", "next_exec"));
  EXPECT_EQ(0u, data().setCcSchedMode(2, nullptr, nullptr, -1));
  EXPECT_EQ(3600u, state("cc_schedule", "exec_freq"));
  EXPECT_EQ(state("max_lds"), state("cc_schedule", "max_concurrent"));
}

// The SSD drive-class byte is written only while SSD patrol read is on; the properties are
// read into a record of the setter's own, so pending changes of the held copy survive.
TEST_F(CtrlSetters, SsdPatrolReadStatusKeepsPendingChanges) {
  open("");
  uint8_t rate = 77;
  ASSERT_EQ(0u, data().setRebuildRate(&rate));
  EXPECT_EQ(0xFFFFFFFFu, data().setSSDPrStatus(1));
  EXPECT_EQ(77, data().heldProperties()->rebuild_rate);
  ASSERT_EQ(0u, data().setSSDPatrolReadState(1));
  ASSERT_EQ(0u, data().endCtlrPropUpdate());
  EXPECT_EQ(0u, data().setSSDPrStatus(1));
  EXPECT_EQ(1u, state("patrol_read", "epd_ssd_pr_status"));
  EXPECT_EQ(77u, state("properties", "rebuild_rate"));
}

}  // namespace

}  // namespace ctrl_setters_test
