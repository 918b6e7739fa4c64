// The processor kit: the parts every command processor of a firmware-frame controller shares,
// so that a processor holds only what its command does.
//
//   Session::open           the prologue: the controller, its RAID manager (also
//                           currentRaidManager) and, when the processor asks, the adapter.
//                           A missing part prints its standard failure text with status -1
//                           and ends the command; nothing is sent to the controller.
//   ResultRow, driveRow, vdOperationRow, operationFailureRow, methodRow
//                           one result row per target and the standard rows, the status
//                           block's own (dispatch/result_rows.h).
//   Outcome                 the summary of the targets' steps: whether any failed, the status
//                           the command answers, and the rule that a command whose status
//                           block says "Failure" never exits 0.
//   RaidProcessor           a processor's root, with its factory and command-processor ids
//                           (KindProcessor: the same for another controller kind;
//                           LibraryProcessor: for the in-house library's adapters, kinds
//                           kLibraryKinds).
//   LibrarySession          the prologue of a library adapter's processor: the controller, its
//                           library copy and the copy's controller id.
//   Targets                 the targets' course: the rows (mostly the command's "Detailed
//                           Status") and the Outcome; each target's step puts its row there
//                           and the failed ones fail the Outcome.
//
// The contract: a processor opens a session first and returns Session::ended when it fails; it
// asks data objects (AdapterDataVki, the drive and virtual-drive data objects, through the
// model's facades) for everything it reads or changes and builds no request itself; each
// target's step puts exactly one row through Targets (or ResultRow) and reports its status to
// the Outcome; the processor prints once (handleOuput) with the Outcome's status and returns
// Outcome::exitStatus. Text and JSON forms both come from the rows and the description: the
// processor never prints by itself.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

#include "core/json.h"
#include "core/list.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/result_rows.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class Controller;
class CpController;
class RaidManager;

namespace kit {

// What a processor's prologue asks for, with its standard failure texts.
struct Prologue {
  const char *noManager;  // no controller or no RAID manager
  const char *noAdapter;  // the adapter cannot be had; null: the processor does not ask for it
  bool initialize = false;  // the manager reads the controller before the adapter is asked
};

// The texts most processors print for the two.
inline constexpr char kNoManagerText[] = "Failed to get RAID Manager Instance.";
inline constexpr char kNoAdapterText[] = "Failed to communicate with the adapter.";

struct Session {
  Controller *device = nullptr;
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;

  // The prologue. False when a part is missing: the failure is printed and ended() is what
  // process answers. The parts found before the missing one stay set.
  bool open(VWCliRootCp &cp, CpController *controller, const Prologue &prologue);
  int32_t ended() const { return ended_; }

  // The parts alone, for the processors that report a missing part in their own way.
  // The controller and its RAID manager: false when either is missing; the manager found
  // becomes currentRaidManager.
  bool find(CpController *controller);
  // The manager's adapter: the status the manager answered (kStatusFailure when it gave no
  // adapter or none was found); adapter is null unless it is 0.
  uint32_t askAdapter();
  // The second half of the prologue, after the processor's own checks: the adapter, its
  // failure printed as open prints it.
  bool openAdapter(VWCliRootCp &cp, const std::string &noAdapter);

 private:
  int32_t ended_ = 0;
};

// The controller's adapter for a processor's helpers, which report its absence themselves:
// null when there is no RAID manager or adapter. Nothing is printed.
Adapter *adapterOf(CpController *controller);
// The same of a manager already had (null: none).
Adapter *adapterOf(RaidManager *manager);

// The controller kinds a processor serves.
template <uint16_t... Kinds>
struct KindSet {
  static bool has(uint16_t kind) { return ((kind == Kinds) || ...); }
};

// The adapters of the in-house library: its IT copy and its IR3 copy.
inline constexpr uint16_t kLibraryKinds[] = {CP_KIND_IT, CP_KIND_IR3};
using LibraryKinds = KindSet<kLibraryKinds[0], kLibraryKinds[1]>;

// The root of a processor of a set of controller kinds, on Base (VWCliRootCp, or a base class
// several processors share), with the registration parts it would otherwise write: create
// answers a new T for a kind of the set (null for any other, and when memory runs out; T is
// made with the kind when it takes one, else with no arguments), getSubTokenIdList a new list
// of the command-processor ids (the caller deletes it).
template <class T, class Kinds, class Base, uint16_t... Ids>
class ProcessorOn : public Base {
 public:
  static T *create(uint16_t kind) {
    if (!Kinds::has(kind)) return nullptr;
    if constexpr (std::is_constructible<T, uint16_t>::value) {
      return new (std::nothrow) T(kind);
    } else {
      return new (std::nothrow) T();
    }
  }
  static ArrayList<unsigned short> *getSubTokenIdList() {
    static const uint16_t kIds[] = {Ids...};
    return makeIdList(kIds, static_cast<uint8_t>(sizeof...(Ids)));
  }
};

template <class T, class Kinds, uint16_t... Ids>
using KindsProcessor = ProcessorOn<T, Kinds, VWCliRootCp, Ids...>;

// The root of a processor of one controller kind.
template <class T, uint16_t Kind, uint16_t... Ids>
using KindProcessor = KindsProcessor<T, KindSet<Kind>, Ids...>;

// The root of a processor of the library's adapters (IT and IR3):
//
//   class ITEraseCp : public kit::LibraryProcessor<ITEraseCp, TOKEN_CPID_CTRL_ERASE> { ... };
template <class T, uint16_t... Ids>
using LibraryProcessor = KindsProcessor<T, LibraryKinds, Ids...>;

// The root of a processor of the firmware-frame RAID controllers. A processor derives from it
// instead of VWCliRootCp:
//
//   class SwBbuCp : public kit::RaidProcessor<SwBbuCp, TOKEN_CPID_CTRL_BBUINFO> { ... };
template <class T, uint16_t... Ids>
class RaidProcessor : public KindProcessor<T, CP_KIND_QEN_SAS_HWR, Ids...> {};

// What a library adapter's processor asks first: the library copy that serves the controller
// and the copy's id for it, with the failure text the processor prints without them.
struct LibraryPrologue {
  const char *failure;  // printed with status -1; null: nothing is printed
  bool flash = false;   // the copy's flash service must be up too
};

struct LibrarySession {
  Controller *device = nullptr;
  uint32_t type = 0;    // the library copy: CP_KIND_IT or CP_KIND_IR3
  uint32_t ctrlId = 0;  // the copy's id for the controller

  // The prologue. False without a command, for a controller that is no library adapter, or
  // when the prologue asks for the copy's flash and it is not up: the failure is printed and
  // ended() is what process answers (-1).
  bool open(VWCliRootCp &cp, CpController *controller, const CmdObject *command,
            const LibraryPrologue &prologue);
  int32_t ended() const { return ended_; }
  // The parts alone, for the processors that report their absence in their own way.
  bool find(CpController *controller);
  bool ir3() const { return type == CP_KIND_IR3; }

 private:
  int32_t ended_ = 0;
};

// The result rows are the status block's (dispatch/result_rows.h), shared with the root
// processor's own rows.
using rows::kFailed;
using rows::kFailure;
using rows::kSuccess;
using rows::ResultRow;
using rows::driveRow;
using rows::methodRow;
using rows::operationFailureRow;
using rows::vdOperationRow;

class Outcome {
 public:
  // A target's step answered this status (0 success).
  void note(uint32_t status) {
    if (status != 0) fail(static_cast<int32_t>(status));
  }
  // A step refused or failed; status is what the command answers (0 keeps the last one).
  void fail(int32_t status = 0) {
    failed_ = true;
    if (status != 0) status_ = status;
  }
  // The command answers the status of its last call, success included, whether or not that
  // call failed the command (the virtual-drive operations).
  void answered(uint32_t status) { status_ = static_cast<int32_t>(status); }
  bool failed() const { return failed_; }
  int32_t status() const { return status_; }
  // What process returns: the status, and never 0 once the block says "Failure" (a failure
  // that carried no status answers statusless).
  int32_t exitStatus(int32_t statusless = kStatusByteFailure) const {
    return failed_ && status_ == 0 ? statusless : status_;
  }

 private:
  bool failed_ = false;
  int32_t status_ = 0;
};

// The targets' course. Each target's step puts exactly one row; a failed row fails the
// outcome.
class Targets {
 public:
  explicit Targets(json::Array &rows) : rows_(rows) {}

  // A new, empty row of the rows, for the step to fill (through ResultRow).
  json::Object &row();
  // A drive's row; a code other than 0 fails the command with the code as a status byte.
  void drive(const std::string &name, const std::string &message, uint32_t code);
  // A virtual drive's operation row; a code other than 0 fails the command (the status it
  // answers is the call's, given to the outcome by the step).
  void vdOperation(const char *kind, uint8_t number, const std::string &operation,
                   uint32_t code, const std::string &message);

  Outcome outcome;

 private:
  json::Array &rows_;
  json::Object lost_;
};

}  // namespace kit
