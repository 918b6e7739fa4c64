// The image files an end-to-end case can ask for by name (its "images" file): made from the
// tables of tests/support/fw_images.h when the case runs, never kept as binaries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fw_images.h"

namespace e2e_images {


// Firmware images for the emulated adapters' flash: "it_fw_*" for the IT adapter, "ir3_fw_*"
// for the IR3 adapter; "_old" ones carry firmware 15 and NVDATA 13 (older than what runs);
// "it_fw_component" is the new image in the component form, "it_fw_component_older_header" the
// same with an older firmware in its component header.
inline bool makeFlashImage(const std::string &name, std::vector<uint8_t> *bytes) {
  const bool ir3 = name.rfind("ir3_fw_", 0) == 0;
  if (!ir3 && name.rfind("it_fw_", 0) != 0 && name != "zeros") return false;
  if (name == "zeros") {
    bytes->assign(4096, 0);
    return true;
  }
  fw_images::FlashImageParts p = ir3 ? fw_images::ir3FlashParts() : fw_images::FlashImageParts();
  const std::string kind = name.substr(ir3 ? 7 : 6);
  if (kind == "old") {
    p.firmware = {15, 0, 0, 0};
    p.nvdata = {13, 0, 0, 0};
  } else if (kind == "same_major_old_nvdata") {
    p.firmware = {16, 0, 5, 0};
    p.nvdata = {13, 0, 0, 0};
  } else if (kind == "bad_sum") {
    p.balanced = false;
  } else if (kind == "plain_header") {
    p = fw_images::ir3FlashParts(); // an MPI 2 header at 0, no boot block
  } else if (kind == "other_chip") {
    p.devices = {{0x00E0, 0, 0, 0xFF}};
  } else if (kind == "package") {
    *bytes = fw_images::flashPackage({{0, fw_images::flashImage(p)}});
    return true;
  } else if (kind == "component_older_header") {
    // The component header says firmware 15; the firmware header inside it the new image's.
    *bytes = fw_images::componentFlashImage(p);
    fw_images::putVersion(*bytes, 84, {15, 0, 0, 0});
    fw_images::put32(*bytes, 56, fw_images::componentCrc(*bytes));
    return true;
  } else if (kind == "package_empty") {
    *bytes = fw_images::flashPackage({});
    return true;
  } else if (kind == "component" || kind == "component_bad_crc") {
    p.balanced = kind == "component";
    *bytes = fw_images::componentFlashImage(p);
    return true;
  } else if (kind != "new") {
    return false;
  }
  *bytes = fw_images::flashImage(p);
  return true;
}

// A row line whose length field says 0 and whose checksum holds for that, followed by 64 data
// bytes all the same: a row no length describes.
inline std::string psocRowOfNoLength(int row) {
  const uint8_t head[] = {0, static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(row), 0, 0};
  uint8_t sum = 0;
  std::string line = ":";
  char hex[3];
  for (uint8_t b : head) {
    sum = static_cast<uint8_t>(sum + b);
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
  }
  std::snprintf(hex, sizeof hex, "%02X", static_cast<uint8_t>(0x100 - sum));
  return line + hex + std::string(128, 'A') + "\r\n";
}

// PSoC images for a board whose PSoC has silicon id 0x2E133069, revision 0; "_row_length" with
// an application whose last row carries bytes its length does not count, "_bad_row" with one
// whose row checksum does not hold.
inline bool makePsocImage(const std::string &name, std::vector<uint8_t> *bytes) {
  if (name == "psoc_plim_row_length" || name == "psoc_plim_bad_row") {
    const std::string app = fw_images::psocApplication(0x2E133069, 0, 0, 4, 64);
    std::string broken = app;
    if (name == "psoc_plim_row_length") {
      broken += psocRowOfNoLength(4);
    } else {
      broken[broken.size() - 3] = broken[broken.size() - 3] == '0' ? '1' : '0';  // the last checksum
    }
    *bytes = fw_images::psocPlimImage(app, broken);
    return true;
  }
  if (name == "psoc_plim") {
    const std::string app = fw_images::psocApplication(0x2E133069, 0, 0, 4, 64);
    *bytes = fw_images::psocPlimImage(app, app);
    return true;
  }
  if (name == "psoc_quoriel") {
    *bytes = fw_images::psocQuorielImage(fw_images::psocApplication(0x2E133069, 0, 0, 3, 64));
    return true;
  }
  if (name == "psoc_unknown_kind") {
    *bytes = fw_images::psocPlimImage("", "");
    fw_images::putText(*bytes, 16, "XXXX");
    return true;
  }
  return false;
}

// "x86_rom": an x86 BIOS image of 2 KiB (code revision 0x0913) for the IT adapter's chip.
inline bool makeRomImage(const std::string &name, std::vector<uint8_t> *bytes) {
  if (name != "x86_rom") return false;
  bytes->assign(2048, 0);
  fw_images::OptionRom r;
  r.units = 4;
  r.codeRevision = 0x0913;
  r.version[0] = 7;
  r.version[1] = 9;
  fw_images::putOptionRom(*bytes, 0, r);
  fw_images::put16(*bytes, 0x1C + 6, 0x00A2);
  uint8_t sum = 0;
  for (uint8_t b : *bytes) sum = static_cast<uint8_t>(sum + b);
  bytes->back() = static_cast<uint8_t>(0x100 - sum);
  return true;
}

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
  // A package the RAID controller takes: application and BIOS above the built-in machine's.
  if (name == "ctrl_package") {
    *bytes = fw_images::package({Component("APP ", "5.240.03-4000", "52.24.1-5000"),
                                 Component("BIOS", "7.24.02.0")});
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
  if (makeFlashImage(name, bytes) || makePsocImage(name, bytes) || makeRomImage(name, bytes)) return true;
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
  // Drive microcode for the default IT adapter's drives and a RAID controller's SAS SSD,
  // 40000 bytes each (one chunk and a part), and one for a product no drive has.
  struct DriveMicrocode {
    const char *name, *model, *revision;
  };
  static const DriveMicrocode kDriveMicrocodes[] = {
      {"it_hdd_microcode", "VX-HD4T-12S", "V200"},
      {"it_hdd_microcode_v3", "VX-HD4T-12S", "V300"},
      {"it_sata_microcode", "VX-SD480-6G", "S300"},
      {"it_foreign_microcode", "VX-OTHER-1", "V900"},
      {"raid_ssd_microcode", "VX-SAS-SSD1T6", "0102"},
  };
  for (const DriveMicrocode &m : kDriveMicrocodes) {
    if (name != m.name) continue;
    *bytes = fw_images::microcode(m.model, m.revision, 40000 - 64);
    return true;
  }
  // A damaged microcode for a drive model: damaged_microcode_<fault>_<model>, the fault one
  // of checksum (a body byte changed), longer (a block past its length), shorter (its length
  // beyond the file), header (no magic) and norevision.
  const std::string damaged = "damaged_microcode_";
  if (name.compare(0, damaged.size(), damaged) == 0) {
    const size_t cut = name.find('_', damaged.size());
    if (cut == std::string::npos) return false;
    const std::string fault = name.substr(damaged.size(), cut - damaged.size());
    const std::string model = name.substr(cut + 1);
    *bytes = fw_images::microcode(model, fault == "norevision" ? "" : "V777", 40000 - 64);
    if (fault == "checksum") {
      (*bytes)[1000] ^= 0x01;
    } else if (fault == "longer") {
      bytes->resize(bytes->size() + 512, 0);
    } else if (fault == "shorter") {
      bytes->resize(bytes->size() - 1);
    } else if (fault == "header") {
      (*bytes)[0] ^= 0xFF;
    } else if (fault != "norevision") {
      return false;
    }
    return true;
  }
  // The first one cut after its first whole chunk: every piece sent would be taken, and the
  // drive would wait for the rest.
  if (name == "it_hdd_microcode_cut") {
    *bytes = fw_images::microcode("VX-HD4T-12S", "V200", 40000 - 64);
    bytes->resize(32768);
    return true;
  }
  return false;
}

}  // namespace e2e_images
