/*
 * Answers a show command for one controller with a library session, as either a full summary or
 * the single properties named on the command line. The entry point finds the session, counts the
 * leading controller objects and chooses the path by whether anything else was named. The summary
 * writes controller fields and the drive table into the response object, and a failed controller
 * read does not stop the drive read. The property path adds one or more rows per option to the
 * shared detail array, then copies that array into the response. Both paths share the drive walk,
 * which also resolves the requested boot drive, and the failure row, which empties the detail
 * array first.
 */
#include "commands/it/it_sw_ct_pr_cp.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/status.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "platform/os.h"
#include "wire/mpi/pages.h"
#include "wire/vki/vx_ctrl_info_lib.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITSwCtPrCp);

namespace {

constexpr size_t kBoardFieldLength = 16;
// Upper bound for walking the image component array, whatever count the controller information
// reports.
constexpr uint32_t kImageComponents = 8;
constexpr uint32_t kMsgHexWord = 4;  // "%.4x "

const char kCtrlInfoFailed[] = "Failed to get Ctrl info";
const char kPdInfoFailed[] = "Failed to get PD Info";
const char kBios2Failed[] = "Failed to retreive Config Page BIOS 2.";

json::UnknownElement text(const std::string &value) { return json::String(value); }
// The value stays a number in the JSON tree; only its output format is hexadecimal.
json::UnknownElement hex(int32_t value) { return json::Long(value, json::FORMAT_HEX); }

// The firmware's text of the status, or the step's own text.
std::string statusText(int32_t status, const char *fallback) {
  // The firmware description comes first; the fallback is used only when that lookup gives an
  // empty string, so a failure row does not lose its message.
  std::string message = VWCliRootCp::getfwerrordescription(status);
  return message.empty() ? std::string(fallback) : message;
}

// The image components the summary names, by the leading characters of their names.
struct ComponentMember {
  // Compared over its own length only, so a component name may go on after it: "APP" matches any
  // name that starts with those three letters.
  const char *prefix;
  const char *member;
};
// The order matters only if one prefix begins another, because the search stops at the first
// match. None of these five does, and a new entry should keep it so.
const ComponentMember kComponentMembers[] = {
    {"APP", "FW Version"},       {"BIOS", "BIOS Version"},   {"NVDATA", "NVDATA Version"},
    {"FCODE", "FCODE Version"},  {"PSOC", "PSOC Version"},
};

// Prints to the console only: no failure row is added and the caller carries on. The code is
// printed unsigned with at least four hex digits, so 5 shows as 0005 and -1 as ffffffff.
void reportRecordFailure(const char *what, int32_t status) {
  printCtMessage(CT_MSG_TEXT, what);
  printCtMessage(CT_MSG_TEXT, "Return Code: 0x");
  printCtMessage(kMsgHexWord, static_cast<uint32_t>(status));
  printCtMessage(CT_MSG_NEWLINE);
}

// Copies the bytes instead of casting the pointer, because a page is a plain byte array and the
// offset need not suit the alignment of T. No byte order is converted, and the caller must keep
// the offset plus the size of T inside the page.
template <typename T> T pageField(const uint8_t *page, size_t at) {
  T value{};
  std::memcpy(&value, page + at, sizeof value);
  return value;
}

// A 16-character field of manufacturing page 0, always terminated.
std::string boardField(const uint8_t (&page)[76], size_t at) {
  // The four spare zero bytes end the text even when all 16 characters are in use. A field that
  // starts with a zero byte gives an empty string, which callers take as not programmed.
  char field[kBoardFieldLength + 4] = {};
  std::memcpy(field, page + at, kBoardFieldLength);
  return field;
}

std::string orNA(const std::string &value) { return value.empty() ? std::string("N/A") : value; }

}  // namespace

std::string ITSwCtPrCp::getLegend() {
  return "EID-Enclosure Device ID|Slt-Slot No.|DID-Device ID|DG-DriveGroup\n"
         "DHS-Dedicated Hot Spare|UGood-Unconfigured Good|GHS-Global Hotspare\n"
         "UBad-Unconfigured Bad|Onln-Online|Offln-Offline|Intf-Interface\n"
         "Med-Media Type|SED-Self Encryptive Drive|PI-Protection Info\n"
         "SeSz-Sector Size|Sp-Spun|U-Up|D-Down|T-Transition|F-Foreign\n";
}

// Returns a table of its own, so it stays valid after the list buffer is gone.
std::vector<ITSwCtPrCp::SortedPdData> ITSwCtPrCp::createSortedPdData(const VX_PD_LIST &list) {
  appLog(AppLogLevel::INFO, "Entering ITSwCtPrCp::createSortedPdData");
  std::vector<SortedPdData> table = ITDriveOps::sortedDriveTable(list);
  appLog(AppLogLevel::INFO, "Exiting ITSwCtPrCp::createSortedPdData");
  return table;
}

// Clearing also drops property rows added before the failure; rows added afterwards follow the
// failure row in the array.
void ITSwCtPrCp::failureRow(int32_t status, const std::string &message) {
  // The array holds the latest failure only.
  detailedStatus->Clear();
  json::Object row;
  kit::ResultRow(row).ctrl(getCtrlId()).status(false).errCd(status).errMsg(message);
  detailedStatus->Insert(json::UnknownElement(row));
}

void ITSwCtPrCp::propertyRow(const std::string &name, const std::string &value) {
  json::Object row;
  kit::ResultRow(row).text("Ctrl_Prop", name).text("Value", value);
  detailedStatus->Insert(json::UnknownElement(row));
}

int32_t ITSwCtPrCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITSwCtPrCp::process");
  kit::LibrarySession session;
  // The null test comes first because the command is dereferenced below, and session.type and
  // session.ctrlId are used only once find() has succeeded.
  if (command == nullptr || !session.find(controller)) {
    failureRow(kStatusSignedFailure, kCtrlInfoFailed);
    return handleOuput(kStatusSignedFailure, kCtrlInfoFailed);
  }
  const uint32_t type = session.type;
  const uint32_t ctrlId = session.ctrlId;
  const KeyValueList options(*command);
  // The options are read by position: c controller objects lead, and a log file option is cut off
  // the end. With one controller, two properties and a log file, size() is 4, n becomes 3 and c is
  // 1, so items 1 and 2 are handled as properties.
  uint32_t n = options.size();
  if (n > 0 && options.countKey(TOKEN_LOG_FILE) > 0) --n;
  const uint32_t c = static_cast<uint32_t>(options.countKey(TOKEN_OBJ_CONTROLLER));
  const int32_t status =
      namesOnlyControllers(options) ? summary(type, ctrlId) : properties(type, ctrlId, options, c, n);
  appLog(AppLogLevel::INFO, "Exiting ITSwCtPrCp::process");
  return status;
}

int32_t ITSwCtPrCp::summary(uint32_t type, uint32_t ctrlId) {
  appLog(AppLogLevel::EVERYTHING, "ITSwCtPrCp::process - Retreiving basic controller info");
  // Fields are written straight into the response, so those read before a failure stay in the
  // report.
  const int32_t basic = getBasicCtrlInfo(type, ctrlId, *responseData);
  if (basic != 0) failureRow(basic, statusText(basic, kCtrlInfoFailed));
  appLog(AppLogLevel::EVERYTHING, "ITSwCtPrCp::process - Retreiving drive information");
  const int32_t drives = getPdInfoTable(type, ctrlId);
  // Replaces a row left by the controller step. When both steps fail, the drive failure is the one
  // reported and returned.
  if (drives != 0) failureRow(drives, statusText(drives, kPdInfoFailed));
  // A summary whose controller information could not be read is a failed command too.
  return drives != 0 ? drives : basic;
}

// Only the controller information and manufacturing page 0 can fail this method. The PCI, product
// id and driver reads are optional, and the summary goes on without them.
int32_t ITSwCtPrCp::getBasicCtrlInfo(uint32_t type, uint32_t ctrlId, json::Object &response) {
  appLog(AppLogLevel::INFO, "Entering ITSwCtPrCp::getBasicCtrlInfo");
  VX_CTRL_INFO info;
  int32_t status = ITUtils::getTlCtrlInfo(type, ctrlId, &info);
  if (status != 0) return status;
  char buffer[128];
  response["Product Name"] = json::deviceText(ITUtils::fieldText(info.product_name, sizeof info.product_name));
  response["Serial Number"] = json::deviceText(ITUtils::fieldText(info.serial_no, sizeof info.serial_no));
  std::snprintf(buffer, sizeof buffer, " %" PRIx64,
                vx_ctrl_info_lib::get<uint64_t>(info, vx_ctrl_info_lib::kSasAddress));
  response["SAS Address"] = text(buffer);

  VX_DRV_PCI_INFO pci;
  const int32_t pciStatus = ITUtils::getCtrlPciIds(type, ctrlId, &pci);
  if (pciStatus != 0) reportRecordFailure("\nError executing command _GET_PCI_INFO.\n", pciStatus);
  // The bus is masked to its low byte to keep two digits here, so 0x103 shows as 03, while "Bus
  // Number" below reports the unmasked value.
  std::snprintf(buffer, sizeof buffer, "00:%02x:%02x:%02x", pci.bus & 0xFFu, pci.device,
                pci.function);
  response["PCI Address"] = text(buffer);

  platform::LocalTime now = {};
  platform::localTimeNow(&now);
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d %02d:%02d:%02d", now.month, now.day,
                now.year, now.hour, now.minute, now.second);
  response["System Time"] = text(buffer);
  response["FW Package Build"] =
      json::deviceText(ITUtils::fieldText(info.package_version, sizeof info.package_version));
  // The count is read from the adapter, so it is capped before it indexes the array: a reported 12
  // still reads 8 entries.
  const uint32_t components = std::min(info.image_component_count, kImageComponents);
  for (uint32_t i = 0; i < components; ++i) {
    const VX_IMAGE_COMPONENT &component = info.image_component[i];
    for (const ComponentMember &m : kComponentMembers) {
      if (std::strncmp(component.name, m.prefix, std::strlen(m.prefix)) == 0) {
        // If two components share a prefix, the later one overwrites the version of the earlier
        // one.
        response[m.member] =
            json::deviceText(ITUtils::fieldText(component.version, sizeof component.version));
        break;
      }
    }
  }

  uint16_t productId = 0;
  if (ITUtils::getFirmwareProductId(type, ctrlId, &productId) == 0) {
    response["Firmware Product ID"] = hex(productId);
  } else {
    // This member is a hex number on success and a string on failure, so a reader of the JSON must
    // accept both types.
    response["Firmware Product ID"] = text("N/A");
  }
  VX_DRV_VERSION_INFO driver;
  const int32_t driverStatus = ITUtils::getDriverInfo(type, ctrlId, &driver);
  if (driverStatus != 0) {
    reportRecordFailure("\nError executing command _GET_DRIVER_VER.\n", driverStatus);
  }
  response["Driver Name"] = json::deviceText(ITUtils::fieldText(driver.driver_name, sizeof driver.driver_name));
  response["Driver Version"] =
      json::deviceText(ITUtils::fieldText(driver.driver_version, sizeof driver.driver_version));
  response["Bus Number"] = json::Long(static_cast<int32_t>(pci.bus));
  response["Device Number"] = json::Long(pci.device);
  response["Function Number"] = json::Long(pci.function);
  response["Vendor Id"] = hex(info.pci_vendor_id);
  response["Device Id"] = hex(info.pci_device_id);
  response["SubVendor Id"] = hex(info.pci_sub_vendor_id);
  response["SubDevice Id"] = hex(info.pci_sub_device_id);

  // The size must match the parameter of boardField, which takes a reference to an array of
  // exactly 76 bytes.
  uint8_t page0[76] = {};
  status = ITUtils::GetManufacturingPage0(type, ctrlId, page0);
  if (status != 0) return status;
  response["Board Name"] = json::deviceText(boardField(page0, offsetof(MPI_MANUFACTURING_PAGE0, boardName)));
  response["Board Assembly"] =
      json::deviceText(orNA(boardField(page0, offsetof(MPI_MANUFACTURING_PAGE0, boardAssembly))));
  response["Board Tracer Number"] =
      json::deviceText(orNA(boardField(page0, offsetof(MPI_MANUFACTURING_PAGE0, boardTracerNumber))));
  appLog(AppLogLevel::INFO, "Exiting ITSwCtPrCp::getBasicCtrlInfo");
  return 0;
}

// Walks the sorted drive list once for two callers: the summary passes rows to collect the table,
// the boot drive property passes null and wants only the path. The enclosure counter is added to
// and not reset, so callers must start it at zero. An empty path with status 0 means that no
// listed device matched the BIOS request.
int32_t ITSwCtPrCp::findBootDrive(uint32_t type, uint32_t ctrlId, json::Array *rows,
                                  uint32_t *listCount, uint32_t *enclosures, std::string *path) {
  path->clear();
  // The list is a view into this buffer, so the buffer must outlive each use of the list pointer.
  std::vector<uint8_t> buffer(kItPdListSize, 0);
  auto *list = reinterpret_cast<VX_PD_LIST *>(buffer.data());
  int32_t status = ITUtils::GetPdList(type, ctrlId, list, buffer.size());
  if (status != 0) return status;
  *listCount = list->count;
  const std::vector<SortedPdData> table = createSortedPdData(*list);

  uint8_t bios2[sizeof(MPI_BIOS_PAGE2)] = {};
  status = ITUtils::getBiosPage2(type, ctrlId, bios2);
  if (status != 0) return handleOuput(status, kBios2Failed);
  // The form tells how the request is encoded, and so which of the two comparisons in the loop
  // applies.
  const uint8_t form =
      bios2[offsetof(MPI_BIOS_PAGE2, reqBootDeviceForm)] & mpi_wire::kMpiBiosPage2FormMask;
  const uint64_t requested = pageField<uint64_t>(bios2, offsetof(MPI_BIOS_PAGE2, reqBootDeviceId));
  const uint16_t requestedSlot =
      pageField<uint16_t>(bios2, offsetof(MPI_BIOS_PAGE2, reqBootSlotNumber));

  // Each entry is a copy, so filling in its enclosure id below leaves the table as it was.
  for (SortedPdData entry : table) {
    json::Object row;
    uint8_t isEnclosure = 0;
    uint64_t enclLogicalId = 0;
    // Must run before the comparison, since the enclosure logical id comes from this call. One
    // device that cannot be read ends the walk with its status.
    status = ITUtils::tlGetPdInfo(type, ctrlId, entry.deviceId, row, &isEnclosure,
                                  &enclLogicalId);
    if (status != 0) return status;
    entry.enclLogicalId = enclLogicalId;
    // The same eight-byte page field holds a SAS address in one form and an enclosure logical id
    // in the other. The enclosure form needs the slot as well, because drives in one enclosure
    // share that id.
    const bool match =
        (form == mpi_wire::kMpiBiosPage2FormSasWwid && entry.sasAddress == requested) ||
        (form == mpi_wire::kMpiBiosPage2FormEnclosureSlot && entry.enclLogicalId == requested &&
         entry.slotNumber == requestedSlot);
    if (match) {
      *path = driveAddressText(getCtrlId(), entry.enclDeviceIdCopy,
                               static_cast<uint8_t>(entry.slotNumber));
    }
    if (isEnclosure != 0) {
      // Enclosures are counted but get no row; the loop does not stop at a match, because the
      // count and the rows need the whole list.
      ++*enclosures;
    } else if (!row.Empty() && rows != nullptr) {
      rows->Insert(json::UnknownElement(row));
    }
  }
  return 0;
}

// Rows gather in a local array and reach the response only after the whole walk succeeds, so a
// failure leaves no partial table. "Physical Drives" is the list count less the enclosures: 10
// entries with 2 enclosures give 8. A drive whose row came back empty is still counted.
int32_t ITSwCtPrCp::getPdInfoTable(uint32_t type, uint32_t ctrlId) {
  appLog(AppLogLevel::INFO, "Entering ITSwCtPrCp::getPdInfoTable");
  json::Array rows;
  uint32_t listCount = 0;
  uint32_t enclosures = 0;
  std::string bootDrive;
  const int32_t status = findBootDrive(type, ctrlId, &rows, &listCount, &enclosures, &bootDrive);
  if (status != 0) return status;
  // No drive rows is a success: the count, table, legend and boot drive members are then left out.
  if (rows.Empty()) return 0;
  (*responseData)["Physical Drives"] = json::Long(static_cast<int32_t>(listCount - enclosures));
  (*responseData)["PD LIST"] = rows;
  (*responseData)["Legacy Message"] = text(getLegend());
  (*responseData)["Requested Boot Drive"] = text(bootDrive.empty() ? "Not Set" : bootDrive);
  return 0;
}

// Handles the options in the half-open range from..to in command-line order. A failure noted
// through fail() does not stop the loop, so the properties after it are still read.
int32_t ITSwCtPrCp::properties(uint32_t type, uint32_t ctrlId, const KeyValueList &options,
                               uint32_t from, uint32_t to) {
  bool failed = false;
  int32_t failedStatus = 0;
  int32_t status = 0;
  auto fail = [&](int32_t code, const std::string &message) {
    failureRow(code, message);
    failed = true;
    failedStatus = code;
  };
  for (uint32_t i = from; i < to; ++i) {
    const KeyValue *option = options.itemAt(i);
    // A null item is read as key 0 instead of being dereferenced.
    const uint16_t key = option != nullptr ? option->getKey() : 0;
    if (key == TOKEN_BOOTDRIVE) {
      uint32_t count = 0;
      uint32_t enclosures = 0;
      std::string path;
      status = findBootDrive(type, ctrlId, nullptr, &count, &enclosures, &path);
      appLog(AppLogLevel::INFO, "Exiting ITSwCtPrCp::getPdInfoTable");
      if (status != 0) {
        fail(status, statusText(status, "Failed to get boot device"));
      } else {
        propertyRow("BootDrive", path.empty() ? "No Boot Drive" : path);
      }
    } else if (key == TOKEN_HTB) {
      uint32_t maxSize = 0;
      uint32_t minSize = 0;
      uint32_t decrement = 0;
      status = ITUtils::getHTBInfo(type, ctrlId, &maxSize, &minSize, &decrement);
      if (status != 0) {
        // This one status gets its own text in place of the firmware description; other failures
        // use the usual lookup.
        fail(status, status == kStatusSignedFailure
                         ? std::string("man page 11 is not supported.")
                         : statusText(status, "Failed to get Host Trace Buffer parameters"));
      } else if (maxSize == 0) {
        // A maximum size of zero is read as the buffer being off, so the minimum and decrement are
        // not shown.
        propertyRow("Host Trace Buffer", "Disabled");
      } else {
        propertyRow("Host Trace Buffer Maximun Size", std::to_string(maxSize) + " KB");
        propertyRow("Host Trace Buffer Minimun Size", std::to_string(minSize) + " KB");
        propertyRow("Host Trace Buffer Decrement Size", std::to_string(decrement) + " KB");
      }
    } else if (key == TOKEN_ASSEMBLYNUMBER || key == TOKEN_TRACERNUMBER ||
               key == TOKEN_BOARDNAME) {
      struct Field {
        uint16_t key;
        const char *log;
        const char *name;
        // Byte offset of the 16-character field within manufacturing page 0.
        size_t at;
        // Shown as the value when the field is blank, which counts as success and not as a
        // failure.
        const char *empty;
      };
      static const Field kFields[] = {
          {TOKEN_ASSEMBLYNUMBER, "assembly number", "Assembly Number",
           offsetof(MPI_MANUFACTURING_PAGE0, boardAssembly),
           "Assembly Number is not programmed on this controller."},
          {TOKEN_TRACERNUMBER, "tracer number", "Tracer Number",
           offsetof(MPI_MANUFACTURING_PAGE0, boardTracerNumber),
           "Tracer Number is not programmed on this controller."},
          {TOKEN_BOARDNAME, "board name", "Board Name", offsetof(MPI_MANUFACTURING_PAGE0, boardName),
           "Board Name is not programmed on this controller."},
      };
      // The enclosing branch admits just the three keys in the table, so the loop finds its entry;
      // the first one merely gives the pointer a valid start.
      const Field *field = &kFields[0];
      for (const Field &f : kFields) {
        if (f.key == key) field = &f;
      }
      appLog(AppLogLevel::EVERYTHING, "ITSwCtPrCp::process - Retreiving MAN Page 0 to display %s",
             field->log);
      uint8_t page0[76] = {};
      status = ITUtils::GetManufacturingPage0(type, ctrlId, page0);
      if (status != 0) return status;
      const std::string value = boardField(page0, field->at);
      json::Object row;
      kit::ResultRow(row).text("Ctrl_Prop", field->name);
      row["Value"] = json::deviceText(value.empty() ? field->empty : value);
      detailedStatus->Insert(json::UnknownElement(row));
    } else if (key == TOKEN_SASADD) {
      appLog(AppLogLevel::EVERYTHING,
             "ITSwCtPrCp::process - Retreiving MAN Page 5 to display sas address");
      uint8_t page5[32] = {};
      status = ITUtils::GetManufacturingPage5(type, ctrlId, page5);
      if (status != 0) {
        // An address that could not be read is not one that was never programmed.
        fail(status, statusText(status, "Failed to get SAS Address"));
      } else {
        char buffer[32];
        // Prints a leading space and lowercase digits with no 0x and no zero padding, in the same
        // form as the summary's address.
        std::snprintf(buffer, sizeof buffer, " %" PRIx64,
                      pageField<uint64_t>(page5, offsetof(MPI_MANUFACTURING_PAGE5, sasAddress)));
        propertyRow("SAS Address", buffer);
      }
    } else {
      // Leaves before the rows gathered so far are copied to "Controller Properties".
      return handleOuput(kStatusSignedFailure, "Un-supported Command");
    }
  }
  if (!detailedStatus->Empty()) (*responseData)["Controller Properties"] = *detailedStatus;
  // The status block gets a plain 1 or 0, while the return value below carries the code itself. If
  // the boot drive fails with 12 and a later property succeeds, status is back to 0 and
  // failedStatus still returns 12.
  handleOuput(failed ? 1 : 0, "");
  // A command whose status block says "Failure" never exits 0.
  return status != 0 ? status : failedStatus;
}
