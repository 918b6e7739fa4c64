// PdDataVki: drives and enclosures of the partner programme, recognised by their INQUIRY or
// ATA identify texts, and the field-replaceable-unit data they carry in further INQUIRY
// pages. For an enclosure the object stands for the enclosure device.
#include <cstring>
#include <string>

#include "access/vki_data_provider.h"
#include "data/drive/pd_support.h"

namespace {

// Recognises partner drives and enclosures by comparing trimmed identity texts with short fixed
// tables, then copies out FRU texts from fixed offsets of the device's replies. A native SATA
// drive is judged by the tail of its ATA model number, other drives by the INQUIRY vendor field,
// an enclosure by vendor and product together. Both checks clear *partner before they ask the
// device anything and raise it on a match, so a status of 0 alone does not mean a match. The drive
// check loads pdInfo_ itself; the enclosure check needs it loaded beforehand.
const char *const kPartnerDriveVendors[] = {"IBM-ESXS", "LENOVO-X", "LENOVO", "LEN"};
const char *const kPartnerDriveModels[] = {"LENOVO", "LEN", "IBM"};
const char kPartnerEnclosureVendor[] = "IBM";
const char *const kPartnerEnclosureProducts[] = {"EXP2512", "EXP2524"};

constexpr size_t kIdentifySize = 512;
constexpr size_t kDriveFruSize = 12;
constexpr size_t kFruOffset = 114;
constexpr size_t kEnclosureSerialRoom = 250;
// A 4-byte page header plus 24 bytes of serial number.
constexpr uint8_t kSerialPageAllocation = 28;

template <size_t N>
bool oneOf(const char *const (&table)[N], const std::string &text) {
  // The whole text must be equal, case included, so "LENOVO-X" and "LENOVO" need an entry each and
  // padding has to be trimmed before the call.
  for (const char *entry : table) {
    if (text == entry) {
      return true;
    }
  }
  return false;
}

// A fixed field as text, white space trimmed at both ends.
std::string trimmedField(const uint8_t *field, size_t size) {
  // INQUIRY fields carry no terminator. The zeroed buffer takes at most 63 bytes, so a zero
  // remains at the end; the 8-byte field "LENOVO  " comes back as "LENOVO".
  char text[64] = {};
  std::memcpy(text, field, size < sizeof text - 1 ? size : sizeof text - 1);
  return PdDataVki::trim(text);
}

} // namespace

bool PdDataVki::isPartnerDriveVendor(const char *vendor) {
  return vendor != nullptr && oneOf(kPartnerDriveVendors, vendor);
}

bool PdDataVki::isPartnerDriveModel(const char *name) {
  return name != nullptr && oneOf(kPartnerDriveModels, name);
}

bool PdDataVki::isPartnerEnclosure(const char *vendor, const char *product) {
  return vendor != nullptr && product != nullptr &&
         std::string(vendor) == kPartnerEnclosureVendor && oneOf(kPartnerEnclosureProducts, product);
}

uint32_t PdDataVki::checkifQUAMETdrive(uint8_t *partner, char *fruText) {
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::checkifQUAMETdrive) ",
         pdLoggedId(*this));
  if (partner == nullptr || fruText == nullptr) {
    return kStatusFailure;
  }
  *partner = 0;
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  if (isNativeSata(*pdInfo_)) {
    uint8_t identify[kIdentifySize] = {};
    status = getSATAIdentifyData(identify);
    if (status != 0) {
      return status;
    }
    // The last six and the last four characters of the model number (words 44-46 and 45-46).
    char name1[7] = {}, name2[5] = {};
    // ATA strings hold the first character of each 16-bit word in the high byte, so i ^ 1 swaps
    // each pair: i = 0 reads byte 89 and i = 1 reads byte 88.
    for (size_t i = 0; i < 6; ++i) name1[i] = static_cast<char>(identify[88 + (i ^ 1)]);
    for (size_t i = 0; i < 4; ++i) name2[i] = static_cast<char>(identify[90 + (i ^ 1)]);
    trim(name1);
    trim(name2);
    appLog(AppLogLevel::EVERYTHING, "SATA Drive  driveName=%s dribeName1=%s", name1, name2);
    // Two windows are tried because the names differ in length. A model number ending in "SSD LEN"
    // gives "SD LEN" and " LEN"; the second trims to "LEN" and matches.
    if (isPartnerDriveModel(name1) || isPartnerDriveModel(name2)) {
      *partner = 1;
      // Characters 21 to 28 of the model number.
      for (size_t i = 0; i < 8; ++i) fruText[i] = static_cast<char>(identify[74 + (i ^ 1)]);
      appLog(AppLogLevel::EVERYTHING, "got SATA Drive  fruData");
    }
    return 0;
  }
  if (VkiDataProvider::getInstance() == nullptr) {
    return kStatusFailure;
  }
  uint8_t reply[kPdInquirySize];
  status = inquiry(pdInfo_->device_id, false, 0x00, 0xFF, reply);
  if (status != 0) {
    return status;
  }
  const std::string vendor = trimmedField(reply + kVxInquiryVendorOffset, 8);
  appLog(AppLogLevel::EVERYTHING, "SAS Drive  driveName=%s", vendor.c_str());
  if (isPartnerDriveVendor(vendor.c_str())) {
    *partner = 1;
    // This path writes 12 bytes and the SATA path 8, neither with a terminator, so the caller's
    // buffer needs room for 12 and must be terminated by the caller.
    std::memcpy(fruText, reply + kFruOffset, kDriveFruSize);
    appLog(AppLogLevel::EVERYTHING, "got SAS Drive fruInfo");
  }
  return 0;
}

uint32_t PdDataVki::checkifQUAMETEnclosure(uint8_t *partner, char *serial, uint8_t *three,
                                           char *fruPartNumber, char *esmSerial,
                                           uint32_t *zoningMode) {
  appLog(AppLogLevel::INFO, "Encl deviceID=%d (PdDataVki::checkifQUAMETEnclosure) ",
         pdId_ != nullptr ? pdId_->getDeviceId() : 0xFFFF);
  if (partner == nullptr || serial == nullptr || three == nullptr || fruPartNumber == nullptr ||
      esmSerial == nullptr || zoningMode == nullptr) {
    return kStatusFailure;
  }
  *partner = 0;
  if (VkiDataProvider::getInstance() == nullptr || pdInfo_ == nullptr) {
    return kStatusFailure;
  }
  const uint16_t id = pdInfo_->device_id;
  uint8_t reply[kPdInquirySize];
  uint32_t status = inquiry(id, false, 0x00, 0xFF, reply);
  if (status != 0) {
    appLog(AppLogLevel::EVERYTHING, "Failed in first Inquiry commnad with retcode=%d",
           static_cast<int>(status));
    return status;
  }
  *zoningMode = 0;
  const std::string vendor = trimmedField(reply + kVxInquiryVendorOffset, 8);
  const std::string product = trimmedField(reply + kVxInquiryProductOffset, 16);
  appLog(AppLogLevel::EVERYTHING, "    VendorId is %s and Product Id is %s\n", vendor.c_str(),
         product.c_str());
  if (isPartnerEnclosure(vendor.c_str(), product.c_str())) {
    // The serial is taken now because the next inquiry reuses reply. These 8 bytes get no
    // terminator, unlike the serial of the page 0x80 path below.
    std::memcpy(serial, reply + kVxInquirySerialOffset, 8);
    status = inquiry(id, true, 0x01, 0xFF, reply);
    if (status != 0) {
      appLog(AppLogLevel::EVERYTHING, "Failed in second Inquiry commnad with retcode=%d",
             static_cast<int>(status));
      return status;
    }
    *partner = 1;
    std::memcpy(three, reply + 5, 3);
    std::memcpy(fruPartNumber, reply + 8, 8);
    std::memcpy(esmSerial, reply + 26, 6);
    // By now *partner is 1 and the FRU fields are filled, so a failure here returns its status
    // with those set and *zoningMode still 0. Bytes 8 to 11 are joined lowest first: 02 01 00 00
    // gives 258.
    status = inquiry(id, true, 0xC3, 0xFF, reply);
    if (status != 0) {
      appLog(AppLogLevel::EVERYTHING, "Failed in third Inquiry commnad with retcode=%d",
             static_cast<int>(status));
      return status;
    }
    *zoningMode = uint32_t(reply[8]) | uint32_t(reply[9]) << 8 | uint32_t(reply[10]) << 16 |
                  uint32_t(reply[11]) << 24;
    return 0;
  }
  appLog(AppLogLevel::EVERYTHING, "VendorID and Product ID didnt match");
  if (isDrivePageSupported(0x80) == 0) {
    return kStatusFailure;
  }
  status = inquiry(id, true, 0x80, kSerialPageAllocation, reply);
  if (status != 0) {
    return status;
  }
  // The page states its length, but only the bytes the allocation let through are there.
  size_t length = reply[3];
  // A page that states 32 bytes is cut to 24, the part that was transferred, and the terminator
  // then goes to serial[24].
  if (length > size_t(kSerialPageAllocation) - 4) {
    length = size_t(kSerialPageAllocation) - 4;
  }
  std::memcpy(serial, reply + 4, length);
  serial[length < kEnclosureSerialRoom ? length : kEnclosureSerialRoom - 1] = '\0';
  return 0;
}
