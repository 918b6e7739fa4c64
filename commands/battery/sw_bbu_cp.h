// SwBbuCp: show on the battery (/cx/bbu) or the cache-protection module (/cx/cg) of a
// firmware-frame RAID controller. Both modules answer the same battery firmware requests; the
// battery type 6 marks a cache-protection module. process checks the module, reads its records
// once and runs the view the command asks for; the controller summary borrows the summary
// table through handleBbuShowInfo, which reads its own records:
//
//   SwBbuCp *bbu = SwBbuCp::create(CP_KIND_QEN_SAS_HWR);
//   int32_t status = bbu->handleBbuShowInfo(controller, *responseData);  // 1 or 34: no module
//   delete bbu;
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/ctrl_mfg2.h"
#include "wire/vki/vx_ctrl_info.h"

class Adapter;
class CmdObject;
class CpController;

class SwBbuCp : public kit::RaidProcessor<SwBbuCp, TOKEN_CPID_CTRL_BBUINFO> {
 public:
  explicit SwBbuCp(uint16_t kind);
  ~SwBbuCp() override;

  int32_t process(CpController *controller, CmdObject *command) override;

  // The summary table: "BBU_Info" or "Cellguard_Info" (one row) and possibly a "Legacy
  // Message" into the output. 1 or 34 when no module is fitted (nothing added); otherwise the
  // status of the last request made.
  int32_t handleBbuShowInfo(CpController *controller, json::Object &output);
  // The current mode's two text lines from the mode list: 1 when it ran to the end (the lines
  // may stay empty), 0 when a request, the allocation or the search failed.
  int32_t printBbuDesignMode(std::string &modeLine, std::string &lifeLine);

  // The views of the other show forms, each on the records process read. Each answers its
  // status; the status report answers the failure of the controller information or of the
  // battery state it met (its rows stand), the others 0 unless their own request failed.
  int32_t handleGetBbuStatus(CpController *controller);
  int32_t handleGetBbuCapacityInfo(CpController *controller);
  int32_t handleGetBbuDesignInfo(CpController *controller);
  int32_t handleGetBbuProperties(CpController *controller);
  int32_t handleShowBbuLearn(CpController *controller);
  int32_t handleShowAvailableBbuModes();
  int32_t handleGetGasGaugeEEPData(CmdObject *command);

  // The status report: the module section, then the firmware-status and gas-gauge sections.
  int32_t printBbuStatus();
  // The design section (the cache-protection module's asks the flash's size, read only).
  void printBbuDesignInfo();
  // The eight capacity rows.
  void printBbuCapInfo();
  void printBbuProperties();
  // The whole mode list into a new buffer, with the number of entries it holds: 0, 255 when
  // the buffer cannot be had, else the request's status in 8 bits.
  uint8_t getBBUModeList(std::unique_ptr<uint8_t[]> &list, uint32_t *entries);
  void printBbuModes(const uint8_t *list, uint32_t entries);
  int32_t printGaugeEEPData(CmdObject *command);

  // Code 0 fills propertyRow {"Property", "Value"}; any other code fills failureRow {"Ctrl",
  // "Status" "Failed", "Property", "ErrMsg" ("-" when empty), "ErrCd"}.
  void buildRow(uint32_t code, const std::string &property, const std::string &value,
                const std::string &message);
  void buildRowNum(uint32_t code, const std::string &property, uint32_t value,
                   const std::string &message);
  int32_t getBbuGetOem(uint32_t *oemType);

  // Firmware time (seconds since 2000-01-01 00:00:00; a top byte 0xFF counts seconds since
  // power-on, shown with the year 9999) as "YYYY/MM/DD  hh:mm:ss"; 0 gives "None".
  static void formatFwTime(uint32_t fwTime, std::string &text);
  // Firmware time on the host's local clock: "SUN, January 2, 2000 at 00:00:00", with
  // "Completed, " first when asked.
  static void formatLearnClock(uint32_t fwTime, bool completed, std::string &text);
  // Seconds of the local daylight-saving offset.
  static int32_t getDstOffset();

  // The texts of a last successful learn time other than 0: "Unknown" for 1, "Completed, time
  // unknown" for 0xFFFFFFFF, else the "Completed, " learn clock.
  static std::string lastLearnText(uint32_t fwTime);

  // Read by the tests.
  bool isCacheProtection() const { return isCG; }
  const json::Array &getFailureRows() const { return failureRows; }

 protected:
  Adapter *adapter = nullptr;
  VX_BBU_STATUS bbuStatus = {};
  uint32_t *fwStatus = nullptr;  // into bbuStatus once the status request succeeded
  VX_BBU_DESIGN_INFO designInfo = {};
  VX_BBU_CAPACITY_INFO capacityInfo = {};
  VX_MFC_MFG_2 mfgPage = {};
  VX_BBU_PROPERTIES bbuProperties = {};
  VX_BBU_MODE_DATA componentPage1 = {};
  VX_BBU_MODE_DATA componentPage2 = {};
  uint8_t ctrlNum = 0;
  json::Object failureRow;
  json::Object propertyRow;
  json::Array failureRows;
  json::Array propertyRows;
  std::string scratchText;
  bool designRead = true;
  bool capacityRead = true;
  bool propertiesRead = true;
  bool page1Read = false;
  bool page2Read = false;
  std::string descriptionText;
  uint32_t oem = 0;
  bool isCG = false;

 private:
  // Appends failureRow, hands the failure rows to the command and prints: the status.
  int32_t failureExit(int32_t status);
  // The failure row of the frame (property "-"), then failureExit.
  int32_t fail(int32_t status, const std::string &message);
  // Reads a component page of the cache-protection module: true on success.
  bool readComponentPage(uint8_t page, VX_BBU_MODE_DATA &record);
  // Stores propertyRows as the named section of the output and clears it.
  void storeSection(json::Object &output, const char *name);
  // A property row appended to propertyRows.
  void addRow(const std::string &property, const std::string &value);
  void addNumberRow(const std::string &property, uint32_t value);
  // The firmware-status and gas-gauge sections of the status report.
  void printFirmwareStatus(const VX_CTRL_INFO &info);
  void printGasGauge();
  // The rows of a component page of the cache-protection module.
  void addComponentPageRows(const VX_BBU_MODE_DATA &page, const char *prefix, bool prefixedPcb);
  // The head of the mode list, then the list as long as its (bounded) count asks.
  uint8_t readModeHead(VX_BBU_MODES &head);
  uint8_t readModeList(uint32_t count, std::unique_ptr<uint8_t[]> &list, uint32_t *entries);

  // The status of the status request of process (0: read).
  uint32_t statusReadStatus = 0;
};
