#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/controller_mgmt.h"
#include "access/exp_ld.h"
#include "access/windows_controller_mgmt.h"
#include "emu/emulator.h"
#include "emu/host/disk_device.h"
#include "emu/json_access.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/vx_pd_info.h"

namespace os_disk_map_test {

namespace {

using test_support::EmulatedMachine;

// The disk mapper over an emulated machine, with controllers on its RAID ports.
class OsDiskMapping : public testing::Test {
 protected:
  ~OsDiskMapping() override {
    for (Controller *c : controllers_) releaseController(c);
  }

  void open(const std::string &fixture) {
    machine_.reset(); // restores the environment before the next machine sets it
    machine_ = fixture.empty() ? std::make_unique<EmulatedMachine>()
                               : std::make_unique<EmulatedMachine>(fixture);
    ControllerMgmt::getInstance();
    emu::resetHostDiskStats();
  }

  Controller *controller(int port) {
    std::string path = "\\\\.\\scsi" + std::to_string(port) + ":";
    ids_.push_back(std::make_unique<WindowsCtrlId>(0x1FC4, 0x0016, 0x1FC5, 0x4240, path, 0));
    Controller *c = WindowsControllerMgmt::getInstance()->getController(ids_.back().get());
    controllers_.push_back(c);
    return c;
  }

  EmulatedMachine &machine() { return *machine_; }
  WinExpLd &mapper() { return *WinExpLd::getInstance(); }

  // Changes the controller object of a port, as another run would.
  void editController(int port, const std::function<void(nlohmann::json &)> &change) {
    machine_->edit([&](nlohmann::json &m) {
      for (nlohmann::json &p : m["ports"]) {
        if (p.value("port", -1) == port) change(p["controller"]);
      }
    });
  }

  std::string vdName(Controller *c, uint32_t target, int32_t *status = nullptr) {
    OsDriveName name;
    std::memset(name, 'x', sizeof name);
    int32_t st = mapper().getVdOsDriveName(target, name, c);
    if (status != nullptr) *status = st;
    return std::string(name, strnlen(name, sizeof name));
  }
  std::string pdName(Controller *c, uint32_t device, int32_t *status = nullptr) {
    OsDriveName name;
    int32_t st = mapper().getPdOsDriveName(device, name, c);
    if (status != nullptr) *status = st;
    return name;
  }
  std::string viewName(Controller *c, uint32_t view, int32_t *status = nullptr) {
    OsDriveName name;
    int32_t st = mapper().getViewOsDriveName(view, name, c);
    if (status != nullptr) *status = st;
    return name;
  }

 private:
  std::unique_ptr<EmulatedMachine> machine_;
  std::vector<std::unique_ptr<WindowsCtrlId>> ids_;
  std::vector<Controller *> controllers_;
};

struct NameCase {
  uint32_t id;
  const char *name;
  int32_t status;
};

TEST_F(OsDiskMapping, VirtualDrivesOfTheBuiltInMachine) {
  open("");
  Controller *c = controller(1);
  const NameCase cases[] = {
      {0, "Disk 1", 0},
      {1, "Disk 2", 0},
      {5, "N/A", 0x0C},   // no such virtual drive: the controller's status
      {64, "N/A", -1},    // at max_lds
      {300, "N/A", -1},
      {kOsEveryObject, "N/A", 0}, // every virtual drive is mapped; 65535 itself is none
  };
  for (const NameCase &k : cases) {
    int32_t status = 1;
    EXPECT_EQ(k.name, vdName(c, k.id, &status)) << k.id;
    EXPECT_EQ(k.status, status) << k.id;
  }

  auto l = std::make_unique<std::pair<OsIdentList, OsDiskMap>>();
  ASSERT_EQ(0, mapper().mapVds(c, kOsEveryObject, l->first, l->second));
  ASSERT_EQ(2u, l->second.count);
  const OsDiskMapEntry &second = l->second.entries[1];
  EXPECT_EQ(1u, second.id);
  EXPECT_EQ(2u, second.diskNumber);
  EXPECT_EQ(2u, second.pathId);
  EXPECT_EQ(1u, second.targetId);
  EXPECT_STREQ("Disk 2", second.name);
}

TEST_F(OsDiskMapping, DisksFollowTheConfiguration) {
  open("");
  Controller *c = controller(1);
  ASSERT_EQ("Disk 2", vdName(c, 1));
  // VD 0 deleted by another run: VD 1 is the host's second disk from then on.
  editController(1, [](nlohmann::json &ctrl) {
    nlohmann::json &lds = ctrl["config"]["lds"];
    lds.erase(lds.begin());
  });
  EXPECT_EQ("Disk 1", vdName(c, 1));
  EXPECT_EQ("N/A", vdName(c, 0));
  // A new virtual drive shows as a new disk.
  editController(1, [](nlohmann::json &ctrl) {
    ctrl["config"]["arrays"].push_back({{"ref", 2}, {"drives", {14}}});
    ctrl["config"]["lds"].push_back(
        {{"target_id", 7}, {"raid", 0}, {"spans", nlohmann::json::array({{{"array", 2}}})}});
  });
  EXPECT_EQ("Disk 2", vdName(c, 7));
}

TEST_F(OsDiskMapping, ObjectsTheHostDoesOrDoesNotShow) {
  open("os_disks.json");
  Controller *c = controller(1);
  // Disks: 0 the host's own, 1 VD 0, 2 VD 2, 3 drive 12, 4 drive 13, 5 view 0.
  const NameCase vds[] = {{0, "Disk 1", 0}, {1, "N/A", -1}, {2, "Disk 2", 0}};
  for (const NameCase &k : vds) {
    int32_t status = 1;
    EXPECT_EQ(k.name, vdName(c, k.id, &status)) << "VD " << k.id;
    EXPECT_EQ(k.status, status) << "VD " << k.id;
  }
  const NameCase drives[] = {
      {12, "Disk 3", 0},
      {13, "N/A", -1},   // spun down: never mapped, though the host shows it
      {8, "N/A", -1},    // in an array: no disk of the host
      {252, "N/A", -1},  // the enclosure
      {300, "N/A", -1},  // beyond the drive ids
      {40, "N/A", 0x0C}, // no such drive
  };
  for (const NameCase &k : drives) {
    int32_t status = 1;
    EXPECT_EQ(k.name, pdName(c, k.id, &status)) << "drive " << k.id;
    EXPECT_EQ(k.status, status) << "drive " << k.id;
  }
  // Views are mapped all at once; view 1 is hidden, so the scan runs to the last disk.
  const NameCase views[] = {{0, "Disk 5", -1}, {1, "NULL", -1}, {9, "NULL", -1}};
  for (const NameCase &k : views) {
    int32_t status = 1;
    EXPECT_EQ(k.name, viewName(c, k.id, &status)) << "view " << k.id;
    EXPECT_EQ(k.status, status) << "view " << k.id;
  }
}

TEST_F(OsDiskMapping, ADriveMadeJbodBecomesADisk) {
  open("");
  Controller *c = controller(1);
  EXPECT_EQ("N/A", pdName(c, 14));
  editController(1, [](nlohmann::json &ctrl) {
    for (nlohmann::json &d : ctrl["drives"]) {
      if (d["device_id"] == 14) d["state"] = "jbod";
    }
  });
  int32_t status = 1;
  EXPECT_EQ("Disk 3", pdName(c, 14, &status));
  EXPECT_EQ(0, status);
  EXPECT_EQ("N/A", pdName(c, 15));
}

TEST_F(OsDiskMapping, ThePagesCompared) {
  open("os_disks.json");
  Controller *c = controller(1);
  // The controller's copy of VD 0 and of JBOD drive 12 equal what their disks answer, on as
  // many bytes as the page holds (24 and 56).
  OsPageCopy vd = {};
  ASSERT_EQ(0, mapper().getVdIdent(c, 0, vd));
  OsPageCopy drive = {};
  ASSERT_EQ(0, mapper().getPdIdent(c, 12, drive));
  struct Case {
    uint32_t disk;
    const OsPageCopy *copy;
    uint32_t length;
  } cases[] = {{1, &vd, 24}, {3, &drive, 56}};
  for (const Case &k : cases) {
    OsDiskProbe probe;
    OsDriveName name;
    ASSERT_EQ(0, mapper().getDiskPage83(k.disk, probe, name)) << k.disk;
    EXPECT_EQ(k.length, 4u + (*k.copy)[3]) << k.disk;
    EXPECT_EQ(0, std::memcmp(probe.page, *k.copy, kOsPageCopySize)) << k.disk;
  }
  // Drive 13 (spun down) has an all-zero identity, which no disk answers.
  OsPageCopy spunDown;
  std::memset(spunDown, 0xEE, sizeof spunDown);
  ASSERT_EQ(0, mapper().getPdIdent(c, 13, spunDown));
  const OsPageCopy zero = {};
  EXPECT_EQ(0, std::memcmp(spunDown, zero, kOsPageCopySize));
  // Through the controller, the drive answers its page itself, the same bytes.
  uint8_t page[96] = {};
  ASSERT_EQ(0, mapper().inquiryThroughController(c, 12, 0x83, page, sizeof page));
  EXPECT_EQ(0, std::memcmp(page, drive, 56));
}

TEST_F(OsDiskMapping, OneIdentityOnTwoDisksIsNamedByItsFirstDisk) {
  open("os_disk_multipath.json");
  Controller *c = controller(1);
  // Disks: 0 own, 1 VD 0, 2 VD 0 again, 3 VD 1, 4 view 0, 5 view 0 again, 6 view 1.
  EXPECT_EQ("Disk 1", vdName(c, 0));
  EXPECT_EQ("Disk 3", vdName(c, 1));
  int32_t status = 1;
  EXPECT_EQ("Disk 4", viewName(c, 0, &status));
  EXPECT_EQ("Disk 6", viewName(c, 1, &status));
  EXPECT_EQ(0, status);

  auto l = std::make_unique<std::pair<OsIdentList, OsDiskMap>>();
  ASSERT_EQ(0, mapper().mapVds(c, kOsEveryObject, l->first, l->second));
  ASSERT_EQ(2u, l->second.count);
  EXPECT_EQ(1u, l->second.entries[0].diskNumber);
  EXPECT_EQ(3u, l->second.entries[1].diskNumber);

  // With the first path gone, the second one names the drive.
  machine().addFault({{"disk", 1}, {"action", "open_error"}});
  EXPECT_EQ("Disk 2", vdName(c, 0));
}

TEST_F(OsDiskMapping, EachControllerBoundsItsOwnTargetIds) {
  open("os_disk_two_controllers.json");
  Controller *first = controller(1);  // max_lds 2
  Controller *second = controller(3); // max_lds 240
  // Disks: 0 own, 1 and 2 the first controller's VDs 0 and 1, 3 and 4 the second's 0 and 100.
  EXPECT_EQ("Disk 2", vdName(first, 1));
  int32_t status = 1;
  EXPECT_EQ("Disk 4", vdName(second, 100, &status));
  EXPECT_EQ(0, status);
  EXPECT_EQ("Disk 3", vdName(second, 0));
  EXPECT_EQ("Disk 1", vdName(first, 0));
  EXPECT_EQ("N/A", vdName(first, 100, &status));
  EXPECT_EQ(-1, status);
}

TEST_F(OsDiskMapping, ScanStopsOnceEveryIdentityIsFound) {
  open("");
  Controller *c = controller(1);
  struct Case {
    const char *what;
    std::function<void()> change;
    uint32_t target;
    uint64_t opens;
  } cases[] = {
      // Two opens per disk shown (address, page): disks 0 and 1.
      {"found on disk 1", [] {}, 0, 4},
      // Not shown: each of the 256 disk numbers is tried, the eleven disks left (the host's,
      // VD 1 and the nine of the adapters' ports) open twice.
      {"hidden",
       [&] {
         editController(1, [](nlohmann::json &ctrl) {
           ctrl["config"]["lds"][0]["host_visible"] = false;
         });
       },
       0, 256 + 11},
  };
  for (const Case &k : cases) {
    k.change();
    emu::resetHostDiskStats();
    vdName(c, k.target);
    EXPECT_EQ(k.opens, emu::hostDiskStats().opens) << k.what;
  }
  // No virtual drives: nothing to look for, no disk opened.
  editController(1, [](nlohmann::json &ctrl) {
    ctrl["config"]["lds"] = nlohmann::json::array();
  });
  emu::resetHostDiskStats();
  int32_t status = 1;
  EXPECT_EQ("N/A", vdName(c, kOsEveryObject, &status));
  EXPECT_EQ(0, status);
  EXPECT_EQ(0u, emu::hostDiskStats().opens);
}

TEST_F(OsDiskMapping, AFailingDiskIsSkipped) {
  struct Case {
    const char *what;
    nlohmann::json fault;
    const char *name;
  } cases[] = {
      {"open fails", {{"action", "open_error"}, {"error", 5}}, "N/A"},
      {"no address", {{"ioctl", "0x41018"}, {"action", "os_error"}}, "N/A"},
      {"pass-through fails", {{"ioctl", "0x4D004"}, {"action", "os_error"}, {"error", 1117}}, "N/A"},
      {"short page", {{"ioctl", "0x4D004"}, {"action", "short"}, {"length", 20}}, "N/A"},
      {"garbled page", {{"ioctl", "0x4D004"}, {"action", "garble"}, {"seed", 7}}, "N/A"},
      {"unanswered", {{"ioctl", "0x4D004"}, {"action", "unanswered"}}, "N/A"},
      {"cut after the page", {{"ioctl", "0x4D004"}, {"action", "short"}, {"length", 24}}, "Disk 1"},
  };
  for (const Case &k : cases) {
    open("");
    Controller *c = controller(1);
    nlohmann::json fault = k.fault;
    fault["disk"] = 1;
    machine().addFault(fault);
    EXPECT_EQ(k.name, vdName(c, 0)) << k.what;
    EXPECT_EQ("Disk 2", vdName(c, 1)) << k.what;
  }
  // A fault without "disk" never touches a disk.
  open("");
  Controller *c = controller(1);
  machine().addFault({{"ioctl", "0x4D004"}, {"action", "os_error"}});
  EXPECT_EQ("Disk 1", vdName(c, 0));
}

TEST_F(OsDiskMapping, DiskPagesAreCheckedBeforeUse) {
  open("os_disk_pages.json");
  struct Case {
    uint32_t disk;
    const char *what;
    int32_t status;
    uint32_t copied; // bytes of the page copy
  } cases[] = {
      {0, "one NAA designator", 0, 16},
      {1, "another page", -1, 0},
      {2, "first designator not NAA", -1, 0},
      {3, "designator longer than the page", -1, 0},
      {4, "designator header past the page", -1, 0},
      {5, "no designator", -1, 0},
      {6, "page longer than the reply", -1, 0},
      {7, "long page cut by the allocation", 0, 64},
      {8, "second designator past the page", -1, 0},
      {9, "no such disk", -1, 0},
  };
  for (const Case &k : cases) {
    OsDiskProbe probe;
    std::memset(probe.page, 0xEE, sizeof probe.page);
    OsDriveName name = {};
    EXPECT_EQ(k.status, mapper().getDiskPage83(k.disk, probe, name)) << k.what;
    if (k.status == 0) {
      EXPECT_EQ(0x83, probe.page[1]) << k.what;
      EXPECT_EQ("Disk " + std::to_string(k.disk), std::string(name)) << k.what;
      for (uint32_t i = k.copied; i < kOsPageCopySize; ++i) {
        EXPECT_EQ(0, probe.page[i]) << k.what << " byte " << i;
      }
    }
  }
  uint8_t reply[96] = {};
  uint32_t received = 0;
  ASSERT_EQ(0, mapper().inquiryOsDisk(7, 0x83, reply, sizeof reply, &received));
  EXPECT_EQ(96u, received);
  ASSERT_EQ(0, mapper().inquiryOsDisk(6, 0x83, reply, sizeof reply, &received));
  EXPECT_EQ(16u, received);
  // A page other than those the disk has ends in CHECK CONDITION.
  EXPECT_EQ(-1, mapper().inquiryOsDisk(0, 0xB0, reply, sizeof reply, &received));
}

TEST_F(OsDiskMapping, FailedControllerRequestsGiveTheirStatus) {
  enum Lookup { OneVd, EveryVd, OneDrive, EveryDrive, Views };
  struct Case {
    const char *what;
    const char *opcode;
    Lookup lookup;
    const char *name;
  } cases[] = {
      {"controller information", "0x01010000", OneVd, "N/A"},
      {"VD information", "0x03020000", OneVd, "N/A"},
      {"VD list", "0x03010000", EveryVd, "N/A"},
      {"drive information", "0x02020000", OneDrive, "N/A"},
      {"drive list", "0x02010000", EveryDrive, "N/A"},
      {"view list", "0x030F0A00", Views, "NULL"},
      {"view information", "0x030F0900", Views, "NULL"},
  };
  for (const Case &k : cases) {
    open("os_disks.json");
    Controller *c = controller(1);
    machine().addFault({{"port", 1}, {"opcode", k.opcode}, {"action", "status"}, {"status", 3}});
    int32_t status = 0;
    std::string name;
    switch (k.lookup) {
    case OneVd: name = vdName(c, 0, &status); break;
    case EveryVd: name = vdName(c, kOsEveryObject, &status); break;
    case OneDrive: name = pdName(c, 12, &status); break;
    case EveryDrive: name = pdName(c, kOsEveryObject, &status); break;
    case Views: name = viewName(c, 0, &status); break;
    }
    EXPECT_EQ(k.name, name) << k.what;
    EXPECT_EQ(3, status) << k.what;
  }
}

TEST_F(OsDiskMapping, ControllerInformationIsReadAgainAfterAFailure) {
  open("");
  Controller *c = controller(1);
  machine().addFault({{"port", 1}, {"opcode", "0x01010000"}, {"action", "busy"}, {"count", 11}});
  int32_t status = 0;
  EXPECT_EQ("N/A", vdName(c, 0, &status));
  EXPECT_NE(0, status);
  EXPECT_EQ("Disk 1", vdName(c, 0, &status));
  EXPECT_EQ(0, status);
  // Held from then on: a failing read is not asked again.
  machine().addFault({{"port", 1}, {"opcode", "0x01010000"}, {"action", "status"}, {"status", 3}});
  EXPECT_EQ("Disk 2", vdName(c, 1));
}

TEST_F(OsDiskMapping, MoreThan256IdentitiesAreCut) {
  open("os_disks.json");
  Controller *c = controller(1);
  // The view list states 300 views, every record naming view 0.
  machine().addFault({{"port", 1}, {"opcode", "0x030F0A00"}, {"action", "reply"}, {"fill", 0},
                      {"data", "00000000 2c010000"}});
  auto l = std::make_unique<std::pair<OsIdentList, OsDiskMap>>();
  mapper().mapViews(c, l->first, l->second);
  EXPECT_EQ(kOsMaxIdents, l->first.count);
  ASSERT_EQ(1u, l->second.count);
  EXPECT_STREQ("Disk 5", l->second.entries[0].name);

  OsIdentList &full = l->first;
  OsPageCopy page = {};
  EXPECT_FALSE(full.append(7, page));
  EXPECT_EQ(kOsMaxIdents, full.count);
}

TEST_F(OsDiskMapping, NoObjectIsInUseByTheSystem) {
  open("");
  Controller *c = controller(1);
  const struct {
    uint16_t id;
    uint32_t mode;
  } cases[] = {{0, 0}, {1, 1}, {8, 0}, {0xFFFF, 0xFFFFFFFFu}};
  for (const auto &k : cases) {
    EXPECT_EQ(0u, mapper().isInUseByOs(c, k.id, k.mode)) << k.id;
  }
  EXPECT_EQ(0u, mapper().isInUseByOs(nullptr, 0, 0));
}

} // namespace

}  // namespace os_disk_map_test
