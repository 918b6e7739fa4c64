// The image files an end-to-end case can ask for by name (its "images" file): made from the
// tables of tests/support/fw_images.h when the case runs, never kept as binaries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fw_images.h"

namespace e2e_images {


// The image of that name into *bytes; false for a name it does not know.
inline bool make(const std::string &name, std::vector<uint8_t> *bytes) {
  using fw_images::Component;
  if (name == "package" || name == "package_without_version") {
    const std::string package = name == "package" ? "52.24.1-5000" : "";
    *bytes = fw_images::package({Component("APP ", "5.240.03-4000", package),
                                 Component("BIOS", "7.24.02.0    "), Component("BOOT", "1.2"),
                                 Component("CTLR", "4.10-0012")});
    const std::vector<uint8_t> sbr =
        fw_images::bootRecord("SBR-1.04", {{0x00161FC4, 0}, {0x42401FC5, 11}});
    bytes->insert(bytes->begin(), sbr.begin(), sbr.end());
    return true;
  }
  if (name == "single_application") {
    *bytes = fw_images::component(Component("APP ", "5.240.03-4000", "52.24.1-5000"));
    return true;
  }
  if (name == "empty") {
    bytes->clear();
    return true;
  }
  fw_images::ItImageParts it = fw_images::sampleItImage();
  if (name == "it_nvdata" || name == "it_bad_sum" || name == "it_without_nvdata") {
    it.balanced = name != "it_bad_sum";
    it.nvdata = name != "it_without_nvdata";
    *bytes = fw_images::itFirmwareImage(it);
    return true;
  }
  if (name == "it_signed") {
    fw_images::SignedImageParts p;
    p.bootVersion = {3, 4, 0, 1};
    p.appVersion = {16, 0, 2, 0};
    *bytes = fw_images::signedItImage(p);
    return true;
  }
  if (name == "complete_flash") {
    *bytes = fw_images::completeFlashImage(fw_images::sampleCompleteFlash());
    return true;
  }
  if (name == "complete_flash_without_bios") {
    fw_images::CompleteFlashParts p = fw_images::sampleCompleteFlash();
    p.biosRegion = false;
    *bytes = fw_images::completeFlashImage(p);
    return true;
  }
  // Drive microcode for the default IT adapter's drives, 40000 bytes each (one chunk and a
  // part), and one for a product no drive has.
  struct DriveMicrocode {
    const char *name, *model, *revision;
  };
  static const DriveMicrocode kDriveMicrocodes[] = {
      {"it_hdd_microcode", "VX-HD4T-12S", "V200"},
      {"it_hdd_microcode_v3", "VX-HD4T-12S", "V300"},
      {"it_sata_microcode", "VX-SD480-6G", "S300"},
      {"it_foreign_microcode", "VX-OTHER-1", "V900"},
  };
  for (const DriveMicrocode &m : kDriveMicrocodes) {
    if (name != m.name) continue;
    *bytes = fw_images::microcode(m.model, m.revision, 40000 - 64);
    return true;
  }
  return false;
}

}  // namespace e2e_images
