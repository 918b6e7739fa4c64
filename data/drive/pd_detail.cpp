// PdDataVki::PdInfoDetail: everything the tool reports about one drive, into the caller's
// document: the drive's table row and legend, then a detail object with the State, Device
// attributes and Policies/Settings sections and the raw INQUIRY or identify data. A tape gets
// a short report of its own. The sections are attached only at the end, so a report that
// fails adds nothing.
#include <cstdio>
#include <cstring>
#include <string>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/vki_data_provider.h"
#include "data/drive/pd_support.h"
#include "model/adapter.h"
#include "model/ext_encl_list.h"

namespace {

constexpr size_t kIdentifySize = 512;
// Both raw buffers, the identify data and the INQUIRY reply, must hold at least this many bytes,
// because hexBytes reads the count it is given without a bounds check.
constexpr size_t kRawBytesShown = 128;
constexpr size_t kLogPageSize = 32;
constexpr size_t kSerialSize = 256;
// A record temperature of 255 means no reading and sends buildStateSection to the drive itself for
// one.
constexpr uint8_t kTemperatureInvalid = 255;

const char *yesNo(bool set) { return set ? "Yes" : "No"; }

// Zero stands for "no reading" and gives "N/A", which is also what a failed query ends up as.
// Otherwise 40 gives " 40C (104.00 F)", from 40 * 1.8 + 32; the leading space is part of the text.
std::string temperatureText(uint32_t t) {
  if (t == 0) {
    return "N/A";
  }
  char out[48];
  const float fahrenheit = static_cast<float>(t) * 1.8f + 32.0f;
  std::snprintf(out, sizeof out, " %uC (%.2f F)", t, static_cast<double>(fahrenheit));
  return out;
}

// A fraction of 0 or 255 counts as absent and prints as ".00", so 97 with 255 gives " 97.00",
// while 97 with 25 gives " 97.25".
std::string lifeLeftText(uint8_t whole, uint8_t fraction) {
  char out[16];
  if (fraction >= 1 && fraction <= 254) {
    std::snprintf(out, sizeof out, " %d.%d", whole, fraction);
  } else {
    std::snprintf(out, sizeof out, " %d.00", whole);
  }
  return out;
}

const char *tapeInterface(uint8_t type) {
  return vxWordOfFirst(kVxPdInterfaceWords, kVxPdTapeInterfaceCodes, type, "Unknown");
}

const char *tapeLinkSpeed(uint8_t code) {
  return vxWordOfFirst(kVxPdSpeedWords, kVxPdSasSpeedCodes, code, "Unknown");
}

// Each byte takes two hex digits and a space, hence count * 3 reserved: 128 bytes make 384
// characters, the last of them a space.
std::string hexBytes(const uint8_t *bytes, size_t count) {
  std::string out;
  out.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) {
    char two[4];
    std::snprintf(two, sizeof two, "%02x ", bytes[i]);
    out += two;
  }
  return out;
}

// The drive's entry in the controller's enclosure table, rebuilt for the report.
bool enclosureEntry(Controller *controller, uint16_t enclDeviceId, ExtEnclEntry *out) {
  ExtEnclList *table = ExtEnclList::getInstance(controller);
  // A table that cannot be built counts as "not found", so the report goes on without an enclosure
  // instead of failing.
  if (table == nullptr || table->buildEnclList(controller) != 0) {
    return false;
  }
  for (uint8_t i = 0; i < table->getEnclCount(); ++i) {
    const ExtEnclEntry *entry = nullptr;
    // The match is copied into the caller's entry, so the caller keeps no pointer into the table.
    // On a false return the caller's entry is left unwritten.
    if (table->getEnclInfo(i, &entry) == 0 && entry != nullptr && entry->deviceId == enclDeviceId) {
      *out = *entry;
      return true;
    }
  }
  return false;
}

} // namespace

// Builds the path that goes into the report's member names: controller 0, enclosure 252, slot 3
// gives "/c0/e252/s3". An enclosure id of 65535 means no enclosure and gives "/c0/s3". A missing
// controller id or drive record prints as 0.
std::string PdDataVki::driveName() {
  const ControllerId *id = getController() != nullptr ? getController()->getControllerId() : nullptr;
  const int ctrl = id != nullptr ? id->getIndex() : 0;
  char name[40];
  if (pdInfo_ == nullptr || pdInfo_->encl_device_id > 65534) {
    std::snprintf(name, sizeof name, "/c%d/s%d", ctrl, pdInfo_ != nullptr ? pdInfo_->slot_number : 0);
  } else {
    std::snprintf(name, sizeof name, "/c%d/e%d/s%d", ctrl, pdInfo_->encl_device_id,
                  pdInfo_->slot_number);
  }
  return name;
}

// A drive that does not answer is no failure: the status is 0 and the text stays empty, and the
// callers then leave out "Inquiry Data". Failure is kept for a null argument, a missing record or,
// for a drive that is not native SATA, a missing provider.
uint32_t PdDataVki::inquiryDataText(std::string *out) {
  if (out == nullptr || pdInfo_ == nullptr) {
    return kStatusFailure;
  }
  out->clear();
  if (isNativeSata(*pdInfo_)) {
    // Cleared first, and shown only when the drive answered.
    uint8_t identify[kIdentifySize] = {};
    if (getSATAIdentifyData(identify) == 0) {
      *out = hexBytes(identify, kRawBytesShown);
    }
    return 0;
  }
  if (VkiDataProvider::getInstance() == nullptr) {
    return kStatusFailure;
  }
  uint8_t reply[kPdInquirySize];
  if (inquiry(pdInfo_->device_id, false, 0x00, 0xFF, reply) == 0) {
    *out = hexBytes(reply, kRawBytesShown);
  }
  return 0;
}

// Needs pdInfo_ loaded and a valid adapter. Queries that fail here drop or replace their own
// members, so the result is 0 on every path.
uint32_t PdDataVki::buildStateSection(json::Object &state, Adapter *adapter) {
  const VX_PD_INFO &info = *pdInfo_;
  state["Shield Counter"] = pdNumber(info.shield_counter);
  state["Media Error Count"] = pdNumber(info.media_err_count);
  state["Other Error Count"] = pdNumber(info.other_err_count);
  // Bit 0 says whether the count is valid and the bits above it hold the count: 0x0B shows 5, 0x0A
  // shows no member.
  if ((info.bbm_error_count & 1u) != 0) {
    state["BBM Error Count"] = pdNumber(info.bbm_error_count >> 1);
  }
  uint8_t tempSupported = 0;
  uint32_t temperature = 0;
  // The record's temperature serves when the controller supports it and the value is not 255.
  // Otherwise the drive is asked; that call's status is not checked, but the page starts zeroed,
  // so a query that writes nothing yields 0 and hence "N/A".
  if (adapter->isPDTempSupported(&tempSupported) == 0 && tempSupported == 1 &&
      info.temperature != kTemperatureInvalid) {
    temperature = info.temperature;
  } else {
    uint8_t page[kLogPageSize] = {};
    getPdTemparatureData(page);
    temperature = page[9];
  }
  state["Drive Temperature"] = pdText(temperatureText(temperature));
  state["Predictive Failure Count"] = pdNumber(info.pred_fail_count);
  state["S.M.A.R.T alert flagged by drive"] = pdText(yesNo(info.pred_fail_count != 0));
  uint8_t wear = 0;
  // Three things must hold: the query succeeds, the controller supports wear data, and the record
  // marks its wear fields valid. A zero in either field then shows as "NA".
  if (adapter->isSSDWearInfoSupported(&wear) == 0 && wear != 0 &&
      (info.properties & VX_PD_PROP_SSD_WEAR_VALID) != 0) {
    state["SSD Percent Used"] =
        info.ssd_percent_used == 0 ? pdText("NA") : pdNumber(info.ssd_percent_used);
    state["SSD Life Remaining (Days)"] =
        info.ssd_life_remaining_days == 0 ? pdText("NA") : pdNumber(info.ssd_life_remaining_days);
  }
  // The order of the two tests matters: getVxPdDFFInfo must have succeeded before pdSmartInfo_ is
  // dereferenced below.
  if (isSMARTSupported() && getVxPdDFFInfo() == 0) {
    const VX_PD_SMART_INFO &smart = *pdSmartInfo_;
    state["Drive Temperature Warning Threshold"] = pdNumber(smart.temp_warning_threshold);
    state["Drive Temperature Error Threshold"] = pdNumber(smart.temp_error_threshold);
    state["SSD Life Left"] = pdText(lifeLeftText(smart.life_left, smart.life_left_fraction));
    state["Life Curve Status"] = pdNumber(smart.life_curve_status);
    state["SSD Life Left Warning Threshold"] = pdNumber(smart.life_left_warning_threshold);
    state["ThermalIOThrottleStatus"] =
        pdText((smart.flags & 1u) != 0 ? "Active" : "Optimal, No IO Throttling ");
    state[adapter->isCtrlFlaxoVantorix() ? "Flaxo Life Left Error Threshold"
                                         : "SSD Life Left Error Threshold"] =
        pdNumber(smart.life_left_error_threshold);
    // A flash type without a word in the table yields null, and the member is left out.
    if (const char *flash = vxWordOf(kVxPdFlashTypeWords, smart.flash_type, nullptr)) {
      state["SSD Flash Type"] = pdText(flash);
    }
    state["Flash Module In  Locked State"] = pdText(yesNo((smart.flags & 2u) != 0));
  }
  return 0;
}

// Fills the caller's object as it goes, so on a nonzero status the object may be partly filled and
// must be discarded, as PdInfoDetail does.
uint32_t PdDataVki::buildTapeReport(json::Object &tape) {
  const VX_PD_INFO &info = *pdInfo_;
  if (VkiDataProvider::getInstance() == nullptr) {
    return kStatusFailure;
  }
  tape["Device Id"] = pdNumber(info.device_id);
  tape["Slot No"] = pdNumber(info.slot_number);
  tape["SCSI Device Type"] = pdText("Tape");
  char address[24];
  std::snprintf(address, sizeof address, "0x%llx",
                static_cast<unsigned long long>(info.sas_address[0]));
  tape["SAS address"] = pdText(address);
  tape["Interface Type"] = pdText(tapeInterface(info.interface_type));
  tape["Link Speed"] = pdText(tapeLinkSpeed(info.link_speed));
  // Each identification text ends at its field's end when no zero byte comes first.
  tape["Manufacturer Id"] = pdText(fieldText(info.inquiry_data + kVxInquiryVendorOffset, 8));
  tape["Model Number"] = pdText(fieldText(info.inquiry_data + kVxInquiryProductOffset, 16));
  char serial[kSerialSize] = {};
  getVPDPage80SNo(serial);
  std::string sn = trim(serial);
  // The serial buffer starts zeroed and the page call's status is not checked; an empty result,
  // from failure or blanks, falls back to the 20 serial bytes in the record's INQUIRY data.
  if (sn.empty()) {
    sn = fieldText(info.inquiry_data + kVxInquirySerialOffset, 20);
  }
  tape["SN"] = pdText(sn);
  tape["Firmware Revision"] = pdText(charactersOf(info.inquiry_data + kVxInquiryRevisionOffset, 4));
  tape["State"] = pdText(info.fw_state == VX_PD_STATE_UNCONFIGURED_GOOD  ? "UGood"
                       : info.fw_state == VX_PD_STATE_UNCONFIGURED_BAD ? "UBad"
                                                                       : "-");
  std::string raw;
  const uint32_t status = inquiryDataText(&raw);
  if (status != 0) {
    return status;
  }
  if (!raw.empty()) {
    tape["Inquiry Data"] = json::String(raw, json::FORMAT_LONG_TEXT);
  }
  return 0;
}

uint32_t PdDataVki::PdInfoDetail(json::Object &report) {
  // Must come first: the log line, driveName and the section builders all rely on the record this
  // loads.
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::PdInfoDetail) ", pdInfo_->device_id);
  Adapter *adapter = nullptr;
  status = getAdapter(&adapter);
  if (status != 0) {
    return status;
  }
  const std::string name = driveName();
  if (pdInfo_->scsi_dev_type == VX_PD_DEVICE_TAPE) {
    json::Object tape;
    status = buildTapeReport(tape);
    if (status != 0) {
      return status;
    }
    report["Tape Drive " + name] = tape;
    return 0;
  }

  json::Object detail;
  json::Object state;
  buildStateSection(state, adapter);
  detail["Drive " + name + " State"] = state;

  ExtEnclEntry place;
  // The entry has meaning only when placed is true, so the builders get null otherwise. It must
  // outlive both builder calls, which receive its address.
  const bool placed = enclosureEntry(getController(), pdInfo_->encl_device_id, &place);
  json::Object attributes;
  status = buildDeviceAttributes(attributes, adapter, placed ? &place : nullptr);
  if (status != 0) {
    return status;
  }
  detail["Drive " + name + " Device attributes"] = attributes;

  json::Object policies;
  status = buildPoliciesSettings(policies, adapter, placed ? &place : nullptr);
  if (status != 0) {
    return status;
  }
  detail["Drive " + name + " Policies/Settings"] = policies;

  std::string raw;
  status = inquiryDataText(&raw);
  if (status != 0) {
    return status;
  }
  if (!raw.empty()) {
    detail["Inquiry Data"] = json::String(raw, json::FORMAT_LONG_TEXT);
  }

  json::Object row;
  PdInfo(row);
  json::Array rows;
  rows.Insert(row);
  // The summary is an array holding a single row, under a key such as "Drive /c0/e252/s3"; the
  // detail object goes under the same key with a suffix.
  report["Drive " + name] = rows;
  report[json::kLegacyMessage] = json::String(getLegend());
  report["Drive " + name + " - Detailed Information"] = detail;
  return 0;
}
