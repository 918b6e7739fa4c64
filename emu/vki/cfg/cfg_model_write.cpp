// The write side of the configuration model (emu/vki/cfg/cfg_model.h): the mutators of ConfigChange
// and the events each change implies.
#include <algorithm>
#include <cstring>
#include <set>

#include "emu/clock.h"
#include "emu/registry.h"
#include "emu/state.h"
#include "emu/topology/topology_change.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/events/event_log.h"
#include "emu/vki/ld/ld_info.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

// Edits a controller's configuration as a transaction. An edit runs inside apply on a private JSON
// draft; apply then rebuilds the typed model from the draft and either keeps both or rolls the
// draft and the event queue back. Events wait in the queue until commit, which first moves the
// draft into the controller and then appends them to the log. They come from comparing the model
// before and after an edit, and from the background operations, which queue their own. Because the
// model is replaced after each successful edit, a later edit sees the results of the earlier ones,
// and a change dropped without commit discards its draft and its events.
struct ConfigChange::PendingEvent {
  uint32_t code;
  int8_t eventClass;
  uint16_t locale;
  EventArgs args;
  std::string text;
  // Copied from stamp_ when the event is queued, not when it is logged.
  uint32_t stamp;
};

namespace {

// The members the writer keeps: the topology's and the configuration.
const char *const kModelMembers[] = {"enclosures", "drives", "expanders", "config"};
// Compares counts only: a member added to the topology's list but not here stops the build. The
// one extra entry is "config".
static_assert(sizeof kModelMembers / sizeof kModelMembers[0] ==
                  sizeof kTopologyMembers / sizeof kTopologyMembers[0] + 1,
              "the writer keeps every member of the topology");

// A topology edit's refusal in the firmware's terms.
uint8_t firmwareStatus(TopologyRefusal refusal) {
  // No default label, so a compiler can warn about a new enumerator; Invalid and any unlisted
  // value share the return below.
  switch (refusal) {
  case TopologyRefusal::None: return 0;
  case TopologyRefusal::NoDevice: return kFwNoDevice;
  case TopologyRefusal::Invalid: break;
  }
  return kFwInvalidArguments;
}

std::string ldName(uint16_t targetId) { return "VD " + std::to_string(targetId); }

// The security state a drive's flags give: locked, secured by a key (its own controller's
// or a foreign one), or none.
const char *securityState(const CfgDrive &d) {
  // Read from the drive's raw JSON; a drive without JSON, or without the member, counts as having
  // no flags and so as unsecured.
  const uint64_t flags = d.json != nullptr ? getUnsigned(*d.json, "security_flags", 0, 0xFFFF) : 0;
  // Tested first, so a drive that is both secured and locked is reported as locked.
  if ((flags & VX_PD_SECURITY_LOCKED) != 0) return "Locked";
  if ((flags & (VX_PD_SECURITY_SECURED | VX_PD_SECURITY_FOREIGN_KEY)) != 0) return "Secured";
  return "Unsecured";
}

Json &configOf(Json &draft) { return objectMember(draft, "config"); }

// The entry of a list whose member `key` is `value`; the lists are pinned (every entry carries
// its key) before any change.
Json *entryWith(Json *list, const char *key, uint64_t value) {
  // Null is accepted so that the result of findArray or listOf can be passed in directly; the
  // caller then has one null to test.
  if (list == nullptr) return nullptr;
  for (Json &e : *list) {
    // An entry without the key reads as UINT64_MAX, which no 8-bit or 16-bit id can equal. The
    // first match wins.
    if (e.is_object() && getUnsigned(e, key, UINT64_MAX) == value) return &e;
  }
  return nullptr;
}

// Null when either the config section or the list is absent; callers treat that as an empty list.
Json *listOf(Json &draft, const char *key) {
  Json *config = findObject(draft, "config");
  return config != nullptr ? findArray(*config, key) : nullptr;
}

// Removes the first match only and tells whether there was one; removeLd uses the answer to notice
// an array it has already taken out.
bool eraseEntryWith(Json *list, const char *key, uint64_t value) {
  if (list == nullptr) return false;
  for (size_t i = 0; i < list->size(); ++i) {
    if ((*list)[i].is_object() && getUnsigned((*list)[i], key, UINT64_MAX) == value) {
      // Erasing shifts the later entries, so references into this list that were taken before the
      // call must not be used afterwards.
      list->erase(i);
      return true;
    }
  }
  return false;
}

// Members whose defaults depend on their place in a list or on other entries are written out,
// so that removing an entry never moves another (an LD's start, an array's ref or size).
void pin(Json &draft, const ConfigModel &m) {
  // JSON entries and model entries are paired by position, so the model must have been built from
  // this same JSON. Both lengths bound the loop.
  Json *arrays = listOf(draft, "arrays");
  for (size_t i = 0; arrays != nullptr && i < arrays->size() && i < m.arrays.size(); ++i) {
    (*arrays)[i]["ref"] = m.arrays[i].ref;
    (*arrays)[i]["size"] = m.arrays[i].size;
  }
  // For example, if a second LD without a written start was placed at block 1000 behind the first,
  // 1000 is now stored, and removing the first no longer pulls the second down to 0.
  Json *lds = listOf(draft, "lds");
  for (size_t i = 0; lds != nullptr && i < lds->size() && i < m.lds.size(); ++i) {
    Json &ld = (*lds)[i];
    // This is the key by which entryWith finds the LD later, so it has to be present before the
    // first edit.
    ld["target_id"] = m.lds[i].targetId;
    Json *spans = findArray(ld, "spans");
    for (size_t s = 0; spans != nullptr && s < spans->size() && s < m.lds[i].spans.size(); ++s) {
      (*spans)[s]["array"] = m.lds[i].spans[s].arrayRef;
      (*spans)[s]["start"] = m.lds[i].spans[s].start;
      (*spans)[s]["blocks"] = m.lds[i].spans[s].blocks;
    }
  }
}

// A drive that leaves its array or stops being a hot spare: it is unconfigured, bad when it
// had failed or was offline, shielded when it was, and its rebuild or copyback ends with its
// place.
void releaseDrive(Json &draft, const ConfigModel &m, uint16_t deviceId) {
  // The role and state are read from the model, which still shows the time before the edit, and
  // the result is written to the draft. Callers may therefore release drives before or after
  // erasing the array or spare entry.
  const CfgDrive *drive = m.drive(deviceId);
  Json *j = entryWith(findArray(draft, "drives"), "device_id", deviceId);
  // A device without a model entry or a draft object is skipped silently; the callers do not check
  // for it.
  if (drive == nullptr || j == nullptr) return;
  // Chosen by the state before the edit: an offline array member becomes unconfigured bad, not
  // unconfigured good.
  switch (drive->fwState) {
  case VX_PD_STATE_FAILED:
  case VX_PD_STATE_OFFLINE: (*j)["state"] = driveStateName(VX_PD_STATE_UNCONFIGURED_BAD); break;
  case VX_PD_STATE_CONFIGURED_SHIELDED:
  case VX_PD_STATE_HOT_SPARE_SHIELDED:
    (*j)["state"] = driveStateName(VX_PD_STATE_UNCONFIGURED_SHIELDED);
    break;
  // With no state written, the drive's role decides, and without an array or a spare entry that
  // means unconfigured good.
  default: j->erase("state"); break;
  }
  if (Json *ops = findArray(*j, "operations")) {
    // Walks backwards so that an erase does not shift an entry that is still to be looked at.
    for (size_t i = ops->size(); i-- > 0;) {
      // An entry that is no object gets an empty kind, matches neither name and stays.
      const std::string kind = (*ops)[i].is_object() ? getString((*ops)[i], "kind") : "";
      if (kind == "rebuild" || kind == "copyback") ops->erase(i);
    }
    // Other operations, such as an erase, keep running; the list goes only when nothing is left in
    // it.
    if (ops->empty()) j->erase("operations");
  }
}

// Releases the drives only; the array's own entry is left for the caller to erase.
void releaseArrayMembers(Json &draft, const ConfigModel &m, uint16_t ref) {
  const CfgArray *a = m.array(ref);
  if (a == nullptr) return;
  for (uint16_t id : a->drives) {
    // A missing row holds kVxNoDevice and has no drive to release.
    if (id != kVxNoDevice) releaseDrive(draft, m, id);
  }
}

// Takes an array's ref out of the spares dedicated to it; a dedicated spare left with no
// array is no spare any more.
void dropArrayFromSpares(Json &draft, const ConfigModel &m, uint16_t ref) {
  Json *spares = listOf(draft, "spares");
  if (spares == nullptr) return;
  // Both loops run backwards because they erase from the list they walk.
  for (size_t i = spares->size(); i-- > 0;) {
    Json &spare = (*spares)[i];
    Json *arrays = findArray(spare, "arrays");
    // A spare without an array list is a global one. It must be passed over here, or the emptiness
    // test below would remove it.
    if (arrays == nullptr || arrays->empty()) continue;
    for (size_t j = arrays->size(); j-- > 0;) {
      if (asUnsigned((*arrays)[j], "arrays", 0xFFFF) == ref) arrays->erase(j);
    }
    // A spare dedicated to arrays 0 and 1 keeps [1] when array 0 goes, and is released when array
    // 1 goes too.
    if (arrays->empty()) {
      // Must come before the erase, since `spare` refers to the entry that is about to disappear.
      releaseDrive(draft, m, static_cast<uint16_t>(getUnsigned(spare, "device_id", kVxNoDevice, 0xFFFF)));
      spares->erase(i);
    }
  }
}

// Takes out repeated entries as well, and leaves an empty list in place when the last target goes.
void dropSscTarget(Json &draft, uint8_t targetId) {
  Json *targets = listOf(draft, "ssc_targets");
  if (targets == nullptr) return;
  for (size_t i = targets->size(); i-- > 0;) {
    if (asUnsigned((*targets)[i], "ssc_targets", 0xFF) == targetId) targets->erase(i);
  }
}

// Sets a member, or removes it for null.
void setMember(Json &object, const std::string &key, const Json &value) {
  // A JSON null can therefore not be stored as a value through this helper. Erasing a key that is
  // absent does nothing.
  if (value.is_null()) {
    object.erase(key);
  } else {
    object[key] = value;
  }
}

// The state a drive has when none is written in its object. Array membership is tested before the
// spare role.
uint16_t impliedState(const CfgDrive &d) {
  if (d.arrayIndex >= 0) return VX_PD_STATE_ONLINE;
  if (d.spareIndex >= 0) return VX_PD_STATE_HOT_SPARE;
  return VX_PD_STATE_UNCONFIGURED_GOOD;
}

// Each LD is built against its own model, and both results are handed back so that the caller can
// put the old and the new properties into the event.
bool sameProperties(const ConfigModel &a, const CfgLd &x, const ConfigModel &b, const CfgLd &y,
                    VX_LD_CONFIG *before, VX_LD_CONFIG *after) {
  buildLdConfig(a, x, *before);
  buildLdConfig(b, y, *after);
  return std::memcmp(&before->properties, &after->properties, sizeof(VX_LD_PROP)) == 0;
}

} // namespace

// Loads the model but copies no draft yet; that waits for the first edit. The two constructors
// below delegate here and add the I/O record whose changed flag commit raises.
ConfigChange::ConfigChange(Json &machine, Json &controller)
    : machine_(machine), controller_(controller), host_(raidTopologyHost(controller)),
      model_(loadConfigModel(controller)), stamp_(kEventTimeNow) {}

ConfigChange::ConfigChange(DcmdExchange &x) : ConfigChange(x.machine, x.controller) {
  io_ = &x.frame.io;
}

ConfigChange::ConfigChange(FrameExchange &f, Json &controller)
    : ConfigChange(f.io.machine, controller) {
  io_ = &f.io;
}

// Defined here because destroying the event queue needs the complete PendingEvent, which only this
// file defines. It commits nothing.
ConfigChange::~ConfigChange() = default;

// Created on the first edit and kept until commit, so successive edits build on each other.
Json &ConfigChange::draft() {
  if (!draft_) {
    draft_.reset(new Json(Json::object()));
    // Only these members are copied and later written back; anything else of the controller, such
    // as max_lds, has to be read from controller_ itself.
    for (const char *key : kModelMembers) {
      auto it = controller_.find(key);
      if (it != controller_.end()) (*draft_)[key] = *it;
    }
    // The model still matches the controller at this point, since apply replaces it only after a
    // draft exists. Later edits find the keys already written.
    pin(*draft_, *model_);
  }
  return *draft_;
}

// Returns the status it was given so that an edit can refuse in a single return statement. The
// reason stays readable until the next edit clears it.
uint8_t ConfigChange::refuse(uint8_t status, const std::string &why) {
  refusal_ = why;
  return status;
}

// Makes an edit all or nothing. The edit returns 0 to accept or a firmware status to refuse; a
// StateError or a JSON exception counts as a refusal for invalid arguments. Edits may thus change
// the draft step by step and still refuse halfway.
template <class F> uint8_t ConfigChange::apply(F edit) {
  Json &d = draft();
  Json before = d;
  // Events queued by the edit itself go away with a rollback: with 3 waiting, an edit that queues
  // a fourth and then fails leaves 3.
  const size_t queued = events_.size();
  refusal_.clear();
  uint8_t status = 0;
  try {
    // model_ does not change while the edit runs, so pointers into it stay valid even after the
    // matching draft entries are erased.
    status = edit(d);
    if (status == 0) {
      // Rebuilding also validates the draft: an inconsistency that makes buildConfigModel throw
      // undoes the edit.
      auto next = std::make_shared<const ConfigModel>(buildConfigModel(d, host_));
      // Needs both models, so it runs before the old one is replaced. Its events follow those the
      // edit queued.
      diffEvents(*model_, *next);
      model_ = std::move(next);
      touched_ = true;
      return 0;
    }
  } catch (const StateError &e) {
    status = refuse(kFwInvalidArguments, e.what());
  } catch (const Json::exception &e) {
    status = refuse(kFwInvalidArguments, e.what());
  }
  // Reached by refusals and exceptions alike; the model was not replaced, so restoring the draft
  // makes the two agree again.
  d = std::move(before);
  events_.resize(queued);
  return status;
}

// Only remembers the event; the log is not written before commit.
void ConfigChange::queue(uint32_t code, int8_t eventClass, uint16_t locale, const EventArgs &args,
                         const std::string &text) {
  events_.push_back(PendingEvent{code, eventClass, locale, args, text, stamp_});
}

// Applies to events queued from now on; those already waiting keep their stamp.
void ConfigChange::stampEventsAt(uint32_t timeStamp) { stamp_ = timeStamp; }

// Derives events by matching entries of the two models by id, not by position. The order of the
// loops is the order in the log: removals, then additions and property changes, then state
// changes. Removing the only LD of an array of two online drives gives the LD deleted, the array
// deleted and two drive state changes.
void ConfigChange::diffEvents(const ConfigModel &before, const ConfigModel &after) {
  for (const CfgLd &l : before.lds) {
    if (after.ld(l.targetId) == nullptr) {
      queue(kEvtLdDeleted, kEvtClassInfo, kEvtLocaleLd, eventArgsLd(l.targetId),
            ldName(l.targetId) + " deleted");
    }
  }
  for (const CfgSpare &s : before.spares) {
    const CfgDrive *d = after.drive(s.deviceId);
    // A spare whose drive has left the machine altogether gets no event here; the removed drive is
    // reported below.
    if (d != nullptr && d->spareIndex < 0) {
      queue(kEvtSpareRemoved, kEvtClassInfo, kEvtLocalePd, eventArgsPd(*d),
            "Hot spare removed from drive " + driveLabel(*d));
    }
  }
  for (const CfgArray &a : before.arrays) {
    if (after.array(a.ref) == nullptr) {
      queue(kEvtArrayDeleted, kEvtClassInfo, kEvtLocaleConfig, EventArgs(),
            "Array " + std::to_string(a.ref) + " deleted");
    }
  }
  for (const CfgDrive &d : before.drives) {
    if (after.drive(d.deviceId) == nullptr) {
      // The arguments come from the old entry, as the new model no longer has the drive.
      queue(kEvtPdRemoved, kEvtClassWarning, kEvtLocalePd, eventArgsPd(d),
            "Drive " + driveLabel(d) + " removed");
    }
  }
  for (const CfgDrive &d : after.drives) {
    if (before.drive(d.deviceId) == nullptr) {
      queue(kEvtPdInserted, kEvtClassInfo, kEvtLocalePd, eventArgsPd(d),
            "Drive " + driveLabel(d) + " inserted");
    }
  }
  for (const CfgArray &a : after.arrays) {
    const CfgArray *old = before.array(a.ref);
    // An array is reported either as created or as resized, so a new one does not also log its
    // first size.
    if (old == nullptr) {
      queue(kEvtArrayCreated, kEvtClassInfo, kEvtLocaleConfig, EventArgs(),
            "Array " + std::to_string(a.ref) + " created with " + std::to_string(a.drives.size()) +
                " drives");
    } else if (old->size != a.size) {
      queue(kEvtArrayResized, kEvtClassInfo, kEvtLocaleConfig, EventArgs(),
            "Array " + std::to_string(a.ref) + " resized to " + std::to_string(a.size) +
                " blocks per drive");
    }
  }
  for (const CfgLd &l : after.lds) {
    const CfgLd *old = before.ld(l.targetId);
    if (old == nullptr) {
      queue(kEvtLdCreated, kEvtClassInfo, kEvtLocaleLd, eventArgsLd(l.targetId),
            ldName(l.targetId) + " created");
      // A new LD has no old entry, so the property comparison below must not be reached.
      continue;
    }
    VX_LD_CONFIG was, now;
    if (!sameProperties(before, *old, after, l, &was, &now)) {
      queue(kEvtLdPropertiesChanged, kEvtClassInfo, kEvtLocaleLd,
            eventArgsLdProp(l.targetId, &was.properties, &now.properties),
            "Properties of " + ldName(l.targetId) + " changed");
    }
  }
  for (const CfgSpare &s : after.spares) {
    const CfgDrive *old = before.drive(s.deviceId);
    const CfgDrive *d = after.drive(s.deviceId);
    // Only a drive that was no spare before counts; a spare whose list of arrays merely changes
    // queues neither a created nor a removed event.
    if (d != nullptr && (old == nullptr || old->spareIndex < 0)) {
      queue(kEvtSpareCreated, kEvtClassInfo, kEvtLocalePd, eventArgsPdSpare(*d, s),
            std::string((s.type & VX_SPARE_DEDICATED) ? "Dedicated" : "Global") +
                " hot spare created on drive " + driveLabel(*d));
    }
  }
  for (const CfgDrive &d : after.drives) {
    const CfgDrive *old = before.drive(d.deviceId);
    // A drive just inserted has no earlier state and is covered by its own event.
    if (old != nullptr && old->fwState != d.fwState) {
      queue(kEvtPdStateChange, kEvtClassInfo, kEvtLocalePd,
            eventArgsPdState(d, old->fwState, d.fwState),
            "Drive " + driveLabel(d) + " changed from " + driveStateText(old->fwState) + " to " +
                driveStateText(d.fwState));
    }
  }
  for (const CfgDrive &d : after.drives) {
    const CfgDrive *old = before.drive(d.deviceId);
    if (old == nullptr) continue;
    // Held as strings so that the comparison is of the text and not of pointers.
    const std::string was = securityState(*old), now = securityState(d);
    if (was != now) {
      queue(kEvtPdSecurityChange, kEvtClassInfo, kEvtLocalePd, eventArgsPd(d),
            "Security of drive " + driveLabel(d) + " changed from " + was + " to " + now);
    }
  }
  for (const CfgLd &l : after.lds) {
    const CfgLd *old = before.ld(l.targetId);
    if (old != nullptr && old->state != l.state) {
      // The new state alone sets the class: a move from offline to a state that is neither offline
      // nor optimal is still a warning, and only the return to optimal is informational.
      const int8_t severity = l.state == VX_LD_STATE_OPTIMAL  ? kEvtClassInfo
                              : l.state == VX_LD_STATE_OFFLINE ? kEvtClassCritical
                                                               : kEvtClassWarning;
      queue(kEvtLdStateChange, severity, kEvtLocaleLd,
            eventArgsLdState(l.targetId, old->state, l.state),
            ldName(l.targetId) + " changed from " + ldStateText(old->state) + " to " +
                ldStateText(l.state));
    }
  }
}

// --- Arrays ----------------------------------------------------------------------------------

uint8_t ConfigChange::addArray(const std::vector<uint16_t> &drives, uint16_t *ref) {
  // Fields other than the drives keep the defaults of ArrayPlan.
  ArrayPlan plan;
  plan.drives = drives;
  return addPlannedArray(plan, ref);
}

namespace {

// An unconfigured state written out in a drive's object would contradict the role it takes.
void dropUnconfiguredState(Json &draft, uint16_t deviceId) {
  Json *drive = entryWith(findArray(draft, "drives"), "device_id", deviceId);
  // Only a written "unconfigured good" is removed; any other written state stays as it is.
  if (drive != nullptr && drive->contains("state") &&
      getString(*drive, "state") == driveStateName(VX_PD_STATE_UNCONFIGURED_GOOD)) {
    drive->erase("state");
  }
}

} // namespace

uint8_t ConfigChange::addPlannedArray(const ArrayPlan &plan, uint16_t *ref) {
  return apply([&](Json &d) -> uint8_t {
    const ConfigModel &m = *model_;
    // Rows planned as missing count towards the limit too.
    if (plan.drives.empty() || plan.drives.size() > kVxArrayMaxDrives) {
      return refuse(kFwInvalidArguments, "an array holds 1 to 32 drives");
    }
    if (m.arrays.size() >= kCfgMaxArrays) {
      return refuse(kFwInvalidArguments, "no room for another array");
    }
    uint64_t smallest = UINT64_MAX;
    for (uint16_t id : plan.drives) {
      // A missing row needs no checks and has no say in the array's size.
      if (id == kVxNoDevice) continue;
      const CfgDrive *drive = m.drive(id);
      if (drive == nullptr) return refuse(kFwNoDevice, "device " + std::to_string(id) + " is no drive");
      // A drive with a foreign configuration is refused even when its state is good.
      if (drive->fwState != VX_PD_STATE_UNCONFIGURED_GOOD || drive->foreign) {
        return refuse(kFwWrongState, "drive " + driveLabel(*drive) + " is not unconfigured good");
      }
      // The smallest drive limits the others: drives of 1000, 900 and 1000 blocks give 900 blocks
      // per drive.
      smallest = std::min(smallest, drive->coercedBlocks);
    }
    // A ref of 0 or more is a request for exactly that number; a negative one asks for the lowest
    // free ref, so with 0, 1 and 3 in use the new array gets 2.
    uint16_t next = 0;
    if (plan.ref >= 0) {
      if (plan.ref > 0xFFFF || m.array(static_cast<uint16_t>(plan.ref)) != nullptr) {
        return refuse(kFwInvalidArguments, "array " + std::to_string(plan.ref) + " exists");
      }
      next = static_cast<uint16_t>(plan.ref);
    } else {
      while (m.array(next) != nullptr) ++next;
    }
    // `smallest` is still UINT64_MAX when the rows are all missing; the size must then come from
    // the plan, or the array is refused.
    const uint64_t size = plan.size != 0 ? plan.size : (smallest == UINT64_MAX ? 0 : smallest);
    if (size == 0) return refuse(kFwInvalidArguments, "an array needs a size");
    // Once in the array the drives should read as online, which their role implies when no state
    // is written.
    for (uint16_t id : plan.drives) {
      if (id != kVxNoDevice) dropUnconfiguredState(d, id);
    }
    arrayMember(configOf(d), "arrays").push_back({{"ref", next}, {"drives", plan.drives}, {"size", size}});
    // Written before apply has rebuilt the model, so callers may use it only when the method
    // returns 0.
    if (ref != nullptr) *ref = next;
    return 0;
  });
}

uint8_t ConfigChange::removeArray(uint16_t ref) {
  return apply([&](Json &d) -> uint8_t {
    const CfgArray *a = model_->array(ref);
    if (a == nullptr) return refuse(kFwNoObject, "array " + std::to_string(ref) + " does not exist");
    // Arrays under a virtual drive go with the last LD on them, through removeLd; this call is for
    // arrays that no LD uses.
    if (a->usedByLd) return refuse(kFwWrongState, "a virtual drive spans array " + std::to_string(ref));
    releaseArrayMembers(d, *model_, ref);
    eraseEntryWith(listOf(d, "arrays"), "ref", ref);
    // Without this, dedicated spares would keep naming an array that no longer exists.
    dropArrayFromSpares(d, *model_, ref);
    return 0;
  });
}

// Sets the blocks per drive, not the array's total. A value that differs from the old one makes
// diffEvents queue a resize event.
uint8_t ConfigChange::setArraySize(uint16_t ref, uint64_t blocksPerDrive) {
  return apply([&](Json &d) -> uint8_t {
    Json *a = entryWith(listOf(d, "arrays"), "ref", ref);
    if (a == nullptr) return refuse(kFwNoObject, "array " + std::to_string(ref) + " does not exist");
    (*a)["size"] = blocksPerDrive;
    return 0;
  });
}

// Replaces the content of an existing row and adds none; kVxNoDevice empties the row. The written
// states of the drives going in and out are left alone, so a caller who wants them changed uses
// setDriveState.
uint8_t ConfigChange::setArrayDrive(uint16_t ref, size_t row, uint16_t deviceId) {
  return apply([&](Json &d) -> uint8_t {
    Json *a = entryWith(listOf(d, "arrays"), "ref", ref);
    if (a == nullptr) return refuse(kFwNoObject, "array " + std::to_string(ref) + " does not exist");
    Json &rows = arrayMember(*a, "drives");
    if (row >= rows.size()) return refuse(kFwBadRowPosition, "array " + std::to_string(ref) + " has no row " + std::to_string(row));
    if (deviceId != kVxNoDevice && model_->drive(deviceId) == nullptr) {
      return refuse(kFwNoDevice, "device " + std::to_string(deviceId) + " is no drive");
    }
    rows[row] = deviceId;
    return 0;
  });
}

uint8_t ConfigChange::markDriveMissing(uint16_t deviceId) {
  return apply([&](Json &d) -> uint8_t {
    const CfgDrive *drive = model_->drive(deviceId);
    Json *j = entryWith(findArray(d, "drives"), "device_id", deviceId);
    if (drive == nullptr || j == nullptr) return refuse(kFwNoDevice, "device " + std::to_string(deviceId) + " is no drive");
    if (drive->arrayIndex < 0) return refuse(kFwWrongState, "device " + std::to_string(deviceId) + " is in no array");
    // arrayIndex is a position in the model; the draft is searched by the array's ref instead.
    Json *a = entryWith(listOf(d, "arrays"), "ref", model_->arrays[size_t(drive->arrayIndex)].ref);
    if (a == nullptr) return refuse(kFwNoObject, "the drive's array is gone");
    // The row is marked missing rather than erased, so the other drives keep their positions: [4,
    // 5, 6] without 5 becomes [4, missing, 6].
    for (Json &row : arrayMember(*a, "drives")) {
      if (row == deviceId) row = kVxNoDevice;
    }
    j->erase("state"); // out of the array: unconfigured good
    return 0;
  });
}

// The counterpart of markDriveMissing: puts a drive into an empty row and gives it the state the
// caller names.
uint8_t ConfigChange::fillMissingRow(uint16_t ref, size_t row, uint16_t deviceId, uint16_t state) {
  return apply([&](Json &d) -> uint8_t {
    const CfgDrive *drive = model_->drive(deviceId);
    Json *j = entryWith(findArray(d, "drives"), "device_id", deviceId);
    if (drive == nullptr || j == nullptr) return refuse(kFwNoDevice, "device " + std::to_string(deviceId) + " is no drive");
    Json *a = entryWith(listOf(d, "arrays"), "ref", ref);
    if (a == nullptr) return refuse(kFwNoObject, "array " + std::to_string(ref) + " does not exist");
    Json &rows = arrayMember(*a, "drives");
    // A row that still holds a drive is refused, so this call cannot push a member out.
    if (row >= rows.size() || rows[row] != kVxNoDevice) {
      return refuse(kFwBadRowPosition, "array " + std::to_string(ref) + " has no missing row " + std::to_string(row));
    }
    rows[row] = deviceId;
    // Online follows from being in the array and is left unwritten; any other state has to be
    // stored.
    if (state == VX_PD_STATE_ONLINE) {
      j->erase("state");
    } else {
      (*j)["state"] = driveStateName(state);
    }
    return 0;
  });
}

// --- Virtual drives --------------------------------------------------------------------------

uint8_t ConfigChange::addLd(const LdPlan &plan, uint8_t *targetId) {
  return apply([&](Json &d) -> uint8_t {
    const ConfigModel &m = *model_;
    // Read from controller_ because the draft does not carry max_lds. It can lower the built-in
    // limit but not raise it.
    const uint64_t limit = std::min<uint64_t>(getUnsigned(controller_, "max_lds", kCfgMaxLds, 255), kCfgMaxLds);
    if (m.lds.size() >= limit) return refuse(kFwLimitReached, "the controller holds no more virtual drives");
    // An int, so that a negative value can ask for the lowest free id: with 0, 1 and 3 taken, the
    // LD gets 2.
    int target = plan.targetId;
    if (target < 0) {
      target = 0;
      while (target < static_cast<int>(kCfgMaxLds) && m.ld(static_cast<uint8_t>(target)) != nullptr) ++target;
    }
    // Also catches a search that found nothing free. The range is tested first because the cast
    // would turn 256 into 0.
    if (target >= static_cast<int>(kCfgMaxLds) || m.ld(static_cast<uint8_t>(target)) != nullptr) {
      return refuse(kFwInvalidArguments, "target id " + std::to_string(target) + " is taken");
    }
    if (!plan.members.is_object()) return refuse(kFwInvalidArguments, "the LD members are no object");
    if (plan.spans.empty()) return refuse(kFwInvalidArguments, "a virtual drive needs a span");
    // The sequence number counts up per controller and is never given twice, also after the
    // newest drive went.
    Json &config = configOf(d);
    // The stored counter covers LDs already deleted, the loop covers a counter that is absent or
    // behind. A counter of 9 with a highest living number of 6 gives 9; a counter of 5 with an LD
    // numbered 7 gives 8.
    uint64_t seq = getUnsigned(config, "next_ld_seq", 1, 0xFFFF);
    for (const CfgLd &l : m.lds) seq = std::max<uint64_t>(seq, uint64_t{l.seqNum} + 1);
    // 0xFFFE is the last number handed out; it leaves 0xFFFF in the counter, the largest value the
    // read above admits.
    if (seq > 0xFFFE) return refuse(kFwInvalidArguments, "no sequence number left");
    // The free-form members go in first, so the plan's own fields and the computed ones override
    // equal keys. A given "created" is kept.
    Json ld = plan.members;
    ld["target_id"] = target;
    ld["seq"] = seq;
    ld["name"] = plan.name;
    ld["raid"] = plan.raid;
    if (!ld.contains("created")) ld["created"] = eventTimeNow(machine_);
    Json spans = Json::array();
    std::vector<std::pair<uint16_t, uint64_t>> ends; // array ref, end of the spans placed here
    for (const SpanPlan &s : plan.spans) {
      const CfgArray *a = m.array(s.array);
      if (a == nullptr) return refuse(kFwNoObject, "array " + std::to_string(s.array) + " does not exist");
      uint64_t start = s.start;
      // Placement is behind the last block in use on the array, and gaps are not filled: with
      // spans at 0 to 1000 and 3000 to 4000, the new one starts at 4000.
      if (start == kCfgNextFreeBlock) {
        start = 0;
        for (const CfgLd &l : m.lds) {
          for (const CfgSpan &t : l.spans) {
            if (t.arrayRef == s.array) start = std::max(start, t.start + t.blocks);
          }
        }
        // Spans of this same LD are not in the model yet. Two spans of 500 blocks on one empty
        // array thus start at 0 and 500.
        for (const auto &e : ends) {
          if (e.first == s.array) start = std::max(start, e.second);
        }
      }
      // Zero blocks asks for the rest of the array: size 1000 and start 400 give 600. The
      // comparison keeps a start beyond the end from wrapping around to a huge number.
      const uint64_t blocks = s.blocks != 0 ? s.blocks : (a->size > start ? a->size - start : 0);
      spans.push_back({{"array", s.array}, {"start", start}, {"blocks", blocks}});
      ends.emplace_back(s.array, start + blocks);
    }
    ld["spans"] = spans;
    arrayMember(config, "lds").push_back(std::move(ld));
    config["next_ld_seq"] = seq + 1;
    // Like the array's ref, valid for the caller only when the method returns 0.
    if (targetId != nullptr) *targetId = static_cast<uint8_t>(target);
    return 0;
  });
}

// Deletes the LD and each array that no other LD spans, releasing its drives and dropping it from
// dedicated spares.
uint8_t ConfigChange::removeLd(uint8_t targetId) {
  return apply([&](Json &d) -> uint8_t {
    const CfgLd *ld = model_->ld(targetId);
    if (ld == nullptr) return refuse(kFwNoDevice, ldName(targetId) + " does not exist");
    eraseEntryWith(listOf(d, "lds"), "target_id", targetId);
    for (const CfgSpan &s : ld->spans) {
      bool spanned = false;
      for (const CfgLd &l : model_->lds) {
        // The model still contains the LD being removed, so its own spans must not count as
        // another user.
        if (l.targetId == targetId) continue;
        for (const CfgSpan &t : l.spans) spanned = spanned || t.arrayRef == s.arrayRef;
      }
      if (spanned) continue;
      releaseArrayMembers(d, *model_, s.arrayRef);
      // An LD may have two spans on one array. The second pass finds the entry gone and does not
      // go through the spares again.
      if (eraseEntryWith(listOf(d, "arrays"), "ref", s.arrayRef)) {
        dropArrayFromSpares(d, *model_, s.arrayRef);
      }
    }
    // The cache target list names LDs by id, so a later LD given this id would otherwise inherit
    // the entry.
    dropSscTarget(d, targetId);
    return 0;
  });
}

uint8_t ConfigChange::clearConfig() {
  return apply([&](Json &d) -> uint8_t {
    const ConfigModel &m = *model_;
    // Both loops read roles and states from the model and write only drive objects, which remain
    // after the configuration is gone.
    for (const CfgArray &a : m.arrays) releaseArrayMembers(d, m, a.ref);
    for (const CfgSpare &s : m.spares) releaseDrive(d, m, s.deviceId);
    Json &config = configOf(d);
    // Only these four lists go. The counter next_ld_seq stays, so that sequence numbers are not
    // given again after a clear.
    for (const char *key : {"lds", "arrays", "spares", "ssc_targets"}) config.erase(key);
    return 0;
  });
}

uint8_t ConfigChange::setSscTargets(const std::vector<uint8_t> &targetIds) {
  return apply([&](Json &d) -> uint8_t {
    // The list is replaced as a whole, so the caller passes the targets that are to remain as
    // well; an empty vector stores an empty list.
    configOf(d)["ssc_targets"] = targetIds;
    return 0;
  });
}

uint8_t ConfigChange::setLdField(uint8_t targetId, const std::string &key, const Json &value) {
  // The nested braces build an object with one member: the JSON library reads a list of pairs that
  // begin with a string as an object.
  return setLdFields(targetId, Json{{key, value}});
}

uint8_t ConfigChange::setLdFields(uint8_t targetId, const Json &members) {
  return apply([&](Json &d) -> uint8_t {
    if (!members.is_object()) return refuse(kFwInvalidArguments, "the LD members are no object");
    for (auto it = members.begin(); it != members.end(); ++it) {
      // These hold the LD's identity, its layout and its running work, which other methods manage.
      // One such key refuses the whole call, whatever else it sets.
      if (it.key() == "target_id" || it.key() == "spans" || it.key() == "operations") {
        return refuse(kFwInvalidArguments, "\"" + it.key() + "\" is not set as a field");
      }
    }
    Json *ld = entryWith(listOf(d, "lds"), "target_id", targetId);
    if (ld == nullptr) return refuse(kFwNoDevice, ldName(targetId) + " does not exist");
    // A null value removes the member, following setMember.
    for (auto it = members.begin(); it != members.end(); ++it) setMember(*ld, it.key(), it.value());
    return 0;
  });
}

// --- Drives and spares -----------------------------------------------------------------------

uint8_t ConfigChange::addDrive(const Json &drive) {
  // The topology edit writes its reason straight into refusal_; only its code needs translating
  // here.
  return apply([&](Json &d) -> uint8_t { return firmwareStatus(topology_edit::addDrive(d, drive, &refusal_)); });
}

uint8_t ConfigChange::removeDrive(uint16_t deviceId) {
  return apply([&](Json &d) -> uint8_t {
    const CfgDrive *drive = model_->drive(deviceId);
    if (drive == nullptr) return refuse(kFwNoDevice, "device " + std::to_string(deviceId) + " is no drive");
    if (uint8_t s = firmwareStatus(topology_edit::removeDrive(d, deviceId, &refusal_))) return s;
    // The topology edit took the drive's object away; the references to it in the configuration
    // are cleared here. Its row becomes missing, so the other rows keep their places.
    if (drive->arrayIndex >= 0) {
      Json *a = entryWith(listOf(d, "arrays"), "ref", model_->arrays[size_t(drive->arrayIndex)].ref);
      for (Json &id : arrayMember(*a, "drives")) {
        if (asUnsigned(id, "drives", 0xFFFF) == deviceId) id = kVxNoDevice;
      }
    }
    // Does nothing when the drive was no spare.
    eraseEntryWith(listOf(d, "spares"), "device_id", deviceId);
    return 0;
  });
}

uint8_t ConfigChange::setDriveState(uint16_t deviceId, uint16_t state) {
  return apply([&](Json &d) -> uint8_t {
    const CfgDrive *drive = model_->drive(deviceId);
    Json *j = entryWith(findArray(d, "drives"), "device_id", deviceId);
    if (drive == nullptr || j == nullptr) {
      return refuse(kFwNoDevice, "device " + std::to_string(deviceId) + " is no drive");
    }
    // A state that the role already gives is left unwritten, so that it follows the role later:
    // online for an array member erases the member, failed is stored.
    if (state == impliedState(*drive)) {
      j->erase("state");
    } else {
      (*j)["state"] = driveStateName(state);
    }
    return 0;
  });
}

uint8_t ConfigChange::setDriveField(uint16_t deviceId, const std::string &key, const Json &value) {
  return apply([&](Json &d) -> uint8_t {
    return firmwareStatus(topology_edit::setDriveMember(d, deviceId, key, value, &refusal_));
  });
}

uint8_t ConfigChange::setEnclosureField(uint16_t deviceId, const std::string &key,
                                        const Json &value) {
  return apply([&](Json &d) -> uint8_t {
    return firmwareStatus(topology_edit::setEnclosureMember(d, deviceId, key, value, &refusal_));
  });
}

uint8_t ConfigChange::addSpare(const SparePlan &plan) {
  return apply([&](Json &d) -> uint8_t {
    const ConfigModel &m = *model_;
    const CfgDrive *drive = m.drive(plan.deviceId);
    if (drive == nullptr) return refuse(kFwNoDevice, "device " + std::to_string(plan.deviceId) + " is no drive");
    if (drive->fwState != VX_PD_STATE_UNCONFIGURED_GOOD || drive->foreign) {
      return refuse(kFwWrongState, "drive " + driveLabel(*drive) + " is not unconfigured good");
    }
    if (m.spares.size() >= kCfgMaxSpares) return refuse(kFwMaxSparesReached, "no room for another hot spare");
    // Each named array has to exist; an empty list passes and makes a global spare.
    for (uint16_t ref : plan.arrays) {
      if (m.array(ref) == nullptr) return refuse(kFwNoObject, "array " + std::to_string(ref) + " does not exist");
    }
    // Lets the spare entry decide the drive's state, which a written "unconfigured good" would
    // override.
    dropUnconfiguredState(d, plan.deviceId);
    Json spare = {{"device_id", plan.deviceId}};
    // A missing list is what marks a global spare, and dropArrayFromSpares relies on that.
    if (!plan.arrays.empty()) spare["arrays"] = plan.arrays;
    if (plan.revertible) spare["revertible"] = true;
    if (plan.affinity) spare["affinity"] = true;
    arrayMember(configOf(d), "spares").push_back(std::move(spare));
    return 0;
  });
}

uint8_t ConfigChange::removeSpare(uint16_t deviceId) {
  return apply([&](Json &d) -> uint8_t {
    const CfgDrive *drive = model_->drive(deviceId);
    if (drive == nullptr) return refuse(kFwNoDevice, "device " + std::to_string(deviceId) + " is no drive");
    if (drive->spareIndex < 0) return refuse(kFwWrongState, "drive " + driveLabel(*drive) + " is no hot spare");
    // Sets the state the drive falls back to, so a shielded hot spare becomes unconfigured
    // shielded.
    releaseDrive(d, *model_, deviceId);
    eraseEntryWith(listOf(d, "spares"), "device_id", deviceId);
    return 0;
  });
}

// --- Background operations -------------------------------------------------------------------

const OpOwnerPlace &opOwnerPlace(OpOwner owner) {
  for (const OpOwnerPlace &place : kOpOwnerPlaces) {
    if (place.owner == owner) return place;
  }
  // Inside an edit, apply turns this into a refusal for invalid arguments.
  throw StateError("an operation owner without its place");
}

// A place without a section has its list at the top level of the controller. The draft uses the
// same member names, so the lookup works on either.
const Json *opOwnerList(const Json &controller, const OpOwnerPlace &place) {
  const Json *section = place.section != nullptr ? findObject(controller, place.section) : &controller;
  return section != nullptr ? findArray(*section, place.list) : nullptr;
}

Json *opOwnerList(Json &controller, const OpOwnerPlace &place) {
  Json *section = place.section != nullptr ? findObject(controller, place.section) : &controller;
  return section != nullptr ? findArray(*section, place.list) : nullptr;
}

// The pointer leads into the draft and holds only until the owner's list changes; null means no
// such owner or no list.
Json *ConfigChange::ownerJson(Json &draft, OpOwner owner, uint16_t id) {
  const OpOwnerPlace &place = opOwnerPlace(owner);
  return entryWith(opOwnerList(draft, place), place.idKey, id);
}

namespace {

// The owner's text and arguments for an operation's events.
struct OwnerNames {
  std::string label;
  EventArgs args;
  uint16_t locale;
};

// Fills *names only when it returns true.
bool ownerNames(const ConfigModel &m, OpOwner owner, uint16_t id, OwnerNames *names) {
  if (owner == OpOwner::Drive) {
    const CfgDrive *d = m.drive(id);
    if (d == nullptr) return false;
    *names = OwnerNames{"drive " + driveLabel(*d), eventArgsPd(*d), kEvtLocalePd};
    return true;
  }
  // The range test guards the cast: id 256 would otherwise be taken for VD 0.
  if (id > 0xFF || m.ld(static_cast<uint8_t>(id)) == nullptr) return false;
  *names = OwnerNames{ldName(id), eventArgsLd(static_cast<uint8_t>(id)), kEvtLocaleLd};
  return true;
}

// The end state a finished operation leaves: the drive's or the virtual drive's members.
void applyEndState(Json &draft, Json &owner, OpOwner kind, const Json &op) {
  const std::string what = getString(op, "kind");
  if (kind == OpOwner::Drive) {
    const std::string state = getString(owner, "state");
    // The state is dropped only while it is still the one belonging to this operation, so a drive
    // that has failed in the meantime stays failed.
    if ((what == "rebuild" && state == "rebuild") || (what == "copyback" && state == "copyback") ||
        (what == "sanitize" && state == "sanitize")) {
      owner.erase("state"); // the state the drive's role implies: online, or unconfigured good
    }
    if (what == "copyback" && op.contains("target")) {
      // The target takes the source's row; the source leaves the array.
      const uint64_t source = getUnsigned(owner, "device_id", kVxNoDevice, 0xFFFF);
      const uint64_t target = getUnsigned(op, "target", kVxNoDevice, 0xFFFF);
      Json *arrays = listOf(draft, "arrays");
      for (size_t i = 0; arrays != nullptr && i < arrays->size(); ++i) {
        if (!(*arrays)[i].is_object()) continue;
        for (Json &row : arrayMember((*arrays)[i], "drives")) {
          // With rows [3, 4], source 4 and target 7, the array becomes [3, 7].
          if (row == source) row = target;
        }
      }
      // Now a member of the array, the target reads as online once no state is written.
      if (Json *t = entryWith(findArray(draft, "drives"), "device_id", target)) t->erase("state");
    }
    if (what == "erase" || what == "sanitize") owner.erase("sectors"); // every block reads zero
    // What follows is for virtual drives, where a kind such as "erase" has other effects.
    return;
  }
  if (what == "cc" || what == "bgi" || what == "fgi") {
    // The outcome is expressed by the member's absence, not by a value.
    owner.erase("consistent");
  }
  if (what == "fgi" || what == "erase") {
    owner.erase("sectors"); // every block reads zero
  }
  if (what == "recon") {
    if (op.contains("raid")) owner["raid"] = op["raid"];
    // An expansion in place: each span's blocks per drive once grown.
    const Json *grown = findArray(op, "span_blocks");
    Json *grownSpans = findArray(owner, "spans");
    // Pairs the new sizes with the spans by position and ignores surplus entries on either side:
    // [2000] turns a first span of 1000 blocks into one of 2000.
    for (size_t i = 0; grown != nullptr && grownSpans != nullptr && i < grown->size() && i < grownSpans->size(); ++i) {
      if ((*grownSpans)[i].is_object()) (*grownSpans)[i]["blocks"] = (*grown)[i];
    }
    const Json *added = findArray(op, "add_drives");
    const Json *removed = findArray(op, "remove_drives");
    const Json *spans = findArray(owner, "spans");
    if ((added != nullptr || removed != nullptr) && spans != nullptr && !spans->empty()) {
      // Drives are added to and taken from the array of the first span only.
      const uint64_t ref = getUnsigned((*spans)[0], "array", 0, 0xFFFF);
      Json *array = entryWith(listOf(draft, "arrays"), "ref", ref);
      if (array != nullptr) {
        Json &drives = arrayMember(*array, "drives");
        // Appended at the end, so the existing rows keep their positions.
        for (const Json &id : added != nullptr ? *added : Json::array()) drives.push_back(id);
        // A removed drive leaves its row: it is unconfigured good again.
        for (const Json &id : removed != nullptr ? *removed : Json::array()) {
          for (size_t i = 0; i < drives.size(); ++i) {
            if (drives[i] == id) {
              // The row is erased, not marked missing, so the array becomes narrower: [1, 2, 3]
              // without 2 is [1, 3].
              drives.erase(i);
              break;
            }
          }
        }
      }
    }
  }
}

} // namespace

uint8_t ConfigChange::startOperation(OpOwner owner, uint16_t id, const std::string &kind,
                                     uint32_t durationS) {
  return apply([&](Json &d) -> uint8_t {
    OwnerNames names;
    Json *j = ownerJson(d, owner, id);
    // The draft object takes the operation, the model entry supplies the event's text; both must
    // exist.
    if (j == nullptr || !ownerNames(*model_, owner, id, &names)) {
      return refuse(kFwNoDevice, "no owner " + std::to_string(id) + " for the operation");
    }
    // Known kinds depend on the owner, so one valid for a virtual drive may be refused for a
    // drive.
    const OperationEvents *events = operationEvents(owner, kind);
    if (events == nullptr) return refuse(kFwInvalidArguments, "operation " + shownText(kind) + " is not known here");
    Json &ops = arrayMember(*j, "operations");
    // An owner runs at most one operation of a kind, though different kinds may run side by side.
    for (const Json &op : ops) {
      if (op.is_object() && getString(op, "kind") == kind) {
        return refuse(kFwWrongState, "a " + kind + " runs already on " + names.label);
      }
    }
    // The start is in milliseconds of the emulated clock, the duration in seconds.
    ops.push_back({{"kind", kind}, {"started_ms", clockMilliseconds(machine_)}, {"duration_s", durationS}});
    // An event code is the kind's base plus the offset of the stage. Should the model rebuild
    // fail, apply drops the event again.
    queue(events->base + kEvtOpStarted, kEvtClassInfo, names.locale, names.args,
          std::string(events->noun) + " started on " + names.label);
    return 0;
  });
}

// Ends an operation without its result: only its entry goes. A drive state that belongs to it
// stays until another call changes it.
uint8_t ConfigChange::stopOperation(OpOwner owner, uint16_t id, const std::string &kind) {
  return apply([&](Json &d) -> uint8_t {
    OwnerNames names;
    Json *j = ownerJson(d, owner, id);
    Json *ops = j != nullptr ? findArray(*j, "operations") : nullptr;
    if (j == nullptr || !ownerNames(*model_, owner, id, &names)) {
      return refuse(kFwNoDevice, "no owner " + std::to_string(id) + " for the operation");
    }
    for (size_t i = 0; ops != nullptr && i < ops->size(); ++i) {
      if ((*ops)[i].is_object() && getString((*ops)[i], "kind") == kind) {
        ops->erase(i);
        if (ops->empty()) j->erase("operations");
        // A kind without event texts is still stopped, just without a log entry.
        if (const OperationEvents *events = operationEvents(owner, kind)) {
          queue(events->base + kEvtOpAborted, kEvtClassWarning, names.locale, names.args,
                std::string(events->noun) + " aborted on " + names.label);
        }
        return 0;
      }
    }
    // Also the answer when the owner has no operations list at all.
    return refuse(kFwWrongState, "no " + kind + " runs on " + names.label);
  });
}

// Picks the operation by its position in the owner's list. Finishing one moves the later ones
// down, so a caller finishing several should go from the highest index to the lowest.
uint8_t ConfigChange::finishOperation(OpOwner owner, uint16_t id, size_t index) {
  return apply([&](Json &d) -> uint8_t {
    OwnerNames names;
    Json *j = ownerJson(d, owner, id);
    Json *ops = j != nullptr ? findArray(*j, "operations") : nullptr;
    if (ops == nullptr || index >= ops->size() || !(*ops)[index].is_object() ||
        !ownerNames(*model_, owner, id, &names)) {
      return refuse(kFwNoObject, "no such operation");
    }
    // Copied, because the erase below destroys the entry while its kind and members are still
    // needed.
    const Json op = (*ops)[index];
    ops->erase(index);
    if (ops->empty()) j->erase("operations");
    if (const OperationEvents *events = operationEvents(owner, getString(op, "kind"))) {
      queue(events->base + kEvtOpComplete, kEvtClassInfo, names.locale, names.args,
            std::string(events->noun) + " complete on " + names.label);
    }
    // Runs after the entry is gone, so the end state and the removal reach the model together in
    // one rebuild.
    applyEndState(d, *j, owner, op);
    return 0;
  });
}

// Merges as a JSON merge patch: given members overwrite, a null removes one, and the rest stay.
// Queues no operation event of its own.
uint8_t ConfigChange::updateOperation(OpOwner owner, uint16_t id, size_t index, const Json &members) {
  return apply([&](Json &d) -> uint8_t {
    Json *j = ownerJson(d, owner, id);
    Json *ops = j != nullptr ? findArray(*j, "operations") : nullptr;
    if (ops == nullptr || index >= ops->size() || !(*ops)[index].is_object()) {
      return refuse(kFwNoObject, "no such operation");
    }
    (*ops)[index].merge_patch(members);
    return 0;
  });
}

// Touches neither draft nor model and so bypasses apply; the waiting event alone is enough for
// commit to act. An unknown kind or owner queues nothing.
void ConfigChange::logOperationProgress(OpOwner owner, uint16_t id, const std::string &kind,
                                        unsigned percent) {
  OwnerNames names;
  const OperationEvents *events = operationEvents(owner, kind);
  if (events == nullptr || !ownerNames(*model_, owner, id, &names)) return;
  queue(events->base + kEvtOpProgress, kEvtClassProgress, names.locale, names.args,
        std::string(events->noun) + " on " + names.label + " at " + std::to_string(percent) + "%");
}

// Only reports the pause or the resumption; the operation's entry is changed separately, through
// updateOperation.
void ConfigChange::logOperationPause(OpOwner owner, uint16_t id, const std::string &kind, bool resumed) {
  OwnerNames names;
  const OperationEvents *events = operationEvents(owner, kind);
  if (events == nullptr || !ownerNames(*model_, owner, id, &names)) return;
  queue(events->base + (resumed ? kEvtOpResumed : kEvtOpPaused), kEvtClassInfo, names.locale, names.args,
        std::string(events->noun) + (resumed ? " resumed on " : " paused on ") + names.label);
}

// The drive's label goes between the two texts, so they must bring their own spaces: "Drive " and
// " replaced" surround it. An unknown device queues nothing.
void ConfigChange::logDriveEvent(uint16_t deviceId, uint32_t code, int8_t eventClass, const std::string &before,
                                 const std::string &after) {
  const CfgDrive *d = model_->drive(deviceId);
  if (d == nullptr) return;
  queue(code, eventClass, kEvtLocalePd, eventArgsPd(*d), before + driveLabel(*d) + after);
}

bool ConfigChange::commit() {
  // Without a successful edit or a waiting event, the machine is not marked as changed.
  if (!touched_ && events_.empty()) return false;
  // There may be events but no draft, when only progress or drive events were logged.
  if (draft_) {
    for (const char *key : kModelMembers) {
      auto it = draft_->find(key);
      if (it != draft_->end()) {
        controller_[key] = std::move(*it);
      } else {
        // A member missing from the draft was absent from the start or removed by an edit, so it
        // must not survive in the controller.
        controller_.erase(key);
      }
    }
    // Its contents were moved out. The next edit copies afresh from the controller, which the
    // current model now describes.
    draft_.reset();
  }
  // Logged in the order they were queued, once the controller already holds the new configuration.
  for (const PendingEvent &e : events_) {
    appendEvent(machine_, controller_, e.code, e.eventClass, e.locale, e.args, e.text, e.stamp);
  }
  // Together with the flag below, this lets the object be used for another change; a second commit
  // right away returns false.
  events_.clear();
  touched_ = false;
  // Set only when the change was made on behalf of a command or frame.
  if (io_ != nullptr) io_->changed = true;
  noteMachineChanged();
  return true;
}

} // namespace emu
