// "/cx show energypack": the energy pack's state from the module's firmware status.
#include <string>

#include "commands/battery/shw_mc_cp.h"
#include "emu/emulator.h"
#include "tests/commands/command_run.h"
#include "tests/support/case_name.h"
#include "wire/vki/opcodes.h"

namespace energy_pack_test {

namespace {

using nlohmann::json;

// Checks how a firmware status word becomes one state word, first on the decoder alone and then
// through the whole show command. The command tests change the emulated controller or add a fault
// where needed, then run the command and read its status and JSON.
struct StateCase {
  uint32_t fwStatus;
  const char *word;
};

class EnergyPackState : public ::testing::TestWithParam<StateCase> {};

TEST_P(EnergyPackState, TheFirstBitSetDecides) {
  EXPECT_STREQ(GetParam().word, ShwMcCp::stateWord(GetParam().fwStatus));
}

// Values with several bits fix the order: 0x00000009 has bits 0 and 3 and reads Missing,
// 0x00080008 has bits 3 and 19 and reads charging, and 0x00080600 puts bits 9 and 10 before bit
// 19. Bits 1, 2 and 11 alone leave the state Optimal.
INSTANTIATE_TEST_SUITE_P(
    Bits, EnergyPackState,
    ::testing::Values(StateCase{0x00000009, "Missing"}, StateCase{0x00080008, "charging"},
                      StateCase{0x00080000, "Missing cable"}, StateCase{0x00000200, "Failed"},
                      StateCase{0x00000400, "Failed"}, StateCase{0x00080600, "Failed"},
                      StateCase{0x00000002, "Optimal"}, StateCase{0x00000004, "Optimal"},
                      StateCase{0x00000800, "Optimal"}, StateCase{0, "Optimal"}),
    [](const ::testing::TestParamInfo<StateCase> &info) {
      return test_support::caseName(info.index, test_support::hexText(info.param.fwStatus));
    });

class EnergyPack : public command_test::CommandRun {};

TEST_F(EnergyPack, TheBuiltInModuleIsOptimal) {
  // Starting at -1 makes a run that never sets the status fail.
  int status = -1;
  const json doc = runJson("/c0 show energypack", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ(json::parse(R"({"Energy Pack Status": [{"Property": "State", "Value": "Optimal"}]})"),
            doc["Response Data"]);
}

TEST_F(EnergyPack, ChargingIsShownByTheShortWord) {
  editController([](json &c) { c["battery"]["fw_status"] = "0x00080008"; });
  int status = -1;
  const json doc = runJson("/c0 show ep", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("charging", doc["Response Data"]["Energy Pack Status"][0]["Value"]);
}

TEST_F(EnergyPack, WithoutModuleHardwareNothingIsAsked) {
  editController([](json &c) { c.erase("battery"); });
  // Cleared just before the run, so the count of 0 below speaks for this command only.
  emu::resetEmulatorStats();
  int status = 0;
  const json doc = runJson("/c0 show energypack", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Unsupported Command", doc["Command Status"]["Description"]);
  EXPECT_EQ(0u, emu::emulatorStats().byOpcode[VX_DCMD_BBU_GET_STATUS]);
}

TEST_F(EnergyPack, AnUnreadableStatusIsTheResult) {
  // The module is there but its status request fails with 3, which becomes the command's own
  // status.
  machine.addFault({{"opcode", "0x05010000"}, {"action", "status"}, {"status", 3}});
  int status = 0;
  const json doc = runJson("/c0 show energypack", &status);
  EXPECT_EQ(3, status);
  EXPECT_EQ("Battery is absent!", doc["Command Status"]["Description"]);
  EXPECT_FALSE(doc.contains("Response Data"));
}

TEST(EnergyPackCreate, ServesEveryControllerKind) {
  for (uint16_t kind : {0, 7, 15}) {
    // The caller owns the processor, and the ID list below too, so both are deleted here.
    CommandProcessor *made = ShwMcCp::create(kind);
    EXPECT_NE(nullptr, dynamic_cast<ShwMcCp *>(made)) << kind;
    delete made;
  }
  ArrayList<unsigned short> *ids = ShwMcCp::getSubTokenIdList();
  ASSERT_NE(nullptr, ids);
  ASSERT_EQ(1, ids->getCount());
  EXPECT_EQ(100, ids->get(0));
  delete ids;
}

}  // namespace

}  // namespace energy_pack_test
