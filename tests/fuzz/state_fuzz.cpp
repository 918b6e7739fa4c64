// The emulator's state file: its bytes through the state store's own parse (the limits of
// size and nesting, the JSON, the expansion over the built-in machine, the machine's checks).
// Whatever the bytes, the parse answers a machine or a reason; nothing may throw or crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "emu/state.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  emu::Json machine;
  std::string why;
  const bool parsed = emu::parseStateDocument(data, size, &machine, &why);
  fuzz_support::expect(parsed == why.empty(), "a refused state file says why, and only then");
  fuzz_support::expect(!parsed || machine.is_object(), "a parsed state file is a machine");
  return 0;
}
