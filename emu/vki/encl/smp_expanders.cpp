// SMP frames (frame command 7) to the expanders of an emulated RAID controller
// (emu/vki/encl/smp_expanders.h).
#include "emu/vki/encl/smp_expanders.h"

#include <string>

#include "emu/machine.h"
#include "emu/registry.h"
#include "emu/vki/cfg/held_model.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/pd/pd_info.h"
#include "emu/vki/pd/pd_scsi.h"
#include "wire/scsi/sas_smp.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"

namespace emu {

namespace {

using namespace vki_wire;

constexpr size_t kMaxExpanders = 256;
constexpr uint8_t kDefaultSlotPhys = 8;
constexpr uint8_t kInitiatorProtocols = kSmpProtocolSsp | kSmpProtocolStp | kSmpProtocolSmp;

[[noreturn]] void fault(const std::string &what) { throw StateError("expanders: " + what); }

std::string addressText(uint64_t address) { return hexText(address, 16); }

// The PHYs [first, first + width) of an expander, checked against its count.
void checkRange(const EmuExpander &x, uint64_t first, uint64_t width) {
  if (width == 0 || first + width > x.phys.size()) {
    fault("PHYs " + std::to_string(first) + "-" + std::to_string(first + width - 1) + " of " +
          addressText(x.sasAddress) + " are beyond its " + std::to_string(x.phys.size()) + " PHYs");
  }
}

void attach(EmuExpander &x, size_t phy, const ExpanderPhy &what) {
  ExpanderPhy &slot = x.phys[phy];
  if (slot.kind != ExpanderPhy::Kind::None) {
    const bool same = slot.kind == what.kind && slot.address == what.address &&
                      slot.remotePhy == what.remotePhy;
    if (!same) fault("PHY " + std::to_string(phy) + " of " + addressText(x.sasAddress) +
                     " is linked twice");
    return;
  }
  const std::array<uint32_t, 4> counters = slot.counters;
  slot = what;
  slot.counters = counters;
}

ExpanderPhy endDevice(ExpanderPhy::Kind kind, uint16_t device, uint64_t address, uint8_t targets,
                      bool virtualPhy) {
  ExpanderPhy p;
  p.kind = kind;
  p.device = device;
  p.address = address;
  p.targets = targets;
  p.virtualPhy = virtualPhy;
  return p;
}

uint8_t driveTargets(const CfgDrive &d) {
  return d.interface == VX_PD_INTERFACE_SATA ? kSmpProtocolSata : kSmpProtocolSsp;
}

// The controller's own SAS address, as its manufacturing defaults give it.
uint64_t controllerSasAddress(const Json &controller) {
  const Json *defaults = findObject(controller, "mfc_defaults");
  return defaults != nullptr ? getUnsigned(*defaults, "sas_address", 0) : 0;
}

void readLink(ExpanderModel &model, size_t index, const Json &link, const Json &controller,
              const ConfigModel &m) {
  EmuExpander &x = model.expanders[index];
  const uint64_t first = getUnsigned(link, "phy", 0, 254);
  if (link.contains("controller_phy") || link.contains("expander")) {
    const uint64_t width = getUnsigned(link, "width", 1, 255);
    checkRange(x, first, width);
    if (link.contains("controller_phy")) {
      const uint64_t cphy = getUnsigned(link, "controller_phy", 0, 255);
      if (cphy + width > model.controllerPhys.size()) {
        fault("controller PHYs from " + std::to_string(cphy) + " are beyond its \"phys\"");
      }
      for (uint64_t i = 0; i < width; ++i) {
        ExpanderPhy p;
        p.kind = ExpanderPhy::Kind::Controller;
        p.remotePhy = static_cast<uint8_t>(cphy + i);
        p.address = controllerSasAddress(controller);
        attach(x, first + i, p);
        ControllerPhyLink &c = model.controllerPhys[cphy + i];
        if (c.attached) fault("controller PHY " + std::to_string(cphy + i) + " is linked twice");
        c = ControllerPhyLink{true, x.sasAddress, static_cast<uint8_t>(first + i), x.type};
      }
      return;
    }
    const uint64_t other = getUnsigned(link, "expander", 0);
    size_t o = 0;
    while (o < model.expanders.size() && model.expanders[o].sasAddress != other) ++o;
    if (o == model.expanders.size() || o == index) {
      fault(addressText(x.sasAddress) + " links to " + addressText(other) +
            ", which is no other expander");
    }
    const uint64_t remote = getUnsigned(link, "expander_phy", 0, 254);
    checkRange(model.expanders[o], remote, width);
    for (uint64_t i = 0; i < width; ++i) {
      ExpanderPhy near;
      near.kind = ExpanderPhy::Kind::Expander;
      near.expander = o;
      near.remotePhy = static_cast<uint8_t>(remote + i);
      near.address = other;
      near.targets = kSmpProtocolSmp;
      attach(x, first + i, near);
      ExpanderPhy far = near;
      far.expander = index;
      far.remotePhy = static_cast<uint8_t>(first + i);
      far.address = x.sasAddress;
      attach(model.expanders[o], remote + i, far);
    }
    return;
  }
  checkRange(x, first, 1);
  if (link.contains("drive")) {
    const uint64_t id = getUnsigned(link, "drive", 0, 0xFFFF);
    const CfgDrive *d = m.drive(static_cast<uint16_t>(id));
    if (d == nullptr) fault("a link names drive " + std::to_string(id) + ", which does not exist");
    const uint64_t path0 = driveSasAddress(*d);
    const uint64_t address =
        getUnsigned(link, "path", 0, 1) == 1 ? secondSasAddress(*d->json, path0) : path0;
    attach(x, first, endDevice(ExpanderPhy::Kind::Drive, d->deviceId, address, driveTargets(*d),
                               getBool(link, "virtual", false)));
    return;
  }
  if (link.contains("enclosure")) {
    const CfgEnclosure *e =
        m.enclosure(static_cast<uint16_t>(getUnsigned(link, "enclosure", 0, 0xFFFF)));
    if (e == nullptr) fault("a link names an enclosure that does not exist");
    attach(x, first, endDevice(ExpanderPhy::Kind::Enclosure, e->deviceId, enclosureSasAddress(*e),
                               kSmpProtocolSsp, getBool(link, "virtual", true)));
    return;
  }
  fault("a link of " + addressText(x.sasAddress) + " names nothing to attach");
}

// The drives of the carried enclosure by slot, its SES device on the last PHY.
void carryEnclosure(EmuExpander &x, const Json &expander, const ConfigModel &m) {
  if (!expander.contains("enclosure")) return;
  const CfgEnclosure *e =
      m.enclosure(static_cast<uint16_t>(getUnsigned(expander, "enclosure", 0, 0xFFFF)));
  if (e == nullptr) fault(addressText(x.sasAddress) + " carries an enclosure that does not exist");
  const size_t first = getUnsigned(expander, "slot_phys", kDefaultSlotPhys, 254);
  const size_t last = x.phys.size() - 1;
  for (const CfgDrive &d : m.drives) {
    if (d.enclosure != e->deviceId) continue;
    if (first + d.slot >= last) {
      fault("slot " + std::to_string(d.slot) + " of enclosure " + std::to_string(e->deviceId) +
            " has no PHY on " + addressText(x.sasAddress));
    }
    attach(x, first + d.slot, endDevice(ExpanderPhy::Kind::Drive, d.deviceId, driveSasAddress(d),
                                        driveTargets(d), false));
  }
  attach(x, last, endDevice(ExpanderPhy::Kind::Enclosure, e->deviceId, enclosureSasAddress(*e),
                            kSmpProtocolSsp, true));
}

void readCounters(EmuExpander &x, const Json &expander) {
  const Json *list = findArray(expander, "counters");
  if (list == nullptr) return;
  for (const Json &entry : *list) {
    const uint64_t phy = getUnsigned(entry, "phy", 0, 254);
    checkRange(x, phy, 1);
    const Json *values = findArray(entry, "values");
    for (size_t i = 0; values != nullptr && i < values->size() && i < 4; ++i) {
      x.phys[phy].counters[i] = static_cast<uint32_t>(asUnsigned((*values)[i], "values", UINT32_MAX));
    }
  }
}

// --- The SMP functions ----------------------------------------------------------------------

uint32_t reportGeneral(const EmuExpander &x, Bytes response) {
  response.put8(kSmpGeneralPhyCount, static_cast<uint8_t>(x.phys.size()));
  return kSmpReportGeneralResponseSize;
}

uint32_t discover(const ExpanderModel &model, const EmuExpander &x, uint8_t phy, Bytes response) {
  const ExpanderPhy &p = x.phys[phy];
  uint8_t type = 0, initiators = 0;
  switch (p.kind) {
  case ExpanderPhy::Kind::None: break;
  case ExpanderPhy::Kind::Expander: type = model.expanders[p.expander].type; break;
  case ExpanderPhy::Kind::Controller: type = 1; initiators = kInitiatorProtocols; break;
  default: type = 1; break;
  }
  response.put8(kSmpDiscoverAttachedType, static_cast<uint8_t>(type << 4));
  response.put8(13, type != 0 ? 0x0B : 0x00); // negotiated link rate: 12 Gb/s when attached
  response.put8(kSmpDiscoverInitiators, initiators);
  response.put8(kSmpDiscoverTargets, p.targets);
  putBigEndian(response, kSmpDiscoverSasAddress, x.sasAddress, 8);
  putBigEndian(response, kSmpDiscoverAttachedAddress, p.address, 8);
  response.put8(kSmpDiscoverAttachedPhy, p.remotePhy);
  response.put8(kSmpDiscoverFlags, p.virtualPhy ? kSmpDiscoverVirtualPhy : 0);
  return kSmpDiscoverResponseSize;
}

uint32_t reportPhyErrorLog(const EmuExpander &x, uint8_t phy, Bytes response) {
  for (size_t i = 0; i < kSmpErrorLogCounterCount; ++i) {
    putBigEndian(response, kSmpErrorLogCounters + 4 * i, x.phys[phy].counters[i], 4);
  }
  return kSmpErrorLogResponseSize;
}

void smpFrame(FrameExchange &f) {
  Json &controller = *portController(f.io.port);
  const auto held = loadExpanderModel(controller);
  const ExpanderModel &model = *held;
  const EmuExpander *x = model.find(f.frame.u64(kSmpSasAddress));
  if (x == nullptr) {
    f.status = kFwNoDevice;
    return;
  }
  if (f.request.size() < 2 || f.request.u8(0) != kSmpRequestFrame || f.response.size() < 4) {
    f.status = kFwInvalidArguments;
    return;
  }
  const uint8_t function = f.request.u8(kSmpFunction);
  Bytes response = f.response;
  response.fill(0, response.size(), 0);
  response.put8(0, kSmpResponseFrame);
  response.put8(kSmpFunction, function);
  uint32_t produced = 4;
  const bool perPhy = function == kSmpDiscover || function == kSmpReportPhyErrorLog;
  const uint8_t phy = f.request.u8(kSmpRequestPhy);
  if (perPhy && (f.request.size() <= kSmpRequestPhy || phy >= x->phys.size())) {
    response.put8(kSmpFunctionResult, kSmpPhyDoesNotExist);
  } else if (function == kSmpReportGeneral) {
    produced = reportGeneral(*x, response);
  } else if (function == kSmpDiscover) {
    response.put8(kSmpRequestPhy, phy);
    produced = discover(model, *x, phy, response);
  } else if (function == kSmpReportPhyErrorLog) {
    response.put8(kSmpRequestPhy, phy);
    produced = reportPhyErrorLog(*x, phy, response);
  } else {
    response.put8(kSmpFunctionResult, kSmpUnknownFunction);
  }
  // The length the driver reports back: what the expander sent, within the room given.
  f.frame.put32(kFrameDataLength, produced < response.size() ? produced : uint32_t(response.size()));
  f.status = 0;
}

const FrameRegistration smpRegistration(VKI_FRAME_SMP, smpFrame);

} // namespace

std::shared_ptr<const ExpanderModel> loadExpanderModel(const Json &controller) {
  static HeldModels<ExpanderModel> held;
  return held.get(controller, [&controller] {
    return buildExpanderModel(controller, *loadConfigModel(controller));
  });
}

const EmuExpander *ExpanderModel::find(uint64_t sasAddress) const {
  for (const EmuExpander &x : expanders) {
    if (x.sasAddress == sasAddress) return &x;
  }
  return nullptr;
}

ExpanderModel buildExpanderModel(const Json &controller, const ConfigModel &m) {
  ExpanderModel model;
  const Json *phys = findArray(controller, "phys");
  model.controllerPhys.resize(phys != nullptr ? phys->size() : 0);
  const Json *list = findArray(controller, "expanders");
  if (list == nullptr) return model;
  if (list->size() > kMaxExpanders) fault("more than 256 expanders");
  for (const Json &e : *list) {
    if (!e.is_object()) fault("an entry is not an object");
    EmuExpander x;
    x.sasAddress = getUnsigned(e, "sas_address", 0);
    if (x.sasAddress == 0 || model.find(x.sasAddress) != nullptr) {
      fault("SAS address " + addressText(x.sasAddress) + " is not a free address");
    }
    const std::string type = getString(e, "type", "edge");
    if (type != "edge" && type != "fanout") fault("type " + shownText(type) + " is not edge or fanout");
    x.type = type == "edge" ? kVxSasAttachedEdgeExpander : kVxSasAttachedFanoutExpander;
    const uint64_t count = getUnsigned(e, "phys", 0, 255);
    if (count == 0) fault(addressText(x.sasAddress) + " has no PHYs");
    x.phys.resize(count);
    model.expanders.push_back(std::move(x));
  }
  for (size_t i = 0; i < list->size(); ++i) readCounters(model.expanders[i], (*list)[i]);
  for (size_t i = 0; i < list->size(); ++i) {
    if (const Json *links = findArray((*list)[i], "links")) {
      for (const Json &link : *links) readLink(model, i, link, controller, m);
    }
    carryEnclosure(model.expanders[i], (*list)[i], m);
  }
  return model;
}

} // namespace emu
