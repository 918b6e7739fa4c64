// The library's view of the fabric behind an adapter, against the emulated machine: the
// topology record (1/6), the emulated PHY and lane connection records, the PHY loop-back test,
// the PHY reset, the PHY-state write of SAS IO unit page 1, and the controller PHY through
// which a drive is reached.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "emu/emulator.h"
#include "tarnlib/copy_trait.h"
#include "tarnlib/phy_topology.h"
#include "tarnlib/tarnlib.h"
#include "tests/support/emulated_machine.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/messages.h"
#include "wire/vki/ctrl_diag.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_pd_info.h"
#include "wire/vki/vx_pd_list.h"

namespace phy_topology_test {

namespace {

using nlohmann::json;
using tarnlib_test::block;
using test_support::EmulatedMachine;

using tarnlib_test::kIt;
using tarnlib_test::kIr3;

// Starts the library copy behind the entry point and shuts it down again when the scope ends.
// Declare it after the EmulatedMachine: locals are destroyed in reverse order, so the library
// exits while its machine still exists. The start status is kept rather than asserted, as a
// constructor cannot end the test; the test checks it.
struct Library {
  explicit Library(TL_ENTRY e) : entry(e) {
    TL_CTRL_LIST_S list = {};
    started = tarnlib_test::initLibrary(entry, &list);
  }
  ~Library() { tarnlib_test::exitLibrary(entry); }
  TL_ENTRY entry;
  TL_STATUS started;
};

// Copies the value out, because fields in these byte records need not be aligned for their type.
// There is no bounds check: offset plus the size of T must lie within the vector.
template <typename T> T at(const std::vector<uint8_t> &r, size_t offset) {
  T v{};
  std::memcpy(&v, r.data() + offset, sizeof v);
  return v;
}

// The topology record of an adapter: its status, and the record cut to its size.
TL_STATUS topology(TL_ENTRY entry, uint32_t ctrlId, std::vector<uint8_t> *record,
                   uint32_t room = 65536) {
  // The fill makes bytes the library never wrote stand out from real zeros.
  record->assign(room, 0xEE);
  TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_TOPOLOGY, ctrlId, record->data(), room);
  const TL_STATUS status = entry(&b);
  // The call replaces dataSize with the record's own size. When that exceeds the room, the vector
  // keeps its full length, since growing it would add bytes the library never returned.
  if (b.dataSize <= room) record->resize(b.dataSize);
  return status;
}

// One 8-byte PHY entry of the root, which starts at byte 8 of the record. PHY 4's entry starts at
// byte 40: attached PHY at 40, type at 41, node offset at 42 and 43.
struct RootPhy {
  uint8_t attachedPhy, type;
  uint16_t offset;
};
RootPhy rootPhy(const std::vector<uint8_t> &r, size_t i) {
  return {r[8 + 8 * i], r[9 + 8 * i], at<uint16_t>(r, 10 + 8 * i)};
}
// An expander's PHY entry is also 8 bytes but is laid out differently from the root's: the type
// comes first and the node offset sits at byte 4. For PHY 20 the type is at node + 176 and the
// offset at node + 180.
struct ExpanderPhy {
  uint8_t type, attachedPhy;
  uint16_t offset;
};
ExpanderPhy expanderPhy(const std::vector<uint8_t> &r, size_t node, size_t p) {
  return {r[node + 16 + 8 * p], r[node + 17 + 8 * p], at<uint16_t>(r, node + 20 + 8 * p)};
}

// The nodes of a record by type, walking it from the root as the nodes follow each other.
std::vector<size_t> nodesOf(const std::vector<uint8_t> &r, uint8_t type) {
  std::vector<size_t> found;
  // The root takes the first 200 bytes. An end device has a fixed size; any other node is measured
  // as an expander, so one of 24 PHYs takes 16 + 8 * 24 = 208 bytes. The record must already be
  // cut to its size, or the walk would read the fill bytes as nodes.
  for (size_t off = 200; off < r.size();) {
    if (r[off] == type) found.push_back(off);
    if (r[off] == TL_TOPO_END_DEVICE) {
      off += sizeof(TL_TOPO_END_DEVICE_S);
    } else {
      off += 16 + 8 * size_t{r[off + 1]};
    }
  }
  return found;
}

// Sends a firmware opcode through the library's DCMD pass-through. The input block lives on this
// stack frame and points at the caller's data, so both must last until entry returns.
TL_STATUS emulated(TL_ENTRY entry, uint32_t ctrlId, uint32_t opcode, void *data, uint32_t length,
                   uint8_t seconds = 0) {
  TL_DCMD_INPUT_S input = {};
  input.dataTransferLength = length;
  input.opcode = opcode;
  // Only the loop-back test passes a time here; the other callers leave it at 0.
  input.args[8] = seconds;
  input.pData = data;
  TL_LIB_CMD_PARAM_S b = block(TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, ctrlId, &input, sizeof input);
  b.cmdParam_1b[0] = 1;
  return entry(&b);
}

uint64_t clockOffset(EmulatedMachine &machine) {
  const json m = machine.state();
  // A state without a clock counts as offset 0. Tests subtract two readings, so time that passed
  // before the first one drops out.
  return m.contains("clock") ? m["clock"].value("offset_ms", uint64_t{0}) : 0;
}

// The library's device id of the drive with that SAS address.
uint16_t deviceIdOf(TL_ENTRY entry, uint32_t ctrlId, uint64_t sasAddress) {
  // Room for the 8-byte head and 256 entries of 24 bytes, 6152 bytes in all. The loop below stops
  // at 256 as well, so a larger count cannot lead it past the buffer.
  std::vector<uint8_t> list(8 + 24 * 256, 0);
  TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, ctrlId, list.data(),
                               static_cast<uint32_t>(list.size()));
  if (entry(&b) != TL_SUCCESS) return 0xFFFF;
  for (uint32_t i = 0; i < at<uint32_t>(list, 4) && i < 256; ++i) {
    VX_PD_ADDRESS a;
    std::memcpy(&a, list.data() + 8 + i * sizeof a, sizeof a);
    // Either address matches, so a dual-ported drive is found by whichever of its ports the test
    // names. 0xFFFF stands both for a failed list and for a drive not in it, so callers check for
    // it before using the id.
    if (a.sas_address == sasAddress || a.sas_address2 == sasAddress) return a.device_id;
  }
  return 0xFFFF;
}

}  // namespace

TEST(Topology, NothingAttachedIsTheRootAlone) {
  EmulatedMachine machine("it_no_drives.json");
  Library it(ProcessLibCommandIT);
  ASSERT_EQ(TL_SUCCESS, it.started);
  std::vector<uint8_t> r;
  EXPECT_EQ(TL_SUCCESS, topology(ProcessLibCommandIT, kIt, &r));
  // Asserted rather than expected, because the reads below rely on these 200 bytes. Bytes 2 and 3
  // repeat the record's size and byte 7 holds the root's PHY count.
  ASSERT_EQ(200u, r.size());
  EXPECT_EQ(TL_TOPO_CONTROLLER, r[0]);
  EXPECT_EQ(200, at<uint16_t>(r, 2));
  EXPECT_EQ(8, r[7]);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(TL_TOPO_NO_DEVICE, rootPhy(r, i).type) << i;
    EXPECT_EQ(200, rootPhy(r, i).offset) << i; // the record's end as it was
  }
}

TEST(Topology, AWidePortLinksOneExpanderWhoseBackLinksSitAtTheAttachedPhys) {
  EmulatedMachine machine;  // PHYs 0-3 to expander PHYs 0-3; a SATA disk on PHY 4
  Library it(ProcessLibCommandIT);
  ASSERT_EQ(TL_SUCCESS, it.started);
  std::vector<uint8_t> r;
  EXPECT_EQ(TL_SUCCESS, topology(ProcessLibCommandIT, kIt, &r));
  ASSERT_GE(r.size(), 200u);
  EXPECT_EQ(r.size(), at<uint16_t>(r, 2));
  const std::vector<size_t> expanders = nodesOf(r, TL_TOPO_EDGE_EXPANDER);
  ASSERT_EQ(1u, expanders.size());
  const size_t x = expanders[0];
  EXPECT_EQ(0x500605B0090A1CC0ull, at<uint64_t>(r, x + 8));
  EXPECT_EQ(24, r[x + 1]);
  // Each link is checked from both ends: root PHY i names the expander's node and its PHY i, and
  // that PHY names root PHY i. The way back has offset 0 because the root is the first node of the
  // record.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(TL_TOPO_EDGE_EXPANDER, rootPhy(r, i).type);
    EXPECT_EQ(x, rootPhy(r, i).offset);
    EXPECT_EQ(i, rootPhy(r, i).attachedPhy);
    const ExpanderPhy back = expanderPhy(r, x, i);
    EXPECT_EQ(TL_TOPO_CONTROLLER, back.type);
    EXPECT_EQ(i, back.attachedPhy);
    EXPECT_EQ(0, back.offset);
  }
  // PHY 4's disk, and the enclosure's drives and SES device behind the expander.
  EXPECT_EQ(TL_TOPO_END_DEVICE, rootPhy(r, 4).type);
  // Follows the offset to the node itself, so a link with the right type but the wrong target
  // fails.
  EXPECT_EQ(TL_TOPO_END_DEVICE, r[rootPhy(r, 4).offset]);
  EXPECT_EQ(TL_TOPO_NO_DEVICE, rootPhy(r, 5).type);
  // One disk on PHY 4 and six devices behind the expander.
  EXPECT_EQ(7u, nodesOf(r, TL_TOPO_END_DEVICE).size());
  for (size_t node : nodesOf(r, TL_TOPO_END_DEVICE)) {
    EXPECT_NE(0xFFFF, at<uint16_t>(r, node + 2)) << node; // every one is in the drive list
    // Byte 1 of an end device counts its paths; the dual-path test below expects 2 there.
    EXPECT_EQ(1, r[node + 1]);
  }
}

TEST(Topology, ADualPortedDriveThroughTwoExpandersIsOneNodeOfTwoPaths) {
  for (TL_ENTRY entry : {ProcessLibCommandIT, ProcessLibCommandIR3}) {
    const bool itCopy = entry == ProcessLibCommandIT;
    SCOPED_TRACE(itCopy ? "IT" : "IR3");
    EmulatedMachine machine("it_dual_path.json");
    if (!itCopy) {
      // The same fabric behind the IR3 adapter, which learns it by SMP.
      machine.edit([](json &m) {
        // Port 3 holds the IR3 adapter and port 2 the IT one. The edit comes before the library
        // starts, so startup already sees the copied fabric. The adapter's volumes are removed
        // along with the drives it had before.
        json &ir3 = m["ports"][3]["adapter"];
        const json &itAdapter = m["ports"][2]["adapter"];
        for (const char *k : {"expanders", "enclosures", "drives"}) ir3[k] = itAdapter[k];
        ir3.erase("volumes");
      });
    }
    Library lib(entry);
    ASSERT_EQ(TL_SUCCESS, lib.started);
    std::vector<uint8_t> r;
    EXPECT_EQ(TL_SUCCESS, topology(entry, itCopy ? kIt : kIr3, &r));
    EXPECT_EQ(2u, nodesOf(r, TL_TOPO_EDGE_EXPANDER).size());
    size_t dual = 0;
    for (size_t node : nodesOf(r, TL_TOPO_END_DEVICE)) {
      // The first path's address is at node + 12 and the second's 16 bytes further on, at node +
      // 28. Only the node that starts with this drive's first address is examined.
      if (at<uint64_t>(r, node + 12) != 0x5000C500D4E50001ull) continue;
      ++dual;
      EXPECT_EQ(2, r[node + 1]);
      EXPECT_EQ(0x5000C500D4E50002ull, at<uint64_t>(r, node + 28));
      // Both expanders' PHYs of the drive's slot link to it.
      int links = 0;
      for (size_t x : nodesOf(r, TL_TOPO_EDGE_EXPANDER)) {
        for (size_t p = 0; p < r[x + 1]; ++p) {
          const ExpanderPhy e = expanderPhy(r, x, p);
          // Counts the expander PHYs whose offset is exactly this node. Two nodes for the one
          // drive would split the links between them, and the count would fall short of 2.
          links += e.type == TL_TOPO_END_DEVICE && e.offset == node ? 1 : 0;
        }
      }
      EXPECT_EQ(2, links);
    }
    // Also catches a record in which the drive never appears, where the checks inside the loop
    // would not have run at all.
    EXPECT_EQ(1u, dual);
  }
}

TEST(Topology, ExpandersCabledInALoopAreEachVisitedOnce) {
  EmulatedMachine machine;
  // A ring: the adapter's expander, a second one on its PHY 20, a third on the second's PHY
  // 20, and the third back on the first's PHY 21.
  machine.edit([](json &m) {
    json &a = m["ports"][2]["adapter"];
    // Each new expander declares its own end of a cable: here its PHY 0 goes to PHY 20 of the
    // built-in expander.
    a["expanders"].push_back({{"device_id", 20}, {"sas_address", "0x500605B0090A2000"}, {"phys", 24},
                              {"links", {{{"phy", 0}, {"expander", "0x500605B0090A1CC0"}, {"expander_phy", 20}}}}});
    a["expanders"].push_back({{"device_id", 21}, {"sas_address", "0x500605B0090A2100"}, {"phys", 24},
                              {"links", {{{"phy", 0}, {"expander", "0x500605B0090A2000"}, {"expander_phy", 20}},
                                         {{"phy", 1}, {"expander", "0x500605B0090A1CC0"}, {"expander_phy", 21}}}}});
  });
  for (TL_ENTRY entry : {ProcessLibCommandIT}) {
    Library lib(entry);
    ASSERT_EQ(TL_SUCCESS, lib.started);
    std::vector<uint8_t> r;
    EXPECT_EQ(TL_SUCCESS, topology(entry, kIt, &r));
    const std::vector<size_t> x = nodesOf(r, TL_TOPO_EDGE_EXPANDER);
    ASSERT_EQ(3u, x.size());
    std::set<uint64_t> addresses;
    for (size_t node : x) addresses.insert(at<uint64_t>(r, node + 8));
    // Three nodes alone would not prove the point, as one expander could appear twice and another
    // be missing; three different addresses rule that out.
    EXPECT_EQ(3u, addresses.size());
    // The first expander's PHYs 20 and 21 reach the other two; each of them links back.
    EXPECT_EQ(x[1], expanderPhy(r, x[0], 20).offset);
    // The nodes stand in the order the walk met them: x[1] is the expander on PHY 20 and x[2] the
    // one on PHY 21. The lines below check the ring's remaining link ends, including x[1] to x[2].
    EXPECT_EQ(x[2], expanderPhy(r, x[0], 21).offset);
    EXPECT_EQ(x[0], expanderPhy(r, x[1], 0).offset);
    EXPECT_EQ(x[2], expanderPhy(r, x[1], 20).offset);
    EXPECT_EQ(x[1], expanderPhy(r, x[2], 0).offset);
    EXPECT_EQ(x[0], expanderPhy(r, x[2], 1).offset);
  }
}

TEST(Topology, TheWalkStopsAt128ExpandersOf128Phys) {
  EmulatedMachine machine("it_no_drives.json");
  // 130 expanders in a chain behind PHYs 0-3, the first of 200 PHYs.
  machine.edit([](json &m) {
    json chain = json::array();
    for (int i = 0; i < 130; ++i) {
      char address[24];
      // The index fills the last six hex digits, so every expander gets its own address: number
      // 129 becomes 0x500605B00D000081.
      std::snprintf(address, sizeof address, "0x500605B00D%06X", i);
      // Only the first expander is cabled to the controller, four PHYs wide. Each later one joins
      // its PHY 0 to PHY 7 of the expander before it, so the walk has to go down the whole chain.
      json link = i == 0 ? json{{"phy", 0}, {"width", 4}, {"controller_phy", 0}}
                         : json{{"phy", 0}, {"expander", chain[i - 1]["sas_address"]}, {"expander_phy", 7}};
      chain.push_back({{"device_id", 400 + i}, {"sas_address", address}, {"phys", i == 0 ? 200 : 8},
                       {"links", {link}}});
    }
    m["ports"][2]["adapter"]["expanders"] = chain;
  });
  Library it(ProcessLibCommandIT);
  ASSERT_EQ(TL_SUCCESS, it.started);
  std::vector<uint8_t> r;
  topology(ProcessLibCommandIT, kIt, &r);
  const std::vector<size_t> x = nodesOf(r, TL_TOPO_EDGE_EXPANDER);
  // The last two of the 130 are left out.
  EXPECT_EQ(128u, x.size());
  ASSERT_FALSE(x.empty());
  EXPECT_EQ(128, r[x[0] + 1]);  // the PHY marks hold 128
  // The root takes 200 bytes, the first expander 16 + 8 * 128 = 1040 and the other 127 take 80
  // each. That makes 11400, well within the 16-bit size field.
  EXPECT_EQ(r.size(), at<uint16_t>(r, 2));
}

TEST(Topology, TooSmallABufferTakesItsBytesAndNamesTheSizeNeeded) {
  EmulatedMachine machine;
  Library it(ProcessLibCommandIT);
  std::vector<uint8_t> whole;
  ASSERT_EQ(TL_SUCCESS, topology(ProcessLibCommandIT, kIt, &whole));
  // The vector is twice the size the call is told, so a write past byte 100 lands in memory the
  // test owns and can inspect.
  std::vector<uint8_t> part(200, 0xEE);
  TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_TOPOLOGY, kIt, part.data(), 100);
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, ProcessLibCommandIT(&b));
  EXPECT_EQ(whole.size(), b.dataSize);
  // The compared bytes include the size field at bytes 2 and 3, so even the cut record states the
  // size of the whole one.
  EXPECT_EQ(0, std::memcmp(part.data(), whole.data(), 100));
  EXPECT_EQ(0xEE, part[100]); // nothing past the caller's size
}

TEST(Topology, AnAdapterBehindNoExpanderOnIr3) {
  EmulatedMachine machine;  // four drives on the IR3 adapter's PHYs 0-3
  emu::resetEmulatorStats(); // the counts of this test alone, whatever ran before it
  Library ir3(ProcessLibCommandIR3);
  ASSERT_EQ(TL_SUCCESS, ir3.started);
  std::vector<uint8_t> r;
  EXPECT_EQ(TL_SUCCESS, topology(ProcessLibCommandIR3, kIr3, &r));
  // Four end-device nodes of 44 bytes follow the root, 376 bytes in all.
  EXPECT_EQ(200u + 4 * 44, r.size());
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(TL_TOPO_END_DEVICE, rootPhy(r, i).type);
  // Without an expander there is nothing to ask by SMP, so no such request may have been sent.
  EXPECT_EQ(0u, emu::emulatorStats().bySmpFunction.size());
}

TEST(PhyConnections, EntriesFromTheAttachedDevicesAndZeroWhereNothingIsAttached) {
  EmulatedMachine machine;
  Library it(ProcessLibCommandIT);
  VX_SAS_PHY_CONNECTIONS conn;
  std::memset(&conn, 0xAB, sizeof conn);  // what the caller's buffer held
  ASSERT_EQ(TL_SUCCESS, emulated(ProcessLibCommandIT, kIt, VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS,
                                 &conn, sizeof conn));
  EXPECT_EQ(8u, conn.count);
  struct Case {
    uint32_t phy;
    uint64_t address;
    uint8_t attachedPhy;
    uint32_t lowBits;  // bits 0-9
  };
  // The low bits combine the device type in bits 0-2 with a protocol bit: 2 | 1 << 7 is 0x82 for
  // the expander and 1 | 1 << 3 is 0x09 for the disk.
  const Case cases[] = {
      {0, 0x500605B0090A1CC0ull, 0, 2 | 1u << 7},  // edge expander, SMP target
      {3, 0x500605B0090A1CC0ull, 3, 2 | 1u << 7},
      {4, 0x500605B0090A1C04ull, 0, 1 | 1u << 3},  // end device, SATA device
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.phy);
    EXPECT_EQ(c.address, conn.phy[c.phy].sas_address);
    EXPECT_EQ(c.attachedPhy, conn.phy[c.phy].attached_phy);
    EXPECT_EQ(c.lowBits, conn.phy[c.phy].phy_info & 0x3FF);
    // With the 0xAB fill the upper 22 bits read 0xABABA800, so PHY 0's whole word becomes
    // 0xABABA882. Code that clears the word before setting the low bits fails here.
    EXPECT_EQ(0xABABABABu & ~0x3FFu, conn.phy[c.phy].phy_info & ~0x3FFu); // the rest kept
  }
  // A PHY with nothing attached is treated the other way: its whole entry is cleared and nothing
  // of the fill survives.
  for (uint32_t phy = 5; phy < 8; ++phy) {
    const VX_SAS_PHY_CONNECTION zero = {};
    EXPECT_EQ(0, std::memcmp(&zero, &conn.phy[phy], sizeof zero)) << phy;
  }
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE,
            emulated(ProcessLibCommandIT, kIt, VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, &conn, 391));
}

TEST(PhyConnections, AFanoutExpanderIsType3) {
  EmulatedMachine machine;
  machine.edit([](json &m) { m["ports"][2]["adapter"]["expanders"][0]["type"] = "fanout"; });
  Library it(ProcessLibCommandIT);
  VX_SAS_PHY_CONNECTIONS conn = {};
  ASSERT_EQ(TL_SUCCESS, emulated(ProcessLibCommandIT, kIt, VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS,
                                 &conn, sizeof conn));
  EXPECT_EQ(3u, conn.phy[0].phy_info & 7);
}

TEST(LaneConnections, LanesFromThePciePagesOnIt) {
  EmulatedMachine machine("it_phys.json");
  Library it(ProcessLibCommandIT);
  VX_PCIE_LANE_CONNECTIONS lanes;
  std::memset(&lanes, 0xAB, sizeof lanes);
  ASSERT_EQ(TL_SUCCESS, emulated(ProcessLibCommandIT, kIt, VX_DCMD_PCIE_GET_LANE_CONNECTIONS,
                                 &lanes, sizeof lanes));
  EXPECT_EQ(4u, lanes.count);
  EXPECT_EQ(0x00A0B1C2D3E40017ull, lanes.lane[0].wwid);
  EXPECT_EQ(0xFFFF, lanes.lane[0].lane_id);
  EXPECT_EQ(0xFF, lanes.lane[0].lane_connector_index);
  // 2.5/5/8 GT/s, width 4, link valid, 16 GT/s from page 1.
  EXPECT_EQ(0x7u | 4u << 9 | 0x8000u | 0x8u << 16, lanes.lane[0].lane_flags);
  EXPECT_EQ(0u, lanes.lane[1].wwid);
  const VX_PCIE_LANE_CONNECTION zero = {};
  // Lane 4 lies past the count of 4, so only clearing the full record can remove the fill from it.
  EXPECT_EQ(0, std::memcmp(&zero, &lanes.lane[4], sizeof zero)); // the record was zeroed

  // The IR3 copy does not emulate the opcode.
  Library ir3(ProcessLibCommandIR3);
  EXPECT_EQ(TL_ERR_INVALID_CMD, emulated(ProcessLibCommandIR3, kIr3, VX_DCMD_PCIE_GET_LANE_CONNECTIONS,
                                         &lanes, sizeof lanes));
}

namespace {

// The reply of the loop-back test: a 72-byte head, then a 24-byte entry for each of eight PHYs,
// 264 bytes in all. Entry 4 starts at byte 168.
struct Loopback {
  std::vector<uint8_t> buffer = std::vector<uint8_t>(72 + 24 * 8, 0);
  uint8_t overall() const { return buffer[68]; }
  uint8_t phys() const { return buffer[69]; }
  VX_PHY_LOOPBACK_ENTRY entry(size_t i) const {
    VX_PHY_LOOPBACK_ENTRY e;
    std::memcpy(&e, buffer.data() + 72 + 24 * i, sizeof e);
    return e;
  }
};

// Every PHY of the built-in IT adapter at 12 Gbit/s once the loop-back has run.
void allAt12(EmulatedMachine &machine) {
  // Replaces the adapter's whole loop-back script, so call it before a test changes single PHYs in
  // it. Rate code 11 is the 0x0B the results show.
  machine.edit([](json &m) {
    json script = json::array();
    for (int i = 0; i < 8; ++i) script.push_back({{"link_rate", 11}});
    m["ports"][2]["adapter"]["loopback"] = {{"phys", script}};
  });
}

}  // namespace

TEST(Loopback, TheTestTimeIsTwoToOneHundredEightySeconds) {
  struct Case {
    uint8_t seconds;
    TL_STATUS status;
    uint64_t waitedMs;
  };
  // Times below 2 are raised to 2 seconds, 180 is the last one accepted, and 181 is refused
  // without any wait.
  const Case cases[] = {{0, TL_SUCCESS, 2000}, {1, TL_SUCCESS, 2000}, {5, TL_SUCCESS, 5000},
                        {180, TL_SUCCESS, 180000}, {181, TL_ERR_PSOC_PARAM, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.seconds));
    EmulatedMachine machine;
    allAt12(machine);
    Library it(ProcessLibCommandIT);
    // Read after the library has started, so that only the test's own wait is measured.
    const uint64_t before = clockOffset(machine);
    const uint64_t controls = emu::emulatorStats().byMpiFunction[MPI_FUNCTION_IO_UNIT_CONTROL];
    Loopback l;
    EXPECT_EQ(c.status, emulated(ProcessLibCommandIT, kIt, VX_DCMD_CTRL_PHY_LOOPBACK_TEST,
                                 l.buffer.data(), static_cast<uint32_t>(l.buffer.size()), c.seconds));
    EXPECT_EQ(c.waitedMs, clockOffset(machine) - before);
    if (c.status != TL_SUCCESS) {
      // The refusal must come before any IO unit control request goes out, error-counter clears
      // included.
      EXPECT_EQ(controls, emu::emulatorStats().byMpiFunction[MPI_FUNCTION_IO_UNIT_CONTROL]);
    } else {
      EXPECT_EQ(0, l.overall());
      EXPECT_EQ(8, l.phys());
    }
  }
}

TEST(Loopback, PhyResultsAndTheOverallStatus) {
  EmulatedMachine machine;
  allAt12(machine);
  machine.edit([](json &m) {
    json &phys = m["ports"][2]["adapter"]["phys"];
    phys[2]["disabled"] = true;
    // The first counter is the invalid dwords and the third the lost syncs, as the values read
    // back below show. PHY 1 therefore fails because of its 3, not because of the 1.
    m["ports"][2]["adapter"]["loopback"]["phys"][1]["error_counters"] = {3, 0, 1, 0};
    m["ports"][2]["adapter"]["loopback"]["phys"][4]["link_rate"] = 10;
    m["ports"][2]["adapter"]["loopback"]["phys"][5]["error_counters"] = {0, 0, 9, 0};
  });
  Library it(ProcessLibCommandIT);
  Loopback l;
  ASSERT_EQ(TL_SUCCESS, emulated(ProcessLibCommandIT, kIt, VX_DCMD_CTRL_PHY_LOOPBACK_TEST,
                                 l.buffer.data(), static_cast<uint32_t>(l.buffer.size())));
  // PHYs 1, 2 and 4 fail here, each for a different reason; a run in which every PHY passes gives
  // 0.
  EXPECT_EQ(5, l.overall());
  struct Case {
    size_t phy;
    uint8_t flags, result;
    uint16_t rate;
    uint32_t invalidDwords;
  };
  // PHY 1 has result 4 for its invalid dwords, the disabled PHY 2 has flag 1, result 1 and no
  // rate, and PHY 4 has result 2 for coming up at 10 instead of 11.
  const Case cases[] = {
      {0, 0, 0, 0x0B, 0}, {1, 0, 4, 0x0B, 3}, {2, 1, 1, 0, 0},
      {4, 0, 2, 0x0A, 0}, {5, 0, 0, 0x0B, 0},  // a lost sync alone does not fail the PHY
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.phy);
    const VX_PHY_LOOPBACK_ENTRY e = l.entry(c.phy);
    EXPECT_EQ(c.flags, e.flags);
    EXPECT_EQ(c.result, e.result);
    EXPECT_EQ(c.rate, e.link_rate);
    EXPECT_EQ(c.invalidDwords, e.invalid_dword_count);
  }
  EXPECT_EQ(9u, l.entry(5).loss_dword_sync_count);
}

TEST(Loopback, ARefusalInThisStateIsTriedOnceMoreAfterTenSeconds) {
  EmulatedMachine machine;
  allAt12(machine);
  // The eight clears pass; the first loop-back request is refused.
  machine.addFault({{"port", 2}, {"mpi_function", "io_unit_control"}, {"action", "ioc_status"},
                    {"ioc_status", 8}, {"after", 8}, {"count", 1}});
  Library it(ProcessLibCommandIT);
  const uint64_t before = clockOffset(machine);
  Loopback l;
  ASSERT_EQ(TL_SUCCESS, emulated(ProcessLibCommandIT, kIt, VX_DCMD_CTRL_PHY_LOOPBACK_TEST,
                                 l.buffer.data(), static_cast<uint32_t>(l.buffer.size())));
  // Ten seconds before the second try plus the 2-second minimum test time, as no time was given.
  EXPECT_EQ(12000u, clockOffset(machine) - before);
  EXPECT_EQ(0, l.overall());
}

TEST(Loopback, TooSmallABufferIsRefused) {
  EmulatedMachine machine;
  Library it(ProcessLibCommandIT);
  Loopback l;
  // 24 * 11 is 264, the 72-byte head and eight entries, so this buffer is one byte short.
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE,
            emulated(ProcessLibCommandIT, kIt, VX_DCMD_CTRL_PHY_LOOPBACK_TEST, l.buffer.data(),
                     24 * 11 - 1));
  // The length is ample, which leaves the null pointer as the only reason to refuse.
  EXPECT_EQ(TL_ERR_NULL_DATA_PTR,
            emulated(ProcessLibCommandIT, kIt, VX_DCMD_CTRL_PHY_LOOPBACK_TEST, nullptr, 1000));
}

TEST(PhyReset, ResetsAreCountedPerPhyAndUnknownOperationsRefused) {
  EmulatedMachine machine;
  Library it(ProcessLibCommandIT);
  struct Case {
    uint8_t operation, phy;
    TL_STATUS status;
  };
  // Operation 6 is the link reset and 7 the hard reset. An unknown operation gets the library's
  // own parameter error, while PHY 8, past the adapter's last PHY 7, comes back as an IOC status
  // on top of its base.
  const Case cases[] = {{6, 1, TL_SUCCESS}, {7, 1, TL_SUCCESS}, {7, 1, TL_SUCCESS},
                        {8, 1, TL_ERR_INVALID_PARAM}, {6, 8, TL_ERR_IOC_STATUS_BASE | MPI_IOCSTATUS_INVALID_FIELD}};
  for (const Case &c : cases) {
    TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_RESET_PHY, kIt);
    b.cmdParam_1b[0] = c.operation;
    b.cmdParam_1b[1] = c.phy;
    EXPECT_EQ(c.status, ProcessLibCommandIT(&b)) << int(c.operation) << "/" << int(c.phy);
  }
  const json phy = machine.state()["ports"][2]["adapter"]["phys"][1];
  // One link reset and two hard resets on PHY 1; the two refused calls must leave no trace in the
  // counts.
  EXPECT_EQ(1, phy.value("link_resets", 0));
  EXPECT_EQ(2, phy.value("hard_resets", 0));
}

TEST(PhyState, TheWriteChangesOnlyBit3OfThePhysFlags) {
  EmulatedMachine machine;
  Library it(ProcessLibCommandIT);
  // Header, read and write of SAS IO unit page 1 as the PHY command sends them.
  std::vector<uint8_t> header(31 + 32, 0);
  // Byte 0 selects the action: 0 asks for the page header, 1 reads and 2 writes. Bytes 6 and 22
  // name the page, matching the key 0x10/1 under which the machine stores it.
  header[0] = 0;
  header[6] = 0x10;
  header[21] = 4;
  header[22] = 1;
  header[23] = 0x0F;
  ASSERT_EQ(TL_SUCCESS, emulated(ProcessLibCommandIT, kIt, VX_DCMD_SAS_CONFIG_PAGE, header.data(),
                                 static_cast<uint32_t>(header.size())));
  // The header reply gives the page length in 4-byte words. It must be known first, because the
  // read and write buffers are sized from it.
  const uint16_t dwords = at<uint16_t>(header, 4);
  std::vector<uint8_t> read(31 + 4u * dwords, 0);
  std::memcpy(read.data(), header.data(), 31);
  read[0] = 1;
  ASSERT_EQ(TL_SUCCESS, emulated(ProcessLibCommandIT, kIt, VX_DCMD_SAS_CONFIG_PAGE, read.data(),
                                 static_cast<uint32_t>(read.size())));
  // The page without its 31-byte request, so byte i here is byte 31 + i in the other buffers.
  std::vector<uint8_t> before(read.begin() + 31, read.end());
  std::vector<uint8_t> write = read;
  write[0] = 2;
  // Page byte 22, the third byte of the first PHY entry, which begins at 20. The comparison below
  // allows a change at i == 22 and nowhere else.
  write[31 + 20 + 2] |= 0x08;  // PHY 0's flags
  ASSERT_EQ(TL_SUCCESS, emulated(ProcessLibCommandIT, kIt, VX_DCMD_SAS_CONFIG_PAGE, write.data(),
                                 static_cast<uint32_t>(write.size())));
  // A fresh zeroed buffer, so the values compared come from this read and not from what was
  // written.
  std::vector<uint8_t> after(read.size(), 0);
  std::memcpy(after.data(), header.data(), 31);
  after[0] = 1;
  ASSERT_EQ(TL_SUCCESS, emulated(ProcessLibCommandIT, kIt, VX_DCMD_SAS_CONFIG_PAGE, after.data(),
                                 static_cast<uint32_t>(after.size())));
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(i == 22 ? (before[i] | 0x08) : before[i], after[31 + i]) << i;
  }
  const std::string stored = machine.state()["ports"][2]["adapter"]["pages"]["0x10/1"]["current"];
  // The machine keeps the page as hex text, two characters a byte.
  EXPECT_EQ(before.size() * 2, stored.size());
}

// A topology record made by hand: the root, then nodes appended where the test links them.
class Record {
 public:
  // Sets only the type and the PHY count; the size field stays 0, so the length of the vector
  // alone marks the end of the record.
  explicit Record(uint8_t rootPhys) : bytes_(sizeof(TL_TOPO_ROOT_S), 0) {
    bytes_[0] = TL_TOPO_CONTROLLER;
    bytes_[7] = rootPhys;
  }
  // Returns the node's offset, which is the record's length before it was appended. Offsets stay
  // valid when a later append reallocates the bytes; pointers would not.
  uint16_t expander(uint64_t address, uint8_t phys) {
    const auto at = static_cast<uint16_t>(bytes_.size());
    bytes_.resize(bytes_.size() + TL_TOPO_EXPANDER_HDR_LEN + 8u * phys, 0);
    bytes_[at] = TL_TOPO_EDGE_EXPANDER;
    bytes_[at + 1] = phys;
    std::memcpy(&bytes_[at + 8], &address, 8);
    return at;
  }
  uint16_t device(uint16_t id) {
    const auto at = static_cast<uint16_t>(bytes_.size());
    bytes_.resize(bytes_.size() + sizeof(TL_TOPO_END_DEVICE_S), 0);
    bytes_[at] = TL_TOPO_END_DEVICE;
    std::memcpy(&bytes_[at + 2], &id, 2);
    return at;
  }
  // Root and expander links need separate writers because their entries differ: the root has its
  // type at byte 1 and the offset at byte 2, an expander has them at bytes 0 and 4.
  void rootLink(uint8_t phy, uint8_t type, uint16_t node) {
    const size_t at = 8 + 8u * phy;
    bytes_[at + 1] = type;
    std::memcpy(&bytes_[at + 2], &node, 2);
  }
  void expanderLink(uint16_t expander, uint8_t phy, uint8_t type, uint16_t node) {
    const size_t at = expander + TL_TOPO_EXPANDER_HDR_LEN + 8u * phy;
    bytes_[at] = type;
    std::memcpy(&bytes_[at + 4], &node, 2);
  }
  std::vector<uint8_t> &bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

TEST(PortBitmap, EachDriveIsNamedAfterTheFirstRootPhyThatReachesIt) {
  Record r(12);
  const uint16_t direct = r.device(0x0009);
  const uint16_t wide = r.expander(0x5000000000000A00ull, 3);
  const uint16_t cascade = r.expander(0x5000000000000B00ull, 2);
  const uint16_t looped = r.expander(0x5000000000000C00ull, 2);
  r.rootLink(0, TL_TOPO_END_DEVICE, direct);
  // A wide port: the same expander on PHYs 4 to 7 is walked once, from PHY 4.
  for (uint8_t phy = 4; phy < 8; ++phy) r.rootLink(phy, TL_TOPO_EDGE_EXPANDER, wide);
  // The device argument is evaluated before the call, so the node is already in the record when
  // its link is written.
  r.expanderLink(wide, 0, TL_TOPO_END_DEVICE, r.device(0x0011));
  r.expanderLink(wide, 1, TL_TOPO_EDGE_EXPANDER, cascade);
  r.expanderLink(wide, 2, TL_TOPO_END_DEVICE, r.device(0x0009));  // also on PHY 0: PHY 0 names it
  r.expanderLink(cascade, 0, TL_TOPO_END_DEVICE, r.device(0x0012));
  r.expanderLink(cascade, 1, TL_TOPO_EDGE_EXPANDER, wide);  // back up: not walked again
  // Beyond the bitmap's eight PHYs, and an expander that links to itself.
  r.rootLink(10, TL_TOPO_EDGE_EXPANDER, looped);
  r.expanderLink(looped, 0, TL_TOPO_EDGE_EXPANDER, looped);
  r.expanderLink(looped, 1, TL_TOPO_END_DEVICE, r.device(0x0020));
  // A link past the record's end is not followed.
  r.rootLink(11, TL_TOPO_END_DEVICE, 0xFFF0);
  const std::vector<uint8_t> ports = tarnlib::TopologyPorts(r.bytes());
  struct Case {
    uint16_t id;
    bool found;
    uint8_t phy;
  };
  // The value is the PHY's number, not a bit, so PHY 10 can be reported. Drive 0x0012 sits two
  // expanders down and still takes PHY 4 from the root.
  const Case cases[] = {{0x0009, true, 0}, {0x0011, true, 4}, {0x0012, true, 4},
                        {0x0020, true, 10}, {0x0013, false, 0}, {0xFFFF, false, 0}};
  for (const Case &c : cases) {
    uint8_t phy = 0xEE;
    EXPECT_EQ(c.found, tarnlib::TopologyPortOf(ports, c.id, &phy)) << c.id;
    // When the id is not found, the output must keep its 0xEE.
    EXPECT_EQ(c.found ? c.phy : 0xEE, phy) << c.id;
  }
  // A record cut inside an expander's PHYs names what came before the cut.
  std::vector<uint8_t> cut(r.bytes().begin(), r.bytes().begin() + cascade + 20);
  const std::vector<uint8_t> cutPorts = tarnlib::TopologyPorts(cut);
  uint8_t phy = 0xEE;
  // The cut leaves 20 bytes of the cascade: its 16-byte head and half of the first PHY entry,
  // without the node offset. Drive 0x0009 lies before it and keeps its PHY, while the link to
  // 0x0012 is lost.
  EXPECT_TRUE(tarnlib::TopologyPortOf(cutPorts, 0x0009, &phy));
  EXPECT_FALSE(tarnlib::TopologyPortOf(cutPorts, 0x0012, &phy));
  // A hundred bytes cannot even hold the root, so there are no ports to name.
  EXPECT_TRUE(tarnlib::TopologyPorts(std::vector<uint8_t>(100, 0)).empty());
}

TEST(PortBitmap, ADriveBehindAWidePortIsReachedThroughItsFirstPhy) {
  EmulatedMachine machine("it_phys.json");  // the expander on PHYs 4-7, a disk on PHY 0
  Library it(ProcessLibCommandIT);
  struct Case {
    uint64_t sasAddress;
    uint8_t bitmap;
  };
  // One bit per PHY: the drive behind the wide port on PHYs 4-7 gives 0x10 alone, not 0xF0; the
  // two others give 0x01 and 0x02.
  const Case cases[] = {{0x5000C500D4E50001ull, 1u << 4}, {0x5000C500D4E90001ull, 1u << 0},
                        {0x500605B0090A1C04ull, 1u << 1}};
  for (const Case &c : cases) {
    const uint16_t id = deviceIdOf(ProcessLibCommandIT, kIt, c.sasAddress);
    ASSERT_NE(0xFFFF, id);
    uint8_t bitmap = 0xEE;
    EXPECT_EQ(0, tarnlib::GetConnectedPortBitmap<tarnlib::ItCopy>(kIt, id, &bitmap));
    EXPECT_EQ(c.bitmap, bitmap) << std::hex << c.sasAddress;
  }
  uint8_t untouched = 0xEE;
  // An id no drive has returns 12 and leaves the caller's bitmap as it was.
  EXPECT_EQ(12, tarnlib::GetConnectedPortBitmap<tarnlib::ItCopy>(kIt, 0x7777, &untouched));
  EXPECT_EQ(0xEE, untouched);
}

TEST(PortBitmap, TheIr3DriveRecordNamesThePhyOfItsDrive) {
  EmulatedMachine machine;  // the IR3 adapter's four drives on PHYs 0-3
  Library ir3(ProcessLibCommandIR3);
  const uint64_t addresses[] = {0x5000C500A1B20001ull, 0x5000C500A1B20009ull,
                                0x500605B0091B2D02ull, 0x5000C500A1B20004ull};
  // The position in the address table is the PHY the drive sits on, so the drive on PHY 3 must
  // report bitmap 8.
  for (size_t phy = 0; phy < 4; ++phy) {
    const uint16_t id = deviceIdOf(ProcessLibCommandIR3, kIr3, addresses[phy]);
    ASSERT_NE(0xFFFF, id);
    VX_PD_INFO info = {};
    TL_LIB_CMD_PARAM_S b = block(TL_PD_CMD_TYPE, TL_GET_PD_INFO, kIr3, &info, sizeof info);
    b.devId = id;
    ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIR3(&b));
    EXPECT_EQ(1u << phy, info.connected_port_bitmap) << phy;
  }
}

}  // namespace phy_topology_test
