// Capability and state checks: each one-bit check against a record with only its bit set and
// one with every other bit set, its answer when the information cannot be read, and the
// checks that compute their answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/controller/ctrl_checks.h"
#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_checks_test {

namespace {

// Runs a table of one-bit capability checks, expanded from CTRL_INFO_BIT_CHECKS, through the same
// few tests. Each row names a check, the JSON word and bit behind it, and a shape that says how
// the check is called and how it should answer a failed read. The calls are reduced to one Answer
// form, so loops can set a bit, reopen the controller and compare. The later tests take the checks
// that combine bits, read other records or fetch the information afresh, where the number of
// exchanges and untouched outputs also matter.
enum class Shape { Flag, Flag32, FalseOnFailure, TrueOnFailure, HeldOnly };

// A check's answer in one form: the status (0 for the bool shapes), the value, and whether
// the output was written.
struct Answer {
  uint32_t status;
  uint32_t value;
  // Found by comparing the output with its preset pattern, so a check that stored the pattern
  // itself would count as not having written.
  bool written;
};

struct Check {
  const char *name;
  const char *word;
  unsigned bit;
  Shape shape;
  // A plain function pointer is enough because the lambdas made by the macros capture nothing.
  Answer (*call)(AdapterData &);
};

// The output starts as 0xEE, a value that no yes-or-no answer uses, so an untouched output shows.
#define CALL_FLAG(member)                                                                         \
  [](AdapterData &d) {                                                                            \
    uint8_t v = 0xEE;                                                                             \
    uint32_t s = d.member(&v);                                                                    \
    return Answer{s, v, v != 0xEE};                                                               \
  }
#define CALL_FLAG32(member)                                                                       \
  [](AdapterData &d) {                                                                            \
    uint32_t v = 0xEEEEEEEE;                                                                      \
    uint32_t s = d.member(&v);                                                                    \
    return Answer{s, v, v != 0xEEEEEEEE};                                                         \
  }
#define CALL_BOOL(member) [](AdapterData &d) { return Answer{0, d.member() ? 1u : 0u, true}; }
// The three bool shapes are called alike and differ only in what a failed read should give. Each
// still needs its own name because CHECK_ROW builds the macro name from the shape.
#define CALL_FALSE_ON_FAILURE CALL_BOOL
#define CALL_TRUE_ON_FAILURE CALL_BOOL
#define CALL_HELD_ONLY CALL_BOOL
#define SHAPE_FLAG Shape::Flag
#define SHAPE_FLAG32 Shape::Flag32
#define SHAPE_FALSE_ON_FAILURE Shape::FalseOnFailure
#define SHAPE_TRUE_ON_FAILURE Shape::TrueOnFailure
#define SHAPE_HELD_ONLY Shape::HeldOnly
// The member and word become strings, and the shape is pasted onto two prefixes: FLAG32 selects
// SHAPE_FLAG32 for the enumerator and CALL_FLAG32 for the lambda.
#define CHECK_ROW(member, word, bit, shape) {#member, #word, bit, SHAPE_##shape, CALL_##shape(member)},
// The list is expanded here, while the helper macros still exist. A row added to the list is
// picked up by the loops below without further work.
const Check kChecks[] = {CTRL_INFO_BIT_CHECKS(CHECK_ROW)};
#undef CHECK_ROW
#undef SHAPE_HELD_ONLY
#undef SHAPE_TRUE_ON_FAILURE
#undef SHAPE_FALSE_ON_FAILURE
#undef SHAPE_FLAG32
#undef SHAPE_FLAG
#undef CALL_HELD_ONLY
#undef CALL_TRUE_ON_FAILURE
#undef CALL_FALSE_ON_FAILURE
#undef CALL_BOOL
#undef CALL_FLAG32
#undef CALL_FLAG

// setWords writes just these words. A check on a word not listed here would never have its bit
// set, so a new word must be added to this list too.
const char *const kWords[] = {"hw_present",          "raid_levels",         "adapter_operations",
                              "ld_operations",       "pd_operations",       "pd_mix_support",
                              "status_flags",        "adapter_operations3", "cluster_status",
                              "adapter_operations4", "adapter_operations5", "adapter_operations6"};

// Two of the words are 16 bits wide. With all bits but 11 asked for, adapter_operations5 becomes
// 0xF7FF, where a 32-bit word would become 0xFFFFF7FF.
uint64_t wordMask(const std::string &word) {
  return word == "status_flags" || word == "adapter_operations5" ? 0xFFFF : 0xFFFFFFFF;
}

class CtrlChecks : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }

  // Every bit word of the controller information as given; the battery and the extended
  // array layout, which set bits of their own, are taken away.
  void setWords(const std::string &word, uint64_t value, uint64_t others) {
    editController([&](nlohmann::json &c) {
      // The word under test gets its own value and the rest get the other one, each cut to the
      // word's width.
      for (const char *w : kWords) c[w] = (w == word ? value : others) & wordMask(w);
      c.erase("battery");
      c["config"] = {{"extended_arrays", false}};
    });
    // The information read for the previous check is held, so without a reopen the new words would
    // not be seen.
    reopen();
  }

  // The failed-read test does not use this helper but calls the check directly, so that a
  // held-only check there really finds nothing held.
  Answer ask(const Check &check) {
    // The checks that answer only from held information find it held.
    if (check.shape == Shape::HeldOnly) data().getCtlrInfo();
    return check.call(iface());
  }
};

// The bits that other state decides in the emulated information.
bool derivedBit(const std::string &word, unsigned bit) {
  // Setting these bits in the description does not decide what the emulator reports, so the bit
  // loop passes over them.
  return bit == 0 && (word == "hw_present" || word == "adapter_operations5" ||
                      word == "adapter_operations6");
}

} // namespace

TEST_F(CtrlChecks, EachCheckReadsItsOwnBit) {
  for (const Check &check : kChecks) {
    if (derivedBit(check.word, check.bit)) continue;
    // All other words are zero here, so a check that reads the wrong word or bit answers 0 and
    // fails.
    setWords(check.word, 1ull << check.bit, 0);
    Answer on = ask(check);
    EXPECT_EQ(0u, on.status) << check.name;
    EXPECT_EQ(1u, on.value) << check.name << " with only its bit set";
    // The reverse case: for bit 4 a 32-bit word becomes 0xFFFFFFEF and the other words are full,
    // so a check that also looks at a neighbouring bit answers 1 and fails.
    setWords(check.word, ~(1ull << check.bit), ~0ull);
    Answer off = ask(check);
    EXPECT_EQ(0u, off.status) << check.name;
    EXPECT_EQ(0u, off.value) << check.name << " with every other bit set";
  }
}

// The loop above takes word and bit from the table itself. Here some rows are compared with
// numbers written out separately, so a wrong entry in the table shows.
TEST_F(CtrlChecks, BitsAsTheControllerDocumentsThem) {
  struct Spot {
    const char *name;
    const char *word;
    unsigned bit;
  };
  const Spot spots[] = {
      {"isAlarmPresent", "hw_present", 1},           {"isupgradableCPLD", "hw_present", 14},
      {"isSupportRaid6", "raid_levels", 4},          {"moreThan8Phys", "adapter_operations", 18},
      {"isSnapshotSupported", "adapter_operations", 30}, {"isLDHideSupported", "ld_operations", 21},
      {"isNCQSupported", "pd_operations", 14},       {"isAllowHDDSSDMix", "pd_mix_support", 6},
      {"isCtrlInSafeModeBoot", "status_flags", 10},  {"isJBODSupported", "adapter_operations3", 11},
      {"isSecurityKeyMismatch", "cluster_status", 8}, {"moreThan16Phys", "adapter_operations4", 26},
      {"supportsDualImage", "adapter_operations5", 11}, {"isPCIESupported", "adapter_operations6", 4},
  };
  for (const Spot &spot : spots) {
    bool found = false;
    for (const Check &check : kChecks) {
      if (std::string(check.name) != spot.name) continue;
      found = true;
      EXPECT_EQ(std::string(spot.word), check.word) << spot.name;
      EXPECT_EQ(spot.bit, check.bit) << spot.name;
    }
    // Without this a renamed or removed check would match no row and pass unnoticed.
    EXPECT_TRUE(found) << spot.name;
  }
}

TEST_F(CtrlChecks, EachShapeAnswersAFailedReadInItsOwnWay) {
  // No limit is given, so the failure holds for every check in the loop.
  failOpcode(VX_DCMD_CTRL_GET_INFO, 0x0C);
  for (const Check &check : kChecks) {
    // Each check starts with nothing held, and the counter is cleared after the reopen so that it
    // counts only the check's own requests.
    reopen();
    resetExchanges();
    Answer a = check.call(iface());
    switch (check.shape) {
      case Shape::Flag:
      case Shape::Flag32:
        EXPECT_EQ(0x0Cu, a.status) << check.name;
        EXPECT_FALSE(a.written) << check.name;
        break;
      case Shape::TrueOnFailure:
        EXPECT_EQ(1u, a.value) << check.name;
        break;
      case Shape::FalseOnFailure:
        EXPECT_EQ(0u, a.value) << check.name;
        break;
      case Shape::HeldOnly:
        EXPECT_EQ(0u, a.value) << check.name;
        EXPECT_EQ(0u, exchanges()) << check.name << " asks nothing";
        break;
    }
  }
}

TEST_F(CtrlChecks, TheChecksThatAnswerTrueOnFailure) {
  std::vector<std::string> names;
  for (const Check &check : kChecks) {
    if (check.shape == Shape::TrueOnFailure) names.push_back(check.name);
  }
  // The order is that of the table. Giving another check this shape means adding it here as well.
  EXPECT_EQ((std::vector<std::string>{"isWCESupported", "isNCQSupported",
                                      "isSupportLimitMaxRateSATA", "isSupportDegradedMedia",
                                      "isCtrlInSafeModeBoot", "isSupportThermalPollInterval",
                                      "isSupportNVCacheErase", "isSupportExtendedSSCSize"}),
            names);
  failOpcode(VX_DCMD_CTRL_GET_INFO, 0x0C);
  // These three compute their answers and are not table rows; one answers true on a failed read
  // and two answer false.
  EXPECT_TRUE(data().isSupportVxArrayExt());
  EXPECT_FALSE(data().isCtrlASD());
  EXPECT_FALSE(data().isTransportReadySupported());
  // A failure does not read as "supported".
  EXPECT_EQ(0u, data().isSupportDisableSESMonitoring());
}

TEST_F(CtrlChecks, ChecksOfTwoBits) {
  struct Case {
    uint32_t raidLevels;
    uint32_t ops5;
    uint32_t ops6;
    uint32_t hw;
    uint32_t ldOps;
    uint8_t prl11;
    bool arrayExt;
    bool asd;
  };
  const Case cases[] = {
      {0x400, 0x1, 0x1, 0, 0, 1, true, false},
      {0x800, 0x1, 0x0, 0x1000, 0, 1, false, true},
      {0x000, 0x0, 0x1, 0, 1u << 18, 0, false, true},
      {0xC00, 0x0, 0x0, 0, 0, 1, false, false},
  };
  // Either of the RAID level bits 0x400 and 0x800 is enough for PRL11. The ASD answer is true with
  // bit 12 of hw_present in the second row and with bit 18 of ld_operations in the third.
  for (const Case &c : cases) {
    editController([&](nlohmann::json &s) {
      s["raid_levels"] = c.raidLevels;
      s["adapter_operations5"] = c.ops5;
      s["adapter_operations6"] = c.ops6;
      s["hw_present"] = c.hw;
      s["ld_operations"] = c.ldOps;
      // The layout given here decides the extended-array answer, not bit 0 of the words above: the
      // second row sets that bit in adapter_operations5 and still expects false.
      s["config"] = {{"extended_arrays", c.arrayExt}};
    });
    reopen();
    uint8_t prl11 = 9;
    EXPECT_EQ(0u, data().isPRL11Supported(&prl11));
    EXPECT_EQ(c.prl11, prl11);
    EXPECT_EQ(c.arrayExt, data().isSupportVxArrayExt());
    EXPECT_EQ(c.asd, data().isCtrlASD());
  }
}

TEST_F(CtrlChecks, BatteryPresence) {
  uint8_t flag = 9;
  EXPECT_EQ(0u, data().isBBUPresent(&flag));
  EXPECT_EQ(1, flag);
  // No battery: status 34 from the firmware, answered as "not present" with that status.
  open("ctrl_no_battery.json");
  flag = 9;
  EXPECT_EQ(34u, data().isBBUPresent(&flag));
  EXPECT_EQ(0, flag);
  // 34 even when the module bit says a module is fitted.
  open("ctrl_plain.json");
  failOpcode(VX_DCMD_BBU_GET_STATUS, 34);
  flag = 9;
  EXPECT_EQ(34u, data().isBBUPresent(&flag));
  EXPECT_EQ(0, flag);
  // Another failure with a module fitted leaves the flag as it was.
  open("ctrl_plain.json");
  // The failure stays in force to the end of the test, so isBbuPackPresent meets it too. The two
  // checks treat the flag differently, so callers should look at the status first.
  failOpcode(VX_DCMD_BBU_GET_STATUS, 0x0C);
  flag = 9;
  EXPECT_EQ(0x0Cu, data().isBBUPresent(&flag));
  EXPECT_EQ(9, flag);
  // isBbuPackPresent stores 0 and the status when the status cannot be read.
  flag = 9;
  EXPECT_EQ(0x0Cu, data().isBbuPackPresent(&flag));
  EXPECT_EQ(0, flag);
}

TEST_F(CtrlChecks, PassPhraseError) {
  struct Case {
    uint32_t statusFlags;
    uint8_t error;
  } const cases[] = {{0x0, 1}, {0x2, 0}, {0x6, 1}, {0x4, 1}};
  // There is no error only when bit 1 is set and bit 2 is clear: 0x2 gives 0, while 0x6 gives 1
  // because of the extra bit.
  for (const Case &c : cases) {
    editController([&](nlohmann::json &s) { s["status_flags"] = c.statusFlags; });
    reopen();
    uint8_t flag = 9;
    EXPECT_EQ(0u, data().isPassPhraseError(&flag));
    EXPECT_EQ(c.error, flag) << c.statusFlags;
  }
}

TEST_F(CtrlChecks, ConfigurationChangesAllowed) {
  struct Case {
    bool validates;
    uint32_t allowed;
    uint8_t add;
    uint8_t clear;
    uint64_t requests;
  } const cases[] = {{false, 0, 1, 1, 1}, {true, 0, 0, 0, 3}, {true, 1, 1, 0, 3}, {true, 2, 0, 1, 3}};
  // Without bit 22 of adapter_operations both answers are 1 and only the information is read. With
  // it, bit 0 of the allowed word permits adding and bit 1 clearing, and the two calls add a
  // request each: 1 + 2 = 3.
  for (const Case &c : cases) {
    editController([&](nlohmann::json &s) {
      s["adapter_operations"] = c.validates ? (1u << 22) : 0u;
      s["allowed_ops"] = c.allowed;
    });
    reopen();
    resetExchanges();
    uint8_t add = 9, clear = 9;
    EXPECT_EQ(0u, data().isAddConfigAllowed(&add));
    EXPECT_EQ(0u, data().isClearConfigAllowed(&clear));
    EXPECT_EQ(c.add, add);
    EXPECT_EQ(c.clear, clear);
    EXPECT_EQ(c.requests, exchanges()); // the word is read on every call
  }
  // The last case left bit 22 set, so the request is really made; its status is passed on and the
  // output stays as it was.
  failOpcode(VX_DCMD_CFG_GET_ALLOWED_OPS, 0x0C);
  uint8_t add = 9;
  EXPECT_EQ(0x0Cu, data().isAddConfigAllowed(&add));
  EXPECT_EQ(9, add);
}

TEST_F(CtrlChecks, SixtyFourVirtualDriveLimit) {
  // The list query fails: the answer is 1.
  EXPECT_EQ(1, data().isCtrlhas64VDLimit());
  // An empty list, then a list holding id 70, then one whose count runs past its size. Each
  // fits the first read, so the second, the same request, is answered by the first answer.
  auto reply = [&](const char *data) {
    // Each reply is good for one request, so it is queued right before the call that uses it.
    machine().addFault({{"port", 1}, {"opcode", "0x03010100"}, {"action", "reply"},
                        {"count", 1}, {"data", data}});
  };
  reply("10000000000000000000000000000000");
  EXPECT_EQ(0, data().isCtrlhas64VDLimit());
  reply("10000000020000000000000546000000");
  // An id of 70 lies beyond 63, the last of 64 ids counted from 0, and turns the answer from 0 to
  // 1.
  EXPECT_EQ(1, data().isCtrlhas64VDLimit());
  reply("10000000FF0000000000000102030405");
  EXPECT_EQ(0, data().isCtrlhas64VDLimit());
}

TEST_F(CtrlChecks, PhyDisabled) {
  // A connector index of 255 is what marks a PHY as disabled; PHY 2 keeps its connector and
  // answers 0.
  editController([](nlohmann::json &c) { c["phys"][3]["connector_index"] = 255; });
  uint8_t flag = 9;
  EXPECT_EQ(0u, data().isPhyDisable(3, &flag));
  EXPECT_EQ(1, flag);
  EXPECT_EQ(0u, data().isPhyDisable(2, &flag));
  EXPECT_EQ(0, flag);
  flag = 9;
  // The range is the record's 24 entries, 0 to 23; numbers outside it are refused and the flag
  // keeps its 9.
  EXPECT_EQ(0xFFFFFFFFu, data().isPhyDisable(-1, &flag));
  EXPECT_EQ(0xFFFFFFFFu, data().isPhyDisable(24, &flag));
  EXPECT_EQ(9, flag);
}

TEST_F(CtrlChecks, MultiSpanLevels) {
  // Covers every value of the one-byte level. The counter is wider than a byte because a uint8_t
  // would wrap from 255 to 0 and the loop would never end.
  for (unsigned level = 0; level < 256; ++level) {
    // Level 35 lies inside the range 32 to 36 but is not spanned, so a simple range test would be
    // wrong.
    bool spanned = level == 32 || level == 33 || level == 34 || level == 36;
    EXPECT_EQ(spanned, data().isMultiSpanRaidLevel(static_cast<uint8_t>(level))) << level;
  }
  EXPECT_EQ(0u, exchanges());
}

TEST_F(CtrlChecks, ScheduleSupport) {
  EXPECT_TRUE(data().ccSchedSupported());
  // Only status 2 means that there is no schedule. The failure applies once, so the next call
  // meets the one queued after it.
  failOpcode(VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET, 2, 1);
  EXPECT_FALSE(data().ccSchedSupported());
  // Any other failure still counts as a schedule.
  failOpcode(VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET, 0x0C, 1);
  EXPECT_TRUE(data().ccSchedSupported());
  EXPECT_TRUE(data().ccSchedSupported());
  // Four calls ask for the schedule and the first also reads the information: 4 + 1 = 5.
  EXPECT_EQ(5u, exchanges()); // the information once, the schedule every time
}

TEST_F(CtrlChecks, ChecksOnOtherRecords) {
  editController([](nlohmann::json &c) {
    c["properties"]["on_off_properties"] = "0x00008000";
    c["mfc_defaults"]["mfc_options"] = "0x00040000";
    c["mfc_defaults"]["treat_r1e_as_r10"] = 2;
    c["mfc_defaults"]["power_saving_options"] = 0x0F;
    c["battery"]["fw_status"] = "0x00002200";
  });
  uint8_t v = 9;
  EXPECT_EQ(0u, data().isDiskActivityUsedForLocate(&v));
  EXPECT_EQ(1, v);
  EXPECT_EQ(0u, data().is512EmulMFCSupported(&v));
  EXPECT_EQ(0, v);
  EXPECT_EQ(0u, data().isJoinMirrorSupported(&v));
  EXPECT_EQ(1, v);
  // The stored 2 comes back as 1, so this check reduces the field to yes or no.
  EXPECT_EQ(0u, data().isTreatR1EAsR10(&v));
  EXPECT_EQ(1, v);
  // Here the stored value itself comes back, so callers may get more than 0 or 1.
  EXPECT_EQ(0u, data().isPowerSavingsSupported(&v));
  EXPECT_EQ(0x0F, v);
  EXPECT_EQ(0u, data().isBBUTransparentLearnSet(&v));
  EXPECT_EQ(1, v);
  EXPECT_EQ(0u, data().isI2cErrorsDetected(&v));
  EXPECT_EQ(1, v);
  EXPECT_EQ(0u, data().isSlicingSupportedWithSpanning(&v));
  EXPECT_EQ(1, v);
  EXPECT_EQ(0u, data().isSRL03Supported(&v));
  EXPECT_EQ(0, v);
  // Both snapshot checks return 0 without writing, so a caller must preset the output to get a
  // defined value.
  v = 9;
  EXPECT_EQ(0u, data().isAutoSnapshotSupported(&v));
  EXPECT_EQ(0u, data().isAutoDeleteLastSnapshotSupported(&v));
  EXPECT_EQ(9, v);
  uint8_t present = 9, temperature = 9;
  EXPECT_EQ(0u, data().istempSensorCtrlSpt(&present, &temperature));
  EXPECT_EQ(1, present);
  EXPECT_EQ(41, temperature);
  EXPECT_EQ(0u, data().isSSCSupported(&v));
  EXPECT_EQ(1, v);
  EXPECT_TRUE(data().isTransportReadySupported());
}

TEST_F(CtrlChecks, TemperatureCopiedWithoutTheSensor) {
  // Clears the sensor bit. The temperature is copied all the same, so a caller must look at the
  // present flag before using it.
  editController([](nlohmann::json &c) { c["hw_present"] = 0; });
  uint8_t present = 9, temperature = 9;
  EXPECT_EQ(0u, data().istempSensorRocSpt(&present, &temperature));
  EXPECT_EQ(0, present);
  EXPECT_EQ(54, temperature);
}

TEST_F(CtrlChecks, ChecksThatReadTheInformationAfresh) {
  // Fills the held copy first. The edit below is left without a reopen, so held and fresh values
  // differ on purpose.
  ASSERT_EQ(0u, data().getCtlrInfo());
  editController([](nlohmann::json &c) {
    c["status_flags"] = 0x40;
    c["ld_operations"] = 0;
  });
  uint8_t flag = 9;
  EXPECT_EQ(0u, data().isWritePolicy(&flag));
  EXPECT_EQ(0, flag);
  // The held copy is neither used nor changed by isWritePolicy.
  EXPECT_EQ(0x0011F23Fu, data().ctrlInfo()->ld_operations);
  // Unlike isWritePolicy, this check replaces the held copy with what it reads, so ld_operations
  // changes to 0 for later users as well.
  EXPECT_EQ(0u, data().islockKeyRebootRequired(&flag));
  EXPECT_EQ(1, flag);
  EXPECT_EQ(0u, data().ctrlInfo()->ld_operations);
}

TEST_F(CtrlChecks, CompatibilityVersions) {
  editController([](nlohmann::json &c) {
    c["fw_forward_compat_version"] = 3;
    c["fw_backward_compat_version"] = 5;
  });
  uint8_t needed = 9;
  uint16_t fw = 0, app = 9;
  // The application's own version comes back as 0. A forward version of 3 then calls for a newer
  // application, while a backward version of 5 asks nothing of the firmware.
  EXPECT_EQ(0u, data().doesAppNeedToBeUpdated(&needed, &fw, &app));
  EXPECT_EQ(1, needed);
  EXPECT_EQ(3, fw);
  EXPECT_EQ(0, app);
  EXPECT_EQ(0u, data().doesFwNeedToBeUpdated(&needed, &fw, &app));
  EXPECT_EQ(0, needed);
  EXPECT_EQ(5, fw);
}

TEST_F(CtrlChecks, Personalities) {
  EXPECT_TRUE(data().isJBODPersonalitysupported()); // 9: RAID and JBOD
  EXPECT_FALSE(data().isSDSsupported());
  failOpcode(VX_DCMD_CTRL_PERSONALITY_GET, 0x0C);
  // The same check answered true above and nothing was reopened, so the personality is asked for
  // again on each of these calls, and a failure reads as not supported.
  EXPECT_FALSE(data().isJBODPersonalitysupported());
}

}  // namespace ctrl_checks_test
