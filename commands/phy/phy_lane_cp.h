// The SAS PHYs and PCIe lanes of a firmware-frame RAID controller (kind 7):
//
//   CtPhyCp   /cx/px|pall show [all]               (108) PHY table, then its error counters
//             /cx/px|pall set linkspeed=0|1.5|3|6|12     maximum link speed, after a reboot
//   CtLaneCp  /cx/lnx|lnall show                   (109) lane table
//             /cx/lnx|lnall set lanespeed=0|2.5|5|8|16   lane speed in GT/s, after a reboot
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// A speed value as typed, with one fractional digit: "3" -> "3.0", "1.50" -> "1.5"; a second
// fractional digit other than 0, or a "." with no digit after it, gives "Not_Valid".
std::string normaliseSpeedText(const std::string &value);
inline constexpr const char kSpeedNotValid[] = "Not_Valid";

class CtPhyCp : public kit::RaidProcessor<CtPhyCp, TOKEN_CPID_CTRL_PHYINFO> {
 public:
  explicit CtPhyCp(uint16_t kind);
  ~CtPhyCp() override {}
  int32_t process(CpController *controller, CmdObject *command) override;

  // "No limit ", "1.5Gb/s ", ... "Not In Range " (each text ends in a blank).
  static const char *linkSpeedText(uint32_t code);
  // The first of the attached device's types and roles that applies, or "-".
  static const char *deviceTypeText(uint32_t phyInfo);
  static std::string getErrorCounterLegend();

 private:
  int32_t handleShowCommand(const KeyValueList &options);
  int32_t handleSetCommand(const KeyValueList &options);
  // The PHYs the command names (false: one is not below the count, or more than 24), or all.
  bool phyList(const KeyValueList &options, uint32_t count, std::vector<uint32_t> *list) const;
  void fillPhyInfoRow(uint32_t phy, VX_SAS_PHY_CONNECTION entry);
  void fillErrorCounterRow(int32_t status, uint32_t phy, const uint32_t counters[4],
                           const std::string &text);
  void fillSetResultRow(int32_t status, uint32_t phy, const std::string &speed,
                        const std::string &text);

  VX_SAS_PHY_CONNECTIONS phys_ = {};
  Adapter *adapter_ = nullptr;
  uint32_t adapterStatus_ = 0;  // what the manager answered when asked for adapter_
  uint8_t ctrl_ = 0;
  json::Array failures_, successes_;
  std::string errorText_;
  bool allPhys_ = false;
  bool showCounters_ = false;
  std::string speedText_;
};

class CtLaneCp : public kit::RaidProcessor<CtLaneCp, TOKEN_CPID_CTRL_LANEINFO> {
 public:
  explicit CtLaneCp(uint16_t kind);
  ~CtLaneCp() override {}
  int32_t process(CpController *controller, CmdObject *command) override;

  // The texts of the speed bits set, joined by ",": 0x7 gives "2.5,5,8".
  static std::string mapSpeed(uint32_t bits);

 private:
  int32_t handleShowCommand(const KeyValueList &options);
  int32_t handleSetCommand(const KeyValueList &options);
  std::vector<uint32_t> laneList(const KeyValueList &options, uint32_t count) const;
  void fillLaneInfoRow(uint32_t lane, VX_PCIE_LANE_CONNECTION entry);
  void fillShowFailureRow(int32_t status, uint32_t lane, const std::string &text);
  void fillSetResultRow(int32_t status, uint32_t lane, const std::string &speed,
                        const std::string &text);

  Adapter *adapter_ = nullptr;
  uint8_t ctrl_ = 0;
  json::Array failures_, successes_;
  bool allLanes_ = false;
  bool anyFailure_ = false;
  std::string errorText_;
  std::string speedText_;
};
