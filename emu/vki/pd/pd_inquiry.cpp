// What a drive answers about itself through the DCDB pass-through: INQUIRY (standard data and
// the VPD pages 0x00, 0x80, 0x83 and 0xC0; for the partner programme the FRU text in a 256-byte
// standard INQUIRY and, for an enclosure, VPD pages 0x01 and 0xC3), ATA PASS-THROUGH(12)
// IDENTIFY DEVICE for SATA drives, and the SAS-SATA bridge's LOG SENSE page 0x35.
#include <cstring>
#include <string>
#include <vector>

#include "emu/vki/flash/pd_fw_download.h"
#include "emu/vki/pd/pd_identity.h"
#include "emu/vki/pd/pd_info.h"
#include "emu/vki/pd/pd_scsi.h"
#include "wire/scsi/cdb.h"

namespace emu {

namespace {

// The allocation lengths of the CDBs, big-endian: INQUIRY bytes 3-4, LOG SENSE bytes 7-8.
size_t allocation16(const ScsiExchange &s) { return size_t(s.cdb.u8(3)) << 8 | s.cdb.u8(4); }
size_t logAllocation(const ScsiExchange &s) { return size_t(s.cdb.u8(7)) << 8 | s.cdb.u8(8); }

// The drive information the firmware keeps for the addressed device.
VX_PD_INFO deviceInfo(const ScsiExchange &s) {
  VX_PD_INFO info;
  if (s.drive != nullptr) {
    buildPdInfo(s.model, *s.drive, info);
  } else {
    buildEnclosurePdInfo(s.model, *s.enclosure, info);
  }
  return info;
}

bool hasReleasePage(const ScsiExchange &s) {
  return s.drive != nullptr && s.drive->interface == VX_PD_INTERFACE_SAS &&
         !driveIdentity(s.model, *s.drive).release.empty();
}

std::string unitSerial(const ScsiExchange &s) {
  if (s.drive != nullptr) {
    return driveIdentity(s.model, *s.drive).serialPage;
  }
  VX_PD_INFO info = deviceInfo(s);
  std::string text(reinterpret_cast<const char *>(info.inquiry_data + kVxInquirySerialOffset), 20);
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The object of the addressed drive or enclosure in the state.
const Json &deviceJson(const ScsiExchange &s) {
  return s.drive != nullptr ? *s.drive->json : *s.enclosure->json;
}

// A device of the partner programme carries its FRU text in the standard INQUIRY data, and
// an enclosure of it its FRU, ESM and zoning data in VPD pages 0x01 and 0xC3.
const Json *partnerVpd(const ScsiExchange &s) {
  return s.enclosure != nullptr ? findObject(deviceJson(s), "partner_vpd") : nullptr;
}

uint8_t standardInquiry(ScsiExchange &s) {
  // A VPD page no handler serves, or a page code without EVPD.
  if ((s.cdb.u8(1) & 1) != 0 || s.cdb.u8(2) != 0) {
    return s.invalidField();
  }
  VX_PD_INFO info = deviceInfo(s);
  const std::string fru = getString(deviceJson(s), "fru");
  if (fru.empty()) {
    return s.reply(info.inquiry_data, sizeof info.inquiry_data, allocation16(s));
  }
  uint8_t data[256] = {};
  std::memcpy(data, info.inquiry_data, sizeof info.inquiry_data);
  data[4] = sizeof data - 5;
  putPadded(data + 114, 12, fru, ' ');
  return s.reply(data, sizeof data, allocation16(s));
}

uint8_t supportedPages(ScsiExchange &s) {
  VX_PD_INFO info = deviceInfo(s);
  std::vector<uint8_t> page = {info.inquiry_data[0], 0x00, 0, 0, 0x00};
  if (partnerVpd(s) != nullptr) {
    page.push_back(0x01);
  }
  page.push_back(0x80);
  page.push_back(0x83);
  if (hasReleasePage(s)) {
    page.push_back(0xC0);
  }
  if (partnerVpd(s) != nullptr) {
    page.push_back(0xC3);
  }
  page[3] = static_cast<uint8_t>(page.size() - 4);
  return s.reply(page.data(), page.size(), allocation16(s));
}

uint8_t unitSerialPage(ScsiExchange &s) {
  VX_PD_INFO info = deviceInfo(s);
  std::string serial = unitSerial(s);
  if (serial.size() > 251) {
    serial.resize(251);
  }
  std::vector<uint8_t> page(4 + serial.size(), 0);
  page[0] = info.inquiry_data[0];
  page[1] = 0x80;
  page[3] = static_cast<uint8_t>(serial.size());
  std::memcpy(page.data() + 4, serial.data(), serial.size());
  return s.reply(page.data(), page.size(), allocation16(s));
}

uint8_t identificationPage(ScsiExchange &s) {
  VX_PD_INFO info = deviceInfo(s);
  uint8_t image[128];
  std::memcpy(image, info.vpd_page83, 64);
  std::memcpy(image + 64, info.vpd_page83_ext, 64);
  size_t length = image[3] < 124 ? image[3] : 124;
  return s.reply(image, 4 + length, allocation16(s));
}

uint8_t releasePage(ScsiExchange &s) {
  if (!hasReleasePage(s)) {
    return s.invalidField();
  }
  uint8_t page[32] = {};
  page[0] = 0x00;
  page[1] = 0xC0;
  page[3] = 28;
  putPadded(page + 4, 8, driveIdentity(s.model, *s.drive).release, ' ');
  return s.reply(page, sizeof page, allocation16(s));
}

// VPD page 0x01 of a partner enclosure: a revision code at 5-7, the FRU part number at 8-15
// and the ESM serial number at 26-31.
uint8_t partnerFruPage(ScsiExchange &s) {
  const Json *vpd = partnerVpd(s);
  if (vpd == nullptr) {
    return s.invalidField();
  }
  uint8_t page[32] = {};
  page[0] = deviceInfo(s).inquiry_data[0];
  page[1] = 0x01;
  page[3] = sizeof page - 4;
  putPadded(page + 5, 3, getString(*vpd, "revision_code", "A01"), ' ');
  putPadded(page + 8, 8, getString(*vpd, "fru_part_number"), ' ');
  putPadded(page + 26, 6, getString(*vpd, "esm_serial"), ' ');
  return s.reply(page, sizeof page, allocation16(s));
}

// VPD page 0xC3 of a partner enclosure: the zoning mode, a u32 at 8-11.
uint8_t partnerZoningPage(ScsiExchange &s) {
  const Json *vpd = partnerVpd(s);
  if (vpd == nullptr) {
    return s.invalidField();
  }
  uint8_t page[16] = {};
  page[0] = deviceInfo(s).inquiry_data[0];
  page[1] = 0xC3;
  page[3] = sizeof page - 4;
  const uint32_t mode = static_cast<uint32_t>(getUnsigned(*vpd, "zoning_mode", 0, UINT32_MAX));
  std::memcpy(page + 8, &mode, 4);
  return s.reply(page, sizeof page, allocation16(s));
}

// ATA PASS-THROUGH(12): IDENTIFY DEVICE (command 0xEC, PIO data-in) and DOWNLOAD MICROCODE
// (0x92, PIO data-out) for SATA drives.
uint8_t ataPassThrough12(ScsiExchange &s) {
  bool sata = s.drive != nullptr && s.drive->interface == VX_PD_INTERFACE_SATA;
  if (!sata) {
    return s.checkCondition(scsi::kSenseIllegalRequest, scsi::kAscInvalidOpcode, 0);
  }
  if (s.cdb.u8(9) == ata::kDownloadMicrocode && ((s.cdb.u8(1) >> 1) & 0x0F) == 5) {
    return ataDownloadMicrocode(s);
  }
  if (s.cdb.u8(9) != ata::kIdentifyDevice || ((s.cdb.u8(1) >> 1) & 0x0F) != 4) {
    return s.invalidField();
  }
  uint8_t identify[kAtaIdentifySize];
  buildAtaIdentify(s.model, *s.drive, identify);
  return s.reply(identify, sizeof identify);
}

// LOG SENSE page 0x35 of a drive behind a SAS-SATA bridge: the bridge's identification.
uint8_t bridgeLogPage(ScsiExchange &s) {
  if (s.drive == nullptr) {
    return s.invalidField();
  }
  VX_PD_INFO info = deviceInfo(s);
  if (info.sat_bridge_exists == 0) {
    return s.invalidField();
  }
  uint8_t page[158] = {};
  page[0] = 0x35;
  page[2] = 0;
  page[3] = sizeof page - 4;
  std::memcpy(page + 8, info.bridge_vendor_id, sizeof info.bridge_vendor_id);
  std::memcpy(page + 16, info.bridge_product_id, sizeof info.bridge_product_id);
  std::memcpy(page + 32, info.bridge_revision, sizeof info.bridge_revision);
  // The bridge's firmware, boot loader and configuration versions.
  static const Json kNoBridge = Json::object();
  const Json *b = findObject(*s.drive->json, "bridge");
  const Json &bridge = b != nullptr ? *b : kNoBridge;
  putPadded(page + 126, 12, getString(bridge, "fw", "01.02.03.04"), '\0');
  putPadded(page + 138, 12, getString(bridge, "btldr", "00.09.01"), '\0');
  putPadded(page + 150, 8, getString(bridge, "cfg", "0042"), '\0');
  return s.reply(page, sizeof page, logAllocation(s));
}

const ScsiCdbRegistration standardInquiryRegistration(scsi::kInquiry, kAnyScsiPage, standardInquiry);
const ScsiCdbRegistration supportedPagesRegistration(scsi::kInquiry, scsi::kVpdSupportedPages, supportedPages);
const ScsiCdbRegistration unitSerialRegistration(scsi::kInquiry, scsi::kVpdUnitSerial, unitSerialPage);
const ScsiCdbRegistration identificationRegistration(scsi::kInquiry, scsi::kVpdDeviceIdentification, identificationPage);
const ScsiCdbRegistration releaseRegistration(scsi::kInquiry, 0xC0, releasePage);
const ScsiCdbRegistration partnerFruRegistration(scsi::kInquiry, 0x01, partnerFruPage);
const ScsiCdbRegistration partnerZoningRegistration(scsi::kInquiry, 0xC3, partnerZoningPage);
const ScsiCdbRegistration ataPassThroughRegistration(scsi::kAtaPassThrough12, kAnyScsiPage, ataPassThrough12);
const ScsiCdbRegistration bridgeLogRegistration(scsi::kLogSense, scsi::kLogBridgeVersion, bridgeLogPage);

} // namespace

} // namespace emu
