// The "Basics" section of the controller report: model, serial number, slot, addresses, the
// manufacturing page's dates and revision, and the controller's and the host's clocks.
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "access/controller.h"
#include "access/controller_id.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "data/controller/ctrl_report_rows.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_driver_info.h"

namespace {

// "%02d/%02d/%02d" of a packed date: day in bits 0-4, month in 5-8, year of the century
// from bit 9.
std::string packedDate(uint16_t date) {
  // The month comes out first although the day sits in the lowest bits. For example 0x2A6F holds
  // day 15, month 3 and year 21 and reads "03/15/21"; a zero date reads "00/00/00".
  char text[100] = {0};
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", (date >> 5) & 0xF, date & 0x1F,
                (date >> 9) & 0x7F);
  return text;
}

std::tm hostTime() {
  const time_t now = std::time(nullptr);
  std::tm local = {};
  // localtime returns a pointer to storage shared with later calls, so the fields are copied out
  // at once. If the conversion fails, the zeroed structure is returned.
  if (std::tm *converted = std::localtime(&now)) local = *converted;
  return local;
}

}  // namespace

// A failure of the controller information, the manufacturing page or the slot query ends the
// section early and leaves the rows written so far in place. A failed defaults read only drops the
// SAS Address row.
uint32_t AdapterDataVki::getShowBasic(json::Object &section) {
  CTRL_ENTER("getShowBasic");
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  VX_MFC_MFG mfg = {};
  status = sendDcmd(VX_DCMD_CTRL_MFC_MFG_GET, DpBuffer(mfg), 0);
  if (status != 0) return status;

  const VX_CTRL_INFO &info = *ctrlInfo();
  const ControllerId *id = getControllerId();
  // A missing id counts as unmarked, so the serial number and revision are then still shown.
  const bool markedId = id != nullptr && id->getType() == CTRL_ID_DRIVER_MARKED;
  section["Model"] = json::deviceText(report::fieldText(info.product_name));
  if (markedId) {
    section["Serial Number"] = json::String("NA");
  } else if (altTerminology != 0) {
    section["Serial Number"] = json::deviceText(report::fieldText(info.serial_no));
  } else {
    section["Serial Number"] = json::deviceText(report::fieldText(mfg.serial_no));
  }
  if (bitOf(info.adapter_operations5, 10) != 0) {
    uint8_t slot = 0;
    status = getPCISlotNumber(&slot);
    if (status != 0) return status;
    section["PCI Slot Number"] = json::Long(slot);
  }
  section["Current Controller Date/Time"] =
      report::text(report::dateTimeText(firmwareTimeToLocal(info.current_fw_time)));
  section["Current System Date/time"] = report::text(report::dateTimeText(hostTime()));

  char text[256] = {0};
  // A failed read leaves the row out, while a successful read with a zero address shows "N/A".
  if (getMFCdata() == 0) {
    const uint64_t sas = mfcDefaults()->sas_address;
    if (sas != 0) {
      std::snprintf(text, sizeof text, "%" PRIx64, sas);
      section["SAS Address"] = json::String(text);
    } else {
      section["SAS Address"] = json::String("N/A");
    }
  }

  VX_DRV_PCI_INFO pci = {};
  Controller *controller = getController();
  // Without a controller the status is preset to failure, which takes the same "NA" path as a
  // failed query.
  const uint32_t pciStatus = controller != nullptr ? controller->getDriverInfo(&pci) : kStatusFailure;
  if (pciStatus == 0) {
    // The leading "00" is fixed text; bus 26, device 0, function 1 reads "00:1a:00:01".
    std::snprintf(text, sizeof text, "00:%02x:%02x:%02x", pci.bus, pci.device, pci.function);
    section["PCI Address"] = json::String(text);
  } else {
    section["PCI Address"] = json::String("NA");
  }
  section["Mfg Date"] = report::text(packedDate(mfg.mfg_date));
  section["Rework Date"] = report::text(packedDate(mfg.rework_date));
  if (markedId) {
    section["Revision No"] = json::String("NA");
  } else {
    section["Revision No"] = json::deviceText(report::fieldText(mfg.revision_no));
  }
  CTRL_EXIT_RC("getShowBasic", pciStatus);
  // The PCI lookup decides the result, so a caller can get an error although the rows after it
  // were written too.
  return pciStatus;
}
