/*
 * Drives both library entries against an emulated machine and gives the tests small helpers to
 * read back what they see. A Command becomes a parameter block in blockOf, send passes it to the
 * target's entry, and the drive lookups are built on driveList, which itself goes through send.
 * The Library fixture adds a third adapter to the machine's JSON before both entries are
 * initialised, because the tests expect it to be found at start.
 */
#include "tests/tarnlib/conformance_support.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "tarnlib/copy_trait.h"
#include "tarnlib/held_reads.h"
#include "tests/tarnlib/fake_adapter_support.h"

namespace conformance {

using nlohmann::json;

const Target kIt{"IT", ProcessLibCommandIT, kItCtrl, kItPort, true, false};
const Target kIr3{"IR3", ProcessLibCommandIR3, kIr3Ctrl, kIr3Port, false, false};
const Target kIr3It{"IR3 copy, IT controller", ProcessLibCommandIR3, kIr3ItCtrl, kIr3ItPort, false, true};

TL_LIB_CMD_PARAM_S blockOf(const Command &c, uint32_t ctrlId, void *data, uint32_t size) {
  TL_LIB_CMD_PARAM_S b = tarnlib_test::block(c.type, c.cmd, ctrlId, data, size);
  b.devId = c.devId;
  b.targetId = c.targetId;
  if (c.param4 != 0) {
    b.cmdParam_4b[0] = c.param4;
  } else {
    b.cmdParam_1b[0] = c.param0;
  }
  b.operation = c.operation;
  return b;
}

TL_STATUS send(const Target &t, const Command &c, void *data, uint32_t size, TL_LIB_CMD_PARAM_S *after) {
  TL_LIB_CMD_PARAM_S b = blockOf(c, t.ctrlId, data, size);
  const TL_STATUS status = t.entry(&b);
  // The block is copied back whatever the status, so a test can also inspect it after a refused
  // command.
  if (after != nullptr) *after = b;
  return status;
}

Library::Library() = default;
Library::Library(const std::string &fixture) : machine(fixture) {}

void Library::SetUp() {
  addItPersonality();
  start();
}

void Library::TearDown() { stop(); }

void Library::addItPersonality() {
  machine.edit([](json &m) {
    json port;
    for (const json &p : m["ports"]) {
      // This copies the port, so the edits below leave the original IR3 adapter as it was.
      if (p.value("port", -1) == static_cast<int>(kIr3Port)) port = p;
    }
    // A fixture without the IR3 port is left unchanged.
    if (port.is_null()) return;
    port["port"] = kIr3ItPort;
    port["pci"]["bus"] = 0x6A;
    json &a = port["adapter"];
    a["sas_address"] = "0x500605B0091B4E00";
    // Without the integrated-RAID capability the adapter runs its IT firmware.
    a["facts"]["ioc_capabilities"] = "0x000022DC";
    a.erase("volumes");
    a.erase("hot_spares");
    m["ports"].push_back(port);
  });
}

void Library::editAdapter(uint32_t port, const std::function<void(json &)> &change) {
  machine.edit([&](json &m) {
    for (json &p : m["ports"]) {
      if (p.value("port", -1) == static_cast<int>(port)) change(p["adapter"]);
    }
  });
  // The library learns of the change by its event.
  tarnlib::NoteAdaptersChanged<tarnlib::ItCopy>();
  // Both copies are told, since the port alone does not say which of them holds the adapter.
  tarnlib::NoteAdaptersChanged<tarnlib::Ir3Copy>();
}

json Library::adapter(uint32_t port) {
  const json state = machine.state();
  for (const json &p : state["ports"]) {
    if (p.value("port", -1) == static_cast<int>(port)) return p["adapter"];
  }
  return json::object();
}

void Library::start() {
  TL_CTRL_LIST_S list = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
  // Both calls fill the same list, so this checks the count after the IR3 call: the original
  // adapter and the added one.
  ASSERT_EQ(2u, list.count) << "the IR3 copy sees its two adapters";
}

void Library::stop() {
  tarnlib_test::exitLibrary(ProcessLibCommandIT);
  tarnlib_test::exitLibrary(ProcessLibCommandIR3);
}

void Library::restart() {
  stop();
  start();
}

std::string Library::stateBytes() const {
  std::ifstream in(machine.path(), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<VX_PD_ADDRESS> driveList(const Target &t) {
  std::vector<uint8_t> raw(kVxPdListHeaderSize + 256 * sizeof(VX_PD_ADDRESS), 0);
  EXPECT_EQ(TL_SUCCESS, send(t, {TL_CTRL_CMD_TYPE, TL_GET_PD_LIST}, raw.data(), static_cast<uint32_t>(raw.size())));
  uint32_t count = 0;
  std::memcpy(&count, &raw[4], sizeof count);
  // The count is capped at the 256 records the buffer holds, so a reported 300 would still copy
  // only 256.
  std::vector<VX_PD_ADDRESS> out(std::min<uint32_t>(count, 256));
  if (!out.empty()) std::memcpy(out.data(), &raw[kVxPdListHeaderSize], out.size() * sizeof(VX_PD_ADDRESS));
  return out;
}

uint16_t deviceWithAddress(const Target &t, uint64_t sasAddress) {
  for (const VX_PD_ADDRESS &a : driveList(t)) {
    // Either address of a dual-ported drive finds it.
    if (a.sas_address == sasAddress || a.sas_address2 == sasAddress) return a.device_id;
  }
  return 0xFFFF;
}

uint16_t firstEnclosure(const Target &t) {
  for (const VX_PD_ADDRESS &a : driveList(t)) {
    // An enclosure device names itself as its enclosure, while a disk names another device.
    if (a.device_id == a.encl_device_id) return a.device_id;
  }
  return 0xFFFF;
}

} // namespace conformance
