// RECEIVE DIAGNOSTIC RESULTS to an enclosure device: the SES pages 1, 2 and 0x0A of its
// elements (emu/vki/encl/encl_ses.h). Only an SES enclosure (type 2) answers; the allocation length
// of the CDB (bytes 3-4) cuts the reply.
#include "emu/vki/encl/encl_ses.h"

#include <array>
#include <cstring>
#include <string>

#include "emu/vki/pd/pd_info.h"
#include "emu/vki/pd/pd_scsi.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/sas_smp.h"
#include "wire/scsi/ses_pages.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

using Element = std::array<uint8_t, kSesElementSize>;

// One element type of an enclosure with its individual elements. The overall element is not stored
// here: the page builders add it, and sesApplyPage skips over it. The text is a bare pointer, so
// it has to be a string literal or something that lives as long.
struct Group {
  uint8_t type;
  const char *text;
  std::vector<Element> elements;
};

constexpr uint8_t kSesEnclosureType = 2;

// The result refers either into the enclosure's own state or to a static empty object, so it stays
// valid after the call as long as the enclosure does. Callers need no null check, and an absent
// "ses" behaves like one with every default.
const Json &sesOf(const Json &enclosure) {
  static const Json empty = Json::object();
  const Json *ses = findObject(enclosure, "ses");
  return ses != nullptr ? *ses : empty;
}

bool flag(const Json &o, const char *key) { return getBool(o, key, false); }

// The status mask doubles as the upper bound, so a status from the state cannot spill into the
// other bits of byte 0, where a default of OK applies when none is given.
uint8_t statusOf(const Json &element) {
  return static_cast<uint8_t>(getUnsigned(element, "status", kSesStatusOk, kSesElementStatusMask));
}

// The elements of one list: as given, or `count` elements of the default.
std::vector<Element> elementsOf(const Json &ses, const char *key, size_t count,
                                Element (*build)(const Json &, size_t)) {
  std::vector<Element> out;
  if (const Json *list = findArray(ses, key)) {
    // The type header of page 1 gives the number of elements in a single byte, so a longer list
    // could not be described.
    if (list->size() > 255) {
      throw StateError(std::string("\"ses\" \"") + key + "\" holds more than 255 elements");
    }
    for (size_t i = 0; i < list->size(); ++i) {
      if (!(*list)[i].is_object()) {
        throw StateError(std::string("an element of \"") + key + "\" is not an object");
      }
      // The position goes to the builder because some defaults depend on it, such as the nominal
      // voltage of a sensor or which electronics module reports.
      out.push_back(build((*list)[i], i));
    }
    // A list that is present wins over `count` even when it is empty. It then gives no elements,
    // and groupsOf leaves the whole group out.
    return out;
  }
  static const Json none = Json::object();
  for (size_t i = 0; i < count; ++i) out.push_back(build(none, i));
  return out;
}

Element plainElement(const Json &e, size_t) { return Element{statusOf(e), 0, 0, 0}; }

Element powerSupply(const Json &e, size_t) {
  Element el{statusOf(e), 0, 0, 0};
  el[2] = static_cast<uint8_t>((flag(e, "dc_over_current") ? 0x02 : 0) |
                               (flag(e, "dc_under_voltage") ? 0x04 : 0) |
                               (flag(e, "dc_over_voltage") ? 0x08 : 0));
  // The "off" read here is the member sesApplyPage writes for a power supply, so a stored request
  // to switch one off shows up in this bit.
  el[3] = static_cast<uint8_t>((flag(e, "dc_fail") ? 0x01 : 0) | (flag(e, "ac_fail") ? 0x02 : 0) |
                               (flag(e, "over_temperature") ? 0x08 : 0) |
                               (flag(e, "off") ? kSesOffBit : 0) |
                               (flag(e, "fail") ? kSesFailBit : 0));
  return el;
}

Element fan(const Json &e, size_t) {
  const uint8_t code = static_cast<uint8_t>(getUnsigned(e, "speed", 4, 7));
  // The actual speed in units of 10 rpm (11 bits), then the speed code.
  const uint16_t tens = static_cast<uint16_t>(code * 150);
  // The default code 4 makes 600 tens, 0x258, so byte 1 is 0x02 and byte 2 is 0x58: 6000 rpm. The
  // highest code 7 makes 1050, which still fits the 11 bits.
  return Element{statusOf(e), static_cast<uint8_t>(tens >> 8 & 0x07),
                 static_cast<uint8_t>(tens & 0xFF),
                 static_cast<uint8_t>(code | (flag(e, "off") ? kSesOffBit : 0) |
                                      (flag(e, "fail") ? kSesFailBit : 0))};
}

Element temperature(const Json &e, size_t) {
  const int64_t celsius = getSigned(e, "celsius", 25);
  // The sensor byte holds the temperature plus an offset of 20, so 25 degrees is sent as 45. The
  // range is checked before the cast, which would otherwise wrap a reading of 236 round to 0.
  if (celsius < -kSesTemperatureOffset || celsius > 255 - kSesTemperatureOffset) {
    throw StateError("a temperature sensor reads " + std::to_string(celsius) +
                     " degrees, outside -20 to 235");
  }
  const uint8_t flags = static_cast<uint8_t>(
      (flag(e, "ut_warning") ? kSesUnderWarningBit : 0) | (flag(e, "ut_failure") ? kSesUnderFailureBit : 0) |
      (flag(e, "ot_warning") ? kSesOverWarningBit : 0) | (flag(e, "ot_failure") ? kSesOverFailureBit : 0));
  return Element{statusOf(e), 0, static_cast<uint8_t>(celsius + kSesTemperatureOffset), flags};
}

Element voltage(const Json &e, size_t index) {
  // Without a value the first sensor reads 5 V and the others 12 V, which makes the two default
  // sensors of groupsOf a 5 V and a 12 V rail.
  const int64_t millivolts = getSigned(e, "millivolts", index == 0 ? 5000 : 12000);
  const int64_t units = millivolts / kSesMillivoltsPerUnit;
  if (units < INT16_MIN || units > INT16_MAX) {
    throw StateError("a voltage sensor reads " + std::to_string(millivolts) +
                     " mV, beyond what 16 bits of 10 mV hold");
  }
  // The reading is signed and goes out high byte first. 5000 mV is 500 units, 0x01F4; -5000 mV is
  // -500 units, sent in two's complement as 0xFE0C.
  const uint16_t raw = static_cast<uint16_t>(static_cast<int16_t>(units));
  const uint8_t flags = static_cast<uint8_t>(
      (flag(e, "crit_under") ? 0x01 : 0) | (flag(e, "crit_over") ? 0x02 : 0) |
      (flag(e, "warn_under") ? 0x04 : 0) | (flag(e, "warn_over") ? 0x08 : 0));
  return Element{statusOf(e), flags, static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw)};
}

Element alarm(const Json &e, size_t) {
  const uint8_t tone = static_cast<uint8_t>(getUnsigned(e, "tone", 0, 0x0F));
  // The tone takes the low four bits and the mute flag sits above them: muted with tone 2 gives
  // 0x42.
  return Element{statusOf(e), 0, 0, static_cast<uint8_t>((flag(e, "muted") ? 0x40 : 0) | tone)};
}

Element communicationPort(const Json &e, size_t) {
  return Element{statusOf(e), 0, 0, static_cast<uint8_t>(flag(e, "disabled") ? kSesDisabledBit : 0)};
}

// The first module is the one that reports, unless the state says otherwise.
Element servicesElectronics(const Json &e, size_t index) {
  return Element{statusOf(e), 0, static_cast<uint8_t>(getBool(e, "report", index == 0) ? 0x01 : 0),
                 0};
}

// The slot elements, from the drives in the slots: their health, the locate the controller
// runs on them and, for array device slots, what the configuration makes of them (a hot spare,
// a member of a critical or failed array, a rebuild).
std::vector<Element> slotElements(const ConfigModel &m, const CfgEnclosure &e, bool arraySlots) {
  // The slots start as not installed, and only the drives found below change that. The vector has
  // exactly one element per slot, which sesAdditionalStatusPage relies on when it looks up the
  // drive by element number.
  std::vector<Element> slots(e.slots, Element{kSesStatusNotInstalled, 0, 0, 0});
  for (const CfgDrive &d : m.drives) {
    if (d.enclosure != e.deviceId || d.slot >= slots.size()) continue;
    Element &el = slots[d.slot];
    // Only the failed and unconfigured-bad states count as critical here. A rebuilding drive stays
    // OK and is told apart by its own bit in byte 1.
    const bool bad = d.fwState == VX_PD_STATE_FAILED || d.fwState == VX_PD_STATE_UNCONFIGURED_BAD;
    el[0] = bad ? kSesStatusCritical : kSesStatusOk;
    if (getBool(*d.json, "locate", false)) el[2] |= kSesSlotIdent;
    // Byte 1 means different things in the two slot types: an address in a device slot, array
    // flags in an array device slot. The flags must therefore not be added to a device slot.
    if (!arraySlots) {
      el[1] = d.slot; // a device slot's address
      continue;
    }
    if (d.spareIndex >= 0) el[1] |= kSesSlotHotSpare;
    if (d.fwState == VX_PD_STATE_REBUILD) el[1] |= kSesSlotRebuildRemap;
    for (const CfgLd &ld : m.lds) {
      for (const CfgSpan &span : ld.spans) {
        // A negative array index marks a drive that belongs to no array, and it must not match a
        // span. The search does not stop at the first match, since several logical drives may use
        // one array; the bits add up, so a drive can show both a failed and a critical array.
        if (d.arrayIndex < 0 || span.arrayIndex != d.arrayIndex) continue;
        if (ld.state == VX_LD_STATE_OFFLINE) el[1] |= kSesSlotInFailedArray;
        if (ld.state == VX_LD_STATE_DEGRADED || ld.state == VX_LD_STATE_PARTIALLY_DEGRADED) {
          el[1] |= kSesSlotInCriticalArray;
        }
      }
    }
  }
  return slots;
}

// The groups of an enclosure in page order. The configuration, status, threshold and additional
// status pages and sesApplyPage all walk this list, so their elements line up without further
// bookkeeping. A change of order or count has to be made here and not in a single page, or a
// reader of page 1 would misplace the elements of the others.
std::vector<Group> groupsOf(const ConfigModel &m, const CfgEnclosure &e) {
  const Json &j = *e.json;
  const Json &ses = sesOf(j);
  std::vector<Group> groups;
  const std::string slotType = getString(ses, "slot_type", "array");
  if (slotType != "array" && slotType != "device" && slotType != "both") {
    throw StateError("\"slot_type\" " + shownText(slotType) + " is not array, device or both");
  }
  // With "both" the same slots appear twice, first as array device slots and then as device slots.
  // An enclosure without slots has neither group.
  if (e.slots != 0) {
    if (slotType != "device") groups.push_back({kSesArrayDeviceSlot, "Drive Slots", slotElements(m, e, true)});
    if (slotType != "array") groups.push_back({kSesDeviceSlot, "Device Slots", slotElements(m, e, false)});
  }
  // A type without elements gets no group at all, hence no type header on page 1 and no overall
  // element on the status page.
  auto add = [&groups](uint8_t type, const char *text, std::vector<Element> elements) {
    if (!elements.empty()) groups.push_back({type, text, std::move(elements)});
  };
  add(kSesPowerSupply, "Power Supplies",
      elementsOf(ses, "power_supplies", sesElementCount(j, SesKind::PowerSupply), powerSupply));
  add(kSesCooling, "Cooling Fans", elementsOf(ses, "fans", sesElementCount(j, SesKind::Fan), fan));
  add(kSesTemperatureSensor, "Temperature Sensors",
      elementsOf(ses, "temperature_sensors", sesElementCount(j, SesKind::Temperature), temperature));
  add(kSesVoltageSensor, "Voltage Sensors", elementsOf(ses, "voltage_sensors", 2, voltage));
  add(kSesDoor, "Door Locks", elementsOf(ses, "doors", 0, plainElement));
  add(kSesAudibleAlarm, "Audible Alarms",
      elementsOf(ses, "alarms", sesElementCount(j, SesKind::Alarm), alarm));
  add(kSesServicesElectronics, "Enclosure Services Controller",
      elementsOf(ses, "ses_electronics", sesElementCount(j, SesKind::ServicesElectronics),
                 servicesElectronics));
  add(kSesSccElectronics, "SCC Controller", elementsOf(ses, "scc_electronics", 0, plainElement));
  add(kSesEnclosure, "Enclosure", elementsOf(ses, "chassis", 1, plainElement));
  add(kSesCommunicationPort, "Communication Ports", elementsOf(ses, "comm_ports", 0, communicationPort));
  return groups;
}

void putLength(std::vector<uint8_t> &page) {
  // The length field counts what follows the page header, high byte first: 300 bytes after it give
  // 0x01 0x2C. The page must be complete before this runs, because anything appended later would
  // not be counted.
  const size_t length = page.size() - kSesPageHeaderSize;
  page[kSesPageLength] = static_cast<uint8_t>(length >> 8);
  page[kSesPageLength + 1] = static_cast<uint8_t>(length);
}

void putBig(std::vector<uint8_t> &page, size_t at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    // The most significant byte goes first. With a width of 8, the first byte is the value shifted
    // right by 56 and the last is unshifted. The page must already be long enough, as nothing is
    // grown here.
    page[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
  }
}

size_t allocationOf(const ScsiExchange &s) { return size_t(s.cdb.u8(3)) << 8 | s.cdb.u8(4); }

// Pages are served by SES enclosures only.
uint8_t servePage(ScsiExchange &s, std::vector<uint8_t> (*build)(const ConfigModel &,
                                                                 const CfgEnclosure &)) {
  // The null test has to come first, since a request may address a device that is not an
  // enclosure. Such a device and an enclosure of another type get the same answer, an illegal
  // request with invalid opcode.
  if (s.enclosure == nullptr || s.enclosure->type != kSesEnclosureType) {
    return s.checkCondition(scsi::kSenseIllegalRequest, scsi::kAscInvalidOpcode, 0);
  }
  const std::vector<uint8_t> page = build(s.model, *s.enclosure);
  // The whole page is built first and its length field describes all of it. The allocation length
  // is passed separately, so a short read still tells the reader how much to ask for.
  return s.reply(page.data(), page.size(), allocationOf(s));
}

uint8_t configPage(ScsiExchange &s) { return servePage(s, sesConfigPage); }
uint8_t statusPage(ScsiExchange &s) { return servePage(s, sesStatusPage); }
uint8_t additionalPage(ScsiExchange &s) { return servePage(s, sesAdditionalStatusPage); }

const ScsiCdbRegistration configRegistration(scsi::kReceiveDiagnostic, kSesConfigPage, configPage);
const ScsiCdbRegistration statusRegistration(scsi::kReceiveDiagnostic, kSesStatusPage, statusPage);
const ScsiCdbRegistration additionalRegistration(scsi::kReceiveDiagnostic, kSesAdditionalStatusPage,
                                                 additionalPage);

} // namespace

// How many elements of a kind the enclosure has. groupsOf takes its default counts from here and
// the enclosure list its count fields, which keeps the two views in step. An explicit element list
// decides; otherwise the plain count member does, and then the fallback.
uint8_t sesElementCount(const Json &enclosure, SesKind kind) {
  static const struct {
    SesKind kind;
    const char *list;
    const char *count;
    uint8_t fallback;
  } kKinds[] = {
      {SesKind::PowerSupply, "power_supplies", "psu", 2},
      {SesKind::Fan, "fans", "fans", 3},
      {SesKind::Temperature, "temperature_sensors", "temp_sensors", 2},
      {SesKind::Alarm, "alarms", "alarms", 1},
      {SesKind::ServicesElectronics, "ses_electronics", "sims", 1},
  };
  for (const auto &k : kKinds) {
    if (k.kind != kind) continue;
    if (const Json *list = findArray(sesOf(enclosure), k.list)) {
      // The count is capped rather than refused here; elementsOf is where a list of more than 255
      // elements raises the error.
      return static_cast<uint8_t>(list->size() < 255 ? list->size() : 255);
    }
    return static_cast<uint8_t>(getUnsigned(enclosure, k.count, k.fallback, 255));
  }
  // A kind missing from the table counts as having no elements.
  return 0;
}

std::vector<uint8_t> sesConfigPage(const ConfigModel &m, const CfgEnclosure &e) {
  const Json &ses = sesOf(*e.json);
  const std::vector<Group> groups = groupsOf(m, e);
  const std::vector<uint8_t> vendor = hexBytes(getString(ses, "vendor_bytes", "56580001"), "vendor_bytes");
  // The descriptor length is one byte and covers the standard descriptor as well as the vendor
  // bytes, so the latter have to stay well short of 255.
  if (vendor.size() > 200) throw StateError("\"vendor_bytes\" holds more than 200 bytes");
  VX_PD_INFO info;
  buildEnclosurePdInfo(m, e, info);

  std::vector<uint8_t> page(kSesTypeHeadersAfter + kSesStandardDescriptorLength, 0);
  page[0] = kSesConfigPage;
  page[kSesEnclDescriptor] = 0x11; // one enclosure services process, this one
  // "header_count" and "descriptor_length" change only what the page claims. The headers and
  // vendor bytes that follow are written as they are, so a state can make the two disagree.
  page[kSesTypeHeaderCount] =
      static_cast<uint8_t>(getUnsigned(ses, "header_count", groups.size(), 255));
  page[kSesEnclDescriptorLength] = static_cast<uint8_t>(
      getUnsigned(ses, "descriptor_length", kSesStandardDescriptorLength + vendor.size(), 255));
  putBig(page, 12, e.sasAddress, 8);
  // Vendor, product and revision as the enclosure's INQUIRY data gives them.
  std::memcpy(page.data() + 20, info.inquiry_data + kVxInquiryVendorOffset, 28);
  page.insert(page.end(), vendor.begin(), vendor.end());
  // The type headers come first as one block and the texts after them in the same order, hence two
  // passes. The texts carry no terminator; a reader separates them by the lengths in the headers.
  // The element count leaves out the overall element.
  for (const Group &g : groups) {
    const uint8_t header[kSesTypeHeaderSize] = {g.type, static_cast<uint8_t>(g.elements.size()), 0,
                                                static_cast<uint8_t>(std::strlen(g.text))};
    page.insert(page.end(), header, header + sizeof header);
  }
  for (const Group &g : groups) page.insert(page.end(), g.text, g.text + std::strlen(g.text));
  putLength(page);
  return page;
}

std::vector<uint8_t> sesStatusPage(const ConfigModel &m, const CfgEnclosure &e) {
  std::vector<uint8_t> page(kSesStatusElements, 0);
  page[0] = kSesStatusPage;
  uint8_t summary = 0;
  for (const Group &g : groupsOf(m, e)) {
    page.insert(page.end(), kSesElementSize, 0); // the overall element
    for (const Element &el : g.elements) {
      page.insert(page.end(), el.begin(), el.end());
      // Each element adds its own bit, so an enclosure with one critical and one noncritical
      // element reports both. Other statuses, such as OK and not installed, leave the summary
      // alone.
      switch (el[0] & kSesElementStatusMask) {
      case kSesStatusUnrecoverable: summary |= kSesSummaryUnrecoverable; break;
      case kSesStatusCritical: summary |= kSesSummaryCritical; break;
      case kSesStatusNonCritical: summary |= kSesSummaryNonCritical; break;
      default: break;
      }
    }
  }
  page[kSesSummaryByte] = summary;
  putLength(page);
  return page;
}

namespace {

// The additional status of one slot element: the drive's ports in it (one PHY descriptor per
// port, attached to the PHY its parent links it on), or an empty slot's one PHY with nothing
// attached.
std::vector<uint8_t> slotDescriptor(const ConfigModel &m, const CfgDrive *d, uint8_t slot,
                                    uint8_t elementIndex) {
  constexpr uint8_t kEndDevice = 1 << 4;
  // A second SAS address is the sign of a dual-ported drive, which then gets two PHY descriptors.
  const size_t phys = d != nullptr && d->secondSasAddress != 0 ? 2 : 1;
  std::vector<uint8_t> entry(kSesAdditionalHeaderSize + kSesAdditionalPhySize * phys, 0);
  entry[0] = kSesAdditionalEip | kSesAdditionalSas;
  // The length does not count the first two bytes of the entry, this one included.
  entry[1] = static_cast<uint8_t>(entry.size() - 2);
  entry[3] = elementIndex;
  entry[4] = static_cast<uint8_t>(phys);
  entry[7] = slot;
  // For an empty slot the loop does not run and its one PHY descriptor stays all zero.
  for (size_t p = 0; p < phys && d != nullptr; ++p) {
    const size_t at = kSesAdditionalHeaderSize + kSesAdditionalPhySize * p;
    entry[at] = kEndDevice;
    entry[at + 3] = d->targetProtocols;
    uint64_t attached = 0;
    for (const TopoAttachment &a : d->attachments) {
      // Port p is matched with the attachment on path p. The attached address is the expander's
      // or, on a direct link, the host's; without a match it stays 0.
      if (a.path != p) continue;
      attached = a.viaExpander ? m.topology->expanders[a.expander].sasAddress : m.topology->hostSasAddress;
    }
    putBig(entry, at + 4, attached, 8);
    putBig(entry, at + 12, p == 0 ? d->sasAddress : d->secondSasAddress, 8);
    entry[at + 20] = static_cast<uint8_t>(p);
  }
  return entry;
}

// The additional status of an enclosure services electronics module: the PHY of the SES
// device on its side of the enclosure (module 0 the first, module 1 the second of an enclosure
// with two), an expander's virtual PHY where one carries it (a device of its own on a PHY of
// the owner: its PHY 0); a module without an SES device of its own has no PHY.
std::vector<uint8_t> electronicsDescriptor(const CfgEnclosure &e, size_t module, uint8_t elementIndex) {
  // Only the first two modules can have an SES device. Any further one gets address 0 and so no
  // PHY.
  const uint64_t address = module == 0 ? e.sasAddress : module == 1 ? e.secondSasAddress : 0;
  const size_t phys = address != 0 ? 1 : 0;
  std::vector<uint8_t> entry(kSesAdditionalHeaderSize + kSesAdditionalElectronicsPhySize * phys, 0);
  entry[0] = kSesAdditionalEip | kSesAdditionalSas;
  entry[1] = static_cast<uint8_t>(entry.size() - 2);
  entry[3] = elementIndex;
  entry[kSesAdditionalPhyCount] = static_cast<uint8_t>(phys);
  entry[kSesAdditionalDescriptorType] = kSesAdditionalElectronicsType;
  // Without a PHY the entry ends after its header, so the writes below would fall outside it.
  if (phys == 0) return entry;
  const size_t at = kSesAdditionalHeaderSize;
  for (const TopoAttachment &a : e.attachments) {
    if (a.path == module) entry[at] = a.viaExpander ? a.phy : 0;
  }
  // Neither index byte refers to another element. Zero would not do, as it is a valid element
  // index.
  entry[at + 2] = kSesNoElementIndex;
  entry[at + 3] = kSesNoElementIndex;
  putBig(entry, at + 4, address, 8);
  return entry;
}

} // namespace

std::vector<uint8_t> sesAdditionalStatusPage(const ConfigModel &m, const CfgEnclosure &e) {
  // The pointers lead into m.drives and hold only while the model is unchanged. When two drives
  // claim one slot the later one stands, as it does in the enclosure list.
  std::vector<const CfgDrive *> inSlot(e.slots, nullptr);
  for (const CfgDrive &d : m.drives) {
    if (d.enclosure == e.deviceId && d.slot < inSlot.size()) inSlot[d.slot] = &d;
  }
  std::vector<uint8_t> page(kSesStatusElements, 0);
  page[0] = kSesAdditionalStatusPage;
  // Element indexes count the individual elements of every kind in page-1 order.
  size_t index = 0;
  for (const Group &g : groupsOf(m, e)) {
    const bool slots = g.type == kSesArrayDeviceSlot || g.type == kSesDeviceSlot;
    const bool electronics = g.type == kSesServicesElectronics;
    // Only slots and electronics modules get a descriptor. A slot group has e.slots elements, the
    // size of inSlot, so the lookup by i stays in range.
    for (size_t i = 0; (slots || electronics) && i < g.elements.size(); ++i) {
      const uint8_t elementIndex = static_cast<uint8_t>(index + i);
      const std::vector<uint8_t> entry = slots
                                             ? slotDescriptor(m, inSlot[i], static_cast<uint8_t>(i), elementIndex)
                                             : electronicsDescriptor(e, i, elementIndex);
      page.insert(page.end(), entry.begin(), entry.end());
    }
    // Kinds without descriptors still take up indexes. With 24 array slots and the default 2
    // supplies, 3 fans, 2 temperature and 2 voltage sensors and 1 alarm, the first electronics
    // module has index 34.
    index += g.elements.size();
  }
  putLength(page);
  return page;
}

namespace {

struct Thresholds {
  int64_t highCritical, highWarning, lowWarning, lowCritical; // degrees Celsius
};

Thresholds thresholdsOf(const Json &ses) {
  static const Json none = Json::object();
  const Json *t = findObject(ses, "thresholds");
  const Json &j = t != nullptr ? *t : none;
  // The defaults apply to each limit separately, so a state may give just one of them.
  return {getSigned(j, "high_critical", 60), getSigned(j, "high_warning", 50),
          getSigned(j, "low_warning", 5), getSigned(j, "low_critical", 0)};
}

uint8_t encodedTemperature(int64_t celsius) {
  const int64_t v = celsius + kSesTemperatureOffset;
  // A limit out of range is clamped, unlike a sensor reading, which raises an error: 60 becomes
  // 80, -30 becomes 0 and 300 becomes 255.
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The elements of a list as the state holds them, or `count` empty ones when it has none.
Json listOf(const Json &ses, const char *key, size_t count) {
  // The list is returned by value, so sesApplyPage can edit it without touching the state. The
  // empty objects made below stand for elements with every default.
  if (const Json *list = findArray(ses, key)) return *list;
  Json out = Json::array();
  for (size_t i = 0; i < count; ++i) out.push_back(Json::object());
  return out;
}

} // namespace

SesTemperatureFlags sesTemperatureFlags(const Json &ses, int64_t celsius) {
  const Thresholds t = thresholdsOf(ses);
  // The limits themselves count as reached. With the defaults, 50 degrees is a high warning only,
  // while 60 sets both the warning and the critical flag.
  return {celsius >= t.highWarning, celsius >= t.highCritical, celsius <= t.lowWarning,
          celsius <= t.lowCritical};
}

std::vector<uint8_t> sesThresholdPage(const ConfigModel &m, const CfgEnclosure &e) {
  const Thresholds t = thresholdsOf(sesOf(*e.json));
  const uint8_t sensor[kSesElementSize] = {encodedTemperature(t.highCritical), encodedTemperature(t.highWarning),
                                           encodedTemperature(t.lowWarning), encodedTemperature(t.lowCritical)};
  std::vector<uint8_t> page(kSesStatusElements, 0);
  page[0] = kSesThresholdPage;
  for (const Group &g : groupsOf(m, e)) {
    const bool temperature = g.type == kSesTemperatureSensor;
    // The loop runs once more than there are elements, to cover the overall element. All
    // temperature sensors share one set of limits, and the overall element repeats it; the other
    // kinds send zeros to keep their places.
    for (size_t i = 0; i <= g.elements.size(); ++i) {
      if (temperature) {
        page.insert(page.end(), sensor, sensor + sizeof sensor);
      } else {
        page.insert(page.end(), kSesElementSize, 0);
      }
    }
  }
  putLength(page);
  return page;
}

// Applies a status or threshold page sent to the enclosure. The result is a changed copy of its
// "ses" object in *ses; the enclosure itself is left as it was, so keeping the change is up to the
// caller. False means the page is too short or claims more bytes than were given, and *ses is then
// untouched.
bool sesApplyPage(const ConfigModel &m, const CfgEnclosure &e, const uint8_t *page, size_t size,
                  Json *ses) {
  // This has to precede the reading of the length field, which lies in the bytes it checks for.
  if (size < kSesStatusElements) return false;
  const size_t length = (size_t{page[kSesPageLength]} << 8 | page[kSesPageLength + 1]) + kSesPageHeaderSize;
  if (length > size) return false;
  *ses = sesOf(*e.json);
  size_t at = kSesStatusElements;
  for (const Group &g : groupsOf(m, e)) {
    const size_t elements = g.elements.size() + 1; // the overall element first
    // A group that does not fit completely is not applied, but the groups before it are kept and
    // the call succeeds.
    if (at + elements * kSesElementSize > length) return true; // a page may stop early
    const uint8_t *overall = page + at;
    if (page[0] == kSesStatusPage && g.type == kSesPowerSupply) {
      Json supplies = listOf(*ses, "power_supplies", g.elements.size());
      for (size_t i = 0; i < g.elements.size(); ++i) {
        const uint8_t *el = page + at + (i + 1) * kSesElementSize;
        // The element's own select bit takes precedence over the overall element's. If neither is
        // set the supply keeps its setting.
        const uint8_t *control = (el[0] & kSesSelectBit) != 0 ? el : (overall[0] & kSesSelectBit) != 0 ? overall : nullptr;
        if (control == nullptr) continue;
        // The page carries a request to be on while the state stores "off", hence the inversion: a
        // selected supply with the bit clear is switched off.
        supplies[i]["off"] = (control[3] & kSesRequestOnBit) == 0;
      }
      (*ses)["power_supplies"] = supplies;
    }
    // Only the overall element is read, because the state holds one set of limits for all sensors.
    // Taking the offset off again reverses encodedTemperature: 80 is stored as 60 degrees.
    if (page[0] == kSesThresholdPage && g.type == kSesTemperatureSensor) {
      (*ses)["thresholds"] = Json{{"high_critical", int64_t{overall[0]} - kSesTemperatureOffset},
                                  {"high_warning", int64_t{overall[1]} - kSesTemperatureOffset},
                                  {"low_warning", int64_t{overall[2]} - kSesTemperatureOffset},
                                  {"low_critical", int64_t{overall[3]} - kSesTemperatureOffset}};
    }
    // This step is needed for the ignored groups too, as it is what finds the start of the next
    // one.
    at += elements * kSesElementSize;
  }
  return true;
}

} // namespace emu
