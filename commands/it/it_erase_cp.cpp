#include "commands/it/it_erase_cp.h"

#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/status.h"
#include "data/it/it_flash.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITEraseCp);

namespace {

constexpr uint16_t kEraseKinds[] = {15, 16};

}  // namespace

ITEraseCp::ITEraseCp(uint16_t) {}

ITEraseCp *ITEraseCp::create(uint16_t kind) {
  if (!isAcceptedKind(kEraseKinds, kind)) return nullptr;
  return new (std::nothrow) ITEraseCp(kind);
}

ArrayList<unsigned short> *ITEraseCp::getSubTokenIdList() {
  const uint16_t ids[] = {TOKEN_CPID_CTRL_ERASE};
  return makeIdList(ids, 1);
}

int32_t ITEraseCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITEraseCp::process");
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  uint32_t type = 0;
  uint32_t ctrlId = 0;
  if (command == nullptr || !ITUtils::libraryIds(device, &type, &ctrlId) || !ITFlash::available(type)) {
    return handleOuput(kStatusSignedFailure, "Failed to get TarnLIB data provider");
  }
  if (KeyValueList(*command).countKey(TOKEN_PERCONFPAGE) == 0) {
    return handleOuput(kStatusSignedFailure, "Unsupported erase option");
  }
  appLog(AppLogLevel::INFO, "ITEraseCp::process - Erase option:%d", kItErasePersistentPages);
  printCtMessage(CT_MSG_TEXT, "Erasing.Please wait...\n");
  const int32_t status = ITFlash::erase(type, ctrlId, kItErasePersistentPages);
  if (status != 0) {
    handleOuput(status, "Erase operation Failed\n");
    return kStatusSignedFailure;
  }
  handleOuput(0, "PERCONFPAGE Erase Successful");
  appLog(AppLogLevel::INFO, "Exiting ITEraseCp::process");
  return 0;
}
