// PdDataVki: the smart-carrier report of a drive, from its secondary drive information, which
// is read afresh for every report.
#include <cstdio>
#include <string>

#include "data/drive/pd_support.h"

namespace {

json::UnknownElement hex(uint32_t value) {
  return json::Long(static_cast<int32_t>(value), json::FORMAT_HEX);
}

// A text field up to its first zero byte; "N/A" when that leaves nothing.
json::UnknownElement textOrNa(const char *field, size_t size) {
  // The size bounds the scan, so a field filled to its last byte with no terminator is still read
  // within its limits.
  const std::string text = fieldText(reinterpret_cast<const uint8_t *>(field), size);
  return json::String(text.empty() ? "N/A" : text);
}

// Four version bytes as "%x.%x.%x.%x".
std::string versionText(const uint8_t (&bytes)[4]) {
  // Four bytes take at most eight hex digits and three dots, 12 characters with the terminator.
  // Bytes 1, 0x2A, 0 and 0xFF give "1.2a.0.ff", without zero padding.
  char text[16];
  std::snprintf(text, sizeof text, "%x.%x.%x.%x", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

} // namespace

// Fetches the record, fills four separate objects from it and attaches them to the report at the
// end. A failed fetch returns its status before the report is touched, so the caller's object gets
// no partial sections.
uint32_t PdDataVki::getSmartCarrierInfo(json::Object &report) {
  // Dropping the held record first is what makes the next call fetch again; otherwise the report
  // could show values from an earlier read.
  dropSecondaryPdInfo();
  const uint32_t status = getSecondaryPdInfo();
  if (status != 0) {
    return status;
  }
  // The pointer is followed only once the fetch has answered 0, so this line must stay below the
  // status check.
  const VX_PD_INFO_EXT &x = *pdInfoExt_;

  json::Object basic;
  basic["Record Version"] = hex(x.record_version);
  basic["Smart Carrier FW version"] = hex(x.carrier_fw_version);

  json::Object controller;
  controller["Ctrl Type"] = hex(x.ctrl_type);
  // One status word carries three flags in bits 0 to 2. The shift binds tighter than the mask, so
  // 0x5 reports failure 1, predictive failure 0 and install 1.
  controller["Drive Failure"] = hex(x.drive_status & 1u);
  controller["Drive Predictive Failure"] = hex(x.drive_status >> 1 & 1u);
  controller["Drive Install"] = hex(x.drive_status >> 2 & 1u);
  controller["Controller Firmware Version"] = json::String(versionText(x.ctrl_fw_version));
  controller["NVDATA Version"] = json::String(versionText(x.nvdata_version));
  controller["PCI Revision ID"] = hex(x.pci_revision_id);
  controller["PCI Subsystem ID"] = hex(x.pci_subsystem_id);
  controller["PCI Subsystem Vendor ID"] = hex(x.pci_subsystem_vendor_id);
  controller["Board Name"] = textOrNa(x.board_name, sizeof x.board_name);
  controller["Board Assembly"] = textOrNa(x.board_assembly, sizeof x.board_assembly);
  controller["Board Trace Number"] = textOrNa(x.board_trace_number, sizeof x.board_trace_number);
  std::string sas;
  // Each byte becomes two upper-case digits with a leading zero, so 0x05 adds "05" and the address
  // keeps a fixed width. The three-character buffer holds the digits and the terminator.
  for (uint8_t byte : x.sas_address) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", byte);
    sas += two;
  }
  controller["SASAddress"] = json::String(sas);
  controller["Drive Failure Reason Code"] = hex(x.drive_failure_reason);
  controller["Device Discovery Status"] = hex(x.discovery_status);

  json::Object enclosure;
  enclosure["Enclosure Info Type"] = hex(x.encl_info_type);
  enclosure["BackPlane ID"] = hex(x.backplane_id);

  json::Object target;
  target["Target Info Type"] = hex(x.target_info_type);
  target["Device Model Number"] = textOrNa(x.device_model, sizeof x.device_model);
  target["Device Firmware Revision"] = textOrNa(x.device_fw_revision, sizeof x.device_fw_revision);
  target["Device Serial Number"] = textOrNa(x.device_serial, sizeof x.device_serial);
  target["Controller Port Number"] = textOrNa(x.ctrl_port_number, sizeof x.ctrl_port_number);
  target["Box Number"] = hex(x.box_number);
  target["Bay Number"] = hex(x.bay_number);
  // An empty field falls back to "0x0" here, not to the "N/A" of the other text fields, so
  // textOrNa cannot be used.
  const std::string minutes = fieldText(x.power_on_minutes, sizeof x.power_on_minutes);
  target["Device Power On Minutes"] = json::String(minutes.empty() ? "0x0" : minutes);
  char failed[32];
  // The five parts are printed in array order without padding, for example "9:5:0:12:3".
  std::snprintf(failed, sizeof failed, "%d:%d:%d:%d:%d", x.failure_time[0], x.failure_time[1],
                x.failure_time[2], x.failure_time[3], x.failure_time[4]);
  target["Time of Device Failure"] = json::String(failed);
  target["Smart Trip ASCQ"] = hex(x.smart_trip_ascq);
  target["Check Condition ASC"] = hex(x.check_condition_asc);
  target["Check Condition SenseKey"] = hex(x.check_condition_sense_key);
  target["Check Condition ASCQ"] = hex(x.check_condition_ascq);

  report["Smart Carrier Basic Info:"] = basic;
  report["Controller Info:"] = controller;
  report["Enclosure Info:"] = enclosure;
  report["Target Info:"] = target;
  return 0;
}
