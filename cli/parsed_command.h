// The parsed command: what the front end hands to command dispatch. The current grammar fills
// one CmdObject per command line; the command manager copies it once per selected controller.
#ifndef KORB_CLI_PARSED_COMMAND_H
#define KORB_CLI_PARSED_COMMAND_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/list.h"

// Controller ids of a parsed object besides 0 to 250.
const uint8_t kAllControllersId = 252;
const uint8_t kNoControllerId = 255;
// Root token of an object no grammar has filled.
const uint16_t kNoRootToken = 0xFFFF;

class ParsedObject {
 public:
  ParsedObject(uint16_t tokenId, uint8_t ctrlId) : tokenId(tokenId), ctrlId(ctrlId) {}
  virtual ~ParsedObject() {}
  // A new default object of the same class; null when it cannot be allocated.
  virtual ParsedObject *create() const = 0;

  uint16_t getTokenId() const { return tokenId; }
  void setTokenId(uint16_t id) { tokenId = id; }
  uint8_t getCtrlId() const { return ctrlId; }
  void setCtrlId(uint8_t id) { ctrlId = id; }
  uint8_t isNewSyntax() const { return newSyntax; }
  void setNewSyntax(uint32_t flag) { newSyntax = flag != 0 ? 1 : 0; }

 protected:
  uint16_t tokenId;
  uint8_t ctrlId;
  uint8_t newSyntax = 0;
};

// One option of a command: the token id of the option word and its value as text.
class KeyValue {
 public:
  KeyValue(uint16_t key, const std::string &value) : key(key), text(value) {}
  KeyValue(const KeyValue &other) = default;
  // An option's text may be a security key or a pass phrase: it is wiped, not just freed.
  virtual ~KeyValue();

  uint16_t getKey() const { return key; }
  std::string getValue() const { return text; }
  // The text read as a decimal number the way atoi reads it, saturating at 32 bits.
  int32_t getIntValue() const;
  // The same in 64 bits: blanks, a sign and the digits up to the first other character
  // (none: 0), saturating at the signed limits.
  int64_t getInt64Value() const;
  // The text itself, which a command may rewrite (a size given as "REMAINING" becomes the
  // size it stood for); copies of the command share it.
  std::string &getValueRef() { return text; }

 private:
  uint16_t key;
  std::string text;
};

class CmdObject : public ParsedObject {
 public:
  // Object kinds.
  static constexpr uint32_t kNoObject = 0;
  static constexpr uint32_t kControllerObject = 1;
  static constexpr uint32_t kHotSpareObject = 6;
  // Output modes.
  static constexpr uint32_t kJsonOutput = 1;
  static constexpr uint32_t kTextOutput = 2;

  CmdObject();
  // The copy for one controller: the same root, sub-token, object kind, output mode and
  // options (the same KeyValue objects), page size 0.
  CmdObject(const CmdObject &source, uint8_t ctrlId);
  ~CmdObject() override {}
  CmdObject(const CmdObject &) = delete;
  CmdObject &operator=(const CmdObject &) = delete;

  ParsedObject *create() const override;

  uint16_t getSubTokenId() const { return subTokenId; }
  void setSubTokenId(uint16_t id) { subTokenId = id; }
  uint32_t getObjectKind() const { return objectKind; }
  void setObjectKind(uint32_t kind) { objectKind = kind; }
  uint32_t getOutputMode() const { return outputMode; }
  void setOutputMode(uint32_t mode) { outputMode = mode; }
  uint32_t getPageSize() const { return pageSize; }
  void setPageSize(uint32_t size) { pageSize = size; }

  // The options in the order the grammar appended them.
  LinkedList<KeyValue *> *getKeyValueList() { return &keyValues; }
  const LinkedList<KeyValue *> *getKeyValueList() const { return &keyValues; }

  // Appends an option. The KeyValue lives as long as this object or any copy made of it;
  // false when it cannot be allocated.
  bool addOption(uint16_t key, const std::string &text);

  // Back to the state of a new object (the controller id stays), so that a new parse starts
  // from nothing; copies made earlier keep their options.
  void clearParse();

 private:
  typedef std::vector<std::unique_ptr<KeyValue>> OptionStore;

  uint32_t objectKind = kNoObject;
  uint16_t subTokenId = 0;
  LinkedList<KeyValue *> keyValues;
  uint32_t outputMode = kTextOutput;
  uint32_t pageSize = 0;
  // Owns the KeyValue objects; shared with the copies made for each controller.
  std::shared_ptr<OptionStore> store;
};

// Read-only view of the options of a command, built on the stack by a reader. Positions and
// occurrence numbers count from 0.
class KeyValueList {
 public:
  explicit KeyValueList(const LinkedList<KeyValue *> *options) : options(options) {}
  explicit KeyValueList(const CmdObject &command) : options(command.getKeyValueList()) {}

  uint32_t size() const;
  // Number of options with the key (0: the option is absent).
  int32_t countKey(uint32_t key) const;
  // The n-th option with the key, or null.
  KeyValue *findKey(uint32_t key, uint32_t n) const;
  // The option at the position, or null at or past the end.
  KeyValue *itemAt(uint32_t position) const;

  uint32_t getSize() const { return size(); }
  int32_t getCount(uint32_t key) const { return countKey(key); }
  KeyValue *getValue(uint32_t key, uint32_t n) const { return findKey(key, n); }
  KeyValue *getAt(uint32_t position) const { return itemAt(position); }

 private:
  const LinkedList<KeyValue *> *options;
};

// Whether the options name nothing past the controllers (and a log file): the summary form of
// a controller command ("/cx show").
bool namesOnlyControllers(const KeyValueList &options);

#endif  // KORB_CLI_PARSED_COMMAND_H
