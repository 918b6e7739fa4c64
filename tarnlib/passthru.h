// Device pass-through: the handlers of the four pass-through commands (TL_SCSI_PASSTHRU,
// TL_SMP_PASSTHRU, TL_STP_PASSTHRU, TL_NVME_ENCAP_PASSTHRU, their records in tarnlib.h) and the
// builders the drive, enclosure and topology code call with records they fill themselves.
// Every length in a record is checked against the record's size before anything is sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarnlib/tarnlib.h"

namespace tarnlib {

// The builders. `recordSize` is the bytes the caller owns at `record` (head and data); every
// length inside the record is checked against it first (TL_ERR_INCORRECT_DATA_SIZE).
// The SCSI builder addresses the device handle it is given; the IR3 copy sends a RAID SCSI
// I/O pass-through when `raidPath` is set.
template <typename Copy>
TL_STATUS FireScsiCmd(uint32_t ctrlId, uint16_t devHandle, TL_SCSI_PASSTHRU_S *record,
                      uint32_t recordSize, bool raidPath = false);
template <typename Copy>
TL_STATUS FireSATACmd(uint32_t ctrlId, TL_STP_PASSTHRU_S *record, uint32_t recordSize);
template <typename Copy>
TL_STATUS FireSMPCmd(uint32_t ctrlId, TL_SMP_PASSTHRU_S *record, uint32_t recordSize);
template <typename Copy>
TL_STATUS FireNVMECmd(uint32_t ctrlId, TL_NVME_ENCAP_PASSTHRU_S *record, uint32_t recordSize);

// Target id to device handle: a device's handle is its target id; a volume's is the
// adapter's maximum device handle minus the target id.
template <typename Copy>
TL_STATUS mapBusTargetToDevHandle(uint32_t ctrlId, uint32_t bus, uint32_t target,
                                  uint16_t *devHandle, bool volume);
// The inverse: bus 0, target = handle (or maximum handle minus handle for a volume).
template <typename Copy>
TL_STATUS mapDevHandleToBusTarget(uint32_t ctrlId, uint32_t *bus, uint32_t *target,
                                  uint16_t devHandle, bool volume);

// Handlers of the command entry.
template <typename Copy> TL_STATUS SendSCSIPassthru(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS SendSMPPassthru(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS SendSTPPassthru(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS SendNVMEEncapPassthru(TL_LIB_CMD_PARAM_S *plcp);

} // namespace tarnlib
