/*
 * Saves a controller's configuration to a file or loads one back, by handing the file name to the
 * RAID manager. process chooses saveCFG or restoreCFG by the command's token, and both begin with
 * readyManager, which must succeed before the manager is used. Each returns a status and leaves a
 * message in the text it is given, and process passes the pair to handleOuput at the end.
 */
#include "commands/config/set_get_config_cp.h"

#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/config/cfg_file.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "wire/vki/vx_pd_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SetGetConfigCp);

namespace {

// An absent option gives an empty name, which the callers pass on as it is.
std::string fileNameOf(KeyValueList *options) {
  KeyValue *file = options != nullptr ? options->findKey(TOKEN_FILEPATH, 0) : nullptr;
  return file != nullptr ? file->getValue() : std::string();
}

}  // namespace

int32_t SetGetConfigCp::readyManager(CpController *controller, RaidManager **manager, std::string *text) {
  kit::Session session;
  const bool opened = session.open(*this, controller, {"Failed to get RAID Manager Instance", nullptr});
  *manager = session.manager;
  // The text stays untouched on this path, because the failure has already been printed. Callers
  // must not use *manager unless the result is 0.
  if (!opened) return session.ended();
  if ((*manager)->initialize() != 0) {
    *text = "Failed to initialize RM";
    return kStatusSignedFailure;
  }
  return 0;
}

SetGetConfigCp::SetGetConfigCp() { *operationName = "Adapter configuration"; }

int32_t SetGetConfigCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SetGetConfigCp::process");
  // Starts as a failure, so a token that is neither get nor set ends as one, with an empty text.
  int32_t status = kStatusSignedFailure;
  std::string text;
  if (command == nullptr) return handleOuput(status, text);
  appLog(AppLogLevel::INFO, "SetGetConfigCp::process processing tokenID=%d", command->getTokenId());
  KeyValueList options(*command);
  if (command->getTokenId() == TOKEN_GET) {
    status = saveCFG(controller, &options, &text);
  } else if (command->getTokenId() == TOKEN_SET) {
    status = restoreCFG(controller, &options, &text);
  }
  return handleOuput(status, text);
}

// The drives are looked at before saveConfiguration is called, so a refusal because of a rebuild
// leaves the file unwritten.
int32_t SetGetConfigCp::saveCFG(CpController *controller, KeyValueList *options, std::string *text) {
  appLog(AppLogLevel::INFO, "Entering SetGetConfigCp::saveCFG");
  RaidManager *manager = nullptr;
  if (const int32_t failed = readyManager(controller, &manager, text)) return failed;
  ArrayList<PhysicalDevice *> *drives = nullptr;
  if (manager->getPdList(&drives) != 0 || drives == nullptr) {
    *text = "Failed to get pdlist";
    return kStatusSignedFailure;
  }
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    PhysicalDevice *pd = drives->get(i);
    // Starts as missing, and drives that are missing or cannot be queried are skipped without
    // their state being asked.
    uint8_t missing = 1;
    if (pd == nullptr || pd->isPdMissing(&missing) != 0 || missing != 0) continue;
    uint16_t state = 0;
    // One rebuilding drive is enough to refuse the save. A state that cannot be read does not
    // block it.
    if (pd->getFwState(&state) == 0 && state == VX_PD_STATE_REBUILD) {
      *text = "Rebuild is going on. Please save config later";
      return kStatusSignedFailure;
    }
  }
  // The temporary name lives until the end of this statement, which covers the call; the pointer
  // must not be kept in a variable for later use.
  const uint32_t status = manager->saveConfiguration(fileNameOf(options).c_str());
  appLog(AppLogLevel::INFO, "SetGetConfigCp::saveCFG saveConfiguration returned with %d",
         static_cast<int32_t>(status));
  if (status != 0) {
    *text = "Failed to get config data";
    // The caller sees one general failure code; the manager's own status appears only in the log
    // line above.
    return kStatusSignedFailure;
  }
  *text = "Config data is saved to the file";
  return 0;
}

int32_t SetGetConfigCp::restoreCFG(CpController *controller, KeyValueList *options,
                                   std::string *text) {
  appLog(AppLogLevel::INFO, "Entering SetGetConfigCp::restoreCFG");
  RaidManager *manager = nullptr;
  // Only the manager is prepared here; unlike a save, a restore does not check for rebuilding
  // drives itself.
  if (const int32_t failed = readyManager(controller, &manager, text)) return failed;
  const uint32_t status = manager->restoreConfiguration(fileNameOf(options).c_str());
  appLog(AppLogLevel::INFO, "SetGetConfigCp::restoreCFG returned with %d", static_cast<int32_t>(status));
  if (status != 0) {
    // -1, -2 and codes without a text leave the operation's own "Failed." line; a file
    // refused for a property out of bounds names it.
    *text = getfwerrordescription(static_cast<int32_t>(status));
    // Tested after the firmware's text so that the refusal, which is more exact, replaces it.
    if (!lastCfgFileRefusal().empty()) *text = lastCfgFileRefusal();
    return kStatusSignedFailure;
  }
  *text = "Config data is restored to the adapter";
  return 0;
}
