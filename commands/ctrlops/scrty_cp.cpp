/*
 * Sets, changes, deletes or compares a controller's security key, or sets its key id alone.
 * process opens the session, gathers the key texts from the options and runs the flow that matches
 * the command's first word. A flow that reaches its end returns true and leaves its rows in
 * failures_ and successes_ for process to put out; one that refuses has already answered through
 * refuse and returns false, with the exit status in ended_. The members method_, ctrl_ and row_
 * feed the rows, so a flow sets method_ before it adds one that should carry its name.
 */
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
  // The four ranges are printable ASCII without letters, digits and the space.
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 126);
}

// The options that carry the command's texts.
struct TextOption {
  uint16_t key;
  std::string ScrtyCp::Texts::*text;
};
// Maps an option to the field that receives its text. A field added to Texts also needs a wipe in
// the destructor.
const TextOption kTextOptions[] = {
    {TOKEN_SECURITYKEY, &ScrtyCp::Texts::securityKey},
    {TOKEN_OLDSECURITYKEY, &ScrtyCp::Texts::oldSecurityKey},
    {TOKEN_PASSPHRASE, &ScrtyCp::Texts::passPhrase},
    {TOKEN_KEYID, &ScrtyCp::Texts::keyId},
};

}  // namespace

// Runs on whichever return ends process, so no exit path has to remember the wipe.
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
  // Eight to 32 characters with all four classes: "Abcdef1!" passes, while "Abcdefg1" lacks a
  // special character and fails.
  if (text.size() < 8 || text.size() > 32) return false;
  bool digit = false, lower = false, upper = false, special = false;
  for (char ch : text) {
    // Bytes from 0x80 up become negative and match no class. They are not rejected, but they count
    // only towards the length.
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
  // For OEM 2 setFlow has already copied a given passphrase into securityKey, so the check above
  // covered it.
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
  // The new key is staged first and the rekey follows only if that worked. With the EKMS binding
  // the old key is not passed along.
  if (status == 0) {
    status = binding != VX_LOCK_KEY_BINDING_EKMS ? adapter->rekeyLock(texts.oldSecurityKey)
                                                 : adapter->RekeyLockKeyinEKMS();
  }
  return status;
}

void ScrtyCp::readTexts(const KeyValueList &options, Texts *texts) {
  for (uint32_t i = 0; i < options.size(); ++i) {
    KeyValue *item = options.itemAt(i);
    if (item == nullptr) continue;
    appLog(AppLogLevel::EVERYTHING, "ScrtyCp::process processing subTokenId=%d", item->getKey());
    for (const TextOption &option : kTextOptions) {
      // Taken from the option itself: a temporary copy would be left behind unwiped.
      if (option.key == item->getKey()) texts->*option.text = item->getValueRef();
    }
  }
}

void ScrtyCp::addFailure(uint32_t status, const std::string &text) {
  fillResultRow(ctrl_, status, method_, text, row_);
  failures_.Insert(json::UnknownElement(row_));
  outcome_.fail();
}

void ScrtyCp::addSuccess(const std::string &text) {
  fillResultRow(ctrl_, 0, method_, text, row_);
  successes_.Insert(json::UnknownElement(row_));
}

void ScrtyCp::requestRow(uint32_t status, const char *failure, const char *fallback) {
  // Recorded for success as well as failure, because process takes its exit status from outcome_.
  outcome_.answered(status);
  if (status == 0) return addSuccess("Success");
  // A null failure text asks for the firmware's description, and fallback steps in when that is
  // empty.
  std::string text = failure != nullptr ? std::string(failure)
                                        : getfwerrordescription(static_cast<int32_t>(status));
  addFailure(status, text.empty() ? std::string(fallback) : text);
}

// A refusal prints "Failure"; one without a firmware status exits with -1.
bool ScrtyCp::refuse(uint32_t status, const std::string &text, const std::string &description) {
  addFailure(status, text);
  *detailedStatus = failures_;
  // The response goes out here, so the flow must return this false to keep process from answering
  // a second time.
  handleOuput(1, description);
  ended_ = status != 0 ? static_cast<int32_t>(status) : -1;
  return false;
}

// set: the key id alone, the key created, or the key changed.
bool ScrtyCp::setFlow(Texts &texts, uint32_t oem) {
  method_ = "Set Security";
  uint8_t enabled = 0;
  const uint32_t s = adapter_->isSecurityEnabled(&enabled);
  outcome_.answered(s);
  // Two cases share the text: an unreadable state exits with its status s, while security that is
  // merely off has s equal to 0 and exits with -1.
  if (s != 0 || enabled == 0) return refuse(s, "Security Not Enabled", std::string());
  uint8_t assigned = 0;
  adapter_->isLockKeyAssigned(&assigned);
  appLog(AppLogLevel::EVERYTHING, "ScrtyCp::process processing lockKeystatus=%d", assigned);
  // An assigned key is refused here only if neither the old key nor a key id was given.
  if (texts.oldSecurityKey.empty() && assigned != 0 && texts.keyId.empty()) {
    return refuse(s, "FW Already Has Key", std::string());
  }
  // For OEM 2 the passphrase takes the place of the key. This must come before the next test, or a
  // passphrase with a key id would be taken for a key id alone.
  if (oem == 2 && !texts.passPhrase.empty()) texts.securityKey = texts.passPhrase;
  if (texts.securityKey.empty() && !texts.keyId.empty()) return setKeyId(texts, s);
  return setLockKey(texts, oem);
}

bool ScrtyCp::setKeyId(const Texts &texts, uint32_t securityStatus) {
  method_ = "set Keyid";
  // securityStatus is 0 by now, since setFlow refuses any other value, so the refusals here exit
  // with -1.
  if (texts.keyId.size() > kMaxKeyIdLength) {
    return refuse(securityStatus, "KeyId Wrong Length", std::string());
  }
  if (holdsControlCharacter(texts.keyId)) return refuse(securityStatus, "Invalid Key", "Invalid Key");
  // A firmware failure still returns true: requestRow has added its row, and process puts it out.
  requestRow(adapter_->setKeyID(texts.keyId), nullptr);
  return true;
}

// The key created, or with the old key given changed.
bool ScrtyCp::setLockKey(const Texts &texts, uint32_t oem) {
  const int32_t r = commonCrtChgSecurityKey(texts, oem);
  // The cast to unsigned is undone in refuse, so the negative status comes back unchanged as the
  // exit status.
  if (r != 0) return refuse(static_cast<uint32_t>(r), "Invalid Key", "Invalid Key");
  // The old key decides between the two requests: with it the key is changed, without it a key is
  // created.
  if (!texts.oldSecurityKey.empty()) {
    method_ = "update Key";
    requestRow(handleChangeSecurityKey(adapter_, texts), "rekeyLock failed");
  } else {
    method_ = "set Key";
    requestRow(adapter_->createLockKey(texts.securityKey, texts.passPhrase, texts.keyId,
                                       VX_LOCK_KEY_MODE_CREATE),
               "createLockKey failed");
  }
  return true;
}

bool ScrtyCp::deleteFlow(Texts &, uint32_t) {
  uint8_t enabled = 0;
  // Passing 0 to refuse makes both cases exit with -1; a failed read does not report its own
  // status.
  if (adapter_->isSecurityEnabled(&enabled) != 0 || enabled == 0) {
    return refuse(0, "Security Not Enabled", std::string());
  }
  uint8_t assigned = 0;
  adapter_->isLockKeyAssigned(&assigned);
  method_ = "delete Key";
  if (assigned == 0) {
    addFailure(0, "There is no Security key");
    // The row carries status 0, so the failing exit status has to be recorded separately.
    outcome_.answered(static_cast<uint32_t>(-1));
    return true;
  }
  requestRow(adapter_->destroyLockKey(), nullptr, "Delete security key failed");
  return true;
}

bool ScrtyCp::compareFlow(Texts &texts, uint32_t) {
  method_ = "compare Key";
  // Only the length is checked, not the strength: the text is compared with the existing key, not
  // stored as a new one.
  if (texts.securityKey.size() > kMaxKeyLength) {
    return refuse(static_cast<uint32_t>(-1), "Invalid Key", "Invalid Key");
  }
  requestRow(adapter_->verifyLockKey(texts.securityKey, 0), nullptr);
  return true;
}

int32_t ScrtyCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ScrtyCp::process");
  setCtrlIndex(controller);
  ctrl_ = getCtrlId();
  // Has to come before the options and the token id are read, as both dereference the command.
  if (command == nullptr) return handleOuput(-1, kit::kNoManagerText);
  kit::Session session;
  if (!session.open(*this, controller, {kit::kNoManagerText, kit::kNoAdapterText, true})) {
    return session.ended();
  }
  adapter_ = session.adapter;
  const KeyValueList options(*command);
  const uint16_t word = command->getTokenId();
  uint32_t oem = 0;
  // A failed read counts as OEM 0, so a passphrase is then handled as a text separate from the
  // key.
  if (adapter_->getOem(&oem) != 0) oem = 0;
  appLog(AppLogLevel::EVERYTHING, "ScrtyCp::process attr_count=%d OEM=%d tokenId=%d",
         static_cast<int>(options.size()), static_cast<int>(oem), word);
  Texts texts;
  readTexts(options, &texts);

  // The flow of the first word; any other word runs none.
  static const struct {
    uint16_t word;
    bool (ScrtyCp::*run)(Texts &texts, uint32_t oem);
  } kFlows[] = {{TOKEN_SET, &ScrtyCp::setFlow},
                {TOKEN_DELETE, &ScrtyCp::deleteFlow},
                {TOKEN_COMPARE, &ScrtyCp::compareFlow}};
  for (const auto &flow : kFlows) {
    // False means that refuse has put out the response, so the common ending below is skipped.
    if (flow.word == word && !(this->*flow.run)(texts, oem)) return ended_;
  }
  *detailedStatus = failures_;
  if (!successes_.Empty()) (*responseData)["Controller Properties"] = successes_;
  handleOuput(outcome_.failed() ? 1 : 0, std::string());
  return outcome_.exitStatus(-1);
}
