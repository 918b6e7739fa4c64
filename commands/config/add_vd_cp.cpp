/*
 * Creates virtual drives, an SSD cache drive or EPDs from a parsed command. The steps listed in
 * process() run in order on one shared Run; a step that returns false ends the command, and
 * run.status is the answer. Decisions come from planner_, which holds the settled options and the
 * arrays, while the code here resolves drives, executes the returned VdPlan through
 * currentRaidManager and words the outcome. currentRaidManager must be set before planner_ is
 * built, and planner_ before arrays or plans. With several sizes, controller data and arrays are
 * rebuilt between creations.
 */
#include "commands/config/add_vd_cp.h"

#include <cstdio>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "core/status.h"
#include "core/system.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/encl_slot_id.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/unconfigured_vd.h"
#include "model/vd_id.h"
#include "model/vd_plan.h"
#include "model/virtual_disk.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, AddVDCp);

namespace {

// Ten calls with a pause after the first nine at most, so SpinUpDrives sleeps for about 9 seconds
// in total before it hands back the busy status.
constexpr int kMaxSpinUpTries = 10;
constexpr uint32_t kSpinUpRetrySeconds = 1;

// Falls back on the singleton when no current resource is set, so message lookups have a string
// table in either case.
Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// The options whose presence the planner reads, by their keys.
struct GivenKey {
  uint32_t key;
  VdRequest::Given given;
};
// The table records presence alone: one occurrence of the key sets the flag, whatever its value.
// Values are read separately in readRequest. An option the planner tests with has() needs a row
// here; options such as the names, the drive counts and the drive cache have none, as they travel
// through their own fields.
const GivenKey kGivenKeys[] = {
    {TOKEN_WB, VdRequest::WriteBack},          {TOKEN_WT, VdRequest::WriteThrough},
    {TOKEN_FWB, VdRequest::ForcedWriteBack},   {TOKEN_AWB, VdRequest::AlwaysWriteBack},
    {TOKEN_RA, VdRequest::ReadAhead},          {TOKEN_RAN, VdRequest::NoReadAhead},
    {TOKEN_DIO, VdRequest::DirectIo},          {TOKEN_CIO, VdRequest::CachedIo},
    {TOKEN_EACH, VdRequest::Each},             {TOKEN_SIZE, VdRequest::Sizes},
    {TOKEN_PD_PER_ARRAY, VdRequest::PdPerArray}, {TOKEN_AFTERLD, VdRequest::AfterVd},
    {TOKEN_SWIFTKEEP, VdRequest::SwiftKeep},   {TOKEN_HOTSPARE, VdRequest::Spares},
    {TOKEN_FORCE, VdRequest::Force},           {TOKEN_STRPSZ, VdRequest::Strip},
    {TOKEN_NONSHARED, VdRequest::Exclusive},   {TOKEN_CACHEBYPASSSIZE, VdRequest::CacheBypass},
    {TOKEN_PI, VdRequest::Pi},                 {TOKEN_SED, VdRequest::Secure},
    {TOKEN_UNMAP, VdRequest::Unmap},           {TOKEN_CACHEVD, VdRequest::CacheVd},
    {TOKEN_EMULATION_TYPE, VdRequest::Emulation},
};

// Reads the first occurrence. A typed value equal to none looks the same as a missing option, so
// where the difference matters the caller needs the presence flag or a none outside the valid
// values.
int32_t intOf(const KeyValueList &options, uint32_t key, int32_t none) {
  KeyValue *value = options.findKey(key, 0);
  return value != nullptr ? value->getIntValue() : none;
}

// The GlowDial level of the GW word; 25 without one.
uint8_t powerLevelOf(const KeyValue *gw) {
  // A missing word and an unrecognised one both give 25, which keeps them apart from
  // TOKEN_DEFAULT, whose level is 0.
  if (gw == nullptr) return 25;
  switch (gw->getIntValue()) {
  case TOKEN_MUXAUTO: return 1;
  case TOKEN_MAX: return 2;
  case TOKEN_DEFAULT: return 0;
  case TOKEN_NONE: return 254;
  case TOKEN_MAX_NOCACH: return 6;
  default: return 25;
  }
}

// The lists of values: the drive counts, the names and the sizes.
void readLists(const KeyValueList &options, VdRequest *r) {
  // Each list keeps the command's order. For sizes this matters later: keepRemaining and
  // addSizeRow look up a SIZE option by the same index that the planner gets as sizeIndex.
  for (int32_t i = 0; i < options.getCount(TOKEN_DG); ++i) {
    r->arraySizes.push_back(options.findKey(TOKEN_DG, static_cast<uint32_t>(i))->getIntValue());
  }
  for (int32_t i = 0; i < options.getCount(TOKEN_NAME); ++i) {
    r->names.push_back(options.findKey(TOKEN_NAME, static_cast<uint32_t>(i))->getValue());
  }
  for (int32_t i = 0; i < options.getCount(TOKEN_SIZE); ++i) {
    KeyValue *size = options.findKey(TOKEN_SIZE, static_cast<uint32_t>(i));
    // The flag is set for the exact text REMAINING. The number is stored along with it, so a
    // reader of the request has to test the flag first.
    r->sizes.push_back(VdSizeRequest{size->getValue() == "REMAINING", size->getInt64Value()});
  }
}

// What the command's options ask for.
VdRequest readRequest(CmdObject *command) {
  const KeyValueList options(*command);
  VdRequest r;
  // Presence flags come first and values after; neither part depends on the other, and absent
  // options leave the field at the default given here or in VdRequest.
  for (const GivenKey &g : kGivenKeys) {
    if (options.getCount(g.key) > 0) r.set(g.given);
  }
  if (KeyValue *type = options.findKey(TOKEN_RAID_TYPE, 0)) {
    r.typedLevel = type->getIntValue();
    r.typedLevelText = type->getValue();
  }
  readLists(options, &r);
  r.pdPerArray = intOf(options, TOKEN_PD_PER_ARRAY, 0);
  if (KeyValue *strip = options.findKey(TOKEN_STRPSZ, 0)) r.stripKB = strip->getInt64Value();
  // The -1 stands for an absent option. ON becomes 1, OFF becomes 2, and an absent or different
  // word becomes 0, so 0 means that no choice was made.
  const int32_t cache = intOf(options, TOKEN_PDCACHE, -1);
  r.pdCache = cache == TOKEN_ON ? 1 : cache == TOKEN_OFF ? 2 : 0;
  r.powerSaveLevel = powerLevelOf(options.findKey(TOKEN_GW, 0));
  r.cacheBypassSize = intOf(options, TOKEN_CACHEBYPASSSIZE, 0);
  r.cacheBypassMode = intOf(options, TOKEN_CACHEBYPASSMODE, 0);
  r.emulationType = intOf(options, TOKEN_EMULATION_TYPE, 0);
  r.spares = intOf(options, TOKEN_HOTSPARE, 0);
  // The word for all drives is recognised in the first position of the drive list; later entries
  // are not looked at. namesDrives and collectEachDrives apply the same test.
  KeyValue *first = options.findKey(TOKEN_OBJ_PD, 0);
  r.allDrives = first != nullptr && first->getIntValue() == TOKEN_OBJ_ALL;
  return r;
}

// Whether the command's drive list names drives (rather than none or all).
bool namesDrives(CmdObject *command) {
  // The per-drive roads use this to decide how strict to be: a named drive that cannot be
  // configured gets a row and fails the command, while one found by the search for all drives is
  // passed over.
  KeyValue *first = KeyValueList(*command).findKey(TOKEN_OBJ_PD, 0);
  return first != nullptr && first->getIntValue() != TOKEN_OBJ_ALL;
}

// The REMAINING of the SIZE value at index takes the size it stood for.
void keepRemaining(CmdObject *command, uint8_t index, const VdPlan &plan) {
  // Both cfgOnNewArray and cfgOnFreeSpace call this before they look at the refusal, so a size the
  // planner worked out is written back even when the plan is then refused. An empty remainingText
  // leaves the option as typed.
  KeyValue *size = KeyValueList(*command).findKey(TOKEN_SIZE, index);
  if (size != nullptr && !plan.remainingText.empty()) size->getValueRef() = plan.remainingText;
}

// A creation a multi-size command goes on after: made, even if not taken by the operating
// system or with its follow-up failed.
bool goesOn(int32_t status) {
  return status == 0 || status == kStatusSignedOsStillUses || status == kStatusFollowUpFailed;
}

// {"Drive", "ErrCd", "Status", "Description"} of one drive.
void addDriveRow(json::Array &rows, const PdAddress &drive, int32_t code, const std::string &text) {
  std::string address;
  json::Object row;
  kit::ResultRow(row)
      .text("Drive", pdIdToString(drive, address))
      .errCd(code)
      .status(code == 0)
      .text("Description", text);
  rows.Insert(row);
}

// Success shows as a dash. A code without a description falls back on a general text, so the cell
// is not left empty.
std::string resultText(int32_t code) {
  if (code == 0) return "-";
  std::string text = VWCliRootCp::getfwerrordescription(code);
  return text.empty() ? std::string("Configuration failed on PD") : text;
}

// Three things must hold: the drive is found, the query answers 0, and the answer is nonzero. A
// failed query therefore counts as not configurable. A true result also tells the caller that
// getPdByPdId finds the drive at that moment.
bool configurable(const PdAddress &drive) {
  PhysicalDevice *pd = getPdByPdId(drive);
  uint8_t answer = 0;
  return pd != nullptr && pd->isConfigurable(&answer) == 0 && answer != 0;
}

// commitConfig is overloaded on the type of the drive description, and the road selects the cast.
// static_cast checks nothing at run time, so the planner must put an UnCfgdVdOnFreeSpOnPd in
// plan.vd for the FreeSpace road and an UnCfgdVdOnFreshPd for the others, the SSD cache included.
uint32_t commitOf(VdPlan &plan) {
  if (plan.road == VdRoad::FreeSpace) {
    return currentRaidManager->commitConfig(static_cast<UnCfgdVdOnFreeSpOnPd *>(plan.vd.get()));
  }
  return currentRaidManager->commitConfig(static_cast<UnCfgdVdOnFreshPd *>(plan.vd.get()));
}

} // namespace

// A null result covers both a missing RAID manager and a drive that is not found. Callers hold
// addresses and look drives up again, because the manager is initialized anew between creations.
PhysicalDevice *getPdByPdId(const PdAddress &address) {
  if (currentRaidManager == nullptr) return nullptr;
  EnclSlotId slot(address.enclDeviceId, address.slot);
  return currentRaidManager->getPd(&slot);
}

// Fills text and returns it, so the call can stand inside a row expression. Enclosure 252 and slot
// 3 give "252:3"; the longest address driveAddress lets through, "65535:255", takes 9 characters
// and a terminator, well within 16.
std::string &pdIdToString(const PdAddress &address, std::string &text) {
  static char shared[16];
  std::snprintf(shared, sizeof shared, "%d:%d", address.enclDeviceId, address.slot);
  text = shared;
  return text;
}

AddVDCp::AddVDCp() {}

AddVDCp::~AddVDCp() {}

// Until getPropertiesFromKeyval has built the planner there are no settings, so a static default
// object is returned; being static, it keeps the reference valid after the call.
const VdSettings &AddVDCp::settings() const {
  static const VdSettings kNone;
  return planner_ != nullptr ? planner_->settings() : kNone;
}

// Sets result and description together and returns the code for use in a return statement. Success
// takes the given message or a default for the kind of object. A failure with a message gets the
// firmware text in front, as "text, message". A failure without one keeps the description of an
// earlier failure if there is one. That last rule lets outer functions pass "" without wiping out
// the detail an inner function has set.
int32_t AddVDCp::setCmdStatus(int32_t code, std::string message, bool vd, bool epd) {
  Resource *r = words();
  if (code == 0) {
    if (message.empty()) message = r->getString(vd ? 4 : epd ? 5 : 6);
  } else if (!message.empty()) {
    const std::string text = getfwerrordescription(code);
    if (!text.empty()) message = text + ", " + message;
  } else if (commandResult == 0 || description->empty()) {
    message = getfwerrordescription(code);
    if (message.empty()) message = r->getString(vd ? 16 : epd ? 17 : 18);
  } else {
    message = *description;
  }
  setStatus(code, message);
  return code;
}

// The refusal itself says how it is to be told: with a description, as direct output, or as a bare
// status for the caller to word. Callers also pass a refusal that refuses nothing and use the
// returned status as the result of the check.
int32_t AddVDCp::report(const VdRefusal &refusal) {
  switch (refusal.report) {
  case VdReport::Described: return setCmdStatus(refusal.status, refusal.message, true, false);
  case VdReport::Printed: return handleOuput(refusal.status, refusal.message);
  case VdReport::Bare: break;
  }
  return refusal.status;
}

// An empty property or value shows as a dash. The number column takes a uint8_t, so a caller with
// a larger number has to overwrite that column afterwards, as enableCachingRow does.
void AddVDCp::buildPropertyRow(uint8_t vdNumber, std::string property, std::string value,
                               int32_t errorCode, std::string errorMessage, json::Object &row) {
  kit::ResultRow(row, kit::ResultRow::Continued{})
      .number(words()->strVdObj, vdNumber)
      .text("Property", property.empty() ? std::string("-") : property)
      .text("Value", value.empty() ? std::string("-") : value)
      .result(errorCode, errorMessage);
}

// Adds the row for one SIZE option, or none if the command has no size at that index. The value
// counts 512-byte blocks and is halved to KB: 2097152 blocks give 1048576 KB. A negative value
// shows as 0.
void AddVDCp::addSizeRow(CmdObject *command, uint8_t index, int32_t result, bool freeSpace) {
  KeyValue *size = KeyValueList(*command).findKey(TOKEN_SIZE, index);
  if (size == nullptr) return;
  const int64_t blocks = size->getInt64Value();
  json::Object row;
  kit::ResultRow(row)
      .text(words()->strVdObj, kbText(static_cast<uint64_t>(blocks > 0 ? blocks : 0) / 2, altTerminology))
      .errCd(result)
      .status(result == 0);
  // The firmware's description has priority. Without one, a drive the operating system did not
  // take is worded by road, and other failures use string 16.
  std::string text = "None";
  if (result != 0) {
    text = getfwerrordescription(result);
    if (text.empty()) {
      text = result != kStatusSignedOsStillUses ? words()->getString(16)
             : freeSpace          ? "Failed exposing to OS"
                                  : "Failed while adding the configuration to OS";
    }
  }
  row["Description"] = json::String(text);
  detailedStatus->Insert(row);
}

// Slots and enclosures are parallel lists: entry i of one belongs to entry i of the other. The
// ranges are tested before narrowing, since slot 256 would otherwise turn into slot 0. On false
// the address is left untouched, and each caller decides whether that means the end of the list or
// an error.
bool AddVDCp::driveAddress(CmdObject *command, int32_t i, PdAddress *address) {
  KeyValueList options(*command);
  KeyValue *slot = options.findKey(TOKEN_OBJ_PD, static_cast<uint32_t>(i));
  KeyValue *encl = options.findKey(TOKEN_OBJ_ENCLOSURE, static_cast<uint32_t>(i));
  if (slot == nullptr || encl == nullptr) return false;
  const int32_t s = slot->getIntValue(), e = encl->getIntValue();
  if (s < 0 || s > 0xFF || e < 0 || e > 0xFFFF) return false;
  address->slot = static_cast<uint8_t>(s);
  address->enclDeviceId = static_cast<uint16_t>(e);
  return true;
}

// The command's course. The options are read and settled, the drives built into arrays, and
// the road taken: the EPD form, the SSD-cache form, the per-drive form, or the virtual drives
// of the arrays (the first on a new drive group, the further ones in its free space).
int32_t AddVDCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::process");
  using Step = bool (AddVDCp::*)(Run &);
  // The order carries dependencies. openController sets currentRaidManager, openAdapter reads the
  // OEM id that the planner is built with, and readOptions creates planner_, which the steps after
  // it use unchecked. The EPD road leaves before buildArrays because it needs no arrays, and the
  // cache road leaves after it because its plan uses them.
  static const Step kSteps[] = {
      &AddVDCp::openController, &AddVDCp::refuseEpdDrives, &AddVDCp::openAdapter,
      &AddVDCp::readOptions,    &AddVDCp::takeEpdRoad,     &AddVDCp::buildArrays,
      &AddVDCp::takeCacheRoad,  &AddVDCp::checkLimits,     &AddVDCp::takeEachRoad,
      &AddVDCp::checkStrip,     &AddVDCp::createVirtualDrives,
  };
  Run run{controller, command};
  for (const Step step : kSteps) {
    // False means that the command is finished, not that it failed: a road that has done all its
    // work also returns false, with its result in run.status.
    if (!(this->*step)(run)) break;
  }
  return run.status;
}

bool AddVDCp::openController(Run &run) {
  Controller *device = run.controller != nullptr ? run.controller->getController() : nullptr;
  // Failure is set in advance, so the plain return below already carries it. It stands until
  // readOptions writes the result of settling the options.
  run.status = kStatusSignedFailure;
  if (run.command == nullptr || device == nullptr) return false;
  // A device without a controller id counts as type 0 and passes the check.
  const uint8_t type = device->getControllerId() != nullptr ? device->getControllerId()->getType() : 0;
  if (type == 15 || type == 16) {
    run.status = setCmdStatus(kStatusSignedFailure, "Unsupported command for IT controller", true, false);
    return false;
  }
  currentRaidManager = RaidManager::getInstance(device);
  if (currentRaidManager == nullptr) {
    run.status = setCmdStatus(kStatusSignedFailure, "Memory allocation failed", true, false);
    return false;
  }
  if (!GivenPdsValid(run.command)) {
    run.status = setCmdStatus(kStatusSignedFailure, "Invalid PDs specified", true, false);
    return false;
  }
  return true;
}

// Looks for EPDs by the address as typed, before the enclosure id is resolved. Entries without a
// usable address, unknown drives and failed queries pass here; the later roads deal with them. One
// EPD among the drives ends the command before anything is created.
bool AddVDCp::refuseEpdDrives(Run &run) {
  for (int32_t i = 0; i < KeyValueList(*run.command).getCount(TOKEN_OBJ_PD); ++i) {
    PdAddress address;
    PhysicalDevice *pd = driveAddress(run.command, i, &address) ? getPdByPdId(address) : nullptr;
    uint32_t epd = 0;
    if (pd != nullptr && pd->isPdEpd(&epd) == 0 && epd != 0) {
      appLog(AppLogLevel::INFO, "Drive is EPD");
      run.status = setCmdStatus(kStatusSignedFailure, "At least one of the drives is not configurable", true, false);
      return false;
    }
  }
  return true;
}

bool AddVDCp::openAdapter(Run &run) {
  appLog(AppLogLevel::INFO, "Initializing RAID Manager");
  currentRaidManager->initialize();
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (adapter == nullptr) {
    run.status = setCmdStatus(kStatusSignedFailure, "", true, false);
    return false;
  }
  // The OEM id has to be read before readOptions, which hands oemId_ to the planner's constructor.
  adapter->getOem(&oemId_);
  return true;
}

bool AddVDCp::readOptions(Run &run) {
  run.status = getPropertiesFromKeyval(run.command, run.controller);
  return run.status == 0;
}

// Stands after readOptions because processEPDEach sets the RAID level on planner_, and before
// buildArrays because that step fails for a command without drive counts.
bool AddVDCp::takeEpdRoad(Run &run) {
  if (KeyValueList(*run.command).getCount(TOKEN_OBJ_EPD) == 0) return true;
  run.status = processEPDEach(run.controller, run.command);
  return false;
}

bool AddVDCp::buildArrays(Run &run) {
  // In the per-drive form no arrays are built here: createEachR0 makes a one-drive array for each
  // configurable drive in turn.
  if (!planner_->request().has(VdRequest::Each)) {
    const int32_t status = createUserPdList(run.controller, run.command);
    appLog(AppLogLevel::INFO, "createUserPdList returns %d", status);
    if (status != 0) {
      run.status = setCmdStatus(status, "", true, false);
      return false;
    }
  }
  // Strip code 7 replaces the settled one if no strip was typed, the planner finds only SSDs and
  // the alternate terminology is in use. It is set here, ahead of the cache road and of
  // checkStrip, so both work with the changed code.
  if (!planner_->request().has(VdRequest::Strip) && planner_->allSsd() && altTerminology) planner_->setStripCode(7);
  return true;
}

bool AddVDCp::takeCacheRoad(Run &run) {
  if (!planner_->request().has(VdRequest::SwiftKeep)) return true;
  run.status = processcc(run.controller, run.command);
  appLog(AppLogLevel::INFO, "processcc returns %d", run.status);
  return false;
}

bool AddVDCp::checkLimits(Run &run) {
  const VdRefusal refused = planner_->checkCommon();
  run.status = report(refused);
  return !refused;
}

bool AddVDCp::takeEachRoad(Run &run) {
  if (!planner_->request().has(VdRequest::Each)) return true;
  run.status = processR0each(run.controller, run.command);
  return false;
}

bool AddVDCp::checkStrip(Run &run) {
  const VdRefusal refused = planner_->checkStripCode();
  run.status = report(refused);
  return !refused;
}

// A null group means that the drives are not yet in a drive group, so the first virtual drive has
// to create one; otherwise all of them go into the free space of the group found.
bool AddVDCp::createVirtualDrives(Run &run) {
  DiskGroup *group = nullptr;
  if (VdRefusal refused = planner_->findGroup(&group, planner_->r1eFlag(), true)) {
    run.status = report(refused);
    return false;
  }
  KeyValue *after = KeyValueList(*run.command).findKey(TOKEN_AFTERLD, 0);
  // 255 stands for no position asked for; nextInFreeSpace tests for it before moving the position
  // along.
  uint8_t afterVd = after != nullptr ? static_cast<uint8_t>(after->getIntValue()) : 255;
  VdId *created = nullptr;
  int32_t index = 0;
  if (group == nullptr) {
    run.status = firstOnNewArray(run.controller, run.command, &created);
    if (!goesOn(run.status)) {
      // A failed creation can still have handed over an id, which belongs to this function and is
      // freed here.
      delete created;
      run.status = setCmdStatus(run.status, "", true, false);
      return false;
    }
    // kStatusFollowUpFailed has served its purpose once goesOn has seen it: the drive exists and
    // the loop may continue. The command itself answers with the general failure.
    if (run.status == kStatusFollowUpFailed) run.status = kStatusSignedFailure;
    // The new group has used up size 0. With three sizes the loop then makes numbers 1 and 2; on
    // an existing group it makes 0, 1 and 2. Without sizes the bound is 1, so an existing group
    // gets one drive and a new group gets no further one.
    index = 1;
  }
  const int32_t sizes = KeyValueList(*run.command).getCount(TOKEN_SIZE);
  bool stop = false;
  for (int32_t i = index; i < (sizes > 0 ? sizes : 1) && !stop; ++i) {
    // On false, nextInFreeSpace has already freed the id and set run.status, so nothing is left to
    // do here.
    if (!nextInFreeSpace(run, i, &group, &created, &afterVd, &stop)) return false;
  }
  delete created;
  // The empty message keeps the description of a failure that was reported further in, while a
  // success gets the default text.
  run.status = setCmdStatus(run.status, "", true, false);
  return true;
}

bool AddVDCp::nextInFreeSpace(Run &run, int32_t index, DiskGroup **group, VdId **created, uint8_t *afterVd,
                              bool *stop) {
  // Common exit for failures: the id is freed and nulled before the status is stored, and false
  // tells createVirtualDrives to return at once.
  auto end = [&](int32_t status) {
    delete *created;
    *created = nullptr;
    run.status = status;
    return false;
  };
  // For index 0 the arrays and the group were worked out just before. For later ones the previous
  // creation has changed the configuration, so the manager is initialized, the arrays are rebuilt
  // and the group is looked up again instead of reusing pointers from before.
  if (index > 0) {
    appLog(AppLogLevel::INFO, "Initializing RAID Manager");
    currentRaidManager->initialize();
    VirtualDisk *previous = nullptr;
    // When a position was asked for, it moves to the drive just made, so the drives line up behind
    // one another. Asked to follow number 3, the first drive becomes, say, number 5, and the
    // second is then planned after 5. If the previous drive has no id or is not found, the
    // position stays as it was.
    if (*created != nullptr && *afterVd != 255 && currentRaidManager->getVd(*created, &previous) == 0 &&
        previous != nullptr) {
      *afterVd = static_cast<uint8_t>(vdNumber(previous));
    }
    // If the arrays cannot be rebuilt, the loop ends through stop, and run.status keeps the result
    // of the previous creation.
    if (createUserPdList(run.controller, run.command) != 0) {
      *stop = true;
      return true;
    }
    *group = nullptr;
    const VdRefusal refused = planner_->findGroup(group, planner_->r1eFlag(), true);
    if (refused) return end(report(refused));
    // After a creation the drives must belong to a group. Finding none is a failure here, unlike
    // in createVirtualDrives, where it leads to a new group.
    if (*group == nullptr) return end(setCmdStatus(kStatusSignedFailure, "", true, false));
  }
  if (VdRefusal refused = planner_->checkFreeSpaceAllowed(*group)) return end(report(refused));
  // The old id has done its work in finding the position above. It must be freed before
  // cfgOnFreeSpace sets the pointer to null, or it would leak.
  delete *created;
  *created = nullptr;
  const uint8_t i = static_cast<uint8_t>(index);
  run.status = cfgOnFreeSpace(run.controller, *group, created, i, *afterVd, run.command);
  appLog(AppLogLevel::INFO, "cfgOnFreeSpace returns %d", run.status);
  if (KeyValueList(*run.command).getCount(TOKEN_SIZE) > 0) addSizeRow(run.command, i, run.status, true);
  *stop = !goesOn(run.status);
  // Has to come after goesOn: that function accepts kStatusFollowUpFailed but not the general
  // failure, so rewriting the status earlier would end the loop although the drive was made.
  if (run.status == kStatusFollowUpFailed) run.status = kStatusSignedFailure;
  return true;
}

int32_t AddVDCp::getPropertiesFromKeyval(CmdObject *command, CpController *controller) {
  (void)controller;
  // Replaces a planner left from an earlier command, along with its settings. The nothrow form of
  // new is what makes the null test below meaningful.
  planner_.reset(new (std::nothrow) VdPlanner(currentRaidManager, oemId_));
  if (planner_ == nullptr) return setCmdStatus(kStatusSignedFailure, "", true, false);
  return report(planner_->settle(readRequest(command)));
}

// A zero result with a null *pd means that there is no drive to add: the list has ended, the
// address is out of range or the drive is unknown. A nonzero result means that the enclosure could
// not be resolved.
int32_t AddVDCp::arrayDrive(CpController *controller, CmdObject *command, int32_t i, PhysicalDevice **pd) {
  *pd = nullptr;
  PdAddress address;
  if (!driveAddress(command, i, &address)) return 0;
  appLog(AppLogLevel::INFO, "EnclDevId is %d and Slot number is %d", address.enclDeviceId, address.slot);
  // Takes the enclosure id by pointer and may replace it, so the drive lookup must come after this
  // call.
  const int32_t resolved = validateEnclId(controller, &address.enclDeviceId);
  if (resolved != 0) {
    appLog(AppLogLevel::INFO, "EnclId validation failed with %d", resolved);
    return resolved;
  }
  *pd = getPdByPdId(address);
  return 0;
}

// Fills the planner's arrays from the command's single flat drive list and lets the planner judge
// each array and then the whole. It starts by clearing, so it can be called again for every
// further size.
int32_t AddVDCp::createUserPdList(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::createUserPdList");
  if (planner_ == nullptr || kit::adapterOf(currentRaidManager) == nullptr) return kStatusSignedFailure;
  appLog(AppLogLevel::INFO, "Cleaning up the existing UserPdList");
  planner_->clearArrays();
  if (KeyValueList(*command).getCount(TOKEN_DG) == 0 || !planner_->startArrays()) return kStatusSignedFailure;
  // One index runs on across the arrays. With 2 arrays of 3 drives, the first takes entries 0 to 2
  // and the second 3 to 5. A missing drive leaves the inner loop without advancing the index, and
  // closeArray then decides whether the shorter array is acceptable.
  int32_t next = 0;
  for (int32_t a = 0; a < planner_->settings().arrayCount; ++a) {
    if (VdRefusal refused = planner_->openArray()) return report(refused);
    for (int32_t k = 0; k < planner_->settings().pdPerArray; ++k, ++next) {
      PhysicalDevice *pd = nullptr;
      const int32_t resolved = arrayDrive(controller, command, next, &pd);
      if (resolved != 0) return resolved;
      if (pd == nullptr) break;
      if (VdRefusal refused = planner_->addArrayDrive(pd)) return report(refused);
    }
    if (VdRefusal refused = planner_->closeArray()) return report(refused);
  }
  return report(planner_->finishArrays());
}

// A refusal by checkFreshAllowed returns without a size row; once the creation has been tried, a
// row is added for success and failure alike.
int32_t AddVDCp::firstOnNewArray(CpController *controller, CmdObject *command, VdId **created) {
  if (VdRefusal refused = planner_->checkFreshAllowed()) return report(refused);
  const int32_t status = cfgOnNewArray(controller, created, command);
  appLog(AppLogLevel::INFO, "cfgOnNewArray returns %d", status);
  if (KeyValueList(*command).getCount(TOKEN_SIZE) > 0) addSizeRow(command, 0, status, false);
  return status;
}

// newVd may be null when the caller has no use for the id, as in the per-drive form. Otherwise it
// is set to null first, so the caller can delete it whatever the outcome, and on success the
// caller owns what it points to.
int32_t AddVDCp::cfgOnNewArray(CpController *controller, VdId **newVd, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::cfgOnNewArray");
  if (newVd != nullptr) *newVd = nullptr;
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  VdPlan plan;
  const VdRefusal refused = planner_->planNewGroup(device, newVd != nullptr, &plan);
  keepRemaining(command, 0, plan);
  if (refused) return report(refused);
  return runPlan(controller, command, plan, newVd);
}

// Works like cfgOnNewArray, but inside an existing group: sizeIndex selects the SIZE option and
// afterVd the position, with 255 when none was asked for.
int32_t AddVDCp::cfgOnFreeSpace(CpController *controller, DiskGroup *group, VdId **newVd,
                                uint8_t sizeIndex, uint8_t afterVd, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::cfgOnFreeSpace");
  if (command == nullptr) return kStatusSignedFailure;
  if (newVd != nullptr) *newVd = nullptr;
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  VdPlan plan;
  const VdRefusal refused = planner_->planFreeSpace(device, group, sizeIndex, afterVd, &plan);
  keepRemaining(command, sizeIndex, plan);
  if (refused) return report(refused);
  return runPlan(controller, command, plan, newVd);
}

// Carries out the steps in the order the planner listed them. Spares and spin-up come back at once
// on failure, so a commit listed after them is not reached. Commit and association store their
// result in made instead, because endCreation still has to settle the id and the description.
int32_t AddVDCp::runPlan(CpController *controller, CmdObject *command, VdPlan &plan, VdId **newVd) {
  Creation made;
  const VdRoad road = plan.road;
  for (const VdStep step : plan.steps) {
    switch (step) {
    case VdStep::TakeSpares:
      if ((made.status = takeSpares(controller, command, plan)) != 0) return made.status;
      break;
    case VdStep::SpinUp:
      made.status = SpinUpDrives(planner_->arrays());
      appLog(AppLogLevel::INFO, "SpinUpDrives return code is %d", made.status);
      if (made.status != 0) return made.status;
      break;
    case VdStep::Commit: commit(plan, newVd != nullptr, &made); break;
    case VdStep::Associate: associateCreated(controller, road, &made); break;
    }
  }
  return endCreation(road, made, newVd);
}

// Unlike arrayDrive, which lets the list end early, this treats a missing or unknown drive as an
// error: the number of spares was stated, so every one of them must exist.
int32_t AddVDCp::spareDrive(CpController *controller, CmdObject *command, int32_t i, PhysicalDevice **pd) {
  PdAddress address;
  // The drive list ends before the count: no drive to read past it.
  if (!driveAddress(command, i, &address)) {
    return setCmdStatus(kStatusSignedFailure, "Invalid PDs specified", true, false);
  }
  appLog(AppLogLevel::INFO, "enclId is %d slotId is %d", address.enclDeviceId, address.slot);
  const int32_t resolved = validateEnclId(controller, &address.enclDeviceId);
  appLog(AppLogLevel::INFO, "validateEnclId return status is %d enclId is %d", resolved, address.enclDeviceId);
  if (resolved != 0) return setCmdStatus(resolved, "", true, false);
  *pd = getPdByPdId(address);
  if (*pd == nullptr) return setCmdStatus(kStatusSignedFailure, "Invalid PDs specified", true, false);
  return 0;
}

int32_t AddVDCp::takeSpares(CpController *controller, CmdObject *command, VdPlan &plan) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::validatenCreateSpareList");
  const int32_t spares = planner_->startSpares();
  for (int32_t i = 0; i < spares; ++i) {
    PhysicalDevice *pd = nullptr;
    // Spares follow the array drives in the same drive list. With 6 array drives and 2 spares, the
    // spares are entries 6 and 7.
    const int32_t status = spareDrive(controller, command, planner_->settings().totalPdCount + i, &pd);
    if (status != 0) return status;
    if (VdRefusal refused = planner_->takeSpare(&plan, pd)) return report(refused);
  }
  planner_->endSpares(&plan);
  return 0;
}

// Asks the firmware to spin up the drives of the arrays and compares the two counts it returns.
// Success with nothing needed or with 4 of 4 drives gives 0; success with 3 of 4 is still a
// failure, described by string 2.
int32_t AddVDCp::SpinUpDrives(PdListList *lists) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::SpinUpDrives");
  if (currentRaidManager == nullptr) return kStatusSignedFailure;
  for (int attempt = 1;; ++attempt) {
    uint32_t spunUp = 0, needed = 0;
    const uint32_t status = currentRaidManager->SpinUpPds(lists, &spunUp, &needed);
    appLog(AppLogLevel::INFO, "SpinUpPds return value is %d DrvSpunUpCnt is %d totalDriveCnt is %d",
           status, spunUp, needed);
    if (status == 0) {
      if (needed == 0 || spunUp >= needed) return 0;
      return setCmdStatus(kStatusSignedFailure, words()->getString(2), true, false);
    }
    // Another power-state change is under way: ask again after a pause, a bounded number of
    // times.
    if ((status == kFwPowerStateUpdate || status == kFwPowerStateBusy) && attempt < kMaxSpinUpTries) {
      System::getInstance()->sleep(kSpinUpRetrySeconds);
      continue;
    }
    // Reached for any other error, and for a busy answer on the tenth try. The raw status is
    // returned without a description; callers add one through setCmdStatus.
    return static_cast<int32_t>(status);
  }
}

// Commits the planned drive and takes over its id. made->status may be nonzero although a drive
// exists, which is why callers test it with goesOn rather than against 0.
void AddVDCp::commit(VdPlan &plan, bool keepsId, Creation *made) {
  made->status = static_cast<int32_t>(commitOf(plan));
  appLog(AppLogLevel::INFO, "commitConfig returns %d", made->status);
  VdIdVki *id = nullptr;
  // The id has to be fetched before plan.release() below gives up the planned drive. The pointer
  // starts as null, so a call that yields no id leaves made->id empty.
  plan.vd->getVdId(&id);
  made->id.reset(id);
  plan.release();
  // In free space any nonzero status, kStatusSignedOsStillUses included, drops the id, and the
  // caller gets null. On a new group the id is kept and passed on even after a failure, and
  // createVirtualDrives frees it.
  if (plan.road == VdRoad::FreeSpace && made->status != 0) made->id.reset();
  // A commit that answered success without a drive is no success.
  const bool wantsId = plan.road == VdRoad::FreeSpace || (plan.road == VdRoad::NewGroup && keepsId);
  if (wantsId && made->status == 0 && made->id == nullptr) made->status = kFwInvalidArguments;
}

void AddVDCp::associateCreated(CpController *controller, VdRoad road, Creation *made) {
  // Skipped for any nonzero commit status, even one where the drive was made but the operating
  // system did not take it.
  if (made->status != 0 || made->id == nullptr) return;
  const int32_t associated = associateVDToCachePool(controller, made->id->getTargetId());
  if (road == VdRoad::NewGroup) appLog(AppLogLevel::INFO, "associateVDToCachePool returns %d", associated);
  if (associated == 0) return;
  // A separate code marks a drive that exists without its association, so that a command with
  // several sizes can go on after it.
  made->status = kStatusFollowUpFailed;
  made->associationFailed = true;
}

int32_t AddVDCp::endCreation(VdRoad road, Creation &made, VdId **newVd) {
  // For the cache drive a missing id is a failure even if the commit answered 0. With an id the
  // status goes back without wording, as processcc supplies the text.
  if (road == VdRoad::SsdCache) {
    if (made.id == nullptr) return setCmdStatus(made.status != 0 ? made.status : kFwInvalidArguments, "", true, false);
    return made.status;
  }
  // Ownership passes to the caller here. Without newVd the id stays in made and is freed along
  // with it.
  if (newVd != nullptr) *newVd = made.id.release();
  // The drive stays; on a new group the association's refusal is the description.
  if (made.associationFailed && road == VdRoad::NewGroup) return setCmdStatus(kStatusFollowUpFailed, "", true, false);
  // In free space the text of string 33 is set first; the call below has an empty message and so
  // keeps it.
  if (made.associationFailed) setCmdStatus(kStatusFollowUpFailed, words()->getString(33), true, false);
  return setCmdStatus(made.status, "", true, false);
}

// Collects addresses either from the controller's unconfigured drives, when none or all were asked
// for, or from the command's list. vd and epd select no more than the wording of a failure. An
// empty result is a failure, so callers can count on at least one drive.
int32_t AddVDCp::collectEachDrives(CmdObject *command, ArrayList<PdAddress> *drives, bool vd, bool epd) {
  KeyValueList options(*command);
  KeyValue *first = options.findKey(TOKEN_OBJ_PD, 0);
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
      // In the search for all drives, one that cannot tell its slot or enclosure is left out
      // without failing the command.
      if (pd == nullptr || pd->getSlotNumber(&address.slot) != 0 ||
          pd->getEnclDeviceId(&address.enclDeviceId) != 0) {
        continue;
      }
      // Stores the address rather than the drive pointer, because createEachR0 initializes the
      // manager after each creation and looks the next drive up afresh.
      drives->add(address);
    }
  } else {
    for (int32_t i = 0; i < options.getCount(TOKEN_OBJ_PD); ++i) {
      KeyValue *slot = options.findKey(TOKEN_OBJ_PD, static_cast<uint32_t>(i));
      KeyValue *encl = options.findKey(TOKEN_OBJ_ENCLOSURE, static_cast<uint32_t>(i));
      // A missing entry becomes -1 and so fails the range test below. That test also guards the
      // narrowed enclId, which is not used unless e was in range.
      const int32_t s = slot != nullptr ? slot->getIntValue() : -1;
      const int32_t e = encl != nullptr ? encl->getIntValue() : -1;
      uint16_t enclId = static_cast<uint16_t>(e);
      // A drive the command names but whose enclosure cannot be told fails the command: it
      // is not left out unnoticed.
      if (s < 0 || s > 0xFF || e < 0 || e > 0xFFFF || validateEnclId(currentCpController, &enclId) != 0) {
        return setCmdStatus(kStatusSignedFailure, "", vd, epd);
      }
      PdAddress address;
      address.slot = static_cast<uint8_t>(s);
      address.enclDeviceId = enclId;
      drives->add(address);
    }
  }
  if (drives->getCount() == 0) return setCmdStatus(kStatusSignedFailure, "Couldn't find configurable PDs", vd, epd);
  return 0;
}

int32_t AddVDCp::processR0each(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::processR0each");
  if (kit::adapterOf(currentRaidManager) == nullptr) return kStatusSignedFailure;
  // Tested before any drive is collected, and again ahead of each one, since every virtual drive
  // made may use up what the controller still allows.
  if (!planner_->freshAllowedNow()) return setCmdStatus(kStatusSignedFailure, "Configuration not allowed", true, false);
  ArrayList<PdAddress> drives(4);
  const int32_t status = collectEachDrives(command, &drives, true, false);
  if (status != 0) return status;
  const bool named = namesDrives(command);
  bool failed = false;
  uint16_t notConfigurable = 0;
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    if (!planner_->freshAllowedNow()) {
      planner_->dropArrays();
      return setCmdStatus(kStatusSignedFailure, "Configuration not allowed", true, false);
    }
    if (!createEachR0(controller, command, drives.get(i), named, &failed, &notConfigurable)) {
      return kStatusSignedFailure;
    }
  }
  planner_->dropArrays();
  // Leaving out unsuitable drives is acceptable as long as one could be configured. If all 4 of 4
  // drives are not configurable, nothing was created and the command fails, even where no drive
  // was named.
  if (notConfigurable == drives.getCount()) failed = true;
  if (failed) return setCmdStatus(kStatusSignedFailure, "", true, false);
  return 0;
}

// The return value says whether to go on, not whether the drive succeeded. A failed creation sets
// *failed and returns true, so the remaining drives still get their turn; false is left for a
// one-drive array that could not be built.
bool AddVDCp::createEachR0(CpController *controller, CmdObject *command, const PdAddress &drive, bool named,
                           bool *failed, uint16_t *notConfigurable) {
  if (!configurable(drive)) {
    ++*notConfigurable;
    if (named) {
      addDriveRow(*detailedStatus, drive, kStatusSignedFailure, "Not Configurable");
      *failed = true;
    }
    return true;
  }
  if (!planner_->singleDriveArray(getPdByPdId(drive))) {
    setCmdStatus(kStatusSignedFailure, "", true, false);
    return false;
  }
  // Passes no newVd, as nothing follows up on this drive by its id. The planner works on the
  // one-drive array set just above.
  const int32_t status = cfgOnNewArray(controller, nullptr, command);
  if (named) addDriveRow(*detailedStatus, drive, status, resultText(status));
  *failed = *failed || status != 0;
  appLog(AppLogLevel::INFO, "Initializing RAID Manager");
  // The next drive's test and lookup must see the configuration including the virtual drive just
  // made.
  currentRaidManager->initialize();
  Adapter *adapter = nullptr;
  currentRaidManager->getAdapter(&adapter);
  return true;
}

int32_t AddVDCp::processEPDEach(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::processEPDEach");
  (void)controller;
  if (kit::adapterOf(currentRaidManager) == nullptr) return kStatusSignedFailure;
  planner_->setRaidLevel(0);
  // Selects the wording alone: without the JBOD option messages use the EPD strings, with it the
  // third set of strings in setCmdStatus.
  const bool epd = KeyValueList(*command).getCount(TOKEN_OBJ_JBOD) == 0;
  ArrayList<PdAddress> drives(4);
  int32_t status = collectEachDrives(command, &drives, false, epd);
  if (status != 0) return status;
  const bool named = namesDrives(command);
  bool failed = false;
  uint16_t made = 0;
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    const PdAddress drive = drives.get(i);
    if (!configurable(drive)) {
      // Drives found by the search for all are passed over here without a row or a failure; a
      // named one gets both.
      if (named) {
        addDriveRow(*detailedStatus, drive, kStatusSignedFailure, "Not Configurable");
        failed = true;
      }
      continue;
    }
    // The lookup cannot be null, as configurable() has just found the same address and nothing has
    // changed the manager since. The result gets a row for every drive tried, named or not.
    status = static_cast<int32_t>(getPdByPdId(drive)->makeDriveAsEPD());
    addDriveRow(*detailedStatus, drive, status, resultText(status));
    if (status == 0) ++made;
    failed = failed || status != 0;
  }
  // A command that made no drive a volume did not succeed.
  if (made == 0) failed = true;
  return setCmdStatus(failed ? kStatusSignedFailure : 0, "", false, epd);
}

// Creates the cache drive first and then associates the virtual drives the command lists. If the
// creation ends with any nonzero status, the association is not tried.
int32_t AddVDCp::processcc(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::processcc");
  showDetailedStatus = true;
  if (VdRefusal refused = planner_->checkCacheRoad()) return report(refused);
  int32_t status = configSSSCD(controller, command);
  appLog(AppLogLevel::INFO, "configSSSCD returns %d", status);
  if (status == kStatusSignedOsStillUses) {
    return setCmdStatus(kStatusSignedOsStillUses, "Failed while adding config to OS", true, false);
  }
  // runPlan may already have described the failure; the empty message keeps that text.
  if (status != 0) return setCmdStatus(status, "", true, false);
  // Guarantees associateNamed a first VD option, which it reads without a null test.
  if (KeyValueList(*command).getCount(TOKEN_OBJ_VD) > 0) status = associateNamed(controller, command);
  return setCmdStatus(status, "", true, false);
}

// No id is handed out: on this road endCreation uses it merely to tell whether a drive came into
// being.
int32_t AddVDCp::configSSSCD(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::configSSSCD");
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  VdPlan plan;
  if (VdRefusal refused = planner_->planCache(device, &plan)) return report(refused);
  return runPlan(controller, command, plan, nullptr);
}

int32_t AddVDCp::associateNamed(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Initializing RAID Manager");
  // The cache drive was made a moment ago, so the manager is initialized again before the list is
  // taken from it and searched for the cache.
  currentRaidManager->initialize();
  appLog(AppLogLevel::INFO, "Sorting VD List");
  ArrayList<VirtualDisk *> *vds = vdSortedList(currentRaidManager);
  KeyValueList options(*command);
  if (options.findKey(TOKEN_OBJ_VD, 0)->getIntValue() == TOKEN_OBJ_ALL) return associateAll(controller, vds);
  VirtualDisk *cache = vdFirstCache(vds);
  // 255 is passed on when the list holds no cache drive; vdPlanCachingChange then receives it as
  // the cache target.
  const uint8_t cacheTarget = cache != nullptr ? static_cast<uint8_t>(vdNumber(cache)) : 255;
  int32_t status = 0;
  for (int32_t i = 0; i < options.getCount(TOKEN_OBJ_VD); ++i) {
    status = enableCachingRow(options.findKey(TOKEN_OBJ_VD, static_cast<uint32_t>(i))->getIntValue(), cacheTarget);
    // Each row is judged on its own: the next drive starts from a clean description.
    if (i + 1 < options.getCount(TOKEN_OBJ_VD)) setStatus(0, "");
  }
  return status;
}

// Associates the virtual drives in list order and stops at the first failure, leaving earlier
// associations in place. Cache drives are skipped, as they are the pool and not its users. The
// index is held below both the reported count and the length of the list.
int32_t AddVDCp::associateAll(CpController *controller, ArrayList<VirtualDisk *> *vds) {
  uint8_t count = 0;
  currentRaidManager->getVdCount(&count);
  for (uint16_t i = 0; vds != nullptr && i < count && i < vds->getCount(); ++i) {
    VirtualDisk *vd = vds->get(i);
    if (vd == nullptr || vd->isVdSSCD()) continue;
    const int32_t status = associateVDToCachePool(controller, static_cast<uint8_t>(vdNumber(vd)));
    appLog(AppLogLevel::INFO, "associateVDToCachePool returns %d", status);
    if (status != 0) return status;
  }
  return 0;
}

// Adds one result row for a VD number from the command and returns its status. The number is
// range-tested before narrowing: 260 would otherwise be taken as target 4.
int32_t AddVDCp::enableCachingRow(int32_t value, uint8_t cacheTarget) {
  // A number that names no target id is not taken as another one.
  const int32_t result = value < 0 || value > 255
                             ? setCmdStatus(kStatusSignedFailure, words()->getString(29), true, false)
                             : enblDsblSSDCaching(static_cast<uint8_t>(value), true, currentCpController, cacheTarget);
  appLog(AppLogLevel::INFO, "enblDsblSSDCaching returns %d", result);
  json::Object row;
  // The description that setCmdStatus has just stored becomes the row's text, with a general
  // sentence if a failure left it empty.
  std::string text = result == 0 || !description->empty() ? *description : std::string();
  if (result != 0 && text.empty()) text = "Failed to enable SSD caching";
  buildPropertyRow(static_cast<uint8_t>(value), "SSDCaching", "On", result, text, row);
  // Overwrites the column filled from the narrowed number, so a rejected 260 is shown as 260 and
  // not as 4.
  row[words()->strVdObj] = json::Long(value);
  detailedStatus->Insert(row);
  return result;
}

int32_t AddVDCp::associateVDToCachePool(CpController *controller, uint8_t targetId) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::associateVDToCachePool");
  (void)controller;
  if (currentRaidManager == nullptr) return setCmdStatus(kStatusSignedFailure, "", true, false);
  // After a creation the new drive has to be known before the association can be planned, so the
  // manager is initialized again first.
  currentRaidManager->initialize();
  std::vector<uint8_t> record;
  // The planner function fills the record, and nothing is sent to the controller if it refuses.
  // The vector must outlive the call below, which reads its bytes through a plain pointer.
  if (VdRefusal refused = vdPlanAssociation(currentRaidManager, targetId, &record)) return report(refused);
  const uint32_t status = kit::adapterOf(currentRaidManager)->setSscdTargetIds(record.data());
  if (status != 0) return setCmdStatus(statusByte(status), words()->getString(33), true, false);
  return 0;
}

// Differs from associateVDToCachePool in that the caller names the cache drive and the direction,
// and in that it does not initialize the manager: it relies on associateNamed having done so.
int32_t AddVDCp::enblDsblSSDCaching(uint8_t targetId, bool enable, CpController *current,
                                    uint8_t cacheTargetId) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::enblDsblSSDCaching");
  // A non-null controller replaces the shared currentCpController and stays set after the call;
  // null leaves the present one.
  if (current != nullptr) currentCpController = current;
  std::vector<uint8_t> record;
  const VdRefusal refused = vdPlanCachingChange(currentRaidManager, targetId, enable, cacheTargetId, &record);
  if (refused) return report(refused);
  const uint32_t status = kit::adapterOf(currentRaidManager)->setSscdTargetIds(record.data());
  if (status == 0) return 0;
  // The two directions differ in their failure text alone; the record sent already contains the
  // change asked for.
  if (!enable) return setCmdStatus(statusByte(status), "Could not disassociate VD from cache pool", true, false);
  return setCmdStatus(statusByte(status), words()->getString(33), true, false);
}
