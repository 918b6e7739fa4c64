// ShowDrvOpStatus: the forms that are no progress query: show errorcounters (the firmware's
// drive and slot counters, named empty slots included), show phyerrorcounters (the PHY
// counters the drive keeps: SAS port page, SATA PHY event log) and show smart (the raw
// SMART data in hexadecimal).
#include <cstdio>
#include <memory>
#include <string>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/drive/drv_op_status_cp.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/drive/pd_error_stats.h"
#include "dispatch/cp_controller.h"
#include "model/encl_slot_id.h"
#include "model/physical_device.h"
#include "wire/vki/vx_pd_info.h"

namespace {

// The parsers receive this size as the bound of the buffer from getDrvErrCounters, which reports
// no length of its own. The buffer therefore has to hold at least 512 bytes.
constexpr size_t kLogSize = 512;
constexpr size_t kSmartSize = 512;
constexpr size_t kSataFirstRecord = 4;
constexpr size_t kSasPhyCountAt = 11;
constexpr size_t kSasFirstDescriptor = 12;
// Counted from the start of a descriptor, not of the page; four counters of 4 bytes follow, up to
// byte 48.
constexpr size_t kSasCountersAt = 32;
constexpr uint16_t kSataVendorBit = 0x8000;

struct SataPhyEventName {
  uint16_t id;
  const char *name;
};

// The search stops at the null name, so new entries belong above the last row. Identifiers are the
// low 12 bits of a record's word, without length or vendor bits.
const SataPhyEventName SataPhyEventNames[] = {
    {0x002, "Response for data FIS"},
    {0x003, "Response for device-to-host data FIS"},
    {0x004, "Response for host-to-device data FIS"},
    {0x005, "Response for non-data FIS"},
    {0x006, "Response for device-to-host non-data FIS"},
    {0x007, "Response for host-to-device non-data FIS"},
    {0x008, "Device-to-host non-data FIS retries"},
    {0x009, "Transition from drive PHYRDY to drive PHYRDYn"},
    {0x00A, "Signature device-to-host register FISes due to COMRESET"},
    {0x00B, "CRC errors within host-to-device FIS"},
    {0x00D, "Non CRC errors within host-to-device FIS"},
    {0x00F, "Response for host-to-device data FIS, CRC"},
    {0x010, "Response for host-to-device data FIS, non-CRC"},
    {0x012, "Response for host-to-device non-data FIS, CRC"},
    {0x013, "Response for host-to-device non-data FIS, non-CRC"},
    {0xC00, "PM: host-to-device non-data FIS, R_ERR(p) due to collision"},
    {0xC01, "PM: signature register - device-to-host FISes"},
    {0xC02, "PM: corrupts CRC propagation of device-to-host FISes"},
    {0, nullptr},
};

// The first bytes are widened before the shift, since a byte promoted to int could overflow when
// moved up by 24. The bytes 00 00 01 02 give 258.
uint32_t bigEndian32(const uint8_t *p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The format has to take exactly one long, which is why the value is cast before the call.
std::string longText(const char *format, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<long>(value));
  return text;
}

}  // namespace

// Accepts a whole record word as well as a bare identifier: 0x200A is masked to 0x00A and finds
// the same name.
const char *ShowDrvOpStatus::getSataPhyEventName(uint16_t id) {
  for (const SataPhyEventName *row = SataPhyEventNames; row->name != nullptr; ++row) {
    if (row->id == (id & 0xFFF)) return row->name;
  }
  return nullptr;
}

std::string ShowDrvOpStatus::getPhyErrorLegend() {
  return "PhyNO-Phy Number |InvalDwdCnt-Invalid dword count |\nRungDispartyErrCnt-Running "
         "Disparity count |LosOfDwrdSynCnt-Loss of dword count |\nPhyResetPrbCnt-Phy reset prob "
         "count\n";
}

// Null means that none of the three counter forms was requested.
const char *ShowDrvOpStatus::counterFormDescription(const KeyValueList &options) {
  if (options.countKey(TOKEN_PHY_ERROR_COUNTERS) > 0) return "Show Phy Error Counters";
  if (options.countKey(TOKEN_SMART) > 0) return "Show Drive Smart Information";
  if (options.countKey(TOKEN_ERRORCOUNTERS) > 0) return "Show Drive/Cable Error Counters";
  return nullptr;
}

// Only whole records inside the log are read; a record whose value would run past it ends the
// list.
void ShowDrvOpStatus::sataPhyEvents(const uint8_t *log, size_t size, json::Object &events) {
  json::Array details;
  for (size_t at = kSataFirstRecord; at + 2 <= size;) {
    // Records are little-endian: the bytes 0A 20 form 0x200A. A word of 0 marks the end of the
    // list.
    const uint16_t word = static_cast<uint16_t>(log[at] | log[at + 1] << 8);
    if (word == 0) break;
    // Bits 12 to 14 hold the value's length in 2-byte units. For 0x200A that is 2 units, so 4
    // value bytes follow and the next record starts 6 bytes further on.
    const size_t length = ((word >> 12) & 7) * 2;
    if (at + 2 + length > size) break;
    uint64_t value = 0;
    for (size_t b = 0; b < length; ++b) value |= uint64_t{log[at + 2 + b]} << (8 * b);
    const bool vendor = (word & kSataVendorBit) != 0;
    const uint16_t id = word & 0xFFF;
    // A vendor record skips the table, because its number may equal a listed one with another
    // meaning. Records without a name go to "Details" with their raw fields, except identifier 1,
    // which is left out.
    const char *name = vendor ? nullptr : getSataPhyEventName(id);
    if (name != nullptr) {
      events[name] = json::String(longText("%ld", static_cast<int32_t>(value)));
    } else if (id != 1) {
      char idText[16];
      std::snprintf(idText, sizeof idText, "0x%x", id);
      json::Object row;
      row["ID"] = json::String(idText);
      row["Vendor"] = json::Long(vendor ? 1 : 0);
      row["Data Length"] = json::Long(static_cast<int32_t>(length));
      row["Value"] = json::String(longText("%4ld", static_cast<int32_t>(value)));
      details.Insert(json::UnknownElement(row));
    }
    at += 2 + length;
  }
  if (!details.Empty()) events["Details"] = details;
}

// As many descriptors as the page names and holds whole.
void ShowDrvOpStatus::sasPhyCounters(const uint8_t *log, size_t size, json::Array &rows) {
  // Guards the read of the count byte at offset 11.
  if (size <= kSasPhyCountAt) return;
  const uint32_t phys = log[kSasPhyCountAt];
  size_t at = kSasFirstDescriptor;
  // The count comes from the drive, so the size check also limits the loop: a descriptor has to
  // have all 48 bytes inside the buffer. At offset 12 that means the page must reach byte 60.
  for (uint32_t phy = 0; phy < phys && at + kSasCountersAt + 16 <= size; ++phy) {
    const uint8_t *d = log + at;
    json::Object row;
    row["PhyNo"] = json::Long(static_cast<int32_t>(phy));
    row["InvalDwdCnt"] = json::UInt64(bigEndian32(d + 32), json::FORMAT_INTEGER);
    row["RungDispartyErrCnt"] = json::UInt64(bigEndian32(d + 36), json::FORMAT_INTEGER);
    row["LosOfDwrdSynCnt"] = json::UInt64(bigEndian32(d + 40), json::FORMAT_INTEGER);
    row["PhyResetPrbCnt"] = json::UInt64(bigEndian32(d + 44), json::FORMAT_INTEGER);
    rows.Insert(json::UnknownElement(row));
    // Byte 3 holds the length of what follows the descriptor's first 4 bytes: 44 moves on by 48.
    // Even a length of 0 moves on by 4.
    at += size_t{d[3]} + 4;
  }
}

void ShowDrvOpStatus::showMissingSlots(CpController *controller, ArrayList<EnclSlotId *> &absent) {
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  for (uint16_t i = 0; i < absent.getCount(); ++i) {
    // Takes ownership of the entry and deletes it at the end of this pass, on the error path too.
    // The caller must not use or free the listed objects afterwards.
    std::unique_ptr<EnclSlotId> slot(absent.get(i));
    if (!slot) continue;
    const std::string name = driveAddressText(getCtrlId(), slot->getEnclId(), slot->getSlotId());
    appLog(AppLogLevel::EVERYTHING, "ShowDrvOpStatus::process processing for drive=%s", name.c_str());
    uint16_t count = 0;
    const uint32_t status = readSlotErrorCount(device, slot->getEnclId(), slot->getSlotId(), &count);
    appLog(AppLogLevel::EVERYTHING, "ShowDrvOpStatus::process get DCMD_PD_ERROR_STATS=%d",
           static_cast<int32_t>(status));
    // A slot that cannot be read is noted with its error, and the remaining slots are still
    // processed.
    if (status != 0) {
      noteDrive(name, fwErrorMessage(status), status);
      continue;
    }
    json::Object row;
    row["Drive"] = json::String(name);
    // There is no drive to ask here, so only the slot's counter is a number.
    row["Error counter for Drive"] = json::String("-");
    row["Error counter for Slot"] = json::Long(count);
    errorCounterRows.Insert(json::UnknownElement(row));
    noteDrive(name, "-", 0);
  }
}

// Serves one form per call, the first that matches. True means that the request was handled, even
// if reading failed and only an error was noted; false leaves the drive to the caller.
bool ShowDrvOpStatus::showOtherForm(const KeyValueList &options, PhysicalDevice *pd,
                                    const std::string &name) {
  if (options.countKey(TOKEN_PHY_ERROR_COUNTERS) > 0) {
    showPhyErrorCounters(pd, name);
    return true;
  }
  if (options.countKey(TOKEN_ERRORCOUNTERS) > 0) {
    uint32_t driveCount = 0, slotCount = 0;
    const uint32_t status = pd->getPdErrStatCounts(&driveCount, &slotCount);
    if (status == 0) {
      json::Object row;
      row["Drive"] = json::String(name);
      row["Error counter for Drive"] = json::UInt64(driveCount, json::FORMAT_INTEGER);
      row["Error counter for Slot"] = json::UInt64(slotCount, json::FORMAT_INTEGER);
      errorCounterRows.Insert(json::UnknownElement(row));
    }
    // Noted on success as well as failure, while the counter row above exists only for a
    // successful read.
    noteDrive(name, status != 0 ? fwErrorMessage(status) : "-", status);
    return true;
  }
  if (options.countKey(TOKEN_SMART) > 0) {
    showSmart(pd, name);
    return true;
  }
  return false;
}

void ShowDrvOpStatus::showPhyErrorCounters(PhysicalDevice *pd, const std::string &name) {
  uint8_t interface = 0;
  // A failed interface query is treated like an unsupported interface. The interface has to be
  // known here because it decides which parser reads the buffer.
  if (pd->getDeviceInterface(&interface) != 0 ||
      (interface != VX_PD_INTERFACE_SAS && interface != VX_PD_INTERFACE_SATA)) {
    noteDrive(name, "phy error counters is not supported for the device", static_cast<uint32_t>(-1));
    return;
  }
  uint8_t *raw = nullptr;
  const uint32_t status = pd->getDrvErrCounters(&raw);
  // Owns the array before the status is checked, so it is released on every return path.
  std::unique_ptr<uint8_t[]> log(raw);
  if (status != 0 || !log) {
    // A null buffer with status 0 is reported as kStatusFailure; otherwise the row would carry a
    // success code beside the failure text.
    buildDriveStatusRow(name, "failed reading drive phy error counters", status != 0 ? status : kStatusFailure);
    overallStatus = kStatusByteFailure;
    return;
  }
  if (interface == VX_PD_INTERFACE_SATA) {
    json::Object events;
    sataPhyEvents(log.get(), kLogSize, events);
    (*responseData)[name] = events;
    return;
  }
  json::Array rows;
  sasPhyCounters(log.get(), kLogSize, rows);
  // Set once a drive has delivered SAS rows and not cleared here, so a later drive without rows
  // does not suppress the legend.
  if (!rows.Empty()) sasPhyTable = true;
  (*responseData)[name] = rows;
}

void ShowDrvOpStatus::showSmart(PhysicalDevice *pd, const std::string &name) {
  uint8_t interface = 0;
  if (pd->getDeviceInterface(&interface) != 0 ||
      (interface != VX_PD_INTERFACE_SAS && interface != VX_PD_INTERFACE_SATA)) {
    noteDrive(name, "Command is supported for SATA and SAS drives only", static_cast<uint32_t>(-1));
    return;
  }
  uint8_t data[kSmartSize] = {0};
  const uint32_t status = pd->PdSmartInfo(data, sizeof data, interface);
  if (status == 0) {
    std::string hex;
    // Each byte takes three characters, two digits and a blank, so 512 bytes need 1536. The small
    // buffer has a fourth place for the terminator: 0x0A is written as "0a ".
    hex.reserve(3 * sizeof data);
    char byte[4];
    for (uint8_t b : data) {
      std::snprintf(byte, sizeof byte, "%02x ", b);
      hex += byte;
    }
    (*responseData)["Smart Data Info " + name] = json::String(hex, json::FORMAT_LONG_TEXT);
    *operationName = "Show Drive Smart Info";
  }
  noteDrive(name, status != 0 ? fwErrorMessage(status) : "-", status);
}

// Has to run after the drives and empty slots have been processed, because it publishes the rows
// they collected in one table. Without rows the "Error Counters" key is not created, and the
// legend appears only with a SAS table.
void ShowDrvOpStatus::finishCounterForms() {
  if (!errorCounterRows.Empty()) (*responseData)["Error Counters"] = errorCounterRows;
  if (sasPhyTable) (*responseData)[json::kLegacyMessage] = json::String(getPhyErrorLegend());
}
