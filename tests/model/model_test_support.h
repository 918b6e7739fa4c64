// The RAID model on the emulated machine: the default machine with a fixture's members merged
// into its RAID controller (tests/fixtures/model_*.json hold such patches), the controller's
// manager, and lookups of the snapshot's elements by their ids.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/adapter.h"
#include "model/array.h"
#include "model/disk_group.h"
#include "model/pd_id.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/spare.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "tests/data/data_test_support.h"

namespace model_test {

inline nlohmann::json readFixture(const std::string &name) { return test_support::fixtureJson(name); }

// Merges a patch into the RAID controller of the machine (objects merge, arrays replace).
inline void patchController(test_support::EmulatedMachine &machine, const nlohmann::json &patch) {
  // By the rules of a JSON merge patch, a null in the patch removes the member it names.
  machine.edit([&patch](nlohmann::json &m) { test_support::raidController(m).merge_patch(patch); });
}

// Base of the model tests. A derived fixture names its patch in the constructor, a test may patch
// further, and built() then takes the snapshot.
class ModelTest : public testing::Test {
 protected:
  // The members are constructed before this body runs, so the patch reaches a machine whose
  // controller object already exists.
  explicit ModelTest(const std::string &fixture = "") {
    if (!fixture.empty()) patchController(machine, readFixture(fixture));
  }

  RaidManager *manager() { return RaidManager::getInstance(controller.get()); }
  // The manager with a fresh snapshot (fails the test when it cannot be built).
  RaidManager *built() {
    RaidManager *m = manager();
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns one. The test goes on after a failure, and the pointer may then be null.
    EXPECT_NE(nullptr, m);
    if (m != nullptr) {
      EXPECT_EQ(0u, m->initialize());
    }
    return m;
  }

  test_support::EmulatedMachine machine;
  // Declared after the machine, so it is constructed later and destroyed earlier, while the
  // machine still exists.
  test_support::TestController controller;
};

inline uint16_t deviceIdOf(PhysicalDevice *pd) {
  uint16_t id = 0xFFFF;
  if (pd != nullptr) pd->getDeviceId(&id);
  return id;
}

// A null list gives an empty result. 0xFFFE marks a drive whose id is of another type, which keeps
// it apart from the 0xFFFF of an absent drive. The entries themselves must not be null.
inline std::vector<uint16_t> deviceIds(ArrayList<PhysicalDevice *> *drives) {
  std::vector<uint16_t> ids;
  for (uint16_t i = 0; drives != nullptr && i < drives->getCount(); ++i) {
    const PdIdVki *id = dynamic_cast<const PdIdVki *>(drives->get(i)->getId());
    ids.push_back(id != nullptr ? id->getDeviceId() : 0xFFFE);
  }
  return ids;
}

// 0xFFFF covers both a null drive and an id that is not a VdId.
inline uint16_t targetOf(VirtualDisk *vd) {
  const VdId *id = vd != nullptr ? dynamic_cast<const VdId *>(vd->getId()) : nullptr;
  return id != nullptr ? id->getValue() : 0xFFFF;
}

inline std::vector<uint16_t> targets(ArrayList<VirtualDisk *> *vds) {
  std::vector<uint16_t> ids;
  for (uint16_t i = 0; vds != nullptr && i < vds->getCount(); ++i) ids.push_back(targetOf(vds->get(i)));
  return ids;
}

inline uint16_t refOf(Array *array) {
  uint16_t ref = 0xFFFF;
  if (array != nullptr) array->getArrayRef(&ref);
  return ref;
}

inline std::vector<uint16_t> refs(ArrayList<Array *> *arrays) {
  std::vector<uint16_t> ids;
  for (uint16_t i = 0; arrays != nullptr && i < arrays->getCount(); ++i) ids.push_back(refOf(arrays->get(i)));
  return ids;
}

// Null means either that the list could not be read or that no virtual drive has this target.
inline VirtualDisk *vdOf(RaidManager *m, uint16_t target) {
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (m->getVdList(&vds) != 0) return nullptr;
  for (uint16_t i = 0; i < vds->getCount(); ++i) {
    if (targetOf(vds->get(i)) == target) return vds->get(i);
  }
  return nullptr;
}

// Searches by the array's own reference, not its position: references such as 3, 6 and 9 need not
// match list indexes.
inline Array *arrayOf(RaidManager *m, uint16_t ref) {
  ArrayList<Array *> *arrays = nullptr;
  if (m->getArrayList(&arrays) != 0) return nullptr;
  for (uint16_t i = 0; i < arrays->getCount(); ++i) {
    if (refOf(arrays->get(i)) == ref) return arrays->get(i);
  }
  return nullptr;
}

inline uint16_t spareDrive(Spare *spare) {
  PhysicalDevice *pd = nullptr;
  // The null test must come first, and pd is read only after getPd has succeeded.
  return spare != nullptr && spare->getPd(&pd) == 0 ? deviceIdOf(pd) : 0xFFFF;
}

} // namespace model_test
