// The drive list row, the JBOD row and the legends of both tables. The member names of a row
// are its table's column heads and the writer prints them in the order of their first
// assignment, so the order below is part of the output.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/app_log.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "data/drive/pd_support.h"
#include "model/adapter.h"

namespace {

// Turns a drive's info record into table rows. PdInfo builds the full row from pdInfo_, with extra
// requests for the drive group, the SATA or NVMe model and the JBOD type. pdJbodInfo runs PdInfo
// into a scratch object, copies the columns its table needs and adds vendor and port. Both load
// pdInfo_ first, which stateText relies on. altTerminology selects the legend wording and the way
// the size is written.
constexpr size_t kDgTextRoom = 63; // a dedicated spare's drive groups, as one text
constexpr size_t kConnectorRoom = 30;
constexpr uint8_t kAutoConfigEpd = 5;

const char *const kLegend =
    "EID=Enclosure Device ID|Slt=Slot No.|DID=Device ID|DG=DriveGroup\n"
    "DHS=Dedicated Hot Spare|UGood=Unconfigured Good|GHS=Global Hotspare\n"
    "UBad=Unconfigured Bad|Onln=Online|Offln=Offline|Intf=Interface\n"
    "Med=Media Type|SED=Self Encryptive Drive|PI=Protection Info\n"
    "SeSz=Sector Size|Sp=Spun|U=Up|D=Down|T=Transition|F=Foreign\n"
    "UGUnsp=Unsupported|UGShld=UnConfigured shielded|HSPShld=Hotspare shielded\n"
    "CFShld=Configured shielded|Cpybck=CopyBack|CBShld=Copyback Shielded\n"
    "UBUnsp=UBad Unsupported|rbld=Rebuild\n";
const char *const kLegendAlternate =
    "EID=Enclosure Device ID|Slt=Drive Bay No|DID=Device ID|DG=Arrays\n"
    "DHS=Dedicated Spare Drive|UGood=Unconfigured Good|GHS=Global Spare Drive\n"
    "UBad=Unconfigured Bad|Sntze=Sanitize|Onln=Online|Offln=Offline|Intf=Interface\n"
    "Med=Media Type|SED=Self Encryptive Drive|PI=Data Integrity Info\n"
    "SeSz=Sector Size|Sp=Spun|U=Up|D=Down|T=Transition|F=Foreign\n"
    "UGUnsp=UGood Unsupported|UGShld=UnConfigured shielded|HSPShld=Spare shielded\n"
    "CFShld=Configured shielded|Cpybck=CopyBack|CBShld=Copyback Shielded\n"
    "UBUnsp=UBad Unsupported|rbld=Rebuild\n";
const char *const kJbodLegend =
    "EID=Enclosure Device ID|Slt=Slot No.|DID=Device ID|Onln=Online|\n"
    "Offln=Offline|Intf=Interface|Med=Media Type|SeSz=Sector Size\n";
const char *const kJbodLegendAlternate =
    "EID=Enclosure Device ID|Slt=Drive Bay No|DID=Device ID|Onln=Online|\n"
    "Offln=Offline|Intf=Interface|Med=Media Type|SeSz=Sector Size\n";

json::UnknownElement text(const std::string &value) { return json::String(value); }

const char *interfaceWord(uint8_t code) {
  return vxWordOf(kVxPdInterfaceWords, code, "Unknown");
}

// The drive groups a dedicated spare serves, "0,2", cut after the last whole number that fits.
std::string groupList(ArrayList<uint8_t> &groups) {
  std::string out;
  for (uint16_t i = 0; i < groups.getCount(); ++i) {
    // The comma is counted with its number, so no half entry is written. Groups 0 to 23 take 61
    // characters; ",24" would make 64, over the room of 63, and ends the list.
    std::string next = (out.empty() ? "" : ",") + std::to_string(groups.get(i));
    if (out.size() + next.size() > kDgTextRoom) {
      break;
    }
    out += next;
  }
  return out;
}

} // namespace

std::string sectorSizeText(uint32_t blockSize) {
  // A size of 0 is shown as 512B. 520 is no multiple of 1024 and becomes "520B", while 4096 is
  // passed on as 4 KB.
  if (blockSize == 0 || blockSize == 512) {
    return "512B";
  }
  if (blockSize % 1024 != 0) {
    return std::to_string(blockSize) + "B";
  }
  return kbText(blockSize / 1024, false);
}

// Exceptions come before the word table: unsupported drives and the two kinds of hot spare have
// words that the state code alone cannot give. pdInfo_ must be loaded. The state is a parameter
// because PdInfo may pass a foreign state instead of the record's.
const char *PdDataVki::stateText(uint16_t state) {
  const bool unsupported = pdInfo_->not_supported != 0;
  if (state == VX_PD_STATE_UNCONFIGURED_GOOD && unsupported) return "UGUnsp";
  if (state == VX_PD_STATE_UNCONFIGURED_BAD && unsupported) return "UBUnsp";
  if (state == VX_PD_STATE_HOT_SPARE && isGlobalHSP()) return "GHS";
  if (state == VX_PD_STATE_HOT_SPARE && isDedicatedHSP()) return "DHS";
  return vxWordOf(kVxPdStateWords, kVxPdStateRowView, state, "-");
}

uint32_t PdDataVki::PdInfo(json::Object &row) {
  uint32_t status = getVxPdInfo();
  appLog(AppLogLevel::INFO, "Drive deviceID=%d (PdDataVki::PdInfo) retCode=%d ",
         pdId_ != nullptr ? pdId_->getDeviceId() : 0xFFFF, static_cast<int>(status));
  if (status != 0) {
    return status;
  }
  Adapter *adapter = nullptr;
  // The result is not needed here: adapter stays null on failure, and the Type column tests for
  // that.
  getAdapter(&adapter);
  const VX_PD_INFO &info = *pdInfo_;
  // A tape returns 0 with the row left empty, so success does not promise any columns.
  if (info.scsi_dev_type == VX_PD_DEVICE_TAPE) {
    return 0; // a tape has a report of its own
  }
  // 0xFFFF marks frnFwState_ as not set; any other value takes precedence over the state in the
  // record.
  const uint16_t state = frnFwState_ != 0xFFFF ? frnFwState_ : info.fw_state;

  char slot[16];
  // A drive without an enclosure keeps a blank before the colon: slot 3 gives " :3", and in
  // enclosure 252 it gives "252:3".
  if (info.encl_device_id == kVxNoDevice) {
    std::snprintf(slot, sizeof slot, " :%d", info.slot_number);
  } else {
    std::snprintf(slot, sizeof slot, "%d:%d", info.encl_device_id, info.slot_number);
  }
  row["EID:Slt"] = text(slot);
  row["DID"] = json::Long(info.device_id);
  row["State"] = text(stateText(state));

  if (pdBit(info.ddf_type, 4) != 0) {
    row["DG"] = text("F");
  } else if (!isDedicatedHSP()) {
    uint8_t dg = 0, span = 0, arm = 0;
    // Any status other than 0, a failed query included, is shown as "-".
    if (getPdConfigInfo(&dg, &span, &arm, nullptr) == 0) {
      row["DG"] = json::Long(dg);
    } else {
      row["DG"] = text("-");
    }
  } else {
    std::unique_ptr<ArrayList<uint8_t>> groups(new (std::nothrow) ArrayList<uint8_t>(4));
    if (groups != nullptr) {
      getDedicatedDGList(groups.get());
      row["DG"] = text(groupList(*groups));
    }
  }

  const uint32_t blockSize = info.block_size;
  if (altTerminology != 0) {
    char capacity[32] = {};
    capacityToString(info.raw_size, capacity, static_cast<int32_t>(blockSize));
    row["Size"] = text(capacity);
  } else {
    // System drives and those with properties bit 15 set show their raw size, the others the
    // coerced size.
    bool raw = state == VX_PD_STATE_SYSTEM || pdBit(info.properties, 15) != 0;
    uint64_t blocks = raw ? info.raw_size : info.coerced_size;
    row["Size"] = text(kbText(blocksToKB(blocks, blockSize), false));
  }

  const uint8_t interface = static_cast<uint8_t>((info.ddf_type >> kVxPdDdfInterfaceShift) & 0xF);
  row["Intf"] = text(interfaceWord(interface));
  // Other device types get no Med member at all; pdJbodInfo fills that gap for its own table.
  if (info.phy_device_type == 0 || info.phy_device_type == 1) {
    row["Med"] = text(info.phy_device_type == 0 ? "HDD" : "SSD");
  }
  row["SED"] = text(pdBit(info.security_flags, 0) != 0 ? "Y" : "N");
  row["PI"] = text(pdBit(info.properties, 4) != 0 ? "Y" : "N");
  row["SeSz"] = text(sectorSizeText(info.block_size));

  uint32_t result = 0;
  std::string model = printableOrBlank(info.inquiry_data + kVxInquiryProductOffset, 16);
  // This test comes first so that a drive behind a SAT bridge keeps its INQUIRY text even if its
  // interface code is SATA.
  if (interface == VX_PD_INTERFACE_SAS || info.sat_bridge_exists != 0) {
    // the INQUIRY text as it stands, trailing blanks included
  } else if (interface == VX_PD_INTERFACE_SATA) {
    char revision[68];
    uint8_t length = 0;
    uint32_t identify = getSATAPDRevision(revision, &length);
    if (identify == 0) {
      model = withoutTrailingBlanks(
          printableOrBlank(reinterpret_cast<const uint8_t *>(revision) + 20, 40));
    } else {
      // The INQUIRY model stays and the rest of the row is still built; the status is handed back
      // at the end.
      result = identify;
    }
  } else if (interface == VX_PD_INTERFACE_NVME) {
    // The NVMe Identify Controller data is 4096 bytes long, with the 40-character model number at
    // byte 24. If memory or the command fails, the INQUIRY text stays and no error is reported.
    std::unique_ptr<uint8_t[]> identify(new (std::nothrow) uint8_t[4096]());
    if (identify != nullptr && getNVMeIdentityData(identify.get()) == 0) {
      model = printableOrBlank(identify.get() + 24, 40);
    }
  } else {
    model = "N/A";
  }
  row["Model"] = text(model);
  row["Sp"] = text(vxWordOf(kVxPdPowerWords, info.power_state, "-"));

  if (pdBit(info.properties, 15) == 0) {
    row["Type"] = text("-");
  } else {
    uint8_t autoConfig = 0;
    // Without an adapter or a readable setting the Type member is left out.
    if (adapter != nullptr && adapter->getAutoPDCache(&autoConfig) == 0) {
      row["Type"] = text(autoConfig == kAutoConfigEpd ? "EPD" : "JBOD");
    }
  }
  return result;
}

uint32_t PdDataVki::pdJbodInfo(json::Object &row) {
  uint32_t status = getVxPdInfo();
  if (status != 0) {
    return status;
  }
  json::Object full;
  PdInfo(full);
  // This order sets the column order of the JBOD table and differs from PdInfo's, where Size comes
  // before Intf.
  static const char *const kColumns[] = {"EID:Slt", "DID", "State", "Intf",
                                         "Med",     "Size", "SeSz", "Model"};
  for (const char *column : kColumns) {
    auto it = full.Find(column);
    // A column that PdInfo left out gets an empty element, so each row has the same columns; for a
    // tape that is all eight.
    row[column] = it != full.end() ? it->element : json::UnknownElement();
  }
  char vendor[9] = {};
  getPDVendorName(vendor);
  row["Vendor"] = text(vendor);
  char port[kConnectorRoom] = {};
  getPDConnectorName(port);
  // Forces an end to the text whatever getPDConnectorName wrote, because it is read as a C string
  // next.
  port[sizeof port - 1] = '\0';
  row["Port"] = text(port);
  return 0;
}

const char *PdDataVki::getLegend() { return altTerminology != 0 ? kLegendAlternate : kLegend; }

const char *PdDataVki::getJbodLegend() {
  return altTerminology != 0 ? kJbodLegendAlternate : kJbodLegend;
}
