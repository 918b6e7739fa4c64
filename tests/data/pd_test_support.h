// Helpers of the drive and virtual-drive row tests: hex texts of records for "reply" faults,
// and the JSON objects of one drive or LD of the emulated RAID controller.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/json.h"
#include "tests/data/data_test_support.h"

namespace test_support {

inline std::string hexOf(const void *bytes, size_t size) {
  std::string hex;
  const uint8_t *p = static_cast<const uint8_t *>(bytes);
  for (size_t i = 0; i < size; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", p[i]);
    hex += two;
  }
  return hex;
}

inline nlohmann::json &driveJson(nlohmann::json &machine, uint16_t deviceId) {
  for (auto &d : raidController(machine)["drives"]) {
    if (d["device_id"] == deviceId) {
      return d;
    }
  }
  throw std::runtime_error("no drive " + std::to_string(deviceId) + " in the machine");
}

inline nlohmann::json &ldJson(nlohmann::json &machine, uint8_t targetId) {
  for (auto &l : raidController(machine)["config"]["lds"]) {
    if (l["target_id"] == targetId) {
      return l;
    }
  }
  throw std::runtime_error("no virtual drive " + std::to_string(targetId) + " in the machine");
}

// A row as one text: members in their order, `name="text"` for strings and `name=12` for
// numbers, joined by '|'.
inline std::string rowText(const json::Object &row) {
  std::string out;
  for (const json::Object::Member &m : row) {
    json::UnknownElement::const_toStringVisitor v;
    m.element.Accept(v);
    out += (out.empty() ? "" : "|") + m.name + "=" + (v.kind == 2 ? v.text : '"' + v.text + '"');
  }
  return out;
}

// Applies a JSON Patch of tests/fixtures/ (pd_*.json: changes of the built-in RAID controller,
// as the end-to-end cases use them) to the machine's RAID controller.
inline void patchRaidController(EmulatedMachine &machine, const std::string &fixture) {
  std::ifstream in(fixturePath(fixture));
  const nlohmann::json patch = nlohmann::json::parse(in);
  machine.edit([&patch](nlohmann::json &m) { raidController(m) = raidController(m).patch(patch); });
}

} // namespace test_support
