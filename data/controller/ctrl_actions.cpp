// Controller actions: requests that make the controller do something at once.
#include "access/dcmd_opcodes.h"
#include "data/controller/adapter_data_vki.h"
#include "data/controller/adapter_data_vki_impl.h"

// Restart (mailbox byte 1; byte 0, the shutdown, stays 0).
uint32_t AdapterDataVki::adpRestart(uint8_t restart) {
  CTRL_ENTER("adpRestart");
  DcmdMailbox mailbox;
  mailbox.setByte(1, restart);
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_SHUTDOWN, &mailbox, DpBuffer(), 0);
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::adpRestart retCode = %u", status);
  return status;
}
