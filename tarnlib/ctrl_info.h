// Controller information, properties and health in the firmware's record layouts, built from
// MPI pages, IOC facts and the controller slot; the PCI and driver records; the reset.
#pragma once

#include <cstdint>

#include "tarnlib/library.h"
#include "wire/vki/vx_ctrl_info.h"

namespace tarnlib {

template <typename Copy> TL_STATUS GetCtrlInfoFunc(uint32_t ctrlId, VX_CTRL_INFO *info);
// The two-character revision label of a chip.
template <typename Copy> void GetChipName(uint32_t deviceId, uint32_t revision, char name[2]);
// 1 PCI, 2 PCI Express, 3 PCI-X.
template <typename Copy> TL_STATUS GetPCIBusType(uint32_t ctrlId, uint8_t *busType);

// Handlers of the command entry.
template <typename Copy> TL_STATUS GetCtrlInfo(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetCtrlProp(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetPciInfo(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetDriverInfo(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetCtrlHealth(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetSystemHealth(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS ResetController(TL_LIB_CMD_PARAM_S *plcp);
// Emulated firmware opcodes.
template <typename Copy>
TL_STATUS GetControllerConnectorInfo(uint32_t ctrlId, uint32_t length, void *buffer);
template <typename Copy> TL_STATUS GetControllerState(uint32_t ctrlId, uint32_t length, void *buffer);
template <typename Copy> TL_STATUS GetMFCDefaults(uint32_t ctrlId, uint32_t length, void *buffer);

} // namespace tarnlib
