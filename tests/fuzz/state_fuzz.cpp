// The emulator's state file: parsed, then expanded and checked as a machine through the
// loading entry of the state store. Every damage must end in a JSON error or a StateError,
// which the store turns into the damaged-file error; nothing else may escape, and nothing
// may crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "emu/json_access.h"
#include "emu/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  emu::Json document;
  try {
    document = emu::Json::parse(text);
  } catch (const emu::Json::exception &) {
    return 0;
  }
  try {
    emu::Json machine = emu::expandMachine(std::move(document));
  } catch (const emu::StateError &) {
  } catch (const emu::Json::exception &) {
  }
  return 0;
}
