// The pages of the devices behind the adapter, from its device view (emu/ioc/ioc_devices.h):
// SAS device page 0 of every expander and SAS end device and PCIe device page 0 of every NVMe
// drive (by handle, or the next after a handle: 0xFFFF the first; past the last the page is
// invalid), SAS enclosure page 0 (by enclosure handle, or the next) and SAS expander page 1
// (by expander handle and PHY).
#include <cstring>
#include <string>
#include <vector>

#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_devices.h"
#include "emu/ioc/page_store.h"
#include "emu/topology/topology_model.h"
#include "wire/mpi/device_pages.h"
#include "wire/mpi/pages.h"
#include "wire/mpi/phy_pages.h"

namespace emu {

namespace {

using namespace mpi_wire;

// The device a page address names: by handle, or the next of the walk after a handle.
const IocDevice *addressed(const IocDevices &v, uint32_t address, uint32_t byHandle, uint32_t next,
                           bool nvme) {
  // An address is a form and a handle in one word. The kind is checked after a handle match too,
  // so the handle of an NVMe drive finds nothing on the SAS device page, nor a SAS device's on the
  // PCIe one.
  const uint32_t form = address & kMpiPgadFormMask;
  const uint16_t handle = static_cast<uint16_t>(address & kMpiPgadHandleMask);
  if (form == byHandle) {
    const IocDevice *d = v.byHandle(handle);
    return d != nullptr && d->nvme == nvme ? d : nullptr;
  }
  return form == next ? v.next(handle, nvme) : nullptr;
}

// Finds the connector whose "phys" list holds the device's parent PHY and copies its name. The
// field is four characters filled up with blanks and has no terminator: "C0" becomes "C0" and two
// blanks, and a longer name is cut to four. A device behind an expander keeps a blank field,
// because its parent PHY is then numbered on the expander and would match the wrong connector.
void connectorName(char (&field)[4], const Json &adapter, const IocDevice &d) {
  std::memset(field, ' ', sizeof field);
  if (!d.direct) return;
  const Json *connectors = findArray(adapter, "connectors");
  for (size_t c = 0; connectors != nullptr && c < connectors->size(); ++c) {
    const Json *wired = findArray((*connectors)[c], "phys");
    for (size_t i = 0; wired != nullptr && i < wired->size(); ++i) {
      if (asUnsigned((*wired)[i], "connector phy", 255) != d.parentPhy) continue;
      const std::string name = getString((*connectors)[c], "name", "");
      std::memcpy(field, name.data(), name.size() < sizeof field ? name.size() : sizeof field);
      return;
    }
  }
}

// Expanders and enclosure processors answer here as well as drives, since the walk leaves out only
// what is flagged nvme. The device pointer leads into the view, so the shared pointer must stay in
// scope until the page is filled.
bool sasDevicePage0(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const auto view = iocDevices(adapter);
  const IocDevice *d = addressed(*view, address, kMpiPgadSasDeviceHandle,
                                 kMpiPgadSasDeviceGetNextHandle, false);
  if (d == nullptr) return false;
  MPI_SAS_DEVICE_PAGE0 p = {};
  p.slot = d->slot;
  // The view's build gives an expander no enclosure handle, so the page says 0 for it.
  p.enclosureHandle = d->kind == IocDeviceKind::Expander ? 0 : d->enclosureHandle;
  p.sasAddress = d->sasAddress;
  p.parentDevHandle = d->parentHandle;
  p.phyNum = d->parentPhy;
  p.accessStatus = d->accessStatus;
  p.devHandle = d->handle;
  p.deviceInfo = d->deviceInfo;
  // The size test keeps a parent PHY beyond the adapter's own from reading past the end of the
  // port list.
  p.physicalPort = d->direct && d->parentPhy < view->ownerPorts.size() ? view->ownerPorts[d->parentPhy] : 0;
  p.maxPortConnections = 1;
  connectorName(p.connectorName, adapter, *d);
  keepPage(page, p, kMpiPageAttrReadOnly);
  return true;
}

// Reading the drive without a null test relies on the view's build, which sets nvme on drives
// alone.
bool pcieDevicePage0(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const auto view = iocDevices(adapter);
  const IocDevice *d = addressed(*view, address, kMpiPgadPcieDeviceHandle,
                                 kMpiPgadPcieDeviceGetNextHandle, true);
  if (d == nullptr) return false;
  // Stands in for a missing "pcie_link" so that the reference has an object to bind to. Each link
  // field then takes its fallback: rates 0x0F, width 4 and the 8.0 rate.
  static const Json kNoLink = Json::object();
  const Json *l = findObject(*d->drive->json, "pcie_link");
  const Json &link = l != nullptr ? *l : kNoLink;
  MPI_PCIE_DEVICE_PAGE0 p = {};
  p.slot = d->slot;
  p.enclosureHandle = d->enclosureHandle;
  p.wwid = d->sasAddress;
  p.accessStatus = d->accessStatus;
  p.devHandle = d->handle;
  p.deviceInfo = d->deviceInfo;
  p.supportedLinkRates = static_cast<uint8_t>(getUnsigned(link, "supported", 0x0F, 0xFF));
  p.maxPortWidth = 4;
  p.negotiatedPortWidth = static_cast<uint8_t>(getUnsigned(link, "width", 4, 32));
  p.negotiatedLinkRate = static_cast<uint8_t>(getUnsigned(link, "negotiated", kMpiPcieRate8_0, 0xFF));
  keepPage(page, p, kMpiPageAttrReadOnly);
  return true;
}

// Answers for the adapter's own enclosure as well as those of the topology, because the view lists
// both.
bool enclosurePage0(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const auto view = iocDevices(adapter);
  const uint32_t form = address & kMpiPgadFormMask;
  const uint16_t handle = static_cast<uint16_t>(address & kMpiPgadHandleMask);
  const IocEnclosure *e = nullptr;
  if (form == kMpiPgadEnclosureHandle) {
    e = view->enclosure(handle);
  } else if (form == kMpiPgadEnclosureGetNextHandle) {
    // The enclosures are sorted by handle, so the first one above the given handle is the next.
    // With handles 1, 2 and 0x41, asking after 2 gives 0x41, and asking after 0x41 leaves the
    // pointer null, which ends the walk. An address of another form ends up null as well.
    for (const IocEnclosure &c : view->enclosures) {
      if (handle == kMpiFirstHandle || c.handle > handle) {
        e = &c;
        break;
      }
    }
  }
  if (e == nullptr) return false;
  MPI_SAS_ENCLOSURE_PAGE0 p = {};
  p.enclosureLogicalId = e->logicalId;
  p.flags = e->flags;
  p.enclosureHandle = e->handle;
  p.numSlots = e->numSlots;
  p.startSlot = e->startSlot;
  p.chassisSlot = e->chassisSlot;
  p.enclosureLevel = e->level;
  p.sepDevHandle = e->sepHandle;
  p.oemPosition = e->oemPosition;
  keepPage(page, p, kMpiPageAttrReadOnly);
  return true;
}

// What a PHY of an expander links, as the adapter names it: its handle and device info.
void attachedTo(const IocDevices &v, const TopoPhy &p, uint16_t *handle, uint32_t *info) {
  *handle = 0;
  *info = 0;
  // A drive or enclosure with two ports is in the view once per path under the same device id, so
  // the address has to match too; otherwise the second port would report the handle of the first.
  // A linked device that was dropped from the view matches nothing, and the zeros set above stand.
  for (const IocDevice &d : v.devices) {
    const bool same = (p.kind == TopoPhy::Kind::Drive && d.kind == IocDeviceKind::Drive &&
                       d.drive->deviceId == p.device && d.sasAddress == p.address) ||
                      (p.kind == TopoPhy::Kind::Enclosure && d.kind == IocDeviceKind::Sep &&
                       d.enclosure->deviceId == p.device && d.sasAddress == p.address) ||
                      (p.kind == TopoPhy::Kind::Expander && d.kind == IocDeviceKind::Expander &&
                       d.expander == p.expander);
    if (same) {
      *handle = d.handle;
      *info = d.deviceInfo;
      return;
    }
  }
  // The adapter is not an entry of its own view, so a PHY that leads up to it gets the handle of
  // the adapter PHY at the other end.
  if (p.kind == TopoPhy::Kind::Owner) {
    *handle = iocPhyHandle(p.remotePhy);
    *info = kMpiSasDeviceInfoSspInitiator | kMpiSasDeviceInfoStpInitiator | kMpiSasDeviceInfoSmpInitiator;
  }
}

// The address holds the expander's handle and, above it, an eight-bit PHY number. A handle of
// another kind of device or a PHY number past the expander's last makes the page invalid.
bool expanderPage1(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  if ((address & kMpiPgadFormMask) != kMpiPgadSasExpanderHandlePhy) return false;
  const auto view = iocDevices(adapter);
  const IocDevice *x = view->byHandle(static_cast<uint16_t>(address & kMpiPgadHandleMask));
  if (x == nullptr || x->kind != IocDeviceKind::Expander) return false;
  const TopoExpander &expander = view->model->topology->expanders[x->expander];
  const size_t phy = (address >> kMpiPgadPhyShift) & 0xFF;
  if (phy >= expander.phys.size()) return false;
  const TopoPhy &p = expander.phys[phy];
  MPI_SAS_EXPANDER_PAGE1 r = {};
  r.physicalPort = view->portOf(*x);
  r.numPhys = static_cast<uint8_t>(expander.phys.size());
  r.phy = static_cast<uint8_t>(phy);
  r.programmedLinkRate = 0xB8;
  r.hwLinkRate = 0xB8;
  attachedTo(*view, p, &r.attachedDevHandle, &r.attachedDeviceInfo);
  r.expanderDevHandle = x->handle;
  // An unlinked PHY keeps rate 0. Otherwise the rate fills both halves of the byte, so 0x0B gives
  // 0xBB. A drive's rate is read with a limit of 0x0F, which is what keeps the two halves apart.
  if (p.kind != TopoPhy::Kind::None) {
    // Handle 0, left when nothing matched, finds no device because the build refuses it, so the
    // 12.0 rate is used.
    const IocDevice *end = view->byHandle(r.attachedDevHandle);
    const uint8_t rate = end != nullptr && end->kind == IocDeviceKind::Drive ? end->linkRate : kMpiSasRate12_0;
    r.negotiatedLinkRate = static_cast<uint8_t>(rate << 4 | rate); // this PHY's and the previous
  }
  r.phyIdentifier = static_cast<uint8_t>(phy);
  // Only an adapter or expander at the other end has a PHY number to report; drives and enclosures
  // get 0.
  r.attachedPhyIdentifier = p.kind == TopoPhy::Kind::Owner || p.kind == TopoPhy::Kind::Expander ? p.remotePhy : 0;
  keepPage(page, r, kMpiPageAttrReadOnly);
  return true;
}

// An expander by handle, or the next expander after a handle (0xFFFF the first).
bool expanderPage0(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const auto view = iocDevices(adapter);
  const uint32_t form = address & kMpiPgadFormMask;
  const uint16_t handle = static_cast<uint16_t>(address & kMpiPgadHandleMask);
  const IocDevice *x = nullptr;
  if (form == kMpiPgadSasExpanderHandle) {
    x = view->byHandle(handle);
  } else if (form == kMpiPgadSasExpanderGetNextHandle) {
    // The view's own next() picks by the nvme flag and would stop at drives too, so expanders are
    // walked here. It depends on the same ascending order of handles.
    for (const IocDevice &d : view->devices) {
      if (d.kind == IocDeviceKind::Expander && (handle == kMpiFirstHandle || d.handle > handle)) {
        x = &d;
        break;
      }
    }
  }
  // The lookup by handle can return a drive or an enclosure processor, whose expander index means
  // nothing, so the kind must be checked before the topology is indexed.
  if (x == nullptr || x->kind != IocDeviceKind::Expander) return false;
  const TopoExpander &expander = view->model->topology->expanders[x->expander];
  MPI_SAS_EXPANDER_PAGE0 p = {};
  p.physicalPort = view->portOf(*x);
  p.sasAddress = x->sasAddress;
  p.devHandle = x->handle;
  p.parentDevHandle = x->parentHandle;
  p.numPhys = static_cast<uint8_t>(expander.phys.size());
  keepPage(page, p, kMpiPageAttrReadOnly);
  return true;
}

// Each device's page by its handle.
std::vector<uint32_t> deviceAddresses(const Json &adapter, uint32_t form, bool nvme) {
  // Builds addresses in the by-handle form that addressed() resolves. Handles are unique in the
  // view, so no address is listed twice.
  std::vector<uint32_t> addresses;
  for (const IocDevice &d : iocDevices(adapter)->devices) {
    if (d.nvme == nvme) addresses.push_back(form | d.handle);
  }
  return addresses;
}
std::vector<uint32_t> sasDeviceAddresses(const Json &adapter) {
  return deviceAddresses(adapter, kMpiPgadSasDeviceHandle, false);
}
std::vector<uint32_t> pcieDeviceAddresses(const Json &adapter) {
  return deviceAddresses(adapter, kMpiPgadPcieDeviceHandle, true);
}

// These are namespace-scope objects, so their constructors run during static initialization. Only
// the two device pages also pass a function that lists their addresses; the expander and enclosure
// pages pass just a builder.
const PageBuilderRegistration expander0(kMpiExtPageTypeSasExpander, 0, expanderPage0);
const PageBuilderRegistration sasDevice0(kMpiExtPageTypeSasDevice, 0, sasDevicePage0, sasDeviceAddresses);
const PageBuilderRegistration pcieDevice0(kMpiExtPageTypePcieDevice, 0, pcieDevicePage0, pcieDeviceAddresses);
const PageBuilderRegistration enclosure0(kMpiExtPageTypeEnclosure, 0, enclosurePage0);
const PageBuilderRegistration expander1(kMpiExtPageTypeSasExpander, 1, expanderPage1);

} // namespace

} // namespace emu
