// StartDiagCp: "korbcli /cx start diag [duration=<s>] [type=<t>]" (command-processor id 57)
// runs the controller's built-in diagnostic: type 0 the self-test of a RAID controller
// (kind 7), type 1 the PHY loop-back test where the build enables it. The firmware request
// returns once the test has run for the duration; at most 180 seconds are accepted.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;

// Whether the PHY loop-back test (type 1) is served: off in the standard build
// (KORB_PHY_LOOPBACK_DIAG=1 turns it on); tests switch it.
extern bool phyLoopbackDiagEnabled;

class StartDiagCp : public VWCliRootCp {
 public:
  static constexpr uint32_t kMaxDurationS = 180;

  explicit StartDiagCp(uint16_t kind);
  ~StartDiagCp() override {}

  // A new processor for kinds 7, 15 and 16, else null.
  static StartDiagCp *create(uint16_t kind);
  // The command-processor id 57; the caller deletes the list.
  static ArrayList<unsigned short> *getSubTokenIdList();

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
