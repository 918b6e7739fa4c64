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

namespace {

const char *const kKinds[] = {"add", "remove", "replace", "move", "copy", "test"};
const char *const kPaths[] = {
    "",       "/ports",   "/ports/0",   "/ports/1",           "/ports/-",
    "/ports/1/controller", "/ports/1/controller/drives",      "/ports/1/controller/drives/0",
    "/ports/1/controller/drives/-",     "/x",                 "/x/-",
    "/x/0",   "/x/0/0",   "/faults",    "/faults/-",          "/clock",
    "/clock/offset_ms",   "/clock/pinned_ms",  "/ports/1/controller/lds", "/y",
};
const char *const kValues[] = {
    "0",    "-1",   "1.5", "\"a\"", "[]",   "{}",  "[1]",  "{\"port\": 9}",
    "18446744073709551616", "null", "true", "[[[[1]]]]", "{\"offset_ms\": \"x\"}",
};

// A byte as an index of a table: a letter counts from 'a', any other byte as it is.
template <size_t N> size_t pick(uint8_t byte, const char *const (&)[N]) {
  return (byte >= 'a' && byte <= 'z' ? static_cast<size_t>(byte - 'a') : byte) % N;
}

std::string jsonText(const char *text) {
  std::string quoted = "\"";
  quoted += text;
  return quoted + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string file = R"({"extends": "default", "patch": [)";
  for (size_t at = 0; at + 3 <= size; at += 3) {
    const char *kind = kKinds[data[at] % 6];
    const std::string path = kPaths[pick(data[at + 1], kPaths)];
    file += at == 0 ? "" : ",";
    file += std::string("{\"op\": \"") + kind + "\", \"path\": " + jsonText(path.c_str());
    const std::string kindText = kind;
    if (kindText == "move" || kindText == "copy") {
      file += ", \"from\": " + jsonText(kPaths[pick(data[at + 2], kPaths)]);
    } else if (kindText != "remove") {
      file += std::string(", \"value\": ") + kValues[pick(data[at + 2], kValues)];
    }
    file += "}";
  }
  file += "]}";
  emu::Json machine;
  std::string why;
  const bool parsed = emu::parseStateDocument(file.data(), file.size(), &machine, &why);
  fuzz_support::expect(parsed == why.empty(), "a refused state file says why, and only then");
  fuzz_support::expect(!parsed || machine.is_object(), "a parsed state file is a machine");
  return 0;
}
