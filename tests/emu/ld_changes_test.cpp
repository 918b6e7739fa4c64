// The emulator's answers to the virtual-drive changes: the properties write and its refusals,
// hide and unhide (one drive or its whole group), make secure, disable PI, remove blocked
// access, and the GUID list of a two-node controller.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_info.h"

namespace ld_changes_test {

namespace {

using nlohmann::json;
using test_support::EmulatedMachine;
using test_support::sendRawDcmd;

// Picks the controller on port 1, the one whose state the tests edit and check. Each test builds
// its own EmulatedMachine first, since the requests name no machine, then shapes the JSON state
// with edit, sends raw requests and checks the status, the reply bytes or the state. Property
// tests run in a circle: propsOf reads a drive's record, the test alters some fields, writeProps
// sends the whole record back, and a second propsOf shows what took effect.
json &ctrl(json &m) { return m["ports"][1]["controller"]; }

// The properties are the first bytes of the drive info reply, so a plain copy of the reply's start
// fills the record. A reply shorter than the record leaves every field zero.
VX_LD_PROP propsOf(uint8_t target) {
  const auto a = sendRawDcmd(VX_DCMD_LD_GET_INFO, {target}, sizeof(VX_LD_INFO));
  VX_LD_PROP p = {};
  if (a.data.size() >= sizeof p) std::memcpy(&p, a.data.data(), sizeof p);
  return p;
}

// Mailbox bytes 2 and 3 are where the bad-block requests below put the drive's sequence number;
// 0xFFFF goes there instead, so one record can be written twice without reading the number again.
uint8_t writeProps(const VX_LD_PROP &p) {
  std::vector<uint8_t> out(sizeof p);
  std::memcpy(out.data(), &p, sizeof p);
  return sendRawDcmd(VX_DCMD_LD_SET_PROPERTIES, {p.ld_ref.target_id, 0, 0xFF, 0xFF}, sizeof p, true, out)
      .status;
}

TEST(LdChanges, PropertiesWriteRefusesValuesNoControllerTakes) {
  EmulatedMachine machine("default_machine.json");
  const VX_LD_PROP base = propsOf(0);
  // Each change spoils one field. The cache bypass size sits above the two lowest bits, so size 3
  // is written as 3 << 2 = 12, and filling the name leaves no room for its closing zero.
  struct Case {
    const char *what;
    void (*change)(VX_LD_PROP &);
  } cases[] = {
      {"access 1", [](VX_LD_PROP &p) { p.access_policy = 1; }},
      {"access 15", [](VX_LD_PROP &p) { p.access_policy = 15; }},
      {"disk cache 3", [](VX_LD_PROP &p) { p.disk_cache_policy = 3; }},
      {"power 3", [](VX_LD_PROP &p) { p.power_policy = 3; }},
      {"cache bypass size 3", [](VX_LD_PROP &p) { p.cache_bypass = 3 << 2; }},
      {"name without end", [](VX_LD_PROP &p) { std::memset(p.name, 'x', sizeof p.name); }},
  };
  const json before = machine.state();
  for (const Case &c : cases) {
    // A fresh copy for each case, or the bad value of an earlier case would cause the refusal.
    VX_LD_PROP p = base;
    c.change(p);
    EXPECT_EQ(0x03, writeProps(p)) << c.what;
    EXPECT_EQ(before, machine.state()) << c.what;
  }
  // The accepted side of the same limits: power policy 254 passes though 3 does not, and disk
  // cache 2 is the neighbour of the refused 3.
  VX_LD_PROP p = base;
  p.power_policy = 254;
  p.disk_cache_policy = 2;
  EXPECT_EQ(0, writeProps(p));
  EXPECT_EQ(254, propsOf(0).power_policy);
}

TEST(LdChanges, WriteBackRunsAsWriteThroughWithoutCacheProtection) {
  EmulatedMachine machine("default_machine.json");
  machine.edit([](json &m) { ctrl(m).erase("battery"); });
  VX_LD_PROP p = propsOf(0);
  p.default_cache_policy = VX_LD_CACHE_WRITE_BACK;
  EXPECT_EQ(0, writeProps(p));
  // The write is accepted, yet the policy in force lacks the write-back bit: the default is what
  // was asked for, the current one what runs.
  EXPECT_EQ(0, propsOf(0).current_cache_policy & VX_LD_CACHE_WRITE_BACK);
  p.default_cache_policy = VX_LD_CACHE_WRITE_BACK | VX_LD_CACHE_BAD_BBU;
  EXPECT_EQ(0, writeProps(p));
  EXPECT_EQ(VX_LD_CACHE_WRITE_BACK, propsOf(0).current_cache_policy & VX_LD_CACHE_WRITE_BACK)
      << "always write back";
}

// The bad-block log answers as the controller's LD operations say (bit 9): read, listed and
// cleared while it is on, refused with 1 while it is off.
TEST(LdChanges, BadBlockLogFollowsTheLdOperations) {
  EmulatedMachine machine("default_machine.json");
  machine.edit([](json &m) { ctrl(m)["config"]["lds"][0]["bbm_log"] = {{"corrected", 2}, {"uncorrected", 1}}; });
  const VX_LD_REF ref = propsOf(0).ld_ref;
  // The sequence number goes low byte first: 0x0102 would be sent as 02, 01.
  const std::vector<uint8_t> mailbox = {0, 0, uint8_t(ref.seq_num), uint8_t(ref.seq_num >> 8)};
  auto log = sendRawDcmd(VX_DCMD_LD_BBM_LOG_GET, mailbox, 32);
  ASSERT_EQ(0, log.status);
  EXPECT_EQ(2, log.data[0]);
  EXPECT_EQ(1, log.data[8]);
  // Bit 9 is 0x200, and the digit for bits 8 to 11 in 0x0011F03F is 0, so the log is off while
  // other operations stay on.
  machine.edit([](json &m) { ctrl(m)["ld_operations"] = "0x0011F03F"; });
  EXPECT_EQ(1, sendRawDcmd(VX_DCMD_LD_BBM_LOG_GET, mailbox, 32).status);
  EXPECT_EQ(1, sendRawDcmd(VX_DCMD_LD_BBM_LOG_LIST_GET, {}, 8 + 32 * 8).status);
  EXPECT_EQ(1, sendRawDcmd(VX_DCMD_LD_BBM_CLEAR, mailbox, 0).status);
  // The refused clear must leave the stored count alone.
  EXPECT_EQ(2, machine.state()["ports"][1]["controller"]["config"]["lds"][0]["bbm_log"]["corrected"]);
}

TEST(LdChanges, HideOneOrTheGroup) {
  EmulatedMachine machine("default_machine.json");
  const json group = test_support::fixtureJson("cfg_two_vds_one_array.json");
  machine.edit([&group](json &m) { ctrl(m)["config"] = group["config"]; });
  const uint8_t first = 0, second = 7;  // two drives on one array
  // The fifth mailbox byte chooses the reach: 0 for the named drive, 1 for each drive on its
  // array.
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_LD_HIDE, {first, 0, 0xFF, 0xFF, 0}, 0).status);
  EXPECT_EQ(VX_LD_ACCESS_HIDDEN, propsOf(first).access_policy);
  EXPECT_NE(VX_LD_ACCESS_HIDDEN, propsOf(second).access_policy);
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_LD_HIDE, {first, 0, 0xFF, 0xFF, 1}, 0).status);
  EXPECT_EQ(VX_LD_ACCESS_HIDDEN, propsOf(second).access_policy) << "the whole group";
  // The record read back carries the hidden access policy, so this write changes only no_bgi.
  VX_LD_PROP hidden = propsOf(first);
  hidden.no_bgi = 1;
  EXPECT_EQ(0, writeProps(hidden)) << "a hidden drive's access may stay as it is";
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_LD_UNHIDE, {first, 0, 0xFF, 0xFF, 1}, 0).status);
  EXPECT_EQ(0, propsOf(first).access_policy);
  EXPECT_EQ(0, propsOf(second).access_policy);
  EXPECT_EQ(0x0C, sendRawDcmd(VX_DCMD_LD_HIDE, {77, 0, 0xFF, 0xFF, 0}, 0).status);
}

TEST(LdChanges, SecurePiAndBlockedAccess) {
  EmulatedMachine machine("default_machine.json");
  const json before = machine.state();
  EXPECT_EQ(0x42, sendRawDcmd(VX_DCMD_LD_MAKE_SECURE, {0, 0, 0xFF, 0xFF}, 0).status) << "no key";
  machine.edit([](json &m) { ctrl(m)["key_id"] = "VX-KEY-1"; });
  EXPECT_EQ(0x42, sendRawDcmd(VX_DCMD_LD_MAKE_SECURE, {0, 0, 0xFF, 0xFF}, 0).status) << "not SED";
  machine.edit([](json &m) {
    // A key alone was not enough: the same request got 0x42 again until these drives were marked.
    for (int i = 0; i < 3; ++i) ctrl(m)["drives"][i]["security_flags"] = 1;
  });
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_LD_MAKE_SECURE, {0, 0, 0xFF, 0xFF}, 0).status);
  const auto info = sendRawDcmd(VX_DCMD_LD_GET_INFO, {0}, sizeof(VX_LD_INFO));
  EXPECT_EQ(1, info.data[32 + 10]) << "encryption type";

  EXPECT_EQ(0x64, sendRawDcmd(VX_DCMD_LD_DISABLE_PI, {0, 0, 0xFF, 0xFF}, 0).status);
  machine.edit([](json &m) { ctrl(m)["config"]["lds"][0]["pi"] = 1; });
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_LD_DISABLE_PI, {0, 0, 0xFF, 0xFF}, 0).status);

  machine.edit([](json &m) {
    for (int i = 0; i < 2; ++i) ctrl(m)["config"]["lds"][i]["current_access"] = 3;
  });
  // Target 255 names no single drive: one request clears the block on both drives set above.
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_LD_REMOVE_BLOCKED_ACCESS, {255, 0, 0xFF, 0xFF}, 0).status);
  for (uint8_t t : {0, 1}) {
    const auto a = sendRawDcmd(VX_DCMD_LD_GET_INFO, {t}, sizeof(VX_LD_INFO));
    EXPECT_EQ(0, a.data[32 + 19]) << "current access of " << int(t);
  }
}

TEST(LdChanges, GuidListOnTwoNodes) {
  EmulatedMachine machine("default_machine.json");
  EXPECT_EQ(0x01, sendRawDcmd(VX_DCMD_LD_LIST_QUERY_EXT, {}, 40).status);
  machine.edit([](json &m) { ctrl(m)["max_ha_nodes"] = 2; });
  // The first word gives the size of the whole list, 8 bytes of head plus both entries, and the
  // second the count; the next request uses that size to fetch it all.
  const auto head = sendRawDcmd(VX_DCMD_LD_LIST_QUERY_EXT, {}, 40);
  ASSERT_EQ(0, head.status);
  uint32_t size = 0, count = 0;
  std::memcpy(&size, head.data.data(), 4);
  std::memcpy(&count, head.data.data() + 4, 4);
  EXPECT_EQ(2u, count);
  EXPECT_EQ(8u + 2 * sizeof(VX_LD_GUID_ENTRY), size);
  const auto whole = sendRawDcmd(VX_DCMD_LD_LIST_QUERY_EXT, {}, size);
  EXPECT_EQ(1, whole.data[8 + 32]) << "the second entry's target id";
}

}  // namespace

}  // namespace ld_changes_test
