// Hiding and showing a virtual drive's whole drive group (flag byte 1): one request each, with
// the LD reference in mailbox bytes 0-3, no data; the firmware's status as it comes.
#include "access/controller.h"
#include "access/dcmd_opcodes.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/vd/vd_data_vki.h"

namespace {

constexpr uint8_t kWholeGroup = 1;

uint32_t sendGroupRequest(Controller *controller, const VdIdVki *id, uint32_t opcode) {
  if (controller == nullptr || id == nullptr) return kStatusFailure;
  appLog(AppLogLevel::INFO, "VdDataVki::startVdOperations type=%d opcode=%lx", id->getTargetId(),
         static_cast<unsigned long>(opcode));
  uint8_t mailbox[12] = {};
  mailbox[0] = id->getTargetId();
  mailbox[2] = static_cast<uint8_t>(id->getSeqNum() & 0xFF);
  mailbox[3] = static_cast<uint8_t>(id->getSeqNum() >> 8);
  mailbox[4] = kWholeGroup;
  DcmdVkiDpParams request(opcode, mailbox, DpBuffer(), 0, 0, 0);
  return static_cast<uint32_t>(controller->sendCommand(&request));
}

} // namespace

uint32_t VdDataVki::HideDG() { return sendGroupRequest(getController(), vdId(), VX_DCMD_LD_HIDE); }
uint32_t VdDataVki::UnHideDG() { return sendGroupRequest(getController(), vdId(), VX_DCMD_LD_UNHIDE); }
