// The controller settings written with commands of their own:
//
//   alarm enable, disable, silence   "alarm": 1, 0, 2 (answer 34 without "alarm")
//   time set                         "time_offset_s": the controller clock minus the machine's
//   DPM state                        "dpm": {"state": n}
//   maintenance mode                 "status_flags" bits 11-12
//   personality set                  "requested_personality" (allowed targets only)
//   firmware debug                   "fw_debug": {"type", "option", "level"}
//   HA mode, OOB, scrub pattern      "ha_mode", "oob", "scrub_pattern"
//   link speed                       "phy_link_speeds": {"<phy>": code}, for a PHY of "phys"
//   lane speed                       "lane_speeds": {"<lane>": code}, for a lane of "lanes"
//   manufacturing defaults           "mfc_defaults" (the whole record)
//   schedule records                 "cc_schedule" and "patrol_read", in the form mailbox
//                                    byte 0 names; a virtual drive the controller lacks is
//                                    refused with 0x0C and nothing changes
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "emu/clock.h"
#include "emu/device_validation.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/ctrl/ctrl_profile_list.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/ctrl_bios.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/ctrl_sched.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

uint8_t alarmTo(DcmdExchange &x, unsigned state, const char *text) {
  auto it = x.controller.find("alarm");
  if (it == x.controller.end()) return kFwNotPresent;
  x.controller["alarm"] = state;
  logSettingChange(x, text);
  return 0;
}

uint8_t enableAlarm(DcmdExchange &x) { return alarmTo(x, 1, "Alarm enabled"); }
uint8_t disableAlarm(DcmdExchange &x) { return alarmTo(x, 0, "Alarm disabled"); }
uint8_t silenceAlarm(DcmdExchange &x) { return alarmTo(x, 2, "Alarm silenced"); }

bool leapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool possibleTime(const VX_CTRL_TIME &t) {
  static const uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year < 1970 || t.month < 1 || t.month > 12 || t.day < 1) return false;
  const unsigned days = kDays[t.month - 1] + (t.month == 2 && leapYear(t.year) ? 1 : 0);
  return t.day <= days && t.hour < 24 && t.minute < 60 && t.second < 60;
}

// The controller takes the local time it is given; its clock then runs on from there.
uint8_t setTime(DcmdExchange &x) {
  VX_CTRL_TIME t = {};
  if (!takeWritten(x.data, t) || !possibleTime(t)) return kFwInvalidArguments;
  std::tm local = {};
  local.tm_year = t.year - 1900;
  local.tm_mon = t.month - 1;
  local.tm_mday = t.day;
  local.tm_hour = t.hour;
  local.tm_min = t.minute;
  local.tm_sec = t.second;
  local.tm_isdst = -1;
  const time_t given = std::mktime(&local);
  if (given == static_cast<time_t>(-1)) return kFwInvalidArguments;
  const int64_t now = static_cast<int64_t>(clockMilliseconds(x.machine) / 1000);
  x.controller["time_offset_s"] = static_cast<int64_t>(given) - now;
  logSettingChange(x, "Controller time set");
  return 0;
}

uint8_t setDpm(DcmdExchange &x) {
  const uint32_t state = x.mailbox.u32(0);
  if (state > 2) return kFwInvalidArguments;
  objectMember(x.controller, "dpm")["state"] = state;
  logSettingChange(x, "Drive performance monitoring changed");
  return 0;
}

uint8_t setMaintenance(DcmdExchange &x) {
  const uint8_t mode = x.mailbox.u8(0);
  if (mode > 3) return kFwInvalidArguments;
  uint64_t flags = getUnsigned(x.controller, "status_flags", 0, 0xFFFFFFFFu);
  flags = (flags & ~(uint64_t{3} << 11)) | (uint64_t{mode} << 11);
  x.controller["status_flags"] = flags;
  logSettingChange(x, "Maintenance mode changed");
  return 0;
}

// A target the current personality allows is taken for the next start; any other is refused.
uint8_t setPersonality(DcmdExchange &x) {
  const uint16_t requested = x.mailbox.u16(0);
  const uint64_t current = getUnsigned(x.controller, "personality", 1, 255);
  // The profile form keeps the personality and names a profile in bytes 2-3.
  if (findObject(x.controller, "profiles") != nullptr && requested == current) {
    return selectProfile(x, x.mailbox.u16(2));
  }
  const Json *pairs = findArray(x.controller, "personality_targets");
  uint64_t allowed = 0;
  if (pairs != nullptr) {
    for (const Json &pair : *pairs) {
      if (getUnsigned(pair, "personality", 0, 255) == current) {
        allowed = getUnsigned(pair, "allowed_targets", 0, 255);
      }
    }
  }
  if (requested == 0 || requested > 255 || (allowed & requested) != requested) {
    return kFwNotPossible;
  }
  x.controller["requested_personality"] = requested;
  logSettingChange(x, "Personality change requested");
  return kFwRebootRequired;
}

uint8_t setFwDebug(DcmdExchange &x) {
  if (x.data.size() < 16 || x.data.u8(7) != 1) return kFwInvalidArguments;
  const uint64_t level = x.data.u32(8) | (uint64_t{x.data.u32(12)} << 32);
  x.controller["fw_debug"] = {{"type", x.data.u16(4)}, {"option", x.data.u8(6)}, {"level", level}};
  logSettingChange(x, "Firmware debug settings changed");
  return 0;
}

uint8_t setHa(DcmdExchange &x) {
  x.controller["ha_mode"] = x.mailbox.u8(0);
  logSettingChange(x, "High availability mode changed");
  return 0;
}

bool isSpeedCode(uint8_t code) { return code == 0 || code == 1 || code == 2 || code == 4 || code == 8; }

// The speed waits in the state ("phy_link_speeds", by PHY number) for the next restart.
uint8_t setLinkSpeed(DcmdExchange &x) {
  const uint8_t phy = x.mailbox.u8(0);
  const Json *phys = findArray(x.controller, "phys");
  if (phys == nullptr || phy >= phys->size() || !isSpeedCode(x.mailbox.u8(1))) {
    return kFwInvalidArguments;
  }
  objectMember(x.controller, "phy_link_speeds")[std::to_string(phy)] = x.mailbox.u8(1);
  logSettingChange(x, "PHY link speed changed");
  return 0;
}

// The same for a PCIe lane ("lane_speeds"); "lane_speed_answer" 116 stands for firmware that
// says a reboot is needed.
uint8_t setLaneSpeed(DcmdExchange &x) {
  const uint8_t lane = x.mailbox.u8(0);
  const Json *lanes = findArray(x.controller, "lanes");
  if (lanes == nullptr || lane >= lanes->size() || !isSpeedCode(x.mailbox.u8(1))) {
    return kFwInvalidArguments;
  }
  objectMember(x.controller, "lane_speeds")[std::to_string(lane)] = x.mailbox.u8(1);
  logSettingChange(x, "PCIe lane speed changed");
  return static_cast<uint8_t>(getUnsigned(x.controller, "lane_speed_answer", 0, 255));
}

uint8_t setScrubPattern(DcmdExchange &x) {
  x.controller["scrub_pattern"] = {{"mode", x.mailbox.u8(0)}, {"pattern", x.mailbox.u32(4)}};
  logSettingChange(x, "Memory scrub pattern changed");
  return 0;
}

uint8_t setOob(DcmdExchange &x) {
  if (x.data.size() < 5) return kFwInvalidArguments;
  x.controller["oob"] = {{"first", x.data.u16(0)}, {"second", x.data.u16(2)}, {"flag", x.data.u8(4)}};
  logSettingChange(x, "Out-of-band settings changed");
  return 0;
}

// The target ids of the controller's virtual drives.
std::set<uint16_t> ldIds(const Json &controller) {
  std::set<uint16_t> ids;
  if (const Json *config = findObject(controller, "config")) {
    if (const Json *lds = findArray(*config, "lds")) {
      for (const Json &ld : *lds) ids.insert(static_cast<uint16_t>(getUnsigned(ld, "target_id", 0, 255)));
    }
  }
  return ids;
}

// The ids a schedule record lists: the long form's count of u16 ids from 4 (bounded by its
// room), or the short form's map. False when one names no virtual drive of the controller.
bool scheduleIds(const DcmdExchange &x, bool shortForm, size_t room, std::vector<uint16_t> *ids) {
  const uint8_t count = x.data.u8(3);
  if (shortForm) {
    for (unsigned id = 0; id < 256; ++id) {
      if ((x.data.u8(8 + id / 8) >> (id % 8)) & 1) ids->push_back(static_cast<uint16_t>(id));
    }
  } else {
    if (count > room) return false;
    for (unsigned i = 0; i < count; ++i) ids->push_back(x.data.u16(4 + 2 * i));
  }
  const std::set<uint16_t> present = ldIds(x.controller);
  for (uint16_t id : *ids) {
    if (present.count(id) == 0) return false;
  }
  return true;
}

Json idArray(const std::vector<uint16_t> &ids) {
  Json list = Json::array();
  for (uint16_t id : ids) list.push_back(id);
  return list;
}

uint8_t setCcSchedule(DcmdExchange &x) {
  const bool shortForm = x.mailbox.u8(0) == 1;
  const size_t size = shortForm ? sizeof(VX_CC_SCHEDULE_SHORT) : sizeof(VX_CC_SCHEDULE);
  if (x.data.size() < size) return kFwInvalidArguments;
  std::vector<uint16_t> ids;
  if (!scheduleIds(x, shortForm, VX_CC_SCHEDULE_MAX_LDS, &ids)) return kFwNoDevice;
  const size_t start = shortForm ? offsetof(VX_CC_SCHEDULE_SHORT, start_time)
                                 : offsetof(VX_CC_SCHEDULE, start_time);
  Json &schedule = objectMember(x.controller, "cc_schedule");
  schedule["mode"] = x.data.u8(0);
  schedule["max_concurrent"] = x.data.u8(1);
  schedule["lds"] = idArray(ids);
  schedule["start_time"] = x.data.u32(start);
  schedule["exec_freq"] = x.data.u32(start + 4);
  logSettingChange(x, "Consistency check schedule changed");
  return 0;
}

uint8_t setPrProperties(DcmdExchange &x) {
  const bool shortForm = x.mailbox.u8(0) == 1;
  const size_t size = shortForm ? sizeof(VX_PR_PROPERTIES_SHORT) : sizeof(VX_PR_PROPERTIES);
  if (x.data.size() < size) return kFwInvalidArguments;
  if (x.data.u8(0) > 2) return kFwInvalidArguments;
  std::vector<uint16_t> ids;
  if (!scheduleIds(x, shortForm, VX_PR_MAX_EXCLUDED_LDS, &ids)) return kFwNoDevice;
  const size_t next = shortForm ? offsetof(VX_PR_PROPERTIES_SHORT, next_exec)
                                : offsetof(VX_PR_PROPERTIES, next_exec);
  Json &pr = objectMember(x.controller, "patrol_read");
  pr["mode"] = x.data.u8(0);
  pr["max_concurrent_pd"] = x.data.u8(1);
  pr["epd_ssd_pr_status"] = x.data.u8(2);
  pr["excluded_lds"] = idArray(ids);
  pr["next_exec"] = x.data.u32(next);
  pr["exec_freq"] = x.data.u32(next + 4);
  logSettingChange(x, "Patrol read properties changed");
  return 0;
}

const DcmdRegistration alarmOnRegistration(VX_DCMD_CTRL_ALARM_ENABLE, enableAlarm);
const DcmdRegistration alarmOffRegistration(VX_DCMD_CTRL_ALARM_DISABLE, disableAlarm);
const DcmdRegistration alarmSilenceRegistration(VX_DCMD_CTRL_ALARM_SILENCE, silenceAlarm);
const DcmdRegistration timeRegistration(VX_DCMD_CTRL_TIME_SET, setTime);
const DcmdRegistration dpmRegistration(VX_DCMD_DPM_SET_STATE, setDpm);
const DcmdRegistration maintenanceRegistration(VX_DCMD_CTRL_MAINTENANCE_MODE_SET, setMaintenance);
const DcmdRegistration personalityRegistration(VX_DCMD_CTRL_PERSONALITY_SET, setPersonality);
const DcmdRegistration debugRegistration(VX_DCMD_CTRL_FW_DEBUG_SET, setFwDebug);
const DcmdRegistration haRegistration(VX_DCMD_CTRL_HA_SET, setHa);
const DcmdRegistration linkSpeedRegistration(VX_DCMD_SAS_CONFIG_SET_LINK_SPEED, setLinkSpeed);
const DcmdRegistration laneSpeedRegistration(VX_DCMD_PCIE_SET_LANE_SPEED, setLaneSpeed);
const DcmdRegistration scrubRegistration(VX_DCMD_CTRL_MEM_SCRUB_PATTERN_SET, setScrubPattern);
const DcmdRegistration oobRegistration(VX_DCMD_OOB_SET_INFO, setOob);
const DcmdRegistration ccRegistration(VX_DCMD_CTRL_CC_SCHED_PROPERTIES_SET, setCcSchedule);
const DcmdRegistration prRegistration(VX_DCMD_CTRL_PR_SET_PROPERTIES, setPrProperties);

// The load check: what a lane speed set answers.
void checkLaneAnswer(const Json &, const Json &, const Json &controller) {
  (void)getUnsigned(controller, "lane_speed_answer", 0, 255);
}

const DeviceValidationRegistration laneAnswerValidation(PortKind::RaidController, checkLaneAnswer);

} // namespace

} // namespace emu
