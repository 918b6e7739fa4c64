// Property getters: which byte or bit each one hands out, the inverted ones, and their
// failure shape.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_property_getters_test {

namespace {

// A getter's value widened to 64 bits, with its status.
struct Read {
  uint32_t status;
  uint64_t value;
};

// Wraps a getter of whatever output width in one callable type, so that one table can hold 8, 16
// and 32 bit getters. T is deduced from the member pointer, as in
// reader(&AdapterData::getRebuildRate).
template <class T>
std::function<Read(AdapterData &)> reader(uint32_t (AdapterData::*getter)(T *)) {
  // Captures just the member pointer; the adapter is passed in at call time, so a reader can be
  // built before the controller is changed.
  return [getter](AdapterData &d) {
    // A getter that writes nothing shows up as 0x5A in the result. The getSecurityKeyPerPD row
    // expects exactly that.
    T value = static_cast<T>(0x5A);
    uint32_t status = (d.*getter)(&value);
    return Read{status, static_cast<uint64_t>(value)};
  };
}

// One getter with the property values it should see and the widened result it should give.
struct Case {
  const char *name;
  std::function<Read(AdapterData &)> read;
  nlohmann::json properties; // members written over the record
  uint64_t expected;
};

class CtrlPropertyGetters : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }
};

} // namespace

TEST_F(CtrlPropertyGetters, EachGetterHandsOutItsField) {
  // A bit is tested either alone, giving 1, or as the one clear bit among set ones, giving 0:
  // 0xFFFFFFFD lacks just bit 1. The inverted getters turn this round, so 0x8000000 (bit 27) gives
  // 0 for getLDRestriction and 0x20 gives 0 for getScsiUnmap. In pd_degraded_settings, 0xFF reads
  // as 3 because the field is two bits wide, 0x04 reads as 1 from bit 2 up, and 0x20 reads as 2
  // from bit 4 up. 0x1F3 reads as 0xF3 since the byte getters drop what lies above bit 7.
  const Case cases[] = {
      {"getRebuildRate", reader(&AdapterData::getRebuildRate), {{"rebuild_rate", 55}}, 55},
      {"getseqNum", reader(&AdapterData::getseqNum), {{"seq_num", 0xBEEF}}, 0xBEEF},
      {"getpredFailPollInterval", reader(&AdapterData::getpredFailPollInterval),
       {{"pred_fail_poll_interval", 0x1234}}, 0x1234},
      {"getintThrottleTimeUs", reader(&AdapterData::getintThrottleTimeUs),
       {{"intr_throttle_time_us", 999}}, 999},
      {"getpatrolReadRate", reader(&AdapterData::getpatrolReadRate), {{"patrol_read_rate", 12}}, 12},
      {"getreconRate", reader(&AdapterData::getreconRate), {{"recon_rate", 13}}, 13},
      {"getspinupDelay", reader(&AdapterData::getspinupDelay), {{"spinup_delay", 14}}, 14},
      {"getclusterState any non-zero", reader(&AdapterData::getclusterState), {{"cluster_enable", 7}}, 1},
      {"getclusterState zero", reader(&AdapterData::getclusterState), {{"cluster_enable", 0}}, 0},
      {"getautoRbldState unchanged", reader(&AdapterData::getautoRbldState), {{"auto_rebuild", 2}}, 2},
      {"getBatteryWarningState unchanged", reader(&AdapterData::getBatteryWarningState),
       {{"battery_warning", 3}}, 3},
      {"getEccBucketLeakRate", reader(&AdapterData::getEccBucketLeakRate),
       {{"ecc_bucket_leak_rate", 59}}, 59},
      {"getautoDetectBackPlaneState", reader(&AdapterData::getautoDetectBackPlaneState),
       {{"auto_detect_backplane", 3}}, 3},
      {"getSpinDownTime", reader(&AdapterData::getSpinDownTime), {{"spin_down_time", 1440}}, 1440},
      {"getLoadBalanceState", reader(&AdapterData::getLoadBalanceState), {{"load_balance_mode", 2}}, 2},
      {"getMaintPDFailHistState", reader(&AdapterData::getMaintPDFailHistState),
       {{"maint_pd_fail_history", 0}}, 0},
      {"getExposeEnclDevicesState", reader(&AdapterData::getExposeEnclDevicesState),
       {{"expose_encl_devices", 4}}, 4},
      {"getDefaultSnapshotSpace", reader(&AdapterData::getDefaultSnapshotSpace),
       {{"default_snapshot_space", 30}}, 30},
      {"getDefaultLDPSPolicy", reader(&AdapterData::getDefaultLDPSPolicy),
       {{"default_ld_ps_policy", 6}}, 6},
      {"getDisableLdPsTime", reader(&AdapterData::getDisableLdPsTime), {{"disable_ld_ps_time", 600}}, 600},
      {"getSpinUpEncDelay", reader(&AdapterData::getSpinUpEncDelay), {{"spinup_encl_delay", 21}}, 21},
      {"getSSDThermalPollInterval", reader(&AdapterData::getSSDThermalPollInterval),
       {{"ssd_thermal_poll_interval", 0xABCD}}, 0xABCD},
      {"getJbodWriteCache", reader(&AdapterData::getJbodWriteCache), {{"jbod_write_cache", 2}}, 2},
      // Bits of on_off_properties.
      {"getCopyBackState", reader(&AdapterData::getCopyBackState), {{"on_off_properties", 0x1}}, 1},
      {"getSMARTCopyBackState", reader(&AdapterData::getSMARTCopyBackState),
       {{"on_off_properties", 0xFFFFFFFD}}, 0},
      {"getPrCorrectUncfgdAreas", reader(&AdapterData::getPrCorrectUncfgdAreas),
       {{"on_off_properties", 0x4}}, 1},
      {"getSSDPatrolReadState", reader(&AdapterData::getSSDPatrolReadState),
       {{"on_off_properties", 0x40}}, 1},
      {"getOnlineCtrlResetState", reader(&AdapterData::getOnlineCtrlResetState),
       {{"on_off_properties", 0x400}}, 1},
      {"getJBODState", reader(&AdapterData::getJBODState), {{"on_off_properties", 0x2000}}, 1},
      {"getPreventEnablePI bit 16", reader(&AdapterData::getPreventEnablePI),
       {{"on_off_properties", 0x10000}}, 1},
      {"getPreventPIImport bit 17", reader(&AdapterData::getPreventPIImport),
       {{"on_off_properties", 0x20000}}, 1},
      {"getFlushWriteVerify bit 24", reader(&AdapterData::getFlushWriteVerify),
       {{"on_off_properties", 0x1000000}}, 1},
      {"getImmediateIO", reader(&AdapterData::getImmediateIO), {{"on_off_properties", 0x2000000}}, 1},
      {"getLDRestriction bit 27 set", reader(&AdapterData::getLDRestriction),
       {{"on_off_properties", 0x8000000}}, 0},
      {"getLDRestriction bit 27 clear", reader(&AdapterData::getLDRestriction),
       {{"on_off_properties", 0xF7FFFFFF}}, 1},
      {"getLimitMaxRateSATA3G", reader(&AdapterData::getLimitMaxRateSATA3G),
       {{"on_off_properties", 0x20000000}}, 1},
      {"getDisableSESMonitoring bit 31", reader(&AdapterData::getDisableSESMonitoring),
       {{"on_off_properties", 0x80000000}}, 1},
      // Bits of on_off_properties2.
      {"getLargeIOSupport", reader(&AdapterData::getLargeIOSupport), {{"on_off_properties2", 0x1}}, 1},
      {"getLargeQDepth", reader(&AdapterData::getLargeQDepth), {{"on_off_properties2", 0xFFFD}}, 0},
      {"getOnOffProperties2Bit3", reader(&AdapterData::getOnOffProperties2Bit3),
       {{"on_off_properties2", 0x8}}, 1},
      {"getEnableSnapDump", reader(&AdapterData::getEnableSnapDump), {{"on_off_properties2", 0x10}}, 1},
      {"getScsiUnmap 0x20", reader(&AdapterData::getScsiUnmap), {{"on_off_properties2", 0x20}}, 0},
      {"getScsiUnmap 0x00", reader(&AdapterData::getScsiUnmap), {{"on_off_properties2", 0x0}}, 1},
      {"getFirmwareBasedDeviceOrdering", reader(&AdapterData::getFirmwareBasedDeviceOrdering),
       {{"on_off_properties2", 0x40}}, 1},
      {"getSesMultiPathCfg bit 2", reader(&AdapterData::getSesMultiPathCfg),
       {{"on_off_properties2", 0xFFFB}}, 0},
      {"getSesMultiPathCfg set", reader(&AdapterData::getSesMultiPathCfg),
       {{"on_off_properties2", 0x4}}, 1},
      // Only makes sure the record is held: the output keeps what it had.
      {"getSecurityKeyPerPD", reader(&AdapterData::getSecurityKeyPerPD),
       {{"on_off_properties", 0xFFFFFFFF}}, 0x5A},
      // Byte 36 whole.
      {"getDefaultViewSpace", reader(&AdapterData::getDefaultViewSpace),
       {{"on_off_properties2", 0x1F3}}, 0xF3},
      {"getAutoSnapshotSpace", reader(&AdapterData::getAutoSnapshotSpace),
       {{"on_off_properties2", 0x1F3}}, 0xF3},
      // Degraded-media settings.
      {"getPDDgdDetectionType", reader(&AdapterData::getPDDgdDetectionType),
       {{"pd_degraded_settings", 0xFF}}, 3},
      {"getPDDgdCorrectiveAction", reader(&AdapterData::getPDDgdCorrectiveAction),
       {{"pd_degraded_settings", 0x04}}, 1},
      {"getPDDgdErrorThreshold", reader(&AdapterData::getPDDgdErrorThreshold),
       {{"pd_degraded_settings", 0x20}}, 2},
  };
  for (const Case &c : cases) {
    // The properties are changed before iface() is asked for, so no adapter reference is held
    // across the change.
    setController({{"properties", c.properties}});
    Read r = c.read(iface());
    // Status and value are checked apart, without stopping, so one wrong getter does not hide the
    // rows after it.
    EXPECT_EQ(0u, r.status) << c.name;
    EXPECT_EQ(c.expected, r.value) << c.name;
  }
}

// The first getter fetches the property record and the others are served from the copy held,
// whatever their output width.
TEST_F(CtrlPropertyGetters, AfterOneGetterTheOthersAskNothing) {
  // Zero seeds differ from the values expected below, so each output must really have been
  // written.
  uint8_t v8 = 0;
  uint16_t v16 = 0;
  uint32_t v32 = 0;
  EXPECT_EQ(0u, data().getbgiRate(&v8));
  EXPECT_EQ(0u, data().getintThrottleCount(&v16));
  EXPECT_EQ(0u, data().getNCQState(&v32));
  // Has no output; its answer is the status alone.
  EXPECT_EQ(0u, data().getSecureAllPDs());
  // Four calls and one request: this fails if a getter starts to fetch the record for itself.
  EXPECT_EQ(1u, exchanges());
  // These values come from the opened controller, as this test sets no properties of its own.
  EXPECT_EQ(32, v8);
  EXPECT_EQ(16, v16);
  EXPECT_EQ(1u, v32);
}

// The counterpart of the test above: a failed fetch must not be held as if it were a record, and
// the caller's variables must stay as they were.
TEST_F(CtrlPropertyGetters, AFailedReadLeavesTheOutputAndIsReturned) {
  // Given without a count, so the failure lasts through all five calls below.
  failOpcode(VX_DCMD_CTRL_GET_PROPERTIES, 0x0C);
  // The seeds repeat 0x5A over the full width, so even a partly written output would be noticed.
  uint8_t v8 = 0x5A;
  uint16_t v16 = 0x5A5A;
  uint32_t v32 = 0x5A5A5A5A;
  EXPECT_EQ(0x0Cu, data().getccRate(&v8));
  EXPECT_EQ(0x0Cu, data().getHDDThermalPollInterval(&v16));
  EXPECT_EQ(0x0Cu, data().getConfigAutoBalance(&v32));
  EXPECT_EQ(0x0Cu, data().getSecureAllPDs());
  // Uses v8 a second time on purpose of the check below: the byte must survive both failing calls.
  EXPECT_EQ(0x0Cu, data().getSesMultiPathCfg(&v8));
  EXPECT_EQ(0x5A, v8);
  EXPECT_EQ(0x5A5A, v16);
  EXPECT_EQ(0x5A5A5A5Au, v32);
  // Five failing calls make five requests, against one request for four calls when the first fetch
  // succeeds.
  EXPECT_EQ(5u, exchanges()); // each call asked again
}

}  // namespace ctrl_property_getters_test
