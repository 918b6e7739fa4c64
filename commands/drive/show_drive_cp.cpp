/*
 * Runs the drive form of the show command. process opens a session, resolves the drive list and
 * sends each drive to one of five show functions, chosen by the options in the order all, poh,
 * keyid, jbod and plain table. Those functions add rows to the shared responseArray or sections to
 * responseData, and noteDrive carries a failing code into overallStatus. For the JBOD and plain
 * forms the collected rows get their title and legend only after the loop, once the whole list has
 * been seen.
 */
#include "commands/drive/show_drive_cp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/status.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/json.h"
#include "core/output_mode.h"
#include "core/resource.h"
#include "data/drive/pd_data_vki.h"
#include "wire/vki/vx_pd_info.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ShowDriveCp);

namespace {

constexpr uint32_t kSelfTestWaitMessage = 0x37240;
constexpr uint16_t kAllObjects = TOKEN_OBJ_ALL;
constexpr uint16_t kNoEnclosure = 0xFFFF;
// A local code, not a firmware status. It serves both for a drive that is no JBOD and for an EPD
// drive whose virtual disk could not be had.
constexpr uint32_t kNotJbod = 0xFFFFFFFFu;

const char kTapeOnly[] =
    "For tape drives use \"/cx/eall/sall show all\" or \"/cx/sall show all\". Show Drive Info";

// Falls back on the singleton while currentResource is null.
Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

}  // namespace

ShowDriveCp::ShowDriveCp() { *operationName = "Show Drive Information"; }

// A zero code leaves overallStatus as it is, so a good drive that follows a bad one cannot clear
// the failure.
void ShowDriveCp::noteDrive(const std::string &name, const std::string &message, uint32_t code) {
  buildDriveStatusRow(name, message, code);
  // As a byte by the one rule: a system error such as 256 must not read as success.
  if (code != 0) overallStatus = statusByte(code);
}

int32_t ShowDriveCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ShowDriveCp::process");
  if (command == nullptr) return handleOuput(-1, std::string());
  kit::Session session;
  if (!session.open(*this, controller,
                    {"Memory Allocation Failed.", nullptr})) {
    return session.ended();
  }
  KeyValueList options(*command);

  // The key id form needs security on the controller, so it is refused as a whole before any drive
  // is resolved. A security query that fails counts as disabled.
  const bool keyId = options.countKey(TOKEN_KEYID) > 0;
  if (keyId) {
    Adapter *adapter = kit::adapterOf(currentRaidManager);
    uint8_t security = 0;
    if (adapter == nullptr ||
        adapter->isSecurityEnabled(&security) != 0 || security == 0) {
      char text[64];
      std::snprintf(text, sizeof text, "On Controller %d, Security is disabled.", getCtrlId());
      return handleOuput(-1, text);
    }
  }

  ArrayList<PhysicalDevice *> drives(4);
  const int32_t listed = extractDriveList(controller, command, &drives, nullptr);
  appLog(AppLogLevel::EVERYTHING, "extractDriveList called and the drive count=%d",
         drives.getCount());
  if (listed != 0) {
    // The list resolution printed its own failure report; the exit status follows it.
    if (responsePrinted) return 1;
    return handleOuput(0, "No drive found!");
  }

  KeyValue *slot = options.findKey(TOKEN_OBJ_SLOT, 0);
  allSlots = slot != nullptr && slot->getIntValue() == kAllObjects;
  // Rows already in detailedStatus at this point come from before the loop, so the command starts
  // out failed even if each remaining drive succeeds.
  if (!detailedStatus->Empty()) overallStatus = 255;

  const bool all = options.countKey(TOKEN_ALL) > 0;
  const bool poh = options.countKey(TOKEN_POH) > 0;
  const bool skipSelfTest = options.countKey(TOKEN_IGNORESELFTEST) > 0;
  KeyValue *jbod = options.findKey(TOKEN_JBOD, 0);
  // The value 1 selects the detailed JBOD reports; any other value gives the table.
  const bool jbodAll = jbod != nullptr && jbod->getValue() == "1";

  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    PhysicalDevice *pd = drives.get(i);
    if (pd == nullptr) continue;
    uint16_t encl = kNoEnclosure, state = 0;
    uint8_t type = 0, slotNumber = 0;
    uint32_t epd = 0;
    pd->getEnclDeviceId(&encl);
    pd->getDeviceType(&type);
    pd->getSlotNumber(&slotNumber);
    pd->isPdEpd(&epd);
    pd->getFwState(&state);
    if (type != 0) ++nonDiskCount;
    const std::string name = driveAddressText(getCtrlId(), encl, slotNumber);
    if (all) {
      showDetails(pd, name);
    } else if (poh) {
      showPowerOnHours(pd, name, skipSelfTest);
    } else if (keyId) {
      showKeyId(pd, name);
    } else if (jbod != nullptr) {
      showJbod(pd, name, state, epd != 0, jbodAll);
    } else {
      showRow(pd, name, type);
    }
  }

  if (jbod != nullptr) {
    if (!responseArray->Empty()) {
      (*responseData)["JBOD List"] = *responseArray;
      (*responseData)[json::kLegacyMessage] = json::String(jbodLegend);
    }
    // The detailed reports go into responseData and leave responseArray empty, so an empty array
    // alone does not prove that there is no JBOD.
    if (responseArray->Empty() && !jbodReported) {
      return handleOuput(overallStatus, "No JBODs have been configured");
    }
  } else if (!all && !poh && !keyId) {
    if (!responseArray->Empty()) {
      (*responseData)["Drive Information"] = *responseArray;
      // Only the first drive is asked for the legend. A null legend is turned into empty text
      // before the JSON string is built.
      const char *legend = drives.getCount() > 0 ? drives.get(0)->getLegend() : "";
      (*responseData)[json::kLegacyMessage] = json::String(legend != nullptr ? legend : "");
    }
    // Three listed drives with a non-zero type make nonDiskCount 3, equal to the list count, and
    // the command fails with the hint. With one disk among them the count is 2 and the table
    // stands.
    if (nonDiskCount == drives.getCount()) {
      overallStatus = 255;
      return handleOuput(overallStatus, kTapeOnly);
    }
  }
  return handleOuput(overallStatus, std::string());
}

// Writes the drive's report first and adds a second section only for a global or dedicated hot
// spare. Each path calls noteDrive once, so the drive gets a single status row.
void ShowDriveCp::showDetails(PhysicalDevice *pd, const std::string &name) {
  appLog(AppLogLevel::EVERYTHING, "Processing details of the drive %s for TOKEN_ALL", name.c_str());
  uint32_t status = pd->PdInfoDetail(*responseData);
  if (pd->isGlobalHSP() == 0 && pd->isDedicatedHSP() == 0) {
    noteDrive(name, "-", status);
    return;
  }
  const char *word = words()->strObjSpare;
  const std::string title = "Drive " + name + " " + word + " Information";
  // Filled apart from responseData and attached only on success, so a failed read leaves no
  // half-filled section in the output.
  json::Object spare;
  status = pd->getSpareInfo(spare);
  if (status != 0) {
    noteDrive(name, std::string("Failed to get ") + word + " Information", status);
    return;
  }
  (*responseData)[title] = spare;
  noteDrive(name, "-", 0);
}

void ShowDriveCp::showPowerOnHours(PhysicalDevice *pd, const std::string &name,
                                   bool skipSelfTest) {
  appLog(AppLogLevel::EVERYTHING, "Processing details of the drive %s for TOKEN_POH", name.c_str());
  // Has to come before the read, since the self-test is part of that call and the user would
  // otherwise wait without a word. Other output modes must not get a loose text line.
  if (!skipSelfTest && getOutputMode() == OUTPUT_MODE_TEXT) printCtMessage(kSelfTestWaitMessage);
  uint64_t hours = 0;
  char message[kPdMessageSize] = {};
  const uint32_t status = pd->getPDPowerOnHours(&hours, message, skipSelfTest ? 1 : 0);
  *operationName = "Show Drive's Accumulated power on hours Info";
  if (status != 0) {
    // The message filled in by the read is preferred; the general firmware text is used only when
    // that message is empty.
    noteDrive(name, message[0] != '\0' ? std::string(message) : fwErrorMessage(status), status);
    return;
  }
  json::Object row;
  row["Drive-ID"] = json::String(name);
  // The hours are read as 64 bits but go out as a 32-bit number, which holds up to 2147483647.
  row["POH"] = json::Long(static_cast<int32_t>(hours));
  responseArray->Insert(row);
  noteDrive(name, "-", 0);
}

void ShowDriveCp::showKeyId(PhysicalDevice *pd, const std::string &name) {
  appLog(AppLogLevel::EVERYTHING, "Processing details of the drive %s for TOKEN_KEYID",
         name.c_str());
  char key[256] = {};
  const uint32_t status = pd->getKeyID(key);
  if (status != 0) {
    noteDrive(name, fwErrorMessage(status), status);
    return;
  }
  json::Object row;
  row["Drive-ID"] = json::String(name);
  // strnlen stops at 256 bytes, so a key that fills the buffer without a terminating zero is not
  // read past its end.
  row["Key-ID"] = json::deviceText(std::string(key, strnlen(key, sizeof key)));
  responseArray->Insert(row);
  noteDrive(name, "-", 0);
}

// Takes a drive as a JBOD when it is an EPD or is in the system state. An EPD is described through
// its virtual disk, in detail or as a row; a system drive describes itself and always gives a row.
void ShowDriveCp::showJbod(PhysicalDevice *pd, const std::string &name, uint16_t state, bool epd,
                           bool jbodAll) {
  *operationName = "Show JBOD Information";
  VirtualDisk *vd = nullptr;
  pd->getPdVd(&vd);
  if (!epd && state != VX_PD_STATE_SYSTEM) {
    // When all slots were asked for, drives that are no JBOD are expected and passed over in
    // silence. A slot named on its own gets a refusal row and the command fails.
    if (!allSlots) {
      buildDriveStatusRow(name, "Drive is not a JBOD", kNotJbod);
      overallStatus = 255;
    }
    return;
  }
  uint32_t status = 0;
  if (epd && jbodAll) {
    // Set before the status is known, so a detailed report that fails does not end in the message
    // that no JBODs are configured.
    jbodReported = true;
    status = vd != nullptr ? vd->getJbodDetldInfo(*responseData) : kNotJbod;
  } else if (epd) {
    json::Object row;
    status = vd != nullptr ? vd->getVdEPDInfo(row) : kNotJbod;
    const char *legend = nullptr;
    if (vd != nullptr && vd->getEPDLegend(&legend, false) == 0 && legend != nullptr) {
      jbodLegend = legend;
    }
    responseArray->Insert(row);
  } else {
    json::Object row;
    status = pd->pdJbodInfo(row);
    const char *legend = pd->getJbodLegend();
    // Each system drive replaces the legend, and a null one clears it, whereas an EPD without a
    // legend keeps the earlier text.
    jbodLegend = legend != nullptr ? legend : "";
    responseArray->Insert(row);
  }
  noteDrive(name, "-", status);
}

void ShowDriveCp::showRow(PhysicalDevice *pd, const std::string &name, uint8_t deviceType) {
  appLog(AppLogLevel::EVERYTHING, "Processing details of the drive %s for TOKEN_SHOW", name.c_str());
  // A tape gets neither a table row nor a status row from this form.
  if (deviceType == VX_PD_DEVICE_TAPE) return;
  json::Object row;
  const uint32_t status = pd->PdInfo(row);
  responseArray->Insert(row);
  noteDrive(name, "-", status);
}
