// Small controller replies read on demand:
//
//   "allowed_ops": 3                  bit 0 adding configuration, bit 1 clearing it
//   "auto_config": {"auto_pd_cache": 0, "auto_cfg_options": 0, "auto_cfg_options2": 0,
//                   "supported": {...the same members...},
//                   "modes": [{"mode": 5, "auto_cfg_options": 0, "auto_cfg_options2": 0,
//                              "supported": {...}}]}
//                                     the current behaviour (auto_pd_cache) and options, the
//                                     settings the controller supports, and the records of
//                                     the other behaviour modes
//   "alarm": 1                        0 off, 1 on, 2 silenced; absent: no alarm (status 34)
//   "ha_mode": 0, "dpm": {"state": 0}
//   "personality": 1, "requested_personality": 0,
//   "personality_targets": [{"personality": 1, "allowed_targets": 2}]
//                                     current and requested personality, and up to eight
//                                     personalities with those they may change to
//   "power_mw": 14250                 the controller's power draw (milliwatts)
//   "iov_flags": 1                    first word of the IOV information (bit 0: reset now)
//   "oob": {"first": 0, "second": 0, "flag": 0}
//   "key_id": "...", "suggested_key": "..."   (a drive's "key_id" names the key securing it)
//   "preserved_cache": [3]            target ids with preserved cache
//   "scrub_patterns": ["...", ...]    texts of the memory scrub patterns
#include <cstring>
#include <string>

#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/ctrl/ctrl_lock_key.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

uint8_t getAllowedOps(DcmdExchange &x) {
  uint32_t ops = static_cast<uint32_t>(getUnsigned(x.controller, "allowed_ops", 3, UINT32_MAX));
  return x.reply(&ops, sizeof ops);
}

// Mailbox word 0: 0 reads the current settings, 3 the supported ones, 1 or 2 write the
// current settings (the whole record). Word 1 names a behaviour mode: 0 the current one,
// another the record of that mode ("modes"; a mode without an entry has no options set).
const RecordField kAutoConfigFields[] = {
    EMU_FIELD(VX_AUTO_CONFIG_PARAMS, auto_pd_cache),
    EMU_FIELD(VX_AUTO_CONFIG_PARAMS, auto_cfg_options),
    EMU_FIELD(VX_AUTO_CONFIG_PARAMS, auto_cfg_options2),
};

const Json *autoConfigMode(const Json *config, uint32_t mode) {
  const Json *modes = config != nullptr ? findArray(*config, "modes") : nullptr;
  if (modes == nullptr) return nullptr;
  for (const Json &entry : *modes) {
    if (entry.is_object() && getUnsigned(entry, "mode", 0, UINT32_MAX) == mode) return &entry;
  }
  return nullptr;
}

uint8_t autoConfig(DcmdExchange &x) {
  const uint32_t operation = x.mailbox.u32(0);
  VX_AUTO_CONFIG_PARAMS record = {};
  if (operation == 0 || operation == 3) {
    const Json *config = findObject(x.controller, "auto_config");
    const uint32_t mode = x.mailbox.u32(4);
    const Json *source = mode != 0 ? autoConfigMode(config, mode) : config;
    if (operation == 3 && source != nullptr) source = findObject(*source, "supported");
    fillRecord(source, kAutoConfigFields, record);
    if (mode != 0) record.auto_pd_cache = static_cast<uint16_t>(mode);
    return x.reply(&record, sizeof record);
  }
  if (operation != 1 && operation != 2) return kFwInvalidArguments;
  if (!takeWritten(x.data, record)) return kFwInvalidArguments;
  // The written behaviour's record: the current settings when it is the current behaviour,
  // else its entry in "modes". Immediate (word 0 = 2) needs its option bit 0.
  const uint32_t written = record.auto_pd_cache;
  Json &config = objectMember(x.controller, "auto_config");
  const uint64_t currentMode = getUnsigned(config, "auto_pd_cache", 0, 0xFFFF);
  const Json *stored = written == currentMode ? &config : autoConfigMode(&config, written);
  const uint64_t storedOptions2 =
      stored != nullptr ? getUnsigned(*stored, "auto_cfg_options2", 0, 0xFFFF) : 0;
  if (operation == 2 && (storedOptions2 & 1) == 0) return kFwInvalidArguments;
  storeRecord(config, kAutoConfigFields, record);
  if (Json *modes = findArray(config, "modes")) {
    for (Json &entry : *modes) {
      if (entry.is_object() && getUnsigned(entry, "mode", 0, UINT32_MAX) == written) {
        storeRecord(entry, kAutoConfigFields, record);
        entry["mode"] = written;
      }
    }
  }
  logSettingChange(x, "Auto-configuration settings changed", kEvtCtrlAutoConfigChanged);
  return 0;
}

uint8_t getAlarm(DcmdExchange &x) {
  auto it = x.controller.find("alarm");
  if (it == x.controller.end()) return kFwNotPresent;
  uint8_t state = static_cast<uint8_t>(getUnsigned(x.controller, "alarm", 0, 255));
  return x.reply(&state, sizeof state);
}

uint8_t getHa(DcmdExchange &x) {
  uint8_t mode = static_cast<uint8_t>(getUnsigned(x.controller, "ha_mode", 0, 255));
  return x.reply(&mode, sizeof mode);
}

uint8_t getPersonality(DcmdExchange &x) {
  const RecordField pairFields[] = {EMU_FIELD(VX_PERSONALITY_TARGETS, personality),
                                    EMU_FIELD(VX_PERSONALITY_TARGETS, allowed_targets)};
  VX_PERSONALITY_INFO record = {};
  record.personalities = static_cast<uint8_t>(getUnsigned(x.controller, "personality", 1, 255));
  record.requested_personality =
      static_cast<uint8_t>(getUnsigned(x.controller, "requested_personality", 0, 255));
  if (const Json *pairs = findArray(x.controller, "personality_targets")) {
    const size_t room = sizeof record.targets / sizeof record.targets[0];
    for (size_t i = 0; i < pairs->size() && i < room; ++i) {
      fillRecord(&(*pairs)[i], pairFields, record.targets[i]);
    }
  }
  return x.reply(&record, sizeof record);
}

uint8_t getPower(DcmdExchange &x) {
  VX_CTRL_POWER record = {};
  record.power_mw = static_cast<uint16_t>(getUnsigned(x.controller, "power_mw", 0, UINT16_MAX));
  return x.reply(&record, sizeof record);
}

uint8_t getIov(DcmdExchange &x) {
  VX_IOV_PRIVATE_INFO record = {};
  const uint32_t flags =
      static_cast<uint32_t>(getUnsigned(x.controller, "iov_flags", 0, UINT32_MAX));
  std::memcpy(record.data, &flags, sizeof flags);
  return x.reply(&record, sizeof record);
}

uint8_t getDpm(DcmdExchange &x) {
  const RecordField fields[] = {EMU_FIELD(VX_DPM_CONFIG, state)};
  VX_DPM_CONFIG record = {};
  fillRecord(findObject(x.controller, "dpm"), fields, record);
  return x.reply(&record, sizeof record);
}

uint8_t getOob(DcmdExchange &x) {
  const RecordField fields[] = {EMU_FIELD(VX_OOB_INFO, first), EMU_FIELD(VX_OOB_INFO, second),
                                EMU_FIELD(VX_OOB_INFO, flag)};
  VX_OOB_INFO record = {};
  fillRecord(findObject(x.controller, "oob"), fields, record);
  return x.reply(&record, sizeof record);
}

uint8_t replyText(DcmdExchange &x, const char *key) {
  uint8_t reply[VX_LOCK_KEY_TEXT_SIZE] = {};
  std::string text = getString(x.controller, key);
  size_t n = text.size() < sizeof reply - 1 ? text.size() : sizeof reply - 1;
  std::memcpy(reply, text.data(), n);
  return x.reply(reply, sizeof reply);
}

// Mailbox bytes 0-1: 0xFFFF for the controller's key id, else a drive's device id: the key id
// of the key that secures the drive (its own "key_id", else the controller's for a secured
// drive, else none).
uint8_t getKeyId(DcmdExchange &x) {
  const uint16_t deviceId = x.mailbox.u16(0);
  uint8_t reply[VX_LOCK_KEY_TEXT_SIZE] = {};
  if (deviceId == 0xFFFF) {
    const std::string text = controllerKeyId(x.controller);
    std::memcpy(reply, text.data(), text.size() < sizeof reply - 1 ? text.size() : sizeof reply - 1);
    return x.reply(reply, sizeof reply);
  }
  const Json *drives = findArray(x.controller, "drives");
  const Json *drive = nullptr;
  for (size_t i = 0; drives != nullptr && i < drives->size(); ++i) {
    if (getUnsigned((*drives)[i], "device_id", 0xFFFF, 0xFFFF) == deviceId) {
      drive = &(*drives)[i];
    }
  }
  if (drive == nullptr) {
    return kFwNoDevice;
  }
  const bool secured = (getUnsigned(*drive, "security_flags", 0, 0xFFFF) & 0x4) != 0;
  std::string text = getString(*drive, "key_id", secured ? controllerKeyId(x.controller) : "");
  std::memcpy(reply, text.data(), text.size() < sizeof reply - 1 ? text.size() : sizeof reply - 1);
  return x.reply(reply, sizeof reply);
}
uint8_t getSuggestedKey(DcmdExchange &x) { return replyText(x, "suggested_key"); }

// One bit per target id; the request's length chooses the plain (8 bytes) or extended
// (32 bytes) map.
uint8_t getPreservedCache(DcmdExchange &x) {
  x.data.fill(0, x.data.size(), 0);
  if (const Json *ids = findArray(x.controller, "preserved_cache")) {
    for (const Json &id : *ids) {
      uint64_t t = asUnsigned(id, "preserved_cache", 255);
      x.data.put8(t / 8, static_cast<uint8_t>(x.data.u8(t / 8) | (1u << (t % 8))));
    }
  }
  return 0;
}

uint8_t getScrubPatterns(DcmdExchange &x) {
  static const Json empty = Json::array();
  const Json *found = findArray(x.controller, "scrub_patterns");
  const Json &patterns = found != nullptr ? *found : empty;
  x.data.fill(0, x.data.size(), 0);
  x.data.put32(0, static_cast<uint32_t>(8 + 64 * patterns.size()));
  x.data.put32(4, static_cast<uint32_t>(patterns.size()));
  for (size_t i = 0; i < patterns.size(); ++i) {
    std::string text = patterns[i].is_string() ? patterns[i].get<std::string>() : "";
    x.data.putBytes(8 + 64 * i, text.data(), text.size() < 63 ? text.size() : 63);
  }
  return 0;
}

const DcmdRegistration allowedOpsRegistration(VX_DCMD_CFG_GET_ALLOWED_OPS, getAllowedOps);
const DcmdRegistration autoConfigRegistration(VX_DCMD_CFG_AUTO_CONFIG_PARAMS, autoConfig);
const DcmdRegistration alarmRegistration(VX_DCMD_CTRL_ALARM_GET, getAlarm);
const DcmdRegistration haRegistration(VX_DCMD_CTRL_HA_GET, getHa);
const DcmdRegistration personalityRegistration(VX_DCMD_CTRL_PERSONALITY_GET, getPersonality);
const DcmdRegistration powerRegistration(VX_DCMD_CTRL_POWER_MONITOR_GET, getPower);
const DcmdRegistration iovRegistration(VX_DCMD_CTRL_IOV_PRIVATE_INFO_GET, getIov);
const DcmdRegistration dpmRegistration(VX_DCMD_DPM_GET_CONFIG, getDpm);
const DcmdRegistration oobRegistration(VX_DCMD_OOB_GET_INFO, getOob);
const DcmdRegistration keyIdRegistration(VX_DCMD_CTRL_LOCK_KEY_KEYID_GET, getKeyId);
const DcmdRegistration suggestRegistration(VX_DCMD_CTRL_LOCK_KEY_SUGGEST_GET, getSuggestedKey);
const DcmdRegistration preservedRegistration(VX_DCMD_LD_PRESERVED_CACHE_GET, getPreservedCache);
const DcmdRegistration scrubRegistration(VX_DCMD_CTRL_MEM_SCRUB_PATTERNS_GET, getScrubPatterns);

} // namespace

} // namespace emu
