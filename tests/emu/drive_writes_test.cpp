// Firmware commands that write a drive's own members (its error counter, its security) go
// through the configuration's writer: the change reads back, a refused one leaves the state
// file as it was, byte for byte, and a drive whose security changes logs it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emu/vki/events/event_log.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_pd_info.h"

namespace drive_writes_test {

using test_support::DcmdAnswer;
using test_support::EmulatedMachine;
using test_support::sendRawDcmd;

namespace {

using test_support::fileText;

// Both tests act on this drive. Its id has to fit in one byte, because the counter test narrows it
// to uint8_t for the mailbox.
const uint16_t kLockedDrive = 14; // unconfigured good in the built-in machine

// Returns a reference into the JSON passed in, so writing through it edits that document. An
// unknown id fails the test but still returns a usable reference, to a static null value shared by
// later calls.
nlohmann::json &drive(nlohmann::json &machine, uint16_t deviceId) {
  for (nlohmann::json &d : machine["ports"][1]["controller"]["drives"]) {
    if (d["device_id"] == deviceId) return d;
  }
  ADD_FAILURE() << "no drive " << deviceId;
  static nlohmann::json none;
  return none;
}

std::vector<emu::EventEntry> eventsSince(const nlohmann::json &state, uint64_t after) {
  std::vector<emu::EventEntry> found;
  for (const emu::EventEntry &e : emu::eventEntries(state["ports"][1]["controller"])) {
    if (e.seq > after) found.push_back(e);
  }
  return found;
}

// Pads the key with zeros to the 104 bytes that the unlock requests below pass as their length.
// The key may not be longer than that, since the copy takes its full size.
std::vector<uint8_t> keyField(const std::string &key) {
  std::vector<uint8_t> field(104, 0);
  std::memcpy(field.data(), key.data(), key.size());
  return field;
}

// A drive locked by a foreign controller's key ("Escrow9#Key"), on a controller with security.
void lockDrive(EmulatedMachine &machine) {
  machine.edit([](nlohmann::json &m) {
    m["ports"][1]["controller"]["security"] = {{"enabled", true}};
    nlohmann::json &d = drive(m, kLockedDrive);
    // Two separate flags: a successful unlock clears the first and leaves the second.
    d["security_flags"] = VX_PD_SECURITY_LOCKED | VX_PD_SECURITY_FOREIGN_KEY;
    d["foreign_key"] = {{"salt", "5f0c2a9e71d84b36a0e4c1f27b9d6e83"},
                        {"digest", "f84f0a99d6f5bd0f1e0a850fb85703ebad89f479df5db9df03d73598ca10494a"}};
  });
}

TEST(DriveWrites, ErrorCounterResetReadsBackAndAnUnknownDriveChangesNothing) {
  EmulatedMachine machine("default_machine.json");
  machine.edit([](nlohmann::json &m) { drive(m, kLockedDrive)["error_count"] = 7; });
  const uint8_t id = static_cast<uint8_t>(kLockedDrive);
  auto counter = [&] {
    const DcmdAnswer a = sendRawDcmd(VX_DCMD_PD_ERROR_STATS, {0, 1, id, 0}, 516);
    EXPECT_EQ(0, a.status);
    // Counters are 16 bits wide, low byte first, indexed by device id after a 4-byte header. Drive
    // 14 is read from bytes 32 and 33, and 516 bytes leave room for ids 0 to 255 (4 + 2 * 256).
    return a.data[4 + 2 * id] | a.data[5 + 2 * id] << 8;
  };
  EXPECT_EQ(7, counter());
  // The leading 1 makes this a reset where the lambda's 0 only reads, so the lambda can confirm
  // the result without altering it.
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_PD_ERROR_STATS, {1, 1, id, 0}, 516).status);
  EXPECT_EQ(0, counter());

  // Taken after the successful reset, which itself changes the stored count; only the refused
  // command lies between the two reads.
  const std::string before = fileText(machine.path());
  EXPECT_EQ(kFwNoDevice, sendRawDcmd(VX_DCMD_PD_ERROR_STATS, {1, 1, 200, 0}, 516).status);
  EXPECT_EQ(before, fileText(machine.path()));
}

TEST(DriveWrites, UnlockByTheEscrowKeyLogsTheDrivesSecurityChange) {
  EmulatedMachine machine("default_machine.json");
  lockDrive(machine);
  const std::string before = fileText(machine.path());
  EXPECT_EQ(kFwKeyMismatch,
            sendRawDcmd(VX_DCMD_CTRL_LOCK_KEY_FROM_ESCROW, {}, 104, true, keyField("Wrong9#Key")).status);
  EXPECT_EQ(before, fileText(machine.path()));

  nlohmann::json state = machine.state();
  // Read after the refused key, so the events counted below belong to the accepted one alone.
  const uint64_t newest = state["ports"][1]["controller"]["event_log"]["newest"];
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_LOCK_KEY_FROM_ESCROW, {}, 104, true,
                           keyField("Escrow9#Key")).status);
  // The JSON held here is a snapshot from before the unlock, so it has to be fetched again to show
  // the new flags and events.
  state = machine.state();
  EXPECT_EQ(VX_PD_SECURITY_FOREIGN_KEY, drive(state, kLockedDrive)["security_flags"]);
  const std::vector<emu::EventEntry> events = eventsSince(state, newest);
  // The order matters too: the drive's own change comes first, then the controller's summary.
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(emu::kEvtPdSecurityChange, events[0].code);
  EXPECT_NE(std::string::npos, events[0].text.find("changed from Locked to Secured")) << events[0].text;
  EXPECT_EQ(emu::kEvtCtrlPropertiesChanged, events[1].code);
  EXPECT_EQ("Foreign drives unlocked", events[1].text);
}

} // namespace

}  // namespace drive_writes_test
