// The status form of the enclosure views: pages 1 and 2 of the enclosure's SES device, read
// with RECEIVE DIAGNOSTIC RESULTS through the controller, decoded into the elements of each
// kind and shown as one section per kind. Every offset into a page is bounded by the bytes
// received and by the page's own length, every element index by its header's count.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "commands/enclosure/show_encl_info_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/output_mode.h"
#include "core/status.h"
#include "model/adapter.h"
#include "model/ext_encl_list.h"
#include "model/raid_manager.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/ses_pages.h"

namespace {

// With 8 bytes an element, this room takes 252 elements in the plain form (28 + 252 * 8 = 2044)
// and 239 in the extended one (132 + 239 * 8 = 2044). One more gives 2052, and the status page is
// then not requested.
constexpr uint32_t kTableRoom = 2048;            // the status table's buffer
constexpr uint32_t kBasicTableHead = 28;         // its size word and six counts
constexpr uint32_t kExtendedTableHead = 132;     // its size word and 25 counts
constexpr uint32_t kTableEntrySize = 8;
constexpr uint16_t kMaxTargetEid = 255;          // pass-through frames carry one target byte

const char kReceiveFailed[] = "Receive Diagnostic for page code %d failed!!! Encl Dev Id %d, rval 0x%X\n";
const char kBasicReceiveFailed[] =
    "GetEnclStatusFunc: Receive Diagnostic for page code %d failed!!! Encl Dev Id %d, rval 0x%X\n";
const char kBothSlotKinds[] =
    "GetEnclStatusFunc: Both Array Device and Device Elements were found!! One will override "
    "the other depending upon occurrence in config struct\n";

// The plain form's kinds beside the slots, in their order.
constexpr uint8_t kBasicKinds[] = {kSesPowerSupply, kSesCooling, kSesTemperatureSensor,
                                   kSesAudibleAlarm, kSesServicesElectronics};

// The bytes of a page that can be used: those received, within the length the page states.
uint32_t usableBytes(const uint8_t *page, uint32_t size) {
  if (size < kSesPageHeaderSize) return 0;
  // The length field is big-endian and leaves out the header, which is added back here. Bytes 0x01
  // 0x2C state 300 bytes after the header; the smaller of that total and the buffer size is the
  // answer.
  const uint32_t stated = kSesPageHeaderSize + (uint32_t(page[kSesPageLength]) << 8 |
                                                page[kSesPageLength + 1]);
  return stated < size ? stated : size;
}

std::string format(const char *pattern, int a, int b, uint32_t c) {
  char text[200];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

// Copies the elements of one type into its list, index by index, while they lie inside the
// usable bytes; an index without an element in page 1 ends the type (answered false).
bool copyElements(const EnclSesConfig &config, uint8_t type, std::vector<EnclElement> &list,
                  const uint8_t *page, uint32_t usable) {
  for (size_t i = 0; i < list.size(); ++i) {
    // A list is as long as a count byte from page 1, at most 255, so its indexes fit the 8-bit
    // parameter.
    const uint16_t offset = ShowEncInfoCp::SESEnclGetElemOffset(config, type, static_cast<uint8_t>(i));
    // 0 can stand for a missing element because a real offset lies at least one element, the
    // type's overall one, into the page.
    if (offset == 0) return false;
    // A page that ends early is not a missing element: the answer is true, and the entries from
    // here on stay unfilled and get no row.
    if (uint32_t(offset) + kSesElementSize > usable) return true;
    EnclElement &e = list[i];
    for (uint32_t b = 0; b < kSesElementSize; ++b) e.bytes[b] = page[offset + b];
    e.code = e.bytes[0] & kSesElementStatusMask;
    e.filled = true;
  }
  return true;
}

json::UnknownElement number(int64_t value) { return json::Long(static_cast<int32_t>(value)); }
// A reading that may be below zero: the documents show a negative long as 255.
json::UnknownElement signedNumber(int64_t value) {
  return json::UInt64(static_cast<uint64_t>(value), json::FORMAT_INTEGER);
}
json::UnknownElement text(const char *value) { return json::String(value); }

// Bit 0 is the least significant: bit(e, 3, 4) tests 0x10 in the element's fourth byte.
bool bit(const EnclElement &e, int byte, int b) { return (e.bytes[byte] >> b & 1) != 0; }

// The power supply's state: the last flag that holds wins.
const char *powerSupplyState(const EnclElement &e, const char *none) {
  // A supply without a flag gets the caller's word: "OK" in the plain form, a null in the extended
  // form, where the row then has no State. The order of the tests is their precedence: byte 2 =
  // 0x08 with byte 3 = 0x02 sets "AC Failed" first and ends as "DC Over Voltage".
  const char *state = none;
  if (bit(e, 3, 0)) state = "DC Failed";
  if (bit(e, 3, 1)) state = "AC Failed";
  if (bit(e, 3, 4)) state = "Device is Off";
  if (bit(e, 3, 3)) state = "Over Temperature Failed";
  if (bit(e, 2, 1)) state = "DC Over Current";
  if (bit(e, 2, 2)) state = "DC Under Voltage";
  if (bit(e, 2, 3)) state = "DC Over Voltage";
  return state;
}

const char *fanSpeed(const EnclElement &e) {
  static constexpr VxCodeWord kSpeeds[] = {{1, "Low Speed"}, {4, "Medium Speed"}, {7, "High Speed"}};
  // Codes other than 1, 4 and 7 give a null, and the caller then leaves Fan Speed out of the row.
  return vxWordOf(kSpeeds, e.bytes[3] & 0x07, nullptr);
}

// The byte widens to int before the subtraction, so a raw value below the offset comes out
// negative instead of wrapping.
int temperature(const EnclElement &e) { return int(e.bytes[2]) - kSesTemperatureOffset; }

// The rows with every member any of them has, in their order, "-" where a row has none. The
// text tables take their columns from the first row and fill them by position, so a member
// one row leaves out would shift the others' values under the wrong titles.
std::vector<json::Object> alignedRows(const std::vector<json::Object> &rows) {
  std::vector<std::string> names;
  for (const json::Object &row : rows) {
    // The place just after the row's previous member, where a name not seen before goes. With rows
    // {Fan, Status} and {Fan, Fan Speed, Status}, Fan moves it to 1, Fan Speed is inserted there,
    // and the result is Fan, Fan Speed, Status.
    size_t at = 0;
    for (const json::Object::Member &m : row) {
      const auto found = std::find(names.begin(), names.end(), m.name);
      if (found == names.end()) {
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), m.name);
        ++at;
      } else {
        at = static_cast<size_t>(found - names.begin()) + 1;
      }
    }
  }
  std::vector<json::Object> aligned;
  for (const json::Object &row : rows) {
    json::Object full;
    for (const std::string &name : names) {
      const json::UnknownElement *value = nullptr;
      for (const json::Object::Member &m : row) {
        if (m.name == name) value = &m.element;
      }
      full[name] = value != nullptr ? *value : json::UnknownElement(json::String("-"));
    }
    aligned.push_back(full);
  }
  return aligned;
}

// One section of element rows: `fill` adds the members of one filled entry. Members a row
// may leave out stay out of JSON output.
template <class Fill>
void section(json::Object &status, const char *name, const std::vector<EnclElement> &list,
             Fill fill) {
  std::vector<json::Object> rows;
  for (size_t i = 0; i < list.size(); ++i) {
    // An entry is filled when the status page held it, so a page cut short shows fewer rows than
    // page 1 counted.
    if (!list[i].filled) continue;
    json::Object row;
    fill(row, static_cast<int>(i), list[i]);
    rows.push_back(row);
  }
  // Without a filled entry the section is left out instead of shown empty. This happens to all
  // sections when the table was too small and the status page was not read.
  if (rows.empty()) return;
  if (getOutputMode() == OUTPUT_MODE_TEXT) rows = alignedRows(rows);
  json::Array array;
  for (const json::Object &row : rows) array.Insert(row);
  status[name] = array;
}

void indexAndStatus(json::Object &row, const char *label, int index, const EnclElement &e) {
  row[label] = number(index);
  ShowEncInfoCp::setElementStatusText(e.code, row);
}

// The fan and temperature sections, alike in both forms.
void fanAndTemperatureSections(const EnclStatusTable &t, json::Object &status) {
  section(status, "Fan Info", t.types[kSesCooling], [](json::Object &row, int i, const EnclElement &e) {
    row["Fan"] = number(i);
    // Added ahead of Status so that alignedRows puts the column between Fan and Status even when
    // the first fan has no speed word.
    if (const char *speed = fanSpeed(e)) row["Fan Speed"] = text(speed);
    ShowEncInfoCp::setElementStatusText(e.code, row);
  });
  section(status, "Temperature Sensor Info", t.types[kSesTemperatureSensor],
          [](json::Object &row, int i, const EnclElement &e) {
            row["Temperature Sensor"] = number(i);
            row["Temperature"] = signedNumber(temperature(e));
            ShowEncInfoCp::setElementStatusText(e.code, row);
          });
}

} // namespace

// --- Decoding ----------------------------------------------------------------------------------

int32_t ShowEncInfoCp::decodeSesConfigPage(const uint8_t *page, uint32_t size,
                                           EnclSesConfig *config) {
  *config = EnclSesConfig();
  // The reset comes first, so headers from an earlier decode do not outlive a refused page. The
  // size test then guarantees that the descriptor's length byte can be read.
  if (page == nullptr || size <= kSesEnclDescriptorLength || page[0] != kSesConfigPage) return kStatusSignedFailure;
  const uint32_t usable = usableBytes(page, size);
  const uint32_t descriptorLength = page[kSesEnclDescriptorLength];
  if (descriptorLength < kSesStandardDescriptorLength) return kStatusSignedFailure;
  const uint32_t first = kSesTypeHeadersAfter + descriptorLength;
  const uint32_t count = page[kSesTypeHeaderCount];
  // One test covers all headers before the loop reads them. Their start varies with the
  // descriptor's length, so it cannot be a fixed bound.
  if (first + count * kSesTypeHeaderSize > usable) return kStatusSignedFailure;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t *h = page + first + i * kSesTypeHeaderSize;
    // The type and its element count are kept. The order matters as well, since
    // SESEnclGetElemOffset adds up the headers it passes.
    config->headers.push_back({h[0], h[1]});
  }
  config->valid = true;
  return 0;
}

// Walks the headers in page order, adding up what precedes the wanted type. The first header of
// that type decides: an index past its count gives 0 even if a later header repeats the type.
uint16_t ShowEncInfoCp::SESEnclGetElemOffset(const EnclSesConfig &config, uint8_t type,
                                             uint8_t index) {
  if (!config.valid) return 0;
  uint32_t passed = 0, elements = 0;
  for (const EnclSesConfig::Header &h : config.headers) {
    if (h.type == type) {
      if (index >= h.count) return 0;
      // In the status page each type has one overall element ahead of its individual ones, hence
      // passed + 1. With counts 2, 10 and 4, index 3 of the third type has passed = 2 and elements
      // = 12, so it lies 3 + 12 + 3 = 18 elements after the start of the element area.
      const uint32_t offset = ((passed + 1) + elements + index) * kSesElementSize + kSesStatusElements;
      // An offset beyond 16 bits is answered like a missing element instead of being truncated to
      // a wrong place.
      return offset <= 0xFFFF ? static_cast<uint16_t>(offset) : 0;
    }
    ++passed;
    elements += h.count;
  }
  return 0;
}

// Sizes the lists from page 1 and leaves their entries unfilled, so that the caller can compare
// tableSize with its buffer before page 2 is requested. Header types other than the slots and
// kBasicKinds are ignored.
void ShowEncInfoCp::countBasicElements(const EnclSesConfig &config, EnclStatusTable *table) {
  bool arraySlots = false, deviceSlots = false;
  for (const EnclSesConfig::Header &h : config.headers) {
    if (h.type == kSesDeviceSlot || h.type == kSesArrayDeviceSlot) {
      // Both slot kinds share one list and assign replaces it, so the last slot header in page 1
      // sets the number of slots.
      table->slots.assign(h.count, EnclElement());
      (h.type == kSesDeviceSlot ? deviceSlots : arraySlots) = true;
      continue;
    }
    for (uint8_t kind : kBasicKinds) {
      if (h.type == kind) table->types[kind].assign(h.count, EnclElement());
    }
  }
  table->bothSlotKinds = arraySlots && deviceSlots;
  uint32_t sum = static_cast<uint32_t>(table->slots.size());
  for (uint8_t kind : kBasicKinds) sum += static_cast<uint32_t>(table->types[kind].size());
  // 24 slots, 2 supplies, 4 fans, 3 temperature sensors, 1 alarm and 1 electronics module are 35
  // elements: 28 + 35 * 8 = 308 bytes.
  table->tableSize = kBasicTableHead + kTableEntrySize * sum;
}

// Types without a section in the extended form, such as device slots (type 1 in SES), are sized
// here too and use up room in tableSize.
void ShowEncInfoCp::countExtendedElements(const EnclSesConfig &config, EnclStatusTable *table) {
  for (const EnclSesConfig::Header &h : config.headers) {
    if (h.type >= 1 && h.type <= kSesLastCountedType) table->types[h.type].assign(h.count, EnclElement());
  }
  uint32_t sum = 0;
  for (uint8_t t = 1; t <= kSesLastCountedType; ++t) sum += static_cast<uint32_t>(table->types[t].size());
  // The plain form's head goes in here; GetEnclExStatusFunc takes it off again and applies its
  // own.
  table->tableSize = kBasicTableHead + kTableEntrySize * sum;
}

void ShowEncInfoCp::fillEnclBasicStatus(const EnclSesConfig &config, EnclStatusTable *table,
                                        const uint8_t *page, uint32_t size) {
  const uint32_t usable = usableBytes(page, size);
  // The answer of copyElements is dropped in this form: an index without an element ends that kind
  // with no report.
  for (uint8_t kind : kBasicKinds) copyElements(config, kind, table->types[kind], page, usable);
  // Device slots override array device slots of the same index.
  copyElements(config, kSesArrayDeviceSlot, table->slots, page, usable);
  // This call has to come second. If page 1 lists 8 device slots and then 12 array device slots,
  // the list has 12 entries: the call above fills them all, this one overwrites 0 to 7 and stops
  // at index 8, which has no device element.
  copyElements(config, kSesDeviceSlot, table->slots, page, usable);
}

void ShowEncInfoCp::FillEnclStatus(const EnclSesConfig &config, EnclStatusTable *table,
                                   const uint8_t *page, uint32_t size,
                                   std::vector<std::string> *reports) {
  // A null report marks a kind whose missing elements are passed over without a message.
  static const struct {
    uint8_t type;
    const char *report;  // when an index has no element in page 1
  } kOrder[] = {
      {kSesPowerSupply, "FillEnclStatus: SESEnclGetElemOffset returned 0 for PowerSupply %d!!!\n"},
      {kSesCooling, "FillEnclStatus: SESEnclGetElemOffset returned 0 for Cooling fans %d!!!\n"},
      {kSesTemperatureSensor, "FillEnclStatus: SESEnclGetElemOffset returned 0 for temp sensor %d!!!\n"},
      {kSesVoltageSensor, nullptr},
      {kSesEnclosure, "FillEnclStatus: SESEnclGetElemOffset returned 0 for SES Ctrl Electronics %d!!!\n"},
      {kSesDoor, "FillEnclStatus: SESEnclGetElemOffset returned 0 for Door Status %d!!!\n"},
      {kSesAudibleAlarm, nullptr},
      {kSesServicesElectronics, nullptr},
      {kSesSccElectronics, nullptr},
  };
  const uint32_t usable = usableBytes(page, size);
  for (const auto &k : kOrder) {
    std::vector<EnclElement> &list = table->types[k.type];
    if (copyElements(config, k.type, list, page, usable) || k.report == nullptr) continue;
    // Entries fill upwards from 0, so the first unfilled one is the index copyElements stopped at.
    // Two power supply headers with counts 2 and 3 size the list to 3, but offsets come from the
    // first header: index 2 gets 0 and the report names PowerSupply 2.
    size_t missing = 0;
    while (missing < list.size() && list[missing].filled) ++missing;
    char text[200];
    std::snprintf(text, sizeof text, k.report, static_cast<int>(missing));
    if (reports != nullptr) reports->push_back(text);
  }
}

void ShowEncInfoCp::setElementStatusText(uint32_t code, json::Object &row) {
  // A code the table does not list still gets a Status, so the column is present in each row.
  row["Status"] = text(vxWordOf(kSesElementStatusWords, code, "INVALID STATUS VALUE"));
}

// The order of the calls is the order of the sections, and the order in which a row's members are
// added becomes the column order of the text table.
void ShowEncInfoCp::printEnclStatus(const EnclStatusTable &t, json::Object &status) {
  section(status, "Slot Info", t.slots, [](json::Object &row, int i, const EnclElement &e) {
    indexAndStatus(row, "Slot", i, e);
  });
  section(status, "Power Supply Info", t.types[kSesPowerSupply],
          [](json::Object &row, int i, const EnclElement &e) {
            row["Power Supply"] = number(i);
            row["State"] = text(powerSupplyState(e, "OK"));
            setElementStatusText(e.code, row);
          });
  fanAndTemperatureSections(t, status);
  section(status, "Alarm Info", t.types[kSesAudibleAlarm],
          [](json::Object &row, int i, const EnclElement &e) {
            indexAndStatus(row, "Alarm", i, e);
            // The last flag that is set wins: byte 3 = 0x42 passes "Alarm Muted" and ends as
            // "Critical Sound if Alarm Not Muted". Without a flag the row has no State.
            const char *state = nullptr;
            if (bit(e, 3, 6)) state = "Alarm Muted";
            if (bit(e, 3, 1)) state = "Critical Sound if Alarm Not Muted";
            if (bit(e, 3, 2)) state = "Non Critical Sound if Alarm Not Muted";
            if (state != nullptr) row["State"] = text(state);
          });
  section(status, "SIM Info", t.types[kSesServicesElectronics],
          [](json::Object &row, int i, const EnclElement &e) {
            indexAndStatus(row, "SIM Module", i, e);
            // A clear bit adds no member rather than a "No"; a text table shows "-" there if
            // another module's row has one.
            if (bit(e, 2, 0)) row["Report Set"] = text("Yes");
          });
}

void ShowEncInfoCp::printEnclExStatus(const EnclStatusTable &t, json::Object &status) {
  section(status, "Voltage Sensor Info", t.types[kSesVoltageSensor],
          [](json::Object &row, int i, const EnclElement &e) {
            row["Voltage Sensor"] = number(i);
            // Later tests replace earlier ones here too, and a sensor with none of the four flags
            // has no State.
            const char *state = nullptr;
            if (bit(e, 1, 1)) state = "Crit Over";
            if (bit(e, 1, 0)) state = "Crit Under";
            if (bit(e, 1, 3)) state = "Warn Over";
            if (bit(e, 1, 2)) state = "Warn Under";
            if (state != nullptr) row["State"] = text(state);
            setElementStatusText(e.code, row);
            // The reading is a signed big-endian word, and the cast to int16_t restores its sign:
            // bytes 0xFF 0x38 are 65336 unsigned but -200 units signed, which are then scaled to
            // millivolts.
            const int millivolts =
                static_cast<int16_t>(uint16_t(e.bytes[2]) << 8 | e.bytes[3]) * kSesMillivoltsPerUnit;
            // The labels differ by a space and are separate members, so a text table with readings
            // on both sides of zero gets two voltage columns, with "-" where the other one
            // applies.
            row[millivolts >= 0 ? "Voltage(in mV)" : "Voltage (in mV)"] = signedNumber(millivolts);
          });
  section(status, "Power Supply Info", t.types[kSesPowerSupply],
          [](json::Object &row, int i, const EnclElement &e) {
            row["Power Supply"] = number(i);
            if (const char *state = powerSupplyState(e, nullptr)) row["State"] = text(state);
            setElementStatusText(e.code, row);
          });
  fanAndTemperatureSections(t, status);
  // These kinds show nothing beyond index and status code, so one loop serves them in the order of
  // this table.
  const struct {
    const char *section, *label;
    uint8_t type;
  } kPlain[] = {{"Chassis Info", "Chassis", kSesEnclosure},
                {"Door Lock Info", "Door Lock", kSesDoor},
                {"Alarm Info", "Alarm ", kSesAudibleAlarm},
                {"SES Ctrl Elec Info", "SES Ctrl Elec", kSesServicesElectronics},
                {"SCC Ctrl Elec Info", "SCC Ctrl Elec", kSesSccElectronics}};
  for (const auto &p : kPlain) {
    const char *label = p.label;
    section(status, p.section, t.types[p.type], [label](json::Object &row, int i, const EnclElement &e) {
      indexAndStatus(row, label, i, e);
    });
  }
}

// --- Requests ----------------------------------------------------------------------------------

int32_t ShowEncInfoCp::sendReceiveDiagnostic(uint16_t eid, uint8_t page, uint16_t allocation,
                                             uint8_t *out, Controller *controller) {
  appLog(AppLogLevel::INFO, "Entering ShowEncInfoCp::process");
  // The frame's target is one byte: a larger id would address another device.
  if (eid > kMaxTargetEid) return kStatusSignedFailure;
  Adapter *adapter = kit::adapterOf(RaidManager::getInstance(controller));
  if (adapter == nullptr) return kStatusSignedFailure;
  // Zeroed, so bytes the device does not send read as 0 instead of leftover memory.
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[allocation]());
  if (data == nullptr) return handleOuput(-1, "Memory allocation Failed.");
  const int32_t status =
      static_cast<int32_t>(adapter->readDiagnosticPage(eid, page, allocation, data.get()));
  // The caller's buffer must hold allocation bytes. It is written after a good request alone and
  // keeps its content on a failure.
  if (status == 0) std::memcpy(out, data.get(), allocation);
  return status;
}

// The unusable flag separates two failures. When the allocation or the request fails it stays
// false, and the callers add their own message to the one given here. When the page arrived but
// cannot be decoded it is true: that goes to the application log, and the callers print nothing of
// their own.
int32_t ShowEncInfoCp::getSesConfigPage(uint16_t eid, EnclSesConfig *config, bool *unusable,
                                        Controller *controller) {
  *unusable = false;
  std::unique_ptr<uint8_t[]> page(new (std::nothrow) uint8_t[kSesConfigPageAllocation]());
  if (page == nullptr) return handleOuput(-1, "Memory allocation Failed.");
  const int32_t status =
      sendReceiveDiagnostic(eid, kSesConfigPage, kSesConfigPageAllocation, page.get(), controller);
  if (status != 0) {
    handleOuput(-1, format(kReceiveFailed, kSesConfigPage, eid, static_cast<uint32_t>(status)));
    return status;
  }
  if (decodeSesConfigPage(page.get(), kSesConfigPageAllocation, config) != 0) {
    appLog(AppLogLevel::WARNING, "ShowEncInfoCp: enclosure %d sent a configuration page that "
           "cannot be used", eid);
    *unusable = true;
    return kStatusSignedFailure;
  }
  return 0;
}

// The status page does not name the types of its elements, so config has to come from page 1 of
// the same enclosure, and the table has to be sized by the count method of the same form first.
int32_t ShowEncInfoCp::readStatusPage(uint16_t eid, const char *prefix, const EnclSesConfig &config,
                                      EnclStatusTable *table, bool extended,
                                      Controller *controller) {
  std::unique_ptr<uint8_t[]> page(new (std::nothrow) uint8_t[kSesStatusPageAllocation]());
  if (page == nullptr) {
    return handleOuput(-1, extended ? "GetEnclExStatusFunc : Memory Allocation failed\n"
                                    : "Memory allocation Failed.");
  }
  const int32_t status =
      sendReceiveDiagnostic(eid, kSesStatusPage, kSesStatusPageAllocation, page.get(), controller);
  if (status != 0) {
    handleOuput(-1, format(prefix, kSesStatusPage, eid, static_cast<uint32_t>(status)));
    return status;
  }
  // A good request can still deliver a different page, whose bytes would be decoded as elements.
  // No message is given here; showEnclStatus adds the failure row.
  if (page[0] != kSesStatusPage) return kStatusSignedFailure;
  if (!extended) {
    fillEnclBasicStatus(config, table, page.get(), kSesStatusPageAllocation);
    return 0;
  }
  std::vector<std::string> reports;
  FillEnclStatus(config, table, page.get(), kSesStatusPageAllocation, &reports);
  // Reports do not fail the request: 0 is returned and the elements that were found are shown.
  for (const std::string &report : reports) handleOuput(-1, report);
  return 0;
}

int32_t ShowEncInfoCp::GetEnclStatusFunc(uint16_t eid, uint32_t bufferSize, EnclStatusTable *table,
                                         Controller *controller) {
  appLog(AppLogLevel::INFO, "Entering ShowEncInfoCp::process");
  EnclSesConfig config;
  bool unusable = false;
  // Page 1 has to come first: its counts size the table and its headers locate the elements of
  // page 2.
  const int32_t status = getSesConfigPage(eid, &config, &unusable, controller);
  if (status != 0) {
    if (!unusable) {
      handleOuput(-1, format(kBasicReceiveFailed, kSesConfigPage, eid, static_cast<uint32_t>(status)));
    }
    return status;
  }
  countBasicElements(config, table);
  if (table->bothSlotKinds && getOutputMode() == OUTPUT_MODE_TEXT) {
    printCtMessage(CT_MSG_TEXT, kBothSlotKinds);
  }
  // More elements than the table holds: the counts only.
  if (table->tableSize > bufferSize) return 0;
  return readStatusPage(eid, kBasicReceiveFailed, config, table, false, controller);
}

int32_t ShowEncInfoCp::GetEnclExStatusFunc(uint16_t eid, uint32_t bufferSize,
                                           EnclStatusTable *table, Controller *controller) {
  EnclSesConfig config;
  bool unusable = false;
  const int32_t status = getSesConfigPage(eid, &config, &unusable, controller);
  if (status != 0) {
    if (!unusable) {
      handleOuput(-1, format(kReceiveFailed, kSesConfigPage, eid, static_cast<uint32_t>(status)));
    }
    return status;
  }
  countExtendedElements(config, table);
  // Takes off the head countExtendedElements added, leaving the bytes of the entries. For 10
  // elements that is 108 - 28 = 80, and the test below then compares 132 + 80 = 212.
  const uint32_t entries = table->tableSize - kBasicTableHead;
  // Too many elements is not an error: the answer is 0 with nothing filled, and the enclosure is
  // shown as an empty object.
  if (kExtendedTableHead + entries > bufferSize) return 0;
  return readStatusPage(eid, kReceiveFailed, config, table, true, controller);
}

// Failures that concern the enclosure become a status row and 0 is returned; an error is returned
// just when the table cannot be allocated.
int32_t ShowEncInfoCp::showEnclStatus(const ExtEnclEntry &entry, Controller *controller) {
  appLog(AppLogLevel::EVERYTHING, "Entering ShowEncInfoCp::process processing EnclShow status");
  const uint16_t eid = entry.deviceId;
  char title[40];
  std::snprintf(title, sizeof title, "Enclosure /c%d/e%d ", getCtrlId(), eid);
  if (entry.connector == 0xFF && (entry.enclType == 3 || entry.typeDetail == 5)) {
    addStatusRow(eid, -1, "Invalid command for requested device type");
    return 0;
  }
  if (entry.connector != 0xFF) {
    // sendReceiveDiagnostic refuses such an id too, but with a bare failure status; testing here
    // gives the row a text that names the cause.
    if (eid > kMaxTargetEid) {
      addStatusRow(eid, -1, "Enclosure device id is beyond what a pass-through request addresses");
      return 0;
    }
    std::unique_ptr<EnclStatusTable> table(new (std::nothrow) EnclStatusTable());
    if (table == nullptr) {
      handleOuput(-1, "Memory allocation Failed.");
      return kStatusSignedFailure;
    }
    json::Object status;
    const bool extended = form_ == Form::StatusExtended;
    const int32_t result = extended ? GetEnclExStatusFunc(eid, kTableRoom, table.get(), controller)
                                    : GetEnclStatusFunc(eid, kTableRoom, table.get(), controller);
    if (result != 0) {
      addStatusRow(eid, result, [result] {
        const std::string text = VWCliRootCp::getfwerrordescription(result);
        return text.empty() ? std::string("Failed to get Enclosure status Information") : text;
      }());
      return 0;
    }
    if (extended) {
      printEnclExStatus(*table, status);
    } else {
      printEnclStatus(*table, status);
    }
    (*responseData)[title] = status;
  }
  // Entries whose connector is 0xFF and which the first test let through arrive here with nothing
  // added. Anything already held in either collection suppresses the row.
  if (responseData->Empty() && detailedStatus->Empty()) {
    addStatusRow(eid, -1, "Could not retreive enclosure status.");
  }
  return 0;
}
