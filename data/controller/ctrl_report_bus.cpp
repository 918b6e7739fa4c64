// The "Bus" rows of the controller report (also the tail of the basic information block) and
// the firmware image versions held in flash.
#include <cstdio>
#include <cstring>

#include "access/controller.h"
#include "core/status.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "data/controller/ctrl_report_rows.h"
#include "wire/vki/vx_driver_info.h"

namespace {

// One interface bit and the word shown for it. The position in a table matters, because
// firstBitWord stops at the first match.
struct BitWord {
  uint8_t bit;
  const char *word;
};

const BitWord kHostInterfaces[] = {
    {0x01, "PCI-X"}, {0x02, "PCI-E"}, {0x04, "iSCSI"}, {0x08, "SAS-3G"}};
// The order is a priority, not the bit order: 0x30 reads "SAS-12G", and 0x42 reads "SAS-3G"
// because the SAS entries stand before the SATA ones.
const BitWord kDeviceInterfaces[] = {{0x20, "SAS-12G"}, {0x10, "SAS-6G"},  {0x02, "SAS-3G"},
                                     {0x40, "SATA-6G"}, {0x08, "SATA-3G"}, {0x04, "SATA-1-5G"},
                                     {0x01, "SPI"}};

// Several set bits still give one word, that of the earliest table entry. Zero, or bits that no
// entry lists, give "UNKNOWN".
template <size_t N>
const char *firstBitWord(const BitWord (&table)[N], uint8_t bits) {
  for (const BitWord &entry : table) {
    if ((bits & entry.bit) != 0) return entry.word;
  }
  return "UNKNOWN";
}

// The number is the length of the component name and has to change with it; the trailing space in
// "APP " and "CBB " counts towards the 4.
const report::ImageLabel kImageLabels[] = {
    {"BIOS", 4, "BIOS Version"},  {"HIIM", 4, "HIIM Version"},
    {"HIIA", 4, "HIIA Version"},  {"APP ", 4, "FW Version"},
    {"NVDT", 4, "NVDATA Version"}, {"BOOT", 4, "BOOT Version"},
    {"CPLD", 4, "CPLD Version"},  {"CTLR", 4, "CTLR Version"},
    {"PCLI", 4, "PCLI Version"},  {"BTBL", 4, "Boot Block Version"},
    {"SGFW", 4, "SGFW Version"},  {"MBBL", 4, "Master Boot Block Version"},
    {"CBB ", 4, "CBB Version"},   {"PACKAGE", 7, "FW Package Build"},
};

// Components whose name has no label are skipped. Two components with the same label share one
// key, so the later version replaces the earlier one.
json::Object imageVersions(const ImageList &list) {
  json::Object versions;
  for (uint32_t i = 0; i < list.count(); ++i) {
    const VX_IMAGE_COMPONENT &component = list.entry(i);
    const char *label = report::imageLabelOf(kImageLabels, component.name);
    if (label == nullptr) continue;
    // The length is bounded by the field size and by 32, so a version that fills its field without
    // a terminating zero is not read past its end.
    const size_t room = sizeof component.version < 32 ? sizeof component.version : 32;
    versions[label] = json::String(std::string(component.version, strnlen(component.version, room)));
  }
  return versions;
}

}  // namespace

// The identity and interface rows come from the controller information, the bus, device and
// function rows from the driver. If the driver query fails, its status is returned and the earlier
// rows stay in the section.
uint32_t AdapterDataVki::getShowBus(json::Object &section) {
  CTRL_ENTER("getShowBus");
  uint32_t status = getCtlrInfo();
  if (status != 0) return status;
  const VX_CTRL_INFO &info = *ctrlInfo();
  section["Vendor Id"] = json::Long(info.pci_vendor_id, json::FORMAT_HEX);
  section["Device Id"] = json::Long(info.pci_device_id, json::FORMAT_HEX);
  section["SubVendor Id"] = json::Long(info.pci_sub_vendor_id, json::FORMAT_HEX);
  section["SubDevice Id"] = json::Long(info.pci_sub_device_id, json::FORMAT_HEX);
  section["Host Interface"] = json::String(firstBitWord(kHostInterfaces, info.host_interface));
  // This one bit gates both link rows. The rate row also needs the PCI-E host bit, while the width
  // row does not.
  const bool linkShown = bitOf(info.ld_operations, 18) != 0;
  // The PCI-E bit is tested directly rather than through the word shown above. With host_interface
  // 0x03 the interface row reads "PCI-X", yet the link rate can still appear.
  if ((info.host_interface & 0x02) != 0 && linkShown) {
    char text[256] = {0};
    std::snprintf(text, sizeof text, "0x%02x (%s)", info.pcie_link_speed,
                  vxWordOf(kVxPcieLinkSpeedWords, info.pcie_link_speed, "Unrecognized Link Rate"));
    section["PCIe Link Rate"] = json::String(text);
  }
  section["Device Interface"] = json::String(firstBitWord(kDeviceInterfaces, info.device_interface));

  appLog(AppLogLevel::INFO, "Entering AdapterDataVki::getShowBus - Getting PCI info");
  VX_DRV_PCI_INFO pci = {};
  Controller *controller = getController();
  status = controller != nullptr ? controller->getDriverInfo(&pci) : kStatusFailure;
  if (status != 0) return status;
  section["Bus Number"] = json::Long(static_cast<int32_t>(pci.bus));
  section["Device Number"] = json::Long(pci.device);
  section["Function Number"] = json::Long(pci.function);
  if (linkShown) {
    char text[256] = {0};
    // The lane count sits in bits 4 to 9: a link status of 0x1083 shifts to 0x108, and the mask
    // leaves 8.
    std::snprintf(text, sizeof text, "X%x Lane(s)", (pci.link_status >> 4) & 63);
    section["PCIe Link Width"] = json::String(text);
  }
  appLog(AppLogLevel::INFO, "Exiting AdapterDataVki::getShowBus retcode = %d", 0);
  return 0;
}

int32_t AdapterDataVki::getShowDualImageInfo(json::Object &target) {
  uint32_t status = getFlashImageInfo();
  if (status != 0) return static_cast<int32_t>(status);
  // Both lists are checked before the first write, so this -1 leaves the target untouched. A
  // missing pending list is an error only when the count says pending images exist.
  if (!activeImages_.held() || (pendingImageCount_ != 0 && !pendingImages_.held())) return -1;
  target["Active Firmware"] = imageVersions(activeImages_);
  if (bitOf(ctrlInfo()->adapter_operations5, 9) != 0) {
    // The backup list is required only when bit 9 says the controller can hold a second image. By
    // now the active versions are already written and stay in the target on this -1.
    if (!backupImages_.held()) return -1;
    target["Backup Firmware"] = imageVersions(backupImages_);
  }
  // With nothing pending the key is left out altogether rather than written as an empty object.
  if (pendingImageCount_ == 0) return 0;
  target["Pending Firmware"] = imageVersions(pendingImages_);
  return 0;
}
