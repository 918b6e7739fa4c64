// The default copies of the adapter's configuration pages (emu/ioc/page_store.h), made from
// its model: identity and board (IOC 0, manufacturing 0, 5, 7), NVDATA and temperatures
// (IO unit 0, 7), its PHYs and what they link (SAS IO unit 0 and 1, SAS PHY 0; the devices'
// pages are emu/ioc/ioc_device_pages.cpp), and the pages the library only keeps or writes
// back (IOC 8, BIOS 2, manufacturing 4, 9, 10, 11). IOC page 6 is an IR3 adapter's only.
#include <algorithm>
#include <cstring>
#include <string>

#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_devices.h"
#include "emu/ioc/ioc_phys.h"
#include "emu/ioc/page_store.h"
#include "wire/mpi/pages.h"
#include "wire/mpi/phy_pages.h"

namespace emu {

namespace {

using namespace mpi_wire;

// Turns the adapter's JSON model into page images: a builder starts from a zeroed wire struct,
// sets fields from members or their defaults and hands it to keepPage with the page's attribute.
// Pages with one entry per PHY get their full size in that call, and the entries are then written
// straight into page->bytes. A builder that returns false leaves the image alone: the adapter has
// no such page. The registrations at the end tie builders to page types and numbers. SAS IO unit
// page 0 and SAS PHY page 0 learn which PHYs are disabled by way of SAS IO unit page 1, so page 1
// must not ask the same way.
constexpr uint8_t kReadOnly = kMpiPageAttrReadOnly;
constexpr uint8_t kPersistent = kMpiPageAttrPersistent;


// Zero-fills the field, then copies at most size bytes, so nothing is written past it. A value as
// long as the field or longer leaves no terminating zero: 20 characters into 16 bytes keep the
// first 16, while "ab" into 4 bytes ends in two zeros.
void text(char *field, size_t size, const std::string &value) {
  std::memset(field, 0, size);
  std::memcpy(field, value.data(), std::min(size, value.size()));
}

// A missing object reads as an empty one, so callers take each default without a null test. The
// empty object is static because a reference to it is returned.
const Json &member(const Json &object, const char *key) {
  static const Json empty = Json::object();
  const Json *found = findObject(object, key);
  return found != nullptr ? *found : empty;
}

bool iocPage0(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  const IocPciIds ids = iocPciIds(adapter);
  MPI_IOC_PAGE0 p = {};
  p.vendorId = ids.vendor;
  p.deviceId = ids.device;
  p.revisionId = ids.revision;
  p.classCode = ids.classCode;
  p.subsystemVendorId = ids.subVendor;
  p.subsystemId = ids.subDevice;
  // The struct must be complete before this call: it is what goes into the image, and later
  // changes to p would not reach the page.
  keepPage(page, p, kReadOnly);
  return true;
}

// The integrated-RAID limits: RAID 0, 1 and 1E, 64 KiB stripes.
bool iocPage6(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  // Decided before anything is kept, so another family's adapter gets no page at all rather than
  // one full of zero limits.
  if (iocFamily(adapter) != IocFamily::Ir3) return false;
  const Json &raid = member(adapter, "raid_limits");
  MPI_IOC_PAGE6 p = {};
  // In these reads the limit passed to getUnsigned is the largest value of the field's type, so
  // the cast drops no bits. Change the two together.
  p.capabilitiesFlags = static_cast<uint32_t>(getUnsigned(raid, "capabilities", 0x0E, UINT32_MAX));
  p.maxDrivesRaid0 = static_cast<uint8_t>(getUnsigned(raid, "max_drives_raid0", 10, 255));
  p.maxDrivesRaid1 = static_cast<uint8_t>(getUnsigned(raid, "max_drives_raid1", 2, 255));
  p.maxDrivesRaid1E = static_cast<uint8_t>(getUnsigned(raid, "max_drives_raid1e", 10, 255));
  p.minDrivesRaid0 = static_cast<uint8_t>(getUnsigned(raid, "min_drives_raid0", 2, 255));
  p.minDrivesRaid1 = static_cast<uint8_t>(getUnsigned(raid, "min_drives_raid1", 2, 255));
  p.minDrivesRaid1E = static_cast<uint8_t>(getUnsigned(raid, "min_drives_raid1e", 3, 255));
  p.maxGlobalHotSpares = static_cast<uint8_t>(getUnsigned(raid, "max_hot_spares", 2, 255));
  p.maxPhysDisks = static_cast<uint8_t>(getUnsigned(raid, "max_phys_disks", 14, 255));
  p.maxVolumes = static_cast<uint8_t>(getUnsigned(raid, "max_volumes", 2, 255));
  p.supportedStripeSizeMapRaid0 = static_cast<uint32_t>(getUnsigned(raid, "stripe_map_raid0", 0x80, UINT32_MAX));
  p.supportedStripeSizeMapRaid1E = static_cast<uint32_t>(getUnsigned(raid, "stripe_map_raid1e", 0x80, UINT32_MAX));
  keepPage(page, p, kReadOnly);
  return true;
}

// A page the adapter keeps in NVRAM for the host's settings: its bytes are all the host's.
bool iocPage8(const Json &, const Json &, uint32_t, PageImage *page) {
  // Nothing is read from the model: the default copy is all zero until the host writes its own.
  keepPage(page, MPI_IOC_PAGE8{}, kPersistent);
  return true;
}

// The requested boot device, kept in NVRAM for the host: "boot_device" {"form": 5,
// "sas_address"} or {"form": 6, "enclosure_logical_id", "slot"}; none without it.
bool biosPage2(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  const Json &boot = member(adapter, "boot_device");
  MPI_BIOS_PAGE2 p = {};
  // The whole byte is kept, but only the bits under the form mask choose which members are read
  // below. Without "boot_device" the form says there is none, and the id and slot stay 0.
  p.reqBootDeviceForm = static_cast<uint8_t>(getUnsigned(boot, "form", kMpiBiosPage2FormNoBootDevice, 0xFF));
  if ((p.reqBootDeviceForm & kMpiBiosPage2FormMask) == kMpiBiosPage2FormSasWwid) {
    p.reqBootDeviceId = getUnsigned(boot, "sas_address", 0);
  } else if ((p.reqBootDeviceForm & kMpiBiosPage2FormMask) == kMpiBiosPage2FormEnclosureSlot) {
    // The same id field holds a SAS address for one form and an enclosure's logical id for the
    // other; only this form also needs the slot. Any other form leaves both at 0, whatever else
    // "boot_device" holds.
    p.reqBootDeviceId = getUnsigned(boot, "enclosure_logical_id", 0);
    p.reqBootSlotNumber = static_cast<uint16_t>(getUnsigned(boot, "slot", 0, 0xFFFF));
  }
  keepPage(page, p, kPersistent);
  return true;
}

// The host trace buffer's sizes in KB: "host_trace_buffer" {"decrement_kb", "max_kb" (0: the
// buffer is disabled), "min_kb"}.
bool manufacturingPage11(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  // Without the object all three sizes are 0, which leaves the buffer disabled. The decrement is
  // one byte wide, so at most 255 KB, while the other two go up to 65535 KB.
  const Json &htb = member(adapter, "host_trace_buffer");
  MPI_MANUFACTURING_PAGE11 p = {};
  p.hostTraceBufferDecrementSizeKB = static_cast<uint8_t>(getUnsigned(htb, "decrement_kb", 0, 0xFF));
  p.hostTraceBufferMaxSizeKB = static_cast<uint16_t>(getUnsigned(htb, "max_kb", 0, 0xFFFF));
  p.hostTraceBufferMinSizeKB = static_cast<uint16_t>(getUnsigned(htb, "min_kb", 0, 0xFFFF));
  keepPage(page, p, kPersistent);
  return true;
}

bool ioUnitPage0(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  const Json &nvdata = member(adapter, "nvdata");
  MPI_IO_UNIT_PAGE0 p = {};
  // The adapter's SAS address doubles as its unique value, so the two cannot differ in a fixture.
  p.uniqueValue = iocSasAddress(adapter);
  p.nvdataVersionDefault = static_cast<uint32_t>(getUnsigned(nvdata, "default", 0x0E000003, UINT32_MAX));
  // The persistent version falls back to the default version just read, so that one must be set
  // first. A fixture with only "default": 5 reports 5 for both; adding "persistent": 6 makes them
  // differ.
  p.nvdataVersionPersistent =
      static_cast<uint32_t>(getUnsigned(nvdata, "persistent", p.nvdataVersionDefault, UINT32_MAX));
  keepPage(page, p, kReadOnly);
  return true;
}

bool ioUnitPage7(const Json &port, const Json &adapter, uint32_t, PageImage *page) {
  // The PCIe link is a property of the port, the temperatures of the adapter; this is the one
  // builder here that reads the port.
  const Json &link = member(port, "pcie_link");
  const Json &t = member(adapter, "temperatures");
  MPI_IO_UNIT_PAGE7 p = {};
  p.pcieWidth = static_cast<uint8_t>(getUnsigned(link, "width", 8, 32));
  p.pcieSpeed = static_cast<uint8_t>(getUnsigned(link, "speed", 3, 15));
  p.iocTemperature = static_cast<uint16_t>(getUnsigned(t, "ioc", 0, 0xFFFF));
  // The units tell whether there is a reading, so a fixture must set them along with the value:
  // "ioc": 55 alone stores 55 but still says not present. The board's pair works the same way.
  p.iocTemperatureUnits = static_cast<uint8_t>(getUnsigned(t, "ioc_units", kMpiTempUnitsNotPresent, 255));
  p.boardTemperature = static_cast<uint16_t>(getUnsigned(t, "board", 0, 0xFFFF));
  p.boardTemperatureUnits = static_cast<uint8_t>(getUnsigned(t, "board_units", kMpiTempUnitsNotPresent, 255));
  keepPage(page, p, kReadOnly);
  return true;
}

bool manufacturingPage0(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  MPI_MANUFACTURING_PAGE0 p = {};
  // Only the chip name has a default of its own; the other strings are zero bytes when the adapter
  // does not give them.
  text(p.chipName, sizeof p.chipName, getString(adapter, "chip_name", "VXC3008"));
  text(p.chipRevision, sizeof p.chipRevision, getString(adapter, "chip_revision", ""));
  text(p.boardName, sizeof p.boardName, getString(adapter, "board_name", ""));
  text(p.boardAssembly, sizeof p.boardAssembly, getString(adapter, "board_assembly", ""));
  text(p.boardTracerNumber, sizeof p.boardTracerNumber, getString(adapter, "board_tracer", ""));
  keepPage(page, p, kPersistent);
  return true;
}

bool manufacturingPage4(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  const Json &m = member(adapter, "mfg4");
  MPI_MANUFACTURING_PAGE4 p = {};
  p.flags = static_cast<uint32_t>(getUnsigned(m, "flags", 0, UINT32_MAX));
  p.byte76 = static_cast<uint8_t>(getUnsigned(m, "byte76", 0x04, 255));
  p.byte80 = static_cast<uint8_t>(getUnsigned(m, "byte80", 0, 255));
  // The member is called "rate", unlike the field, and is 30 when not given.
  p.rebuildRate = static_cast<uint8_t>(getUnsigned(m, "rate", 30, 255));
  keepPage(page, p, kPersistent);
  return true;
}

// One entry per PHY, all with the adapter's own address.
bool manufacturingPage5(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  const size_t phys = iocPhyCount(adapter);
  MPI_MANUFACTURING_PAGE5 p = {};
  p.numPhys = static_cast<uint8_t>(phys);
  // The struct ends with one PHY's entry, so the distance from sasAddress to its end is the size
  // of an entry and the step between two of them.
  const size_t entry = sizeof p - offsetof(MPI_MANUFACTURING_PAGE5, sasAddress);
  // The struct already holds one entry, so the size never drops below that, even with no PHYs;
  // numPhys still says 0 then. With 8 PHYs the image is the header plus 8 entries.
  keepPage(page, p, kPersistent, offsetof(MPI_MANUFACTURING_PAGE5, sasAddress) + entry * std::max<size_t>(phys, 1));
  // A view of the image's own bytes, so it can be made only after keepPage has given them their
  // final size.
  Bytes b(page->bytes.data(), page->bytes.size());
  for (size_t i = 0; i < phys; ++i) {
    b.put64(offsetof(MPI_MANUFACTURING_PAGE5, sasAddress) + i * entry, iocSasAddress(adapter));
  }
  return true;
}

// Each PHY names the connector it is wired to: "connectors" [{"name", "location"
// ("internal", "external"), "phys"}], receptacles numbered from 1 in their order.
bool manufacturingPage7(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  const size_t phys = iocPhyCount(adapter);
  MPI_MANUFACTURING_PAGE7 head = {};
  // The name and PHY count belong to the head and must be in place before keepPage; the connectors
  // are written into the image afterwards.
  text(head.enclosureName, sizeof head.enclosureName, getString(adapter, "enclosure_name", ""));
  head.numPhys = static_cast<uint8_t>(phys);
  const size_t first = offsetof(MPI_MANUFACTURING_PAGE7, connectorInfo);
  keepPage(page, head, kPersistent, first + sizeof(MPI_MANUFACTURING7_CONNECTOR) * std::max<size_t>(phys, 1));
  const Json *connectors = findArray(adapter, "connectors");
  // Connectors past the highest receptacle id are ignored, since their number is the position plus
  // one.
  for (size_t c = 0; connectors != nullptr && c < connectors->size() && c < kMpiMan7MaxReceptacleId; ++c) {
    const Json &conn = (*connectors)[c];
    if (!conn.is_object()) throw StateError("every entry of \"connectors\" must be an object");
    const std::string where = getString(conn, "location", "internal");
    // Any word other than the two known ones gives location 0 instead of an error.
    const uint8_t location = where == "external" ? kMpiMan7LocationExternal
                             : where == "internal" ? kMpiMan7LocationInternal
                                                   : 0;
    const Json *wired = findArray(conn, "phys");
    for (size_t i = 0; wired != nullptr && i < wired->size(); ++i) {
      const uint64_t phy = asUnsigned((*wired)[i], "connector phy", 255);
      // The PHY number is also the index of the entry written below, so one the adapter does not
      // have would land past the end of the image.
      if (phy >= phys) continue;
      MPI_MANUFACTURING7_CONNECTOR e = {};
      text(e.connector, sizeof e.connector, getString(conn, "name", ""));
      e.location = location;
      // Entries are placed by PHY, not by connector. If the second connector lists PHYs 4 and 5,
      // entries 4 and 5 get receptacle 2 and slots 4 and 5. A PHY listed by two connectors keeps
      // the later one.
      e.receptacleId = static_cast<uint8_t>(c + 1);
      e.slot = static_cast<uint16_t>(phy);
      std::memcpy(page->bytes.data() + first + phy * sizeof e, &e, sizeof e);
    }
  }
  return true;
}

// An adapter with a PCIe side ("pcie_lanes") takes NVMe drives; "mfg9" {"word14"} says
// otherwise.
bool manufacturingPage9(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  MPI_MANUFACTURING_PAGE9 p = {};
  const uint16_t nvme = iocLaneCount(adapter) != 0 ? kMpiMan9NvmeSupported : 0;
  // "word14" replaces the whole word and is not merged with the NVMe bit: an adapter with lanes
  // and "word14": 0 reports no NVMe support. An empty "pcie_lanes" counts as no lanes.
  p.word14 = static_cast<uint16_t>(getUnsigned(member(adapter, "mfg9"), "word14", nvme, 0xFFFF));
  keepPage(page, p, kPersistent);
  return true;
}

bool manufacturingPage10(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  const Json &m = member(adapter, "mfg10");
  MPI_MANUFACTURING_PAGE10 p = {};
  // Without "mfg10" both the valid byte and the flags are 0.
  p.valid = static_cast<uint8_t>(getUnsigned(m, "valid", 0, 255));
  p.oemFlags = static_cast<uint32_t>(getUnsigned(m, "oem_flags", 0, UINT32_MAX));
  keepPage(page, p, kPersistent);
  return true;
}

// A PHY's negotiated rate: the attached drive's, 12 Gb/s for another device, none without
// one; the PHY's "link_rate" overrides it.
uint8_t linkRate(const Json &adapter, const Json *phy, const OwnerPhyLink &link) {
  // Stays 0 when nothing is attached. Whether the PHY is disabled is not looked at here; callers
  // settle that first.
  uint8_t attached = 0x00;
  if (link.type != TopoDeviceType::None) {
    const IocDevice *d = iocDevices(adapter)->byHandle(link.device);
    // A handle that finds no device, or finds something other than a drive, is given 0x0B, the 12
    // Gb/s code.
    attached = d != nullptr && d->kind == IocDeviceKind::Drive ? d->linkRate : 0x0B;
  }
  // The override applies to an unlinked PHY too: "link_rate": 10 gives 0x0A with nothing attached.
  return phy != nullptr ? iocPhyLinkRate(*phy, attached) : attached;
}

// Looks only at the PHY's own member. SAS IO unit page 1 needs this form, because iocPhyDisabled
// would ask for the very page being built.
bool phyDisabled(const Json *phy) { return phy != nullptr && getBool(*phy, "disabled", false); }

// The controller PHYs' device info: SSP, STP and SMP initiator, SATA host.
constexpr uint32_t kControllerPhyInfo = kMpiSasDeviceInfoInitiators | 0x08;

bool sasIoUnitPage0(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  const size_t phys = iocPhyCount(adapter);
  const auto topology = iocTopology(adapter);
  MPI_SAS_IO_UNIT_PAGE0 head = {};
  head.numPhys = static_cast<uint8_t>(phys);
  const size_t first = offsetof(MPI_SAS_IO_UNIT_PAGE0, phyData);
  keepPage(page, head, kReadOnly, first + sizeof(MPI_SAS_IO_UNIT0_PHY_DATA) * std::max<size_t>(phys, 1));
  // Fetched once for all PHYs, as each call reads SAS IO unit page 1. A host that disables a PHY
  // by writing page 1 therefore sees it disabled in this page.
  const std::vector<bool> disabledPhys = iocPhysDisabled(adapter);
  for (size_t i = 0; i < phys; ++i) {
    const Json *phy = iocPhy(adapter, i);
    const OwnerPhyLink &link = topology->ownerPhys[i];
    const bool disabled = i < disabledPhys.size() && disabledPhys[i];
    MPI_SAS_IO_UNIT0_PHY_DATA d = {};
    d.port = static_cast<uint8_t>(i);
    d.phyFlags = disabled ? kMpiSasPhyFlagsPhyDisabled : 0;
    // The logical rate (high four bits) is the physical one (low four bits).
    const uint8_t rate = disabled ? kMpiSasRatePhyDisabled : linkRate(adapter, phy, link);
    // A rate of 0x0B becomes 0xBB. The disabled code goes through the same doubling and takes the
    // place of any "link_rate".
    d.negotiatedLinkRate = static_cast<uint8_t>(rate << kMpiLogicalRateShift | rate);
    d.controllerPhyDeviceInfo = kControllerPhyInfo;
    // A link can have a type and still no device handle; both that and no link at all are reported
    // as handle 0.
    d.attachedDevHandle = link.type == TopoDeviceType::None || link.device == kTopoNoDevice ? 0 : link.device;
    d.controllerDevHandle = iocPhyHandle(i);
    // Entry i lies i entries after the first; keepPage was given room for phys of them, so the
    // copy stays inside the image.
    std::memcpy(page->bytes.data() + first + i * sizeof d, &d, sizeof d);
  }
  return true;
}

bool sasIoUnitPage1(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  const size_t phys = iocPhyCount(adapter);
  const Json &settings = member(adapter, "sas_io_unit1");
  MPI_SAS_IO_UNIT_PAGE1 head = {};
  // The settings of the unit as a whole go in the head; those of single PHYs come from the PHYs'
  // own objects in the loop.
  head.controlFlags = static_cast<uint16_t>(getUnsigned(settings, "control_flags", 0, 0xFFFF));
  head.numPhys = static_cast<uint8_t>(phys);
  // Fixed, not taken from the model: SATA native command queuing has 32 tags.
  head.sataMaxQDepth = 32;
  head.reportDeviceMissingDelay = static_cast<uint8_t>(getUnsigned(settings, "report_device_missing_delay", 0, 255));
  head.ioDeviceMissingDelay = static_cast<uint8_t>(getUnsigned(settings, "io_device_missing_delay", 0, 255));
  const size_t first = offsetof(MPI_SAS_IO_UNIT_PAGE1, phyData);
  keepPage(page, head, kPersistent, first + sizeof(MPI_SAS_IO_UNIT1_PHY_DATA) * std::max<size_t>(phys, 1));
  for (size_t i = 0; i < phys; ++i) {
    MPI_SAS_IO_UNIT1_PHY_DATA d = {};
    // A PHY's "port" groups it with the others of a wide port; by default each is its own.
    const Json *phy = iocPhy(adapter, i);
    // Four PHYs that all say "port": 0 form one wide port of four. A PHY without the member, or
    // without an object, uses its own index.
    d.port = static_cast<uint8_t>(phy != nullptr ? getUnsigned(*phy, "port", i, 255) : i);
    d.phyFlags = phyDisabled(phy) ? kMpiSasPhyFlagsPhyDisabled : 0;
    d.maxMinLinkRate = 0xB8; // 12 Gb/s at most, 1.5 Gb/s at least
    d.controllerPhyDeviceInfo = kControllerPhyInfo;
    std::memcpy(page->bytes.data() + first + i * sizeof d, &d, sizeof d);
  }
  return true;
}

bool sasPhyPage0(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  // The low byte is the PHY number, valid only when the form bits are 0. With 8 PHYs, address 7
  // gives the last one and address 8 no page.
  const size_t phyNumber = address & 0xFF;
  if ((address & kMpiPgadFormMask) != 0 || phyNumber >= iocPhyCount(adapter)) return false;
  const Json *phy = iocPhy(adapter, phyNumber);
  const OwnerPhyLink &link = iocTopology(adapter)->ownerPhys[phyNumber];
  MPI_SAS_PHY_PAGE0 p = {};
  p.ownerDevHandle = iocPhyHandle(phyNumber);
  // Both conditions are needed before the handle is used; otherwise the attached handle and PHY
  // stay 0.
  if (link.type != TopoDeviceType::None && link.device != kTopoNoDevice) {
    p.attachedDevHandle = link.device;
    p.attachedPhyIdentifier = link.phy;
  }
  // The same range as maxMinLinkRate in SAS IO unit page 1, 12 down to 1.5 Gb/s, for what is
  // programmed and what the hardware can do.
  p.programmedLinkRate = 0xB8;
  p.hwLinkRate = 0xB8;
  // A disabled PHY shows 0 here, and the rate goes in once, without the copy in the high four bits
  // that SAS IO unit page 0 makes.
  p.negotiatedLinkRate = iocPhyDisabled(adapter, phyNumber) ? 0 : linkRate(adapter, phy, link);
  if (phy != nullptr) p.changeCount = static_cast<uint8_t>(getUnsigned(*phy, "change_count", 0, 255));
  keepPage(page, p, kReadOnly);
  return true;
}

// These objects register the builders while the program's static objects are constructed. A new
// page needs its builder and an entry here.
const PageBuilderRegistration ioc0(kMpiPageTypeIoc, 0, iocPage0);
const PageBuilderRegistration ioc6(kMpiPageTypeIoc, 6, iocPage6);
const PageBuilderRegistration ioc8(kMpiPageTypeIoc, 8, iocPage8);
const PageBuilderRegistration bios2(kMpiPageTypeBios, 2, biosPage2);
const PageBuilderRegistration ioUnit0(kMpiPageTypeIoUnit, 0, ioUnitPage0);
const PageBuilderRegistration ioUnit7(kMpiPageTypeIoUnit, 7, ioUnitPage7);
const PageBuilderRegistration mfg0(kMpiPageTypeManufacturing, 0, manufacturingPage0);
const PageBuilderRegistration mfg4(kMpiPageTypeManufacturing, 4, manufacturingPage4);
const PageBuilderRegistration mfg5(kMpiPageTypeManufacturing, 5, manufacturingPage5);
const PageBuilderRegistration mfg7(kMpiPageTypeManufacturing, 7, manufacturingPage7);
const PageBuilderRegistration mfg9(kMpiPageTypeManufacturing, 9, manufacturingPage9);
const PageBuilderRegistration mfg10(kMpiPageTypeManufacturing, 10, manufacturingPage10);
const PageBuilderRegistration mfg11(kMpiPageTypeManufacturing, 11, manufacturingPage11);
const PageBuilderRegistration sasIoUnit0(kMpiExtPageTypeSasIoUnit, 0, sasIoUnitPage0);
const PageBuilderRegistration sasIoUnit1(kMpiExtPageTypeSasIoUnit, 1, sasIoUnitPage1);
// The only builder here that uses the page address, so it is registered with the function listing
// the valid ones, one per PHY.
const PageBuilderRegistration sasPhy0(kMpiExtPageTypeSasPhy, 0, sasPhyPage0, iocPhyAddresses);

} // namespace

} // namespace emu
