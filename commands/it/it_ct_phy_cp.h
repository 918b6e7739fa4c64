// ITCtPhyCp: the PHYs of an adapter of the in-house library (IT and IR3; command-processor
// id 108, beside CtPhyCp of the RAID controllers):
//
//   /cx/px|pall show                    link table: negotiated SAS link speed, PCIe link rate
//   /cx/px compare linkspeed=<0-7>      link test against an expected rate
//   /cx/px|pall set state=on|off        enables or disables PHYs (SAS IO unit page 1)
//   /cx/px|pall reset [hard]            link or hard reset of PHYs
//   /cx/px|pall show phyerrorcounters   the PHYs' error counters (SAS PHY page 1)
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;
class KeyValueList;

class ITCtPhyCp : public kit::LibraryProcessor<ITCtPhyCp, TOKEN_CPID_CTRL_PHYINFO> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;

  // The texts of a SAS and of a PCIe rate code.
  static std::string GetSASPhyLinkSpeed(uint8_t code);
  static std::string GetPCIePhyLinkRate(uint8_t code);
  static std::string getErrorCounterLegend();

 private:
  int32_t GetSasIoUnitPage0(std::vector<uint8_t> *page);
  int32_t GetPcieIoUnitPage0(std::vector<uint8_t> *page);
  int32_t SetPhyState(bool enable, uint8_t phy, std::string *message);
  int32_t GetPhyLinkErrorStat(uint8_t phy);
  int32_t PhyLinkReset(bool hard, uint8_t phy, std::string *message);

  int32_t errorCounters(const std::vector<uint32_t> &named, bool all);
  int32_t setState(const KeyValueList &options, const std::vector<uint32_t> &named, bool all);
  int32_t reset(const KeyValueList &options, const std::vector<uint32_t> &named, bool all);
  int32_t linkTable(const std::vector<uint32_t> &named, bool all);
  int32_t linkTest(const KeyValueList &options, const std::vector<uint32_t> &named, bool all);
  // One step per PHY, each giving its operation row; the failures fail the command.
  int32_t operateOnPhys(const std::vector<uint32_t> &phys, const std::string &operation,
                        const std::function<int32_t(uint8_t, std::string *)> &step);
  // The PHYs a state, reset or counter command works on; false (printed) when the first
  // named one is not below the SAS count.
  bool operationPhys(const std::vector<uint32_t> &named, bool all, std::vector<uint32_t> *phys);
  // The link texts of a PHY, "N/A" for a page without an entry for it.
  std::string sasText(uint32_t phy) const;
  std::string pcieText(uint32_t phy) const;

  void fillLinkSpeedRow(uint32_t phy, const std::string &sas, const std::string &pcie);
  void fillLinkTestRow(uint32_t phy, bool passed);
  void fillOperationRow(int32_t status, uint32_t phy, const std::string &operation,
                        const std::string &message);
  void fillErrorCounterRow(uint32_t phy, const uint32_t (&counters)[4]);
  void fillErrorCounterFailureRow(uint32_t phy, int32_t status);
  void addPhyStatusRow(const std::string &name, const std::string &message, int32_t status);
  // Failures become the detailed status, successes the response member.
  void publish(const char *member);

  json::Object failureRow_;
  json::Object successRow_;
  json::Array failureRows_;
  json::Array successRows_;
  uint32_t currentPhy_ = 0;

  uint32_t type_ = 0;
  uint32_t ctrlId_ = 0;
  std::vector<uint8_t> sasPage_;
  std::vector<uint8_t> pciePage_;
  bool pcieRead_ = false;
  uint32_t sasPhys_ = 0;
  uint32_t pciePhys_ = 0;
};
