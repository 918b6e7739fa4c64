// The controller's back end:
//
//   "connectors": [{"location": 1, "name": "C0 & C1"}, ...]            at most 8
//   "phys": [{"sas_address": "0x500...", "connector_index": 0, "port": 0,
//             "port_valid": true, "link_speed": 4, "attached_type": 1, "attached_phy": 0,
//             "counters": [invalid dwords, disparity errors, loss of sync, reset problems]}]
//   "lanes": [{"connector_index": 0, "flags": "0x00008000", "wwid": "0x...", "lane_id": 0}, ...]
//                                                                       at most 24
//   "mux": [0, 1]                                modes, at most 4 (0: cannot be set)
//
// The PHY counters answer the MPI SAS PHY page 1 of a configuration-page request; page 8 is
// the manufacturing page (emu/vki/ctrl/mfg_page.h).
#include <cstring>
#include <string>

#include "emu/device_validation.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/ctrl/mfg_page.h"
#include "emu/topology/topology_model.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

// The list member as an array no longer than the record can hold (absent: empty).
const Json &listOf(const Json &controller, const char *key, size_t room) {
  static const Json empty = Json::array();
  const Json *list = findArray(controller, key);
  if (list == nullptr) return empty;
  if (list->size() > room) {
    throw StateError(std::string("\"") + key + "\" holds more than " + std::to_string(room) +
                     " entries");
  }
  return *list;
}

uint8_t getConnectors(DcmdExchange &x) {
  const Json &list = listOf(x.controller, "connectors", VX_SAS_MAX_CONNECTORS);
  VX_SAS_CONNECTORS record = {};
  record.count = static_cast<uint8_t>(list.size());
  const RecordField fields[] = {EMU_FIELD(VX_SAS_CONNECTOR, location),
                                EMU_TEXT(VX_SAS_CONNECTOR, name)};
  for (size_t i = 0; i < list.size(); ++i) {
    fillRecord(&list[i], fields, record.connector[i]);
  }
  return x.reply(&record, sizeof record);
}

// The topology numbers what a PHY links as the record does.
static_assert(kVxSasAttachedEndDevice == uint32_t(TopoDeviceType::EndDevice) &&
                  kVxSasAttachedEdgeExpander == uint32_t(TopoDeviceType::EdgeExpander) &&
                  kVxSasAttachedFanoutExpander == uint32_t(TopoDeviceType::FanoutExpander),
              "attached device types");

// A PHY the topology links (an expander's, or a device's "host_phy") is attached to that
// (emu/topology/topology_model.h); any other names its attached address, with "attached_type"
// (default: an end device when the address is not 0) and "attached_phy".
uint8_t getPhyConnections(DcmdExchange &x) {
  const Json &list = listOf(x.controller, "phys", VX_SAS_MAX_PHYS);
  const auto held = loadConfigModel(x.controller);
  const TopologyModel &topology = *held->topology;
  VX_SAS_PHY_CONNECTIONS record = {};
  record.count = static_cast<uint32_t>(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const Json &phy = list[i];
    VX_SAS_PHY_CONNECTION &entry = record.phy[i];
    const OwnerPhyLink &link = topology.ownerPhys[i];
    const bool attached = link.type != TopoDeviceType::None;
    entry.sas_address = attached ? link.address : getUnsigned(phy, "sas_address", 0);
    entry.attached_phy =
        attached ? link.phy : static_cast<uint8_t>(getUnsigned(phy, "attached_phy", 0, 255));
    const uint32_t type =
        attached ? static_cast<uint32_t>(link.type)
                      : static_cast<uint32_t>(getUnsigned(
                            phy, "attached_type",
                            entry.sas_address != 0 ? kVxSasAttachedEndDevice : kVxSasAttachedNone, 7));
    entry.connector_index = static_cast<uint8_t>(getUnsigned(phy, "connector_index", 0, 255));
    uint32_t port = static_cast<uint32_t>(getUnsigned(phy, "port", 0, 0x3F));
    uint32_t speed = static_cast<uint32_t>(getUnsigned(phy, "link_speed", 0, 0x3F));
    entry.phy_info = type | (port << 11) | (getBool(phy, "port_valid", false) ? 1u << 17 : 0) |
                     (speed << 18);
  }
  return x.reply(&record, sizeof record);
}

uint8_t getLanes(DcmdExchange &x) {
  const Json &list = listOf(x.controller, "lanes", VX_PCIE_MAX_LANES);
  VX_PCIE_LANE_CONNECTIONS record = {};
  record.count = static_cast<uint32_t>(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    record.lane[i].lane_connector_index =
        static_cast<uint8_t>(getUnsigned(list[i], "connector_index", 0, 255));
    record.lane[i].lane_flags = static_cast<uint32_t>(getUnsigned(list[i], "flags", 0, UINT32_MAX));
    record.lane[i].wwid = getUnsigned(list[i], "wwid", 0);
    record.lane[i].lane_id = static_cast<uint16_t>(getUnsigned(list[i], "lane_id", i, UINT16_MAX));
  }
  return x.reply(&record, sizeof record);
}

uint8_t getMux(DcmdExchange &x) {
  const Json &modes = listOf(x.controller, "mux", VX_SAS_MAX_MUX);
  VX_SAS_MUX_INFO record = {};
  record.count = static_cast<uint8_t>(modes.size());
  for (size_t i = 0; i < modes.size(); ++i) {
    record.mode[i] = static_cast<uint8_t>(asUnsigned(modes[i], "mux", 255));
  }
  return x.reply(&record, sizeof record);
}

// A write may change the modes of the multiplexers the controller has, not their number.
uint8_t setMux(DcmdExchange &x) {
  const Json &modes = listOf(x.controller, "mux", VX_SAS_MAX_MUX);
  VX_SAS_MUX_INFO record = {};
  if (!takeWritten(x.data, record) || record.count != modes.size()) return kFwInvalidArguments;
  Json stored = Json::array();
  for (size_t i = 0; i < modes.size(); ++i) {
    // A multiplexer whose mode is 0 cannot be set.
    const uint64_t was = asUnsigned(modes[i], "mux", 255);
    if (was == 0 && record.mode[i] != 0) return kFwInvalidArguments;
    stored.push_back(record.mode[i]);
  }
  x.controller["mux"] = stored;
  logSettingChange(x, "SAS multiplexer modes changed", kEvtCtrlMuxChanged);
  return 0;
}

constexpr uint8_t kPageTypeExtended = 15;
constexpr uint8_t kExtPageTypeSasPhy = 19;

// A PHY's error counters into its SAS PHY page 1.
void putPhyCounters(Bytes page, const Json &phy) {
  if (const Json *counters = findArray(phy, "counters")) {
    for (size_t c = 0; c < counters->size() && c < 4; ++c) {
      page.put32(12 + 4 * c, static_cast<uint32_t>(asUnsigned((*counters)[c], "counters", UINT32_MAX)));
    }
  }
}

// SAS PHY page 1 (extended page header, then four u32 error counters from byte 12) of the
// PHY the request addresses; the MPI 1 form counts PHYs 8 and up as the upper group.
uint8_t configPage(DcmdExchange &x) {
  VX_SAS_CONFIG_PAGE header = {};
  if (x.data.size() < sizeof header) return kFwInvalidArguments;
  x.data.getBytes(0, &header, sizeof header);
  if (header.page_number == 8) return manufacturingPage8(x, header);
  if (header.page_type != kPageTypeExtended || header.ext_page_type != kExtPageTypeSasPhy ||
      header.page_number != 1) {
    return kFwInvalidArguments;
  }
  Bytes page = x.data.sub(VX_SAS_CONFIG_PAGE_DATA);
  if (header.action == 0) {
    // The MPI page header: version, length in 4-byte words, number, type.
    page.put8(0, 1);
    page.put8(1, VX_SAS_PHY_PAGE1_SIZE / 4);
    page.put8(2, 1);
    page.put8(3, kPageTypeExtended);
    return 0;
  }
  if (header.action != 1 && header.action != 6) return kFwInvalidArguments;
  uint32_t phy = header.page_address;
  if (header.mpi2_format == 0 && header.upper_phy_group != 0) phy += 8;
  const Json &phys = listOf(x.controller, "phys", VX_SAS_MAX_PHYS);
  if (phy >= phys.size()) return kFwInvalidArguments;
  page.fill(0, VX_SAS_PHY_PAGE1_SIZE, 0);
  page.put8(0, 1);
  page.put8(3, kPageTypeExtended);
  page.put16(4, VX_SAS_PHY_PAGE1_SIZE / 4);
  page.put8(6, kExtPageTypeSasPhy);
  putPhyCounters(page, phys[phy]);
  return 0;
}

// The load check: every PHY's counters, which only their page reads.
void checkPhyCounters(const Json &, const Json &, const Json &controller) {
  const Json *phys = findArray(controller, "phys");
  uint8_t page[VX_SAS_PHY_PAGE1_SIZE] = {};
  for (size_t i = 0; phys != nullptr && i < phys->size() && i < VX_SAS_MAX_PHYS; ++i) {
    putPhyCounters(Bytes(page, sizeof page), (*phys)[i]);
  }
}

const DeviceValidationRegistration phyCountersValidation(PortKind::RaidController, checkPhyCounters);

const DcmdRegistration connectorsRegistration(VX_DCMD_SAS_CONFIG_GET_CONNECTORS, getConnectors);
const DcmdRegistration phyRegistration(VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, getPhyConnections);
const DcmdRegistration lanesRegistration(VX_DCMD_PCIE_GET_LANE_CONNECTIONS, getLanes);
const DcmdRegistration muxGetRegistration(VX_DCMD_SAS_CONFIG_GET_MUX_INFO, getMux);
const DcmdRegistration muxSetRegistration(VX_DCMD_SAS_CONFIG_SET_MUX_INFO, setMux);
const DcmdRegistration pageRegistration(VX_DCMD_SAS_CONFIG_PAGE, configPage);

} // namespace

} // namespace emu
