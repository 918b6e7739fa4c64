/*
 * Clears the persistent configuration pages from the adapter's flash. A library session is opened
 * first, then the option is checked, then the erase is sent, and a failure at one step ends the
 * command before the next.
 */
#include "commands/it/it_erase_cp.h"

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/status.h"
#include "data/it/it_flash.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITEraseCp);

int32_t ITEraseCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITEraseCp::process");
  kit::LibrarySession session;
  if (!session.open(*this, controller, command, {"Failed to get TarnLIB data provider", true})) {
    return session.ended();
  }
  // Tested after the session is open, so a session failure is reported ahead of an unsupported
  // option.
  if (KeyValueList(*command).countKey(TOKEN_PERCONFPAGE) == 0) {
    return handleOuput(kStatusSignedFailure, "Unsupported erase option");
  }
  appLog(AppLogLevel::INFO, "ITEraseCp::process - Erase option:%d", kItErasePersistentPages);
  printCtMessage(CT_MSG_TEXT, "Erasing.Please wait...\n");
  const int32_t status = ITFlash::erase(session.type, session.ctrlId, kItErasePersistentPages);
  if (status != 0) {
    // The message carries the library's status, but the command itself answers -1.
    handleOuput(status, "Erase operation Failed\n");
    return kStatusSignedFailure;
  }
  handleOuput(0, "PERCONFPAGE Erase Successful");
  appLog(AppLogLevel::INFO, "Exiting ITEraseCp::process");
  return 0;
}
