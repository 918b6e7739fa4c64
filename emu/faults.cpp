#include "emu/faults.h"

#include <string>

#include "emu/emulator.h"
#include "emu/registry.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"

namespace emu {

namespace {

FaultAction actionOf(const std::string &name) {
  if (name == "open_error") return FaultAction::OpenError;
  if (name == "os_error") return FaultAction::OsError;
  if (name == "unanswered") return FaultAction::Unanswered;
  if (name == "busy" || name == "status") return FaultAction::Status;
  if (name == "short") return FaultAction::Short;
  if (name == "garble") return FaultAction::Garble;
  if (name == "reply") return FaultAction::Reply;
  throw StateError("unknown fault action " + shownText(name));
}

bool matches(const Json &f, const FaultPoint &point, FaultAction action) {
  if ((action == FaultAction::OpenError) != point.atOpen) {
    return false;
  }
  if ((action == FaultAction::Status || action == FaultAction::Reply) &&
      point.controlCode != vki_wire::IOCTL_SCSI_MINIPORT) {
    return false;
  }
  if (f.contains("disk") != (point.disk >= 0) ||
      (point.disk >= 0 && getUnsigned(f, "disk", 0, UINT32_MAX) != static_cast<uint64_t>(point.disk))) {
    return false;
  }
  if (f.contains("port") && getUnsigned(f, "port", 0) != point.port) {
    return false;
  }
  if (point.atOpen) {
    return true;
  }
  if (f.contains("ioctl") && getUnsigned(f, "ioctl", 0, UINT32_MAX) != point.controlCode) {
    return false;
  }
  if (f.contains("frame") &&
      (point.frameCmd < 0 || getUnsigned(f, "frame", 0, 255) != static_cast<uint64_t>(point.frameCmd))) {
    return false;
  }
  if (f.contains("cdb") &&
      (point.cdb < 0 || getUnsigned(f, "cdb", 0, 255) != static_cast<uint64_t>(point.cdb))) {
    return false;
  }
  if (f.contains("page") &&
      (point.page < 0 || getUnsigned(f, "page", 0, 255) != static_cast<uint64_t>(point.page))) {
    return false;
  }
  if (f.contains("smp") &&
      (point.smp < 0 || getUnsigned(f, "smp", 0, 255) != static_cast<uint64_t>(point.smp))) {
    return false;
  }
  if (f.contains("phy") &&
      (point.phy < 0 || getUnsigned(f, "phy", 0, 255) != static_cast<uint64_t>(point.phy))) {
    return false;
  }
  if (f.contains("phy_from") &&
      (point.phy < 0 || static_cast<uint64_t>(point.phy) < getUnsigned(f, "phy_from", 0, 255))) {
    return false;
  }
  if (f.contains("target") &&
      (point.target < 0 || getUnsigned(f, "target", 0, 255) != static_cast<uint64_t>(point.target))) {
    return false;
  }
  if (const Json *bytes = findObject(f, "mailbox")) {
    if (!point.hasMailbox) return false;
    for (auto it = bytes->begin(); it != bytes->end(); ++it) {
      const uint64_t index = asUnsigned(Json(it.key()), "mailbox byte", 11);
      if (asUnsigned(*it, "mailbox", 255) != point.mailbox[index]) return false;
    }
  }
  if (f.contains("opcode") &&
      (point.opcode < 0 || getUnsigned(f, "opcode", 0, UINT32_MAX) != static_cast<uint64_t>(point.opcode))) {
    return false;
  }
  return true;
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
    std::string name = getString(f, "action");
    FaultAction action = actionOf(name);
    if (!matches(f, point, action)) {
      continue;
    }
    // Matching requests it lets pass before it fires.
    if (f.contains("after")) {
      const uint64_t after = getUnsigned(f, "after", 0);
      if (after > 0) {
        f["after"] = after - 1;
        *changed = true;
        continue;
      }
    }
    Fault found;
    found.action = action;
    found.error = static_cast<uint32_t>(
        getUnsigned(f, "error", action == FaultAction::OpenError ? 2 : 31, UINT32_MAX));
    found.status = static_cast<uint8_t>(getUnsigned(f, "status", name == "busy" ? 170 : 0, 255));
    if (name == "busy") {
      found.status = kFwBusy;
    }
    found.length = static_cast<uint32_t>(getUnsigned(f, "length", 0, UINT32_MAX));
    found.seed = getUnsigned(f, "seed", 1);
    if (action == FaultAction::Reply) {
      readReply(f, &found);
    }
    if (f.contains("count")) {
      uint64_t count = getUnsigned(f, "count", 0);
      if (count == 0) {
        continue;
      }
      if (count == 1) {
        faults->erase(i);
      } else {
        f["count"] = count - 1;
      }
      found.seed += count;
      *changed = true;
    }
    *fault = found;
    return true;
  }
  return false;
}

void garbleBytes(uint8_t *data, size_t size, uint64_t seed) {
  uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    data[i] = static_cast<uint8_t>(x >> 24);
  }
}

uint32_t answerUnderFault(IoctlExchange &x, const Fault *fault, const FaultForms &forms) {
  if (fault != nullptr && fault->action == FaultAction::OsError) {
    return fault->error;
  }
  if (fault != nullptr && fault->action == FaultAction::Unanswered) {
    x.bytesReturned = x.outSize;
    return 0;
  }
  if (fault != nullptr && fault->action == FaultAction::Status && forms.answerStatus != nullptr) {
    forms.answerStatus(x, fault->status);
    x.bytesReturned = x.outSize;
    return 0;
  }
  IoctlHandler handler = findIoctl(x.controlCode);
  if (handler == nullptr) {
    return kErrorInvalidFunction;
  }
  if (fault != nullptr && fault->action == FaultAction::Reply && forms.madeUpReplies) {
    x.madeUpReply = fault;
  }
  const uint32_t result = handler(x);
  if (result == 0 && fault != nullptr) {
    forms.spoil(*fault, x);
  }
  return result;
}

} // namespace emu
