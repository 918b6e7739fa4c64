// VX_DCMD_CFG_ADD: the configuration engine (emu/vki/cfg/cfg_write.h). A write adds arrays (drive
// groups), virtual drives on them or on arrays the controller holds, and hot spares. It is
// decoded and checked whole before anything is applied.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_write.h"
#include "emu/vki/ctrl/ctrl_info.h"
#include "emu/vki/ctrl/ctrl_lock_key.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

// Both the least size a write may have and the offset of its first record, as the array records
// start right behind the header.
constexpr uint32_t kHeaderSize = sizeof(VX_CONFIG_DATA);
constexpr uint16_t kLockedBit = 1u << 3; // VX_PD_INFO.security_flags: locked
constexpr uint32_t kSpinUpBeforeConfig = 1u << 9; // pd_operations: drives must be spun up

// Hands the status back so that a check can refuse in one return statement. `why` may be null; the
// reason is then dropped and the status alone answers.
uint8_t refuse(std::string *why, uint8_t status, const std::string &text) {
  if (why != nullptr) *why = text;
  return status;
}

std::string arrayName(uint16_t ref) { return "array " + std::to_string(ref); }
// Goes by target id and not by the name in the record, so decodeCfgWrite can use it before it has
// checked that the name ends.
std::string ldName(const VX_LD_CONFIG &ld) {
  return "virtual drive " + std::to_string(ld.properties.ld_ref.target_id);
}

// Serves both array layouts, which differ in size but both have `pd` rows. The caller bounds
// `count` by kVxArrayMaxDrives first, since the loop indexes `pd` with no check of its own, and
// passes a record of exactly sizeof(Record) bytes.
template <class Record> void decodeRows(const Bytes &at, unsigned count, CfgWriteArray *array) {
  Record record;
  at.getBytes(0, &record, sizeof record);
  for (unsigned k = 0; k < count; ++k) {
    array->rows.push_back(CfgWriteRow{record.pd[k].device_id, record.pd[k].seq_num});
  }
}

// Level code and spanning: the bit of VX_CTRL_INFO.raid_levels that must be set (or, for
// RAID 00, clear), and the entry of raid_level_limits.
struct LevelRule {
  int bit;        // -1: bits 10 or 11 (RAID 1E)
  bool clearBit;  // the level is supported while the bit is clear
  unsigned limit; // entry of raid_level_limits
  // Set for spanned RAID 1, 5 and 6: checkLd then takes the minimum width from bits 1-3 of the
  // limits entry, not from bits 0-3.
  bool spannedMinimum;
};

// Picks the rule by level code and by whether there is more than one span. RAID 5 gives bit 2 and
// entry 2, but bit 6 and entry 6 once spanned; RAID 1E has one rule for both. For a level not
// listed it returns false and leaves `rule` unset, so the caller must not read it then.
bool levelRule(uint8_t prl, bool spanned, LevelRule *rule) {
  switch (prl) {
  case VX_PRL_RAID0: *rule = spanned ? LevelRule{9, true, 0, false} : LevelRule{0, false, 0, false}; return true;
  case VX_PRL_RAID1: *rule = spanned ? LevelRule{5, false, 5, true} : LevelRule{1, false, 1, false}; return true;
  case VX_PRL_RAID5: *rule = spanned ? LevelRule{6, false, 6, true} : LevelRule{2, false, 2, false}; return true;
  case VX_PRL_RAID6: *rule = spanned ? LevelRule{7, false, 7, true} : LevelRule{4, false, 4, false}; return true;
  case VX_PRL_RAID1E: *rule = LevelRule{-1, false, 8, false}; return true;
  default: return false;
  }
}

// With `levels` 0x04 only bit 2 is set: RAID 5 on one span passes and spanned RAID 5 (bit 6) does
// not, while spanned RAID 0 passes because its bit 9 is clear.
bool levelSupported(uint32_t levels, const LevelRule &rule) {
  if (rule.bit < 0) return (levels & (3u << 10)) != 0;
  const bool set = (levels >> rule.bit & 1u) != 0;
  return rule.clearBit ? !set : set;
}

// One array a virtual drive of the write may span: a new one of the write or one the
// controller holds.
struct SpanTarget {
  uint64_t size = 0;
  std::vector<uint16_t> drives; // kVxNoDevice for missing rows
  // Null for an array the write itself adds. checkLd applies the rules about virtual drives
  // already on a group only when this is set.
  const CfgArray *held = nullptr;
};

// Searches the write before the model, so a drive or spare can refer to an array that the same
// write adds. Returns false, with `t` untouched, when neither has the reference.
bool spanTarget(const ConfigModel &m, const CfgWrite &w, uint16_t ref, SpanTarget *t) {
  for (const CfgWriteArray &a : w.arrays) {
    if (a.ref != ref) continue;
    t->size = a.size;
    t->drives.clear();
    for (const CfgWriteRow &r : a.rows) t->drives.push_back(r.deviceId);
    // `existing` is set by checkArrays, which therefore has to run before this is called; until
    // then a restated array would pass for a new one.
    t->held = a.existing ? m.array(ref) : nullptr;
    return true;
  }
  const CfgArray *held = m.array(ref);
  if (held == nullptr) return false;
  t->size = held->size;
  t->drives = held->drives;
  t->held = held;
  return true;
}

// The rules every drive the write takes obeys, for array rows and spares alike.
uint8_t checkDrive(const ConfigModel &m, const CfgLimits &limits, uint16_t id, uint16_t seq,
                   std::set<uint16_t> &taken, std::string *why) {
  const CfgDrive *d = m.drive(id);
  if (d == nullptr) {
    return refuse(why, kFwNoDevice,
                  (m.enclosure(id) != nullptr ? "enclosure " : "device ") + std::to_string(id) +
                      " is no drive");
  }
  const std::string name = "drive " + driveLabel(*d);
  // The write must carry the drive's current sequence number, so a request built on an outdated
  // view of the drive is refused.
  if (seq != d->seqNum) return refuse(why, kFwSequenceMismatch, name + ": sequence number mismatch");
  // The insert comes last in the condition and so runs only for a drive that no array or spare of
  // the controller holds. `taken` is shared by array rows and spares, so a drive named twice in
  // one write, say as a row and as a spare, is refused at its second mention.
  if (d->arrayIndex >= 0 || d->spareIndex >= 0 || !taken.insert(id).second) {
    return refuse(why, kFwInUse, name + " is in use");
  }
  // A drive whose state gives no "security_flags" counts as unlocked.
  const uint64_t security = getUnsigned(*d->json, "security_flags", 0, 0xFFFF);
  if (d->fwState != VX_PD_STATE_UNCONFIGURED_GOOD || d->foreign || (security & kLockedBit) != 0) {
    return refuse(why, kFwWrongState, name + " is not unconfigured good");
  }
  // Power state matters only where the controller sets bit 9 of its drive operations; state 0,
  // also the default, is the one accepted.
  if ((limits.pdOperations & kSpinUpBeforeConfig) != 0 &&
      getUnsigned(*d->json, "power_state", 0, 0xFF) != 0) {
    return refuse(why, kFwWrongPowerState, name + " is spun down");
  }
  return 0;
}

// The drives of one virtual drive against the controller's mixing rules (pd_mix_support bit 3
// SAS/SATA hard disks, 5 SAS/SATA solid-state drives, 6 hard disks with solid-state drives).
bool mixAllowed(const std::vector<const CfgDrive *> &drives, uint32_t support) {
  // Interface is tracked per medium, because bits 3 and 5 concern drives of the same medium. A SAS
  // hard disk with a SATA solid-state drive therefore needs bit 6 alone: support 0x40 allows it.
  // An empty list is allowed.
  bool hdd = false, ssd = false, sasHdd = false, otherHdd = false, sasSsd = false, otherSsd = false;
  for (const CfgDrive *d : drives) {
    const bool sas = d->interface == VX_PD_INTERFACE_SAS;
    if (d->medium != 0) {
      ssd = true;
      (sas ? sasSsd : otherSsd) = true;
    } else {
      hdd = true;
      (sas ? sasHdd : otherHdd) = true;
    }
  }
  if (hdd && ssd && (support & (1u << 6)) == 0) return false;
  if (sasHdd && otherHdd && (support & (1u << 3)) == 0) return false;
  if (sasSsd && otherSsd && (support & (1u << 5)) == 0) return false;
  return true;
}

// Takes two ranges as start and length, the end exclusive, so neighbours do not collide: 0+100 and
// 100+50 give 100 < 100, which is false. For spans of the write the sums cannot wrap, as checkLd
// bounds them by the array size first.
bool overlaps(uint64_t a, uint64_t n, uint64_t b, uint64_t m) { return a < b + m && b < a + n; }

uint8_t checkArrays(const ConfigModel &m, const CfgLimits &limits, CfgWrite &w,
                    std::set<uint16_t> &taken, std::string *why) {
  // Works in passes: tell restated arrays from new ones, hold the new ones against the
  // controller's limits, check their drives, then their sizes. The later passes rely on the
  // `existing` marks of the first.
  std::set<uint16_t> refs;
  size_t added = 0, addedDrives = 0;
  for (CfgWriteArray &a : w.arrays) {
    if (!refs.insert(a.ref).second) return refuse(why, kFwBadArrayIndex, arrayName(a.ref) + " is written twice");
    const CfgArray *held = m.array(a.ref);
    if (held != nullptr) {
      // The free-space writer restates the arrays its virtual drive spans, exactly.
      bool same = held->size == a.size && held->drives.size() == a.rows.size();
      // The row counts were compared first, so indexing the held drives is in range here. A
      // missing row has to be missing on both sides, and the sequence number is compared only
      // where the model knows the drive.
      for (size_t k = 0; same && k < a.rows.size(); ++k) {
        const uint16_t id = held->drives[k];
        const CfgDrive *d = id == kVxNoDevice ? nullptr : m.drive(id);
        same = a.rows[k].deviceId == id && (d == nullptr || a.rows[k].seqNum == d->seqNum);
      }
      if (!same) return refuse(why, kFwBadArrayIndex, arrayName(a.ref) + " is in use");
      // From here on the array is skipped by the drive and size checks, whose "in use" test it
      // would fail, and by applyCfgWrite, which would add it again.
      a.existing = true;
      continue;
    }
    ++added;
    // Counts rows, so a missing row uses up room just as a present drive does; the held arrays are
    // counted the same way below.
    addedDrives += a.rows.size();
  }
  // A limit of 0 means no limit. With 3 arrays held, 2 added and a limit of 4, the sum 5 is
  // refused; restated arrays do not count twice.
  if (limits.maxArrays != 0 && m.arrays.size() + added > limits.maxArrays) {
    return refuse(why, kFwBadArrayIndex, "no room for another array");
  }
  size_t heldDrives = 0;
  for (const CfgArray &a : m.arrays) heldDrives += a.drives.size();
  if (limits.maxArrayDrives != 0 && heldDrives + addedDrives > limits.maxArrayDrives) {
    return refuse(why, kFwMaxDrivesReached, "no room for more drives in arrays");
  }
  // Drives, then sizes.
  for (const CfgWriteArray &a : w.arrays) {
    if (a.existing) continue;
    for (const CfgWriteRow &r : a.rows) {
      if (r.deviceId == kVxNoDevice) continue;
      if (uint8_t s = checkDrive(m, limits, r.deviceId, r.seqNum, taken, why)) return s;
    }
  }
  for (const CfgWriteArray &a : w.arrays) {
    if (a.existing) continue;
    // Stays at UINT64_MAX when each row of the array is missing. There is then no drive to measure
    // against, and only a size of 0 is refused.
    uint64_t smallest = UINT64_MAX;
    int blockSize = -1;
    for (const CfgWriteRow &r : a.rows) {
      if (r.deviceId == kVxNoDevice) continue;
      // Not null here: the pass above ran checkDrive on each present row, and that refuses an
      // unknown device.
      const CfgDrive *d = m.drive(r.deviceId);
      smallest = std::min(smallest, d->coercedBlocks);
      if (blockSize >= 0 && blockSize != d->blockSize) {
        return refuse(why, kFwBlockSizeMismatch, arrayName(a.ref) + " mixes block sizes");
      }
      blockSize = d->blockSize;
    }
    // The smallest drive bounds the array's size, which counts blocks per drive: with drives of
    // 1000 and 900 blocks, 900 fits and 901 does not.
    if (a.size == 0 || (smallest != UINT64_MAX && a.size > smallest)) {
      return refuse(why, kFwNoCapacity, arrayName(a.ref) + ": size does not fit its drives");
    }
  }
  return 0;
}

// An SSD-cache LD: SSD caching at all, solid-state drives only, a level the controller caches
// with, and room under the SSD-cache size limit beside the SSD-cache LDs present.
uint8_t checkSscLd(const ConfigModel &m, const CfgLimits &limits, const VX_LD_CONFIG &ld,
                   const std::vector<const CfgDrive *> &drives, int blockSize, std::string *why) {
  const std::string name = ldName(ld);
  const VX_LD_PARAMS &p = ld.parameters;
  if (limits.maxSscGb == 0) return refuse(why, kFwWrongRaidLevel, name + ": the controller has no SSD cache");
  for (const CfgDrive *d : drives) {
    if (d->medium == 0) return refuse(why, kFwDriveAttributes, name + ": an SSD cache of a hard disk");
  }
  // RAID 0 needs nothing more, RAID 1 needs write-back caching and RAID 5 its own capability;
  // other levels are refused, as is more than one span.
  const bool level = p.prl == VX_PRL_RAID0 || (p.prl == VX_PRL_RAID1 && limits.sscWriteBack) ||
                     (p.prl == VX_PRL_RAID5 && limits.sscRaid5);
  if (!level || p.span_depth != 1) return refuse(why, kFwWrongRaidLevel, name + ": no SSD cache at this RAID level");
  uint64_t blocks = 0;
  for (uint8_t s = 0; s < p.span_depth; ++s) blocks += spanData(p.prl, p.num_drives, ld.span[s].num_blocks);
  // The block size is still -1 when the spanned arrays have no present drive; 512 stands in so
  // that the size can be worked out.
  const uint64_t bytes = blocks * static_cast<uint64_t>(blockSize > 0 ? blockSize : 512);
  // The limit is in units of 2^30 bytes and is widened to 64 bits before the shift. Reaching it
  // exactly is allowed.
  if (sscLdBytes(m) + bytes > (uint64_t{limits.maxSscGb} << 30)) {
    return refuse(why, kFwSscLimit, name + ": beyond the SSD-cache size limit");
  }
  return 0;
}

uint8_t checkLd(const ConfigModel &m, const CfgLimits &limits, const CfgWrite &w,
                const VX_LD_CONFIG &ld, std::vector<std::pair<uint16_t, std::pair<uint64_t, uint64_t>>> &placed,
                std::string *why) {
  // Relies on decodeCfgWrite having bounded the span depth to 1 up to kVxLdMaxSpans: the loop
  // indexes `ld.span` by it, and the width test reads the first element of `widths`, which is
  // empty without a span.
  const VX_LD_PARAMS &p = ld.parameters;
  const std::string name = ldName(ld);
  const uint8_t depth = p.span_depth;
  LevelRule rule;
  // The order matters: levelSupported reads `rule`, which levelRule fills only when it returns
  // true.
  if (!levelRule(p.prl, depth > 1, &rule) || !levelSupported(limits.raidLevels, rule)) {
    return refuse(why, kFwWrongRaidLevel, name + ": RAID level not supported");
  }
  std::vector<const CfgDrive *> drives;
  // The distinct row counts of the arrays spanned, missing rows included. One element means that
  // the spans are equally wide.
  std::set<size_t> widths;
  int blockSize = -1;
  for (uint8_t s = 0; s < depth; ++s) {
    const VX_LD_SPAN &span = ld.span[s];
    SpanTarget t;
    if (!spanTarget(m, w, span.array_ref, &t)) {
      return refuse(why, kFwNoObject, name + " spans " + arrayName(span.array_ref) + ", which does not exist");
    }
    if (span.num_blocks == 0) return refuse(why, kFwInvalidArguments, name + ": an empty span");
    // Compares with the room left after the start instead of adding start and length, which could
    // wrap around. In an array of 1000 blocks, start 900 leaves 100, so a span of 200 is refused.
    // The first test keeps the subtraction from going below zero.
    if (span.start_block > t.size || span.num_blocks > t.size - span.start_block) {
      return refuse(why, kFwBeyondCapacity, name + " reaches beyond " + arrayName(span.array_ref));
    }
    for (const CfgLd &held : m.lds) {
      for (const CfgSpan &other : held.spans) {
        if (other.arrayRef == span.array_ref &&
            overlaps(span.start_block, span.num_blocks, other.start, other.blocks)) {
          return refuse(why, kFwInUse, name + " overlaps virtual drive " + std::to_string(held.targetId));
        }
      }
    }
    // `placed` lives as long as the check of the whole write, so this catches overlaps with
    // earlier virtual drives of the write and with earlier spans of this one.
    for (const auto &other : placed) {
      if (other.first == span.array_ref &&
          overlaps(span.start_block, span.num_blocks, other.second.first, other.second.second)) {
        return refuse(why, kFwInUse, name + " overlaps another span of the write");
      }
    }
    placed.push_back({span.array_ref, {span.start_block, span.num_blocks}});
    widths.insert(t.drives.size());
    if (t.held != nullptr) {
      // A new virtual drive on an array the controller holds takes its drives' level and
      // security; the array holds a bounded number of them, and a spanned group takes a
      // second one only where the controller slices spanned groups.
      for (const CfgLd &held : m.lds) {
        for (const CfgSpan &other : held.spans) {
          if (other.arrayRef != span.array_ref) continue;
          // Either side being spanned is enough: a spanned drive cannot join a plain one on the
          // array, nor a plain one join a spanned one.
          if ((held.spans.size() > 1 || depth > 1) && !limits.slicingWithSpanning) {
            return refuse(why, kFwWrongRaidLevel, name + ": no second virtual drive on a spanned group");
          }
          if (held.prl != p.prl) return refuse(why, kFwWrongRaidLevel, name + ": another RAID level than its group");
          // A held drive without an "encryption" member counts as unencrypted and so accepts only
          // type 0 beside it.
          if (getUnsigned(*held.json, "encryption", 0, 0xFF) != p.encryption_type) {
            return refuse(why, kFwSecureMix, name + ": another security than its group");
          }
        }
      }
    }
    if (t.held != nullptr) {
      unsigned beside = 0;
      for (const CfgLd &held : m.lds) {
        // Counts spans on this array, not drives, so a held drive with two spans here counts
        // twice. With a limit of 16, 15 found lets this one in and 16 refuses it.
        for (const CfgSpan &other : held.spans) beside += other.arrayRef == span.array_ref ? 1 : 0;
      }
      if (beside >= limits.maxLdsPerArray) {
        return refuse(why, kFwWrongRaidLevel, arrayName(span.array_ref) + " holds its most virtual drives");
      }
    }
    for (uint16_t id : t.drives) {
      // Missing rows add to the width above but have no block size, medium or encryption to check,
      // so they stay out of `drives`.
      const CfgDrive *d = id == kVxNoDevice ? nullptr : m.drive(id);
      if (d == nullptr) continue;
      if (blockSize >= 0 && blockSize != d->blockSize) {
        return refuse(why, kFwBlockSizeMismatch, name + " spans arrays of different block sizes");
      }
      blockSize = d->blockSize;
      drives.push_back(d);
    }
  }
  const bool mixed = widths.size() > 1;
  // Spans of unequal width are accepted for RAID 1E alone, and only with num_drives 0, as no
  // single number would be true of them. In all other cases num_drives must equal the one width
  // found.
  if (mixed ? (p.prl != VX_PRL_RAID1E || p.num_drives != 0) : p.num_drives != *widths.begin()) {
    return refuse(why, kFwWrongRaidLevel, name + ": drives per span do not match its arrays");
  }
  // An entry of 0 sets no limits for the level.
  const uint16_t entry = limits.levelLimits[rule.limit];
  if (entry != 0) {
    // An entry packs the minimum in its low bits and the maximum in bits 4-15. 0x0206 gives a
    // maximum of 32 and a minimum of 6, or of 3 for a rule with spannedMinimum (0x0206 >> 1 & 7).
    const unsigned minimum = rule.spannedMinimum ? (entry >> 1 & 0x7u) : (entry & 0xFu);
    const unsigned maximum = entry >> 4 & 0xFFFu;
    for (size_t width : widths) {
      if (width < minimum || width > maximum) {
        return refuse(why, kFwWrongRaidLevel, name + ": " + std::to_string(width) + " drives per span");
      }
    }
  }
  if (p.encryption_type != 0) {
    // Refused as the make-secure request refuses it.
    if (!limits.holdsKey) return refuse(why, kFwSecurityDisabled, name + ": encrypted, but the controller holds no key");
    for (const CfgDrive *d : drives) {
      if (!driveEncrypts(*d->json)) {
        return refuse(why, kFwSecurityDisabled, name + ": encrypted, but drive " + driveLabel(*d) + " cannot encrypt");
      }
    }
  }
  if (!mixAllowed(drives, limits.pdMixSupport)) {
    return refuse(why, kFwDriveAttributes, name + " mixes drives the controller keeps apart");
  }
  // Comes last because it needs the drives and the block size gathered over all the spans.
  if (p.sscd_type != 0) return checkSscLd(m, limits, ld, drives, blockSize, why);
  return 0;
}

uint8_t checkSpares(const ConfigModel &m, const CfgLimits &limits, const CfgWrite &w,
                    std::set<uint16_t> &taken, std::string *why) {
  // Counts global and dedicated spares alike, against a fixed bound and not one the controller
  // reports.
  if (m.spares.size() + w.spares.size() > kCfgMaxSpares) {
    return refuse(why, kFwMaxSparesReached, "no room for another hot spare");
  }
  for (const CfgWriteSpare &s : w.spares) {
    // `taken` already holds the drives of the write's new arrays, so a drive cannot become a
    // member and a spare in one request.
    if (uint8_t status = checkDrive(m, limits, s.deviceId, s.seqNum, taken, why)) return status;
    for (uint16_t ref : s.arrays) {
      SpanTarget t;
      // Only the result matters here, not what is filled in: the array may be held or be added by
      // this same write.
      if (!spanTarget(m, w, ref, &t)) {
        return refuse(why, kFwNoObject, "a hot spare is dedicated to " + arrayName(ref) + ", which does not exist");
      }
    }
  }
  return 0;
}

} // namespace

CfgLimits cfgLimits(const Json &machine, const Json &controller, const ConfigModel &model) {
  // Most limits are read from the controller information record built for this state, so a write
  // is measured against the same figures that record carries.
  VX_CTRL_INFO info;
  buildCtrlInfo(machine, controller, info);
  CfgLimits l;
  l.maxLds = info.max_lds;
  l.maxSpans = info.max_spans;
  l.maxArrays = info.max_arrays;
  l.maxArrayDrives = info.max_array_drives;
  l.stripMin = info.stripe_size_min;
  l.stripMax = info.stripe_size_max;
  l.raidLevels = info.raid_levels;
  std::memcpy(l.levelLimits, info.raid_level_limits, sizeof l.levelLimits);
  l.pdOperations = info.pd_operations;
  l.pdMixSupport = info.pd_mix_support;
  l.extendedArrays = model.extendedArrays;
  // A record that gives 0 is read as 16; taken as it stands, 0 would make checkLd refuse each new
  // drive on a held array.
  l.maxLdsPerArray = info.max_lds_per_array != 0 ? info.max_lds_per_array : 16;
  l.slicingWithSpanning = getBool(controller, "slicing_with_spanning", true);
  l.maxSscGb = info.max_configurable_ssc_size;
  l.sscWriteBack = (info.ld_operations & (1u << 15)) != 0;
  l.sscRaid5 = (info.raid_levels & (1u << 14)) != 0;
  l.holdsKey = controllerHoldsKey(controller);
  return l;
}

// Turns the raw data into records and checks what can be judged without the controller's
// configuration; checkCfgWrite does the rest. After a refusal `write` may hold the records decoded
// so far, so it must not be used.
uint8_t decodeCfgWrite(const Bytes &data, const CfgLimits &limits, CfgWrite *write,
                       std::string *why) {
  *write = CfgWrite();
  if (data.size() < kHeaderSize) return refuse(why, kFwInvalidArguments, "shorter than its header");
  VX_CONFIG_DATA h;
  data.getBytes(0, &h, sizeof h);
  // The data may be longer than the header says; the bytes past `h.size` are not read.
  if (h.size < kHeaderSize || h.size > data.size()) {
    return refuse(why, kFwInvalidArguments, "the header's size does not fit the data");
  }
  // The record size tells which array layout the write uses, for all its arrays at once. The
  // extended one is taken only if the configuration model has extended arrays.
  const bool extended = h.array_size == sizeof(VX_ARRAY_EXT);
  if (h.array_size != sizeof(VX_ARRAY) && !(extended && limits.extendedArrays)) {
    return refuse(why, kFwInvalidArguments, "array records of " + std::to_string(h.array_size) + " bytes");
  }
  if (h.ld_size != sizeof(VX_LD_CONFIG) || h.spare_size != sizeof(VX_SPARE)) {
    return refuse(why, kFwInvalidArguments, "LD or spare records of a size not known");
  }
  // Worked out in 64 bits so that large counts cannot wrap to a matching size. Once this equals
  // `h.size`, which is within the data, the three loops below need no bounds checks for their
  // records.
  const uint64_t expected = uint64_t{kHeaderSize} + uint64_t{h.array_count} * h.array_size +
                            uint64_t{h.ld_count} * h.ld_size + uint64_t{h.spare_count} * h.spare_size;
  if (expected != h.size) return refuse(why, kFwInvalidArguments, "the header's size is not that of its records");

  size_t at = kHeaderSize;
  for (uint16_t i = 0; i < h.array_count; ++i, at += h.array_size) {
    const Bytes record = data.sub(at, h.array_size);
    CfgWriteArray a;
    a.size = record.u64(0);
    // The extended layout has a 16-bit drive count at byte 8 and the reference at byte 12; the
    // plain one has an 8-bit count at byte 8 and the reference at byte 10.
    const unsigned drives = extended ? record.u16(8) : record.u8(8);
    a.ref = extended ? record.u16(12) : record.u16(10);
    if (drives == 0 || drives > kVxArrayMaxDrives) {
      return refuse(why, kFwInvalidArguments, arrayName(a.ref) + " of " + std::to_string(drives) + " drives");
    }
    if (extended) {
      decodeRows<VX_ARRAY_EXT>(record, drives, &a);
    } else {
      decodeRows<VX_ARRAY>(record, drives, &a);
    }
    write->arrays.push_back(std::move(a));
  }
  std::set<uint8_t> targets;
  for (uint16_t i = 0; i < h.ld_count; ++i, at += h.ld_size) {
    VX_LD_CONFIG ld;
    data.getBytes(at, &ld, sizeof ld);
    const VX_LD_PARAMS &p = ld.parameters;
    const std::string name = ldName(ld);
    // kVxLdMaxSpans guards the indexing of the record's span table, while the controller's own
    // limit may be lower. Zero spans would leave checkLd with no width to compare.
    if (p.span_depth == 0 || p.span_depth > kVxLdMaxSpans || p.span_depth > limits.maxSpans) {
      return refuse(why, kFwInvalidArguments, name + " of " + std::to_string(p.span_depth) + " spans");
    }
    if (p.strip_size < limits.stripMin || p.strip_size > limits.stripMax) {
      return refuse(why, kFwInvalidArguments, name + ": strip code " + std::to_string(p.strip_size));
    }
    if (std::memchr(ld.properties.name, 0, sizeof ld.properties.name) == nullptr) {
      return refuse(why, kFwInvalidArguments, name + ": a name without its end");
    }
    const uint8_t target = ld.properties.ld_ref.target_id;
    // Free here means within range and not used twice in this write; checkCfgWrite compares it
    // with the virtual drives the controller holds.
    if (target >= limits.maxLds || target >= kCfgMaxLds || !targets.insert(target).second) {
      return refuse(why, kFwInvalidArguments, name + ": target id not free");
    }
    write->lds.push_back(ld);
  }
  for (uint16_t i = 0; i < h.spare_count; ++i, at += h.spare_size) {
    VX_SPARE spare;
    data.getBytes(at, &spare, sizeof spare);
    // Has to precede the copy of `array_ref` below, which takes as many entries as the count says.
    if (spare.array_count > kVxSpareMaxArrays) {
      return refuse(why, kFwInvalidArguments, "a hot spare of " + std::to_string(spare.array_count) + " arrays");
    }
    const bool dedicated = (spare.spare_type & VX_SPARE_DEDICATED) != 0;
    // Flag and count must agree both ways: the dedicated flag with no arrays is refused, and so
    // are arrays without the flag.
    if (dedicated != (spare.array_count != 0)) {
      return refuse(why, kFwInvalidArguments, "a dedicated hot spare names its arrays, a global one none");
    }
    CfgWriteSpare s;
    s.deviceId = spare.device_id;
    s.seqNum = spare.seq_num;
    s.type = spare.spare_type;
    s.arrays.assign(spare.array_ref, spare.array_ref + spare.array_count);
    write->spares.push_back(std::move(s));
  }
  return 0;
}

// The order is fixed: checkArrays marks the restated arrays, which the span lookups of checkLd and
// checkSpares depend on, and fills `taken` before the spares are checked. The first refusal ends
// the check; `w` changes only in those marks.
uint8_t checkCfgWrite(const ConfigModel &m, const CfgLimits &limits, CfgWrite &w,
                      std::string *why) {
  for (const VX_LD_CONFIG &ld : w.lds) {
    if (m.ld(ld.properties.ld_ref.target_id) != nullptr) {
      return refuse(why, kFwInvalidArguments, ldName(ld) + ": target id in use");
    }
  }
  std::set<uint16_t> taken;
  if (uint8_t s = checkArrays(m, limits, w, taken, why)) return s;
  if (m.lds.size() + w.lds.size() > std::min<size_t>(limits.maxLds, kCfgMaxLds)) {
    return refuse(why, kFwLimitReached, "no room for another virtual drive");
  }
  std::vector<std::pair<uint16_t, std::pair<uint64_t, uint64_t>>> placed;
  for (const VX_LD_CONFIG &ld : w.lds) {
    if (uint8_t s = checkLd(m, limits, w, ld, placed, why)) return s;
  }
  return checkSpares(m, limits, w, taken, why);
}

// Gathers the settings that have no field of their own in LdPlan; target id, name, level and spans
// are passed on separately by applyCfgWrite. The key "encryption" is also the one checkLd reads
// from the drives already held.
Json ldMembersOf(const VX_LD_CONFIG &record) {
  const VX_LD_PROP &p = record.properties;
  const VX_LD_PARAMS &q = record.parameters;
  return Json{{"default_cache", p.default_cache_policy},
              {"current_cache", p.current_cache_policy},
              {"access", p.access_policy},
              {"disk_cache", p.disk_cache_policy},
              {"no_bgi", p.no_bgi},
              {"flags", p.flags},
              {"power_policy", p.power_policy},
              {"current_power_savings", p.current_power_savings},
              {"cache_bypass", p.cache_bypass},
              {"rlq", q.rlq},
              {"srl", q.srl},
              {"strip", q.strip_size},
              {"init_state", q.init_state},
              {"encryption", q.encryption_type},
              {"pi", q.pi_state},
              {"sscd", q.sscd_type},
              {"volume_flags", q.volume_flags}};
}

// Expects a write that checkCfgWrite has accepted, as it relies on the `existing` marks. Arrays go
// first because virtual drives and spares refer to them. A refusal midway leaves earlier steps in
// `change`, so the caller must not commit it.
uint8_t applyCfgWrite(ConfigChange &change, const CfgWrite &write, std::string *why) {
  // Here the reason comes from the change itself, not from refuse().
  auto refused = [&](uint8_t status) {
    if (why != nullptr) *why = change.refusal();
    return status;
  };
  for (const CfgWriteArray &a : write.arrays) {
    if (a.existing) continue;
    ArrayPlan plan;
    plan.ref = a.ref;
    plan.size = a.size;
    for (const CfgWriteRow &r : a.rows) plan.drives.push_back(r.deviceId);
    if (uint8_t s = change.addPlannedArray(plan)) return refused(s);
  }
  for (const VX_LD_CONFIG &ld : write.lds) {
    LdPlan plan;
    plan.targetId = ld.properties.ld_ref.target_id;
    // strnlen keeps the read inside the fixed field even if the name had no terminator.
    plan.name = std::string(ld.properties.name, strnlen(ld.properties.name, sizeof ld.properties.name));
    plan.raid = ld.parameters.prl;
    for (uint8_t s = 0; s < ld.parameters.span_depth && s < kVxLdMaxSpans; ++s) {
      plan.spans.push_back(SpanPlan{ld.span[s].array_ref, ld.span[s].start_block, ld.span[s].num_blocks});
    }
    plan.members = ldMembersOf(ld);
    if (uint8_t s = change.addLd(plan)) return refused(s);
  }
  for (const CfgWriteSpare &s : write.spares) {
    SparePlan plan;
    plan.deviceId = s.deviceId;
    plan.arrays = s.arrays;
    plan.revertible = (s.type & VX_SPARE_REVERTIBLE) != 0;
    plan.affinity = (s.type & VX_SPARE_ENCL_AFFINITY) != 0;
    if (uint8_t status = change.addSpare(plan)) return refused(status);
  }
  return 0;
}

namespace {

uint8_t addConfig(DcmdExchange &x) {
  // The configuration travels from the host to the controller; a request not set up in that
  // direction has nothing to decode.
  if (!x.toDevice()) return kFwInvalidArguments;
  const auto held = loadConfigModel(x.controller);
  const CfgLimits limits = cfgLimits(x.machine, x.controller, *held);
  CfgWrite write;
  std::string why;
  if (uint8_t s = decodeCfgWrite(x.data, limits, &write, &why)) return s;
  if (uint8_t s = checkCfgWrite(*held, limits, write, &why)) return s;
  // Created only after both checks have passed. Each refusal returns before commit(), so the
  // change is committed whole or not at all.
  ConfigChange change(x);
  if (uint8_t s = applyCfgWrite(change, write, &why)) return s;
  change.commit();
  return 0;
}

const DcmdRegistration addConfigRegistration(VX_DCMD_CFG_ADD, addConfig);

} // namespace

} // namespace emu
