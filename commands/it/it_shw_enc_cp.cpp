/*
 * Shows the enclosures behind an adapter, either as one table of short rows or, with "all", as a
 * section of details for each. The enclosure list is read once and filtered into a listing that
 * serves the request for all enclosures; enclosures given by id are looked up in the unfiltered
 * list instead. Both ways end in show, which fills the response and records in the shared Showing
 * state that a row was built, so that the legend is added at the end. Ids that cannot be shown
 * leave error rows.
 */
#include "commands/it/it_shw_enc_cp.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/enclosure/encl_summary_row.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/ext_encl_list.h"
#include "wire/vki/vx_ctrl_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITShwEncCp);

namespace {

constexpr uint32_t kExtEnclListBit = 28;     // VX_CTRL_INFO.adapter_operations3
constexpr uint32_t kEnclEnumerationBit = 21; // VX_CTRL_INFO.adapter_operations
constexpr uint32_t kOnBoardExpanderBit = 7;  // VX_CTRL_INFO.hw_present
constexpr uint8_t kChassisSlotKind = 2;
const char kNotFound[] = "Enclosure  not found";

json::UnknownElement text(const std::string &value) { return json::String(value); }
json::UnknownElement number(int32_t value) { return json::Long(value); }

// Takes a bit position, not a mask: bit(0x80, 7) is (0x80 >> 7) & 1, which is true.
bool bit(uint32_t value, uint32_t n) { return ((value >> n) & 1u) != 0; }

// The inquiry texts of the enclosure device's record: vendor, product, revision and the
// vendor-specific text.
struct InquiryTexts {
  std::string vendor, product, revision, vendorSpecific;
};

InquiryTexts inquiryTexts(const VX_PD_INFO &info) {
  // Four fields of 20 bytes start at 0, 20, 40 and 60, so the last ends at byte 80 of the 90. The
  // record is zeroed first so that bytes not filled in read as 0.
  char record[90] = {};
  ITUtils::GetInquiryData(info, record);
  return {ITUtils::fieldText(record, 20), ITUtils::fieldText(record + 20, 20),
          ITUtils::fieldText(record + 40, 20), ITUtils::fieldText(record + 60, 20)};
}

// The entry of the extended list for the enclosure, null when the list names none. Entries
// are walked by their own sizes, never past the list.
const uint8_t *extEntryOf(const std::vector<uint8_t> &list, uint16_t enclId) {
  if (list.size() < kVxEnclExtListHeaderSize) return nullptr;
  // The header and the entries are copied out of the byte buffer, which makes no promise about
  // their alignment.
  VX_ENCL_EXT_LIST header;
  std::memcpy(&header, list.data(), sizeof header);
  size_t at = kVxEnclExtListHeaderSize;
  for (uint32_t i = 0; i < header.count; ++i) {
    // An entry that does not fit whole in the remaining bytes ends the search, even if the
    // header's count promises more.
    if (at + sizeof(VX_ENCL_EXT_INFO) > list.size()) return nullptr;
    VX_ENCL_EXT_INFO entry;
    std::memcpy(&entry, list.data() + at, sizeof entry);
    // The result points into the list's own storage, so it is valid only while the caller keeps
    // the list alive and unchanged.
    if (entry.device_id == enclId) return list.data() + at;
    // A size of 0 would leave the walk on the same entry for the rest of the count. Otherwise the
    // size is the step: from offset 40, an entry of size 32 leads to 72.
    if (entry.size == 0) return nullptr;
    at += entry.size;
  }
  return nullptr;
}

}  // namespace

std::string ITShwEncCp::getEnclLegend() {
  return "EID-Enclosure Device ID |PD-Physical drive count |PS-Power Supply count|\n"
         "TSs-Temperature sensor count |Alms-Alarm count |SIM-SIM Count \n";
}

int32_t ITShwEncCp::GetEnclConfigInfo(uint32_t kind, uint32_t enclId, uint32_t ctrlId) {
  appLog(AppLogLevel::INFO, "Entering ITShwEncCp::GetEnclConfigInfo");
  // The class name is needed here: an unqualified call would call this method again without end.
  const int32_t status = VWCliRootCp::GetEnclConfigInfo(kind, enclId, ctrlId);
  // Printed at once, with what the response holds by then; nothing later is printed.
  if (status != 0) handleOuput(status, "Failed to get GetEnclConfigInfo.");
  return status;
}

// The id is cut to its low 16 bits, so 0x10008 is shown as 8. The message is used only with a
// nonzero status; a success shows "-" whatever was passed.
void ITShwEncCp::buildEnclStatusRow(uint8_t ctrl, uint32_t enclId, int32_t status,
                                    const std::string &message, json::Object &row) {
  kit::ResultRow(row)
      .ctrl(ctrl)
      .number("EID", static_cast<int32_t>(enclId & 0xFFFF))
      .text("Status", status != 0 ? "Failed" : "Success")
      .errCd(status)
      .errMsg(status != 0 ? message : std::string("-"));
}

// The counts come from the list entry and need no further read. If the device's record cannot be
// read, the two inquiry columns get "-" and the row is still shown.
void ITShwEncCp::buildEnclRow(uint32_t kind, uint32_t ctrlId, const VX_ENCL_INFO &encl,
                              json::Object &row) {
  putEnclCounts(row, plainEnclEntry(encl));
  VX_PD_INFO info;
  if (ITUtils::getPdInfo(kind, ctrlId, encl.device_id, &info) != 0) {
    row["ProdID"] = text("-");
    row["VendorSpecific"] = text("-");
    return;
  }
  const InquiryTexts texts = inquiryTexts(info);
  row["ProdID"] = text(texts.product);
  row["VendorSpecific"] = text(texts.vendorSpecific);
}

// The reads that can fail all come before the section is touched, so a nonzero result leaves it as
// the caller passed it.
int32_t ITShwEncCp::buildEnclDetail(uint32_t kind, uint32_t ctrlId, const VX_ENCL_INFO &encl,
                                    json::Object &section) {
  auto ctrlInfo = std::make_unique<VX_CTRL_INFO>();
  int32_t status = ITUtils::getTlCtrlInfo(kind, ctrlId, ctrlInfo.get());
  if (status != 0) return status;
  const bool extSupported = bit(ctrlInfo->adapter_operations3, kExtEnclListBit);
  const bool enumeration = bit(ctrlInfo->adapter_operations, kEnclEnumerationBit);
  const bool expander = bit(ctrlInfo->hw_present, kOnBoardExpanderBit);
  // Declared outside the block that fills it because entry points into its bytes until the
  // position has been written.
  std::vector<uint8_t> extList;
  const uint8_t *entry = nullptr;
  if (extSupported) {
    status = ITUtils::GetExtEnclList(kind, ctrlId, &extList);
    if (status != 0) return status;
    entry = extEntryOf(extList, encl.device_id);
  }
  VX_PD_INFO info;
  status = ITUtils::getPdInfo(kind, ctrlId, encl.device_id, &info);
  if (status != 0) return status;

  json::Object information;
  information["Device ID"] = number(encl.device_id);
  // The chassis slot needs an entry of that position kind. Without one, or when the adapter does
  // not support the extended list, the level from the plain list is shown as the position.
  if (entry != nullptr && entry[offsetof(VX_ENCL_EXT_INFO, position_kind)] == kChassisSlotKind) {
    information["Chassis slot ID"] =
        text(enumeration ? std::to_string(entry[offsetof(VX_ENCL_EXT_INFO, position)])
                         : std::string("Unavailable"));
  } else {
    information["Position"] = number(encl.encl_level);
  }
  information["Enclosure Type"] = text(vxWordOf(kVxEnclTypeWords, encl.encl_type, "Unknown"));
  information["Status"] = text(encl.status != 0 ? "Faulty" : "OK");
  for (const char *name : {"FRU Part Number", "Enclosure Serial Number", "ESM Serial Number",
                           "Enclosure Zoning Mode"}) {
    information[name] = text("N/A");
  }
  if (info.encl_partner_device_id == kVxNoDevice) {
    information["Partner Device ID"] = text("Unavailable");
  } else {
    information["Partner Device ID"] = number(info.encl_partner_device_id);
  }
  // All four conditions must hold. With the adapter's expander bit set, a device with 0 fans and 0
  // power supplies that is not SGPIO is an "Expander"; a single fan makes it an "Enclosure".
  const bool isExpander = expander && encl.fan_count == 0 && encl.psu_count == 0 &&
                          encl.encl_type != kVxEnclTypeSgpio;
  information["Device Type"] = text(isExpander ? "Expander" : "Enclosure");

  const InquiryTexts texts = inquiryTexts(info);
  json::Object inquiry;
  inquiry["Vendor Identification"] = text(texts.vendor);
  inquiry["Product Identification"] = text(texts.product);
  inquiry["Product Revision Level"] = text(texts.revision);
  section["Information"] = information;
  section["Inquiry Data"] = inquiry;
  return 0;
}

void ITShwEncCp::addErrorRow(uint8_t ctrl, uint32_t enclId, int32_t status, const std::string &message) {
  json::Object row;
  buildEnclStatusRow(ctrl, enclId, status, message, row);
  detailedStatus->Insert(json::UnknownElement(row));
}

// Fills the listing with pointers into list, which therefore has to outlive it. A failed drive
// count ends the command, even when the user named other enclosures.
int32_t ITShwEncCp::listEnclosures(const Showing &s, VX_ENCL_LIST &list, ArrayList<VX_ENCL_INFO *> &listing) {
  for (uint32_t i = 0; i < list.count; ++i) {
    VX_ENCL_INFO &encl = list.encl[i];
    VX_PD_INFO info;
    std::memset(&info, 0, sizeof info);
    ITUtils::getPdInfo(s.kind, s.ctrlId, encl.device_id, &info);
    uint64_t drives = 0;
    // The drives are counted only for an enclosure with a partner device id; one without is listed
    // regardless.
    if (info.encl_partner_device_id != kVxNoDevice) {
      if (ITUtils::countPdsInEncl(s.kind, s.ctrlId, encl.device_id, &drives) != 0) {
        addErrorRow(s.ctrl, encl.device_id, kStatusSignedFailure, "Failed to count the drives of the enclosure.");
        return kStatusSignedFailure;
      }
      // An enclosure with no drives is left out unless its type is SGPIO: of two with 0 drives,
      // one SGPIO and one not, only the SGPIO one is listed.
      if (encl.encl_type != kVxEnclTypeSgpio && drives == 0) continue;
    }
    listing.add(&encl);
  }
  return 0;
}

void ITShwEncCp::show(Showing &s, const VX_ENCL_INFO &encl) {
  json::Object row;
  buildEnclRow(s.kind, s.ctrlId, encl, row);
  s.rowBuilt = true;
  if (!s.detailed) {
    // The array in s grows with each call and is assigned again as a whole, so the response holds
    // the rows of all enclosures shown so far.
    s.properties.Insert(json::UnknownElement(row));
    (*responseData)["Properties"] = s.properties;
    return;
  }
  json::Object section;
  buildEnclDetail(s.kind, s.ctrlId, encl, section);
  json::Array rows;
  rows.Insert(json::UnknownElement(row));
  section["Properties"] = rows;
  char name[48];
  // The id in the name keeps the sections apart: controller 0 and enclosure 252 give "Enclosure
  // /c0/e252 ".
  std::snprintf(name, sizeof name, "Enclosure /c%d/e%d ", s.ctrl, encl.device_id);
  (*responseData)[name] = section;
}

// Searches the full list and not the filtered listing, so an enclosure left out for having no
// drives can still be shown by its id.
bool ITShwEncCp::showSelected(Showing &s, const VX_ENCL_LIST &list, int32_t id) {
  const VX_ENCL_INFO *found = nullptr;
  for (uint32_t i = 0; i < list.count && found == nullptr; ++i) {
    if (list.encl[i].device_id == id) found = &list.encl[i];
  }
  if (found == nullptr) {
    addErrorRow(s.ctrl, static_cast<uint32_t>(id), kStatusSignedFailure, kNotFound);
    return false;
  }
  appLog(AppLogLevel::EVERYTHING, "ITShwEncCp::process  processing show for enclosure ID=%d ", id);
  // Cleared for each id, so the flag reflects the enclosure handled last and not an earlier
  // failure.
  enclFailed = 0;
  if (GetEnclConfigInfo(s.kind, found->device_id, s.ctrlId) != 0) {
    enclFailed = 1;
    addErrorRow(s.ctrl, found->device_id, kStatusSignedFailure, kNotFound);
    return false;
  }
  show(s, *found);
  return true;
}

int32_t ITShwEncCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITShwEncCp::process");
  const KeyValueList options(*command);
  // These options are refused before the session is opened, so the adapter is not asked anything
  // for them.
  if (options.getCount(TOKEN_STATUS) > 0 || options.getCount(TOKEN_PHY_ERROR_COUNTERS) > 0) {
    handleOuput(kStatusSignedFailure, "Un-supported command");
    return kStatusSignedFailure;
  }
  kit::LibrarySession session;
  if (!session.open(*this, controller, command, {"Failed to get enclosure information"})) {
    return session.ended();
  }
  Showing s;
  s.kind = session.type;
  s.ctrlId = session.ctrlId;
  s.detailed = options.getCount(TOKEN_ALL) > 0;
  auto list = std::make_unique<VX_ENCL_LIST>();
  const int32_t status = ITUtils::GetEnclListFunc(s.kind, list.get(), s.ctrlId);
  if (status != 0) {
    handleOuput(status, "Failed to get enclosure information");
    return failureResult(status);
  }
  s.ctrl = getCtrlId();
  ArrayList<VX_ENCL_INFO *> listing(4);
  if (listEnclosures(s, *list, listing) != 0) return kStatusSignedFailure;

  KeyValue *first = options.getValue(TOKEN_OBJ_ENCLOSURE, 0);
  // An enclosure key without a value is treated like "all".
  const bool allEnclosures = first == nullptr || first->getIntValue() == TOKEN_OBJ_ALL;
  appLog(AppLogLevel::EVERYTHING, "ITShwEncCp::process  processing all enclosures");
  // With an empty list the filtering above has nothing to do and answers 0, so this case is
  // reported here, with 0 as the enclosure id.
  if (list->count == 0) {
    addErrorRow(s.ctrl, 0, kStatusSignedFailure, kNotFound);
    return kStatusSignedFailure;
  }
  bool failed = false;
  if (allEnclosures) {
    for (uint16_t i = 0; i < listing.getCount(); ++i) show(s, *listing.get(i));
  } else {
    // An id that fails does not stop the loop: the remaining ones are still shown, and the command
    // answers failure at the end.
    for (int32_t n = 0; n < options.getCount(TOKEN_OBJ_ENCLOSURE); ++n) {
      KeyValue *value = options.getValue(TOKEN_OBJ_ENCLOSURE, static_cast<uint32_t>(n));
      if (!showSelected(s, *list, value != nullptr ? value->getIntValue() : 0)) failed = true;
    }
  }
  // The legend explains the table's columns, so it is left out when no row was built.
  if (s.rowBuilt) (*responseData)[json::kLegacyMessage] = text(getEnclLegend());
  return failed ? kStatusSignedFailure : 0;
}
