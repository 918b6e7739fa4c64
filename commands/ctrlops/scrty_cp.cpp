#include "commands/ctrlops/scrty_cp.h"

#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/printable_text.h"
#include "core/secret_wipe.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_lock_key.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ScrtyCp);

namespace {

bool isSpecial(int c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 126);
}

}  // namespace

ScrtyCp::Texts::~Texts() {
  wipeSecret(securityKey);
  wipeSecret(oldSecurityKey);
  wipeSecret(passPhrase);
  wipeSecret(keyId);
}

ScrtyCp::ScrtyCp(uint16_t) {}

ScrtyCp::~ScrtyCp() {}

bool ScrtyCp::validatePasswordStrength(const std::string &text, const char *label) {
  appLog(AppLogLevel::INFO, "Entering ScrtyCp::validatePasswordStrength for %s", label);
  if (text.size() < 8 || text.size() > 32) return false;
  bool digit = false, lower = false, upper = false, special = false;
  for (char ch : text) {
    const int c = static_cast<signed char>(ch);
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c >= 'a' && c <= 'z') {
      lower = true;
    } else if (c >= 'A' && c <= 'Z') {
      upper = true;
    } else if (isSpecial(c)) {
      special = true;
    }
  }
  return digit && lower && upper && special;
}

void ScrtyCp::fillResultRow(uint8_t controllerNumber, uint32_t status, std::string method,
                            std::string text, json::Object &row) {
  kit::methodRow(row, controllerNumber, status, method, text);
}

int32_t ScrtyCp::commonCrtChgSecurityKey(const Texts &texts, uint32_t oem) const {
  appLog(AppLogLevel::INFO, "Entering ScrtyCp::commonCrtChgSecurityKey");
  if (texts.keyId.size() > kMaxKeyIdLength) return kStatusSignedFailure;
  if (texts.oldSecurityKey.size() > kMaxKeyLength) return kStatusSignedFailure;
  // The controller keeps what is set (and shows the key id again): no control character.
  for (const std::string *kept : {&texts.securityKey, &texts.passPhrase, &texts.keyId}) {
    if (holdsControlCharacter(*kept)) return kStatusSignedFailure;
  }
  if (!validatePasswordStrength(texts.securityKey, "Security Key")) return kStatusSignedFailure;
  if (oem != 2 && !texts.passPhrase.empty() &&
      !validatePasswordStrength(texts.passPhrase, "Passphrase")) {
    return kStatusSignedFailure;
  }
  return 0;
}

uint32_t ScrtyCp::handleChangeSecurityKey(Adapter *adapter, const Texts &texts) {
  appLog(AppLogLevel::INFO, "Entering ScrtyCp::handleChangeSecurityKey");
  uint8_t binding = 0;
  adapter->getlockKeyBinding(&binding);
  uint32_t status = adapter->createLockKey(texts.securityKey, texts.passPhrase, texts.keyId,
                                           VX_LOCK_KEY_MODE_STAGE);
  appLog(AppLogLevel::EVERYTHING,
         "ScrtyCp::handleChangeSecurityKey lockKeyBinding=%d createLockKey(REKEY) ret with=%d",
         binding, static_cast<int>(status));
  if (status == 0) {
    status = binding != VX_LOCK_KEY_BINDING_EKMS ? adapter->rekeyLock(texts.oldSecurityKey)
                                                 : adapter->RekeyLockKeyinEKMS();
  }
  return status;
}

int32_t ScrtyCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ScrtyCp::process");
  setCtrlIndex(controller);
  const uint8_t ctrl = getCtrlId();
  if (command == nullptr) return handleOuput(-1, kit::kNoManagerText);
  kit::Session session;
  if (!session.open(*this, controller,
                    {kit::kNoManagerText, kit::kNoAdapterText, true})) {
    return session.ended();
  }
  Adapter *adapter = session.adapter;

  json::Object row;
  json::Array failures;
  json::Array successes;
  std::string method;
  bool optionFailed = false;
  int32_t lastStatus = 0;

  KeyValueList options(*command);
  const uint16_t word = command->getTokenId();
  uint32_t oem = 0;
  if (adapter->getOem(&oem) != 0) oem = 0;
  appLog(AppLogLevel::EVERYTHING, "ScrtyCp::process attr_count=%d OEM=%d tokenId=%d",
         static_cast<int>(options.size()), static_cast<int>(oem), word);

  Texts texts;
  for (uint32_t i = 0; i < options.size(); ++i) {
    KeyValue *item = options.itemAt(i);
    if (item == nullptr) continue;
    appLog(AppLogLevel::EVERYTHING, "ScrtyCp::process processing subTokenId=%d", item->getKey());
    switch (item->getKey()) {
      // Taken from the option itself: a temporary copy would be left behind unwiped.
      case TOKEN_SECURITYKEY: texts.securityKey = item->getValueRef(); break;
      case TOKEN_OLDSECURITYKEY: texts.oldSecurityKey = item->getValueRef(); break;
      case TOKEN_PASSPHRASE: texts.passPhrase = item->getValueRef(); break;
      case TOKEN_KEYID: texts.keyId = item->getValueRef(); break;
      default: break;
    }
  }

  auto addFailure = [&](uint32_t status, const std::string &text) {
    fillResultRow(ctrl, status, method, text, row);
    failures.Insert(json::UnknownElement(row));
    optionFailed = true;
  };
  auto addSuccess = [&](const std::string &text) {
    fillResultRow(ctrl, 0, method, text, row);
    successes.Insert(json::UnknownElement(row));
  };
  // A refusal prints "Failure"; a refusal without a firmware status exits with -1.
  auto refuse = [&](uint32_t status, const std::string &text, const std::string &description) {
    addFailure(status, text);
    *detailedStatus = failures;
    handleOuput(1, description);
    return status != 0 ? static_cast<int32_t>(status) : -1;
  };

  if (word == TOKEN_SET) {
    method = "Set Security";
    uint8_t enabled = 0;
    const uint32_t s = adapter->isSecurityEnabled(&enabled);
    lastStatus = static_cast<int32_t>(s);
    if (s != 0 || enabled == 0) return refuse(s, "Security Not Enabled", std::string());
    uint8_t assigned = 0;
    adapter->isLockKeyAssigned(&assigned);
    appLog(AppLogLevel::EVERYTHING, "ScrtyCp::process processing lockKeystatus=%d", assigned);
    if (texts.oldSecurityKey.empty() && assigned != 0 && texts.keyId.empty()) {
      return refuse(s, "FW Already Has Key", std::string());
    }
    if (oem == 2 && !texts.passPhrase.empty()) texts.securityKey = texts.passPhrase;
    if (texts.securityKey.empty() && !texts.keyId.empty()) {
      method = "set Keyid";
      if (texts.keyId.size() > kMaxKeyIdLength) return refuse(s, "KeyId Wrong Length", std::string());
      if (holdsControlCharacter(texts.keyId)) return refuse(s, "Invalid Key", "Invalid Key");
      const uint32_t t = adapter->setKeyID(texts.keyId);
      lastStatus = static_cast<int32_t>(t);
      if (t == 0) {
        addSuccess("Success");
      } else {
        addFailure(t, getfwerrordescription(static_cast<int32_t>(t)));
      }
    } else {
      const int32_t r = commonCrtChgSecurityKey(texts, oem);
      if (r != 0) return refuse(static_cast<uint32_t>(r), "Invalid Key", "Invalid Key");
      uint32_t t = 0;
      if (!texts.oldSecurityKey.empty()) {
        method = "update Key";
        t = handleChangeSecurityKey(adapter, texts);
        if (t == 0) {
          addSuccess("Success");
        } else {
          addFailure(t, "rekeyLock failed");
        }
      } else {
        method = "set Key";
        t = adapter->createLockKey(texts.securityKey, texts.passPhrase, texts.keyId,
                                   VX_LOCK_KEY_MODE_CREATE);
        if (t != 0) {
          addFailure(t, "createLockKey failed");
        } else {
          addSuccess("Success");
        }
      }
      lastStatus = static_cast<int32_t>(t);
    }
  } else if (word == TOKEN_DELETE) {
    uint8_t enabled = 0;
    if (adapter->isSecurityEnabled(&enabled) != 0 || enabled == 0) {
      refuse(0, "Security Not Enabled", std::string());
      return kStatusSignedFailure;
    }
    uint8_t assigned = 0;
    adapter->isLockKeyAssigned(&assigned);
    method = "delete Key";
    if (assigned == 0) {
      addFailure(0, "There is no Security key");
      lastStatus = -1;
    } else {
      const uint32_t t = adapter->destroyLockKey();
      lastStatus = static_cast<int32_t>(t);
      if (t == 0) {
        addSuccess("Success");
      } else {
        std::string text = getfwerrordescription(static_cast<int32_t>(t));
        addFailure(t, text.empty() ? std::string("Delete security key failed") : text);
      }
    }
  } else if (word == TOKEN_COMPARE) {
    method = "compare Key";
    if (texts.securityKey.size() > kMaxKeyLength) {
      return refuse(static_cast<uint32_t>(-1), "Invalid Key", "Invalid Key");
    }
    const uint32_t t = adapter->verifyLockKey(texts.securityKey, 0);
    lastStatus = static_cast<int32_t>(t);
    if (t == 0) {
      addSuccess("Success");
    } else {
      addFailure(t, getfwerrordescription(static_cast<int32_t>(t)));
    }
  }

  *detailedStatus = failures;
  if (!successes.Empty()) (*responseData)["Controller Properties"] = successes;
  handleOuput(optionFailed ? 1 : 0, std::string());
  return optionFailed && lastStatus == 0 ? -1 : lastStatus;
}
