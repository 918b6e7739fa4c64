// The detailed report of one drive behind a library adapter: its row, the legend and the
// detail object (state counters, device attributes, policies and settings with one entry per
// path, the raw inquiry data); tape drives have a report of their own.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "access/controller.h"
#include "access/controller_id.h"
#include "core/app_log.h"
#include "core/size_format.h"
#include "core/status.h"
#include "data/drive/pd_data_vki.h"
#include "data/drive/pd_support.h"
#include "data/it/it_utils.h"
#include "model/pd_id.h"

namespace {

constexpr uint32_t kExtEnclListSupported = 1u << 28;  // adapter_operations3
constexpr uint32_t kEnclEnumerationSupported = 1u << 21;  // adapter_operations
constexpr uint8_t kEnclKindChassisSlot = 2;
constexpr uint8_t kEnclKindIomPort = 3;
constexpr size_t kEnclEntryChassisSlot = 19;
constexpr size_t kEnclEntryKind = 21;
constexpr size_t kEnclEntryDeviceId = 6;
constexpr size_t kInquiryDump = 128;
constexpr size_t kNvmeSerialOffset = 4;
constexpr size_t kNvmeSerialLength = 20;
constexpr uint8_t kPathBrokenBits = 0x0F;
constexpr uint8_t kPathWidePortCapable = 0x80;

json::UnknownElement text(const std::string &value) { return json::String(value); }
const char *yesNo(bool value) { return value ? "Yes" : "No"; }

std::string asIs(const uint8_t *bytes, size_t length) {
  return std::string(reinterpret_cast<const char *>(bytes), length);
}

std::string hex64(uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%" PRIx64, value);
  return buffer;
}

// The drive's entry of the extended enclosure list: its kind and chassis slot; false when the
// list names no such enclosure. The walk ends on an entry size of 0 or one past the list.
bool enclosureEntry(const std::vector<uint8_t> &list, uint16_t enclDeviceId, uint8_t *kind,
                    uint8_t *chassisSlot) {
  if (list.size() < kVxEnclExtListHeaderSize) return false;
  VX_ENCL_EXT_LIST header;
  std::memcpy(&header, list.data(), sizeof header);
  size_t at = kVxEnclExtListHeaderSize;
  for (uint32_t i = 0; i < header.count; ++i) {
    if (at + kEnclEntryKind + 1 > list.size()) return false;
    uint32_t size = 0;
    std::memcpy(&size, list.data() + at, sizeof size);
    uint16_t id = 0;
    std::memcpy(&id, list.data() + at + kEnclEntryDeviceId, sizeof id);
    if (id == enclDeviceId) {
      *kind = list[at + kEnclEntryKind];
      *chassisSlot = list[at + kEnclEntryChassisSlot];
      return true;
    }
    if (size == 0 || size > list.size() - at) return false;
    at += size;
  }
  return false;
}

std::string inquiryDump(const uint8_t (&inquiry)[kInquiryDump]) {
  std::string dump;
  char byte[8];
  for (uint8_t b : inquiry) {
    std::snprintf(byte, sizeof byte, "%02x ", b);
    dump += byte;
  }
  return dump;
}

const char *speedText(uint8_t code) { return vxWordOf(kVxPdSpeedWords, code, "Unknown"); }

std::string sizeWithSectors(uint64_t blocks, uint16_t blockSize) {
  char sectors[48];
  std::snprintf(sectors, sizeof sectors, " [0x%" PRIx64 " Sectors]", blocks);
  return kbText(blocksToKB(blocks, blockSize), false) + sectors;
}

// Where the drive's enclosure entry of the extended list places it, when the list names it.
struct EnclosurePlace {
  bool found = false;
  uint8_t kind = 0;
  uint8_t chassisSlot = 0;
};

// What the report's parts read of the drive besides its record: its identity (INQUIRY, NVMe
// Identify), its unit serial number, its enclosure's place and the report's path.
struct DetailDrive {
  const VX_PD_INFO &info;
  ITUtils::DriveIdentity identity;
  std::string unitSerial;
  EnclosurePlace place;
  std::string path;
  // The inquiry bytes are dumped for a SAS, SATA or NVMe drive.
  bool dumped = false;
  explicit DetailDrive(const VX_PD_INFO &record) : info(record) {}

  std::string inquiryText(size_t at, size_t length) const { return asIs(info.inquiry_data + at, length); }
  std::string vendor() const { return inquiryText(kVxInquiryVendorOffset, 8); }
  std::string revision() const { return inquiryText(kVxInquiryRevisionOffset, 4); }
  // The unit serial number, else the INQUIRY's vendor-specific text.
  std::string serial() const {
    return unitSerial.empty() ? inquiryText(kVxInquirySerialOffset, 20) : unitSerial;
  }
  json::UnknownElement inquiryDumpText() const {
    return json::String(inquiryDump(identity.inquiry), json::FORMAT_LONG_TEXT);
  }
};

// The report's path: "/c%d/e%d/s%d", without "/e%d" for a drive outside any enclosure.
std::string drivePath(uint8_t ctrl, const VX_PD_INFO &info) {
  const std::string slot = "/s" + std::to_string(info.slot_number);
  if (info.encl_device_id == kVxNoDevice) return "/c" + std::to_string(ctrl) + slot;
  return "/c" + std::to_string(ctrl) + "/e" + std::to_string(info.encl_device_id) + slot;
}

// The reads the report stands on: the adapter's controller information and its extended
// enclosure list (held in `reads` once read), and the drive's record; 0 or the status of the
// read that failed.
int32_t detailReads(uint32_t type, uint32_t ctrlId, uint16_t deviceId, ITUtils::DetailReads &reads,
                    const VX_PD_INFO *record, VX_PD_INFO *info, EnclosurePlace *place) {
  if (!reads.infoRead) {
    const int32_t status = ITUtils::getTlCtrlInfo(type, ctrlId, &reads.info);
    if (status != 0) return status;
    reads.infoRead = true;
  }
  if (record != nullptr) {
    *info = *record;
  } else {
    const int32_t status = ITUtils::getPdInfo(type, ctrlId, deviceId, info);
    if (status != 0) return status;
  }
  if ((reads.info.adapter_operations3 & kExtEnclListSupported) == 0) return 0;
  if (!reads.listRead) {
    const int32_t status = ITUtils::GetExtEnclList(type, ctrlId, &reads.list);
    if (status != 0) return status;
    reads.listRead = true;
  }
  place->found = enclosureEntry(reads.list, info->encl_device_id, &place->kind, &place->chassisSlot);
  return 0;
}

// The tape drive's report.
json::Object tapeReport(const DetailDrive &d) {
  const VX_PD_INFO &info = d.info;
  json::Object report;
  report["Device Id"] = json::Long(info.device_id);
  report["Slot No"] = json::Long(info.slot_number);
  report["SCSI Device Type"] = text("Tape");
  report["SAS address"] = text(hex64(info.sas_address[0]));
  report["Interface Type"] = text(vxWordOf(kVxPdInterfaceWords, info.interface_type, "Unknown"));
  report["Link Speed"] =
      text(vxWordOfFirst(kVxPdSpeedWords, kVxPdSasSpeedCodes, info.link_speed, "Unknown"));
  report["Manufacturer Id"] = text(d.vendor());
  report["Model Number"] = text(d.inquiryText(kVxInquiryProductOffset, 16));
  report["SN"] = text(d.serial());
  report["Firmware Revision"] = text(d.revision());
  report["State"] = text(vxWordOf(kVxPdStateWords, kVxPdStateTapeView, info.fw_state, "-"));
  if (d.dumped) report["Inquiry Data"] = d.inquiryDumpText();
  return report;
}

// "Drive <path> State": the drive's state counters.
json::Object stateSection(const VX_PD_INFO &info) {
  json::Object state;
  state["Shield Counter"] = json::Long(info.shield_counter);
  state["Media Error Count"] = json::Long(static_cast<int32_t>(info.media_err_count));
  state["Other Error Count"] = json::Long(static_cast<int32_t>(info.other_err_count));
  if ((info.bbm_error_count & 1) != 0) {
    state["BBM Error Count"] = json::Long(static_cast<int32_t>(info.bbm_error_count >> 1));
  }
  state["Predictive Failure Count"] = json::Long(static_cast<int32_t>(info.pred_fail_count));
  state["S.M.A.R.T alert flagged by drive"] = text(yesNo(info.pred_fail_count != 0));
  return state;
}

// The serial number of "SN": the NVMe Identify data's (its printable characters), else the
// unit serial number, else the INQUIRY's text.
std::string attributeSerial(const DetailDrive &d) {
  if (d.identity.nvmeStatus != 0) return d.serial();
  std::string serial;
  for (size_t i = 0; i < kNvmeSerialLength; ++i) {
    const unsigned char c = d.identity.nvme[kNvmeSerialOffset + i];
    if (std::isprint(c)) serial += static_cast<char>(c);
  }
  return serial;
}

// "Drive <path> Device attributes". The model and the world wide name may ask the drive.
json::Object attributesSection(uint32_t type, uint32_t ctrlId, const DetailDrive &d) {
  const VX_PD_INFO &info = d.info;
  json::Object attributes;
  attributes["Manufacturer Id"] = text(d.vendor());
  std::string model;
  if (ITUtils::tlDriveModel(type, ctrlId, info, &model, &d.identity)) attributes["Model Number"] = text(model);
  attributes["NAND Vendor"] = text("NA");
  attributes["SN"] = text(attributeSerial(d));
  std::string wwn;
  ITUtils::getDeviceWwnText(type, ctrlId, info, &wwn);
  attributes["WWN"] = text(wwn.empty() ? "NA" : wwn);
  attributes["Firmware Revision"] = text(d.revision());
  attributes["Raw size"] = text(sizeWithSectors(info.raw_size, info.block_size));
  attributes["Coerced size"] = text(sizeWithSectors(info.coerced_size, info.block_size));
  attributes["Non Coerced size"] = text(sizeWithSectors(info.non_coerced_size, info.block_size));
  attributes["Device Speed"] = text(speedText(info.device_speed));
  attributes["Link Speed"] = text(speedText(info.link_speed));
  if (info.interface_type == VX_PD_INTERFACE_SATA) attributes["NCQ setting"] = text("N/A");
  attributes["Sector Size"] = text(sectorSizeText(info.block_size));
  attributes["Config ID"] = text("NA");
  // The block count whole: a 32-bit number would keep only its low half.
  attributes["Number of Blocks"] = json::UInt64(info.raw_size, json::FORMAT_INTEGER);
  if (d.place.found && d.place.kind == kEnclKindIomPort) attributes["IOM Port number"] = text("NA");
  return attributes;
}

// "Port Information": one entry per path, at most two. A PCIe rate is named "Link Speed", any
// other "Linkspeed".
json::Array portInformation(const VX_PD_INFO &info) {
  json::Array ports;
  const bool passive = (info.path_flags & kPathBrokenBits) != 0;
  for (uint8_t i = 0; i < info.path_count && i < 2; ++i) {
    json::Object port;
    port["Port"] = json::Long(i);
    port["Status"] = text(passive ? "Passive" : "Active");
    const uint8_t speed = i == 0 && !passive ? info.link_speed : info.second_link_speed;
    const bool pcie = speed >= 128 && speed <= 131;
    port[pcie ? "Link Speed" : "Linkspeed"] = text(speedText(speed));
    port["SAS address"] = text(hex64(info.sas_address[i]));
    ports.Insert(json::UnknownElement(port));
  }
  return ports;
}

// "Drive <path> Policies/Settings".
json::Object policiesSection(const VX_PD_INFO &info, const EnclosurePlace &place, bool enumeration) {
  json::Object policies;
  if (place.found && place.kind == kEnclKindChassisSlot) {
    policies["Chassis slot ID"] =
        text(enumeration ? std::to_string(place.chassisSlot) : std::string("Unavailable"));
  } else {
    policies["Enclosure position"] = json::Long(info.encl_position);
  }
  std::string ports;
  if (info.sas_address[0] != 0) ports += std::to_string(info.connected_port_bitmap & 0xF) + "(path0) ";
  if (info.sas_address[1] != 0) ports += std::to_string(info.connected_port_bitmap >> 4) + "(path1) ";
  policies["Connected Port Number"] = text(ports);
  policies["Sequence Number"] = json::Long(info.seq_num);
  policies["Commissioned Spare"] = text(yesNo((info.properties & VX_PD_PROP_COMMISSIONED_SPARE) != 0));
  policies["Emergency Spare"] = text(yesNo((info.properties & VX_PD_PROP_EMERGENCY_SPARE) != 0));
  policies["Last Predictive Failure Event Sequence Number"] =
      json::Long(static_cast<int32_t>(info.last_pred_fail_event_seq_num));
  policies["Successful diagnostics completion on"] = text(diagnosticsCompletionText(info.diag_completion_time));
  const uint16_t security = info.security_flags;
  policies["SED Capable"] = text(yesNo((security & VX_PD_SECURITY_FDE_CAPABLE) != 0));
  policies["SED Enabled"] = text(yesNo((security & VX_PD_SECURITY_SED_ENABLED) != 0));
  policies["Secured"] = text(yesNo((security & VX_PD_SECURITY_SECURED) != 0));
  policies["Needs EKM Attention"] = text(yesNo((security & VX_PD_SECURITY_EKM_ATTENTION) != 0));
  policies["PI Eligible"] = text(yesNo((info.properties & VX_PD_PROP_PI_ELIGIBLE) != 0));
  policies["Certified"] = text(yesNo(info.certified == 0));
  policies["Wide Port Capable"] = text(yesNo((info.path_flags & kPathWidePortCapable) != 0));
  policies["Port Information"] = portInformation(info);
  return policies;
}

// What the report reads of the drive itself: its INQUIRY data (ATA identify data for SATA),
// an NVMe drive's Identify data and the unit serial number; their failures only change the
// values shown.
void readIdentity(uint32_t type, uint32_t ctrlId, uint16_t deviceId, PdDataVki &pd, DetailDrive *d) {
  const uint8_t code = pdInterfaceCode(d->info);
  d->identity.inquiryStatus = ITUtils::readInquiryData(type, ctrlId, code, deviceId, d->identity.inquiry);
  if (code == VX_PD_INTERFACE_NVME) {
    d->identity.nvmeStatus = ITUtils::getNvmeIdentifyController(type, ctrlId, deviceId, d->identity.nvme);
  }
  char serialText[32] = {};
  pd.tlReadUnitSerialPage(serialText);
  d->unitSerial = serialText;
  d->dumped = code == VX_PD_INTERFACE_SAS || code == VX_PD_INTERFACE_SATA || code == VX_PD_INTERFACE_NVME;
}

// "Drive <path> - Detailed Information": the state counters, the device attributes, the
// policies and settings, and the inquiry data.
json::Object detailObject(uint32_t type, uint32_t ctrlId, const DetailDrive &d, bool enumeration) {
  json::Object detail;
  detail["Drive " + d.path + " State"] = stateSection(d.info);
  detail["Drive " + d.path + " Device attributes"] = attributesSection(type, ctrlId, d);
  detail["Drive " + d.path + " Policies/Settings"] = policiesSection(d.info, d.place, enumeration);
  if (d.dumped) detail["Inquiry Data"] = d.inquiryDumpText();
  return detail;
}

}  // namespace

int32_t ITUtils::tlPdInfoDetail(Controller *controller, json::Object &response,
                                uint16_t deviceId, DetailReads *shared, const VX_PD_INFO *record) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::tlPdInfoDetail");
  uint32_t type = 0;
  uint32_t ctrlId = 0;
  if (!libraryIds(controller, &type, &ctrlId)) return kStatusSignedFailure;
  DetailReads own;
  DetailReads &reads = shared != nullptr ? *shared : own;
  VX_PD_INFO info;
  EnclosurePlace place;
  const int32_t status = detailReads(type, ctrlId, deviceId, reads, record, &info, &place);
  if (status != 0) return status;
  if (info.encl_device_id == deviceId || info.scsi_dev_type == VX_PD_DEVICE_ENCLOSURE) return 0;
  const bool tape = info.scsi_dev_type == VX_PD_DEVICE_TAPE;
  if (tape && type == CTRL_ID_TARNLIB_IR3) return 0;

  PdDataVki pd(controller, new PdIdVki(0xFF, info.slot_number, deviceId, 0xFF));
  DetailDrive d(info);
  d.place = place;
  readIdentity(type, ctrlId, deviceId, pd, &d);
  d.path = drivePath(controller->getControllerId()->getIndex(), info);
  if (tape) {
    response["Tape Drive " + d.path] = tapeReport(d);
    appLog(AppLogLevel::INFO, "Exiting ITUtils::tlPdInfoDetail");
    return 0;
  }

  const bool enumeration = (reads.info.adapter_operations & kEnclEnumerationSupported) != 0;
  const json::Object detail = detailObject(type, ctrlId, d, enumeration);
  json::Object row;
  uint8_t isEnclosure = 0;
  uint64_t logicalId = 0;
  tlPdRow(type, ctrlId, deviceId, info, 0, row, &isEnclosure, &logicalId, &d.identity);
  json::Array rows;
  rows.Insert(json::UnknownElement(row));
  response["Drive " + d.path] = rows;
  // Each drive's table has its legend after it: the legend is a "Legacy Message", of which a
  // report holds one more per drive, in order.
  response[json::kLegacyMessage] = text(pd.getLegend());
  response["Drive " + d.path + " - Detailed Information"] = detail;
  appLog(AppLogLevel::INFO, "Exiting ITUtils::tlPdInfoDetail");
  return 0;
}
