// What the emulator holds between the exchanges of a command: the configuration models the
// load check builds serve the command; a scratch copy shares a model until it changes; a
// held model's drive records are made once, a copy of a model keeps none; an adapter's devices
// and its topology share one copy of its document.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_devices.h"
#include "emu/state.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/pd/pd_info.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/opcodes.h"

namespace held_models_test {

using test_support::EmulatedMachine;
using test_support::sendRawDcmd;

namespace {

const char *kRaidPort = "\\\\.\\scsi1:";

std::vector<uint16_t> driveIds(const nlohmann::json &machine) {
  std::vector<uint16_t> ids;
  for (const nlohmann::json &d : machine["ports"][1]["controller"]["drives"]) ids.push_back(d["device_id"]);
  return ids;
}

} // namespace

// The file is loaded and checked once; the checks' questions, the driver's log reads among
// them (which move the cursor of the copy they are asked on), build each model once, and a
// command's reads of every drive build none.
TEST(HeldModels, TheLoadChecksModelsServeTheCommand) {
  EmulatedMachine machine("default_machine.json");
  nlohmann::json state = machine.state();
  state["ports"][1]["rtt"] = {{"name", "rtt"}, {"size", 4096}, {"seed", 7}, {"cursor", 100}};
  machine.writeFile(state.dump());

  const uint64_t before = emu::configModelsBuilt();
  const emu::StateStats loadsBefore = emu::stateStats();
  ASSERT_EQ(0u, test_support::tryOpenDevice(kRaidPort));
  ASSERT_EQ(loadsBefore.loads + 1, emu::stateStats().loads);
  const uint64_t loaded = emu::configModelsBuilt();
  // One per device with a model: the RAID controller and each adapter.
  size_t devices = 0;
  for (const nlohmann::json &port : state["ports"]) {
    devices += port.contains("controller") || port.contains("adapter") ? 1 : 0;
  }
  EXPECT_EQ(before + devices, loaded);

  for (uint16_t id : driveIds(state)) {
    const test_support::DcmdAnswer info =
        sendRawDcmd(VX_DCMD_PD_GET_INFO, {uint8_t(id), uint8_t(id >> 8)}, sizeof(VX_PD_INFO));
    ASSERT_EQ(0, info.status);
    EXPECT_EQ(0, sendRawDcmd(VX_DCMD_PD_GET_PROGRESS, {uint8_t(id), uint8_t(id >> 8)}, 32).status);
  }
  EXPECT_EQ(loaded, emu::configModelsBuilt());
  EXPECT_EQ(100, machine.state()["ports"][1]["rtt"]["cursor"]) << "the copy's cursor moved, not the machine's";
}

// An adapter's device view is built over the topology held for the adapter: its document's
// topology is read into one copy, not one for each.
TEST(HeldModels, AnAdaptersDevicesAndTopologyShareOneCopyOfItsDocument) {
  EmulatedMachine machine("default_machine.json");
  size_t adapters = 0;
  ASSERT_TRUE(emu::withMachine([&adapters](nlohmann::json &m) {
    for (const nlohmann::json &port : m["ports"]) {
      if (!port.contains("adapter")) continue;
      ++adapters;
      const nlohmann::json &adapter = port["adapter"];
      const auto devices = emu::iocDevices(adapter);
      const auto topology = emu::iocTopology(adapter);
      EXPECT_EQ(topology->source, devices->model->topology->source) << port["port"];
    }
    return false;
  }));
  EXPECT_GE(adapters, 2u);
}

// A copy given the models of its original serves them without a build until it is forgotten;
// the original keeps its own.
TEST(HeldModels, ACopySharesTheModelsUntilForgotten) {
  EmulatedMachine machine("default_machine.json");
  ASSERT_TRUE(emu::withMachine([](nlohmann::json &m) {
    const nlohmann::json &controller = m["ports"][1]["controller"];
    const nlohmann::json copy = controller;
    const auto held = emu::loadConfigModel(controller);
    const uint64_t built = emu::configModelsBuilt();
    emu::shareHeldModels(controller, copy);
    EXPECT_EQ(held, emu::loadConfigModel(copy));
    EXPECT_EQ(built, emu::configModelsBuilt());

    emu::forgetHeldModels({&copy});
    const auto own = emu::loadConfigModel(copy);
    EXPECT_NE(held, own);
    EXPECT_EQ(built + 1, emu::configModelsBuilt());
    EXPECT_EQ(held->drives.size(), own->drives.size());
    EXPECT_EQ(held, emu::loadConfigModel(controller));
    emu::forgetHeldModels({&copy});
    return false;
  }));
}

// A held model makes each drive's record once and answers the same bytes again; a copy of it
// may be changed, so it makes the record from what it holds now.
TEST(HeldModels, AHeldModelsDriveRecordsAreMadeOnce) {
  EmulatedMachine machine("default_machine.json");
  ASSERT_TRUE(emu::withMachine([](nlohmann::json &m) {
    const auto held = emu::loadConfigModel(m["ports"][1]["controller"]);
    const emu::ConfigModel fresh = emu::buildConfigModel(m["ports"][1]["controller"]);
    for (size_t i = 0; i < held->drives.size(); ++i) {
      VX_PD_INFO first, again, built;
      emu::buildPdInfo(*held, held->drives[i], first);
      emu::buildPdInfo(*held, held->drives[i], again);
      emu::buildPdInfo(fresh, fresh.drives[i], built);
      EXPECT_EQ(0, std::memcmp(&first, &again, sizeof first));
      EXPECT_EQ(0, std::memcmp(&first, &built, sizeof first)) << "drive " << held->drives[i].deviceId;
    }
    emu::ConfigModel copy = *held;
    copy.drives[0].deviceId = 0x1234;
    VX_PD_INFO changed;
    emu::buildPdInfo(copy, copy.drives[0], changed);
    EXPECT_EQ(0x1234, changed.device_id);
    VX_PD_INFO original;
    emu::buildPdInfo(*held, held->drives[0], original);
    EXPECT_EQ(held->drives[0].deviceId, original.device_id);
    return false;
  }));
}

}  // namespace held_models_test
