// Capability and state checks. The one-bit checks of the controller information come from the
// table of ctrl_checks.h; the others compute their answer or send a request of their own.
#include "data/controller/ctrl_checks.h"

#include <cstring>
#include <memory>
#include <new>

#include "access/dp_params.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_list.h"

// The shapes below are the bodies a table entry can choose. This one reports a status and writes
// the bit to a one-byte flag.
#define CHECK_BODY_FLAG(member, word, bit)                                                        \
  uint32_t AdapterDataVki::member(uint8_t *flag) {                                                \
    return answerFromInfo(#member, flag, [](const VX_CTRL_INFO &i) { return bitOf(i.word, bit); }); \
  }
// Same as the one-byte shape, for members whose output is a uint32_t.
#define CHECK_BODY_FLAG32(member, word, bit)                                                      \
  uint32_t AdapterDataVki::member(uint32_t *flag) {                                               \
    return answerFromInfo(#member, flag, [](const VX_CTRL_INFO &i) { return bitOf(i.word, bit); }); \
  }
// A bool member has no status to return, so onFailure fixes what a caller sees when the controller
// information cannot be read; such a caller cannot tell that from a real answer.
#define CHECK_BODY_BOOL(member, word, bit, onFailure)                                             \
  bool AdapterDataVki::member() {                                                                 \
    CTRL_ENTER(#member);                                                                          \
    if (getCtlrInfo() != 0) return onFailure;                                                     \
    bool answer = bitOf(ctrlInfo_->word, bit) != 0;                                               \
    CTRL_EXIT(#member);                                                                           \
    return answer;                                                                                \
  }
#define CHECK_BODY_FALSE_ON_FAILURE(member, word, bit) CHECK_BODY_BOOL(member, word, bit, false)
#define CHECK_BODY_TRUE_ON_FAILURE(member, word, bit) CHECK_BODY_BOOL(member, word, bit, true)
// Never fetches: the answer is false until some other call has loaded ctrlInfo_, so the result
// depends on what ran before.
#define CHECK_BODY_HELD_ONLY(member, word, bit)                                                   \
  bool AdapterDataVki::member() {                                                                 \
    CTRL_ENTER(#member);                                                                          \
    if (!ctrlInfo_.held()) return false;                                                          \
    CTRL_EXIT(#member);                                                                           \
    return bitOf(ctrlInfo_->word, bit) != 0;                                                      \
  }
// The shape column is pasted onto the macro name: an entry with shape FLAG32 expands through
// CHECK_BODY_FLAG32. A new shape needs a macro of that name with the same three parameters.
#define CHECK_BODY(member, word, bit, shape) CHECK_BODY_##shape(member, word, bit)
// Defines one member for each entry of the table. A check that is a plain bit belongs there; the
// functions below are for answers that need more than one bit or another source.
CTRL_INFO_BIT_CHECKS(CHECK_BODY)
#undef CHECK_BODY

uint32_t AdapterDataVki::isPRL11Supported(uint8_t *flag) {
  // Either of the two raid_levels bits is enough: bit 11 alone still gives 1.
  return answerFromInfo("isPRL11Supported", flag, [](const VX_CTRL_INFO &i) {
    return bitOf(i.raid_levels, 10) | bitOf(i.raid_levels, 11);
  });
}

uint32_t AdapterDataVki::isSSCSupported(uint8_t *flag) {
  // The comparison matters because the flag is one byte: a size of 256 stored directly would come
  // out as 0.
  return answerFromInfo("isSSCSupported", flag, [](const VX_CTRL_INFO &i) {
    return i.max_configurable_ssc_size > 0 ? 1 : 0;
  });
}

bool AdapterDataVki::isTransportReadySupported() {
  CTRL_ENTER("isTransportReadySupported");
  // An unreadable controller counts as not supporting it, the same as a maximum of zero.
  if (getCtlrInfo() != 0) return false;
  CTRL_EXIT("isTransportReadySupported");
  return ctrlInfo_->max_transportable_dgs != 0;
}

bool AdapterDataVki::isCtrlASD() {
  CTRL_ENTER("isCtrlASD");
  if (getCtlrInfo() != 0) return false;
  CTRL_EXIT("isCtrlASD");
  // The two bits sit in different words and either one suffices.
  return bitOf(ctrlInfo_->hw_present, 12) != 0 || bitOf(ctrlInfo_->ld_operations, 18) != 0;
}

bool AdapterDataVki::isSupportVxArrayExt() {
  CTRL_ENTER("isSupportVxArrayExt");
  // Unlike its neighbours, this check answers true when the information cannot be read. Once it is
  // read, both bits are required: one set and the other clear gives false.
  if (getCtlrInfo() != 0) return true;
  CTRL_EXIT("isSupportVxArrayExt");
  return bitOf(ctrlInfo_->adapter_operations5, 0) != 0 &&
         bitOf(ctrlInfo_->adapter_operations6, 0) != 0;
}

// The bit itself is the answer; a controller whose information cannot be read does not
// offer the setting (the status would read as "supported" to a caller testing non-zero).
uint32_t AdapterDataVki::isSupportDisableSESMonitoring() {
  CTRL_ENTER("isSupportDisableSESMonitoring");
  if (getCtlrInfo() != 0) return 0;
  CTRL_EXIT("isSupportDisableSESMonitoring");
  return bitOf(ctrlInfo_->adapter_operations4, 16);
}

// Sensor present, and its temperature whether or not the sensor is present.
uint32_t AdapterDataVki::istempSensorCtrlSpt(uint8_t *present, uint8_t *temperature) {
  CTRL_ENTER("istempSensorCtrlSpt");
  if (present == nullptr || temperature == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  *present = static_cast<uint8_t>(bitOf(ctrlInfo_->hw_present, 11));
  *temperature = ctrlInfo_->ctrl_temperature;
  CTRL_EXIT("istempSensorCtrlSpt");
  return 0;
}

// Follows istempSensorCtrlSpt with hw_present bit 10 and the other temperature field; the
// temperature is again written even when present is 0, so callers test present first.
uint32_t AdapterDataVki::istempSensorRocSpt(uint8_t *present, uint8_t *temperature) {
  CTRL_ENTER("istempSensorRocSpt");
  if (present == nullptr || temperature == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  *present = static_cast<uint8_t>(bitOf(ctrlInfo_->hw_present, 10));
  *temperature = ctrlInfo_->roc_temperature;
  CTRL_EXIT("istempSensorRocSpt");
  return 0;
}

uint32_t AdapterDataVki::isDiskActivityUsedForLocate(uint8_t *flag) {
  return answer("isDiskActivityUsedForLocate", &AdapterDataVki::getVxCtlrProp, ctlrProp_, flag,
                [](const VX_CTLR_PROP &p) { return bitOf(p.on_off_properties, 15); });
}

// The option bit is inverted: mfc_options with bit 18 set gives 0, with it clear gives 1.
uint32_t AdapterDataVki::is512EmulMFCSupported(uint8_t *flag) {
  return answer("is512EmulMFCSupported", &AdapterDataVki::getMFCdata, mfcDefaults_, flag,
                [](const VX_MFC_DEFAULTS &m) { return 1 - bitOf(m.mfc_options, 18); });
}

// Inverted in the same way, on bit 4.
uint32_t AdapterDataVki::isJoinMirrorSupported(uint8_t *flag) {
  return answer("isJoinMirrorSupported", &AdapterDataVki::getMFCdata, mfcDefaults_, flag,
                [](const VX_MFC_DEFAULTS &m) { return 1 - bitOf(m.mfc_options, 4); });
}

uint32_t AdapterDataVki::isTreatR1EAsR10(uint8_t *flag) {
  return answer("isTreatR1EAsR10", &AdapterDataVki::getMFCdata, mfcDefaults_, flag,
                [](const VX_MFC_DEFAULTS &m) { return m.treat_r1e_as_r10 != 0 ? 1 : 0; });
}

// Hands out the options byte as it is, not reduced to 0 or 1; compare it with zero or mask it,
// never with 1.
uint32_t AdapterDataVki::isPowerSavingsSupported(uint8_t *options) {
  return answer("isPowerSavingsSupported", &AdapterDataVki::getMFCdata, mfcDefaults_, options,
                [](const VX_MFC_DEFAULTS &m) { return m.power_saving_options; });
}

uint32_t AdapterDataVki::isBBUTransparentLearnSet(uint8_t *flag) {
  return answer("isBBUTransparentLearnSet", &AdapterDataVki::getBatteryInfo, bbuStatus_, flag,
                [](const VX_BBU_STATUS &s) { return bitOf(s.fw_status, 13); });
}

// Reads the same fw_status bit 9 that getWritePolicyChngReason turns into reason 7 when no earlier
// condition applies.
uint32_t AdapterDataVki::isI2cErrorsDetected(uint8_t *flag) {
  return answer("isI2cErrorsDetected", &AdapterDataVki::getBatteryInfo, bbuStatus_, flag,
                [](const VX_BBU_STATUS &s) { return bitOf(s.fw_status, 9); });
}

uint32_t AdapterDataVki::isBbuPackPresent(uint8_t *flag) {
  CTRL_ENTER("isBbuPackPresent");
  if (flag == nullptr) return kStatusFailure;
  uint32_t status = getBatteryInfo();
  // A failed read both clears the flag and returns the failure, so a caller that looks only at the
  // flag sees no pack.
  if (status != 0) {
    *flag = 0;
    return status;
  }
  *flag = static_cast<uint8_t>(1 - bitOf(bbuStatus_->fw_status, 0));
  CTRL_EXIT("isBbuPackPresent");
  return 0;
}

uint32_t AdapterDataVki::isSlicingSupportedWithSpanning(uint8_t *flag) {
  CTRL_ENTER("isSlicingSupportedWithSpanning");
  // A fixed answer: no request is sent, and a null pointer is the only way to fail.
  if (flag == nullptr) return kStatusFailure;
  *flag = 1;
  CTRL_EXIT("isSlicingSupportedWithSpanning");
  return 0;
}

uint32_t AdapterDataVki::isSRL03Supported(uint8_t *flag) {
  return answerFromInfo("isSRL03Supported", flag, [](const VX_CTRL_INFO &) { return 0; });
}

uint32_t AdapterDataVki::isAutoSnapshotSupported(uint8_t *flag) {
  CTRL_ENTER("isAutoSnapshotSupported");
  (void)flag;
  return getVxCtlrProp();
}

uint32_t AdapterDataVki::isAutoDeleteLastSnapshotSupported(uint8_t *flag) {
  CTRL_ENTER("isAutoDeleteLastSnapshotSupported");
  (void)flag;
  return getVxCtlrProp();
}

// Adding or clearing configuration is allowed unless the firmware validates allowed
// operations and its allowed-operations word says no (bit 0 add, bit 1 clear).
uint32_t AdapterDataVki::configChangeAllowed(const char *name, unsigned bit, uint8_t *flag) {
  // The name serves only the trace, while the bit picks the operation, so both public checks share
  // this path. An allowed-operations word of 2 gives 0 for adding and 1 for clearing.
  CTRL_ENTER(name);
  if (flag == nullptr) return kStatusFailure;
  uint8_t validates = 0;
  uint32_t status = doesFWSupportAllowedOpValdation(&validates);
  if (status != 0) return status;
  // Firmware that does not validate has no say, so its allowed-operations word is not even
  // requested.
  if (validates == 0) {
    *flag = 1;
    return 0;
  }
  status = getConfigAllowedOps();
  if (status != 0) return status;
  *flag = static_cast<uint8_t>(bitOf(configAllowedOps_, bit));
  CTRL_EXIT(name);
  return 0;
}

uint32_t AdapterDataVki::isAddConfigAllowed(uint8_t *flag) {
  return configChangeAllowed("isAddConfigAllowed", 0, flag);
}

uint32_t AdapterDataVki::isClearConfigAllowed(uint8_t *flag) {
  return configChangeAllowed("isClearConfigAllowed", 1, flag);
}

// 1 when the battery status reads, 0 when the firmware says there is none; for any other
// failure 0 only when no module is fitted. The result is the battery request's status.
uint32_t AdapterDataVki::isBBUPresent(uint8_t *flag) {
  CTRL_ENTER("isBBUPresent");
  if (flag == nullptr) return kStatusFailure;
  VX_BBU_STATUS record;
  // The battery request goes first and its status is held back, because judging a failure needs
  // hw_present. If the controller information fails, that status is returned instead and the flag
  // stays unwritten. An absent module thus gives flag 0 together with a non-zero result, so
  // callers must look at the flag too.
  uint32_t batteryStatus = getBbuStatus(&record);
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  if (batteryStatus == 0) {
    *flag = 1;
  } else if (batteryStatus == kFwNotPresent || bitOf(ctrlInfo_->hw_present, 0) == 0) {
    *flag = 0;
  }
  CTRL_EXIT("isBBUPresent");
  return batteryStatus;
}

// 1 when no lock key is assigned or the key failed.
uint32_t AdapterDataVki::isPassPhraseError(uint8_t *flag) {
  // Bit 2 counts only while bit 1 is set: status_flags 0x2 gives 0, 0x6 gives 1, and both 0x0 and
  // 0x4 give 1.
  return answerFromInfo("isPassPhraseError", flag, [](const VX_CTRL_INFO &i) {
    return bitOf(i.status_flags, 1) != 0 ? bitOf(i.status_flags, 2) : 1u;
  });
}

// The reboot-required bit changes with security operations, so the information is read anew.
uint32_t AdapterDataVki::islockKeyRebootRequired(uint8_t *flag) {
  if (flag == nullptr) return kStatusFailure;
  // Dropping the held record makes the next read go to the controller, and the other checks then
  // see the new record as well. The null test comes first so that a bad call leaves the held
  // record in place.
  ctrlInfo_.release();
  return answerFromInfo("islockKeyRebootRequired", flag,
                        [](const VX_CTRL_INFO &i) { return bitOf(i.status_flags, 6); });
}

// A fresh read of its own; the held information is neither used nor changed.
uint32_t AdapterDataVki::isWritePolicy(uint8_t *flag) {
  CTRL_ENTER("isWritePolicy");
  if (flag == nullptr) return kStatusFailure;
  // The record is allocated without throwing, so running out of memory becomes a status; the
  // pointer frees it on each return.
  std::unique_ptr<VX_CTRL_INFO> info(new (std::nothrow) VX_CTRL_INFO());
  if (info == nullptr) return kStatusFailure;
  uint32_t status = sendDcmd(VX_DCMD_CTRL_GET_INFO, DpBuffer(*info), 0);
  if (status == 0) *flag = static_cast<uint8_t>(bitOf(info->ld_operations, 1));
  CTRL_EXIT("isWritePolicy");
  return status;
}

// Asks the controller on every call. A failed request looks like an absent personality, and with
// several bits passed one match is enough: personalities 0xA matches 0x8 but not 0x4.
bool AdapterDataVki::hasPersonality(uint8_t bits) {
  VX_PERSONALITY_INFO info = {};
  if (sendDcmd(VX_DCMD_CTRL_PERSONALITY_GET, DpBuffer(info), 0) != 0) return false;
  return (info.personalities & bits) != 0;
}

bool AdapterDataVki::isJBODPersonalitysupported() {
  CTRL_ENTER("isJBODPersonalitysupported");
  // Tests only the bit. The personality row of the basic block shows this same bit as eHBA-Mode
  // when the OEM value is 2.
  return hasPersonality(0x8);
}

bool AdapterDataVki::isSDSsupported() {
  CTRL_ENTER("isSDSsupported");
  return hasPersonality(0x4);
}

bool AdapterDataVki::isMultiSpanRaidLevel(uint8_t level) {
  return level == VX_RAID_LEVEL_10 || level == VX_RAID_LEVEL_50 || level == VX_RAID_LEVEL_60 ||
         level == VX_RAID_LEVEL_00;
}

// 1 when a virtual drive with a target id of 64 or more exists, and whenever the list cannot
// be read. The list's size and count come from the firmware and are bounded by the room of a
// list of one-byte ids.
uint8_t AdapterDataVki::isCtrlhas64VDLimit() {
  CTRL_ENTER("isMaintenanceModeSupported");
  constexpr uint32_t kHeaderSize = 16;
  // One-byte ids have 256 distinct values, so a full list needs the header plus 256 bytes.
  constexpr uint32_t kMaxListSize = kVxTargetIdListHeaderSize + 256;
  uint8_t header[kHeaderSize] = {};
  DcmdMailbox mailbox;
  mailbox.setByte(2, 1);
  // The first query fetches only the header, to learn how large a buffer the whole list needs.
  if (sendDcmd(VX_DCMD_LD_LIST_QUERY, &mailbox, DpBuffer(header), 0) != 0) return 1;
  uint32_t size = 0;
  // Copied out by offset because a byte array promises no alignment for a 32-bit read.
  std::memcpy(&size, header + offsetof(VX_LD_TARGETID_LIST, size), sizeof size);
  if (size < kHeaderSize) size = kHeaderSize;
  if (size > kMaxListSize) size = kMaxListSize;
  // The buffer starts zeroed, so a part the reply does not fill reads as id 0 and cannot trigger
  // the limit.
  std::unique_ptr<uint8_t[]> list(new (std::nothrow) uint8_t[size]());
  if (list == nullptr) return 1;
  // Starts from a clean mailbox with the same byte set, so both queries ask for the same list.
  mailbox = DcmdMailbox();
  mailbox.setByte(2, 1);
  if (sendDcmd(VX_DCMD_LD_LIST_QUERY, &mailbox, DpBuffer(list.get(), size), size) != 0) return 1;
  uint32_t count = 0;
  std::memcpy(&count, list.get() + offsetof(VX_LD_TARGETID_LIST, count), sizeof count);
  // The subtraction cannot wrap as long as the list header is no larger than kHeaderSize, the
  // lower bound set on size. With the largest size the room is 256, so a reported count of 300 is
  // cut to 256.
  uint32_t room = size - kVxTargetIdListHeaderSize;
  if (count > room) count = room;
  for (uint32_t i = 0; i < count; ++i) {
    if (list[kVxTargetIdListHeaderSize + i] >= 64) return 1;
  }
  CTRL_EXIT("isMaintenanceModeSupported");
  return 0;
}

// The forward-compatibility version doubles as the verdict: a value of 3 gives needed 1 and
// fwVersion 3, while 0 means no update. The appVersion output is set to 0 on success.
uint32_t AdapterDataVki::doesAppNeedToBeUpdated(uint8_t *needed, uint16_t *fwVersion,
                                                uint16_t *appVersion) {
  CTRL_ENTER("doesAppNeedToBeUpdated");
  if (needed == nullptr || fwVersion == nullptr || appVersion == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  *fwVersion = ctrlInfo_->fw_forward_compat_version;
  *appVersion = 0;
  *needed = *fwVersion > 0 ? 1 : 0;
  CTRL_EXIT("doesAppNeedToBeUpdated");
  return 0;
}

uint32_t AdapterDataVki::doesFwNeedToBeUpdated(uint8_t *needed, uint16_t *fwVersion,
                                               uint16_t *appVersion) {
  CTRL_ENTER("doesFwNeedToBeUpdated");
  if (needed == nullptr || fwVersion == nullptr || appVersion == nullptr) return kStatusFailure;
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  *fwVersion = ctrlInfo_->fw_backward_compat_version;
  *appVersion = 0;
  *needed = 0;
  CTRL_EXIT("doesFwNeedToBeUpdated");
  return 0;
}

// The schedule is read anew; only the "no schedule" answer of the access layer (or of the
// firmware) says the controller has none.
bool AdapterDataVki::ccSchedSupported() {
  CTRL_ENTER("ccSchedSupported");
  // Both held schedule records are dropped before the read, so an earlier answer cannot decide
  // this one. Any status other than kFwCommandInvalid, a failed transfer included, counts as
  // supported.
  ccLong_.release();
  ccShort_.release();
  return getCcScProperties() != kFwCommandInvalid;
}
