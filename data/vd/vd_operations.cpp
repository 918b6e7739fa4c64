// VdDataVki: the virtual drive's operations on the firmware. Each is one DCMD that carries the
// LD reference (target id, 0, sequence number) in mailbox bytes 0-3; its status is the
// operation's. The object keeps no state about running operations: the firmware does.
#include <cstring>
#include <memory>
#include <new>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/config/cfg_view.h"
#include "data/config/vki_data.h"
#include "data/vd/vd_data_vki.h"
#include "model/physical_device.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_ld_info.h"

namespace {

constexpr uint32_t kMirrorQueryFirstBytes = 872;

}  // namespace

// What the flag means depends on the opcode, so each caller must pass a matching pair. The status
// of sendLdRequest is returned unchanged.
uint32_t VdDataVki::startVdOperations(uint32_t opcode, uint8_t flag) {
  appLog(AppLogLevel::INFO, "VdDataVki::startVdOperations type=%d opcode=%lx", targetId(),
         static_cast<unsigned long>(opcode));
  return sendLdRequest(opcode, flag);
}

uint32_t VdDataVki::startCC() { return startVdOperations(VX_DCMD_LD_CC_START, 0); }
uint32_t VdDataVki::abortCC() { return startVdOperations(VX_DCMD_LD_CC_ABORT, 0); }
// Fast and full initialization share one opcode; only the flag tells them apart, 0 for fast and 1
// for full.
uint32_t VdDataVki::startFastInit() { return startVdOperations(VX_DCMD_LD_INIT_START, 0); }
uint32_t VdDataVki::startFullInit() { return startVdOperations(VX_DCMD_LD_INIT_START, 1); }
uint32_t VdDataVki::abortInit() { return startVdOperations(VX_DCMD_LD_INIT_ABORT, 0); }
// Here and for reconstruction below, one opcode serves both directions: flag 0 suspends, flag 1
// resumes.
uint32_t VdDataVki::suspendCCBGI() { return startVdOperations(VX_DCMD_LD_CC_SUSPEND_RESUME, 0); }
uint32_t VdDataVki::resumeCCBGI() { return startVdOperations(VX_DCMD_LD_CC_SUSPEND_RESUME, 1); }
uint32_t VdDataVki::suspendRecon() { return startVdOperations(VX_DCMD_LD_RECON_SUSPEND_RESUME, 0); }
uint32_t VdDataVki::resumeRecon() { return startVdOperations(VX_DCMD_LD_RECON_SUSPEND_RESUME, 1); }
uint32_t VdDataVki::TransportDG(uint32_t options) {
  // Only the low byte of the options reaches the mailbox: 0x0102 is sent as 2.
  return startVdOperations(VX_DCMD_LD_TRANSPORT_READY, static_cast<uint8_t>(options));
}
uint32_t VdDataVki::TransportClear() { return startVdOperations(VX_DCMD_LD_TRANSPORT_CLEAR, 0); }

uint32_t VdDataVki::clearVdBadBlock() {
  appLog(AppLogLevel::INFO, "VdDataVki::clearVdBadBlock type=%d opcode=%lx", targetId(),
         static_cast<unsigned long>(VX_DCMD_LD_BBM_CLEAR));
  return sendLdRequest(VX_DCMD_LD_BBM_CLEAR, 0);
}

uint32_t VdDataVki::startSecureErase(uint8_t type, uint8_t patternA, uint8_t patternB,
                                     uint8_t option) {
  // This request needs a second mailbox word, so it is built here instead of through
  // sendLdRequest, and the controller must be checked before it is dereferenced below.
  if (getController() == nullptr || vdId_ == nullptr) return kStatusFailure;
  // A pattern of 0 means the firmware's own pattern.
  const uint32_t word1 = uint32_t(type) | uint32_t(patternA != 0 ? patternA : 0xAA) << 8 |
                         uint32_t(patternB != 0 ? patternB : 0x55) << 16 | uint32_t(option) << 24;
  // The second word holds type, pattern A, pattern B and option from the low byte up. Type 1 with
  // both patterns 0 and option 0 gives 0x0055AA01.
  DcmdVkiDpParams request(VX_DCMD_LD_SECURE_ERASE_START, ldReference(), word1, 0, DpBuffer(), 0, 0,
                          0);
  const uint32_t status = static_cast<uint32_t>(getController()->sendCommand(&request));
  appLog(AppLogLevel::INFO, "VdDataVki::startSecureErase ID=%d retcode=%d", targetId(), status);
  return status;
}

uint32_t VdDataVki::stopSecureErase() {
  const uint32_t status = sendLdRequest(VX_DCMD_LD_SECURE_ERASE_ABORT, 0);
  appLog(AppLogLevel::INFO, "VdDataVki::stopSecureErase ID=%d retcode=%d", targetId(), status);
  return status;
}

uint32_t VdDataVki::setConsistentState(uint32_t state) {
  if (getController() == nullptr) return kStatusFailure;
  // The first word is the bare target id, without the sequence number the other requests carry,
  // and only the low byte of the state is sent.
  DcmdVkiDpPrvParams request(VX_DCMD_LD_SET_CONSISTENT_STATE, targetId(), state & 0xFF, 0,
                             DpBuffer(), 0, 0, 0);
  const uint32_t status = static_cast<uint32_t>(getController()->sendCommand(&request));
  appLog(AppLogLevel::EVERYTHING, "VdDataVki::setConsistentState targetId=%d, state=%d retCode=%d",
         targetId(), state & 0xFF, status);
  return status;
}

uint32_t VdDataVki::startRecons(uint8_t level, uint8_t type, List<PhysicalDevice *> *drives,
                                uint8_t perCent) {
  appLog(AppLogLevel::INFO, "VdDataVki::startRecons ID=%dtype=%d perCentage=%d", targetId(), type,
         perCent);
  if (getController() == nullptr || vdId_ == nullptr) return kStatusFailure;
  // A null list counts as no drives, and the request still goes out with a drive count of 0.
  const uint16_t count = drives != nullptr ? drives->getCount() : 0;
  // The record has room for 32 drives: a longer list is refused, never cut.
  if (count > kVxLdReconMaxDrives) return kStatusFailure;
  VX_LD_RECON recon;
  // Unused drive slots must go out as zeros, and so must per_cent for types 1 and 2, which never
  // set it.
  std::memset(&recon, 0, sizeof recon);
  for (uint16_t i = 0; i < count; ++i) {
    PhysicalDevice *pd = drives->get(i);
    uint16_t deviceId = 0, seq = 0;
    // One drive that is null or cannot give its device id or sequence number refuses the whole
    // operation. Nothing has been sent at this point, so the virtual drive is unchanged.
    if (pd == nullptr || pd->getDeviceId(&deviceId) != 0 || pd->getSeqNum(&seq) != 0) {
      return kStatusFailure;
    }
    recon.drives[i].device_id = deviceId;
    recon.drives[i].seq_num = seq;
  }
  recon.drive_count = static_cast<uint8_t>(count);
  // Any type other than 1 or 2 is sent as 0, and only then does the percentage count: type 5 with
  // 30 percent goes out as type 0 with 30.
  if (type == 1 || type == 2) {
    recon.type = type;
  } else {
    recon.type = 0;
    recon.per_cent = perCent;
  }
  // The reference is taken once and used both in the record and in the mailbox, so the two cannot
  // differ.
  const uint32_t ref = ldReference();
  std::memcpy(&recon.ld_ref, &ref, sizeof ref);
  recon.new_prl = level;
  DcmdVkiDpParams request(VX_DCMD_LD_RECON_START, ref, 0, 0, DpBuffer(recon), 0, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}

uint32_t VdDataVki::VdBreakMirror() {
  appLog(AppLogLevel::INFO, "VdDataVki::VdBreakMirror ID=%d ", targetId());
  return sendLdRequest(VX_DCMD_LD_BREAK_MIRROR, 0);
}

uint32_t VdDataVki::VdJoinMirror(uint8_t option) {
  appLog(AppLogLevel::INFO, "VdDataVki::VdJoinMirror ID=%d ", targetId());
  return sendLdRequest(VX_DCMD_LD_JOIN_MIRROR, option);
}

// The configuration of a split mirror, in two reads: a first buffer with room for one array,
// one LD and one spare gives the sizes; the whole configuration follows when it is larger.
uint32_t VdDataVki::VdMirrorQuery(uint8_t **config) {
  // On success the caller owns *config, an array from new[] to be released with delete[]. On every
  // failure *config is left as it was.
  if (config == nullptr || getController() == nullptr || vdId_ == nullptr) return kStatusFailure;
  std::unique_ptr<uint8_t[]> first(new (std::nothrow) uint8_t[kMirrorQueryFirstBytes]());
  if (!first) return kStatusFailure;
  DcmdVkiDpParams probe(VX_DCMD_LD_MIRROR_QUERY, ldReference(), 0, 0,
                        DpBuffer(first.get(), kMirrorQueryFirstBytes), 0, 0, 0);
  uint32_t status = static_cast<uint32_t>(getController()->sendCommand(&probe));
  if (status != 0) return status;
  VX_CONFIG_DATA h;
  std::memcpy(&h, first.get(), sizeof h);
  // The counts and entry sizes come from the reply's header, so the size is kept in 64 bits until
  // it has been checked.
  const uint64_t size = CfgView::sizeFor(h.array_count, h.array_size, h.ld_count, h.ld_size,
                                         h.spare_count, h.spare_size);
  // A configuration of up to 872 bytes is already complete in the first buffer, which is handed
  // over without a second command.
  if (size <= kMirrorQueryFirstBytes) {
    *config = first.release();
    return 0;
  }
  // Bounded like the configuration read.
  if (size > kVxCfgMaxSize) return kStatusFailure;
  // Narrowing has to follow the bound check: a size of 4294967396 would otherwise turn into 100
  // and pass as a small buffer.
  const uint32_t length = static_cast<uint32_t>(size);
  std::unique_ptr<uint8_t[]> whole(new (std::nothrow) uint8_t[length]());
  if (!whole) return kStatusFailure;
  // The length is passed twice here, with the buffer and as an argument of its own, which the
  // first read leaves 0.
  DcmdVkiDpParams request(VX_DCMD_LD_MIRROR_QUERY, ldReference(), 0, 0,
                          DpBuffer(whole.get(), length), length, 0, 0);
  status = static_cast<uint32_t>(getController()->sendCommand(&request));
  // The buffer is still held by its unique_ptr, so a failed read frees it on return.
  if (status != 0) return status;
  *config = whole.release();
  return 0;
}

// Mailbox word 0 the target id, with the sequence number in its upper half.
uint32_t VdDataVki::readBbmLog(uint8_t *log, uint32_t length) {
  if (log == nullptr || vdId_ == nullptr || getController() == nullptr) return kStatusFailure;
  // Target id 5 with sequence number 3 gives 0x00030005.
  const uint32_t word = uint32_t(vdId_->getTargetId()) | uint32_t(vdId_->getSeqNum()) << 16;
  // The log is written straight into the caller's buffer, which must have room for length bytes
  // and stays the caller's.
  DcmdVkiDpParams request(VX_DCMD_LD_BBM_LOG_GET, word, 0, 0, DpBuffer(log, length), 0, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}
