// The basic information block of the controller show command.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/vki_requests.h"
#include "core/run_flags.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_driver_info.h"

namespace {

template <size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

json::String text(const std::string &value) { return json::String(value); }

} // namespace

uint32_t AdapterDataVki::getDriverVersion(VX_DRV_VERSION_INFO *version) {
  CTRL_ENTER("getDriverVersion");
  if (version == nullptr) return kStatusFailure;
  std::memset(version, 0, sizeof *version);
  Controller *controller = getController();
  if (controller == nullptr) return kStatusFailure;
  DriverVkiDPParams request(VX_DRIVER_CTRL_VERSION_GET, 0, 0, 0, DpBuffer(*version), 0, 0, 0);
  const uint32_t status = static_cast<uint32_t>(controller->sendCommand(&request));
  if (status != 0) {
    // A failed request may have left part of a reply: nothing of it is shown.
    std::memset(version, 0, sizeof *version);
    return status;
  }
  CTRL_EXIT("getDriverVersion");
  return 0;
}

uint32_t AdapterDataVki::getBasicCtrlInfo(json::Object &block) {
  CTRL_ENTER("getBasicCtrlInfo");
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  VX_MFC_MFG mfg = {};
  status = sendDcmd(VX_DCMD_CTRL_MFC_MFG_GET, DpBuffer(mfg), 0);
  if (status != 0) return status;
  status = getMFCdata();
  if (status != 0) return status;

  time_t now = std::time(nullptr);
  std::tm host = {};
  if (std::tm *local = std::localtime(&now)) host = *local;
  uint32_t oem = 0;
  if (getOem(&oem) != 0) oem = 0;

  const VX_CTRL_INFO &info = *ctrlInfo_.get();
  bool markedId = getControllerId() != nullptr && getControllerId()->getType() == CTRL_ID_DRIVER_MARKED;
  char buffer[100];

  block["Product Name"] = json::deviceText(fieldText(info.product_name));
  if (markedId) {
    block["Serial Number"] = text("NA");
  } else if (altTerminology == 0) {
    block["Serial Number"] = json::deviceText(fieldText(mfg.serial_no));
  } else {
    block["Serial Number"] = json::deviceText(fieldText(info.serial_no));
  }

  if (bitOf(info.adapter_operations5, 10) != 0) {
    uint8_t slot = 0;
    status = getPCISlotNumber(&slot);
    if (status != 0) return status;
    block["PCI Slot Number"] = json::Long(slot);
  }

  if (mfcDefaults_->sas_address != 0) {
    std::snprintf(buffer, sizeof buffer, " %" PRIx64, mfcDefaults_->sas_address);
    block["SAS Address"] = text(buffer);
  } else {
    block["SAS Address"] = text("N/A");
  }

  VX_DRV_PCI_INFO pci = {};
  Controller *controller = getController();
  if (controller == nullptr || controller->getDriverInfo(&pci) != 0) {
    block["PCI Address"] = text("NA");
  } else {
    std::snprintf(buffer, sizeof buffer, "00:%02x:%02x:%02x", pci.bus & 0xFFu, pci.device,
                  pci.function);
    block["PCI Address"] = text(buffer);
  }

  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d %02d:%02d:%02d", host.tm_mon + 1,
                host.tm_mday, host.tm_year + 1900, host.tm_hour, host.tm_min, host.tm_sec);
  block["System Time"] = text(buffer);

  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", (mfg.mfg_date >> 5) & 0xF,
                mfg.mfg_date & 0x1F, (mfg.mfg_date >> 9) & 0x7F);
  block["Mfg. Date"] = text(buffer);

  VX_CTRL_TIME clock = {};
  if (getCtrlTime(&clock) == 0) {
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d %02d:%02d:%02d", clock.month, clock.day,
                  clock.year, clock.hour, clock.minute, clock.second);
    block["Controller Time"] = text(buffer);
  }

  if (bitOf(info.adapter_operations5, 11) == 0) {
    block["FW Package Build"] = json::deviceText(markedId ? std::string("NA") : fieldText(info.package_version));
    uint32_t count = info.image_component_count < 8 ? info.image_component_count : 8;
    for (uint32_t c = 0; c < count; ++c) {
      const VX_IMAGE_COMPONENT &component = info.image_component[c];
      if (strncmp(component.name, "APP", 3) == 0) {
        block["FW Version"] = json::deviceText(fieldText(component.version));
      } else if (strncmp(component.name, "BIOS", 4) == 0) {
        block["BIOS Version"] = json::deviceText(fieldText(component.version));
      }
    }
  }

  // The driver rows stand whatever the version query answers (empty texts when it failed).
  VX_DRV_VERSION_INFO version = {};
  getDriverVersion(&version);
  block["Driver Name"] = json::deviceText(fieldText(version.driver_name));
  block["Driver Version"] = json::deviceText(fieldText(version.driver_version));

  if ((info.adapter_operations4 & 3) != 0) {
    VX_PERSONALITY_INFO personality = {};
    if (getPersonality(&personality) == 0) {
      uint8_t bits = personality.personalities;
      std::string current;
      if (bits & 0x1) current += "RAID-Mode ";
      if (bits & 0x2) current += "HBA-Mode ";
      if (bits & 0x4) current += "SDS-Mode ";
      if (bits & 0x8) current += oem == 2 ? "eHBA-Mode" : "JBOD-Mode ";
      block["Current Personality"] = text(current);
    }
  }

  status = getShowBus(block);
  CTRL_EXIT("getBasicCtrlInfo");
  return status;
}
