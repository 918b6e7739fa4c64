// The overview rows of ShowSystemCp: one row per firmware-frame RAID controller, read through
// its RAID model (configuration counts, battery or cache-protection module, patrol read,
// power saving, emergency spares, health), and one per library adapter, read through the
// library (model, chip, PCI ids and address).
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "access/controller.h"
#include "access/controller_id.h"
#include "commands/firmware/show_system_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "data/config/ctrl_health.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/disk_group.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"
#include "wire/product/it_chips.h"
#include "wire/vki/ctrl_bbu.h"

namespace {

const uint32_t kNoBattery = 34;  // hardware component not present
const uint8_t kPrDisabled = 2;
const size_t kProductNameRoom = 89;  // the name is read into 90 bytes

// The product name without its blanks.
std::string modelText(const std::string &productName) {
  std::string model;
  const std::string name = productName.substr(0, kProductNameRoom);
  for (char c : name) {
    if (c == '\0') break;
    if (c != ' ') model += c;
  }
  return model;
}


// The module's status word under the alternate terms: the first set bit of 0, 3, 9, 10 and 19
// decides.
const char *moduleStatusText(uint32_t word) {
  static const struct {
    unsigned bit;
    const char *text;
  } kBits[] = {{0, "Msng"}, {3, "Chrg"}, {9, "Fld"}, {10, "Fld"}, {19, "MsngCbl"}};
  for (const auto &b : kBits) {
    if (((word >> b.bit) & 1u) != 0) return b.text;
  }
  return "Opt";
}

// Spin-down of unconfigured drives enabled (A), spin-down of hot spares disabled (B), power
// saving on virtual drives (C).
const char *glowDialText(bool unconfigured, bool sparesKept, bool vds) {
  static const char *const kTable[2][2][2] = {
      // [A][B][C]
      {{"2", "2&3"}, {"-", "3"}},
      {{"1&2", "All"}, {"1", "1&3"}},
  };
  return kTable[unconfigured ? 1 : 0][sparesKept ? 1 : 0][vds ? 1 : 0];
}

int32_t rowStatus(uint32_t status) { return static_cast<int32_t>(status); }

// The first virtual drive of the group's first array is an EPD volume; a group without an
// array, or an array without a virtual drive, holds none.
bool isEpdGroup(DiskGroup *group) {
  ArrayList<Array *> *arrays = nullptr;
  if (group->getArrayList(&arrays) != 0 || arrays == nullptr || arrays->getCount() == 0) {
    return false;
  }
  Array *first = arrays->get(0);
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (first == nullptr || first->getVdList(&vds) != 0 || vds == nullptr || vds->getCount() == 0) {
    return false;
  }
  return vds->get(0) != nullptr && vds->get(0)->isVolumeEPD();
}

}  // namespace

int32_t ShowSystemCp::GetBasicCtrlInfo(uint16_t kind, CpController *controller,
                                       json::Array &table) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::GetBasicCtrlInfo");
  json::Object row;
  int32_t status = 0;
  if (kind == CP_KIND_QEN_SAS_HWR) {
    status = GetCtrlInfo(controller, row);
  } else if (kind == CTRL_ID_TARNLIB_IT || kind == CTRL_ID_TARNLIB_IR3) {
    status = GetITCtrlInfo(controller, row);
  } else {
    return 0;
  }
  if (status != 0) {
    appLog(AppLogLevel::WARNING, "ShowSystemCp::GetBasicCtrlInfo row failed status=%d", status);
    return status;
  }
  if (!row.Empty()) table.Insert(row);
  return 0;
}

int32_t ShowSystemCp::GetCtrlInfo(CpController *controller, json::Object &row) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::GetCtrlInfo");
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  if (device == nullptr || device->getControllerId() == nullptr) return kStatusSignedFailure;
  const uint8_t number = device->getControllerId()->getIndex();
  RaidManager *manager = RaidManager::getInstance(device);
  if (manager == nullptr) return kStatusSignedFailure;
  ArrayList<DiskGroup *> *groups = nullptr;
  if (manager->getDgList(&groups) != 0 || groups == nullptr) return kStatusSignedFailure;
  Adapter *adapter = kit::adapterOf(manager);
  if (adapter == nullptr) return kStatusSignedFailure;

  std::string productName;
  if (const uint32_t failed = adapter->getProductName(&productName)) return rowStatus(failed);
  uint8_t ports = 0;
  if (const uint32_t failed = adapter->getPortCount(&ports)) return rowStatus(failed);
  uint16_t drives = 0;
  if (const uint32_t failed = adapter->getPdCount(&drives)) return rowStatus(failed);

  int32_t notOptimalGroups = 0;
  int32_t epdGroups = 0;
  for (uint16_t i = 0; i < groups->getCount(); ++i) {
    DiskGroup *group = groups->get(i);
    if (group == nullptr) continue;
    // A group whose state cannot be read is not shown as optimal.
    uint8_t optimal = 0;
    group->isOptimal(&optimal);
    if (optimal == 0) ++notOptimalGroups;
    if (isEpdGroup(group)) ++epdGroups;
  }

  uint16_t vds = 0;
  if (const uint32_t failed = adapter->getVdCount(&vds)) return rowStatus(failed);
  uint16_t notOptimalVds = 0;
  if (const uint32_t failed = manager->getNonOptVdCount(&notOptimalVds)) return rowStatus(failed);

  uint32_t batteryState = 255;
  if (const uint32_t failed = adapter->getBatteryState(&batteryState)) return rowStatus(failed);
  // "Not present" is an answer here, not a failure of the row.
  uint8_t present = 0;
  const uint32_t presence = adapter->isBBUPresent(&present);
  if (presence != 0 && presence != kNoBattery) return static_cast<int32_t>(presence);

  row["Ctl"] = json::Long(number);
  row["Model"] = json::String(modelText(productName));
  row["Ports"] = json::Long(ports);
  row["PDs"] = json::Long(drives);
  row["DGs"] = json::Long(static_cast<int32_t>(groups->getCount()) - epdGroups);
  row["DNOpt"] = json::Long(notOptimalGroups);
  row["VDs"] = json::Long(static_cast<int32_t>(vds) - epdGroups);
  row["VNOpt"] = json::Long(notOptimalVds);

  if (altTerminology) {
    VX_BBU_STATUS module;
    const bool read = adapter->getBbuStatus(&module) == 0;
    row["BBU"] = json::String(read ? moduleStatusText(module.fw_status) : "Msng");
  } else if (present == 0) {
    row["BBU"] = json::String("N/A");
  } else {
    if (const uint32_t failed = adapter->getBatteryState(&batteryState)) return rowStatus(failed);
    const char *text = vxWordOf(kVxBbuStateWords, kVxBbuStateOverviewView, batteryState, nullptr);
    if (text != nullptr) row["BBU"] = json::String(text);
  }

  row["sPR"] = json::String(adapter->getPrMode() == kPrDisabled ? "Off" : "On");
  uint32_t unconfigured = 0;
  uint32_t sparesKept = 0;
  uint8_t vdSaving = 0;
  if (const uint32_t failed = adapter->getEnableSpinDnUnconfState(&unconfigured)) {
    return rowStatus(failed);
  }
  if (const uint32_t failed = adapter->getDisableSpinDnHSState(&sparesKept)) {
    return rowStatus(failed);
  }
  if (const uint32_t failed = adapter->isPsSupportedOnVDs(&vdSaving)) return rowStatus(failed);
  row["GW"] = json::String(glowDialText(unconfigured != 0, sparesKept != 0, vdSaving != 0));
  uint8_t emergency = 0;
  if (const uint32_t failed = adapter->isSupportEmergencySpares(&emergency)) {
    return rowStatus(failed);
  }
  row["EHS"] = json::String(emergency != 0 ? "Y" : "N");
  row["Hlth"] = json::String(vxWordOf(kHealthWords, kHealthOverviewView, manager->getControllerStatus(), "Opt"));
  return 0;
}

std::string ShowSystemCp::adapterTypeText(uint16_t deviceId, const char *revision) {
  const char *chip = product::itChipName(deviceId);
  // Two blanks, the chip, and the revision's two characters in parentheses.
  return "  " + std::string(chip != nullptr ? chip : "UNKNOWN") + "(" +
         ITUtils::fieldText(revision, 2) + ")";
}

void ShowSystemCp::getITPciInfo(Controller *controller, VX_DRV_PCI_INFO *record) {
  if (ITUtils::getTlPciInfo(controller, record) != 0) {
    std::memset(record, 0, sizeof *record);
    appLog(AppLogLevel::EVERYTHING,
           "Entering ShowSystemCp::getITPciInfo Error executing command _GET_PCI_INFO.");
  }
}

int32_t ShowSystemCp::GetITCtrlInfo(CpController *controller, json::Object &row) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::GetITCtrlInfo");
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  const uint8_t number =
      device != nullptr && device->getControllerId() != nullptr ? device->getControllerId()->getIndex()
                                                                : 0;
  // What cannot be read shows as the zeroed record: the row never fails.
  std::unique_ptr<VX_CTRL_INFO> info(new (std::nothrow) VX_CTRL_INFO);
  if (!info) return kStatusSignedFailure;
  if (ITUtils::getTlCtrlInfo(device, info.get()) != 0) std::memset(info.get(), 0, sizeof *info);
  VX_DRV_PCI_INFO pci;
  getITPciInfo(device, &pci);

  row["Ctl"] = json::Long(number);
  row["Model"] = json::String(ITUtils::fieldText(info->product_name, sizeof info->product_name));
  row["AdapterType"] = json::String(adapterTypeText(info->pci_device_id, info->chip_revision));
  row["VendId"] = json::Long(info->pci_vendor_id, json::FORMAT_HEX);
  row["DevId"] = json::Long(info->pci_device_id, json::FORMAT_HEX);
  row["SubVendId"] = json::Long(info->pci_sub_vendor_id, json::FORMAT_HEX);
  row["SubDevId"] = json::Long(info->pci_sub_device_id, json::FORMAT_HEX);
  char address[32];
  std::snprintf(address, sizeof address, "00:%02x:%02x:%02x", pci.bus & 0xFFu, pci.device,
                pci.function);
  row["PCI Address"] = json::String(address);
  return 0;
}
