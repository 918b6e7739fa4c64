// The controller commands of both library copies on the emulated adapters: the controller
// record and properties, PCI and driver records, the health records, the reset, and the
// system-wide records over every controller.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tarnlib/tarnlib.h"
#include "tests/tarnlib/conformance_support.h"
#include "wire/mpi/driver_request.h"
#include "wire/product/it_chips.h"
#include "wire/product/mpi_product.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/vx_ctrl_info.h"

namespace conformance_controller_test {

namespace {

using conformance::Command;
using conformance::Target;
using conformance::kIr3;
using conformance::kIr3It;
using conformance::kIt;

VX_CTRL_INFO controllerRecord(const Target &t) {
  VX_CTRL_INFO info = {};
  EXPECT_EQ(TL_SUCCESS, conformance::send(t, {TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO}, &info, sizeof info));
  return info;
}

TL_CTRL_HEALTH_S healthOf(const Target &t) {
  TL_CTRL_HEALTH_S h = {};
  EXPECT_EQ(TL_SUCCESS, conformance::send(t, {TL_CTRL_CMD_TYPE, TL_GET_CTRL_HEALTH}, &h, sizeof h));
  return h;
}

using Controllers = conformance::Library;

}  // namespace

// The record each copy builds for its adapter, as the controller records of the family lay it out.
TEST_F(Controllers, TheControllerRecordOfEachCopy) {
  struct Case {
    const Target *target;
    uint16_t deviceId;
    const char *product;
    const char *serial;
    uint16_t metadataSize;
    uint8_t maxVolumes;
    uint8_t volumesPerArray;
    uint16_t volumes;
    uint32_t raidLevels;
    bool volumeSupport; // the adapter operations of volumes (0x4800) are set with it
    uint16_t cacheEntries; // the drive cache's devices, the enclosure's included
  };
  const Case cases[] = {
      {&kIt, product::kDefaultItDeviceId, "VX-9300-8i", "VXT93A0C0412", 0, 0, 0, 0, 0x200, false, 8},
      // The IR3 copy names an adapter by its SAS address, and keeps the metadata size the
      // adapter's volumes take.
      {&kIr3, product::kDefaultIr3DeviceId, "VX-9341-8i", "500605b0091b2d00", 512, 2, 1, 1, 0x60B, true, 4},
      {&kIr3It, product::kDefaultIr3DeviceId, "VX-9341-8i", "500605b0091b4e00", 512, 0, 1, 0, 0x200, false, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target->name);
    const VX_CTRL_INFO info = controllerRecord(*c.target);
    EXPECT_EQ(::kFamilyPciVendorId, info.pci_vendor_id);
    EXPECT_EQ(c.deviceId, info.pci_device_id);
    EXPECT_STREQ(c.product, info.product_name);
    EXPECT_EQ(c.serial, std::string(info.serial_no, strnlen(info.serial_no, sizeof info.serial_no)));
    EXPECT_EQ(c.metadataSize, info.ddf_size);
    EXPECT_EQ(c.maxVolumes, info.max_lds);
    EXPECT_EQ(c.volumesPerArray, info.max_lds_per_array);
    EXPECT_EQ(c.volumes, info.ld_present_count);
    EXPECT_EQ(c.raidLevels, info.raid_levels);
    EXPECT_EQ(c.volumeSupport, (info.adapter_operations & 0x4800) == 0x4800);
    EXPECT_NE(0u, info.adapter_operations & 0x1000000) << "with volume support or without";
    EXPECT_EQ(8, info.back_end_port_count);
    EXPECT_EQ(1, info.front_end_port_count);
    EXPECT_STREQ("16.00.02.00", info.package_version);
    uint16_t entries = 0;
    std::memcpy(&entries, reinterpret_cast<const uint8_t *>(&info) + 1478, sizeof entries);
    EXPECT_EQ(c.cacheEntries, entries);
    EXPECT_EQ(c.cacheEntries, info.pd_present_count);
  }
}

// The caller's size cuts the record; a larger one is filled with zeros after it.
TEST_F(Controllers, TheControllerRecordTakesTheCallersSize) {
  const VX_CTRL_INFO whole = controllerRecord(kIr3);
  struct Case {
    uint32_t size;
  };
  for (const Case c : {Case{100}, Case{2383}, Case{2384}, Case{3000}}) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> buffer(4000, 0xEE);
    ASSERT_EQ(TL_SUCCESS, conformance::send(kIr3, {TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO}, buffer.data(), c.size));
    const uint32_t record = std::min<uint32_t>(c.size, sizeof whole);
    EXPECT_EQ(0, std::memcmp(buffer.data(), &whole, record));
    for (uint32_t i = record; i < c.size; ++i) ASSERT_EQ(0, buffer[i]) << i;
    for (uint32_t i = c.size; i < buffer.size(); ++i) ASSERT_EQ(0xEE, buffer[i]) << i;
  }
}

TEST_F(Controllers, ThePropertiesOfEachCopy) {
  struct Case {
    const Target *target;
    uint8_t rate; // rebuild, background initialisation and consistency check alike
    bool onOffBit0;
    uint32_t itBits; // set on the IT copy
  };
  const Case cases[] = {
      {&kIt, 0, true, 0x12001},
      // From manufacturing page 4: its rate byte, and auto rebuild from byte 76.
      {&kIr3, 30, true, 0},
      {&kIr3It, 0, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target->name);
    VX_CTLR_PROP p;
    std::memset(&p, 0xEE, sizeof p);
    ASSERT_EQ(TL_SUCCESS, conformance::send(*c.target, {TL_CTRL_CMD_TYPE, TL_GET_CTRL_PROP}, &p, sizeof p));
    EXPECT_EQ(c.rate, p.rebuild_rate);
    EXPECT_EQ(c.rate, p.bgi_rate);
    EXPECT_EQ(c.rate, p.cc_rate);
    EXPECT_EQ(0, p.coercion_mode);
    EXPECT_EQ(1, p.auto_rebuild);
    EXPECT_EQ(1, p.battery_warning);
    EXPECT_EQ(1, p.load_balance_mode);
    EXPECT_EQ(c.onOffBit0, (p.on_off_properties & 1) != 0);
    if (c.itBits != 0) {
      EXPECT_EQ(c.itBits, p.on_off_properties);
    } else {
      EXPECT_EQ(0u, p.on_off_properties & (1u << 16)) << "no protection information";
    }
    EXPECT_EQ(0, p.patrol_read_rate) << "the record is zeroed first";
  }
}

TEST_F(Controllers, ThePciAndDriverRecords) {
  struct Case {
    const Target *target;
    uint32_t bus;
    uint16_t deviceId;
  };
  const Case cases[] = {{&kIt, 0x3B, product::kDefaultItDeviceId}, {&kIr3, 0x5E, product::kDefaultIr3DeviceId},
                        {&kIr3It, 0x6A, product::kDefaultIr3DeviceId}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target->name);
    uint8_t pci[112];
    std::memset(pci, 0xEE, sizeof pci);
    ASSERT_EQ(TL_SUCCESS, conformance::send(*c.target, {TL_CTRL_CMD_TYPE, TL_GET_PCI_INFO}, pci, sizeof pci));
    uint32_t bus = 0;
    uint16_t vendor = 0, device = 0;
    std::memcpy(&bus, pci, 4);
    std::memcpy(&vendor, pci + 8, 2);
    std::memcpy(&device, pci + 10, 2);
    EXPECT_EQ(c.bus, bus);
    EXPECT_EQ(0, pci[4]);
    EXPECT_EQ(0, pci[5]);
    EXPECT_EQ(pci[8 + 60], pci[6]) << "the interrupt line is configuration byte 60";
    EXPECT_EQ(::kFamilyPciVendorId, vendor);
    EXPECT_EQ(c.deviceId, device);
    EXPECT_EQ(0xEE, pci[72]) << "only the first 64 bytes of the configuration space";

    uint8_t driver[112];
    std::memset(driver, 0xEE, sizeof driver);
    ASSERT_EQ(TL_SUCCESS, conformance::send(*c.target, {TL_CTRL_CMD_TYPE, TL_GET_DRIVER_INFO}, driver, sizeof driver));
    EXPECT_STREQ("vxsas3", reinterpret_cast<char *>(driver + 40));
    EXPECT_STREQ("2.51.25.02", reinterpret_cast<char *>(driver + 60));
    EXPECT_NE(0, driver[28]) << "the OS version";
    for (int i = 0; i < 12; ++i) EXPECT_EQ(0, driver[i]) << i;
  }
}

// The controller's health: its volumes by state, its disks and, per enclosure, the element
// counts by status; the system record holds every controller's in table order.
TEST_F(Controllers, TheHealthOfEachControllerAndOfTheSystem) {
  struct Case {
    const Target *target;
    uint16_t optimal;
    uint16_t disks;
    uint16_t enclosures;
  };
  // The IT adapter's disks: two SAS disks, a SAS and a SATA SSD, a SATA disk and the NVMe
  // drive (the tape and the enclosure are no disks).
  const Case cases[] = {{&kIt, 0, 6, 1}, {&kIr3, 1, 4, 0}, {&kIr3It, 0, 4, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target->name);
    const TL_CTRL_HEALTH_S h = healthOf(*c.target);
    EXPECT_EQ(c.optimal, h.optimalLds);
    EXPECT_EQ(0, h.degradedLds);
    EXPECT_EQ(0, h.offlineLds);
    EXPECT_EQ(c.disks, h.pdCount);
    EXPECT_EQ(c.enclosures, h.enclCount);
  }
  // The IT adapter's enclosure: its two power supplies, fans and sensors are OK (status 1).
  const TL_CTRL_HEALTH_S it = healthOf(kIt);
  for (int group = 0; group < 4; ++group) EXPECT_GT(it.encl[0].counter[group][0], 0) << group;

  // Degraded: a member taken offline.
  editAdapter(conformance::kIr3Port, [](nlohmann::json &a) { a["drives"][0]["raid_state"] = "offline"; a["volumes"][0]["state"] = "degraded"; });
  EXPECT_EQ(1, healthOf(kIr3).degradedLds);
  EXPECT_EQ(0, healthOf(kIr3).optimalLds);

  struct SystemCase {
    const Target *copy;
    std::vector<const Target *> controllers;
  };
  const SystemCase systems[] = {{&kIt, {&kIt}}, {&kIr3, {&kIr3, &kIr3It}}};
  for (const SystemCase &s : systems) {
    SCOPED_TRACE(s.copy->name);
    std::vector<uint8_t> all(sizeof(TL_SYSTEM_HEALTH_S), 0xEE);
    ASSERT_EQ(TL_SUCCESS, conformance::send(*s.copy, {TL_SYSTEM_CMD_TYPE, TL_GET_SYSTEM_HEALTH}, all.data(),
                                            static_cast<uint32_t>(all.size())));
    uint32_t count = 0;
    std::memcpy(&count, all.data(), 4);
    ASSERT_EQ(s.controllers.size(), count);
    for (size_t i = 0; i < s.controllers.size(); ++i) {
      const TL_CTRL_HEALTH_S one = healthOf(*s.controllers[i]);
      EXPECT_EQ(0, std::memcmp(&all[4 + i * sizeof one], &one, sizeof one)) << "record " << i << " at " << 4 + i * 2070;
    }
    for (size_t i = 4 + s.controllers.size() * sizeof(TL_CTRL_HEALTH_S); i < all.size(); ++i) ASSERT_EQ(0, all[i]) << i;
  }
}

// The reset reaches the adapter, which counts it; a reset that fails is answered with its status.
TEST_F(Controllers, TheResetReachesTheAdapter) {
  for (const Target *t : {&kIt, &kIr3}) {
    SCOPED_TRACE(t->name);
    const uint64_t before = adapter(t->port).value("resets", 0);
    EXPECT_EQ(TL_SUCCESS, conformance::send(*t, {TL_CTRL_CMD_TYPE, TL_RESET_CTRL}, nullptr, 0));
    EXPECT_EQ(before + 1, adapter(t->port).value("resets", 0));
    machine.addFault({{"port", t->port}, {"control_code", mpi_wire::kResetCode}, {"action", "os_error"}, {"error", 31}, {"count", 1}});
    EXPECT_EQ(TL_ERR_IOCTL_FAILED, conformance::send(*t, {TL_CTRL_CMD_TYPE, TL_RESET_CTRL}, nullptr, 0));
    EXPECT_EQ(before + 1, adapter(t->port).value("resets", 0));
  }
}

}  // namespace conformance_controller_test
