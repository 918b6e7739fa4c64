// SwCtPrCp: "/cx show" on the firmware-frame RAID controllers. Without a property keyword it
// prints the controller summary (basics, images, foreign configuration, topology, missing
// drives, virtual, EPD, JBOD and physical drives, battery); with keywords it runs one property
// step per keyword and prints their rows under "Controller Properties".
//
// The summary tables are built by commands/controller/summary_tables.h; the members below
// are this processor's entries to them. The property steps are the keyword table's
// (commands/controller/property_rows.h).
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"
#include "wire/vki/ctrl_sas.h"

class Adapter;
class CmdObject;
class CpController;
class KeyValueList;
class RaidManager;

class SwCtPrCp : public kit::RaidProcessor<SwCtPrCp, TOKEN_CPID_CTRL_INFO> {
 public:
  explicit SwCtPrCp(uint16_t kind) : kind_(kind) {}
  ~SwCtPrCp() override {}

  // The command's result: 0 after a clean run; the failing status of a refused preparation;
  // non-zero whenever the printed status is "Failure".
  int32_t process(CpController *controller, CmdObject *command) override;

  // The summary tables, written into the shared response object (0 on success).
  int32_t getDGInfo(RaidManager *manager);
  int32_t getMissingDrvTable(RaidManager *manager);
  int32_t getVDInfoTable(RaidManager *manager);
  int32_t getEPDInfoTable(RaidManager *manager, bool epdMode);
  int32_t getJBODInfoTable(RaidManager *manager);
  int32_t getPDInfoTable(RaidManager *manager);
  int32_t getBBUInfoTable(CpController *controller);
  // Sets "Ctrl", "Status", "ErrCd", "ErrMsg" in the row.
  void buildStatusRow(uint8_t ctrl, uint32_t status, std::string errorText, json::Object &row);

  // Controller items, LOG_FILE and VXONLY left out: the number of property keywords given.
  static uint32_t countPropertyKeywords(const KeyValueList &options, uint32_t *firstProperty);

  // Adds one property row to the row object (which it does not empty first): status 0 gives
  // {"Ctrl_Prop": label, "Value": value}; any other status {"Ctrl", "Status" "Failed",
  // "Ctrl_Prop": label, "Value" "-", "ErrMsg": value, "ErrCd": the status as a signed number}.
  static void buildPropertyRow(uint8_t ctrl, uint32_t status, const std::string &label,
                               const std::string &value, json::Object &row);
  // Whether write-back caching is possible now: 0, or -1 when it is not or cannot be told.
  // Appends its "WBSUPPORT" row (with the reason) to the detail list; without a RAID manager
  // or adapter it prints the command's response at once instead.
  int32_t CheckCachePolicyImmediateWB(CpController *controller);
  // The controller's power draw: on success "Controller" and "Power(milli watts)" in the row.
  // The request's status.
  int32_t processShowPowerMonitorCmd(CpController *controller, json::Object &row);

  // LINKCONFIG: the lane switches' configurations in force ("Current Config"), the mode
  // ("Link Configuration"), those of the next start ("Pending Config") and the others offered
  // ("Available Config"), as members of the response. A failed read prints the response at
  // once and answers its status (-1 for the first read); 0 otherwise. The lists are not used.
  int32_t processShowLinkInfo(CpController *controller, json::Array &successes,
                              json::Array &failures);
  // One configuration on the switch whose first lane is firstLane: {"Conn" (the names of the
  // connectors of its lanes), "ConfigID", "LinkConfig" (its lane ranges from that lane)}.
  // Lane records are read only below the table's count and room.
  void generateLinkConfig(const VX_PCIE_LINK_CFG_INFO &entry, uint16_t firstLane,
                          const VX_PCIE_LANE_CONNECTIONS &lanes, uint16_t index,
                          json::Object &out);
  // GW: the drive power-saving settings as property rows in the two lists. -1 when the
  // controller has no drive power states; otherwise 0, or the status of a read that failed
  // (the last one), whose failed row is in the failure list.
  int32_t processShowGWCmd(CpController *controller, json::Array &successes,
                           json::Array &failures);

  // For the property steps: the detail list, the response object and the legend request.
  json::Array &detailList() { return *detailedStatus; }
  json::Object &responseObject() { return *responseData; }
  void setLegendFlag() { legendFlag_ = 1; }

 private:
  struct Run;

  int32_t runSummary(Run &run);
  int32_t runPropertyLoop(Run &run, const KeyValueList &options, uint32_t first, uint32_t end);
  // One summary section's status: a failure becomes the detail list's only row, its text the
  // firmware's description of the status (when firmwareText) or else the fallback.
  void noteSection(Run &run, int32_t status, const std::string &fallback,
                   bool firmwareText = true);

  uint16_t kind_;
  uint8_t legendFlag_ = 0;
  Adapter *linkAdapter_ = nullptr;  // the connector names of generateLinkConfig
};
