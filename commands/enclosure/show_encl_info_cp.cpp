/*
 * Answers the show command for enclosures in five forms: summary table, full properties, status,
 * extended status and PHY error counters. process opens the session, picks the form, builds the
 * enclosure tables, collects the ids and hands each enclosure to showEnclosure, whose ViewEnd
 * tells the loop to go on, stop or leave the command. The form and the id list must be settled
 * before the loop, because the views read form_, allEnclosures_ and topology_. Failures of a
 * single enclosure become status rows and set failed_, so the others are still shown.
 */
#include "commands/enclosure/show_encl_info_cp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/enclosure/encl_summary_row.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "data/drive/pd_data_vki.h"
#include "data/drive/pd_support.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/ext_encl_list.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_encl_list.h"
#include "wire/vki/vx_pd_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ShowEncInfoCp);

namespace {

constexpr uint16_t kNoDevice = 0xFFFF;
constexpr uint8_t kNoConnector = 0xFF;
constexpr int32_t kNextEnclosure = -2;  // a status row was added; go on with the next enclosure
constexpr size_t kSerialRoom = 250;

// Enclosure types and the sub-types that change the views.
constexpr uint8_t kTypeCarrier = 4;  // carrier managed (kVxEnclTypeWords has no word for it)

// The missing connector is needed in each case: an SGPIO enclosure with connector index 0 is not
// backplane-like, and its connector is shown.
bool isBackplaneLike(const ExtEnclEntry &e) {
  return (e.enclType == kVxEnclTypeSgpio || e.typeDetail == 5 || e.typeDetail == 6) &&
         e.connector == kNoConnector;
}

// The caller's wording is used when the firmware table has no text for the status.
std::string firmwareTextOr(int32_t status, const char *fallback) {
  const std::string text = VWCliRootCp::getfwerrordescription(status);
  return text.empty() ? std::string(fallback) : text;
}

// The result serves as a JSON key, so its closing space is part of the name. The longest form, for
// /c255/e65535, has 23 characters and fits the buffer.
std::string sectionTitle(uint8_t ctrl, uint16_t eid) {
  char title[40];
  std::snprintf(title, sizeof title, "Enclosure /c%d/e%d ", ctrl, eid);
  return title;
}

json::UnknownElement number(int64_t value) { return json::Long(static_cast<int32_t>(value)); }
json::UnknownElement text(const std::string &value) { return json::String(value); }

// --- The properties view ---------------------------------------------------------------

// Where the enclosure sits, as far as the controller enumerates enclosures.
struct Placement {
  // Both defaults are what the user sees when the controller does not enumerate enclosures.
  std::string position = "Unavailable";
  std::string connector = "Unavailable";
};

// Managed by a carrier: its drives' box and connector location instead of a connector.
bool carrierLike(const ExtEnclEntry &e) { return e.enclType == kTypeCarrier || e.typeDetail == 1; }

const char *enclosureTypeText(const ExtEnclEntry &e) {
  // Has to be caught before the table lookup, which would give Unknown for this type.
  if (e.enclType == kTypeCarrier) return e.typeDetail == 4 ? "Zarne" : "Smart Carrier";
  return vxWordOf(kVxEnclTypeWords, e.enclType, "Unknown");
}

// "Device ID", the place members, "Enclosure Type" and "Status". A carrier's enclosure device
// is looked up again (*pd) for its connector location; false when it is gone.
bool putPlacement(json::Object &information, const ExtEnclEntry &entry, const Placement &place,
                  RaidManager *manager, PhysicalDevice **pd) {
  uint16_t box = 0;
  std::string location;
  if (carrierLike(entry)) {
    // Read from the device the caller passed in, before the pointer is replaced below. A failed
    // read is shown as box 0.
    if ((*pd)->getBoxNumber(&box) != 0) box = 0;
    *pd = manager->getPd(entry.deviceId);
    // The caller's pointer is null now, so it must stop on false and not go on to the identity
    // members.
    if (*pd == nullptr) return false;
    uint8_t code = 0;
    if ((*pd)->getEnclosureConnectorLocation(&code) == 0) {
      location = vxWordOf(kVxSasConnectorLocationWords, code, "");
    }
  }
  information["Device ID"] = number(entry.deviceId);
  // Sub-type 2 is placed by its chassis slot alone and gets no connector member.
  if (entry.typeDetail == 2) {
    information["Chassis slot ID"] = text(place.position);
  } else {
    information["Position"] = text(place.position);
    if (carrierLike(entry)) {
      information["Port Number"] = text(place.connector);
      information["Box"] = number(box);
      information["Location"] = text(location);
    } else {
      information["Connector Name"] = text(place.connector);
    }
  }
  information["Enclosure Type"] = text(enclosureTypeText(entry));
  information["Status"] = text(entry.status != 0 ? "Faulty" : "OK");
  return true;
}

std::string bytesText(const void *bytes, size_t size) {
  return printableOrBlank(static_cast<const uint8_t *>(bytes), size);
}

// The identity members: a partner programme's enclosure names its parts; others their serial
// number (a carrier's from its VPD page 0x80). The status of the identity query.
uint32_t putIdentity(json::Object &information, const ExtEnclEntry &entry, PhysicalDevice *pd) {
  uint8_t partnerProgramme = 0, three[3] = {};
  char serial[kSerialRoom + 1] = {}, fru[8] = {}, esm[6] = {};
  uint32_t zoning = 0;
  const uint32_t status = pd->checkifQUAMETEnclosure(&partnerProgramme, serial, three, fru, esm, &zoning);
  if (status == 0 && partnerProgramme != 0) {
    uint8_t zone[4];
    // The zoning word is really four characters, so its bytes are copied in memory order and shown
    // as text.
    std::memcpy(zone, &zoning, sizeof zone);
    information["FRU Part Number"] = text(bytesText(fru, sizeof fru));
    // Only the first 8 bytes are the serial number in this case. Like the other parts it is passed
    // with its length and needs no terminating zero.
    information["Enclosure Serial Number"] = text(bytesText(serial, 8));
    information["ESM Serial Number"] = text(bytesText(esm, sizeof esm));
    information["Enclosure Zoning Mode"] = text(bytesText(zone, sizeof zone));
  } else if (entry.typeDetail != 1) {
    // These stand unless the identity query succeeded, in which case only the serial number is
    // replaced.
    information["FRU Part Number"] = text("N/A");
    information["Enclosure Serial Number"] = text("N/A");
    if (status == 0) {
      // Up to its terminating zero, and never past the serial's room.
      information["Enclosure Serial Number"] = text(bytesText(serial, strnlen(serial, kSerialRoom)));
    }
    information["Enclosure Zoning Mode"] = text("N/A");
  } else {
    char unitSerial[256] = {};
    pd->getVPDPage80SNo(unitSerial);
    // Forces an end on the text in case the page filled the whole buffer.
    unitSerial[sizeof unitSerial - 1] = '\0';
    if (unitSerial[0] != '\0') information["Enclosure Serial Number"] = text(unitSerial);
  }
  // The caller also uses this status to decide whether the partner id may be shown, so it is
  // returned even when the serial number came from the VPD page.
  return status;
}

const char *deviceTypeOf(const ExtEnclEntry &entry, Adapter *adapter) {
  uint8_t expander = 0;
  // A failed query counts as no expander.
  if (adapter->isExpanderPresent(&expander) != 0) expander = 0;
  // With an expander present, an entry other than SGPIO that has no fans and no power supplies is
  // the expander itself; a single fan already makes it an enclosure or backplane.
  if (expander != 0 && entry.fanCount == 0 && entry.psuCount == 0 && entry.enclType != kVxEnclTypeSgpio) return "Expander";
  return isBackplaneLike(entry) ? "Backplane" : "Enclosure";
}

json::Object inquiryOf(const ExtEnclEntry &entry, const VX_PD_INFO &info) {
  json::Object inquiry;
  if (entry.enclType == kTypeCarrier) {
    // A carrier's first 24 inquiry bytes are shown as one name instead of being split into vendor,
    // product and revision.
    inquiry["Name"] = text(fieldText(info.inquiry_data, 24));
    return inquiry;
  }
  const ShowEncInfoCp::InquiryStrings strings = ShowEncInfoCp::getInquiryStrings(info);
  if (entry.typeDetail == 1) {
    inquiry["Name"] = text(strings.product);
    inquiry["Firmware Version"] = text(strings.revision);
  } else {
    inquiry["Vendor Identification"] = text(strings.vendor);
    inquiry["Product Identification"] = text(strings.product);
    inquiry["Product Revision Level"] = text(strings.revision);
  }
  return inquiry;
}

} // namespace

ShowEncInfoCp::ShowEncInfoCp() = default;
ShowEncInfoCp::~ShowEncInfoCp() = default;

// The form is the first of all, status [extended] and phyerrorcounters the command holds.
ShowEncInfoCp::Form ShowEncInfoCp::formOf(const KeyValueList &options) {
  if (options.countKey(TOKEN_ALL) > 0) return Form::ShowAll;
  if (options.countKey(TOKEN_STATUS) > 0) {
    return options.countKey(TOKEN_EXTENDED) > 0 ? Form::StatusExtended : Form::Status;
  }
  return options.countKey(TOKEN_PHY_ERROR_COUNTERS) > 0 ? Form::PhyErrorCounters : Form::Show;
}

// Both enclosure tables, built afresh: a table that could not be built would still hold
// another controller's enclosures. 0, or the status, printed.
int32_t ShowEncInfoCp::buildEnclosureTables(Controller *device, ExtEnclList *list) {
  int32_t status = list->buildEnclList(device);
  // Runs only after the first table was built, so the status reported is that of the first step
  // that failed.
  if (status == 0) status = list->extractEnclosureList(device, form_ == Form::PhyErrorCounters);
  if (status != 0) {
    handleOuput(status, firmwareTextOr(status, "Failed to get Enclosure Information"));
    return status;
  }
  appLog(AppLogLevel::EVERYTHING, "ShowEncInfoCp::process enclosures=%d extracted=%d",
         list->getEnclCount(), list->getExtEnclCount());
  return 0;
}

// The enclosure ids to show, in the command's order; for all enclosures every id of the
// extracted table. False for all enclosures when the table is empty.
bool ShowEncInfoCp::enclosureIds(const KeyValueList &options, ExtEnclList *list) {
  eids_.clear();
  allEnclosures_ = false;
  for (uint32_t i = 0; KeyValue *value = options.findKey(TOKEN_OBJ_ENCLOSURE, i); ++i) {
    const int32_t id = value->getIntValue();
    // The word for all counts only as the first value. Ids after it are still collected but
    // dropped below, when the table's own ids take their place.
    if (i == 0 && id == TOKEN_OBJ_ALL) {
      allEnclosures_ = true;
      continue;
    }
    eids_.push_back(static_cast<uint16_t>(id));
  }
  if (!allEnclosures_) return true;
  if (list->getExtEnclCount() == 0) return false;
  eids_.clear();
  uint16_t id = 0;
  // A non-zero result marks the end of the table, so the count is not needed here.
  for (uint8_t i = 0; list->getExtEnclDevId(i, &id) == 0; ++i) eids_.push_back(id);
  return true;
}

// The SAS topology of the PHY error counter form: 0, or the status, printed.
int32_t ShowEncInfoCp::readTopology(Controller *device) {
  appLog(AppLogLevel::EVERYTHING, "Entering ShowEncInfoCp::process getting enclosure topology");
  // Made anew for each run, since a topology belongs to one controller.
  topology_.reset(new (std::nothrow) EnclTopology(device));
  if (topology_ == nullptr) return handleOuput(-1, "Memory allocation Failed.");
  const int32_t status = topology_->getTopology();
  if (status != 0) handleOuput(status, "Failed to retrieve Phy Error Counters ");
  return status;
}

ShowEncInfoCp::ViewEnd ShowEncInfoCp::showSummary(const ExtEnclEntry &entry, Controller *device) {
  appLog(AppLogLevel::EVERYTHING, "Entering ShowEncInfoCp::process processing EnclShow");
  // All enclosures are shown at once, from the extracted table.
  const int32_t status = allEnclosures_ ? showAllEnclSummary(device, *responseArray)
                                        : getEnclSummaryRow(entry, *responseArray, manager_);
  // responseArray gathers rows over all calls, so for named enclosures the member is set again
  // each time with the rows so far.
  if (status == 0 && !responseArray->Empty()) {
    (*responseData)["Properties"] = *responseArray;
    enclLegend_ = true;
  }
  // The first call has already covered the whole table. Going on with the loop would add each
  // enclosure again, so success ends it with Done.
  if (allEnclosures_) return {status == 0 ? ViewEnd::Done : ViewEnd::Return, status};
  // kNextEnclosure has left its status row behind and counts as handled; other failures end the
  // command.
  return {status != 0 && status != kNextEnclosure ? ViewEnd::Return : ViewEnd::Next, status};
}

ShowEncInfoCp::ViewEnd ShowEncInfoCp::showProperties(const ExtEnclEntry &entry, uint16_t eid) {
  appLog(AppLogLevel::EVERYTHING, "Entering ShowEncInfoCp::process processing EnclShowall");
  json::Object section;
  int32_t status = getEnclProperties(entry, section, manager_);
  if (status == 0) {
    json::Array rows;
    status = getEnclSummaryRow(entry, rows, manager_);
    // The section is attached only when both the properties and the summary row succeeded, so no
    // half-filled enclosure is printed.
    if (status == 0) {
      section["Properties"] = rows;
      (*responseData)[sectionTitle(getCtrlId(), eid)] = section;
      if (!rows.Empty()) enclLegend_ = true;
    }
  }
  return {status != 0 && status != kNextEnclosure ? ViewEnd::Return : ViewEnd::Next, status};
}

ShowEncInfoCp::ViewEnd ShowEncInfoCp::showEnclosure(const ExtEnclEntry &entry, uint16_t eid, int32_t validation,
                                                    Controller *device) {
  switch (form_) {
  case Form::Show: return showSummary(entry, device);
  case Form::ShowAll: return showProperties(entry, eid);
  case Form::Status:
  case Form::StatusExtended: {
    const int32_t status = showEnclStatus(entry, device);
    // Unlike the table views, this one lets any non-zero status end the command.
    return {status != 0 ? ViewEnd::Return : ViewEnd::Next, status};
  }
  // Gives no status back to the loop, so this form goes on through all the ids.
  case Form::PhyErrorCounters: showEnclPhyErrorCounters(entry, validation); break;
  }
  return {ViewEnd::Next, 0};
}

int32_t ShowEncInfoCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ShowEncInfoCp::process");
  // Clears what an earlier run of the same object may have left, or its failure and legend would
  // show up in this one.
  failed_ = enclLegend_ = phyLegend_ = false;
  counterRows_.Clear();
  if (command == nullptr) return handleOuput(-1, std::string());
  kit::Session session;
  const bool opened = session.open(
      *this, controller, {"Memory allocation failed", "Failed to Communicate with the Controller"});
  manager_ = session.manager;
  if (!opened) return session.ended();
  uint32_t oem = 0;
  session.adapter->getOem(&oem);
  appLog(AppLogLevel::EVERYTHING, "Entering ShowEncInfoCp::process oem=%d", static_cast<int>(oem));
  KeyValueList options(*command);
  form_ = formOf(options);
  if ((form_ == Form::Status || form_ == Form::StatusExtended) && oem == kFwCommandInvalid) {
    handleOuput(0, "Unsupported command");
    return kStatusSignedFailure;
  }
  Controller *device = session.device;
  ExtEnclList *list = ExtEnclList::getInstance(device);
  int32_t status = buildEnclosureTables(device, list);
  if (status != 0) return status;
  if (!enclosureIds(options, list)) return handleOuput(0, "No Enclosure Found!");
  // Read once before the loop, because one walk covers all the enclosures of the controller.
  if (form_ == Form::PhyErrorCounters && (status = readTopology(device)) != 0) return status;

  for (uint16_t eid : eids_) {
    // eid is a copy, so a change made through the pointer affects this pass but not the list being
    // walked.
    const int32_t validation = validateEnclId(controller, &eid);
    appLog(AppLogLevel::EVERYTHING,
           "Entering ShowEncInfoCp::process validateEnclId called with EID=%d retCode=%d", eid,
           validation);
    const ExtEnclEntry *entry = nullptr;
    const ExtEnclEntry *candidate = nullptr;
    for (uint8_t i = 0; list->getEnclInfo(i, &candidate) == 0; ++i) {
      if (candidate->deviceId == eid) entry = candidate;  // the last match
    }
    if (entry == nullptr) {
      // An unknown id gets its own row and the loop goes on; the command still ends with 1 because
      // the row sets failed_.
      addStatusRow(eid, -1, "Enclosure not found");
      continue;
    }
    const ViewEnd end = showEnclosure(*entry, eid, validation, device);
    // Leaves at once, without the legend and the closing output below.
    if (end.how == ViewEnd::Return) return end.status;
    if (end.how == ViewEnd::Done) break;
  }

  if (enclLegend_) {
    (*responseData)[json::kLegacyMessage] = json::String(getEnclLegend());
  } else if (phyLegend_) {
    (*responseData)[json::kLegacyMessage] = json::String(getPhyErrLegend());
  }
  // A printed failure never exits 0.
  const int32_t result = failed_ ? 1 : 0;
  handleOuput(result, std::string());
  return result;
}

void ShowEncInfoCp::addStatusRow(uint16_t eid, int32_t status, const std::string &message) {
  json::Object row;
  // The whole id: an id of 256 or more is refused by its own row, which must name it.
  kit::ResultRow(row).ctrl(getCtrlId()).number("EID", eid).result(status, message);
  detailedStatus->Insert(row);
  // Ties the exit status to the row: one such row makes process return 1 even if the other
  // enclosures were shown.
  failed_ = true;
}

std::string ShowEncInfoCp::getEnclLegend() const {
  if (altTerminology) {
    return "Slot=Bay Count  | SlotBP=Bays On Port  | EID=Enclosure Device ID |\n"
           "PD=Physical Drives Count |PS=Power Supply Count| SIM=SIM Count |\n"
           "TSs=Temperature Sensor Count |Alms=Alarm Count \n";
  }
  return "EID=Enclosure Device ID |PD=Physical drive count |PS=Power Supply count|\n"
         "TSs=Temperature sensor count |Alms=Alarm count |SIM=SIM Count \n";
}

int32_t ShowEncInfoCp::showAllEnclSummary(Controller *controller, json::Array &rows) {
  RaidManager *manager = RaidManager::getInstance(controller);
  if (manager == nullptr) return handleOuput(-1, "Memory allocation failed.");
  uint32_t count = 0;
  manager->getEnclCount(&count);
  if (count == 0) {
    handleOuput(0, "No Enclosures found");
    // The message goes out with status 0, but the non-zero return makes showSummary end the
    // command instead of going on to the table.
    return kStatusSignedFailure;
  }
  ExtEnclList *list = ExtEnclList::getInstance(controller);
  const ExtEnclEntry *entry = nullptr;
  for (uint8_t i = 0; list->getExtEnclInfo(i, &entry) == 0; ++i) {
    const int32_t status = getEnclSummaryRow(*entry, rows, manager);
    // An enclosure that got its own status row does not stop the table; any other failure does.
    if (status != 0 && status != kNextEnclosure) return status;
  }
  return 0;
}

// The common start of both table views. The adapter, device and partner are fit for use only when
// it returns 0. After kNextEnclosure a status row has been added, and the partner id starts from
// 0xFFFF, meaning none.
int32_t ShowEncInfoCp::enclosureDevice(uint16_t eid, const char *missing, RaidManager *manager,
                                       Adapter **adapter, PhysicalDevice **pd, uint16_t *partner) {
  *adapter = kit::adapterOf(manager);
  if (*adapter == nullptr) {
    return handleOuput(-1, "Failed to Communicate with the Controller.");
  }
  *pd = manager->getPd(eid);
  if (*pd == nullptr) {
    addStatusRow(eid, -1, missing);
    return kNextEnclosure;
  }
  *partner = kNoDevice;
  (*pd)->getEnclPartnerDevId(partner);
  return 0;
}

int32_t ShowEncInfoCp::getEnclSummaryRow(const ExtEnclEntry &entry, json::Array &rows,
                                         RaidManager *manager) {
  const uint16_t eid = entry.deviceId;
  Adapter *adapter = nullptr;
  PhysicalDevice *pd = nullptr;
  uint16_t partner = kNoDevice;
  const int32_t found = enclosureDevice(eid, "Failed to get Physical drive Information", manager,
                                        &adapter, &pd, &partner);
  if (found != 0) return found;
  uint8_t enumerated = 0;
  if (adapter->isEnclEnumSupported(&enumerated) != 0) {
    return handleOuput(-1, "Failed to get Connector Information");
  }
  // The port text is settled in steps: no enumeration leaves Unavailable, a backplane gives a
  // dash, and others get their connector names. Multipath then replaces the names, except for
  // sub-types 1 and 4, which keep them.
  std::string port = "Unavailable";
  if (enumerated != 0) {
    port = isBackplaneLike(entry) ? "-" : getEnclConnectorText(eid, partner, manager);
    if (entry.typeDetail != 1 && entry.typeDetail != 4 && isMultipath(eid, manager)) {
      port = "Multipath";
    }
  }
  json::Object row;
  putEnclCounts(row, entry);
  row["Port#"] = text(port);

  std::unique_ptr<VX_PD_INFO> info(new (std::nothrow) VX_PD_INFO());
  if (info == nullptr) return handleOuput(-1, "Memory allocation failed.");
  const int32_t status = static_cast<int32_t>(manager->getEnclPDInfo(eid, info.get()));
  if (status != 0) {
    addStatusRow(eid, status,
                 firmwareTextOr(status, "Failed to get Enclosure Physical drive Information"));
    return kNextEnclosure;
  }
  // A carrier's row has neither of these two columns.
  if (entry.enclType != kTypeCarrier) {
    const InquiryStrings strings = getInquiryStrings(*info);
    row["ProdID"] = text(strings.product);
    row["VendorSpecific"] = text(strings.vendorSpecific);
  }
  // Inserted last, so a failure on the way leaves no partial row in the table.
  rows.Insert(row);
  return 0;
}

int32_t ShowEncInfoCp::getEnclProperties(const ExtEnclEntry &entry, json::Object &target,
                                         RaidManager *manager) {
  const uint16_t eid = entry.deviceId;
  Adapter *adapter = nullptr;
  PhysicalDevice *pd = nullptr;
  uint16_t partner = kNoDevice;
  int32_t status = enclosureDevice(eid, "Failed to get Physical Drive Information", manager,
                                   &adapter, &pd, &partner);
  if (status != 0) return status;
  std::unique_ptr<VX_PD_INFO> info(new (std::nothrow) VX_PD_INFO());
  if (info == nullptr) return handleOuput(-1, "Memory allocation Failed.");
  status = static_cast<int32_t>(manager->getEnclPDInfo(eid, info.get()));
  if (status != 0) {
    addStatusRow(eid, status,
                 firmwareTextOr(status, "Failed to get Enclosure Physical drive Information"));
    return kNextEnclosure;
  }
  uint8_t enumerated = 0;
  if (adapter->isEnclEnumSupported(&enumerated) != 0) {
    return handleOuput(-1, "Enclosure enumeration is not supported");
  }
  Placement place;
  if (enumerated != 0) {
    place.position = std::to_string(entry.enclLevel);
    // The same choice as in the summary row, but a backplane reads N/A here and multipath does not
    // hide the connector names.
    place.connector = isBackplaneLike(entry) ? "N/A" : getEnclConnectorText(eid, partner, manager);
  }
  json::Object information;
  // May replace pd for a carrier, so it has to run before putIdentity, which then asks the device
  // looked up afresh.
  if (!putPlacement(information, entry, place, manager, &pd)) return kStatusSignedFailure;
  const uint32_t identity = putIdentity(information, entry, pd);
  // The partner id is shown only when the identity query worked as well: a partner of 12 is
  // printed as 12, while 0xFFFF gives Unavailable.
  if (identity == 0 && partner < kNoDevice) {
    information["Partner Device ID"] = number(partner);
  } else {
    information["Partner Device ID"] = text("Unavailable");
  }
  information["Device Type"] = text(deviceTypeOf(entry, adapter));
  target["Information"] = information;
  target["Inquiry Data"] = inquiryOf(entry, *info);
  return 0;
}

ShowEncInfoCp::InquiryStrings ShowEncInfoCp::getInquiryStrings(const VX_PD_INFO &info) {
  const uint8_t *inquiry = info.inquiry_data;
  // Inquiry fields have a fixed width, are padded with blanks and carry no terminating zero, so
  // each is cut out by offset and size and then trimmed.
  const auto field = [inquiry](size_t offset, size_t size) {
    return trimTrailingSpace(printableOrBlank(inquiry + offset, size));
  };
  InquiryStrings s;
  s.vendor = field(kVxInquiryVendorOffset, 8);
  s.product = field(kVxInquiryProductOffset, 16);
  s.revision = field(kVxInquiryRevisionOffset, 4);
  s.vendorSpecific = field(kVxInquirySerialOffset, 20);
  return s;
}

// Text made up of blanks only becomes a single space, not an empty string: "ABC  " gives "ABC" and
// four spaces give one.
std::string ShowEncInfoCp::trimTrailingSpace(const std::string &value) {
  const size_t end = value.find_last_not_of(" \t\r\n\v\f");
  return end == std::string::npos ? std::string(" ") : value.substr(0, end + 1);
}

std::string ShowEncInfoCp::joinConnectorTexts(const std::string &a, const std::string &b) {
  char joined[256] = {};
  PdDataVki::sortConName(a.c_str(), b.c_str(), joined, sizeof joined);
  return joined;
}

std::string ShowEncInfoCp::getEnclConnectorText(uint16_t eid, uint16_t partner,
                                                RaidManager *manager) {
  const std::string own = getDevConnectorText(eid, manager);
  // The partner's connectors are looked up only for a multipath enclosure; otherwise the device's
  // own text is the whole answer.
  if (!isMultipath(eid, manager)) return own;
  return joinConnectorTexts(own, getDevConnectorText(partner, manager));
}

// Names the connectors behind each of the device's two paths and joins them when both are in use.
// A device that cannot be read gives empty text, which differs from Internal, the answer when no
// path qualifies.
std::string ShowEncInfoCp::getDevConnectorText(uint16_t deviceId, RaidManager *manager) {
  Adapter *adapter = kit::adapterOf(manager);
  VX_PD_INFO info;
  if (adapter == nullptr ||
      manager->getEnclPDInfo(deviceId, &info) != 0) {
    return std::string();
  }
  uint8_t more16 = 0, more8 = 0;
  if (adapter->moreThan16Phys(&more16) != 0) more16 = 0;
  if (adapter->moreThan8Phys(&more8) != 0) more8 = 0;
  std::string names[2];
  bool found[2] = {false, false};
  for (int path = 0; path < 2; ++path) {
    // A path counts only if it has an address and the controller reports more than 8 or more than
    // 16 PHYs. On smaller controllers neither path counts.
    if (info.sas_address[path] == 0 || (more16 == 0 && more8 == 0)) continue;
    // Controllers with more than 16 PHYs give the port number directly. On the others each path
    // has four bits of the bitmap: 0x21 gives port 1 for path 0 and port 2 for path 1.
    const uint32_t port = more16 != 0 ? info.port_number[path]
                                      : (info.connected_port_bitmap >> (4 * path)) & 0x0F;
    found[path] = true;
    names[path] = getPortConnectorNames(port, adapter);
  }
  if (found[0] && found[1]) return joinConnectorTexts(names[0], names[1]);
  if (found[0] || found[1]) return found[0] ? names[0] : names[1];
  return "Internal";
}

// Collects the PHYs that belong to the port, reduces them to their distinct connectors and writes
// the names in one line with the number of PHYs.
std::string ShowEncInfoCp::getPortConnectorNames(uint32_t port, Adapter *adapter) {
  uint32_t phys = 0;
  uint8_t connectors = 0;
  if (adapter->getPhyCount(&phys) != 0) phys = 0;
  if (adapter->getConnectorCount(&connectors) != 0) connectors = 0;
  std::vector<uint8_t> distinct;  // at most as many as the controller has connectors
  uint32_t matching = 0;
  for (uint32_t phy = 0; phy < phys; ++phy) {
    const int32_t p = static_cast<int32_t>(phy);
    uint64_t address = 0;
    uint32_t phyPort = 0;
    uint8_t index = kNoConnector;
    // A PHY without an address has nothing attached and is left out, as is one whose port cannot
    // be read.
    if (adapter->getPhySASAddress(p, &address) != 0 || address == 0 ||
        adapter->getSASPortNumber(p, &phyPort) != 0 || phyPort != port) {
      continue;
    }
    // Counted before the connector lookup, so the width includes PHYs whose connector index cannot
    // be read.
    ++matching;
    if (adapter->getConnectorIndex(p, &index) != 0) continue;
    // Several PHYs share a connector, so each index is kept once, and never more of them than the
    // controller has connectors.
    if (std::find(distinct.begin(), distinct.end(), index) == distinct.end() &&
        distinct.size() < connectors) {
      distinct.push_back(index);
    }
  }
  // Puts the names in the order of the connector index and not in the order the PHYs were met.
  std::sort(distinct.begin(), distinct.end());
  std::string out;
  bool first = true;
  char entry[64];
  for (uint8_t index : distinct) {
    char *name = nullptr;
    const bool named = adapter->getConnectorName(index, &name) == 0 && name != nullptr;
    const std::string shown = named ? name : "";
    // The name is an array this method must free, so it is copied into shown first. Deleting null
    // does nothing, which covers the failed lookup.
    delete[] name;
    if (!named) continue;
    if (first) {
      // Four PHYs on one connector C0 give "C0 x4". Eight PHYs over C0 and C1 give "C0 & C1 x8",
      // so the number is the total for the port and not that of the last connector. The
      // alternative terminology leaves it out.
      if (distinct.size() == 1 && !altTerminology) {
        std::snprintf(entry, sizeof entry, "%s x%u", shown.c_str(), matching);
      } else {
        std::snprintf(entry, sizeof entry, "%s ", shown.c_str());
      }
      first = false;
    } else if (altTerminology) {
      std::snprintf(entry, sizeof entry, "& %s ", shown.c_str());
    } else {
      std::snprintf(entry, sizeof entry, "& %s x%u", shown.c_str(), matching);
    }
    out += entry;
  }
  return out;
}

// Any query that fails or any support the controller lacks gives false, so the caller falls back
// on the single-path text.
bool ShowEncInfoCp::isMultipath(uint16_t eid, RaidManager *manager) {
  Adapter *adapter = kit::adapterOf(manager);
  uint8_t enumerated = 0, partnerIds = 0;
  VX_PD_INFO info;
  if (adapter == nullptr ||
      adapter->isEnclEnumSupported(&enumerated) != 0 || enumerated == 0 ||
      adapter->isEnclPartnerDevIdSupported(&partnerIds) != 0 || partnerIds == 0 ||
      manager->getEnclPDInfo(eid, &info) != 0) {
    return false;
  }
  // A known partner id is proof enough. Without one, both connector indexes must be set: 0 and 1
  // give true, 0 and 0xFF give false.
  if (info.encl_partner_device_id < kNoDevice) return true;
  if (info.connector_index[0] == kNoConnector) return false;
  return info.connector_index[1] < kNoConnector;
}
