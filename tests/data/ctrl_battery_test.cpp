// Battery and cache-protection module: the derived state, overall status and write-policy
// change reason over module types and status bits, the field getters and what each reads.
#include <gtest/gtest.h>

#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_battery_test {

namespace {

class CtrlBattery : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }

  void setModule(unsigned type, uint32_t fwStatus) {
    setController({{"battery", {{"type", type}, {"fw_status", fwStatus}}}});
  }
};

constexpr uint8_t kKept = 0xEE; // an output the member leaves as the caller set it

} // namespace

TEST_F(CtrlBattery, StateOverallStatusAndChangeReason) {
  struct Case {
    unsigned type;
    uint32_t fw;
    uint32_t state;
    uint8_t overall;
    uint8_t reason;
  } const cases[] = {
      {1, 0x00000, 1, 0, kKept},     // type 1, all well
      {1, 0x00400, 2, kKept, 1},     // replace pack
      {1, 0x00800, 3, kKept, 2},     // capacity low
      {1, 0x00010, 3, kKept, 3},     // discharging
      {2, 0x00010, 1, 0, kKept},     // bit 4 outside the type-2 mask
      {2, 0x00400, 2, kKept, 1},
      {5, 0x00420, 4, kKept, 1},     // replace pack while a learn is requested
      {5, 0x00002, 3, kKept, 3},
      {6, 0x08000, 7, 0, kKept},     // about to fail: the mask test is passed over
      {6, 0x10000, 5, kKept, 4},
      {6, 0x20000, 6, kKept, 6},
      {6, 0x04000, 3, kKept, 5},
      {6, 0x00200, 1, 0, 7},         // I2C errors only: outside the mask
      {3, 0x00400, 1, kKept, 1},     // type 3: always optimal; overall by the other-types rule
      {3, 0x00040, 1, 3, 3},
      {3, 0x00000, 1, 5, kKept},
      {3, 0x08400, 1, 4, 1},
      {4, 0x00001, 0, 1, kKept},     // pack missing
      {0, 0x00000, 0, 1, 0},         // no module type
  };
  for (const Case &c : cases) {
    setModule(c.type, c.fw);
    uint32_t state = 0xEEEE;
    uint8_t overall = kKept, reason = kKept;
    EXPECT_EQ(0u, data().getBatteryState(&state));
    EXPECT_EQ(0u, data().getBbuOverallStatus(&overall));
    EXPECT_EQ(0u, data().getWritePolicyChngReason(&reason));
    EXPECT_EQ(c.state, state) << "type " << c.type << " status " << std::hex << c.fw;
    EXPECT_EQ(c.overall, overall) << "type " << c.type << " status " << std::hex << c.fw;
    EXPECT_EQ(c.reason, reason) << "type " << c.type << " status " << std::hex << c.fw;
  }
}

TEST_F(CtrlBattery, AControllerWithoutModule) {
  open("ctrl_no_battery.json");
  uint32_t state = 9;
  uint8_t overall = 9, reason = 9;
  EXPECT_EQ(0u, data().getBatteryState(&state));
  EXPECT_EQ(0u, state);
  resetExchanges();
  EXPECT_EQ(0u, data().getBbuOverallStatus(&overall));
  EXPECT_EQ(1, overall);
  EXPECT_EQ(0u, exchanges()); // no battery request for the overall status
  EXPECT_EQ(0u, data().getWritePolicyChngReason(&reason));
  EXPECT_EQ(0, reason);
  uint8_t type = 9;
  EXPECT_EQ(34u, data().getBatteryType(&type));
  EXPECT_EQ(9, type);
  uint8_t supported = 9;
  EXPECT_EQ(0u, data().getCtrlInfoBbu(&supported));
  EXPECT_EQ(0, supported);
}

TEST_F(CtrlBattery, AFailedStatusWithAModuleFitted) {
  failOpcode(VX_DCMD_BBU_GET_STATUS, 0x0C);
  uint32_t state = 9;
  uint8_t reason = kKept;
  EXPECT_EQ(0xFFFFFFFFu, data().getBatteryState(&state));
  EXPECT_EQ(255u, state);
  // Nothing is read from a status that could not be fetched.
  EXPECT_EQ(0x0Cu, data().getWritePolicyChngReason(&reason));
  EXPECT_EQ(kKept, reason);
}

TEST_F(CtrlBattery, FieldGetters) {
  uint8_t v8 = 0;
  uint16_t v16 = 0;
  uint32_t v32 = 0;
  const char *name = nullptr;
  EXPECT_EQ(0u, data().getBatteryType(&v8));
  EXPECT_EQ(6, v8);
  EXPECT_EQ(0u, data().getBatteryTemperature(&v8));
  EXPECT_EQ(28, v8);
  EXPECT_EQ(0u, data().getBattRelativeStateOfCharge(&v16));
  EXPECT_EQ(98, v16);
  EXPECT_EQ(0u, data().getBatteryRemainingCapacity(&v16));
  EXPECT_EQ(4010, v16);
  EXPECT_EQ(0u, data().getBatteryFullCapacity(&v16));
  EXPECT_EQ(4096, v16);
  EXPECT_EQ(0u, data().getBattAvgTimeToEmpty(&v16));
  EXPECT_EQ(65535, v16);
  EXPECT_EQ(0u, data().getBatteryDeviceName(&name));
  EXPECT_STREQ("VX-CPM2", name);
  EXPECT_EQ(0u, data().getBatteryDesignInfoTransparentLearnsSupport(&v8));
  EXPECT_EQ(1, v8);
  EXPECT_EQ(0u, data().getBatteryAutoLearnPeriod(&v32));
  EXPECT_EQ(2419200u, v32);
  EXPECT_EQ(0u, data().getBatteryNextLearnTime(&v32));
  EXPECT_EQ(825000000u, v32);
  EXPECT_EQ(0u, data().getBatteryAutoLearnMode(&v8));
  EXPECT_EQ(0, v8);
  // Information, status, capacity, design and properties: one request each.
  EXPECT_EQ(5u, exchanges());
  // The fresh status is read every time.
  EXPECT_EQ(0u, data().getBbuFwStatus(&v32));
  EXPECT_EQ(0u, data().getBbuFwStatus(&v32));
  EXPECT_EQ(7u, exchanges());
}

TEST_F(CtrlBattery, TemperaturesOnlyWithAModuleBit) {
  editController([](nlohmann::json &c) { c["battery"]["fw_status"] = 4; });
  uint32_t high = 0;
  EXPECT_EQ(0u, data().getBatteryTemperatureStatus(&high));
  EXPECT_EQ(1u, high);
  // The module bit cleared by a fault reply of the information.
  open("ctrl_no_battery.json");
  editController([](nlohmann::json &c) { c["battery"] = {{"type", 1}, {"temperature", 40}}; });
  machine().addFault({{"port", 1}, {"opcode", "0x01010000"}, {"action", "reply"}, {"count", 1}});
  uint8_t temperature = 9;
  EXPECT_EQ(0u, data().getBatteryTemperature(&temperature));
  EXPECT_EQ(9, temperature);
}

TEST_F(CtrlBattery, ADeviceNameIsReadWithinItsField) {
  editController([](nlohmann::json &c) {
    c["battery"]["design"]["device_name"] = "ABCDEFGH"; // all 8 bytes
    c["battery"]["design"]["device_chemistry"] = "LION";  // right behind the name
    c["battery"]["design"]["transparent_learn_support"] = 1;
  });
  const char *name = nullptr;
  EXPECT_EQ(0u, data().getBatteryDeviceName(&name));
  EXPECT_STREQ("ABCDEFGH", name);
}

}  // namespace ctrl_battery_test
