// StartDiagCp: "korbcli /cx start diag [duration=<s>] [type=<t>]" (command-processor id 57)
// runs the controller's built-in diagnostic: type 0 the self-test of a RAID controller
// (kind 7), type 1 the PHY loop-back test where the build enables it. The firmware request
// returns once the test has run for the duration; at most 180 seconds are accepted.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"

class CmdObject;
class CpController;

// Whether the PHY loop-back test (type 1) is served: off in the standard build
// (KORB_PHY_LOOPBACK_DIAG=1 turns it on); tests switch it.
extern bool phyLoopbackDiagEnabled;

// The firmware-frame RAID controllers and the library's adapters.
using DiagKinds = kit::KindSet<CP_KIND_QEN_SAS_HWR, kit::kLibraryKinds[0], kit::kLibraryKinds[1]>;

class StartDiagCp : public kit::KindsProcessor<StartDiagCp, DiagKinds, TOKEN_CPID_CTRL_START_DIAG> {
 public:
  static constexpr uint32_t kMaxDurationS = 180;

  // The test's status, or -1 for a refusal.
  int32_t process(CpController *controller, CmdObject *command) override;

  // {"Ctrl", "Property" "Adapter Diagnostic", "Value" duration}.
  static void fillSuccessRow(uint8_t ctrl, uint32_t duration, json::Object &row);

 private:
  // The loop-back test of a library adapter (kinds 15 and 16).
  int32_t libraryLoopback(CpController *controller, uint32_t duration);
  // The loop-back's rows, description and status, for both kinds.
  int32_t loopbackOutcome(int32_t status, bool allAt12G, uint32_t duration, json::Array &rows);
};
