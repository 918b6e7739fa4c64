// The machine's state file: one JSON document shared by every run (and every process) that
// uses the same path. Its path is $ARVOCLI_EMULATOR, else $HOME/.local/state/arvocli/emulator.json;
// a missing file is created from the built-in default machine on first use. A symbolic link is
// followed (a dangling one names the file to create); anything but a regular file is refused.
//
// Every access runs under an exclusive lock on "<file>.lock". A session (an open port of the
// emulator) keeps the lock and the loaded document for its whole life: the file is read at most
// once per session, only when another process saved it since, and written when a firmware
// command changed the machine (before it is answered) and at the end, when the machine changed
// itself since. Outside a session each access is a session of its own.
// While another process holds the lock, an access waits up to $ARVOCLI_EMULATOR_LOCK_WAIT_MS
// (default 20000, at most 2^32 - 1) and then fails naming the lock file. The wait is one
// deadline for the whole process (a command), not one per access: once it has passed, every
// access that finds the lock held fails at once. A save writes "<file>.tmp.<pid>" and renames
// it over the file; the temporary of a process that is gone (killed during its save) is removed
// by the next process that takes the lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "emu/json_access.h"

namespace emu {

// The state file path in effect now.
std::string statePath();

// Runs fn on the machine under the lock. fn answers true when it changed the machine, which
// is then saved (at the end of the session, or at once outside one). Answers false when the
// state could not be read or saved or when fn threw StateError or a JSON error (nothing is
// saved then); stateError() tells why, naming the file.
bool withMachine(const std::function<bool(Json &machine)> &fn);

// How an access changed the machine: not at all; to be saved when the session ends (the
// machine's own doings: its clock, the faults it used up); or to be saved before the access
// answers, within a session too (a firmware command answers only once its change is kept).
enum class MachineChange : uint8_t { None, WithSession, Now };

// A failure a save is made to meet (a "save_error" fault, emu/faults.h): the step of the save
// that fails and the system error (errno) it fails with.
enum class SaveStep : uint8_t { None, Open, Write, Close, Rename };
struct SaveFailure {
  SaveStep step = SaveStep::None;
  int error = 0;
};

// What an access came to. NotKept: the save of its Now change failed, the machine is again
// what the file holds (that change and the session's changes not saved yet are gone),
// stateError() tells why, and the session goes on. Failed: as withMachine fails.
enum class AccessOutcome : uint8_t { Done, NotKept, Failed };

// Runs fn as withMachine does; fn answers how it changed the machine, and may set the failure
// the save of its Now change is to meet.
AccessOutcome changeMachine(
    const std::function<MachineChange(Json &machine, SaveFailure *failure)> &fn);

// Runs fn on the machine this process read or saved last, without taking the lock: within a
// session of this process (it holds the lock), or when no session is open and the state file is
// still that machine (the identity and the save count a load compares, looked at now: any
// process's save changes one of them). fn answers whether
// that settled its question; false, and a machine that may not be current, leave it to a
// locked access (withMachine). For questions whose answer the time does not change, asked
// often: whether the machine lacks a port.
bool withCurrentMachine(const std::function<bool(const Json &machine)> &fn);

// Opens a session, or joins the one this process has open on the same file; false when the
// state cannot be used (stateError() tells why). Each successful begin needs its end, which
// saves a changed machine and releases the lock when the last one ends. A session still open
// when the process exits is ended then.
bool beginMachineSession(uint64_t *session);
void endMachineSession(uint64_t session);

// The reason of the last failed access, or empty.
const std::string &stateError();

// Counters of this process, for tests and benchmarks.
struct StateStats {
  uint64_t accesses = 0; // lock taken and the file checked: sessions, and accesses outside one
  uint64_t unlocked = 0; // questions withCurrentMachine settled without the lock
  uint64_t reads = 0;    // state file read (parsed or not)
  uint64_t loads = 0;    // state file parsed into a machine
  uint64_t checks = 0;   // loads that ran the load check (a text not checked before)
  uint64_t saves = 0;    // state file written
};
StateStats stateStats();

// The save count of the state file in effect, read from its lock file without taking the lock
// (0 when it cannot be read): it changes whenever any process saved the file.
uint64_t stateGeneration();

// Forgets the process's lock deadline (for tests that run several commands in one process).
void resetLockDeadline();

// A number that changes whenever the machine document may have changed: it is loaded or
// created anew, a command changes it (noteMachineChanged, DcmdExchange::setChanged), or an
// access answers that it changed it. Models derived from the document are kept while it
// stays the same.
uint64_t machineEpoch();
void noteMachineChanged();
// Forgets the models of every kind held for these objects (emu/held_model.h) while the epoch
// stays: for objects that change or go away apart from the machine (a scratch copy of a port),
// so that none stands in for what they hold next or for another object at their address.
void forgetHeldModels(std::initializer_list<const Json *> objects);
// Holds the models held for one object for another equal to it as well (a scratch copy), until
// either changes.
void shareHeldModels(const Json &from, const Json &to);

// A machine document as it is after loading: a file that says {"extends": "default", ...}
// is the default machine with the rest of the file merged over it (RFC 7386 merge patch), then
// the operations of its "patch" member applied (RFC 6902: {"op": "add", "path":
// "/ports/1/controller/drives/2/state", "value": "failed"}), which reach into lists too.
// Throws StateError for a document that is not a machine.
Json expandMachine(Json document);

// Limits of a state file: its size, and how deep arrays and objects may nest in it.
inline constexpr size_t kMaxStateFileBytes = size_t{64} << 20;
inline constexpr int kMaxStateNesting = 100;
// The elements (values of any kind) that the "copy" and "move" operations of a file's "patch"
// may carry in all: a file of a few hundred bytes must not grow into gigabytes.
inline constexpr uint64_t kMaxPatchCarriedElements = uint64_t{1} << 17;

// Parses the bytes of a state file into a machine (expanded and checked) within those limits.
// Never throws: any fault of the bytes answers false with the reason in *why.
bool parseStateDocument(const void *data, size_t size, Json *machine, std::string *why);
// The same, the load check left out when `check` is false (a text that passed it before).
bool parseState(const void *data, size_t size, bool check, Json *machine, std::string *why);

} // namespace emu
