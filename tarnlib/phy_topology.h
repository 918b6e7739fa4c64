// The controller's PHYs, PCIe lanes and the fabric behind them: the PHY reset (TL_RESET_PHY),
// the topology record (TL_GET_TOPOLOGY), the firmware-command emulation of the PHY connections
// (VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS), the lane connections
// (VX_DCMD_PCIE_GET_LANE_CONNECTIONS, IT) and the PHY loop-back test
// (VX_DCMD_CTRL_PHY_LOOPBACK_TEST, IT), and the controller PHY through which a drive is reached.
#pragma once

#include <cstdint>
#include <vector>

#include "tarnlib/tarnlib.h"
#include "wire/vki/ctrl_sas.h"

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
// port): 0, or 12 (the low byte of TL_ERR_NO_DEVICE) with the bitmap untouched when none
// leads to it.
template <typename Copy>
uint8_t GetConnectedPortBitmap(uint32_t ctrlId, uint16_t deviceId, uint8_t *bitmap);

// The root PHY through which each end device of a topology record is reached, as a search from
// the root walks the record (PHY by PHY, each expander once): 3 bytes an end device (its id,
// low byte first, then the PHY), by id.
std::vector<uint8_t> TopologyPorts(const std::vector<uint8_t> &record);
// The PHY TopologyPorts named for the device: false when it named none.
bool TopologyPortOf(const std::vector<uint8_t> &ports, uint16_t deviceId, uint8_t *phy);

} // namespace tarnlib
