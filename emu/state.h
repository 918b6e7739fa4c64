// The machine's state file: one JSON document shared by every run (and every process) that
// uses the same path. Its path is $ARVOCLI_EMULATOR, else $HOME/.local/state/arvocli/emulator.json;
// a missing file is created from the built-in default machine on first use.
//
// Every access runs under an exclusive lock on "<path>.lock". The parsed document is kept
// between accesses and parsed again only when another process (or another store) saved the file
// since; it is written, atomically (temporary file and rename), only when the access changed it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "emu/json_access.h"

namespace emu {

// The state file path in effect now.
std::string statePath();

// Runs fn on the machine under the lock. fn answers true when it changed the machine, which
// is then saved before the lock is released. Answers false when the state could not be read or
// saved or when fn threw StateError or a JSON error (nothing is saved then); stateError() tells
// why, naming the file.
bool withMachine(const std::function<bool(Json &machine)> &fn);

// The reason of the last failed withMachine, or empty.
const std::string &stateError();

// Counters of this process, for tests and benchmarks.
struct StateStats {
  uint64_t accesses = 0; // withMachine calls
  uint64_t loads = 0;    // state file parsed
  uint64_t saves = 0;    // state file written
};
StateStats stateStats();

// A number that changes whenever the machine document may have changed: it is loaded or
// created anew, a command changes it (noteMachineChanged, DcmdExchange::setChanged), or an
// access answers that it changed it. Models derived from the document are kept while it
// stays the same.
uint64_t machineEpoch();
void noteMachineChanged();

// A machine document as it is after loading: a file that says {"extends": "default", ...}
// is the default machine with the rest of the file merged over it (RFC 7386 merge patch).
// Throws StateError for a document that is not a machine.
Json expandMachine(Json document);

} // namespace emu
