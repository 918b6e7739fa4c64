// Virtual-drive validity checks and progress states: whether the firmware allows an operation
// now (the allowed-operations word, fetched anew by every check) and which background
// operations run (the progress record).
#include <cstring>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/vd/vd_data_vki.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/opcodes.h"

namespace {

// Gives 0 or 1, never the mask value, so the checks can store the result directly as their answer.
// For word 0x05, bit 0 gives 1, bit 1 gives 0 and bit 2 gives 1. The bit number must stay below
// 32, because a larger shift of a 32-bit value is undefined.
uint8_t bitOf(uint32_t word, unsigned bit) { return static_cast<uint8_t>((word >> bit) & 1); }

// The trace line of a check that has one (format null: none).
void logAnswer(uint32_t level, const char *format, uint8_t targetId, uint8_t answer) {
  // isAllowedOp29, isAllowedOp30 and the two extended checks pass a null format, which must not
  // reach appLog.
  if (format != nullptr) {
    appLog(level, format, targetId, answer);
  }
}

} // namespace

// Loads the members that the checks take their bits from, and reports two things that callers have
// to read together. Status 0 with supported 0 means the firmware does not validate and neither
// member was refreshed. Status 0 with supported nonzero means the word is current. A nonzero
// status can come with either value of supported, depending on how far the fetch got.
uint32_t VdDataVki::fetchAllowedOps(uint8_t *supported) {
  if (supported == nullptr) {
    return kStatusFailure;
  }
  *supported = 0;
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusFailure;
  }
  // The adapter reports support through the caller's byte. It is set back to 0 on failure, so a
  // value written by a failed query cannot pass for support.
  uint32_t status = adapter->doesFWSupportAllowedOpValdation(supported);
  if (status != 0) {
    *supported = 0;
    return status;
  }
  if (*supported == 0) {
    return 0; // the word and block keep what they held
  }
  // Both members are cleared before the first request, so permissions from an earlier fetch do not
  // survive a failed one. isStopSecureEraseAllowed depends on this, as it reads the word without
  // testing the status.
  allowedOps_ = 0;
  std::memset(extAllowedOps_, 0, sizeof extAllowedOps_);
  DcmdVkiDpParams word(VX_DCMD_LD_GET_ALLOWED_OPS, targetId(), 0, 0, DpBuffer(allowedOps_), 0, 0,
                       0);
  // supported stays nonzero when this request fails. A caller that looks at supported alone then
  // goes on to read the cleared word.
  status = static_cast<uint32_t>(getController()->sendCommand(&word));
  if (status != 0) {
    return status;
  }
  // Without the extended block the fetch still succeeds and extAllowedOps_ stays all zeros.
  // isExtAllowedOp32 and isExtAllowedOp34 then answer 0, not the 1 they give when the firmware
  // does not validate at all.
  if (!adapter->isSupportExtLDAllowedOps()) {
    return 0;
  }
  // The same opcode is sent again, this time with the larger buffer and its size in the request. A
  // failure here fails the whole fetch, even for checks whose bit lies in the word already
  // received.
  DcmdVkiDpParams block(VX_DCMD_LD_GET_ALLOWED_OPS, targetId(), 0, 0, DpBuffer(extAllowedOps_),
                        sizeof extAllowedOps_, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&block));
}

// Checks with a status and an out value: allowed (1) when the firmware does not validate.
#define VD_ALLOWED_CHECK(member, expression, format)                                              \
  uint32_t VdDataVki::member(uint8_t *valid) {                                                     \
    uint8_t supported = 0;                                                                         \
    uint32_t status = fetchAllowedOps(&supported);                                                 \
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
    const uint32_t word = allowedOps_;                                                             \
    *valid = static_cast<uint8_t>(expression);                                                     \
    appLog(AppLogLevel::INFO, format, targetId(), *valid);                                         \
    return 0;                                                                                      \
  }

// Each expression reads the macro's local named word, so that name must stay in step with the
// macro. With word 0x05, bits 0 and 2 are set: isVdValidToStartInit and isVdValidToStartCC answer
// 1, and isVdValidToStopInit answers 0. isVdValidToFullFGInit is inverted, so a clear bit 24 means
// valid and the same word gives 1 there. The fetch comes before the null test of the out pointer,
// so a call with null still sends the requests.
VD_ALLOWED_CHECK(isVdValidToStartInit, bitOf(word, 0), "VdDataVki::isVdValidToStartInit ID=%d valid=%d")
VD_ALLOWED_CHECK(isVdValidToStopInit, bitOf(word, 1), "VdDataVki::isVdValidToStopInit ID=%d valid=%d")
VD_ALLOWED_CHECK(isVdValidToStartCC, bitOf(word, 2), "VdDataVki::isVdValidToStartCC ID=%d valid=%d")
VD_ALLOWED_CHECK(isVdValidToStopCC, bitOf(word, 3), "VdDataVki::isVdValidToStopCC ID=%d valid=%d")
VD_ALLOWED_CHECK(isVdValidToStartRecon, bitOf(word, 4),
                 "VdDataVki::isVdValidToStartRecon ID=%d valid=%d")
VD_ALLOWED_CHECK(isVdValidToDelete, bitOf(word, 5), "VdDataVki::isVdValidToDelete ID=%d valid=%d")
VD_ALLOWED_CHECK(isVdValidToMakeSecure, bitOf(word, 6),
                 "VdDataVki::isVdValidToMakeSecure ID=%d valid=%d")
VD_ALLOWED_CHECK(isVdValidToFullFGInit, !bitOf(word, 24),
                 "VdDataVki::isVdValidToFullFGInit ID=%d valid=%d")
VD_ALLOWED_CHECK(isDisassociatedSSC, bitOf(word, 25), "VdDataVki::isDisassociatedSSC ID=%d valid=%d")
VD_ALLOWED_CHECK(validToSuspendCCBGI, bitOf(word, 17), "VdDataVki::validToSuspendCCBGI ID=%d valid=%d ")
VD_ALLOWED_CHECK(validToResumeCCBGI, bitOf(word, 18), "VdDataVki::validToResumeCCBGI ID=%d valid=%d ")
VD_ALLOWED_CHECK(validToSuspendRecon, bitOf(word, 19), "VdDataVki::validToSuspendRecon ID=%d valid=%d ")
VD_ALLOWED_CHECK(validToResumeRecon, bitOf(word, 20), "VdDataVki::validToResumeRecon ID=%d valid=%d ")

#undef VD_ALLOWED_CHECK

uint32_t VdDataVki::canBeAsstdToSSC(uint8_t *answer) {
  // Written out instead of using the macro because supported 0 does not lead to an answer of 1
  // here; the bit of the held word is reported in both cases.
  uint8_t supported = 0;
  uint32_t status = fetchAllowedOps(&supported);
  if (status != 0) {
    return status;
  }
  if (answer == nullptr) {
    return kStatusFailure;
  }
  // Also without validation: the word of an earlier fetch, or zero.
  *answer = bitOf(allowedOps_, 14);
  appLog(AppLogLevel::INFO, "VdDataVki::canBeAsstdToSSC ID=%d valid=%d", targetId(), *answer);
  return 0;
}

// Hands out the raw word for callers that test several bits of one fetch.
uint32_t VdDataVki::getVdAllowedOps(uint32_t *ops) {
  uint8_t supported = 0;
  uint32_t status = fetchAllowedOps(&supported);
  // Without validation this returns 0 and leaves ops untouched, even when ops is null. A caller
  // must therefore preset its variable to tell that case from a word that was delivered.
  if (status != 0 || supported == 0) {
    return status;
  }
  if (ops == nullptr) {
    return kStatusFailure;
  }
  *ops = allowedOps_;
  return 0;
}

// Checks that answer themselves: onFailure when the fetch fails, whenNotValidated when the
// firmware does not validate, else the bit.
#define VD_ANSWER_CHECK(member, onFailure, whenNotValidated, expression, level, format)            \
  uint8_t VdDataVki::member() {                                                                    \
    uint8_t supported = 0;                                                                         \
    if (fetchAllowedOps(&supported) != 0) {                                                        \
      return onFailure;                                                                            \
    }                                                                                              \
    if (supported == 0) {                                                                          \
      return whenNotValidated;                                                                     \
    }                                                                                              \
    uint8_t answer = static_cast<uint8_t>(expression);                                             \
    logAnswer(level, format, targetId(), answer);                                                  \
    return answer;                                                                                 \
  }

// The first number is the answer when the fetch fails and the second the answer when the firmware
// does not validate; they are chosen per check and cannot be swapped. isStartSecureEraseAllowed
// gives 0 for a failed fetch but 1 without validation. The extended checks index the block by
// element: element 4, bit 2 belongs to operation 34, as 4 * 8 + 2 = 34.
VD_ANSWER_CHECK(isBreakMirrorSet, 1, 1, bitOf(allowedOps_, 15), AppLogLevel::INFO,
                "VdDataVki::isBreakMirrorSet ID=%d breakSupp=%d")
VD_ANSWER_CHECK(isJoinMirrorSet, 1, 1, bitOf(allowedOps_, 16), AppLogLevel::INFO,
                "VdDataVki::isJoinMirrorSet ID=%d joinSupp=%d")
// A secure erase destroys the drive's data: an unanswered permission query allows nothing.
VD_ANSWER_CHECK(isStartSecureEraseAllowed, 0, 1, bitOf(allowedOps_, 21), AppLogLevel::EVERYTHING,
                "VdDataVki::isStartSecureEraseAllowed ID=%d allowed=%d")
VD_ANSWER_CHECK(isDisablePIAllowed, 1, 0, bitOf(allowedOps_, 26), AppLogLevel::INFO,
                "VdDataVki::isDisablePIAllowed ID=%d val=%d")
VD_ANSWER_CHECK(isAllowedOp29, 1, 1, bitOf(allowedOps_, 29), AppLogLevel::INFO, nullptr)
VD_ANSWER_CHECK(isAllowedOp30, 1, 1, bitOf(allowedOps_, 30), AppLogLevel::INFO, nullptr)
VD_ANSWER_CHECK(isExtAllowedOp32, 1, 1, bitOf(extAllowedOps_[4], 0), AppLogLevel::INFO, nullptr)
VD_ANSWER_CHECK(isExtAllowedOp34, 1, 1, bitOf(extAllowedOps_[4], 2), AppLogLevel::INFO, nullptr)

#undef VD_ANSWER_CHECK

uint8_t VdDataVki::isStopSecureEraseAllowed() {
  uint8_t supported = 0;
  // The status is dropped and supported decides. If the fetch ends before support is known,
  // supported is 0 and the answer is 1; if the request for the word fails, supported is nonzero
  // and the cleared word gives 0.
  fetchAllowedOps(&supported);
  if (supported == 0) {
    return 1;
  }
  // A failed request leaves the cleared word: not allowed.
  uint8_t answer = bitOf(allowedOps_, 22);
  appLog(AppLogLevel::INFO, "VdDataVki::isStopSecureEraseAllowed ID=%d allowed=%d", targetId(),
         answer);
  return answer;
}

// Sends one request per call and keeps nothing in the object. The caller owns the record and
// should zero it first, as the checks below do.
uint32_t VdDataVki::getProgress(VX_LD_PROGRESS *progress) {
  if (progress == nullptr || getController() == nullptr) {
    return kStatusFailure;
  }
  DcmdVkiDpParams request(VX_DCMD_LD_GET_SPECIFIC_INFO, targetId(), 0, 0, DpBuffer(*progress), 0,
                          0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}

// Each generated check fetches its own record, so two checks in a row may see different moments of
// a running operation. On failure the out value is not written.
#define VD_PROGRESS_CHECK(member, bit, format)                                                    \
  uint32_t VdDataVki::member(uint8_t *answer) {                                                    \
    VX_LD_PROGRESS progress = {};                                                                  \
    uint32_t status = getProgress(&progress);                                                      \
    if (status != 0) {                                                                             \
      return status;                                                                               \
    }                                                                                              \
    if (answer == nullptr) {                                                                       \
      return kStatusFailure;                                                                       \
    }                                                                                              \
    *answer = bitOf(progress.active, bit);                                                         \
    appLog(AppLogLevel::INFO, format, targetId(), *answer);                                        \
    return 0;                                                                                      \
  }

// The number is the bit in the record's active field. With active 0x09, bits 0 and 3 are set, so
// isCCInProgress and isReconInProgress answer 1 and the others 0.
VD_PROGRESS_CHECK(isCCInProgress, 0, "VdDataVki::isCCInProgress ID=%d prog=%d ")
VD_PROGRESS_CHECK(isBGIInProgress, 1, "VdDataVki::isBGIInProgress ID=%d prog=%d ")
VD_PROGRESS_CHECK(isFGIInProgress, 2, "VdDataVki::isFGIInProgress ID=%d prog=%d ")
VD_PROGRESS_CHECK(isReconInProgress, 3, "VdDataVki::isReconInProgress ID=%d prog=%d ")
VD_PROGRESS_CHECK(isERASEInProgress, 4, "VdDataVki::isERASEInProgress ID=%d prog=%d ")

#undef VD_PROGRESS_CHECK
