// The Device attributes and Policies/Settings sections of the detailed drive report. Each
// section is a row of builders, one a rule of the report, that write their members in the
// order the report shows them; the members the drive record alone gives are tables of rows.
// A failed query drops or replaces only its own member, except the two that the report cannot
// do without (the partner-drive check and the controller's unmap capability), whose failure
// ends the report.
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

// The drive of a report as its section builders see it.
struct ReportDrive {
  ReportDrive(PdDataVki &drive, const VX_PD_INFO &record, Adapter *controller,
              const ExtEnclEntry *entry)
      : pd(drive), info(record), adapter(controller), enclosure(entry), sata(drive) {}
  PdDataVki &pd;
  const VX_PD_INFO &info;
  Adapter *adapter;
  const ExtEnclEntry *enclosure;  // the drive's enclosure entry, null when it has none
  SataRevision sata;
  uint8_t code = pdInterfaceCode(info);
  bool nvme = code == VX_PD_INTERFACE_NVME;
  std::unique_ptr<uint8_t[]> identify;  // NVMe Identify Controller, when identified
  bool identified = false;
};

// A section's step: 0, or the status that ends the report.
using Builder = uint32_t (*)(ReportDrive &drive, json::Object &section);

template <size_t N>
uint32_t build(const Builder (&builders)[N], ReportDrive &drive, json::Object &section) {
  for (Builder builder : builders) {
    const uint32_t status = builder(drive, section);
    if (status != 0) return status;
  }
  return 0;
}

// A member the drive record (and what the controller supports) gives alone.
struct RecordRow {
  const char *member;
  json::UnknownElement (*value)(const ReportDrive &drive);
  bool (*shown)(const ReportDrive &drive);  // null: always
  const char *alternate;                    // the member's name in the alternate terms
};

template <size_t N>
void writeRows(const RecordRow (&rows)[N], const ReportDrive &drive, json::Object &section) {
  for (const RecordRow &row : rows) {
    if (row.shown != nullptr && !row.shown(drive)) continue;
    section[altTerminology && row.alternate != nullptr ? row.alternate : row.member] = row.value(drive);
  }
}

template <auto Field, unsigned Bit>
json::UnknownElement yesNoOf(const ReportDrive &d) {
  return pdText(yesNo(d.info.*Field, Bit));
}
template <auto Field>
json::UnknownElement numberOf(const ReportDrive &d) {
  return pdNumber(d.info.*Field);
}
template <auto Field>
json::UnknownElement capacityOf(const ReportDrive &d) {
  return pdText(capacityText(d.info.*Field, d.info.block_size));
}
template <auto Field>
json::UnknownElement speedOf(const ReportDrive &d) {
  return pdText(speedText(d.info.*Field));
}
// "Enabled" or "Disabled" by the record's bit when the controller supports the setting.
template <bool (Adapter::*Supported)(), uint32_t Bit>
json::UnknownElement settingOf(const ReportDrive &d) {
  if (!(d.adapter->*Supported)()) return pdText("N/A");
  return pdText((d.info.properties & Bit) != 0 ? "Enabled" : "Disabled");
}

// --- Device attributes -----------------------------------------------------------------------

// The serial number when the unit serial page gave none: the identify data of a native SATA
// drive (else the INQUIRY data held in the record), an NVMe drive's Identify Controller data,
// or a fresh standard INQUIRY.
uint32_t identitySerial(ReportDrive &d, std::string *serial) {
  if (isNativeSata(d.info)) {
    if (!d.sata.available()) {
      *serial = printableOrBlank(d.info.inquiry_data + kVxInquirySerialOffset, 20);
      return 0;
    }
    size_t skip = 0;
    while (skip < 20 && (d.sata.serial()[skip] == ' ' || d.sata.serial()[skip] == '\t')) ++skip;
    *serial = printableOrBlank(d.sata.serial() + skip, 20 - skip);
    return 0;
  }
  if (d.identified) {
    *serial = printableOrBlank(d.identify.get() + 4, 20);
    return 0;
  }
  if (VkiDataProvider::getInstance() == nullptr) return kStatusFailure;
  uint8_t reply[kPdInquirySize];
  *serial = d.pd.inquiry(d.info.device_id, false, 0x00, 0xFF, reply) == 0
                ? printableOrBlank(reply + kVxInquirySerialOffset, 20)
                : "N/A";
  return 0;
}

// "SN" (the unit serial page first) and "Manufacturer Id".
uint32_t serialNumber(ReportDrive &d, json::Object &section) {
  std::string serial;
  if (!d.nvme && d.pd.isDrivePageSupported(0x80) != 0) {
    appLog(AppLogLevel::EVERYTHING, "Drive deviceID=%d (PdDataVki::PdInfoDetail) drive sno is supported",
           d.info.device_id);
    char page[kSerialSize] = {};
    d.pd.getVPDPage80SNo(page);
    serial = PdDataVki::trim(page);
  }
  if (serial.empty()) {
    const uint32_t status = identitySerial(d, &serial);
    if (status != 0) return status;
  }
  section["SN"] = pdText(serial);
  section["Manufacturer Id"] = pdText(fieldText(d.info.inquiry_data + kVxInquiryVendorOffset, 8));
  return 0;
}

// "Model Number" (or an identified NVMe drive's "Model"); none for another interface.
uint32_t model(ReportDrive &d, json::Object &section) {
  const std::string product = printableOrBlank(d.info.inquiry_data + kVxInquiryProductOffset, 16);
  if (d.code == VX_PD_INTERFACE_SAS || d.info.sat_bridge_exists != 0) {
    section["Model Number"] = pdText(product);
  } else if (d.code == VX_PD_INTERFACE_SATA) {
    section["Model Number"] = pdText(
        d.sata.available() ? withoutTrailingBlanks(printableOrBlank(d.sata.model(), 40)) : product);
  } else if (d.nvme && d.identified) {
    section["Model"] = pdText(printableOrBlank(d.identify.get() + 24, 40));
  } else if (d.nvme) {
    section["Model Number"] = pdText(product);
  }
  return 0;
}

uint32_t nandVendor(ReportDrive &d, json::Object &section) {
  char vendor[16] = {};
  const std::string productId = fieldText(d.info.inquiry_data + kVxInquiryProductOffset, 16);
  const bool named = d.pd.getPdNandVendor(vendor, productId.c_str()) != 0;
  section["NAND Vendor"] = pdText(named && d.info.phy_device_type == 2 ? std::string(vendor) : "NA");
  return 0;
}

// "FRU/CRU" of a partner drive; the check's failure ends the report.
uint32_t partnerDrive(ReportDrive &d, json::Object &section) {
  uint8_t partner = 0;
  char fru[16] = {};
  const uint32_t status = d.pd.checkifQUAMETdrive(&partner, fru);
  appLog(AppLogLevel::EVERYTHING,
         "Drive deviceID=%d (PdDataVki::PdInfoDetail) calling checkIfQuametDrive ret=%d",
         d.info.device_id, static_cast<int>(status));
  if (status != 0) return status;
  if (partner != 0) {
    section["FRU/CRU"] = pdText(printableOrBlank(reinterpret_cast<const uint8_t *>(fru), 12));
  }
  return 0;
}

uint32_t worldWideName(ReportDrive &d, json::Object &section) {
  char wwn[kWwnSize] = {};
  d.pd.getWWN(wwn, sizeof wwn);
  section["WWN"] = pdText(wwn[0] != '\0' ? std::string(wwn) : "NA");
  return 0;
}

// "Firmware Revision" and, for SAS and NVMe drives, "Firmware Release Number".
uint32_t firmwareRevision(ReportDrive &d, json::Object &section) {
  const uint8_t *revision = d.info.inquiry_data + kVxInquiryRevisionOffset;
  if (d.info.interface_type == VX_PD_INTERFACE_SATA) {
    const std::string firmware =
        d.sata.available() ? charactersOf(d.sata.firmware(), 8) : charactersOf(revision, 4);
    section["Firmware Revision"] = pdText(firmware.empty() ? "NA" : firmware);
  } else if (d.info.interface_type == VX_PD_INTERFACE_SAS ||
             d.info.interface_type == VX_PD_INTERFACE_NVME) {
    char release[kReleaseSize] = {};
    const bool released = d.pd.getSASDriveInqInfo(release) == 0 && release[0] != '\0';
    section["Firmware Revision"] = pdText(charactersOf(revision, 4));
    section["Firmware Release Number"] =
        pdText(released ? charactersOf(reinterpret_cast<const uint8_t *>(release), 8) : "NA");
  }
  return 0;
}

bool isSataInterface(const ReportDrive &d) { return d.info.interface_type == VX_PD_INTERFACE_SATA; }
json::UnknownElement logicalSector(const ReportDrive &d) { return pdText(sectorSizeText(d.info.block_size)); }
json::UnknownElement physicalSector(const ReportDrive &d) {
  return pdText(physicalSectorText(d.info.block_size, d.info.emulated_block_size));
}

// The sizes, speeds, caches and sector sizes.
const RecordRow kCapacityRows[] = {
    {"Raw size", capacityOf<&VX_PD_INFO::raw_size>, nullptr, nullptr},
    {"Coerced size", capacityOf<&VX_PD_INFO::coerced_size>, nullptr, nullptr},
    {"Non Coerced size", capacityOf<&VX_PD_INFO::non_coerced_size>, nullptr, nullptr},
    {"Device Speed", speedOf<&VX_PD_INFO::device_speed>, nullptr, nullptr},
    {"Link Speed", speedOf<&VX_PD_INFO::link_speed>, nullptr, nullptr},
    {"NCQ setting", settingOf<&Adapter::isNCQSupported, VX_PD_PROP_NCQ>, isSataInterface, nullptr},
    {"Write Cache", settingOf<&Adapter::isWCESupported, VX_PD_PROP_WRITE_CACHE>, nullptr, nullptr},
    {"Logical Sector Size", logicalSector, nullptr, nullptr},
    {"Physical Sector Size", physicalSector, nullptr, nullptr},
};

uint32_t capacities(ReportDrive &d, json::Object &section) {
  writeRows(kCapacityRows, d, section);
  return 0;
}

// The connector by the enclosure's connection kind, then for a carrier-managed enclosure (or
// under the alternate terms) the port and the box.
uint32_t connector(ReportDrive &d, json::Object &section) {
  char name[kConnectorSize] = {};
  d.pd.getPDConnectorName(name);
  name[sizeof name - 1] = '\0';
  const ExtEnclEntry *enclosure = d.enclosure;
  if (enclosure == nullptr) {
    if (!altTerminology) section["Connector Name"] = pdText(name);
    return 0;
  }
  if (enclosure->typeDetail == kConnectionIom) {
    section["IOM Port number"] = pdText(name);
  } else if (enclosure->typeDetail != kConnectionChassisSlot) {
    section["Connector Name"] = pdText(name);
  }
  if (enclosure->enclType == kCarrierManagedEnclosure || altTerminology) {
    uint16_t box = 0;
    d.pd.getBoxNumber(&box);
    section["Port Number"] = pdText(name);
    section["Box"] = pdNumber(box);
  }
  return 0;
}

const Builder kDeviceAttributes[] = {serialNumber, model,     nandVendor, partnerDrive,
                                     worldWideName, firmwareRevision, capacities, connector};

// --- Policies/Settings -----------------------------------------------------------------------

// "Drive position", for a drive of a drive group.
uint32_t drivePosition(ReportDrive &d, json::Object &section) {
  uint8_t dg = 0, span = 0, arm = 0, regular = 1;
  if (d.pd.getPdConfigInfo(&dg, &span, &arm, &regular) != 0) return 0;
  char position[64];
  if (regular == 1) {
    std::snprintf(position, sizeof position, "DriveGroup:%d, Span:%d, Row:%d", dg, span, arm);
  } else {
    std::snprintf(position, sizeof position, "DriveGroup:%d ", dg);
  }
  section["Drive position"] = pdText(position);
  return 0;
}

uint32_t enclosurePosition(ReportDrive &d, json::Object &section) {
  uint8_t enumerated = 0;
  std::string place = "Unavailable";
  if (d.adapter->isEnclEnumSupported(&enumerated) == 0 && enumerated != 0) {
    place = d.enclosure != nullptr ? std::to_string(d.enclosure->enclLevel) : std::string();
  }
  const bool chassis = d.enclosure != nullptr && d.enclosure->typeDetail == kConnectionChassisSlot;
  section[chassis ? "Chassis slot ID" : "Enclosure position"] = pdText(place);
  return 0;
}

// "Connected Port Number": the ports of the bit map, or on a controller of more than 8 PHYs
// the two paths that have an address; none when the controller cannot say.
uint32_t connectedPorts(ReportDrive &d, json::Object &section) {
  uint8_t manyPhys = 0;
  if (d.adapter->moreThan8Phys(&manyPhys) != 0) return 0;
  const uint8_t bitmap = d.info.connected_port_bitmap;
  std::string ports;
  if (manyPhys == 0) {
    for (int n = 0; n < 8; ++n) {
      if ((bitmap >> n & 1u) != 0) ports += std::to_string(n) + " ";
    }
  } else {
    const uint64_t *addresses = nullptr;
    if (d.pd.getPathInfoSasAddr(&addresses) == 0 && addresses != nullptr) {
      if (addresses[0] != 0) ports += std::to_string(bitmap & 0x0F) + "(path0) ";
      if (addresses[1] != 0) ports += std::to_string(bitmap >> 4) + "(path1) ";
    }
  }
  section["Connected Port Number"] = pdText(ports);
  return 0;
}

json::UnknownElement diagnosticsCompletion(const ReportDrive &d) {
  return pdText(diagnosticsCompletionText(d.info.diag_completion_time));
}
json::UnknownElement fdeType(const ReportDrive &d) {
  const unsigned fde = d.info.security_flags >> kVxPdSecurityFdeTypeShift & kVxPdSecurityFdeTypeMask;
  return pdText(vxWordOf(kVxPdFdeTypeWords, fde, "None"));
}
json::UnknownElement sanitizeSupport(const ReportDrive &d) { return pdText(sanitizeText(d.info.properties)); }
bool piEligible(const ReportDrive &d) { return (d.info.properties & VX_PD_PROP_PI_ELIGIBLE) != 0; }
json::UnknownElement piType(const ReportDrive &d) {
  const uint32_t type = d.info.properties & VX_PD_PROP_PI_TYPE_MASK;
  return type == 0 ? pdText("No PI") : pdNumber(type);
}
json::UnknownElement certified(const ReportDrive &d) { return pdText(d.info.certified == 0 ? "Yes" : "No"); }

// The spare roles, the diagnostics, the security and protection-information capabilities.
const RecordRow kRoleRows[] = {
    {"Sequence Number", numberOf<&VX_PD_INFO::seq_num>, nullptr, nullptr},
    {"Commissioned Spare", yesNoOf<&VX_PD_INFO::properties, 7>, nullptr, nullptr},
    {"Emergency Spare", yesNoOf<&VX_PD_INFO::properties, 8>, nullptr, nullptr},
    {"Last Predictive Failure Event Sequence Number", numberOf<&VX_PD_INFO::last_pred_fail_event_seq_num>,
     nullptr, nullptr},
    {"Successful diagnostics completion on", diagnosticsCompletion, nullptr, nullptr},
    {"FDE Type", fdeType, nullptr, nullptr},
    {"SED Capable", yesNoOf<&VX_PD_INFO::security_flags, 0>, nullptr, nullptr},
    {"SED Enabled", yesNoOf<&VX_PD_INFO::security_flags, 1>, nullptr, nullptr},
    {"Secured", yesNoOf<&VX_PD_INFO::security_flags, 2>, nullptr, nullptr},
    {"Cryptographic Erase Capable", yesNoOf<&VX_PD_INFO::properties, 16>, nullptr, nullptr},
    {"Sanitize Support", sanitizeSupport, nullptr, nullptr},
    {"Locked", yesNoOf<&VX_PD_INFO::security_flags, 3>, nullptr, nullptr},
    {"Needs EKM Attention", yesNoOf<&VX_PD_INFO::security_flags, 5>, nullptr, nullptr},
    {"PI Eligible", yesNoOf<&VX_PD_INFO::properties, 4>, nullptr, "Data Integrity Eligible"},
    {"Drive is formatted for PI", yesNoOf<&VX_PD_INFO::properties, 3>, piEligible, nullptr},
    {"PI type", piType, piEligible, nullptr},
    {"Number of bytes of user data in LBA", logicalSector, piEligible, nullptr},
    {"Certified", certified, nullptr, nullptr},
    {"Wide Port Capable", yesNoOf<&VX_PD_INFO::path_flags, 7>, nullptr, nullptr},
};

uint32_t roles(ReportDrive &d, json::Object &section) {
  writeRows(kRoleRows, d, section);
  return 0;
}

// The unmap rows when the controller unmaps on virtual drives; the query's failure ends the
// report.
uint32_t unmapCapability(ReportDrive &d, json::Object &section) {
  uint8_t unmapOnVds = 0;
  const uint32_t status = d.adapter->isUnmapVDSupported(&unmapOnVds);
  if (status != 0 || unmapOnVds == 0) return status;
  uint8_t controllerUnmap = 0;
  d.adapter->getScsiUnmap(&controllerUnmap);
  section["Unmap capable"] = pdText(yesNo(d.info.properties, 13));
  section["Unmap capable for LDs"] = pdText(controllerUnmap != 0 ? yesNo(d.info.properties, 22) : "NA");
  return 0;
}

// One row a path (at most two); under the alternate terms a path without an address is left
// out.
uint32_t portInformation(ReportDrive &d, json::Object &section) {
  const VX_PD_INFO &info = d.info;
  json::Array ports;
  for (uint8_t i = 0; i < info.path_count && i < 2; ++i) {
    const bool passive = (info.path_flags >> i & 1u) != 0;
    uint8_t speed = info.second_link_speed;
    if (!passive && (i == 0 || (info.path_flags & 0x0F) != 0)) speed = info.link_speed;
    if (info.sas_address[i] == 0 && altTerminology) continue;
    json::Object row;
    row["Port"] = pdNumber(i);
    row["Status"] = pdText(passive ? "Passive" : "Active");
    row["Linkspeed"] = pdText(speedText(speed));
    char address[24];
    std::snprintf(address, sizeof address, "0x%llx", static_cast<unsigned long long>(info.sas_address[i]));
    row[d.nvme ? "WWID" : "SAS address"] = pdText(address);
    ports.Insert(row);
  }
  section["Port Information"] = ports;
  return 0;
}

// The SAS-SATA bridge's identity and, when the drive answers them, its versions.
uint32_t bridge(ReportDrive &d, json::Object &section) {
  const VX_PD_INFO &info = d.info;
  if (info.sat_bridge_exists == 0) return 0;
  section["SasSataBridge Vendor"] =
      pdText(printableOrBlank(reinterpret_cast<const uint8_t *>(info.bridge_vendor_id), 8));
  section["SasSataBridge Product Id"] =
      pdText(printableOrBlank(reinterpret_cast<const uint8_t *>(info.bridge_product_id), 8));
  section["SasSataBridge Product Revision Level"] =
      pdText(printableOrBlank(reinterpret_cast<const uint8_t *>(info.bridge_revision), 4));
  std::unique_ptr<uint8_t[]> versions(new (std::nothrow) uint8_t[kBridgeVersionSize]());
  if (versions == nullptr || d.pd.getSasSataBridgeVersion(versions.get(), info.device_id) != 0) return 0;
  section["SasSataBridge FW Version"] = pdText(charactersOf(versions.get() + 126, 12));
  section["SasSataBridge BTLDR Version"] = pdText(charactersOf(versions.get() + 138, 12));
  section["SasSataBridge CFG Version"] = pdText(charactersOf(versions.get() + 150, 8));
  return 0;
}

const Builder kPoliciesSettings[] = {drivePosition, enclosurePosition, connectedPorts, roles,
                                     unmapCapability, portInformation, bridge};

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
  ReportDrive drive(*this, *pdInfo_, adapter, enclosure);
  // The Identify Controller data of an NVMe drive serve the serial number and the model.
  drive.identify.reset(new (std::nothrow) uint8_t[kNvmeIdentifySize]());
  if (drive.identify == nullptr) return kStatusFailure;
  drive.identified = drive.nvme && getNVMeIdentityData(drive.identify.get()) == 0;
  return build(kDeviceAttributes, drive, section);
}

uint32_t PdDataVki::buildPoliciesSettings(json::Object &section, Adapter *adapter,
                                          const ExtEnclEntry *enclosure) {
  ReportDrive drive(*this, *pdInfo_, adapter, enclosure);
  return build(kPoliciesSettings, drive, section);
}
