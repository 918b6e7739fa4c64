// The emulator's state file: its bytes through the state store's own parse (the limits of
// size and nesting, the JSON, the expansion over the built-in machine, the machine's checks).
// Whatever the bytes, the parse answers a machine or a reason; nothing may throw or crash.
// What the quick reader of the plain form takes, the general parser takes too, to the same
// document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "emu/plain_json.h"
#include "emu/state.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  emu::Json machine;
  std::string why;
  const bool parsed = emu::parseStateDocument(data, size, &machine, &why);
  fuzz_support::expect(parsed == why.empty(), "a refused state file says why, and only then");
  fuzz_support::expect(!parsed || machine.is_object(), "a parsed state file is a machine");
  emu::Json quick;
  if (emu::readPlainJson(reinterpret_cast<const char *>(data), size, &quick)) {
    bool general = true;
    emu::Json document;
    try {
      document = emu::Json::parse(data, data + size);
    } catch (const emu::Json::exception &) {
      general = false;
    }
    // The texts equal as well: a number read as a fraction would compare equal and print apart.
    fuzz_support::expect(general && document == quick && document.dump() == quick.dump(),
                         "the quick reader reads what the general parser reads, as it does");
  }
  return 0;
}
