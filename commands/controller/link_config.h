// The PCIe link configuration as the controller show and set commands read it: the 80-byte
// head (mode, the ids per lane switch, the entry count), then the whole reply sized by that
// count. Entries are read only where the reply holds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wire/vki/ctrl_sas.h"

class Adapter;

class LinkConfigReply {
 public:
  // The head (80 bytes) as the adapter reads it: the request's status.
  uint32_t readHead(Adapter *adapter);
  // The whole reply, with room for every entry the head counts: the request's status.
  uint32_t readWhole(Adapter *adapter);

  const VX_PCIE_LINK_CONFIG &head() const { return head_; }
  // The entries the whole reply holds.
  uint32_t entries() const { return entries_; }
  const VX_PCIE_LINK_CFG_INFO &entry(uint32_t n) const;
  // Whether an entry has the id.
  bool offers(int64_t id) const;

 private:
  VX_PCIE_LINK_CONFIG head_ = {};
  std::vector<uint8_t> whole_;
  uint32_t entries_ = 0;
};

// "first-last:xwidth" per link, joined by ",": the links lie next to each other from the
// first lane on; an entry holds at most 16 widths, whatever its count says.
std::string laneRangeText(uint16_t firstLane, const VX_PCIE_LINK_CFG_INFO &entry);
