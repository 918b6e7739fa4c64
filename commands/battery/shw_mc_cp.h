// ShwMcCp: "korbcli /cx show energypack" (or "ep"): the state of the controller's energy pack,
// its battery or cache-protection module, as one word from the module's firmware status.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class CpController;

class ShwMcCp : public VWCliRootCp {
 public:
  explicit ShwMcCp(uint16_t kind);
  ~ShwMcCp() override {}

  // A new processor for any controller kind (null only when memory runs out).
  static ShwMcCp *create(uint16_t kind);
  // The command-processor id of the energy-pack view (100); the caller deletes the list.
  static ArrayList<unsigned short> *getSubTokenIdList();

  // 0 after the report, -1 or a firmware status after a refusal.
  int32_t process(CpController *controller, CmdObject *command) override;

  // Sets the row's "Property" "State" and "Value" the state word.
  static void addStateRow(const std::string &state, json::Object &row);
  // The state word of a firmware status word: the first of bits 0 "Missing", 3 "charging",
  // 9 and 10 "Failed", 19 "Missing cable" that is set, else "Optimal".
  static const char *stateWord(uint32_t fwStatus);

 private:
  Adapter *adapter = nullptr;
};
