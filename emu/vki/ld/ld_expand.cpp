/*
 * Turns an expansion request into a running "recon" operation on the virtual drive. Level, share
 * and drive list are checked first, then each span's grown length is computed from the current
 * model. Only then is the operation started, given its target lengths and committed, so the early
 * refusals come before any change.
 */
#include "emu/vki/ld/ld_expand.h"
#include "wire/vki/fw_status.h"

#include <algorithm>
#include <vector>

namespace emu {

namespace {

// The first block after the span's end that another span on the same array uses, else the
// array's size.
uint64_t nextUsed(const ConfigModel &m, const CfgSpan &span, uint64_t arraySize) {
  const uint64_t end = span.start + span.blocks;
  uint64_t next = arraySize;
  for (const CfgLd &ld : m.lds) {
    for (const CfgSpan &other : ld.spans) {
      if (other.arrayRef == span.arrayRef && other.start >= end) next = std::min(next, other.start);
    }
  }
  return next;
}

// Takes copies, so sorting leaves the array's row order alone; a drive listed twice makes the
// lists differ.
bool sameDrives(std::vector<uint16_t> a, std::vector<uint16_t> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

} // namespace

uint8_t startExpansionInPlace(ConfigChange &change, const CfgLd &ld, const VX_LD_RECON &recon,
                              uint32_t durationS) {
  const ConfigModel &m = change.model();
  if (recon.new_prl != ld.prl || recon.per_cent == 0 || recon.per_cent > 100 || ld.spans.empty()) {
    return kFwInvalidArguments;
  }
  std::vector<uint16_t> listed;
  for (unsigned i = 0; i < recon.drive_count && i < kVxLdReconMaxDrives; ++i) {
    const CfgDrive *d = m.drive(recon.drives[i].device_id);
    if (d == nullptr || d->seqNum != recon.drives[i].seq_num) return kFwInvalidArguments;
    listed.push_back(d->deviceId);
  }
  // The drives of one of its spans' arrays, no other.
  bool known = false;
  for (const CfgSpan &span : ld.spans) {
    const CfgArray *array = m.array(span.arrayRef);
    known = known || (array != nullptr && sameDrives(array->drives, listed));
  }
  if (!known) return kFwInvalidArguments;
  Json grown = Json::array();
  bool any = false;
  for (const CfgSpan &span : ld.spans) {
    const CfgArray *array = m.array(span.arrayRef);
    const uint64_t end = span.start + span.blocks;
    const uint64_t next = array != nullptr ? nextUsed(m, span, array->size) : end;
    // Guards the unsigned subtraction when the span reaches or passes the limit; a missing array
    // also gives 0.
    const uint64_t free = next > end ? next - end : 0;
    // Splitting off the hundreds keeps the product from overflowing, rounding down: 250 free at 30
    // per cent gives 60 + 15 = 75.
    const uint64_t add = free / 100 * recon.per_cent + free % 100 * recon.per_cent / 100;
    any = any || add != 0;
    grown.push_back(span.blocks + add);
  }
  if (!any) return kFwNoCapacity;
  // Copied because a change replaces the model, after which ld may no longer be used.
  const uint8_t target = ld.targetId;
  if (uint8_t s = change.startOperation(OpOwner::Ld, target, "recon", durationS)) return s;
  // Read from the new model; the operation just started is taken as the last entry.
  const Json *ops = findArray(*change.model().ld(target)->json, "operations");
  if (ops == nullptr || ops->empty()) return kFwInvalidArguments;
  if (uint8_t s = change.updateOperation(OpOwner::Ld, target, ops->size() - 1,
                                         {{"raid", recon.new_prl}, {"span_blocks", grown}})) {
    return s;
  }
  change.commit();
  return 0;
}

} // namespace emu
