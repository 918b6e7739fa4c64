#include "commands/config/add_vd_cp.h"

#include <cstdio>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/encl_slot_id.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/unconfigured_vd.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, AddVDCp);

namespace {

constexpr int32_t kNotExposed = -2;       // created, not taken by the operating system
constexpr uint8_t kSpannedLevels = 0x20;  // RAID 10 and the codes above it

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// The status of a drive-group lookup of RaidManager::getDGForPdLists as the command reports it.
int32_t lookupStatus(uint32_t result) {
  static const int32_t kTable[] = {11, 38, 3, 3, 11, 3, 3, 3, 9, 3, 13, 13};
  if (result >= 1 && result <= 12) return kTable[result - 1];
  return kStatusSignedFailure;
}

} // namespace

PhysicalDevice *getPdByPdId(const PdAddress &address) {
  if (currentRaidManager == nullptr) return nullptr;
  EnclSlotId slot(address.enclDeviceId, address.slot);
  return currentRaidManager->getPd(&slot);
}

std::string &pdIdToString(const PdAddress &address, std::string &text) {
  static char shared[16];
  std::snprintf(shared, sizeof shared, "%d:%d", address.enclDeviceId, address.slot);
  text = shared;
  return text;
}

AddVDCp::AddVDCp() {}

AddVDCp::~AddVDCp() {
  freePdListList(userPdListListPtr_);
  delete unCfgdVdOnFreeSpPtr_;
  delete unCfgdVdOnFreshPdPtr_;
}

int32_t AddVDCp::freePdListList(PdListList *lists) {
  for (uint16_t i = 0; lists != nullptr && i < lists->getCount(); ++i) delete lists->get(i);
  delete lists;
  return 0;
}

int32_t AddVDCp::setCmdStatus(int32_t code, std::string message, bool vd, bool epd) {
  Resource *r = words();
  if (code == 0) {
    if (message.empty()) message = r->getString(vd ? 4 : epd ? 5 : 6);
  } else if (!message.empty()) {
    const std::string text = getfwerrordescription(code);
    if (!text.empty()) message = text + ", " + message;
  } else if (commandResult == 0 || description->empty()) {
    message = getfwerrordescription(code);
    if (message.empty()) message = r->getString(vd ? 16 : epd ? 17 : 18);
  } else {
    message = *description;
  }
  setStatus(code, message);
  return code;
}

void AddVDCp::buildPropertyRow(uint8_t vdNumber, std::string property, std::string value,
                               int32_t errorCode, std::string errorMessage, json::Object &row) {
  kit::ResultRow(row, kit::ResultRow::Continued{})
      .number(words()->strVdObj, vdNumber)
      .text("Property", property.empty() ? std::string("-") : property)
      .text("Value", value.empty() ? std::string("-") : value)
      .result(errorCode, errorMessage);
}

void AddVDCp::addSizeRow(CmdObject *command, uint8_t index, int32_t result, bool freeSpace) {
  KeyValue *size = KeyValueList(*command).findKey(TOKEN_SIZE, index);
  if (size == nullptr) return;
  const int64_t blocks = size->getInt64Value();
  json::Object row;
  kit::ResultRow(row)
      .text(words()->strVdObj, kbText(static_cast<uint64_t>(blocks > 0 ? blocks : 0) / 2, altTerminology))
      .errCd(result)
      .status(result == 0);
  std::string text = "None";
  if (result != 0) {
    text = getfwerrordescription(result);
    if (text.empty()) {
      text = result != kNotExposed ? words()->getString(16)
             : freeSpace          ? "Failed exposing to OS"
                                  : "Failed while adding the configuration to OS";
    }
  }
  row["Description"] = json::String(text);
  detailedStatus->Insert(row);
}

bool AddVDCp::driveAddress(CmdObject *command, int32_t i, PdAddress *address) {
  KeyValueList options(*command);
  KeyValue *slot = options.findKey(TOKEN_OBJ_PD, static_cast<uint32_t>(i));
  KeyValue *encl = options.findKey(TOKEN_OBJ_ENCLOSURE, static_cast<uint32_t>(i));
  if (slot == nullptr || encl == nullptr) return false;
  const int32_t s = slot->getIntValue(), e = encl->getIntValue();
  if (s < 0 || s > 0xFF || e < 0 || e > 0xFFFF) return false;
  address->slot = static_cast<uint8_t>(s);
  address->enclDeviceId = static_cast<uint16_t>(e);
  return true;
}

int32_t AddVDCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::process");
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  if (command == nullptr || device == nullptr) return kStatusSignedFailure;
  const uint8_t type = device->getControllerId() != nullptr ? device->getControllerId()->getType() : 0;
  if (type == 15 || type == 16) return setCmdStatus(kStatusSignedFailure, "Unsupported command for IT controller", true, false);
  currentRaidManager = RaidManager::getInstance(device);
  if (currentRaidManager == nullptr) {
    return setCmdStatus(kStatusSignedFailure, "Memory allocation failed", true, false);
  }
  KeyValueList options(*command);
  if (!GivenPdsValid(command)) return setCmdStatus(kStatusSignedFailure, "Invalid PDs specified", true, false);
  for (int32_t i = 0; i < options.getCount(TOKEN_OBJ_PD); ++i) {
    PdAddress address;
    PhysicalDevice *pd = driveAddress(command, i, &address) ? getPdByPdId(address) : nullptr;
    uint32_t epd = 0;
    if (pd != nullptr && pd->isPdEpd(&epd) == 0 && epd != 0) {
      appLog(AppLogLevel::INFO, "Drive is EPD");
      return setCmdStatus(kStatusSignedFailure, "At least one of the drives is not configurable", true, false);
    }
  }
  appLog(AppLogLevel::INFO, "Initializing RAID Manager");
  currentRaidManager->initialize();
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (adapter == nullptr) {
    return setCmdStatus(kStatusSignedFailure, "", true, false);
  }
  adapter->getOem(&oemId);

  int32_t status = getPropertiesFromKeyval(command, controller);
  if (status != 0) return status;
  if (options.getCount(TOKEN_OBJ_EPD) > 0) return processEPDEach(controller, command);
  const bool each = options.getCount(TOKEN_EACH) > 0;
  if (!each) {
    status = createUserPdList(controller, command);
    appLog(AppLogLevel::INFO, "createUserPdList returns %d", status);
    if (status != 0) return setCmdStatus(status, "", true, false);
  }
  if (options.getCount(TOKEN_STRPSZ) == 0 && allSSDs != 0 && altTerminology) stripCode = 7;
  if (options.getCount(TOKEN_SWIFTKEEP) > 0) {
    status = processcc(controller, command);
    appLog(AppLogLevel::INFO, "processcc returns %d", status);
    return status;
  }

  uint8_t vdCount = 0;
  if (currentRaidManager->getVdCount(&vdCount) != 0) {
    appLog(AppLogLevel::INFO, "getVdCount failed");
    return setCmdStatus(kStatusSignedFailure, "", true, false);
  }
  uint8_t enhanced = 0, pi = 0;
  uint32_t query = adapter->isEnhancedRaid1Esupported(&enhanced);
  if (query != 0) return setCmdStatus(static_cast<int32_t>(query), "", true, false);
  if ((query = adapter->isPISupported(&pi)) != 0) return setCmdStatus(static_cast<int32_t>(query), "", true, false);
  if (options.getCount(TOKEN_PI) > 0 && pi == 0) {
    std::snprintf(errMsg, sizeof errMsg, "Controller does not support %s.", words()->strObjPi);
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  KeyValue *type0 = options.findKey(TOKEN_RAID_TYPE, 0);
  const int32_t typed = type0 != nullptr ? type0->getIntValue() : -1;
  if (!each && raidLevel >= kSpannedLevels && arrayCount < 2 &&
      !(enhanced != 0 && typed == 10 && sumOfArraySizes > 3)) {
    return setCmdStatus(30, "Cannot create configuration with 1 span", true, false);
  }
  uint8_t slicing = 0;
  if (options.getCount(TOKEN_SIZE) > 0 && arrayCount >= 2 &&
      (adapter->isSlicingSupportedWithSpanning(&slicing) != 0 || slicing == 0)) {
    return setCmdStatus(3, "Slicing not allowed", true, false);
  }
  if (allSSDs != 0 && (powerSaveLevel == 2 || powerSaveLevel == 6)) {
    return setCmdStatus(kStatusSignedFailure, "Invalid power savings level input", true, false);
  }
  if (each) return processR0each(controller, command);
  // A strip value that is no strip size at all keeps its own refusal (Un-supported strip size).
  if (stripSizeErr == 0) {
    ArrayList<unsigned char> *strips = nullptr;
    bool supported = false;
    if (adapter->getValidStrpSzLst(&strips) == 0 && strips != nullptr) {
      for (uint16_t i = 0; i < strips->getCount(); ++i) supported = supported || strips->get(i) == stripCode;
    }
    delete strips;
    if (!supported) {
      stripSizeErr = 3;
      return setCmdStatus(kStatusSignedFailure, "Controller Doesn't support the given Strip size\n", true, false);
    }
  }
  auto r1eFlag = [&]() -> uint8_t {
    return enhanced != 0 && (raidLevel == 1 || raidLevel == 0x20) && pdPerArray > 2 ? 1 : 0;
  };
  DiskGroup *group = nullptr;
  uint32_t lookup = currentRaidManager->getDGForPdLists(userPdListListPtr_, &group, r1eFlag());
  appLog(AppLogLevel::INFO, "getDgFromPds returns %d", lookup);
  if (lookup != 0) return setCmdStatus(lookupStatus(lookup), "", true, false);
  uint8_t afterVd = 255;
  if (KeyValue *after = options.findKey(TOKEN_AFTERLD, 0)) afterVd = static_cast<uint8_t>(after->getIntValue());

  VdId *created = nullptr;
  uint8_t index = 0;
  if (group == nullptr) {
    status = firstOnNewArray(controller, command, &created);
    if (status != 0 && status != kNotExposed && status != kStatusFollowUpFailed) {
      delete created;
      return setCmdStatus(status, "", true, false);
    }
    if (status == kStatusFollowUpFailed) status = kStatusSignedFailure;
    index = 1;
  }
  const int32_t sizes = options.getCount(TOKEN_SIZE);
  const int32_t count = sizes > 0 ? sizes : 1;
  for (int32_t i = index; i < count; ++i) {
    if (i > 0) {
      appLog(AppLogLevel::INFO, "Initializing RAID Manager");
      currentRaidManager->initialize();
      VirtualDisk *previous = nullptr;
      if (created != nullptr && afterVd != 255 && currentRaidManager->getVd(created, &previous) == 0 &&
          previous != nullptr) {
        afterVd = static_cast<uint8_t>(vdNumber(previous));
      }
      if (createUserPdList(controller, command) != 0) break;
      group = nullptr;
      lookup = currentRaidManager->getDGForPdLists(userPdListListPtr_, &group, r1eFlag());
      appLog(AppLogLevel::INFO, "getDgFromPds returns %d", lookup);
      if (lookup != 0 || group == nullptr) {
        delete created;
        return setCmdStatus(lookup != 0 ? lookupStatus(lookup) : kStatusSignedFailure, "", true, false);
      }
    }
    uint8_t allowed = 0;
    query = currentRaidManager->isConfigOnFreeSpaceAllowed(group, &allowed);
    appLog(AppLogLevel::INFO, "configAllowedOnDg returns %d", query);
    if (query == kStatusFailure || (query == 0 && allowed == 0)) {
      delete created;
      std::snprintf(errMsg, sizeof errMsg, "No free space left on %s", words()->strDgObj);
      return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
    }
    if (query != 0) {
      delete created;
      return setCmdStatus(static_cast<int32_t>(query), "", true, false);
    }
    delete created;
    created = nullptr;
    status = cfgOnFreeSpace(controller, group, &created, static_cast<uint8_t>(i), afterVd, command);
    appLog(AppLogLevel::INFO, "cfgOnFreeSpace returns %d", status);
    if (sizes > 0) addSizeRow(command, static_cast<uint8_t>(i), status, true);
    const bool goOn = status == 0 || status == kNotExposed || status == kStatusFollowUpFailed;
    if (status == kStatusFollowUpFailed) status = kStatusSignedFailure;
    if (!goOn) break;
  }
  delete created;
  return setCmdStatus(status, "", true, false);
}

int32_t AddVDCp::firstOnNewArray(CpController *controller, CmdObject *command, VdId **created) {
  uint8_t allowed = 0, nonPi = 0;
  const uint32_t query = currentRaidManager->isConfigOnFreshPdAllowed(&allowed, &nonPi);
  appLog(AppLogLevel::INFO, "configAllowed returns %d", query);
  if (query != 0) return setCmdStatus(static_cast<int32_t>(query), "", true, false);
  if (allowed == 0) return setCmdStatus(11, "Configuration not allowed", true, false);
  const int32_t status = cfgOnNewArray(controller, created, command);
  appLog(AppLogLevel::INFO, "cfgOnNewArray returns %d", status);
  if (KeyValueList(*command).getCount(TOKEN_SIZE) > 0) addSizeRow(command, 0, status, false);
  return status;
}
