// The drive row of the library adapters' drive tables, read through the library only: the
// drive record, and for the model the NVMe Identify data, the ATA identify strings or the
// INQUIRY product.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app_log.h"
#include "core/printable_text.h"
#include "core/size_format.h"
#include "data/drive/pd_support.h"
#include "data/it/it_utils.h"

namespace {

constexpr size_t kProductLength = 16;
// Bytes 24 to 63 of the NVMe Identify Controller data hold the model number.
constexpr size_t kNvmeModelOffset = 24;
constexpr size_t kModelLength = 40;
// An offset into the 68-byte record that ataIdentifyStrings fills, not into raw identify data: the
// model follows the 20-byte serial number and ends at byte 59.
constexpr size_t kAtaModelOffset = 20;

json::UnknownElement text(const std::string &value) { return json::String(value); }

std::string printable(const uint8_t *bytes, size_t length) { return printableOrBlank(bytes, length); }

// The rows name SAS, SATA and NVMe only.
const char *rowInterfaceWord(uint8_t code) {
  // Tested before the lookup, so a code outside these three reads "Unknown" whatever word the
  // table holds for it.
  const bool named = code == VX_PD_INTERFACE_SAS || code == VX_PD_INTERFACE_SATA ||
                     code == VX_PD_INTERFACE_NVME;
  return named ? vxWordOf(kVxPdInterfaceWords, code, "Unknown") : "Unknown";
}

}  // namespace

// The INQUIRY product is stored first and a better source replaces it only once its read
// succeeded. A failed NVMe or ATA read therefore still leaves a usable text in *model.
bool ITUtils::tlDriveModel(uint32_t type, uint32_t ctrlId, const VX_PD_INFO &info,
                           std::string *model, const DriveIdentity *known) {
  *model = printable(info.inquiry_data + kVxInquiryProductOffset, kProductLength);
  const uint8_t code = pdInterfaceCode(info);
  // Any status other than kNotAsked counts as asked. A read that already failed is not repeated
  // here, and the INQUIRY product stays.
  if (code == VX_PD_INTERFACE_NVME && known != nullptr &&
      known->nvmeStatus != DriveIdentity::kNotAsked) {
    if (known->nvmeStatus == 0) *model = printable(known->nvme + kNvmeModelOffset, kModelLength);
  } else if (code == VX_PD_INTERFACE_NVME) {
    uint8_t identify[4096] = {};
    if (ITUtils::getNvmeIdentifyController(type, ctrlId, info.device_id, identify) == 0) {
      *model = printable(identify + kNvmeModelOffset, kModelLength);
    }
  }
  // Without Identify data the model is the INQUIRY product.
  if (code == VX_PD_INTERFACE_SAS || code == VX_PD_INTERFACE_NVME || info.sat_bridge_exists != 0) {
    // A record with sat_bridge_exists set ends here whatever its interface code, so no ATA
    // identify request is sent for it.
    return true;
  }
  // *model already holds the INQUIRY product at this point. The false answer is what makes tlPdRow
  // leave out the "Model" column.
  if (code != VX_PD_INTERFACE_SATA) return false;
  uint8_t strings[68] = {};
  bool named = false;
  if (known != nullptr && known->inquiryStatus != DriveIdentity::kNotAsked) {
    // A SATA drive's inquiry read is its IDENTIFY DEVICE data.
    named = known->inquiryStatus == 0;
    if (named) ataIdentifyStrings(known->inquiry, strings);
  } else {
    named = ITUtils::getAtaIdentifyStrings(type, ctrlId, VX_PD_INTERFACE_SATA, info.device_id,
                                           strings) == 0;
  }
  if (named) {
    std::string ata = printable(strings + kAtaModelOffset, kModelLength);
    // Trailing blanks go, the first character stays even when blank.
    size_t end = ata.size();
    while (end > 1 && ata[end - 1] == ' ') --end;
    *model = ata.substr(0, end);
  }
  return true;
}

int32_t ITUtils::tlGetPdInfo(uint32_t type, uint32_t ctrlId, uint16_t deviceId, json::Object &row,
                             uint8_t *isEnclosure, uint64_t *enclLogicalId) {
  appLog(AppLogLevel::INFO, "Entering ITUtils::tlGetPdInfo");
  VX_PD_INFO info;
  // getPdInfo writes the record only on success, so after a failed read these zeros are what
  // tlPdRow is given.
  std::memset(&info, 0, sizeof info);
  const int32_t status = getPdInfo(type, ctrlId, deviceId, &info);
  const int32_t answered = tlPdRow(type, ctrlId, deviceId, info, status, row, isEnclosure, enclLogicalId);
  appLog(AppLogLevel::INFO, "Exiting ITUtils::tlGetPdInfo");
  return answered;
}

int32_t ITUtils::tlPdRow(uint32_t type, uint32_t ctrlId, uint16_t deviceId, VX_PD_INFO info,
                         int32_t status, json::Object &row, uint8_t *isEnclosure,
                         uint64_t *enclLogicalId, const DriveIdentity *known) {
  // `info` is a copy, so clearing it does not touch the caller's record.
  if (status != 0) std::memset(&info, 0, sizeof info);
  // A tape returns before anything is written: the row, *isEnclosure and *enclLogicalId keep what
  // the caller put there.
  if (info.scsi_dev_type == VX_PD_DEVICE_TAPE) return status;
  // The status test matters for device id 0: a zeroed record has encl_device_id 0, which would
  // match it and turn a failed read into an enclosure.
  const bool enclosure = status == 0 && (info.encl_device_id == deviceId ||
                                         info.scsi_dev_type == VX_PD_DEVICE_ENCLOSURE);
  // The flag is raised here but not cleared, and the choice between "EID" and "EID:Slt" tests it,
  // so the caller has to pass it in as 0.
  if (enclosure) *isEnclosure = 1;
  *enclLogicalId = info.encl_logical_id;

  // Slot 4 of enclosure 252 gives "252:4"; a drive without an enclosure in slot 4 gives " :4".
  std::string place = info.encl_device_id == kVxNoDevice ? std::string(" ")
                                                         : std::to_string(info.encl_device_id);
  if (*isEnclosure != 0) {
    row["EID"] = text(place);
  } else {
    row["EID:Slt"] = text(place + ":" + std::to_string(info.slot_number));
  }
  row["DID"] = json::Long(info.device_id);
  row["State"] = text(enclosure ? "-"
                                : vxWordOf(kVxPdStateWords, kVxPdStateItRowView, info.fw_state, "-"));
  row["DG"] = text("-");
  row["Size"] = text(enclosure ? std::string("-")
                               : kbText(blocksToKB(info.coerced_size, info.block_size), false));
  row["Intf"] = text(enclosure ? "-" : rowInterfaceWord(pdInterfaceCode(info)));
  // Solid state is tested before the enclosure case. A device that matches none of the three gets
  // no "Med" key at all.
  if (info.phy_device_type == VX_PD_MEDIA_SOLID_STATE) {
    row["Med"] = text("SSD");
  } else if (enclosure) {
    row["Med"] = text("ENCL");
  } else if (info.phy_device_type == VX_PD_MEDIA_ROTATING) {
    row["Med"] = text("HDD");
  }
  const bool sed = (info.security_flags & VX_PD_SECURITY_FDE_CAPABLE) != 0;
  // The capability bit comes first, so "-" appears only for an enclosure without it. "PI" follows
  // the same order.
  row["SED"] = text(sed ? "Y" : enclosure ? "-" : "N");
  const bool pi = (info.properties & VX_PD_PROP_PI_ELIGIBLE) != 0;
  row["PI"] = text(pi ? "Y" : enclosure ? "-" : "N");
  row["SeSz"] = text(enclosure ? std::string("-") : sectorSizeText(info.block_size));
  std::string model;
  if (tlDriveModel(type, ctrlId, info, &model, known)) row["Model"] = text(model);
  row["Sp"] = text(enclosure ? "-" : vxWordOf(kVxPdPowerWords, info.power_state, "-"));
  return status;
}
