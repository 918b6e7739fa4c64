// ITSwCtAlCp: "korbcli /cx show all" (command-processor id 48) on an adapter of the in-house
// library (IT and IR3). Eleven sections that describe the adapter, the capabilities with the
// strip sizes, "Scheduled Tasks", the enclosure table and every drive's detailed report, in one
// report printed at the end: a step that fails leaves its failure row (the latest one wins)
// and the report goes on.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/vx_ctrl_info.h"

class CmdObject;
class Controller;
class CpController;
struct VX_DRV_PCI_INFO;
struct VX_DRV_VERSION_INFO;

class ITSwCtAlCp : public kit::LibraryProcessor<ITSwCtAlCp, TOKEN_CPID_CTRL_SWALL> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;

  // The section builders: each reads its own records (within process(), the controller
  // information once for them all) and answers the status of the first fetch that failed
  // (the section untouched when the controller information failed).
  int32_t getShowBasic(uint32_t type, uint32_t ctrlId, json::Object &section);
  int32_t getShowVersion(uint32_t type, uint32_t ctrlId, json::Object &section);
  int32_t getShowBus(uint32_t type, uint32_t ctrlId, json::Object &section);
  int32_t getShowPendingImages(uint32_t type, uint32_t ctrlId, json::Object &section);
  int32_t getShowStatus(uint32_t type, uint32_t ctrlId, json::Object &section);
  int32_t getShowSupportedAdpOperations(uint32_t type, uint32_t ctrlId, json::Object &section);
  int32_t getShowHwConfig(uint32_t type, uint32_t ctrlId, json::Object &section);
  int32_t getShowPolicies(uint32_t type, uint32_t ctrlId, json::Object &section);
  int32_t getShowBoot(uint32_t type, uint32_t ctrlId, json::Object &section);
  int32_t getShowDefaults(uint32_t type, uint32_t ctrlId, json::Object &section);
  int32_t getShowCapabilities(uint32_t type, uint32_t ctrlId, json::Object &section);

  // The enclosure table into the response ("Enclosure Information", only when not empty).
  int32_t getEncInfoTable(uint32_t type, uint32_t ctrlId, json::Object &response);
  // Every drive's detailed report, sorted by enclosure and slot, into the drive section.
  int32_t getPDInfoTable(uint32_t type, uint32_t ctrlId, json::Object &drives,
                         Controller *controller);

  // The driver record; a failure prints its console lines and leaves the record zero.
  static int32_t getDriverInfo(uint32_t type, uint32_t ctrlId, VX_DRV_VERSION_INFO *driver);
  // The PCI record; a failure is noted for the report's description.
  int32_t getPciInfo(uint32_t type, uint32_t ctrlId, VX_DRV_PCI_INFO *pci);
  static void addPolicyRow(const std::string &label, const std::string &current,
                           const std::string &defaultValue, json::Object &row);

  // The chip name of a PCI device id (" UNKNOWN"-free: the name alone, "UNKNOWN" for none).
  static std::string chipName(uint16_t deviceId);

 private:
  // The controller information a section of the running report read: later sections and the
  // drives' reports take it (nothing changes the adapter in between); a failed read is not
  // kept, the next section asks again. Outside process() every section reads its own.
  struct HeldInfo {
    bool read = false;
    VX_CTRL_INFO info;
  };
  int32_t ctrlInfo(uint32_t type, uint32_t ctrlId, VX_CTRL_INFO *info);
  // The controller information, then the properties: the first failing fetch's status.
  int32_t infoAndProperties(uint32_t type, uint32_t ctrlId, VX_CTRL_INFO *info, VX_CTLR_PROP *prop);
  void buildStatusRow(uint8_t ctrl, int32_t status, const std::string &message);

  HeldInfo *heldInfo_ = nullptr;
  bool drivesAdded_ = false;
  bool pciFailed_ = false;
};
