#include "commands/config/set_dg_cp.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/dg_numbering.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/spare.h"
#include "model/virtual_disk.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SetDgCp);

namespace {

constexpr int32_t kCannotStart = 255;

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// A template with one "%s" filled with the drive-group word.
std::string withDgWord(const char *format) {
  char text[160] = {};
  std::snprintf(text, sizeof text, format, words()->strDgObj);
  return text;
}

int32_t valueOf(KeyValueList &options, uint16_t key) {
  KeyValue *value = options.getValue(key, 0);
  return value != nullptr ? value->getIntValue() : 0;
}

// The first array of the group and its first virtual drive; false when either is missing.
bool firstArrayAndVd(DiskGroup *group, Array **array, VirtualDisk **vd) {
  ArrayList<Array *> *arrays = nullptr;
  if (group == nullptr || group->getArrayList(&arrays) != 0 || arrays == nullptr || arrays->getCount() == 0 ||
      arrays->get(0) == nullptr) {
    return false;
  }
  *array = arrays->get(0);
  ArrayList<VirtualDisk *> *vds = nullptr;
  if ((*array)->getVdList(&vds) != 0 || vds == nullptr || vds->getCount() == 0 || vds->get(0) == nullptr) {
    return false;
  }
  *vd = vds->get(0);
  return true;
}

// Whether a dedicated spare of the array serves this group alone.
bool hasExclusiveSpare(Array *array, uint8_t dg) {
  ArrayList<Spare *> *spares = nullptr;
  if (array->getSpareList(&spares) != 0 || spares == nullptr) return false;
  for (uint16_t i = 0; i < spares->getCount(); ++i) {
    PhysicalDevice *pd = nullptr;
    if (spares->get(i) == nullptr || spares->get(i)->getPd(&pd) != 0 || pd == nullptr) continue;
    ArrayList<uint8_t> groups;
    if (pd->getDedicatedDGList(&groups) != 0) continue;
    if (groups.getCount() == 1 && groups.get(0) == dg) return true;
  }
  return false;
}

} // namespace

int32_t SetDgCp::setDgStatus(int32_t status, std::string text) {
  const std::string firmware = status != 0 ? getfwerrordescription(status) : std::string();
  if (status != 0 && text.empty()) {
    text = firmware.empty() ? std::string("Set Security Failed") : firmware;
  } else if (status != 0 && !firmware.empty()) {
    text = firmware;
  } else if (status == 0 && text.empty()) {
    text = "Set Security Succeeded";
  }
  setStatus(status, text);
  return status;
}

void SetDgCp::buildDgPropRow(uint8_t dg, const std::string &property, const std::string &value, int32_t code,
                             const std::string &text, json::Object &row) {
  row.Clear();
  row["DG"] = json::Long(dg);
  row["Property"] = json::String(property.empty() ? std::string("-") : property);
  row["Value"] = json::String(value.empty() ? std::string("-") : value);
  row["Status"] = json::String(code != 0 ? "Failed" : "Success");
  row["Description"] = json::String(text);
}

uint8_t SetDgCp::transportOptions(int32_t edhsp, int32_t sdhsp, bool exclusivePresent, bool *refused) {
  *refused = false;
  const bool exclusiveOn = edhsp == TOKEN_ON || (edhsp == 0 && sdhsp == 0);
  const bool sharedOn = sdhsp == TOKEN_ON || (edhsp == 0 && sdhsp == 0);
  if (exclusiveOn && sharedOn) return 0;
  if (exclusiveOn) return 2;
  if (!sharedOn) return 1;
  // The shared spares without the exclusive ones: the firmware knows no such choice.
  *refused = exclusivePresent;
  return 0;
}

int32_t SetDgCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SetDgCp::process");
  kit::Session session;
  if (!session.find(controller) || command == nullptr) return setDgStatus(kCannotStart, "");
  RaidManager *manager = session.manager;
  currentCpController = controller;
  std::unique_ptr<ArrayList<DiskGroup *>> groups = numberedDiskGroups(manager);
  const int32_t count = groups ? groups->getCount() : 0;
  ArrayList<DiskGroup *> *all = nullptr;
  if (manager->getDgList(&all) == 0 && all != nullptr && all->getCount() > 0) {
    appLog(AppLogLevel::INFO, "SetDgCp::process total DG's=%d", all->getCount());
  }
  KeyValueList options(*command);
  std::vector<int32_t> wanted;
  if (valueOf(options, TOKEN_OBJ_DG) == TOKEN_OBJ_ALL) {
    for (int32_t n = 0; n < count; ++n) wanted.push_back(n);
  } else {
    for (int32_t k = 0; k < options.getCount(TOKEN_OBJ_DG); ++k) {
      wanted.push_back(options.getValue(TOKEN_OBJ_DG, static_cast<uint32_t>(k))->getIntValue());
    }
  }
  const int32_t security = valueOf(options, TOKEN_SECURITY);
  const int32_t hidden = valueOf(options, TOKEN_HIDE);
  const int32_t transport = valueOf(options, TOKEN_TRANSPORT);
  const int32_t edhsp = valueOf(options, TOKEN_EXCLUSIVE_DHSP);
  const int32_t sdhsp = valueOf(options, TOKEN_SHARED_DHSP);
  bool failed = false;
  std::string working;
  for (int32_t number : wanted) {
    const uint8_t dg = static_cast<uint8_t>(number);
    json::Object row;
    if (number < 0 || number >= count) {
      working = withDgWord("%s does not exist");
      buildDgPropRow(dg, "Property", "-", kStatusSignedFailure, working, row);
      detailedStatus->Insert(row);
      failed = true;
      continue;
    }
    Array *array = nullptr;
    VirtualDisk *vd = nullptr;
    if (!firstArrayAndVd(groups->get(static_cast<uint16_t>(number)), &array, &vd)) continue;
    const bool exclusive = hasExclusiveSpare(array, dg);
    Adapter *adapter = nullptr;
    manager->getAdapter(&adapter);
    appLog(AppLogLevel::INFO, "SetDgCp::process processing for DG=%d", number);
    int32_t code = 0;
    std::string property;
    std::string value;
    bool keepText = false;
    if (security == TOKEN_ON) {
      code = static_cast<int32_t>(vd->LdMakeSecure());
      appLog(AppLogLevel::INFO, "SetDgCp::process processing LdMakeSecure returned with %d", code);
      property = "Security";
      value = "On";
      if (code != 0) {
        working = getfwerrordescription(code);
        if (working.empty()) working = "Failed to enable security";
      } else {
        working = "Success";
        keepText = true;
      }
    } else if (security == TOKEN_OFF) {
      // Security once set stays: nothing is sent.
      property = "Security";
      value = "Off";
      code = kStatusSignedFailure;
      working = "disabling security is not supported";
    } else if (hidden == TOKEN_ON || hidden == TOKEN_OFF) {
      const bool hide = hidden == TOKEN_ON;
      property = "Hidden";
      if (adapter == nullptr || !adapter->isLDHideSupported()) {
        value = hide ? "on" : "off";
        code = kStatusSignedFailure;
        working = withDgWord(hide ? "Hide %s not Supported" : "UnHide %s not Supported");
      } else {
        code = static_cast<int32_t>(hide ? vd->HideDG() : vd->UnHideDG());
        appLog(AppLogLevel::INFO,
               hide ? "SetDgCp::process processing HideDG returned with %d"
                    : "SetDgCp::process processing UnHideDG returned with %d",
               code);
        value = hide ? "On" : "Off";
        if (code != 0) {
          working = getfwerrordescription(code);
          if (working.empty()) working = hide ? "Failed to hide" : "Failed to unhide";
        } else {
          working = hide ? "hide success" : "unhide success";
          showDetailedStatus = true;
        }
      }
    } else if (transport == TOKEN_ON || transport == TOKEN_OFF) {
      property = "Transport";
      if (adapter == nullptr || !adapter->isTransportReadySupported()) {
        value = "-";
        code = kStatusSignedFailure;
        working = withDgWord("Transport %s is not Supported");
      } else if (transport == TOKEN_OFF) {
        value = "OFF";
        code = static_cast<int32_t>(vd->TransportClear());
        if (code == 0) {
          working = "Transport Clear success";
          showDetailedStatus = true;
        } else {
          working = getfwerrordescription(code);
          if (working.empty()) working = "Failed to clear Transport ";
        }
      } else {
        value = "ON";
        bool refused = false;
        const uint8_t transOptions = transportOptions(edhsp, sdhsp, exclusive, &refused);
        if (refused) {
          code = kStatusSignedFailure;
          working = "Invalid option given, Exclusive hotspares present.";
        } else {
          code = static_cast<int32_t>(vd->TransportDG(transOptions));
          appLog(AppLogLevel::INFO,
                 "SetDgCp::process processing TransportDG with transOptions=%d returned with %d", transOptions,
                 code);
          if (code == 0) {
            working = withDgWord("Transport %s success");
            showDetailedStatus = true;
          } else {
            working = getfwerrordescription(code);
            if (working.empty()) working = withDgWord("Failed to transport %s");
          }
        }
      }
    } else {
      continue;  // no property this command can set
    }
    buildDgPropRow(dg, property, value, code, working, row);
    detailedStatus->Insert(row);
    failed = failed || code != 0;
    if (!keepText) working.clear();
  }
  if (detailedStatus->Size() == 0 && getOutputMode() == OUTPUT_MODE_TEXT) {
    (*responseData)[json::kLegacyMessage] = json::String("No diskgroups found");
  }
  handleOuput(failed ? 1 : 0, working);
  if (failed) return setDgStatus(kStatusSignedFailure, "Some of the mentioned drive groups doesn't support specified property");
  return setDgStatus(0, "");
}
