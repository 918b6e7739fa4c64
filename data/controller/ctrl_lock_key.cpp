// The drive-security lock-key requests. Keys, pass phrases and key ids are secrets: no trace
// line carries them, and each request record is wiped before it goes out of scope. A text
// that does not fit its field with its terminating zero is refused and nothing is sent.
#include <string>

#include "core/secret_wipe.h"
#include "data/controller/adapter_data_vki_impl.h"
#include "wire/vki/ctrl_lock_key.h"
#include "wire/vki/opcodes.h"

namespace {

// Zeroes the record when it goes out of scope, whatever path leaves the member.
template <class Record>
class WipedRecord {
 public:
  WipedRecord() { wipe(); }
  ~WipedRecord() { wipe(); }
  WipedRecord(const WipedRecord &) = delete;
  WipedRecord &operator=(const WipedRecord &) = delete;
  Record record;

 private:
  void wipe() { wipeSecret(&record, sizeof record); }
};

// Copies the text with its zero into the field: false (field untouched) when it has no room.
template <size_t N>
bool putText(char (&field)[N], const std::string &text) {
  if (text.size() >= N) return false;
  text.copy(field, text.size());
  field[text.size()] = '\0';
  return true;
}

}  // namespace

uint32_t AdapterDataVki::createLockKey(const std::string &securityKey, const std::string &passPhrase,
                                       const std::string &keyId, uint8_t mode) {
  CTRL_ENTER("createLockKey");
  WipedRecord<VX_LOCK_KEY_PARAMS> params;
  if (!putText(params.record.security_key, securityKey) ||
      !putText(params.record.pass_phrase, passPhrase) || !putText(params.record.key_id, keyId)) {
    return kStatusFailure;
  }
  DcmdMailbox mailbox;
  mailbox.setByte(0, mode);
  const uint32_t status =
      sendDcmd(VX_DCMD_CTRL_LOCK_KEY_CREATE, &mailbox, DpBuffer(params.record), 0);
  CTRL_EXIT_RC("createLockKey", status);
  return status;
}

uint32_t AdapterDataVki::createLockKeyUseEKMS(uint8_t mode) {
  CTRL_ENTER("createLockKeyUseEKMS");
  VX_LOCK_KEY_PARAMS params = {};
  DcmdMailbox mailbox;
  mailbox.setByte(0, mode);
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_LOCK_KEY_CREATE, &mailbox, DpBuffer(params), 0);
  CTRL_EXIT_RC("createLockKeyUseEKMS", status);
  return status;
}

// One VX_LOCK_KEY request with the text (re-key, escrow, verify).
uint32_t AdapterDataVki::sendLockKey(uint32_t opcode, const std::string &key, uint8_t flag) {
  WipedRecord<VX_LOCK_KEY> record;
  if (!putText(record.record.key, key)) return kStatusFailure;
  DcmdMailbox mailbox;
  mailbox.setByte(0, flag);
  return sendDcmd(opcode, &mailbox, DpBuffer(record.record), 0);
}

uint32_t AdapterDataVki::rekeyLock(const std::string &currentKey) {
  CTRL_ENTER("rekeyLock");
  const uint32_t status = sendLockKey(VX_DCMD_CTRL_LOCK_KEY_REKEY, currentKey, 0);
  CTRL_EXIT_RC("rekeyLock", status);
  return status;
}

uint32_t AdapterDataVki::RekeyLockKeyinEKMS() {
  CTRL_ENTER("RekeyLockKeyinEKMS");
  const uint32_t status = sendLockKey(VX_DCMD_CTRL_LOCK_KEY_REKEY, std::string(), 0);
  CTRL_EXIT_RC("RekeyLockKeyinEKMS", status);
  return status;
}

uint32_t AdapterDataVki::lockKeyFromEscrow(const std::string &escrowKey) {
  CTRL_ENTER("lockKeyFromEscrow");
  const uint32_t status = sendLockKey(VX_DCMD_CTRL_LOCK_KEY_FROM_ESCROW, escrowKey, 0);
  CTRL_EXIT_RC("lockKeyFromEscrow", status);
  return status;
}

uint32_t AdapterDataVki::verifyLockKey(const std::string &key, uint8_t flag) {
  CTRL_ENTER("verifyLockKey");
  const uint32_t status = sendLockKey(VX_DCMD_CTRL_LOCK_KEY_VERIFY, key, flag);
  CTRL_EXIT_RC("verifyLockKey", status);
  return status;
}

uint32_t AdapterDataVki::destroyLockKey() {
  CTRL_ENTER("destroyLockKey");
  const uint32_t status = sendDcmd(VX_DCMD_CTRL_LOCK_KEY_DESTROY, DpBuffer(), 0);
  CTRL_EXIT_RC("destroyLockKey", status);
  return status;
}

uint32_t AdapterDataVki::setKeyID(const std::string &keyId) {
  CTRL_ENTER("setKeyID");
  WipedRecord<VX_LOCK_KEY_ID> record;
  if (!putText(record.record.key_id, keyId)) return kStatusFailure;
  DcmdMailbox mailbox;
  mailbox.setByte(0, 0xFF);
  mailbox.setByte(1, 0xFF);
  const uint32_t status =
      sendDcmd(VX_DCMD_CTRL_LOCK_KEY_KEYID_SET, &mailbox, DpBuffer(record.record), 0);
  CTRL_EXIT_RC("setKeyID", status);
  return status;
}
