/*
 * Runs controller discovery against emulated machines and checks which SCSI ports are reported,
 * with what type and PCI location, and in what order. A test describes its ports as JSON, may add
 * faults, and calls discover, which copies the ids into plain Found values and frees them. Ports
 * that fail are left out of the result, and two global flags, controllerBusy and
 * discoveryIncomplete, tell why the list may be short. The fixture clears controllerBusy around
 * each test, while discovery itself resets discoveryIncomplete.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/controller_mgmt.h"
#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "access/windows_controller_mgmt.h"
#include "core/run_flags.h"
#include "emu/emulator.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/opcodes.h"

namespace windows_discovery_test {

using nlohmann::json;
using test_support::EmulatedMachine;

namespace {

json marker(int path, int target) { return {{"path", path}, {"target", target}}; }

// Builds the JSON for one port with a controller behind it. The sub-device id is derived from the
// port number (port 3 gives 0x4203), so controllers in one machine differ.
json raidPort(int port, int bus, int device, int function = 0, json inquiry = nullptr) {
  json p = {{"port", port},
            {"pci", {{"bus", bus}, {"device", device}, {"function", function}}},
            {"controller",
             {{"patrol_read", json::object()},
              {"pci_vendor_id", "0x1FC4"},
              {"pci_device_id", "0x0016"},
              {"pci_sub_vendor_id", "0x1FC5"},
              {"pci_sub_device_id", 0x4200 + port}}}};
  // Null leaves the key out altogether, whereas an empty array is kept, so a test can describe a
  // port with explicitly empty inquiry data.
  if (!inquiry.is_null()) {
    p["inquiry"] = inquiry;
  }
  return p;
}

// A copy of the values a test compares. It stays valid after discover has deleted the ids.
struct Found {
  std::string path;
  int type;
  uint32_t bus;
  int device;
  int function;
  bool operator==(const Found &o) const {
    return path == o.path && type == o.type && bus == o.bus && device == o.device &&
           function == o.function;
  }
};

// Lets gtest print readable text instead of raw bytes when two lists differ.
std::ostream &operator<<(std::ostream &os, const Found &f) {
  return os << f.path << " type " << f.type << " " << f.bus << ":" << f.device << "." << f.function;
}

class WindowsDiscovery : public testing::Test {
 protected:
  void SetUp() override {
    // Called before the flag and the counters are cleared, so whatever creating the instance does
    // is not charged to the test.
    ControllerMgmt::getInstance();
    controllerBusy = false;
    emu::resetEmulatorStats();
  }
  // The flag is global and would otherwise carry over into tests outside this fixture.
  void TearDown() override { controllerBusy = false; }

  void ports(const std::vector<json> &list) { machine.setState({{"ports", list}}); }

  std::vector<Found> discover() {
    std::vector<Found> found;
    // The caller owns both the list and the ids in it, so each id is deleted before the list. A
    // null result means that nothing was found and becomes an empty vector here.
    ArrayList<ControllerId *> *ids = WindowsControllerMgmt::getInstance()->getControllerIds();
    if (ids == nullptr) {
      return found;
    }
    for (uint16_t i = 0; i < ids->getCount(); ++i) {
      WindowsCtrlId *id = dynamic_cast<WindowsCtrlId *>(ids->get(i));
      found.push_back({id->devicePath(), id->getType(), id->getBusNumber(),
                       id->getDeviceNumber(), id->getFunctionNumber()});
      // Discovery hands out ids whose index is still 255.
      EXPECT_EQ(255, id->getIndex());
      delete id;
    }
    delete ids;
    return found;
  }

  EmulatedMachine machine{"default_machine.json"};
};

} // namespace

TEST_F(WindowsDiscovery, DefaultMachineHasOneController) {
  ArrayList<ControllerId *> *ids = WindowsControllerMgmt::getInstance()->getControllerIds();
  ASSERT_NE(nullptr, ids);
  ASSERT_EQ(1, ids->getCount());
  WindowsCtrlId *id = dynamic_cast<WindowsCtrlId *>(ids->get(0));
  EXPECT_EQ("\\\\.\\scsi1:", id->devicePath());
  EXPECT_EQ(0x1FC4, id->getVendorId());
  EXPECT_EQ(0x0016, id->getDeviceId());
  EXPECT_EQ(0x1FC5, id->getSubVendorId());
  EXPECT_EQ(0x4240, id->getSubDeviceId());
  EXPECT_EQ(0x17u, id->getBusNumber());
  Controller *c = WindowsControllerMgmt::getInstance()->getController(id);
  ASSERT_NE(nullptr, c);
  VX_DRV_PCI_INFO info;
  std::memset(&info, 0xEE, sizeof info);
  EXPECT_EQ(0, c->getDriverInfo(&info));
  EXPECT_EQ(0x17u, info.bus);
  EXPECT_EQ(0, info.device);
  // The PCI Express link status keeps the negotiated width in bits 4 to 9, so this expects eight
  // lanes.
  EXPECT_EQ(8u, (info.link_status >> 4) & 0x3F);
  EXPECT_EQ(0, info.reserved_76[0]);
  // The controller is given back through release, not delete, and before the id it was made from
  // is freed.
  c->release();
  delete id;
  delete ids;
}

TEST_F(WindowsDiscovery, TwoControllerFixture) {
  // A second machine, created while the fixture's own still exists, is the one discovery sees
  // until the end of this test.
  EmulatedMachine two("two_controllers.json");
  EXPECT_EQ((std::vector<Found>{{"\\\\.\\scsi1:", 0, 0x17, 0, 0}, {"\\\\.\\scsi3:", 0, 0x5E, 0, 0}}),
            discover());
}

TEST_F(WindowsDiscovery, LastPortIs249) {
  // Port 250 has the lower bus and would come first in the result if the scan reached it.
  ports({raidPort(249, 4, 0), raidPort(250, 1, 0)});
  machine.addFault({{"port", 250}, {"action", "open_error"}, {"count", 1}});
  EXPECT_EQ((std::vector<Found>{{"\\\\.\\scsi249:", 0, 4, 0, 0}}), discover());
  EXPECT_EQ(1u, machine.state()["faults"].size()); // port 250 was never opened
}

// A port number with nothing behind it is passed over; a port that is there but cannot be
// opened (access refused, the machine unreadable) leaves discovery incomplete, which a
// command over all controllers must not report as success.
TEST_F(WindowsDiscovery, AnOpenRefusedForAnotherReasonThanNoDeviceIsNoted) {
  const struct {
    uint32_t error;
    bool incomplete;
  } cases[] = {{2, false}, {3, false}, {5, true}, {1392, true}, {31, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.error);
    ports({raidPort(3, 4, 0), raidPort(7, 5, 0)});
    machine.addFault({{"port", 7}, {"action", "open_error"}, {"error", c.error}, {"count", 1}});
    EXPECT_EQ((std::vector<Found>{{"\\\\.\\scsi3:", 0, 4, 0, 0}}), discover());
    EXPECT_EQ(c.incomplete, discoveryIncomplete);
  }
  ports({raidPort(3, 4, 0)});
  discover();
  EXPECT_FALSE(discoveryIncomplete) << "each discovery decides anew";
}

TEST_F(WindowsDiscovery, MarkedPortsComeAfterTheOthers) {
  ports({raidPort(2, 0, 1, 0, json::array({json::array({marker(3, 3)})})), raidPort(5, 9, 0)});
  // Type is compared before PCI location: port 2 sits on bus 0 but follows port 5 on bus 9,
  // because its marker makes it type 1.
  EXPECT_EQ((std::vector<Found>{{"\\\\.\\scsi5:", 0, 9, 0, 0}, {"\\\\.\\scsi2:", 1, 0, 1, 0}}),
            discover());
}

TEST_F(WindowsDiscovery, LastMarkerDecidesTheType) {
  struct Case {
    json inquiry;
    int type;
  } cases[] = {
      {json::array({json::array({marker(3, 3), marker(1, 254)})}), 0},
      {json::array({json::array({marker(1, 254), marker(3, 3)})}), 1},
      {json::array({json::array({marker(1, 64)}), json::array({marker(3, 3)})}), 1},
      {json::array({json::array({marker(3, 3)}), json::array({marker(1, 64)})}), 0},
      {json::array({json::array({marker(3, 3), marker(2, 7)})}), 1},
      {json::array({json::array({marker(1, 3)})}), 0},
      {json::array(), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.inquiry.dump());
    ports({raidPort(1, 1, 0, 0, c.inquiry)});
    std::vector<Found> found = discover();
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(c.type, found[0].type);
  }
}

TEST_F(WindowsDiscovery, IdsAreOrderedByPciLocation) {
  // Sorting goes by bus, device and function: ports 3 and 6 share 1:3.0, port 4 is 1:3.1, and port
  // 1 on bus 2 comes last. The order of the two equal ones is not checked.
  ports({raidPort(1, 2, 0), raidPort(3, 1, 3), raidPort(4, 1, 3, 1), raidPort(6, 1, 3, 0)});
  std::vector<Found> found = discover();
  ASSERT_EQ(4u, found.size());
  EXPECT_EQ(1u, found[0].bus);
  EXPECT_EQ(0, found[0].function);
  EXPECT_EQ(1u, found[1].bus);
  EXPECT_EQ(0, found[1].function);
  EXPECT_EQ("\\\\.\\scsi4:", found[2].path);
  EXPECT_EQ("\\\\.\\scsi1:", found[3].path);
}

TEST_F(WindowsDiscovery, ProbeReplyGivesThePciLocation) {
  ports({raidPort(1, 3, 5, 2)});
  uint8_t reply[4] = {};
  WindowsCtrlId id(0, 0, 0, 0, "\\\\.\\scsi1:", 0);
  DriverVkiDPParams probe(VX_DRIVER_CTRL_PROBE, 0, 0, 0, DpBuffer(reply), 0, 0, 0);
  probe.setCtrlId(&id);
  ASSERT_EQ(0u, VkiDataProvider::getInstance(0)->process(&probe));
  // The four bytes form a little-endian number with the bus from bit 8, the function from bit 5
  // and the device below it: 3 << 8 | 2 << 5 | 5 is 0x345.
  EXPECT_EQ(0x345u, reply[0] | reply[1] << 8 | reply[2] << 16 | uint32_t{reply[3]} << 24);
  EXPECT_EQ((std::vector<Found>{{"\\\\.\\scsi1:", 0, 3, 5, 2}}), discover());
}

TEST_F(WindowsDiscovery, BusyPortIsLeftOutAndRemembered) {
  ports({raidPort(1, 1, 0), raidPort(2, 2, 0), raidPort(3, 3, 0)});
  machine.addFault({{"port", 2}, {"opcode", "0xF0020300"}, {"action", "busy"}});
  EXPECT_EQ((std::vector<Found>{{"\\\\.\\scsi1:", 0, 1, 0, 0}, {"\\\\.\\scsi3:", 0, 3, 0, 0}}),
            discover());
  EXPECT_TRUE(controllerBusy);
}

TEST_F(WindowsDiscovery, FailingControllerInformationLeavesThePortOut) {
  ports({raidPort(1, 1, 0), raidPort(2, 2, 0)});
  // Port 1 answers, but its controller information fails with status 12. That drops the port
  // without marking anything busy.
  machine.addFault({{"port", 1}, {"opcode", "0x01010000"}, {"action", "status"}, {"status", 12}});
  EXPECT_EQ((std::vector<Found>{{"\\\\.\\scsi2:", 0, 2, 0, 0}}), discover());
  EXPECT_FALSE(controllerBusy);
}

TEST_F(WindowsDiscovery, PortsWithoutTheFamilysDriverAreSkipped) {
  ports({{{"port", 0}, {"driver", "storahci"}}, raidPort(7, 1, 0)});
  // The fault has a single use, so the first scan loses port 7 and the second finds it again.
  machine.addFault({{"port", 7}, {"ioctl", "0x4100C"}, {"action", "os_error"}, {"error", 1}, {"count", 1}});
  EXPECT_TRUE(discover().empty()); // the inquiry query failed on 7
  EXPECT_EQ((std::vector<Found>{{"\\\\.\\scsi7:", 0, 1, 0, 0}}), discover());
}

TEST_F(WindowsDiscovery, DamagedInquiryDataAreSafe) {
  ports({raidPort(1, 1, 0, 0, json::array({json::array({marker(3, 3), marker(3, 3)})}))});
  for (int seed = 0; seed < 40; ++seed) {
    machine.edit([&](json &m) {
      m["faults"] = json::array({{{"ioctl", "0x4100C"}, {"action", "garble"}, {"seed", seed}}});
    });
    // Damaged inquiry data may change the type, so the check is limited to the controller still
    // being found.
    EXPECT_EQ(1u, discover().size());
  }
  // Offsets and counts that point anywhere are bounded by the buffer.
  std::vector<uint8_t> data(64, 0);
  data[0] = 200;                 // buses far past the buffer
  data[4] = 255;                 // units of bus 0
  data[8] = 60;                  // first entry near the end
  // The entry at 60 has four bytes left before the end, and 200 buses cannot fit in 64 bytes. Both
  // have to be cut off by the size passed in, leaving type 0.
  EXPECT_EQ(0, WindowsControllerExplorer::inquiryIdType(data.data(), 64));
  data[4 + 8] = 3;               // bus 1: an entry that points at itself
  data[4 + 12] = 24;
  data[24] = 3;
  data[25] = 3;
  // The link to the next entry sits 8 bytes into an entry and leads back to 24. The walk must
  // still end, and the 3/3 marker found there gives type 1.
  data[24 + 8] = 24;
  EXPECT_EQ(1, WindowsControllerExplorer::inquiryIdType(data.data(), 64));
  EXPECT_EQ(0, WindowsControllerExplorer::inquiryIdType(nullptr, 0));
}

TEST_F(WindowsDiscovery, NoControllerAtAll) {
  ports({});
  EXPECT_TRUE(discover().empty());
  // Asked directly because discover turns null into an empty vector: with no controllers the
  // result is null, not an empty list.
  EXPECT_EQ(nullptr, WindowsControllerMgmt::getInstance()->getControllerIds());
}

TEST_F(WindowsDiscovery, DriverInfoNeedsAnId) {
  VX_DRV_PCI_INFO info;
  // A null id is answered with 255 before anything is sent, as the exchange counter confirms.
  EXPECT_EQ(255, ControllerDetectorDataProvider::getInstance()->getDriverInfo(nullptr, &info));
  EXPECT_EQ(0u, emu::emulatorStats().exchanges);
  EXPECT_EQ(nullptr, ControllerDetectorDataProvider::getInstance()->makeCddpData(nullptr));
  machine.addFault({{"opcode", "0xF0010200"}, {"action", "status"}, {"status", 4}});
  WindowsCtrlId id(0, 0, 0, 0, "\\\\.\\scsi1:", 0);
  std::memset(&info, 0xEE, sizeof info);
  EXPECT_EQ(255, ControllerDetectorDataProvider::getInstance()->getDriverInfo(&id, &info));
  // When the driver refuses the command, the caller's record keeps its old contents.
  EXPECT_EQ(0xEEu, info.device);
}

// Each absent port costs one failed open; the whole scan stays far below a millisecond a port.
TEST_F(WindowsDiscovery, AbsentPortsAreCheap) {
  ports({});
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(discover().empty());
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The scan covers 250 port numbers, 0 to 249. The limit below of 250 microseconds per port
  // allows about 62 ms for a whole scan.
  double perPort = std::chrono::duration<double, std::micro>(elapsed).count() / 250;
  RecordProperty("microseconds_per_absent_port", std::to_string(perPort));
  EXPECT_LT(perPort, 250.0);
}

}  // namespace windows_discovery_test
