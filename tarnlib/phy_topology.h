// The controller's PHYs, PCIe lanes and the fabric behind them: the PHY reset (TL_RESET_PHY), the
// topology record (TL_GET_TOPOLOGY), the firmware-command emulation of the PHY connections
// (VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS), the lane connections
// (VX_DCMD_PCIE_GET_LANE_CONNECTIONS, IT) and the PHY loop-back test
// (VX_DCMD_CTRL_PHY_LOOPBACK_TEST, IT), and the controller PHY through which a drive is reached.
#pragma once

#include <cstdint>

#include "tarnlib/tarnlib.h"
#include "wire/vki/ctrl_sas.h"

// The PHY reset (TL_RESET_PHY): cmdParam byte 0 the IO UNIT CONTROL operation (6 link reset,
// 7 hard reset), byte 1 the PHY.

// Node types of the topology record.
inline constexpr uint8_t TL_TOPO_NO_DEVICE = 0;
inline constexpr uint8_t TL_TOPO_CONTROLLER = 1;
inline constexpr uint8_t TL_TOPO_EDGE_EXPANDER = 2;
inline constexpr uint8_t TL_TOPO_FANOUT_EXPANDER = 3;
inline constexpr uint8_t TL_TOPO_END_DEVICE = 4;

// Limits of the walk: the root's PHYs, expanders and their PHYs, the paths of a drive.
inline constexpr uint32_t TL_TOPO_MAX_ROOT_PHYS = 24;
inline constexpr uint32_t TL_TOPO_MAX_EXPANDERS = 128;
inline constexpr uint32_t TL_TOPO_MAX_EXPANDER_PHYS = 128;
inline constexpr uint32_t TL_TOPO_MAX_PATHS = 2;
// The record buffer's size in each copy.
inline constexpr uint32_t TL_TOPO_BUFFER_IT = 45096;
inline constexpr uint32_t TL_TOPO_BUFFER_IR3 = 145608;

#pragma pack(push, 1)

struct TL_TOPO_ROOT_PHY_S {
  uint8_t attachedPhy;  // 0: 0xFF for a PCIe lane
  uint8_t attachedType; // 1: TL_TOPO_*
  uint16_t offset;      // 2: of the attached node
  uint8_t reserved_4[4];
};

struct TL_TOPO_ROOT_S {
  uint8_t type;         // 0: TL_TOPO_CONTROLLER
  uint8_t reserved_1;
  uint16_t totalSize;   // 2: of the whole record
  uint8_t reserved_4[3];
  uint8_t numPhys;      // 7
  TL_TOPO_ROOT_PHY_S phy[TL_TOPO_MAX_ROOT_PHYS]; // 8
};

struct TL_TOPO_EXPANDER_PHY_S {
  uint8_t attachedType; // 0
  uint8_t attachedPhy;  // 1
  uint8_t reserved_2[2];
  uint16_t offset;      // 4
  uint8_t reserved_6[2];
};

struct TL_TOPO_EXPANDER_S {
  uint8_t type;         // 0: edge or fanout
  uint8_t numPhys;      // 1
  uint8_t reserved_2[2];
  uint32_t protocol;    // 4: the protocol byte in bits 0-7
  uint64_t sasAddress;  // 8
  TL_TOPO_EXPANDER_PHY_S phy[1]; // 16: numPhys entries
};

struct TL_TOPO_PATH_S {
  uint64_t sasAddress;
  uint8_t reserved_8[8];
};

struct TL_TOPO_END_DEVICE_S {
  uint8_t type;         // 0: TL_TOPO_END_DEVICE
  uint8_t numPaths;     // 1
  uint16_t deviceId;    // 2: 0xFFFF none
  uint32_t protocol;    // 4
  uint8_t reserved_8[4];
  TL_TOPO_PATH_S path[TL_TOPO_MAX_PATHS]; // 12
};

#pragma pack(pop)

static_assert(sizeof(TL_TOPO_ROOT_PHY_S) == 8, "a root PHY is 8 bytes");
static_assert(sizeof(TL_TOPO_ROOT_S) == 200, "the root node is 200 bytes");
static_assert(offsetof(TL_TOPO_ROOT_S, totalSize) == 2, "total size at 2");
static_assert(offsetof(TL_TOPO_ROOT_S, numPhys) == 7, "PHY count at 7");
static_assert(offsetof(TL_TOPO_ROOT_S, phy) == 8, "PHYs from 8");
static_assert(sizeof(TL_TOPO_EXPANDER_PHY_S) == 8, "an expander PHY is 8 bytes");
static_assert(offsetof(TL_TOPO_EXPANDER_PHY_S, offset) == 4, "node offset at 4");
static_assert(offsetof(TL_TOPO_EXPANDER_S, sasAddress) == 8, "SAS address at 8");
static_assert(offsetof(TL_TOPO_EXPANDER_S, phy) == 16, "PHYs from 16");
static_assert(sizeof(TL_TOPO_END_DEVICE_S) == 44, "an end-device node is 44 bytes");
static_assert(offsetof(TL_TOPO_END_DEVICE_S, path) == 12, "paths from 12");

inline constexpr uint32_t TL_TOPO_EXPANDER_HDR_LEN = 16;

namespace tarnlib {

// Handlers of the command entry.
template <typename Copy> TL_STATUS ResetPhy(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetTopologyInfo(TL_LIB_CMD_PARAM_S *plcp);
// The firmware-command emulation (the TL_DCMD_INPUT_S of a TL_DCMD_PASSTHRU block).
template <typename Copy> TL_STATUS GetPhyConnections(const TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetCtrlPcieConfigLaneConnectionInfo(const TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS StartPhyLoopbackTest(const TL_LIB_CMD_PARAM_S *plcp);

// The PHY connection list (the firmware's record): 0 or the SAS IO unit page 0 read's status.
template <typename Copy>
TL_STATUS GetSASPhyConnection(uint32_t ctrlId, VX_SAS_PHY_CONNECTIONS *connections);
// The lane list of the topology (IT).
template <typename Copy>
TL_STATUS GetPCIeLaneConnection(uint32_t ctrlId, VX_PCIE_LANE_CONNECTIONS *lanes);
// The bit of the controller PHY through which the drive is reached (the first PHY of a wide
// port): 0, or 12 (the low byte of 0x820C) with the bitmap untouched when none leads to it.
template <typename Copy>
uint8_t GetConnectedPortBitmap(uint32_t ctrlId, uint16_t deviceId, uint8_t *bitmap);

} // namespace tarnlib
