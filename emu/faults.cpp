/*
 * Fires the failures scripted in the machine's "faults" array at device opens, control exchanges
 * and saves. The caller describes the moment in a FaultPoint; takeFault walks the array in order,
 * tests entries against that point and hands back the first that fires, counting "after" and
 * "count" down in the machine itself. answerUnderFault then applies the fault before, through or
 * after the exchange's handler, while takeSaveFault sends saves through the same scan. A malformed
 * entry throws StateError once the scan reaches it.
 */
#include "emu/faults.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "emu/emulator.h"
#include "emu/miniport.h"
#include "emu/registry.h"

namespace emu {

namespace {

// Three names share FaultAction::Status; takeFault looks at the name again to set iocStatus and
// busy, which tell them apart.
FaultAction actionOf(const std::string &name) {
  if (name == "open_error") return FaultAction::OpenError;
  if (name == "os_error") return FaultAction::OsError;
  if (name == "unanswered") return FaultAction::Unanswered;
  if (name == "busy" || name == "status" || name == "ioc_status") return FaultAction::Status;
  if (name == "short") return FaultAction::Short;
  if (name == "garble") return FaultAction::Garble;
  if (name == "reply") return FaultAction::Reply;
  if (name == "save_error") return FaultAction::SaveError;
  throw StateError("unknown fault action " + shownText(name));
}

// A member of a protocol's own keys: the request must give it, and give that value.
bool keyMatches(const Json &f, const FaultKey &key, const FaultPoint &point) {
  // The member maps byte indexes to values, and all must agree: {"0": 1, "4": 7} needs byte 0 to
  // be 1 and byte 4 to be 7. An index past the request's bytes is a mismatch, not an error.
  if (key.compare == FaultKey::ByteMap) {
    const Json *bytes = findObject(f, key.name);
    if (bytes == nullptr) return true;
    if (point.bytes.empty()) return false;
    const std::string what = std::string(key.name) + " byte";
    for (auto it = bytes->begin(); it != bytes->end(); ++it) {
      const uint64_t index = asUnsigned(Json(it.key()), what.c_str(), key.max);
      if (index >= point.bytes.size() ||
          asUnsigned(*it, key.name, 255) != point.bytes[static_cast<size_t>(index)]) {
        return false;
      }
    }
    return true;
  }
  // A negative slot value means the request gave none, so even a wanted 0 does not match it.
  const int64_t given = key.slot < kFaultValues ? point.values[key.slot] : -1;
  if (given < 0) return false;
  uint64_t wanted = 0;
  const Json &member = f.at(key.name);
  // A string that starts with a digit is still read as a number; only other non-empty strings go
  // through the key's name table.
  const bool byName = key.valueOfName != nullptr && member.is_string() &&
                      !member.get<std::string>().empty() &&
                      !std::isdigit(static_cast<unsigned char>(member.get<std::string>()[0]));
  if (byName) {
    const int value = key.valueOfName(member.get<std::string>().c_str());
    if (value < 0) {
      throw StateError(std::string("fault member \"") + key.name + "\" names nothing by " +
                       shownText(member.get<std::string>()));
    }
    wanted = static_cast<uint64_t>(value);
  } else {
    wanted = getUnsigned(f, key.name, 0, key.max);
  }
  // With a wanted 3, a given 5 matches an AtLeast key but not an exact one.
  return key.compare == FaultKey::AtLeast ? static_cast<uint64_t>(given) >= wanted
                                          : static_cast<uint64_t>(given) == wanted;
}

const FaultKey *keyOf(const MiniportProtocol &protocol, const std::string &name) {
  for (size_t i = 0; i < protocol.keyCount; ++i) {
    if (name == protocol.keys[i].name) return &protocol.keys[i];
  }
  return nullptr;
}

// An unknown protocol name is an error, while a known one that differs from the request's is just
// no match. The protocol keys must all hold together; members that are no protocol's key, such as
// "count", are passed over here.
bool matchesProtocol(const Json &f, const FaultPoint &point) {
  if (f.contains("protocol")) {
    const std::string name = getString(f, "protocol");
    if (findMiniportProtocol(name) == nullptr) {
      throw StateError("unknown fault protocol " + shownText(name));
    }
    if (point.protocol == nullptr || name != point.protocol->name) return false;
  }
  for (auto it = f.begin(); it != f.end(); ++it) {
    const FaultKey *key = point.protocol != nullptr ? keyOf(*point.protocol, it.key()) : nullptr;
    if (key != nullptr) {
      if (!keyMatches(f, *key, point)) return false;
    } else if (isMiniportFaultKey(it.key())) {
      return false; // another protocol's key: this request cannot give it
    }
  }
  return true;
}

// Whether an entry names anything a request is matched by.
bool namesRequest(const Json &f) {
  for (auto it = f.begin(); it != f.end(); ++it) {
    const std::string &key = it.key();
    if (key == "port" || key == "ioctl" || key == "disk" || key == "protocol" ||
        isMiniportFaultKey(key)) {
      return true;
    }
  }
  return false;
}

// Entries for opens and saves fit only those moments, and the other actions only an exchange. An
// entry whose action the request's protocol cannot express is passed over here, before takeFault
// touches its counters.
bool matches(const Json &f, const FaultPoint &point, FaultAction action) {
  if ((action == FaultAction::OpenError) != point.atOpen ||
      (action == FaultAction::SaveError) != point.atSave) {
    return false;
  }
  // A save that no request caused can only meet an entry that names no request.
  if (point.ownChanges) {
    return !namesRequest(f);
  }
  if ((action == FaultAction::Status && (point.protocol == nullptr ||
                                         point.protocol->answerStatus == nullptr)) ||
      (getString(f, "action") == "ioc_status" &&
       (point.protocol == nullptr || !point.protocol->iocStatuses)) ||
      (action == FaultAction::Reply &&
       (point.protocol == nullptr || !point.protocol->madeUpReplies))) {
    return false;
  }
  // Presence must agree both ways: an entry without "disk" never hits a host disk, and one with it
  // never hits a port.
  if (f.contains("disk") != (point.disk >= 0) ||
      (point.disk >= 0 && getUnsigned(f, "disk", 0, UINT32_MAX) != static_cast<uint64_t>(point.disk))) {
    return false;
  }
  if (f.contains("port") && getUnsigned(f, "port", 0) != point.port) {
    return false;
  }
  // An open carries no control code or request, so "ioctl" and protocol members are not compared
  // for it.
  if (point.atOpen) {
    return true;
  }
  if (f.contains("ioctl") && getUnsigned(f, "ioctl", 0, UINT32_MAX) != point.controlCode) {
    return false;
  }
  return matchesProtocol(f, point);
}

SaveFailure readSaveFailure(const Json &f) {
  static const struct {
    const char *name;
    SaveStep step;
  } kSteps[] = {{"open", SaveStep::Open}, {"write", SaveStep::Write}, {"close", SaveStep::Close},
                {"rename", SaveStep::Rename}};
  if (f.contains("count")) {
    throw StateError("a \"save_error\" fault takes no \"count\": the save it fails keeps nothing");
  }
  SaveFailure failure;
  const std::string step = getString(f, "step", "write");
  for (const auto &s : kSteps) {
    if (step == s.name) failure.step = s.step;
  }
  // Still None after the loop means that no step name matched.
  if (failure.step == SaveStep::None) {
    throw StateError("fault member \"step\" names no step of a save: " + shownText(step));
  }
  failure.error = static_cast<int>(getUnsigned(f, "errno", ENOSPC, 4095));
  if (failure.error == 0) throw StateError("fault member \"errno\" must not be 0");
  return failure;
}

void readReply(const Json &f, Fault *fault) {
  if (f.contains("fill")) {
    fault->fill = static_cast<int>(getUnsigned(f, "fill", 0, 255));
  }
  fault->data = hexBytes(getString(f, "data"), "data");
  if (const Json *words = findObject(f, "frame_u32")) {
    for (auto it = words->begin(); it != words->end(); ++it) {
      uint64_t offset = asUnsigned(Json(it.key()), "frame_u32 offset", 156);
      fault->frameWords.emplace_back(static_cast<uint32_t>(offset),
                                     static_cast<uint32_t>(asUnsigned(*it, "frame_u32", UINT32_MAX)));
    }
  }
}

} // namespace

// Sets *changed when a counter moved but never clears it, so the caller initialises it and must
// keep the machine when it is true. *fault is written only when the result is true.
bool takeFault(Json &machine, const FaultPoint &point, Fault *fault, bool *changed) {
  Json *faults = findArray(machine, "faults");
  if (faults == nullptr) {
    return false;
  }
  for (size_t i = 0; i < faults->size(); ++i) {
    Json &f = (*faults)[i];
    if (!f.is_object()) {
      throw StateError("every entry of \"faults\" must be an object");
    }
    // Parsed before matching, so a misspelled action throws even for requests the entry would not
    // fit.
    std::string name = getString(f, "action");
    FaultAction action = actionOf(name);
    if (!matches(f, point, action)) {
      continue;
    }
    // Matching requests it lets pass before it fires.
    if (f.contains("after")) {
      const uint64_t after = getUnsigned(f, "after", 0);
      // With "after" 2, two matching requests pass and the third meets the fault. The scan goes
      // on, so a later entry can still fire for this same request.
      if (after > 0) {
        f["after"] = after - 1;
        *changed = true;
        continue;
      }
    }
    // Everything is read from the entry before its count is touched, since erasing it below leaves
    // f dangling.
    Fault found;
    found.action = action;
    found.error = static_cast<uint32_t>(
        getUnsigned(f, "error", action == FaultAction::OpenError ? 2 : 31, UINT32_MAX));
    found.iocStatus = name == "ioc_status";
    found.status = static_cast<uint16_t>(found.iocStatus ? getUnsigned(f, "ioc_status", 0, 0x7FFF)
                                                         : getUnsigned(f, "status", 0, 255));
    found.logInfo = static_cast<uint32_t>(getUnsigned(f, "log_info", 0, UINT32_MAX));
    found.busy = name == "busy";
    found.length = static_cast<uint32_t>(getUnsigned(f, "length", 0, UINT32_MAX));
    found.seed = getUnsigned(f, "seed", 1);
    if (action == FaultAction::Reply) {
      readReply(f, &found);
    }
    if (action == FaultAction::SaveError) {
      found.save = readSaveFailure(f);
    }
    if (f.contains("count")) {
      uint64_t count = getUnsigned(f, "count", 0);
      // A count of 0 keeps the entry in the list but it never fires.
      if (count == 0) {
        continue;
      }
      if (count == 1) {
        faults->erase(i);
      } else {
        f["count"] = count - 1;
      }
      // Varies the garbling between firings: seed 1 with count 3 gives 4, then 3, then 2. Without
      // "count" each firing repeats the same bytes.
      found.seed += count;
      *changed = true;
    }
    *fault = found;
    return true;
  }
  return false;
}

// A null point stands for the machine's own changes. The local changed flag is dropped because the
// caller is already about to save, and a lowered "after" goes out with that save.
SaveFailure takeSaveFault(Json &machine, const FaultPoint *point) {
  FaultPoint own;
  own.ownChanges = true;
  FaultPoint at = point != nullptr ? *point : own;
  at.atSave = true;
  at.atOpen = false;
  Fault fault;
  bool changed = false;
  return takeFault(machine, at, &fault, &changed) ? fault.save : SaveFailure();
}

// A xorshift generator, so the same seed and size give the same bytes. The added constant keeps
// seed 0 from starting at a zero state, which the shifts could never leave.
void garbleBytes(uint8_t *data, size_t size, uint64_t seed) {
  uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    data[i] = static_cast<uint8_t>(x >> 24);
  }
}

// Short keeps the size and zeroes the tail: length 16 of 96 bytes clears bytes 16 to 95. Actions
// other than Short and Garble leave the data alone.
void spoilBytes(const Fault &fault, uint8_t *data, size_t size) {
  if (fault.action == FaultAction::Short && fault.length < size) {
    std::memset(data + fault.length, 0, size - fault.length);
  } else if (fault.action == FaultAction::Garble) {
    garbleBytes(data, size, fault.seed);
  }
}

// The first three cases return before the handler is looked up, so it neither runs nor changes the
// machine.
uint32_t answerUnderFault(IoctlExchange &x, const Fault *fault, const FaultForms &forms) {
  if (fault != nullptr && fault->action == FaultAction::OsError) {
    return fault->error;
  }
  // Reports success over the whole output with the buffer untouched, so the caller gets its own
  // input back, followed by zeros.
  if (fault != nullptr && fault->action == FaultAction::Unanswered) {
    x.bytesReturned = x.outSize;
    return 0;
  }
  if (fault != nullptr && fault->action == FaultAction::Status && forms.answerStatus != nullptr) {
    forms.answerStatus(x, *fault);
    x.bytesReturned = x.outSize;
    return 0;
  }
  IoctlHandler handler = findIoctl(x.controlCode);
  if (handler == nullptr) {
    return kErrorInvalidFunction;
  }
  // The exchange keeps a pointer to the fault, which must outlive the handler's run.
  if (fault != nullptr && fault->action == FaultAction::Reply && forms.madeUpReplies) {
    x.madeUpReply = fault;
  }
  const uint32_t result = handler(x);
  // Only a successful answer is spoiled, and only after the handler ran, so whatever it changed in
  // the machine stands.
  if (result == 0 && fault != nullptr && forms.spoil != nullptr) {
    forms.spoil(*fault, x);
  }
  return result;
}

} // namespace emu
