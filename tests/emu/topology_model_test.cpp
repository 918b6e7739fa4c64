// The device topology model on its own: a host bus adapter that owns enclosures, expanders and
// drives and no RAID configuration, what each device learns of its place (parent, PHY, path,
// enclosure and slot), the topologies no machine could hold, and its one writer; and the RAID
// configuration that names the topology's drives by device id.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "emu/machine.h"
#include "emu/state.h"
#include "emu/topology/topology_change.h"
#include "emu/topology/topology_model.h"
#include "emu/vki/cfg/cfg_model.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "wire/scsi/sas_smp.h"

namespace topology_model_test {

using emu::Json;
using emu::TopologyChange;
using emu::TopologyModel;
using emu::TopologyRefusal;
using emu::TopoDeviceType;

namespace {

constexpr uint64_t kAdapterAddress = 0x500605B00C0D0E00ull;
constexpr uint64_t kFrontExpander = 0x500605B0000A0100ull;
constexpr uint64_t kRearExpander = 0x500605B0000A0200ull;

// An adapter of 8 PHYs: PHYs 0-3 a wide port to the front expander (handle 2), which carries
// the 12-slot enclosure 10 (a SAS disk, a SATA SSD and a tape in slots 0-2); PHY 4 to the rear
// expander (handle 3); a dual-ported drive on both expanders; a SATA drive on PHY 6; an NVMe
// drive on no SAS PHY at all.
Json adapter() {
  return Json::parse(R"({
    "sas_address": "0x500605B00C0D0E00",
    "phys": [{}, {}, {}, {}, {}, {}, {}, {}],
    "enclosures": [{"device_id": 10, "slots": 12, "vendor": "VANTORIX", "product": "VXJ-12"}],
    "drives": [
      {"device_id": 20, "enclosure": 10, "slot": 0, "interface": "SAS", "blocks": 1000000},
      {"device_id": 21, "enclosure": 10, "slot": 1, "interface": "SATA", "medium": "SSD"},
      {"device_id": 22, "enclosure": 10, "slot": 2, "scsi_dev_type": 1, "blocks": 0},
      {"device_id": 23, "interface": "SAS", "sas_address": "0x5000C50000AA0010",
       "second_path": {"sas_address": "0x5000C50000AA0011"}},
      {"device_id": 24, "interface": "SATA", "host_phy": 6},
      {"device_id": 25, "interface": "NVMe", "medium": "SSD"}],
    "expanders": [
      {"device_id": 2, "sas_address": "0x500605B0000A0100", "phys": 24, "enclosure": 10,
       "links": [{"phy": 0, "width": 4, "controller_phy": 0}, {"phy": 4, "drive": 23}]},
      {"device_id": 3, "sas_address": "0x500605B0000A0200", "phys": 8, "type": "fanout",
       "links": [{"phy": 7, "controller_phy": 4}, {"phy": 0, "drive": 23, "path": 1}]}]
  })");
}

emu::TopologyHost adapterHost(const Json &owner) { return emu::topologyHost(owner, kAdapterAddress); }

TopologyModel modelOf(const Json &owner) { return emu::buildTopologyModel(owner, adapterHost(owner)); }

// An attachment as a line: "expander 2 PHY 8 path 0" or "owner PHY 6 path 0".
std::string place(const TopologyModel &m, const emu::TopoAttachment &a) {
  const std::string parent =
      a.viaExpander ? "expander " + std::to_string(m.expanders[a.expander].deviceId) : "owner";
  return parent + " PHY " + std::to_string(a.phy) + " path " + std::to_string(a.path);
}

std::string placesOf(const TopologyModel &m, const std::vector<emu::TopoAttachment> &list) {
  std::string text;
  for (const emu::TopoAttachment &a : list) text += (text.empty() ? "" : ", ") + place(m, a);
  return text;
}

TEST(TopologyModel, AnAdapterOwnsItsDevicesAndNoConfiguration) {
  const Json owner = adapter();
  const TopologyModel m = modelOf(owner);
  struct Case {
    uint16_t device;
    const char *places;
    uint64_t firstAddress;
  };
  const Case cases[] = {
      {20, "expander 2 PHY 8 path 0", 0x5000C50000000140ull},   // slot 0 on PHY 8
      {21, "expander 2 PHY 9 path 0", 0x5000C50000000150ull},
      {22, "expander 2 PHY 10 path 0", 0x5000C50000000160ull},
      {23, "expander 2 PHY 4 path 0, expander 3 PHY 0 path 1", 0x5000C50000AA0010ull},
      {24, "owner PHY 6 path 0", 0x5000C50000000180ull},
      {25, "", 0x5000C50000000190ull},
  };
  for (const Case &c : cases) {
    const emu::TopoDrive *d = m.drive(c.device);
    ASSERT_NE(nullptr, d) << c.device;
    EXPECT_EQ(c.places, placesOf(m, d->attachments)) << c.device;
    if (!d->attachments.empty()) {
      EXPECT_EQ(c.firstAddress, d->attachments[0].sasAddress) << c.device;
    }
    EXPECT_EQ(c.firstAddress, d->sasAddress) << c.device;
  }
  EXPECT_EQ(0x5000C50000AA0011ull, m.drive(23)->attachments[1].sasAddress);
  EXPECT_EQ(0u, m.drive(20)->secondSasAddress) << "one port";
  EXPECT_EQ(1u, m.drive(22)->peripheralType) << "the tape";
  EXPECT_EQ(kSmpProtocolSata, m.drive(21)->targetProtocols);
  EXPECT_EQ(kSmpProtocolSsp, m.drive(20)->targetProtocols);
  EXPECT_EQ(emu::DriveProtocol::Nvme, m.drive(25)->protocol);
  EXPECT_EQ(10u, m.drive(21)->enclosure);
  EXPECT_EQ(1u, m.drive(21)->slot);

  // The enclosure's SES device on the last PHY of the expander that carries it.
  EXPECT_EQ("expander 2 PHY 23 path 0", placesOf(m, m.enclosure(10)->attachments));

  // The owner's PHYs: the wide port, the rear expander, the direct drive, and nothing.
  ASSERT_EQ(8u, m.ownerPhys.size());
  for (uint8_t p = 0; p < 4; ++p) {
    EXPECT_EQ(TopoDeviceType::EdgeExpander, m.ownerPhys[p].type) << int(p);
    EXPECT_EQ(kFrontExpander, m.ownerPhys[p].address) << int(p);
    EXPECT_EQ(p, m.ownerPhys[p].phy);
    EXPECT_EQ(2u, m.ownerPhys[p].device);
  }
  EXPECT_EQ(TopoDeviceType::FanoutExpander, m.ownerPhys[4].type);
  EXPECT_EQ(7u, m.ownerPhys[4].phy);
  EXPECT_EQ(TopoDeviceType::None, m.ownerPhys[5].type);
  EXPECT_EQ(TopoDeviceType::EndDevice, m.ownerPhys[6].type);
  EXPECT_EQ(24u, m.ownerPhys[6].device);
  EXPECT_EQ(kAdapterAddress, m.expander(kRearExpander)->phys[7].address) << "the owner, seen back";
  EXPECT_EQ(m.expanderWithId(3), m.expander(kRearExpander));
}

TEST(TopologyModel, TopologiesNoMachineCouldHoldAreRefusedNamingTheFault) {
  struct Case {
    const char *what;
    const char *patch; // JSON Patch of the adapter
    const char *fault;
  };
  const Case cases[] = {
      {"an expander's handle is a drive's", R"([{"op": "replace", "path": "/expanders/1/device_id", "value": 20}])",
       "expander device 20 is not a free device id"},
      {"a PHY the owner does not have", R"([{"op": "replace", "path": "/drives/4/host_phy", "value": 8}])",
       "sits on PHY 8, which the owner does not have"},
      {"a direct drive on the wide port", R"([{"op": "replace", "path": "/drives/4/host_phy", "value": 2}])",
       "PHY 2 of the owner is linked twice"},
      {"a slot beyond the enclosure", R"([{"op": "replace", "path": "/drives/0/slot", "value": 12}])",
       "slot 12 is beyond the enclosure's 12 slots"},
      {"an unknown interface", R"([{"op": "replace", "path": "/drives/5/interface", "value": "FC"}])",
       "is not SAS, SATA, NVMe or SCSI"},
      {"a link to no drive", R"([{"op": "replace", "path": "/expanders/0/links/1/drive", "value": 99}])",
       "a link names drive 99"},
      {"a carried slot without PHY", R"([{"op": "replace", "path": "/expanders/0/phys", "value": 10}])",
       "slot 1 of enclosure 10 has no PHY"},
  };
  for (const Case &c : cases) {
    const Json owner = adapter().patch(Json::parse(c.patch));
    try {
      modelOf(owner);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const emu::StateError &e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.fault)) << c.what << ": " << e.what();
    }
  }
}

// The built-in machine with the adapter on a port of its own (the built-in adapters hold 2
// and 3).
constexpr uint32_t kAdapterPort = 7;

void addAdapterPort(test_support::EmulatedMachine &machine) {
  machine.edit([](Json &state) {
    state["ports"].push_back(
        {{"port", kAdapterPort}, {"pci", {{"bus", 24}, {"device", 0}}}, {"adapter", adapter()}});
  });
}

// Runs body on the adapter of kAdapterPort in the machine's document; saves what it answers
// true for.
void onAdapter(const std::function<bool(Json &)> &body) {
  emu::withMachine([&](Json &state) {
    Json *port = emu::findPort(state, kAdapterPort);
    Json *owner = port != nullptr ? emu::portAdapter(*port) : nullptr;
    if (owner == nullptr) {
      ADD_FAILURE() << "no adapter on port " << kAdapterPort;
      return false;
    }
    return body(*owner);
  });
}

TEST(TopologyChange, EditsAreCheckedAndOnlyTheCommitWritesTheOwner) {
  test_support::EmulatedMachine machine;
  addAdapterPort(machine);
  const Json before = machine.state()["ports"].back()["adapter"];

  struct Refused {
    const char *what;
    std::function<TopologyRefusal(TopologyChange &)> edit;
    TopologyRefusal refusal;
    const char *why;
  };
  const Refused refused[] = {
      {"a slot beyond the enclosure", [](TopologyChange &t) { return t.setDriveField(20, "slot", 40); },
       TopologyRefusal::Invalid, "beyond the enclosure's 12 slots"},
      {"a drive nobody has", [](TopologyChange &t) { return t.setDriveField(99, "locate", true); },
       TopologyRefusal::NoDevice, "device 99 is no drive"},
      {"the handle", [](TopologyChange &t) { return t.setDriveField(20, "device_id", 7); },
       TopologyRefusal::Invalid, "\"device_id\" is not set as a field"},
      {"a second drive 24", [](TopologyChange &t) { return t.addDrive({{"device_id", 24}}); },
       TopologyRefusal::Invalid, "drive device 24 is not a free device id"},
      {"an enclosure nobody has", [](TopologyChange &t) { return t.setEnclosureField(11, "status", 1); },
       TopologyRefusal::NoDevice, "device 11 is no enclosure"},
  };
  const std::string file = test_support::fileText(machine.path());
  onAdapter([&](Json &owner) {
    TopologyChange change(owner, adapterHost(owner));
    for (const Refused &r : refused) {
      EXPECT_EQ(r.refusal, r.edit(change)) << r.what;
      EXPECT_NE(std::string::npos, change.refusal().find(r.why)) << r.what << ": " << change.refusal();
      EXPECT_EQ(0u, change.model().drive(20)->slot) << r.what;
    }
    return change.commit();
  });
  EXPECT_EQ(file, test_support::fileText(machine.path())) << "refused edits change nothing";

  onAdapter([&](Json &owner) {
    TopologyChange change(owner, adapterHost(owner));
    // Pulling the dual-ported drive leaves both expander PHYs it was on unattached.
    EXPECT_EQ(TopologyRefusal::None, change.removeDrive(23)) << change.refusal();
    EXPECT_EQ(TopologyRefusal::None, change.setDriveField(24, "locate", true)) << change.refusal();
    EXPECT_EQ(nullptr, change.model().drive(23));
    EXPECT_EQ(emu::TopoPhy::Kind::None, change.model().expander(kFrontExpander)->phys[4].kind);
    EXPECT_EQ(emu::TopoPhy::Kind::None, change.model().expander(kRearExpander)->phys[0].kind);
    EXPECT_EQ(before, owner) << "the draft only";
    return change.commit();
  });
  const Json owner = machine.state()["ports"].back()["adapter"];
  EXPECT_EQ(5u, owner["drives"].size());
  EXPECT_EQ(true, owner["drives"][3]["locate"]);
  EXPECT_EQ(1u, owner["expanders"][0]["links"].size());
  EXPECT_FALSE(owner.contains("config")) << "an adapter has no RAID configuration";
  EXPECT_EQ(before["phys"], owner["phys"]);
}

TEST(TopologyModel, TheConfigurationNamesTheTopologysDrives) {
  test_support::EmulatedMachine machine;
  Json controller = machine.state()["ports"][1]["controller"];
  const emu::ConfigModel m = emu::buildConfigModel(controller);
  ASSERT_NE(nullptr, m.topology);
  ASSERT_EQ(m.topology->drives.size(), m.drives.size());
  for (const emu::CfgDrive &d : m.drives) {
    const emu::TopoDrive *t = m.topology->drive(d.deviceId);
    ASSERT_NE(nullptr, t) << d.deviceId;
    EXPECT_EQ(t->json, d.json) << "one drive object, read once";
    EXPECT_EQ(t->sasAddress, d.sasAddress);
  }
  // An array of the enclosure's device id names no drive.
  controller["config"]["arrays"][1]["drives"][0] = 252;
  EXPECT_THROW(emu::buildConfigModel(controller), emu::StateError);

  // The controller's writer runs the topology's edits: a drive pulled leaves its expander link.
  machine.edit([](Json &state) {
    state["ports"][1]["controller"]["expanders"] = Json::parse(R"([{"sas_address": "0x500605B0000E0100",
        "phys": 12, "links": [{"phy": 0, "controller_phy": 0}, {"phy": 5, "drive": 14}]}])");
  });
  emu::withMachine([](Json &state) {
    emu::ConfigChange change(state, state["ports"][1]["controller"]);
    EXPECT_EQ(0u, change.removeDrive(14)) << change.refusal();
    EXPECT_EQ(nullptr, change.model().drive(14));
    EXPECT_EQ(emu::TopoPhy::Kind::None,
              change.model().topology->expander(0x500605B0000E0100ull)->phys[5].kind);
    return change.commit();
  });
  const Json expander = machine.state()["ports"][1]["controller"]["expanders"][0];
  EXPECT_EQ(1u, expander["links"].size());
}

} // namespace

}  // namespace topology_model_test
