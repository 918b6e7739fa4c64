// The options of add vd into the processor's members, and the checks they take on their own.
#include <cstdio>
#include <cstring>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/config/add_vd_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/resource.h"
#include "core/printable_text.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/product/pci_ids.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_ld_info.h"

namespace {

// Stored in stripCode when the typed size is 0, 65535 or outside the controller's range, so that
// no real strip code is taken for it.
constexpr uint8_t kNoStrip = 255;
// Left in stripSizeErr rather than returned, so an unusable strip size does not end the reading of
// the options.
constexpr int32_t kStripUnusable = 3;

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

bool has(const KeyValueList &options, uint16_t key) { return options.getCount(key) > 0; }

// The level code of the typed level: "00" RAID 00, "0" RAID 0, 1, 5, 6, 10, 50, 60; 255
// for anything else.
uint8_t levelCode(const KeyValue *type) {
  if (type == nullptr) return 255;
  const std::string text = type->getValue();
  switch (type->getIntValue()) {
  // "0" and "00" both read as the integer 0, so the text tells them apart; other text that reads
  // as 0 gives 255.
  case 0:
    if (text == "00") return VX_RAID_LEVEL_00;
    return text == "0" ? uint8_t{VX_PRL_RAID0} : uint8_t{255};
  case 1: return VX_PRL_RAID1;
  case 5: return VX_PRL_RAID5;
  case 6: return VX_PRL_RAID6;
  case 10: return VX_RAID_LEVEL_10;
  case 50: return VX_RAID_LEVEL_50;
  case 60: return VX_RAID_LEVEL_60;
  default: return 255;
  }
}

} // namespace

// False for the two device ids when paired with kOemPciVendorId, which skips the test against the
// adapter's policy list. The buffer starts zeroed: if getCtrlInfo writes nothing, the device id is
// 0, matches neither id, and the check stays on.
bool AddVDCp::isWrPolicyCheckNeeded(CpController *controller) {
  uint8_t info[sizeof(VX_CTRL_INFO)] = {};
  getCtrlInfo(controller, info);
  VX_CTRL_INFO record;
  std::memcpy(&record, info, sizeof record);
  const bool oemChip = record.pci_device_id == 0x5B || record.pci_device_id == 0x2F;
  return !(oemChip && record.pci_sub_vendor_id == kOemPciVendorId);
}

// The first refusal returns at once and leaves the members set so far as they are; 0 means the
// options were taken. The array, name and caching checks come before the adapter is looked up, so
// they work without one.
int32_t AddVDCp::getPropertiesFromKeyval(CmdObject *command, CpController *controller) {
  KeyValueList options(*command);
  Resource *r = words();

  sumOfArraySizes = 0;
  // 0 stands for no size seen yet. Sizes 4, 4, 4 add up to 12; with 4, 3 the second is refused.
  int32_t previous = 0;
  for (int32_t i = 0; i < options.getCount(TOKEN_DG); ++i) {
    const int32_t size = options.findKey(TOKEN_DG, i)->getIntValue();
    if (previous != 0 && size != previous) return setCmdStatus(kStatusSignedFailure, "Array size mismatch", true, false);
    previous = size;
    sumOfArraySizes += size;
  }
  totalPdCount = sumOfArraySizes;

  for (int32_t i = 0; i < options.getCount(TOKEN_NAME); ++i) {
    // 15 characters pass, 16 are refused.
    if (options.findKey(TOKEN_NAME, i)->getValue().size() > 15) {
      std::snprintf(errMsg, sizeof errMsg, "%s", r->getString(35));
      return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
    }
    // The name is kept and shown again: no control character is stored.
    if (holdsControlCharacter(options.findKey(TOKEN_NAME, i)->getValue())) {
      std::snprintf(errMsg, sizeof errMsg, "%s", r->getString(123));
      return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
    }
  }

  static const uint16_t kConflicts[][2] = {{TOKEN_WB, TOKEN_WT},  {TOKEN_WB, TOKEN_FWB},
                                           {TOKEN_WT, TOKEN_FWB}, {TOKEN_WB, TOKEN_AWB},
                                           {TOKEN_WT, TOKEN_AWB}, {TOKEN_RA, TOKEN_RAN},
                                           {TOKEN_DIO, TOKEN_CIO}};
  for (const auto &pair : kConflicts) {
    if (has(options, pair[0]) && has(options, pair[1])) {
      return setCmdStatus(kStatusSignedFailure, "Invalid combination of caching option", true, false);
    }
  }
  // With oemId 2 AWB is refused, with any other id FWB is. FWB together with AWB therefore needs
  // no row in the table above: one of the two fails here whatever the id.
  if ((oemId == 2 && has(options, TOKEN_AWB)) || (oemId != 2 && has(options, TOKEN_FWB))) {
    return setCmdStatus(kStatusSignedFailure, "Unsupported writecache option", true, false);
  }

  KeyValue *perArray = options.findKey(TOKEN_PD_PER_ARRAY, 0);
  pdPerArray = perArray != nullptr ? perArray->getIntValue() : 0;
  // Without a positive count, each TOKEN_DG entry is one array and the first entry gives the size.
  // With one, the total is divided: 12 drives at 4 per array give 3 arrays, while 5 per array
  // leaves 2 over and is refused.
  if (pdPerArray <= 0) {
    pdPerArray = 0;
    arrayCount = options.getCount(TOKEN_DG);
    if (arrayCount != 0) pdPerArray = options.findKey(TOKEN_DG, 0)->getIntValue();
  } else if (sumOfArraySizes % pdPerArray != 0) {
    return setCmdStatus(kStatusSignedFailure, "PD per array doesn't match with the specifed arrays", true, false);
  } else {
    arrayCount = sumOfArraySizes / pdPerArray;
  }

  // A missing or unknown level gives 255, which is not refused at this point but fails both later
  // tests on the level: each needs 0, swiftkeep needs 5 or less.
  raidLevel = levelCode(options.findKey(TOKEN_RAID_TYPE, 0));

  if (has(options, TOKEN_EACH) &&
      (raidLevel != 0 || has(options, TOKEN_SIZE) || has(options, TOKEN_PD_PER_ARRAY) ||
       has(options, TOKEN_AFTERLD) || has(options, TOKEN_SWIFTKEEP) || has(options, TOKEN_HOTSPARE) ||
       has(options, TOKEN_FORCE))) {
    return setCmdStatus(kStatusSignedFailure, "Invalid attributes specified with option each", true, false);
  }

  stripSizeErr = 0;
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (adapter == nullptr) {
    return setCmdStatus(kStatusSignedFailure, "", true, false);
  }
  KeyValue *strip = options.findKey(TOKEN_STRPSZ, 0);
  if (strip == nullptr) {
    adapter->getDefaultStrpSz(&stripCode);
  } else {
    const int64_t kb = strip->getInt64Value();
    uint8_t largest = 0;
    adapter->getMaxStrpSz(&largest);
    // 0 and 65535 ask for no particular strip: they get no code, but no error either.
    if (kb == 0 || kb == 65535) {
      stripCode = kNoStrip;
    } else if (kb < 0 || static_cast<uint64_t>(kb) > raid_geometry::stripKB(largest)) {
      // Larger than any strip the controller keeps: no code stands for it.
      stripCode = kNoStrip;
      stripSizeErr = kStripUnusable;
    } else if (!raid_geometry::stripCodeOfKB(static_cast<uint64_t>(kb), &stripCode)) {
      // A size within the limit can still have no code of its own.
      stripSizeErr = kStripUnusable;
    }
  }

  if (has(options, TOKEN_SWIFTKEEP) && raidLevel > 5) {
    std::snprintf(errMsg, sizeof errMsg, "%s", r->getString(36));
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  if (!has(options, TOKEN_SWIFTKEEP)) {
    forceWriteBack = 0;
    // The adapter's default stands unless an option replaces it. The checks above leave at most
    // one of the four options, so the order of these tests does not change the outcome.
    adapter->getWrPolicyDefaultChng(&writePolicy);
    if (has(options, TOKEN_WT)) writePolicy = 1;
    if (has(options, TOKEN_WB)) writePolicy = 0;
    if (has(options, TOKEN_FWB) || has(options, TOKEN_AWB)) {
      writePolicy = 3;
      forceWriteBack = 1;
    }
    // A list that cannot be read leaves found false and is refused like a policy missing from it.
    // The list belongs to this method and is freed before the refusal, so both outcomes release
    // it.
    if (isWrPolicyCheckNeeded(controller)) {
      ArrayList<unsigned char> *allowed = nullptr;
      bool found = false;
      if (adapter->getValidWrPolicyLstChng(&allowed) == 0 && allowed != nullptr) {
        for (uint16_t i = 0; i < allowed->getCount(); ++i) found = found || allowed->get(i) == writePolicy;
      }
      delete allowed;
      if (!found) return setCmdStatus(3, "Unsupported Write policy", true, false);
    }
  } else {
    uint8_t writeBack = 0;
    // Without an option, swiftkeep gets write policy 0 when the adapter answers, reports write
    // back enabled and the level is not 0; otherwise it gets 1. The adapter's policy list is not
    // consulted on this path.
    writePolicy = adapter->isSSCWriteBackEnabled(&writeBack) == 0 && writeBack != 0 && raidLevel != 0 ? 0 : 1;
    if (has(options, TOKEN_WB)) writePolicy = 0;
    if (has(options, TOKEN_WT)) writePolicy = 1;
  }

  adapter->getDefaultRdPolicy(&readPolicy);
  if (has(options, TOKEN_RAN)) readPolicy = 2;
  if (has(options, TOKEN_RA)) readPolicy = 0;

  adapter->getDefaultDiskCachePolicy(&pdCachePolicy);
  if (KeyValue *cache = options.findKey(TOKEN_PDCACHE, 0)) {
    // The value is a token id, not a number typed by the user; any other token keeps the default.
    if (cache->getIntValue() == TOKEN_ON) pdCachePolicy = 1;
    if (cache->getIntValue() == TOKEN_OFF) pdCachePolicy = 2;
  }

  // 1 covers both DIO and neither option given.
  ioPolicy = has(options, TOKEN_CIO) ? 0 : 1;

  // 25 stays when TOKEN_GW is absent or its value has no case below.
  powerSaveLevel = 25;
  if (KeyValue *gw = options.findKey(TOKEN_GW, 0)) {
    switch (gw->getIntValue()) {
    case TOKEN_MUXAUTO: powerSaveLevel = 1; break;
    case TOKEN_MAX: powerSaveLevel = 2; break;
    case TOKEN_DEFAULT: powerSaveLevel = 0; break;
    case TOKEN_NONE: powerSaveLevel = 254; break;
    case TOKEN_MAX_NOCACH: powerSaveLevel = 6; break;
    default: break;
    }
  }

  exclusiveAccess = has(options, TOKEN_NONSHARED) ? 1 : 0;
  uint8_t nodes = 0;
  uint32_t refused = 0;
  adapter->getMaxHANodes(&nodes);
  adapter->isExclusiveLDNotSupported(&refused);
  // nodes starts at 0, so a controller that gives no node count is refused like one with a single
  // node.
  if (exclusiveAccess != 0) {
    if (refused != 0) {
      std::snprintf(errMsg, sizeof errMsg, "%s", r->getString(37));
      return handleOuput(kStatusSignedFailure, errMsg);
    }
    if (nodes < 2) return handleOuput(kStatusSignedFailure, "Controller does not support Cluster");
  }

  if (KeyValue *size = options.findKey(TOKEN_CACHEBYPASSSIZE, 0)) {
    KeyValue *mode = options.findKey(TOKEN_CACHEBYPASSMODE, 0);
    // A mode without a size is not read at all, and a size without a mode gets mode 0. Support is
    // asked before the ranges are tested, so a controller without it reports that first, even for
    // a value such as 9.
    cacheBypassSize = size->getIntValue();
    cacheBypassMode = mode != nullptr ? mode->getIntValue() : 0;
    uint8_t supported = 0;
    if (adapter->isCbsupported(&supported) != 0 || supported == 0) {
      std::snprintf(errMsg, sizeof errMsg, "%s", r->getString(38));
      return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
    }
    if (cacheBypassMode < 0 || cacheBypassMode > 7) {
      return setCmdStatus(kStatusSignedFailure, "Valid range for  cache bypass mode is from 0 to 7", true, false);
    }
    if (cacheBypassSize < 0 || cacheBypassSize > 7) {
      return setCmdStatus(kStatusSignedFailure, "Valid range for cache bypass size is from 0 to 7", true, false);
    }
  }
  return 0;
}
