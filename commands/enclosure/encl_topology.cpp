/*
 * Finds out which expander carries which enclosure by walking the SAS fabric depth first.
 * getTopology clears the tables, reads the drive list, turns the controller's PHY record into root
 * links and starts visitExpander on each expander not yet walked; that method recurses into the
 * expanders behind it. Nodes sit in one growing vector and refer to each other by index, because
 * adding a node can move them all. The drive list must be read before the walk, since end devices
 * are matched against it, and the single response buffer must be used up before the next DISCOVER.
 */
#include "commands/enclosure/encl_topology.h"

#include <cstring>

#include "access/controller.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/output_mode.h"
#include "core/status.h"
#include "data/config/vki_data.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/scsi/sas_smp.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/list_views.h"

namespace {

constexpr uint32_t kPrintDecimal = 0x3; // "%d "

int32_t asStatus(uint32_t status) { return static_cast<int32_t>(status); }

} // namespace

EnclTopology::EnclTopology(Controller *controller)
    : controller_(controller), response_(kSmpResponseRoom, 0) {}

uint8_t EnclTopology::mapAttachedDeviceType(uint8_t smpType) {
  switch (smpType) {
  case 1: return kEndDevice;
  case 2: return kEdgeExpander;
  case 3: return kFanoutExpander;
  // Zero and all other codes give kNone, for which neither caller adds a node.
  default: return kNone;
  }
}

// Initiator roles fill the low four bits and target roles the high four. An SSP initiator that is
// also a SATA target gives 0x01 | 0x80 = 0x81.
uint8_t EnclTopology::setProtocolFlagsFromDiscover(const uint8_t *response) {
  const uint8_t initiators = response[kSmpDiscoverInitiators];
  const uint8_t targets = response[kSmpDiscoverTargets];
  uint8_t flags = 0;
  if (initiators & kSmpProtocolSsp) flags |= kSspInitiator;
  if (initiators & kSmpProtocolStp) flags |= kStpInitiator;
  if (initiators & kSmpProtocolSmp) flags |= kSmpInitiator;
  if (initiators & kSmpProtocolSata) flags |= kSataHost;
  if (targets & kSmpProtocolSsp) flags |= kSspTarget;
  if (targets & kSmpProtocolStp) flags |= kStpTarget;
  if (targets & kSmpProtocolSmp) flags |= kSmpTarget;
  if (targets & kSmpProtocolSata) flags |= kSataDevice;
  return flags;
}

// The first byte ends up in the top eight bits whatever the byte order of the host: 50 00 00 00 00
// 00 00 01 gives 0x5000000000000001.
uint64_t EnclTopology::copyBytesReversed(const uint8_t *bytes) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | bytes[i];
  return value;
}

int32_t EnclTopology::getPdList() {
  VkiData *data = VkiData::getInstance(controller_);
  if (data == nullptr) return kStatusSignedFailure;
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  const uint32_t status = data->getVxPdList(&raw, &length);
  if (status != 0) return asStatus(status);
  const PdListView view(raw, length);
  drives_.clear();
  for (uint32_t i = 0; i < view.count(); ++i) {
    const VX_PD_ADDRESS *e = view.entry(i);
    drives_.push_back({e->device_id, {e->sas_address, e->sas_address2}});
  }
  // Kept at the same length and order as drives_, so one index serves both; -1 says that the drive
  // has not been met in the walk yet.
  endDeviceOfDrive_.assign(drives_.size(), -1);
  return 0;
}

uint16_t EnclTopology::getDeviceIdBySasAddress(uint64_t sasAddress) const {
  for (const ListedDevice &d : drives_) {
    if (sasAddress != 0 && (d.addresses[0] == sasAddress || d.addresses[1] == sasAddress)) {
      return d.deviceId;
    }
  }
  return kUnknownDevice;
}

uint8_t EnclTopology::getExpanderPhyCount(uint64_t sasAddress) {
  // A failed REPORT GENERAL leaves the expander without PHYs.
  uint8_t count = 0;
  if (adapter_ != nullptr) {
    adapter_->GetExpanderNumPhy(sasAddress, &count);
  }
  return count;
}

int32_t EnclTopology::addExpander(uint64_t sasAddress, uint8_t type, bool *added) {
  const int32_t node = findOrAddExpander(sasAddress, added);
  // Only a new node gets its type and PHY tables. Doing this again for a known expander would wipe
  // its links and the marks of PHYs already asked.
  if (node >= 0 && *added) {
    // The reference stays valid because nothing in this block adds a node.
    Node &x = nodes_[node];
    x.type = type;
    const uint8_t phys = getExpanderPhyCount(sasAddress);
    x.links.assign(phys, Link());
    x.discovered.assign(phys, false);
  }
  return node;
}

int32_t EnclTopology::findOrAddExpander(uint64_t sasAddress, bool *added) {
  *added = false;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const Node &n = nodes_[i];
    // The type is compared as well, so an end device with the same address is not taken for the
    // expander.
    if ((n.type == kEdgeExpander || n.type == kFanoutExpander) && n.sasAddress == sasAddress) {
      return static_cast<int32_t>(i);
    }
  }
  // At the limit the caller gets -1 with added still false, and its link keeps the type but leads
  // to no node.
  if (expanderCount_ >= kMaxExpanders) {
    appLog(AppLogLevel::WARNING, "EnclTopology: expander 0x%016llx not recorded, %u known",
           static_cast<unsigned long long>(sasAddress), static_cast<unsigned>(expanderCount_));
    return -1;
  }
  Node n;
  // A provisional type that addExpander replaces with the real one.
  n.type = kEdgeExpander;
  n.sasAddress = sasAddress;
  nodes_.push_back(n);
  ++expanderCount_;
  *added = true;
  return static_cast<int32_t>(nodes_.size() - 1);
}

// Keeps one node for each listed drive, however many paths lead to it. An address of zero, or one
// the drive list does not hold, matches nothing and gets a new node each time.
int32_t EnclTopology::findOrAddEndDevice(uint64_t sasAddress, bool *added) {
  *added = false;
  size_t entry = drives_.size();
  for (size_t i = 0; i < drives_.size() && sasAddress != 0; ++i) {
    if (drives_[i].addresses[0] == sasAddress || drives_[i].addresses[1] == sasAddress) {
      entry = i;
      break;
    }
  }
  if (entry < drives_.size() && endDeviceOfDrive_[entry] >= 0) {
    Node &known = nodes_[endDeviceOfDrive_[entry]];
    // A drive listed with addresses A and B and first met on A is found again on B; its node then
    // takes B as second address instead of a second node being made.
    if (known.sasAddress != sasAddress && known.secondAddress == 0) known.secondAddress = sasAddress;
    return endDeviceOfDrive_[entry];
  }
  Node n;
  n.type = kEndDevice;
  n.sasAddress = sasAddress;
  n.deviceId = entry < drives_.size() ? drives_[entry].deviceId : kUnknownDevice;
  nodes_.push_back(n);
  *added = true;
  const int32_t node = static_cast<int32_t>(nodes_.size() - 1);
  if (entry < drives_.size()) endDeviceOfDrive_[entry] = node;
  return node;
}

void EnclTopology::markPhyVisited(int32_t expander, uint8_t phy) {
  Node &x = nodes_[expander];
  // The PHY number can come from the far end's answer, so one beyond this expander's PHY count is
  // ignored.
  if (phy < x.discovered.size()) x.discovered[phy] = true;
}

bool EnclTopology::isPhyVisited(int32_t expander, uint8_t phy) const {
  const Node &x = nodes_[expander];
  return phy < x.discovered.size() && x.discovered[phy];
}

void EnclTopology::markExpanderVisited(int32_t expander) { nodes_[expander].walked = true; }

bool EnclTopology::isExpanderVisited(int32_t expander) const { return nodes_[expander].walked; }

void EnclTopology::recordEnclosure(const Node &expander, uint16_t deviceId) {
  if (enclosures_.size() >= kMaxEnclosures) {
    appLog(AppLogLevel::WARNING, "EnclTopology: enclosure %u not recorded", deviceId);
    return;
  }
  EnclPhyEntry e;
  e.expanderAddress = expander.sasAddress;
  e.enclDeviceId = deviceId;
  // The cast loses nothing, because the links were sized from an 8-bit PHY count.
  e.phyCount = static_cast<uint8_t>(expander.links.size());
  enclosures_.push_back(e);
}

int32_t EnclTopology::getTopology() {
  appLog(AppLogLevel::INFO, "Entering ShowEncInfoCp::getTopology");
  // The links hold indexes into nodes_, so the tables are emptied together before a new walk.
  nodes_.clear();
  root_.clear();
  enclosures_.clear();
  expanderCount_ = 0;
  if (controller_ == nullptr) return kStatusSignedFailure;
  int32_t status = getPdList();
  if (status != 0) return status;

  adapter_ = kit::adapterOf(RaidManager::getInstance(controller_));
  if (adapter_ == nullptr) return kStatusSignedFailure;
  VX_SAS_PHY_CONNECTIONS phys = {};
  status = static_cast<int32_t>(adapter_->readPhyConnections(&phys));
  if (status != 0) return status;

  // The controller's PHYs, as many as the record holds.
  const uint32_t count = phys.count < VX_SAS_MAX_PHYS ? phys.count : VX_SAS_MAX_PHYS;
  root_.assign(count, Link());
  for (uint32_t i = 0; i < count; ++i) {
    const VX_SAS_PHY_CONNECTION &c = phys.phy[i];
    Link &link = root_[i];
    if (c.sas_address == 0) {
      // A zero address means that there is no far end to follow; the flag is set only when the
      // connector index is 0xFF as well.
      link.nothingAttached = c.connector_index == 0xFF;
      continue;
    }
    link.attachedPhy = c.attached_phy;
    link.type = mapAttachedDeviceType(static_cast<uint8_t>(phyInfoAttachedType(c.phy_info)));
    bool added = false;
    if (link.type == kEdgeExpander || link.type == kFanoutExpander) {
      link.node = addExpander(c.sas_address, link.type, &added);
      if (link.node < 0) continue;
      Node &x = nodes_[link.node];
      if (c.attached_phy < x.links.size()) {
        // Fills in the expander's side of the connection from the controller's record, so
        // visitExpander sends no DISCOVER for this PHY.
        x.links[c.attached_phy] = Link{kController, static_cast<uint8_t>(i), -1, false};
        markPhyVisited(link.node, c.attached_phy);
      }
    } else if (link.type == kEndDevice) {
      link.node = findOrAddEndDevice(c.sas_address, &added);
    }
  }

  status = 0;
  // The walk starts only after all root links are in place. Four PHYs wired to one expander give
  // four links to the same node, and the visited mark lets it be walked once.
  for (const Link &link : root_) {
    if ((link.type == kEdgeExpander || link.type == kFanoutExpander) && link.node >= 0 &&
        !isExpanderVisited(link.node)) {
      status = visitExpander(link.node, 1);
    }
  }
  return status;
}

// Works in two passes: the first asks each open PHY and records its link, the second descends into
// expanders not yet walked. A request that cannot be sent ends the method before the second pass.
int32_t EnclTopology::visitExpander(int32_t node, unsigned depth) {
  // Marked before anything else, so a loop in the cabling cannot lead back into this expander.
  markExpanderVisited(node);
  const uint8_t phys = static_cast<uint8_t>(nodes_[node].links.size());
  for (uint16_t p = 0; p < phys; ++p) {
    const uint8_t phy = static_cast<uint8_t>(p);
    if (isPhyVisited(node, phy)) continue;
    uint8_t *r = response_.data();
    const uint32_t sent =
        adapter_->discoverExpanderPhy(nodes_[node].sasAddress, phy, r, kSmpResponseRoom);
    if (sent != 0) {
      if (getOutputMode() == OUTPUT_MODE_TEXT) {
        printCtMessage(CT_MSG_TEXT, "Return Code:");
        printCtMessage(kPrintDecimal, asStatus(sent));
      }
      return asStatus(sent);
    }
    // Marked before the answer is examined, so a PHY the expander refuses is not asked again
    // either; its link stays at kNone.
    markPhyVisited(node, phy);
    if (r[kSmpFunctionResult] != kSmpFunctionAccepted) continue;
    Link link;
    // The device type sits in the upper half of the byte: 0x20 gives 2, an edge expander.
    link.type = mapAttachedDeviceType(static_cast<uint8_t>(r[kSmpDiscoverAttachedType] >> 4 & 0x0F));
    link.attachedPhy = r[kSmpDiscoverAttachedPhy];
    const uint64_t address = copyBytesReversed(r + kSmpDiscoverAttachedAddress);
    bool added = false;
    if (link.type == kEdgeExpander || link.type == kFanoutExpander) {
      link.node = addExpander(address, link.type, &added);
      if (link.node >= 0 && link.node != node) {
        // The far end is known from here: its PHY is not asked again.
        Node &other = nodes_[link.node];
        if (link.attachedPhy < other.links.size()) {
          other.links[link.attachedPhy] = Link{nodes_[node].type, phy, node, false};
          markPhyVisited(link.node, link.attachedPhy);
        }
      }
    } else if (link.type == kEndDevice) {
      const uint8_t protocols = setProtocolFlagsFromDiscover(r);
      link.node = findOrAddEndDevice(address, &added);
      // Protocols and enclosure are taken at the first sighting only, so a device met again does
      // not record its enclosure twice.
      if (added) {
        Node &device = nodes_[link.node];
        device.protocols = protocols;
        // An SMP target role alone does not count here.
        const bool target = (protocols & (kSspTarget | kStpTarget | kSataDevice)) != 0;
        const bool virtualPhy = (r[kSmpDiscoverFlags] & kSmpDiscoverVirtualPhy) != 0;
        // An SES device on a virtual PHY is the expander's enclosure; only a device the drive
        // list knows names one.
        if (virtualPhy && target && device.deviceId != kUnknownDevice) {
          nodes_[node].deviceId = device.deviceId;
          recordEnclosure(nodes_[node], device.deviceId);
        }
      }
    }
    // Reached through the index again, because adding a node above may have moved the vector.
    nodes_[node].links[phy] = link;
  }

  int32_t status = 0;
  for (uint16_t p = 0; p < phys; ++p) {
    // A copy, not a reference: the recursive call below can add nodes and move the links.
    const Link link = nodes_[node].links[p];
    if ((link.type != kEdgeExpander && link.type != kFanoutExpander) || link.node < 0 ||
        isExpanderVisited(link.node)) {
      continue;
    }
    // Root expanders are at depth 1, so one at depth 128 is still walked and those behind it are
    // not. This bounds the recursion.
    if (depth >= kMaxDepth) {
      appLog(AppLogLevel::WARNING, "EnclTopology: expanders deeper than %u are not walked",
             kMaxDepth);
      continue;
    }
    status = visitExpander(link.node, depth + 1);
  }
  return status;
}
