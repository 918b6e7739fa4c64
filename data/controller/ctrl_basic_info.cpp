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
#include "data/controller/ctrl_report_rows.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_driver_info.h"

namespace {

using report::fieldText;
using report::text;

// What the block's rows are read from: the records fetched before the first row, the host's
// clock read then, and the controller's identity.
struct BasicView {
  AdapterDataVki &data;
  const VX_CTRL_INFO &info;
  const VX_MFC_MFG &mfg;
  const VX_MFC_DEFAULTS &defaults;
  std::tm host;
  uint32_t oem;
  bool markedId;  // a driver-marked identity shows no serial number or package build
};

// A row of the block: 0, or the status that ends it.
using BasicRow = uint32_t (*)(const BasicView &view, json::Object &block);

uint32_t identity(const BasicView &v, json::Object &block) {
  block["Product Name"] = json::deviceText(fieldText(v.info.product_name));
  if (v.markedId) {
    block["Serial Number"] = text("NA");
  } else if (altTerminology == 0) {
    block["Serial Number"] = json::deviceText(fieldText(v.mfg.serial_no));
  } else {
    block["Serial Number"] = json::deviceText(fieldText(v.info.serial_no));
  }
  return 0;
}

// The slot, where the controller reports it; the query's failure ends the block.
uint32_t pciSlot(const BasicView &v, json::Object &block) {
  if (bitOf(v.info.adapter_operations5, 10) == 0) return 0;
  uint8_t slot = 0;
  const uint32_t status = v.data.getPCISlotNumber(&slot);
  if (status != 0) return status;
  block["PCI Slot Number"] = json::Long(slot);
  return 0;
}

uint32_t addresses(const BasicView &v, json::Object &block) {
  char buffer[100];
  if (v.defaults.sas_address != 0) {
    std::snprintf(buffer, sizeof buffer, " %" PRIx64, v.defaults.sas_address);
    block["SAS Address"] = text(buffer);
  } else {
    block["SAS Address"] = text("N/A");
  }
  VX_DRV_PCI_INFO pci = {};
  Controller *controller = v.data.getController();
  if (controller == nullptr || controller->getDriverInfo(&pci) != 0) {
    block["PCI Address"] = text("NA");
  } else {
    std::snprintf(buffer, sizeof buffer, "00:%02x:%02x:%02x", pci.bus & 0xFFu, pci.device,
                  pci.function);
    block["PCI Address"] = text(buffer);
  }
  return 0;
}

// The host's clock, the manufacturing date, and the controller's clock when it answers.
uint32_t dates(const BasicView &v, json::Object &block) {
  char buffer[100];
  const std::tm &host = v.host;
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d %02d:%02d:%02d", host.tm_mon + 1,
                host.tm_mday, host.tm_year + 1900, host.tm_hour, host.tm_min, host.tm_sec);
  block["System Time"] = text(buffer);
  const uint16_t made = v.mfg.mfg_date;
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", (made >> 5) & 0xF, made & 0x1F,
                (made >> 9) & 0x7F);
  block["Mfg. Date"] = text(buffer);
  VX_CTRL_TIME clock = {};
  if (v.data.getCtrlTime(&clock) != 0) return 0;
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d %02d:%02d:%02d", clock.month, clock.day,
                clock.year, clock.hour, clock.minute, clock.second);
  block["Controller Time"] = text(buffer);
  return 0;
}

// The package build and the versions of the application and BIOS components, in the order
// of the components; none where the controller does not report its package.
uint32_t firmware(const BasicView &v, json::Object &block) {
  const VX_CTRL_INFO &info = v.info;
  if (bitOf(info.adapter_operations5, 11) != 0) return 0;
  block["FW Package Build"] = json::deviceText(v.markedId ? std::string("NA") : fieldText(info.package_version));
  const uint32_t count = info.image_component_count < 8 ? info.image_component_count : 8;
  for (uint32_t c = 0; c < count; ++c) {
    const VX_IMAGE_COMPONENT &component = info.image_component[c];
    if (strncmp(component.name, "APP", 3) == 0) {
      block["FW Version"] = json::deviceText(fieldText(component.version));
    } else if (strncmp(component.name, "BIOS", 4) == 0) {
      block["BIOS Version"] = json::deviceText(fieldText(component.version));
    }
  }
  return 0;
}

// The driver rows stand whatever the version query answers (empty texts when it failed).
uint32_t driver(const BasicView &v, json::Object &block) {
  VX_DRV_VERSION_INFO version = {};
  v.data.getDriverVersion(&version);
  block["Driver Name"] = json::deviceText(fieldText(version.driver_name));
  block["Driver Version"] = json::deviceText(fieldText(version.driver_version));
  return 0;
}

uint32_t personality(const BasicView &v, json::Object &block) {
  if ((v.info.adapter_operations4 & 3) == 0) return 0;
  VX_PERSONALITY_INFO modes = {};
  if (v.data.getPersonality(&modes) != 0) return 0;
  const uint8_t bits = modes.personalities;
  std::string current;
  if (bits & 0x1) current += "RAID-Mode ";
  if (bits & 0x2) current += "HBA-Mode ";
  if (bits & 0x4) current += "SDS-Mode ";
  if (bits & 0x8) current += v.oem == 2 ? "eHBA-Mode" : "JBOD-Mode ";
  block["Current Personality"] = text(current);
  return 0;
}

const BasicRow kBasicRows[] = {identity, pciSlot, addresses, dates, firmware, driver, personality};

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

  const time_t now = std::time(nullptr);
  std::tm host = {};
  if (std::tm *local = std::localtime(&now)) host = *local;
  uint32_t oem = 0;
  if (getOem(&oem) != 0) oem = 0;
  const ControllerId *id = getControllerId();
  const BasicView view{*this, *ctrlInfo_.get(), mfg, *mfcDefaults_.get(), host, oem,
                       id != nullptr && id->getType() == CTRL_ID_DRIVER_MARKED};
  for (BasicRow row : kBasicRows) {
    status = row(view, block);
    if (status != 0) return status;
  }

  status = getShowBus(block);
  CTRL_EXIT("getBasicCtrlInfo");
  return status;
}
