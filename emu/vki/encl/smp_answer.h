// The answers of an expander of the topology to SMP request frames (REPORT GENERAL, DISCOVER,
// REPORT PHY ERROR LOG; big-endian), whoever carries the frame to it: a RAID controller's SMP
// frame (emu/vki/encl/smp_expanders.cpp) or an adapter's SMP pass-through (emu/ioc).
#pragma once

#include <cstdint>

#include "emu/bytes.h"
#include "emu/topology/topology_model.h"

namespace emu {

// A request frame the expander can read, with room for a response header.
bool smpRequestValid(Bytes request, Bytes response);

// Fills the response (zeroed first) and answers the bytes the expander sent; a PHY beyond its
// count or an unknown function answers a non-zero function result.
uint32_t answerSmpRequest(const TopologyModel &model, const TopoExpander &x, Bytes request, Bytes response);

} // namespace emu
