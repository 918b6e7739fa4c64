// Drive state and validity checks: the firmware's validation word, the allowed-operations and
// flag fields of the drive information, the SMART summary. Each member keeps its own result
// shape, because callers tell a failed query from a negative answer by it.
#include <new>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/status.h"
#include "data/drive/pd_support.h"
#include "model/adapter.h"
#include "wire/vki/opcodes.h"

// Answers two things: whether the firmware validates operations, through the argument, and which
// ones it permits for this drive, through validationWord_. The checks below call it first and then
// read their bit from that member. Status 0 with *supported 0 means the question was answered and
// there is no validation, which each caller maps to its own default.
uint32_t PdDataVki::doesFWSupportPdValidation(uint8_t *supported) {
  if (supported == nullptr) {
    return kStatusFailure;
  }
  *supported = 0;
  Adapter *adapter = nullptr;
  if (getAdapter(&adapter) != 0) {
    return kStatusFailure;
  }
  uint32_t status = adapter->doesFWSupportAllowedOpValdation(supported);
  // Logged ahead of the status test, so the value shown may come from a query that failed; it is
  // cleared just after.
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::doesFWSupportPdValidation) val=%d", pdLoggedId(*this),
         *supported);
  if (status != 0) {
    *supported = 0;
    return status;
  }
  // Success without a fetch: validationWord_ keeps whatever it held before, so a caller that needs
  // a current bit must look at *supported first.
  if (*supported == 0) {
    return 0;
  }
  // Cleared before the id lookup, so a failed lookup leaves 0 and not the bits of an earlier call.
  // *supported stays set on that path, which is why callers test the status before it.
  validationWord_ = 0;
  uint16_t deviceId = 0;
  status = getDeviceId(&deviceId);
  if (status != 0) {
    return status;
  }
  // The member itself is the data buffer, so the firmware's answer lands straight in
  // validationWord_ and needs no copy. The device id selects the drive asked about.
  DcmdVkiDpParams request(VX_DCMD_PD_VALIDATION_CHECK, deviceId, 0, 0, DpBuffer(validationWord_),
                          0, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}

// The validation checks: with validation, the word's bit; without it, every operation is valid.
#define PD_VALIDATION_CHECK(member, bit)                                                          \
  uint32_t PdDataVki::member(uint8_t *valid) {                                                     \
    uint8_t supported = 0;                                                                         \
    uint32_t status = doesFWSupportPdValidation(&supported);                                       \
    if (status != 0) {                                                                             \
      return status;                                                                               \
    }                                                                                              \
    if (valid == nullptr) {                                                                        \
      return kStatusFailure;                                                                       \
    }                                                                                              \
    if (supported == 0) {                                                                          \
      *valid = 1;                                                                                  \
      return 0;                                                                                    \
    }                                                                                              \
    *valid = static_cast<uint8_t>(pdBit(validationWord_, bit));                                   \
    pdLogValue(pdId_ != nullptr ? pdId_->getDeviceId() : 0xFFFF, #member, "valid", *valid);       \
    return 0;                                                                                      \
  }

// The number is the bit in validationWord_. A word of 0x0005 makes the online and failed changes
// valid (bits 0 and 2) and the offline one (bit 1) not. Each call runs the firmware query again,
// and *valid is left unwritten when that query fails, so the returned status must be read first.
PD_VALIDATION_CHECK(isPdValidToMakeOnLine, 0)
PD_VALIDATION_CHECK(isPdValidToMakeOffLine, 1)
PD_VALIDATION_CHECK(isPdValidToMakeFailed, 2)
PD_VALIDATION_CHECK(isPdValidToMakeBad, 3)
PD_VALIDATION_CHECK(isPdValidToMakeUnConigured, 4)
PD_VALIDATION_CHECK(isPdValidToMakeSpare, 5)
PD_VALIDATION_CHECK(isPdValidToRemoveSpare, 6)
PD_VALIDATION_CHECK(isPdValidToReplaceMissing, 7)
PD_VALIDATION_CHECK(isPdValidToMarkMising, 8)
PD_VALIDATION_CHECK(isPdValidToStartRebuild, 9)
PD_VALIDATION_CHECK(isPdValidToStopRebuild, 10)
PD_VALIDATION_CHECK(isPdValidToLocate, 11)
PD_VALIDATION_CHECK(isPdValidToClear, 12)

#undef PD_VALIDATION_CHECK

uint32_t PdDataVki::isPdFwDownloadNotAllowed(uint8_t *answer) {
  // The sense is the reverse of the checks above: 1 means a firmware download is refused. The
  // support flag is needed for the call but does not decide the answer; with no validation the bit
  // comes from the word already held.
  uint8_t supported = 0;
  uint32_t status = doesFWSupportPdValidation(&supported);
  if (status != 0) {
    return status;
  }
  if (answer == nullptr) {
    return kStatusFailure;
  }
  // The word as last fetched, 0 when the firmware never validated.
  *answer = static_cast<uint8_t>(pdBit(validationWord_, 16));
  pdLogValue(pdLoggedId(*this), "isPdFwDownloadNotAllowed", "value", *answer);
  return 0;
}

namespace {

// Secure erase: allowed when the firmware does not validate; a query that failed allows
// nothing, so that a destructive operation never starts on an unanswered question.
bool secureEraseAllowed(PdDataVki &pd, unsigned bit, const char *member) {
  uint8_t supported = 0;
  uint32_t status = pd.doesFWSupportPdValidation(&supported);
  // The status is tested first because a failed query can leave supported at 0, which would
  // otherwise read as permission. With status 0, supported 1 and a word of 0x01000000, bit 24 is
  // set, so starting is allowed while stopping (bit 25) is not.
  bool allowed = status == 0 && (supported == 0 || pdBit(pd.validationWord(), bit) != 0);
  pdLogValue(pdLoggedId(pd), member, "allowed", allowed);
  return allowed;
}

} // namespace

bool PdDataVki::isStartSecureEraseAllowed() {
  // Start and stop use neighbouring bits, 24 and 25, of the same word, and each call fetches it
  // anew.
  return secureEraseAllowed(*this, 24, "isStartSecureEraseAllowed");
}

bool PdDataVki::isStopSecureEraseAllowed() {
  return secureEraseAllowed(*this, 25, "isStopSecureEraseAllowed");
}

bool PdDataVki::isSMARTSupported() {
  uint8_t supported = 0;
  // Firmware without validation counts as no SMART support, the opposite default to the secure
  // erase checks. A failed query gives the same false, so the caller cannot tell the two apart.
  if (doesFWSupportPdValidation(&supported) != 0 || supported == 0) {
    return false;
  }
  return pdBit(validationWord_, 26) != 0;
}

bool PdDataVki::isForeignSupported() {
  // This reads the drive information, not the validation word: no validation query is sent from
  // here, and bit 13 is taken from the last one made. isForeign repeats the read and supplies the
  // ddf_type test, so false covers a failed read, a drive that is not foreign and a refused import
  // alike.
  if (getVxPdInfo() != 0) {
    return false;
  }
  pdLogValue(pdLoggedId(*this), "isForeignSupported", "noImport", pdBit(validationWord_, 13));
  if (!isForeign()) {
    return false;
  }
  // The word as last fetched: a foreign drive is importable unless the firmware said no.
  return pdBit(validationWord_, 13) == 0;
}

// Status-form answers of one field of the drive information.
#define PD_INFO_ANSWER(member, Out, expression)                                                   \
  uint32_t PdDataVki::member(Out *answer) {                                                        \
    return pdAnswerFromInfo(*this, #member, answer,                                                \
                            [](const VX_PD_INFO &info) { return expression; });                   \
  }

// These bits come from the drive information, so they need no validation query and no support
// flag. Each expression is compiled in a lambda that captures nothing and can therefore use just
// the info record. An allowed_ops of 0x0000C000 has bits 14 and 15 set and answers 1 for both
// starting and stopping a copy back.
PD_INFO_ANSWER(isPdValidToMakeGHS, uint8_t, pdBit(info.allowed_ops, 5))
PD_INFO_ANSWER(isCopyBackAllowedToStart, uint8_t, pdBit(info.allowed_ops, 14))
PD_INFO_ANSWER(isCopyBackAllowedToStop, uint8_t, pdBit(info.allowed_ops, 15))
PD_INFO_ANSWER(isReprovisionAllowed, uint8_t, pdBit(info.allowed_ops, 17))
PD_INFO_ANSWER(isMakesystemAllowed, uint8_t, pdBit(info.allowed_ops, 18))
PD_INFO_ANSWER(isRebuildSuspendAllowed, uint8_t, pdBit(info.allowed_ops, 20))
PD_INFO_ANSWER(isRebuildResumeAllowed, uint8_t, pdBit(info.allowed_ops, 21))
PD_INFO_ANSWER(isCopyBackSuspendAllowed, uint8_t, pdBit(info.allowed_ops, 22))
PD_INFO_ANSWER(isCopyBackResumeAllowed, uint8_t, pdBit(info.allowed_ops, 23))
PD_INFO_ANSWER(isenableSecurityOnJBODAllowed, uint8_t, pdBit(info.allowed_ops, 28))
PD_INFO_ANSWER(getWidePortCapable, uint8_t, pdBit(info.path_flags, 7))
PD_INFO_ANSWER(doesPdContainFrnCfg, uint8_t, pdBit(info.ddf_type, 4))
PD_INFO_ANSWER(isPDPIEligibile, uint16_t, pdBit(info.properties, 4))
PD_INFO_ANSWER(isPdEpd, uint32_t, pdBit(info.properties, 15))
PD_INFO_ANSWER(isSatBridgeExists, uint8_t, info.sat_bridge_exists != 0)
PD_INFO_ANSWER(isLockedByEKM, uint8_t, pdBit(info.security_flags, 5))

#undef PD_INFO_ANSWER

// Truth values of one field, false when the drive information cannot be read.
#define PD_INFO_TRUTH(member, Result, expression)                                                 \
  Result PdDataVki::member() {                                                                     \
    if (getVxPdInfo() != 0 || pdInfo_ == nullptr) {                                                \
      return 0;                                                                                    \
    }                                                                                              \
    const VX_PD_INFO &info = *pdInfo_;                                                             \
    Result value = static_cast<Result>(expression);                                                \
    pdLogValue(info.device_id, #member, "value", value);                                           \
    return value;                                                                                  \
  }

PD_INFO_TRUTH(isPdWidePortCapable, bool, pdBit(info.path_flags, 7))
PD_INFO_TRUTH(isForeign, bool, pdBit(info.ddf_type, 4))
PD_INFO_TRUTH(isPartOfVD, bool, pdBit(info.ddf_type, 1))
PD_INFO_TRUTH(isGlobalHSP, uint8_t, pdBit(info.ddf_type, 2))
PD_INFO_TRUTH(isDedicatedHSP, uint8_t, pdBit(info.ddf_type, 3))
PD_INFO_TRUTH(isCommissionedSpare, bool, pdBit(info.properties, 7))
PD_INFO_TRUTH(isEmergencySpare, bool, pdBit(info.properties, 8))

#undef PD_INFO_TRUTH

// Value forms that answer the fetch status in place of the answer.
uint32_t PdDataVki::isPDprepareforRemoval() {
  // On success the result is the single bit 27, so an allowed_ops of 0x08000000 answers 1.
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  return pdBit(pdInfo_->allowed_ops, 27);
}

uint32_t PdDataVki::isPDdisabledForRemoval() {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  // The field is handed back as stored, not reduced to one bit as in isPDprepareforRemoval.
  return pdInfo_->disabled_for_removal;
}

// Locks: 1 (locked) when the drive information cannot be read.
#define PD_LOCK_CHECK(member, bit)                                                                \
  uint32_t PdDataVki::member(uint8_t *answer) {                                                    \
    if (getVxPdInfo() != 0) {                                                                      \
      return 1;                                                                                    \
    }                                                                                              \
    if (answer != nullptr) {                                                                       \
      *answer = static_cast<uint8_t>(pdBit(pdInfo_->security_flags, bit));                        \
      pdLogValue(pdInfo_->device_id, #member, "value", *answer);                                   \
    }                                                                                              \
    return 0;                                                                                      \
  }

// The lock state goes through the argument and the return value tells whether it could be read.
// security_flags of 0x08 means locked and 0x10 locked by a foreign key. On a failed read *answer
// is not written, so a caller must take the returned 1 itself as locked.
PD_LOCK_CHECK(isLocked, 3)
PD_LOCK_CHECK(isLockedByForeignKey, 4)

#undef PD_LOCK_CHECK

uint32_t PdDataVki::isPdServiceable(uint8_t *answer) {
  // Works from the SMART summary rather than the drive information, so it has its own fetch and
  // its own pointer check. Bit 2 of the flags is the answer: 0x04 gives 1, 0x03 gives 0.
  uint32_t status = getVxPdDFFInfo();
  if (status != 0) {
    return status;
  }
  if (answer == nullptr || pdSmartInfo_ == nullptr) {
    return kStatusFailure;
  }
  *answer = static_cast<uint8_t>(pdBit(pdSmartInfo_->flags, 2));
  pdLogValue(pdLoggedId(*this), "isPdServiceable", "value", *answer);
  return 0;
}

// A drive is configurable when it has no role yet and is a disk. The two conditions are kept apart
// so that the log can say which one ruled the drive out.
uint32_t PdDataVki::isConfigurable(uint8_t *answer) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  if (answer == nullptr) {
    return kStatusFailure;
  }
  const VX_PD_INFO &info = *pdInfo_;
  // The mask 0x1E covers bits 1 to 4 of ddf_type, which the truth checks above read as array
  // member, global spare, dedicated spare and foreign. One set bit is enough to refuse: 0x10 fails
  // as foreign, while 0x01 passes because bit 0 is outside the mask.
  bool roleFree = info.not_supported == 0 && info.fw_state == VX_PD_STATE_UNCONFIGURED_GOOD &&
                  (info.ddf_type & 0x1E) == 0;
  bool disk = info.scsi_dev_type == VX_PD_DEVICE_DISK;
  *answer = roleFree && disk ? 1 : 0;
  // With roleFree true and the answer 0, the device type is the one condition left to have failed,
  // so the middle message can name it as the cause.
  if (*answer != 0) {
    appLog(AppLogLevel::EVERYTHING, "Drive is configurable deviceID=%d (PdDataVki::isConfigurable)",
           info.device_id);
  } else if (roleFree) {
    appLog(AppLogLevel::EVERYTHING,
           "Drive is not configurable deviceID=%d as its a non disk type "
           "(PdDataVki::isConfigurable)",
           info.device_id);
  } else {
    appLog(AppLogLevel::EVERYTHING,
           "Drive is not configurable deviceID=%d (PdDataVki::isConfigurable)", info.device_id);
  }
  return 0;
}

uint32_t PdDataVki::doesItNdAttn(uint8_t *answer) {
  return pdAnswerFromInfo(*this, "doesItNdAttn", answer, [](const VX_PD_INFO &info) {
    // Foreign configuration is tested before the state, so a foreign drive needs attention even in
    // a state that the switch would answer with 0.
    if (pdBit(info.ddf_type, 4) != 0) {
      return 1;
    }
    // Rebuild and copy back count as needing attention alongside the failed and offline states. A
    // state not listed falls to the default and answers 0, so a new state that should raise
    // attention has to be added here.
    switch (info.fw_state) {
    case VX_PD_STATE_UNCONFIGURED_BAD:
    case VX_PD_STATE_SANITIZE:
    case VX_PD_STATE_OFFLINE:
    case VX_PD_STATE_FAILED:
    case VX_PD_STATE_REBUILD:
    case VX_PD_STATE_COPYBACK:
      return 1;
    default:
      return 0;
    }
  });
}
