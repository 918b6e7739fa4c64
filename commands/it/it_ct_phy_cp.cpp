/*
 * Runs the PHY commands of a controller: link speed table, link test, error counters, switching on
 * or off, and reset. process resolves the PHYs named, opens the library session, reads the SAS
 * and, where supported, the PCIe IO unit page into members, then hands over to one command. That
 * order matters, because the PHY counts and link texts the commands use come from those pages.
 * Each command collects success and failure rows in members, publish moves them into the response,
 * and handleOuput closes with the overall status.
 */
#include "commands/it/it_ct_phy_cp.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/it/it_phy.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "wire/mpi/phy_pages.h"
#include "wire/vki/vx_ctrl_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITCtPhyCp);

namespace {

// process compares the text of the first PHY value with this number; on a match the command covers
// all PHYs and the other values are not read.
constexpr uint32_t kAllObjects = 704;
constexpr uint32_t kPcieSupported = 0x10;  // adapter_operations6 of the controller information
constexpr uint32_t kPhyEntrySize = 20;     // SAS and PCIe IO unit page 0 entries
constexpr uint32_t kPhyEntriesAt = 16;
constexpr uint32_t kPhyCountAt = 12;
constexpr uint32_t kRateByte = 3;
// Highest rate code linkTest accepts; anything above it, below 0 or missing is refused before a
// PHY is looked at.
constexpr uint32_t kMaxExpectedRate = 7;

const char kUnsupported[] = "Un-supported command";
const char kNotAvailable[] = "N/A";
const char kUnknown[] = "Unknown";
const char kCountersFailed[] = "error reading phy error counters";

// The PHY numbers a command names; a negative or unreadable one reads as one past any count.
std::vector<uint32_t> namedPhys(const KeyValueList &options) {
  std::vector<uint32_t> list;
  // Asks for the first, second and further PHY value in turn until findKey answers null, so
  // duplicates stay in the list and their order is kept.
  for (uint32_t n = 0;; ++n) {
    const KeyValue *value = options.findKey(TOKEN_OBJ_PHY, n);
    if (value == nullptr) break;
    const int64_t number = value->getInt64Value();
    // Clamping keeps a bad number from wrapping into a valid one: 4294967297 cast directly would
    // become PHY 1, but as UINT32_MAX it fails the later range checks.
    list.push_back(number < 0 || number > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(number));
  }
  return list;
}

// Entries a page holds: its count, bounded by its bytes.
uint32_t entriesOf(const std::vector<uint8_t> &page) {
  // The count byte sits at offset 12, so a page of 12 bytes or fewer has none to read and counts
  // as empty.
  if (page.size() <= kPhyCountAt) return 0;
  const uint32_t room =
      page.size() > kPhyEntriesAt ? static_cast<uint32_t>((page.size() - kPhyEntriesAt) / kPhyEntrySize) : 0;
  // The smaller of both wins: a 100-byte page has room for (100 - 16) / 20 = 4 entries, so a count
  // byte of 8 still gives 4. As the count is one byte, the result never exceeds 255.
  return std::min<uint32_t>(page[kPhyCountAt], room);
}

// Has no bounds check of its own: phy must be below entriesOf(page). For PHY 2 the byte is at 16 +
// 2 * 20 + 3 = 59.
uint8_t rateByte(const std::vector<uint8_t> &page, uint32_t phy) {
  return page[kPhyEntriesAt + phy * kPhyEntrySize + kRateByte];
}

json::UnknownElement number(uint32_t value) { return json::Long(static_cast<int32_t>(value)); }

}  // namespace

// SAS and PCIe share one word table and differ in the view that selects the words; a code without
// a word gives "N/A".
std::string ITCtPhyCp::GetSASPhyLinkSpeed(uint8_t code) {
  return vxWordOf(mpi_wire::kMpiPhyRateWords, mpi_wire::kMpiRateSasView, code, kNotAvailable);
}

std::string ITCtPhyCp::GetPCIePhyLinkRate(uint8_t code) {
  return vxWordOf(mpi_wire::kMpiPhyRateWords, mpi_wire::kMpiRatePcieView, code, kNotAvailable);
}

std::string ITCtPhyCp::getErrorCounterLegend() {
  return "PhyNo-Phy Number |InvalDwdCnt-Invalid dword count |\n"
         "RungDispartyErrCnt-Running Disparity count |LosOfDwrdSynCnt-Loss of dword count |\n"
         "PhyResetPrbCnt-Phy reset prob count\n";
}

// --- Rows -----------------------------------------------------------------------------------

void ITCtPhyCp::fillLinkSpeedRow(uint32_t phy, const std::string &sas, const std::string &pcie) {
  // successRow_ is shared by the four methods that fill success rows with different members, so it
  // is emptied first or members of an earlier row would linger.
  successRow_.Clear();
  successRow_["PhyNo"] = number(phy);
  successRow_["SAS Link Speed"] = json::String(sas);
  successRow_["PCIe Link Rate"] = json::String(pcie);
  successRows_.Insert(json::UnknownElement(successRow_));
}

void ITCtPhyCp::fillLinkTestRow(uint32_t phy, bool passed) {
  successRow_.Clear();
  successRow_["PhyNo"] = number(phy);
  successRow_["Link_Test"] = json::String(passed ? "Passed" : "Failed");
  successRows_.Insert(json::UnknownElement(successRow_));
}

// Only fills successRow_ or failureRow_, by status; unlike the other fill methods it inserts
// nothing. operateOnPhys must insert the matching row before the next PHY overwrites it.
void ITCtPhyCp::fillOperationRow(int32_t status, uint32_t phy, const std::string &operation,
                                 const std::string &message) {
  if (status == 0) {
    successRow_.Clear();
    successRow_["PhyNo"] = number(phy);
    if (!operation.empty()) successRow_["Operation"] = json::String(operation);
    successRow_["Description"] = json::String("Success");
    return;
  }
  kit::ResultRow(failureRow_)
      .number("PhyNo", static_cast<int32_t>(phy))
      .text("Operation", operation)
      .status(false)
      .failure(message, status);
}

// The order of the counters is fixed by position: invalid dwords, running disparity, loss of dword
// synchronisation, PHY reset problems. It must match the order in which readErrorCounters fills
// the array.
void ITCtPhyCp::fillErrorCounterRow(uint32_t phy, const uint32_t (&counters)[4]) {
  successRow_.Clear();
  successRow_["PhyNo"] = number(phy);
  successRow_["InvldDwrdCount"] = number(counters[0]);
  successRow_["RungDispartyErrCnt"] = number(counters[1]);
  successRow_["LosOfDwrdSynCnt"] = number(counters[2]);
  successRow_["PhyResetPrbCnt"] = number(counters[3]);
  successRows_.Insert(json::UnknownElement(successRow_));
}

void ITCtPhyCp::fillErrorCounterFailureRow(uint32_t phy, int32_t status) {
  kit::ResultRow(failureRow_)
      .number("PhyNo", static_cast<int32_t>(phy))
      .status(false, kit::kFailure)
      .errCd(status)
      .errMsg(kCountersFailed);
  failureRows_.Insert(json::UnknownElement(failureRow_));
}

// Inserts straight into detailedStatus, bypassing failureRows_. On success the message passed in
// is ignored and "-" shown; on failure the code is always kStatusSignedFailure, whatever status
// was given.
void ITCtPhyCp::addPhyStatusRow(const std::string &name, const std::string &message, int32_t status) {
  json::Object row;
  kit::ResultRow(row)
      .text("Phy", name)
      .status(status == 0, kit::kFailure)
      .errCd(status == 0 ? 0 : kStatusSignedFailure)
      .errMsg(status == 0 ? std::string("-") : message);
  detailedStatus->Insert(json::UnknownElement(row));
}

void ITCtPhyCp::publish(const char *member) {
  // The assignment replaces what detailedStatus held. The link commands put their rows there
  // directly and add none to failureRows_, so those rows survive this call.
  if (!failureRows_.Empty()) *detailedStatus = failureRows_;
  if (!successRows_.Empty()) (*responseData)[member] = successRows_;
}

// --- Library requests -----------------------------------------------------------------------

int32_t ITCtPhyCp::GetSasIoUnitPage0(std::vector<uint8_t> *page) {
  ITPhyData::Step failed = ITPhyData::Step::None;
  const int32_t status = ITPhyData::readIoUnitPage0(type_, ctrlId_, false, page, &failed);
  // Only a failure of the read step is reported here and turned into kStatusSignedFailure; a
  // failure at another step goes back with its own status for process to report.
  if (status != 0 && failed == ITPhyData::Step::Read) {
    handleOuput(kStatusSignedFailure, "Failed to retrieve phy information.");
    return kStatusSignedFailure;
  }
  return status;
}

int32_t ITCtPhyCp::GetPcieIoUnitPage0(std::vector<uint8_t> *page) {
  ITPhyData::Step failed = ITPhyData::Step::None;
  const int32_t status = ITPhyData::readIoUnitPage0(type_, ctrlId_, true, page, &failed);
  if (status != 0 && failed == ITPhyData::Step::Read) {
    handleOuput(kStatusSignedFailure, "Failed to retrieve phy information.");
    return kStatusSignedFailure;
  }
  return status;
}

// The step that failed picks the message: a failed write means the operation did not complete,
// while any earlier failure means the PHY's information could not be fetched. On success the
// message is left untouched.
int32_t ITCtPhyCp::SetPhyState(bool enable, uint8_t phy, std::string *message) {
  ITPhyData::Step failed = ITPhyData::Step::None;
  const int32_t status = ITPhyData::setPhyState(type_, ctrlId_, phy, enable, &failed);
  if (status != 0) {
    *message = failed == ITPhyData::Step::Write ? "Unable to complete Phy operation"
                                                : "Unable to retrieve Phy Information";
  }
  return status;
}

// Adds its row in either case, so errorCounters only needs the return value to know whether the
// whole command failed.
int32_t ITCtPhyCp::GetPhyLinkErrorStat(uint8_t phy) {
  uint32_t counters[4] = {};
  const int32_t status = ITPhyData::readErrorCounters(type_, ctrlId_, phy, counters);
  if (status != 0) {
    fillErrorCounterFailureRow(phy, status);
    return kStatusSignedFailure;
  }
  fillErrorCounterRow(phy, counters);
  return 0;
}

int32_t ITCtPhyCp::PhyLinkReset(bool hard, uint8_t phy, std::string *message) {
  const int32_t status = ITPhyData::resetPhy(type_, ctrlId_, phy, hard);
  if (status != 0) *message = "Reset Phy failed";
  return status;
}

// --- The commands ---------------------------------------------------------------------------

std::string ITCtPhyCp::sasText(uint32_t phy) const {
  // The SAS rate is in the upper bits of the rate byte, hence the shift; the PCIe rate in pcieText
  // is in the masked lower bits. The range check comes first because rateByte does not check.
  return phy < sasPhys_ ? GetSASPhyLinkSpeed(rateByte(sasPage_, phy) >> mpi_wire::kMpiLogicalRateShift)
                        : kNotAvailable;
}

std::string ITCtPhyCp::pcieText(uint32_t phy) const {
  if (!pcieRead_ || phy >= pciePhys_) return kNotAvailable;
  return GetPCIePhyLinkRate(rateByte(pciePage_, phy) & mpi_wire::kMpiRateMask);
}

// Delivers the PHYs for error counters, state and reset. The limit is the SAS count alone, even
// when the PCIe page lists more lanes. With 8 SAS PHYs, naming 3 and 9 reports 9 and returns
// false, and PHY 3 stays untouched.
bool ITCtPhyCp::operationPhys(const std::vector<uint32_t> &named, bool all,
                              std::vector<uint32_t> *phys) {
  if (all) {
    for (currentPhy_ = 0; currentPhy_ < sasPhys_; ++currentPhy_) phys->push_back(currentPhy_);
    return true;
  }
  // Every named PHY is checked before any is touched: a later one past the page would change
  // bytes beyond the PHYs' entries.
  for (uint32_t phy : named) {
    if (phy >= sasPhys_) {
      char text[100];
      std::snprintf(text, sizeof text, "Invalid PHY Number %u. ", phy);
      handleOuput(kStatusSignedFailure, text);
      return false;
    }
  }
  *phys = named;
  return true;
}

int32_t ITCtPhyCp::errorCounters(const std::vector<uint32_t> &named, bool all) {
  std::vector<uint32_t> phys;
  if (!operationPhys(named, all, &phys)) return kStatusSignedFailure;
  int32_t result = 0;
  for (uint32_t phy : phys) {
    // The narrowing loses nothing, since operationPhys lets through only numbers below a count of
    // at most 255. A failed PHY marks the result but the remaining ones are still read.
    if (GetPhyLinkErrorStat(static_cast<uint8_t>(phy)) != 0) result = kStatusSignedFailure;
  }
  publish("Phy Info");
  if (!successRows_.Empty()) (*responseData)["Legacy Message"] = json::String(getErrorCounterLegend());
  return handleOuput(result, "Show Phy Error Counters");
}

// Runs the step on each PHY and goes on after a failure, so one command can publish both success
// and failure rows; a single failure makes the result kStatusSignedFailure. The step sets the
// message when it fails.
int32_t ITCtPhyCp::operateOnPhys(const std::vector<uint32_t> &phys, const std::string &operation,
                                 const std::function<int32_t(uint8_t, std::string *)> &step) {
  int32_t result = 0;
  for (uint32_t phy : phys) {
    std::string message;
    const int32_t status = step(static_cast<uint8_t>(phy), &message);
    fillOperationRow(status, phy, operation, message);
    if (status != 0) {
      failureRows_.Insert(json::UnknownElement(failureRow_));
      result = kStatusSignedFailure;
    } else {
      successRows_.Insert(json::UnknownElement(successRow_));
    }
  }
  publish("Phy Info");
  return result;
}

int32_t ITCtPhyCp::setState(const KeyValueList &options, const std::vector<uint32_t> &named, bool all) {
  const KeyValue *state = options.findKey(TOKEN_STATE, 0);
  const std::string value = state != nullptr ? state->getValue() : std::string();
  // Only the exact text "off" disables; every other value enables. The value also appears as the
  // Operation of each row.
  const bool enable = value != "off";
  std::vector<uint32_t> phys;
  if (!operationPhys(named, all, &phys)) return kStatusSignedFailure;
  const int32_t result = operateOnPhys(phys, value, [&](uint8_t phy, std::string *message) {
    return SetPhyState(enable, phy, message);
  });
  return handleOuput(result, "Set Phy state");
}

int32_t ITCtPhyCp::reset(const KeyValueList &options, const std::vector<uint32_t> &named, bool all) {
  const bool hard = options.findKey(TOKEN_HARD, 0) != nullptr;
  std::vector<uint32_t> phys;
  if (!operationPhys(named, all, &phys)) return kStatusSignedFailure;
  const int32_t result = operateOnPhys(phys, hard ? "hard reset" : "reset",
                                       [&](uint8_t phy, std::string *message) {
                                         return PhyLinkReset(hard, phy, message);
                                       });
  return handleOuput(result, "Reset Phy");
}

int32_t ITCtPhyCp::linkTable(const std::vector<uint32_t> &named, bool all) {
  // The link commands cover the longer of the two pages; a PHY beyond the shorter one gets "N/A"
  // for that side. With 8 SAS PHYs and 16 PCIe lanes, PHY 12 shows "N/A" and its PCIe rate.
  const uint32_t total = pcieRead_ ? std::max(sasPhys_, pciePhys_) : sasPhys_;
  std::vector<uint32_t> phys;
  bool invalid = false;
  if (all) {
    for (uint32_t phy = 0; phy < total; ++phy) phys.push_back(phy);
  }
  for (uint32_t phy : all ? std::vector<uint32_t>() : named) {
    const std::string name = "/c" + std::to_string(getCtrlId()) + "/p" + std::to_string(phy);
    if (phy >= total) {
      // An invalid PHY gets a status row and fails the command at the end, but the valid ones are
      // still listed.
      addPhyStatusRow(name, "Invalid phy", kStatusSignedFailure);
      invalid = true;
      continue;
    }
    addPhyStatusRow(name, "-", 0);
    phys.push_back(phy);
  }
  for (uint32_t phy : phys) {
    std::string sas = sasText(phy);
    std::string pcie = pcieText(phy);
    // When one side has an answer, "Unknown" on the other becomes "N/A", as the PHY is then taken
    // to run the known protocol. If both are "Unknown", both stay so.
    if (pcieRead_ && (sas != kUnknown || pcie != kUnknown)) {
      if (sas == kUnknown) sas = kNotAvailable;
      if (pcie == kUnknown) pcie = kNotAvailable;
    }
    fillLinkSpeedRow(phy, sas, pcie);
  }
  publish("Test Link State");
  return handleOuput(invalid ? kStatusSignedFailure : 0, "");
}

int32_t ITCtPhyCp::linkTest(const KeyValueList &options, const std::vector<uint32_t> &named, bool all) {
  if (all) return handleOuput(kStatusSignedFailure, "Unsupported Command.");
  const KeyValue *speed = options.findKey(TOKEN_PHY_LINK_SPEED, 0);
  const int64_t value = speed != nullptr ? speed->getInt64Value() : -1;
  if (value < 0 || value > kMaxExpectedRate) {
    return handleOuput(kStatusSignedFailure, "Test Link State Failed.");
  }
  // The fallback is empty rather than "N/A", so a code without a word cannot match a PHY whose
  // rate is "N/A".
  const std::string expected = vxWordOf(mpi_wire::kMpiExpectedRateWords, static_cast<uint32_t>(value), "");
  const uint32_t total = pcieRead_ ? std::max(sasPhys_, pciePhys_) : sasPhys_;
  bool invalid = false;
  for (uint32_t phy : named) {
    const std::string name = "/c" + std::to_string(getCtrlId()) + "/p" + std::to_string(phy);
    if (phy >= total) {
      addPhyStatusRow(name, "Invalid phy", kStatusSignedFailure);
      invalid = true;
      continue;
    }
    bool passed = false;
    // The test compares words, so both tables must spell a rate alike. On an adapter without a
    // PCIe page, a PCIe rate leaves passed false.
    if (value <= mpi_wire::kMpiExpectedRateLastSas) passed = expected == sasText(phy);
    // Rate 0 and the PCIe rates are decided by the lane's text when the adapter has lanes.
    if (pcieRead_ && (value == 0 || value > mpi_wire::kMpiExpectedRateLastSas)) {
      passed = expected == pcieText(phy);
    }
    addPhyStatusRow(name, "-", 0);
    fillLinkTestRow(phy, passed);
  }
  // A failed test is the answer, not a failure of the command.
  publish("Test Link State");
  return handleOuput(invalid ? kStatusSignedFailure : 0, "");
}

int32_t ITCtPhyCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITCtPhyCp::process");
  currentPhy_ = 0;
  const KeyValueList options(command != nullptr ? command->getKeyValueList() : nullptr);
  const KeyValue *first = options.findKey(TOKEN_OBJ_PHY, 0);
  const bool all = first != nullptr && first->getValue() == std::to_string(kAllObjects);
  const std::vector<uint32_t> named = all ? std::vector<uint32_t>() : namedPhys(options);
  const bool compare = options.findKey(TOKEN_COMPARE, 0) != nullptr;
  // A link speed has meaning only together with compare, so it is refused here, before a session
  // is opened.
  if (options.findKey(TOKEN_PHY_LINK_SPEED, 0) != nullptr && !compare) {
    return handleOuput(kStatusSignedFailure, kUnsupported);
  }
  kit::LibrarySession session;
  if (!session.open(*this, controller, command, {"Failed to get controller information."})) {
    return session.ended();
  }
  type_ = session.type;
  ctrlId_ = session.ctrlId;
  VX_CTRL_INFO info = {};
  int32_t status = ITUtils::getTlCtrlInfo(type_, ctrlId_, &info);
  if (status != 0) return handleOuput(status, "Failed to get controller information.");
  const bool pcieSupport = (info.adapter_operations6 & kPcieSupported) != 0;

  status = GetSasIoUnitPage0(&sasPage_);
  if (status != 0) return handleOuput(status, "Unable to retrieve SAS Phy information");
  sasPhys_ = entriesOf(sasPage_);
  // The PCIe page is read only for this kind with the support bit set. Otherwise pcieRead_ is not
  // set here, and the link commands work from the SAS page.
  if (type_ == CP_KIND_IT && pcieSupport) {
    status = GetPcieIoUnitPage0(&pciePage_);
    if (status != 0) return handleOuput(status, "Unable to retrieve PCIe Phy information");
    pcieRead_ = true;
    pciePhys_ = entriesOf(pciePage_);
  }

  // The first matching option decides, so the order is part of the behaviour: error counters,
  // state and reset win over all, while all together with show is refused. With no PHY named, the
  // loops run zero times and the command succeeds without rows.
  if (options.findKey(TOKEN_PHY_ERROR_COUNTERS, 0) != nullptr) return errorCounters(named, all);
  if (options.findKey(TOKEN_STATE, 0) != nullptr) return setState(options, named, all);
  if (options.findKey(TOKEN_RESET, 0) != nullptr || options.findKey(TOKEN_HARD, 0) != nullptr) {
    return reset(options, named, all);
  }
  if (options.findKey(TOKEN_ALL, 0) != nullptr) return handleOuput(kStatusSignedFailure, kUnsupported);
  if (options.findKey(TOKEN_PHY_SHOW, 0) != nullptr) return linkTable(named, all);
  if (compare) return linkTest(options, named, all);
  return handleOuput(0, "");
}
