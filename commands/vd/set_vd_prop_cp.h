// SetVdPropCp: /cx/vx set <property>=<value> ... on the firmware-frame RAID controllers (also
// /cx/jbodx set ...): for each named drive the property options in command-line order, each
// with its checks and its own write, one result row per drive and property under "Detailed
// Status" (printed also on success).
//
// The properties block of a drive stays held for the command, so each write carries the
// earlier options' changes too; a write the firmware refuses leaves the block as the
// controller has it.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;
class VirtualDisk;

class SetVdPropCp : public kit::RaidProcessor<SetVdPropCp, TOKEN_CPID_SET_VD_PROPERTY> {
 public:
  SetVdPropCp() {}
  ~SetVdPropCp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;

  // 0 when the drive is of the kind the command names, else -1 (with a row unless all).
  int32_t validateIsVDorEPD(VirtualDisk *vd, bool targetIsVd, const std::string &property,
                            bool all, uint16_t targetId, bool epdNotJbod);
  // {"VD"|"EPD"|"JBOD", "Property", "Value", "Status", "ErrCd", "ErrMsg"}.
  void fillResultRow(uint8_t targetId, const std::string &property, const std::string &value,
                     int32_t code, const std::string &message, json::Object &row);
  // The description an operation recorded as the command's, which is emptied.
  std::string takeDescription();

 private:
  struct Course;
  // The steps of the command; each false (or a non-zero stop) ends it with *result.
  bool openAdapter(Course &course, int32_t *result);
  bool readTargets(Course &course, CmdObject *command, int32_t *result);
  // The i-th drive of the command with every option: 0, or the status that ends the command.
  int32_t setTarget(Course &course, uint32_t i);
  int32_t finish(Course &course);

  bool targetIsVd_ = false;
  bool epdNotJbod_ = true;
};
