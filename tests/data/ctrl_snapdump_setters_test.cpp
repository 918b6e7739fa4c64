// The snapdump setters of the controller data: the enable bit in the batched change of the
// controller properties, and the settings record read and written on its own.
#include <gtest/gtest.h>

#include "emu/emulator.h"
#include "tests/data/ctrl_data_support.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/opcodes.h"

namespace ctrl_snapdump_setters_test {

namespace {

class SnapdumpSetters : public CtrlDataTest {
 protected:
  // The fixture's on_off_properties2 is 0x0003, which the tests that don't set it themselves count
  // on: they expect 0x0003 when nothing is written and 0x0013 once the enable bit is.
  void SetUp() override { open("ctrl_plain.json"); }
  // Counts the requests of one opcode since the last resetEmulatorStats, reads as well as writes:
  // the settings test passes it the GET opcode too.
  uint64_t writes(uint32_t opcode) { return emu::emulatorStats().byOpcode[opcode]; }
  // The model may hold the word as text such as "0x0003" or as a number; base 0 lets stoul take
  // the 0x prefix.
  uint32_t storedProperties2() {
    const nlohmann::json v = controllerState()["properties"]["on_off_properties2"];
    return v.is_string() ? static_cast<uint32_t>(std::stoul(v.get<std::string>(), nullptr, 0))
                         : v.get<uint32_t>();
  }
};

}  // namespace

TEST_F(SnapdumpSetters, TheEnableBitTakesTheLowestBitOfTheValueAndTouchesNoOther) {
  // The enable bit is 0x0010. Value 3 is binary 11, its lowest bit is 1, so 0x0003 becomes 0x0013;
  // value 2 is binary 10, its lowest bit is 0, so the word stays 0x0003.
  struct Case {
    uint8_t value;
    uint32_t stored;  // on_off_properties2 afterwards, from 0x0003
  };
  for (const Case &c : {Case{1, 0x0013}, Case{3, 0x0013}, Case{2, 0x0003}, Case{0, 0x0003}}) {
    // The passes share one fixture, so the word is put back each time; otherwise value 2 would
    // start from the 0x0013 that value 3 left.
    setController({{"properties", {{"on_off_properties2", "0x0003"}}}});
    ASSERT_EQ(0u, data().beginCtlrPropUpdate());
    emu::resetEmulatorStats();
    EXPECT_EQ(0u, data().setEnableSnapDump(c.value));
    EXPECT_EQ(0u, writes(VX_DCMD_CTRL_SET_PROPERTIES)) << "a setter sends nothing";
    ASSERT_EQ(0u, data().endCtlrPropUpdate());
    EXPECT_EQ(1u, writes(VX_DCMD_CTRL_SET_PROPERTIES));
    EXPECT_EQ(c.stored, storedProperties2()) << int(c.value);
  }
}

TEST_F(SnapdumpSetters, OneWriteCarriesTheEnableBitWithTheOtherChanges) {
  ASSERT_EQ(0u, data().beginCtlrPropUpdate());
  // The rate is changed through the pointer and not by a setter, so the record has to be marked by
  // hand as changed.
  data().heldProperties()->rebuild_rate = 55;
  data().markProperties();
  ASSERT_EQ(0u, data().setEnableSnapDump(1));
  emu::resetEmulatorStats();
  ASSERT_EQ(0u, data().endCtlrPropUpdate());
  EXPECT_EQ(1u, writes(VX_DCMD_CTRL_SET_PROPERTIES));
  EXPECT_EQ(55, controllerState()["properties"]["rebuild_rate"]);
  EXPECT_EQ(0x0013u, storedProperties2());
  uint8_t enabled = 0;
  // Reopening drops the held record, so the getter must fetch what the controller stored.
  reopen();
  ASSERT_EQ(0u, data().getEnableSnapDump(&enabled));
  EXPECT_EQ(1, enabled);
}

TEST_F(SnapdumpSetters, AnEnableBitThatCannotBeReadChangesNothing) {
  // No begin call comes first, so the setter has to fetch the properties itself. That fetch fails,
  // its status is handed on and the record isn't marked, which leaves the end member nothing to
  // write.
  failOpcode(VX_DCMD_CTRL_GET_PROPERTIES, 0x0C, 1);
  EXPECT_EQ(0x0Cu, data().setEnableSnapDump(1));
  emu::resetEmulatorStats();
  EXPECT_EQ(0u, data().endCtlrPropUpdate());
  EXPECT_EQ(0u, writes(VX_DCMD_CTRL_SET_PROPERTIES));
  EXPECT_EQ(0x0003u, storedProperties2());
}

TEST_F(SnapdumpSetters, TheSettingsAreReadAgainAndWrittenWithTheOtherBytesAsRead) {
  // The reserved bytes get distinct values other than zero, so a setter that built a fresh record
  // instead of changing the one it read would be caught.
  setController({{"snapdump", {{"save_count", 2}, {"delay_ocr", 15},
                               {"reserved_1", {7, 8}}, {"reserved_4", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}}}});
  emu::resetEmulatorStats();
  ASSERT_EQ(0u, data().setSnapDumpInfo(9, 45));
  EXPECT_EQ(1u, writes(VX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES));
  EXPECT_EQ(1u, writes(VX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES));
  const nlohmann::json stored = controllerState()["snapdump"];
  EXPECT_EQ(9, stored["save_count"]);
  EXPECT_EQ(45, stored["delay_ocr"]);
  EXPECT_EQ(nlohmann::json({7, 8}), stored["reserved_1"]);
  EXPECT_EQ(nlohmann::json({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), stored["reserved_4"]);
  uint8_t count = 0, delay = 0;
  ASSERT_EQ(0u, data().getSnapDumpInfo(&count, &delay));
  EXPECT_EQ(9, count);
  EXPECT_EQ(45, delay);
}

TEST_F(SnapdumpSetters, TheSettingsStatusIsTheReadsOrTheWrites) {
  const nlohmann::json before = controllerState()["snapdump"];
  // Only one read fails. The second setSnapDumpInfo below gets past its read, and its 0x03 is
  // therefore the write's own status.
  failOpcode(VX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES, 0x0C, 1);
  emu::resetEmulatorStats();
  EXPECT_EQ(0x0Cu, data().setSnapDumpInfo(9, 45));
  EXPECT_EQ(0u, writes(VX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES));
  // The controller refuses a delay outside 15-60 seconds itself.
  EXPECT_EQ(0x03u, data().setSnapDumpInfo(9, 61));
  EXPECT_EQ(before, controllerState()["snapdump"]);
}

}  // namespace ctrl_snapdump_setters_test
