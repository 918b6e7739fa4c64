/*
 * Answers the version query with a banner. Both entries end in processParsed, which first sends
 * one OEM read to the controller, if there is one, and then prints the program name and version
 * whatever that read gave.
 */
#include "dispatch/app_version_cp.h"

#include <cstdio>
#include <new>

#include "access/controller.h"
#include "access/ctrl_records.h"
#include "cli/build_config.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/print_string.h"
#include "core/version.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"

const char kVersionBannerFormat[] = "\n      %s Controller Management Utility Ver %s\n\n";

KORB_REGISTER_ROOT_PROCESSOR(CP_SET_VERSION, AppVersionCp);

CommandProcessor *AppVersionCp::create(uint16_t) { return new (std::nothrow) AppVersionCp(); }

ArrayList<unsigned short> *AppVersionCp::getTokenIdList() {
  ArrayList<unsigned short> *ids = new (std::nothrow) ArrayList<unsigned short>(4);
  if (ids == nullptr) return nullptr;
  for (uint16_t id : {TOKEN_APPVERSION, TOKEN_HELP, TOKEN_HELP_SHT, TOKEN_Q_MARK}) ids->add(id);
  return ids;
}

// The base processParsed calls process, so this forwarding relies on the override below: without
// it the two would call each other without end.
int32_t AppVersionCp::process(CpController *controller, CmdObject *command) {
  return processParsed(controller, command);
}

int32_t AppVersionCp::processParsed(CpController *controller, ParsedObject *parsed) {
  if (parsed == nullptr) return -1;
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  if (device != nullptr) {
    // The reply and the status change nothing: the banner follows in every case.
    uint8_t reply[24] = {};
    ctrl_records::readOemPrivate(device, DpBuffer(reply));
  }
  // snprintf cuts a longer banner to 511 characters and the terminator.
  char banner[512];
  std::snprintf(banner, sizeof banner, kVersionBannerFormat, getProgramName(true), kCliVersion);
  printString(banner);
  return 0;
}
