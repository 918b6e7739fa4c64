// The drive-security lock key of an emulated controller:
//
//   "security": {"enabled": true,
//                "key": {"salt": "...", "digest": "..."},   the current key (absent: none)
//                "staged": {...},                           a new key the next re-key commits
//                "binding": 4,                              4: held by the external key manager
//                "key_id_sealed": "..."}                    the key id, sealed
//   a drive's "foreign_key": {"salt", "digest"}             the key that locks a foreign drive
//
// Keys and pass phrases are kept as salted SHA-256 digests, never as their texts; the key id,
// which the key-id read must answer, is kept sealed with a key stream of its own salt. Without
// "security" the controller's "adapter_operations" bit 26 and "status_flags" bit 1 say
// whether security is on and a key is assigned.
#include "emu/device_validation.h"
#include "emu/vki/ctrl/ctrl_lock_key.h"

#include <cstring>
#include <random>
#include <vector>

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/ctrl/ctrl_info.h"
#include "emu/vki/ctrl/sha256.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/ctrl_lock_key.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

constexpr uint32_t kSecurityEnabledBit = 1u << 26; // VX_CTRL_INFO.adapter_operations
constexpr uint32_t kKeyAssignedBit = 1u << 1;      // VX_CTRL_INFO.status_flags

std::string randomSalt() {
  std::random_device source;
  uint8_t salt[16];
  for (uint8_t &b : salt) b = static_cast<uint8_t>(source());
  return hexOfBytes(salt, sizeof salt);
}

std::string digestOf(const std::string &salt, const std::string &text) {
  std::string input = salt + ":" + text;
  const std::array<uint8_t, 32> d = sha256(input.data(), input.size());
  std::fill(input.begin(), input.end(), '\0');
  return hexOfBytes(d.data(), d.size());
}

// The key stream that seals a key id: SHA-256 blocks of the salt and a counter.
std::vector<uint8_t> keyStream(const std::string &salt, size_t size) {
  std::vector<uint8_t> stream;
  for (uint32_t counter = 0; stream.size() < size; ++counter) {
    const std::string input = "key-id:" + salt + ":" + std::to_string(counter);
    const std::array<uint8_t, 32> d = sha256(input.data(), input.size());
    stream.insert(stream.end(), d.begin(), d.end());
  }
  stream.resize(size);
  return stream;
}

std::string sealText(const std::string &text) {
  const std::string salt = randomSalt();
  const std::vector<uint8_t> stream = keyStream(salt, text.size());
  std::vector<uint8_t> sealed(text.begin(), text.end());
  for (size_t i = 0; i < sealed.size(); ++i) sealed[i] ^= stream[i];
  return salt + ":" + hexOfBytes(sealed.data(), sealed.size());
}

std::string unsealText(const std::string &sealed) {
  const size_t colon = sealed.find(':');
  if (colon == std::string::npos) throw StateError("a sealed text lacks its salt");
  std::vector<uint8_t> bytes = hexBytes(sealed.substr(colon + 1), "key_id_sealed");
  const std::vector<uint8_t> stream = keyStream(sealed.substr(0, colon), bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= stream[i];
  return std::string(bytes.begin(), bytes.end());
}

bool securityEnabled(const Json &controller) {
  if (const Json *security = findObject(controller, "security")) {
    return getBool(*security, "enabled", true);
  }
  return (getUnsigned(controller, "adapter_operations", 0, UINT32_MAX) & kSecurityEnabledBit) != 0;
}

bool keyAssigned(const Json &controller) {
  if (const Json *security = findObject(controller, "security")) {
    return findObject(*security, "key") != nullptr;
  }
  return (getUnsigned(controller, "status_flags", 0, UINT32_MAX) & kKeyAssignedBit) != 0;
}

// The "security" that what the controller information says stands for.
Json securityFromInfo(const Json &controller) {
  Json made = Json::object();
  made["enabled"] = (getUnsigned(controller, "adapter_operations", 0, UINT32_MAX) & kSecurityEnabledBit) != 0;
  if ((getUnsigned(controller, "status_flags", 0, UINT32_MAX) & kKeyAssignedBit) != 0) {
    made["key"] = Json::object();  // a key of unknown text
  }
  return made;
}

// The state's "security", made from what the controller information says when absent.
Json &security(DcmdExchange &x) {
  if (findObject(x.controller, "security") == nullptr) x.controller["security"] = securityFromInfo(x.controller);
  return x.controller["security"];
}

// A text of the request's field: false when it is not zero-terminated inside the field.
bool fieldText(const Bytes &data, size_t offset, size_t size, std::string *text) {
  if (!data.has(offset, size)) return false;
  std::vector<char> field(size);
  data.getBytes(offset, field.data(), size);
  const void *end = std::memchr(field.data(), 0, size);
  if (end == nullptr) return false;
  text->assign(field.data(), static_cast<size_t>(static_cast<const char *>(end) - field.data()));
  std::fill(field.begin(), field.end(), '\0');
  return true;
}

// Wipes a secret text when it goes out of scope.
struct SecretText {
  std::string text;
  ~SecretText() { std::fill(text.begin(), text.end(), '\0'); }
};

uint8_t createKey(DcmdExchange &x) {
  const uint8_t mode = x.mailbox.u8(0);
  SecretText key, passPhrase, keyId;
  if (!fieldText(x.data, offsetof(VX_LOCK_KEY_PARAMS, security_key), 36, &key.text) ||
      !fieldText(x.data, offsetof(VX_LOCK_KEY_PARAMS, pass_phrase), 72, &passPhrase.text) ||
      !fieldText(x.data, offsetof(VX_LOCK_KEY_PARAMS, key_id), 256, &keyId.text)) {
    return kFwInvalidArguments;
  }
  if (!securityEnabled(x.controller)) return kFwSecurityDisabled;
  const bool external = (mode & VX_LOCK_KEY_MODE_EKMS) != 0;
  const bool staged = (mode & VX_LOCK_KEY_MODE_STAGE) != 0;
  if (mode != VX_LOCK_KEY_MODE_CREATE && mode != VX_LOCK_KEY_MODE_STAGE &&
      mode != VX_LOCK_KEY_MODE_EKMS && mode != VX_LOCK_KEY_MODE_EKMS_STAGE) {
    return kFwInvalidArguments;
  }
  if (!external && key.text.empty()) return kFwInvalidArguments;
  if (!staged && keyAssigned(x.controller)) return kFwHasKey;
  Json entry = external ? Json{{"external", true}} : keyDigest(key.text);
  if (!passPhrase.text.empty()) entry["pass_phrase"] = keyDigest(passPhrase.text);
  if (!keyId.text.empty()) entry["key_id_sealed"] = sealText(keyId.text);
  Json &s = security(x);
  if (staged) {
    // Only the re-key that commits it changes the key (and logs it).
    s["staged"] = entry;
    x.setChanged();
    return 0;
  }
  if (entry.contains("key_id_sealed")) s["key_id_sealed"] = entry["key_id_sealed"];
  entry.erase("key_id_sealed");
  s["key"] = entry;
  s["binding"] = external ? VX_LOCK_KEY_BINDING_EKMS : 0;
  logSettingChange(x, "Lock key created");
  return 0;
}

uint8_t rekey(DcmdExchange &x) {
  SecretText current;
  if (!fieldText(x.data, 0, sizeof(VX_LOCK_KEY), &current.text)) return kFwInvalidArguments;
  if (!securityEnabled(x.controller)) return kFwSecurityDisabled;
  // Only a staged key is re-keyed to, and staging made the state's "security".
  Json *held = findObject(x.controller, "security");
  const Json *staged = held != nullptr ? findObject(*held, "staged") : nullptr;
  if (staged == nullptr) return kFwInvalidArguments;
  Json &s = *held;
  const Json *key = findObject(s, "key");
  const bool externalNow = getUnsigned(s, "binding", 0, 255) == VX_LOCK_KEY_BINDING_EKMS;
  const bool matches = key != nullptr && (externalNow ? current.text.empty()
                                                      : digestMatches(key, current.text));
  if (!matches) {
    // The staged key is dropped with the refused change; what staging made of the
    // controller information's word goes with it.
    s.erase("staged");
    if (s == securityFromInfo(x.controller)) x.controller.erase("security");
    x.setChanged();
    return kFwKeyMismatch;
  }
  Json entry = *staged;
  s.erase("staged");
  if (entry.contains("key_id_sealed")) s["key_id_sealed"] = entry["key_id_sealed"];
  entry.erase("key_id_sealed");
  s["binding"] = getBool(entry, "external", false) ? VX_LOCK_KEY_BINDING_EKMS : 0;
  s["key"] = entry;
  logSettingChange(x, "Lock key changed");
  return 0;
}

uint8_t verifyKey(DcmdExchange &x) {
  SecretText key;
  if (!fieldText(x.data, 0, sizeof(VX_LOCK_KEY), &key.text)) return kFwInvalidArguments;
  const Json *s = findObject(x.controller, "security");
  const Json *current = s != nullptr ? findObject(*s, "key") : nullptr;
  return digestMatches(current, key.text) ? 0 : kFwKeyMismatch;
}

uint8_t destroyKey(DcmdExchange &x) {
  if (!securityEnabled(x.controller)) return kFwSecurityDisabled;
  if (!keyAssigned(x.controller)) return kFwInvalidArguments;
  Json &s = security(x);
  s.erase("key");
  s.erase("staged");
  s.erase("key_id_sealed");
  s["binding"] = 0;
  x.controller.erase("key_id");
  logSettingChange(x, "Lock key destroyed");
  return 0;
}

uint8_t setKeyId(DcmdExchange &x) {
  if (x.mailbox.u16(0) != 0xFFFF) return kFwInvalidArguments;
  SecretText keyId;
  if (!fieldText(x.data, 0, sizeof(VX_LOCK_KEY_ID), &keyId.text)) return kFwInvalidArguments;
  if (!securityEnabled(x.controller)) return kFwSecurityDisabled;
  Json &s = security(x);
  s["key_id_sealed"] = sealText(keyId.text);
  x.controller.erase("key_id");
  logSettingChange(x, "Lock key id changed");
  return 0;
}

// Unlocks the drives a foreign controller's key locks when the key is theirs.
uint8_t keyFromEscrow(DcmdExchange &x) {
  SecretText key;
  if (!fieldText(x.data, 0, sizeof(VX_LOCK_KEY), &key.text)) return kFwInvalidArguments;
  if (!securityEnabled(x.controller)) return kFwSecurityDisabled;
  ConfigChange change(x);
  const auto held = change.heldModel();
  size_t unlocked = 0;
  for (const CfgDrive &drive : held->drives) {
    const uint64_t flags = getUnsigned(*drive.json, "security_flags", 0, 0xFFFF);
    if ((flags & VX_PD_SECURITY_LOCKED) == 0) continue;
    if (!digestMatches(findObject(*drive.json, "foreign_key"), key.text)) continue;
    if (uint8_t s = change.setDriveField(drive.deviceId, "security_flags",
                                         flags & ~uint64_t{VX_PD_SECURITY_LOCKED})) {
      return s;
    }
    ++unlocked;
  }
  if (unlocked == 0) return kFwKeyMismatch;
  change.commit();
  logSettingChange(x, "Foreign drives unlocked");
  return 0;
}

void securityInInfo(const Json &, const Json &controller, VX_CTRL_INFO &info) {
  const Json *s = findObject(controller, "security");
  if (s == nullptr) return;
  info.adapter_operations = securityEnabled(controller) ? (info.adapter_operations | kSecurityEnabledBit)
                                                        : (info.adapter_operations & ~kSecurityEnabledBit);
  info.status_flags = static_cast<uint16_t>(keyAssigned(controller) ? (info.status_flags | kKeyAssignedBit)
                                                                    : (info.status_flags & ~kKeyAssignedBit));
  info.key_mgmt_mode = static_cast<uint8_t>(getUnsigned(*s, "binding", 0, 255));
}

const DcmdRegistration createRegistration(VX_DCMD_CTRL_LOCK_KEY_CREATE, createKey);
const DcmdRegistration rekeyRegistration(VX_DCMD_CTRL_LOCK_KEY_REKEY, rekey);
const DcmdRegistration verifyRegistration(VX_DCMD_CTRL_LOCK_KEY_VERIFY, verifyKey);
const DcmdRegistration destroyRegistration(VX_DCMD_CTRL_LOCK_KEY_DESTROY, destroyKey);
const DcmdRegistration keyIdRegistration(VX_DCMD_CTRL_LOCK_KEY_KEYID_SET, setKeyId);
const DcmdRegistration escrowRegistration(VX_DCMD_CTRL_LOCK_KEY_FROM_ESCROW, keyFromEscrow);
const CtrlInfoContribution infoContribution(securityInInfo);

// The load check: the key id the controller names when no sealed one stands beside it.
void checkKeyId(const Json &, const Json &, const Json &controller) { (void)getString(controller, "key_id", ""); }

const DeviceValidationRegistration keyIdValidation(PortKind::RaidController, checkKeyId);

} // namespace

Json keyDigest(const std::string &text) {
  const std::string salt = randomSalt();
  return Json{{"salt", salt}, {"digest", digestOf(salt, text)}};
}

bool digestMatches(const Json *digest, const std::string &text) {
  if (digest == nullptr) return false;
  const std::string salt = getString(*digest, "salt", "");
  const std::string expected = getString(*digest, "digest", "");
  return !expected.empty() && digestOf(salt, text) == expected;
}

bool controllerHoldsKey(const Json &controller) {
  return keyAssigned(controller) || !controllerKeyId(controller).empty();
}

bool driveEncrypts(const Json &drive) {
  return (getUnsigned(drive, "security_flags", 0, 0xFFFF) & VX_PD_SECURITY_FDE_CAPABLE) != 0;
}

std::string controllerKeyId(const Json &controller) {
  if (const Json *s = findObject(controller, "security")) {
    const std::string sealed = getString(*s, "key_id_sealed", "");
    if (!sealed.empty()) return unsealText(sealed);
  }
  return getString(controller, "key_id", "");
}

} // namespace emu
