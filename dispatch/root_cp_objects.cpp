// The object lists of the root processor: the drive path of a command resolved into the
// controller's drives, and the validity and membership questions about the virtual drives,
// EPDs and drive groups a command names.
#include <cstdio>
#include <memory>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "dispatch/cp_controller.h"
#include "dispatch/drive_path.h"
#include "dispatch/root_cp.h"
#include "model/encl_slot_id.h"
#include "model/ext_encl_list.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/dg_numbering.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "model/raid_manager.h"

namespace {

const int32_t kAllObjects = TOKEN_OBJ_ALL;  // "all" arrives as the number 704
// Held in 32 bits because it is compared with an enclosure id of the path before that id is
// narrowed to 16 bits.
const int32_t kNoEnclosure = 0xFFFF;
const uint16_t kMissingDevice = 0xFFFF;

// The values of one option key of the command.
class OptionValues {
 public:
  // The command is dereferenced here, so callers test it for null before they build an
  // OptionValues.
  OptionValues(CmdObject *command, uint16_t key) : list_(*command), key_(key) {}
  int32_t count() const { return list_.getCount(key_); }
  // Tells a missing value from a real 0, which at() cannot do.
  bool has(int32_t index) const { return list_.getValue(key_, index) != nullptr; }
  // The index-th value as a number; 0 for a missing one (callers check has or count).
  int32_t at(int32_t index) const {
    KeyValue *value = list_.getValue(key_, index);
    return value != nullptr ? value->getIntValue() : 0;
  }
  // Looks at the first value alone; the number 704 in a later position counts as an ordinary
  // number.
  bool firstIsAll() const { return count() > 0 && at(0) == kAllObjects; }
  // Compares plain numbers and does not expand "all": contains(5) is false for an option that
  // holds nothing but 704. An absent option has a count of 0 and so contains nothing.
  bool contains(int32_t number) const {
    for (int32_t i = 0; i < count(); ++i) {
      if (at(i) == number) return true;
    }
    return false;
  }

 private:
  KeyValueList list_;
  uint16_t key_;
};

// Accepts a null command, which validateVDorEPDList relies on because it asks for its options
// before it tests the command.
bool hasKey(CmdObject *command, uint16_t key) {
  return command != nullptr && KeyValueList(*command).getCount(key) > 0;
}

using drive_path::isSlotNumber;
// Callers run this before they cast to uint16_t; without it 65788 would wrap to 252 and name a
// different enclosure.
bool isEnclosureNumber(int32_t value) { return value >= 0 && value <= 0xFFFF; }

// encl and slot mean something only while readable is true; after a failed read they may hold 0 or
// half an address.
struct DriveAddress {
  bool readable = false;
  uint16_t encl = 0;
  uint8_t slot = 0;
};

DriveAddress addressOf(PhysicalDevice *pd) {
  DriveAddress address;
  if (pd == nullptr) return address;
  // The slot is not asked for once the enclosure read has failed, and either failure makes the
  // whole address unreadable.
  address.readable = pd->getEnclDeviceId(&address.encl) == 0 && pd->getSlotNumber(&address.slot) == 0;
  return address;
}

// Device id of a present drive, or 0xFFFF (missing, or unreadable).
uint16_t deviceIdOf(PhysicalDevice *pd) {
  uint16_t id = kMissingDevice;
  // Returns the constant rather than id after a failure, so the answer does not depend on what the
  // failed read left in id.
  if (pd == nullptr || pd->getDeviceId(&id) != 0) return kMissingDevice;
  return id;
}

// Drive order: enclosure id, then slot, ascending; a drive whose address cannot be read comes
// first, and two such drives are equal, so that the order is consistent.
int compareDrives(const void *a, const void *b) {
  // The list holds pointers, so the sort passes the address of a pointer and one more level has to
  // be undone.
  const DriveAddress x = addressOf(*static_cast<PhysicalDevice *const *>(a));
  const DriveAddress y = addressOf(*static_cast<PhysicalDevice *const *>(b));
  // If x is unreadable and y is not, the result is -1 and x goes first; with the roles swapped it
  // is 1. Two unreadable drives give 0.
  if (!x.readable || !y.readable) return x.readable == y.readable ? 0 : (x.readable ? 1 : -1);
  // Ids and slots are compared as numbers, so slot 3 of enclosure 252 comes before its slot 10,
  // and both come before slot 0 of enclosure 253.
  if (x.encl != y.encl) return x.encl < y.encl ? -1 : 1;
  if (x.slot != y.slot) return x.slot < y.slot ? -1 : 1;
  return 0;
}

// The pattern may use up to three int conversions; arguments it does not use are ignored. Text
// beyond 127 characters is cut.
std::string format(const char *pattern, int32_t a, int32_t b = 0, int32_t c = 0) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

}  // namespace

namespace {

// The controller's drives as the drive path takes them: from the sorted drive list (the drives
// of an enclosure, or of none), or, in the enclosures, by address. With the error-counter
// option a slot without a drive is noted as absent instead of getting its row.
class ModelDrives : public drive_path::DriveSource {
 public:
  // The lists are borrowed: this class frees none of them, and they must outlive the walk that
  // uses it. absent may be null, while all and drives are used without a test.
  ModelDrives(ArrayList<PhysicalDevice *> *all, ArrayList<PhysicalDevice *> *drives,
              ArrayList<EnclSlotId *> *absent, bool errorCounters)
      : all_(all), drives_(drives), absent_(absent), errorCounters_(errorCounters) {}

  bool takeAll(uint16_t encl) override { return collect(encl, true, 0); }
  bool takeSlot(uint16_t encl, int32_t slot) override {
    // Direct attached drives are looked up in the sorted list; once extractDriveList has set
    // byAddress, the RAID manager is asked for the enclosure and slot instead.
    if (!byAddress) return collect(encl, false, slot);
    EnclSlotId address(encl, static_cast<uint8_t>(slot));
    PhysicalDevice *pd = currentRaidManager->getPd(&address);
    if (pd != nullptr) drives_->add(pd);
    return pd != nullptr;
  }
  bool noteAbsent(uint16_t encl, int32_t slot) override {
    // False tells the walk that the slot was not noted, so that it gets its "not found" row.
    if (!errorCounters_) return false;
    if (absent_ != nullptr) {
      // This class does not delete the entry after adding it; from then on it is reached through
      // the caller's list.
      EnclSlotId *entry = new (std::nothrow) EnclSlotId(encl, static_cast<uint8_t>(slot));
      if (entry != nullptr) absent_->add(entry);
    }
    // Set even when there is no list or the allocation failed, so that extractDriveList still ends
    // in its absent-drive branch.
    noted = true;
    return true;
  }
  // Counts whatever the caller's list holds, including drives that were in it before the walk
  // began.
  bool anyTaken() const override { return drives_->getCount() != 0; }

  bool byAddress = false;  // a slot of an enclosure is asked of the RAID manager
  bool noted = false;      // an absent drive was noted

 private:
  // Drives of the enclosure (0xFFFF: none) with the slot (any slot for anySlot).
  bool collect(uint16_t encl, bool anySlot, int32_t slot) {
    bool found = false;
    for (uint16_t i = 0; i < all_->getCount(); ++i) {
      PhysicalDevice *pd = all_->get(i);
      const DriveAddress address = addressOf(pd);
      // Skips a drive that has an unreadable address, sits in another enclosure, or has no device
      // id. With encl 0xFFFF the match keeps the drives that report no enclosure.
      if (!address.readable || address.encl != encl || deviceIdOf(pd) == kMissingDevice) continue;
      if (!anySlot && address.slot != slot) continue;
      // The scan runs front to back over a sorted list, so the drives of one call are added in
      // ascending slot order.
      drives_->add(pd);
      found = true;
    }
    return found;
  }

  ArrayList<PhysicalDevice *> *all_;
  ArrayList<PhysicalDevice *> *drives_;
  ArrayList<EnclSlotId *> *absent_;
  bool errorCounters_;
};

// The controller's enclosure table, as extractEnclosureList leaves it.
struct EnclosureTable {
  // extractDriveList fills this by position as {list, count}, so the order of the two fields
  // matters.
  ExtEnclList *table;
  uint8_t count;

  bool holds(int32_t encl) const {
    for (uint8_t j = 0; j < count; ++j) {
      uint16_t id = 0;
      // An entry whose id cannot be read is passed over and does not end the search.
      if (table->getExtEnclDevId(j, &id) == 0 && id == encl) return true;
    }
    return false;
  }
};

// The enclosure ids the path names, in order; for all enclosures the first value gives way to
// every enclosure of the table. Null when the list cannot be had.
std::unique_ptr<ArrayList<int32_t>> enclosureIds(const drive_path::DrivePath &path, const EnclosureTable &table) {
  std::unique_ptr<ArrayList<int32_t>> ids(new (std::nothrow) ArrayList<int32_t>(4));
  if (!ids) return ids;
  for (int32_t encl : path.enclosures) ids->add(encl);
  appLog(AppLogLevel::EVERYTHING, "VWCliRootCp::extractDriveList allEnclosures=%d allSlots=%d",
         path.allEnclosures, path.allSlots);
  if (path.allEnclosures) {
    // Further ids of the path stay in front of those from the table: a path of two ids whose
    // second is 10, with a table of 252 and 253, becomes 10, 252, 253.
    ids->remove(0);
    for (uint8_t j = 0; j < table.count; ++j) {
      uint16_t id = 0;
      if (table.table->getExtEnclDevId(j, &id) == 0) ids->add(id);
    }
  }
  return ids;
}

// An enclosure id of the path resolved (the placeholder becomes the single enclosure):
// whether the table holds it. A number beyond 16 bits names none and is left as it is.
bool resolveEnclosure(VWCliRootCp &cp, CpController *controller, const EnclosureTable &table, int32_t *encl) {
  // Tested before the cast, since narrowing would turn an id such as 65788 into the valid-looking
  // 252.
  if (!isEnclosureNumber(*encl)) return false;
  uint16_t resolved = static_cast<uint16_t>(*encl);
  // validateEnclId may rewrite the id through the pointer. Its return code is just logged here;
  // the table lookup at the end decides whether the enclosure exists.
  const int32_t check = cp.validateEnclId(controller, &resolved);
  appLog(AppLogLevel::WARNING, "VWCliRootCp::extractDriveList processing enclId=%d retcode=%d",
         resolved, check);
  *encl = resolved;
  return table.holds(*encl);
}

}  // namespace

// Sorts the controller's drives, reads the enclosure and slot options into a path and lets the
// walk collect the matching drives through ModelDrives. 0 means drives holds the result in address
// order. A -1 from the early checks comes with nothing printed, while the other failures leave
// rows or the walk's own answer.
int32_t VWCliRootCp::extractDriveList(CpController *controller, CmdObject *command,
                                      ArrayList<PhysicalDevice *> *drives,
                                      ArrayList<EnclSlotId *> *absentDrives) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::extractDriveList");
  ArrayList<PhysicalDevice *> *all = nullptr;
  // The order of the tests matters: the manager must be known before it is asked for its list, and
  // a null list counts as a failure.
  if (currentRaidManager == nullptr || command == nullptr || drives == nullptr ||
      currentRaidManager->getPdList(&all) != 0 || all == nullptr) {
    return -1;
  }
  if (all->getCount() == 0) {
    appLog(AppLogLevel::EVERYTHING,
           "VWCliRootCp::extractDriveList Drives are not connected to controller");
    return -1;
  }
  // Must precede the walk, because collect relies on the list being in address order.
  all->sort(&compareDrives);
  const drive_path::DrivePath path = drive_path::DrivePath::of(command);
  // Guards the access to enclosures[0] below.
  if (path.enclosures.empty() || path.slots.empty()) return -1;
  const bool errorCounters = hasKey(command, TOKEN_ERRORCOUNTERS);
  ModelDrives source(all, drives, absentDrives, errorCounters);
  drive_path::DrivePathWalk walk(*this, path, source);

  // The first enclosure value alone selects this branch. byAddress is still false here, so slots
  // are searched in the sorted list under enclosure 0xFFFF. The walk's answer becomes the result,
  // and the enclosure table is not read.
  if (path.enclosures[0] == kNoEnclosure) {
    appLog(AppLogLevel::EVERYTHING,
           "VWCliRootCp::extractDriveList procssing Direct Attached drives - allslots=%d",
           path.allSlots);
    return walk.direct("/c%d/sALL");
  }

  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  ExtEnclList *list = ExtEnclList::getInstance(device);
  // Has to run before the count is taken on the next line, since that count bounds the later loops
  // over the table.
  list->extractEnclosureList(device, 0);
  const EnclosureTable table{list, list->getExtEnclCount()};
  std::unique_ptr<ArrayList<int32_t>> enclIds = enclosureIds(path, table);
  if (!enclIds) return -1;
  // From here on a named slot is asked of the RAID manager instead of being searched in the list.
  source.byAddress = true;
  for (uint16_t k = 0; k < enclIds->getCount(); ++k) {
    // A copy, because resolveEnclosure may replace the id; the list keeps the one that was given.
    int32_t encl = enclIds->get(k);
    // Runs before the message is built, so that message and row names show the resolved id.
    const bool exists = resolveEnclosure(*this, controller, table, &encl);
    const std::string missing = format("Enclosure %d not found", encl);
    // A missing enclosure with all slots gets a single row: for enclosure 9 on controller 0 that
    // is "/c0/e9/sALL" with "Enclosure 9 not found".
    if (!exists && path.allSlots) {
      walk.row(walk.name("/c%d/e%d/sALL", encl), missing);
      continue;
    }
    appLog(AppLogLevel::EVERYTHING,
           "VWCliRootCp::extractDriveList adding drives of enclId=%d to the list", encl);
    if (exists) {
      walk.enclosure(static_cast<uint16_t>(encl), true);
      continue;
    }
    // With named slots a missing enclosure gets one row for each of them: slots 1 and 2 of
    // enclosure 9 give "/c0/e9/s1" and "/c0/e9/s2" with the same message.
    for (int32_t slot : path.slots) walk.row(walk.name("/c%d/e%d/s%d", encl, slot), missing);
  }

  // This -1 does not mean that the lists are empty: drives may hold the drives that were found,
  // and absentDrives the slots without one. A caller that asks for error counters has to look at
  // both.
  if (source.noted && errorCounters) {
    drives->sort(&compareDrives);
    return -1;
  }
  if (drives->getCount() == 0) return walk.nothingFound(nullptr);
  // Enclosures are walked in the order they were named, so a path of 253 before 252 leaves the
  // drives out of address order until this sort.
  drives->sort(&compareDrives);
  return 0;
}

// Answers for the slot list as a whole: the first slot that fails a check makes the result false.
// Enclosures 252, 253 with slots 1, 2 mean slot 1 of 252 and slot 2 of 253, not four drives.
bool VWCliRootCp::GivenPdsValid(CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::GivenPdsValid");
  if (command == nullptr) return false;
  const OptionValues slots(command, TOKEN_OBJ_PD);
  const OptionValues enclosures(command, TOKEN_OBJ_ENCLOSURE);
  // Without slots, or with "all", no single drive is named, so the answer is true before the
  // controller is asked.
  if (slots.count() == 0 || slots.firstIsAll()) return true;
  ArrayList<PhysicalDevice *> *all = nullptr;
  if (currentRaidManager == nullptr || currentRaidManager->getPdList(&all) != 0 || all == nullptr) {
    return false;
  }
  for (int32_t i = 0; i < slots.count(); ++i) {
    const int32_t slot = slots.at(i);
    // Each slot pairs with the enclosure value at its position; a slot without one names no
    // drive.
    if (!enclosures.has(i)) return false;
    const int32_t enclValue = enclosures.at(i);
    // Both ranges are checked before the casts below narrow the enclosure to 16 bits and the slot
    // to 8.
    if (!isEnclosureNumber(enclValue) || !isSlotNumber(slot)) return false;
    uint16_t encl = static_cast<uint16_t>(enclValue);
    // The address below is built from encl as this call leaves it. Unlike in resolveEnclosure, a
    // failure here rejects the command.
    if (validateEnclId(currentCpController, &encl) != 0) return false;
    EnclSlotId address(encl, static_cast<uint8_t>(slot));
    PhysicalDevice *pd = currentRaidManager->getPd(&address);
    bool present = false;
    const uint16_t id = deviceIdOf(pd);
    // A drive found by address must also appear in the drive list under the same device id. The
    // test against kMissingDevice keeps a drive without an id from matching another one in the
    // list that has none either.
    for (uint16_t j = 0; pd != nullptr && id != kMissingDevice && j < all->getCount(); ++j) {
      if (deviceIdOf(all->get(j)) == id) present = true;
    }
    appLog(AppLogLevel::EVERYTHING, "VWCliRootCp::GivenPdsValid ex:sx=E%d:S%d %s ", encl, slot,
           present ? "present" : "not-present");
    if (!present) return false;
  }
  return true;
}

// Checks the VD option or the EPD option, as virtualDrives says. A number passes when a volume has
// both that number and that kind.
bool VWCliRootCp::GivenVdsValid(CmdObject *command, bool virtualDrives) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::GivenVdsValid isVD=%d", virtualDrives);
  if (command == nullptr) return false;
  const OptionValues numbers(command, virtualDrives ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD);
  if (numbers.count() == 0 || numbers.firstIsAll()) return true;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (currentRaidManager == nullptr || currentRaidManager->getVdList(&vds) != 0 || vds == nullptr) {
    return false;
  }
  for (int32_t i = 0; i < numbers.count(); ++i) {
    const int32_t number = numbers.at(i);
    bool match = false;
    for (uint16_t j = 0; j < vds->getCount() && !match; ++j) {
      VirtualDisk *vd = vds->get(j);
      // If volume 3 is an EPD, it matches 3 when virtualDrives is false; when it is true, 3 stays
      // unmatched and the whole list is invalid.
      match = vd != nullptr && vdNumber(vd) == number && vd->isVolumeEPD() == !virtualDrives;
    }
    if (!match) return false;
  }
  return true;
}

bool VWCliRootCp::GivenDgsValid(CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::GivenDgsValid");
  if (command == nullptr) return false;
  const OptionValues numbers(command, TOKEN_OBJ_DG);
  if (numbers.count() == 0 || numbers.firstIsAll()) return true;
  // Counted as the other drive-group operations number the groups, so that a number that
  // passes names a group there.
  std::unique_ptr<ArrayList<DiskGroup *>> numbering = numberedDiskGroups(currentRaidManager);
  if (!numbering) return false;
  for (int32_t i = 0; i < numbers.count(); ++i) {
    const int32_t dg = numbers.at(i);
    // The number is an index into the numbering: with three groups 0, 1 and 2 pass and 3 fails.
    if (dg < 0 || dg >= numbering->getCount()) return false;
  }
  return true;
}

// Gives "all" no special meaning, unlike isVdInGivenDgList, so a caller has to handle it
// beforehand.
bool VWCliRootCp::isVdInUsrList(VirtualDisk *vd, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::isVdInUsrList");
  if (vd == nullptr || command == nullptr) return false;
  return OptionValues(command, TOKEN_OBJ_VD).contains(vdNumber(vd));
}

bool VWCliRootCp::isDgInGivenDgList(uint32_t dg, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::isDgInGivenDgList dg=%d",
         static_cast<int32_t>(dg));
  // Larger values would turn negative in the cast: 0xFFFFFFFF would become -1 and could match an
  // option value of -1.
  if (command == nullptr || dg > 0x7FFFFFFF) return false;
  return OptionValues(command, TOKEN_OBJ_DG).contains(static_cast<int32_t>(dg));
}

bool VWCliRootCp::isVdInGivenDgList(VirtualDisk *vd, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::isVdInGivenDgList");
  if (vd == nullptr || command == nullptr) return false;
  const OptionValues numbers(command, TOKEN_OBJ_DG);
  // With "all" the answer is true at once, without a check that the drive belongs to a group.
  if (numbers.firstIsAll()) return true;
  std::unique_ptr<ArrayList<DiskGroup *>> numbering = numberedDiskGroups(currentRaidManager);
  if (numbering) {
    for (int32_t i = 0; i < numbers.count(); ++i) {
      const int32_t d = numbers.at(i);
      // A number without a group is skipped here; rejecting such numbers is the job of
      // GivenDgsValid.
      if (d < 0 || d >= numbering->getCount()) continue;
      DiskGroup *group = numbering->get(static_cast<uint16_t>(d));
      bool readable = false;
      const bool epd = firstVdIsEpd(group, &readable);
      // A group that cannot be read ends the search with false, even if a later named group holds
      // the drive.
      if (!readable) return false;
      if (epd) continue;
      ArrayList<Array *> *arrays = nullptr;
      ArrayList<VirtualDisk *> *vds = nullptr;
      // The virtual drives are taken from the group's first array. If that list cannot be had, the
      // search goes on with the next group.
      if (group->getArrayList(&arrays) != 0 || arrays == nullptr || arrays->getCount() == 0 ||
          arrays->get(0) == nullptr || arrays->get(0)->getVdList(&vds) != 0 || vds == nullptr) {
        continue;
      }
      for (uint16_t j = 0; j < vds->getCount(); ++j) {
        // Compared by number rather than by pointer, so two objects for the same virtual drive
        // still match.
        if (vds->get(j) != nullptr && vdNumber(vds->get(j)) == vdNumber(vd)) return true;
      }
    }
  }
  appLog(AppLogLevel::EVERYTHING, "VWCliRootCp::isVdInGivenDgList given vd=%d is not present",
         vdNumber(vd));
  return false;
}

bool VWCliRootCp::isPdInGivenDgList(PhysicalDevice *pd, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::isPdInGivenDgList");
  if (pd == nullptr || command == nullptr) return false;
  const OptionValues numbers(command, TOKEN_OBJ_DG);
  // Here "all" still walks the groups, so a drive that belongs to none of them gets false.
  const bool all = numbers.firstIsAll();
  const uint16_t id = deviceIdOf(pd);
  appLog(AppLogLevel::EVERYTHING, "VWCliRootCp::isPdInGivenDgList for pdDeviceid=%d dgAll=%d", id,
         all);
  std::unique_ptr<ArrayList<DiskGroup *>> numbering = numberedDiskGroups(currentRaidManager);
  if (!numbering) return false;

  // readable separates "not in this group" from "cannot tell", since the return value is false for
  // both. An array whose members cannot be read is skipped without making the group unreadable.
  auto groupHoldsDrive = [&](DiskGroup *group, bool *readable) {
    ArrayList<Array *> *arrays = nullptr;
    *readable = group != nullptr && group->getArrayList(&arrays) == 0 && arrays != nullptr;
    if (!*readable) return false;
    for (uint16_t a = 0; a < arrays->getCount(); ++a) {
      ArrayList<PhysicalDevice *> *members = nullptr;
      if (arrays->get(a) == nullptr || arrays->get(a)->getPdList(&members) != 0 ||
          members == nullptr) {
        continue;
      }
      for (uint16_t m = 0; m < members->getCount(); ++m) {
        if (deviceIdOf(members->get(m)) == id) return true;
      }
    }
    return false;
  };

  // With "all" the loop index is itself the group number, so three groups give 0, 1, 2. Otherwise
  // it is a position in the option, so the values 2 and 0 visit group 2, then group 0.
  const int32_t walked = all ? numbering->getCount() : numbers.count();
  for (int32_t i = 0; i < walked; ++i) {
    const int32_t d = all ? i : numbers.at(i);
    if (d < 0 || d >= numbering->getCount()) continue;
    bool readable = false;
    const bool holds = groupHoldsDrive(numbering->get(static_cast<uint16_t>(d)), &readable);
    if (!readable) return false;
    if (holds) return true;
  }
  return false;
}

// 0 lets the caller go on. With -1 the reason has already gone through handleOuput, so the caller
// just has to stop. Single numbers are not checked here, only whether "all" has something to act
// on.
int32_t VWCliRootCp::validateVDorEPDList(CpController *controller, CmdObject *command,
                                         std::string operation, bool *virtualDrives, bool *all) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::validateVDorEPDList");
  const char *kindWord = hasKey(command, TOKEN_OBJ_JBOD) ? "JBOD" : "EPD";
  const bool wantVds = hasKey(command, TOKEN_OBJ_VD);
  const bool isAll =
      command != nullptr &&
      OptionValues(command, wantVds ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD).firstIsAll();
  // Written before the first failure can return, so both answers are set even with -1. Either
  // pointer may be null.
  if (virtualDrives != nullptr) *virtualDrives = wantVds;
  if (all != nullptr) *all = isAll;

  char failed[160];
  // An operation "Delete" on virtual drives gives "Delete VD operation failed"; text beyond 159
  // characters is cut.
  std::snprintf(failed, sizeof failed, "%s %s operation failed", operation.c_str(),
                wantVds ? "VD" : kindWord);
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  RaidManager *manager = device != nullptr ? RaidManager::getInstance(device) : nullptr;
  if (manager == nullptr) {
    handleOuput(-1, failed);
    return -1;
  }
  Adapter *adapter = nullptr;
  // The adapter is not used afterwards; fetching it shows whether the controller answers, which
  // gets its own message.
  if (manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    handleOuput(-1, "Failed to communicate with the Controller.");
    return -1;
  }
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager->getVdList(&vds) != 0 || vds == nullptr) {
    handleOuput(-1, failed);
    return -1;
  }
  manager->sortVdList(vds);
  int32_t vdCount = 0;
  int32_t epdCount = 0;
  for (uint16_t i = 0; i < vds->getCount(); ++i) {
    if (vds->get(i) == nullptr) continue;
    if (vds->get(i)->isVolumeEPD()) {
      ++epdCount;
    } else {
      ++vdCount;
    }
  }
  appLog(AppLogLevel::EVERYTHING,
         "VWCliRootCp::validateVDorEPDList vdCnt=%d epdCnt=%d isAllTkn=%d", vdCount, epdCount,
         isAll);
  // Having nothing configured is reported with status 0, so the document says "Success", yet -1 is
  // returned to keep the caller from going on.
  if (wantVds && isAll && vdCount == 0) {
    handleOuput(0, currentResource->getString(2));
    return -1;
  }
  if (!wantVds && isAll && epdCount == 0) {
    char none[64];
    // The "s" after the second conversion makes the plural, as in "No JBODs have been configured".
    std::snprintf(none, sizeof none, "No %ss have been configured", kindWord);
    handleOuput(0, none);
    return -1;
  }
  return 0;
}

int32_t VWCliRootCp::validateIsVDorEPD(VirtualDisk *vd, bool virtualDriveWanted,
                                       std::string operation, bool quiet, uint16_t number,
                                       bool epdWording) {
  const bool epd = vd != nullptr && vd->isVolumeEPD();
  appLog(AppLogLevel::INFO,
         "Entering VWCliRootCp::validateIsVDorEPD ldNumber=%d isEPD=%d isUserReqisVD=%d", number,
         epd, virtualDriveWanted);
  // A missing volume gives -1 without a row, even when quiet is false.
  if (vd == nullptr) return -1;
  // Reads as (!epd) == virtualDriveWanted: a plain virtual drive fits when one is wanted, an EPD
  // when none is.
  if (!epd == virtualDriveWanted) return 0;
  if (quiet) return -1;
  // The kinds are known to differ here, so an EPD means that a virtual drive was wanted, and the
  // message names the wanted kind.
  const char *message =
      epd ? "Invalid VD number" : (epdWording ? "Invalid EPD number" : "Invalid JBOD number");
  json::Object row;
  crtDtldStatusForLdOp(static_cast<uint8_t>(number), operation, static_cast<uint32_t>(-1), message,
                       row, virtualDriveWanted, false);
  // Joins the shared rows, which handleOuput shows when the status is not 0 or showDetailedStatus
  // is set.
  detailedStatus->Insert(row);
  return -1;
}
