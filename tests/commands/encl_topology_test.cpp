// The SAS topology walk over the emulated expanders: which enclosures it records, how many
// SMP requests it sends, and where its tables stop.
#include <gtest/gtest.h>

#include <string>

#include "commands/enclosure/encl_topology.h"
#include "emu/emulator.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"
#include "wire/scsi/sas_smp.h"

namespace encl_topology_test {

namespace {

using nlohmann::json;
using test_support::raidController;

// Each walk test shapes an emulated machine, clears the emulator's counters, runs the walk, and
// compares the recorded nodes, links and enclosure table with the SMP requests counted meanwhile.
// Edits and faults have to be in place before the walk. Links refer to nodes by index, with -1 for
// none, so the tests follow a link into the node list to see what a PHY leads to. The last test
// checks the DISCOVER field conversions on plain bytes, with no machine.
uint64_t smpCount(uint8_t function) {
  const auto &by = emu::emulatorStats().bySmpFunction;
  const auto it = by.find(function);
  return it != by.end() ? it->second : 0;
}

// Five hex digits carry n, which makes sixteen in all: address(1) is 0x500605B000100001.
std::string address(int n) {
  char text[24];
  std::snprintf(text, sizeof text, "0x500605B0001%05X", n);
  return text;
}

class TopologyWalk : public ::testing::Test {
 protected:
  int32_t walk() {
    // Without the reset the counts could include requests sent before this walk, and the exact
    // comparisons would fail.
    emu::resetEmulatorStats();
    return topology.getTopology();
  }
  size_t expanders() const {
    size_t n = 0;
    for (const EnclTopology::Node &node : topology.nodes()) {
      n += node.type == EnclTopology::kEdgeExpander || node.type == EnclTopology::kFanoutExpander;
    }
    return n;
  }
  // A chain of expanders of `phys` PHYs: PHY 0 up, PHY 1 down to the next; the first on
  // controller PHY 0.
  void chain(int count, int phys) {
    machine.edit([&](json &m) {
      json list = json::array();
      for (int i = 0; i < count; ++i) {
        json links = json::array();
        if (i == 0) links.push_back({{"phy", 0}, {"controller_phy", 0}});
        // The last expander gets no downward link, so chain(1, 255) has PHY 0 to the controller as
        // its one link.
        if (i + 1 < count) {
          links.push_back({{"phy", 1}, {"expander", address(i + 1)}, {"expander_phy", 0}});
        }
        list.push_back({{"sas_address", address(i)}, {"phys", phys}, {"links", links}});
      }
      raidController(m)["expanders"] = list;
    });
  }

  test_support::EmulatedMachine machine;
  test_support::TestController controller;
  // Members are built in declaration order, so the controller exists before the topology is given
  // it and is destroyed after it.
  EnclTopology topology{controller.get()};
};

TEST_F(TopologyWalk, ACascadeRecordsEachEnclosureWithItsOwnExpander) {
  test_support::patchRaidController(machine, "encl_cascade.json");
  ASSERT_EQ(0, walk());
  const auto &table = topology.enclosurePhyTable();
  ASSERT_EQ(2u, table.size());
  EXPECT_EQ(252, table[0].enclDeviceId);
  EXPECT_EQ(0x500605B0000E0100ull, table[0].expanderAddress);
  EXPECT_EQ(24, table[0].phyCount);
  EXPECT_EQ(70, table[1].enclDeviceId);
  EXPECT_EQ(0x500605B0000E0200ull, table[1].expanderAddress);
  EXPECT_EQ(16, table[1].phyCount);
  // Four controller PHYs lead to one expander, walked once.
  ASSERT_EQ(16u, topology.controllerLinks().size());
  const int32_t first = topology.controllerLinks()[0].node;
  for (int i = 1; i < 4; ++i) EXPECT_EQ(first, topology.controllerLinks()[i].node);
  EXPECT_EQ(2u, expanders());
  EXPECT_EQ(2u, smpCount(kSmpReportGeneral));
  // The drives are end devices the drive list names.
  const EnclTopology::Node &x = topology.nodes()[first];
  const EnclTopology::Link &slot0 = x.links[8];
  // Checked before the index is used, since -1 would read outside the node list.
  ASSERT_GE(slot0.node, 0);
  EXPECT_EQ(8, topology.nodes()[slot0.node].deviceId);
  EXPECT_EQ(EnclTopology::kSspTarget, topology.nodes()[slot0.node].protocols);
  EXPECT_EQ(EnclTopology::kController, x.links[1].type);
  EXPECT_EQ(1, x.links[1].attachedPhy);
}

TEST_F(TopologyWalk, TablesStopAtTheirBounds) {
  // The chain is longer than the table, so the last expander recorded still has a neighbour on PHY
  // 1.
  chain(130, 4);
  ASSERT_EQ(0, walk());
  EXPECT_EQ(EnclTopology::kMaxExpanders, expanders());
  EXPECT_EQ(EnclTopology::kMaxExpanders, smpCount(kSmpReportGeneral)) << "each recorded once";
  // The last recorded expander names one it could not record: that link leads nowhere.
  const EnclTopology::Node &last = topology.nodes().back();
  EXPECT_EQ(-1, last.links[1].node);
  // Of the four PHYs, the one towards the controller is already known, which leaves at most three
  // to ask about.
  EXPECT_LE(smpCount(kSmpDiscover), EnclTopology::kMaxExpanders * 3);
}

TEST_F(TopologyWalk, AnExpanderOf255Phys) {
  // 255 is the largest count one byte holds, the edge for a PHY counter of that width. PHY 0 leads
  // to the controller and needs no request, hence 254.
  chain(1, 255);
  ASSERT_EQ(0, walk());
  ASSERT_EQ(1u, expanders());
  EXPECT_EQ(255u, topology.nodes()[topology.controllerLinks()[0].node].links.size());
  EXPECT_EQ(254u, smpCount(kSmpDiscover));
}

TEST_F(TopologyWalk, WhatRecordsNoEnclosure) {
  // DISCOVER of PHY 23: a virtual SSP target whose address the drive list does not know.
  std::vector<uint8_t> unknown(44, 0);
  unknown[0] = kSmpResponseFrame;
  unknown[1] = kSmpDiscover;
  unknown[12] = 0x10;
  unknown[15] = kSmpProtocolSsp;
  // Writes the attached address 0x5051525354555657.
  for (int i = 0; i < 8; ++i) unknown[24 + i] = static_cast<uint8_t>(0x50 + i);
  unknown[43] = kSmpDiscoverVirtualPhy;
  struct Case {
    const char *what;
    json fault;
  } cases[] = {
      {"an SES device the drive list does not know",
       {{"smp", kSmpDiscover}, {"phy", 23}, {"action", "reply"},
        {"data", test_support::hexOf(unknown.data(), unknown.size())}}},
      {"an expander whose REPORT GENERAL fails",
       {{"smp", kSmpReportGeneral}, {"action", "status"}, {"status", 0x0C}}},
  };
  // Taken before the first edit, so the second case does not start from the machine the first one
  // changed.
  const json pristine = machine.state();
  for (const Case &c : cases) {
    machine.setState(pristine);
    machine.edit([](json &m) {
      raidController(m)["expanders"] = {{{"sas_address", "0x500605B0000E0100"}, {"phys", 24},
                                         {"enclosure", 252},
                                         {"links", {{{"phy", 0}, {"width", 4}, {"controller_phy", 0}}}}}};
    });
    machine.addFault(c.fault);
    // Neither fault fails the walk: the result is 0 and only the table stays empty, unlike a
    // DISCOVER that returns a status.
    EXPECT_EQ(0, walk()) << c.what;
    EXPECT_TRUE(topology.enclosurePhyTable().empty()) << c.what;
  }
}

TEST_F(TopologyWalk, AFailingDiscoverStopsThatExpandersWalk) {
  test_support::patchRaidController(machine, "encl_cascade.json");
  // PHYs 0 to 3 lead to the controller and are not asked, so this fault meets the very first
  // DISCOVER, and its status becomes the result of the walk.
  machine.addFault({{"smp", kSmpDiscover}, {"phy", 4}, {"action", "status"}, {"status", 0x0C}});
  EXPECT_EQ(0x0C, walk());
  EXPECT_EQ(1u, smpCount(kSmpDiscover)) << "the first expander's PHY 4 is its first asked";
  EXPECT_TRUE(topology.enclosurePhyTable().empty());
}

TEST(TopologyConversions, DiscoverFields) {
  struct Case {
    uint8_t smpType, nodeType;
  } types[] = {{0, 0}, {1, 4}, {2, 2}, {3, 3}, {4, 0}, {7, 0}};
  for (const Case &c : types) EXPECT_EQ(c.nodeType, EnclTopology::mapAttachedDeviceType(c.smpType));
  uint8_t response[64] = {};
  // The SATA bit means a host in the initiator byte and a device in the target byte; setting it in
  // both shows that they are kept apart.
  response[kSmpDiscoverInitiators] = kSmpProtocolSsp | kSmpProtocolSata;
  response[kSmpDiscoverTargets] = kSmpProtocolSmp | kSmpProtocolSata;
  EXPECT_EQ(EnclTopology::kSspInitiator | EnclTopology::kSataHost | EnclTopology::kSmpTarget |
                EnclTopology::kSataDevice,
            EnclTopology::setProtocolFlagsFromDiscover(response));
  const uint8_t bytes[8] = {0x50, 0x06, 0x05, 0xB0, 0x00, 0x0E, 0x01, 0x00};
  EXPECT_EQ(0x500605B0000E0100ull, EnclTopology::copyBytesReversed(bytes));
}

}  // namespace

}  // namespace encl_topology_test
