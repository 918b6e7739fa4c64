// The rows of a PHY loop-back result record (VX_PHY_LOOPBACK_HEADER and its entries), the
// same for a RAID controller's firmware and for a library adapter.
#pragma once

#include <cstdint>
#include <vector>

#include "core/json.h"

// One row per PHY that was not skipped ("Phy", "PhysicalLinkRate", "InvalidDword",
// "DisparityErrors", "LossDwordSync", "PhyResetProblem"), never more than `room` entries
// whatever the record claims; *all12Gbps cleared when a PHY did not pass. rateText names the
// link rate code of the entry.
void appendLoopbackRows(const std::vector<uint8_t> &record, uint32_t room, json::Array *results,
                        uint8_t *all12Gbps, const char *(*rateText)(uint8_t));
