/*
 * Answers a show command on the battery or the cache-protection module. process finds the adapter,
 * reads the module's records into members once, then runs a view for each key the command carries,
 * so the records, the read flags and isCG must be set before a view starts. Views collect their
 * output in propertyRows through addRow and addNumberRow, and storeSection turns those rows into a
 * named section. Failures travel separately: failureRow is appended to failureRows, which becomes
 * the command's detailed status.
 */
#include "commands/battery/sw_bbu_cp.h"

#include <cstring>
#include <ctime>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/battery/bbu_text.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SwBbuCp);

namespace {

// Firmware statuses of a battery request on a controller without a module.
constexpr uint32_t kNoModule = 1;
constexpr uint32_t kModuleAbsent = 34;
constexpr uint8_t kCacheProtectionType = 6;

// Either status ends process with an "absent" message; another nonzero status lets it go on with
// the zeroed record.
bool isNoModule(uint32_t status) { return status == kNoModule || status == kModuleAbsent; }

Controller *deviceOf(CpController *controller) {
  return controller != nullptr ? controller->getController() : nullptr;
}

// Falls back to 0 when the controller, its device or its id is null, so process can number its
// rows before the controller has been looked up.
uint8_t numberOf(CpController *controller) {
  Controller *device = deviceOf(controller);
  ControllerId *id = device != nullptr ? device->getControllerId() : nullptr;
  return id != nullptr ? id->getIndex() : 0;
}

}  // namespace

SwBbuCp::SwBbuCp(uint16_t) {}

SwBbuCp::~SwBbuCp() {}

// Fills a row but appends nothing: a success row is appended by addRow, a failure row by
// failureExit.
void SwBbuCp::buildRow(uint32_t code, const std::string &property, const std::string &value,
                       const std::string &message) {
  if (code == 0) {
    propertyRow.Clear();
    propertyRow["Property"] = json::String(property);
    propertyRow["Value"] = json::deviceText(value);  // the battery's own texts among them
    return;
  }
  kit::ResultRow(failureRow)
      .ctrl(ctrlNum)
      .status(false)
      .text("Property", property)
      .failure(message.empty() ? std::string("-") : message, code);
}

void SwBbuCp::buildRowNum(uint32_t code, const std::string &property, uint32_t value,
                          const std::string &message) {
  if (code != 0) {
    buildRow(code, property, std::string(), message);
    return;
  }
  propertyRow.Clear();
  propertyRow["Property"] = json::String(property);
  propertyRow["Value"] = json::Long(static_cast<int32_t>(value));
}

// The answer is 0 in every case; with a null adapter *oemType keeps the caller's value.
int32_t SwBbuCp::getBbuGetOem(uint32_t *oemType) {
  if (adapter != nullptr && oemType != nullptr) adapter->getOem(oemType);
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::getBbuGetOem oem=%d",
         oemType != nullptr ? static_cast<int>(*oemType) : 0);
  return 0;
}

// Appends failureRow as it stands, so the caller must have filled it through buildRow with a
// nonzero code first.
int32_t SwBbuCp::failureExit(int32_t status) {
  failureRows.Insert(json::UnknownElement(failureRow));
  if (!failureRows.Empty()) *detailedStatus = failureRows;
  return handleOuput(status, std::string());
}

// The status must not be 0, or buildRow would fill propertyRow and leave failureRow stale. A
// refusal's -1 becomes 0xFFFFFFFF here, which still selects the failure branch.
int32_t SwBbuCp::fail(int32_t status, const std::string &message) {
  buildRow(static_cast<uint32_t>(status), "-", std::string(), message);
  return failureExit(status);
}

bool SwBbuCp::readComponentPage(uint8_t page, VX_BBU_MODE_DATA &record) {
  return adapter != nullptr && adapter->readBbuModeData(page, &record) == 0;
}

int32_t SwBbuCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::process");
  int32_t status = 0;
  descriptionText.clear();
  if (command == nullptr) return fail(-1, "Invalid command");
  const KeyValueList options(*command);
  isCG = false;
  // Set before the refusals below, whose failure rows print this number.
  ctrlNum = numberOf(controller);

  // Cleared first so that a refusal during the lookup leaves no pointer from an earlier run.
  adapter = nullptr;
  kit::Session session;
  if (!session.find(controller)) return fail(-1, "Memory allocation failed");
  if (altTerminology) return handleOuput(-1, "Unsupported Command");

  session.manager->initialize();
  const uint32_t adapterStatus = session.askAdapter();
  if (adapterStatus != 0) {
    return fail(static_cast<int32_t>(adapterStatus), "Failed to Communicate with the Controller");
  }
  adapter = session.adapter;
  adapter->getOem(&oem);

  const bool onModule = options.countKey(TOKEN_OBJ_CG) > 0;
  // Zeroed so that a failed read leaves no old data: the learn view takes its active bit from this
  // record whether or not the read succeeded.
  std::memset(&bbuStatus, 0, sizeof bbuStatus);
  fwStatus = nullptr;
  statusReadStatus = adapter->getBbuStatus(&bbuStatus);
  if (statusReadStatus == 0) {
    fwStatus = &bbuStatus.fw_status;
  } else if (isNoModule(statusReadStatus)) {
    return fail(static_cast<int32_t>(statusReadStatus),
                onModule ? "Cellguard is absent!" : "Battery is absent!");
  }

  if (onModule) {
    if (bbuStatus.battery_type != kCacheProtectionType) return fail(-1, "Cellguard doesn't exist");
    isCG = true;
  } else if (options.countKey(TOKEN_OBJ_BBU) > 0) {
    if (bbuStatus.battery_type == kCacheProtectionType) return fail(-1, "use /cx/cg");
    isCG = false;
  }

  // A failure of these reads does not end the command; the flags let the views leave out what was
  // not read.
  designRead = adapter->readBbuDesignInfo(&designInfo) == 0;
  capacityRead = adapter->readBbuCapacityInfo(&capacityInfo) == 0;
  adapter->readMfgPageExt(&mfgPage);
  propertiesRead = adapter->readBbuProperties(&bbuProperties) == 0;
  if (isCG) {
    page1Read = readComponentPage(1, componentPage1);
    page2Read = readComponentPage(2, componentPage2);
  }

  // A braced list evaluates its calls from left to right, which fixes the order of the sections:
  // status, capacity, design, properties.
  if (options.countKey(TOKEN_ALL) > 0) {
    // The report goes on past a failing part; the first failure is the command's.
    const int32_t parts[] = {handleGetBbuStatus(controller), handleGetBbuCapacityInfo(controller),
                             handleGetBbuDesignInfo(controller), handleGetBbuProperties(controller)};
    status = 0;
    // Keeps the first nonzero status: parts answering 0, 5, 0, 7 give 5.
    for (int32_t part : parts) {
      if (status == 0) status = part;
    }
  }
  // The keys are tested independently, not as alternatives, so with several present each view runs
  // and the last one's status stands.
  if (options.countKey(TOKEN_STATUS) > 0) status = handleGetBbuStatus(controller);
  if (options.countKey(TOKEN_BBU_SHOW) > 0) {
    json::Object shown;
    status = handleBbuShowInfo(controller, shown);
    *responseData = shown;
  }
  if (options.countKey(TOKEN_BBU_PROP) > 0) {
    if (isCG) return fail(-1, "Invalid command");
    status = handleGetBbuProperties(controller);
  }
  if (options.countKey(TOKEN_MODES) > 0) {
    if (isCG) return fail(-1, "Invalid command");
    status = handleShowAvailableBbuModes();
  }
  if (options.countKey(TOKEN_BBU_GASGAUGEGEEPDATA) > 0) {
    if (isCG) return fail(-1, "Invalid command");
    status = handleGetGasGaugeEEPData(command);
  }
  if (options.countKey(TOKEN_LEARNJOB) > 0) status = handleShowBbuLearn(controller);
  // Views shown on a status record that could not be read are no success.
  if (status == 0 && statusReadStatus != 0) status = static_cast<int32_t>(statusReadStatus);
  if (!failureRows.Empty()) *detailedStatus = failureRows;
  return handleOuput(status, descriptionText);
}

// Clearing after the copy is what keeps one view's rows out of the next view's section.
void SwBbuCp::storeSection(json::Object &output, const char *name) {
  output[name] = propertyRows;
  propertyRows.Clear();
}

// propertyRow is only a scratch row, refilled by each call; the copy in propertyRows is what
// lasts.
void SwBbuCp::addRow(const std::string &property, const std::string &value) {
  buildRow(0, property, value, std::string());
  propertyRows.Insert(json::UnknownElement(propertyRow));
}

void SwBbuCp::addNumberRow(const std::string &property, uint32_t value) {
  buildRowNum(0, property, value, std::string());
  propertyRows.Insert(json::UnknownElement(propertyRow));
}
