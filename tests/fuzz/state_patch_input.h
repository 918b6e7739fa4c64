// The state_patch fuzz target's input as the state file it stands for: each three bytes are
// one JSON Patch operation over the built-in machine (its kind, then a path and a source or
// value picked from small tables of the machine's own places).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace state_patch_input {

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
template <size_t N> inline size_t pick(uint8_t byte, const char *const (&)[N]) {
  return (byte >= 'a' && byte <= 'z' ? static_cast<size_t>(byte - 'a') : byte) % N;
}

inline std::string jsonText(const char *text) {
  std::string quoted = "\"";
  quoted += text;
  return quoted + "\"";
}

inline std::string stateFile(const uint8_t *data, size_t size) {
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
  return file;
}

}  // namespace state_patch_input
