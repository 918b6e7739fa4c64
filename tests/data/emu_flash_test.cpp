// The emulated controller's cache-protection flash: asked with mailbox byte 0 = 1 it answers
// its size and bad blocks and changes nothing; any other byte erases it, which the machine
// counts.
#include <gtest/gtest.h>

#include <cstring>

#include "emu/emulator.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/ctrl_flash.h"
#include "wire/vki/opcodes.h"

namespace emu_flash_test {

using test_support::DcmdAnswer;
using test_support::sendRawDcmd;

// Checks the query from three sides: its data, the unchanged model and the counters.
TEST(EmuFlash, AQueryAnswersAndChangesNothing) {
  test_support::EmulatedMachine machine;
  const nlohmann::json before = machine.state();
  // The expectations below are absolute counts, so the counters have to start from zero here.
  emu::resetEmulatorStats();
  DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_FLASH_ERASE, {1}, sizeof(VX_FLASH_ERASE_INFO));
  ASSERT_EQ(0u, a.error);
  EXPECT_EQ(0, a.status);
  VX_FLASH_ERASE_INFO info;
  std::memcpy(&info, a.data.data(), sizeof info);
  EXPECT_EQ(8192u, info.flash_size_kb);
  EXPECT_EQ(2u, info.bad_block_count);
  EXPECT_EQ(before, machine.state());
  EXPECT_EQ(0u, emu::emulatorStats().flashErases);
  // The query counts as one request of the opcode but not as an erase, although both use the same
  // opcode.
  EXPECT_EQ(1u, emu::emulatorStats().byOpcode[VX_DCMD_CTRL_FLASH_ERASE]);
}

// Tries the bytes on either side of the query's 1.
TEST(EmuFlash, EveryOtherMailboxByteErasesAndIsCounted) {
  test_support::EmulatedMachine machine;
  emu::resetEmulatorStats();
  for (uint8_t mode : {0, 2}) {
    DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_FLASH_ERASE, {mode}, sizeof(VX_FLASH_ERASE_INFO));
    EXPECT_EQ(0, a.status) << int(mode);
  }
  EXPECT_EQ(2u, emu::emulatorStats().flashErases);
  // An erase is recorded twice, in the emulator's counters and in the machine's model, and both
  // must show two.
  EXPECT_EQ(2, machine.state()["ports"][1]["controller"]["battery"]["flash"]["erases"]);
}

// Without a battery module both the query and the erase end with 0x22, and the unchanged model
// shows that the refused erase was not recorded.
TEST(EmuFlash, NoModuleNoFlash) {
  test_support::EmulatedMachine machine("ctrl_no_battery.json");
  const nlohmann::json before = machine.state();
  for (uint8_t mode : {0, 1}) {
    DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_FLASH_ERASE, {mode}, sizeof(VX_FLASH_ERASE_INFO));
    EXPECT_EQ(0x22, a.status) << int(mode);
  }
  EXPECT_EQ(before, machine.state());
}

}  // namespace emu_flash_test
