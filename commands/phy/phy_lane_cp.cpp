/*
 * Shows the SAS PHYs and PCIe lanes of a RAID controller and sets their speeds, with one processor
 * class for each of the two. Each process() opens a session, takes the adapter from it, turns the
 * options into members such as speedText_, and hands over to a show or set step. The steps read a
 * connection table of at most 24 entries and collect one JSON row per object in successes_ or
 * failures_. publishRows copies those arrays to the output, and process() then reports a status
 * and a description. The members carry state between these methods, so process() must fill them
 * before a step runs.
 */
#include "commands/phy/phy_lane_cp.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_ctrl_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, CtPhyCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, CtLaneCp);

namespace {

// The object number that means "all": firstIsAll compares the text of the first object value with
// "704".
constexpr uint32_t kAllObjects = 704;
constexpr uint8_t kTwelveGbCapable = 0x20;  // device-interface bit of VX_CTRL_INFO
// A lane set row with this number prints "all" in place of a number. Lane numbers run from 0 to
// 23, so no lane that was really set can have it.
constexpr uint32_t kLaneShownAsAll = 24;

const char kBadPhy[] = "Either PhyNo is Invalid or Exceeded Max phys per controller";
const char kBadLane[] = "Either LaneNo is Invalid or Exceeded Max lanes per controller";
const char kRebootRequired[] = "System reboot required";

// One accepted speed. The text has one fractional digit because findSpeed compares whole strings
// and gets its input from normaliseSpeedText; the code is what the adapter's speed setter
// receives.
struct SpeedCode {
  const char *text;
  uint8_t code;
};
const SpeedCode kLinkSpeeds[] = {{"0.0", 0}, {"1.5", 1}, {"3.0", 2}, {"6.0", 4}, {"12.0", 8}};
// The lane codes are the same bits that mapSpeed prints: code 4 is bit 2, which is 8 GT/s in both
// places. A new speed has to be added to both.
const SpeedCode kLaneSpeeds[] = {{"0.0", 0}, {"2.5", 1}, {"5.0", 2}, {"8.0", 4}, {"16.0", 8}};

// The table is taken by reference, so N follows from its definition and a longer table needs no
// change here. The pointer returned leads into that static table; null means the speed is not one
// of the accepted values.
template <size_t N>
const SpeedCode *findSpeed(const SpeedCode (&table)[N], const std::string &text) {
  for (const SpeedCode &s : table) {
    if (text == s.text) return &s;
  }
  return nullptr;
}

// The controller's adapter through the session: 0, the status the manager answered, or 255
// without a controller or RAID manager.
uint32_t openAdapter(kit::Session &session, CpController *controller) {
  // The adapter is asked for only after find() succeeded. Callers take it from session.adapter and
  // still have to test it for null.
  return session.find(controller) ? session.askAdapter() : kStatusByteFailure;
}

std::string speedOption(const KeyValueList &options, uint16_t key) {
  const KeyValue *value = options.findKey(key, 0);
  // A missing option gives an empty text, which is in neither speed table, so the set step refuses
  // it like an unknown speed.
  return value != nullptr ? normaliseSpeedText(value->getValue()) : std::string();
}

bool firstIsAll(const KeyValueList &options, uint16_t key) {
  // Only the first value decides: a 704 later in the list is read as an ordinary object number.
  const KeyValue *first = options.findKey(key, 0);
  return first != nullptr && first->getValue() == std::to_string(kAllObjects);
}

// The object numbers of the command; a negative or unreadable one reads as one past any count.
std::vector<uint32_t> namedObjects(const KeyValueList &options, uint16_t key) {
  std::vector<uint32_t> list;
  // Values are fetched by index until findKey answers null, so the list keeps the typed order, and
  // a number given twice is handled twice.
  for (uint32_t n = 0;; ++n) {
    const KeyValue *value = options.findKey(key, n);
    if (value == nullptr) break;
    const int64_t number = value->getInt64Value();
    // Counts are cut to 24 at most, so UINT32_MAX fails any "below the count" test. The range
    // check comes before the cast because 4294967296 would otherwise wrap to 0 and select the
    // first object.
    list.push_back(number < 0 || number > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(number));
  }
  return list;
}

std::string fwText(int32_t status, const char *fallback) {
  // The fallback is for a status that has no firmware text, so that a failure row does not end up
  // without a message.
  std::string text = VWCliRootCp::getfwerrordescription(status);
  return text.empty() ? std::string(fallback) : text;
}

// The row of one PHY or lane set: {number, speed, "Description"} for status 0, else {"Ctrl",
// "Status" "Failed", number, speed, "ErrMsg", "ErrCd"}; appended to rows.
void speedSetRow(uint8_t ctrl, int32_t status, const char *numberName,
                 const json::UnknownElement &number, const char *speedName, const std::string &speed,
                 const std::string &text, json::Array &rows) {
  json::Object row;
  kit::ResultRow r(row);
  if (status != 0) r.ctrl(ctrl).status(false);
  row[numberName] = number;
  r.text(speedName, speed);
  if (status == 0) {
    r.text("Description", text.empty() ? "-" : text);
  } else {
    r.failure(text, status);
  }
  rows.Insert(json::UnknownElement(row));
}

// Puts a step's rows where the output takes them: the failures as the detailed status, the
// rows that worked under their section. Answers whether any row worked.
template <typename Status, typename Data>
bool publishRows(const json::Array &failures, const json::Array &successes, const char *section,
                 Status *detailedStatus, Data *responseData) {
  // Without failures the detailed status is left as it was, rather than replaced by an empty
  // array.
  if (!failures.Empty()) *detailedStatus = failures;
  // With no row that worked, the section stays out of the output, and the false answer keeps a set
  // command from asking for a reboot.
  if (successes.Empty()) return false;
  (*responseData)[section] = successes;
  return true;
}

}  // namespace

std::string normaliseSpeedText(const std::string &value) {
  // Brings typed speeds to the form the tables use. "12" has no dot and becomes "12.0"; for "1.50"
  // the dot is at 1, the character at 3 is '0', and the first three characters give "1.5"; "1.55"
  // fails at that same character.
  const size_t dot = value.find('.');
  if (dot == std::string::npos) return value + ".0";
  // Has to come before the next test and the substr, which both count on a digit position right
  // after the dot.
  if (dot + 1 >= value.size()) return kSpeedNotValid;
  if (dot + 2 < value.size() && value[dot + 2] != '0') return kSpeedNotValid;
  return value.substr(0, dot + 2);
}

// ---------------------------------------------------------------------------------- CtPhyCp

CtPhyCp::CtPhyCp(uint16_t) {}

const char *CtPhyCp::linkSpeedText(uint32_t code) {
  return vxWordOf(kVxSasLinkSpeedWords, kVxSasLinkSpeedPhyTableView, code, "Not In Range ");
}

const char *CtPhyCp::deviceTypeText(uint32_t phyInfo) {
  // The attached type takes precedence. The null default makes a type without a word fall through
  // to the role bits below.
  if (const char *word = vxWordOf(kVxSasAttachedWords, phyInfoAttachedType(phyInfo), nullptr)) {
    return word;
  }
  static const char *const kRoles[] = {"SATA Device", "SMP Initiator", "STP Initiator",
                                       "SSP Initiator", "SMP Target",    "STP Target",
                                       "SSP Target"};
  // The roles sit in bits 3 to 9 and the lowest one set wins: 0x90 has bits 4 and 7, so the answer
  // is "SMP Initiator" and "SMP Target" is not mentioned.
  for (uint32_t bit = 0; bit < 7; ++bit) {
    if ((phyInfo & (1u << (bit + 3))) != 0) return kRoles[bit];
  }
  return "-";
}

std::string CtPhyCp::getErrorCounterLegend() {
  // The short names must stay the same as the keys fillErrorCounterRow writes, since this text is
  // what explains those columns.
  return "Invld_Dwrd_Cnt=Invalid DWord Count|\nDis_Prt_Err_Cnt=Running Disparity Error Count|\n"
         "Ls_Dwrd_Syn_Cnt=Loss of DWord Synch Count|\nPhy_Rst_Prbl_Cnt=Phy Reset problem Count|\n";
}

void CtPhyCp::fillPhyInfoRow(uint32_t phy, VX_SAS_PHY_CONNECTION entry) {
  // Big enough for "0x", 16 hexadecimal digits and the ending zero, 19 characters in all.
  char address[24];
  std::snprintf(address, sizeof address, "0x%.16" PRIX64, entry.sas_address);
  json::Object row;
  row["PhyNo"] = json::Long(static_cast<int32_t>(phy));
  row["SAS_Addr"] = json::String(address);
  row["Phy_Identifier"] = json::Long(entry.attached_phy);
  row["Link_Speed"] = json::String(linkSpeedText(phyInfoLinkSpeed(entry.phy_info)));
  // The blank at the end is part of the key as it is output; without it, readers of the JSON would
  // see a different key.
  row["Device_Type "] = json::String(deviceTypeText(entry.phy_info));
  row["Port"] = json::Long(static_cast<int32_t>(phyInfoPort(entry.phy_info)));
  row["Port_valid"] = json::Long(static_cast<int32_t>(phyInfoPortValid(entry.phy_info)));
  row["Description"] = json::String("-");
  successes_.Insert(json::UnknownElement(row));
}

void CtPhyCp::fillErrorCounterRow(int32_t status, uint32_t phy, const uint32_t counters[4],
                                  const std::string &text) {
  json::Object row;
  // Only a status of 0 looks at the counters, so failing callers can pass zeros without those
  // showing up as real readings.
  if (status == 0) {
    row["Phy_No"] = json::Long(static_cast<int32_t>(phy));
    row["Invld_Dwrd_Cnt"] = json::UInt64(counters[0], json::FORMAT_INTEGER);
    row["Dis_Prt_Err_Cnt"] = json::UInt64(counters[1], json::FORMAT_INTEGER);
    row["Ls_Dwrd_Syn_Cnt"] = json::UInt64(counters[2], json::FORMAT_INTEGER);
    row["Phy_Rst_Prbl_Cnt"] = json::UInt64(counters[3], json::FORMAT_INTEGER);
    successes_.Insert(json::UnknownElement(row));
    return;
  }
  kit::ResultRow(row, kit::ResultRow::Continued{})
      .ctrl(ctrl_)
      .status(false)
      .number("Phy No", static_cast<int32_t>(phy))
      .failure(text, status);
  failures_.Insert(json::UnknownElement(row));
}

void CtPhyCp::fillSetResultRow(int32_t status, uint32_t phy, const std::string &speed,
                               const std::string &text) {
  // The status picks the array as well as the shape of the row, so a set PHY can never land among
  // the failures.
  speedSetRow(ctrl_, status, "Phy No", json::Long(static_cast<int32_t>(phy)), "LinkSpeed", speed,
              text, status == 0 ? successes_ : failures_);
}

bool CtPhyCp::phyList(const KeyValueList &options, uint32_t count,
                      std::vector<uint32_t> *list) const {
  // The all form appends to the caller's list, which therefore has to start empty, while named
  // PHYs replace it.
  if (allPhys_) {
    for (uint32_t phy = 0; phy < count; ++phy) list->push_back(phy);
    return true;
  }
  *list = namedObjects(options, TOKEN_OBJ_PHY);
  // Tests the length first, then each number. One bad PHY refuses the whole list, so callers stop
  // before they have shown or changed anything.
  if (list->size() > VX_SAS_MAX_PHYS) return false;
  for (uint32_t phy : *list) {
    if (phy >= count) return false;
  }
  return true;
}

int32_t CtPhyCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering CtPhyCp::process");
  ctrl_ = getCtrlId();
  kit::Session session;
  adapterStatus_ = openAdapter(session, controller);
  adapter_ = session.adapter;
  // A null adapter is not refused here: with a device found, the command goes on and the show or
  // set step reports adapterStatus_. A null command has to stop here because its options are read
  // next.
  if (session.device == nullptr || command == nullptr) {
    return handleOuput(-1, "Failed to get phy information !!");
  }
  // The PHY table is read before any option is looked at; without an adapter the show and set
  // steps report that.
  if (adapter_ != nullptr) {
    // Fills phys_, whose count bounds the PHY numbers in both steps. A failed read ends the
    // command with the adapter's own status.
    const int32_t readStatus = static_cast<int32_t>(adapter_->readPhyConnections(&phys_));
    if (readStatus != 0) {
      handleOuput(readStatus, "Failed to get phy information !!");
      return readStatus;
    }
  }
  const KeyValueList options(command->getKeyValueList());
  if (options.countKey(TOKEN_PHY_ERROR_COUNTERS) > 0 || options.countKey(TOKEN_STATE) > 0 ||
      options.countKey(TOKEN_RESET) > 0 || options.countKey(TOKEN_HARD) > 0) {
    return handleOuput(-1, "Un-supported command");
  }
  // These members must be set before the steps run: phyList reads allPhys_, and showCounters_
  // decides whether show goes on to the error counters.
  allPhys_ = firstIsAll(options, TOKEN_OBJ_PHY);
  showCounters_ = options.countKey(TOKEN_ALL) > 0;
  if (options.countKey(TOKEN_PHY_LINK_SPEED) > 0) speedText_ = speedOption(options, TOKEN_PHY_LINK_SPEED);

  int32_t status = 0;
  std::string description;
  switch (command->getTokenId()) {
    case TOKEN_SHOW:
      status = handleShowCommand(options);
      break;
    case TOKEN_SET:
      status = handleSetCommand(options);
      // One PHY that was set is enough to ask for a reboot, even if others failed. The status
      // still tells of the failure, and the failed rows are in the detailed status.
      if (publishRows(failures_, successes_, "Phy Info", detailedStatus, responseData)) {
        description = kRebootRequired;
      }
      break;
    case TOKEN_COMPARE:
      status = -1;
      description = "Unsupported command";
      break;
    default:
      break;
  }
  // A step that gave up before making rows left its reason in errorText_; the reboot notice takes
  // precedence over it.
  if (description.empty()) description = errorText_;
  handleOuput(status, description);
  appLog(AppLogLevel::INFO, "Exiting CtPhyCp::process");
  return status;
}

int32_t CtPhyCp::handleShowCommand(const KeyValueList &options) {
  if (adapter_ == nullptr) {
    errorText_ = "Failed to communicate with the controller";
    return static_cast<int32_t>(adapterStatus_);
  }
  uint32_t status = 0;
  // The record holds 24 entries whatever count the controller claims.
  const uint32_t claimed = phys_.count;  // a packed member: read once, by value
  const uint32_t count = claimed < VX_SAS_MAX_PHYS ? claimed : VX_SAS_MAX_PHYS;
  std::vector<uint32_t> list;
  if (allPhys_) {
    uint32_t phyCount = 0;
    status = adapter_->getPhyCount(&phyCount);
    if (status != 0) {
      errorText_ = "Failed to get Phy count";
      return static_cast<int32_t>(status);
    }
  }
  if (!phyList(options, count, &list)) {
    errorText_ = kBadPhy;
    return kStatusSignedFailure;
  }
  for (uint32_t phy : list) {
    // phyList has checked that each number is below count, which is at most 24, so the index stays
    // inside the record.
    VX_SAS_PHY_CONNECTION entry;  // the record is packed: copied, not bound
    std::memcpy(&entry, &phys_.phy[phy], sizeof entry);
    fillPhyInfoRow(phy, entry);
  }
  publishRows(failures_, successes_, "PhyInfo", detailedStatus, responseData);
  // The same array collects the counter rows next. Without the clear, the PHY rows would appear
  // again under "Phy Error Counters".
  successes_.Clear();
  if (!showCounters_) return 0;

  uint8_t gen2 = 0;
  // If the card generation cannot be read, the page is fetched with getConfigPageInfo, as for a
  // card that is not gen2.
  if (adapter_->isGen2Card(&gen2) != 0) gen2 = 0;
  for (uint32_t phy : list) {
    const uint32_t none[4] = {0, 0, 0, 0};
    uint8_t disabled = 0;
    // Each PHY stands alone in this loop: an unreadable state, a disabled PHY or a failed page
    // read gives a failure row, and the next PHY is tried.
    const uint32_t disableStatus = adapter_->isPhyDisable(static_cast<int32_t>(phy), &disabled);
    if (disableStatus != 0) {
      fillErrorCounterRow(static_cast<int32_t>(disableStatus), phy, none, "Failed to get Phy disable info");
      continue;
    }
    if (disabled != 0) {
      fillErrorCounterRow(-1, phy, none, "Phy is Disabled");
      continue;
    }
    uint8_t page[VX_SAS_PHY_PAGE1_SIZE] = {0};
    const uint32_t pageStatus =
        gen2 != 0 ? adapter_->getConfigPageInfoMPI2(phy, page) : adapter_->getConfigPageInfo(phy, page);
    if (pageStatus != 0) {
      fillErrorCounterRow(-1, phy, none, "Failed to get configmpi2 info");
      continue;
    }
    uint32_t counters[4];
    // The four counters are taken from bytes 12 to 27 of the page, in the order
    // fillErrorCounterRow prints them. They are copied because a byte buffer need not be aligned
    // for 32-bit reads.
    std::memcpy(counters, page + 12, sizeof counters);
    errorText_.clear();
    fillErrorCounterRow(0, phy, counters, "");
  }
  // The legend is added only when at least one PHY gave counters for it to explain.
  if (publishRows(failures_, successes_, "Phy Error Counters", detailedStatus, responseData)) {
    (*responseData)[json::kLegacyMessage] = json::String(getErrorCounterLegend());
  }
  return 0;
}

int32_t CtPhyCp::handleSetCommand(const KeyValueList &options) {
  if (adapter_ == nullptr) {
    errorText_ = "Failed to communicate with the controller";
    return static_cast<int32_t>(adapterStatus_);
  }
  uint32_t status = 0;
  // Covers a missing option, "Not_Valid" and a speed outside the table in one test, before the
  // controller is asked for anything.
  const SpeedCode *speed = findSpeed(kLinkSpeeds, speedText_);
  if (speed == nullptr) {
    errorText_ = "Phy-Link-Speed can have only 5 values(0,1.5,3,6 and 12)";
    return kStatusSignedFailure;
  }
  const std::string speedText = speedText_ + "Gb/s";
  VX_CTRL_INFO info = {};
  const int32_t infoStatus = static_cast<int32_t>(adapter_->getControllerInfo(&info));
  if (infoStatus != 0) {
    errorText_ = "Failed to get controller information";
    return infoStatus;
  }
  // Code 8 is the 12.0 entry. It is the only speed that depends on a controller capability, and
  // the test comes before any PHY is changed.
  if (speed->code == 8 && (info.device_interface & kTwelveGbCapable) == 0) {
    errorText_ = "Requested Phy-Link-Speed is not supported on this controller";
    return kStatusSignedFailure;
  }
  const uint32_t claimed = phys_.count;  // a packed member: read once, by value
  const uint32_t count = claimed < VX_SAS_MAX_PHYS ? claimed : VX_SAS_MAX_PHYS;
  if (allPhys_) {
    uint32_t phyCount = 0;
    status = adapter_->getPhyCount(&phyCount);
    if (status != 0) {
      errorText_ = "Failed to get Phy count";
      return static_cast<int32_t>(status);
    }
  }
  std::vector<uint32_t> list;
  // Unlike the lane set, one bad PHY number here ends the command with no PHY set and no rows.
  if (!phyList(options, count, &list)) {
    errorText_ = kBadPhy;
    return kStatusSignedFailure;
  }
  // Every PHY is tried; any that failed fails the command, the rows of those set stay.
  int32_t failed = 0;
  for (uint32_t phy : list) {
    // The cast to one byte loses nothing, since phyList let through only numbers below 24 at most.
    const int32_t answer =
        static_cast<int32_t>(adapter_->setLinkSpeed(static_cast<uint8_t>(phy), speed->code));
    if (answer != 0) {
      fillSetResultRow(answer, phy, speedText, fwText(answer, "Set link speed failed"));
      failed = answer;
    } else {
      fillSetResultRow(0, phy, speedText, "");
    }
  }
  // This is the last failure, not the first: answers of 0, 5 and 0 give 5, and only a run without
  // failures gives 0.
  return failed;
}

// --------------------------------------------------------------------------------- CtLaneCp

CtLaneCp::CtLaneCp(uint16_t) {}

std::string CtLaneCp::mapSpeed(uint32_t bits) {
  static const char *const kTexts[] = {"2.5", "5", "8", "16"};
  std::string text;
  // Only bits 0 to 3 have a text and higher ones are dropped. 0x5 has bits 0 and 2 and gives
  // "2.5,8"; 0 gives an empty text.
  for (uint32_t bit = 0; bit < 4; ++bit) {
    if ((bits & (1u << bit)) == 0) continue;
    if (!text.empty()) text += ",";
    text += kTexts[bit];
  }
  return text;
}

void CtLaneCp::fillLaneInfoRow(uint32_t lane, VX_PCIE_LANE_CONNECTION entry) {
  const uint64_t wwid = entry.wwid;
  const uint16_t laneId = entry.lane_id;
  const uint32_t flags = entry.lane_flags;
  // The flags word holds several fields: bits 0 to 7 supported speeds, bit 8 disabled, bits 9 to
  // 14 link, bit 15 link valid, bits 16 to 23 current speed. For example 0x48407 is an enabled
  // lane on link 2, running at "8GT/s" and supporting "2.5,5,8".
  const bool disabled = (flags & 0x100) != 0;
  // Stays empty for a disabled lane, so the row has its Wwid key but no number in it.
  char wwidText[24] = "";
  if (!disabled) std::snprintf(wwidText, sizeof wwidText, "0x%" PRIx64, wwid);
  json::Object row;
  row["LaneNo"] = json::Long(static_cast<int32_t>(lane));
  row["LaneId"] = json::Long(laneId);
  row["Enbl"] = json::String(disabled ? "No" : "Yes");
  row["Conn"] = json::Long(entry.lane_connector_index);
  // The link number counts only while bit 15 is set; otherwise "--" keeps a leftover 0 from
  // reading as link 0.
  if ((flags & 0x8000) != 0) {
    row["Link"] = json::Long(static_cast<int32_t>((flags >> 9) & 0x3F));
  } else {
    row["Link"] = json::String("--");
  }
  row["CurrSpeed"] = json::String(mapSpeed((flags >> 16) & 0xFF) + "GT/s");
  row["Wwid"] = json::String(wwidText);
  row["SupSpeed"] = json::String(mapSpeed(flags & 0xFF));
  successes_.Insert(json::UnknownElement(row));
}

void CtLaneCp::fillShowFailureRow(int32_t status, uint32_t lane, const std::string &text) {
  json::Object row;
  kit::ResultRow(row).ctrl(ctrl_).status(false).number("Lane No", static_cast<int32_t>(lane)).failure(text, status);
  failures_.Insert(json::UnknownElement(row));
  // Makes the show step answer 1 although the other lanes were listed.
  anyFailure_ = true;
}

void CtLaneCp::fillSetResultRow(int32_t status, uint32_t lane, const std::string &speed,
                                const std::string &text) {
  const json::UnknownElement number = lane == kLaneShownAsAll
                                          ? json::UnknownElement(json::String("all"))
                                          : json::UnknownElement(json::Long(static_cast<int32_t>(lane)));
  speedSetRow(ctrl_, status, "Lane No", number, "LaneSpeed", speed, text,
              status == 0 ? successes_ : failures_);
  if (status != 0) anyFailure_ = true;
}

std::vector<uint32_t> CtLaneCp::laneList(const KeyValueList &options, uint32_t count) const {
  // Named lanes come back unchecked: both callers compare each one with the count and give a bad
  // lane its own failure row instead of refusing the list.
  if (!allLanes_) return namedObjects(options, TOKEN_OBJ_LANE);
  std::vector<uint32_t> list;
  for (uint32_t lane = 0; lane < count; ++lane) list.push_back(lane);
  return list;
}

int32_t CtLaneCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering CtLaneCp::process");
  ctrl_ = getCtrlId();
  kit::Session session;
  uint32_t status = openAdapter(session, controller);
  adapter_ = session.adapter;
  if (adapter_ == nullptr || command == nullptr) {
    // The adapter or the command can be missing although the status is 0; without this line the
    // command would then end as a success.
    if (status == 0) status = kStatusByteFailure;
    handleOuput(static_cast<int32_t>(status), Resource::getInstance()->getString(60));
    return static_cast<int32_t>(status);
  }
  uint8_t pcie = 0;
  // A failed query counts as no PCIe support, so the lane calls below run only on a controller
  // that confirmed it.
  if (adapter_->isPCIESupported(&pcie) != 0 || pcie == 0) {
    char text[100];
    std::snprintf(text, sizeof text, "%s does not support Lane Configuration",
                  Resource::getInstance()->strCtrlObj);
    return handleOuput(-1, text);
  }
  const KeyValueList options(command->getKeyValueList());
  allLanes_ = firstIsAll(options, TOKEN_OBJ_LANE);
  if (options.countKey(TOKEN_PCI_LANE_SPEED) > 0) speedText_ = speedOption(options, TOKEN_PCI_LANE_SPEED);

  int32_t result = 0;
  std::string description;
  switch (command->getTokenId()) {
    case TOKEN_SHOW:
      result = handleShowCommand(options);
      break;
    case TOKEN_SET:
      result = handleSetCommand(options);
      // As with the PHYs, a single lane that was set brings the reboot notice, while the result
      // still shows whether any lane failed.
      if (publishRows(failures_, successes_, "Lane Info", detailedStatus, responseData)) {
        description = kRebootRequired;
      }
      break;
    default:
      break;
  }
  if (description.empty()) description = errorText_;
  handleOuput(result, description);
  appLog(AppLogLevel::INFO, "Exiting CtLaneCp::process");
  return result;
}

int32_t CtLaneCp::handleShowCommand(const KeyValueList &options) {
  successes_.Clear();
  VX_PCIE_LANE_CONNECTIONS lanes = {};
  const uint32_t status = adapter_->getAllLaneConnectionInfo(&lanes);
  if (status != 0) {
    handleOuput(static_cast<int32_t>(status), "Failed to get Lane Information");
    return static_cast<int32_t>(status);
  }
  // The record holds 24 entries whatever count the controller claims.
  const uint32_t claimed = lanes.count;
  const uint32_t count = claimed < VX_PCIE_MAX_LANES ? claimed : VX_PCIE_MAX_LANES;
  for (uint32_t lane : laneList(options, count)) {
    // The count is at most 24, so this test also keeps the index inside the record.
    if (lane < count) {
      VX_PCIE_LANE_CONNECTION entry;
      std::memcpy(&entry, &lanes.lane[lane], sizeof entry);
      fillLaneInfoRow(lane, entry);
    } else {
      fillShowFailureRow(-1, lane, kBadLane);
    }
  }
  publishRows(failures_, successes_, "LaneInformation", detailedStatus, responseData);
  successes_.Clear();
  return anyFailure_ ? 1 : 0;
}

int32_t CtLaneCp::handleSetCommand(const KeyValueList &options) {
  if (speedText_ == kSpeedNotValid) {
    errorText_ = "Lane-Speed can have only 5 values(0,2.5,5,8 and 16)";
    return kStatusSignedFailure;
  }
  // After "Not_Valid" is dealt with, this catches a well-formed speed outside the table, such as
  // "7.0", and a command that gave no speed at all.
  const SpeedCode *speed = findSpeed(kLaneSpeeds, speedText_);
  if (speed == nullptr) {
    errorText_ = "Lane-Speed can have only values(0,2.5,5,8 and 16)";
    return kStatusSignedFailure;
  }
  const std::string speedText = speedText_ + "GT/s";
  // An unreadable table leaves the count 0: every named lane is refused, the all form sets none.
  VX_PCIE_LANE_CONNECTIONS lanes = {};
  if (adapter_->getAllLaneConnectionInfo(&lanes) != 0) lanes.count = 0;
  const uint32_t claimed = lanes.count;
  const uint32_t count = claimed < VX_PCIE_MAX_LANES ? claimed : VX_PCIE_MAX_LANES;
  for (uint32_t lane : laneList(options, count)) {
    // A bad lane gets its row and the loop goes on, so lanes before and after it are still set.
    if (lane >= count) {
      fillSetResultRow(-1, lane, speedText, kBadLane);
      continue;
    }
    // Lanes are below 24 at this point, so the cast to one byte keeps the number whole.
    const int32_t answer =
        static_cast<int32_t>(adapter_->setPcieLaneSpeed(static_cast<uint8_t>(lane), speed->code));
    if (answer == 0) {
      fillSetResultRow(0, lane, speedText, "");
    } else if (answer == kFwRebootRequired) {
      // The change was taken and waits for a reboot. Passing 0 files the row under the successes,
      // with the firmware's text as its description.
      fillSetResultRow(0, lane, speedText, fwText(answer, "Set lane speed failed"));
    } else {
      fillSetResultRow(answer, lane, speedText, fwText(answer, "Set lane speed failed"));
    }
  }
  // The answer is 1 for any failed lane; the firmware's own codes are in the rows.
  return anyFailure_ ? 1 : 0;
}
