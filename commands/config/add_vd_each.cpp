// add vd each r0 and add epd|jbod: the drive-by-drive paths of the add command, one RAID 0
// virtual drive or one EPD per drive, with a result row per named drive.
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/config/add_vd_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"

namespace {

// {"Drive", "ErrCd", "Status", "Description"} of one drive.
void addDriveRow(json::Array &rows, const PdAddress &drive, int32_t code, const std::string &text) {
  // Holds the text pdIdToString works with, so it is kept as a local that outlives the row
  // building below.
  std::string address;
  json::Object row;
  kit::ResultRow(row)
      .text("Drive", pdIdToString(drive, address))
      .errCd(code)
      .status(code == 0)
      .text("Description", text);
  rows.Insert(row);
}

// Success shows as "-". A failure takes the firmware's own description of the code, and a code
// with no description falls back to a general text, so a failed row does not end up with an empty
// description.
std::string resultText(int32_t code) {
  if (code == 0) return "-";
  std::string text = VWCliRootCp::getfwerrordescription(code);
  return text.empty() ? std::string("Configuration failed on PD") : text;
}

// The drive is looked up by address on every call, so the answer follows the RAID manager's
// current state. A drive that is gone, a query that fails and an answer of 0 all count as not
// configurable.
bool configurable(const PdAddress &drive) {
  PhysicalDevice *pd = getPdByPdId(drive);
  uint8_t answer = 0;
  return pd != nullptr && pd->isConfigurable(&answer) == 0 && answer != 0;
}

} // namespace

// Fills drives with addresses and returns 0 only when at least one was added. The vd and epd flags
// do not influence the choice of drives; they are just passed on to setCmdStatus with a refusal.
int32_t AddVDCp::collectEachDrives(CmdObject *command, ArrayList<PdAddress> *drives, bool vd, bool epd) {
  KeyValueList options(*command);
  KeyValue *first = options.findKey(TOKEN_OBJ_PD, 0);
  // A command without a drive and one whose first drive value is "all" mean the same: take the
  // unconfigured drives. Only the first value is looked at for this.
  if (first == nullptr || first->getIntValue() == TOKEN_OBJ_ALL) {
    ArrayList<PhysicalDevice *> *unconfigured = nullptr;
    const uint32_t status = currentRaidManager->getUncfgPdList(&unconfigured);
    appLog(AppLogLevel::INFO, "getUncfgPdList returns %d", status);
    if (status != 0 || unconfigured == nullptr) {
      return setCmdStatus(kStatusSignedFailure, "Failed to get unconfig pd list", vd, epd);
    }
    for (uint16_t i = 0; i < unconfigured->getCount(); ++i) {
      PhysicalDevice *pd = unconfigured->get(i);
      PdAddress address;
      // Here a drive whose slot or enclosure cannot be read is left out and the rest go on, since
      // the command did not name it.
      if (pd == nullptr || pd->getSlotNumber(&address.slot) != 0 ||
          pd->getEnclDeviceId(&address.enclDeviceId) != 0) {
        continue;
      }
      drives->add(address);
    }
  } else {
    CpController *controller = currentCpController;
    // Slots and enclosures are paired by position: slot option i belongs to enclosure option i.
    // The command therefore has to carry one enclosure entry per slot, and a missing partner turns
    // into -1 and is refused below.
    for (int32_t i = 0; i < options.getCount(TOKEN_OBJ_PD); ++i) {
      KeyValue *slot = options.findKey(TOKEN_OBJ_PD, static_cast<uint32_t>(i));
      KeyValue *encl = options.findKey(TOKEN_OBJ_ENCLOSURE, static_cast<uint32_t>(i));
      const int32_t s = slot != nullptr ? slot->getIntValue() : -1;
      const int32_t e = encl != nullptr ? encl->getIntValue() : -1;
      // The cast runs before the range check, so -1 becomes 65535 here. That value does not get
      // further, because the test on e comes before validateEnclId in the condition. The address
      // takes enclId as it stands after that call, which receives it by pointer.
      uint16_t enclId = static_cast<uint16_t>(e);
      // A drive the command names but whose enclosure cannot be told fails the command: it
      // is not left out unnoticed.
      if (s < 0 || s > 0xFF || e < 0 || e > 0xFFFF || validateEnclId(controller, &enclId) != 0) {
        return setCmdStatus(kStatusSignedFailure, "", vd, epd);
      }
      PdAddress address;
      address.slot = static_cast<uint8_t>(s);
      address.enclDeviceId = enclId;
      drives->add(address);
    }
  }
  // Reached with an empty list when there are no unconfigured drives or when none of them gave an
  // address.
  if (drives->getCount() == 0) return setCmdStatus(kStatusSignedFailure, "Couldn't find configurable PDs", vd, epd);
  return 0;
}

// Makes one RAID 0 drive per address by giving cfgOnNewArray a list of one array with one drive,
// then reloads the RAID manager before the next pass. A drive that fails does not stop the loop,
// but a controller that no longer allows configuration does.
int32_t AddVDCp::processR0each(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::processR0each");
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (adapter == nullptr) {
    return kStatusSignedFailure;
  }
  // A failed query counts as not allowed. It is asked once up front and again before each drive,
  // because every creation changes the configuration the answer depends on.
  auto allowedNow = [&]() {
    uint8_t allowed = 0, nonPi = 0;
    return currentRaidManager->isConfigOnFreshPdAllowed(&allowed, &nonPi) == 0 && allowed != 0;
  };
  if (!allowedNow()) return setCmdStatus(kStatusSignedFailure, "Configuration not allowed", true, false);
  ArrayList<PdAddress> drives(4);
  int32_t status = collectEachDrives(command, &drives, true, false);
  if (status != 0) return status;
  // The count is tested first, so findKey is dereferenced only when a drive option exists. The
  // flag decides whether drives get result rows and whether an unusable one fails the command.
  const bool named = KeyValueList(*command).getCount(TOKEN_OBJ_PD) > 0 &&
                     KeyValueList(*command).findKey(TOKEN_OBJ_PD, 0)->getIntValue() != TOKEN_OBJ_ALL;
  bool failed = false;
  uint16_t notConfigurable = 0;
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    const PdAddress drive = drives.get(i);
    if (!allowedNow()) {
      // Stopping here undoes nothing: virtual drives made on earlier passes stay, and so do their
      // rows.
      freePdListList(userPdListListPtr_);
      userPdListListPtr_ = nullptr;
      return setCmdStatus(kStatusSignedFailure, "Configuration not allowed", true, false);
    }
    if (!configurable(drive)) {
      // Counted for named and unnamed drives alike, since the check after the loop compares it
      // with the whole list.
      ++notConfigurable;
      if (named) {
        addDriveRow(*detailedStatus, drive, kStatusSignedFailure, "Not Configurable");
        failed = true;
      }
      continue;
    }
    // cfgOnNewArray reads its drives from this member, so the list of the previous pass has to go
    // before the new one is built.
    freePdListList(userPdListListPtr_);
    userPdListListPtr_ = new (std::nothrow) PdListList(4);
    auto *inner = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
    if (userPdListListPtr_ == nullptr || inner == nullptr) {
      // Not yet added to the outer list, so inner has to be deleted here. If inner is the
      // allocation that failed, the delete does nothing.
      delete inner;
      return setCmdStatus(kStatusSignedFailure, "", true, false);
    }
    inner->add(getPdByPdId(drive));
    userPdListListPtr_->add(inner);
    // With no place for the new id, cfgOnNewArray deletes it itself and only the status comes
    // back.
    status = cfgOnNewArray(controller, nullptr, command);
    if (named) addDriveRow(*detailedStatus, drive, status, resultText(status));
    failed = failed || status != 0;
    appLog(AppLogLevel::INFO, "Initializing RAID Manager");
    // Without the reload, the next pass would test its drive and plan against the state from
    // before this creation.
    currentRaidManager->initialize();
    currentRaidManager->getAdapter(&adapter);
  }
  freePdListList(userPdListListPtr_);
  userPdListListPtr_ = nullptr;
  // Unnamed drives that are skipped do not set failed, so a command that found nothing usable is
  // caught here: with 3 drives listed and 3 not configurable, 3 == 3 makes it a failure.
  if (notConfigurable == drives.getCount()) failed = true;
  if (failed) return setCmdStatus(kStatusSignedFailure, "", true, false);
  return 0;
}

// Turns each drive into an EPD with a direct call on the drive, without planner or commit. Unlike
// the RAID 0 path, it writes a row for every drive it tries, named or not; only the "Not
// Configurable" row is kept for named drives.
int32_t AddVDCp::processEPDEach(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::processEPDEach");
  (void)controller;
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (adapter == nullptr) {
    return kStatusSignedFailure;
  }
  raidLevel = 0;
  // Without the jbod word the command counts as EPD. The flag only travels to setCmdStatus; the
  // drives are handled the same way in both cases.
  const bool epd = KeyValueList(*command).getCount(TOKEN_OBJ_JBOD) == 0;
  ArrayList<PdAddress> drives(4);
  int32_t status = collectEachDrives(command, &drives, false, epd);
  if (status != 0) return status;
  KeyValue *first = KeyValueList(*command).findKey(TOKEN_OBJ_PD, 0);
  const bool named = first != nullptr && first->getIntValue() != TOKEN_OBJ_ALL;
  bool failed = false;
  uint16_t made = 0;
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    const PdAddress drive = drives.get(i);
    if (!configurable(drive)) {
      if (named) {
        addDriveRow(*detailedStatus, drive, kStatusSignedFailure, "Not Configurable");
        failed = true;
      }
      continue;
    }
    status = static_cast<int32_t>(getPdByPdId(drive)->makeDriveAsEPD());
    addDriveRow(*detailedStatus, drive, status, resultText(status));
    if (status == 0) ++made;
    failed = failed || status != 0;
  }
  // A command that made no drive a volume did not succeed.
  if (made == 0) failed = true;
  // One failure is enough to fail the whole command: with 4 drives, 3 made and 1 refused, the
  // status is kStatusSignedFailure and the rows tell which drive it was.
  return setCmdStatus(failed ? kStatusSignedFailure : 0, "", false, epd);
}
