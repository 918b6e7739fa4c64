// ScrtyCp: the drive-security lock key of a RAID controller (command-processor id 44):
//   /cx set securitykey=<key> [passphrase=<text>] [keyid=<id>]     create the key
//   /cx set securitykey keyid=<id>                                  set the key id only
//   /cx set securitykey=<new> oldsecuritykey=<old> [passphrase] [keyid]   change the key
//   /cx compare securitykey=<key>                                   compare with the key
//   /cx delete securitykey                                          delete the key
// The texts are secrets: they are held only for the command, wiped afterwards, and never
// logged or shown.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class CpController;
class KeyValueList;

class ScrtyCp : public kit::RaidProcessor<ScrtyCp, TOKEN_CPID_CTRL_SCRTY> {
 public:
  explicit ScrtyCp(uint16_t kind);
  ~ScrtyCp() override;

  // The last request's status; -1 for a refusal and for the failures that print "Failure"
  // without a firmware status.
  int32_t process(CpController *controller, CmdObject *command) override;

  // 8 to 32 bytes with a digit, a lower-case and an upper-case letter and a special
  // character (printable ASCII that is neither a letter, a digit nor the blank). The label
  // names the text in the trace line; the text itself is never logged.
  static bool validatePasswordStrength(const std::string &text, const char *label);

  // One method row: {"Ctrl", "Method", "Result"} for status 0, else {"Ctrl", "Method",
  // "Result" "-", "ErrMsg", "ErrCd"}.
  static void fillResultRow(uint8_t controllerNumber, uint32_t status, std::string method,
                            std::string text, json::Object &row);

  // The command's texts, wiped when the processor ends.
  struct Texts {
    std::string securityKey;
    std::string oldSecurityKey;
    std::string passPhrase;
    std::string keyId;
    ~Texts();
  };

  // The longest key id the firmware field holds, and the longest old or compared key.
  static constexpr size_t kMaxKeyIdLength = 255;
  static constexpr size_t kMaxKeyLength = 103;

 private:
  int32_t commonCrtChgSecurityKey(const Texts &texts, uint32_t oem) const;
  uint32_t handleChangeSecurityKey(Adapter *adapter, const Texts &texts);

  // The texts of the options, each copied once into its member.
  static void readTexts(const KeyValueList &options, Texts *texts);
  // The flows of the first words; false once a refusal ended the command (ended_ is what
  // process returns).
  bool setFlow(Texts &texts, uint32_t oem);
  bool setKeyId(const Texts &texts, uint32_t securityStatus);
  bool setLockKey(const Texts &texts, uint32_t oem);
  bool deleteFlow(Texts &texts, uint32_t oem);
  bool compareFlow(Texts &texts, uint32_t oem);
  bool refuse(uint32_t status, const std::string &text, const std::string &description);
  // The rows of the method in use. requestRow: the row of a request's status, "Success" for
  // 0, else the failure text; null: the firmware's text for the status (fallback when it has
  // none).
  void addFailure(uint32_t status, const std::string &text);
  void addSuccess(const std::string &text);
  void requestRow(uint32_t status, const char *failure, const char *fallback = "");

  Adapter *adapter_ = nullptr;
  uint8_t ctrl_ = 0;
  std::string method_;
  json::Object row_;
  json::Array failures_;
  json::Array successes_;
  // The last request's status, and whether a row failed.
  kit::Outcome outcome_;
  int32_t ended_ = 0;
};
