// Time acting on the machine: the background operations and the battery learn cycles that
// move with the clock.
#include "emu/vki/ops/machine_time.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "emu/clock.h"
#include "emu/ioc/ioc_timeline.h"
#include "emu/machine.h"
#include "emu/state.h"
#include "emu/vki/bbu/bbu_learn.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/events/event_log.h"
#include "emu/vki/pd/pd_takeover.h"

namespace emu {

namespace {

constexpr unsigned kMilestones = 10; // one progress event per tenth

// Something due to an operation at a time of the machine's clock.
struct Happening {
  enum What { Anchor, Milestone, End };
  uint64_t atMs;
  size_t order; // ties keep the order found
  size_t port;
  OpOwner owner;
  uint16_t id;
  std::string kind;
  What what;
  unsigned tenths;         // Milestone: the tenth reached; Anchor: the tenths already passed
  uint64_t startedMs = 0;  // Anchor: the start the progress implies
};

// When the next thing is due while the machine stays as it is; kept per document epoch so
// that an access that finds nothing due costs one clock read.
struct DueCache {
  uint64_t epoch = 0;
  uint64_t nextMs = 0;
};

DueCache &dueCache() {
  static DueCache cache;
  return cache;
}

// What one operation entry has due by now; *next becomes the earliest later time.
void plan(const Json &op, uint64_t now, Happening base, std::vector<Happening> &due, uint64_t *next) {
  if (!op.is_object() || !op.contains("kind") || !op["kind"].is_string()) return;
  base.kind = op["kind"].get<std::string>();
  const uint64_t durationMs = getUnsigned(op, "duration_s", 3600, UINT32_MAX) * 1000;
  if (!op.contains("started_ms")) {
    // A fixture's operation at a progress with a duration: it moves from the first access on.
    if (!op.contains("duration_s") || getBool(op, "paused", false)) return;
    const uint64_t progress = getUnsigned(op, "progress", 0, 0xFFFF);
    const uint64_t ran = durationMs * progress / 0xFFFF;
    base.what = Happening::Anchor;
    base.atMs = now;
    base.startedMs = now > ran ? now - ran : 0;
    base.tenths = static_cast<unsigned>(progress * kMilestones / 0xFFFF);
    due.push_back(base);
    return;
  }
  if (op.contains("paused_ms")) return;
  const uint64_t started = getUnsigned(op, "started_ms", 0);
  const unsigned logged = static_cast<unsigned>(getUnsigned(op, "milestone", 0, kMilestones));
  for (unsigned tenth = logged + 1; tenth < kMilestones && durationMs > 0; ++tenth) {
    const uint64_t at = started + durationMs * tenth / kMilestones;
    if (at > now) {
      *next = std::min(*next, at);
      break;
    }
    Happening h = base;
    h.what = Happening::Milestone;
    h.atMs = at;
    h.tenths = tenth;
    due.push_back(h);
  }
  const uint64_t end = started + durationMs;
  if (end > now) {
    *next = std::min(*next, end);
    return;
  }
  base.what = Happening::End;
  base.atMs = end;
  due.push_back(base);
}

void planOwner(const Json &owner, uint64_t now, const Happening &base, std::vector<Happening> &due,
               uint64_t *next) {
  const Json *ops = findArray(owner, "operations");
  for (size_t i = 0; ops != nullptr && i < ops->size(); ++i) {
    try {
      plan((*ops)[i], now, base, due, next);
    } catch (const StateError &) {
      // A malformed entry is reported by the requests that read it.
    }
  }
}

// The index of the owner's first operation of a kind in the change's present model.
bool operationIndex(const ConfigChange &change, OpOwner owner, uint16_t id, const std::string &kind,
                    size_t *index) {
  const ConfigModel &m = change.model();
  const Json *json = nullptr;
  if (owner == OpOwner::Drive) {
    const CfgDrive *d = m.drive(id);
    json = d != nullptr ? d->json : nullptr;
  } else {
    const CfgLd *l = id <= 0xFF ? m.ld(static_cast<uint8_t>(id)) : nullptr;
    json = l != nullptr ? l->json : nullptr;
  }
  const Json *ops = json != nullptr ? findArray(*json, "operations") : nullptr;
  for (size_t i = 0; ops != nullptr && i < ops->size(); ++i) {
    const Json &op = (*ops)[i];
    if (op.is_object() && op.contains("kind") && op["kind"] == kind) {
      *index = i;
      return true;
    }
  }
  return false;
}

void happen(ConfigChange &change, const Happening &h) {
  size_t index = 0;
  if (!operationIndex(change, h.owner, h.id, h.kind, &index)) return;
  change.stampEventsAt(eventTimeAt(h.atMs));
  switch (h.what) {
  case Happening::Anchor:
    change.updateOperation(h.owner, h.id, index,
                           {{"started_ms", h.startedMs}, {"progress", nullptr}, {"milestone", h.tenths}});
    break;
  case Happening::Milestone:
    change.logOperationProgress(h.owner, h.id, h.kind, h.tenths * (100 / kMilestones));
    change.updateOperation(h.owner, h.id, index, {{"milestone", h.tenths}});
    break;
  case Happening::End:
    change.finishOperation(h.owner, h.id, index);
    break;
  }
}

// A battery learn that is due to end.
struct LearnEnd {
  uint64_t atMs;
  size_t port;
};

void planLearn(const Json &controller, size_t port, uint64_t now, std::vector<LearnEnd> &due,
               uint64_t *next) {
  uint64_t end = 0;
  try {
    if (!batteryLearnEnd(controller, &end)) return;
  } catch (const StateError &) {
    return; // the battery requests report a malformed entry
  }
  if (end > now) {
    *next = std::min(*next, end);
  } else {
    due.push_back({end, port});
  }
}

} // namespace

namespace {

bool advanceControllers(Json &machine, uint64_t now) {
  DueCache &cache = dueCache();
  if (cache.epoch == machineEpoch() && now < cache.nextMs) return false;

  // A controller that finds an array running on a failed member takes a hot spare for it.
  bool tookOver = false;
  Json *ports = findArray(machine, "ports");
  for (size_t p = 0; ports != nullptr && p < ports->size(); ++p) {
    Json *controller = (*ports)[p].is_object() ? findObject((*ports)[p], "controller") : nullptr;
    try {
      if (controller != nullptr) tookOver = takeOverFailedMembers(machine, *controller) || tookOver;
    } catch (const StateError &) {
      // Reported by the requests that read the configuration.
    }
  }

  std::vector<Happening> due;
  std::vector<LearnEnd> learnsDue;
  uint64_t next = UINT64_MAX;
  for (size_t p = 0; ports != nullptr && p < ports->size(); ++p) {
    Json *controller = (*ports)[p].is_object() ? findObject((*ports)[p], "controller") : nullptr;
    if (controller == nullptr) continue;
    planLearn(*controller, p, now, learnsDue, &next);
    Happening base{0, 0, p, OpOwner::Drive, 0, std::string(), Happening::End, 0};
    for (const OpOwnerPlace &place : kOpOwnerPlaces) {
      const Json *owners = opOwnerList(static_cast<const Json &>(*controller), place);
      for (size_t i = 0; owners != nullptr && i < owners->size(); ++i) {
        const Json &o = (*owners)[i];
        if (!o.is_object() || !o.contains("operations")) continue;
        base.owner = place.owner;
        base.id = static_cast<uint16_t>(
            getUnsigned(o, place.idKey, place.idDefaultsToIndex ? i : 0xFFFF, 0xFFFF));
        planOwner(o, now, base, due, &next);
      }
    }
  }
  if (due.empty() && learnsDue.empty()) {
    cache.epoch = machineEpoch();
    cache.nextMs = next;
    return tookOver;
  }
  for (size_t i = 0; i < due.size(); ++i) due[i].order = i;
  std::sort(due.begin(), due.end(), [](const Happening &a, const Happening &b) {
    return a.atMs != b.atMs ? a.atMs < b.atMs : a.order < b.order;
  });
  std::map<size_t, std::unique_ptr<ConfigChange>> changes;
  for (const Happening &h : due) {
    try {
      std::unique_ptr<ConfigChange> &change = changes[h.port];
      if (!change) change.reset(new ConfigChange(machine, *findObject((*ports)[h.port], "controller")));
      happen(*change, h);
    } catch (const StateError &) {
      // A controller whose model cannot be read does not age; its requests report why.
    }
  }
  bool changed = tookOver;
  for (auto &entry : changes) {
    if (entry.second) changed = entry.second->commit() || changed;
  }
  // The learns touch only the battery, which no configuration change writes.
  std::sort(learnsDue.begin(), learnsDue.end(),
            [](const LearnEnd &a, const LearnEnd &b) { return a.atMs < b.atMs; });
  for (const LearnEnd &end : learnsDue) {
    try {
      Json *controller = findObject((*ports)[end.port], "controller");
      if (controller != nullptr) changed = finishBatteryLearn(machine, *controller, end.atMs) || changed;
    } catch (const StateError &) {
      // Reported by the battery requests.
    }
  }
  if (!changed) {
    // What could not be applied waits for the machine to change.
    cache.epoch = machineEpoch();
    cache.nextMs = next;
  }
  return changed;
}

} // namespace

bool advanceMachine(Json &machine) {
  // One reading of the clock for both: neither moves it.
  const uint64_t now = clockMilliseconds(machine);
  const bool adapters = advanceAdapterTimelines(machine, now);
  return advanceControllers(machine, now) || adapters;
}

} // namespace emu
