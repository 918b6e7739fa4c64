// The "Version" and "Pending Images in Flash" sections of the controller report: the package
// and component versions of the running firmware, the CPLD, the miniport driver, and the
// components flashed but not running yet.
#include <cstring>

#include "access/controller_id.h"
#include "access/vki_requests.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "data/controller/ctrl_report_rows.h"
#include "wire/vki/opcodes.h"

namespace {

// The component table of VX_CTRL_INFO holds this many entries; a larger count would read the
// next table and then past the record.
constexpr uint32_t kInfoComponents = 8;

// The number in each row is the length of its tag, 3 for "APP" and 4 for "BIOS", so the two must
// be changed together. The running and the pending components are both named from this table.
const report::ImageLabel kComponentLabels[] = {
    {"APP", 3, "Firmware Version"},     {"BIOS", 4, "Bios Version"},
    {"BTBL", 4, "Boot Block Version"},  {"NVDT", 4, "NVDATA Version"},
    {"BOOT", 4, "Bootloader Version"},  {"BCON", 4, "DeckROM Version"},
    {"CTLR", 4, "Ctrl-R Version"},      {"CTLM", 4, "Ctrl-M Version"},
    {"MPT1", 4, "MPT Version"},         {"PCLI", 4, "Preboot CLI Version"},
    {"HIIM", 4, "HII Version"},         {"SBR", 3, "SBR Version"},
    {"PSOC", 4, "PSOC Version"},        {"CBB", 3, "CBB Version"},
    {"HIIA", 4, "HIIA Version"},
};

// The entries of a component table that the firmware's count covers.
uint32_t componentsShown(uint32_t count) {
  // The count is read as signed, so 0xFFFFFFFF becomes -1 and shows nothing. Otherwise the result
  // is capped at the table size: 5 stays 5, and 12 becomes 8.
  const int32_t stated = static_cast<int32_t>(count);
  if (stated <= 0) return 0;
  return static_cast<uint32_t>(stated) < kInfoComponents ? static_cast<uint32_t>(stated)
                                                         : kInfoComponents;
}

}  // namespace

// The name is taken as a reference to an array of 8, which keeps its size part of the type. Both
// callers in this code take a null answer as "no known label" and leave the component out.
const char *AdapterDataVki::imageComponentLabel(const char (&name)[8]) {
  return report::imageLabelOf(kComponentLabels, name);
}

// The firmware rows come first and the driver rows last, so when the driver version cannot be read
// the error is returned with the firmware rows already in the section.
uint32_t AdapterDataVki::getShowVersion(json::Object &section) {
  CTRL_ENTER("getShowVersion");
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  const VX_CTRL_INFO &info = *ctrlInfo();
  // With this bit set neither the package text nor the component table is shown.
  const bool dualImage = bitOf(info.adapter_operations5, 11) != 0;
  const ControllerId *id = getControllerId();
  // This test comes before the dual-image one, so a controller whose id is driver-marked gets the
  // two "NA" rows whether or not the dual-image bit is set.
  if (id != nullptr && id->getType() == CTRL_ID_DRIVER_MARKED) {
    section["Firmware Package Build"] = json::String("NA");
    section["Firmware Version"] = json::String("NA");
  } else if (!dualImage) {
    // One package text fills both rows. The component loop runs later, and an "APP" entry carries
    // the label "Firmware Version" too, so its version takes the place of the one set here;
    // swapping the two steps would change the report.
    const std::string package = report::fieldText(info.package_version);
    section["Firmware Package Build"] = json::deviceText(package);
    section["Firmware Version"] = json::deviceText(package);
  }
  // Both bits are needed, one from the hardware word and one from the operations word; with either
  // clear the row is left out, not shown as "NA".
  if (bitOf(info.hw_present, 14) != 0 && bitOf(info.adapter_operations4, 21) != 0) {
    section["CPLD Version"] = json::deviceText(report::fieldText(info.cpld_version));
  }
  if (!dualImage) {
    for (uint32_t i = 0; i < componentsShown(info.image_component_count); ++i) {
      const VX_IMAGE_COMPONENT &component = info.image_component[i];
      const char *label = imageComponentLabel(component.name);
      if (label != nullptr) section[label] = json::deviceText(report::fieldText(component.version));
    }
  }

  appLog(AppLogLevel::INFO, "Entering AdapterDataVki::getShowVersion - Getting driver version");
  // The record is not initialised here, so its fields may be read only after getDriverVersion has
  // answered 0.
  VX_DRV_VERSION_INFO version;
  status = getDriverVersion(&version);
  if (status != 0) return status;
  section["Driver Name"] = json::deviceText(report::fieldText(version.driver_name));
  section["Driver Version"] = json::deviceText(report::fieldText(version.driver_version));
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::getShowVersion  retcode = %d", 0);
  return 0;
}

uint32_t AdapterDataVki::getShowPendingImages(json::Object &section) {
  CTRL_ENTER("getShowPendingImages");
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  const VX_CTRL_INFO &info = *ctrlInfo();
  // Only a count of exactly 0 gives the message. A count that componentsShown reads as negative
  // goes past this test and ends as an empty "Details" array.
  if (info.pending_image_component_count == 0) {
    section["Image name"] = json::String("No pending images");
    appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::getShowPendingImages retcode = %d", 0);
    return 0;
  }
  json::Array details;
  for (uint32_t i = 0; i < componentsShown(info.pending_image_component_count); ++i) {
    const VX_IMAGE_COMPONENT &component = info.pending_image_component[i];
    const std::string name = report::fieldText(component.name);
    const std::string versionText = report::fieldText(component.version);
    // Logged before the label lookup, so a component with an unknown tag still leaves a trace
    // although it gets no row.
    appLog(AppLogLevel::INFO, "Component-%s version-%s\n", name.c_str(), versionText.c_str());
    json::Object row;
    const char *label = imageComponentLabel(component.name);
    if (label != nullptr) {
      row["Name"] = json::String(label);
      row["Version"] = report::text(versionText);
    }
    // The row stays empty when the tag has no label, and such a row is dropped so that the array
    // holds named components only.
    if (!row.Empty()) details.Insert(row);
  }
  section["Details"] = details;
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::getShowPendingImages retcode = %d", 0);
  return 0;
}
