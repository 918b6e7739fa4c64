// The emulator's state file as JSON Patch operations over the built-in machine: each three
// bytes of the input are one operation (its kind, then a path and a source or value picked
// from small tables of the machine's own places), so the fuzzer reaches the copies, moves and
// deep paths that grow a document. Whatever the operations, the parse answers a machine or
// a reason, within the limits of time and memory the run sets; nothing may throw or crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "emu/state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/state_patch_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string file = state_patch_input::stateFile(data, size);
  emu::Json machine;
  std::string why;
  const bool parsed = emu::parseStateDocument(file.data(), file.size(), &machine, &why);
  fuzz_support::expect(parsed == why.empty(), "a refused state file says why, and only then");
  fuzz_support::expect(!parsed || machine.is_object(), "a parsed state file is a machine");
  return 0;
}
