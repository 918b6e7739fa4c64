/*
 * Starts an initialisation, consistency check, erase or migration on the one drive passed to
 * operate(), which picks the operation from the command's tokens. The first three question the
 * drive, send the request and report a refusal or failure for that drive, then answer Turn::Next
 * whatever happened. A migration can also answer Turn::EndCommand, with the command's result in
 * *result. Each operation sets opName_ before anything else, and successText() reads it
 * afterwards, so an empty name means no operation was chosen.
 */
#include "commands/vd_ops/start_vd_op_cp.h"

#include <cstdio>
#include <memory>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/encl_slot_id.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"
#include "wire/vki/vx_ld_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, StartVdOpCp);

namespace {

// First ids of message groups: kindIndex() is added to reach the text for the kind of volume, so
// kMsgInvalidNumber with index 1 reads string 89. kMsgSecured is the exception and is used as it
// stands.
constexpr int32_t kMsgHasOs = 54;
constexpr int32_t kMsgInvalidNumber = 88;
constexpr int32_t kMsgStartFailed = 98;
constexpr int32_t kMsgStartSuccess = 101;
constexpr int32_t kMsgMultiple = 105;
constexpr int32_t kMsgSecured = 108;
constexpr uint32_t kEraseRunning = 1u << 4;
constexpr uint16_t kMaxMigrationDrives = kVxLdReconMaxDrives;

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

std::string filled(const char *format, const char *word) {
  // The format must hold exactly one %s. Text beyond 159 characters is cut off, not overrun.
  char text[160];
  std::snprintf(text, sizeof text, format, word);
  return text;
}

// An erase pattern typed as up to eight binary digits: false when the text is no such number.
enum class Pattern { Ok, TooLong, NotBinary };

// Writes *value only when it answers Ok, so the caller's default survives any other answer. The
// length is tested first and leading zeros count: "000000001" is too long.
Pattern parsePattern(const std::string &text, uint8_t *value) {
  if (text.size() > 8) return Pattern::TooLong;
  if (text.empty()) return Pattern::NotBinary;
  uint32_t bits = 0;
  for (char c : text) {
    if (c != '0' && c != '1') return Pattern::NotBinary;
    // Each digit shifts the earlier ones up: "101" goes through 1, 2 and 5. Eight digits at most
    // keep the result within one byte.
    bits = bits << 1 | static_cast<uint32_t>(c - '0');
  }
  *value = static_cast<uint8_t>(bits);
  return Pattern::Ok;
}

}  // namespace

StartVdOpCp *StartVdOpCp::create(uint16_t kind) {
  static const uint16_t kKinds[] = {CP_KIND_QEN_SAS_HWR};
  if (!isAcceptedKind(kKinds, kind)) return nullptr;
  // Null therefore has two meanings for the caller: a controller kind that is not accepted, or
  // memory that could not be had.
  return new (std::nothrow) StartVdOpCp();
}

ArrayList<unsigned short> *StartVdOpCp::getSubTokenIdList() {
  static const uint16_t kIds[] = {TOKEN_CPID_START_VD_OPERATION};
  return makeIdList(kIds, 1);
}

const VdOpFrame::Texts &StartVdOpCp::texts() const {
  static const Texts kTexts = {"StartVdOpCp",   "Start",
                               "Memory Allocation Failed", true,
                               "Start Operation failed",   false,
                               "",              true,
                               true};
  return kTexts;
}

std::string StartVdOpCp::noListText() const { return words()->getString(kMsgStartFailed + kindIndex()); }

std::string StartVdOpCp::invalidNumberText() const {
  return words()->getString(kMsgInvalidNumber + kindIndex());
}

std::string StartVdOpCp::successText() const {
  if (opName_.empty()) return words()->getString(kMsgStartSuccess + kindIndex());
  // opName_ holds the migrate word, but the success sentence uses the reconstruction word from the
  // same resource.
  if (opName_ == words()->strObjMigrate) return filled("Start %s Operation Success", words()->strReconObj);
  return "Start " + opName_ + " Operation Success";
}

VdOpFrame::Turn StartVdOpCp::operate(VirtualDisk *vd, int32_t *result) {
  // The first matching token wins. With none of them the drive is left alone and opName_ stays as
  // it was.
  if (has(TOKEN_INIT)) {
    init(vd);
  } else if (has(TOKEN_CC)) {
    consistencyCheck(vd);
  } else if (has(TOKEN_ERASE)) {
    erase(vd);
  } else if (has(TOKEN_MIGRATE)) {
    return migrate(vd, result);
  }
  return Turn::Next;
}

void StartVdOpCp::init(VirtualDisk *vd) {
  opName_ = "INIT";
  uint8_t valid = 0;
  // A query that fails is reported with its own status; a query that succeeds and answers 0 is a
  // refusal. The two must stay apart, because valid means nothing after a failure.
  if (uint32_t s = track(vd->isVdValidToStartInit(&valid))) return failCall(s, "Failed to start INIT");
  if (valid == 0) return refuse("Start FGI not possible");
  // Any answer but "no partition" (a partition, or a scan that failed) keeps the data.
  if (vd->isPartitioned() != 0 && !has(TOKEN_FORCE)) return refuse(words()->getString(kMsgHasOs + kindIndex()));
  if (!has(TOKEN_FULL)) {
    const uint32_t s = track(vd->startFastInit());
    return s == 0 ? addRow(0, "") : failCall(s, "Failed to start Init");
  }
  // Only a full initialisation gets here, the fast one having returned above. The answer reuses
  // valid, so it must be tested again.
  if (uint32_t s = track(vd->isVdValidToFullFGInit(&valid))) return failCall(s, "Failed to start Full INIT");
  if (valid == 0) return refuse("Start FGI not possible");
  const uint32_t s = track(vd->startFullInit());
  return s == 0 ? addRow(0, "") : failCall(s, "Failed to start Init");
}

void StartVdOpCp::consistencyCheck(VirtualDisk *vd) {
  opName_ = "CC";
  uint8_t valid = 0;
  if (uint32_t s = track(vd->isVdValidToStartCC(&valid))) return failCall(s, "Failed to start CC");
  if (valid == 0) return refuse("Start CC not possible");
  uint8_t consistent = 0;
  if (uint32_t s = track(vd->getConsistentState(&consistent))) return failCall(s, "Failed to start CC");
  // A drive that reports itself as not consistent is checked only with force.
  if (consistent == 0 && !has(TOKEN_FORCE)) return refuse(std::string(kindWord()) + " not Initialized");
  const uint32_t s = track(vd->startCC());
  return s == 0 ? addRow(0, "") : failCall(s, "Failed to start CC");
}

void StartVdOpCp::erase(VirtualDisk *vd) {
  opName_ = "ERASE";
  VX_LD_PROGRESS progress = {};
  // A failed read does not end the erase here. The structure starts zeroed, and the drive is asked
  // next whether an erase may start.
  track(vd->getProgress(&progress));
  if ((progress.active & kEraseRunning) != 0) return refuse("Erase in progress");
  if (vd->isStartSecureEraseAllowed() == 0) return refuse("Start ERASE not possible");
  uint8_t state = 0;
  // The state counts only if it could be read; a failed read does not refuse the drive.
  if (vd->getState(&state) == 0 && state == VX_LD_STATE_OFFLINE) return refuse("Invalid VD state");
  // -1 marks that no erase type was given, which is refused below. If several are typed, the first
  // in this chain wins.
  int type = -1;
  if (has(TOKEN_SIMPLE)) {
    type = 0;
  } else if (has(TOKEN_NORMAL)) {
    type = 1;
  } else if (has(TOKEN_THOROUGH)) {
    type = 2;
  } else if (has(TOKEN_STANDARD)) {
    type = 128;
  }
  if (type < 0) return refuse("Invalid Erase option");
  uint8_t patterns[2] = {0, 0};
  const uint16_t keys[2] = {TOKEN_ERASEPATTERN_A, TOKEN_ERASEPATTERN_B};
  // A pattern that was not typed is sent as 0. A bad one returns from erase() inside the switch,
  // before anything is started.
  for (int i = 0; i < 2; ++i) {
    KeyValue *value = options().getValue(keys[i], 0);
    if (value == nullptr) continue;
    switch (parsePattern(value->getValue(), &patterns[i])) {
      case Pattern::TooLong: return refuse("Erase pattern exceeds 8 bits");
      case Pattern::NotBinary: return refuse("Erase pattern must be binary digits (0 and 1)");
      case Pattern::Ok: break;
    }
  }
  // The last gate before data is destroyed, and the only one here that force opens. A running
  // erase or an offline drive is refused with or without it.
  if (vd->isPartitioned() != 0 && !has(TOKEN_FORCE)) return refuse(words()->getString(kMsgHasOs + kindIndex()));
  const uint32_t s = track(vd->startSecureErase(static_cast<uint8_t>(type), patterns[0], patterns[1], 0));
  return s == 0 ? addRow(0, "") : failCall(s, "Failed to start ERASE");
}

// Takes two numbers because they can differ: status is printed, value is what the command returns.
// After a failed spin-up these are -1 and the spin-up's own status.
VdOpFrame::Turn StartVdOpCp::endMigration(int32_t status, const std::string &message, int32_t value,
                                          int32_t *result) {
  handleOuput(status, message);
  *result = value;
  return Turn::EndCommand;
}

uint16_t StartVdOpCp::memberBlockSize(ArrayList<PhysicalDevice *> &current) {
  uint16_t blockSize = 0;
  if (!has(TOKEN_DG)) return blockSize;
  // The first member that is present speaks for the group. If none is, the size stays 0 and added
  // drives with any other block size are refused as a mismatch.
  for (uint16_t i = 0; i < current.getCount(); ++i) {
    PhysicalDevice *pd = current.get(i);
    uint8_t missing = 0;
    if (pd != nullptr && pd->isPdMissing(&missing) == 0 && missing == 0) {
      pd->getBlockSize(&blockSize);
      break;
    }
  }
  return blockSize;
}

std::string StartVdOpCp::addedDriveRefusal(VirtualDisk *vd, PhysicalDevice *pd, Migration &m) {
  Resource *r = words();
  uint16_t driveBlockSize = 0;
  pd->getBlockSize(&driveBlockSize);
  if (driveBlockSize != m.blockSize) return filled("%s operation failed due to block size mismatch.", r->strObjMigrate);
  uint8_t enhanced = 0;
  if (adapter_->isEnhancedRaid1Esupported(&enhanced) == 0 && enhanced != 0) {
    uint8_t raw = 0;
    vd->getPrlR1E(&raw);
    // A drive that is not RAID 1E cannot go to level 1 with more than two drives: two members and
    // one added make 3, which is refused. A RAID 1E drive may only go to level 1 or 10.
    const bool refused = raw != VX_PRL_RAID1E ? (m.level == 1 && m.total > 2) : (m.level != 1 && m.level != 10);
    if (refused) return "Conversion to this Raid level is not possible.";
    // The request is sent with newLevel, not level, so asking a RAID 1E drive for level 10 keeps
    // it RAID 1E.
    if (raw == VX_PRL_RAID1E && m.level == 10) m.newLevel = VX_PRL_RAID1E;
  }
  uint8_t encryption = 0;
  uint16_t secured = 0;
  vd->getEncryptionType(&encryption);
  pd->getPDSecuredState(&secured);
  if (encryption != 1 && secured == 1 && !has(TOKEN_FORCE)) return r->getString(kMsgSecured);
  return std::string();
}

bool StartVdOpCp::listMigrationDrives(VirtualDisk *vd, Migration &m, int32_t *result) {
  KeyValue *countValue = options().getValue(TOKEN_DG, 0);
  const int32_t listed = countValue != nullptr ? countValue->getIntValue() : 0;
  // The request has room for 32 drives; a longer list is refused before anything starts.
  if (listed > kMaxMigrationDrives) {
    endMigration(-1, filled("%s operation supports at most 32 drives.", words()->strObjMigrate), -1, result);
    return false;
  }
  // The full count must be known before the first drive is judged, since addedDriveRefusal() tests
  // it. Two members and two listed drives give 4 for both checks.
  m.total = static_cast<uint8_t>(m.total + listed);
  for (int32_t j = 0; j < listed; ++j) {
    KeyValue *slotValue = options().getValue(TOKEN_OBJ_PD, static_cast<uint32_t>(j));
    KeyValue *enclValue = options().getValue(TOKEN_OBJ_ENCLOSURE, static_cast<uint32_t>(j));
    const uint8_t slot = static_cast<uint8_t>(slotValue != nullptr ? slotValue->getIntValue() : 0xFF);
    uint16_t encl = static_cast<uint16_t>(enclValue != nullptr ? enclValue->getIntValue() : 0xFFFF);
    // The enclosure number is passed by address, so the lookup key is built only after this call
    // has returned.
    const int32_t check = validateEnclId(controller_, &encl);
    if (check != 0) {
      endMigration(check, "Failed to Validate Enclosure ID.", check, result);
      return false;
    }
    EnclSlotId where(encl, slot);
    PhysicalDevice *pd = currentRaidManager->getPd(&where);
    if (pd == nullptr) {
      // The name is changed for this one refusal and then restored, because successText() compares
      // it with the resource's migrate word.
      const std::string kept = opName_;
      opName_ = "Migrate";
      refuse("Failed to access Physical device.");
      opName_ = kept;
      // The loop goes on so that each absent drive gets its own refusal; migrate() sees the flag
      // afterwards and starts nothing.
      m.anyMissing = true;
      continue;
    }
    if (m.adding) {
      const std::string refusal = addedDriveRefusal(vd, pd, m);
      if (!refusal.empty()) {
        endMigration(-1, refusal, -1, result);
        return false;
      }
    }
    // In spite of its name the list also carries the drives to remove; the operation number tells
    // the request which is meant.
    m.added.add(pd);
  }
  return true;
}

VdOpFrame::Turn StartVdOpCp::migrate(VirtualDisk *vd, int32_t *result) {
  Resource *r = words();
  opName_ = r->strObjMigrate;
  ArrayList<PhysicalDevice *> current(32);
  currentRaidManager->getPdListInLd(&current, targetId_);
  Migration m;
  m.blockSize = memberBlockSize(current);
  const uint16_t objectKey = vdFlag_ ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD;
  KeyValue *first = options().getValue(objectKey, 0);
  if (options().getCount(objectKey) > 1 || (first != nullptr && first->getIntValue() == TOKEN_OBJ_ALL)) {
    return endMigration(-1, r->getString(kMsgMultiple + kindIndex()), -1, result);
  }
  KeyValue *typed = options().getValue(TOKEN_RAID_TYPE, 0);
  m.level = typed != nullptr ? typed->getIntValue() : 0;
  // The request holds the level in one byte: a number that does not fit names no level.
  if (m.level < 0 || m.level > 0xFF) return endMigration(-1, "Conversion to this Raid level is not possible.", -1, result);
  m.newLevel = static_cast<uint8_t>(m.level);
  m.adding = has(TOKEN_ADD);
  const bool removing = has(TOKEN_REMOVE);
  m.total = static_cast<uint8_t>(current.getCount());
  // On false, endMigration() has already printed the text and set *result.
  if ((m.adding || removing) && !listMigrationDrives(vd, m, result)) return Turn::EndCommand;
  // A listed drive that is not there: the layout the user asked for cannot be had.
  if (m.anyMissing) return Turn::Next;
  // 1 adds drives, 2 removes them and 0 changes the level alone. If both options were given,
  // adding wins.
  const uint8_t operation = m.adding ? 1 : removing ? 2 : 0;
  if (operation == 1) {
    ArrayList<ArrayList<PhysicalDevice *> *> lists(4);
    lists.add(&m.added);
    // The count shows whether the list took the entry. It holds a pointer to m.added, which must
    // outlive the spin-up call.
    if (lists.getCount() != 1) return endMigration(-1, "Memory allocation failed", -1, result);
    const int32_t spun = SpinUpDrives(controller_, &lists, "");
    if (spun != 0) return endMigration(-1, firmwareText(spun, "Failed to Spin up drives."), spun, result);
  }
  // From here a failure ends the command with the firmware's status, unlike the other operations,
  // which go on to the next drive.
  const uint32_t s = track(vd->startRecons(m.newLevel, operation, &m.added, 0));
  if (s == 0) {
    addRow(0, "");
    return Turn::Next;
  }
  failCall(s, filled("Failed to start %s", r->strReconObj));
  legacyMessage();
  *result = static_cast<int32_t>(s);
  return Turn::EndCommand;
}

int32_t StartVdOpCp::SpinUpDrives(CpController *controller, List<ArrayList<PhysicalDevice *> *> *lists,
                                  std::string message) {
  (void)message;
  kit::Session session;
  if (!session.find(controller)) return kStatusSignedFailure;
  RaidManager *manager = session.manager;
  uint32_t spunUp = 0, needed = 0;
  const uint32_t status = manager->SpinUpPds(lists, &spunUp, &needed);
  if (status != 0) return static_cast<int32_t>(status);
  // No drive needed spinning up, which is success. Otherwise all must have come up: 3 of 4 gives
  // -1.
  if (needed == 0) return 0;
  return spunUp != needed ? -1 : 0;
}
