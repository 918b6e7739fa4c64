// ITtestCp: "korbcli /cx compare firmware|bios|ssid|fwprodid ver=<text>" (command-processor
// ids 155 and 82) on an IT or IR3 adapter: the running firmware's or BIOS's version text, the
// PCI subsystem ids or the firmware image's product id against the value the user expects.
// Nothing on the adapter changes.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"

class CmdObject;
class CpController;

class ITtestCp : public kit::LibraryProcessor<ITtestCp, TOKEN_COMPARE, TOKEN_CPID_CTRL_TEST> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;

  // A hexadecimal text (x skipped, so a 0x prefix passes) into *value: 0, or 1 for a 17th
  // character or one that is no digit (*value then holds the digits read before it).
  static int parseHexValue(const char *text, uint64_t *value);
  // "vendor:device" in hexadecimal: the first two texts between colons (empty ones skipped),
  // each read as far as parseHexValue reads it; a missing one reads 0.
  static void parseSsid(const std::string &text, uint64_t *vendor, uint64_t *device);
};
