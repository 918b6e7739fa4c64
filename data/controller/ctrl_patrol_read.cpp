// Patrol read started, stopped, paused and resumed, and the battery's learn cycle: requests
// sent at once, without data.
#include "data/controller/adapter_data_vki.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/opcodes.h"

namespace {

constexpr uint8_t kSuspend = 0;
constexpr uint8_t kResume = 1;

}  // namespace

uint32_t AdapterDataVki::startPr() {
  CTRL_ENTER("startPr");
  return sendDcmd(VX_DCMD_CTRL_PR_START, DpBuffer(), 0);
}

uint32_t AdapterDataVki::stopPr() {
  CTRL_ENTER("stopPr");
  return sendDcmd(VX_DCMD_CTRL_PR_STOP, DpBuffer(), 0);
}

uint32_t AdapterDataVki::suspendPr() {
  CTRL_ENTER("suspendPr");
  DcmdMailbox mailbox;
  // Pausing and resuming share one opcode; byte 0 of the mailbox alone tells them apart, 0 here
  // and 1 in resumePr.
  mailbox.setByte(0, kSuspend);
  return sendDcmd(VX_DCMD_CTRL_PR_SUSPEND_RESUME, &mailbox, DpBuffer(), 0);
}

uint32_t AdapterDataVki::resumePr() {
  CTRL_ENTER("resumePr");
  DcmdMailbox mailbox;
  mailbox.setByte(0, kResume);
  return sendDcmd(VX_DCMD_CTRL_PR_SUSPEND_RESUME, &mailbox, DpBuffer(), 0);
}

uint32_t AdapterDataVki::startManualLearnCycle() {
  CTRL_ENTER("startManualLearnCycle");
  return sendDcmd(VX_DCMD_BBU_LEARN, DpBuffer(), 0);
}

uint32_t AdapterDataVki::setBatteryAutoLearnMode(uint8_t *mode) {
  CTRL_ENTER("setBatteryAutoLearnMode");
  if (mode == nullptr) return kStatusFailure;
  // The record is loaded first because the request below carries all of it, not just the mode. If
  // the load fails, its status is returned and nothing is sent.
  const uint32_t status = getBBUProperties();
  if (status != 0) return status;
  // A zero status alone is not relied on: the record must also be held before it is dereferenced.
  if (!bbuProperties_.held()) return kStatusFailure;
  // Only this field changes, so the other battery settings go back as the held record has them.
  bbuProperties_->auto_learn_mode = *mode;
  return sendDcmd(VX_DCMD_BBU_SET_PROPERTIES, DpBuffer(*bbuProperties_.get()), 0);
}
