// The controller's back end: connectors (VX_DCMD_SAS_CONFIG_GET_CONNECTORS 0x07030000, 168
// bytes), PHY connections (VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS 0x07010000, 392), PCIe lanes
// (VX_DCMD_PCIE_GET_LANE_CONNECTIONS 0x0C010000, 392), the PCIe link configuration
// (VX_DCMD_PCIE_LINK_CONFIG_GET 0x0C020000, 48 + 32 per entry), multiplexers (GET 0x07020100 / SET
// 0x07020200, 5) and the MPI configuration-page transfer record (VX_DCMD_SAS_CONFIG_PAGE
// 0x07040000). Counts in these records come from the firmware: readers bound them by the
// entries the record has room for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_common.h"

#pragma pack(push, 1)

struct VX_SAS_CONNECTOR {
  uint8_t location;  // +0: kVxSasConnectorLocationWords
  uint8_t reserved_1[3];
  char name[16];     // +4: zero-terminated
};

inline constexpr uint32_t VX_SAS_MAX_CONNECTORS = 8;

struct VX_SAS_CONNECTORS {
  uint8_t count;     // 0: valid entries, at most 8
  uint8_t reserved_1[7];
  VX_SAS_CONNECTOR connector[VX_SAS_MAX_CONNECTORS]; // 8
};

struct VX_SAS_PHY_CONNECTION {
  uint64_t sas_address;    // +0: what the PHY is attached to
  uint8_t attached_phy;    // +8: the PHY identifier on the attached device
  uint8_t reserved_9[2];
  uint8_t connector_index; // +11: 255 = PHY disabled
  uint32_t phy_info;       // +12: bits 0-2 attached device type, bits 11-16 port, bit 17 port
                           // valid, bits 18-23 link speed
};

inline constexpr uint32_t VX_SAS_MAX_PHYS = 24;

struct VX_SAS_PHY_CONNECTIONS {
  uint32_t count;          // 0: number of PHYs
  uint8_t reserved_4[4];
  VX_SAS_PHY_CONNECTION phy[VX_SAS_MAX_PHYS]; // 8
};

struct VX_PCIE_LANE_CONNECTION {
  uint64_t wwid;                // +0: world-wide id of the attached device
  uint16_t lane_id;             // +8
  uint8_t reserved_10;
  uint8_t lane_connector_index; // +11
  uint32_t lane_flags;          // +12: bits 0-7 supported speeds, bit 8 lane disabled, bits 9-14
                                // link number, bit 15 link number valid, bits 16-23 current speed
};

inline constexpr uint32_t VX_PCIE_MAX_LANES = 24;

struct VX_PCIE_LANE_CONNECTIONS {
  uint32_t count;          // 0: number of lanes
  uint8_t reserved_4[4];
  VX_PCIE_LANE_CONNECTION lane[VX_PCIE_MAX_LANES]; // 8
};

inline constexpr uint32_t VX_PCIE_MAX_CSW = 8;         // lane switches, 8 lanes each
inline constexpr uint32_t VX_PCIE_LANES_PER_CSW = 8;
inline constexpr uint32_t VX_PCIE_MAX_LINK_WIDTHS = 16; // links one configuration holds
inline constexpr uint8_t VX_PCIE_NO_CONFIG = 255;       // no configuration on the switch

// One configuration the lane switches can take: links of the given widths, next to each
// other from start_lane on.
struct VX_PCIE_LINK_CFG_INFO {
  uint8_t link_config_index;                     // +0: the configuration id
  uint8_t start_lane;                            // +1
  uint8_t reserved_2[13];
  uint8_t link_count;                            // +15: at most 16
  uint8_t link_width[VX_PCIE_MAX_LINK_WIDTHS];   // +16
};

// The head of the link-configuration reply: the whole reply holds link_cfg_count entries from
// offset 48 (the 80-byte read of the head has room for the first).
struct VX_PCIE_LINK_CONFIG {
  uint8_t reserved_0[4];
  uint32_t link_config_mode;                     // 4: bits 0-2, kVxLinkConfigMode*
  uint8_t reserved_8[7];
  uint8_t current_csw_config[VX_PCIE_MAX_CSW];   // 15: per switch, the id in force
  uint8_t reserved_23[8];
  uint8_t pending_csw_config[VX_PCIE_MAX_CSW];   // 31: per switch, the id of the next start
  uint8_t reserved_39[8];
  uint8_t link_cfg_count;                        // 47
  VX_PCIE_LINK_CFG_INFO link_cfg_info[1];        // 48
};

inline constexpr uint32_t VX_PCIE_LINK_CONFIG_HEAD = 48;
inline constexpr uint32_t VX_PCIE_LINK_CFG_INFO_SIZE = 32;
inline constexpr uint32_t kVxLinkConfigModeNone = 0;
inline constexpr uint32_t kVxLinkConfigModeHomogeneous = 1;
inline constexpr uint32_t kVxLinkConfigModeHeterogeneous = 2;
inline uint32_t linkConfigMode(const VX_PCIE_LINK_CONFIG &c) { return c.link_config_mode & 7u; }
// The reply's length for that many entries.
inline constexpr uint32_t linkConfigReplySize(uint32_t entries) {
  return VX_PCIE_LINK_CONFIG_HEAD + VX_PCIE_LINK_CFG_INFO_SIZE * entries;
}

// Mailbox of VX_DCMD_PCIE_LINK_CONFIG_SET: byte 0 the switch (255 every switch), byte 1 the id.
inline constexpr uint8_t VX_PCIE_EVERY_CSW = 255;

inline constexpr uint32_t VX_SAS_MAX_MUX = 4;

struct VX_SAS_MUX_INFO {
  uint8_t count;                 // 0: multiplexers, at most 4
  uint8_t mode[VX_SAS_MAX_MUX];  // 1 + i: 0 cannot be set, 1 internal, 2 external, 3 auto
};

// Request header of a configuration-page transfer; the page follows at offset 31.
struct VX_SAS_CONFIG_PAGE {
  uint8_t action;           // 0: 0 header, 1 read current, 6 read non-volatile
  uint8_t mpi2_format;      // 1
  uint8_t reserved_2[2];
  uint16_t ext_page_length; // 4
  uint8_t ext_page_type;    // 6: 19 = SAS PHY page
  uint8_t reserved_7[14];
  uint8_t page_length;      // 21
  uint8_t page_number;      // 22
  uint8_t page_type;        // 23: 15 = extended page
  uint32_t page_address;    // 24
  uint8_t upper_phy_group;  // 28
  uint8_t reserved_29[2];
};

#pragma pack(pop)

// A PHY's link-speed setting: 0 no limit, then one bit per rate ("N/A" for other values),
// and as the PHY table writes it ("Not In Range " for other values).
enum : unsigned { kVxSasLinkSpeedSettingView, kVxSasLinkSpeedPhyTableView };
inline constexpr VxCodeWords<2> kVxSasLinkSpeedWords[] = {
    {0, {"No limit", "No limit "}},
    {1, {"1.5 Gbps", "1.5Gb/s "}},
    {2, {"3.0 Gbps", "3.0Gb/s "}},
    {4, {"6.0 Gbps", "6.0Gb/s "}},
    {8, {"12.0 Gbps", "12.0Gb/s "}},
};

// VX_SAS_CONNECTOR.location as the enclosure view names it (an empty text for another value).
inline constexpr VxCodeWord kVxSasConnectorLocationWords[] = {
    {0, "UNKNOWN"}, {2, "INTERNAL"}, {3, "EXTERNAL"}};

// A multiplexer's mode (VX_SAS_MUX_INFO.mode; "Unknown" for another value).
inline constexpr VxCodeWord kVxSasMuxModeWords[] = {{1, "Internal"}, {2, "External"}, {3, "Auto"}};

inline constexpr uint32_t VX_SAS_CONFIG_PAGE_DATA = 31; // offset of the page in the record
inline constexpr uint32_t VX_SAS_PHY_PAGE1_SIZE = 28;   // MPI SAS PHY page 1

// Fields of VX_SAS_PHY_CONNECTION.phy_info. The attached device type: 0 none, 1 end device,
// 2 edge expander, 3 fanout expander.
inline constexpr uint32_t kVxSasAttachedNone = 0;
inline constexpr uint32_t kVxSasAttachedEndDevice = 1;
inline constexpr uint32_t kVxSasAttachedEdgeExpander = 2;
inline constexpr uint32_t kVxSasAttachedFanoutExpander = 3;
// The attached device that is an end device or an expander, as the PHY table names it.
inline constexpr VxCodeWord kVxSasAttachedWords[] = {
    {kVxSasAttachedEndDevice, "End Device"},
    {kVxSasAttachedEdgeExpander, "Edge Expander"},
    {kVxSasAttachedFanoutExpander, "Fanout Expander"},
};
inline uint32_t phyInfoAttachedType(uint32_t phyInfo) { return phyInfo & 0x7; }
inline uint32_t phyInfoPort(uint32_t phyInfo) { return (phyInfo >> 11) & 0x3F; }
inline uint32_t phyInfoPortValid(uint32_t phyInfo) { return (phyInfo >> 17) & 1; }
inline uint32_t phyInfoLinkSpeed(uint32_t phyInfo) { return (phyInfo >> 18) & 0x3F; }

static_assert(sizeof(VX_SAS_CONNECTOR) == 20, "connector entry is 20 bytes");
static_assert(offsetof(VX_SAS_CONNECTOR, name) == 4, "connector name at +4");
static_assert(sizeof(VX_SAS_CONNECTORS) == 168, "VX_SAS_CONNECTORS is 168 bytes");
static_assert(offsetof(VX_SAS_CONNECTORS, connector) == 8, "connectors at 8");
static_assert(sizeof(VX_SAS_PHY_CONNECTION) == 16, "PHY entry is 16 bytes");
static_assert(offsetof(VX_SAS_PHY_CONNECTION, attached_phy) == 8, "attached PHY at +8");
static_assert(offsetof(VX_SAS_PHY_CONNECTION, connector_index) == 11, "connector index at +11");
static_assert(offsetof(VX_SAS_PHY_CONNECTION, phy_info) == 12, "phy_info at +12");
static_assert(sizeof(VX_SAS_PHY_CONNECTIONS) == 392, "VX_SAS_PHY_CONNECTIONS is 392 bytes");
static_assert(offsetof(VX_SAS_PHY_CONNECTIONS, phy) == 8, "PHY entries at 8");
static_assert(sizeof(VX_PCIE_LANE_CONNECTION) == 16, "lane entry is 16 bytes");
static_assert(offsetof(VX_PCIE_LANE_CONNECTION, lane_flags) == 12, "lane_flags at +12");
static_assert(offsetof(VX_PCIE_LANE_CONNECTION, lane_id) == 8, "lane_id at +8");
static_assert(sizeof(VX_PCIE_LANE_CONNECTIONS) == 392, "VX_PCIE_LANE_CONNECTIONS is 392 bytes");
static_assert(sizeof(VX_PCIE_LINK_CFG_INFO) == VX_PCIE_LINK_CFG_INFO_SIZE, "link entry is 32 bytes");
static_assert(offsetof(VX_PCIE_LINK_CFG_INFO, link_count) == 15, "link_count at +15");
static_assert(offsetof(VX_PCIE_LINK_CFG_INFO, link_width) == 16, "link widths at +16");
static_assert(sizeof(VX_PCIE_LINK_CONFIG) == 80, "the head read is 80 bytes");
static_assert(offsetof(VX_PCIE_LINK_CONFIG, link_config_mode) == 4, "mode at 4");
static_assert(offsetof(VX_PCIE_LINK_CONFIG, current_csw_config) == 15, "current ids at 15");
static_assert(offsetof(VX_PCIE_LINK_CONFIG, pending_csw_config) == 31, "pending ids at 31");
static_assert(offsetof(VX_PCIE_LINK_CONFIG, link_cfg_count) == 47, "count at 47");
static_assert(offsetof(VX_PCIE_LINK_CONFIG, link_cfg_info) == VX_PCIE_LINK_CONFIG_HEAD, "entries at 48");
static_assert(sizeof(VX_SAS_MUX_INFO) == 5, "VX_SAS_MUX_INFO is 5 bytes");
static_assert(sizeof(VX_SAS_CONFIG_PAGE) == VX_SAS_CONFIG_PAGE_DATA, "page data at 31");
static_assert(offsetof(VX_SAS_CONFIG_PAGE, ext_page_length) == 4, "ext_page_length at 4");
static_assert(offsetof(VX_SAS_CONFIG_PAGE, ext_page_type) == 6, "ext_page_type at 6");
static_assert(offsetof(VX_SAS_CONFIG_PAGE, page_length) == 21, "page_length at 21");
static_assert(offsetof(VX_SAS_CONFIG_PAGE, page_number) == 22, "page_number at 22");
static_assert(offsetof(VX_SAS_CONFIG_PAGE, page_type) == 23, "page_type at 23");
static_assert(offsetof(VX_SAS_CONFIG_PAGE, page_address) == 24, "page_address at 24");
static_assert(offsetof(VX_SAS_CONFIG_PAGE, upper_phy_group) == 28, "upper_phy_group at 28");
