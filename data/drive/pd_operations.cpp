// PdDataVki: the drive operations, one DCMD each, addressed by the drive reference
// {device id, sequence number} of the held drive information: rebuild, clear, locate,
// copyback, erase and sanitize with their stops, pauses and resumes, state changes, missing
// drives, removal, JBOD security, reprovisioning and locked-drive recovery.
#include <cstring>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/status.h"
#include "data/drive/pd_support.h"
#include "model/physical_device.h"
#include "wire/vki/opcodes.h"

namespace {

// Stand in for a pattern given as 0 in startSecureErase. The two are bitwise opposites, 10101010
// and 01010101.
constexpr uint8_t kPatternADefault = 0xAA;
constexpr uint8_t kPatternBDefault = 0x55;

// Device id in the low half, sequence number in the high half: id 0x0012 with sequence 0x0003
// gives 0x00030012. The fetch of the drive information must have succeeded before this is called.
uint32_t referenceOf(const VX_PD_INFO &info) {
  return uint32_t(info.device_id) | uint32_t(info.seq_num) << 16;
}

}  // namespace

// Sends one request of the drive with no data: the fetch status, else the request's.
static uint32_t sendDriveRequest(PdDataVki &pd, const char *member, const char *opName, uint32_t opcode,
                                 uint32_t word1 = 0, uint32_t word2 = 0) {
  // The fetch has to come first: heldPdInfo() is dereferenced right after it, and the reference is
  // built from what it holds.
  uint32_t status = pd.getVxPdInfo();
  if (status != 0) return status;
  const VX_PD_INFO &info = *pd.heldPdInfo();
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::%s) calling %s ", info.device_id, member,
         opName);
  // The three words fill the mailbox in order, so word1 starts at byte 4. That is where the
  // suspend and resume requests put their choice.
  DcmdVkiDpParams request(opcode, referenceOf(info), word1, word2, DpBuffer(), 0, 0, 0);
  status = static_cast<uint32_t>(pd.getController()->sendCommand(&request));
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::%s) DCMD=%s return with=%d", info.device_id,
         member, opName, status);
  return status;
}

// The member and opcode names are also turned into text for the log, so what is logged cannot
// drift from what is sent. An operation that needs a second word or a check of its own does not
// fit here and is written out below.
#define PD_SIMPLE_OPERATION(member, opcode) \
  uint32_t PdDataVki::member() { return sendDriveRequest(*this, #member, #opcode, opcode); }

PD_SIMPLE_OPERATION(startRebuild, VX_DCMD_PD_REBUILD_START)
PD_SIMPLE_OPERATION(abortRebuild, VX_DCMD_PD_REBUILD_ABORT)
PD_SIMPLE_OPERATION(startClear, VX_DCMD_PD_CLEAR_START)
PD_SIMPLE_OPERATION(abortClear, VX_DCMD_PD_CLEAR_ABORT)
PD_SIMPLE_OPERATION(markMissing, VX_DCMD_PD_MARK_MISSING)
PD_SIMPLE_OPERATION(prepareForRemoval, VX_DCMD_PD_REMOVAL_PREPARE)
PD_SIMPLE_OPERATION(undoPrepareForRemoval, VX_DCMD_PD_REMOVAL_UNDO)
PD_SIMPLE_OPERATION(abortCopyBack, VX_DCMD_PD_COPYBACK_ABORT)
PD_SIMPLE_OPERATION(setJBODSecure, VX_DCMD_PD_SECURE_JBOD)
PD_SIMPLE_OPERATION(pdReprovision, VX_DCMD_PD_REPROVISION)
PD_SIMPLE_OPERATION(RecoverLocked, VX_DCMD_PD_RECOVER_LOCKED)
PD_SIMPLE_OPERATION(stopSecureErase, VX_DCMD_PD_SECURE_ERASE_ABORT)
#undef PD_SIMPLE_OPERATION

// Byte 4 of the suspend/resume mailbox: 0 pauses, 1 resumes.
uint32_t PdDataVki::suspendRebuild() {
  return sendDriveRequest(*this, "suspendRebuild", "VX_DCMD_PD_REBUILD_SUSPEND_RESUME",
                          VX_DCMD_PD_REBUILD_SUSPEND_RESUME, 0);
}
uint32_t PdDataVki::resumeRebuild() {
  // Same opcode as suspendRebuild. Only this word tells the two apart, so swapping the values
  // would pause instead of resume.
  return sendDriveRequest(*this, "resumeRebuild", "VX_DCMD_PD_REBUILD_SUSPEND_RESUME",
                          VX_DCMD_PD_REBUILD_SUSPEND_RESUME, 1);
}
uint32_t PdDataVki::suspendCopyBack() {
  return sendDriveRequest(*this, "suspendCopyBack", "VX_DCMD_PD_COPYBACK_SUSPEND_RESUME",
                          VX_DCMD_PD_COPYBACK_SUSPEND_RESUME, 0);
}
uint32_t PdDataVki::resumeCopyBack() {
  return sendDriveRequest(*this, "resumeCopyBack", "VX_DCMD_PD_COPYBACK_SUSPEND_RESUME",
                          VX_DCMD_PD_COPYBACK_SUSPEND_RESUME, 1);
}

// The locate request names the device id alone, the value beside it.
uint32_t PdDataVki::startLocate(uint16_t value) {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::startLocate) calling VX_DCMD_PD_LOCATE_START ",
         pdInfo_->device_id);
  // The value takes the high half, where other requests carry the sequence number: id 0x0012 with
  // value 5 gives 0x00050012. Using referenceOf here would send the sequence number as the value.
  DcmdVkiDpParams request(VX_DCMD_PD_LOCATE_START, uint32_t(pdInfo_->device_id) | uint32_t(value) << 16, 0, 0,
                          DpBuffer(), 0, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}

uint32_t PdDataVki::stopLocate() {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::stopLocate) calling VX_DCMD_PD_LOCATE_STOP ",
         pdInfo_->device_id);
  DcmdVkiDpParams request(VX_DCMD_PD_LOCATE_STOP, pdInfo_->device_id, 0, 0, DpBuffer(), 0, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}

// Drives are not spun down by a request of their own here.
uint32_t PdDataVki::spinDown() {
  // Nothing is sent, so the failure returned says nothing about the drive's condition.
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::spinDown)", pdLoggedId(*this));
  return kStatusFailure;
}

// A change to the state the drive already has is refused unsent; a success is kept in the held
// drive information.
uint32_t PdDataVki::setState(uint8_t state) {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  // The comparison is with the held information, not with a fresh answer from the drive. The
  // refusal looks like any other failure to the caller.
  if (pdInfo_->fw_state == state) return kStatusFailure;
  DcmdVkiDpParams request(VX_DCMD_PD_STATE_SET, referenceOf(*pdInfo_), state, 0, DpBuffer(), 0, 0, 0);
  status = static_cast<uint32_t>(getController()->sendCommand(&request));
  appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::setState) reqState=%d retCode=%d",
         pdInfo_->device_id, state, status);
  // Without this, asking for the same state again would be compared with the old one and sent a
  // second time, and a change back to the old state would be refused.
  if (status == 0) pdInfo_->fw_state = state;
  return status;
}

// Word 0 the target's reference, word 1 this drive's (the source).
uint32_t PdDataVki::startCopyBack(PhysicalDevice *target) {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  if (target == nullptr) return kStatusFailure;
  uint32_t targetRef = 0;
  // The target fetches its own information for the reference. If that fails, its status is
  // returned and nothing is sent.
  if ((status = target->getVxPdRef(&targetRef)) != 0) return status;
  // The order is the reverse of what the other requests suggest, as word 0 elsewhere names this
  // drive. Exchanging the two would copy in the wrong direction.
  DcmdVkiDpParams request(VX_DCMD_PD_COPYBACK_START, targetRef, referenceOf(*pdInfo_), 0, DpBuffer(), 0, 0, 0);
  status = static_cast<uint32_t>(getController()->sendCommand(&request));
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::isCopyBackAllowedToStart) DCMD=VX_DCMD_PD_COPYBACK_START return with=%d",
         pdInfo_->device_id, status);
  return status;
}

// Shares its opcode with startSecureErase; the type in byte 4 selects the operation. Bytes 5 and
// 6, which hold the patterns there, stay zero here.
uint32_t PdDataVki::startSanitize(uint8_t type, uint8_t *flag) {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  uint8_t mailbox[12] = {};
  const uint32_t reference = referenceOf(*pdInfo_);
  std::memcpy(mailbox, &reference, sizeof reference);
  mailbox[4] = type;
  // The flag is optional: a null pointer counts as 0, and any value other than 0 is sent as 1.
  mailbox[7] = flag != nullptr && *flag != 0 ? 1 : 0;
  DcmdVkiDpParams request(VX_DCMD_PD_SECURE_ERASE_START, mailbox, DpBuffer(), 0, 0, 0);
  status = static_cast<uint32_t>(getController()->sendCommand(&request));
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::startSanitize) start sanitize VX_DCMD_PD_SECURE_ERASE_START retCode=%d",
         pdInfo_->device_id, status);
  return status;
}

uint32_t PdDataVki::startSecureErase(uint8_t type, uint8_t patternA, uint8_t patternB) {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  uint8_t mailbox[12] = {};
  const uint32_t reference = referenceOf(*pdInfo_);
  std::memcpy(mailbox, &reference, sizeof reference);
  mailbox[4] = type;
  // Zero means that no pattern was given, so a pattern of zeros cannot be requested. Patterns 0
  // and 0x0F are sent as 0xAA and 0x0F.
  mailbox[5] = patternA != 0 ? patternA : kPatternADefault;
  mailbox[6] = patternB != 0 ? patternB : kPatternBDefault;
  DcmdVkiDpParams request(VX_DCMD_PD_SECURE_ERASE_START, mailbox, DpBuffer(), 0, 0, 0);
  status = static_cast<uint32_t>(getController()->sendCommand(&request));
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::startSecureErase) start erase VX_DCMD_PD_SECURE_ERASE_START retCode=%d",
         pdInfo_->device_id, status);
  return status;
}

// The held drive is the replacement. Its reference fills bytes 0 to 3, the array reference bytes 4
// and 5, and the row byte 6.
uint32_t PdDataVki::replaceMissingDrive(uint16_t arrayRef, uint8_t row) {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  uint8_t mailbox[12] = {};
  const uint32_t reference = referenceOf(*pdInfo_);
  std::memcpy(mailbox, &reference, sizeof reference);
  // Copied as bytes in the host's own order, like the reference before it.
  std::memcpy(mailbox + 4, &arrayRef, sizeof arrayRef);
  mailbox[6] = row;
  DcmdVkiDpParams request(VX_DCMD_PD_MISSING_REPLACE, mailbox, DpBuffer(), 0, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}

// A drive whose information cannot be read answers the fetch's status (not success).
uint32_t PdDataVki::queryPdInfo() {
  uint32_t status = getVxPdInfo();
  if (status != 0) return status;
  // No data buffer goes with the request, so only the status comes back and the held information
  // stays as it was.
  DcmdVkiDpParams request(VX_DCMD_PD_INFO_QUERY, referenceOf(*pdInfo_), 0, 0, DpBuffer(), 0, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}

// Mailbox bytes 0 and 1 the drive's device id, byte 3 the function.
uint32_t PdDataVki::sendTaskManagement(uint8_t type) {
  // Only the device id is needed, so this asks getDeviceId and not for the full drive information,
  // and no sequence number is sent.
  uint16_t deviceId = 0;
  const uint32_t status = getDeviceId(&deviceId);
  if (status != 0) return status;
  if (getController() == nullptr) return kStatusFailure;
  uint8_t mailbox[12] = {};
  // Split by hand, low byte first: id 0x0123 becomes 0x23 and 0x01. Byte 2 stays zero.
  mailbox[0] = static_cast<uint8_t>(deviceId & 0xFF);
  mailbox[1] = static_cast<uint8_t>(deviceId >> 8);
  mailbox[3] = type;
  DcmdVkiDpPrvParams request(VX_DCMD_PD_STATE_SET_PRV, mailbox, DpBuffer(), 0, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}
