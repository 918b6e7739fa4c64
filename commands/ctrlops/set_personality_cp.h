// SetPersonalityCp: the auto-configuration behaviour for new drives and the personality
// options, in one write of the auto-configuration record (command-processor id 78):
//   /cx set personality behavior=<none|jbod|singlepdr|epd> [sesmgmt=on|off] [securesed=on|off]
//       [multipath=on|off] [multiinit=on|off] [discardpinnedcache=<n>] [failpdonreadme=on|off]
//       [lowlatency=low|off] [immediate]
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
struct VX_AUTO_CONFIG_PARAMS;

class SetPersonalityCp : public kit::RaidProcessor<SetPersonalityCp, TOKEN_CPID_SET_PERSONALITY> {
 public:
  explicit SetPersonalityCp(uint16_t kind);
  ~SetPersonalityCp() override;

  // -1 for a refusal, a failed read's status, else the write's status with 116 counted as 0.
  int32_t process(CpController *controller, CmdObject *command) override;

  static void fillResultRow(uint8_t controllerNumber, uint32_t status, std::string method,
                            std::string text, json::Object &row);

  // Applies one option to the record: its row label, or null for a key that is no option.
  static const char *applyOption(uint16_t key, const std::string &upperValue, int32_t intValue,
                                 uint32_t oem, VX_AUTO_CONFIG_PARAMS &params);
  // The behaviour mode of a value word (upper-cased) and the text its row shows.
  static uint16_t behaviourMode(const std::string &upperValue, std::string *shown);
};
