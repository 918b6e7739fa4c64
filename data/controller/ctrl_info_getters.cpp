// Getters over the controller information (VX_CTRL_INFO): single fields, texts and versions,
// RAID-geometry limits by level, and the lists of supported levels and valid policies.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"

// Each row gives the method, its output type, the expression over the information i, and the exit
// line passed on to answerFromInfo. Some fields have a fallback for 0: max_lds_per_array and
// max_configurable_pds then answer 16. getPartitionsInDDF falls back to the raw max_lds_per_array,
// so it can still answer 0 where getMaxLdPerArray says 16. Two-bit fields are shifted down and
// masked: status_flags 0x1800 gives maintenance mode 3. Notes between rows must keep the block
// form and the trailing backslash.
#define INFO_GETTERS(G)                                                                           \
  G(getEccBucketCount, uint16_t, i.ecc_bucket_count, Plain)                                       \
  G(getddfSize, uint16_t, i.ddf_size, Plain)                                                      \
  G(getRevertibleHotSparesState, uint16_t, bitOf(i.adapter_operations, 10), Plain)                \
  G(getProfileMgmtSupport, uint8_t, (i.adapter_operations6 >> 1) & 3, Plain)                      \
  G(getMinStrpSz, uint8_t, i.stripe_size_min, Plain)                                              \
  G(getMaxStrpSz, uint8_t, i.stripe_size_max, Plain)                                              \
  G(getMaxAllowedVd, uint8_t, i.max_lds, Plain)                                                   \
  G(getMaxLdPerArray, uint8_t, i.max_lds_per_array != 0 ? i.max_lds_per_array : 16, Plain)        \
  G(getPartitionsInDDF, uint8_t, i.partitions_in_ddf != 0 ? i.partitions_in_ddf : i.max_lds_per_array, Plain) \
  G(isSanitizeSupported, uint32_t, bitOf(i.pd_operations, 19), None)                              \
  G(getSnapshotState, uint32_t, bitOf(i.adapter_operations, 30), Plain)                           \
  G(getlockKeyBinding, uint8_t, i.key_mgmt_mode, Plain)                                           \
  G(getSupportPSMaxWithCache, uint8_t, bitOf(i.ld_operations, 13), Plain)                         \
  G(getPerfMode, uint8_t, i.perf_mode & 3, Plain)                                                 \
  G(getMaxConfigurableSSCSize, uint16_t, i.max_configurable_ssc_size, Plain)                      \
  G(getCurrentSSCSize, uint16_t, i.current_ssc_size, Plain)                                       \
  G(getMaxConfigurablePDs, uint16_t, i.max_configurable_pds != 0 ? i.max_configurable_pds : 16, Plain) \
  G(getmemUnCorrectableErrorCount, uint16_t, i.mem_uncorrectable_error_count, Plain)              \
  G(getPortCount, uint8_t, i.back_end_port_count, Plain)                                          \
  G(getPdCount, uint16_t, i.pd_present_count, Plain)                                              \
  G(getVdCount, uint16_t, i.ld_present_count, Plain)                                              \
  G(getMaxHANodes, uint8_t, i.max_ha_nodes, Plain)                                                \
  G(getPeerIsPresent, uint32_t, bitOf(i.cluster_status, 0), Plain)                                \
  G(getPeerIsIncompatible, uint32_t, bitOf(i.cluster_status, 1), Plain)                           \
  /* bit 9: a second image can be held (its backup list is readable); supportsDualImage */      \
  /* reads bit 11, two images present */                                                        \
  G(isDualFwImageSupported, uint8_t, bitOf(i.adapter_operations5, 9), None)                       \
  G(getMaintenanceMode, uint8_t, (i.status_flags >> 11) & 3, Plain)                               \
  G(getCtrlMemorySize, uint16_t, i.memory_size, Plain)                                            \
  G(getsupportPersonalityChange, uint8_t, i.adapter_operations4 & 3, Plain)                       \
  G(getNumVFsEnabled, uint8_t, i.num_vfs_enabled, Plain)

// Turns one row into one method. The value is pasted into a function without captures, so it can
// use i but no members of the class. The comma in a call such as bitOf(i.pd_operations, 19) is
// harmless because it stands in parentheses; a bare one would split the column.
#define INFO_GETTER(name, type, value, exitLine)                                                  \
  uint32_t AdapterDataVki::name(type *out) {                                                      \
    return answerFromInfo(#name, out, [](const VX_CTRL_INFO &i) { return value; },                \
                          CtrlExitLine::exitLine);                                                \
  }
// The definitions come into being here, so a debugger or compiler message points to this line and
// not to the table row.
INFO_GETTERS(INFO_GETTER)
#undef INFO_GETTER

namespace {

// A text field up to its terminating zero, never past the field.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  // N is deduced from the array itself, so the limit follows the field if its size changes. A
  // plain pointer does not compile here, which rules out a call without a known length.
  return std::string(field, strnlen(field, N));
}

// One limit word packs both ends: bits 4 to 15 the maximum, bits 0 to 3 the minimum. The word
// 0x0203 gives a maximum of 0x20 = 32 here and a minimum of 3 in limitMin.
uint32_t limitMax(const VX_CTRL_INFO &info, unsigned entry) {
  return (info.raid_level_limits[entry] >> 4) & 0xFFF;
}
// Takes the whole low nibble; the entries of the spanned levels need limitMinSpanned instead.
uint32_t limitMin(const VX_CTRL_INFO &info, unsigned entry) {
  return info.raid_level_limits[entry] & 0xF;
}
// The spanned levels keep their minimum in bits 1-3.
uint32_t limitMinSpanned(const VX_CTRL_INFO &info, unsigned entry) {
  // Dropping bit 0 halves the nibble: a stored 6 gives 3.
  return (info.raid_level_limits[entry] >> 1) & 0x7;
}

// Gives null when the list object cannot be allocated, so each caller tests for it. The list
// belongs to the caller until it is handed out.
ArrayList<unsigned char> *newCodeList() {
  return new (std::nothrow) ArrayList<unsigned char>(4);
}

// Hands out a fixed list of codes.
uint32_t fixedList(ArrayList<unsigned char> **out, std::initializer_list<unsigned char> codes) {
  // On failure the output stays as it was. On success the caller owns the list, whose codes keep
  // the order in which they were written at the call.
  if (out == nullptr) return kStatusFailure;
  ArrayList<unsigned char> *list = newCodeList();
  if (list == nullptr) return kStatusFailure;
  for (unsigned char code : codes) list->add(code);
  *out = list;
  return 0;
}

} // namespace

uint32_t AdapterDataVki::getProductName(std::string *name) {
  return answerFromInfo("getProductName", name,
                        [](const VX_CTRL_INFO &i) { return fieldText(i.product_name); });
}

uint32_t AdapterDataVki::getPackageVersion(std::string *version) {
  return answerFromInfo("getPackageVersion", version,
                        [](const VX_CTRL_INFO &i) { return fieldText(i.package_version); });
}

uint32_t AdapterDataVki::getDomainId(std::string *domainId) {
  return answerFromInfo("getDomainId", domainId, [](const VX_CTRL_INFO &i) {
    // Two digits per byte and one place for the final terminator.
    char text[2 * sizeof i.domain_id + 1] = {};
    for (size_t b = 0; b < sizeof i.domain_id; ++b) {
      // The limit of 3 covers two digits and the terminator snprintf writes, which the next byte's
      // digits then overwrite. The leading zero keeps the width fixed: the bytes 0x0A, 0xFF become
      // "0aff".
      std::snprintf(text + 2 * b, 3, "%02x", i.domain_id[b]);
    }
    return std::string(text);
  });
}

// The version of the first running image component whose name begins with the prefix.
uint32_t AdapterDataVki::getVersionOf(const char *name, const char *prefix,
                                      size_t prefixLength, std::string *version) {
  // Shared by the three version getters below; the name passed in serves only the log lines.
  CTRL_ENTER(name);
  if (version == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  const VX_CTRL_INFO &info = *ctrlInfo_.get();
  uint32_t count = info.image_component_count;
  // The reported count is cut to 8 so that a larger value cannot lead the loop further into the
  // component table.
  if (count > 8) count = 8;
  // Failure is the starting answer: if no component matches, it is returned and the version is
  // left alone.
  uint32_t rc = kStatusFailure;
  for (uint32_t c = 0; c < count; ++c) {
    const VX_IMAGE_COMPONENT &component = info.image_component[c];
    // Only the first prefixLength characters count, so a longer component name with the same
    // beginning matches as well, and the loop stops at the first hit.
    if (strncmp(component.name, prefix, prefixLength) == 0) {
      *version = fieldText(component.version);
      rc = 0;
      break;
    }
  }
  CTRL_EXIT_RC(name, rc);
  return rc;
}

// The length must go with the text: 3 for "APP". A 4 here would take in the terminator and accept
// only a component named exactly "APP".
uint32_t AdapterDataVki::getFwVersion(std::string *version) {
  return getVersionOf("getFwVersion", "APP", 3, version);
}

uint32_t AdapterDataVki::getBIOSVersion(std::string *version) {
  return getVersionOf("getBIOSVersion", "BIOS", 4, version);
}

uint32_t AdapterDataVki::getBootBlkVersion(std::string *version) {
  return getVersionOf("getBootBlkVersion", "BTBL", 4, version);
}

// The values lie in pairs, and index selects the pair, not the byte: index 3 reads the bytes 6 and
// 7.
uint32_t AdapterDataVki::getPerfTunerValue(uint8_t index, uint8_t *first, uint8_t *second) {
  CTRL_ENTER("getPerfTunerValue");
  if (first == nullptr || second == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  // Tests the second byte of the pair, which covers the first as well. The sum is made in unsigned
  // int, so index 255 gives 511 and does not wrap back into range.
  if (2u * index + 1 >= sizeof ctrlInfo_->perf_tuner_values) return kStatusFailure;
  *first = ctrlInfo_->perf_tuner_values[2 * index];
  *second = ctrlInfo_->perf_tuner_values[2 * index + 1];
  CTRL_EXIT("getPerfTunerValue");
  return 0;
}

// The package version of the backup image, at most 32 characters, always terminated within
// the caller's buffer.
uint32_t AdapterDataVki::getImagePackageVersion(char *buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return kStatusFailure;
  uint32_t status = getFlashImageInfo();
  if (status != 0) return status;
  // Asked separately from the status, because the loop below needs the list of backup components
  // to be there.
  if (!backupImages_.held()) return kStatusFailure;
  for (uint32_t e = 0; e < backupImages_.count(); ++e) {
    const VX_IMAGE_COMPONENT &component = backupImages_.entry(e);
    // The loop does not stop at a match, so with several entries whose names begin with "PACKAGE"
    // the last one stays in the buffer.
    if (strncmp(component.name, "PACKAGE", 7) != 0) continue;
    // One byte is set aside for the terminator: a buffer of 10 takes at most 9 characters, a
    // buffer of 1 gets the empty string, and a large one is limited by the version field.
    size_t room = size - 1 < sizeof component.version ? size - 1 : sizeof component.version;
    size_t length = strnlen(component.version, room);
    // Clearing comes before the copy because it supplies the terminator; memcpy adds none.
    std::memset(buffer, 0, size);
    std::memcpy(buffer, component.version, length);
  }
  return 0;
}

// Picks the source by level: a maximum from the limit table for most, max_arms for the spanned
// ones. RAID1 and level 10 also depend on isPRL11Supported, and level 10 on the vendor variant
// too.
uint32_t AdapterDataVki::getMaxPdPerSpan(uint8_t *count, uint8_t level) {
  CTRL_ENTER("getMaxPdPerSpan");
  if (count == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  uint8_t prl11 = 0;
  // A failure of this query or of getOem does not end the call; both fall back to 0, which selects
  // the ordinary limits below.
  if (isPRL11Supported(&prl11) != 0) prl11 = 0;
  uint32_t oem = 0;
  if (getOem(&oem) != 0) oem = 0;
  const VX_CTRL_INFO &info = *ctrlInfo_.get();
  uint32_t value;
  switch (level) {
    case VX_PRL_RAID0:
    case VX_RAID_LEVEL_00: value = limitMax(info, VX_RAID_LIMIT_RAID0); break;
    // With the PRL11 flag set, the limit is taken from the entry of level 35 and not from that of
    // RAID1.
    case VX_PRL_RAID1: value = limitMax(info, prl11 != 0 ? VX_RAID_LIMIT_LEVEL35 : VX_RAID_LIMIT_RAID1); break;
    case VX_PRL_RAID5: value = limitMax(info, VX_RAID_LIMIT_RAID5); break;
    case VX_PRL_RAID6: value = limitMax(info, VX_RAID_LIMIT_RAID6); break;
    case VX_PRL_RAID1E: value = limitMax(info, VX_RAID_LIMIT_RAID1E); break;
    case VX_RAID_LEVEL_10:
      if (prl11 != 0 && oem == 2) {
        // Drives per span of the total limit; a controller reporting no spans has no answer.
        if (info.max_spans == 0) return kStatusFailure;
        // The table entry is a total over all spans, so it is divided and rounded down: a limit of
        // 240 with 8 spans gives 30, a limit of 100 gives 12.
        value = limitMax(info, VX_RAID_LIMIT_RAID10_PRL11) / info.max_spans;
      } else {
        value = info.max_arms;
      }
      break;
    // These levels have no table lookup for the maximum, though getMinPdPerSpan does use their
    // entries for the minimum.
    case VX_RAID_LEVEL_50:
    case VX_RAID_LEVEL_60: value = info.max_arms; break;
    case VX_RAID_LEVEL_35: value = limitMax(info, VX_RAID_LIMIT_LEVEL35); break;
    // A level without a case fails and leaves the output as it was.
    default: return kStatusFailure;
  }
  *count = static_cast<uint8_t>(value);
  CTRL_EXIT("getMaxPdPerSpan");
  return 0;
}

uint32_t AdapterDataVki::getMinPdPerSpan(uint8_t *count, uint8_t level) {
  CTRL_ENTER("getMinPdPerSpan");
  if (count == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  const VX_CTRL_INFO &info = *ctrlInfo_.get();
  uint32_t value;
  bool oem2 = false;
  // getOem sends a request each time, so it is asked only for the two levels whose minimum depends
  // on it. If it fails, the ordinary limit applies.
  if (level == VX_PRL_RAID6 || level == VX_RAID_LEVEL_60) {
    uint32_t oem = 0;
    oem2 = getOem(&oem) == 0 && oem == 2;
  }
  switch (level) {
    // Level 00 shares the entry of RAID0 and is read with the plain minimum, not with the shifted
    // one of the levels 10, 50 and 60.
    case VX_PRL_RAID0:
    case VX_RAID_LEVEL_00: value = limitMin(info, VX_RAID_LIMIT_RAID0); break;
    case VX_PRL_RAID1: value = limitMin(info, VX_RAID_LIMIT_RAID1); break;
    case VX_PRL_RAID5: value = limitMin(info, VX_RAID_LIMIT_RAID5); break;
    // Variant 2 has a fixed minimum of 4 here and for level 60, whatever the table says.
    case VX_PRL_RAID6: value = oem2 ? 4 : limitMin(info, VX_RAID_LIMIT_RAID6); break;
    case VX_PRL_RAID1E: value = limitMin(info, VX_RAID_LIMIT_RAID1E); break;
    // From here the three spanned levels use limitMinSpanned; limitMin on the same entry would
    // include bit 0 and give a different number.
    case VX_RAID_LEVEL_10: value = limitMinSpanned(info, VX_RAID_LIMIT_RAID10); break;
    case VX_RAID_LEVEL_50: value = limitMinSpanned(info, VX_RAID_LIMIT_RAID50); break;
    case VX_RAID_LEVEL_60: value = oem2 ? 4 : limitMinSpanned(info, VX_RAID_LIMIT_RAID60); break;
    case VX_RAID_LEVEL_35: value = limitMin(info, VX_RAID_LIMIT_LEVEL35); break;
    default: return kStatusFailure;
  }
  *count = static_cast<uint8_t>(value);
  CTRL_EXIT("getMinPdPerSpan");
  return 0;
}

uint32_t AdapterDataVki::getMaxSpanCount(uint8_t *count, uint8_t level) {
  appLog(AppLogLevel::INFO, "Exntering AdapterDataVki::getMaxSpanCount");
  if (count == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  // RAID1 counts as spanned only when bit 20 of adapter_operations3 is set, the bit that
  // isEnhancedRaid1Esupported reads. Levels without spans answer 1, not the controller's
  // max_spans.
  bool spans = isMultiSpanRaidLevel(level) ||
               (level == VX_PRL_RAID1 && bitOf(ctrlInfo_->adapter_operations3, 20) != 0);
  *count = spans ? ctrlInfo_->max_spans : 1;
  CTRL_EXIT("getMaxSpanCount");
  return 0;
}

// Decided by the level alone: no information is read, so a null output is the only way to fail.
// Unlike getMaxSpanCount, it gives RAID1 a 1 whatever bit 20 says.
uint32_t AdapterDataVki::getMinSpanCount(uint8_t *count, uint8_t level) {
  appLog(AppLogLevel::INFO, "Exntering AdapterDataVki::getMinSpanCount");
  if (count == nullptr) return kStatusFailure;
  *count = isMultiSpanRaidLevel(level) ? 2 : 1;
  return 0;
}

uint32_t AdapterDataVki::getSupportedRaidLevels(ArrayList<unsigned char> **levels) {
  CTRL_ENTER("getSupportedRaidLevels");
  if (levels == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  // Allocated after the information has been read, so the failure returns above have nothing to
  // free.
  ArrayList<unsigned char> *list = newCodeList();
  if (list == nullptr) return kStatusFailure;
  uint32_t bits = ctrlInfo_->raid_levels;
  // The rows set the order of the list handed out. Level 00 is turned round: it is listed when bit
  // 9 is clear. With raid_levels at 0x17, bits 0, 1, 2 and 4 are set, so the list holds RAID0,
  // RAID1, RAID5, RAID6 and level 00.
  struct {
    bool present;
    unsigned char code;
  } const order[] = {
      {bitOf(bits, 0) != 0, VX_PRL_RAID0},  {bitOf(bits, 1) != 0, VX_PRL_RAID1},
      {bitOf(bits, 2) != 0, VX_PRL_RAID5},  {bitOf(bits, 4) != 0, VX_PRL_RAID6},
      {bitOf(bits, 9) == 0, VX_RAID_LEVEL_00}, {bitOf(bits, 5) != 0, VX_RAID_LEVEL_10},
      {bitOf(bits, 6) != 0, VX_RAID_LEVEL_50}, {bitOf(bits, 7) != 0, VX_RAID_LEVEL_60},
  };
  for (const auto &entry : order) {
    if (entry.present) list->add(entry.code);
  }
  *levels = list;
  CTRL_EXIT("getSupportedRaidLevels");
  return 0;
}

// A plain bool: false stands for an unsupported level, a level without a case and unreadable
// information alike.
bool AdapterDataVki::getSupportedRaidLevelsForBV(uint8_t level) {
  if (getCtlrInfo() != 0) return false;
  uint32_t bits = ctrlInfo_->raid_levels;
  switch (level) {
    // Each level needs two bits, its own and a second one. For RAID0 the second, bit 12, must be
    // clear; for the others it must be set. With 0x2003 (bits 0, 1 and 13) RAID0 and RAID1 are
    // true and RAID5 is false.
    case VX_PRL_RAID0: return bitOf(bits, 0) != 0 && bitOf(bits, 12) == 0;
    case VX_PRL_RAID1: return bitOf(bits, 1) != 0 && bitOf(bits, 13) != 0;
    case VX_PRL_RAID5: return bitOf(bits, 2) != 0 && bitOf(bits, 14) != 0;
    case VX_RAID_LEVEL_35: return bitOf(bits, 3) != 0 && bitOf(bits, 15) != 0;
    default: return false;
  }
}

uint32_t AdapterDataVki::getValidStrpSzLst(ArrayList<unsigned char> **codes) {
  CTRL_ENTER("getValidStrpSzLst");
  if (codes == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  ArrayList<unsigned char> *list = newCodeList();
  if (list == nullptr) return kStatusFailure;
  // Both ends are included: a minimum of 3 and a maximum of 7 give 3, 4, 5, 6, 7, and a minimum
  // above the maximum gives an empty list. The counter is wider than a byte on purpose: a byte
  // counter would wrap after 255 and never pass a maximum of 255.
  for (unsigned code = ctrlInfo_->stripe_size_min; code <= ctrlInfo_->stripe_size_max; ++code) {
    list->add(static_cast<unsigned char>(code));
  }
  *codes = list;
  CTRL_EXIT("getValidStrpSzLst");
  return 0;
}

// Policy codes: write 0 write back, 1 write through, 3 always write back; read 0 read ahead,
// 2 no read ahead; cache 0 cached, 1 direct.
uint32_t AdapterDataVki::getValidWrPolicyLst(ArrayList<unsigned char> **codes) {
  // Fixed codes, with no look at the controller or its battery; getValidWrPolicyLstChng is the one
  // that does so.
  return fixedList(codes, {1, 0});
}

uint32_t AdapterDataVki::getValidRdPolicyLst(ArrayList<unsigned char> **codes) {
  // The same two codes that mapReadPolicy can give, so a default from getDefaultRdPolicy is found
  // in this list.
  return fixedList(codes, {2, 0});
}

uint32_t AdapterDataVki::getValidCachePolicy(ArrayList<unsigned char> **codes) {
  // Both answers of getDefaultCachePolicy are in this list, direct first.
  return fixedList(codes, {1, 0});
}

uint32_t AdapterDataVki::getValidWrPolicyLstChng(ArrayList<unsigned char> **codes) {
  CTRL_ENTER("getValidWrPolicyLstChng");
  if (codes == nullptr) return kStatusFailure;
  // Several returns follow, and the smart pointer frees the list on each of them. Only release at
  // the end passes it to the caller.
  std::unique_ptr<ArrayList<unsigned char>> list(newCodeList());
  if (list == nullptr) return kStatusFailure;
  uint8_t battery = 0;
  uint8_t writePolicy = 0;
  uint8_t cacheWhenBad = 0;
  // The first failure stops the chain, and its status is returned. Since the two getters of
  // defaults fail on stored values outside their tables, such a value means no list at all.
  uint32_t status = getCtrlInfoBbu(&battery);
  if (status == 0) status = getDefaultWrPolicy(&writePolicy);
  if (status == 0) status = getDefaultWriteCacheBadBBU(&cacheWhenBad);
  if (status != 0) return status;
  // Set to 0 beforehand because the result of isWritePolicy is not looked at: if the call writes
  // nothing, the policy counts as not changeable.
  uint8_t writePolicyChangeable = 0;
  isWritePolicy(&writePolicyChangeable);
  list->add(1);
  // Write through is offered in any case. The two write-back codes need both the battery flag and
  // a changeable policy, so the list is either 1 alone or 1, 0, 3.
  if (battery != 0 && writePolicyChangeable == 1) {
    list->add(0);
    list->add(3);
  }
  *codes = list.release();
  CTRL_EXIT("getValidWrPolicyLstChng");
  return 0;
}
