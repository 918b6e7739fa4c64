// BIOS settings (VX_DCMD_CTRL_BIOS_DATA_GET / SET, "bios"), the BIOS information with the PCI
// slot (VX_DCMD_CTRL_BIOS_INFO_GET, "pci_slot") and the controller clock (VX_DCMD_CTRL_TIME_GET,
// VX_DCMD_CTRL_TIME_SECS_GET).
// A BIOS record whose bytes do not sum to 0 modulo 256 is refused, as the firmware does.
#include <ctime>

#include "emu/clock.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/ctrl_bios.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

#define F(field) EMU_FIELD(VX_BIOS_DATA, field)
const RecordField kFields[] = {
    F(boot_target_id),  F(bios_disable),   F(continue_on_error),         F(device_exposure),
    F(boot_device_is_pd), F(ekm_boot_agent), F(auto_select_boot_disabled),
};
#undef F

uint8_t getBiosData(DcmdExchange &x) {
  VX_BIOS_DATA record = {};
  record.boot_target_id = 0xFFFF;
  fillRecord(findObject(x.controller, "bios"), kFields, record);
  record.checksum = biosDataChecksum(record);
  return x.reply(&record, sizeof record);
}

uint8_t setBiosData(DcmdExchange &x) {
  VX_BIOS_DATA record = {};
  if (!takeWritten(x.data, record) || record.checksum != biosDataChecksum(record)) {
    return kFwInvalidArguments;
  }
  storeRecord(objectMember(x.controller, "bios"), kFields, record);
  logSettingChange(x, "BIOS settings changed", kEvtCtrlBiosChanged);
  return 0;
}

uint8_t getBiosInfo(DcmdExchange &x) {
  VX_BIOS_INFO record = {};
  record.pci_slot = static_cast<uint8_t>(getUnsigned(x.controller, "pci_slot", 0, 255));
  return x.reply(&record, sizeof record);
}

// The controller keeps local wall-clock time; the emulated one follows the machine's clock in
// the host's zone.
uint8_t getTime(DcmdExchange &x) {
  time_t now = static_cast<time_t>(clockMilliseconds(x.machine) / 1000 +
                                    getSigned(x.controller, "time_offset_s", 0));
  VX_CTRL_TIME record = {};
  if (std::tm *local = std::localtime(&now)) {
    record.year = static_cast<uint16_t>(local->tm_year + 1900);
    record.month = static_cast<uint8_t>(local->tm_mon + 1);
    record.day = static_cast<uint8_t>(local->tm_mday);
    record.hour = static_cast<uint8_t>(local->tm_hour);
    record.minute = static_cast<uint8_t>(local->tm_min);
    record.second = static_cast<uint8_t>(local->tm_sec);
  }
  return x.reply(&record, sizeof record);
}

// The same clock as a count of seconds since 2000-01-01 00:00:00 local time, as the event
// time stamps count it.
uint8_t getTimeSeconds(DcmdExchange &x) {
  const int64_t offsetMs = getSigned(x.controller, "time_offset_s", 0) * 1000;
  const uint32_t seconds = eventTimeAt(clockMilliseconds(x.machine) + static_cast<uint64_t>(offsetMs));
  return x.reply(&seconds, sizeof seconds);
}

const DcmdRegistration getRegistration(VX_DCMD_CTRL_BIOS_DATA_GET, getBiosData);
const DcmdRegistration setRegistration(VX_DCMD_CTRL_BIOS_DATA_SET, setBiosData);
const DcmdRegistration infoRegistration(VX_DCMD_CTRL_BIOS_INFO_GET, getBiosInfo);
const DcmdRegistration timeRegistration(VX_DCMD_CTRL_TIME_GET, getTime);
const DcmdRegistration secondsRegistration(VX_DCMD_CTRL_TIME_SECS_GET, getTimeSeconds);

} // namespace

} // namespace emu
