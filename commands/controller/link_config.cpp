/*
 * Reads the link configuration in two steps, since only the head tells how large the whole reply
 * is: readHead must come before readWhole, and entry and offers see entries only after readWhole
 * succeeded.
 */
#include "commands/controller/link_config.h"

#include <cstdio>
#include <new>

#include "core/status.h"
#include "model/adapter.h"

uint32_t LinkConfigReply::readHead(Adapter *adapter) {
  head_ = VX_PCIE_LINK_CONFIG();
  if (adapter == nullptr) return kStatusFailure;
  return adapter->readPcieLinkConfigHead(&head_);
}

uint32_t LinkConfigReply::readWhole(Adapter *adapter) {
  if (adapter == nullptr) return kStatusFailure;
  const uint32_t count = head_.link_cfg_count;
  const uint32_t size = linkConfigReplySize(count);
  // Cleared first, so a failed read leaves no entries to look up.
  entries_ = 0;
  whole_.assign(size, 0);
  const uint32_t status = adapter->readPcieLinkConfig(whole_.data(), size);
  if (status == 0) entries_ = count;
  return status;
}

const VX_PCIE_LINK_CFG_INFO &LinkConfigReply::entry(uint32_t n) const {
  static const VX_PCIE_LINK_CFG_INFO none = {};
  if (n >= entries_) return none;
  // The size of a reply with n entries is also the offset of entry n.
  return *reinterpret_cast<const VX_PCIE_LINK_CFG_INFO *>(whole_.data() + linkConfigReplySize(n));
}

bool LinkConfigReply::offers(int64_t id) const {
  for (uint32_t n = 0; n < entries_; ++n) {
    if (entry(n).link_config_index == id) return true;
  }
  return false;
}

// Widths 8, 4 and 4 from lane 0 give "0-7:x8,8-11:x4,12-15:x4"; no links give an empty text.
std::string laneRangeText(uint16_t firstLane, const VX_PCIE_LINK_CFG_INFO &entry) {
  std::string text;
  uint16_t lane = firstLane;
  const uint32_t links =
      entry.link_count < VX_PCIE_MAX_LINK_WIDTHS ? entry.link_count : VX_PCIE_MAX_LINK_WIDTHS;
  for (uint32_t k = 0; k < links; ++k) {
    const uint8_t width = entry.link_width[k];
    char part[32] = {0};
    std::snprintf(part, sizeof part, "%d-%d:x%d", lane, static_cast<uint16_t>(lane + width - 1),
                  width);
    if (!text.empty()) text += ",";
    text += part;
    lane = static_cast<uint16_t>(lane + width);
  }
  return text;
}
