// The version processor: prints the version banner for each parsed object of the legacy
// version query, after a firmware command to the controller the object names.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "dispatch/command_processor.h"

// The version banner's format: the program name and the version text.
extern const char kVersionBannerFormat[];  // "\n      %s Controller Management Utility Ver %s\n\n"

class AppVersionCp : public CommandProcessor {
 public:
  AppVersionCp() {}
  ~AppVersionCp() override {}

  // A new processor whatever the kind; null only when memory runs out.
  static CommandProcessor *create(uint16_t kind);
  // V, HELP, H and ?: the root-registry words of the version query; the caller deletes it.
  static ArrayList<unsigned short> *getTokenIdList();

  // The version query's objects are no command objects: they arrive here.
  int32_t processParsed(CpController *controller, ParsedObject *parsed) override;
  int32_t process(CpController *controller, CmdObject *command) override;
};
