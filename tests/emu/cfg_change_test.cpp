// The write side of the emulated controller's configuration: each mutator's change as the
// firmware commands then report it, the events it logs, and the changes the model refuses,
// which leave the state file as it was, byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "data/config/cfg_view.h"
#include "emu/state.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/events/event_log.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "wire/vki/pd_progress.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_ld_list.h"
#include "wire/vki/vx_pd_info.h"
#include "wire/vki/vx_pd_list.h"

namespace cfg_change_test {

using test_support::DcmdAnswer;
using test_support::EmulatedMachine;
using test_support::sendRawDcmd;

namespace {

using Change = std::function<uint8_t(emu::ConfigChange &)>;

// Lays the id out low byte first and fills the other two bytes with zero: drive 14 becomes 0E 00
// 00 00, and an id of 300 would become 2C 01 00 00.
std::vector<uint8_t> mbox(uint16_t id) {
  return {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0};
}

// Copies no more than the smaller of the answer and T, over a zeroed T, so fields past the end of
// a short answer read as zero. Only the answer's data is looked at, not how the command ended. T
// has to be a plain wire struct, since it is filled by memcpy.
template <class T> T answerAs(const DcmdAnswer &a) {
  T v;
  std::memset(&v, 0, sizeof v);
  std::memcpy(&v, a.data.data(), a.data.size() < sizeof v ? a.data.size() : sizeof v);
  return v;
}

uint16_t pdState(uint16_t id) {
  return answerAs<VX_PD_INFO>(sendRawDcmd(0x02020000, mbox(id), sizeof(VX_PD_INFO))).fw_state;
}
VX_LD_LIST ldList() { return answerAs<VX_LD_LIST>(sendRawDcmd(0x03010000, {}, sizeof(VX_LD_LIST))); }
VX_LD_INFO ldInfo(uint8_t target) {
  return answerAs<VX_LD_INFO>(sendRawDcmd(0x03020000, mbox(target), sizeof(VX_LD_INFO)));
}
// Asks for 32 bytes only, enough for the count. Use the count alone: answerAs leaves whatever the
// answer did not cover at zero, so the list's entries can't be relied on here.
uint32_t pdCount() { return answerAs<VX_PD_LIST>(sendRawDcmd(0x02010000, {}, 32)).count; }
// Picks one field out of the raw answer by its byte offset instead of mapping the whole struct.
// Copying with memcpy puts no alignment demand on the buffer.
uint32_t pdActive(uint16_t id) {
  DcmdAnswer a = sendRawDcmd(0x02060000, mbox(id), 32);
  uint32_t active = 0;
  std::memcpy(&active, a.data.data() + kVxPdProgressActiveOffset, 4);
  return active;
}
uint32_t ldActive(uint8_t target) {
  return answerAs<VX_LD_PROGRESS>(sendRawDcmd(0x03080000, mbox(target), sizeof(VX_LD_PROGRESS))).active;
}

// The configuration as the firmware reads it out.
struct Config {
  // Owns the bytes that view() passes on as a bare pointer and length. Keep the Config alive and
  // unchanged while a view, or anything obtained from one, is in use. A temporary does for a
  // single expression such as config().view().arrayCount(), because it lives to the end of that
  // expression.
  std::vector<uint8_t> bytes;
  CfgView view() const { return CfgView(bytes.data(), bytes.size()); }
};
Config config() { return Config{sendRawDcmd(0x04010000, {2, 0, 0, 0}, 8192).data}; }

using test_support::fileText;

// Runs the change on the default machine's RAID controller and commits it when it succeeds;
// answers the first refusal's status.
uint8_t changeController(const Change &change, std::string *refusal = nullptr) {
  // No success value to begin with: if the callback never runs, the caller sees 0xFF and its check
  // against 0 fails.
  uint8_t status = 0xFF;
  // EXPECT and not ASSERT, because gtest's fatal assertions can't be used in a function that
  // returns a value. The callers stop the test themselves by asserting on the returned status.
  EXPECT_TRUE(emu::withMachine([&](nlohmann::json &m) {
    emu::ConfigChange c(m, m["ports"][1]["controller"]);
    status = change(c);
    // Copied out here because the change object ends with the callback, while the caller prints
    // the text afterwards.
    if (refusal != nullptr) *refusal = c.refusal();
    return c.commit();
  })) << emu::stateError();
  return status;
}

// Keeps the order in which eventEntries hands the entries over, which the tests compare as well as
// the codes.
std::vector<uint32_t> eventCodesSince(const nlohmann::json &state, uint64_t after) {
  std::vector<uint32_t> codes;
  for (const emu::EventEntry &e : emu::eventEntries(state["ports"][1]["controller"])) {
    // Strictly greater: the entry numbered `after` was already there before the change. With 40 as
    // the newest, entries 41 and 42 are returned and 40 is not.
    if (e.seq > after) codes.push_back(e.code);
  }
  return codes;
}

// These ids, and the bare numbers in the tables below, describe default_machine.json and must
// change with it. Drive 9 sits in row 1 of array 0 and drive 10 in row 2; drives 11 and 12 make up
// the array under VD 1.
const uint16_t kMemberHdd = 9; // in array 0 under the RAID 5 VD 0
const uint16_t kFreeHdd = 14;  // unconfigured good
const uint16_t kSpare = 13;    // the global hot spare

struct ValidCase {
  const char *name;
  Change change;
  // Runs after the change is committed. An ASSERT that fails in here leaves only this function, so
  // the test still goes on to compare the events.
  std::function<void()> readBack;
  // Compared as a whole list, so order and repeats count: deleting VD 1 expects the drive state
  // event twice, once for drive 11 and once for drive 12.
  std::vector<uint32_t> events;
};

// Each case starts from a new default machine with two VDs, two arrays, one hot spare and nine
// listed devices, and the expected counts follow from that. Adding a spare therefore gives 2 and
// removing one gives 0, whatever the other cases did.
const ValidCase kValidCases[] = {
    {"array and RAID 0 VD",
     [](emu::ConfigChange &c) {
       // Both start at 0 so that the checks for 2 below prove the calls filled them in. Ids 0 and
       // 1 are in use, which makes 2 the next free one for the array and for the VD.
       uint16_t ref = 0;
       uint8_t target = 0;
       emu::LdPlan plan;
       plan.name = "Scratch";
       plan.raid = 0;
       // The array has to come first, since the VD's span names it by the ref returned here. A
       // refusal is passed on at once, so no later step runs on top of a failed one.
       if (uint8_t s = c.addArray({kFreeHdd}, &ref)) return s;
       plan.spans = {emu::SpanPlan{ref}};
       if (uint8_t s = c.addLd(plan, &target)) return s;
       EXPECT_EQ(2, ref);
       EXPECT_EQ(2, target);
       // The type is spelled out because all returns of a lambda without a declared return type
       // must agree, and a plain 0 would be an int beside the uint8_t statuses.
       return uint8_t{0};
     },
     [] {
       VX_LD_LIST list = ldList();
       // Fatal, so that entry 2 is looked at only when the list really has three.
       ASSERT_EQ(3u, list.count);
       EXPECT_EQ(2, list.ld[2].ld_ref.target_id);
       EXPECT_EQ(VX_LD_STATE_OPTIMAL, list.ld[2].state);
       EXPECT_GT(list.ld[2].size, 0u);
       VX_LD_INFO info = ldInfo(2);
       EXPECT_STREQ("Scratch", info.properties.name);
       EXPECT_EQ(0, info.parameters.prl);
       EXPECT_EQ(VX_PD_STATE_ONLINE, pdState(kFreeHdd));
       EXPECT_EQ(3, config().view().arrayCount());
     },
     {emu::kEvtArrayCreated, emu::kEvtPdStateChange, emu::kEvtLdCreated}},
    {"VD deleted with its array",
     [](emu::ConfigChange &c) { return c.removeLd(1); },
     [] {
       EXPECT_EQ(1u, ldList().count);
       EXPECT_EQ(1, config().view().arrayCount());
       EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, pdState(11));
       EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, pdState(12));
     },
     {emu::kEvtLdDeleted, emu::kEvtArrayDeleted, emu::kEvtPdStateChange, emu::kEvtPdStateChange}},
    {"member drive fails",
     [](emu::ConfigChange &c) { return c.setDriveState(kMemberHdd, VX_PD_STATE_FAILED); },
     [] {
       EXPECT_EQ(VX_PD_STATE_FAILED, pdState(kMemberHdd));
       // RAID 5 survives the loss of one member, so VD 0 is degraded rather than lost. The one
       // call thus logs two events, the drive's first and then the VD's.
       EXPECT_EQ(VX_LD_STATE_DEGRADED, ldList().ld[0].state);
     },
     {emu::kEvtPdStateChange, emu::kEvtLdStateChange}},
    {"global hot spare added",
     [](emu::ConfigChange &c) { return c.addSpare(emu::SparePlan{kFreeHdd}); },
     [] {
       EXPECT_EQ(VX_PD_STATE_HOT_SPARE, pdState(kFreeHdd));
       EXPECT_EQ(2, config().view().spareCount());
     },
     {emu::kEvtSpareCreated, emu::kEvtPdStateChange}},
    {"dedicated hot spare added",
     [](emu::ConfigChange &c) { return c.addSpare(emu::SparePlan{kFreeHdd, {0}, true}); },
     [] {
       // Held in a variable because the spare pointer taken below is still used after the view it
       // came from is gone.
       Config cfg = config();
       ASSERT_EQ(2, cfg.view().spareCount());
       const VX_SPARE *spare = cfg.view().spare(1);
       EXPECT_EQ(kFreeHdd, spare->device_id);
       // Compared for equality, so no other type bit may be set. Naming array 0 in the plan makes
       // the spare dedicated, and the plan's final true makes it revertible.
       EXPECT_EQ(VX_SPARE_DEDICATED | VX_SPARE_REVERTIBLE, spare->spare_type);
       EXPECT_EQ(1, spare->array_count);
     },
     {emu::kEvtSpareCreated, emu::kEvtPdStateChange}},
    {"hot spare removed",
     [](emu::ConfigChange &c) { return c.removeSpare(kSpare); },
     [] {
       EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, pdState(kSpare));
       EXPECT_EQ(0, config().view().spareCount());
     },
     {emu::kEvtSpareRemoved, emu::kEvtPdStateChange}},
    {"VD renamed",
     [](emu::ConfigChange &c) { return c.setLdField(0, "name", "Renamed"); },
     [] { EXPECT_STREQ("Renamed", ldInfo(0).properties.name); },
     {emu::kEvtLdPropertiesChanged}},
    {"array row goes missing",
     [](emu::ConfigChange &c) { return c.setArrayDrive(0, 1, kVxNoDevice); },
     [] {
       Config cfg = config();
       EXPECT_TRUE(cfg.view().findArray(0).drive(1).isMissing());
       EXPECT_EQ(VX_LD_STATE_DEGRADED, ldList().ld[0].state);
       // Taking the drive out of its row frees it instead of failing it: drive 9 is still in the
       // machine and can be used again.
       EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, pdState(kMemberHdd));
     },
     {emu::kEvtPdStateChange, emu::kEvtLdStateChange}},
    {"member drive pulled",
     [](emu::ConfigChange &c) { return c.removeDrive(10); },
     [] {
       EXPECT_EQ(8u, pdCount()); // the backplane and seven drives
       // The row stays in the array and is marked missing; the rows after it do not close up.
       EXPECT_TRUE(config().view().findArray(0).drive(2).isMissing());
       EXPECT_EQ(VX_LD_STATE_DEGRADED, ldList().ld[0].state);
     },
     {emu::kEvtPdRemoved, emu::kEvtLdStateChange}},
    {"drive inserted",
     [](emu::ConfigChange &c) {
       // Id 16 and slot 8 of enclosure 252 are both free, which addDrive requires. No state is
       // given, and the drive comes up unconfigured good.
       return c.addDrive({{"device_id", 16}, {"enclosure", 252}, {"slot", 8}, {"interface", "SAS"},
                          {"blocks", 2344225968u}});
     },
     [] {
       EXPECT_EQ(10u, pdCount());
       EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, pdState(16));
     },
     {emu::kEvtPdInserted}},
    {"drive secured",
     [](emu::ConfigChange &c) {
       return c.setDriveField(kFreeHdd, "security_flags",
                              VX_PD_SECURITY_FDE_CAPABLE | VX_PD_SECURITY_SECURED);
     },
     [] {
       const VX_PD_INFO info = answerAs<VX_PD_INFO>(sendRawDcmd(0x02020000, mbox(kFreeHdd), sizeof(VX_PD_INFO)));
       EXPECT_NE(0, info.security_flags & VX_PD_SECURITY_SECURED);
       EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, pdState(kFreeHdd));
     },
     {emu::kEvtPdSecurityChange}},
    {"patrol read started",
     [](emu::ConfigChange &c) { return c.startOperation(emu::OpOwner::Drive, kFreeHdd, "patrol_read", 600); },
     [] { EXPECT_EQ(VX_PD_ACTIVE_PATROL_READ, pdActive(kFreeHdd)); },
     {0x0530 + emu::kEvtOpStarted}},
    {"consistency check started and stopped",
     [](emu::ConfigChange &c) {
       // Both steps belong to one change that is committed once. The read-back finds nothing
       // running, yet the log keeps the start and the abort, whose codes are offsets from the same
       // base, 0x0610.
       if (uint8_t s = c.startOperation(emu::OpOwner::Ld, 0, "cc", 600)) return s;
       return c.stopOperation(emu::OpOwner::Ld, 0, "cc");
     },
     [] { EXPECT_EQ(0u, ldActive(0)); },
     {0x0610 + emu::kEvtOpStarted, 0x0610 + emu::kEvtOpAborted}},
};

class ConfigChangeValid : public testing::TestWithParam<ValidCase> {};

TEST_P(ConfigChangeValid, ReadsBackThroughTheFirmwareAndLogsItsEvents) {
  const ValidCase &c = GetParam();
  EmulatedMachine machine("default_machine.json");
  // The controller takes no hot spare on its own: the log holds the change's events alone.
  machine.edit([](nlohmann::json &m) { m["ports"][1]["controller"]["properties"]["auto_rebuild"] = 1; });
  // Read after the edit above and before the change, so that entries numbered higher come from the
  // change itself.
  const uint64_t newest = machine.state()["ports"][1]["controller"]["event_log"]["newest"];
  std::string refusal;
  ASSERT_EQ(0, changeController(c.change, &refusal)) << refusal;
  c.readBack();
  EXPECT_EQ(c.events, eventCodesSince(machine.state(), newest));
}

INSTANTIATE_TEST_SUITE_P(Mutators, ConfigChangeValid, testing::ValuesIn(kValidCases),
                         [](const testing::TestParamInfo<ValidCase> &info) {
                           // gtest takes only letters, digits and underscores in a parameter's
                           // name, so all else is dropped: "array and RAID 0 VD" becomes
                           // "arrayandRAID0VD". Case names must still differ from one another
                           // after that.
                           std::string name;
                           for (const char *p = info.param.name; *p != '\0'; ++p) {
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

struct RefusedCase {
  const char *name;
  Change change;
  uint8_t status;
};

// In this table 0x0C answers an absent drive or VD, 0x23 an absent array and 0x28 a row out of
// range. 0x32 means that the object's present use or state forbids the step, and 0x03 covers the
// other bad arguments. A hot spare put straight into an array row gives 0x03, whereas building an
// array from a member drive gives 0x32.
const RefusedCase kRefusedCases[] = {
    {"array of an absent drive", [](emu::ConfigChange &c) { return c.addArray({99}); }, 0x0C},
    {"array of a member drive", [](emu::ConfigChange &c) { return c.addArray({8}); }, 0x32},
    {"array of no drive", [](emu::ConfigChange &c) { return c.addArray({}); }, 0x03},
    {"array a VD spans", [](emu::ConfigChange &c) { return c.removeArray(0); }, 0x32},
    {"absent array", [](emu::ConfigChange &c) { return c.removeArray(7); }, 0x23},
    {"array too small for its VD", [](emu::ConfigChange &c) { return c.setArraySize(0, 1); }, 0x03},
    {"array row beyond its drives", [](emu::ConfigChange &c) { return c.setArrayDrive(0, 5, kFreeHdd); }, 0x28},
    {"hot spare put in an array", [](emu::ConfigChange &c) { return c.setArrayDrive(0, 0, kSpare); }, 0x03},
    {"VD on an absent array",
     [](emu::ConfigChange &c) {
       emu::LdPlan plan;
       plan.spans = {emu::SpanPlan{9}};
       return c.addLd(plan);
     },
     0x23},
    {"VD of an unknown RAID level",
     [](emu::ConfigChange &c) {
       emu::LdPlan plan;
       plan.raid = 7;
       plan.spans = {emu::SpanPlan{0}};
       return c.addLd(plan);
     },
     0x03},
    {"VD on a full array",
     [](emu::ConfigChange &c) {
       emu::LdPlan plan;
       plan.raid = 5;
       plan.spans = {emu::SpanPlan{0}};
       return c.addLd(plan);
     },
     0x03},
    {"VD with a taken target id",
     [](emu::ConfigChange &c) {
       emu::LdPlan plan;
       plan.targetId = 1;
       plan.spans = {emu::SpanPlan{0, 0, 1}};
       return c.addLd(plan);
     },
     0x03},
    {"absent VD", [](emu::ConfigChange &c) { return c.removeLd(9); }, 0x0C},
    {"VD's spans as a field", [](emu::ConfigChange &c) { return c.setLdField(0, "spans", nlohmann::json::array()); }, 0x03},
    {"VD state of the wrong type", [](emu::ConfigChange &c) { return c.setLdField(0, "state", "fine"); }, 0x03},
    {"member drive made unconfigured",
     [](emu::ConfigChange &c) { return c.setDriveState(8, VX_PD_STATE_UNCONFIGURED_GOOD); }, 0x03},
    {"state of an absent drive", [](emu::ConfigChange &c) { return c.setDriveState(99, VX_PD_STATE_FAILED); }, 0x0C},
    {"drive of an unknown interface", [](emu::ConfigChange &c) { return c.setDriveField(kFreeHdd, "interface", "FC"); }, 0x03},
    {"drive's id as a field", [](emu::ConfigChange &c) { return c.setDriveField(kFreeHdd, "device_id", 30); }, 0x03},
    {"member drive made a spare", [](emu::ConfigChange &c) { return c.addSpare(emu::SparePlan{8}); }, 0x32},
    {"spare for an absent array", [](emu::ConfigChange &c) { return c.addSpare(emu::SparePlan{kFreeHdd, {9}}); }, 0x23},
    {"spare removed from no spare", [](emu::ConfigChange &c) { return c.removeSpare(kFreeHdd); }, 0x32},
    {"drive with a taken id", [](emu::ConfigChange &c) { return c.addDrive({{"device_id", 8}}); }, 0x03},
    {"drive in a taken slot",
     [](emu::ConfigChange &c) { return c.addDrive({{"device_id", 30}, {"enclosure", 252}, {"slot", 0}}); }, 0x03},
    {"unknown operation", [](emu::ConfigChange &c) { return c.startOperation(emu::OpOwner::Drive, kFreeHdd, "defrag", 60); }, 0x03},
    {"operation of an absent VD", [](emu::ConfigChange &c) { return c.startOperation(emu::OpOwner::Ld, 9, "cc", 60); }, 0x0C},
    {"second check of a VD",
     [](emu::ConfigChange &c) {
       // The first start has to succeed for the case to mean anything; were it refused, its own
       // status would be returned. The second then meets the check that the first has put in the
       // draft.
       if (uint8_t s = c.startOperation(emu::OpOwner::Ld, 0, "cc", 60)) return s;
       return c.startOperation(emu::OpOwner::Ld, 0, "cc", 60);
     },
     0x32},
    {"command failing half-way",
     [](emu::ConfigChange &c) {
       // This step succeeds, so the drive is already a member when addSpare asks for it and is
       // refused with 0x32. The case shows that the finished first step is not saved either.
       if (uint8_t s = c.addArray({kFreeHdd})) return s;
       return c.addSpare(emu::SparePlan{kFreeHdd});
     },
     0x32},
};

class ConfigChangeRefused : public testing::TestWithParam<RefusedCase> {};

// A refused change, or a command that stops at its first refusal without committing, leaves
// the document as it was: the state file is not even written.
TEST_P(ConfigChangeRefused, LeavesTheStateByteIdentical) {
  const RefusedCase &c = GetParam();
  EmulatedMachine machine("default_machine.json");
  // Done before the two snapshots below, so that nothing the opening does to the state file can be
  // taken for an effect of the refused change.
  ASSERT_EQ(0u, test_support::tryOpenDevice("\\\\.\\scsi1:"));
  // The raw text would show even a rewrite that left the contents equal but the layout different;
  // the parsed state taken next compares contents only.
  const std::string before = fileText(machine.path());
  const nlohmann::json state = machine.state();
  // Both values start out as ones the checks below reject, so a callback that never ran can't pass
  // for a refusal.
  uint8_t status = 0xFF;
  bool committed = true;
  std::string refusal;
  // The callback answers false for a refused change, and withMachine is still expected to answer
  // true: declining to save is not a failure to reach the machine.
  ASSERT_TRUE(emu::withMachine([&](nlohmann::json &m) {
    emu::ConfigChange change(m, m["ports"][1]["controller"]);
    status = c.change(change);
    refusal = change.refusal();
    // The commit is attempted only after status 0. If a change that ought to be refused goes
    // through, it is committed and the checks below fail.
    committed = status == 0 && change.commit();
    return committed;
  }));
  EXPECT_EQ(c.status, status);
  EXPECT_FALSE(committed);
  EXPECT_FALSE(refusal.empty());
  EXPECT_EQ(state, machine.state());
  EXPECT_EQ(before, fileText(machine.path()));
}

INSTANTIATE_TEST_SUITE_P(Mutators, ConfigChangeRefused, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase> &info) {
                           std::string name;
                           for (const char *p = info.param.name; *p != '\0'; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

// A refused mutator rolls its draft back, so a later one of the same change starts from the
// state before it.
TEST(ConfigChange, RefusalRollsBackOnlyItsOwnStep) {
  EmulatedMachine machine("default_machine.json");
  ASSERT_EQ(0, changeController([](emu::ConfigChange &c) {
              // The refusal is checked here and not returned, so the change carries on; the status
              // that changeController sees is that of the temperature step.
              EXPECT_EQ(0x03, c.setDriveField(kFreeHdd, "medium", "tape"));
              return c.setDriveField(kFreeHdd, "temperature", 51);
            }));
  const nlohmann::json state = machine.state();
  // Stays null if no drive has the id, and the temperature check then fails instead of passing by
  // accident.
  nlohmann::json drive;
  for (const nlohmann::json &d : state["ports"][1]["controller"]["drives"]) {
    if (d["device_id"] == kFreeHdd) drive = d;
  }
  EXPECT_EQ(51, drive["temperature"]);
  // The field may be absent from the state altogether, so its presence is tested before its value;
  // absent or any value but "tape" is accepted.
  EXPECT_FALSE(drive.contains("medium") && drive["medium"] == "tape");
}

// Models hold copies of what they were built from: one taken before a change stays readable,
// and the same, however the document's lists grow and move under it.
TEST(ConfigChange, ModelTakenBeforeAChangeStaysValid) {
  EmulatedMachine machine("default_machine.json");
  ASSERT_TRUE(emu::withMachine([](nlohmann::json &m) {
    // A reference into the document, not a copy, so that the model loaded from it after the commit
    // sees the new VDs.
    nlohmann::json &controller = m["ports"][1]["controller"];
    std::shared_ptr<const emu::ConfigModel> before = emu::loadConfigModel(controller);
    // Points into the model that `before` owns, and is read again after the commit to show that
    // the change did not disturb it.
    const emu::CfgLd *first = before->ld(0);
    emu::ConfigChange change(m, controller);
    EXPECT_EQ(0, change.addArray({kFreeHdd}));
    // Enough additions to make the document's list of VDs outgrow its storage and move, which
    // would leave a pointer into the old list dangling.
    for (int i = 0; i < 40; ++i) {
      emu::LdPlan plan;
      plan.name = "Part" + std::to_string(i);
      // Array 2 is the one just added. Each VD takes 1024 blocks from the next free one, so the
      // forty lie side by side and use 40960 blocks in all.
      plan.spans = {emu::SpanPlan{2, emu::kCfgNextFreeBlock, 1024}};
      EXPECT_EQ(0, change.addLd(plan)) << change.refusal();
    }
    EXPECT_TRUE(change.commit());
    // The old model's records still point at its own copy of the virtual drives.
    EXPECT_EQ("Data", emu::getString(*first->json, "name"));
    // The old model still counts the two original VDs, while one loaded now counts 2 + 40 = 42.
    EXPECT_EQ(2u, before->lds.size());
    EXPECT_EQ(42u, emu::loadConfigModel(controller)->lds.size());
    return true;
  }));
  // Asked once withMachine has returned, to check that the firmware's list agrees with the model
  // on what was saved.
  EXPECT_EQ(42u, ldList().count);
}

} // namespace

}  // namespace cfg_change_test
