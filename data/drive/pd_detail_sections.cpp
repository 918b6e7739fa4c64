// The Device attributes and Policies/Settings sections of the detailed drive report. Members
// are written in the order the report shows them; a failed query drops or replaces only its
// own member, except the two that the report cannot do without (the partner-drive check and
// the controller's unmap capability), whose failure ends the report.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "access/vki_data_provider.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "data/drive/pd_support.h"
#include "model/adapter.h"
#include "model/ext_encl_list.h"
#include "wire/vki/vx_pd_info.h"

namespace {

constexpr size_t kNvmeIdentifySize = 4096;
constexpr size_t kSerialSize = 256;
constexpr size_t kWwnSize = 512;
constexpr size_t kReleaseSize = 32;
constexpr size_t kConnectorSize = 80;
constexpr size_t kBridgeVersionSize = 158;
constexpr uint8_t kConnectionChassisSlot = 2;
constexpr uint8_t kConnectionIom = 3;
constexpr uint8_t kCarrierManagedEnclosure = 4;
// Physical sectors up to 2^15 logical blocks are shown; a larger exponent is no drive's.
constexpr uint8_t kMaxSectorExponent = 15;

const char *yesNo(uint64_t word, unsigned bit) { return (word >> bit & 1u) != 0 ? "Yes" : "No"; }

const char *speedText(uint8_t code) { return vxWordOf(kVxPdSpeedWords, code, "Unknown"); }

// "1.090 TB [0x8bba0cb0 Sectors]".
std::string capacityText(uint64_t blocks, uint16_t blockSize) {
  char sectors[40];
  std::snprintf(sectors, sizeof sectors, " [0x%llx Sectors]", static_cast<unsigned long long>(blocks));
  return kbText(blocksToKB(blocks, blockSize), false) + sectors;
}

std::string physicalSectorText(uint16_t blockSize, uint8_t exponent) {
  const uint64_t logical = blockSize == 0 ? 512 : blockSize;
  if (exponent > kMaxSectorExponent) {
    return "Unknown";
  }
  return sectorSizeText(static_cast<uint32_t>(logical << exponent));
}

// The identify data of a SATA drive, asked once for the whole section.
class SataRevision {
 public:
  explicit SataRevision(PdDataVki &pd) : pd_(pd) {}
  bool available() {
    if (!asked_) {
      asked_ = true;
      uint8_t length = 0;
      ok_ = pd_.getSATAPDRevision(text_, &length) == 0;
    }
    return ok_;
  }
  const uint8_t *serial() const { return reinterpret_cast<const uint8_t *>(text_); }
  const uint8_t *model() const { return reinterpret_cast<const uint8_t *>(text_) + 20; }
  const uint8_t *firmware() const { return reinterpret_cast<const uint8_t *>(text_) + 60; }

 private:
  PdDataVki &pd_;
  char text_[68] = {};
  bool asked_ = false;
  bool ok_ = false;
};

std::string sanitizeText(uint32_t properties) {
  if ((properties >> 17 & 0x1Fu) == 0) {
    return "Not supported";
  }
  std::string out;
  if ((properties >> 17 & 1u) != 0) out = "CryptoErase";
  if ((properties >> 18 & 1u) != 0) out += out.empty() ? "OverWrite" : ", OverWrite";
  if ((properties >> 19 & 1u) != 0) out += out.empty() ? "BlockErase" : ", BlockErase";
  return out;
}

} // namespace

std::string diagnosticsCompletionText(const uint8_t (&t)[8]) {
  const unsigned year = unsigned(t[0]) | unsigned(t[1]) << 8;
  if (t[2] == 0) {
    return "N/A";
  }
  char out[48];
  std::snprintf(out, sizeof out, "%d%s%d%s%d%s %d%s%d%s%d\n", t[2], "-", t[3], "-", year, " ", t[4],
                ":", t[5], ":", t[6]);
  return out;
}

uint32_t PdDataVki::buildDeviceAttributes(json::Object &section, Adapter *adapter,
                                          const ExtEnclEntry *enclosure) {
  const VX_PD_INFO &info = *pdInfo_;
  const uint16_t id = info.device_id;
  const uint8_t code = pdInterfaceCode(info);
  const bool nvme = code == VX_PD_INTERFACE_NVME;
  std::unique_ptr<uint8_t[]> identify(new (std::nothrow) uint8_t[kNvmeIdentifySize]());
  if (identify == nullptr) {
    return kStatusFailure;
  }
  const bool identified = nvme && getNVMeIdentityData(identify.get()) == 0;
  SataRevision sata(*this);

  std::string serialNumber;
  if (!nvme && isDrivePageSupported(0x80) != 0) {
    appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::PdInfoDetail) drive sno is supported",
           id);
    char serial[kSerialSize] = {};
    getVPDPage80SNo(serial);
    serialNumber = trim(serial);
  }
  if (serialNumber.empty()) {
    if (isNativeSata(info)) {
      if (sata.available()) {
        size_t skip = 0;
        while (skip < 20 && (sata.serial()[skip] == ' ' || sata.serial()[skip] == '\t')) ++skip;
        serialNumber = printableOrBlank(sata.serial() + skip, 20 - skip);
      } else {
        serialNumber = printableOrBlank(info.inquiry_data + kVxInquirySerialOffset, 20);
      }
    } else if (identified) {
      serialNumber = printableOrBlank(identify.get() + 4, 20);
    } else {
      if (VkiDataProvider::getInstance() == nullptr) {
        return kStatusFailure;
      }
      uint8_t reply[kPdInquirySize];
      serialNumber = inquiry(id, false, 0x00, 0xFF, reply) == 0
                         ? printableOrBlank(reply + kVxInquirySerialOffset, 20)
                         : "N/A";
    }
  }
  section["SN"] = pdText(serialNumber);
  section["Manufacturer Id"] = pdText(fieldText(info.inquiry_data + kVxInquiryVendorOffset, 8));

  const std::string product = printableOrBlank(info.inquiry_data + kVxInquiryProductOffset, 16);
  if (code == VX_PD_INTERFACE_SAS || info.sat_bridge_exists != 0) {
    section["Model Number"] = pdText(product);
  } else if (code == VX_PD_INTERFACE_SATA) {
    section["Model Number"] =
        pdText(sata.available() ? withoutTrailingBlanks(printableOrBlank(sata.model(), 40)) : product);
  } else if (nvme) {
    if (identified) {
      section["Model"] = pdText(printableOrBlank(identify.get() + 24, 40));
    } else {
      section["Model Number"] = pdText(product);
    }
  }

  char vendor[16] = {};
  const std::string productId = fieldText(info.inquiry_data + kVxInquiryProductOffset, 16);
  const bool named = getPdNandVendor(vendor, productId.c_str()) != 0;
  section["NAND Vendor"] = pdText(named && info.phy_device_type == 2 ? std::string(vendor) : "NA");

  uint8_t partner = 0;
  char fru[16] = {};
  uint32_t status = checkifQUAMETdrive(&partner, fru);
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::PdInfoDetail) calling checkIfQuametDrive ret=%d", id,
         static_cast<int>(status));
  if (status != 0) {
    return status;
  }
  if (partner != 0) {
    section["FRU/CRU"] = pdText(printableOrBlank(reinterpret_cast<const uint8_t *>(fru), 12));
  }

  char wwn[kWwnSize] = {};
  getWWN(wwn, sizeof wwn);
  section["WWN"] = pdText(wwn[0] != '\0' ? std::string(wwn) : "NA");

  const uint8_t *revision = info.inquiry_data + kVxInquiryRevisionOffset;
  if (info.interface_type == VX_PD_INTERFACE_SATA) {
    const std::string firmware =
        sata.available() ? charactersOf(sata.firmware(), 8) : charactersOf(revision, 4);
    section["Firmware Revision"] = pdText(firmware.empty() ? "NA" : firmware);
  } else if (info.interface_type == VX_PD_INTERFACE_SAS ||
             info.interface_type == VX_PD_INTERFACE_NVME) {
    char release[kReleaseSize] = {};
    const bool released = getSASDriveInqInfo(release) == 0 && release[0] != '\0';
    section["Firmware Revision"] = pdText(charactersOf(revision, 4));
    section["Firmware Release Number"] =
        pdText(released ? charactersOf(reinterpret_cast<const uint8_t *>(release), 8) : "NA");
  }

  section["Raw size"] = pdText(capacityText(info.raw_size, info.block_size));
  section["Coerced size"] = pdText(capacityText(info.coerced_size, info.block_size));
  section["Non Coerced size"] = pdText(capacityText(info.non_coerced_size, info.block_size));
  section["Device Speed"] = pdText(speedText(info.device_speed));
  section["Link Speed"] = pdText(speedText(info.link_speed));
  if (info.interface_type == VX_PD_INTERFACE_SATA) {
    section["NCQ setting"] =
        pdText(adapter->isNCQSupported() ? ((info.properties & VX_PD_PROP_NCQ) != 0 ? "Enabled" : "Disabled")
                                       : "N/A");
  }
  section["Write Cache"] = pdText(adapter->isWCESupported()
                                    ? ((info.properties & VX_PD_PROP_WRITE_CACHE) != 0 ? "Enabled" : "Disabled")
                                    : "N/A");
  section["Logical Sector Size"] = pdText(sectorSizeText(info.block_size));
  section["Physical Sector Size"] = pdText(physicalSectorText(info.block_size, info.emulated_block_size));

  char connector[kConnectorSize] = {};
  getPDConnectorName(connector);
  connector[sizeof connector - 1] = '\0';
  if (enclosure != nullptr) {
    if (enclosure->typeDetail == kConnectionIom) {
      section["IOM Port number"] = pdText(connector);
    } else if (enclosure->typeDetail != kConnectionChassisSlot) {
      section["Connector Name"] = pdText(connector);
    }
    if (enclosure->enclType == kCarrierManagedEnclosure || altTerminology) {
      uint16_t box = 0;
      getBoxNumber(&box);
      section["Port Number"] = pdText(connector);
      section["Box"] = pdNumber(box);
    }
  } else if (!altTerminology) {
    section["Connector Name"] = pdText(connector);
  }
  return 0;
}

uint32_t PdDataVki::buildPoliciesSettings(json::Object &section, Adapter *adapter,
                                          const ExtEnclEntry *enclosure) {
  const VX_PD_INFO &info = *pdInfo_;
  uint8_t dg = 0, span = 0, arm = 0, regular = 1;
  if (getPdConfigInfo(&dg, &span, &arm, &regular) == 0) {
    char position[64];
    if (regular == 1) {
      std::snprintf(position, sizeof position, "DriveGroup:%d, Span:%d, Row:%d", dg, span, arm);
    } else {
      std::snprintf(position, sizeof position, "DriveGroup:%d ", dg);
    }
    section["Drive position"] = pdText(position);
  }

  uint8_t enumerated = 0;
  std::string place = "Unavailable";
  if (adapter->isEnclEnumSupported(&enumerated) == 0 && enumerated != 0) {
    place = enclosure != nullptr ? std::to_string(enclosure->enclLevel) : std::string();
  }
  const bool chassis = enclosure != nullptr && enclosure->typeDetail == kConnectionChassisSlot;
  section[chassis ? "Chassis slot ID" : "Enclosure position"] = pdText(place);

  uint8_t manyPhys = 0;
  if (adapter->moreThan8Phys(&manyPhys) == 0) {
    std::string ports;
    if (manyPhys == 0) {
      for (int n = 0; n < 8; ++n) {
        if ((info.connected_port_bitmap >> n & 1u) != 0) ports += std::to_string(n) + " ";
      }
    } else {
      const uint64_t *addresses = nullptr;
      if (getPathInfoSasAddr(&addresses) == 0 && addresses != nullptr) {
        if (addresses[0] != 0) ports += std::to_string(info.connected_port_bitmap & 0x0F) + "(path0) ";
        if (addresses[1] != 0) ports += std::to_string(info.connected_port_bitmap >> 4) + "(path1) ";
      }
    }
    section["Connected Port Number"] = pdText(ports);
  }

  section["Sequence Number"] = pdNumber(info.seq_num);
  section["Commissioned Spare"] = pdText(yesNo(info.properties, 7));
  section["Emergency Spare"] = pdText(yesNo(info.properties, 8));
  section["Last Predictive Failure Event Sequence Number"] = pdNumber(info.last_pred_fail_event_seq_num);
  section["Successful diagnostics completion on"] = pdText(diagnosticsCompletionText(info.diag_completion_time));
  const unsigned fde = info.security_flags >> kVxPdSecurityFdeTypeShift & kVxPdSecurityFdeTypeMask;
  section["FDE Type"] = pdText(vxWordOf(kVxPdFdeTypeWords, fde, "None"));
  section["SED Capable"] = pdText(yesNo(info.security_flags, 0));
  section["SED Enabled"] = pdText(yesNo(info.security_flags, 1));
  section["Secured"] = pdText(yesNo(info.security_flags, 2));
  section["Cryptographic Erase Capable"] = pdText(yesNo(info.properties, 16));
  section["Sanitize Support"] = pdText(sanitizeText(info.properties));
  section["Locked"] = pdText(yesNo(info.security_flags, 3));
  section["Needs EKM Attention"] = pdText(yesNo(info.security_flags, 5));
  section[altTerminology ? "Data Integrity Eligible" : "PI Eligible"] =
      pdText(yesNo(info.properties, 4));
  if ((info.properties & VX_PD_PROP_PI_ELIGIBLE) != 0) {
    section["Drive is formatted for PI"] = pdText(yesNo(info.properties, 3));
    const uint32_t piType = info.properties & VX_PD_PROP_PI_TYPE_MASK;
    section["PI type"] = piType == 0 ? pdText("No PI") : pdNumber(piType);
    section["Number of bytes of user data in LBA"] = pdText(sectorSizeText(info.block_size));
  }
  section["Certified"] = pdText(info.certified == 0 ? "Yes" : "No");
  section["Wide Port Capable"] = pdText(yesNo(info.path_flags, 7));

  uint8_t unmapOnVds = 0;
  uint32_t status = adapter->isUnmapVDSupported(&unmapOnVds);
  if (status != 0) {
    return status;
  }
  if (unmapOnVds != 0) {
    uint8_t controllerUnmap = 0;
    adapter->getScsiUnmap(&controllerUnmap);
    section["Unmap capable"] = pdText(yesNo(info.properties, 13));
    section["Unmap capable for LDs"] = pdText(controllerUnmap != 0 ? yesNo(info.properties, 22) : "NA");
  }

  json::Array ports;
  const bool nvme = pdInterfaceCode(info) == VX_PD_INTERFACE_NVME;
  for (uint8_t i = 0; i < info.path_count && i < 2; ++i) {
    const bool passive = (info.path_flags >> i & 1u) != 0;
    uint8_t speed = info.second_link_speed;
    if (!passive && (i == 0 || (info.path_flags & 0x0F) != 0)) {
      speed = info.link_speed;
    }
    if (info.sas_address[i] == 0 && altTerminology) {
      continue;
    }
    json::Object row;
    row["Port"] = pdNumber(i);
    row["Status"] = pdText(passive ? "Passive" : "Active");
    row["Linkspeed"] = pdText(speedText(speed));
    char address[24];
    std::snprintf(address, sizeof address, "0x%llx",
                  static_cast<unsigned long long>(info.sas_address[i]));
    row[nvme ? "WWID" : "SAS address"] = pdText(address);
    ports.Insert(row);
  }
  section["Port Information"] = ports;

  if (info.sat_bridge_exists != 0) {
    section["SasSataBridge Vendor"] =
        pdText(printableOrBlank(reinterpret_cast<const uint8_t *>(info.bridge_vendor_id), 8));
    section["SasSataBridge Product Id"] =
        pdText(printableOrBlank(reinterpret_cast<const uint8_t *>(info.bridge_product_id), 8));
    section["SasSataBridge Product Revision Level"] =
        pdText(printableOrBlank(reinterpret_cast<const uint8_t *>(info.bridge_revision), 4));
    std::unique_ptr<uint8_t[]> versions(new (std::nothrow) uint8_t[kBridgeVersionSize]());
    if (versions != nullptr && getSasSataBridgeVersion(versions.get(), info.device_id) == 0) {
      section["SasSataBridge FW Version"] = pdText(charactersOf(versions.get() + 126, 12));
      section["SasSataBridge BTLDR Version"] = pdText(charactersOf(versions.get() + 138, 12));
      section["SasSataBridge CFG Version"] = pdText(charactersOf(versions.get() + 150, 8));
    }
  }
  return 0;
}
