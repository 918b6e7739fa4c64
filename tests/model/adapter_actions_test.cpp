// The controller actions through the Adapter facade on the emulated controller: what each
// member sends (opcode, mailbox, data length) and what the controller does with it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "emu/emulator.h"
#include "emu/request_trace.h"
#include "emu/vki/ops/patrol_read.h"
#include "tests/model/model_test_support.h"
#include "wire/vki/opcodes.h"

namespace adapter_actions_test {

using namespace model_test;

namespace {

using Json = nlohmann::json;

// Accepts numbers and strings, as the state may hold either; base 0 lets "0x10" read as 16. Other
// kinds, such as null, count as 0.
uint64_t number(const Json &value) {
  if (value.is_string()) return std::stoull(value.get<std::string>(), nullptr, 0);
  return value.is_number() ? value.get<uint64_t>() : 0;
}

// Gives the tests two views of a call: controllerState shows what the controller did with it,
// while lastMailbox, lastLength and sent show what went over the wire, taken from the emulator's
// statistics.
class AdapterActions : public ModelTest {
 protected:
  // Returns null when no manager could be built or no adapter was handed out, so callers assert on
  // the pointer before using it.
  Adapter *adapter() {
    RaidManager *m = built();
    Adapter *a = nullptr;
    if (m != nullptr) {
      EXPECT_EQ(0u, m->getAdapter(&a));
    }
    return a;
  }
  // Returned by value, so a state taken before a call stays as it was and can be compared with one
  // taken after it.
  Json controllerState() {
    Json state = machine.state();
    return test_support::raidController(state);
  }
  // The mailbox of the last exchange of the opcode, as many bytes as given.
  std::vector<uint8_t> lastMailbox(uint32_t opcode, size_t bytes) {
    // An opcode that was not sent gives an empty vector, which cannot equal the twelve bytes the
    // table test expects. The count asked for must not exceed the mailbox's size.
    const auto stats = emu::emulatorStats();
    auto it = stats.lastDcmd.find(opcode);
    if (it == stats.lastDcmd.end()) return {};
    return std::vector<uint8_t>(it->second.mailbox.begin(), it->second.mailbox.begin() + bytes);
  }
  uint32_t lastLength(uint32_t opcode) {
    const auto stats = emu::emulatorStats();
    auto it = stats.lastDcmd.find(opcode);
    // All ones stands for "not sent", since 0 is a real length for requests without data.
    return it == stats.lastDcmd.end() ? 0xFFFFFFFFu : it->second.dataLength;
  }
  // Counts from the last resetEmulatorStats, so a test resets right before the call it wants to
  // measure.
  uint64_t sent(uint32_t opcode) {
    const auto stats = emu::emulatorStats();
    auto it = stats.byOpcode.find(opcode);
    return it == stats.byOpcode.end() ? 0 : it->second;
  }
};

// One row of the table: the call, the status it must return, the request it must send, and a check
// of the controller's state before and after. The check may be null when the request alone
// matters.
struct ActionCase {
  const char *name;
  std::function<uint32_t(Adapter *)> call;
  uint32_t status;
  uint32_t opcode;
  std::vector<uint8_t> mailbox;  // the first bytes; the rest must be 0
  uint32_t dataLength;
  std::function<void(const Json &before, const Json &after)> change;
};

// Runs each row on a freshly prepared controller and a new adapter, so rows do not depend on their
// order. Refused calls have rows too: they must still send their request, return the controller's
// status and leave the state unchanged.
TEST_F(AdapterActions, EachMemberSendsItsRequestAndTheControllerActs) {
  // The two halves differ, so sending them in the wrong order shows in the mailbox.
  const uint64_t address = 0x500605B0DEADBEEFull;
  // The flash rows capture these by reference: the call fills them, and the row's check, which
  // runs after it, reads them.
  uint64_t badBlocks = 0, flashSize = 0;
  const ActionCase cases[] = {
      {"flushCache", [](Adapter *a) { return a->flushCache(); }, 0, VX_DCMD_CTRL_CACHE_FLUSH,
       {3, 0, 0, 0}, 0,
       [](const Json &b, const Json &a) {
         EXPECT_EQ(number(b.value("cache_flushes", Json(0))) + 1, number(a["cache_flushes"]));
       }},
      // Byte 2 = 1 is the opcode table's rule of the transport.
      {"clearPreservedCacheData(7)", [](Adapter *a) { return a->clearPreservedCacheData(7); }, 0,
       VX_DCMD_LD_PRESERVED_CACHE_CLEAR, {7, 1, 1}, 0,
       [](const Json &, const Json &a) { EXPECT_EQ(Json::array({2}), a["preserved_cache"]); }},
      {"clearPreservedCacheData(5), none held",
       [](Adapter *a) { return a->clearPreservedCacheData(5); }, 0x0C,
       VX_DCMD_LD_PRESERVED_CACHE_CLEAR, {5, 1, 1}, 0,
       [](const Json &b, const Json &a) { EXPECT_EQ(b, a); }},
      {"adpRestart(1)", [](Adapter *a) { return a->adpRestart(1); }, 0, VX_DCMD_CTRL_SHUTDOWN,
       {0, 1, 0, 0}, 0,
       [](const Json &b, const Json &a) {
         // A restart moves both the shutdown and the boot mark of the event log; the plain
         // shutdown in the next row must leave the boot mark alone.
         EXPECT_GT(number(a["event_log"]["boot"]), number(b["event_log"]["boot"]));
         EXPECT_GT(number(a["event_log"]["shutdown"]), number(b["event_log"]["shutdown"]));
       }},
      {"adpShutDown(1)", [](Adapter *a) { return a->adpShutDown(1); }, 0, VX_DCMD_CTRL_SHUTDOWN,
       {1, 0, 0, 0}, 0,
       [](const Json &b, const Json &a) {
         EXPECT_EQ(number(b["event_log"]["boot"]), number(a["event_log"]["boot"]));
         EXPECT_GT(number(a["event_log"]["shutdown"]), number(b["event_log"]["shutdown"]));
       }},
      {"adpShutDown(0), neither", [](Adapter *a) { return a->adpShutDown(0); }, 3,
       VX_DCMD_CTRL_SHUTDOWN, {0, 0, 0, 0}, 0,
       [](const Json &b, const Json &a) { EXPECT_EQ(b, a); }},
      {"adpFlashErase erase 5",
       [&](Adapter *a) { return a->adpFlashErase(&badBlocks, 5, nullptr); }, 0,
       VX_DCMD_CTRL_FLASH_ERASE, {0, 0, 0, 0}, 24,
       [&](const Json &, const Json &a) {
         EXPECT_EQ(1u, number(a["battery"]["flash"]["erases"]));
         EXPECT_EQ(2u, badBlocks);
       }},
      {"adpFlashErase erase 0 only asks",
       [&](Adapter *a) { return a->adpFlashErase(&badBlocks, 0, &flashSize); }, 0,
       VX_DCMD_CTRL_FLASH_ERASE, {1, 0, 0, 0}, 24,
       [&](const Json &b, const Json &a) {
         // With erase 0 the first mailbox byte is 1 and the flash stays untouched, but the answer
         // still delivers the size.
         EXPECT_EQ(b, a);
         EXPECT_EQ(8192u, flashSize);
       }},
      {"adpBBUTest", [](Adapter *a) { return a->adpBBUTest(); }, 0, VX_DCMD_CTRL_BBU_TEST,
       {0, 0, 0, 0}, 0,
       [](const Json &, const Json &a) { EXPECT_EQ(1u, number(a["battery"]["tests"])); }},
      // The address's upper half goes first: word 0 = 0x500605B0, word 1 = 0xDEADBEEF.
      {"adpSetSASAdd gen2", [&](Adapter *a) { return a->adpSetSASAdd(address, 1); }, 0,
       VX_DCMD_CTRL_MFC_SAS_ADDRESS_SET, {0xB0, 0x05, 0x06, 0x50, 0xEF, 0xBE, 0xAD, 0xDE}, 0,
       [&](const Json &, const Json &a) {
         EXPECT_EQ(address, number(a["mfc_defaults"]["sas_address"]));
       }},
      {"adpSetSASAdd", [](Adapter *a) { return a->adpSetSASAdd(0x500605B000000042ull, 0); }, 0,
       VX_DCMD_CTRL_MFC_DEFAULTS_SET, {0, 0, 0, 0}, 80,
       [](const Json &b, const Json &a) {
         EXPECT_EQ(0x500605B000000042ull, number(a["mfc_defaults"]["sas_address"]));
         // This variant sends an 80-byte block of defaults instead of the address alone, so a
         // value next to the address is compared to show that it survives the write.
         EXPECT_EQ(b["mfc_defaults"]["default_strip_size"], a["mfc_defaults"]["default_strip_size"]);
       }},
      {"downgrade", [](Adapter *a) { return a->downgrade(); }, 0, VX_DCMD_CTRL_DOWNGRADE,
       {0, 0, 0, 0}, 0,
       [](const Json &, const Json &a) { EXPECT_TRUE(a.value("downgrade_pending", false)); }},
      {"setfactoryDefaults", [](Adapter *a) { return a->setfactoryDefaults(); }, 0,
       VX_DCMD_CTRL_FACTORY_DEFAULTS, {0, 0, 0, 0}, 0,
       [](const Json &b, const Json &a) {
         EXPECT_TRUE(a.value("factory_defaults_pending", false));
         EXPECT_EQ(b["properties"], a["properties"]);  // only at the next start
       }},
      {"sscForceFlush 1,3", [](Adapter *a) { return a->sscForceFlush(1, 3); }, 0,
       VX_DCMD_CTRL_CACHE_FLUSH, {7, 3, 0, 0}, 0,
       [](const Json &, const Json &a) {
         // The setup starts with 96 dirty windows and a count of 3, so one forced flush leaves 0
         // and 4.
         EXPECT_EQ(0u, number(a["ssc_flush"]["dirty_windows"]));
         EXPECT_EQ(4u, number(a["ssc_flush"]["force_flush_count"]));
         EXPECT_EQ(1u, number(a["cache_flushes"]));  // 7 holds the targets of 3
       }},
      {"sscForceFlush 0,3", [](Adapter *a) { return a->sscForceFlush(0, 3); }, 0,
       VX_DCMD_CTRL_CACHE_FLUSH, {4, 3, 0, 0}, 0,
       [](const Json &, const Json &a) {
         EXPECT_EQ(4u, number(a["ssc_flush"]["force_flush_count"]));
         // The first byte is 4 here, which shares no bit with the 3 that flushCache sends, so the
         // key erased in the setup must not come back.
         EXPECT_FALSE(a.contains("cache_flushes"));
       }},
      {"sscForceFlush 0,0x0105", [](Adapter *a) { return a->sscForceFlush(0, 0x0105); }, 0,
       VX_DCMD_CTRL_CACHE_FLUSH, {4, 5, 0, 0}, 0, nullptr},
      {"startAEC(7)", [](Adapter *a) { return a->startAEC(7); }, 0, VX_DCMD_CTRL_AEC_SET,
       {2, 0, 0, 0, 7, 0, 0, 0}, 0,
       [](const Json &, const Json &a) {
         // The first mailbox byte, 2, becomes the state, and the argument 7 travels in the second
         // word, bytes 4 to 7.
         EXPECT_EQ(2u, number(a["aec"]["state"]));
         EXPECT_EQ(7u, number(a["aec"]["value"]));
       }},
      {"stopAEC", [](Adapter *a) { return a->stopAEC(); }, 0, VX_DCMD_CTRL_AEC_SET, {1}, 0,
       [](const Json &, const Json &a) { EXPECT_EQ(1u, number(a["aec"]["state"])); }},
      {"disableAEC", [](Adapter *a) { return a->disableAEC(); }, 0, VX_DCMD_CTRL_AEC_SET, {0}, 0,
       [](const Json &, const Json &a) { EXPECT_EQ(0u, number(a["aec"]["state"])); }},
      {"setAECCaptureMode(3)", [](Adapter *a) { return a->setAECCaptureMode(3); }, 0,
       VX_DCMD_CTRL_AEC_SET, {3, 0, 0, 0, 3}, 0,
       [](const Json &, const Json &a) { EXPECT_EQ(3u, number(a["aec"]["capture_mode"])); }},
      // The mask comes back in word 2, as sent.
      {"filterAECMask(-1, 1)", [](Adapter *a) { return a->filterAECMask(-1, 1); }, 0,
       VX_DCMD_CTRL_AEC_SET, {4, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 0,
       [](const Json &, const Json &a) { EXPECT_EQ(1u, number(a["aec"]["masks"]["4294967295"])); }},
      {"clearAECMask(-1, 1)", [](Adapter *a) { return a->clearAECMask(-1, 1); }, 0,
       VX_DCMD_CTRL_AEC_SET, {5, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 0,
       [](const Json &, const Json &a) { EXPECT_FALSE(a["aec"]["masks"].contains("4294967295")); }},
      {"startManualLearnCycle", [](Adapter *a) { return a->startManualLearnCycle(); }, 0,
       VX_DCMD_BBU_LEARN, {}, 0,
       [](const Json &b, const Json &a) { EXPECT_NE(b["battery"], a["battery"]); }},
      {"setBatteryAutoLearnMode(1)",
       [](Adapter *a) {
         // The mode is passed by pointer, and this local lives until the call has returned.
         uint8_t mode = 1;
         return a->setBatteryAutoLearnMode(&mode);
       },
       0, VX_DCMD_BBU_SET_PROPERTIES, {}, 32,
       [](const Json &b, const Json &a) {
         EXPECT_EQ(1u, number(a["battery"]["properties"]["auto_learn_mode"]));
         // The request carries 32 bytes of properties, so the learn period is compared to catch a
         // write that changes more than the mode.
         EXPECT_EQ(b["battery"]["properties"]["auto_learn_period"],
                   a["battery"]["properties"]["auto_learn_period"]);
       }},
      {"startPr", [](Adapter *a) { return a->startPr(); }, 0, VX_DCMD_CTRL_PR_START, {}, 0,
       [](const Json &, const Json &a) { EXPECT_EQ(2u, number(a["pr_status"]["state"])); }},
      {"suspendPr, not active", [](Adapter *a) { return a->suspendPr(); }, 0x32,
       VX_DCMD_CTRL_PR_SUSPEND_RESUME, {0}, 0,
       [](const Json &b, const Json &a) { EXPECT_EQ(b, a); }},
      {"resumePr, not paused", [](Adapter *a) { return a->resumePr(); }, 0x32,
       VX_DCMD_CTRL_PR_SUSPEND_RESUME, {1}, 0,
       [](const Json &b, const Json &a) { EXPECT_EQ(b, a); }},
      {"clearEventLog", [](Adapter *a) { return a->clearEventLog(); }, 0,
       VX_DCMD_CTRL_EVENT_CLEAR, {}, 0,
       [](const Json &b, const Json &a) {
         EXPECT_GT(number(a["event_log"]["clear"]), number(b["event_log"]["clear"]));
       }},
      {"stopPr", [](Adapter *a) { return a->stopPr(); }, 0, VX_DCMD_CTRL_PR_STOP, {}, 0,
       [](const Json &, const Json &a) { EXPECT_EQ(0u, number(a["pr_status"]["state"])); }},
  };
  for (const ActionCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Targets 7 and 2 hold preserved cache: clearing 7 leaves just 2, and clearing 5 is refused
    // with 0x0C.
    patchController(machine, {{"preserved_cache", {7, 2}},
                              {"ssc_flush", {{"dirty_windows", 96}, {"force_flush_count", 3}}}});
    // The rows share one machine, so traces of earlier rows are removed here. Without this the
    // checks for exact values, such as one erase or one battery test, would depend on the rows
    // before.
    machine.edit([](Json &m) {
      Json &ctrl = test_support::raidController(m);
      ctrl.erase("cache_flushes");
      ctrl["battery"]["flash"]["erases"] = 0;
      ctrl["battery"].erase("tests");
      ctrl.erase("aec");
      // State 1 is neither running (2) nor paused (3), which is why the suspend and resume rows
      // expect 0x32.
      ctrl["pr_status"] = {{"num_iterations", 52}, {"state", 1}, {"num_done", 0}};
    });
    // An adapter keeps data it has read, such as the MFC defaults, so it is built anew after the
    // machine was edited.
    RaidManager::deleteInstances();
    Adapter *a = adapter();
    ASSERT_NE(nullptr, a);
    const Json before = controllerState();
    // Reset only once the adapter exists; requests sent while building it would otherwise count as
    // the row's own.
    emu::resetEmulatorStats();
    EXPECT_EQ(c.status, c.call(a));
    EXPECT_EQ(1u, sent(c.opcode));
    std::vector<uint8_t> expected = c.mailbox;
    // Rows list just the leading bytes: {1} stands for 1 and eleven zeros, so a stray value later
    // in the mailbox fails too.
    expected.resize(12, 0);
    EXPECT_EQ(expected, lastMailbox(c.opcode, 12));
    EXPECT_EQ(c.dataLength, lastLength(c.opcode));
    // The flush row with 0x0105 has no check of its own; its point is that the mailbox takes only
    // the low byte, 5.
    if (c.change) c.change(before, controllerState());
  }
}

TEST_F(AdapterActions, SsdCacheFlushStatusRow) {
  patchController(machine, {{"ssc_flush", {{"dirty_windows", 96}, {"force_flush_count", 3}}}});
  Adapter *a = adapter();
  ASSERT_NE(nullptr, a);
  json::Array rows;
  ASSERT_EQ(0u, a->showSSCDFlush(&rows));
  ASSERT_EQ(1u, rows.Size());
  json::Object &row = rows[0];
  std::vector<std::string> names;
  // Names are collected in member order, so the comparison fixes the order of the columns as well
  // as their names.
  for (const json::Object::Member &m : row) names.push_back(m.name);
  EXPECT_EQ((std::vector<std::string>{"ForceFlushCount", "CurrentDirtyWindows"}), names);
  EXPECT_EQ(3u, row["ForceFlushCount"].ConvertTo<json::UInt64>().Value());
  EXPECT_EQ(96u, row["CurrentDirtyWindows"].ConvertTo<json::UInt64>().Value());
  // A failed status request adds nothing.
  machine.addFault({{"port", 1}, {"opcode", "0x01102000"}, {"action", "status"}, {"status", 4}});
  // The controller's status 4 comes back unchanged, and the array still holds the row of the first
  // call.
  EXPECT_EQ(4u, a->showSSCDFlush(&rows));
  EXPECT_EQ(1u, rows.Size());
}

// A refused address write leaves the held defaults as the controller has them.
TEST_F(AdapterActions, RefusedSasAddressIsNotKept) {
  Adapter *a = adapter();
  ASSERT_NE(nullptr, a);
  const uint64_t before = number(controllerState()["mfc_defaults"]["sas_address"]);
  // With a count of 1 the fault is used up by the first write, so the second one below reaches the
  // controller.
  machine.addFault({{"port", 1}, {"opcode", "0x010E0202"}, {"action", "status"}, {"status", 3},
                    {"count", 1}});
  EXPECT_EQ(3u, a->adpSetSASAdd(0x500605B000000042ull, 0));
  EXPECT_EQ(before, number(controllerState()["mfc_defaults"]["sas_address"]));
  // The next write sends the held defaults: the old address unless a new one is given.
  emu::resetEmulatorStats();
  EXPECT_EQ(0u, a->adpSetSASAdd(0x500605B000000043ull, 0));
  EXPECT_EQ(0x500605B000000043ull, number(controllerState()["mfc_defaults"]["sas_address"]));
  EXPECT_EQ(0u, sent(VX_DCMD_CTRL_MFC_DEFAULTS_GET));  // the defaults are held
}

// A restart makes current what waits for the controller's start and stops patrol read.
TEST_F(AdapterActions, RestartAppliesWhatIsPending) {
  // Sets a value the restart must change in each area: a requested personality and profile, a
  // running patrol read, and a rebuild rate and BIOS setting that differ from the factory
  // defaults.
  patchController(machine, {{"requested_personality", 2},
                            {"requested_profile", 5},
                            {"pr_status", {{"state", 2}}},
                            {"properties", {{"rebuild_rate", 60}}},
                            {"bios", {{"continue_on_error", 1}}}});
  Adapter *a = adapter();
  ASSERT_NE(nullptr, a);
  ASSERT_EQ(0u, a->setfactoryDefaults());
  // Asking for factory defaults only marks them as pending, so the rate is still 60 until the
  // restart brings it to 30.
  EXPECT_EQ(60u, number(controllerState()["properties"]["rebuild_rate"]));
  ASSERT_EQ(0u, a->adpRestart(1));
  const Json after = controllerState();
  EXPECT_EQ(2u, number(after["personality"]));
  EXPECT_FALSE(after.contains("requested_personality"));
  EXPECT_EQ(5u, number(after["profile"]));
  EXPECT_EQ(0u, number(after["pr_status"]["state"]));
  EXPECT_EQ(30u, number(after["properties"]["rebuild_rate"]));
  EXPECT_EQ(0u, number(after["bios"]["continue_on_error"]));
  EXPECT_FALSE(after.contains("factory_defaults_pending"));
  // A second restart has nothing left to apply.
  patchController(machine, {{"properties", {{"rebuild_rate", 45}}}});
  ASSERT_EQ(0u, a->adpRestart(1));
  // The rate of 45 survives because the first restart removed the pending mark; had it stayed, the
  // rate would be 30 again.
  EXPECT_EQ(45u, number(controllerState()["properties"]["rebuild_rate"]));
}

// An echo of another mask than the one sent is a failure.
TEST_F(AdapterActions, AecMaskEchoMustMatch) {
  // The controller now answers with mask 5 whatever was sent, so filtering 6 fails, filtering 5
  // succeeds and clearing -1 fails.
  patchController(machine, {{"aec", {{"echo_mask", 5}}}});
  Adapter *a = adapter();
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(0xFFFFFFFFu, a->filterAECMask(6, 1));
  EXPECT_EQ(0u, a->filterAECMask(5, 1));
  EXPECT_EQ(0xFFFFFFFFu, a->clearAECMask(-1, 0));
  uint8_t settings[40];
  // The fill makes unwritten bytes visible: the last byte can only be 0 if the call wrote all the
  // way to the end.
  std::memset(settings, 0xAA, sizeof settings);
  ASSERT_EQ(0u, a->showAECSettings(settings));
  // Mask 6 counts although its call failed: the controller had stored it, and the mismatch was
  // found only in the echo.
  EXPECT_EQ(2u, settings[8]);  // two masks filtered
  EXPECT_EQ(0u, settings[39]);
}

// A page body is 28 bytes plus 20 for each entry, and the request adds 31 bytes in front. One
// entry makes 48 and 79, and a single request is enough; three make 88 and 119, and a second
// request is needed.
TEST_F(AdapterActions, ManufacturingPage8ReadInOneOrTwoRequests) {
  const struct {
    uint64_t entries;
    uint64_t requests;
    uint32_t lastLength;
    uint8_t lengthByte;
    int32_t body;
  } cases[] = {{1, 1, 79, 48, 48}, {3, 2, 119, 88, 88}, {12, 2, 31 + 268, 12, 268}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entries);
    // No new adapter is forced here: the request counts below show that each read asks the
    // controller again.
    patchController(machine, {{"mfg_pages", {{"9", {{"entries", c.entries}}}}}});
    Adapter *a = adapter();
    ASSERT_NE(nullptr, a);
    // Tracing starts after the adapter exists, so the trace holds the page read alone.
    emu::startRequestTrace();
    uint8_t *body = nullptr;
    int32_t length = 0;
    ASSERT_EQ(0u, a->readManufacturingPage(9, 0, 8, 0x10000, 1, &body, &length));
    const std::vector<emu::TracedRequest> trace = emu::requestTrace();
    emu::stopRequestTrace();
    ASSERT_EQ(c.requests, trace.size());
    EXPECT_EQ(c.lastLength, trace.back().dataLength);
    EXPECT_EQ(6u, trace.back().sent[0]);  // the non-volatile copy
    // One byte carries the low eight bits of the body length: 268 is 0x10C, so 12 is sent.
    EXPECT_EQ(c.lengthByte, trace.back().sent[21]);
    EXPECT_EQ(8u, trace.back().sent[22]);
    EXPECT_EQ(9u, trace.back().sent[23]);
    EXPECT_EQ(c.body, length);
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(c.entries, body[24]);
    // With 12 entries the last one starts at 28 + 20 * 11 = 248, and its first byte holds its
    // number, counted from 1.
    EXPECT_EQ(c.entries, body[28 + 20 * (c.entries - 1)]);  // the last entry arrived
    // The read allocates the body and the caller owns it; it must be freed with delete[].
    delete[] body;
  }
}

TEST_F(AdapterActions, ManufacturingPage8Write) {
  Adapter *a = adapter();
  ASSERT_NE(nullptr, a);
  // Exactly one entry: 28 + 20 = 48 bytes, with the entry count at byte 24 and the entry itself
  // from byte 28.
  std::vector<uint8_t> page(48, 0);
  page[24] = 1;
  page[28] = 0x5A;
  uint8_t *body = page.data();
  uint32_t length = static_cast<uint32_t>(page.size());
  emu::startRequestTrace();
  ASSERT_EQ(0u, a->writeManufacturingPage(9, 0x13, 8, 0, 0, &body, &length));
  std::vector<emu::TracedRequest> trace = emu::requestTrace();
  ASSERT_EQ(1u, trace.size());
  EXPECT_EQ(79u, trace[0].dataLength);
  EXPECT_EQ(48u, trace[0].sent[21]);
  // The second argument of the write goes into byte 6 of the request.
  EXPECT_EQ(0x13u, trace[0].sent[6]);
  // The body starts at byte 31 of the request, so its byte 28 arrives at 59.
  EXPECT_EQ(0x5Au, trace[0].sent[31 + 28]);
  EXPECT_EQ(1u, number(controllerState()["mfg_pages"]["9"]["entries"]));
  // Pages without a layout, or larger than a page 8 can be, send nothing.
  emu::startRequestTrace();
  EXPECT_EQ(0xFFFFFFFFu, a->writeManufacturingPage(9, 0, 7, 0, 0, &body, &length));
  EXPECT_EQ(0xFFFFFFFFu, a->writeManufacturingPage(10, 0, 8, 0, 0, &body, &length));
  // A page of 256 entries would take 5,148 bytes; the length is refused before the 48-byte buffer
  // behind it is read.
  uint32_t huge = 28 + 256 * 20;
  EXPECT_EQ(0xFFFFFFFFu, a->writeManufacturingPage(9, 0, 8, 0, 0, &body, &huge));
  uint8_t *none = nullptr;
  EXPECT_EQ(0xFFFFFFFFu, a->writeManufacturingPage(9, 0, 8, 0, 0, &none, &length));
  int32_t got = 0;
  EXPECT_EQ(0xFFFFFFFFu, a->readManufacturingPage(9, 0, 7, 0, 0, &none, &got));
  // Holds only because starting the trace a second time drops the write recorded above.
  EXPECT_TRUE(emu::requestTrace().empty());
  emu::stopRequestTrace();
}

// Patrol read runs on the machine's clock: paused it stands still, resumed it goes on, and
// once its time has passed it is over with one more iteration.
TEST_F(AdapterActions, PatrolReadMovesWithTheClock) {
  // One pass lasts 100 seconds on the machine's clock, which the steps below use up in parts.
  patchController(machine, {{"pr_status", {{"num_iterations", 52}, {"state", 1}, {"duration_s", 100}}}});
  Adapter *a = adapter();
  ASSERT_NE(nullptr, a);
  // Moves the clock by raising its offset in milliseconds, so no real time has to pass; a missing
  // offset counts as 0.
  auto advance = [this](uint64_t seconds) {
    machine.edit([seconds](Json &m) {
      m["clock"]["offset_ms"] = number(m["clock"].value("offset_ms", Json(0))) + seconds * 1000;
    });
  };
  ASSERT_EQ(0u, a->startPr());
  EXPECT_EQ(0x2Fu, a->startPr());  // already running
  advance(60);
  EXPECT_EQ(2u, a->getPrState());
  ASSERT_EQ(0u, a->suspendPr());
  advance(1000);  // paused: no time passes for it
  EXPECT_EQ(3u, a->getPrState());
  ASSERT_EQ(0u, a->resumePr());
  advance(30);
  // The pause does not count, so 60 + 30 = 90 of the 100 seconds are used and patrol read still
  // runs; the next 20 seconds end it.
  EXPECT_EQ(2u, a->getPrState());
  advance(20);
  EXPECT_EQ(0u, a->getPrState());
  // The count is asked from the emulator's own calculation, which gets the whole machine with its
  // clock, and goes from 52 to 53.
  EXPECT_EQ(53u, number(emu::patrolReadStatus(machine.state(), controllerState())["num_iterations"]));
  // Disabled patrol read cannot start.
  patchController(machine, {{"patrol_read", {{"mode", 2}}}});
  // A disabled patrol read has its own status, 0x27, apart from the 0x2F for one already running.
  EXPECT_EQ(0x27u, a->startPr());
}

} // namespace

}  // namespace adapter_actions_test
