// Drive state and validity checks over the emulated controller: the validation protocol, the
// bit tables and the failure shape of each kind of check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/drive/pd_data_vki.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/pd_progress.h"

namespace pd_checks_test {

using test_support::EmulatedMachine;
using test_support::raidController;
using test_support::TestController;

namespace {

constexpr uint32_t kNoValidation = 0x3FB7FFDF; // the default controller without bit 22

// The machine must stay declared ahead of the controller: members are built in this order and
// destroyed in reverse, so the controller never outlives the machine it talks to.
struct PdChecksTest : testing::Test {
  EmulatedMachine machine{"default_machine.json"};
  TestController controller;
  PdDataVki drive(uint16_t deviceId) {
    return PdDataVki(controller.get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
  }
  // Finds the drive by its device id, not by its place in the list, and changes it in place. An id
  // that no drive has leaves the machine as it was without any error, so a mistyped id shows only
  // in the later checks.
  void editDrive(uint16_t deviceId, const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) {
      for (auto &d : raidController(m)["drives"]) {
        if (d["device_id"] == deviceId) {
          change(d);
        }
      }
    });
  }
  // A member set offline or failed stays in its array: the controller takes no hot spare for
  // it on its own.
  void withoutAutoRebuild() {
    machine.edit([](nlohmann::json &m) { raidController(m)["properties"]["auto_rebuild"] = 1; });
  }
  void withoutValidation() {
    machine.edit([](nlohmann::json &m) {
      // The machine description holds the word as hexadecimal text: 0x, eight digits and the end
      // byte take 11 of the 16 characters.
      char text[16];
      std::snprintf(text, sizeof text, "0x%08X", kNoValidation);
      raidController(m)["adapter_operations"] = text;
    });
  }
};

using ValidationCheck = uint32_t (PdDataVki::*)(uint8_t *);

// One row per check: the name goes into failure messages, the member pointer makes the call, and
// the bit is the one in the validation word that must turn the answer to 1.
struct NamedCheck {
  const char *name;
  ValidationCheck check;
  unsigned bit;
};

// Three tests walk this table, but only EachCheckReadsItsOwnBit uses the bit column. The bits must
// stay distinct, as that test expects exactly one check to say yes for each bit.
const NamedCheck kValidationChecks[] = {
    {"isPdValidToMakeOnLine", &PdDataVki::isPdValidToMakeOnLine, 0},
    {"isPdValidToMakeOffLine", &PdDataVki::isPdValidToMakeOffLine, 1},
    {"isPdValidToMakeFailed", &PdDataVki::isPdValidToMakeFailed, 2},
    {"isPdValidToMakeBad", &PdDataVki::isPdValidToMakeBad, 3},
    {"isPdValidToMakeUnConigured", &PdDataVki::isPdValidToMakeUnConigured, 4},
    {"isPdValidToMakeSpare", &PdDataVki::isPdValidToMakeSpare, 5},
    {"isPdValidToRemoveSpare", &PdDataVki::isPdValidToRemoveSpare, 6},
    {"isPdValidToReplaceMissing", &PdDataVki::isPdValidToReplaceMissing, 7},
    {"isPdValidToMarkMising", &PdDataVki::isPdValidToMarkMising, 8},
    {"isPdValidToStartRebuild", &PdDataVki::isPdValidToStartRebuild, 9},
    {"isPdValidToStopRebuild", &PdDataVki::isPdValidToStopRebuild, 10},
    {"isPdValidToLocate", &PdDataVki::isPdValidToLocate, 11},
    {"isPdValidToClear", &PdDataVki::isPdValidToClear, 12},
};

TEST_F(PdChecksTest, WithoutValidationEveryOperationIsValidAndNothingIsAsked) {
  withoutValidation();
  // Were the validation command sent, the checks would answer this status.
  machine.addFault({{"port", 1}, {"opcode", "0x020A0000"}, {"action", "status"}, {"status", 77}});
  PdDataVki pd = drive(8);
  for (const NamedCheck &c : kValidationChecks) {
    // 9 is neither of the two real answers, so a check that returns 0 without writing its answer
    // is caught.
    uint8_t valid = 9;
    EXPECT_EQ(0u, (pd.*c.check)(&valid)) << c.name;
    EXPECT_EQ(1, valid) << c.name;
  }
  // Without a validation word the erase questions are answered yes like the checks above, while
  // SMART support and the firmware download ban, which need a bit set in the word, come out as no.
  EXPECT_TRUE(pd.isStartSecureEraseAllowed());
  EXPECT_TRUE(pd.isStopSecureEraseAllowed());
  EXPECT_FALSE(pd.isSMARTSupported());
  uint8_t notAllowed = 9;
  EXPECT_EQ(0u, pd.isPdFwDownloadNotAllowed(&notAllowed));
  EXPECT_EQ(0, notAllowed) << "the word was never fetched";
}

// Sets one bit at a time and runs all the checks against it, so a check reading a neighbour's bit
// fails twice: once for its own bit and once for the other. The same drive object serves every
// round, so the checks must follow the edited word and not keep the first one they fetched.
TEST_F(PdChecksTest, EachCheckReadsItsOwnBit) {
  PdDataVki pd = drive(14);
  for (const NamedCheck &c : kValidationChecks) {
    editDrive(14, [&](nlohmann::json &d) { d["validation"] = 1u << c.bit; });
    for (const NamedCheck &other : kValidationChecks) {
      uint8_t valid = 9;
      ASSERT_EQ(0u, (pd.*other.check)(&valid)) << other.name;
      // Both loops run over the same array, so equal addresses mean the same row. With bit 5 set,
      // for example, only isPdValidToMakeSpare may answer 1.
      EXPECT_EQ(&other == &c ? 1 : 0, valid) << other.name << " with bit " << c.bit;
    }
  }
  // These bits lie above the table's range of 0 to 12. They cover the download ban, the start of
  // an erase and SMART support; stopping an erase depends on none of them and stays refused.
  editDrive(14, [](nlohmann::json &d) { d["validation"] = (1u << 16) | (1u << 24) | (1u << 26); });
  uint8_t notAllowed = 0;
  EXPECT_EQ(0u, pd.isPdFwDownloadNotAllowed(&notAllowed));
  EXPECT_EQ(1, notAllowed);
  EXPECT_TRUE(pd.isStartSecureEraseAllowed());
  EXPECT_FALSE(pd.isStopSecureEraseAllowed());
  EXPECT_TRUE(pd.isSMARTSupported());
}

// No validation word is written here, so the emulated firmware has to work it out from the drive's
// state. Each row pairs a check that the state must allow with one that it must refuse.
TEST_F(PdChecksTest, TheFirmwareWordFollowsTheDriveState) {
  struct Case {
    uint16_t deviceId;
    const char *state;
    ValidationCheck yes, no;
  } cases[] = {
      {8, "online", &PdDataVki::isPdValidToMakeOffLine, &PdDataVki::isPdValidToStartRebuild},
      {8, "offline", &PdDataVki::isPdValidToStartRebuild, &PdDataVki::isPdValidToMakeOffLine},
      {8, "rebuild", &PdDataVki::isPdValidToStopRebuild, &PdDataVki::isPdValidToStartRebuild},
      {14, "unconfigured_good", &PdDataVki::isPdValidToMakeSpare, &PdDataVki::isPdValidToRemoveSpare},
      {13, "hot_spare", &PdDataVki::isPdValidToRemoveSpare, &PdDataVki::isPdValidToMakeSpare},
  };
  withoutAutoRebuild();
  for (const Case &c : cases) {
    // The edits stay on the machine: drive 8 goes from online to offline to rebuild over the first
    // three rows.
    editDrive(c.deviceId, [&](nlohmann::json &d) { d["state"] = c.state; });
    PdDataVki pd = drive(c.deviceId);
    // Each answer starts at the opposite of what is expected, so one left unwritten fails.
    uint8_t yes = 0, no = 1;
    ASSERT_EQ(0u, (pd.*c.yes)(&yes)) << c.state;
    ASSERT_EQ(0u, (pd.*c.no)(&no)) << c.state;
    EXPECT_EQ(1, yes) << c.state;
    EXPECT_EQ(0, no) << c.state;
    EXPECT_TRUE(pd.isSMARTSupported());
  }
}

// The status forms hand the firmware's 45 to the caller and leave the answer at 9. The bool forms
// have no room for a status, so for them a failed query has to read as no.
TEST_F(PdChecksTest, AFailedValidationQueryIsPassedOnAndAllowsNoErase) {
  machine.addFault({{"port", 1}, {"opcode", "0x020A0000"}, {"action", "status"}, {"status", 45}});
  PdDataVki pd = drive(14);
  for (const NamedCheck &c : kValidationChecks) {
    uint8_t valid = 9;
    EXPECT_EQ(45u, (pd.*c.check)(&valid)) << c.name;
    EXPECT_EQ(9, valid) << c.name;
  }
  EXPECT_FALSE(pd.isStartSecureEraseAllowed());
  EXPECT_FALSE(pd.isStopSecureEraseAllowed());
  EXPECT_FALSE(pd.isSMARTSupported());
}

TEST_F(PdChecksTest, AnUnreadableControllerAllowsNoErase) {
  // The adapter cannot say whether it validates: a destructive operation is not allowed.
  machine.addFault({{"port", 1}, {"opcode", "0x01010000"}, {"action", "status"}, {"status", 3}});
  PdDataVki pd = drive(14);
  uint8_t valid = 9;
  // Not knowing whether the controller validates is kept apart from knowing that it does not: in
  // the second case every operation counts as valid, here the check fails and leaves its answer
  // alone.
  EXPECT_NE(0u, pd.isPdValidToClear(&valid));
  EXPECT_EQ(9, valid);
  EXPECT_FALSE(pd.isStartSecureEraseAllowed());
  EXPECT_FALSE(pd.isStopSecureEraseAllowed());
}

// The order of calls matters: isForeignSupported looks at the validation word the object already
// holds and does not fetch it, so its answer changes once another check has done so.
TEST_F(PdChecksTest, ForeignImportSupport) {
  editDrive(14, [](nlohmann::json &d) {
    d["foreign"] = true;
    d["foreign_importable"] = false;
  });
  PdDataVki pd = drive(14);
  EXPECT_TRUE(pd.isForeign());
  EXPECT_TRUE(pd.isForeignSupported()) << "no validation word fetched yet: 0";
  uint8_t valid = 0;
  // Called only to fetch the validation word; whether the drive can be located is of no interest
  // here.
  ASSERT_EQ(0u, pd.isPdValidToLocate(&valid));
  EXPECT_FALSE(pd.isForeignSupported()) << "the fetched word says no import";
  PdDataVki local = drive(8);
  EXPECT_FALSE(local.isForeignSupported()) << "not foreign";
}

TEST_F(PdChecksTest, NeedsAttentionByState) {
  // Being foreign is enough by itself: the first two rows differ only in that mark and answer 0
  // and 1. Otherwise the state decides, and a shielded member or a JBOD drive needs no attention.
  struct Case {
    uint16_t deviceId; // 8 is an array member, 14 unconfigured
    const char *state;
    bool foreign;
    uint8_t answer;
  } cases[] = {
      {8, "online", false, 0},          {8, "online", true, 1},   {14, "unconfigured_bad", false, 1},
      {14, "sanitize", false, 1},       {8, "offline", false, 1}, {8, "failed", false, 1},
      {8, "rebuild", false, 1},         {8, "copyback", false, 1}, {14, "jbod", false, 0},
      {14, "unconfigured_good", false, 0}, {8, "configured_shielded", false, 0},
  };
  withoutAutoRebuild();
  for (const Case &c : cases) {
    // Both keys are written in every round because edits last: the foreign mark of the second row
    // would otherwise still be on drive 8 when its later rows run.
    editDrive(c.deviceId, [&](nlohmann::json &d) {
      d["state"] = c.state;
      d["foreign"] = c.foreign;
    });
    PdDataVki pd = drive(c.deviceId);
    uint8_t answer = 9;
    ASSERT_EQ(0u, pd.doesItNdAttn(&answer)) << c.state;
    EXPECT_EQ(c.answer, answer) << c.state << (c.foreign ? " foreign" : "");
  }
}

TEST_F(PdChecksTest, Configurable) {
  struct Case {
    const char *what;
    std::function<void(nlohmann::json &)> change;
    uint8_t answer;
  } cases[] = {
      {"unconfigured disk", [](nlohmann::json &) {}, 1},
      {"tape", [](nlohmann::json &d) { d["scsi_dev_type"] = 1; }, 0},
      {"not supported", [](nlohmann::json &d) { d["not_supported"] = 1; }, 0},
      {"foreign", [](nlohmann::json &d) { d["foreign"] = true; }, 0},
      {"bad", [](nlohmann::json &d) { d["state"] = "unconfigured_bad"; }, 0},
  };
  for (const Case &c : cases) {
    machine.edit([&](nlohmann::json &m) {
      // The record is built anew for each case and only then changed, so nothing carries over from
      // the case before. Writing to the same place in the list replaces the previous drive 20
      // instead of adding a second one with that id.
      nlohmann::json d = {{"device_id", 20}, {"enclosure", 252}, {"slot", 9},
                          {"interface", "SAS"}, {"blocks", 1000000}};
      c.change(d);
      raidController(m)["drives"][8] = d;
    });
    PdDataVki pd = drive(20);
    uint8_t answer = 9;
    ASSERT_EQ(0u, pd.isConfigurable(&answer)) << c.what;
    EXPECT_EQ(c.answer, answer) << c.what;
  }
  PdDataVki spare = drive(13);
  uint8_t answer = 9;
  ASSERT_EQ(0u, spare.isConfigurable(&answer));
  EXPECT_EQ(0, answer) << "a hot spare";
}

// The same one-bit scheme as for the validation word, but over the allowed operations in the
// drive's own record, with a new drive object made after each edit.
TEST_F(PdChecksTest, AllowedOperationBits) {
  using Check = uint32_t (PdDataVki::*)(uint8_t *);
  struct Case {
    const char *name;
    Check check;
    unsigned bit;
  } cases[] = {
      {"isPdValidToMakeGHS", &PdDataVki::isPdValidToMakeGHS, 5},
      {"isCopyBackAllowedToStart", &PdDataVki::isCopyBackAllowedToStart, 14},
      {"isCopyBackAllowedToStop", &PdDataVki::isCopyBackAllowedToStop, 15},
      {"isReprovisionAllowed", &PdDataVki::isReprovisionAllowed, 17},
      {"isMakesystemAllowed", &PdDataVki::isMakesystemAllowed, 18},
      {"isRebuildSuspendAllowed", &PdDataVki::isRebuildSuspendAllowed, 20},
      {"isRebuildResumeAllowed", &PdDataVki::isRebuildResumeAllowed, 21},
      {"isCopyBackSuspendAllowed", &PdDataVki::isCopyBackSuspendAllowed, 22},
      {"isCopyBackResumeAllowed", &PdDataVki::isCopyBackResumeAllowed, 23},
      {"isenableSecurityOnJBODAllowed", &PdDataVki::isenableSecurityOnJBODAllowed, 28},
  };
  for (const Case &c : cases) {
    // Bit 27 belongs to none of the rows and is set in every round, for isPDprepareforRemoval
    // below. The first round, for instance, writes 0x20 | 0x08000000 = 0x08000020.
    editDrive(14, [&](nlohmann::json &d) { d["allowed_ops"] = (1u << c.bit) | (1u << 27); });
    PdDataVki pd = drive(14);
    for (const Case &other : cases) {
      uint8_t answer = 9;
      ASSERT_EQ(0u, (pd.*other.check)(&answer)) << other.name;
      EXPECT_EQ(&other == &c ? 1 : 0, answer) << other.name << " with bit " << c.bit;
    }
    EXPECT_EQ(1u, pd.isPDprepareforRemoval());
  }
}

TEST_F(PdChecksTest, FlagFields) {
  editDrive(14, [](nlohmann::json &d) {
    // Three bits for three yes answers below: protection information, EPD and commissioned spare.
    // The emergency spare has its own bit, left clear here.
    d["properties"] = (1u << 4) | (1u << 7) | (1u << 15);
    // Bits 3 and 5 make the drive locked, and locked by EKM, but not by a foreign key.
    d["security_flags"] = (1u << 3) | (1u << 5);
    // A 2 in this field is still answered as 1.
    d["sat_bridge"] = 2;
    d["disabled_for_removal"] = 1;
  });
  PdDataVki pd = drive(14);
  uint16_t pi = 0;
  uint32_t epd = 0;
  // Answers expected to be 1 start at 0 and those expected to be 0 start at 9, so that each has to
  // be written to pass.
  uint8_t bridge = 0, ekm = 0, locked = 0, foreignKey = 9, frn = 9;
  EXPECT_EQ(0u, pd.isPDPIEligibile(&pi));
  EXPECT_EQ(0u, pd.isPdEpd(&epd));
  EXPECT_EQ(0u, pd.isSatBridgeExists(&bridge));
  EXPECT_EQ(0u, pd.isLockedByEKM(&ekm));
  EXPECT_EQ(0u, pd.isLocked(&locked));
  EXPECT_EQ(0u, pd.isLockedByForeignKey(&foreignKey));
  EXPECT_EQ(0u, pd.doesPdContainFrnCfg(&frn));
  EXPECT_EQ(1, pi);
  EXPECT_EQ(1u, epd);
  EXPECT_EQ(1, bridge);
  EXPECT_EQ(1, ekm);
  EXPECT_EQ(1, locked);
  EXPECT_EQ(0, foreignKey);
  EXPECT_EQ(0, frn);
  EXPECT_TRUE(pd.isCommissionedSpare());
  EXPECT_FALSE(pd.isEmergencySpare());
  EXPECT_EQ(1u, pd.isPDdisabledForRemoval());
  EXPECT_FALSE(pd.isPartOfVD());

  PdDataVki member = drive(8);
  EXPECT_TRUE(member.isPartOfVD());
  EXPECT_EQ(0, member.isGlobalHSP());
  PdDataVki spare = drive(13);
  EXPECT_EQ(1, spare.isGlobalHSP());
  EXPECT_EQ(0, spare.isDedicatedHSP());
  uint8_t serviceable = 9;
  EXPECT_EQ(0u, spare.isPdServiceable(&serviceable));
  EXPECT_EQ(0, serviceable);
}

TEST_F(PdChecksTest, FailureShapes) {
  PdDataVki gone = drive(99); // the firmware answers 12: no such device
  uint8_t answer = 7;
  EXPECT_EQ(12u, gone.isPdValidToMakeGHS(&answer));
  EXPECT_EQ(12u, gone.doesItNdAttn(&answer));
  EXPECT_EQ(12u, gone.isConfigurable(&answer));
  EXPECT_EQ(7, answer) << "status-form checks leave their answer alone";
  EXPECT_FALSE(gone.isForeign());
  EXPECT_FALSE(gone.isPdWidePortCapable());
  // For these two a drive that cannot be read looks the same as one that is no hot spare; the
  // caller gets no sign of the failure.
  EXPECT_EQ(0, gone.isGlobalHSP());
  EXPECT_EQ(0, gone.isDedicatedHSP());
  // The lock checks turn the firmware's 12 into a plain 1 and do not write the answer, so a caller
  // must look at the return value before using it.
  EXPECT_EQ(1u, gone.isLocked(&answer)) << "locked until shown otherwise";
  EXPECT_EQ(1u, gone.isLockedByForeignKey(&answer));
  EXPECT_EQ(7, answer);
  // These two return their answer directly, 1 for yes as in the tests above, and a failure status
  // comes back the same way. Nonzero alone therefore does not mean yes.
  EXPECT_EQ(12u, gone.isPDprepareforRemoval());
  EXPECT_EQ(12u, gone.isPDdisabledForRemoval());
}

TEST_F(PdChecksTest, ProgressRecord) {
  editDrive(8, [](nlohmann::json &d) {
    d["state"] = "rebuild";
    // The state brings in the rebuild and the list adds a patrol read, so two operations are
    // active at once. The elapsed time is converted on the way: 90 s over 25 hundredths is 3.6,
    // rounded to 4.
    d["operations"] = {{{"kind", "patrol_read"}, {"progress", 16384}, {"elapsed", 90},
                        {"paused", true}}};
  });
  PdDataVki pd = drive(8);
  VX_PD_PROGRESS p;
  // Filled with a pattern so that bytes the call fails to write cannot pass for zeros.
  std::memset(&p, 0xEE, sizeof p);
  ASSERT_EQ(0u, pd.getProgress(&p));
  EXPECT_EQ(VX_PD_ACTIVE_REBUILD | VX_PD_ACTIVE_PATROL_READ, vxPdProgressActive(p))
      << "a rebuilding drive reports its rebuild";
  uint16_t progress = 0, elapsed = 0;
  std::memcpy(&progress, p.data + kVxPdProgressPatrolOffset, 2);
  std::memcpy(&elapsed, p.data + kVxPdProgressPatrolOffset + 2, 2);
  EXPECT_EQ(16384, progress);
  // The built-in controller reports point-in-time progress: the seconds per hundredth done,
  // 90 s over a quarter of the work.
  EXPECT_EQ(4, elapsed);
  // Only the patrol read was marked as paused, so the rebuild must be missing from this mask
  // although it is in the active one.
  EXPECT_EQ(VX_PD_ACTIVE_PATROL_READ, uint32_t(p.data[kVxPdProgressPausedOffset]));
  PdDataVki idle = drive(14);
  // The record still holds drive 8's progress, so an active mask of 0 shows that it was
  // overwritten.
  ASSERT_EQ(0u, idle.getProgress(&p));
  EXPECT_EQ(0u, vxPdProgressActive(p));
  PdDataVki enclosure = drive(252);
  EXPECT_EQ(0x32u, enclosure.getProgress(&p));
  editDrive(9, [](nlohmann::json &d) { d["operations"] = {{{"kind", "defrag"}}}; });
  PdDataVki odd = drive(9);
  EXPECT_EQ(1392u, odd.getProgress(&p)) << "an operation the firmware does not know: a damaged state";
}

} // namespace

}  // namespace pd_checks_test
