/*
 * Edits an owner's topology on a private draft and writes it back only on commit. TopologyChange
 * hands each edit to apply(), which runs the matching topology_edit function on the draft and then
 * rebuilds the model from the result. When the edit or the model refuses, the draft goes back to
 * what it was, so earlier accepted edits survive a later refusal. The owner must outlive the
 * change, which holds a reference to it. commit() moves the draft's members into the owner and
 * reports the change, so that models held for the old document are not used again.
 */
#include "emu/topology/topology_change.h"

#include "emu/registry.h"
#include "emu/state.h"

namespace emu {

namespace {

// The fallback UINT64_MAX lies outside the 16-bit device ids searched for, so an entry without the
// key never matches. The pointer leads into the list and is good only until the list changes.
Json *entryWith(Json *list, const char *key, uint64_t value) {
  if (list == nullptr) return nullptr;
  for (Json &e : *list) {
    if (e.is_object() && getUnsigned(e, key, UINT64_MAX) == value) return &e;
  }
  return nullptr;
}

TopologyRefusal refuse(TopologyRefusal refusal, const std::string &text, std::string *why) {
  if (why != nullptr) *why = text;
  return refusal;
}

// Sets a member, or removes it for null.
void setMember(Json &object, const std::string &key, const Json &value) {
  if (value.is_null()) {
    object.erase(key);
  } else {
    object[key] = value;
  }
}

std::string deviceText(uint16_t id) { return "device " + std::to_string(id); }

} // namespace

// An owner without "phys" counts zero PHYs; the model then refuses any "host_phy" or
// "controller_phy" that names one.
TopologyHost topologyHost(const Json &owner, uint64_t sasAddress) {
  const Json *phys = findArray(owner, "phys");
  return TopologyHost{sasAddress, phys != nullptr ? phys->size() : 0};
}

namespace topology_edit {

// Only the presence of the id is checked here. A duplicate id or a taken slot comes to light when
// the model is built from the draft.
TopologyRefusal addDrive(Json &draft, const Json &drive, std::string *why) {
  if (!drive.is_object() || !drive.contains("device_id")) {
    return refuse(TopologyRefusal::Invalid, "a drive needs a \"device_id\"", why);
  }
  arrayMember(draft, "drives").push_back(drive);
  return TopologyRefusal::None;
}

TopologyRefusal removeDrive(Json &draft, uint16_t deviceId, std::string *why) {
  Json *drives = findArray(draft, "drives");
  for (size_t i = 0; drives != nullptr && i < drives->size(); ++i) {
    if ((*drives)[i].is_object() && getUnsigned((*drives)[i], "device_id", UINT64_MAX) == deviceId) {
      drives->erase(i);
      Json *expanders = findArray(draft, "expanders");
      for (size_t e = 0; expanders != nullptr && e < expanders->size(); ++e) {
        Json *links = (*expanders)[e].is_object() ? findArray((*expanders)[e], "links") : nullptr;
        // Walks from the last link to the first, because erasing an element shifts those after it:
        // with links 2 and 3 both naming the drive, a forward walk would erase 2 and step over the
        // old 3.
        for (size_t l = links != nullptr ? links->size() : 0; l-- > 0;) {
          const Json &link = (*links)[l];
          if (link.is_object() && getUnsigned(link, "drive", UINT64_MAX) == deviceId) links->erase(l);
        }
      }
      return TopologyRefusal::None;
    }
  }
  return refuse(TopologyRefusal::NoDevice, deviceText(deviceId) + " is no drive", why);
}

// The value itself is not judged here: a "slot" beyond the enclosure passes this edit and is
// refused by the model built afterwards.
TopologyRefusal setDriveMember(Json &draft, uint16_t deviceId, const std::string &key,
                               const Json &value, std::string *why) {
  if (key == "device_id" || key == "state" || key == "operations") {
    return refuse(TopologyRefusal::Invalid, "\"" + key + "\" is not set as a field", why);
  }
  Json *drive = entryWith(findArray(draft, "drives"), "device_id", deviceId);
  if (drive == nullptr) return refuse(TopologyRefusal::NoDevice, deviceText(deviceId) + " is no drive", why);
  setMember(*drive, key, value);
  return TopologyRefusal::None;
}

TopologyRefusal setEnclosureMember(Json &draft, uint16_t deviceId, const std::string &key,
                                   const Json &value, std::string *why) {
  if (key == "device_id") {
    return refuse(TopologyRefusal::Invalid, "\"device_id\" is not set as a field", why);
  }
  Json *enclosure = entryWith(findArray(draft, "enclosures"), "device_id", deviceId);
  if (enclosure == nullptr) {
    return refuse(TopologyRefusal::NoDevice, deviceText(deviceId) + " is no enclosure", why);
  }
  setMember(*enclosure, key, value);
  return TopologyRefusal::None;
}

} // namespace topology_edit

TopologyChange::TopologyChange(Json &owner, const TopologyHost &host)
    : owner_(owner), host_(host), model_(loadTopologyModel(owner, host)) {}

TopologyChange::TopologyChange(IoctlExchange &io, Json &owner, const TopologyHost &host)
    : TopologyChange(owner, host) {
  io_ = &io;
}

TopologyChange::~TopologyChange() = default;

// Runs one edit as a transaction. model_ is assigned only after the new model was built, so a
// refusal or an exception leaves the previous model standing beside the restored draft.
template <class F> TopologyRefusal TopologyChange::apply(F edit) {
  // The draft is copied from the owner on the first edit, and again on the first edit after a
  // commit, which drops it.
  if (!draft_) {
    draft_.reset(new Json(Json::object()));
    for (const char *key : kTopologyMembers) {
      auto it = owner_.find(key);
      if (it != owner_.end()) (*draft_)[key] = *it;
    }
  }
  // The edit works in place and may have changed the draft before the model check fails, so the
  // whole draft is kept for going back.
  Json before = *draft_;
  refusal_.clear();
  TopologyRefusal refusal = TopologyRefusal::None;
  try {
    refusal = edit(*draft_, &refusal_);
    if (refusal == TopologyRefusal::None) {
      model_ = std::make_shared<const TopologyModel>(buildTopologyModel(*draft_, host_));
      touched_ = true;
      return refusal;
    }
  } catch (const StateError &e) {
    refusal = TopologyRefusal::Invalid;
    refusal_ = e.what();
  } catch (const Json::exception &e) {
    refusal = TopologyRefusal::Invalid;
    refusal_ = e.what();
  }
  *draft_ = std::move(before);
  return refusal;
}

TopologyRefusal TopologyChange::addDrive(const Json &drive) {
  return apply([&](Json &d, std::string *why) { return topology_edit::addDrive(d, drive, why); });
}

TopologyRefusal TopologyChange::removeDrive(uint16_t deviceId) {
  return apply([&](Json &d, std::string *why) { return topology_edit::removeDrive(d, deviceId, why); });
}

TopologyRefusal TopologyChange::setDriveField(uint16_t deviceId, const std::string &key,
                                              const Json &value) {
  return apply([&](Json &d, std::string *why) {
    return topology_edit::setDriveMember(d, deviceId, key, value, why);
  });
}

TopologyRefusal TopologyChange::setEnclosureField(uint16_t deviceId, const std::string &key,
                                                  const Json &value) {
  return apply([&](Json &d, std::string *why) {
    return topology_edit::setEnclosureMember(d, deviceId, key, value, why);
  });
}

// Answers false when no edit succeeded since the last commit, and the owner is then untouched.
bool TopologyChange::commit() {
  if (!touched_ || !draft_) return false;
  for (const char *key : kTopologyMembers) {
    auto it = draft_->find(key);
    if (it != draft_->end()) {
      owner_[key] = std::move(*it);
    } else {
      // A topology member that the draft lacks is removed from the owner too.
      owner_.erase(key);
    }
  }
  draft_.reset();
  touched_ = false;
  if (io_ != nullptr) io_->changed = true;
  noteMachineChanged();
  return true;
}

} // namespace emu
